// The piano-roll lane: layout of the played spans, the keyboard and roll,
// selection, drags, insertion clicks and the play-timing commands.
#include "editor/document/lanes/pianorolllane.h"

#include "editing/editframe.h"
#include "editing/editing.h"
#include "model/bend.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {

// Ranges the buttons keep: an effect's position and length, a note's play
// length and play offset.
constexpr int MaxEffectPosition = 512;
// Only Shorten applies this floor; Lengthen and a drag of the end accept lengths down to 0.
constexpr int MinEffectLength = 8;
constexpr int MaxEffectLength = 256;
// The largest value the unsigned 16-bit PlayLength field holds.
constexpr int MaxPlayLength = 65535;
// The limits of the signed 16-bit PlayShift field, so that narrowing a stepped or dragged value
// cannot wrap.
constexpr int MinPlayShift = -32768;
constexpr int MaxPlayShift = 32767;
// Accidental code of an effect spelt on a black key.
constexpr uint8_t SharpAccidental = 52;
// Width of the zone at each end of a played bar that resizes or shifts it, in screen pixels and
// therefore the same at every zoom.
constexpr int GripPixels = 4;

// Band colours of the roll, indexed by octave number from 0 to 8; the painter clamps the index.
constexpr uint32_t OctaveColours[9] = {0xEAEAFF, 0xEAFFFF, 0xEAFFED, 0xFFFFEA, 0xFFFFFF,
                                       0xFFEAEB, 0xFFEAFF, 0xECEAFF, 0xEAFAFF};
// Indexed by key modulo 12, with 0 for C.
constexpr bool BlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
// A black key takes the step of the white key below it, so 1 gives step 0 just as 0 does; the
// accidental is kept apart from the step.
constexpr int StepOfKey[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

// Reads through e.Item, which InsertNoteEntry has checked before it makes an entry. The result is
// null when the item is not a note.
TQVNote* NoteOf(const TQVPlaybackEditor::TNoteEntry& e) { return dynamic_cast<TQVNote*>(e.Item->Item); }
// A grace note is recognised by its owner alone; null means an ordinary note.
const TQVVorschlag* GraceGroupOf(const TQVNote* note) {
    return note ? dynamic_cast<const TQVVorschlag*>(note->Owner()) : nullptr;
}
// In ticks from the start of the measure, not from the note; ApplyPlayTiming adds it to the
// measure's left edge.
int EffectStart(const TQVEffect& e) { return e.Data().I16(EffectRec::Start); }
int EffectLength(const TQVEffect& e) { return e.Data().I16(EffectRec::Length); }

} // namespace

TQVPlaybackEditor::TQVPlaybackEditor(QWidget* parent) : TQVNoteLane(parent) {
    FScrollTop = 33;
    FContentHeight = 59 * FNoteHeight;
    // The width of the keyboard panel alone, which is also what Recalculate arrives at without
    // measures.
    FContentWidth = 2 * FPanelWidth;
}

// The names are read one character per white key in the order C, D, E, F, G, A, H. Only the panel
// shows them, so the roll is not repainted.
void TQVPlaybackEditor::SetNoteNames(const std::string& names) {
    if (names == FNoteNames) return;
    FNoteNames = names;
    if (parentWidget()) InvalidateLaneRect(QRect(0, 0, PanelPixels(), height()));
}

// A positive duration turns on insertion: presses then insert instead of selecting, and moves show
// the ghost. Zero or less returns to selecting and dragging.
void TQVPlaybackEditor::SetInsertDuration(int ticks) {
    if (ticks == FInsertDuration) return;
    HideFeedback();
    FInsertDuration = ticks;
    // Shows the ghost under the pointer at once rather than at the next mouse move.
    if (ticks > 0) ShowGhost(mapFromGlobal(QCursor::pos()));
}

// An effect is placed by its own key, a note by its play key, and 60 stands in when the item is no
// note. Clamping puts keys beyond the keyboard on its outermost row instead of outside the
// content.
int TQVPlaybackEditor::EntryKey(const TNoteEntry& e) const {
    const int key = e.Effect ? e.Effect->Data().U8(EffectRec::Key) : (NoteOf(e) ? NoteOf(e)->PlayKey : 60);
    return std::clamp(key, LowestKey, HighestKey);
}

// --- filling and layout --------------------------------------------------------------

void TQVPlaybackEditor::Clear() {
    // A drag works on the active entry, and ClearEntries sets that index to -1, so the drag mode
    // has to go with it.
    FDragMode = TDrag::None;
    ClearEntries();
}

// Measures must arrive in score order without gaps and before their notes: InsertNoteEntry finds a
// note's measure by subtracting the first measure's index. With a first index of 5, a note in
// measure 7 gets slot 2.
void TQVPlaybackEditor::AddMeasure(TQVMeasure* measure) {
    if (!measure) return;
    TMeasureEntry entry;
    entry.Measure = measure;
    FMeasures.push_back(entry);
    RequestRecalculate();
    InvalidateLane();
}

void TQVPlaybackEditor::AddNote(TQVCalcItem* item) {
    const int at = InsertNoteEntry(item);
    if (at < 0) return;
    RequestRecalculate();
    InvalidateLane();
    if (!AtCursor(at)) return;
    // The window's cursor already stands on this note. With FSyncing set, SetActiveIndex changes
    // only the lane and leaves the window's cursor and selection as they are.
    FSyncing = true;
    SetActiveIndex(at);
    FSyncing = false;
}

