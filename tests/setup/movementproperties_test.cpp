// The piece properties dialog: what it shows of a piece, what Apply writes
// (one undo step that gives back the saved bytes, the other piece left
// alone), OK without a change, Cancel, and the measure properties dialog's
// values and its step through the editing operations.
#include "tests/editing/commandscore.h"
#include "tests/setup/setupfixture.h"

#include "editor/setup/lengths.h"
#include "editor/setup/measureproperties.h"
#include "editor/setup/movementproperties.h"
#include "editing/editing.h"
#include "model/lyric.h"
#include "model/page.h"
#include "model/scoresettings.h"

#include "controls/buttons/charbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;

// The snapshot of one piece as bytes, so that a test can show that work on the first piece left
// the second one alone.
std::vector<uint8_t> PieceBytes(TQVPiece& piece) {
    TQVMemoryStream s;
    piece.WriteSnapshot(s);
    return s.Data();
}

// Covers the score's settings apart from its pieces: a dialog for one piece may show the score's
// values but must not write to them.
std::vector<uint8_t> SettingsBytes(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveSettingsToStream(s);
    return s.Data();
}

// A laid-out score of two pieces (the first with three 4/4 measures of
// quarter notes and a lyric, the second a single empty measure) on A4 in
// millimetres, the cursor in the first piece.
struct TPieceScore : TCommandScore {
    TQVPiece* other = nullptr;
    TQVLyric* lyric = nullptr;

    // The millimetre unit is set first because the tests compare lengths as millimetre texts. The
    // second piece needs a measure and a column of its own before the layout runs, and the cursor
    // is placed last, on the finished layout.
    TPieceScore() : TCommandScore(1, 1, 3) {
        score.Page()->SetMetrix(TQVMetrix::rmMM);
        // A quarter lasts 128 units, so the four notes start at 0, 128, 256 and 384 and fill a 4/4
        // measure of 512.
        for (int m = 0; m < 3; ++m)
            for (int beat = 0; beat < 4; ++beat) Add(beat * 128, 128, 0x50, 0, 0, false, m);
        lyric = static_cast<TQVLyric*>(CreateItem(itLyric, Measure(0)));
        // The known size 12 is what the rescaling case compares with: at a scale of 50 the lyric
        // must come out smaller.
        lyric->SetFontSize(12);
        other = new TQVPiece(&score);
        auto* part = new TQVPart(other);
        new TQVVoice(new TQVStaff(part));
        part->EnsureMeasure(0);
        other->EnsureColumn(0);
        Relayout();
        Cursor(0);
    }

    // Values of the first piece set before a test, outside undo.
    void Prepare(const std::function<void(TQVPiece&)>& prepare) {
        // An empty function leaves the score as constructed, without a second layout.
        if (!prepare) return;
        // Changes made while undo is suspended leave no record, so a test that expects exactly one
        // step afterwards counts only the dialog's own.
        score.SuspendUndo(true);
        prepare(*piece);
        score.SuspendUndo(false);
        Relayout();
    }
};

class PiecePropertiesTest : public SetupTest {
protected:
    TPieceScore S;

    // SetPiece fills the controls from the piece, so the values have to be prepared before it is
    // called.
    std::unique_ptr<TFPieceProperties> Open(const std::function<void(TQVPiece&)>& prepare = {}) {
        S.Prepare(prepare);
        auto dialog = std::make_unique<TFPieceProperties>(Host.SettingsStore());
        dialog->SetPiece(S.piece);
        return dialog;
    }
};

