// Layout items of slurs, tuplets, tempo and triplet-feel marks, texts,
// chord symbols and frames, measure numbers, braces, repeats and measure
// rests, placed in the current column of a page made by hand as the layout
// places them (anchors, rectangles in eighths).
#pragma once

#include "model/chord.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "tests/render/pagebuilder.h"

#include <string>
#include <vector>

namespace qvtest {

// The x of a tick of a column in its system (its end past its length).
inline int32_t TickXOf(const TQVColumnLayout& column, uint16_t tick) {
    return tick >= column.Length ? column.EndX : column.StartX + column.TickX[tick];
}

// A slur or tie from a note at a tick of the current column to a tick of
// an end column (past its length: its end), its ends at heights y0 and y1
// (eighths below the row's top line) and its start startOffset right of
// the tick, its control points a quarter of the span in from the ends and
// bow eighths further down (up when negative).
inline TQVCalcItem& SlurItem(PageBuilder& b, TQVNote* from, int part, int staff, uint16_t tick,
                             TQVColumnLayout& endColumn, uint16_t endTick, int32_t y0, int32_t y1, int32_t bow,
                             uint8_t flags = 0, int32_t startOffset = 16) {
    auto* liga = static_cast<TQVLiga*>(CreateItem(itLiga, from));
    liga->Data().SetU8(LigaRec::Flags, flags);
    const int32_t span = TickXOf(endColumn, endTick) - TickXOf(*b.column, tick);
    const int16_t in = static_cast<int16_t>(span / 4);
    liga->SetControl1X(TQVViewStyle::vsComposition, in);
    liga->SetControl1Y(TQVViewStyle::vsComposition, static_cast<int16_t>(bow));
    liga->SetControl2X(TQVViewStyle::vsComposition, static_cast<int16_t>(-in));
    liga->SetControl2Y(TQVViewStyle::vsComposition, static_cast<int16_t>(bow));
    TQVCalcItem& item = b.NewItem(liga, part, staff, 0, AnchorX::TickToEndTick | AnchorY::SystemTop,
                                  {startOffset, y0, -16, y1}, tick);
    item.Rect2 = item.Rect;
    item.EndTick = endTick;
    item.EndColumn = &endColumn;
    return item;
}

// A tuplet bracket from one tick to another of the current column, its line
// from height y0 to y1.
inline TQVCalcItem& TupletItem(PageBuilder& b, int part, int staff, uint16_t tick, uint16_t endTick, int32_t y0,
                               int32_t y1, uint8_t count, uint8_t flags = 0) {
    TQVMark* mark = b.NewMark(itTuplet, part);
    mark->SetValue(count);
    mark->Data().SetU8(MarkRec::ViewFlags, flags);
    b.SetVoice(mark, part, staff);
    TQVCalcItem& item = b.NewItem(mark, part, staff, 0, AnchorX::TickToEndTick | AnchorY::SystemTop,
                                  {-24, std::min(y0, y1) - 56, 24, std::max(y0, y1) + 8}, tick);
    item.Rect2 = {-24, y0, 24, y1};
    item.EndTick = endTick;
    item.EndColumn = b.column;
    return item;
}

// A mark above the first staff at a tick.
inline TQVCalcItem& MarkAbove(PageBuilder& b, TQVItem* mark, uint16_t tick, TQVCalcRect rect) {
    return b.NewItem(mark, 0, 0, 0, AnchorX::AtTick | AnchorY::SystemTop, rect, tick);
}

inline TQVCalcItem& TempoItem(PageBuilder& b, uint16_t tick, uint8_t beat, uint16_t bpm, uint8_t range,
                              const std::string& wording) {
    TQVMark* mark = b.NewMark(itTempo, 0);
    mark->SetValue(beat);
    mark->SetValueWord(bpm);
    mark->Data().SetU8(MarkRec::SecondValue, range);
    mark->Text = wording;
    return MarkAbove(b, mark, tick, {0, -330, 800, -140});
}

inline TQVCalcItem& TripletFeelItem(PageBuilder& b, uint16_t tick, uint8_t value, uint16_t number) {
    TQVMark* mark = b.NewMark(itSwing, 0);
    mark->SetValue(value);
    mark->SetValueWord(number);
    return MarkAbove(b, mark, tick, {0, -320, 560, -64});
}

// The number of the current column at its start, above the first staff.
inline TQVCalcItem& MeasureNumberItem(PageBuilder& b, uint16_t number) {
    b.column->MeasureNumber = number;
    TQVMark* mark = b.NewMark(itMeasureNumber, 0);
    return b.NewItem(mark, 0, 0, 0, AnchorX::Start | AnchorY::SystemTop, {0, -168, 64, -72});
}

inline TQVCalcItem& RehearsalItem(PageBuilder& b, uint16_t count, uint8_t border) {
    b.column->RehearsalNumber = count;
    TQVMark* mark = b.NewMark(itRehearsal, 0);
    mark->Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(border << 2));
    return b.NewItem(mark, 0, 0, 0, AnchorX::AfterTime | AnchorY::SystemTop, {-48, -232, 48, -96});
}

