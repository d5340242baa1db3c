// The score's drum styles and drum map with their lookups, and the small
// score-level helpers the layout, the window and the document editor use.
#include "model/columnlayout.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

// Channels count from zero, so this is the one usually called MIDI channel 10, the percussion
// channel of General MIDI.
constexpr uint8_t DrumChannel = 9;

bool IsPercussionClef(int code) { return code == 14 || code == 15; }

// The clef code in force at a tick of a staff in a laid-out column: the last
// clef item at or before the tick, the first being the clef carried into
// the column; -1 without one.
int ClefCodeAt(const TQVColumnLayout* layout, int partIndex, int staffIndex, int tick) {
    // The indices often come straight from a view's cursor, so each is checked before use. A
    // column without a layout, or a part or staff outside it, gives -1.
    if (!layout || partIndex < 0 || static_cast<size_t>(partIndex) >= layout->Parts.size()) return -1;
    const auto& staves = layout->Parts[partIndex].Staves;
    if (staffIndex < 0 || static_cast<size_t>(staffIndex) >= staves.size()) return -1;
    const TQVCalcItem* found = nullptr;
    const auto& clefs = staves[staffIndex].ClefItems;
    // There is no early exit, so the last match in list order wins, which relies on the items
    // standing in tick order. With clefs at ticks 0, 48 and 96, tick 60 finds the second. The
    // first counts whatever its tick.
    for (size_t i = 0; i < clefs.size(); ++i)
        if (clefs[i] && (i == 0 || clefs[i]->Tick <= tick)) found = clefs[i];
    if (!found || !found->Item) return -1;
    return found->Item->Data().U8(MarkRec::Value);
}

// A null item or one that holds no message gives null. The result points into the item, so it must
// not outlive it.
const std::vector<uint8_t>* MidiMessageOf(const TQVItem* item) {
    const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(item);
    return holder ? &holder->MidiMessage() : nullptr;
}

// The program of a program change for the channel; -1 for other messages.
int ProgramChange(const std::vector<uint8_t>* message, uint8_t channel) {
    if (!message || message->size() < 2) return -1;
    const uint8_t status = (*message)[0];
    // The high four bits of the status byte give the message type and the low four the channel:
    // 0xC3 matches channel 3 only. The byte after it is the program.
    if (status < 0xC0 || status > 0xCF || (status & 15) != channel) return -1;
    return (*message)[1];
}

} // namespace

// Turns a diatonic staff position into a key from 0 to 127, counting seven steps to the octave
// with position 23 as key 0. Position 41 is 18 steps up, that is two octaves and four steps, so 24
// + 7 = 31. RebuildDrumLookup uses the result as an index.
int DrumPositionKey(int position) {
    constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    const int d = position - 23;
    // Positions below the table's start fold into the lowest octave.
    const int octave = d >= 0 ? d / 7 : -((-d + 6) / 7);
    // Because the octave is rounded down, not towards zero, the step stays within 0 to 6 for
    // negative distances too. Position 20 gives d = -3, octave -1 and step 4.
    const int step = d - octave * 7;
    // Position 20 works out at -12 + 7 = -5 and is raised to 0, so low positions can share a key.
    return std::clamp(octave * 12 + Semitones[step], 0, 127);
}

// Creates the list on first use and treats a negative index as 0. Each list is a separate heap
// object, so a reference returned earlier stays valid when FMeasures grows.
std::vector<TQVCalcItem*>& TQVSelPiece::GetMeasureList(int index) {
    if (index < 0) index = 0;
    if (static_cast<int>(FMeasures.size()) <= index) FMeasures.resize(index + 1);
    if (!FMeasures[index]) FMeasures[index] = std::make_unique<std::vector<TQVCalcItem*>>();
    return *FMeasures[index];
}

// --- drum styles and drum map ------------------------------------------------------

