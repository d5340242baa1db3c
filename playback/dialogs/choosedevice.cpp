/*
 * Edits the rows of a play device in place and lets one of sixteen channels be picked. The play
 * device holds the truth and the table mirrors it: adding, deleting and moving change the device
 * first, then ShowRows refills the table and SelectRow picks the row to go on with. A name chosen
 * in a drop-down travels from the delegate through the table's item into SGListChangeData, which
 * writes it to the device. FShowing is raised while code fills the table, so that its signals are
 * not taken for user edits. The setters depend on order: rows must be shown before a row can be
 * selected, and the own channel known before used channels are greyed.
 */
#include "playback/dialogs/choosedevice.h"

#include "controls/language/language.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/voice.h"
#include "platform/base/exception.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/transport/playbackmodule.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Compared as QString, so case is ignored for letters beyond ASCII too.
bool SameName(const std::string& a, const std::string& b) {
    return Q(a).compare(Q(b), Qt::CaseInsensitive) == 0;
}

int RowOf(int device) {
    return device < 0 ? 0 : device;
}

// The drop-down list of destinations; a chosen name is written back at once.
class TRowDelegate final : public QStyledItemDelegate {
public:
    // The form is the parent and deletes the delegate; both references point into that same form.
    TRowDelegate(TFChooseDevice& form, bool& openDropDown)
        : QStyledItemDelegate(&form), FForm(form), FOpenDropDown(openDropDown) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        for (const std::string& name : FForm.Names()) combo->addItem(Q(name));
        // The activated signal comes from a user's choice, not from setCurrentIndex, so filling
        // the editor commits nothing. The const_cast is needed because createEditor is const while
        // commitData is a non-const signal.
        QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
            const_cast<TRowDelegate*>(this)->commitData(combo);
        });
        // The request is used up by the first editor made after it. The zero timer delays the
        // popup until the event loop runs again, when the view has placed the editor; with combo
        // as context, the call is dropped if the editor is gone by then.
        if (FOpenDropDown) {
            FOpenDropDown = false;
            QTimer::singleShot(0, combo, &QComboBox::showPopup);
        }
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::DisplayRole).toString();
        // MatchFixedString ignores case, as SameName does, so a row stored as "synth" finds the
        // entry "Synth".
        int at = combo->findText(text, Qt::MatchFixedString);
        if (at < 0) {
            // A destination that is gone (a port unplugged) still shows.
            combo->insertItem(0, text);
            at = 0;
        }
        combo->setCurrentIndex(at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    TFChooseDevice& FForm;
    bool& FOpenDropDown;
};

} // namespace

// A part and its voices are tested separately: a voice with its own channel counts by its own
// device number, even when its part plays on another row. For row 0, a part with device -1 and
// channel 3 adds 3.
std::vector<int> GetUsedChannels(TQVScore& score, int row) {
    std::vector<int> channels;
    const auto add = [&](int channel) {
        // Channels outside 0..15 are dropped, so the result has at most 16 entries and a linear
        // search for duplicates is enough.
        if (channel >= 0 && channel < 16 && std::find(channels.begin(), channels.end(), channel) == channels.end())
            channels.push_back(channel);
    };
    const TQVPiece* piece = score.GetActivePiece();
    if (!piece) return channels;
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        const TQVPart* part = piece->GetPart(p);
        if (RowOf(part->PlayDevice()) == row) add(part->Channel());
        for (int v = 0; v < part->GetVoiceCount(); ++v) {
            const TQVVoice* voice = part->GetVoice(v);
            if (voice && voice->HasOwnChannel() && RowOf(voice->PlayDevice()) == row) add(voice->Channel());
        }
    }
    return channels;
}

