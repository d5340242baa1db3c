// The timbre chooser: the list after the output play device's first row (a
// port: General MIDI; an own device: its instruments, then what it lacks),
// the numbers its rows give, the bank word and the Test button's messages.
#include <gtest/gtest.h>

#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "playback/dialogs/choosetembr.h"
#include "tests/playback/dialogs/dialogfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>

#include <optional>

using namespace qv;
using namespace qvtest::dialogs;

namespace {

struct TembrFixture : DialogFixture {
    // The output: the port, or the own device "Piano" with these instruments.
    explicit TembrFixture(std::optional<std::vector<std::tuple<std::string, int, int>>> own = std::nullopt) {
        // The own device has to exist before Ready(), and its play device is looked up after it.
        // Without instruments the output is the port.
        if (own) AddDevice("Piano", *own);
        Ready();
        module->SetOutputDevice(PlayDeviceIndex(own ? "Piano" : "Port A"));
    }
    // The dialog gets no parent, so the unique_ptr is its single owner.
    std::unique_ptr<TFChooseTembr> Open() {
        auto dialog = std::make_unique<TFChooseTembr>(module.get(), nullptr);
        dialog->Services = Services();
        return dialog;
    }
    // The bytes the port received, one message a row.
    std::vector<std::vector<uint8_t>> Sent() const {
        // Leaves out the port names, so a test can compare plain byte lists.
        std::vector<std::vector<uint8_t>> sent;
        for (const auto& message : ports.Sent()) sent.push_back(message.Bytes);
        return sent;
    }
};

std::vector<std::string> TopCaptions(const TFChooseTembr& dialog) {
    std::vector<std::string> captions;
    for (int i = 0; i < dialog.CVInstruments->GetNodeCount(); ++i)
        captions.push_back(dialog.CVInstruments->GetNode(i)->Caption().toStdString());
    return captions;
}

// Gives the first top row with this caption, or null. An own instrument's caption starts with its
// number, as in "0.piano", so it is not mistaken for the group "Piano".
TECPropertyNode* Top(const TFChooseTembr& dialog, const std::string& caption) {
    for (int i = 0; i < dialog.CVInstruments->GetNodeCount(); ++i)
        if (dialog.CVInstruments->GetNode(i)->Caption().toStdString() == caption) return dialog.CVInstruments->GetNode(i);
    return nullptr;
}

std::vector<std::string> Children(const TECPropertyNode& group) {
    std::vector<std::string> captions;
    for (int i = 0; i < group.GetCount(); ++i) captions.push_back(group.GetItem(i)->Caption().toStdString());
    return captions;
}

void Press(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

// The order counts: the group at index g holds the programs from g * 8 to g * 8 + 7, so "Bass" at
// index 4 holds 32 to 39.
const std::vector<std::string> Families = {"Piano", "Chrom Percussion", "Organ", "Guitar", "Bass", "Strings",
                                           "Ensemble", "Brass", "Reed", "Pipe", "Synth Lead", "Synth Pad",
                                           "Synth Effects", "Ethnic", "Percussive", "Sound Effects"};

} // namespace

TEST(ChooseTembr, APortGivesTheGeneralMidiGroupsAndAGroupRowItsFirstProgram) {
    TembrFixture f;
    auto dialog = f.Open();
    EXPECT_TRUE(dialog->GeneralMidiOnly());
    EXPECT_EQ(TopCaptions(*dialog), Families);
    for (int g = 0; g < 16; ++g) {
        const TECPropertyNode& group = *dialog->CVInstruments->GetNode(g);
        EXPECT_TRUE(group.Font().Bold);
        ASSERT_EQ(group.GetCount(), 8);
        for (int c = 0; c < 8; ++c) {
            // Row numbers count from 0 while captions count from 1: group 15, child 7 has the
            // number 127 and the caption "128.Gunshot".
            EXPECT_EQ(dialog->RowNumber(group.GetItem(c)), g * 8 + c);
            EXPECT_EQ(group.GetItem(c)->GetValue(0).toString().toStdString(), "MIDI");
        }
    }
    EXPECT_EQ(dialog->CVInstruments->GetNode(0)->GetItem(0)->Caption().toStdString(), "1.Acoustic Grand Piano");
    EXPECT_EQ(dialog->CVInstruments->GetNode(15)->GetItem(7)->Caption().toStdString(), "128.Gunshot");

    dialog->CVInstruments->SelectNode(Top(*dialog, "Bass"));
    // A selected group answers with its first child, here 4 * 8 = 32.
    EXPECT_EQ(dialog->GetTembr(), 32);
    dialog->BBOk->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST(ChooseTembr, AnOwnDeviceListsItsInstrumentsFirstAndTheGroupsOnlyWhatItLacks) {
    // Each entry is file, program and bank. The organ has program -1, which serves every program,
    // so it gets no row of its own and takes nothing out of the groups.
    TembrFixture f({{{"piano.sf2", 0, 0}, {"strings.sf2", 48, 0}, {"organ.sf2", -1, 0}}});
    auto dialog = f.Open();
    EXPECT_FALSE(dialog->GeneralMidiOnly());
    // Own rows show the program counted from 0 and the file name without its extension, unlike the
    // General MIDI rows, which count from 1.
    std::vector<std::string> expected = {"0.piano", "48.strings"};
    expected.insert(expected.end(), Families.begin(), Families.end());
    EXPECT_EQ(TopCaptions(*dialog), expected);
    // The value column names the device here, where a General MIDI row shows "MIDI".
    EXPECT_EQ(dialog->CVInstruments->GetNode(0)->GetValue(0).toString().toStdString(), "Piano");
    EXPECT_EQ(dialog->RowNumber(dialog->CVInstruments->GetNode(1)), 48);
    const TECPropertyNode& piano = *Top(*dialog, "Piano");
    // Program 0 is served by the device, so the group starts at program 1, captioned "2.", and
    // keeps seven rows.
    EXPECT_EQ(Children(piano).front(), "2.Bright Acoustic Piano");
    EXPECT_EQ(piano.GetCount(), 7);
    // Program 48 is in group 48 / 8 = 6, "Ensemble". "Strings" holds 40 to 47 and stays whole,
    // whatever the file is called.
    EXPECT_EQ(Top(*dialog, "Strings")->GetCount(), 8);
    EXPECT_EQ(Top(*dialog, "Ensemble")->GetCount(), 7);

    // A group answers its first child as with a port.
    dialog->CVInstruments->SelectNode(Top(*dialog, "Piano"));
    // The first child left in the group is program 1, not 0.
    EXPECT_EQ(dialog->GetTembr(), 1);
}

TEST(ChooseTembr, AnEmptyGroupGivesNothingAndIsNotChosen) {
    std::vector<std::tuple<std::string, int, int>> pianos;
    // Programs 0 to 7 are the whole "Piano" group, so it stays in the list with no children.
    for (int program = 0; program < 8; ++program) pianos.emplace_back("piano.sf2", program, 0);
    TembrFixture f(pianos);
    auto dialog = f.Open();
    TECPropertyNode* group = Top(*dialog, "Piano");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCount(), 0);
    dialog->CVInstruments->SelectNode(group);
    EXPECT_EQ(dialog->GetTembr(), -1);
    // Set beforehand, so that an accept by Choose() would show in the result.
    dialog->setResult(QDialog::Rejected);
    dialog->Choose();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog->BBTestClick();
    // The upper four bits give the kind of message whatever the channel, and 0xC0 is a program
    // change. Notes may still be sent.
    for (const auto& bytes : f.Sent()) EXPECT_NE(bytes.at(0) & 0xF0, 0xC0) << "no program change";
    // Test may have left a preview note running; it is ended before the fixture goes.
    f.EndPreviews();
}

TEST(ChooseTembr, SetTembrSelectsTheFirstRowCarryingTheNumberOrTheFirstTopRow) {
    struct Case {
        bool none;
        int program;
        const char* caption; // selected row; "" none selected
        int tembr;
        bool groupOpened;
    };
    // No row carries 200, so nothing is selected and the timbre reads as 0. The numbers 255 and
    // 1000, and -1 without a none row, fall back to the first top row: "Piano" with timbre 0, or
    // "None" with -1 when that row is there.
    const Case cases[] = {
        {false, 40, "41.Violin", 40, true},
        {false, 255, "Piano", 0, false},
        {true, 255, "None", -1, false},
        {true, -1, "None", -1, false},
        {false, -1, "Piano", 0, false},
        {false, 200, "", 0, false},
        {false, 1000, "Piano", 0, false},
    };
    TembrFixture f;
    for (const Case& c : cases) {
        // A new dialog for each case keeps an earlier selection from showing through.
        auto dialog = f.Open();
        // The none row has to be in place before SetTembr(), which selects among the rows there
        // are at that time.
        dialog->SetNoneEntry(c.none);
        dialog->SetTembr(c.program);
        const TECPropertyNode* selected = dialog->SelectedRow();
        EXPECT_EQ(selected ? selected->Caption().toStdString() : "", c.caption) << c.program;
        EXPECT_EQ(dialog->GetTembr(), c.tembr) << c.program;
        // The row found is a child, so its group has to be opened for it to be seen.
        if (c.groupOpened) EXPECT_TRUE(selected->Parent()->Expanded()) << c.program;
    }
}

TEST(ChooseTembr, TheNoneRowIsAddedOnceAndRemoved) {
    TembrFixture f;
    TFChooseTembr dialog(f.module.get(), nullptr);
    dialog.SetNoneEntry(true);
    dialog.SetNoneEntry(true);
    // Sixteen groups and one none row, although it was asked for twice.
    EXPECT_EQ(dialog.CVInstruments->GetNodeCount(), 17);
    // The none row stands first and carries -1, the number for no program.
    EXPECT_EQ(dialog.RowNumber(dialog.CVInstruments->GetNode(0)), -1);
    EXPECT_EQ(dialog.CVInstruments->GetNode(0)->Caption().toStdString(), LanguageString("FChooseTembr", 0));
    dialog.SetNoneEntry(false);
    EXPECT_EQ(TopCaptions(dialog), Families);

    // The older constructor takes the program's playback and the none row.
    ChooseTembrContext().Module = f.module.get();
    // This constructor takes no module and finds it in the shared context, which therefore has to
    // be filled before.
    TFChooseTembr withNone(true);
    // The context is shared, so it is emptied at once and does not keep a pointer to this
    // fixture's module for later tests.
    ChooseTembrContext() = {};
    EXPECT_EQ(withNone.CVInstruments->GetNodeCount(), 17);
    withNone.SetProgram(-1);
    EXPECT_EQ(withNone.Program(), -1);
}

TEST(ChooseTembr, TheBankWordComesBackAndAValueTicksItsBox) {
    struct Case {
        int word;
        bool msb, lsb;
        int msbValue, lsbValue;
        int back;
    };
    // Each byte of the word is a flag 0x80 and a value of seven bits, the MSB in the high byte.
    // 0x8581 splits into 0x80 + 5 and 0x80 + 1: both boxes ticked, values 5 and 1. 0x0500 has a
    // value without its flag, so the box is ticked and 0x8500 comes back.
    const Case cases[] = {
        {0x8581, true, true, 5, 1, 0x8581},
        {0x0500, true, false, 5, 0, 0x8500}, // a value ticks the box
        {0x8000, true, false, 0, 0, 0x8000},
        {0x0080, false, true, 0, 0, 0x0080},
        {0x0000, false, false, 0, 0, 0x0000},
        {0xFFFF, true, true, 127, 127, 0xFFFF},
    };
    TembrFixture f;
    for (const Case& c : cases) {
        auto dialog = f.Open();
        // The bank controls stay hidden until SetBank() is called. isVisibleTo() can tell this
        // although the dialog itself is not shown.
        EXPECT_FALSE(dialog->CBBankMSB->isVisibleTo(dialog.get()));
        dialog->SetBank(c.word);
        EXPECT_TRUE(dialog->CBBankMSB->isVisibleTo(dialog.get()));
        EXPECT_EQ(dialog->CBBankMSB->isChecked(), c.msb) << std::hex << c.word;
        EXPECT_EQ(dialog->CBBankLSB->isChecked(), c.lsb) << std::hex << c.word;
        EXPECT_EQ(dialog->EBankMSB->value(), c.msbValue);
        EXPECT_EQ(dialog->EBankLSB->value(), c.lsbValue);
        EXPECT_EQ(dialog->GetBank(), c.back) << std::hex << c.word;
    }
    auto dialog = f.Open();
    dialog->SetBank(0);
    dialog->EBankLSB->stepUp();
    EXPECT_TRUE(dialog->CBBankLSB->isChecked());
    // One step up from 0 gives the value 1 and ticks the box: 0x80 + 1.
    EXPECT_EQ(dialog->GetBank(), 0x81);
}

TEST(ChooseTembr, TestSendsTheBanksARealProgramAndAPreviewNote) {
    struct Case {
        bool none;
        int program; // selected through SetTembr
        int bank;
        std::vector<std::vector<uint8_t>> sent;
    };
    // Both are note-ons with velocity 64, on note 64 or note 40. Of the programs tried, 33 and 58
    // get the low note.
    const std::vector<uint8_t> high = {0x90, 64, 64}, low = {0x90, 40, 64};
    // In MIDI, controllers 0 and 32 select the bank and take effect at the next program change, so
    // they come first. 0x8581 sends both, with 5 and 1; 0x0081 has just the low flag set and sends
    // controller 32 alone.
    const Case cases[] = {
        {false, 0, -1, {{0xC0, 0}, high}},
        {false, 33, 0x8581, {{0xB0, 0, 5}, {0xB0, 32, 1}, {0xC0, 33}, low}},
        {false, 58, 0x0081, {{0xB0, 32, 1}, {0xC0, 58}, low}},
        {false, 41, -1, {{0xC0, 41}, high}},
        {true, -1, -1, {high}}, // the none row: no program change
    };
    for (const Case& c : cases) {
        TembrFixture f;
        auto dialog = f.Open();
        dialog->SetNoneEntry(c.none);
        dialog->SetTembr(c.program);
        // With -1 the bank is not set at all, and then no bank controllers are expected.
        if (c.bank >= 0) dialog->SetBank(c.bank);
        // Cleared after the setup, so that just the messages of the Test button are compared.
        f.ports.ClearSent();
        dialog->BBTestClick();
        std::vector<std::vector<uint8_t>> sent = f.Sent();
        // The preview note's own note-off before its note-on is the
        // module's; what the chooser asks for ends with the note-on.
        std::erase_if(sent, [](const std::vector<uint8_t>& bytes) { return (bytes.at(0) & 0xF0) == 0x80; });
        EXPECT_EQ(sent, c.sent) << c.program;
        f.EndPreviews();
    }
}

TEST(ChooseTembr, KeysChooseCancelAndShowHelp) {
    TembrFixture f;
    auto dialog = f.Open();
    dialog->SetTembr(10);
    Press(*dialog, Qt::Key_F1);
    EXPECT_EQ(f.help, std::vector<std::string>{"ChooseTembr"});
    EXPECT_TRUE(dialog->BBHelp->isHidden());
    // The key goes to the list, which has the focus in normal use, and must still accept the
    // dialog.
    Press(*dialog->CVInstruments, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetTembr(), 10);
    // Put back to Accepted, so the Rejected below can come from Escape alone.
    dialog->setResult(QDialog::Accepted);
    Press(*dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST(ChooseTembr, TheLanguageRecordSetsEveryControlItNames) {
    TembrFixture f;
    auto dialog = f.Open();
    TECFormLanguage* language = FormLanguageOf(dialog.get());
    ASSERT_NE(language, nullptr);
    const TECApplyReport report = language->ApplyFormLanguage();
    EXPECT_TRUE(report.Found);
    // Each path in the record that matches no control is reported as a failure of its own, so one
    // run names them all.
    for (const std::string& path : report.Unset) ADD_FAILURE() << path << " sets nothing";
    EXPECT_EQ(dialog->windowTitle().toStdString(), "MIDI instruments");
    EXPECT_EQ(dialog->BBOk->text().toStdString(), "&OK");
}

TEST(ChooseTembr, PicturesOfBothLists) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    // Creates missing parent folders too; save() does not create folders and would return false.
    QDir().mkpath(dir);
    {
        TembrFixture f;
        auto dialog = f.Open();
        dialog->SetBank(0x8581);
        dialog->SetTembr(33);
        dialog->show();
        // Lets the pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(dir + "/choosetembr_midi.png"));
    }
    TembrFixture f({{{"piano.sf2", 0, 0}, {"strings.sf2", 48, 0}}});
    auto dialog = f.Open();
    dialog->SetNoneEntry(true);
    // With the none row in place, 255 selects it, so this picture shows "None" as the current row.
    dialog->SetTembr(255);
    dialog->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(dir + "/choosetembr_device.png"));
}
