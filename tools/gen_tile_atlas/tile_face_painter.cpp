/*
 * Paints one tile face into a cell of an atlas, using fixed coordinates for a cell 256 wide and
 * 340 high. The public paint call reads a two-character kind, moves the painter to the cell, clips
 * to it and hands over to one routine per suit. Those routines build their pictures from shared
 * pieces: fitted glyph outlines, coins and bamboo sticks. Shapes are layered from back to front,
 * so the drawing order matters. The pieces set their own pen and brush and leave them changed;
 * paint restores the caller's state at the end.
 */
#include "tile_face_painter.h"

#include <QPainterPath>
#include <QtMath>

namespace tileart {

namespace {

// Indexed by rank - 1. The text is UTF-8, so it has to go through QString::fromUtf8.
const char* const NUMERALS[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Indexed by rank - 1 for ranks 1 to 6; rank 7 is drawn as a frame and returns before this table
// is read.
const char* const HONORS[7] = {"東", "南", "西", "北", "中", "發", ""};
// The order must match the colours table in paint_flower, and ranks 5 to 8 restart the printed
// number at 1.
const char* const FLOWERS[8] = {"春", "夏", "秋", "冬", "梅", "兰", "竹", "菊"};

// Glyph outline scaled so its ink box fits the box (keeping its aspect) and
// centred there.
QPainterPath fitted_glyph(const QString& text, const QFont& font, const QRectF& box) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF br = path.boundingRect();
    // A text without ink, such as a space, has an empty box. Returning an empty path avoids
    // dividing by zero below, and the caller then draws nothing.
    if (br.isEmpty()) return {};
    // The tighter direction decides. An ink box of 100 x 120 in a target of 208 x 268 gives
    // min(2.08, 2.23) = 2.08, filling the width and leaving space above and below.
    const double s = std::min(box.width() / br.width(), box.height() / br.height());
    QTransform t;
    // Read from the last call to the first: centre the ink on the origin, scale it, then move it
    // to the box centre. Centring on the ink box rather than the text baseline removes the font's
    // side bearings and ascent from the placement.
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    t.translate(-br.center().x(), -br.center().y());
    return t.map(path);
}

}  // namespace

TileFacePainter::TileFacePainter(const FaceFonts& fonts, const FacePalette& palette)
    : _fonts(fonts), _pal(palette) {}

void TileFacePainter::paint(QPainter& p, const QPointF& origin, const QString& kind) const {
    // A kind is one digit followed by one suit letter, for example "5p". Other input leaves the
    // cell untouched without an error.
    if (kind.size() != 2) return;
    const int rank = kind.at(0).digitValue();
    const QChar suit = kind.at(1);
    // digitValue returns -1 for a character that is not a digit, so this test rejects those as
    // well as 0. It also protects the rank - 1 table lookups; the tighter limits for z and f are
    // tested at the dispatch.
    if (rank < 1 || rank > 9) return;
    p.save();
    p.translate(origin);
    // Set after the translation, so the rectangle is in cell coordinates and strokes cannot run
    // into the neighbouring tile.
    p.setClipRect(QRectF(0, 0, CELL_W, CELL_H));
    p.setRenderHint(QPainter::Antialiasing, true);
    if (suit == u'm') paint_characters(p, rank);
    else if (suit == u'p') paint_dots(p, rank);
    else if (suit == u's') paint_bamboo(p, rank);
    else if (suit == u'z' && rank <= 7) paint_honor(p, rank);
    else if (suit == u'f' && rank <= 8) paint_flower(p, rank);
    // Undoes the translation, clip, pen and brush, so the next cell's origin is again measured
    // from the caller's coordinates.
    p.restore();
}

void TileFacePainter::glyph(QPainter& p, const QString& text, const QFont& font, const QRectF& box,
                            const QColor& col, double outline) const {
    // The box bounds the filled outline, not the stroke, which adds half its width on each side.
    // The lower character of the m suit, fitted to a box ending at y = 324 with a 12-wide stroke,
    // can thus reach 330.
    const QPainterPath path = fitted_glyph(text, font, box);
    p.setBrush(col);
    if (outline > 0) {
        // A thin stroke of the same colour thickens hairlines that would
        // otherwise vanish at river size.
        p.setPen(QPen(col, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawPath(path);
}

// ---------------------------------------------------------------- characters

void TileFacePainter::paint_characters(QPainter& p, int rank) const {
    // The numeral in ink above, 万 in red below. Every numeral is drawn at
    // one size (fitted to 八's box) so 一 stays a single bar, not a slab.
    QFont f = _fonts.serif;
    // The reference and the numeral must use the same pixel size, since the scale measured on one
    // is applied to the other.
    f.setPixelSize(150);
    QPainterPath ref;
    ref.addText(0, 0, f, QStringLiteral("八"));
    const QRectF top_box(20, 16, 216, 160);
    const QRectF rb = ref.boundingRect();
    // The scale comes from the reference glyph alone. Fitting the single bar of rank 1 to the box
    // by itself would stretch it to the full width and thicken it to match.
    const double s = std::min(top_box.width() / rb.width(), top_box.height() / rb.height());
    QPainterPath num;
    num.addText(0, 0, f, QString::fromUtf8(NUMERALS[rank - 1]));
    const QRectF nb = num.boundingRect();
    QTransform t;
    t.translate(top_box.center().x(), top_box.center().y());
    t.scale(s, s);
    // The numeral's own centre is used here, so each one sits in the middle of the box although
    // its scale is borrowed.
    t.translate(-nb.center().x(), -nb.center().y());
    // a stroke around the glyph keeps thin bars visible at river size
    p.setPen(QPen(_pal.ink, 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(_pal.ink);
    // The path is transformed, not the painter, so the pen keeps its 16 units whatever the scale
    // is.
    p.drawPath(t.map(num));

    glyph(p, QStringLiteral("万"), _fonts.serif, QRectF(40, 186, 176, 138), _pal.red, 12.0);
}

// ---------------------------------------------------------------------- dots

void TileFacePainter::dot(QPainter& p, QPointF c, double r, const QColor& col) const {
    // A coin: full disc, an ivory ring, a filled core with an ivory pip.
    p.setPen(Qt::NoPen);
    // Each smaller disc covers the middle of the one before, so the order must go from large to
    // small. The ivory is painted over the disc instead of being cut out, so the ring and pip keep
    // the coin's coverage in the alpha channel.
    p.setBrush(col);
    p.drawEllipse(c, r, r);
    p.setBrush(IVORY);
    p.drawEllipse(c, r * 0.74, r * 0.74);
    p.setBrush(col);
    p.drawEllipse(c, r * 0.58, r * 0.58);
    p.setBrush(IVORY);
    p.drawEllipse(c, r * 0.17, r * 0.17);
}

void TileFacePainter::big_dot(QPainter& p, QPointF c, double r) const {
    // The one-dot: a large medallion of green, red and blue rings with a
    // ring of petals.
    p.setPen(Qt::NoPen);
    p.setBrush(_pal.green);
    p.drawEllipse(c, r, r);
    p.setBrush(IVORY);
    p.drawEllipse(c, r * 0.88, r * 0.88);
    // petals
    p.setBrush(_pal.blue);
    // Twelve petals at steps of 30 degrees. With r = 100 they reach from 57 to 83, inside the
    // ivory band between the red disc at 52 and the green ring at 88. Their centres are about 36
    // apart and their diameter is 26, so they do not touch.
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6.0;
        const QPointF pc = c + QPointF(std::cos(a), std::sin(a)) * (r * 0.7);
        p.drawEllipse(pc, r * 0.13, r * 0.13);
    }
    p.setBrush(_pal.red);
    p.drawEllipse(c, r * 0.52, r * 0.52);
    p.setBrush(IVORY);
    p.drawEllipse(c, r * 0.4, r * 0.4);
    p.setBrush(_pal.green);
    p.drawEllipse(c, r * 0.3, r * 0.3);
    p.setBrush(IVORY);
    p.drawEllipse(c, r * 0.1, r * 0.1);
}

void TileFacePainter::paint_dots(QPainter& p, int rank) const {
    const QColor& B = _pal.blue;
    const QColor& R = _pal.red;
    const QColor& G = _pal.green;
    switch (rank) {
    // (128, 170) is the middle of the cell; the layouts below are placed around it.
    case 1: big_dot(p, {128, 170}, 100); break;
    case 2:
        dot(p, {128, 96}, 62, G);
        dot(p, {128, 244}, 62, B);
        break;
    case 3:
        dot(p, {66, 72}, 46, B);
        dot(p, {128, 170}, 46, R);
        dot(p, {190, 268}, 46, G);
        break;
    case 4:
        dot(p, {74, 102}, 50, B);
        dot(p, {182, 102}, 50, G);
        dot(p, {74, 238}, 50, G);
        dot(p, {182, 238}, 50, B);
        break;
    case 5:
        dot(p, {68, 78}, 44, B);
        dot(p, {188, 78}, 44, G);
        dot(p, {128, 170}, 44, R);
        dot(p, {68, 262}, 44, G);
        dot(p, {188, 262}, 44, B);
        break;
    case 6:
        dot(p, {76, 64}, 40, G);
        dot(p, {180, 64}, 40, G);
        dot(p, {76, 178}, 40, R);
        dot(p, {180, 178}, 40, R);
        dot(p, {76, 276}, 40, R);
        dot(p, {180, 276}, 40, R);
        break;
    case 7:
        // The upper three descend by 30 for each 72 to the right, which puts their centres 78
        // apart, clear of the 64 diameter. They are smaller than the lower four so that the
        // slanted row fits above them.
        dot(p, {56, 52}, 32, G);
        dot(p, {128, 82}, 32, G);
        dot(p, {200, 112}, 32, G);
        dot(p, {80, 190}, 38, R);
        dot(p, {176, 190}, 38, R);
        dot(p, {80, 282}, 38, R);
        dot(p, {176, 282}, 38, R);
        break;
    case 8:
        // Rows lie 77 apart for coins 72 across, leaving gaps of 5; the last coin ends at 285 + 36
        // = 321. The values are written as doubles because braces do not accept a narrowing
        // conversion from an int variable.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 2; ++col) dot(p, {col ? 180.0 : 76.0, 54.0 + row * 77.0}, 36, B);
        break;
    case 9:
        for (int row = 0; row < 3; ++row) {
            const QColor& c = row == 0 ? B : row == 1 ? R : G;
            // Columns lie 72 apart for a diameter of 68, so a radius of 36 or more would make
            // neighbours touch.
            for (int col = 0; col < 3; ++col) dot(p, {56.0 + col * 72.0, 66.0 + row * 104.0}, 34, c);
        }
        break;
    default: break;
    }
}

// -------------------------------------------------------------------- bamboo

void TileFacePainter::stick(QPainter& p, QPointF c, double len, double angle_deg,
                            const QColor& col) const {
    // A bamboo stick of three segments: each segment a slightly waisted bar,
    // the joints drawn as wider knuckles, a pale stripe down the middle.
    const double w = 36.0;
    p.save();
    // Translating before rotating turns the stick about its own centre. Positive angles turn
    // clockwise on screen, moving the upper end to the right.
    p.translate(c);
    p.rotate(angle_deg);
    const double seg = len / 3.0;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // The inset of 3 at both ends leaves a gap of 6 between segments, which the 7-high knuckle
        // then covers.
        const double y0 = -len / 2 + i * seg + 3.0;
        const double y1 = -len / 2 + (i + 1) * seg - 3.0;
        QPainterPath sp;
        sp.moveTo(-w / 2, y0);
        // The curve goes halfway towards its control point, so the waist is 0.42 w from the
        // middle: about 15 units against 18 at the ends.
        sp.quadTo(-w * 0.34, (y0 + y1) / 2, -w / 2, y1);
        sp.lineTo(w / 2, y1);
        sp.quadTo(w * 0.34, (y0 + y1) / 2, w / 2, y0);
        sp.closeSubpath();
        p.setBrush(col);
        p.drawPath(sp);
    }
    // knuckles between and at the ends
    p.setBrush(col.darker(125));
    // Four knuckles for three segments, because both ends get one. They make the stick about 45
    // wide and 7 longer than len, which the layouts have to allow for.
    for (int i = 0; i <= 3; ++i) {
        const double y = -len / 2 + i * seg;
        p.drawRoundedRect(QRectF(-w * 0.62, y - 3.5, w * 1.24, 7.0), 3.5, 3.5);
    }
    // the stripe
    p.setBrush(IVORY);
    for (int i = 0; i < 3; ++i) {
        const double y0 = -len / 2 + i * seg + 9.0;
        const double y1 = -len / 2 + (i + 1) * seg - 9.0;
        // The stripe is inset by 9 at both ends, so it vanishes once a segment is 18 or shorter,
        // that is for len up to 54. At len 92 it is about 12.7 long.
        if (y1 > y0) p.drawRoundedRect(QRectF(-3.0, y0, 6.0, y1 - y0), 3.0, 3.0);
    }
    p.restore();
}

void TileFacePainter::bird(QPainter& p) const {
    // The one-bamboo: a peacock perched on a bamboo stem, tail fanned down.
    p.setPen(Qt::NoPen);
    // tail feathers with eyes
    for (int i = -3; i <= 3; ++i) {
        // The tail comes first so that the body covers the point where the feathers meet. Seven
        // feathers turn about (128, 178) from -45 to 45 degrees; the middle one reaches down to y
        // = 310.
        p.save();
        p.translate(128, 178);
        p.rotate(i * 15.0);
        QPainterPath feather;
        feather.moveTo(0, 0);
        feather.cubicTo(-20, 40, -18, 100, 0, 132);
        feather.cubicTo(18, 100, 20, 40, 0, 0);
        p.setBrush(_pal.green);
        p.drawPath(feather);
        p.setBrush(IVORY);
        // The eye is drawn in the feather's rotated coordinates, so it stays near the tip at
        // whatever angle the feather has.
        p.drawEllipse(QPointF(0, 108), 11, 13);
        p.setBrush(_pal.blue);
        p.drawEllipse(QPointF(0, 108), 7, 9);
        p.restore();
    }
    // body
    QPainterPath body;
    body.moveTo(128, 80);
    body.cubicTo(170, 92, 168, 170, 132, 196);
    body.cubicTo(100, 170, 92, 110, 128, 80);
    p.setBrush(_pal.blue);
    p.drawPath(body);
    // breast
    QPainterPath breast;
    breast.moveTo(132, 104);
    breast.cubicTo(156, 118, 152, 160, 132, 180);
    breast.cubicTo(120, 160, 118, 124, 132, 104);
    p.setBrush(_pal.red);
    p.drawPath(breast);
    // head and neck
    p.setBrush(_pal.blue);
    // The head reaches down to y = 86, overlapping the top of the body at 80 so that no gap shows
    // at the neck.
    p.drawEllipse(QPointF(124, 66), 20, 20);
    // beak
    QPainterPath beak;
    beak.moveTo(106, 62);
    beak.lineTo(84, 72);
    beak.lineTo(108, 74);
    beak.closeSubpath();
    p.setBrush(_pal.gold);
    p.drawPath(beak);
    // eye
    p.setBrush(IVORY);
    p.drawEllipse(QPointF(118, 62), 6, 6);
    p.setBrush(_pal.ink);
    // The pupil sits one unit left of the eye's centre, towards the beak.
    p.drawEllipse(QPointF(117, 62), 3, 3);
    // crest
    p.setPen(QPen(_pal.red, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        // The bases are 5 apart and the tips 12, so the crest fans out.
        const QPointF base(126 + i * 5, 48);
        const QPointF tip(118 + i * 12, 24);
        p.drawLine(base, tip);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(_pal.red);
    // These centres repeat the tip formula of the lines above; change both together.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(118 + i * 12, 24), 5, 5);
    // wing
    QPainterPath wing;
    wing.moveTo(140, 100);
    wing.cubicTo(176, 120, 176, 160, 146, 182);
    wing.cubicTo(156, 150, 152, 124, 140, 100);
    p.setBrush(_pal.green.darker(120));
    p.drawPath(wing);
}

void TileFacePainter::paint_bamboo(QPainter& p, int rank) const {
    const QColor& G = _pal.green;
    const QColor& R = _pal.red;
    const QColor& B = _pal.blue;
    switch (rank) {
    case 1: bird(p); break;
    case 2:
        // Centres at 98 and 244 with length 128 span 34 to 162 and 180 to 308. The knuckles take
        // 3.5 more at each end, which leaves 11 between the rows.
        stick(p, {128, 98}, 128, 0, G);
        stick(p, {128, 244}, 128, 0, B);
        break;
    case 3:
        stick(p, {128, 98}, 128, 0, G);
        stick(p, {84, 244}, 128, 0, B);
        stick(p, {172, 244}, 128, 0, B);
        break;
    case 4:
        stick(p, {84, 98}, 128, 0, G);
        stick(p, {172, 98}, 128, 0, B);
        stick(p, {84, 244}, 128, 0, B);
        stick(p, {172, 244}, 128, 0, G);
        break;
    case 5:
        stick(p, {58, 98}, 128, 0, G);
        stick(p, {198, 98}, 128, 0, B);
        // The middle stick overlaps both rows in height, so the outer columns stand 70 to either
        // side, more than the knuckle width of about 45.
        stick(p, {128, 170}, 128, 0, R);
        stick(p, {58, 244}, 128, 0, B);
        stick(p, {198, 244}, 128, 0, G);
        break;
    case 6:
        for (int i = 0; i < 3; ++i) {
            stick(p, {60.0 + i * 68.0, 98}, 128, 0, G);
            stick(p, {60.0 + i * 68.0, 244}, 128, 0, B);
        }
        break;
    case 7:
        // Three rows need shorter sticks: at length 92 the first ends at 108 and the next begins
        // at 124, before knuckles.
        stick(p, {128, 62}, 92, 0, R);
        for (int i = 0; i < 3; ++i) {
            stick(p, {60.0 + i * 68.0, 170}, 92, 0, G);
            stick(p, {60.0 + i * 68.0, 276}, 92, 0, B);
        }
        break;
    case 8:
        // The classic M over W: upright sticks at the sides, leaning pairs
        // in the middle.
        stick(p, {32, 98}, 124, 0, G);
        stick(p, {224, 98}, 124, 0, G);
        // With +14 on the left and -14 on the right the upper ends lean inwards, from 94 and 162
        // to about 109 and 147.
        stick(p, {94, 98}, 124, 14, G);
        stick(p, {162, 98}, 124, -14, G);
        stick(p, {32, 244}, 124, 0, B);
        stick(p, {224, 244}, 124, 0, B);
        // The signs are swapped against the upper row, so here the lower ends lean together and
        // the figure is mirrored.
        stick(p, {94, 244}, 124, -14, B);
        stick(p, {162, 244}, 124, 14, B);
        break;
    case 9:
        // Rows lie 106 apart and a stick with its knuckles takes 94 + 7 = 101, leaving 5 between
        // them.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                stick(p, {58.0 + col * 70.0, 64.0 + row * 106.0}, 94, 0,
                      col == 1 ? R : (col == 0 ? G : B));
        break;
    default: break;
    }
}

// ------------------------------------------------------------ winds, dragons

void TileFacePainter::paint_honor(QPainter& p, int rank) const {
    if (rank == 7) {
        // White dragon: an empty blue frame.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(_pal.blue, 14, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The pen straddles the rectangle, so the 14-wide frame covers 29 to 227 across. About 12
        // units stay open between it and the thin inner frame.
        p.drawRect(QRectF(36, 40, 184, 260));
        p.setPen(QPen(_pal.blue, 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(58, 62, 140, 216));
        return;
    }
    // Ranks 1 to 4 fall through to plain ink.
    const QColor col = rank == 5 ? _pal.red : rank == 6 ? _pal.green : _pal.ink;
    glyph(p, QString::fromUtf8(HONORS[rank - 1]), _fonts.serif, QRectF(24, 36, 208, 268), col, 8.0);
}

// ------------------------------------------------------------------- flowers

void TileFacePainter::paint_flower(QPainter& p, int rank) const {
    // The character large in its colour, a small blossom spray below it and
    // the flower's number (1-4 in each set) in the top-left corner.
    static const QColor colours[8] = {
        QColor(0x17, 0x6A, 0x4A), QColor(0xB2, 0x1F, 0x1B), QColor(0xB8, 0x6A, 0x12), QColor(0x1D, 0x4C, 0x96),
        QColor(0xB2, 0x1F, 0x1B), QColor(0x6C, 0x3A, 0x94), QColor(0x17, 0x6A, 0x4A), QColor(0xB8, 0x7A, 0x12)};
    const QColor col = colours[rank - 1];
    glyph(p, QString::fromUtf8(FLOWERS[rank - 1]), _fonts.calligraphy, QRectF(36, 40, 184, 184), col, 4.0);

    // blossom spray: a stem with leaves and a five-petal flower
    p.setPen(QPen(_pal.green, 5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath stem;
    stem.moveTo(70, 312);
    stem.cubicTo(110, 290, 150, 292, 196, 262);
    // Filling has to be off here: glyph leaves its brush set, and drawPath would fill the area
    // between the open curve and its chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);
    p.setPen(Qt::NoPen);
    p.setBrush(_pal.green);
    for (const QPointF& lp : {QPointF(104, 296), QPointF(150, 286)}) {
        p.save();
        p.translate(lp);
        p.rotate(-35);
        // The leaf's centre is 10 above the translated point and its half-length 12, so its lower
        // end overlaps the stem and looks attached.
        p.drawEllipse(QPointF(0, -10), 6, 12);
        p.restore();
    }
    const QPointF fc(196, 262);
    p.setBrush(col);
    for (int i = 0; i < 5; ++i) {
        // Subtracting a quarter turn puts the first petal at the top. Petals 11 in radius lie
        // about 15 apart and therefore merge into one blossom.
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        p.drawEllipse(fc + QPointF(std::cos(a), std::sin(a)) * 13, 11, 11);
    }
    p.setBrush(_pal.gold);
    p.drawEllipse(fc, 7, 7);

    // set number
    QFont nf = _fonts.serif;
    nf.setPixelSize(40);
    // The remainder restarts the count for the second set: rank 4 gives 4, rank 5 gives 1 and rank
    // 8 gives 4. The box sets the final size, as glyph rescales the outline whatever the font's
    // pixel size.
    glyph(p, QString::number((rank - 1) % 4 + 1), nf, QRectF(20, 16, 28, 38), _pal.red);
}

}  // namespace tileart
