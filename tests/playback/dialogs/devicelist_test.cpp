// The device list dialog: adding and naming devices, the instrument grid and
// its row rule, moving and deleting, the test note through the device's play
// device, saving at close, the web page button.
#include <gtest/gtest.h>

#include "platform/base/formattext.h"
#include "playback/dialogs/devicelist.h"
#include "playback/plugins/vst.h"
#include "tests/playback/dialogs/dialogfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace qv;
using namespace qvtest::dialogs;

namespace {

struct DeviceListFixture : DialogFixture {
    // The user template folder is where the dialog writes the device list when it closes.
    std::unique_ptr<TFDeviceList> Open() {
        auto dialog = std::make_unique<TFDeviceList>(*module, UserTemplates());
        dialog->Services = Services();
        return dialog;
    }
    // "Add device" or "Edit device" answered with a typed name and Ok.
    void TypeName(const std::string& name) {
        // Replaces what the fixture does when a dialog is to be run. The name is captured by value
        // because the function is called after TypeName() has returned. The cast holds just for
        // the properties dialog, so no other kind may be run while this is set.
        exec = [name](QDialog& d) {
            auto& properties = static_cast<TFDeviceProperties&>(d);
            // The kind cannot be changed here, neither when adding nor when editing.
            EXPECT_FALSE(properties.CBKind->isEnabled());
            properties.EName->setText(QString::fromStdString(name));
            properties.BBOkClick();
            // The dialog is not really run, so its result is handed back as exec() would do.
            return properties.result();
        };
    }
};

std::vector<std::string> Items(const TFDeviceList& dialog, int column) {
    std::vector<std::string> items;
    for (int i = 0; i < dialog.LVDevices->topLevelItemCount(); ++i)
        items.push_back(dialog.LVDevices->topLevelItem(i)->text(column).toStdString());
    return items;
}

std::vector<std::string> Row(const TFDeviceList& dialog, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < 3; ++column) {
        const QTableWidgetItem* item = dialog.SGInstruments->item(row, column);
        cells.push_back(item ? item->text().toStdString() : "<none>");
    }
    return cells;
}

// Setting the text of an item emits the table's change signal, so the dialog handles it like a
// cell typed by the user. The item has to exist.
void SetCell(TFDeviceList& dialog, int row, int column, const char* text) {
    dialog.SGInstruments->item(row, column)->setText(QString::fromUtf8(text));
}

// The first field of an event is its channel. Filtering by it keeps events on other channels out
// of a comparison.
std::vector<TEvent> OnChannel(const std::vector<TEvent>& events, int channel) {
    std::vector<TEvent> on;
    for (const TEvent& event : events)
        if (std::get<0>(event) == channel) on.push_back(event);
    return on;
}

void DeviceListPressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(DeviceList, ANewNameIsRefusedWhenAnotherDeviceHasItIgnoringCaseAndBlanks) {
    // Names are compared without outer blanks and without regard to case, and the warning quotes
    // the name already trimmed. A name of blanks alone is dropped without a word.
    const struct {
        const char* typed;
        bool added;
        const char* warning; // empty: none
    } cases[] = {
        {"PIANO", false, "Add: A device named \"PIANO\" exists already."},
        {"  piano ", false, "Add: A device named \"piano\" exists already."},
        {"   ", false, ""},
        {"  Organ ", true, ""},
    };
    for (const auto& c : cases) {
        DeviceListFixture f;
        f.AddDevice("Piano");
        f.Ready();
        auto dialog = f.Open();
        f.TypeName(c.typed);
        dialog->SBAddDeviceClick();
        // An empty warning text stands for no warning at all, so it is compared with an empty list
        // and not with a list of one empty string.
        EXPECT_EQ(f.warned, c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.typed;
        if (!c.added) {
            EXPECT_EQ(f.module->Devices().GetCount(), 1) << c.typed;
            // A refused name must leave the list unmarked, or closing the dialog would write a
            // file for nothing.
            EXPECT_FALSE(f.module->Devices().Modified) << c.typed;
            continue;
        }
        // Kept without its blanks, a SoundFont device, selected with an
        // empty, disabled grid.
        ASSERT_EQ(f.module->Devices().GetCount(), 2);
        const TQVDevice* added = f.module->Devices().GetDevice(1);
        EXPECT_EQ(added->Name(), "Organ");
        EXPECT_EQ(added->Kind, 0);
        EXPECT_EQ(Items(*dialog, 0), (std::vector<std::string>{"Piano", "Organ"}));
        EXPECT_EQ(Items(*dialog, 1), (std::vector<std::string>{"Sound fonts", "Sound fonts"}));
        EXPECT_EQ(dialog->SelectedDevice(), added);
        EXPECT_EQ(dialog->SGInstruments->rowCount(), 0);
        EXPECT_FALSE(dialog->SGInstruments->isEnabled());
        EXPECT_TRUE(f.module->Devices().Modified);
    }
}

TEST(DeviceList, EditingANameRefusesAnotherDevicesNameButNotItsOwn) {
    DeviceListFixture f;
    f.AddDevice("Piano");
    // The pointer is kept because editing a name changes the device in place, so the result can be
    // read from it directly.
    TQVDevice* strings = f.AddDevice("Strings");
    f.Ready();
    auto dialog = f.Open();
    // Edit works on the selected device, so "Strings" is made current first.
    dialog->LVDevices->setCurrentItem(dialog->LVDevices->topLevelItem(1));

    f.TypeName("piano");
    dialog->SBEditDeviceClick();
    EXPECT_EQ(strings->Name(), "Strings");
    EXPECT_EQ(f.warned, std::vector<std::string>{"Edit: A device named \"piano\" exists already."});

    // This matches the device's own name apart from case and blanks. The search for a duplicate
    // has to pass over the device being edited, and the new spelling is stored trimmed.
    f.TypeName(" STRINGS ");
    dialog->SBEditDeviceClick();
    EXPECT_EQ(strings->Name(), "STRINGS");
    EXPECT_EQ(Items(*dialog, 0), (std::vector<std::string>{"Piano", "STRINGS"}));
    // Still the one warning from the refused "piano".
    EXPECT_EQ(f.warned.size(), 1u);
}

TEST(DeviceList, TembrShowsTheProgramPlusOneAndCellEditsReachTheInstrument) {
    DeviceListFixture f;
    // Program 127 and bank 128 are the upper ends. The program is shown as 127 + 1, the bank as it
    // is, so both cells read 128.
    f.AddDevice("Piano", {{"piano.sf2", 127, 128}});
    f.Ready();
    auto dialog = f.Open();
    EXPECT_EQ(Row(*dialog, 0), (std::vector<std::string>{"128", "128", f.Font("piano.sf2")}));

    // A new instrument serves every program in bank 0; a missing file adds nothing.
    f.chosenFont = f.Font("missing.sf2");
    dialog->SBAddInstrumentClick();
    EXPECT_EQ(dialog->SGInstruments->rowCount(), 1);
    f.chosenFont = f.Font("organ.sf2");
    dialog->SBAddInstrumentClick();
    ASSERT_EQ(dialog->SGInstruments->rowCount(), 2);
    // Program -1 stands for every program and shows as -1 + 1 = 0.
    EXPECT_EQ(Row(*dialog, 1), (std::vector<std::string>{"0", "0", f.Font("organ.sf2")}));
    EXPECT_EQ(dialog->SGInstruments->currentRow(), 1);

    TQVDeviceInstrument* organ = f.module->Devices().GetDevice(0)->GetInstrument(1);
    // Each edit starts from what the one before left behind. The program stored is the cell's
    // number less one: "128" gives 127, and "x" counts as 0 and gives -1. Bank "129" is cut to
    // 128. Program and bank are both checked each time, so an edit of one cell that disturbed the
    // other would show.
    const struct {
        int column;
        const char* text;
        int program;
        uint32_t bank;
        const char* shown;
    } edits[] = {
        {1, "1", 0, 0, "1"},      // typing 1 stores program 0
        {1, "128", 127, 0, "128"}, // program 127 has a cell value
        {1, "x", -1, 0, "0"},     // not a number: every program
        {0, "129", -1, 128, "128"}, // beyond the editor's range
        {0, "5", -1, 5, "5"},
    };
    for (const auto& e : edits) {
        SetCell(*dialog, 1, e.column, e.text);
        EXPECT_EQ(organ->Program(), e.program) << e.text;
        EXPECT_EQ(organ->Bank(), e.bank) << e.text;
        // The cell is read again after the edit, because the dialog puts the value it stored in
        // place of the text typed.
        EXPECT_EQ(Row(*dialog, 1)[static_cast<size_t>(e.column)], e.shown) << e.text;
    }
    SetCell(*dialog, 1, 2, "other.sf2");
    // For a SoundFont device the typed text is stored as it stands, without a folder put before
    // it.
    EXPECT_EQ(organ->FileName(), "other.sf2");

    // The editors of the number cells run 0..128.
    for (int column : {0, 1}) {
        QStyleOptionViewItem option;
        // The delegate is asked for the editor directly, so the grid need not be shown. The
        // unique_ptr frees it at the end of each pass.
        std::unique_ptr<QWidget> editor(dialog->SGInstruments->itemDelegate()->createEditor(
            dialog->SGInstruments, option, dialog->SGInstruments->model()->index(0, column)));
        auto* spin = qobject_cast<QSpinBox*>(editor.get());
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), 0);
        EXPECT_EQ(spin->maximum(), 128);
    }
}

