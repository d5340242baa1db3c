// The View menu's commands and the zoom box over the active document.
#include "editor/document/viewcommands.h"

#include "controls/buttons/charbutton.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "model/routines.h"
#include "scorewindow/window.h"

#include <functional>
#include <limits>

namespace qv {

namespace {

// Runs each zoom or view command inside the document's error guard, and does nothing when no
// document is open. The zoom commands share one path: read or compute a zoom, hand it to SetZoom,
// then StoreZoom writes whatever GetZoom reports afterwards. ApplyStoredZoom reads that value back
// for a document and does not write. The view commands call the document's own button handlers,
// and MIViewMenuShow only reads the score and window to fill the menu's states.
constexpr int ZoomStep = 25;
// Zoom In stops adding at this zoom, the zoom box applies values below it.
constexpr int ZoomInLimit = 900;
constexpr int ZoomMin = 25;
constexpr int NormalZoom = 100;

// The main form's own section and the zoom every command leaves there.
constexpr const char* ZoomSection = "FProgramModule";
constexpr const char* ZoomValue = "Zoom";

// Asks the document for its zoom again instead of taking the requested value, so a limit applied
// inside SetZoom is what gets stored. Without a settings store nothing is written.
void StoreZoom(TFFileEditor& document) {
    if (TQVSettingsStore* store = document.Host().SettingsStore())
        store->WriteRegInteger(ZoomSection, ZoomValue, document.GetZoom());
}

// Runs a command on the document, nothing without one; an error is reported
// by the document and goes no further.
void OnDocument(TFFileEditor* document, const std::function<void(TFFileEditor&)>& body) {
    if (!document) return;
    // The wrapper captures body by reference, so Guarded has to run it before returning.
    document->Guarded([&] { body(*document); });
}

// Flips a toggle button, then runs its click.
void FlipAndClick(TECCharButton* button, void (TFFileEditor::*handler)(), TFFileEditor& document) {
    // Without a button the handler is skipped as well, so the click never runs without its flip.
    if (!button) return;
    // The flip comes first so that the handler finds the button already in its new state.
    button->SetDown(!button->Down());
    (document.*handler)();
}

} // namespace

void ViewZoomIn(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) {
        const int zoom = d.GetZoom();
        // From 875 this gives 900, where further steps stop; at the limit the unchanged zoom is
        // still stored.
        if (zoom < ZoomInLimit) d.SetZoom(zoom + ZoomStep);
        StoreZoom(d);
    });
}

void ViewZoomOut(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) {
        const int zoom = d.GetZoom();
        // From 50 this gives 25, and at 25 the zoom stays.
        if (zoom > ZoomMin) d.SetZoom(zoom - ZoomStep);
        StoreZoom(d);
    });
}

void ViewActualScale(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) {
        d.SetZoom(NormalZoom);
        StoreZoom(d);
    });
}

const std::array<const char*, ZoomMenuItemCount>& ZoomMenuCaptions() {
    static const std::array<const char*, ZoomMenuItemCount> captions = {
        "By width", "By height", "25 %",  "50 %",  "75 %",  "100 %", "125 %", "150 %",
        "175 %",    "200 %",     "225 %", "250 %", "300 %", "400 %", "600 %", "900 %"};
    return captions;
}

void ViewZoomMenuItem(TFFileEditor* document, int index) {
    // Checked before the captions are indexed, since std::array's operator[] does no range check
    // of its own.
    if (index < 0 || index >= ZoomMenuItemCount) return;
    OnDocument(document, [index](TFFileEditor& d) {
        TQVWindow* window = d.GetActiveWindow();
        if (index == 0) {
            if (window) window->ZoomToPageWidth();
        } else if (index == 1) {
            if (window) window->ZoomToPageHeight();
        } else {
            // The caption without its " %".
            std::string caption = ZoomMenuCaptions()[index];
            // Drops the last two characters, so "25 %" becomes "25". Each percentage caption has
            // to end in a space and a percent sign for this to yield its number.
            caption.resize(caption.size() - 2);
            d.SetZoom(StrToIntDefault(caption, NormalZoom));
        }
        // Stored before the focus moves, because GetZoom chooses between a focused lane and the
        // window.
        StoreZoom(d);
        if (window) window->setFocus();
    });
}

