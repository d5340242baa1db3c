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

const QColor Outline(60, 60, 70);
const QColor Paper(252, 252, 248);
const QColor Folder(236, 186, 70);
const QColor FolderDark(190, 135, 30);
const QColor Disk(52, 96, 170);
const QColor Arrow(40, 120, 60);

// A sheet with a folded top-right corner in the rectangle.
void Sheet(QPainter& p, const QRectF& r) {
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
    p.drawPolyline(QPolygonF({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                              QPointF(r.right(), r.top() + fold)}));
}

// Text lines on a sheet.
void Lines(QPainter& p, double left, double right, double top, int count) {
    p.setPen(QPen(QColor(130, 140, 160), 1));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(left, top + 2 * i), QPointF(right, top + 2 * i));
}

// A bent arrow: from the right going round to the left (Undo), mirrored for
// Redo.
void HistoryArrow(QPainter& p, bool undo) {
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
    QPainterPath head;
    head.moveTo(1, 7);
    head.lineTo(6.5, 2.5);
    head.lineTo(7, 10.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Arrow);
    p.drawPath(head);
}

void Scissors(QPainter& p) {
    p.setPen(QPen(Outline, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 1.5), QPointF(10, 10));
    p.drawLine(QPointF(11.5, 1.5), QPointF(6, 10));
    p.setPen(QPen(QColor(200, 40, 40), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4.5, 4.5));
    p.drawEllipse(QRectF(9.5, 10, 4.5, 4.5));
}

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

} // namespace

QImage ToolBarPicture(const QString& actionName) {
    const QString names[] = {"ANew", "AOpen", "ASave", "AUndo", "ARedo", "ACut", "ACopy", "APaste"};
    const auto known = std::find(std::begin(names), std::end(names), actionName);
    if (known == std::end(names)) return {};
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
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
    root->BeginUpdate();
    for (int i = 0; i < root->GetCount(); ++i) {
        TECMenuItem* item = root->GetItem(i);
        const QImage picture = item->Action() ? ToolBarPicture(item->Action()->objectName()) : QImage();
        if (picture.isNull()) continue;
        item->SetImage(images->Add(picture));
        item->SetAlignment(TECAlignment::taCenter);
        item->SetShowHint(true);
    }
    root->EndUpdate();
}

} // namespace qv
