/*
 * Builds a tinted picture as a shader item fed by an Image child, or as a bare Image when the
 * shader item or its source cannot be made. The path is resolved before anything is created, so a
 * missing picture leaves no item behind. Later tint changes tell the two forms apart by whether
 * the item has a "tint" property.
 */
#include "image_tint.h"

#include <QImageReader>
#include <QQuickItem>

#include "dozidez_avezo.h"
#include "resource_locator.h"
#include "scene_handles.h"

QUrl ImageTint::image_url(const QString& resource_path) { return ResourceLocator::url(resource_path); }

QSizeF ImageTint::image_size(const QString& resource_path) {
    const QString real = ResourceLocator::resolve(resource_path);
    if (real.isEmpty()) return {};
    QImageReader reader(real);
    const QSize s = reader.size();
    // An unreadable file gives the same result as a missing one: a default QSizeF, whose sides are
    // -1 and not 0.
    return s.isValid() ? QSizeF(s) : QSizeF();
}

QQuickItem* ImageTint::make_source(const QString& resource_path, QQuickItem* shader_item) {
    const QUrl url = image_url(resource_path);
    if (url.isEmpty() || !shader_item) return nullptr;
    // Hidden: drawn only through the shader. Loaded at once, so the first
    // frame of a ceremony already shows it.
    SceneItem img = Scene::image(shader_item, url,
                                 {{"visible", false}, {"asynchronous", false}, {"smooth", true}, {"mipmap", true}});
    if (!img) return nullptr;
    SceneFactory::set(shader_item, QStringLiteral("source"), QVariant::fromValue(img.object()));
    return img.item();
}

QQuickItem* ImageTint::make(const QString& resource_path, const QColor& tint, QQuickItem* parent) {
    const QUrl url = image_url(resource_path);
    if (url.isEmpty()) return nullptr;
    const QUrl shader = DozidezAvezo::get_shader(SHADER);
    if (!shader.isEmpty()) {
        SceneItem fx = Scene::item_from_file(shader, parent, {{"tint", tint}});
        if (fx && make_source(resource_path, fx.item())) return fx.item();
        // A shader item left without its source must go before the plain image takes its place
        // under the same parent.
        if (fx) delete fx.object();
    }
    SceneItem img = Scene::image(parent, url, {{"asynchronous", false}, {"smooth", true}, {"opacity", tint.alphaF()}});
    return img.item();
}

void ImageTint::set_tint(QQuickItem* tinted, const QColor& tint) {
    if (!tinted) return;
    if (SceneFactory::has(tinted, QStringLiteral("tint"))) {
        SceneFactory::set(tinted, QStringLiteral("tint"), tint);
    } else {
        // The plain image keeps its own colours: a half-transparent red tint only sets opacity
        // 0.5.
        tinted->setOpacity(tint.alphaF());
    }
}
