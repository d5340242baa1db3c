// Measures and the attributes element: divisions, multi-measure rests,
// staves and staff details, clefs, key and time signatures.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/qvtypes.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"

namespace qv {

using namespace musicxml;

namespace {

// The model's clef kind of a MusicXML clef: the sign (index of ClefSigns),
// its line (0: the sign's own) and its octave change.
uint8_t ClefKind(int sign, int line, int octave) {
    switch (sign) {
    case 1: // G
        if (octave == 1) return 4;
        if (octave == -1) return 5;
        if (octave == 2) return 16;
        if (octave == -2) return 17;
        return 1;
    case 2: // F
        if (line == 3) return 7;
        if (octave == -1) return 6;
        if (octave == -2) return 18;
        return 2;
    case 3: // C
        switch (line) {
        case 1: return 9;
        case 2: return 10;
        case 4: return 8;
        case 5: return 11;
        default: return 3;
        }
    case 4: return 13; // TAB
    case 5: return 15; // percussion
    default: return 0;
    }
}

// The accidental code of a key-alter value (semitones, quarter tones
// allowed); 0 for other values.
uint8_t KeyAlterCode(double value) {
    if (value == -2) return 2;
    if (value == -1.5) return 0x68;
    if (value == -1) return 1;
    if (value == -0.5) return 0x66;
    if (value == 0) return 5;
    if (value == 0.5) return 0x67;
    if (value == 1) return 3;
    if (value == 1.5) return 0x69;
    if (value == 2) return 4;
    return 0;
}

} // namespace

// --- measures ------------------------------------------------------------------------

TQVColumn* TQVMusicXMLReader::CurrentColumn() {
    return FMeasure ? FPiece->EnsureColumn(FMeasure->Index()) : nullptr;
}

int TQVMusicXMLReader::MeasureLength(const TQVMeasure* measure) const {
    if (!measure) return 512;
    const int index = PartIndex(measure->Part());
    if (index < 0 || index >= static_cast<int>(FParts.size())) return 512;
    const std::vector<int>& lengths = FParts[index].Lengths;
    return measure->Index() < static_cast<int>(lengths.size()) ? lengths[measure->Index()] : 512;
}

void TQVMusicXMLReader::SetMeasureLength(int length) {
    FMeasureLength = std::clamp(length, 1, MaxTick);
    if (!FMeasure) return;
    TPartState* state = PartState(FMeasure->Part());
    if (!state) return;
    const int index = FMeasure->Index();
    if (static_cast<int>(state->Lengths.size()) <= index) state->Lengths.resize(index + 1, 512);
    state->Lengths[index] = FMeasureLength;
    state->SumsValid = std::min(state->SumsValid, index + 1);
}

// The lengths of the measures From..To - 1 of the measure's part.
int64_t TQVMusicXMLReader::SumLengths(const TQVMeasure* measure, int from, int to) const {
    const int index = measure ? PartIndex(measure->Part()) : -1;
    if (index < 0 || index >= static_cast<int>(FParts.size()) || to <= from) return 0;
    TPartState& state = FParts[index];
    if (static_cast<int>(state.Sums.size()) <= to) state.Sums.resize(to + 1, 0);
    state.SumsValid = std::max(state.SumsValid, 1);
    for (int i = state.SumsValid; i <= to; ++i) {
        const int length = i - 1 < static_cast<int>(state.Lengths.size()) ? state.Lengths[i - 1] : 512;
        state.Sums[i] = state.Sums[i - 1] + length;
    }
    state.SumsValid = std::max(state.SumsValid, to + 1);
    return state.Sums[to] - state.Sums[from];
}

void TQVMusicXMLReader::StartMeasure() {
    SetContext(XmlId::Measure);
    FEarlySlurStops.clear();
    if (FRestCountdown > 1) {
        // Within a multi-measure rest: the rest's measure stays current.
        --FRestCountdown;
        FRestMeasureSkipped = true;
    } else {
        FRestMeasureSkipped = false;
        if (!FPart) {
            FStop = true;
            return;
        }
        TPartState* state = PartState(FPart);
        if (FPart->GetMeasureCount() > 0 && state->FirstMeasureMade) {
            FMeasure = FPart->GetMeasure(0);
            state->FirstMeasureMade = false;
        } else {
            FMeasure = FPart->AddNewMeasure();
        }
        FRestCountdown = 0;
        // Every measure has its column.
        FPiece->EnsureColumn(FMeasure->Index());
    }
    FTime = 0;
    FNoteStart = 0;
    FCursor = {};
    FNoteStartTime = {};
    FBeamState = 0;
    SetMeasureLength(FMeasureLength);
}

// A time signature within a multi-measure rest ends the rest before it: the
// measure that changes the time becomes a model measure of its own, which
// begins a multi-measure rest of the measures left (or, when it is the last
// one, a measure read as any other). A rest left with one measure is a
// whole-measure rest.
void TQVMusicXMLReader::BreakMultiRest() {
    if (!FRestMeasureSkipped || !FPart || !FMeasure) return;
    const int left = FRestCountdown; // this measure and the ones after it
    const int before = FRestRun - left;
    TQVMeasure* restMeasure = FMeasure;
    TQVMark* rest = FindColumnMark(CurrentColumn(), itMultiRest);
    if (before >= 2) {
        if (rest) rest->SetValueWord(static_cast<uint16_t>(before));
    } else if (before == 1) {
        delete rest;
        const auto length = static_cast<uint16_t>(std::min(MeasureLength(restMeasure), 0xFFFF));
        auto* whole = static_cast<TQVPause*>(CreateItem(itRest, restMeasure));
        whole->Data().SetU16(RestRec::Duration, length);
        whole->Data().SetU16(RestRec::Length, length);
    }
    FRestMeasureSkipped = false;
    FMeasure = FPart->AddNewMeasure();
    TQVColumn* column = CurrentColumn();
    SetMeasureLength(FMeasureLength);
    FRestCountdown = left >= 2 ? left : 0;
    FRestRun = FRestCountdown;
    if (left < 2) return;
    TQVMark* mark = FindColumnMark(column, itMultiRest);
    if (!mark) {
        mark = static_cast<TQVMark*>(CreateItem(itMultiRest, column));
        mark->SetViewFlags(TQVViewStyle::vsAll, FScore.FMeasureRestStyle);
    }
    mark->SetValueWord(static_cast<uint16_t>(left));
}

void TQVMusicXMLReader::HandleMeasures(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    switch (tag.Id) {
    case Measure:
        if (parent == XmlId::Part) StartMeasure();
        return;
    case Number:
        // A first measure numbered 0 is a pick-up: the numbering starts after it.
        if (FMeasure && FMeasure->Index() == 0 && ToInt(tag.Text, -1) == 0) FFirstMeasureZero = true;
        return;
    case Attributes:
        if (parent == Measure) SetContext(tag.Id);
        return;
    case Divisions:
        if (parent == Attributes) {
            const int divisions = ToInt(tag.Text, 1);
            if (divisions < 1) NoteOutOfRange("divisions", tag.Text);
            FDivisions = std::max(divisions, 1);
        }
        return;
    case MeasureStyle:
        if (parent == Attributes) SetContext(tag.Id);
        return;
    case MultipleRest: {
        if (parent != MeasureStyle) return;
        int count = ToInt(tag.Text, 0);
        if (count < 2) count = 0;
        FRestCountdown = count;
        FRestRun = count;
        if (count == 0) return;
        // The column's one mark serves every part.
        if (TQVColumn* column = CurrentColumn()) {
            TQVMark* mark = FindColumnMark(column, itMultiRest);
            if (!mark) {
                mark = static_cast<TQVMark*>(CreateItem(itMultiRest, column));
                mark->SetViewFlags(TQVViewStyle::vsAll, FScore.FMeasureRestStyle);
            }
            mark->SetValueWord(Clamped<uint16_t>(count, 0, 0xFFFF));
        }
        return;
    }
    default: return;
    }
}

// --- staves, staff details and clefs --------------------------------------------------

// The staff that a staff-details element names (its number), else the
// current staff.
TQVStaff* TQVMusicXMLReader::TuningStaff() {
    if (FPart && FNumber >= 1) {
        if (TQVStaff* staff = FPart->GetStaff(FNumber - 1)) return staff;
    }
    return FStaff;
}

void TQVMusicXMLReader::HandleAttributes(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Staves: {
        if (parent != Attributes || !FPart) return;
        const int count = std::clamp(ToInt(value, 1), 1, MaxStaves);
        while (FPart->GetStaffCount() < count) FStaff = FPart->AddNewStaff();
        if (count < 2) return;
        // The brace of the part's staves, unless the part has one joining
        // no other part. A group's bracket that starts here joins others:
        // the brace goes before it, next to the staves.
        TQVMeasure* first = FPart->EnsureMeasure(0);
        int groups = -1;
        for (int i = 0; i < first->GetItemCount(); ++i) {
            const TQVItem* item = first->GetItem(i);
            if (item->ItemType() != itAccolade) continue;
            if (static_cast<const TQVMark*>(item)->ValueWord() == 0) return;
            if (groups < 0) groups = i;
        }
        TQVItem* brace = CreateItem(itAccolade, first);
        if (groups >= 0) first->MoveItem(first->IndexOfItem(brace), groups);
        return;
    }
    case StaffDetails:
        if (parent != Attributes) return;
        SetContext(tag.Id);
        FNumber = 1;
        return;
    case Number:
        if (parent == StaffDetails) {
            FNumber = ToInt(value, 1);
        } else if (parent == Clef && FClef) {
            const int staff = std::clamp(ToInt(value, 1) - 1, 0, MaxStaves - 1);
            FClef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        }
        return;
    case StaffLines: {
        if (parent != StaffDetails || !FMeasure) return;
        MapVoiceToStaff(0);
        const auto lines = Clamped<uint8_t>(ToInt(value, 5), 0, 12);
        const int staffIndex = std::clamp(FNumber - 1, 0, MaxStaves - 1);
        if (FMeasure->Index() == 0 && FTime == 0) {
            // The lines a staff starts with are the staff's own.
            if (TQVStaff* staff = FPart ? FPart->GetStaff(staffIndex) : nullptr) staff->SetLineCount(lines);
            return;
        }
        // A change later on is a line-count mark, which stands for every
        // staff of the part.
        auto* mark = static_cast<TQVMark*>(CreateItem(itStaffLines, FMeasure));
        mark->SetPosition(static_cast<uint16_t>(FTime));
        mark->SetValueWord(lines);
        mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staffIndex << 4));
        return;
    }
    case StaffTuning:
        if (parent != StaffDetails) return;
        SetContext(tag.Id);
        FStringIndex = 0;
        if (TQVStaff* staff = TuningStaff()) staff->SetTablature(true);
        return;
    case Line:
        if (parent == StaffTuning) {
            FStringIndex = ToInt(value, 1) - 1;
        } else if (parent == Clef && FClef) {
            FClefLine = ToInt(value, 0);
            FClef->SetValue(ClefKind(FClefSign, FClefLine, FClefOctave));
        }
        return;
    case TuningStep: {
        TQVStaff* staff = TuningStaff();
        if (parent != StaffTuning || !staff || FStringIndex < 0 || FStringIndex >= TuningSize) return;
        staff->SetStringTuning(FStringIndex, StepSemitones[StepIndex(value)]);
        return;
    }
    case TuningAlter: {
        // Between the step and the octave: semitones, rounded.
        TQVStaff* staff = TuningStaff();
        if (parent != StaffTuning || !staff || FStringIndex < 0 || FStringIndex >= TuningSize) return;
        const int alter = std::clamp(ToInt(value, 0), -2, 2);
        staff->SetStringTuning(FStringIndex, static_cast<uint8_t>((staff->GetStringTuning(FStringIndex) + 12 + alter) % 12));
        return;
    }
    case TuningOctave: {
        TQVStaff* staff = TuningStaff();
        if (parent != StaffTuning || !staff || FStringIndex < 0 || FStringIndex >= TuningSize) return;
        const int octave = std::clamp(ToInt(value, 0), -1, 9);
        staff->SetStringTuning(
            FStringIndex, Clamped<uint8_t>(staff->GetStringTuning(FStringIndex) + (octave + 1) * 12, 0, 127));
        return;
    }
    case PrintObject: {
        if (parent != StaffDetails || !FMeasure) return;
        auto* mark = static_cast<TQVMark*>(CreateItem(itHideStaff, FMeasure));
        const int staff = FNumber > 0 ? std::min(FNumber - 1, MaxStaves - 1) : 0;
        mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        mark->SetValue(Same(value, "no") ? 1 : 0);
        return;
    }
    case Clef: {
        if ((parent != Attributes && parent != Measure) || !FMeasure) return;
        SetContext(tag.Id);
        FClef = static_cast<TQVMark*>(CreateItem(itClef, FMeasure));
        FClefSign = 1;
        FClefLine = 0;
        FClefOctave = 0;
        FClef->SetValue(1);
        FClef->SetPosition(static_cast<uint16_t>(FTime));
        return;
    }
    case Sign: {
        if (parent != Clef || !FClef) return;
        int sign = -1;
        for (size_t i = 0; i < ClefSigns.size(); ++i)
            if (Same(value, ClefSigns[i])) sign = static_cast<int>(i);
        FClefSign = sign;
        FClef->SetValue(ClefKind(FClefSign, FClefLine, FClefOctave));
        return;
    }
    case ClefOctaveChange:
        if (parent != Clef || !FClef) return;
        FClefOctave = std::clamp(ToInt(value, 0), -2, 2);
        FClef->SetValue(ClefKind(FClefSign, FClefLine, FClefOctave));
        return;
    default: return;
    }
}

