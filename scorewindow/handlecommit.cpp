// Releasing a dragged handle: the distance from the press to the last mouse
// point and the snapped targets of the drag feedback become one change of
// the score item, kept as one undo step, and the score is laid out again.
#include "editing/commandframe.h"
#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "platform/base/units.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

int RoundI(double v) { return static_cast<int>(Round(v)); }

// Values written into 16-bit fields are held to the field's range.
int16_t ToI16(int64_t v) {
    // The argument is 64 bits wide so that callers can add a drag distance to a stored value
    // before the limit applies: 32760 + 20 is held at 32767, where a plain cast would wrap to
    // -32756.
    return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}
// A negative value ends at 0, so a span or length dragged below nothing stops there instead of
// wrapping to a huge one.
uint16_t ToU16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); }

bool IsCommitLineMark(const TQVItem& item) { return IsLineMarkType(item.ItemType()); }

// A box (x, y, width, height, eighths) changed by a box handle; with the
// minimum rule a width of 0 or less and a height of 99 or less become 64.
struct TBox {
    int X = 0, Y = 0, W = 0, H = 0;
};

// Handles run clockwise from the top-left corner: 1, 3, 5 and 7 are corners, 2, 4, 6 and 8 the
// sides between them. A left or top handle moves the origin and takes the same amount off the
// size, so the opposite edge stays put: X 100 and W 400 with handle 8 and ex 50 give X 150 and W
// 350, still ending at 500. Other handles leave the box as it is.
TBox BoxRule(TBox b, int handle, int ex, int ey, bool minimum) {
    switch (handle) {
    case 1: b.X += ex, b.Y += ey, b.W -= ex, b.H -= ey; break;
    case 2: b.Y += ey, b.H -= ey; break;
    case 3: b.Y += ey, b.W += ex, b.H -= ey; break;
    case 4: b.W += ex; break;
    case 5: b.W += ex, b.H += ey; break;
    case 6: b.H += ey; break;
    case 7: b.X += ex, b.W -= ex, b.H += ey; break;
    case 8: b.X += ex, b.W -= ex; break;
    default: break;
    }
    // Applied after the move, and only to the size: X 100 and W 400 dragged 450 from the left
    // become X 550 and W -50, and the width is then set to 64.
    if (minimum) {
        if (b.W <= 0) b.W = 64;
        if (b.H <= 99) b.H = 64;
    }
    return b;
}

// Whether a measure or a column holds the item (else it is a page object).
bool HeldByMeasure(const TQVItem& item) {
    // Decides which undo call DragHandleBy uses, and whether a polyline is written for one view
    // style or for all.
    return item.GetMeasure() != nullptr || dynamic_cast<const TQVColumn*>(item.Owner()) != nullptr;
}

} // namespace

// Lists the staves from top to bottom, part by part, skipping null entries. A position in this
// list is the row that ConnectBarLines compares with FDragTargetRow, so the order must stay that
// of the rows counted while dragging.
std::vector<TQVStaff*> TQVWindow::PieceStaves(const TQVPiece& piece) {
    std::vector<TQVStaff*> staves;
    for (int p = 0; p < piece.GetPartCount(); ++p)
        if (const TQVPart* part = piece.GetPart(p))
            for (int s = 0; s < part->GetStaffCount(); ++s)
                if (TQVStaff* staff = part->GetStaff(s)) staves.push_back(staff);
    return staves;
}

