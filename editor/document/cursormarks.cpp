// Entry at the cursor: the mark buttons of the notes palette and every
// button of the symbols palette, each one call of a mark operation with a
// presentation and up to four values; some ask for values in a dialog
// first (Cancel inserts nothing).
#include "editor/document/fileeditor.h"

#include "editor/document/entrydialogs.h"
#include "editor/document/entryoperations.h"
#include "editor/document/palette.h"
#include "controls/settings/settingsstore.h"
#include "model/mark.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/catalogs/tones.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The window's mouse offsets a row places its mark from.
enum class TX : uint8_t { None, Note, Measure, Content, End };
// None makes OffsetY return 0, so such a mark's Y is the row's YAdd alone. The other three pick
// the window's row offset for the system, the part or the staff under the mouse.
enum class TY : uint8_t { None, System, Part, Staff };
// B: the row's value, or the default duration.
enum class TB : uint8_t { Value, Duration };
// C: the symbols palette's flags F (64 in quick input), F or 16, F or the
// palette's bracket style, or the row's value.
enum class TC : uint8_t { Value, F, F16, FBracket };

// One button's insertion written as data. Type, Style, A, B and C end up as the arguments of a
// mark operation, while BKind and CKind say whether B and C are taken from the row or worked out
// at the time of the click. The helpers below fill the fields by position or by name, so a new
// field must be added in the same place in R and in the CBTreole row.
struct TMarkRow {
    const char* Button;
    uint8_t Type;
    uint8_t Style;
    uint8_t A;
    TB BKind;
    uint16_t B;
    TC CKind;
    uint8_t C;
    TX X;
    TY Y;
    int16_t YAdd;
    bool Column;     // a mark of the measure column
    bool Quick;      // coordinated while the palette is in quick input
    bool QuickOnly;  // drawn with the mouse in multiple input: nothing here
};

// Starts a row with the common case: B is 0, C is the quick flag, X is the nearest note, Y the
// staff, and the mark is coordinated in quick input. R("CBForte", 110, 6, 6) thus gives type 110,
// style 6 and A 6. The helpers after it change a copy of the row and can be nested, all at compile
// time.
constexpr TMarkRow R(const char* button, uint8_t type, uint8_t style, uint8_t a, TY y = TY::Staff, int16_t yAdd = 0) {
    return {button, type, style, a, TB::Value, 0, TC::F, 0, TX::Note, y, yAdd, false, true, false};
}
// b counts only with TB::Value; with TB::Duration insertRow ignores it and passes the default note
// duration instead.
constexpr TMarkRow WithB(TMarkRow row, TB kind, uint16_t b = 0) {
    row.BKind = kind;
    row.B = b;
    return row;
}
// c counts only with TC::Value. The other kinds replace it in insertRow, which is why the callers
// leave it at 0 for them.
constexpr TMarkRow WithC(TMarkRow row, TC kind, uint8_t c = 0) {
    row.CKind = kind;
    row.C = c;
    return row;
}
// Outside quick input insertRow returns at once for such a row. The button still counts as the one
// that is down, so no later row or dialog is tried in its place.
constexpr TMarkRow QuickOnly(TMarkRow row) {
    row.QuickOnly = true;
    return row;
}
// Switches the row from InsertMark to InsertColumnMark and replaces both offsets, which R had set
// to the note and the staff. With quick false the mark is never coordinated, whatever the
// palette's mode.
constexpr TMarkRow Column(TMarkRow row, TX x, TY y, bool quick = true) {
    row.Column = true;
    row.X = x;
    row.Y = y;
    row.Quick = quick;
    return row;
}

