// A palette button's attribute applied to the selected notes: one element
// operation with no item (every selected note), by the pressed button or,
// for some, by the buttons that are down.
#include "editor/document/fileeditor.h"

#include "editor/document/entryoperations.h"
#include "editor/document/palette.h"
#include "model/note.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <algorithm>

namespace qv {

namespace {

// Where a row's variant and first value come from.
enum class TVariant : uint8_t { Fixed, Tie, Slur, MicroTone, DrumStyle, Bracket };
// Names the palette value that goes along as the element's count; None sends 0.
enum class TCount : uint8_t { None, Dot, Tremolo, KeyboardTremolo };

// One row turns a button into the arguments of ApplyElement. Style goes through Presentation, Code
// and Variant choose the element, and the remaining fields say which of these come from the
// palette at the moment of the press.
struct TAttributeRow {
    const char* Button;
    // Such a row is found by asking the palette whether its button is down, so it can match when
    // another button was pressed.
    bool WhileDown; // tested by the button's state, not by the pressed one
    uint8_t Style;
    uint8_t Code;
    // Used as it stands only when VariantKind is Fixed; any other kind replaces it.
    uint8_t Variant;
    TVariant VariantKind = TVariant::Fixed;
    TCount Count = TCount::None;
    bool WithBracket = false; // the palette's bracket style as flags
    bool Preview = false;     // the changed note is sounded
};

// The builders run at compile time and keep the tables to one short line per button. Kind, Counted
// and Bracketed take a row by value and return a changed copy, so they can be nested.
constexpr TAttributeRow Pressed(const char* button, uint8_t style, uint8_t code, uint8_t variant) {
    return {button, false, style, code, variant};
}
constexpr TAttributeRow Down(const char* button, uint8_t style, uint8_t code, uint8_t variant) {
    return {button, true, style, code, variant};
}
// All accidentals share style 12 and code 50 and differ only in variant. They are also the only
// rows that sound the changed note. The keyboard table passes false for bracket, so its
// accidentals send no bracket flags.
constexpr TAttributeRow Accidental(const char* button, uint8_t variant, bool bracket = true) {
    TAttributeRow row{button, false, 12, 50, variant};
    row.WithBracket = bracket;
    row.Preview = true;
    return row;
}
constexpr TAttributeRow Kind(TAttributeRow row, TVariant kind) {
    row.VariantKind = kind;
    return row;
}
constexpr TAttributeRow Counted(TAttributeRow row, TCount count) {
    row.Count = count;
    return row;
}
constexpr TAttributeRow Bracketed(TAttributeRow row) {
    row.WithBracket = true;
    return row;
}

// For pressed rows the order doesn't matter as long as names are unique. For Down rows it does:
// the search takes the first whose button is down, so an earlier row wins over a later one.
constexpr TAttributeRow NotesRows[] = {
    Pressed("CBGlissando", 0, 70, 0),
    Pressed("CBSlide", 0, 29, 0),
    Kind(Pressed("CBLigaUp", 0, 30, 0), TVariant::Tie),
    Kind(Pressed("CBLigaUp1", 0, 30, 0), TVariant::Tie),
    Kind(Pressed("CBLigaUp2", 0, 30, 0), TVariant::Tie),
    Kind(Pressed("CBLigaDown", 0, 30, 0), TVariant::Slur),
    Kind(Pressed("CBLigaDown1", 0, 30, 0), TVariant::Slur),
    Kind(Pressed("CBLigaDown2", 0, 30, 0), TVariant::Slur),
    Accidental("CBBemol", 0),
    Accidental("CBDoubleBemol", 1),
    Accidental("CBDiesis", 2),
    Accidental("CBDoubleDiesis", 3),
    Kind(Accidental("CBMicrotone", 0), TVariant::MicroTone),
    Accidental("CBBecarre", 4),
    Accidental("CBBecarreBemol", 5),
    Accidental("CBBecarreDiesis", 6),
    Pressed("CBFlajoletNote", 0, 46, 0),
    Counted(Pressed("CBDot", 13, 45, 0), TCount::Dot),
    Pressed("CBGlissandoUp", 21, 70, 0),
    Pressed("CBGlissandoDown", 21, 70, 1),
    Pressed("CBFallUp", 22, 71, 0),
    Pressed("CBFallDown", 22, 71, 1),
    Pressed("CBLift", 23, 72, 0),
    Pressed("CBStaccato", 14, 141, 0),
    Pressed("CBPortamento", 15, 142, 0),
    Pressed("CBAccentTop", 11, 117, 0),
    Pressed("CBAccentRight", 11, 117, 3),
    Pressed("CBAccentus", 11, 117, 8),
    Down("CBTenuto", 11, 117, 9),
    Down("CBTenutoStaccato1", 11, 117, 10),
    Down("CBTenutoStaccato2", 11, 117, 11),
    Down("CBStaccatoPressurePercussive1", 11, 117, 12),
    Down("CBStaccatoPressurePercussive2", 11, 117, 13),
    Down("CBTenutoPressurePercussive1", 11, 117, 14),
    Down("CBTenutoPressurePercussive2", 11, 117, 15),
    Down("CBTenutoPercussive1", 11, 117, 16),
    Down("CBTenutoPercussive2", 11, 117, 17),
    Down("CBStaccatoPercussive1", 11, 117, 18),
    Down("CBStaccatoPercussive2", 11, 117, 19),
    Down("CBTenutoWedge1", 11, 117, 20),
    Down("CBTenutoWedge2", 11, 117, 21),
    Down("CBWedgePressurePercussive1", 11, 117, 22),
    Down("CBWedgePressurePercussive2", 11, 117, 23),
    Pressed("CBOpenHat", 24, 131, 0),
    Pressed("CBHalfOpenHat", 24, 132, 0),
    Pressed("CBStopped", 49, 135, 0),
    Pressed("CBHandUp", 20, 149, 0),
    Pressed("CBHandDown", 20, 149, 1),
    Counted(Pressed("CBTremolo", 16, 143, 0), TCount::Tremolo),
    Kind(Pressed("CBBracketStyle", 0, 79, 0), TVariant::Bracket),
    Bracketed(Kind(Pressed("CBDrumNote", 0, 40, 0), TVariant::DrumStyle)),
    Pressed("CBCreschendolBeam", 0, 145, 0),
    Pressed("CBDiminuendoBeam", 0, 146, 0),
};

// Fingerings and bowings share the Down search with each other. With CBZero and CBTwo both down,
// the row of CBZero is used, because it comes first.
constexpr TAttributeRow SymbolsRows[] = {
    Pressed("CBGroup1", 28, 114, 0),        Pressed("CBGroup2", 28, 114, 1),
    Pressed("CBMordent", 29, 115, 0),       Pressed("CBStrikeMordent", 29, 115, 1),
    Pressed("CBDoubleMordent", 29, 115, 2), Pressed("CBStrikeDoubleMordent", 29, 115, 3),
    Pressed("CBFermataUp", 17, 116, 0),     Pressed("CBFermataDown", 17, 116, 1),
    Pressed("CBShortFermata1", 17, 116, 5), Pressed("CBShortFermata2", 17, 116, 6),
    Pressed("CBLongFermata1", 17, 116, 7),  Pressed("CBLongFermata2", 17, 116, 8),
    Down("CBZero", 18, 122, 0),             Down("CBOne", 18, 122, 1),
    Down("CBTwo", 18, 122, 2),              Down("CBThree", 18, 122, 3),
    Down("CBFour", 18, 122, 4),             Down("CBFive", 18, 122, 5),
    Down("CBRFinger1", 50, 122, 11),        Down("CBRFinger2", 50, 122, 12),
    Down("CBRFinger3", 50, 122, 13),        Down("CBRFinger4", 50, 122, 14),
    Down("CBRFinger5", 50, 122, 15),        Down("CBBowUp", 19, 133, 0),
    Down("CBBowDown", 19, 133, 1),
};

// Some names also occur in the notes table but carry other settings here. CBDot, for instance,
// sends a count of 0 instead of the UDDot value, and CBTremolo reads UDTremolo instead of
// GetTremolo.
constexpr TAttributeRow KeyboardRows[] = {
    Down("CBLiga", 0, 30, 0),
    Accidental("CBBemol", 0, false),
    Accidental("CBDiesis", 2, false),
    Accidental("CBBecarre", 4, false),
    Pressed("CBStaccato", 14, 141, 0),
    Pressed("CBPortamento", 15, 142, 0),
    Kind(Pressed("CBBracketStyle", 0, 79, 0), TVariant::Bracket),
    Pressed("CBDot", 13, 45, 0),
    Counted(Pressed("CBTremolo", 16, 143, 0), TCount::KeyboardTremolo),
};

// The row of the pressed button; else the first "down" row whose button
// is down.
template <size_t N>
const TAttributeRow* FindRow(const TAttributeRow (&rows)[N], const std::string& button, TQVPaletteAccess& palette) {
    // The name is compared as text, and Down rows are left out even when their name equals the
    // pressed button.
    const auto* pressed = std::find_if(std::begin(rows), std::end(rows), [&](const TAttributeRow& row) {
        return !row.WhileDown && button == row.Button;
    });
    // A pressed row wins over anything that is down, so a button like CBStaccato applies its own
    // element while CBTenuto stays down.
    if (pressed != std::end(rows)) return pressed;
    // The pressed button's name plays no part here. Pressing a Down button so that it comes up,
    // with no other one down, finds nothing and gives nil; the caller then changes nothing.
    const auto* down = std::find_if(std::begin(rows), std::end(rows),
                                    [&](const TAttributeRow& row) { return row.WhileDown && palette.Down(row.Button); });
    return down == std::end(rows) ? nullptr : down;
}

// The head-style button's element by the palette's head style (code,
// variant, with the bracket); styles without one change nothing.
struct THeadRow {
    // Compared with the palette's HeadStyle value. Only styles 1 to 4 have an element; with any
    // other value the loop finds no row and the result stays false.
    int Style;
    uint8_t Code;
    uint8_t Variant;
    bool WithBracket;
};
constexpr THeadRow HeadRows[] = {{1, 43, 1, false}, {2, 41, 2, false}, {3, 42, 0, true}, {4, 44, 0, true}};

} // namespace

// Returns true only when ApplyElement gave back an element. The result is declared outside the
// guarded block so that each early return inside it still leaves false to hand back.
bool TFFileEditor::ApplyToSelection(const std::string& button) {
    bool result = false;
    Guarded([&] {
        TQVScore& score = *QVScore;
        // Clears the score's insert session on every way out of the block, including the early
        // returns and an exception. It is set up before the first return for that reason.
        struct TSessionEnd {
            TQVScore& Score;
            ~TSessionEnd() { Score.FInsertSession = false; }
        } end{score};
        TQVPaletteAccess* palette = FHost.GetActiveTool();
        if (!palette) return;
        // Comes before any element is applied, as the operation below works on the selection and
        // not on a given item.
        if (TQVWindow* window = GetActiveWindow()) window->MarkSelection();
        TQVEntryOperations& operations = EntryOperations();
        // The nil item is what makes the operation act on the selected notes. The count is cut to
        // 16 bits, and an answer of nil counts as nothing changed.
        auto apply = [&](uint8_t style, uint8_t code, uint8_t variant, int count, int flags) {
            return operations.ApplyElement(Presentation(style), nullptr, code, variant,
                                           static_cast<uint16_t>(count), flags, 0, 0) != nullptr;
        };

        const TQVPaletteKind kind = palette->Kind();
        // The head-style button isn't in NotesRows, because its code as well as its variant
        // depends on the palette. It has to be caught before FindRow, which would otherwise fall
        // back to whichever Down button is down.
        if (kind == TQVPaletteKind::pkNotes && button == "CBHeadStyle") {
            const int style = palette->Value("HeadStyle");
            for (const THeadRow& row : HeadRows)
                if (row.Style == style)
                    result = apply(0, row.Code, row.Variant, 0, row.WithBracket ? palette->Value("BracketStyle") : 0);
            return;
        }
        // Each palette kind has its own table, so the same button name can mean different
        // elements. A kind without a table leaves the row nil and ends the call.
        const TAttributeRow* row = nullptr;
        switch (kind) {
        case TQVPaletteKind::pkNotes: row = FindRow(NotesRows, button, *palette); break;
        case TQVPaletteKind::pkSymbols: row = FindRow(SymbolsRows, button, *palette); break;
        case TQVPaletteKind::pkKeyboard: row = FindRow(KeyboardRows, button, *palette); break;
        default: break;
        }
        if (!row) return;
        const int bracket = palette->Value("BracketStyle");
        const int ligaKind = palette->Value("LigaKind");
        uint8_t variant = row->Variant;
        switch (row->VariantKind) {
        // Each tie variant is the slur variant for the same LigaKind plus 16: kind 0 gives 17 and
        // 1, kind 1 gives 16 and 0, and all others give 48 and 32.
        case TVariant::Tie: variant = ligaKind == 0 ? 17 : ligaKind == 1 ? 16 : 48; break;
        case TVariant::Slur: variant = ligaKind == 0 ? 1 : ligaKind == 1 ? 0 : 32; break;
        // The next cases take the variant from a palette or host value, narrowed to one byte; the
        // zero in their rows is just a placeholder.
        case TVariant::MicroTone: variant = static_cast<uint8_t>(palette->Value("MicroTone")); break;
        case TVariant::DrumStyle: variant = static_cast<uint8_t>(FHost.GetNotesDrumStyle()); break;
        case TVariant::Bracket: variant = static_cast<uint8_t>(bracket); break;
        case TVariant::Fixed: break;
        }
        // Stays 0 for rows that have no count.
        int count = 0;
        switch (row->Count) {
        case TCount::Dot: count = palette->Value("UDDot"); break;
        case TCount::Tremolo: count = palette->GetTremolo(); break;
        case TCount::KeyboardTremolo: count = palette->Value("UDTremolo"); break;
        case TCount::None: break;
        }
        // The bracket style can travel in two ways: as the variant for the CBBracketStyle button,
        // or as flags for rows with WithBracket. Other rows send flags of 0, whatever the palette
        // shows.
        result = apply(row->Style, row->Code, variant, count, row->WithBracket ? bracket : 0);
        // Comes after the change so that the new pitch is heard. It doesn't depend on the result:
        // PreviewChangedNote itself returns when no note is waiting.
        if (row->Preview) PreviewChangedNote();
    });
    return result;
}

// Sounds the note the score holds in FPreviewNote, once. It does nothing when playing by mouse is
// off or no note is held.
void TFFileEditor::PreviewChangedNote() {
    TQVScore& score = *QVScore;
    if (!PlayMouseOn() || !score.FPreviewNote) return;
    TQVNote* note = score.FPreviewNote;
    // The key and length are read from the note at this point, so a changed accidental is part of
    // the pitch. The host turns the length into the preview's duration.
    PlayPreviewPitch(note->GetPlayKey(), FHost.GetPreviewDuration(note->Length()), 0, 3);
    // Forgotten after sounding, so a later call doesn't repeat the note or use a pointer to one
    // deleted meanwhile. The early return above leaves it as it is.
    score.FPreviewNote = nullptr;
}

} // namespace qv
