// What every form of the program shares: its folders, the choice of the
// program's own window skins, the placing of popup windows under the control
// that opened them, and the help hooks every library calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qv {

class TECFormDesigner;

// --- folders (set once by the program's entry) ----------------------------------

// The program's folder with a trailing '/', the program's path without its
// extension (the base of its language, help and manual files), and the
// user's documents folder without a trailing '/'.
const std::string& ProgramFolder();
const std::string& ProgramBasePath();
const std::string& DocumentsFolder();
// Sets the three from the path of the running program.
void InitProgramPaths(const std::string& executablePath);

// The user's documents folder, without a trailing '/'; empty when unknown.
std::string GetMyDocumentsPath();

// --- form skins -------------------------------------------------------------------

// The program's own interface style (Tools\OwnInterface), kept here by the
// program settings for every form that is made.
bool OwnInterfaceStyle();
void SetOwnInterfaceStyle(bool value);

// Gives a form the skin of a kind: 0 normal dialogs, 1 the main window, 2
// small popups, 3 tool windows, 4 the fifth skin. The skin's designer, or
// nil when the own interface style is off, the kind is none of these or no
// skin is installed.
TECFormDesigner* ApplyFormSkin(QWidget* form, int kind);
// The control library's skins (kind 0..4, the own style on).
using TQVFormSkinHook = std::function<TECFormDesigner*(QWidget* form, int kind)>;
void SetFormSkinHook(TQVFormSkinHook hook);

// --- popups ---------------------------------------------------------------------

// Moves Form below Control, on the available rectangle of Control's screen:
// left-aligned with the control, or against the right edge when it would
// pass it; above the control when it would come within 20 pixels of the
// bottom; never past the top or left edge.
void PlacePopupForm(QWidget* control, QWidget* form);

// --- help -----------------------------------------------------------------------

// Opens a topic of the program's help.
void ShowHelpTopic(const std::string& topic);
// Shows the help bubble with topics beside the rectangle of the form that
// asks (a left of -1000 or less leaves the bubble where it is).
void ShowHelperTopics(const std::vector<std::string>& topics, bool show, int left, int top, int width,
                      int height);

struct TQVHelpHooks {
    std::function<void(const std::string& topic)> ShowHelpTopic;
    std::function<void(const std::vector<std::string>& topics, bool show, int left, int top, int width,
                       int height)>
        ShowHelperTopics;
};
void SetHelpHooks(TQVHelpHooks hooks);
// Each view of the help sets its own hook and leaves the other as it is.
void SetShowHelpTopicHook(std::function<void(const std::string& topic)> hook);
void SetShowHelperTopicsHook(decltype(TQVHelpHooks::ShowHelperTopics) hook);

// The program's help is its tree of pages, Help/<code>/, in the program
// folder: available when the English tree (Help/ENU/Introduction.htm) is
// there. Nothing is loaded or freed.
bool LoadHtmlHelp();
void UnloadHtmlHelp();

} // namespace qv
