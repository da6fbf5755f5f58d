#pragma once
// AdditiveSpriteMaterial: the scene-graph material the client's glowing 2D
// effects draw with. Each vertex carries a position, a texture coordinate
// and a straight (not premultiplied) colour; the fragment is the sprite
// texture times that colour, written as premultiplied colour with alpha 0,
// so it adds light to whatever lies below (additive blending on the scene
// graph's own premultiplied blend).
//
// A geometry node that uses it builds its QSGGeometry from attributes() with
// Vertex records. The texture is set by the node's owner on the render
// thread (in updatePaintNode); the material does not own it.
#include <QSGGeometry>
#include <QSGMaterial>

class QSGTexture;

class AdditiveSpriteMaterial : public QSGMaterial {
public:
    struct Vertex {
        float x, y;        // item coordinates
        float u, v;        // texture coordinates, 0..1
        float r, g, b, a;  // straight colour, 0..1
    };

    AdditiveSpriteMaterial();

    // Position (vertex coordinate), texture coordinate, colour: all floats.
    static const QSGGeometry::AttributeSet& attributes();

    void set_texture(QSGTexture* texture) { _texture = texture; }
    QSGTexture* texture() const { return _texture; }

    QSGMaterialType* type() const override;
    QSGMaterialShader* createShader(QSGRendererInterface::RenderMode mode) const override;
    int compare(const QSGMaterial* other) const override;

private:
    QSGTexture* _texture = nullptr;
};
