/*
 * Turns the instruments behind an output device into a tree of rows and hands back the number of
 * the row the user picks. FillList writes the rows once while the dialog is built, and FNumbers
 * keeps the number behind each node, so the later lookups go by node and not by caption. The
 * selection is the view's current node together with FNothingSelected, a flag that covers a
 * requested program with no row. OK, Enter and a double click meet in Choose. The bank word
 * travels separately through the check boxes and spin boxes, and Test reads the same controls as
 * the final answer.
 */
#include "playback/dialogs/choosetembr.h"

#include "controls/globals/nametables.h"
#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "playback/devices/device.h"
#include "playback/devices/playdevices.h"
#include "playback/transport/playbackmodule.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* Section = "FChooseTembr";
// Row markers share one number space with the programs, so they must stay outside 0..127. SetTembr
// searches 0..254 and so can not land on a group row by its number.
constexpr int GroupNumber = 255;
constexpr int NoneNumber = -1;

// The own device the output play device's first row names; nil for a
// MIDI-out port or no row at all.
TQVDevice* OwnOutputDevice(TQVPlaybackModule* module) {
    if (!module) return nullptr;
    TQVPlayDevice* playDevice = module->PlayDevices().GetPlayDevice(module->OutputDevice());
    TQVRealDevice* row = playDevice ? playDevice->GetRow(0) : nullptr;
    if (!row) return nullptr;
    return module->Devices().GetDevice(row->DeviceIndex());
}

// Backslashes become slashes first, because QFileInfo splits on a backslash on Windows alone. Just
// the last extension is dropped: "C:\Fonts\Grand.v2.sf2" gives "Grand.v2".
QString SoundFontTitle(const std::string& path) {
    QString name = QString::fromStdString(path);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).completeBaseName();
}

// Enter and a double click on the list choose.
class TChooseFilter final : public QObject {
public:
    // The dialog is the parent, so the filter is freed with it and the reference can not outlive
    // its target.
    explicit TChooseFilter(TFChooseTembr& dialog) : QObject(&dialog), FDialog(dialog) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            FDialog.Choose();
            return true;
        }
        // Returning true keeps the key from the list, which could otherwise act on Enter itself
        // before the dialog saw it.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FDialog.Choose();
                return true;
            }
        }
        return false;
    }

private:
    TFChooseTembr& FDialog;
};

} // namespace

TQVChooseTembrContext& ChooseTembrContext() {
    static TQVChooseTembrContext context;
    return context;
}

// The module is copied from the context here, so a later change of the context does not reach an
// open dialog. The none row comes after Build because it is inserted above rows that FillList has
// already made.
TFChooseTembr::TFChooseTembr(bool withNone, QWidget* parent)
    : QDialog(parent), FModule(ChooseTembrContext().Module), FUseContext(true) {
    Build();
    if (withNone) SetNoneEntry(true);
}

// FUseContext stays false on this path, so the window place is neither read nor written.
TFChooseTembr::TFChooseTembr(TQVPlaybackModule* module, QWidget* parent) : QDialog(parent), FModule(module) {
    Build();
}

// Runs after OK and Cancel alike, so the place is stored whatever the user decided.
TFChooseTembr::~TFChooseTembr() {
    if (FUseContext && ChooseTembrContext().WriteBounds) ChooseTembrContext().WriteBounds(WindowBounds(*this));
}

