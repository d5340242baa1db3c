// The diagram dialog, the diagram popup, the finger chooser and the sus
// chooser: chord bytes through the buttons and OK, the chord check, note
// names, the finger choice and the popup's busy flag.
#include "editor/chords/forms/diagramdialog.h"

#include "controls/buttons/charbutton.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/chords/forms/diagrampopup.h"
#include "editor/chords/forms/fingerchooser.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/chords/forms/suschooser.h"
#include "model/chord.h"
#include "tests/chordforms/diagramtesting.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qv;
using namespace qvtest;
namespace fs = std::filesystem;

// A settings store in a folder of its own.
class TTempStore {
public:
    // Clears the folder first, so settings left behind by a run that broke off are not read back.
    // The directory has to exist before the store is given a path inside it.
    TTempStore() : FFolder(TestTempPath("diagramdialog")) {
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
        Store = std::make_unique<TQVSettingsStore>((FFolder / "settings.ini").string());
    }
    ~TTempStore() {
        // The store goes before its folder, so nothing it still does while being destroyed can
        // meet a directory that is already gone.
        Store.reset();
        fs::remove_all(FFolder);
    }
    const fs::path& Folder() const { return FFolder; }
    // Declared ahead of FFolder and so initialised before it. The store therefore has to be made
    // in the constructor body, where the path is ready, and not in the initialiser list.
    std::unique_ptr<TQVSettingsStore> Store;

private:
    fs::path FFolder;
};

// Answers the next message boxes with a button ("Yes" or "No") and counts
// them.
class TBoxAnswer {
public:
    // Works by polling: a timer with interval 0 fires whenever an event loop is idle, also in the
    // nested loop of a modal box. That lets the test answer a box while its own call to
    // BBSaveClick is still waiting. The object must be created before that call.
    explicit TBoxAnswer(QString button) : FButton(std::move(button)) {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // The active modal widget may be missing or some other dialog. The cast gives null for
            // both, and the next tick tries again.
            auto* box = dynamic_cast<TFMessageBlock*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QPushButton* b : box->Buttons())
                if (b->text().remove('&') == FButton) {
                    // Counted before the click, and the loop is left right after it, because the
                    // click can close the box whose buttons are being walked.
                    ++Shown;
                    b->click();
                    return;
                }
        });
        FTimer.start();
    }
    int Shown = 0;

private:
    QString FButton;
    QTimer FTimer;
};