int TQVScore::AddDrumStyle(const std::string& name, uint16_t value0, uint8_t value9, uint8_t size,
                           const std::string& fontName, uint16_t glyph, uint8_t value4, int16_t value2) {
    // A name is added once. If it is already there its index is returned and the other arguments
    // are ignored, so this can't be used to change a style.
    for (size_t i = 0; i < FDrumStyles.size(); ++i)
        if (SameText(FDrumStyles[i]->Name, name)) return static_cast<int>(i);
    auto style = std::make_unique<TQVDrumStyle>();
    style->Name = name;
    style->FontName = fontName;
    style->Data.SetU16(DrumStyleRec::Value0, value0);
    style->Data.SetI16(DrumStyleRec::Value2, value2);
    style->Data.SetU8(DrumStyleRec::Value4, value4);
    style->Data.SetU16(DrumStyleRec::Glyph, glyph);
    style->Data.SetU8(DrumStyleRec::SizePercent, size);
    style->Data.SetU8(DrumStyleRec::Value9, value9);
    FDrumStyles.push_back(std::move(style));
    // This index is what a drum map entry stores as its StyleIndex, so the order of the styles
    // matters.
    return static_cast<int>(FDrumStyles.size()) - 1;
}

void TQVScore::CopyDrumStyles(const TQVDrumStyleList& list) {
    // The copies are complete before the old list is replaced, so passing the score's own list
    // works and a failed allocation leaves the styles as they were. Null entries are dropped,
    // which moves the styles after them down by one index.
    TQVDrumStyleList copies;
    copies.reserve(list.size());
    for (const auto& style : list)
        if (style) copies.push_back(std::make_unique<TQVDrumStyle>(*style));
    FDrumStyles = std::move(copies);
}

const TQVDrumStyle* TQVScore::GetDrumStyle(int index) const {
    return index >= 0 && index < GetDrumStyleCount() ? FDrumStyles[index].get() : nullptr;
}

// There is one entry per key: an existing one is overwritten, otherwise a new one is appended.
void TQVScore::SetDrumMapEntry(uint8_t key, const std::string& name, bool used, uint8_t position,
                               uint8_t styleIndex) {
    TQVDrumMapEntry* entry = nullptr;
    for (auto& e : FDrumMap)
        if (e->Key == key) {
            entry = e.get();
            break;
        }
    if (!entry) {
        FDrumMap.push_back(std::make_unique<TQVDrumMapEntry>());
        entry = FDrumMap.back().get();
        entry->Key = key;
    }
    entry->Name = name;
    entry->Used = used ? 1 : 0;
    entry->Position = position;
    entry->StyleIndex = styleIndex;
    // The lookups depend on the used flag, position and style just changed, so they are rebuilt
    // after each entry. FDrumLookupSuspended spares that work during a run of changes.
    RebuildDrumLookup();
}

const TQVDrumMapEntry* TQVScore::GetDrumMapEntry(int key) const {
    // Null also stands for a key whose entry is marked unused, since the rebuild skips those.
    // GetDrumMapItem still reaches them by list index.
    return key >= 0 && key < 128 ? FDrumByKey[key] : nullptr;
}

const TQVDrumMapEntry* TQVScore::GetDrumMapItem(int index) const {
    return index >= 0 && index < GetDrumMapCount() ? FDrumMap[index].get() : nullptr;
}

// Finds the drum for a position key and style slot. A slot inside the range can still be null,
// because the rebuild pads the gaps.
const TQVDrumMapEntry* TQVScore::GetDrumMapSlot(int key, int slot) const {
    if (key < 0 || key >= static_cast<int>(FDrumByPosition.size())) return nullptr;
    const auto& slots = FDrumByPosition[key];
    return slot >= 0 && slot < static_cast<int>(slots.size()) ? slots[slot] : nullptr;
}

void TQVScore::ClearDrumMap() {
    // The lookups hold plain pointers to entries owned by FDrumMap, so they are emptied before the
    // entries are destroyed.
    std::fill(FDrumByKey.begin(), FDrumByKey.end(), nullptr);
    for (auto& slots : FDrumByPosition) slots.clear();
    FDrumMap.clear();
}

