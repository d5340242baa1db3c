// Building blocks the chooser forms share: fonts, glyph buttons, radio
// groups.
#pragma once

#include "platform/graphics/graphicstypes.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <string>

class QBoxLayout;
class QButtonGroup;
class QWidget;

namespace qv {

class TECCharButton;
class TQVCanvas;

// A font at 96 pixels per inch, antialiased.
TQVFont ChooserFont(const std::string& name, double size, bool bold = false, bool italic = false,
                    TQVColor color = clBlack);
// A flat char button of a radio group (0: a plain button) at a place.
TECCharButton* MakeChooserButton(QWidget* parent, const char* name, const QRect& place, int group);
// The same showing a music-font glyph at an offset within the face.
TECCharButton* MakeGlyphButton(QWidget* parent, const char* name, const QRect& place, int group, uint8_t glyph,
                               int posX, int posY, double size = 16);
// A titled box of radio buttons (ids 0..n-1) added to a layout.
QButtonGroup* MakeRadioGroup(QWidget* parent, QBoxLayout* layout, const char* name, const QString& caption,
                             const QStringList& items);
// The checked id of a group; 0 when none is checked.
int CheckedIndex(const QButtonGroup* group);
void CheckIndex(QButtonGroup* group, int index);
// Text centred in a rectangle, word-wrapped to its width, from its top.
void WrappedText(TQVCanvas& canvas, const QRect& rect, const std::string& text);

} // namespace qv
