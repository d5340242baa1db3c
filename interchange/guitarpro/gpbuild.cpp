// What the Guitar Pro reader builds in the score from the values it reads:
// the piece and its title texts, the marks of the measure columns, the parts
// with their standard and tablature staves, and the notes, rests, dots, ties,
// tuplets, grace notes and bends of the beats.
#include "interchange/guitarpro/gpreader.h"

#include "editing/editing.h"
#include "layout/measurecanvas.h"
#include "model/attached.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/marktypes.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv {

namespace {

// Turns values already read from the file into score items, without touching the stream.
// StartPiece comes first, since the headers, texts and tracks all hang on FPiece. The headers then
// fill FMeasureLengths and the tracks fill FTracks, and the beats depend on both. For a beat,
// TupletLength gives the sounding length, AddRest or AddNote makes the item and SetPitch gives a
// note its pitch from the tuning or the drum map. FinishMeasure adds rests, beams and stems once a
// measure's beats are in, and FinishParts closes the parts, after a failed read too.
constexpr int MaxTick = 65535;
constexpr const char* TitleFont = "Times New Roman";
// Clef kinds: treble and bass an octave down, tablature, percussion.
constexpr uint8_t GuitarClef = 5;
constexpr uint8_t BassClef = 6;
constexpr uint8_t TabClef = 13;
constexpr uint8_t DrumClef = 15;
// The lowest open string above which a track is read in the treble clef.
constexpr int LowestTrebleString = 38;

// Saturates instead of wrapping, so an extreme offset keeps its sign when it is stored in 16 bits.
int16_t ToI16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Horizontal anchoring (the display nibble) and line alignment of a text.
enum class TAlign { Left = 1, Centre = 2, Right = 3 };

// Makes a one-line text owned by the given object. The y is in whole pixels and is stored in
// eighths of a pixel, hence the factor 8; a negative y lies above the owner's origin.
TQVText* AddText(TQVObject* owner, int role, const std::string& line, int size, int y, TAlign align,
                 bool italic) {
    auto* text = static_cast<TQVText*>(CreateItem(itText, owner));
    text->FontName = TitleFont;
    text->SetFontSize(static_cast<float>(size));
    text->Data().SetU8(TextRec::TextKind, static_cast<uint8_t>(role));
    if (italic) text->Data().SetU8(TextRec::FontStyle, text->Data().U8(TextRec::FontStyle) | 2);
    // Only the high nibble is replaced: Right, for example, puts 0x30 there and leaves the low
    // nibble as CreateItem set it.
    text->Data().SetU8(TextRec::Placement,
                       static_cast<uint8_t>((text->Data().U8(TextRec::Placement) & 0x0F) | static_cast<int>(align) << 4));
    // The line alignment has its own coding, with 0 for left, so the enum value cannot be reused
    // here.
    const int lineAlign = align == TAlign::Centre ? 0x10 : align == TAlign::Right ? 0x20 : 0;
    text->Data().SetU8(TextRec::DrawFlags, static_cast<uint8_t>((text->Data().U8(TextRec::DrawFlags) & ~0x30) | lineAlign));
    text->Lines.push_back(line);
    text->SetY(TQVViewStyle::vsAll, ToI16(y * 8));
    return text;
}

// Returns the first item of the type, or null. The cast is unchecked, so pass only types whose
// items are TQVMark objects.
TQVMark* FindMark(TQVColumn* column, uint8_t type) {
    for (TQVItem* item : column->Items())
        if (item->ItemType() == type) return static_cast<TQVMark*>(item);
    return nullptr;
}

// The flag is kept in two bytes, one for each group of views, and both must be set for the views
// to agree.
void SetChordFlag(TQVNote* note) {
    note->Data().SetU8(NoteRec::ViewFlags, note->Data().U8(NoteRec::ViewFlags) | 1 << NoteFlag::Chord);
    note->Data().SetU8(NoteRec::PartViewFlags, note->Data().U8(NoteRec::PartViewFlags) | 1 << NoteFlag::Chord);
}

// The dot is a child of its note or rest. It only shows the dot; the longer sounding length is set
// by the caller.
void AddDot(TQVItem* item) {
    auto* dot = static_cast<TQVMark*>(CreateItem(itDots, item));
    dot->SetValue(1);
    dot->SetValueWord(0);
}

// Nearest integer, ties to even.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

// --- the piece and the song information ---------------------------------------------

void TQVGPReader::StartPiece() {
    FPiece = EditingOf(FScore).AddDefaultPiece();
    if (!FPiece) throw EQVError("A Guitar Pro file is read only into a score shown in a window");
    // Lengths and tracks are looked up by index, so entries of an earlier piece must not remain.
    FMeasureLengths.clear();
    FTracks.clear();
}

void TQVGPReader::AddSongTexts(const std::string& title, const std::string& author, const std::string& rights,
                               const std::string& tabAuthor, const std::vector<std::string>& notice) {
    // These fixed heights serve when there is no canvas to measure on.
    int h24 = FixedHeight24, h12 = FixedHeight12;
    if (FCanvas) {
        FCanvas->SetFontName("Arial");
        FCanvas->SetFontStyle(0);
        // Measuring at eight times the size and then dividing by 8, with 4 added, gives a height
        // rounded to the nearest pixel: 220 becomes 224 / 8 = 28.
        FCanvas->SetFontSize(8 * 24);
        h24 = (FCanvas->TextHeight() + 4) / 8;
        FCanvas->SetFontSize(8 * 12);
        h12 = (FCanvas->TextHeight() + 4) / 8;
    }
    const TQVPage* page = FScore.GetViewPage(0);
    const int pageHeight = page->GetPixelHeight();
    const int bottomMargin = page->GetPixelBottomMargin();
    // Half the page's interval in pixels; it is stored in tenths of a millimetre, 254 to the inch.
    // At 96 pixels per inch, 120 tenths give 45 and then 22.
    const int d = static_cast<int>(std::lround(page->TenthsMM(PageDim::Interval) * PixelsPerInch / 254.0)) / 2;

    TQVColumn* first = FPiece->EnsureColumn(0);
    // The title stands one small line higher than the author and the tab author, which share a row
    // at opposite sides.
    if (!title.empty()) AddText(first, 1, title, 24, -(d + h12 + h24), TAlign::Centre, false);
    FScore.Composer = author;
    if (!author.empty()) AddText(first, 3, author, 12, -(d + h12), TAlign::Right, false);
    FScore.Rights = rights;
    // Unlike the other texts, this one belongs to the score and is made even when the string is
    // empty.
    AddText(&FScore, 5, rights, 12, pageHeight - bottomMargin, TAlign::Centre, true);
    FScore.Poet = tabAuthor;
    if (!tabAuthor.empty()) AddText(first, 4, tabAuthor, 12, -(d + h12), TAlign::Left, false);
    int offset = 0;
    // Extra room is needed only when the title has a second row under it and both together exceed
    // d. With heights of 28 and 14 and d = 22, the staves move by (42 - 22) * 8 = 160 eighths of a
    // pixel.
    if (!title.empty() && (!author.empty() || !tabAuthor.empty()) && h24 + h12 > d) offset = (h24 + h12 - d) * 8;
    FScore.ChangeStaffOffset(offset, 0, nullptr, true);
    for (const std::string& line : notice) FScore.Description().push_back(line);
}

void TQVGPReader::AddTempoAndKey(int tempo, int key) {
    TQVColumn* first = FPiece->EnsureColumn(0);
    auto* mark = static_cast<TQVMark*>(CreateItem(itTempo, first));
    mark->SetValue(2);
    // The value word has 16 bits, so a negative tempo becomes 0 and a huge one 65535.
    mark->SetValueWord(static_cast<uint16_t>(std::clamp(tempo, 0, 0xFFFF)));
    mark->SetOffsetY(TQVViewStyle::vsAll, -240);
    // Moved clear of high notes, stems and beams where it first stands.
    mark->FRunFlags |= RunFlag::AutoPlace;
    // The key is kept as well as drawn, because ApplyKey needs it once the parts exist. Zero needs
    // no mark.
    FKey = std::clamp(key, -7, 7);
    if (FKey == 0) return;
    auto* keyMark = static_cast<TQVMark*>(CreateItem(itKeySignature, first));
    // Sharps are stored as 1 to 7 and flats as 11 to 17, so three flats, -3, become 13.
    keyMark->SetValue(static_cast<uint8_t>(FKey > 0 ? FKey : 10 - FKey));
}

// --- measure headers ----------------------------------------------------------------------

int TQVGPReader::MeasureLength(int index) const {
    // An index without a header counts as 512 ticks, the length of a 4/4 measure.
    return index >= 0 && index < static_cast<int>(FMeasureLengths.size()) ? FMeasureLengths[index] : 512;
}

// Flag bits: 0x01 numerator, 0x02 denominator, 0x04 repeat start, 0x08 repeat end, 0x20 marker.
// Call it in ascending order of index, since a measure without a time signature takes its length
// from the one before.
void TQVGPReader::BuildMeasureHeader(int index, int flags, int numerator, int denominator, int repeats,
                                     const std::string& marker) {
    TQVColumn* column = FPiece->EnsureColumn(index);
    if (!column) return;
    if (flags & 0x04) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itRepeatStart, column));
        mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x40);
    }
    // A measure without a time signature of its own keeps the one in force.
    TQVMark* time = FindMark(column, itTimeSignature);
    const int previous = index > 0 ? MeasureLength(index - 1) : 512;
    // The value word holds the beats in the high byte and the unit in the low byte. A whole note
    // is 512 ticks, so 6/8 gives 6 * 512 / 8 = 384. The inner max guards the division against a
    // zero unit.
    int length = time ? std::max((time->ValueWord() >> 8) * 512 / std::max(time->ValueWord() & 0xFF, 1), 1) : previous;
    if (flags & 0x03) {
        if (!time) {
            time = static_cast<TQVMark*>(CreateItem(itTimeSignature, column));
            time->SetViewFlags(TQVViewStyle::vsAll, 1);
            // Until the header gives them, the time in force.
            int beats = 4, unit = 4;
            // The nearest earlier column with a time signature decides; 4/4 stands if there is
            // none.
            for (int c = index - 1; c >= 0; --c) {
                if (TQVMark* before = FindMark(FPiece->GetColumn(c), itTimeSignature)) {
                    beats = before->ValueWord() >> 8;
                    unit = before->ValueWord() & 0xFF;
                    break;
                }
            }
            time->SetValueWord(static_cast<uint16_t>(beats << 8 | unit));
        }
        int beats = time->ValueWord() >> 8;
        int unit = time->ValueWord() & 0xFF;
        // A header that gives one of the two keeps the other in force.
        if (flags & 0x01) beats = std::max(numerator, 1);
        if (flags & 0x02) unit = std::max(denominator, 1);
        // With 3/4 in force and a header that gives only the denominator 8, the mark becomes 3/8
        // and the length 192 ticks.
        time->SetValueWord(static_cast<uint16_t>(beats << 8 | unit));
        length = std::clamp(beats * 512 / std::max(unit, 1), 1, MaxTick);
    }
    // Any gap below the index is filled with 4/4 lengths.
    if (static_cast<int>(FMeasureLengths.size()) <= index) FMeasureLengths.resize(index + 1, 512);
    FMeasureLengths[index] = length;
    if (flags & 0x08) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itRepeatEnd, column));
        // The closing repeat stands at the end of the measure, so it can be made only after the
        // length is settled.
        mark->SetPosition(static_cast<uint16_t>(length));
        mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x40);
        mark->SetValueWord(static_cast<uint16_t>(repeats));
    }
    if (flags & 0x20) {
        auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, column));
        text->Lines.push_back(marker);
        text->SetOffsetY(TQVViewStyle::vsAll, -240);
    }
}

