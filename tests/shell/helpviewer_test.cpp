// The help containers packed from authored pages, the help viewer and the
// help hooks.
#include "apps/helppack/helppack.h"
#include "controls/globals/globals.h"
#include "controls/help/helpcontainer.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menuitem.h"
#include "editor/shell/helpviewer.h"
#include "platform/base/exception.h"
#include "playback/dialogs/dialogservices.h"
#include "tests/shell/shellfixture.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace qv;

// Follows the help from authored pages to the screen: a folder is packed into a container and read
// back, a viewer shows the pages of a help tree, and the main form's commands open topics, the
// tour, web links and the book viewer. WriteText lays out pages in temporary folders, creating
// parent folders as needed. Tests that follow web links or start programs put recorders in place
// of the OpenUrl and StartProgram callbacks, so that the request is checked and nothing is
// launched. Form tests that need another program folder set ProgramDir before MakeForm.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Folds both failures, an unknown name and a record that does not read as Ok, into one marker
// text, so a failed comparison prints something readable. The view does not own its characters, so
// they are copied into the result.
std::string PageText(const THelpContainer& container, std::string_view name) {
    std::string_view markup;
    const int index = container.FindPage(name);
    if (index < 0 || container.PageMarkup(index, markup) != THelpContainer::TRecord::Ok)
        return "<missing>";
    return std::string(markup);
}

TEST(HelpPack, ReaderReadsWhatThePackerWrote) {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "pages";
    WriteText(folder / "Zeta.xml", "<text>last</text>");
    WriteText(folder / "alpha.xml", "<text>Caf\xC3\xA9 \xE2\x82\xAC</text>"); // UTF-8 é and the euro sign
    // The length is given because the data holds a zero byte; without it the string would end
    // after four of the six bytes.
    WriteText(folder / "Staff.bmp", std::string("BM\x01\x02\x00\xFF", 6));
    WriteText(folder / "Logo.GIF", "GIF89a");
    // A name with a leading dot is passed over, neither packed nor refused as notes.txt is in the
    // next test. The counts of two pages and two pictures below rely on this.
    WriteText(folder / ".hidden", "editor backup");

    // The folder "out" does not exist yet, so writing the container has to create it.
    const fs::path output = fs::path(dir.path().toStdString()) / "out" / "Help.ENU.xcf";
    WriteHelpContainer(output, PackHelpFolder(folder, TQVCodePage::Windows1252));
    EXPECT_FALSE(fs::exists(output.string() + ".tmp"));

    THelpContainer container;
    ASSERT_TRUE(container.LoadFromFile(output.string()));
    ASSERT_EQ(container.Pages().size(), 2u);
    // A plain byte order would put Zeta.xml first, since Z is 5A and a is 61 in hexadecimal.
    EXPECT_EQ(container.Pages()[0].Name, "alpha.xml"); // the default page: first without regard to case
    // The markup comes back as the stored bytes, not turned back into UTF-8: C3 A9 is now E9, and
    // E2 82 AC is now 80. The lookup also ignores the case of the name.
    EXPECT_EQ(PageText(container, "ALPHA.XML"), "<text>Caf\xE9 \x80</text>"); // stored in Windows-1252
    EXPECT_EQ(PageText(container, "Zeta.xml"), "<text>last</text>");

    TQVGraphicKind kind;
    std::string_view bytes;
    ASSERT_TRUE(container.PictureBytes("staff.bmp", kind, bytes));
    EXPECT_EQ(kind, TQVGraphicKind::Bitmap);
    EXPECT_EQ(bytes, std::string_view("BM\x01\x02\x00\xFF", 6));
    ASSERT_TRUE(container.PictureBytes("Logo.gif", kind, bytes));
    EXPECT_EQ(kind, TQVGraphicKind::Gif);
    EXPECT_EQ(container.Pictures().size(), 2u);
}

