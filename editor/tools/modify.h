// The Modify palette: the buttons that change what the score already holds
// (move, transpose and resize the selection, stems, beams, note pairs,
// spacing and offsets of notes, staves and measures, alignment, breaks,
// hidden staves, movements, staff lines, the measure-alignment style of a
// system and the beaming style of a measure). Every command works on the
// active document's score through EditingOf(score) or its active window;
// those operations take the selection, else what is at the cursor, and
// record their own undo steps.
//
// The widget is the palette's client area (PClient's content); the shell's
// Modify tab puts it on its tool sheet or in its floating window and
// answers TQVModifyHost over the main form.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace qv {

class TECCharButton;
class TECImageList;
class TECScrollPanel;
class TFAlignMeasure;
class TFBarUnion;
class TFFileEditor;
class TFHeightTranspose;
class TQVCanvas;
class TQVProgramSettings;
class TQVSettingsStore;
class TQVTransports;

// What the palette asks of the program. Every answer has a harmless
// default so the palette also works on its own (tests, pictures).
class TQVModifyHost {
public:
    virtual ~TQVModifyHost() = default;
    // The document the commands work on; nil: none, every command does nothing.
    virtual TFFileEditor* ActiveEditor() { return nullptr; }
    // Where the palette keeps its values; nil: defaults, nothing written.
    virtual TQVSettingsStore* Store() { return nullptr; }
    // The program's playback settings (the effects and dynamics popups).
    virtual TQVProgramSettings* Settings() { return nullptr; }
    // The transposition catalog of the transpose popup; nil: no rows.
    virtual const TQVTransports* Transports() { return nullptr; }
    // The active document is edit-locked (after the lock message).
    virtual bool DocumentProtected() { return false; }
    // Docked on the Modify tab (true) or floating; and the change of it.
    virtual bool Attached() { return true; }
    virtual void SetAttached(bool attached) {}
    // The tool tabs sit left or right of the main window.
    virtual bool ToolsVertical() { return false; }
    // The program's own interface style.
    virtual bool OwnInterface() { return false; }
    // The palette becomes the active tool.
    virtual void MakeActiveTool() {}
    // A key pressed in the palette (the main form's key handler).
    virtual void KeyDown(int key, Qt::KeyboardModifiers modifiers) {}
    // The floating window follows the palette's preferred size.
    virtual void FitFloating() {}
    // A style popup closed: the help bubble picks its topics again.
    virtual void PopupClosed() {}
};

class TFModify : public QWidget {
public:
    explicit TFModify(TQVModifyHost& host, QWidget* parent = nullptr);
    ~TFModify() override;

    // Lays the buttons out for the palette's place (docked in a row, docked
    // in a vertical tool area or floating as FButtonAlign says).
    void ArrangeButtons();
    // The toggles show the state at the cursor of the active document.
    void UpdateButtons();
    // Docks the palette (Attach button, minimising the floating window).
    void Attach();
    // Flips the floating layout between rows and columns; docked: nothing.
    void Rotate();
    // The client size the current layout needs.
    QSize PreferredSize() const { return {FPreferredWidth, FPreferredHeight}; }

    // A button by its name ("CBMoveUp"); nil when there is none.
    TECCharButton* Button(const std::string& name) const;
    // Every button in layout order.
    const std::vector<TECCharButton*>& Buttons() const { return FButtons; }

    // The press-and-hold timer (100 ms) and one of its ticks; tests tick it
    // themselves instead of waiting.
    QTimer* TClick = nullptr;
    void RepeatTick();
    // A press and a release on a press-and-hold button (what its mouse
    // events run); InDropPart: the press lies on the drop-down part.
    void PressButton(TECCharButton& button, bool inDropPart);
    void ReleaseButton(TECCharButton& button);
    // A click on a drop-down part (opens its popup).
    void DropDownClick(TECCharButton& button);

    // The popups' answers.
    void PitchUpChanged(int value);
    void PitchDownChanged(int value);
    void BarUnionChanged(QWidget* sender);
    void AlignMeasureChanged(QWidget* sender);
    // The measure-alignment popup's values taken (the count held to what
    // the style's code can carry), stored and applied to the cursor's system.
    void TakeAlignMeasure(bool active, int style, float value, int count);

    // The popup open now (nil when closed), for tests and pictures.
    QWidget* OpenPopup() const { return FPopup.data(); }

    // The stored values (ranges held when read and when changed).
    int FButtonAlign = 0;
    int FPitchUp = 1;
    int FPitchDown = 1;
    bool FBarUnionActive = false;
    int FBarUnionCount = 0;
    bool FHorzAlign = false;
    int FHorzAlignStyle = 0;
    float FAlignValue = 3.5f;
    int FAlignMeasureCount = 3;
    // The press-and-hold state.
    TECCharButton* FRepeatButton = nullptr;
    bool FRepeatFired = false;

    // The measure-alignment code of a style and a measure count: 10 + n
    // evenly, 50 + n proportionally, 100 + n by position, the count held to
    // what the style's range leaves; 0 for another style.
    static int AlignCode(int style, int count);
    // The largest measure count a style's code can carry.
    static int MaxAlignCount(int style);

    // The corner panel with Rotate and Attach.
    QWidget* PRotate = nullptr;
    TECCharButton* CBRotate = nullptr;
    TECCharButton* CBAttach = nullptr;
    // The scrolling button panel.
    TECScrollPanel* PClient = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TCommand;
    TECCharButton* MakeButton(const char* name, const char* caption, const char* hint, int group, int dropWidth);
    void MakeButtons();
    void ReadSettings();
    void WriteInt(const char* name, int value);
    void WriteBool(const char* name, bool value);
    // Runs a handler's body; an error goes to the message box, never out of
    // the event.
    void Guard(const std::function<void()>& body);
    // The active editor, after the lock question when Guarded; nil: do nothing.
    TFFileEditor* Editor(bool guarded);
    void RunRepeat(TECCharButton& button);
    void ClickButton(TECCharButton& button);
    void ToggleButton(TECCharButton& button);
    void MeasureAlignStyleClick();
    void PlaceRotate();
    void DrawPitchFace(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect);
    void ShowPopup(QWidget* popup, TECCharButton& under);

    TQVModifyHost& FHost;
    std::unique_ptr<TECImageList> FImages;
    std::vector<TECCharButton*> FButtons;
    std::map<std::string, TECCharButton*> FByName;
    std::map<TECCharButton*, std::function<void(TFFileEditor&)>> FRepeatCommands;
    QPointer<QWidget> FPopup;
    int FPreferredWidth = 64;
    int FPreferredHeight = 64;
};

} // namespace qv
