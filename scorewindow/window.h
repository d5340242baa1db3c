// The score window: the widget that shows one score page by page, scrolled
// by two scroll bars and scaled by its zoom, with the paper, the selection,
// a status bar and a blinking caret; and the place where every interactive
// state of a view lives (cursor, mouse location, selection, tool, in-place
// text editing, play and record state).
//
// Everything is painted into a back buffer (an RGB32 image of the window's
// size) that paintEvent copies to the screen. Overlays (the caret, the rubber
// band) are drawn onto the buffer in exclusive-or and erased by drawing them
// once more at the same state.
//
// The model, the layout and the page drawing reach the window through its
// view base (model/scoreview.h); the window keeps the base's names.
#pragma once

#include "scorewindow/pluginwindow.h"
#include "model/routines.h"
#include "model/scoreview.h"
#include "render/drawcontext.h"
#include "scorewindow/cursorcontext.h"
#include "scorewindow/ghost.h"
#include "scorewindow/keymap.h"
#include "scorewindow/sequencer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QPrinter;
class QScrollBar;
class QTimer;

namespace qv {

class TQVCanvas;
class TQVItem;
class TQVMeasure;
class TQVOleObject;
class TQVPage;
class TQVPart;
class TQVStaff;
class TQVVoice;
struct TQVCalcPage;
struct TQVCalcStaff;
struct TQVCalcSystem;
struct TQVColumnLayout;

// The caret over the cursor's staff, or over the whole system (while playing).
enum class TQVCursorType : uint8_t { ctStaff, ctPiece };

// The scroll codes of the scroll handler: the thumb being dragged, or any
// other move to a position.
enum class TQVScrollCode : uint8_t { scTrack, scPosition };

// Where a left press in the window was made: nowhere yet, on the ruler
// strips, on the status bar, or on the page area.
enum class TQVPressRegion : uint8_t { None, Ruler, Status, Page };

// A millisecond tick counter that may wrap around 2^32.
using TQVMsClock = std::function<uint32_t()>;

// The place of one laid-out page: its rectangle in document pixels and its
// margins in page pixels (mirrored on turned pages).
struct TQVPagePlace {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
};

// A position of the score by piece, measure column and tick.
struct TQVScorePos {
    int32_t Piece = 0;
    int32_t Measure = 0;
    int32_t Tick = 0;
};

// The play range: from a measure and tick to a measure and tick (empty when
// both ends are equal).
struct TQVPlayRange {
    int32_t FromMeasure = 0, FromTick = 0, ToMeasure = 0, ToTick = 0;
};

class TQVWindow : public QWidget, public TQVScoreView {
public:
    explicit TQVWindow(QWidget* parent = nullptr);
    ~TQVWindow() override;

    // --- binding -----------------------------------------------------------

    // Leaves the old score, joins the new one, then places its pages.
    void SetScore(TQVScore* score) override;
    // The page count, the placement, the status bar and the cursor after a
    // pagination.
    void UpdatePages() override;
    // The window has somewhere to paint (a parent widget).
    bool HasParent() const { return parentWidget() != nullptr; }

    // --- simple setters (each does nothing when the value does not change) ----
    bool ScrollVisible() const;
    void SetScrollVisible(bool value);
    void SetDataStyle(TQVDataStyle value);
    void SetNoteShow(bool value);
    void SetSpecialShow(bool value);
    void SetHideShow(bool value);
    void SetCursorStyle(uint8_t value);
    void SetCursorType(TQVCursorType value);
    void SetCursorColor(uint32_t value);
    void SetQuickInput(bool value);
    void SetButtonsOffset(int value);
    void SetVertOffset(int value);
    void SetPageCursor(int value);
    void SetToolTarget(uint8_t value);
    // Replaces the tool's prototype item by a new item of the type (none for 0).
    TQVItem* SetToolItem(uint8_t itemType);

    // --- repaint requests -----------------------------------------------------
    void InvalidateView() override;
    void InvalidateRulers() override;
    // The status bar's insert/overwrite indicator.
    void InvalidateAddState() override;
    // Marks a client rectangle for repainting: the next paint redraws the
    // back buffer there.
    void InvalidateClientRect(const TQVPixelRect& rect);

    // --- periodic step ---------------------------------------------------------
    void TimerStep() override;
    // Shows a hidden caret and restarts the blink period.
    void RestartBlink();
    // The millisecond clock of the blinking (a steady clock unless replaced).
    void SetClock(TQVMsClock clock);
    uint32_t TickCount() const;

    // --- units and page placement -------------------------------------------------
    int UnitsToPixels(double x) const;
    int PixelsToUnits(double x) const;
    int EighthUnitsToPixels(double x) const;
    int PixelsToEighthUnits(double x) const;
    int GetStaffSpacePixels(const TQVCalcStaff* row) const;
    // Places the pages at a zoom (0: the current one).
    void LayoutPages(int zoom = 0);
    // (0, 0, W, H): one page's size in pixels at a zoom (0: the current one).
    TQVPixelRect GetPageExtent(int zoom = 0) const;
    int GetPagesPerRow() const;
    void UpdateScrollBars() override;
    void ResetScrollBars(bool fireZoom);
    void SetZoom(int32_t value) override;
    int Zoom() const { return FZoom; }
    void SetPagePerHorz(int value);
    void ZoomToPageWidth();
    void ZoomToPageHeight();
    // Prints the printer's page range (all pages unless a range is set) in wsPrint; nothing without a score.
    void PrintScore(QPrinter& printer);
    void UpdateRuleMarkers() override;
    void SetInsertLevel(int value);
    // The rubber band from the drag origin.
    TQVPixelRect GetDragRect(int x, int y) const;
    static TQVPixelRect NormalizeRect(const TQVPixelRect& r);
    void DrawRubberBand(int x, int y, bool drawNew);
    // Client points the tutorial player moves its pointer to.
    QPoint GetPagePoint(int pageIndex) const;
    void GetScrollBarPoint(bool horizontal, int which, QPoint& point) const;
    QPoint GetRuleMarkerPoint(int kind) const;
    // A note's point: with noteIndex below 0 the tick's x on the staff row
    // (the part's first row in the column plus staffOffset), halfSpaces half
    // staff spaces below its top line; else the centre of the noteIndex-th
    // note or rest of the column that starts at the tick. (0, 0) when the
    // measure is not laid out.
    QPoint GetNotePoint(int piece, int part, int staffOffset, int measure, int tick, int halfSpaces,
                        int noteIndex) const;

    // --- coordinates ------------------------------------------------------------
    QPoint ClientToDocument(QPoint p) const;
    TQVPixelRect ClientToDocumentRect(const TQVPixelRect& r) const;
    TQVPixelRect DocumentToClientRect(const TQVPixelRect& r) const;
    QPoint ClientToPageUnits(QPoint p, int pageIndex) const;
    TQVPixelRect ClientRectToPageUnits(const TQVPixelRect& r, int pageIndex) const;
    int UnitsXToClient(int x, int pageIndex) const;
    int UnitsYToClient(int y, int pageIndex) const;
    QPoint DocumentToPage(QPoint p) const;
    TQVPoint PageToCursorAnchor(TQVPoint p) const override;
    TQVPixelRect PageToCursorAnchorRect(const TQVPixelRect& r) const;
    static TQVPixelRect InflateRepaintRect(const TQVPixelRect& r);
    // A point turned by the angle of the text being measured (FTextCos,
    // FTextSin), each coordinate rounded.
    QPoint RotatePoint(QPoint p) const;
    // The page of a layout item: its own page record, or its system's page;
    // -1 when it is not on a laid-out page.
    int ItemPageIndex(const TQVCalcItem& item) const;
    // A rectangle (eighths) of a layout item in page pixels, or in client
    // pixels with toClient.
    TQVPixelRect CalcItemRect(const TQVCalcItem& item, const TQVCalcRect& rect, bool toClient) const;
    TQVPixelRect CalcItemClientRect(const TQVCalcItem& item, const TQVCalcRect& rect, int pageIndex) const;
    QPoint CalcItemClientPoint(const TQVCalcItem& item, QPoint point, int pageIndex) const;
    // The placement of a laid-out page; nil outside them.
    const TQVPagePlace* PagePlace(int pageIndex) const;
    // The index in its page's rows of a part's first staff row in a system;
    // -1 when the system has no such part.
    static int PartFirstRow(const TQVCalcSystem* system, int part);

