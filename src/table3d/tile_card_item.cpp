/*
 * Draws a 2D tile card from stacked child items. The TileCardItem constructor sets its own size,
 * adds a style box for frame and glow, crops the kind's cell out of the shared atlas image and
 * hands it to a TileCardFace, which paints lip, seam and body. A gold card also gets a small badge
 * made of a box and a text item. Size and lip height go to the face once, during construction,
 * while colours and the scaled picture are worked out when it paints.
 */
#include "tile_card_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "app_config.h"
#include "dozidez_avezo.h"
#include "fuzhou_evaluator.h"
#include "style_box_item.h"
#include "tile_mesh_factory.h"

namespace {

// Moves each channel the fraction k of its way to 1 and keeps alpha: with k = 0.06 a channel of
// 0.5 becomes 0.53.
QColor lightened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

// The card's inside: lip, seam and body, clipped to the card's rounded
// outline so the lip follows the corners.
class TileCardFace : public QQuickPaintedItem {
public:
    TileCardFace(QQuickItem* parent, const QString& kind, bool gold, const QImage& cell, int lip)
        : QQuickPaintedItem(parent), _kind(kind), _gold(gold), _cell(cell), _lip(lip) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAntialiasing(true);
    }

    void paint(QPainter* p) override {
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF r(0, 0, width(), height());
        QPainterPath clip;
        clip.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        p->setClipPath(clip);

        QColor lip_col(0xE0, 0xA8, 0x38);
        // Looked up on each paint, so a changed tile back shows at the next repaint; without a
        // settings object the id stays empty.
        if (!_gold) {
            QString id;
            if (AppConfig::instance()) id = AppConfig::instance()->tile_back_id;
            lip_col = lightened(AppConfig::get_tile_back(id).color, 0.06);
        }
        p->fillRect(QRectF(0, 0, r.width(), _lip), lip_col);
        p->fillRect(QRectF(0, _lip, r.width(), 1), QColor(0xFF, 0xFD, 0xF6));

        // body with inner margins 2 left and right, 1 top, 2 bottom
        const QRectF body(2, _lip + 1 + 1, r.width() - 4, r.height() - _lip - 1 - 1 - 2);
        // A card 40 high has a lip of 6, so its body runs from y 8 to 38. A card too small for a
        // body keeps just lip and seam.
        if (body.width() <= 0 || body.height() <= 0) return;
        if (!_cell.isNull()) {
            // fitted inside the body, aspect kept, centred
            const double s = std::min(body.width() / _cell.width(), body.height() / _cell.height());
            const QSizeF dsz(_cell.width() * s, _cell.height() * s);
            const QRectF dst(body.center() - QPointF(dsz.width() / 2, dsz.height() / 2), dsz);
            // shrink once with area averaging: a plain bilinear draw of a
            // 236-pixel cell into 30 pixels aliases the dots and sticks
            const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
            // Sized in device pixels so the picture stays sharp on scaled displays; the shrunk
            // copy is kept and remade when this size changes.
            const QSize want = (dsz * dpr).toSize();
            if (_scaled.size() != want && !want.isEmpty())
                _scaled = _cell.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p->drawImage(dst, _scaled);
        } else {
            QFont f = DozidezAvezo::get_sans_font();
            f.setPixelSize(11);
            p->setFont(f);
            p->setPen(QColor(0x18, 0x23, 0x34));
            p->drawText(body, Qt::AlignCenter, FuzhouEvaluator::kind_to_zh(_kind.toStdString()).c_str());
        }
    }

private:
    QString _kind;
    bool _gold;
    QImage _cell;
    QImage _scaled;
    int _lip;
};

class BadgeText : public QQuickPaintedItem {
public:
    explicit BadgeText(QQuickItem* parent) : QQuickPaintedItem(parent) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAntialiasing(true);
    }
    void paint(QPainter* p) override {
        QFont f = DozidezAvezo::get_font();
        f.setPixelSize(8);
        p->setFont(f);
        p->setPen(QColor(0xFE, 0xF9, 0xC3));
        p->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QStringLiteral("金"));
    }
};

}  // namespace

// Height 40 gives 6; 20 gives 3, raised to 4; 60 gives 9, cut to 8.
int TileCardItem::lip_height_for(double card_height) {
    return std::clamp(int(std::lround(0.15 * card_height)), 4, 8);
}

TileCardItem::TileCardItem(const QString& kind, bool is_gold, const QSizeF& size, QQuickItem* parent)
    : QQuickItem(parent), _kind(kind), _gold(is_gold) {
    setAcceptedMouseButtons(Qt::NoButton);
    setImplicitSize(size.width(), size.height());
    // Must come before the face is made: lip_height() reads the item's current height.
    setSize(size);

    StyleBox box = DozidezAvezo::make_button_box(is_gold ? QColor(0xFA, 0xF5, 0xEB) : QColor(0xF6, 0xF1, 0xE6),
                                                 is_gold ? QColor(0xF2, 0xC6, 0x5A) : QColor(0x9A, 0x90, 0x7E), 6,
                                                 is_gold ? 2 : 1, 0, 0);
    box.shadow_color = is_gold ? QColor::fromRgbF(0.95f, 0.76f, 0.28f, 0.42f) : QColor::fromRgbF(0, 0, 0, 0.38f);
    box.shadow_size = is_gold ? 6 : 4;
    box.shadow_offset = QPointF(0, 2);
    _box = new StyleBoxItem(box, this);

    QImage cell;
    const QImage atlas = TileMeshFactory::atlas_image();
    if (!atlas.isNull()) {
        const QRectF region = TileMeshFactory::atlas_card_region(kind, atlas.size());
        // toAlignedRect rounds outward to whole pixels, so the result is cut back to the atlas
        // bounds.
        cell = atlas.copy(region.toAlignedRect().intersected(atlas.rect()));
        _shows_atlas = !cell.isNull();
    }
    auto* face = new TileCardFace(this, kind, is_gold, cell, lip_height());
    face->setSize(size);

    if (is_gold) {
        // the badge: the card's second child, over the lip at the top-left
        StyleBox bb = DozidezAvezo::make_button_box(QColor(0x8C, 0x24, 0x19), QColor(0xFD, 0xE6, 0x8A), 3, 1, 1, 0);
        auto* badge = new QQuickItem(this);
        badge->setSize(QSizeF(12, 12));
        badge->setPosition(QPointF(-2, -2));
        badge->setAcceptedMouseButtons(Qt::NoButton);
        // Made before the text: siblings of equal z paint in creation order, so the glyph lands on
        // the box.
        new StyleBoxItem(bb, badge);
        auto* text = new BadgeText(badge);
        text->setSize(QSizeF(12, 12));
        _badge = badge;
        // drawn above the face
        badge->setZ(2);
        // This puts the badge ahead of the face in the child list, where it would be painted
        // first; the z of 2 keeps it on top.
        badge->stackAfter(_box);
    }
}
