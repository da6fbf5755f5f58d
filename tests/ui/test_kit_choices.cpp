// The choice widgets on the manual clock, driven through the window: the
// segmented row and the tab bar (option forms, clamping, re-selection,
// silent selection, rebuilding from their own signal, shared width), the
// slider's readout and drag, the toggle's stamp, swing and smoke in both
// looks; and a sheet of them all.
#include <QtTest>

#include <QQmlListReference>
#include <QQuickItem>

#include <cmath>

#include "dozidez_avezo.h"
#include "kit_test_support.h"
#include "outlined_text_item.h"
#include "particle_emitter_2d.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "style_box_item.h"
#include "ui_chip.h"
#include "ui_panel.h"
#include "ui_segmented.h"
#include "ui_slider.h"
#include "ui_tab_bar.h"
#include "ui_toggle.h"

using DA = DozidezAvezo;
using S = StyledButton::State;

namespace {

// The bound is inclusive. A NaN on either side makes the comparison false, so it fails the check
// instead of slipping through.
bool near(double a, double b, double eps = 1e-3) { return std::abs(a - b) <= eps; }

// Names the type of a braced list of pairs. The elements of a QVariantList are QVariants, and
// nested braces alone would not tell the compiler to build a map there.
QVariantMap rec(const QVariantMap& m) { return m; }

// Gathers the lit chips from the chips themselves, in option order, instead of asking
// selected_id(). That shows two lit chips, or none, where the stored id would look normal.
QStringList selected_ids(const UiSegmented& row) {
    QStringList ids;
    for (const auto& o : row.options())
        if (o.chip->is_selected()) ids << o.id;
    return ids;
}

// Reads the rotation by property name from the swing object, so it gives the angle at the present
// moment of the clock, in the middle of a swing as well as at rest.
double angle_of(UiToggle* t) { return SceneFactory::get(t->swing(), QStringLiteral("angle")).toDouble(); }

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Widgets made on the heap hang in the window's content item and are
// deleted at the end of their test; those on the stack mostly need no window at all.
class TestKitChoices : public QObject, private KitRig {
    Q_OBJECT
public:
    // Qt Test calls this static function before it creates the application object. The choice of
    // graphics backend belongs here because it has to be made before the first window sets up its
    // scene graph.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    // A QPointer turns null when the window is destroyed. It is set again in init(), so no test
    // should keep a window from an earlier one.
    QPointer<QQuickWindow> _w;

    // Counts only cues whose first argument is ui_click, so other sounds started during the same
    // gesture do not disturb the result. The count begins when the spy is made, not when the test
    // starts.
    int ui_clicks(const QSignalSpy& spy) const {
        int n = 0;
        for (const auto& args : spy)
            if (args.value(0).toString() == QLatin1String("ui_click")) ++n;
        return n;
    }
    // The pointer moves first and the clock runs a little, so that hover is dealt with before the
    // press arrives. The item is used only to work out the point, at the very start: a click may
    // make its owner rebuild and free that item, so it must not be touched after the mouse event.
    void click(QQuickItem* item) {
        const QPoint at = centre_of(item);
        QTest::mouseMove(_w, at);
        advance(0.05);
        QTest::mouseClick(_w, Qt::LeftButton, {}, at);
        advance(0.05);
    }

private slots:
    void initTestCase() {
        // Set once, ahead of every test, so that the mode already holds when the first widget is
        // built.
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // This fails only where both things are true: 3D rendering is not possible and the run is
        // in CI. On a developer's machine without it the check passes and the tests go on.
        QVERIFY2(SceneTestSupport::can_render_3d() || !SceneTestSupport::in_ci(), "no display");
    }
    // Runs before each test and before each data row. toggle_changes() leaves reduce_motion as its
    // row set it, so without this reset a later swing or stamp could fail to start. Haptics have
    // to be on for the vibration count in the press test.
    void init() {
        config->reduce_motion = false;
        config->haptics_enabled = true;
        _w = window(900, 560);
        QVERIFY(_w);
    }

