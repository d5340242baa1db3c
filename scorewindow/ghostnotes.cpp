// Ghosts of notes, rests and what attaches to notes: simplified sketches of
// the page's symbols (music-font glyphs of the renderer, filled rectangles,
// polygons, dots and lines) drawn in the ghost's colour into the ghost image.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/scoretables.h"
#include "model/staff.h"
#include "platform/base/units.h"
#include "render/drawers.h"
#include "render/markdrawers.h"
#include "scorewindow/ghost.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

// Mark types of the notes palette without a name of their own.
constexpr uint8_t itSlide = 29;
// NoteChildren and DrawMark compare ItemType() with these two numbers, so they must stay equal to
// the values the model stores.
constexpr uint8_t itNoteBrackets = 79;

// Counts of a damaged record draw no more than a few dots or strokes.
constexpr int MaxRepeats = 8;

// Flag glyphs of the music font: single flag up and down, inner flags of a
// stack up and down, the last flag of a stack up and down.
constexpr uint8_t FlagUp = '6', FlagDown = '7';
constexpr uint8_t InnerFlagUp = '8', InnerFlagDown = '9';
constexpr uint8_t LastFlagUp = ':', LastFlagDown = ';';
// Other glyphs the note ghosts write.
constexpr uint8_t HarmonicHead = 'e', HarmonicBlackHead = 'f';
constexpr uint8_t FlageoletGlyph = 'g', HalfOpenGlyph = 'h', StoppedGlyph = 'a';
constexpr uint8_t GlissandoUp = 90, GlissandoDown = 91, FallShort = 92, FallLong = 93, LiftGlyph = 94;
constexpr uint8_t UpBowGlyph = 130, DownBowGlyph = 131;
constexpr uint8_t TrillGlyph = 157;
// The string glyphs follow each other from here: string 1 is 148 and string 8 is 155.
constexpr uint8_t FirstStringNumber = 148;

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// The right and bottom edges lie outside, so a point on the border of two touching boxes belongs
// to one of them, and an empty box holds no point.
bool Holds(const TQVPixelRect& r, QPoint p) {
    return p.x() >= r.Left && p.x() < r.Right && p.y() >= r.Top && p.y() < r.Bottom;
}

// The drawing state of one ghost: the window, the frame and its canvas.
struct TNoteGhost {
    // The references are borrowed from DrawNoteGhost, which builds this on its stack for one
    // drawing; nothing here may outlive that call.
    TQVWindow& W;
    TQVGhostFrame& G;
    TQVCanvas& C;
    TQVScore& S;
    int Cx, Cy;

    int U(double k) const { return G.U(k); }

    TQVGhostGlyph Glyph(int fontIndex, uint8_t code, double factor) const {
        return W.GhostGlyph(G, fontIndex, code, factor);
    }
    // Selects the glyph's font to measure it, and leaves it selected.
    int Width(const TQVGhostGlyph& glyph) {
        C.SetFont(glyph.Font);
        return C.GlyphWidth(glyph.Code);
    }
    void Write(const TQVGhostGlyph& glyph, int x, int baseline) { W.WriteGhostGlyph(G, glyph, x, baseline); }
    // A glyph centred on x.
    void WriteCentred(const TQVGhostGlyph& glyph, int x, int baseline) {
        Write(glyph, x - Width(glyph) / 2, baseline);
    }

    void FillRect(int left, int top, int right, int bottom) {
        // The solid brush stays set after a fill. Code that wants an outline has to set a clear
        // brush again first.
        C.SetBrush(G.Color);
        C.FillRect(left, top, right, bottom);
    }
    void FillPolygon(const std::vector<TQVPointF>& points) {
        C.SetBrush(G.Color);
        C.FillPolygon(points);
    }
    // A filled dot 3 units across, from 1 unit before to 2 units after (x, y).
    void Dot(int x, int y) {
        C.SetBrush(G.Color);
        C.FillEllipse(x - U(1), y - U(1), x + U(2), y + U(2));
    }
    // A scaled width can round down to 0 at a small zoom; the lower limit of 1 keeps lines
    // visible.
    void Pen(double width) { C.SetPen(G.Color, std::max(1.0, width)); }

    TQVFont TextFont(const std::string& name, size_t role, int styleBits, double factor) const {
        TQVFont font;
        const auto& fonts = S.TextFonts();
        // The mark's own face wins, then the score's font for the role, and Times New Roman when
        // the role lies beyond the list.
        font.Name = !name.empty()         ? name
                    : role < fonts.size() ? fonts[role].Name
                                          : std::string("Times New Roman");
        font.Size = G.FontSize(factor);
        font.SetStyleBits(styleBits);
        font.Color = G.Color;
        return font;
    }
    void Text(const TQVFont& font, const std::string& text, int x, int top) {
        W.WriteGhostText(G, font, text, x, top);
    }
    QSize TextSize(const TQVFont& font, const std::string& text) {
        C.SetFont(font);
        return {C.TextWidth(text), C.TextHeight(text)};
    }

    // Score values: the extra stem length (eighths), the stem width in
    // pixels, the accidental gap in pixels, the grace-note size factor.
    int ExtraStem() const { return S.Settings().I16(ScoreRec::StemLengthOffset); }
    int StemWidth() const {
        const int eighths = S.Settings().U16(ScoreRec::StemEighths);
        if (eighths == 0) return 1;
        // The divisor joins 100 for the zoom, 8 for the eighths and 100 for the system scale. 6
        // eighths at zoom 200 and a scale of 100 give 1.5, rounded to 2 pixels.
        return std::max(1, RoundI(G.Zoom * eighths * G.SystemScale / 80000.0));
    }
    // 800 is 100 for the zoom times 8 for the eighths: a setting of 12 at zoom 200 gives 3 pixels.
    // The integer division cuts off the rest.
    int AccidentalGap() const { return S.Settings().U16(ScoreRec::AfterSymbols) * G.Zoom / 800; }
    double GraceFactor() const {
        // A factor of zero or below would make grace notes vanish, so it counts as full size.
        const double f = S.Settings().Double(ScoreRec::MusicFontFactor);
        return f > 0 ? f : 1;
    }
};