// Works in unscaled content units, one per tick horizontally, with y growing downwards. The
// measures are placed first because every entry is positioned from the left edge of its measure.
void TQVPlaybackEditor::Recalculate() {
    FContentHeight = 59 * FNoteHeight;
    int x = 2 * FPanelWidth;
    for (TMeasureEntry& m : FMeasures) {
        const TQVColumnLayout* layout = m.Measure->FColumnLayout;
        // A measure without a layout takes no width, and the next one follows directly on the one
        // before.
        if (!layout) continue;
        m.Rect = {x, 0, x + layout->Length, 0};
        // Reset here because the entry loop below overwrites it with each entry of the measure,
        // which leaves the highest index. Loops that walk back from LastEntry stop at the first
        // entry of another measure.
        m.LastEntry = -1;
        // The beat count is the high byte: 0x0304 gives 3.
        m.Beats = layout->TimeSignature >> 8;
        x += layout->Length;
    }
    FContentWidth = x;
    const int rowH = RowHeight();
    const int third = FNoteHeight / 3;
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
        TNoteEntry& e = FEntries[i];
        // An entry outside the filled measures keeps its old rectangles and is in no measure's
        // LastEntry walk.
        if (e.MeasureIndex < 0 || e.MeasureIndex >= static_cast<int>(FMeasures.size())) continue;
        TMeasureEntry& m = FMeasures[e.MeasureIndex];
        m.LastEntry = i;
        const int left = m.Rect.Left + 1;
        const int bottom = RowBottom(EntryKey(e));
        const int top = bottom - rowH;
        const TQVNote* note = NoteOf(e);
        // For effects and grace notes this zero-width rectangle serves only as the measure's
        // origin, to which ApplyPlayTiming adds their start.
        e.WrittenRect = {left, top, left, top + third};
        e.SpanRect = {left, top, left, bottom + 1};
        e.PlayedRect = e.SpanRect;
        // A plain note shows two bars in its row: the written length in the upper third and the
        // played span below it.
        if (!e.Effect && note && !GraceGroupOf(note)) {
            const int start = left + note->Position();
            e.WrittenRect = {start, top, start + note->Length(), top + third};
            e.PlayedRect = {start, top + third + 1, start, bottom + 1};
        }
        ApplyPlayTiming(e);
    }
    UpdateScrollBars();
}

// Sets only the horizontal edges; WrittenRect and the rows must have been set by Recalculate.
// SpanRect ends up covering whatever is drawn for the entry, which hit tests and repaints rely on.
void TQVPlaybackEditor::ApplyPlayTiming(TNoteEntry& e) const {
    const TQVNote* note = NoteOf(e);
    if (!note) return;
    if (e.Effect) {
        e.SpanRect.Left = e.WrittenRect.Left + EffectStart(*e.Effect);
        e.SpanRect.Right = e.SpanRect.Left + EffectLength(*e.Effect);
        e.PlayedRect = e.SpanRect;
        return;
    }
    const int offset = note->Data().I16(NoteRec::PlayShift);
    // 0 stands for no play length of its own.
    const int playLength = note->Data().U16(NoteRec::PlayLength);
    if (const TQVVorschlag* group = GraceGroupOf(note)) {
        const int groupLength = group->Data().U16(GraceRec::Duration);
        e.SpanRect.Left = e.WrittenRect.Left + group->Position() + offset;
        // The first value that is not 0 wins: the play length, the group's duration, then the
        // note's length. The end counts from the shifted start, so an offset moves the whole bar.
        e.SpanRect.Right = e.SpanRect.Left + (playLength ? playLength : groupLength ? groupLength : note->Length());
        e.PlayedRect = e.SpanRect;
        return;
    }
    const int start = e.WrittenRect.Left;
    e.PlayedRect.Left = start + offset;
    // Here the end counts from the written start, so an offset moves only the left edge. A note at
    // 100 with length 64, offset -8 and play length 32 is played from 92 to 132; with play length
    // 0 it ends at 164.
    e.PlayedRect.Right = playLength ? start + playLength : e.WrittenRect.Right;
    // The union of both bars: in the example above 92 to 164, although the played bar ends at 132.
    e.SpanRect.Left = std::min(start, e.PlayedRect.Left);
    e.SpanRect.Right = std::max(e.WrittenRect.Right, e.PlayedRect.Right);
}

// --- selection and following ---------------------------------------------------------

void TQVPlaybackEditor::InvalidateEntry(int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) return;
    // The margin of two pixels also covers the outline and rounding under zoom. The rectangle is
    // the current one, so an entry that is about to move has to be invalidated before its span
    // changes.
    InvalidateLaneRect(LaneToClient(FEntries[index].SpanRect).adjusted(-2, -2, 2, 2));
}

// First moves the mark within the lane, then carries cursor and selection over to the window. The
// second part also runs when the index has not changed, and is left out while FSyncing is set.
void TQVPlaybackEditor::SetActiveIndex(int index) {
    const int count = static_cast<int>(FEntries.size());
    if (index != FActiveIndex) {
        if (FActiveIndex >= 0 && FActiveIndex < count) {
            // The entry active before loses its mark, so callers that extend a selection have to
            // set it again afterwards.
            FEntries[FActiveIndex].Selected = false;
            InvalidateEntry(FActiveIndex);
        }
        // An index out of range leaves no entry active.
        FActiveIndex = index >= 0 && index < count ? index : -1;
        if (FActiveIndex >= 0) {
            FActiveMeasure = FEntries[index].MeasureIndex;
            FEntries[index].Selected = true;
            InvalidateEntry(index);
        }
    }
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window || FActiveIndex < 0) return;
    ScrollToActive();
    const TNoteEntry& e = FEntries[FActiveIndex];
    // SyncToCursor and SyncSelection return at once while this is set, so a notification from the
    // window cannot change the active entry in the middle of this update.
    FSyncing = true;
    window->SetCursorMeasure(e.Item->Item->GetMeasure()->Index());
    window->SetCursorTick(LaneEntryPosition(e));
    window->ValidateCursor(false);
    window->ClearSelection(true);
    window->SelectItem(e.Item, true);
    FSyncing = false;
}

