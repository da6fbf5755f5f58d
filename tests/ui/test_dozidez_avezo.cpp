/*
 * Checks the style library twice: first the values its factories return, then the pixels they
 * produce in a window. What a factory returns depends on the packaged root, which the tests point
 * at the built-in resources, at a temporary tree holding four frame images, or at an empty tree;
 * the same call then gives a textured box, a flat one or a null result. Fonts and the theme are
 * cached, so a test that changes the root must also clear the caches to see the change. Cleanup
 * restores the root and the motion setting but leaves the caches as they are.
 */
#include <QtTest>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include "app_config.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "outlined_text_item.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "scene_window.h"
#include "style_box_item.h"
#include "tile_mesh_factory.h"
#include "ui_test_support.h"

namespace {

// The tolerance is inclusive and applies to each channel alone: with tol 3, a wanted red of 20
// accepts 17 to 23. Alpha is ignored.
bool near_rgb(QRgb p, const QColor& want, int tol) {
    return qAbs(qRed(p) - want.red()) <= tol && qAbs(qGreen(p) - want.green()) <= tol &&
           qAbs(qBlue(p) - want.blue()) <= tol;
}

// c drawn over an opaque background.
QColor over(const QColor& c, const QColor& bg) {
    // The background's own alpha is not used, and the result is opaque. A channel of 1.0 at alpha
    // 0.25 over 0.0 gives 0.25.
    const double a = c.alphaF();
    return QColor::fromRgbF(float(c.redF() * a + bg.redF() * (1 - a)), float(c.greenF() * a + bg.greenF() * (1 - a)),
                            float(c.blueF() * a + bg.blueF() * (1 - a)));
}

}  // namespace

