// The small value dialogs: a name a check refuses, offsets in millimetres,
// inches and pixels, and the staff selection over a laid-out score (rows of
// the current system, the cursor's staff ticked, one undo step for OK).
#include <gtest/gtest.h>

#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "editor/setup/emptystaffs.h"
#include "editor/setup/getname.h"
#include "editor/setup/offsetvalue.h"
#include "layout/layoutrecords.h"
#include "model/types.h"
#include "playback/dialogs/dialogservices.h"
#include "tests/document/testhost.h"
#include "tests/setup/setupfixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace qv;

namespace qvtest {
namespace {

// Returns whether the PNG could be written, so a folder that could not be made also shows up as
// false. The events are processed after show() so that pending layout and painting are done before
// the grab.
bool SaveSetupGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    widget.show();
    QApplication::processEvents();
    const bool saved = widget.grab().save(dir + "/" + QString::fromStdString(name) + ".png");
    widget.hide();
    return saved;
}

// Sends only the press, straight to the widget: sendEvent runs the handlers before it returns and
// takes no ownership, so the event may live on the stack. Focus plays no part.
void Press(QWidget& widget, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
}

// --- name -------------------------------------------------------------------------------

TEST_F(SetupTest, GetNameClosesOnlyWhenTheCheckAcceptsTheName) {
    TFGetName dialog(Host.SettingsStore());
    dialog.SetName("Allegro");
    EXPECT_EQ(dialog.EName->text().toStdString(), "Allegro");
    std::vector<std::string> asked;
    // Records each name the check is asked about, so the test can also tell that one click on OK
    // asks exactly once. Returning false refuses the name.
    dialog.OnAccept = [&](const std::string& name) {
        asked.push_back(name);
        return name != "Allegro";
    };
    // Set by hand so that the check after the click has a known start: an accepted name would turn
    // it into Accepted.
    dialog.setResult(QDialog::Rejected);
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "refused: the dialog stays";
    dialog.EName->setText("Andante");
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(asked, (std::vector<std::string>{"Allegro", "Andante"}));
    EXPECT_EQ(dialog.Name(), "Andante");

    // The place is kept when the dialog goes.
    {
        // Lives in its own block because the bounds are looked up after the dialog has been
        // destroyed.
        TFGetName placed(Host.SettingsStore());
        placed.move(40, 50);
    }
    EXPECT_FALSE(Host.SettingsStore()->ReadRegString("FGetName", "Bounds", std::string()).empty());

    // A null settings store is allowed here, and OnAccept is left unset, so OK has nothing to ask
    // and accepts even the untouched name.
    TFGetName plain(nullptr);
    plain.BBOk->click();
    EXPECT_EQ(plain.result(), QDialog::Accepted) << "without a check every name goes";
    EXPECT_EQ(plain.windowTitle().toStdString(), "Name");
    plain.SetName("Presto");
    EXPECT_TRUE(SaveSetupGrab(plain, "getname"));
}

// --- offset -----------------------------------------------------------------------------

TEST_F(SetupTest, OffsetValueShowsAndReadsInThePageUnit) {
    struct Case {
        TQVMetrix metrix;
        int value;          // set, eighths of a pixel
        const char* shown;
        const char* typed;
        int read;           // GetOffset after typing
    };
    // At 96 dpi an inch is 96 * 8 = 768 units. So 24 units are 3 pixels, 3 / 96 * 25.4 = 0.794mm,
    // and a typed 2mm is 2 / 25.4 * 768 = 60.47, read as 60. The unit suffix may be typed or left
    // out; empty text and text without any number read as 0.
    const Case cases[] = {
        {TQVMetrix::rmMM, 24, "0.794mm", "2", 60},
        {TQVMetrix::rmMM, -24, "-0.794mm", "-2mm", -60},
        {TQVMetrix::rmMM, 0, "0.000mm", "", 0},
        {TQVMetrix::rmInches, 768, "1.0000in", "0.5", 384},
        {TQVMetrix::rmInches, 96, "0.1250in", "0.125in", 96},
        {TQVMetrix::rmPixels, 80, "10p", "-3", -24},
        {TQVMetrix::rmPixels, 5, "1p", "12p", 96},
        {TQVMetrix::rmMM, 24, "0.794mm", "abc", 0},
    };
    for (const Case& c : cases) {
        TFOffsetValue dialog(nullptr);
        dialog.Dpi = 96;
        dialog.Metrix = c.metrix;
        dialog.SetOffset(c.value);
        EXPECT_EQ(dialog.EStart->text().toStdString(), c.shown) << c.value;
        // Pixels are shown whole, so 5 units (0.625 pixel) appear as 1p and read back as 8. The
        // other values survive the rounding of the text: 0.794mm gives 24.007, which is 24 again.
        EXPECT_EQ(dialog.GetOffset(), c.value == 5 ? 8 : c.value) << "the text shown reads back";
        dialog.EStart->setText(c.typed);
        EXPECT_EQ(dialog.GetOffset(), c.read) << c.typed;
    }
}

TEST_F(SetupTest, OffsetValueStepsWholeUnitsAndRefusesANonNumber) {
    std::vector<std::string> warned;
    // The services are shared by the whole program, and the Warn set below holds a reference to
    // the local list. They must be put back before this test returns, or a later warning would
    // write to a list that is gone.
    TQVDialogServices saved = DialogServices();
    DialogServices().Warn = [&](QWidget*, const std::string&, const std::string& text) { warned.push_back(text); };

    TFOffsetValue dialog(Host.SettingsStore());
    dialog.Dpi = 96;
    EXPECT_EQ(dialog.EStart->text().toStdString(), "0.000mm") << "the up-down's 0 at creation";
    dialog.SetOffset(24);
    // The up-down holds whole units: 0.794mm put it at 1, so one step up gives 2 and not 1.794.
    // Two steps down then reach 0.
    Press(*dialog.EStart, Qt::Key_Up);
    EXPECT_EQ(dialog.EStart->text().toStdString(), "2.000mm");
    Press(*dialog.EStart, Qt::Key_Down);
    Press(*dialog.EStart, Qt::Key_Down);
    EXPECT_EQ(dialog.EStart->text().toStdString(), "0.000mm");
    dialog.EStart->setText("12.6");
    EXPECT_EQ(dialog.UDStart->value(), 13) << "a typed value moves the up-down";
    dialog.EStart->setText("5000");
    // The text may exceed the range, but the up-down stops at its upper limit of 1000.
    EXPECT_EQ(dialog.UDStart->value(), 1000);

    // Keys: digits, minus and the separator; none in pixels.
    dialog.EStart->clear();
    // Key code 0 with a text makes the character alone decide. The x is dropped, while a minus is
    // let through even after the separator: the filter looks at single characters, not at whether
    // they form a number.
    for (const char* key : {"1", "x", ".", "-"}) Press(*dialog.EStart, 0, QString(key));
    EXPECT_EQ(dialog.EStart->text().toStdString(), "1.-");
    dialog.Metrix = TQVMetrix::rmPixels;
    dialog.EStart->clear();
    for (const char* key : {"1", ".", "2"}) Press(*dialog.EStart, 0, QString(key));
    EXPECT_EQ(dialog.EStart->text().toStdString(), "12");

    // A run that is no number: reported, the dialog stays, the old value holds.
    dialog.Metrix = TQVMetrix::rmMM;
    dialog.SetOffset(24);
    // Unlike text with no number in it, which reads as 0, this malformed run leaves the last good
    // value of 24 in force.
    dialog.EStart->setText("1-2");
    EXPECT_EQ(dialog.GetOffset(), 24);
    dialog.setResult(QDialog::Rejected);
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // One warning in all: neither the GetOffset call on the bad text nor the typing before it
    // reported anything, only the click on OK.
    EXPECT_EQ(warned.size(), 1u);
    dialog.EStart->setText("1");
    dialog.BBOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    DialogServices() = saved;
    dialog.SetOffset(-40);
    EXPECT_TRUE(SaveSetupGrab(dialog, "offsetvalue"));
}

// --- staff selection ----------------------------------------------------------------------

// A laid-out score in a document form: "Flute" (one staff with notes), a
// drum part without name (two staves, notes on the first) and a part
// without name playing program 40 (one empty staff).
struct EmptyStaffsTest : TDocumentTest {
    // Both pointers are borrowed from the editor that SetUp opens, so the tests must not delete
    // them.
    TQVScore* Score = nullptr;
    TQVWindow* Window = nullptr;