// The note under the mouse, when the score item under the mouse point is a
// note (or, where asked, an accidental) and its layout item was found.
struct TOverNote {
    // Null means that there is no note under the mouse. Rect is then empty and StemUp still true,
    // so callers test Item before they use either.
    const TQVCalcItem* Item = nullptr;
    bool Accidental = false;
    bool StemUp = true;
    TQVPixelRect Rect; // document pixels
};

// Combines two searches: the item exactly at the mouse point, and the nearest note whose box may
// hold the mouse. The score must exist, because the stem direction is read through it.
TOverNote FindOverNote(TQVWindow& w, bool accidentals) {
    TOverNote over;
    TQVItem* at = w.GetItemAtPoint(w.FDragPoint);
    const TQVCalcItem* item = nullptr;
    // When the caller asks for accidentals and one is hit, its own layout item is used. If that
    // lookup finds nothing, the result stays empty and there is no second try with the nearest
    // note.
    if (at && accidentals && at->ItemType() == itAccidental && w.FMouseColumnLayout) {
        item = w.FindItemLayout(w.FMouseColumnLayout, at);
        over.Accidental = item != nullptr;
    } else if (TQVCalcItem* nearest = w.FindNearestNote()) {
        // The hit test answers the measure's own entry over much of the
        // measure: the note's box holding the mouse counts as well.
        // A head's box is at least a space high.
        TQVPixelRect box = w.CalcItemRect(*nearest, nearest->Rect, true);
        const int space = w.GetStaffSpacePixels(nearest->Row);
        // Grows a flat box to one space around its middle. With a space of 8, a box from 100 to
        // 104 becomes 98 to 106, which is easier to hit.
        if (box.Bottom - box.Top < space) {
            const int middle = (box.Top + box.Bottom) / 2;
            box.Top = middle - space / 2;
            box.Bottom = box.Top + space;
        }
        if (at == nearest->Item || Holds(box, w.FDragPoint)) item = nearest;
    }
    if (!item) return over;
    over.Item = item;
    // The box is computed afresh for the result, so the height added for the hit test does not
    // reach the anchors. Adding the page's place then turns page positions into document
    // positions.
    TQVPixelRect r = w.CalcItemRect(*item, item->Rect, false);
    if (const TQVPagePlace* place = w.PagePlace(w.ItemPageIndex(*item)))
        r = {r.Left + place->Left, r.Top + place->Top, r.Right + place->Left, r.Bottom + place->Top};
    over.Rect = r;
    // An item that is not a note, such as an accidental, leaves StemUp at true.
    if (const auto* note = dynamic_cast<const TQVNote*>(item->Item))
        over.StemUp = note->IsStemUp(w.Score()->GetEffectiveViewStyle());
    return over;
}

// Where a mark placed over a note goes: below the note plus one space for
// stem up, above it less one space for stem down; else the mouse point.
void AnchorBesideNote(TNoteGhost& g, const TOverNote& over) {
    // Without a note the whole anchor becomes the mouse point. With one, y alone is replaced, and
    // x stays as the frame brought it.
    if (!over.Item) {
        g.G.Anchor = g.G.Mouse;
        return;
    }
    g.G.Anchor.setY(over.StemUp ? over.Rect.Bottom + g.G.Space : over.Rect.Top - g.G.Space);
}

// Tremolo strokes: count strokes of 2 units' width, each rising 3 units
// over 6 units from x (half a unit in from both ends), the first starting
// at y, each next one 3 units lower.
void TremoloStrokes(TNoteGhost& g, int count, int x, int y) {
    g.Pen(g.U(2));
    // The half-unit inset leaves room at both ends for the thickness of the 2-unit pen.
    const int h = g.U(0.5);
    for (int i = 0; i < std::min(count, MaxRepeats); ++i) {
        // The step down equals the rise of a stroke, so each stroke ends on the right at the
        // height where the one before it began on the left.
        const int y0 = y + i * g.U(3);
        g.C.Line(x + h, y0, x + g.U(6) - h, y0 - g.U(3));
    }
}

// The hand arrow: a vertical line from top to bottom at x with its head at
// the lower end (down) or the upper one.
void HandArrow(TNoteGhost& g, int x, int top, int bottom, bool down) {
    g.Pen(g.U(1));
    g.C.Line(x, top, x, bottom);
    const double a = g.U(4);
    if (down)
        g.C.Polyline({{double(x - g.U(4)), bottom - a},
                      {double(x), double(bottom)},
                      {double(x + g.U(4)), bottom - a}});
    else
        g.C.Polyline(
            {{double(x - g.U(4)), top + a}, {double(x), double(top)}, {double(x + g.U(4)), top + a}});
}

// The glissando, fall and lift glyphs with their baselines below cy (a
// negative offset lies above).
struct TSlideGlyph {
    uint8_t Code = 0;
    int Baseline = 0;
};

TSlideGlyph SlideGlyph(const TNoteGhost& g, const TQVMark& mark) {
    const bool flag = (mark.Data().U8(MarkRec::ViewFlags) & 1) != 0;
    switch (mark.ItemType()) {
    case itGlissando:
        // The flag reverses the direction: value 1 with the flag and value 0 without it both give
        // the rising glyph, and the two mixed cases give the falling one.
        if ((mark.Value() != 0) == flag) return {GlissandoUp, -g.U(4)};
        return {GlissandoDown, g.U(6)};
    case itFall:
        return mark.Value() == 0 ? TSlideGlyph{FallShort, -g.U(4)} : TSlideGlyph{FallLong, g.U(6)};
    // The callers pass glissando, fall and lift, so what remains here is the lift.
    default:
        return {LiftGlyph, g.U(7)};
    }
}