// The notes palette's marks that need no dialog, after the tuplet button
// (quick rows at the nearest note and the staff under the mouse; C is 0).
constexpr TMarkRow NotesMarkRows[] = {
    {"CBTreole", 85, 41, 0, TB::Value, 0, TC::Value, 0, TX::None, TY::None, 0, false, false, false},
    R("CBStaccato", 141, 14, 0),
    R("CBPortamento", 142, 15, 0),
    R("CBAccentTop", 117, 11, 0),
    R("CBAccentRight", 117, 11, 3),
    R("CBAccentus", 117, 11, 8),
    R("CBTenuto", 117, 11, 9),
    R("CBTenutoStaccato1", 117, 11, 10),
    R("CBTenutoStaccato2", 117, 11, 11),
    R("CBStaccatoPressurePercussive1", 117, 11, 12),
    R("CBStaccatoPressurePercussive2", 117, 11, 13),
    R("CBTenutoPressurePercussive1", 117, 11, 14),
    R("CBTenutoPressurePercussive2", 117, 11, 15),
    R("CBTenutoPercussive1", 117, 11, 16),
    R("CBTenutoPercussive2", 117, 11, 17),
    R("CBStaccatoPercussive1", 117, 11, 18),
    R("CBStaccatoPercussive2", 117, 11, 19),
    R("CBTenutoWedge1", 117, 11, 20),
    R("CBTenutoWedge2", 117, 11, 21),
    R("CBWedgePressurePercussive1", 117, 11, 22),
    R("CBWedgePressurePercussive2", 117, 11, 23),
    // B of the tremolo is the palette's count, filled in below; X is 0.
    [] {
        // R has no parameter for X, and Column would change it but also turn the tremolo into a
        // mark of the measure column, so the one field is set by hand on a copy.
        TMarkRow row = R("CBTremolo", 143, 16, 0);
        row.X = TX::None;
        return row;
    }(),
    R("CBOpenHat", 131, 24, 0),
    R("CBHalfOpenHat", 132, 24, 0),
    R("CBStopped", 135, 49, 0),
    R("CBHandUp", 149, 20, 0),
    R("CBHandDown", 149, 20, 1),
};

// The symbols palette's rows without a dialog, in the palette's order
// after the bar lines and repeats (which come first, see below).
constexpr TMarkRow SymbolBarRows[] = {
    Column(WithC(R("CBBeginComposition", 159, 0, 0), TC::F), TX::None, TY::None, false),
    Column(WithC(R("CBMeasureLine", 7, 0, 0), TC::Value), TX::None, TY::None, false),
    Column(WithC(R("CBEndPartion", 157, 0, 0), TC::F), TX::None, TY::None, false),
    Column(WithC(R("CBEndComposition", 158, 0, 0), TC::F), TX::None, TY::None, false),
    Column(WithC(R("CBBeginRepeat", 155, 0, 0), TC::F), TX::None, TY::None, false),
    Column(WithC(R("CBEndRepeat", 156, 0, 0), TC::F), TX::None, TY::None, false),
};

// Kept apart from the bar rows because the caller may override X here: the coda, type 151, is the
// one row whose X depends on the cursor.
constexpr TMarkRow SymbolNavigationRows[] = {
    Column(R("CBSegno", 150, 26, 0), TX::Note, TY::System),
    // The coda's X is the measure start at cursor tick 0 (below).
    Column(R("CBBeginCoda", 151, 26, 2), TX::Note, TY::System),
    Column(R("CBDaCapo", 153, 44, 0), TX::End, TY::System),
    Column(R("CBDalSegno", 154, 44, 0), TX::End, TY::System),
};

