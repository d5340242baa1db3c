// The window that loads and holds one catalog entry's plug-in and shows the
// plug-in's own editor. It exists from the first time the plug-in is needed
// until the program ends; closing it only hides it.
#pragma once

#include <QWidget>

namespace qv {

class TQVPlugIn;
class TQVVSTDescription;

class TFVSTEditor : public QWidget {
public:
    explicit TFVSTEditor(QWidget* parent = nullptr);
    // Clears the entry's Editor, closes the editor and the plug-in and frees it.
    ~TFVSTEditor() override;

    // Binds the window to the entry and opens its plug-in (the loaded one of
    // the same URI, or a new one). A plug-in that cannot be opened raises
    // EQVError; it stays inactive.
    void Attach(TQVVSTDescription* entry);
    // Opens the plug-in's editor inside the window, sized as it asks.
    void ShowEditor();

    TQVVSTDescription* Entry() const { return FEntry; }
    TQVPlugIn* PlugIn() const { return FPlugIn; }

private:
    TQVVSTDescription* FEntry = nullptr;
    TQVPlugIn* FPlugIn = nullptr;
};

// Creates a window without owner for the entry when it has none.
TFVSTEditor* EnsureVSTEditor(TQVVSTDescription* entry);

} // namespace qv
