/*
 * Shows one voice's name, sound and flags for editing and writes them back as a single undo step.
 * SetVoice copies the voice into the widgets and the F fields; the two chooser buttons change
 * those copies, and the voice itself stays untouched until Ok runs Apply. Program, bank, device
 * row and channel live in fields because their edit boxes are read-only or missing, while the
 * name, the check boxes and the sliders are read straight from the widgets. Apply needs a voice
 * that belongs to a score and a part, and otherwise does nothing.
 */
#include "editor/setup/voiceproperties.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/partproperties.h"
#include "editor/setup/propertystep.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/choosedevice.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "playback/transport/playbackmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

constexpr const char* Section = "FVoiceProperties";

} // namespace

TFVoiceProperties::TFVoiceProperties(TQVDocumentHost& host, QWidget* parent)
    : TFPropertyDialog(host, Section, "VoiceProp", "VoiceProperties", parent) {
    setWindowTitle("Voice properties");
    TECFormLanguage* language = CreateFormLanguage(this, Section);

    EName = Named(new QLineEdit(this), "EName");
    EInstrument = Named(new QLineEdit(this), "EInstrument");
    EInstrument->setReadOnly(true);
    SBInstrument = Named(new QToolButton(this), "SBInstrument");
    SBInstrument->setText("...");
    EChannel = Named(new QLineEdit(this), "EChannel");
    EChannel->setReadOnly(true);
    SBChannel = Named(new QToolButton(this), "SBChannel");
    SBChannel->setText("...");
    CBMute = Named(new QCheckBox("Mute", this), "CBMute");
    CBVisible = Named(new QCheckBox("Visible", this), "CBVisible");
    CBVolume = Named(new QCheckBox("Volume", this), "CBVolume");
    TBVolume = MakeSoundBar(this, "TBVolume");
    LVolumeValue = Named(new QLabel(this), "LVolumeValue");
    CBPan = Named(new QCheckBox("Pan", this), "CBPan");
    TBPan = MakeSoundBar(this, "TBPan");
    LPanValue = Named(new QLabel(this), "LPanValue");
    CBUnion = Named(new QCheckBox("Place in 2 staves", this), "CBUnion");
    LTransport = Named(new QLabel("Transposition", this), "LTransport");
    CBTransport = Named(new QComboBox(this), "CBTransport");
    LTransport->hide();
    CBTransport->hide();
    BBOk = Named(new QPushButton("&Ok", this), "BBOk");
    BBCancel = Named(new QPushButton("Cancel", this), "BBCancel");
    BBHelp = Named(new QPushButton("Help", this), "BBHelp");

    auto* grid = new QGridLayout;
    // The counter moves on with row++ in the last widget of a row, so a widget added to a row must
    // go before that one. Column 0 holds the label or check box, columns 1 and 2 the field, column
    // 3 the button or number.
    int row = 0;
    grid->addWidget(Named(new QLabel("Name", this), "LName"), row, 0);
    grid->addWidget(EName, row++, 1, 1, 3);
    grid->addWidget(Named(new QLabel("Timbre", this), "LInstrument"), row, 0);
    grid->addWidget(EInstrument, row, 1, 1, 2);
    grid->addWidget(SBInstrument, row++, 3);
    grid->addWidget(Named(new QLabel("Channel", this), "LChannel"), row, 0);
    grid->addWidget(EChannel, row, 1, 1, 2);
    grid->addWidget(SBChannel, row++, 3);
    grid->addWidget(CBVolume, row, 0);
    grid->addWidget(TBVolume, row, 1, 1, 2);
    grid->addWidget(LVolumeValue, row++, 3);
    grid->addWidget(CBPan, row, 0);
    grid->addWidget(TBPan, row, 1, 1, 2);
    grid->addWidget(LPanValue, row++, 3);
    grid->addWidget(LTransport, row, 0);
    grid->addWidget(CBTransport, row++, 1, 1, 3);
    auto* flags = new QHBoxLayout;
    flags->addWidget(CBMute);
    flags->addWidget(CBVisible);
    flags->addWidget(CBUnion);
    grid->addLayout(flags, row++, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {BBOk, BBCancel, BBHelp}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    FillTransportList(*CBTransport, FHost.TransportCatalog(), LanguageString(Section, 0));

    // Qt sends activated for a choice by the user, not for setCurrentIndex, so loading a voice
    // does not mark the transposition as touched.
    connect(CBTransport, &QComboBox::activated, this, [this] { FTransportTouched = true; });
    connect(TBVolume, &QSlider::valueChanged, this, [this](int v) { LVolumeValue->setNum(v); });
    connect(TBPan, &QSlider::valueChanged, this, [this](int v) { LPanValue->setNum(v); });
    connect(SBInstrument, &QToolButton::clicked, this, Guarded([this] { SBInstrumentClick(); }));
    connect(SBChannel, &QToolButton::clicked, this, Guarded([this] { SBChannelClick(); }));
    // Apply runs before accept: if it throws, accept is not reached and the dialog does not close
    // as if the values had been written.
    connect(BBOk, &QPushButton::clicked, this, Guarded([this] {
                Apply();
                accept();
            }));
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BBHelp, &QPushButton::clicked, this, [] { ShowHelpTopic("VoiceProp"); });

    resize(400, 300);
    language->Loaded();
    FinishForm();
}