uint8_t HiHatGlyph(uint8_t type) {
    return type == itOpenHiHat ? FlageoletGlyph : type == itHalfOpenHiHat ? HalfOpenGlyph : StoppedGlyph;
}

// Stem direction of the note ghost.
bool GhostStemUp(TQVWindow& w, const TQVGhostFrame& ghost, const TQVNote& note) {
    // The rules are tried in order, and the first that fits decides: grace notes point up, a staff
    // with several voices goes by the voice, tablature goes by the string line, and other notes go
    // by their height on the staff.
    if (note.FGraceRequest & 1) return true;
    const TQVScore& score = *w.Score();
    if (const TQVPiece* piece = score.GetPiece(w.FMousePiece))
        if (const TQVPart* part = piece->GetPart(w.FMousePart))
            if (const TQVMeasure* measure = part->GetMeasure(w.FMouseMeasure);
                measure && measure->IsMultiVoiceStaff(w.FMouseStaff))
                return w.FCursorVoice == 0;
    if (ghost.Tablature) return w.FGhostLine < 4;
    const int p = note.FFixedLine != 0 ? note.FFixedLine : w.FGhostLine + 35;
    if (p < 41) return true;
    // From 41 upwards the two head styles that DrawNote draws as bars still keep their stem up.
    const uint8_t head = note.Data().U8(NoteRec::HeadStyle);
    return head == 2 || head == 4;
}

// The stem length of a note in eighths of a sixth of a space: its own
// length plus an eighth of the score's extra length.
double StemSixths(const TNoteGhost& g, const TQVNote& note) {
    // A stem length of 20 and an extra length of 8 give 21. The callers scale the sum themselves:
    // DrawNote multiplies by space / 6, DrawGraceNote by space / 8.
    return note.Data().U8(NoteRec::StemLength) + g.ExtraStem() / 8.0;
}

// Flags at the stem's end x, y (the top end for stem up, the bottom one for
// stem down): one flag glyph for an eighth, else the inner flags and the
// last flag one step further each.
void Flags(TNoteGhost& g, const TQVNote& note, int fontIndex, double factor, int x, int y, bool up,
           bool grace) {
    const uint16_t duration = note.Duration();
    // Durations halve from 512 for a whole note, so 128 is a quarter, and from there up there are
    // no flags.
    if (duration >= 128) return;
    if (duration == 64) {
        g.Write(g.Glyph(fontIndex, up ? FlagUp : FlagDown, factor), x, y);
        return;
    }
    const TQVGhostGlyph inner = g.Glyph(fontIndex, up ? InnerFlagUp : InnerFlagDown, factor);
    // Flags lie 4 units apart, plus the spacing that the glyph asks for; grace notes leave that
    // extra out.
    const int step = g.U(4) + (grace ? 0 : inner.FlagSpacing);
    // The glyph's FlagCount is taken off the number of inner flags, never going below zero. With 2
    // extra flags and a FlagCount of 0, two inner flags are written at steps 0 and 1 and the last
    // flag at step 2.
    const int n = std::max(0, note.ExtraFlags() - inner.FlagCount);
    // The stack grows from the stem's end back towards the head: downwards for stem up, upwards
    // for stem down.
    const int dir = up ? 1 : -1;
    for (int i = 0; i < n; ++i)
        g.Write(inner, x, y + dir * i * step);
    g.Write(g.Glyph(fontIndex, up ? LastFlagUp : LastFlagDown, factor), x, y + dir * n * step);
}

// Accidental children right-aligned at x.
void Accidentals(TNoteGhost& g, const TQVNote& note, int fontIndex, double factor, int x) {
    // Other children are passed over here; NoteChildren draws them. The width is measured first,
    // because the glyph has to end at x while Write takes its left edge.
    for (int i = 0; i < note.GetChildCount(); ++i) {
        const auto* mark = dynamic_cast<const TQVMark*>(note.GetChild(i));
        if (!mark || mark->ItemType() != itAccidental) continue;
        const TQVGhostGlyph glyph = g.Glyph(fontIndex, AccidentalGlyph(mark->Value()), factor);
        g.Write(glyph, x - g.Width(glyph), g.Cy);
    }
}

// Augmentation dots: count + 1 dots from x, 5 units apart.
void Dots(TNoteGhost& g, const TQVMark& mark, int x, int y) {
    // The stored value counts from zero: 0 is one dot, 1 is two.
    for (int i = 0; i < std::min<int>(mark.ValueWord() + 1, MaxRepeats); ++i)
        g.Dot(x + i * g.U(5), y);
}

// The score's default stem length beyond the head, in pixels at the zoom.
int StemBeyond(const TNoteGhost& g) {
    return g.S.Settings().I32(ScoreRec::StemLength) * g.G.Zoom / 100;
}

