// The button stylers, the portrait badge and the modal builders, on a
// packaged tree in a temporary folder that holds only the art each case
// needs; and one window that draws styled buttons.
#include <QtTest>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include "app_config.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "resource_locator.h"
#include "scene_diagnostics.h"
#include "scene_factory.h"
#include "scene_test_support.h"
#include "styled_button.h"
#include "ui_test_support.h"

namespace {

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
using S = StyledButton::State;

// Absolute tolerance; the pixel layouts below are computed in fractions and seldom land on exact
// values.
bool near(double a, double b, double eps = 1e-3) { return std::abs(a - b) <= eps; }

// Compares position and size separately, so the tolerance holds for each of the four numbers and
// does not add up.
bool rect_near(const QRectF& a, const QRectF& b, double eps = 1e-3) {
    return near(a.x(), b.x(), eps) && near(a.y(), b.y(), eps) && near(a.width(), b.width(), eps) &&
           near(a.height(), b.height(), eps);
}

// The rectangle is in the parent's coordinates, so two of them can be compared directly only when
// their parents sit at the same place.
QRectF rect_of(QQuickItem* i) { return QRectF(i->x(), i->y(), i->width(), i->height()); }

}  // namespace

// Styles real buttons and reads back their overrides, so that a value the styler left to the theme
// can be told from one it set. The art on disk decides which branch a styler takes: init() gives
// each case an empty tree, and use_art() swaps in another in mid-case to reach the textured
// branch. The packaged root and the picture caches are global, which is why both are reset
// together. The modal builders are checked through named child items, and the last case looks at
// pixels.
class TestStylers : public QObject {
    Q_OBJECT
public:
    // Has to happen before the application object exists, which is when QtTest calls initMain.
    static void initMain() { SceneTestSupport::prefer_opengl(); }

private:
    QTemporaryDir _data;
    std::unique_ptr<AppConfig> _cfg;
    // Holds the current art folder; assigning a new one deletes the previous folder and its files.
    std::unique_ptr<QTemporaryDir> _art;

    // A fresh packaged tree with the given pictures (resource paths).
    void use_art(const QStringList& paths, QSize size = QSize(64, 64)) {
        // A new folder each time, so pictures from an earlier call cannot be found by a styler
        // that should fall back.
        _art = std::make_unique<QTemporaryDir>();
        for (const QString& p : paths) {
            const QString file = _art->filePath(p);
            // QImage::save does not create folders, so the path has to exist first.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QImage img(size, QImage::Format_ARGB32);
            img.fill(QColor(180, 60, 40));
            QVERIFY(img.save(file, "PNG"));
        }
        // The root must be switched before the caches are cleared; otherwise a lookup in between
        // could bring back an answer from the old tree.
        ResourceLocator::set_packaged_root(_art->path());
        DA::clear_caches();
    }

private slots:
    void initTestCase() {
        SceneDiagnostics::set_mode(SceneDiagnostics::Mode::Fatal);
        _cfg = std::make_unique<AppConfig>(_data.path(), std::make_unique<UiTestSupport::EmptyCredentialStore>());
    }
    // Also runs before each data row: the starting point is a tree without art, where stylers take
    // their flat fallbacks.
    void init() { use_art({}); }
    // The root is global and would otherwise go on naming a folder that is deleted along with this
    // object.
    void cleanupTestCase() { ResourceLocator::set_packaged_root(QStringLiteral(":/")); }

    void secondary_sizes_data() {
        QTest::addColumn<QSizeF>("asked");
        QTest::addColumn<QSizeF>("want");
        // The width is a minimum of 108 that a wider request may exceed, but the height is set to
        // 48 outright: 50 comes back as 48.
        QTest::newRow("wider and taller") << QSizeF(140, 50) << QSizeF(140, 48);
        QTest::newRow("narrow") << QSizeF(96, 48) << QSizeF(108, 48);
        QTest::newRow("none") << QSizeF(0, 0) << QSizeF(108, 48);
    }
    void secondary_sizes() {
        QFETCH(QSizeF, asked);
        QFETCH(QSizeF, want);
        StyledButton b(QStringLiteral("设置"));
        // Must come before the styler, which reads the button's minimum and widens it if needed.
        b.set_minimum_size(asked);
        DAS::style_dark_gold_secondary_button(&b);
        QCOMPARE(b.minimum_size(), want);
        QCOMPARE(b.font_size_override(), std::optional<int>(16));
        QCOMPARE(b.effective_text_color(S::Pressed), DA::GOLD_500);
        // The real size follows the minimum but may exceed it.
        QVERIFY(b.width() >= want.width() && b.height() >= want.height());
    }