void TFChooseTembr::Build() {
    setObjectName(Section);
    setWindowTitle("MIDI instruments");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);

    CVInstruments = Named(new TECPropertyView(this), "CVInstruments");
    CVInstruments->SetColCount(2);
    CVInstruments->SetColumnCount(2);
    CVInstruments->SetFixedRows(0);
    CVInstruments->SetDefaultRowHeight(18);
    CVInstruments->SetColWidth(0, 230);
    CVInstruments->SetColWidth(1, 90);
    for (int c = 0; c < 2; ++c) CVInstruments->Column(c)->SetEditStyle(esReadOnly);
    // Moving to a cell ends the "nothing selected" state that SetTembr may have set. Without this,
    // a row the user picks after a failed preset would still count as none.
    CVInstruments->OnSelectCell = [this](TECPropertyView&, int, int, bool&) { FNothingSelected = false; };

    FBank = new QWidget(this);
    CBBankMSB = Named(new QCheckBox("Bank Select MSB", FBank), "CBBankMSB");
    EBankMSB = Named(new QSpinBox(FBank), "EBankMSB");
    CBBankLSB = Named(new QCheckBox("Bank Select LSB", FBank), "CBBankLSB");
    EBankLSB = Named(new QSpinBox(FBank), "EBankLSB");
    auto* bankGrid = new QGridLayout(FBank);
    bankGrid->setContentsMargins(0, 0, 0, 0);
    bankGrid->addWidget(CBBankMSB, 0, 0);
    bankGrid->addWidget(EBankMSB, 0, 1);
    bankGrid->addWidget(CBBankLSB, 1, 0);
    bankGrid->addWidget(EBankLSB, 1, 1);
    for (auto [box, edit] : {std::pair{CBBankMSB, EBankMSB}, std::pair{CBBankLSB, EBankLSB}}) {
        // Seven bits, the range of a MIDI data byte and the width GetBank packs for each half.
        edit->setRange(0, 127);
        // A value other than 0, typed or stepped, ticks its box.
        connect(edit, &QSpinBox::valueChanged, box, [box](int value) {
            if (value != 0) box->setChecked(true);
        });
    }
    // Hidden until SetBank is called. A caller that wants no bank leaves both boxes unticked, so
    // GetBank gives 0 and Test sends no bank select.
    FBank->hide();

    BBOk = Named(new QPushButton("&OK", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBTest = Named(new QPushButton("Test", this), "BBTest");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");
    BBHelp->hide();
    connect(BBOk, &QPushButton::clicked, this, [this] { Choose(); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBTest, &QPushButton::clicked, this, [this] { BBTestClick(); });
    connect(BBHelp, &QPushButton::clicked, this, [this] { BBHelpClick(); });
    auto* filter = new TChooseFilter(*this);
    CVInstruments->installEventFilter(filter);
    // Mouse events arrive at the viewport and key events at the view itself, so the filter has to
    // sit on both.
    CVInstruments->viewport()->installEventFilter(filter);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBTest);
    buttons->addWidget(BBHelp);
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FBank);
    layout->addWidget(CVInstruments, 1);
    layout->addLayout(buttons);
    resize(360, 420);

    FillList();
    language->Loaded();
    Services.ApplyFormSkin(this, 0);
    if (FUseContext && ChooseTembrContext().ReadBounds)
        RestoreBounds(*this, ChooseTembrContext().ReadBounds(), false);
}

// The caption goes in with the node and the source becomes value 0. Registering the node in
// FNumbers is what makes it findable, since RowNumber reports 0 for a node that is not in the map.
// The node is returned so that it can serve as a parent.
TECPropertyNode* TFChooseTembr::AddRow(TECPropertyNode* parent, const QString& caption, const QString& source,
                                       int number, bool bold) {
    TECPropertyNode* node = CVInstruments->AddNode(parent, caption, esReadOnly, nullptr);
    node->SetValue(0, source);
    if (bold) {
        TQVFont font = node->Font();
        font.Bold = true;
        node->SetFont(font);
    }
    FNumbers[node] = number;
    return node;
}

void TFChooseTembr::AddGroups(const std::function<bool(int program)>& listed) {
    const auto& families = InstrumentFamilies();
    const QString source = QStringLiteral("MIDI");
    for (int group = 0; group < 16; ++group) {
        TECPropertyNode* node = AddRow(nullptr, QString::fromLatin1(families[static_cast<size_t>(group)]), QString(),
                                       GroupNumber, true);
        // Group 4 covers programs 32..39. Their captions count from 1, "33." to "40.", while the
        // number stored with each row stays zero-based. The group row is added even when `listed`
        // refuses all eight.
        for (int program = group * 8; program < group * 8 + 8; ++program) {
            if (!listed(program)) continue;
            AddRow(node, QStringLiteral("%1.%2").arg(program + 1).arg(QString::fromStdString(InstrumentName(program))),
                   source, program, false);
        }
    }
}

void TFChooseTembr::FillList() {
    CVInstruments->BeginUpdate();
    const TQVDevice* device = OwnOutputDevice(FModule);
    FGeneralMidiOnly = device == nullptr;
    if (!device) {
        AddGroups([](int) { return true; });
    } else {
        const QString source = QString::fromStdString(device->Name());
        for (int i = 0; i < device->GetInstrumentCount(); ++i) {
            const TQVDeviceInstrument* instrument = device->GetInstrument(i);
            // A negative program names no single program to choose, and a row carrying -1 would be
            // mistaken for the none row.
            if (!instrument || instrument->Program() < 0) continue;
            AddRow(nullptr,
                   QStringLiteral("%1.%2").arg(instrument->Program()).arg(SoundFontTitle(instrument->FileName())),
                   source, instrument->Program(), false);
        }
        // A program the device answers with an instrument is left out of its group, so a group can
        // end up with no children. GetTembr and Choose treat that case separately.
        AddGroups([device](int program) { return device->FindInstrumentByProgram(program) == nullptr; });
    }
    CVInstruments->EndUpdate();
}

int TFChooseTembr::RowNumber(const TECPropertyNode* node) const {
    const auto found = FNumbers.find(node);
    return found == FNumbers.end() ? 0 : found->second;
}

// The view may still have a current node after SetTembr found no match, so the flag decides first.
TECPropertyNode* TFChooseTembr::SelectedRow() const {
    return FNothingSelected ? nullptr : CVInstruments->GetCurrentNode();
}

