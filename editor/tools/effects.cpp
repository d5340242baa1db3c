// The playback effect and dynamics settings (see effects.h).
#include "editor/tools/effects.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/pages/pagecontrol.h"
#include "controls/scroll/scrollbox.h"
#include "controls/settings/programsettings.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editor/tools/modifydialogs.h"
#include "model/routines.h"
#include "platform/graphics/graphicstypes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

using V = TQVSettingsValues;
using TSetter = void (TQVProgramSettings::*)(int32_t);

// Where a track's value is held and how it is written.
struct TSettingOf {
    // Member pointers let one index loop serve settings that are separate named fields; the value
    // is read straight from the settings' Values().
    int32_t V::*Field;
    // Writing goes through the settings' own setter instead of the field, so Field and Set in a
    // row must name the same setting.
    TSetter Set;
};

constexpr int TrackThickness = 18;
// The brush of the expressions page.
constexpr TQVColor ExpressionsPageColor = 15653074;

// Builds a track from its table row. Position and OnChange are left alone here: the constructors
// set the position later and ConnectTracks adds the handler last.
TECImageTrack* MakeTrack(QWidget* parent, const TQVEffectTrack& row, TTrackOrientation orientation) {
    auto* track = Named(new TECImageTrack(parent), row.Track);
    track->SetOrientation(orientation);
    // 12 x 18 buttons (18 x 12 upright), 18 pixels across.
    ApplyStandardTrackLook(*track);
    // The fixed side is the one across the track, so the length stays free for the layout or for
    // the caller to set.
    if (orientation == TTrackOrientation::toHorizontal)
        track->setFixedHeight(TrackThickness);
    else
        track->setFixedWidth(TrackThickness);
    // The range is in place before the constructors set a position, which matters for rows that
    // start below zero, such as Tremolo at -63.
    track->SetMin(row.Low);
    track->SetMax(row.High);
    return track;
}

QLabel* ValueLabelFor(QWidget* parent, const char* name) { return Named(new QLabel(parent), name); }

// Stay-on-top tool windows that free themselves when closed.
constexpr Qt::WindowFlags PopupFlags = Qt::Tool | Qt::WindowStaysOnTopHint;

} // namespace

// --- TQVTrackPopup -------------------------------------------------------------------------

TQVTrackPopup::TQVTrackPopup(TQVProgramSettings& settings, QWidget* owner, const char* name,
                             const QString& caption)
    : TQVClosingPopup(owner, PopupFlags), FSettings(settings) {
    setObjectName(name);
    setWindowTitle(caption);
    BBDefault = Named(new QPushButton("Default", this), "BBDefault");
}

// Runs last in both constructors, once FTracks is filled and the tracks stand at the stored
// settings. Connected earlier, those first SetPosition calls would count as changes and write the
// settings back while the popup is still being built.
void TQVTrackPopup::ConnectTracks() {
    // The index is captured by value because the handler outlives the loop; it is the same index
    // that picks the row in the setting tables, FValues and FDefaults.
    for (size_t i = 0; i < FTracks.size(); ++i)
        FTracks[i]->OnChange = [this, i](TECImageTrack&) { TrackChange(static_cast<int>(i)); };
    connect(BBDefault, &QPushButton::clicked, this, [this] { BBDefaultClick(); });
}

// Moves the tracks and writes nothing itself: the setting and the value label follow from
// TrackChange through OnChange. FDefaults holds positions, not settings, so Staccato's default 3
// ends up stored as 4. FDefaults must have an entry for each track.
void TQVTrackPopup::BBDefaultClick() {
    for (size_t i = 0; i < FTracks.size(); ++i) FTracks[i]->SetPosition(FDefaults[i]);
}

// --- TFEffects -----------------------------------------------------------------------------

