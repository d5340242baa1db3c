// The part, staff and voice properties dialogs over a laid-out score in a
// document form: each Apply one undo step that undo takes back to the same
// bytes, the sound values kept where the user did not touch them, the
// tablature preset and its recomputed frets, the staff size in both forms.
#include <gtest/gtest.h>

#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "editor/setup/keynames.h"
#include "editor/setup/partproperties.h"
#include "editor/setup/staffproperties.h"
#include "editor/setup/voiceproperties.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "tests/document/testhost.h"
#include "tests/setup/setupfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include <functional>

using namespace qv;

namespace qvtest {
namespace {

void Grab(QWidget& dialog, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    // Made on each call, so the pictures do not depend on which test runs first; an existing
    // folder is no error.
    QDir().mkpath(dir);
    dialog.show();
    // Showing a dialog queues layout and paint events. They are handled here so that the picture
    // has the final sizes.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(dir + "/" + QString::fromStdString(name) + ".png"));
}

// --- key names ------------------------------------------------------------------------------

TEST(PropertyKeyNames, OctaveIsKeyDivTwelveMinusOneWithTheAccidentalLastInTuningNames) {
    struct Case {
        int Key;
        const char* Range;
        const char* Tuning;
    };
    // Key 40 is 3 * 12 + 4: octave 3 - 1 = 2 and the fifth name, E, so E2. Key 61 is 5 * 12 + 1, C
    // sharp in octave 4, written C#4 for a range and C4# for a tuning. The keys -1 and 128 lie
    // just outside 0 to 127 and give an empty name.
    const Case cases[] = {
        {0, "C-1", "C-1"},   {40, "E2", "E2"},    {48, "C3", "C3"},    {60, "C4", "C4"},
        {61, "C#4", "C4#"},  {63, "Eb4", "E4b"},  {64, "E4", "E4"},    {127, "G9", "G9"},
        {-1, "", ""},        {128, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangeKeyName(c.Key), c.Range) << c.Key;
        EXPECT_EQ(TuningKeyName(c.Key), c.Tuning) << c.Key;
    }
    // One name for each key from 0 to 127, so a list index is the key itself. The range lists of
    // the part dialog are set by key on this basis.
    EXPECT_EQ(RangeKeyNames().size(), 128);
    EXPECT_EQ(TuningKeyNames().at(60), "C4");
}

// --- the fixture ------------------------------------------------------------------------------

// Two parts of four measures with notes; the first has a second staff. The
// dialogs run on the setup host (its transposition catalog), the document on
// the document host.
class PropertiesTest : public TDocumentTest {
protected:
    // Must stay before Setup, which is built from its path: members are made in this order and
    // destroyed in reverse, so the folder outlives the host.
    TSetupFolder Temp;
    TSetupHost Setup{Temp.Path};
    // Score and Window are borrowed from the editor that SetUp opens; the fixture must not delete
    // them.
    TQVScore* Score = nullptr;
    TQVWindow* Window = nullptr;

