/*
 * Edits the program's own devices and their instruments directly in the playback module, so there
 * is no cancel that takes changes back. The tree on the left selects a device, and each table row
 * on the right stands for the instrument with the same index. Typed cells come back through
 * SGInstrumentsChangeData, the buttons change the device first, and both redraw from the device's
 * data. FSuppressList and FLoadingGrid hold back the widgets' signals while the code itself fills
 * them. Test switches the output device for a while. Finish, reached from done and from the
 * destructor, saves a modified list and puts the old output device back.
 */
#include "playback/dialogs/devicelist.h"

#include "controls/language/language.h"
#include "platform/base/exception.h"
#include "platform/base/formattext.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/plugins/vst.h"
#include "playback/transport/playbackmodule.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv {

namespace {

// The column numbers double as indexes into the three texts of ShowInstrumentRow, so the two
// orders must change together.
constexpr int ColBank = 0;
constexpr int ColTembr = 1;
constexpr int ColFile = 2;
// Both number cells edit 0..128: a bank, or a program + 1 (0 every program).
constexpr int CellMaximum = 128;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// Blanks at the ends and letter case do not count. The check for duplicate names and the search
// for a play device share this rule, so two devices that Test could confuse are refused when they
// are named.
bool SameName(const std::string& a, const std::string& b) {
    return Q(a).trimmed().compare(Q(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// The number a cell holds, limited to what its editor offers; 0 when it is
// not a number.
int CellNumber(const QTableWidgetItem* item) {
    // A missing cell, an empty one and "abc" all give 0. "200" gives 128 and "-5" gives 0.
    bool ok = false;
    const int value = item ? item->text().trimmed().toInt(&ok) : 0;
    return ok ? std::clamp(value, 0, CellMaximum) : 0;
}

bool FileExists(const std::string& path) {
    // The overload with an error code reports an unreadable path as false where the other one
    // would throw. A directory does not count as a file.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

uint32_t CatalogIndex(const TQVVSTDescription* entry) {
    // A negative index would turn into a huge number in the unsigned cast, so it is raised to 0.
    return static_cast<uint32_t>(std::max(0, VSTCatalog().IndexOf(entry)));
}

// Spin boxes for the number cells; for "File" a text with an ellipsis
// button, which closes the editor and hands over to the form.
class TInstrumentDelegate final : public QStyledItemDelegate {
public:
    explicit TInstrumentDelegate(TFDeviceList& form) : QStyledItemDelegate(&form), FForm(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.column() != ColFile) {
            auto* spin = new QSpinBox(parent);
            spin->setRange(0, CellMaximum);
            spin->setFrame(false);
            return spin;
        }
        auto* editor = new QWidget(parent);
        auto* layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(editor);
        edit->setFrame(false);
        // A plug-in is chosen with the ellipsis only: its address is not typed.
        const TQVDevice* device = FForm.SelectedDevice();
        // The model row is used as the instrument index, which holds as long as the table keeps
        // the device's order.
        const TQVDeviceInstrument* instrument = device ? device->GetInstrument(index.row()) : nullptr;
        edit->setReadOnly(device && device->Kind != 0 && instrument && instrument->VST);
        auto* button = new QToolButton(editor);
        button->setText(QStringLiteral("..."));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // The view gives the focus to the outer widget, and the proxy passes it on so that typing
        // reaches the line edit.
        editor->setFocusProxy(edit);
        // The editor is the context object of this connection, so the connection ends when the
        // editor is destroyed.
        QObject::connect(button, &QToolButton::clicked, editor, [this, editor] {
            // The ellipsis sets the cell itself: the editor goes without writing back.
            const_cast<TInstrumentDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
            FForm.SGInstrumentsEditButtonClick();
        });
        return editor;
    }
    // The spin box is the editor itself, while the line edit is a child of a container. That is
    // why one is cast and the other searched for.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(text.toInt());
        else if (auto* edit = editor->findChild<QLineEdit*>())
            edit->setText(text);
    }
    // Writing to the model raises itemChanged, which carries the value on to the instrument. A
    // read-only line edit writes nothing, so the address of a plug-in is not sent back as if it
    // had been typed.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            model->setData(index, QString::number(spin->value()));
        else if (auto* edit = editor->findChild<QLineEdit*>(); edit && !edit->isReadOnly())
            model->setData(index, edit->text());
    }

private:
    TFDeviceList& FForm;
};

} // namespace

// --- TFDeviceProperties ----------------------------------------------------------------------

TFDeviceProperties::TFDeviceProperties(QWidget* parent) : QDialog(parent) {
    FLDeviceProperties = CreateFormLanguage(this, "FDeviceProperties");
    EName = Named(new QLineEdit(this), "EName");
    CBKind = Named(new QComboBox(this), "CBKind");
    // The kind is shown but can not be changed by the user, neither for a new device nor for an
    // existing one.
    CBKind->setEnabled(false);
    BBOk = Named(new QPushButton(this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton(this), "BBCancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(this), "LName"));
    layout->addWidget(EName);
    layout->addWidget(Named(new QLabel(this), "LKind"));
    layout->addWidget(CBKind);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);

    connect(BBOk, &QPushButton::clicked, this, [this] { BBOkClick(); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The combo box gets no items by hand in this constructor, so its index is chosen after this
    // call, with -1 for a box that is still empty.
    FLDeviceProperties->Loaded();

    // "Sound fonts": the kind of every device made here.
    CBKind->setCurrentIndex(CBKind->count() > 0 ? 0 : -1);
    DialogServices().ApplyFormSkin(this, 0);
    RestoreBounds(*this, DeviceDialogSettings().DevicePropertiesBounds, false);
}

// The place is kept after Cancel as well as after OK.
TFDeviceProperties::~TFDeviceProperties() {
    DeviceDialogSettings().DevicePropertiesBounds = WindowBounds(*this);
}

// A refusal by OnCheck leaves the dialog open with the text in place, so the user can correct the
// name. Without a check any name is accepted.
void TFDeviceProperties::BBOkClick() {
    if (!OnCheck || OnCheck(*this)) accept();
}

// --- TFDeviceList ------------------------------------------------------------------------------

TFDeviceList::TFDeviceList(TQVPlaybackModule& module, std::string userTemplates, QWidget* parent)
    : QDialog(parent), FModule(module), FUserTemplates(std::move(userTemplates)) {
    FLDeviceList = CreateFormLanguage(this, "FDeviceList");

    LVDevices = Named(new QTreeWidget(this), "LVDevices");
    LVDevices->setColumnCount(2);
    LVDevices->setHeaderHidden(true);
    LVDevices->setRootIsDecorated(false);
    LVDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    LVDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SBAddDevice = Named(new QPushButton(this), "SBAddDevice");
    SBDeleteDevice = Named(new QPushButton(this), "SBDeleteDevice");
    SBEditDevice = Named(new QPushButton(this), "SBEditDevice");

    LFonts = Named(new QLabel(this), "LFonts");
    LVstPlugIns = Named(new QLabel(this), "LVstPlugIns");
    SGInstruments = Named(new QTableWidget(0, 3, this), "SGInstruments");
    SGInstruments->setHorizontalHeaderLabels(
        {Q(DeviceListText(dlBank)), Q(DeviceListText(dlTembr)), Q(DeviceListText(dlFile))});
    SGInstruments->verticalHeader()->hide();
    SGInstruments->horizontalHeader()->setStretchLastSection(true);
    SGInstruments->setSelectionMode(QAbstractItemView::SingleSelection);
    SGInstruments->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The table does not take ownership of a delegate. The form owns it through the parent given
    // in its constructor.
    SGInstruments->setItemDelegate(new TInstrumentDelegate(*this));
    SBAddInstrument = Named(new QPushButton(this), "SBAddInstrument");
    SBDeleteInstrument = Named(new QPushButton(this), "SBDeleteInstrument");
    SBTest = Named(new QPushButton(this), "SBTest");
    SBUp = Named(new QPushButton(this), "SBUp");
    SBDown = Named(new QPushButton(this), "SBDown");

    BBDownloadFonts = Named(new QPushButton(this), "BBDownloadFonts");
    BBHelp = Named(new QPushButton(this), "BBHelp");
    BBClose = Named(new QPushButton(this), "BBClose");
    // Enter outside a cell editor therefore closes the dialog.
    BBClose->setDefault(true);

    auto* deviceButtons = new QHBoxLayout;
    for (QPushButton* button : {SBAddDevice, SBDeleteDevice, SBEditDevice}) deviceButtons->addWidget(button);
    auto* left = new QVBoxLayout;
    left->addWidget(LVDevices, 1);
    left->addLayout(deviceButtons);
    auto* instrumentButtons = new QHBoxLayout;
    for (QPushButton* button : {SBAddInstrument, SBDeleteInstrument, SBTest, SBUp, SBDown})
        instrumentButtons->addWidget(button);
    auto* right = new QVBoxLayout;
    right->addWidget(LFonts);
    right->addWidget(LVstPlugIns);
    right->addWidget(SGInstruments, 1);
    right->addLayout(instrumentButtons);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BBDownloadFonts);
    bottom->addStretch(1);
    bottom->addWidget(BBHelp);
    bottom->addWidget(BBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    // Adding, removing or selecting items in code raises this signal too. The flag lets such a
    // sequence finish and then load the table once.
    connect(LVDevices, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FSuppressList) LVDevicesChange();
    });
    // itemChanged is also raised when the code sets a text, a colour or a hint, and those must not
    // be taken for user input.
    connect(SGInstruments, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!FLoadingGrid) SGInstrumentsChangeData(item->row());
    });
    connect(SBAddDevice, &QPushButton::clicked, this, [this] { SBAddDeviceClick(); });
    connect(SBDeleteDevice, &QPushButton::clicked, this, [this] { SBDeleteDeviceClick(); });
    connect(SBEditDevice, &QPushButton::clicked, this, [this] { SBEditDeviceClick(); });
    connect(SBAddInstrument, &QPushButton::clicked, this, [this] { SBAddInstrumentClick(); });
    connect(SBDeleteInstrument, &QPushButton::clicked, this, [this] { SBDeleteInstrumentClick(); });
    connect(SBTest, &QPushButton::clicked, this, [this] { SBTestClick(); });
    connect(SBUp, &QPushButton::clicked, this, [this] { SBUpClick(); });
    connect(SBDown, &QPushButton::clicked, this, [this] { SBDownClick(); });
    connect(BBDownloadFonts, &QPushButton::clicked, this, [this] { BBDownloadFontsClick(); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    connect(BBClose, &QPushButton::clicked, this, [this] { accept(); });
    // Comes before the devices are listed, because AddDeviceItem copies the text of LFonts into
    // the second column.
    FLDeviceList->Loaded();

    Services.ApplyFormSkin(this, 0);
    RestoreBounds(*this, DeviceDialogSettings().DeviceListBounds, true);
    SetDownloadAddress(SoundFontsAddress());

    // Selecting the first item would load the table at once. It is held back so that the explicit
    // calls below do it one time, also when the list is empty.
    FSuppressList = true;
    TQVDevices& devices = FModule.Devices();
    for (int i = 0; i < devices.GetCount(); ++i) AddDeviceItem(devices.GetDevice(i));
    if (LVDevices->topLevelItemCount() > 0) LVDevices->setCurrentItem(LVDevices->topLevelItem(0));
    FSuppressList = false;
    // Remembered before Test can change it, and given back by Finish.
    FOutputDevice = FModule.OutputDevice();
    LoadInstruments(SelectedDevice());
    UpdateButtons();
}

TFDeviceList::~TFDeviceList() {
    // A dialog freed without closing still saves and gives the output back.
    Finish();
}

// The item holds the bare address of the device and does not own it. An item must therefore be
// gone before its device is freed.
TQVDevice* TFDeviceList::SelectedDevice() const {
    const QTreeWidgetItem* item = LVDevices->currentItem();
    return item ? reinterpret_cast<TQVDevice*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

TQVDeviceInstrument* TFDeviceList::CurrentInstrument() const {
    const TQVDevice* device = SelectedDevice();
    return device ? device->GetInstrument(SGInstruments->currentRow()) : nullptr;
}

void TFDeviceList::SetDownloadAddress(const std::string& address) {
    FDownloadAddress = address;
    BBDownloadFonts->setVisible(!address.empty());
}

// The new item is appended, so the tree keeps the order in which devices are added.
void TFDeviceList::AddDeviceItem(TQVDevice* device) {
    auto* item = new QTreeWidgetItem(LVDevices);
    item->setText(0, Q(device->Name()));
    item->setText(1, device->Kind != 0 ? QStringLiteral("VST") : LFonts->text());
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(device)));
    MarkMissingFonts(*item, *device);
}

void TFDeviceList::MarkMissingFonts(QTreeWidgetItem& item, const TQVDevice& device) {
    const std::vector<std::string> missing = device.MissingFontFiles();
    std::string files;
    // Two missing files give "a.sf2", a line break and "b.sf2", with no break in front of the
    // first. The brackets keep the choice apart from the joining.
    for (const std::string& file : missing) files += (files.empty() ? "" : "\n") + file;
    const QString hint = missing.empty() ? QString() : Q(FormatText(DeviceListText(dlFontMissing), {files}));
    for (int column = 0; column < 2; ++column) {
        // Both branches write the hint and the colour, so a device turns back to normal once its
        // last missing file is replaced or removed.
        item.setToolTip(column, hint);
        item.setForeground(column, missing.empty() ? LVDevices->palette().text() : QBrush(Qt::red));
    }
}

// Callers may pass an index just outside the list: -1 after deleting the first device selects the
// new first one. An empty list is handled apart, because std::clamp needs a lower bound that is
// not above the upper one.
void TFDeviceList::SelectDeviceItem(int index) {
    const int count = LVDevices->topLevelItemCount();
    LVDevices->setCurrentItem(count > 0 ? LVDevices->topLevelItem(std::clamp(index, 0, count - 1)) : nullptr);
}

void TFDeviceList::LVDevicesChange() {
    LoadInstruments(SelectedDevice());
    UpdateButtons();
}

// `device` has to be the selected device, since ShowInstrumentRow asks SelectedDevice again for
// each row. A `current` beyond either end is moved to the nearest row.
void TFDeviceList::LoadInstruments(TQVDevice* device, int current) {
    FLoadingGrid = true;
    SGInstruments->clearContents();
    const int count = device ? device->GetInstrumentCount() : 0;
    SGInstruments->setRowCount(count);
    for (int row = 0; row < count; ++row) ShowInstrumentRow(row);
    SGInstruments->setEnabled(count > 0);
    if (count > 0) SGInstruments->setCurrentCell(std::clamp(current, 0, count - 1), ColBank);
    // Needed for a device without instruments: no row is drawn then, and a red mark left by the
    // last deleted one would stay.
    if (device && LVDevices->currentItem()) MarkMissingFonts(*LVDevices->currentItem(), *device);
    FLoadingGrid = false;
}

// The row rule: the bank, the program + 1 (0 every program) and, for a
// plug-in, its address, else the file name.
void TFDeviceList::ShowInstrumentRow(int row) {
    const TQVDevice* device = SelectedDevice();
    const TQVDeviceInstrument* instrument = device ? device->GetInstrument(row) : nullptr;
    if (!instrument) return;
    // The old state is kept and restored, because this runs both inside LoadInstruments and alone.
    // Without the flag, setting the bank text of a new row would start SGInstrumentsChangeData
    // while the program cell is still missing, and its 0 would overwrite the program with -1.
    const bool loading = FLoadingGrid;
    FLoadingGrid = true;
    const bool plugIn = device->Kind != 0 && instrument->VST;
    const QString texts[3] = {QString::number(instrument->Bank()), QString::number(instrument->Program() + 1),
                              Q(plugIn ? instrument->VST->Path() : instrument->FileName())};
    for (int column = 0; column < 3; ++column) {
        QTableWidgetItem* item = SGInstruments->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            SGInstruments->setItem(row, column, item);
        }
        item->setText(texts[column]);
    }
    // A SoundFont that is not there shows in red, its hint saying so.
    QTableWidgetItem* file = SGInstruments->item(row, ColFile);
    const bool missing = device->Kind == 0 && TQVDevice::FontFileMissing(*instrument);
    file->setForeground(missing ? QBrush(Qt::red) : SGInstruments->palette().text());
    file->setToolTip(missing ? Q(FormatText(DeviceListText(dlFontMissing), {instrument->FileName()})) : QString());
    // One changed file can alter the mark of the whole device, so the tree item is refreshed along
    // with the row.
    if (QTreeWidgetItem* item = LVDevices->currentItem()) MarkMissingFonts(*item, *device);
    FLoadingGrid = loading;
}

