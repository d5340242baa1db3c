// Clicks that reach the score: a click on the page enters at the cursor; a
// click on a laid-out item sounds a note and lets the active palette act on
// the item: erase it, give the note an attribute or a mark at the offsets
// of the "Positions" settings, start a slur, tie, glissando or slide drag
// from it, or enter at the cursor.
#include "editor/document/fileeditor.h"

#include "editing/editing.h"
#include "editor/document/entryoperations.h"
#include "editor/document/mousesettings.h"
#include "editor/document/palette.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/staff.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {

namespace {

// Whether the plain tie or slur drawn from a note goes over it: on the
// side away from its stem, or, where another voice shares its staff in the
// measure, on the side of its stem (the upper voice's curves over it).
bool CurveAboveNote(const TQVItem* item, TQVViewStyle view) {
    const auto* note = dynamic_cast<const TQVNote*>(item);
    if (!note || note->ItemType() != itNote) return false;
    const bool up = note->IsStemUp(view);
    const TQVMeasure* measure = note->GetMeasure();
    if (measure)
        for (const TQVItem* other : measure->Items()) {
            const auto* n = dynamic_cast<const TQVNote*>(other);
            if (n && n->ItemType() == itNote && (n->VoiceCode() >> 4) == (note->VoiceCode() >> 4) &&
                (n->VoiceCode() & 15) != (note->VoiceCode() & 15))
                return up;
        }
    return !up;
}

// An attribute a notes palette button gives the clicked note: its button,
// presentation style, code and kind (-1: the palette's MicroTone setting),
// and what goes with it: the bracket byte as flags, the dot count as
// value, the offsets of a "Positions" pair.
struct TNoteAttribute {
    const char* Button;
    int Style;
    uint8_t Code;
    int Kind;
    bool Bracket;
    bool DotCount;
    const char* Offsets;
};
constexpr int MicroToneKind = -1;
constexpr TNoteAttribute NoteAttributes[] = {
    {"CBBemol", 12, 50, 0, true, false, "HalfTone"},
    {"CBDoubleBemol", 12, 50, 1, true, false, "HalfTone"},
    {"CBDiesis", 12, 50, 2, true, false, "HalfTone"},
    {"CBDoubleDiesis", 12, 50, 3, true, false, "HalfTone"},
    {"CBMicrotone", 12, 50, MicroToneKind, true, false, "HalfTone"},
    {"CBBecarre", 12, 50, 4, true, false, "HalfTone"},
    {"CBBecarreBemol", 12, 50, 5, true, false, "HalfTone"},
    {"CBBecarreDiesis", 12, 50, 6, true, false, "HalfTone"},
    {"CBFlajoletNote", 0, 46, 0, false, false, nullptr},
    {"CBDot", 13, 45, 0, false, true, nullptr},
    {"CBGlissandoUp", 21, 70, 0, false, false, "Glissando"},
    {"CBGlissandoDown", 21, 70, 1, false, false, "Glissando"},
    {"CBFallUp", 22, 71, 0, false, false, "Fall"},
    {"CBFallDown", 22, 71, 1, false, false, "Fall"},
    // A lift takes its offsets as glissandos and falls do.
    {"CBLift", 23, 72, 0, false, false, "Lift"},
};

// A mark a button puts at the clicked note (flags 16, coordinated at the
// offsets of a "Positions" pair): button, item type, style, value, the
// tremolo count as data.
struct TClickMark {
    const char* Button;
    uint8_t Type;
    int Style;
    uint8_t Value;
    bool TremoloCount;
    const char* Offsets;
};
constexpr TClickMark NoteMarks[] = {
    {"CBStaccato", 141, 14, 0, false, "Staccato"},
    {"CBPortamento", 142, 15, 0, false, "Portamento"},
    {"CBAccentTop", 117, 11, 0, false, "Accent"},
    {"CBAccentRight", 117, 11, 3, false, "Accent"},
    {"CBAccentus", 117, 11, 8, false, "Accent"},
    {"CBTenuto", 117, 11, 9, false, "Accent"},
    {"CBTenutoStaccato1", 117, 11, 10, false, "Accent"},
    {"CBTenutoStaccato2", 117, 11, 11, false, "Accent"},
    {"CBStaccatoPressurePercussive1", 117, 11, 12, false, "Accent"},
    {"CBStaccatoPressurePercussive2", 117, 11, 13, false, "Accent"},
    {"CBTenutoPressurePercussive1", 117, 11, 14, false, "Accent"},
    {"CBTenutoPressurePercussive2", 117, 11, 15, false, "Accent"},
    {"CBTenutoPercussive1", 117, 11, 16, false, "Accent"},
    {"CBTenutoPercussive2", 117, 11, 17, false, "Accent"},
    {"CBStaccatoPercussive1", 117, 11, 18, false, "Accent"},
    {"CBStaccatoPercussive2", 117, 11, 19, false, "Accent"},
    {"CBTenutoWedge1", 117, 11, 20, false, "Accent"},
    {"CBTenutoWedge2", 117, 11, 21, false, "Accent"},
    {"CBWedgePressurePercussive1", 117, 11, 22, false, "Accent"},
    {"CBWedgePressurePercussive2", 117, 11, 23, false, "Accent"},
    {"CBOpenHat", 131, 24, 0, false, "OpenHat"},
    {"CBHalfOpenHat", 132, 24, 0, false, "OpenHat"},
    {"CBStopped", 135, 49, 0, false, "OpenHat"},
    {"CBHandUp", 149, 20, 0, false, "Hand"},
    {"CBHandDown", 149, 20, 1, false, "Hand"},
    {"CBTremolo", 143, 16, 0, true, "Tremolo"},
};

// The symbols palette's marks at the clicked item.
constexpr TClickMark SymbolMarks[] = {
    {"CBTrill", 113, 27, 1, false, "Trill"},
    {"CBTrillB", 113, 27, 2, false, "Trill"},
    {"CBTrillD", 113, 27, 3, false, "Trill"},
    {"CBTrillBk", 113, 27, 4, false, "Trill"},
    {"CBGroup1", 114, 28, 0, false, "Group"},
    {"CBGroup2", 114, 28, 1, false, "Group"},
    {"CBMordent", 115, 29, 0, false, "Mordent"},
    {"CBStrikeMordent", 115, 29, 1, false, "Mordent"},
    {"CBDoubleMordent", 115, 29, 2, false, "Mordent"},
    {"CBStrikeDoubleMordent", 115, 29, 3, false, "Mordent"},
    {"CBZero", 122, 18, 0, false, "Finger"},
    {"CBOne", 122, 18, 1, false, "Finger"},
    {"CBTwo", 122, 18, 2, false, "Finger"},
    {"CBThree", 122, 18, 3, false, "Finger"},
    {"CBFour", 122, 18, 4, false, "Finger"},
    {"CBFive", 122, 18, 5, false, "Finger"},
    {"CBRFinger1", 122, 50, 11, false, "Finger"},
    {"CBRFinger2", 122, 50, 12, false, "Finger"},
    {"CBRFinger3", 122, 50, 13, false, "Finger"},
    {"CBRFinger4", 122, 50, 14, false, "Finger"},
    {"CBRFinger5", 122, 50, 15, false, "Finger"},
    {"CBFermataUp", 116, 17, 0, false, "Fermata"},
    {"CBFermataDown", 116, 17, 1, false, "Fermata"},
    {"CBShortFermata1", 116, 17, 5, false, "Fermata"},
    {"CBBowUp", 133, 19, 0, false, "Bow"},
    {"CBBowDown", 133, 19, 1, false, "Bow"},
    {"CBShortFermata2", 116, 17, 6, false, "Fermata"},
    {"CBLongFermata1", 116, 17, 7, false, "Fermata"},
    {"CBLongFermata2", 116, 17, 8, false, "Fermata"},
};

// The note and rest value buttons: any of them down enters at the cursor.
constexpr const char* ValueButtons[] = {
    "CBWholeNote", "CBNote",    "CBNote2",   "CBNote4",   "CBNote8",   "CBNote16",   "CBNote32",  "CBNote64",
    "CBNote128",   "CBPause",   "CBPause2",  "CBPause4",  "CBPause8",  "CBPause16",  "CBPause32", "CBPause64",
    "CBPause128"};

// The head styles a head-style click gives the note: code, kind, the
// bracket style as flags (styles 1 to 4; others give nothing).
struct THeadStyle {
    uint8_t Code;
    uint8_t Kind;
    bool Bracket;
};
constexpr THeadStyle HeadStyles[] = {{43, 1, false}, {41, 2, false}, {42, 0, true}, {44, 0, true}};

// The slur and tie buttons of the three curve kinds: the tie, the slur.
constexpr std::pair<const char*, const char*> LigaButtons[] = {
    {"CBLigaUp", "CBLigaDown"}, {"CBLigaUp1", "CBLigaDown1"}, {"CBLigaUp2", "CBLigaDown2"}};

// The window's connection tool and the values it reads.
constexpr uint8_t ConnectionTool = 30;
constexpr uint8_t LigaBelow = 1, LigaAbove = 0, LigaGlissando = 4, LigaSlide = 8;
constexpr uint8_t LigaTie = 16, LigaAtStem = 32;
// Flags of the attached marks the item click makes.
constexpr uint8_t ClickMarkFlags = 16;
// A note's stem length is kept in sixths of a staff space, a staff space
// being 8 pixels at 100 percent.
constexpr double StemUnitsPerSpace = 6, SpacePixels = 8;

// A click's mark at the cursor.
TQVMark* InsertClickMark(TFFileEditor& editor, TQVDocumentHost& host, TQVPaletteAccess& palette,
                         const TClickMark& mark) {
    const TFPoint offset = PositionSetting(host, mark.Offsets);
    TQVPresentation presentation;
    host.GetPresentation(mark.Style, true, offset.X, offset.Y, presentation);
    const uint16_t data = mark.TremoloCount ? static_cast<uint16_t>(palette.GetTremolo()) : 0;
    return editor.EntryOperations().InsertMark(presentation, mark.Type, mark.Value, data, ClickMarkFlags, {}, 0);
}

// The first mark of a table whose button is down; nil when none is.
template <size_t N>
const TClickMark* MarkDown(TQVPaletteAccess& palette, const TClickMark (&marks)[N]) {
    const auto* found = std::find_if(std::begin(marks), std::end(marks),
                                     [&](const TClickMark& mark) { return palette.Down(mark.Button); });
    return found == std::end(marks) ? nullptr : found;
}

int RoundToInt(double value) { return static_cast<int>(std::lround(value)); }

bool ValueButtonDown(TQVPaletteAccess& palette) {
    return std::any_of(std::begin(ValueButtons), std::end(ValueButtons),
                       [&](const char* button) { return palette.Down(button); });
}

// A tie or slur of the palette's curve kind, a glissando or a slide is down:
// a press on a note drags that curve from it.
bool ConnectionButtonDown(TQVPaletteAccess& palette) {
    const int ligaKind = palette.Value("LigaKind");
    if (ligaKind >= 0 && ligaKind < static_cast<int>(std::size(LigaButtons)) &&
        (palette.Down(LigaButtons[ligaKind].first) || palette.Down(LigaButtons[ligaKind].second)))
        return true;
    return palette.Down("CBGlissando") || palette.Down("CBSlide");
}

// The presentation of a style, not coordinated, without offsets.
TQVPresentation PlainPresentation(TQVDocumentHost& host, int style) {
    TQVPresentation presentation;
    host.GetPresentation(style, false, 0, 0, presentation);
    return presentation;
}

} // namespace

