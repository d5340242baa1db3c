#!/usr/bin/python3
"""Builds the two music fonts of the program from the glyph table.

    make_music_fonts.py TABLE BRAVURA.otf PETALUMA.otf OUTDIR

writes OUTDIR/CorvantGlyphs.ttf (glyphs from Bravura) and
OUTDIR/CorvantGlyphsJazz.ttf (glyphs from Petaluma, Bravura where Petaluma
has none) and OUTDIR/music-fonts-report.txt (the codes whose jazz glyph is a
stand-in). Needs python3-fontforge and python3-fonttools (Debian).

Every glyph is reachable by its byte code in three ways: the code point of
the same number (Latin-1), the character that byte stands for in the ANSI
code pages (Windows-1252 first, then Windows-1251 where that character is
still free), and the private-use code point U+F000 + code that symbol fonts
use.
"""

import math
import os
import sys

import fontforge
from fontTools.ttLib import TTFont

UNITS_PER_EM = 1200
STAFF_SPACE = 350          # font units; 7/24 em, the staff space at 18 pt and 17.5 tenths of a mm
BLACK_HEAD = 0xE0A4        # each source is scaled so that its black note head is one staff space high
ASCENT = 1650
DESCENT = 550              # ascent + descent = 2200: the brace of 1000 units fills 1/2.2 of the cell
AVERAGE_WIDTH = 786        # cell / 2.8, so a font width given per character stretches as a brace transform does

FACES = [
    # file name, family, PostScript name, source index
    ("CorvantGlyphs.ttf", "Corvant Glyphs", "CorvantGlyphs", 0),
    ("CorvantGlyphsJazz.ttf", "Corvant Glyphs Jazz", "CorvantGlyphsJazz", 1),
]

COPYRIGHT = [
    "Copyright (c) 2019, Steinberg Media Technologies GmbH. Modified Version.",
    "Copyright (c) 2018-2019, Steinberg Media Technologies GmbH. Modified Version.",
]
LICENCE = ("This Font Software is licensed under the SIL Open Font License, Version 1.1. "
           "See OFL.txt beside the font.")


class Row:
    def __init__(self, code, meaning, source, placement):
        self.code = code
        self.meaning = meaning
        self.alias = None
        self.components = []    # (code point, scale)
        if source.startswith("="):
            self.alias = int(source[1:])
        else:
            for part in source.split("+"):
                point, _, scale = part.partition("*")
                self.components.append((int(point, 16), float(scale) if scale else 1.0))
        self.placement = {}
        for token in placement.split():
            key, _, value = token.partition("=")
            self.placement[key] = value
        self.gid = int(self.placement["gid"]) if "gid" in self.placement else None

    @property
    def name(self):
        return "c%03d" % self.code