TEST(DeviceList, TheEllipsisOfTheFileCellReplacesTheFileAndTheEditorWritesNothingBack) {
    DeviceListFixture f;
    f.AddDevice("Piano", {{"piano.sf2", 0, 0}});
    f.Ready();
    auto dialog = f.Open();
    // The grid has to be shown for its cell editor to be found and used like a user would.
    dialog->show();
    QTableWidget& grid = *dialog->SGInstruments;
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    // The editor of the file cell holds a text field and a button. They are found by type among
    // the viewport's children, which works while one editor is open.
    auto* edit = grid.viewport()->findChild<QLineEdit*>();
    auto* ellipsis = grid.viewport()->findChild<QToolButton*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ellipsis, nullptr);
    EXPECT_EQ(edit->text().toStdString(), f.Font("piano.sf2"));
    edit->setText("typed.sf2"); // dropped: the ellipsis decides
    f.chosenFont = f.Font("organ.sf2");
    ellipsis->click();
    // Runs what closing the editor has left in the queue, so a late write of "typed.sf2" would
    // happen before the checks and be caught.
    QApplication::processEvents();
    const TQVDeviceInstrument* instrument = f.module->Devices().GetDevice(0)->GetInstrument(0);
    EXPECT_EQ(instrument->FileName(), f.Font("organ.sf2"));
    EXPECT_EQ(Row(*dialog, 0)[2], f.Font("organ.sf2"));

    // A file that is not there changes nothing.
    f.chosenFont = f.Font("missing.sf2");
    // The handler works on the current row, still row 0 from above.
    dialog->SGInstrumentsEditButtonClick();
    EXPECT_EQ(instrument->FileName(), f.Font("organ.sf2"));
}

