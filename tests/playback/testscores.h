// Small scores built in code for the playback tests, sound files read back,
// and the loudness of a span of rendered sound.
#pragma once

#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/exception.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest::scores {

// A note of `length` ticks at `tick`; a `key` other than -1 overrides the
// key it plays.
inline qv::TQVItem* AddNote(qv::TQVMeasure* measure, int tick, int length, uint8_t pitch, int key = -1) {
    using namespace qv;
    TQVItem* note = CreateItem(itNote, measure);
    TQVRecord& data = note->Data();
    data.SetU8(NoteRec::Pitch, pitch);
    if (key >= 0) data.SetU8(NoteRec::PlayKeyOverride, static_cast<uint8_t>(key + 1));
    data.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
    data.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
    data.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
    return note;
}

// A piece of `measures` 4/4 measures at 120 quarters a minute (2 s each).
inline qv::TQVPiece* AddPiece(qv::TQVScore& score, int measures) {
    using namespace qv;
    auto* piece = new TQVPiece(&score);
    piece->EnsureColumn(measures - 1);
    for (int m = 0; m < measures; ++m) piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
    piece->SetTempo(120);
    return piece;
}

// A part of one staff and voice with a clef and key in its first measure.
inline qv::TQVPart* AddPart(qv::TQVPiece* piece, int measures) {
    using namespace qv;
    auto* part = new TQVPart(piece);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(measures - 1);
    CreateItem(itClef, part->GetMeasure(0));
    CreateItem(itKeySignature, part->GetMeasure(0));
    return part;
}

// Three measures: the first part has a quarter note (0 to 0.5 s), the second
// a half note in the second measure (2 to 3 s), muted when asked; the rest
// is rests.
inline void BuildShortScore(qv::TQVScore& score, bool muteSecond = false) {
    score.FLayoutLocked = true;
    qv::TQVPiece* piece = AddPiece(score, 3);
    AddNote(AddPart(piece, 3)->GetMeasure(0), 0, 128, 0x50);
    qv::TQVPart* second = AddPart(piece, 3);
    AddNote(second->GetMeasure(1), 0, 256, 0x52);
    second->SetMute(muteSecond);
    score.FLayoutLocked = false;
    score.Relayout(0, -1, -1);
}

// The root mean square of interleaved samples between two times (s).
inline double Loudness(const std::vector<float>& samples, int channels, int rate, double from, double to) {
    const size_t first = static_cast<size_t>(from * rate) * static_cast<size_t>(channels);
    const size_t last = std::min(samples.size(), static_cast<size_t>(to * rate) * static_cast<size_t>(channels));
    if (last <= first) return 0;
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

// A sound file read whole: interleaved samples as floats (-1..1).
struct TSound {
    int Rate = 0;
    int Channels = 0;
    std::vector<float> Samples; // interleaved

    double Seconds() const { return Rate && Channels ? double(Samples.size()) / Channels / Rate : 0; }
    double Loudness(double from, double to) const {
        return scores::Loudness(Samples, Channels, Rate, from, to);
    }
    // The largest magnitude of a sample.
    double Peak() const {
        double peak = 0;
        for (float s : Samples)
            peak = std::max(peak, static_cast<double>(std::fabs(s)));
        return peak;
    }
};

// Reads a sound file with libsndfile (WAV and MP3).
inline TSound ReadSound(const std::string& fileName) {
    SF_INFO info{};
    SNDFILE* file = sf_open(fileName.c_str(), SFM_READ, &info);
    if (!file) throw qv::EQVError("cannot read " + fileName + ": " + sf_strerror(nullptr));
    TSound sound;
    sound.Rate = info.samplerate;
    sound.Channels = info.channels;
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    for (sf_count_t n; (n = sf_readf_float(file, block.data(), 4096)) > 0;)
        sound.Samples.insert(sound.Samples.end(), block.begin(), block.begin() + n * info.channels);
    sf_close(file);
    return sound;
}

} // namespace qvtest::scores