void TFDeviceList::UpdateButtons() {
    const TQVDevice* device = SelectedDevice();
    const int rows = device ? device->GetInstrumentCount() : 0;
    SBDeleteDevice->setEnabled(device != nullptr);
    SBEditDevice->setEnabled(device != nullptr);
    SBAddInstrument->setEnabled(device != nullptr);
    SBDeleteInstrument->setEnabled(rows >= 1);
    SBTest->setEnabled(rows >= 1);
    // Moving needs a second instrument to change places with. The two ends are not disabled here:
    // MoveInstrument ignores a step past them.
    SBUp->setEnabled(rows >= 2);
    SBDown->setEnabled(rows >= 2);
    // At most one of the two headings shows, and neither without a device.
    LFonts->setVisible(device && device->Kind == 0);
    LVstPlugIns->setVisible(device && device->Kind == 1);
}

bool TFDeviceList::CheckNewName(TFDeviceProperties& dialog, const TQVDevice* edited) {
    const std::string name = Trimmed(dialog.EName->text());
    // An empty or blank name is refused without a message, and the dialog stays open.
    if (name.empty()) return false;
    const TQVDevices& devices = FModule.Devices();
    for (int i = 0; i < devices.GetCount(); ++i) {
        const TQVDevice* device = devices.GetDevice(i);
        // `edited` is left out of the comparison, so a device can keep its name or change just its
        // letter case. For a new device it is null and every existing name counts.
        if (device != edited && SameName(device->Name(), name)) {
            Services.Warn(&dialog, DeviceListText(edited ? dlEditCaption : dlAddCaption),
                          FormatText(DeviceListText(dlNameExists), {name}));
            return false;
        }
    }
    return true;
}

