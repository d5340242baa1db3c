// What the device dialogs ask of the rest of the program: the message box,
// help, the form skin, nested modal dialogs, the SoundFont file dialog, the
// plug-in picker and the web browser. Each has a default that works alone;
// the shell replaces them with its own, tests with answers of their own.
// Also the dialogs' stored window rectangles and their numbered texts.
#pragma once

#include <functional>
#include <string>

class QDialog;
class QUrl;
class QWidget;

namespace qv {

class TQVVSTDescription;

struct TQVDialogServices {
    // A question with the buttons Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const std::string& caption, const std::string& text)> Ask;
    // A warning with the button Ok.
    std::function<void(QWidget* parent, const std::string& caption, const std::string& text)> Warn;
    // Opens a topic of the program's help ("Devices", "ChooseDevice").
    std::function<void(const std::string& topic)> ShowHelpTopic;
    // Gives a form the program's own skin: kind 0 the normal dialog skin.
    std::function<void(QWidget* form, int kind)> ApplyFormSkin;
    // Runs a dialog modally and returns its result.
    std::function<int(QDialog& dialog)> Exec;
    // The SoundFont file dialog: the first chosen file, empty on Cancel.
    std::function<std::string(QWidget* parent, const std::string& current)> ChooseSoundFont;
    // The plug-in list as a picker (`current` preselected); nil on Cancel.
    std::function<TQVVSTDescription*(QWidget* parent, TQVVSTDescription* current)> SelectPlugIn;
    // Opens a web page with the desktop's browser.
    std::function<void(const QUrl& url)> OpenUrl;
};

// The program's services; a dialog copies them when it is made.
TQVDialogServices& DialogServices();
// Runs a dialog modally through the services' Exec (the dialog's own exec()
// when Exec was emptied) and returns its result.
int ExecDialog(QDialog& dialog);

// The stored window rectangles ("left,top,width,height", empty when none),
// one per dialog section; the shell reads and writes them with its settings.
struct TQVDeviceDialogSettings {
    std::string DeviceListBounds;       // section "TFDeviceList"; read only
    std::string DevicePropertiesBounds; // section "TFDeviceProperties"
    std::string ChooseDeviceBounds;     // section "TFChooseDevice"; read only
};
TQVDeviceDialogSettings& DeviceDialogSettings();

// Places a window by a stored "left,top,width,height": with `moveIntoScreen`
// a rectangle lying wholly left of or above the screen comes back to 0; the
// left edge stays within -20 and the top edge within 0 of the screen and both
// at least 20 pixels inside its far edges. The size is taken too when
// `withSize` (and positive). A value that is not four integers is passed over.
void RestoreBounds(QWidget& window, const std::string& value, bool withSize, bool moveIntoScreen = true);
// The window's rectangle as RestoreBounds reads it.
std::string WindowBounds(const QWidget& window);

// The texts of the device list dialog by number (record "FDeviceList").
enum TQVDeviceListText : int {
    dlDeleteCaption = 0,    // caption of both delete questions
    dlDeleteDevice = 1,     // "%s": the device's name
    dlDeleteInstrument = 2, // "%s": the instrument's file
    dlBank = 3,             // the instrument grid's titles
    dlTembr = 4,
    dlFile = 5,
    dlNameExists = 6,       // "%s": the refused name
    dlFontsAddress = 7,     // the web page that offers SoundFonts
    dlAddCaption = 8,       // captions of the refused-name message
    dlEditCaption = 9,
    dlFontMissing = 10,     // "%s": the missing SoundFont files
};
std::string DeviceListText(int number);
// The web page that offers SoundFonts (empty hides the button).
std::string SoundFontsAddress();

// The texts of the row and channel chooser by number (record
// "FChooseDevice"): 0 the channel buttons' hint.
std::string ChooseDeviceText(int number);

} // namespace qv
