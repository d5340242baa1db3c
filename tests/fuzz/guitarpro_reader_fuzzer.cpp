// Feeds arbitrary bytes to the Guitar Pro reader. A header it does not know
// is refused, a damaged file reported; anything else is read whatever its
// values. It must never crash, hang or allocate without bound, and what is
// read (also before an error) must save and read back.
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
    qvfuzz::StartProgram("guitarpro_reader_fuzzer");
    qv::InstallInterchange();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TQVScore score;
    qv::TQVScoreView view;
    view.SetScore(&score);
    qv::TQVMemoryStream in(std::vector<uint8_t>(data, data + size));
    score.BeginUpdate();
    try {
        score.Importer()->ReadGuitarPro(in);
    } catch (const qv::EQVError&) {
    }
    score.EndUpdate();
    qv::TQVMemoryStream out;
    score.SaveToStream(out);
    qv::TQVScore again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    return 0;
}