// Most rows keep R's TC::F, so C is 64 in quick input and 0 otherwise. The fermatas use TC::F16
// and get 80 or 16. A YAdd of -112 moves the arpeggios from the staff row: with the row at 400 the
// mark is placed at 288.
constexpr TMarkRow SymbolRows[] = {
    QuickOnly(WithB(R("CBOttavaUp", 169, 25, 0), TB::Duration)),
    QuickOnly(WithB(R("CBOttavaDown", 169, 25, 1), TB::Duration)),
    QuickOnly(WithB(R("CBQuindicesimaAlta", 169, 25, 2), TB::Duration)),
    QuickOnly(WithB(R("CBQuindicesimaBassa", 169, 25, 3), TB::Duration)),
    R("CBPiano", 110, 6, 0),
    R("CBPianissimo", 110, 6, 1),
    R("CBPianississimo", 110, 6, 2),
    R("CBMezzopiano", 110, 6, 3),
    R("CBFortepiano", 110, 6, 4),
    R("CBMezzoForte", 110, 6, 5),
    R("CBForte", 110, 6, 6),
    R("CBFortissimo", 110, 6, 7),
    R("CBFortississimo", 110, 6, 8),
    R("CBSForzato", 110, 6, 9),
    R("CBExtraForzato", 110, 6, 10),
    R("CBForzando", 110, 6, 11),
    R("CBSForzando", 110, 6, 12),
    R("CBSForzandissimo", 110, 6, 13),
    WithB(R("CBArpeggio", 111, 39, 0, TY::Staff, -112), TB::Value, 4),
    WithB(R("CBArpeggioUp", 111, 39, 1, TY::Staff, -112), TB::Value, 4),
    WithB(R("CBArpeggioDown", 111, 39, 2, TY::Staff, -112), TB::Value, 4),
    WithB(R("CBTopHang", 112, 48, 1), TB::Value, 192),
    WithB(R("CBBottomHang", 112, 48, 0), TB::Value, 192),
    WithB(R("CBVibrato", 120, 36, 0), TB::Duration),
    WithB(R("CBWideVibrato", 120, 36, 1), TB::Duration),
    WithB(R("CBVibratoBar", 120, 36, 2), TB::Duration),
    R("CBTrill", 113, 27, 1),
    R("CBTrillB", 113, 27, 2),
    R("CBTrillD", 113, 27, 3),
    R("CBTrillBk", 113, 27, 4),
    R("CBGroup1", 114, 28, 0),
    R("CBGroup2", 114, 28, 1),
    R("CBMordent", 115, 29, 0),
    R("CBStrikeMordent", 115, 29, 1),
    R("CBDoubleMordent", 115, 29, 2),
    R("CBStrikeDoubleMordent", 115, 29, 3),
    WithC(R("CBFermataUp", 116, 17, 0), TC::F16),
    WithC(R("CBFermataDown", 116, 17, 1), TC::F16),
    WithC(R("CBShortFermata1", 116, 17, 5), TC::F16),
    WithC(R("CBShortFermata2", 116, 17, 6), TC::F16),
    WithC(R("CBLongFermata1", 116, 17, 7), TC::F16),
    WithC(R("CBLongFermata2", 116, 17, 8), TC::F16),
    QuickOnly(WithB(R("CBCrechendo", 110, 6, 50), TB::Duration)),
    QuickOnly(WithB(R("CBDiminuendo", 110, 6, 51), TB::Duration)),
    QuickOnly(WithC(WithB(R("CBBracketUp", 118, 30, 0), TB::Duration), TC::FBracket)),
    QuickOnly(WithB(R("CBBracketDown", 118, 30, 1), TB::Duration)),
    R("CBBowUp", 133, 19, 0),
    R("CBBowDown", 133, 19, 1),
    WithC(WithB(R("CBBarreBracket", 173, 0, 0), TB::Value, 300), TC::Value),
};

