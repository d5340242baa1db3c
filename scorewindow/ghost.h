// The frame the insertion ghost is drawn in: an image of 5 x Zoom by Zoom
// pixels, black to start, whose centre lands on the ghost anchor; the units,
// the staff space and the font sizes of the system and staff under the mouse.
#pragma once

#include "platform/base/units.h"
#include "platform/graphics/canvas.h"

#include <QPoint>

#include <cstdint>

namespace qv {

class TQVItem;
class TQVStaff;

struct TQVGhostFrame {
    TQVCanvas* Canvas = nullptr; // on the ghost image; draw in Color
    TQVColor Color = 0x00FFFF;
    int Zoom = 100;
    double SystemScale = 100; // scale of the system under the mouse, percent
    int StaffSize = 0;        // size of the staff under the mouse, percent; 0 without one
    int W = 500, H = 100;     // the image
    int Cx = 250, Cy = 50;    // its centre
    int Space = 1;            // staff space in pixels, never below 1
    QPoint Mouse;             // document pixels
    QPoint Anchor;            // document pixels: where the image's centre lands
    bool Tablature = false;
    const TQVItem* Item = nullptr;   // the prototype
    const TQVStaff* Staff = nullptr; // the staff under the mouse, or nil
    // k ghost units in pixels.
    int U(double k) const { return static_cast<int>(Round(Zoom * SystemScale * k / 10000.0)); }
    // The point size of a music font of factor f (18 the normal music font).
    int FontSize(double f) const {
        return static_cast<int>(Round(StaffSize > 0 ? Zoom * f * SystemScale * StaffSize / 1000000.0
                                                    : Zoom * f * SystemScale / 10000.0));
    }
};

// A music glyph of the ghost: the font (face and size), the code written,
// and the extras of a user symbol font (pixels at the zoom).
struct TQVGhostGlyph {
    TQVFont Font;
    uint8_t Code = 0;
    int OffsetY = 0;
    int FlagSpacing = 0;
    int FlagCount = 0;
};

} // namespace qv
