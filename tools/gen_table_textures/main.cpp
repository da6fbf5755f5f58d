// gen_table_textures <output root>
//
// Draws the table body's pictures into <output root>/assets/textures/: the
// felt's weave normal map and cloth ornament and the mahogany albedo,
// roughness and normal maps. Run at build time under the offscreen platform.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include "table_texture_painter.h"

namespace {
bool save(const QImage& img, const QString& root, const QString& name) {
    const QString path = root + QStringLiteral("/assets/textures/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (img.save(path, "PNG")) return true;
    QTextStream(stderr) << "[gen_table_textures] cannot write " << path << "\n";
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: gen_table_textures <output root>\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const tabletex::WoodMaps wood = tabletex::mahogany();
    bool ok = save(tabletex::felt_weave_normal(), root, QStringLiteral("felt_weave_normal.png"));
    ok = save(tabletex::cloth_ornament(), root, QStringLiteral("cloth_ornament.png")) && ok;
    ok = save(wood.albedo, root, QStringLiteral("wood_mahogany_albedo.png")) && ok;
    ok = save(wood.roughness, root, QStringLiteral("wood_mahogany_roughness.png")) && ok;
    ok = save(wood.normal, root, QStringLiteral("wood_mahogany_normal.png")) && ok;
    return ok ? 0 : 1;
}
