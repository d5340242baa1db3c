// Feeds arbitrary bytes to the native score reader. A damaged file may be
// refused with the program's error or partly read; it must never crash, hang
// or allocate without bound. What is read must also lay out and save again,
// and write as well-formed MusicXML.
#include "fuzzprogram.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <cstddef>
#include <cstdint>

// The reader runs as in the programs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::StartProgram("score_reader_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    qv::TQVMemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        score.LoadFromStream(in);
    } catch (const qv::EQVError&) {
        return 0;
    }
    score.Relayout(0, -1, -1);
    qvfuzz::WriteMusicXMLAndParse(score);
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    return 0;
}
