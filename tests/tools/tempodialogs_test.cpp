// The tempo, grace-note, rehearsal-number and voice-number dialogs: their
// values both ways, keys, a stored value the dialog cannot show given back
// as it came, the rehearsal number's letters and OK check, the voice
// number's conversions and arrows, and the entry dialogs that run them.
#include <gtest/gtest.h>

#include "tests/tools/valuesfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/chooserparts.h"
#include "editor/tools/tempodialogs.h"
#include "editor/tools/tooldialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace qvtest {
namespace {

using namespace qv;

TEST(TempoDialog, NoteValueDotAndKeys) {
    TFTempoProperties dialog(nullptr);
    EXPECT_EQ(dialog.GetNoteValue(), 2) << "the quarter at start";
    // The notes run from 0 to 4. A value outside them, such as 7 or -1, falls back to 2, the
    // quarter.
    for (const auto& [set, read] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {3, 3}, {4, 4}, {7, 2}, {-1, 2}}) {
        dialog.SetNoteValue(set);
        EXPECT_EQ(dialog.GetNoteValue(), read) << set;
    }
    // Only bit 4 counts: 0x13 is 16 + 3 and reads back as 16, while 0x0F lacks the bit and reads
    // back as 0.
    dialog.SetDotFlag(0x13);
    EXPECT_EQ(dialog.GetDotFlag(), 16);
    dialog.SetDotFlag(0x0F);
    EXPECT_EQ(dialog.GetDotFlag(), 0);
    dialog.SetTempo(600);
    EXPECT_EQ(dialog.GetTempo(), 512);
    // The hidden key field: 1..5 press the notes, the full stop the dot.
    QTest::keyClick(dialog.Edit1, Qt::Key_5);
    EXPECT_EQ(dialog.GetNoteValue(), 4);
    QTest::keyClick(dialog.Edit1, Qt::Key_1);
    EXPECT_EQ(dialog.GetNoteValue(), 0);
    QTest::keyClick(dialog.Edit1, Qt::Key_Period);
    EXPECT_EQ(dialog.GetDotFlag(), 16);
    QTest::keyClick(dialog.Edit1, Qt::Key_Period);
    EXPECT_EQ(dialog.GetDotFlag(), 0);
}

TEST(GraceNoteDialog, DurationTrackDefaultAndKeptValues) {
    TFVorschlagProperties dialog(nullptr);
    // The track holds the n of 1/n, and the duration is 512 / n cut to a whole number: 512 / 24 =
    // 21.33 reads as 21. The same rule gives 512 / 32 = 16 for the label "1/32" below.
    dialog.TBDuration->setValue(24);
    EXPECT_EQ(dialog.GetDuration(), 21);
    struct TCase {
        int Set, Track, Read;
        bool Default;
    };
    // A track of -1 means that the position is not checked. A duration of 0 stands for Default,
    // 128 would need position 4 as 512 / 4 = 128, and 600 is above 512, so no whole position
    // yields it.
    const TCase cases[] = {
        {64, 8, 64, false},   {4, 128, 4, false}, {0, -1, 0, true},
        {128, -1, 128, false}, // the track cannot show 1/4: kept as it came
        {600, -1, 600, false},
    };
    for (const TCase& c : cases) {
        TFVorschlagProperties grace(nullptr);
        grace.SetDuration(c.Set);
        EXPECT_EQ(grace.GetDuration(), c.Read) << c.Set;
        EXPECT_EQ(grace.RBDefault->isChecked(), c.Default) << c.Set;
        if (c.Track > 0) EXPECT_EQ(grace.TBDuration->value(), c.Track) << c.Set;
    }
    // Moving the track unticks Default and replaces a kept value.
    dialog.SetDuration(0);
    dialog.DurationLabels[2]->click(); // "1/32"
    EXPECT_FALSE(dialog.RBDefault->isChecked());
    EXPECT_EQ(dialog.GetDuration(), 16);
    dialog.SetDuration(128);
    // Position 16 gives 512 / 16 = 32. The 128 kept a line earlier must not come back once the
    // track has been moved.
    dialog.TBDuration->setValue(16);
    EXPECT_EQ(dialog.GetDuration(), 32);
    // Place and style.
    dialog.SetPlaceBefore(false);
    dialog.SetShortStyle(true);
    EXPECT_FALSE(dialog.GetPlaceBefore());
    EXPECT_TRUE(dialog.GetShortStyle());
    dialog.SetNoteInterval(7);
    EXPECT_EQ(dialog.GetNoteInterval(), 7);
}

