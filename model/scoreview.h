// What the score model reads of a window that shows a score: the editing
// cursor, zoom and tempo, the play state that playback threads share, and the
// repaint requests. The score window control derives from this class; the
// model and its tests use it without any widget.
#pragma once

#include "model/routines.h"
#include "model/scoretables.h"
#include "platform/base/streams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qv {

class TQVItem;
class TQVPiece;
class TQVScore;
class TQVVoice;
struct TQVCalcItem;

// What a window shows pages for: editing, print preview, printing, a
// viewer, picture export, real-time recording, a plain view.
enum class TQVWindowStyle : uint8_t { wsNormal, wsPreview, wsPrint, wsView, wsExport, wsRealTime, wsSimple };
// How items are coloured: their own colours, the active voice alone in its
// colours (the rest grey), every voice in a colour of its own.
enum class TQVDataStyle : uint8_t { dsNormal, dsActiveVoice, dsColorVoices, dsColorActive };

// A short MIDI message sent while playing: status, two data bytes, device,
// instrument and a show flag.
using TECOnPlayShortEvent =
    std::function<void(void* sender, uint8_t message, uint8_t data1, uint8_t data2, int device, int instrument,
                       bool show)>;
// A long MIDI message sent while playing (system exclusive, raw messages):
// its bytes, device and instrument.
using TECOnPlayLongEvent =
    std::function<void(void* sender, const uint8_t* data, int length, int device, int instrument)>;

// A window bookmark: the cursor position it holds, the low 16 bits of each
// cursor field.
struct TQVBookmark {
    bool Set = false;
    uint16_t Page = 0, Piece = 0, Part = 0, Measure = 0, Staff = 0, Voice = 0, Tick = 0;
    // The bookmark's box on the vertical ruler: x inside the strip, y in
    // document pixels.
    struct {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
    } Marker;
};

// The ruler settings of a window; the window draws its rulers from them.
class TQVRule {
public:
    virtual ~TQVRule() = default;
    bool Visible() const { return FVisible; }
    // Shows or hides the window's rulers.
    virtual void SetVisible(bool visible) {
        if (visible == FVisible) return;
        FVisible = visible;
        if (OnChange) OnChange();
    }
    // The thickness of both ruler strips in pixels.
    int Width() const { return FWidth; }
    void SetWidth(int width) {
        if (width == FWidth) return;
        FWidth = width;
        if (OnChange) OnChange();
    }
    // Called after a change (the window repaints).
    std::function<void()> OnChange;

private:
    bool FVisible = true;
    int FWidth = 24;
};

class TQVScoreView {
public:
    TQVScoreView() = default;
    TQVScoreView(const TQVScoreView&) = delete;
    TQVScoreView& operator=(const TQVScoreView&) = delete;
    // Unregisters the view from its score.
    virtual ~TQVScoreView();

    // The cursor: page, piece, part, measure column, staff, voice, tick in the
    // measure (128 to a quarter note) and the staff-line step.
    int32_t FCursorPage = 0;
    int32_t FCursorPiece = 0;
    int32_t FCursorPart = 0;
    int32_t FCursorMeasure = 0;
    int32_t FCursorStaff = 0;
    int32_t FCursorVoice = 0;
    int32_t FCursorTick = 0;
    int32_t FCursorLine = 60;
    // Tablature note entry: the fret and the string under the cursor.
    uint8_t FCursorFret = 0;
    int32_t FCursorString = 0;

    // Set while the score's update count is above 0; cleared by the repaint.
    bool FRepaintPending = false;
    bool FRulersPending = false;

    int32_t FZoom = 100;
    int32_t FTempoScale = 100;

    // The window's rulers; a window with rulers of its own returns them.
    virtual TQVRule& Rule() { return FRule; }
    const TQVRule& Rule() const { return const_cast<TQVScoreView*>(this)->Rule(); }