// Moves the bars only when the target is out of view. The active entry takes precedence; the
// active measure is followed only when there is none.
void TQVPlaybackEditor::ScrollToActive() {
    QScrollBar* h = HorzBar();
    QScrollBar* v = VertBar();
    const int pw2 = PanelPixels();
    if (FActiveIndex >= 0 && FActiveIndex < static_cast<int>(FEntries.size())) {
        const TQVLaneRect& r = FEntries[FActiveIndex].SpanRect;
        // An entry without height has not been given its row by Recalculate yet, so there is no
        // place to scroll to.
        if (r.Bottom == r.Top) return;
        // The keyboard covers the left of the view, so an entry counts as visible only from the
        // panel's right edge on.
        const int left = Scaled(r.Left) - pw2;
        const int right = Scaled(r.Right);
        // The left edge is tested first and so wins for an entry wider than the view. With its
        // edge at 500, a panel of 60 pixels and the bar at 460, 440 lies too far left and the bar
        // goes to 424.
        if (left < h->value())
            ScrollBarTo(h, std::max(0, left - 16));
        else if (right > h->value() + h->pageStep())
            ScrollBarTo(h, right + 16 - h->pageStep());
        const int top = Scaled(r.Top);
        const int bottom = Scaled(r.Bottom);
        if (top < v->value())
            ScrollBarTo(v, std::max(0, top - RowHeight()));
        else if (bottom > v->value() + v->pageStep())
            ScrollBarTo(v, bottom + RowHeight() - v->pageStep());
        return;
    }
    if (FActiveMeasure < 0 || FActiveMeasure >= static_cast<int>(FMeasures.size())) return;
    const TQVLaneRect& r = FMeasures[FActiveMeasure].Rect;
    if (Scaled(r.Left) - pw2 < h->value())
        ScrollBarTo(h, Scaled(r.Left) - pw2);
    else if (Scaled(r.Right) > h->value() + h->pageStep())
        ScrollBarTo(h, Scaled(r.Right) - h->pageStep());
}

// --- painting ------------------------------------------------------------------------

void TQVPlaybackEditor::PaintKeyboard(QPainter& p) {
    // Half of the keyboard: black keys fill the left half, the letters stand in the right one, and
    // the roll begins at twice this width.
    const int pw = Scaled(FPanelWidth);
    const int sy = VertBar()->value();
    const int width = LaneArea().width();
    // White keys from A0 upwards: C, E, F, H one NoteHeight, D, G, A four
    // thirds; A0 and H0 one NoteHeight.
    static constexpr int WhiteKeys[7] = {0, 2, 4, 5, 7, 9, 11};
    QFont letters("Arial");
    letters.setPointSizeF(std::max(1.0, FZoom * 8 / 100.0));
    QFont octaves("Arial");
    octaves.setPointSizeF(std::max(1.0, FZoom * 6 / 100.0));
    // The white keys are stacked from the bottom of the content upwards; each key's top becomes
    // the next one's bottom.
    int bottom = FContentHeight;
    for (int key = LowestKey; key <= HighestKey; ++key) {
        const int pc = key % 12;
        if (BlackKey[pc]) continue;
        const int index = static_cast<int>(std::find(std::begin(WhiteKeys), std::end(WhiteKeys), pc) - WhiteKeys);
        // This makes an octave of white keys as high as its twelve semitone rows. With a note
        // height of 12, four keys of 12 and three of 16 give 96, the same as twelve rows of 8.
        // Heights not divisible by three would let keys and rows drift apart.
        const bool tall = key > 23 && key < HighestKey && (index == 1 || index == 4 || index == 5);
        const int h = tall ? FNoteHeight * 4 / 3 : FNoteHeight;
        const int top = bottom - h;
        // The height is the difference of two scaled edges, not a scaled height, so neighbouring
        // bands meet without gaps at any zoom.
        const QRect band(0, Scaled(top) - sy, width, Scaled(bottom) - Scaled(top));
        // The band across the roll in the octave's colour.
        const int octave = key / 12 - 1;
        // Key 60 gives octave 4.
        p.fillRect(band.adjusted(2 * pw, 0, 0, 0), LaneColor(OctaveColours[std::clamp(octave, 0, 8)]));
        const QRect keyRect(0, band.top(), 2 * pw - 1, band.height());
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRoundedRect(keyRect, 2, 2);
        p.setPen(Qt::gray);
        p.drawLine(keyRect.right() - 1, keyRect.top() + 1, keyRect.right() - 1, keyRect.bottom() - 1);
        p.setPen(Qt::black);
        p.setFont(letters);
        // A name string with fewer than seven characters leaves the remaining keys without a
        // letter.
        if (index < static_cast<int>(FNoteNames.size()))
            p.drawText(QRect(pw, band.top(), pw, band.height()), Qt::AlignCenter, QString(QChar(FNoteNames[index])));
        if (pc == 0 && key < HighestKey) {
            p.setFont(octaves);
            p.drawText(QRect(2, band.top(), pw, band.height() - 1), Qt::AlignBottom | Qt::AlignLeft,
                       QString::number(octave));
        }
        bottom = top;
    }
    // Semitone rows and the black keys over the white ones.
    p.setPen(LaneColor(0xC0C0C0));
    // One step beyond the highest key, to draw the upper edge of its row.
    for (int key = LowestKey; key <= HighestKey + 1; ++key) {
        const int y = Scaled(RowBottom(key)) - sy;
        p.drawLine(2 * pw, y, width, y);
    }
    // A second pass, because black keys painted along with the white ones would be covered by the
    // next white key.
    for (int key = LowestKey; key <= HighestKey; ++key) {
        if (!BlackKey[key % 12]) continue;
        const int y0 = Scaled(RowBottom(key) - RowHeight()) - sy;
        const int y1 = Scaled(RowBottom(key)) - sy;
        p.fillRect(QRect(0, y0, pw, y1 - y0), Qt::black);
        p.setPen(LaneColor(0xC0C0C0));
        p.drawLine(1, y0 + 1, pw - 3, y0 + 1);
    }
}

// The keyboard also paints the coloured bands of the roll, so it has to come before the entries.
void TQVPlaybackEditor::PaintLane(QPainter& p, const QRect& clip) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(clip, Qt::white);
    PaintKeyboard(p);
    PaintEntries(p, clip);
}

