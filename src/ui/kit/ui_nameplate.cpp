/*
 * Builds one seat's plate from a portrait well, a column of text lines and a mount for bubbles,
 * then keeps it current through update_seat and the smaller setters. The children are created once
 * in the constructor; later calls only change their text, colour, visibility or size. Lines that
 * change width or visibility call relayout through signals, so the setters need not do so. The
 * last tints, bar colour and active flag are remembered, so repeating the same values costs
 * little.
 */
#include "ui_nameplate.h"

#include <QMetaProperty>

#include <algorithm>

#include "app_config.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "kit_clock.h"
#include "outlined_text_item.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"

using DA = DozidezAvezo;

namespace {

// These multiply the picture's colours: above 1 brightens, below 1 darkens. The active tint lifts
// red and green over blue, which makes the frame warmer.
const QVector4D ACTIVE_TINT(1.24f, 1.16f, 0.96f, 1.0f);
const QVector4D INACTIVE_TINT(0.92f, 0.9f, 0.88f, 0.96f);
const QColor NEGATIVE(0xf8, 0x71, 0x71);

QUrl ui_tex_url(const QString& key) { return ResourceLocator::url(QStringLiteral("assets/ui/%1.png").arg(key)); }

// A picture stretched over its holder, colours multiplied by `tint`.
StyleBox picture_box(const QImage& img, const QString& key, const QVector4D& tint) {
    StyleBox b;
    b.kind = StyleBox::Kind::Textured;
    b.texture_key = key;
    b.texture = img;
    b.texture_margins = QMargins(0, 0, 0, 0);
    b.modulate = tint;
    return b;
}

OutlinedTextItem* line(QQuickItem* parent, const QFont& base, int px, const QColor& c, const QColor& outline,
                       const QString& text) {
    auto* l = new OutlinedTextItem(parent);
    QFont f = base;
    f.setPixelSize(px);
    l->set_font(f);
    l->set_color(c);
    l->set_outline(outline, 4);
    l->set_text(text);
    l->set_h_align(Qt::AlignLeft);
    return l;
}

// Writes only real changes and accepts a null line, so update_seat can repeat the same values
// without touching the item.
void set_text(OutlinedTextItem* l, const QString& t) {
    if (l && l->text() != t) l->set_text(t);
}
void set_color(OutlinedTextItem* l, const QColor& c) {
    if (l && l->color() != c) l->set_color(c);
}

}  // namespace