namespace {

// Indexed by track number in SettingOf and TrackChange, so the order must match Tracks() and the
// et constants. A row moved in one table alone would make a track write another track's setting.
const std::array<TSettingOf, TFEffects::TrackCount> EffectSettings = {{
    {&V::Staccato, &TQVProgramSettings::SetStaccato},
    {&V::Fermata, &TQVProgramSettings::SetFermata},
    {&V::Arpeggio, &TQVProgramSettings::SetArpeggio},
    {&V::ETremolo, &TQVProgramSettings::SetETremolo},
    {&V::ETrill, &TQVProgramSettings::SetETrill},
}};
// Object names of the value labels, in track order. The caption labels are named "L" plus the
// caption, as in "LStaccato", so the "Size" ending keeps the two sets apart.
const char* const EffectValueLabels[TFEffects::TrackCount] = {"LStaccatoSize", "LFermataSize", "LArpeggioSize",
                                                              "LTremoloSize", "LTrillSize"};
// Track numbers, equal to the row numbers of Tracks() and EffectSettings.
enum : int { etStaccato, etFermata, etArpeggio, etTremolo, etTrill };

} // namespace

// Low, High and Default are track positions. For Staccato these are one less than the setting:
// position 3, its default, is setting 4 and reads "-1/5".
const std::array<TQVEffectTrack, TFEffects::TrackCount>& TFEffects::Tracks() {
    static const std::array<TQVEffectTrack, TrackCount> rows = {{
        {"ITStaccato", "Staccato", 0, 4, 3},
        {"ITFermata", "Fermata", 0, 4, 1},
        {"ITArpeggio", "Arpeggio", 0, 4, 0},
        {"ITTremolo", "Tremolo", 0, 3, 0},
        {"ITTrill", "Trill", 0, 3, 1},
    }};
    return rows;
}

// Takes the track's position, not the stored setting. An index outside the five tracks gives an
// empty text.
std::string TFEffects::ValueText(int index, int position) {
    switch (index) {
    // Position 0 gives "-1/2" and position 4 gives "-1/6"; in terms of the setting the denominator
    // is the setting plus one.
    case etStaccato: return "-1/" + std::to_string(position + 2);
    // Counts in quarters from one quarter: position 1 passes 0.5 to the fraction text and position
    // 4 passes 1.25.
    case etFermata: return "+" + FloatToFractionStr((position + 1) / 4.0);
    // Counts in fifths: position 0 passes 0.2 and the top position 4 passes 1.0.
    case etArpeggio: return "+" + FloatToFractionStr((position + 1) / 5.0);
    // The shift doubles the number at each step, so positions 0 to 3 read /2, /4, /8 and /16.
    case etTremolo: return "/" + std::to_string(2 << position);
    // Starts one doubling higher than the tremolo: positions 0 to 3 read /4, /8, /16 and /32.
    case etTrill: return "/" + std::to_string(4 << position);
    default: return {};
    }
}

// Works in a fixed order: the controls are made, the language record and skin are applied to them,
// the stored settings are shown, and the change handlers are connected last.
TFEffects::TFEffects(TQVProgramSettings& settings, QWidget* owner)
    : TQVTrackPopup(settings, owner, "FEffects", "Effects") {
    TECFormLanguage* language = CreateFormLanguage(this, "FEffects");
    auto* grid = new QGridLayout;
    // One pass fills FTracks, FValues and FDefaults together, so the same index means the same
    // effect in all three.
    for (int i = 0; i < TrackCount; ++i) {
        const TQVEffectTrack& row = Tracks()[i];
        grid->addWidget(Named(new QLabel(row.Caption, this), (std::string("L") + row.Caption).c_str()), i, 0);
        FTracks.push_back(MakeTrack(this, row, TTrackOrientation::toHorizontal));
        FTracks[i]->setMinimumWidth(120);
        grid->addWidget(FTracks[i], i, 1);
        FValues.push_back(ValueLabelFor(this, EffectValueLabels[i]));
        FValues[i]->setMinimumWidth(40);
        grid->addWidget(FValues[i], i, 2);
        FDefaults.push_back(row.Default);
    }
    grid->setColumnStretch(1, 1);
    // The named members point at the same tracks as FTracks and own nothing; the popup is the
    // tracks' Qt parent and deletes them.
    ITStaccato = FTracks[etStaccato];
    ITFermata = FTracks[etFermata];
    ITArpeggio = FTracks[etArpeggio];
    ITTremolo = FTracks[etTremolo];
    ITTrill = FTracks[etTrill];
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBDefault);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The record is applied after the labels and the button exist, so that it can find them.
    language->Loaded();
    ApplyFormSkin(this, 2);

    for (int i = 0; i < TrackCount; ++i) {
        // Staccato 1..5 stands at 0..4.
        FTracks[i]->SetPosition(SettingOf(i) - (i == etStaccato ? 1 : 0));
        // OnChange is not connected yet, so the label has to be filled here by hand.
        FValues[i]->setText(QString::fromStdString(ValueText(i, FTracks[i]->Position())));
    }
    ConnectTracks();
}