void TQVScore::RebuildDrumLookup() {
    // Whoever sets the flag has to rebuild after clearing it, or the lookups keep their earlier
    // state.
    if (FDrumLookupSuspended) return;
    std::fill(FDrumByKey.begin(), FDrumByKey.end(), nullptr);
    for (auto& slots : FDrumByPosition) slots.clear();
    const size_t styles = FDrumStyles.size();
    // When two used entries share a position key and slot, the later one in the list takes the
    // place.
    for (const auto& entry : FDrumMap) {
        if (entry->Used == 0) continue;
        const int key = DrumPositionKey(entry->Position);
        // A style index outside the list goes to one extra slot after the styles. With three
        // styles, index 1 uses slot 1 and index 255 uses slot 3. MapDrumNote finds that slot by
        // the same count, so the lookup must have been built with the current number of styles.
        const size_t slot = entry->StyleIndex < styles ? entry->StyleIndex : styles;
        auto& slots = FDrumByPosition[key];
        if (slots.size() < slot + 1) slots.resize(slot + 1, nullptr);
        slots[slot] = entry.get();
        // Keys above 127 have no place in the lookup by key.
        if (entry->Key < 128) FDrumByKey[entry->Key] = entry.get();
    }
}

// Turns a note entered on a percussion staff into the drum to play. On entry the key is a position
// key as DrumPositionKey makes it; on return it is the key of the drum map entry, if one is found.
// Under any other clef both values stay as they are.
void TQVScore::MapDrumNote(uint8_t styleIndex, uint8_t& channel, uint8_t& key) {
    TQVScoreView* view = GetActiveWindow();
    if (!view) return;
    TQVPiece* piece = GetActivePiece();
    if (!piece || !GetActiveColumn() || !GetActivePart() || !GetActiveStaff() || !GetActiveVoice()) return;
    const TQVColumnLayout* layout = piece->GetColumnLayout(view->FCursorMeasure);
    const int clef = ClefCodeAt(layout, view->FCursorPart, view->FCursorStaff, view->FCursorTick);
    if (!IsPercussionClef(clef)) return;
    // Set before the lookup, so a position with no drum assigned still moves to the drum channel.
    channel = DrumChannel;
    size_t slot = styleIndex;
    // 255 selects the extra slot for drums without a listed style. Values from 5 to 254 are
    // reduced by 5, so 2 and 7 both reach slot 2.
    if (styleIndex == 255) slot = FDrumStyles.size();
    else if (styleIndex > 4) slot = styleIndex - 5;
    // The key is about to index the lookup by position, which is filled for keys 0 to 127.
    if (key >= 128) return;
    const auto& slots = FDrumByPosition[key];
    if (slot < slots.size() && slots[slot]) key = slots[slot]->Key;
}

// --- view styles ---------------------------------------------------------------------

TQVViewStyle TQVScore::GetEffectiveViewStyle() {
    // Only the part view can differ from the stored style: it becomes the voice view when the
    // lowest bit of the active part's mode is set.
    if (FViewStyle != TQVViewStyle::vsPart) return FViewStyle;
    const TQVPart* part = GetActivePart();
    return part && (part->ActivePartMode() & 1) ? TQVViewStyle::vsVoice : FViewStyle;
}

// A tablature staff overrides the score's style; a null staff leaves it in force.
TQVViewStyle TQVScore::GetStaffViewStyle(const TQVStaff* staff) const {
    return staff && staff->Tablature() ? TQVViewStyle::vsTab : FViewStyle;
}

// Applies the same rule as GetStaffViewStyle, but to a style the caller supplies instead of the
// score's own.
TQVViewStyle TQVScore::AdjustViewStyleForStaff(TQVViewStyle viewStyle, const TQVStaff* staff) {
    return staff && staff->Tablature() ? TQVViewStyle::vsTab : viewStyle;
}

// --- lookups in the laid-out columns ---------------------------------------------------

