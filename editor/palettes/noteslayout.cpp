// The notes palette's two arrangements (rows for a horizontal strip, columns
// for a vertical one), its docking and the faces it paints itself.
#include "editor/palettes/notes.h"

#include "controls/buttons/charbutton.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/palettes/paletteupdown.h"
#include "editor/shell/painters/painters.h"
#include "platform/graphics/canvas.h"

#include <QCloseEvent>
#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>

namespace qv {

namespace {

// One place of the layout: widgets that share it (only the shown ones count).
using TSlot = std::vector<QWidget*>;
// Places side by side, 1 pixel apart.
using TCell = std::vector<TSlot>;
// Cells stacked, 1 pixel apart.
using TGroup = std::vector<TCell>;

// Answers the width of the widest shown widget of the slot. Hidden and null entries count as
// nothing, so a slot with nothing shown answers 0, which PlaceCell takes as a place to leave out.
int SlotWidth(const TSlot& slot) {
    int width = 0;
    for (const QWidget* w : slot)
        if (TFNotes::Shown(w)) width = std::max(width, w->width());
    return width;
}

// Works as SlotWidth does, for the height: the slot is as high as its tallest shown widget.
int SlotHeight(const TSlot& slot) {
    int height = 0;
    for (const QWidget* w : slot)
        if (TFNotes::Shown(w)) height = std::max(height, w->height());
    return height;
}

// Places a cell with its top left at (x, y); answers its size (0 x 0 when
// nothing of it is shown).
QSize PlaceCell(const TCell& cell, int x, int y) {
    int left = x;
    int height = 0;
    bool any = false;
    for (const TSlot& slot : cell) {
        const int width = SlotWidth(slot);
        // A slot without a shown widget takes neither room nor the 1-pixel gap, so its right
        // neighbour closes up.
        if (width == 0) continue;
        // The hidden widgets of the slot are moved along with the shown ones, so alternatives such
        // as CBUpTone and CBDownTone lie at the same spot whichever of them is visible.
        for (QWidget* w : slot) w->move(left, y);
        left += width + 1;
        height = std::max(height, SlotHeight(slot));
        any = true;
    }
    // The last gap is taken off again: slots 24 and 10 wide from x = 2 bring left to 27 and then
    // 38, and 38 - 1 - 2 = 35 = 24 + 1 + 10. Without the any test an empty cell would count that
    // missing gap as a width of -1; callers test isEmpty() instead.
    return any ? QSize(left - 1 - x, height) : QSize();
}

// Places a group's cells stacked from (x, y); answers its size.
QSize PlaceGroup(const TGroup& group, int x, int y) {
    int top = y;
    int width = 0;
    bool any = false;
    for (const TCell& cell : group) {
        const QSize size = PlaceCell(cell, x, top);
        // A cell with nothing shown is skipped together with its gap, so a lower cell moves up to
        // the top of the group when the one above it is hidden.
        if (size.isEmpty()) continue;
        top += size.height() + 1;
        width = std::max(width, size.width());
        any = true;
    }
    // Height without the last gap, as in PlaceCell: two cells 26 high from y = 2 bring top to 29
    // and then 56, which makes 56 - 1 - 2 = 53.
    return any ? QSize(width, top - 1 - y) : QSize();
}

constexpr TQVColor ShadowGrey = RGBColor(128, 128, 128);

} // namespace

// Tells whether a widget counts for the layout. Qt reports a child as hidden until its parent is
// first shown, so isHidden() alone would drop all the buttons when arranging before that. A widget
// counts as hidden here only if show or hide was called on it explicitly and it is hidden now.
// Null answers false.
bool TFNotes::Shown(const QWidget* widget) {
    return widget && (!widget->isHidden() || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// --- arrangement ---------------------------------------------------------------------------------

bool TFNotes::ColumnLayout() const { return FAttached ? FHost.IsToolsVertical() : FButtonAlign == 1; }

// Lays out the whole palette for its present direction. The order matters: scroll offsets are
// reset before the arrangement reads them, CBAttach gets its visibility before PlaceRotatePanel
// sizes its panel by it, and OnArranged runs last, when the content size is final. Pass false to
// keep the scroll position.
void TFNotes::Arrange(bool resetScroll) {
    // Starting values that the arrangement overwrites: ArrangeColumns sets both, ArrangeRows just
    // the width, so a horizontal strip keeps the height of 64.
    FContentWidth = 64;
    FContentHeight = 64;
    if (resetScroll) SPNotes->ResetOffsets();
    CBAttach->setVisible(!FAttached);
    if (ColumnLayout())
        ArrangeColumns();
    else
        ArrangeRows();
    SPNotes->UpdateButtons();
    PlaceRotatePanel();
    if (OnArranged) OnArranged();
}

// Puts the five mode buttons at the left of PClient, outside the scrolled part, gives SPNotes the
// rest and then builds the scrolled content as a list of groups from left to right. PlaceGroup
// does the positioning, so hidden buttons leave no holes.
void TFNotes::ArrangeRows() {
    const int m = FHost.GetPaletteMargin();
    CBPointNotes->move(2, 2);
    CBQuickNotes->move(2, 2 + CBPointNotes->height() + 1);
    // CBMultiplyNotes lies exactly on CBQuickNotes: the two share one place.
    CBMultiplyNotes->move(CBQuickNotes->pos());
    const int second = 2 + CBPointNotes->width() + 1;
    CBEraseNotes->move(second, 2);
    CBMIDIEvent->move(second, 2 + CBEraseNotes->height() + 1);
    const int left = second + CBEraseNotes->width() + 1;
    // The scroll panel gets what the mode buttons and the palette margin leave over; max keeps the
    // width from going negative when the strip is narrower than those.
    SPNotes->setGeometry(left, 0, std::max(0, PClient->width() - left - m), PClient->height());

    // The braces nest as group, cell, slot: CBInserted lies above the place that CBUpTone and
    // CBDownTone share, while CBRepeatBar and UDRepeatBar are two slots side by side in one cell.
    // One pair of braces more or less changes which of these is meant, often without a compile
    // error.
    std::vector<TGroup> columns = {
        {{{CBInserted}}, {{CBUpTone, CBDownTone}}},
        {{{CBAccolade}}},
        {{{CBClef}}},
        {{{CBTone}}},
        {{{CBSize}}},
        {{{CBTempo}}, {{CBBluse}}},
        {{{CBRepeatBar}, {UDRepeatBar}}, {{CBRepeatNote}, {UDRepeatNote}}},
        {{{CBChord}, {CBVorschlag}}, {{CBDrumName}}},
        {{{CBWholeNote}}, {{CBMeasurePause}}},
    };
    // Each note button stands above the rest of the same index, so both arrays must list the
    // durations in the same order. The key commands rely on that pairing too when they switch
    // between a note and its rest.
    for (size_t i = 0; i < FNoteButtons.size(); ++i) columns.push_back({{{FNoteButtons[i]}}, {{FRestButtons[i]}}});
    const std::vector<TGroup> middle = {
        {{{CBMultiplySymbols}}, {{CBFlajoletNote}}},
        {{{CBTreole}}, {{CBTremolo}, {UDTremolo}}},
        {{{CBDot}, {UDDot}}, {{CBHeadStyle}}},
        {{{CBDrumNote}}, {{CBBracketStyle}}},
        {{{CBGlissando}}, {{CBSlide}}},
        {{{CBLigaUp, CBLigaUp1, CBLigaUp2}}, {{CBLigaDown, CBLigaDown1, CBLigaDown2}}},
        {{{CBBemol}}, {{CBDoubleBemol}}},
        {{{CBDiesis}}, {{CBDoubleDiesis}}},
        {{{CBBecarre}}, {{CBLyric}}},
        {{{CBMicrotone}}, {{CBCreschendolBeam, CBDiminuendoBeam}, {UDBeamStyle}}},
        {{{CBAuxiliaryNote}}, {{CBLift}}},
        {{{CBFallUp}}, {{CBFallDown}}},
        {{{CBStaccato}}, {{CBPortamento}}},
        {{{CBAccentRight}}, {{CBAccentTop}}},
        {{{CBAccentus}}, {{CBTenuto}}},
        {{{CBAccepts}}},
    };
    columns.insert(columns.end(), middle.begin(), middle.end());
    // A narrow bar as high as two stacked 26-pixel buttons with their gap (26 + 1 + 26 = 53).
    // ArrangeColumns turns it into a flat one, so both methods have to set the size, drop width
    // and arrow afresh.
    CBAccepts->resize(12, 53);
    CBAccepts->SetDropWidth(12);
    CBAccepts->SetArrowStyle(FAcceptsExpanded ? TECArrowStyle::asLeft : TECArrowStyle::asRight);
    // FFurther is taken in pairs, upper and lower button, so it must hold an even number of
    // buttons: the loop reads i + 1 unchecked. The visibility is set before the groups are placed,
    // since PlaceGroup leaves out what is hidden; collapsed pairs stay in the list but take no
    // room.
    for (size_t i = 0; i < FFurther.size(); i += 2) {
        FFurther[i]->setVisible(FAcceptsExpanded);
        FFurther[i + 1]->setVisible(FAcceptsExpanded);
        columns.push_back({{{FFurther[i]}}, {{FFurther[i + 1]}}});
    }
    columns.push_back({{{CBOpenHat}}, {{CBHalfOpenHat}}});
    columns.push_back({{{CBHandUp}}, {{CBHandDown}}});
    columns.push_back({{{CBStopped}}});

    // The row keeps the place it is scrolled to (the content lies that far
    // left of and above its start).
    const int scrollX = SPNotes->HorzOffset();
    const int scrollY = SPNotes->VertOffset();
    // Positions inside the panel are content positions less the scroll offset: scrolled by 50, the
    // first column starts at 2 - 50 = -48.
    int x = 2 - scrollX;
    for (const TGroup& group : columns) {
        const QSize size = PlaceGroup(group, x, 2 - scrollY);
        if (!size.isEmpty()) x += size.width() + 1;
    }
    // CBStopped is the last column, so its right edge ends the content; a column added after it
    // would not be counted. Adding scrollX back makes the result independent of scrolling: at x =
    // 700 scrolled by 50, with width 24 and SPNotes at 55, it is 700 + 50 + 24 + 55 + 9 = 838, the
    // same as unscrolled at x = 750.
    FContentWidth = CBStopped->x() + scrollX + CBStopped->width() + SPNotes->x() + 9;
}

// The vertical counterpart of ArrangeRows: the mode buttons form a block of two by two at the top,
// SPNotes takes the space below it, and the content is a list of rows. A button added to the
// palette has to be entered in both methods, or it stays where the other one left it.
void TFNotes::ArrangeColumns() {
    const int m = FHost.GetPaletteMargin();
    CBPointNotes->move(2, 2);
    const int second = 2 + CBPointNotes->width() + 1;
    CBQuickNotes->move(second, 2);
    CBMultiplyNotes->move(second, 2);
    CBEraseNotes->move(2, 2 + CBPointNotes->height() + 1);
    CBMIDIEvent->move(second, CBEraseNotes->y());
    const int top = CBEraseNotes->y() + CBEraseNotes->height() + 1;
    SPNotes->setGeometry(0, top, PClient->width(), std::max(0, PClient->height() - top - m));

    // Each row: groups side by side (a group's cells stacked).
    using TRow = std::vector<TGroup>;
    // One level deeper than in ArrangeRows: row, group, cell, slot. Buttons meant to lie side by
    // side are mostly groups of their own here; the repeat buttons are one group of two stacked
    // cells, which makes their row as high as both.
    std::vector<TRow> rows = {
        {{{{CBInserted}}}, {{{CBUpTone, CBDownTone}}}},
        {{{{CBAccolade}}}, {{{CBClef}}}},
        {{{{CBTone}}}},
        {{{{CBSize}}}, {{{CBRepeatBar}, {UDRepeatBar}}, {{CBRepeatNote}, {UDRepeatNote}}}},
        {{{{CBBluse}}}, {{{CBTempo}}}},
        {{{{CBChord}}}, {{{CBVorschlag}}}},
        {{{{CBDrumName}}}},
        {{{{CBWholeNote}}}, {{{CBMeasurePause}}}},
    };
    for (size_t i = 0; i < FNoteButtons.size(); ++i) rows.push_back({{{{FNoteButtons[i]}}}, {{{FRestButtons[i]}}}});
    const std::vector<TRow> middle = {
        {{{{CBMultiplySymbols}}}},
        {{{{CBFlajoletNote}}}, {{{CBDot}, {UDDot}}}, {{{CBTreole}}}},
        {{{{CBTremolo}, {UDTremolo}}}, {{{CBDrumNote}}}},
        {{{{CBGlissando}}}, {{{CBSlide}}}},
        {{{{CBLigaUp, CBLigaUp1, CBLigaUp2}}}, {{{CBBracketStyle}}}},
        {{{{CBLigaDown, CBLigaDown1, CBLigaDown2}}}, {{{CBHeadStyle}}}},
        {{{{CBBemol}}}, {{{CBDoubleBemol}}}},
        {{{{CBDiesis}}}, {{{CBDoubleDiesis}}}},
        {{{{CBBecarre}}}, {{{CBMicrotone}}}},
        {{{{CBLyric}}}, {{{CBCreschendolBeam, CBDiminuendoBeam}, {UDBeamStyle}}}},
        {{{{CBAuxiliaryNote}}}, {{{CBLift}}}},
        {{{{CBFallUp}}}, {{{CBFallDown}}}},
        {{{{CBStaccato}}}, {{{CBPortamento}}}},
        {{{{CBAccentRight}}}, {{{CBAccentTop}}}},
        {{{{CBAccentus}}}, {{{CBTenuto}}}},
        {{{{CBAccepts}}}},
    };
    rows.insert(rows.end(), middle.begin(), middle.end());
    CBAccepts->resize(49, 12);
    CBAccepts->SetDropWidth(49);
    CBAccepts->SetArrowStyle(FAcceptsExpanded ? TECArrowStyle::asUp : TECArrowStyle::asDown);
    // The same pairs as in ArrangeRows, now side by side, and again shown or hidden before
    // anything is placed.
    for (size_t i = 0; i < FFurther.size(); i += 2) {
        FFurther[i]->setVisible(FAcceptsExpanded);
        FFurther[i + 1]->setVisible(FAcceptsExpanded);
        rows.push_back({{{{FFurther[i]}}}, {{{FFurther[i + 1]}}}});
    }
    rows.push_back({{{{CBOpenHat}}}, {{{CBHalfOpenHat}}}});
    rows.push_back({{{{CBHandUp}}}, {{{CBHandDown}}}});
    rows.push_back({{{{CBStopped}}}});

    const int scrollX = SPNotes->HorzOffset();
    const int scrollY = SPNotes->VertOffset();
    // The rows start at the very top of the panel, without the 2 pixels that ArrangeRows leaves
    // above its columns.
    int y = -scrollY;
    int widest = 0;
    for (const TRow& row : rows) {
        int x = 2 - scrollX;
        int height = 0;
        for (const TGroup& group : row) {
            const QSize size = PlaceGroup(group, x, y);
            if (size.isEmpty()) continue;
            x += size.width() + 1;
            height = std::max(height, size.height());
        }
        // Adding scrollX turns x back into a content position, just past the gap after the row's
        // last group: two groups 24 wide give 2 + 25 + 25 = 52.
        widest = std::max(widest, x + scrollX);
        // A row with nothing shown, such as a collapsed pair of FFurther, takes no height and no
        // gap.
        if (height > 0) y += height + 1;
    }
    // Follows the width formula of ArrangeRows, downwards: the bottom of CBStopped, the last row,
    // with the scrolling added back, plus the place of the panel and 26 pixels more.
    FContentHeight = CBStopped->y() + scrollY + CBStopped->height() + SPNotes->y() + 26;
    // The drum name's width, or the widest row where that is wider (its
    // buttons would be cut off).
    FContentWidth = std::max(CBDrumName->width(), widest + 1);
}

// Sizes the little panel of CBAttach and CBRotate and keeps it in the lower right corner of
// PClient. With both shown it is 32 x 16 in a column layout (side by side) and 16 x 32 in a row
// layout (stacked); without CBAttach it shrinks to 16 x 16. It has to run again whenever PClient
// changes size or CBAttach its visibility.
void TFNotes::PlaceRotatePanel() {
    const bool column = ColumnLayout();
    const bool attach = Shown(CBAttach);
    if (attach) {
        PRotate->resize(column ? 32 : 16, column ? 16 : 32);
        CBAttach->move(0, 0);
        CBRotate->move(column ? 16 : 0, column ? 0 : 16);
    } else {
        PRotate->resize(16, 16);
        CBRotate->move(0, 0);
    }
    PRotate->move(PClient->width() - PRotate->width(), PClient->height() - PRotate->height());
    // The panel lies over the corner of the scroll area, so it has to be on top to stay visible
    // and clickable.
    PRotate->raise();
}

// Opens or closes the group of further buttons. Closing also goes back to PointMode, as the tool
// in use may be one whose button is about to vanish; opening leaves the tool alone. The new
// arrangement keeps the scroll position, so the bar that was clicked does not jump away.
void TFNotes::CBAcceptsClick(TECCharButton&) {
    if (FAcceptsExpanded) {
        FAcceptsExpanded = false;
        PointMode();
    } else {
        FAcceptsExpanded = true;
    }
    for (TECCharButton* button : FFurther) button->setVisible(FAcceptsExpanded);
    Arrange(false);
}

void TFNotes::SetAcceptsExpanded(bool expanded) {
    // Goes through the click handler only on a real change: the handler toggles, so calling it for
    // a state already reached would undo that state.
    if (expanded != FAcceptsExpanded) CBAcceptsClick(*CBAccepts);
}

// --- size, position and docking ----------------------------------------------------------------------

void TFNotes::FitToContent() {
    // A docked palette gets its size from the parent it lies in; only a floating one fits itself
    // to its content.
    if (!isWindow()) return;
    const QSize limit = FHost.DialogParent() ? FHost.DialogParent()->size() : QSize(FContentWidth, FContentHeight);
    // The content size is the upper bound, and the dialog parent's size, but at least the minimum
    // size, limits it further: content 838 wide becomes 600 in a parent of 600 and stays 838 in
    // one of 1000. Without a dialog parent the limit is the content itself.
    resize(std::min(FContentWidth, std::max(limit.width(), minimumWidth())),
           std::min(FContentHeight, std::max(limit.height(), minimumHeight())));
}

void TFNotes::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Guarded([&] {
        // Arrange has to come first, because FitToContent reads the content size it works out.
        Arrange(false);
        FitToContent();
        PRotate->raise();
    });
}

// Adapts the frame of the palette without placing the buttons anew: SPNotes keeps the x or y that
// the last arrangement gave it and takes up the remaining space, then the rotate panel follows the
// corner.
void TFNotes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Guarded([&] {
        if (isWindow()) {
            // Brings a floating palette back that lies wholly beyond the left or upper edge: 300
            // wide, it is moved to x = 0 from -301 but stays at -300. Upwards, 2 pixels of height
            // still count as out of reach.
            if (x() < -width()) move(0, y());
            if (y() < -(height() - 2)) move(x(), 0);
        }
        // PClient fills the palette only while it is its child; under another parent its geometry
        // is left alone.
        if (PClient->parentWidget() == this) PClient->setGeometry(rect());
        if (ColumnLayout())
            SPNotes->setGeometry(0, SPNotes->y(), PClient->width(),
                                 std::max(0, PClient->height() - SPNotes->y() - FHost.GetPaletteMargin()));
        else
            SPNotes->setGeometry(SPNotes->x(), 0, std::max(0, PClient->width() - SPNotes->x() - FHost.GetPaletteMargin()),
                                 PClient->height());
        SPNotes->UpdateButtons();
        PlaceRotatePanel();
    });
}

void TFNotes::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // A refused close leaves the palette open, so the active tool is dropped only once the event
    // is accepted.
    if (event->isAccepted()) FHost.SetActiveTool(nullptr);
}