UiNameplate::UiNameplate(int p_rel, const QString& char_id, QQuickItem* parent) : QQuickItem(parent), rel_seat(p_rel) {
    // The plate takes no presses itself, so they go on to whatever lies below it.
    setAcceptedMouseButtons(Qt::NoButton);
    setImplicitSize(MIN_W, MIN_H);
    setSize(QSizeF(MIN_W, MIN_H));
    setTransformOrigin(QQuickItem::Center);

    _row = Scene::item(this).item();
    _well = Scene::item(_row).item();
    _well->setSize(QSizeF(72, 72));

    // the aura, behind the badge
    SceneItem aura;
    const QUrl aura_url = DA::get_shader(QStringLiteral("shaders/gold_aura_ring"));
    if (!aura_url.isEmpty())
        aura = SceneItem(SceneFactory::create_from_file(aura_url, _well,
                                                        {{"is_tenpai_aura", true}, {"ring_color", DA::GOLD_300}}));
    // Without the shader a plain item stands in, so the calls below and set_tenpai_aura still have
    // something to work on.
    if (!aura) aura = Scene::item(_well);
    // Reaches 7 px past the 72 px well on each side: 72 + 2 * 7 = 86.
    aura.set_rect(QRectF(-7, -7, 86, 86)).set_visible(false);
    aura.object()->setObjectName(QStringLiteral("TenpaiAura"));
    _tenpai_aura = aura.item();

    PortraitBadge badge = DozidezAvezoStylers::make_haitang_breakout_portrait(72, char_id, _well);
    badge.root->setPosition(QPointF(0, 0));
    // Kept so that set_character can change the portrait later without rebuilding the badge.
    _set_char_cb = badge.set_char;
    _frame = badge.frame;
    // the frame's picture, tinted by the active look, drawn in the frame's place
    const QImage frame_img = DA::get_ui_tex(QStringLiteral("ui_portrait_haitang_oct"));
    if (_frame && !frame_img.isNull()) {
        // The frame's own picture is emptied, or it would be drawn together with the tinted copy
        // placed inside it.
        SceneFactory::set(_frame, QStringLiteral("source"), QUrl());
        _frame_tinted = new StyleBoxItem(picture_box(frame_img, QStringLiteral("ui_portrait_haitang_oct"), INACTIVE_TINT));
        _frame_tinted->setParentItem(_frame);
    }
    // Brings _frame_tint in line with the tint the box was built with, since tint_frame skips a
    // tint equal to the remembered one.
    tint_frame(INACTIVE_TINT);

    // the turn clock: a glow over the frame and a shrinking bar
    SceneItem glow = Scene::item(_well);
    glow.set_rect(QRectF(-2, -2, 76, 76)).set_visible(false);
    glow.object()->setObjectName(QStringLiteral("TimerGlow"));
    _timer_glow = glow.item();
    if (!frame_img.isNull())
        _glow_box = new StyleBoxItem(picture_box(frame_img, QStringLiteral("ui_portrait_haitang_oct"), {1, 1, 1, 1}),
                                     _timer_glow);
    SceneItem bar = Scene::rectangle(_well, DA::GOLD_300);
    bar.set_rect(QRectF(6, 69, BAR_W, 3)).set_visible(false);
    bar.object()->setObjectName(QStringLiteral("TimerBar"));
    _timer_bar = bar.item();
    _bar_color = DA::GOLD_300;
    // Looked up once, so set_timer_ring can write the colour by index; -1 means there is no such
    // property.
    _bar_color_prop = _timer_bar->metaObject()->indexOfProperty("color");

    SceneItem seal(SceneFactory::create(QStringLiteral("Image"), _well,
                                        {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}}));
    // Takes nearly the same corner as the wind badge below; update_seat shows one of the two at a
    // time.
    seal.set_rect(QRectF(50, 48, 26, 26)).set_visible(false);
    const QUrl seal_url = ui_tex_url(QStringLiteral("ui_dealer_seal_zhuang"));
    if (!seal_url.isEmpty()) seal.set("source", seal_url);
    seal.object()->setObjectName(QStringLiteral("DealerSeal"));
    _dealer_seal = seal.item();

    SceneItem wind = Scene::item(_well);
    wind.set_rect(QRectF(50, 49, 24, 24));
    wind.object()->setObjectName(QStringLiteral("WindBadge"));
    _wind_badge = wind.item();
    const QImage bronze = DA::get_ui_tex(QStringLiteral("ui_bronze_seal_icon_bg"));
    StyleBox wind_box = bronze.isNull() ? DA::make_button_box(DA::LACQUER_800, DA::GOLD_500, 3, 1, 2, 0)
                                        : picture_box(bronze, QStringLiteral("ui_bronze_seal_icon_bg"), {1, 1, 1, 1});
    wind_box.content_margins = QMarginsF(2, 0, 2, 0);
    new StyleBoxItem(wind_box, _wind_badge);
    _wind_lbl = new OutlinedTextItem(_wind_badge);
    QFont wf = DA::get_calligraphy_font();
    wf.setPixelSize(15);
    _wind_lbl->set_font(wf);
    _wind_lbl->set_color(DA::GOLD_300);
    _wind_lbl->set_text(QStringLiteral("东"));
    SceneItem(_wind_lbl).fill_parent();

    // the information column
    _column = Scene::item(_row).item();
    _name_lbl = line(_column, DA::get_font(), 15, DA::IVORY_100, QColor(0x05, 0x07, 0x0c), QString());
    _name_lbl->set_elide(true);
    _score_lbl = line(_column, DA::get_tnum_font(), 18, DA::GOLD_300, QColor(0x06, 0x07, 0x0a), QStringLiteral("0"));
    _flower_row = Scene::item(_column).item();
    _flower_lbl = line(_flower_row, DA::get_tnum_font(), 14, QColor(0xd6, 0xcf, 0xc0), QColor(0x05, 0x07, 0x0c),
                       QStringLiteral("花0"));
    _status_lbl = line(_flower_row, DA::get_font(), 14, DA::GOLD_300, QColor(0x05, 0x07, 0x0c), QString());
    _status_lbl->setVisible(false);
    // Connected only after all four lines exist, because relayout reads every one of them once
    // _name_lbl is set.
    for (QQuickItem* l : {static_cast<QQuickItem*>(_name_lbl), static_cast<QQuickItem*>(_score_lbl),
                          static_cast<QQuickItem*>(_flower_lbl), static_cast<QQuickItem*>(_status_lbl)}) {
        connect(l, &QQuickItem::implicitWidthChanged, this, &UiNameplate::relayout);
        connect(l, &QQuickItem::visibleChanged, this, &UiNameplate::relayout);
    }

    // bubbles open to the left of the right-hand seat's plate, else right
    SceneItem mount = Scene::item(this);
    mount.set_pos(p_rel == 1 ? -116 : 150, 0);
    mount.item()->setAcceptedMouseButtons(Qt::NoButton);
    mount.object()->setObjectName(QStringLiteral("BubbleMount"));
    bubble_mount = mount.item();

    relayout();
    set_character(char_id);
}

