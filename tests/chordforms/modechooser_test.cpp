// The Chords palette's window: the mode chooser popup, the two arrangements
// of the buttons, and pictures of them.
#include "tests/chordforms/chordsfixture.h"

#include "controls/buttons/charbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

namespace qvtest {
namespace {

using namespace qv;

// The event goes straight to the widget, without needing focus or an event loop, so its effects
// can be checked as soon as this returns. No release is sent.
void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Walks the modes from 0 upward and back, then confirms one. Arrow keys change GetMode alone;
// OnModeChosen runs on Enter.
TEST(ChooseChordMode, KeysMoveThroughTheModesAndEnterReports) {
    auto* chooser = new TFChooseChordMode(nullptr);
    // The test never deletes the chooser itself. The QPointer turns null when the object is
    // destroyed, which makes its self-deletion visible without touching freed memory.
    QPointer<TFChooseChordMode> alive(chooser);
    std::vector<int> chosen;
    chooser->OnModeChosen = [&](int mode) { chosen.push_back(mode); };
    chooser->SetMode(0);
    chooser->show();
    Key(chooser, Qt::Key_Right);
    Key(chooser, Qt::Key_Right);
    EXPECT_EQ(chooser->GetMode(), 2);
    // A third Right from mode 2 stays on 2: the selection stops at the end and does not wrap round
    // to 0.
    Key(chooser, Qt::Key_Right);
    EXPECT_EQ(chooser->GetMode(), 2);
    // Up steps back by one, here from 2 to 1.
    Key(chooser, Qt::Key_Up);
    EXPECT_EQ(chooser->GetMode(), 1);
    EXPECT_TRUE(chosen.empty());
    Key(chooser, Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<int>{1});
    // Closing hides the popup at once but its deletion is still queued, so the pointer may be read
    // here and no longer after the deferred deletes are run.
    EXPECT_TRUE(chooser->isHidden());
    // Closed, it frees itself.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

// Both choosers append to the same list, so it must still be empty after Escape for the later
// comparison with one entry to prove that the click reported exactly once.
TEST(ChooseChordMode, EscapeClosesWithoutAChoiceAndAClickChooses) {
    auto* chooser = new TFChooseChordMode(nullptr);
    std::vector<int> chosen;
    chooser->OnModeChosen = [&](int mode) { chosen.push_back(mode); };
    chooser->show();
    Key(chooser, Qt::Key_Left);
    EXPECT_EQ(chooser->GetMode(), 0);
    Key(chooser, Qt::Key_Escape);
    EXPECT_TRUE(chooser->isHidden());
    EXPECT_TRUE(chosen.empty());
    // No event loop runs in the test, so the queued delete has to be flushed by hand. This frees
    // the first chooser before its pointer is reused.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    chooser = new TFChooseChordMode(nullptr);
    chooser->OnModeChosen = [&](int mode) { chosen.push_back(mode); };
    chooser->show();
    // A click both selects and confirms: mode 2 is reported with no Enter after it.
    ClickWidget(chooser->CBFrameAddition);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_TRUE(chooser->isHidden());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ChordsPaletteTest, TheModeButtonOpensTheChooserOnTheCurrentMode) {
    TFChords& palette = MakePalette();
    palette.show();
    // No mode yet: notes is pressed.
    palette.DropClick("CBChordMode");
    TFChooseChordMode* chooser = palette.ModeChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->GetMode(), 1);
    EXPECT_EQ(ChordsHost->HelpTopics, std::vector<std::string>{"ChordMode"});
    SaveChordsGrab(*chooser, "mode-chooser", 3);
    // Open, it is reused.
    EXPECT_EQ(palette.ShowModeChooser(), chooser);
    // Right moves the preset 1 to 2, and the keypad Enter confirms it as Return does.
    Key(chooser, Qt::Key_Right);
    Key(chooser, Qt::Key_Enter);
    EXPECT_EQ(palette.Mode(), TQVChordMode::cmFrame);
    // The choice is also stored in the settings. The default of -1 tells a missing value apart
    // from a written one.
    EXPECT_EQ(Host->Store.ReadRegInteger("Chords", "ChordAddition", -1), 2);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(palette.ModeChooser());
    // Frame mode presses frame.
    palette.DropClick("CBChordMode");
    EXPECT_EQ(palette.ModeChooser()->GetMode(), 2);
    // Closed without a choice, then freed while the palette still exists.
    palette.ModeChooser()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Three library chords for the pictures.
void AddPictureChords(TFChords& palette) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> chords = {
        {"m7", {3, 0, 0, 0x20, 0x12}}, {"maj9", {3, 0, 0, 0x30, 0x13}}, {"sus4", {3, 0, 0, 0x10, 0x41}},
        {"7b9", {3, 0, 0, 0x12, 0xC6}}};
    for (const auto& [name, bytes] : chords) {
        auto entry = std::make_unique<TQVChordDescription>();
        ChordToTokens(bytes, entry->Tokens);
        // A library chord is kept without its root, so the first token is dropped after the
        // conversion.
        entry->Tokens.erase(entry->Tokens.begin());
        entry->FileName = name;
        entry->Description = name;
        // No file is written for these entries, so they are marked as loaded with the tokens set
        // here.
        entry->Loaded = true;
        palette.Library().AddLibraryChord(std::move(entry));
    }
}

// Takes one palette through three states in turn: docked row, floating column, frame mode. Each
// state builds on the one before, so the order of the steps matters.
TEST_F(ChordsPaletteTest, PicturesOfTheDockedAndFloatingPalette) {
    TFChords& palette = MakePalette();
    palette.SetMode(TQVChordMode::cmText);
    AddPictureChords(palette);
    palette.Click("CBChordMinor");
    palette.SetPartValue(TQVChordPart::cpExtension, 2);
    // Docked on a tab at the top: a row, as wide as it asks, no Attach.
    palette.ArrangeButtons();
    const QSize row = palette.NaturalSize();
    EXPECT_GT(row.width(), row.height());
    palette.resize(row.width(), 64);
    palette.show();
    // isVisibleTo asks whether the button would show along with the palette, so the answer does
    // not depend on what is on screen.
    EXPECT_FALSE(palette.Button("CBAttach")->isVisibleTo(&palette));
    // The library buttons start right of the chord buttons.
    const QPoint first = palette.LibraryButtons().back()->mapTo(&palette, QPoint(0, 0));
    // The buttons may sit in different parent widgets, so both positions are mapped into the
    // palette's coordinates before they are compared.
    EXPECT_GT(first.x(), palette.Button("CBChordAdd13")->mapTo(&palette, QPoint(0, 0)).x());
    QApplication::processEvents();
    EXPECT_TRUE(SaveChordsGrab(palette, "palette-docked"));

    // Floating with the column alignment: a column, Rotate and Attach in
    // the corner.
    ChordsHost->IsAttached = false;
    palette.ToggleButtonAlign();
    const QSize column = palette.NaturalSize();
    EXPECT_GT(column.height(), column.width());
    // The height is capped at 600, so a long library does not make the picture taller.
    palette.resize(column.width(), std::min(column.height(), 600));
    EXPECT_TRUE(palette.Button("CBAttach")->isVisibleTo(&palette));
    EXPECT_EQ(palette.PRotate->size(), QSize(32, 16));
    // Both corners are inclusive pixels, so they compare directly: in a palette 600 high, the 16
    // pixel panel covers rows 584 to 599.
    EXPECT_EQ(palette.PRotate->geometry().bottomRight(), palette.rect().bottomRight());
    const QPoint library = palette.LibraryButtons().back()->mapTo(&palette, QPoint(0, 0));
    EXPECT_GT(library.y(), palette.Button("CBChordAdd13")->mapTo(&palette, QPoint(0, 0)).y());
    QApplication::processEvents();
    EXPECT_TRUE(SaveChordsGrab(palette, "palette-floating"));

    // Frame mode: the frame panel instead of the library.
    palette.SetMode(TQVChordMode::cmFrame);
    EXPECT_FALSE(palette.PChords->isVisibleTo(&palette));
    EXPECT_TRUE(palette.Button("CBUserFrame")->isVisibleTo(&palette));
    ChordsHost->IsAttached = true;
    // The host's flag has just changed, and the buttons are arranged again before the new natural
    // width is read.
    palette.ArrangeButtons();
    palette.resize(palette.NaturalSize().width(), 64);
    QApplication::processEvents();
    EXPECT_TRUE(SaveChordsGrab(palette, "palette-frame-mode"));
}

} // namespace
} // namespace qvtest
