// Entry at the cursor: the common frame of InsertAtCursor, the notes
// palette's notes, rests and auxiliary notes, their pitch from the cursor
// line, the mouse line or a tablature string and fret, and the preview of
// an entered pitch.
#include "editor/document/fileeditor.h"
#include "editor/document/keyatcursor.h"

#include "controls/settings/programsettings.h"
#include "editor/document/entryoperations.h"
#include "editor/document/palette.h"
#include "model/item.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/staff.h"
#include "scorewindow/window.h"

#include <QString>

#include <algorithm>

namespace qv {

namespace {

// Semitones above C for the steps C to B, so step 4 (G) is 7.
constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The highest plain key code (7 flats); free keys spell as C major.
constexpr int LastPlainKeyCode = 17;

// Rounds towards minus infinity where plain division rounds towards zero: FloorDiv(-1, 7) is -1,
// while -1 / 7 is 0. This keeps the step left over by the callers within 0 to 6 for numbers below
// the lowest octave. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// What a button of the notes palette does in entry, in the order the
// buttons are looked at: the first one down wins.
enum class TEntryKind { Mark, Note, Rest, Auxiliary };
// InsertNotesBranch passes on the Name of a Mark and the Duration of the other kinds; the 0 of a
// Mark is never used as a length.
struct TEntryButton {
    const char* Name;
    TEntryKind Kind;
    int Duration;
};
// The row order is the priority. With CBClef and CBNote4 both down the clef is inserted, while
// CBMeasurePause stands after the notes and so gives way to a note button.
constexpr TEntryButton EntryButtons[] = {
    {"CBAccolade", TEntryKind::Mark, 0},     {"CBClef", TEntryKind::Mark, 0},
    {"CBTone", TEntryKind::Mark, 0},         {"CBSize", TEntryKind::Mark, 0},
    {"CBTempo", TEntryKind::Mark, 0},        {"CBBluse", TEntryKind::Mark, 0},
    {"CBRepeatBar", TEntryKind::Mark, 0},    {"CBRepeatNote", TEntryKind::Mark, 0},
    {"CBWholeNote", TEntryKind::Note, 1024}, {"CBNote", TEntryKind::Note, 512},
    {"CBNote2", TEntryKind::Note, 256},      {"CBNote4", TEntryKind::Note, 128},
    {"CBNote8", TEntryKind::Note, 64},       {"CBNote16", TEntryKind::Note, 32},
    {"CBNote32", TEntryKind::Note, 16},      {"CBNote64", TEntryKind::Note, 8},
    {"CBNote128", TEntryKind::Note, 4},      {"CBMeasurePause", TEntryKind::Mark, 0},
    {"CBPause", TEntryKind::Rest, 512},      {"CBPause2", TEntryKind::Rest, 256},
    {"CBPause4", TEntryKind::Rest, 128},     {"CBPause8", TEntryKind::Rest, 64},
    {"CBPause16", TEntryKind::Rest, 32},     {"CBPause32", TEntryKind::Rest, 16},
    {"CBPause64", TEntryKind::Rest, 8},      {"CBPause128", TEntryKind::Rest, 4},
    {"CBAuxiliaryNote", TEntryKind::Auxiliary, 128},
};

// The tablature's tie and slur buttons: the first down for the palette's
// LigaKind gives the code; else the slide.
struct TLigaButton {
    const char* Name;
    // Must equal the palette's LigaKind for the row to count, even when its button is down.
    int Kind;
    int Code;
};
// With LigaKind 1 and CBLigaDown1 down the code is 34. If the up and down buttons of the same kind
// are both down, the up row comes first and wins.
constexpr TLigaButton LigaButtons[] = {
    {"CBLigaUp", 0, 30},   {"CBLigaUp1", 1, 31},   {"CBLigaUp2", 2, 32},
    {"CBLigaDown", 0, 33}, {"CBLigaDown1", 1, 34}, {"CBLigaDown2", 2, 35},
};

// Clears a run-time flag of the score when the step ends, also by an
// exception.
struct TFlagReset {
    // A reference, so the score must outlive this object. The destructor writes false and not the
    // earlier value; uses on the same flag must therefore not be nested.
    bool& Flag;
    ~TFlagReset() { Flag = false; }
};

// Releases the notes palette's one-shot buttons when an entry step ends,
// also by an exception (the durations, grace, chord, drum and head stay).
struct TReleaseButtons {
    TQVPaletteAccess& Palette;
    ~TReleaseButtons() { Palette.ReleaseButtons(std::string(), 7); }
};

} // namespace

void KeyAtCursor(TQVWindow& window, int& code, bool& minor) {
    // The outputs are set first, so a cursor without a key signature gives code 0, major.
    code = 0;
    minor = false;
    if (const TQVItem* mark = window.GetKeySignatureAtCursor(-1, -1, -1)) {
        code = mark->Data().U8(MarkRec::Value);
        minor = mark->Data().Bit(MarkRec::ViewFlags, 0);
        // Codes 0 to 7 and 11 to 17 pass; the gap 8 to 10 and values above 17 fall back to 0. Code
        // 13 stays 13, code 9 becomes 0. The minor flag is cleared along with it, so a rejected
        // key leaves nothing behind.
        if (code > LastPlainKeyCode || (code > 7 && code < 11)) {
            code = 0;
            minor = false;
        }
    }
}

// Turns a running line number into octave and step, seven steps to the octave, with 25 as step 0
// of octave 0. For n = 60 the rest is 35, which gives octave 5, step 0. Numbers 25 to 94 are
// accepted. The outputs are written even when the result is false: n = 24 leaves octave -1, step
// 6.
bool TFFileEditor::StepNumberPitch(int n, int& octave, int& step) {
    octave = FloorDiv(n - 25, 7);
    step = n - 25 - 7 * octave;
    return octave >= 0 && octave <= 9;
}

// Octave 5, step 2 with accidental -1 gives 60 + 4 - 1 = 63. The step is clamped but the result is
// not: octave 0, step 0 with -1 gives -1, so callers have to check the key range.
int TFFileEditor::PitchKey(int octave, int step, int accidental) {
    return 12 * octave + StepSemitones[std::clamp(step, 0, 6)] + accidental;
}

TFFileEditor::TSpelledKey TFFileEditor::SpellKey(int key, int keyCode, bool minor) {
    TSpelledKey spelled;
    SpellMidiKey(key, keyCode, minor ? 9 : 0, spelled.Step, spelled.Octave);
    int accidental = key % 12 - StepSemitones[spelled.Step];
    // A spelling can cross the octave line. Key 60 spelled as B gives 0 - 11 = -11, which becomes
    // 1, a sharp; key 59 spelled as C gives 11 - 0 = 11, which becomes -1, a flat.
    if (accidental <= -11) accidental += 12;
    if (accidental >= 11) accidental -= 12;
    spelled.Accidental = accidental;
    return spelled;
}

// Made on first use and then kept, so a replacement set earlier through SetEntryOperations is used
// instead of the default.
TQVEntryOperations& TFFileEditor::EntryOperations() {
    if (!FEntryOperations) FEntryOperations = std::make_shared<TQVEntryOperations>(*this);
    return *FEntryOperations;
}

// Takes ownership. Null brings the default back at the next EntryOperations call. Not to be called
// during an entry step, because the insert methods hold a reference to the present object.
void TFFileEditor::SetEntryOperations(std::unique_ptr<TQVEntryOperations> operations) {
    FEntryOperations = std::move(operations);
}

// --- settings ---------------------------------------------------------------------------------

bool TFFileEditor::PlayMouseOn() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    // Without program settings the preview is on, whereas SingleInputOn and InvertTextOn below
    // fall back to off.
    return settings ? settings->Values().PlayMouse : true;
}