// Runs the posted events, the deletion of closed popups too.
void Flush() {
    // Qt does not run deferred deletions from a plain processEvents call made outside a running
    // loop, so they are sent by name first. Without this a closed popup would still exist when the
    // test looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Takes the bytes in the order note, finger, fret, which differs from how one reads a diagram:
// Pack(45, 3, 2) would be the third finger on fret 2. A muted string has 255 for both finger and
// fret.
int32_t Pack(uint8_t note, uint8_t finger, uint8_t fret) { return TECFrameEditor::PackStringEntry({note, finger, fret}); }

// Every string muted: the chord check has nothing to refuse.
void MuteAll(TFFrameEditor& dialog) {
    // Uses note 40 for all strings; the pitch does not matter once a string is muted.
    for (int s = 0; s < dialog.GetStringCount(); ++s) dialog.SetStringEntry(s, Pack(40, 255, 255));
}

// Joins the texts of the chord control's items, since the name is held in pieces and not as one
// string.
std::string NameOf(const TFFrameEditor& dialog) {
    std::string name;
    for (const TQVChordToken& item : dialog.CEChord->ChordItems()) name += item.Text;
    return name;
}

// Takes each record through three stages: loading sets the buttons, BuildChordBytes reads them
// back, and OK stores the result that ChordBytes answers. The bytes must be the same after each
// stage.
TEST(DiagramDialog, ChordBytesComeBackThroughOk) {
    struct TCase {
        TQVChordRecord Bytes;
        const char* Shown;  // the button that shows the loaded item
        const char* Caption;
    };
    // The first two bytes are counts, so a record has 2 + first + second bytes. {3, 0, ...} is 5
    // bytes long; {3, 1, ...} is 6, the extra one belonging to the bass.
    const std::vector<TCase> cases = {
        {{3, 0, 0x00, 0x10, 0x42}, "CBChordSus", "sus"},
        {{3, 0, 0x00, 0x10, 0x40}, "CBChordSus", "sus2"},
        {{3, 0, 0x00, 0x10, 0x41}, "CBChordSus4", "sus4"},
        {{4, 0, 0x24, 0x22, 0x12, 0xC6}, "CBChordAdd9", "b9"},   // lowered ninth, "#"/"b" notation
        {{3, 1, 0x11, 0x22, 0x13, 0x24}, "CBChordMinor", "min"}, // with a flat bass
        {{4, 0, 0x03, 0x10, 0x53, 0x93}, "CBChordOmit", "no5"},
    };
    for (const TCase& c : cases) {
        TFFrameEditor dialog(nullptr, 0);
        dialog.SetChordBytes(c.Bytes);
        // Looks the button up by its object name, so renaming a button in the dialog breaks this
        // table. The assertion below stops the test before a null pointer is used.
        auto* shown = dynamic_cast<TECCharButton*>(dialog.findChild<QWidget*>(c.Shown));
        ASSERT_NE(shown, nullptr) << c.Shown;
        EXPECT_TRUE(shown->Down()) << c.Shown;
        EXPECT_EQ(shown->Caption(), c.Caption);
        EXPECT_EQ(dialog.BuildChordBytes(), c.Bytes) << c.Caption;
        // With a string sounding, OK could ask about wrong notes, and no TBoxAnswer is running
        // here to close the box.
        MuteAll(dialog);
        dialog.BBSaveClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.ChordBytes(), c.Bytes) << c.Caption;
    }
}

TEST(DiagramDialog, OkMakesAtLeastRootAndExtension) {
    TFFrameEditor dialog(nullptr, 0);
    EXPECT_EQ(NameOf(dialog), "C");
    // Both counts are zero, so the record holds no chord data at all. OK still has to produce a
    // full record: two bytes of root and extension, here those of a plain C.
    dialog.SetChordBytes({0, 0});
    MuteAll(dialog);
    dialog.BBSaveClick();
    EXPECT_EQ(dialog.ChordBytes(), (TQVChordRecord{2, 0, 0x00, 0x10}));
}

TEST(DiagramDialog, ButtonClicksRebuildTheNameButKeepTheCallersChordUntilOk) {
    TFFrameEditor dialog(nullptr, 0);
    dialog.show();
    const TQVChordRecord given{2, 0, 0x04, 0x12};
    dialog.SetChordBytes(given);
    EXPECT_EQ(NameOf(dialog), "G7");
    // Minor is clicked before the flat, yet the name reads "Gbm7": the order of the parts comes
    // from the chord, not from the clicks.
    ClickAt(*dialog.CBChordMinor, QPoint(5, 5));
    ClickAt(*dialog.CBChordBemol, QPoint(5, 5));
    EXPECT_EQ(NameOf(dialog), "Gbm7");
    // The name already shows the edited chord while ChordBytes still answers the loaded one. Only
    // OK moves the edit across.
    EXPECT_EQ(dialog.ChordBytes(), given);
    // A click on a button that is down releases it.
    ClickAt(*dialog.CBChordMinor, QPoint(5, 5));
    EXPECT_EQ(NameOf(dialog), "Gb7");
}