TEST(HelpPack, RefusedFoldersWriteNothing) {
    struct TCase { const char* What; std::string File; std::string Text; };
    const TCase cases[] = {
        {"a file of another kind", "notes.txt", "x"},
        {"a character the code page lacks", "Page.xml", "<text>\xD0\x96</text>"},
        {"text that is not UTF-8", "Page.xml", "<text>\xE9</text>"},
        {"two names differing only by case", "PAGE.xml", "<text>b</text>"},
        {"a subfolder", "sub/Page.xml", "<text>c</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const fs::path folder = fs::path(dir.path().toStdString()) / "pages";
        WriteText(folder / "page.xml", "<text>a</text>");
        WriteText(folder / c.File, c.Text);
        // The packed bytes are an argument of WriteHelpContainer, so packing ends before writing
        // begins, and a throw here leaves the output file untouched.
        EXPECT_THROW(PackHelpFolder(folder, TQVCodePage::Windows1252), EQVError);
    }
    // A folder that does not exist raises the same exception type instead of giving an empty
    // container.
    EXPECT_THROW(PackHelpFolder("/nonexistent/help/folder", TQVCodePage::Windows1252), EQVError);
}

TEST(HelpPack, FailedWriteKeepsTheOldContainer) {
    QTemporaryDir dir;
    const fs::path output = fs::path(dir.path().toStdString()) / "Help.xcf";
    WriteText(output, "old");
    // A directory takes the name the writer needs for its temporary file. Opening it for writing
    // fails even for a user whom read-only permissions would not stop.
    fs::create_directories(output.string() + ".tmp"); // the temporary cannot be written
    EXPECT_THROW(WriteHelpContainer(output, {0xF0, 0, 0}), EQVError);
    std::ifstream in(output, std::ios::binary);
    // The failure has to come before the output itself is opened or cut short, so its old bytes
    // must still be there.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(HelpPack, ProgramFolderHoldsThePackedContainers) {
    // These containers come from the program folder of the build, so they must have been packed
    // before the test runs.
    for (const char* name : {"Quavertone7.ENU.xcf", "HotKeys.ENU.xcf"}) {
        SCOPED_TRACE(name);
        THelpContainer container;
        ASSERT_TRUE(container.LoadFromFile(std::string(QV_PROGRAM_DIR) + "/" + name));
        // An empty container would otherwise pass, as the loop below would run zero times.
        ASSERT_FALSE(container.Pages().empty());
        for (int i = 0; i < static_cast<int>(container.Pages().size()); ++i) {
            std::string_view markup;
            EXPECT_EQ(container.PageMarkup(i, markup), THelpContainer::TRecord::Ok) << container.Pages()[i].Name;
            EXPECT_FALSE(markup.empty());
        }
    }
}

// --- the help tree and its viewer ------------------------------------------------------------

TEST(HelpNames, OnlyPlainNamesPass) {
    // The cases mark the limits of the rule: 100 characters pass and 101 fail, and a slash may
    // stand between two parts but not at the start, at the end or doubled. An extension is refused
    // because a topic is named without it; Introduction stands for Introduction.htm.
    const struct { std::string Name; bool Plain; } cases[] = {
        {"Introduction", true},
        {"References/NewComposition", true},
        {"Chord_Mode-2", true},
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"", false},
        {"../x", false},
        {"a/../b", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {"Introduction.htm", false},
        {"a b", false},
        {"C:\\x", false},
        {"http://example.org/x", false},
        {"Caf\xC3\xA9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainHelpName(c.Name), c.Plain) << c.Name;
}

TEST(HelpNames, TreeOfTheLanguageOrItsFallback) {
    QTemporaryDir dir;
    const std::string program = dir.path().toStdString() + "/";
    for (const char* code : {"ENU", "RUS", "DEU"}) WriteText(program + "Help/" + code + "/Introduction.htm", code);
    // The folder comes back with a closing slash, ready for a page name to be appended.
    EXPECT_EQ(HelpTreeFolder(program, "DEU"), program + "Help/DEU/");
    EXPECT_EQ(HelpTreeFolder(program, "UKR"), program + "Help/RUS/"); // Ukrainian without its tree
    EXPECT_EQ(HelpTreeFolder(program, "PLK"), program + "Help/ENU/");
    // The code becomes part of a path, so one that would lead out of Help is treated like a
    // language without a tree.
    EXPECT_EQ(HelpTreeFolder(program, "../DEU"), program + "Help/ENU/");
    EXPECT_TRUE(HelpTreeExists(program));
    // The Russian and German trees remain, yet help counts as absent: English is the last
    // fallback, so its tree alone decides.
    fs::remove_all(program + "Help/ENU");
    EXPECT_FALSE(HelpTreeExists(program));
}

// A tree of two pages beside a file that must stay unread.
class HelpViewerTest : public ::testing::Test {
protected:
    // The secret page lies one level above Root, where "../secret.htm" on the Intro page leads.
    // Its text SECRET is what the tests search for to see whether the file was read.
    void SetUp() override {
        Root = dir.path().toStdString() + "/tree";
        WriteText(dir.path().toStdString() + "/secret.htm", "<p>SECRET</p>");
        WriteText(Root + "/Intro.htm",
                  "<h1>Intro page</h1><a href=\"Sub/Other.htm#end\">other</a> "
                  "<a href=\"../secret.htm\">up</a> <a href=\"https://example.org/p\">web</a> "
                  "<a href=\"file:///etc/passwd\">passwd</a> <a href=\"mailto:a@b.c\">mail</a> "
                  "<a href=\"ftp://example.org/f\">ftp</a> <img src=\"../secret.htm\">");
        WriteText(Root + "/Sub/Other.htm", "<h1>Other page</h1><a name=\"end\">end</a>");
        // Link is a plain name inside the tree, so neither the name rule nor the written path
        // reveals that the page lies outside; the symbolic link has to be resolved.
        fs::create_symlink(dir.path().toStdString() + "/secret.htm", Root + "/Link.htm");
        Viewer.OpenUrl = [this](const QUrl& url) { Opened.push_back(url.toString().toStdString()); };
    }
    std::string Text() const { return Viewer.HBViewer->toPlainText().toStdString(); }
    // Emits the browser's own signal in place of a mouse click, so the position of a link does not
    // matter and an address that Intro does not contain, such as Link.htm, can be tried too.
    void Click(const char* href) { emit Viewer.HBViewer->anchorClicked(QUrl(QString::fromUtf8(href))); }

    // Members are destroyed in reverse order, so the viewer goes before the folder that holds its
    // pages.
    QTemporaryDir dir;
    std::string Root;
    TFHelpViewer Viewer;
    std::vector<std::string> Opened;
};

TEST_F(HelpViewerTest, ShowsTopicsOfTheTreeOnly) {
    EXPECT_TRUE(Viewer.ShowTopic(Root, "Intro"));
    EXPECT_EQ(Viewer.ShownTopic(), "Intro");
    EXPECT_NE(Text().find("Intro page"), std::string::npos);
    EXPECT_TRUE(Viewer.isVisible());
    // Refused names, a missing page and a link out of the tree: the not-found page.
    for (const std::string& topic :
         std::vector<std::string>{"../secret", std::string(101, 'a'), "Missing", "Link", "/etc/passwd"}) {
        // A refused topic does more than return false: it clears the shown topic and replaces the
        // page, so the text of Intro does not stay on screen under a failed request.
        EXPECT_FALSE(Viewer.ShowTopic(Root, topic)) << topic;
        EXPECT_EQ(Viewer.ShownTopic(), "") << topic;
        EXPECT_NE(Text().find("Page not found"), std::string::npos) << topic;
        EXPECT_EQ(Text().find("SECRET"), std::string::npos) << topic;
    }
    // A page from outside is empty text, never the file's.
    const QVariant outside = Viewer.HBViewer->loadResource(
        QTextDocument::HtmlResource, QUrl::fromLocalFile(QString::fromStdString(dir.path().toStdString() + "/secret.htm")));
    // The result must be valid although it is empty, because the text document would take an
    // invalid one as not handled and try to load the file itself.
    EXPECT_TRUE(outside.isValid());
    EXPECT_TRUE(outside.toString().isEmpty());
}

// Pictures and style sheets of a page come from the tree only: one beside
// the tree named by "..", by a file address, through a symbolic link or by
// an absolute path shows nothing of itself (the text document would read
// a refused file itself), and the picture of the tree shows.
TEST_F(HelpViewerTest, PicturesAndStyleSheetsFromOutsideTheTreeAreNotShown) {
    const std::string outside = dir.path().toStdString();
    auto writePicture = [](const std::string& path, QColor colour) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(colour);
        // ASSERT_TRUE leaves only the lambda on failure, not the test. BMP keeps the colours
        // exact, which the pixel count below needs.
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP")) << path;
    };
    // Each source has its own colour, red for the picture outside, blue for the one in the tree
    // and green for the style sheet outside, so the count tells which of them was shown.
    writePicture(outside + "/About.bmp", QColor(255, 0, 0));
    writePicture(Root + "/Inside.bmp", QColor(0, 0, 255));
    fs::create_symlink(outside + "/About.bmp", Root + "/LinkOut.bmp");
    WriteText(outside + "/secret.css", "p { background-color: #00ff00; }");
    const std::string fileUrl = QUrl::fromLocalFile(QString::fromStdString(outside + "/About.bmp")).toString().toStdString();
    WriteText(Root + "/Pictures.htm", "<html><head><link rel=\"stylesheet\" href=\"../secret.css\"></head><body>"
                                      "<p>Pictures</p><img src=\"../About.bmp\"><img src=\"" + fileUrl + "\">"
                                      "<img src=\"LinkOut.bmp\"><img src=\"" + outside + "/About.bmp\">"
                                      "<img src=\"Missing.bmp\"><img src=\"Inside.bmp\"></body></html>");
    ASSERT_TRUE(Viewer.ShowTopic(Root, "Pictures"));
    // The window must be large enough for the whole blue picture to lie inside the viewport, or
    // its pixel count would fall short.
    Viewer.resize(720, 560);
    const QImage shown = Viewer.HBViewer->viewport()->grab().toImage();
    int red = 0, blue = 0, green = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            // Only nearly pure colours count: 255, 0, 0 is red, while black text and a white
            // background add to none of the three.
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60) ++red;
            if (pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60) ++blue;
            if (pixel.green() > 200 && pixel.red() < 60 && pixel.blue() < 60) ++green;
        }
    EXPECT_EQ(red, 0) << "a picture from outside the tree is shown";
    EXPECT_EQ(green, 0) << "a style sheet from outside the tree is used";
    // The count of 1200 holds for a device pixel ratio of 1; at a ratio of 2 the grab would hold
    // 80 by 60 pixels of the picture.
    EXPECT_EQ(blue, 40 * 30) << "the tree's own picture is shown once, whole";
}

