// The shipped score templates: one ".ctf" file per template of a text table
// (assets/templates/scores.tsv), written with the template writer.
#pragma once

#include <filesystem>
#include <string>

namespace qvtools {

// Raises std::runtime_error naming the table's line for a bad cell.
void WriteScoreTemplates(const std::string& table, const std::filesystem::path& folder);

} // namespace qvtools