    // --- painting, caret and status bar --------------------------------------------
    TQVPixelRect GetClientAreaRect() const;
    TQVPixelRect GetViewRect() const;
    // Paints the paper of one page at the canvas origin.
    void DrawPaper(TQVCanvas& canvas);
    // One step of the caret counter; draws the caret in XOR at a transition.
    void DrawCaret(bool show);
    void SetCursorShown(bool show) override;
    void LayoutStatusButtons();
    void UpdateStatusButtons() override;
    void DrawStatusBar(TQVCanvas& canvas);
    // The scroll handler of both scroll bars (and of every scrolling caller).
    void ScrollBarScroll(QScrollBar* bar, TQVScrollCode code, int& scrollPos);
    void InvalidateRuleOnPageTurn(int oldPage);
    // The status bar's page text: the cursor's page and the page count.
    std::string PageText() const;
    // The client area waiting to be drawn into the back buffer.
    const TQVPixelRect& DirtyRect() const { return FDirty; }
    // The back buffer as last painted.
    const QImage& BackBuffer() const { return FBuffer; }
    // Brings the back buffer up to date with the invalidated areas (what
    // paintEvent does before it copies the buffer).
    void RenderPending();
    QScrollBar* HorzScrollBar() const { return FHorzScrollBar; }
    QScrollBar* VertScrollBar() const { return FVertScrollBar; }

    // --- the layout engine reuses its layout items ---------------------------------
    // Drops every pointer to a layout item but the selection (rebuilt by the
    // layout) and the edited text (found again from its score item).
    void LayoutItemsReleased() override;

    // --- seams: filled by later work; they do nothing here --------------------------
    // Interactive editing.
    // The staff-position offset of the clef in force for a staff of a part at
    // a tick of a measure column (-1 each: the cursor's); 0 out of range.
    virtual int GetClefOffsetAt(int part, int staff, int tick, int measure);
    // After a cursor move with Shift (direction 0 backwards, 1 forwards) from
    // the old measure column and tick: grows or cuts back the selection in time.
    virtual void ExtendSelection(int direction, int oldMeasure, int oldTick);
    virtual double GetViewScale();
    void SetTextEditItem(TQVItem* item) override;
    virtual void TypeChar(char16_t ch, bool ctrl);
    virtual void TextBackspace();
    virtual void TextDelete();
    virtual void TextEnter();
    virtual void TextHome(bool shift);
    virtual void TextEnd(bool shift);
    virtual void TextLeft(bool shift, bool ctrl);
    virtual void TextRight(bool shift, bool ctrl);
    virtual void TextUp(bool shift);
    virtual void TextDown(bool shift);
    virtual void DeleteAtCursor(bool backwards);
    virtual void DrawToolFeedback(bool update);
    virtual void DrawDragFeedback(bool update);
    virtual void CutToClipboard();
    virtual void CopyToClipboard();
    virtual void PasteFromClipboard(int mode);
    virtual void MoveSelectionLeftRight(int steps);
    virtual void MoveSelectionUpDown(int steps);
    virtual void ResizeSelection(int steps);
    virtual void ChangeSelectionHeight(int step);
    virtual void TiltSelection(int step);
    // Score window, part 2: the text caret, rulers, mouse location, playing.
    // The text caret's x and top and bottom in pixels of the cursor's page; false when none.
    virtual bool GetTextCaretGeometry(int& x, int& top, int& bottom);
    virtual void DrawRules(TQVCanvas& canvas, const TQVPixelRect& clientArea);
    virtual void CalcRuleMarkers();
    // --- play and record (playrecord.cpp) ---
    void StartPlay() override;
    void StartRecord();
    void StopPlayRecord(bool stay) override;
    // Held for a structural change: the place Stop returns to survives.
    bool HoldPlay() override;
    void ResumePlay() override;
    // Called by the play thread when playback ends, with the play lock held.
    virtual void DoStopPlay();
    // The cursor tick to the nearest note, rest or beat-repeat start (the
    // threads post it at their end).
    void SnapCursorTick();
    void SetTempoScale(int32_t percent) override;
    void SetTone(int32_t value);
    int32_t Tone() const { return FTone; }
    // The transposition the play thread adds to a key on a channel (none on
    // the percussion channel 9).
    int32_t GetChannelTone(uint8_t channel) const;
    void SetPlayMetronome(bool value);
    void SetConductor(bool value);
    void SetMetronomeSize(bool value);
    void SetScoreFollowing(bool value);
    void SetRecordRealTime(bool value);
    void SetRecordTrim(bool value);
    void SetRecordSmoothing(bool value);
    void SetRecordMetronome(bool value);
    void SetRecordSplitPoint(uint8_t value);
    // Turning the accompaniment off while recording silences the held notes.
    void SetPlayRecord(bool value);
    // The record thread's values; 0 when no record thread runs.
    int32_t GetRecordRealTimeState();
    int32_t GetRecordClock();
    int32_t GetRecordTick();
    int32_t GetRecordMeasure();
    // Milliseconds from the score's (or a separate piece's) start to a
    // position in its first pass; 0 when the piece or column does not exist.
    double GetTimeAt(int piece, int measure, int tick) const;
    // Moves the play position to a time in milliseconds.
    void SeekTime(double time);
    // The ticks from a position (piece, measure column, tick) to the position
    // reached Offset milliseconds later, along the columns' start times; 0
    // when the piece or the column does not exist.
    int64_t TimeOffsetToTicks(int piece, int measure, double offset, int tick) const;
    // The play range becomes the chord at the cursor: from the cursor's tick
    // to the latest end of the notes (not grace notes) laid out at it and of
    // their effect segments, at least one tick; nothing without a piece or a
    // laid-out cursor measure.
    void SetPlayRangeToChord();
    // Milliseconds from the start of the score (or of a piece placed apart)
    // to the play position while playing and in real-time style, else to the
    // cursor; 0 without a score or for a position out of range.
    double GetPositionTime();
    // The total time of the piece of the play position (of the cursor when
    // not playing): its own when it is placed apart, else the score's.
    double GetTotalTime();
    // The tempo (quarters per minute, at least 1) at the cursor: the first
    // tempo mark of the nearest column with a tempo change, walking the play
    // order back from the cursor column's first place in it; the piece's
    // tempo without one, 60 without a piece.
    virtual int GetTempoAtCursor();
    // The follow timer's step while playing or recording: the cursor goes to
    // the play (record) position, and the page repaints once after the set of
    // sounding notes changed.
    void FollowPlayPosition();

    // --- events -------------------------------------------------------------------
    std::function<void(TQVCalcItem*)> OnItemClick;
    std::function<void()> OnScoreClick;
    std::function<void(TQVVoice*)> OnActiveChanged;
    std::function<void()> OnSelectedChanged;
    std::function<void()> OnChoosePage;
    std::function<void()> OnStopPlay;
    std::function<void()> OnZoomChanged;
    std::function<void()> OnPasteChanged;
    std::function<void(bool visible)> OnCursorChanged;
    std::function<std::string(int button)> OnGetRuleButton;
    std::function<std::string(int button)> OnRuleButtonClick;
    std::function<std::string(int button)> OnGetPageButton;
    std::function<void()> OnAddState;
    std::function<void()> OnChangeLevel;
    std::function<void()> OnSetFocus;
    std::function<void(const std::string& text)> OnGotoLink;

