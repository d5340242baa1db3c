// Rectangles of the page control's geometry as left, top, right and bottom,
// with the right and bottom edges outside, and their QRect form.
#pragma once

#include <QRect>

namespace qv::pagerects {

inline QRect Box(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
inline int RightOf(const QRect& r) { return r.x() + r.width(); }
inline int BottomOf(const QRect& r) { return r.y() + r.height(); }
// Hit tests include the left and top edges and exclude the right and bottom ones.
inline bool Holds(const QRect& r, int x, int y) {
    return x >= r.x() && x < RightOf(r) && y >= r.y() && y < BottomOf(r);
}

} // namespace qv::pagerects
