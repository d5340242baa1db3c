// Helpers of the MusicXML reader's tests: scores read from a text or from a
// file of the public MusicXML test suite, with the layout engine, the editing
// operations, the readers and the chord names installed as in the programs.
#pragma once

#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/anchors.h"
#include "layout/layoutengine.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/itemfields.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

inline void InstallReaders() {
    static const bool installed = [] {
        qv::InstallLayoutEngine();
        qv::InstallEditing();
        qv::InstallInterchange();
        return true;
    }();
    (void)installed;
}

// Scores made here name their chords as the program does.
inline std::unique_ptr<qv::TQVScore> NewScore() {
    InstallReaders();
    auto score = std::make_unique<qv::TQVScore>();
    score->GetChordText = [](qv::TQVObject*, const qv::TQVChordRecord& data, qv::TQVChordTokenList& list) {
        qv::ChordToTokens(data, list);
    };
    return score;
}

inline std::filesystem::path SuiteFolder() { return std::filesystem::path(QV_MUSICXML_SUITE_DIR) / "xmlFiles"; }

inline bool HasSuite() { return std::filesystem::is_directory(SuiteFolder()); }

// The suite's files in name order.
inline std::vector<std::filesystem::path> SuiteFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder()))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string SkipMessage() {
    return "the MusicXML test suite is not at " + SuiteFolder().string() +
           " (it belongs beside the source tree as ../shared/musicxml-testsuite)";
}

// Written documents are validated against the MusicXML schema with
// xmllint, offline; without the schema or xmllint that is skipped (Why says
// why).
inline bool SchemaAvailable(std::string& why) {
    const std::filesystem::path schema(QV_MUSICXML_SCHEMA_DIR);
    if (!std::filesystem::is_regular_file(schema / "musicxml.xsd")) {
        why = "the MusicXML schema is not at " + schema.string();
        return false;
    }
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
        why = "xmllint is not installed";
        return false;
    }
    return true;
}

// What the schema finds wrong with a document (xmllint's first messages);
// empty when it validates. The document is kept as Name.xml in a folder of
// the temporary directory.
inline std::string SchemaErrors(const std::string& name, const std::string& text) {
    const std::filesystem::path schema(QV_MUSICXML_SCHEMA_DIR);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv-musicxml-export";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".xml");
    std::ofstream(path, std::ios::binary) << text;
    const std::string command = "XML_CATALOG_FILES='" + (schema / "catalog.xml").string() +
                                "' xmllint --nonet --noout --schema '" + (schema / "musicxml.xsd").string() + "' '" +
                                path.string() + "' 2>'" + path.string() + ".log'";
    if (std::system(command.c_str()) == 0) return {};
    std::ifstream log(path.string() + ".log");
    const std::string message((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return message.empty() ? "xmllint failed" : message.substr(0, 1500);
}

// Reads a document into a score as the load routine does.
inline void ReadInto(qv::TQVScore& score, const std::string& text) {
    qv::TQVMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
    score.BeginUpdate();
    try {
        score.LoadFromMusicXML(stream);
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
}

inline std::unique_ptr<qv::TQVScore> ReadText(const std::string& text) {
    auto score = NewScore();
    ReadInto(*score, text);
    return score;
}

// A partwise document of one part with the given measures.
inline std::string OnePart(const std::string& measures, const std::string& partList = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list>)" +
           (partList.empty() ? std::string(R"(<score-part id="P1"><part-name>Music</part-name></score-part>)") : partList) +
           R"(</part-list><part id="P1">)" + measures + "</part></score-partwise>";
}

// A note of a pitch ("C4", "F#5", "Bb3"), a duration in divisions and a
// type, with further children after the type.
inline std::string NoteXml(const std::string& pitch, int duration, const std::string& type,
                           const std::string& more = "", const std::string& before = "") {
    const std::string step(1, pitch[0]);
    std::string alter;
    size_t at = 1;
    if (pitch.size() > 2 && (pitch[1] == '#' || pitch[1] == 'b')) {
        alter = "<alter>" + std::string(pitch[1] == '#' ? "1" : "-1") + "</alter>";
        at = 2;
    }
    return "<note>" + before + "<pitch><step>" + step + "</step>" + alter + "<octave>" + pitch.substr(at) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration><type>" + type + "</type>" + more +
           "</note>";
}

inline std::string RestXml(int duration, const std::string& type, const std::string& more = "") {
    return "<note><rest/><duration>" + std::to_string(duration) + "</duration><type>" + type + "</type>" + more +
           "</note>";
}

// A measure with divisions of one quarter note and the given time.
inline std::string FirstMeasure(const std::string& content, const std::string& attributes = "",
                                const std::string& time = "<time><beats>4</beats><beat-type>4</beat-type></time>") {
    return "<measure number=\"1\"><attributes><divisions>1</divisions>" + time + attributes + "</attributes>" + content +
           "</measure>";
}

inline std::string MeasureXml(int number, const std::string& content) {
    return "<measure number=\"" + std::to_string(number) + "\">" + content + "</measure>";
}

inline qv::TQVPiece* Piece(qv::TQVScore& score) { return score.GetPiece(score.GetPieceCount() - 1); }
inline qv::TQVPart* Part(qv::TQVScore& score, int index) { return Piece(score)->GetPart(index); }
inline qv::TQVMeasure* Measure(qv::TQVScore& score, int part, int index) {
    qv::TQVPart* p = Part(score, part);
    return p ? p->GetMeasure(index) : nullptr;
}

// Every item of a kind in the first part's measures, in measure order.
inline std::vector<qv::TQVItem*> PartItems(qv::TQVScore& score, uint8_t type) {
    std::vector<qv::TQVItem*> found;
    qv::TQVPart* part = Part(score, 0);
    for (int m = 0; m < part->GetMeasureCount(); ++m)
        for (qv::TQVItem* item : part->GetMeasure(m)->Items())
            if (item->ItemType() == type) found.push_back(item);
    return found;
}

// The rectangle of a layout item where its anchor puts it on the page.
inline qv::TQVCalcRect Placed(const qv::TQVCalcItem& item) { return qv::AnchoredRect(item, item.Rect, {}); }

// The items of a type in a measure (or column) in list order.
template <class T = qv::TQVItem, class Owner>
std::vector<T*> ItemsOf(const Owner* owner, uint8_t type) {
    std::vector<T*> items;
    if (!owner) return items;
    for (qv::TQVItem* item : owner->Items())
        if (item->ItemType() == type) items.push_back(static_cast<T*>(item));
    return items;
}

inline std::vector<qv::TQVNote*> Notes(const qv::TQVMeasure* measure) { return ItemsOf<qv::TQVNote>(measure, qv::itNote); }
inline std::vector<qv::TQVPause*> Rests(const qv::TQVMeasure* measure) { return ItemsOf<qv::TQVPause>(measure, qv::itRest); }

// Step 0..6 and octave of a note's pitch byte.
inline int Step(const qv::TQVNote* note) { return note->Data().U8(qv::NoteRec::Pitch) & 15; }
inline int Octave(const qv::TQVNote* note) { return note->Data().U8(qv::NoteRec::Pitch) >> 4; }

// The kinds of a note's accidental marks.
inline std::vector<int> AccidentalKinds(const qv::TQVNote* note) {
    std::vector<int> kinds;
    for (const qv::TQVItem* child : note->Children())
        if (child->ItemType() == qv::itAccidental) kinds.push_back(static_cast<const qv::TQVMark*>(child)->Value());
    return kinds;
}

} // namespace qvtest