// Tried last, after the barre, flajolet and bend buttons. If several buttons were down at once,
// any of those would win over a row of this table.
constexpr TMarkRow SymbolRowsAfterDialogs[] = {
    WithB(R("CBContinueUntil", 130, 34, 0), TB::Duration),
    WithB(R("CBPalmMute", 130, 34, 1), TB::Duration),
    WithB(R("CBMute", 130, 34, 2), TB::Duration),
    R("CBPedalDown", 121, 31, 1),
    R("CBPedalUp", 121, 31, 0),
    R("CBBreath", 125, 0, 0),
    R("CBZero", 122, 18, 0),
    R("CBOne", 122, 18, 1),
    R("CBTwo", 122, 18, 2),
    R("CBThree", 122, 18, 3),
    R("CBFour", 122, 18, 4),
    R("CBFive", 122, 18, 5),
    R("CBRFinger1", 122, 50, 11),
    R("CBRFinger2", 122, 50, 12),
    R("CBRFinger3", 122, 50, 13),
    R("CBRFinger4", 122, 50, 14),
    R("CBRFinger5", 122, 50, 15),
    R("CBHammerOn", 124, 0, 0),
    R("CBPullOff", 124, 0, 1),
    R("CBTapOn", 124, 0, 2),
    R("CBSlide", 124, 0, 3),
    R("CB1String", 123, 32, 1),
    R("CB2String", 123, 32, 2),
    R("CB3String", 123, 32, 3),
    R("CB4String", 123, 32, 4),
    R("CB5String", 123, 32, 5),
    R("CB6String", 123, 32, 6),
    R("CB7String", 123, 32, 7),
    R("CB8String", 123, 32, 8),
};

// The bend buttons, by their variant.
constexpr const char* BendButtons[] = {"CBPreBend",        "CBBendUp",
                                       "CBPreBendRelease", "CBBendUpRelease",
                                       "CBPreBendReleaseOverTime", "CBBendUpReleaseOverTime"};

// Takes the table by reference so that its length is known from the type. The result points into
// the static table and stays valid; it is null when none of the table's buttons is down, and the
// callers then go on to their next check.
template <size_t N>
const TMarkRow* FirstDown(const TMarkRow (&rows)[N], TQVPaletteAccess& palette) {
    // Stops at the first button that is down, so table order is also the order of precedence.
    const auto* row = std::find_if(std::begin(rows), std::end(rows),
                                   [&](const TMarkRow& r) { return palette.Down(r.Button); });
    return row == std::end(rows) ? nullptr : row;
}

// TX::None falls to the default and gives 0. The window is taken by reference, so callers must
// test for a missing window first, as both at lambdas do.
int OffsetX(const TQVWindow& w, TX x) {
    switch (x) {
    case TX::Note: return w.FMouseOffsetX;
    case TX::Measure: return w.FMouseColumnOffsetX;
    case TX::Content: return w.FMouseContentOffsetX;
    case TX::End: return w.FMouseEndOffsetX;
    default: return 0;
    }
}

int OffsetY(const TQVWindow& w, TY y) {
    switch (y) {
    case TY::System: return w.FMouseSystemRowY;
    case TY::Part: return w.FMousePartRowY;
    case TY::Staff: return w.FMouseStaffRowY;
    default: return 0;
    }
}

} // namespace

// The tempo the tempo dialog offers: the one last chosen in the Notes
// palette's tempo chooser; before any was chosen there, the tempo in force
// at the cursor, counted in the palette's beat note (its dot too).
int TFFileEditor::OfferedTempo(TQVPaletteAccess& palette, TQVWindow* window) {
    // The palette's value is returned unchanged, without the clamp below, when there is no window
    // to ask or when the settings hold a stored tempo. Without a settings store the tempo at the
    // cursor is used.
    const int chosen = palette.Value("TempoSize");
    TQVSettingsStore* store = FHost.SettingsStore();
    if (!window || (store && store->ValueExists("Notes", "TempoSize"))) return chosen;
    const int note = std::clamp(palette.Value("TempoNote"), 0, 4);
    // The beat's length halves with each step of the note index: 0 gives 512, 2 gives 128, 4 gives
    // 32. The clamp above keeps the shift in range. The dot adds half, so index 2 dotted is 128 +
    // 64 = 192.
    int beat = 512 >> note;
    if (palette.Value("TempoStyle") & 16) beat += beat / 2;
    // 128 is the beat at which the cursor's tempo is offered as it stands. A tempo of 120 stays
    // 120 for a beat of 128, becomes 80 for the dotted 192 and 240 for 64. The result is rounded,
    // then held to 1 to 512.
    const int tempo = static_cast<int>(std::lround(window->GetTempoAtCursor() * 128.0 / beat));
    return std::clamp(tempo, 1, 512);
}

