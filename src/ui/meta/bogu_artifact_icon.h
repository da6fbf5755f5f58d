#pragma once
// BoguArtifactIcon: the drawn picture on a shelf card. A lacquered plinth
// with, by kind, a glazed tile back ("tile_back"), a folded mat
// ("tablecloth") or a round medallion (any other kind), in the card's
// primary, secondary and accent colours; or, when a picture path is given
// that names an existing resource and loads as an image (a theme pack's
// icon, which is data), that picture framed on the plinth. Nothing is drawn
// while the control is smaller than 10 px either way. It fills the width it
// is given, is at least 52 px high and ignores the pointer.
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

class BoguArtifactIcon : public QQuickPaintedItem {
    Q_OBJECT
public:
    static constexpr double MIN_H = 52;

    BoguArtifactIcon(const QColor& p1, const QColor& p2, const QColor& acc, const QString& kind_str = QStringLiteral("tile_back"),
                     const QString& icon_path = {}, QQuickItem* parent = nullptr);

    QString kind() const { return _kind; }
    bool has_picture() const { return !_picture.isNull(); }
    QColor primary() const { return _p1; }
    QColor secondary() const { return _p2; }
    QColor accent() const { return _acc; }

    void paint(QPainter* painter) override;
    // Draws the icon into a w x h area (the arithmetic of paint).
    void draw(QPainter& p, double w, double h) const;

private:
    QColor _p1, _p2, _acc;
    QString _kind;
    QImage _picture;
};
