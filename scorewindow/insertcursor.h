// The screen cursor of the insertion tools: one cursor shared by every score
// window, shown over the pages of a window whose page cursor is
// InsertCursorSlot. Other page cursors are Qt cursor shapes.
#pragma once

#include <QCursor>

namespace qv {

inline constexpr int InsertCursorSlot = 5;

// Puts a cursor into the shared slot; an empty (null-pixmap) cursor or
// ClearInsertCursor leaves the arrow there.
void SetInsertCursor(const QCursor& cursor);
void ClearInsertCursor();
// The cursor in the slot (the arrow when it is empty).
QCursor InsertCursor();
// The cursor a window shows over its pages for a page cursor.
QCursor PageCursorOf(int pageCursor);

} // namespace qv
