// The tool bar pictures: a sheet of paper, a folder, a disk, the two
// history arrows, scissors, two sheets and a clipboard.
#include "editor/shell/toolbarpictures.h"

#include "controls/common/imagelist.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

// Paper fills more than the sheets: the disk's upper plate and the hole of the cog use it too, so
// a new shade shows in those pictures as well.
const QColor Outline(60, 60, 70);
const QColor Paper(252, 252, 248);
const QColor Folder(236, 186, 70);
const QColor FolderDark(190, 135, 30);
const QColor Disk(52, 96, 170);
const QColor Arrow(40, 120, 60);

// A sheet with a folded top-right corner in the rectangle.
void Sheet(QPainter& p, const QRectF& r) {
    // The cut corner takes 4 units off the top and the right edge, so the rectangle has to be
    // larger than that both ways. For the blank sheet (2.5, 1.5, 10 x 13) the cut runs from (8.5,
    // 1.5) to (12.5, 5.5).
    const double fold = 4;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(QPen(Outline, 1));
    p.setBrush(Paper);
    p.drawPath(sheet);
    // The crease is an open line over the filled sheet, so it has to come after the path.
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
}

// Text lines on a sheet.
void Lines(QPainter& p, double left, double right, double top, int count) {
    p.setPen(QPen(QColor(130, 140, 160), 1));
    // The lines lie 2 units apart: a top of 10 and a count of 3 give 10, 12 and 14. The caller
    // picks values that stay inside its sheet.
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + 2 * i), QPointF(right, top + 2 * i));
}

// A bent arrow: from the right going round to the left (Undo), mirrored for
// Redo.
void HistoryArrow(QPainter& p, bool undo) {
    // Together the two steps turn x into 16 - x, so the tip at 1 lands at 15. The transform stays
    // on the painter: whatever is drawn after this call would be mirrored too.
    if (!undo) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath bend;
    bend.moveTo(13.5, 13);
    bend.cubicTo(14.5, 6.5, 9, 4.5, 4.5, 6.5);
    p.setPen(QPen(Arrow, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    // The head has to cover the bend's round end at (4.5, 6.5), so moving one means moving the
    // other.
    QPainterPath head;
    head.moveTo(1, 7);
    head.lineTo(6.5, 2.5);
    head.lineTo(7, 10.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Arrow);
    p.drawPath(head);
}

// The two halves mirror each other about x = 8: the blades cross there near y = 6.9, and the rings
// span 2 to 6.5 and 9.5 to 14. A change on one side needs its counterpart on the other.
void Scissors(QPainter& p) {
    p.setPen(QPen(Outline, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 1.5), QPointF(10, 10));
    p.drawLine(QPointF(11.5, 1.5), QPointF(6, 10));
    p.setPen(QPen(QColor(200, 40, 40), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4.5, 4.5));
    p.drawEllipse(QRectF(9.5, 10, 4.5, 4.5));
}

// Painted from back to front: board, clip, then the sheet, which hides the board's lower right
// part.
void Clipboard(QPainter& p) {
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(176, 120, 60));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1.5, 1.5);
    p.setBrush(QColor(200, 200, 205));
    p.setPen(QPen(Outline, 1));
    p.drawRect(QRectF(4, 1, 5, 3));
    Sheet(p, QRectF(6.5, 6.5, 8, 9));
    Lines(p, 8, 13, 10, 3);
}

