/*
 * Manages one piece of a score: its parts, columns and piece items, and the settings and dynamics
 * that span them. Setters compare with the stored value before they write the record, then have
 * the score lay out again or report the change. Playing levels take two steps: ComputeDynamics
 * writes velocities into the column layouts, and GetVelocityAt later walks back through them, with
 * the help of an index while a TQVVelocityIndexScope is open on the thread. Saving and loading use
 * numbered sections whose order has to agree on both sides.
 */
#include "model/movement.h"

#include "model/block.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/part.h"
#include "model/routines.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/termdata.h"
#include "model/text.h"
#include "model/velocityindex.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace qv {

namespace {

// Limits for the counts read from a stream; a larger count raises an error before an object of
// that kind is made.
constexpr uint16_t MaxParts = 10000;
constexpr uint16_t MaxColumns = 10000;
constexpr uint16_t MaxItems = 10000;
// The record of 11 sections, then the piece items.
constexpr uint16_t PieceSections = 12;

void ItemChangedQuietly(TQVScore* score, TQVObject* sender, TQVObject* owner) {
    if (!score) return;
    try {
        score->NotifyItemChanged(sender, owner);
    } catch (const std::exception&) {
        // A failing OnItemChanged handler never stops reading.
    }
}

int Clamp127(int v) { return std::clamp(v, 0, 127); }

// Steps over channel 9, the General MIDI percussion channel: 8 is followed by 10. The result has
// no upper limit, so the caller caps it at 15.
int NextChannel(int channel) {
    ++channel;
    return channel == 9 ? 10 : channel;
}

// The part's own timbre is in use as soon as one voice lacks a timbre of its own. A part without
// voices gives false.
bool UsesPartTimbre(const TQVPart* part) {
    for (int i = 0; i < part->GetVoiceCount(); ++i)
        if (!part->GetVoice(i)->HasOwnTimbre()) return true;
    return false;
}

} // namespace

TQVPiece::TQVPiece(TQVScore* score) : FScore(score) {
    // Thrown before the piece registers itself, so a failed construction leaves no entry in a
    // score.
    if (!score) throw EQVError("Is not owner of the Score");
    FData.SetU16(PieceRec::Tempo, 60);
    FData.SetU16(PieceRec::StartPage, 1);
    score->RegisterPiece(this);
}

TQVPiece::~TQVPiece() {
    // Parts and columns are cleared while the piece is still registered with its score; the piece
    // items follow after it has been taken out.
    FParts.Clear();
    FColumns.Clear();
    if (FScore) FScore->UnregisterPiece(this);
    FItems.Clear();
}

int TQVPiece::GetIndex() const { return FScore ? FScore->IndexOfPiece(this) : -1; }

void TQVPiece::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVPiece*>(&source);
    if (!other) throw EQVAssignError(source.ClassName(), ClassName());
    FData = other->FData;
    // Brings the copied record to the full size, whatever length the source's record had, because
    // the accessors here use fixed offsets.
    FData.Resize(PieceRec::Size);
    FName = other->FName;
    FRowOffsets = other->FRowOffsets;
    FSystemLeftOffsets = other->FSystemLeftOffsets;
    FSystemRightOffsets = other->FSystemRightOffsets;
    FMeasureSpaces = other->FMeasureSpaces;
    FSystemAlignment = other->FSystemAlignment;
    FRowFlags = other->FRowFlags;
    // The old parts and columns go first, so that the copies replace them instead of following
    // them.
    ClearParts();
    ClearColumns();
    for (const TQVPart* src : other->FParts) (new TQVPart(this))->Assign(*src);
    for (const TQVColumn* src : other->FColumns) {
        TQVColumn* column = AddNewColumn();
        column->Assign(*src);
        column->SetMovementTitle(src->MovementTitle());
    }
    for (const TQVItem* src : other->FItems) {
        // CreateItem can return null for a type; such an item is left out of the copy.
        if (TQVItem* copy = CreateItem(src->ItemType(), this)) copy->Assign(*src);
    }
    if (FScore) FScore->NotifyItemChanged(this, nullptr);
}

// --- parts -----------------------------------------------------------------------

void TQVPiece::AddPartToList(TQVPart* part, int index) {
    if (FListLock) return;
    // An index outside the list means append: with 3 parts, both -1 and 7 become 3.
    if (index < 0 || index > FParts.Count()) index = FParts.Count();
    FParts.Insert(index, part);
    // Parts before the insertion point have not moved, so numbering starts at the new one.
    RenumberParts(index);
    if (FScore) FScore->NotifyAddItem(part, nullptr);
}

void TQVPiece::RemovePart(TQVPart* part) {
    if (FListLock || FParts.IndexOf(part) < 0) return;
    // The score hears of the deletion while the part is still listed and numbered; the list and
    // the indexes change afterwards.
    if (FScore) FScore->NotifyDeleteItem(part, nullptr);
    FParts.Remove(part);
    RenumberParts();
}

TQVPart* TQVPiece::AddPart() {
    auto* part = new TQVPart(this);
    RelayoutPiece();
    if (FScore) FScore->InvalidateViews();
    return part;
}

void TQVPiece::ClearParts() { FParts.Clear(); }

void TQVPiece::RenumberParts(int from) {
    for (int i = std::max(from, 0); i < FParts.Count(); ++i) FParts[i]->SetPartIndex(i);
}

int TQVPiece::IndexOfPart(const TQVPart* part) const {
    // The index stored in the part is used only if the list really holds the part at that place.
    // Otherwise the list is searched, so an outdated index costs time but gives no wrong answer.
    if (part && part->PartIndex() >= 0 && FParts.Get(part->PartIndex()) == part) return part->PartIndex();
    return FParts.IndexOf(part);
}

// --- columns ---------------------------------------------------------------------

void TQVPiece::AddColumn(TQVColumn* column) {
    // InsertColumnAt sets this lock to construct a column without having it appended here.
    if (FListLock) return;
    FColumns.Add(column);
    column->SetColumnIndex(FColumns.Count() - 1);
    ColumnsAltered(column->ColumnIndex());
}

void TQVPiece::RemoveColumn(TQVColumn* column) {
    if (FListLock) return;
    // Read before the removal, because ColumnsAltered needs the place where the column used to be.
    const int index = column ? column->ColumnIndex() : 0;
    if (!FColumns.Remove(column)) return;
    ColumnsAltered(index);
    RenumberColumns();
}

