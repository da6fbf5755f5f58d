#pragma once
// StyleBox: how a control's box is drawn, as a plain value (each maker of
// DozidezAvezo returns a new one that the caller owns and may change).
//
// Flat: a filled rounded rectangle with a border of one width on every side
// and one radius at every corner, optionally with a soft drop shadow. With
// border_sides set, each side has a width of its own (0: no border there)
// and border_w is not used.
// Textured: an image drawn as a nine-slice frame (fixed borders of
// texture_margins, the middle stretched both ways, the centre drawn) whose
// colours are multiplied by modulate; components above 1 brighten.
// content_margins are the inner margins for the box's content.
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector4D>

#include <optional>

class QPainter;

struct StyleBox {
    enum class Kind { Flat, Textured };
    Kind kind = Kind::Flat;

    // flat
    QColor bg = Qt::transparent;
    QColor border = Qt::transparent;
    double radius = 0;
    int border_w = 0;
    std::optional<QMargins> border_sides;  // left, top, right, bottom widths
    QColor shadow_color = Qt::transparent;
    double shadow_size = 0;
    QPointF shadow_offset;

    // textured
    QString texture_key;  // the ui texture's key, for reports and tests
    QImage texture;
    QMargins texture_margins;
    QVector4D modulate{1, 1, 1, 1};
    bool draw_center = true;

    QMarginsF content_margins;

    bool is_textured() const { return kind == Kind::Textured && !texture.isNull(); }
    // How far the drawing reaches outside the box (the shadow).
    QMarginsF outset() const;

    // Draws the box into rect (the box itself; the shadow lies around it).
    void paint(QPainter& p, const QRectF& rect) const;

    // The texture multiplied by modulate, each channel clamped to 255.
    static QImage modulated(const QImage& src, const QVector4D& modulate);
    // Nine-slice: fixed corners and edges of margins, stretched middle.
    static void paint_nine_slice(QPainter& p, const QRectF& target, const QImage& img, const QMargins& m,
                                 bool draw_center = true);
};
