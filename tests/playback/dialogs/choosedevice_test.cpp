// The row and channel chooser: the rows of the output play device edited in
// place, destinations resolved own devices first, and the channels other
// parts play on the starting row greyed.
#include <gtest/gtest.h>

#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/dialogs/choosedevice.h"
#include "tests/playback/dialogs/dialogfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

using namespace qv;
using namespace qvtest::dialogs;

namespace {

// Own device "Piano" (index 0) and the port "Port A" (index 1); the output
// is Piano's play device with one row.
struct ChooserFixture : DialogFixture {
    // The device is added before Ready(), and the output is then looked up by name, so the tests
    // do not depend on where the play device lands in the list.
    ChooserFixture() {
        AddDevice("Piano", {{"piano.sf2", -1, 0}});
        Ready();
        module->SetOutputDevice(PlayDeviceIndex("Piano"));
    }
    // Looked up through the module's current output index at each call, so the reference is that
    // of whichever play device is the output at that moment.
    TQVPlayDevice& Output() { return *module->PlayDevices().GetPlayDevice(module->OutputDevice()); }
    // Prepares the dialog without showing it. The play device is set first because the row is a
    // position within it, and the score last, when the row and channel it is compared with are
    // known.
    std::unique_ptr<TFChooseDevice> Open(int row = 0, int channel = 0, TQVScore* on = nullptr) {
        auto dialog = std::make_unique<TFChooseDevice>(*module);
        dialog->Services = Services();
        dialog->SetPlayDevice(module->OutputDevice());
        dialog->SetDeviceRow(row);
        dialog->SetChannel(channel);
        dialog->SetScore(on);
        return dialog;
    }
};

// Reads what the grid shows, where RowNames() reads the play device itself. Comparing both tells a
// change on the screen from one that reached the rows.
std::vector<std::string> Rows(const TFChooseDevice& dialog) {
    std::vector<std::string> rows;
    for (int i = 0; i < dialog.SGList->rowCount(); ++i) rows.push_back(dialog.SGList->item(i, 0)->text().toStdString());
    return rows;
}

std::vector<std::string> RowNames(const TQVPlayDevice& device) {
    std::vector<std::string> rows;
    for (int i = 0; i < device.GetRowCount(); ++i) rows.push_back(device.GetRowName(i));
    return rows;
}

// sendEvent() delivers the key at once and does not take ownership, so the event can live on the
// stack and the effect can be checked on the next line.
void PressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(ChooseDevice, OneRowDisablesDeleteAndMoveAndAnAddedRowOutlivesCancel) {
    ChooserFixture f;
    auto dialog = f.Open();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Piano");
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"Piano"});
    EXPECT_TRUE(dialog->SBAddDevice->isEnabled());
    for (QPushButton* button : {dialog->SBDeleteDevice, dialog->CBMoveUp, dialog->CBMoveDown})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // Calling the handler directly goes past the disabled button, so the handler's own check for
    // the last row is what is tested.
    dialog->SBDeleteDeviceClick();
    EXPECT_EQ(f.Output().GetRowCount(), 1) << "the last row stays";

    // Cleared here so that the check after closing proves that adding a row sets it.
    f.module->PlayDevices().Modified = false;
    dialog->SBAddDeviceClick();
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Piano", "Piano"}));
    // The new row becomes the current one. As row 1 of two it can be deleted and moved up.
    EXPECT_EQ(dialog->GetDeviceRow(), 1);
    EXPECT_TRUE(dialog->SBDeleteDevice->isEnabled());
    EXPECT_TRUE(dialog->CBMoveUp->isEnabled());
    // Rows are changed in the play device as they are edited, so rejecting the dialog takes
    // nothing back.
    dialog->reject();
    dialog.reset();
    EXPECT_EQ(RowNames(f.Output()), (std::vector<std::string>{"Piano", "Piano"}));
    EXPECT_EQ(f.Output().GetRow(1)->DeviceIndex(), 0);
    EXPECT_TRUE(f.module->PlayDevices().Modified);

    // While a score plays the rows stay as they are.
    f.module->SetRoute(&f.route);
    f.module->APlayExecute();
    ASSERT_TRUE(f.module->Playing());
    // Opened again while playing, so that the buttons take their state from the running playback.
    dialog = f.Open();
    for (QPushButton* button : {dialog->SBAddDevice, dialog->SBDeleteDevice, dialog->CBMoveUp, dialog->CBMoveDown})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // The handlers and the cell change are called past the disabled buttons; each has to leave the
    // rows alone by itself.
    dialog->SBAddDeviceClick();
    dialog->SBDeleteDeviceClick();
    dialog->SGListChangeData(0, "Port A");
    EXPECT_EQ(RowNames(f.Output()), (std::vector<std::string>{"Piano", "Piano"}));
    f.module->AStopExecute();
}