    // --- fields -----------------------------------------------------------------
    // Owned objects (the rulers are the view base's Rule()).
    QScrollBar* FHorzScrollBar = nullptr;
    QScrollBar* FVertScrollBar = nullptr;
    std::unique_ptr<TQVItem> FToolItem;

    // Cursor (the base holds page, piece, part, measure, staff, voice, tick,
    // line, fret and string).
    TQVScorePos FRemembered;
    TQVScorePos FReturnFromRemembered;
    bool FRememberLocked = false;

    // Caret: 9999 until the first hide (nothing drawn), 0 shown, below 0
    // hidden (nesting depth).
    int32_t FCaretState = 9999;
    bool FFocused = false;
    uint32_t FLastBlink = 0;
    TQVCursorType CursorType = TQVCursorType::ctStaff;
    uint32_t CursorColor = 0x00FFFF; // yellow
    uint8_t FCursorStyle = 0;        // 0 line, 1 rectangle, 2 cross
    bool FCursorBlink = true;
    bool FQuickInput = false;
    uint32_t ItemColor = 0x00FFFF;
    std::string LinkText = "Press Alt and click to link";
    // The background around the pages.
    uint32_t Color = 0xFFFFFF;

    // Page placement and scrolling.
    int FPixelsPerInch;
    int FPageCount = 0;
    int FPageRows = 1;
    std::vector<TQVPagePlace> FPagePlaces;
    int FPagesLeft = 0;
    int FPagesTop = 0;
    int FStatusWidth = 0;
    int PagePerHorz = 1;
    int VertOffset = 0;
    int ButtonsOffset = 0;
    bool FPlacementPending = false;

    // Ruler markers (document pixels) and the insertion level (eighths).
    int FRuleMarkers[7] = {0, 0, 0, 0, 0, 0, 0};
    int FInsertLevel = -140;

    // Tool state.
    int FPageCursor = 0;
    uint8_t FToolTarget = 0;
    bool FFeedbackShown = false;

    // Mouse drag.
    QPoint FDragOrigin;
    QPoint FDragPoint;
    bool FRubberBand = false;
    TQVPixelRect FRubberRect;
    int FAutoScrollX = 0;
    int FAutoScrollY = 0;
    // Mouse gestures (mouseinput.cpp).
    bool FMouseHeld = false;      // left button held for panning or text selection
    TQVCalcItem* FHandleItem = nullptr; // the item whose handles are shown
    bool FDragMoving = false;     // a press on the selection armed a selection drag
    bool FDragWaiting = false;    // ... that has not passed the 2-pixel threshold
    bool FSelectDrag = false;     // the last press began a selection drag
    int FDragAxis = 0;            // Shift-drag lock: 0 free, 1 horizontal, 2 vertical
    uint8_t FDragViewStyle = 0;   // view style a drag changes; 4 every view style
    bool FDragAltCtrl = false;    // a single item dragged with Alt and Ctrl
    bool FRubberFirst = false;    // the rubber band is not drawn yet
    bool FNoteDrag = false;       // Alt-drag of the notes of selected measures
    bool FDropping = false;       // the dragged notes are being pasted
    uint8_t FToolKind = 0;        // item type of the insertion tool, 0 none
    int32_t FToolValue = 0;       // its value
    bool FLeftDown = false;       // a left press not yet released
    // Where the left press being handled, or held, began: the host's press
    // and release handlers read it (the rulers and the status bar are no
    // place to insert anything).
    TQVPressRegion FPressRegion = TQVPressRegion::None;
    // A modal dialog ran while the left press was handled: the window
    // system gave the release to the dialog, so the press was ended as a
    // click where it was made, and a release that still comes is not acted
    // on again.
    bool FReleaseTaken = false;
    TQVCalcItem* FLinkHintItem = nullptr;
    bool FNoteTool = false;       // what the mouse location snaps to
    bool FNoteHints = true;       // pitch hints follow the note-entry ghost
    // The clamped end of a selection drag, kept by the drag feedback.
    QPoint FDragEndPoint;
    // Connection and drawing tools (toolrelease.cpp).
    uint8_t FLigaKind = 0;        // 0 slur above, 1 below, 4 glissando, 8 slide
    uint8_t FLigaStyle = 0;       // 0x10 no end offset, 0x20 at the stem side
    int32_t FSlurControls[4] = {0, 0, 0, 0}; // pixels, left by the drag outline
    uint32_t FDrawPenColor = 0;
    uint8_t FDrawPenStyle = 0;
    float FDrawPenWidth = 1;
    int32_t FDrawLineEnds = 0;
    uint32_t FDrawFillColor = 0xFFFFFF;
    uint8_t FDrawFillStyle = 0;

    // Mouse location (mouselocation.cpp): where in the score the pointer
    // stands. The column edge is the view base's (FMouseColumnEdge).
    int32_t FMousePage = 0, FMousePiece = 0, FMousePart = 0, FMouseStaff = 0, FMouseVoice = 0;
    int32_t FMouseMeasure = 0, FMouseTick = 0, FMouseLine = 0, FMouseString = 0;
    TQVCalcStaff* FMouseStaffLayout = nullptr;
    TQVColumnLayout* FMouseColumnLayout = nullptr;
    // The point located last lies on a system: on a staff row or in its
    // band, not on the paper above, below or beside the music.
    bool FMouseOnSystem = false;
    // While the window plays, a press is located where it is made (the
    // mouse location otherwise stands still), and one that is not on a
    // system leaves the play position.
    bool FLocatingPlayPress = false;
    bool FPlayPressOffMusic = false;
    // Offsets from the tick's x, the column's left, the end of its leading
    // signatures and its right (eighths of a unit).
    int32_t FMouseOffsetX = 0, FMouseColumnOffsetX = 0, FMouseContentOffsetX = 0, FMouseEndOffsetX = 0;
    // Below the row's span top and below the system's top (eighths of a pixel).
    int16_t FMouseOffsetY = 0, FMouseSystemOffsetY = 0;
    // Below the system's first row, the part's first row and the mouse row
    // (eighths of a unit at scale 100).
    int32_t FMouseSystemRowY = 0, FMousePartRowY = 0, FMouseStaffRowY = 0;

    // Selection (the base holds the selected pieces and page objects).
    int32_t FSelCount = 0;
    TQVScorePos FSelFirst{10000, 10000, 10000};
    TQVScorePos FSelLast{0, -1, 0};
    TQVPixelRect FSelFrame; // score units on the cursor page
    bool FItemsSelected = false;
    bool FMeasuresSelected = false;
    TQVCalcItem* FLastSelected = nullptr;
    TQVCalcItem* FNextClickItem = nullptr;
    int32_t FClickAnchorMeasure = -1;
    int32_t FClickAnchorTick = -1;

    // Text editing (the base holds the edited item and the six caret and
    // selection values).
    TQVCalcItem* FTextEditCalcItem = nullptr;
    bool FTextTyping = false;
    // The undo step the typing goes on in while FTextTyping is set (compared
    // with the newest step, never followed otherwise).
    const TQVUndoRecord* FTextUndo = nullptr;
    bool FTextModified = false;
    bool FSkipNextChar = false;
    // The cosine and sine of the angle of the text being measured.
    double FTextCos = 1;
    double FTextSin = 0;

    // Play and record (the view base holds the state the threads share).
    TQVPlayRange FPlayRange;
    int32_t FPlayRangePiece = 0;
    TQVScorePos FReturnPos{0, -1, 0};
    // FReturnPos while playback is held (HoldPlay to ResumePlay).
    TQVScorePos FHeldReturnPos{0, -1, 0};
    // Set while the window follows the play position or the score is laid
    // out with it active: the end of playback stays silent.
    std::atomic<bool> FFollowing{false};
    bool FShowPlayback = true;
    uint32_t FColorPlayback = 255;
    std::unique_ptr<TQVSequencerThread> FPlayThread;
    std::unique_ptr<TQVSequencerThread> FRecordThread;

