// The interface language: the choice at the first start, the names of the
// language-dependent files, and the switch with its nine commands.
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "tests/controls/languagefiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

#include <fstream>

using namespace qv;
using qvtest::TLanguageFolder;

// The choice goes by the program's own table, not by the desktop's order of preference: each
// language of the table is looked for in the whole list, and the first one found wins. If none is
// found, the answer is English.
TEST(InterfaceLanguage, TheFirstStartFollowsTheDesktopsLanguagesInTheTablesOrder) {
    struct Case {
        QStringList languages;
        const char* code;
    };
    QStringList many;
    // These fill the 64 places that are looked at, so the "ru" added in the last case is the 65th
    // and has no effect.
    for (int i = 0; i < 64; ++i)
        many << "en-US";
    // A region may follow after a hyphen or an underscore, or be absent, and does not matter:
    // de-AT and de both give DEU. Portuguese is not among the nine, so pt-BR is passed over.
    const Case cases[] = {
        {{"ru-RU", "de-DE"}, "RUS"},
        {{"de-DE", "ru-RU"}, "RUS"}, // Russian is looked for first
        {{"en-US", "ru"}, "RUS"},
        {{"de", "fr-FR"}, "DEU"},
        {{"fr-CA", "it_IT"}, "FRA"},
        {{"it"}, "ITA"},
        {{"uk-UA"}, "UKR"},
        {{"pl-PL"}, "PLK"},
        {{"es-MX"}, "ESP"},
        {{"da_DK"}, "DAN"},
        {{"de-AT"}, "DEU"},
        {{"pt-BR", "en-GB"}, "ENU"},
        {{"EN"}, "ENU"},
        {{"rus", "ru_"}, "RUS"},
        {{}, "ENU"},
        {many + QStringList{"ru"}, "ENU"}, // only the first 64 count
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultInterfaceLanguage(c.languages), c.code) << c.languages.join(",").toStdString();
    // A stored code decides when it is one of the nine.
    EXPECT_EQ(StartInterfaceLanguage("PLK", {"de"}), "PLK");
    // A stored code is matched in any case and returned in upper case, while an unknown one such
    // as XYZ leaves the choice to the desktop's list.
    EXPECT_EQ(StartInterfaceLanguage("rus", {"de"}), "RUS");
    EXPECT_EQ(StartInterfaceLanguage("XYZ", {"de", "fr"}), "DEU");
    EXPECT_EQ(StartInterfaceLanguage("", {"pt"}), "ENU");
    EXPECT_TRUE(IsInterfaceLanguage("dan"));
    EXPECT_FALSE(IsInterfaceLanguage("ENG"));
}