TEST(ChooseDevice, ANameChosenForARowResolvesOwnDevicesFirstAndPlaysThere) {
    ChooserFixture f;
    // The added row names "Piano" again, so a change of row 1 to the port can be told from its
    // starting value.
    f.Output().AddRow();
    auto dialog = f.Open(1);
    EXPECT_EQ(dialog->Names(), (std::vector<std::string>{"Port A", "Piano"})) << "ports, then own devices";

    // Row 0 is open and sounding; row 1 goes to the port.
    f.module->PlayShort(0x90, 60, 100, 0, 0);
    // Row 0 must be open here, or the later check that the choice closed it would prove nothing.
    ASSERT_TRUE(f.Output().GetRow(0)->Opened);
    // The current row's drop-down is open; choosing in it writes back at once.
    dialog->show();
    // The drop-down is a child of the grid's viewport and is there once the dialog is shown.
    auto* dropDown = dialog->SGList->viewport()->findChild<QComboBox*>();
    ASSERT_NE(dropDown, nullptr);
    const int port = dropDown->findText("Port A");
    ASSERT_GE(port, 0);
    dropDown->setCurrentIndex(port);
    // Qt emits activated() for a user's choice and not for setCurrentIndex(), so the test emits it
    // by hand.
    dropDown->activated(port);
    EXPECT_EQ(f.Output().GetRowName(1), "Port A");
    // Own devices are counted before the ports: "Piano" is 0, so "Port A" is 1.
    EXPECT_EQ(f.Output().GetRow(1)->DeviceIndex(), 1);
    EXPECT_FALSE(f.Output().GetRow(0)->Opened) << "closed, to open what the rows name now";
    // The fourth argument is the row: 1 here, against 0 for the first note.
    f.module->PlayShort(0x91, 62, 90, 1, 0);
    // One message in all, so the first note, played on row 0, did not reach the port.
    ASSERT_EQ(f.ports.Sent().size(), 1u);
    EXPECT_EQ(f.ports.Sent()[0].Port, "Port A");
    EXPECT_EQ(f.ports.Sent()[0].Bytes, (std::vector<uint8_t>{0x91, 62, 90}));

    // The drop-down offers the names, showing the row's own.
    QStyleOptionViewItem option;
    // The editor's parent is the grid, but the unique_ptr is declared after the dialog and so
    // frees it first, which takes it out of its parent's children.
    std::unique_ptr<QWidget> editor(
        dialog->SGList->itemDelegate()->createEditor(dialog->SGList, option, dialog->SGList->model()->index(1, 0)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    dialog->SGList->itemDelegate()->setEditorData(combo, dialog->SGList->model()->index(1, 0));
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText().toStdString(), "Port A");
}

TEST(ChooseDevice, MovingARowMovesTheSelectionWithIt) {
    ChooserFixture f;
    TQVPlayDevice& output = f.Output();
    output.AppendRow("Port A", 1);
    // Index 7 is past the two devices there are. Such a row still has to move and stay in the list
    // like the others.
    output.AppendRow("Gone", 7);
    auto dialog = f.Open(1);
    // From Piano, Port A, Gone with row 1 current, Port A changes places with Piano and the
    // selection follows it to row 0.
    dialog->CBMoveUpClick();
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Port A", "Piano", "Gone"}));
    EXPECT_EQ(dialog->GetDeviceRow(), 0);
    dialog->CBMoveUpClick(); // nothing above the first row
    EXPECT_EQ(Rows(*dialog)[0], "Port A");
    dialog->SetDeviceRow(1);
    dialog->CBMoveDownClick();
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"Port A", "Gone", "Piano"}));
    EXPECT_EQ(dialog->GetDeviceRow(), 2);
    // The last row, Piano, goes, and the selection falls back from row 2 to row 1.
    dialog->SBDeleteDeviceClick();
    EXPECT_EQ(RowNames(output), (std::vector<std::string>{"Port A", "Gone"}));
    EXPECT_EQ(dialog->GetDeviceRow(), 1);
    // A row past the end, and a play device past the list, are the last ones.
    dialog->SetDeviceRow(9);
    // Two rows are left, so 9 is brought down to 1.
    EXPECT_EQ(dialog->GetDeviceRow(), 1);
    dialog->SetPlayDevice(99);
    EXPECT_EQ(dialog->PlayDeviceIndex(), f.module->PlayDevices().GetCount() - 1);
}

