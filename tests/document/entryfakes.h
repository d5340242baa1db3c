// The entry doubles of the document tests: a palette whose buttons, values
// and quick state the test sets, dialogs whose answers it queues (Cancel
// when none), and a recording double of the score operations that notes
// each call's arguments and, unless told otherwise, passes it on to the
// score.
#pragma once

#include "editor/document/entrydialogs.h"
#include "editor/document/entryoperations.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "model/musichelpers.h"
#include "platform/graphics/picture.h"
#include "tests/document/testhost.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// Test doubles that let a test steer the entry form and read back what the form did. TEntryTest
// creates a TEntryHost, which hands out its own palette and dialogs, so the test sets state on the
// same objects the form queries. Calls that change the score go through TRecordingEntry, which
// notes them first and then either runs the real operation or returns a preset result. Answers are
// not used up by a call, and the records grow until the test clears them. EntryHost() must be what
// creates the host, because it casts the one it finds without a check.
class TFakePalette : public qv::TQVPaletteAccess {
public:
    // Also decides HasNotesPalette(), so a test that changes the sheet changes both answers
    // together.
    qv::TQVPaletteKind Sheet = qv::TQVPaletteKind::pkNotes;
    // A set, so pressing a button twice is the same as pressing it once; Down() just looks for the
    // name here.
    std::set<std::string> DownButtons;
    bool QuickInput = false;
    // Names without an entry read as 0, so a test sets just the values its case depends on.
    std::map<std::string, int> Values;
    std::map<std::string, std::string> Captions;
    // What the attribute collector appends and answers.
    std::vector<int> CollectedCodes;
    qv::TQVNoteAttributes Attributes;
    int Tremolo = 0, MeasureFlags = 0, RehearsalFlagValue = 0, Level = 0;
    bool AttachToPage = false;
    // What the form asked.
    std::vector<std::string> Clicks;
    // Notes the arguments of ReleaseButtons and nothing more; the buttons in DownButtons stay down
    // afterwards.
    std::vector<std::pair<std::string, int>> Releases;
    // Keeps the order and the repeats of the writes, which Values loses because it holds the last
    // value for a name.
    std::vector<std::pair<std::string, int>> SetValues;
    int ChordInserts = 0;

    // Meant for setting up a test: unlike Click it leaves no entry in Clicks and does not release
    // other buttons for a point button.
    void Press(const std::string& button) { DownButtons.insert(button); }

    qv::TQVPaletteKind Kind() override { return Sheet; }
    bool HasNotesPalette() override { return Sheet == qv::TQVPaletteKind::pkNotes; }
    bool Down(const std::string& name) override { return DownButtons.count(name) > 0; }
    bool Quick() override { return QuickInput; }
    // Looks the name up with find, because operator[] would add an entry for each name that was
    // merely read.
    int Value(const std::string& name) override {
        auto it = Values.find(name);
        return it == Values.end() ? 0 : it->second;
    }
    // Writes to both places: a later Value() returns the new number, and SetValues shows that the
    // form wrote it.
    void SetValue(const std::string& name, int value) override {
        Values[name] = value;
        SetValues.emplace_back(name, value);
    }
    // A point button releases every other button, as the palettes' do.
    void Click(const std::string& name) override {
        Clicks.push_back(name);
        // rfind with position 0 tests for the prefix alone. The clearing has to come before the
        // insert, or the clicked button would be released too: with CBA down, a click on CBPoint
        // leaves just CBPoint down, while a click on CBB leaves both CBA and CBB.
        if (name.rfind("CBPoint", 0) == 0) DownButtons.clear();
        DownButtons.insert(name);
    }
    std::string Caption(const std::string& name) override {
        auto it = Captions.find(name);
        return it == Captions.end() ? std::string() : it->second;
    }
    // Appends to the caller's list and keeps what is in it: codes {5} with CollectedCodes {7, 8}
    // become {5, 7, 8}.
    qv::TQVNoteAttributes CollectNoteAttributes(std::vector<int>& codes) override {
        codes.insert(codes.end(), CollectedCodes.begin(), CollectedCodes.end());
        return Attributes;
    }
    void ReleaseButtons(const std::string& except, int mode) override { Releases.emplace_back(except, mode); }
    int GetTremolo() override { return Tremolo; }
    int MeasureNumberFlags() override { return MeasureFlags; }
    int RehearsalFlags() override { return RehearsalFlagValue; }
    int InsertLevel() override { return Level; }
    bool GetAttachToPage() override { return AttachToPage; }
    // Counts the request and leaves the editor alone, so no chord reaches the score from here.
    void InsertChordAtCursor(qv::TFFileEditor&) override { ++ChordInserts; }
};