void TFNotes::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!isWindow()) return;
    // Minimising the floating palette docks it; activating it makes it the active tool.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // The flag is cleared before docking. Qt sends a further state change for this call, which
        // comes back here without the minimised flag and so does not dock a second time.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        Guarded([&] { Attach(); });
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Guarded([&] { MakeActiveTool(); });
    }
}

bool TFNotes::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

// Docking is the host's work; FAttached is not changed here.
void TFNotes::Attach() { FHost.SetNotesAttached(true); }

// Turns the floating palette between rows and columns and stores the choice. A docked palette
// ignores it, because ColumnLayout then follows the host's tool direction and not FButtonAlign.
// The content size must be renewed by Arrange before the window is fitted to it.
void TFNotes::Rotate() {
    if (FAttached) return;
    FButtonAlign = FButtonAlign == 0 ? 1 : 0;
    Arrange(false);
    FitToContent();
    if (TQVSettingsStore* store = Store()) store->WriteRegInteger("FNotes", "ButtonAlign", FButtonAlign);
}

void TFNotes::CBRotateClick(TECCharButton&) { Rotate(); }

void TFNotes::CBAttachClick(TECCharButton&) { Attach(); }

void TFNotes::FormEndDock(int x, int y) {
    const QPoint start = FHost.ToolDragStart();
    // A drag counts only when it went more than 40 pixels in at least one direction: from (100,
    // 100), a drop at (140, 60) changes nothing, one at (141, 100) makes the palette float.
    if (std::abs(x - start.x()) <= 40 && std::abs(y - start.y()) <= 40) return;
    QWidget* form = window();
    // Moving up by the form's height puts its lower left corner about where the mouse was
    // released.
    form->move(x, y - form->height());
    FHost.SetNotesAttached(false);
}

