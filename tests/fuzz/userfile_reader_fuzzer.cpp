// Feeds arbitrary bytes to the readers of the files a user can be given
// besides scores: a chord file (".chd"), a user symbol (".smb"), a score
// template (".ctf"), the catalogs (instruments ".int", tones ".ton",
// transports ".trn", styles ".stl", music-font templates ".fnt"), a drum
// style (".drm") and a lesson script. Every reader gets every input: each
// refuses a file of another kind by its first bytes, so the seeds are the
// real files as they are.
//
// A damaged file may be refused with the program's error; it must never
// crash, hang or allocate without bound, nor raise anything but the
// program's error. What a reader takes must write again, what was written
// must read again, and a file the program wrote must write back as it was.
#include "fuzzprogram.h"

#include "editor/chords/chordlibrary.h"
#include "editor/palettes/drumstyles.h"
#include "editor/setup/scoretemplate.h"
#include "editor/shell/tutorialscript.h"
#include "editor/tools/symbolfiles.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/catalogs/fonts.h"
#include "playback/catalogs/instruments.h"
#include "playback/catalogs/styles.h"
#include "playback/catalogs/tones.h"
#include "playback/catalogs/transports.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Reads the bytes into a new object; when the reader takes them, writes it.
// What was written must read again; read and written once more, a file the
// program wrote gives its own bytes back. (A damaged file may change once on
// its first save: what a reader keeps of a damaged item is not always what a
// whole one of the same values gives.)
template <class T, class Read, class Write>
std::vector<uint8_t> ReadAndWrite(const std::vector<uint8_t>& bytes, Read read, Write write, const char* kind,
                                  bool written) {
    T object;
    qv::TQVMemoryStream in(bytes);
    try {
        read(object, in);
    } catch (const qv::EQVError& e) {
        if (!written) return {};
        std::fprintf(stderr, "%s: the written file is refused: %s\n", kind, e.Message().c_str());
        std::abort();
    }
    qv::TQVMemoryStream out;
    write(object, out);
    Check(!out.Data().empty(), "a file is written");
    return out.Data();
}

template <class T, class Read, class Write>
void RoundTrip(const std::vector<uint8_t>& bytes, Read read, Write write, const char* kind) {
    const std::vector<uint8_t> first = ReadAndWrite<T>(bytes, read, write, kind, false);
    if (first.empty()) return;
    const std::vector<uint8_t> second = ReadAndWrite<T>(first, read, write, kind, true);
    const std::vector<uint8_t> third = ReadAndWrite<T>(second, read, write, kind, true);
    if (second != third) {
        std::fprintf(stderr, "%s: a file the program wrote is written back otherwise\n", kind);
        std::abort();
    }
}

void ChordFile(const std::vector<uint8_t>& bytes) {
    RoundTrip<qv::TQVChordDescription>(
        bytes, [](auto& chord, qv::TQVStream& s) { chord.ReadFromStream(s); },
        [](const auto& chord, qv::TQVStream& s) { chord.WriteToStream(s); }, "chord file");
}

void SymbolFile(const std::vector<uint8_t>& bytes) {
    RoundTrip<qv::TQVSymbolDescription>(
        bytes, [](auto& symbol, qv::TQVStream& s) { symbol.ReadFromStream(s); },
        [](const auto& symbol, qv::TQVStream& s) { symbol.WriteToStream(s); }, "symbol file");
}

void ScoreTemplate(const std::vector<uint8_t>& bytes) {
    auto readAndWrite = [](const std::vector<uint8_t>& in, bool written) {
        try {
            return qv::WriteScoreTemplate(qv::ReadScoreTemplate(in));
        } catch (const qv::EQVError& e) {
            if (!written) return std::vector<uint8_t>{};
            std::fprintf(stderr, "score template: the written file is refused: %s\n", e.Message().c_str());
            std::abort();
        }
    };
    const std::vector<uint8_t> first = readAndWrite(bytes, false);
    if (first.empty()) return;
    Check(readAndWrite(first, true) == first, "a score template the program wrote is written back as it was");
}

template <class Catalog>
void CatalogFile(const std::vector<uint8_t>& bytes, const char* kind) {
    RoundTrip<Catalog>(
        bytes, [](auto& catalog, qv::TQVStream& s) { catalog.LoadFromStream(s); },
        [](const auto& catalog, qv::TQVStream& s) { catalog.SaveToStream(s); }, kind);
}

struct TFontFile {
    qv::TQVFonts Fonts;
    qv::TQVFontRecord Record;
};

void FontFile(const std::vector<uint8_t>& bytes) {
    RoundTrip<TFontFile>(
        bytes, [](TFontFile& font, qv::TQVStream& s) { font.Fonts.LoadFontFromStream(font.Record, s); },
        [](const TFontFile& font, qv::TQVStream& s) { qv::TQVFonts::SaveFontToStream(font.Record, s); },
        "music-font template");
}

// Drum styles are only read.
void DrumStyle(const std::vector<uint8_t>& bytes) {
    qv::TECDrumDescription description;
    qv::TQVMemoryStream in(bytes);
    try {
        description.ReadFromStream(in);
    } catch (const qv::EQVError&) {
    }
}

// A lesson script is markup: its steps are assembled from its tokens.
void LessonScript(const uint8_t* data, size_t size) {
    qv::AssembleTutorialScript(std::string_view(reinterpret_cast<const char*>(data), size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qvfuzz::StartProgram("userfile_reader_fuzzer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    ChordFile(bytes);
    SymbolFile(bytes);
    ScoreTemplate(bytes);
    CatalogFile<qv::TQVInstruments>(bytes, "instrument catalog");
    CatalogFile<qv::TQVTones>(bytes, "tone catalog");
    CatalogFile<qv::TQVTransports>(bytes, "transport catalog");
    CatalogFile<qv::TQVStyle>(bytes, "style");
    FontFile(bytes);
    DrumStyle(bytes);
    LessonScript(data, size);
    return 0;
}