// Dialogs answering what the test set; a dialog without an answer is
// cancelled. Each call is noted by the dialog's name.
class TFakeEntryDialogs : public qv::TQVEntryDialogs {
public:
    // Names in the order of the calls. Some names come from two methods, such as TFTempoProperties
    // from TempoProperties and TempoMarkProperties, so a name alone does not tell which was
    // called. CancelAll assigns a fresh object and so empties this list and the other records
    // along with the answers.
    std::vector<std::string> Shown;
    // An optional keeps Cancel apart from an answer of 0, which is a value like any other.
    std::optional<int> PauseCountAnswer;
    std::optional<qv::TQVToneAnswer> ToneAnswer;
    std::optional<qv::TQVSizeAnswer> SizeAnswer;
    // Answers TempoProperties; the dialog for an existing tempo mark takes its answer from
    // TempoMark instead.
    std::optional<qv::TQVTempoAnswer> TempoAnswer;
    std::optional<int> BluseAnswer;
    std::optional<qv::TQVMeasureNumberAnswer> MeasureNumberAnswer;
    std::optional<int> RehearsalAnswer;
    std::optional<qv::TQVPartCompositionAnswer> PartCompositionAnswer;
    std::optional<qv::TQVBarreAnswer> BarreAnswer;
    std::optional<qv::TQVFlajoletAnswer> FlajoletAnswer;
    std::optional<int> BendAnswer;
    std::optional<qv::TQVNameAnswer> NameAnswer;
    std::optional<std::string> CharAnswer;
    std::optional<qv::TQVImageAnswer> ImageAnswer;
    std::optional<qv::TQVFrameAnswer> FrameAnswer;
    // What the dialogs were shown with.
    int PauseCountPosition = -1;
    // Stays at -1, like the position, until PauseCount is called.
    int PauseCountMinimum = -1;
    std::string PauseCountLabel;
    qv::TQVNameRequest NameRequest;
    // Empty before the first call and also after a call without a preset; look for TFFrameEditor
    // in Shown to tell the two apart.
    std::optional<qv::TQVFrameAnswer> FramePreset;

    // Every dialog cancels.
    void CancelAll() { *this = TFakeEntryDialogs(); }