// Rewrites the group numbers of the staves so that the group of the start staff ends at the row
// the bar line was dragged to. It does nothing when the staff has no part or piece, or is not in
// the piece's list.
void TQVWindow::ConnectBarLines(TQVStaff* start) {
    const TQVPart* part = start ? start->Part() : nullptr;
    const TQVPiece* piece = part ? part->Piece() : nullptr;
    if (!piece) return;
    const std::vector<TQVStaff*> staves = PieceStaves(*piece);
    const auto at = std::find(staves.begin(), staves.end(), start);
    if (at == staves.end()) return;
    const int s0 = static_cast<int>(at - staves.begin());
    const int count = static_cast<int>(staves.size());
    const int16_t g = start->Group();
    // Ends as the first staff after the start with a different group, or as the staff count if
    // there is none; with groups 1 1 2 2 and the start at row 0, e is 2.
    int e = s0 + 1;
    while (e < count && staves[static_cast<size_t>(e)]->Group() == g) ++e;
    // Held to existing rows, since the target can be dragged past the first or last staff and is
    // used as the bound of the loops below.
    const int t = std::clamp(FDragTargetRow, 0, count - 1);
    if (e < count && t >= e) {
        // Dragged below the group: the staves down to the target join it.
        for (int k = e; k <= t; ++k) staves[static_cast<size_t>(k)]->SetGroup(g);
    } else if (e < count) {
        // Dragged up inside the group, the staves below the target go to the next group. With
        // groups 1 1 1 2 and target 0, rows 2 and 1 take 2. A target on the group's last staff, e
        // - 1, changes nothing.
        const int16_t ge = staves[static_cast<size_t>(e)]->Group();
        for (int k = e - 1; k > t; --k) staves[static_cast<size_t>(k)]->SetGroup(ge);
    } else {
        // The group ends the piece: the staves after the target split off.
        for (int k = count - 1; k > t; --k) staves[static_cast<size_t>(k)]->SetGroup(ToI16(int64_t{g} + 1));
    }
}

// Applies a vertical drag in units to one stem and carries it over to the other notes of the
// chord. Both the stem handle and each member of a beam come through here; the caller must have
// saved the note for undo before, because the lengths are overwritten.
void TQVWindow::DragStemLength(const TQVCalcItem& stem, int uy, TQVViewStyle vs) {
    TQVScore* score = Score();
    auto* note = dynamic_cast<TQVNote*>(stem.Item);
    if (!score || !note) return;
    const TQVStaff* staff = stem.StaffObject;
    // The drag is measured at full size while lengths belong to the staff's own size, so a staff
    // at 80 percent turns a drag of 8 into 10. No staff or a scale of 0 counts as 100.
    const double size = staff && staff->Scale() != 0 ? staff->Scale() : 100;
    const int d = RoundI(uy * 100 / size);
    const TQVViewStyle c = staff && staff->Tablature() ? TQVViewStyle::vsTab : vs;
    const bool up = note->IsStemUp(c);
    // Positive distances go down the screen, which shortens a stem pointing up and lengthens one
    // pointing down.
    int length = up ? note->GetStemLength(c) - d : note->GetStemLength(c) + d;
    bool down = !up;
    // Pulled through the note head, the stem turns over and keeps the rest as its length: an
    // upward stem of 28 dragged down by 40 gives -12, hence a downward stem of 12.
    if (length < 0) {
        down = up;
        if (up) note->SetStemDown(c);
        else note->SetStemUp(c);
        length = -length;
    }
    note->SetStemLength(c, length);
    // The other notes of its chord take the same change and its direction.
    const TQVViewStyle effective = score->GetEffectiveViewStyle();
    const std::vector<TQVNote*> partners = ChordPartners(*note);
    for (TQVNote* partner : partners) {
        // The list of partners can hold the dragged note itself, which has its new length already
        // and must not be changed twice.
        if (partner == note) continue;
        const TQVViewStyle lengthStyle = score->GetStaffViewStyle(staff);
        const bool partnerUp = partner->IsStemUp(effective);
        int n = partnerUp ? partner->GetStemLength(lengthStyle) - d : partner->GetStemLength(lengthStyle) + d;
        // Each partner starts from its own length and may cross zero at another point than the
        // dragged note; only the size is kept here, as the direction comes from the dragged note
        // below.
        if (n < 0) n = -n;
        partner->SetStemLength(lengthStyle, n);
        if (down) partner->SetStemDown(c);
        else partner->SetStemUp(c);
    }
    // Comes after every partner has its final direction, as the last step of the chord's change; a
    // note without partners needs no arranging.
    if (TQVMeasure* measure = note->GetMeasure(); measure && !partners.empty())
        measure->ArrangeChordHeads(note->VoiceRef, MeasureItem::StartOf(note), false);
}

