// The Modify palette's popups and the page-count dialog (see modifydialogs.h).
#include "editor/tools/modifydialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/imagelist.h"
#include "controls/globals/globals.h"
#include "controls/grids/gridtext.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/painters/painters.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/dialogservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qv {

namespace {

// Builds the palette's small forms in code and turns clicks and edits into callbacks to whoever
// opened them. Two bases settle lifetime: one is a plain popup deleted on closing, the other
// starts as a modeless-neutral dialog and becomes a self-deleting popup when EnterMode gets false.
// Each constructor makes its controls, applies language and skin, and connects the controls' Qt
// signals last, so the starting values report nothing. An opener then chooses the mode, loads
// values through the setters and reads them back through the getters when a callback arrives. Some
// setters do fire the callback, which is what FSuppressChange is for.
constexpr int StyleGroup = 1;
constexpr int BarUnionPopupHeight = 180;
constexpr int AlignMeasurePopupHeight = 172;

// A spin box whose number changes by its arrows only.
QSpinBox* ArrowField(QWidget* parent, const char* name, int low, int high, int value) {
    auto* spin = Named(new QSpinBox(parent), name);
    // The range goes first because setValue clamps to the range in force at that moment.
    spin->setRange(low, high);
    spin->setValue(value);
    // Only the inner edit is made read-only; setReadOnly on the spin box itself would stop the
    // arrows as well.
    if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
    return spin;
}

// A style button of the beaming or alignment pictures.
using TStylePainter = void (*)(TECCharButton&, TQVCanvas&, const QRect&, int, int, const TECImageList&, bool);

// Kind is handed unchanged to Paint and picks the picture. Form is the parent widget, here the
// group box, and not the whole popup.
TECCharButton* StyleButton(QWidget* form, const char* name, int kind, TStylePainter paint,
                           const TECImageList* images) {
    auto* button = Named(new TECCharButton(form), name);
    button->SetGroupIndex(StyleGroup);
    button->SetCustomDraw(true);
    button->setFixedSize(32, 32);
    // The handler keeps plain pointers to Form and the image list, so both must live as long as
    // the button can still be painted. The enabled look follows Form, not the button's own state.
    button->OnDrawCharButton = [form, kind, paint, images](TECCharButton& sender, TQVCanvas& canvas,
                                                         const QRect& rect) {
        paint(sender, canvas, rect, kind, 0, *images, form->isEnabled());
    };
    return button;
}

} // namespace

namespace {

// True once Form, having been the active window, is no longer.
bool LostActivation(const QWidget& form, const QEvent* event, bool& wasActive) {
    // WasActive belongs to the caller and lasts between events. A window that has not yet been
    // active gets false here, so an activation change during opening does not close it; only
    // active followed by inactive gives true.
    if (event->type() != QEvent::ActivationChange) return false;
    if (form.isActiveWindow()) {
        wasActive = true;
        return false;
    }
    return wasActive;
}

// OK (default) and Cancel in a row at the end of Layout.
void AddOkCancel(QDialog* form, QPushButton*& ok, QPushButton*& cancel, QBoxLayout* layout) {
    // Ok and Cancel are references to the caller's members and are filled here. EnterMode uses
    // those members without a null check, so a form must add its buttons before its mode is set.
    ok = Named(new QPushButton("&Ok", form), "BBOk");
    ok->setDefault(true);
    cancel = Named(new QPushButton("Cancel", form), "BBCancel");
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

} // namespace

// --- TQVClosingPopup -----------------------------------------------------------------------

TQVClosingPopup::TQVClosingPopup(QWidget* owner, Qt::WindowFlags flags) : QWidget(owner, flags) {
    // The object frees itself after closing, so an opener that remembers it needs a guarded
    // pointer such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TQVClosingPopup::keyPressEvent(QKeyEvent* event) {
    // QWidget closes on Esc by itself only for Qt::Popup windows; handling the key here covers
    // whatever flags a subclass passes.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TQVClosingPopup::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Closing inside the event handler works because deletion on close is deferred to the event
    // loop, so this object still exists when the handler returns.
    if (LostActivation(*this, event, FWasActive)) close();
}

// --- TQVModifyPopup ------------------------------------------------------------------------

TQVModifyPopup::TQVModifyPopup(QWidget* parent, const char* topic, int popupHeight)
    : QDialog(parent), FTopic(topic), FPopupHeight(popupHeight) {
    // Set in the base constructor because the derived constructors pass this pointer to their
    // style buttons, which keep it for painting.
    FImages = painters::MakeButtonImages(this).release();
}

TQVModifyPopup::~TQVModifyPopup() {
    // Covers a popup destroyed without having been closed, for instance together with its parent.
    // FClosed keeps FOnClose from running a second time.
    if (!FDialog) Closed();
}

void TQVModifyPopup::AddDialogButtons(QBoxLayout* layout) { AddOkCancel(this, BBOk, BBCancel, layout); }

// Choose the mode once, before showing: a later true only sets the flag and brings back neither
// the buttons nor the window flags, and setWindowFlags hides a window that is already visible.
void TQVModifyPopup::EnterMode(bool dialog) {
    FDialog = dialog;
    if (dialog) return;
    BBOk->hide();
    BBCancel->hide();
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(width(), FPopupHeight);
}

void TQVModifyPopup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QRect frame = frameGeometry();
    // The helper gets the frame's place and size, which is why this waits until the form is being
    // shown. It happens in both modes.
    ShowHelperTopics({FTopic}, false, frame.left(), frame.top(), frame.width(), frame.height());
}