TEST(DiagramDialog, OkChecksTheSoundingStringsAgainstTheChord) {
    // C major, x32010: the muted string is never checked, the open strings
    // count with their tuning.
    auto cChord = [](TFFrameEditor& dialog) {
        dialog.SetChordBytes({2, 0, 0x00, 0x10});
        // Note plus fret gives the sounding pitch: 45+3=48 (C), 50+2=52 (E), 55 (G), 59+1=60 (C)
        // and 64 (E). All are tones of C major.
        const int32_t strings[] = {Pack(40, 255, 255), Pack(45, 3, 3), Pack(50, 2, 2),
                                   Pack(55, 0, 0),     Pack(59, 1, 1), Pack(64, 0, 0)};
        for (int s = 0; s < 6; ++s) dialog.SetStringEntry(s, strings[s]);
    };
    {
        // No box is expected here. The answerer runs anyway, so that an unwanted box is counted
        // and closed instead of holding up the test.
        TBoxAnswer answer("Yes");
        TFFrameEditor dialog(nullptr, 0);
        cChord(dialog);
        dialog.BBSaveClick();
        EXPECT_EQ(answer.Shown, 0);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // The A string open (A is no tone of C): asked; No keeps it open.
        TBoxAnswer answer("No");
        TFFrameEditor dialog(nullptr, 0);
        cChord(dialog);
        // 45 modulo 12 is 9, an A, while C major has only 0, 4 and 7.
        dialog.SetStringEntry(1, Pack(45, 0, 0));
        dialog.BBSaveClick();
        EXPECT_EQ(answer.Shown, 1);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    {
        TBoxAnswer answer("Yes");
        TFFrameEditor dialog(nullptr, 0);
        cChord(dialog);
        // The fretted strings now sound 45+3+2=50 (D), 50+2+2=54 (F#) and 59+1+2=62 (D), while the
        // open ones stay as tuned. Three strings are wrong, but one question covers them all.
        dialog.SetStartFret(2); // every fretted string two frets higher
        dialog.BBSaveClick();
        EXPECT_EQ(answer.Shown, 1);
        // Yes accepts the diagram in spite of the wrong notes; the check warns and does not
        // forbid.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST(DiagramDialog, NoteNamesSpellChordTonesWithDoubleAccidentals) {
    TFFrameEditor dialog(nullptr, 0);
    // The argument is a pitch class from 0 (C) to 11 (B), not a MIDI note.
    EXPECT_EQ(dialog.NoteName(1), "C#"); // no chord: the fixed names
    dialog.SetChordBytes({3, 0, 0x00, 0x10, 0xB8}); // Cdim7: C Eb Gb Bbb
    EXPECT_EQ(dialog.NoteName(3), "Eb");
    EXPECT_EQ(dialog.NoteName(6), "Gb");
    // Pitch class 9 would plainly be an A. As the diminished seventh above C it has to be spelled
    // on the letter B, hence the double flat.
    EXPECT_EQ(dialog.NoteName(9), "Bbb");
    EXPECT_EQ(dialog.NoteName(10), "Bb"); // no tone there
    dialog.SetChordBytes({2, 0, 0x16, 0x10}); // B#: B# D## F##
    // The same pitch classes 0 and 4 would be C and E in a C chord. The root's letter decides the
    // spelling, so B# is followed by D and then F.
    EXPECT_EQ(dialog.NoteName(0), "B#");
    EXPECT_EQ(dialog.NoteName(4), "D##");
}

TEST(DiagramDialog, FingerChooserSetsFingersOfFrettedStringsOnly) {
    TFFrameEditor dialog(nullptr, 0);
    dialog.show();
    // Only this string is fretted; the others keep the open state of a new diagram, which the
    // second half of the test relies on.
    dialog.SetStringEntry(2, Pack(50, 1, 2));
    TECFrameEditor& frame = *dialog.FEFrame;
    // Fretted: the chooser's top button gives a dot without a number.
    ClickAt(frame, frame.GetFingerButtonRect(2).center());
    ASSERT_NE(dialog.FingerChooser(), nullptr);
    EXPECT_EQ(dialog.FingerChooser()->windowTitle(), "Finger");
    EXPECT_EQ(dialog.FingerChooser()->StringIndex, 2);
    // The button's index is not the finger it sets: button 0 stands for the value 6.
    dialog.FingerChooser()->Button(0)->Click();
    // The chooser closes on the choice but is deleted later through an event. FingerChooser
    // answers null only once that event has run.
    Flush();
    EXPECT_EQ(frame.GetStringEntry(2).Finger, 6);
    EXPECT_EQ(dialog.FingerChooser(), nullptr);
    // Open: a chosen finger is ignored.
    ClickAt(frame, frame.GetFingerButtonRect(0).center());
    ASSERT_NE(dialog.FingerChooser(), nullptr);
    dialog.FingerChooser()->Button(5)->Click(); // "T"
    Flush();
    EXPECT_EQ(frame.GetStringEntry(0).Finger, 0);
    EXPECT_EQ(frame.GetStringEntry(0).Fret, 0);
}

TEST(DiagramDialog, FrameSlotFillsAndAnswersTheDiagram) {
    TFFrameEditor fresh(nullptr, 0);
    // Without a preset the dialog supplies a standard guitar: six tuned open strings, 24 frets and
    // five shown rows.
    FillFrameEditorDialog(fresh, std::nullopt);
    TQVFrameAnswer made = FrameEditorAnswer(fresh);
    EXPECT_EQ(made.StringCount, 6);
    EXPECT_EQ(made.FretCount, 24);
    EXPECT_EQ(made.RowCount, 5);
    EXPECT_EQ(made.StartFret, 0);
    ASSERT_EQ(made.Strings.size(), 6u);
    EXPECT_EQ(made.Strings[0], (std::array<uint8_t, 3>{40, 0, 0}));
    EXPECT_EQ(made.Strings[5], (std::array<uint8_t, 3>{64, 0, 0}));

    TQVFrameAnswer preset;
    preset.Name = {2, 0, 0x04, 0x12};
    preset.StringCount = 4;
    preset.FretCount = 12;
    preset.RowCount = 3;
    preset.StartFret = 2;
    // Finger and fret are kept and only the notes are filled in, from the lowest string up: 0, 0,
    // 0, 0 becomes 40, 45, 50, 55.
    preset.Strings = {{0, 0, 0}, {0, 2, 1}, {0, 255, 255}, {0, 1, 3}}; // no notes: tuned
    // One flag for each of the three rows; the answer has to return the list at the same length.
    preset.FretFlags = {1, 0, 1};
    // The second argument selects the orientation: 1 gives the horizontal diagram checked on the
    // next line.
    TFFrameEditor dialog(nullptr, 1);
    EXPECT_EQ(dialog.FEFrame->Orientation(), TECFrameOrientation::foLeft);
    FillFrameEditorDialog(dialog, preset);
    const TQVFrameAnswer back = FrameEditorAnswer(dialog);
    EXPECT_EQ(back.Name, preset.Name);
    EXPECT_EQ(back.StringCount, 4);
    EXPECT_EQ(back.FretCount, 12);
    EXPECT_EQ(back.RowCount, 3);
    EXPECT_EQ(back.StartFret, 2);
    EXPECT_EQ(back.FretFlags, preset.FretFlags);
    EXPECT_EQ(back.Strings, (std::vector<std::array<uint8_t, 3>>{{40, 0, 0}, {45, 2, 1}, {50, 255, 255}, {55, 1, 3}}));
}

TEST(DiagramDialog, PlaceIsKeptOnTheScreenAndWrittenWhenClosed) {
    TTempStore temp;
    // The value is x, y, width, height. This x lies far off the left edge, and 10 by 10 is too
    // small for the dialog.
    temp.Store->WriteRegString("FrameEditor", "Bounds", "-500,40,10,10");
    {
        TFFrameEditor dialog(temp.Store.get(), 0);
        // Only x is corrected, from -500 to -20, so that part of the window can still be reached;
        // y = 40 was fine.
        EXPECT_EQ(dialog.pos(), QPoint(-20, 40));
        dialog.move(30, 50);
    }
    // Read after the inner block because the dialog writes its place when it is destroyed. The
    // size comes back as 283 by 353, so the tiny stored one was not taken over.
    const std::string written = temp.Store->ReadRegString("FrameEditor", "Bounds", "");
    EXPECT_EQ(written, "30,50,283,353");
}

TEST(DiagramDialog, Grabs) {
    TFFrameEditor dialog(nullptr, 0);
    FillFrameEditorDialog(dialog, std::nullopt);
    dialog.SetChordBytes({4, 1, 0x00, 0x20, 0x12, 0xC6, 0x04});
    const int32_t strings[] = {Pack(40, 255, 255), Pack(45, 2, 3), Pack(50, 1, 1),
                               Pack(55, 3, 3),     Pack(59, 4, 4), Pack(64, 0, 0)};
    for (int s = 0; s < 6; ++s) dialog.SetStringEntry(s, strings[s]);
    dialog.show();
    // The dialog is grabbed before the finger chooser is opened, as the chooser is a window of its
    // own with its own picture.
    SaveGrab(dialog, "diagram-dialog");
    ClickAt(*dialog.FEFrame, dialog.FEFrame->GetFingerButtonRect(1).center());
    ASSERT_NE(dialog.FingerChooser(), nullptr);
    SaveGrab(*dialog.FingerChooser(), "finger-chooser");
}

// --- the popups ------------------------------------------------------------

TEST(DiagramPopup, BusyWhileTheFingerChooserIsOpenAndClearAfter) {
    TFUserFrame popup(nullptr, 0);
    // The popup lives on the stack, so Qt must not delete it when it closes.
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    std::vector<bool> busyAtChange;
    // Records Busy at the moment of the change. Reading it afterwards would not do, as it is
    // cleared again by then.
    popup.OnDiagramChanged = [&](TFUserFrame& sender) { busyAtChange.push_back(sender.Busy); };
    popup.SetStringEntry(3, Pack(55, 1, 2));
    popup.show();
    TECFrameEditor& frame = *popup.FEFrame;

    // Closed without a choice: Busy clears with it.
    ClickAt(frame, frame.GetFingerButtonRect(3).center());
    ASSERT_NE(popup.FingerChooser(), nullptr);
    EXPECT_TRUE(popup.Busy);
    // Closing the chooser by itself is the path that is easy to miss: no finger arrives, so Busy
    // has to be cleared by the closing and not by the choice.
    popup.FingerChooser()->close();
    Flush();
    EXPECT_FALSE(popup.Busy);

    // Chosen: the finger is written (Busy at the change) and Busy clears.
    ClickAt(frame, frame.GetFingerButtonRect(3).center());
    ASSERT_NE(popup.FingerChooser(), nullptr);
    popup.FingerChooser()->Button(3)->Click();
    Flush();
    EXPECT_EQ(frame.GetStringEntry(3).Finger, 3);
    EXPECT_FALSE(popup.Busy);
    EXPECT_EQ(busyAtChange, (std::vector<bool>{true, true}));

    // Deactivated while not busy: it closes.
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is made by hand and delivered at once, so the test does not depend on how the
    // window system moves the focus, and no Flush is needed before the check.
    QApplication::sendEvent(&popup, &deactivate);
    EXPECT_FALSE(popup.isVisible());
}

TEST(DiagramPopup, NamesArePitchClassesAndFillingFromAScoreFrameKeepsTheBytes) {
    TFUserFrame popup(nullptr, 1);
    std::vector<std::string> names;
    // Wraps the popup's own handler to record its answers. The copy of the old handler is taken
    // when the lambda is built, before the slot is overwritten; otherwise the wrapper would call
    // itself without end.
    popup.FEFrame->OnGetNoteName = [&, original = popup.FEFrame->OnGetNoteName](TECFrameEditor& e, uint8_t pc) {
        names.push_back(original(e, pc));
        return names.back();
    };
    TQVGuitarFrame frame;
    frame.StringCount = 3;
    frame.FretCount = 20;
    frame.FretRows = 4;
    frame.FirstFret = 1;
    frame.FretFlags = {0, 1, 0, 0};
    // Note 43 (G), finger 2, fret 3.
    frame.Strings = {{43, 2, 3}, {0, 0, 0}, {0, 0, 0}};
    FillFrameEditor(*popup.FEFrame, frame);
    EXPECT_EQ(popup.GetStringCount(), 3);
    EXPECT_EQ(popup.GetFretCount(), 20);
    EXPECT_EQ(popup.GetUsedFretCount(), 4);
    EXPECT_EQ(popup.GetStartFret(), 1);
    EXPECT_EQ(popup.GetFretFlag(1), 1);
    const TECFrameString first = popup.GetStringEntry(0);
    EXPECT_EQ(first.Note, 43);
    EXPECT_EQ(first.Finger, 2);
    EXPECT_EQ(first.Fret, 3);
    (void)popup.grab();
    // Names are asked for while painting, which is why the popup is grabbed first. 47 modulo 12 is
    // 11, the pitch class of B.
    EXPECT_EQ(names.front(), "B"); // 43 + 3 + 1 = 47
}

// A host without a document, for the palette the popup writes through.
class TNoDocumentHost : public TQVChordsHost {
public:
    // Null stands for "no score open"; with it a diagram change has nowhere to go.
    TFFileEditor* ActiveEditor() override { return nullptr; }
    bool DocumentLocked() override { return false; }
    TQVSettingsStore& Store() override { return *Temp.Store; }
    TQVChordFolders ChordFolders() override {
        const std::string folder = Temp.Folder().string();
        return {folder + "/Templates", folder + "/Program", folder + "/Chords.ini"};
    }
    // Owns the store that Store() hands out by reference, so the host has to outlive whatever is
    // built with it.
    TTempStore Temp;
};

TEST(DiagramPopup, WithoutADocumentChangesWriteNothing) {
    // Declared before the palette and therefore destroyed after it.
    TNoDocumentHost host;
    TFChords palette(host);
    palette.show();
    auto* button = new QWidget(&palette);
    TFUserFrame* popup = ShowUserFrame(palette, host, *button, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetStringCount(), 6);
    EXPECT_EQ(popup->GetFretCount(), 24);
    EXPECT_EQ(popup->GetStringEntry(0).Note, 40);
    TECFrameEditor& frame = *popup->FEFrame;
    // The diagram itself still takes the click. Only the writing to a score drops out, and Busy
    // must not stay set because of that.
    ClickAt(frame, frame.GetFretPoint(2, 2));
    EXPECT_EQ(frame.GetStringEntry(2).Fret, 2);
    EXPECT_FALSE(popup->Busy);
    SaveGrab(*popup, "diagram-popup");
    popup->close();
}

TEST(ChordChoosers, FingerButtonsAndSusVariants) {
    TFChooseFinger fingers(nullptr);
    const char* captions[] = {"", "1", "2", "3", "4", "T"};
    // The values do not follow the positions: the blank button gives 6, a dot without a number,
    // and "T" gives 5.
    const int values[] = {6, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fingers.Button(i)->Caption(), captions[i]);
        EXPECT_EQ(TFChooseFinger::Values[static_cast<size_t>(i)], values[i]);
    }

    TFChooseChordSus sus(nullptr);
    // Also a stack object: a close that came with a choice would otherwise delete it.
    sus.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(sus.GetVariant(), 1); // nothing down: "sus4"
    sus.SetVariant(2);
    EXPECT_TRUE(sus.Button(2)->Down());
    EXPECT_EQ(sus.GetVariant(), 2);
    sus.SetVariant(0); // no such button: nothing changes
    EXPECT_EQ(sus.GetVariant(), 2);
    sus.SetVariant(1);
    EXPECT_EQ(sus.GetVariant(), 1);
    // The two buttons exclude each other, so setting variant 1 releases button 2.
    EXPECT_FALSE(sus.Button(2)->Down());
    int selected = 0;
    // Connected only after the SetVariant calls, so the count covers the click alone.
    sus.OnSelect = [&](TQVChordPopup&) { ++selected; };
    sus.show();
    ClickAt(*sus.Button(2), QPoint(5, 5));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(sus.GetVariant(), 2);
    EXPECT_EQ(sus.Button(2)->Caption(), "sus");
}

} // namespace

