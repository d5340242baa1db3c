/*
 * Fills the function table through which a plug-in drives a score window. An entry receives the
 * interface pointer, finds the window through WindowOf and runs the matching TQVWindow operation,
 * in nearly all cases inside PluginCall or, for a value to return, PluginGet. The templates turn
 * member pointers into plain functions of the table's signatures, and captureless lambdas cover
 * calls that need arguments or conversion. The wrapper's constructor at the end ties this table to
 * one window.
 */
#include "scorewindow/pluginwindow.h"

#include "scorewindow/window.h"

namespace qv {

namespace {

using W = IQVWindow;
// The cast is unchecked. It holds because the constructor below accepts nothing but a TQVWindow as
// the object paired with this table.
TQVWindow* WindowOf(W* self) { return static_cast<TQVWindow*>(TQVPluginWrapper::FromInterface(self)->Object()); }

// A window operation without arguments, and a truth value (1 or 0) read.
template <void (TQVWindow::*Run)()>
QVHRESULT Command(W* self) {
    return PluginCall([&] { (WindowOf(self)->*Run)(); });
}
template <bool (TQVWindow::*Read)() const>
QVHRESULT Query(W* self, uint8_t* out) {
    return PluginGet(out, [&] { return (WindowOf(self)->*Read)() ? 1 : 0; });
}
// A cursor value: read from its field, set through the window's setter.
template <int32_t TQVScoreView::*Field>
QVHRESULT GetCursor(W* self, int32_t* out) {
    // Reads the stored field as it stands, whereas SetCursor goes through the window's method.
    return PluginGet(out, [&] { return WindowOf(self)->*Field; });
}
template <void (TQVWindow::*Set)(int)>
QVHRESULT SetCursor(W* self, int32_t value) {
    return PluginCall([&] { (WindowOf(self)->*Set)(value); });
}
// The control's geometry: set one of left, top, width, height keeping the
// others.
enum Side { Left, Top, Width, Height };
template <Side Which>
QVHRESULT SetSide(W* self, int32_t value) {
    // moveLeft and moveTop shift the rectangle and keep its size; setLeft would keep the right
    // edge and change the width. From 10, 20, 100 x 50, Left = 30 gives 30, 20, 100 x 50.
    return PluginCall([&] {
        TQVWindow* window = WindowOf(self);
        QRect rect = window->geometry();
        switch (Which) {
        case Left: rect.moveLeft(value); break;
        case Top: rect.moveTop(value); break;
        case Width: rect.setWidth(value); break;
        case Height: rect.setHeight(value); break;
        }
        window->setGeometry(rect);
    });
}
template <Side Which>
QVHRESULT GetSide(W* self, int32_t* out) {
    return PluginGet(out, [&] {
        const QRect rect = WindowOf(self)->geometry();
        return Which == Left ? rect.left() : Which == Top ? rect.top() : Which == Width ? rect.width() : rect.height();
    });
}
// Reports success without touching the window, for slots that have to be filled.
QVHRESULT Ignore(W*, uint32_t) { return QV_S_OK; }
constexpr int MaxBookmark = 9;

// Entries are matched by position. Many neighbours share a signature, so swapping two setters,
// such as those of width and top, would compile and call the wrong one. The sides go left, width,
// top, height with the setter first, while the cursor pairs have the getter first.
const IQVWindowVtbl WindowVtbl = {
    QV_PLUGIN_UNKNOWN(W),
    [](W* self, int32_t value) { return PluginCall([&] { WindowOf(self)->setVisible(value != 0); }); },
    [](W* self, int32_t* out) { return PluginGet(out, [&] { return WindowOf(self)->isVisible() ? -1 : 0; }); },
    &SetSide<Left>, &GetSide<Left>, &SetSide<Width>, &GetSide<Width>,
    &SetSide<Top>, &GetSide<Top>, &SetSide<Height>, &GetSide<Height>,
    &Ignore, &Ignore,
    [](W* self, int32_t left, int32_t top, int32_t width, int32_t height) {
        return PluginCall([&] { WindowOf(self)->setGeometry(left, top, width, height); });
    },
    [](W* self, int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
        // Checked before the first write, so one null pointer leaves the other three outputs
        // untouched.
        if (!left || !top || !width || !height) return QV_E_POINTER;
        const QRect rect = WindowOf(self)->geometry();
        *left = rect.left();
        *top = rect.top();
        *width = rect.width();
        *height = rect.height();
        return QV_S_OK;
    },
    [](W* self, int32_t percent) { return PluginCall([&] { WindowOf(self)->SetZoom(percent); }); },
    [](W* self, int32_t* out) { return PluginGet(out, [&] { return WindowOf(self)->Zoom(); }); },
    &Command<&TQVWindow::ZoomToPageWidth>, &Command<&TQVWindow::ZoomToPageHeight>,
    [](W*) { return QV_S_OK; },
    &Command<&TQVWindow::GotoBegin>, &Command<&TQVWindow::GotoEnd>,
    &Query<&TQVWindow::CanCopy>, &Query<&TQVWindow::HasSelectionFrame>,
    [](W* self) { return PluginCall([&] { WindowOf(self)->CutToClipboard(); }); },
    [](W* self) { return PluginCall([&] { WindowOf(self)->CopyToClipboard(); }); },
    &Command<&TQVWindow::CopyAsBitmap>,
    [](W* self) { return PluginCall([&] { WindowOf(self)->PasteFromClipboard(0); }); },
    &Query<&TQVWindow::CanPaste>,
    [](W* self, uint32_t index, uint8_t* out) {
        // Only the low 16 bits of the index count: 0x10003 asks for bookmark 3.
        return PluginGet(out, [&] { return WindowOf(self)->IsBookmarkSet(int(index & 0xFFFF)) ? 1 : 0; });
    },
    [](W* self, uint32_t index) {
        return PluginCall([&] {
            // After masking, an index above 9 is passed over silently: the window is not called
            // and nothing is raised.
            if ((index & 0xFFFF) <= MaxBookmark) WindowOf(self)->SetBookmark(int(index & 0xFFFF));
        });
    },
    [](W* self, uint32_t index) {
        return PluginCall([&] {
            if ((index & 0xFFFF) <= MaxBookmark) WindowOf(self)->GotoBookmark(int(index & 0xFFFF));
        });
    },
    [](W* self, int32_t page, int32_t piece, int32_t part, int32_t measure, int32_t staff, int32_t voice,
       int32_t tick, int32_t line) {
        return PluginCall(
            [&] { WindowOf(self)->SetCursorPosition(page, piece, part, measure, staff, voice, tick, line); });
    },
    &GetCursor<&TQVScoreView::FCursorPage>, &SetCursor<&TQVWindow::SetCursorPage>,
    &GetCursor<&TQVScoreView::FCursorPiece>, &SetCursor<&TQVWindow::SetCursorPiece>,
    &GetCursor<&TQVScoreView::FCursorPart>, &SetCursor<&TQVWindow::SetCursorPart>,
    &GetCursor<&TQVScoreView::FCursorMeasure>, &SetCursor<&TQVWindow::SetCursorMeasure>,
    &GetCursor<&TQVScoreView::FCursorStaff>, &SetCursor<&TQVWindow::SetCursorStaff>,
    &GetCursor<&TQVScoreView::FCursorVoice>, &SetCursor<&TQVWindow::SetCursorVoice>,
    &GetCursor<&TQVScoreView::FCursorTick>, &SetCursor<&TQVWindow::SetCursorTick>,
    &GetCursor<&TQVScoreView::FCursorLine>, &SetCursor<&TQVWindow::SetCursorLine>,
};

const TQVPluginDescriptor WindowDescriptor = QV_PLUGIN_DESCRIPTOR(IQVWindow, WindowVtbl, false);

} // namespace

// WindowOf relies on this pairing of descriptor and window type.
TIQVWindow::TIQVWindow(TQVWindow* window) noexcept : TQVPluginWrapper(WindowDescriptor, window) {}

} // namespace qv