void TQVPlaybackEditor::PaintEntries(QPainter& p, const QRect& clip) {
    const int left = PanelPixels();
    const QRect area = LaneArea();
    // Keeps bars that are scrolled partly under the keyboard from being drawn over it.
    p.setClipRect(QRect(QPoint(left, 0), area.bottomRight()).intersected(clip));
    const int sx = HorzBar()->value();
    const int sy = VertBar()->value();
    const int roll = Scaled(FContentHeight) - sy;
    // The binary searches depend on the measures lying from left to right in list order, as
    // Recalculate places them. Only measures that touch the view are visited.
    auto first = std::lower_bound(FMeasures.begin(), FMeasures.end(), sx + left,
                                  [&](const TMeasureEntry& m, int x) { return Scaled(m.Rect.Right) < x; });
    auto last = std::upper_bound(first, FMeasures.end(), sx + area.width(),
                                 [&](int x, const TMeasureEntry& m) { return x < Scaled(m.Rect.Left); });
    for (auto m = first; m != last; ++m) {
        const QRect r = LaneToClient(m->Rect);
        p.setPen(LaneColor(0x808080));
        p.drawLine(r.right() + 1, -sy, r.right() + 1, roll);
        QPen dotted(LaneColor(0xC0C0C0));
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        // Lines stand only between beats: 4 beats give three lines at the quarters, and 0 or 1
        // gives none.
        for (int j = 1; j < m->Beats; ++j) {
            const int x = r.left() + r.width() * j / m->Beats;
            p.drawLine(x, -sy, x, roll);
        }
    }
    const bool focus = FFocused;
    for (auto m = first; m != last; ++m) {
        const int mi = static_cast<int>(m - FMeasures.begin());
        // Walks the entries of one measure from the last back to the first, instead of testing
        // every entry of the lane.
        for (int i = m->LastEntry; i >= 0 && FEntries[i].MeasureIndex == mi; --i) {
            const TNoteEntry& e = FEntries[i];
            const QRect span = LaneToClient(e.SpanRect);
            if (!span.intersects(clip)) continue;
            const bool marked = InSelection(i);
            const QColor red = focus ? QColor(Qt::red) : QColor(Qt::gray);
            auto fill = [&](const QRect& r, QColor c) {
                p.fillRect(r, c);
                p.setPen(Qt::black);
                p.drawLine(r.left(), r.top(), r.left(), r.bottom());
                p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            };
            // Effects and grace notes have no written bar, so they are drawn as one bar over the
            // full row.
            const bool plain = !e.Effect && !GraceGroupOf(NoteOf(e));
            if (plain) {
                fill(LaneToClient(e.WrittenRect), marked ? red : QColor(Qt::blue));
                fill(LaneToClient(e.PlayedRect), marked ? red : QColor(0, 128, 0));
            } else {
                fill(span, marked ? red : QColor(0, 128, 0));
            }
            // The outline sets the active entry apart from others that are only marked; below 50
            // percent zoom it is left out.
            if (i == FActiveIndex && FZoom >= 50) {
                p.setPen(Qt::black);
                p.setBrush(Qt::NoBrush);
                p.drawRect(span.adjusted(0, 0, -1, -1));
            }
        }
    }
    QFont numbers("Arial", 8);
    p.setFont(numbers);
    p.setPen(Qt::black);
    const int ascent = QFontMetrics(numbers).ascent();
    // A pass of its own at the end, so that no entry covers a measure number.
    for (auto m = first; m != last; ++m)
        if (const TQVColumnLayout* layout = m->Measure->FColumnLayout)
            p.drawText(LaneToClient(m->Rect).left() + 1, ascent, QString::number(layout->MeasureNumber));
}

// --- edits ---------------------------------------------------------------------------

void TQVPlaybackEditor::Refill() {
    // Fill resets the active index, so it is kept here and set again by number. Callers that
    // remove entries therefore first set FActiveIndex to the entry that should be active
    // afterwards.
    const int active = FActiveIndex;
    FSyncing = true;
    Fill(FScore);
    FSyncing = false;
    if (active >= 0 && active < static_cast<int>(FEntries.size())) {
        FSyncing = true;
        SetActiveIndex(active);
        FSyncing = false;
    }
}

// Applies one edit to every marked entry and the active one as a single undo step. The edit gets
// the entry and a callback that saves its measure; it has to call that before its first write and
// return whether it changed anything.
template <class Edit> void TQVPlaybackEditor::EditSelection(uint8_t undoKind, Edit&& edit) {
    TQVWindow* window = LaneWindow(FScore);
    if (!FScore || !window) return;
    bool changed = false;
    {
        TQVEditFrame frame(*FScore, undoKind);
        if (frame.Refused()) return;
        for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
            if (!InSelection(i)) continue;
            TQVMeasure* measure = FEntries[i].Item->Item->GetMeasure();
            if (edit(FEntries[i], [&] { frame.Save(measure); })) changed = true;
        }
        // Leaves without Finish when every entry refused the change, and the lane is not refilled
        // either.
        if (!changed) return;
        frame.Touched(window->FCursorPage);
        WhileSyncing([&] { frame.Finish(); });
    }
    // Comes after the frame's scope, since the entries have to be rebuilt from the score as Finish
    // leaves it.
    Refill();
}

namespace {

// A note's play length one tick longer or shorter, kept 0 (the actual
// length) when it comes back to the reference.
bool StepPlayLength(TQVNote& note, int step, const std::function<void()>& save) {
    const TQVVorschlag* group = GraceGroupOf(&note);
    const int groupLength = group ? group->Data().U16(GraceRec::Duration) : 0;
    // A grace note without a play length sounds for its group's duration, so that is the reference
    // when it is not 0, as in ApplyPlayTiming.
    const int ref = groupLength ? groupLength : note.Length();
    const int current = note.Data().U16(NoteRec::PlayLength);
    // With a length of 64, a stored 0 steps up to 65; stepping down again gives 64, which is
    // stored as 0, so the note follows its written length once more.
    int next = current == 0 ? ref + step : current + step;
    if (next == ref) next = 0;
    // Comparing with the current value also catches a reference of 1 stepped down from a stored 0:
    // the result is 0 again and counts as no change.
    if (next < 0 || next > MaxPlayLength || next == current) return false;
    // Saved only once the change is certain, and before the write, so that the undo data holds the
    // old value.
    save();
    note.Data().SetU16(NoteRec::PlayLength, static_cast<uint16_t>(next));
    return true;
}

// Steps a signed 16-bit field. A step that would leave the range is refused, not clamped: 256 plus
// 1 with an upper limit of 256 leaves the item unsaved and unchanged.
bool StepField(TQVItem& item, size_t offset, int step, int low, int high, const std::function<void()>& save) {
    const int value = item.Data().I16(offset);
    const int next = value + step;
    if (next < low || next > high) return false;
    save();
    item.Data().SetI16(offset, static_cast<int16_t>(next));
    return true;
}

} // namespace

