// The kit's buttons and panels on the manual clock, pressed and hovered
// through the window as a player would: press feedback of every widget
// (scale, click cue, vibration) under each setting, the hover glow, the
// sizes the constructors promise, the panel's tints and frames, and a sheet
// of the five looks in four states.
#include <QtTest>

#include <QPainter>
#include <QQuickItem>

#include <cmath>

#include "dozidez_avezo.h"
#include "juice_manager.h"
#include "kit_test_support.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "style_box_item.h"
#include "ui_button.h"
#include "ui_chip.h"
#include "ui_icon_button.h"
#include "ui_panel.h"

using DA = DozidezAvezo;

namespace {

// The default tolerance of 0.001 suits scales and tints, which the tables give to at most four
// decimals.
bool near(double a, double b, double eps = 1e-3) { return std::abs(a - b) <= eps; }

// Takes "button", "chip" or "icon" and nothing else, since b is used right after the three tests.
// The place at (100, 100) leaves free window around the widget, which the "outside" action needs.
PulseButton* make(const QString& kind, QQuickItem* parent) {
    PulseButton* b = nullptr;
    if (kind == QLatin1String("button")) b = new UiButton(QStringLiteral("再来一局"), QStringLiteral("danger"), QSizeF(180, 52));
    if (kind == QLatin1String("chip")) b = new UiChip(QStringLiteral("均衡"));
    if (kind == QLatin1String("icon")) b = new UiIconButton(QStringLiteral("settings"), QStringLiteral("设置"));
    b->setParentItem(parent);
    b->setPosition(QPointF(100, 100));
    return b;
}

// Mean brightness of a rectangle of the picture.
double brightness(const QImage& img, const QRect& r) {
    // Weighted sum of the channels; the weights add up to 1, so plain white gives 255. QRect's
    // bottom() and right() are the last row and column inside it, hence the <= in both loops. An
    // empty rectangle gives 0 instead of dividing by zero.
    double sum = 0;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            sum += 0.3 * c.red() + 0.59 * c.green() + 0.11 * c.blue();
            ++n;
        }
    return n ? sum / n : 0;
}

}  // namespace

// QObject has to stay the first base, as moc requires it there. KitRig is inherited privately, so
// its members serve the tests without becoming part of the class's interface.
class TestKitButtons : public QObject, private KitRig {
    Q_OBJECT
public:
    // Qt Test calls initMain() before it creates the application object, so a choice made here is
    // in place before the first window exists.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QPointer<QQuickWindow> _w;

    // Counts just the cues whose first argument is "ui_click"; another sound started during the
    // same press does not disturb the result.
    int clicks_heard(const QSignalSpy& spy) const {
        int n = 0;
        for (const auto& args : spy)
            if (args.value(0).toString() == QLatin1String("ui_click")) ++n;
        return n;
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        // Fails only in CI without a display; elsewhere a missing display does not stop the tests
        // here.
        QVERIFY2(SceneTestSupport::can_render_3d() || !SceneTestSupport::in_ci(), "no display");
    }
    // Runs before each test and each data row. hover_glow() ends with reduce_motion on and
    // press_feedback() changes both settings, so without this reset a later test would depend on
    // the one before it.
    void init() {
        config->reduce_motion = false;
        config->haptics_enabled = true;
        _w = window();
        QVERIFY(_w);
    }