// --- faces ----------------------------------------------------------------------------------------------

void TFNotes::UpdateMicroToneFace() {
    struct TFace {
        int Code, Glyph, X, Y;
        const char* Hint;
    };
    // The offsets belong to the single glyph, and two codes may share a hint while their glyphs
    // differ, so the search goes by code. A code that is not in the table leaves the face and the
    // hint as they were.
    static const TFace Faces[] = {{101, 230, 7, -27, "-1/4"}, {102, 231, 9, -32, "+1/4"}, {103, 232, 6, -27, "-3/4"},
                                  {104, 233, 7, -32, "+3/4"}, {133, 234, 7, -27, "-1/8"}, {134, 235, 7, -32, "+1/8"},
                                  {135, 236, 7, -27, "-1/4"}, {136, 237, 7, -32, "+1/4"}, {137, 238, 7, -27, "-3/8"},
                                  {138, 239, 7, -32, "+3/8"}};
    for (const TFace& face : Faces)
        if (face.Code == FMicroTone) {
            CBMicrotone->SetByte(static_cast<uint8_t>(face.Glyph));
            // The offsets are those of the glyph's cell in a 26-pixel button
            // drawn from its baseline; the cell here starts at its top.
            CBMicrotone->SetPosX(face.X);
            // An offset of -27 thus becomes -1 and one of -32 becomes -6.
            CBMicrotone->SetPosY(face.Y + 26);
            CBMicrotone->setToolTip(face.Hint);
            return;
        }
}

