// The Design palette's keys: its own key preview and the keys the main form
// passes on while the Design tab is the active tool.
#include "editor/tools/design.h"

#include "controls/messageblock.h"
#include "controls/buttons/charbutton.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "scorewindow/window.h"

namespace qv {

namespace {
constexpr int VkEscape = 0x1B;
} // namespace

// A two-member cycle: the first, then the second, then Point.
void TFDesign::StepCycle(const char* first, const char* second) {
    if (IsDown(first))
        PressTool(second);
    else if (IsDown(second))
        BackToPoint();
    else
        PressTool(first);
}

// A tool's key: Point when it is down, else the tool. The key's character
// comes with the key press the palette takes, so a text the tool starts
// later holds back none of the letters typed into it.
void TFDesign::ToggleKey(const char* name) {
    if (IsDown(name)) {
        BackToPoint();
        return;
    }
    PressTool(name);
}

bool TFDesign::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
    bool used = true;
    Guarded([&] {
        switch (key) {
        case VkEscape:
        case 'Q': BackToPoint(); break;
        case 'W':
            if (Shown("CBMultiplyDesign"))
                CBMultiplyDesignClick();
            else
                CBQuickDesignClick();
            break;
        case 'E':
            FHost.SetActiveTool(this);
            CBEraseDesignClick();
            break;
        case 'T': ToggleKey("CBText"); break;
        // The embedded-object tool has no button here: the key says why.
        case 'O': FHost.ShowMessage(NoEmbeddedObjectsCaption, NoEmbeddedObjectsText, 0, mbOk); break;
        case 'B': ToggleKey("CBExpression"); break;
        case 'N': ToggleKey("CBInscription"); break;
        case 'K': ToggleKey("CBLyric"); break;
        case 'L': StepCycle("CBLine", "CBPointLine"); break;
        case 'R': StepCycle("CBRectangle", "CBFillRectangle"); break;
        case 'C': StepCycle("CBEllipse", "CBFillEllipse"); break;
        case 'P': StepCycle("CBPie", "CBFillPie"); break;
        case 'S': StepCycle("CBSegment", "CBFillSegment"); break;
        case 'U': StepCycle("CBPolyline", "CBCurve"); break;
        case 'A': ToggleKey("CBArc"); break;
        case 'I': ToggleKey("CBImage"); break;
        default: used = false; break;
        }
    });
    return used;
}

} // namespace qv