    // --- play and record state, shared with the play and record threads ---
    // The two locks live as long as the view. The play thread holds the play
    // lock for every tick and while it reports its end, the record thread the
    // record lock while it writes the record position and the held notes.
    // The two are never taken together.
    std::recursive_mutex FPlayLock;
    std::recursive_mutex FRecordLock;
    // A play (record) thread runs; the main thread clears the flag to ask it
    // to end, the play thread clears it itself at the end of the score.
    std::atomic<bool> FPlaying{false};
    std::atomic<bool> FRecording{false};
    // Set by the layout while it lays the score out: the window does not
    // repaint itself at once, and the end of playback stays silent.
    std::atomic<bool> FUpdateLocked{false};
    // The play position (piece, play-order entry or measure column, tick in
    // the measure), under the play lock while playing.
    int32_t FPlayPiece = 0;
    int32_t FPlayMeasure = 0;
    int32_t FPlayTick = 0;
    // The tick the window shows as the play position (of the last sounded
    // event), and the due time of the next tick in the clock's milliseconds.
    int32_t FShownTick = 0;
    double FNextDue = 0;
    // Milliseconds per tick and the tempo (quarters per minute) they were
    // taken from; the transposition in semitones.
    double FMsPerTick = 0;
    double FPlayTempo = 0;
    int32_t FTone = 0;
    bool FPlayMetronome = false;
    bool FConductor = false;
    bool FMetronomeSize = false;
    // Playback starts again at its end (written without the lock).
    bool FPlayRepeat = false;
    // The set of sounding notes changed: the window repaints once.
    std::atomic<bool> FPlayRepaint{false};
    // The metronome: notes, velocities, channels and programs of the first
    // and the other beats, and the click duration.
    uint8_t FFirstNote = 0, FOtherNote = 0;
    uint8_t FFirstVelocity = 127, FOtherVelocity = 100;
    uint8_t FFirstChannel = 9, FOtherChannel = 9;
    uint8_t FFirstProgram = 33, FOtherProgram = 33;
    uint8_t FMetronomeDuration = 0;
    // Recording: its milliseconds per tick, the record position and the
    // ticks counted since recording began (under the record lock).
    double FRecordMsPerTick = 0;
    int32_t FRecordMeasure = 0;
    int32_t FRecordTick = 0;
    int32_t FRecordClock = 0;
    double FRecordDue = 0;
    // Count-in of real-time recording: while set the record position and
    // clock stand still.
    uint8_t FRealTimeState = 0;
    bool FRecordRealTime = false;
    bool FRecordTrim = false;
    bool FRecordSmoothing = false;
    bool FRecordMetronome = false;
    uint8_t FRecordSplitPoint = 60;
    bool FScoreFollowing = false;
    bool FPlayRecord = false;
    // What the play or record thread keeps sounding or running, under its
    // lock: notes (type 20) and effects (22) until their note-off, with the
    // channel, key, device and instrument their note-on went out with;
    // highlighted lyrics (33); portamento marks (142) until their release;
    // tempo marks (6) and tempo terms (34, 160) through a gradual change;
    // sound items (221) while their clip plays. Remaining: the ticks left to
    // a note, an effect or a portamento mark, a tempo change's transition
    // counter (8 a tick).
    struct THeldNote {
        uint8_t Type = 0;
        uint8_t Channel = 0;
        uint8_t Key = 0;
        int32_t Device = -1;
        int32_t Instrument = 0;
        int32_t Remaining = 0;
        TQVItem* Item = nullptr;
    };
    std::vector<THeldNote> FHeldNotes;

    // The MIDI output while playing and recording.
    TECOnPlayShortEvent OnPlayShort;
    TECOnPlayLongEvent OnPlayLong;

    // Playback: stopping (the cursor goes back to where playback began unless
    // Stay) and starting it again. The layout stops a playing view before it
    // touches the records the play thread reads and starts it afterwards; a
    // headless view only keeps the flag.
    virtual void StopPlayRecord(bool stay) { FPlaying = false; }
    virtual void StartPlay() { FPlaying = true; }
    // A change that frees what the play thread reads (deleting measures)
    // holds playback first: the thread ends where it is, silently, and
    // ResumePlay starts it again from the cursor, the place a later Stop
    // returns to kept. HoldPlay answers whether the view was playing.
    virtual bool HoldPlay();
    virtual void ResumePlay() { StartPlay(); }