// --- key signatures ------------------------------------------------------------------

// Every key a part states is noted with its measure and tick; the completion
// pass makes the column's keys and the part's own key marks from them. A key
// of its own (key-step) gets its mark in the part's measure at once, since
// its entries are written into it.
TQVMusicXMLReader::TKeyStatement* TQVMusicXMLReader::CurrentKeyStatement() {
    TPartState* state = PartState(FPart);
    if (!state || state->Keys.empty() || FKeyIgnored || !FKeyStated) return nullptr;
    return &state->Keys.back();
}

void TQVMusicXMLReader::HandleKey(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const std::string_view value = Trim(tag.Text);
    switch (tag.Id) {
    case Key: {
        if (parent != Attributes) return;
        SetContext(tag.Id);
        FKeyMark = nullptr;
        FKeySteps = 0;
        FKeyOctave = 5;
        FKeyStated = false;
        FKeyCancelHere = false;
        // The model keeps one key per part: a key for a staff other than the
        // first leaves the part's key as it is (its notes keep their pitches
        // through their accidentals).
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        FKeyIgnored = found && ToInt(number, 1) > 1;
        return;
    }
    case Cancel: {
        if (parent != Key) return;
        // The naturals stand before the new key, unless they go before the
        // bar line (at the end of the measure before).
        bool found = false;
        const std::string_view location = Trim(AttributeText(FIndex, Location, found));
        FKeyCancelHere = !Same(location, "before-barline");
        return;
    }
    case Fifths: {
        if (parent != Key || !FMeasure || FKeyIgnored) return;
        TPartState* state = PartState(FPart);
        if (!state) return;
        const int stated = ToInt(value, 1);
        if (stated < -7 || stated > 7) NoteOutOfRange("fifths", value);
        const int fifths = std::clamp(stated, -7, 7);
        TKeyStatement statement;
        statement.Measure = FMeasure->Index();
        statement.Tick = FTime;
        statement.Kind = static_cast<uint8_t>(fifths >= 0 ? fifths : 10 - fifths);
        statement.Minor = (FScore.FKeyFlags & 1) != 0;
        statement.CancelHere = FKeyCancelHere;
        state->Keys.push_back(statement);
        FKeyStated = true;
        return;
    }
    case Mode:
        if (parent != Key) return;
        if (TKeyStatement* statement = CurrentKeyStatement()) statement->Minor = Same(value, "minor");
        return;
    case KeyStep: {
        if (parent != Key || !FMeasure || FKeyIgnored) return;
        if (++FKeySteps > 7) return;
        if (!FKeyMark) {
            TPartState* state = PartState(FPart);
            if (!state) return;
            FKeyMark = static_cast<TQVMark*>(CreateItem(itKeySignature, FMeasure));
            FKeyMark->SetViewFlags(TQVViewStyle::vsAll, FScore.FKeyFlags);
            FKeyMark->SetValue(FreeKey);
            FKeyMark->SetPosition(static_cast<uint16_t>(FTime));
            TKeyStatement statement;
            statement.Measure = FMeasure->Index();
            statement.Tick = FTime;
            statement.Kind = FreeKey;
            statement.Minor = (FScore.FKeyFlags & 1) != 0;
            statement.CancelHere = FKeyCancelHere;
            statement.Mark = FKeyMark;
            state->Keys.push_back(statement);
            FKeyStated = true;
        }
        std::vector<uint16_t>& entries = FKeyMark->ExtraBlock();
        if (entries.size() < 7) entries.resize(7, 0);
        const int step = StepIndex(value);
        if (FKeySteps > 1 && step < ((entries[FKeySteps - 2] >> 8) & 15)) FKeyOctave = std::min(FKeyOctave + 1, 15);
        entries[FKeySteps - 1] = static_cast<uint16_t>((FKeyOctave & 15) << 12 | step << 8);
        return;
    }
    case KeyAlter: {
        if (parent != Key || !FKeyMark || FKeySteps < 1 || FKeySteps > 7) return;
        std::vector<uint16_t>& entries = FKeyMark->ExtraBlock();
        if (entries.size() < 7) entries.resize(7, 0);
        entries[FKeySteps - 1] |= KeyAlterCode(ToFloat(value));
        return;
    }
    case KeyOctave:
        if (parent != Key) return;
        SetContext(tag.Id);
        FKeyOctave = std::clamp(ToInt(value, 5), 0, 14);
        return;
    case Number: {
        const int n = ToInt(value, 0);
        if (!FKeyMark || n < 1 || n > 6) return;
        std::vector<uint16_t>& entries = FKeyMark->ExtraBlock();
        if (entries.size() < 7) entries.resize(7, 0);
        entries[n - 1] = static_cast<uint16_t>((entries[n - 1] & 0x0FFF) | ((FKeyOctave + 1) & 15) << 12);
        return;
    }
    default: return;
    }
}

