/*
 * Paints text into an image, uploads it as the texture of a unit quad and scales the quad to the
 * picture's size. The model, texture and material are built once in the constructor; later changes
 * of text or colour go through repaint, which handles picture, size and visibility together.
 * Because the mesh stays one unit wide, a new text needs only a new image and scale.
 */
#include "label_3d.h"

#include <QImage>
#include <QPainter>
#include <QQuick3DObject>

#include <cmath>

#include "outlined_text_item.h"
#include "scene_geometry.h"
#include "scene_image_texture.h"

namespace {
const QUrl LABEL_SHADER(QStringLiteral("qrc:/shaders/label_3d.qml"));

// A unit quad: flat (xz, facing up, v = 0 toward -z) or standing (xy,
// facing +z, v = 0 at the top).
SceneGeometry* unit_quad(bool billboard, QQuick3DObject* parent) {
    SceneGeometry::Subset s;
    s.name = QStringLiteral("label");
    s.has_tangents = true;
    // The texture's u runs along +x in both poses, so one tangent serves every vertex.
    const QVector4D t(1, 0, 0, 1);
    if (billboard) {
        const QVector3D n(0, 0, 1);
        s.vertices = {{{-0.5f, 0.5f, 0}, n, {0, 0}, {0, 0}, t},
                      {{-0.5f, -0.5f, 0}, n, {0, 1}, {0, 1}, t},
                      {{0.5f, -0.5f, 0}, n, {1, 1}, {1, 1}, t},
                      {{0.5f, 0.5f, 0}, n, {1, 0}, {1, 0}, t}};
    } else {
        const QVector3D n(0, 1, 0);
        s.vertices = {{{-0.5f, 0, -0.5f}, n, {0, 0}, {0, 0}, t},
                      {{-0.5f, 0, 0.5f}, n, {0, 1}, {0, 1}, t},
                      {{0.5f, 0, 0.5f}, n, {1, 1}, {1, 1}, t},
                      {{0.5f, 0, -0.5f}, n, {1, 0}, {1, 0}, t}};
    }
    // Both vertex orders run counter-clockwise seen from the side the normal points to, so the
    // same indices fit either pose.
    s.indices = {0, 1, 2, 0, 2, 3};
    auto* g = new SceneGeometry(parent);
    std::vector<SceneGeometry::Subset> v;
    v.push_back(std::move(s));
    g->set_subsets(std::move(v));
    return g;
}
}  // namespace

Label3D::Label3D(QObject* parent_node, const Style& style, const QString& text)
    : QObject(parent_node), _style(style) {
    // Qt accepts only pixel sizes above zero. Measuring and painting both use this font, so it is
    // set before the first repaint.
    _style.font.setPixelSize(std::max(1, _style.font_size));
    _model = Scene::model(parent_node);
    _model.object()->setObjectName(QStringLiteral("Label3D"));
    _model.set_geometry(unit_quad(_style.billboard, _model.node())).set_shadows(false, false);
    // The texture data lives under the model; the texture and material with it.
    _data = new SceneImageTexture(_model.node());
    _texture = Scene::texture(_model.object(), _data,
                              {{"generateMipmaps", true}, {"mipFilter", 2}, {"minFilter", 2}, {"magFilter", 2}});
    _material = Scene::material_from_file(LABEL_SHADER, _model.object());
    if (_material) {
        _material.set_object("label_map.texture", _texture);
        _model.add_material(_material);
    }
    // Needed for an empty first text: set_text then finds nothing changed and returns without
    // reaching the code that hides the quad.
    _model.set_visible(false);
    set_text(text);
}

Label3D::~Label3D() {
    // The quad hangs under the parent node, not under this object, so it is deleted here; the
    // texture data parented to it goes along.
    if (_model) delete _model.object();
}

void Label3D::set_text(const QString& text) {
    if (text == _text && (_repaints > 0 || text.isEmpty())) return;
    _text = text;
    repaint();
}

void Label3D::set_color(const QColor& c) {
    if (c == _style.color) return;
    _style.color = c;
    // While the text is empty a new colour is only stored, and the next text is painted with it.
    if (!_text.isEmpty()) repaint();
}

void Label3D::set_outline_color(const QColor& c) {
    if (c == _style.outline_color) return;
    _style.outline_color = c;
    if (!_text.isEmpty()) repaint();
}

void Label3D::face_rotation(const QQuaternion& camera_rotation) {
    if (_style.billboard) _model.set_rotation(camera_rotation);
}

void Label3D::repaint() {
    if (_text.isEmpty()) {
        _world = {};
        _model.set_visible(false);
        return;
    }
    const QSizeF need = OutlinedTextItem::measure(_style.font, _text, _style.outline_size);
    // Rounded up so the last column and row are not cut off: a width of 100.2 needs 101 pixels.
    const QSize px(int(std::ceil(need.width())), int(std::ceil(need.height())));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before text is blended onto it.
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image is handed on.
        QPainter p(&img);
        OutlinedTextItem::paint_text(&p, QRectF(QPointF(0, 0), QSizeF(px)), _style.font, _text, _style.color,
                                     _style.outline_color, _style.outline_size);
    }
    _data->set_image(img);
    ++_repaints;
    // Taken from the rounded pixel size, so the picture is not stretched: 200 x 40 px at 0.005
    // gives 1 x 0.2 units.
    _world = QSizeF(px.width() * _style.pixel_size, px.height() * _style.pixel_size);
    // The picture's height lies along y on a standing quad and along z on a flat one; the
    // remaining axis has no thickness and keeps scale 1.
    if (_style.billboard) _model.set_scale(QVector3D(float(_world.width()), float(_world.height()), 1));
    else _model.set_scale(QVector3D(float(_world.width()), 1, float(_world.height())));
    // Shown only once the picture and scale are in place, which also brings back a label hidden by
    // an empty text.
    _model.set_visible(true);
}
