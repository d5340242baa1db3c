// The time-signature dialog (see timesignature.h).
#include "editor/tools/timesignature.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "editor/palettes/chooserparts.h"
#include "editor/palettes/choosers.h"
#include "editor/tools/valueparts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <array>

namespace qv {

namespace {

// Parallel to BeatTexts: BeatValueIndex searches this table and its result is used as an entry
// number in the lists filled from BeatTexts. A value added or moved in one table must be added or
// moved at the same place in the other.
constexpr std::array<int, 7> BeatValues = {1, 2, 4, 8, 16, 32, 64};
const QStringList BeatTexts = {"1", "2", "4", "8", "16", "32", "64"};
constexpr int FormWidth = 530;
constexpr int FormHeight = 310;
// The left edges of the detail groups within their box.
constexpr std::array<int, 3> GroupLeft = {10, 92, 174};
// Shared by BuildDetail and UpdateControls, which moves CBSize1 sideways and has to keep it at the
// height it was built at.
constexpr int GroupListTop = 96;

// The note shown for a beat value: music-font character and its offsets.
struct TBeatGlyph {
    // Compared by UpdateBeatDisplay with the beat value chosen in CBSize, not with an entry
    // number.
    int Value;
    uint8_t Glyph;
    int X, Y;
};
constexpr std::array<TBeatGlyph, 8> BeatGlyphs = {{{1, 42, 7, -27},
                                                   {2, 43, 6, -18},
                                                   {4, 44, 6, -18},
                                                   {8, 45, 5, -18},
                                                   {16, 46, 5, -18},
                                                   {32, 47, 5, -18},
                                                   {64, 48, 5, -18},
                                                   {128, 49, 5, -18}}};

QFrame* SeparatorLine(QWidget* parent, const char* name, const QRect& place) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(place);
    return line;
}

// Selects an entry without running the list's user handlers.
void SelectEntry(QComboBox* list, int index) { list->setCurrentIndex(index); }

// Raises a flag for the lifetime of a scope and puts back what it was before, not plain false, so
// a setter running inside another guarded scope does not lower the flag too early. While FUpdating
// is up, DeriveGeneralFromDetail does nothing and the radio buttons do not redraw the beat.
struct TUpdating {
    bool& Flag;
    bool Was;
    explicit TUpdating(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
    ~TUpdating() { Flag = Was; }
};

} // namespace

// The -1 for an unlisted value can go straight to SelectEntry, where Qt takes it as clearing the
// choice.
int BeatValueIndex(int value) {
    for (size_t i = 0; i < BeatValues.size(); ++i)
        if (BeatValues[i] == value) return static_cast<int>(i);
    return -1;
}

// Accepts a null list. The 0 for "nothing chosen" must be tested before the result is used as a
// divisor, as DeriveGeneralFromDetail and BBOkClick do.
int BeatValueOf(const QComboBox* list) {
    const int index = list ? list->currentIndex() : -1;
    return index >= 0 && index < list->count() ? list->currentText().toInt() : 0;
}

// Builds the controls with their defaults (general ticked, digits, one group, placement on each
// staff) and ends by bringing the dependent state in line with them. The update steps read
// controls of both the general and the detail part, so they can only run after BuildGeneral and
// BuildDetail.
TFSizeProperties::TFSizeProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFSizeProperties", store, parent) {
    FLanguage = CreateFormLanguage(this, "FSizeProperties");
    setFixedSize(FormWidth, FormHeight);
    BuildGeneral();
    BuildDetail();
    RGPlacement = MakeRadioGroup(this, nullptr, "RGPlacement", " Placement ",
                                 {"on each staff", "on each part", "all composition"});
    RGPlacementBox = qobject_cast<QGroupBox*>(RGPlacement->parent());
    RGPlacementBox->setGeometry(10, 172, 200, 86);
    CheckIndex(RGPlacement, 0);
    RGAlign = MakeRadioGroup(this, nullptr, "RGAlign", " Align ", {"Vertical", "Horizontal", "Diagonal"});
    RGAlignBox = qobject_cast<QGroupBox*>(RGAlign->parent());
    RGAlignBox->setGeometry(220, 172, 140, 86);
    CheckIndex(RGAlign, 0);
    CBInStaff = ValueCheck(this, "CBInStaff", "Placement in staff", QRect(372, 180, 150, 22));
    CBInStaff->setChecked(true);
    OkCancelButtons(this, FormWidth, FormHeight, [this] { BBOkClick(); }, &BBOk, &BBCancel);
    FLanguage->Loaded();
    RestoreFrame();
    FGroupCount = 1;
    // Returns at once with the defaults, because CBGeneral is ticked; it would only count if the
    // dialog started without a general signature.
    DeriveGeneralFromDetail();
    UpdateSymbolButtons();
    UpdateBeatDisplay();
    UpdateControls();
}

