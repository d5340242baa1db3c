// Chord symbols and chord diagrams. A diagram's box follows from its string
// and fret-row counts; a chord symbol's from its display segments, measured
// one after another (a segment starts at the end of the segment it names,
// and steps up or down by its level), whose places are written back into
// the segments for the renderer. A symbol that follows a diagram stands on
// the diagram's box.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/chord.h"
#include "model/itemtypes.h"
#include "model/score.h"
#include "model/voice.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

constexpr size_t SymbolFont = 0;
constexpr size_t DiagramFont = 12;
constexpr int LevelStep = 32; // eighths between two levels
constexpr int BracketRoom = 6;

// What both kinds share: the late rule, the repaired staff-voice byte, the
// address and a layout item at the tick on the item's staff.
TQVCalcItem* StartChordItem(ColumnLayoutContext& ctx, TQVItem& item, uint16_t tick, uint8_t ownSize,
                            uint8_t& staffVoice) {
    if (tick >= ctx.Column->Length) {
        AddLateItem(ctx, &item);
        return nullptr;
    }
    staffVoice = RepairStaffVoice(ctx, &item);
    TQVStaff* staff = StaffOfVoiceCode(ctx, staffVoice);
    if (!staff) return nullptr;
    if (item.ItemType() == itChordSymbol && ctx.EffectiveViewStyle == TQVViewStyle::vsVoice &&
        (item.Data().U8(ChordRec::PartViewFlags) & 0x30) == 0x20) {
        const TQVVoice* voice = VoiceOf(ctx, staffVoice);
        if (!(voice && ctx.ActiveVoice && voice->VoiceId() == ctx.ActiveVoice->VoiceId())) return nullptr;
    }
    ctx.Staff = staff;
    SetVoiceAddress(ctx, &item, staffVoice);
    item.FirstLayoutItem = nullptr;
    TQVCalcItem* c = NewCalcItem(ctx, &item, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->Flags |= CalcFlag::StaffUnits;
    c->Members.clear();
    c->Rect2 = {};
    c->EndColumn = ctx.Column;
    if (ownSize != 0) c->SizePercent = c->SizePercent * ownSize / 100;
    item.LayoutItem = c;
    return c;
}

void LayoutDiagram(ColumnLayoutContext& ctx, TQVFrame& frame) {
    const TQVRecord& data = frame.Data();
    uint8_t staffVoice = 0;
    TQVCalcItem* c =
        StartChordItem(ctx, frame, data.U16(FrameRec::Position), data.U8(FrameRec::SizePercent), staffVoice);
    if (!c) return;
    // The diagram's font, at its size in points; the measures are times 8.
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVTextFont* font = TextFontEntry(ctx, DiagramFont);
    if (!frame.Text.empty())
        canvas.SetFontName(frame.Text);
    else if (font)
        canvas.SetFontName(font->Name);
    canvas.SetFontStyle(ctx.Score->ChordFontStyle & 15);
    const float size = ctx.Score->ChordFontSize;
    canvas.SetFontSize(size > 0 ? size : (font ? font->Size : 8));

    const int strings = data.U8(FrameRec::StringCount);
    const int rows = data.U8(FrameRec::FretRows);
    const int first = data.U8(FrameRec::FirstFret);
    int w = 0;
    int h = 0;
    if (ctx.Score->FrameOrientation == TQVFrameOrientation::foTop) {
        w = strings * 48 + (first != 0 ? canvas.TextWidth(std::to_string(first)) * 8 : 0);
        h = rows * 48 + (first != 0 ? 80 : 96);
    } else {
        w = rows * 48 + (first != 0 ? 80 : 96);
        h = strings * 48 + (first != 0 ? canvas.TextHeight() * 8 : 0);
    }
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    TQVCalcRect r = ScaleRect(ctx, -w / 2, -48, w, h - 48, c->SizePercent);
    MoveDown(r, ScaledOffset(ctx, frame.GetOffsetY(view)));
    r.Left += ScaledOffset(ctx, frame.GetOffsetX(view));
    FinishBox(r);
    c->Rect = r;
}

void LayoutSymbol(ColumnLayoutContext& ctx, TQVChord& chord) {
    const TQVRecord& data = chord.Data();
    uint8_t staffVoice = 0;
    TQVCalcItem* c =
        StartChordItem(ctx, chord, data.U16(ChordRec::Position), data.U8(ChordRec::SizePercent), staffVoice);
    if (!c) return;
    if (data.U8(ChordRec::Alignment) & 15) c->Anchor = AnchorX::AtTick | AnchorY::SystemSecond;

    // The segments one after another.
    TQVMeasureCanvas& canvas = *ctx.Canvas;
    const TQVTextFont* font = TextFontEntry(ctx, SymbolFont);
    if (!chord.FontName.empty())
        canvas.SetFontName(chord.FontName);
    else if (font)
        canvas.SetFontName(font->Name);
    const int points = data.U8(ChordRec::FontSize);
    const double size = points != 0 ? points * 8.0 : 64;
    const int style = data.U8(ChordRec::FontStyle) & 15;
    canvas.SetFontSize(size);
    int x = 0;
    int width = 0;
    int top = 0;
    int bottom = 0;
    auto& segments = chord.Segments;
    for (size_t i = 0; i < segments.size(); ++i) {
        TQVChordToken& segment = segments[i];
        if (segment.Anchor < i) x = segment.Anchor < segments.size() ? segments[segment.Anchor].XEnd : x;
        segment.XStart = ClampI16(x);
        canvas.SetFontStyle((segment.Style | style) & 15);
        int end = x;
        int height = 0;
        if (ctx.Graphics) {
            // Measured with "A" behind, so that trailing blanks count.
            const std::string text = segment.Text + "A";
            const TQVRectF box = ctx.Graphics->MeasureString(text);
            end = x + RoundToI32(box.Width()) - RoundToI32(ctx.Graphics->MeasureString("A").Width());
            height = RoundToI32(box.Height());
        } else {
            end = x + canvas.TextWidth(segment.Text);
            height = canvas.TextHeight();
        }
        segment.XEnd = ClampI16(end);
        x = end;
        width = std::max(width, end);
        const int level = segment.Level * LevelStep;
        top = std::min(top, level);
        bottom = std::max(bottom, level + height);
    }
    if (data.U8(ChordRec::ViewFlags) & 0x0C) width += BracketRoom;
    for (TQVChordToken& segment : segments)
        segment.Y = ClampI16(segment.Level * LevelStep - top);

    // On the diagram it follows, or free.
    const TQVCalcItem* diagram = (data.U8(ChordRec::ViewFlags) & 0x10)
                                     ? FindChordFrameItem(ctx, ctx.Part, staffVoice, c->Tick)
                                     : nullptr;
    const int f = diagram ? diagram->Rect.Top : 0;
    TQVCalcRect r = ScaleRect(ctx, -width / 2, f + top - 48, width, bottom + f - 48, c->SizePercent);
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    MoveDown(r, ScaledOffset(ctx, chord.GetOffsetY(view)));
    r.Left += ScaledOffset(ctx, chord.GetOffsetX(view));
    FinishBox(r);
    c->Rect = r;
}

} // namespace

void LayoutChordItem(ColumnLayoutContext& ctx, TQVItem* item) {
    if (!ctx.Part) return;
    if (auto* frame = dynamic_cast<TQVFrame*>(item))
        LayoutDiagram(ctx, *frame);
    else if (auto* chord = dynamic_cast<TQVChord*>(item))
        LayoutSymbol(ctx, *chord);
}

} // namespace qv