    void SetUp() override {
        TDocumentTest::SetUp();
        const fs::path file = Folder / "parts.sfd";
        {
            // This score exists just to write the file. The tests work on the one loaded from it,
            // so saved bytes are compared for a document that has already been through the file
            // format.
            TQVScore score;
            BuildTestScore(score, 4, 2);
            TQVPart& part = *score.GetPiece(0)->GetPart(0);
            part.SetName("Flute");
            // The constructors attach the new staff to the part, so no pointer is kept. It is the
            // staff that the voice test later finds as GetStaff(1).
            new TQVVoice(new TQVStaff(&part));
            score.SaveToFile(file.string());
        }
        TFFileEditor& editor = OpenFile(file);
        Score = editor.QVScore.get();
        Window = editor.QVWindow;
        Score->SetActiveWindow(Window);
        Score->Relayout(0, -1, -1);
    }
    TQVPart* Part(int i) { return Score->GetPiece(0)->GetPart(i); }
    std::string Bytes() {
        // Another name than parts.sfd, so the opened file stays as it was. Each call overwrites
        // the last one, and the result is a copy in memory.
        const fs::path file = Folder / "saved.sfd";
        Score->SaveToFile(file.string());
        return ReadBytes(file);
    }
    // A part's staff or voice brought under the cursor, as the commands find it.
    void Cursor(int part, int staff = 0, int voice = 0) {
        // The part is set first because the staff index counts within the part and the voice index
        // within the staff.
        Window->SetCursorPart(part);
        Window->SetCursorStaff(staff);
        Window->SetCursorVoice(voice);
    }
    // A dialog's run: what it writes, one step, undone to the same bytes;
    // the other part (Untouched) left as it was.
    void ExpectOneStepUndone(const std::function<void()>& run, const std::function<void()>& check,
                             int untouched = 1) {
        const std::string before = Bytes();
        // The default for the part that must not change is 1, as most callers edit part 0. A
        // caller that edits part 1 has to pass 0.
        const std::string other = PartBytes(untouched);
        const int steps = Score->GetUndoCount();
        run();
        // Has to run before the undo, which takes away the values it looks for.
        check();
        EXPECT_EQ(Score->GetUndoCount(), steps + 1);
        // Without this, an Apply that adds a step but writes nothing would pass whenever the check
        // is too weak to notice.
        EXPECT_NE(Bytes(), before);
        EXPECT_EQ(PartBytes(untouched), other);
        Score->Undo(1);
        // Compares the whole saved document, so a leftover in a field that no check names is found
        // as well.
        EXPECT_EQ(Bytes(), before);
    }
    std::string PartBytes(int i) {
        // Saves the one part to memory, which lets a change be pinned to a part where the file's
        // bytes would show just that something differs.
        TQVMemoryStream stream;
        Part(i)->SaveToStream(stream);
        return std::string(stream.Data().begin(), stream.Data().end());
    }
};

// --- the three dialogs: Apply, OK, Cancel ----------------------------------------------------------

TEST_F(PropertiesTest, EachDialogAppliesAChangeAsOneStepOkUnchangedIsOneStepCancelNone) {
    // The three dialogs share no interface for their fields and buttons, so each row brings
    // functions for them and one loop can run them all.
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<QDialog>()> Make;
        std::function<void(QDialog&)> Change;
        std::function<void()> Check;
        std::function<QPushButton*(QDialog&)> Ok, Cancel;
    };
    // Each call makes a new dialog loaded from the score as it is at that moment, so no block
    // inherits fields from the one before.
    auto part = [&] {
        auto d = std::make_unique<TFPartProperties>(Setup);
        d->SetPart(Part(0));
        return d;
    };
    auto staff = [&] {
        auto d = std::make_unique<TFStaffProperties>(Setup);
        d->SetStaff(Part(0)->GetStaff(0));
        return d;
    };
    auto voice = [&] {
        auto d = std::make_unique<TFVoiceProperties>(Setup);
        d->SetVoice(Part(0)->GetStaff(0)->GetVoice(0));
        return d;
    };
    // The static casts are not checked at run time: the functions of a row are valid only with the
    // dialog that its own Make returns.
    const Case cases[] = {
        {"part", part, [](QDialog& d) { static_cast<TFPartProperties&>(d).EName->setText("Oboe"); },
         [&] { EXPECT_EQ(Part(0)->Name(), "Oboe"); },
         [](QDialog& d) { return static_cast<TFPartProperties&>(d).BBOk; },
         [](QDialog& d) { return static_cast<TFPartProperties&>(d).BBCancel; }},
        {"staff", staff, [](QDialog& d) { static_cast<TFStaffProperties&>(d).CBMute->setChecked(true); },
         [&] { EXPECT_TRUE(Part(0)->GetStaff(0)->Mute()); },
         [](QDialog& d) { return static_cast<TFStaffProperties&>(d).BBOk; },
         [](QDialog& d) { return static_cast<TFStaffProperties&>(d).BBCancel; }},
        {"voice", voice, [](QDialog& d) { static_cast<TFVoiceProperties&>(d).EName->setText("Solo"); },
         [&] { EXPECT_EQ(Part(0)->GetStaff(0)->GetVoice(0)->Name(), "Solo"); },
         [](QDialog& d) { return static_cast<TFVoiceProperties&>(d).BBOk; },
         [](QDialog& d) { return static_cast<TFVoiceProperties&>(d).BBCancel; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Cursor(0);
        // A change, applied (the voice dialog's OK is its Apply).
        {
            // Made before the helper takes its bytes and step count, so the one step counted comes
            // from the change and the click.
            auto dialog = c.Make();
            ExpectOneStepUndone([&] {
                c.Change(*dialog);
                c.Ok(*dialog)->click();
            }, c.Check);
        }
        // OK without a change: one step, nothing changed.
        {
            // Taken anew in each block, so every comparison starts from the state that the block
            // itself found.
            const std::string before = Bytes();
            const int steps = Score->GetUndoCount();
            auto dialog = c.Make();
            c.Ok(*dialog)->click();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            // OK adds a step even when no field was touched, so the step count alone does not tell
            // whether the document changed.
            EXPECT_EQ(Score->GetUndoCount(), steps + 1);
            EXPECT_EQ(Bytes(), before);
            // Takes back the step that OK just added, so the Cancel block and the next dialog
            // start from the same undo list.
            Score->Undo(1);
        }
        // Cancel after a change: no step, nothing written.
        {
            const std::string before = Bytes();
            const int steps = Score->GetUndoCount();
            auto dialog = c.Make();
            c.Change(*dialog);
            // The field has been changed by now, so unchanged bytes show that edits stay in the
            // dialog until they are applied.
            c.Cancel(*dialog)->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_EQ(Score->GetUndoCount(), steps);
            EXPECT_EQ(Bytes(), before);
        }
    }
}

TEST_F(PropertiesTest, WithoutAnObjectApplyWritesNothing) {
    const int steps = Score->GetUndoCount();
    TFPartProperties part(Setup);
    // Two ways of having no object are covered: the part dialog is given null, the staff and voice
    // dialogs are never given anything.
    part.SetPart(nullptr);
    part.Apply();
    TFStaffProperties staff(Setup);
    staff.Apply();
    TFVoiceProperties voice(Setup);
    voice.BBOk->click();
    // OK still closes the dialog as accepted; having nothing to write is not treated as an error.
    EXPECT_EQ(voice.result(), QDialog::Accepted);
    EXPECT_EQ(Score->GetUndoCount(), steps);
}

// --- the part dialog ----------------------------------------------------------------------------------

TEST_F(PropertiesTest, PartSoundKeepsWhatTheUserDidNotTouchAndRefusesAChannelOutsideTheRange) {
    // Row 1 of the list is chosen further down, which needs at least one catalog entry.
    ASSERT_GT(Setup.Transpositions.GetCount(), 0);
    // A transposition the catalog does not hold, volume not set, channel 3.
    Part(0)->SetTransposition({{77, 5}}, nullptr);
    // 255 marks a volume that is not set. The dialog shows it as a cleared box with the slider at
    // 63, and Apply must not write that 63.
    Part(0)->SetVolume(255);
    Part(0)->SetChannel(3);
    Cursor(0);
    TFPartProperties dialog(Setup);
    dialog.SetPart(Part(0));
    // An unknown transposition is shown as row 0, the same row as "none". Apply must therefore
    // tell an untouched list from a chosen row 0, or it would erase the part's values.
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 0);
    EXPECT_FALSE(dialog.CBVolume->isChecked());
    EXPECT_EQ(dialog.TBVolume->value(), 63);
    EXPECT_EQ(dialog.LVolumeValue->text(), "63");
    // Channels run from 0 to 15, so 16 is the first value too high. Apply keeps the stored 3 and
    // puts it back into the field.
    dialog.EChannel->setText("16");
    dialog.BBApply->click();
    EXPECT_EQ(dialog.EChannel->text(), "3");
    EXPECT_EQ(Part(0)->Channel(), 3);
    EXPECT_EQ(Part(0)->Volume(), 255);
    EXPECT_EQ(Part(0)->Transposition(), (TQVTransposition{{77, 5}}));

    struct Channel {
        const char* Typed;
        int Stored;
        const char* Shown;
    };
    // The order matters: "0" is stored first, so the refused "-1", "256" and "x" all fall back to
    // 0. The spaces around 9 are accepted, and a valid text is left as typed.
    for (const Channel& c : {Channel{"15", 15, "15"}, Channel{"0", 0, "0"}, Channel{"-1", 0, "0"},
                             Channel{"256", 0, "0"}, Channel{"x", 0, "0"}, Channel{" 9 ", 9, " 9 "}}) {
        dialog.EChannel->setText(c.Typed);
        dialog.BBApply->click();
        EXPECT_EQ(Part(0)->Channel(), c.Stored) << c.Typed;
        EXPECT_EQ(dialog.EChannel->text(), c.Shown) << c.Typed;
    }

    // Chosen from the list, a catalog transposition is written, and undone.
    const TQVTransposition catalog = TransportEntries(&Setup.Transpositions, 1);
    ASSERT_FALSE(catalog.empty());
    ExpectOneStepUndone([&] {
        dialog.CBTransport->setCurrentIndex(1);
        // Qt sends activated for a choice by the user but not for setCurrentIndex, so it is
        // emitted by hand. This is how the dialog learns that the list was touched.
        emit dialog.CBTransport->activated(1);
        dialog.BBApply->click();
    }, [&] { EXPECT_EQ(Part(0)->Transposition(), catalog); });
    // Row 0 chosen: none.
    dialog.CBTransport->setCurrentIndex(0);
    // The same row 0 that was kept as untouched above now counts as chosen, and so clears the
    // transposition.
    emit dialog.CBTransport->activated(0);
    dialog.BBApply->click();
    EXPECT_TRUE(Part(0)->Transposition().empty());
}

TEST_F(PropertiesTest, PartRangeIntervalAndFlagsAsApplied) {
    Cursor(0);
    TQVPage& page = *Score->SecondPage();
    TFPartProperties dialog(Setup);
    dialog.SetPart(Part(0));
    // No own interval: the page's is shown, unticked.
    EXPECT_FALSE(dialog.CBStaffInterval->isChecked());
    // The part has no interval of its own, so the field shows the page's value as a hint while the
    // box stays cleared.
    EXPECT_DOUBLE_EQ(dialog.Interval(), page.GetDimension(PageDim::Interval));
    EXPECT_FALSE(dialog.CBRange->isChecked());
    EXPECT_FALSE(dialog.ETopRange->isEnabled());

    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::function<void()> Check;
    };
    // The rows run in order on one dialog and are not undone in between. "Range ticked" depends on
    // the 84 and 60 that the first row selects.
    const Case cases[] = {
        {"range cleared: top 0, bottom written",
         [&] {
             dialog.CBRange->setChecked(false);
             // The index is the key: 84 is 7 * 12, so C6, and 60 is C4. The list takes an index
             // while it is disabled, as it is here.
             dialog.ETopRange->setCurrentIndex(84);
             dialog.EBottomRange->setCurrentIndex(60);
         },
         [&] {
             // A cleared range is stored as top 0, yet the bottom is written all the same. Code
             // that reads the range has to go by the top.
             EXPECT_EQ(Part(0)->RangeTop(), 0);
             EXPECT_EQ(Part(0)->RangeBottom(), 60);
         }},
        {"range ticked", [&] { dialog.CBRange->setChecked(true); },
         [&] {
             // The selected top survived the Apply with the box cleared, so ticking the box is
             // enough to write 84.
             EXPECT_EQ(Part(0)->RangeTop(), 84);
             EXPECT_EQ(Part(0)->RangeBottom(), 60);
         }},
        {"interval typed ticks the box",
         [&] {
             dialog.EInterval->setText("12.5");
             // setText does not send textEdited, which Qt keeps for typing. Without the emit the
             // box would not be ticked and the interval not written.
             emit dialog.EInterval->textEdited("12.5");
         },
         [&] {
             EXPECT_TRUE(dialog.CBStaffInterval->isChecked());
             // Compared with a tolerance, since the interval may lose some precision between the
             // text and the part.
             EXPECT_NEAR(Part(0)->GetStaffInterval(), 12.5, 1e-6);
         }},
        {"interval cleared writes 0", [&] { dialog.CBStaffInterval->setChecked(false); },
         [&] { EXPECT_EQ(Part(0)->GetStaffInterval(), 0); }},
        {"flags and modes",
         [&] {
             dialog.CBSynchronization->setChecked(true);
             dialog.CBAllVoice->setChecked(true);
             dialog.CBSeparatePauses->setChecked(true);
             dialog.CBMute->setChecked(true);
             dialog.CBPan->setChecked(true);
             dialog.TBPan->setValue(20);
         },
         [&] {
             // Masked, because other bits of the staff flags may be set and are of no concern
             // here.
             EXPECT_EQ(Part(0)->StaffFlags() & 0x10, 0x10);
             // Two separate bits, 2 and 8, so the stored mode is 10 when both options are on.
             EXPECT_EQ(Part(0)->ActivePartMode(), 2 | 8);
             EXPECT_TRUE(Part(0)->Mute());
             EXPECT_EQ(Part(0)->Pan(), 20);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        dialog.BBApply->click();
        c.Check();
    }
    // Loading the same part again clears only "Change part names".
    dialog.CBPartNames->setChecked(true);
    // Set by code and not applied, so the part still has its old name. Finding "typed" after
    // SetPart shows that loading the same part again does not refill the field.
    dialog.EName->setText("typed");
    dialog.SetPart(Part(0));
    EXPECT_FALSE(dialog.CBPartNames->isChecked());
    EXPECT_EQ(dialog.EName->text(), "typed");
}

TEST_F(PropertiesTest, PartNamesGoIntoTheFirstMeasureAsLabelsAndComeBackWithUndo) {
    // Puts the lines of all name labels of the first measure into one list, so the checks do not
    // depend on whether the two names share a label.
    auto labels = [&] {
        std::vector<std::string> texts;
        TQVMeasure& first = *Part(0)->GetMeasure(0);
        for (int i = 0; i < first.GetItemCount(); ++i)
            if (auto* label = dynamic_cast<TQVLyric*>(first.GetItem(i)); label && label->ItemType() == itPartName)
                for (const std::string& line : label->Lines) texts.push_back(line);
        return texts;
    };
    Cursor(0);
    // Blank names: nothing made even with the box ticked.
    {
        TFPartProperties dialog(Setup);
        dialog.SetPart(Part(0));
        // Two spaces and not an empty text, so that a name of blanks is shown to count as no name.
        dialog.EName->setText("  ");
        dialog.CBPartNames->setChecked(true);
        dialog.BBApply->click();
        EXPECT_TRUE(labels().empty());
        // Apply adds its step even though no label was made; undoing it keeps it out of the second
        // half.
        Score->Undo(1);
    }
    TFPartProperties dialog(Setup);
    dialog.SetPart(Part(0));
    ExpectOneStepUndone([&] {
        dialog.EName->setText("Violin");
        // Typing a name is what ticks "Change part names", so the signal is emitted by hand. The
        // box is checked below without having been set by the test.
        emit dialog.EName->textEdited("Violin");
        dialog.EBrief->setText("Vl.");
        EXPECT_TRUE(dialog.CBPartNames->isChecked());
        dialog.BBApply->click();
    }, [&] { EXPECT_EQ(labels(), (std::vector<std::string>{"Violin", "Vl."})); });
    // The helper has already undone the step, so the labels must be gone from the score in memory
    // as well as from its saved bytes.
    EXPECT_TRUE(labels().empty());
}

// --- the staff dialog ------------------------------------------------------------------------------------

TEST_F(PropertiesTest, TablatureOnAStaffWithNotesGivesTheSixStringPresetAndFretsUndoneToTheBytes) {
    Cursor(1);
    TQVPart& part = *Part(1);
    TQVStaff& staff = *part.GetStaff(0);
    TFStaffProperties dialog(Setup);
    dialog.SetStaff(&staff);
    // A standard staff: the tuning column is empty, the box cleared.
    EXPECT_FALSE(dialog.CBTab->isChecked());
    EXPECT_EQ(dialog.LineCount(), 5);
    // -1 stands for a row without a tuning. A staff that is no tablature shows empty rows, not the
    // preset.
    EXPECT_EQ(dialog.RowKey(0), -1);
    // The edited part is number 1 here, which is why the call ends with 0 as the part that must
    // stay as it was.
    ExpectOneStepUndone([&] {
        dialog.CBTab->setChecked(true);
        // setChecked does not send a click, so the handler is called directly. It runs after the
        // box is set, the order a real click would give.
        dialog.TabClicked();
        dialog.BBOk->click();
    }, [&] {
        EXPECT_TRUE(staff.Tablature());
        EXPECT_EQ(staff.LineCount(), 6);
        EXPECT_EQ(staff.FretCount(), 24);
        // String 0 is the lowest: 40 is E2 and 64 is E4, the usual guitar tuning from the bottom
        // up.
        const int tuning[] = {40, 45, 50, 55, 59, 64};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(staff.GetStringTuning(i), tuning[i]) << i;
        // Every note got a string and fret from the new tuning.
        int placed = 0, notes = 0;
        for (int m = 0; m < part.GetMeasureCount(); ++m)
            for (TQVItem* item : part.GetMeasure(m)->Items())
                if (item->ItemType() == itNote) {
                    ++notes;
                    // A nonzero fret byte counts as a placed note, so adding the comparison counts
                    // each such note as 1.
                    placed += item->Data().U8(NoteRec::TabFret) != 0;
                }
        // Without any notes the next line would compare 0 with 0 and pass.
        EXPECT_GT(notes, 0);
        EXPECT_EQ(placed, notes);
    }, 0);
}

TEST_F(PropertiesTest, StaffLinesAndTuningRowsAsLoadedAndApplied) {
    Cursor(1);
    TQVStaff& staff = *Part(1)->GetStaff(0);
    // Set on the staff directly, past the dialog, so the preset plays no part in what the dialog
    // loads.
    staff.SetTablature(true);
    staff.SetLineCount(6);
    const uint8_t tuning[] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i) staff.SetStringTuning(i, tuning[i]);
    // 19 and not the preset's 24, so the dialog shows whether it read the staff or filled in the
    // preset.
    staff.SetFretCount(19);

    TFStaffProperties dialog(Setup);
    dialog.SetStaff(&staff);
    // Loaded, never the preset: the highest string on top.
    EXPECT_EQ(dialog.UDFretCount->value(), 19);
    EXPECT_EQ(dialog.SGTuning->rowCount(), 6);
    // The rows run opposite to the strings: with six lines row r is string 5 - r, so row 0 is
    // string 5 with key 64, E4, and row 5 is string 0 with key 40, E2.
    EXPECT_EQ(dialog.SGTuning->item(0, 1)->text(), "E4");
    EXPECT_EQ(dialog.SGTuning->item(5, 1)->text(), "E2");
    EXPECT_EQ(dialog.SGTuning->item(0, 0)->text(), "1");

    struct Case {
        const char* Name;
        std::function<void()> Set;
        std::function<void()> Check;
    };
    // Each row goes on from the state the last one applied, so their order cannot be changed: the
    // 38 set by "D2" is expected again with seven lines.
    const Case cases[] = {
        {"a row retuned",
         [&] { dialog.SGTuning->item(5, 1)->setText("D2"); },
         [&] { EXPECT_EQ(staff.GetStringTuning(0), 38); }},
        {"seven lines: the rows shift, the new string keeps its tuning",
         [&] { dialog.SelectLineCount(7); },
         [&] {
             EXPECT_EQ(staff.LineCount(), 7);
             EXPECT_EQ(dialog.SGTuning->rowCount(), 7);
             // Row 6 (empty) is string 0; rows 0 to 5 now strings 6 to 1.
             EXPECT_EQ(staff.GetStringTuning(0), 38);
             // With seven lines row r is string 6 - r, so row 5 with D2 moves from string 0 to
             // string 1. String 0 belongs to the new empty row and keeps its old 38, which is why
             // both read 38.
             EXPECT_EQ(staff.GetStringTuning(1), 38);
             EXPECT_EQ(staff.GetStringTuning(6), 64);
         }},
        {"a count beyond the list is shown and kept",
         [&] { dialog.SelectLineCount(14); },
         [&] {
             // The list has no entry for 14, so the text is checked rather than an index.
             EXPECT_EQ(dialog.CBLineCount->currentText(), "14");
             EXPECT_EQ(staff.LineCount(), 14);
         }},
        {"no lines: one row, no string changed",
         [&] { dialog.SelectLineCount(0); },
         [&] {
             // The grid never shrinks below one row, even though the staff is stored with no lines
             // at all.
             EXPECT_EQ(dialog.SGTuning->rowCount(), 1);
             EXPECT_EQ(dialog.SGTuning->item(0, 0)->text(), "1");
             EXPECT_EQ(staff.LineCount(), 0);
             // The 64 from the seven-line step is still there: strings that no longer have a line
             // are not cleared.
             EXPECT_EQ(staff.GetStringTuning(6), 64);
         }},
        {"tablature cleared: five lines, the rows kept",
         [&] {
             // The step before left no lines, so six are selected again to have rows whose
             // survival can be seen.
             dialog.SelectLineCount(6);
             dialog.CBTab->setChecked(false);
             dialog.TabClicked();
             EXPECT_EQ(dialog.SGTuning->rowCount(), 6);
         },
         [&] {
             EXPECT_FALSE(staff.Tablature());
             // The selected six lines are dropped for five once the staff is no tablature, while
             // the grid still shows six rows.
             EXPECT_EQ(staff.LineCount(), 5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        dialog.BBApply->click();
        c.Check();
    }
}

TEST_F(PropertiesTest, StaffSizeReadsAsHeightAndPercentAndStoresTheScale) {
    Cursor(1);
    TQVPage& page = *Score->GetViewPage(1);
    page.SetMetrix(TQVMetrix::rmMM);
    // Fixes the expected height: five lines have four spaces, 4 * 1.75 = 7, shown as 7.000mm at a
    // scale of 100.
    page.SetDimension(PageDim::LineSpace, 1.75);
    Score->SetScale(100);
    TQVStaff& staff = *Part(1)->GetStaff(0);
    TFStaffProperties dialog(Setup);
    dialog.SetStaff(&staff);
    EXPECT_FALSE(dialog.CBRastrum->isChecked());
    EXPECT_EQ(dialog.ERastrum->currentText(), "7.000mm");
    EXPECT_EQ(dialog.EScale->text(), "100");
    EXPECT_EQ(dialog.ERastrum->count(), 10);
    dialog.ERastrum->setCurrentIndex(dialog.ERastrum->findText("5.000mm"));
    // Picking a height ticks the box by itself, and here setCurrentIndex is enough, with no signal
    // emitted by hand.
    EXPECT_TRUE(dialog.CBRastrum->isChecked());
    // 5 / 7 is 0.714286, shown as 71.43 percent.
    EXPECT_EQ(dialog.EScale->text(), "71.43");
    dialog.BBApply->click();
    // The tolerance lets the staff hold either the rounded 71.43 or the full 71.4286.
    EXPECT_NEAR(staff.Scale(), 71.43, 0.01);
    // A percentage typed sets the height; text that is no number changes nothing.
    dialog.EScale->setText("50");
    // Stands for typing, which setText alone does not report; half of 7 mm then gives 3.500mm.
    emit dialog.EScale->textEdited("50");
    EXPECT_EQ(dialog.ERastrum->currentText(), "3.500mm");
    dialog.EScale->setText("abc");
    emit dialog.EScale->textEdited("abc");
    // The height keeps the last valid percentage, so a half-typed number does not upset it.
    EXPECT_EQ(dialog.ERastrum->currentText(), "3.500mm");
    // The box clicked: the unscaled height again; cleared, the scale is 100.
    dialog.CBRastrum->setChecked(false);
    dialog.RastrumClicked();
    EXPECT_EQ(dialog.ERastrum->currentText(), "7.000mm");
    dialog.BBApply->click();
    // The cleared box decides here: the staff goes back to 100 from the 71.43 applied before.
    EXPECT_DOUBLE_EQ(staff.Scale(), 100);
}

// --- the voice dialog ------------------------------------------------------------------------------------

TEST_F(PropertiesTest, VoiceShowsThePartsSoundAsUnsetAndKeepsIt) {
    Cursor(1);
    TQVVoice& voice = *Part(1)->GetStaff(0)->GetVoice(0);
    // Timbre and volume are set to their "not set" values, and the transposition to one the
    // catalog lacks, so OK has something to spoil if it writes what the fields show.
    voice.SetTimbre(OwnTimbreNone);
    voice.SetVolume(255);
    voice.SetChannel(9);
    voice.SetTransposition({{77, 5}}, nullptr);
    TFVoiceProperties dialog(Setup);
    dialog.SetVoice(&voice);
    EXPECT_TRUE(dialog.EInstrument->text().isEmpty());
    // The voice dialog counts channels from 1: stored 9 is shown as 10. The part dialog shows the
    // stored number as it is.
    EXPECT_EQ(dialog.EChannel->text(), "10");
    EXPECT_FALSE(dialog.CBVolume->isChecked());
    EXPECT_EQ(dialog.TBVolume->value(), 63);
    // One staff in the part: "Place in 2 staves" hidden.
    EXPECT_TRUE(dialog.CBUnion->isHidden());
    dialog.BBOk->click();
    EXPECT_EQ(voice.Timbre(), OwnTimbreNone);
    EXPECT_EQ(voice.Volume(), 255);
    // The shown 10 is turned back into 9. Without that step each OK would move the voice up one
    // channel.
    EXPECT_EQ(voice.Channel(), 9);
    EXPECT_EQ(voice.Transposition(), (TQVTransposition{{77, 5}}));
    EXPECT_EQ(voice.SecondStaff(), nullptr);
}

TEST_F(PropertiesTest, VoiceSpreadOverTwoStavesIsUndoneToTheBytes) {
    Cursor(0);
    TQVVoice* voice = Part(0)->GetStaff(0)->GetVoice(0);
    TFVoiceProperties dialog(Setup);
    dialog.SetVoice(voice);
    // isHidden tells whether the box itself was hidden. isVisible would be false in either case,
    // because the dialog is never shown.
    EXPECT_FALSE(dialog.CBUnion->isHidden());
    EXPECT_FALSE(dialog.CBUnion->isChecked());
    const std::string before = Bytes();
    const int steps = Score->GetUndoCount();
    dialog.CBUnion->setChecked(true);
    dialog.EName->setText("Both");
    dialog.BBOk->click();
    // The spread goes to the part's other staff, the one SetUp added to the first part.
    EXPECT_EQ(voice->SecondStaff(), Part(0)->GetStaff(1));
    EXPECT_EQ(voice->Name(), "Both");
    // The spread and the new name belong to one step, so a single undo takes both back.
    EXPECT_EQ(Score->GetUndoCount(), steps + 1);
    Score->Undo(1);
    EXPECT_EQ(Bytes(), before);
    // Reached through the part again and not through voice, so the check does not depend on the
    // old object having outlived the undo.
    EXPECT_EQ(Part(0)->GetStaff(0)->GetVoice(0)->SecondStaff(), nullptr);
}

// --- pictures ----------------------------------------------------------------------------------------------

TEST_F(PropertiesTest, Pictures) {
    Cursor(0);
    TFPartProperties part(Setup);
    part.SetPart(Part(0));
    Grab(part, "partproperties");
    TQVStaff& staff = *Part(1)->GetStaff(0);
    // Made a tablature first, so that the picture of the staff dialog shows it in that state.
    staff.SetTablature(true);
    staff.SetLineCount(6);
    TFStaffProperties staffDialog(Setup);
    staffDialog.SetStaff(&staff);
    Grab(staffDialog, "staffproperties");
    TFVoiceProperties voice(Setup);
    voice.SetVoice(Part(0)->GetStaff(0)->GetVoice(0));
    Grab(voice, "voiceproperties");
}

} // namespace
} // namespace qvtest

namespace qvtest {
namespace {

// The timbre chooser answered by the test: the program it selects, -1 for
// its none row; Cancel when Accept is false.
struct TChooserAnswer {
    // A member initializer runs before the constructor's body, so this copy still holds the Exec
    // that the body replaces.
    TQVDialogServices Saved = DialogServices();
    TChooserAnswer(int program, bool accept) {
        // Captured by value, because the function is called long after the constructor's arguments
        // are gone.
        DialogServices().Exec = [program, accept](QDialog& dialog) {
            auto* chooser = dynamic_cast<TFChooseTembr*>(&dialog);
            // Any other dialog is cancelled, so a test cannot hang on a window that nobody
            // answers.
            if (!chooser) return static_cast<int>(QDialog::Rejected);
            // The program is set even when the answer is Cancel, so a dialog that took it over
            // regardless would be caught.
            chooser->SetProgram(program);
            return static_cast<int>(accept ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    // Runs at the end of the block, on an early return too, so no later test meets this answer.
    ~TChooserAnswer() { DialogServices() = Saved; }
};

TEST_F(PropertiesTest, TimbreChosenForThePartAndThePartsProgramForTheVoice) {
    Cursor(0);
    TFPartProperties part(Setup);
    part.SetPart(Part(0));
    {
        // The block limits how long the answer is in place. The chooser selects 40 but is
        // cancelled, so the part's program stays 0.
        TChooserAnswer answer(40, false);
        part.SBInstrument->click();
        EXPECT_EQ(part.Program(), 0);
    }
    {
        TChooserAnswer answer(40, true);
        part.SBInstrument->click();
    }
    EXPECT_EQ(part.Program(), 40);
    EXPECT_EQ(part.EInstrument->text().toStdString(), InstrumentName(40));
    // Until here the choice exists only in the dialog; Apply carries it to the part.
    part.BBApply->click();
    EXPECT_EQ(Part(0)->Timbre(), 40);

    TQVVoice& voice = *Part(0)->GetStaff(0)->GetVoice(0);
    // The voice starts with a timbre of its own, so the emptied field and OwnTimbreNone below come
    // from the none row and not from a default.
    voice.SetTimbre(12);
    TFVoiceProperties dialog(Setup);
    dialog.SetVoice(&voice);
    EXPECT_FALSE(dialog.EInstrument->text().isEmpty());
    {
        // -1 selects the none row. Accepting it empties the instrument field, and OK stores it as
        // OwnTimbreNone, not as -1 taken for a program.
        TChooserAnswer answer(-1, true);
        dialog.SBInstrument->click();
    }
    EXPECT_TRUE(dialog.EInstrument->text().isEmpty());
    dialog.BBOk->click();
    EXPECT_EQ(voice.Timbre(), OwnTimbreNone);
}

} // namespace
} // namespace qvtest
