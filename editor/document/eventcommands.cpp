// The commands of the MIDI event lane: add, edit and delete event items
// through the event properties dialog, and the filter buttons.
#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/entrydialogs.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/eventlane.h"
#include "model/score.h"
#include "scorewindow/window.h"

namespace qv {

namespace {

// The two numbers belong to different lookups: this one is passed to Message, the next one to
// SaveText together with the file name.
constexpr int ConfirmCaption = 37;
constexpr int ConfirmDelete = 57;

// Gives 0 to 15 for a digit in either case, so 'b' is 1 + 10 = 11, and -1 for any other character,
// which callers must test before using the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// --- the commands -------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> TFFileEditor::EventTextBytes(const std::string& text) {
    // An even length also guarantees that text[i + 1] exists in the loop. Spaces count as
    // characters: "90 3C" has five and is refused, while "903C" gives 9 * 16 + 0 = 144 and 3 * 16
    // + 12 = 60.
    if (text.empty() || text.size() % 2 != 0) return {};
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        // One bad digit rejects the whole text, so a caller never gets part of an event.
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Builds a new list on each call, so the commands loop over a copy and not over OpenLanes itself.
std::vector<TQVEventEditor*> TFFileEditor::EventLanes() const {
    std::vector<TQVEventEditor*> lanes;
    for (QObject* lane : OpenLanes)
        if (auto* events = dynamic_cast<TQVEventEditor*>(lane)) lanes.push_back(events);
    return lanes;
}

// Connects a lane to the commands and brings it in line with the document. The click handlers
// ignore which lane sent them, because the commands go through all open event lanes.
void TFFileEditor::AttachEventLane(TQVEventEditor* lane) {
    if (!lane) return;
    // A focus handler that is already set stays; the other handlers are replaced.
    if (!lane->OnSetFocus) lane->OnSetFocus = [this](TQVLane* sender) { FFocusedLane = sender; };
    lane->OnInsertClick = [this](TQVLane*) { Guarded([&] { CBAddEventClick(); }); };
    lane->OnEnterClick = [this](TQVLane*) { Guarded([&] { CBEditEventClick(); }); };
    lane->OnDeleteClick = [this](TQVLane*) { Guarded([&] { CBDeleteEventClick(); }); };
    lane->OnRowClick = [this](TQVEventEditor*, bool doubleClick) {
        if (doubleClick) Guarded([&] { CBEditEventClick(); });
    };
    lane->OnSelectChanged = [this](TQVLane* sender) { UpdateEventButtons(static_cast<TQVEventEditor*>(sender)); };
    // EventStyle is limited here because SetEventStyle stores its argument unchecked: 5 becomes 2
    // and -1 becomes 0.
    lane->SetFilterMode(static_cast<uint8_t>(std::clamp(EventStyle, 0, 2)));
    lane->SetScore(QVScore.get());
    lane->SyncToCursor();
    lane->ScrollToBottom();
    UpdateEventButtons(lane);
}

// A null lane counts as having nothing to edit and disables both buttons.
void TFFileEditor::UpdateEventButtons(TQVEventEditor* lane) {
    const bool editable = lane && lane->HasEditableEvent();
    if (CBEditEvent) CBEditEvent->setEnabled(editable);
    if (CBDeleteEvent) CBDeleteEvent->setEnabled(editable);
    // The floating window's own buttons follow too.
    if (auto* host = dynamic_cast<TFEvent*>(lane ? LaneHost(lane) : nullptr)) host->EnableEventButtons(editable);
}

void TFFileEditor::CBAddEventClick() {
    for (TQVEventEditor* lane : EventLanes()) {
        const auto text = FHost.EntryDialogs().EventProperties(std::string());
        // Cancelling skips this lane only; the dialog still opens for the next one.
        if (!text) continue;
        const auto bytes = EventTextBytes(*text);
        if (!bytes) {
            FHost.ShowMessage(ErrorCaption(), "The event must be pairs of hexadecimal digits (0-9, A-F).", 0, mbOk);
            continue;
        }
        const TQVItem* event =
            TQVEditing(*QVScore).InsertMIDIEvent(lane->CursorTick(), bytes->data(), static_cast<int>(bytes->size()));
        // The new event is shown and chosen: a filter that lists the score's
        // own events alone gives way to all events.
        if (event && lane->FilterMode() == TQVEventEditor::ScoreEventsOnly) SetEventStyle(0);
        // The rows are rebuilt after any change of filter and before the choice, so that the new
        // event has a row to be chosen.
        lane->Rebuild();
        lane->ChooseItem(event);
        UpdateEventButtons(lane);
    }
}

void TFFileEditor::CBEditEventClick() {
    // A double click on a row arrives here without passing through the button, so its state is
    // tested again.
    if (CBEditEvent && !CBEditEvent->isEnabled()) return;
    for (TQVEventEditor* lane : EventLanes()) {
        if (!lane->HasEditableEvent()) continue;
        const auto text = FHost.EntryDialogs().EventProperties(lane->GetSelectedEventHex().toStdString());
        if (!text) continue;
        const auto bytes = EventTextBytes(*text);
        // Text that cannot be read leaves the selected event as it was.
        if (!bytes) {
            FHost.ShowMessage(ErrorCaption(), "The event must be pairs of hexadecimal digits (0-9, A-F).", 0, mbOk);
            continue;
        }
        lane->SetSelectedEventData(*bytes);
        lane->CancelDrag();
        UpdateEventButtons(lane);
    }
}

void TFFileEditor::CBDeleteEventClick() {
    if (CBDeleteEvent && !CBDeleteEvent->isEnabled()) return;
    for (TQVEventEditor* lane : EventLanes()) {
        if (!lane->HasEditableEvent()) continue;
        // Asked once for each lane with an editable event; any answer but yes keeps that lane's
        // events and moves on.
        if (FHost.ShowMessage(Message(ConfirmCaption), SaveText(ConfirmDelete, FileName), 1, mbYes | mbNo) != mrYes)
            continue;
        lane->DeleteSelectedEvents();
        UpdateEventButtons(lane);
    }
}

// Expects 0, 1 or 2: exactly one filter button is then visible, and any other value would hide all
// three.
void TFFileEditor::SetEventStyle(int style) {
    EventStyle = style;
    WriteInteger("FFileEditor", "EventStyle", style);
    CBAllEvents->setVisible(style == 0);
    CBScoreEvents->setVisible(style == 1);
    CBInvisibleEvents->setVisible(style == 2);
    for (TQVEventEditor* lane : EventLanes()) {
        lane->SetFilterMode(static_cast<uint8_t>(style));
        // A floating lane's window shows the same filter button.
        if (auto* host = dynamic_cast<TFEvent*>(LaneHost(lane))) host->CopyFilterButtons();
    }
}

// Each button shows the current filter, and a click moves to the next, so the three handlers form
// the cycle 0, 1, 2 and back to 0.
void TFFileEditor::CBAllEventsClick() { SetEventStyle(1); }
void TFFileEditor::CBScoreEventsClick() { SetEventStyle(2); }
void TFFileEditor::CBInvisibleEventsClick() { SetEventStyle(0); }

} // namespace qv