    // Builds the score, saves it and opens the file again through the host, because the dialog
    // needs a score with a window. The inner block ends the first score before the file is opened.
    void SetUp() override {
        TDocumentTest::SetUp();
        const fs::path file = Folder / "staves.sfd";
        {
            TQVScore score;
            BuildTestScore(score, 4, 3);
            TQVPiece& piece = *score.GetPiece(0);
            piece.GetPart(0)->SetName("Flute");
            TQVPart& drums = *piece.GetPart(1);
            // Channel 9, counted from 0, is the General MIDI percussion channel. The dialog
            // captions this nameless part Drums, and the next one Violin after its program 40,
            // also counted from 0.
            drums.SetChannel(9);
            // The new objects attach themselves to their parent through the constructor argument,
            // so the pointers are not kept. The voice holds no notes, which makes this the empty
            // second drum staff.
            new TQVVoice(new TQVStaff(&drums));
            TQVPart& strings = *piece.GetPart(2);
            strings.SetTimbre(40);
            for (int m = 0; m < strings.GetMeasureCount(); ++m) {
                TQVMeasure& measure = *strings.GetMeasure(m);
                // Runs backwards because deleting an item shifts the ones after it; going forwards
                // would skip notes.
                for (int i = measure.GetItemCount() - 1; i >= 0; --i)
                    if (measure.GetItem(i)->ItemType() == itNote) measure.DeleteItemAt(i);
            }
            score.SaveToFile(file.string());
        }
        TFFileEditor& editor = OpenFile(file);
        Score = editor.QVScore.get();
        Window = editor.QVWindow;
        // The rows are read from the window's current system, so the window is made active and the
        // score laid out before a test touches them.
        Score->SetActiveWindow(Window);
        Score->Relayout(0, -1, -1);
    }
    // Compares a score by its saved form, which also covers state that has no getter in these
    // tests. Each call overwrites the same file, but the returned bytes are a copy of their own.
    std::string Bytes() {
        const fs::path file = Folder / "saved.sfd";
        Score->SaveToFile(file.string());
        return ReadBytes(file);
    }
    // Flattens the two-level tree into one list, parts flush and staves indented by two spaces, so
    // a single comparison covers order and nesting.
    static std::vector<std::string> Captions(const TFEmptyStaffs& dialog) {
        std::vector<std::string> captions;
        for (int i = 0; i < dialog.PVTracks->GetNodeCount(); ++i) {
            const TECPropertyNode& part = *dialog.PVTracks->GetNode(i);
            captions.push_back(part.Caption().toStdString());
            for (int s = 0; s < part.GetCount(); ++s) captions.push_back("  " + part.GetItem(s)->Caption().toStdString());
        }
        return captions;
    }
    std::vector<int> RowFlags() {
        std::vector<int> flags;
        const auto& array = Score->GetActivePiece()->RowFlags();
        for (int i = 0; i < array.Count(); ++i) flags.push_back(array.Get(i));
        return flags;
    }
    // Whether each staff row of the cursor's system is shown.
    std::vector<bool> Shown() {
        std::vector<bool> shown;
        const TQVCalcSystem* system = Window->GetCurrentSystem();
        // Both ends belong to the system, and they index the staves of the page. Bit 0 of a row's
        // flags says that it is shown.
        for (int r = system->FirstStaffRow; r <= system->LastStaffRow; ++r)
            shown.push_back(system->Page->Staves[static_cast<size_t>(r)]->Flags & 1);
        return shown;
    }
};

TEST_F(EmptyStaffsTest, ListsThePartsAndStavesOfTheSystemWithTheCursorStaffTicked) {
    // The cursor is placed before SetScore, which ticks its staff. Part 1, staff 1 is the third
    // row, after the flute and the first drum staff.
    Window->SetCursorPart(1);
    Window->SetCursorStaff(1);
    TFEmptyStaffs dialog(Host->SettingsStore());
    dialog.SetScore(Score);
    const std::string staff = LanguageString("FEmptyStaffs", 0);
    EXPECT_EQ(Captions(dialog), (std::vector<std::string>{"Flute", "  " + staff + "1", "Drums", "  " + staff + "1",
                                                           "  " + staff + "2", "Violin", "  " + staff + "1"}));
    std::vector<bool> ticked, enabled;
    for (const auto& row : dialog.StaffRows()) {
        ticked.push_back(dialog.Ticked(row));
        enabled.push_back(row.Node->Enabled());
    }
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, true, false}));
    // Showing offers the hidden rows: all four are shown.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Select staves please!");

    // A second call with the same score lists nothing again.
    dialog.BBAllClick();
    dialog.SetScore(Score);
    // Row 0 is not the cursor's staff, so a list built anew would have lost this tick.
    EXPECT_TRUE(dialog.Ticked(dialog.StaffRows()[0]));
    dialog.BBClearClick();
    for (const auto& row : dialog.StaffRows()) EXPECT_FALSE(dialog.Ticked(row));
    Window->SetCursorPart(1);
    Window->SetCursorStaff(1);
    TFEmptyStaffs shown(nullptr);
    shown.SetScore(Score);
    EXPECT_TRUE(SaveSetupGrab(shown, "emptystaffs"));
}