TEST_F(PiecePropertiesTest, ShowsThePiece) {
    auto dialog = Open([](TQVPiece& p) {
        p.SetName("Allegro");
        p.SetTempo(96);
        // The pick-up word holds the number of beats in its high byte and the beat value in its
        // low byte: 0x0208 is two eighths.
        p.SetPickup(0x0208);
        p.SetStaffInterval(12.5);
        // Time is kept in hundredths of what the control shows. 4550 appears as 45, without the
        // fraction.
        p.Data().SetI32(PieceRec::Time, 4550);
    });
    EXPECT_EQ(dialog->EName->text(), "Allegro");
    EXPECT_EQ(dialog->UDTempo->value(), 96);
    EXPECT_TRUE(dialog->CBAuftakt->isChecked());
    EXPECT_EQ(dialog->UDAufTaktNotes->value(), 2);
    EXPECT_EQ(dialog->CBAuftaktSize->currentText(), "8");
    EXPECT_EQ(dialog->UDTime->value(), 45);
    EXPECT_TRUE(dialog->CBStaffInterval->isChecked());
    EXPECT_EQ(dialog->EInterval->text().toStdString(), FormatLength(12.5, TQVMetrix::rmMM));
    // The spin control counts tenths of the unit, so 12.5 mm is 125.
    EXPECT_EQ(dialog->UDInterval->value(), 125);
    // No own system interval: the score's, the box clear.
    EXPECT_FALSE(dialog->CBSystemInterval->isChecked());
    EXPECT_DOUBLE_EQ(dialog->SystemInterval(), S.score.GetSystemInterval());
    // The ten staff sizes, and no own scale: the score's staff height.
    EXPECT_EQ(dialog->ERastrum->count(), 10);
    EXPECT_EQ(dialog->ERastrum->itemText(3).toStdString(), FormatLength(5.5, TQVMetrix::rmMM));
    EXPECT_FALSE(dialog->CBRastrum->isChecked());
    // The staff height is four line spaces at the score's scale in percent; a line space of 1.75
    // at 100 % gives 7.
    const double lineSpace = S.score.Page()->GetDimension(PageDim::LineSpace);
    EXPECT_EQ(dialog->ERastrum->currentText().toStdString(),
              FormatLength(lineSpace * 4 * S.score.Scale() / 100, TQVMetrix::rmMM));
    // The lesson fields and the swing box are hidden.
    dialog->show();
    // A child of a window that is not shown counts as invisible anyway, so these checks mean
    // something only after show().
    EXPECT_FALSE(dialog->UDTime->isVisible());
    EXPECT_FALSE(dialog->CBMute->isVisible());
    EXPECT_FALSE(dialog->CBJazzSwing->isVisible());
    dialog->ShowLessonFields(true);
    EXPECT_TRUE(dialog->UDTime->isVisible());
    EXPECT_TRUE(dialog->CBMute->isVisible());
}