bool TFFileEditor::SingleInputOn() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    return settings && settings->Values().SingleInput;
}

bool TFFileEditor::InvertTextOn() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    return settings && settings->Values().InvertText;
}

int TFFileEditor::DefaultNoteDuration() const {
    const TQVProgramSettings* settings = FHost.ProgramSettings();
    // The fallback 128 is the same duration as the CBNote4 button's.
    return settings ? settings->Values().DefaultDuration : 128;
}

TQVPresentation TFFileEditor::Presentation(int styleId, bool coordinated, float x, float y) {
    TQVPresentation presentation;
    FHost.GetPresentation(styleId, coordinated, x, y, presentation);
    return presentation;
}

void TFFileEditor::SingleInputPoint(TQVPaletteAccess& palette, const std::string& pointButton) {
    if (SingleInputOn()) palette.Click(pointButton);
}

// --- the common frame -------------------------------------------------------------------------

void TFFileEditor::InsertAtCursor(bool fromWindow, bool fromNotePalette, bool advanceCursor, bool useTablature) {
    Guarded([&] {
        // Comes before the protection test, so playback stops even when the document then refuses
        // the entry.
        FHost.StopPlayback();
        if (FHost.IsDocumentProtected(*this)) return;
        ApplyInsertDefaults();
        TQVScore& score = *QVScore;
        // The flag covers the whole insertion. The guard on the next line clears it on each way
        // out, including an exception passing on to Guarded.
        score.FInsertSession = true;
        TFlagReset session{score.FInsertSession};
        TEntryState state;
        // Window and palette may both be null here; the body tests the palette and the notes
        // branch tests the window.
        state.Window = GetActiveWindow();
        state.Palette = FHost.GetActiveTool();
        state.FromWindow = fromWindow;
        state.FromNotePalette = fromNotePalette;
        state.Advance = advanceCursor;
        state.UseTablature = useTablature;
        InsertAtCursorBody(state);
    });
}

