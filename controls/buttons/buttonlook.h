// Drawing shared by the owner-drawn buttons and panels: the face image a
// control paints through, the system colours of button faces, the classic
// raised and sunken frames, and the small arrow buttons of scroll bars.
#pragma once

#include <QImage>

#include <exception>
#include <functional>
#include <utility>

#include "platform/graphics/graphicstypes.h"

class QWidget;

namespace qv {

class TQVCanvas;

// The system colours of 3-D faces, from the application's palette.
enum class TECSysColor { BtnFace, BtnHighlight, BtnShadow, DkShadow, BtnText, Window };
TQVColor SysColor(TECSysColor which);

// The flat buttons' shared highlight colours.
inline constexpr TQVColor FlatOutlineColor = 0xC56743;
inline constexpr TQVColor FlatHotColor = 0xD6BEB5;
inline constexpr TQVColor FlatDownColor = 0xC9A99C;

// Draws a control's face into a new image of the given size through a canvas:
// an opaque face starts white, a transparent one clear, so that what the
// drawing leaves shows the parent. The widget's paintEvent copies the image.
QImage DrawFaceImage(int width, int height, bool transparent, const std::function<void(TQVCanvas&)>& draw);
// Copies a face image onto the widget (for paintEvent).
void PaintFaceImage(QWidget& widget, const QImage& face);

// A one-pixel 3-D edge round the box (left, top, right, bottom; right and
// bottom outside): light colour on the top and left sides, dark on the others.
void DrawEdge(TQVCanvas& canvas, int left, int top, int right, int bottom, TQVColor light, TQVColor dark);

// The classic push-button frame over the box, raised or pushed, filled with
// the button face; returns the inside left for the content through the
// reference arguments.
void DrawPushButtonFrame(TQVCanvas& canvas, int& left, int& top, int& right, int& bottom, bool pushed);

// Arrow directions of scroll arrows: 0 left, 1 up, 2 right, 3 down.
enum class TECArrowDirection { Left = 0, Up = 1, Right = 2, Down = 3 };

// A filled triangle pointing in a direction, centred in the box.
void DrawArrowTriangle(TQVCanvas& canvas, int left, int top, int right, int bottom, TECArrowDirection direction,
                       TQVColor color);

// The scroll-bar arrow button over the box: normal (raised), hot (a lighter
// face) or pressed (flat and pushed: the arrow moves by one pixel).
enum class TECArrowButtonState { Normal, Hot, Pressed };
void DrawScrollArrowButton(TQVCanvas& canvas, int left, int top, int right, int bottom,
                           TECArrowDirection direction, TECArrowButtonState state, bool enabled = true);

// Reports an exception an event handler raised (a warning on the log).
void ReportEventError(const char* what);

// Calls an event's handler from within a Qt event handler: whatever the
// handler raises is reported and goes no further.
template <class THandler, class... TArgs>
void FireEvent(const THandler& handler, TArgs&&... args) {
    if (!handler) return;
    try {
        handler(std::forward<TArgs>(args)...);
    } catch (const std::exception& e) {
        ReportEventError(e.what());
    } catch (...) {
        ReportEventError("unknown exception");
    }
}

} // namespace qv
