// The Document properties' drum map and expressions pages on their own: a
// score shown in a window, its map loaded, edited, updated from a drum map
// file, applied inside one property step and undone.
#include "tests/setup/setupfixture.h"

#include "controls/grids/stringgrid.h"
#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"
#include "editor/setup/drummappage.h"
#include "editor/setup/expressionspage.h"
#include "editor/setup/propertystep.h"
#include "scorewindow/window.h"
#include "model/drummapfile.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/termdata.h"
#include "model/undo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSlider>

#include <fstream>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// Drives the two pages through a fake host that supplies the drum palette, the answers to
// questions and a record of the messages. The fixture owns the score, a window showing it and a
// temporary program folder. A test fills the score, builds a page that loads from it, and changes
// cells, sliders or check boxes. The score stays as it was until Apply runs inside a property
// step, so the tests compare its saved bytes before the page, after Apply and after one undo.
// Order matters: the map, styles or terms go into the score before MakePage, because the page
// reads them in Load.
class TDrumHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    // The palette the pages look styles up in. SetUp puts "Cross" at index 0 and "Circled cross"
    // at index 1, and the tests below rely on that order.
    TQVDrumStyles Drums;
    TQVDrumStyles* NotesDrumStyles() override { return &Drums; }
};

// One drum map entry as a test writes it. Style 255 is the standard head; lower values are indexes
// into the score's drum styles.
struct TDrumEntry {
    int Key;
    std::string Name;
    int Style;
    int Position;
    bool Used;
};

class DrumMapPageTest : public ::testing::Test {
protected:
    // Must stay declared before Host, which is constructed from its path; members are initialised
    // in declaration order.
    TSetupFolder Temp;
    TDrumHost Host{Temp.Path};
    QWidget Frame;
    TQVScore Score;
    TQVWindow* Window = nullptr;

    void SetUp() override {
        Frame.resize(900, 700);
        // Owned by Frame as its parent, so the fixture never deletes it.
        Window = new TQVWindow(&Frame);
        Window->resize(900, 700);
        Window->SetScore(&Score);
        Score.SetActiveWindow(Window);
        EditingOf(Score).AddDefaultPiece();
        // The notes palette lists two styles.
        for (const char* name : {"Cross", "Circled cross"}) {
            // Add takes ownership and returns a reference to the stored description, which is then
            // filled in place.
            auto& d = Host.Drums.Add(std::make_unique<TECDrumDescription>());
            d.FName = name;
            d.FLoaded = true;
            d.FHead[DrumHead::Glyph] = 211;
        }
        // The folder setting lives outside the fixture, so TearDown has to clear it again;
        // otherwise a later test would still point at this test's temporary folder.
        SetDrumMapFolders(std::string(), (Temp.Path / "program").string());
        fs::create_directories(Temp.Path / "program");
    }
    void TearDown() override {
        // Detaches the window while both objects still exist. Score is declared after Frame and so
        // is destroyed before it.
        Score.SetActiveWindow(nullptr);
        SetDrumMapFolders(std::string(), std::string());
    }

