/*
 * Implements the host operations whose default behaviour takes more than a constant answer. They
 * reach the program through the host's own virtual accessors for settings, styles and playback, so
 * a host that overrides just those accessors changes the results here too. Each of those accessors
 * may return null, and the code then falls back to a default or does nothing.
 */
#include "editor/document/documenthost.h"

#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "editor/document/entrydialogs.h"
#include "model/musichelpers.h"
#include "playback/catalogs/styles.h"
#include "playback/transport/playbackmodule.h"

#include <cmath>

namespace qv {

int TQVDocumentHost::ShowMessage(const std::string& caption, const std::string& text, uint8_t iconKind,
                                 uint16_t flags) {
    return ShowMessageBlock(caption, text, iconKind, nullptr, nullptr, flags);
}

void TQVDocumentHost::GetPresentation(int styleId, bool coordinated, float x, float y,
                                      TQVPresentation& presentation) {
    const TQVProgramSettings* settings = ProgramSettings();
    const bool useCoordination = settings && settings->Values().UseCoordinationStyle;
    // Initialisation comes first because the lines below overwrite its fields; without settings,
    // the font fields keep what it left. Mode 1 needs both the caller's request and the setting.
    InitPresentation(coordinated && useCoordination ? 1 : 0, presentation, x, y);
    presentation.MusicFont = static_cast<uint8_t>(MusicFontIndex());
    if (settings) {
        const TQVSettingsValues& v = settings->Values();
        presentation.UseMusicStyle = v.UseMusicStyle ? 1 : 0;
        presentation.UseFontStyle = v.UseFontStyle ? 1 : 0;
        presentation.FontName = v.FontName;
        presentation.FontSize = static_cast<float>(v.FontSize);
        // The flags add up: bold with strikeout gives 1 + 8 = 9.
        presentation.FontStyle = static_cast<uint8_t>((v.FontBold ? 1 : 0) | (v.FontItalic ? 2 : 0) |
                                                      (v.FontUnderlite ? 4 : 0) | (v.FontStrikeOut ? 8 : 0));
        presentation.FontColor = static_cast<uint32_t>(v.TextColor);
    }
    // StyleItem is a borrowed pointer that the catalog's entry still owns, so the record must not
    // be used after that entry is gone.
    if (TQVStyle* styles = StyleCatalog())
        if (TQVStyleItem* entry = styles->Find(static_cast<uint32_t>(styleId))) presentation.StyleItem = entry->Item.get();
}

uint32_t TQVDocumentHost::TextColor() {
    const TQVProgramSettings* settings = ProgramSettings();
    return settings ? static_cast<uint32_t>(settings->Values().TextColor) : 0;
}

void TQVDocumentHost::StopPlayback() {
    if (TQVPlaybackModule* module = PlaybackModule()) module->StopPlayback(false);
}

void TQVDocumentHost::PlayPreviewNote(int channel, int key, int duration, bool startCloseTimer, int velocity) {
    if (TQVPlaybackModule* module = PlaybackModule())
        module->PlayPreviewNote(channel, key, duration, startCloseTimer, velocity);
}

// The playback module decides when there is one; otherwise a nonzero PlayDuration wins over the
// argument. With neither, 9999 is returned as it is and 10000 becomes 0.
int TQVDocumentHost::GetPreviewDuration(int duration) {
    if (TQVPlaybackModule* module = PlaybackModule()) return module->GetPreviewDuration(duration);
    const TQVProgramSettings* settings = ProgramSettings();
    const int setting = settings ? settings->Values().PlayDuration : 0;
    if (setting != 0) return setting;
    return duration < 10000 ? duration : 0;
}

// One static object serves every host that keeps this body. Its store is set again on each call,
// so a reference kept from earlier sees the latest caller's store.
TQVEntryDialogs& TQVDocumentHost::EntryDialogs() {
    static TQVEntryDialogs dialogs;
    dialogs.DialogStore = SettingsStore();
    return dialogs;
}

} // namespace qv
