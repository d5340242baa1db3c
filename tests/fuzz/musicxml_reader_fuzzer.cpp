// Feeds arbitrary bytes to the MusicXML reader. A document that is not a
// partwise score, or not well-formed XML, is refused with the program's
// error; anything else is read whatever its values. It must never crash,
// hang or allocate without bound, and what is read must save and read back,
// and write as well-formed MusicXML.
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
    qvfuzz::StartProgram("musicxml_reader_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    qv::TQVMemoryStream in(std::vector<uint8_t>(data, data + size));
    score.BeginUpdate();
    try {
        score.LoadFromMusicXML(in);
    } catch (const qv::EQVError&) {
        score.EndUpdate();
        return 0;
    }
    score.EndUpdate();
    qvfuzz::WriteMusicXMLAndParse(score);
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    return 0;
}