    // Keeps its three arguments in fields of their own, so a second call overwrites those of the
    // first while Shown counts both.
    std::optional<int> PauseCount(const std::string& label, int minimum, int position) override {
        Shown.push_back("TFPauseCount");
        PauseCountLabel = label;
        PauseCountMinimum = minimum;
        PauseCountPosition = position;
        return PauseCountAnswer;
    }
    // The argument is dropped, so a test can check that the dialog was shown but not what it was
    // shown with. The same holds for the other methods here with unnamed parameters.
    std::optional<qv::TQVToneAnswer> ToneForm(int) override { return Note("TFToneForm", ToneAnswer); }
    std::optional<qv::TQVSizeAnswer> SizeProperties(const qv::TQVSizeAnswer&) override {
        return Note("TFSizeProperties", SizeAnswer);
    }
    std::optional<qv::TQVTempoAnswer> TempoProperties(int, int, int) override {
        return Note("TFTempoProperties", TempoAnswer);
    }
    std::optional<int> BluseProperties() override { return Note("TFBluseProperties", BluseAnswer); }
    std::optional<qv::TQVMeasureNumberAnswer> MeasureNumber(bool, bool) override {
        return Note("TFMeasureNumber", MeasureNumberAnswer);
    }
    std::optional<int> RehearsalMarkCount(int, int) override { return Note("TFRehearsalMarkCount", RehearsalAnswer); }
    // Has no answer to give, so it adds its name directly instead of going through Note.
    void VoiceNumberProperties() override { Shown.push_back("TFVoiceNumberProperties"); }
    std::optional<qv::TQVPartCompositionAnswer> PartComposition() override {
        return Note("TFPartComposition", PartCompositionAnswer);
    }
    std::optional<qv::TQVBarreAnswer> BarreProperties() override { return Note("TFBarreProperties", BarreAnswer); }
    std::optional<qv::TQVFlajoletAnswer> FlajoletProperties() override {
        return Note("TFFlajoletProperties", FlajoletAnswer);
    }
    std::optional<int> BendProperties(int) override { return Note("TFBendProperties", BendAnswer); }
    // The request is copied before the answer is given, so it can be checked after a cancelled
    // dialog as well.
    std::optional<qv::TQVNameAnswer> NameProperties(const qv::TQVNameRequest& request) override {
        NameRequest = request;
        return Note("TFNameProperties", NameAnswer);
    }
    std::optional<std::string> CharProperties() override { return Note("TFCharProperties", CharAnswer); }
    std::optional<qv::TQVImageAnswer> ImageProperties() override { return Note("TFImageProperties", ImageAnswer); }
    std::optional<qv::TQVFrameAnswer> FrameEditor(const std::optional<qv::TQVFrameAnswer>& preset) override {
        FramePreset = preset;
        return Note("TFFrameEditor", FrameAnswer);
    }

