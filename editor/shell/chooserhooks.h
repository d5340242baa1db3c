// The program's choosers behind the hooks of the document form's property
// panel and of the settings dialog: the note-value chooser for note values,
// the bracket chooser for brackets and the drum chooser with its head row
// for note heads. Other rows keep a plain list.
#pragma once

#include <functional>

class QWidget;

namespace qv {

class TFFileEditor;
class TQVDrumStyles;

// Sets the form's list chooser hook.
void InstallPropertyChoosers(TFFileEditor& editor);
// Where the drum chooser of the property panel finds the notes palette's
// drum styles (unset or nil: the head row alone).
void SetPropertyDrumStyles(std::function<TQVDrumStyles*()> drums);

// Opens the note-value chooser under a button with a duration pressed; a
// pick calls chosen with the duration.
void OpenDurationChooser(QWidget* button, int duration, std::function<void(int duration)> chosen);

} // namespace qv