TQVColumn* TQVPiece::InsertColumnAt(int index) {
    // A column enters the list when it is constructed, which would put it at the end. The lock
    // holds that back so that the column can go in at index. It has to be released on an exception
    // too, or later additions and removals would be silently ignored.
    FListLock = true;
    TQVColumn* column = nullptr;
    try {
        column = new TQVColumn(this);
    } catch (...) {
        FListLock = false;
        throw;
    }
    // Released before the padding loop, whose new columns do have to enter the list. With 2
    // columns and index 5, three are added first and the inserted one becomes the sixth.
    FListLock = false;
    while (FColumns.Count() < index) AddNewColumn();
    FColumns.Insert(index, column);
    // Numbered before ColumnsAltered, which is handed the column's own index.
    RenumberColumns();
    ColumnsAltered(column->ColumnIndex());
    return column;
}

void TQVPiece::PlaceColumn(int index, TQVColumn* column) {
    // A column already in the list is refused, so none is listed twice.
    if (!column || FColumns.IndexOf(column) >= 0) return;
    FColumns.Insert(index, column);
    RenumberColumns();
    ColumnsAltered(column->ColumnIndex());
}

// The list takes up the column during its construction; the loops in EnsureColumn and
// InsertColumnAt end only because the count grows this way. Call it with FListLock off, since the
// count would stand still otherwise.
TQVColumn* TQVPiece::AddNewColumn() { return new TQVColumn(this); }

TQVColumn* TQVPiece::EnsureColumn(int index) {
    while (FColumns.Count() <= index) AddNewColumn();
    return FColumns.Get(index);
}

void TQVPiece::ClearColumns() {
    FColumns.Clear();
    ColumnsAltered(0);
}

void TQVPiece::RenumberColumns() {
    for (int i = 0; i < FColumns.Count(); ++i) FColumns[i]->SetColumnIndex(i);
}

int TQVPiece::GetColumnCount() const { return FColumns.Count(); }

TQVColumn* TQVPiece::GetColumn(int index) const { return FColumns.Get(index); }

// --- items -----------------------------------------------------------------------

void TQVPiece::AddItem(TQVItem* item) {
    if (!FItemListLock) FItems.Add(item);
}

void TQVPiece::RemoveItem(TQVItem* item) { FItems.Remove(item); }

// --- column layouts --------------------------------------------------------------

TQVColumnLayout* TQVPiece::GetColumnLayout(int index) const {
    if (FPlacedColumnCount <= 0 || FColumnLayouts.empty()) return nullptr;
    // An index out of range gets the nearest placed layout, not null: with 8 placed columns, -1
    // gives column 0 and 12 gives column 7. The next line does the same for a layout vector
    // shorter than the placed count.
    index = std::clamp(index, 0, FPlacedColumnCount - 1);
    if (index >= static_cast<int>(FColumnLayouts.size())) index = static_cast<int>(FColumnLayouts.size()) - 1;
    return FColumnLayouts[index].get();
}

// Both ends are included, and a column past the placed ones counts with the last placed length,
// because GetColumnLayout clamps. With lengths 512, 512 and 256, the range 1 to 3 gives 512 + 256
// + 256 = 1024. A range with from above to gives 0.
int TQVPiece::SumColumnLengths(int from, int to) const {
    int sum = 0;
    for (int c = std::max(from, 0); c <= to; ++c) {
        const TQVColumnLayout* layout = GetColumnLayout(c);
        if (!layout) break;
        sum += layout->Length;
    }
    return sum;
}

// --- settings --------------------------------------------------------------------

void TQVPiece::RelayoutPiece() {
    if (FScore) FScore->RelayoutFromPiece(this);
}

void TQVPiece::NotifyChanged() {
    if (!FScore) return;
    FScore->NotifyItemChanged(this, nullptr);
    FScore->Changed();
}

void TQVPiece::SetName(const std::string& text) {
    if (text == FName) return;
    FName = text;
    NotifyChanged();
}

double TQVPiece::Scale() const {
    // The double lies in the record as two 32-bit halves, the low one first; SetScale has to split
    // it the same way.
    const uint64_t bits = static_cast<uint64_t>(FData.U32(PieceRec::Scale)) |
                          (static_cast<uint64_t>(FData.U32(PieceRec::Scale + 4)) << 32);
    return std::bit_cast<double>(bits);
}

void TQVPiece::SetScale(double percent) {
    if (percent == Scale()) return;
    // Has to run before the new bits are written, because it reads the old scale from the record
    // to form the ratio.
    RescaleTexts(percent);
    const uint64_t bits = std::bit_cast<uint64_t>(percent);
    FData.SetU32(PieceRec::Scale, static_cast<uint32_t>(bits));
    FData.SetU32(PieceRec::Scale + 4, static_cast<uint32_t>(bits >> 32));
    RelayoutPiece();
    if (FScore) FScore->InvalidateViews();
}

namespace {

// A lyric's font size by a factor; a part name's offsets go back to 0 and
// the cached width is measured again.
void ScaleLyric(TQVLyric& lyric, double factor) {
    lyric.ResetNameOffset();
    lyric.SetFontSize(static_cast<float>(lyric.FontSize() * factor));
    lyric.Data().SetU16(LyricRec::WidthCache, 0);
}

// A column text's font size and box by a factor; its runs are built again.
void ScaleColumnText(TQVText& text, double factor) {
    text.SetFontSize(static_cast<float>(text.FontSize() * factor));
    TQVRecord& data = text.Data();
    data.SetU16(TextRec::Width, static_cast<uint16_t>(Round(data.U16(TextRec::Width) * factor)));
    data.SetU16(TextRec::Height, static_cast<uint16_t>(Round(data.U16(TextRec::Height) * factor)));
    text.FreeRuns();
}

} // namespace

// The scale in force for the piece's texts: its own, else the score's.
double TQVPiece::EffectiveScale(double percent) const {
    // A scale of 0 means not set: the score's scale takes its place, and 100 if that is 0 too or
    // there is no score. The result is never 0, so RescaleTexts can divide by it.
    if (percent == 0 && FScore) percent = FScore->Scale();
    return percent == 0 ? 100 : percent;
}

