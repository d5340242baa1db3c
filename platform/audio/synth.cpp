// The SoundFont synthesiser stream on FluidSynth, and the stream factory.
#include "platform/audio/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

namespace qv {

// --- the program sync ---------------------------------------------------------

namespace {
// The stream whose program sync runs on this thread: the events the sync
// sends do not call it again.
thread_local const TQVSynthStream* tSyncing = nullptr;
} // namespace

bool TQVSynthStream::Event(int channel, int type, int param) {
    const bool applied = DoEvent(channel, type, param);
    if (applied && type == evProgram && FProgramSync && tSyncing != this) {
        const TQVSynthStream* outer = tSyncing;
        tSyncing = this;
        try {
            FProgramSync(channel, param);
        } catch (...) {
            tSyncing = outer;
            throw;
        }
        tSyncing = outer;
    }
    return applied;
}

void TQVSynthStream::SetProgramSync(TQVProgramSync sync) { FProgramSync = std::move(sync); }

// --- FluidSynth -----------------------------------------------------------------

namespace {

constexpr int ChannelCount = 16;
// Bank offset of fonts that serve single presets: far above every bank a
// channel can select (14 bits), so that they answer only the explicit
// selections of the preset map.
constexpr int HiddenBankOffset = 20000;
// The bank FluidSynth takes for the presets of a drum channel.
constexpr int DrumBank = 128;
// The synthesiser's output gain (FluidSynth's default is 0.2): a full string
// ensemble at forte peaks a few dB under full scale, a solo line about 10 dB
// lower. The sound output's volume and the export's limiter come after it.
constexpr double SynthGain = 2.0;

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

class TFluidSynthStream final : public TQVSynthStream {
public:
    TFluidSynthStream(fluid_settings_t* settings, fluid_synth_t* synth) : FSettings(settings), FSynth(synth) {
        // Channel 10 is melodic, in bank 0, until the device asks for drums.
        for (int channel = 0; channel < ChannelCount; ++channel) {
            fluid_synth_set_channel_type(FSynth, channel, CHANNEL_TYPE_MELODIC);
            fluid_synth_bank_select(FSynth, channel, 0);
        }
    }
    ~TFluidSynthStream() override {
        delete_fluid_synth(FSynth);
        delete_fluid_settings(FSettings);
    }

    fluid_synth_t* Synth() const { return FSynth; }

    void Render(float* stereo, int frames) override {
        if (frames <= 0) return;
        if (fluid_synth_write_float(FSynth, frames, stereo, 0, 2, stereo, 1, 2) != FLUID_OK)
            std::fill(stereo, stereo + 2 * frames, 0.0f);
    }

    int FontInit(const std::string& path) override {
        // A packed font (".sf2pack") is a format FluidSynth cannot read.
        if (EndsWithNoCase(path, ".sf2pack")) return 0;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) return 0;
        if (!fluid_is_soundfont(path.c_str())) return 0;
        std::lock_guard<std::mutex> lock(FLock);
        FPaths.push_back(path);
        return static_cast<int>(FPaths.size());
    }

