// The cases of the free-object drawer (render/graphicobjects.cpp) that live
// in files of their own: lines, arcs and polylines, texts and page marks,
// chord frames placed on a page; and what they share with it.
#pragma once

#include "render/drawcontext.h"

#include <string>

namespace qv {

class TQVItem;

// One call of DrawGraphicObjects: the object, its layout item (nil for the
// objects of a user symbol), the offsets added to its rectangle, the pass of
// a page-level call (background or foreground) and whether the object
// stands in a measure.
struct TQVObjectCall {
    TQVItem* Element = nullptr;
    TQVCalcItem* Item = nullptr;
    int OffsetX = 0;
    int OffsetY = 0;
    bool Background = false;
    bool InMeasure = false;
};

// A page-level object is drawn only in the pass its background bit names.
inline bool SkippedInPass(const TQVObjectCall& call, bool backgroundBit) {
    return !call.InMeasure && backgroundBit != call.Background;
}

// A rectangle of the object in eighths as pixels: through the page-object
// conversion on the page, through the layout item's anchor in a measure.
TQVPixelRect ObjectRect(const TPageDrawContext& ctx, const TQVObjectCall& call, const TQVCalcRect& rect);
// Moves a rectangle by the layout item's drag state (the whole object, or
// one of the eight handles clockwise from the top-left corner).
void ApplyObjectDrag(const TQVCalcItem* item, TQVPixelRect& r);
// Adds the call's offsets.
void OffsetObject(const TQVObjectCall& call, TQVPixelRect& r);
// Whether the object is selected: on the page, or in the column.
bool ObjectSelected(const TPageDrawContext& ctx, const TQVObjectCall& call);

// A record colour as a pen style or brush style byte says.
TQVPenStyle PenStyleOf(uint8_t style);
// A brush of a fill style byte: 0 solid, 1 clear, 2 to 7 hatches in the
// colour on white.
TQVBrushStyle BrushStyleOf(uint8_t style);

// The box a placeholder draws for what cannot be shown: its outline and the
// name of what it stands for.
void DrawPlaceholder(TPageDrawContext& ctx, const TQVPixelRect& r, const std::string& name);

void DrawLineObject(TPageDrawContext& ctx, const TQVObjectCall& call);
void DrawArcObject(TPageDrawContext& ctx, const TQVObjectCall& call);
void DrawPolylineObject(TPageDrawContext& ctx, const TQVObjectCall& call);
void DrawTextObject(TPageDrawContext& ctx, const TQVObjectCall& call);
void DrawPageMarkObject(TPageDrawContext& ctx, const TQVObjectCall& call);
void DrawPageChordFrame(TPageDrawContext& ctx, const TQVObjectCall& call);

} // namespace qv
