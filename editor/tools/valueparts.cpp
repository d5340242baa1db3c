// Shared pieces of the value dialogs (see valueparts.h).
#include "editor/tools/valueparts.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/palettes/chooserparts.h"
#include "editor/palettes/choosers.h"
#include "platform/graphics/canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <exception>

namespace qv {

namespace {
// The dot toggle's group of its own.
constexpr int DotGroup = 99;

// Names and places a control, then returns it with its own type, so the helpers below can create,
// place and return in one expression. The control belongs to the parent given to its constructor,
// and callers must not delete it.
template <class TControl> TControl* Placed(TControl* control, const char* name, const QRect& place) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    return control;
}
} // namespace

QLabel* ValueLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    return Placed(new QLabel(caption, parent), name, place);
}

QCheckBox* ValueCheck(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    return Placed(new QCheckBox(caption, parent), name, place);
}

QRadioButton* ValueRadio(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    return Placed(new QRadioButton(caption, parent), name, place);
}

QSpinBox* ValueSpin(QWidget* parent, const char* name, int low, int high, int value, const QRect& place) {
    auto* spin = Placed(new QSpinBox(parent), name, place);
    // The range has to come before the value, since a new `QSpinBox` allows only 0 to 99. A value
    // of 120 in a range up to 300 would otherwise be clamped to 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

QComboBox* ValueList(QWidget* parent, const char* name, const QStringList& items, const QRect& place) {
    auto* list = Placed(new QComboBox(parent), name, place);
    // Filling an empty combo box makes its first item the current one, so a caller wanting another
    // must select it afterwards.
    list->addItems(items);
    return list;
}

TECCharButton* ValueGlyph(QWidget* parent, const char* name, int group, uint8_t glyph, const QRect& place, int posX,
                          int posY, double size) {
    TECCharButton* button = MakeGlyphButton(parent, name, place, group, glyph, posX, posY, size);
    button->SetFlat(false);
    return button;
}

TECCharButton* DotToggle(QWidget* parent, const QRect& place) {
    TECCharButton* button = MakeChooserButton(parent, "CBDot", place, DotGroup);
    // The dot is alone in its group, where a pressed button normally stays down. Allowing all up
    // lets a second click release it.
    button->SetAllowAllUp(true);
    button->SetFlat(false);
    button->setToolTip("Dot <U>");
    button->SetCustomDraw(true);
    button->OnDrawCharButton = [](TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
        // Draws a circle of 5 x 5 pixels, shifted by `dx` and `dy`. On a face starting at (0, 0),
        // the unshifted circle spans 9 to 14 across and 10 to 15 down.
        auto dot = [&](int dx, int dy, TQVColor color) {
            canvas.SetBrush(color);
            canvas.FillEllipse(rect.left() + 9 + dx, rect.top() + 10 + dy, rect.left() + 14 + dx, rect.top() + 15 + dy);
        };
        if (sender.IsHot() && !sender.Down()) {
            // Grey is drawn first so that the black circle covers it where the two overlap,
            // leaving a shadow at the lower right.
            dot(1, 1, clGray);
            dot(-1, -1, clBlack);
        } else {
            dot(0, 0, clBlack);
        }
    };
    return button;
}

void OkCancelButtons(QWidget* form, int width, int height, const std::function<void()>& ok, QPushButton** okButton,
                     QPushButton** cancelButton) {
    // Both buttons are measured from the right and bottom edges. On a form of 300 x 200, OK starts
    // at (124, 164) and Cancel at (212, 164), with 8 pixels between them and 8 to the right edge.
    auto* buttonOk = Placed(new QPushButton("&Ok", form), "BBOk", QRect(width - 176, height - 36, 80, 26));
    auto* buttonCancel = Placed(new QPushButton("Cancel", form), "BBCancel", QRect(width - 88, height - 36, 80, 26));
    buttonOk->setDefault(true);
    // `ok` is copied into the connection, so the caller's function object may be gone by the time
    // of the click. OK does not close the form by itself; `ok` has to do that once its checks
    // pass.
    QObject::connect(buttonOk, &QPushButton::clicked, form, [ok] { GuardedStep(ok); });
    // Only a `QDialog` can be rejected. On any other widget the Cancel button gets no action here,
    // and the caller can connect it through `cancelButton`.
    if (auto* dialog = qobject_cast<QDialog*>(form))
        QObject::connect(buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Either pointer may be null when the caller has no use for that button.
    if (okButton) *okButton = buttonOk;
    if (cancelButton) *cancelButton = buttonCancel;
}

std::string FormText(const TECFormLanguage* language, int number, const char* fallback) {
    // A missing language and an empty text are treated alike. `fallback` must not be null, as a
    // string is built from it.
    std::string text = language ? language->GetLanguageString(number) : std::string();
    return text.empty() ? std::string(fallback) : text;
}

void GuardedStep(const std::function<void()>& step, const std::string& caption) {
    // Qt does not support exceptions leaving a slot, so they end here. An empty `step` is reported
    // too, because calling it throws `std::bad_function_call`. The second handler takes whatever
    // is not derived from `std::exception`.
    try {
        step();
    } catch (const std::exception& error) {
        WarnValue(caption, error.what());
    } catch (...) {
        WarnValue(caption, "Unknown error");
    }
}

void WarnValue(const std::string& caption, const std::string& text) {
    ShowMessageBlock(caption, text, 0, TMessageBlockCallback(), nullptr, mbOk);
}

bool AskValue(const std::string& caption, const std::string& text) {
    // Only the Yes button counts as consent; any other result of the message box is false.
    return ShowMessageBlock(caption, text, 1, TMessageBlockCallback(), nullptr, mbYes | mbNo) == mrYes;
}

} // namespace qv
