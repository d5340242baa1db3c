// What the computer-keyboard palette and the Record MIDI panel share: their
// glyph buttons, the faces of the dot, tremolo and tuplet buttons, the
// virtual-key codes they read and the size their controls take.
#pragma once

#include "platform/graphics/graphicstypes.h"

#include <QRect>
#include <QSize>

#include <string>

class QWidget;

namespace qv {

class TECCharButton;
class TQVCanvas;
class TQVWindow;

// Virtual-key codes of the keys the palettes read.
namespace Vk {
enum : int {
    Back = 0x08, Escape = 0x1B, Space = 0x20, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
    Down = 0x28, Delete = 0x2E, Add = 0x6B, Subtract = 0x6D, MediaStop = 0xB2, MediaPlayPause = 0xB3,
    Semicolon = 0xBA, Comma = 0xBC, Period = 0xBE, Slash = 0xBF, Backquote = 0xC0, BracketLeft = 0xDB,
    Backslash = 0xDC, BracketRight = 0xDD, Apostrophe = 0xDE,
};
} // namespace Vk

// A flat glyph button of a palette, named and hinted, of that size.
TECCharButton* MakeEntryButton(QWidget* parent, const std::string& name, const std::string& hint, QSize size);
// The music font at a point size.
TQVFont EntryMusicFont(double size);

// Faces: Count dots (5 pixels, 7 apart), Strokes slanted tremolo strokes
// (pen 2, 4 pixels apart), the tuplet's count in bold Arial 8 between two
// bracket hooks; centred in Rect, shifted by (Dx, Dy).
void DrawDotFace(TQVCanvas& canvas, const QRect& rect, int count, TQVColor colour, int dx = 0, int dy = 0);
void DrawTremoloFace(TQVCanvas& canvas, const QRect& rect, int strokes, TQVColor colour, int dx = 0, int dy = 0);
void DrawTupletFace(TQVCanvas& canvas, const QRect& rect, int count, TQVColor colour, int dx = 0, int dy = 0);

// The cursor keys a palette passes to the score window it does not have
// the focus of: the arrows, Home and End, Delete and Backspace; false for
// any other key.
bool WindowCursorKey(TQVWindow& window, int key);

// The size the shown direct children of Widget need, with a 4-pixel margin.
QSize ShownChildrenSize(const QWidget& widget);

// The corner panel of a palette that can float: Attach above Rotate (button
// alignment 0) or beside it (1), Rotate alone while Attach is hidden; the
// panel goes to Owner's bottom-right corner, on top.
void PlaceRotatePanel(QWidget& owner, QWidget& panel, TECCharButton& attach, TECCharButton& rotate,
                      int buttonAlign);

} // namespace qv