void TFFileEditor::QVWindowScoreClick() { InsertAtCursor(true, false, false, true); }

void TFFileEditor::QVWindowItemClick(TQVCalcItem* item) {
    if (!item) return;
    TQVItem* target = item->Item;
    if (item->Kind != CalcKind::Stem && target && target->ItemType() == itNote)
        PlayClickedNote(static_cast<const TQVNote&>(*target));
    // A protected document sounds the note and changes nothing.
    if (FHost.IsDocumentProtected(*this)) return;
    TQVPaletteAccess* palette = FHost.GetActiveTool();
    TQVWindow* window = GetActiveWindow();
    const TQVPaletteKind kind = palette ? palette->Kind() : TQVPaletteKind::pkNone;
    if (kind == TQVPaletteKind::pkNotes && window) {
        NotesItemClick(*palette, *window, *item);
    } else if (kind == TQVPaletteKind::pkSymbols) {
        SymbolsItemClick(*palette, target);
    } else if (kind == TQVPaletteKind::pkDesign && palette->Down("CBEraseDesign")) {
        if (target) EditingOf(*QVScore).EraseItem(target);
    } else {
        InsertAtCursor(true, false, false, true);
    }
}

void TFFileEditor::PlayClickedNote(const TQVNote& note) {
    TQVPlaybackModule* module = FHost.PlaybackModule();
    if (!module || !Playback) return;
    Playback->QVWindowPlayNote(note.PlayChannel, note.PlayProgram, note.GetPlayKey(),
                               module->GetPreviewDuration(note.Length()), note.GetVelocity());
}

