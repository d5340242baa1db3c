// What the plug-in windows and the plug-in list dialogs need of the rest of
// the program: the message box, the form skin, modal runs, the own-device list,
// the window rectangles they keep ("Bounds") and their numbered texts. The
// shell replaces the hooks; tests answer them.
#pragma once

#include "controls/messageblock.h"
#include "platform/base/formattext.h"
#include "playback/dialogs/dialogservices.h"

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace qv {

class TQVDevices;
class TQVPlugIn;

// The message box's pictures, buttons and modal results.
enum TQVMessageIcon : int { miWarning = 0, miQuestion = 1 };
using TQVMessageButton = TMessageBlockFlag;
using TQVModalResult = TMessageBlockResult;

struct TQVVSTFormHooks {
    // The program's modal message box: returns the modal result of the button
    // chosen. Empty: a QMessageBox.
    std::function<int(const std::string& caption, const std::string& text, int icon, int buttons)> MessageBox;
    // Gives a form the program's window skin (kind 0 dialogs, 3 tool windows).
    std::function<void(QWidget* form, int kind)> ApplyFormSkin;
    // Runs a dialog modally and gives its result (QDialog::Accepted or
    // Rejected). Empty: QDialog::exec.
    std::function<int(QDialog& dialog)> ExecDialog;
    // Asks for a plug-in bundle folder, starting at `start`; empty when none
    // is chosen. Empty hook: a folder dialog.
    std::function<std::string(QWidget* parent, const std::string& start)> ChooseBundleFolder;
    // Called when the list dialog closes with the catalog modified: the shell
    // rebuilds its plug-in menu.
    std::function<void()> CatalogChanged;
    // A window opened its plug-in (the plug-in output sizes its buffers for
    // it).
    std::function<void(TQVPlugIn& plugIn)> PlugInOpened;
    // Whether plug-in editors (X11 windows) can be embedded in the program's
    // windows. Empty: when the application runs on X11 (XWayland under
    // Wayland).
    std::function<bool()> CanEmbedEditors;
    // The own-device list asked before a catalog entry is removed; nil none.
    TQVDevices* Devices = nullptr;
};

TQVVSTFormHooks& VSTFormHooks();

// The window rectangles, each "left,top,width,height" as the settings keep
// the value "Bounds" of the sections VSTEditor, VSTList and VSTProperies;
// empty when never written. The shell loads them at start and stores them
// when OnWrite reports a change.
struct TQVVSTFormSettings {
    std::string VSTEditorBounds;
    std::string VSTListBounds;
    std::string VSTProperiesBounds;
    std::function<void(const std::string& section, const std::string& bounds)> OnWrite;
};

TQVVSTFormSettings& VSTFormSettings();

// --- helpers of the forms (window rectangles: RestoreBounds, WindowBounds;
// texts: FormatText) ---
int VSTMessageBox(const std::string& caption, const std::string& text, int icon, int buttons);
void VSTApplyFormSkin(QWidget* form, int kind);
int VSTExecDialog(QDialog& dialog);

// Stores the window's rectangle in `field` (the section's value) and tells the shell.
void WriteVSTBounds(const std::string& section, std::string& field, const QWidget& form);

// The numbered texts of the plug-in list (record "FVSTList": 0 caption of
// its messages, 1 the removal question for one entry with its name, 2 for
// several, 5 an entry a device uses with the entry's and the device's names)
// and of the entry dialog ("FVSTProperies": 1 the missing fields, 2 that
// message's caption, 3 and 4 the caption and text of a folder without a
// plug-in, 6 the title of the folder chooser).
std::string VSTListText(int number);
std::string VSTProperiesText(int number);

} // namespace qv