    // Status bar: 0 page text, 1..7 buttons, 8 measure number, 9 the
    // insert/overwrite indicator.
    TQVPixelRect FStatusRects[10];
    bool FStatusEnabled[10] = {false, false, false, false, false, false, false, false, false, false};
    int FStatusPressed = 0;

    // Set from the destructor on: nothing repaints any more.
    bool FDestroying = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void RepaintView() override;
    void RepaintRulers() override;

private:
    void PlaceScrollBars();
    void ScrollBarAction(QScrollBar* bar, int action);
    // Redraws the back buffer inside a client rectangle (clipped to the view).
    void RenderRect(const TQVPixelRect& clip);
    void DrawPageInto(TQVCanvas& canvas, int pageIndex, const TQVPixelRect& clip, bool paper);
    void DrawSpreadPaper(TQVCanvas& canvas, int pageIndex, bool mirrored, const TQVPixelRect& clip);
    void DrawCaretShape();
    // Copies an area of the back buffer to the screen.
    void FlushRect(const TQVPixelRect& rect);
    TQVPage* ViewPage() const;
    bool SpreadStyle() const;

    // The caret as drawn into the back buffer, so that it is erased where it
    // was drawn whatever moved since.
    struct TCaretShape {
        bool Drawn = false;
        TQVPixelRect Clip; // client pixels
        uint32_t Color = 0;
        struct TStroke {
            bool Fill = false; // a filled box, else a line or an outline
            bool Box = false;
            int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
            int Width = 1;
        };
        std::vector<TStroke> Strokes; // client pixels
    };
    // The caret's shape at the current state; no strokes when nothing is drawn.
    TCaretShape CaretShape();
    void XorShape(const TCaretShape& shape);
    // Makes the back buffer the window's size (all of it to be drawn).
    void EnsureBuffer();

    QImage FBuffer;
    // Client area that the back buffer does not show yet.
    TQVPixelRect FDirty;
    TQVMsClock FClock;
    TCaretShape FCaret;
    // The caret was taken off the buffer by a scroll and goes on again with
    // the next rendering.
    bool FCaretRestore = false;
    int FHorzLargeChange = 100;
    int FVertLargeChange = 100;

public:
    // What the last rendering drew, in order: 'P' the paper of a page, 'S'
    // the paper of a spread, 'G' a page's contents, with the page index.
    std::vector<std::pair<char, int>> FPaintTrace;

public:
    // Cursor, navigation, selection and keys

    // --- the editing cursor (cursor.cpp) --------------------------------------------
    // Each setter clamps, does nothing for the stored value, and redraws the
    // caret around the change.
    void SetCursorPage(int index);
    void SetCursorPiece(int index) override;
    void SetCursorPart(int index) override;
    void SetCursorMeasure(int index);
    void SetCursorStaff(int index) override;
    void SetCursorVoice(int index) override;
    void SetCursorTick(int tick);
    void SetCursorLine(int line);
    void SetCursorString(int index);
    void SetCursorFret(uint8_t fret);
    // Clears the rest marks of the measure at the cursor.
    void LeaveCursorMeasure();
    // While playing these move the play position instead of the cursor.
    void SetCursorPosition(int page, int piece, int part, int measure, int staff, int voice, int tick,
                           int line) override;
    void SetCursorMeasureTick(int piece, int measure, int tick, bool snap);
    // As SetCursorMeasureTick in the cursor's piece, never the play position.
    void MoveCursorTo(int measure, int tick, bool snap);
    TQVPiece* GetCurrentPiece() const;
    TQVPart* GetCurrentPart() const;
    TQVStaff* GetCurrentStaff() const;
    TQVVoice* GetCurrentVoice() const;
    TQVMeasure* GetCurrentMeasure() const;
    TQVCalcSystem* GetCurrentSystem() const;
    // Quarter notes per minute of the cursor's piece; 60 without one.
    int GetPieceTempo() const;
    TQVStaff* GetMouseStaff() const;
    // The cursor staff's row index on its page, the number stored for that
    // row, and the system's index within its piece.
    int GetCursorSystemRow() const;
    int GetCursorStaffRow() const override;
    int GetCursorSystemIndex() const override;
    void GotoBegin();
    void GotoEnd();
    // Remembers the cursor, repaints in the active-voice colouring and fires
    // OnActiveChanged (an exception of the handler is swallowed).
    void DoActiveChanged(TQVVoice* voice) override;
    void RememberCursor();
    void GotoRemembered();
    void ReturnFromRemembered();
    void ClearMouseLocation() override;
    // The text caret and selection values, read straight from a stream.
    void ReadTextCaretLine(TQVStream& s) { ReadTextEditValue(0, s); }
    void ReadTextCaretColumn(TQVStream& s) { ReadTextEditValue(1, s); }
    void ReadTextSelStartColumn(TQVStream& s) { ReadTextEditValue(2, s); }
    void ReadTextSelStartLine(TQVStream& s) { ReadTextEditValue(3, s); }
    void ReadTextSelEndColumn(TQVStream& s) { ReadTextEditValue(4, s); }
    void ReadTextSelEndLine(TQVStream& s) { ReadTextEditValue(5, s); }

    // --- navigation (navigation.cpp) --------------------------------------------------
    // The nearest start of a note (of a note, rest or beat repeat unless
    // notesOnly) of the cursor's voice; 10000 stands for the measure's end.
    int SnapTickToVoice(int tick, bool notesOnly);
    void MoveCursorLeft(bool extend, bool unused = false);
    void MoveCursorRight(bool extend, bool anyVoice, bool freeMeasureEnd, bool notesOnly);
    void MoveCursorUp(bool keepSelection);
    void MoveCursorDown(bool keepSelection);
    void MoveCursorToSystemStart(bool extend);
    void MoveCursorToSystemEnd(bool extend);
    void MoveCursorToPieceStart(bool extend);
    void MoveCursorToPieceEnd(bool extend);
    // Clamps the cursor into the score and turns to its page.
    void ValidateCursor(bool keepPiecePage, bool unused = false) override;
    // Scrolls the cursor (or the edited text's caret) into view; top >= 1 is
    // a document y to show at the top.
    void ScrollCursorIntoView(int top, bool pageFlip) override;

    // --- selection (selection.cpp) ----------------------------------------------------
    // Adds a layout item and every layout item of its score item; the
    // result tells whether it was added or was there already.
    bool SelectLayoutItem(TQVCalcItem* item, bool repaint);
    void SelectItem(TQVCalcItem* item, bool repaint) override { SelectLayoutItem(item, repaint); }
    void DeselectItem(TQVCalcItem* item);
    // Lowers the selection count for a selection entry just taken out of the
    // lists; a note or rest counts once more when its last entry goes.
    void ForgetSelEntry(const TQVCalcItem& entry);
    // While FForgetFreed is set (the key commands that may free selected
    // notes and rests), a freed item's entries leave the selection first.
    void ItemFreed(const TQVItem* item) override;
    bool FForgetFreed = false;
    class TForgetFreed {
    public:
        explicit TForgetFreed(TQVWindow& window) : FWindow(window), FOld(window.FForgetFreed) {
            window.FForgetFreed = true;
        }
        ~TForgetFreed() { FWindow.FForgetFreed = FOld; }
        TForgetFreed(const TForgetFreed&) = delete;
        TForgetFreed& operator=(const TForgetFreed&) = delete;

    private:
        TQVWindow& FWindow;
        bool FOld;
    };
    void ClearSelection(bool resetRange) override;
    bool IsSelected(const TQVCalcItem* item) const;
    void StoreSelection() override;
    void MarkSelection();
    void SetItemsSelected(bool value);
    void SetMeasuresSelected(bool value);