// --- the popup over a score ------------------------------------------------------

#include "tests/chordforms/chordsfixture.h"
#include "scorewindow/window.h"

namespace {

// Adds nothing to the palette fixture; it only gives these tests a suite name of their own.
class DiagramPopupOnScore : public qvtest::ChordsPaletteTest {};

TEST_F(DiagramPopupOnScore, EveryChangeWritesTheFrameAtTheCursorAndReopensFromIt) {
    qv::TFChords& palette = PaletteOnScore(qv::TQVChordMode::cmFrame);
    palette.show();
    auto* button = new QWidget(&palette);
    qv::TFUserFrame* popup = qv::ShowUserFrame(palette, *ChordsHost, *button, 0);
    qv::TECFrameEditor& frame = *popup->FEFrame;
    // 45+3=48 is a C. As the only fretted string it gets finger 1 from the fingering rule, which
    // the reopened popup shows below.
    ClickAt(frame, frame.GetFretPoint(1, 3)); // the A string at the third fret: C
    qv::TQVWindow* window = Editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetFrameDataAtCursor(), nullptr);
    // The frame at the cursor must carry the chord the palette shows, so the popup writes name and
    // diagram together.
    EXPECT_EQ(BytesText(*window->GetFrameDataAtCursor()), BytesText(palette.GetPaletteChordBytes()));
    // Row 0 is the nut, and 12 pixels above it is the zone that switches a string between open and
    // muted.
    ClickAt(frame, frame.GetFretPoint(0, 0) - QPoint(0, 12)); // the low E string muted
    EXPECT_FALSE(popup->Busy);
    popup->close();
    // Gets rid of the first popup before the second is opened, so what the second one shows comes
    // from the score.
    Flush();

