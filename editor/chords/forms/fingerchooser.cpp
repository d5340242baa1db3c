/*
 * Builds a narrow white column of finger buttons and links it to a diagram editor. The opener sets
 * the string and the OnSelect handler before showing the popup; a click then stores its button's
 * value and runs Choose, and the handler passes string and finger to SetFinger.
 */
#include "editor/chords/forms/fingerchooser.h"

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "editor/chords/forms/diagrameditor.h"

namespace qv {

namespace {
constexpr int ButtonWidth = 22, ButtonHeight = 14, FormWidth = 32;
// Runs parallel to Values: the blank caption stands for 6 and "T" for 5, so both lists must change
// together.
constexpr const char* Captions[] = {"", "1", "2", "3", "4", "T"};
} // namespace

TFChooseFinger::TFChooseFinger(QWidget* caller) : TQVChordPopup(caller) {
    setObjectName("FChooseFinger");
    setWindowTitle("Finger");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    TQVFont bold;
    bold.Name = "Arial";
    bold.Size = 8;
    bold.Bold = true;
    for (size_t i = 0; i < FButtons.size(); ++i) {
        auto* button = new TECCharButton(this);
        button->setObjectName(QString("CB%1").arg(i));
        button->SetFont(bold);
        button->SetCaption(Captions[i]);
        button->SetTransparent(false);
        // The side margin is (32 - 22) / 2 = 5 pixels; tops step by 15, so the sixth button starts
        // at 2 + 5 * 15 = 77.
        button->setGeometry((FormWidth - ButtonWidth) / 2, 2 + static_cast<int>(i) * (ButtonHeight + 1),
                            ButtonWidth, ButtonHeight);
        const uint8_t value = Values[i];
        button->OnClick = [this, value](TECCharButton&) {
            ChosenFinger = value;
            Choose();
        };
        FButtons[i] = button;
    }
    setFixedSize(FormWidth, 4 + static_cast<int>(FButtons.size()) * (ButtonHeight + 1));
}

TFChooseFinger* OpenFingerChooser(TECFrameEditor& editor, int stringIndex) {
    auto* chooser = new TFChooseFinger(&editor);
    chooser->StringIndex = stringIndex;
    // Holds the editor by reference, so the editor must outlive the chooser.
    chooser->OnSelect = [&editor, chooser](TQVChordPopup&) {
        editor.SetFinger(chooser->StringIndex, chooser->ChosenFinger);
    };
    // Below the editor first (on the screen), then up to the finger button.
    PlacePopupForm(&editor, chooser);
    const QRect button = editor.GetFingerButtonRect(stringIndex);
    // With an editor 200 high and a button bottom of 39, the chooser moves up by 160.
    chooser->move(chooser->pos() + QPoint(button.left(), button.bottom() + 1 - editor.height()));
    chooser->show();
    chooser->raise();
    chooser->activateWindow();
    return chooser;
}

} // namespace qv
