// The reopen list: what closing adds and opening removes, its limits, what
// is written at the end and read at the next start, the menu entries and
// their clicks, and the thumbnails.
#include "tests/shell/documentfixture.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTest>
#include <QLocale>

namespace qvtest {
namespace {

constexpr int64_t Day = 2461000; // a fixed "today"

class ReopenTest : public DocumentFixture {
protected:
    // The main form with these thumbnail columns and rows, the reopen list
    // loaded, and a fixed today.
    qv::TFProgramModule& MakeReopenForm(int horz = 3, int vert = 3) {
        {
            qv::TQVSettingsStore store(IniFile().string());
            store.WriteRegInteger("Record", "ReopenHorz", horz);
            store.WriteRegInteger("Record", "ReopenVert", vert);
        }
        auto& form = MakeForm();
        form.TodayHook = [] { return Day; };
        form.LoadReopenList();
        return form;
    }
    std::vector<std::string> ReopenNames() const {
        std::vector<std::string> names;
        for (const auto& entry : Form->FReopenList) names.push_back(entry.FileName);
        return names;
    }
    // The captions of a menu item's children.
    static std::vector<std::string> Captions(const qv::TECMenuItem* item) {
        std::vector<std::string> captions;
        for (int i = 0; i < item->GetCount(); ++i) captions.push_back(item->GetItem(i)->Caption().toStdString());
        return captions;
    }
    std::string Stored(const std::string& name) {
        return qv::TQVSettingsStore(IniFile().string()).ReadRegString("Reopen", name, "");
    }
    static std::string DateText(int64_t day) {
        return QLocale::system().toString(QDate::fromJulianDay(day), QLocale::ShortFormat).toStdString();
    }
};

TEST_F(ReopenTest, ClosingAddsNewestFirstOpeningRemovesAndTheMenusMirrorIt) {
    auto& form = MakeReopenForm();
    const std::string a = WriteScore("a.sfd"), b = WriteScore("b.sfd");
    form.AddToReopenList(a);
    form.AddToReopenList(b);
    // Already listed: stays where it is. Unnamed or missing: nothing.
    form.AddToReopenList(a);
    form.AddToReopenList("Untitled.sfd");
    form.AddToReopenList(FilePath("gone.sfd").string());
    EXPECT_EQ(ReopenNames(), (std::vector<std::string>{b, a}));
    EXPECT_EQ(Captions(form.MIReopen), (std::vector<std::string>{b, a}));
    EXPECT_EQ(Captions(form.MITOpen), (std::vector<std::string>{b, a}));
    EXPECT_EQ(form.MIReopen->GetItem(0)->Data, Day);

    ASSERT_TRUE(form.OpenDocument(a, false));
    EXPECT_EQ(ReopenNames(), std::vector<std::string>{b});
    EXPECT_EQ(Captions(form.MITOpen), std::vector<std::string>{b});
    form.AClose->trigger();
    EXPECT_EQ(ReopenNames(), (std::vector<std::string>{a, b}));

    // A new document that is closed adds nothing.
    form.NewDefaultDocument();
    form.AClose->trigger();
    EXPECT_EQ(ReopenNames().size(), 2u);
}

TEST_F(ReopenTest, TheMenuHoldsAtLeastFortyEntriesOrTheThumbnailGrid) {
    const struct {
        int horz, vert;
        size_t limit;
    } cases[] = {{3, 3, 40}, {7, 7, 49}};
    std::vector<std::string> files;
    for (int i = 0; i < 52; ++i) files.push_back(WriteBytes("f" + std::to_string(i) + ".sfd", "x"));
    for (const auto& c : cases) {
        auto& form = MakeReopenForm(c.horz, c.vert);
        for (const std::string& file : files) form.AddToReopenList(file);
        EXPECT_EQ(form.FReopenList.size(), c.limit) << c.horz;
        EXPECT_EQ(form.MIReopen->GetCount(), static_cast<int>(c.limit)) << c.horz;
        EXPECT_EQ(form.FReopenList.front().FileName, files.back()) << c.horz;
        form.SaveReopenList();
        EXPECT_EQ(qv::TQVSettingsStore(IniFile().string()).ReadRegInteger("Reopen", "ReopenCount", -1), 19);
        EXPECT_EQ(Stored("Reopen19"), "");
        Form.reset();
    }
}

TEST_F(ReopenTest, TheDocumentsStillOpenAreWrittenFirst) {
    auto& form = MakeReopenForm();
    std::vector<std::string> listed;
    for (int i = 0; i < 30; ++i) listed.push_back(WriteBytes("l" + std::to_string(i) + ".sfd", "x"));
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) form.AddToReopenList(*it);
    ASSERT_EQ(ReopenNames().front(), listed.front());
    const std::string one = WriteScore("open1.sfd"), two = WriteScore("open2.sfd");
    ASSERT_TRUE(form.OpenDocument(one, false));
    ASSERT_TRUE(form.OpenDocument(two, false));
    form.NewDefaultDocument(); // never saved: not written
    ASSERT_TRUE(form.OpenDocument(WriteMidi("import.mid"), false)); // an import: not written
    form.FReopenList[5].Day = Day - 3;
    form.SaveReopenList();
    EXPECT_EQ(Stored("Reopen0"), DateText(Day) + "," + one);
    EXPECT_EQ(Stored("Reopen1"), DateText(Day) + "," + two);
    EXPECT_EQ(Stored("Reopen2"), DateText(Day) + "," + listed[0]);
    EXPECT_EQ(Stored("Reopen7"), DateText(Day - 3) + "," + listed[5]);
    EXPECT_EQ(Stored("Reopen18"), DateText(Day) + "," + listed[16]);
    EXPECT_EQ(qv::TQVSettingsStore(IniFile().string()).ReadRegInteger("Reopen", "ReopenCount", -1), 19);
}

TEST_F(ReopenTest, TheListIsReadBackWithItsDates) {
    const std::string a = WriteScore("a.sfd"), b = WriteScore("b.sfd"), c = WriteScore("c.sfd");
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegInteger("Reopen", "ReopenCount", 4);
        store.WriteRegString("Reopen", "Reopen0", DateText(Day - 10) + "," + a);
        store.WriteRegString("Reopen", "Reopen1", "");
        store.WriteRegString("Reopen", "Reopen2", "no date," + b);
        store.WriteRegString("Reopen", "Reopen3", DateText(Day - 1) + "," + c);
    }
    // The main form reads the list while it is made.
    MakeForm();
    EXPECT_EQ(ReopenNames(), (std::vector<std::string>{a, b, c}));
    Form.reset();
    auto& form = MakeReopenForm();
    EXPECT_EQ(ReopenNames(), (std::vector<std::string>{a, b, c}));
    ASSERT_EQ(form.FReopenList.size(), 3u);
    EXPECT_EQ(form.FReopenList[0].Day, Day - 10);
    EXPECT_EQ(form.FReopenList[1].Day, Day); // an unreadable date is today
    EXPECT_EQ(Captions(form.MITOpen), (std::vector<std::string>{a, b, c}));
    Form.reset();