// --- tracks ---------------------------------------------------------------------------------

void TQVGPReader::BuildTrack(int index, const std::string& name, int strings, const std::array<int32_t, 7>& tuning,
                             int channel) {
    TTrack track;
    // One to seven strings keep every later index into the seven tunings, such as Strings - 1,
    // within range.
    track.Strings = std::clamp(strings, 1, 7);
    for (int i = 0; i < 7; ++i) track.Tuning[i] = std::clamp<int32_t>(tuning[i], 0, 127);
    TQVPart* part = FScore.EnsurePart(index, FPiece->PieceIndex());
    track.Part = part;
    if (part) {
        TQVStaff* tab = part->AddNewStaff();
        tab->SetTablature(true);
        tab->SetLineCount(static_cast<uint8_t>(track.Strings));
        // The file lists the highest string first, while the staff counts from the lowest. With
        // six strings, entry 0 goes to string 5 and entry 5 to string 0.
        for (int i = 0; i < track.Strings; ++i)
            tab->SetStringTuning(track.Strings - i - 1, static_cast<uint8_t>(track.Tuning[i]));
        if (tab->GetVoiceCount() == 0) tab->AddNewVoice();
        part->SetStaffFlags(static_cast<uint8_t>(part->StaffFlags() | 0x10));
        part->SetName(name);

        // The last used tuning is the lowest string. A guitar's low E, key 40, gives the treble
        // clef; key 38 itself still gives the bass clef.
        track.ClefKind = track.Tuning[track.Strings - 1] > LowestTrebleString ? GuitarClef : BassClef;
        // File channels count from 1 and the part's from 0. Those above 16 all end at 15, and a
        // number outside 1 to 64 leaves the part's channel and timbre as they were.
        if (channel >= 1 && channel <= 64) {
            part->SetChannel(static_cast<uint8_t>(std::min(channel - 1, 15)));
            const int program = static_cast<int>(FChannels.size()) >= channel ? FChannels[channel - 1].Program : 0;
            part->SetTimbre(static_cast<uint8_t>(std::clamp(program, 0, 127)));
            // Channel 10 is the percussion channel of General MIDI. This clef kind later makes
            // SetPitch use the drum map and FinishParts remove the tablature staff.
            if (channel == 10) track.ClefKind = DrumClef;
        }
        if (TQVMeasure* first = part->EnsureMeasure(0)) {
            // This loop must run before the tablature clef is made, or it would overwrite that
            // clef's value too.
            for (TQVItem* item : first->Items()) {
                if (item->ItemType() != itClef) continue;
                auto* clef = static_cast<TQVMark*>(item);
                clef->SetValue(static_cast<uint8_t>(track.ClefKind));
                clef->SetViewFlags(TQVViewStyle::vsAll, track.ClefKind == DrumClef ? 0 : 64);
            }
            // The tablature staff's own clef.
            auto* clef = static_cast<TQVMark*>(CreateItem(itClef, first));
            FScore.InitDefaultClef(clef);
            clef->SetValue(TabClef);
            // The high nibble of the voice code is the staff, so 16 means staff 1, voice 0.
            // FinishParts finds the clef again by that nibble.
            clef->Data().SetU8(MarkRec::VoiceCode, 16);
            clef->SetViewFlags(TQVViewStyle::vsAll, 1);
            FillVoiceRef(*clef, 16);
        }
    }
    if (static_cast<int>(FTracks.size()) <= index) FTracks.resize(index + 1);
    // Stored even when no part could be made, so that track numbers and indices stay in step.
    FTracks[index] = track;
}