TEST_F(HelpViewerTest, LinksStayInTheTreeAndWebLinksGoToTheOpener) {
    Viewer.ShowTopic(Root, "Intro");
    Click("https://example.org/p");
    Click("mailto:a@b.c");
    Click("ftp://example.org/f");
    // Of the three clicks only the https one reaches the opener; mailto and ftp are dropped, and
    // all three leave the page as it was.
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://example.org/p"}));
    EXPECT_EQ(Viewer.ShownTopic(), "Intro");
    for (const char* href : {"../secret.htm", "file:///etc/passwd", "Link.htm"}) {
        // Intro is shown anew for each address, since the refused link before it left the
        // not-found page.
        Viewer.ShowTopic(Root, "Intro");
        Click(href);
        EXPECT_EQ(Viewer.ShownTopic(), "") << href;
        EXPECT_EQ(Text().find("SECRET"), std::string::npos) << href;
    }
    // Back and Forward walk the pages shown.
    Viewer.ShowTopic(Root, "Intro");
    // The fragment only picks a place on the page, so the topic is Sub/Other, without "#end" and
    // without the extension.
    Click("Sub/Other.htm#end");
    EXPECT_EQ(Viewer.ShownTopic(), "Sub/Other");
    // A click on a disabled button does nothing, so the state is asserted first to make a failure
    // point at the cause.
    ASSERT_TRUE(Viewer.BBack->isEnabled());
    Viewer.BBack->click();
    EXPECT_EQ(Viewer.ShownTopic(), "Intro");
    ASSERT_TRUE(Viewer.BForward->isEnabled());
    Viewer.BForward->click();
    EXPECT_EQ(Viewer.ShownTopic(), "Sub/Other");
}

