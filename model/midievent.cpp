/*
 * Holds a raw MIDI message as a byte vector beside a small record whose length field states the
 * vector's size, and keeps the two in step when the message is replaced, loaded or saved.
 */
#include "model/midievent.h"

#include "model/block.h"

#include <algorithm>

namespace qv {

TQVMIDIEvent::TQVMIDIEvent(TQVObject* owner) : TQVItem(owner) {
    FItemType = itMidiEvent;
    SetDataSize(MIDIEventRec::Size);
}

void TQVMIDIEvent::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVMIDIEvent*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FMessage = other->FMessage;
}

void TQVMIDIEvent::SetData(const uint8_t* bytes, size_t count) {
    // A null pointer counts as an empty message, and a longer one is cut to 65535 bytes, the most
    // the 16-bit length field can state.
    count = bytes ? std::min<size_t>(count, 0xFFFF) : 0;
    FMessage.assign(bytes, bytes + count);
    FData.SetU16(MIDIEventRec::DataLength, static_cast<uint16_t>(count));
}

void TQVMIDIEvent::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) {
            // The record has to come first, since its length says how many message bytes follow.
            const uint16_t length = DataLength();
            stream.CheckAvailable(length);
            FMessage = stream.ReadBytes(length);
        }
    });
    // The record's length never names more bytes than the event holds.
    if (FMessage.size() != DataLength()) FData.SetU16(MIDIEventRec::DataLength, static_cast<uint16_t>(FMessage.size()));
}

void TQVMIDIEvent::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 3);
    WriteRecordSection(stream, FData);
    stream.WriteBuffer(FMessage.data(), std::min<size_t>(FMessage.size(), DataLength()));
    block.Finish();
}

} // namespace qv