void TQVGPReader::ApplyKey() {
    // Needs the parts, so it runs after the last track has been built.
    if (FKey != 0) FPiece->ApplyKeySignature(0, nullptr);
}

// --- beats ----------------------------------------------------------------------------------

int TQVGPReader::TupletLength(TQVMeasure* measure, int, int position, int length, int tuplet) {
    TTuplet& t = FTuplet;
    // A beat inside the running tuplet belongs to it, whatever number the beat itself carries. The
    // - 1 counts a place one tick short of the end as past the tuplet, since rounding can leave a
    // beat there.
    const bool covers = t.Mark && t.Start <= position && position < t.Start + t.Unit * t.Base - 1;
    if (!covers) {
        t = {};
        if (tuplet > 0) {
            auto* mark = static_cast<TQVMark*>(CreateItem(itTuplet, measure));
            mark->SetPosition(static_cast<uint16_t>(position));
            mark->SetValue(static_cast<uint8_t>(tuplet));
            mark->SetValueWord(static_cast<uint16_t>(length));
            mark->Slots() = TupletSlots(tuplet, length, 0);
            FillVoiceRef(*mark, 0);
            // The base is asked for last, when the mark already holds its number and unit, and is
            // kept at 1 or more because it is a divisor below.
            t = {mark, tuplet, position, std::max(GetTupletBase(*mark), 1), length};
        }
    }
    if (!t.Mark) return std::max(length, 1);
    // The beat's end goes on the tuplet's grid, its start taken down to an
    // even place of the tuplet.
    const int n = t.Number, b = t.Base, s = t.Start, p = position;
    // For a triplet of eighths (n = 3, b = 2, length 64) from tick 0, the beats start at 0, 43 and
    // 85. They give at = 0, 64 and 128 and end = 43, 85 and 128, so the lengths 43, 42 and 43 add
    // up to exactly 128. Rounding each beat by itself would let the error build up.
    const int at = RoundEven(static_cast<double>(p - s) * n / b) / 2 * 2;
    const int end = RoundEven(static_cast<double>(length + at) * b / n) + s;
    return std::max(end - p, 1);
}

