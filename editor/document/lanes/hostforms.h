// The windows floating lanes live in: a tool window per lane that gives the
// lane its client area, carries the lane's buttons (the same the document
// form shows beside a docked lane) and passes them to the document form,
// keeps its rectangle in the settings store and docks the lanes again when
// it is minimised or its attach button is pressed. The second score window
// of the split view gets a plain tool window of the same kind.
//
// The lane buttons are made here for both places: AddLaneButtons fills a
// panel with the buttons of a lane kind, wired to the document form.
#pragma once

#include "editor/document/fileeditor.h"

#include <QWidget>

#include "scorewindow/window.h"

namespace qv {

class TECCharButton;
class TECFormLanguage;
class TQVSettingsStore;

// A 16 x 16 flat button with a drawn face (by its name) and a hint.
TECCharButton* MakeLaneButton(QWidget* parent, const char* name, const char* hint);
// Fills a panel with the buttons of a lane kind in a row (16 pixels each)
// and sizes it; their clicks, the auto-repeat and the zoom steps go to the
// document form (nothing without one). Kinds without buttons leave it empty.
void AddLaneButtons(QWidget* panel, TQVLaneKind kind, TFFileEditor* editor);

// The second score window of the split view; the zoom buttons step it like
// a lane.
class TQVSplitWindow : public TQVWindow, public TFFileEditor::TZoomableLane {
public:
    using TQVWindow::TQVWindow;
    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkSplit; }
    int LaneZoom() const override { return Zoom(); }
    void SetLaneZoom(int value) override { SetZoom(value); }
};

class TQVLaneHostForm : public QWidget {
public:
    // Owned by `owner` (a tool window over its window); the rectangle is
    // restored from the store's section of the kind.
    TQVLaneHostForm(TFFileEditor* editor, TQVLaneKind kind, TQVSettingsStore* store, QWidget* owner);
    // Stores the rectangle.
    ~TQVLaneHostForm() override;

    // The document form the buttons and commands go to (nil: none).
    TFFileEditor* Editor = nullptr;
    TQVLaneKind Kind() const { return FKind; }
    // The lane the window carries, filling its client area.
    QWidget* Lane() const { return FLane; }
    void SetLane(QWidget* lane);

    // The registry section, caption and design size of a kind.
    static const char* SectionOf(TQVLaneKind kind);
    static const char* CaptionOf(TQVLaneKind kind);
    static QSize DesignSize(TQVLaneKind kind);

    // The button panel (bottom left), the attach corner (bottom right).
    QWidget* PButtons = nullptr;
    QWidget* PRotate = nullptr;
    TECCharButton* CBAttach = nullptr;
    TECCharButton* CBRotate = nullptr;
    TECFormLanguage* FLanguage = nullptr;

    // The lane becomes the most recent one and the lanes dock.
    void AttachCommand();
    // The rectangle from "Bounds" (each of its four numbers taken when it
    // is an integer; a width or height of 0 or less keeps the design size),
    // then kept on the screen; and written back.
    void RestoreRectangle();
    void StoreRectangle();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQVLaneKind FKind;
    TQVSettingsStore* FStore;
    QWidget* FLane = nullptr;
    bool FAttaching = false;
    void PlaceControls();
};

// The host windows by lane kind.
class TFVelocity : public TQVLaneHostForm {
public:
    TFVelocity(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
        : TQVLaneHostForm(editor, TQVLaneKind::lkVelocity, store, owner) {}
};
class TFPlayback : public TQVLaneHostForm {
public:
    TFPlayback(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
        : TQVLaneHostForm(editor, TQVLaneKind::lkPlayback, store, owner) {}
};
class TFTempo : public TQVLaneHostForm {
public:
    TFTempo(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
        : TQVLaneHostForm(editor, TQVLaneKind::lkTempo, store, owner) {}
};
// The lyric lane's window: its panel holds the verse field (EVerse with
// the up-down UDVerse, 1..16), which sets the verse the document's lyric
// lanes show.
class TFLyric : public TQVLaneHostForm {
public:
    TFLyric(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
        : TQVLaneHostForm(editor, TQVLaneKind::lkLyrics, store, owner) {}
};
// The event lane's window, "MIDI Events editor": the event panel's buttons
// as the document form has them beside the docked lane (AddLaneButtons):
// "Add event", "Edit event", "Delete event" (the last two enabled while the
// lane has an event item chosen), the filter button showing the document's
// filter, and the zoom buttons; each runs the document form's command.
class TFEvent : public TQVLaneHostForm {
public:
    TFEvent(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner);
    TECCharButton* CBAddEvent = nullptr;
    TECCharButton* CBEditEvent = nullptr;
    TECCharButton* CBDeleteEvent = nullptr;
    TECCharButton* CBAllEvents = nullptr;
    TECCharButton* CBScoreEvents = nullptr;
    TECCharButton* CBInvisibleEvents = nullptr;
    // The filter button shown is the one the document form shows.
    void CopyFilterButtons();
    // Edit and delete follow the lane's choice (an event item or not).
    void EnableEventButtons(bool editable);

protected:
    void showEvent(QShowEvent* event) override;
};

// The verse field of the lyric lane's panels (the document form's and
// TFLyric's): a spin box "UDVerse" (1..16) whose edit is "EVerse"; a change
// sets the document form's verse, and the field shows that verse whenever
// it is shown.
QWidget* AddVerseField(QWidget* panel, int left, TFFileEditor* editor);
// The split view's window, "Second window", is TFWindow (secondwindow.h).

// The host window of a kind (nil for the kinds without one).
TQVLaneHostForm* CreateLaneHost(TQVLaneKind kind, TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner);

} // namespace qv