    qv::TFUserFrame* again = qv::ShowUserFrame(palette, *ChordsHost, *button, 0);
    EXPECT_EQ(again->GetStringCount(), 6);
    EXPECT_EQ(again->GetFretCount(), 24);
    const qv::TECFrameString a = again->GetStringEntry(1);
    EXPECT_EQ(a.Note, 45);
    EXPECT_EQ(a.Finger, 1);
    EXPECT_EQ(a.Fret, 3);
    EXPECT_EQ(again->GetStringEntry(0).Fret, 255);
    EXPECT_EQ(again->GetStringEntry(5).Note, 64);
    again->close();
    Flush();
}

TEST_F(DiagramPopupOnScore, AProtectedScoreTakesNoFrame) {
    qv::TFChords& palette = PaletteOnScore(qv::TQVChordMode::cmFrame);
    const std::string before = ScoreBytes();
    Editor->QVScore->SetProtected(true);
    auto* button = new QWidget(&palette);
    qv::TFUserFrame* popup = qv::ShowUserFrame(palette, *ChordsHost, *button, 0);
    ClickAt(*popup->FEFrame, popup->FEFrame->GetFretPoint(1, 3));
    ClickAt(*popup->FEFrame, popup->FEFrame->GetFretPoint(2, 2));
    // Protection is lifted before the comparison, so both byte strings are taken from a score in
    // the same state.
    Editor->QVScore->SetProtected(false);
    EXPECT_EQ(ScoreBytes(), before);
    // One refusal for each of the two clicks: the first does not stop the popup from trying again.
    EXPECT_EQ(ChordsHost->LockMessages, 2);
    popup->close();
    Flush();
}

} // namespace