// Lyrics and texts in the part measures, and the expression texts and texts
// of the columns, follow the piece's scale with their font size; the cached
// widths are measured again. A scale of 0 is the score's, on either side of
// the ratio.
void TQVPiece::RescaleTexts(double newPercent) {
    // With a score scale of 80, a change from 0 to 120 gives 120 / 80 = 1.5, and a font size of 10
    // becomes 15.
    const double factor = EffectiveScale(newPercent) / EffectiveScale(Scale());
    for (TQVPart* part : FParts)
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (TQVItem* item : part->GetMeasure(m)->Items()) {
                if (auto* lyric = dynamic_cast<TQVLyric*>(item)) {
                    ScaleLyric(*lyric, factor);
                } else if (auto* text = dynamic_cast<TQVText*>(item)) {
                    text->SetFontSize(static_cast<float>(text->FontSize() * factor));
                    // A text in a measure only drops its stored width, while a column text has its
                    // box scaled along with the font.
                    text->Data().SetU16(TextRec::Width, 0);
                }
            }
    RescaleColumnTexts(factor);
}

// Takes a ready factor instead of a new scale, and unlike RescaleTexts it leaves the TQVText items
// in the measures as they are.
void TQVPiece::RescaleScoreFonts(double factor) {
    for (TQVPart* part : FParts)
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (TQVItem* item : part->GetMeasure(m)->Items())
                if (auto* lyric = dynamic_cast<TQVLyric*>(item)) ScaleLyric(*lyric, factor);
    RescaleColumnTexts(factor);
}

void TQVPiece::RescaleColumnTexts(double factor) {
    for (int c = 0; c < GetColumnCount(); ++c)
        for (TQVItem* item : GetColumn(c)->Items()) {
            if (item->ItemType() == itExpression) {
                if (auto* lyric = dynamic_cast<TQVLyric*>(item)) ScaleLyric(*lyric, factor);
            } else if (auto* text = dynamic_cast<TQVText*>(item)) {
                ScaleColumnText(*text, factor);
            }
        }
}

void TQVPiece::SetJazzSwing(bool flag) {
    if (flag == JazzSwing()) return;
    FData.SetU8(PieceRec::JazzSwing, flag ? 1 : 0);
    if (!FScore) return;
    RelayoutPiece();
    FScore->UpdateVelocities(-1, 0);
    FScore->ApplySwing(0, -1, nullptr);
    FScore->InvalidateViews();
    // The handler runs last, when layout, velocities and swing already follow the new flag.
    if (FScore->OnRecalculate) FScore->OnRecalculate(this);
}

void TQVPiece::SetTempo(int value) {
    // The layout divides by the tempo: keep it above 0.
    value = std::clamp(value, 1, 0xFFFF);
    // Comes before the comparison, so that setting the tempo to the number it already has still
    // counts as stating it.
    SetTempoUnstated(false);
    if (value == Tempo()) return;
    FData.SetU16(PieceRec::Tempo, static_cast<uint16_t>(value));
    if (FScore) FScore->NotifyChanged(this);
}

// A record read from a stream bypasses SetTempo and its lower limit, so LoadFromStream and
// ReadSnapshot both call this afterwards.
void TQVPiece::ClampTempo() {
    if (Tempo() == 0) FData.SetU16(PieceRec::Tempo, 1);
}

// A value above 15 packs the beats in the high byte and the note value in the low byte, measured
// at 512 ticks to a whole note: 0x0304 gives 3 * 512 / 4 = 384. A smaller value is not read as
// such a pair; the length then comes from the first column's time signature, where 3/8 gives 192,
// or stays 512 without one.
void TQVPiece::SetPickup(uint16_t value) {
    if (value == Pickup()) return;
    int newLength = 512;
    if (value > 15) {
        const int beats = value >> 8;
        const int note = value & 0xFF;
        // A pick-up without a note value keeps a whole measure.
        if (note != 0) newLength = beats * 512 / note;
    } else if (const TQVColumn* first = GetColumn(0)) {
        for (const TQVItem* item : first->Items()) {
            if (item->ItemType() != itTimeSignature) continue;
            const uint16_t sig = item->Data().U16(MarkRec::ValueWord);
            if ((sig & 0xFF) != 0) newLength = (sig >> 8) * 512 / (sig & 0xFF);
            // The first time signature decides, even if its note value is 0 and the length stays
            // at 512.
            break;
        }
    }
    // The old length is taken from the present layout, so this has to happen before RelayoutPiece
    // replaces it.
    if (FPlacedColumnCount > 0)
        if (const TQVColumnLayout* layout = GetColumnLayout(0)) RefitMeasureLength(layout->Length, newLength, nullptr);
    FData.SetU16(PieceRec::Pickup, value);
    RelayoutPiece();
    if (FScore) {
        FScore->InvalidateViews();
        FScore->NotifyChanged(this);
    }
}

void TQVPiece::SetSeparate(bool flag) {
    if (flag == Separate()) return;
    FData.SetU8(PieceRec::Separate, flag ? 1 : 0);
    if (FScore) FScore->ResetLaidOutPages();
    RelayoutPiece();
    if (FScore) FScore->InvalidateViews();
    NotifyChanged();
}

void TQVPiece::SetMute(bool flag) {
    if (flag == Mute()) return;
    const uint8_t flags = FData.U8(PieceRec::Flags);
    FData.SetU8(PieceRec::Flags, flag ? (flags | 1) : (flags & 0xF0));
    NotifyChanged();
}

void TQVPiece::SetNoteSpacingMode(uint8_t value) {
    if (value == NoteSpacingMode()) return;
    FData.SetU8(PieceRec::NoteSpacingMode, value);
    // While a stream is being read the value is only stored; a layout at this point would run over
    // a half-read piece.
    if (FLoading || !FScore) return;
    FScore->Relayout(0, -1, -1);
    FScore->InvalidateViews();
    FScore->Changed();
}

void TQVPiece::SetNoteSpacing(float value) {
    if (value == NoteSpacing()) return;
    FData.SetSingle(PieceRec::NoteSpacing, value);
    if (FLoading || !FScore) return;
    FScore->Relayout(0, -1, -1);
    FScore->InvalidateViews();
    FScore->Changed();
}

namespace {
// The staff and system intervals are stored in tenths of a millimetre and shown in the page's
// unit. Without a score the unit is millimetres.
TQVMetrix ScoreMetrix(const TQVScore* score) { return score ? score->Page()->Metrix() : TQVMetrix::rmMM; }
} // namespace

