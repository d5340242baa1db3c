/*
 * Builds a modal dialog that holds one measure's settings and exchanges them through getter and
 * setter pairs, without touching a score. Each setter writes its controls and ends in
 * UpdateControls, which sets the enabled states from the boxes and the beaming buttons, and user
 * clicks on the controls with dependents lead to the same method. The getters decode the controls
 * on demand, so no second copy of the values exists. The constructor creates the controls before
 * any setter runs, because the setters and UpdateControls use them unchecked.
 */
#include "editor/setup/measureproperties.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/imagelist.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/painters/painters.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Serves as object name, language section and settings key alike.
constexpr const char* Section = MeasurePropertiesSection;
constexpr int JoinGroup = 1;

// The range set here is what the setters rely on: QSpinBox pulls an outlying setValue to the
// nearest limit, so a beat count of 200 would show as 128.
QSpinBox* ArrowField(QWidget* parent, const char* name, int low, int high) {
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(low, high);
    // Changed by its arrows only.
    if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
    return spin;
}

} // namespace

// The controls must exist and carry their names before the language object's Loaded runs. The two
// setters then give a defined start: no time signature and the "do not beam" button down.
TFMeasureProperties::TFMeasureProperties(TQVSettingsStore* store, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setObjectName(Section);
    setWindowTitle("Measure properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    // Needed before the first paint, since the beaming buttons' draw handlers dereference FImages.
    FImages = painters::MakeButtonImages(this).release();
    CreateControls();
    language->Loaded();
    ApplyFormSkin(this, 0);
    SetTimeSignature(0);
    SetBeamStyle(0);
    UpdateControls();
}

// Runs after OK and Cancel alike, so the bounds are written either way. The store may be null;
// otherwise it must outlive the dialog.
TFMeasureProperties::~TFMeasureProperties() {
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

// Creates the controls first, then the layouts, and connects the boxes last, because
// UpdateControls dereferences controls from both columns.
void TFMeasureProperties::CreateControls() {
    auto check = [this](const char* name, const char* text) { return Named(new QCheckBox(text, this), name); };
    auto label = [this](const char* name, const char* text) { return Named(new QLabel(text, this), name); };
    CBSizeActive = check("CBSizeActive", "Time Signature ");
    LNoteCount = label("LNoteCount", "Note count");
    UDNoteCount = ArrowField(this, "UDNoteCount", 1, 128);
    LNoteSize = label("LNoteSize", "Size");
    CBNoteSize = Named(new QComboBox(this), "CBNoteSize");
    for (const char* size : {"2", "4", "8", "16", "32", "64"}) CBNoteSize->addItem(size);
    CBLineBreak = check("CBLineBreak", "Staff break");
    CBPageBreak = check("CBPageBreak", "Page break");
    LEmptyPages = label("LEmptyPages", "Empty pages after break");
    UDEmptyPages = ArrowField(this, "UDEmptyPages", 0, 100);
    CBJoinActive = check("CBJoinActive", "Beaming note style ");
    // Makes one beaming button. All four get the same group index, and kind selects the picture;
    // kinds 0 to 2 equal the codes BeamStyle returns.
    auto join = [this](const char* name, int kind) {
        auto* button = Named(new TECCharButton(this), name);
        button->SetGroupIndex(JoinGroup);
        button->SetCustomDraw(true);
        button->setFixedSize(32, 32);
        // isEnabled() here is the dialog's state, not the button's, because the lambda captures
        // the dialog.
        button->OnDrawCharButton = [this, kind](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
            painters::DrawBarUnionButton(sender, canvas, rect, kind, 0, *FImages, isEnabled());
        };
        button->OnClick = [this](TECCharButton&) { UpdateControls(); };
        return button;
    };
    CBJoinNone = join("CBJoinNone", 0);
    CBJoinFull = join("CBJoinFull", 1);
    CBJoinSize = join("CBJoinSize", 2);
    CBJoinCustom = join("CBJoinCustom", 3);
    LJoinNone = label("LJoinNone", "Do not beam");
    LJoinFull = label("LJoinFull", "Beam all notes in one group");
    LJoinSize = label("LJoinSize", "According to time signature");
    LJoinCustom = label("LJoinCustom", "Number of groups");
    UDJoinCount = ArrowField(this, "UDJoinCount", 2, 100);
    CBAlign = check("CBAlign", "Align");
    BBOk = Named(new QPushButton("OK", this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");

    auto* signature = new QGridLayout;
    signature->addWidget(CBSizeActive, 0, 0, 1, 2);
    signature->addWidget(LNoteCount, 1, 0);
    signature->addWidget(UDNoteCount, 1, 1);
    signature->addWidget(LNoteSize, 2, 0);
    signature->addWidget(CBNoteSize, 2, 1);
    signature->addWidget(CBLineBreak, 3, 0, 1, 2);
    signature->addWidget(CBPageBreak, 4, 0, 1, 2);
    signature->addWidget(LEmptyPages, 5, 0);
    signature->addWidget(UDEmptyPages, 5, 1);
    signature->addWidget(CBAlign, 6, 0, 1, 2);
    signature->setRowStretch(7, 1);

    auto* beaming = new QGridLayout;
    beaming->addWidget(CBJoinActive, 0, 0, 1, 3);
    int row = 1;
    for (auto [button, caption] : {std::pair{CBJoinNone, LJoinNone}, {CBJoinFull, LJoinFull},
                                   {CBJoinSize, LJoinSize}, {CBJoinCustom, LJoinCustom}}) {
        beaming->addWidget(button, row, 0);
        beaming->addWidget(caption, row++, 1);
    }
    // After the four buttons row is 5, so row - 1 puts the group count beside "Number of groups"
    // in row 4, and the stretch goes to the empty row below.
    beaming->addWidget(UDJoinCount, row - 1, 2);
    beaming->setRowStretch(row, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(signature);
    body->addSpacing(16);
    body->addLayout(beaming);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BBOk, BBCancel, BBHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);

    // Only these three boxes have dependent controls; the staff break and align boxes enable
    // nothing and need no connection.
    for (QCheckBox* box : {CBSizeActive, CBPageBreak, CBJoinActive})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("MeasureProp"); });
}

// Packs the count into the high byte and the size into the low one: 3 and "4" give 3 * 256 + 4 =
// 772. The largest count, 128, still fits the 16 bits. An empty size box does not convert and
// counts as 4.
uint16_t TFMeasureProperties::TimeSignature() const {
    if (!CBSizeActive->isChecked()) return 0;
    bool ok = false;
    int size = CBNoteSize->currentText().toInt(&ok);
    if (!ok) size = 4;
    return static_cast<uint16_t>((UDNoteCount->value() << 8) | (size & 0xFF));
}

void TFMeasureProperties::SetTimeSignature(uint16_t value) {
    CBSizeActive->setChecked(value != 0);
    // Zero still fills the fields with 4 and "4", so ticking the box later starts from 4/4 instead
    // of leftovers.
    if (value == 0) {
        UDNoteCount->setValue(4);
        CBNoteSize->setCurrentIndex(CBNoteSize->findText("4"));
    } else {
        UDNoteCount->setValue(value >> 8);
        // findText gives -1 for a size not in the list, which leaves the box empty.
        CBNoteSize->setCurrentIndex(CBNoteSize->findText(QString::number(value & 0xFF)));
    }
    // Called outright because toggled is not emitted when the box already had the wanted state.
    UpdateControls();
}

bool TFMeasureProperties::StaffBreak() const { return CBLineBreak->isChecked(); }
void TFMeasureProperties::SetStaffBreak(bool value) {
    CBLineBreak->setChecked(value);
    UpdateControls();
}

// A value of 3 means two empty pages: SetPageBreak shows 2 and this adds the 1 back. Zero is kept
// for "no break", hence the offset.
int TFMeasureProperties::PageBreak() const { return CBPageBreak->isChecked() ? UDEmptyPages->value() + 1 : 0; }
void TFMeasureProperties::SetPageBreak(int value) {
    CBPageBreak->setChecked(value != 0);
    // With 0 the page count keeps its last number, which is only disabled.
    if (value != 0) UDEmptyPages->setValue(value - 1);
    UpdateControls();
}

bool TFMeasureProperties::BeamActive() const { return CBJoinActive->isChecked(); }
void TFMeasureProperties::SetBeamActive(bool value) {
    CBJoinActive->setChecked(value);
    UpdateControls();
}

// Tests the three fixed styles first; whatever remains is the group count plus 1, so 4 groups read
// as 5 and the results from here start at 3.
int TFMeasureProperties::BeamStyle() const {
    if (CBJoinNone->Down()) return 0;
    if (CBJoinFull->Down()) return 1;
    if (CBJoinSize->Down()) return 2;
    return UDJoinCount->value() + 1;
}

// Values outside 0 to 2 select the custom button. 5 sets 4 groups, while a negative value ends at
// the spin control's minimum of 2 groups.
void TFMeasureProperties::SetBeamStyle(int value) {
    TECCharButton* buttons[] = {CBJoinNone, CBJoinFull, CBJoinSize};
    if (value >= 0 && value <= 2) {
        buttons[value]->SetDown(true);
    } else {
        CBJoinCustom->SetDown(true);
        UDJoinCount->setValue(value - 1);
    }
    UpdateControls();
}

bool TFMeasureProperties::Align() const { return CBAlign->isChecked(); }
void TFMeasureProperties::SetAlign(bool value) {
    CBAlign->setChecked(value);
    UpdateControls();
}

// Changes enabled states only, never values, so it can be called from any handler without setting
// off another toggle.
void TFMeasureProperties::UpdateControls() {
    const bool pageBreak = CBPageBreak->isChecked();
    LEmptyPages->setEnabled(pageBreak);
    UDEmptyPages->setEnabled(pageBreak);
    const bool signature = CBSizeActive->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LNoteCount, UDNoteCount, LNoteSize, CBNoteSize})
        w->setEnabled(signature);
    // Beaming unticked disables the captions and the count but not the four buttons; the group
    // count needs both the box and the custom button.
    const bool beaming = CBJoinActive->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LJoinNone, LJoinFull, LJoinSize, LJoinCustom})
        w->setEnabled(beaming);
    UDJoinCount->setEnabled(beaming && CBJoinCustom->Down());
}

// Centres at each show, after the base class has handled the event. The frame rectangle includes
// the title bar, and the available area leaves out task bars, so the whole window is centred in
// the usable space.
void TFMeasureProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen whatever the stored rectangle says.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// F1 ends here; other keys go on to QDialog, which gives Escape and Enter their usual meaning.
void TFMeasureProperties::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic("MeasureProp");
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qv
