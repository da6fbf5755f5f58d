#pragma once
// OutlinedTextItem: one line of text with an outline several pixels wide
// (Qt Quick's Text.Outline style is one pixel). The outline is the glyph
// outlines stroked at twice the width, drawn under the fill.
#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>

class OutlinedTextItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit OutlinedTextItem(QQuickItem* parent = nullptr);

    void set_text(const QString& text);
    void set_font(const QFont& font);
    void set_color(const QColor& c);
    void set_outline(const QColor& c, double width_px);
    // Cuts the text with an ellipsis at the end when it is wider than the
    // item (off by default).
    void set_elide(bool on);
    bool elides() const { return _elide; }
    // Qt::AlignHCenter (the default) or Qt::AlignLeft.
    void set_h_align(Qt::Alignment a);
    // What is drawn: the text, or its elided form.
    QString shown_text() const;
    const QString& text() const { return _text; }
    const QFont& font() const { return _font; }
    QColor color() const { return _color; }
    QColor outline_color() const { return _outline_color; }
    double outline_width() const { return _outline_w; }

    void paint(QPainter* painter) override;

    // The drawing itself, shared with the table's 3D labels: the size one
    // line needs (text plus the outline's padding on every side) and the
    // line painted centred in box (left: from its left edge past the
    // outline).
    static QSizeF measure(const QFont& font, const QString& text, double outline_w);
    static void paint_text(QPainter* p, const QRectF& box, const QFont& font, const QString& text,
                           const QColor& fill, const QColor& outline, double outline_w, bool left = false);

private:
    void relayout();

    QString _text;
    QFont _font;
    QColor _color = Qt::white;
    QColor _outline_color = Qt::black;
    double _outline_w = 0;
    bool _elide = false;
    Qt::Alignment _h_align = Qt::AlignHCenter;
};