TEST(DeviceList, MovingTheSecondOfThreeUpIsWrittenAtClose) {
    DeviceListFixture f;
    // The three programs differ, so their order alone tells how the rows lie.
    f.AddDevice("Piano", {{"piano.sf2", 10, 0}, {"strings.sf2", 20, 0}, {"organ.sf2", 30, 0}});
    f.Ready();
    auto dialog = f.Open();
    EXPECT_TRUE(dialog->SBUp->isEnabled());
    dialog->SGInstruments->setCurrentCell(1, 0);
    dialog->SBUpClick();
    EXPECT_EQ(dialog->SGInstruments->currentRow(), 0);
    // The cells show the program plus one: 20 as "21" and 10 as "11". The whole instrument moves,
    // file included.
    EXPECT_EQ(Row(*dialog, 0), (std::vector<std::string>{"0", "21", f.Font("strings.sf2")}));
    EXPECT_EQ(Row(*dialog, 1), (std::vector<std::string>{"0", "11", f.Font("piano.sf2")}));
    // Moving past either end does nothing.
    dialog->SBUpClick();
    EXPECT_EQ(Row(*dialog, 0)[1], "21");
    dialog->accept();
    // A successful save clears the mark.
    EXPECT_FALSE(f.module->Devices().Modified);

    TQVDevices read;
    // A second list is loaded from the folder, so the order compared is the one on disk and not
    // the one in memory.
    read.Load(f.UserTemplates(), "");
    ASSERT_EQ(read.GetCount(), 1);
    std::vector<int> programs;
    for (int i = 0; i < read.GetDevice(0)->GetInstrumentCount(); ++i)
        programs.push_back(read.GetDevice(0)->GetInstrument(i)->Program());
    EXPECT_EQ(programs, (std::vector<int>{20, 10, 30}));
}

TEST(DeviceList, DeletingInstrumentsAndTheOnlyDeviceAsksFirst) {
    DeviceListFixture f;
    f.AddDevice("Piano", {{"piano.sf2", 10, 0}, {"strings.sf2", 20, 0}, {"organ.sf2", 30, 0}});
    f.Ready();
    auto dialog = f.Open();
    TQVDevice* device = f.module->Devices().GetDevice(0);

    // After the first row the first row stays current, after another the one before it.
    dialog->SGInstruments->setCurrentCell(2, 0);
    // The answers are used up one by one: the first question gets No, the next Yes. Once none are
    // left the fixture answers Yes, which the deletions further down rely on.
    f.answers = {false, true};
    dialog->SBDeleteInstrumentClick();
    EXPECT_EQ(device->GetInstrumentCount(), 3);
    dialog->SBDeleteInstrumentClick();
    EXPECT_EQ(device->GetInstrumentCount(), 2);
    // Row 2 was deleted, so the row before it, 1, becomes current.
    EXPECT_EQ(dialog->SGInstruments->currentRow(), 1);
    dialog->SGInstruments->setCurrentCell(0, 0);
    dialog->SBDeleteInstrumentClick();
    EXPECT_EQ(dialog->SGInstruments->currentRow(), 0);
    // The piano in row 0 is gone and the strings, program 20, have moved up into its place.
    EXPECT_EQ(Row(*dialog, 0)[1], "21");
    // A single instrument has nowhere to move, but it can still be tested.
    EXPECT_FALSE(dialog->SBUp->isEnabled());
    EXPECT_FALSE(dialog->SBDown->isEnabled());
    EXPECT_TRUE(dialog->SBTest->isEnabled());
    // The fixture notes each question as title, colon and text; the instrument is named by its
    // file.
    EXPECT_EQ(f.asked[0], "Delete: Delete the instrument \"" + f.Font("organ.sf2") + "\"?");

    f.answers = {false};
    // The answer is No, so the device stays. The next click finds no answer left and gets Yes.
    dialog->SBDeleteDeviceClick();
    EXPECT_EQ(f.module->Devices().GetCount(), 1);
    EXPECT_EQ(f.asked.back(), "Delete: Delete the device \"Piano\"?");
    dialog->SBDeleteDeviceClick();
    EXPECT_EQ(f.module->Devices().GetCount(), 0);
    EXPECT_EQ(dialog->LVDevices->topLevelItemCount(), 0);
    // With the only device deleted nothing is selected, and the grid and the buttons that need a
    // device have to follow.
    EXPECT_EQ(dialog->SelectedDevice(), nullptr);
    EXPECT_EQ(dialog->SGInstruments->rowCount(), 0);
    EXPECT_FALSE(dialog->SGInstruments->isEnabled());
    for (QPushButton* button : {dialog->SBDeleteDevice, dialog->SBEditDevice, dialog->SBAddInstrument,
                                dialog->SBDeleteInstrument, dialog->SBTest, dialog->SBUp, dialog->SBDown})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Each of the two labels belongs to one kind of device, so without a device neither is shown.
    EXPECT_TRUE(dialog->LFonts->isHidden());
    EXPECT_TRUE(dialog->LVstPlugIns->isHidden());
    // The handlers do nothing without a device.
    dialog->SBAddInstrumentClick();
    // Called past the disabled button; the handler has to cope with no device being selected.
    dialog->SBTestClick();
    dialog->SBEditDeviceClick();
}