TFDuration* TFSizeProperties::DurationChooser() const { return FChooser.data(); }

TFSizeProperties::~TFSizeProperties() {
    // The chooser is created without a parent, so Qt does not delete it with the dialog. The
    // QPointer turns null if the chooser has already gone, which rules out a second delete.
    if (FChooser) delete FChooser.data();
}

// Lets a signal name a single member function and still run it through GuardedStep. Handlers made
// of several calls use GuardedStep directly, so that all their calls form one step.
void TFSizeProperties::Handle(void (TFSizeProperties::*step)()) {
    GuardedStep([this, step] { (this->*step)(); });
}

// BBOkClick uses numbers 0 and 1 for the question about differing lengths, 2 and 3 for the missing
// beat value.
std::string TFSizeProperties::Text(int number, const char* fallback) const {
    return FormText(FLanguage, number, fallback);
}

// Default ticks are set before the signals are connected. In the other order they would run
// handlers that use CBDetail and the group controls, which stay null until BuildDetail.
void TFSizeProperties::BuildGeneral() {
    CBGeneral = ValueCheck(this, "CBGeneral", "General", QRect(10, 8, 200, 22));
    CBGeneral->setChecked(true);
    LNotesCount = ValueLabel(this, "LNotesCount", "Number of beats", QRect(10, 38, 110, 20));
    UDNotes = ValueSpin(this, "UDNotes", 1, 128, 1, QRect(122, 36, 60, 24));
    LSize = ValueLabel(this, "LSize", "Beat duration", QRect(10, 72, 110, 20));
    CBSize = ValueList(this, "CBSize", BeatTexts, QRect(122, 70, 60, 24));
    // Overlaps CBSize on purpose: UpdateBeatDisplay shows one or the other. The glyph and offsets
    // equal the BeatGlyphs entry for a quarter note.
    CBDuration = ValueGlyph(this, "CBDuration", 0, 44, QRect(122, 62, 44, 44), 6, -18, 20);
    CBDuration->SetDropWidth(12);
    CBDuration->setToolTip("Duration");
    CBDuration->OnButtonClick = [this](TECCharButton&) { Handle(&TFSizeProperties::CBDurationButtonClick); };
    CBDuration->OnClick = CBDuration->OnButtonClick;
    CBDot = DotToggle(this, QRect(168, 72, 24, 24));
    CBSymbol1 = ValueGlyph(this, "CBSymbol1", 7, 39, QRect(196, 36, 28, 36), 4, -10, 20);
    CBSymbol2 = ValueGlyph(this, "CBSymbol2", 7, 40, QRect(228, 36, 28, 36), 4, -10, 20);
    // Both symbols may be up at once, which stands for a signature written without a symbol (bits
    // 0-1 of the flags are 0).
    for (TECCharButton* symbol : {CBSymbol1, CBSymbol2}) symbol->SetAllowAllUp(true);
    RBNone = ValueRadio(this, "RBNone", "None", QRect(10, 110, 70, 22));
    RBDigit = ValueRadio(this, "RBDigit", "Digits", QRect(82, 110, 80, 22));
    RBNote = ValueRadio(this, "RBNote", "Note", QRect(164, 110, 70, 22));
    RBDigit->setChecked(true);
    CBSeparator = ValueCheck(this, "CBSeparator", "Separator", QRect(10, 140, 110, 22));
    Shape1 = SeparatorLine(this, "Shape1", QRect(122, 96, 60, 3));

    connect(UDNotes, &QSpinBox::valueChanged, this, [this] { Handle(&TFSizeProperties::UpdateSymbolButtons); });
    connect(CBSize, &QComboBox::activated, this, [this] {
        GuardedStep([this] {
            UpdateSymbolButtons();
            // A choice in the general list overwrites the beat value of all three groups,
            // including those not shown.
            for (QComboBox* list : {CBSize1, CBSize2, CBSize3}) SelectEntry(list, CBSize->currentIndex());
        });
    });
    connect(CBGeneral, &QCheckBox::toggled, this, [this](bool ticked) {
        GuardedStep([this, ticked] {
            // Without a general signature the groups have to supply the beats, so the detail part
            // is switched on before the derivation below. If CBDetail was off, this also runs its
            // own handler.
            if (!ticked) CBDetail->setChecked(true);
            DeriveGeneralFromDetail();
            UpdateSymbolButtons();
            UpdateControls();
        });
    });
    connect(CBSeparator, &QCheckBox::toggled, this, [this] { Handle(&TFSizeProperties::UpdateControls); });
    for (QRadioButton* button : {RBNone, RBDigit, RBNote})
        connect(button, &QRadioButton::toggled, this, [this](bool chosen) {
            // Each change toggles two buttons, the one released and the one chosen; reacting to
            // the chosen one redraws once. During a setter the redraw is left to SetDisplayFlags,
            // which does it at the end.
            if (chosen && !FUpdating) Handle(&TFSizeProperties::UpdateBeatDisplay);
        });
}