// --- transposing parts ---------------------------------------------------------------

// The part's transposition is the first transpose element it states for its
// first staff: chromatic steps and octaves, in semitones from the written
// pitch to the sounding one, and the diatonic steps that spell it. The model
// keeps one transposition a part: where a later transpose element changes
// it, the notes and keys read under the new one are written for the part's
// (FinishNote, PlaceKeys), so that they sound as the file says.
void TQVMusicXMLReader::HandleTranspose(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    TPartState* state = PartState(FPart);
    auto changed = [&] {
        if (FTransposeFirst) {
            state->Chromatic = state->NowChromatic;
            state->OctaveChange = state->NowOctaveChange;
            state->Diatonic = state->NowDiatonic;
        }
        if (!state->TransposeChanges.empty())
            state->TransposeChanges.back().Semitones = state->NowChromatic + 12 * state->NowOctaveChange;
    };
    switch (tag.Id) {
    case Transpose: {
        if (parent != Attributes) return;
        SetContext(tag.Id);
        bool found = false;
        const std::string_view number = AttributeText(FIndex, Number, found);
        FTransposeRead = state && !(found && ToInt(number, 1) > 1);
        if (!FTransposeRead) return;
        // A transposition stated after notes of the part is a change: the
        // part keeps the untransposed one of those notes.
        FTransposeFirst = !state->Transposed && !state->NotesRead;
        state->Transposed = true;
        state->NowChromatic = state->NowOctaveChange = state->NowDiatonic = 0;
        state->TransposeChanges.push_back({FMeasure ? FMeasure->Index() : 0, FTime, 0});
        changed();
        return;
    }
    case Chromatic: {
        // Semitones, possibly with a fraction the model cannot hold.
        double chromatic = 0;
        if (parent != Transpose || !FTransposeRead || !state || !TryFloat(tag.Text, chromatic)) return;
        state->NowChromatic = static_cast<int>(std::lround(std::clamp(chromatic, -127.0, 127.0)));
        changed();
        return;
    }
    case OctaveChange:
        if (parent != Transpose || !FTransposeRead || !state) return;
        state->NowOctaveChange = std::clamp(ToInt(Trim(tag.Text), 0), -10, 10);
        changed();
        return;
    case Diatonic:
        if (parent != Transpose || !FTransposeRead || !state) return;
        state->NowDiatonic = std::clamp(ToInt(Trim(tag.Text), 0), -70, 70);
        changed();
        return;
    default: return;
    }
}

