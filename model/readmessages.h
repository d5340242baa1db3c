// The messages of score files that cannot be read, as the programs show
// them: each names the file and says whether it is missing, damaged or not a
// score of its kind, with the reader's own words as the reason.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace qv {

// The message for `error`, raised while the score file `fileName` was read
// (TQVScore::LoadFromFile): a native file that the reader fails on is
// damaged; a file whose signature is not its kind's ("This is not ...") is
// not a score; an error of the other readers is their reason.
std::string ScoreReadMessage(const std::string& fileName, const std::exception& error);

// The one message for a score file that was read in part (`problems`: the
// score's ReadProblems after it was loaded): it is damaged or holds values
// out of range, and what could be read is shown. Empty without problems.
std::string ScoreReadWarning(const std::string& fileName, const std::vector<std::string>& problems);

} // namespace qv