// Creates the three groups from parallel arrays of names and member addresses, so index i means
// group i + 1 throughout. Every edit of a count or list goes to DeriveGeneralFromDetail, which
// itself decides whether the general part follows.
void TFSizeProperties::BuildDetail() {
    GBDetail = new QGroupBox(this);
    GBDetail->setObjectName("GBDetail");
    GBDetail->setGeometry(270, 4, 252, 160);
    CBDetail = ValueCheck(GBDetail, "CBDetail", "Detail", QRect(10, 10, 80, 22));
    CBCommon = ValueCheck(GBDetail, "CBCommon", "Common beat duration", QRect(72, 10, 178, 22));
    LNotesCount1 = ValueLabel(GBDetail, "LNotesCount1", "Number of beats", QRect(10, 38, 200, 20));
    const char* counts[] = {"UDNotes1", "UDNotes2", "UDNotes3"};
    const char* lists[] = {"CBSize1", "CBSize2", "CBSize3"};
    const char* shapes[] = {"Shape2", "Shape3", "Shape4"};
    QSpinBox** spins[] = {&UDNotes1, &UDNotes2, &UDNotes3};
    QComboBox** combos[] = {&CBSize1, &CBSize2, &CBSize3};
    QFrame** lines[] = {&Shape2, &Shape3, &Shape4};
    for (int i = 0; i < 3; ++i) {
        *spins[i] = ValueSpin(GBDetail, counts[i], 1, 128, 1, QRect(GroupLeft[i], 62, 56, 24));
        *lines[i] = SeparatorLine(GBDetail, shapes[i], QRect(GroupLeft[i], 89, 56, 3));
        *combos[i] = ValueList(GBDetail, lists[i], BeatTexts, QRect(GroupLeft[i], GroupListTop, 56, 24));
        connect(*spins[i], &QSpinBox::valueChanged, this, [this] { Handle(&TFSizeProperties::DeriveGeneralFromDetail); });
        connect(*combos[i], &QComboBox::activated, this, [this] { Handle(&TFSizeProperties::DeriveGeneralFromDetail); });
    }
    CBPlus1 = new QPushButton("+", GBDetail);
    CBPlus1->setObjectName("CBPlus1");
    CBPlus1->setGeometry(GroupLeft[0] + 60, 62, 20, 24);
    CBPlus2 = new QPushButton("+", GBDetail);
    CBPlus2->setObjectName("CBPlus2");
    CBPlus2->setGeometry(GroupLeft[1] + 60, 62, 20, 24);
    // Shared by the plus buttons and both check boxes, since each of them changes which groups or
    // lists count. The check boxes use toggled, so ticks set by code come here too; the plus
    // buttons use clicked and react to the user alone.
    auto detailClick = [this] {
        GuardedStep([this] {
            DeriveGeneralFromDetail();
            UpdateControls();
        });
    };
    for (QPushButton* plus : {CBPlus1, CBPlus2}) {
        // The pressed state is the stored fact that a further group is wanted: GroupTakesPart
        // reads it, and UpdateControls turns it into the "-" caption.
        plus->setCheckable(true);
        connect(plus, &QPushButton::clicked, this, detailClick);
    }
    connect(CBDetail, &QCheckBox::toggled, this, detailClick);
    connect(CBCommon, &QCheckBox::toggled, this, detailClick);
}