TEST(RehearsalNumberDialog, LettersDigitsAndTyping) {
    // The count starts at 0: 26 single letters take 0 to 25, the 26 * 26 = 676 pairs take 26 to
    // 701, and 702 begins the groups of three.
    const std::pair<int, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [k, text] : letters) EXPECT_EQ(RehearsalNumberToLetters(k), text) << k;

    TFRehearsalMarkCount dialog(nullptr);
    dialog.SetDigits(false);
    EXPECT_EQ(dialog.CBValue->count(), 26);
    dialog.CBValue->setEditText("AA");
    // The dialog's number counts from 1, so "AA" is 27 here but 26 in the table above.
    EXPECT_EQ(dialog.GetNumber(), 27);
    dialog.SetNumber(27);
    EXPECT_EQ(dialog.CBValue->currentText(), "AA");
    dialog.SetNumber(0);
    EXPECT_EQ(dialog.CBValue->currentText(), "A");
    // Typing: lower case becomes upper case; a character that is no entry is
    // dropped ("0" in digit mode).
    dialog.CBValue->setEditText("");
    QTest::keyClicks(dialog.CBValue->lineEdit(), "b1");
    EXPECT_EQ(dialog.CBValue->currentText(), "B");
    dialog.SetDigits(true);
    EXPECT_EQ(dialog.CBValue->count(), 99);
    dialog.CBValue->setEditText("");
    // Each typed character is judged by itself: 1 is taken, 0 is dropped although "10" would be a
    // number in range, and 2 then joins the 1 to make "12".
    QTest::keyClicks(dialog.CBValue->lineEdit(), "102");
    EXPECT_EQ(dialog.CBValue->currentText(), "12");
}

TEST(RehearsalNumberDialog, OkWithoutANumberInDigitModeStaysOpen) {
    struct TCase {
        bool Digits;
        const char* Text;
        bool Accepted;
    };
    // The "x" goes in through setEditText, as typing it in digit mode would drop it. OK therefore
    // has to check the text again and not rely on the typing filter.
    const TCase cases[] = {{true, "", false}, {true, "x", false}, {true, "12", true}, {false, "C", true}};
    for (const TCase& c : cases) {
        TFRehearsalMarkCount dialog(nullptr);
        dialog.SetDigits(c.Digits);
        dialog.CBValue->setEditText(c.Text);
        BoxAnswers boxes;
        dialog.BBOkClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted) << c.Text;
        EXPECT_EQ(boxes.Texts.size(), c.Accepted ? 0u : 1u) << c.Text;
    }
}

TEST(VoiceNumberDialog, StylesConvertAndArrowsCount) {
    struct TConvert {
        const char* From;
        int Style;
        const char* To;
    };
    const TConvert conversions[] = {
        {"a12", 1, "II"}, {"a10", 1, "X"}, {"a1,2,1-3", 1, "I,II,I-III"}, {"IV", 0, "a4"}, {"I,II,I-III", 0, "a1,2,1-3"}};
    for (const TConvert& c : conversions) {
        TFVoiceNumberProperties dialog(nullptr);
        // The other style is ticked first, so that ChooseStyle makes a real change and the text
        // set next is in the style it is converted from.
        qv::CheckIndex(dialog.RGStyle, 1 - c.Style);
        dialog.ENumber->setText(c.From);
        dialog.ChooseStyle(c.Style);
        EXPECT_EQ(dialog.ENumber->text().toStdString(), c.To) << c.From;
        EXPECT_EQ(dialog.LExample2->isVisibleTo(&dialog), c.Style == 1);
    }
    struct TArrow {
        const char* From;
        int Style;
        bool Up;
        const char* To;
    };
    const TArrow arrows[] = {{"a1", 0, false, "a0"}, {"a2,3", 0, true, "a2,4"}, {"X", 1, true, "I"},
                             {"IV", 1, false, "III"}, {"", 0, true, "a1"},     {"", 1, false, "I"},
                             {"I", 1, false, "X"},    {"IIII", 1, true, "I"}};
    for (const TArrow& c : arrows) {
        TFVoiceNumberProperties dialog(nullptr);
        qv::CheckIndex(dialog.RGStyle, c.Style);
        dialog.ENumber->setText(c.From);
        (c.Up ? dialog.UDNumberUp : dialog.UDNumberDown)->click();
        EXPECT_EQ(dialog.ENumber->text().toStdString(), c.To) << c.From << (c.Up ? " up" : " down");
    }
}

TEST(VoiceNumberDialog, NumberAndStyleLiveInTheSettings) {
    TempSettings settings("voice-number.ini");
    {
        TFVoiceNumberProperties dialog(settings.Store.get());
        EXPECT_EQ(dialog.ENumber->text(), "a1");
        // The style is chosen before the text is set, because choosing it converts the text that
        // is there. Both values must be found again below although this dialog ends with reject.
        dialog.ChooseStyle(1);
        dialog.ENumber->setText("I,III");
        dialog.reject();
    }
    TFVoiceNumberProperties dialog(settings.Store.get());
    EXPECT_EQ(dialog.Style(), 1);
    EXPECT_EQ(dialog.ENumber->text(), "I,III");
    // A stored style outside the two reads as arabic.
    settings.Store->WriteRegInteger("FVoiceNumberProperties", "Style", 9);
    TFVoiceNumberProperties odd(settings.Store.get());
    EXPECT_EQ(odd.Style(), 0);
}