void TQVPlaybackEditor::Lengthen() {
    EditSelection(UndoKind::Resize, [](TNoteEntry& e, auto save) {
        // Effects change their own record, while notes go through StepPlayLength, where 0 has a
        // special meaning.
        if (e.Effect) return StepField(*e.Effect, EffectRec::Length, 1, 0, MaxEffectLength, save);
        return StepPlayLength(*NoteOf(e), 1, save);
    });
}

void TQVPlaybackEditor::Shorten() {
    EditSelection(UndoKind::Resize, [](TNoteEntry& e, auto save) {
        if (e.Effect) return StepField(*e.Effect, EffectRec::Length, -1, MinEffectLength, MaxEffectLength, save);
        return StepPlayLength(*NoteOf(e), -1, save);
    });
}

void TQVPlaybackEditor::ShiftRight() {
    EditSelection(UndoKind::PlayValues, [](TNoteEntry& e, auto save) {
        // An effect's start cannot go below 0, the start of its measure, whereas a note's offset
        // may be negative and let it sound early.
        if (e.Effect) return StepField(*e.Effect, EffectRec::Start, 1, 0, MaxEffectPosition, save);
        return StepField(*NoteOf(e), NoteRec::PlayShift, 1, MinPlayShift, MaxPlayShift, save);
    });
}

void TQVPlaybackEditor::ShiftLeft() {
    EditSelection(UndoKind::PlayValues, [](TNoteEntry& e, auto save) {
        if (e.Effect) return StepField(*e.Effect, EffectRec::Start, -1, 0, MaxEffectPosition, save);
        return StepField(*NoteOf(e), NoteRec::PlayShift, -1, MinPlayShift, MaxPlayShift, save);
    });
}

void TQVPlaybackEditor::ChangeEffectPitch(TQVEffect& effect, int semitones) {
    // Clamped to 0 to 127 first, so that all three fields below are derived from the same key.
    const int key = std::clamp(effect.Data().U8(EffectRec::Key) + semitones, 0, 127);
    // The step goes into the low four bits and the octave into the high ones. Key 61 gives step 0
    // and octave 5, hence 0x50, with the sharp set below.
    effect.Data().SetU8(EffectRec::Pitch, static_cast<uint8_t>(StepOfKey[key % 12] | (key / 12) << 4));
    effect.Data().SetU8(EffectRec::Accidental, BlackKey[key % 12] ? SharpAccidental : 0);
    effect.Data().SetU8(EffectRec::Key, static_cast<uint8_t>(key));
}

// Notes are transposed through the window's selection, effects through the lane's own marks, and
// both are meant to form one undo step.
void TQVPlaybackEditor::MovePitch(int semitones) {
    TQVWindow* window = LaneWindow(FScore);
    if (!FScore || !window || semitones == 0 || FScore->Protected()) return;
    bool notes = false, effects = false;
    // Each marked entry sets one of the two flags, depending on whether it stands for an effect or
    // a note.
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i)
        if (InSelection(i)) (FEntries[i].Effect ? effects : notes) = true;
    // The window's selected notes first (a layout drops the window's
    // selection); the effects go into the same step.
    const int undo = FScore->GetUndoCount();
    FSyncing = true;
    if (notes) EditingOf(*FScore).TransposeSelection(semitones, nullptr);
    FSyncing = false;
    if (effects) {
        // A higher undo count shows that the transposition added a step, and the effects are then
        // written into that one. Otherwise the record is null and the frame below is opened
        // without one.
        TQVUndoRecord* record = FScore->GetUndoCount() > undo ? FScore->GetUndoRecord(FScore->GetUndoCount() - 1) : nullptr;
        {
            TQVEditFrame frame(*FScore, UndoKind::Move, record);
            if (frame.Refused()) return;
            for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
                if (!InSelection(i) || !FEntries[i].Effect) continue;
                // Saves the measure before the effect in it is changed.
                frame.Save(FEntries[i].Item->Item->GetMeasure());
                ChangeEffectPitch(*FEntries[i].Effect, semitones);
            }
            if (!record) frame.Touched(window->FCursorPage);
        }
        if (record) {
            // Written into the transposition's step: lay out again here.
            TQVEditFrame end(*FScore, UndoKind::Move);
            end.Touched(window->FCursorPage);
            FSyncing = true;
            end.Finish();
            FSyncing = false;
        }
    }
    Refill();
}

void TQVPlaybackEditor::AddEffect() {
    TQVWindow* window = LaneWindow(FScore);
    if (!window || FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) return;
    TQVNote* note = NoteOf(FEntries[FActiveIndex]);
    if (!note) return;
    {
        TQVEditFrame frame(*FScore, UndoKind::InsertNote);
        if (frame.Refused()) return;
        frame.Save(note->GetMeasure());
        const TQVEffect* previous = nullptr;
        // Searched from the last child backwards, so that the new effect continues the last
        // existing one.
        for (int c = note->GetChildCount() - 1; c >= 0 && !previous; --c)
            if (note->GetChild(c)->ItemType() == itEffect) previous = static_cast<const TQVEffect*>(note->GetChild(c));
        TQVItem* item = CreateItem(itEffect, note);
        auto* effect = dynamic_cast<TQVEffect*>(item);
        if (!effect) return;
        // Starts out with the note's own pitch byte.
        effect->Data().SetU8(EffectRec::Pitch, note->Data().U8(NoteRec::Pitch));
        // Follows the previous effect without a gap and takes over its length: after one at 96
        // with length 32, the new one starts at 128 and is 32 long. The first effect starts at the
        // note's position and lasts half its duration.
        const int start = previous ? EffectStart(*previous) + EffectLength(*previous) : note->Position();
        const int length = previous ? EffectLength(*previous) : note->Duration() / 2;
        effect->Data().SetI16(EffectRec::Start, static_cast<int16_t>(start));
        effect->Data().SetI16(EffectRec::Length, static_cast<int16_t>(length));
        frame.Touched(window->FCursorPage);
        FSyncing = true;
        frame.Finish();
        FSyncing = false;
    }
    Refill();
}

