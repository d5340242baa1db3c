// The paper picture of the setup dialogs' page settings: a picture file
// asked for and read into a page's picture and a label's pixmap.
#pragma once

#include <functional>
#include <string>

class QLabel;
class QWidget;

namespace qv {

class TQVPagePicture;

// Asks for a file (Choose when set, else a file dialog starting at Start)
// and puts it into Picture and Shown; false when none was chosen. A file
// that cannot be read or is no picture raises EQVError and changes nothing.
bool LoadPagePicture(QWidget* parent, const std::string& start,
                     const std::function<std::string(const std::string& start)>& choose,
                     TQVPagePicture& picture, QLabel& shown);

} // namespace qv
