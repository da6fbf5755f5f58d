/*
 * Hands jobs to a CeremonyDirector and checks what it stages: items found by object name under the
 * stage overlay, the audio cues started, and the calls that a recording table writes down. Every
 * test row gets a new config, clock, window, audio manager and director from init(), and cleanup()
 * takes them down in reverse. Settings such as speed or reduced motion are written before
 * enqueue(), which stages the job of an idle director at once, so many checks need no tick. The
 * last test copies the resources to disk without one file and builds the director again on that
 * root.
 */
#include <QtTest>

#include <QDirIterator>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>

#include "app_config.h"
#include "audio_manager.h"
#include "ceremony_brush_banner.h"
#include "ceremony_director.h"
#include "ceremony_job.h"
#include "ceremony_styles.h"
#include "ceremony_test_support.h"
#include "dozidez_avezo.h"
#include "game_clock.h"
#include "juice_manager.h"
#include "outlined_text_item.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"

using namespace CeremonyTestSupport;
using DA = DozidezAvezo;
namespace CS = CeremonyStyles;

// QTest columns and QFETCH carry values through Qt's meta-type system, so a job can only be a data
// column once its type is declared here. The macro has to stand at global scope.
Q_DECLARE_METATYPE(CeremonyJob)

namespace {
// One frame at 60 Hz, the tick that run_for() moves the clock by.
constexpr double STEP = 1.0 / 60.0;

// The tolerance is a little more than one 8-bit step (1/255 is about 0.0039), so a colour that was
// rounded to bytes on its way through a property still matches the float value computed in the
// test.
bool same_color(const QColor& a, const QColor& b, double tol = 0.004) {
    return qAbs(a.redF() - b.redF()) <= tol && qAbs(a.greenF() - b.greenF()) <= tol &&
           qAbs(a.blueF() - b.blueF()) <= tol && qAbs(a.alphaF() - b.alphaF()) <= tol;
}

// The picture a piece draws: its own source, else the source of the hidden
// image it samples.
QString source_of(QQuickItem* item) {
    // A piece that was not built arrives here as null and yields an empty string, so an endsWith()
    // check on it fails cleanly and does not crash.
    if (!item) return {};
    const QVariant v = SceneFactory::has(item, "source") ? SceneFactory::get(item, "source") : QVariant();
    // An item can have a source property that is empty. That is not taken as the answer, and the
    // search goes on to the children.
    if (v.canConvert<QUrl>() && !v.toUrl().isEmpty()) return v.toUrl().toString();
    for (QQuickItem* c : item->childItems()) {
        // The first direct child with a source property decides, even if its URL is empty; deeper
        // levels are not searched.
        if (SceneFactory::has(c, "source")) return SceneFactory::get(c, "source").toUrl().toString();
    }
    return {};
}
}  // namespace

