// Packs a folder of authored help pages and their pictures into a help
// container (".xcf"): the page directory, the picture directory, then the
// page records and the picture records, as THelpContainer reads them.
//
// Pages are the folder's ".xml" files, stored under their file names;
// pictures are its ".bmp", ".gif", ".jpg"/".jpeg" and ".ico" files. Pages are
// authored in UTF-8 and stored in the container's single-byte code page. Any
// other file, a subfolder, a name or a text the code page cannot hold, or a
// page or container past the reader's limits is refused with EQVError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/base/codepage.h"

namespace qv {

// The container's bytes for the folder's files, in name order.
std::vector<uint8_t> PackHelpFolder(const std::filesystem::path& folder, TQVCodePage codePage);

// Writes the bytes through a temporary file beside the output, which then
// replaces it: a failed write leaves the old file as it was.
void WriteHelpContainer(const std::filesystem::path& output, const std::vector<uint8_t>& bytes);

} // namespace qv
