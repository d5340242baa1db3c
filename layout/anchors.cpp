#include "layout/anchors.h"

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"

#include <algorithm>

namespace qv {

int32_t ColumnTickX(const TQVColumnLayout& column, int tick) {
    if (tick < 0) tick = 0;
    if (tick >= column.Length || column.TickX.empty()) return column.EndX;
    const size_t index = std::min(static_cast<size_t>(tick), column.TickX.size() - 1);
    return column.StartX + column.TickX[index];
}

const TQVCalcStaff* SystemRowAt(const TQVCalcStaff& row, int32_t offset) {
    const TQVCalcSystem* system = row.System;
    const TQVCalcPage* page = row.Page;
    if (!system || !page) return &row;
    const int32_t count = std::min<int32_t>(page->StaffCount, static_cast<int32_t>(page->Staves.size()));
    if (count <= 0) return &row;
    int32_t first = std::min<int32_t>(system->FirstStaffRow, count - 1);
    int32_t last = std::clamp<int32_t>(system->LastStaffRow, first, count - 1);
    const int32_t index = std::clamp(first + offset, first, last);
    const TQVCalcStaff* found = page->Staves[index].get();
    return found ? found : &row;
}

namespace {

// The column's start regions, from the left: the gap after the bar line,
// clefs, key signatures, time signatures, repeat-start bar lines.
int32_t AfterRegions(const TQVColumnLayout& c, int count) {
    const int32_t widths[5] = {c.StartGap, c.ClefWidth, c.KeyWidth, c.TimeWidth, c.RepeatStartWidth};
    int32_t x = c.StartX;
    for (int i = 0; i < count && i < 5; ++i) x += widths[i];
    return x;
}

// After regions 1 to 4 (or 1 to 5) when a clef, key or time signature takes
// room at the start; else the column's start.
int32_t AfterHeader(const TQVColumnLayout& c, int count) {
    return (c.ClefWidth | c.KeyWidth | c.TimeWidth) != 0 ? AfterRegions(c, count) : c.StartX;
}

void ShiftVertical(const TQVCalcItem& item, const TQVCalcRect& rect, TQVAnchorShift& s) {
    const TQVCalcStaff& row = *item.Row;
    switch (AnchorYOf(item.Anchor)) {
    case AnchorY::SystemTop:
        s.Top += row.Top;
        s.Bottom += row.Top;
        break;
    case AnchorY::SystemSecond:
        s.Top += row.Bottom;
        s.Bottom += row.Bottom;
        break;
    case AnchorY::Staff:
        s.Top += row.Top;
        s.Bottom += row.Bottom;
        s.BottomRow = &row;
        break;
    case AnchorY::PartRows:
        // From the top of the item's part to the bottom of the part of its
        // last row (a brace joins the parts below its own).
        if (row.SystemPart) {
            const TQVCalcSystemPart* last = SystemRowAt(row, item.EndStaffRow)->SystemPart;
            s.Top += row.SystemPart->Top;
            s.Bottom += (last ? last : row.SystemPart)->Bottom;
        }
        break;
    case AnchorY::StaffToStaff:
        s.Top += row.Inner[0];
        s.Bottom += SystemRowAt(row, item.EndStaffRow)->Inner[1];
        break;
    case AnchorY::StaffToStaff2:
        s.Top += row.Top;
        s.Bottom += SystemRowAt(row, item.EndStaffRow)->Top;
        break;
    case AnchorY::BetweenRows: {
        const int32_t centre = (row.Top + SystemRowAt(row, item.EndStaffRow)->Bottom) / 2;
        const int32_t move = centre - (rect.Top + rect.Bottom) / 2;
        s.Top += move;
        s.Bottom += move;
        break;
    }
    default:
        break;
    }
}

void Move(TQVAnchorShift& s, int32_t x) {
    s.Left += x;
    s.Right += x;
}

void ShiftHorizontal(const TQVCalcItem& item, const TQVCalcRect& rect, const TQVAnchorPage& page,
                     TQVAnchorShift& s) {
    const uint16_t code = AnchorXOf(item.Anchor);
    switch (code) {
    case AnchorX::PageLeft: Move(s, page.LeftMargin); return;
    case AnchorX::PageCentre: Move(s, page.Centre); return;
    case AnchorX::PageRight: Move(s, page.RightMargin); return;
    case AnchorX::SystemCentre: {
        const TQVCalcSystem* system = item.Row ? item.Row->System : item.System;
        if (system) Move(s, (system->Left + system->Right + rect.Left - rect.Right) / 2);
        return;
    }
    default:
        break;
    }
    const TQVColumnLayout* c = item.Column();
    if (!c) return;
    const TQVColumnLayout& end = item.EndColumn ? *item.EndColumn : *c;
    const int32_t x = c->StartX;
    const int32_t right = c->EndX;
    switch (code) {
    case AnchorX::Start: Move(s, x); break;
    case AnchorX::AfterStartGap: Move(s, AfterRegions(*c, 1)); break;
    case AnchorX::AfterClef: Move(s, AfterRegions(*c, 2)); break;
    case AnchorX::AfterKey: Move(s, AfterRegions(*c, 3)); break;
    case AnchorX::AfterTime: Move(s, AfterRegions(*c, 4)); break;
    case AnchorX::AfterRepeatStart: Move(s, AfterRegions(*c, 5)); break;
    case AnchorX::AfterHeader: Move(s, AfterHeader(*c, 4)); break;
    case AnchorX::HeaderToEnd:
        s.Left += AfterHeader(*c, 4);
        s.Right += end.EndX;
        break;
    case AnchorX::TickToEnd:
        s.Left += ColumnTickX(*c, item.Tick);
        s.Right += end.EndX;
        break;
    case AnchorX::AtTick: Move(s, ColumnTickX(*c, item.Tick)); break;
    case AnchorX::TickToEndTick:
        s.Left += ColumnTickX(*c, item.Tick);
        s.Right += ColumnTickX(end, item.EndTick);
        if (rect.Right + s.Right < rect.Left + s.Left + 32) s.Right = rect.Left + s.Left + 32 - rect.Right;
        break;
    case AnchorX::RegionsToEndTick:
        s.Left += AfterHeader(*c, 5);
        s.Right += ColumnTickX(end, item.EndTick);
        break;
    case AnchorX::EndTimeSignature:
    case AnchorX::EndTime: Move(s, right - c->EndBarWidth - c->EndTimeWidth); break;
    case AnchorX::StartToEnd:
        s.Left += x;
        s.Right += end.EndX;
        break;
    case AnchorX::End: Move(s, right); break;
    case AnchorX::Centre: {
        // Centred in the notes area: from the signs at the column's start
        // (clef, key, time and repeat start, when there are any) to those at
        // its end.
        const bool signs = (c->ClefWidth | c->KeyWidth | c->TimeWidth | c->RepeatStartWidth) != 0;
        const int32_t notesStart = signs ? AfterRegions(*c, 5) : x;
        const int32_t notesEnd = right - c->EndBarWidth - EndKeyRoom(*c) - c->EndTimeWidth - c->EndClefWidth;
        Move(s, (notesStart + notesEnd + rect.Left - rect.Right) / 2);
        break;
    }
    case AnchorX::BeforeEndBar: Move(s, right - c->EndBarWidth); break;
    case AnchorX::Header: Move(s, x - c->HeaderWidth); break;
    case AnchorX::Column:
        s.Left += x;
        s.Right += right;
        break;
    case AnchorX::EndKey:
        Move(s, right - c->EndBarWidth - EndKeyRoom(*c) - c->EndTimeWidth);
        break;
    case AnchorX::EndClef:
        Move(s, right - c->EndBarWidth - EndKeyRoom(*c) - c->EndTimeWidth - c->EndClefWidth);
        break;
    case AnchorX::KeyToEndTick:
        s.Left += AfterRegions(*c, 3);
        s.Right += ColumnTickX(end, item.EndTick);
        break;
    default:
        break;
    }
}

// The marks and texts that stand at a tick and keep inside their system's
// staff lines: dynamics, expression and tempo texts, fingerings, pedal
// marks, the signs over the staff and the symbols at a note.
bool KeptInsideSystem(const TQVCalcItem& item) {
    if (AnchorXOf(item.Anchor) != AnchorX::AtTick || !item.Item) return false;
    switch (item.Item->ItemType()) {
    case itTempo:
    case itRehearsal:
    case itExpression:
    case itDynamic:
    case itTurn:
    case itMordent:
    case itFermata:
    case itArticulation:
    case itPedal:
    case itFingering:
    case itStringNumber:
    case itBreath:
    case itBowDirection:
    case itSegno:
    case itCoda:
    case itDaCapo:
    case itDalSegno:
    case itUserSymbol:
    case itVoiceNumber: return true;
    default: return false;
    }
}

// A mark of the first or last column of a system whose box (its first
// rectangle, so that every rectangle of the item moves alike) would reach
// past the start or the end of the system's staff lines moves inside: an
// offset to the left of a pickup's first note does not put a dynamic into
// the page's margin. The start wins when the box is wider than the system.
void KeepInsideSystem(const TQVCalcItem& item, TQVAnchorShift& s) {
    const TQVCalcSystem* system = item.Row ? item.Row->System : nullptr;
    if (!system || system->Right <= system->Left || !KeptInsideSystem(item)) return;
    const int64_t left = int64_t{item.Rect.Left} + s.Left;
    const int64_t right = int64_t{item.Rect.Right} + s.Left;
    int64_t dx = 0;
    if (right > system->Right) dx = system->Right - right;
    if (left + dx < system->Left) dx = system->Left - left;
    if (dx != 0) Move(s, static_cast<int32_t>(dx));
}

} // namespace

TQVAnchorShift AnchorShift(const TQVCalcItem& item, const TQVCalcRect& rect, const TQVAnchorPage& page) {
    TQVAnchorShift s;
    if (item.Anchor == 0) return s;
    if (!item.Row) {
        s.Placed = false;
        return s;
    }
    if (item.Row->LineDistance == 0) return s;
    ShiftVertical(item, rect, s);
    ShiftHorizontal(item, rect, page, s);
    KeepInsideSystem(item, s);
    return s;
}

TQVCalcRect AnchoredRect(const TQVCalcItem& item, const TQVCalcRect& rect, const TQVAnchorPage& page) {
    const TQVAnchorShift s = AnchorShift(item, rect, page);
    if (!s.Placed) return rect;
    return {rect.Left + s.Left, rect.Top + s.Top, rect.Right + s.Right, rect.Bottom + s.Bottom};
}

int32_t AnchorXShift(const TQVCalcItem& item, int32_t x, const TQVAnchorPage& page) {
    return AnchorShift(item, {x, 0, x, 0}, page).Left;
}

} // namespace qv