TFChooseDevice::TFChooseDevice(TQVPlaybackModule& module, QWidget* parent) : QDialog(parent), FModule(module) {
    FLChooseDevice = CreateFormLanguage(this, "FChooseDevice");

    Channels = new QButtonGroup(this);
    Channels->setExclusive(true);
    auto* channelGrid = new QGridLayout;
    const QString hint = Q(ChooseDeviceText(0));
    for (int channel = 0; channel < 16; ++channel) {
        auto* button = new QPushButton(QString::number(channel + 1), this);
        button->setCheckable(true);
        button->setToolTip(hint);
        button->setObjectName(QStringLiteral("CBChannel%1").arg(channel));
        // The button's id is the channel counted from 0, while its label counts from 1. Channel 9
        // is labelled 10 and stands in the second line, second column (9 / 8 = 1, 9 % 8 = 1).
        Channels->addButton(button, channel);
        channelGrid->addWidget(button, channel / 8, channel % 8);
        CBChannel[channel] = button;
    }

    SGList = Named(new QTableWidget(0, 1, this), "SGList");
    SGList->verticalHeader()->hide();
    SGList->horizontalHeader()->setStretchLastSection(true);
    SGList->setSelectionMode(QAbstractItemView::SingleSelection);
    SGList->setItemDelegate(new TRowDelegate(*this, FOpenDropDown));
    SBAddDevice = Named(new QPushButton(this), "SBAddDevice");
    SBDeleteDevice = Named(new QPushButton(this), "SBDeleteDevice");
    CBMoveUp = Named(new QPushButton(this), "CBMoveUp");
    CBMoveDown = Named(new QPushButton(this), "CBMoveDown");
    BBOk = Named(new QPushButton(this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton(this), "BBCancel");
    BBHelp = Named(new QPushButton(this), "BBHelp");
    BBHelp->hide();

    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* button : {SBAddDevice, SBDeleteDevice, CBMoveUp, CBMoveDown}) rowButtons->addWidget(button);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BBHelp);
    bottom->addStretch(1);
    bottom->addWidget(BBOk);
    bottom->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(channelGrid);
    layout->addWidget(SGList, 1);
    layout->addLayout(rowButtons);
    layout->addLayout(bottom);

    // MarkUsedChannels depends on the row alone, so a change within the same row is skipped.
    connect(SGList, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!FShowing && row != previous) MarkUsedChannels(row);
    });
    // itemChanged also fires when code sets a text; without the FShowing test, ShowRows would
    // write its own names back as edits.
    connect(SGList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FShowing) SGListChangeData(item->row(), item->text().toStdString());
    });
    connect(SBAddDevice, &QPushButton::clicked, this, [this] { SBAddDeviceClick(); });
    connect(SBDeleteDevice, &QPushButton::clicked, this, [this] { SBDeleteDeviceClick(); });
    connect(CBMoveUp, &QPushButton::clicked, this, [this] { CBMoveUpClick(); });
    connect(CBMoveDown, &QPushButton::clicked, this, [this] { CBMoveDownClick(); });
    connect(BBOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    FLChooseDevice->Loaded();

    Services.ApplyFormSkin(this, 0);
    RestoreBounds(*this, DeviceDialogSettings().ChooseDeviceBounds, false);
    // Ports come first here, but SGListChangeData numbers own devices first. A position in FNames
    // is therefore not a device index, and destinations are matched by name.
    FNames = MidiOutputPortNames();
    const TQVDevices& devices = FModule.Devices();
    for (int i = 0; i < devices.GetCount(); ++i) FNames.push_back(devices.GetDevice(i)->Name());
    UpdateButtons();
}

// Looked up afresh at each call; null until SetPlayDevice has chosen an index.
TQVPlayDevice* TFChooseDevice::PlayDevice() const {
    return FPlayDevice >= 0 ? FModule.PlayDevices().GetPlayDevice(FPlayDevice) : nullptr;
}

bool TFChooseDevice::RowsLocked() const {
    return FModule.Playing() || FModule.Recording();
}

void TFChooseDevice::SetPlayDevice(int index) {
    const int count = FModule.PlayDevices().GetCount();
    if (count == 0) return;
    // An index past the end picks the last play device: 5 with three devices becomes 2.
    index = std::clamp(index, 0, count - 1);
    if (index == FPlayDevice) return;
    FPlayDevice = index;
    ShowRows();
}

