// The Chords palette's drop-downs: each chord-part chooser preset with the
// palette's value and its choice applied, the all-chords popup inserting the
// chosen library chord, and the import of chord files.
#include "controls/buttons/charbutton.h"
#include "editor/chords/forms/allchordspopup.h"
#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/palettepopups.h"
#include "tests/chordforms/chordsfixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>

namespace qvtest {
namespace {

using namespace qv;

// Base of the drop-down tests. A test calls Ready first, opens a popup through a palette button,
// finds it with Open and clicks inside it.
class PalettePopupsTest : public ChordsPaletteTest {
protected:
    // Popups closed during the test are still waiting for their deferred delete. They are freed
    // here, before the base class takes down what they may refer to.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ChordsPaletteTest::TearDown();
    }
    TFChords& Ready() {
        TFChords& palette = PaletteOnScore(TQVChordMode::cmText);
        // The choosers are connected to the palette with the host's settings store; the tests open
        // them through the palette's own buttons.
        ConnectChordPopups(palette, &Host->Store);
        palette.show();
        return palette;
    }
    // The open popup of a kind (the popups are top-level windows).
    template <class T>
    T* Open() {
        // A closed popup can stay in this list until its deferred delete runs, so hidden ones are
        // passed over. With no match the result is null, which the callers assert on.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* popup = dynamic_cast<T*>(widget); popup && popup->isVisible()) return popup;
        return nullptr;
    }
    static void Click(QWidget* widget) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        // The release names the left button as its cause but no button as still held, which is the
        // state after a real click.
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    void AddChord(const std::string& fileName, std::vector<uint8_t> bytes) {
        auto d = std::make_unique<TQVChordDescription>();
        ChordToTokens(bytes, d->Tokens);
        // The root token is dropped: a library chord has none of its own and takes the palette's
        // when inserted.
        d->Tokens.erase(d->Tokens.begin());
        d->FileName = fileName;
        // Saved before the move below, which hands the description to the library and leaves d
        // empty.
        d->SaveByName(Folders);
        Palette->Library().AddLibraryChord(std::move(d));
    }
};

// Each popup is checked both ways: the palette's value is preset in it, and the clicked button's
// index becomes the palette's new value.
TEST_F(PalettePopupsTest, AChooserShowsThePalettesValueAndItsChoiceIsApplied) {
    TFChords& palette = Ready();
    palette.SetPartValue(TQVChordPart::cpMinor, 2);
    palette.DropClick("CBChordMinor");
    auto* minor = Open<TFChooseChordMinor>();
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(minor->GetVariant(), 2);
    // The preset was 2, so picking button 1 shows that the choice replaces it; the score's symbol
    // follows.
    Click(minor->Button(1));
    EXPECT_EQ(palette.MinorVariant(), 1);
    EXPECT_TRUE(palette.Down("CBChordMinor"));
    EXPECT_EQ(SymbolText(), "C mi");
    // The root letter.
    palette.DropClick("CBChordNote");
    auto* note = Open<TFChooseChordNote>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetNote(), 0);
    // Roots count from 0 for C, so button 1 is D. The minor part chosen before is kept, giving "D
    // mi".
    Click(note->Button(1));
    EXPECT_EQ(palette.RootIndex(), 1);
    EXPECT_EQ(SymbolText(), "D mi");
}

TEST_F(PalettePopupsTest, TheAlterationChooserKnowsItsDegreeAndNotation) {
    TFChords& palette = Ready();
    palette.DropClick("CBChordAdd9");
    auto* add = Open<TFChooseChordAdd>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->Degree(), 9);
    // Changing the page reaches the palette at once, before any alteration is picked, and the
    // sharp button's caption is then "#9".
    add->TCNotation->setCurrentIndex(2); // the user picks page "3"
    EXPECT_EQ(palette.AlterationNotation(), 2);
    EXPECT_EQ(add->CBDiesis->Caption(), "#9");
    Click(add->CBDiesis);
    // The sharp reads back as 1 in slot 2, the slot that the ninth's button sets.
    EXPECT_EQ(palette.Alteration(2), 1);
    EXPECT_TRUE(palette.Down("CBChordAdd9"));
}

TEST_F(PalettePopupsTest, AChordChosenFromAllChordsIsInsertedOnThePalettesRoot) {
    TFChords& palette = Ready();
    AddChord("m7", {3, 0, 0x00, 0x20, 0x12});
    AddChord("sus4", {3, 0, 0x00, 0x10, 0x41});
    // Root 4 is G, counting C, D, E, F, G from 0.
    palette.SetPartValue(TQVChordPart::cpRoot, 4);
    palette.Click("CBChords");
    auto* popup = Open<TFAllChords>();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->ChordButtons().size(), 2u);
    // The caption check below guards this index: should the popup order its buttons differently,
    // the test stops there and does not click the wrong chord. X stands in for the root in these
    // captions.
    TECCharButton* m7 = popup->ChordButtons()[1];
    ASSERT_EQ(m7->Caption(), "Xm7");
    Click(m7);
    // After the choice the chord stands first in the library, and the palette's first button shows
    // it on the current root, as "Gm7".
    EXPECT_EQ(palette.Library().Entries().front()->FileName, "m7");
    EXPECT_EQ(palette.LibraryButtons().front()->Caption(), "Gm7");
    EXPECT_EQ(SymbolText(), "G m 7");
}

// The file dialog is replaced by a function returning the paths, so no window opens. The three
// runs share one library and one message list, so later checks also cover the earlier runs.
TEST_F(PalettePopupsTest, TheImportReportsAMissingFileAndTakesAGoodOne) {
    TFChords& palette = Ready();
    std::vector<std::string> messages;
    const TQVChordMessage message = [&](const std::string&, const std::string& text, uint8_t, uint16_t) {
        messages.push_back(text);
        return int(mrOk);
    };
    const std::string missing = (Folder / "none.chd").string();
    EXPECT_FALSE(ImportChordFilesFromDialog(palette.Library(), nullptr, message,
                                            [&](QWidget*) { return std::vector<std::string>{missing}; }));
    ASSERT_EQ(messages.size(), 1u);
    // The message has to name the full path of the file that could not be read.
    EXPECT_NE(messages[0].find(missing), std::string::npos);
    // Cancel: nothing chosen, nothing said.
    EXPECT_FALSE(ImportChordFilesFromDialog(palette.Library(), nullptr, message,
                                            [](QWidget*) { return std::vector<std::string>{}; }));
    EXPECT_EQ(messages.size(), 1u);
    TQVChordDescription outside;
    outside.Description = "from elsewhere";
    // SaveToFile is given a full path, so the folder is made first. It lies apart from the
    // library's own, as a file brought in by a user would.
    fs::create_directories(Folder / "elsewhere");
    outside.SaveToFile((Folder / "elsewhere" / "nine.chd").string());
    EXPECT_TRUE(ImportChordFilesFromDialog(palette.Library(), nullptr, message, [&](QWidget*) {
        return std::vector<std::string>{(Folder / "elsewhere" / "nine.chd").string()};
    }));
    // A count of 1 also shows that the missing file and the cancelled run left no entry behind.
    ASSERT_EQ(palette.Library().Count(), 1u);
    // The entry takes its name from the file, without folder or extension: "nine.chd" becomes
    // "nine".
    EXPECT_EQ(palette.Library().Entries().front()->FileName, "nine");
}

} // namespace
} // namespace qvtest