// The device is made after the dialog is accepted, so Cancel leaves nothing to undo.
void TFDeviceList::SBAddDeviceClick() {
    TFDeviceProperties dialog(this);
    dialog.OnCheck = [this](TFDeviceProperties& d) { return CheckNewName(d); };
    if (Services.Exec(dialog) != QDialog::Accepted) return;
    // The name is kept without its blanks, as it was checked: play devices
    // and their rows find the device by it.
    TQVDevice* device = FModule.Devices().Add();
    device->SetName(Trimmed(dialog.EName->text()));
    device->Kind = static_cast<uint8_t>(std::max(0, dialog.CBKind->currentIndex()));
    AddDeviceItem(device);
    // Signals are not held back here, so selecting the new last item also loads its empty table
    // and sets the buttons.
    SelectDeviceItem(LVDevices->topLevelItemCount() - 1);
}

void TFDeviceList::SBEditDeviceClick() {
    TQVDevice* device = SelectedDevice();
    if (!device) return;
    TFDeviceProperties dialog(this);
    dialog.EName->setText(Q(device->Name()));
    // A kind other than 0 or 1 has no entry and shows as no choice. The kind is not written back
    // after OK.
    dialog.CBKind->setCurrentIndex(device->Kind <= 1 ? device->Kind : -1);
    // Another device's name would make the play devices find the wrong one.
    dialog.OnCheck = [this, device](TFDeviceProperties& d) { return CheckNewName(d, device); };
    if (Services.Exec(dialog) != QDialog::Accepted) return;
    device->SetName(Trimmed(dialog.EName->text()));
    LVDevices->currentItem()->setText(0, Q(device->Name()));
}