void TQVGPReader::AddRest(TQVMeasure* measure, int position, int notated, int length, bool dotted) {
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, measure));
    rest->Data().SetU16(RestRec::Position, static_cast<uint16_t>(position));
    rest->Data().SetU16(RestRec::Duration, static_cast<uint16_t>(notated));
    // Duration keeps the written value and Length the sounding one: a dotted quarter has 128 and
    // 192. The cap keeps the sum within 16 bits.
    rest->Data().SetU16(RestRec::Length, static_cast<uint16_t>(std::min(dotted ? length + length / 2 : length, MaxTick)));
    if (dotted) AddDot(rest);
    FillVoiceRef(*rest, 0);
}

// The note has no pitch yet; the caller sets it with SetPitch. That step compares voice
// references, so FillVoiceRef must already have run.
TQVNote* TQVGPReader::AddNote(TQVMeasure* measure, int, int string, int position, int notated, int length,
                              bool dotted, bool chord) {
    auto* note = static_cast<TQVNote*>(CreateItem(itNote, measure));
    note->SetPosition(static_cast<uint16_t>(position));
    note->Data().SetU16(NoteRec::Duration, static_cast<uint16_t>(notated));
    note->Data().SetU16(NoteRec::Length, static_cast<uint16_t>(std::min(dotted ? length + length / 2 : length, MaxTick)));
    note->Data().SetU8(NoteRec::VoiceCode, 0);
    note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(string));
    if (chord) SetChordFlag(note);
    if (dotted) AddDot(note);
    FillVoiceRef(*note, 0);
    return note;
}

