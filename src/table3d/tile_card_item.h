#pragma once
// TileCardItem: the 2D tile card of interface rows (call options, coach,
// ready-hand strip, settlement, flower ceremony, gallery). An ivory card in
// a flat button box with a coloured lip along the top, a seam line and the
// kind's atlas cell (or its Chinese name when the atlas is missing); a gold
// tile gets a gold border and glow and a "金" badge over its top-left
// corner. Ignores the pointer.
#include <QQuickItem>

class StyleBoxItem;

class TileCardItem : public QQuickItem {
    Q_OBJECT
public:
    TileCardItem(const QString& kind, bool is_gold, const QSizeF& size, QQuickItem* parent = nullptr);

    const QString& kind() const { return _kind; }
    bool is_gold() const { return _gold; }
    // clamp(round(0.15 * height), 4, 8)
    static int lip_height_for(double card_height);
    int lip_height() const { return lip_height_for(height()); }
    // True when the body shows the atlas cell, false when it shows the name.
    bool shows_atlas() const { return _shows_atlas; }
    StyleBoxItem* box_item() const { return _box; }
    QQuickItem* badge_item() const { return _badge; }

private:
    QString _kind;
    bool _gold = false;
    bool _shows_atlas = false;
    StyleBoxItem* _box = nullptr;
    QQuickItem* _badge = nullptr;
};