TEST(DeviceList, TestSoundsThroughTheDevicesPlayDeviceAndClosingGivesTheOutputBack) {
    DeviceListFixture f;
    f.AddDevice("Piano", {{"piano.sf2", -1, 0}});
    f.AddDevice("Strings", {{"strings.sf2", 48, 1}});
    f.Ready();
    const int port = f.PlayDeviceIndex("Port A");
    // The output starts on the port, so both the switch made by Test and the way back can be seen.
    f.module->SetOutputDevice(port);
    auto dialog = f.Open();
    dialog->LVDevices->setCurrentItem(dialog->LVDevices->topLevelItem(1));
    dialog->SBTestClick();
    // Test makes the play device of the selected device the output, so the note takes the same
    // path as any other playback.
    EXPECT_EQ(f.module->OutputDevice(), f.PlayDeviceIndex("Strings"));
    // Bank and program come before the note so that it sounds with them. A note value is the note
    // plus 256 times the velocity: 64 alone has velocity 0 and ends a note still held, and 64 + 64
    // * 256 = 16448 starts note 64 with velocity 64.
    const std::vector<TEvent> expected = {
        {0, TQVSynthStream::evBank, 1},
        {0, TQVSynthStream::evProgram, 48},
        {0, TQVSynthStream::evNote, 64},
        {0, TQVSynthStream::evNote, 64 + 64 * 256},
    };
    EXPECT_EQ(f.events, expected);
    // Nothing may reach the port while the device is being tested.
    EXPECT_TRUE(f.ports.Sent().empty());

    // An edited instrument sounds at the next test; the program of an
    // instrument serving every program is not sent.
    f.EndPreviews();
    f.events.clear();
    // A program cell of 0 stores -1, every program. The bank is still sent, but there is no single
    // program to send.
    SetCell(*dialog, 0, 1, "0");
    dialog->SBTestClick();
    EXPECT_EQ(OnChannel(f.events, 0), (std::vector<TEvent>{expected[0], expected[2], expected[3]}));

    dialog->reject(); // Esc or the close box: still back to the port
    EXPECT_EQ(f.module->OutputDevice(), port);
    // A note played after closing arrives at the port, so the output is really back in use and not
    // just its index.
    f.module->PlayShort(0x90, 60, 100, 0, 0);
    ASSERT_EQ(f.ports.Sent().size(), 1u);
    EXPECT_EQ(f.ports.Sent()[0].Port, "Port A");
}