// The children of a note other than its accidentals, in child order.
void NoteChildren(TNoteGhost& g, const TQVNote& note, bool up) {
    // Child types without a case, accidentals among them, draw nothing here. DrawNote has already
    // written the accidentals through their own function.
    const int cx = g.Cx, cy = g.Cy;
    const int side = up ? 1 : -1; // below the note for stem up
    const int space = g.G.Space;
    for (int i = 0; i < note.GetChildCount(); ++i) {
        const TQVItem* child = note.GetChild(i);
        if (!child) continue;
        // Null for children that are not marks, such as a liga. The cases that read mark data test
        // it first.
        const auto* mark = dynamic_cast<const TQVMark*>(child);
        const uint8_t type = child->ItemType();
        const int font = mark ? mark->Data().U8(MarkRec::SymbolSet) : 0;
        switch (type) {
        case itSlide:
            g.Pen(1);
            g.C.Line(cx + g.U(8), cy, cx + g.U(18), cy);
            break;
        case itLiga: {
            const uint8_t flags = child->Data().U8(LigaRec::Flags);
            // The curve starts as one below the head, bulging downwards. Flag value 1 turns it
            // over to lie above the head.
            int x0 = cx + g.U(4), y = cy + g.U(4), bulge = g.U(4);
            if (flags == 1) {
                y = cy - g.U(4);
                bulge = -bulge;
            } else if (flags != 0) {
                // For other flag values the curve moves to the stem's end, 4 units beyond the
                // default stem length, bulging away from the note, and starts 2 units further
                // left.
                const int beyond = StemBeyond(g) + g.U(4);
                y = up ? cy - beyond : cy + beyond;
                if (up) bulge = -bulge;
                x0 -= g.U(2);
            }
            const int x1 = x0 + g.U(10);
            g.Pen(g.U(1));
            g.C.PolyBezier({{double(x0), double(y)},
                            {double(x0 + g.U(1)), double(y + bulge)},
                            {double(x1 - g.U(1)), double(y + bulge)},
                            {double(x1), double(y)}});
            break;
        }
        case itDots:
            if (mark) Dots(g, *mark, cx + space, cy);
            break;
        case itHarmonicHead:
            // Two spaces above the head, whichever way the stem points.
            g.WriteCentred(g.Glyph(font, FlageoletGlyph, 18), cx, cy - 2 * space);
            break;
        case itGlissando:
        case itFall:
        case itLift:
            if (mark) {
                const TSlideGlyph s = SlideGlyph(g, *mark);
                // A lift leads into the note and stands to its left; a glissando or fall leaves
                // the note and stands to its right.
                g.Write(g.Glyph(font, s.Code, 18), type == itLift ? cx - g.U(12) : cx + g.U(5),
                        cy + s.Baseline);
            }
            break;
        case itTuplet:
            if (mark) {
                const int n = mark->Value();
                // The count alone, or with the score's tuplet format on, the count, a colon and
                // the base that GetTupletBase returns for it.
                std::string text = std::to_string(n);
                if (g.S.FTupletFormat)
                    text += ":" + std::to_string(GetTupletBase(n, mark->Data().U8(MarkRec::SecondValue)));
                const TQVFont f = g.TextFont(mark->Text, 6, mark->Data().U8(MarkRec::FontStyle), 7);
                const QSize size = g.TextSize(f, text);
                // Half the text height is added to the stem length so that the text's near edge,
                // not its middle, lies at the stem's end.
                const int beyond = RoundI(StemSixths(g, note) * g.G.Zoom / 100.0) + size.height() / 2;
                const int middle = up ? cy - beyond : cy + beyond;
                g.Text(f, text, cx + g.U(2), middle - size.height() / 2);
                if (g.S.FTupletBracket) {
                    // Hooks at both ends, their legs pointing towards the note.
                    const int left = cx - g.U(2), right = cx + g.U(4) + size.width();
                    // The legs point back to the note: down when the text is above it, up when it
                    // is below.
                    const int t = g.U(1), leg = up ? g.U(4) : -g.U(4), arm = g.U(2);
                    const int y0 = middle, y1 = middle + (up ? t : -t);
                    // Each hook is one filled outline, a 2-unit arm along the top and a leg 1 unit
                    // wide. The second mirrors the first at the right end.
                    g.FillPolygon({{double(left), double(y0)},
                                   {double(left + arm), double(y0)},
                                   {double(left + arm), double(y1)},
                                   {double(left + t), double(y1)},
                                   {double(left + t), double(middle + leg)},
                                   {double(left), double(middle + leg)}});
                    g.FillPolygon({{double(right), double(y0)},
                                   {double(right - arm), double(y0)},
                                   {double(right - arm), double(y1)},
                                   {double(right - t), double(y1)},
                                   {double(right - t), double(middle + leg)},
                                   {double(right), double(middle + leg)}});
                }
            }
            break;
        case itArticulation:
            if (mark)
                g.Write(g.Glyph(font, MarkGlyph(type, mark->Value()), 18), cx - g.U(4), cy + side * g.U(9));
            break;
        case itOpenHiHat:
        case itHalfOpenHiHat:
        case itStopped:
            g.WriteCentred(g.Glyph(font, HiHatGlyph(type), 18), cx, cy + side * 2 * space);
            break;
        case itStaccato:
            g.Dot(cx, cy + side * g.U(7));
            break;
        case itPortamento: {
            // The bar is 2 units thick and drawn from its top edge, so it covers 8 to 10 units
            // below the centre for stem up and 9 to 7 units above it for stem down.
            const int top = up ? cy + g.U(8) : cy - g.U(9);
            g.FillRect(cx - g.U(4), top, cx + g.U(4), top + g.U(2));
            break;
        }
        case itTremolo:
            if (mark) {
                // The strokes follow the stem: right of the centre and above it for stem up, left
                // and below for stem down.
                if (up)
                    TremoloStrokes(g, mark->ValueWord(), cx, cy - g.U(12));
                else
                    TremoloStrokes(g, mark->ValueWord(), cx - g.U(6), cy + g.U(12));
            }
            break;
        case itHandDirection:
            if (mark) {
                const int length = g.G.Zoom * 12 / 100;
                // The arrow is centred 12 units from the head, on the side away from the stem.
                // Adding the full length to the top end keeps an odd length whole: 15 runs from -7
                // to +8.
                const int centre = up ? cy + g.U(12) : cy - g.U(12);
                HandArrow(g, cx, centre - length / 2, centre - length / 2 + length, mark->Value() != 0);
            }
            break;
        default:
            break;
        }
    }
}