// Reads the program settings through the row's member pointer on each call and keeps no copy. The
// index must be within 0 .. TrackCount - 1.
int TFEffects::SettingOf(int index) const { return FSettings.Values().*EffectSettings[index].Field; }

// Stores the new setting, then refreshes the label. The staccato offset is the reverse of the one
// in the constructor, and the two must change together: position 2 is stored as 3 and comes back
// as 2.
void TFEffects::TrackChange(int index) {
    const int position = FTracks[index]->Position();
    (FSettings.*EffectSettings[index].Set)(position + (index == etStaccato ? 1 : 0));
    // The label is made from the position, since ValueText carries its own offset for staccato.
    FValues[index]->setText(QString::fromStdString(ValueText(index, position)));
}

// --- TFDynamics ----------------------------------------------------------------------------

namespace {

// Must keep the order of Tracks(): the index picks the row here, and the first VelocityCount rows
// are also stored mirrored, so a row moved across that border would change how its value is read.
const std::array<TSettingOf, TFDynamics::TrackCount> DynamicSettings = {{
    {&V::PianoPianissimo, &TQVProgramSettings::SetPianoPianissimo},
    {&V::Pianissimo, &TQVProgramSettings::SetPianissimo},
    {&V::MezzoPiano, &TQVProgramSettings::SetMezzoPiano},
    {&V::Piano, &TQVProgramSettings::SetPiano},
    {&V::FortePiano, &TQVProgramSettings::SetFortePiano},
    {&V::Forte, &TQVProgramSettings::SetForte},
    {&V::MezzoForte, &TQVProgramSettings::SetMezzoForte},
    {&V::Fortissimo, &TQVProgramSettings::SetFortissimo},
    {&V::ForteFortissimo, &TQVProgramSettings::SetForteFortissimo},
    {&V::Forzando, &TQVProgramSettings::SetForzando},
    {&V::SForzato, &TQVProgramSettings::SetSForzato},
    {&V::ExtraForzato, &TQVProgramSettings::SetExtraForzato},
    {&V::SForzando, &TQVProgramSettings::SetSForzando},
    {&V::SForzandissimo, &TQVProgramSettings::SetSForzandissimo},
    {&V::Tremolo, &TQVProgramSettings::SetTremolo},
    {&V::Crechendo, &TQVProgramSettings::SetCrechendo},
    {&V::Diminuendo, &TQVProgramSettings::SetDiminuendo},
    {&V::Accentus, &TQVProgramSettings::SetAccentus},
    {&V::Bracket, &TQVProgramSettings::SetBracket},
}};
// The row of "fp" in Tracks(), counted from 0; it has to follow if the rows are reordered.
constexpr int FortePianoColumn = 4;
// Bracket is expected to be the last row, so a new change track has to go in before it.
constexpr int BracketTrack = TFDynamics::TrackCount - 1;
// Velocity and position mirror each other around this value: velocity = 127 - position and
// position = 127 - velocity. The fff default, position 24, is velocity 103.
constexpr int VelocityTop = 127;
constexpr int VelocityTrackHeight = 130;
constexpr int PageTabRoom = 36;

// Rows 0 to 13 are upright velocity columns with mirrored values; rows 14 to 18 are horizontal
// change tracks whose position is the setting itself.
bool IsVelocity(int index) { return index < TFDynamics::VelocityCount; }

} // namespace

