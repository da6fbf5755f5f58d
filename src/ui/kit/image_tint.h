#pragma once
// ImageTint: a picture drawn multiplied by a colour, alpha included. Qt
// Quick's Image has no modulate, so a small multiply shader
// (shaders/ui_image_tint) draws a hidden Image child as its source.
#include <QColor>
#include <QSizeF>
#include <QString>
#include <QUrl>

class QQuickItem;

class ImageTint {
public:
    ImageTint() = delete;

    static inline const QString SHADER = QStringLiteral("shaders/ui_image_tint");

    // The URL Qt Quick loads a resource path from (a mounted pack's copy
    // first), empty when the picture is missing.
    static QUrl image_url(const QString& resource_path);
    // The picture's pixel size without decoding it; empty when missing.
    static QSizeF image_size(const QString& resource_path);

    // A new item under parent that draws the picture stretched over its own
    // size, times tint. Without the shader the plain picture shows at the
    // tint's alpha. Null when the picture is missing. The caller sizes it.
    static QQuickItem* make(const QString& resource_path, const QColor& tint, QQuickItem* parent);
    // The hidden Image a shader item samples ("source"), as a child of the
    // shader item; null when the picture is missing.
    static QQuickItem* make_source(const QString& resource_path, QQuickItem* shader_item);
    static void set_tint(QQuickItem* tinted, const QColor& tint);
};