// --- time signatures -----------------------------------------------------------------

TQVMark* TQVMusicXMLReader::FindColumnMark(TQVColumn* column, uint8_t type) const {
    if (!column) return nullptr;
    for (TQVItem* item : column->Items())
        if (item->ItemType() == type) return static_cast<TQVMark*>(item);
    return nullptr;
}

namespace {

int MeasuresLengthOf(uint16_t value) {
    const int numerator = value >> 8;
    const int denominator = value & 0xFF;
    return denominator == 0 ? 512 : numerator * 512 / denominator;
}

uint16_t TimeValue(int numerator, int denominator) {
    return static_cast<uint16_t>(std::clamp(numerator, 1, 255) << 8 | std::clamp(denominator, 1, 255));
}

} // namespace

// The time signature is made while the first part is read; every part takes
// its measure lengths from it.
void TQVMusicXMLReader::ReadBeats(const TQVTag& tag) {
    const int beats = std::clamp(ToInt(tag.Text, 4), 1, 255);
    TQVColumn* column = CurrentColumn();
    TQVMark* mark = FindColumnMark(column, itTimeSignature);
    if (mark) {
        // A further signature of the same time element.
        std::vector<uint16_t>& entries = mark->ExtraBlock();
        entries.resize(7, 0);
        if (FTimeEntries == 0) {
            entries[0] = mark->ValueWord();
            entries[1] = TimeValue(beats, 4);
            mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x20);
            FTimeEntries = 2;
        } else if (FTimeEntries < 7) {
            entries[FTimeEntries++] = TimeValue(beats, 4);
        }
    } else {
        mark = static_cast<TQVMark*>(CreateItem(itTimeSignature, column));
        mark->SetViewFlags(TQVViewStyle::vsAll, FTimeFlags);
        const std::string_view text = Trim(tag.Text);
        if (text.find('+') != std::string_view::npos) {
            // A composite numerator such as 3+2.
            std::vector<uint16_t>& entries = mark->ExtraBlock();
            entries.assign(7, 0);
            int sum = 0;
            size_t k = 0;
            size_t start = 0;
            while (start <= text.size()) {
                const size_t plus = std::min(text.find('+', start), text.size());
                const int part = std::clamp(ToInt(text.substr(start, plus - start), 4), 1, 255);
                if (k < entries.size()) entries[k++] = TimeValue(part, 4);
                sum += part;
                start = plus + 1;
            }
            mark->SetValueWord(TimeValue(sum, 4));
            mark->SetViewFlags(TQVViewStyle::vsAll, mark->GetViewFlags(TQVViewStyle::vsComposition) | 0x30);
        } else {
            mark->SetValueWord(TimeValue(beats, 4));
        }
        FTimeFlags = 0;
        FTimeEntries = 0;
    }
    FTimeMark = mark;
    SetMeasureLength(MeasuresLengthOf(mark->ValueWord()));
}

