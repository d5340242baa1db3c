// Writes the shipped catalogs Default.int (the General MIDI instruments and a
// few more) and Default.trn (the common transpositions) from the text tables in
// assets/templates/, with the catalogs' own writers. Run by the build:
//   make_templates INSTRUMENTS.tsv TRANSPOSITIONS.tsv OUTPUT_FOLDER
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "playback/catalogs/instruments.h"
#include "playback/catalogs/transports.h"
#include "tools/make_score_templates.h"
#include "tools/tsvtable.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The rows of a table: tab-separated columns, '#' lines and empty lines left out.
std::vector<std::vector<std::string>> ReadTable(const std::string& fileName, size_t columns) {
    std::vector<std::vector<std::string>> rows;
    for (qvtools::TTableRow& row : qvtools::ReadTableRows(fileName)) {
        // Callers index the cells by column number without looking at the size, so a row with a
        // missing or extra cell must stop here. A tab at the end of a line counts as one more
        // empty cell.
        if (row.Cells.size() != columns)
            throw std::runtime_error(fileName + ":" + std::to_string(row.Line) + ": expected " +
                                     std::to_string(columns) + " columns");
        rows.push_back(std::move(row.Cells));
    }
    return rows;
}

uint32_t Entry(const std::string& semitones) {
    return qv::TranspositionEntry(0, static_cast<int16_t>(std::stoi(semitones)));
}

// A whole number within a range; What names it in the error.
int ParseNumber(const std::string& text, int min, int max, const std::string& what) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // With used at 0 a text that stoi rejected fails the size comparison below. An empty text
        // would pass that comparison (0 against 0), hence its own test.
        used = 0;
    }
    if (text.empty() || used != text.size() || value < min || value > max)
        throw std::runtime_error(what + " is not a number from " + std::to_string(min) + " to " +
                                 std::to_string(max) + ": \"" + text + "\"");
    return value;
}

// A number cell of an instrument row; an empty cell gives the default.
int Number(const std::vector<std::string>& row, size_t column, int min, int max, int empty) {
    // The default is returned unchecked, so it may lie outside min to max.
    if (row[column].empty()) return empty;
    // row[1] is the instrument's name and the column is counted from 1: a bad icTransposition cell
    // is reported as column 6 of that instrument.
    return ParseNumber(row[column], min, max, row[1] + ": column " + std::to_string(column + 1));
}

// The columns of the instrument table, in order.
enum InstrumentColumn : size_t {
    // The order must match the table from left to right, and icName must stay at 1 because Number
    // reads row[1] for its messages. icCount comes last, as it is the column count that ReadTable
    // demands.
    icProgram, icName, icBrief, icGroup, icClefs, icTransposition, icBrace, icGroupKind,
    icLines, icStaffKind, icSynchronized, icRangeTop, icRangeBottom, icCount
};

void WriteInstruments(const std::string& table, const std::filesystem::path& file) {
    qv::TQVInstruments catalog;
    for (const auto& row : ReadTable(table, icCount)) {
        qv::TQVInstrumentDescription* d = catalog.Add();
        // The program is the one number without a default: Number would quietly turn an empty cell
        // into 0, a valid program.
        if (row[icProgram].empty()) throw std::runtime_error("no program for " + row[icName]);
        d->SetProgram(static_cast<uint8_t>(Number(row, icProgram, 0, 127, 0)));
        d->Name = row[icName];
        d->Brief = row[icBrief];
        d->GroupName = row[icGroup];
        std::vector<uint8_t> clefs;
        std::stringstream list(row[icClefs]);
        std::string clef;
        // "1,4" gives two clefs. An empty part, as in "1,,4", reaches ParseNumber and is refused;
        // an empty cell runs the loop zero times and is caught by the count below.
        while (std::getline(list, clef, ',')) {
            clefs.push_back(static_cast<uint8_t>(ParseNumber(clef, 1, 18, row[icName] + ": clef")));
        }
        if (clefs.empty() || clefs.size() > 10) throw std::runtime_error("1 to 10 clefs expected for " + row[icName]);
        // The table has no column for the staves: there is one per clef, numbered from 0 in the
        // order of the list.
        d->SetStaffCount(static_cast<int>(clefs.size()));
        for (size_t i = 0; i < clefs.size(); ++i) d->SetStaffClef(static_cast<int>(i), clefs[i]);
        // SetTransposition is called just for a filled cell; an empty one leaves the description
        // as Add made it.
        if (!row[icTransposition].empty()) {
            const uint32_t value = qv::TranspositionEntry(
                0, static_cast<int16_t>(Number(row, icTransposition, -127, 127, 0)));
            d->SetTransposition(1, &value);
        }
        d->SetBraceKind(static_cast<uint8_t>(Number(row, icBrace, 0, 3, qv::TQVInstrumentDescription::NoBrace)));
        d->SetGroupKind(static_cast<uint8_t>(Number(row, icGroupKind, 0, 2, 0)));
        d->SetLineCount(static_cast<uint8_t>(Number(row, icLines, 0, 12, 5)));
        d->SetStaffKind(static_cast<uint8_t>(Number(row, icStaffKind, 0, 1, 0)));
        d->SetSynchronized(Number(row, icSynchronized, 0, 1, 0) != 0);
        d->SetRangeTop(static_cast<uint8_t>(Number(row, icRangeTop, 0, 127, 0)));
        d->SetRangeBottom(static_cast<uint8_t>(Number(row, icRangeBottom, 0, 127, 0)));
    }
    // The file is written after the last row has been read, so a bad cell raises its error before
    // an existing catalog is touched.
    qv::TQVMemoryStream stream;
    catalog.SaveToStream(stream);
    stream.SaveToFile(file.string());
}

void WriteTranspositions(const std::string& table, const std::filesystem::path& file) {
    qv::TQVTransports catalog;
    for (const auto& row : ReadTable(table, 2)) {
        qv::TQVTransportDescription* d = catalog.Add();
        d->Name = row[0];
        d->Values = {Entry(row[1])};
    }
    qv::TQVMemoryStream stream;
    catalog.SaveToStream(stream);
    stream.SaveToFile(file.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: make_templates INSTRUMENTS.tsv TRANSPOSITIONS.tsv OUTPUT_FOLDER [SCORES.tsv]\n";
        return 2;
    }
    try {
        const std::filesystem::path folder(argv[3]);
        // Creates missing parents too and accepts a folder that is already there, so the build can
        // run this repeatedly.
        std::filesystem::create_directories(folder);
        WriteInstruments(argv[1], folder / "Default.int");
        WriteTranspositions(argv[2], folder / "Default.trn");
        if (argc == 5) qvtools::WriteScoreTemplates(argv[4], folder);
    } catch (const std::exception& e) {
        // The build sees status 1 for bad input and 2 for a wrong call. Catalogs finished before
        // the error stay on disk.
        std::cerr << "make_templates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