void TFFileEditor::NotesItemClick(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item) {
    TQVItem* target = item.Item;
    if (palette.Down("CBEraseNotes")) {
        if (target) EditingOf(*QVScore).EraseItem(target);
        return;
    }
    // A value button enters a new note at the cursor rather than changing
    // the clicked one; with a tie, slur, glissando or slide down as well, a
    // press on a note starts that curve's drag, whatever voice the cursor is
    // in: released on a later note it joins the two, released on the note
    // itself it was a click and enters the note (NotesConnectionClick).
    if (ValueButtonDown(palette)) {
        if (target && target->ItemType() == itNote && ConnectionButtonDown(palette))
            NotesItemDrag(palette, window, item);
        else
            InsertAtCursor(true, false, false, true);
        return;
    }
    if (NotesItemAttribute(palette, target) || NotesItemMark(palette)) return;
    const int bracketStyle = palette.Value("BracketStyle");
    if (palette.Down("CBBracketStyle")) {
        EntryOperations().ApplyElement(PlainPresentation(FHost, 0), target, 79, static_cast<uint8_t>(bracketStyle), 0, 0, 0, 0);
        return;
    }
    if (palette.Down("CBDrumNote")) {
        EntryOperations().ApplyElement(PlainPresentation(FHost, 0), target, 40, static_cast<uint8_t>(FHost.GetNotesDrumStyle()),
                                       0, bracketStyle, 0, 0);
        return;
    }
    if (palette.Down("CBHeadStyle")) {
        const int style = palette.Value("HeadStyle");
        if (style >= 1 && style <= static_cast<int>(std::size(HeadStyles))) {
            const THeadStyle& head = HeadStyles[style - 1];
            EntryOperations().ApplyElement(PlainPresentation(FHost, 0), target, head.Code, head.Kind, 0,
                                           head.Bracket ? bracketStyle : 0, 0, 0);
        }
        return;
    }
    NotesItemDrag(palette, window, item);
}

