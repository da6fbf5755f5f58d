#pragma once
// Texture data from an image made in code (a generated gradient, a glyph
// sheet); assign it to a Texture's textureData (Scene::texture).
#include <QImage>
#include <QQuick3DTextureData>

class SceneImageTexture : public QQuick3DTextureData {
    Q_OBJECT
public:
    explicit SceneImageTexture(QQuick3DObject* parent = nullptr);
    void set_image(const QImage& image);
    QSize image_size() const { return _size; }
    // Images handed to the renderer by every instance so far (each
    // set_image is one upload); tests compare it across steady frames.
    static long upload_count();

private:
    QSize _size;
};