// The style library: fonts, boxes, theme, materials; and, in a window, the
// kit's own items and the 2D tile cards drawn in the palette's colours.
class TestDozidezAvezo : public QObject {
    Q_OBJECT
public:
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    using DA = DozidezAvezo;
    // Members are destroyed in reverse order, so the config goes before the directory it was given
    // is removed.
    QTemporaryDir _data;
    QTemporaryDir _art;
    std::unique_ptr<AppConfig> _cfg;

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        QVERIFY(_data.isValid() && _art.isValid());
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
        // a packaged tree with frame art only, for the textured boxes
        QDir(_art.path()).mkpath(QStringLiteral("assets/ui"));
        // The gaps matter as much as the files: there is no large panel frame, icon, shader or
        // font here, and later tests expect null or flat results for those.
        for (const char* name : {"ui_seal_btn_cinnabar", "ui_plaque_btn_ebony", "ui_plaque_btn_jade",
                                 "ui_haitang_panel_sm"}) {
            QImage img(96, 64, QImage::Format_ARGB32);
            img.fill(QColor(100, 150, 200, 255));
            QVERIFY(img.save(_art.filePath(QStringLiteral("assets/ui/%1.png").arg(name))));
        }
    }
    void cleanup() {
        // A failed check returns from its test at once, so the root and the motion setting are put
        // back here, where it happens after a failure too.
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
        _cfg->reduce_motion = false;
    }

    // Three frames serve all seven rows. Danger shares the primary frame untinted, gold and
    // sapphire differ from their neighbours by tint alone, and an unknown name gets the same box
    // as secondary.
    void button_variants_pick_frame_and_tint_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVector4D>("modulate");
        QTest::newRow("primary") << "primary" << "ui_seal_btn_cinnabar" << QVector4D(1, 1, 1, 1);
        QTest::newRow("danger") << "danger" << "ui_seal_btn_cinnabar" << QVector4D(1, 1, 1, 1);
        // A warm tint: it lifts red most and lowers blue. The test art's (100, 150, 200) would
        // become (112, 156, 176).
        QTest::newRow("gold") << "gold" << "ui_seal_btn_cinnabar" << QVector4D(1.12f, 1.04f, 0.88f, 1);
        QTest::newRow("jade") << "jade" << "ui_plaque_btn_jade" << QVector4D(1, 1, 1, 1);
        QTest::newRow("sapphire") << "sapphire" << "ui_plaque_btn_ebony" << QVector4D(0.92f, 1.04f, 1.24f, 1);
        QTest::newRow("secondary") << "secondary" << "ui_plaque_btn_ebony" << QVector4D(1, 1, 1, 1);
        QTest::newRow("unknown") << "whatever" << "ui_plaque_btn_ebony" << QVector4D(1, 1, 1, 1);
    }
    void button_variants_pick_frame_and_tint() {
        QFETCH(QString, variant);
        QFETCH(QString, key);
        QFETCH(QVector4D, modulate);
        // The frame is looked up while the box is being made, so the root has to be set first.
        ResourceLocator::set_packaged_root(_art.path());
        const StyleBox b = DA::make_imperial_button_box(variant);
        QVERIFY(b.is_textured());
        QCOMPARE(b.texture_key, key);
        QCOMPARE(b.modulate, modulate);
        QCOMPARE(b.texture_margins, QMargins(26, 14, 26, 14));
        QCOMPARE(b.content_margins, QMarginsF(18, 10, 18, 10));
        // an explicit modulate is multiplied, alpha kept
        const StyleBox half = DA::make_imperial_button_box(variant, 18, 10, {0.5f, 0.5f, 0.5f, 0.4f});
        // For gold this gives (0.56, 0.52, 0.44, 0.4). The variants' own alpha is 1 in each row,
        // so the caller's 0.4 comes through unchanged.
        QCOMPARE(half.modulate, QVector4D(modulate.x() * 0.5f, modulate.y() * 0.5f, modulate.z() * 0.5f, 0.4f));
    }

    void missing_art_gives_flat_boxes() {
        // a packaged tree without interface frames
        QTemporaryDir bare;
        // The directory is removed when this test returns, so the root must not stay on it; it
        // moves to the frame art further down, or in cleanup after a failure.
        ResourceLocator::set_packaged_root(bare.path());
        for (const char* v : {"primary", "gold", "jade", "sapphire", "secondary"}) {
            // The doubling modulate is there to show that a flat box ignores it: the background
            // must still equal the plain palette colour. The variant makes no difference here
            // either, since without art they share one look.
            const StyleBox b = DA::make_imperial_button_box(QString::fromLatin1(v), 12, 6, {2, 2, 2, 1});
            QVERIFY(!b.is_textured());
            QCOMPARE(b.bg, DA::LACQUER_600);
            QCOMPARE(b.border, DA::GOLD_500);
            QCOMPARE(b.radius, 4.0);
            QCOMPARE(b.border_w, 1);
            QCOMPARE(b.content_margins, QMarginsF(12, 6, 12, 6));
            QCOMPARE(b.shadow_size, 0.0);
        }
        // Without art the large and the small panel are the same flat box; size only decides which
        // frame is looked up.
        for (bool large : {true, false}) {
            const StyleBox p = DA::make_imperial_panel_box(large, 20, 10);
            QVERIFY(!p.is_textured());
            QCOMPARE(p.bg, DA::COLOR_PANEL_SOLID);
            QCOMPARE(p.border, DA::GOLD_500);
            QCOMPARE(p.radius, 6.0);
            QCOMPARE(p.shadow_size, 14.0);
            QCOMPARE(p.shadow_offset, QPointF(0, 4));
            QCOMPARE(p.content_margins, QMarginsF(20, 10, 20, 10));
        }
        ResourceLocator::set_packaged_root(_art.path());
        const StyleBox small = DA::make_imperial_panel_box(false);
        QVERIFY(small.is_textured());
        QCOMPARE(small.texture_margins, QMargins(32, 32, 32, 32));
        // The fallback is decided for each frame, not for the tree as a whole: the small panel has
        // just been textured from this same root.
        QVERIFY(!DA::make_imperial_panel_box(true).is_textured());  // no large frame there
    }

    void modulate_above_one_brightens() {
        QImage src(4, 4, QImage::Format_ARGB32);
        // Blue is the channel that overflows: 240 * 1.24 is 297.6 and must stop at 255 rather than
        // wrap. Red gives 100 * 1.12 = 112 and green 200 * 1.04 = 208. The format is not
        // premultiplied, so the alpha of 200 does not scale the colours.
        src.fill(QColor(100, 200, 240, 200));
        const QImage out = StyleBox::modulated(src, {1.12f, 1.04f, 1.24f, 1});
        const QColor c = out.pixelColor(1, 1);
        QCOMPARE(c.red(), 112);
        QCOMPARE(c.green(), 208);
        QCOMPARE(c.blue(), 255);  // clamped
        QCOMPARE(c.alpha(), 200);
    }

    void fonts() {
        const QFont heading = DA::get_font();
        QCOMPARE(heading.weight(), QFont::Bold);
        // QFontInfo reports the family actually in use, so this fails when the serif face is
        // absent and Qt substitutes another. The font's own family() would only repeat the
        // request.
        QCOMPARE(QFontInfo(heading).family(), DA::SERIF_FAMILY);
        QVERIFY(DA::get_sans_font().weight() < QFont::Bold);
        // tabular figures: the heading font's weight, every digit one width
        const QFont tnum = DA::get_tnum_font();
        QCOMPARE(tnum.weight(), QFont::Bold);
        // The order of families is the fallback order: figures come from the first, and a
        // character it lacks comes from the heading face.
        QCOMPARE(tnum.families().value(0), DA::TNUM_FAMILY);
        QCOMPARE(tnum.families().value(1), heading.family());
        QFont sized = tnum;
        sized.setPixelSize(40);
        const QFontMetricsF m(sized);
        // The signs are included so that a number keeps its width when its sign or digits change.
        for (QChar d : QStringLiteral("0123456789+-"))
            QCOMPARE(m.horizontalAdvance(d), m.horizontalAdvance(QLatin1Char('0')));
        // and other characters still come from the heading font
        QFont h40 = heading;
        // Advances depend on size, so both fonts are set to 40 pixels before they are compared.
        h40.setPixelSize(40);
        QCOMPARE(m.horizontalAdvance(QStringLiteral("金")), QFontMetricsF(h40).horizontalAdvance(QStringLiteral("金")));
        // the proportional heading figures really differ
        QVERIFY(QFontMetricsF(h40).horizontalAdvance(QLatin1Char('1')) <
                QFontMetricsF(h40).horizontalAdvance(QLatin1Char('0')));
        // calligraphy: the installed brush face, serif as glyph fallback
        const QFont cal = DA::get_calligraphy_font();
        QCOMPARE(cal.families().value(0), DA::CALLIGRAPHY_FAMILY);
        QCOMPARE(cal.families().value(1), heading.family());
    }

    void lookups_and_packaged_fonts() {
        ResourceLocator::set_packaged_root(_art.path());
        QVERIFY(!DA::get_ui_tex(QStringLiteral("ui_plaque_btn_jade")).isNull());
        QVERIFY(DA::get_ui_tex(QStringLiteral("ui_missing")).isNull());
        QVERIFY(DA::get_icon(QStringLiteral("close")).isNull());
        QVERIFY(DA::get_shader(QStringLiteral("shaders/ui_imperial_sheen")).isEmpty());
        // a packaged serif file wins over the installed family
        QDir(_art.path()).mkpath(QStringLiteral("assets/fonts"));
        // The figures font is copied under the serif file's name, so the family name that comes
        // back tells which source was used. The copy stays in the art directory for the tests that
        // follow.
        QVERIFY(QFile::copy(QStringLiteral(":/assets/fonts/VelmoraFigures-Bold.otf"),
                            _art.filePath(QStringLiteral("assets/fonts/NotoSerifSC-Bold.ttf"))));
        // The font may already be cached from an earlier test, in which case the new file would
        // not be noticed without this.
        DA::clear_caches();
        QCOMPARE(DA::get_font().family(), DA::TNUM_FAMILY);
        QCOMPARE(DA::get_font().weight(), QFont::Bold);
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
        // Cleanup does not clear caches, so the borrowed font has to be dropped here or later
        // tests could receive it.
        DA::clear_caches();
        QCOMPARE(DA::get_font().family(), DA::SERIF_FAMILY);
        QVERIFY(!DA::get_shader(QStringLiteral("shaders/ui_imperial_sheen")).isEmpty());
    }

    void theme_is_shared_until_cleared() {
        const auto a = DA::build_theme();
        // Compares addresses, not contents: both calls must hand out the same object.
        QCOMPARE(DA::build_theme().get(), a.get());
        QCOMPARE(a->default_font.pixelSize(), DA::FONT_BODY);
        // the packaged ebony plaque, brightened for hover
        QVERIFY(a->button_hover.is_textured());
        QCOMPARE(a->button_hover.modulate, QVector4D(1.12f, 1.08f, 1.04f, 1));
        QCOMPARE(a->line_edit_focus.border_w, 2);
        QCOMPARE(a->line_edit_focus.border, DA::GOLD_300);
        DA::clear_caches();
        const auto b = DA::build_theme();
        // The old theme is still held by `a`, so its address can't be reused and a different
        // pointer proves that a new theme was built.
        QVERIFY(b.get() != a.get());
        // with frame art the button states carry their tints
        DA::clear_caches();
        // The root changes while the cache is empty; a theme built earlier would still carry the
        // frames of the old root.
        ResourceLocator::set_packaged_root(_art.path());
        const auto t = DA::build_theme();
        QCOMPARE(t->button_pressed.modulate, QVector4D(0.86f, 0.82f, 0.78f, 1));
        QCOMPARE(t->button_disabled.modulate, QVector4D(0.55f, 0.52f, 0.56f, 0.55f));
        QCOMPARE(t->panel.content_margins, QMarginsF(16, 12, 16, 12));
        // Drops the theme built from the temporary art, which the next test would otherwise share.
        DA::clear_caches();
    }

    void materials_follow_reduce_motion() {
        _cfg->reduce_motion = true;
        // Reduced motion zeroes the strength and leaves the other arguments alone, so 0.46 becomes
        // 0 while 2.4 and 0.56 arrive as given. No parent is passed, so the caller owns the item.
        std::unique_ptr<QQuickItem> sheen(DA::make_sheen_material(0.46, 2.4, 0.56));
        QVERIFY(sheen);
        QCOMPARE(SceneFactory::get(sheen.get(), "sheen_strength").toDouble(), 0.0);
        QCOMPARE(SceneFactory::get(sheen.get(), "sheen_interval").toDouble(), 2.4);
        QCOMPARE(SceneFactory::get(sheen.get(), "sheen_speed").toDouble(), 0.56);
        std::unique_ptr<QQuickItem> cloud(DA::make_seal_cloud_material());
        QCOMPARE(SceneFactory::get(cloud.get(), "sheen_strength").toDouble(), 0.0);
        QCOMPARE(SceneFactory::get(cloud.get(), "motion_strength").toDouble(), 0.0);
        _cfg->reduce_motion = false;
        std::unique_ptr<QQuickItem> fade(DA::make_gradient_fade_material(2, QColor(10, 20, 30, 200), 0.4, 1.2));
        QCOMPARE(SceneFactory::get(fade.get(), "direction").toInt(), 2);
        // An end beyond 1 is legal and must arrive unclamped.
        QCOMPARE(SceneFactory::get(fade.get(), "fade_end").toDouble(), 1.2);
        // the sheen's time follows the game clock
        std::unique_ptr<QQuickItem> live(DA::make_sheen_material());
        // The tick comes after the item exists, so a time merely copied at creation would not
        // match.
        GameClock::instance()->tick(0.5);
        QCOMPARE(SceneFactory::get(live.get(), "time").toDouble(), GameClock::instance()->real_time());
        // a missing shader gives nothing (the seal cloud has no sheen to fall back to)
        ResourceLocator::set_packaged_root(_art.path());
        // Callers have to expect null from these factories.
        QVERIFY(DA::make_sheen_material() == nullptr);
        QVERIFY(DA::make_seal_cloud_material() == nullptr);
        QVERIFY(DA::make_gradient_fade_material() == nullptr);
    }

    void desktop_safe_area_is_the_extra_margin() {
        QCOMPARE(DA::safe_area_margins(QSizeF(1280, 720)), QMarginsF(12, 8, 12, 8));
        // Fractions are cut, not rounded: 20.7 becomes 20.
        QCOMPARE(DA::safe_area_margins(QSizeF(1280, 720), {20.7f, 14, 20, 14}), QMarginsF(20, 14, 20, 14));
        auto root = Scene::item(nullptr);
        auto box = Scene::item(root.object());
        box.set("anchors.fill", QVariant::fromValue(root.item()));
        DA::apply_safe_area_to_margin(box.item(), root.item(), {10, 6, 10, 6});
        QCOMPARE(box.get("anchors.leftMargin").toDouble(), 10.0);
        QCOMPARE(box.get("anchors.bottomMargin").toDouble(), 6.0);
        DA::apply_safe_area_to_margin(nullptr, root.item());  // nothing happens
        delete root.item();
    }

    // In a window: the panel and button boxes in the palette's colours, the
    // thick text outline, the gradient veil and the 2D tile cards.
    void renders_panel_text_and_cards() {
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        // Declared before the window that uses it, so it is destroyed after it.
        GameClock clock;
        SceneWindow w(&clock);
        w.resize(640, 400);
        const QColor clear(0x0A, 0x0D, 0x13);
        w.environment().set("clearColor", clear);
        QQuickItem* ui = w.layer(QStringLiteral("ui"));

        auto panel = Scene::item(ui);
        panel.set_rect({20, 20, 300, 200});
        new StyleBoxItem(DA::make_panel_box(), panel.item());

        auto button = Scene::item(ui);
        // The button carries no label, so its centre (110, 174) can be sampled below for the
        // frame's red.
        button.set_rect({40, 150, 140, 48});
        new StyleBoxItem(DA::make_imperial_button_box(QStringLiteral("primary")), button.item());

        auto* title = new OutlinedTextItem(ui);
        QFont f = DA::get_font();
        f.setPixelSize(DA::FONT_MODAL_TITLE * 2);
        title->set_font(f);
        title->set_text(QStringLiteral("开金"));
        title->set_color(DA::GOLD_300);
        title->set_outline(DA::INK_900, 4);
        title->setPosition({40, 40});
        // Sized to its own text, because this rectangle is scanned below for fill and outline
        // pixels.
        title->setSize({title->implicitWidth(), title->implicitHeight()});

        auto veil = SceneItem(DA::make_gradient_fade_material(0, QColor(200, 40, 40, 255), 0.0, 1.0, ui));
        // Stands clear of the panel, which ends at x = 320, so only the background colour lies
        // behind it.
        veil.set_rect({340, 20, 60, 200});

        // a sheen caught mid-sweep (its clock is the run's, not this window's)
        auto sheen = SceneItem(DA::make_sheen_material(1.0, 3.4, 0.44, ui));
        // At y = 270, half way down, the band's centre is 0.5 + 0.35 * 0.5 = 0.675 of the width,
        // which is x = 155. The check below samples x = 120, towards the band, and x = 30, far
        // from it.
        sheen.set_rect({20, 240, 200, 60});
        sheen.set("time", 1.37);  // band centre at x = 0.5 + 0.35 * (1 - y)

        const QStringList kinds = {"5z", "1m", "9p", "3s"};
        for (int i = 0; i < kinds.size(); ++i) {
            // Cards start at x = 430, 478, 526 and 574, and only the second is gold. The lip and
            // badge checks below rely on these positions.
            QQuickItem* card = TileMeshFactory::make_2d_tile_widget(kinds[i], i == 1, QSizeF(40, 56), ui);
            card->setPosition(QPointF(430 + i * 48, 40));
        }
        QQuickItem* big = TileMeshFactory::make_2d_tile_widget(QStringLiteral("5z"), false, QSizeF(80, 112), ui);
        big->setPosition({430, 140});

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.wait_frames(3) >= 3);
        const QImage img = w.grab().convertToFormat(QImage::Format_RGB32);
        SceneTestSupport::save_screenshot(img, "kit_panel");
        const qreal d = w.devicePixelRatio();
        // Takes window coordinates and scales them to the grabbed image: at a ratio of 2, (170,
        // 20.5) reads pixel (340, 41).
        const auto px = [&](double x, double y) { return img.pixel(int(x * d), int(y * d)); };

        // panel body and border from the palette
        QVERIFY2(near_rgb(px(250, 120), over(DA::COLOR_PANEL, clear), 3), qPrintable(QColor(px(250, 120)).name()));
        // The panel's top edge is at y = 20, so 20.5 lands inside its border at a ratio of 1 or 2.
        QVERIFY2(near_rgb(px(170, 20.5), over(DA::COLOR_GOLD_DIM, clear), 10), qPrintable(QColor(px(170, 20.5)).name()));
        // the button: the packaged cinnabar seal
        QVERIFY2(qRed(px(110, 174)) > qGreen(px(110, 174)) + 60, qPrintable(QColor(px(110, 174)).name()));
        // the outline reaches several pixels beyond the fill
        const QRectF tr(title->position(), title->size());
        int outline_px = 0, fill_px = 0;
        for (int y = int(tr.top()); y < int(tr.bottom()); ++y)
            for (int x = int(tr.left()); x < int(tr.right()); ++x) {
                const QRgb p = px(x, y);
                if (near_rgb(p, DA::GOLD_300, 10)) ++fill_px;
                // The panel behind the text is dark as well, so a pixel that could be panel is not
                // counted as outline.
                if (near_rgb(p, DA::INK_900, 4) && !near_rgb(p, over(DA::COLOR_PANEL, clear), 3)) ++outline_px;
            }
        // The first bound proves that the glyphs were drawn at all; the second ties the outline to
        // them, so 300 fill pixels need more than 100 of outline.
        QVERIFY2(fill_px > 200 && outline_px > fill_px / 3, qPrintable(QString("%1 %2").arg(fill_px).arg(outline_px)));
        // the veil grows toward the bottom
        QVERIFY(qRed(px(370, 210)) > qRed(px(370, 40)) + 100);

        // the sheen is bright along its band and dark away from it
        QVERIFY2(qRed(px(120, 270)) > qRed(px(30, 270)) + 80,
                 qPrintable(QColor(px(120, 270)).name() + " " + QColor(px(30, 270)).name()));

        // cards: ivory body with the atlas ink; the big 中 is red in its middle
        const auto count = [&](const QRectF& r, auto f) {
            // Counts one sample per logical pixel, so the thresholds below hold at any device
            // pixel ratio.
            int n = 0;
            for (int y = int(r.top()); y < int(r.bottom()); ++y)
                for (int x = int(r.left()); x < int(r.right()); ++x) n += f(px(x, y)) ? 1 : 0;
            return n;
        };
        // Lies inside the big card, which covers 430 to 510 by 140 to 252, and so misses its
        // edges. Of its 6720 samples, more than 400 must be red ink and more than 2000 ivory.
        const QRectF big_body(435, 152, 70, 96);
        const int red = count(big_body, [](QRgb p) { return qRed(p) > 140 && qGreen(p) < 90 && qBlue(p) < 90; });
        const int ivory = count(big_body, [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 210 && qBlue(p) > 195; });
        QVERIFY2(red > 400 && ivory > 2000, qPrintable(QString("red %1 ivory %2").arg(red).arg(ivory)));
        // the lip of a plain card is the tile back's colour lightened
        const QColor back = AppConfig::get_tile_back(QStringLiteral("classic_indigo")).color;
        // Moves each channel 6 % of the way to white: 0.2 becomes 0.2 + 0.8 * 0.06 = 0.248.
        const QColor lip = QColor::fromRgbF(back.redF() + (1 - back.redF()) * 0.06f,
                                            back.greenF() + (1 - back.greenF()) * 0.06f,
                                            back.blueF() + (1 - back.blueF()) * 0.06f);
        QVERIFY2(near_rgb(px(450, 43), lip, 4), qPrintable(QColor(px(450, 43)).name()));
        // the gold card: gold lip and the red badge
        QVERIFY2(near_rgb(px(500, 44), QColor(0xE0, 0xA8, 0x38), 6), qPrintable(QColor(px(500, 44)).name()));
        // The rectangle covers the gold card's upper left corner, starting just outside it at x =
        // 476. More than 20 of its 144 samples must be red.
        const int badge_red = count(QRectF(476, 38, 12, 12), [](QRgb p) { return qRed(p) > 110 && qGreen(p) < 70; });
        QVERIFY2(badge_red > 20, qPrintable(QString::number(badge_red)));
    }
};

QTEST_MAIN(TestDozidezAvezo)
#include "test_dozidez_avezo.moc"
