// Feeds arbitrary bytes to the MIDI file reader. A file without a MIDI
// header, or with a division of 0, is refused with the program's error; one
// too long is cut with its error; anything else is read whatever its values.
// It must never crash, hang, leak or allocate without bound, and what is
// read must save and read back, and be written as a MIDI file that reads
// back.
#include "fuzzprogram.h"
#include "interchange/interchange.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <cstddef>
#include <cstdint>

// The reader runs as in the programs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::StartProgram("midi_reader_fuzzer");
    qv::InstallInterchange();
    return 0;
}

namespace {

// Imports a file into the score as the load routine does; false when the
// reader refused it.
bool Import(qv::TQVScore& score, const std::vector<uint8_t>& bytes) {
    qv::TQVMemoryStream in(bytes);
    score.BeginUpdate();
    try {
        score.ImportMIDI(in);
    } catch (const qv::EQVError&) {
        score.EndUpdate();
        return false;
    }
    score.EndUpdate();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    if (!Import(score, std::vector<uint8_t>(data, data + size))) return 0;
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    // What was read is written as a MIDI file again (unless it is too long
    // for one), and that file reads back.
    qv::TQVMemoryStream midi;
    try {
        score.ExportMIDI(midi);
    } catch (const qv::EQVError&) {
        return 0;
    }
    qv::TQVScore written;
    qv::TQVScoreView writtenView;
    writtenView.SetScore(&written);
    if (!Import(written, midi.Data())) __builtin_trap();
    return 0;
}
