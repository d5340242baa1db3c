// The page drawing of the score window: one laid-out page of the window's
// score drawn on a canvas. The window paints each visible page with it,
// printing each printed page, picture export and copy as bitmap the pages
// they make.
//
// It reads what it needs of the window through the view base
// (model/scoreview.h): style, data style, cursor, selection, the hidden and
// note-name switches and the play state, so a view without widgets draws
// pages too.
#pragma once

#include "platform/graphics/canvas.h"

namespace qv {

class TQVScore;
class TQVScoreView;
struct TQVCalcPage;

// Draws page pageIndex of the window's score. ZoomX and ZoomY are percent;
// OriginX and OriginY the viewport origin the caller set on the canvas,
// which the drawing keeps. Graphics is the canvas that antialiases and takes
// float pens, paths and curves: every caller passes the target canvas itself.
// The last argument is not used. A page index past the laid-out pages draws
// nothing.
void DrawPage(TQVScoreView& window, int pageIndex, TQVCanvas& canvas, TQVCanvas& graphics, int zoomX, int zoomY,
              int originX, int originY, int unused);

// The score's laid-out pages, and one of them (nil past the count).
int LaidOutPageCount(const TQVScore& score);
TQVCalcPage* LaidOutPage(const TQVScore& score, int index);

} // namespace qv