    // --- keys (keydispatch.cpp) ---------------------------------------------------------
    // A key press through the key map; false when the key is not the map's
    // (the inherited handling and OnKeyDown then see it).
    bool KeyDown(int key, TQVKeyShift shift);
    // Typed text goes to the edited text, one UTF-16 unit at a time.
    void TypeText(const QString& text, bool ctrl);
    void ToggleMeasureSelection();
    void ChangeSystemMeasureAlign(int delta);
    // Selects the next note of the chord at the cursor (cycling).
    void SelectNoteAtCursor(int direction);
    // The keys the window leaves unhandled, their releases, typed characters.
    std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyUp;
    std::function<void(char16_t& ch)> OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The mouse events go to MouseDown, MouseMove, MouseUp and DoMouseWheel.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    static TQVColumnLayout* ColumnLayoutAt(const TQVPiece* piece, int column);
    static bool PageHoldsSeparatePiece(const TQVCalcPage& page);
    // The page whose first system starts at or before a position, searched
    // from the last page back (forwards from a page when from >= 0), pages
    // holding a piece placed apart skipped; -1 when none.
    static int PageStartingBefore(const TQVScore& score, int piece, int measure, int from);
    TQVStaff* CursorVoiceStaff() const;
    void MovePlayPosition(int piece, int measure, int tick);
    void MoveCursorToPosition(int piece, int measure, int tick, bool snap);
    void FireActiveChanged(TQVVoice* voice);
    // The frame of a navigation move: caret and tool feedback off, the move,
    // then scroll, markers, feedback and caret back and the voice notified
    // (remembered through DoActiveChanged, or OnActiveChanged alone).
    void MoveFrame(const std::function<void()>& move, bool remember = true);
    void StoreCursorMeasure(int measure);
    void TurnCursorPage(int page);
    void MoveToRow(const TQVCalcStaff& row, int columnX, bool last);
    TQVSelPiece& SelPieceOf(TQVPiece* piece);
    void RepaintEntry(const TQVCalcItem& entry, int grow);
    void AddMeasureEntry(TQVSelPiece& record, TQVCalcItem* entry, bool repaint);
    void AddPageEntry(TQVCalcItem* entry, bool repaint);
    void RunKeyCommand(const TQVKeyCommand& command);

public:
    // Mouse

    // --- the mouse location (mouselocation.cpp) -------------------------------------
    // Recomputes the mouse location for a client point; noteTool snaps the
    // tick to the active voice's notes and rests.
    virtual void UpdateMouseLocation(QPoint point, bool noteTool);
    // The layout item of the mouse column nearest the last mouse point
    // (notes; notes and rests; targets of a dragged handle); nil when none.
    TQVCalcItem* FindNearestNote();
    TQVCalcItem* FindNearestNoteOrRest();
    TQVCalcItem* FindNearestTarget();
    // The first ordinary layout item of a column drawing a score item.
    TQVCalcItem* FindItemLayout(TQVColumnLayout* column, const TQVItem* item);
    // The arrow head at finish of a dotted line from start.
    void DrawTargetArrowHead(TQVCanvas& canvas, QPoint start, QPoint finish);

    // --- text geometry (textgeometry.cpp) ---------------------------------------------
    // Measures an edited lyric or text again (or, without measure, only
    // repaints its area).
    void MeasureTextItem(TQVCalcItem* item, bool rotated, bool measure);
    // Places the text caret at a point of the edited text, else moves the
    // cursor (the record or play position) to the mouse location.
    virtual void MoveCursorToMouse(QPoint point, bool force);

    // --- selection by mouse (clickselect.cpp) --------------------------------------------
    bool ClickSelect(QPoint point, bool select, bool plain, bool altOnly, bool extend, bool ctrlAlt);
    // The rubber band (client pixels, normalised).
    bool SelectInRect(const TQVPixelRect& rect, bool replace);
    TQVItem* GetItemAtPoint(QPoint point);
    bool DoubleClickEdit(QPoint point);
    bool HitTestLine(const TQVCalcItem* item, QPoint point, uint8_t mode);
    bool HitTestBracket(const TQVCalcItem* item, QPoint point);
    bool CanSelectBeam() const { return true; }
    // What a click on a bar line, or an Alt or Shift click on an item, adds:
    // the column's measure areas, like items of the system, a voice range.
    void ClickExtras(TQVCalcItem* item, bool plain, bool altOnly, bool extend);
    // The measure areas of the play range's columns selected, the piece's
    // others deselected.
    void SelectMeasureAreaRange(TQVPiece* piece);
    void RepaintColumnOf(TQVPiece* piece, int measure);

    // --- mouse input (mouseinput.cpp, links.cpp) --------------------------------------------
    // The mouse messages at a client point: a press (doubleClick for the
    // second press of a double click), a move and a release. The Qt events
    // come here; OnMouseDown, OnMouseMove and OnMouseUp fire from inside.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y);
    void MouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // The region of a client point a left press there is handled by: the
    // ruler strips (shown, on a score that is not protected), the status
    // bar, or the page area.
    TQVPressRegion PressRegionAt(int x, int y) const;
    // The wheel turned by delta (120 a notch, above 0 away from the user);
    // true when it was handled. Held buttons count as part of the shift state.
    bool DoMouseWheel(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, int delta, QPoint mousePos);
    // Follows the link of a text or image layout item: a link into the
    // score moves there, a web, mail or score-file link goes to OnGotoLink,
    // any other link is refused.
    void GotoLink(TQVCalcItem* item);
    // A link the host may be asked to open: http, https and mailto, and file
    // links to the score files the score reads.
    static bool IsOpenableLink(const std::string& link);
    void ShowLinkHint(TQVCalcItem* item);
    // The hint of a ruler marker dragged to a client point: the distance in
    // the page's unit, e.g. "  10.000 mm".
    std::string RuleMarkerHint(int kind, int x, int y) const;
    // The window's hint (its tool tip) shown after a pause in milliseconds
    // (0 at once); an empty text clears it and takes a shown hint away.
    void ShowHintText(const QString& text, int pause);
    void CancelHint();
    // The pause of the last hint shown or waiting; -1 when none.
    int FHintPause = -1;
    // What the press, move and release handlers of the host see (the
    // inherited handlers) and the host's wheel handler (true: handled).
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseDown;
    // The press OnMouseDown reports is the second of a double click (set
    // for the handler's call only).
    bool FDoubleClick = false;
    std::function<void(Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseUp;
    std::function<bool(Qt::KeyboardModifiers modifiers, int delta, QPoint mousePos)> OnMouseWheel;
    // The screen cursor of a note drag (Qt::DragMoveCursor over a valid
    // target, Qt::ForbiddenCursor elsewhere); -1 when none is set.
    int FScreenCursor = -1;
    // Shows a delayed hint when it fires (made with the first one).
    QTimer* FHintTimer = nullptr;

private:
    void FireMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y);
    void LeftPress(Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y);
    // The window's own end of a left press: the gesture it started is
    // committed or dropped (OnMouseUp is the caller's).
    void LeftRelease(Qt::KeyboardModifiers modifiers, int x, int y);
    void RulerPress(bool doubleClick, int x, int y);
    void PanPress(int x, int y);
    void PagePress(Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y);
    // The view style a selection or handle drag changes.
    uint8_t DragViewStyle(bool ctrl) const;
    bool PanMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void RulerDragMove(int x, int y);
    void SelectionDragMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void NoteDragMove(int x, int y);
    void HoverCursor(int x, int y);
    void MoveHints(int x, int y);
    void SetDragAutoScroll(int x, int y);
    void StatusAction(int index);
    void RulerRelease(int kind, int x, int y);
    void NoteDrop();
    void RubberBandRelease(Qt::KeyboardModifiers modifiers, int x, int y);
    // The marker kind (1..8) whose press or hover rectangle holds a client
    // point, searching from the marker after `after`; 0 when none.
    int RuleMarkerAt(int x, int y, bool hover, int after = 0) const;
    // The position of a marker kind (document pixels plus the ruler width).
    int RuleMarkerPosition(int kind) const;
    void SetScreenCursor(int shape);
    // Draws both ruler strips again at once.
    void RepaintRulerStrips();

public:
    // Seams of the handle, link, text-selection, tool and notes gestures.
    // The handle code of a selected item under a client point (FHandleItem
    // the item on a hit); 0 when none.
    virtual int HandleAtPoint(QPoint point);
    virtual TQVCalcItem* LinkedItemAt(QPoint point);
    virtual void SetTextSelStart(int line, int column);
    virtual void SetTextSelEnd(int line, int column);
    virtual void DragHandleBy(int dx, int dy);
    virtual void SetInsertTool(uint8_t kind, uint8_t value, int x, int y);
    virtual void MoveSelectionBy(int dx, int dy);
    virtual void WriteNotesClip(TQVStream& stream, int drag);
    virtual void ReadNotesClip(TQVStream& stream);