TQVItem* TQVGPReader::AddTie(TQVNote* from, const TQVNote* to) {
    // A note starts at most one such tie. The null result tells the caller that nothing new was
    // made.
    for (const TQVItem* child : from->Children())
        if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10)) return nullptr;
    // The tie reaches the tied note, over the notes of other strings and the
    // bar lines between them.
    const TQVMeasure* fromMeasure = from->GetMeasure();
    const TQVMeasure* toMeasure = to->GetMeasure();
    int span = from->Length();
    if (fromMeasure && toMeasure) {
        // From tick 384 of a 512-tick measure to tick 0 of the next, this gives 0 - 384 + 512 =
        // 128. The sum is 64 bits wide because a tie may cross many measures.
        int64_t distance = int64_t{to->Position()} - from->Position();
        for (int m = fromMeasure->Index(); m < toMeasure->Index(); ++m) distance += MeasureLength(m);
        // If the distance is not positive, the span stays the first note's own length.
        if (distance > 0) span = static_cast<int>(std::min<int64_t>(distance, MaxTick));
    }
    // The tie is a child of the earlier note, so one that crosses a bar line lives outside the
    // measure being read. ReadNote records those for DropCell.
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, from));
    tie->SetViewFlags(TQVViewStyle::vsComposition, from->IsStemUp(TQVViewStyle::vsPart) ? 17 : 16);
    tie->SetViewFlags(TQVViewStyle::vsPart, from->IsStemUp(TQVViewStyle::vsVoice) ? 17 : 16);
    tie->Data().SetU16(LigaRec::Span, static_cast<uint16_t>(span));
    tie->SetDefaultOffsets(TQVViewStyle::vsComposition);
    return tie;
}