// Apply after one change: one undo step of the property dialogs that gives
// back the saved bytes; the other piece and the score's settings unchanged.
TEST_F(PiecePropertiesTest, ApplyWritesOneUndoableStep) {
    // prepare sets the piece up outside undo, change works the open dialog before Apply, and
    // expect looks at the piece after it. cursorMeasure matters where the result must not depend
    // on the cursor.
    struct Case {
        const char* name;
        std::function<void(TQVPiece&)> prepare;
        std::function<void(TFPieceProperties&)> change;
        std::function<void(TPieceScore&, TQVPiece&)> expect;
        int cursorMeasure = 0;
    };
    // These are read from the fixture's score, although every case builds its own. Both come from
    // the same constructor, so their page and score values agree.
    const double pageInterval = S.score.Page()->GetDimension(PageDim::Interval);
    const double systemInterval = S.score.GetSystemInterval();
    const float scoreSpacing = S.score.NoteSpacing();
    const std::vector<Case> cases = {
        {"name", {}, [](TFPieceProperties& d) { d.EName->setText("Largo"); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Name(), "Largo"); }},
        {"tempo", {}, [](TFPieceProperties& d) { d.UDTempo->setValue(90); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Tempo(), 90); }},
        {"pick-up 2 x 8", {},
         [](TFPieceProperties& d) {
             d.CBAuftakt->setChecked(true);
             // The word becomes 2 * 256 + 8 = 520.
             d.UDAufTaktNotes->setValue(2);
             d.CBAuftaktSize->setCurrentText("8");
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Pickup(), 520); }},
        {"pick-up with the cursor in the last measure", {},
         [](TFPieceProperties& d) {
             d.CBAuftakt->setChecked(true);
             d.UDAufTaktNotes->setValue(1);
             d.CBAuftaktSize->setCurrentText("8");
         },
         [](TPieceScore& s, TQVPiece& p) {
             EXPECT_EQ(p.Pickup(), 0x0108);
             // The first measure is fitted; the cursor's keeps its notes.
             auto notes = [&](int m) {
                 // Counting notes shows which measure was shortened to the pick-up. It must be
                 // measure 0, although the cursor stands in measure 2, and the cursor must still
                 // be there afterwards.
                 return std::count_if(s.Measure(m)->Items().begin(), s.Measure(m)->Items().end(),
                                      [](const TQVItem* item) { return item->ItemType() == itNote; });
             };
             EXPECT_EQ(notes(2), 4);
             EXPECT_LT(notes(0), 4);
             EXPECT_EQ(s.view.FCursorMeasure, 2);
         },
         2},
        {"pick-up of 0 beats keeps a beat", {},
         [](TFPieceProperties& d) {
             d.CBAuftakt->setChecked(true);
             // A ticked pick-up has at least one beat, so 0 is raised to 1 and the word is 256 +
             // 16 = 272.
             d.UDAufTaktNotes->setValue(0);
             d.CBAuftaktSize->setCurrentText("16");
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Pickup(), (1 << 8) | 16); }},
        {"pick-up cleared", [](TQVPiece& p) { p.SetPickup(520); },
         [](TFPieceProperties& d) { d.CBAuftakt->setChecked(false); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Pickup(), 4); }},
        {"pick-up of a stored beat value 0", [](TQVPiece& p) { p.SetPickup(0x0300); },
         [](TFPieceProperties& d) {
             // The stored value 0 is not among the listed ones, so nothing is chosen. Writing then
             // falls back to 4, and two beats give 0x0204.
             EXPECT_EQ(d.CBAuftaktSize->currentIndex(), -1);
             d.UDAufTaktNotes->setValue(2);
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Pickup(), 0x0204); }},
        {"staff interval stepped up from the page's",
         {},
         [](TFPieceProperties& d) {
             // An unticked box still shows the page's interval. Stepping starts from that value,
             // adds 0.1 and ticks the box, which makes the interval the piece's own.
             EXPECT_FALSE(d.CBStaffInterval->isChecked());
             d.UDInterval->stepUp();
             EXPECT_TRUE(d.CBStaffInterval->isChecked());
         },
         [pageInterval](TPieceScore&, TQVPiece& p) { EXPECT_NEAR(p.GetStaffInterval(), pageInterval + 0.1, 1e-9); }},
        {"staff interval typed", {},
         [](TFPieceProperties& d) { QTest::keyClicks(d.EInterval, "3"); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_GT(p.GetStaffInterval(), 0); }},
        {"staff interval cleared", [](TQVPiece& p) { p.SetStaffInterval(14); },
         [](TFPieceProperties& d) {
             // click() is used because it acts like the user and sends clicked as well as toggled.
             // A cleared box is stored as 0, meaning that the piece has no interval of its own.
             d.CBStaffInterval->click();
             EXPECT_FALSE(d.CBStaffInterval->isChecked());
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.GetStaffInterval(), 0); }},
        {"system interval ticked", {}, [](TFPieceProperties& d) { d.CBSystemInterval->click(); },
         [systemInterval](TPieceScore&, TQVPiece& p) {
             // Ticking the box alone takes over the value on show, here the score's system
             // interval.
             EXPECT_NEAR(p.GetSystemInterval(), systemInterval, 1e-9);
         }},
        {"scale typed rescales the lyric", {},
         [](TFPieceProperties& d) {
             d.EScale->setText("50");
             // QLineEdit sends textEdited for the user's typing but not for setText, so the test
             // sends it itself; without it the dialog would not treat the text as typed.
             emit d.EScale->textEdited("50");
             EXPECT_TRUE(d.CBRastrum->isChecked());
         },
         [](TPieceScore& s, TQVPiece& p) {
             EXPECT_NEAR(p.Scale(), 50, 1e-9);
             EXPECT_LT(s.lyric->FontSize(), 12.0f);
         }},
        {"own scale cleared", [](TQVPiece& p) { p.SetScale(80); },
         [](TFPieceProperties& d) {
             d.CBRastrum->click();
             // Makes sure that the box ends up clear, whatever state the click left. The stored
             // scale is then 0, so the score's applies again.
             d.CBRastrum->setChecked(false);
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.Scale(), 0); }},
        {"note spacing with 5 measures", {},
         [](TFPieceProperties& d) {
             d.CBNoteInterval->click();
             // A mode of 50 is own spacing without a measure count; a count is added to it, so 5
             // measures give 55. Setting the count also ticks its box.
             d.UDMeasureCount->setValue(5);
             EXPECT_TRUE(d.LMeasureCount->isChecked());
         },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.NoteSpacingMode(), 55); }},
        {"note spacing unticked keeps the value shown", [](TQVPiece& p) {
             p.SetNoteSpacingMode(50);
             // The mode goes back to 0, but the number 321 stays: unticking keeps the spacing on
             // show instead of fetching the score's.
             p.SetNoteSpacing(321);
         },
         [](TFPieceProperties& d) { d.CBNoteInterval->click(); },
         [](TPieceScore&, TQVPiece& p) {
             EXPECT_EQ(p.NoteSpacingMode(), 0);
             EXPECT_FLOAT_EQ(p.NoteSpacing(), 321);
         }},
        {"no own note spacing writes the score's", [](TQVPiece& p) { p.SetNoteSpacing(321); },
         [](TFPieceProperties& d) { EXPECT_FALSE(d.CBNoteInterval->isChecked()); },
         [scoreSpacing](TPieceScore&, TQVPiece& p) {
             EXPECT_EQ(p.NoteSpacingMode(), 0);
             EXPECT_FLOAT_EQ(p.NoteSpacing(), scoreSpacing);
         }},
        {"even spacing kept while untouched", [](TQVPiece& p) { p.SetNoteSpacingMode(13); },
         [](TFPieceProperties& d) { d.EName->setText("Kept"); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.NoteSpacingMode(), 13); }},
        {"even spacing given up for a measure count", [](TQVPiece& p) { p.SetNoteSpacingMode(13); },
         [](TFPieceProperties& d) { d.LMeasureCount->click(); },
         [](TPieceScore&, TQVPiece& p) { EXPECT_EQ(p.NoteSpacingMode(), 53); }},
        {"lesson time and mute", {},
         [](TFPieceProperties& d) {
             d.ShowLessonFields(true);
             // The value is stored times 100, which makes 12000.
             d.UDTime->setValue(120);
             d.CBMute->setChecked(true);
         },
         [](TPieceScore&, TQVPiece& p) {
             EXPECT_EQ(p.Data().I32(PieceRec::Time), 12000);
             EXPECT_TRUE(p.Mute());
         }},
    };
    for (const Case& c : cases) {
        // A fresh score per case keeps values, undo records and notes of one case out of the next.
        TPieceScore s;
        s.Prepare(c.prepare);
        // Has to follow Prepare, whose layout would otherwise run after the cursor was placed.
        s.Cursor(0, c.cursorMeasure);
        TFPieceProperties dialog(Host.SettingsStore());
        dialog.SetPiece(s.piece);
        c.change(dialog);
        // Taken after the edits in the dialog and right before Apply, so it is the state that undo
        // has to give back.
        const std::vector<uint8_t> before = s.Bytes();
        const std::vector<uint8_t> otherBefore = PieceBytes(*s.other);
        const std::vector<uint8_t> settingsBefore = SettingsBytes(s.score);
        // The count before Apply is also the index of the record that Apply adds.
        const int records = s.score.GetUndoCount();
        dialog.BBApply->click();
        c.expect(s, *s.piece);
        EXPECT_NE(s.Bytes(), before) << c.name;
        EXPECT_EQ(PieceBytes(*s.other), otherBefore) << c.name;
        EXPECT_EQ(SettingsBytes(s.score), settingsBefore) << c.name;
        // An assertion, because the next lines read the record at that index and must not run
        // without it.
        ASSERT_EQ(s.score.GetUndoCount(), records + 1) << c.name;
        EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, UndoKind::PropertyDialogs) << c.name;
        EXPECT_FALSE(s.score.GetUndoRecord(records)->Incomplete) << c.name;
        s.score.Undo(1);
        // Comparing inside EXPECT_TRUE keeps a failure from printing both byte vectors in full.
        EXPECT_TRUE(s.Bytes() == before) << c.name << ": undo";
    }
}

