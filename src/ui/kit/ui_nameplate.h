#pragma once
// UiNameplate: the plate beside each seat of the table. The character's
// octagonal portrait badge, and beside it the player's name (cut with an
// ellipsis when too long), score, flower count and a short status. Around
// the portrait: the dealer's 庄 seal or the seat's wind badge, a gold aura
// while the viewer's hand is ready, and a glow with a shrinking bar for the
// seat whose turn clock runs. The seat in turn grows slightly and brightens.
//
// It shows only what it is given. update_seat runs on every view and
// set_timer_ring on every frame, so both write only what changed: no
// restyling, and the one animation (the active look's scale) starts only
// when the active state really changes. Nothing of it takes the pointer.
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

#include "dozidez_avezo.h"
#include "outlined_text_item.h"
#include "style_box_item.h"
#include "tween.h"

class UiNameplate : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double MIN_W = 142, MIN_H = 78;
    static constexpr double BAR_W = 60;

    explicit UiNameplate(int p_rel = 0, const QString& char_id = QStringLiteral("linqing"),
                         QQuickItem* parent = nullptr);
    ~UiNameplate() override;

    void set_character(const QString& char_id, const QString& override_name = {});
    void update_seat(const QString& player_name, int score, const QString& wind_char, bool is_dealer, int flowers,
                     bool is_active, const QString& status_text = {},
                     const QColor& status_color = DozidezAvezo::GOLD_300);
    void set_active(bool v);
    void set_tenpai_aura(bool on);
    void set_timer_ring(bool on, double progress = 1.0, const QColor& col = DozidezAvezo::GOLD_300);

    int rel_seat = 0;
    QQuickItem* bubble_mount = nullptr;

    bool is_active() const { return _active; }
    Tween* scale_tween() const { return _scale_tw; }
    // The parts, for the table screen's tests.
    OutlinedTextItem* name_lbl() const { return _name_lbl; }
    OutlinedTextItem* score_lbl() const { return _score_lbl; }
    OutlinedTextItem* flower_lbl() const { return _flower_lbl; }
    OutlinedTextItem* status_lbl() const { return _status_lbl; }
    OutlinedTextItem* wind_lbl() const { return _wind_lbl; }
    QQuickItem* dealer_seal() const { return _dealer_seal; }
    QQuickItem* wind_badge() const { return _wind_badge; }
    QQuickItem* tenpai_aura() const { return _tenpai_aura; }
    QQuickItem* timer_glow() const { return _timer_glow; }
    QQuickItem* timer_bar() const { return _timer_bar; }
    QQuickItem* frame() const { return _frame; }
    QVector4D frame_tint() const { return _frame_tint; }
    QVector4D glow_tint() const { return _glow_tint; }
    QColor bar_color() const { return _bar_color; }

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void relayout();
    void tint_frame(const QVector4D& t);

    bool _active = false;
    QPointer<Tween> _scale_tw;
    std::function<void(const QString&)> _set_char_cb;
    QPointer<QQuickItem> _row, _well, _column, _flower_row;
    QPointer<QQuickItem> _tenpai_aura, _timer_glow, _timer_bar, _dealer_seal, _wind_badge, _frame;
    QPointer<StyleBoxItem> _frame_tinted, _glow_box;
    QPointer<OutlinedTextItem> _name_lbl, _score_lbl, _flower_lbl, _status_lbl, _wind_lbl;
    QVector4D _frame_tint{0, 0, 0, 0};
    QVector4D _glow_tint{0, 0, 0, 0};
    QColor _bar_color;
    int _bar_color_prop = -1;
    QMetaObject::Connection _aura_clock;
};
