/*
 * Lets the user choose how a recording is saved, as compressed WAV or as MP3, and supplies the
 * codec and bit-rate tables behind those choices. The constructor builds the controls of both
 * modes, fills them from the caller's settings and only then connects the handlers, so that
 * filling writes nothing back. An edit handler stores its control's value in the referenced
 * settings and calls the callback at once, without waiting for OK. ChosenCodec, ChosenDriver and
 * Mp3Options read the controls, not the settings.
 */
#include "playback/export/exportwavesettings.h"

#include "controls/language/language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <sndfile.h>

#include <algorithm>

namespace qv {

// The order here is the order of the dialog's list. The table is static, so the pointers
// FindWaveCodec returns into it stay valid.
const std::vector<TQVWaveCodec>& WaveCodecs() {
    static const std::vector<TQVWaveCodec> codecs = {
        {0x0011, "IMA ADPCM", SF_FORMAT_IMA_ADPCM}, {0x0002, "Microsoft ADPCM", SF_FORMAT_MS_ADPCM},
        {0x0006, "CCITT A-Law", SF_FORMAT_ALAW},   {0x0007, "CCITT u-Law", SF_FORMAT_ULAW},
        {0x0031, "GSM 6.10", SF_FORMAT_GSM610},     {0x0040, "G.721 ADPCM", SF_FORMAT_G721_32},
    };
    return codecs;
}

const TQVWaveCodec* FindWaveCodec(int tag) {
    for (const TQVWaveCodec& codec : WaveCodecs())
        if (codec.Tag == tag) return &codec;
    return nullptr;
}

// An empty driver matches, which is how UsableWaveCodecs asks about a codec alone; a tag outside
// the table is refused.
bool WaveCodecUsable(int tag, const std::string& driver, int channels, int sampleRate) {
    const TQVWaveCodec* codec = FindWaveCodec(tag);
    if (!codec || (!driver.empty() && driver != WaveCodecDriver())) return false;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | codec->Subtype;
    // sf_format_check judges the combination without opening a file. The rate and channel tests
    // come first, so a zero or negative value is refused whatever the library would answer.
    return sampleRate > 0 && channels > 0 && sf_format_check(&info) != 0;
}

// The result depends on the recording: libsndfile writes GSM 6.10 into WAV for mono only, so a
// stereo recording is not offered it.
std::vector<TQVWaveCodec> UsableWaveCodecs(int channels, int sampleRate) {
    std::vector<TQVWaveCodec> result;
    for (const TQVWaveCodec& codec : WaveCodecs())
        if (WaveCodecUsable(codec.Tag, {}, channels, sampleRate)) result.push_back(codec);
    return result;
}

// The settings keep positions in this table, not rates: 0 is 32 kbps, 11 is 224 and 13 is 320.
// Inserting a rate would shift the meaning of stored indexes.
const std::vector<int>& Mp3BitRates() {
    static const std::vector<int> rates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    return rates;
}

namespace {

void SelectRate(QComboBox* list, int index) {
    // An empty list is skipped because clamp needs its upper bound, here -1, not to be below 0. In
    // a list of 14 a stored 20 selects 13.
    if (list->count() > 0) list->setCurrentIndex(std::clamp(index, 0, list->count() - 1));
}

// The lists show the rates in order ("32 kbps" .. "320 kbps").
int RateOf(const QComboBox* list) {
    const int index = list->currentIndex();
    const auto& rates = Mp3BitRates();
    // With nothing selected (-1), or a position past the table, the lowest rate, 32, is returned.
    return index >= 0 && index < static_cast<int>(rates.size()) ? rates[static_cast<size_t>(index)] : rates.front();
}

} // namespace

// A mode other than wmMp3 is taken as wmWave. The settings are held by reference and written again
// by the destructor, so they must outlive the dialog.
TFExportWaveSettings::TFExportWaveSettings(int mode, int channels, int sampleRate, TQVRecordSaveSettings& settings,
                                           std::function<void()> changed, QWidget* parent)
    : QDialog(parent), FMode(mode == wmMp3 ? wmMp3 : wmWave), FChannels(channels), FSampleRate(sampleRate),
      FSettings(settings), FChanged(std::move(changed)) {
    FLExportWaveSettings = CreateFormLanguage(this, "FExportWaveSettings");
    if (!FSettings.Bounds.isEmpty()) setGeometry(FSettings.Bounds);

    CBCompression = Named(new QCheckBox(this), "CBCompression");
    CBCompressions = Named(new QComboBox(this), "CBCompressions");
    CBDrivers = Named(new QComboBox(this), "CBDrivers");
    RBCBR = Named(new QRadioButton(this), "RBCBR");
    RBVBR = Named(new QRadioButton(this), "RBVBR");
    CBBitRate = Named(new QComboBox(this), "CBBitRate");
    CBBitRate1 = Named(new QComboBox(this), "CBBitRate1");
    CBBitRate2 = Named(new QComboBox(this), "CBBitRate2");
    ITQuality = Named(new QSpinBox(this), "ITQuality");
    ITQuality->setRange(0, 9);
    BBOk = Named(new QPushButton(this), "BBOk");
    BBCancel = Named(new QPushButton(this), "BBCancel");
    BBOk->setDefault(true);
    LBitRate = Named(new QLabel(this), "LBitRate");
    LMin = Named(new QLabel(this), "LMin");
    LMax = Named(new QLabel(this), "LMax");
    LQuality = Named(new QLabel(this), "LQuality");

    auto* grid = new QGridLayout;
    grid->addWidget(CBCompression, 0, 0, 1, 2);
    grid->addWidget(CBCompressions, 1, 0, 1, 2);
    grid->addWidget(CBDrivers, 2, 0, 1, 2);
    grid->addWidget(LBitRate, 3, 0, 1, 2);
    grid->addWidget(RBCBR, 4, 0, 1, 2);
    grid->addWidget(CBBitRate, 5, 0, 1, 2);
    grid->addWidget(RBVBR, 6, 0, 1, 2);
    grid->addWidget(LMin, 7, 0);
    grid->addWidget(CBBitRate1, 7, 1);
    grid->addWidget(LMax, 8, 0);
    grid->addWidget(CBBitRate2, 8, 1);
    grid->addWidget(LQuality, 9, 0);
    grid->addWidget(ITQuality, 9, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Must come before the rates are selected: nothing in this constructor adds items to the three
    // rate lists, and SelectRate leaves an empty list as it is.
    FLExportWaveSettings->Loaded();

    // The stored values; the handlers write only what the user changes.
    SelectRate(CBBitRate, FSettings.BitRate);
    SelectRate(CBBitRate1, FSettings.BitRate1);
    SelectRate(CBBitRate2, FSettings.BitRate2);
    CBCompression->setChecked(FSettings.Compression);
    for (const TQVWaveCodec& codec : UsableWaveCodecs(FChannels, FSampleRate))
        CBCompressions->addItem(QString::fromStdString(codec.Name), codec.Tag);
    // A stored tag of 0, or of a codec this recording cannot use, is not found; the first offered
    // codec is then shown while the setting keeps its old value.
    const int stored = CBCompressions->findData(FSettings.Codec);
    CBCompressions->setCurrentIndex(stored >= 0 ? stored : (CBCompressions->count() > 0 ? 0 : -1));
    FillDrivers();
    // After FillDrivers, which selects the first driver itself. An index outside the list leaves
    // that selection.
    if (FSettings.Driver >= 0 && FSettings.Driver < CBDrivers->count()) CBDrivers->setCurrentIndex(FSettings.Driver);
    // The radio buttons are set before ShowModeControls, which reads RBCBR to decide which MP3
    // controls appear.
    RBCBR->setChecked(FSettings.CRB);
    RBVBR->setChecked(!FSettings.CRB);
    ITQuality->setValue(std::clamp(FSettings.Quality, 0, 9));
    ShowModeControls();
    FLoading = false;

    connect(CBCompressions, &QComboBox::currentIndexChanged, this, [this] { CBCompressionsChange(); });
    connect(CBCompression, &QCheckBox::clicked, this, [this] { CBCompressionClick(); });
    connect(RBCBR, &QRadioButton::clicked, this, [this] { RBCBRClick(); });
    connect(RBVBR, &QRadioButton::clicked, this, [this] { RBVBRClick(); });
    connect(CBBitRate1, &QComboBox::currentIndexChanged, this, [this] { CBBitRate1Change(); });
    connect(CBBitRate2, &QComboBox::currentIndexChanged, this, [this] { CBBitRate2Change(); });
    connect(ITQuality, &QSpinBox::valueChanged, this, [this] { ITQualityChange(); });
    // OK and Cancel only end the dialog with a result; settings already written by the handlers
    // are not restored on Cancel.
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The window's rectangle is kept however the dialog ended. The callback runs here too, so whatever
// it uses must still exist when the dialog is destroyed.
TFExportWaveSettings::~TFExportWaveSettings() {
    FSettings.Bounds = geometry();
    Changed();
}

int TFExportWaveSettings::ChosenCodec() const {
    return CBCompressions->currentIndex() >= 0 ? CBCompressions->currentData().toInt() : 0;
}

std::string TFExportWaveSettings::ChosenDriver() const {
    return CBDrivers->currentIndex() >= 0 ? CBDrivers->currentText().toStdString() : std::string();
}

// Constant rate uses CBBitRate alone; otherwise the two other lists give the minimum and maximum
// rate and the spin box the quality.
TQVMp3Options TFExportWaveSettings::Mp3Options() const {
    if (RBCBR->isChecked()) return Mp3CbrOptions(RateOf(CBBitRate));
    return Mp3VbrOptions(RateOf(CBBitRate1), RateOf(CBBitRate2), ITQuality->value());
}

// Rebuilds the list for the codec now selected. With no codec offered ChosenCodec gives 0, which
// is no tag in the table, so the list stays empty and ChosenDriver returns an empty text.
void TFExportWaveSettings::FillDrivers() {
    CBDrivers->clear();
    if (WaveCodecUsable(ChosenCodec(), WaveCodecDriver(), FChannels, FSampleRate))
        CBDrivers->addItem(WaveCodecDriver());
    if (CBDrivers->count() > 0) CBDrivers->setCurrentIndex(0);
}

void TFExportWaveSettings::ShowModeControls() {
    const bool wave = FMode == wmWave;
    const bool cbr = RBCBR->isChecked();
    CBCompression->setVisible(wave);
    CBCompressions->setVisible(wave);
    CBDrivers->setVisible(wave);
    LBitRate->setVisible(!wave);
    RBCBR->setVisible(!wave);
    RBVBR->setVisible(!wave);
    CBBitRate->setVisible(!wave && cbr);
    // The casts give the differing widget types the one element type that a braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(CBBitRate1), static_cast<QWidget*>(CBBitRate2),
                       static_cast<QWidget*>(ITQuality), static_cast<QWidget*>(LMin), static_cast<QWidget*>(LMax),
                       static_cast<QWidget*>(LQuality)})
        w->setVisible(!wave && !cbr);
}

void TFExportWaveSettings::Changed() {
    if (FChanged) FChanged();
}

// The list still has to be refilled after the callback, since the driver depends on the codec.
void TFExportWaveSettings::CBCompressionsChange() {
    if (FLoading) return;
    FSettings.Codec = ChosenCodec();
    Changed();
    FillDrivers();
}

// Needs no FLoading test: clicked is emitted for user clicks, not for setChecked.
void TFExportWaveSettings::CBCompressionClick() {
    FSettings.Compression = CBCompression->isChecked();
    Changed();
}

void TFExportWaveSettings::RBCBRClick() {
    FSettings.CRB = RBCBR->isChecked();
    Changed();
    ShowModeControls();
}

// The two buttons share a parent and so exclude each other: clicking RBVBR has already unchecked
// RBCBR, and the shared handler stores CRB as false.
void TFExportWaveSettings::RBVBRClick() { RBCBRClick(); }

// Stores the position in the list, so 128 kbps is kept as 8.
void TFExportWaveSettings::CBBitRate1Change() {
    if (FLoading) return;
    FSettings.BitRate1 = CBBitRate1->currentIndex();
    Changed();
}

void TFExportWaveSettings::CBBitRate2Change() {
    if (FLoading) return;
    FSettings.BitRate2 = CBBitRate2->currentIndex();
    Changed();
}

void TFExportWaveSettings::ITQualityChange() {
    if (FLoading) return;
    FSettings.Quality = ITQuality->value();
    Changed();
}

} // namespace qv
