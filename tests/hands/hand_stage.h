#pragma once
// A felt stage for looking at hand avatars: a lacquered-green felt that
// receives shadows, a warm key light with shadows from the upper left, a
// cool fill and a camera from the viewer's side, slightly above.
#include <QColor>

#include <QImage>
#include <QQuick3DObject>

#include <cmath>

#include "scene_handles.h"
#include "scene_image_texture.h"
#include "scene_window.h"

namespace hand_stage {

// A small studio panorama for image-based light: warm lamps above, a dim
// room around, the felt's green below, so metals have something to mirror.
inline QImage studio_panorama() {
    QImage img(256, 128, QImage::Format_RGBA8888);
    for (int y = 0; y < img.height(); ++y) {
        const double v = double(y) / (img.height() - 1);  // 0 top, 1 bottom
        for (int x = 0; x < img.width(); ++x) {
            const double u = double(x) / img.width();
            double r, g, b;
            if (v < 0.5) {
                const double t = v / 0.5;
                r = 0.95 - 0.62 * t, g = 0.86 - 0.58 * t, b = 0.7 - 0.48 * t;
                // two soft lamps
                const double l1 = std::exp(-(std::pow((u - 0.3) * 9, 2) + std::pow((v - 0.18) * 10, 2)));
                const double l2 = std::exp(-(std::pow((u - 0.78) * 7, 2) + std::pow((v - 0.25) * 9, 2)));
                r += 0.9 * l1 + 0.5 * l2, g += 0.82 * l1 + 0.46 * l2, b += 0.62 * l1 + 0.42 * l2;
            } else {
                // a warm room below the horizon (wood, lacquer, lamplight)
                const double t = (v - 0.5) / 0.5;
                r = 0.42 - 0.22 * t, g = 0.32 - 0.18 * t, b = 0.2 - 0.12 * t;
            }
            img.setPixelColor(x, y, QColor::fromRgbF(float(std::min(r, 1.0)), float(std::min(g, 1.0)),
                                                     float(std::min(b, 1.0))));
        }
    }
    return img;
}

inline void build(SceneWindow& w, const QVector3D& look_at = {0.2f, 0.35f, 0.2f}) {
    w.environment().set("clearColor", QColor(0x0d, 0x1a, 0x1c));
    w.environment().set("backgroundMode", 1);  // Color
    w.environment().set("tonemapMode", 3);     // Filmic
    w.environment().set("antialiasingMode", 2);     // MSAA
    w.environment().set("antialiasingQuality", 2);  // High (4x)
    QObject* root = w.scene_root();
    auto* pano = new SceneImageTexture(w.scene_root());
    pano->set_image(studio_panorama());
    w.environment().set_object("lightProbe", Scene::texture(root, pano));
    w.environment().set("probeExposure", 0.6);
    SceneModel felt = Scene::model(root, "#Rectangle", {{"objectName", "Felt"}});
    felt.set_euler({-90, 0, 0}).set_scale({0.16f, 0.16f, 1});
    felt.add_material(Scene::principled_material(felt.object(), {{"baseColor", QColor(0x16, 0x42, 0x3a)},
                                                                 {"roughness", 0.92},
                                                                 {"specularAmount", 0.2}}));
    // Qt 6.4 fits the directional shadow map to the shadow casters; with
    // only the hand and sleeve casting, it ends at the fingertips and the
    // clamped edge smears their shadows across the felt. The felt casting
    // too makes the map cover the whole stage.
    felt.set_shadows(true, true);
    Scene::directional_light(root, {{"objectName", "KeyLight"},
                                    {"eulerRotation", QVector3D(-56, 145, 0)},
                                    {"brightness", 1.05},
                                    {"color", QColor(0xff, 0xf1, 0xdc)},
                                    {"castsShadow", true},
                                    {"shadowFactor", 62.0},
                                    {"shadowMapQuality", 2 /* High */},
                                    {"shadowMapFar", 30.0},
                                    // a bias of a tenth of a unit already loses the
                                    // shadows of things this small
                                    {"shadowBias", 0.01},
                                    {"shadowFilter", 4.0}});
    Scene::directional_light(root, {{"eulerRotation", QVector3D(-25, 20, 0)},
                                    {"brightness", 0.3},
                                    {"color", QColor(0xb8, 0xcc, 0xff)}});
    Scene::point_light(root, {{"position", QVector3D(-2.5f, 3.2f, 4.5f)},
                              {"brightness", 0.55},
                              {"color", QColor(0xff, 0xdf, 0xb0)}});
    const QVector3D eye = look_at + QVector3D(1.6f, 3.9f, 6.2f);
    SceneNode cam = w.camera();
    cam.set_position(eye).set("fieldOfView", 34.0);
    // look at the point: yaw about y, then pitch down
    const QVector3D d = (look_at - eye).normalized();
    const float yaw = float(qRadiansToDegrees(std::atan2(-d.x(), -d.z())));
    const float pitch = float(qRadiansToDegrees(std::asin(d.y())));
    cam.set_euler({pitch, yaw, 0});
}

}  // namespace hand_stage
