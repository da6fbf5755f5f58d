/*
 * Supplies the scene graph with the shaders, vertex layout and batching order for additively
 * blended sprites. The renderer asks the material for a shader object, whose update functions then
 * set the blend factors, fill the uniform buffer and hand over the texture. That texture pointer
 * is the only state of its own a material adds, so it alone decides how two of them compare.
 */
#include "additive_sprite_material.h"

#include <QSGMaterialShader>
#include <QSGTexture>

#include <cstring>

namespace {

class AdditiveSpriteShader : public QSGMaterialShader {
public:
    AdditiveSpriteShader() {
        setShaderFileName(VertexStage, QStringLiteral(":/shaders/scene/additive_sprite.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/shaders/scene/additive_sprite.frag.qsb"));
        // Without this flag the renderer would not call updateGraphicsPipelineState.
        setFlag(UpdatesGraphicsPipelineState, true);
    }

    // One/One: the light adds to what lies below (the fragment's alpha is 0,
    // so the default premultiplied blend would add it too; this says so).
    bool updateGraphicsPipelineState(RenderState&, GraphicsPipelineState* ps, QSGMaterial*, QSGMaterial*) override {
        ps->blendEnable = true;
        ps->srcColor = GraphicsPipelineState::One;
        ps->dstColor = GraphicsPipelineState::One;
        return true;
    }

    // The buffer holds the matrix in bytes 0 to 63 and the opacity float in bytes 64 to 67, and
    // the shaders' uniform block must match. Only dirty values are copied; the result tells the
    // renderer whether the buffer changed.
    bool updateUniformData(RenderState& state, QSGMaterial*, QSGMaterial*) override {
        QByteArray* buf = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 m = state.combinedMatrix();
            std::memcpy(buf->data(), m.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float o = state.opacity();
            std::memcpy(buf->data() + 64, &o, 4);
            changed = true;
        }
        return changed;
    }

    void updateSampledImage(RenderState& state, int binding, QSGTexture** texture, QSGMaterial* next,
                            QSGMaterial*) override {
        if (binding != 1) return;
        auto* m = static_cast<AdditiveSpriteMaterial*>(next);
        if (!m->texture()) return;
        // Queues any pending upload of the image, which has to happen before the sprite is drawn
        // with it.
        m->texture()->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        *texture = m->texture();
    }
};

}  // namespace

AdditiveSpriteMaterial::AdditiveSpriteMaterial() { setFlag(Blending, true); }

const QSGGeometry::AttributeSet& AdditiveSpriteMaterial::attributes() {
    static const QSGGeometry::Attribute attrs[] = {
        QSGGeometry::Attribute::createWithAttributeType(0, 2, QSGGeometry::FloatType, QSGGeometry::PositionAttribute),
        QSGGeometry::Attribute::createWithAttributeType(1, 2, QSGGeometry::FloatType,
                                                        QSGGeometry::TexCoordAttribute),
        QSGGeometry::Attribute::createWithAttributeType(2, 4, QSGGeometry::FloatType, QSGGeometry::ColorAttribute),
    };
    // The stride is one Vertex, eight floats or 32 bytes; the attributes follow each other at
    // bytes 0, 8 and 16, so their order must stay that of the struct's fields.
    static const QSGGeometry::AttributeSet set = {3, int(sizeof(Vertex)), attrs};
    return set;
}

// The address of the static is the identity: materials that return the same one share a shader.
QSGMaterialType* AdditiveSpriteMaterial::type() const {
    static QSGMaterialType t;
    return &t;
}

QSGMaterialShader* AdditiveSpriteMaterial::createShader(QSGRendererInterface::RenderMode) const {
    return new AdditiveSpriteShader;
}

// A result of 0 tells the renderer that two nodes may share a batch. The order by address means
// nothing beyond being consistent.
int AdditiveSpriteMaterial::compare(const QSGMaterial* other) const {
    const auto* o = static_cast<const AdditiveSpriteMaterial*>(other);
    if (_texture == o->_texture) return 0;
    return _texture < o->_texture ? -1 : 1;
}