class HelpCommandsTest : public qvtest::ShellFixture {
protected:
    // Gives an empty text while the form has no viewer, so a text check fails instead of reading
    // through a null pointer.
    std::string ViewerText() {
        return Form->HelpViewer() ? Form->HelpViewer()->HBViewer->toPlainText().toStdString() : std::string();
    }
};

TEST_F(HelpCommandsTest, F1ReferencesAndTheLibrariesOpenTheirTopics) {
    qv::TFProgramModule& form = MakeForm();
    EXPECT_TRUE(qv::HelpTreeExists(form.ProgramFolder())); // the build ships the English tree
    ASSERT_NE(form.AContents, nullptr);
    EXPECT_EQ(form.AContents->shortcut(), QKeySequence(Qt::Key_F1));
    form.AContents->trigger();
    ASSERT_NE(form.HelpViewer(), nullptr);
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), "Introduction");
    EXPECT_NE(ViewerText().find("Quavertone Calvero 7"), std::string::npos);
    // Saving an image does not create missing folders, so the path is made beforehand.
    QDir().mkpath(QString(QV_PAGES_DIR) + "/shell");
    form.HelpViewer()->resize(640, 480);
    EXPECT_TRUE(form.HelpViewer()->grab().save(QString(QV_PAGES_DIR) + "/shell/helpviewer-introduction.png"));

    // Four more ways to a topic follow: an action, the dialogs' services, the form's own hook and
    // the free function. Each must change the page in the form's viewer.
    form.AReferences->trigger();
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), "References/NewComposition");
    qv::DialogServices().ShowHelpTopic("Devices"); // a dialog's help button, through the library hook
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), "Devices");
    form.ShowHelpTopicHook("ProgSettings");
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), "ProgSettings");
    // The free function gets no form passed in, yet it reaches the same viewer, and a refused name
    // gives the not-found page this way too.
    qv::ShowHelpTopic("../x");
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), "");
    EXPECT_NE(ViewerText().find("Page not found"), std::string::npos);
}