    void primary_gold_min_height_and_look() {
        StyledButton tall, short_one;
        // 54 is above the styler's minimum height of 48 and is kept; 30 is below it and is raised.
        tall.set_minimum_size(QSizeF(0, 54));
        short_one.set_minimum_size(QSizeF(0, 30));
        DAS::style_primary_gold_button(&tall);
        DAS::style_primary_gold_button(&short_one);
        QCOMPARE(tall.minimum_size().height(), 54.0);
        QCOMPARE(short_one.minimum_size().height(), 48.0);
        QCOMPARE(tall.effective_text_color(S::Normal), DA::GOLD_300);
        QCOMPARE(tall.effective_text_color(S::Hover), QColor(Qt::white));
        QCOMPARE(tall.effective_text_color(S::Pressed), DA::GOLD_500);
        QCOMPARE(tall.outline_color(), QColor(0x2a, 0x06, 0x05));
        QCOMPARE(tall.outline_size(), 3);
        // all four states set; the plaque is flat here (no art), with the
        // styler's inner margins
        for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) QVERIFY(tall.box_override(s).has_value());
        QCOMPARE(tall.box_override(S::Normal)->content_margins, QMarginsF(22, 10, 22, 10));
        // crimson leaves disabled and pressed text to the theme
        StyledButton crimson;
        DAS::style_crimson_button(&crimson);
        // has_value() is false where the styler set nothing; effective_text_color then answers
        // with the theme's colour, as checked two lines down.
        QVERIFY(!crimson.box_override(S::Disabled));
        QVERIFY(!crimson.text_color_override(S::Pressed));
        QCOMPARE(crimson.effective_text_color(S::Pressed), DA::build_theme()->button_pressed_color);
    }

    // Textured plaques with art: each state modulated as the styler says.
    void plaques_modulate_per_state() {
        use_art({QStringLiteral("assets/ui/ui_plaque_btn_jade.png")});
        // The button is styled after use_art, since the choice between texture and flat box is
        // made when the styler runs.
        StyledButton b;
        DAS::style_jade_button(&b);
        QVERIFY(b.box_override(S::Normal)->is_textured());
        QCOMPARE(b.box_override(S::Normal)->texture_key, QStringLiteral("ui_plaque_btn_jade"));
        // The modulate multiplies the texture's colour: above 1 brightens it for hover, and the
        // pressed values below 1 darken it. Alpha stays 1 in both.
        QCOMPARE(b.box_override(S::Hover)->modulate, QVector4D(1.12f, 1.09f, 1.04f, 1));
        QCOMPARE(b.box_override(S::Pressed)->modulate, QVector4D(0.84f, 0.8f, 0.78f, 1));
        QCOMPARE(b.effective_text_color(S::Normal), QColor(0xf2, 0xff, 0xf8));
    }

    void pill_switches_and_ignores_accent() {
        StyledButton a, b;
        // Two buttons that differ in the accent alone; equal backgrounds show that it has no
        // effect on a selected pill.
        DAS::style_pill_button(&a, true, QColor(Qt::red));
        DAS::style_pill_button(&b, true, QColor(Qt::green));
        QCOMPARE(a.box_override(S::Normal)->bg, b.box_override(S::Normal)->bg);
        QCOMPARE(a.box_override(S::Normal)->border, DA::GOLD_300);
        QCOMPARE(a.box_override(S::Normal)->bg, QColor::fromRgbF(0.22f, 0.17f, 0.11f, 0.96f));
        QCOMPARE(a.effective_text_color(S::Normal), DA::GOLD_300);
        QCOMPARE(a.minimum_size().height(), 48.0);
        // selected, then idle: the idle plaque and muted text
        use_art({QStringLiteral("assets/ui/ui_plaque_btn_ebony.png")});
        // The button styled as selected above is used again on purpose: the idle look must replace
        // the flat box and the gold text, not add to them.
        DAS::style_pill_button(&a, false, QColor(Qt::red));
        QVERIFY(a.box_override(S::Normal)->is_textured());
        // The idle plaque keeps its colours and is slightly transparent at 0.92; hover brightens
        // it and makes it opaque.
        QCOMPARE(a.box_override(S::Normal)->modulate, QVector4D(1, 1, 1, 0.92f));
        QCOMPARE(a.box_override(S::Hover)->modulate, QVector4D(1.18f, 1.15f, 1.12f, 1));
        QCOMPARE(a.effective_text_color(S::Normal), DA::COLOR_TEXT_MUTED);
        QCOMPARE(a.effective_text_color(S::Hover), DA::IVORY_100);
    }

    void medallion_fallbacks_and_art() {
        // no art: violet keeps the theme's boxes but gets size and colours
        StyledButton violet(QStringLiteral("杠"));
        DAS::style_call_medallion_button(&violet, QStringLiteral("violet"));
        // Violet has no flat look to fall back on, so no box is set, but the size and text colours
        // must still arrive.
        QVERIFY(!violet.box_override(S::Normal));
        // No size was passed, so this is the default of 84; the crimson button below passes 96 and
        // gets a 96 px square.
        QCOMPARE(violet.minimum_size(), QSizeF(84, 84));
        QCOMPARE(violet.effective_text_color(S::Normal), QColor(0xf9, 0xf1, 0xdf));
        QCOMPARE(violet.effective_text_color(S::Hover), QColor(Qt::white));
        QCOMPARE(violet.effective_text_color(S::Pressed), DA::COLOR_GOLD);
        QCOMPARE(violet.outline_color(), QColor(0x16, 0x08, 0x0a));
        QCOMPARE(violet.outline_size(), 4);
        // crimson takes the crimson look, then the medallion's size and text
        StyledButton crimson;
        DAS::style_call_medallion_button(&crimson, QStringLiteral("crimson"), 96);
        QVERIFY(crimson.box_override(S::Normal).has_value());
        QCOMPARE(crimson.minimum_size(), QSizeF(96, 96));
        // The crimson styler sets text colours of its own, so the medallion's colour must be
        // applied after it.
        QCOMPARE(crimson.effective_text_color(S::Normal), QColor(0xf9, 0xf1, 0xdf));
        StyledButton ink;
        DAS::style_call_medallion_button(&ink, QStringLiteral("ink"));
        // Ink has a duller text colour than the other kinds.
        QCOMPARE(ink.effective_text_color(S::Normal), QColor(0xd8, 0xd5, 0xcc));
        // art: the seal wins over the medallion; a medallion alone serves
        use_art({QStringLiteral("assets/ui/ui_call_seal_gold.png"), QStringLiteral("assets/ui/ui_call_medallion_gold.png"),
                 QStringLiteral("assets/ui/ui_call_medallion_jade.png")});
        StyledButton gold, jade;
        // Gold has both pictures in this tree and jade has just the medallion, so the pair shows
        // the order of choice as well as the fallback.
        DAS::style_call_medallion_button(&gold, QStringLiteral("gold"));
        DAS::style_call_medallion_button(&jade, QStringLiteral("jade"));
        QCOMPARE(gold.box_override(S::Normal)->texture_key, QStringLiteral("ui_call_seal_gold"));
        QCOMPARE(jade.box_override(S::Normal)->texture_key, QStringLiteral("ui_call_medallion_jade"));
        // Zero texture margins leave no fixed borders: the round picture scales as a whole. The
        // content margins are separate and keep the text 4 px from the edge.
        QCOMPARE(jade.box_override(S::Normal)->texture_margins, QMargins(0, 0, 0, 0));
        QCOMPARE(jade.box_override(S::Normal)->content_margins, QMarginsF(4, 4, 4, 4));
        QCOMPARE(jade.box_override(S::Hover)->modulate, QVector4D(1.14f, 1.11f, 1.04f, 1));
        QCOMPARE(jade.minimum_size(), QSizeF(84, 84));
    }

    void close_and_icon_buttons() {
        StyledButton close;
        DAS::style_close_button(&close);
        QCOMPARE(close.text(), QStringLiteral("✕"));
        QCOMPARE(close.minimum_size(), QSizeF(48, 48));
        QVERIFY(!close.takes_focus());
        QCOMPARE(close.font_size_override(), std::optional<int>(18));
        QCOMPARE(close.box_override(S::Normal)->content_margins, QMarginsF(0, 0, 0, 0));
        // Without the seal art no hover box is set; the same styler sets one further down, once
        // the art exists.
        QVERIFY(!close.box_override(S::Hover));
        QCOMPARE(close.effective_text_color(S::Normal), DA::GOLD_500);

        StyledButton plain(QStringLiteral("文字"));
        // The tree holds no icon yet: attaching a missing one must leave the button's icon null
        // rather than fail.
        DAS::attach_icon_to_button(&plain, QStringLiteral("gear"));
        QVERIFY(plain.icon().isNull());
        DAS::style_circle_icon_button(&plain, QStringLiteral("gear"), 56, QStringLiteral("设置"));
        // The circle button clears the text even though the icon is missing, so the old label does
        // not remain in the circle.
        QVERIFY(plain.text().isEmpty());
        QVERIFY(plain.icon().isNull());
        // The flat fallback has 10 px of padding; with the seal art the same size of 56 gets 11,
        // as checked below.
        QCOMPARE(plain.box_override(S::Normal)->content_margins, QMarginsF(10, 10, 10, 10));

        use_art({QStringLiteral("assets/ui/ui_bronze_seal_icon_bg.png"), QStringLiteral("assets/icons/icon_gear.png")});
        StyledButton seal;
        DAS::style_close_button(&seal);
        QCOMPARE(seal.box_override(S::Hover)->texture_key, QStringLiteral("ui_bronze_seal_icon_bg"));
        // Red is raised while green and blue are lowered, so hovering over the close button turns
        // the seal reddish.
        QCOMPARE(seal.box_override(S::Hover)->modulate, QVector4D(1.38f, 0.78f, 0.72f, 1));
        StyledButton round;
        DAS::style_circle_icon_button(&round, QStringLiteral("gear"), 56, QStringLiteral("设置"));
        QCOMPARE(round.tooltip(), QStringLiteral("设置"));
        QCOMPARE(round.minimum_size(), QSizeF(56, 56));
        QVERIFY(!round.icon().isNull());
        QVERIFY(round.expand_icon());
        QCOMPARE(round.box_override(S::Normal)->content_margins, QMarginsF(11, 11, 11, 11));
        StyledButton text_icon(QStringLiteral("好友"));
        // An icon beside text behaves differently from the round button: it does not expand, its
        // width is capped at 24, and the label stays.
        DAS::attach_icon_to_button(&text_icon, QStringLiteral("gear"), 24);
        QVERIFY(!text_icon.icon().isNull());
        QVERIFY(!text_icon.expand_icon());
        QCOMPARE(text_icon.icon_max_width(), 24);
        QCOMPARE(text_icon.icon_separation(), 6);
        QCOMPARE(text_icon.text(), QStringLiteral("好友"));
    }

    void portrait_badge_crops() {
        // An id without an entry of its own gets the default crop; shenwan below shows that an
        // entry overrides the zoom.
        QCOMPARE(DAS::portrait_crop(QStringLiteral("nobody")).zoom, 2.1);
        QCOMPARE(DAS::portrait_crop(QStringLiteral("nobody")).cx, 0.5);
        QCOMPARE(DAS::portrait_crop(QStringLiteral("nobody")).y_shift, 0.01);
        QCOMPARE(DAS::portrait_crop(QStringLiteral("shenwan")).zoom, 2.34);

        // Only linqing has a cut-out. It is 900 x 1800, large enough to show the limit on the
        // loaded size, and its 1:2 shape sets the height expected below.
        use_art({QStringLiteral("assets/art/lobby_cutout/linqing.png"),
                 QStringLiteral("assets/ui/ui_portrait_haitang_oct.png")},
                QSize(900, 1800));
        // the avatar of shenwan exists (a picture under its catalogue path)
        {
            // The avatar's path comes from the catalogue, so the file lies where the badge will
            // look for it.
            const QString avatar = _art->filePath(AppConfig::get_character(QStringLiteral("shenwan")).avatar);
            QDir().mkpath(QFileInfo(avatar).absolutePath());
            QImage img(40, 40, QImage::Format_ARGB32);
            img.fill(Qt::blue);
            QVERIFY(img.save(avatar, "PNG"));
        }
        QQuickItem host;
        PortraitBadge b = DAS::make_haitang_breakout_portrait(72, QStringLiteral("linqing"), &host);
        QVERIFY(b.root && b.portrait && b.crown && b.frame && b.set_char);
        QCOMPARE(b.root->size(), QSizeF(72, 72));
        // Shares of the 72 px badge: inset = 0.088 x 72, t = 0.15 x 72, and cw = 72 - 1.3 x inset,
        // which leaves 0.65 x inset on either side.
        const double inset = 6.336, t = 10.8, cw = 63.7632;
        // The area holding the portrait starts t above the badge, which lets the head rise over
        // the frame; its height is 72 - 5.0688 + 10.8 = 77.7312.
        QVERIFY(rect_near(rect_of(b.portrait->parentItem()), QRectF(0.65 * inset, -t, cw, 72 - 0.8 * inset + t)));
        // The crown's area has the same top left corner but is only 15.84 + 10.8 = 26.64 high, so
        // it covers the top part alone.
        QVERIFY(rect_near(rect_of(b.crown->parentItem()), QRectF(0.65 * inset, -t, cw, 0.22 * 72 + t)));
        // The width is 2.08 x 72 = 149.76 and the 1:2 picture makes the height 299.52. x puts the
        // point at 0.513 of the width in the middle of the area: 31.8816 - 76.8269 = -44.945. y is
        // 0.01 x 72.
        QVERIFY(rect_near(rect_of(b.portrait), QRectF(-44.945, 0.72, 149.76, 299.52), 1e-2));
        // Both areas start at the same corner, so equal rectangles make the two layers coincide
        // with no visible seam.
        QCOMPARE(rect_of(b.crown), rect_of(b.portrait));
        // the big cut-out is loaded at twice the size it is shown, not its own
        QCOMPARE(b.portrait->implicitWidth(), 300.0);
        // 2 x 149.76 = 299.52 gives a width of 300, and the 1:2 shape then gives 600, well under
        // the file's 900 x 1800.
        QCOMPARE(b.portrait->implicitHeight(), 600.0);
        QCOMPARE(b.crown->implicitWidth(), 300.0);
        QVERIFY(!b.frame->property("source").toUrl().isEmpty());
        // no cut-out, an avatar: below the top break, nothing in the crown
        b.set_char(QStringLiteral("shenwan"));
        // An offset of t inside an area that starts at -t puts the avatar level with the badge's
        // top; its height is 72 - 9.1872 = 62.8128.
        QVERIFY(rect_near(rect_of(b.portrait), QRectF(0, t, cw, 72 - 1.45 * inset)));
        // The crown still held linqing's cut-out; unless it were emptied, the old head would lie
        // over the new avatar.
        QVERIFY(b.crown->property("source").toUrl().isEmpty());
        QVERIFY(b.portrait->property("source").toUrl().toString().contains(QStringLiteral("shenwan")));
        QCOMPARE(b.portrait->implicitWidth(), 40.0);  // a small picture is never scaled up
        // neither picture: the badge keeps what it showed
        const QUrl before = b.portrait->property("source").toUrl();
        // Chenbo has neither file in this tree. An unchanged URL shows that set_char looks for a
        // picture before it touches the badge.
        b.set_char(QStringLiteral("chenbo"));
        QCOMPARE(b.portrait->property("source").toUrl(), before);
        // without the frame art the frame stays empty
        use_art({});
        // A new badge is built because the art is looked up while building; 54 also checks a
        // second size.
        PortraitBadge bare = DAS::make_haitang_breakout_portrait(54, QStringLiteral("linqing"), &host);
        QVERIFY(bare.frame->property("source").toUrl().isEmpty());
        QCOMPARE(bare.root->size(), QSizeF(54, 54));
    }

    void modal_pieces() {
        QQuickItem panel;
        panel.setSize(QSizeF(600, 400));
        int closed = 0;
        // Declared after panel, so it is destroyed first, while the header it is moved into still
        // exists.
        StyledButton extra(QStringLiteral("帮助"));
        QQuickItem* header = DAS::make_modal_header(QStringLiteral("设置"), [&] { ++closed; }, &extra, &panel);
        QCOMPARE(header->width(), 600.0);
        // The children are found by object name, so these four names are part of what the builder
        // must keep.
        auto* close = header->findChild<StyledButton*>(QStringLiteral("HeaderClose"));
        auto* title = header->findChild<QQuickItem*>(QStringLiteral("HeaderTitle"));
        auto* stem = header->findChild<QQuickItem*>(QStringLiteral("HeaderStem"));
        auto* rule = header->findChild<QQuickItem*>(QStringLiteral("HeaderRule"));
        QVERIFY(close && title && stem && rule);
        QCOMPARE(close->text(), QStringLiteral("✕"));
        // The signal is emitted directly, without a mouse event, and the callback must run exactly
        // once.
        emit close->clicked();
        QCOMPARE(closed, 1);
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 26);
        QCOMPARE(title->property("color").value<QColor>(), DA::IVORY_100);
        const QColor stem_c = stem->property("color").value<QColor>();
        // A tolerance of one step per channel allows for rounding in the way the colour is made.
        QVERIFY(qAbs(stem_c.red() - 0xB2) <= 1 && qAbs(stem_c.green() - 0x42) <= 1 && qAbs(stem_c.blue() - 0x3E) <= 1);
        QCOMPARE(stem->size(), QSizeF(3, 24));
        // The builder moves the caller's button into the row; the x comparisons below rely on this
        // common parent.
        QCOMPARE(extra.parentItem(), close->parentItem());
        // title, extra and close side by side within the width
        QVERIFY(title->x() + title->width() <= extra.x());
        QVERIFY(extra.x() + extra.width() <= close->x());
        // The close button ends flush with the panel's right edge; any slack goes to the items
        // before it.
        QCOMPARE(close->x() + close->width(), 600.0);
        QCOMPARE(rule->height(), 1.0);
        // Widening the panel after building checks that the header follows it and that the close
        // button keeps to the right edge, now 800.
        panel.setWidth(800);
        QCOMPARE(header->width(), 800.0);
        QCOMPARE(close->x() + close->width(), 800.0);

        // scroll: the bar shows only when the column outgrows the area (the
        // column lays out in a window)
        QQuickWindow win;
        win.resize(400, 200);
        // Declared after win, so the area is gone before the window that shows it.
        QQuickItem area(win.contentItem());
        area.setSize(QSizeF(400, 200));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        ModalScroll sc = DAS::make_modal_scroll(14, &area);
        // The column is 24 px narrower than the area, and the labels below take their width from
        // it.
        QCOMPARE(sc.content->width(), 400.0 - 24);
        auto* bar = sc.scroll->findChild<QQuickItem*>(QStringLiteral("ModalScrollBar"));
        QVERIFY(bar);
        QQuickItem* label = DAS::make_wrapped_label(QStringLiteral("短"), 16, DA::COLOR_TEXT, 6, sc.content);
        QCOMPARE(label->width(), sc.content->width());
        // Layout is worked out with a later frame, so visibility is polled rather than read once.
        QTRY_VERIFY(!bar->isVisible());
        QString long_text;
        // 60 repeats of nine characters and a space: at 16 px in a 376 px column this takes more
        // than 20 lines, far beyond the 200 px area.
        for (int i = 0; i < 60; ++i) long_text += QStringLiteral("福州十六张开金麻将 ");
        QQuickItem* big = DAS::make_wrapped_label(long_text, 16, DA::COLOR_TEXT, 6, sc.content);
        QVERIFY(big->property("lineCount").toInt() > 3);
        QTRY_VERIFY(bar->isVisible());
    }

    // Drawn in a window: the styled plaque and its gold text reach the pixels.
    void draws_buttons() {
        QQuickWindow w;
        w.resize(360, 120);
        w.setColor(QColor(0x10, 0x10, 0x10));
        // Declared after w, so the button is destroyed before its window.
        StyledButton gold(QStringLiteral("开始对局"), w.contentItem());
        DAS::style_primary_gold_button(&gold);
        // Set after styling, so it replaces the minimum the styler chose and gives the button a
        // known size to sample.
        gold.set_minimum_size(QSizeF(220, 64));
        gold.setPosition(QPointF(20, 20));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage img = w.grabWindow();
        SceneTestSupport::save_screenshot(img, QStringLiteral("stylers_primary_gold"));
        // the flat fallback plaque fills the button, gold text lies on it
        const QRgb body = img.pixel(int(gold.x() + 8), int(gold.y() + gold.height() / 2));
        QVERIFY2(qAbs(qRed(body) - DA::LACQUER_600.red()) <= 6 && qAbs(qBlue(body) - DA::LACQUER_600.blue()) <= 6,
                 qPrintable(QColor(body).name()));
        int gold_px = 0;
        for (int y = int(gold.y()); y < int(gold.y() + gold.height()); ++y)
            for (int x = int(gold.x()); x < int(gold.x() + gold.width()); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The tolerance of 12 counts the solid inside of the strokes; edge pixels blend
                // with the plaque and mostly fall outside it.
                if (qAbs(c.red() - DA::GOLD_300.red()) < 12 && qAbs(c.green() - DA::GOLD_300.green()) < 12 &&
                    qAbs(c.blue() - DA::GOLD_300.blue()) < 12)
                    ++gold_px;
            }
        // A low limit, since stroke width and smoothing vary between fonts; it shows that gold
        // text was drawn, not how much.
        QVERIFY2(gold_px > 15, qPrintable(QString::number(gold_px)));
    }
};

QTEST_MAIN(TestStylers)
#include "test_stylers.moc"