// A brace or bracket of a kind at the system's start from a part's first
// staff down to its last.
inline TQVCalcItem& BraceItem(PageBuilder& b, int part, uint8_t kind) {
    TQVMark* mark = b.NewMark(itAccolade, part);
    mark->SetValue(kind);
    TQVCalcItem& item = b.NewItem(mark, part, 0, 0, AnchorX::Start, {-88, b.Row(part, 0).Top, -24, 0});
    item.EndStaffRow = b.RowOffset(part, b.parts[part]->GetStaffCount() - 1);
    return item;
}

// A lyric, inscription or instrument name: lines in a text box relative to
// an anchor; a syllable's hyphen at its item's rectangle.
inline TQVCalcItem& TextItem(PageBuilder& b, TQVItem* owner, uint8_t type, int part, int staff, uint16_t anchor,
                             uint16_t tick, std::vector<std::string> lines, TQVCalcRect box, TQVCalcRect first) {
    auto* lyric = static_cast<TQVLyric*>(CreateItem(type, owner));
    lyric->Lines = std::move(lines);
    TQVCalcItem& item = b.NewItem(lyric, part, staff, 0, anchor, first, tick);
    item.Rect2 = box;
    return item;
}

// An instrument name left of the system's start, optionally turned.
inline TQVCalcItem& NameItem(PageBuilder& b, int part, const std::string& name, uint16_t angle = 0) {
    TQVCalcRect box = angle ? TQVCalcRect{-240, 0, -120, 4 * Space} : TQVCalcRect{-440, Space / 2, -56, 3 * Space};
    TQVCalcItem& item = TextItem(b, b.Measure(part), itPartName, part, 0, AnchorX::Start | AnchorY::SystemTop, 0,
                                 {name}, box, box);
    static_cast<TQVLyric*>(item.Item)->Data().SetU16(LyricRec::Rotation, angle);
    return item;
}

// A chord symbol above the first staff at a tick, its tokens placed one
// after the other in the chord font (the flat and the sharp in the music
// font at one and a half times its size).
inline TQVCalcItem& ChordItem(PageBuilder& b, uint16_t tick, std::vector<uint8_t> bytes, int32_t top) {
    auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, b.Measure(0)));
    chord->SetChordData(bytes);
    b.SetVoice(chord, 0, 0);
    TQVCanvas canvas(96);
    TQVFont text, music;
    text.Name = "Times New Roman";
    text.Size = 64;
    music.Name = MusicFontName;
    music.Size = 96;
    int32_t x = 0;
    for (TQVChordToken& token : chord->Segments) {
        token.XStart = static_cast<int16_t>(x);
        const bool glyph = token.Text == "b" || token.Text == "#";
        canvas.SetFont(glyph ? music : text);
        x += static_cast<int32_t>(glyph ? canvas.GlyphWidthF(token.Text == "b" ? 64 : 'B') : canvas.TextWidthF(token.Text));
    }
    return MarkAbove(b, chord, tick, {0, top, x, top + 14 * 8});
}

// A chord frame above the first staff at a tick: strings as (finger, fret
// cell), barre cells flagged, the first fret (0 at the nut).
inline TQVCalcItem& FrameItem(PageBuilder& b, uint16_t tick, const std::vector<std::pair<int, int>>& strings,
                              uint8_t firstFret, std::vector<uint8_t> flags, int32_t top) {
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, b.Measure(0)));
    TQVGuitarFrame g;
    g.StringCount = static_cast<uint8_t>(strings.size());
    g.FirstFret = firstFret;
    for (auto [finger, fret] : strings) g.Strings.push_back({0, static_cast<uint8_t>(finger), static_cast<uint8_t>(fret)});
    g.FretFlags = std::move(flags);
    frame->AssignGuitarFrame(g);
    return MarkAbove(b, frame, tick, {-24, top, 45 * 8, top + 56 * 8});
}

// A repeat of the previous bar in the middle of a staff of the current column.
inline TQVCalcItem& RepeatBarItem(PageBuilder& b, int part, int staff) {
    TQVMark* mark = b.NewMark(itMeasureRepeat, part);
    b.SetVoice(mark, part, staff);
    const int32_t height = b.RowHeight(part, staff);
    return b.NewItem(mark, part, staff, 0, AnchorX::Centre | AnchorY::SystemTop, {0, 0, 20 * 8, height});
}

// A rest of several measures over the current column, with its count above.
inline TQVCalcItem& MeasureRestItem(PageBuilder& b, int part, int staff, uint16_t measures) {
    TQVMark* mark = b.NewMark(itMultiRest, part);
    mark->SetValueWord(measures);
    b.SetVoice(mark, part, staff);
    const int32_t middle = b.RowHeight(part, staff) / 2;
    TQVCalcItem& item = b.NewItem(mark, part, staff, 0, AnchorX::Column | AnchorY::SystemTop,
                                  {b.column->StartGap + 96, middle - Space, -96, middle + Space});
    item.Rect2 = item.Rect;
    b.NewItem(mark, part, staff, CalcKind::RestCount, AnchorX::Centre | AnchorY::SystemTop, {-40, -8, 40, 0});
    return item;
}

} // namespace qvtest
