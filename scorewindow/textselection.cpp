// The text being edited in place and its selection.
#include "scorewindow/window.h"

#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/score.h"
#include "model/text.h"
#include "model/undo.h"

#include <QString>

namespace qv {

namespace {

// A syllable or part name left without text: no line, or one empty line.
bool IsEmptyLyricText(const TQVLyric& lyric) {
    // A lone space counts as text here: {""} is empty, while {" "} and {"", ""} are not.
    return lyric.Lines.empty() || (lyric.Lines.size() == 1 && lyric.Lines[0].empty());
}

} // namespace

// Starts or ends editing a text. The layout item is found from the score
// item, again after each layout.
void TQVWindow::SetTextEditItem(TQVItem* item) {
    TQVItem* old = TextEditItem();
    if (item == old) return;
    TQVScore* score = Score();
    if (old) {
        // The four numbers are cleared directly, not through the setters, so nothing repaints and
        // OnPasteChanged is not called until the end of the method.
        FTextSelStartLine = FTextSelStartColumn = FTextSelEndLine = FTextSelEndColumn = 0;
        old->FRunFlags &= ~RunFlag::Edited;
    }

    // The cast of a null old gives null, so lyric needs no test of its own.
    auto* lyric = dynamic_cast<TQVLyric*>(old);
    const bool syllableOrName = lyric && (lyric->ItemType() == itLyric || lyric->ItemType() == itPartName);
    // Only a real end of editing deletes: moving straight on to another item, or an old item that
    // is FTextAdvancing, leaves the empty syllable in the score.
    if (!item && syllableOrName && score && old != FTextAdvancing &&
        !(lyric->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty) && IsEmptyLyricText(*lyric)) {
        // An emptied syllable goes, with an undo step that brings it back; a
        // failing step does not keep it.
        try {
            // The measure is saved while the syllable is still in it; after the delete there would
            // be nothing left to bring back.
            TQVUndoRecord* record = score->BeginUndo(UndoKind::TextDeletion);
            if (TQVMeasure* measure = old->GetMeasure()) score->UndoSaveMeasure(record, measure, measure->Index());
        } catch (const std::exception&) {
        }
        // Both references to the item go before it is deleted, so that neither the view nor the
        // layout run by Relayout meets a dangling pointer.
        FTextEditCalcItem = nullptr;
        TQVScoreView::SetTextEditItem(nullptr);
        delete old;
        // lyric still points to the deleted object. Its remaining uses are in the next block,
        // which a null old skips.
        old = nullptr;
        score->Relayout(0, -1, -1);
        InvalidateView();
    }

    if (old && score) {
        if (!FTextEditCalcItem || FTextEditCalcItem->Item != old) FTextEditCalcItem = score->FindCalcItem(old, -1);
        if (FTextModified) {
            // The layout measures a changed text again.
            if (auto* text = dynamic_cast<TQVText*>(old)) {
                text->Data().SetU16(TextRec::Width, 0);
                text->Data().SetU16(TextRec::Height, 0);
            } else if (lyric) {
                lyric->Data().SetU16(LyricRec::WidthCache, 0);
                lyric->Data().SetU16(LyricRec::HeightCache, 0);
                if (lyric->ItemType() == itPartName) lyric->SetOffsetX(score->GetEffectiveViewStyle(), 0);
            }
        }
        // A changed syllable or part name has the whole score laid out again, with no text in
        // editing meanwhile; other texts, and unchanged ones, are just measured in place.
        if (FTextModified && syllableOrName) {
            FTextEditCalcItem = nullptr;
            TQVScoreView::SetTextEditItem(nullptr);
            score->Relayout(0, -1, -1);
            InvalidateView();
        } else {
            MeasureTextItem(FTextEditCalcItem, true, true);
        }
    }

    SetCursorShown(false);
    // The guard shows the cursor again on leaving the method, after OnPasteChanged and also when a
    // call in between throws.
    struct TShowAgain {
        TQVWindow& W;
        ~TShowAgain() { W.SetCursorShown(true); }
    } showAgain{*this};
    TQVScoreView::SetTextEditItem(item);
    // The edited text is laid out even while it is empty.
    if (item) item->FRunFlags |= RunFlag::Edited;
    // This lookup has to follow the relayouts above, because a layout releases its items and would
    // leave an earlier result stale.
    FTextEditCalcItem = item && score ? score->FindCalcItem(item, -1) : nullptr;
    MeasureTextItem(FTextEditCalcItem, false, true);
    // Cleared this late because the steps for the old text still read it.
    FTextModified = false;
    FTextTyping = false;
    FPendingSurrogate = 0;
    ScrollCursorIntoView(0, false);
    if (OnPasteChanged) OnPasteChanged();
}

// --- the text selection -------------------------------------------------------------------

namespace {

// Repaints the edited text's area.
void RepaintEditedText(TQVWindow& window) {
    TQVItem* item = window.TextEditItem();
    TQVScore* score = window.Score();
    if (!item || !score) return;
    // LayoutItemsReleased clears the cached layout item, so it is looked up again on first use
    // after a layout.
    if (!window.FTextEditCalcItem || window.FTextEditCalcItem->Item != item)
        window.FTextEditCalcItem = score->FindCalcItem(item, -1);
    window.MeasureTextItem(window.FTextEditCalcItem, false, false);
}

} // namespace

// The new start is not compared with the end; keeping the two in order is up to the caller.
void TQVWindow::SetTextSelStart(int line, int column) {
    if (line == FTextSelStartLine && column == FTextSelStartColumn) return;
    FTextSelStartLine = line;
    FTextSelStartColumn = column;
    RepaintEditedText(*this);
    if (OnPasteChanged) OnPasteChanged();
}

void TQVWindow::SetTextSelEnd(int line, int column) {
    if (line == FTextSelEndLine && column == FTextSelEndColumn) return;
    FTextSelEndLine = line;
    FTextSelEndColumn = column;
    RepaintEditedText(*this);
    if (OnPasteChanged) OnPasteChanged();
}

// Mind the argument order: the end column comes before the end line. Setting all four together
// costs one repaint and one OnPasteChanged call.
void TQVWindow::SetTextSelection(int startLine, int startColumn, int endColumn, int endLine) {
    if (startLine == FTextSelStartLine && startColumn == FTextSelStartColumn && endColumn == FTextSelEndColumn &&
        endLine == FTextSelEndLine)
        return;
    FTextSelStartLine = startLine;
    FTextSelStartColumn = startColumn;
    FTextSelEndColumn = endColumn;
    FTextSelEndLine = endLine;
    RepaintEditedText(*this);
    if (OnPasteChanged) OnPasteChanged();
}

void TQVWindow::CollapseTextSelection() {
    SetTextSelection(FTextCaretLine, FTextCaretColumn, FTextCaretColumn, FTextCaretLine);
}

// Call this after the caret has moved. With columns 3 to 7 selected, a step back from 7 to 6 does
// not pass the start, so the end becomes 6; a step back from 3 to 2 passes it, so the start
// becomes 2.
void TQVWindow::FollowTextCaret(bool shift, bool towardsStart) {
    if (!shift) {
        CollapseTextSelection();
        return;
    }
    const int line = FTextCaretLine, column = FTextCaretColumn;
    if (towardsStart) {
        if (line < FTextSelStartLine || (line == FTextSelStartLine && column < FTextSelStartColumn))
            SetTextSelStart(line, column);
        else
            SetTextSelEnd(line, column);
    } else {
        if (line > FTextSelEndLine || (line == FTextSelEndLine && column > FTextSelEndColumn))
            SetTextSelEnd(line, column);
        else
            SetTextSelStart(line, column);
    }
}

std::u16string TQVWindow::GetSelectedText() {
    const TQVWideStringList* lines = EditedTextLines();
    if (!lines || TextSelection().Empty()) return {};
    const int count = static_cast<int>(lines->size());
    std::u32string out;
    for (int i = std::max(0, FTextSelStartLine); i <= FTextSelEndLine && i < count; ++i) {
        // Columns count whole code points, so the UTF-8 line is widened to UTF-32 before it is
        // cut.
        const std::u32string line = QString::fromStdString((*lines)[static_cast<size_t>(i)]).toStdU32String();
        const int length = static_cast<int>(line.size());
        const int from = i == FTextSelStartLine ? std::clamp(FTextSelStartColumn, 0, length) : 0;
        // Using from as the lower bound keeps the length from going negative. Columns 2 to 4 of
        // "Gloria" give "or"; a column past the end is pulled back to 6.
        const int to = i == FTextSelEndLine ? std::clamp(FTextSelEndColumn, from, length) : length;
        // Breaks stand between lines and not after the last: three selected lines get two.
        if (i > FTextSelStartLine) out += U"\r\n";
        out += line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    return QString::fromStdU32String(out).toStdU16String();
}

} // namespace qv