double TQVPiece::GetStaffInterval() const {
    return TenthsMMToMetric(ScoreMetrix(FScore), FData.Extended(PieceRec::StaffInterval));
}

double TQVPiece::GetSystemInterval() const {
    return TenthsMMToMetric(ScoreMetrix(FScore), FData.Extended(PieceRec::SystemInterval));
}

void TQVPiece::SetStaffInterval(double value) {
    const double tenths = MetricToTenthsMM(ScoreMetrix(FScore), value);
    // Compared after the conversion, in the unit of the record, so changing the page's unit alone
    // does not make an equal distance look new.
    if (tenths == FData.Extended(PieceRec::StaffInterval)) return;
    FData.SetExtended(PieceRec::StaffInterval, tenths);
    if (!FScore) return;
    FScore->Relayout(0, -1, -1);
    FScore->InvalidateViews();
    FScore->Changed();
}

void TQVPiece::SetSystemInterval(double value) {
    const double tenths = MetricToTenthsMM(ScoreMetrix(FScore), value);
    if (tenths == FData.Extended(PieceRec::SystemInterval)) return;
    FData.SetExtended(PieceRec::SystemInterval, tenths);
    if (!FScore) return;
    FScore->Relayout(0, -1, -1);
    FScore->InvalidateViews();
    FScore->Changed();
}

// --- operations over the parts ----------------------------------------------------

void TQVPiece::UpdateNotesAfterKeyChange(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, int mode,
                                         TQVItem* keyMark) {
    for (TQVPart* part : FParts) part->UpdateNotesAfterKeyChange(fromMeasure, fromTick, undoRecord, mode, keyMark);
}

void TQVPiece::RespellPitches(int fromMeasure, int fromTick, TQVUndoRecord* undoRecord, bool toNextKey) {
    for (TQVPart* part : FParts) part->RespellPitches(fromMeasure, fromTick, undoRecord, toNextKey);
}

// Returns the lowest channel from 1 to 15, without 9, that no other part or voice plays on, or 0
// if all are taken. Channel 0 is never tried, so 0 is free to mean that none was found. The given
// part is left out of the test, so its present channel can be offered to it again.
int TQVPiece::FindFreeChannel(const TQVPart* part) const {
    auto inUse = [&](int channel) {
        for (const TQVPart* other : FParts) {
            if (other == part) continue;
            // A part's channel counts as taken only while a voice plays through the part's timbre;
            // voices with their own timbre are checked by their own channels below.
            if (other->Channel() == channel && UsesPartTimbre(other)) return true;
            for (int i = 0; i < other->GetVoiceCount(); ++i) {
                const TQVVoice* voice = other->GetVoice(i);
                if (voice->HasOwnTimbre() && voice->Channel() == channel) return true;
            }
        }
        return false;
    };
    for (int channel = 1; channel <= 15; ++channel) {
        if (channel == 9) continue;
        if (!inUse(channel)) return channel;
    }
    return 0;
}

// Hands out channels from 0 upwards in part order, the part first and then its voices with their
// own timbre. Whatever is on channel 9 keeps it and uses up no number. For example, a part with
// one shared and one own-timbre voice gets 0 and 1, and the next part starts at 2. Once 15 is
// reached, all later ones share it.
void TQVPiece::AssignChannels() {
    int channel = 0;
    for (TQVPart* part : FParts) {
        if (UsesPartTimbre(part) && part->Channel() != 9) {
            part->SetChannel(static_cast<uint8_t>(std::min(channel, 15)));
            channel = NextChannel(channel);
        }
        for (int i = 0; i < part->GetVoiceCount(); ++i) {
            TQVVoice* voice = part->GetVoice(i);
            if (!voice->HasOwnTimbre() || voice->Channel() == 9) continue;
            voice->SetChannel(static_cast<uint8_t>(std::min(channel, 15)));
            channel = NextChannel(channel);
        }
    }
}

namespace {

enum class TRefitAction { Keep, MoveToEnd, Free };

// What a shortened measure does with an item of a type that starts at or
// past its new end.
TRefitAction RefitAction(uint8_t type) {
    switch (type) {
    case itSegno: case itCoda: case itDaCapo: case itDalSegno: return TRefitAction::MoveToEnd;
    // Marks.
    case itClef: case itTempo: case itBarLine: case itSwing: case itEffect: case itHarmonicHead:
    case itGlissando: case itFall: case itLift: case itTuplet: case itDynamic: case itArpeggio: case itHang:
    case itTrill: case itTurn: case itMordent: case itFermata: case itArticulation: case itBracket:
    case itVibrato: case itPedal: case itFingering: case itStringNumber: case itLegato: case itBreath:
    case itGuitarLine: case itOpenHiHat: case itHalfOpenHiHat: case itBowDirection: case itStopped:
    case itStaccato: case itPortamento: case itTremolo: case itHandDirection: case itRepeatStart:
    case itRepeatEnd: case itSectionEnd: case itPieceEnd: case itPieceStart: case itUserSymbol:
    case itMark162: case itOctaveLine: case itBarre: case itHarmonicLine: case itBarreBracket:
    case itVoiceNumber:
    // Chord symbols, grace-note groups, lyrics, expression texts, chord
    // diagrams, bends, MIDI events and sound clips.
    case itChordSymbol: case itGraceGroup: case itLyric: case itExpression: case itChordFrame: case itBend:
    case itMidiEvent: case itSound:
        return TRefitAction::Free;
    // Unlisted types stay where they are, so a new item type survives a shortened measure unless
    // it is added above.
    default: return TRefitAction::Keep;
    }
}

} // namespace