// Numbers outside 0 to 127 all become OwnTimbreNone and leave the timbre field empty: 40 is kept
// and shown by its name, while -1 and 200 both mean no program of the voice's own.
void TFVoiceProperties::SetProgram(int program) {
    FProgram = program >= 0 && program <= 127 ? static_cast<uint8_t>(program) : OwnTimbreNone;
    EInstrument->setText(FProgram == OwnTimbreNone ? QString()
                                                   : QString::fromStdString(ProgramName(FHost, FProgram)));
}

// The field counts from 0 and the text from 1, so channel 9 reads "10". There is no range check
// here; callers pass 0 to 15, as SBChannelClick makes sure for the chooser's result.
void TFVoiceProperties::SetChannel(int channel) {
    FChannel = channel;
    EChannel->setText(QString::number(channel + 1));
}

void TFVoiceProperties::SetVoice(TQVVoice* voice) {
    // Passing the voice already shown keeps edits not yet applied; it does not reload them from
    // the voice.
    if (voice == FVoice) return;
    FVoice = voice;
    // A null voice leaves the former texts in the widgets, but Apply then finds no voice and
    // writes nothing.
    if (!voice) return;
    EName->setText(QString::fromStdString(voice->Name()));
    // The bank is held unsigned here and handed back as a signed 16-bit number in Apply. The bits
    // survive the round trip: 40000 is written as -25536 and loads as 40000 again.
    FBank = static_cast<uint16_t>(voice->InstrumentId());
    SetProgram(voice->Timbre());
    FDeviceRow = voice->PlayDevice();
    CBTransport->setCurrentIndex(TransportRow(FHost.TransportCatalog(), voice->Transposition()));
    FTransportTouched = false;
    SetChannel(voice->Channel());
    CBMute->setChecked(voice->Mute());
    CBVisible->setChecked(voice->Visible());
    CBUnion->setChecked(voice->SecondStaff() != nullptr);
    ShowSound(voice->Volume(), CBVolume, TBVolume, LVolumeValue);
    ShowSound(voice->Pan(), CBPan, TBPan, LPanValue);
    const TQVPart* part = voice->Part();
    // For a part with one staff the box is hidden but keeps the state set above. Apply still reads
    // it, finds it equal to the voice's state and so leaves the staves alone.
    CBUnion->setVisible(part && part->GetStaffCount() > 1);
}

