#include "editor/chords/forms/suschooser.h"

#include "controls/buttons/buttonlook.h"
#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"

namespace qv {

namespace {
constexpr int FormWidth = 46, ButtonHeight = 22;
constexpr int SusVariant = 2, Sus4Variant = 1;
} // namespace

TFChooseChordSus::TFChooseChordSus(QWidget* parent) : TFChordPopup(parent, false) {
    setObjectName("FChooseChordSus");
    int top = 0;
    for (auto [field, name, caption] : {std::tuple{&CBSus, "CBSus", "sus"}, std::tuple{&CBSus4, "CBSus4", "sus4"}}) {
        auto* button = new TECCharButton(this);
        button->setObjectName(name);
        button->SetCaption(caption);
        button->SetGroupIndex(1);
        button->SetAllowAllUp(true);
        button->setToolTip("5 staff");
        button->setGeometry(0, top, FormWidth, ButtonHeight);
        button->OnClick = [this](TECCharButton&) {
            FireEvent(OnSelect, *this);
            close();
        };
        *field = button;
        top += ButtonHeight;
    }
    setFixedSize(FormWidth, top);
    ApplyFormSkin(this, 2);
}

int TFChooseChordSus::GetVariant() const { return CBSus->Down() ? SusVariant : Sus4Variant; }

void TFChooseChordSus::SetVariant(int value) {
    if (value == SusVariant) CBSus->SetDown(true);
    else if (value == Sus4Variant) CBSus4->SetDown(true);
}

} // namespace qv
