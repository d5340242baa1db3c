// Graphic objects and texts placed in a measure, bound to a staff and a
// tick: one layout item each, the box of the object with room for its
// handles. Texts are measured with their fonts (once: the size is kept in
// the text), turned texts get the box of their turned corners, and texts
// aligned to the page hang from its margins instead of the tick.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/partmeasure.h"
#include "layout/textboxes.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/oleobject.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"

#include <algorithm>

namespace qv {

namespace {

// Room for the handles round an object's box.
constexpr int32_t Margin = FigureMargin;
// A line's box grows further, so that its ends can be taken.
constexpr int32_t LineRoom = 64;

int ObjectTick(const TQVItem& item) {
    switch (item.ItemType()) {
    case itText:
        return item.Data().I16(TextRec::Tick);
    case itImage:
        return item.Data().I16(ImageRec::Tick);
    case itOleObject:
        return item.Data().I16(OleRec::Tick);
    case itLine:
        return item.Data().I16(LineRec::Tick);
    case itRectangle:
    case itEllipse:
        return item.Data().I16(RectRec::Tick);
    case itArc:
    case itPie:
    case itArcChord:
        return item.Data().I16(ArcRec::Tick);
    default:
        return item.Data().I16(PolylineRec::Tick);
    }
}

// A text's box: its kept size, or measured (and kept unless turned); turned
// by its angle and placed by its alignment.
void TextBox(ColumnLayoutContext& ctx, TQVText& text, TQVCalcItem* c) {
    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const TQVFreeTextBox box = FreeTextBox(ctx, text, text.GetX(view), text.GetY(view));
    TQVCalcRect r = box.Box; // left, top, width, bottom
    const int width = box.Width;
    if (box.Turned) {
        c->Rect2.Top = box.TopOffset;
    } else if (box.Measured) {
        // A measured text keeps its size, unless it is turned.
        text.Data().SetU16(TextRec::Width, ClampU16(width));
        text.Data().SetU16(TextRec::Height, ClampU16(box.Height));
    }
    AlignFreeText(*c, r, width, text.Data().U8(TextRec::Placement) >> 4);
    c->Rect = r;
    // The text to draw: what the score's link handler makes of it.
    if (ctx.Score->OnParceLink)
        c->Text = ctx.Score->OnParceLink(ctx.Score, text.SecondText);
    else
        c->Text = text.SecondText;
}

} // namespace

void LayoutMeasureObject(ColumnLayoutContext& ctx, TQVItem* item) {
    const int tick = ObjectTick(*item);
    if (tick >= ctx.Column->Length) {
        AddLateItem(ctx, item);
        return;
    }
    item->FirstLayoutItem = nullptr;
    RepairStaffVoice(ctx, item);
    TQVCalcItem* c = NewCalcItem(ctx, item, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = ClampU16(tick);
    c->Rect2 = {};
    c->Members.clear();
    item->LayoutItem = c;

    const TQVViewStyle view = ctx.EffectiveViewStyle;
    const TQVRecord& data = item->Data();
    switch (item->ItemType()) {
    case itText:
        if (auto* text = dynamic_cast<TQVText*>(item)) TextBox(ctx, *text, c);
        break;
    case itImage:
        if (auto* image = dynamic_cast<TQVImage*>(item)) {
            // A picture without a size of its own shows at the picture's.
            const TQVGraphic* graphic = image->Picture.Graphic();
            if (graphic && (data.U16(ImageRec::Width) == 0 || data.U16(ImageRec::Height) == 0)) {
                image->Data().SetU16(ImageRec::Width, ClampU16(int64_t{graphic->Width()} * 8));
                image->Data().SetU16(ImageRec::Height, ClampU16(int64_t{graphic->Height()} * 8));
            }
            c->Rect = FigureBox(image->GetX(view), image->GetY(view), data.U16(ImageRec::Width),
                                data.U16(ImageRec::Height));
        }
        break;
    case itOleObject:
        if (auto* object = dynamic_cast<TQVOleObject*>(item)) {
            c->Rect = FigureBox(object->GetX(view), object->GetY(view), data.U16(OleRec::Width),
                                data.U16(OleRec::Height));
            object->FRunFlags &= static_cast<uint8_t>(~RunFlag::Selected);
        }
        break;
    case itLine:
        if (auto* line = dynamic_cast<TQVLine*>(item)) {
            const int x1 = line->GetX1(view) - Margin, y1 = line->GetY1(view) - Margin;
            const int x2 = line->GetX2(view) + Margin, y2 = line->GetY2(view) + Margin;
            c->Rect = {std::min(x1, x2) - LineRoom, std::min(y1, y2) - LineRoom, std::max(x1, x2) + LineRoom,
                       std::max(y1, y2) + LineRoom};
        }
        break;
    case itRectangle:
    case itEllipse:
        if (auto* box = dynamic_cast<TQVBoxItem*>(item))
            c->Rect = FigureBox(box->GetX(view), box->GetY(view), data.U16(RectRec::Width),
                                data.U16(RectRec::Height));
        break;
    case itArc:
    case itPie:
    case itArcChord:
        if (auto* arc = dynamic_cast<TQVBoxItem*>(item)) {
            const int x = arc->GetX(view), y = arc->GetY(view);
            c->Rect = FigureBox(x, y, data.U16(ArcRec::Width), data.U16(ArcRec::Height));
            c->Rect2 = c->Rect;
            // The radial points may lie outside the ellipse's box.
            IncludeInBox(c->Rect, data.I16(ArcRec::StartX), data.I16(ArcRec::StartY));
            IncludeInBox(c->Rect, data.I16(ArcRec::EndX), data.I16(ArcRec::EndY));
        }
        break;
    case itPolyline:
    case itCurve:
        if (auto* polyline = dynamic_cast<TQVPolyline*>(item))
            c->Rect = FigureBox(polyline->GetX(view), polyline->GetY(view), polyline->GetWidth(view),
                                polyline->GetHeight(view));
        break;
    default:
        break;
    }
}

} // namespace qv