void TFChooseDevice::ShowRows() {
    const TQVPlayDevice* device = PlayDevice();
    const int count = device ? device->GetRowCount() : 0;
    // Raised before setRowCount, since removing rows can move the current cell and so emit signals
    // as well.
    FShowing = true;
    if (device) setWindowTitle(Q(device->Name));
    SGList->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        QTableWidgetItem* item = SGList->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            SGList->setItem(row, 0, item);
        }
        item->setText(Q(device->GetRowName(row)));
    }
    FShowing = false;
    // The row count may have crossed the limit of two that deleting and moving need.
    UpdateButtons();
}

void TFChooseDevice::SelectRow(int row) {
    if (SGList->rowCount() == 0) return;
    SGList->setCurrentCell(std::clamp(row, 0, SGList->rowCount() - 1), 0);
    // Called explicitly because setCurrentCell triggers no editing when the cell is already the
    // current one.
    OpenEditor();
}

void TFChooseDevice::OpenEditor() {
    QTableWidgetItem* item = SGList->currentItem();
    // A row selected before the dialog is on screen gets no editor here; showEvent calls again
    // once it is visible.
    if (item && isVisible() && !RowsLocked()) SGList->editItem(item);
}

void TFChooseDevice::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OpenEditor();
}

int TFChooseDevice::GetDeviceRow() const {
    // currentRow is -1 without a current cell; callers then get row 0.
    return std::max(0, SGList->currentRow());
}

void TFChooseDevice::SetDeviceRow(int row) {
    const int count = SGList->rowCount();
    // Set before SelectRow, whose cell change runs MarkUsedChannels, which compares with
    // FStartRow. With three rows, -1 becomes 0 and 7 becomes 2.
    FStartRow = count > 0 ? std::clamp(row, 0, count - 1) : 0;
    SelectRow(FStartRow);
    // Needed for the case where the row was already current and no cell change was reported.
    MarkUsedChannels(FStartRow);
}

int TFChooseDevice::GetChannel() const {
    for (int channel = 0; channel < 16; ++channel)
        if (CBChannel[channel]->isChecked()) return channel;
    return 0;
}

void TFChooseDevice::SetChannel(int channel) {
    if (channel < 0 || channel > 15) return;
    CBChannel[channel]->setChecked(true);
    // Remembered apart from the checked button: a click on another channel leaves it as it is, so
    // the channel the dialog started with stays ungreyed. Nothing is re-marked here, which is why
    // the score is set after the channel.
    FOwnChannel = channel;
}

void TFChooseDevice::SetScore(TQVScore* score) {
    if (score == FScore) return;
    FScore = score;
    MarkUsedChannels(GetDeviceRow());
}

void TFChooseDevice::MarkUsedChannels(int row) {
    if (!FScore) return;
    // Rows other than the starting one get an empty list, which turns the sixteen labels black
    // again. On the starting row with own channel 0 and used channels 0 and 9, just the button
    // labelled 10 turns grey.
    const std::vector<int> used = row == FStartRow ? GetUsedChannels(*FScore, row) : std::vector<int>();
    for (int channel = 0; channel < 16; ++channel) {
        const bool grey = channel != FOwnChannel && std::find(used.begin(), used.end(), channel) != used.end();
        QPalette palette = CBChannel[channel]->palette();
        // Greying changes the text colour alone; a used channel can still be chosen.
        palette.setColor(QPalette::ButtonText, grey ? QColor(Qt::gray) : QColor(Qt::black));
        CBChannel[channel]->setPalette(palette);
    }
}

bool TFChooseDevice::ChannelGreyed(int channel) const {
    return channel >= 0 && channel < 16 &&
           CBChannel[channel]->palette().color(QPalette::ButtonText) == QColor(Qt::gray);
}

void TFChooseDevice::UpdateButtons() {
    const TQVPlayDevice* device = PlayDevice();
    // The lock is sampled at this moment and playing may start later, so the row handlers ask
    // RowsLocked again themselves.
    const bool locked = RowsLocked();
    const bool several = device && device->GetRowCount() > 1;
    SBAddDevice->setEnabled(device && !locked);
    SBDeleteDevice->setEnabled(several && !locked);
    CBMoveUp->setEnabled(several && !locked);
    CBMoveDown->setEnabled(several && !locked);
    // CurrentChanged opens the drop-down as soon as a row becomes current, without a further
    // click.
    SGList->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
}