// --- values -------------------------------------------------------------------------------

void TFSizeProperties::SetTimeSignature(int word) {
    TUpdating updating(FUpdating);
    // Example: 0x0304 is split into 3 beats and beat value 4, which is entry 2 of the lists. A
    // beat value not in the table leaves all four lists without a choice.
    UDNotes->setValue((word >> 8) & 0xFF);
    const int index = BeatValueIndex(word & 0xFF);
    for (QComboBox* list : {CBSize, CBSize1, CBSize2, CBSize3}) SelectEntry(list, index);
    // Needed although UDNotes has a handler for it: that one runs only when the count changes, and
    // then before CBSize has its new entry. Selecting entries by code triggers no handler here.
    UpdateSymbolButtons();
}

// 3 beats over 4 give 3 x 256 + 4 = 772, the form SetTimeSignature takes apart.
int TFSizeProperties::GetTimeSignature() const { return UDNotes->value() * 256 + BeatValueOf(CBSize); }

// Example: 0x15 presses CBSymbol1 (1), chooses placement on each part (4) and ticks the common
// beat duration (0x10); with 0x20 clear, the general part is ticked. The guard keeps the toggles
// from deriving a new general signature over the one being loaded.
void TFSizeProperties::SetSignatureFlags(int flags) {
    TUpdating updating(FUpdating);
    CBSymbol1->SetDown((flags & 3) == 1);
    CBSymbol2->SetDown((flags & 3) == 2);
    const int placement = flags & 12;
    CheckIndex(RGPlacement, placement == 4 ? 1 : placement == 8 ? 2 : 0);
    CBCommon->setChecked(flags & 0x10);
    CBGeneral->setChecked(!(flags & 0x20));
    UpdateSymbolButtons();
}

// A symbol button can still be down after the signature has changed, so the symbol is reported
// only for the signatures tested here. With 3/4, for example, bits 0-1 stay 0 whatever the buttons
// show.
int TFSizeProperties::GetSignatureFlags() const {
    const int k = UDNotes->value();
    const int d = BeatValueOf(CBSize);
    int flags = 0;
    if ((k == 4 && d == 4) || (k == 2 && d == 2)) {
        if (CBSymbol1->Down()) flags = 1;
        else if (CBSymbol2->Down()) flags = 2;
    } else if (k == 2 && d == 4 && CBSymbol2->Down()) {
        flags = 2;
    }
    const int placement = CheckedIndex(RGPlacement);
    if (placement == 1) flags |= 4;
    else if (placement == 2) flags |= 8;
    if (CBCommon->isChecked()) flags |= 0x10;
    if (!CBGeneral->isChecked()) flags |= 0x20;
    return flags;
}

void TFSizeProperties::SetDisplayFlags(int flags) {
    TUpdating updating(FUpdating);
    // 0x20 wins when 0x80 is set as well. With neither, the radio choice stays as it is, which is
    // digits in a new dialog.
    if (flags & 0x20) RBNote->setChecked(true);
    else if (flags & 0x80) RBNone->setChecked(true);
    CBDot->SetDown(flags & 0x10);
    // The opener passes 0x40 for a signature inside the staff.
    CBInStaff->setChecked(flags & 0x40);
    CBSeparator->setChecked(flags & 0x08);
    CheckIndex(RGAlign, flags & 3);
    UpdateBeatDisplay();
}

int TFSizeProperties::GetDisplayFlags() const {
    int flags = 0;
    if (RBNone->isChecked()) flags |= 0x80;
    if (RBNote->isChecked()) flags |= 0x20;
    if (CBDot->Down()) flags |= 0x10;
    if (!CBInStaff->isChecked()) flags |= 0x40;
    if (CBSeparator->isChecked()) flags |= 0x08;
    // checkedId() is -1 when no button is chosen, and or-ing that in would set every bit of the
    // result.
    if (RGAlign->checkedId() >= 0) flags |= RGAlign->checkedId();
    return flags;
}

void TFSizeProperties::GetDetail(std::vector<uint8_t>& record) const {
    // Starts from six zero bytes, so groups that take no part, or all of them when CBDetail is
    // off, read as absent without further work.
    record.assign(6, 0);
    if (!CBDetail->isChecked()) return;
    for (int group = 1; group <= 3; ++group) {
        if (!GroupTakesPart(group)) continue;
        const int word = GroupCountSpin(group)->value() * 256 + BeatValueOf(GroupList(group));
        // Low byte first: a second group of 3 beats over 8 gives the word 0x0308, stored as 8 in
        // byte 2 and 3 in byte 3.
        record[static_cast<size_t>(2 * (group - 1))] = static_cast<uint8_t>(word & 0xFF);
        record[static_cast<size_t>(2 * (group - 1) + 1)] = static_cast<uint8_t>(word >> 8);
    }
}

