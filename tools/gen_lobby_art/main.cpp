// gen_lobby_art <output root> [<font folder>] [--webp]
//
// Draws the lobby's pictures into <output root>/assets/...: per host
// character a backdrop (art/lobby_bg/<id>.png), a cut-out with alpha
// (art/lobby_cutout/<id>.png) and, with --webp, a portrait
// (art/avatars/<id>.webp); with --webp also the table stickers
// (art/stickers/sticker_<id>.webp); the logo, the switch-host seal, the two hall
// artefacts and the tier medallions (ui/*.png); the dock icons
// (icons/icon_<name>.png). Run at build time under the offscreen platform.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include "backdrop_painter.h"
#include "emblem_painter.h"
#include "figure_painter.h"
#include "sticker_painter.h"

using namespace lobbyart;

namespace {

// Parses the command line, registers extra fonts, then paints each picture and writes it at once,
// so only the current character's figure is kept between steps. The order matters: the application
// object must exist before any font or painting work, and the font folder is loaded before
// families are picked. Messages share one stderr stream. A failed write is remembered rather than
// ending the run, and decides the exit code.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// The order of the list is the preference: the first installed family wins. When none matches, a
// warning is printed and the default font gets the same weight, so a missing font does not change
// the exit code.
QFont pick_font(const QStringList& families, int weight) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families) {
        if (installed.contains(f)) {
            QFont font(f);
            font.setWeight(QFont::Weight(weight));
            font.setStyleStrategy(QFont::PreferAntialias);
            return font;
        }
    }
    err() << "[gen_lobby_art] none of " << families.join(", ") << " is installed; using the default font\n";
    err().flush();
    QFont font;
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Creates missing parent folders first, since QImage::save does not. The result of mkpath is not
// checked; a folder that could not be made shows up as a failed save.
bool save(const QImage& img, const QString& root, const QString& rel, const char* format = "PNG") {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Comparing through QByteArrayView tests the text, not the pointer. WEBP gets quality 90; -1
    // leaves the default for PNG.
    if (!img.save(path, format, format == QByteArrayView("WEBP") ? 90 : -1)) {
        err() << "[gen_lobby_art] cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QGuiApplication constructor, which loads the platform plugin. A non-empty
    // value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Removing the flag wherever it stands leaves only positional arguments, so "--webp out fonts"
    // and "out fonts --webp" give the same root and font folder.
    const bool webp = args.removeAll(QStringLiteral("--webp")) > 0;
    if (args.isEmpty()) {
        err() << "usage: gen_lobby_art <output root> [<font folder>] [--webp]\n";
        return 2;
    }
    const QString root = args.at(0);
    if (args.size() >= 2) {
        const QDir fonts_dir(args.at(1));
        for (const QFileInfo& fi : fonts_dir.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fi.absoluteFilePath());
    }
    EmblemFonts fonts;
    fonts.serif = pick_font({QStringLiteral("Noto Serif SC"), QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Noto Sans CJK SC")},
                            QFont::Bold);
    fonts.calligraphy = pick_font({QStringLiteral("Ma Shan Zheng"), QStringLiteral("LXGW WenKai"),
                                   QStringLiteral("Noto Serif CJK SC")},
                                  QFont::Bold);

    // The &= below does not short-circuit: every save still runs after a failure, and once false,
    // ok stays false.
    bool ok = true;
    for (const char* id : {"linqing", "shenwan", "chenbo", "luming"}) {
        const QString c = QString::fromLatin1(id);
        ok &= save(paint_backdrop(c), root, QStringLiteral("assets/art/lobby_bg/%1.png").arg(c));
        // Painted once and kept, because the portrait is cut from this same image.
        const QImage figure = paint_figure(c);
        ok &= save(figure, root, QStringLiteral("assets/art/lobby_cutout/%1.png").arg(c));
        if (webp) ok &= save(paint_portrait(figure, c), root, QStringLiteral("assets/art/avatars/%1.webp").arg(c), "WEBP");
    }
    if (webp)
        for (const QString& id : sticker_ids())
            ok &= save(paint_sticker(id), root, QStringLiteral("assets/art/stickers/sticker_%1.webp").arg(id), "WEBP");
    ok &= save(paint_logo(fonts), root, QStringLiteral("assets/ui/logo_velmora.png"));
    ok &= save(paint_switch_seal(fonts), root, QStringLiteral("assets/ui/ui_seal_yijiao.png"));
    ok &= save(paint_mahjong_artifact(fonts), root, QStringLiteral("assets/ui/artifact_mahjong.png"));
    ok &= save(paint_poker_artifact(fonts), root, QStringLiteral("assets/ui/artifact_poker.png"));
    for (const char* m : {"ink", "azure", "gold", "jade", "crimson"})
        ok &= save(paint_tier_seal(QString::fromLatin1(m)), root, QStringLiteral("assets/ui/ui_call_seal_%1.png").arg(m));
    for (const char* n : {"dorm", "cosmetic", "friends", "account"})
        ok &= save(paint_icon(QString::fromLatin1(n)), root, QStringLiteral("assets/icons/icon_%1.png").arg(n));
    // 1 means at least one picture was not written; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