    // Adds to the map already there and does not clear it, so tests that loop over cases call
    // ClearDrumMap first. Key, style and position are narrowed to a byte and must lie in 0 to 255.
    // The score takes use, position and style in a different order from the struct.
    void SetMap(const std::vector<TDrumEntry>& entries) {
        for (const TDrumEntry& e : entries)
            Score.SetDrumMapEntry(static_cast<uint8_t>(e.Key), e.Name, e.Used, static_cast<uint8_t>(e.Position),
                                  static_cast<uint8_t>(e.Style));
    }
    void WriteDrumMapFile(const std::string& text) {
        std::ofstream((Temp.Path / "program" / DrumMapFileName).string()) << text;
    }
    // The whole score as it would be saved. Comparing two of these strings shows any change that
    // reaches the file, not just one in the drum map.
    std::string Bytes() {
        TQVMemoryStream stream;
        Score.SaveToStream(stream);
        return std::string(stream.Data().begin(), stream.Data().end());
    }
    // Each call gives a fresh page that has already read the score, so whatever the page should
    // show must be set before it.
    std::unique_ptr<TQVDrumMapPage> MakePage() {
        auto page = std::make_unique<TQVDrumMapPage>(Host);
        page->resize(400, 500);
        page->Load(Score);
        return page;
    }
    // The page applied in one property step of the score.
    void ApplyInStep(TQVDrumMapPage& page) {
        RunPropertyStep(Score, ObjectKind::Score, nullptr, [&](TQVUndoRecord* record) { page.Apply(Score, record); });
    }
    // Searches the score's list for the key and returns null when it has no entry, which is how
    // the tests tell a missing entry from a blank one. The pointer belongs to the score, so it is
    // fetched anew after each apply or undo.
    const TQVDrumMapEntry* Entry(int key) {
        for (int i = 0; i < Score.GetDrumMapCount(); ++i)
            if (Score.GetDrumMapItem(i)->Key == key) return Score.GetDrumMapItem(i);
        return nullptr;
    }
    // Goes through RowOfKey so that no test depends on how keys are laid out over the rows.
    static QString Cell(TQVDrumMapPage& page, int col, int key) {
        return page.SGDrumMap->Cells(col, TQVDrumMapPage::RowOfKey(key));
    }
};

// The octave is key / 12 - 1 and the note is key % 12: 87 gives 7 - 1 = 6 and remainder 3, so
// "Eb6". The black keys mix spellings, with C# as a sharp but Eb and Bb as flats.
TEST_F(DrumMapPageTest, PitchNamesCountOctavesFromMinusOne) {
    const struct {
        int Key;
        const char* Name;
    } cases[] = {{60, "C4"}, {61, "C#4"}, {26, "D1"}, {87, "Eb6"}, {35, "B1"}, {70, "Bb4"}, {59, "B3"}};
    auto page = MakePage();
    for (const auto& c : cases) {
        EXPECT_EQ(TQVDrumMapPage::PitchName(c.Key), c.Name) << c.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colPitch, c.Key).toStdString(), c.Name) << c.Key;
    }
    // Keys 26 to 87 make 62 rows, and one more row brings the count to 63.
    EXPECT_EQ(page->SGDrumMap->RowCount(), 63);
}

TEST_F(DrumMapPageTest, LoadShowsTheGridsKeysAndDefaults) {
    // Key 20 lies below the grid and must not disturb the rows. Keys 26 and 38 get no entry, so
    // their rows show the defaults: no name, head 255, position 64, not used.
    SetMap({{20, "Low", 0, 50, true}, {36, "Kick", 255, 60, true}, {87, "Top", 1, 70, false}});
    auto page = MakePage();
    const struct {
        int Key;
        const char *Name, *Head, *Pos, *Use;
    } rows[] = {{36, "Kick", "255", "60", "1"}, {87, "Top", "1", "70", "0"}, {26, "", "255", "64", "0"},
                {38, "", "255", "64", "0"}};
    for (const auto& r : rows) {
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colName, r.Key), r.Name) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colHead, r.Key), r.Head) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colPos, r.Key), r.Pos) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colUse, r.Key), r.Use) << r.Key;
    }
    // Filling the cells during Load must not count as an edit, or closing an untouched page with
    // Apply would rewrite the map.
    EXPECT_FALSE(page->Edited());
}