// Works in every part on the measure at the active window's cursor, and does nothing without an
// active window. A longer measure gets time inserted at its old end; a shorter one has its voices
// cleared past the new end and its other items sorted out by RefitAction.
void TQVPiece::RefitMeasureLength(int oldLength, int newLength, TQVUndoRecord* undoRecord) {
    const TQVScoreView* window = FScore ? FScore->GetActiveWindow() : nullptr;
    if (!window) return;
    const int columnIndex = window->FCursorMeasure;
    // The length is stored in 16 bits, and a measure keeps at least one tick.
    newLength = std::clamp(newLength, 1, 0xFFFF);
    if (newLength >= oldLength) {
        if (FPlacedColumnCount > 0 && !FColumnLayouts.empty()) {
            TQVColumnLayout* layout = columnIndex < FPlacedColumnCount ? GetColumnLayout(columnIndex) : nullptr;
            (layout ? layout : FColumnLayouts[0].get())->Length = static_cast<uint16_t>(newLength);
        }
        for (TQVPart* part : FParts) {
            TQVMeasure* measure = part->GetMeasure(columnIndex);
            if (!measure) continue;
            // Saved before the measure changes, so that the undo record receives its old contents.
            FScore->UndoSaveMeasure(undoRecord, measure, -1);
            // Going from 384 to 512 ticks inserts 128 ticks at tick 384 in each voice.
            for (int v = 0; v < part->GetVoiceCount(); ++v)
                measure->InsertTime(MeasureItem::VoiceAddress(*part, *part->GetVoice(v)), oldLength, nullptr,
                                    newLength - oldLength);
            measure->FillRests(false, newLength, true, -1, false);
        }
        return;
    }
    for (TQVPart* part : FParts) {
        TQVMeasure* measure = part->GetMeasure(columnIndex);
        if (!measure) continue;
        FScore->UndoSaveMeasure(undoRecord, measure, -1);
        // Going from 512 to 384 ticks clears the 128 ticks from tick 384 on in each voice.
        for (int v = 0; v < part->GetVoiceCount(); ++v)
            measure->ClearRange(MeasureItem::VoiceAddress(*part, *part->GetVoice(v)), newLength, nullptr,
                                oldLength - newLength);
        measure->FillRests(false, newLength, true, -1, false);
        // Runs from the end, so that deleting an item does not shift the indexes still to be
        // visited.
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = measure->GetItem(i);
            if (!item) continue;
            const int tick = ItemTick(item);
            // An item exactly at the new end is already outside: with a new length of 384, tick
            // 383 stays and tick 384 is handled.
            if (tick < newLength) continue;
            switch (RefitAction(item->ItemType())) {
            case TRefitAction::Keep: break;
            case TRefitAction::MoveToEnd:
                // Navigation signs stay, at the new end.
                item->Data().SetU16(MarkRec::Position, static_cast<uint16_t>(newLength));
                break;
            case TRefitAction::Free: delete item; break;
            }
        }
    }
}

// Carries the key signature of a column into that measure of every part, transposed for the part.
// A negative column stands for all placed columns, or for column 0 if none is placed. Without an
// active window nothing happens.
void TQVPiece::ApplyKeySignature(int column, TQVUndoRecord* undoRecord) {
    if (!FScore || !FScore->GetActiveWindow()) return;
    std::vector<int> columns;
    if (column >= 0) columns.push_back(column);
    else if (FPlacedColumnCount <= 0) columns.push_back(0);
    else
        for (int c = 0; c < FPlacedColumnCount; ++c) columns.push_back(c);

    for (const int c : columns) {
        const TQVItem* keyItem = nullptr;
        if (const TQVColumn* col = GetColumn(c)) {
            for (const TQVItem* item : col->Items()) {
                if (item->ItemType() == itKeySignature) {
                    keyItem = item;
                    break;
                }
            }
        }
        // If the column has no key signature, key 0 and flags 0 are used. They reset a mark
        // already at tick 0 of a measure, but further down no new mark is made for them.
        const uint8_t key = keyItem ? keyItem->Data().U8(MarkRec::Value) : 0;
        const uint8_t flags = keyItem ? keyItem->Data().U8(MarkRec::ViewFlags) : 0;
        // The entries of a free key go with it.
        const auto* keyMark = dynamic_cast<const TQVMark*>(keyItem);
        const std::vector<uint16_t> entries = keyMark ? keyMark->ExtraBlock() : std::vector<uint16_t>{};
        // If either side is not a TQVMark the entries count as equal, so they alone never force a
        // change.
        const auto sameEntries = [&](const TQVItem* item) {
            const auto* mark = dynamic_cast<const TQVMark*>(item);
            return !mark || !keyMark || mark->ExtraBlock() == entries;
        };
        const auto copyEntries = [&](TQVItem* item) {
            if (auto* mark = dynamic_cast<TQVMark*>(item); mark && keyMark) mark->ExtraBlock() = entries;
        };
        const int tick = keyItem ? ItemTick(keyItem) : 0;
        for (TQVPart* part : FParts) {
            const int t = part->GetTransposition(-1);
            // With no key to write, a measure is not created just to stay empty.
            if (!keyItem && c >= part->GetMeasureCount()) continue;
            // The old count tells new measures from existing ones: with 3 measures and c = 5,
            // EnsureMeasure adds measures 3 to 5, and these are recorded as insertions.
            const int before = part->GetMeasureCount();
            TQVMeasure* measure = part->EnsureMeasure(c);
            // Measures made here go again with an undo; the others are
            // saved before they change.
            for (int m = before; m < part->GetMeasureCount(); ++m)
                FScore->UndoSaveMeasureChange(undoRecord, part->GetMeasure(m), UndoAction::Insert);
            auto save = [&]() {
                if (c < before) FScore->UndoSaveMeasure(undoRecord, measure, -1);
            };
            // The transposition differs from part to part, so one column key can appear as
            // different written keys.
            const uint8_t written = TransposeKey(key, t);
            bool found = false;
            // Second and later key signatures at the same tick are collected and deleted after the
            // loop, because deleting them inside it would change the list being walked.
            std::vector<TQVItem*> extra;
            for (TQVItem* item : measure->Items()) {
                if (item->ItemType() != itKeySignature || ItemTick(item) != tick) continue;
                if (found) {
                    extra.push_back(item);
                    continue;
                }
                // Saved and written only if something differs, so a mark that is already right
                // causes no undo entry.
                if (item->Data().U8(MarkRec::Value) != written || item->Data().U8(MarkRec::ViewFlags) != flags ||
                    !sameEntries(item)) {
                    save();
                    item->Data().SetU8(MarkRec::Value, written);
                    item->Data().SetU8(MarkRec::ViewFlags, flags);
                    copyEntries(item);
                }
                found = true;
            }
            if (!extra.empty()) save();
            for (TQVItem* item : extra) delete item;
            if (found || !keyItem) continue;
            save();
            // Created outside the measure's list and filled in first, so the measure receives a
            // complete mark.
            TQVItem* mark = measure->NewUnlistedItem(itKeySignature);
            if (!mark) continue;
            mark->Data().SetU8(MarkRec::Value, written);
            mark->Data().SetU8(MarkRec::ViewFlags, flags);
            mark->Data().SetU16(2, static_cast<uint16_t>(tick));
            copyEntries(mark);
            // A key signature at tick 0 has to stand before the measure's other items.
            if (tick == 0) measure->InsertItem(0, mark);
            else measure->InsertItem(-1, mark);
        }
    }
}