    // --- what the page drawing reads of the window ---
    TQVWindowStyle Style = TQVWindowStyle::wsNormal;
    TQVDataStyle DataStyle = TQVDataStyle::dsNormal;
    bool FNoteShow = false;        // note names in the heads
    bool FSpecialShow = true;      // service symbols
    bool FHideShow = false;        // hidden items drawn (in grey)
    bool FSelectionHidden = false; // no selection is shown
    bool FPlayHighlight = true;    // sounding notes in the highlight colour while playing
    uint32_t FPlayHighlightColor = 0x0000FF;
    // Navy, maroon, green, purple, blue, red, lime, yellow; drawing takes the
    // first four by the low two bits of a voice's identifier.
    uint32_t FVoiceColors[8] = {0x800000, 0x000080, 0x008000, 0x800080, 0xFF0000, 0x0000FF, 0x00FF00, 0x00FFFF};
    // The selection: per piece the selected layout items of each measure
    // column, and the selected page-level items.
    std::vector<std::unique_ptr<TQVSelPiece>> FSelPieces;
    std::vector<TQVCalcItem*> FSelObjects;
    // The handle being dragged, as the window's handle test gives it: 0
    // none, 1 to 8 the box handles from the top-left corner clockwise (and
    // item handles with those numbers), 9 and 10 a slur's control points or
    // an arc's end points, 20 + i the point i of a polyline. The drag code a
    // layout item shows meanwhile (DragState) is the renderer's: 1 the whole
    // item, 2 to 9 the box handles 1 to 8, 10 and 11 the defining points.
    int32_t FDragHandle = 0;
    // The measure column whose closing bar line lies within 10 units of the
    // mouse; -1 when none.
    int32_t FMouseColumnEdge = -1;
    // The selection record of a piece; nil when it has none.
    TQVSelPiece* FindSelPiece(const TQVPiece* piece) const;
    // Visits every selected layout item of a measure that shows a score
    // item, piece by piece and measure by measure.
    // The layout item is a parameter: this header only declares it.
    template <class Visit, class Calc = TQVCalcItem> void ForEachSelectedMeasureItem(Visit&& visit) const {
        for (const auto& record : FSelPieces) {
            if (!record) continue;
            for (int m = 0; m < record->MeasureCount(); ++m) {
                const std::vector<Calc*>* list = std::as_const(*record).MeasureList(m);
                if (!list) continue;
                for (const Calc* calc : *list)
                    if (calc && calc->Item) visit(*calc);
            }
        }
    }

    TQVScore* Score() const { return FScore; }
    // Moves the view from its old score to the new one.
    virtual void SetScore(TQVScore* score);
    // Stores the score reference only (used by the score's view registration).
    void StoreScore(TQVScore* score) { FScore = score; }

    // Repaints the page area now or, inside an update batch, notes it.
    virtual void InvalidateView();
    virtual void InvalidateRulers();
    virtual void InvalidateAddState() {}
    virtual void UpdateScrollBars() {}
    // After every pagination: the page count, geometry and placement.
    virtual void UpdatePages() {}
    // The window's timer step; nothing while the score's update count is above 0.
    virtual void TimerStep() {}
    // Cursor and caret services the model calls; a headless view only keeps
    // the cursor values.
    virtual void SetCursorPosition(int page, int piece, int part, int measure, int staff, int voice, int tick,
                                   int line);
    // Scrolls the cursor into view (top >= 1: a document y to show at the top).
    // The cursor's piece, part, staff and voice as the editing operations
    // move it onto what they made; the window clamps, redraws the caret and
    // lays out where its view style asks for it. A headless view sets the
    // field.
    virtual void SetCursorPiece(int index) { FCursorPiece = index; }
    virtual void SetCursorPart(int index) { FCursorPart = index; }
    virtual void SetCursorStaff(int index) { FCursorStaff = index; }
    virtual void SetCursorVoice(int index) { FCursorVoice = index; }
    virtual void ScrollCursorIntoView(int top, bool pageFlip) {}
    virtual void SetCursorShown(bool shown) {}
    // Clamps the cursor into the score and turns to its page (the second
    // argument has no effect).
    virtual void ValidateCursor(bool keepPiecePage, bool unused = false) {}
    virtual void UpdateRuleMarkers() {}
    virtual void UpdateStatusButtons() {}
    virtual void DoActiveChanged(TQVVoice* voice) {}
    virtual void ClearMouseLocation() {}
    // Clears the selection; resetRange also empties the play range.
    virtual void ClearSelection(bool resetRange) {}
    // Adds a layout item (and the layout items chained from it) to the
    // selection; the layout calls it with repaint false to keep a selection
    // through a relayout.
    virtual void SelectItem(TQVCalcItem* item, bool repaint) {}
    // The Select symbols commands: the window clears its selection and
    // selects the laid-out items of a scope (0..9), or the page objects of
    // every laid-out page (AllPages) or of the cursor's page. A headless
    // view selects nothing.
    virtual void SelectByScope(int scope) {}
    virtual void SelectAllObjects(bool allPages) {}
    // The selected items of the modify commands by target flags (1 the score
    // items of the selected measure-level entries, only the notes when a note
    // is among them; 2 the selected page objects when no note was found; 4
    // the notes of the cursor's voice in the selected range and 8 those at
    // the cursor tick, each only while the list is empty), appended to List;
    // MinPage is lowered to the smallest page showing one. A headless view
    // finds nothing.
    virtual void GetSelectedItems(std::vector<TQVItem*>& list, int& minPage, int flags) {}
    virtual void GetSelectedCalcItems(std::vector<TQVCalcItem*>& list, int& minPage, int flags) {}
    // The accidental in force at the cursor for a step (0..6) of an octave:
    // -2..2; 0 in a headless view.
    virtual int GetAccidentalAtCursor(int octave, int step) { return 0; }
    // Whether a selected item has a type from TypeFrom to TypeTo.
    virtual bool SelectionHasType(int typeFrom, int typeTo) { return false; }
    // Marks the selected items so that the next layout selects them again.
    virtual void StoreSelection() {}
    // The staff-row number of the cursor's staff on its page; 0 headless.
    virtual int GetCursorStaffRow() const { return 0; }
    // A point of the cursor's page as an offset from the cursor's tick and
    // staff (the point itself when that is not laid out).
    virtual TQVPoint PageToCursorAnchor(TQVPoint p) const { return p; }
    // The layout is about to reuse its layout items: a view drops the
    // pointers to them it keeps.
    virtual void LayoutItemsReleased() {}
    // A measure item is about to be freed: a view drops what it keeps of it.
    virtual void ItemFreed(const TQVItem* item) { (void)item; }

