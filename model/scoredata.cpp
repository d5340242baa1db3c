// The score's published properties, settings record setters, fonts, edit lock
// and piece and item lists.
#include "model/column.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "platform/base/passwordhash.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>

namespace qv {

// Stores the score's properties and brings layout, views and the changed state in line with them.
// A typical setter returns at once on an equal value, stores the new one in FSettings or in a
// field, and then does what that value calls for: a full layout with repaint through this method,
// a repaint alone, or just Changed. Part views can have a scale and page of their own, so GetScale
// and GetViewPage choose by FViewStyle. Page counts are likewise kept by the score, the active
// piece or the active part. Assign replaces pieces, items, settings and terms with copies from
// another score inside one update batch.
void TQVScore::RelayoutAndRepaint() {
    Relayout(0, -1, -1);
    InvalidateViews();
}

// --- scale -------------------------------------------------------------------

void TQVScore::SetScale(double value) {
    if (value == Scale()) return;
    // Must come before the record is written, while Scale() still returns the old value;
    // afterwards the ratio would be 1 and the texts would keep their size.
    RescaleFonts(value, Scale());
    FSettings.SetDouble(ScoreRec::Scale, value);
    // ReadNativeFile trusts this rounded copy over Scale when the two disagree. Left at 100 while
    // Scale went to 90, it would bring the score back at 100 on the next load.
    FSettings.SetI32(ScoreRec::ScaleRounded, static_cast<int32_t>(Round(value)));
    RelayoutAndRepaint();
    Changed();
}

// The text and lyric font sizes are shared by the score and the part views,
// so a scale of the part views alone leaves them as they are.
void TQVScore::SetScaleP(double value) {
    if (value == ScaleP()) return;
    FSettings.SetDouble(ScoreRec::ScaleP, value);
    RelayoutAndRepaint();
    Changed();
}

// The lyrics and the column texts of every piece, and the score's own texts,
// follow the score's scale from the old value to the new one.
void TQVScore::RescaleFonts(double newValue, double oldValue) {
    // From an old scale of 0 no ratio can be formed, so the font sizes stay as they are.
    if (oldValue == 0) return;
    // Going from 100 to 150 gives 1.5, so a text of size 12 becomes 18.
    const double factor = newValue / oldValue;
    for (TQVPiece* piece : FPieces) piece->RescaleScoreFonts(factor);
    for (TQVItem* item : FItems)
        if (auto* text = dynamic_cast<TQVText*>(item)) text->SetFontSize(static_cast<float>(text->FontSize() * factor));
}

double TQVScore::GetScale() const {
    // The part views' own scale counts only if its flag is set and it does not round to 0; a
    // ScaleP of 0.3 therefore falls back to the score's scale.
    if (IsPartViewStyle(FViewStyle) && FSettings.U8(ScoreRec::PartOwnScale) != 0 && Round(ScaleP()) != 0)
        return ScaleP();
    return Scale();
}

// The two kinds follow separate flags: kind 0 the own page format, kind 1 the own scale. A part
// view can thus take the second page for one and the main page for the other.
TQVPage* TQVScore::GetViewPage(int kind) const {
    if (IsPartViewStyle(FViewStyle)) {
        if (kind == 0 && FSettings.U8(ScoreRec::PartOwnPageFormat) != 0) return SecondPage();
        if (kind == 1 && FSettings.U8(ScoreRec::PartOwnScale) != 0) return SecondPage();
    }
    return Page();
}

// --- record values -----------------------------------------------------------

void TQVScore::SetNoteInterval(int32_t value) {
    if (value == NoteInterval()) return;
    FSettings.SetI32(ScoreRec::NoteInterval, value);
    RelayoutAndRepaint();
}

void TQVScore::SetAlign(uint8_t value) {
    if (value == Align()) return;
    FSettings.SetU8(ScoreRec::Align, value);
    // LoadFromStream sets FLoading for the time of reading. The value is then only stored, without
    // a layout or a changed mark for each property.
    if (FLoading) return;
    RelayoutAndRepaint();
    Changed();
}

void TQVScore::SetAutoJoin(uint8_t value) {
    if (value == AutoJoin()) return;
    FSettings.SetU8(ScoreRec::AutoJoin, value);
    Changed();
}

void TQVScore::SetNoteSpacing(float value) {
    if (value == NoteSpacing()) return;
    FSettings.SetSingle(ScoreRec::NoteSpacing, value);
    if (FLoading) return;
    RelayoutAndRepaint();
    Changed();
}

namespace {

enum class FieldKind { U8, U16, I16 };

// Gives the width and sign of the record field at an offset. SpacingValue and SetSpacingValue both
// go through it, so they agree on the bytes they touch. An offset not listed is taken as a signed
// 16-bit field; a new byte or unsigned field has to be added here, or its neighbour's bytes or its
// sign are misread.
FieldKind SpacingFieldKind(size_t offset) {
    using namespace ScoreRec;
    switch (offset) {
    case AlignMeasures:
    case AlignStaves:
    case AlignLastSystem:
    case AlignLastPage: return FieldKind::U8;
    case EmptyMeasureWidth:
    case AfterTimeSignature:
    case AfterClef:
    case AfterSymbols:
    case AfterNotes:
    case AfterSyllables:
    case NoteOffset: return FieldKind::U16;
    default: return FieldKind::I16;
    }
}

} // namespace

// The kind decides the result for the same bytes: two bytes of 0xFF read as 65535 from an unsigned
// field and as -1 from a signed one.
int TQVScore::SpacingValue(size_t offset) const {
    switch (SpacingFieldKind(offset)) {
    case FieldKind::U8: return FSettings.U8(offset);
    case FieldKind::U16: return FSettings.U16(offset);
    default: return FSettings.I16(offset);
    }
}

// The caller has to keep the value within the field's range, as the casts below cut it: 300 for a
// byte field is stored as 44.
void TQVScore::SetSpacingValue(size_t offset, int value) {
    if (value == SpacingValue(offset)) return;
    switch (SpacingFieldKind(offset)) {
    case FieldKind::U8: FSettings.SetU8(offset, static_cast<uint8_t>(value)); break;
    case FieldKind::U16: FSettings.SetU16(offset, static_cast<uint16_t>(value)); break;
    default: FSettings.SetI16(offset, static_cast<int16_t>(value)); break;
    }
    RelayoutAndRepaint();
    Changed();
}

// A width may be held twice, in tenths and as a derived value in eighths. Both are written here so
// that readers of either see the same line. Only a repaint follows, no layout.
void TQVScore::SetLineWidth(size_t tenthsOffset, float tenths) {
    if (tenths == FSettings.Single(tenthsOffset)) return;
    FSettings.SetSingle(tenthsOffset, tenths);
    // The whole table is searched, so each derived field paired with this offset is updated; a
    // width without a pair changes the tenths alone.
    for (const auto& pair : ScoreDerivedWidths)
        if (pair.Tenths == tenthsOffset) FSettings.SetU16(pair.Eighths, TenthsToEighths(tenths));
    InvalidateViews();
    Changed();
}

void TQVScore::SetRestOffset(uint16_t value) {
    if (value == FSettings.U16(ScoreRec::RestOffset)) return;
    FSettings.SetU16(ScoreRec::RestOffset, value);
    InvalidateViews();
    Changed();
}

void TQVScore::SetStyleFlags(uint8_t value) {
    if (value == StyleFlags()) return;
    FSettings.SetU8(ScoreRec::StyleFlags, value);
    RelayoutAndRepaint();
}

void TQVScore::SetGraceNotesUseKey(bool value) {
    if (value == GraceNotesUseKey()) return;
    FSettings.SetU8(ScoreRec::GraceNotesUseKey, value ? 1 : 0);
    Relayout(0, -1, -1);
}

// Held in a field outside the settings record, so copying or writing the record does not carry it
// along.
void TQVScore::SetAutoMeasure(bool value) {
    if (value == FAutoMeasure) return;
    FAutoMeasure = value;
    RelayoutAndRepaint();
}

void TQVScore::SetTransposedDisplay(bool value) {
    if (value == FTransposedDisplay) return;
    FTransposedDisplay = value;
    RelayoutAndRepaint();
}

// --- page count and system interval -------------------------------------------

int TQVScore::GetPageCount() const {
    // The cast is needed only because the GetActive lookups are not const; nothing is changed
    // through it.
    auto* self = const_cast<TQVScore*>(this);
    switch (FViewStyle) {
    case TQVViewStyle::vsComposition: return FSettings.I32(ScoreRec::PageCount);
    case TQVViewStyle::vsPiece: {
        TQVPiece* piece = self->GetActivePiece();
        return piece ? piece->Data().I32(PieceRec::PageCount) : 0;
    }
    // Part and voice views both show the active part's count. Without an active part, as without
    // an active piece above, the count is 0.
    default: {
        TQVPart* part = self->GetActivePart();
        return part ? static_cast<int>(part->Data().U32(PartRec::PageCount)) : 0;
    }
    }
}

void TQVScore::SetPageCount(int count) {
    // A protected score keeps its pages.
    if (FProtected || count == GetPageCount()) return;
    switch (FViewStyle) {
    case TQVViewStyle::vsComposition: FSettings.SetI32(ScoreRec::PageCount, count); break;
    case TQVViewStyle::vsPiece:
        // The count goes to the same place GetPageCount reads it from. With no piece to hold it,
        // the method leaves before the layout and the changed mark.
        if (TQVPiece* piece = GetActivePiece()) piece->Data().SetI32(PieceRec::PageCount, count);
        else return;
        break;
    case TQVViewStyle::vsPart:
    case TQVViewStyle::vsVoice:
        if (TQVPart* part = GetActivePart()) part->Data().SetU32(PartRec::PageCount, static_cast<uint32_t>(count));
        else return;
        break;
    default: return;
    }
    RelayoutAndRepaint();
    Changed();
}

// The record holds the distance in tenths of a millimetre; callers see it in the unit of the page
// used by the current view. Switching to a page with another unit changes the number returned, not
// the stored distance.
double TQVScore::GetSystemInterval() const {
    return TenthsMMToMetric(GetViewPage(0)->Metrix(), FSettings.Extended(ScoreRec::SystemInterval));
}

void TQVScore::SetSystemInterval(double value) {
    // Converted before the comparison, so that both sides are in the record's unit.
    const double tenths = MetricToTenthsMM(GetViewPage(0)->Metrix(), value);
    if (tenths == FSettings.Extended(ScoreRec::SystemInterval)) return;
    FSettings.SetExtended(ScoreRec::SystemInterval, tenths);
    RelayoutAndRepaint();
    Changed();
}

// --- string and option properties ----------------------------------------------

void TQVScore::SetNoteNames(const std::string& value) {
    if (value == NoteNames) return;
    NoteNames = value;
    InvalidateViews();
}

void TQVScore::SetFlazholetName(const std::string& value) {
    if (value == FlazholetName) return;
    FlazholetName = value;
    InvalidateViews();
}

void TQVScore::SetInsertName(const std::string& value) {
    if (value == InsertName) return;
    InsertName = value;
    InvalidateAddStateViews();
}

void TQVScore::SetOverwriteName(const std::string& value) {
    if (value == OverwriteName) return;
    OverwriteName = value;
    InvalidateAddStateViews();
}

// Repaints only the views concerned with the add state, as the two name setters above do, since no
// notes move.
void TQVScore::SetAddState(TQVAddState value) {
    if (value == AddState) return;
    AddState = value;
    InvalidateAddStateViews();
}

namespace {
// Returns true only if the field really changed, which lets the setters below skip the costly
// layout when they are given the value already held.
template <class T>
bool Store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void TQVScore::SetStemStyle(TQVStemStyle value) {
    if (Store(StemStyle, value)) RelayoutAndRepaint();
}

void TQVScore::SetFrameOrientation(TQVFrameOrientation value) {
    if (Store(FrameOrientation, value)) RelayoutAndRepaint();
}

void TQVScore::SetFrameNumber(bool value) {
    if (Store(FrameNumber, value)) RelayoutAndRepaint();
}

void TQVScore::SetTabulatureStyle(TQVTabulatureStyle value) {
    if (Store(TabulatureStyle, value)) RelayoutAndRepaint();
}

void TQVScore::SetTabulatureRests(bool value) {
    if (Store(TabulatureRests, value)) RelayoutAndRepaint();
}

void TQVScore::SetPages(bool value) {
    if (Store(Pages, value)) RelayoutAndRepaint();
}

void TQVScore::SetAutoLyric(bool value) {
    if (!Store(AutoLyric, value)) return;
    RelayoutAndRepaint();
    Changed();
}

// --- insertion defaults and fonts ----------------------------------------------

void TQVScore::SetNoteStyle(int index) {
    const int builtIn = static_cast<int>(FMusicFontNames.size());
    if (index < 0) index = 0;
    else if (index >= builtIn) {
        // The last extra font has index 11 plus their number: with two of them, 20 becomes 13.
        // Without extra fonts, or for an index under 12, the last built-in font is taken instead.
        if (!FExtraMusicFonts.empty() && index >= 12)
            index = std::min(index, 11 + static_cast<int>(FExtraMusicFonts.size()));
        else index = builtIn - 1;
    }
    FNoteStyle = index;
}

// Out-of-range percentages are pulled to the nearest limit: 30 becomes 50 and 200 becomes 150.
void TQVScore::SetFontScale(int percent) { FFontScale = std::clamp(percent, 50, 150); }

// Needs at least one entry in FMusicFontNames, as front() of an empty list is undefined.
std::string TQVScore::MusicFontName() const { return FMusicFontNames.front(); }

// --- edit lock ---------------------------------------------------------------

void TQVScore::SetProtected(bool flag) {
    if (flag == FProtected) return;
    FProtected = flag;
    Changed();
}

// Asking is not free of effects: on a protected score each call runs the TellProtect handler, if
// one is set. Use it where an edit is being attempted, and FProtected where only the state
// matters.
bool TQVScore::IsProtected() {
    if (FProtected && TellProtect) TellProtect(this);
    return FProtected;
}

void TQVScore::SetPassword(const std::string& password) { FPassword = HashEditPassword(password); }

bool TQVScore::CheckPassword(const std::string& typed) const { return CheckEditPassword(FPassword, typed); }

// ReadNativeFile takes the password text from a file as it stands, so it may not be hashed yet. It
// is hashed here before it is written out and kept that way, so later calls find it done. An empty
// password stays empty.
std::string TQVScore::StoredPassword() {
    if (!FPassword.empty() && !IsHashedEditPassword(FPassword)) FPassword = HashEditPassword(FPassword);
    return FPassword;
}

// The list may be shorter than the number of pages; an index outside it, negative ones included,
// reads as no flags.
uint8_t TQVScore::GetPageFlag(int index) const {
    return index >= 0 && index < static_cast<int>(FPageFlags.size()) ? FPageFlags[index] : 0;
}

// --- pieces and items ----------------------------------------------------------

TQVPiece* TQVScore::AddPiece() {
    auto* piece = new TQVPiece(this);
    RelayoutAndRepaint();
    return piece;
}

// Each piece keeps its own position, so this has to run after the list's order or length changes,
// or the stored indexes no longer match.
void TQVScore::RenumberPieces() {
    for (int i = 0; i < FPieces.Count(); ++i) FPieces[i]->SetPieceIndex(i);
}

void TQVScore::ClearPieces() { FPieces.Clear(); }

// The source must be a different score: pieces and items are cleared before anything is copied
// from it, and with itself as source there would be nothing left to copy.
void TQVScore::Assign(const TQVScore& source) {
    BeginUpdate();
    try {
        FPage->Assign(*source.FPage);
        FSecondPage->Assign(*source.FSecondPage);
        ClearPieces();
        ClearItems();
        // Defaults go in first because the copy below covers only the length both records share.
        // If the source record is shorter, the fields past its end keep their defaults instead of
        // this score's old values.
        InitScoreSettings(FSettings);
        const size_t n = std::min(FSettings.Size(), source.FSettings.Size());
        std::copy_n(source.FSettings.Data(), n, FSettings.Data());
        for (const TQVPiece* piece : source.FPieces) {
            TQVPiece* copy = AddPiece();
            copy->Assign(*piece);
        }
        CopyDrumStyles(source.FDrumStyles);
        FPageFlags = source.FPageFlags;
        FStaffBottomOffsets = source.FStaffBottomOffsets;
        for (const TQVItem* item : source.FItems) {
            // An item type for which CreateItem gives no object is left out, and the copying goes
            // on with the next.
            if (TQVItem* copy = CreateItem(item->ItemType(), this)) copy->Assign(*item);
        }
        ClearTerms();
        for (const auto& term : source.FTerms) {
            TQVTermEntry entry;
            entry.Name = term.Name;
            // Each term gets a data object of its own, so the two scores share none. It is made
            // even if the source term has none, because WriteNamedList uses Data without testing
            // it.
            entry.Data = std::make_unique<TQVTermData>();
            if (term.Data) entry.Data->Assign(*term.Data);
            FTerms.push_back(std::move(entry));
        }
    } catch (...) {
        // Closes the batch on failure too, since BeginUpdate and EndUpdate must pair up. What was
        // copied before the error stays: the old contents are already gone and are not restored.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

} // namespace qv