bool TFFileEditor::NotesItemAttribute(TQVPaletteAccess& palette, TQVItem* target) {
    const auto* attribute =
        std::find_if(std::begin(NoteAttributes), std::end(NoteAttributes),
                     [&](const TNoteAttribute& a) { return palette.Down(a.Button); });
    if (attribute == std::end(NoteAttributes)) return false;
    const int kind = attribute->Kind == MicroToneKind ? palette.Value("MicroTone") : attribute->Kind;
    const uint16_t value = attribute->DotCount ? static_cast<uint16_t>(palette.Value("UDDot")) : 0;
    const int bracket = palette.Down("CBBracketStyle") ? palette.Value("BracketStyle") + 1 : 0;
    const TFPoint offset = attribute->Offsets ? PositionSetting(FHost, attribute->Offsets) : TFPoint{};
    EntryOperations().ApplyElement(PlainPresentation(FHost, attribute->Style), target, attribute->Code,
                                   static_cast<uint8_t>(kind), value, attribute->Bracket ? bracket : 0,
                                   RoundToInt(offset.X), RoundToInt(offset.Y));
    return true;
}

bool TFFileEditor::NotesItemMark(TQVPaletteAccess& palette) {
    const TClickMark* mark = MarkDown(palette, NoteMarks);
    if (!mark) return false;
    InsertClickMark(*this, FHost, palette, *mark);
    return true;
}

bool TFFileEditor::NotesConnectionClick(TQVPaletteAccess& palette, TQVWindow& window, int x, int y) {
    if (window.FToolKind != ConnectionTool || !window.FLastSelected || !ValueButtonDown(palette)) return false;
    const TQVCalcItem& start = *window.FLastSelected;
    const TQVPixelRect rect = window.CalcItemClientRect(start, start.Rect, window.FCursorPage);
    if (x < rect.Left || x >= rect.Right || y < rect.Top || y >= rect.Bottom) return false;
    // The cursor where the note tool puts it, as for any click of a value.
    window.SetInsertTool(0, 0, x, y);
    window.UpdateMouseLocation(QPoint(x, y), window.FNoteTool);
    window.MoveCursorToMouse(QPoint(x, y), false);
    InsertAtCursor(true, false, false, true);
    return true;
}