TEST_F(EmptyStaffsTest, HidingAndShowingAgainAreOneStepEachUndoneToTheSameBytes) {
    const std::string before = Bytes();
    const int steps = Score->GetUndoCount();
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, true}));
    {
        TFEmptyStaffs dialog(nullptr);
        dialog.SetHideMode(true);
        dialog.SetScore(Score);
        dialog.BBAllClick();
        dialog.BBOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Score->GetUndoCount(), steps + 1);
    // Records count from 0, so the old count is the index of the step just added.
    EXPECT_EQ(Score->GetUndoRecord(steps)->Kind, UndoKind::LayoutValues);
    // Staves with notes stay; the empty ones go.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
    const std::string hidden = Bytes();
    EXPECT_NE(hidden, before);
    EXPECT_EQ(RowFlags(), (std::vector<int>{1, 1, 1, 1}));

    // Showing offers the hidden rows, and OK shows the ticked ones again;
    // the shown rows, though ticked, are passed over.
    {
        TFEmptyStaffs dialog(nullptr);
        dialog.SetScore(Score);
        std::vector<bool> enabled;
        for (const auto& row : dialog.StaffRows()) enabled.push_back(row.Node->Enabled());
        EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true}));
        dialog.BBAllClick();
        dialog.StaffRows()[3].Node->SetValue(0, false);
        dialog.BBOkClick();
    }
    // A row flag of 1 hides a row only while it is empty, which is why rows 0 and 1 stay visible
    // with it. Showing clears the flag just for row 2: rows 0 and 1 were not hidden, and row 3 had
    // its tick removed.
    EXPECT_EQ(RowFlags(), (std::vector<int>{1, 1, 0, 1}));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(Score->GetUndoCount(), steps + 2);

    Score->Undo(1);
    Score->Undo(1);

    EXPECT_TRUE(Bytes() == before);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, true}));
}