bool TQVScore::IsNoteLow(const TQVItem* item, bool useSecondPitch) const {
    const auto* note = dynamic_cast<const TQVNote*>(item);
    // Anything that is not a note, including null, counts as low.
    if (!note) return true;
    int offset = 0;
    const TQVMeasure* measure = note->GetMeasure();
    const TQVPart* part = measure ? measure->Part() : nullptr;
    const TQVPiece* piece = part ? part->Piece() : nullptr;
    const TQVColumnLayout* layout = piece ? piece->GetColumnLayout(measure->Index()) : nullptr;
    // Without a layout the clef is unknown, and the pitch is judged with an offset of 0.
    if (layout) {
        const int clef = ClefCodeAt(layout, part->PartIndex(), note->VoiceCode() >> 4, note->Position());
        // Under a percussion clef the pitch plays no part in the answer.
        if (IsPercussionClef(clef)) return true;
        if (clef >= 0) offset = GetClefLineOffset(clef, 0, 0);
    }
    const uint8_t pitch = note->GetPitchByte(useSecondPitch);
    // The low four bits of the pitch byte are the step and the high four the octave. With no
    // offset, 0x52 gives 2 + 35 = 37 and is low, while 0x56 gives 41 and is not.
    return (pitch & 15) + (pitch >> 4) * 7 - offset < 41;
}

// Searches backwards from the cursor for the program last set on the channel. The default is
// returned when there is no view or piece, when no change is found, or when a term action resets
// the channel first.
uint8_t TQVScore::GetProgramAtCursor(uint8_t channel, uint8_t defaultProgram) {
    TQVScoreView* view = GetActiveWindow();
    TQVPiece* piece = view ? GetActivePiece() : nullptr;
    if (!piece) return defaultProgram;
    const auto& layouts = piece->ColumnLayouts();
    // Only placed columns are searched, and the size of the list caps the count so that the index
    // stays valid.
    const int placed = std::min<int>(piece->PlacedColumns(), static_cast<int>(layouts.size()));
    const int cursor = view->FCursorMeasure;
    for (int c = std::min(cursor, placed - 1); c >= 0; --c) {
        const TQVColumnLayout* layout = layouts[c].get();
        if (!layout || !(layout->PlayFlags & 1)) continue;
        // Walking the entries from the end means the first hit is the latest change, as long as
        // the entries stand in playing order.
        for (auto it = layout->Positions.rbegin(); it != layout->Positions.rend(); ++it) {
            const TQVPositionEntry* entry = it->get();
            if (!entry || !entry->Item) continue;
            // Only the cursor's own column is cut off at the cursor tick; in earlier columns every
            // entry counts.
            if (c == cursor && entry->Tick > view->FCursorTick) continue;
            const uint8_t type = entry->Item->ItemType();
            if (type == itExpression || type == itUserSymbol) {
                // A term action of the channel's part resets to the default.
                if (entry->Kind == PositionKind::TermAction && entry->Extra == channel) return defaultProgram;
                if (entry->Kind == PositionKind::MidiMessage) {
                    const int program = ProgramChange(MidiMessageOf(entry->Item), channel);
                    if (program >= 0) return static_cast<uint8_t>(program);
                }
            } else if (type == itMidiEvent) {
                const int program = ProgramChange(MidiMessageOf(entry->Item), channel);
                // A message for another channel, or of another type, gave -1, and the search goes
                // on to earlier entries.
                if (program >= 0) return static_cast<uint8_t>(program);
            }
        }
    }
    return defaultProgram;
}

// --- channels, sizes and pitches --------------------------------------------------------

void TQVScore::CollectChannels(int device, std::vector<int>& list) {
    const TQVPiece* piece = GetActivePiece();
    if (!piece) return;
    // Channels are appended to what the caller passed in, and one already in the list is not added
    // again.
    auto add = [&list](int channel) {
        if (std::find(list.begin(), list.end(), channel) == list.end()) list.push_back(channel);
    };
    // A negative play device counts as device 0. The device argument is not converted, so asking
    // for -1 finds nothing.
    auto deviceOf = [](int d) { return d < 0 ? 0 : d; };
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        const TQVPart* part = piece->GetPart(p);
        if (deviceOf(part->PlayDevice()) != device) continue;
        add(part->Channel());
        for (int v = 0; v < part->GetVoiceCount(); ++v) {
            const TQVVoice* voice = part->GetVoice(v);
            // A voice adds its channel only if it has its own timbre, and its device is checked
            // separately from the part's.
            if (voice && voice->HasOwnTimbre() && deviceOf(voice->PlayDevice()) == device) add(voice->Channel());
        }
    }
}