    // Without a count: read up to the first empty value.
    {
        qv::TQVSettingsStore store(IniFile().string());
        store.DeleteRegValue("Reopen", "ReopenCount");
    }
    MakeReopenForm();
    EXPECT_EQ(ReopenNames(), std::vector<std::string>{a});
}

TEST_F(ReopenTest, AClickOpensTheFileOrAsksToLookForAMissingOne) {
    auto& form = MakeReopenForm();
    const std::string a = WriteScore("a.sfd");
    const std::string moved = WriteScore("moved.sfd");
    form.AddToReopenList(a);
    form.AddToReopenList(WriteScore("gone.sfd"));
    fs::remove(FilePath("gone.sfd"));
    ASSERT_EQ(form.MIReopen->GetCount(), 2);

    // Missing, No: the entry stays.
    {
        TBoxAnswers answers({"BNo"});
        form.MIReopen->GetItem(0)->OnClick(form.MIReopen->GetItem(0));
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_NE(answers.Texts[0].find("cannot be found"), std::string::npos) << answers.Texts[0];
    }
    EXPECT_EQ(form.FReopenList.size(), 2u);
    EXPECT_TRUE(form.FEditors.empty());

    // Missing, Yes: the chosen file opens.
    form.ChooseOpenFiles = [&](const std::string& folder, const std::string& name, bool) {
        EXPECT_EQ(name, "gone.sfd");
        // The dialog starts in the file's own folder.
        EXPECT_EQ(folder, FilePath("gone.sfd").parent_path().string());
        return std::vector<std::string>{moved};
    };
    {
        TBoxAnswers answers({"BYes"});
        form.MIReopen->GetItem(0)->OnClick(form.MIReopen->GetItem(0));
    }
    ASSERT_EQ(form.FEditors.size(), 1u);
    EXPECT_EQ(form.FEditors[0]->FileName, moved);

    // Present: opens, and its entry goes.
    qv::TECMenuItem* entry = form.MITOpen->GetItem(form.MITOpen->GetCount() - 1);
    ASSERT_EQ(entry->Caption().toStdString(), a);
    entry->OnClick(entry);
    ASSERT_EQ(form.FEditors.size(), 2u);
    EXPECT_EQ(form.FEditors[1]->FileName, a);
    EXPECT_EQ(ReopenNames(), std::vector<std::string>{FilePath("gone.sfd").string()});
}