// Works in two passes. A named button is compared with the buttons that need a dialog or their own
// palette values; an empty name skips these and asks the palette which mark button is down. True
// means the request was dealt with, also when a dialog was cancelled and nothing was inserted;
// false leaves it to the caller.
bool TFFileEditor::InsertNotesMark(TEntryState& state, const std::string& button) {
    TQVPaletteAccess& palette = *state.Palette;
    TQVEntryOperations& operations = EntryOperations();
    TQVWindow* window = state.Window;
    const bool quick = palette.Quick();
    // Builds the presentation at the mouse offsets the row or branch asks for. Without a window
    // both coordinates are 0, and yAdd is dropped as well.
    auto at = [&](int style, bool coordinated, TX x, TY y, int yAdd = 0) {
        return Presentation(style, coordinated, window ? static_cast<float>(OffsetX(*window, x)) : 0,
                            window ? static_cast<float>(OffsetY(*window, y) + yAdd) : 0);
    };
    auto value = [&](const char* name) { return palette.Value(name); };

    if (button == "CBAccolade") {
        // The dialog's count is passed as B less one, so an answer of 1 is stored as 0.
        const auto count = FHost.EntryDialogs().PauseCount(Message(56), 1, 1);
        if (count)
            operations.InsertMark(Presentation(0), 1, static_cast<uint8_t>(value("Accolade")),
                                  static_cast<uint16_t>(*count - 1), 0, std::string(), 0);
        return true;
    }
    if (button == "CBClef") {
        // C is inverted against the palette's setting: RepeatClef on gives 0, off gives 16.
        operations.InsertMark(Presentation(43), 2, static_cast<uint8_t>(value("Clef")), 0,
                              value("RepeatClef") ? 0 : 16, std::string(), 0);
        return true;
    }
    if (button == "CBTone") {
        const auto answer = FHost.EntryDialogs().ToneForm(value("ToneModify"));
        if (!answer) return true;
        // Set on the score before the key signature is inserted, since InsertKeySignature is not
        // given the mode as an argument.
        QVScore->FKeyChangeMode = static_cast<uint8_t>(answer->Modify);
        const int tone = value("Tone");
        const uint8_t* keyData = nullptr;
        int code = tone;
        // Values below 20 are passed on as the code, with no key data. From 20 on they index the
        // key catalog: 23 takes entry 3 and is passed as code 20 with that entry's data. A missing
        // catalog or an index past its end inserts nothing.
        if (tone >= 20) {
            TQVTones* tones = FHost.KeyCatalog();
            if (!tones || tone - 20 >= tones->GetCount()) return true;
            // Points into the catalog entry rather than to a copy, so the catalog must not change
            // before InsertKeySignature has been called.
            keyData = tones->Get(tone - 20)->Data.data();
            code = 20;
        }
        operations.InsertKeySignature(static_cast<uint8_t>(code), keyData, static_cast<uint8_t>(value("ToneStyle")),
                                      answer->ActivePartOnly);
        return true;
    }
    if (button == "CBSize") {
        TQVSizeAnswer initial;
        initial.Size = value("Size");
        initial.Style = value("SizeStyle");
        // Bit 64 is set in what the dialog starts from, whatever the palette holds. The palette
        // then takes over the state the dialog returns.
        initial.State = value("SizeState") | 64;
        const auto answer = FHost.EntryDialogs().SizeProperties(initial);
        if (!answer) return true;
        palette.SetValue("SizeStyle", answer->Style);
        palette.SetValue("SizeState", answer->State);
        palette.SetValue("Size", answer->Size);
        TQVScore& score = *QVScore;
        score.BeginUpdate();
        // Ends the update when the block is left, on every path. The mark is still changed after
        // it has been inserted, and the guard keeps those changes inside the same update as the
        // insertion.
        struct TUpdate {
            TQVScore& Score;
            ~TUpdate() { Score.EndUpdate(); }
        } update{score};
        if (TQVMark* mark = operations.InsertColumnMark(Presentation(40), 4, 0, static_cast<uint16_t>(answer->Size),
                                                        static_cast<uint8_t>(answer->Style), std::string(), 0)) {
            // Runs before TimeFlags is written, so the dialog's state has the last word on that
            // byte even if the detail callback touches it. Both steps are skipped when no mark was
            // inserted.
            if (answer->ApplyDetail) answer->ApplyDetail(*mark);
            mark->Data().SetU8(MarkRec::TimeFlags, static_cast<uint8_t>(answer->State));
        }
        return true;
    }
    if (button == "CBTempo") {
        const auto answer = FHost.EntryDialogs().TempoProperties(value("TempoNote"), OfferedTempo(palette, window),
                                                                 value("TempoStyle"));
        if (!answer) return true;
        const TQVPresentation p = at(7, quick, TX::Note, TY::Part);
        // A negative beat note from the dialog falls back to index 2.
        const auto a = static_cast<uint8_t>(answer->BeatNote < 0 ? 2 : answer->BeatNote);
        const auto b = static_cast<uint16_t>(answer->Tempo);
        const uint8_t c = answer->Dot ? 16 : 0;
        if (answer->ActivePart)
            operations.InsertMark(p, 6, a, b, c, answer->Text, 0);
        else
            operations.InsertColumnMark(p, 6, a, b, c, answer->Text, 0);
        return true;
    }
    if (button == "CBBluse") {
        const auto feel = FHost.EntryDialogs().BluseProperties();
        if (!feel) return true;
        // The mode is kept in the editor as well as in the mark. The mark's A and B follow from
        // it: 0 gives 0 and 0, 1 gives 2 and 64, 2 gives 2 and 32.
        TripletFeelMode = *feel;
        operations.InsertColumnMark(at(7, quick, TX::Note, TY::Part), 8, *feel == 0 ? 0 : 2,
                                    *feel == 1 ? 64 : *feel == 2 ? 32 : 0, 0, std::string(), 0);
        return true;
    }
    if (button == "CBRepeatBar" || button == "CBRepeatNote") {
        const bool bar = button == "CBRepeatBar";
        // The two buttons differ only in the mark type, 41 or 40, and in which palette count
        // becomes A.
        operations.InsertMark(Presentation(0), bar ? 41 : 40,
                              static_cast<uint8_t>(bar ? palette.RepeatBarCount() : palette.RepeatNoteCount()), 0, 0,
                              std::string(), 0);
        return true;
    }
    if (button == "CBMeasurePause") {
        TQVScore& score = *QVScore;
        TQVPart* part = score.GetActivePart();
        // Requires an active part as well as the part view, so part can be used below without a
        // further test. The same flag decides between a mark of the part and one of the whole
        // column.
        const bool partView = score.ViewStyle() == TQVViewStyle::vsPart && part;
        // In the part view the dialog starts from a count taken from the cursor's measure;
        // otherwise from the number last entered, which the palette remembers below.
        const int position = partView && window ? part->CountMeasuresToContent(window->FCursorMeasure)
                                                : value("MeasurePause");
        const auto count = FHost.EntryDialogs().PauseCount(std::string(), 2, position);
        if (!count) return true;
        palette.SetValue("MeasurePause", *count);
        const TQVPresentation p = Presentation(41);
        const auto b = static_cast<uint16_t>(*count);
        const auto c = static_cast<uint8_t>(value("MeasurePauseStyle"));
        if (partView)
            operations.InsertMark(p, 42, 0, b, c, std::string(), 0);
        else
            operations.InsertColumnMark(p, 42, 0, b, c, std::string(), 0);
        return true;
    }
    // A named button that matched none of the above is not a notes mark. Only an empty name goes
    // on to the buttons that are down.
    if (!button.empty()) return false;

    // The tuplet, articulation and hand buttons, then the lyric.
    if (const TMarkRow* row = FirstDown(NotesMarkRows, palette)) {
        // This branch passes the row's B and C as they stand and ignores BKind, CKind, YAdd and
        // Column, unlike insertRow for the symbols palette. A notes row that relied on one of
        // these would need it handled here.
        const bool coordinated = row->Quick && quick;
        uint8_t a = row->A;
        uint16_t b = row->B;
        if (row->Type == 85) a = static_cast<uint8_t>(value("Treole"));
        if (row->Type == 143) b = static_cast<uint16_t>(palette.GetTremolo());
        operations.InsertMark(at(row->Style, coordinated, row->X, row->Y), row->Type, a, b, row->C, std::string(), 0);
        return true;
    }
    if (palette.Down("CBLyric")) {
        // A syllable stands on its verse's line wherever its note was
        // clicked (in the staff, on the head): the lyric style's place, as
        // in quick input.
        operations.InsertLyric(at(4, true, TX::None, TY::Staff), 33, TQVWideStringList{std::string()},
                               InvertTextOn() ? 8 : 0, true);
        // Puts the palette back to its pointer button after a single syllable, without regard to
        // the input mode.
        palette.Click("CBPointNotes");
        return true;
    }
    return false;
}