// Chooses the branch by the kind of the active palette. Design and chord palettes share one, and
// other kinds insert nothing.
void TFFileEditor::InsertAtCursorBody(TEntryState& state) {
    if (!state.Palette) return;
    switch (state.Palette->Kind()) {
    case TQVPaletteKind::pkNotes: InsertNotesBranch(state); break;
    case TQVPaletteKind::pkSymbols: InsertSymbolsBranch(state); break;
    case TQVPaletteKind::pkDesign:
    case TQVPaletteKind::pkChords: InsertDesignBranch(state); break;
    default: break;
    }
}

// --- the notes palette ------------------------------------------------------------------------

void TFFileEditor::InsertNotesBranch(TEntryState& state) {
    if (!state.Window) return;
    TQVPaletteAccess& palette = *state.Palette;
    state.Staff = QVScore->GetActiveStaff();
    // On a tablature staff the codes are gathered by hand from the dot, tie and slide buttons;
    // otherwise CollectNoteAttributes supplies codes, accidental and bracket together.
    // state.Accidental is not set here, as the tablature entry works out its accidental from
    // string and fret.
    if (state.UseTablature && state.Staff && state.Staff->Tablature()) {
        // The dot code is offset by the number chosen: a UDDot value of 1 gives 46.
        if (palette.Down("CBDot")) state.Codes.push_back(45 + palette.Value("UDDot"));
        const int ligaKind = palette.Value("LigaKind");
        const auto* liga = std::find_if(std::begin(LigaButtons), std::end(LigaButtons), [&](const TLigaButton& b) {
            return b.Kind == ligaKind && palette.Down(b.Name);
        });
        if (liga != std::end(LigaButtons))
            state.Codes.push_back(liga->Code);
        else if (palette.Down("CBSlide"))
            state.Codes.push_back(29);
        // Stored one higher than the palette's value, so that 0 can mean no bracket: style 0
        // becomes 1.
        state.Bracket = palette.Down("CBBracketStyle") ? static_cast<uint8_t>(palette.Value("BracketStyle") + 1) : 0;
    } else {
        const TQVNoteAttributes attributes = palette.CollectNoteAttributes(state.Codes);
        state.Accidental = attributes.Accidental;
        state.Bracket = attributes.Bracket;
    }
    // Packs two numbers into one: Treole in the high byte, TreoleCount in the low one. Values 3
    // and 2 give 3 * 256 + 2 = 770, and 0 stands for no tuplet. The count has to stay below 256,
    // or it would run into the high byte.
    state.Tuplet = palette.Down("CBTreole")
                       ? static_cast<uint16_t>((palette.Value("Treole") << 8) | palette.Value("TreoleCount"))
                       : 0;
    // In quick input a call from the window ends here, before the single-input click at the end as
    // well.
    if (state.FromWindow && palette.Quick()) return;
    // In quick input the brackets button is down only while its own click
    // inserts: the brackets go round the note at the cursor (or the
    // selection), as the palette's other attributes do; the note button
    // that stays down for typing adds no note here.
    if (palette.Quick() && palette.Down("CBBracketStyle")) {
        ApplyToSelection("CBBracketStyle");
        return;
    }

    const auto* button = std::find_if(std::begin(EntryButtons), std::end(EntryButtons),
                                      [&](const TEntryButton& b) { return palette.Down(b.Name); });
    if (button == std::end(EntryButtons)) {
        // The tuplet, articulation and lyric buttons come last.
        InsertNotesMark(state, std::string());
    } else {
        switch (button->Kind) {
        case TEntryKind::Mark: InsertNotesMark(state, button->Name); break;
        case TEntryKind::Note: InsertNoteAtCursor(state, button->Duration); break;
        case TEntryKind::Rest: InsertRestAtCursor(state, button->Duration); break;
        case TEntryKind::Auxiliary: InsertAuxiliaryAtCursor(state, button->Duration); break;
        }
    }
    // Reached after the chosen insert whether or not it made anything, so single input also goes
    // back to the point button after a rejected pitch.
    SingleInputPoint(palette, "CBPointNotes");
}

