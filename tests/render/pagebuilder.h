// Laid-out pages made by hand, for the drawing tests and the drawing
// benchmark: a score with the layout engine installed and a headless view,
// pages of systems, staff rows and measure columns in the engine's records,
// and layout items placed as the column layout places them (anchors,
// rectangles in eighths, stems, beams, accidentals, bar lines).
//
// Lengths are eighths of a layout unit; a staff space of the default page
// (1.75 mm) is 7 pixels at 100 %, 56 eighths.
#pragma once

#include "editor/chords/chordtokens.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qvtest {

using namespace qv;

// Builds by hand the records that a layout run would leave behind, so that drawing can be tried
// without running the layout. The builder works on a current page, system and column: NewPage,
// then AddSystem, then AddColumn set them, and the calls for notes, clefs and other items add to
// the column made last. Items are stored relative to an anchor such as a tick or the top line, not
// as page positions. Records point at one another, so objects must be made in that order, and a
// beam after its notes.
constexpr int32_t Space = 56;     // a staff space
constexpr int32_t TabSpace = 72;  // a tablature string distance (1.39 spaces, rounded to pixels)
// The product comes first on purpose: 1120 / 6 gives 186, whereas 20 / 6 taken first would give 3
// and a stem of 168.
constexpr int32_t StemExtent = 20 * Space / 6;

struct TStaffShape {
    int Lines = 5;
    int Kind = 0; // 0 standard, 1 tablature
};

// Does its work in the constructor, so that as the builder's first member it installs the engine
// before the score after it is constructed.
struct TInstalledEngine {
    TInstalledEngine() {
        InstallLayoutEngine();
        InstallChordTokens();
    }
};

// What a column reserves at its start.
struct THeader {
    bool Clef = false;
    // 0 means no key signature; 12 stands for two flats.
    int Key = 0;      // sharps (1..7) or 10 + flats
    bool Time = false;
};

// Widths of music-font glyphs as the layout measures them: at 144 points on
// the 96 ppi canvas, which makes them eighths.
inline int32_t GlyphEighths(uint8_t code) {
    // The canvas is kept between calls, and the font is set anew at every call. 144 is 8 times 18,
    // so one pixel measured here is an eighth of a pixel at 18 points.
    static TQVCanvas canvas(96);
    TQVFont font;
    font.Name = MusicFontName;
    font.Size = 144;
    canvas.SetFont(font);
    // Adding a half rounds to the nearest whole number, which works because widths are not
    // negative.
    return static_cast<int32_t>(canvas.GlyphWidthF(code) + 0.5);
}

class PageBuilder {
public:
    // Members are initialised in the order written, and this order matters: the engine is
    // installed, the score is made, its layout is locked, and the piece is then created in the
    // locked score.
    TInstalledEngine installed;
    TQVScore score;
    // The records are made here: no layout may replace them.
    bool locked = (score.FLayoutLocked = true);
    TQVPiece* piece = new TQVPiece(&score);
    TQVScoreView view;
    std::vector<TQVPart*> parts;
    TQVCalcPage* page = nullptr;
    // NewPage does not clear these two. After a new page AddSystem has to come before AddColumn,
    // or the column would join the previous page's system while being counted on the new page.
    TQVCalcSystem* system = nullptr;
    TQVColumnLayout* column = nullptr;

    // Parts with the given staves, on A4 pages.
    explicit PageBuilder(const std::vector<std::vector<TStaffShape>>& partStaves) {
        for (const auto& staves : partStaves) {
            TQVPart* part = new TQVPart(piece);
            for (const TStaffShape& shape : staves) {
                TQVStaff* staff = part->AddNewStaff();
                staff->Data().SetU8(StaffRec::LineCount, static_cast<uint8_t>(shape.Lines));
                staff->Data().SetU8(StaffRec::Kind, static_cast<uint8_t>(shape.Kind));
                // SetVoice looks up voice 0 of a staff, so every staff gets a voice from the
                // start.
                staff->AddNewVoice();
            }
            // Done after the loop, when the part has its full set of staves and voices.
            part->RebuildVoiceList(false);
            parts.push_back(part);
        }
        TQVPage& p = *score.Page();
        // Tenths of a millimetre: 2100 by 2970 is A4, with margins of 15 mm.
        p.Data().SetExtended(PageRec::Width, 2100);
        p.Data().SetExtended(PageRec::Height, 2970);
        p.Data().SetExtended(PageRec::LeftMargin, 150);
        p.Data().SetExtended(PageRec::RightMargin, 150);
        p.Data().SetExtended(PageRec::TopMargin, 150);
        p.Data().SetExtended(PageRec::BottomMargin, 150);
        view.SetScore(&score);
        NewPage();
    }