// A SoundFont file that is not there shows in red with a hint naming it, in
// its row and on its device; Test on such a device sounds nothing and says
// which file is missing instead.
TEST(DeviceList, AMissingSoundFontIsMarkedAndItsTestSaysWhy) {
    DeviceListFixture f;
    f.AddDevice("Piano", {{"piano.sf2", -1, 0}});
    // The fixture has no file of this name, so the device is there but its font cannot be found.
    f.AddDevice("Gone", {{"gone.sf2", -1, 0}});
    f.Ready();
    auto dialog = f.Open();
    const QTreeWidgetItem* piano = dialog->LVDevices->topLevelItem(0);
    const QTreeWidgetItem* gone = dialog->LVDevices->topLevelItem(1);
    EXPECT_TRUE(piano->toolTip(0).isEmpty());
    // The expected hint is built from the dialog's own text with the full path filled in, so it
    // does not depend on the wording.
    EXPECT_EQ(gone->toolTip(0).toStdString(), FormatText(DeviceListText(dlFontMissing), {f.Font("gone.sf2")}));
    EXPECT_EQ(gone->foreground(0).color(), QColor(Qt::red));
    // The grid shows the instruments of the selected device, so "Gone" is selected before its file
    // cell is read.
    dialog->LVDevices->setCurrentItem(dialog->LVDevices->topLevelItem(1));
    const QTableWidgetItem* file = dialog->SGInstruments->item(0, 2);
    EXPECT_EQ(file->foreground().color(), QColor(Qt::red));
    EXPECT_NE(file->toolTip().toStdString().find("gone.sf2"), std::string::npos);
    dialog->SBTestClick();
    EXPECT_TRUE(f.events.empty()) << "nothing sounds";
    // There must be exactly one warning, and the check on its text below needs it to exist.
    ASSERT_EQ(f.warned.size(), 1u);
    EXPECT_NE(f.warned[0].find("gone.sf2"), std::string::npos) << f.warned[0];
    // The file chosen again: the marks go.
    f.chosenFont = f.Font("piano.sf2");
    // The edit handler replaces the file of the current row, so that row is set first.
    dialog->SGInstruments->setCurrentCell(0, 2);
    dialog->SGInstrumentsEditButtonClick();
    // The item is fetched again and not read through the earlier pointer, so the check does not
    // depend on the old item still being there.
    EXPECT_TRUE(dialog->LVDevices->topLevelItem(1)->toolTip(0).isEmpty());
    EXPECT_TRUE(dialog->SGInstruments->item(0, 2)->toolTip().isEmpty());
}

TEST(DeviceList, TestOnADeviceAddedInTheDialogMakesItsPlayDevice) {
    DeviceListFixture f;
    f.Ready();
    auto dialog = f.Open();
    f.TypeName("Fresh");
    dialog->SBAddDeviceClick();
    f.chosenFont = f.Font("piano.sf2");
    dialog->SBAddInstrumentClick();
    // Adding a device in the dialog does not make a play device yet; the name is still unknown
    // among them.
    ASSERT_EQ(f.PlayDeviceIndex("Fresh"), -1);
    dialog->SBTestClick();
    // Test has made the play device. Its index must be looked up by name, as it did not exist
    // before.
    const int fresh = f.PlayDeviceIndex("Fresh");
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(f.module->OutputDevice(), fresh);
    // The last event is the start of the test note, 64 with velocity 64, so the new play device
    // really sounds.
    EXPECT_EQ(f.events.back(), TEvent(0, TQVSynthStream::evNote, 64 + 64 * 256));
    dialog->accept();
    // Closing puts the output back to the index it had before the test.
    EXPECT_EQ(f.module->OutputDevice(), 0);
}