// OK without a change: one step that changes nothing; Cancel: none.
TEST_F(PiecePropertiesTest, OkUnchangedAndCancel) {
    // OK records a step even if nothing was edited. What may differ is the note spacing of a piece
    // without its own: the first case expects the score's value to be written, the second already
    // holds it and so must stay equal byte for byte.
    struct Case {
        const char* name;
        std::function<void(TQVPiece&)> prepare;
        // Without own note spacing the step writes the score's spacing
        // shown in the dialog as the piece's value.
        bool spacingFromScore = false;
    };
    const std::vector<Case> cases = {
        {"plain piece", {}, true},
        {"plain piece holding the score's spacing",
         [](TQVPiece& p) { p.SetNoteSpacing(p.Score()->NoteSpacing()); }},
        {"own values", [](TQVPiece& p) {
             p.SetPickup(0x0304);
             p.SetStaffInterval(13.3);
             // Several of these values have more digits than the dialog shows, such as a scale of
             // 87.3456 or a time of 4550 shown as 45. OK must keep the stored value of an
             // untouched control and not read back its rounded text.
             p.SetSystemInterval(21.7);
             p.SetScale(87.3456);
             p.SetNoteSpacingMode(57);
             p.SetNoteSpacing(123.456f);
             p.Data().SetI32(PieceRec::Time, 4550);
         }},
        {"even spacing", [](TQVPiece& p) { p.SetNoteSpacingMode(12); }},
    };
    for (const Case& c : cases) {
        TPieceScore s;
        s.Prepare(c.prepare);
        const std::vector<uint8_t> before = s.Bytes();
        {
            TFPieceProperties dialog(Host.SettingsStore());
            dialog.SetPiece(s.piece);
            dialog.BBOk->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        }
        ASSERT_EQ(s.score.GetUndoCount(), 1) << c.name;
        EXPECT_EQ(s.score.GetUndoRecord(0)->Kind, UndoKind::PropertyDialogs) << c.name;
        if (c.spacingFromScore) {
            EXPECT_FLOAT_EQ(s.piece->NoteSpacing(), s.score.NoteSpacing()) << c.name;
            EXPECT_EQ(s.piece->NoteSpacingMode(), 0) << c.name;
            // Undo shows that the written spacing can be taken back. Redo then restores the state
            // after OK, so that the Cancel part starts from one recorded step in every case.
            s.score.Undo(1);
            EXPECT_TRUE(s.Bytes() == before) << c.name << ": undo";
            s.score.Redo(1);
        } else {
            EXPECT_TRUE(s.Bytes() == before) << c.name << ": OK without a change";
        }
        // Cancel is compared with the state after OK, not with the state before the first dialog,
        // since OK may have written the spacing.
        const std::vector<uint8_t> afterOk = s.Bytes();
        {
            TFPieceProperties dialog(Host.SettingsStore());
            dialog.SetPiece(s.piece);
            dialog.EName->setText("Changed");
            dialog.UDTempo->setValue(33);
            dialog.BBCancel->click();
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.name;
        }
        EXPECT_EQ(s.score.GetUndoCount(), 1) << c.name << ": Cancel";
        EXPECT_TRUE(s.Bytes() == afterOk) << c.name << ": Cancel";
    }
}