// The index must be valid and belong to an effect entry, which DeleteActive checks before it calls
// this.
void TQVPlaybackEditor::DeleteEffect(int index) {
    TQVWindow* window = LaneWindow(FScore);
    TNoteEntry& e = FEntries[index];
    TQVNote* note = NoteOf(e);
    // Goes on only if the effect is still a child of this note.
    if (!window || !note || note->IndexOfChild(e.Effect) < 0) return;
    {
        TQVEditFrame frame(*FScore, UndoKind::DeleteEffect);
        if (frame.Refused()) return;
        frame.Save(note->GetMeasure());
        TQVEffect* effect = e.Effect;
        // Taken out of the note before it is deleted, so that the note keeps no pointer to it.
        note->RemoveChild(effect);
        delete effect;
        frame.Touched(window->FCursorPage);
        FSyncing = true;
        frame.Finish();
        FSyncing = false;
    }
    // The list still counts the removed effect, so its size less 2 is the last index after
    // refilling. Of 5 entries, removing index 4 activates 3, removing index 2 activates the one
    // that moves up to 2, and removing the only entry gives -1.
    FActiveIndex = std::min(index, static_cast<int>(FEntries.size()) - 2);
    Refill();
}

void TQVPlaybackEditor::DeleteActive() {
    TQVWindow* window = LaneWindow(FScore);
    if (!window || FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) return;
    if (FEntries[FActiveIndex].Effect) {
        DeleteEffect(FActiveIndex);
        return;
    }
    if (FScore->Protected()) return;
    // The entry before the deleted one becomes active; from index 0 it stays 0, and Refill drops
    // it if nothing is left.
    const int before = std::max(0, FActiveIndex - 1);
    // Deletes whatever is selected in the window, which may be more than the active note.
    window->DeleteSelection();
    FActiveIndex = before;
    Refill();
}

// --- mouse and keys ------------------------------------------------------------------

int TQVPlaybackEditor::HitTest(QPoint p) const {
    if (p.x() < PanelPixels() || !LaneArea().contains(p)) return -1;
    // Where entries overlap, the later one wins. Effects are appended after their note, so an
    // effect lying on its note can still be picked.
    for (int i = static_cast<int>(FEntries.size()) - 1; i >= 0; --i)
        if (LaneToClient(FEntries[i].SpanRect).contains(p)) return i;
    return -1;
}

// Gives the slot in the lane's measure list and the tick within that measure. FMeasures must not
// be empty, as the last measure is read without a test; both callers check this.
std::pair<int, int> TQVPlaybackEditor::InsertPlace(QPoint at) const {
    // The same shift of 4 pixels as in the vertical direction; places under the keyboard count as
    // its right edge.
    const int x = std::max(at.x() + HorzBar()->value() - 4, PanelPixels());
    int measure = 0;
    for (int m = 0; m < static_cast<int>(FMeasures.size()); ++m)
        if (Scaled(FMeasures[m].Rect.Left) <= x) measure = m;
    // To the right of the last measure the slot is one past the list, which stands for a place
    // after the end.
    if (x >= Scaled(FMeasures.back().Rect.Right)) return {static_cast<int>(FMeasures.size()), 0};
    // Turns pixels back into ticks: 90 pixels into the measure at 200 percent are 45 ticks.
    const int position = std::max(0, (x - Scaled(FMeasures[measure].Rect.Left)) * 100 / FZoom);
    // On the grid of the note value, counted from the measure's start
    // (8 ticks without one).
    const int grid = FInsertDuration > 0 ? FInsertDuration : 8;
    // Rounds down to the grid: 45 on a grid of 16 gives 32.
    return {measure, position / grid * grid};
}

void TQVPlaybackEditor::ShowGhost(QPoint at) {
    if (FInsertDuration <= 0) return;
    const int sy = VertBar()->value();
    // Height of a semitone row in pixels, two thirds of a note height under zoom. The minimum of 1
    // keeps the division below valid at small zooms. InsertClick uses the same formula, so ghost
    // and click agree on the row.
    const int rowHz = std::max(1, FNoteHeight * 2 * FZoom / 300);
    // The middle of the row under the pointer. With a row of 8 pixels, 21 falls into row 2, whose
    // middle is 16 + 4 = 20; the rectangle below then starts at 16.
    const int y = rowHz * ((at.y() + sy - 4) / rowHz) + FNoteHeight * FZoom / 300 - sy;
    // Where a click here puts the note.
    int left = std::max((at.x() & ~1) - 4, PanelPixels());
    if (!FMeasures.empty()) {
        const auto [measure, position] = InsertPlace(at);
        // Past the last measure the ghost stands at that measure's right edge.
        const int tick = measure < static_cast<int>(FMeasures.size()) ? FMeasures[measure].Rect.Left + position
                                                                       : FMeasures.back().Rect.Right;
        left = LaneToClient(TQVLaneRect{tick, 0, tick, 0}).left() + 1;
    }
    SetFeedback(QRect(left, y - rowHz / 2, Scaled(FInsertDuration), rowHz), 2);
}