// Safe to repeat with the same argument, since a second none row is not added. The none row is
// top-level, so children need no search.
void TFChooseTembr::SetNoneEntry(bool show) {
    TECPropertyNode* none = nullptr;
    for (int i = 0; i < CVInstruments->GetNodeCount(); ++i)
        if (RowNumber(CVInstruments->GetNode(i)) == NoneNumber) none = CVInstruments->GetNode(i);
    if (show && !none) {
        TECPropertyNode* node = CVInstruments->InsertNode(0, nullptr, QString::fromStdString(LanguageString(Section, 0)),
                                                          esReadOnly, nullptr);
        FNumbers[node] = NoneNumber;
    } else if (!show && none) {
        // The entry goes before the node is freed: a later node could get the same address and
        // inherit the number -1.
        FNumbers.erase(none);
        delete none;
    }
}

// The search takes top-level rows in order, each followed by its children, so a device's own
// instrument is met before the groups. SetTembr(-1) takes the first row, which is the none row
// when there is one. SetTembr(200) on the General MIDI list finds nothing, and GetTembr then
// returns 0.
void TFChooseTembr::SetTembr(int program) {
    TECPropertyNode* found = nullptr;
    if (program >= 0 && program <= 254) {
        for (int i = 0; i < CVInstruments->GetNodeCount() && !found; ++i) {
            TECPropertyNode* node = CVInstruments->GetNode(i);
            if (RowNumber(node) == program) found = node;
            for (int c = 0; c < node->GetCount() && !found; ++c)
                if (RowNumber(node->GetItem(c)) == program) found = node->GetItem(c);
        }
    } else if (CVInstruments->GetNodeCount() > 0) {
        found = CVInstruments->GetNode(0);
    }
    if (found) CVInstruments->SelectNode(found);
    // Set after SelectNode, because selecting can run OnSelectCell, which clears the flag.
    FNothingSelected = found == nullptr;
}

int TFChooseTembr::GetTembr() const {
    const TECPropertyNode* node = SelectedRow();
    if (!node) return 0;
    const int number = RowNumber(node);
    if (number != GroupNumber) return number;
    // A group stands for its first program; an empty one for nothing.
    return node->GetCount() > 0 ? RowNumber(node->GetItem(0)) : NoneNumber;
}

// Bits 15 and 7 say whether each half is used, and the seven bits below each hold its value. For
// 0x8182 both boxes are ticked, with MSB 1 and LSB 2.
void TFChooseTembr::SetBank(int word) {
    FBank->show();
    const bool msb = (word & 0x8000) != 0;
    const bool lsb = (word & 0x80) != 0;
    CBBankMSB->setChecked(msb);
    CBBankLSB->setChecked(lsb);
    EBankMSB->setValue((word >> 8) & 0x7F);
    EBankLSB->setValue(word & 0x7F);
}

// The reverse of SetBank: MSB 1 gives 0x8100 and LSB 2 gives 0x82, together 0x8182. An unticked
// half adds nothing, whatever its spin box shows. The shift binds tighter than the OR, so the flag
// bit is not moved.
int TFChooseTembr::GetBank() const {
    int word = 0;
    if (CBBankMSB->isChecked()) word |= 0x8000 | (EBankMSB->value() & 0x7F) << 8;
    if (CBBankLSB->isChecked()) word |= 0x80 | (EBankLSB->value() & 0x7F);
    return word;
}

void TFChooseTembr::BBTestClick() {
    if (!FModule) return;
    // Without an output the user is told why, once for the click.
    if (!FModule->OpenOutputOrSay()) return;
    // Controllers 0 and 32 are the two halves of MIDI bank select. They go out before the program
    // change, because a receiver applies the bank with the next program change.
    if (CBBankMSB->isChecked()) FModule->PlayShort(0xB0, 0, static_cast<uint8_t>(EBankMSB->value()), -1, 0);
    if (CBBankLSB->isChecked()) FModule->PlayShort(0xB0, 32, static_cast<uint8_t>(EBankLSB->value()), -1, 0);
    const int program = GetTembr();
    // Only a real program is sent: the none row and an empty group keep
    // the channel's program.
    if (program >= 0 && program <= 127) FModule->PlayShort(0xC0, static_cast<uint8_t>(program), 0, -1, 0);
    // These programs are previewed at 40 in place of 64, which is 24 semitones or two octaves
    // lower. The comparison uses the zero-based number.
    const bool low = (program >= 32 && program <= 40) || program == 43 || program == 58;
    FModule->PlayPreviewNote(0, low ? 40 : 64, 255, true, 64);
}

void TFChooseTembr::BBHelpClick() { Services.ShowHelpTopic("ChooseTembr"); }

// An empty group has no program to return, so the dialog stays open. With no row selected it still
// closes with OK, and the caller reads 0.
void TFChooseTembr::Choose() {
    const TECPropertyNode* node = SelectedRow();
    if (node && RowNumber(node) == GroupNumber && node->GetCount() == 0) return;
    accept();
}

// Enter is taken here too, for the times when the focus is outside the list and the event filter
// does not see the key.
void TFChooseTembr::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F1: BBHelpClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return;
    default: QDialog::keyPressEvent(event); // Esc cancels
    }
}

} // namespace qv