void UiNameplate::tint_frame(const QVector4D& t) {
    if (_frame_tint == t) return;
    _frame_tint = t;
    if (_frame_tinted) {
        // The box is handed out and set back as a whole, so only its tint changes and the picture
        // stays.
        StyleBox b = _frame_tinted->box();
        b.modulate = t;
        _frame_tinted->set_box(b);
    }
}

void UiNameplate::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    // A mere move leaves the inner layout as it was, so only a new size counts.
    if (now.size() != old.size()) relayout();
}

UiNameplate::~UiNameplate() {
    // QQuickItem's own destructor unparents the children, and the lines then
    // report a visibility change: by that time the plate is gone, so none of
    // them may reach relayout any more.
    for (QQuickItem* l : {static_cast<QQuickItem*>(_name_lbl), static_cast<QQuickItem*>(_score_lbl),
                          static_cast<QQuickItem*>(_flower_lbl), static_cast<QQuickItem*>(_status_lbl)})
        if (l) disconnect(l, nullptr, this, nullptr);
}

void UiNameplate::relayout() {
    // setSize in the constructor leads here through geometryChange before the children exist.
    if (!_row || !_column || !_name_lbl) return;
    const double h = std::max(MIN_H, height());
    _row->setSize(QSizeF(width(), h));
    _well->setPosition(QPointF(0, (h - 72) / 2));
    // The column starts after the 72 px well and an 8 px gap: a plate 200 wide leaves 120 for the
    // text.
    const double cx = 72 + 8, cw = std::max(0.0, width() - cx);
    const double sp = 2;
    const double nh = _name_lbl->implicitHeight(), sh = _score_lbl->implicitHeight();
    // isVisible is also false while a parent item is hidden; the lines' visibleChanged brings
    // another layout when the plate shows again.
    const double fh = std::max(_flower_lbl->isVisible() ? _flower_lbl->implicitHeight() : 0.0,
                               _status_lbl->isVisible() ? _status_lbl->implicitHeight() : 0.0);
    // With no visible third row its gap goes too, and the rest stays centred. Heights of 18, 22
    // and 17 give 18 + 2 + 22 + 2 + 17 = 61, so in a plate 72 high the column starts at 5.5.
    const double total = nh + sp + sh + (fh > 0 ? sp + fh : 0);
    _column->setPosition(QPointF(cx, (h - total) / 2));
    _column->setSize(QSizeF(cw, total));
    _name_lbl->setPosition(QPointF(0, 0));
    _name_lbl->setSize(QSizeF(cw, nh));
    _score_lbl->setPosition(QPointF(0, nh + sp));
    _score_lbl->setSize(QSizeF(std::min(cw, _score_lbl->implicitWidth()), sh));
    _flower_row->setPosition(QPointF(0, nh + sp + sh + sp));
    _flower_row->setSize(QSizeF(cw, fh));
    // Visible lines follow each other 6 px apart and a hidden one takes no room: after a flower
    // text 30 wide the status starts at 36, and without it at 0.
    double x = 0;
    for (OutlinedTextItem* l : {_flower_lbl.data(), _status_lbl.data()}) {
        if (!l->isVisible()) continue;
        l->setPosition(QPointF(x, 0));
        l->setSize(QSizeF(l->implicitWidth(), l->implicitHeight()));
        x += l->implicitWidth() + 6;
    }
}

void UiNameplate::set_character(const QString& char_id, const QString& override_name) {
    if (_set_char_cb) _set_char_cb(char_id);
    set_text(_name_lbl, override_name.isEmpty() ? AppConfig::get_character(char_id).name : override_name);
}