TEST_F(HelpCommandsTest, UkrainianFallsBackToRussianThenEnglish) {
    ProgramDir = ProgramDirWithLanguages({"UKR"});
    qv::TFProgramModule& form = MakeForm();
    form.LanguageSwitch()->SetProgramLanguage("UKR");
    form.ShowHelpContents();
    // No Russian tree ships: the English one, whose introduction is shown.
    const std::string program = std::string(QV_PROGRAM_DIR) + "/";
    // The form runs from the test's own program folder, but its tree must resolve to the one under
    // QV_PROGRAM_DIR, hence the canonical path on the right.
    EXPECT_EQ(form.HelpViewer()->HBViewer->Root().toStdString(),
              QFileInfo(QString::fromStdString(qv::HelpTreeFolder(program, "UKR"))).canonicalFilePath().toStdString());
    EXPECT_EQ(form.HelpViewer()->ShownTopic(), fs::exists(program + "Help/RUS") ? "Introduction" : "");
}

// Every topic the program asks for has its English page.
TEST(HelpTopics, EveryTopicNameHasItsEnglishPage) {
    std::set<std::string> topics = {
        // Named for dialogs other parts of the program are to bring.
        "Introduction", "References/NewComposition", "ProgSettings", "FontProperties", "Devices", "ChooseDevice",
        "NewInstrument", "ChooseInstrument", "ChooseTembr", "CompositionProp", "MeasureProp", "SectionProp",
        "PartProp", "StaffProp", "VoiceProp", "TextProp", "GraceNoteProp", "StyleTemplates", "ChordTemplates",
    };
    // And every name the code passes to a help call.
    const std::regex call("ShowHelpTopic(?:Hook)?\\(\"([^\"]+)\"");
    // Counts calls, not distinct names, which the set merges. A count near zero would mean that
    // the pattern or the folders no longer fit the sources and only the fixed list was tested.
    size_t fromCode = 0;
    for (const char* folder : {"editor", "playback", "controls", "scorewindow"}) {
        // The sources are read while the test runs, so they must be present under QV_SOURCE_DIR;
        // the iterator throws if a folder is missing.
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            // The extra parentheses around the first iterator keep the line from being parsed as a
            // function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Only a literal directly after the parenthesis is found, so a call with "Devices"
            // adds Devices. A name passed in a variable is not seen and has to stand in the fixed
            // list.
            for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m, ++fromCode)
                topics.insert((*m)[1].str());
        }
    }
    EXPECT_GE(fromCode, 5u); // the scan finds the dialogs' calls ("Devices", "ChordTemplates"...)
    for (const std::string& topic : topics) {
        // Both checks are needed: a page may exist and still be refused by the viewer because its
        // name breaks the rule.
        EXPECT_TRUE(IsPlainHelpName(topic)) << topic;
        EXPECT_TRUE(fs::is_regular_file(std::string(QV_PROGRAM_DIR) + "/Help/ENU/" + topic + ".htm")) << topic;
    }
}

