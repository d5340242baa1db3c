// The time-signature dialog: the symbol buttons, the flags and display bytes
// both ways, the general signature derived from the detail groups, OK's
// checks, the duration chooser, and the dialog behind the notes palette's
// time-signature tool in the real main form.
#include <gtest/gtest.h>

#include "tests/shell/commandfixture.h"
#include "tests/tools/valuesfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/notes.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/timesignature.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace qvtest {
namespace {

using qv::TFSizeProperties;

// The dialog as the opener fills it.
void Fill(TFSizeProperties& dialog, int word, int flags = 0, int display = 0x40) {
    // The word holds the count in its high byte and the beat value in its low byte, so 0x0304 is
    // 3/4. The default display byte 0x40 stands for a signature inside the staff.
    dialog.SetTimeSignature(word);
    dialog.SetSignatureFlags(flags);
    dialog.SetDisplayFlags(display);
}

// Detail groups as the user sets them: counts and values, group 2 and 3
// added with the "+" toggles.
void SetGroups(TFSizeProperties& dialog, std::vector<std::pair<int, const char*>> groups) {
    // The arrays have three places, so a caller may pass at most three groups.
    QSpinBox* counts[] = {dialog.UDNotes1, dialog.UDNotes2, dialog.UDNotes3};
    QComboBox* lists[] = {dialog.CBSize1, dialog.CBSize2, dialog.CBSize3};
    // click() toggles, so a "+" that is already on is left alone; a second click would take its
    // group away again.
    if (groups.size() > 1 && !dialog.CBPlus1->isChecked()) dialog.CBPlus1->click();
    if (groups.size() > 2 && !dialog.CBPlus2->isChecked()) dialog.CBPlus2->click();
    for (size_t i = 0; i < groups.size(); ++i) {
        counts[i]->setValue(groups[i].first);
        // With a common beat value the hidden lists are skipped. In a dialog that has not been
        // shown, isVisible() is false for each list, so with CBCommon ticked no beat value is
        // chosen and the one from Fill stays. The cases with a common value therefore start from
        // 0x0408 and use only "8".
        if (lists[i]->isVisible() || !dialog.CBCommon->isChecked()) ChooseEntry(lists[i], groups[i].second);
    }
}

TEST(TimeSignatureDialog, SymbolButtonsAndFlagsFollowTheSignature) {
    struct TCase {
        int Word;
        bool Common, Cut;          // enabled
        bool PressCommon, PressCut; // pressed before reading
        int Symbol;                 // symbol bits read back
    };
    // 4/4 offers both symbols and 2/2 only the cut one. For 3/4 a pressed common symbol reads back
    // as 0, while 2/4 keeps the cut symbol although its button is disabled.
    const TCase cases[] = {
        {0x0404, true, true, true, false, 1},   {0x0404, true, true, false, true, 2},
        {0x0202, false, true, false, true, 2},  {0x0304, false, false, true, false, 0},
        {0x0204, false, false, false, true, 2}, // 2/4 keeps a cut-time symbol pressed earlier
    };
    for (const TCase& c : cases) {
        TFSizeProperties dialog(nullptr);
        Fill(dialog, c.Word, 8 | 0x10);
        EXPECT_EQ(dialog.CBSymbol1->isEnabled(), c.Common) << std::hex << c.Word;
        EXPECT_EQ(dialog.CBSymbol2->isEnabled(), c.Cut) << std::hex << c.Word;
        dialog.CBSymbol1->SetDown(c.PressCommon);
        dialog.CBSymbol2->SetDown(c.PressCut);
        // The bits 8 and 0x10 must pass through beside the symbol: 4/4 with the common symbol
        // gives 1 | 8 | 0x10 = 0x19.
        EXPECT_EQ(dialog.GetSignatureFlags(), c.Symbol | 8 | 0x10) << std::hex << c.Word;
        EXPECT_EQ(dialog.GetTimeSignature(), c.Word);
    }
    // Placement and the missing general signature both ways.
    TFSizeProperties dialog(nullptr);
    Fill(dialog, 0x0404, 0x20 | 4 | 1);
    EXPECT_FALSE(dialog.CBGeneral->isChecked());
    EXPECT_TRUE(dialog.CBDetail->isChecked()) << "unticking General ticks Detail";
    EXPECT_EQ(dialog.GetSignatureFlags(), 0x20 | 4 | 1) << "the pressed symbol of 4/4 is kept";
}

TEST(TimeSignatureDialog, DisplayByteBothWays) {
    // Bit 0x40 is reversed between setting and reading: given, it reads back as absent, and left
    // out, it reads back as set. So 0x70 returns as 0x30 and 0x88 as 0xC8, and feeding the result
    // back in would not restore the first state.
    const std::pair<int, int> cases[] = {
        {0x40, 0x00},        // inside the staff: the box opens ticked, reads back as ticked
        {0x40 | 2, 0x02},    // the alignment index
        {0x40 | 0x20 | 0x10, 0x30}, // a dotted note
        {0x80 | 0x08, 0x80 | 0x08 | 0x40}, // nothing drawn, separator, outside the staff
    };
    for (const auto& [in, out] : cases) {
        TFSizeProperties dialog(nullptr);
        Fill(dialog, 0x0404, 0, in);
        EXPECT_EQ(dialog.GetDisplayFlags(), out) << std::hex << in;
    }
    TFSizeProperties dialog(nullptr);
    Fill(dialog, 0x0308, 0, 0x40 | 0x20);
    // isVisibleTo asks whether the control would appear if the dialog were shown, which works here
    // without showing it. Bit 0x20 puts the note button in place of the list of numbers.
    EXPECT_TRUE(dialog.CBDuration->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.CBSize->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CBDuration->Byte(), 45) << "the eighth note";
}

TEST(TimeSignatureDialog, GeneralSignatureDerivedFromTheDetail) {
    struct TCase {
        bool Common;
        std::vector<std::pair<int, const char*>> Groups;
        int Word;
        std::vector<uint8_t> Detail;
    };
    // The total is counted in the shorter beat value: 3/4 + 3/8 is 6/8 + 3/8 = 9/8, hence 0x0908.
    // The detail record holds a beat value and then a count for each group, with zeros for a group
    // not in use.
    const TCase cases[] = {
        {false, {{3, "8"}, {2, "8"}}, 0x0508, {0x08, 3, 0x08, 2, 0, 0}},
        {false, {{3, "4"}, {3, "8"}}, 0x0908, {0x04, 3, 0x08, 3, 0, 0}},
        {true, {{2, "8"}, {3, "8"}, {2, "8"}}, 0x0708, {0x08, 2, 0x08, 3, 0x08, 2}},
        {false, {{3, "8"}, {2, "8"}, {2, "8"}}, 0x0708, {0x08, 3, 0x08, 2, 0x08, 2}},
    };
    for (const TCase& c : cases) {
        TFSizeProperties dialog(nullptr);
        Fill(dialog, 0x0408, c.Common ? 0x30 : 0x20);
        SetGroups(dialog, c.Groups);
        EXPECT_EQ(dialog.GetTimeSignature(), c.Word) << c.Groups.size();
        EXPECT_EQ(dialog.GroupCount(), static_cast<int>(c.Groups.size()));
        // The vector starts with a leftover byte to show that GetDetail replaces the contents
        // instead of appending to them.
        std::vector<uint8_t> detail{1};
        dialog.GetDetail(detail);
        EXPECT_EQ(detail, c.Detail);
    }
    // Common beat duration: one list under the middle of the groups.
    TFSizeProperties dialog(nullptr);
    Fill(dialog, 0x0408, 0x30);
    SetGroups(dialog, {{2, "8"}, {3, "8"}, {2, "8"}});
    EXPECT_FALSE(dialog.CBSize2->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.CBSize1->x(), dialog.UDNotes2->x());
    // The second click on the "+" takes group 3 away, so 2/8 + 3/8 gives 5/8 and the shared list
    // moves to the middle of the two remaining counts.
    dialog.CBPlus2->click();
    EXPECT_EQ(dialog.GroupCount(), 2);
    EXPECT_EQ(dialog.CBSize1->x(), (dialog.UDNotes1->x() + dialog.UDNotes2->x()) / 2);
    EXPECT_EQ(dialog.GetTimeSignature(), 0x0508);
    // Without Detail the record is six zeros.
    TFSizeProperties plain(nullptr);
    Fill(plain, 0x0404);
    std::vector<uint8_t> record;
    plain.GetDetail(record);
    EXPECT_EQ(record, std::vector<uint8_t>(6, 0));
}

TEST(TimeSignatureDialog, OkChecksTheBeatValueAndAsksWhenTheLengthsDiffer) {
    struct TCase {
        const char* Name;
        std::function<void(TFSizeProperties&)> Set;
        const char* Answer;
        bool Accepted;
        size_t Boxes;
    };
    // The lengths are compared, not the digits: 3/8 + 3/8 equals 6/8 and raises no box, while 2/4
    // is only 4/8 and raises the question, where Yes accepts and No keeps the dialog open. A beat
    // value of 3 or 128 is refused outright with one box.
    const TCase cases[] = {
        {"6/8 = 3/8 + 3/8", [](TFSizeProperties& d) { Fill(d, 0x0608); d.CBDetail->setChecked(true);
                                                     SetGroups(d, {{3, "8"}, {3, "8"}}); }, "BNo", true, 0},
        {"6/8 against 2/4, No", [](TFSizeProperties& d) { Fill(d, 0x0608); d.CBDetail->setChecked(true);
                                                         SetGroups(d, {{2, "4"}}); }, "BNo", false, 1},
        {"6/8 against 2/4, Yes", [](TFSizeProperties& d) { Fill(d, 0x0608); d.CBDetail->setChecked(true);
                                                          SetGroups(d, {{2, "4"}}); }, "BYes", true, 1},
        {"a beat value outside the list", [](TFSizeProperties& d) { Fill(d, 0x0403); }, "BOk", false, 1},
        {"1/128 chosen", [](TFSizeProperties& d) { Fill(d, 0x0404); d.DurationChosen(4); }, "BOk", false, 1},
        {"general and detail unticked", [](TFSizeProperties& d) { Fill(d, 0x0304); }, "BOk", true, 0},
    };
    for (const TCase& c : cases) {
        TFSizeProperties dialog(nullptr);
        c.Set(dialog);
        // The answers must be in place before OK is pressed, because the message box comes up
        // within that call.
        BoxAnswers boxes(c.Answer);
        dialog.BBOkClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(boxes.Texts.size(), c.Boxes) << c.Name;
    }
}

TEST(TimeSignatureDialog, TheDurationChooserSetsTheBeatValue) {
    TFSizeProperties dialog(nullptr);
    Fill(dialog, 0x0304, 0, 0x40 | 0x20);
    dialog.show();
    dialog.CBDurationButtonClick();
    qv::TFDuration* chooser = dialog.DurationChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetDuration(), 128) << "the quarter pressed";
    // The choice must reach the hidden list as well as the note button: 32 is 0x20 in the low
    // byte, and the count of 3 stays in the high byte, which gives 0x0320.
    chooser->Notes[5]->Click(); // 1/32
    EXPECT_EQ(dialog.CBSize->currentText(), "32");
    EXPECT_EQ(dialog.CBDuration->Byte(), 47);
    EXPECT_EQ(dialog.GetTimeSignature(), 0x0320);
    SaveToolsGrab(dialog, "timesignature-note");
}

