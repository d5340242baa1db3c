// The audio export and recording forms with the English language file:
// each record sets all it names, the lists it gives take the stored
// choices, and every numbered text the code asks for has a wording.
#include <gtest/gtest.h>

#include "controls/language/language.h"
#include "platform/audio/capturehost.h"
#include "platform/audio/inputvolume.h"
#include "playback/devices/device.h"
#include "playback/export/exportaudio.h"
#include "playback/export/exportwave.h"
#include "playback/export/exportwavesettings.h"

#include <QComboBox>

#include <functional>

using namespace qv;

namespace {

void ExpectStrictApply(const char* name, QWidget& form) {
    TECFormLanguage* language = FormLanguageOf(&form);
    ASSERT_NE(language, nullptr) << name;
    const TECApplyReport report = language->ApplyFormLanguage();
    EXPECT_TRUE(report.Found) << name;
    EXPECT_EQ(report.End, TECWalkEnd::Complete) << name;
    for (const std::string& path : report.Unset)
        ADD_FAILURE() << name << ": " << path << " sets nothing";
}

} // namespace

TEST(LanguageExportForms, EveryFormsRecordSetsAllItNames) {
    ExportAudioSettings() = {};
    TQVDevices devices;
    TFExportAudio form(devices, [] { return nullptr; });
    ExpectStrictApply("FExportAudio", form);
    // The stored choices apply to the lists the record gave.
    EXPECT_EQ(form.CBSampleRate->count(), 8);
    EXPECT_EQ(form.SampleRate(), 44100);
    EXPECT_EQ(form.CBBitRate->currentText().toStdString(), "224 kbps");

    TQVFakeCaptureHost host;
    TQVRecordSettings settings;
    settings.FirstStart = true;
    TQVExportWaveHooks hooks;
    hooks.InputVolume = [](const std::string&) { return std::unique_ptr<TQVInputVolume>(); };
    TFExportWave panel(host, settings, hooks);
    ExpectStrictApply("FExportWave", panel);
    EXPECT_EQ(panel.CBInputDevices->itemText(0).toStdString(), ExportWaveText(ewEngineInput));
    EXPECT_EQ(panel.CBSampleRate->currentText().toStdString(), "44 kHz");

    TQVRecordSaveSettings saveSettings;
    TFExportWaveSettings dialog(TFExportWaveSettings::wmMp3, 2, 44100, saveSettings);
    ExpectStrictApply("FExportWaveSettings", dialog);
    EXPECT_EQ(dialog.Mp3Options().Settings.Bitrate, 224);
}

TEST(LanguageExportTexts, EveryNumberedTextTheCodeAsksForHasAWording) {
    const std::pair<std::function<std::string(int)>, std::vector<int>> sources[] = {
        {ExportAudioText, {eaRenderFailed, eaNoDevice, eaEncodeFailed}},
        {ExportWaveText,
         {ewOpenFailed, ewNotWave, ewSaveFailed, ewCaption, ewFilter, ewOverwrite, ewSamplesLost,
          ewTemporaryFailed, ewFormatUnavailable, ewEngineInput, ewRecordFailed}},
    };
    for (const auto& [text, numbers] : sources)
        for (int number : numbers)
            EXPECT_FALSE(text(number).empty()) << "#" << number;
    EXPECT_NE(ExportWaveText(ewOverwrite).find("%s"), std::string::npos);
    EXPECT_NE(ExportAudioText(eaEncodeFailed).find("%2"), std::string::npos);
    // The save and open dialogs' filter: WAV first, MP3 second.
    EXPECT_EQ(ExportWaveText(ewFilter).find("*.wav"), ExportWaveText(ewFilter).find("(*.wav)") + 1);
    EXPECT_LT(ExportWaveText(ewFilter).find("*.wav"), ExportWaveText(ewFilter).find("*.mp3"));
}
