// The messages of score files that cannot be read, as the programs show
// them: each names the file and says whether it is missing, damaged or not a
// score of its kind, with the reader's own words as the reason.
#pragma once

#include <exception>
#include <string>

namespace qv {

// The message for `error`, raised while the score file `fileName` was read
// (TQVScore::LoadFromFile): a native file that the reader fails on is
// damaged; a file whose signature is not its kind's ("This is not ...") is
// not a score; an error of the other readers is their reason.
std::string ScoreReadMessage(const std::string& fileName, const std::exception& error);

} // namespace qv