    bool SetFonts(const std::vector<TQVSynthFont>& fonts) override {
        std::lock_guard<std::mutex> lock(FLock);
        for (int id : FLoadedIds) fluid_synth_sfunload(FSynth, id, 0);
        FLoadedIds.clear();
        FPresetFonts.clear();

        bool ok = true;
        // Fonts in the order of their first entry; loaded from the last to the
        // first, so that the first lies on top of FluidSynth's font stack and
        // wins a preset that several fonts have.
        std::vector<int> order;
        for (const TQVSynthFont& entry : fonts) {
            if (entry.Font < 1 || entry.Font > static_cast<int>(FPaths.size())) {
                ok = false;
                continue;
            }
            if (std::find(order.begin(), order.end(), entry.Font) == order.end()) order.push_back(entry.Font);
        }
        std::map<int, int> idOfFont;
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            const int id = fluid_synth_sfload(FSynth, FPaths[static_cast<size_t>(*it - 1)].c_str(), 0);
            if (id == FLUID_FAILED) {
                ok = false;
                continue;
            }
            idOfFont[*it] = id;
            FLoadedIds.push_back(id);
            fluid_synth_set_bank_offset(FSynth, id, HiddenBankOffset);
        }
        // Whole-font entries move the font's banks by their bank; single
        // presets are served through the map of (bank, program).
        std::map<int, int> offsetOfId;
        for (const TQVSynthFont& entry : fonts) {
            auto found = idOfFont.find(entry.Font);
            if (found == idOfFont.end() || entry.Preset >= 0 || offsetOfId.count(found->second)) continue;
            offsetOfId[found->second] = entry.Bank;
            fluid_synth_set_bank_offset(FSynth, found->second, entry.Bank);
        }
        for (const TQVSynthFont& entry : fonts) {
            auto found = idOfFont.find(entry.Font);
            if (found == idOfFont.end() || entry.Preset < 0) continue;
            auto offset = offsetOfId.find(found->second);
            const int bankOffset = offset == offsetOfId.end() ? HiddenBankOffset : offset->second;
            FPresetFonts.emplace(std::make_pair(entry.Bank, entry.Preset),
                                 TPresetFont{found->second, entry.Bank + bankOffset});
        }
        fluid_synth_program_reset(FSynth);
        for (int channel = 0; channel < ChannelCount; ++channel) SelectMappedPreset(channel);
        return ok;
    }

protected:
    bool DoEvent(int channel, int type, int param) override {
        if (channel < 0 || channel >= ChannelCount) return false;
        switch (type) {
        case evNote: {
            const int key = param & 0x7F;
            const int velocity = (param >> 8) & 0x7F;
            if (velocity == 0) fluid_synth_noteoff(FSynth, channel, key);
            else fluid_synth_noteon(FSynth, channel, key, velocity);
            return true;
        }
        case evProgram: {
            std::lock_guard<std::mutex> lock(FLock);
            fluid_synth_program_change(FSynth, channel, param & 0x7F);
            SelectMappedPreset(channel);
            return true;
        }
        case evChannelPressure: fluid_synth_channel_pressure(FSynth, channel, param & 0x7F); return true;
        case evDrums: {
            std::lock_guard<std::mutex> lock(FLock);
            fluid_synth_set_channel_type(FSynth, channel, param ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
            FDrums[channel] = param != 0;
            if (!FDrums[channel]) fluid_synth_bank_select(FSynth, channel, FBanks[channel]);
            // The channel takes its program again from the bank of its type.
            int font = 0, bank = 0, program = 0;
            if (fluid_synth_get_program(FSynth, channel, &font, &bank, &program) == FLUID_OK) {
                fluid_synth_program_change(FSynth, channel, program & 0x7F);
                SelectMappedPreset(channel);
            }
            return true;
        }
        case evBank: {
            std::lock_guard<std::mutex> lock(FLock);
            FBanks[channel] = param & 0x3FFF;
            fluid_synth_bank_select(FSynth, channel, FBanks[channel]);
            return true;
        }
        case evModulation: return Controller(channel, 1, param);
        case evVolume: return Controller(channel, 7, param);
        case evPan: return Controller(channel, 10, param);
        case evExpression: return Controller(channel, 11, param);
        case evSustain: return Controller(channel, 64, param);
        case evSoundOff: fluid_synth_all_sounds_off(FSynth, channel); return true;
        case evReset: return Controller(channel, 121, 0);
        case evNotesOff: fluid_synth_all_notes_off(FSynth, channel); return true;
        case evPortamento: return Controller(channel, 65, param);
        case evPortamentoTime: return Controller(channel, 5, param);
        case evPortamentoNote: return Controller(channel, 84, param);
        case evMode: return param == 0 ? Controller(channel, 127, 0) : Controller(channel, 126, param);
        case evReverb: return Controller(channel, 91, param);
        case evChorus: return Controller(channel, 93, param);
        case evCutoff: return Controller(channel, 74, param);
        case evResonance: return Controller(channel, 71, param);
        default: return false;
        }
    }

private:
    struct TPresetFont {
        int Id;
        int BankNumber; // as FluidSynth is asked for it, the font's offset included
    };

    bool Controller(int channel, int controller, int value) {
        fluid_synth_cc(FSynth, channel, controller, std::clamp(value, 0, 127));
        return true;
    }

    // Gives the channel the font of a single-preset entry for its bank and
    // program, when there is one. Called with FLock held.
    void SelectMappedPreset(int channel) {
        if (FPresetFonts.empty()) return;
        int font = 0, bank = 0, program = 0;
        if (fluid_synth_get_program(FSynth, channel, &font, &bank, &program) != FLUID_OK) return;
        const int channelBank = FDrums[channel] ? DrumBank : FBanks[channel];
        auto found = FPresetFonts.find(std::make_pair(channelBank, program));
        if (found != FPresetFonts.end())
            fluid_synth_program_select(FSynth, channel, found->second.Id, found->second.BankNumber, program);
    }

    fluid_settings_t* FSettings;
    fluid_synth_t* FSynth;
    std::mutex FLock;
    std::vector<std::string> FPaths;
    std::vector<int> FLoadedIds;
    std::map<std::pair<int, int>, TPresetFont> FPresetFonts;
    int FBanks[ChannelCount] = {};
    bool FDrums[ChannelCount] = {};
};

std::mutex gFactoryLock;
TQVSynthStreamFactory gFactory;

} // namespace

namespace {

// The synthesiser and its stream; `offline` prepares the settings for a file
// player timed by the rendered samples.
std::unique_ptr<TFluidSynthStream> MakeFluidSynthStream(int sampleRate, bool offline) {
    // FluidSynth's warnings (a preset missing on a channel and the like) are
    // for a console the program does not have; its errors still go to stderr.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    });
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.midi-channels", ChannelCount);
    fluid_settings_setint(settings, "synth.audio-channels", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_settings_setnum(settings, "synth.gain", SynthGain);
    // Samples load when a preset is first selected, so that opening a large
    // font does not hold the thread that opens the device.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    if (offline) {
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        // The player leaves the channels as the stream set them (drums, fonts).
        fluid_settings_setint(settings, "player.reset-synth", 0);
    }
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return nullptr;
    }
    return std::make_unique<TFluidSynthStream>(settings, synth);
}

