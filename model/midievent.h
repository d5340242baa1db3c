// A raw MIDI message at a time position of a measure column (220); playback
// sends it unchanged.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "model/mark.h"

#include <vector>

namespace qv {

namespace MIDIEventRec {
constexpr size_t Size = 4;
constexpr size_t Position = 0;   // i16 ticks in the measure
constexpr size_t DataLength = 2; // u16 message bytes
} // namespace MIDIEventRec

class TQVMIDIEvent : public TQVItem, public TQVMidiMessageHolder {
public:
    explicit TQVMIDIEvent(TQVObject* owner);
    const char* ClassName() const override { return "TQVMIDIEvent"; }

    void Assign(const TQVObject& source) override;
    // Replaces the message by a copy of count bytes (at most 65535).
    void SetData(const uint8_t* bytes, size_t count);
    const std::vector<uint8_t>& Data() const { return FMessage; }
    const std::vector<uint8_t>& MidiMessage() const override { return FMessage; }
    uint16_t DataLength() const { return FData.U16(MIDIEventRec::DataLength); }

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;

private:
    std::vector<uint8_t> FMessage;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVMIDIEvent& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVMIDIEvent FPluginWrapper{this};
};

} // namespace qv