// --- the program's main form ---------------------------------------------------

#include "editor/shell/chordspanel.h"
#include "tests/shell/shellfixture.h"

namespace {

class DiagramOnMainForm : public qvtest::ShellFixture {};

TEST_F(DiagramOnMainForm, FrameSlotShowsTheDialogAndCreateDiagramTheProgramsPopup) {
    qv::TFProgramModule& form = MakeForm();
    auto* panel = dynamic_cast<qv::TQVChordsPanel*>(form.ToolPanel(qv::tlChords));
    ASSERT_NE(panel, nullptr);
    // The palette leaves this callback to its owner; here the main form has to have set it.
    EXPECT_TRUE(static_cast<bool>(panel->Palette().OnCreateDiagram));

    // The document form's slot: the dialog, filled from the preset; OK
    // answers the diagram as edited.
    qv::TQVFrameAnswer preset;
    preset.Name = {2, 0, 0x00, 0x10};
    preset.StringCount = 6;
    preset.FretCount = 24;
    preset.RowCount = 5;
    preset.StartFret = 0;
    // Note 0 with finger and fret 255: muted strings without a tuning. The dialog fills in the
    // notes, which is why string 0 answers 40 below.
    preset.Strings.assign(6, {0, 255, 255});
    preset.FretFlags.assign(5, 0);
    int shown = 0;
    QTimer answer;
    answer.setInterval(10);
    // FrameEditor returns only when the dialog is closed, so the edit has to come from a timer
    // that fires inside the dialog's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<qv::TFFrameEditor*>(QApplication::activeModalWidget());
        if (!dialog) return;
        ++shown;
        EXPECT_EQ(dialog->GetStringEntry(0).Note, 40);
        // 45+3=48 is a C, a tone of the preset's C chord, and the other strings are muted. OK
        // therefore asks nothing and closes the dialog.
        dialog->SetStringEntry(1, Pack(45, 3, 3));
        dialog->BBSaveClick();
    });
    answer.start();
    const std::optional<qv::TQVFrameAnswer> edited = form.EntryDialogs().FrameEditor(preset);
    answer.stop();
    // A second count would mean that the dialog was still open after OK.
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->Name, preset.Name);
    EXPECT_EQ(edited->Strings[1], (std::array<uint8_t, 3>{45, 3, 3}));
    EXPECT_EQ(edited->Strings[0], (std::array<uint8_t, 3>{40, 255, 255}));
}

} // namespace

