/*
 * Turns a table into score template files, one ".ctf" per "template" row. WriteScoreTemplates
 * walks the rows in order: a "template" row starts a record, the "part" rows after it add to that
 * record, and it is saved when the next template starts or the table ends. TCells reads the cells
 * of one row and turns a bad one into an exception that names the table and line. Files are
 * written along the way, so a fault in a later row leaves the earlier templates in the folder.
 */
#include "tools/make_score_templates.h"

#include "editor/setup/scoretemplate.h"
#include "platform/base/exception.h"
#include "tools/tsvtable.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qvtools {

namespace {

using TRow = std::vector<std::string>;

// Cells of a row by position; a fault names the table's line.
class TCells {
public:
    TCells(const std::string& fileName, int line, TRow cells)
        : FWhere(fileName + ":" + std::to_string(line) + ": "), FCells(std::move(cells)) {}

    // Being noreturn lets BeatIndex end in a call to it without returning a value.
    [[noreturn]] void Fault(const std::string& text) const { throw std::runtime_error(FWhere + text); }

    // A column past the row's end reads as an empty cell, so a row may leave off its last cells.
    // The static string keeps the returned reference valid.
    const std::string& Text(size_t column) const {
        static const std::string empty;
        return column < FCells.size() ? FCells[column] : empty;
    }
    int Number(size_t column, int min, int max, int empty) const {
        return Parse(Text(column), min, max, empty);
    }
    // An empty cell gives `empty` without a range check. Otherwise the whole cell must be a
    // number: "12x" stops before its end and faults, as does 200 for a range of 1 to 128.
    int Parse(const std::string& cell, int min, int max, int empty) const {
        if (cell.empty()) return empty;
        const char* last = cell.data() + cell.size();
        int value = 0;
        const auto [end, error] = std::from_chars(cell.data(), last, value);
        if (error != std::errc() || end != last || value < min || value > max)
            Fault("\"" + cell + "\" is not a number from " + std::to_string(min) + " to " +
                  std::to_string(max));
        return value;
    }
    // "a/b/c,d/e/f": the groups of numbers of a cell, each of `width` numbers.
    std::vector<std::vector<std::string>> Groups(size_t column, size_t width) const {
        // An empty cell gives no groups. With width 3, "1/5/0,4/5/0" gives two groups; "1//0"
        // keeps an empty middle piece, for which Parse returns its default, but "1/5/" yields only
        // two pieces and faults.
        std::vector<std::vector<std::string>> groups;
        std::stringstream list(Text(column));
        std::string group;
        while (std::getline(list, group, ',')) {
            std::vector<std::string> numbers;
            std::stringstream parts(group);
            std::string number;
            while (std::getline(parts, number, '/'))
                numbers.push_back(number);
            if (numbers.size() != width)
                Fault("\"" + group + "\" needs " + std::to_string(width) + " numbers separated by \"/\"");
            groups.push_back(std::move(numbers));
        }
        return groups;
    }
    size_t Size() const { return FCells.size(); }

private:
    std::string FWhere;
    TRow FCells;
};

// The index of a beat value in the wizard's list "2", "4", ... "128".
int BeatIndex(const TCells& cells, const std::string& value) {
    // 2 gives index 0, 4 gives 1 and 8 gives 2. An empty value counts as 4, while 6 passes the
    // range check but matches no step of the loop and faults.
    const int beat = cells.Parse(value, 2, 128, 4);
    for (int index = 0, v = 2; v <= 128; ++index, v *= 2)
        if (v == beat) return index;
    cells.Fault("the beat value " + value + " is not a power of two from 2 to 128");
}

void StartTemplate(const TCells& cells, qv::TQVScoreTemplate& record) {
    record.Tempo = cells.Number(2, 1, 512, 60);
    const std::string time = cells.Text(3).empty() ? "4/4" : cells.Text(3);
    const size_t slash = time.find('/');
    if (slash == std::string::npos)
        cells.Fault("the time signature \"" + time + "\" is not beats/beat value");
    // "6/8" gives 6 beats and beat index 2.
    record.Beats = cells.Parse(time.substr(0, slash), 1, 128, 4);
    record.BeatIndex = BeatIndex(cells, time.substr(slash + 1));
    // The table counts papers from 1 and the record from 0, so an empty cell, read as 9, becomes
    // 8.
    record.PaperIndex = cells.Number(4, 1, 200, 9) - 1;
    const std::string orientation = cells.Text(5);
    // Checked here because the line below would take any misspelt word for portrait.
    if (!orientation.empty() && orientation != "portrait" && orientation != "landscape")
        cells.Fault("orientation \"" + orientation + "\" is neither portrait nor landscape");
    record.Portrait = orientation == "landscape" ? 0 : 1;
    record.PartNames = static_cast<uint8_t>(cells.Number(6, 0, 1, 1));
}

void AddPart(const TCells& cells, qv::TQVScoreTemplate& record) {
    qv::TQVTemplatePart part;
    part.Name = cells.Text(1);
    part.Brief = cells.Text(2);
    if (part.Name.empty()) cells.Fault("a part needs a name");
    // Checked apart from Number, whose default of 0 would pass for a real program.
    if (cells.Text(3).empty()) cells.Fault("a part needs a program");
    part.Program = static_cast<uint8_t>(cells.Number(3, 0, 127, 0));
    part.Key = static_cast<uint8_t>(cells.Number(4, 0, 255, 0));
    // Each group is clef, line count and kind; an empty piece takes 1, 5 or 0. Parse's ranges keep
    // the casts from cutting off a value.
    for (const auto& staff : cells.Groups(5, 3)) {
        qv::TQVTemplateStaff s;
        s.Clef = static_cast<uint8_t>(cells.Parse(staff[0], 1, 18, 1));
        s.LineCount = static_cast<uint16_t>(cells.Parse(staff[1], 0, 12, 5));
        s.Kind = static_cast<uint8_t>(cells.Parse(staff[2], 0, 1, 0));
        // VoiceCount has to agree with the size of Voices.
        s.VoiceCount = 1;
        s.Voices.resize(1);
        part.Staves.push_back(std::move(s));
    }
    if (part.Staves.empty()) cells.Fault("a part needs a staff");
    for (const auto& brace : cells.Groups(6, 2))
        part.Braces.push_back({static_cast<uint8_t>(cells.Parse(brace[0], 0, 3, 0)),
                               static_cast<uint16_t>(cells.Parse(brace[1], 0, 63, 0))});
    if (cells.Number(7, 0, 1, 0) != 0) part.StaffFlags = 16;
    // A negative shift is kept as 16-bit two's complement: -2 becomes 0xFFFE and the entry
    // 0xFFFE0000. One entry is added for each part, so both lists stay in the same order.
    const int semitones = cells.Number(8, -48, 48, 0);
    // The entry as the part stores it: a zero tag, then the semitones.
    record.Transpositions.push_back(static_cast<uint32_t>(static_cast<uint16_t>(semitones)) << 16);
    record.Parts.push_back(std::move(part));
}

// `where` is the line of the "template" row, since the reader is already past the template's parts
// when it is saved.
void SaveTemplate(const std::string& name, const qv::TQVScoreTemplate& record,
                  const std::filesystem::path& folder, const std::string& where) {
    if (record.Parts.empty()) throw std::runtime_error(where + "the template \"" + name + "\" has no parts");
    try {
        qv::SaveScoreTemplate((folder / (name + ".ctf")).string(), record);
    } catch (const qv::EQVError& e) {
        // Rethrown so that a failed write names the table's line as the other faults do.
        throw std::runtime_error(where + e.Message());
    }
}

} // namespace