    // Item property dialogs: the values each was shown with and its answer
    // (Cancel while unset).
    template <class T>
    struct TItemDialog {
        // Holds the values of the latest call and is empty before the first. It is separate from
        // the list of names, also called Shown, in the enclosing class.
        std::optional<T> Shown;
        // Independent of the values shown: a test that wants the dialog confirmed unchanged must
        // set the same values here itself.
        std::optional<T> Answer;
    };
    // One record for each item dialog, kept apart from the answers above, so a test can answer an
    // insertion and a later edit of the item differently.
    TItemDialog<qv::TQVClefValues> Clef;
    TItemDialog<qv::TQVKeyValues> Key;
    TItemDialog<qv::TQVRepeatValues> Repeat;
    TItemDialog<qv::TQVVoltaValues> Volta;
    TItemDialog<qv::TQVAccoladeValues> Accolade;
    TItemDialog<qv::TQVPageNumberValues> PageNumber;
    TItemDialog<qv::TQVTempoAnswer> TempoMark;
    TItemDialog<qv::TQVTupletValues> Tuplet;
    TItemDialog<qv::TQVGraceValues> Grace;
    TItemDialog<qv::TQVBarreValues> Barre;
    TItemDialog<qv::TQVHarmonicValues> Harmonic;
    TItemDialog<qv::TQVLinkValues> Link;
    TItemDialog<qv::TQVTextValues> Text;
    TItemDialog<qv::TQVImageValues> Image;
    // The pattern of the item dialogs: Item stores v in the record's Shown, notes the name and
    // returns the record's Answer.
    std::optional<qv::TQVClefValues> ClefProperties(const qv::TQVClefValues& v) override {
        return Item("TFClefProperties", Clef, v);
    }
    std::optional<qv::TQVKeyValues> ToneEditProperties(const qv::TQVKeyValues& v) override {
        return Item("TFToneEditProperties", Key, v);
    }
    std::optional<qv::TQVRepeatValues> RepeatProperties(const qv::TQVRepeatValues& v) override {
        return Item("TFRepeatProperties", Repeat, v);
    }
    // Noted under the same name as PartComposition, but shown values and answer come from Volta,
    // not from PartCompositionAnswer.
    std::optional<qv::TQVVoltaValues> VoltaProperties(const qv::TQVVoltaValues& v) override {
        return Item("TFPartComposition", Volta, v);
    }
    std::optional<qv::TQVAccoladeValues> AccoladeProperties(const qv::TQVAccoladeValues& v) override {
        return Item("TFAccoladeProperties", Accolade, v);
    }
    std::optional<qv::TQVPageNumberValues> PageNumberProperties(const qv::TQVPageNumberValues& v) override {
        return Item("TFPageNumberProperties", PageNumber, v);
    }
    std::optional<qv::TQVTempoAnswer> TempoMarkProperties(const qv::TQVTempoAnswer& v) override {
        return Item("TFTempoProperties", TempoMark, v);
    }
    std::optional<qv::TQVTupletValues> TupletProperties(const qv::TQVTupletValues& v) override {
        return Item("TFTreoleProperties", Tuplet, v);
    }
    std::optional<qv::TQVGraceValues> GraceNoteProperties(const qv::TQVGraceValues& v) override {
        return Item("TFVorschlagProperties", Grace, v);
    }
    std::optional<qv::TQVBarreValues> BarreItemProperties(const qv::TQVBarreValues& v) override {
        return Item("TFBarreProperties", Barre, v);
    }
    std::optional<qv::TQVHarmonicValues> HarmonicProperties(const qv::TQVHarmonicValues& v) override {
        return Item("TFFlajoletProperties", Harmonic, v);
    }
    std::optional<qv::TQVLinkValues> LinkProperties(const qv::TQVLinkValues& v) override {
        return Item("TFLinkProperties", Link, v);
    }
    std::optional<qv::TQVTextValues> TextProperties(const qv::TQVTextValues& v) override {
        return Item("TFTextProperties", Text, v);
    }
    std::optional<qv::TQVImageValues> ImageItemProperties(const qv::TQVImageValues& v) override {
        return Item("TFImageProperties", Image, v);
    }

private:
    // T is deduced from both the record and the values, so passing the record of a dialog with
    // another value type does not compile. The record is taken by reference because its Shown is
    // written.
    template <class T>
    std::optional<T> Item(const char* name, TItemDialog<T>& dialog, const T& shown) {
        // Stored before the answer is returned, so a cancelled dialog leaves its values to check
        // too.
        dialog.Shown = shown;
        return Note(name, dialog.Answer);
    }

public:
    // MIDI event dialog: the text it was shown with and its answer.
    std::optional<std::string> EventAnswer;
    // Empty before a call as well as after a call with an empty text, so a test for an empty text
    // needs another sign that the dialog was shown.
    std::string EventShownText;
    std::optional<std::string> EventProperties(const std::string& text) override {
        EventShownText = text;
        return Note("TFEventProperties", EventAnswer);
    }

private:
    // Returns a copy and leaves the stored answer in place, so a dialog shown twice gives the same
    // answer twice until the test changes or resets it.
    template <class T>
    std::optional<T> Note(const char* name, const std::optional<T>& answer) {
        Shown.push_back(name);
        return answer;
    }
};

// One call of a score operation: its name, its integer arguments in the
// order of the operation, its texts and entry codes, and the presentation.
struct TEntryCall {
    // The name of the operation, except that InsertKeySignature is noted as InsertPartKeySignature
    // when it is called for the part only.
    std::string Name;
    // Wide enough for the unsigned 32-bit colors and the signed offsets alike, so both keep their
    // value; a bool is stored as 0 or 1.
    std::vector<long long> Args;
    std::vector<std::string> Lines;
    std::vector<int> Codes;
    // A copy made at the time of the call, so later changes to the caller's presentation do not
    // show here. It means something just while HasPresentation is true; otherwise it is the
    // default one.
    qv::TQVPresentation Presentation;
    bool HasPresentation = false;
};