void UiNameplate::update_seat(const QString& player_name, int score, const QString& wind_char, bool is_dealer,
                              int flowers, bool is_active, const QString& status_text, const QColor& status_color) {
    set_text(_name_lbl, player_name);
    // Only gains need a sign added: 12 shows as +12, 0 as 0 and -8 as -8. Zero shares the gold
    // colour with gains.
    set_text(_score_lbl, score > 0 ? QStringLiteral("+%1").arg(score) : QString::number(score));
    set_color(_score_lbl, score >= 0 ? DA::GOLD_300 : NEGATIVE);
    _dealer_seal->setVisible(is_dealer);
    _wind_badge->setVisible(!is_dealer);
    set_text(_wind_lbl, wind_char);
    set_text(_flower_lbl, QStringLiteral("花%1").arg(flowers));
    // The flower count gives way only when it is zero and a status is there to fill the row; with
    // no status it shows even at 0.
    _flower_lbl->setVisible(flowers > 0 || status_text.isEmpty());
    _status_lbl->setVisible(!status_text.isEmpty());
    // An empty status only hides the line; its old text and colour stay until the next one.
    if (!status_text.isEmpty()) {
        set_text(_status_lbl, status_text);
        set_color(_status_lbl, status_color);
    }
    set_active(is_active);
}

void UiNameplate::set_active(bool v) {
    // update_seat calls this each time, so an unchanged flag must not restart the scaling.
    if (v == _active) return;
    _active = v;
    tint_frame(v ? ACTIVE_TINT : INACTIVE_TINT);
    setTransformOrigin(QQuickItem::Center);
    if (_scale_tw) _scale_tw->kill();
    _scale_tw = nullptr;
    const double to = v ? 1.06 : 1.0;
    // Outside a window the final scale is set at once instead of being animated.
    if (!window()) {
        setScale(to);
        return;
    }
    Tween* tw = KitClock::of(this)->create_tween(GameClock::Channel::Scaled);
    tw->bind_to(this);
    tw->tween_property(this, "scale", to, 0.18).set_easing(QEasingCurve::OutExpo);
    _scale_tw = tw;
}

void UiNameplate::set_tenpai_aura(bool on) {
    if (!_tenpai_aura || _tenpai_aura->isVisible() == on) return;
    _tenpai_aura->setVisible(on);
    // the ring breathes on the clock only while it shows
    disconnect(_aura_clock);
    const int time_prop = _tenpai_aura->metaObject()->indexOfProperty("time");
    if (on && time_prop >= 0) {
        const QMetaProperty time = _tenpai_aura->metaObject()->property(time_prop);
        QPointer<QQuickItem> aura = _tenpai_aura;
        GameClock* clock = KitClock::of(this);
        // The aura is the connection's context object, so the handler goes away with it. The
        // stored connection is dropped above before a new one is made, which keeps at most one
        // handler writing the time.
        _aura_clock = connect(clock, &GameClock::ticked, _tenpai_aura, [aura, clock, time](double, double) {
            if (aura) time.write(aura, clock->real_time());
        });
    }
}

void UiNameplate::set_timer_ring(bool on, double progress, const QColor& col) {
    _timer_glow->setVisible(on);
    _timer_bar->setVisible(on);
    // Switching off only hides both items; their last colours and width stay for the next turn.
    if (!on) return;
    // The factors favour red, then green, so the glow is warmer than the colour given: white
    // becomes 1.45, 1.3, 1.05 at 0.85 opacity.
    const QVector4D glow(float(1.45 * col.redF()), float(1.3 * col.greenF()), float(1.05 * col.blueF()), 0.85f);
    // Progress can change with each call while the colour stays, so the box is copied and set
    // again only for a new tint.
    if (glow != _glow_tint) {
        _glow_tint = glow;
        if (_glow_box) {
            StyleBox b = _glow_box->box();
            b.modulate = glow;
            _glow_box->set_box(b);
        }
    }
    // The left edge stays put, so the bar shrinks towards it: 0.25 leaves a quarter of BAR_W,
    // while 1.3 is held at the full width and -0.2 at none.
    _timer_bar->setWidth(BAR_W * std::clamp(progress, 0.0, 1.0));
    if (col != _bar_color) {
        _bar_color = col;
        if (_bar_color_prop >= 0) _timer_bar->metaObject()->property(_bar_color_prop).write(_timer_bar, col);
    }
}