// Goes through the placed columns in order and writes start velocity, end velocity and duration
// into the dynamic entries. One running level per part starts at 64 and is carried from entry to
// entry and from column to column, so the order of the entries matters.
void TQVPiece::ComputeDynamics() {
    std::vector<int>& levels = FDynamicLevels;
    levels.assign(static_cast<size_t>(std::max(FParts.Count(), 1)), 64);
    // Grows the list with 64 for a part index beyond it. Growing can invalidate references handed
    // out earlier, so each entry fetches its level anew.
    auto level = [&](const TQVDynamicEntry& e) -> int& {
        if (e.PartIndex >= levels.size()) levels.resize(e.PartIndex + 1, 64);
        return levels[e.PartIndex];
    };
    // Without a handler v1 and v2 keep what the caller put in, which makes those values the
    // defaults.
    auto ask = [&](int itemType, int kind, int& v1, int& v2) {
        if (FScore && FScore->OnGetDynamics) FScore->OnGetDynamics(this, itemType, kind, v1, v2);
    };
    auto absolute = [](TQVDynamicEntry& e, int& lvl, int value) {
        lvl = Clamp127(value);
        e.StartVelocity = e.EndVelocity = static_cast<uint8_t>(lvl);
        e.Duration = 0;
    };
    for (int c = 0; c < FPlacedColumnCount && c < static_cast<int>(FColumnLayouts.size()); ++c) {
        TQVColumnLayout& layout = *FColumnLayouts[c];
        // Gradual expressions wait here until the column's other entries are done, and then start
        // from the level those leave behind.
        auto& deferred = FDeferredDynamics;
        deferred.clear();
        const int count = std::min<int>(layout.DynamicEntryCount, static_cast<int>(layout.DynamicEntries.size()));
        for (int i = 0; i < count; ++i) {
            TQVDynamicEntry& e = layout.DynamicEntries[i];
            if (!e.Item) continue;
            int& lvl = level(e);
            const uint8_t type = e.Item->ItemType();
            const uint8_t kind = e.Item->Data().U8(MarkRec::Value);
            const auto* termSource = dynamic_cast<const TQVTermSource*>(e.Item);
            bool relative = false;
            int amount = 0;
            const bool hasTerm = termSource && termSource->GetTermRecord(relative, amount);
            if (type == itExpression || (type == itUserSymbol && hasTerm)) {
                if (hasTerm) {
                    // A relative term moves on from the running level: 64 with an amount of 16
                    // gives start 64 and end 80, while 120 with 16 stops at 127.
                    if (relative) {
                        e.StartVelocity = static_cast<uint8_t>(lvl);
                        lvl = Clamp127(lvl + amount);
                        e.EndVelocity = static_cast<uint8_t>(lvl);
                    } else {
                        absolute(e, lvl, amount);
                    }
                    continue;
                }
                if (!FScore || !termSource) continue;
                int v1 = 0, v2 = 0;
                std::string data;
                if (FScore->GetTerm(1, termSource->TermLines(), v1, v2, data) <= 0) {
                    // An expression the score finds no term for is marked, so that GetVelocityAt
                    // and the velocity index pass over it.
                    e.Skip = 1;
                    continue;
                }
                // A v1 other than 0 marks a gradual change; with 0, v2 is the new level itself.
                if (v1 != 0) deferred.push_back({&e, {v1, v2}});
                else absolute(e, lvl, v2);
            } else if (type == itDynamic) {
                int v1 = lvl, v2 = lvl;
                ask(type, kind, v1, v2);
                // Kinds up to 8 also set the running level. Kinds 9 to 13 store their own two
                // velocities but leave the level for later entries as it was.
                if (kind <= 13) {
                    e.StartVelocity = static_cast<uint8_t>(Clamp127(v1));
                    e.EndVelocity = static_cast<uint8_t>(Clamp127(v2));
                    e.Duration = 0;
                    if (kind <= 8) lvl = Clamp127(v2);
                } else if (kind <= 51) {
                    e.StartVelocity = static_cast<uint8_t>(lvl);
                    // Kind 50 raises the level by v1 and the other kinds from 14 to 51 lower it:
                    // from 64 with v1 = 20 the end is 84 or 44. Later entries go on from that end.
                    lvl = Clamp127(kind == 50 ? lvl + v1 : lvl - v1);
                    e.EndVelocity = static_cast<uint8_t>(lvl);
                    e.Duration = e.Item->Data().U16(MarkRec::ValueWord);
                }
            } else if (type == itArticulation && kind <= 3) {
                // The answers are offsets to the running level, which itself stays unchanged, so
                // the articulation does not affect later entries.
                int v1 = 0, v2 = 0;
                ask(type, kind, v1, v2);
                e.StartVelocity = static_cast<uint8_t>(Clamp127(lvl + v1));
                e.EndVelocity = static_cast<uint8_t>(Clamp127(lvl + v2));
                e.Duration = 0;
            }
        }
        for (auto& [entry, values] : deferred) {
            int& lvl = level(*entry);
            const auto [v1, v2] = values;
            if (v1 != 0) {
                entry->StartVelocity = static_cast<uint8_t>(lvl);
                lvl = Clamp127(lvl + v2);
                entry->EndVelocity = static_cast<uint8_t>(lvl);
                // The change lasts to the end of the column: at tick 128 of 512 it takes 384
                // ticks. An entry at or past the end gets 0, which makes the change immediate.
                entry->Duration = static_cast<uint16_t>(std::max(0, layout.Length - entry->Tick));
            } else {
                absolute(*entry, lvl, v2);
            }
        }
    }
}

// --- the velocity index -------------------------------------------------------

// Per piece: for each part, the columns whose dynamics hold on past their
// column (value 0, not skipped), in order; and where each placed column
// starts, in ticks from the first.
struct TQVVelocityIndexScope::TIndex {
    struct TPiece {
        std::vector<std::vector<int>> Columns;
        // Holds one entry more than there are placed columns, the last being the end of the piece:
        // lengths 512 and 384 give 0, 512, 896.
        std::vector<int64_t> Starts;
    };
    std::unordered_map<const TQVPiece*, TPiece> Pieces;
    // The index in force before this one, put back when the scope ends, so scopes can be nested.
    const TIndex* Outer = nullptr;
};