void TQVMusicXMLReader::ReadBeatType(const TQVTag& tag) {
    const int beatType = std::clamp(ToInt(tag.Text, 4), 1, 255);
    TQVMark* mark = FTimeMark;
    std::vector<uint16_t>& entries = mark->ExtraBlock();
    entries.resize(7, 0);
    if (FTimeEntries > 0) {
        uint16_t& last = entries[FTimeEntries - 1];
        last = static_cast<uint16_t>((last & 0xFF00) | beatType);
        int common = 1;
        for (int i = 0; i < FTimeEntries; ++i) common = std::max(common, entries[i] & 0xFF);
        int numerator = 0;
        for (int i = 0; i < FTimeEntries; ++i)
            numerator += (entries[i] >> 8) * common / std::max(entries[i] & 0xFF, 1);
        mark->SetValueWord(TimeValue(numerator, common));
    } else {
        mark->SetValueWord(static_cast<uint16_t>((mark->ValueWord() & 0xFF00) | beatType));
        if ((mark->GetViewFlags(TQVViewStyle::vsComposition) & 0x30) == 0x30)
            entries[0] = static_cast<uint16_t>((entries[0] & 0xFF00) | beatType);
        if (FMeasure && FMeasure->Index() == 0) FFirstTime = mark->ValueWord();
    }
    SetMeasureLength(MeasuresLengthOf(mark->ValueWord()));
}