// Does not look at CBDetail; GetDetail and BBOkClick test that before they ask about groups.
bool TFSizeProperties::GroupTakesPart(int group) const {
    return group == 1 || (group == 2 && CBPlus1->isChecked()) || (group == 3 && CBPlus2->isChecked());
}

QSpinBox* TFSizeProperties::GroupCountSpin(int group) const {
    return group == 1 ? UDNotes1 : group == 2 ? UDNotes2 : UDNotes3;
}

QComboBox* TFSizeProperties::GroupList(int group) const {
    return group == 1 ? CBSize1 : group == 2 ? CBSize2 : CBSize3;
}

// --- the derived state --------------------------------------------------------------------

void TFSizeProperties::UpdateSymbolButtons() {
    const bool general = CBGeneral->isChecked();
    const int k = UDNotes->value();
    const int d = BeatValueOf(CBSize);
    CBSymbol1->setEnabled(general && k == 4 && d == 4);
    CBSymbol2->setEnabled(general && ((k == 2 && d == 2) || (k == 4 && d == 4)));
}

void TFSizeProperties::UpdateControls() {
    const bool general = CBGeneral->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{LNotesCount, UDNotes, CBDuration, CBSize, CBDot, CBSymbol1,
                                                            CBSymbol2, LSize, RBDigit, RBNote})
        control->setEnabled(general);
    const bool detail = CBDetail->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{LNotesCount1, CBCommon, UDNotes1, CBSize1, CBPlus1, CBPlus2})
        control->setEnabled(detail);
    // The second plus button counts only while the first is pressed, so the shown groups have no
    // gap.
    FGroupCount = !CBPlus1->isChecked() ? 1 : CBPlus2->isChecked() ? 3 : 2;
    CBPlus1->setText(CBPlus1->isChecked() ? "-" : "+");
    CBPlus2->setText(CBPlus1->isChecked() && CBPlus2->isChecked() ? "-" : "+");
    const bool separator = CBSeparator->isChecked();
    const bool second = detail && FGroupCount > 1;
    const bool third = detail && FGroupCount > 2;
    Shape1->setVisible(separator);
    Shape2->setVisible(separator);
    UDNotes2->setVisible(second);
    CBPlus2->setVisible(second);
    Shape3->setVisible(second && separator);
    UDNotes3->setVisible(third);
    Shape4->setVisible(third && separator);
    if (CBCommon->isChecked()) {
        CBSize2->hide();
        CBSize3->hide();
        // Places the one shared list under the middle of the shown groups: left edge 10 for one
        // group, (10 + 92) / 2 = 51 for two, and 92, below the second group, for three.
        const int left = !second ? GroupLeft[0] : third ? GroupLeft[1] : (GroupLeft[0] + GroupLeft[1]) / 2;
        CBSize1->move(left, GroupListTop);
    } else {
        CBSize1->move(GroupLeft[0], GroupListTop);
        CBSize2->setVisible(second);
        CBSize3->setVisible(third);
    }
}

// Overwrites the general count and beat value with the sum of the groups. It stays out while the
// general part is ticked, because the user then enters it directly, and while a setter is loading
// values.
void TFSizeProperties::DeriveGeneralFromDetail() {
    if (FUpdating || CBGeneral->isChecked()) return;
    if (CBCommon->isChecked()) {
        // With a shared beat value the counts simply add up: 3 + 2 + 2 over 8 becomes 7/8. If the
        // first list has no choice, the general part keeps its old values.
        const int index = CBSize1->currentIndex();
        if (index < 0) return;
        int beats = 0;
        for (int group = 1; group <= 3; ++group)
            if (GroupTakesPart(group)) beats += GroupCountSpin(group)->value();
        SelectEntry(CBSize, index);
        UDNotes->setValue(std::min(beats, UDNotes->maximum()));
        return;
    }
    // The listed values are powers of two, so the largest one among the groups is a multiple of
    // the others and serves as their common beat value.
    int common = 0;
    for (int group = 1; group <= 3; ++group) {
        if (!GroupTakesPart(group)) continue;
        const int value = BeatValueOf(GroupList(group));
        // Leaving here keeps zero out of the division below and the general part unchanged.
        if (value == 0) return; // a list without a choice
        common = std::max(common, value);
    }
    // Each count is rescaled to the common value, multiplying first so that the division is exact.
    // 3/4 + 1/8 has the common value 8 and gives 3 x 8 / 4 + 1 = 7 beats, so 7/8. A sum above the
    // spin box's maximum is cut to that maximum.
    int beats = 0;
    for (int group = 1; group <= 3; ++group)
        if (GroupTakesPart(group)) beats += GroupCountSpin(group)->value() * common / BeatValueOf(GroupList(group));
    SelectEntry(CBSize, BeatValueIndex(common));
    UDNotes->setValue(std::min(beats, UDNotes->maximum()));
}