void TFFileEditor::InsertNoteAtCursor(TEntryState& state, int duration) {
    TQVPaletteAccess& palette = *state.Palette;
    TQVWindow& window = *state.Window;
    TQVScore& score = *QVScore;
    TQVEntryOperations& operations = EntryOperations();
    // Destroyed last, after the chord flag's guard, so the palette is read below with its buttons
    // still down, and they are released even on an early return.
    TReleaseButtons release{palette};
    // Has to be set before the insert calls; the guard on the next line clears it when the method
    // ends.
    score.FChordEntry = palette.Down("CBChord");
    TFlagReset chord{score.FChordEntry};

    const bool grace = palette.Down("CBVorschlag");
    // The Before bit is inverted: 1 is added when VorschlagBefore is off. Before off with Short
    // and Strike on gives 1 + 16 + 2 = 19.
    const auto graceFlags = static_cast<uint8_t>((palette.Value("VorschlagBefore") ? 0 : 1) +
                                                 (palette.Value("VorschlagShort") ? 16 : 0) +
                                                 (palette.Value("VorschlagStrike") ? 2 : 0));
    const auto interval = static_cast<uint8_t>(palette.Value("VorschlagInterval"));
    const bool graceLiga = palette.Value("VorschlagLiga") != 0;
    const TQVPresentation presentation = Presentation(45);

    if (state.UseTablature && state.Staff && state.Staff->Tablature()) {
        // The pitch comes from string and fret, not from the cursor line: a string tuned to 40 at
        // fret 3 gives key 43. A key outside 0 to 127 ends the step without a note.
        const int key = state.Staff->GetStringTuning(window.FCursorString) + window.FCursorFret;
        if (key < 0 || key > 127) return;
        int keyCode = 0;
        bool minor = false;
        KeyAtCursor(window, keyCode, minor);
        const TSpelledKey spelled = SpellKey(key, keyCode, minor);
        const int inForce = window.GetAccidentalAtCursor(spelled.Octave, spelled.Step);
        const int a = spelled.Accidental;
        // Adds an accidental code where the one in force does not already give the pitch. With a
        // sharp in force, a spelled sharp (1) adds nothing, while a plain step (0) adds 54. Double
        // accidentals get their code without this comparison.
        if (a < -1)
            state.Codes.push_back(51);
        else if (a >= 2)
            state.Codes.push_back(53);
        else if (a == 0 && inForce != 0)
            state.Codes.push_back(54);
        else if (a == 1 && inForce != 1)
            state.Codes.push_back(52);
        else if (a == -1 && inForce != -1)
            state.Codes.push_back(50);
        TQVNote* note = nullptr;
        if (grace) {
            window.FLigaKind = static_cast<uint8_t>(palette.Value("LigaKind"));
            note = operations.InsertGraceNote(presentation, spelled.Octave, spelled.Step, duration, graceFlags,
                                              interval, 0, graceLiga, &state.Codes, state.Bracket,
                                              static_cast<uint8_t>(FHost.GetNotesDrumStyle()), true);
        } else {
            note = operations.InsertNote(presentation, spelled.Octave, spelled.Step, duration, &state.Codes,
                                         state.Bracket, 0, true, state.Tuplet);
        }
        if (!note) return;
        // The sound uses the key from string and fret directly, so no accidental has to be looked
        // up again as in the staff entry below.
        if (PlayMouseOn()) PlayPreviewPitch(key, FHost.GetPreviewDuration(score.FLastDuration), 0, 3);
        if (state.Advance) window.AdvanceCursor(score.FLastDuration, -1, -1, true);
        return;
    }

    int n = state.FromNotePalette ? window.GetClefOffsetAt(-1, -1, -1, -1) + window.FCursorLine
                                  : window.FGhostLine + 60;
    int octave = 0, step = 0;
    if (!StepNumberPitch(n, octave, step)) return;
    // Checked with the accidental included: n = 25 is a valid step, but with a flat the key would
    // be -1 and no note is made.
    const int writtenKey = PitchKey(octave, step, state.Accidental);
    if (writtenKey < 0 || writtenKey > 127) return;
    // After this call octave and step may no longer be the written ones. The preview below
    // therefore starts again from n, which is left alone.
    operations.UntransposeEnteredPitch(octave, step, state.Codes);

    int head = 0;
    TQVNote* note = nullptr;
    if (grace) {
        window.FLigaKind = static_cast<uint8_t>(palette.Value("LigaKind"));
        note = operations.InsertGraceNote(presentation, octave, step, duration, graceFlags, interval,
                                          palette.Value("VorschlagDuration"), graceLiga, &state.Codes,
                                          state.Bracket, static_cast<uint8_t>(FHost.GetNotesDrumStyle()), false);
    } else if (palette.Down("CBDrumName")) {
        const QString caption = QString::fromStdString(palette.Caption("CBDrumName"));
        const TQVDrumMapEntry* entry = nullptr;
        // The loop ends at the first entry whose name matches the button's caption, ignoring case.
        // Without a match nothing is inserted.
        for (int i = 0; i < score.GetDrumMapCount() && !entry; ++i) {
            const TQVDrumMapEntry* item = score.GetDrumMapItem(i);
            if (item && QString::fromStdString(item->Name).compare(caption, Qt::CaseInsensitive) == 0) entry = item;
        }
        if (!entry) return;
        // 255 is passed through unchanged; other indexes move up by 5, so style 2 becomes head 7.
        head = entry->StyleIndex == 255 ? 255 : entry->StyleIndex + 5;
        // The drum entry's own position replaces the cursor's pitch. Position 58 gives 58 - 23 =
        // 35, which is octave 5, step 0.
        const int line = entry->Position;
        note = operations.InsertNote(presentation, FloorDiv(line - 23, 7), line - 23 - 7 * FloorDiv(line - 23, 7),
                                     duration, &state.Codes, state.Bracket, static_cast<uint8_t>(head), false,
                                     state.Tuplet);
        // Makes up for the different bases, 23 here and 25 in StepNumberPitch: position 58 becomes
        // n = 60, again octave 5, step 0, so the preview matches the inserted note.
        n = line + 2;
    } else if (palette.Down("CBHeadStyle")) {
        note = operations.InsertNote(presentation, octave, step, duration, &state.Codes, state.Bracket,
                                     static_cast<uint8_t>(palette.Value("HeadStyle")), false, state.Tuplet);
    } else {
        head = FHost.GetNotesDrumStyle();
        note = operations.InsertNote(presentation, octave, step, duration, &state.Codes, state.Bracket,
                                     static_cast<uint8_t>(head), false, state.Tuplet);
    }
    if (!note) return;

    int soundOctave = 0, soundStep = 0;
    // A drum position may lie outside the octaves StepNumberPitch accepts; the note then stays in
    // the score but is not played.
    const bool inRange = StepNumberPitch(n, soundOctave, soundStep);
    int accidental = state.Accidental;
    // Without an accidental of its own the note sounds with the one in force at the cursor: octave
    // 5, step 3 under a sharp plays 60 + 5 + 1 = 66. Code 54, which the tablature entry adds to a
    // plain step against an accidental in force, prevents this.
    if (accidental == 0 && std::find(state.Codes.begin(), state.Codes.end(), 54) == state.Codes.end())
        accidental = window.GetAccidentalAtCursor(soundOctave, soundStep);
    // A grace note sounds once, with the length the score recorded.
    if (PlayMouseOn() && inRange)
        PlayPreviewPitch(PitchKey(soundOctave, soundStep, accidental), FHost.GetPreviewDuration(score.FLastDuration),
                         static_cast<uint8_t>(head), 3);
    // Moves by the length the score recorded, not by the button's duration.
    if (state.Advance) window.AdvanceCursor(score.FLastDuration, -1, -1, true);
}