void TFChooseDevice::SBAddDeviceClick() {
    TQVPlayDevice* device = PlayDevice();
    if (!device || RowsLocked()) return;
    device->AddRow();
    ShowRows();
    // Must be set before SelectRow, because the editor that reads it is created in there.
    FOpenDropDown = true;
    SelectRow(device->GetRowCount() - 1);
    // If no editor was created, as in a hidden dialog, the request would otherwise pop up the list
    // of some later editor.
    FOpenDropDown = false;
}

void TFChooseDevice::SBDeleteDeviceClick() {
    TQVPlayDevice* device = PlayDevice();
    // The last row stays: a play device always has one.
    if (!device || RowsLocked() || device->GetRowCount() < 2) return;
    const int row = GetDeviceRow();
    if (row >= device->GetRowCount()) return;
    // The rows are closed before one of them goes.
    if (FPlayDevice == FModule.OutputDevice()) FModule.ClosePlayDevice();
    device->DeleteRow(row);
    ShowRows();
    // The selection stays at the same position, or moves to the new last row: deleting row 2 of
    // three selects row 1.
    SelectRow(std::min(row, device->GetRowCount() - 1));
}

void TFChooseDevice::Move(int delta) {
    TQVPlayDevice* device = PlayDevice();
    if (!device || RowsLocked()) return;
    const int row = GetDeviceRow();
    // When MoveRow reports false nothing is redrawn; otherwise the selection follows the moved row
    // to row + delta.
    if (!device->MoveRow(row, delta)) return;
    ShowRows();
    SelectRow(row + delta);
}

void TFChooseDevice::CBMoveUpClick() {
    Move(-1);
}

void TFChooseDevice::CBMoveDownClick() {
    Move(1);
}

void TFChooseDevice::SGListChangeData(int row, const std::string& name) {
    TQVPlayDevice* device = PlayDevice();
    if (!device || row < 0 || row >= device->GetRowCount()) return;
    if (RowsLocked()) {
        // The table already holds the refused text, so the stored names are shown again.
        ShowRows();
        return;
    }
    // Rows resolve own devices first, then the ports.
    std::vector<std::string> order;
    const TQVDevices& devices = FModule.Devices();
    for (int i = 0; i < devices.GetCount(); ++i) order.push_back(devices.GetDevice(i)->Name());
    // The ports are read anew instead of taken from FNames, which dates from the dialog's
    // construction. With two own devices and ports A and B, B gets index 3.
    for (std::string& port : MidiOutputPortNames()) order.push_back(std::move(port));
    // An open row would go on sending to what it opened: closed, it opens
    // the new destination at its next message.
    if (FPlayDevice == FModule.OutputDevice()) FModule.ClosePlayDevice();
    device->SetRowName(row, name);
    for (size_t i = 0; i < order.size(); ++i) {
        // The first match wins, so an own device goes before a port of the same name. Without a
        // match no index is set here.
        if (SameName(order[i], name)) {
            device->GetRow(row)->SetDeviceIndex(static_cast<int32_t>(i));
            break;
        }
    }
    FShowing = true;
    // Shows the name as the device now holds it; FShowing keeps this setText from calling
    // SGListChangeData again.
    if (QTableWidgetItem* item = SGList->item(row, 0)) item->setText(Q(device->GetRowName(row)));
    FShowing = false;
}

void TFChooseDevice::BBHelpClick() {
    Services.ShowHelpTopic("ChooseDevice");
}

// Keys that a focused child accepts itself, such as those used in an open drop-down, do not arrive
// here. F1 reaches the help although BBHelp is hidden.
void TFChooseDevice::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F1: BBHelpClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    default: QDialog::keyPressEvent(event); // Esc cancels
    }
}

} // namespace qv