TEST(TimeSignatureDialog, Pictures) {
    TFSizeProperties dialog(nullptr);
    Fill(dialog, 0x0408, 0x20, 0x40 | 0x08);
    // This dialog has no common beat value, so SetGroups sets each list even though the dialog is
    // not shown yet.
    SetGroups(dialog, {{3, "8"}, {2, "8"}, {2, "8"}});
    dialog.show();
    EXPECT_TRUE(SaveToolsGrab(dialog, "timesignature-detail"));
    TFSizeProperties plain(nullptr);
    Fill(plain, 0x0404, 1);
    plain.show();
    EXPECT_TRUE(SaveToolsGrab(plain, "timesignature"));
}

// The notes palette's time-signature tool in the main form: the dialog
// clicked to 3/8 + 2/8 + 2/8 without General inserts 7/8 with its detail.
class TimeSignatureToolTest : public CommandFixture {};

TEST_F(TimeSignatureToolTest, DetailWithoutGeneralInsertsSevenEighths) {
    qv::TFProgramModule& form = MakeCommandForm();
    qv::TFFileEditor& editor = AddDocument("time.sfd", 4);
    qv::TQVToolPanel* panel = form.ToolPanel(qv::tlNotes);
    auto* notes = panel ? dynamic_cast<qv::TFNotes*>(panel->PaletteAccess()) : nullptr;
    ASSERT_NE(notes, nullptr);
    form.SetActiveTool(form.ToolSheet(qv::tlNotes));
    notes->CBSize->SetDown(true);
    int shown = 0;
    ExecAnswers answers([&shown](QDialog& dialog) {
        auto* size = dynamic_cast<TFSizeProperties*>(&dialog);
        // Any other dialog that comes up is cancelled and not counted, so the count of 1 checked
        // later means the time-signature dialog ran exactly once.
        if (!size) return static_cast<int>(QDialog::Rejected);
        ++shown;
        // Unticking General must tick Detail by itself; the groups are set only after that, and
        // the 7/8 is derived from them.
        size->CBGeneral->click();
        EXPECT_TRUE(size->CBDetail->isChecked());
        SetGroups(*size, {{3, "8"}, {2, "8"}, {2, "8"}});
        size->BBOkClick();
        return size->result();
    });
    editor.InsertAtCursor(false, false, false, true);
    ASSERT_EQ(shown, 1);
    const qv::TQVMark* found = nullptr;
    auto look = [&found](const qv::TQVItem* item) {
        // The mark is recognised by its derived total of 7/8, so a signature of another value
        // already in the score is passed over.
        if (auto* mark = dynamic_cast<const qv::TQVMark*>(item);
            mark && mark->ItemType() == qv::itTimeSignature && mark->ValueWord() == 0x0708)
            found = mark;
    };
    qv::TQVPiece* piece = editor.QVScore->GetPiece(0);
    // Columns and the measures of each part are both searched, so the test does not depend on
    // which of them holds the mark. A column may be null and is then skipped.
    for (int c = 0; c < piece->GetColumnCount(); ++c)
        if (const qv::TQVColumn* column = piece->GetColumn(c))
            for (int i = 0; i < column->GetItemCount(); ++i) look(column->GetItem(i));
    for (int p = 0; p < piece->GetPartCount(); ++p)
        for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m) {
            const qv::TQVMeasure* measure = piece->GetPart(p)->GetMeasure(m);
            for (int i = 0; i < measure->GetItemCount(); ++i) look(measure->GetItem(i));
        }
    ASSERT_NE(found, nullptr) << "a 7/8 time signature";
    ASSERT_GE(found->ExtraBlock().size(), 3u);
    // Each word holds a group with the count in the high byte and the beat value in the low one:
    // 0x0308 is 3/8. The order of the groups must be kept, as 3 + 2 + 2 and 2 + 2 + 3 have the
    // same total.
    EXPECT_EQ(found->ExtraBlock()[0], 0x0308);
    EXPECT_EQ(found->ExtraBlock()[1], 0x0208);
    EXPECT_EQ(found->ExtraBlock()[2], 0x0208);
}

} // namespace
} // namespace qvtest
