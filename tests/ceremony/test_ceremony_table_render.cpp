// The ceremonies over the real 3D table (1280 x 720, the rack holding a
// hand), each held at a fixed moment of the test's manual clock and written
// to build/screenshots/ceremony_*.png, with checks of its colours: the card
// in its call colour, the banner text in its tint, the corners darkened
// under a win.
#include <QtTest>

#include "../table3d/table_scene_fixture.h"
#include "ceremony_brush_banner.h"
#include "ceremony_director.h"
#include "ceremony_job.h"
#include "ceremony_styles.h"
#include "dozidez_avezo.h"
#include "hand_3d_rack.h"
#include "scene_diagnostics.h"
#include "scene_test_support.h"
#include "vfx_ceremony_layer.h"

using DA = DozidezAvezo;
using TablePixels::luminance;
using TablePixels::mean;

namespace {

// Fills the rack with sixteen tiles, ids 100 to 115, the first two being of the gold kind 5p. Each
// of the four seats is given its own index by hand, since resize() alone does not number them.
PlayerView hand_view() {
    static const char* const KINDS[16] = {"5p", "5p", "1m", "2m", "3m", "4m", "4s", "5s",
                                          "6s", "7p", "8p", "9p", "2s", "2s", "7m", "8m"};
    PlayerView v;
    v.phase = "PLAYER_TURN";
    v.gold_kind = "5p";
    for (int i = 0; i < 16; ++i) v.hand.push_back({100 + i, KINDS[i]});
    v.seats.resize(4);
    for (int s = 0; s < 4; ++s) v.seats[size_t(s)].seat = s;
    return v;
}

// Compares channel by channel, both ends of the range included, and ignores alpha. With a
// tolerance of 40 around red 0xE8 (232), reds from 192 upwards pass.
bool near(QRgb p, const QColor& c, int tol) {
    return std::abs(qRed(p) - c.red()) <= tol && std::abs(qGreen(p) - c.green()) <= tol &&
           std::abs(qBlue(p) - c.blue()) <= tol;
}

// The area is clipped to the picture first, because QImage::pixel() must not be asked for a point
// outside it. The loops run with <= since right() and bottom() of a QRect are its last pixels. An
// area wholly outside the picture counts 0.
template <typename F>
int count_in(const QImage& img, const QRect& area, F f) {
    int n = 0;
    const QRect c = area.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            if (f(img.pixel(x, y))) ++n;
    return n;
}

// Takes the average of four patches, one 40 px in from each pair of edges, so that a single bright
// corner cannot decide the figure.
double corner_luma(const QImage& img) {
    const int w = img.width(), h = img.height();
    return (luminance(mean(img, {40, 40}, 20)) + luminance(mean(img, {w - 40, 40}, 20)) +
            luminance(mean(img, {40, h - 40}, 20)) + luminance(mean(img, {w - 40, h - 40}, 20))) /
           4;
}

}  // namespace

// Lets a whole job be a column of a data table: addColumn and QFETCH keep their values in the
// meta-type system, and the macro has to stand outside any namespace or class.
Q_DECLARE_METATYPE(CeremonyJob)

class TestCeremonyTableRender : public QObject {
    Q_OBJECT
public:
    // Qt Test calls initMain() before it builds the application object, so the graphics choice is
    // made before any window exists.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // One stage and one layer serve all the tests here, so each test must leave them idle for the
    // next.
    std::unique_ptr<TableStage> _s;
    VfxCeremonyLayer* _layer = nullptr;
    // The table with no ceremony playing, the baseline for the checks that compare brightness or
    // tint.
    QImage _rest;