// The head of a drum-map style: its font face, size percent and glyph.
void DrumHead(TNoteGhost& g, int style, int fontIndex, double factor, int& width) {
    // Head styles from 5 up count the entries of the drum map, so style 5 is entry 0.
    const TQVDrumStyle* drum = g.S.GetDrumStyle(style - 5);
    if (!drum) {
        // A style without an entry gets the glyph for a missing drum in the note's own font, and
        // still reports a width for the stem.
        const TQVGhostGlyph glyph = g.Glyph(fontIndex, MissingDrumGlyph, factor);
        width = g.Width(glyph);
        g.Write(glyph, g.Cx - width / 2, g.Cy);
        return;
    }
    TQVGhostGlyph glyph =
        g.Glyph(fontIndex, static_cast<uint8_t>(drum->Data.U16(DrumStyleRec::Glyph) & 0xFF), factor);
    // The style may bring its own face; an empty name keeps the face of the note's font. The size
    // is then scaled by the style's percentage.
    if (!drum->FontName.empty()) glyph.Font.Name = drum->FontName;
    glyph.Font.Size = glyph.Font.Size * drum->Data.U8(DrumStyleRec::SizePercent) / 100;
    // Measured after the face and size have changed, or the head would be off centre. The width
    // goes back to DrawNote, which places stem and accidentals by it.
    width = g.Width(glyph);
    g.Write(glyph, g.Cx - width / 2, g.Cy);
}

void DrawGraceNote(TNoteGhost& g, const TQVNote& note) {
    const int font = note.Data().U8(NoteRec::SymbolSet);
    const double factor = 18 * g.GraceFactor();
    const uint16_t duration = note.Duration();
    const TQVGhostGlyph head = g.Glyph(font, HeadGlyph(duration), factor);
    const int w = g.Width(head);
    // The centre stands for the main note. Bit 2 puts the grace note one space after it, otherwise
    // it ends one space before it.
    const int left = (note.FGraceRequest & 2) ? g.Cx + g.G.Space : g.Cx - g.G.Space - w;
    g.Write(head, left, g.Cy);
    const int right = left + w;
    if (duration < 512) {
        // Divided by 8 where DrawNote divides by 6, so a grace stem is three quarters as long: 24
        // at a space of 8 gives 24 pixels instead of 32.
        const int length = RoundI(StemSixths(g, note) * g.G.Space / 8);
        const int sw = g.StemWidth();
        g.FillRect(right - sw, g.Cy - length, right, g.Cy);
        Flags(g, note, font, factor, right - sw, g.Cy - length, true, true);
        // Bit 4 asks for the stroke through the stem, drawn rising to the right across its middle.
        if (note.FGraceRequest & 4) {
            const int x = right - sw / 2, middle = g.Cy - length / 2;
            g.Pen(g.U(1));
            g.C.Line(x - g.U(4), middle + g.U(2), x + g.U(4), middle - g.U(2));
        }
    }
    Accidentals(g, note, font, factor, left - g.AccidentalGap());
}

void DrawTablatureNote(TNoteGhost& g, const TQVNote& note, bool up) {
    // The digits use the score's first text font. The fret is the window's cursor fret, not a
    // value of the note.
    const TQVFont font = g.TextFont("", 0, 0, 7);
    const std::string text = std::to_string(g.W.FCursorFret);
    const QSize size = g.TextSize(font, text);
    const int left = g.Cx - size.width() / 2, top = g.Cy - size.height() / 2;
    g.Text(font, text, left, top);
    const uint16_t duration = note.Duration();
    // Longer notes than a quarter get a ring round the number when the staff shows durations. The
    // clear brush keeps the ring from covering the digits.
    if (duration > 128 && g.G.Staff && g.G.Staff->ShowDuration()) {
        g.Pen(g.U(0.5));
        g.C.SetBrush(g.G.Color, TQVBrushStyle::Clear);
        g.C.Ellipse(left - g.U(1), top - g.U(1), left + size.width() + g.U(1), top + size.height() + g.U(1));
    }
    if (duration >= 512) return;
    const int length = RoundI(StemSixths(g, note) * g.G.Space / 6);
    const int sw = g.StemWidth();
    const int x = g.Cx - sw / 2;
    // The stem leaves half a space between itself and the digits.
    const int start = up ? top - g.G.Space / 2 : top + size.height() + g.G.Space / 2;
    const int end = up ? start - length : start + length;
    g.FillRect(x, std::min(start, end), x + sw, std::max(start, end));
    if (duration >= 128) return;
    // The loop includes its upper bound, because an eighth has no extra flags but still needs one
    // stroke. The strokes are plain bars, 3 units apart, going back from the stem's end towards
    // the digits.
    for (int i = 0; i <= std::min(note.ExtraFlags(), MaxRepeats); ++i) {
        // FillRect wants the top edge, so for stem down the bar's thickness of 2 units is taken
        // off to keep it within the stem.
        const int y = up ? end + i * g.U(3) : end - i * g.U(3) - g.U(2);
        g.FillRect(x + sw, y, x + sw + g.U(5), y + g.U(2));
    }
}