TEST_F(PiecePropertiesTest, WithoutAPieceNothingHappens) {
    TFPieceProperties dialog(Host.SettingsStore());
    // The dialog may be open without a piece. Apply must then return without starting an undo
    // step.
    dialog.SetPiece(nullptr);
    const std::vector<uint8_t> before = S.Bytes();
    dialog.Apply();
    EXPECT_EQ(S.score.GetUndoCount(), 0);
    EXPECT_TRUE(S.Bytes() == before);
}

// The scale controls: a rastrum of 7 mm at a line space of 1.75 mm is 100 %,
// a percentage gives back its rastrum, a text that is no number changes
// nothing; with a line space of 0 the percentage shows 0 and Apply leaves
// the scale alone.
TEST_F(PiecePropertiesTest, RastrumAndScale) {
    // The page is changed with undo suspended, so the new line space does not become a step of its
    // own.
    S.score.SuspendUndo(true);
    S.score.Page()->SetDimension(PageDim::LineSpace, 1.75);
    S.score.SuspendUndo(false);
    auto dialog = Open();
    // Four line spaces of 1.75 are 7, so this rastrum is 100 %. At 50 % the way back gives 3.5.
    dialog->ERastrum->setCurrentText("7");
    EXPECT_TRUE(dialog->CBRastrum->isChecked());
    EXPECT_EQ(dialog->EScale->text(), "100");
    dialog->EScale->setText("50");
    emit dialog->EScale->textEdited("50");
    EXPECT_EQ(dialog->ERastrum->currentText().toStdString(), FormatLength(3.5, TQVMetrix::rmMM));
    // The text is no number, so the rastrum stays at 3.5, and Apply below writes the last valid
    // scale, 50, and not a 0 read from the text.
    dialog->EScale->setText("x");
    emit dialog->EScale->textEdited("x");
    EXPECT_EQ(dialog->ERastrum->currentText().toStdString(), FormatLength(3.5, TQVMetrix::rmMM));
    dialog->Apply();
    EXPECT_NEAR(S.piece->Scale(), 50, 1e-9);

    S.score.SuspendUndo(true);
    // With a staff height of 0 no percentage can be worked out from a rastrum. Typing 9 must
    // neither divide by it nor replace the scale of 50 stored above.
    S.score.Page()->SetDimension(PageDim::LineSpace, 0);
    S.score.SuspendUndo(false);
    TFPieceProperties flat(Host.SettingsStore());
    flat.SetPiece(S.piece);
    EXPECT_EQ(flat.EScale->text(), "0");
    flat.ERastrum->setCurrentText("9");
    flat.Apply();
    EXPECT_EQ(flat.EScale->text(), "0");
    EXPECT_NEAR(S.piece->Scale(), 50, 1e-9);
}