void TFDeviceList::SBDeleteDeviceClick() {
    TQVDevice* device = SelectedDevice();
    if (!device) return;
    if (!Services.Ask(this, DeviceListText(dlDeleteCaption),
                      FormatText(DeviceListText(dlDeleteDevice), {device->Name()})))
        return;
    // The order matters: the tree item goes first, so that no item points to a freed device, then
    // the device, then the neighbour is selected. The signals in between are held back and the
    // table is loaded once at the end. Deleting index 3 selects 2, and deleting index 0 selects
    // the new first device.
    const int index = LVDevices->indexOfTopLevelItem(LVDevices->currentItem());
    FSuppressList = true;
    delete LVDevices->takeTopLevelItem(index);
    FModule.Devices().Remove(device); // freed here
    SelectDeviceItem(index - 1);
    FSuppressList = false;
    LoadInstruments(SelectedDevice());
    UpdateButtons();
}

// The plug-in or file is chosen before the instrument is added, so leaving the chooser without a
// choice adds no blank row.
void TFDeviceList::SBAddInstrumentClick() {
    TQVDevice* device = SelectedDevice();
    if (!device) return;
    if (device->Kind != 0) {
        TQVVSTDescription* entry = Services.SelectPlugIn(this, nullptr);
        if (!entry) return;
        TQVDeviceInstrument* instrument = device->AddInstrument();
        instrument->VST = entry;
        instrument->VSTIndex = CatalogIndex(entry);
        // For a plug-in the file name field keeps the display name, while the table shows the path
        // from the catalogue entry.
        instrument->SetFileName(entry->Name());
    } else {
        const std::string file = Services.ChooseSoundFont(this, std::string());
        if (!FileExists(file)) return;
        device->AddInstrument()->SetFileName(file);
    }
    // The new instrument is the last one, so its row becomes current.
    LoadInstruments(device, device->GetInstrumentCount() - 1);
    UpdateButtons();
}

