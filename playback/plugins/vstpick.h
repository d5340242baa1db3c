// The plug-in list dialog as a picker: shows the catalog with its Select
// button, `current` preselected, and gives the chosen entry (nil on Cancel).
#pragma once

class QWidget;

namespace qv {

class TQVVSTDescription;

TQVVSTDescription* SelectVSTEntry(QWidget* parent, TQVVSTDescription* current);

} // namespace qv
