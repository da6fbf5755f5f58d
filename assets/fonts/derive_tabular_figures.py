#!/usr/bin/env python3
"""Derives VelmoraFigures-Bold.otf: the figures of Noto Serif CJK SC Bold with
one advance width for every digit (tabular figures).

Qt 6.4 cannot switch on the OpenType feature tnum, and Noto Serif CJK has no
tnum glyphs anyway, so scores, counts and timers use this small font first
and fall back to Noto Serif CJK SC Bold for every other character. Each digit
keeps its own outline, centred in a cell as wide as the widest digit; the
plus, minus and figure space get the same cell so signed numbers line up.

Needs python3-fonttools. Run once; the result is committed:
    python3 derive_tabular_figures.py /usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc
The SIL Open Font License 1.1 of the source font applies to the result.
"""
import sys

from fontTools import subset
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTCollection

SOURCE_FAMILY = "Noto Serif CJK SC"
FAMILY = "Velmora Figures"
DIGITS = "0123456789"
CELL_CHARS = DIGITS + "+-\u2212\u2007"
EXTRA = ".,:%/ "


def main(src, out="VelmoraFigures-Bold.otf"):
    font = next(f for f in TTCollection(src).fonts if f["name"].getDebugName(1) == SOURCE_FAMILY)
    opts = subset.Options()
    opts.layout_features = []
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=[ord(c) for c in CELL_CHARS + EXTRA])
    sub.subset(font)

    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    cff = font["CFF "].cff
    top = cff[cff.fontNames[0]]
    strings = top.CharStrings
    glyph_set = font.getGlyphSet()
    cell = max(hmtx[cmap[ord(c)]][0] for c in DIGITS)
    for ch in CELL_CHARS:
        name = cmap.get(ord(ch))
        if name is None:
            continue
        adv, lsb = hmtx[name]
        shift = (cell - adv) / 2.0
        pen = T2CharStringPen(cell, glyph_set)
        glyph_set[name].draw(TransformPen(pen, (1, 0, 0, 1, shift, 0)))
        cs = pen.getCharString(private=strings[name].private, globalSubrs=strings[name].globalSubrs)
        strings[name] = cs
        hmtx[name] = (cell, int(round(lsb + shift)))

    for rec in font["name"].names:
        if rec.nameID in (1, 16):
            rec.string = FAMILY
        elif rec.nameID == 4:
            rec.string = FAMILY + " Bold"
        elif rec.nameID == 6:
            rec.string = "VelmoraFigures-Bold"
        elif rec.nameID == 3:
            rec.string = "VelmoraFigures-Bold-derived"
    top.FamilyName = FAMILY
    top.FullName = FAMILY + " Bold"
    cff.fontNames = ["VelmoraFigures-Bold"]
    font.save(out)
    print("wrote", out, "cell", cell)


if __name__ == "__main__":
    main(*sys.argv[1:])