// File > Reopen on the shown main form, a listed file that is gone: the
// question names the file by its own path, and Yes opens the open dialog in
// its folder, or in the nearest folder above it that is still there.
TEST_F(ReopenTest, AMissingFileIsNamedByItsPathAndLookedForFromItsFolder) {
    auto& form = MakeReopenForm();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    const std::string chosen = WriteScore("found.sfd");
    struct Case {
        std::string Listed;     // the file as listed, then removed
        fs::path Removed;       // what is removed of it
        fs::path DialogFolder;  // where the open dialog starts
    };
    fs::create_directories(FilePath("old/deeper"));
    const Case cases[] = {
        {WriteScore("gone.sfd"), FilePath("gone.sfd"), FilePath("gone.sfd").parent_path()},
        {WriteScore("old/deeper/gone.sfd"), FilePath("old"), FilePath("old").parent_path()},
    };
    const auto clickItem = [](qv::TECMenuListWindow* list, qv::TECMenuItem* item) {
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible()) << item->objectName().toStdString();
        const qv::TECItemRect r = item->ItemRect();
        QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier,
                          list->ClientOrigin() + QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Listed);
        form.AddToReopenList(c.Listed);
        fs::remove_all(c.Removed);
        std::string askedFolder, askedName;
        form.ChooseOpenFiles = [&](const std::string& folder, const std::string& name, bool) {
            askedFolder = folder;
            askedName = name;
            return std::vector<std::string>{chosen};
        };
        TBoxAnswers answers({"BYes"});
        qv::TECMenuItem* file = form.MMProgramModule->Item()->Find("MIFile");
        ASSERT_NE(file, nullptr);
        clickItem(form.MMProgramModule, file);
        clickItem(file->ListWindow(), form.MIReopen);
        ASSERT_GT(form.MIReopen->GetCount(), 0);
        clickItem(form.MIReopen->ListWindow(), form.MIReopen->GetItem(0));
        ASSERT_EQ(answers.Texts.size(), 1u);
        // The box wraps its lines at blanks: the path is read without them.
        std::string text = answers.Texts[0];
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        EXPECT_NE(text.find(c.Listed + "cannotbefound"), std::string::npos) << answers.Texts[0];
        EXPECT_EQ(text.find(form.ProgramFolder()), std::string::npos) << "the program folder is no part of the path";
        EXPECT_EQ(askedFolder, c.DialogFolder.string());
        EXPECT_EQ(askedName, "gone.sfd");
        ASSERT_FALSE(form.FEditors.empty());
        EXPECT_EQ(form.FEditors.back()->FileName, chosen);
        form.ACloseAllExecute();
        QApplication::processEvents();
    }
}

TEST_F(ReopenTest, ThumbnailsAreMadeForTheFirstEntriesOfTheGrid) {
    auto& form = MakeReopenForm(2, 1);
    const std::string a = WriteScore("a.sfd"), b = WriteBytes("b.sfd", "damaged"), c = WriteScore("c.sfd");
    for (const std::string& file : {a, b, c}) form.AddToReopenList(file);
    form.BuildReopenThumbnails();
    ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
    // Made without reading: the files are read after the panel's first paint.
    EXPECT_FALSE(form.FReopenThumbnails[0].Read);
    EXPECT_FALSE(form.FReopenThumbnails[0].Reader);
    form.StartReopenReads();
    QElapsedTimer waited;
    waited.start();
    while (!(form.FReopenThumbnails[0].Read && form.FReopenThumbnails[1].Read) && waited.elapsed() < 60000)
        QTest::qWait(20);
    EXPECT_EQ(form.FReopenThumbnails[0].FileName, c);
    EXPECT_TRUE(form.FReopenThumbnails[0].Pictured);
    EXPECT_EQ(form.FReopenThumbnails[1].FileName, b); // unreadable: an empty thumbnail
    EXPECT_TRUE(form.FReopenThumbnails[1].Read);
    EXPECT_FALSE(form.FReopenThumbnails[1].Pictured);
    ASSERT_TRUE(form.FReopenThumbnails[0].Window);
    EXPECT_EQ(form.FReopenThumbnails[0].Window->parentWidget(), form.PReopen);

    // With a document open the panel is hidden and no score is read for it;
    // closing the last document shows the panel and builds them again.
    ASSERT_TRUE(form.OpenDocument(c, false));
    form.FreeReopenThumbnails();
    form.BuildReopenThumbnails();
    EXPECT_TRUE(form.FReopenThumbnails.empty());
    form.AClose->trigger();
    ASSERT_EQ(form.FReopenThumbnails.size(), 2u);
    EXPECT_EQ(form.FReopenThumbnails[0].FileName, c);
    EXPECT_EQ(form.FReopenThumbnails[1].FileName, b);
    form.FreeReopenThumbnails();
    EXPECT_TRUE(form.FReopenThumbnails.empty());
}

} // namespace
} // namespace qvtest