// The call card, key moments and win cut-in as staged: which pieces, in
// which colours, with which sound, table calls and timing, at each speed,
// with reduced motion and with each piece of art or shader missing. A
// manual clock, the recording table and an audio service that plays into
// nothing but reports each cue.
class TestCeremonyStagers : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain() before it creates the application object, which is early enough
    // to choose the graphics API; once the first window exists the choice is fixed.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // One directory serves the whole run, while the AppConfig opened on it is made anew for each
    // row.
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;
    std::unique_ptr<GameClock> _clock;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<AudioManager> _audio;
    // Owned by hand: make_director() and cleanup() delete it, and it must go before the clock,
    // config, audio manager and window whose raw pointers it was given.
    CeremonyDirector* _d = nullptr;
    // The recording table writes here through a pointer, so the record stays readable whatever
    // happens to the table object that the director owns.
    TableRecord _table;
    QStringList _cues;
    // Filled together with _cues, so entry i is the pitch at which cue i started.
    QList<double> _pitches;

    // Replaces the director, if there is one, and starts with empty records. They are cleared
    // after bind_table(), so that calls made while binding are not counted as part of a job.
    void make_director() {
        delete _d;
        _d = new CeremonyDirector({_clock.get(), _cfg.get(), _audio.get()}, _window->contentItem());
        _d->setSize(QSizeF(1280, 720));
        _d->bind_table(std::make_unique<RecordingTable>(&_table));
        _table = {};
        _cues.clear();
        _pitches.clear();
    }
    // Moves the clock in whole ticks, rounding up: 0.1 s is 6 ticks and 0.7 s is 42. The 1e-9
    // keeps the rounding error summed up in t from adding one tick too many.
    void run_for(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += STEP) _clock->tick(STEP);
    }
    // Searches the overlay's whole object tree and returns null if no item has the name. Tests use
    // that null as proof that a piece was left out.
    QQuickItem* piece(const QString& name) const { return _d->stage_overlay()->findChild<QQuickItem*>(name); }
    // What the centre banner reads: its large text, else its sub-line.
    QString banner_text() const {
        if (auto* t = qobject_cast<OutlinedTextItem*>(piece(QStringLiteral("BannerText")))) return t->text();
        if (QQuickItem* row = piece(QStringLiteral("BannerSubLine"))) {
            // The sub-line is a row of items, so its text is read from the first outlined text
            // found inside it.
            if (auto* t = row->findChild<OutlinedTextItem*>()) return t->text();
        }
        return {};
    }
    // The banner's colour: the large text's, or the tint the glyph is drawn in.
    QColor banner_tint() const {
        if (auto* t = qobject_cast<OutlinedTextItem*>(piece(QStringLiteral("BannerText")))) return t->color();
        QQuickItem* g = piece(QStringLiteral("BannerGlyph"));
        // A glyph without an ink_tint property, or no glyph at all, gives an invalid colour.
        return g && SceneFactory::has(g, "ink_tint") ? SceneFactory::get(g, "ink_tint").value<QColor>() : QColor();
    }

    // A resource root with the packaged shaders and ceremony art, less one.
    std::unique_ptr<QTemporaryDir> root_without(const QString& missing) {
        // The directory is deleted from disk together with the returned pointer, so the caller has
        // to hold it for as long as the resource root points there.
        auto dir = std::make_unique<QTemporaryDir>();
        for (const QString& top : {QStringLiteral("shaders"), QStringLiteral("assets/vfx"), QStringLiteral("assets/art")}) {
            QDirIterator it(QStringLiteral(":/") + top, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString src = it.next();
                // Drops the leading ":/", so ":/shaders/vfx/ink_wash.qml" becomes
                // "shaders/vfx/ink_wash.qml". This is the form in which the missing file is named,
                // and also its path below the new root.
                const QString rel = src.mid(2);
                if (rel == missing) continue;
                // QFile::copy() does not create folders, so the target's folder is made first.
                QDir().mkpath(QFileInfo(dir->filePath(rel)).absolutePath());
                QFile::copy(src, dir->filePath(rel));
            }
        }
        return dir;
    }