// The page unit: inches with four decimals, pixels whole and without the
// decimal separator.
TEST_F(PiecePropertiesTest, LengthsInThePageUnit) {
    // typed is the text left in the edit after the keys 1 . 5, and decimals the digits expected
    // behind the separator of the value shown at first.
    struct Case {
        TQVMetrix metrix;
        QString typed;
        int decimals;
    };
    for (const Case& c : {Case{TQVMetrix::rmInches, "1.5", 4}, Case{TQVMetrix::rmPixels, "15", 0}}) {
        S.score.SuspendUndo(true);
        S.score.Page()->SetMetrix(c.metrix);
        S.score.SuspendUndo(false);
        TFPieceProperties dialog(Host.SettingsStore());
        dialog.SetPiece(S.piece);
        const QString shown = dialog.EInterval->text();
        // Either separator is accepted. In "0.5512" it is at index 1, so 6 - 1 - 1 = 4 decimals; a
        // result of -1 means a whole number and counts as 0.
        const int separator = shown.indexOf(QRegularExpression("[.,]"));
        EXPECT_EQ(separator < 0 ? 0 : shown.size() - separator - 1, c.decimals) << shown.toStdString();
        dialog.EInterval->clear();
        // Sent as single keys, because the filter works on typed characters: in pixels the point
        // is refused and "15" remains.
        QTest::keyClicks(dialog.EInterval, "1.5");
        EXPECT_EQ(dialog.EInterval->text(), c.typed);
        EXPECT_TRUE(dialog.CBStaffInterval->isChecked());
    }
}

TEST(PieceValues, SpacingModeAndPickupWord) {
    // The order of the rules shows in the rows. Without own spacing the mode is 0, even if 13 was
    // kept. Otherwise an untouched control returns the kept mode, so 57 stays 57. After a touch it
    // is 50, plus n if the count is on: 100 measures give 150.
    struct Mode {
        bool own, count;
        int n;
        bool touched;
        uint8_t kept, expected;
    };
    for (const Mode& m : {Mode{false, true, 5, true, 0, 0}, Mode{true, false, 5, true, 0, 50},
                          Mode{true, true, 5, true, 0, 55}, Mode{true, true, 100, true, 0, 150},
                          Mode{true, false, 3, false, 13, 13}, Mode{true, true, 3, true, 13, 53},
                          Mode{false, false, 3, false, 13, 0}, Mode{true, true, 7, false, 57, 57}})
        EXPECT_EQ(PieceSpacingMode(m.own, m.count, m.n, m.touched, m.kept), m.expected)
            << m.own << m.count << m.n << m.touched << int(m.kept);
    // Switched off, the word is 4 whatever the other controls hold. Switched on, 0 beats become 1
    // and a value of 0 becomes 4, so 3 beats of value 0 give 0x0304.
    struct Pickup {
        bool on;
        int beats, value;
        uint16_t expected;
    };
    for (const Pickup& p : {Pickup{true, 2, 8, 520}, Pickup{false, 2, 8, 4}, Pickup{true, 0, 16, 272},
                            Pickup{true, 3, 0, 0x0304}, Pickup{true, 12, 2, 0x0C02}})
        EXPECT_EQ(PiecePickupWord(p.on, p.beats, p.value), p.expected) << p.beats << "x" << p.value;
}

// --- the measure properties dialog -------------------------------------------------------------