// Notes every call; passes it on to the score while Forward is set, else
// answers the Result pointers (nil unless the test sets them).
class TRecordingEntry : public qv::TQVEntryOperations {
public:
    explicit TRecordingEntry(qv::TFFileEditor& editor) : TQVEntryOperations(editor) {}

    std::vector<TEntryCall> Calls;
    // When cleared, calls are noted but the base operations do not run, so nothing is inserted
    // through them.
    bool Forward = true;
    // Returned just while Forward is off. This class never deletes the result pointers, so
    // whatever a test sets here must outlive the calls that return it.
    qv::TQVNote* NoteResult = nullptr;
    qv::TQVPause* RestResult = nullptr;
    qv::TQVMark* MarkResult = nullptr;
    qv::TQVItem* ItemResult = nullptr;
    bool GraceRestResult = false;

    // Points into Calls: the next noted call may move the elements, so read what is needed before
    // letting the form do more. Null when nothing was called.
    const TEntryCall* Last() const { return Calls.empty() ? nullptr : &Calls.back(); }
    // Builds a list of names by copy, which lets a test compare a whole sequence of calls in one
    // check.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& call : Calls) names.push_back(call.Name);
        return names;
    }

    qv::TQVNote* InsertNote(const qv::TQVPresentation& p, int octave, int step, int duration,
                            const std::vector<int>* codes, uint8_t bracket, uint8_t head, bool tablature,
                            uint16_t tuplet) override {
        // The codes are kept in Codes and not in Args, so the numbers close up: bracket follows
        // codes in the parameter list but is Args[3], right after octave, step and duration.
        Note("InsertNote", {octave, step, duration, bracket, head, tablature, tuplet}, codes, &p);
        // The qualified name calls the base version directly; a plain InsertNote would come back
        // to this override and never end.
        return Forward ? TQVEntryOperations::InsertNote(p, octave, step, duration, codes, bracket, head, tablature,
                                                        tuplet)
                       : NoteResult;
    }
    qv::TQVNote* InsertGraceNote(const qv::TQVPresentation& p, int octave, int step, int duration, uint8_t flags,
                                 uint8_t interval, int graceDuration, bool liga, const std::vector<int>* codes,
                                 uint8_t bracket, uint8_t head, bool tablature) override {
        // Here liga is Args[6] and bracket is Args[7], since the codes between them are stored
        // apart.
        Note("InsertGraceNote", {octave, step, duration, flags, interval, graceDuration, liga, bracket, head, tablature},
             codes, &p);
        return Forward ? TQVEntryOperations::InsertGraceNote(p, octave, step, duration, flags, interval,
                                                             graceDuration, liga, codes, bracket, head, tablature)
                       : NoteResult;
    }
    qv::TQVPause* InsertRest(const qv::TQVPresentation& p, int duration, const std::vector<int>* codes,
                             uint8_t bracket, uint16_t tuplet) override {
        Note("InsertRest", {duration, bracket, tuplet}, codes, &p);
        return Forward ? TQVEntryOperations::InsertRest(p, duration, codes, bracket, tuplet) : RestResult;
    }
    bool InsertGraceRest(const qv::TQVPresentation& p, int duration, uint8_t flags, uint8_t interval,
                         int graceDuration, bool liga, uint8_t bracket) override {
        // This operation takes no entry codes, so Codes stays empty for it.
        Note("InsertGraceRest", {duration, flags, interval, graceDuration, liga, bracket}, nullptr, &p);
        return Forward ? TQVEntryOperations::InsertGraceRest(p, duration, flags, interval, graceDuration, liga, bracket)
                       : GraceRestResult;
    }
    qv::TQVNote* InsertAuxiliaryNote(int octave, int step, int duration, const std::vector<int>* codes,
                                     uint8_t bracket, uint8_t head) override {
        // There is no presentation among the parameters; the null pointer leaves HasPresentation
        // false.
        Note("InsertAuxiliaryNote", {octave, step, duration, bracket, head}, codes, nullptr);
        return Forward ? TQVEntryOperations::InsertAuxiliaryNote(octave, step, duration, codes, bracket, head)
                       : NoteResult;
    }
    qv::TQVMark* InsertMark(const qv::TQVPresentation& p, uint8_t type, uint8_t a, uint16_t b, uint8_t c,
                            const std::string& text, uint8_t d) override {
        // Note returns the stored call, and the text is added to it in the same statement, before
        // the operation runs and could add calls of its own. An empty text still gives one empty
        // line, so Lines has size 1 here.
        Note("InsertMark", {type, a, b, c, d}, nullptr, &p).Lines = {text};
        return Forward ? TQVEntryOperations::InsertMark(p, type, a, b, c, text, d) : MarkResult;
    }
    qv::TQVMark* InsertColumnMark(const qv::TQVPresentation& p, uint8_t type, uint8_t a, uint16_t b, uint8_t c,
                                  const std::string& text, uint8_t d) override {
        Note("InsertColumnMark", {type, a, b, c, d}, nullptr, &p).Lines = {text};
        return Forward ? TQVEntryOperations::InsertColumnMark(p, type, a, b, c, text, d) : MarkResult;
    }
    qv::TQVMark* InsertKeySignature(uint8_t key, const uint8_t* keyData, uint8_t style, bool partOnly) override {
        // partOnly shows in the name and not in Args. Of the key data just its presence is noted,
        // as 0 or 1 in Args[1]; the bytes themselves cannot be checked from the record.
        Note(partOnly ? "InsertPartKeySignature" : "InsertKeySignature", {key, keyData != nullptr, style}, nullptr,
             nullptr);
        return Forward ? TQVEntryOperations::InsertKeySignature(key, keyData, style, partOnly) : MarkResult;
    }
    qv::TQVBend* InsertBend(const qv::TQVPresentation& p, uint8_t type, uint8_t variant, uint8_t amount) override {
        Note("InsertBend", {type, variant, amount}, nullptr, &p);
        // Without forwarding the answer is always null, as no result field exists for a bend;
        // InsertLyric, InsertInstrumentName and InsertLiga do the same.
        return Forward ? TQVEntryOperations::InsertBend(p, type, variant, amount) : nullptr;
    }
    qv::TQVLyric* InsertLyric(const qv::TQVPresentation& p, uint8_t type, const qv::TQVWideStringList& lines,
                              uint8_t flags, bool edit) override {
        // The whole list is copied, one element for each line of text, while the numbers skip its
        // place: flags is Args[1] and edit is Args[2].
        Note("InsertLyric", {type, flags, edit}, nullptr, &p).Lines = lines;
        return Forward ? TQVEntryOperations::InsertLyric(p, type, lines, flags, edit) : nullptr;
    }
    void InsertColumnText(const qv::TQVPresentation& p, const qv::TQVWideStringList& lines, uint8_t flags,
                          bool edit) override {
        Note("InsertColumnText", {flags, edit}, nullptr, &p).Lines = lines;
        if (Forward) TQVEntryOperations::InsertColumnText(p, lines, flags, edit);
    }
    qv::TQVLyric* InsertInstrumentName(const qv::TQVPresentation& p, const qv::TQVWideStringList& lines,
                                       uint8_t shortName) override {
        Note("InsertInstrumentName", {shortName}, nullptr, &p).Lines = lines;
        return Forward ? TQVEntryOperations::InsertInstrumentName(p, lines, shortName) : nullptr;
    }
    void InsertTextObject(const qv::TQVPresentation& p, uint8_t kind, const qv::TQVWideStringList& lines,
                          uint32_t color, uint8_t flags) override {
        // A color of 0xFFFFFFFF is stored as 4294967295 and not as -1, so compare it with the
        // unsigned value.
        Note("InsertTextObject", {kind, color, flags}, nullptr, &p).Lines = lines;
        if (Forward) TQVEntryOperations::InsertTextObject(p, kind, lines, color, flags);
    }
    qv::TQVItem* ApplyElement(const qv::TQVPresentation& p, qv::TQVItem* item, uint8_t code, uint8_t kind,
                              uint16_t value, int flags, int offsetX, int offsetY) override {
        // The item is passed on but not noted, so a test must look at the score or the returned
        // item to see which one was meant.
        Note("ApplyElement", {code, kind, value, flags, offsetX, offsetY}, nullptr, &p);
        return Forward ? TQVEntryOperations::ApplyElement(p, item, code, kind, value, flags, offsetX, offsetY)
                       : ItemResult;
    }
    qv::TQVLiga* InsertLiga(const qv::TQVPresentation& p, qv::TQVItem* item, uint8_t flags, uint16_t length,
                            uint8_t voiceByte, int16_t endX, int16_t endY) override {
        // endX and endY keep their sign in the wider type; the item is left out as in
        // ApplyElement.
        Note("InsertLiga", {flags, length, voiceByte, endX, endY}, nullptr, &p);
        return Forward ? TQVEntryOperations::InsertLiga(p, item, flags, length, voiceByte, endX, endY) : nullptr;
    }
    void InsertImage(int x, int y, int width, int height, const qv::TQVPicture& picture, bool center, bool stretch,
                     bool transparent) override {
        // The picture is not part of the record; its placement and the three switches are, the
        // switches as 0 or 1 in Args[4] to Args[6].
        Note("InsertImage", {x, y, width, height, center, stretch, transparent}, nullptr, nullptr);
        if (Forward) TQVEntryOperations::InsertImage(x, y, width, height, picture, center, stretch, transparent);
    }
    qv::TQVItem* InsertOleObject(int x, int y, int width, int height) override {
        Note("InsertOleObject", {x, y, width, height}, nullptr, nullptr);
        return Forward ? TQVEntryOperations::InsertOleObject(x, y, width, height) : ItemResult;
    }
    void InsertPageMark(const qv::TQVPresentation& p, uint8_t kind, uint8_t format, uint8_t alignment, uint32_t color,
                        int startNumber) override {
        Note("InsertPageMark", {kind, format, alignment, color, startNumber}, nullptr, &p);
        if (Forward) TQVEntryOperations::InsertPageMark(p, kind, format, alignment, color, startNumber);
    }
    void InsertSeparatePiece(int x, int y) override {
        Note("InsertSeparatePiece", {x, y}, nullptr, nullptr);
        if (Forward) TQVEntryOperations::InsertSeparatePiece(x, y);
    }
    void InsertChordFrame(bool attachToPage, const qv::TQVChordRecord& chordData, const std::vector<uint8_t>& fretFlags,
                          const std::vector<std::array<uint8_t, 3>>& strings, uint8_t stringCount, uint8_t fretCount,
                          uint8_t rowCount, uint8_t startFret, int16_t x, int16_t y) override {
        // The chord record, the fret flags and the strings are handed on without being noted; what
        // can be checked is the counts, the start fret, the position and the page switch.
        Note("InsertChordFrame", {attachToPage, stringCount, fretCount, rowCount, startFret, x, y}, nullptr, nullptr);
        if (Forward)
            TQVEntryOperations::InsertChordFrame(attachToPage, chordData, fretFlags, strings, stringCount, fretCount,
                                                 rowCount, startFret, x, y);
    }

