// The final place of every item of a page: the staff row of each layout
// item, the sounding shift of octave lines, centred whole-measure rests,
// measured measure numbers, the shapes of slurs and ties, instrument names
// of older files, lyric hyphens, separators, hidden braces and bar lines,
// long beams and the items kept on the page; then the automatic placement of
// each system and, after an import, the staff rows respaced.
//
// A pagination may pass over layout items that were not laid out again (the
// window's fast move, a piece placed on every page): an item keeps its
// Placed mark from its first pass until the column layout makes it anew,
// and the moves that would add up are made only once.
#include "layout/anchors.h"
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/measurecanvas.h"
#include "layout/pagination.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace qv {

namespace {

// The first file versions whose instrument names keep their offsets as this
// build does: before 1026 the offset counted from the system's left offset,
// before 1029 it was not scaled by the staff.
constexpr int NameOffsetVersion = 1026;
constexpr int NameScaleVersion = 1029;

// A whole-measure rest's anchor: centred in its column, on its row.
constexpr uint16_t CentredRest = AnchorX::Centre | AnchorY::SystemTop;

constexpr long double QuarterPi = 0.78539816339744830963L;

double ScaleOr100(double s) {
    return std::isfinite(s) && s > 0 ? s : 100;
}

int32_t RoundL(long double v) {
    return RoundI32(static_cast<double>(v));
}

void MoveRects(TQVCalcItem& c, int32_t dx, int32_t dy) {
    c.Rect.Left += dx;
    c.Rect.Right += dx;
    c.Rect.Top += dy;
    c.Rect.Bottom += dy;
    c.Rect2.Left += dx;
    c.Rect2.Right += dx;
    c.Rect2.Top += dy;
    c.Rect2.Bottom += dy;
}

// The voice byte of a note or rest of a measure; -1 for other items.
int NoteOrRestVoice(const TQVItem& item) {
    if (IsNoteType(item.ItemType())) return item.Data().U8(NoteRec::VoiceCode);
    if (item.ItemType() == itRest) return item.Data().U8(RestRec::VoiceCode);
    return -1;
}

// The item types whose layout items only take their staff row here.
bool TakesRowOnly(uint8_t type) {
    auto in = [type](int a, int b) { return type >= a && type <= b; };
    return in(2, 4) || in(6, 9) || type == 28 || type == 31 || type == 32 || type == 36 || in(40, 42) ||
           type == 45 || type == 46 || type == 50 || in(70, 72) || type == 85 || in(110, 125) ||
           in(130, 133) || type == 135 || in(141, 143) || in(149, 151) || in(153, 162) || in(169, 173) ||
           type == 175 || in(200, 209);
}

// The length of a column of the piece, or -1 when it has no laid-out record.
int LaidOutLength(const TQVPiece& piece, int index) {
    const auto& records = piece.ColumnLayouts();
    const int valid = std::min<int>(piece.FCalcColumnCount, static_cast<int>(records.size()));
    if (index < 0 || index >= valid || !records[static_cast<size_t>(index)]) return -1;
    return records[static_cast<size_t>(index)]->Length;
}

class TPageItems {
public:
    explicit TPageItems(PaginationContext& ctx) : FCtx(ctx), FScore(*ctx.Score), FPage(*ctx.Page) {}
    void Run();

private:
    PaginationContext& FCtx;
    TQVScore& FScore;
    TQVCalcPage& FPage;
    TQVCalcSystem* FSystem = nullptr;
    TQVColumnLayout* FColumn = nullptr;
    TQVPiece* FPiece = nullptr;
    double FScale = 100; // the system's piece scale
    // Whether the column's brace and bracket items are gathered (in
    // FCtx.Accolades, at its first instrument name that needs them).
    bool FAccoladesGathered = false;

    int RowCount() const { return std::min<int>(FPage.StaffCount, static_cast<int>(FPage.Staves.size())); }
    TQVCalcStaff* PageRow(int index) const {
        return index >= 0 && index < RowCount() ? FPage.Staves[static_cast<size_t>(index)].get() : nullptr;
    }
    // The system's row at an offset from its first row, kept to its rows.
    TQVCalcStaff* Row(int32_t offset) const;
    bool Shown(int index) const {
        const TQVCalcStaff* row = PageRow(index);
        return row && (row->Flags & 1);
    }

    void SystemExtents(TQVCalcSystem& system);
    void ResetItemExtents();
    void ExtendRowItemExtent(const TQVCalcItem& c);

    void Item(TQVCalcItem& c);
    void Element(TQVCalcItem& c, bool placed);
    void Barline(TQVCalcItem& c);
    void Beam(TQVCalcItem& c, bool placed);
    void Brace(TQVCalcItem& c);
    void Note(TQVCalcItem& c);
    int OctaveLineShift(int partIndex, uint8_t voiceByte, int start, int duration) const;
    void Rest(TQVCalcItem& c);
    void MeasureNumber(TQVCalcItem& c);
    void Slur(TQVCalcItem& c);
    void ShapeSlur(TQVCalcItem& c, TQVLiga& liga);
    void Text(TQVCalcItem& c, bool placed);
    void InstrumentName(TQVCalcItem& c, TQVLyric& name);
    const std::vector<const TQVCalcItem*>& ColumnAccolades();
    int32_t AccoladeRoom(const TQVCalcItem& c, const TQVLyric& name);
    void Hyphen(TQVCalcItem& c, const TQVLyric& lyric);
    void Separator(TQVCalcItem& c, bool placed);
    void KeepOnPage(TQVCalcItem& c);

