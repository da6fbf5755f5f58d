// gen_ui_art <output root> [<font folder>]
//
// Draws the interface art into <output root>/assets/...: the icons home,
// rules, audio_on, audio_off, settings, sparkle, verify and eye; the
// crimson, ebony and jade button plaques; the round bronze seal; the
// dealer's 庄 seal; the settlement's seal stamp; and the octagonal portrait
// frame. Run at build time under the offscreen platform;
// the seal's glyph comes from the packaged fonts of the font folder when it
// has them, else from the installed CJK fonts.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>

#include "ui_art_painter.h"

namespace {

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

QFont pick_font(const QStringList& families) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families) {
        if (installed.contains(f)) {
            QFont font(f);
            font.setWeight(QFont::Bold);
            return font;
        }
    }
    err() << "[gen_ui_art] none of " << families.join(", ") << " is installed; using the default font\n";
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

bool save(const QImage& img, const QString& root, const QString& rel) {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        err() << "[gen_ui_art] cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        err() << "usage: gen_ui_art <output root> [<font folder>]\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (argc >= 3) {
        const QDir fonts_dir(QString::fromLocal8Bit(argv[2]));
        for (const QFileInfo& fi : fonts_dir.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fi.absoluteFilePath());
    }
    const QFont seal_font = pick_font({QStringLiteral("Ma Shan Zheng"), QStringLiteral("LXGW WenKai"),
                                       QStringLiteral("Noto Serif SC"), QStringLiteral("Noto Serif CJK SC")});
    bool ok = true;
    for (const char* icon : {"home", "rules", "audio_on", "audio_off", "settings", "sparkle", "verify", "eye"}) {
        const QString name = QLatin1String(icon);
        ok &= save(uiart::paint_icon(name), root, QStringLiteral("assets/icons/icon_%1.png").arg(name));
    }
    ok &= save(uiart::paint_plaque(uiart::Plaque::Cinnabar, 128, 128), root, QStringLiteral("assets/ui/ui_seal_btn_cinnabar.png"));
    ok &= save(uiart::paint_plaque(uiart::Plaque::Ebony), root, QStringLiteral("assets/ui/ui_plaque_btn_ebony.png"));
    ok &= save(uiart::paint_plaque(uiart::Plaque::Jade), root, QStringLiteral("assets/ui/ui_plaque_btn_jade.png"));
    ok &= save(uiart::paint_bronze_seal(), root, QStringLiteral("assets/ui/ui_bronze_seal_icon_bg.png"));
    ok &= save(uiart::paint_dealer_seal(seal_font), root, QStringLiteral("assets/ui/ui_dealer_seal_zhuang.png"));
    ok &= save(uiart::paint_settlement_stamp(seal_font), root, QStringLiteral("assets/ui/ui_settlement_stamp_daban.png"));
    ok &= save(uiart::paint_portrait_frame(), root, QStringLiteral("assets/ui/ui_portrait_haitang_oct.png"));
    ok &= save(uiart::paint_slot_frame(), root, QStringLiteral("assets/ui/ui_bogu_slot.png"));
    ok &= save(uiart::paint_scroll_frame(), root, QStringLiteral("assets/ui/ui_scroll_tarot_frame.png"));
    return ok ? 0 : 1;
}
