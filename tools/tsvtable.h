// The rows of the build-time text tables: tab-separated cells, lines that are
// empty or start with '#' left out, each row with its line number.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtools {

struct TTableRow {
    int Line = 0;
    std::vector<std::string> Cells;
};

inline std::vector<TTableRow> ReadTableRows(const std::string& fileName) {
    std::ifstream in(fileName);
    if (!in) throw std::runtime_error("cannot open " + fileName);
    std::vector<TTableRow> rows;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        TTableRow row{number, {}};
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            row.Cells.push_back(cell);
        if (line.back() == '\t') row.Cells.emplace_back();
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace qvtools