TEST_F(DrumMapPageTest, ApplyWritesOnlyAnEditedPageAndKeepsKeysOutsideTheGrid) {
    // An entry below the grid's keys and a nameless one inside.
    const std::vector<TDrumEntry> map = {
        {20, "Low", 255, 50, true}, {36, "Kick", 255, 60, true}, {40, "", 255, 62, true}};
    struct TCase {
        const char* Name;
        std::function<void(TQVDrumMapPage&)> Edit;
        bool Changes;
    };
    const TCase cases[] = {
        {"untouched", [](TQVDrumMapPage&) {}, false},
        {"row edited",
         [](TQVDrumMapPage& page) {
             // The spaces around the name are deliberate: the entry is expected to read "Snare",
             // so Apply has to trim the cell.
             page.SGDrumMap->SetCells(TQVDrumMapPage::colName, TQVDrumMapPage::RowOfKey(38), "  Snare ");
             page.ToggleUse(TQVDrumMapPage::RowOfKey(38));
         },
         true},
    };
    for (const TCase& c : cases) {
        Score.ClearDrumMap();
        SetMap(map);
        const std::string before = Bytes();
        auto page = MakePage();
        c.Edit(*page);
        // Calls the grid's change handler directly, standing in for a user's edit of a cell.
        if (c.Changes) page->SGDrumMap->OnChangeData(page->SGDrumMap);
        ApplyInStep(*page);
        // Both directions are checked at once: an untouched page must leave the saved bytes
        // identical, and an edited one must make them differ.
        EXPECT_EQ(Bytes() == before, !c.Changes) << c.Name;
        ASSERT_NE(Entry(20), nullptr) << c.Name;
        EXPECT_EQ(Entry(20)->Name, "Low") << c.Name;
        ASSERT_NE(Entry(36), nullptr) << c.Name;
        EXPECT_EQ(Entry(36)->Position, 60) << c.Name;
        // This entry has no name but is in use with position 62. An edited page writes its rows
        // back and must not drop it for the empty name.
        ASSERT_NE(Entry(40), nullptr) << c.Name;
        EXPECT_EQ(Entry(40)->Position, 62) << c.Name;
        if (c.Changes) {
            ASSERT_NE(Entry(38), nullptr);
            EXPECT_EQ(Entry(38)->Name, "Snare");
            EXPECT_EQ(Entry(38)->Used, 1);
            // The lookup by key and the walk through the list must reach the same object, so the
            // two ways into the map agree after Apply.
            EXPECT_EQ(Score.GetDrumMapEntry(38), Entry(38));
            Score.Undo(1);
            EXPECT_EQ(Bytes(), before) << c.Name;
            // Undo removes the entry altogether; it does not leave an empty one behind for key 38.
            EXPECT_EQ(Entry(38), nullptr);
        }
    }
}

// Numbers outside a byte count as unreadable too: "300" becomes 255 and "-1" becomes 64. They are
// neither clamped nor cut to eight bits, which would have turned 300 into 44.
TEST_F(DrumMapPageTest, ApplyReadsCellsThatAreNoNumbersAsDefaults) {
    const struct {
        const char* Head;
        const char* Pos;
        int Style;
        int Position;
    } cases[] = {{"x", "y", 255, 64}, {"", "", 255, 64}, {"300", "-1", 255, 64}, {"1", "70", 1, 70}};
    for (const auto& c : cases) {
        // The previous round applied an entry for key 42; without clearing, the new page would
        // load it.
        Score.ClearDrumMap();
        auto page = MakePage();
        const int row = TQVDrumMapPage::RowOfKey(42);
        page->SGDrumMap->SetCells(TQVDrumMapPage::colName, row, "Hat");
        page->SGDrumMap->SetCells(TQVDrumMapPage::colHead, row, c.Head);
        page->SGDrumMap->SetCells(TQVDrumMapPage::colPos, row, c.Pos);
        page->SGDrumMap->OnChangeData(page->SGDrumMap);
        ApplyInStep(*page);
        ASSERT_NE(Entry(42), nullptr) << c.Head;
        EXPECT_EQ(Entry(42)->StyleIndex, c.Style) << c.Head;
        EXPECT_EQ(Entry(42)->Position, c.Position) << c.Pos;
    }
}