void TFDeviceList::SBDeleteInstrumentClick() {
    TQVDevice* device = SelectedDevice();
    TQVDeviceInstrument* instrument = CurrentInstrument();
    if (!instrument) return;
    // The row and the question's text are taken before the removal, because the instrument pointer
    // is invalid afterwards. The row above becomes current, or the first one again after row 0.
    const int row = SGInstruments->currentRow();
    const QTableWidgetItem* file = SGInstruments->item(row, ColFile);
    const std::string text =
        FormatText(DeviceListText(dlDeleteInstrument), {file ? file->text().toStdString() : std::string()});
    if (!Services.Ask(this, DeviceListText(dlDeleteCaption), text)) return;
    device->RemoveInstrument(instrument); // freed here
    LoadInstruments(device, row == 0 ? 0 : row - 1);
    UpdateButtons();
}

// Reads the whole row back, whichever cell was edited. A program cell of 1 becomes program 0, and
// 0 becomes -1 for every program.
void TFDeviceList::SGInstrumentsChangeData(int row) {
    TQVDevice* device = SelectedDevice();
    TQVDeviceInstrument* instrument = device ? device->GetInstrument(row) : nullptr;
    if (!instrument) return;
    instrument->SetBank(static_cast<uint32_t>(CellNumber(SGInstruments->item(row, ColBank))));
    instrument->SetProgram(CellNumber(SGInstruments->item(row, ColTembr)) - 1);
    // A plug-in's cell shows its address, not the display name FileName keeps.
    if (!(device->Kind != 0 && instrument->VST)) {
        const QTableWidgetItem* file = SGInstruments->item(row, ColFile);
        instrument->SetFileName(file ? file->text().toStdString() : std::string());
    }
    // Drawing the row again shows what was really stored: "200" typed as a bank turns into 128,
    // and "abc" into 0.
    ShowInstrumentRow(row);
}