int TQVGPReader::StringKey(int track, int string, int fret) const {
    const TTrack& info = FTracks[track];
    // Turns the staff's string number back into file order: with six strings, string 0 is entry 5.
    // A tuning of 40 and fret 3 then give key 43.
    const int fileString = std::clamp(info.Strings - 1 - string, 0, 6);
    return std::clamp(info.Tuning[fileString] + fret, 0, 127);
}

void TQVGPReader::SetPitch(TQVNote* note, int track, int string, int fret, bool inOrder) {
    // The fret is stored one higher, so an open string is 1. ReadNote subtracts the 1 again when a
    // tied note takes over the fret, and ignores a stored 0.
    note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(std::min(fret + 1, 255)));
    const int key = StringKey(track, string, fret);
    // A key that the drum map lacks falls through to the ordinary pitch below.
    if (FTracks[track].ClefKind == DrumClef) {
        if (const TQVDrumMapEntry* entry = FScore.GetDrumMapEntry(key)) {
            const int value = std::max(entry->Position - 23, 0);
            // Seven steps make an octave, which goes in the high nibble: a map position of 51
            // gives 28, that is octave 4, step 0, or 0x40.
            note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>((value / 7) << 4 | value % 7));
            // 255 passes through unchanged, and the other styles stop at 254 so that the shift by
            // 5 cannot turn them into it.
            note->Data().SetU8(NoteRec::HeadStyle,
                               static_cast<uint8_t>(entry->StyleIndex == 255 ? 255 : std::min(entry->StyleIndex + 5, 254)));
            // The note plays its own key, whatever else shares its place.
            note->Data().SetU8(NoteRec::PlayKeyOverride, static_cast<uint8_t>(key + 1));
            return;
        }
    }
    // Null means that the accidentals in force are not tracked for this note; it then takes the
    // slower general way through SetMidiKey.
    TQVAlterationsInForce* inForce = PitchesFor(*note);
    if (inForce && inOrder) {
        note->SetMidiKeyInOrder(key, KeyAt(note->Position()),
                                [inForce](int octave, int step) { return inForce->At(octave, step); });
        return;
    }
    // A grace note's accidental reaches the next note of its pitch in the
    // measure, which may be one taken in already.
    bool changed = false;
    if (inForce && note->Position() == 0) {
        // It stands at tick 0 of its group: no note of the measure comes
        // before it.
        note->SetMidiKeyInOrder(key, KeyAt(0), [inForce](int, int step) { return inForce->KeyAlteration(step); });
        changed = note->FixNextAccidentals();
    } else {
        note->SetMidiKey(key);
        for (const TQVItem* child : note->Children()) changed |= child->ItemType() == itAccidental;
    }
    // What was gathered about accidentals may now be out of date, so it is dropped and must be
    // gathered again.
    if (changed && FPitches.InForce) FPitches.InForce->Forget();
}

// The beats of a measure are read in order of time, each after the items
// of the beats before it: the notes before the beat's first item are those
// that start before it, and none starts after it.
TQVAlterationsInForce* TQVGPReader::PitchesFor(const TQVNote& note) {
    TQVMeasure* measure = note.GetMeasure();
    TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return nullptr;
    TMeasurePitches& pitches = FPitches;
    // Gathered once for each measure, at its first pitched note, instead of once for each note.
    if (pitches.Measure != measure) {
        pitches = {};
        pitches.Measure = measure;
        TQVScoreView* view = FScore.GetActiveWindow();
        pitches.StartKey = view ? view->GetKeySignatureAtCursor(part->PartIndex(), measure->Index(), 0) : nullptr;
        for (const TQVItem* item : measure->Items())
            if (item->ItemType() == itKeySignature && item->Data().U16(MarkRec::Position) > 0)
                pitches.KeyChanges.push_back(item);
        pitches.InForce = std::make_unique<TQVAlterationsInForce>(*part, *measure, note.VoiceRef);
    }
    const TQVVoiceRef& voice = pitches.InForce->Voice();
    // The gathered state holds for one voice on one staff and would give wrong accidentals
    // anywhere else.
    if (voice.PartIndex != note.VoiceRef.PartIndex || voice.VoiceId != note.VoiceRef.VoiceId ||
        voice.StaffIndex != note.VoiceRef.StaffIndex)
        return nullptr;
    // FBeatIndex is the item count at the start of the beat, so the notes of the current chord do
    // not count as coming before each other.
    pitches.InForce->TakeIn(FBeatIndex);
    return pitches.InForce.get();
}