// The test is for exactly "1". Anything else, including an empty cell or " 1" with a space, counts
// as off and turns to "1".
TEST_F(DrumMapPageTest, ClickingUseTogglesOnlyAOne) {
    const struct {
        const char* Before;
        const char* After;
    } cases[] = {{"1", "0"}, {"0", "1"}, {"x", "1"}, {"", "1"}, {" 1", "1"}};
    auto page = MakePage();
    const int row = TQVDrumMapPage::RowOfKey(50);
    for (const auto& c : cases) {
        page->SGDrumMap->SetCells(TQVDrumMapPage::colUse, row, c.Before);
        page->ToggleUse(row);
        EXPECT_EQ(page->SGDrumMap->Cells(TQVDrumMapPage::colUse, row), c.After) << c.Before;
    }
    EXPECT_TRUE(page->Edited());
}

TEST_F(DrumMapPageTest, UpdateThenCancelLeavesTheScore) {
    SetMap({{20, "Low", 255, 50, true}, {36, "Kick", 255, 60, true}});
    // Each line reads Pitch<key>=name,head,position,use, where the head is an index into the
    // palette and not into the score's styles.
    WriteDrumMapFile("[Drums]\nPitch36=Bass Drum 1,0,58,1\nPitch38=Snare,1,62,1\n");
    const std::string before = Bytes();
    const int styles = Score.GetDrumStyleCount();
    {
        auto page = MakePage();
        // Queued before the call because the update asks for confirmation and the host replies
        // from this list.
        Host.Answers.push_back(mrYes);
        EXPECT_TRUE(page->UpdateFromProgram());
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colName, 36), "Bass Drum 1");
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colName, 38), "Snare");
        // The dialog closes without Apply.
    }
    EXPECT_EQ(Bytes(), before);
    // The file uses palette heads 0 and 1, which the score lacks. Their styles must stay with the
    // page until Apply, so the score's count may not grow here.
    EXPECT_EQ(Score.GetDrumStyleCount(), styles);
}

// Refusing stops after the question, hence one message. Agreeing without a file gives the question
// and then a second message. Both return false and leave the cells and the updated mark alone.
TEST_F(DrumMapPageTest, UpdateRefusedOrWithoutFileChangesNothing) {
    SetMap({{36, "Kick", 255, 60, true}});
    struct TCase {
        const char* Name;
        bool File;
        int Answer;
        size_t Messages;
    };
    const TCase cases[] = {{"answered No", true, mrNo, 1}, {"no file", false, mrYes, 2}};
    for (const TCase& c : cases) {
        // The first case leaves its file behind, and the second case needs the folder without it.
        fs::remove(Temp.Path / "program" / DrumMapFileName);
        if (c.File) WriteDrumMapFile("[Drums]\nPitch36=Bass Drum 1,0,58,1\n");
        Host.Messages.clear();
        Host.Answers = {c.Answer};
        auto page = MakePage();
        EXPECT_FALSE(page->UpdateFromProgram()) << c.Name;
        EXPECT_EQ(Host.Messages.size(), c.Messages) << c.Name;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colName, 36), "Kick") << c.Name;
        EXPECT_FALSE(page->Updated()) << c.Name;
    }
}