TEST_F(EmptyStaffsTest, APartViewListsTheCursorPartAndNoWindowListsNothing) {
    Window->SetCursorPart(1);
    Window->SetCursorStaff(0);
    Score->SetViewStyle(TQVViewStyle::vsPart);
    Score->Relayout(0, -1, -1);
    {
        TFEmptyStaffs dialog(nullptr);
        dialog.SetScore(Score);
        const std::string staff = LanguageString("FEmptyStaffs", 0);
        EXPECT_EQ(Captions(dialog), (std::vector<std::string>{"Drums", "  " + staff + "1", "  " + staff + "2"}));
        // Asserted because the next two checks index both rows. The index counts listed rows, so 0
        // is now the first drum staff and not the flute.
        ASSERT_EQ(dialog.StaffRows().size(), 2u);
        EXPECT_TRUE(dialog.Ticked(dialog.StaffRows()[0]));
        EXPECT_FALSE(dialog.Ticked(dialog.StaffRows()[1]));
    }

    // A score without a window.
    TQVScore bare;
    BuildTestScore(bare, 2);
    bare.Relayout(0, -1, -1);
    TFEmptyStaffs dialog(nullptr);
    dialog.SetHideMode(true);
    dialog.SetScore(&bare);
    EXPECT_EQ(dialog.PVTracks->GetNodeCount(), 0);
    dialog.BBOkClick();
    EXPECT_EQ(bare.GetUndoCount(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace qvtest
