#pragma once
// Helpers for tests and tools that render: where screenshots go, whether a
// display is there. Rendering needs an X server with Mesa (the test command
// starts one); without it a test must fail in CI (a skip counts as a pass).
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>

namespace SceneTestSupport {

// <build>/screenshots (VELMORA_BUILD_DIR, else the working folder).
inline QString screenshot_dir() {
    QString base = qEnvironmentVariable("VELMORA_BUILD_DIR");
    if (base.isEmpty()) base = QDir::currentPath();
    QDir d(base);
    d.mkpath(QStringLiteral("screenshots"));
    return d.filePath(QStringLiteral("screenshots"));
}

inline QString save_screenshot(const QImage& image, const QString& name) {
    const QString path = QDir(screenshot_dir()).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// True when the GUI runs on a real window system (xcb), where Qt Quick 3D
// renders; the offscreen and minimal platforms draw no 3D.
inline bool can_render_3d() {
    const QString p = QGuiApplication::platformName();
    return p == QLatin1String("xcb") || p == QLatin1String("wayland");
}

inline bool in_ci() {
    const QByteArray ci = qgetenv("CI");
    return !ci.isEmpty() && ci != "0" && ci.toLower() != "false";
}

// Sets the render backend Mesa's software renderer handles best; call before
// the QGuiApplication exists.
inline void prefer_opengl() {
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) qputenv("QSG_RHI_BACKEND", "opengl");
}

}  // namespace SceneTestSupport