void TFNotes::UpdateBracketCaption() {
    static const char* const Captions[] = {"(  )", "[  ]", "{  }"};
    // The caption set here is what DrawButtonFace paints on the button; a style outside 0..2 keeps
    // the previous one.
    if (FBracketStyle >= 0 && FBracketStyle <= 2) CBBracketStyle->SetCaption(Captions[FBracketStyle]);
}

void TFNotes::UpdateRepeatHints() {
    CBRepeatBar->setToolTip(QString("Repeat measure (%1)").arg(UDRepeatBar->Position() + 1));
    // The shift gives the note value: positions 0, 1 and 2 read 1/2, 1/4 and 1/8. The measure hint
    // above counts plainly from 1.
    CBRepeatNote->setToolTip(QString("Repeat Notes (1/%1)").arg(2 << UDRepeatNote->Position()));
}

namespace {

TQVFont MusicFont(double size, TQVColor color) {
    TQVFont font;
    font.Name = "Corvant Glyphs";
    font.Size = size;
    font.Color = color;
    return font;
}

TQVFont ArialFont(int height, bool bold, TQVColor color, int width = 0) {
    TQVFont font;
    font.Name = "Arial";
    font.SetHeight(-height);
    font.Bold = bold;
    font.Width = width;
    font.Color = color;
    return font;
}

// Writes the text in the middle of r, shifted by (dx, dy). The caller must set the font first,
// since the text is measured with it. The brush is left clear, so a caller that fills something
// afterwards has to set its own brush again.
void CentredText(TQVCanvas& canvas, const QRect& r, int dx, int dy, const std::string& text) {
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    canvas.TextOut(r.left() + (r.width() - w) / 2 + dx, r.top() + (r.height() - h) / 2 + dy, text);
}

// Slanted bars of the repeat signs: Count bars 4 pixels apart, centred.
void SlantedBars(TQVCanvas& canvas, const QRect& r, int count, int dx, int dy, bool dots, TQVColor color) {
    canvas.SetPen(color);
    canvas.SetBrush(color);
    // A bar leans over 8 pixels and the next one starts 4 further on, so 3 bars span 2 * 4 + 8 =
    // 16 and start 4 pixels from the left of a face 24 wide.
    const int span = (count - 1) * 4 + 8;
    const int x0 = r.left() + (r.width() - span) / 2 + dx;
    const int top = r.top() + 7 + dy;
    const int bottom = r.bottom() - 6 + dy;
    for (int i = 0; i < count; ++i) {
        const int x = x0 + i * 4;
        canvas.FillPolygon({{double(x), double(bottom)}, {double(x + 2), double(bottom)},
                            {double(x + 8), double(top)}, {double(x + 6), double(top)}});
    }
    // The dots stand outside the bars, one at the upper left and one at the lower right, as in the
    // sign for repeating a measure.
    if (dots) {
        canvas.FillEllipse(x0 - 3, top, x0, top + 3);
        canvas.FillEllipse(x0 + span - 1, bottom - 3, x0 + span + 2, bottom);
    }
}

} // namespace