    void LongBeam(TQVCalcItem& beam);
};

TQVCalcStaff* TPageItems::Row(int32_t offset) const {
    const int count = RowCount();
    if (!FSystem || count <= 0) return nullptr;
    const int first = std::min<int>(FSystem->FirstStaffRow, count - 1);
    const int last = std::clamp<int>(FSystem->LastStaffRow, first, count - 1);
    return PageRow(std::clamp<int64_t>(int64_t{first} + offset, first, last));
}

// The system's, its parts' and its columns' top and bottom from its rows. A
// row that is not laid out stands with the shown row it is linked to. A
// separately placed piece keeps the extent its placement gave its system
// (half the system interval above and below its rows).
void TPageItems::SystemExtents(TQVCalcSystem& system) {
    auto top = [&](int index, int32_t& out) {
        if (const TQVCalcStaff* row = PageRow(index)) out = (row->Link ? row->Link : row)->Top;
    };
    auto bottom = [&](int index, int32_t& out) {
        if (const TQVCalcStaff* row = PageRow(index)) out = (row->Link ? row->Link : row)->Bottom;
    };
    if (!system.Piece || !system.Piece->Separate()) {
        top(system.FirstStaffRow, system.Top);
        bottom(system.LastStaffRow, system.Bottom);
    }
    const size_t parts =
        system.Piece ? std::min<size_t>(system.Parts.size(), system.Piece->GetPartCount()) : 0;
    for (size_t p = 0; p < parts; ++p) {
        TQVCalcSystemPart& part = *system.Parts[p];
        if (!part.Part) continue;
        top(part.FirstStaffRow, part.Top);
        bottom(part.LastStaffRow, part.Bottom);
    }
    const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
    for (size_t i = 0; i < columns; ++i)
        if (TQVColumnLayout* column = system.Columns[i]) {
            column->Top = system.Top;
            column->Bottom = system.Bottom;
        }
}

// The item extents start as the staff lines, relative to the row's top.
void TPageItems::ResetItemExtents() {
    for (int i = 0; i < RowCount(); ++i) {
        TQVCalcStaff& row = *PageRow(i);
        row.ItemTop = 0;
        row.ItemBottom = row.Bottom - row.Top;
    }
}

void TPageItems::ExtendRowItemExtent(const TQVCalcItem& c) {
    if (!FScore.FRespaceRows || !c.Row) return;
    TQVCalcStaff& row = *c.Row;
    const int32_t t = c.Rect.Top - 8;
    const int32_t b = c.Rect.Bottom + 8;
    row.ItemTop = std::min({row.ItemTop, t, b});
    row.ItemBottom = std::max({row.ItemBottom, t, b});
}

void TPageItems::Run() {
    TQVCalcSystem* const savedSystem = FCtx.System;
    TQVColumnLayout* const savedColumn = FCtx.Column;
    const double savedScale = FCtx.PieceScale;
    FCtx.LongBeams.clear();
    if (FScore.FRespaceRows) ResetItemExtents();

    const int systems = std::min<int>(FPage.SystemCount, static_cast<int>(FPage.Systems.size()));
    for (int s = 0; s < systems; ++s) {
        TQVCalcSystem& system = *FPage.Systems[static_cast<size_t>(s)];
        FSystem = &system;
        FPiece = system.Piece;
        FCtx.Piece = FPiece;
        FCtx.System = &system;
        FScale = ScaleOr100(system.SystemScale);
        FCtx.PieceScale = FScale;
        SystemExtents(system);

        const size_t columns = std::min<size_t>(system.ColumnCount, system.Columns.size());
        for (size_t i = 0; i < columns; ++i) {
            FColumn = system.Columns[i];
            FAccoladesGathered = false;
            if (!FColumn || OutsideChangedRange(FCtx, FColumn->Index)) continue;
            FCtx.Column = FColumn;
            const size_t count = std::min<size_t>(FColumn->ItemCount, FColumn->Items.size());
            for (size_t k = 0; k < count; ++k)
                if (TQVCalcItem* c = FColumn->Items[k].get()) Item(*c);
        }
        FColumn = nullptr;
        FCtx.Column = nullptr;
        AutoPlaceSystem(FCtx, system);
    }

    for (TQVCalcItem* beam : FCtx.LongBeams)
        LongBeam(*beam);
    FCtx.LongBeams.clear();

    if (FScore.FRespaceRows && RowCount() > 0) {
        RespaceStaffRows(FCtx);
        for (int s = 0; s < systems; ++s)
            SystemExtents(*FPage.Systems[static_cast<size_t>(s)]);
    }

    const size_t pageItems = std::min<size_t>(FPage.ItemCount, FPage.Items.size());
    for (size_t i = 0; i < pageItems; ++i)
        if (TQVItem* item = FPage.Items[i] ? FPage.Items[i]->Item : nullptr) item->FRunFlags = 0;

    FCtx.Piece = FCtx.PieceIndex >= 0 && FCtx.PieceIndex < FScore.GetPieceCount()
                     ? FScore.GetPiece(FCtx.PieceIndex)
                     : nullptr;
    FCtx.System = savedSystem;
    FCtx.Column = savedColumn;
    FCtx.PieceScale = savedScale;
}

// --- the item pass ------------------------------------------------------------

void TPageItems::Item(TQVCalcItem& c) {
    const bool placed = c.Placed;
    switch (c.Kind) {
    case CalcKind::BarLine:
        Barline(c);
        break;
    case CalcKind::Stem:
        c.Row = Row(c.StaffRow);
        ExtendRowItemExtent(c);
        break;
    case CalcKind::Beam:
        Beam(c, placed);
        break;
    case CalcKind::RestCount:
    case CalcKind::SystemBreakSign:
    case CalcKind::PageBreakSign:
    case CalcKind::MeasureHandle:
    case CalcKind::Accidental:
        c.Row = Row(c.StaffRow);
        break;
    case CalcKind::Element:
        if (c.Item) Element(c, placed);
        break;
    default:
        break;
    }
    c.DragState = 0;
    if (c.Anchor == 0) KeepOnPage(c);
    c.Placed = true;
}

void TPageItems::Element(TQVCalcItem& c, bool placed) {
    const uint8_t type = c.Item->ItemType();
    switch (type) {
    case itAccolade:
        Brace(c);
        break;
    case itNote:
    case itAuxNote:
        Note(c);
        break;
    case itRest:
        Rest(c);
        break;
    case itMeasureNumber:
        MeasureNumber(c);
        break;
    case itLiga:
        Slur(c);
        break;
    case itLyric:
    case itExpression:
    case itPartName:
        Text(c, placed);
        break;
    case itBlockSeparator:
        Separator(c, placed);
        break;
    default:
        if (TakesRowOnly(type)) c.Row = Row(c.StaffRow);
        break;
    }
}

// A bar line is hidden where its column hides it and where none of the rows
// it joins is shown.
void TPageItems::Barline(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    const TQVColumn* measureColumn = FPiece ? FPiece->GetColumn(FColumn->Index) : nullptr;
    c.Flags =
        measureColumn && (measureColumn->Data().U8(ColumnRec::LayoutFlags) & 0x80) ? CalcFlag::Hidden : 0;
    const int first = FSystem->FirstStaffRow;
    bool shown = false;
    for (int64_t i = int64_t{first} + c.StaffRow; i <= int64_t{first} + c.EndStaffRow && !shown; ++i)
        shown = Shown(static_cast<int>(std::min<int64_t>(i, INT32_MAX)));
    if (!shown) c.Flags |= CalcFlag::Hidden;
}

// A beam takes the rows of its first and last stems; its box grows by the
// beams beyond the first.
void TPageItems::Beam(TQVCalcItem& c, bool placed) {
    const size_t n = c.Members.size();
    if (n >= 2 && c.Members.front() && c.Members.back()) {
        const TQVCalcItem& first = *c.Members.front();
        c.StaffRow = first.StaffRow;
        const auto* note = dynamic_cast<const TQVNote*>(first.Item);
        if (note && !placed) {
            const double s = StaffPercent(first.StaffObject);
            const int32_t t = RoundI32((note->ExtraFlags() + 1) * 24 * FScale * s / 10000);
            const bool up =
                note->IsStemUp(TQVScore::AdjustViewStyleForStaff(FCtx.EffectiveViewStyle, first.StaffObject));
            (c.Rect.Top < c.Rect.Bottom ? c.Rect.Bottom : c.Rect.Top) += up ? t : -t;
        }
        c.EndStaffRow = c.Members.back()->StaffRow;
        if (n >= 3) FCtx.LongBeams.push_back(&c);
    }
    c.Row = Row(c.StaffRow);
}

// A brace reaches down to the last row of the last part it joins. It is
// hidden over fewer than two shown rows; with fixed spacing the brace of a
// one-staff part that joins no other part stays.
void TPageItems::Brace(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    c.EndStaffRow = c.StaffRow;
    c.Flags &= static_cast<uint8_t>(~CalcFlag::Hidden);
    const auto* mark = dynamic_cast<const TQVMark*>(c.Item);
    const TQVMeasure* measure = c.Item->GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    if (!mark || !part) return;
    const int span = mark->ValueWord();
    int index = part->PartIndex();
    if (ScoreViews(FCtx) && FPiece && int64_t{index} + span < FPiece->GetPartCount()) {
        const size_t other = static_cast<size_t>(index + span);
        if (other < FSystem->Parts.size() && FSystem->Parts[other]->Part) index += span;
    }
    if (index < 0 || static_cast<size_t>(index) >= FSystem->Parts.size()) return;
    const int last = FSystem->Parts[static_cast<size_t>(index)]->LastStaffRow;
    c.EndStaffRow = std::max<int32_t>(c.StaffRow, last - int32_t{FSystem->FirstStaffRow});
    int shown = 0;
    int64_t lastShown = -1;
    for (int64_t i = int64_t{FSystem->FirstStaffRow} + c.StaffRow; i <= last; ++i)
        if (Shown(static_cast<int>(i))) {
            ++shown;
            lastShown = i;
        }
    // Hidden rows at the end of the joined parts stand where the rows below
    // them are: the brace ends at the last row of them that is shown.
    if (lastShown >= 0)
        c.EndStaffRow = std::max<int32_t>(c.StaffRow, static_cast<int32_t>(lastShown - FSystem->FirstStaffRow));
    if (shown < 2 && (!(FCtx.Style & LayoutStyle::FixedSpacing) || span != 0 || part->GetStaffCount() > 1))
        c.Flags |= CalcFlag::Hidden;
}

// The note sounds moved by the octave lines over it. The shift replaces the
// one an earlier pagination applied, so the key never moves twice.
void TPageItems::Note(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    ExtendRowItemExtent(c);
    auto* note = dynamic_cast<TQVNote*>(c.Item);
    const TQVMeasure* measure = note ? note->GetMeasure() : nullptr;
    const TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return;
    const int shift = OctaveLineShift(part->PartIndex(), note->VoiceCode(), note->Position(), note->Length());
    const int base = int{note->PlayKey} - note->OctaveShift;
    const int key = std::clamp(base + shift, 0, 127);
    note->PlayKey = static_cast<uint8_t>(key);
    note->OctaveShift = static_cast<int8_t>(std::clamp(key - base, -127, 127));
}

int TPageItems::OctaveLineShift(int partIndex, uint8_t voiceByte, int start, int duration) const {
    int sum = 0;
    for (const TQVCalcItem* entry : FColumn->LongItems) {
        const auto* mark = entry ? dynamic_cast<const TQVMark*>(entry->Item) : nullptr;
        if (!mark || mark->ItemType() != itOctaveLine) continue;
        const TQVMeasure* measure = mark->GetMeasure();
        if (!measure || !measure->Part() || measure->Part()->PartIndex() != partIndex) continue;
        if ((mark->VoiceCode() >> 4) != (voiceByte >> 4)) continue;

        // The span the mark covers in this column, from s for e ticks.
        const int tick = mark->Position();
        const int length = mark->ValueWord();
        int64_t s = 0;
        int64_t e = 0;
        const int home = measure->Index();
        if (home < FColumn->Index) {
            int last = 512;
            if (FPiece) {
                const int own = LaidOutLength(*FPiece, home);
                if (own >= 0) last = own;
            }
            e = int64_t{tick} + length - last;
            for (int k = home + 1; k < FColumn->Index; ++k) {
                const int read = FPiece ? LaidOutLength(*FPiece, k) : -1;
                if (read >= 0) last = read;
                if (last > e) break;
                e -= last;
            }
        } else {
            s = tick;
            e = s + length > FColumn->Length ? FColumn->Length - s : length;
        }
        if (!(int64_t{start} + duration > s && start <= s + e)) continue;

        const int value = mark->Value();
        const int steps = mark->Data().U8(MarkRec::SecondValue);
        int amount = 0;
        if (steps == 0) {
            static constexpr int ByValue[4] = {12, -12, 24, -24};
            amount = value < 4 ? ByValue[value] : 0;
        } else {
            const int q = MajorScaleSemitones(steps % 7 - 1) + 12 * (steps / 7);
            amount = value == 0 || value == 2 ? q : value == 1 || value == 3 ? -q : 0;
        }
        sum += amount;
    }
    return sum;
}

// A whole-measure rest alone on its staff (no other note or shown rest of
// its voice or of another voice of its staff) is centred in its column, except
// in the first measure of a piece with a pick-up.
void TPageItems::Rest(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    const auto* rest = dynamic_cast<const TQVPause*>(c.Item);
    if (rest && rest->Data().U16(RestRec::Duration) == 512 &&
        (FColumn->Index != 0 || !FPiece || (FPiece->Pickup() >> 8) == 0)) {
        const int staff = rest->Data().U8(RestRec::VoiceCode) >> 4;
        bool alone = true;
        if (const TQVMeasure* measure = rest->GetMeasure())
            for (int i = 0; i < measure->GetItemCount() && alone; ++i) {
                const TQVItem* other = measure->GetItem(i);
                const int voice = other && other != rest ? NoteOrRestVoice(*other) : -1;
                // A hidden rest (a voice that only moves on) is not drawn
                // beside it.
                const auto* pause = voice >= 0 ? dynamic_cast<const TQVPause*>(other) : nullptr;
                if (pause && (pause->GetViewFlags(FCtx.EffectiveViewStyle) & 0x80)) continue;
                if (voice >= 0 && (voice >> 4) == staff) alone = false;
            }
        if (alone && c.Anchor != CentredRest) {
            // The column layout centred the rest on its tick; the centred
            // anchor takes the rectangle's left as an offset from the
            // centred place.
            c.Anchor = CentredRest;
            const int32_t half = static_cast<int32_t>((int64_t{c.Rect.Right} - c.Rect.Left) / 2);
            c.Rect.Left += half;
            c.Rect.Right += half;
        }
    }
    if (c.Row) {
        const int32_t a = c.Row->LineDistance;
        const int32_t h = c.Row->Bottom - c.Row->Top;
        const bool ledger = (c.Number == 512 && (c.Rect.Top <= -2 * a || c.Rect.Top >= h)) ||
                            (c.Number == 256 && (c.Rect.Bottom <= a || c.Rect.Bottom >= h + 3 * a));
        if (ledger)
            c.Flags |= CalcFlag::Ledger;
        else
            c.Flags &= static_cast<uint8_t>(~CalcFlag::Ledger);
    }
    ExtendRowItemExtent(c);
}

// A measure number is as wide as the number (with its border and the number
// in parentheses) in its font.
void TPageItems::MeasureNumber(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    const auto* mark = dynamic_cast<const TQVMark*>(c.Item);
    if (!mark) return;
    const uint8_t flags = mark->Data().U8(MarkRec::ViewFlags);
    const auto& fonts = FScore.TextFonts();
    static const TQVTextFont none;
    const TQVTextFont& role = fonts.size() > 1 ? fonts[1] : none;
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    canvas.SetFontName(mark->Text.empty() ? role.Name : mark->Text);
    canvas.SetFontStyle(mark->Data().U8(MarkRec::FontStyle) & 0x0F);
    const int own = mark->Data().I16(MarkRec::SymbolFontSize);
    canvas.SetFontSize((own != 0 ? own : role.Size) * 8.0);
    // The number shown: a staff group's own, else the column's.
    const int number = (flags & 0x40) ? c.Number : FColumn->MeasureNumber;
    int64_t w = canvas.TextWidth(std::to_string(number));
    if (flags & 0x30) w += 48;
    if (const uint8_t second = mark->Value())
        w += canvas.TextWidth(" (" + std::to_string(number + second) + ")");
    const int64_t width = c.SizePercent != 0 ? RoundI32(c.SizePercent * FScale * w / 10000) : w;
    c.Rect.Right = ClampI32(c.Rect.Left + width);
}

// A slur or tie without a shape of its own gets one from its length and
// slope; every curve's rectangle becomes the box of the curve.
void TPageItems::Slur(TQVCalcItem& c) {
    c.Row = Row(c.StaffRow);
    auto* liga = dynamic_cast<TQVLiga*>(c.Item);
    if (!liga) return;
    const TQVViewStyle vs = FCtx.EffectiveViewStyle;
    const uint8_t kind = liga->Data().U8(LigaRec::Flags) & 0x0C;
    const bool shaped = liga->GetControl1X(vs) != 0 || liga->GetControl1Y(vs) != 0 ||
                        liga->GetControl2X(vs) != 0 || liga->GetControl2Y(vs) != 0;
    if (kind != 4 && kind != 8 && (!shaped || (liga->FShape & LigaShape::Pending))) ShapeSlur(c, *liga);

    const int64_t sx = c.Rect2.Left, sy = c.Rect2.Top, ex = c.Rect2.Right, ey = c.Rect2.Bottom;
    const int64_t c1x = liga->GetControl1X(vs), c1y = liga->GetControl1Y(vs);
    const int64_t c2x = liga->GetControl2X(vs), c2y = liga->GetControl2Y(vs);
    c.Rect.Left = ClampI32(std::min({sx, sx + c1x, ex + c2x, ex}));
    c.Rect.Right = ClampI32(std::max({ex, ex + c2x, sx + c1x, sx}));
    c.Rect.Top = ClampI32(std::min({sy, sy + c1y, ey + c2y, ey}));
    c.Rect.Bottom = ClampI32(std::max({ey, ey + c2y, sy + c1y, sy}));
    if (c.Prev) c.CurveWidth = c.Prev->CurveWidth;
}

void TPageItems::ShapeSlur(TQVCalcItem& c, TQVLiga& liga) {
    liga.FShape = 0;
    const TQVColumnLayout& end = c.EndColumn ? *c.EndColumn : *FColumn;
    const int64_t x1 = int64_t{c.Rect2.Left} + ColumnTickX(*FColumn, c.Tick);
    const int64_t x2 = int64_t{c.Rect2.Right} + ColumnTickX(end, c.EndTick);
    const int64_t dx = x2 - x1;
    const long double h = static_cast<long double>(c.Rect2.Bottom) - c.Rect2.Top;

    // Flatness, height and width of the arch, and the angle of its chord.
    const long double f = dx == 0 ? 2.0L : std::fabs(h / 24 / static_cast<long double>(dx)) + 1;
    const int32_t l = dx <= 8 ? RoundL(f) : RoundL(std::log(static_cast<long double>(dx / 8)) * f);
    const int64_t w = int64_t{3} * l;
    const long double a = dx == 0 ? 0.0L : std::atan(h / static_cast<long double>(dx));

    const bool up = liga.IsCurveUp(FCtx.EffectiveViewStyle);
    const long double b1 = up ? QuarterPi - a : a + QuarterPi;
    const long double b2 = up ? -QuarterPi - a : a - QuarterPi;
    const int sign = up ? -8 : 8;
    const int64_t c1x = int64_t{RoundL(w * std::cos(b1) - l * std::sin(b1))} * 8;
    const int64_t c1y = int64_t{sign} * RoundL(w * std::sin(b1) + l * std::cos(b1));
    const int64_t c2x = int64_t{RoundL(-w * std::cos(b2) - l * std::sin(b2))} * 8;
    const int64_t c2y = int64_t{sign} * RoundL(-w * std::sin(b2) + l * std::cos(b2));
    const TQVViewStyle vs = FCtx.EffectiveViewStyle;
    liga.SetControl1X(vs, ClampI16(c1x));
    liga.SetControl1Y(vs, ClampI16(c1y));
    liga.SetControl2X(vs, ClampI16(c2x));
    liga.SetControl2Y(vs, ClampI16(c2y));
    c.CurveWidth = ClampI16(dx);
}

// Lyrics, inscriptions and instrument names reach down to their part's last
// row; their text box is the second rectangle, a hyphen's place the first.
void TPageItems::Text(TQVCalcItem& c, bool placed) {
    c.Row = Row(c.StaffRow);
    if (c.Row && c.Row->SystemPart)
        c.EndStaffRow = int32_t{c.Row->SystemPart->LastStaffRow} - FSystem->FirstStaffRow;
    if (placed) return;
    auto* lyric = dynamic_cast<TQVLyric*>(c.Item);
    if (!lyric) return;
    if (lyric->ItemType() == itPartName) InstrumentName(c, *lyric);
    c.Rect2 = c.Rect;
    if (lyric->ItemType() == itLyric && (lyric->Data().U8(LyricRec::ViewFlags) & 0x01)) Hyphen(c, *lyric);
}

// The offsets of instrument names of older files, converted once: a name
// whose horizontal offset is not negative has not been converted yet.
void TPageItems::InstrumentName(TQVCalcItem& c, TQVLyric& name) {
    const TQVViewStyle vs = FCtx.EffectiveViewStyle;
    const int version = FScore.FileVersion();
    const double p = FScale;
    const double s = StaffPercent(c.Row ? c.Row->Staff : c.StaffObject);
    const bool aligned = (name.Data().U8(LyricRec::Nibbles) >> 4) != 0;
    const int32_t wd = name.Data().U16(LyricRec::WidthCache);
    const int32_t ht = name.Data().U16(LyricRec::HeightCache);
    int32_t x = name.GetOffsetX(vs);
    auto setX = [&](int64_t value) {
        name.SetOffsetX(vs, ClampI16(value));
        x = name.GetOffsetX(vs);
    };
    auto box = [&](int32_t left, int32_t top) { c.Rect = {left, top, left + wd, top + ht}; };

    if (version < NameOffsetVersion && FPiece && FPiece->SystemLeftOffsets().Count() > 0 && x >= 0)
        setX(int64_t{x} - FPiece->SystemLeftOffsets().Get(0));
    if (x >= 0 && !aligned) {
        // Half a staff space before the staff lines start (or the brace or
        // bracket before them).
        const int32_t space = c.Row && c.Row->LineDistance > 0 ? c.Row->LineDistance : 64;
        const int32_t gap = std::max(16, RoundI32(space / 2 * 100.0 / p));
        setX(-int64_t{RoundI32(c.Rect.Right * 100.0 / p)} - gap - AccoladeRoom(c, name));
        box(RoundI32(x * p / 100), RoundI32(name.GetOffsetY(vs) * p / 100));
    }
    if (version >= NameScaleVersion) {
        if (!aligned) {
            if (!(FCtx.Style & LayoutStyle::FixedSpacing)) {
                box(RoundI32(x * s / 100), RoundI32(name.GetOffsetY(vs) * p / 100));
            } else {
                c.Rect.Left -= FColumn->HeaderWidth;
                c.Rect.Right -= FColumn->HeaderWidth;
            }
        }
    } else {
        if (x >= 0) setX(-int64_t{RoundI32(c.Rect.Right * 10000.0 / p / s)} - 64);
        const int32_t left = RoundI32(x * p * s / 10000);
        c.Rect.Right += left - c.Rect.Left;
        c.Rect.Left = left;
    }
    if (c.Prev) c.Rect = c.Prev->Rect;
}

// The brace and bracket items of the column, in their order; the items of a
// column do not change while its page items are placed, so one walk over
// them serves every instrument name of the column.
const std::vector<const TQVCalcItem*>& TPageItems::ColumnAccolades() {
    auto& accolades = FCtx.Accolades;
    if (!FAccoladesGathered) {
        accolades.clear();
        const size_t count = std::min<size_t>(FColumn->ItemCount, FColumn->Items.size());
        for (size_t i = 0; i < count; ++i) {
            const TQVCalcItem* item = FColumn->Items[i].get();
            if (item && item->Item && item->Item->ItemType() == itAccolade) accolades.push_back(item);
        }
        FAccoladesGathered = true;
    }
    return accolades;
}

// The room (model units) the braces and brackets at the start of the system
// take left of the staff lines of the name's part, so that the name ends
// left of all of them: at least two line spaces; else as far as the
// leftmost brace or bracket that stands beside the part's rows reaches, and
// a half space more (a brace's glyph reaches past its width). Groups inside
// other groups stand further left, so the leftmost one, not the count of
// groups, gives the room. 0 when none joins the part.
int32_t TPageItems::AccoladeRoom(const TQVCalcItem& c, const TQVLyric& name) {
    const TQVMeasure* measure = name.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part || !FColumn) return 0;
    const int index = part->PartIndex();
    bool joined = false;
    int32_t reach = 0;
    for (const TQVCalcItem* item : ColumnAccolades()) {
        const auto* mark = dynamic_cast<const TQVMark*>(item->Item);
        const TQVMeasure* home = mark ? mark->GetMeasure() : nullptr;
        const TQVPart* first = home ? home->Part() : nullptr;
        // Kinds above 3 draw nothing.
        if (!first || mark->Value() > 3 || (mark->GetViewFlags(FCtx.EffectiveViewStyle) & 0x80)) continue;
        const int from = first->PartIndex();
        if (index < from || int64_t{index} > int64_t{from} + mark->ValueWord()) continue;
        joined = true;
        const int32_t left = std::min(item->Rect.Left, item->Rect.Right);
        reach = std::max(reach, RoundI32(-int64_t{left} * 100.0 / FScale));
    }
    if (!joined) return 0;
    const int32_t space = c.Row && c.Row->LineDistance > 0 ? c.Row->LineDistance : 64;
    const int32_t two = RoundI32(space * 2 * 100.0 / FScale);
    return std::max(two, reach + 32);
}