    // What each form of option becomes: ids, labels, the chosen chip.
    void option_forms_data() {
        QTest::addColumn<QVariantList>("options");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("selected");
        // A plain string serves as both id and label.
        QTest::newRow("plain strings") << QVariantList{"60", "120"} << "120" << QStringList{"60", "120"}
                                       << QStringList{"60", "120"} << QStringList{"120"};
        QTest::newRow("records") << QVariantList{rec({{"id", "balanced"}, {"label", "均衡"}}),
                                                 rec({{"id", "high"}, {"label", "高画质"}})}
                                 << "balanced" << QStringList{"balanced", "high"} << QStringList{"均衡", "高画质"}
                                 << QStringList{"balanced"};
        // The second record has no label and shows its id, key_only, in its place. The first keeps
        // its label although it has no id.
        QTest::newRow("record without id or label")
            << QVariantList{rec({{"label", "快速"}}), rec({{"id", "key_only"}})} << "" << QStringList{"", "key_only"}
            << QStringList{"快速", "key_only"} << QStringList{""};
        // No chip lights up, yet selected_id() still gives back zzz: the row stores the id it was
        // given without checking it against the options.
        QTest::newRow("initial id of no option") << QVariantList{"a", "b"} << "zzz" << QStringList{"a", "b"}
                                                 << QStringList{"a", "b"} << QStringList{};
    }
    void option_forms() {
        QFETCH(QVariantList, options);
        QFETCH(QString, initial);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, selected);
        UiSegmented row(options, initial);
        QCOMPARE(row.selected_id(), initial);
        QStringList got_ids, got_labels;
        for (const auto& o : row.options()) {
            got_ids << o.id;
            got_labels << o.chip->text();
            QCOMPARE(o.chip->minimum_size().height(), 48.0);
        }
        QCOMPARE(got_ids, ids);
        QCOMPARE(got_labels, labels);
        QCOMPARE(selected_ids(row), selected);
    }