class TFluidSynthFilePlayer final : public TQVSynthFilePlayer {
public:
    TFluidSynthFilePlayer(std::unique_ptr<TFluidSynthStream> stream, fluid_player_t* player)
        : FStream(std::move(stream)), FPlayer(player) {
        fluid_player_set_playback_callback(FPlayer, &TFluidSynthFilePlayer::HandleEvent, this);
        FStream->Event(9, TQVSynthStream::evDrums, 1);
    }
    ~TFluidSynthFilePlayer() override {
        // The player's sample timer lives in the synthesiser: the player goes first.
        fluid_player_stop(FPlayer);
        delete_fluid_player(FPlayer);
    }

    TQVSynthStream& Stream() override { return *FStream; }
    bool Play() override { return fluid_player_play(FPlayer) == FLUID_OK; }
    // FluidSynth's player stays playing for a while after the file's last
    // tick (its length is known once the player has read the file); the file
    // ends there.
    bool Playing() override {
        if (fluid_player_get_status(FPlayer) != FLUID_PLAYER_PLAYING) return false;
        const int total = fluid_player_get_total_ticks(FPlayer);
        return total <= 0 || fluid_player_get_current_tick(FPlayer) < total;
    }
    int ActiveVoices() override { return fluid_synth_get_active_voice_count(FStream->Synth()); }

private:
    // The player's playback callback, on the rendering thread.
    static int HandleEvent(void* data, fluid_midi_event_t* event) {
        auto* self = static_cast<TFluidSynthFilePlayer*>(data);
        const int type = fluid_midi_event_get_type(event);
        const int channel = fluid_midi_event_get_channel(event);
        if (type == 0xC0) {
            self->FStream->Event(channel, TQVSynthStream::evProgram, fluid_midi_event_get_program(event));
            return FLUID_OK;
        }
        if (type == 0xB0 && fluid_midi_event_get_control(event) == 0) {
            self->FStream->Event(channel, TQVSynthStream::evBank, fluid_midi_event_get_value(event));
            return FLUID_OK;
        }
        return fluid_synth_handle_midi_event(self->FStream->Synth(), event);
    }

    std::unique_ptr<TFluidSynthStream> FStream;
    fluid_player_t* FPlayer;
};

} // namespace

std::unique_ptr<TQVSynthStream> NewFluidSynthStream(int sampleRate) { return MakeFluidSynthStream(sampleRate, false); }

namespace {

// The player loads its file only when it starts playing and ends quietly on
// a damaged one: the chunks are walked here first. A header chunk "MThd" of
// at least 6 bytes, then chunks that all end inside the file, among them a
// track "MTrk".
bool IsWholeMidiFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    const auto readChunk = [&file](char id[4], uint32_t& length) {
        unsigned char header[8];
        if (!file.read(reinterpret_cast<char*>(header), 8)) return false;
        std::copy(header, header + 4, id);
        length = uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 | uint32_t(header[6]) << 8 | header[7];
        return true;
    };
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    char id[4];
    uint32_t length = 0;
    if (!readChunk(id, length) || std::string(id, 4) != "MThd" || length < 6) return false;
    std::streamoff at = 8;
    bool track = false;
    for (;;) {
        at += length;
        if (at > size) return false;
        if (at == size) return track;
        file.seekg(at);
        if (!readChunk(id, length)) return false;
        at += 8;
        if (std::string(id, 4) == "MTrk") track = true;
    }
}

} // namespace

std::unique_ptr<TQVSynthFilePlayer> NewFluidSynthFilePlayer(int sampleRate, const std::string& midiFile) {
    if (!IsWholeMidiFile(midiFile)) return nullptr;
    std::unique_ptr<TFluidSynthStream> stream = MakeFluidSynthStream(sampleRate, true);
    if (!stream) return nullptr;
    fluid_player_t* player = new_fluid_player(stream->Synth());
    if (!player) return nullptr;
    if (fluid_player_add(player, midiFile.c_str()) != FLUID_OK) {
        delete_fluid_player(player);
        return nullptr;
    }
    return std::make_unique<TFluidSynthFilePlayer>(std::move(stream), player);
}

std::unique_ptr<TQVSynthStream> CreateSynthStream(int sampleRate) {
    TQVSynthStreamFactory factory;
    {
        std::lock_guard<std::mutex> lock(gFactoryLock);
        factory = gFactory;
    }
    return factory ? factory(sampleRate) : NewFluidSynthStream(sampleRate);
}

void SetSynthStreamFactory(TQVSynthStreamFactory factory) {
    std::lock_guard<std::mutex> lock(gFactoryLock);
    gFactory = std::move(factory);
}

} // namespace qv