private:
    // Runs before the operation is forwarded, so an operation that calls another one of this class
    // on its way would stand ahead of it in Calls. The returned reference is good until the next
    // call is noted, because Calls may then move its elements.
    TEntryCall& Note(const char* name, std::vector<long long> args, const std::vector<int>* codes,
                     const qv::TQVPresentation* p) {
        TEntryCall call;
        call.Name = name;
        call.Args = std::move(args);
        // A null list and an empty one both leave Codes empty, so the record does not tell them
        // apart.
        if (codes) call.Codes = *codes;
        if (p) {
            call.Presentation = *p;
            call.HasPresentation = true;
        }
        // The local call is moved into the list, so callers must go on with the returned element,
        // not with a copy.
        Calls.push_back(std::move(call));
        return Calls.back();
    }
};

// The test host with the fake palette as the active tool (while Active is
// set) and the fake dialogs.
class TEntryHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    // Palette and dialogs are members of the host, so they live as long as it does and keep their
    // state when another score is opened on the same host.
    TFakePalette Palette;
    TFakeEntryDialogs Dialogs;
    // Turning this off makes GetActiveTool return null, which is the case of no palette at all;
    // the palette's state is kept meanwhile.
    bool Active = true;
    bool PointToolDown = true;
    int NoteDuration = 0;
    // SelectPointTool just counts here and changes neither PointToolDown nor the palette, so a
    // test sets those itself if the form should see the point tool.
    int SelectPointCount = 0;

    qv::TQVPaletteAccess* GetActiveTool() override { return Active ? &Palette : nullptr; }
    qv::TQVEntryDialogs& EntryDialogs() override { return Dialogs; }
    bool IsPointToolDown() override { return PointToolDown; }
    int GetNoteDuration() override { return NoteDuration; }
    void SelectPointTool() override { ++SelectPointCount; }

    // The preview notes the form sent (channel, key, duration, timer).
    struct TPreview {
        // The fields are filled by position in PlayPreviewNote, so their order must match the
        // braces there; Velocity comes last, after CloseTimer.
        int Channel, Key, Duration;
        bool CloseTimer;
        int Velocity;
    };
    std::vector<TPreview> Previews;
    int StopCount = 0;
    void StopPlayback() override { ++StopCount; }
    // One answer for whichever editor asks.
    bool Protected = false;
    bool IsDocumentProtected(qv::TFFileEditor&) override { return Protected; }
    // The style ids of the presentations the form asked for, in order.
    std::vector<int> Styles;
    void GetPresentation(int styleId, bool coordinated, float x, float y, qv::TQVPresentation& p) override {
        // The id is noted and the call then goes to TTestHost, so the form still gets the
        // presentation that host provides.
        Styles.push_back(styleId);
        TTestHost::GetPresentation(styleId, coordinated, x, y, p);
    }
    void PlayPreviewNote(int channel, int key, int duration, bool closeTimer, int velocity) override {
        Previews.push_back({channel, key, duration, closeTimer, velocity});
    }
};