// A hyphen centred between the syllable and the one before it in the
// system, or just before the syllable when there is none.
void TPageItems::Hyphen(TQVCalcItem& c, const TQVLyric& lyric) {
    const auto& fonts = FScore.TextFonts();
    static const TQVTextFont none;
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    canvas.SetFontName(!lyric.Text.empty() ? lyric.Text : (fonts.empty() ? none : fonts[0]).Name);
    const float size = lyric.FontSize();
    canvas.SetFontSize(std::isfinite(size) && size != 0 ? RoundI32(size * 8.0) : 64);
    canvas.SetFontStyle(lyric.Data().U8(LyricRec::FontStyle) & 0x0F);
    const int32_t w = canvas.TextWidth("-");

    const TQVMeasure* measure = lyric.GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const uint8_t verse = lyric.Data().U8(LyricRec::Verse);
    const uint8_t voice = lyric.Data().U8(LyricRec::VoiceCode);
    const TQVCalcItem* before = nullptr;
    const TQVColumnLayout* beforeColumn = nullptr;
    const size_t columns = std::min<size_t>(FSystem->ColumnCount, FSystem->Columns.size());
    size_t at = 0;
    while (at < columns && FSystem->Columns[at] != FColumn)
        ++at;
    for (size_t k = std::min(at + 1, columns); k-- > 0 && !before;) {
        const TQVColumnLayout* column = FSystem->Columns[k];
        if (!column) continue;
        const auto& items = column->LyricItems;
        for (size_t i = items.size(); i-- > 0;) {
            const TQVCalcItem* e = items[i];
            const TQVItem* other = e ? e->Item : nullptr;
            if (!other || e == &c || other->ItemType() != itLyric) continue;
            const TQVMeasure* m = other->GetMeasure();
            if (!m || m->Part() != part || other->Data().U8(LyricRec::Verse) != verse ||
                other->Data().U8(LyricRec::VoiceCode) != voice)
                continue;
            if (column == FColumn && e->Tick >= c.Tick) continue;
            before = e;
            beforeColumn = column;
            break;
        }
    }
    if (before) {
        const int64_t sum = int64_t{ColumnTickX(*beforeColumn, before->Tick)} + before->Rect.Right +
                            c.Rect.Left - ColumnTickX(*FColumn, c.Tick) - w;
        c.Rect.Left = ClampI32(sum / 2);
    } else {
        c.Rect.Left -= w;
    }
}