void TQVMusicXMLReader::HandleTime(const TQVTag& tag) {
    using namespace XmlId;
    const uint16_t parent = Parent();
    const bool firstPart = FPart && PartIndex(FPart) == 0;
    switch (tag.Id) {
    case Time:
        if (parent != Attributes || !FMeasure) return;
        BreakMultiRest();
        SetContext(tag.Id);
        FTimeMark = nullptr;
        FOtherBeats = 4;
        return;
    case Symbol:
        if (parent != Time) return;
        if (Same(Trim(tag.Text), "common")) FTimeFlags |= 1;
        else if (Same(Trim(tag.Text), "cut")) FTimeFlags |= 2;
        return;
    case Beats:
        if (parent != Time || !FMeasure) return;
        if (firstPart) {
            ReadBeats(tag);
        } else {
            // Later parts read the first part's signature of the column.
            FTimeMark = FindColumnMark(CurrentColumn(), itTimeSignature);
            FOtherBeats = std::clamp(ToInt(tag.Text, 4), 1, 255);
        }
        return;
    case BeatType:
        if (parent != Time || !FMeasure) return;
        if (firstPart) {
            if (FTimeMark) ReadBeatType(tag);
        } else if (FTimeMark) {
            SetMeasureLength(MeasuresLengthOf(FTimeMark->ValueWord()));
        } else {
            SetMeasureLength(FOtherBeats * 512 / std::clamp(ToInt(tag.Text, 4), 1, 255));
        }
        return;
    case SenzaMisura:
        // Unmeasured music takes no time signature: each measure is as long
        // as its music, as in a file without one.
        return;
    default: return;
    }
}

} // namespace qv
