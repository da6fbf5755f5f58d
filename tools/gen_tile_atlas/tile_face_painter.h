#pragma once
// Draws the engraving of one tile kind into an atlas cell: ink only, on a
// transparent background, so the caller can derive height, normal and
// roughness from the ink's coverage.
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace tileart {

// One atlas cell, in pixels.
inline constexpr int CELL_W = 256;
inline constexpr int CELL_H = 340;
inline constexpr int ATLAS_SIZE = 2048;
inline constexpr int ATLAS_COLUMNS = 8;

// The ivory the engraving sits on (also the porcelain shader's face colour
// and the 2D card's body colour).
inline const QColor IVORY(0xF6, 0xF1, 0xE6);

struct FacePalette {
    QColor ink{0x0F, 0x19, 0x2E};     // numerals, winds
    QColor red{0xB2, 0x1F, 0x1B};     // 万, 中, red dots and sticks
    QColor green{0x12, 0x74, 0x3E};   // 發, bamboo, green dots
    QColor blue{0x1D, 0x4C, 0x96};    // blue dots, 白板 frame
    QColor gold{0xB8, 0x7A, 0x12};    // flower accents
};

struct FaceFonts {
    QFont serif;        // bold serif: numerals, winds, dragons
    QFont calligraphy;  // brush face: flowers
};

class TileFacePainter {
public:
    TileFacePainter(const FaceFonts& fonts, const FacePalette& palette = {});

    // Paints the kind (a two-character code such as "5m", "3z", "8f") into
    // the cell rectangle whose top-left corner is at origin. Unknown codes
    // paint nothing.
    void paint(QPainter& p, const QPointF& origin, const QString& kind) const;

private:
    void paint_characters(QPainter& p, int rank) const;
    void paint_dots(QPainter& p, int rank) const;
    void paint_bamboo(QPainter& p, int rank) const;
    void paint_honor(QPainter& p, int rank) const;
    void paint_flower(QPainter& p, int rank) const;

    void dot(QPainter& p, QPointF c, double r, const QColor& col) const;
    void big_dot(QPainter& p, QPointF c, double r) const;
    void stick(QPainter& p, QPointF c, double len, double angle_deg, const QColor& col) const;
    void bird(QPainter& p) const;
    void glyph(QPainter& p, const QString& text, const QFont& font, const QRectF& box,
               const QColor& col, double outline = 0.0) const;

    FaceFonts _fonts;
    FacePalette _pal;
};

}  // namespace tileart