// Takes the distance from FDragOrigin and FDragPoint, not from its arguments. The order matters:
// the drag marks are cleared and the selection stored, then each case saves its item for undo
// before changing it, and layout, redraw and notifications follow once at the end. A protected
// score is left untouched.
void TQVWindow::DragHandleBy(int, int) {
    TQVScore* score = Score();
    TQVCalcItem* c = FHandleItem;
    if (!score || !c) return;
    if (score->IsProtected()) return;
    const int handle = FDragHandle;
    const int DX = FDragPoint.x() - FDragOrigin.x();
    const int DY = FDragPoint.y() - FDragOrigin.y();
    const int ex = PixelsToEighthUnits(DX), ey = PixelsToEighthUnits(DY);
    const int uy = PixelsToUnits(DY);
    const double VS = GetViewScale();
    // Pixels to eighths of a unit with the zoom, the resolution and the view scale undone in one
    // rounding. With FZoom 100, 96 pixels per inch and VS 100, one pixel gives 8.
    auto cc = [&](int d) { return RoundI(d * 7680000.0 / FZoom / FPixelsPerInch / VS); };
    const auto vs = static_cast<TQVViewStyle>(FDragViewStyle);
    const int page = std::max(ItemPageIndex(*c), 0);
    // Read before clearDrag wipes these four bits; the bend case needs it to know which part was
    // dragged.
    const uint8_t dragCode = c->DragState & 0x0F;

    // The drag ends: the layout item shows the item where it is again.
    auto clearDrag = [](TQVCalcItem& item) {
        // Only the low four bits describe the drag; the upper four are kept.
        item.DragState &= 0xF0;
        item.Offset = {};
    };
    clearDrag(*c);
    for (TQVCalcItem* member : c->Members)
        if (member && c->Kind == CalcKind::Beam) clearDrag(*member);

    StoreSelection();
    TQVUndoRecord* record = nullptr;
    // The saving call depends on where the item lives, and all calls share one record, so the
    // stems of a beam end up in a single undo step. It must run before the item is changed, or the
    // new state would be saved.
    auto undo = [&](TQVItem* item, uint8_t kind) {
        if (HeldByMeasure(*item)) score->AddUndoOwner(record, item, kind);
        else score->AddUndoItem(record, item, kind);
    };
    // Cases that turn out to change nothing set this to false, which skips the layout and the
    // change notifications and only redraws.
    bool relayout = true;
    // Set for items whose span was changed, such as lyric extenders, line marks and voltas; it
    // triggers OnRecalculate at the very end.
    bool recalculate = false;
    bool changedOnly = false;
    // The staff a bar-line connection starts at (no undo step).
    TQVStaff* barLines = nullptr;
    // A hairpin whose end moved: the velocities of its part from it on.
    TQVMark* hairpinVelocities = nullptr;

    switch (c->Kind) {
    // Only notes the staff; ConnectBarLines runs after the switch, inside the update batch.
    case CalcKind::BarLine:
        barLines = c->StaffObject;
        break;
    case CalcKind::Stem:
        if (!c->Item) return;
        undo(c->Item, 21);
        DragStemLength(*c, uy, vs);
        break;
    case CalcKind::Beam:
        for (const TQVCalcItem* member : c->Members)
            if (member && member->Item) {
                undo(member->Item, 21);
                DragStemLength(*member, uy, vs);
            }
        break;
    case CalcKind::MeasureHandle: {
        TQVColumnLayout* column = c->Column();
        const TQVCalcSystem* system = column ? column->System : nullptr;
        TQVPiece* piece = system ? system->Piece : nullptr;
        if (!piece) return;
        record = score->BeginUndo(21);
        // In a part view the offset belongs to the part's own measure, elsewhere to the column
        // that all parts share, so a drag in a part view leaves the column's offset alone.
        if (IsPartViewStyle(score->ViewStyle())) {
            TQVPart* part = score->GetActivePart();
            TQVMeasure* measure = part ? part->GetMeasure(column->Index) : nullptr;
            if (!measure) break;
            score->UndoSaveMeasure(record, measure, -1);
            measure->Data().SetI16(MeasureRec::DragOffset,
                                   ToI16(int64_t{measure->Data().I16(MeasureRec::DragOffset)} + ex));
        } else {
            TQVColumn* col = piece->GetColumn(column->Index);
            if (!col) break;
            score->UndoSaveColumn(record, col, -1);
            col->Data().SetI16(ColumnRec::HorizontalOffset,
                               ToI16(int64_t{col->Data().I16(ColumnRec::HorizontalOffset)} + ex));
        }
        // The column drops its spaced and placed state so that the coming layout does not take its
        // old position as settled.
        column->Spaced = false;
        column->PlacedFlag = 0;
        break;
    }
    case CalcKind::Element: {
        TQVItem* item = c->Item;
        if (!item) return;
        const uint8_t type = item->ItemType();
        auto* mark = dynamic_cast<TQVMark*>(item);
        TQVRecord& data = item->Data();
        if (type == itAccolade && mark) {
            undo(item, 21);
            const TQVMeasure* measure = mark->GetMeasure();
            const TQVPart* own = measure ? measure->Part() : nullptr;
            const int ownIndex = own && own->Piece() ? own->Piece()->IndexOfPart(own) : 0;
            // Stored as a distance from the accolade's own part: target part 3 with own part 1
            // gives 2, and a target above the own part gives 0.
            mark->SetValueWord(ToU16(int64_t{FDragTargetPart} - ownIndex));
        } else if (type == itClef && mark) {
            undo(item, 23);
            mark->SetEndOffsetX(vs, ToI16(int64_t{mark->GetEndOffsetX(vs)} + ex));
            mark->SetEndOffsetY(vs, ToI16(int64_t{mark->GetEndOffsetY(vs)} + ey));
        } else if (type == itBarLine || (type >= itRepeatStart && type <= itPieceStart)) {
            barLines = c->StaffObject;
        } else if (type == itLiga) {
            auto& liga = static_cast<TQVLiga&>(*item);
            undo(item, 21);
            const TQVViewStyle v = c->StaffObject && c->StaffObject->Tablature() ? TQVViewStyle::vsTab : vs;
            const bool flat = (data.U8(LigaRec::Flags) & 0x10) != 0;
            // Undoes the view scale, since stored offsets are at full size: at VS 50 a drag of 40
            // is stored as 80.
            auto scaled = [&](int e) { return RoundI(e * 100 / VS); };
            switch (handle) {
            case 1:
                liga.SetStartX(v, ToI16(int64_t{liga.GetStartX(v)} + scaled(ex)));
                liga.SetStartY(v, ToI16(int64_t{liga.GetStartY(v)} + scaled(ey)));
                // A flat item keeps both ends at one height, so moving the start takes the end
                // along.
                if (flat) liga.SetEndY(v, liga.GetStartY(v));
                break;
            case 3: {
                data.SetU16(LigaRec::Span, ToU16(std::max(FDragSpan, 0)));
                // The span already takes the end to its new target, so the remaining distance
                // replaces the old offset instead of being added to it.
                liga.SetEndX(v, ToI16(RoundI(PixelsToEighthUnits(FDragRest) * 100 / VS)));
                liga.SetEndY(v, ToI16(int64_t{liga.GetEndY(v)} + scaled(ey)));
                if (flat) {
                    const TQVViewStyle e = score->GetEffectiveViewStyle();
                    liga.SetStartY(v, liga.GetEndY(e));
                }
                break;
            }
            // Handle 6 moves the whole curve by falling through to the second control point,
            // handle 9 moves only the first, and handle 10 only the second.
            case 6:
            case 9:
                liga.SetControl1X(v, ToI16(int64_t{liga.GetControl1X(v)} + cc(DX)));
                liga.SetControl1Y(v, ToI16(int64_t{liga.GetControl1Y(v)} + cc(DY)));
                if (handle == 9) break;
                [[fallthrough]];
            case 10:
                liga.SetControl2X(v, ToI16(int64_t{liga.GetControl2X(v)} + cc(DX)));
                liga.SetControl2Y(v, ToI16(int64_t{liga.GetControl2Y(v)} + cc(DY)));
                break;
            default:
                break;
            }
        } else if (type == itLyric || type == itExpression) {
            undo(item, 23);
            // The extender length comes from the drag feedback's span, and a negative one counts
            // as none.
            data.SetU16(LyricRec::Extender, ToU16(std::max(FDragSpan, 0)));
            recalculate = true;
        } else if ((type == itTuplet || type == itTremolo) && mark) {
            undo(item, type == itTuplet ? 21 : 23);
            // Handle 4 moves the end sideways and handle 6 changes the extent. The extent is kept
            // under the composition style whichever view the drag took place in.
            if (handle == 4) {
                const TQVViewStyle v = type == itTuplet ? vs : score->ViewStyle();
                mark->SetEndOffsetX(v, ToI16(int64_t{mark->GetEndOffsetX(v)} + ex));
            } else if (handle == 6) {
                const TQVViewStyle v = TQVViewStyle::vsComposition;
                mark->SetExtent(v, ToI16(int64_t{mark->GetExtent(v)} + ey));
            }
            changedOnly = type == itTuplet;
        } else if (IsCommitLineMark(*item) && mark) {
            undo(item, 23);
            if (handle == 4) {
                // Kept before the new span is written, because a shortened trill or vibrato must
                // also refresh the notes it no longer covers: from 8 down to 4, the update still
                // runs to 8.
                const int oldEnd = mark->ValueWord();
                mark->SetValueWord(ToU16(std::max(FDragSpan, 0)));
                mark->SetEndOffsetX(score->ViewStyle(), ToI16(RoundI(PixelsToEighthUnits(FDragRest) * 100 / VS)));
                // Trills and vibratos shape the velocities they span.
                if (score->AutoEffect && (type == itTrill || type == itVibrato))
                    if (TQVMeasure* measure = mark->GetMeasure())
                        measure->UpdateVelocities(mark->Position(), std::max<int>(oldEnd, mark->ValueWord()));
                if (type == itDynamic && score->AutoVelocity) {
                    // Only remembered here, since the velocities are worked out after the layout
                    // has run with the new span.
                    hairpinVelocities = mark;
                    // The velocities recomputed after the layout reach the
                    // part's later measures: the undo step keeps them too.
                    if (TQVMeasure* measure = mark->GetMeasure(); measure && measure->Part())
                        for (int i = measure->Index() + 1; i < measure->Part()->GetMeasureCount(); ++i)
                            score->UndoSaveMeasure(record, measure->Part()->GetMeasure(i), -1);
                }
                recalculate = true;
            } else if (handle == 6) {
                const TQVViewStyle v = TQVViewStyle::vsComposition;
                mark->SetExtent(v, ToI16(int64_t{mark->GetExtent(v)} + ey));
            }
        } else if (type == itArpeggio && mark) {
            undo(item, 21);
            // Whole units, eight to a step of the length value (truncating).
            mark->SetValueWord(ToU16(int64_t{mark->ValueWord()} + uy / 8));
        } else if ((type == itHang || type == itBarreBracket) && mark) {
            undo(item, 21);
            mark->SetValueWord(ToU16(int64_t{mark->ValueWord()} + ey));
        } else if (type == itBend) {
            auto& bend = static_cast<TQVBend&>(*item);
            undo(item, 21);
            const uint8_t kind = data.U8(BendRec::Kind);
            // Adds to one segment of the bend in the current view style; with the floor set, a
            // segment dragged below 0 stays at 0.
            auto add = [&](int segment, int delta, bool floor) {
                int64_t v = int64_t{bend.GetSegment(segment, vs)} + delta;
                if (floor && v < 0) v = 0;
                bend.SetSegment(segment, vs, ToI16(v));
            };
            if (dragCode == 4) {
                data.SetI16(BendRec::Height, ToI16(int64_t{bend.Height()} + PixelsToUnits(-DY)));
                // The horizontal drag is shared among the segments of the bend's kind, and the
                // first takes the remainder so that the shares add up to ex: 11 splits into 6 and
                // 5 over two segments, and 10 into 4, 3 and 3 over three.
                if (kind < 2) {
                    add(1, ex, false);
                } else if (kind <= 3) {
                    add(1, ex - ex / 2, true);
                    add(2, ex / 2, false);
                } else {
                    add(1, ex - 2 * (ex / 3), true);
                    add(2, ex / 3, false);
                    add(3, ex / 3, false);
                }
                data.SetI16(BendRec::Height, ToI16(int64_t{bend.Height()} - ey));
            } else if (dragCode >= 5 && dragCode <= 7) {
                // Codes 5 to 7 stand for segments 1 to 3, each dragged alone.
                add(dragCode - 4, ex, true);
            }
        } else if (type == itHandDirection && mark) {
            undo(item, 21);
            // A nonzero value makes the length grow upward, so there an upward drag, which is
            // negative, adds to it; otherwise a downward drag does. The length stops at 0, and an
            // unchanged one needs no layout.
            const bool top = mark->Value() != 0;
            const int64_t length = mark->ValueWord();
            const uint16_t next = ToU16(std::max<int64_t>(0, top ? length - uy : length + uy));
            if (next == length) relayout = false;
            else mark->SetValueWord(next);
        } else if (type == itOleObject || type == itImage || type == itRectangle || type == itEllipse ||
                   type == itText) {
            if (handle < 1 || handle > 8) return;
            undo(item, 21);
            const size_t width = type == itText ? TextRec::Width : type == itOleObject ? OleRec::Width
                                                                     : type == itImage ? ImageRec::Width
                                                                                       : RectRec::Width;
            // In each of these records the height must follow directly after the two-byte width;
            // moving either field breaks this for all five types.
            const size_t height = width + 2;
            auto getX = [&]() -> int {
                if (type == itText) return static_cast<TQVText&>(*item).GetX(vs);
                if (type == itOleObject) return static_cast<TQVOleObject&>(*item).GetX(vs);
                if (type == itImage) return static_cast<TQVImage&>(*item).GetX(vs);
                return static_cast<TQVBoxItem&>(*item).GetX(vs);
            };
            auto getY = [&]() -> int {
                if (type == itText) return static_cast<TQVText&>(*item).GetY(vs);
                if (type == itOleObject) return static_cast<TQVOleObject&>(*item).GetY(vs);
                if (type == itImage) return static_cast<TQVImage&>(*item).GetY(vs);
                return static_cast<TQVBoxItem&>(*item).GetY(vs);
            };
            // Position and size are worked out together because the left and top handles change
            // both; the results are then written through the accessors of the concrete type.
            const TBox b = BoxRule({getX(), getY(), data.U16(width), data.U16(height)}, handle, ex, ey, true);
            if (type == itText) {
                static_cast<TQVText&>(*item).SetX(vs, ToI16(b.X));
                static_cast<TQVText&>(*item).SetY(vs, ToI16(b.Y));
            } else if (type == itOleObject) {
                static_cast<TQVOleObject&>(*item).SetX(vs, ToI16(b.X));
                static_cast<TQVOleObject&>(*item).SetY(vs, ToI16(b.Y));
            } else if (type == itImage) {
                static_cast<TQVImage&>(*item).SetX(vs, ToI16(b.X));
                static_cast<TQVImage&>(*item).SetY(vs, ToI16(b.Y));
            } else {
                static_cast<TQVBoxItem&>(*item).SetX(vs, ToI16(b.X));
                static_cast<TQVBoxItem&>(*item).SetY(vs, ToI16(b.Y));
            }
            data.SetU16(width, ToU16(b.W));
            data.SetU16(height, ToU16(b.H));
        } else if (type == itVolta && mark) {
            undo(item, 21);
            // Handle 4 sets how far the volta reaches, and handle 2 raises or lowers it, stored
            // under the composition style.
            if (handle == 4) {
                mark->SetValueWord(ToU16(std::max(FDragSpan, 0)));
            } else if (handle == 2) {
                const TQVViewStyle v = TQVViewStyle::vsComposition;
                mark->SetEndOffsetY(v, ToI16(int64_t{mark->GetEndOffsetY(v)} + ey));
            }
            recalculate = true;
        } else if (type == itLine) {
            auto& line = static_cast<TQVLine&>(*item);
            undo(item, 21);
            // Handles 1 and 3 move one end each, leaving the other where it was.
            if (handle == 1) {
                line.SetX1(vs, ToI16(int64_t{line.GetX1(vs)} + ex));
                line.SetY1(vs, ToI16(int64_t{line.GetY1(vs)} + ey));
            } else if (handle == 3) {
                line.SetX2(vs, ToI16(int64_t{line.GetX2(vs)} + ex));
                line.SetY2(vs, ToI16(int64_t{line.GetY2(vs)} + ey));
            }
        } else if (type == itArc || type == itPie || type == itArcChord) {
            auto& arc = static_cast<TQVBoxItem&>(*item);
            undo(item, 21);
            if (handle >= 1 && handle <= 8) {
                // No minimum: a box dragged past its opposite edge keeps its
                // negative width or height.
                const TBox b = BoxRule({arc.GetX(vs), arc.GetY(vs), data.I16(ArcRec::Width), data.I16(ArcRec::Height)},
                                       handle, ex, ey, false);
                arc.SetX(vs, ToI16(b.X));
                arc.SetY(vs, ToI16(b.Y));
                data.SetI16(ArcRec::Width, ToI16(b.W));
                data.SetI16(ArcRec::Height, ToI16(b.H));
            } else if (handle == 9 || handle == 10) {
                // Handle 9 drags the arc's start point and handle 10 its end point. The vertical
                // field is taken as the one two bytes after the horizontal, so the record must
                // keep each pair together.
                const size_t x = handle == 9 ? ArcRec::StartX : ArcRec::EndX;
                data.SetI16(x, ToI16(int64_t{data.I16(x)} + ex));
                data.SetI16(x + 2, ToI16(int64_t{data.I16(x + 2)} + ey));
            }
        } else if (type == itPolyline || type == itCurve) {
            auto& poly = static_cast<TQVPolyline&>(*item);
            undo(item, 21);
            // A polyline held by a measure is changed for the current view only, a page object for
            // all view styles.
            const TQVViewStyle w = HeldByMeasure(*item) ? vs : TQVViewStyle::vsAll;
            if (handle >= 1 && handle <= 8) {
                const TBox b = BoxRule({poly.GetX(vs), poly.GetY(vs), poly.GetWidth(vs), poly.GetHeight(vs)}, handle,
                                       ex, ey, false);
                poly.SetX(w, ToI16(b.X));
                poly.SetY(w, ToI16(b.Y));
                poly.SetWidth(w, ToU16(b.W));
                poly.SetHeight(w, ToU16(b.H));
                // Called after the box has its new place and size, as the points have to be fitted
                // to them.
                poly.ArrangePoints(w, 0);
            } else if (handle >= 20 && handle - 20 < poly.PointCount()) {
                const int i = handle - 20;
                poly.SetPointX(i, w, ToI16(int64_t{poly.GetPointX(i, vs)} + ex));
                poly.SetPointY(i, w, ToI16(int64_t{poly.GetPointY(i, vs)} + ey));
                // Looks for the smallest point offsets so that the box can start at its leftmost
                // and topmost point again. The box origin moves by the minimum and each point back
                // by it, which leaves the drawing in place: X 100 with points at 10, 40 and 80
                // becomes X 110 with 0, 30 and 70.
                int minX = poly.GetWidth(vs), minY = poly.GetHeight(vs);
                for (int k = 0; k < poly.PointCount(); ++k) {
                    minX = std::min<int>(minX, poly.GetPointX(k, vs));
                    minY = std::min<int>(minY, poly.GetPointY(k, vs));
                }
                poly.SetX(vs, ToI16(int64_t{poly.GetX(vs)} + minX));
                poly.SetY(vs, ToI16(int64_t{poly.GetY(vs)} + minY));
                for (int k = 0; k < poly.PointCount(); ++k) {
                    poly.SetPointX(k, vs, ToI16(int64_t{poly.GetPointX(k, vs)} - minX));
                    poly.SetPointY(k, vs, ToI16(int64_t{poly.GetPointY(k, vs)} - minY));
                }
                poly.ArrangePoints(w, poly.PointCount());
            }
        } else {
            // Nothing to change: the selection comes back without a relayout.
            relayout = false;
        }
        break;
    }
    default:
        relayout = false;
        break;
    }

    if (!relayout) {
        InvalidateView();
        return;
    }
    if (barLines) {
        // Every staff's change and the finish in one update batch: the
        // score is laid out once.
        score->BeginUpdate();
        // The batch must be closed on an exception too, or the score would stay in its update
        // state; the exception then goes on to the caller.
        try {
            ConnectBarLines(barLines);
            score->Relayout(page, -1, -1);
            score->InvalidateViews();
        } catch (...) {
            score->EndUpdate();
            throw;
        }
        score->EndUpdate();
        // Sent once the batch is closed, so listeners see the finished layout. The function ends
        // here, as none of the later steps apply to bar lines.
        if (score->OnChanged) score->OnChanged(score);
        return;
    }
    // The layout comes first because the hairpin's velocities are recomputed on its result, and
    // the views are redrawn only after both.
    score->Relayout(page, -1, -1);
    if (hairpinVelocities)
        if (TQVMeasure* measure = hairpinVelocities->GetMeasure(); measure && measure->Part())
            measure->Part()->UpdateVelocitiesFrom(measure->Index(), hairpinVelocities->Position(), true);
    score->InvalidateViews();
    // Tuplets report through Changed, everything else directly through the OnChanged handler if
    // one is set.
    if (changedOnly) score->Changed();
    else if (score->OnChanged) score->OnChanged(score);
    // Comes last, when the layout, the velocities and the change notice are done.
    if (recalculate && score->OnRecalculate) score->OnRecalculate(score);
}

} // namespace qv