TEST_F(DrumMapPageTest, UpdateMapsTheFilesHeadsToTheScoresStyles) {
    // The score has a style of its own the palette does not know; its drum
    // notes carry head 5 (index 0 + 5).
    Score.AddDrumStyle("Foreign", 0, 0, 100, "Corvant Glyphs", 200, 0, 0);
    // Head 0 means "Foreign" here, while head 0 in the file below means the palette's "Cross". The
    // update has to keep these two numberings apart.
    SetMap({{20, "Low", 0, 50, true}, {36, "Kick", 0, 60, true}});
    // One parsing case per line: the standard head, a palette head, a line with too few fields, a
    // head the two-style palette does not have, and a key without a value.
    WriteDrumMapFile("[Drums]\n"
                     "Pitch36=Bass Drum 1,255,58,1\n"
                     "Pitch38=Snare,1,62,1\n"
                     "Pitch42=Closed Hat,0,70\n"
                     "Pitch44=Pedal Hat,9,72,1\n"
                     "Pitch46=\n");
    auto page = MakePage();
    // Typed into the page before the update, to show that a key with an empty value in the file
    // keeps the name in its cell.
    page->SGDrumMap->SetCells(TQVDrumMapPage::colName, TQVDrumMapPage::RowOfKey(46), "Open Hat");
    Host.Answers.push_back(mrYes);
    ASSERT_TRUE(page->UpdateFromProgram());
    // The score's index for a palette style is its place after the styles already there: "Foreign"
    // is 0, "Cross" 1 and "Circled cross" 2. The file names palette style 1 first, at key 38, so
    // the numbering follows the palette and not the file.
    const struct {
        int Key;
        const char *Name, *Head, *Pos, *Use;
    } rows[] = {
        {36, "Bass Drum 1", "255", "58", "1"},
        {38, "Snare", "2", "62", "1"},     // palette 1 "Circled cross": score index 2
        {42, "Closed Hat", "1", "64", "0"}, // palette 0 "Cross": score index 1; no comma after 70
        {44, "Pedal Hat", "255", "72", "1"}, // beyond the palette's list
        {46, "Open Hat", "255", "64", "0"},  // no value: the name stays
        {50, "", "255", "64", "0"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colName, r.Key), r.Name) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colHead, r.Key), r.Head) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colPos, r.Key), r.Pos) << r.Key;
        EXPECT_EQ(Cell(*page, TQVDrumMapPage::colUse, r.Key), r.Use) << r.Key;
    }
    // Taken after the update but before Apply, and still expected back after undo, since the
    // update alone changes only the page.
    const std::string before = Bytes();
    const int steps = Score.GetUndoCount();
    ApplyInStep(*page);
    // The score's own style keeps its place; the palette's follow it.
    ASSERT_EQ(Score.GetDrumStyleCount(), 3);
    EXPECT_EQ(Score.GetDrumStyle(0)->Name, "Foreign");
    EXPECT_EQ(Score.GetDrumStyle(1)->Name, "Cross");
    EXPECT_EQ(Score.GetDrumStyle(2)->Name, "Circled cross");
    ASSERT_NE(Entry(38), nullptr);
    EXPECT_EQ(Entry(38)->StyleIndex, 2);
    ASSERT_NE(Entry(20), nullptr);
    // Key 20 is outside the grid and is never remapped. Its index 0 still means "Foreign" only
    // because new styles are appended behind the old ones.
    EXPECT_EQ(Entry(20)->StyleIndex, 0);
    // The new styles and the map entries go into the same step, so one undo takes back both.
    EXPECT_EQ(Score.GetUndoCount(), steps + 1);
    Score.Undo(1);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Score.GetDrumStyleCount(), 1);
}

// The name match ignores case, so palette style 1 finds "circled CROSS" at index 0 and adds
// nothing. The cases share one page, so the list grows as they run: "Cross" is then added as index
// 1, making two. Palette value 255 and the unknown 7 both give the standard head and add no style.
TEST_F(DrumMapPageTest, AChosenHeadRegistersItsStyleByName) {
    Score.AddDrumStyle("circled CROSS", 0, 0, 100, "Corvant Glyphs", 200, 0, 0);
    auto page = MakePage();
    const int row = TQVDrumMapPage::RowOfKey(49);
    const struct {
        int Palette;
        const char* Head;
        int Styles;
    } cases[] = {{1, "0", 1}, {0, "1", 2}, {255, "255", 2}, {7, "255", 2}};
    for (const auto& c : cases) {
        page->SetHeadFromPalette(row, c.Palette);
        EXPECT_EQ(page->SGDrumMap->Cells(TQVDrumMapPage::colHead, row), c.Head) << c.Palette;
        EXPECT_EQ(static_cast<int>(page->PendingStyles().size()), c.Styles) << c.Palette;
    }
    // PendingStyles starts with the score's styles but is the page's own list; without Apply the
    // score keeps its single style.
    EXPECT_EQ(Score.GetDrumStyleCount(), 1);
}

