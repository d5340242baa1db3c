// Geometry of the page control: tab sizes and positions along the strips,
// hit testing, the rectangles of tabs, strips and pages, the placing of the
// sheets, and the arrow buttons that scroll a strip that is too short.
#include "controls/pages/pagecontrol.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "controls/pages/pagerects.h"

namespace qv {

using namespace pagerects;

// The orientation names the side where the page lies, so the tabs run along the opposite edge:
// poTop puts them at the bottom and poLeft at the right. With double sheets only the axis matters
// here, since both edges carry a strip.
bool TECPageControl::Horizontal() const {
    const TECPageOrientation o = FPageSetting.Orientation();
    return o == TECPageOrientation::poTop || o == TECPageOrientation::poBottom;
}

int TECPageControl::StripLength() const { return Horizontal() ? width() : height(); }

// Falls to 0 when tabs are switched off or no page shows. The page rectangles then take over the
// strip's room, and UpdateScrollButtons shows no arrows.
int TECPageControl::GetStripThickness() const {
    return FTabSetting.Visible() && GetVisibleCount() > 0 ? FTabSetting.GetTabHeight() : 0;
}

// GetPageRect applies this gap once on each side of the middle for double sheets, and twice at the
// edge opposite the strip for a single sheet.
int TECPageControl::GetBindingMargin() const {
    if (FSpiralVisible) return SpiralSize;
    return FPageSetting.DoubleSheet() ? 2 : 0;
}

// With an automatic size this is the room the tabs share, with offsets and bends already taken
// off: a strip of 400 with offsets of 5 and bends of 10 leaves 370. Otherwise it is what the tabs
// need, bends included: tabs of 80 and 90 make 190.
int TECPageControl::GetTotalTabLength() const {
    const int bends = FTabSetting.LeftBend() + FTabSetting.RightBend();
    if (FTabSetting.AutoSize() != TECAutoSize::asNone)
        return StripLength() - FTabSetting.LeftOffset() - FTabSetting.RightOffset() - bends;
    int total = bends;
    for (TECTabSheet* sheet : FPages)
        if (sheet->ShowsTab()) total += sheet->GetTabSize();
    return total;
}

// Works out the layout afresh from the sheets and scroll offsets. Its indexes count only sheets
// that show a tab, so they differ from positions in FPages once a sheet before them is hidden.
TECPageControl::TStrips TECPageControl::Strips() const {
    TStrips s;
    s.Th = GetStripThickness();
    const bool dbl = FPageSetting.DoubleSheet();
    const TECPageOrientation o = FPageSetting.Orientation();
    if (dbl)
        s.S = Horizontal() ? FTabSetting.RightBend() : FTabSetting.LeftBend();
    else
        s.S = o == TECPageOrientation::poBottom || o == TECPageOrientation::poLeft ? FTabSetting.LeftBend()
                                                                                  : FTabSetting.RightBend();
    TECTabSheet* displayed = GetDisplayedPage();
    for (TECTabSheet* sheet : FPages) {
        if (!sheet->ShowsTab()) continue;
        if (sheet == displayed) s.V = static_cast<int>(s.Tabs.size());
        s.Tabs.push_back({sheet, 0, 0, 0});
    }
    // Leaving here also keeps the division by the number of tabs below from meeting zero.
    if (s.Tabs.empty()) return s;
    // E2 is the index of the first tab on the second strip. It is even, so that facing pages 1|2
    // and 3|4 have their tabs on different strips: V = 1 and V = 2 both give 2, V = 3 and V = 4
    // give 4, and V = 0 sends every tab to the second strip.
    s.E2 = s.V <= 0 ? 0 : (s.V + 1) / 2 * 2;
    const bool equal = FTabSetting.AutoSize() != TECAutoSize::asNone;
    // Whole pixels only: 370 shared by 4 tabs gives 92 each and leaves 2 unused at the end.
    const int share = equal ? GetTotalTabLength() / static_cast<int>(s.Tabs.size()) : 0;
    int running = s.S;
    for (size_t k = 0; k < s.Tabs.size(); ++k) {
        TTab& tab = s.Tabs[k];
        tab.Size = equal ? share : tab.Sheet->GetTabSize();
        tab.Strip = dbl && static_cast<int>(k) >= s.E2 ? 1 : 0;
        // The running length carries on from the first strip to the second. With a start of 10,
        // tabs of 50 and E2 = 2, the third tab sits at 110 on the second strip, less that strip's
        // own offset.
        tab.Position = running - FScrollOffset[tab.Strip];
        running += tab.Size;
    }
    return s;
}

// The body of a tab without the bends that TabRectOf adds. P and w run along the strip and th
// across it.
QRect TECPageControl::Cell(const TStrips& s, const TTab& tab) const {
    const int R = width(), B = height(), th = s.Th, P = tab.Position, w = tab.Size;
    if (FPageSetting.DoubleSheet()) {
        if (Horizontal()) return tab.Strip == 0 ? Box(P, 0, P + w, th) : Box(P, B - th - 1, P + w, B - 1);
        return tab.Strip == 0 ? Box(0, P, th, P + w) : Box(R - th - 1, P, R - 1, P + w);
    }
    switch (FPageSetting.Orientation()) {
    case TECPageOrientation::poBottom: return Box(P, 0, P + w, th);
    case TECPageOrientation::poTop: return Box(P, B - th - 1, P + w, B - 1);
    case TECPageOrientation::poRight: return Box(0, P, th - 1, P + w);
    case TECPageOrientation::poLeft: return Box(R - th - 1, P, R - 2, P + w);
    }
    return {};
}

// Differs from Cell only for single vertical strips, where it reaches one pixel further across the
// strip.
QRect TECPageControl::HitArea(const TStrips& s, const TTab& tab) const {
    if (FPageSetting.DoubleSheet()) return Cell(s, tab);
    const int R = width(), B = height(), th = s.Th, P = tab.Position, w = tab.Size;
    switch (FPageSetting.Orientation()) {
    case TECPageOrientation::poBottom: return Box(P, 0, P + w, th);
    case TECPageOrientation::poTop: return Box(P, B - th - 1, P + w, B - 1);
    case TECPageOrientation::poRight: return Box(0, P, th, P + w);
    case TECPageOrientation::poLeft: return Box(R - th - 1, P, R - 1, P + w);
    }
    return {};
}

// The first tab hit wins, so the order matters where areas overlap. Double sheets try the second
// strip upwards, then the first strip backwards; a single sheet starts at the displayed tab. With
// five tabs and V = 2 both give 2, 3, 4, 1, 0.
TECTabSheet* TECPageControl::TabAt(int x, int y) const {
    if (!GetDisplayedPage()) return nullptr;
    const TStrips s = Strips();
    const int n = static_cast<int>(s.Tabs.size());
    std::vector<int> order;
    if (FPageSetting.DoubleSheet()) {
        for (int k = s.E2; k < n; ++k) order.push_back(k);
        for (int k = std::min(s.E2, n) - 1; k >= 0; --k) order.push_back(k);
    } else {
        const int v = std::max(s.V, 0);
        for (int k = v; k < n; ++k) order.push_back(k);
        for (int k = v - 1; k >= 0; --k) order.push_back(k);
    }
    for (int k : order)
        if (Holds(HitArea(s, s.Tabs[static_cast<size_t>(k)]), x, y)) return s.Tabs[static_cast<size_t>(k)].Sheet;
    return nullptr;
}

// Adds the bends at both ends, so neighbouring rectangles overlap: a tab at 50 of size 80 with
// bends of 10 and 6 spans 40 to 136. Double sheets use the plain cell.
QRect TECPageControl::TabRectOf(const TStrips& s, int k) const {
    const TTab& tab = s.Tabs[static_cast<size_t>(k)];
    if (FPageSetting.DoubleSheet()) return Cell(s, tab);
    const int R = width(), B = height(), th = s.Th;
    const int lb = FTabSetting.LeftBend(), rb = FTabSetting.RightBend();
    const int from = tab.Position - lb;
    int to = tab.Position + tab.Size + rb;
    switch (FPageSetting.Orientation()) {
    case TECPageOrientation::poBottom: return Box(from, 0, to, th + 1);
    case TECPageOrientation::poTop: return Box(from, B - th - 2, to, B - 1);
    case TECPageOrientation::poRight:
    case TECPageOrientation::poLeft:
        // On vertical strips the displayed tab and those after it end with the left bend in place
        // of the right one.
        if (k >= s.V) to = tab.Position + tab.Size + lb;
        return FPageSetting.Orientation() == TECPageOrientation::poRight ? Box(0, from, th, to)
                                                                         : Box(R - th - 2, from, R - 2, to);
    }
    return {};
}

QRect TECPageControl::GetTabRect(const TECTabSheet* sheet) const {
    if (!GetDisplayedPage() || !sheet || !sheet->ShowsTab()) return {};
    const TStrips s = Strips();
    for (size_t k = 0; k < s.Tabs.size(); ++k)
        if (s.Tabs[k].Sheet == sheet) return TabRectOf(s, static_cast<int>(k));
    return {};
}

// The first sheet whose name matches decides. If it shows no tab the result is empty, even when a
// later sheet has the same name.
QRect TECPageControl::GetTabRectByName(const QString& name) const {
    for (TECTabSheet* sheet : FPages)
        if (sheet->objectName().compare(name, Qt::CaseInsensitive) == 0) return GetTabRect(sheet);
    return {};
}

// The band is one pixel thicker than the tabs and reaches the control's edge. The parameter counts
// only with double sheets.
QRect TECPageControl::GetStripRect(bool first) const {
    const int R = width(), B = height(), th = GetStripThickness();
    if (FPageSetting.DoubleSheet()) {
        if (first) return Horizontal() ? Box(0, 0, R, th + 1) : Box(0, 0, th + 1, B);
        return Horizontal() ? Box(0, B - th - 1, R, B) : Box(R - th - 1, 0, R, B);
    }
    switch (FPageSetting.Orientation()) {
    case TECPageOrientation::poLeft: return Box(R - th - 1, 0, R, B);
    case TECPageOrientation::poTop: return Box(0, B - th - 1, R, B);
    case TECPageOrientation::poRight: return Box(0, 0, th + 1, B);
    case TECPageOrientation::poBottom: return Box(0, 0, R, th + 1);
    }
    return {};
}

// Gives an empty rectangle for a sheet without a tab, or when nothing is displayed.
QRect TECPageControl::GetPageRect(const TECTabSheet* sheet) const {
    TECTabSheet* displayed = GetDisplayedPage();
    if (!displayed || !sheet || !sheet->ShowsTab()) return {};
    const int R = width(), B = height(), th = GetStripThickness(), M = GetBindingMargin();
    if (!FPageSetting.DoubleSheet()) {
        switch (FPageSetting.Orientation()) {
        case TECPageOrientation::poLeft: return Box(2 * M, 1, R - th - 2, B - 2);
        case TECPageOrientation::poTop: return Box(1, 2 * M, R - 2, B - th - 2);
        case TECPageOrientation::poRight: return Box(th + 1, 1, R - 2 * M - 1, B - 2);
        case TECPageOrientation::poBottom: return Box(1, th + 1, R - 2, B - 2 * M - 1);
        }
        return {};
    }
    const int V = GetVisibleIndex(displayed), r = GetVisibleIndex(sheet);
    // With page 1 or page 2 displayed, page 1 takes the first half and page 2 the second. Page 0
    // falls in the second half and stands there alone, because RealignSheets finds it no
    // companion.
    const bool firstHalf = V % 2 != 0 ? r <= V : r < V;
    if (Horizontal()) {
        // For a height of 200, a thickness of 20 and a margin of 2, mid is 100 and the halves run
        // from 21 to 98 and from 102 to 179.
        const int top = th, bottom = B - th, mid = (top + bottom) / 2;
        return firstHalf ? Box(1, top + 1, R - 1, mid - M) : Box(1, mid + M, R - 1, bottom - 1);
    }
    const int left = th, right = R - th, mid = (left + right) / 2;
    return firstHalf ? Box(left + 1, 1, mid - M, B - 1) : Box(mid + M, 1, right - 1, B - 1);
}

// A sheet without a page rectangle shrinks to nothing at the origin. The clamp covers a control
// too small for its strips and margins, where the width or height turns negative.
void TECPageControl::SheetBounds(TECTabSheet* sheet) {
    const QRect r = GetPageRect(sheet);
    sheet->setGeometry(r.x(), r.y(), std::max(r.width(), 0), std::max(r.height(), 0));
}

// Places every sheet first, then settles which ones show. The stacking order counts: companion,
// displayed page, and last the arrows, which a raised sheet would otherwise cover.
void TECPageControl::RealignSheets() {
    if (FDestroying) return;
    for (TECTabSheet* sheet : FPages) SheetBounds(sheet);
    TECTabSheet* displayed = GetDisplayedPage();
    if (IndexOfPage(displayed) < 0) displayed = nullptr;   // a sheet of another control stays as it is
    TECTabSheet* companion = nullptr;
    if (displayed && FPageSetting.DoubleSheet()) {
        // Pairs must agree with the halves in GetPageRect: 1 brings 2, 2 brings 1, and 0 has no
        // partner.
        const int V = GetVisibleIndex(displayed);
        if (V >= 0 && V % 2 != 0)
            companion = GetVisiblePage(V + 1);
        else if (V > 0)
            companion = GetVisiblePage(V - 1);
    }
    // Only the displayed page and its companion are shown; the rest hide.
    for (TECTabSheet* sheet : FPages)
        if (sheet != displayed && sheet != companion) sheet->setVisible(false);
    if (companion) {
        companion->setVisible(true);
        companion->raise();
    }
    if (displayed) {
        displayed->setVisible(true);
        displayed->raise();
    }
    for (TECTabScrollButton* button : FScrollButtons)
        if (button && !button->isHidden()) button->raise();
}

// Serves both to measure the room for tabs and to place the arrows, so it has exactly the strip's
// thickness, without the extra pixel of GetStripRect.
QRect TECPageControl::ButtonStripRect(int strip) const {
    const int R = width(), B = height(), th = GetStripThickness(), ro = FTabSetting.RightOffset();
    if (FPageSetting.DoubleSheet()) {
        if (Horizontal()) return strip == 0 ? Box(ro, 0, R - ro, th) : Box(ro, B - th, R - ro, B);
        return strip == 0 ? Box(0, ro, th, B - ro) : Box(R - th, ro, R, B - ro);
    }
    switch (FPageSetting.Orientation()) {
    case TECPageOrientation::poLeft: return Box(R - th, ro, R, B - ro);
    case TECPageOrientation::poTop: return Box(ro, B - th, R - ro, B);
    case TECPageOrientation::poRight: return Box(0, ro, th, B - ro);
    case TECPageOrientation::poBottom: return Box(ro, 0, R - ro, th);
    }
    return {};
}

// Arrows 0 and 1 move the first strip back and forward, 2 and 3 the second. So index / 2 is the
// strip and an odd index means forward, a numbering ScrollButtonClick relies on too.
void TECPageControl::UpdateScrollButtons() {
    if (FDestroying) return;
    const TStrips s = Strips();
    const bool dbl = FPageSetting.DoubleSheet();
    const bool horizontal = Horizontal();
    const int total = GetTotalTabLength();
    bool show[4] = {false, false, false, false};
    // No strip, no arrows (a hidden strip has nothing to scroll).
    if (s.Th > 0 && !s.Tabs.empty()) {
        const QRect first = ButtonStripRect(0);
        const int ls1 = horizontal ? first.width() : first.height();
        int n1 = total;
        if (dbl && FTabSetting.AutoSize() == TECAutoSize::asNone) {
            // The first strip of a double sheet has to hold only its own tabs and the bends.
            n1 = FTabSetting.LeftBend() + FTabSetting.RightBend();
            for (const TTab& tab : s.Tabs)
                if (tab.Strip == 0) n1 += tab.Size;
        }
        const bool firstBlocked = dbl && s.V == 0;
        show[0] = FScrollOffset[0] > 0 && !firstBlocked;
        // Shown while more remains than fits: on a strip of 200 with 300 of tabs, offset 90 leaves
        // 210 and shows the arrow, offset 100 leaves 200 and hides it.
        show[1] = ls1 < n1 - FScrollOffset[0] && !firstBlocked;
        if (dbl) {
            const QRect second = ButtonStripRect(1);
            const int ls2 = horizontal ? second.width() : second.height();
            // With the last tab displayed, the second strip holds at most that one tab.
            const bool last = s.V == static_cast<int>(s.Tabs.size()) - 1;
            show[2] = FScrollOffset[1] > 0 && !last;
            // The whole length counts here, because positions on the second strip run on from the
            // first.
            show[3] = ls2 < total - FScrollOffset[1] && !last;
        }
    }
    for (int i = 0; i < 4; ++i) {
        TECTabScrollButton*& button = FScrollButtons[i];
        if (!show[i]) {
            if (button) button->hide();
            continue;
        }
        const bool forward = i % 2 != 0;
        const int direction = horizontal ? (forward ? 2 : 0) : (forward ? 3 : 1);
        if (!button) {
            // Created when first needed, then only hidden and shown again. The control owns it as
            // its parent.
            button = new TECTabScrollButton(this, direction, RepeatInterval);
            button->OnClick = [this](TECTabScrollButton& b) { ScrollButtonClick(b); };
        }
        // A kept button may have been made for the other axis, so its direction is set each time.
        button->SetDirection(direction);
        // An arrow is 14 pixels wide and high, so starting 20 before the end leaves a gap of 6,
        // the same as at the start.
        const QRect r = ButtonStripRect(i / 2);
        if (horizontal)
            button->move(forward ? RightOf(r) - 20 : 6, (r.y() + BottomOf(r) - 14) / 2);
        else
            button->move((r.x() + RightOf(r) - 14) / 2, forward ? BottomOf(r) - 20 : 6);
        button->show();
        button->raise();
    }
}

// Scrolls by 10 pixels a click. The button is found by its address, and its index tells the strip
// and the direction.
void TECPageControl::ScrollButtonClick(TECTabScrollButton& button) {
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (FScrollButtons[i] == &button) index = i;
    if (index < 0) return;
    int& offset = FScrollOffset[index / 2];
    const int before = offset;
    if (index % 2 == 0) {
        if (offset > 0) offset = std::max(0, offset - 10);
    } else if (GetTotalTabLength() - offset > StripLength()) {
        offset += 10;
    }
    if (offset == before) return;
    RealignSheets();
    UpdateScrollButtons();
    Invalidate();
}

// One limit serves both strips: 500 of tabs on a strip of 300 allows offsets up to 200. Only the
// offsets change here; nothing is moved or repainted.
void TECPageControl::ClampScrollOffsets() {
    // Tabs that went, or a control that grew, leave no blank strip end.
    const int most = std::max(0, GetTotalTabLength() - StripLength());
    for (int& offset : FScrollOffset) offset = std::clamp(offset, 0, most);
}

// Scrolls only when less than 10 pixels of the tab are in view. At a width of 300, a tab from 295
// to 375 adds 75 to the offset and lands at 220 to 300; one lost at the start is brought to 0.
void TECPageControl::MakeActiveTabVisible() {
    if (!FActivePage) return;
    const QRect g = GetTabRect(FActivePage);
    if (g.isNull()) return;
    int& offset = FScrollOffset[0];
    const int before = offset;
    if (Horizontal()) {
        if (RightOf(g) - 10 < 0)
            offset += g.x();
        else if (g.x() + 10 > width())
            offset += RightOf(g) - width();
    } else {
        if (BottomOf(g) - 10 < 0)
            offset += g.y();
        else if (g.y() + 10 > height())
            offset += BottomOf(g) - height();
    }
    offset = std::max(offset, 0);
    if (offset == before) return;
    UpdateScrollButtons();
    Invalidate();
}

// --- the arrow buttons ------------------------------------------------------------------------

TECTabScrollButton::TECTabScrollButton(QWidget* parent, int direction, int repeatInterval)
    : QWidget(parent), FDirection(direction), FRepeatInterval(repeatInterval) {
    // Qt does not clear the background of such a widget, so painting has to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(14, 14);
    hide();
}

TECTabScrollButton::~TECTabScrollButton() { StopTimer(); }

void TECTabScrollButton::SetDirection(int value) {
    if (FDirection == value) return;
    FDirection = value;
    update();
}

// The null pointer left behind also tells the release handler that no press is being timed.
// Calling this without a timer does nothing.
void TECTabScrollButton::StopTimer() {
    delete FTimer;
    FTimer = nullptr;
}

// Each tick counts as a click. FRepeated makes the release that ends the press add no further one.
void TECTabScrollButton::TimerTick() {
    FRepeated = true;
    FPressed = false;
    update();
    if (OnClick) OnClick(*this);
}

// The press itself does not click; the first click comes from a timer tick or from the release,
// whichever is earlier.
void TECTabScrollButton::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    FPressed = true;
    FRepeated = false;
    update();
    StopTimer();
    FTimer = new QTimer(this);
    FTimer->setInterval(FRepeatInterval);
    QObject::connect(FTimer, &QTimer::timeout, this, [this] {
        // An exception must not travel into Qt's event dispatch, so a failing handler just ends
        // the repetition.
        try {
            TimerTick();
        } catch (...) {
            StopTimer();
        }
    });
    FTimer->start();
}

// With an interval of 100 ms, a release after 60 ms gives one click, while one after 250 ms adds
// nothing to the two ticks.
void TECTabScrollButton::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    // Has to be read before StopTimer clears the timer, because a tick has already reset FPressed.
    const bool wasHeld = FTimer != nullptr || FPressed;
    StopTimer();
    FPressed = false;
    update();
    const bool repeated = FRepeated;
    FRepeated = false;
    try {
        if (wasHeld && !repeated && OnClick) OnClick(*this);
    } catch (...) {
    }
}

// UpdateScrollButtons may hide the arrow at the end of the strip while the mouse is still down.
// Resetting everything stops the repetition and makes the later release do nothing.
void TECTabScrollButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    StopTimer();
    FRepeated = false;
    FPressed = false;
}

const QTimer* TECTabScrollButton::RepeatTimer() const { return FTimer; }

} // namespace qv