// Paints the face of a button from the palette's current values. Faces with values of their own
// are drawn here or by the shared painters; whatever matches none of them ends in DrawPicture. A
// value that changes therefore shows only after its button is repainted.
void TFNotes::DrawButtonFace(TECCharButton& sender, TQVCanvas& canvas, const QRect& face) {
    const bool pressed = sender.IsPressed();
    const QRect rect = face;
    // Faces the shared painters draw (Shadow: the pressed look).
    if (&sender == CBClef) return painters::DrawClef(canvas, rect, FClef, pressed);
    if (&sender == CBTone)
        return painters::DrawKeySignature(canvas, rect, FTone, static_cast<uint8_t>(FToneStyle), 2, pressed, FHost.KeyCatalog());
    if (&sender == CBSize) return painters::DrawTimeSignature(canvas, rect, FSize, FSizeStyle, pressed);
    if (&sender == CBAccolade) return painters::DrawAccolade(canvas, rect, FAccolade, pressed);

    // Runs a drawing once, or twice for a pressed button: grey shifted by (1, 1), then black by
    // (-1, -1) on top, which gives an embossed look. Each drawing must therefore add dx and dy to
    // its positions, use the colour it is given and set up its own font, pen and brush.
    const auto paint = [&](const std::function<void(int dx, int dy, TQVColor color)>& draw) {
        if (pressed) {
            draw(1, 1, ShadowGrey);
            draw(-1, -1, clBlack);
        } else {
            draw(0, 0, clBlack);
        }
    };
    const int x = rect.left();
    const int y = rect.top();
    // QRect's right and bottom are the last pixels inside the face: at left 0 and width 24, r is
    // 23.
    const int r = rect.right();
    const int b = rect.bottom();
    const std::string name = sender.objectName().toStdString();

    if (&sender == CBTempo) {
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetFont(MusicFont(14, color));
            canvas.DrawGlyph(x + dx, y + 17 + dy, static_cast<uint8_t>(42 + FTempoNote));
            canvas.SetPen(color, 1);
            canvas.SetBrush(color);
            // Two thin bars, 4 pixels apart, form the equals sign between the note and the number.
            canvas.FillRect(x + 7 + dx, y + 10 + dy, x + 10 + dx, y + 11 + dy);
            canvas.FillRect(x + 7 + dx, y + 14 + dy, x + 10 + dx, y + 15 + dy);
            canvas.SetFont(ArialFont(14, false, color, 4));
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.TextOut(x + 10 + dx, y + 5 + dy, std::to_string(FTempoSize));
        });
    }
    if (&sender == CBVorschlag) {
        const TECCharButton* note = PressedNoteButton();
        // The note glyphs follow each other from 42 in the order of FNoteButtons, so the face
        // shows the value of the pressed note button. With none pressed it takes 45, the glyph of
        // the fourth button.
        const int glyph = note ? 42 + static_cast<int>(std::find(FNoteButtons.begin(), FNoteButtons.end(), note) -
                                                       FNoteButtons.begin())
                               : 45;
        // The note stands at the left of the face when FVorschlagBefore is set, else 8 pixels
        // further right.
        const int nx = x + (FVorschlagBefore ? 2 : 10);
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetFont(MusicFont(14, color));
            canvas.DrawGlyph(nx + dx, y + 17 + dy, static_cast<uint8_t>(glyph));
            canvas.SetPen(color, 1);
            if (FVorschlagStrike) canvas.Line(nx + dx, y + 12 + dy, nx + 12 + dx, y + 4 + dy);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.ArcAngles({double(nx - 1 + dx), double(y + 14 + dy), 14.0, 6.0}, 200, 140);
        });
    }
    if (&sender == CBTreole) {
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetFont(ArialFont(11, true, color));
            CentredText(canvas, rect, dx, dy, std::to_string(FTreole));
            const int mid = (y + b) / 2 + dy;
            canvas.SetPen(color, 1);
            // The two halves of the bracket reach 5 pixels inwards each and leave the middle free
            // for the number.
            canvas.Polyline({{double(x + 3 + dx), double(mid + 2)}, {double(x + 3 + dx), double(mid - 2)},
                             {double(x + 8 + dx), double(mid - 2)}});
            canvas.Polyline({{double(r - 3 + dx), double(mid + 2)}, {double(r - 3 + dx), double(mid - 2)},
                             {double(r - 8 + dx), double(mid - 2)}});
        });
    }
    if (&sender == CBTremolo) {
        const int n = UDTremolo->Position();
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetPen(color, 2);
            // Centres n strokes that lie 4 pixels apart: with y = 0, b = 25 and n = 3, a starts at
            // 8 and the strokes lie around 8, 12 and 16. The shift dy is left out here because the
            // line below adds it.
            int a = (y + b - 4 * n + 4) / 2;
            for (int i = 0; i < n; ++i, a += 4) canvas.Line(x + 6 + dx, a + 2 + dy, r - 6 + dx, a - 2 + dy);
        });
    }
    if (&sender == CBRepeatBar || &sender == CBRepeatNote) {
        const bool bar = &sender == CBRepeatBar;
        // Both up-down positions count from 0, so position 0 draws one bar; only the measure sign
        // gets the dots.
        const int count = (bar ? UDRepeatBar->Position() : UDRepeatNote->Position()) + 1;
        return paint([&](int dx, int dy, TQVColor color) { SlantedBars(canvas, rect, count, dx, dy, bar, color); });
    }
    if (&sender == CBDot) {
        const int count = UDDot->Position() + 1;
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetPen(color);
            canvas.SetBrush(color);
            // Dots 5 pixels wide with 1 between them: two take 2 * 6 - 1 = 11 pixels. Position 0
            // means one dot, which is why the dot key sets it to 0 when it presses the button.
            const int span = count * 6 - 1;
            const int left = x + (rect.width() - span) / 2 + dx;
            for (int i = 0; i < count; ++i)
                canvas.FillEllipse(left + i * 6, y + 10 + dy, left + i * 6 + 5, y + 15 + dy);
        });
    }
    if (&sender == CBSlide) {
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetPen(color, 1);
            canvas.Line(x + 4 + dx, b - 9 + dy, r - 4 + dx, y + 9 + dy);
        });
    }
    if (&sender == CBGlissando || &sender == CBGlissandoUp || &sender == CBGlissandoDown) {
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetPen(color, 1);
            std::vector<TQVPointF> points;
            int px = x + 3;
            int py = b - 8;
            // Climbs 1 pixel for every 2 to the right and lifts each second point by 2 more, which
            // makes the wavy line. It ends at whichever edge comes first, the right or the upper
            // one.
            for (int i = 0; px < r - 3 && py > y + 3; ++i) {
                points.push_back({double(px + dx), double(py + dy + ((i & 1) ? -2 : 0))});
                px += 2;
                py -= 1;
            }
            canvas.Polyline(points);
        });
    }
    if (&sender == CBMeasurePause) {
        const int count = FMeasurePause;
        return paint([&](int dx, int dy, TQVColor color) {
            canvas.SetPen(color, 1);
            canvas.SetBrush(color);
            const int mid = y + 16 + dy;
            // The wide bar with end strokes is used when bit 2 of the style is set, whatever the
            // count, and for counts that the single rest blocks do not cover, below 2 or above 9.
            if ((FMeasurePauseStyle & 2) != 0 || count < 2 || count > 9) {
                canvas.Line(x + 5 + dx, mid - 3, x + 5 + dx, mid + 4);
                canvas.Line(r - 5 + dx, mid - 3, r - 5 + dx, mid + 4);
                canvas.FillRect(x + 5 + dx, mid - 1, r - 5 + dx, mid + 3);
            } else {
                // Church rests: two-space blocks for each pair, a one-space block for an odd one.
                int left = x + (rect.width() - ((count + 1) / 2) * 4) / 2 + dx;
                // A count of 5 goes 5, 3, 1, 0 and draws blocks 8, 8 and 4 high. These are (5 + 1)
                // / 2 = 3 blocks of 4 pixels each, so on a face 24 wide they start 6 pixels in.
                int rest = count;
                while (rest > 0) {
                    const int high = rest >= 2 ? 8 : 4;
                    canvas.FillRect(left, mid - 4, left + 2, mid - 4 + high);
                    left += 4;
                    rest -= rest >= 2 ? 2 : 1;
                }
            }
            canvas.SetFont(ArialFont(11, true, color));
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            const std::string text = std::to_string(count);
            canvas.TextOut(x + (rect.width() - canvas.TextWidth(text)) / 2 + dx, y + dy, text);
        });
    }
    if (&sender == CBHeadStyle) return DrawHeadStyle(canvas, rect, FHeadStyle, pressed);
    if (&sender == CBDrumNote) {
        return paint([&](int dx, int dy, TQVColor color) {
            // A cross head on a stem: the drum note.
            const int cx = x + rect.width() / 2 + dx;
            const int cy = y + 17 + dy;
            canvas.SetPen(color, 1.5);
            canvas.Line(cx - 3, cy - 3, cx + 3, cy + 3);
            canvas.Line(cx - 3, cy + 3, cx + 3, cy - 3);
            canvas.Line(cx + 3, cy, cx + 3, y + 3 + dy);
        });
    }
    if (&sender == CBBracketStyle || &sender == CBDrumName || &sender == CBMultiplySymbols) {
        return paint([&](int dx, int dy, TQVColor color) {
            // These three show their caption, so a change of the caption is enough to change the
            // face; the drum name is set smaller and not bold.
            canvas.SetFont(ArialFont(&sender == CBDrumName ? 11 : 13, &sender != CBDrumName, color));
            CentredText(canvas, rect, dx, dy, sender.Caption());
        });
    }
    // The shifted positions are worked out in DrawPicture, which runs twice for a pressed button
    // like any other drawing.
    paint([&](int dx, int dy, TQVColor color) { DrawPicture(sender, canvas, rect, dx, dy, color); });
}