TEST_F(DrumMapPageTest, TheHeadButtonOpensTheDrumChooserWithoutBlocking) {
    auto page = MakePage();
    page->show();
    const int row = TQVDrumMapPage::RowOfKey(47);
    page->SGDrumMap->SetRow(row);
    page->SGDrumMap->OnEditButtonClick(*page->SGDrumMap);
    TFChooseDrum* chooser = nullptr;
    // The chooser is not handed back by the click, so it is looked up among the open top-level
    // windows. That works only because the click returns while the chooser is still showing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<TFChooseDrum*>(w); c && c->isVisible()) chooser = c;
    ASSERT_NE(chooser, nullptr);
    // The standard head is pressed for a cell holding 255.
    EXPECT_EQ(chooser->GetDrum(), 255);
    // Picks palette index 1. The score has no styles yet, so "Circled cross" becomes the first
    // pending one and the cell shows index 0, not 1.
    chooser->OnChoose(*chooser, 1);
    EXPECT_EQ(page->SGDrumMap->Cells(TQVDrumMapPage::colHead, row), "0");
    EXPECT_EQ(page->PendingStyles().front()->Name, "Circled cross");
    EXPECT_TRUE(page->Edited());
    // The page goes first and the waiting events run afterwards, so nothing still queued may
    // depend on it.
    page.reset();
    QApplication::processEvents();
}

TEST_F(DrumMapPageTest, PageGrab) {
    // Gives the entries below with style 0 something to refer to.
    Score.AddDrumStyle("Cross", 0, 0, 100, "Corvant Glyphs", 211, 0, 0);
    SetMap({{35, "Acoustic Bass Drum", 255, 57, true}, {36, "Bass Drum 1", 255, 58, true},
            {38, "Acoustic Snare", 0, 62, true}, {42, "Closed Hi-Hat", 0, 72, true}, {49, "Crash", 0, 74, false},
            {41, "Low Floor Tom", 255, 56, true}});
    auto page = MakePage();
    page->resize(420, 520);
    page->SGDrumMap->SetTopRow(TQVDrumMapPage::RowOfKey(60));
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it already exists. Only the saving is checked, not the picture's content.
    QDir().mkpath(QV_PAGES_DIR "/setup");
    EXPECT_TRUE(page->grab().save(QV_PAGES_DIR "/setup/documentproperties-drummap.png"));
}

// --- the expressions page -----------------------------------------------------

class ExpressionsPageTest : public DrumMapPageTest {
protected:
    // The flag and value come back as Value1 and Value2 of the data; a flag other than 0 marks the
    // value as relative. The entry owns its data through a unique_ptr, so it has to be moved into
    // the list.
    void AddTerm(const std::string& name, int kind, int flag, int value, const std::string& text = {}) {
        TQVTermEntry entry{name, std::make_unique<TQVTermData>()};
        entry.Data->SetValues(kind, flag, value);
        entry.Data->Text = text;
        Score.Terms().push_back(std::move(entry));
    }
    // Hides the drum map version of the same name, so tests of this fixture get an expressions
    // page. It is not virtual.
    std::unique_ptr<TQVExpressionsPage> MakePage() {
        auto page = std::make_unique<TQVExpressionsPage>(Host);
        page->resize(420, 300);
        page->Load(Score);
        return page;
    }
    // The base goes first to set up the window and the default piece. Three of the terms are of
    // kind 1, and kinds 2, 4 and 5 have one each, which the row counts below depend on.
    void SetUp() override {
        DrumMapPageTest::SetUp();
        AddTerm("pp", 1, 0, 100);
        AddTerm("ff", 1, 0, 30);
        AddTerm("cresc.", 1, 1, 20);
        AddTerm("Allegro", 2, 0, 180);
        AddTerm("Fine", 5, 0, 12);
        AddTerm("D.C.", 4, 1, 0, "Fine");
    }
};