def read_table(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise SystemExit("%s:%d: expected 4 tab-separated fields" % (path, number))
            code = int(fields[0])
            if not 1 <= code <= 255:
                raise SystemExit("%s:%d: code out of range" % (path, number))
            rows.append(Row(code, fields[1], fields[2], fields[3]))
    codes = [r.code for r in rows]
    if len(codes) != len(set(codes)):
        raise SystemExit("%s: a code appears twice" % path)
    return rows


class TransformPen:
    """Passes outlines on to a fontforge pen through an affine map."""

    def __init__(self, pen, sx, sy, dx, dy):
        self.pen, self.sx, self.sy, self.dx, self.dy = pen, sx, sy, dx, dy

    def _map(self, p):
        return (p[0] * self.sx + self.dx, p[1] * self.sy + self.dy)

    def moveTo(self, p):
        self.pen.moveTo(self._map(p))

    def lineTo(self, p):
        self.pen.lineTo(self._map(p))

    def curveTo(self, *points):
        self.pen.curveTo(*[self._map(p) for p in points])

    def qCurveTo(self, *points):
        self.pen.qCurveTo(*[self._map(p) if p is not None else None for p in points])

    def closePath(self):
        self.pen.closePath()

    def endPath(self):
        self.pen.endPath()


def source_glyph(fonts, preferred, point):
    """The glyph of a code point, from the preferred source, else the first that has it."""
    order = [preferred] + [i for i in range(len(fonts)) if i != preferred]
    for i in order:
        try:
            glyph = fonts[i][point]
        except (TypeError, ValueError, KeyError):
            continue
        if glyph.isWorthOutputting():
            return glyph, i
    raise SystemExit("no source has the glyph U+%04X" % point)


def box_of(glyph):
    xmin, ymin, xmax, ymax = glyph.boundingBox()
    return xmin, ymin, xmax, ymax


def source_scale(source):
    xmin, ymin, xmax, ymax = source[BLACK_HEAD].boundingBox()
    return STAFF_SPACE / (ymax - ymin)


def build_glyph(font, row, sources, preferred):
    """Draws the components of a row into a new glyph; returns the stand-in flag."""
    glyph = font.createChar(-1, row.name)
    pen = glyph.glyphPen()
    x = 0.0
    stand_in = False
    parts = []
    for point, scale in row.components:
        src, used = source_glyph(sources, preferred, point)
        stand_in |= used != preferred
        parts.append((src, scale * source_scale(sources[used])))
    # Natural size and placement of the whole.
    boxes = []
    for src, scale in parts:
        s = scale
        xmin, ymin, xmax, ymax = box_of(src)
        boxes.append((x + xmin * s, ymin * s, x + xmax * s, ymax * s))
        x += src.width * s
    advance = x
    xmin = min(b[0] for b in boxes)
    ymin = min(b[1] for b in boxes)
    xmax = max(b[2] for b in boxes)
    ymax = max(b[3] for b in boxes)
    place = row.placement
    sx = sy = 1.0
    dx = dy = 0.0
    if "fit" in place:
        w, h = (float(v) for v in place["fit"].split("x"))
        sx = w / (xmax - xmin)
        sy = h / (ymax - ymin)
        dx = -xmin * sx
        dy = -(ymin + ymax) / 2 * sy
        advance = w
    else:
        if "height" in place:
            sx = sy = float(place["height"]) * STAFF_SPACE / (ymax - ymin)
            advance *= sx
        if "vcenter" in place:
            dy = -(ymin + ymax) / 2 * sy
        elif "bottom" in place:
            dy = -ymin * sy
        if "y" in place:
            dy += float(place["y"]) * STAFF_SPACE
    x = 0.0
    for src, scale in parts:
        s = scale
        src.draw(TransformPen(pen, s * sx, s * sy, x * sx + dx, dy))
        x += src.width * s
    pen = None
    glyph.width = int(round(advance))
    glyph.round()
    return stand_in


def code_points(code):
    """Code points under which the glyph of a byte code is found."""
    points = [code, 0xF000 + code]
    for page in ("cp1252", "cp1251"):
        try:
            ch = bytes([code]).decode(page)
        except UnicodeDecodeError:
            continue
        if ord(ch) not in points:
            points.append(ord(ch))
    return points


def assign_code_points(rows):
    """Code point lists per row name; a code point goes to the first byte that claims it
    (Latin-1 and private use first, then Windows-1252, then Windows-1251)."""
    taken = {}
    result = {}
    by_code = {r.code: r for r in rows}
    for rank in range(4):
        for row in rows:
            points = code_points(row.code)
            if rank >= len(points):
                continue
            point = points[rank]
            if point in taken:
                continue
            target = row if row.alias is None else by_code[row.alias]
            taken[point] = target.name
            result.setdefault(target.name, []).append(point)
    return result


def glyph_order(rows):
    real = [r for r in rows if r.alias is None]
    fixed = {r.gid: r.name for r in real if r.gid is not None}
    rest = [r.name for r in real if r.gid is None]
    order = [".notdef"]
    while rest or fixed:
        gid = len(order)
        if gid in fixed:
            order.append(fixed.pop(gid))
        elif rest:
            order.append(rest.pop(0))
        else:
            raise SystemExit("glyph index %d cannot be reached" % min(fixed))
    return order


def make_face(rows, sources, preferred, family, psname, copyright_text, out_path):
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.ascent = UNITS_PER_EM * 3 // 4   # the em square; the line metrics follow below
    font.descent = UNITS_PER_EM // 4
    font.fontname = psname
    font.familyname = family
    font.fullname = family
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = copyright_text
    font.appendSFNTName("English (US)", "License", LICENCE)
    font.appendSFNTName("English (US)", "License URL", "https://openfontlicense.org")
    font.os2_winascent_add = False
    font.os2_windescent_add = False
    font.os2_typoascent_add = False
    font.os2_typodescent_add = False
    font.hhea_ascent_add = False
    font.hhea_descent_add = False
    font.os2_winascent = ASCENT
    font.os2_windescent = DESCENT
    font.os2_typoascent = ASCENT
    font.os2_typodescent = -DESCENT
    font.os2_typolinegap = 0
    font.hhea_ascent = ASCENT
    font.hhea_descent = -DESCENT
    font.hhea_linegap = 0
    font.os2_use_typo_metrics = True
    font.os2_fstype = 0

    notdef = font.createChar(-1, ".notdef")
    notdef.width = STAFF_SPACE

    stand_ins = []
    for row in rows:
        if row.alias is None and build_glyph(font, row, sources, preferred):
            stand_ins.append(row)
    points = assign_code_points(rows)
    for name, plist in points.items():
        glyph = font[name]
        glyph.unicode = plist[0]
        glyph.altuni = tuple((p, -1, 0) for p in plist[1:])

    tmp_path = out_path + ".tmp.ttf"
    font.generate(tmp_path, flags=("opentype", "omit-instructions"))
    font.close()

    tt = TTFont(tmp_path)
    for tag in list(tt.keys()):
        if tag in ("hdmx", "LTSH", "VDMX", "FFTM", "GDEF", "GPOS", "GSUB", "DSIG"):
            del tt[tag]
        else:
            tt[tag]  # decompile before the glyph order changes
    order = glyph_order(rows)
    current = tt.getGlyphOrder()
    if set(order) - set(current):
        raise SystemExit("glyphs lost: %s" % sorted(set(order) - set(current)))
    order += [name for name in current if name not in order]  # .null and the like
    tt.setGlyphOrder(order)
    if "glyf" in tt:
        tt["glyf"].glyphOrder = order
    tt["OS/2"].xAvgCharWidth = AVERAGE_WIDTH
    tt["head"].created = tt["head"].modified = 0x7C259DC0  # 2000-01-01: reproducible output
    tt.save(out_path)
    os.remove(tmp_path)
    return stand_ins


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    table, bravura_path, petaluma_path, out_dir = argv[1:]
    rows = read_table(table)
    sources = [fontforge.open(bravura_path), fontforge.open(petaluma_path)]
    os.makedirs(out_dir, exist_ok=True)
    report = []
    for file_name, family, psname, preferred in FACES:
        stand_ins = make_face(rows, sources, preferred, family, psname, COPYRIGHT[preferred],
                              os.path.join(out_dir, file_name))
        for row in stand_ins:
            report.append("%s: code %d (%s) taken from the other source" % (family, row.code, row.meaning))
    with open(os.path.join(out_dir, "music-fonts-report.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(report) + ("\n" if report else ""))


if __name__ == "__main__":
    main(sys.argv)
