// The score windows of a document form, for the tools that arm them.
#pragma once

#include <vector>

namespace qv {

class TFFileEditor;
class TQVWindow;

// The score windows of the form's score, by index; none without a form.
std::vector<TQVWindow*> ScoreWindowsOf(TFFileEditor* editor);

} // namespace qv
