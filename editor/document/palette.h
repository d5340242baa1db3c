// The palettes' state a document form reads: answers for palettes that do
// not exist are the defaults below. The program implements it over its
// palettes; the host hands out the active one (GetActiveTool), and a form
// without it inserts nothing.
//
// Buttons, settings and up-downs are named as the palettes name them
// ("CBNote4", "CBVorschlag", "Treole", "UDDot", "LigaKind"...).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TFFileEditor;

// How the notes palette makes new tuplets.
struct TQVTupletOptions {
    bool Bracket = true;
    bool Format = false;
    bool Number = true;
};

// Which tool sheet a palette is.
enum class TQVPaletteKind : int {
    pkNone = 0,
    pkNotes,
    pkSymbols,
    pkDesign,
    pkChords,
    pkKeyboard,
    pkOther,
};

// What the notes palette's attribute collector hands to note entry.
struct TQVNoteAttributes {
    // The accidental in semitones.
    int Accidental = 0;
    // 0 without bracket, else the bracket style + 1.
    uint8_t Bracket = 0;
};

class TQVPaletteAccess {
public:
    virtual ~TQVPaletteAccess() = default;

    // The notes palette exists.
    virtual bool HasNotesPalette() { return false; }
    // Its three tuplet options.
    virtual TQVTupletOptions TupletOptions() { return {}; }
    // The chord palette's naming level (0 without that palette).
    virtual int ChordLevel() { return 0; }

    // --- the palette as the active tool sheet ----------------------------------
    virtual TQVPaletteKind Kind() { return TQVPaletteKind::pkNone; }
    // The button of that name is down.
    virtual bool Down(const std::string& name) { return false; }
    // Quick input: the palette's quick button (CBQuickNotes, CBQuickSymbols,
    // CBQuickDesign) is visible.
    virtual bool Quick() { return false; }
    // A setting or an up-down's position by its name; 0 when unknown.
    virtual int Value(const std::string& name) { return 0; }
    virtual void SetValue(const std::string& name, int value) {}
    // Presses the button and runs its click handler.
    virtual void Click(const std::string& name) {}
    // The caption of a button ("" when unknown).
    virtual std::string Caption(const std::string& name) { return {}; }
    // Appends the entry codes of the buttons that are down and answers the
    // accidental and the bracket byte.
    virtual TQVNoteAttributes CollectNoteAttributes(std::vector<int>& codes) { return {}; }
    // Releases the one-shot buttons but Except; Mode says which groups stay
    // down (7: duration, grace, chord, drum and head).
    virtual void ReleaseButtons(const std::string& except, int mode) {}
    // The tremolo count of the notes palette.
    virtual int GetTremolo() { return 0; }
    // The repeat counts of the repeat-bar and repeat-note up-downs.
    virtual int RepeatBarCount() { return Value("UDRepeatBar"); }
    virtual int RepeatNoteCount() { return Value("UDRepeatNote"); }
    // The symbols palette's flag bytes of measure numbers and rehearsal marks.
    virtual int MeasureNumberFlags() { return 0; }
    virtual int RehearsalFlags() { return 0; }
    // The insertion level the palette offers.
    virtual int InsertLevel() { return 0; }
    // The design palette puts chord frames on the page rather than in the
    // measure.
    virtual bool GetAttachToPage() { return false; }
    // The chords palette inserts its chosen chord at the form's cursor.
    virtual void InsertChordAtCursor(TFFileEditor& editor) {}
};

} // namespace qv