TEST(InterfaceLanguage, LanguageFilesFallBackByFamily) {
    TLanguageFolder program;
    const std::string folder = program.Folder().string();
    // Only these files exist at first. Several names expected below, such as Quavertone7.RUS.chm,
    // belong to no file: a fallback name is returned whether or not its file is there.
    for (const char* file : {"Quavertone7.DEU.chm", "HotKeys.FRA.xcf", "News/tessaline_news_RUS.rss",
                             "Teacher/Lesson1.ita.xcf", "DemoFiles/Examples.ESP.sfd"}) {
        std::filesystem::create_directories((program.Folder() / file).parent_path());
        std::ofstream(program.Folder() / file) << "x";
    }
    using F = TQVLanguageFamily;
    struct Case {
        F family;
        const char* code;
        const char* page;
        const char* file;
    };
    // Ukrainian shows how the families differ: help, helper, help panel and tutorial fall back to
    // Russian, the news feed to the name without a code, the examples to English. Tutorial pages
    // keep the case of a code they match, as in "ita", and write their fallbacks in lower case.
    const Case cases[] = {
        {F::HtmlHelp, "DEU", "", "Quavertone7.DEU.chm"},
        {F::HtmlHelp, "UKR", "", "Quavertone7.RUS.chm"},
        {F::HtmlHelp, "FRA", "", "Quavertone7.ENU.chm"},
        {F::HtmlHelp, "ukr", "", "Quavertone7.ENU.chm"}, // exact, upper case
        {F::HelperContainer, "UKR", "", "Quavertone7.RUS.xcf"},
        {F::HelperContainer, "DEU", "", "Quavertone7.ENU.xcf"},
        {F::HelpPanel, "FRA", "", "HotKeys.FRA.xcf"},
        {F::HelpPanel, "UKR", "", "HotKeys.RUS.xcf"},
        {F::HelpPanel, "PLK", "", "HotKeys.ENU.xcf"},
        {F::TutorialPage, "ita", "Lesson1", "Teacher/Lesson1.ita.xcf"},
        {F::TutorialPage, "Ukr", "Lesson1", "Teacher/Lesson1.rus.xcf"},
        {F::TutorialPage, "DEU", "Lesson1", "Teacher/Lesson1.enu.xcf"},
        {F::NewsFeed, "RUS", "", "News/tessaline_news_RUS.rss"},
        {F::NewsFeed, "UKR", "", "News/tessaline_news.rss"},
        {F::Examples, "ESP", "", "DemoFiles/Examples.ESP.sfd"},
        {F::Examples, "UKR", "", "DemoFiles/Examples.ENU.sfd"},
        {F::QuickTour, "RUS", "", "QuickTour/English/Tour1.html"}, // Russian's is missing
        {F::QuickTour, "DAN", "", "QuickTour/English/Tour1.html"},
    };
    // Only the tutorial family has a page; the others get an empty one.
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFileName(c.family, c.code, folder, c.page), folder + "/" + c.file) << c.file;
    // Made only after the table has been checked. The German tour is used once its page exists,
    // where Russian without one got the English tour.
    std::filesystem::create_directories(program.Folder() / "QuickTour/Deutsch");
    std::ofstream(program.Folder() / "QuickTour/Deutsch/Tour1.html") << "x";
    // The folder is given with a slash at its end here, and the result must not hold two.
    EXPECT_EQ(LanguageFileName(F::QuickTour, "DEU", folder + "/"), folder + "/QuickTour/Deutsch/Tour1.html");
}

namespace {

// The main form as the switch sees it: its language, its record's captions
// for the nine commands, and the hooks counted.
struct LanguageSwitch : ::testing::Test {
    // Writes files for three of the nine languages, so the other six have none unless a test adds
    // one. The hooks are set before any test calls Start, so they also record what the start
    // itself reports.
    LanguageSwitch() {
        Files.Write("ENU", "[FProgramModule]\nAEnglish.Caption=English\n#13=Quavertone\n");
        Files.Write("RUS", "[FProgramModule]\n#13=Quavertone RUS\n");
        Files.Write("UKR", "[FProgramModule]\n#13=Quavertone UKR\n");
        // The name equals the key of the record in the files above, and nothing else in the
        // fixture ties the form to that record.
        MainForm.setObjectName("FProgramModule");
        Component = new TECFormLanguage(&MainForm);
        Component->SetExLanguage("ENU");
        Switch.OnStoreLanguage = [this](const std::string& code) { Stored.push_back(code); };
        Switch.OnRepaintMenuBar = [this] { ++Changes; };
        Switch.OnHelperVisible = [this](bool visible) { HelperShown = visible; };
        Switch.OnOpenBookVisible = [this](bool visible) { OpenBookShown = visible; };
    }
    // The count alone would accept a mark on the wrong command, and the check of `code` alone
    // would miss a second mark left from the language before. The underline must follow the check
    // mark on every command.
    void ExpectOneMarked(const char* code) {
        int checked = 0;
        for (QAction* action : Switch.Actions()) {
            checked += action->isChecked();
            EXPECT_EQ(action->font().underline(), action->isChecked()) << action->objectName().toStdString();
        }
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(Switch.Action(code)->isChecked()) << code;
    }
    // Takes a whole file name, unlike Files.Write, which takes a code. The content does not matter
    // where only the file's presence is tested.
    void Touch(const char* file) { std::ofstream(Files.Folder() / file) << "x"; }

