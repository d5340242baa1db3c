// The interface language of the editor: the nine languages and their
// commands, the language chosen at the first start, the names of the
// language-dependent files, and the switch that re-localises the program.
#pragma once

#include <QMetaObject>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <string_view>

class QAction;
class QObject;

namespace qv {

class TECLanguage;

// One language of the Service menu: its action (also its menu item: the
// action is what the menu shows) and its code.
struct TQVInterfaceLanguage {
    const char* Action;
    const char* Code;
    // The caption until a language file gives another.
    const char* Caption;
};

// In the order of the Service menu.
inline constexpr std::array<TQVInterfaceLanguage, 9> InterfaceLanguages = {{
    {"AEnglish", "ENU", "English"},
    {"ADeutsch", "DEU", "German"},
    {"AFrench", "FRA", "French"},
    {"AItalian", "ITA", "Italian"},
    {"ARussian", "RUS", "Russian"},
    {"AUkranian", "UKR", "Ukrainian"},
    {"APolish", "PLK", "Polish"},
    {"ASpanish", "ESP", "Spanish"},
    {"ADanish", "DAN", "Danish"},
}};

// Whether `code` is one of the nine, ignoring case.
bool IsInterfaceLanguage(std::string_view code);

// The language of the first start: the first of Russian, German, French,
// Italian, Ukrainian, Polish, Spanish and Danish that the desktop's user
// interface languages (QLocale::system().uiLanguages(), "de-DE" and the
// like; the first 64 are looked at) name, whatever the country; else "ENU".
std::string DefaultInterfaceLanguage(const QStringList& uiLanguages);
// The code to start with: the stored one (in upper case) when it is one of
// the nine, else the default above.
std::string StartInterfaceLanguage(std::string_view stored, const QStringList& uiLanguages);

// The families of language-dependent files in the program folder.
enum class TQVLanguageFamily {
    HtmlHelp,        // Quavertone7.CODE.chm
    HelperContainer, // Quavertone7.CODE.xcf: the help bubble's pages
    HelpPanel,       // HotKeys.CODE.xcf: the help panel's pages
    TutorialPage,    // Teacher/PAGE.CODE.xcf
    NewsFeed,        // News/tessaline_news_CODE.rss
    Examples,        // DemoFiles/Examples.CODE.sfd
    QuickTour,       // QuickTour/English|Russian|Deutsch/Tour1.html
};

// The file of `code` in `programFolder`, or the family's fallback when that
// file is missing (Russian for Ukrainian help, else English; the news
// without a code); the fallback is not checked. `page` names the tutorial
// page. Codes compare exactly, those of tutorial pages ignoring case.
std::string LanguageFileName(TQVLanguageFamily family, std::string_view code,
                             const std::string& programFolder, std::string_view page = {});

// Switching the interface language: the nine checkable commands, which
// mark the current language (checked and underlined), and what follows a
// change. What the main form does on a change beyond this (menu bar, news
// button, help bubble and panel, the stored setting) goes through the hooks.
class TQVLanguageSwitch {
public:
    // The nine actions become children of `owner` (the main form), named
    // AEnglish ... ADanish; their captions come from the owner's record.
    // The switch handles `language`'s OnLanguageChange while it lives.
    TQVLanguageSwitch(TECLanguage& language, QObject* owner, std::string programFolder);
    ~TQVLanguageSwitch();
    TQVLanguageSwitch(const TQVLanguageSwitch&) = delete;
    TQVLanguageSwitch& operator=(const TQVLanguageSwitch&) = delete;

    const std::array<QAction*, 9>& Actions() const { return FActions; }
    QAction* Action(std::string_view code) const;

    // Whether a language is offered: English always, any other when its
    // language file is there and can be read (looked at on every call).
    bool Offered(const std::string& code) const;
    // Marks `code`'s command, sets the language (a code that differs
    // ignoring case reloads and re-applies every form and runs the change
    // steps) and reports the language now in force to OnStoreLanguage. A
    // language that is not offered changes nothing: the one in force is
    // marked and stored again.
    void SetProgramLanguage(const std::string& code);
    // At start: loads and applies English, then `code` (English when
    // `code` is not offered), without a change event; then marks it and
    // sets the commands whose presence depends on it.
    void Start(const std::string& code);

    // The help bubble command: shown when the program folder holds the help
    // bubble's container of the language, or the English one.
    bool HelperVisible() const { return FHelperVisible; }
    // The textbooks link: shown for "RUS" and "UKR".
    bool OpenBookVisible() const { return FOpenBookVisible; }

    // The code to store as the setting Tools\Language, after every switch.
    std::function<void(const std::string& code)> OnStoreLanguage;
    // The change steps of what the main form builds; a hook left empty is
    // what does not exist (no help bubble: none of its steps).
    std::function<void()> OnRepaintMenuBar;
    std::function<void()> OnUpdateNewsButton;
    std::function<void()> OnReloadHelper;
    std::function<void()> OnLoadHelpPanel;
    std::function<void()> OnRepaintHelper;
    std::function<void(bool visible)> OnHelperVisible;
    std::function<void(bool visible)> OnOpenBookVisible;

private:
    // After the language really changed and every form was applied.
    void LanguageChanged();
    void ShowHelper(const std::string& code);
    void ShowOpenBook(const std::string& code);

    TECLanguage& FLanguage;
    std::string FProgramFolder;
    std::array<QAction*, 9> FActions{};
    std::array<QMetaObject::Connection, 9> FConnections;
    bool FHelperVisible = false;
    bool FOpenBookVisible = false;
};

} // namespace qv
