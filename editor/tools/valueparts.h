// Pieces the time-signature, link, tempo and numbering dialogs share:
// controls placed at fixed positions, a numbered text of the form's
// language with its English default, handlers that report a failure
// instead of passing it on, and the dot toggle drawn as a filled circle.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace qv {

class TECCharButton;
class TECFormLanguage;

// A control made at a place, named as the form's language record calls it.
QLabel* ValueLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place);
QCheckBox* ValueCheck(QWidget* parent, const char* name, const QString& caption, const QRect& place);
QRadioButton* ValueRadio(QWidget* parent, const char* name, const QString& caption, const QRect& place);
QSpinBox* ValueSpin(QWidget* parent, const char* name, int low, int high, int value, const QRect& place);
QComboBox* ValueList(QWidget* parent, const char* name, const QStringList& items, const QRect& place);
// A music-font glyph toggle of a group (group 0: a plain button).
TECCharButton* ValueGlyph(QWidget* parent, const char* name, int group, uint8_t glyph, const QRect& place, int posX,
                          int posY, double size = 16);
// The dot toggle: a filled 5 x 5 circle at (9, 10) of its face; while the
// mouse is over it and it is up, a grey one a pixel right and down and a
// black one a pixel left and up.
TECCharButton* DotToggle(QWidget* parent, const QRect& place);
// "&Ok" (the default button) and "Cancel" at the bottom right of a form of
// `width` x `height`; OK runs `ok`, Cancel rejects.
void OkCancelButtons(QWidget* form, int width, int height, const std::function<void()>& ok, QPushButton** okButton,
                     QPushButton** cancelButton);

// The numbered text `number` of a form's language, `fallback` when the
// language has none.
std::string FormText(const TECFormLanguage* language, int number, const char* fallback);
// Runs a handler's work; a failure is shown in the message box under
// `caption`, never passed on to the event loop.
void GuardedStep(const std::function<void()>& step, const std::string& caption = "Error");
// A warning with the Ok button.
void WarnValue(const std::string& caption, const std::string& text);
// A question with Yes and No; true for Yes.
bool AskValue(const std::string& caption, const std::string& text);

} // namespace qv
