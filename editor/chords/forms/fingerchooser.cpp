#include "editor/chords/forms/fingerchooser.h"

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"

namespace qv {

namespace {
constexpr int ButtonWidth = 22, ButtonHeight = 14, FormWidth = 32;
constexpr const char* Captions[] = {"", "1", "2", "3", "4", "T"};
} // namespace

TFChooseFinger::TFChooseFinger(QWidget* parent) : TFChordPopup(parent, true) {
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
        button->setGeometry((FormWidth - ButtonWidth) / 2, 2 + static_cast<int>(i) * (ButtonHeight + 1),
                            ButtonWidth, ButtonHeight);
        const uint8_t value = Values[i];
        button->OnClick = [this, value](TECCharButton&) {
            ChosenFinger = value;
            FireEvent(OnSelect, *this);
            close();
        };
        FButtons[i] = button;
    }
    setFixedSize(FormWidth, 4 + static_cast<int>(FButtons.size()) * (ButtonHeight + 1));
}

} // namespace qv