// Reached from closeEvent, done and the destructor, often more than once for one closing. The flag
// is set before the callback, so a callback that closes the popup again does not run itself twice.
void TQVModifyPopup::Closed() {
    if (FClosed) return;
    FClosed = true;
    if (FOnClose) FOnClose();
}

void TQVModifyPopup::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // QDialog turns closing a visible dialog into reject, which has already gone through done;
    // this call serves the closings that did not take that way.
    if (event->isAccepted() && !FDialog) Closed();
}

// OK, Cancel and Esc end here. In dialog mode the caller keeps the form and can still read its
// values; a popup reports its closing and frees itself. deleteLater is used because the popup's
// own handlers may still be running, and asking for it twice does no harm.
void TQVModifyPopup::done(int result) {
    QDialog::done(result);
    if (FDialog) return;
    Closed();
    deleteLater();
}

void TQVModifyPopup::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (!FDialog && LostActivation(*this, event, FWasActive)) close();
}

// --- TFHeightTranspose ---------------------------------------------------------------------

TFHeightTranspose::TFHeightTranspose(const TQVTransports* catalog)
    : TQVClosingPopup(nullptr, Qt::Popup), FCatalog(catalog) {
    setObjectName("FHeightTranspose");
    setWindowTitle("Transpose");
    TECFormLanguage* language = CreateFormLanguage(this, "FHeightTranspose");
    LStep = Named(new QLabel("Count", this), "LStep");
    UDPitch = Named(new QSpinBox(this), "UDPitch");
    UDPitch->setRange(-127, 127);
    UDPitch->setValue(0);
    LVNames = Named(new QListWidget(this), "LVNames");
    LVNames->setSelectionMode(QAbstractItemView::SingleSelection);
    LVNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* count = new QHBoxLayout;
    count->addWidget(LStep);
    count->addWidget(UDPitch, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(count);
    layout->addWidget(LVNames, 1);
    language->Loaded();
    ApplyFormSkin(this, 2);
    const int rows = FCatalog ? FCatalog->GetCount() : 0;
    for (int i = 0; i < rows; ++i) {
        // Rows must stay in catalog order, unsorted and unfiltered, because RowShift takes the
        // list row as the catalog index.
        auto* item = new QListWidgetItem(QString::fromStdString(FCatalog->Get(i)->Name), LVNames);
        item->setData(Qt::UserRole, i);
    }
    if (rows > 0) LVNames->setCurrentRow(0);
    resize(240, 280);
    // Connected after the first row is selected and the count is set. The list reports through
    // itemClicked only, so selecting a row in code never calls FOnChanged.
    connect(UDPitch, &QSpinBox::valueChanged, this, [this] { EPitchChange(); });
    connect(LVNames, &QListWidget::itemClicked, this, [this] { LVNamesClick(); });
}

// Call this before SetValue, which uses the direction to choose the row; changing it later does
// not select again.
void TFHeightTranspose::SetDirect(bool direct) { FDirect = direct; }

int TFHeightTranspose::RowShift(int index) const {
    const TQVTransportDescription* entry = FCatalog ? FCatalog->Get(index) : nullptr;
    // Only the first of a row's values counts. A row without values gives 0, so SetValue(0) can
    // select it too.
    if (!entry || entry->Values.empty()) return 0;
    return TranspositionSemitones(entry->Values.front());
}

// If the count changes, the spin box signal calls FOnChanged, so an opener that wants silence sets
// the value before the callback. In reverse mode a value of 3 looks for a row whose shift is -3.
void TFHeightTranspose::SetValue(int value) {
    UDPitch->setValue(value);
    const int wanted = FDirect ? value : -value;
    for (int row = 0; row < LVNames->count(); ++row) {
        if (RowShift(row) != wanted) continue;
        LVNames->setCurrentRow(row);
        LVNames->scrollToItem(LVNames->item(row));
        return;
    }
}

int TFHeightTranspose::GetValue() const { return static_cast<int16_t>(UDPitch->value()); }

void TFHeightTranspose::EPitchChange() {
    // The count goes out as it stands in both directions; only a row's shift changes sign in
    // reverse mode.
    if (FOnChanged) FOnChanged(this, GetValue());
}

void TFHeightTranspose::LVNamesClick() {
    const int row = LVNames->currentRow();
    if (row < 0 || !LVNames->currentItem() || !LVNames->currentItem()->isSelected()) return;
    const int shift = RowShift(row);
    // Reported before closing, while the popup still exists. In reverse mode a row with shift -5
    // reports 5. The count field is left as it was.
    if (FOnChanged) FOnChanged(this, FDirect ? shift : -shift);
    close();
}

// --- TFBarUnion ----------------------------------------------------------------------------

TFBarUnion::TFBarUnion(QWidget* parent) : TQVModifyPopup(parent, "MeasureUnion", BarUnionPopupHeight) {
    setObjectName("FBarUnion");
    setWindowTitle("Beaming note style ");
    TECFormLanguage* language = CreateFormLanguage(this, "FBarUnion");
    CBActive = Named(new QCheckBox("Active", this), "CBActive");
    // The tick is not shown but still holds the state that SetActive and GetActive carry.
    CBActive->hide();
    GBBarUnion = Named(new QGroupBox(" Beaming note ", this), "GBBarUnion");
    CBNone = StyleButton(GBBarUnion, "CBNone", 0, painters::DrawBarUnionButton, FImages);
    CBFull = StyleButton(GBBarUnion, "CBFull", 1, painters::DrawBarUnionButton, FImages);
    CBSize = StyleButton(GBBarUnion, "CBSize", 2, painters::DrawBarUnionButton, FImages);
    CBCustom = StyleButton(GBBarUnion, "CBCustom", 3, painters::DrawBarUnionButton, FImages);
    LNone = Named(new QLabel("Do not beam", GBBarUnion), "LNone");
    LFull = Named(new QLabel("Beam all notes in one group", GBBarUnion), "LFull");
    LSize = Named(new QLabel("According to time signature", GBBarUnion), "LSize");
    LCustom = Named(new QLabel("Number of groups", GBBarUnion), "LCustom");
    // The count starts at 2 because a single group is already style 1, the CBFull button.
    UDUnionCount = ArrowField(GBBarUnion, "UDUnionCount", 2, 100, 2);
    UDUnionCount->setFixedWidth(56);

    auto* grid = new QGridLayout(GBBarUnion);
    grid->setContentsMargins(6, 6, 6, 6);
    int row = 0;
    for (auto [button, caption] :
         {std::pair{CBNone, LNone}, {CBFull, LFull}, {CBSize, LSize}, {CBCustom, LCustom}}) {
        grid->addWidget(button, row, 0);
        grid->addWidget(caption, row++, 1);
        button->OnClick = [this](TECCharButton&) { Changed(); };
    }
    // After the loop row is 4, so row - 1 puts the count in row 3, beside CBCustom.
    grid->addWidget(UDUnionCount, row - 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(CBActive);
    layout->addWidget(GBBarUnion, 1);
    AddDialogButtons(layout);
    language->Loaded();
    ApplyFormSkin(this, 2);
    CBNone->SetDown(true);
    // clicked, unlike toggled, is not sent by setChecked, so SetActive reports nothing. The
    // count's valueChanged below is also sent when SetStyle changes the number.
    connect(CBActive, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(UDUnionCount, &QSpinBox::valueChanged, this, [this] { Changed(); });
    UpdateEnabled();
}

void TFBarUnion::SetDialogMode(bool dialog) {
    EnterMode(dialog);
    UpdateEnabled();
}

bool TFBarUnion::GetActive() const { return CBActive->isChecked(); }
void TFBarUnion::SetActive(bool active) { CBActive->setChecked(active); }

int TFBarUnion::GetStyle() const {
    if (CBNone->Down()) return 0;
    if (CBFull->Down()) return 1;
    if (CBSize->Down()) return 2;
    // With none of the fixed styles down the custom one applies: 4 groups give style 5, and the
    // smallest count, 2, gives 3, just past the fixed codes.
    return UDUnionCount->value() + 1;
}

void TFBarUnion::SetStyle(int style) {
    TECCharButton* const fixed[] = {CBNone, CBFull, CBSize};
    if (style >= 0 && style <= 2) {
        fixed[style]->SetDown(true);
    } else {
        // The button goes down before the count changes, because the count's signal may call
        // FOnChanged and a listener reading GetStyle must already find the custom style. Style 5
        // sets 4 groups; a negative style also lands here and the spin box holds it at 2.
        CBCustom->SetDown(true);
        UDUnionCount->setValue(style - 1);
    }
    UpdateEnabled();
}

void TFBarUnion::UpdateEnabled() {
    // The dialog leaves the count open under every style, yet GetStyle uses it only while none of
    // the three fixed buttons is down.
    const bool count = DialogMode() || CBCustom->Down();
    UDUnionCount->setEnabled(count);
}

void TFBarUnion::Changed() {
    // FSuppressChange silences the callback only; the enabled states are still brought up to date.
    if (!FSuppressChange && FOnChanged) FOnChanged(this);
    UpdateEnabled();
}

// --- TFAlignMeasure ------------------------------------------------------------------------

TFAlignMeasure::TFAlignMeasure(QWidget* parent)
    : TQVModifyPopup(parent, "AlignMeasure", AlignMeasurePopupHeight) {
    setObjectName("FAlignMeasure");
    setWindowTitle("Measures alignment style");
    TECFormLanguage* language = CreateFormLanguage(this, "FAlignMeasure");
    CBActive = Named(new QCheckBox("Active", this), "CBActive");
    CBActive->hide();
    GBNoteInterval = Named(new QGroupBox(" Note spacing ", this), "GBNoteInterval");
    CBEvenly = StyleButton(GBNoteInterval, "CBEvenly", 0, painters::DrawAlignMeasureButton, FImages);
    CBProportional = StyleButton(GBNoteInterval, "CBProportional", 1, painters::DrawAlignMeasureButton, FImages);
    CBPositional = StyleButton(GBNoteInterval, "CBPositional", 2, painters::DrawAlignMeasureButton, FImages);
    FStyleLabels = {Named(new QLabel("Evenly", GBNoteInterval), "LEvenly"),
                    Named(new QLabel("Proportionally", GBNoteInterval), "LProportional"),
                    Named(new QLabel("Position", GBNoteInterval), "LPositional")};
    LNoteInterval = Named(new QLabel("Space between notes (1/512)", GBNoteInterval), "LNoteInterval");
    EAlignValue = Named(new QLineEdit("1", GBNoteInterval), "EAlignValue");
    UDAlignValue = ArrowField(GBNoteInterval, "UDAlignValue", 0, 10000, 0);
    // Just wide enough for the arrows: the number itself is shown and typed in EAlignValue beside
    // it.
    UDAlignValue->setFixedWidth(20);
    LMeasureCount = Named(new QCheckBox("Measure count in system", GBNoteInterval), "LMeasureCount");
    UDMeasureCount = Named(new QSpinBox(GBNoteInterval), "UDMeasureCount");
    UDMeasureCount->setRange(1, 100);
    UDMeasureCount->setValue(1);

    auto* grid = new QGridLayout(GBNoteInterval);
    grid->setContentsMargins(6, 6, 6, 6);
    int column = 0;
    for (TECCharButton* button : {CBEvenly, CBProportional, CBPositional}) {
        grid->addWidget(button, 0, column);
        grid->addWidget(FStyleLabels[column], 1, column);
        // The style buttons and their captions stay hidden, but their down state still holds the
        // style that GetStyle returns and UpdateEnabled tests.
        button->hide();
        FStyleLabels[column]->hide();
        button->OnClick = [this](TECCharButton&) {
            Notify();
            UpdateEnabled();
        };
        ++column;
    }
    grid->addWidget(LNoteInterval, 2, 0, 1, 3);
    auto* value = new QHBoxLayout;
    value->setSpacing(0);
    value->addWidget(EAlignValue, 1);
    value->addWidget(UDAlignValue);
    grid->addLayout(value, 3, 0, 1, 3);
    grid->addWidget(LMeasureCount, 4, 0, 1, 3);
    grid->addWidget(UDMeasureCount, 5, 0, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(CBActive);
    layout->addWidget(GBNoteInterval, 1);
    AddDialogButtons(layout);
    language->Loaded();
    ApplyFormSkin(this, 2);
    CBEvenly->SetDown(true);

    connect(CBActive, &QCheckBox::clicked, this, [this] { Notify(); });
    connect(LMeasureCount, &QCheckBox::clicked, this, [this] { Notify(); });
    // textChanged is also sent for text set in code, so each setText after this point is wrapped
    // in FSuppressChange.
    connect(EAlignValue, &QLineEdit::textChanged, this, [this] { EAlignValueChange(); });
    connect(UDAlignValue, &QSpinBox::valueChanged, this, [this] { UDAlignValueClick(); });
    connect(UDMeasureCount, &QSpinBox::valueChanged, this, [this] { EMeasureCountChange(); });
    UpdateEnabled();
}

void TFAlignMeasure::SetDialogMode(bool dialog) {
    EnterMode(dialog);
    UpdateEnabled();
}

bool TFAlignMeasure::GetActive() const { return CBActive->isChecked(); }
void TFAlignMeasure::SetActive(bool active) {
    CBActive->setChecked(active);
    UpdateEnabled();
}

int TFAlignMeasure::GetStyle() const {
    if (CBPositional->Down()) return 2;
    if (CBProportional->Down()) return 1;
    return 0;
}

// A style outside 0 to 2 leaves the present choice as it is.
void TFAlignMeasure::SetStyle(int style) {
    if (style == 2) CBPositional->SetDown(true);
    if (style == 1) CBProportional->SetDown(true);
    if (style == 0) CBEvenly->SetDown(true);
    UpdateEnabled();
}

void TFAlignMeasure::SetAlignValue(float value) {
    FAlignValue = value;
    const double tenths = std::isfinite(value) ? static_cast<double>(value) : 0.0;
    // One step of the up-down is a hundredth of a millimetre.
    const double steps = std::trunc(tenths * 100 / 10);
    {
        // Without the blocker UDAlignValueClick would replace FAlignValue by the whole step: 3.57
        // tenths would become step 35 and come back as 3.5.
        const QSignalBlocker quiet(UDAlignValue);
        // Clamping to just outside the spin box's range keeps the conversion to int defined for
        // huge values; the spin box then holds the result to 0 to 10000.
        UDAlignValue->setValue(static_cast<int>(std::clamp(steps, -1.0, 10001.0)));
    }
    // The old flag is restored instead of cleared, so a caller that is suppressing changes itself
    // stays silent.
    const bool suppressed = FSuppressChange;
    FSuppressChange = true;
    EAlignValue->setText(FormatLength(tenths / 10));
    FSuppressChange = suppressed;
    UpdateEnabled();
}

int TFAlignMeasure::GetMeasureCount() const { return LMeasureCount->isChecked() ? UDMeasureCount->value() : 0; }

void TFAlignMeasure::SetMeasureCount(int count) {
    {
        // Setting the count is no edit of it: the tick follows Count alone.
        const QSignalBlocker quiet(UDMeasureCount);
        UDMeasureCount->setValue(count);
    }
    // A count of 0 leaves the field at its minimum of 1 with the tick off, and GetMeasureCount
    // then returns 0. setChecked sends no clicked signal, so nothing is reported.
    LMeasureCount->setChecked(count > 0);
    UpdateEnabled();
}

void TFAlignMeasure::UpdateEnabled() {
    const bool proportional = CBProportional->Down();
    for (QWidget* control : std::initializer_list<QWidget*>{LNoteInterval, EAlignValue, UDAlignValue})
        control->setEnabled(proportional);
}

QString TFAlignMeasure::FormatLength(double millimetres) {
    if (!std::isfinite(millimetres)) return QStringLiteral("0mm");
    QLocale locale;
    // ParseLength stops at the first character that is neither digit nor decimal separator, so
    // with grouping an English "1,234.500mm" would read back as 1.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(millimetres, 'f', 3).trimmed() + QStringLiteral("mm");
}

// Reading stops at the unit: "0.350mm" gives 0.35. Text that starts with something else, such as
// "mm" or "-5", has an empty run and reads 0, while "1.2.3" and a lone separator are refused.
bool TFAlignMeasure::ParseLength(const QString& text, QChar separator, double& value) {
    int length = 0;
    int separators = 0;
    for (; length < text.size(); ++length) {
        const QChar c = text[length];
        if (c == separator) {
            ++separators;
        } else if (c < QChar('0') || c > QChar('9')) {
            break;
        }
    }
    if (length == 0) {
        value = 0;
        return true;
    }
    if (separators > 1 || length == separators) return false;
    QString run = text.left(length);
    run.replace(separator, QChar('.'));
    bool ok = false;
    const double read = run.toDouble(&ok);
    if (!ok || !std::isfinite(read)) return false;
    value = read;
    return true;
}

void TFAlignMeasure::Notify() {
    if (!FSuppressChange && FOnChanged) FOnChanged(this);
}

void TFAlignMeasure::EAlignValueChange() {
    if (FSuppressChange) return;
    // Starts from the current value, in millimetres, which ParseLength leaves alone when it
    // refuses the text. "0.5mm" stores 5 tenths; this neither moves the up-down nor calls Notify.
    double millimetres = FAlignValue / 10.0;
    if (ParseLength(EAlignValue->text(), LocaleDecimalSeparator(), millimetres))
        FAlignValue = static_cast<float>(millimetres * 10);
}

void TFAlignMeasure::UDAlignValueClick() {
    // Step 35 is 0.35 mm, stored as 3.5 tenths and shown as "0.350mm".
    const double millimetres = std::round(UDAlignValue->value()) / 100.0;
    FAlignValue = static_cast<float>(millimetres * 10);
    const bool suppressed = FSuppressChange;
    FSuppressChange = true;
    EAlignValue->setText(FormatLength(millimetres));
    FSuppressChange = suppressed;
    // Comes after the flag is restored, so the user's step is reported once, with FAlignValue
    // already new, unless the caller had suppressed changes.
    Notify();
    UpdateEnabled();
}

void TFAlignMeasure::EMeasureCountChange() {
    // Ticked before Notify, since GetMeasureCount returns 0 while the tick is off and a listener
    // would miss the new number.
    LMeasureCount->setChecked(true);
    Notify();
    UpdateEnabled();
}

// --- TFPageCount ---------------------------------------------------------------------------

namespace {
// Serves as object name, language form name and settings section alike, so renaming it also loses
// sight of the stored bounds.
constexpr const char* PageCountSection = "FPageCount";
} // namespace

TFPageCount::TFPageCount(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setObjectName(PageCountSection);
    setWindowTitle("Properties");
    setModal(true);
    TECFormLanguage* language = CreateFormLanguage(this, PageCountSection);
    LCount = Named(new QLabel("Page count", this), "LCount");
    UDCount = Named(new QSpinBox(this), "UDCount");
    UDCount->setRange(0, 20);
    UDCount->setValue(0);
    auto* count = new QHBoxLayout;
    count->addWidget(LCount, 1);
    count->addWidget(UDCount);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(count);
    AddOkCancel(this, BBOk, BBCancel, layout);
    language->Loaded();
    ApplyFormSkin(this, 0);
    // The size must be settled before the frame is centred below.
    adjustSize();
    const std::string stored = FStore ? FStore->ReadRegString(PageCountSection, "Bounds", "") : std::string();
    // With no stored bounds, or no store at all, the dialog is centred on the primary screen's
    // usable area.
    if (!stored.empty()) {
        RestoreBounds(*this, stored, false);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TFPageCount::~TFPageCount() {
    // Saved whenever the dialog is destroyed, after OK and Cancel alike, so the store must outlive
    // the dialog.
    if (FStore) FStore->WriteRegString(PageCountSection, "Bounds", WindowBounds(*this));
}

} // namespace qv