namespace {
// Kept per thread, so a scope serves only lookups on the thread that opened it.
thread_local const TQVVelocityIndexScope::TIndex* tVelocityIndex = nullptr;
} // namespace

// The index is a snapshot. Column lengths and dynamic entries must stay unchanged while the scope
// lives, because GetVelocityAt compares only the number of parts and placed columns with it.
TQVVelocityIndexScope::TQVVelocityIndexScope(const TQVScore& score) : FIndex(std::make_unique<TIndex>()) {
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        const TQVPiece* piece = score.GetPiece(p);
        const int placed =
            std::min<int>(piece->PlacedColumns(), static_cast<int>(piece->ColumnLayouts().size()));
        const auto& layouts = piece->ColumnLayouts();
        // A piece with a gap in its layouts is walked back as it is.
        if (placed <= 0 ||
            std::any_of(layouts.begin(), layouts.begin() + placed, [](const auto& l) { return !l; }))
            continue;
        TIndex::TPiece& entry = FIndex->Pieces[piece];
        entry.Columns.resize(static_cast<size_t>(piece->GetPartCount()));
        entry.Starts.assign(static_cast<size_t>(placed) + 1, 0);
        for (int c = 0; c < placed; ++c) {
            const TQVColumnLayout& layout = *layouts[static_cast<size_t>(c)];
            entry.Starts[static_cast<size_t>(c) + 1] = entry.Starts[static_cast<size_t>(c)] + layout.Length;
            const int count =
                std::min<int>(layout.DynamicEntryCount, static_cast<int>(layout.DynamicEntries.size()));
            for (int i = 0; i < count; ++i) {
                const TQVDynamicEntry& e = layout.DynamicEntries[static_cast<size_t>(i)];
                // Entries with another value matter only at their own tick in the note's own
                // column. GetVelocityAt visits that column first even with an index, so leaving
                // them out loses nothing.
                if (e.Skip != 0 || e.Value != 0 || e.PartIndex >= entry.Columns.size()) continue;
                std::vector<int>& columns = entry.Columns[e.PartIndex];
                // Columns come in rising order, so a look at the last one is enough to keep the
                // list sorted and without duplicates, as the binary search in GetVelocityAt needs.
                if (columns.empty() || columns.back() != c) columns.push_back(c);
            }
        }
    }
    FIndex->Outer = tVelocityIndex;
    tVelocityIndex = FIndex.get();
}

TQVVelocityIndexScope::~TQVVelocityIndexScope() {
    // The former pointer is simply put back, so scopes have to end on their own thread and in the
    // reverse order of their opening.
    tVelocityIndex = FIndex->Outer;
}

// Walks back from the note's column to the nearest entry that applies to the part, and works out
// the velocity at the tick from it. If none is found the answer is 64, the level ComputeDynamics
// starts from.
int TQVPiece::GetVelocityAt(const TQVMeasure* measure, int tick, const TQVVoiceRef& voice) const {
    if (!measure || !measure->Part() || FPlacedColumnCount <= 0) return 64;
    const int partIndex = measure->Part()->PartIndex();
    const int column = measure->Index();
    // With an index, the columns before the note that hold nothing for the
    // part are passed over, and the ticks between columns are looked up.
    const TQVVelocityIndexScope::TIndex::TPiece* index = nullptr;
    if (tVelocityIndex) {
        // The index is used only if it knows this piece and part and has the present number of
        // placed columns; otherwise the walk takes every column in turn.
        const auto found = tVelocityIndex->Pieces.find(this);
        if (found != tVelocityIndex->Pieces.end() && partIndex >= 0 &&
            static_cast<size_t>(partIndex) < found->second.Columns.size() &&
            found->second.Starts.size() == static_cast<size_t>(FPlacedColumnCount) + 1)
            index = &found->second;
    }
    const auto before = [&](int c) {
        if (!index) return c - 1;
        const std::vector<int>& columns = index->Columns[static_cast<size_t>(partIndex)];
        // Finds the nearest indexed column below c: with columns 2, 5 and 9, c = 9 gives 5, and c
        // = 2 gives -1, which ends the walk.
        const auto at = std::lower_bound(columns.begin(), columns.end(), c);
        return at == columns.begin() ? -1 : *std::prev(at);
    };
    const auto ticksBetween = [&](int from, int to) -> int {
        if (!index) return SumColumnLengths(from, to);
        // Columns past the placed ones count as the last placed column.
        const int last = FPlacedColumnCount - 1;
        const int64_t lastLength =
            index->Starts[static_cast<size_t>(last) + 1] - index->Starts[static_cast<size_t>(last)];
        // Has to agree with SumColumnLengths. With lengths 512, 512 and 256 the starts are 0, 512,
        // 1024 and 1280; the range 1 to 3 is start(4) - start(1) = 1536 - 512 = 1024.
        const auto start = [&](int c) {
            return c <= last + 1 ? index->Starts[static_cast<size_t>(c)]
                                 : index->Starts[static_cast<size_t>(last) + 1] + (c - last - 1) * lastLength;
        };
        return from > to ? 0 : static_cast<int>(start(to + 1) - start(std::max(from, 0)));
    };
    for (int c = std::min(column, FPlacedColumnCount - 1); c >= 0; c = before(c)) {
        const TQVColumnLayout* layout = GetColumnLayout(c);
        if (!layout) break;
        const int count = std::min<int>(layout->DynamicEntryCount, static_cast<int>(layout->DynamicEntries.size()));
        // Taken from the back, so that of several fitting entries in a column the last one listed
        // wins.
        for (int i = count - 1; i >= 0; --i) {
            const TQVDynamicEntry& e = layout->DynamicEntries[i];
            if (e.Skip != 0 || e.PartIndex != partIndex) continue;
            // An entry with value 0 holds from its tick on, into later columns too. Any other
            // value counts only for a note at exactly the same column and tick.
            const bool here = c == column && e.Tick == tick;
            if (e.Value == 0 ? !(c < column || e.Tick <= tick) : !here) continue;
            // A dynamic with 2 in bits 4 and 5 of these flags applies to its own voice only, so
            // notes of other voices look further back.
            if (e.Item && e.Item->ItemType() == itDynamic &&
                ((e.Item->Data().U8(MarkRec::PartViewFlags) >> 4) & 3) == 2 &&
                e.Item->VoiceRef.VoiceId != voice.VoiceId)
                continue;
            // Without a duration, the note at the entry's own tick gets the start velocity and
            // later notes get the end velocity.
            if (e.Duration == 0) return here ? e.StartVelocity : e.EndVelocity;
            // Ticks from the entry to the note. With columns of 512, an entry at tick 384 of
            // column 2 and a note at tick 128 of column 4 are 1024 - 384 + 128 = 768 ticks apart.
            const int d = c < column ? ticksBetween(c, column - 1) - e.Tick + tick : tick - e.Tick;
            if (d >= e.Duration) return e.EndVelocity;
            // A straight line between the two velocities: from 64 to 80 over 512 ticks, 128 ticks
            // in, gives 64 + 128 * 16 / 512 = 68. The multiplication comes first because the
            // division is in whole numbers.
            return e.StartVelocity + d * (e.EndVelocity - e.StartVelocity) / e.Duration;
        }
    }
    return 64;
}

