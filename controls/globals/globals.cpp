/*
 * Keeps the program's shared state in one private object: the folders, the interface style switch,
 * and the hooks for form skins and help. The entry code has to call InitProgramPaths first, since
 * the folders are empty until then. Skin and help requests are passed to whatever hook is
 * installed and do nothing when there is none, so callers need not know who provides them. Popup
 * placement stands apart and works from the widgets and screen it is given.
 */
#include "controls/globals/globals.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <filesystem>

namespace qv {

namespace {

struct TGlobals {
    std::string ProgramFolder;
    std::string ProgramBasePath;
    std::string DocumentsFolder;
    bool OwnInterface = false;
    TQVFormSkinHook FormSkin;
    TQVHelpHooks Help;
};

TGlobals& Globals() {
    // Built on the first call, so other files may use it while their own static objects are being
    // set up.
    static TGlobals globals;
    return globals;
}

} // namespace

const std::string& ProgramFolder() {
    return Globals().ProgramFolder;
}
const std::string& ProgramBasePath() {
    return Globals().ProgramBasePath;
}
const std::string& DocumentsFolder() {
    return Globals().DocumentsFolder;
}

void InitProgramPaths(const std::string& executablePath) {
    // A relative path is resolved against the current directory, so this must run before that
    // directory changes. "/opt/app/bin/../qv.x" gives the folder "/opt/app/" and the base path
    // "/opt/app/qv".
    const std::filesystem::path path = std::filesystem::absolute(executablePath).lexically_normal();
    std::string folder = path.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    TGlobals& g = Globals();
    g.ProgramFolder = folder;
    g.ProgramBasePath = (path.parent_path() / path.stem()).string();
    g.DocumentsFolder = GetMyDocumentsPath();
}

std::string GetMyDocumentsPath() {
    std::string folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    // Stopping at one character keeps the root "/" intact, and an empty answer skips the loop.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool OwnInterfaceStyle() {
    return Globals().OwnInterface;
}
void SetOwnInterfaceStyle(bool value) {
    Globals().OwnInterface = value;
}

TECFormDesigner* ApplyFormSkin(QWidget* form, int kind) {
    const TGlobals& g = Globals();
    if (!g.OwnInterface || kind < 0 || kind > 4 || !form || !g.FormSkin) return nullptr;
    return g.FormSkin(form, kind);
}

void SetFormSkinHook(TQVFormSkinHook hook) {
    Globals().FormSkin = std::move(hook);
}

// The form's size is read here, so it must be final before the call. Take a screen of 1024 x 768,
// a control 20 high whose lower left corner is at (900, 700), and a form of 200 x 100: left
// becomes 824, and as 800 reaches 748, top becomes 700 - 20 - 100 = 580.
void PlacePopupForm(QWidget* control, QWidget* form) {
    if (!control || !form) return;
    QRect screen(0, 0, 1024, 768);
    if (const QScreen* s = control->screen())
        screen = s->availableGeometry();
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    const QPoint p = control->mapToGlobal(QPoint(0, control->height()));
    // Computed by hand because QRect::right() lies one pixel short of x + width.
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    int left = p.x();
    if (left + form->width() > right) left = right - form->width();
    int top = p.y();
    if (top + form->height() >= bottom - 20) {
        top = p.y() - control->height() - form->height();
        if (top <= screen.y()) top = screen.y();
    }
    // A form wider than the screen would get a left before the screen's edge; the near edge wins.
    form->move(std::max(left, screen.x()), std::max(top, screen.y()));
}

void ShowHelpTopic(const std::string& topic) {
    if (const auto& hook = Globals().Help.ShowHelpTopic) hook(topic);
}

void ShowHelperTopics(const std::vector<std::string>& topics, bool show, int left, int top, int width,
                      int height) {
    if (const auto& hook = Globals().Help.ShowHelperTopics) hook(topics, show, left, top, width, height);
}

void SetHelpHooks(TQVHelpHooks hooks) {
    Globals().Help = std::move(hooks);
}

void SetShowHelpTopicHook(std::function<void(const std::string& topic)> hook) {
    Globals().Help.ShowHelpTopic = std::move(hook);
}

void SetShowHelperTopicsHook(decltype(TQVHelpHooks::ShowHelperTopics) hook) {
    Globals().Help.ShowHelperTopics = std::move(hook);
}

bool LoadHtmlHelp() {
    std::error_code error;
    const std::string& folder = Globals().ProgramFolder;
    // The error_code overload answers false instead of throwing. Without the test for an empty
    // folder, the path would be looked up in the current directory.
    return !folder.empty() && std::filesystem::is_regular_file(folder + "Help/ENU/Introduction.htm", error);
}
void UnloadHtmlHelp() {}

} // namespace qv
