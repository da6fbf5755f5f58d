#include "scene_image_texture.h"

SceneImageTexture::SceneImageTexture(QQuick3DObject* parent) : QQuick3DTextureData(parent) {}

void SceneImageTexture::set_image(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    _size = rgba.size();
    setSize(rgba.size());
    setFormat(Format::RGBA8);
    setHasTransparency(rgba.hasAlphaChannel());
    setTextureData(QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes()));
}
