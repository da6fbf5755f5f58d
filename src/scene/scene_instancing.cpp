/*
 * Keeps the instance list and turns it into the renderer's table only on request. Each effective
 * edit raises _dirty and calls markDirty(), so that the renderer asks again; getInstanceBuffer()
 * then refills the whole table and clears the flag. Several edits between two requests therefore
 * cost one refill, and an unchanged list returns the stored buffer.
 */
#include "scene_instancing.h"

SceneInstancing::SceneInstancing(QQuick3DObject* parent) : QQuick3DInstancing(parent) {}

void SceneInstancing::set_instances(std::vector<Instance> instances) {
    _instances = std::move(instances);
    _dirty = true;
    markDirty();
}

void SceneInstancing::set_instance(int index, const Instance& instance) {
    if (index < 0 || index >= count()) return;
    _instances[size_t(index)] = instance;
    _dirty = true;
    markDirty();
}

void SceneInstancing::set_custom(int index, const QVector4D& custom) {
    if (index < 0 || index >= count()) return;
    _instances[size_t(index)].custom = custom;
    _dirty = true;
    markDirty();
}

QByteArray SceneInstancing::getInstanceBuffer(int* instanceCount) {
    if (_dirty) {
        _buffer.resize(qsizetype(_instances.size() * sizeof(InstanceTableEntry)));
        auto* out = reinterpret_cast<InstanceTableEntry*>(_buffer.data());
        for (const auto& in : _instances) {
            *out++ = calculateTableEntryFromQuaternion(in.position, in.scale, in.rotation, in.color, in.custom);
        }
        _dirty = false;
    }
    if (instanceCount) *instanceCount = int(_instances.size());
    return _buffer;
}