    // The order of these members matters. They are built from top to bottom, and Language and
    // Switch take their paths from Files and refer to MainForm. They are destroyed in reverse, so
    // the folder is removed after everything that uses it.
    TLanguageFolder Files;
    QWidget MainForm;
    TECLanguage Language{&MainForm, Files.BasePath()};
    TECFormLanguage* Component = nullptr;
    TQVLanguageSwitch Switch{Language, &MainForm, Files.Folder().string()};
    std::vector<std::string> Stored;
    // Counts the calls of the repaint hook, which a switch to another language makes and the start
    // does not.
    int Changes = 0;
    bool HelperShown = false;
    bool OpenBookShown = false;
};

} // namespace

TEST_F(LanguageSwitch, StartLoadsWithoutAChangeAndStoresTheCode) {
    Switch.Start("RUS");
    // The language is loaded and its code stored, yet the menu bar is not asked to repaint.
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Stored, std::vector<std::string>{"RUS"});
    EXPECT_EQ(Component->GetLanguageString(13), "Quavertone RUS");
    ExpectOneMarked("RUS");
    // The flag began as false, so the start must have called this hook. The helper stays hidden
    // because the folder holds no container.
    EXPECT_TRUE(OpenBookShown);
    EXPECT_FALSE(HelperShown);
}

// A language without its file (or with one that is no language file) is
// not offered: the start takes English, a switch to it keeps the language
// in force.
TEST_F(LanguageSwitch, ALanguageWithoutItsFileIsNotOffered) {
    // DEU has no file at all, and FRA has one that the reader refuses. Both must count as not
    // offered.
    Files.WriteBytes("FRA", "not a language file");
    for (const char* code : {"DEU", "FRA"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Switch.Offered(code));
    }
    EXPECT_TRUE(Switch.Offered("RUS"));
    EXPECT_TRUE(Switch.Offered("ENU"));
    Switch.Start("DEU");
    EXPECT_EQ(Language.GetLanguage(), "ENU");
    EXPECT_EQ(Component->GetLanguageString(13), "Quavertone");
    // The code stored is that of the language really taken, not the one asked for.
    EXPECT_EQ(Stored, std::vector<std::string>{"ENU"});
    ExpectOneMarked("ENU");
    EXPECT_EQ(Changes, 0);
    // Leaves English first, so that the refused switch below can be told from a fall back to
    // English.
    Switch.SetProgramLanguage("RUS");
    Switch.Action("FRA")->trigger();
    EXPECT_EQ(Language.GetLanguage(), "RUS");
    EXPECT_EQ(Component->GetLanguageString(13), "Quavertone RUS");
    EXPECT_EQ(Stored.back(), "RUS");
    ExpectOneMarked("RUS");
}

TEST_F(LanguageSwitch, EverySwitchMarksOneCommandAndStoresTheCode) {
    Switch.Start("ENU");
    // ENU comes twice, each time after another language, so a mark that is not taken off the
    // previous command would be found.
    for (const char* code : {"RUS", "ENU", "UKR", "ENU"}) {
        Switch.SetProgramLanguage(code);
        ExpectOneMarked(code);
        EXPECT_EQ(Stored.back(), code);
    }
    // A command of the menu does the same.
    Switch.Action("UKR")->trigger();
    // The loop ended on ENU, so the command made a real change.
    ExpectOneMarked("UKR");
    EXPECT_EQ(Language.GetLanguage(), "UKR");
    EXPECT_EQ(Component->GetLanguageString(13), "Quavertone UKR");
}