TEST(MeasurePropertiesDialog, ValuesInAndOut) {
    // act sets or clicks, expect reads the outcome. Checks inside act look at a state that a later
    // line of the same act changes.
    struct Case {
        const char* name;
        std::function<void(TFMeasureProperties&)> act;
        std::function<void(TFMeasureProperties&)> expect;
    };
    const std::vector<Case> cases = {
        {"3/4", [](TFMeasureProperties& d) { d.SetTimeSignature(0x0304); },
         [](TFMeasureProperties& d) {
             EXPECT_TRUE(d.CBSizeActive->isChecked());
             EXPECT_EQ(d.UDNoteCount->value(), 3);
             EXPECT_EQ(d.CBNoteSize->currentText(), "4");
             EXPECT_EQ(d.TimeSignature(), 0x0304);
         }},
        {"none, then ticked",
         [](TFMeasureProperties& d) {
             // A signature of 0 means none: the box is clear, and the fields offer 4 and 4 without
             // counting. Ticking the box makes them valid, 4 * 256 + 4 = 1028.
             d.SetTimeSignature(0);
             EXPECT_FALSE(d.CBSizeActive->isChecked());
             EXPECT_EQ(d.UDNoteCount->value(), 4);
             EXPECT_EQ(d.CBNoteSize->currentText(), "4");
             EXPECT_EQ(d.TimeSignature(), 0);
             d.CBSizeActive->click();
         },
         [](TFMeasureProperties& d) { EXPECT_EQ(d.TimeSignature(), 1028); }},
        {"size that is not listed", [](TFMeasureProperties& d) { d.SetTimeSignature(0x0503); },
         [](TFMeasureProperties& d) {
             // The low byte 3 is not a listed note size, so the box has no choice, and reading
             // back puts 4 in its place while the 5 beats stay.
             EXPECT_EQ(d.CBNoteSize->currentIndex(), -1);
             EXPECT_EQ(d.TimeSignature(), 0x0504);
         }},
        {"page break with 2 empty pages",
         [](TFMeasureProperties& d) {
             d.CBPageBreak->click();
             // The page break value is one more than the number of empty pages: 2 pages give 3,
             // and a value of 5 is shown as 4 pages.
             d.UDEmptyPages->setValue(2);
         },
         [](TFMeasureProperties& d) { EXPECT_EQ(d.PageBreak(), 3); }},
        {"page break read", [](TFMeasureProperties& d) { d.SetPageBreak(5); },
         [](TFMeasureProperties& d) {
             EXPECT_TRUE(d.CBPageBreak->isChecked());
             EXPECT_EQ(d.UDEmptyPages->value(), 4);
             EXPECT_EQ(d.PageBreak(), 5);
         }},
        {"5 groups",
         [](TFMeasureProperties& d) {
             // Own beaming has to be on first, since a disabled button takes no mouse click. Five
             // groups then read as style 6.
             d.SetBeamActive(true);
             QTest::mouseClick(d.CBJoinCustom, Qt::LeftButton);
             d.UDJoinCount->setValue(5);
         },
         [](TFMeasureProperties& d) {
             EXPECT_EQ(d.BeamStyle(), 6);
             EXPECT_TRUE(d.UDJoinCount->isEnabled());
         }},
        {"styles 0 to 2 and groups",
         [](TFMeasureProperties& d) {
             // Each style must come back as it was set. The list ends on 7, a style with groups,
             // so the return to 2 below also shows that the custom button comes up again and its
             // count is disabled.
             for (int style : {0, 1, 2, 7}) {
                 d.SetBeamStyle(style);
                 EXPECT_EQ(d.BeamStyle(), style);
             }
             d.SetBeamStyle(2);
         },
         [](TFMeasureProperties& d) {
             EXPECT_TRUE(d.CBJoinSize->Down());
             EXPECT_FALSE(d.CBJoinCustom->Down());
             EXPECT_FALSE(d.UDJoinCount->isEnabled());
         }},
        {"breaks and align",
         [](TFMeasureProperties& d) {
             d.SetStaffBreak(true);
             d.SetAlign(true);
         },
         [](TFMeasureProperties& d) {
             EXPECT_TRUE(d.StaffBreak());
             EXPECT_TRUE(d.Align());
             EXPECT_FALSE(d.BeamActive());
         }},
        {"enables follow the boxes", [](TFMeasureProperties&) {},
         [](TFMeasureProperties& d) {
             EXPECT_FALSE(d.UDNoteCount->isEnabled());
             EXPECT_FALSE(d.UDEmptyPages->isEnabled());
             EXPECT_FALSE(d.LJoinFull->isEnabled());
             d.CBPageBreak->click();
             d.CBJoinActive->click();
             EXPECT_TRUE(d.UDEmptyPages->isEnabled());
             EXPECT_TRUE(d.LJoinFull->isEnabled());
             // Turning own beaming on is not enough for the count; it also needs the custom button
             // down.
             EXPECT_FALSE(d.UDJoinCount->isEnabled());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These cases run without a settings store, so the dialog must work with a null one.
        TFMeasureProperties dialog(nullptr);
        c.act(dialog);
        c.expect(dialog);
    }
}

// The command's round: the cursor measure's values into the dialog, its
// values back after OK. Unchanged: no step; a change: one step of kind 37
// that gives back the bytes; Cancel: nothing.
TEST(MeasurePropertiesDialog, StepThroughTheEditingOperations) {
    // Reads the measure at the cursor, passes the values through the dialog and writes them back
    // only after OK. Breaks and beaming turn from numbers to flags and back to 1 or 0 on the way.
    auto run = [](TCommandScore& s, const std::function<void(TFMeasureProperties&)>& change, bool ok) {
        int16_t signature = 0, systemBreak = 0, pageBreak = 0;
        bool align = false;
        uint8_t style = 0, active = 0;
        s.Editing().GetMeasureProperties(signature, systemBreak, align, style, active, pageBreak);
        TFMeasureProperties dialog(nullptr);
        dialog.SetTimeSignature(static_cast<uint16_t>(signature));
        dialog.SetStaffBreak(systemBreak != 0);
        dialog.SetPageBreak(pageBreak);
        dialog.SetBeamActive(active != 0);
        dialog.SetBeamStyle(style);
        dialog.SetAlign(align);
        change(dialog);
        (ok ? dialog.BBOk : dialog.BBCancel)->click();
        // After Cancel nothing may reach the editing operations, so that no step can arise.
        if (dialog.result() != QDialog::Accepted) return;
        // The call is made after OK even if nothing was changed. It is then up to the editing
        // operation to see that the values are the same and to record no step, unlike the piece
        // dialog, which records one.
        s.Editing().SetMeasureProperties(static_cast<int16_t>(dialog.TimeSignature()), dialog.StaffBreak() ? 1 : 0,
                                         dialog.Align(), static_cast<uint8_t>(dialog.BeamStyle()),
                                         dialog.BeamActive() ? 1 : 0, dialog.PageBreak());
    };
    struct Case {
        const char* name;
        std::function<void(TFMeasureProperties&)> change;
        bool ok;
        bool step;
    };
    const std::vector<Case> cases = {
        {"OK unchanged", [](TFMeasureProperties&) {}, true, false},
        {"Cancel after a change", [](TFMeasureProperties& d) { d.SetTimeSignature(0x0304); }, false, false},
        {"3/4", [](TFMeasureProperties& d) { d.SetTimeSignature(0x0304); }, true, true},
        {"staff break", [](TFMeasureProperties& d) { d.CBLineBreak->click(); }, true, true},
        {"own beaming", [](TFMeasureProperties& d) { d.CBJoinActive->click(); }, true, true},
    };
    for (const Case& c : cases) {
        TCommandScore s(1, 1, 2);
        // Two notes of 256 units fill the 512 units of a 4/4 measure.
        s.Add(0, 256);
        s.Add(256, 256);
        s.Relayout();
        s.Cursor(0);
        const std::vector<uint8_t> before = s.Bytes();
        run(s, c.change, c.ok);
        if (!c.step) {
            EXPECT_EQ(s.score.GetUndoCount(), 0) << c.name;
            EXPECT_TRUE(s.Bytes() == before) << c.name;
            // Without a step there is no record to look at or undo.
            continue;
        }
        ASSERT_EQ(s.score.GetUndoCount(), 1) << c.name;
        EXPECT_EQ(s.score.GetUndoRecord(0)->Kind, UndoKind::MeasureProperties) << c.name;
        EXPECT_NE(s.Bytes(), before) << c.name;
        s.score.Undo(1);
        EXPECT_TRUE(s.Bytes() == before) << c.name << ": undo";
    }
}

// --- pictures ----------------------------------------------------------------------------------

TEST_F(PiecePropertiesTest, Grabs) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    auto piece = Open([](TQVPiece& p) {
        p.SetName("Allegro");
        p.SetPickup(0x0108);
        p.SetNoteSpacingMode(54);
        p.SetNoteSpacing(50);
    });
    piece->show();
    // Lets the pending show, layout and paint events run, so that the picture has the final
    // layout.
    QCoreApplication::processEvents();
    EXPECT_TRUE(piece->grab().save(dir + "/movementproperties.png"));
    piece->hide();

    // Set before the lesson dialog gets its piece, so that it reads the score in lesson mode. The
    // fixture's score is made anew for each test, so the mode does not carry over.
    S.score.FLessonMode = 1;
    TFPieceProperties lesson(Host.SettingsStore());
    lesson.setWindowTitle("Lesson properties");
    lesson.ShowLessonFields(true);
    lesson.SetPiece(S.piece);
    lesson.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lesson.grab().save(dir + "/lessonproperties.png"));
    lesson.hide();

    TFMeasureProperties measure(Host.SettingsStore());
    measure.SetTimeSignature(0x0304);
    // A value of 2 is a page break with one empty page, so the picture shows the field in use.
    measure.SetPageBreak(2);
    measure.SetBeamActive(true);
    measure.SetBeamStyle(4);
    measure.SetAlign(true);
    measure.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(measure.grab().save(dir + "/measureproperties.png"));
    measure.hide();
}

} // namespace
} // namespace qvtest
