// The note tool: what the notes palette's pressed buttons hand to the score
// windows (a cursor name, or an element kind with the initialiser that fills
// each window's prototype of it) and the entry codes note entry at the
// cursor reads from the palette. The functions read a snapshot of the
// buttons and fields (TQVNoteToolState), so that the palette form, the tests
// and any other caller share one set of rules.
#pragma once

#include "editor/document/palette.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TQVItem;
class TQVScore;
class TQVTones;
struct TQVPresentation;

// The buttons and fields of the notes palette the note tool reads.
struct TQVNoteToolState {
    // Whether the button of that objectName is down; visible (only the
    // feathered-beam buttons are asked).
    std::function<bool(std::string_view)> Down;
    std::function<bool(std::string_view)> Visible;

    int Accolade = 1;
    int Clef = 1;
    int Tone = 0;
    int Size = 1028;
    int SizeStyle = 0;
    int SizeState = 0;
    int HeadStyle = 1;
    int DrumStyle = 0;
    int MicroTone = 101;
    int BracketStyle = 0;
    int LigaKind = 0;
    int Treole = 3;
    // Positions of the dot and tremolo up-downs (dots less one; strokes).
    int Dot = 0;
    int Tremolo = 1;
    bool VorschlagBefore = true;
    bool VorschlagShort = true;
    bool VorschlagLiga = true;
    // The caption of CBDrumName.
    std::string DrumName = "Bass Drum 2";

    bool IsDown(std::string_view name) const { return Down && Down(name); }
    bool IsVisible(std::string_view name) const { return !Visible || Visible(name); }
};

// The tool the windows of the active document get.
struct TQVNoteTool {
    enum TKind { ntNone, ntCursor, ntItem, ntUnchanged };
    TKind Tool = ntNone;
    // ntItem: the element kind (item type byte); ResetCursor puts the page
    // cursor back to the default.
    uint8_t Kind = 0;
    bool ResetCursor = true;
    // ntCursor: the cursor picture's name ("ERASE", "LIGAUP" ...).
    std::string Cursor;
};

// The first rule that holds for the pressed buttons decides the tool.
TQVNoteTool ChooseNoteTool(const TQVNoteToolState& state);

// What the initialiser reads outside the palette; every part may be
// missing (no active document, no key catalog).
struct TQVNoteToolContext {
    // The active document's score: stem length and drum map.
    const TQVScore* Score = nullptr;
    // The user key signatures of the key catalog.
    const TQVTones* Tones = nullptr;
    // The presentation a new lyric takes its font from.
    std::function<TQVPresentation()> LyricPresentation;
};

// Fills a window's new prototype element from the palette; a nil item is
// ignored. Kinds the palette does not hand out are left as they are.
void InitNoteToolItem(const TQVNoteToolState& state, const TQVNoteToolContext& context, TQVItem* item);

// Appends the entry codes of the pressed buttons (editing/entrycodes.h) and
// answers the accidental in semitones and the bracket byte.
TQVNoteAttributes CollectNoteToolAttributes(const TQVNoteToolState& state, std::vector<int>& codes);

// The note value of the first pressed note button (CBWholeNote 1024, CBNote
// 512 .. CBNote128 4), of the first pressed rest button (512 .. 4); 0 none.
int PressedNoteValue(const TQVNoteToolState& state);
int PressedRestValue(const TQVNoteToolState& state);

} // namespace qv
