// The MusicXML writer checked against the files it was read from: every file
// of the public MusicXML test suite is read, written again, and both
// documents are read by the test's own small parser (musicxmlmusic.h), which
// compares them note by note: sounding pitch, onset and duration, ties,
// tuplets, lyrics and marks (a difference names the file, the part and the
// measure). The written document's beams close, and read back by the
// program, it gives it the notes it played. What still differs is listed
// below, each with its reason.
#include "musicxmlmusic.h"
#include "musicxmltest.h"

#include <array>
#include <map>
#include <set>
#include <sstream>

using namespace qv;
using namespace qvtest;

namespace {

struct TKnown {
    const char* File;
    TAspect Aspect;
    const char* Reason;
};

// Differences that remain, each with its reason.
const std::vector<TKnown>& KnownDifferences() {
    static const std::vector<TKnown> known = {
        {"02a-Rests-Durations.xml", TAspect::Core,
         "a 256th rest: the model's shortest value is a 128th, which the reader gives it, filling the "
         "measure after it"},
        {"02e-Rests-NoType.xml", TAspect::Core,
         "a staff the original leaves without a note or rest in a measure: the writer gives it a measure "
         "rest, so that a reader keeps the staff's time there"},
        {"33f-Trill-EndingOnGraceNote.xml", TAspect::Core, "as 02e: the empty second staff gets its measure rest"},
        {"12ab-Clefs-Percussion-NonTrad.xml", TAspect::Core,
         "pitched notes on a percussion staff: the model keeps one staff place for pitched and unpitched "
         "notes, and the notes of a percussion staff are written unpitched"},
        {"31a-Directions.xml", TAspect::Lyrics, "a lyric under a rest: the reader keeps the lyrics of notes only"},
        {"71f-AllChordTypes.xml", TAspect::Lyrics, "as 31a: a lyric under a rest"},
        {"32a-Notations.xml", TAspect::Marks,
         "a plop has no mark in the model, and a doit is kept as the start of a glissando is, which is not "
         "written as a doit"},
        {"32aa-Notations2_Ornaments.xml", TAspect::Marks, "a schleifer has no mark in the model"},
        {"32ad-Notations5.musicxml", TAspect::Measures,
         "the original is not well-formed (a measure closed by its part's end tag); the reader refuses it"},
        {"32c-MultipleNotationChildren.xml", TAspect::Core,
         "the file shows a sharp on an A that its pitch does not alter; the reader takes the sharp, so the "
         "program plays and writes A sharp"},
        {"33i-Ties-NotEnded.xml", TAspect::Ties,
         "a tie the file leaves open: the model keeps a tie at its start note only, and it ends at the next "
         "note of its pitch, as the program draws and plays it"},
        {"41h-TooManyParts.xml", TAspect::Measures,
         "parts the part list does not declare: the reader reads their measures into its first part"},
        {"41h-TooManyParts.xml", TAspect::Core, "as above: the undeclared parts' measures follow the first part's"},
        {"71e-TabStaves.xml", TAspect::Core, "a voice that ends early: the reader fills its measure with a rest"},
    };
    return known;
}

// The first line where two descriptions differ.
std::string FirstDifference(const std::string& original, const std::string& written) {
    std::istringstream a(original), b(written);
    std::string la, lb;
    while (true) {
        const bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
        if (ea && eb) return {};
        if (ea || eb || la != lb)
            return "original: " + (ea ? std::string("(end)") : la) +
                   "\nwritten:  " + (eb ? std::string("(end)") : lb);
    }
}

// The aspects in which the written document says other music than the
// original, with the first difference of each.
std::map<TAspect, std::string> Differences(const TMusic& original, const TMusic& written) {
    std::map<TAspect, std::string> found;
    for (TAspect aspect : {TAspect::Measures, TAspect::Core}) {
        const std::string difference = FirstDifference(original.Describe(aspect), written.Describe(aspect));
        if (!difference.empty()) found[aspect] = difference;
    }
    // The other aspects pair the events of equal measures only.
    if (!found.empty()) return found;
    for (TAspect aspect : {TAspect::Ties, TAspect::Tuplets, TAspect::Lyrics, TAspect::Marks}) {
        const std::string difference = FirstDifference(original.Describe(aspect), written.Describe(aspect));
        if (!difference.empty()) found[aspect] = difference;
    }
    return found;
}

// The notes a score plays, one line each: part, measure, tick, length and
// the key they sound.
std::string MusicXMLSuiteExportPlayedNotes(TQVScore& score) {
    std::vector<std::array<int, 5>> rows;
    TQVPiece* piece = score.GetPiece(score.GetPieceCount() - 1);
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        TQVPart* part = piece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const TQVItem* item : part->GetMeasure(m)->Items())
                if (item->ItemType() == itNote) {
                    const auto* note = static_cast<const TQVNote*>(item);
                    rows.push_back({p + 1, m + 1, note->Position(), note->Length(), note->GetPlayKey()});
                }
    }
    std::sort(rows.begin(), rows.end());
    std::ostringstream out;
    for (const auto& [part, measure, tick, length, key] : rows)
        out << "P" << part << " m" << measure << " tick " << tick << " length " << length << " key " << key << "\n";
    return out.str();
}