// A separator stands between the system's last row and the next row.
void TPageItems::Separator(TQVCalcItem& c, bool placed) {
    const int index = FSystem->LastStaffRow;
    c.Row = PageRow(index);
    const TQVCalcStaff* next = PageRow(index + 1);
    if (!c.Row || !next || placed) return;
    const int32_t d = static_cast<int32_t>((int64_t{next->Top} + c.Row->Bottom) / 2);
    c.Rect.Top += d;
    c.Rect.Bottom += d;
}

// An item placed on the page by its own coordinates stays on the page.
void TPageItems::KeepOnPage(TQVCalcItem& c) {
    const bool lineUnits = (c.Flags & CalcFlag::StaffUnits) != 0;
    if (int64_t{c.Rect.Left} + c.Rect.Right <= 0) MoveRects(c, -c.Rect.Left, 0);
    if (!lineUnits && int64_t{c.Rect.Top} + c.Rect.Bottom <= 0) MoveRects(c, 0, -c.Rect.Top);
    const int64_t width = int64_t{c.Rect.Right} - c.Rect.Left;
    if (int64_t{c.Rect.Right} - FCtx.PageWidth8 > width / 10) MoveRects(c, FCtx.PageWidth8 - c.Rect.Right, 0);
    const int64_t height = int64_t{c.Rect.Bottom} - c.Rect.Top;
    if (!lineUnits && int64_t{c.Rect.Bottom} - FCtx.PageHeight8 > height / 10)
        MoveRects(c, 0, FCtx.PageHeight8 - c.Rect.Bottom);
}