    CeremonyDirector* director() const { return _layer->director(); }
    // Ends the job that plays, whatever its tier, and lets the stage clear.
    void finish() {
        while (director()->is_playing()) _s->advance(0.05);
        _s->advance(0.05);
        // Objects given to deleteLater() go only when this event is delivered. Sending it here
        // frees them before the next job starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The moment counts from the enqueueing, which holds because cleanup() has ended the job
    // before. The job is still playing on return, so a test can go on asking the director about
    // it.
    QImage shot_at(const CeremonyJob& job, double at, const QString& name) {
        director()->enqueue(job);
        _s->advance(at);
        const QImage img = _s->picture();
        SceneTestSupport::save_screenshot(img, name);
        return img;
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // Without a display the tests are skipped on a developer's machine but fail in CI, where a
        // skip could pass unnoticed.
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        _s = std::make_unique<TableStage>();
        // The hand goes in before the window is shown and the rest picture taken, so the baseline
        // holds the same rack as the ceremony pictures.
        _s->table->hand_rack()->sync_view(hand_view());
        _layer = new VfxCeremonyLayer({&_s->clock, _s->config.get(), nullptr}, _s->window->ui_root());
        _layer->bind_table(_s->table.get());
        QVERIFY(_s->show());
        _s->advance(0.5);
        _rest = _s->picture();
    }
    // Runs after a skipped initTestCase() too; both pointers are then null and nothing happens.
    // The layer goes first because it was built on the stage's clock, settings and window.
    void cleanupTestCase() {
        delete _layer;
        _s.reset();
    }
    // Qt Test calls this after each data row, also when a check in it failed, so a job left half
    // played cannot run on into the next row.
    void cleanup() { finish(); }

    void a_pung_card_in_azure() {
        const QPointF anchor(980, 330);  // by the right-hand seat
        const QImage img = shot_at(CeremonyJob::seat_call(QStringLiteral("PENG"), anchor, QStringLiteral("shenwan")),
                                   0.25, QStringLiteral("ceremony_call_peng"));
        // The card's place is asked of the director instead of being written down, so the check
        // follows the card if the anchor is moved to avoid an overlap. The width is 12 px more
        // than the 314 given to the placing.
        const QRect card(director()->_resolve_non_overlapping_pos(anchor, {314, 114}, {1280, 720}, {}).toPoint(),
                         QSize(314 + 12, 114));
        // Blue must lead red by more than 30, which grey and gold pixels do not do. The card area
        // has 326 x 114 = 37164 pixels, so 6000 is about a sixth of it.
        const int azure = count_in(img, card, [](QRgb p) { return qBlue(p) > qRed(p) + 30 && qBlue(p) > 70; });
        // The area grows by 4 px at the sides, 16 above and 12 below, so glyph strokes that reach
        // past the card are counted too.
        const int gold = count_in(img, card.adjusted(-4, -16, 4, 12), [](QRgb p) { return near(p, QColor(0xE8, 0xC4, 0x6E), 40); });
        QVERIFY2(azure > 6000, qPrintable(QString::number(azure)));
        QVERIFY2(gold > 800, qPrintable(QString::number(gold)));  // the gold glyph
    }

    void key_moment_banners_in_their_tint_data() {
        QTest::addColumn<CeremonyJob>("job");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<int>("tol");
        QTest::addColumn<int>("least");
        QTest::newRow("gold flip") << CeremonyJob::kai_jin(QStringLiteral("5p")) << 0.7 << "ceremony_kai_jin"
                                   << DA::GOLD_300 << 30 << 1000;
        QTest::newRow("ready hand") << CeremonyJob::tenpai_pulse() << 0.45 << "ceremony_tenpai"
                                    << QColor(0x5e, 0xea, 0xd4) << 36 << 800;
        // The seal's tint is the cinnabar lightened by 0.22, so the row calls the same helper and
        // does not hold a second copy of the colour.
        QTest::newRow("dealer streak") << CeremonyJob::dealer_seal(true, 2) << 0.6 << "ceremony_dealer_streak"
                                       << CeremonyStyles::lightened(DA::CINNABAR_500, 0.22) << 40 << 5000;
        QTest::newRow("dealer change") << CeremonyJob::dealer_seal(false, 0) << 0.6 << "ceremony_dealer_swap"
                                       << DA::GOLD_300 << 40 << 5000;
        QTest::newRow("drawn round") << CeremonyJob::round_draw() << 1.0 << "ceremony_round_draw" << DA::IVORY_100
                                     << 30 << 5000;
    }
    void key_moment_banners_in_their_tint() {
        QFETCH(CeremonyJob, job);
        QFETCH(double, at);
        QFETCH(QString, shot);
        QFETCH(QColor, tint);
        QFETCH(int, tol);
        QFETCH(int, least);
        const QImage img = shot_at(job, at, shot);
        // toAlignedRect() rounds outwards, so pixels only partly covered by the box's edge are
        // inside the count.
        const QRect box = CeremonyBrushBanner::box_rect({1280, 720}, false).toAlignedRect();
        const int inked = count_in(img, box, [&](QRgb p) { return near(p, tint, tol); });
        QVERIFY2(inked > least, qPrintable(QString::number(inked)));
        if (job.key == QLatin1String("tenpai_aura")) {
            // The jade glow along the bottom turns it green (under a dimmed light).
            const QColor glow = mean(img, {640, 700}, 10), rest = mean(_rest, {640, 700}, 10);
            // Green minus red is compared, not green alone, because a dimmed light lowers both. If
            // the rest picture has a difference of 5, the glow needs more than 15.
            QVERIFY2(glow.green() - glow.red() > rest.green() - rest.red() + 10,
                     qPrintable(glow.name() + " " + rest.name()));
        }
        if (job.key == QLatin1String("round_draw")) {
            // A rest brightness of 50 asks for less than 41. The added 1 keeps the check passable
            // when the corners are nearly black already.
            QVERIFY2(corner_luma(img) < corner_luma(_rest) * 0.8 + 1, "the ink wash does not darken the table");
        }
    }

    void a_flower_card_in_mint() {
        const QImage img = shot_at(CeremonyJob::flower_arc(QStringLiteral("2f"), {640, 320}, 1), 0.5,
                                   QStringLiteral("ceremony_flower"));
        const QRect card(director()->_resolve_non_overlapping_pos({640, 320}, {310, 96}, {1280, 720}, {}).toPoint(),
                         QSize(310, 96));
        const int mint = count_in(img, card, [](QRgb p) { return near(p, QColor(0x99, 0xf6, 0xe4), 40); });
        // This cannot count mint pixels a second time: the mint test ends at red 193 (0x99 + 40),
        // and this one starts above 215.
        const int ivory = count_in(img, card, [](QRgb p) { return qRed(p) > 215 && qGreen(p) > 205 && qBlue(p) > 180; });
        QVERIFY2(mint > 700, qPrintable(QString::number(mint)));
        QVERIFY2(ivory > 300, qPrintable(QString::number(ivory)));  // the tile card
    }

    void wins_darken_the_corners_and_show_gold_text_data() {
        QTest::addColumn<CeremonyJob>("job");
        QTest::addColumn<QString>("shot");
        QTest::newRow("self-drawn") << CeremonyJob::win_cutin("自摸", "林清", "linqing", {}, 0, 1, 28, "5p")
                                    << "ceremony_win_zimo";
        QTest::newRow("discard") << CeremonyJob::win_cutin("荣和", "沈婉", "shenwan", {}, 1, 2, 16)
                                 << "ceremony_win_ronghe";
        // Mind the argument order: here the empty braces come before the character's id, while
        // win_cutin() takes them after it.
        QTest::newRow("robbing the gold") << CeremonyJob::qiangjin("5p", "陈伯", {}, "chenbo", 2)
                                          << "ceremony_win_qiangjin";
        QTest::newRow("heavenly") << CeremonyJob::win_cutin("天胡", "陆明", "luming", {}, 3, 1, 64)
                                  << "ceremony_win_tianhu";
    }
    void wins_darken_the_corners_and_show_gold_text() {
        QFETCH(CeremonyJob, job);
        QFETCH(QString, shot);
        const QImage img = shot_at(job, 1.0, shot);
        // A win has to darken more than the drawn round does: a rest brightness of 50 asks for
        // less than 31 here.
        QVERIFY2(corner_luma(img) < corner_luma(_rest) * 0.6 + 1,
                 qPrintable(QString::number(corner_luma(img)) + " " + QString::number(corner_luma(_rest))));
        const QRect sub = CeremonyBrushBanner::sub_line_rect({1280, 720}, true).toAlignedRect();
        const int gold = count_in(img, sub, [](QRgb p) { return near(p, DA::GOLD_300, 30); });
        QVERIFY2(gold > 150, qPrintable(QString::number(gold)));
        // The figure stands in its box, left of the banner.
        const QRect fig(int(1280 * 0.16), int(720 * 0.2), int(1280 * 0.26), int(720 * 0.5));
        // A sum above 300 means more than 100 per channel on average. The box is 332 x 360 pixels,
        // so 4000 is a little over 3 % of it.
        const int lit = count_in(img, fig, [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 300; });
        QVERIFY2(lit > 4000, qPrintable(QString::number(lit)));
    }
    // Over the table's opaque view the drained copy is drawn without
    // blending, with the picture blending gives; over a see-through view
    // (what lies under it shows) it blends.
    void the_focus_blends_only_over_a_see_through_view_data() {
        QTest::addColumn<int>("background");
        QTest::addColumn<bool>("blends");
        QTest::newRow("clear colour") << 2 << false;
        QTest::newRow("transparent") << 0 << true;
    }
    void the_focus_blends_only_over_a_see_through_view() {
        QFETCH(int, background);
        QFETCH(bool, blends);
        QObject* env = _s->window->view3d().item()->property("environment").value<QObject*>();
        QVERIFY(env);
        const QVariant was = env->property("backgroundMode");
        // The stage is shared, and a failed check or the early return below leaves the function at
        // once. The guard puts the old mode back on each of these ways out.
        auto restore = qScopeGuard([&] { env->setProperty("backgroundMode", was); });
        // Set before the job is enqueued, so the focus overlay comes up with this background
        // already in place.
        env->setProperty("backgroundMode", background);
        director()->enqueue(CeremonyJob::win_cutin("自摸", "林清", "linqing", {}, 0, 1, 28, "5p"));
        _s->advance(1.0);
        QQuickItem* focus = director()->focus_overlay();
        QVERIFY(focus->isVisible());
        QCOMPARE(focus->property("blending").toBool(), blends);
        // The picture comparison is for the opaque background alone, where blending must make no
        // difference.
        if (blends) return;
        const QImage unblended = _s->picture();
        // The clock does not move between the two pictures, so blending is the one thing changed
        // and they can be compared pixel for pixel.
        focus->setProperty("blending", true);
        const QImage blended = _s->picture();
        QVERIFY(unblended == blended);
    }
};

QTEST_MAIN(TestCeremonyTableRender)
#include "test_ceremony_table_render.moc"