TEST(DeviceList, PlugInInstrumentsShowTheirAddressAndKeepTheirName) {
    DeviceListFixture f;
    TQVVST& catalog = VSTCatalog();
    // The catalog is shared by the whole program, so it is emptied here and again at the end to
    // keep its entries from other tests.
    catalog.Clear();
    TQVVSTDescription* organ = catalog.Add();
    organ->SetPath("urn:test:organ");
    organ->SetName("Organ");
    // The order of adding fixes the positions checked below: "Organ" is 0 and "Bass" is 1.
    TQVVSTDescription* bass = catalog.Add();
    bass->SetPath("urn:test:bass");
    bass->SetName("Bass");
    TQVDevice* device = f.AddDevice("Rack");
    // Kind 1 is a plug-in device, where 0 is a SoundFont device. It is set before the dialog
    // opens, which then shows the label and the list text for that kind.
    device->Kind = 1;
    f.Ready();
    auto dialog = f.Open();
    EXPECT_EQ(Items(*dialog, 1), std::vector<std::string>{"VST"});
    EXPECT_TRUE(dialog->LFonts->isHidden());
    EXPECT_FALSE(dialog->LVstPlugIns->isHidden());

    dialog->SBAddInstrumentClick(); // the picker cancelled
    EXPECT_EQ(device->GetInstrumentCount(), 0);
    f.chosenPlugIn = bass;
    dialog->SBAddInstrumentClick();
    ASSERT_EQ(device->GetInstrumentCount(), 1);
    TQVDeviceInstrument* instrument = device->GetInstrument(0);
    // An instrument refers to its plug-in in three ways, by pointer, by position in the catalog
    // and by name, and a choice has to set them together. The grid shows the path instead of the
    // name.
    EXPECT_EQ(instrument->VST, bass);
    EXPECT_EQ(instrument->VSTIndex, 1u);
    EXPECT_EQ(instrument->FileName(), "Bass");
    EXPECT_EQ(Row(*dialog, 0), (std::vector<std::string>{"0", "0", "urn:test:bass"}));

    // A number cell edited: the address in the "File" cell is not taken for the name.
    SetCell(*dialog, 0, 1, "3");
    // The cell counts from 1, so "3" is stored as program 2.
    EXPECT_EQ(instrument->Program(), 2);
    EXPECT_EQ(instrument->FileName(), "Bass");

    // The ellipsis offers the row's plug-in and takes another.
    f.module->Devices().Modified = false;
    f.chosenPlugIn = organ;
    dialog->SGInstrumentsEditButtonClick();
    // One entry for each time the picker was asked: the two additions had no plug-in to offer, and
    // the ellipsis offered "Bass", the row's plug-in at that time.
    EXPECT_EQ(f.plugInCurrent, (std::vector<TQVVSTDescription*>{nullptr, nullptr, bass}));
    EXPECT_EQ(instrument->VST, organ);
    EXPECT_EQ(instrument->VSTIndex, 0u);
    EXPECT_EQ(instrument->FileName(), "Organ");
    // The mark was cleared just before, so it comes from changing the plug-in.
    EXPECT_TRUE(f.module->Devices().Modified);
    EXPECT_EQ(Row(*dialog, 0)[2], "urn:test:organ");

    // The cell's editor offers the ellipsis; the address cannot be typed.
    dialog->show();
    dialog->SGInstruments->setCurrentCell(0, 2);
    dialog->SGInstruments->editItem(dialog->SGInstruments->item(0, 2));
    auto* edit = dialog->SGInstruments->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // For a plug-in the path is just shown; a typed text could not name a plug-in, so the field is
    // read-only and the choice goes through the button.
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_NE(dialog->SGInstruments->viewport()->findChild<QToolButton*>(), nullptr);
    // The dialog goes before the catalog is emptied. It saves a changed list when it is freed, and
    // the plug-ins the instruments point to are then still there.
    dialog.reset();
    catalog.Clear();
}

TEST(DeviceList, CloseSavesOnlyAChangedListAndReportsAFailedSave) {
    DeviceListFixture f;
    f.AddDevice("Piano");
    f.Ready();
    const fs::path file = fs::path(f.UserTemplates()) / "Default.dvs";
    // The temporary dialog lives to the end of this statement, so both closing and freeing it are
    // over when the file is looked for.
    f.Open()->accept();
    EXPECT_FALSE(fs::exists(file)) << "nothing changed";

    // A save that cannot be made is reported; the list stays changed.
    f.module->Devices().GetDevice(0)->SetName("Grand");
    {
        fs::create_directories(f.folder / "blocked");
        // The temporary stream is closed at the end of the statement, so the file is on disk
        // before the dialog is given its path as a folder.
        std::ofstream(f.folder / "blocked" / "user") << "a file where the folder belongs";
        // Built by hand because Open() passes the folder that can be written.
        auto dialog = std::make_unique<TFDeviceList>(*f.module, (f.folder / "blocked" / "user").string());
        dialog->Services = f.Services();
        // Rejecting saves as well as accepting: the edits are already in the list, so there is
        // nothing for a cancel to drop.
        dialog->reject();
        ASSERT_EQ(f.warned.size(), 1u);
        // rfind() with position 0 tests just the beginning. What follows the title may differ from
        // system to system.
        EXPECT_EQ(f.warned[0].rfind("Device list: ", 0), 0u) << f.warned[0];
        // The mark has to survive a failed save, or the change would be lost without another
        // attempt. The next dialog relies on it.
        EXPECT_TRUE(f.module->Devices().Modified);
    }
    // Freed without closing (the shell's dialog went away): still saved.
    f.Open().reset();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(f.module->Devices().Modified);
}