std::string MusicXMLSuiteExportExport(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToMusicXML(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
}

TEST(MusicXMLExport, SuiteFilesSayTheSameMusicAsTheOriginal) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    std::set<std::pair<std::string, TAspect>> known;
    for (const TKnown& entry : KnownDifferences())
        known.insert({entry.File, entry.Aspect});
    std::set<std::pair<std::string, TAspect>> seen;
    for (const auto& file : SuiteFiles()) {
        const std::string name = file.filename().string();
        if (file.extension() != ".xml" && file.extension() != ".musicxml") continue;
        SCOPED_TRACE(name);
        auto score = NewScore();
        try {
            score->LoadFromFile(file.string());
        } catch (const EQVError& error) {
            seen.insert({name, TAspect::Measures});
            if (!known.count({name, TAspect::Measures})) ADD_FAILURE() << "not read: " << error.Message();
            continue;
        }
        const std::string text = MusicXMLSuiteExportExport(*score);
        pugi::xml_document written;
        const pugi::xml_parse_result parsed = written.load_buffer(text.data(), text.size());
        ASSERT_TRUE(parsed) << parsed.description();
        pugi::xml_document original;
        std::map<TAspect, std::string> differences;
        // An original that is not well-formed (the program's reader reads on)
        // says nothing to compare with.
        if (const pugi::xml_parse_result result = original.load_file(file.string().c_str()); !result)
            differences[TAspect::Measures] =
                std::string("the original is not well-formed: ") + result.description();
        else
            differences = Differences(ReadMusic(original), ReadMusic(written));
        // Whatever the original's beams, the written ones close.
        EXPECT_EQ(UnclosedBeam(written), "") << "a beam of the written document does not close";
        // Read back, the document gives the program the notes it played.
        auto reread = ReadText(text);
        if (const std::string difference = FirstDifference(MusicXMLSuiteExportPlayedNotes(*score), MusicXMLSuiteExportPlayedNotes(*reread));
            !difference.empty())
            differences[TAspect::ReadBack] = difference;
        for (const auto& [aspect, difference] : differences) {
            seen.insert({name, aspect});
            if (!known.count({name, aspect}))
                ADD_FAILURE() << "The written document says other " << AspectName(aspect) << ":\n"
                              << difference;
        }
    }
    // A known difference that no longer shows leaves the list.
    for (const TKnown& entry : KnownDifferences())
        EXPECT_TRUE(seen.count({entry.File, entry.Aspect}))
            << entry.File << " no longer differs in " << AspectName(entry.Aspect)
            << ": remove it from the list";
}

} // namespace