void TFDeviceList::ChoosePlugIn(TQVDeviceInstrument& instrument, TQVDeviceInstrument* current) {
    TQVVSTDescription* entry = Services.SelectPlugIn(this, current ? current->VST : nullptr);
    // No choice leaves the instrument as it was.
    if (!entry) return;
    if (instrument.VST != entry) {
        instrument.VST = entry;
        instrument.VSTIndex = CatalogIndex(entry);
        // The plug-in has no setter of its own: the device is told here.
        if (TQVDevice* device = SelectedDevice()) device->InstrumentChanged();
    }
    instrument.SetFileName(entry->Name());
}

// Started by the ellipsis button after its editor has closed, so the new value is shown by
// redrawing the row and not through the model.
void TFDeviceList::SGInstrumentsEditButtonClick() {
    TQVDevice* device = SelectedDevice();
    TQVDeviceInstrument* instrument = CurrentInstrument();
    if (!instrument) return;
    const int row = SGInstruments->currentRow();
    if (device->Kind != 0) {
        ChoosePlugIn(*instrument, instrument);
    } else {
        const std::string file = Services.ChooseSoundFont(this, instrument->FileName());
        // An empty answer or a file that does not exist keeps the old file name.
        if (!FileExists(file)) return;
        instrument->SetFileName(file);
    }
    ShowInstrumentRow(row);
}