// Opens the timbre chooser on the current program and bank, with -1 standing for no own program.
// Cancel changes neither; after OK both are kept in the dialog until Apply.
void TFVoiceProperties::SBInstrumentClick() {
    TFChooseTembr chooser(true, this);
    chooser.SetTembr(FProgram == OwnTimbreNone ? -1 : FProgram);
    chooser.SetBank(FBank);
    if (DialogServices().Exec(chooser) != QDialog::Accepted) return;
    FBank = static_cast<uint16_t>(chooser.GetBank());
    const int program = chooser.GetTembr();
    // A result above 127 becomes program 0, because SetProgram would otherwise turn it into "no
    // own program". A negative result passes through and does mean that: 130 gives 0, -1 gives
    // OwnTimbreNone.
    SetProgram(program > 127 ? 0 : program);
}

// Needs the playback module for the device list and does nothing without one. The chooser starts
// from the dialog's row and channel, not the voice's, so an earlier choice that is not yet applied
// is shown again.
void TFVoiceProperties::SBChannelClick() {
    TQVPlaybackModule* module = FHost.PlaybackModule();
    if (!module) return;
    TFChooseDevice chooser(*module, this);
    chooser.SetPlayDevice(module->OutputDevice());
    chooser.SetDeviceRow(FDeviceRow);
    chooser.SetChannel(FChannel);
    chooser.SetScore(FVoice ? FVoice->Score() : nullptr);
    if (DialogServices().Exec(chooser) != QDialog::Accepted) return;
    FDeviceRow = static_cast<int16_t>(chooser.GetDeviceRow());
    const int channel = chooser.GetChannel();
    // A channel outside 0 to 15 leaves the former one standing, although the device row chosen
    // with it has already been taken over.
    if (channel >= 0 && channel <= 15) SetChannel(channel);
}

// Collects the dialog's values and writes them inside one property step. Whether the voice changes
// its staves is worked out beforehand, since the step itself alters what SecondStaff returns.
void TFVoiceProperties::Apply() {
    TQVVoice* voice = FVoice;
    TQVScore* score = voice ? voice->Score() : nullptr;
    TQVPart* part = voice ? voice->Part() : nullptr;
    if (!score || !part) return;
    // Spreading a voice over two staves (or back) moves items and changes the
    // staves' voice lists: the step then keeps the whole piece.
    const bool twoStaves = CBUnion->isChecked();
    // True when the box differs from the voice's state and the change is possible. Going back to
    // one staff needs no permission, going to two needs CanAddSecondStaff. If that refuses, spread
    // is false and the other values are still written, as an ordinary property step.
    const bool spread = twoStaves != (voice->SecondStaff() != nullptr) && (!twoStaves || voice->CanAddSecondStaff());
    RunPropertyStep(
        *score, ObjectKind::Voice, voice,
        [&](TQVUndoRecord* record) {
            // The piece has to be saved before the first setter runs, so that the record holds the
            // state from before the step.
            if (spread && part->Piece()) score->UndoSavePiece(record, part->Piece());
            voice->SetName(EName->text().toStdString());
            voice->SetTimbre(FProgram);
            voice->SetInstrumentId(static_cast<int16_t>(FBank));
            voice->SetPlayDevice(FDeviceRow);
            voice->SetChannel(static_cast<uint8_t>(FChannel));
            voice->SetMute(CBMute->isChecked());
            voice->SetVisible(CBVisible->isChecked());
            // An untouched list keeps the voice's own transposition.
            if (FTransportTouched) {
                const TQVTransposition entries =
                    TransportEntries(FHost.TransportCatalog(), CBTransport->currentIndex());
                // Choosing the entry the voice already has writes nothing. SetTransposition is
                // handed the undo record, unlike the plain setters around it.
                if (entries != voice->Transposition()) voice->SetTransposition(entries, record);
            }
            voice->SetVolume(SoundValue(CBVolume, TBVolume));
            voice->SetPan(SoundValue(CBPan, TBPan));
            if (spread) voice->SetTwoStaves(twoStaves);
        },
        spread ? UndoKind::MoveItems : UndoKind::PropertyDialogs);
}

} // namespace qv
