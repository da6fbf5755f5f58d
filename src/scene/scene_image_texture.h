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

private:
    QSize _size;
};