    void press_feedback_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<bool>("haptics");
        QTest::addColumn<QString>("action");
        // The scale at the end of the action: while still pressed for "hold", after the way back
        // for the others.
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("cues");
        QTest::addColumn<int>("vibration");  // ms, 0: none
        QTest::addColumn<int>("clicks");
        QTest::newRow("button held") << "button" << false << false << true << "hold" << 0.95 << 1 << 10 << 0;
        QTest::newRow("button clicked") << "button" << false << false << true << "click" << 1.0 << 1 << 10 << 1;
        // Cue and vibration belong to the press, the click to a release over the button: letting
        // go outside still gives 1 cue and one 10 ms buzz, but 0 clicks.
        QTest::newRow("button released outside") << "button" << false << false << true << "outside" << 1.0 << 1 << 10 << 0;
        QTest::newRow("button ungrabbed") << "button" << false << false << true << "ungrab" << 1.0 << 1 << 10 << 0;
        QTest::newRow("button disabled") << "button" << true << false << true << "click" << 1.0 << 0 << 0 << 0;
        // reduce_motion does not take away the press feedback: scale, cue and vibration are the
        // same as in the first row.
        QTest::newRow("button reduce motion") << "button" << false << true << true << "hold" << 0.95 << 1 << 10 << 0;
        QTest::newRow("button without haptics") << "button" << false << false << false << "hold" << 0.95 << 1 << 0 << 0;
        // A chip does not vibrate even with haptics on, so its rows expect 0 there while the cue
        // still plays.
        QTest::newRow("chip held") << "chip" << false << false << true << "hold" << 0.96 << 1 << 0 << 0;
        QTest::newRow("chip clicked") << "chip" << false << false << true << "click" << 1.0 << 1 << 0 << 1;
        QTest::newRow("chip disabled") << "chip" << true << false << true << "hold" << 1.0 << 0 << 0 << 0;
        QTest::newRow("icon held") << "icon" << false << false << true << "hold" << 0.94 << 1 << 8 << 0;
        QTest::newRow("icon released outside") << "icon" << false << false << true << "outside" << 1.0 << 1 << 8 << 0;
        QTest::newRow("icon without haptics") << "icon" << false << false << false << "click" << 1.0 << 1 << 0 << 1;
    }
    void press_feedback() {
        QFETCH(QString, kind);
        QFETCH(bool, disabled);
        QFETCH(bool, reduce);
        QFETCH(bool, haptics);
        QFETCH(QString, action);
        QFETCH(double, scale);
        QFETCH(int, cues);
        QFETCH(int, vibration);
        QFETCH(int, clicks);
        config->reduce_motion = reduce;
        config->haptics_enabled = haptics;
        PulseButton* b = make(kind, _w->contentItem());
        b->set_disabled(disabled);
        QVERIFY(!b->takes_focus());
        // The spies listen before the pointer arrives, so a click cue played on mere hovering
        // would be counted too and break the row.
        QSignalSpy cue_spy(audio.get(), &AudioManager::sfx_started);
        QSignalSpy buzz(config.get(), &AppConfig::vibration_requested);
        QSignalSpy clicked(b, &StyledButton::clicked);
        // the pointer comes over the button first, as a player's does
        const QPoint at = centre_of(b);
        QTest::mouseMove(_w, at);
        // Lets the hover animation settle first, so the press starts from a resting scale.
        advance(0.3);
        QTest::mousePress(_w, Qt::LeftButton, {}, at);
        advance(0.1);
        if (action == QLatin1String("hold")) {
            QVERIFY2(near(b->scale(), scale), qPrintable(QString::number(b->scale())));
        } else {
            // A disabled widget must not shrink, so the check that the press took hold is left out
            // for it.
            if (!disabled) QVERIFY2(b->scale() < 1.0, qPrintable(QString::number(b->scale())));
            if (action == QLatin1String("click")) {
                QTest::mouseRelease(_w, Qt::LeftButton, {}, at);
            } else if (action == QLatin1String("outside")) {
                // The pointer leaves before the button comes up, as in a real drag off the widget.
                // From the centre of the 180 × 52 button, 300 right and 200 down is well clear of
                // it.
                QTest::mouseMove(_w, at + QPoint(300, 200));
                QTest::mouseRelease(_w, Qt::LeftButton, {}, at + QPoint(300, 200));
            } else {
                // Takes the mouse grab away without a release event. The widget must still return
                // to full size, and must not count this as a click.
                b->ungrabMouse();
            }
            // the way back: the button and the icon overshoot a little
            double most = 0;
            // Fifteen frames make 0.25 s. The peak is read after each frame because the overshoot
            // is gone by the end; a single long step would miss it.
            for (int i = 0; i < 15; ++i) {
                advance(1.0 / 60);
                most = std::max(most, b->scale());
            }
            // In the "click" rows the pointer is still over the widget, and yet the wanted scale
            // is 1.0, not the larger hover scale.
            QVERIFY2(near(b->scale(), scale), qPrintable(QString::number(b->scale())));
            // Works in both directions: button and icon must pass 1.0005 on the way back, and the
            // chip must not. The small margin keeps rounding at 1.0 from counting as an overshoot.
            if (!disabled) QCOMPARE(most > 1.0005, kind != QLatin1String("chip"));
        }
        QCOMPARE(clicks_heard(cue_spy), cues);
        QCOMPARE(buzz.count(), vibration > 0 ? 1 : 0);
        if (vibration > 0) QCOMPARE(buzz.first().value(0).toInt(), vibration);
        QCOMPARE(clicked.count(), clicks);
        delete b;
    }

    // Pointer over a crimson button: scale 1.028 and the glow to 1; off:
    // both back. Disabled or under reduce_motion the glow switches at once
    // without scaling, and a glow switched on at once tweens down from 1.
    void hover_glow() {
        auto* b = new UiButton(QStringLiteral("立即开始对局"), QStringLiteral("danger"), QSizeF(200, 52), _w->contentItem());
        b->setPosition(QPointF(100, 100));
        QVERIFY(b->shader_mat());
        QCOMPARE(b->shader_mat()->parentItem(), b);
        const QRectF inside(QPointF(0, 0), b->size());
        // The glow layer may not reach past the button's own rectangle, whatever its position
        // inside it.
        QVERIFY(inside.contains(b->shader_mat()->mapRectToItem(b, QRectF(QPointF(), b->shader_mat()->size()))));
        const QPoint at = centre_of(b), away(700, 420);
        // Starts off the button, so that the next move is a real entry.
        QTest::mouseMove(_w, away);
        advance(0.05);
        QTest::mouseMove(_w, at);
        advance(0.05);
        // A value strictly between the ends after 0.05 s shows that the glow is tweened and does
        // not jump.
        QVERIFY(b->hover_val() > 0.3 && b->hover_val() < 1.0);
        advance(0.3);
        QVERIFY(near(b->scale(), 1.028));
        QVERIFY(near(b->hover_val(), 1.0));
        // The tweened value must also arrive in the shader's own property, or the button would
        // keep the right number and draw no glow.
        QVERIFY(near(SceneFactory::get(b->shader_mat(), QStringLiteral("hover_glow")).toDouble(), 1.0));
        QTest::mouseMove(_w, away);
        advance(0.3);
        QVERIFY(near(b->scale(), 1.0));
        QVERIFY(near(b->hover_val(), 0.0));

        // disabled: the glow at once, no scale
        b->set_disabled(true);
        QTest::mouseMove(_w, at);
        // Read before the clock advances, so only a glow set directly by the pointer event passes.
        QVERIFY(near(b->hover_val(), 1.0));
        advance(0.3);
        QVERIFY(near(b->scale(), 1.0));
        // enabled again and left: down from 1, not from 0
        b->set_disabled(false);
        QTest::mouseMove(_w, away);
        advance(1.0 / 60);
        // One frame after leaving, a fall from 1 is still above 0.3, while a tween that started at
        // 0 would fail the lower bound.
        QVERIFY2(b->hover_val() > 0.3 && b->hover_val() < 1.0, qPrintable(QString::number(b->hover_val())));
        advance(0.3);
        QVERIFY(near(b->hover_val(), 0.0));

        // reduce_motion: the glow only
        config->reduce_motion = true;
        QTest::mouseMove(_w, at);
        QVERIFY(near(b->hover_val(), 1.0));
        advance(0.3);
        QVERIFY(near(b->scale(), 1.0));
        QTest::mouseMove(_w, away);
        QVERIFY(near(b->hover_val(), 0.0));
        delete b;
    }

    void sizes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QSizeF>("asked");
        QTest::addColumn<QSizeF>("minimum");
        QTest::addColumn<int>("font_px");
        // The asked size is not taken as it stands: a width of 0 becomes 48 here, and the
        // secondary look below keeps a height of 48 although 54 was asked.
        QTest::newRow("danger 0 x 52") << "button" << "danger" << QSizeF(0, 52) << QSizeF(48, 52) << 18;
        QTest::newRow("secondary 200 x 54") << "button" << "secondary" << QSizeF(200, 54) << QSizeF(200, 48) << 16;
        // An unknown look gets the height and font size of "secondary"; the asked width of 96 is
        // raised to 108.
        QTest::newRow("unknown look") << "button" << "plum" << QSizeF(96, 48) << QSizeF(108, 48) << 16;
        QTest::newRow("ghost") << "button" << "ghost" << QSizeF(30, 30) << QSizeF(48, 48) << 18;
        QTest::newRow("icon 30") << "icon" << "" << QSizeF(30, 30) << QSizeF(48, 48) << 0;
        QTest::newRow("icon 56") << "icon" << "" << QSizeF(56, 56) << QSizeF(56, 56) << 0;
        // The font follows the height: 16 px at 48, 14 px at 44. Heights under 40 are raised to
        // 40, as the last row shows.
        QTest::newRow("chip 48") << "chip" << "" << QSizeF(0, 48) << QSizeF(68, 48) << 16;
        QTest::newRow("chip 44") << "chip" << "" << QSizeF(0, 44) << QSizeF(68, 44) << 14;
        QTest::newRow("chip 30") << "chip" << "" << QSizeF(0, 30) << QSizeF(68, 40) << 14;
    }
    void sizes() {
        QFETCH(QString, kind);
        QFETCH(QString, variant);
        QFETCH(QSizeF, asked);
        QFETCH(QSizeF, minimum);
        QFETCH(int, font_px);
        std::unique_ptr<StyledButton> b;
        if (kind == QLatin1String("button")) b = std::make_unique<UiButton>(QStringLiteral("返回主页"), variant, asked);
        // An icon button takes one side length and a chip only a height, so the other half of the
        // asked size goes unused for them.
        if (kind == QLatin1String("icon")) b = std::make_unique<UiIconButton>(QStringLiteral("home"), QString(), asked.width());
        if (kind == QLatin1String("chip")) b = std::make_unique<UiChip>(QStringLiteral("均衡"), false, asked.height());
        QCOMPARE(b->minimum_size(), minimum);
        // The label can make a widget larger than its minimum, so only the lower bound is checked
        // here; the icon button, having no label, must match exactly further down.
        QVERIFY(b->width() >= minimum.width() && b->height() >= minimum.height());
        // 0 in the table means there is no text whose font could be checked.
        if (font_px) QCOMPARE(b->effective_font().pixelSize(), font_px);
        if (kind == QLatin1String("icon")) {
            // the seal covers the whole raised side
            QCOMPARE(b->box_override(StyledButton::State::Normal)->texture_key, QStringLiteral("ui_bronze_seal_icon_bg"));
            QCOMPARE(b->size(), minimum);
        }
    }

    // Looks: each variant's styling and glow; the chip's two looks; the
    // icon swap keeping the old icon for a name without art.
    void looks() {
        const QList<QPair<QString, bool>> glows = {{"primary", true}, {"danger", true}, {"jade", true},
                                                   {"sapphire", false}, {"ghost", false}, {"secondary", false}};
        for (const auto& [v, glow] : glows) {
            UiButton b(QStringLiteral("确定"), v);
            QCOMPARE(b.variant(), v);
            // A look without a glow has no shader item at all, so code using shader_mat() has to
            // expect null.
            QCOMPARE(bool(b.shader_mat()), glow);
            QCOMPARE(b.effective_font().family(), DA::get_font().family());
        }
        UiButton ghost(QStringLiteral("恢复官方节点"), QStringLiteral("ghost"));
        // Factors above 1 brighten the frame. The ghost look has no glow layer, so its hover must
        // show through the frame and the text colour.
        QCOMPARE(ghost.box_override(StyledButton::State::Hover)->modulate, QVector4D(1.16f, 1.12f, 1.04f, 0.94f));
        QCOMPARE(ghost.effective_text_color(StyledButton::State::Hover), DA::GOLD_300);
        QCOMPARE(ghost.box_override(StyledButton::State::Normal)->content_margins, QMarginsF(14, 8, 14, 8));

        UiChip chip(QStringLiteral("高画质"));
        QVERIFY(!chip.is_selected());
        QCOMPARE(chip.effective_text_color(StyledButton::State::Normal), DA::IVORY_400);
        QCOMPARE(chip.outline_size(), 0);
        // The same chip is switched over, which tests that set_selected() restyles a finished
        // widget and not just that two looks exist.
        chip.set_selected(true);
        QCOMPARE(chip.box_override(StyledButton::State::Normal)->texture_key, QStringLiteral("ui_plaque_btn_jade"));
        QCOMPARE(chip.box_override(StyledButton::State::Pressed)->modulate, QVector4D(1.12f, 1.04f, 0.86f, 1));
        QCOMPARE(chip.effective_text_color(StyledButton::State::Hover), DA::IVORY_100);
        QCOMPARE(chip.outline_color(), QColor(0x08, 0x16, 0x12));
        QCOMPARE(chip.effective_font().family(), DA::get_font().family());

        UiIconButton sound(QStringLiteral("audio_on"), QStringLiteral("声音"));
        const QImage on = sound.icon();
        QVERIFY(!on.isNull() && sound.expand_icon());
        QCOMPARE(sound.tooltip(), QStringLiteral("声音"));
        sound.set_icon_name(QStringLiteral("audio_off"));
        QVERIFY(sound.icon() != on);
        const QImage off = sound.icon();
        sound.set_icon_name(QStringLiteral("no_such_icon"));
        // Picture and name stay together: after a failed swap both still describe "audio_off". A
        // button built with such a name, as below, has no earlier icon to keep and stays without
        // one.
        QCOMPARE(sound.icon(), off);
        QCOMPARE(sound.icon_name(), QStringLiteral("audio_off"));
        UiIconButton bare(QStringLiteral("no_such_icon"));
        QVERIFY(bare.icon().isNull());
    }

    void panel_tints_data() {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<bool>("solid");
        QTest::addColumn<QVector4D>("tint");
        // The tint of a see-through panel without an effective accent; the rows that use it name
        // accents the panel ignores.
        const QVector4D plain(0.96f, 0.97f, 1.0f, 0.9f);
        QColor gold_soft = DA::GOLD_500;
        gold_soft.setAlphaF(0.55f);
        QColor faint = DA::JADE_500;
        faint.setAlphaF(0.05f);
        QTest::newRow("jade") << DA::JADE_500 << false << QVector4D(0.9625f, 0.9784f, 0.9625f, 0.9f);
        QTest::newRow("cinnabar") << DA::CINNABAR_500 << false << QVector4D(1.0269f, 0.9625f, 0.9625f, 0.9f);
        // Fully opaque GOLD_500 counts as no accent, while the same gold at alpha 0.55 further
        // down does colour the panel.
        QTest::newRow("gold") << DA::GOLD_500 << false << plain;
        QTest::newRow("hairline") << DA::HAIRLINE << false << plain;
        QTest::newRow("clear") << QColor(0, 0, 0, 0) << false << plain;
        // An accent this faint is dropped altogether instead of being mixed in weakly.
        QTest::newRow("alpha 0.05") << faint << false << plain;
        QTest::newRow("gold at 0.55") << gold_soft << false << QVector4D(1.0375f, 1.027f, 0.9625f, 0.9f);
        // Solid changes only the alpha of an accented tint, from 0.9 to 1. Without an effective
        // accent it gives plain white instead, so the frame art keeps its own colours.
        QTest::newRow("solid jade") << DA::JADE_500 << true << QVector4D(0.9625f, 0.9784f, 0.9625f, 1.0f);
        QTest::newRow("solid gold") << DA::GOLD_500 << true << QVector4D(1, 1, 1, 1);
    }
    void panel_tints() {
        QFETCH(QColor, accent);
        QFETCH(bool, solid);
        QFETCH(QVector4D, tint);
        UiPanel p(12, 14, 10, solid, accent);
        const QVector4D t = p.tint();
        QVERIFY2(near(t.x(), tint.x()) && near(t.y(), tint.y()) && near(t.z(), tint.z()) && near(t.w(), tint.w()),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(t.x()).arg(t.y()).arg(t.z()).arg(t.w())));
    }

    // Large frame only when solid with radius 16 or more (paddings raised to
    // 24 × 18); the frame art carries the tint; the panel grows around its
    // content.
    void panel_frames_and_size() {
        QTemporaryDir art;
        // Both frames exist as flat pictures in a root of their own, so the cases below do not
        // depend on which art is packaged.
        for (const char* n : {"ui_haitang_panel_lg", "ui_haitang_panel_sm"}) {
            QDir().mkpath(art.filePath(QStringLiteral("assets/ui")));
            QImage img(96, 96, QImage::Format_ARGB32);
            img.fill(Qt::darkRed);
            QVERIFY(img.save(art.filePath(QStringLiteral("assets/ui/%1.png").arg(QLatin1String(n)))));
        }
        ResourceLocator::set_packaged_root(art.path());
        struct Case { int radius; bool solid; int ph, pv; const char* frame; QMarginsF pads; };
        // Raising means taking the larger value: 14 × 10 becomes 24 × 18, but 26 × 20 stays.
        // Radius 16 is the smallest that gets the large frame, and 18 without solid shows that the
        // radius alone is not enough.
        const Case cases[] = {
            {18, true, 14, 10, "ui_haitang_panel_lg", QMarginsF(24, 18, 24, 18)},
            {16, true, 26, 20, "ui_haitang_panel_lg", QMarginsF(26, 20, 26, 20)},
            {18, false, 14, 10, "ui_haitang_panel_sm", QMarginsF(14, 10, 14, 10)},
            {12, true, 22, 16, "ui_haitang_panel_sm", QMarginsF(22, 16, 22, 16)},
        };
        for (const Case& c : cases) {
            UiPanel p(c.radius, c.ph, c.pv, c.solid, DA::JADE_500);
            QCOMPARE(p.box().texture_key, QLatin1String(c.frame));
            QCOMPARE(p.paddings(), c.pads);
            QCOMPARE(p.box().content_margins, c.pads);
            QCOMPARE(p.box().modulate, p.tint());
        }
        // The root goes back before the temporary directory is removed at the end of the test.
        ResourceLocator::set_packaged_root(QStringLiteral(":/"));

        UiPanel p;
        // Declared after the panel so that it is destroyed first and leaves its parent; the other
        // way round the panel would delete an item that lives on the stack.
        QQuickItem content(&p);
        content.setImplicitWidth(100);
        content.setImplicitHeight(40);
        // Content plus padding on both sides: 100 + 2 × 14 = 128 and 40 + 2 × 10 = 60.
        QCOMPARE(p.size(), QSizeF(128, 60));
        QCOMPARE(content.position(), QPointF(14, 10));
        QCOMPARE(content.size(), QSizeF(100, 40));
        content.setImplicitWidth(160);
        content.setImplicitHeight(30);
        // The panel follows its content down as well as up: the height drops from 60 to 50 while
        // the width grows.
        QCOMPARE(p.size(), QSizeF(188, 50));
        // a size the caller sets stays while the content fits in it
        p.setSize(QSizeF(300, 100));
        QCOMPARE(content.size(), QSizeF(272, 80));
        content.setImplicitHeight(20);
        QCOMPARE(p.size(), QSizeF(300, 100));
        content.setImplicitHeight(120);
        // Only the side that no longer fits gives way: 120 + 2 × 10 = 140 in height, while the
        // width stays at the 300 the caller set.
        QCOMPARE(p.size(), QSizeF(300, 140));
        p.pad_h = 30;
        // Lays the content out again after the padding field was written directly.
        p.apply_style();
        QCOMPARE(content.position(), QPointF(30, 10));
    }

    // The five looks in four states, each state reached through the pointer
    // (hover, press) or the disabled flag, copied into one sheet.
    void draws_the_looks() {
        const QStringList looks = {"danger", "jade", "sapphire", "ghost", "secondary"};
        // Matched to the looks by index, so the two lists must keep the same order and length.
        const QStringList labels = {"再来一局", "设作侍茶", "进入演出", "恢复官方节点", "返回主页"};
        const QStringList states = {"normal", "hover", "pressed", "disabled"};
        const QSize cell(240, 84);
        QImage sheet(cell.width() * 4, cell.height() * 5, QImage::Format_RGB32);
        sheet.fill(QColor(0x0A, 0x0D, 0x13));
        QPainter painter(&sheet);
        QHash<QString, double> lum;
        for (int row = 0; row < looks.size(); ++row) {
            for (int col = 0; col < states.size(); ++col) {
                // A fresh button for each cell, so no scale, glow or flag carries over from the
                // state before.
                auto* b = new UiButton(labels[row], looks[row], QSizeF(200, 52), _w->contentItem());
                b->setPosition(QPointF(120, 100));
                const QPoint at = centre_of(b);
                // The pointer may still rest where the last button was, and the new one appears in
                // the same place; it would start out hovered.
                QTest::mouseMove(_w, QPoint(700, 420));
                advance(0.05);
                // Set while the pointer is away, because a disabled button still glows under the
                // pointer and would be measured too bright.
                if (states[col] == QLatin1String("disabled")) b->set_disabled(true);
                if (states[col] == QLatin1String("hover") || states[col] == QLatin1String("pressed")) QTest::mouseMove(_w, at);
                advance(0.3);
                if (states[col] == QLatin1String("pressed")) QTest::mousePress(_w, Qt::LeftButton, {}, at);
                advance(0.3);
                const QImage shot = _w->grabWindow();
                // Leaves 20 px at the sides and 16 px above and below a 200 × 52 button at (120,
                // 100).
                const QRect r(100, 84, cell.width(), cell.height());
                painter.drawImage(QPoint(col * cell.width(), row * cell.height()), shot.copy(r));
                // Mapped to the scene, the rectangle includes the current scale, so it also fits
                // the shrunken pressed button. The inset of 8 px keeps the background and the
                // outer edge out of the mean.
                const QRect body = b->mapRectToScene(QRectF(QPointF(), b->size())).toRect().adjusted(8, 8, -8, -8);
                lum[looks[row] + states[col]] = brightness(shot, body);
                if (states[col] == QLatin1String("pressed")) {
                    QCOMPARE(StyledButton::State::Pressed, b->state());
                    QVERIFY(near(b->scale(), 0.95));
                    // Released only after the picture is taken, and before the button is deleted,
                    // so the next cell does not begin with the mouse button down.
                    QTest::mouseRelease(_w, Qt::LeftButton, {}, at);
                    advance(0.3);
                }
                delete b;
            }
        }
        painter.end();
        SceneTestSupport::save_screenshot(sheet, QStringLiteral("kit_buttons"));
        for (const QString& look : looks) {
            // Brightness is compared within one look only. Pressed is held against hover and not
            // against normal, since the pointer is over the button in both.
            const double n = lum[look + "normal"], h = lum[look + "hover"], p = lum[look + "pressed"],
                         d = lum[look + "disabled"];
            QVERIFY2(h > n + 1, qPrintable(QStringLiteral("%1 hover %2 normal %3").arg(look).arg(h).arg(n)));
            QVERIFY2(p < h, qPrintable(QStringLiteral("%1 pressed %2 hover %3").arg(look).arg(p).arg(h)));
            QVERIFY2(d < n, qPrintable(QStringLiteral("%1 disabled %2 normal %3").arg(look).arg(d).arg(n)));
        }
        // the crimson seal is red, the jade plaque green, the others dark
        const QImage danger = sheet.copy(0, 0, cell.width(), cell.height());
        // Row 0, column 0 is the danger look at rest; (40, 30) in the cell is 20 px in and 14 px
        // down from the button's corner. The jade sample is the same spot one row lower.
        const QColor seal = danger.pixelColor(40, 30);
        QVERIFY2(seal.red() > seal.green() + 40, qPrintable(seal.name()));
        const QColor jade = sheet.pixelColor(40, cell.height() + 30);
        QVERIFY2(jade.green() > jade.red() + 20, qPrintable(jade.name()));
    }
};

QTEST_MAIN(TestKitButtons)
#include "test_kit_buttons.moc"