// From row 2 a step of -1 has target 1. Both rows are drawn again and the current cell follows to
// row 1, so repeated clicks carry the same instrument on.
void TFDeviceList::MoveInstrument(int delta) {
    TQVDevice* device = SelectedDevice();
    if (!device) return;
    const int row = SGInstruments->currentRow();
    const int target = row + delta;
    if (row < 0 || target < 0 || target >= device->GetInstrumentCount()) return;
    if (delta < 0)
        device->MoveInstrumentUp(row);
    else
        device->MoveInstrumentDown(row);
    ShowInstrumentRow(row);
    ShowInstrumentRow(target);
    // The current column is kept, and -1 for no column becomes 0.
    SGInstruments->setCurrentCell(target, std::max(0, SGInstruments->currentColumn()));
}

void TFDeviceList::SBUpClick() {
    MoveInstrument(-1);
}

void TFDeviceList::SBDownClick() {
    MoveInstrument(1);
}

void TFDeviceList::SBTestClick() {
    const TQVDevice* device = SelectedDevice();
    const TQVDeviceInstrument* instrument = CurrentInstrument();
    if (!instrument) return;
    // The play device that plays this device is the one named like it; a
    // device added in this dialog gets its play device first.
    TQVPlayDevices& playDevices = FModule.PlayDevices();
    const auto find = [&] {
        for (int i = 0; i < playDevices.GetCount(); ++i)
            if (SameName(playDevices.GetPlayDevice(i)->Name, device->Name())) return i;
        return -1;
    };
    int index = find();
    if (index < 0) {
        // The search is repeated because synchronizing can change the list, and with it the index.
        FModule.SynchronizePlayDevices();
        index = find();
    }
    if (index < 0) return;
    // Closed first, so that the rows open again with the instruments as edited.
    FModule.ClosePlayDevice();
    // This choice lasts beyond the test note. The earlier output device comes back when the dialog
    // finishes.
    FModule.SetOutputDevice(index);
    if (FModule.OutputDevice() != index) return; // not one of the choices: nothing sounds elsewhere
    // A device that cannot sound says why instead of a silent note.
    std::string failure;
    if (!FModule.OpenOutput(failure)) {
        Services.Warn(this, windowTitle().toStdString(), failure);
        return;
    }
    const uint32_t bank = instrument->Bank();
    FModule.PlayShort(0xB0, 0, static_cast<uint8_t>(bank & 0xFF), -1, 0);
    FModule.PlayShort(0xB0, 32, static_cast<uint8_t>((bank >> 8) & 0xFF), -1, 0);
    // Program -1 stands for every program, so there is no single one to send and the channel keeps
    // its own.
    if (instrument->Program() >= 0) FModule.PlayShort(0xC0, static_cast<uint8_t>(instrument->Program()), 0, -1, 0);
    FModule.PlayPreviewNote(0, 64, 255, true, 64);
}

void TFDeviceList::BBDownloadFontsClick() {
    // Strict parsing rejects a malformed address where the tolerant mode would repair it. QUrl
    // gives the scheme in lower case, so "HTTP" passes the comparison too. An empty address has no
    // host and opens nothing.
    const QUrl url(Q(FDownloadAddress), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    Services.OpenUrl(url);
}

void TFDeviceList::BBHelpClick() {
    Services.ShowHelpTopic("Devices");
}

void TFDeviceList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        BBHelpClick();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

// Accept, reject, Esc and the window's close button all lead here. Finish runs first, while the
// window is still there as the parent of a possible warning.
void TFDeviceList::done(int result) {
    Finish();
    QDialog::done(result);
}

void TFDeviceList::Finish() {
    // A closed dialog is finished again by its destructor, and the flag makes that second call do
    // nothing. It is set before the work, so a warning shown below can not start it anew.
    if (FClosed) return;
    FClosed = true;
    TQVDevices& devices = FModule.Devices();
    if (devices.Modified) {
        // An exception must not leave this method: it can run from the destructor, where that
        // would end the program. A failed save also does not prevent the output device from being
        // restored.
        try {
            devices.Save(FUserTemplates);
        } catch (const std::exception& error) {
            // The list stays modified: the next close tries again.
            Services.Warn(this, windowTitle().toStdString(), error.what());
        }
    }
    FModule.SetOutputDevice(FOutputDevice);
}

} // namespace qv