    // In-place text editing: the item being edited (nil ends it) and the six
    // values of the text caret and selection.
    virtual void SetTextEditItem(TQVItem* item) { FTextEditItem = item; }
    TQVItem* TextEditItem() const { return FTextEditItem; }
    // The edited item is being freed: editing ends without touching it.
    void ForgetTextEditItem(const TQVItem* item) {
        if (item && item == FTextEditItem) FTextEditItem = nullptr;
    }
    int32_t FTextEditValues[6] = {0, 0, 0, 0, 0, 0};
    void ReadTextEditValue(int index, TQVStream& s) { FTextEditValues[index] = s.ReadI32(); }
    // The six values in order: caret line and character, selection start
    // character and line, selection end character and line (lines and
    // characters counted from 0).
    struct TTextSelection {
        int32_t StartLine = 0, StartChar = 0, EndLine = 0, EndChar = 0;
        // Empty unless the start comes before the end.
        bool Empty() const { return StartLine > EndLine || (StartLine == EndLine && StartChar >= EndChar); }
    };
    TTextSelection TextSelection() const {
        return {FTextEditValues[3], FTextEditValues[2], FTextEditValues[5], FTextEditValues[4]};
    }

    // The ten bookmarks (0..9); any other index does nothing. SetBookmark
    // stores the cursor (a window also places the ruler box); GotoBookmark
    // moves the cursor to the stored place, set or not, keeping the line.
    bool IsBookmarkSet(int index) const { return index >= 0 && index <= 9 && FBookmarks[index].Set; }
    virtual void SetBookmark(int index);
    virtual void GotoBookmark(int index);
    TQVBookmark FBookmarks[10];

    // Index within its piece of the system that holds the cursor's measure
    // column; 0 when nothing is laid out.
    virtual int GetCursorSystemIndex() const { return 0; }
    // The key-signature mark (type 3) in force for a part (-1: the cursor's)
    // at a tick (-1: the cursor's) of a measure column (-1: the cursor's) of
    // the cursor's piece; nil when there is none.
    virtual TQVItem* GetKeySignatureAtCursor(int partIndex, int columnIndex, int tick);
    // The clamped setters of the window (zoom 25..975 percent).
    virtual void SetZoom(int32_t value);
    virtual void SetTempoScale(int32_t percent);

    // Read 4 bytes straight from a stream into the field: no clamping, no
    // repaint, no event (the undo replay restores the cursor so).
    void ReadCursorPage(TQVStream& s) { FCursorPage = s.ReadI32(); }
    void ReadCursorPiece(TQVStream& s) { FCursorPiece = s.ReadI32(); }
    void ReadCursorPart(TQVStream& s) { FCursorPart = s.ReadI32(); }
    void ReadCursorMeasure(TQVStream& s) { FCursorMeasure = s.ReadI32(); }
    void ReadCursorStaff(TQVStream& s) { FCursorStaff = s.ReadI32(); }
    void ReadCursorVoice(TQVStream& s) { FCursorVoice = s.ReadI32(); }
    void ReadCursorTick(TQVStream& s) { FCursorTick = s.ReadI32(); }
    // Zoom and tempo scale are kept to 25..975 and 10..1000 percent.
    void ReadZoom(TQVStream& s);
    void ReadTempoScale(TQVStream& s);

protected:
    // The actual repaints; a headless view has nothing to paint.
    virtual void RepaintView() {}
    virtual void RepaintRulers() {}

private:
    TQVScore* FScore = nullptr;
    TQVItem* FTextEditItem = nullptr;
    TQVRule FRule;
};

} // namespace qv