TEST_F(HelpCommandsTest, QuickTourFallsBackToEnglish) {
    qv::TFProgramModule& form = MakeForm();
    std::vector<QUrl> opened;
    form.OpenUrl = [&](const QUrl& url) { opened.push_back(url); };
    form.LanguageSwitch()->SetProgramLanguage("DEU"); // no Deutsch tour ships
    form.AQuickTour->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    // Both paths are normalised as text, so a doubled slash or a dot part does not count as a
    // difference.
    EXPECT_EQ(fs::path(opened[0].toLocalFile().toStdString()).lexically_normal(),
              fs::path(std::string(QV_PROGRAM_DIR) + "/QuickTour/English/Tour1.html").lexically_normal());
    // Equal paths alone would also pass for a tour page that does not exist.
    EXPECT_TRUE(fs::is_regular_file(opened[0].toLocalFile().toStdString()));
}

TEST_F(HelpCommandsTest, LinksWithoutAnAddressAreHiddenAndTextbooksFollowTheLanguage) {
    // Leaving out the viewer program hides the book entry and makes its click do nothing; the
    // other entries of the list are hidden for want of an address.
    ProgramDir = ProgramDirWithout({"QuavertonePagora"});
    AddLanguageFiles({"RUS", "UKR", "DEU"});
    qv::TFProgramModule& form = MakeForm();
    std::vector<std::string> opened, started;
    form.OpenUrl = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    form.StartProgram = [&](const std::string& program) { started.push_back(program); };
    for (qv::TECMenuItem* item : {form.MIForum, form.MIOnlineHelp, form.MIOpenBook, form.MIMusicSoftware,
                                  form.MIScan, form.MIConverter, form.MIBook}) {
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->Visible()) << item->objectName().toStdString();
    }
    EXPECT_FALSE(form.ADocumentation->isVisible());
    // The viewer program is not in the program folder: nothing starts.
    form.MIBookClick();
    EXPECT_TRUE(started.empty());

    form.WebLinks.SetAddress(qv::wlTextbooks, "https://example.org/books");
    form.WebLinks.SetAddress(qv::wlForum, "https://example.org/forum");
    form.WebLinks.SetAddress(qv::wlScan, "file:///etc/passwd"); // not a web address
    form.UpdateWebLinks();
    EXPECT_TRUE(form.MIForum->Visible());
    EXPECT_FALSE(form.MIScan->Visible());
    // The textbooks entry has its address by now but depends on the language as well.
    EXPECT_FALSE(form.MIOpenBook->Visible());
    // The order makes the entry alternate between shown and hidden, so each switch after the first
    // has to change it and a missed update is noticed.
    for (const char* code : {"RUS", "ENU", "UKR", "DEU"}) {
        form.LanguageSwitch()->SetProgramLanguage(code);
        EXPECT_EQ(form.MIOpenBook->Visible(), std::string(code) == "RUS" || std::string(code) == "UKR") << code;
    }
    form.MIForum->Click();
    // The loop ended with DEU, so this entry is hidden now; Click still opens its address, as
    // hiding affects only what the menu shows.
    form.MIOpenBook->Click();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/forum", "https://example.org/books"}));
}

TEST_F(HelpCommandsTest, TheBookEntryStartsTheViewerBesideTheProgram) {
    qv::TFProgramModule& form = MakeForm();
    std::vector<std::string> started;
    form.StartProgram = [&](const std::string& program) { started.push_back(program); };
    ASSERT_NE(form.MIBook, nullptr);
    // Here the program folder is the fixture's usual one, which has the viewer program, so the
    // entry shows, unlike in the test before.
    EXPECT_TRUE(form.MIBook->Visible());
    form.MIBookClick();
    ASSERT_EQ(started.size(), 1u);
    // Only the file name is compared, since the folder before it depends on where the program
    // folder lies.
    EXPECT_EQ(fs::path(started[0]).filename(), "QuavertonePagora");
}

} // namespace
