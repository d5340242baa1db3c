// The program's five skins: 0 normal dialogs, 1 the main window, 2 small
// popups, 3 tool windows, 4 the middle skin. Each is a designer setting
// (caption, border, buttons, corner ellipse) with pictures drawn in code,
// and a form colour.
#pragma once

#include "platform/graphics/graphicstypes.h"

class QWidget;

namespace qv {

class TECFormDesigner;

// Sets a designer up as the skin of a kind (0..4; other kinds leave it as
// it is). Kinds 0 and 1 have a border that resizes the window.
void ConfigureSkin(TECFormDesigner& designer, int kind);
// The form colour of a skin kind (0x00BBGGRR).
TQVColor SkinFormColor(int kind);
// Gives a form the skin of a kind: a new designer, set up, active, and the
// form in the skin's colour. Nil for a kind outside 0..4 or without a form;
// raises DException when the form carries two designers already.
TECFormDesigner* MakeSkin(QWidget* form, int kind);
// Makes MakeSkin the skin hook of ApplyFormSkin.
void InstallFormSkins();

} // namespace qv
