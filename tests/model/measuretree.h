// A measure to edit: the element tree of elementtree.h with a time signature
// in its column record, and helpers that put notes, rests, tuplets, clefs and
// keys into a measure and read back what the measure operations made.
#pragma once

#include "elementtree.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/measureitems.h"

#include <string>
#include <vector>

namespace qvtest {

using namespace qv;

struct MeasureTree : ElementTree {
    // A measure of Beats / Note (4/4 unless told otherwise).
    explicit MeasureTree(int beats = 4, int note = 4) { SetTime(beats, note); }

    void SetTime(int beats, int note) {
        layout->TimeSignature = static_cast<uint16_t>((beats << 8) | note);
        layout->Length = static_cast<uint16_t>(beats * 512 / note);
        layout->RunningTimeSignature = layout->TimeSignature;
        layout->RunningLength = layout->Length;
    }

    // A free measure: no time signature.
    void SetFree(int length) {
        layout->TimeSignature = 0;
        layout->Length = static_cast<uint16_t>(length);
    }

    TQVVoiceRef Ref(int voiceCode = 0) const {
        TQVVoiceRef ref;
        ref.StaffIndex = static_cast<uint8_t>(voiceCode >> 4);
        ref.VoiceIndex = static_cast<uint8_t>(voiceCode & 15);
        const TQVStaff* s = part->GetStaff(ref.StaffIndex);
        if (const TQVVoice* v = s ? s->GetVoice(ref.VoiceIndex) : nullptr)
            ref.VoiceId = static_cast<uint16_t>(v->VoiceId());
        return ref;
    }

    // A pitch byte: step 0..6 (C..B) and octave (middle C is octave 5).
    static uint8_t Pitch(int step, int octave) { return static_cast<uint8_t>((octave << 4) | step); }

    TQVNote* AddNote(int tick, int duration, uint8_t pitch = Pitch(0, 5), int voiceCode = 0, int length = -1,
                     TQVMeasure* owner = nullptr) {
        auto* note = Make<TQVNote>(itNote, owner ? owner : measure);
        TQVRecord& r = note->Data();
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(length < 0 ? duration : length));
        r.SetU8(NoteRec::Pitch, pitch);
        r.SetU8(NoteRec::VoiceCode, static_cast<uint8_t>(voiceCode));
        note->VoiceRef = Ref(voiceCode);
        return note;
    }

    TQVPause* AddRest(int tick, int duration, int voiceCode = 0, int length = -1,
                      TQVMeasure* owner = nullptr) {
        auto* rest = Make<TQVPause>(itRest, owner ? owner : measure);
        TQVRecord& r = rest->Data();
        r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(RestRec::Length, static_cast<uint16_t>(length < 0 ? duration : length));
        r.SetU8(RestRec::VoiceCode, static_cast<uint8_t>(voiceCode));
        rest->VoiceRef = Ref(voiceCode);
        return rest;
    }

    // A tuplet of Count notes of Value ticks (3 eighths: 3, 64).
    TQVMark* AddTuplet(int tick, int count, int value, int voiceCode = 0) {
        auto* tuplet = Make<TQVMark>(itTuplet);
        tuplet->SetPosition(static_cast<uint16_t>(tick));
        tuplet->SetValue(static_cast<uint8_t>(count));
        tuplet->SetValueWord(static_cast<uint16_t>(value));
        tuplet->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(voiceCode));
        tuplet->CalcTupletSlots();
        return tuplet;
    }

    TQVMark* AddMark(uint8_t type, int tick, int value, TQVMeasure* owner = nullptr, int voiceCode = 0) {
        auto* mark = Make<TQVMark>(type, owner ? owner : measure);
        mark->SetPosition(static_cast<uint16_t>(tick));
        mark->SetValue(static_cast<uint8_t>(value));
        mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(voiceCode));
        return mark;
    }

    // A key signature mark that no list holds, for the column records.
    TQVMark* LooseKey(int value, bool minor = false) {
        loose.emplace_back(static_cast<TQVMark*>(CreateItem(itKeySignature, nullptr)));
        auto* key = static_cast<TQVMark*>(loose.back().get());
        key->SetValue(static_cast<uint8_t>(value));
        key->Data().SetBit(MarkRec::ViewFlags, 0, minor);
        return key;
    }

    // Accidental kinds attached to a note, concert or written.
    static std::vector<int> Accidentals(const TQVNote* note, bool written = false) {
        std::vector<int> kinds;
        for (const TQVItem* child : note->Children())
            if (child->ItemType() == itAccidental && child->Data().Bit(MarkRec::ViewFlags, 4) == written)
                kinds.push_back(child->Data().U8(MarkRec::Value));
        return kinds;
    }

    static TQVMark* AddAccidental(TQVNote* note, int kind, bool written = false) {
        auto* mark = static_cast<TQVMark*>(CreateItem(itAccidental, note));
        mark->SetValue(static_cast<uint8_t>(kind));
        mark->Data().SetBit(MarkRec::ViewFlags, 4, written);
        return mark;
    }

    // "type@start/length" of the timed items of a measure, in list order.
    static std::string Timeline(const TQVMeasure* m, int voiceCode = -1) {
        std::string text;
        for (const TQVItem* item : m->Items()) {
            if (!MeasureItem::IsTimed(item)) continue;
            if (voiceCode >= 0 && MeasureItem::VoiceCodeOf(item) != voiceCode) continue;
            if (!text.empty()) text += " ";
            text += (item->ItemType() == itRest ? "r" : "n") + std::to_string(MeasureItem::StartOf(item)) +
                    "/" + std::to_string(MeasureItem::LengthOf(item));
        }
        return text;
    }
    std::string Timeline(int voiceCode = -1) const { return Timeline(measure, voiceCode); }

    // The bytes of a measure block.
    static std::vector<uint8_t> Bytes(const TQVMeasure* m) {
        TQVMemoryStream s;
        m->SaveToStream(s);
        std::vector<uint8_t> bytes(static_cast<size_t>(s.Size()));
        s.SetPosition(0);
        s.ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    }

    std::vector<std::unique_ptr<TQVItem>> loose;
};

} // namespace qvtest