void TFFileEditor::NotesItemDrag(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item) {
    // The press, before the tool moves the drag point to the curve's start.
    const QPoint press = window.FDragPoint;
    const bool noteTool = window.FNoteTool;
    ArmNotesConnection(palette, window, item);
    // With a note value chosen the press put the cursor where a note of the
    // cursor's voice would go; the curve starts at the note pressed.
    if (noteTool && window.FToolKind == ConnectionTool) {
        window.UpdateMouseLocation(press, window.FNoteTool);
        window.MoveCursorToMouse(press, false);
    }
}

void TFFileEditor::ArmNotesConnection(TQVPaletteAccess& palette, TQVWindow& window, TQVCalcItem& item) {
    const int ligaKind = palette.Value("LigaKind");
    const bool ligaKnown = ligaKind >= 0 && ligaKind < static_cast<int>(std::size(LigaButtons));
    const bool tie = ligaKnown && palette.Down(LigaButtons[ligaKind].first);
    const bool liga = tie || (ligaKnown && palette.Down(LigaButtons[ligaKind].second));
    const bool glissando = palette.Down("CBGlissando");
    const bool slide = palette.Down("CBSlide");
    if (!liga && !glissando && !slide) {
        InsertAtCursor(true, false, false, true);
        return;
    }
    const TQVPixelRect rect = window.CalcItemClientRect(item, item.Rect, window.FCursorPage);
    const int x0 = (rect.Left + rect.Right) / 2;
    const TQVStaff* staff = window.GetCurrentStaff();
    // Score scale x staff scale x zoom, all in percent.
    const double scaling = QVScore->GetScale() * (staff ? staff->Scale() : 100.0) * window.Zoom();
    if (glissando || slide) {
        window.FLigaKind = glissando ? LigaGlissando : LigaSlide;
        window.SetInsertTool(ConnectionTool, 0, x0, rect.Top);
        return;
    }
    window.FLigaStyle = tie ? LigaTie : 0;
    switch (ligaKind) {
    case 0:
        if (CurveAboveNote(item.Item, QVScore->GetEffectiveViewStyle())) {
            window.FLigaKind = LigaAbove;
            window.SetInsertTool(ConnectionTool, 0, x0, rect.Top - RoundToInt(4 * scaling / 1000000));
            break;
        }
        window.FLigaKind = LigaBelow;
        window.SetInsertTool(ConnectionTool, 0, x0, rect.Bottom + RoundToInt(4 * scaling / 1000000));
        break;
    case 1:
        window.FLigaKind = LigaAbove;
        window.SetInsertTool(ConnectionTool, 0, x0, rect.Top - RoundToInt(4 * scaling / 1000000));
        break;
    default: {
        // By the stem: only from a note.
        const auto* note = dynamic_cast<const TQVNote*>(item.Item);
        if (!note || note->ItemType() != itNote) return;
        window.FLigaStyle |= LigaAtStem;
        const int stem = RoundToInt(note->GetStemLength(QVScore->ViewStyle()) * SpacePixels / StemUnitsPerSpace);
        const auto* group = dynamic_cast<const TQVItem*>(note->Owner());
        const bool grace = group && group->ItemType() == itGraceGroup;
        const int d = grace ? RoundToInt(2.0 * (stem + 6) * scaling / 3000000)
                            : RoundToInt((stem + 6) * scaling / 1000000);
        if ((note->GetViewFlags(QVScore->ViewStyle()) & 4) != 0) {
            window.FLigaKind = LigaBelow;
            window.SetInsertTool(ConnectionTool, 0, x0, rect.Top + d);
        } else {
            window.FLigaKind = LigaAbove;
            window.SetInsertTool(ConnectionTool, 0, x0, rect.Bottom - d);
        }
        break;
    }
    }
}

void TFFileEditor::SymbolsItemClick(TQVPaletteAccess& palette, TQVItem* target) {
    if (palette.Down("CBEraseSymbols")) {
        if (target) EditingOf(*QVScore).EraseItem(target);
        return;
    }
    if (const TClickMark* mark = MarkDown(palette, SymbolMarks)) {
        InsertClickMark(*this, FHost, palette, *mark);
        return;
    }
    InsertAtCursor(true, false, false, true);
}

} // namespace qv
