// The drop parts of the piano, the computer-keyboard palette and the Record
// MIDI panel: each opens its chooser with the palette's values, and a pick
// in the chooser reaches the palette.
#include "tests/palettes/entrypalettefixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"
#include "editor/palettes/entrychoosers.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/piano.h"
#include "editor/palettes/recording.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>
#include <sstream>

namespace qvtest {
namespace {

using namespace qv;

// Drum styles D0, D1 ... read already (no files).
void AddDrums(TQVDrumStyles& styles, int count) {
    // The name comes from the list's present length and not from i, so a second call would carry
    // on the numbering instead of repeating names.
    for (int i = 0; i < count; ++i) {
        auto d = std::make_unique<TECDrumDescription>();
        d->FName = "D" + std::to_string(styles.Count());
        d->FLoaded = true;
        styles.Add(std::move(d));
    }
}

// The piano's program: a notes palette with its bracket and grace options
// and drum styles (Notes off: no notes palette).
class TChooserPianoHost : public TQVPianoHost {
public:
    // The store is held by reference and must outlive the host.
    explicit TChooserPianoHost(TQVSettingsStore& store) : FStore(store) { AddDrums(Drums, 3); }
    // Switched off by a test to play a program without the notes palette; the two getters below
    // then return false.
    bool Notes = true;
    bool NotesBracket = false;
    TQVGraceOptions Grace;
    TQVDrumStyles Drums;

