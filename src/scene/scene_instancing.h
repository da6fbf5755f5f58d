#pragma once
// Per-instance data for one instanced Model: transform, colour and four
// custom numbers per instance (read as INSTANCE_COLOR / INSTANCE_DATA in a
// CustomMaterial). All instances draw in one draw call per material pass, so
// a river or a wall of tiles costs one batch, not one call per tile.
// An instance's transform takes the place of the Model's own position,
// rotation and scale and is given in the Model's parent space. Instance
// colours multiply the material's base colour.
#include <QColor>
#include <QQuaternion>
#include <QQuick3DInstancing>
#include <QVector3D>
#include <QVector4D>

#include <vector>

class SceneInstancing : public QQuick3DInstancing {
    Q_OBJECT
public:
    struct Instance {
        QVector3D position;
        QVector3D scale{1, 1, 1};
        QQuaternion rotation;
        QColor color = Qt::white;
        QVector4D custom;
    };

    explicit SceneInstancing(QQuick3DObject* parent = nullptr);

    void set_instances(std::vector<Instance> instances);
    const std::vector<Instance>& instances() const { return _instances; }
    // Changes one instance; out-of-range indices are ignored.
    void set_instance(int index, const Instance& instance);
    void set_custom(int index, const QVector4D& custom);
    int count() const { return int(_instances.size()); }

protected:
    QByteArray getInstanceBuffer(int* instanceCount) override;

private:
    std::vector<Instance> _instances;
    QByteArray _buffer;
    bool _dirty = true;
};