// A document test on the entry host, with the recording double in the
// form (Entry) once a score is open.
class TEntryTest : public TDocumentTest {
protected:
    // Creates the host on first use and returns the same one afterwards. The cast is unchecked, so
    // a host of another type must not have been put in Host before.
    TEntryHost& EntryHost() {
        if (!Host) Host = std::make_unique<TEntryHost>(Ini);
        return static_cast<TEntryHost&>(*Host);
    }
    // Creates the host if needed, so a test may press buttons or set answers before it opens a
    // score.
    TFakePalette& Palette() { return EntryHost().Palette; }
    TFakeEntryDialogs& Dialogs() { return EntryHost().Dialogs; }
    // Opens a score on the entry host and puts the recording double in.
    qv::TFFileEditor& OpenEntryScore(int measures = 4, int parts = 1) {
        // Called for its effect: Host is then already a TEntryHost when OpenScore runs.
        EntryHost();
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures, parts);
        auto recording = std::make_unique<TRecordingEntry>(editor);
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        // From then on the operations belong to the editor, and Entry just looks at them.
        Entry = recording.get();
        editor.SetEntryOperations(std::move(recording));
        return editor;
    }
    // Null until OpenEntryScore runs and replaced by each further call; it must not be used once
    // the editor has let go of its operations.
    TRecordingEntry* Entry = nullptr;
};

} // namespace qvtest
