// A path in the temporary folder that belongs to this test process, so that
// test runs of several checkouts at once never share files.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

namespace qvtest {

inline std::filesystem::path TestTempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

} // namespace qvtest
