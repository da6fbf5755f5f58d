/*
 * Converts an image to four-byte RGBA, whose rows need no padding, and hands it over as texture
 * data.
 */
#include "scene_image_texture.h"

namespace {
long g_uploads = 0;
}

long SceneImageTexture::upload_count() { return g_uploads; }

SceneImageTexture::SceneImageTexture(QQuick3DObject* parent) : QQuick3DTextureData(parent) {}

void SceneImageTexture::set_image(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    _size = rgba.size();
    setSize(rgba.size());
    setFormat(Format::RGBA8);
    setHasTransparency(rgba.hasAlphaChannel());
    ++g_uploads;
    // This constructor copies the pixels, which rgba frees on return.
    setTextureData(QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes()));
}
