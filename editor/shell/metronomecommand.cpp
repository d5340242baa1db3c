// The main form's "Metronome" command: it opens and closes the metronome
// window, whose beats sound through the playback's output and whose
// Settings button opens the settings dialog on its Record/Play page.
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "editor/palettes/metronome.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/settingsdialog.h"
#include "platform/base/clock.h"
#include "playback/transport/playbackmodule.h"

#include <QFontMetrics>

#include <algorithm>

namespace qv {

namespace {

// Clamping comes before the narrowing cast, so 300 with a high of 127 gives 127 and -5 gives 0; a
// bare cast would wrap 300 to 44.
uint8_t Byte(int32_t value, int high) { return static_cast<uint8_t>(std::clamp(value, 0, high)); }

} // namespace

void InstallMetronomeCommand(TFProgramModule& form) {
    form.AMetronome = new QAction("Metronome", &form);
    form.AMetronome->setObjectName("AMetronome");
    QObject::connect(form.AMetronome, &QAction::triggered, &form, [&form] {
        // An exception must not travel out of a slot through Qt's event delivery, so it ends here
        // as a message block.
        try {
            form.AMetronomeExecute();
        } catch (const std::exception& error) {
            ShowMessageBlock("Metronome", error.what(), 0, mbOk);
        }
    });
    // Without the menu the action still exists and works; just the menu item is left out.
    if (!form.MTEditors) return;
    TECMenuItem* item = form.MTEditors->Item()->AddNew(form.AMetronome->text());
    item->setObjectName("MITMetronome");
    item->SetHint(form.AMetronome->text());
    item->SetHeight(QFontMetrics(form.MTEditors->font()).horizontalAdvance(item->Caption()) + 16);
    item->SetAction(form.AMetronome);
    form.MITMetronome = item;
}

void TFProgramModule::AMetronomeExecute() {
    // The command is a toggle: while a window is held, running it again asks that window to close
    // and builds nothing.
    if (FMetronome) {
        FMetronome->close();
        return;
    }
    // The pointer is taken once and copied into both lambdas below. It may be null, in which case
    // beats are dropped silently.
    TQVPlaybackModule* playback = PlaybackModule();
    auto* metronome = new TFMetronome(this, &Store(), ProgramFolder(), MetronomeClock ? *MetronomeClock : SystemClock(),
                                      [playback](uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument) {
                                          if (playback) playback->PlayShort(status, data1, data2, device, instrument);
                                      });
    metronome->GetSounds = [this] {
        // The settings are read at each call, so a changed note, velocity or channel counts from
        // the next call on. A stored channel of 20 is sent as 15.
        const TQVSettingsValues& v = Settings().Values();
        TQVMetronomeSounds sounds;
        sounds.First = {Byte(v.FirstNote, 127), Byte(v.FirstVelocity, 127), Byte(v.FirstChannel, 15)};
        sounds.Other = {Byte(v.OtherNote, 127), Byte(v.OtherVelocity, 127), Byte(v.OtherChannel, 15)};
        return sounds;
    };
    metronome->OnSettings = [this] { ShowSettings(*this, spRecord, true); };
    // No playback counts as an opened output, which matches the sound callback above doing nothing
    // in that case.
    metronome->OpenOutput = [playback] { return !playback || playback->OpenOutputOrSay(); };
    FMetronome = metronome;
    metronome->show();
}

} // namespace qv