    // The result is used without a check, so the score must have the engine installed as its
    // layout driver.
    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }
    // Turns tenths of a millimetre into eighths of a pixel at 96 to the inch: 150 * 8 * 96 / 254
    // is 453, and 1 more makes 454. The right edge comes to 5896. Both repeat the page size and
    // margins set in the constructor, so the values have to be changed together.
    int32_t LeftMargin() const { return 150 * 8 * 96 / 254 + 1; }
    int32_t RightEdge() const { return (2100 - 150) * 8 * 96 / 254; }

    TQVCalcPage& NewPage() {
        TQVLayoutEngine& engine = Engine();
        page = &RecordAt(engine.FCalcPages, engine.FCalcPageCount);
        // The count is raised after its old value has been taken, so the first page has the index
        // 0.
        page->PageIndex = static_cast<uint16_t>(engine.FCalcPageCount++);
        page->StaffCount = page->SystemCount = page->ItemCount = 0;
        return *page;
    }

    // A system whose rows stand rowGap apart, the first one's top line at top.
    TQVCalcSystem& AddSystem(int32_t top, int32_t rowGap = 10 * Space) {
        system = &RecordAt(page->Systems, page->SystemCount++);
        TQVCalcSystem& s = *system;
        s.Page = page;
        s.Piece = piece;
        s.Flags = 1;
        s.SystemScale = 100;
        s.Left = LeftMargin();
        s.Right = RightEdge();
        // Columns are numbered through the whole piece, so a system starts at the number of
        // columns made before it.
        s.FirstColumn = static_cast<uint16_t>(piece->ColumnLayouts().size());
        s.ColumnCount = 0;
        s.Columns.clear();
        s.FirstStaffRow = page->StaffCount;
        int32_t y = top;
        for (TQVPart* part : parts) {
            auto& sp = RecordAt(s.Parts, static_cast<size_t>(part->PartIndex()));
            sp.System = &s;
            sp.Part = part;
            sp.FirstStaffRow = page->StaffCount;
            for (int i = 0; i < part->GetStaffCount(); ++i) {
                TQVCalcStaff& row = RecordAt(page->Staves, page->StaffCount);
                // The row is reset first and filled afterwards, so nothing stays behind if the
                // record was there already.
                row = TQVCalcStaff{};
                // The index is the count before it is raised. Rows are numbered down the page,
                // across its systems.
                row.IndexOnPage = page->StaffCount++;
                row.Page = page;
                row.System = &s;
                row.SystemPart = &sp;
                row.Staff = part->GetStaff(i);
                row.Flags = 1;
                row.Left = s.Left;
                row.Right = s.Right;
                PlaceRow(row, y);
                // The gap runs from the last row's bottom to the next one's top: a standard row at
                // 1000 ends at 1224, and with the default gap of 560 the next starts at 1784.
                y = row.Bottom + rowGap;
            }
            // Counting back from the row after the last needs at least one staff in the part.
            sp.LastStaffRow = static_cast<uint16_t>(page->StaffCount - 1);
            sp.Top = page->Staves[sp.FirstStaffRow]->Top;
            sp.Bottom = page->Staves[sp.LastStaffRow]->Bottom;
        }
        s.LastStaffRow = static_cast<uint16_t>(page->StaffCount - 1);
        s.Top = page->Staves[s.FirstStaffRow]->Top;
        s.Bottom = page->Staves[s.LastStaffRow]->Bottom;
        return s;
    }

    // A row's lines and inner extents as the vertical layout sets them.
    static void PlaceRow(TQVCalcStaff& row, int32_t top) {
        const int n = row.Staff->LineCount();
        row.Top = top;
        // A row is four spaces high whatever its number of lines; tablature rows are adjusted
        // below.
        row.Bottom = top + 4 * Space;
        if (row.Staff->Data().U8(StaffRec::Kind) != 0) {
            const int32_t h = TabSpace * (n - 1);
            // k is the room above and below the strings. It brings one to four strings to the
            // height of five: for four, 216 + 2 * 36 = 288, and for one, 0 + 2 * 144 = 288.
            const int32_t k = n == 1 ? 2 * TabSpace : n == 2 ? 3 * TabSpace / 2 : n == 3 ? TabSpace : n == 4 ? TabSpace / 2 : 0;
            if (row.Bottom - row.Top < h + 2 * k) {
                const int32_t missing = h + 2 * k - (row.Bottom - row.Top);
                // The row grows equally both ways about its old middle. Six strings need 360
                // instead of 224, so the top goes up by 68 and the bottom down by 68.
                row.Top -= missing / 2;
                row.Bottom = row.Top + h + 2 * k;
            }
            row.Inner[2] = row.Top + k;
            row.Inner[3] = row.Bottom - k;
            // With one string, Inner[2] and Inner[3] fall together on the string itself, so these
            // two are set a string distance to either side of it and still enclose some height.
            row.Inner[0] = n == 1 ? row.Top + TabSpace : row.Top + k;
            row.Inner[1] = n == 1 ? row.Bottom - TabSpace : row.Bottom - k;
            row.LineDistance = TabSpace;
        } else {
            // Staves of one to three lines have their inner extent drawn in by a space at both
            // ends: 56 to 168 instead of 0 to 224.
            const int32_t i = n >= 1 && n <= 3 ? Space : 0;
            row.Inner[0] = row.Top + i;
            row.Inner[1] = row.Bottom - i;
            row.Inner[2] = row.Top;
            row.Inner[3] = row.Bottom;
            row.LineDistance = Space;
        }
    }

    // A measure column of the current system, width wide, after the
    // previous column.
    TQVColumnLayout& AddColumn(int32_t width, uint16_t length = 512, THeader header = {}) {
        const int index = static_cast<int>(piece->ColumnLayouts().size());
        // The column and its measures must exist before items are made, since Measure looks them
        // up by this index.
        piece->EnsureColumn(index);
        for (TQVPart* part : parts) part->EnsureMeasure(index);
        auto record = std::make_unique<TQVColumnLayout>();
        // The reference stays good after the record is moved into the piece below, because just
        // the owning pointer moves and not the column.
        TQVColumnLayout& c = *record;
        c.Index = static_cast<uint16_t>(index);
        c.System = system;
        // Columns join without a gap: one begins where the previous one ends, and the first at the
        // system's left edge.
        c.StartX = system->ColumnCount == 0 ? system->Left : system->Columns.back()->EndX;
        c.EndX = c.StartX + width;
        c.Width = static_cast<uint16_t>(width);
        c.Length = length;
        c.StartGap = 48;
        if (header.Clef) c.ClefWidth = static_cast<uint16_t>(GlyphEighths('"') + 16);
        if (header.Key) {
            const int count = header.Key > 10 ? header.Key - 10 : header.Key;
            // For a key of two flats, code 12, this is twice the glyph's width and a gap of 8,
            // then 16 behind the signs.
            c.KeyWidth = static_cast<uint16_t>(count * (GlyphEighths(header.Key > 10 ? '@' : 'B') + 8) + 16);
        }
        if (header.Time) c.TimeWidth = 12 * 8 + 16;
        const int32_t head = c.StartGap + c.ClefWidth + c.KeyWidth + c.TimeWidth + 80;
        // One more entry than ticks, because the end of the measure is a position too.
        c.TickX.resize(length + 1);
        // Positions are relative to the column's start. With a width of 1600, length 512 and no
        // header, head is 128, tick 256 lies at 128 + 256 * 1432 / 512 = 844 and tick 512 at 1560,
        // 40 short of the end. The width has to exceed head + 40 or the ticks would run backwards.
        for (int t = 0; t <= length; ++t) c.TickX[t] = head + t * (width - head - 40) / length;
        c.Parts.resize(parts.size());
        int staves = 0;
        for (size_t p = 0; p < parts.size(); ++p) {
            c.Parts[p].Column = &c;
            c.Parts[p].Staves.resize(parts[p]->GetStaffCount());
            staves += parts[p]->GetStaffCount();
        }
        // Counts the staves of all parts together, so two parts of one staff also set the flag.
        if (staves > 1) c.StaffFlags |= ColumnStaffFlag::SeveralStaves;
        column = &c;
        piece->ColumnLayouts().push_back(std::move(record));
        piece->SetPlacedColumns(static_cast<int>(piece->ColumnLayouts().size()));
        system->Columns.push_back(&c);
        system->ColumnCount++;
        page->ColumnCount++;
        return c;
    }

    TQVCalcStaff& Row(int part, int staff) {
        // A part's rows follow one another on the page, so the staff's number is added to the
        // first.
        return *page->Staves[system->Parts[part]->FirstStaffRow + staff];
    }
    int32_t RowHeight(int part, int staff) { return Row(part, staff).Bottom - Row(part, staff).Top; }
    // Counted from the system's first row and not the page's: after a part with two staves, the
    // next part's first staff has the offset 2.
    int32_t RowOffset(int part, int staff) { return system->Parts[part]->FirstStaffRow + staff - system->FirstStaffRow; }
    TQVMeasure* Measure(int part) { return parts[part]->GetMeasure(column->Index); }
    TQVStaffLayout& StaffRecord(int part, int staff) { return column->Parts[part].Staves[staff]; }

    // The next layout item of the current column.
    TQVCalcItem& NewItem(TQVItem* element, int part, int staff, uint8_t kind, uint16_t anchor, TQVCalcRect rect,
                         uint16_t tick = 0) {
        TQVColumnLayout& c = *column;
        // Items are held by pointer, so references handed out earlier stay good when the list
        // grows.
        if (c.ItemCount >= c.Items.size()) c.Items.push_back(std::make_unique<TQVCalcItem>());
        TQVCalcItem& item = *c.Items[c.ItemCount++];
        item = TQVCalcItem{};
        item.Owner = &c;
        item.Item = element;
        item.Kind = kind;
        item.Anchor = anchor;
        item.Rect = rect;
        item.Tick = tick;
        // An item begins and ends at its tick unless the caller widens it afterwards, as Beam
        // does.
        item.EndTick = tick;
        item.SizePercent = 100;
        item.Row = &Row(part, staff);
        item.StaffRow = RowOffset(part, staff);
        item.EndStaffRow = item.StaffRow;
        item.StaffObject = item.Row->Staff;
        item.System = system;
        c.ItemsDone = c.ItemCount;
        // The latest item made for an element wins. A note's stem and accidental therefore replace
        // its head here, which is why Note keeps the head in FirstLayoutItem.
        if (element) element->LayoutItem = &item;
        return item;
    }

    void SetVoice(TQVItem* element, int part, int staff) {
        TQVVoice* voice = parts[part]->GetStaff(staff)->GetVoice(0);
        element->VoiceRef = {static_cast<uint8_t>(part), static_cast<uint16_t>(voice ? voice->VoiceId() : 0),
                             static_cast<uint8_t>(staff), 0};
    }

    TQVMark* NewMark(uint8_t type, int part) {
        return static_cast<TQVMark*>(CreateItem(type, Measure(part)));
    }

    // A clef at the column's start (or, with tick, inside it).
    TQVCalcItem& Clef(int part, int staff, int kind) {
        TQVMark* mark = NewMark(itClef, part);
        mark->SetValue(static_cast<uint8_t>(kind));
        // The staff is held in the high four bits, so staff 1 is stored as 0x10.
        mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        TQVCalcItem& item = NewItem(mark, part, staff, 0, AnchorX::AfterStartGap | AnchorY::SystemTop,
                                    {0, 0, GlyphEighths('"'), RowHeight(part, staff)});
        // Clefs are also listed with their staff's record, besides being items of the column.
        StaffRecord(part, staff).ClefItems.push_back(&item);
        return item;
    }

    TQVCalcItem& Key(int part, int staff, int code, int previous = 0) {
        TQVMark* mark = NewMark(itKeySignature, part);
        mark->SetValue(static_cast<uint8_t>(code));
        mark->PreviousKey = static_cast<uint8_t>(previous);
        // The width comes from the column, so the column must have been added with a key in its
        // header; without one this would be -16.
        return NewItem(mark, part, staff, 0, AnchorX::AfterClef | AnchorY::SystemTop,
                       {0, 0, column->KeyWidth - 16, 4 * Space});
    }

    TQVCalcItem& Time(int part, int staff, int beats, int unit, uint8_t symbol = 0) {
        TQVMark* mark = NewMark(itTimeSignature, part);
        // Beats in the high byte and the unit in the low one: 3/4 is 772.
        mark->SetValueWord(static_cast<uint16_t>(beats * 256 + unit));
        mark->Data().SetU8(MarkRec::ViewFlags, symbol);
        return NewItem(mark, part, staff, 0, AnchorX::AfterKey | AnchorY::SystemTop,
                       {0, 0, 12 * 8, RowHeight(part, staff)});
    }

    // A note at a staff position (half spaces below the top line), its
    // stem and, with accidental >= 0, the accidental in front of it.
    TQVNote* Note(int part, int staff, uint16_t tick, int position, uint16_t duration, bool stemUp,
                  int accidental = -1) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, Measure(part)));
        note->SetPosition(tick);
        note->Data().SetU16(NoteRec::Duration, duration);
        note->Data().SetU16(NoteRec::Length, duration);
        note->Data().SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        // Splits a step number into octave and step, seven to the octave: position 0 gives 45,
        // stored as 0x63, and position 4 gives 41, stored as 0x56.
        const int n = 45 - position;
        note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(((n / 7) << 4) | (n % 7)));
        const bool tab = parts[part]->GetStaff(staff)->Data().U8(StaffRec::Kind) != 0;
        if (!stemUp) note->SetStemDown(tab ? TQVViewStyle::vsTab : TQVViewStyle::vsComposition);
        note->FLine = static_cast<int16_t>(position);
        SetVoice(note, part, staff);
        const int32_t space = tab ? TabSpace : Space;
        // On a standard staff position 3 lies at 84, between the second and third lines; on
        // tablature the half steps are half string distances.
        const int32_t centre = position * space / 2;
        const int32_t w = GlyphEighths(duration >= 512 ? '*' : duration >= 256 ? '4' : '5');
        TQVCalcItem& head = NewItem(note, part, staff, 0, AnchorX::AtTick | AnchorY::SystemTop,
                                    {-w / 2, centre - space / 2, w / 2, centre + space / 2}, tick);
        head.Flags = CalcFlag::StaffUnits;
        note->FirstLayoutItem = &head;
        // Notes of 512 and longer have no stem, so StemOf finds nothing for them and they cannot
        // be put under a beam.
        if (duration < 512) {
            // An upward stem stands at the head's right edge, a downward one at its left, 8 wide
            // within the head. On tablature, below, it is centred and starts half a string
            // distance away, leaving the number free.
            TQVCalcRect stem = stemUp ? TQVCalcRect{w / 2 - 8, centre - StemExtent, w / 2, centre}
                                      : TQVCalcRect{-w / 2, centre, -w / 2 + 8, centre + StemExtent};
            if (tab) stem = stemUp ? TQVCalcRect{-4, centre - StemExtent, 4, centre - space / 2}
                                   : TQVCalcRect{-4, centre + space / 2, 4, centre + StemExtent};
            TQVCalcItem& item = NewItem(note, part, staff, CalcKind::Stem, AnchorX::AtTick | AnchorY::SystemTop, stem, tick);
            item.Flags = CalcFlag::StaffUnits;
        }
        if (accidental >= 0) {
            const int32_t a = GlyphEighths(static_cast<uint8_t>('@' + accidental));
            // The accidental ends 12 eighths before the head's left edge and reaches left by its
            // own width.
            TQVCalcItem& item = NewItem(note, part, staff, CalcKind::Accidental, AnchorX::AtTick | AnchorY::SystemTop,
                                        {-w / 2 - a - 12, centre - space / 2, -w / 2 - 12, centre + space / 2}, tick);
            item.Number = static_cast<uint16_t>(accidental);
        }
        return note;
    }

    // The stem item of a note.
    TQVCalcItem* StemOf(TQVNote* note) {
        // Looks in the current column alone, so it has to be called before the next column is
        // added.
        for (size_t i = 0; i < column->ItemCount; ++i)
            if (column->Items[i]->Item == note && column->Items[i]->Kind == CalcKind::Stem) return column->Items[i].get();
        return nullptr;
    }

    // A beam over notes of one staff: the group item and its stems, the
    // stem ends on the straight line from the first to the last.
    TQVCalcItem& Beam(const std::vector<TQVNote*>& notes, int part, int staff) {
        // The number is shared by all builders and raised before use, so no two beams get the same
        // group and the first is 1.
        static int group = 0;
        ++group;
        std::vector<TQVCalcItem*> stems;
        for (TQVNote* note : notes) {
            note->FBeamGroup = group;
            note->SetSecondaryBeams(true);
            stems.push_back(StemOf(note));
        }
        TQVCalcItem* first = stems.front();
        TQVCalcItem* last = stems.back();
        // The first note decides for the whole group, so the stems must all point the same way.
        const bool up = notes.front()->IsStemUp(score.GetStaffViewStyle(parts[part]->GetStaff(staff)));
        const int32_t y0 = up ? first->Rect.Top : first->Rect.Bottom;
        const int32_t y1 = up ? last->Rect.Top : last->Rect.Bottom;
        // The rectangle holds the two ends of a slanted line: left and top belong to the first
        // stem, right and bottom to the last, so top may exceed bottom. The x values are offsets
        // from the first and the last tick.
        TQVCalcItem& beam = NewItem(nullptr, part, staff, CalcKind::Beam,
                                    AnchorX::TickToEndTick | AnchorY::StaffToStaff2,
                                    {up ? first->Rect.Right : first->Rect.Left, y0, up ? last->Rect.Right : last->Rect.Left, y1},
                                    first->Tick);
        beam.EndTick = last->Tick;
        beam.EndColumn = column;
        beam.Members = stems;
        beam.Flags = CalcFlag::StaffUnits;
        // Inner stems end on the line between the outer ends.
        const int32_t x0 = column->TickX[first->Tick], x1 = column->TickX[last->Tick];
        for (TQVCalcItem* stem : stems) {
            const int32_t x = column->TickX[stem->Tick];
            // With ends at x 100 and 300 and heights -100 and -60, a stem at 200 ends at -80.
            // Equal ends, as for a single note, would divide by zero and take y0 instead.
            const int32_t y = x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            (up ? stem->Rect.Top : stem->Rect.Bottom) = y;
        }
        return beam;
    }

    // A rest of a value at a tick (a whole-measure rest centred).
    TQVPause* Rest(int part, int staff, uint16_t tick, uint16_t duration) {
        auto* rest = static_cast<TQVPause*>(CreateItem(itRest, Measure(part)));
        rest->Data().SetU16(RestRec::Position, tick);
        rest->Data().SetU16(RestRec::Duration, duration);
        rest->Data().SetU16(RestRec::Length, duration);
        rest->Data().SetU8(RestRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        SetVoice(rest, part, staff);
        // Values are matched exactly, so any other duration, a dotted one such as 384 included,
        // takes the last glyph.
        const uint8_t glyph = duration == 512 ? 'K' : duration == 256 ? 'L' : duration == 128 ? 'M' : 'N';
        const int32_t w = GlyphEighths(glyph);
        TQVCalcItem& item = NewItem(rest, part, staff, 0, AnchorX::AtTick | AnchorY::SystemTop,
                                    {-w / 2, 0, w / 2, 2 * Space}, tick);
        item.Number = duration;
        return rest;
    }

    // A lyric syllable centred under a note; its hyphen's place half a
    // quarter's width to its right.
    TQVCalcItem& Lyric(TQVNote* note, int part, int staff, const std::string& text) {
        // The syllable is created under the note and not under the measure, unlike the other
        // elements here.
        TQVItem* lyric = CreateItem(itLyric, note);
        if (auto* l = dynamic_cast<TQVLyric*>(lyric)) {
            l->Lines = {text};
            l->Data().SetU8(LyricRec::ViewFlags, 0x10);
        }
        // This rectangle is the hyphen's place, 4 pixels wide about a point 200 eighths to the
        // right of the note; the syllable's own box goes into Rect2, centred on the tick.
        TQVCalcItem& item = NewItem(lyric, part, staff, 0, AnchorX::AtTick | AnchorY::SystemSecond,
                                    {184, 3 * Space, 216, 5 * Space}, note->Position());
        item.Rect2 = {-80, 3 * Space, 80, 5 * Space};
        return item;
    }

    // The bar line at the column's end of every part, across its staves, as
    // the column layout makes it.
    void BarLines() {
        for (size_t p = 0; p < parts.size(); ++p) {
            // The height is 0 because the anchor takes the vertical extent from the staves: the
            // item starts at the part's first row and EndStaffRow names its last. Just the current
            // column gets lines, so this is called once for every column that needs them.
            TQVCalcItem& item = NewItem(nullptr, static_cast<int>(p), 0, CalcKind::BarLine,
                                        AnchorX::End | AnchorY::StaffToStaff, {-12, 0, 12, 0});
            item.EndStaffRow = RowOffset(static_cast<int>(p), parts[p]->GetStaffCount() - 1);
        }
    }
};

} // namespace qvtest
