/*
 * Keeps one optional cursor in a function-local static that the setters fill or empty and the
 * getters read, with the arrow standing in.
 */
#include "scorewindow/insertcursor.h"

#include <QPixmap>

#include <optional>

namespace qv {

namespace {

std::optional<QCursor>& Slot()
{
    static std::optional<QCursor> slot;
    return slot;
}

} // namespace

void SetInsertCursor(const QCursor& cursor)
{
    // A shape cursor has no pixmap either, so the shape is checked first.
    if (cursor.shape() == Qt::BitmapCursor && cursor.pixmap().isNull())
        Slot().reset();
    else
        Slot() = cursor;
}

void ClearInsertCursor() { Slot().reset(); }

QCursor InsertCursor() { return Slot() ? *Slot() : QCursor(Qt::ArrowCursor); }

QCursor PageCursorOf(int pageCursor)
{
    if (pageCursor == InsertCursorSlot)
        return InsertCursor();
    return QCursor(static_cast<Qt::CursorShape>(pageCursor));
}

} // namespace qv