// Draws the fixed pictures, one branch per button. The positions x, y, cx and cy already contain
// dx and dy, but rect does not. Code that works from rect, as CentredText does, still needs the
// shift passed to it; code that uses the positions must not add it again.
void TFNotes::DrawPicture(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect, int dx, int dy, TQVColor color) {
    const double x = rect.left() + dx;
    const double y = rect.top() + dy;
    const double w = rect.width();
    const double h = rect.height();
    const double cx = x + w / 2;
    const double cy = y + h / 2;
    canvas.SetPen(color, 1);
    canvas.SetBrush(color);
    // Smoothing is on for the pictures only and is switched off at the end, so a branch must not
    // return early, or later drawing on this canvas would stay smoothed.
    canvas.SetAntialias(true);
    const auto text = [&](const std::string& caption, int height, bool bold) {
        canvas.SetFont(ArialFont(height, bold, color));
        CentredText(canvas, rect, dx, dy, caption);
    };
    // The tip lies at (ax, ay) and the base 3 pixels behind it: below the tip for an arrow
    // pointing up, above it for one pointing down.
    const auto arrowHead = [&](double ax, double ay, bool up) {
        const double d = up ? 3 : -3;
        canvas.FillPolygon({{ax - 3, ay + d}, {ax + 3, ay + d}, {ax, ay}});
    };
    if (&sender == CBPointNotes) {
        canvas.FillPolygon({{cx - 4, cy - 7}, {cx - 4, cy + 5}, {cx - 1, cy + 2}, {cx + 2, cy + 7}, {cx + 4, cy + 6},
                            {cx + 1, cy + 1}, {cx + 5, cy + 1}});
    } else if (&sender == CBEraseNotes) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Polygon({{cx - 7, cy + 3}, {cx, cy - 5}, {cx + 6, cy}, {cx - 1, cy + 7}});
        canvas.SetBrush(color);
        // Fills the lower part of the outline just drawn, so the eraser appears in two tones.
        canvas.FillPolygon({{cx - 7, cy + 3}, {cx - 3, cy - 1}, {cx + 3, cy + 4}, {cx - 1, cy + 7}});
    } else if (&sender == CBQuickNotes) {
        canvas.FillPolygon({{cx + 2, cy - 8}, {cx - 5, cy + 1}, {cx, cy + 1}, {cx - 2, cy + 8}, {cx + 5, cy - 1},
                            {cx, cy - 1}});
    } else if (&sender == CBMultiplyNotes) {
        for (int i = 0; i < 3; ++i) canvas.FillEllipse(x + 4 + i * 5, cy + 2 - i * 3, x + 9 + i * 5, cy + 6 - i * 3);
    } else if (&sender == CBMIDIEvent) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Ellipse(cx - 8, cy - 8, cx + 8, cy + 8);
        canvas.SetBrush(color);
        // Offsets from the centre of the circle; y grows downwards, so the five dots form an arc
        // over the upper half.
        const double dots[5][2] = {{-5, 0}, {5, 0}, {-3.5, -3.5}, {3.5, -3.5}, {0, -5}};
        for (const auto& d : dots) canvas.FillEllipse(cx + d[0] - 1, cy + d[1] - 1, cx + d[0] + 1, cy + d[1] + 1);
    } else if (&sender == CBInserted) {
        canvas.SetPen(color, 1);
        for (int i = 0; i < 3; ++i) canvas.Line(x + 3, cy - 4 + i * 4, x + w - 3, cy - 4 + i * 4);
        canvas.SetPen(color, 2);
        canvas.Line(cx, cy - 8, cx, cy + 8);
    } else if (&sender == CBUpTone || &sender == CBDownTone) {
        const bool up = &sender == CBUpTone;
        for (int i = 0; i < 4; ++i) {
            const double hx = x + 3 + i * 5;
            // Four heads in steps of 4 pixels, rising from cy + 6 to cy - 6 for CBUpTone and
            // falling the other way for CBDownTone.
            const double hy = up ? cy + 6 - i * 4 : cy - 6 + i * 4;
            canvas.FillEllipse(hx, hy - 1.5, hx + 4, hy + 1.5);
        }
    } else if (&sender == CBLyric) {
        text("La", 12, false);
    } else if (&sender == CBChord) {
        for (int i = 0; i < 3; ++i) canvas.FillEllipse(cx - 4, cy + 4 - i * 5, cx + 3, cy + 7 - i * 5);
        canvas.Line(cx + 3, cy + 5, cx + 3, y + 2);
    } else if (&sender == CBFallUp || &sender == CBFallDown || &sender == CBLift) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.SetPen(color, 1.5);
        // The four points are the start, two control points and the end of one curve; with y
        // growing downwards, an end at cy + 7 lies low.
        if (&sender == CBFallDown) canvas.PolyBezier({{x + 4, cy - 4}, {x + 10, cy - 4}, {x + 14, cy}, {x + w - 4, cy + 7}});
        else if (&sender == CBFallUp) canvas.PolyBezier({{x + 4, cy + 4}, {x + 10, cy + 4}, {x + 14, cy}, {x + w - 4, cy - 7}});
        else canvas.PolyBezier({{x + 4, cy + 7}, {x + 8, cy}, {x + 12, cy - 4}, {x + w - 4, cy - 4}});
    } else if (&sender == CBLigaUp || &sender == CBLigaUp1 || &sender == CBLigaUp2 || &sender == CBLigaDown ||
               &sender == CBLigaDown1 || &sender == CBLigaDown2) {
        // A tie bows under two heads, a slur over them; kinds 1 and 2 are numbered.
        const bool tie = &sender == CBLigaUp || &sender == CBLigaUp1 || &sender == CBLigaUp2;
        const double left = x + 3;
        const double right = x + w - 3;
        canvas.FillEllipse(left, cy - 1, left + 5, cy + 3);
        canvas.FillEllipse(right - 5, cy - 1, right, cy + 3);
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.SetPen(color, 1.2);
        if (tie) canvas.PolyBezier({{left + 3, cy + 5}, {left + 6, cy + 9}, {right - 6, cy + 9}, {right - 3, cy + 5}});
        else canvas.PolyBezier({{left + 2, cy - 3}, {left + 6, cy - 10}, {right - 6, cy - 10}, {right - 2, cy - 3}});
        // The number comes from the palette's FLigaKind and not from the sender, so all six
        // buttons show the same kind. It is written on the side away from the curve: at the top
        // for the one that bows down, below the heads for the other.
        const int kind = FLigaKind;
        if (kind > 0) {
            canvas.SetFont(ArialFont(9, false, color));
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            canvas.TextOut(cx - 2, tie ? y + 1 : cy + 3, std::to_string(kind));
        }
    } else if (&sender == CBStaccato) {
        canvas.FillEllipse(cx - 2, cy - 2, cx + 2, cy + 2);
    } else if (&sender == CBPortamento) {
        canvas.SetPen(color, 2);
        canvas.Line(cx - 6, cy, cx + 6, cy);
    } else if (&sender == CBOpenHat || &sender == CBHalfOpenHat) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.SetPen(color, 1.5);
        canvas.Ellipse(cx - 4, cy - 4, cx + 4, cy + 4);
        // The half-open sign is the open circle with a slanting stroke through it.
        if (&sender == CBHalfOpenHat) canvas.Line(cx - 6, cy + 6, cx + 6, cy - 6);
    } else if (&sender == CBHandUp || &sender == CBHandDown) {
        const bool up = &sender == CBHandUp;
        canvas.SetPen(color, 1.5);
        canvas.Line(cx, cy - 7, cx, cy + 7);
        // The tip goes 1 pixel beyond the end of the shaft, so the blunt line end does not show
        // past the point.
        arrowHead(cx, up ? cy - 8 : cy + 8, up);
    } else if (&sender == CBCreschendolBeam || &sender == CBDiminuendoBeam) {
        const bool open = &sender == CBCreschendolBeam;
        canvas.SetPen(color, 1.5);
        canvas.Line(x + 4, cy - 5, x + w - 4, cy - 5);
        // The upper line is level and the lower one meets it at one end: at the left for
        // CBCreschendolBeam, so the pair opens to the right, and at the right for the other.
        canvas.Line(x + 4, open ? cy - 5 : cy + 1, x + w - 4, open ? cy + 1 : cy - 5);
    } else if (&sender == CBRotate) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.ArcAngles({cx - 5, cy - 5, 10, 10}, 30, 270);
        canvas.SetBrush(color);
        canvas.FillPolygon({{cx + 4, cy - 6}, {cx + 6, cy - 1}, {cx + 1, cy - 2}});
    } else if (&sender == CBAttach) {
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        canvas.Rectangle(cx - 5, cy - 5, cx + 5, cy + 5);
        canvas.SetBrush(color);
        canvas.FillRect(cx - 5, cy + 1, cx + 5, cy + 5);
    } else if (&sender == CBPause || &sender == CBPause2) {
        // Whole rest hangs from a line, half rest sits on it.
        const bool whole = &sender == CBPause;
        canvas.SetPen(color, 1);
        canvas.Line(cx - 7, cy - 2, cx + 7, cy - 2);
        // Both blocks are 8 wide and 4 high and touch the line at cy - 2, one from below and one
        // from above.
        if (whole) canvas.FillRect(cx - 4, cy - 2, cx + 4, cy + 2);
        else canvas.FillRect(cx - 4, cy - 6, cx + 4, cy - 2);
    } else if (!sender.Caption().empty()) {
        // Buttons without a picture of their own show their caption; with an empty caption nothing
        // is drawn here.
        text(sender.Caption(), 12, false);
    }
    canvas.SetAntialias(false);
}

} // namespace qv