private slots:
    void initTestCase() {
        // Without a display the whole class is skipped on a developer's machine but fails in CI,
        // where a silent skip would look like a pass.
        if (!SceneTestSupport::can_render_3d()) {
            if (SceneTestSupport::in_ci()) QFAIL("no display to render on");
            QSKIP("no display (run through tools/with_test_env.sh)");
        }
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
    }
    // QtTest runs this before every data row, not just once per test function. The order matters:
    // audio takes the clock's pointer, and the director takes the pointers of all the others.
    void init() {
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<EmptyCredentialStore>());
        _clock = std::make_unique<GameClock>();
        _window = std::make_unique<QQuickWindow>();
        _window->resize(1280, 720);
        AudioManager::Options ao;
        ao.output = AudioMixer::Output::None;
        ao.headless = false;
        ao.speech = false;
        ao.clock = _clock.get();
        _audio = std::make_unique<AudioManager>(ao);
        // Connected before make_director(), which empties both lists, so a test starts with no
        // cues even if setting up had played one.
        connect(_audio.get(), &AudioManager::sfx_started, this, [this](const QString& cue, int, int, double pitch) {
            _cues << cue;
            _pitches << pitch;
        });
        make_director();
    }
    // The director goes first because it holds pointers to everything released after it, and audio
    // goes before the clock that it was given. QtTest calls this after a failed row too, so a
    // failure does not leak its state into the next one.
    void cleanup() {
        delete _d;
        _d = nullptr;
        _audio.reset();
        _window.reset();
        _clock.reset();
        _cfg.reset();
        // The hit-stop is static state that outlives the director. Left active by a win, it would
        // slow the next row's clock.
        JuiceManager::reset_hitstop();
        // Undoes the switch to a temporary root made by the fallback test, whose directory is gone
        // by now.
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));
    }

    // ------------------------------------------------------- call card

    void a_call_type_chooses_glyph_colour_and_cue_data() {
        // The four kong spellings share one glyph and colour, and a type that is not known is
        // shown as a chow instead of being dropped.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QColor>("color");
        QTest::newRow("pung") << "PENG" << "peng" << DA::AZURE_500;
        QTest::newRow("kong") << "KONG" << "kong" << DA::VIOLET_500;
        QTest::newRow("exposed kong") << "EXPOSED_KONG" << "kong" << DA::VIOLET_500;
        QTest::newRow("concealed kong") << "CONCEALED_KONG" << "kong" << DA::VIOLET_500;
        QTest::newRow("added kong") << "ADDED_KONG" << "kong" << DA::VIOLET_500;
        QTest::newRow("chow") << "CHI" << "chi" << DA::JADE_500;
        QTest::newRow("unknown") << "MYSTERY" << "chi" << DA::JADE_500;
    }
    void a_call_type_chooses_glyph_colour_and_cue() {
        QFETCH(QString, type);
        QFETCH(QString, glyph);
        QFETCH(QColor, color);
        _d->enqueue(CeremonyJob::seat_call(type, {640, 420}, QStringLiteral("shenwan")));
        QCOMPARE(_cues, QStringList{glyph});  // each call's cue is named after its glyph
        // Only the end of the path is compared, since the scheme and root in front of it depend on
        // where the resources are loaded from.
        QVERIFY(source_of(piece("CallGlyph")).endsWith(QStringLiteral("calligraphy/%1.png").arg(glyph)));
        const QColor splash = SceneFactory::get(piece("CallSplash"), "tint").value<QColor>();
        // The splash is the call's colour at 72% brightness with a fixed alpha of 0.88. The band
        // below is darker, at 62%, and slightly more opaque, so each is checked with its own
        // factor.
        QVERIFY(same_color(splash, QColor::fromRgbF(color.redF() * 0.72f, color.greenF() * 0.72f,
                                                    color.blueF() * 0.72f, 0.88f)));
        const QColor band = SceneFactory::get(piece("SlashBand"), "primary_color").value<QColor>();
        QVERIFY(same_color(band, QColor::fromRgbF(color.redF() * 0.62f, color.greenF() * 0.62f,
                                                  color.blueF() * 0.62f, 0.92f)));
        auto* name = qobject_cast<OutlinedTextItem*>(piece("CallName"));
        // The job carries the character's id, "shenwan"; the card has to show the display name
        // that belongs to it.
        QVERIFY(name && name->text() == QStringLiteral("沈婉"));
        QVERIFY(piece("CallFoil"));
        // A card leaves the table alone: only the rest calls of the job's start.
        QCOMPARE(_table.calls.size(), 4);
    }

    // Slide in 0.13 s, drift, fade out over 0.13 s ending hold + 0.13 s in.
    void the_card_slides_drifts_and_fades_data() {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<double>("at");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("dx");  // from its place; NAN: not checked
        QTest::newRow("standard, start") << "standard" << 0.0 << 0.0 << -86.0;
        QTest::newRow("standard, placed") << "standard" << 0.13 << 1.0 << 0.0;
        // The fade begins when the hold ends. Full opacity at 0.35 s and none at 0.5 s therefore
        // place the end of the standard hold at about 0.35 to 0.37 s; the two fast rows place it
        // at about 0.21 to 0.23 s in the same way.
        QTest::newRow("standard, before the fade") << "standard" << 0.35 << 1.0 << qQNaN();
        QTest::newRow("standard, faded") << "standard" << 0.5 << 0.0 << 12.0;
        QTest::newRow("fast, before the fade") << "fast" << 0.21 << 1.0 << qQNaN();
        QTest::newRow("fast, faded") << "fast" << 0.36 << 0.0 << qQNaN();
    }
    void the_card_slides_drifts_and_fades() {
        QFETCH(QString, speed);
        QFETCH(double, at);
        QFETCH(double, opacity);
        QFETCH(double, dx);
        _cfg->ceremony_speed = speed;
        // The expected place comes from the director's own placing function, for a card of 314 by
        // 114. The test thus checks the movement relative to that place, not the placing itself.
        const QPointF place =
            CeremonyDirector::_resolve_non_overlapping_pos({640, 420}, {314, 114}, {1280, 720}, {});
        _d->enqueue(CeremonyJob::seat_call(QStringLiteral("PENG"), {640, 420}));
        // In the row with 0.0 no time passes, so it sees the card exactly as staged: transparent
        // and 86 px to the left.
        _clock->advance(at, 0.01);
        QQuickItem* card = piece("CallCard");
        QVERIFY(card);
        QVERIFY(_d->is_playing());
        QVERIFY2(qAbs(card->opacity() - opacity) < 0.02, qPrintable(QString::number(card->opacity())));
        // The guard is needed because a comparison with NaN is false and would fail the row.
        if (!qIsNaN(dx)) QVERIFY2(qAbs(card->x() - place.x() - dx) < 0.6, qPrintable(QString::number(card->x())));
        // The card moves sideways only, so its height has to match exactly at every sampled time.
        QCOMPARE(card->y(), place.y());
    }

    void the_viewers_own_call_is_larger() {
        _d->enqueue(CeremonyJob::seat_call(QStringLiteral("CHI"), {640, 500}, QStringLiteral("linqing"), {}, true));
        // The last argument marks the call as the viewer's own and gives 348 by 126, where the
        // test above expects 314 by 114.
        QCOMPARE(piece("CallCard")->size(), QSizeF(348, 126));
    }

    // At this speed a call is dropped entirely, while a win is still staged in a shorter form, as
    // a later test shows.
    void key_only_builds_no_card_and_stays_silent() {
        _cfg->ceremony_speed = QStringLiteral("key_only");
        _d->enqueue(CeremonyJob::seat_call(QStringLiteral("PENG"), {640, 420}));
        QVERIFY(_d->stage_overlay()->childItems().isEmpty());
        QVERIFY(_cues.isEmpty());
    }

    // ----------------------------------------------------- key moments

    void a_key_moment_plays_its_cue_effect_light_and_banner_data() {
        QTest::addColumn<CeremonyJob>("job");
        QTest::addColumn<QString>("cue");
        QTest::addColumn<double>("pitch");  // 0: not checked
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("tint");
        // Built by hand with no streak value in it, to show that a missing count is read as 1 and
        // the seal still counts as a streak ("compass_stamp 1").
        CeremonyJob no_streak;
        no_streak.tier = 2;
        no_streak.key = QStringLiteral("dealer_streak");
        const QColor streak_red = CS::lightened(DA::CINNABAR_500, 0.22);
        // The calls column is compared as the exact text and order of the table's record. Rows
        // that list no light call expect the light to be "normal". Tile codes are spelled out in
        // the text: "5p" becomes 五筒 here and "3f" becomes 秋 in the next row.
        QTest::newRow("gold flip") << CeremonyJob::kai_jin(QStringLiteral("5p")) << "kai_jin" << 0.0
                                   << QStringList{"kaijin_flight 5p @0 landing"} << "normal" << "开金 · 五筒"
                                   << DA::GOLD_300;
        QTest::newRow("flower") << CeremonyJob::flower_arc(QStringLiteral("3f"), {640, 300}, 1) << "flower" << 0.0
                                << QStringList{"flower_arc 1 3f", "light dim_focus 0.18 @1"} << "dim_focus"
                                << "补花 · 秋" << QColor(0x99, 0xf6, 0xe4);
        // This moment reuses the select_tick sound at a raised pitch. The pitch is what sets it
        // apart, so this is the one row that checks it.
        QTest::newRow("ready hand") << CeremonyJob::tenpai_pulse() << "select_tick" << 1.25
                                    << QStringList{"light dim_focus 0.22 @0"} << "dim_focus" << "听 牌"
                                    << QColor(0x5e, 0xea, 0xd4);
        QTest::newRow("streak of 3") << CeremonyJob::dealer_seal(true, 3) << "dealer_seal" << 0.0
                                     << QStringList{"compass_stamp 1"} << "normal" << "连庄 ×3" << streak_red;
        QTest::newRow("streak absent") << no_streak << "dealer_seal" << 0.0 << QStringList{"compass_stamp 1"}
                                       << "normal" << "连庄 ×1" << streak_red;
        QTest::newRow("dealer change") << CeremonyJob::dealer_seal(false, 0) << "dealer_seal" << 0.0
                                       << QStringList{"compass_stamp 0"} << "normal" << "庄家轮换" << DA::GOLD_300;
        QTest::newRow("drawn round") << CeremonyJob::round_draw() << "draw_round" << 0.0
                                     << QStringList{"light ink_night 0.35", "slow_petals 1"} << "ink_night"
                                     << "荒庄流局 · 查叫定庄" << DA::IVORY_100;
    }
    void a_key_moment_plays_its_cue_effect_light_and_banner() {
        QFETCH(CeremonyJob, job);
        QFETCH(QString, cue);
        QFETCH(double, pitch);
        QFETCH(QStringList, calls);
        QFETCH(QString, light);
        QFETCH(QString, text);
        QFETCH(QColor, tint);
        _d->enqueue(job);
        QCOMPARE(_cues, QStringList{cue});
        // value(0) returns 0 on an empty list, so a missing pitch fails the comparison instead of
        // going out of range.
        if (pitch > 0) QCOMPARE(_pitches.value(0), pitch);
        // The rest calls of the job's start come first.
        QCOMPARE(_table.calls.mid(4), calls);
        QCOMPARE(_table.light, light);
        // The flower writes its text on a card of its own, not on the centre banner, and so needs
        // its own lookups.
        if (job.key == QLatin1String("flower")) {
            auto* t = qobject_cast<OutlinedTextItem*>(piece("FlowerText"));
            QVERIFY(t);
            QCOMPARE(t->text(), text);
            QCOMPARE(t->color(), tint);
            QVERIFY(piece("FlowerTile") && piece("FlowerBack"));
        } else {
            QCOMPARE(banner_text(), text);
            QVERIFY(same_color(banner_tint(), tint));
        }
    }

    void the_drawn_round_spreads_its_ink() {
        _d->enqueue(CeremonyJob::round_draw());
        QQuickItem* wash = piece("DrawInkWash");
        QVERIFY(wash);
        // The wash has its final opacity and covers the stage from the start; what grows over time
        // is its spread.
        QCOMPARE(wash->opacity(), 0.72);
        QCOMPARE(wash->size(), QSizeF(1280, 720));
        QVERIFY(SceneFactory::get(wash, "edge_tint").value<QColor>().alphaF() > 0);
        // 42 ticks, after which the spread must have arrived at exactly 1.2, not merely be on its
        // way.
        run_for(0.7);
        QVERIFY(qAbs(SceneFactory::get(wash, "spread").toDouble() - 1.2) < 1e-6);
    }

    void a_flower_anchored_in_a_corner_stays_inside_data() {
        QTest::addColumn<QPointF>("anchor");
        // The four corners put the card's natural place outside the allowed area on both axes, so
        // the clamp is tested on each side.
        QTest::newRow("top left") << QPointF(0, 0);
        QTest::newRow("top right") << QPointF(1280, 0);
        QTest::newRow("bottom left") << QPointF(0, 720);
        QTest::newRow("bottom right") << QPointF(1280, 720);
    }
    void a_flower_anchored_in_a_corner_stays_inside() {
        QFETCH(QPointF, anchor);
        _d->enqueue(CeremonyJob::flower_arc(QStringLiteral("1f"), anchor, 2));
        // On the 1280 by 720 stage this runs from (16, 62) to (1264, 586). The margins at top and
        // bottom differ, so clamping to the window alone would not be enough.
        const QRectF bounds(QPointF(16, 62), QPointF(1280 - 16, 720 - 134));
        // Samples the entrance at 0, 0.05, 0.10 and 0.15 s.
        for (int i = 0; i < 4; ++i) {
            // On its way up it starts 14 px low and overshoots a little.
            const QRectF card(piece("FlowerCard")->position(), piece("FlowerCard")->size());
            // During the entrance the area is widened by 3 px at the top for the overshoot and by
            // 15 px at the bottom for the low start. The sides get no allowance, because the card
            // only moves vertically.
            QVERIFY2(bounds.adjusted(0, -3, 0, 14 + 1).contains(card), qPrintable(QString::number(i)));
            run_for(0.05);
        }
        // 0.4 s in, the entrance is over and the card must lie within the area without the
        // allowance.
        run_for(0.2);
        const QRectF card(piece("FlowerCard")->position(), piece("FlowerCard")->size());
        QVERIFY(bounds.contains(card));
    }

    void skipping_the_gold_flip_clears_the_banner_but_the_tile_still_lands() {
        int landed = 0;
        // The callback belongs to the landing of the tile, not to the end of the job. The counter
        // therefore tells whether a skip fires it early, drops it, or leaves it to the table.
        _d->enqueue(CeremonyJob::kai_jin(QStringLiteral("5m"), CeremonyCallback([&] { ++landed; }, this)));
        run_for(0.1);
        QVERIFY(piece("BrushBanner"));
        QVERIFY(_d->request_skip());
        // The overlay must be empty as soon as the skip returns, with no tick in between.
        QVERIFY(_d->stage_overlay()->childItems().isEmpty());
        QCOMPARE(landed, 0);
        // The table still holds the landing callback after the skip. If the director had withdrawn
        // it, the tile would come down without anyone being told.
        QVERIFY(_table.landed);
        _table.landed();  // the table's tile comes down after the skip
        QCOMPARE(landed, 1);
    }

    // ------------------------------------------------------------ wins

    void a_win_chooses_light_cue_effect_and_banner_data() {
        QTest::addColumn<CeremonyJob>("job");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("cue");  // empty: silent
        QTest::addColumn<QString>("effect");  // empty: none
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("text");
        const QString lin = QStringLiteral("林清");
        // A tier 3 job with a key that no win uses. It must still get the crimson light and a
        // general banner, but no cue and no table effect.
        CeremonyJob other;
        other.tier = 3;
        other.key = QStringLiteral("mystery");
        QTest::newRow("self-drawn, +28")
            << CeremonyJob::win_cutin("自摸", lin, "linqing", {}, 0, 1, 28, "7s") << "crimson_win" << "win_fanfare"
            << "zimo_slam 0 7s 1" << "zimo" << "林清 自摸成和  +28分";
        // The job names the winner's seat first, here 1, and the other seat second, here 3. The
        // arrow is recorded the other way round, "ron_arrow 3 1", so it ends at the winner.
        QTest::newRow("discard, +28") << CeremonyJob::win_cutin("荣和", lin, "linqing", {}, 1, 3, 28)
                                      << "crimson_win" << "ron_strike" << "ron_arrow 3 1" << "ronghe"
                                      << "林清 一箭穿心 · 荣和  +28分";
        // With a score of 0 the points are left out of the line; it does not read "+0分".
        QTest::newRow("discard, 0") << CeremonyJob::win_cutin("荣和", lin, "linqing", {}, 0, 1, 0) << "crimson_win"
                                    << "ron_strike" << "ron_arrow 1 0" << "ronghe" << "林清 一箭穿心 · 荣和";
        QTest::newRow("lightning") << CeremonyJob::ron_lightning(2, 0, lin) << "crimson_win" << "ron_strike"
                                   << "ron_arrow 2 0" << "ronghe" << "林清 一箭穿心 · 荣和";
        QTest::newRow("robbing the gold") << CeremonyJob::qiangjin("3p", lin) << "gold_bloom" << "kai_jin"
                                          << "kaijin_flight 3p @0" << "qiangjin" << "林清 破槽抢金";
        // Shares light, cue and slam with the self-drawn win, so only the glyph and the text tell
        // the two apart.
        QTest::newRow("heavenly") << CeremonyJob::win_cutin("天胡", lin, "linqing", {}, 2, 1, 0, "5m")
                                  << "crimson_win" << "win_fanfare" << "zimo_slam 2 5m 1" << "tianhu"
                                  << "林清 开局天胡";
        QTest::newRow("any other") << other << "crimson_win" << "" << "" << "ronghe" << "林清 荣和得胜";
    }
    void a_win_chooses_light_cue_effect_and_banner() {
        QFETCH(CeremonyJob, job);
        QFETCH(QString, light);
        QFETCH(QString, cue);
        QFETCH(QString, effect);
        QFETCH(QString, glyph);
        QFETCH(QString, text);
        _d->enqueue(job);
        QCOMPARE(_table.light, light);
        QCOMPARE(_cues, cue.isEmpty() ? QStringList() : QStringList{cue});
        // A win makes further table calls, for light and camera. The filter keeps the three effect
        // names, so the comparison also catches an effect that should not be there.
        const QStringList effects = _table.calls.filter(QRegularExpression("^(kaijin|ron_arrow|zimo_slam)"));
        QCOMPARE(effects, effect.isEmpty() ? QStringList() : QStringList{effect});
        QVERIFY(_table.calls.contains(QStringLiteral("light %1 0.25").arg(light)));
        QVERIFY(source_of(piece("BannerGlyph")).endsWith(QStringLiteral("calligraphy/%1.png").arg(glyph)));
        QCOMPARE(banner_text(), text);
        // The banner makes room for the cut-in.
        QCOMPARE(piece("BrushBanner")->x(), 1280 * 0.36);
        QVERIFY(_d->focus_overlay()->isVisible());
        run_for(0.4);  // the hit-stop at 0.06 s slows the tween for a moment
        // The focus overlay must have reached its full strength of 0.75 by then, in spite of the
        // slowed start.
        QCOMPARE(SceneFactory::get(_d->focus_overlay(), "strength").toDouble(), 0.75);
    }

    void the_camera_closes_in_by_the_winners_seat_data() {
        QTest::addColumn<int>("seat");
        QTest::addColumn<QVector3D>("position");
        QTest::addColumn<QVector3D>("look");
        // Seats 1 and 3 mirror each other in x. Seats 0 and 2 stay on the centre line, share the
        // same look point and differ only in how far back the camera stands.
        QTest::newRow("viewer") << 0 << QVector3D(0, 10.6f, 8.1f) << QVector3D(0, 0.2f, -0.2f);
        QTest::newRow("right") << 1 << QVector3D(1.2f, 10.6f, 8.0f) << QVector3D(0.42f, 0.2f, -0.2f);
        QTest::newRow("across") << 2 << QVector3D(0, 10.6f, 7.6f) << QVector3D(0, 0.2f, -0.2f);
        QTest::newRow("left") << 3 << QVector3D(-1.2f, 10.6f, 8.0f) << QVector3D(-0.42f, 0.2f, -0.2f);
    }
    void the_camera_closes_in_by_the_winners_seat() {
        QFETCH(int, seat);
        QFETCH(QVector3D, position);
        QFETCH(QVector3D, look);
        _cfg->ceremony_speed = QStringLiteral("fast");
        _d->enqueue(CeremonyJob::win_cutin("自摸", "陆明", "luming", {}, seat));
        QVERIFY(_table.cinematic);
        // The comparison is relative and made per component, so small float errors pass, but a
        // zero must be matched exactly.
        QVERIFY(qFuzzyCompare(_table.cam_position, position));
        QVERIFY(qFuzzyCompare(_table.cam_look, look));
        QCOMPARE(_table.cam_fov, 29.5);
        // The fast speed scales the camera blend by 0.65, which gives 0.3575 s.
        QCOMPARE(_table.cam_blend, 0.55 * 0.65);
    }

    void at_key_only_a_win_is_short_and_its_banner_holds_less() {
        _cfg->ceremony_speed = QStringLiteral("key_only");
        _d->enqueue(CeremonyJob::win_cutin("自摸", "林清"));
        QCOMPARE(_d->duration(), 1.3475);
        QQuickItem* box = piece("BrushBanner");
        // In by 0.14 s, holds 1.1975 - 0.3 s, out 0.16 s later: on the
        // scaled clock, which the cut-in's hit-stop holds back a moment.
        const double t0 = _clock->scaled_time();
        // Ticks until the scaled clock is t past the start. It overshoots by less than one 0.005 s
        // tick, so the stop at 1.03 s still comes before the fade, which starts at 0.14 + 0.8975 =
        // 1.0375 s.
        auto to_scaled = [&](double t) {
            while (_clock->scaled_time() < t0 + t - 1e-9) _clock->tick(0.005);
        };
        to_scaled(1.03);
        QCOMPARE(box->opacity(), 1.0);
        to_scaled(1.1975 + 0.005);
        QCOMPARE(box->opacity(), 0.0);
        // The banner is gone before the job is over: it ends at 1.1975 s of scaled time, the job
        // at 1.3475 s of real time.
        QVERIFY(_d->is_playing());
        // The job itself runs on real time.
        while (_d->is_playing()) _clock->tick(0.005);
        // The clock is new for this row, so its real time is the job's running time. The end is
        // only seen on a tick, hence a margin of just over one tick: 1.3475 s is noticed at 1.35
        // s.
        QVERIFY(qAbs(_clock->real_time() - 1.3475) < 0.006);
    }

    void reduced_motion_leaves_out_shockwave_foil_shake_and_hitstop_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("full motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void reduced_motion_leaves_out_shockwave_foil_shake_and_hitstop() {
        QFETCH(bool, reduce);
        _cfg->reduce_motion = reduce;
        _d->enqueue(CeremonyJob::win_cutin("荣和", "沈婉", "shenwan"));
        QQuickItem* fig = piece("CutinFigure");
        QVERIFY(fig);
        // 204.8 px, the left edge of the figure's box. The figure starts 124 px to the left of it,
        // or only 42 px with reduced motion, so the entrance is shortened rather than removed.
        const double box_x = 1280 * 0.16;
        QCOMPARE(fig->x(), box_x - (reduce ? 42 : 124));
        QCOMPARE(fig->scale(), reduce ? 1.0 : 1.16);
        QCOMPARE(fig->transformOriginPoint(), QPointF(160, 260));
        // These pieces must not be built at all with reduced motion; a hidden item would still be
        // found and fail the check.
        QCOMPARE(bool(piece("WinShockwave")), !reduce);
        QCOMPARE(bool(piece("CutinFoil")), !reduce);
        QCOMPARE(SceneFactory::get(piece("CutinArt"), "wind_strength").toDouble(), reduce ? 0.0 : 1.0);
        // Just past the hit-stop at 0.06 s, while it and the shake are still running.
        _clock->advance(0.07, 0.01);
        QCOMPARE(JuiceManager::is_hitstop_active(), !reduce);
        QCOMPARE(bool(JuiceManager::shake_transform(_d->stage_overlay())), !reduce);
        // In, then (with motion) the drift.
        _clock->advance(0.5, 0.01);
        QCOMPARE(fig->opacity(), 1.0);
        QCOMPARE(fig->scale(), 1.0);
        // With reduced motion the figure stops at 200.8 px and stays there. With full motion it is
        // already drifting to the right from that point, so only a range up to 218.8 px can be
        // checked.
        if (reduce) QCOMPARE(fig->x(), box_x - 4);
        else QVERIFY(fig->x() > box_x - 4 && fig->x() < box_x + 14);
    }

    // ------------------------------------------------------- fallbacks

    void each_missing_piece_has_its_fallback_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<CeremonyJob>("job");
        QTest::addColumn<QString>("check");
        const CeremonyJob call = CeremonyJob::seat_call(QStringLiteral("PENG"), {640, 420});
        const CeremonyJob win = CeremonyJob::win_cutin("荣和", "林清");
        QTest::newRow("splash") << "assets/vfx/ink_splash.png" << call << "no CallSplash";
        QTest::newRow("call glyph") << "assets/vfx/calligraphy/peng.png" << call << "no CallGlyph";
        // The slash band is used by both the call card and the win cut-in, so its missing shader
        // is tried with each.
        QTest::newRow("slash shader, card") << "shaders/vfx/cutin_slash.qml" << call << "flat band";
        QTest::newRow("slash shader, win") << "shaders/vfx/cutin_slash.qml" << win << "flat band";
        QTest::newRow("brush shader") << "shaders/vfx/brush_reveal.qml" << call << "glyph at once";
        QTest::newRow("banner back") << "assets/vfx/ink_brush_banner.png"
                                     << CeremonyJob::flower_arc(QStringLiteral("1f"), {640, 300}) << "no FlowerBack";
        QTest::newRow("cut-in art") << "assets/art/cutin/linqing.png" << win << "no figure";
        QTest::newRow("cut-in shader") << "shaders/vfx/cutin_character_live.qml" << win << "plain figure";
        QTest::newRow("shockwave") << "shaders/vfx/impact_shockwave.qml" << win << "no WinShockwave";
        QTest::newRow("focus shader") << "shaders/vfx/desaturate_focus.qml" << win << "bare focus";
        QTest::newRow("vignette shader") << "shaders/ui_gradient_fade.qml" << win << "flat vignette";
        QTest::newRow("ink wash") << "shaders/vfx/ink_wash.qml" << CeremonyJob::round_draw() << "bare wash";
    }
    void each_missing_piece_has_its_fallback() {
        QFETCH(QString, missing);
        QFETCH(CeremonyJob, job);
        QFETCH(QString, check);
        const auto root = root_without(missing);
        // Guards against a copy that failed: with an empty root every piece would be missing, and
        // the "no X" rows would pass for the wrong reason.
        QVERIFY(QFileInfo::exists(root->filePath(QStringLiteral("shaders/vfx/cutin_slash.qml"))) ||
                missing.endsWith(QStringLiteral("cutin_slash.qml")));
        ResourceLocator::set_packaged_root(root->path());
        // The director from init() was built under the full root. A new one is made after the
        // switch, so that what it loads while being built comes from the reduced root as well.
        make_director();
        _d->enqueue(job);
        run_for(0.3);
        QVERIFY(_d->is_playing());
        if (check == QLatin1String("flat band")) {
            QQuickItem* band = piece("SlashBand");
            // The plain band is told from the shader version by the lack of the shader's reveal
            // property. It has one dark colour for calls and wins alike, not the call's own.
            QVERIFY(band && !SceneFactory::has(band, "reveal"));
            QVERIFY(same_color(SceneFactory::get(band, "color").value<QColor>(),
                               QColor::fromRgbF(0.08f, 0.05f, 0.11f, 0.88f)));
        } else if (check == QLatin1String("glyph at once")) {
            QQuickItem* g = piece("CallGlyph");
            // Without the shader there is no progress to animate, so the glyph is simply there
            // from the start.
            QVERIFY(g && !SceneFactory::has(g, "progress"));
        } else if (check == QLatin1String("no figure")) {
            // The foil lies over the figure and has to go with it, while the band and the banner
            // glyph do not depend on the art and stay.
            QVERIFY(!piece("CutinFigure") && !piece("CutinFoil"));
            QVERIFY(piece("SlashBand") && piece("BannerGlyph"));
        } else if (check == QLatin1String("plain figure")) {
            QQuickItem* art = piece("CutinArt");
            QVERIFY(art && !SceneFactory::has(art, "rim_strength"));
            QVERIFY(source_of(art).endsWith(QStringLiteral("cutin/linqing.png")));
        } else if (check == QLatin1String("bare focus")) {
            QVERIFY(_d->focus_overlay()->isVisible());
            // The overlay is still shown for the win, but as a plain item that has no strength to
            // animate.
            QVERIFY(!SceneFactory::has(_d->focus_overlay(), "strength"));
        } else if (check == QLatin1String("flat vignette")) {
            QQuickItem* v = piece("WinVignette");
            QVERIFY(v && same_color(SceneFactory::get(v, "color").value<QColor>(),
                                    QColor::fromRgbF(0.025f, 0.032f, 0.055f, 0.62f)));
        } else if (check == QLatin1String("bare wash")) {
            QQuickItem* w = piece("DrawInkWash");
            QVERIFY(w && !SceneFactory::has(w, "spread"));
        } else {
            // A misspelt check value fails here instead of passing without having tested anything.
            QVERIFY(check.startsWith(QStringLiteral("no ")));
            // mid(3) cuts off "no ", so "no CallSplash" looks up CallSplash.
            QVERIFY(!piece(check.mid(3)));
        }
        // The rest of the job plays unchanged.
        while (_d->is_playing()) _clock->tick(STEP);
    }
};


// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// below for the slots to be found.
QTEST_MAIN(TestCeremonyStagers)
#include "test_ceremony_stagers.moc"