TEST(DeviceList, DownloadOpensOnlyWebAddressesAndHidesWithoutOne) {
    // The button is shown for any address that is not empty, but an address is opened just when it
    // starts with http or https, in capitals or not. One without a scheme, such as
    // "example.org/fonts", is shown and not opened.
    const struct {
        const char* address;
        bool shown;
        bool opens;
    } cases[] = {
        {"https://example.org/fonts", true, true},
        {"HTTP://example.org/fonts?a=1", true, true},
        {"", false, false},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"ftp://example.org/", true, false},
        {"example.org/fonts", true, false},
    };
    DeviceListFixture f;
    auto dialog = f.Open();
    EXPECT_FALSE(dialog->BBDownloadFonts->isHidden()) << "the shipped text has an address";
    for (const auto& c : cases) {
        // One dialog serves all the cases, so the record of opened addresses is emptied before
        // each.
        f.opened.clear();
        dialog->SetDownloadAddress(c.address);
        EXPECT_EQ(!dialog->BBDownloadFonts->isHidden(), c.shown) << c.address;
        // The handler is called even when the button is hidden, so the empty address has to be
        // refused by the handler too.
        dialog->BBDownloadFontsClick();
        EXPECT_EQ(f.opened.size(), c.opens ? 1u : 0u) << c.address;
    }
}

TEST(DeviceList, KeysHelpAndTheStoredRectangle) {
    DeviceListFixture f;
    // Left, top, width and height. From -900 a width of 760 ends at -140, and from -700 a height
    // of 560 ends at -140 too, so no part is on the screen. The settings are shared and read when
    // the dialog is made, so they are set first.
    DeviceDialogSettings().DeviceListBounds = "-900,-700,760,560";
    auto dialog = f.Open();
    EXPECT_EQ(dialog->pos(), QPoint(0, 0)) << "wholly off the screen: back to 0";
    // Just the position is put right; the stored size is kept.
    EXPECT_EQ(dialog->size(), QSize(760, 560));
    DeviceListPressKey(*dialog, Qt::Key_F1);
    dialog->BBHelpClick();
    // The F1 key and the help button ask for the same page, once each.
    EXPECT_EQ(f.help, (std::vector<std::string>{"Devices", "Devices"}));
    dialog->show();
    DeviceListPressKey(*dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());

    // The properties dialog keeps its rectangle; a broken value is passed over.
    {
        TFDeviceProperties properties;
        properties.move(30, 40);
        // The rectangle is stored when the dialog is freed at the end of this block, without its
        // ever being shown or closed.
        properties.resize(300, 200);
    }
    EXPECT_EQ(DeviceDialogSettings().DevicePropertiesBounds, "30,40,300,200");
    for (const char* value : {"30,40,300,200", "12,x,1,1", "5,5,5", ""}) {
        // Set again in each pass, because the dialog of the pass before has written its own
        // rectangle here when it was freed.
        DeviceDialogSettings().DevicePropertiesBounds = value;
        TFDeviceProperties properties;
        // A letter among the numbers, three numbers instead of four, or no text at all leaves the
        // dialog at 0, 0. The one complete value moves it to 30, 40.
        EXPECT_EQ(properties.pos(), std::string(value) == "30,40,300,200" ? QPoint(30, 40) : QPoint(0, 0)) << value;
    }
}