void TQVPlaybackEditor::InsertClick(QPoint at) {
    if (FMeasures.empty()) return;
    const auto [measure, position] = InsertPlace(at);
    const int rowHz = std::max(1, FNoteHeight * 2 * FZoom / 300);
    // Rows count down from the highest key, so row 2 is two semitones below it.
    const int note = HighestKey - (at.y() + VertBar()->value() - 4) / rowHz;
    // The lane inserts nothing itself; the handler gets the slot from InsertPlace, which may be
    // one past the last measure.
    if (OnPlaybackNote) OnPlaybackNote(this, measure, position, note);
}

void TQVPlaybackEditor::UpdateDragFeedback() {
    if (FDragMode == TDrag::None || FActiveIndex < 0) {
        HideFeedback();
        return;
    }
    const TNoteEntry& e = FEntries[FActiveIndex];
    const QRect played = LaneToClient(e.PlayedRect);
    const QRect row = LaneToClient(e.SpanRect);
    // QRect's right and bottom lie inside the rectangle, so 1 is added to get the outer edges.
    int l = played.left(), r = played.right() + 1, top = row.top(), bottom = row.bottom() + 1;
    const int dx = FDragAt.x() - FDragStart.x();
    if (FDragMode == TDrag::Start) {
        l += dx;
        r += dx;
    } else if (FDragMode == TDrag::End) {
        // The end cannot be pulled to the left of the start.
        r = std::max(l, r + dx);
    } else {
        const int rowHz = std::max(1, Scaled(RowHeight()));
        // Integer division drops part of a row, so the frame moves only in whole rows, just as
        // CommitDrag counts them.
        const int rows = (FDragAt.y() - FDragStart.y()) / rowHz;
        top += rows * rowHz;
        bottom += rows * rowHz;
    }
    SetFeedback(QRect(QPoint(l, top), QPoint(r, bottom)));
}

void TQVPlaybackEditor::CommitDrag(QPoint at) {
    // Mode and feedback are cleared before the edit, so that no drag is left over if it throws or
    // refills the lane.
    const TDrag mode = FDragMode;
    FDragMode = TDrag::None;
    FDragging = false;
    HideFeedback();
    unsetCursor();
    if (FActiveIndex < 0 || FActiveIndex >= static_cast<int>(FEntries.size())) return;
    const int pixels = at.x() - FDragStart.x();
    // Ticks from pixels: 30 pixels at 200 percent are 15 ticks.
    const int dx = pixels * 100 / FZoom;
    // Whole rows, as the feedback moved.
    const int rows = (FDragStart.y() - at.y()) / std::max(1, Scaled(RowHeight()));
    if (mode == TDrag::Pitch) {
        // Rows were counted as start minus end, so dragging upwards gives positive semitones.
        if (rows != 0) MovePitch(rows);
        return;
    }
    const int active = FActiveIndex;
    const uint8_t kind = mode == TDrag::Start ? UndoKind::PlayValues : UndoKind::Resize;
    EditSelection(kind, [&](TNoteEntry& e, auto save) {
        // EditSelection visits every marked entry, but a drag changes only the one it began on.
        if (&e != &FEntries[active]) return false;
        if (e.Effect) {
            const size_t field = mode == TDrag::Start ? EffectRec::Start : EffectRec::Length;
            const int value = e.Effect->Data().I16(field);
            int next = mode == TDrag::Start ? std::clamp(value + dx, 0, MaxEffectPosition)
                                            : (value + pixels <= 0 ? 0 : std::clamp(value + dx, 0, MaxEffectLength));
            if (next == value) return false;
            save();
            e.Effect->Data().SetI16(field, static_cast<int16_t>(next));
            return true;
        }
        TQVNote& note = *NoteOf(e);
        if (mode == TDrag::Start) {
            const int value = note.Data().I16(NoteRec::PlayShift);
            const int next = std::clamp(value + dx, MinPlayShift, MaxPlayShift);
            if (next == value) return false;
            save();
            note.Data().SetI16(NoteRec::PlayShift, static_cast<int16_t>(next));
            return true;
        }
        const int current = note.Data().U16(NoteRec::PlayLength);
        const int from = current ? current : note.Length();
        // An end pulled back to the start or beyond is refused, because a stored 0 would mean the
        // written length.
        if (from + pixels <= 0) return false;
        int next = std::clamp(from + dx, 0, MaxPlayLength);
        // Dragging back to the written length stores 0: a length of 64 played for 80 and shortened
        // by 16 ticks follows its written length again.
        if (next == note.Length()) next = 0;
        if (next == current) return false;
        save();
        note.Data().SetU16(NoteRec::PlayLength, static_cast<uint16_t>(next));
        return true;
    });
}