const std::array<TQVEffectTrack, TFDynamics::TrackCount>& TFDynamics::Tracks() {
    // The velocity columns' defaults are positions: 127 less the velocity.
    static const std::array<TQVEffectTrack, TrackCount> rows = {{
        {"ITPianoPianissimo", "ppp", 0, 127, 104},
        {"ITPianissimo", "pp", 0, 127, 94},
        {"ITMezzoPiano", "mp", 0, 127, 84},
        {"ITPiano", "p", 0, 127, 74},
        {"ITFortePiano", "fp", 0, 127, 63},
        {"ITForte", "f", 0, 127, 54},
        {"ITMezzoForte", "mf", 0, 127, 44},
        {"ITFortissimo", "ff", 0, 127, 34},
        {"ITForteFortissimo", "fff", 0, 127, 24},
        {"ITForzando", "fz", 0, 127, 54},
        {"ITSforzato", "sfz", 0, 127, 44},
        {"ITExtraforzato", "sffz", 0, 127, 24},
        {"ITSforzando", "sf", 0, 127, 44},
        {"ITSforzandissimo", "sff", 0, 127, 24},
        {"ITTremolo", "Tremolo", -63, 63, -20},
        {"ITCrechendo", "Crescendo", 0, 63, 20},
        {"ITDiminuendo", "Diminuendo", 0, 63, 20},
        {"ITAccentus", "Accentus", 0, 63, 20},
        // Designed up to 100; the popup holds it at 0.
        {"ITBracket", "Bracket", -64, 100, -20},
    }};
    return rows;
}

// The velocity columns and the change rows go into two grids on one page, yet share the index into
// FTracks, FValues and FDefaults. The expressions page is left to showEvent.
TFDynamics::TFDynamics(TQVProgramSettings& settings, QWidget* owner)
    : TQVTrackPopup(settings, owner, "FDynamics", "Dynamic") {
    TECFormLanguage* language = CreateFormLanguage(this, "FDynamics");
    PCDynamics = Named(new TECPageControl(this), "PCDynamics");
    TSSymbols = Named(new TECTabSheet(PCDynamics), "TSSymbols");
    TSSymbols->SetCaption("Symbols");

    auto* columns = new QGridLayout;
    columns->setHorizontalSpacing(2);
    auto* scale = new QVBoxLayout;
    // "Max" stands at the top because an upright track's position 0 is there and means velocity
    // 127.
    scale->addWidget(Named(new QLabel("Max", TSSymbols), "LMax"));
    scale->addStretch(1);
    scale->addWidget(Named(new QLabel("Avg", TSSymbols), "LAvg"));
    scale->addStretch(1);
    scale->addWidget(Named(new QLabel("Min", TSSymbols), "LMin"));
    columns->addLayout(scale, 1, 0);
    auto* changes = new QGridLayout;
    for (int i = 0; i < TrackCount; ++i) {
        const TQVEffectTrack& row = Tracks()[i];
        // Drops the leading "IT" to build the label names: "ITForte" gives the caption label
        // "LForte" and the value label "LVForte".
        const std::string name = std::string(row.Track).substr(2);
        auto* caption = Named(new QLabel(row.Caption, TSSymbols), ("L" + name).c_str());
        FValues.push_back(ValueLabelFor(TSSymbols, ("LV" + name).c_str()));
        FDefaults.push_back(row.Default);
        if (IsVelocity(i)) {
            FTracks.push_back(MakeTrack(TSSymbols, row, TTrackOrientation::toVertical));
            FTracks[i]->setFixedHeight(VelocityTrackHeight);
            caption->setAlignment(Qt::AlignCenter);
            FValues[i]->setAlignment(Qt::AlignCenter);
            // Column 0 holds the Max/Avg/Min scale, so track i stands in column i + 1.
            columns->addWidget(caption, 0, i + 1);
            columns->addWidget(FTracks[i], 1, i + 1, Qt::AlignHCenter);
            columns->addWidget(FValues[i], 2, i + 1);
            // fp is held but not offered.
            if (i == FortePianoColumn) {
                // The track is hidden but keeps its place in the vectors, so the later indices
                // still match the tables. "Default" moves it too: position 63 stores velocity 64.
                FTracks[i]->hide();
                caption->hide();
                FValues[i]->hide();
            }
        } else {
            FTracks.push_back(MakeTrack(TSSymbols, row, TTrackOrientation::toHorizontal));
            FTracks[i]->setMinimumWidth(200);
            const int line = i - VelocityCount;
            changes->addWidget(caption, line, 0);
            changes->addWidget(FTracks[i], line, 1);
            changes->addWidget(FValues[i], line, 2);
            FValues[i]->setMinimumWidth(30);
        }
    }
    // Narrows the range the table gave, -64 .. 100, to -64 .. 0 before any position is set; the
    // default -20 still lies inside it.
    FTracks[BracketTrack]->SetMax(0);
    changes->setColumnStretch(1, 1);
    auto* page = new QVBoxLayout(TSSymbols);
    page->setContentsMargins(6, 6, 6, 6);
    page->addLayout(columns);
    page->addSpacing(8);
    page->addLayout(changes);
    // The page control sizes nothing by its pages: room for the tab row.
    PCDynamics->setMinimumSize(page->sizeHint() + QSize(8, PageTabRoom));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBDefault);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(PCDynamics, 1);
    layout->addLayout(buttons);
    PCDynamics->SetActivePage(TSSymbols);
    language->Loaded();
    ApplyFormSkin(this, 0);

    for (int i = 0; i < TrackCount; ++i) {
        const int setting = SettingOf(i);
        // A stored velocity of 103 puts the column at 127 - 103 = 24; a change setting is used as
        // it is.
        FTracks[i]->SetPosition(IsVelocity(i) ? VelocityTop - setting : setting);
        // The number is worked back from the track's own position, so the label agrees with where
        // the track really stands.
        FValues[i]->setNum(IsVelocity(i) ? VelocityTop - FTracks[i]->Position() : FTracks[i]->Position());
    }
    ConnectTracks();
}

