/*
 * Draws ceremony banners, a placed card and win cut-ins in a real 1280x720 window and checks them
 * by counting pixels of the expected colours. Before each test init() builds a new pair of clocks,
 * a window and a director. A test asks the director for a banner or queues a job, advances the
 * director's clock, then takes a picture with frame() and measures it with bounds_of() and near().
 * The banner areas come from the CeremonyBrushBanner geometry that test_ceremony_rules.cpp pins
 * down by number. cleanup() takes the scene down in reverse order and restores the resource root.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include <memory>

#include "app_config.h"
#include "ceremony_brush_banner.h"
#include "ceremony_director.h"
#include "ceremony_job.h"
#include "ceremony_test_support.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "image_tint.h"
#include "outlined_text_item.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_handles.h"
#include "scene_test_support.h"
#include "scene_window.h"

using DA = DozidezAvezo;

// The ceremony stage on screen (Xvfb + Mesa): the banner's text and glyph
// forms, a card placed off the heads-up display, the skip hint of a win.
// The window's frames run on a clock of their own; the director runs on the
// test's manual clock, stepped to the moment each picture shows.
class TestCeremonyRender : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls this before it creates the application object, so the graphics choice is in
    // place before Qt Quick starts up.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // Declared before _cfg, which is given its path: members are destroyed in reverse order, so
    // the directory outlives the config.
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;
    std::unique_ptr<GameClock> _frames;  // drives the window
    std::unique_ptr<GameClock> _clock;   // drives the director
    std::unique_ptr<SceneWindow> _w;
    CeremonyDirector* _d = nullptr;

    // Compares channel by channel and ignores alpha. For #E8C46E with a tolerance of 36, red must
    // be at least 196, green 160 to 232 and blue 74 to 146.
    static bool near(QRgb p, const QColor& c, int tol) {
        return std::abs(qRed(p) - c.red()) <= tol && std::abs(qGreen(p) - c.green()) <= tol &&
               std::abs(qBlue(p) - c.blue()) <= tol;
    }
    // Returns the smallest rectangle around the pixels in area that satisfy f, and their number
    // through count. Hits at (3, 4) and (5, 4) alone give QRect(3, 4, 3, 1) and a count of 2. With
    // no hit the result is a null rectangle and the count is 0.
    template <typename F>
    static QRect bounds_of(const QImage& img, const QRect& area, F f, int* count = nullptr) {
        QRect b;
        int n = 0;
        // Clipping keeps img.pixel() inside the image. If nothing is left, right() is less than
        // left() and the loops do not run. QRect's right() and bottom() are the last pixels
        // inside, hence <= in both loops.
        const QRect c = area.intersected(img.rect());
        for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                if (f(img.pixel(x, y))) {
                    b = b.united(QRect(x, y, 1, 1));
                    ++n;
                }
        if (count) *count = n;
        return b;
    }

    // A dark lacquer backdrop with a vignette, standing in for the table.
    void backdrop() {
        SceneItem bg = Scene::rectangle(_w->ui_root(), QColor(0x1c, 0x2a, 0x33));
        bg.fill_parent();
        // The fade is optional: when no item comes back, the flat colour alone serves as the
        // backdrop.
        if (QQuickItem* v = DA::make_gradient_fade_material(2, QColor::fromRgbF(0.02f, 0.025f, 0.04f, 0.9f), 0.2, 1.1,
                                                            bg.item())) {
            SceneItem(v).fill_parent();
        }
    }
    // Waits for a few rendered frames first, so that item changes made by the last clock step are
    // in the picture. This does not advance _clock, so the ceremony stays at the moment the test
    // chose.
    QImage frame() {
        _w->wait_frames(3);
        return _w->grab();
    }

private slots:
    void initTestCase() {
        if (!SceneTestSupport::can_render_3d()) {
            // In CI a missing display is a failure, so the whole class cannot drop out unnoticed
            // there. Elsewhere it is only skipped.
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // The config is the one object that all tests share; init() does not rebuild it, so a
        // setting changed in one test would still be there in the next.
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<CeremonyTestSupport::EmptyCredentialStore>());
    }
    void init() {
        // Both clocks come first because the window and the director are handed raw pointers to
        // them.
        _frames = std::make_unique<GameClock>();
        _clock = std::make_unique<GameClock>();
        _w = std::make_unique<SceneWindow>(_frames.get());
        // The fixed coordinates in the tests, such as the hint corner at (880, 600), assume
        // exactly this size.
        _w->resize(1280, 720);
        backdrop();
        _d = new CeremonyDirector({_clock.get(), _cfg.get(), nullptr}, _w->ui_root());
        _w->show();
        QVERIFY(QTest::qWaitForWindowExposed(_w.get()));
    }
    void cleanup() {
        // The director goes first, while the window's root item and the clock it was given still
        // exist. The clocks go last for the same reason.
        delete _d;
        _d = nullptr;
        _w.reset();
        _clock.reset();
        _frames.reset();
        // The glyph test points the root at a temporary directory that is gone by now. Restoring
        // it here rather than in that test also covers a failed QVERIFY, which returns from the
        // test early.
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
    }

    void the_banner_text_sits_centred_in_its_box() {
        QCOMPARE(_d->screen_size(), QSizeF(1280, 720));
        // An empty glyph name leaves the text as the banner's only content.
        _d->_spawn_center_brush_banner(QString(), QStringLiteral("开金 · 五筒"), DA::GOLD_300, 1.35, false);
        // value(0) gives null when the overlay has no children, so the next check fails cleanly
        // instead of reading past the list.
        QQuickItem* box = _d->stage_overlay()->childItems().value(0);
        QVERIFY(box);
        // The box starts transparent and stays so until the director's clock moves.
        QCOMPARE(box->opacity(), 0.0);
        _clock->advance(0.3);
        QCOMPARE(box->opacity(), 1.0);
        const QImage img = frame();
        SceneTestSupport::save_screenshot(img, QStringLiteral("ceremony_banner_text"));
        // Rounds outward: x from 307.2 to 998.4 becomes pixels 307 to 998, so gold on a partly
        // covered edge pixel still counts as inside.
        const QRect box_r = CeremonyBrushBanner::box_rect({1280, 720}, false).toAlignedRect();
        int gold = 0, ink = 0, outside = 0;
        const QRect text = bounds_of(img, box_r, [](QRgb p) { return near(p, DA::GOLD_300, 30); }, &gold);
        bounds_of(img, box_r, [](QRgb p) { return near(p, DA::INK_900, 10); }, &ink);
        bounds_of(img, img.rect(), [&](QRgb p) { return near(p, DA::GOLD_300, 30); }, &outside);
        QVERIFY2(gold > 1000, qPrintable(QString::number(gold)));
        QVERIFY2(ink > gold / 2, "the outline is missing");
        // Both counts use the same colour test and the second covers the whole image, box
        // included, so they are equal only when no gold lies elsewhere.
        QCOMPARE(outside, gold);  // nothing gold beyond the box
        // One line, centred both ways, about 46 px high, not clipped.
        QVERIFY(qAbs(text.center().x() - box_r.center().x()) <= 8);
        QVERIFY(qAbs(text.center().y() - box_r.center().y()) <= 8);
        QVERIFY2(text.height() >= 30 && text.height() <= 60, qPrintable(QString::number(text.height())));
        // Text that was cut off would reach the edge of the box; the 4 px inset catches that.
        QVERIFY(box_r.adjusted(4, 4, -4, -4).contains(text));
        // Faded out once the hold is over.
        _clock->advance(1.35);
        // The clock is now 1.65 s past the spawn, 0.3 s beyond the 1.35 s passed in.
        QCOMPARE(box->opacity(), 0.0);
    }

    // With glyph art and the brush shader: the glyph draws in from nothing in
    // the banner's tint, and the sub-line row shows the text below.
    void a_glyph_draws_in_with_its_sub_line() {
        // A private resource root holding just the two shader pairs and one generated glyph, so
        // the measured shape is known exactly and does not depend on the packaged art.
        QTemporaryDir art;
        for (const QString& f : {QStringLiteral("shaders/vfx/brush_reveal.qml"),
                                 QStringLiteral("shaders/vfx/brush_reveal.frag.qsb"),
                                 QStringLiteral("shaders/ui_image_tint.qml"),
                                 QStringLiteral("shaders/ui_image_tint.frag.qsb")}) {
            // QFile::copy() does not create missing directories.
            QDir().mkpath(QFileInfo(art.filePath(f)).absolutePath());
            QVERIFY(QFile::copy(QStringLiteral(":/") + f, art.filePath(f)));
        }
        QDir().mkpath(art.filePath(QStringLiteral("assets/vfx/calligraphy")));
        QImage glyph(400, 200, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // the image is saved. The block leaves a margin of 40 px, which is 10 % of the width and
        // 20 % of the height; the fractions used for block below depend on this.
        QPainter(&glyph).fillRect(QRect(40, 40, 320, 120), Qt::white);
        QVERIFY(glyph.save(art.filePath(QStringLiteral("assets/vfx/calligraphy/liuju.png"))));
        ResourceLocator::set_packaged_root(art.path());

        const QColor tint = DA::CINNABAR_500;
        _d->_spawn_center_brush_banner(QStringLiteral("liuju"), QStringLiteral("荒庄流局 · 查叫定庄"), tint, 1.38, true);
        const QRectF box_r = CeremonyBrushBanner::box_rect({1280, 720}, false);
        // The box is 691.2 x 273.6, so the 2:1 glyph is limited by its height: 547.2 x 273.6 at x
        // 379.2. The white block then lands on 439 x 165 pixels, and 427 x 153 remain after the 6
        // px inset that keeps soft edges out of the count.
        const QRectF fit = CeremonyBrushBanner::fit_rect({400, 200}, box_r);
        // The art's white block, where it lands on screen.
        const QRect block = QRectF(fit.x() + fit.width() * 0.1, fit.y() + fit.height() * 0.2, fit.width() * 0.8,
                                   fit.height() * 0.6)
                                .toAlignedRect()
                                .adjusted(6, 6, -6, -6);
        auto is_tint = [&](QRgb p) { return near(p, tint, 40); };
        _clock->advance(0.02);  // not yet opaque, not yet drawn in
        int early = 0;
        bounds_of(frame(), block, is_tint, &early);
        _clock->advance(0.3);
        const QImage img = frame();
        int drawn = 0;
        bounds_of(img, block, is_tint, &drawn);
        // Of 65331 pixels in the block, fewer than 6533 may be tinted at 0.02 s and more than
        // 58797 must be at 0.32 s. The wide gap tests the reveal without fixing its exact curve.
        QVERIFY2(early < block.width() * block.height() / 10, qPrintable(QString::number(early)));
        QVERIFY2(drawn > block.width() * block.height() * 9 / 10, qPrintable(QString::number(drawn)));
        // The row sits on the stage, not in the fading box.
        QQuickItem* row = _d->stage_overlay()->findChild<QQuickItem*>(QStringLiteral("BannerSubLine"));
        QVERIFY(row && row->parentItem() == _d->stage_overlay());
        auto* label = row->findChild<OutlinedTextItem*>();
        QVERIFY(label && label->text() == QStringLiteral("荒庄流局 · 查叫定庄"));
        int sub_gold = 0;
        bounds_of(img, CeremonyBrushBanner::sub_line_rect({1280, 720}, false).toAlignedRect(),
                  [](QRgb p) { return near(p, DA::GOLD_300, 30); }, &sub_gold);
        QVERIFY(sub_gold > 200);
    }

    // The packaged art: the drawn round's glyph in the banner's tint over
    // the brush back, its sub-line below; a win's full-art glyph in gold.
    void the_packaged_glyphs_draw_in_the_banner_data() {
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("text");
        // The colour expected on screen, which is not always the tint passed to the banner.
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<bool>("shifted");
        QTest::addColumn<QString>("shot");
        QTest::newRow("drawn round") << "liuju" << "荒庄流局 · 查叫定庄" << DA::IVORY_100 << false
                                     << "ceremony_banner_glyph";
        // Full art keeps its own colours: the test passes the ivory tint for this row too, yet
        // expects the art's gold.
        QTest::newRow("self-drawn win") << "zimo" << "林清 自摸成和  +28分" << QColor(0xE8, 0xC4, 0x6E) << true
                                        << "ceremony_banner_win_glyph";
    }
    void the_packaged_glyphs_draw_in_the_banner() {
        QFETCH(QString, glyph);
        QFETCH(QString, text);
        QFETCH(QColor, ink);
        QFETCH(bool, shifted);
        QFETCH(QString, shot);
        // Fails at once if the art cannot be found, which is easier to read than a low pixel count
        // later.
        QVERIFY(!ImageTint::image_size(CeremonyBrushBanner::GLYPH_DIR + glyph + ".png").isEmpty());
        _d->_spawn_center_brush_banner(glyph, text, DA::IVORY_100, 2.0, true, shifted);
        _clock->advance(0.4);
        const QImage img = frame();
        SceneTestSupport::save_screenshot(img, shot);
        const QRect box = CeremonyBrushBanner::box_rect({1280, 720}, shifted).toAlignedRect();
        int inked = 0, sub = 0;
        bounds_of(img, box, [&](QRgb p) { return near(p, ink, 36); }, &inked);
        bounds_of(img, CeremonyBrushBanner::sub_line_rect({1280, 720}, shifted).toAlignedRect(),
                  [](QRgb p) { return near(p, DA::GOLD_300, 30); }, &sub);
        QVERIFY2(inked > 5000, qPrintable(QString::number(inked)));
        QVERIFY2(sub > 200, qPrintable(QString::number(sub)));
    }

    // Checks only that the chosen spot is clear and inside the picture as drawn; exact positions
    // are pinned by placement() in the rules test. Centred on the anchor, the card would cover
    // (483, 363) to (797, 477), wholly inside the panel.
    void a_card_is_placed_off_the_display_it_must_not_cover() {
        const QSizeF card(314, 114);
        const QPointF anchor(640, 420);
        const QRectF avoid(380, 330, 520, 170);  // a heads-up panel under the anchor
        const QPointF pos = CeremonyDirector::_resolve_non_overlapping_pos(anchor, card, _d->screen_size(), {avoid});
        // Shrinking the panel by 1 px lets edges touch or overlap by a hair.
        QVERIFY(!QRectF(pos, card).intersects(avoid.adjusted(1, 1, -1, -1)));

        QColor avoid_fill = DA::CINNABAR_500;
        avoid_fill.setAlphaF(0.35f);
        // The test draws these rectangles itself at the computed position; no job is queued.
        SceneItem a = Scene::rectangle(_d->stage_overlay(), avoid_fill,
                                       {{"border.color", DA::CINNABAR_500}, {"border.width", 2}, {"radius", 6}});
        a.set_rect(avoid);
        // Where the card would have gone, outlined.
        SceneItem ghost = Scene::rectangle(_d->stage_overlay(), QColor(Qt::transparent),
                                           {{"border.color", DA::IVORY_400}, {"border.width", 1}, {"radius", 10}});
        ghost.set_rect(QRectF(anchor - QPointF(card.width() / 2, card.height() / 2), card));
        SceneItem dot = Scene::rectangle(_d->stage_overlay(), DA::IVORY_100, {{"radius", 5}});
        dot.set_rect(QRectF(anchor - QPointF(5, 5), QSizeF(10, 10)));
        SceneItem c = Scene::rectangle(_d->stage_overlay(), DA::COLOR_CARD,
                                       {{"border.color", DA::GOLD_500}, {"border.width", 2}, {"radius", 10}});
        c.set_rect(QRectF(pos, card));
        auto* label = new OutlinedTextItem(c.item());
        QFont f = DA::get_font();
        f.setPixelSize(40);
        label->set_font(f);
        label->set_text(QStringLiteral("碰"));
        label->set_color(DA::GOLD_300);
        label->set_outline(DA::INK_900, 4);
        label->setSize(card);

        const QImage img = frame();
        SceneTestSupport::save_screenshot(img, QStringLiteral("ceremony_placement"));
        // Recognises the card by its gold border and gold character. The ghost outline and the
        // anchor dot are ivory, so they are not meant to count.
        auto is_card = [](QRgb p) { return near(p, DA::GOLD_500, 24) || near(p, DA::GOLD_300, 24); };
        int on_avoid = 0, on_card = 0;
        // The inset of 3 px leaves out the panel's own 2 px border.
        bounds_of(img, avoid.toAlignedRect().adjusted(3, 3, -3, -3), is_card, &on_avoid);
        const QRect card_px = bounds_of(img, img.rect(), is_card, &on_card);
        QCOMPARE(on_avoid, 0);
        QVERIFY(on_card > 500);
        // Every gold pixel in the picture must belong to the card; 2 px of slack covers rounding
        // and smoothed edges.
        QVERIFY(QRect(pos.toPoint(), card.toSize()).adjusted(-2, -2, 2, 2).contains(card_px));
    }

    // Real delivery in a shown window: the director's items take no input,
    // so a tap reaches the table's items below unless a win swallows it.
    void taps_reach_the_items_below_unless_a_win_takes_them() {
        SceneItem area = Scene::mouse_area(_w->ui_root(), {{"z", 5}});
        area.fill_parent();
        int presses = 0;
        area.connect("pressed", [&](const QVariantList&) { ++presses; }, this);
        QTest::mouseClick(_w.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // A control click with nothing playing: it proves that the area receives taps at all.
        QCOMPARE(presses, 1);
        _d->enqueue(CeremonyJob::flower_arc(QStringLiteral("1f"), {640, 320}));
        _clock->advance(0.1);
        QTest::mouseClick(_w.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // The tap does two things: it ends the flower ceremony and still reaches the table.
        QVERIFY(!_d->is_playing());
        QCOMPARE(presses, 2);
        _d->enqueue(CeremonyJob::win_cutin(QStringLiteral("荣和"), QStringLiteral("沈婉")));
        _clock->advance(0.3);
        QTest::mouseClick(_w.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // At 0.3 s the win cannot be skipped yet, so the tap passes through and the win plays on.
        QVERIFY(_d->is_playing());
        QCOMPARE(presses, 3);
        _clock->advance(0.3);
        QTest::mouseClick(_w.get(), Qt::LeftButton, {}, QPoint(400, 300));
        // At 0.6 s the win is unlocked: the tap ends it and is swallowed, so the count stays at 3.
        QVERIFY(!_d->is_playing());
        QCOMPARE(presses, 3);
    }

    void a_win_shows_the_skip_hint_from_its_unlock() {
        // a self-drawn win of 28 points: its glyph banner with the gain on the sub-line
        _d->enqueue(CeremonyJob::win_cutin(QStringLiteral("自摸"), QStringLiteral("林清"), QStringLiteral("linqing"), {}, 0,
                                           -1, 28));
        _clock->advance(0.3);
        // Takes any light pixel, since small smoothed text has few pixels of its full colour. The
        // backdrop's base colour, (28, 42, 51), is far below these limits.
        auto is_hint = [](QRgb p) { return qRed(p) > 150 && qGreen(p) > 140 && qBlue(p) > 120; };
        const QRect corner(880, 600, 400, 120);
        int before = 0;
        // At 0.3 s the win is still locked, so the corner must hold no light pixel.
        bounds_of(frame(), corner, is_hint, &before);
        QCOMPARE(before, 0);
        _clock->advance(0.3);
        QVERIFY(_d->is_playing());
        const QImage img = frame();
        SceneTestSupport::save_screenshot(img, QStringLiteral("ceremony_skip_hint"));
        int lit = 0, elsewhere = 0;
        const QRect hint = bounds_of(img, corner, is_hint, &lit);
        // Below the cut-in figure (which ends at 85 % of the height).
        bounds_of(img, QRect(0, 630, 1280, 90), is_hint, &elsewhere);
        QVERIFY2(lit > 60, qPrintable(QString::number(lit)));
        // The strip spans the full width. The checks below put the hint at y 661 or lower, inside
        // both areas, so equal counts mean that the strip has no light pixel left of the corner.
        QCOMPARE(elsewhere, lit);
        // Right-aligned in the corner, inside the margins, one small line.
        QVERIFY(hint.right() <= 1280 - 20 && hint.right() >= 1280 - 40);
        QVERIFY(hint.bottom() <= 720 - 14 && hint.bottom() >= 720 - 40);
        QVERIFY(hint.height() <= 20);
    }
};

// Creates the application object that the window needs. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCeremonyRender)
#include "test_ceremony_render.moc"
