// The window that loads and holds one catalog entry's plug-in and shows the
// plug-in's own editor. It exists from the first time the plug-in is needed
// until the program ends; closing it only hides it.
#pragma once

#include <QTimer>
#include <QWidget>

namespace qv {

class TQVPlugIn;
class TQVVST;
class TQVVSTDescription;

class TFVSTEditor : public QWidget {
public:
    // A tool window on top of the others, at the place it was last left.
    explicit TFVSTEditor(QWidget* parent = nullptr);
    // Writes the window's place, clears the entry's Editor, closes the editor
    // and the plug-in and frees it (unless another window holds the same one).
    ~TFVSTEditor() override;

    // Binds the window to the entry and opens its plug-in (the loaded one of
    // the same URI, or a new one). A plug-in that cannot be opened raises
    // EQVError; it stays inactive.
    void Attach(TQVVSTDescription* entry);
    // Opens the plug-in's editor inside the window, sized as it asks, and
    // keeps it running. Without an editor (none, no X11 display, plug-in not
    // open) the window stays empty.
    void ShowEditor();

    TQVVSTDescription* Entry() const { return FEntry; }
    TQVPlugIn* PlugIn() const { return FPlugIn; }
    // Whether the plug-in's editor is open in this window.
    bool EditorOpen() const;
    // The editor's idle timer (running while the editor is open here).
    const QTimer& IdleTimer() const { return FIdleTimer; }

private:
    // Closes the editor, then closes and frees the plug-in unless another
    // window holds it.
    void ReleasePlugIn();

    TQVVSTDescription* FEntry = nullptr;
    TQVPlugIn* FPlugIn = nullptr;
    // Set while the plug-in's editor is embedded in this window.
    bool FOwnsEditor = false;
    // The editor's idle calls, every 30 ms while it is open.
    QTimer FIdleTimer;
};

// Creates a window without owner for the entry when it has none; gives the
// entry's window (nil for a nil entry). A plug-in that cannot be opened
// raises EQVError; the window is kept.
TFVSTEditor* EnsureVSTEditor(TQVVSTDescription* entry);

// Frees the entry's window and with it its plug-in; nothing when it has none.
void FreeVSTEditor(TQVVSTDescription* entry);
// Frees the windows of every catalog entry (the program's end, before the
// catalog goes).
void FreeVSTEditors(TQVVST& catalog);

} // namespace qv