    void tab_forms_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("active");
        // A plain string is the tab's id as well.
        QTest::newRow("plain strings") << QVariantList{"画面", "声音"} << 1 << QStringList{"画面", "声音"} << 1;
        // A record without an id takes its position as text, giving 0 and 1 here, while the third
        // keeps its own id, kong. Moving such records therefore changes their ids.
        QTest::newRow("records without id") << QVariantList{rec({{"label", "全部"}}), rec({{"label", "碰"}}),
                                                            rec({{"id", "kong"}})}
                                            << 0 << QStringList{"0", "1", "kong"} << 0;
        // The constructor clamps to the last tab: 7 with three tabs becomes 2. The next row clamps
        // at the other end, from -3 to 0.
        QTest::newRow("index 7 of 3") << QVariantList{"a", "b", "c"} << 7 << QStringList{"a", "b", "c"} << 2;
        QTest::newRow("negative index") << QVariantList{"a", "b"} << -3 << QStringList{"a", "b"} << 0;
        // With no tabs the active index is still 0, which is not a valid position. Code that looks
        // up the active tab has to check for an empty list first.
        QTest::newRow("empty") << QVariantList{} << 4 << QStringList{} << 0;
    }
    void tab_forms() {
        QFETCH(QVariantList, items);
        QFETCH(int, initial);
        QFETCH(QStringList, ids);
        QFETCH(int, active);
        UiTabBar bar(items, initial);
        QStringList got;
        for (const auto& t : bar.tabs()) {
            got << t.id;
            QVERIFY(!t.btn->takes_focus());
            QCOMPARE(t.btn->minimum_size(), QSizeF(96, 48));
        }
        QCOMPARE(got, ids);
        QCOMPARE(bar.active_index(), active);
        QSignalSpy spy(&bar, &UiTabBar::tab_selected);
        // Unlike the constructor, select_tab() ignores a bad index instead of clamping it. With
        // three tabs this passes 3, one past the end; with none it passes 0, which equals the
        // active index and must still stay silent.
        bar.select_tab(int(ids.size()));  // out of range
        bar.select_tab(-1);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(bar.active_index(), active);
    }

    // Through the pointer: a chip press selects and reports, again for the
    // chosen one; silent selection; an unknown id; rebuilding the row from
    // its own signal; chips sharing the row's width.
    void segmented_by_pointer() {
        auto* row = new UiSegmented({"standard", "fast", "key_only"}, "standard", _w->contentItem());
        row->setPosition(QPointF(40, 40));
        row->setWidth(600);
        // Two gaps of 6 come off the width before it is split: (600 - 12) / 3 = 196 for each chip.
        // The third then starts at 2 * (196 + 6) = 404.
        for (const auto& o : row->options()) QCOMPARE(o.chip->width(), (600.0 - 12) / 3);
        QCOMPARE(row->options()[2].chip->x(), 2 * ((600.0 - 12) / 3 + 6));
        QSignalSpy picked(row, &UiSegmented::option_selected);
        QSignalSpy cues(audio.get(), &AudioManager::sfx_started);
        click(row->chip("fast"));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.last().value(0).toString(), QStringLiteral("fast"));
        QCOMPARE(selected_ids(*row), QStringList{"fast"});
        QCOMPARE(ui_clicks(cues), 1);
        // Pressing the chosen chip reports once more, so listeners must cope with the same id
        // twice in a row.
        click(row->chip("fast"));
        QCOMPARE(picked.count(), 2);
        // The false argument moves the selection without a signal, hence the count stays at 2
        // while the lit chip changes.
        row->select("key_only", false);
        QCOMPARE(picked.count(), 2);
        QCOMPARE(selected_ids(*row), QStringList{"key_only"});
        // An unknown id is reported like any other and leaves no chip lit. Listeners cannot assume
        // that the id they receive names an option.
        row->select("nothing");
        QCOMPARE(picked.count(), 3);
        QCOMPARE(selected_ids(*row), QStringList{});

        // the owner rebuilds the row from the chip's own signal
        QPointer<UiChip> old = row->chip("standard");
        // The handler replaces the chips while the pressed chip is still inside its own signal.
        // The row therefore may not delete that chip at once, nor write its own selection after
        // emitting, or it would undo what setup() chose.
        connect(row, &UiSegmented::option_selected, row, [row](const QString& id) {
            row->setup({"60", "120"}, id == "standard" ? "60" : "120");
        });
        click(old);
        QCOMPARE(int(row->options().size()), 2);
        // The old chips must have left the item tree by now, even if their deletion is still
        // pending; otherwise they would be drawn and laid out beside the new ones.
        QCOMPARE(int(row->childItems().size()), 2);
        QCOMPARE(selected_ids(*row), QStringList{"60"});
        advance(0.05);
        QVERIFY(!old);  // freed after the signal, not in it
        delete row;
    }

    void tabs_by_pointer() {
        const QVariantList pages{rec({{"id", "display"}, {"label", "画面"}}), rec({{"id", "audio"}, {"label", "声音"}}),
                                 rec({{"id", "controls"}, {"label", "操作"}})};
        auto* bar = new UiTabBar(pages, 0, _w->contentItem());
        bar->setPosition(QPointF(40, 40));
        bar->setWidth(540);
        QSignalSpy chosen(bar, &UiTabBar::tab_selected);
        QSignalSpy cues(audio.get(), &AudioManager::sfx_started);
        // This raw pointer is good only until setup() replaces the tabs near the end of the test.
        // The tab clicked after that connection is held in a QPointer for this reason.
        StyledButton* audio_tab = bar->tabs()[1].btn;
        const double scale_before = audio_tab->scale();
        click(audio_tab);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.last().value(0).toInt(), 1);
        QCOMPARE(chosen.last().value(1).toString(), QStringLiteral("audio"));
        QCOMPARE(ui_clicks(cues), 1);
        // Compared exactly, just after the click, when a press animation would still be likely to
        // show.
        QCOMPARE(audio_tab->scale(), scale_before);  // no pulse
        // the active tab has the gold underline, the others a faint one
        const auto& active = *audio_tab->box_override(S::Normal);
        // QMargins runs left, top, right, bottom, so only the bottom edge has a line: 2 wide here,
        // and 1 wide on the idle tab below.
        QCOMPARE(active.border_sides, std::optional<QMargins>(QMargins(0, 0, 0, 2)));
        QCOMPARE(active.border, DA::GOLD_300);
        QCOMPARE(active.content_margins, QMarginsF(14, 8, 14, 8));
        const auto& idle = *bar->tabs()[0].btn->box_override(S::Normal);
        QCOMPARE(idle.border_sides, std::optional<QMargins>(QMargins(0, 0, 0, 1)));
        QCOMPARE(idle.bg.alpha(), 0);
        QCOMPARE(bar->tabs()[0].btn->box_override(S::Hover)->border, QColor::fromRgbF(0.79f, 0.66f, 0.42f, 0.36f));
        QCOMPARE(audio_tab->effective_text_color(S::Normal), DA::GOLD_300);
        QCOMPARE(bar->tabs()[0].btn->effective_text_color(S::Normal), DA::IVORY_400);
        click(audio_tab);
        QCOMPARE(chosen.count(), 2);
        // A silent change still has to restyle the tabs, which the gold border of tab 2 confirms.
        bar->select_tab(2, false);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(bar->active_index(), 2);
        QCOMPARE(bar->tabs()[2].btn->box_override(S::Normal)->border, DA::GOLD_300);
        // rebuilt from its own signal
        connect(bar, &UiTabBar::tab_selected, bar, [bar](int, const QString&) { bar->setup({"全部", "吃碰杠"}, 1); });
        QPointer<StyledButton> old = bar->tabs()[0].btn;
        click(old);
        QCOMPARE(int(bar->tabs().size()), 2);
        // Tab 0 was clicked, but the handler's setup() asked for index 1. Getting 1 shows that the
        // bar does not store the clicked index after emitting the signal.
        QCOMPARE(bar->active_index(), 1);
        advance(0.05);
        QVERIFY(!old);
        delete bar;
    }

    // The readout is the whole percentage of the value, whatever the range;
    // each change updates it before reporting; dragging snaps to the step.
    void slider_readout_and_drag() {
        // The value sits at the very start of its range, 0.25 to 1. A readout based on the
        // position within the range would say 0%, while this one must say 25%.
        UiSlider quarter(QStringLiteral("特效粒子密度"), 0.25, 0.25, 1.0, 0.05);
        QCOMPARE(quarter.readout(), QStringLiteral("25%"));
        quarter.set_value(1.0);
        QCOMPARE(quarter.readout(), QStringLiteral("100%"));
        UiSlider vol(QStringLiteral("国风背景音乐"), 0.8, 0, 1, 0.02);
        QCOMPARE(vol.readout(), QStringLiteral("80%"));

        auto* s = new UiSlider(QStringLiteral("角色语音音量"), 0.5, 0, 1, 0.05, _w->contentItem());
        s->setPosition(QPointF(40, 200));
        s->setWidth(520);
        QVector<double> seen;
        QStringList readouts;
        // The readout is read inside the signal. If the slider reported first and updated its text
        // afterwards, each entry would show the percentage of the value before.
        connect(s, &UiSlider::value_changed_cb, s, [&](double v) {
            seen << v;
            readouts << s->readout();
        });
        QQuickItem* knob = qvariant_cast<QQuickItem*>(SceneFactory::get(s->slider(), QStringLiteral("handle")));
        QVERIFY(knob);
        // Taken once, since the knob moves during the drag. Later positions are offsets from this
        // fixed start.
        const QPoint from = centre_of(knob);
        QTest::mouseMove(_w, from);
        QTest::mousePress(_w, Qt::LeftButton, {}, from);
        // Twenty moves of 6 pixels, each followed by a sixtieth of a second, make a real drag with
        // values along the way. A single jump could give just one change, and the check below
        // wants at least three.
        for (int dx = 6; dx <= 120; dx += 6) {
            QTest::mouseMove(_w, from + QPoint(dx, 0));
            advance(1.0 / 60);
        }
        QTest::mouseRelease(_w, Qt::LeftButton, {}, from + QPoint(120, 0));
        QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
        for (int i = 0; i < seen.size(); ++i) {
            // A value on the step gives a whole number when divided by 0.05, for instance 0.65 /
            // 0.05 = 13. Neither number is exact in binary, so the quotient is compared with its
            // rounded self within a small tolerance.
            QVERIFY2(near(seen[i] / 0.05, std::round(seen[i] / 0.05), 1e-6), qPrintable(QString::number(seen[i])));
            QCOMPARE(readouts[i], UiSlider::percent_text(seen[i]));
        }
        // The row is 520 wide, so 120 pixels are worth at least about 0.23 of the range on a track
        // that fits in it. Starting from 0.5, a limit of 0.6 leaves slack for the drag threshold
        // and the snapping.
        QVERIFY(s->value() > 0.6);
        // the fill reaches the knob
        QQuickItem* track = qvariant_cast<QQuickItem*>(SceneFactory::get(s->slider(), QStringLiteral("background")));
        QVERIFY(track && track->childItems().size() >= 2);
        delete s;
    }

    // What set_active shows and starts, by look, change, window and
    // reduce_motion.
    void toggle_changes_data() {
        QTest::addColumn<bool>("in_window");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("from");
        QTest::addColumn<bool>("to");
        QTest::addColumn<bool>("stamp");
        QTest::addColumn<bool>("swing");
        QTest::addColumn<bool>("smoke");
        QTest::newRow("on") << true << false << false << true << true << true << true;
        // Setting the state it already has starts no stamp or swing, but the smoke goes on.
        QTest::newRow("on again") << true << false << true << true << false << false << true;
        // Switching off swings the tag without a stamp and stops the smoke.
        QTest::newRow("off") << true << false << true << false << false << true << false;
        // The seal still appears under reduce_motion; only the movement and the smoke are left
        // out.
        QTest::newRow("on, reduce motion") << true << true << false << true << false << false << false;
        // Without a parent item neither tween starts, yet the smoke is still set to emit.
        QTest::newRow("on, outside the tree") << false << false << false << true << false << false << true;
    }
    void toggle_changes() {
        QFETCH(bool, in_window);
        QFETCH(bool, reduce);
        QFETCH(bool, from);
        QFETCH(bool, to);
        QFETCH(bool, stamp);
        QFETCH(bool, swing);
        QFETCH(bool, smoke);
        UiToggle t(QStringLiteral("谋"), QStringLiteral("出牌军师"), DA::JADE_500, QSizeF(48, 48), true);
        if (in_window) t.setParentItem(_w->contentItem());
        t.setPosition(QPointF(200, 200));
        t.set_active(from);
        // Lets the tweens of the first change run out, so that the ones found running below can
        // only come from the second. reduce_motion is set after this for the same reason: it
        // should affect the measured change alone.
        advance(0.6);
        config->reduce_motion = reduce;
        t.set_active(to);
        QCOMPARE(t.active(), to);
        QCOMPARE(t.seal_bg()->isVisible(), to);
        // A tween that was never started may be a null pointer, which counts as not running.
        QCOMPARE(bool(t.stamp_tween() && t.stamp_tween()->is_running()), stamp);
        QCOMPARE(bool(t.swing_tween() && t.swing_tween()->is_running()), swing);
        QCOMPARE(t.smoke()->emitting(), smoke);
        // The clock has not moved since set_active(), so these are the stamp's starting values:
        // oversized and mostly transparent.
        if (stamp) QVERIFY(near(t.seal_bg()->scale(), 1.58) && near(t.seal_bg()->opacity(), 0.25));
        if (to) {
            QCOMPARE(t.label()->color(), QColor(0xfe, 0xf3, 0xc7));
            QCOMPARE(t.label()->outline_color(), QColor(0x4a, 0x08, 0x06));
            QCOMPARE(t.label()->outline_width(), 4.0);
        } else {
            QCOMPARE(t.label()->outline_color(), QColor(0x08, 0x06, 0x08));
            QCOMPARE(t.label()->outline_width(), 3.0);
        }
        // Whatever the row, half a second later the seal has to be back at full size and opacity
        // and the tag hanging straight, including rows where nothing was animated.
        advance(0.5);
        QVERIFY(near(t.seal_bg()->scale(), 1.0) && near(t.seal_bg()->opacity(), 1.0));
        QVERIFY(near(angle_of(&t), 0.0));
        t.setParentItem(nullptr);
    }

    // The swing's path about (width / 2, 4), the smoke's place, and the
    // press pulse keeping the centre while the tag swings.
    void toggle_swing_and_press() {
        auto* t = new UiToggle(QStringLiteral("服饰"), QString(), DA::JADE_500, QSizeF(76, 54), true, _w->contentItem());
        t->setPosition(QPointF(300, 200));
        // The smoke sits at half the width, 76 / 2 = 38, and the swing turns about the same x.
        QCOMPARE(t->smoke()->position(), QPointF(38, 10));
        QCOMPARE(SceneFactory::get(t->swing(), QStringLiteral("origin")).value<QVector3D>(), QVector3D(38, 4, 0));
        // The rotation is the only entry in the transform list. The press pulse uses the item's
        // own scale, so the two can run together without replacing each other.
        QCOMPARE(QQmlListReference(t, "transform").count(), 1);
        t->set_active(true);
        // The advances add up: -5.2 at 0.09 s, 2.4 at 0.21 s and rest at 0.36 s. Changing one of
        // them shifts each later reading.
        advance(0.09);
        QVERIFY2(near(angle_of(t), -5.2, 0.05), qPrintable(QString::number(angle_of(t))));
        advance(0.12);
        QVERIFY(near(angle_of(t), 2.4, 0.05));
        advance(0.15);
        QVERIFY(near(angle_of(t), 0.0, 0.01));
        t->set_active(false);
        advance(0.09);
        // Switching off first swings the opposite way, to a positive angle, and not as far as
        // switching on.
        QVERIFY(near(angle_of(t), 4.2, 0.05));
        advance(0.3);

        QSignalSpy buzz(config.get(), &AppConfig::vibration_requested);
        QSignalSpy cues(audio.get(), &AudioManager::sfx_started);
        // Measured before the press, to show that the pulse shrinks about the centre. Scaling to
        // 0.94 about the top left corner would instead move the centre by 0.06 * 38 = 2.28 to the
        // left and 0.06 * 27 = 1.62 up.
        const QPointF centre_before = t->mapToScene(QPointF(t->width() / 2, t->height() / 2));
        QTest::mouseMove(_w, centre_of(t));
        QTest::mousePress(_w, Qt::LeftButton, {}, centre_of(t));
        advance(0.1);
        QVERIFY(near(t->scale(), 0.94));
        QCOMPARE(t->mapToScene(QPointF(t->width() / 2, t->height() / 2)), centre_before);
        // The buzz and the click sound come on the press; the button is still held down here.
        QCOMPARE(buzz.count(), 1);
        QCOMPARE(buzz.first().value(0).toInt(), 8);
        QCOMPARE(ui_clicks(cues), 1);
        QVERIFY(!t->active());  // it never flips itself
        QTest::mouseRelease(_w, Qt::LeftButton, {}, centre_of(t));
        advance(0.2);
        QVERIFY(near(t->scale(), 1.0));
        delete t;
    }

    void pill_looks() {
        // With the look argument left out this is the pill. A width of 0 is raised to 48, so a
        // pill always keeps a minimum size that can be pressed.
        UiToggle t(QStringLiteral("镜头震动"), QString(), DA::JADE_500, QSizeF(0, 48));
        QCOMPARE(t.minimum_size(), QSizeF(48, 48));
        QCOMPARE(t.accent_color(), DA::JADE_500);
        QCOMPARE(t.box_override(S::Normal)->texture_key, QStringLiteral("ui_plaque_btn_ebony"));
        QCOMPARE(t.box_override(S::Normal)->modulate, QVector4D(0.9f, 0.92f, 0.96f, 0.86f));
        QCOMPARE(t.dot()->box().border, QColor::fromRgbF(0.79f, 0.66f, 0.42f, 0.28f));
        QCOMPARE(t.label()->color(), DA::IVORY_400);
        t.set_active(true);
        // No clock step comes between set_active() and these checks, so the new plaque and colours
        // must be applied at once, not by an animation.
        QCOMPARE(t.box_override(S::Normal)->texture_key, QStringLiteral("ui_plaque_btn_jade"));
        QCOMPARE(t.box_override(S::Hover)->modulate, QVector4D(1.12f, 1.08f, 1.02f, 1));
        QCOMPARE(t.box_override(S::Normal)->content_margins, QMarginsF(12, 6, 12, 6));
        QCOMPARE(t.dot()->box().bg, DA::GOLD_300);
        QCOMPARE(t.dot()->box().border, DA::IVORY_100);
        QCOMPARE(t.dot()->box().radius, 2.0);
        QCOMPARE(t.label()->color(), DA::GOLD_300);
        // The pill has neither smoke nor seal, and both accessors return null. Code that handles
        // both looks has to test them before use.
        QVERIFY(!t.smoke() && !t.seal_bg());
    }

    // A settings card: tabs, a segmented row, two sliders, pill toggles on
    // and off, the bookmark rail with two seals stamped on.
    void draws_the_choices() {
        // Owns everything built below through the parent chain, so deleting the card at the end
        // clears the whole sheet.
        auto* card = new UiPanel(12, 22, 16, true, DA::GOLD_500, _w->contentItem());
        card->setPosition(QPointF(20, 20));
        card->setSize(QSizeF(780, 520));
        auto* col = new QQuickItem(card);
        auto* tabs = new UiTabBar({rec({{"id", "display"}, {"label", "画面"}}), rec({{"id", "audio"}, {"label", "声音"}}),
                                   rec({{"id", "controls"}, {"label", "操作"}}), rec({{"id", "match"}, {"label", "对局"}}),
                                   rec({{"id", "ceremony"}, {"label", "演出"}}), rec({{"id", "hotupdate"}, {"label", "热更"}})},
                                  1, col);
        tabs->setWidth(700);
        auto* seg = new UiSegmented({rec({{"id", "balanced"}, {"label", "均衡"}}), rec({{"id", "high"}, {"label", "高画质"}}),
                                     rec({{"id", "ultra"}, {"label", "极致"}})},
                                    "high", col);
        seg->setPosition(QPointF(0, 72));
        seg->setWidth(520);
        auto* density = new UiSlider(QStringLiteral("特效粒子密度"), 0.75, 0.25, 1.0, 0.05, col);
        density->setPosition(QPointF(0, 140));
        density->setWidth(620);
        auto* music = new UiSlider(QStringLiteral("国风背景音乐"), 0.45, 0, 1, 0.02, col);
        music->setPosition(QPointF(0, 196));
        music->setWidth(620);
        auto* shake = new UiToggle(QStringLiteral("镜头震动"), QString(), DA::JADE_500, QSizeF(200, 48), false, col);
        shake->setPosition(QPointF(0, 264));
        shake->set_active(true);
        auto* reduce = new UiToggle(QStringLiteral("减少动效"), QString(), DA::JADE_500, QSizeF(200, 48), false, col);
        reduce->setPosition(QPointF(220, 264));
        const QStringList rail = {"理", "和", "鸣", "谋", "言"};
        QList<UiToggle*> marks;
        for (int i = 0; i < rail.size(); ++i) {
            auto* m = new UiToggle(rail[i], QString(), DA::JADE_500, QSizeF(48, 48), true, col);
            m->setPosition(QPointF(i * 60, 340));
            // Only the second and fourth marks are on; the pixel checks rely on mark 1 being
            // stamped and mark 0 not.
            m->set_active(i == 1 || i == 3);
            marks << m;
        }
        advance(0.2);  // stamps and swings mid-way, embers rising
        advance(0.6);  // settled, embers rising
        // The samples below use scene coordinates directly as image pixels, which holds at a
        // device pixel ratio of 1.
        const QImage img = _w->grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("kit_choices"));

        // selected chip: the jade plaque; the active tab's gold underline
        const QColor chip = img.pixelColor(seg->chip("high")->mapToScene(QPointF(12, 24)).toPoint());
        // The point is 12 pixels in from the left edge, to meet the plaque and not the label. The
        // margin of 15 asks for a clear green tint and not an exact colour, since the texture
        // varies.
        QVERIFY2(chip.green() > chip.red() + 15, qPrintable(chip.name()));
        StyledButton* active_tab = tabs->tabs()[1].btn;
        // One pixel above the bottom edge falls within the underline, which is 2 high.
        const QPoint under = active_tab->mapToScene(QPointF(active_tab->width() / 2, active_tab->height() - 1)).toPoint();
        const QColor rule = img.pixelColor(under);
        QVERIFY2(rule.red() > 180 && rule.green() > 160, qPrintable(rule.name()));
        // the density slider's fill is gold left of its knob, dark right of it
        QQuickItem* track = qvariant_cast<QQuickItem*>(SceneFactory::get(density->slider(), QStringLiteral("background")));
        // The knob stands at (0.75 - 0.25) / (1 - 0.25), about 0.67 of the way along. The samples
        // at 0.3 and 0.95 therefore lie on either side of it, well clear of the knob.
        const QColor fill = img.pixelColor(track->mapToScene(QPointF(track->width() * 0.3, 3)).toPoint());
        const QColor rest = img.pixelColor(track->mapToScene(QPointF(track->width() * 0.95, 3)).toPoint());
        QVERIFY2(fill.red() > 150 && rest.red() < 80, qPrintable(fill.name() + rest.name()));
        // stamped seals are red, the unstamped tag is dark behind its character
        const QColor on = img.pixelColor(marks[1]->mapToScene(QPointF(8, 24)).toPoint());
        // The same spot as on the stamped mark, near the left edge at mid-height, so the two
        // samples differ by the seal and not by the character.
        const QColor off = img.pixelColor(marks[0]->mapToScene(QPointF(8, 24)).toPoint());
        QVERIFY2(on.red() > on.green() + 50, qPrintable(on.name()));
        QVERIFY2(off.red() < 80, qPrintable(off.name()));
        delete card;
    }
};

// Supplies main(), which also calls initMain(). The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestKitChoices)
#include "test_kit_choices.moc"