void TFFileEditor::InsertRestAtCursor(TEntryState& state, int duration) {
    TQVPaletteAccess& palette = *state.Palette;
    TQVEntryOperations& operations = EntryOperations();
    const TQVPresentation presentation = Presentation(46);
    bool made = false;
    {
        // The inner block releases the buttons before the cursor moves; made is declared outside
        // it to carry the result over.
        TReleaseButtons release{palette};
        if (palette.Down("CBVorschlag")) {
            // Built like the flags of a grace note, but without the strike value 2.
            const auto flags = static_cast<uint8_t>((palette.Value("VorschlagBefore") ? 0 : 1) +
                                                    (palette.Value("VorschlagShort") ? 16 : 0));
            made = operations.InsertGraceRest(presentation, duration, flags,
                                              static_cast<uint8_t>(palette.Value("VorschlagInterval")),
                                              palette.Value("VorschlagDuration"), palette.Value("VorschlagLiga") != 0,
                                              state.Bracket);
        } else {
            made = operations.InsertRest(presentation, duration, &state.Codes, state.Bracket, state.Tuplet) != nullptr;
        }
    }
    if (made && state.Advance) state.Window->AdvanceCursor(QVScore->FLastDuration, -1, -1, true);
}

void TFFileEditor::InsertAuxiliaryAtCursor(TEntryState& state, int duration) {
    TQVWindow& window = *state.Window;
    // The same line number as in InsertNoteAtCursor. An auxiliary note has no preview and does not
    // move the cursor, so state.Advance has no effect here.
    const int n = state.FromNotePalette ? window.GetClefOffsetAt(-1, -1, -1, -1) + window.FCursorLine
                                        : window.FGhostLine + 60;
    int octave = 0, step = 0;
    if (!StepNumberPitch(n, octave, step)) return;
    EntryOperations().InsertAuxiliaryNote(octave, step, duration, &state.Codes, state.Bracket,
                                          static_cast<uint8_t>(state.Palette->Value("HeadStyle")));
}

// --- the preview ------------------------------------------------------------------------------

void TFFileEditor::PlayPreviewPitch(int pitch, int duration, uint8_t drumStyle, int mode) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    // The range is tested after the transposition: pitch 126 with a transposition of 2 gives 128
    // and stays silent. This also catches an out-of-range result of PitchKey.
    const int transposed = pitch + window->GetCursorTransposition();
    if (transposed < 0 || transposed > 127) return;
    uint8_t channel = 0;
    auto key = static_cast<uint8_t>(transposed);
    // Comes before the voice program is sent, since the mapping can change the channel as well as
    // the key.
    QVScore->MapDrumNote(drumStyle, channel, key);
    // Modes 0 and 3 send the voice program first, modes 2 and 3 set the flag passed to
    // PlayPreviewNote. Mode 3, used by the note entry above, does both, and mode 1 does neither.
    if (mode == 0 || mode == 3) window->SendVoiceProgram(channel);
    FHost.PlayPreviewNote(channel, key, duration, mode == 2 || mode == 3, 64);
}

} // namespace qv