// --- long beams -----------------------------------------------------------------

// The inner stems of a beam of three or more end on the line from its first
// stem's end to its last one's.
void TPageItems::LongBeam(TQVCalcItem& beam) {
    const auto& members = beam.Members;
    if (members.size() < 3) return;
    for (const TQVCalcItem* n : members)
        if (!n || !n->Row || !n->Column() || !dynamic_cast<const TQVNote*>(n->Item)) return;
    const TQVCalcItem& n0 = *members.front();
    const TQVCalcItem& nm = *members.back();
    beam.StaffRow = n0.StaffRow;
    beam.EndStaffRow = nm.StaffRow;
    if (const TQVColumnLayout* column = beam.Column(); column && column->System) {
        FSystem = column->System;
        beam.Row = Row(beam.StaffRow);
    }

    const TQVViewStyle vs = FCtx.EffectiveViewStyle;
    auto up = [&](const TQVCalcItem& n) {
        const auto& note = static_cast<const TQVNote&>(*n.Item);
        return note.IsStemUp(TQVScore::AdjustViewStyleForStaff(vs, n.StaffObject));
    };
    auto position = [](const TQVCalcItem& n) { return int64_t{ColumnTickX(*n.Column(), n.Tick)}; };
    auto endY = [&](const TQVCalcItem& n) {
        return int64_t{n.Row->Top} + (up(n) ? n.Rect.Top : n.Rect.Bottom);
    };

    const bool up0 = up(n0);
    const bool upm = up(nm);
    const int64_t xa = position(n0) + n0.Rect.Left;
    const int64_t xb = position(nm) + nm.Rect.Right;
    const int64_t ya = endY(n0);
    const int64_t yb = endY(nm);
    double g = 1.0;
    if (xa != xb) {
        int64_t d = ya - yb;
        if (up0 && !upm) d += 16;
        if (upm && !up0) d -= 16;
        g = static_cast<double>(d) / static_cast<double>(xb - xa);
    }
    const int64_t r0 = n0.Row->Top;
    for (size_t i = 1; i + 1 < members.size(); ++i) {
        TQVCalcItem& n = *members[i];
        const int64_t r = RoundI32(static_cast<double>(position(n) + n.Rect.Left - xa) * g);
        const int64_t top = n.Row->Top;
        const bool upn = up(n);
        auto set = [](int32_t& field, int64_t v) { field = ClampI32(v); };
        if (up0 && upn)
            set(n.Rect.Top, r0 + n0.Rect.Top - top - r);
        else if (up0)
            set(n.Rect.Bottom, r0 + n0.Rect.Top + 24 - top - r);
        else if (upn)
            set(n.Rect.Top, r0 + n0.Rect.Bottom - 24 - top - r);
        else
            set(n.Rect.Bottom, r0 + n0.Rect.Bottom - top - r);
    }
}

} // namespace