TEST_F(LanguageSwitch, TheCurrentLanguageAgainReloadsNothingButIsStored) {
    Switch.Start("ENU");
    Switch.SetProgramLanguage("RUS");
    const int changes = Changes;
    // The new text on disk would show up in the string below if the second switch read the file
    // again.
    Files.Write("RUS", "[FProgramModule]\n#13=changed on disk\n");
    Switch.SetProgramLanguage("RUS");
    EXPECT_EQ(Changes, changes);
    EXPECT_EQ(Component->GetLanguageString(13), "Quavertone RUS");
    // The repeated switch skips the loading but still stores, so RUS stands twice.
    EXPECT_EQ(Stored, (std::vector<std::string>{"ENU", "RUS", "RUS"}));
    ExpectOneMarked("RUS");
}

TEST_F(LanguageSwitch, TheTextbooksLinkFollowsRussianAndUkrainian) {
    Switch.Start("ENU");
    EXPECT_FALSE(OpenBookShown);
    // Each step turns the link the other way, so a hook that is not called leaves the old value
    // and fails the check.
    for (const auto& [code, shown] : std::vector<std::pair<const char*, bool>>{
             {"RUS", true}, {"ENU", false}, {"UKR", true}, {"ENU", false}}) {
        Switch.SetProgramLanguage(code);
        EXPECT_EQ(OpenBookShown, shown) << code;
        // The query must agree with what the hook was last told.
        EXPECT_EQ(Switch.OpenBookVisible(), shown) << code;
    }
}

TEST_F(LanguageSwitch, TheHelperCommandNeedsTheLanguagesOrTheEnglishContainer) {
    Touch("Quavertone7.RUS.xcf");
    Switch.Start("ENU");
    // The container in the folder is Russian, which is no help to English.
    EXPECT_FALSE(HelperShown);
    // Ukrainian with only the Russian container: hidden.
    Switch.SetProgramLanguage("UKR");
    // The Russian container does not count for Ukrainian here, although LanguageFileName falls
    // back to it for the helper's file name.
    EXPECT_FALSE(HelperShown);
    Switch.SetProgramLanguage("RUS");
    EXPECT_TRUE(HelperShown);
    Touch("Quavertone7.ENU.xcf");
    // The folder is looked at again on a switch, so a container added while the program runs is
    // noticed. Ukrainian has none of its own and is served by the English one.
    Switch.SetProgramLanguage("UKR");
    EXPECT_TRUE(HelperShown);
    EXPECT_TRUE(Switch.HelperVisible());
}

// The main form's record in the English file names the nine commands.
TEST(InterfaceLanguage, TheEnglishFileCaptionsTheNineCommands) {
    // Unlike the fixture, this test reads the English file that the build wrote, so it depends on
    // the build's output in the program folder.
    QWidget mainForm;
    TECLanguage language(&mainForm, QV_PROGRAM_DIR "/Quavertone7");
    TECFormLanguage* component = CreateFormLanguage(&mainForm, "FProgramModule");
    TQVLanguageSwitch languageSwitch(language, &mainForm, QV_PROGRAM_DIR);
    // Start comes before Loaded, so English is already in force when the component is told that
    // its form is complete. The captions are checked only after both.
    languageSwitch.Start("ENU");
    component->Loaded();
    // Every command must have some caption; two are then compared word for word, so captions given
    // to the wrong commands have a chance to show.
    for (const TQVInterfaceLanguage& interfaceLanguage : InterfaceLanguages)
        EXPECT_FALSE(languageSwitch.Action(interfaceLanguage.Code)->text().isEmpty())
            << interfaceLanguage.Code;
    EXPECT_EQ(languageSwitch.Action("DEU")->text().toStdString(), "German");
    EXPECT_EQ(languageSwitch.Action("UKR")->text().toStdString(), "Ukrainian");
    EXPECT_EQ(component->GetLanguageString(13), "Quavertone");
}