int TFDynamics::SettingOf(int index) const { return FSettings.Values().*DynamicSettings[index].Field; }

// The mirror image of the constructor's conversion: a velocity column at position 0 stores 127 and
// at 127 stores 0. The label shows the stored value, not the position.
void TFDynamics::TrackChange(int index) {
    const int position = FTracks[index]->Position();
    const int value = IsVelocity(index) ? VelocityTop - position : position;
    (FSettings.*DynamicSettings[index].Set)(value);
    FValues[index]->setNum(value);
}

void TFDynamics::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The popup can be shown again after being hidden; a filled FTerms tells that the page is
    // already there.
    if (FTerms) return;
    // The expressions fill a last page; the symbols stay in front.
    auto* sheet = Named(new TECTabSheet(PCDynamics), "TSTerms");
    FTerms = new TFTermSettings(sheet);
    // The page's constructor has applied its language record by now, so the tab takes the title as
    // that record left it.
    sheet->SetCaption(FTerms->windowTitle());
    auto* fill = new QVBoxLayout(sheet);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(FTerms);
    const TQVBrush brush{ExpressionsPageColor, TQVBrushStyle::Solid};
    // Page and tab get the same brush so that they look like one surface.
    sheet->SetBrush(brush);
    sheet->SetTabBrush(brush);
    PCDynamics->SetActivePage(sheet);
    PCDynamics->SetActivePage(TSSymbols);
    FTerms->show();
}

// --- TFTermSettings ------------------------------------------------------------------------

TFTermSettings::TFTermSettings(QWidget* parent) : QWidget(parent) {
    setObjectName("FTermSettings");
    setWindowTitle("Expressions");
    TECFormLanguage* language = CreateFormLanguage(this, "FTermSettings");
    SBTermSettings = Named(new TECScrollWinControl(this), "SBTermSettings");
    SBTermSettings->SetBorderStyle(TBorderStyle::bsNone);
    ITPattern = Named(new TECImageTrack(SBTermSettings), "ITPattern");
    ApplyStandardTrackLook(*ITPattern);
    ITPattern->SetMin(-100);
    ITPattern->SetMax(100);
    ITPattern->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SBTermSettings);
    language->Loaded();
    // No expressions palette keeps dynamic expressions: the placeholder row.
    EmptyRow = Named(new QLineEdit("----------", SBTermSettings), "EEmpty");
    // The row is for display: it takes no typing and, without a frame, reads as plain text.
    EmptyRow->setReadOnly(true);
    EmptyRow->setFrame(false);
    // The scroll box has no layout to place its children, so the row needs a position and size of
    // its own.
    EmptyRow->setGeometry(0, 10, 100, EmptyRow->sizeHint().height());
}

// The page sits inside the popup, so Escape has to close window(), the top-level form, and not
// this widget. The key ends here; other keys go to the base class, which lets them travel on to
// the parent.
void TFTermSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (QWidget* popup = window()) popup->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qv