    // --- drag-tool releases (toolrelease.cpp) ------------------------------------------------
    void ReleaseConnectionTool();
    void ReleaseLineMarkTool();
    void ReleaseDrawingTool();
    // The cursor to the staff and measure under a client point, as a press
    // there places it (nothing moves off the music or while a text is
    // edited); returns the point in units of the cursor's page, measured
    // before the view could scroll to the cursor. Objects attached to the
    // staff are drawn relative to it.
    QPoint PlaceCursorAt(QPoint client);

public:
    // Rulers

    // --- the ruler strips and their markers (rulers.cpp) -------------------------------
    // The marker kind being dragged (1..8), 0 when none.
    int FRuleDrag = 0;
    // The font of the ruler numbers.
    TQVFont RuleFont = [] {
        TQVFont font;
        font.Name = "Times New Roman";
        font.Size = 7;
        return font;
    }();
    // Draws the strips again inside a client rectangle of the back buffer.
    void RepaintRuleRect(const TQVPixelRect& rect);
    // One marker glyph (1 up, 2 down, 3 left, 4 right) with its top-left
    // corner at a document position, clipped to its strip; outlined grey
    // and without highlight when dragged.
    void DrawRuleMarker(TQVCanvas& canvas, int x, int y, TQVColor color, bool dragged, int glyph);
    // The guide of the dragged marker: erased at the last drag point
    // (FDragPoint), and with show drawn at the client point (x, y). The line
    // goes onto the back buffer in exclusive-or, so a second call at the same
    // point takes it off again.
    void DrawRuleDragMarker(int x, int y, bool show);
    // What the last DrawRules drew, in order. 'N' a number of the horizontal
    // scale and 'n' of the vertical one (Index the page column or row, Value
    // the number, Pos its place in the strip); 'T' and 't' half-unit ticks;
    // 'G', 'W' horizontal grey and white bands and 'g', 'w' vertical ones
    // (Value and Pos their first and last pixel); 'M' a marker (Index its
    // kind, Value 1 when dragged, Pos its document position); 'B' a bookmark
    // box (Index its digit).
    struct TRuleMark {
        char What = 0;
        int Index = 0, Value = 0, Pos = 0;
    };
    std::vector<TRuleMark> FRuleTrace;

public:
    // --- cursor context: keys, clefs, lines, tempo and notes at the cursor; advancing the cursor ---
    // (cursorcontext.cpp, notesatcursor.cpp, advancecursor.cpp)
    // The accidental in force at the cursor for a step (a step above 6 counts
    // as 6) of an octave: the key at the measure's start, then the notes of
    // the cursor's staff before the cursor tick and the key changes after
    // tick 0 and before it, in item order. 0 without a staff at the cursor.
    int GetAccidentalAtCursor(int octave, int step) override;
    // The line count of the cursor's staff, changed by the last line-count
    // mark at or before the cursor tick; 5 without a staff.
    int GetStaffLinesAtCursor();
    // The transposition in semitones of the cursor's part for the cursor
    // voice; 0 without a part.
    int GetCursorTransposition();
    // Moves the cursor Duration ticks on from a tick of a measure column (-1
    // each: the cursor's) across the laid-out columns; an unmetered column
    // takes the rest. With AppendMeasures the cursor's part first gets the
    // measures it lacks up to the target column (one relayout). Past the last
    // laid-out column, or for a negative duration, the cursor stays.
    void AdvanceCursor(int duration, int column = -1, int tick = -1, bool appendMeasures = false);
    // Sends the program of the active voice (its part's when the voice has
    // none) as a program change on the channel through OnPlayShort.
    void SendVoiceProgram(uint8_t channel);
    // Fills the entries (at most 8, whatever their number) with the notes of
    // the cursor's voice at the cursor tick, at the play position while
    // playing; the key and step of the first 8 entries are cleared first.
    // Returns the number of notes given.
    int GetNotesAtPosition(std::span<TQVChordTone> notes);
    // The stored fret - 1 of the first note of the cursor's voice at the
    // cursor tick on the cursor's string; -1 when none.
    int GetFretAtCursor();
    // The chord record of the first chord symbol of the cursor's staff (its
    // first voice) at the cursor tick, at the play position while playing;
    // nil when none.
    const TQVChordRecord* GetChordDataAtCursor();
    // The chord record of the first chord diagram of the cursor's staff at
    // the cursor tick; nil when none.
    const TQVChordRecord* GetFrameDataAtCursor();
    // Copies the counts, fret-row flags and string entries of that diagram
    // into Frame (its chord record left alone); false when there is none.
    bool GetFrameAtCursor(TQVGuitarFrame& frame);
    // --- end of cursor context ---

    // --- selection queries: selected items, play range, selection by scope and by keys ---
    // The score items a command works on, by the Targets flags of the
    // modify commands (editing/commandframe.h), appended each once; MinPage
    // is lowered to the smallest page showing one.
    void GetSelectedItems(std::vector<TQVItem*>& list, int& minPage, int flags) override;
    // The same rules; the list receives one layout item per score item (the
    // first met), the notes of the range and at the cursor as laid out.
    void GetSelectedCalcItems(std::vector<TQVCalcItem*>& list, int& minPage, int flags) override;
    // The play range's ends in musical order.
    void GetPlayRange(int& firstMeasure, int& lastMeasure, int& lastTick, int& firstTick) const;
    // A selected item of a type from TypeFrom to TypeTo (0: TypeFrom alone);
    // TypeFrom 32 also finds a grace note, 60 a note on a tablature staff.
    bool SelectionHasType(int typeFrom, int typeTo) override;
    // A selected slur, tie or mark with an extent of its own.
    bool SelectionHasSpanItem() const;
    // A selected item that Up and Down flip (ties, slurs, articulations and
    // the other marks with an above and a below side).
    bool SelectionHasFlippableItems() const;
    // A selected graphic page object (types 200 to 209).
    bool SelectionHasGraphic() const;
    // Two successive selected notes of one voice, tick and duration in one
    // measure (grace notes left out).
    bool SelectionHasChordNotes() const;
    // Replaces the selection by the laid-out items of a scope: 0 all symbols,
    // 1 the cursor's piece, 2 its part, 3 its staff, 4 its voice, 5 the
    // cursor measure's symbols, 6 notes, 7 lyrics, 8 and 9 the notes and
    // lyrics of the cursor's system.
    void SelectByScope(int scope) override;
    // Replaces the selection by the page objects of the cursor's page, or of
    // every laid-out page.
    void SelectAllObjects(bool allPages) override;
    // --- end of selection queries ---