// The transport's pictures: triangles, bars, a square, a loop, a dot; the
// settings' cog and the devices' loudspeaker.
bool TransportPicture(QPainter& p, const QString& name) {
    // Names are compared exactly, so a branch is reached only by an action whose object name has
    // the same spelling. An unmatched name returns false with nothing painted.
    const QColor dark(50, 60, 80);
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    // The tip lies halfway between top and bottom: triangle(4, 13, 2.5, 13.5) points at (13, 8).
    // The other helper points left.
    const auto triangle = [&p](double left, double right, double top, double bottom) {
        p.drawPolygon(QPolygonF({QPointF(left, top), QPointF(right, (top + bottom) / 2), QPointF(left, bottom)}));
    };
    const auto back = [&p](double left, double right, double top, double bottom) {
        p.drawPolygon(QPolygonF({QPointF(right, top), QPointF(left, (top + bottom) / 2), QPointF(right, bottom)}));
    };
    if (name == "APlay") {
        p.setBrush(QColor(30, 140, 60));
        triangle(4, 13, 2.5, 13.5);
    } else if (name == "APlayChord") {
        p.setBrush(QColor(30, 140, 60));
        triangle(2, 9, 3, 13);
        p.setBrush(dark);
        // Discs 3 high at steps of 3.5 leave gaps of half a unit and end at 13.5.
        for (double y : {3.5, 7.0, 10.5}) p.drawEllipse(QRectF(10.5, y, 4, 3));
    } else if (name == "APause") {
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
    } else if (name == "AStop") {
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    } else if (name == "AGotoBegin") {
        // Bar and arrows share their edges at 4.5 and 9.5, so they read as one sign from 2.5 to
        // 14.5. AGotoEnd is the same sign mirrored in the 16-unit square.
        p.drawRect(QRectF(2.5, 3, 2, 10));
        back(4.5, 9.5, 3, 13);
        back(9.5, 14.5, 3, 13);
    } else if (name == "AGotoEnd") {
        triangle(1.5, 6.5, 3, 13);
        triangle(6.5, 11.5, 3, 13);
        p.drawRect(QRectF(11.5, 3, 2, 10));
    } else if (name == "AReverce") {
        p.setPen(QPen(dark, 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from the right. The arc
        // starts at 30 degrees and runs 300, leaving a gap of 60 on the right; the arrow head
        // covers the starting end.
        p.drawArc(QRectF(2.5, 3.5, 11, 9), 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(dark);
        p.drawPolygon(QPolygonF({QPointF(10.5, 1.5), QPointF(15, 5), QPointF(10, 7)}));
    } else if (name == "ARecord") {
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    } else if (name == "ASettings") {
        p.setBrush(QColor(110, 115, 125));
        // Eight teeth, 45 degrees apart, turn about the centre (8, 8). Without save and restore
        // the shifts and turns would add up from tooth to tooth. The disc of radius 5.5 then
        // covers their inner ends, so 2 units of each stand out.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-1.5, -7.5, 3, 4));
            p.restore();
        }
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(Paper);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
    } else if (name == "ABassList") {
        p.drawRect(QRectF(2, 6, 3, 4));
        p.drawPolygon(QPolygonF({QPointF(5, 6), QPointF(9, 2.5), QPointF(9, 13.5), QPointF(5, 10)}));
        p.setPen(QPen(dark, 1.2));
        p.setBrush(Qt::NoBrush);
        // From -60 degrees over 120, the arcs bulge to the right, away from the horn.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 2.5, 8, 11), -60 * 16, 120 * 16);
    } else {
        return false;
    }
    return true;
}

} // namespace

QImage ToolBarPicture(const QString& actionName) {
    // The switch below goes by position in this list, so a new name in the middle shifts the case
    // numbers. APaste, at index 7, is drawn by the default branch.
    const QString names[] = {"ANew", "AOpen", "ASave", "AUndo", "ARedo", "ACut", "ACopy", "APaste"};
    const auto known = std::find(std::begin(names), std::end(names), actionName);
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill they would show around the drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (known == std::end(names)) return TransportPicture(p, actionName) ? image : QImage();
    switch (known - std::begin(names)) {
    case 0: // New: a blank sheet with a star
        Sheet(p, QRectF(2.5, 1.5, 10, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 190, 20));
        p.drawEllipse(QRectF(9.5, 9.5, 5.5, 5.5));
        break;
    case 1: { // Open: a folder opening
        p.setPen(QPen(FolderDark, 1));
        p.setBrush(FolderDark);
        p.drawRect(QRectF(1.5, 3.5, 5, 2));
        p.setBrush(Folder);
        p.drawRect(QRectF(1.5, 4.5, 11, 9.5));
        // The flap is drawn last, over the folder's body. It leans: 4 to 15 at the top, 1.5 to
        // 12.5 at the bottom, where it meets the body's lower edge at 14.
        QPainterPath flap;
        flap.moveTo(4, 7.5);
        flap.lineTo(15, 7.5);
        flap.lineTo(12.5, 14);
        flap.lineTo(1.5, 14);
        flap.closeSubpath();
        p.setBrush(QColor(250, 214, 110));
        p.drawPath(flap);
        break;
    }
    case 2: // Save: a disk with its label and shutter
        p.setPen(QPen(QColor(25, 50, 100), 1));
        p.setBrush(Disk);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 1.5, 8, 5.5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(4.5, 10, 7, 4.5));
        p.setBrush(QColor(25, 50, 100));
        p.drawRect(QRectF(9.5, 2.5, 1.5, 3.5));
        break;
    case 3:
        HistoryArrow(p, true);
        break;
    case 4:
        HistoryArrow(p, false);
        break;
    case 5:
        Scissors(p);
        break;
    case 6: // Copy: two sheets
        // The back sheet needs its lines before the front sheet is drawn, which then covers their
        // right ends.
        Sheet(p, QRectF(1.5, 1.5, 8, 10));
        Lines(p, 3, 8, 5, 3);
        Sheet(p, QRectF(6.5, 5.5, 8, 10));
        Lines(p, 8, 13, 9, 3);
        break;
    default:
        Clipboard(p);
        break;
    }
    return image;
}

void SetToolBarPictures(TECMenu& bar) {
    auto* images = bar.Images();
    if (!images) {
        images = new TECImageList(16, 16, &bar);
        bar.SetImages(images);
    }
    TECMenuItem* root = bar.Item();
    // Skipped items use continue, not return, so that EndUpdate still closes this.
    root->BeginUpdate();
    for (int i = 0; i < root->GetCount(); ++i) {
        TECMenuItem* item = root->GetItem(i);
        // An item without an action, or whose action has no picture, keeps its looks.
        const QImage picture = item->Action() ? ToolBarPicture(item->Action()->objectName()) : QImage();
        if (picture.isNull()) continue;
        item->SetImage(images->Add(picture));
        item->SetAlignment(TECAlignment::taCenter);
        item->SetShowHint(true);
    }
    root->EndUpdate();
}

} // namespace qv