// As the editing's key at a place: a change inside the measure acts from
// the tick after it.
const TQVItem* TQVGPReader::KeyAt(int tick) const {
    const TQVItem* key = FPitches.StartKey;
    for (const TQVItem* change : FPitches.KeyChanges) {
        const int at = change->Data().U16(MarkRec::Position);
        // A change at tick 128 acts from 129, not on a note at 128. The last match wins, which
        // relies on the changes standing in order of time.
        if (at > 0 && at < tick) key = change;
    }
    return key;
}

void TQVGPReader::AddBend(TQVNote* note, int type) {
    TQVMeasure* measure = note->GetMeasure();
    if (!measure) return;
    auto* bend = static_cast<TQVBend*>(CreateItem(itBend, measure));
    bend->Data().SetU16(BendRec::Position, note->Position());
    bend->Data().SetU8(BendRec::VoiceCode, 0);
    // A type outside 1 to 5 leaves the kind as CreateItem set it. The kind is chosen before the
    // default shape is asked for.
    if (type >= 1 && type <= 5) bend->Data().SetU8(BendRec::Kind, static_cast<uint8_t>(type - 1));
    bend->SetDefaultShape();
    FillVoiceRef(*bend, 0);
}

void TQVGPReader::AddGraceNote(TQVNote* note, int track, int string, int fret) {
    TQVMeasure* measure = note->GetMeasure();
    if (!measure) return;
    // The group goes before the notes of its beat.
    std::unique_ptr<TQVVorschlag> made;
    // The group needs a chosen place in the list, so the list is locked while it is made and
    // InsertItem places it below. Until then the unique_ptr owns it.
    measure->FListLock = true;
    try {
        made.reset(static_cast<TQVVorschlag*>(CreateItem(itGraceGroup, measure)));
    } catch (...) {
        // Without this, a failed creation would leave the measure's list locked.
        measure->FListLock = false;
        throw;
    }
    measure->FListLock = false;
    TQVVorschlag* group = made.get();
    group->Data().SetU8(GraceRec::VoiceCode, 0);
    group->Data().SetU16(GraceRec::Position, note->Position());
    measure->InsertItem(std::clamp(FBeatIndex, 0, measure->GetItemCount()), made.release());
    FillVoiceRef(*group, 0);
    auto* grace = static_cast<TQVNote*>(CreateItem(itNote, group));
    grace->SetPosition(0);
    // A grace note is written as an eighth, 64 ticks; the file's own duration for it is skipped by
    // the reader.
    grace->Data().SetU16(NoteRec::Duration, 64);
    grace->Data().SetU16(NoteRec::Length, 64);
    grace->Data().SetU8(NoteRec::VoiceCode, 0);
    grace->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(string));
    FillVoiceRef(*grace, 0);
    // On a drum track a flam stands where its drum does.
    SetPitch(grace, track, string, fret, false);
}