void PlacePageItems(PaginationContext& ctx) {
    if (!ctx.Score || !ctx.Page) return;
    TPageItems(ctx).Run();
}

// --- staff-row respacing -------------------------------------------------------------

void RespaceStaffRows(PaginationContext& ctx) {
    if (!ctx.Page) return;
    TQVCalcPage& page = *ctx.Page;
    // The rows of a piece that is not placed separately were laid out
    // clear of each other's contents (MeasureRowContents), closer only where
    // the page squeezed them to hold its systems. A shift stored here would
    // not come back: the next layout squeezes the rows the same way whatever
    // their offsets, so the rows would stand elsewhere after any edit, or
    // after the score is saved and opened again.
    bool measured = page.SystemCount > 0;
    for (int s = 0; s < std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size())); ++s) {
        const TQVCalcSystem* system = page.Systems[static_cast<size_t>(s)].get();
        if (!system || !system->Piece || system->Piece->Separate()) measured = false;
    }
    if (measured) return;
    const int count = std::min<int>(page.StaffCount, static_cast<int>(page.Staves.size()));
    auto row = [&](int i) -> TQVCalcStaff& { return *page.Staves[static_cast<size_t>(i)]; };
    auto shown = [&](int i) { return (row(i).Flags & 1) != 0; };
    int m = 0;
    while (m < count && !shown(m))
        ++m;
    if (m >= count) return;

    // The overlap and the room between neighbouring shown rows, with the
    // item extents made absolute.
    int64_t over = 0;
    int64_t free = 0;
    for (int i = m, previous = -1; i < count; ++i) {
        TQVCalcStaff& r = row(i);
        r.ItemTop += r.Top;
        r.ItemBottom += r.Top;
        if (!shown(i)) continue;
        if (previous >= 0) {
            const int64_t difference = int64_t{r.ItemTop} - row(previous).ItemBottom;
            if (difference < 0)
                over -= difference;
            else
                free += difference;
        }
        previous = i;
    }
    if (over <= 0) return;

    // Each overlap opened and each room narrowed in proportion, so that the
    // first and the last shown rows keep their places.
    int64_t shift = 0;
    int previous = m;
    for (int i = 0; i < count; ++i) {
        TQVCalcStaff& r = row(i);
        int64_t t = 0;
        if (i > m && shown(i)) {
            const int64_t e = int64_t{row(previous).ItemBottom} - r.ItemTop;
            if (free < over)
                t = e > 0 ? e * free / over : e;
            else
                t = e > 0 ? e : e * over / free;
            previous = i;
        }
        shift += t;
        if (t != 0 && r.System && r.System->Piece) {
            TQVLayoutArray<int16_t>& offsets = r.System->Piece->RowOffsets();
            if (offsets.Count() <= r.Number) offsets.EnsureCount(r.Number + 10);
            offsets.Set(r.Number, ClampI16(int64_t{offsets.Get(r.Number)} + t));
        }
        if (r.Link || shift == 0) continue;
        const int32_t d = static_cast<int32_t>(std::clamp<int64_t>(shift, INT32_MIN / 2, INT32_MAX / 2));
        r.Top += d;
        r.Bottom += d;
        r.GapAbove += d;
        r.GapBelow += d;
        for (int32_t& inner : r.Inner)
            inner += d;
        if (TQVCalcSystemPart* part = r.SystemPart) {
            if (part->FirstStaffRow == i) part->Top += d;
            if (part->LastStaffRow == i) part->Bottom += d;
        }
        if (TQVCalcSystem* system = r.System) {
            if (system->FirstStaffRow == i) system->Top += d;
            if (system->LastStaffRow == i) system->Bottom += d;
        }
    }
}

} // namespace qv