// The entry dialogs as the document form calls them: values going in and
// coming out, Cancel answering nothing.
TEST(ValueEntryDialogs, ValuesGoInAndComeBack) {
    TQVDocumentHost host;
    TQVToolDialogs dialogs(host);
    // Grace notes: the opener's track position 4 (a stored 128) comes back.
    {
        ExecAnswers answers([](QDialog& dialog) { return static_cast<int>(QDialog::Accepted); });
        TQVGraceValues shown;
        shown.Place = 1;
        shown.Style = 1;
        shown.Strike = true;
        shown.Default = false;
        shown.Duration = 4;
        shown.NoteInterval = 9;
        const auto answer = dialogs.GraceNoteProperties(shown);
        ASSERT_TRUE(answer);
        // The values passed in and out hold the track's position, while the dialog holds the
        // duration. Position 4 goes in as 512 / 4 = 128, which the track cannot show, and only the
        // kept value brings the 4 back.
        EXPECT_EQ(answer->Duration, 4);
        EXPECT_FALSE(answer->Default);
        EXPECT_EQ(answer->Place, 1);
        EXPECT_EQ(answer->Style, 1);
        EXPECT_TRUE(answer->Strike);
        EXPECT_EQ(answer->NoteInterval, 9);
        shown.Default = true;
        EXPECT_TRUE(dialogs.GraceNoteProperties(shown)->Default);
    }
    // Tempo: the palette's values, the dot from bit 4 of its style.
    {
        // This function answers both tempo calls of the block, so the values given to the second
        // call must also be 3, 96 and a dot, or these checks would fail there.
        ExecAnswers answers([](QDialog& dialog) {
            auto& tempo = dynamic_cast<TFTempoProperties&>(dialog);
            EXPECT_EQ(tempo.GetNoteValue(), 3);
            EXPECT_EQ(tempo.GetTempo(), 96);
            EXPECT_EQ(tempo.GetDotFlag(), 16);
            tempo.CBText->setEditText("Andante");
            tempo.CBActivePart->setChecked(true);
            return static_cast<int>(QDialog::Accepted);
        });
        const auto answer = dialogs.TempoProperties(3, 96, 16);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->BeatNote, 3);
        EXPECT_TRUE(answer->Dot);
        EXPECT_EQ(answer->Text, "Andante");
        EXPECT_TRUE(answer->ActivePart);
        // "Edit tempo": the part box is hidden and never answers true.
        TQVTempoAnswer shown;
        shown.BeatNote = 3;
        shown.Tempo = 96;
        shown.Dot = true;
        // The function above ticks the part box in this call too, so the false below shows that
        // the tick is left out of the answer.
        const auto edited = dialogs.TempoMarkProperties(shown);
        ASSERT_TRUE(edited);
        EXPECT_FALSE(edited->ActivePart);
    }
    // Rehearsal numbers in letters (kind 0) and digits (kind 1).
    {
        ExecAnswers answers([](QDialog& dialog) { return static_cast<int>(QDialog::Accepted); });
        EXPECT_EQ(dialogs.RehearsalMarkCount(0, 28), 28);
        EXPECT_EQ(dialogs.RehearsalMarkCount(1, 12), 12);
    }
    // Cancel gives an empty answer and not the values passed in, so a caller can tell it from an
    // unchanged OK.
    ExecAnswers cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(dialogs.RehearsalMarkCount(1, 12));
    EXPECT_FALSE(dialogs.TempoProperties(2, 60, 0));
    EXPECT_FALSE(dialogs.SizeProperties({}));
}

TEST(ValueEntryDialogs, Pictures) {
    // No settings store is passed, so the pictures do not depend on values that an earlier dialog
    // stored.
    TFTempoProperties tempo(nullptr);
    tempo.SetTempo(96);
    tempo.CBText->setEditText("Allegro");
    TFVorschlagProperties grace(nullptr);
    TFRehearsalMarkCount rehearsal(nullptr);
    rehearsal.SetNumber(12);
    TFVoiceNumberProperties voice(nullptr);
    const std::pair<QWidget*, const char*> pictures[] = {
        {&tempo, "tempo"}, {&grace, "gracenotes"}, {&rehearsal, "rehearsalnumber"}, {&voice, "voicenumber"}};
    for (const auto& [dialog, name] : pictures) {
        dialog->show();
        EXPECT_TRUE(SaveToolsGrab(*dialog, name)) << name;
    }
}

} // namespace
} // namespace qvtest
