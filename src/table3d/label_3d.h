#pragma once
// Label3D: one line of text in the 3D scene. A quad with an unshaded,
// alpha-blended material whose map is the text painted by the widget kit's
// outline routine (the same one OutlinedTextItem draws with). The quad is
// the picture's size in pixels times the units per pixel. The picture is
// repainted and uploaded only when the text or a colour changes; it has
// mipmaps, since the table camera sees these labels at about a third of
// their size.
//
// A flat label lies face up with the top of its text toward -z; a billboard
// stands in the xy plane facing +z and is turned by its owner to the
// rendering camera's rotation (face_rotation).
//
// An empty text hides the quad.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QQuaternion>
#include <QSizeF>
#include <QString>

#include "scene_handles.h"

class SceneImageTexture;

class Label3D : public QObject {
    Q_OBJECT
public:
    struct Style {
        QFont font;
        int font_size = 32;           // pixels
        double pixel_size = 0.005;    // units per pixel
        QColor color = Qt::white;
        QColor outline_color = Qt::black;
        int outline_size = 0;         // pixels
        bool billboard = false;
    };

    // parent_node: the 3D node the label's quad goes under.
    Label3D(QObject* parent_node, const Style& style, const QString& text = {});
    ~Label3D() override;

    SceneModel node() const { return _model; }
    void set_position(const QVector3D& p) { _model.set_position(p); }

    void set_text(const QString& text);
    const QString& text() const { return _text; }
    void set_color(const QColor& c);
    QColor color() const { return _style.color; }
    void set_outline_color(const QColor& c);
    QColor outline_color() const { return _style.outline_color; }
    const Style& style() const { return _style; }

    // The quad's size in units (0 x 0 while the text is empty).
    QSizeF world_size() const { return _world; }
    // Pictures painted so far.
    int repaint_count() const { return _repaints; }
    // A billboard's rotation: the rendering camera's.
    void face_rotation(const QQuaternion& camera_rotation);

private:
    void repaint();

    Style _style;
    QString _text;
    SceneModel _model;
    SceneObject _material;
    SceneObject _texture;
    SceneImageTexture* _data = nullptr;
    QSizeF _world;
    int _repaints = 0;
};