void TQVPlaybackEditor::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    try {
        // Insertion takes over the whole press; nothing is selected and no drag starts.
        if (FInsertDuration > 0) {
            InsertClick(pos);
            return;
        }
        const int hit = HitTest(pos);
        if (hit < 0) {
            // ClearSelection passes over the active entry, so that one stays marked in the lane
            // after a click on an empty place.
            ClearSelection();
            return;
        }
        const Qt::KeyboardModifiers mods = event->modifiers();
        const int previous = FActiveIndex;
        // Shift selects from the entry active before to the one hit. SetActiveIndex has just
        // removed the mark of the former, so the loop begins with it; it stops short of the hit,
        // which is already selected. From 3 to 6 it adds 3, 4 and 5.
        if (mods & Qt::ShiftModifier) {
            ClearSelection();
            SetActiveIndex(hit);
            SelectInWindow(hit);
            if (previous >= 0 && previous < static_cast<int>(FEntries.size()))
                for (int i = previous; i != hit; i += previous < hit ? 1 : -1) {
                    FEntries[i].Selected = true;
                    InvalidateEntry(i);
                    SelectInWindow(i);
                }
            return;
        }
        if (mods & Qt::ControlModifier) {
            TQVWindow* window = LaneWindow(FScore);
            if (InSelection(hit)) {
                // The nearest other selected entry after it, else before it.
                int next = -1;
                for (int i = hit + 1; i < static_cast<int>(FEntries.size()) && next < 0; ++i)
                    if (FEntries[i].Selected) next = i;
                for (int i = hit - 1; i >= 0 && next < 0; --i)
                    if (FEntries[i].Selected) next = i;
                if (next < 0) return; // the only selected entry stays
                FEntries[hit].Selected = false;
                if (window) window->DeselectItem(FEntries[hit].Item);
                // Without this, SetActiveIndex would clear the window's selection and leave only
                // the new active note there.
                FSyncing = true;
                SetActiveIndex(next);
                FSyncing = false;
                InvalidateEntry(hit);
            } else {
                FSyncing = true;
                SetActiveIndex(hit);
                FSyncing = false;
                // The entry active before stays selected.
                if (previous >= 0 && previous < static_cast<int>(FEntries.size())) FEntries[previous].Selected = true;
                SelectInWindow(hit);
            }
            return;
        }
        ClearSelection();
        SetActiveIndex(hit);
        SelectInWindow(hit);
        const QRect played = LaneToClient(FEntries[hit].PlayedRect);
        // The start is tested first and wins on very short bars. A bar over pixels 100 to 109
        // shifts below 104, resizes from 106 on and changes pitch at 104 and 105.
        FDragMode = pos.x() < played.left() + GripPixels   ? TDrag::Start
                    : pos.x() >= played.right() + 1 - GripPixels ? TDrag::End
                                                               : TDrag::Pitch;
        FDragging = true;
        // Both points are equal at first, so the feedback appears exactly on the bar.
        FDragStart = FDragAt = pos;
        UpdateDragFeedback();
    } catch (const std::exception&) {
        // Ends the half-started drag here, since exceptions must not pass through Qt's event
        // handling.
        CancelDrag();
        FDragMode = TDrag::None;
    }
}

void TQVPlaybackEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Insertion is tested before the drag mode, in the same order of precedence as for a press.
    if (FInsertDuration > 0) {
        ShowGhost(pos);
        return;
    }
    if (FDragMode != TDrag::None) {
        FDragAt = pos;
        UpdateDragFeedback();
        return;
    }
    const int hit = HitTest(pos);
    if (hit < 0) {
        unsetCursor();
        return;
    }
    const QRect played = LaneToClient(FEntries[hit].PlayedRect);
    // Uses the same zones as the press, so the cursor shows what a drag from here would do.
    const bool edge = pos.x() < played.left() + GripPixels || pos.x() >= played.right() + 1 - GripPixels;
    setCursor(edge ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void TQVPlaybackEditor::mouseReleaseEvent(QMouseEvent* event) {
    // Releases after an insertion, a modified click or a click on an empty place have no drag to
    // commit.
    if (FDragMode == TDrag::None) return;
    try {
        CommitDrag(event->position().toPoint());
    } catch (const std::exception&) {
    }
}

void TQVPlaybackEditor::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(FEntries.size());
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool active = FActiveIndex >= 0 && FActiveIndex < count;
    try {
        switch (event->key()) {
        case Qt::Key_End:
        case Qt::Key_Home:
            if (count > 0) SetActiveIndex(event->key() == Qt::Key_End ? count - 1 : 0);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool right = event->key() == Qt::Key_Right;
            // Alt is tested before Ctrl, so with both held the length changes and not the
            // position.
            if (mods & Qt::AltModifier) return right ? Lengthen() : Shorten();
            if (mods & Qt::ControlModifier) return right ? ShiftRight() : ShiftLeft();
            if (!active) {
                // With no active entry, Right starts at the first entry and Left at the last.
                if (count > 0) SetActiveIndex(right ? 0 : count - 1);
                return;
            }
            const int from = FEntries[FActiveIndex].SpanRect.Left;
            int best = -1;
            for (int i = 0; i < count; ++i) {
                const int x = FEntries[i].SpanRect.Left;
                // Entries with the same left edge as the active one are skipped, so chord notes
                // that start together are passed in one step. Among equals, Right takes the lowest
                // index and Left the highest: with edges 10, 20, 20, 30, Right from 10 gives index
                // 1 and Left from 30 gives index 2.
                if (right ? x > from : x < from)
                    if (best < 0 || (right ? x < FEntries[best].SpanRect.Left : x >= FEntries[best].SpanRect.Left))
                        best = i;
            }
            if (best < 0) return;
            if (!right) ClearSelection();
            SetActiveIndex(best);
            if (!right) SelectInWindow(best);
            return;
        }
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const bool up = event->key() == Qt::Key_Up;
            if (mods & Qt::ControlModifier) return MovePitch(up ? 1 : -1);
            if (!active) {
                if (count > 0) SetActiveIndex(up ? count - 1 : 0);
                return;
            }
            const TNoteEntry& a = FEntries[FActiveIndex];
            int best = -1, bestDx = 0, bestDy = 0;
            // Up and Down stay within the measure of the active entry.
            for (int i = FMeasures[a.MeasureIndex].LastEntry; i >= 0 && FEntries[i].MeasureIndex == a.MeasureIndex;
                 --i) {
                const int dy = FEntries[i].SpanRect.Top - a.SpanRect.Top;
                // Smaller y lies higher, so Up accepts only negative differences; entries in the
                // same row are passed over in both directions.
                if (up ? dy >= 0 : dy <= 0) continue;
                const int dx = std::abs(FEntries[i].SpanRect.Left - a.SpanRect.Left);
                // The horizontal distance decides and the row distance only breaks ties: an entry
                // 24 units away right above is preferred to one 8 units higher but 8 to the side.
                if (best < 0 || dx < bestDx || (dx == bestDx && std::abs(dy) < bestDy)) {
                    best = i;
                    bestDx = dx;
                    bestDy = std::abs(dy);
                }
            }
            if (best >= 0) SetActiveIndex(best);
            return;
        }
        case Qt::Key_Delete:
            DeleteActive();
            return;
        default:
            // Keys the lane does not use go to the base class, which lets them travel on to the
            // parent widget.
            QWidget::keyPressEvent(event);
        }
    } catch (const std::exception&) {
    }
}

} // namespace qv