TEST(ChooseDevice, ChannelsOtherPartsPlayOnTheStartingRowAreGrey) {
    ChooserFixture f;
    f.Output().AddRow();
    TQVPiece& piece = *f.score.GetPiece(0);
    while (piece.GetPartCount() < 4) piece.AddPart();
    const struct {
        int device;
        int channel;
    } parts[] = {{1, 5}, {0, 0}, {-1, 2}, {0, 2}}; // the last one is edited
    for (int i = 0; i < 4; ++i) {
        piece.GetPart(i)->SetPlayDevice(static_cast<int16_t>(parts[i].device));
        piece.GetPart(i)->SetChannel(static_cast<uint8_t>(parts[i].channel));
    }
    // A voice with its own channel on row 0, in a part on row 1.
    TQVVoice* voice = piece.GetPart(0)->GetVoice(0);
    ASSERT_NE(voice, nullptr);
    voice->SetTimbre(40);
    voice->SetChannel(7);
    voice->SetPlayDevice(0);
    // The order is that of the parts: 7 comes from the voice in part 0, then 0 and 2 from the
    // parts after it. Channel 2 is listed once.
    EXPECT_EQ(GetUsedChannels(f.score, 0), (std::vector<int>{7, 0, 2}));
    EXPECT_EQ(GetUsedChannels(f.score, 1), std::vector<int>{5});

    auto dialog = f.Open(0, 2, &f.score);
    // Asks the dialog anew at each call and counts channels upwards, so the result is sorted,
    // unlike that of GetUsedChannels().
    const auto greyed = [&] {
        std::vector<int> channels;
        for (int channel = 0; channel < 16; ++channel)
            if (dialog->ChannelGreyed(channel)) channels.push_back(channel);
        return channels;
    };
    EXPECT_EQ(greyed(), (std::vector<int>{0, 7})) << "its own channel stays black";
    EXPECT_EQ(dialog->GetChannel(), 2);
    EXPECT_TRUE(dialog->CBChannel[2]->isChecked());
    // Row 1 has channel 5 in use, yet nothing is grey there: the marks belong to the row the
    // dialog was opened on.
    dialog->SGList->setCurrentCell(1, 0);
    EXPECT_TRUE(greyed().empty()) << "another row: every channel black";
    dialog->SGList->setCurrentCell(0, 0);
    EXPECT_EQ(greyed(), (std::vector<int>{0, 7}));

    // A grey channel can still be chosen; OK gives the row and the channel.
    dialog->CBChannel[0]->click();
    EXPECT_EQ(dialog->GetChannel(), 0);
    EXPECT_FALSE(dialog->CBChannel[2]->isChecked());
    dialog->SGList->setCurrentCell(1, 0);
    PressKey(*dialog, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetDeviceRow(), 1);
}

TEST(ChooseDevice, KeysAndHelp) {
    ChooserFixture f;
    auto dialog = f.Open();
    EXPECT_TRUE(dialog->BBHelp->isHidden());
    PressKey(*dialog, Qt::Key_F1);
    EXPECT_EQ(f.help, std::vector<std::string>{"ChooseDevice"});
    dialog->show();
    PressKey(*dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->GetChannel(), 0);
    // Without a channel pressed the channel is 0.
    TFChooseDevice fresh(*f.module);
    EXPECT_EQ(fresh.GetChannel(), 0);
    // Before SetPlayDevice() there is no play device, so the index is -1 and no row can be added.
    EXPECT_EQ(fresh.PlayDeviceIndex(), -1);
    EXPECT_FALSE(fresh.SBAddDevice->isEnabled());
}