// Gives the latest event before tick over all parts. A part's answer that is not earlier than tick
// is ignored, and if no part has one, tick itself comes back.
int TQVPiece::PrevEventTick(int column, int tick) const {
    int best = -1;
    for (const TQVPart* part : FParts) {
        const int t = part->PrevEventTick(column, tick);
        if (t < tick && t > best) best = t;
    }
    return best < 0 ? tick : best;
}

int TQVPiece::NextEventTick(int column, int tick, bool useLength) const {
    int best = -1;
    for (const TQVPart* part : FParts) {
        const int t = part->NextEventTick(column, tick);
        if (t > tick && (best < 0 || t < best)) best = t;
    }
    // An event in a part goes before the column's length, which is used only if asked for and no
    // later event exists.
    if (best >= 0) return best;
    if (useLength)
        if (const TQVColumnLayout* layout = GetColumnLayout(column)) return layout->Length;
    return tick;
}

// --- streams ---------------------------------------------------------------------

void TQVPiece::SaveToStream(TQVStream& stream, const TQVPart* onlyPart) const {
    // The sections below follow the order in which ReadSections takes them. A section added at the
    // end needs PieceSections raised and a matching test there.
    TQVBlockWriter block(stream, PieceSections);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, FName);
    if (onlyPart) {
        // A count of 1 makes the stream read like a piece with a single part.
        stream.WriteU16(1);
        onlyPart->SaveToStream(stream);
    } else {
        stream.WriteU16(static_cast<uint16_t>(std::min(FParts.Count(), 0xFFFF)));
        for (const TQVPart* part : FParts) part->SaveToStream(stream);
    }
    stream.WriteU16(static_cast<uint16_t>(std::min(FColumns.Count(), 0xFFFF)));
    for (const TQVColumn* column : FColumns) column->SaveToStream(stream);
    FRowOffsets.Write(stream);
    FSystemLeftOffsets.Write(stream);
    FSystemRightOffsets.Write(stream);
    FMeasureSpaces.Write(stream);
    // The system alignment is stored as two sections with the row flags between them; the reader
    // has to keep that order.
    FSystemAlignment.WriteBytes(stream);
    FRowFlags.Write(stream);
    FSystemAlignment.WriteValues(stream);
    WriteChildItems(stream, &FItems);
    block.Finish();
}

// A section the block lacks is passed over and its fields keep their present values.
void TQVPiece::ReadSections(TQVStream& stream, TQVBlockReader& block) {
    if (block.Has(1)) ReadRecordSection(stream, FData);
    if (block.Has(2)) ReadScoreString(stream, FName);
    if (block.Has(3)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxParts) throw EQVError("Error reading parts");
        // Checked before the first part is made, so a count the stream cannot back fails early.
        stream.CheckAvailable(count, 6);
        for (uint16_t i = 0; i < count; ++i) (new TQVPart(this))->LoadFromStream(stream);
    }
    if (block.Has(4)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxColumns) throw EQVError("Error reading columns");
        stream.CheckAvailable(count, 6);
        for (uint16_t i = 0; i < count; ++i) AddNewColumn()->LoadFromStream(stream);
    }
    if (block.Has(5)) FRowOffsets.Read(stream);
    if (block.Has(6)) FSystemLeftOffsets.Read(stream);
    if (block.Has(7)) FSystemRightOffsets.Read(stream);
    if (block.Has(8)) FMeasureSpaces.Read(stream);
    if (block.Has(9)) FSystemAlignment.ReadBytes(stream);
    if (block.Has(10)) FRowFlags.Read(stream);
    if (block.Has(11)) FSystemAlignment.ReadValues(stream);
    if (block.Has(12)) {
        const uint16_t count = stream.ReadU16();
        if (count > MaxItems) throw EQVError("Error reading score items");
        // The count was read only for the limit test. The position goes back over its 2 bytes
        // because ReadChildItems reads the count itself.
        stream.SetPosition(stream.Position() - 2);
        ReadChildItems(stream, this, static_cast<uint16_t>(FLoadVersion));
    }
}

void TQVPiece::LoadFromStream(TQVStream& stream) {
    // Set before the sections are read, because ReadSections passes the version on to
    // ReadChildItems.
    if (FScore) FLoadVersion = static_cast<int16_t>(FScore->FileVersion());
    FLoading = true;
    ReadBlock(stream, [&](TQVBlockReader& block) { ReadSections(stream, block); });
    FLoading = false;
    ClampTempo();
    // Sent after ClampTempo, so a handler never sees a tempo of 0.
    ItemChangedQuietly(FScore, this, nullptr);
}

// Keeps only the record and the name, not the parts, columns or items. The leading 2 is the number
// of sections, by which ReadSnapshot decides what to read.
void TQVPiece::WriteSnapshot(TQVStream& stream) const {
    stream.WriteU16(2);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, FName);
}

// Restores the record and the name in place and leaves the parts, columns and items as they are.
void TQVPiece::ReadSnapshot(TQVStream& stream) {
    const uint16_t sections = stream.ReadU16();
    if (sections >= 1) ReadRecordSection(stream, FData);
    if (sections >= 2) ReadScoreString(stream, FName);
    ClampTempo();
    if (FScore) FScore->NotifyItemChanged(this, FScore);
}

} // namespace qv