void TFFileEditor::InsertSymbolsBranch(TEntryState& state) {
    TQVPaletteAccess& palette = *state.Palette;
    const bool quick = palette.Quick();
    // A click in the window during quick input ends here, before anything is inserted and before
    // the return to the pointer button at the end.
    if (state.FromWindow && quick) return;
    TQVEntryOperations& operations = EntryOperations();
    TQVEntryDialogs& dialogs = FHost.EntryDialogs();
    TQVWindow* window = state.Window;
    const uint8_t f = quick ? 64 : 0;
    const int duration = DefaultNoteDuration();
    auto at = [&](int style, bool coordinated, TX x, TY y, int yAdd = 0) {
        return Presentation(style, coordinated, window ? static_cast<float>(OffsetX(*window, x)) : 0,
                            window ? static_cast<float>(OffsetY(*window, y) + yAdd) : 0);
    };
    // Resolves a row's B and C and inserts it. X is a parameter of its own so that the caller can
    // replace the row's, as for the coda.
    auto insertRow = [&](const TMarkRow& row, TX x) {
        if (row.QuickOnly && !quick) return;
        const TQVPresentation p = at(row.Style, row.Quick && quick, x, row.Y, row.YAdd);
        const auto b = static_cast<uint16_t>(row.BKind == TB::Duration ? duration : row.B);
        uint8_t c = row.C;
        switch (row.CKind) {
        case TC::F: c = f; break;
        case TC::F16: c = static_cast<uint8_t>(f | 16); break;
        case TC::FBracket: c = static_cast<uint8_t>(f | palette.Value("BracketStyle")); break;
        case TC::Value: break;
        }
        if (row.Column)
            operations.InsertColumnMark(p, row.Type, row.A, b, c, std::string(), 0);
        else
            operations.InsertMark(p, row.Type, row.A, b, c, std::string(), 0);
    };
    // A lambda so that each return inside leaves only the choice of the button: the call after it
    // still runs, also after a cancelled dialog. The checks are made in order and the first button
    // found down ends the search.
    auto run = [&]() {
        if (palette.Down("CBMeasureNumber")) {
            // The mark holds the first number in B and the distance to the second in A: 5 and 12
            // become B 5 and A 7.
            if (const auto answer = dialogs.MeasureNumber(false, true))
                operations.InsertColumnMark(at(9, quick, TX::Measure, TY::Part, 80), 27,
                                            static_cast<uint8_t>(answer->Second - answer->Start),
                                            static_cast<uint16_t>(answer->Start),
                                            static_cast<uint8_t>(palette.MeasureNumberFlags()), std::string(), 0);
            return;
        }
        if (palette.Down("CBBlockSeparator")) {
            operations.InsertColumnMark(Presentation(0), 37, 0, 0, 0, std::string(), 0);
            return;
        }
        if (palette.Down("CBRehearsal")) {
            const auto flags = static_cast<uint8_t>(palette.RehearsalFlags());
            // With numeration on, the number is asked for, remembered in the palette and passed as
            // B with style 41. Without it there is no dialog, B is 0 and the style is 42.
            if (palette.Value("RehearsalMarkNumeration") > 0) {
                const auto number =
                    dialogs.RehearsalMarkCount(palette.Value("RehearsalMarkKind"), palette.Value("RehearsalMarkNumber"));
                if (!number) return;
                palette.SetValue("RehearsalMarkNumber", *number);
                operations.InsertColumnMark(at(41, quick, TX::Content, TY::Part), 28, 0,
                                            static_cast<uint16_t>(*number), flags, std::string(), 0);
            } else {
                operations.InsertColumnMark(at(42, quick, TX::Content, TY::Part), 28, 0, 0, flags, std::string(), 0);
            }
            return;
        }
        if (const TMarkRow* row = FirstDown(SymbolBarRows, palette)) return insertRow(*row, row->X);
        // Nothing is inserted from here: the dialog returns no answer to this code.
        if (palette.Down("CBVoiceNumber")) {
            dialogs.VoiceNumberProperties();
            return;
        }
        if (palette.Down("CBPartComposition")) {
            const auto answer = dialogs.PartComposition();
            if (!answer) return;
            const TQVPresentation p = at(51, quick, TX::None, TY::System);
            const auto b = static_cast<uint16_t>(answer->Count);
            if (answer->ActivePart)
                operations.InsertMark(p, 171, 0, b, 0, answer->Number, 0);
            else
                operations.InsertColumnMark(p, 171, 0, b, 0, answer->Number, 0);
            return;
        }
        if (const TMarkRow* row = FirstDown(SymbolNavigationRows, palette)) {
            // At tick 0 the coda takes the measure's X instead of the note's; the other navigation
            // rows keep their own X.
            const bool atStart = window && window->FCursorTick == 0;
            return insertRow(*row, row->Type == 151 && atStart ? TX::Measure : row->X);
        }
        if (const TMarkRow* row = FirstDown(SymbolRows, palette)) return insertRow(*row, row->X);
        if (palette.Down("CBBarre")) {
            if (const auto answer = dialogs.BarreProperties())
                operations.InsertMark(at(33, quick, TX::Note, TY::Staff), 170, static_cast<uint8_t>(answer->Fret), 0,
                                      static_cast<uint8_t>(answer->Flags), std::string(), 0);
            return;
        }
        if (palette.Down("CBFlajolet")) {
            if (const auto answer = dialogs.FlajoletProperties())
                operations.InsertMark(at(35, quick, TX::Note, TY::Staff), 172,
                                      static_cast<uint8_t>(answer->FretIndex), static_cast<uint16_t>(duration),
                                      answer->Continue ? 1 : 0, std::string(), 0);
            return;
        }
        // The button's index in BendButtons is both the dialog's argument and the A stored in the
        // mark, so reordering that table would change what each button inserts. The count is
        // passed less one, as with the accolade.
        for (int variant = 0; variant < static_cast<int>(std::size(BendButtons)); ++variant) {
            if (!palette.Down(BendButtons[variant])) continue;
            if (const auto count = dialogs.BendProperties(variant))
                operations.InsertBend(at(37, quick, TX::Note, TY::Staff), 119, static_cast<uint8_t>(variant),
                                      static_cast<uint8_t>(*count - 1));
            return;
        }
        if (const TMarkRow* row = FirstDown(SymbolRowsAfterDialogs, palette)) return insertRow(*row, row->X);
    };
    run();
    // Reached on every way out of run, whether or not a mark was inserted.
    SingleInputPoint(palette, "CBPointSymbols");
}

} // namespace qv