    // No document is open, so these tests cover the piano's own state and not the entry of notes.
    TFFileEditor* ActiveEditor() override { return nullptr; }
    bool DocumentLocked() override { return false; }
    TQVSettingsStore& Store() override { return FStore; }
    // On false the argument is left untouched, so the piano goes on with the value it passed in.
    bool NotesTreoleBracket(bool& value) override {
        if (Notes) value = NotesBracket;
        return Notes;
    }
    void SetNotesTreoleBracket(bool value) override { NotesBracket = value; }
    bool NotesGraceOptions(TQVGraceOptions& options) override {
        if (Notes) options = Grace;
        return Notes;
    }
    void SetNotesGraceOptions(const TQVGraceOptions& options) override { Grace = options; }
    const TQVDrumStyles* NotesDrums() override { return &Drums; }

private:
    TQVSettingsStore& FStore;
};

// The computer-keyboard palette's and Record MIDI panel's program with the
// notes palette's drum styles.
class TChooserEntryHost : public TFakePaletteHost {
public:
    explicit TChooserEntryHost(TTestHost& documents) : TFakePaletteHost(documents) { AddDrums(Styles, 3); }
    TQVDrumStyles Styles;
    const TQVDrumStyles* Drums() override { return &Styles; }
};

// The chooser showing; nil when none is.
TQVChooserForm* Shown() {
    // Closed choosers can remain among the top-level widgets until their deletion is delivered, so
    // being visible is part of the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<TQVChooserForm*>(w); chooser && chooser->isVisible()) return chooser;
    return nullptr;
}

// Closes what is open and frees the closed choosers.
void EntryChoosersFlush() {
    while (TQVChooserForm* chooser = Shown()) chooser->close();
    // Closed forms wait for a posted deletion, and no event loop runs here to carry it out.
    // Delivering it by hand keeps one chooser from lingering into the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A click on the drop part (the arrow at the right) of a button.
void ClickDrop(TECCharButton* button) {
    // A failed ASSERT leaves just this helper, not the test that called it, so callers still have
    // to check that a chooser came up.
    ASSERT_NE(button, nullptr);
    ASSERT_GT(button->DropWidth(), 0) << button->objectName().toStdString();
    // Three pixels in from the right edge at half height, which falls on the arrow and not on the
    // button's main part.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
}

// A click on the box of a check box (its label may be shorter than it).
void EntryChoosersClickBox(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// What a chooser shows, as text.
std::string Describe(TQVChooserForm* chooser) {
    // Flags come out as 0 or 1, so one string compares everything a chooser shows. A null chooser
    // fails all the casts and gives "none".
    std::ostringstream text;
    if (auto* t = dynamic_cast<TFChooseTreole*>(chooser)) {
        text << "tuplet " << t->GetNumber() << " bracket " << t->GetBracket();
    } else if (auto* d = dynamic_cast<TFChooseDrum*>(chooser)) {
        // isHidden() asks about the button's own state, so the answer does not depend on whether
        // its window is showing.
        text << "drum " << d->GetDrum() << " normal " << !d->CBStandard->isHidden() << " styles "
             << d->DrumButtons.size();
    } else if (auto* g = dynamic_cast<TFChooseVorschlag*>(chooser)) {
        text << "grace before " << g->GetBefore() << " short " << g->GetShort() << " slur " << g->GetSlur()
             << " spacing " << g->GetSpacing();
    } else if (auto* b = dynamic_cast<TFBracketStyles*>(chooser)) {
        text << "bracket " << b->GetBracketStyle() << " width " << b->width() << " blank "
             << !b->Styles[3]->isHidden();
    } else {
        text << (chooser ? "other" : "none");
    }
    return text.str();
}

class EntryChoosersTest : public TEntryPaletteTest {
protected:
    void TearDown() override {
        // The choosers go first, then the piano, then the host it refers to, and last the base
        // fixture with the documents and the store.
        EntryChoosersFlush();
        Piano.reset();
        PianoHost.reset();
        TEntryPaletteTest::TearDown();
    }
    // Makes the host on first use and shares it between the keyboard and the recording panel. The
    // cast is valid as long as no other code has put a different kind of host there.
    TChooserEntryHost& EntryHost() {
        if (!FPaletteHost) FPaletteHost = std::make_unique<TChooserEntryHost>(DocumentHost());
        return static_cast<TChooserEntryHost&>(*FPaletteHost);
    }
    TQVSettingsStore& Store() { return DocumentHost().Store; }
    // Settings meant for the piano must be in the store before this call. The opener is what links
    // a drop part to its chooser, and the fixed size gives the buttons a real area to click.
    TFPiano& MakePiano() {
        PianoHost = std::make_unique<TChooserPianoHost>(Store());
        Piano = std::make_unique<TFPiano>(*PianoHost);
        Piano->OnOpenChooser = OpenPianoChooser;
        Piano->resize(800, 120);
        return *Piano;
    }
    // Keep() takes ownership, so the reference is good until the fixture's palettes are cleared.
    TFKeyboard& MakeKeyboard() {
        TFKeyboard& palette = Keep(std::make_unique<TFKeyboard>(EntryHost()));
        palette.OnOpenChooser = OpenKeyboardChooser;
        return palette;
    }
    TFRecording& MakeRecording() {
        TFRecording& panel = Keep(std::make_unique<TFRecording>(EntryHost()));
        panel.OnOpenChooser = OpenRecordingChooser;
        return panel;
    }
    // Declared before the piano, so that even plain member destruction would remove the piano
    // first.
    std::unique_ptr<TChooserPianoHost> PianoHost;
    std::unique_ptr<TFPiano> Piano;
};

TEST_F(EntryChoosersTest, EachDropPartOpensItsChooserWithThePalettesValuesAndAPickReachesThePalette) {
    // The tuplets 5, 6 and 7 differ between the palettes, so a chooser opened with another
    // palette's value would be noticed.
    Store().WriteRegInteger("Piano", "Treole", 5);
    Store().WriteRegInteger("Piano", "DrumStyle", 1);
    Store().WriteRegInteger("Keyboard", "Treole", 6);
    Store().WriteRegInteger("Keyboard", "BracketStyle", 1);
    Store().WriteRegInteger("Record", "Treole", 7);
    Store().WriteRegInteger("Record", "DrumStyle", 255);
    TFPiano& piano = MakePiano();
    // Set after the piano was made: the chooser must ask the host when it opens and not rely on
    // values from construction. All four differ from the defaults.
    PianoHost->Grace.Before = false;
    PianoHost->Grace.Short = true;
    PianoHost->Grace.Liga = false;
    PianoHost->Grace.Interval = 4;
    TFKeyboard& keyboard = MakeKeyboard();
    TFRecording& recording = MakeRecording();
    // The keyboard and the recording panel share this one value, as both stand on the same host.
    EntryHost().Bracket = false;

    struct TCase {
        const char* Palette;
        TECCharButton* Button;
        std::string Opened;                        // the chooser with the palette's values
        std::function<void(TQVChooserForm*)> Pick;   // keys or clicks in it
        std::function<std::string()> Palettes;       // what the palette holds then
        std::string Expected;
    };
    // Reads the live palette and host at each call, and covers more than the picked value, so a
    // pick that disturbs something else fails too.
    auto pianoState = [&] {
        std::ostringstream text;
        text << "treole " << piano.Treole() << " down " << piano.Down("CBTreole") << " notes bracket "
             << PianoHost->NotesBracket << " drum " << piano.DrumStyle() << " down " << piano.Down("CBDrumNote")
             << " grace slur " << PianoHost->Grace.Liga << " before " << PianoHost->Grace.Before << " down "
             << piano.Down("CBVorschlag");
        return text.str();
    };
    auto keyboardState = [&] {
        std::ostringstream text;
        text << "treole " << keyboard.Treole() << " down " << keyboard.Down("CBTreole") << " notes bracket "
             << EntryHost().Bracket << " bracket " << keyboard.BracketStyle() << " caption "
             << keyboard.Caption("CBBracketStyle") << " down " << keyboard.Down("CBBracketStyle");
        return text.str();
    };
    auto recordingState = [&] {
        std::ostringstream text;
        text << "treole " << recording.Treole() << " down " << recording.Down("CBTreole") << " notes bracket "
             << EntryHost().Bracket << " drum " << recording.DrumStyle() << " down "
             << recording.Down("CBDrumNote");
        return text.str();
    };
    // The rows run in order and build on each other: the piano's tuplet 6 from the first row is
    // still expected in the third. The keyboard's bracket click is why the recording chooser opens
    // with bracket 1. Bracket styles count differently in the two places: the keyboard's stored 1
    // shows as 2 in its chooser, and a click on Styles[2] gives the keyboard 2.
    const TCase cases[] = {
        {"piano", piano.CBTreole, "tuplet 5 bracket 0",
         [](TQVChooserForm* c) { QTest::keyClick(dynamic_cast<TFChooseTreole*>(c)->UDTreole, Qt::Key_Up); },
         pianoState, "treole 6 down 1 notes bracket 0 drum 1 down 0 grace slur 0 before 0 down 0"},
        {"piano", piano.CBDrumNote, "drum 1 normal 1 styles 3",
         [](TQVChooserForm* c) { QTest::mouseClick(dynamic_cast<TFChooseDrum*>(c)->CBStandard, Qt::LeftButton); },
         pianoState, "treole 6 down 1 notes bracket 0 drum 255 down 1 grace slur 0 before 0 down 0"},
        {"piano", piano.CBVorschlag, "grace before 0 short 1 slur 0 spacing 4",
         [](TQVChooserForm* c) { EntryChoosersClickBox(dynamic_cast<TFChooseVorschlag*>(c)->CBLiga); }, pianoState,
         "treole 6 down 1 notes bracket 0 drum 255 down 1 grace slur 1 before 0 down 1"},
        {"keyboard", keyboard.Button("CBTreole"), "tuplet 6 bracket 0",
         [](TQVChooserForm* c) { EntryChoosersClickBox(dynamic_cast<TFChooseTreole*>(c)->CBBracket); }, keyboardState,
         "treole 6 down 1 notes bracket 1 bracket 1 caption [  ] down 0"},
        {"keyboard", keyboard.Button("CBBracketStyle"), "bracket 2 width 95 blank 0",
         [](TQVChooserForm* c) { QTest::mouseClick(dynamic_cast<TFBracketStyles*>(c)->Styles[2], Qt::LeftButton); },
         keyboardState, "treole 6 down 1 notes bracket 1 bracket 2 caption {  } down 1"},
        {"recording", recording.Button("CBTreole"), "tuplet 7 bracket 1",
         [](TQVChooserForm* c) {
             // Goes from 7 down to 6; Return then closes the chooser and must keep the value,
             // unlike Escape in the next test.
             QTest::keyClick(dynamic_cast<TFChooseTreole*>(c)->UDTreole, Qt::Key_Down);
             QTest::keyClick(c, Qt::Key_Return);
         },
         recordingState, "treole 6 down 1 notes bracket 1 drum 255 down 0"},
        // Right from "Normal" is the first style: what a click on it reports.
        {"recording", recording.Button("CBDrumNote"), "drum 255 normal 1 styles 3",
         [](TQVChooserForm* c) {
             QTest::keyClick(c, Qt::Key_Right);
             QTest::keyClick(c, Qt::Key_Return);
         },
         recordingState, "treole 6 down 1 notes bracket 1 drum 0 down 1"},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.Palette) + " " + c.Button->objectName().toStdString();
        ClickDrop(c.Button);
        TQVChooserForm* chooser = Shown();
        ASSERT_NE(chooser, nullptr) << what;
        EXPECT_EQ(Describe(chooser), c.Opened) << what;
        // Dropping the first two letters of the object name turns CBTreole into
        // "chooser-piano-Treole".
        EXPECT_TRUE(SavePaletteGrab(*chooser, "chooser-" + std::string(c.Palette) + "-" +
                                                  c.Button->objectName().toStdString().substr(2)))
            << what;
        c.Pick(chooser);
        EXPECT_EQ(c.Palettes(), c.Expected) << what;
        // A pick may leave its chooser open, and Shown() would then find the old one in the next
        // row.
        EntryChoosersFlush();
    }
    // The picks were stored where the palettes read them.
    EXPECT_EQ(Store().ReadRegInteger("Piano", "Treole", 0), 6);
    EXPECT_EQ(Store().ReadRegInteger("Piano", "DrumStyle", 0), 255);
    EXPECT_EQ(Store().ReadRegInteger("Keyboard", "BracketStyle", 0), 2);
    EXPECT_EQ(Store().ReadRegInteger("Record", "Treole", 0), 6);
    EXPECT_EQ(Store().ReadRegInteger("Record", "DrumStyle", 255), 0);
}

TEST_F(EntryChoosersTest, EscapeInTheTupletChooserReleasesTheTupletButton) {
    TFPiano& piano = MakePiano();
    TFKeyboard& keyboard = MakeKeyboard();
    TFRecording& recording = MakeRecording();
    // Puts the three tuplet buttons down without a chooser, so that there is something for Escape
    // to release.
    piano.TreoleChosen(4, true);
    keyboard.TupletChosen(4, true);
    recording.TupletChosen(4, true);
    for (TECCharButton* button : {piano.CBTreole, keyboard.Button("CBTreole"), recording.Button("CBTreole")}) {
        ASSERT_TRUE(button->Down());
        ClickDrop(button);
        ASSERT_NE(dynamic_cast<TFChooseTreole*>(Shown()), nullptr);
        QTest::keyClick(Shown(), Qt::Key_Escape);
        // Escape does more than close the chooser: it also switches the tuplet off in the palette
        // that opened it.
        EXPECT_FALSE(button->Down()) << button->parentWidget()->objectName().toStdString();
        EXPECT_EQ(Shown(), nullptr);
        EntryChoosersFlush();
    }
}

TEST_F(EntryChoosersTest, WithoutTheNotesPaletteThePianoUsesItsOwnBracketAndTheGraceDefaults) {
    // Written before the piano is made, so that the bracket 0 shown below comes from the store.
    Store().WriteRegBool("Notes", "TreoleBracket", false);
    TFPiano& piano = MakePiano();
    // Takes effect although the piano already exists, since the host is asked when a chooser
    // opens.
    PianoHost->Notes = false;
    ClickDrop(piano.CBTreole);
    EXPECT_EQ(Describe(Shown()), "tuplet 3 bracket 0");
    EntryChoosersClickBox(dynamic_cast<TFChooseTreole*>(Shown())->CBBracket);
    EXPECT_TRUE(piano.TreoleBracket());
    // With no notes palette to pass the value to, the piano writes the bracket under the notes
    // palette's own key.
    EXPECT_TRUE(Store().ReadRegBool("Notes", "TreoleBracket", false));
    EntryChoosersFlush();
    // The grace chooser keeps its own defaults and nothing is stored.
    ClickDrop(piano.CBVorschlag);
    EXPECT_EQ(Describe(Shown()), "grace before 1 short 0 slur 0 spacing 0");
    EntryChoosersClickBox(dynamic_cast<TFChooseVorschlag*>(Shown())->CBLiga);
    // The pick still presses the grace button, but the slur itself has nowhere to go and leaves no
    // setting behind.
    EXPECT_TRUE(piano.Down("CBVorschlag"));
    EXPECT_FALSE(Store().ValueExists("Notes", "VorschlagLiga"));
}

TEST_F(EntryChoosersTest, APickAfterThePaletteWentIsDropped) {
    TFKeyboard& keyboard = MakeKeyboard();
    ClickDrop(keyboard.Button("CBBracketStyle"));
    // A QPointer turns null when its form is deleted, which lets the last check ask about a
    // chooser that may be gone.
    QPointer<TQVChooserForm> chooser = Shown();
    ASSERT_NE(dynamic_cast<TFBracketStyles*>(chooser.data()), nullptr);
    // Destroys the keyboard while its chooser is still open, so the reference above must not be
    // used from here on. The click that follows reports to a palette that no longer exists and
    // must come through without touching it.
    Palettes.clear();
    QTest::mouseClick(dynamic_cast<TFBracketStyles*>(chooser.data())->Styles[0], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome is accepted: the form already deleted, or closed and still waiting for it.
    EXPECT_TRUE(!chooser || !chooser->isVisible());
}

} // namespace
} // namespace qvtest