    // --- hit testing: handles and links under the mouse, bookmarks, stacking order, embedded objects ---
    // CalcItemRect with the scaling context made once for many items
    // (ItemRectContext; valid until the zoom or the page settings change).
    TPageDrawContext ItemRectContext() const;
    TQVPixelRect CalcItemRect(const TQVCalcItem& item, const TQVCalcRect& rect, bool toClient,
                              const TPageDrawContext& ctx) const;
    // Bookmarks (bookmarks.cpp): placed at the cursor with their ruler box
    // (cleared when the cursor is not laid out).
    void SetBookmark(int index) override;
    // Recomputes the ruler box of a set bookmark; clears it when its place
    // is no longer laid out.
    void UpdateBookmarkMarker(int index);
    // Drawing order of the selected objects (stacking.cpp): behind the music
    // and first in their lists, or in front and last. No undo step; nothing
    // on a protected score.
    void SendSelectionToBack();
    void BringSelectionToFront();
    // The first selected embedded object, page objects first; nil when none.
    // Opening it does nothing: this system runs no embedded objects.
    TQVOleObject* GetSelectedOleObject() const;
    void OpenSelectedOleObject();
    // --- end of hit testing ---

    // --- text editing: the edited text and in-place typing ---
    // The caret and the text selection, named views of the base's six values
    // (lines and columns in code points from 0; the end column is exclusive).
    int32_t& FTextCaretLine = FTextEditValues[0];
    int32_t& FTextCaretColumn = FTextEditValues[1];
    int32_t& FTextSelStartColumn = FTextEditValues[2];
    int32_t& FTextSelStartLine = FTextEditValues[3];
    int32_t& FTextSelEndColumn = FTextEditValues[4];
    int32_t& FTextSelEndLine = FTextEditValues[5];
    // The syllable being advanced to or from: ending its edit keeps it even
    // when it is empty. Run-time only; the stored keep-empty bit is not touched.
    TQVItem* FTextAdvancing = nullptr;
    // Sets both ends of the text selection (repaint and OnPasteChanged when
    // any value changed).
    void SetTextSelection(int startLine, int startColumn, int endColumn, int endLine);
    // Deletes the selected characters; false (nothing done) when the
    // selection is empty or the caret's line lies outside it.
    bool DeleteTextSelection();
    // Inserts byteCount bytes (two per character) of UTF-16 text at the
    // caret: each CR (with a LF after it) breaks the line; empty lines of the
    // text are left out.
    void InsertText(const char16_t* text, int byteCount);
    // The selected characters, lines joined by CR LF; empty without a
    // selection.
    std::u16string GetSelectedText();

private:
    using TTextLines = std::vector<std::u32string>;
    // The lines of the edited lyric or text; nil when nothing (or another
    // item) is edited.
    TQVWideStringList* EditedTextLines() const;
    // The right-to-left bit of the edited text.
    bool EditedTextRightToLeft() const;
    // The frame of a text edit: caret hidden, old area repainted, the
    // change on the lines (true when it changed them), the lines stored, the
    // text measured, OnChanged, FTextModified; the caret shown and scrolled
    // into view on every path.
    void RunTextEdit(const std::function<bool(TTextLines&)>& change);
    // The frame of a caret move: clears FTextTyping.
    void RunCaretMove(const std::function<void(const TTextLines&)>& move);
    // Opens the undo step of a typing run, or joins the open one.
    void BeginTextUndo(uint8_t kind, const std::string& caption);
    bool DeleteSelectionIn(TTextLines& lines);
    // Collapses the selection onto the caret, or with shift moves its end
    // on the caret's side.
    void FollowTextCaret(bool shift, bool towardsStart);
    void CollapseTextSelection();
    // A high surrogate typed alone, waiting for its low half.
    char16_t FPendingSurrogate = 0;
    // Moving between syllables (syllables.cpp): " ", "-" or "_" typed in a
    // syllable goes on at the next note's syllable (made when missing);
    // Backspace at a syllable's start goes back to the syllable before;
    // Ctrl+Left at the start and Ctrl+Right at the end jump to the syllable
    // before or after.
    void AdvanceSyllable(char16_t ch);
    void BackToPreviousSyllable();
    void JumpToSyllable(bool forward);

public:
    // --- end of text editing ---

    // --- deleting: Delete and Backspace on the selection and at the cursor ---
    // Deletes the score items behind the selection in one undo step; with
    // nothing else selected, a selected measure area or the play range
    // deletes the items of the cursor's part, staff and voice in it. The
    // touched measures are mended and the score laid out again. True when
    // anything was taken for deletion; nothing on a protected score.
    bool DeleteSelection();
    // The notes of the cursor's voice at the cursor's tick, and its rest
    // there in insert mode or when the rest ends a free measure, in one undo
    // step (the relayout, repaint and Changed only when something went);
    // true when anything was deleted.
    bool DeleteNotesAtCursor();
    // --- end of deleting ---

    // --- tool feedback: the insertion ghost, gesture outlines and handle drags (shared interface) ---
    // Shows the fret number (tablature) or the note letter of the ghost line
    // as the window's hint at a screen point; the text shown is kept in
    // FLastNoteHint.
    void ShowNoteHint(QPoint screenPoint, bool isTablature);
    // The note-position feedback and the prototype ghost, on the feedback's
    // canvas (the back buffer, exclusive-or).
    void DrawToolGhost(TQVCanvas& canvas);
    // The prototype (FToolItem) drawn into the ghost image and composed onto
    // the canvas centred on the ghost anchor.
    void DrawPrototypeGhost(TQVCanvas& canvas, bool tablature);
    // A dotted line through the mouse across the whole view, both ways.
    void DrawGhostCrosshair(TQVCanvas& canvas);
    // The line with an arrow head from a dragged mark (client rectangle
    // dragged) to the item it would attach to (target).
    void DrawAttachConnector(TQVCanvas& canvas, const TQVPixelRect& dragged, const TQVPixelRect& target);
    void DrawConnectorArrowHead(TQVCanvas& canvas, QPoint start, QPoint end);
    // The drawings of the prototype by its item type, into the ghost frame;
    // each answers true when the type is one of its own.
    bool DrawNoteGhost(TQVGhostFrame& ghost);        // notes, rests, what attaches to notes
    bool DrawMeasureMarkGhost(TQVGhostFrame& ghost); // clefs, signatures, measure marks
    bool DrawSpanningGhost(TQVGhostFrame& ghost);    // dynamics, lines, spanning marks
    bool DrawTextGhost(TQVGhostFrame& ghost);        // texts, chord symbols, lyrics, user symbols
    // One free object of a user symbol, offset by (x, y) pixels; item is its
    // layout item on a page, nil for the ghost.
    void DrawGhostFreeObject(TQVGhostFrame& ghost, const TQVItem& object, const TQVCalcItem* item, int x, int y);
    // Glyphs and texts of the ghost: the music font of a font index (user
    // symbol fonts from 12 on) at the size factor f, and the glyph written
    // with its baseline at (x, y) in the ghost's colour.
    TQVGhostGlyph GhostGlyph(const TQVGhostFrame& ghost, int fontIndex, uint8_t code, double f) const;
    void WriteGhostGlyph(TQVGhostFrame& ghost, const TQVGhostGlyph& glyph, int x, int y);
    void WriteGhostText(TQVGhostFrame& ghost, const TQVFont& font, const std::string& text, int x, int y);
    // The outlines of a slur or a line mark being dragged out with a tool.
    void DrawSlurFeedback(TQVCanvas& canvas);
    void DrawSpanFeedback(TQVCanvas& canvas);
    void CalcSlurControls(QPoint start, QPoint finish);
    void DrawSpanShape(TQVCanvas& canvas, QPoint start, QPoint finish);
    // A handle being dragged: offsets and drag code written into the layout
    // item, areas invalidated (only when update), XOR guides toggled.
    void DrawHandleDragFeedback(TQVCanvas& canvas, bool update);