int TQVScore::LineSpaceFraction(int sixths) const {
    const TQVPage* page = GetViewPage(1);
    // Without a page the line space is 0, and so is the result.
    const double lineSpace = page ? page->Data().Extended(PageRec::LineSpace) : 0.0;
    // Converts tenths of a millimetre to pixels at 96 per inch. A line space of 20 with 3 sixths
    // is 10 tenths, or 3.78 pixels, which rounds to 4. The small addend makes values at or a hair
    // below a half round up.
    return static_cast<int>(Round(lineSpace * (sixths / 6.0) * 96.0 / 254.0 + 0.0001));
}

void TQVScore::UntransposeEnteredPitch(int& octave, int& step, std::vector<int>& accidentals) {
    // Pitches are stored untransposed, so there is something to convert only while the score is
    // displayed transposed.
    if (!FTransposedDisplay) return;
    const TQVPart* part = GetActivePart();
    if (!part) return;
    constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    constexpr int Steps[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    // The pitch is handled as a count of semitones. Step 1 in octave 4 is 2 + 48 = 50; a
    // transposition of 2 makes it 48, which is octave 4, step 0.
    int k = Semitones[std::clamp(step, 0, 6)] + octave * 12 - part->GetTransposition(-1);
    for (auto it = accidentals.begin(); it != accidentals.end(); ++it) {
        const int code = *it;
        // Other codes in the list are passed over and stay there. The first code from 50 to 56 is
        // folded into the semitone count and removed.
        if (code < 50 || code > 56) continue;
        if (code == 50 || code == 55) k -= 1;
        else if (code == 51) k -= 2;
        else if (code == 52 || code == 56) k += 1;
        else if (code == 53) k += 2;
        accidentals.erase(it);
        // Erasing invalidates the iterator, so the loop has to end here.
        break;
    }
    // Keeps the division and the remainder below from working on a negative number.
    k = std::max(k, 0);
    octave = k / 12;
    step = Steps[k % 12];
    switch (k % 12) {
    case 1: case 3: case 6: case 8: case 10:
        accidentals.push_back(52);
        if (step == 1 || step == 4 || step == 5) {
            accidentals.push_back(50);
            ++step;
        }
        break;
    default: break;
    }
}

uint16_t TQVScore::GetMeasureSize() {
    TQVScoreView* view = GetActiveWindow();
    if (!view) return 0;
    if (FViewStyle != TQVViewStyle::vsComposition && FViewStyle != TQVViewStyle::vsPiece) {
        const TQVMeasure* measure = GetActiveMeasure();
        return measure ? measure->Data().U16(MeasureRec::SpaceAfter) : 0;
    }
    const TQVColumn* column = GetActiveColumn();
    return column ? column->Data().U16(ColumnRec::SpaceAfter) : 0;
}

void TQVScore::SetMeasureSize(int value) {
    // The value replaces the old size, and the change goes into an undo record of its own kind.
    ChangeMeasureSize(value, true, OpenUndoRecord(*this, UndoKind::LayoutValues));
}

void TQVScore::ChangeMeasureSize(int value, bool absolute, TQVUndoRecord* record) {
    TQVScoreView* view = GetActiveWindow();
    if (!view) return;
    const int m = view->FCursorMeasure;
    // The measure space of the column goes into the record first.
    UndoSaveOffset(record, LayoutValueKind::MeasureSpace, m);
    auto change = [&](TQVRecord& data, size_t offset) {
        // A relative change adds to the stored signed value: 40 with a value of -10 becomes 30,
        // while an absolute -10 is stored as it is.
        const int now = absolute ? value : data.I16(offset) + value;
        data.SetI16(offset, static_cast<int16_t>(now));
    };
    if (FViewStyle != TQVViewStyle::vsComposition) {
        TQVPart* part = GetActivePart();
        // Checked before EnsureMeasure, which must not be asked for a negative index.
        if (!part || m < 0) return;
        TQVMeasure* measure = part->EnsureMeasure(m);
        // The record has to take the object before the change, or undo would restore the new size.
        UndoSaveObject(record, measure, m);
        change(measure->Data(), MeasureRec::SpaceAfter);
    } else {
        TQVPiece* piece = GetActivePiece();
        if (!piece || m < 0) return;
        TQVColumn* column = piece->EnsureColumn(m);
        UndoSaveObject(record, column, m);
        change(column->Data(), ColumnRec::SpaceAfter);
    }
    // Layout starts again at the cursor's page, not at the first one.
    Relayout(view->FCursorPage, -1, -1);
    InvalidateViews();
    Changed();
}

// --- joining pieces -----------------------------------------------------------------------

void TQVScore::UnionPieces() {
    // Appends the measures and columns of the later pieces to the first and then deletes those
    // pieces. A score with one piece or none is left alone.
    if (GetPieceCount() <= 1) return;
    TQVPiece* first = GetPiece(0);
    // The column where the next piece begins. It starts at the number of placed columns of the
    // first piece and moves on after each piece joined.
    int offset = first->PlacedColumns();
    auto freeItemsOfType = [](auto* container, uint8_t a, uint8_t b) {
        // Counts down so that removing an item can't shift the ones still to be visited.
        for (int i = container->GetItemCount() - 1; i >= 0; --i) {
            TQVItem* item = container->GetItem(i);
            if (item && (item->ItemType() == a || item->ItemType() == b)) delete item;
        }
    };
    try {
        for (int q = 1; q < GetPieceCount(); ++q) {
            TQVPiece* piece = GetPiece(q);
            if (piece->GetPartCount() != first->GetPartCount()) {
                if (OnShowMessage)
                    OnShowMessage("Error: Parts: " + std::to_string(first->GetPartCount()) +
                                  " Piece: " + std::to_string(q) + " Part: " + std::to_string(piece->GetPartCount()));
                continue;
            }
            int added = 0;
            for (int i = 0; i < first->GetPartCount(); ++i) {
                TQVPart* part = first->GetPart(i);
                // AddNewMeasure appends at the end of the part, so a shorter part is filled up to
                // the offset first. Otherwise its copied measures would start too early.
                if (offset > 0) part->EnsureMeasure(offset - 1);
                const TQVPart* source = piece->GetPart(i);
                if (!source) continue;
                // The longest part decides how far the offset moves. At offset 8, parts with 4 and
                // 6 measures put the next piece at column 14.
                added = std::max(added, source->GetMeasureCount());
                for (int m = 0; m < source->GetMeasureCount(); ++m) {
                    TQVMeasure* copy = part->AddNewMeasure();
                    copy->Assign(*source->GetMeasure(m));
                    // Copied from the start of a piece, these items would otherwise turn up in the
                    // middle of the joined one.
                    freeItemsOfType(copy, itAccolade, itPartName);
                }
            }
            for (int j = 0; j < piece->GetColumnCount(); ++j) {
                TQVColumn* column = first->EnsureColumn(offset + j);
                column->Assign(*piece->GetColumn(j));
                // There is only one type to remove here, so it is passed twice.
                freeItemsOfType(column, itMeasureNumber, itMeasureNumber);
            }
            offset += added;
        }
        while (GetPieceCount() > 1) delete GetPiece(GetPieceCount() - 1);
    } catch (...) {
        // The first piece may already hold some copied measures, so the score is laid out again as
        // it stands before the exception goes on to the caller.
        Relayout(0, -1, -1);
        InvalidateViews();
        throw;
    }
    Relayout(0, -1, -1);
    InvalidateViews();
}

} // namespace qv