void WriteScoreTemplates(const std::string& table, const std::filesystem::path& folder) {
    // An empty name means that no template has started yet.
    std::string name, started;
    qv::TQVScoreTemplate record;
    for (TTableRow& row : ReadTableRows(table)) {
        const TCells cellsOf(table, row.Line, std::move(row.Cells));
        const std::string& kind = cellsOf.Text(0);
        if (kind == "template") {
            // The previous template is complete only now, and must be saved before its name and
            // record are replaced.
            if (!name.empty()) SaveTemplate(name, record, folder, started);
            name = cellsOf.Text(1);
            if (!qv::IsValidTemplateName(name)) cellsOf.Fault("\"" + name + "\" is no template name");
            started = table + ":" + std::to_string(row.Line) + ": ";
            // A fresh record, so that no parts or transpositions carry over from the previous
            // template.
            record = qv::TQVScoreTemplate{};
            StartTemplate(cellsOf, record);
        } else if (kind == "part") {
            if (name.empty()) cellsOf.Fault("a part before the first template");
            AddPart(cellsOf, record);
        } else {
            cellsOf.Fault("a row starts with \"template\" or \"part\"");
        }
    }
    // No row follows the last template to trigger its saving. A table without rows writes nothing.
    if (!name.empty()) SaveTemplate(name, record, folder, started);
}

} // namespace qvtools