// The passes over the notes find each note's neighbours and beam group in
// the measure's note index, not by a walk of the measure for each note.
void TQVGPReader::FinishMeasure(TQVMeasure* measure) {
    const int length = MeasureLength(measure->Index());
    // The rests come first, so that beams and stems are worked out on a full measure. An empty
    // measure gets its rest here as well.
    measure->FillRests(false, length, false, -1, false);
    {
        const MeasureItem::TNoteIndex index(*measure);
        for (TQVItem* item : measure->Items())
            if (item->ItemType() == itNote) measure->JoinByBeats(static_cast<TQVNote*>(item), true);
    }
    // The first index is closed by now and the passes below build a new one, since beaming changes
    // the groups that the index is used to look up.
    measure->Rebeam(0, -1, true, nullptr, false);
    {
        const MeasureItem::TNoteIndex index(*measure);
        // The loop walks a copy, so it does not depend on the measure's list staying unchanged
        // during the stem calls.
        const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
        int lastGroup = -1, lastTick = -1;
        for (TQVItem* item : items) {
            if (item->ItemType() != itNote) continue;
            auto* note = static_cast<TQVNote*>(item);
            const int group = note->FBeamGroup;
            // Stems are set once for a whole beam group, or once for a tick when the notes have no
            // group (0), so the further notes of a chord are passed over.
            if (group != 0 ? group == lastGroup : note->Position() == lastTick) continue;
            lastGroup = group;
            lastTick = note->Position();
            measure->SetAutoStems(group, note->VoiceRef, false, false, note->Position());
            measure->SetAutoStems(group, note->VoiceRef, true, false, note->Position());
        }
        measure->LayoutBeamGroupAllViews(0, -1);
    }
}

// Takes back everything that the beats of one measure added, leaves what stood there before, and
// finishes the measure with rests. It serves measures that exceed the item limit.
void TQVGPReader::DropCell(TQVMeasure* measure, int track) {
    // These ties hang on notes of earlier measures, which stay, so deleting this measure's items
    // would not remove them.
    for (TQVItem* tie : FCellTies) delete tie;
    FCellTies.clear();
    // A tie from the next measure has no note here to start from.
    for (TQVNote*& last : FTracks[track].LastNotes)
        if (last && last->GetMeasure() == measure) last = nullptr;
    FTuplet = {};
    FPitches = {};
    // Backwards, because deleting an item takes it out of the list and moves the later ones down.
    for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
        TQVItem* item = measure->GetItem(i);
        if (std::find(FCellBefore.begin(), FCellBefore.end(), item) == FCellBefore.end()) delete item;
    }
    FinishMeasure(measure);
}

// Does not return. Measure and track are counted from 1 in the message.
void TQVGPReader::TooManyItems(const TQVMeasure* measure, int track) const {
    throw EQVError("Measure " + std::to_string(measure->Index() + 1) + " of track " + std::to_string(track + 1) +
                   " holds too many items (more than " + std::to_string(TQVMeasure::MaxItems) + ")");
}

// Runs after the last measure, or after an error before it is passed on, so that what was read so
// far is left in a finished state.
void TQVGPReader::FinishParts() {
    // A track without beats has its first measure, with its rest.
    for (TTrack& track : FTracks)
        if (track.Part && track.Finished == 0)
            if (TQVMeasure* first = track.Part->GetMeasure(0)) {
                FinishMeasure(first);
                track.Finished = 1;
            }
    // Drum tracks keep their standard staff only.
    for (const TTrack& track : FTracks) {
        TQVPart* part = track.Part;
        // Staff 1 is the tablature staff; with fewer than two staves there is nothing to remove.
        if (!part || track.ClefKind != DrumClef || part->GetStaffCount() < 2) continue;
        if (TQVMeasure* first = part->GetMeasure(0)) {
            for (int i = first->GetItemCount() - 1; i >= 0; --i) {
                TQVItem* item = first->GetItem(i);
                // The clef must go before its staff does, or it would keep a voice code for a
                // staff that no longer exists.
                if (item->ItemType() == itClef && (item->Data().U8(MarkRec::VoiceCode) >> 4) == 1) delete item;
            }
        }
        delete part->GetStaff(1);
        // Clears the flag that BuildTrack set for the tablature staff; the voice list is then
        // rebuilt for the one staff that remains.
        part->SetStaffFlags(static_cast<uint8_t>(part->StaffFlags() & ~0x10));
        part->RebuildVoiceList(true);
    }
    FScore.FRespaceRows = true;
}

} // namespace qv