// A grace note and a tablature note leave early for their own functions. For the rest the head
// comes first, since it settles the box left to right by which stem and accidentals are placed.
void DrawNote(TNoteGhost& g, const TQVNote& note) {
    if (note.FFixedLine != 0 && g.W.FMouseStaffLayout) {
        int top = g.W.EighthUnitsToPixels(g.W.FMouseStaffLayout->Top);
        if (const TQVPagePlace* place = g.W.PagePlace(g.W.FMousePage)) top += place->Top;
        g.G.Anchor.setY(top + (45 - note.FFixedLine) * g.G.Space / 2);
    }
    if (note.FGraceRequest & 1) {
        DrawGraceNote(g, note);
        return;
    }
    const bool up = GhostStemUp(g.W, g.G, note);
    if (g.G.Tablature) {
        DrawTablatureNote(g, note, up);
        return;
    }
    const int cx = g.Cx, cy = g.Cy, space = g.G.Space;
    const int font = note.Data().U8(NoteRec::SymbolSet);
    const uint16_t duration = note.Duration();
    const uint8_t style = note.Data().U8(NoteRec::HeadStyle);

    // The head and its box.
    int left = cx, right = cx;
    if (style == 2) {
        left = cx - g.U(2), right = cx + g.U(2);
        // A slanted bar, 4 units wide and 3 spaces high. With a space of 8, it starts 12 pixels
        // above the centre and ends 12 below.
        const int t = cy - RoundI(1.5 * space), b = t + 3 * space;
        // Without an outline the shape keeps its exact width; a pen line would thicken it.
        g.C.SetPen(g.G.Color, 1, TQVPenStyle::Clear);
        g.FillPolygon({{double(left), double(b)},
                       {double(left), double(t + space / 2)},
                       {double(right), double(t)},
                       {double(right), double(b - space / 2)}});
    } else if (style == 4) {
        left = cx - g.U(4), right = cx;
        const int t = cy - space, b = cy + space;
        const std::vector<TQVPointF> slash{{double(left), double(b)},
                                           {double(right - g.U(2)), double(t)},
                                           {double(right), double(t)},
                                           {double(left + g.U(2)), double(b)}};
        // Up to a quarter the slash is filled, and from a half note on it is an outline, like the
        // heads of ordinary notes.
        if (duration <= 128) {
            g.FillPolygon(slash);
        } else {
            g.Pen(g.U(1));
            g.C.SetBrush(g.G.Color, TQVBrushStyle::Clear);
            g.C.Polygon(slash);
        }
    } else {
        const uint8_t code =
            style == 3 ? (duration >= 129 ? HarmonicHead : HarmonicBlackHead) : HeadGlyph(duration);
        int w = 0;
        // 255 is kept out of the drum range and drawn with the ordinary head, just as style 0 is.
        if (style >= 5 && style != 255) {
            DrumHead(g, style, font, 18, w);
        } else {
            const TQVGhostGlyph head = g.Glyph(font, code, 18);
            w = g.Width(head);
            // Style 1 has no visible head, but its width was measured all the same, so the stem
            // stands where it would with a head.
            if (style != 1) g.Write(head, cx - w / 2, cy);
        }
        left = cx - w / 2, right = left + w;
    }

    // Stem and flags.
    if (duration < 512) {
        const int length = RoundI(StemSixths(g, note) * space / 6);
        const int sw = g.StemWidth();
        g.C.SetPen(g.G.Color, 1, TQVPenStyle::Clear);
        if (up) {
            // Stem up runs along the inside of the head's right edge, stem down along the inside
            // of its left edge. The flags start at the stem's left side in both cases.
            g.FillPolygon({{double(right - sw), double(cy - length)},
                           {double(right), double(cy - length)},
                           {double(right), double(cy)},
                           {double(right - sw), double(cy)}});
            Flags(g, note, font, 18, right - sw, cy - length, true, false);
        } else {
            g.FillPolygon({{double(left), double(cy)},
                           {double(left + sw), double(cy)},
                           {double(left + sw), double(cy + length)},
                           {double(left), double(cy + length)}});
            Flags(g, note, font, 18, left, cy + length, false, false);
        }
    }

    // The accidentals end half a head's width and the score's gap to the left of the centre, so a
    // wider head pushes them further out.
    Accidentals(g, note, font, 18, cx - (right - left) / 2 - g.AccidentalGap());
    NoteChildren(g, note, up);

    // Brackets round the note.
    static const char* const pairs[4][2] = {{"", ""}, {"(", ")"}, {"[", "]"}, {"{", "}"}};
    // Bits 2 and 3 of the byte pick the pair: 0x08 shifted down by 2 is 2, the square brackets. 0
    // means no brackets, so the empty first pair is never written.
    if (const int kind = (note.Data().U8(NoteRec::BeamFlags) >> 2) & 3; kind != 0) {
        TQVFont f = g.TextFont("", 0, 0, 8);
        // Replaces the size TextFont worked out by 8 at the zoom alone.
        f.Size = g.G.Zoom * 8 / 100;
        g.C.SetBrush(g.G.Color, TQVBrushStyle::Clear);
        const int y = cy - space / 2 - g.U(4);
        g.Text(f, pairs[kind][0], cx - space / 2 - g.U(4), y);
        g.Text(f, pairs[kind][1], cx + g.U(1) + space / 2, y);
    }
}

void DrawRest(TNoteGhost& g, const TQVPause& rest) {
    // Bit 1 of the request marks a grace rest, which is shrunk by the score's grace factor but
    // stays at the centre.
    const bool grace = (rest.FGraceRequest & 1) != 0;
    const int duration = rest.Data().U16(RestRec::Duration);
    const TQVGhostGlyph glyph =
        g.Glyph(rest.Data().U8(RestRec::SymbolSet), RestGlyph(duration), grace ? 18 * g.GraceFactor() : 18);
    // A whole rest has its baseline one space above the centre, a half rest on the centre, and
    // shorter ones half a space above it.
    const int baseline = duration == 512 ? g.Cy - g.G.Space : duration == 256 ? g.Cy : g.Cy - g.G.Space / 2;
    g.WriteCentred(glyph, g.Cx, baseline);
    for (int i = 0; i < rest.GetChildCount(); ++i)
        if (const auto* mark = dynamic_cast<const TQVMark*>(rest.GetChild(i));
            mark && mark->ItemType() == itDots)
            Dots(g, *mark, g.Cx + g.G.Space, g.Cy);
}