TEST_F(ExpressionsPageTest, RowsShowTheTermsOfTheChosenKindAndItIsRemembered) {
    auto page = MakePage();
    page->SetKind(1);
    ASSERT_EQ(page->Rows().size(), 3u);
    EXPECT_EQ(page->Rows()[0].Track->minimum(), 0);
    EXPECT_EQ(page->Rows()[0].Track->maximum(), 127);
    // Row 2 is "cresc.", the only relative term of this kind, so its slider reaches below zero
    // while the absolute rows run from 0 to 127.
    EXPECT_EQ(page->Rows()[2].Track->minimum(), -63);
    page->SetKind(2);
    ASSERT_EQ(page->Rows().size(), 1u);
    EXPECT_EQ(page->Rows()[0].Track->maximum(), 200);
    EXPECT_EQ(page->Rows()[0].Track->value(), 180);
    page->SetKind(4);
    ASSERT_EQ(page->Rows().size(), 1u);
    // The page is never shown, so isVisible would be false for all its children. isVisibleTo asks
    // whether the editor would appear if the page did.
    EXPECT_TRUE(page->Rows()[0].Editor->isVisibleTo(page.get()));
    // Reopened: the kind last chosen.
    page.reset();
    page = MakePage();
    // The first page is already destroyed, so the choice must be kept outside the page object.
    EXPECT_EQ(page->Kind(), 4);
    EXPECT_FALSE(page->Edited());
    EXPECT_FALSE(page->CanUpdate());
}

// A relative value may be at most 63, so 100 and 180 are cut to 63 while 30 stays. Going back to
// absolute leaves 20 unchanged.
TEST_F(ExpressionsPageTest, SwitchingToRelativeClampsTheValue) {
    const struct {
        int Kind;
        int Value;
        bool Relative;
        int Expected;
    } cases[] = {{1, 100, true, 63}, {1, 30, true, 30}, {2, 180, true, 63}, {1, 20, false, 20}};
    for (const auto& c : cases) {
        Score.ClearTerms();
        // Starts with the opposite flag, so that setChecked below really changes the box; Qt sends
        // no toggled signal when the state stays the same.
        AddTerm("t", c.Kind, c.Relative ? 0 : 1, c.Value);
        auto page = MakePage();
        page->SetKind(c.Kind);
        ASSERT_EQ(page->Rows().size(), 1u);
        page->Rows()[0].Flag->setChecked(c.Relative);
        // Read from the page's own terms, since nothing has been applied to the score. Index 0 is
        // the only term after the clearing.
        const TQVTermData& data = *page->Terms()[0].Data;
        EXPECT_EQ(data.Value1() != 0, c.Relative) << c.Value;
        EXPECT_EQ(data.Value2(), c.Expected) << c.Value;
        EXPECT_TRUE(page->Edited());
    }
}

TEST_F(ExpressionsPageTest, ApplyWritesAnEditedPageAndUndoGivesItBack) {
    const std::string before = Bytes();
    auto page = MakePage();
    // Applying an unedited page must write nothing, which the identical bytes confirm before the
    // real edit starts.
    RunPropertyStep(Score, ObjectKind::Score, nullptr, [&](TQVUndoRecord* r) { page->Apply(Score, r); });
    EXPECT_EQ(Bytes(), before);
    page->SetKind(1);
    // Setting the slider from code sends its change signal as dragging would, and so marks the
    // page as edited. Row 0 of kind 1 is "pp", the score's first term.
    page->Rows()[0].Track->setValue(90);
    RunPropertyStep(Score, ObjectKind::Score, nullptr, [&](TQVUndoRecord* r) { page->Apply(Score, r); });
    EXPECT_EQ(Score.Terms()[0].Data->Value2(), 90);
    // The neighbouring "ff" keeps its 30, so the edit reached only the term of its own row.
    EXPECT_EQ(Score.Terms()[1].Data->Value2(), 30);
    Score.Undo(1);
    EXPECT_EQ(Bytes(), before);
}

// Writes the picture for kind 1, which shows absolute and relative rows together.
TEST_F(ExpressionsPageTest, PageGrab) {
    auto page = MakePage();
    page->SetKind(1);
    QDir().mkpath(QV_PAGES_DIR "/setup");
    EXPECT_TRUE(page->grab().save(QV_PAGES_DIR "/setup/documentproperties-expressions.png"));
}

} // namespace
