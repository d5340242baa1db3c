// The main form's View menu, its zoom box and their shortcuts, as functions
// over the active document: the main form passes the document form of its
// active tab (nil when no document is open, and then every command does
// nothing). Zoom commands act on the focused part of the document through
// its GetZoom and SetZoom; every zoom command writes the resulting zoom as
// "FProgramModule"\"Zoom" in the document's settings store, the value a newly
// opened document starts with. The view toggles run the document's own view
// buttons, so that both write the same settings.
#pragma once

#include <array>
#include <string>

namespace qv {

class TFFileEditor;

// Zoom In below 900 adds 25; Zoom Out above 25 takes 25 away (the window
// holds the result to 25..975); Actual scale sets 100.
void ViewZoomIn(TFFileEditor* document);
void ViewZoomOut(TFFileEditor* document);
void ViewActualScale(TFFileEditor* document);

// The items of the zoom drop-down menu, in order: "By width", "By height",
// then percentages from "25 %" to "900 %".
constexpr int ZoomMenuItemCount = 16;
const std::array<const char*, ZoomMenuItemCount>& ZoomMenuCaptions();
// An item of the zoom menu clicked: item 0 fits the page width of the active
// window into it, item 1 its page height, any other item sets its percentage;
// then the zoom is stored and the active window takes the focus. An index
// outside the menu does nothing.
void ViewZoomMenuItem(TFFileEditor* document, int index);
// The zoom box's text changed: a number (100 when the text is none) is
// applied when it lies in 25..899; the zoom is stored either way.
void ViewZoomTextChanged(TFFileEditor* document, const std::string& text);
// The stored zoom ("FProgramModule"\"Zoom", the document's current zoom when
// there is none) given to a document that has just been opened.
void ApplyStoredZoom(TFFileEditor* document);

// The data style and display toggles: each runs the document's button of the
// same meaning (the toggles flip the button first).
void ViewNormalState(TFFileEditor* document);
void ViewActiveVoice(TFFileEditor* document);
void ViewColorVoices(TFFileEditor* document);
void ViewNoteNames(TFFileEditor* document);
void ViewShowRules(TFFileEditor* document);
void ViewSpecialShow(TFFileEditor* document);

// One command of the View menu as the menu shows it.
struct TQVViewCommandState {
    bool Visible = true;
    bool Enabled = false;
    bool Checked = false;
};

// The states of the View menu's commands when it opens. The whole-document,
// active-part and transpose commands and the two separators around them are
// hidden (their buttons sit on the document); the display commands need an
// active window.
struct TQVViewMenuState {
    TQVViewCommandState AllComposition, ActivePart, Transpose;
    bool SeparatorsVisible = false;
    TQVViewCommandState NormalState, ActiveVoice, ColorVoices;
    TQVViewCommandState NoteNames, ShowRules, SpecialShow;
};
TQVViewMenuState MIViewMenuShow(TFFileEditor* document);

} // namespace qv