void ViewZoomTextChanged(TFFileEditor* document, const std::string& text) {
    OnDocument(document, [&text](TFFileEditor& d) {
        const int value = StrToIntDefault(text, NormalZoom);
        // "15" leaves the zoom as it is and "150" sets it; a text that is no number counts as 100
        // and so resets the zoom.
        if (value >= ZoomMin && value < ZoomInLimit) d.SetZoom(value);
        StoreZoom(d);
    });
}

void ApplyStoredZoom(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) {
        const TQVSettingsStore* store = d.Host().SettingsStore();
        if (!store) return;
        // The current zoom is the fallback, so a store without the value leaves the document at
        // its zoom.
        d.SetZoom(store->ReadRegInteger(ZoomSection, ZoomValue, d.GetZoom()));
    });
}

void ViewNormalState(TFFileEditor* document) {
    // The three data styles call their handlers directly; only the toggles below go through
    // FlipAndClick.
    OnDocument(document, [](TFFileEditor& d) { d.CBNormalStateClick(); });
}

void ViewActiveVoice(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) { d.CBActiveVoiceClick(); });
}

void ViewColorVoices(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) { d.CBColorVoicesClick(); });
}

void ViewNoteNames(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) { FlipAndClick(d.CBNoteShow, &TFFileEditor::CBNoteShowClick, d); });
}

void ViewShowRules(TFFileEditor* document) {
    OnDocument(document, [](TFFileEditor& d) { FlipAndClick(d.CBRule, &TFFileEditor::CBRuleClick, d); });
}

void ViewSpecialShow(TFFileEditor* document) {
    OnDocument(document,
               [](TFFileEditor& d) { FlipAndClick(d.CBSpecialShow, &TFFileEditor::CBSpecialShowClick, d); });
}

TQVViewMenuState MIViewMenuShow(TFFileEditor* document) {
    TQVViewMenuState state;
    state.AllComposition.Visible = state.ActivePart.Visible = state.Transpose.Visible = false;
    state.SeparatorsVisible = false;
    if (!document) return state;
    const TQVScore& score = *document->QVScore;
    // Enabled although hidden: these three depend on the document alone, the commands further down
    // on a window.
    state.AllComposition.Enabled = state.ActivePart.Enabled = state.Transpose.Enabled = true;
    state.AllComposition.Checked = score.ViewStyle() == TQVViewStyle::vsComposition;
    state.ActivePart.Checked = score.ViewStyle() == TQVViewStyle::vsPart;
    state.Transpose.Checked = score.TransposedDisplay();
    TQVWindow* window = document->GetActiveWindow();
    if (!window) return state;
    // Reached only with an active window; otherwise these six keep their default of visible,
    // disabled and unchecked.
    for (TQVViewCommandState* command : {&state.NormalState, &state.ActiveVoice, &state.ColorVoices,
                                         &state.NoteNames, &state.ShowRules, &state.SpecialShow})
        command->Enabled = true;
    // The three styles are compared with one field, so at most one of them is checked.
    state.NormalState.Checked = window->DataStyle == TQVDataStyle::dsNormal;
    state.ActiveVoice.Checked = window->DataStyle == TQVDataStyle::dsActiveVoice;
    state.ColorVoices.Checked = window->DataStyle == TQVDataStyle::dsColorVoices;
    state.NoteNames.Checked = window->FNoteShow;
    state.SpecialShow.Checked = window->FSpecialShow;
    state.ShowRules.Checked = window->Rule().Visible();
    return state;
}

} // namespace qv
