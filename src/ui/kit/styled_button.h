#pragma once
// StyledButton: the push button every screen makes and the stylers of
// DozidezAvezoStylers dress. It draws one style box per state (normal,
// hovered, pressed, disabled), then an optional icon and its text with an
// outline several pixels wide. Whatever a styler leaves unset falls back to
// the global theme (DozidezAvezo::build_theme): the theme's boxes and text
// colours per state. Calling a styler again replaces what it set.
//
// A press-down emits `pressed_down`; a release inside the button emits
// `clicked`. The button never shrinks below its minimum size.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

#include "style_box.h"

class StyledButton : public QQuickPaintedItem {
    Q_OBJECT
public:
    enum class State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

    explicit StyledButton(const QString& text = {}, QQuickItem* parent = nullptr);

    QString text() const { return _text; }
    void set_text(const QString& text);
    QString tooltip() const { return _tooltip; }
    void set_tooltip(const QString& tooltip) { _tooltip = tooltip; }
    bool takes_focus() const { return _takes_focus; }
    void set_takes_focus(bool on);
    bool is_disabled() const { return _disabled; }
    void set_disabled(bool on);

    // Per-state looks; unset states use the theme's.
    void set_box(State s, const StyleBox& box);
    void clear_box(State s);
    const std::optional<StyleBox>& box_override(State s) const { return _boxes[int(s)]; }
    // Text colours of normal, hovered and pressed (disabled: the theme's).
    void set_text_color(State s, const QColor& c);
    void clear_text_color(State s);
    const std::optional<QColor>& text_color_override(State s) const { return _colors[int(s)]; }
    // Outline of the text; size 0 draws none.
    void set_outline(const QColor& c, int size);
    QColor outline_color() const { return _outline_color; }
    int outline_size() const { return _outline_size; }
    // Font and pixel size; unset: the theme's font at its default size.
    void set_font(const QFont& f);
    void clear_font() { _font.reset(); relayout(); }
    void set_font_size(int px);
    void clear_font_size() { _font_size.reset(); relayout(); }
    QFont effective_font() const;
    bool has_font_override() const { return _font.has_value(); }
    std::optional<int> font_size_override() const { return _font_size; }

    QSizeF minimum_size() const { return _min_size; }
    void set_minimum_size(const QSizeF& s);

    // Icon: drawn beside the text (at most icon_max_width wide, 0 = its own
    // width, `separation` pixels from the text), or scaled to fill the inner
    // area and centred when expand is on.
    void set_icon(const QImage& icon);
    QImage icon() const { return _icon; }
    void set_expand_icon(bool on);
    bool expand_icon() const { return _expand_icon; }
    void set_icon_max_width(int px);
    int icon_max_width() const { return _icon_max_w; }
    void set_icon_separation(int px);
    int icon_separation() const { return _icon_sep; }

    // What is drawn: the override, else the theme's.
    StyleBox effective_box(State s) const;
    QColor effective_text_color(State s) const;
    State state() const;

    void paint(QPainter* painter) override;

signals:
    void pressed_down();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void relayout();

    QString _text;
    QString _tooltip;
    bool _takes_focus = true;
    bool _disabled = false;
    bool _hovered = false;
    bool _pressed = false;
    std::array<std::optional<StyleBox>, 4> _boxes;
    std::array<std::optional<QColor>, 4> _colors;
    QColor _outline_color = Qt::transparent;
    int _outline_size = 0;
    std::optional<QFont> _font;
    std::optional<int> _font_size;
    QSizeF _min_size{0, 0};
    QImage _icon;
    bool _expand_icon = false;
    int _icon_max_w = 0;
    int _icon_sep = 4;
};