// CBSize stays the holder of the beat value even when hidden: the note button only pictures its
// entry. If nothing is chosen, no table entry matches and the last glyph remains.
void TFSizeProperties::UpdateBeatDisplay() {
    const bool note = RBNote->isChecked();
    CBSize->setVisible(RBDigit->isChecked() || RBNone->isChecked());
    CBDuration->setVisible(note);
    CBDot->setVisible(note);
    const int value = BeatValueOf(CBSize);
    for (const TBeatGlyph& glyph : BeatGlyphs)
        if (glyph.Value == value) {
            CBDuration->SetByte(glyph.Glyph);
            CBDuration->SetPosX(glyph.X);
            CBDuration->SetPosY(glyph.Y);
        }
}

// --- handlers -----------------------------------------------------------------------------

void TFSizeProperties::CBDurationButtonClick() {
    // At most one chooser exists; an earlier one is deleted before a new one opens. The destructor
    // does the same, so the callback's captured dialog outlives the chooser.
    if (FChooser) delete FChooser.data();
    FChooser = new TFDuration();
    FChooser->OnChoose = [this](TFDuration&, int duration) { DurationChosen(duration); };
    const int value = BeatValueOf(CBSize);
    // Durations count 512 to a whole note, so a quarter is 512 / 4 = 128. Without a choice the
    // chooser starts at the whole note, and the division by zero is avoided.
    FChooser->SetDuration(512 / (value > 0 ? value : 1));
    FChooser->ShowUnder(CBDuration);
}

void TFSizeProperties::DurationChosen(int duration) {
    // The reverse conversion: 64 gives 512 / 64 = 8, entry 3. A duration of 4 gives 128, which the
    // list does not have, so the choice is cleared and OK will refuse until another is made.
    SelectEntry(CBSize, duration > 0 ? BeatValueIndex(512 / duration) : -1);
    UpdateBeatDisplay();
}

void TFSizeProperties::BBOkClick() {
    bool chosen = BeatValueOf(CBSize) > 0;
    // With a common beat duration the first list speaks for every group, so choices missing in the
    // hidden lists do not matter.
    if (CBDetail->isChecked())
        for (int group = 1; group <= 3; ++group)
            if (GroupTakesPart(group) && BeatValueOf(GroupList(CBCommon->isChecked() ? 1 : group)) == 0) chosen = false;
    if (!chosen) {
        WarnValue(Text(2, "Time Signature"), Text(3, "Choose a beat duration from the list."));
        return;
    }
    if (CBGeneral->isChecked() && CBDetail->isChecked()) {
        // Compares both lengths in units of 512 to a whole note, which every listed beat value
        // divides exactly. 3/8 + 2/8 + 2/8 gives 192 + 128 + 128 = 448, the same as 7/8. The check
        // above has already ruled out zero divisors.
        int detail = 0;
        const int first = BeatValueOf(CBSize1);
        for (int group = 1; group <= 3; ++group)
            if (GroupTakesPart(group))
                detail += GroupCountSpin(group)->value() * 512 /
                          (CBCommon->isChecked() ? first : BeatValueOf(GroupList(group)));
        const int general = UDNotes->value() * 512 / BeatValueOf(CBSize);
        // Differing lengths are allowed if the user confirms; otherwise the dialog stays open with
        // its values.
        if (detail != general &&
            !AskValue(Text(0, "Time Signature"),
                      Text(1, "The detail does not add up to the general time signature. Keep it?")))
            return;
    }
    accept();
}

} // namespace qv