// A mark on its own; false for types that are not drawn here.
bool DrawMark(TNoteGhost& g, const TQVMark& mark) {
    const uint8_t type = mark.ItemType();
    const int font = mark.Data().U8(MarkRec::SymbolSet);
    const int value = mark.Value();
    const int zoom = g.G.Zoom;
    const int cx = g.Cx, cy = g.Cy;
    // Set ahead of the switch for the cases that write text or glyphs; the ones that fill shapes
    // set a solid brush themselves.
    g.C.SetBrush(g.G.Color, TQVBrushStyle::Clear);
    switch (type) {
    case itDots:
        // Over a note the frame keeps the anchor it came with; elsewhere the ghost goes to the
        // mouse.
        if (!FindOverNote(g.W, false).Item) g.G.Anchor = g.G.Mouse;
        Dots(g, mark, cx + g.G.Space + g.U(2), cy);
        return true;
    case itHarmonicHead: {
        const TOverNote over = FindOverNote(g.W, false);
        if (over.Item)
            g.G.Anchor.setY(over.Rect.Top - 3 * g.G.Space);
        else
            g.G.Anchor = g.G.Mouse;
        g.WriteCentred(g.Glyph(font, FlageoletGlyph, 18), cx, cy);
        return true;
    }
    case itAccidental: {
        if (!FindOverNote(g.W, false).Item) g.G.Anchor = g.G.Mouse;
        const TQVGhostGlyph glyph = g.Glyph(font, AccidentalGlyph(value), 18);
        // Some accidental glyphs have to sit lower than the centre line. Value 5 goes down by a
        // quarter of 6 units, and the values listed from 101 up by 6 or by 3 units.
        int baseline = cy;
        if (value == 5)
            baseline = cy + g.U(6) / 4;
        else if (value == 101 || value == 103 || value == 133 || value == 135 || value == 137)
            baseline = cy + g.U(6);
        else if (value == 102 || value == 104 || value == 134 || value == 136 || value == 138)
            baseline = cy + g.U(3);
        // Right-aligned like the accidentals of a note ghost, with 3 units to spare for the head
        // and then the score's gap.
        const int right = cx - g.U(3) - g.AccidentalGap();
        g.Write(glyph, right - g.Width(glyph), baseline);
        return true;
    }
    case itGlissando:
    case itFall:
    case itLift: {
        const TSlideGlyph s = SlideGlyph(g, mark);
        const TQVGhostGlyph glyph = g.Glyph(font, s.Code, 18);
        const TOverNote over = FindOverNote(g.W, false);
        if (over.Item) {
            // Read before the anchor is overwritten. A glissando or fall moves one space to the
            // right of it, a lift to the left by a space and its own width, so that it ends before
            // the note. The height is the middle of the note's box.
            const int x = g.G.Anchor.x();
            g.G.Anchor = {type == itLift ? x - g.G.Space - g.Width(glyph) : x + g.G.Space,
                          (over.Rect.Top + over.Rect.Bottom) / 2};
        } else {
            g.G.Anchor = g.G.Mouse;
        }
        g.Write(glyph, cx, cy + s.Baseline);
        return true;
    }
    case itNoteBrackets: {
        static const char* const pairs[3][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}};
        // The value indexes the three pairs, so a higher one must leave here. Nothing is drawn,
        // yet the type counts as handled.
        if (value > 2) return true;
        // The only mark that also accepts an accidental under the mouse, since brackets can go
        // round one.
        const TOverNote over = FindOverNote(g.W, true);
        double factor = 8;
        if (over.Item)
            factor = factor * (over.Item->SizePercent ? over.Item->SizePercent : 100) / 100.0;
        else
            g.G.Anchor = g.G.Mouse;
        const TQVFont f = g.TextFont(mark.Text, 0, mark.Data().U8(MarkRec::FontStyle), factor);
        const int h = g.TextSize(f, pairs[value][0]).height();
        int open = cx - g.U(2), close = cx + g.U(2), top = cy - h / 2;
        // Over an item the brackets open up to make room for it. The left one stands 2 units
        // closer for an accidental than for a note.
        if (over.Item) {
            top -= g.U(1);
            open = over.Accidental ? cx - g.U(6) : cx - g.U(8);
            close = cx + g.U(6);
        }
        g.Text(f, pairs[value][0], open, top);
        g.Text(f, pairs[value][1], close, top);
        return true;
    }
    case itTrill: {
        AnchorBesideNote(g, FindOverNote(g.W, false));
        const TQVGhostGlyph glyph = g.Glyph(font, TrillGlyph, 18);
        const int top = cy - zoom * 8 / 100, left = cx - g.Width(glyph) / 2;
        g.Write(glyph, left, top + g.U(12));
        // Values 2, 3 and 4 add a small accidental beside the sign, with the codes 0, 2 and 4.
        if (value >= 2 && value <= 4)
            g.Write(g.Glyph(font, AccidentalGlyph((value - 2) * 2), 11), left + g.U(12), top + g.U(2));
        return true;
    }
    case itTurn:
    case itMordent:
    case itFermata:
    case itArticulation:
    case itBowDirection: {
        AnchorBesideNote(g, FindOverNote(g.W, false));
        const int top = cy - zoom * (type == itArticulation || type == itBowDirection ? 6 : 5) / 100;
        // Bow directions have their own two glyphs, and a value other than 0 or 1 leaves the code
        // at 0. The other types look theirs up by type and value.
        const uint8_t code = type == itBowDirection ? (value == 0   ? UpBowGlyph
                                                       : value == 1 ? DownBowGlyph
                                                                    : 0)
                                                    : MarkGlyph(type, value);
        g.WriteCentred(g.Glyph(font, code, 18), cx, top + g.U(6));
        return true;
    }
    case itOpenHiHat:
    case itHalfOpenHiHat:
    case itStopped:
        AnchorBesideNote(g, FindOverNote(g.W, false));
        g.WriteCentred(g.Glyph(font, HiHatGlyph(type), 18), cx, cy);
        return true;
    case itStaccato:
    case itPortamento: {
        const TOverNote over = FindOverNote(g.W, false);
        if (over.Item) {
            // Moves the anchor from where it already is, by a space and 2 units, down for stem up
            // and up for stem down. The note's box is not used, unlike in AnchorBesideNote.
            const int d = g.G.Space + g.U(2);
            g.G.Anchor.setY(g.G.Anchor.y() + (over.StemUp ? d : -d));
        } else {
            g.G.Anchor = g.G.Mouse;
        }
        if (type == itStaccato) {
            g.C.SetBrush(g.G.Color);
            g.C.FillEllipse(cx - g.U(1), cy - g.U(2), cx - g.U(1) + g.U(3), cy - g.U(2) + g.U(3));
        } else {
            g.FillRect(cx - g.U(4), cy - g.U(1), cx + g.U(4), cy + g.U(1));
        }
        return true;
    }
    case itTremolo: {
        const TOverNote over = FindOverNote(g.W, false);
        // Over a note the anchor is kept and the strokes are set on the side of the stem. Away
        // from one they are centred on the mouse.
        if (!over.Item) {
            g.G.Anchor = g.G.Mouse;
            TremoloStrokes(g, mark.ValueWord(), cx - g.U(6), cy);
        } else if (over.StemUp) {
            TremoloStrokes(g, mark.ValueWord(), cx, cy - g.U(9));
        } else {
            TremoloStrokes(g, mark.ValueWord(), cx - g.U(6), cy + g.U(5));
        }
        return true;
    }
    case itHandDirection:
        AnchorBesideNote(g, FindOverNote(g.W, false));
        HandArrow(g, cx, cy - zoom * 6 / 100, cy + zoom * 6 / 100, value == 1);
        return true;
    case itPedal:
        g.G.Anchor = g.G.Mouse;
        g.WriteCentred(g.Glyph(font, MarkGlyph(type, value), 18), cx,
                       cy - zoom * 6 / 100 + g.U(value == 1 ? 8 : 6));
        return true;
    case itFingering: {
        AnchorBesideNote(g, FindOverNote(g.W, false));
        const std::string text = FingeringText(value);
        // Values from 11 on are letters, with a text font and size of their own, and are set 4
        // units higher than the digits.
        const bool letter = value >= 11;
        const TQVFont f =
            g.TextFont(mark.Text, letter ? 22 : 8, mark.Data().U8(MarkRec::FontStyle), letter ? 9 : 7);
        const int w = g.TextSize(f, text).width();
        g.Text(f, text, cx - w / 2, cy - zoom * 6 / 100 - (letter ? g.U(4) : 0));
        return true;
    }
    case itStringNumber: {
        g.G.Anchor = g.G.Mouse;
        const auto& fonts = g.S.TextFonts();
        // The size follows the score's second text font: at 8, which also serves when the list is
        // too short, 1.7 * 8 = 13.6 is rounded to 14.
        const double factor = Round(1.7 * (fonts.size() > 1 ? fonts[1].Size : 8));
        if (value >= 1 && value <= 8) {
            // The glyph's ink top at cy - Zoom / 100.
            const TQVGhostGlyph glyph =
                g.Glyph(font, static_cast<uint8_t>(FirstStringNumber + value - 1), factor);
            g.C.SetFont(glyph.Font);
            // Ink above the baseline has a negative top, so its negation is the height of the
            // glyph. Putting the baseline that far down lines the digits up by their tops,
            // whatever their shapes.
            const int ascent = RoundI(-g.C.GlyphInkF(glyph.Code).Top);
            g.WriteCentred(glyph, cx, cy - zoom / 100 + ascent);
        }
        return true;
    }
    case itLegato: {
        g.G.Anchor = g.G.Mouse;
        const std::string text = TechniqueText(value);
        // Values above 9 are written larger, at 10 instead of 8.
        const TQVFont f = g.TextFont(mark.Text, 19, mark.Data().U8(MarkRec::FontStyle), value > 9 ? 10 : 8);
        const int w = g.TextSize(f, text).width();
        g.Text(f, text, cx - w / 2, cy - g.U(6));
        return true;
    }
    case itBreath:
        g.G.Anchor = g.G.Mouse;
        g.Write(g.Glyph(font, MarkGlyph(type, value), 18), cx, cy);
        return true;
    // The false goes back through DrawNoteGhost to its caller, which learns from it that nothing
    // was drawn.
    default:
        return false;
    }
}

} // namespace

// Chooses the drawing by the item's class: note, rest, then mark. It returns false for a missing
// item, canvas or score, and for an item that none of them takes.
bool TQVWindow::DrawNoteGhost(TQVGhostFrame& ghost) {
    if (!ghost.Item || !ghost.Canvas || !Score()) return false;
    // The canvas and score are dereferenced here, which is why the test above has to come first.
    // The helpers rely on it and do not check again.
    TNoteGhost g{*this, ghost, *ghost.Canvas, *Score(), ghost.Cx, ghost.Cy};
    // The class alone is not enough: an item of the note class with another type number goes on to
    // the tests below.
    if (const auto* note = dynamic_cast<const TQVNote*>(ghost.Item); note && note->ItemType() == itNote) {
        DrawNote(g, *note);
        return true;
    }
    if (const auto* rest = dynamic_cast<const TQVPause*>(ghost.Item)) {
        DrawRest(g, *rest);
        return true;
    }
    if (const auto* mark = dynamic_cast<const TQVMark*>(ghost.Item)) return DrawMark(g, *mark);
    return false;
}

} // namespace qv