    // Ghost state: the line under the mouse (half spaces, or the string on
    // a tablature staff) and the one the hint and pitch preview last ran for.
    int16_t FGhostLine = 0;
    int32_t FLastGhostLine = -100000;
    QString FLastNoteHint;
    // One ghost image per window, 5 x Zoom by Zoom pixels.
    QImage FGhostImage;
    // Results of a handle drag, committed on release.
    int32_t FDragTargetPart = 0;
    int32_t FDragTargetRow = 0;
    int32_t FDragSpan = 0;
    int32_t FDragRest = 0;
    // --- end of tool feedback ---

    // --- clipboard and selection moves (shared interface) ---
    // How a notes clip is pasted: 0 at the cursor, 1 a drag-copy, 2 into the
    // selection; the user's default paste.
    int FPasteMode = 0;
    bool FDefaultPaste = false;
    // Re-anchoring drag: the column and tick the dragged item would attach to.
    int32_t FAnchorColumn = -1;
    int32_t FAnchorTick = 0;
    // --- end of clipboard and selection moves ---

    // --- toolfb: outlines of the two-point tools ---
    // The zigzag the polyline and curve tools show between the gesture's
    // start and a point (three points for a drag to the left).
    static std::vector<QPoint> ToolZigzag(QPoint start, QPoint point);
    // The outline of a drawing tool (FToolKind 161, 200, 202 to 209) from
    // FDragOrigin to FDragPoint, with the canvas's pen and brush; false for
    // other kinds.
    bool DrawToolOutline(TQVCanvas& canvas);
    // --- end of toolfb ---

    // --- clipcmd: clipboard commands, the measures clip and the section clip ---
    // Availability of the commands (no side effects). CanCopy: while a text is
    // edited, a text selection around the caret line; else items, whole
    // measures or a play range selected.
    bool CanCopy() const;
    bool HasSelectedMeasures() const { return FMeasuresSelected; }
    bool HasSelectionFrame() const;
    bool CanPaste() const;
    bool CanPasteMeasures() const;
    bool CanPasteSection() const;
    // Copy measure, Copy composition, Paste measure and Paste composition.
    // The pastes refuse on a protected score; a damaged clip raises EQVError
    // and leaves the score, its undo stack and the selection as they were.
    void CopyMeasuresToClipboard();
    void CopySectionToClipboard();
    void PasteMeasuresFromClipboard();
    void PasteSectionFromClipboard();
    // The selection frame of the cursor's page as a picture on the clipboard.
    void CopyAsBitmap();
    // The measures clip: the whole selected measures (else the cursor's
    // column) with the measures of every part; reading inserts its columns
    // at the cursor's column in one undo step.
    void WriteMeasuresClip(TQVStream& stream);
    void ReadMeasuresClip(TQVStream& stream);
    // The section clip: the cursor's piece; reading appends it to the score
    // in one undo step.
    void WriteSectionClip(TQVStream& stream);
    void ReadSectionClip(TQVStream& stream);

private:
    void TakeClipboardFocus();
    // The command may run: a score is set and the window is no preview.
    bool ClipboardCommandAllowed() const;

public:
    // --- end of clipcmd ---

private:
    // The page measures the rulers need, in pixels at the zoom.
    struct TRulePage {
        int Width = 0, Height = 0, TopMargin = 0, BottomEdge = 0, RightEnd = 0;
        TQVMetrix Metrix = TQVMetrix::rmMM;
    };
    bool GetRulePage(TRulePage& page) const;
    void DrawRuleScale(TQVCanvas& canvas, const TRulePage& page, bool horizontal, int index, int end);
    void DrawRuleMarkers(TQVCanvas& canvas, bool horizontal);

public:
    // --- ghost: the ghost point, the note letters and the pitch preview ---
    // Where the prototype's image centres (document pixels), as the
    // note-position feedback last placed it.
    QPoint FGhostPoint;
    // The note-position feedback plays the pitch of the ghost line while a
    // dragged note crosses lines (channel, timbre, MIDI key, duration in
    // ticks, velocity, device -1, instrument 0).
    std::function<void(TQVWindow* sender, int channel, int timbre, int pitch, int duration, int velocity,
                       int device, int instrument)>
        OnPlayNote;
    // The letter of a ghost line in a string of note names (line 0 the
    // first; "CDEFGAB" when the string is short), and the MIDI key a line
    // sounds (line 0 key 60 plus the transposition), held to 0..127.
    static char GhostLineLetter(const std::string& noteNames, int line);
    static int GhostLineKey(int transposition, int line);
    // --- end of ghost ---

    // --- handles: dragging the handles of a selected item ---
    // (handledrag.cpp, handlecommit.cpp)
    // The handle being dragged (FDragHandle) holds the codes HandleAtPoint
    // answers: 1 to 8 the box handles from the top-left corner clockwise
    // (for items with two point handles 1 the first and 3 the second point),
    // 2, 3, 4 and 6 item handles (bottom, figure, end point, side), 9 and 10
    // a slur's control points or an arc's end points, 20 + i a polyline's
    // point i. The drag code written into the layout item (DragState) is the
    // renderer's: 1 the whole item, 2 to 9 the box handles 1 to 8, 10 and 11
    // the first and second defining point.
    // The client rectangle a dragged layout item covers with its offsets.
    TQVPixelRect HandleDragArea(const TQVCalcItem& item) const;
    // Writes a drag code and offsets into a layout item (the code into the
    // low four bits of DragState); with invalidate the areas before and
    // after, grown by the margins (left, top, right, bottom), are repainted.
    void WriteHandleDrag(TQVCalcItem& item, int code, int offsetX, int offsetY, bool invalidate,
                         const TQVPixelRect& margins);
    // The snapped end of a spanning item in the measure column under the
    // mouse: FDragSpan (ticks from the item's start, toTicks counted from its
    // own tick) and FDragRest; answers the client x reached, or false when no
    // column of the item's system holds the mouse. nearestNote starts the
    // walk at the nearest note or rest; shift (eighths) moves every tick's x.
    bool SnapHandleToTick(const TQVCalcItem& item, int ownTick, bool nearestNote, int shift, int& reached);
    // The staves of a piece in order (the first part's, then the next...).
    static std::vector<TQVStaff*> PieceStaves(const TQVPiece& piece);
    // Joins or splits the bar lines from a staff down to FDragTargetRow.
    void ConnectBarLines(TQVStaff* start);
    // The stem length change of a dragged stem by uy whole units.
    void DragStemLength(const TQVCalcItem& stem, int uy, TQVViewStyle vs);
    // --- end of handles ---

    // --- dragsel: drag outlines and the drop of a dragged selection ---
    // The guides of a selection drag are on the back buffer (drawn an odd
    // number of times); the drag feedback only erases them once the button
    // is up.
    bool FDragGuidesShown = false;
    // What the last DrawDragFeedback drew, in order, in client pixels: 'C'
    // the crosshair (X1 its vertical line's x, Y1 its horizontal line's y),
    // 'L' a guide line from (X1, Y1) to its arrow's tip (X2, Y2).
    struct TDragGuide {
        char What = 0;
        int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    };
    std::vector<TDragGuide> FDragGuideTrace;
    // The selected layout entries, measure-level and page objects, bar lines
    // and measure areas left out (FSelCount counts a note twice).
    int CountSelectedEntries() const;

private:
    // The drag's clamp pass: FDragEndPoint kept so that every dragged symbol
    // stays in its zone; true when a note is selected (only notes move).
    bool ClampDragEndPoint();
    // The offsets written into the dragged layout items and the areas
    // invalidated.
    void StoreDragOffsets(bool notesMode);
    // The crosshair and anchor guides of one selected layout item.
    void DrawAnchorLine(TQVCanvas& canvas, TQVCalcItem& entry, bool& crosshair);
    // --- end of dragsel ---

    // Plug-in interface
public:
    TIQVWindow& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVWindow FPluginWrapper{this};
};

} // namespace qv