// --- "Edit frame" ----------------------------------------------------------------

namespace {

TEST(DiagramEditFrame, ScoreFramesAndAnswersKeepTheStringBytes) {
    qv::TQVFrameAnswer answer;
    answer.Name = {2, 0, 0x04, 0x12};
    answer.StringCount = 3;
    answer.FretCount = 22;
    answer.RowCount = 4;
    answer.StartFret = 2;
    // One string of each awkward kind: muted, normally fingered, and a dot without a number
    // (finger 6).
    answer.Strings = {{40, 255, 255}, {45, 1, 2}, {50, 6, 4}};
    answer.FretFlags = {0, 1, 0, 0};
    qv::TQVFrame item(nullptr);
    // The data goes from the answer to a guitar frame, into the score item, out again by hand and
    // back to an answer. A byte lost at any step shows up in the comparisons below.
    item.AssignGuitarFrame(qv::GuitarFrameOf(answer));
    for (int s = 0; s < 3; ++s) EXPECT_EQ(item.GetStringEntry(s), answer.Strings[static_cast<size_t>(s)]) << s;
    qv::TQVGuitarFrame back;
    back.StringCount = item.StringCount();
    // Fret count and first fret are put in as constants instead of being read from the item, so
    // this round trip says nothing about them.
    back.FretCount = 22;
    back.FretRows = item.FretRowCount();
    back.FirstFret = 2;
    back.Chord = answer.Name;
    back.FretFlags = item.FretFlags();
    for (const auto& e : item.StringEntries()) back.Strings.push_back({e[0], e[1], e[2]});
    const qv::TQVFrameAnswer again = qv::FrameAnswerOf(back);
    EXPECT_EQ(again.Strings, answer.Strings);
    EXPECT_EQ(again.FretFlags, answer.FretFlags);
    EXPECT_EQ(again.Name, answer.Name);
    EXPECT_EQ(again.RowCount, 4);

    // More strings and fret rows than a diagram holds are cut to 24 and 100.
    back.StringCount = 30;
    back.FretRows = 120;
    back.Strings.assign(30, {40, 1, 1});
    // The flags are cut together with the rows, so that there is still one flag for each row: 120
    // become 100.
    back.FretFlags.assign(120, 0);
    const qv::TQVFrameAnswer cut = qv::FrameAnswerOf(back);
    EXPECT_EQ(cut.StringCount, 24);
    EXPECT_EQ(cut.Strings.size(), 24u);
    EXPECT_EQ(cut.RowCount, 100);
    EXPECT_EQ(cut.FretFlags.size(), 100u);
    // The limit also holds in the other direction, and for both the count and the list, which have
    // to agree.
    answer.StringCount = 40;
    answer.Strings.assign(40, {40, 0, 0});
    EXPECT_EQ(qv::GuitarFrameOf(answer).Strings.size(), 24u);
    EXPECT_EQ(qv::GuitarFrameOf(answer).StringCount, 24);
}

} // namespace
