// Cut, copy and paste: notes, whole measures, a whole piece, the text being
// edited and a picture of the selection frame, through the system clipboard.
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/undo.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/measuresclipreader.h"
#include "scorewindow/notesclipboard.h"
#include "scorewindow/window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// The most UTF-16 units a text paste inserts.
constexpr int MaxPastedText = 9999;

// The whole rest of a stream (what a clip reader is handed).
std::vector<uint8_t> RestOf(TQVStream& stream) {
    // A negative BytesLeft counts as zero, since casting it to size_t would ask for a huge vector.
    // An empty rest gives an empty vector without touching the stream.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, stream.BytesLeft())));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The closing steps of a paste, also when it failed: the score laid out
// again from its first page, every view repainted, Changed, the update
// batch closed.
class TPasteBatch {
public:
    // Opening the update batch here ties it to the object's lifetime. Both clip readers create the
    // object only after the clip has been read and checked, so a rejected clip causes no relayout
    // and no Changed.
    explicit TPasteBatch(TQVScore& score) : FScore(score) { FScore.BeginUpdate(); }
    // An exception leaving a destructor ends the program, so none is let out. If Relayout throws,
    // InvalidateViews and Changed are skipped, but EndUpdate still runs and balances the
    // constructor's BeginUpdate.
    ~TPasteBatch() {
        try {
            FScore.Relayout(0, -1, -1);
            FScore.InvalidateViews();
            FScore.Changed();
        } catch (...) {
            // The batch is closed whatever the relayout or a handler did.
        }
        FScore.EndUpdate();
    }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TPasteBatch(const TPasteBatch&) = delete;
    TPasteBatch& operator=(const TPasteBatch&) = delete;

private:
    TQVScore& FScore;
};

// Opens an undo step; a failure leaves the paste without one.
TQVUndoRecord* OpenUndo(TQVScore& score, uint8_t kind) {
    // On failure the callers carry on with the null record and hand it to the score's UndoSave
    // calls.
    try {
        return score.BeginUndo(kind);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// --- availability --------------------------------------------------------------------

bool TQVWindow::CanCopy() const {
    if (TextEditItem()) {
        const bool ordered = FTextSelStartLine < FTextSelEndLine || (FTextSelStartLine == FTextSelEndLine &&
                                                                     FTextSelStartColumn < FTextSelEndColumn);
        return ordered && FTextCaretLine >= FTextSelStartLine && FTextCaretLine <= FTextSelEndLine;
    }
    if (FItemsSelected) return true;
    if (FMeasuresSelected) return true;
    // With nothing selected, a play range whose two ends differ in measure or tick is enough.
    return FPlayRange.FromMeasure != FPlayRange.ToMeasure || FPlayRange.FromTick != FPlayRange.ToTick;
}

// The edges are compared only for being different, so a frame whose right edge is left of its left
// edge also counts. CopyAsBitmap therefore normalises the frame before measuring it.
bool TQVWindow::HasSelectionFrame() const {
    return FSelFrame.Left != FSelFrame.Right && FSelFrame.Top != FSelFrame.Bottom;
}

// A true result guarantees a score, which PasteFromClipboard relies on when it uses Score()
// without a check of its own. During text editing notes, measures and sections don't count, only
// text does.
bool TQVWindow::CanPaste() const {
    if (!Score()) return false;
    if (TextEditItem()) return TQVNotesClipboard::HasText();
    return TQVNotesClipboard::HasNotes() || TQVNotesClipboard::HasMeasures() ||
           TQVNotesClipboard::HasSection();
}

bool TQVWindow::CanPasteMeasures() const {
    return Score() && TQVNotesClipboard::HasMeasures();
}

bool TQVWindow::CanPasteSection() const {
    return Score() && TQVNotesClipboard::HasSection();
}

bool TQVWindow::ClipboardCommandAllowed() const {
    return Style != TQVWindowStyle::wsPreview;
}

void TQVWindow::TakeClipboardFocus() {
    setFocus();
}

// --- Cut, Copy and Paste ---------------------------------------------------------------

void TQVWindow::CopyToClipboard() {
    if (!ClipboardCommandAllowed()) return;
    if (TextEditItem()) {
        const std::u16string text = GetSelectedText();
        // Without a system clipboard the method stops here, so neither OnPasteChanged nor the
        // focus change happens.
        if (!QGuiApplication::clipboard()) return;
        TQVNotesClipboard::SetText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    } else {
        if (!Score()) return;
        TQVNotesClipboard::CopyNotes(*this);
    }
    // Raised after the clipboard call, so a handler that looks at the clipboard finds the new
    // content.
    if (OnPasteChanged) OnPasteChanged();
    TakeClipboardFocus();
}

void TQVWindow::CutToClipboard() {
    if (!ClipboardCommandAllowed()) return;
    TQVScore* score = Score();
    if (!score || score->IsProtected()) return;
    if (TextEditItem()) {
        // Copying comes first because the deletion removes the very selection that is copied. The
        // text path goes through CopyToClipboard and so raises OnPasteChanged there.
        CopyToClipboard();
        DeleteTextSelection();
    } else {
        TQVNotesClipboard::CopyNotes(*this);
        DeleteSelection();
    }
    TakeClipboardFocus();
}

void TQVWindow::PasteFromClipboard(int mode) {
    if (!ClipboardCommandAllowed() || !CanPaste()) return;
    TQVScore* score = Score();
    if (score->IsProtected()) return;
    // FPasteMode holds the mode only while this call runs. The destructor sets it to 0 on every
    // way out, exceptions included; it doesn't bring back an earlier value.
    struct TModeScope {
        int& Mode;
        TModeScope(int& mode, int value) : Mode(mode) { Mode = value; }
        ~TModeScope() { Mode = 0; }
    } scope(FPasteMode, mode);
    if (TextEditItem()) {
        // The selected text goes first, so that the pasted text replaces it.
        DeleteTextSelection();
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        if (data && data->hasText()) {
            const QString text = data->text();
            // A text of 12000 units is cut to 9999. If the unit at index 9998 is a high surrogate,
            // the check below lowers the count to 9998.
            int count = std::min<int>(static_cast<int>(text.size()), MaxPastedText);
            // A surrogate pair is never split: a cut before its low half
            // leaves the high half out as well.
            if (count < text.size() && count > 0 && text.at(count - 1).isHighSurrogate()) --count;
            // The length is given in bytes, two for each UTF-16 unit, so 5 units are passed as 10.
            if (count > 0) InsertText(reinterpret_cast<const char16_t*>(text.utf16()), count * 2);
        }
    } else if (TQVNotesClipboard::HasNotes()) {
        // The order of these branches decides when the clipboard offers several kinds at once:
        // notes win over measures, and measures over a section.
        TQVNotesClipboard::PasteNotes(*this);
    } else if (TQVNotesClipboard::HasMeasures()) {
        TQVNotesClipboard::PasteMeasures(*this);
    } else if (TQVNotesClipboard::HasSection()) {
        TQVNotesClipboard::PasteSection(*this);
    }
    TakeClipboardFocus();
}

void TQVWindow::CopyMeasuresToClipboard() {
    if (!ClipboardCommandAllowed() || !Score()) return;
    TQVNotesClipboard::CopyMeasures(*this);
    if (OnPasteChanged) OnPasteChanged();
    TakeClipboardFocus();
}

void TQVWindow::CopySectionToClipboard() {
    if (!ClipboardCommandAllowed() || !Score()) return;
    TQVNotesClipboard::CopySection(*this);
    if (OnPasteChanged) OnPasteChanged();
    TakeClipboardFocus();
}

// Pastes measures even when the clipboard also holds notes, which PasteFromClipboard would prefer.
// FPasteMode is left alone here.
void TQVWindow::PasteMeasuresFromClipboard() {
    if (!ClipboardCommandAllowed() || !Score() || !TQVNotesClipboard::HasMeasures()) return;
    if (Score()->IsProtected()) return;
    TQVNotesClipboard::PasteMeasures(*this);
}

// Goes straight to the section, past the notes and measures that PasteFromClipboard would try
// first.
void TQVWindow::PasteSectionFromClipboard() {
    if (!ClipboardCommandAllowed() || !Score() || !TQVNotesClipboard::HasSection()) return;
    if (Score()->IsProtected()) return;
    TQVNotesClipboard::PasteSection(*this);
}

// --- copy as picture ----------------------------------------------------------------------

void TQVWindow::CopyAsBitmap() {
    if (!ClipboardCommandAllowed() || !Score() || !HasSelectionFrame()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const TQVPixelRect frame = NormalizeRect(FSelFrame);
    const int width = UnitsToPixels(frame.Right - frame.Left);
    const int height = UnitsToPixels(frame.Bottom - frame.Top);
    // A frame with different edges can still be too thin to give a whole pixel at the current
    // scale, and an empty bitmap is no use.
    if (width <= 0 || height <= 0) return;
    TQVBitmapCanvas canvas(width, height, FPixelsPerInch);
    // The whole bitmap is painted white first, so places the page drawing leaves untouched have a
    // defined colour.
    canvas.SetPen(clWhite);
    canvas.SetBrush(clWhite);
    canvas.FillRect(0, 0, width, height);
    // FZoom is a percentage and the division drops the fraction: a left edge of 301 at zoom 75
    // gives 22575 / 100 = 225.
    const int x0 = frame.Left * FZoom / 100;
    const int y0 = frame.Top * FZoom / 100;
    // The style is switched only for the drawing. It is put back on both the normal and the
    // exception path, otherwise the window would stay in export style.
    const TQVWindowStyle saved = Style;
    Style = TQVWindowStyle::wsExport;
    try {
        canvas.SetAntialias(true);
        // Moving the origin by the frame's top left corner puts that corner at pixel 0, 0 of the
        // bitmap. What lies outside the frame falls outside the bitmap.
        canvas.SetViewportOrigin(-x0, -y0);
        canvas.SetPen(clBlack);
        canvas.SetBrush(clWhite);
        DrawPage(*this, FCursorPage, canvas, canvas, FZoom, FZoom, -x0, -y0, 0);
    } catch (...) {
        Style = saved;
        throw;
    }
    Style = saved;
    // Reached only after a complete drawing, so an exception leaves the clipboard's former content
    // in place.
    clipboard->setImage(canvas.Image());
}

// --- the measures clip -----------------------------------------------------------------------

void TQVWindow::WriteMeasuresClip(TQVStream& stream) {
    TQVPiece* piece = GetCurrentPiece();
    if (!piece) return;
    // The whole measures selected in the cursor's piece, column by column.
    std::vector<int> columns;
    // Holds each selected measure itself, while columns holds only indexes. Measure 5 selected in
    // two parts gives one entry in columns and two here.
    std::vector<const TQVMeasure*> measures;
    if (const TQVSelPiece* record = FindSelPiece(piece)) {
        for (int m = 0; m < record->MeasureCount(); ++m) {
            const std::vector<TQVCalcItem*>* list = record->MeasureList(m);
            if (!list) continue;
            for (const TQVCalcItem* entry : *list) {
                // Only measure handles stand for whole measures; other selected items are passed
                // over.
                if (!entry || entry->Kind != CalcKind::MeasureHandle) continue;
                const auto* measure = dynamic_cast<const TQVMeasure*>(entry->Item);
                if (!measure) continue;
                if (std::find(columns.begin(), columns.end(), measure->Index()) == columns.end())
                    columns.push_back(measure->Index());
                measures.push_back(measure);
            }
        }
    }
    // With no whole measure selected, the cursor's column is written alone. As measures is then
    // empty, every part gets a 0 flag and the clip carries no measure content.
    if (columns.empty()) columns.push_back(FCursorMeasure);

    // The count is a 16-bit field, and the loop stops at the same limit, so the count always
    // matches the number of column blocks that follow.
    stream.WriteU16(static_cast<uint16_t>(std::min<size_t>(columns.size(), 0xFFFF)));
    for (size_t k = 0; k < columns.size() && k < 0xFFFF; ++k) {
        const int c = columns[k];
        // A column without a layout record has no time signature to give.
        const TQVColumnLayout* layout = ColumnLayoutAt(piece, c);
        stream.WriteU16(layout ? layout->TimeSignature : 0);
        // A flag of 1 announces a column block and 0 says there is none. The index can be out of
        // range when it comes from the cursor.
        if (c >= 0 && c < piece->GetColumnCount()) {
            stream.WriteU16(1);
            piece->GetColumn(c)->SaveToStream(stream);
        } else {
            stream.WriteU16(0);
        }
        const int parts = std::min(piece->GetPartCount(), 0xFFFF);
        stream.WriteU16(static_cast<uint16_t>(parts));
        for (int p = 0; p < parts; ++p) {
            const TQVPart* part = piece->GetPart(p);
            const TQVMeasure* measure = c >= 0 && c < part->GetMeasureCount() ? part->GetMeasure(c) : nullptr;
            // Measures are matched by pointer, so a column shared with unselected parts doesn't
            // pull those in. With three parts and the measure selected only in the first, the
            // flags are 1, 0, 0.
            if (measure && std::find(measures.begin(), measures.end(), measure) != measures.end()) {
                stream.WriteU16(1);
                measure->SaveToStream(stream);
            } else {
                stream.WriteU16(0);
            }
        }
    }
}

void TQVWindow::ReadMeasuresClip(TQVStream& stream) {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    if (!score || !piece || FCursorPiece >= score->GetPieceCount()) return;
    const std::vector<uint8_t> bytes = RestOf(stream);
    // The whole clip is read and checked before anything changes.
    TQVMeasuresClip clip = qv::ReadMeasuresClip(bytes.data(), bytes.size(), *piece);
    // An empty clip ends here, with the selection, the undo list and the layout untouched.
    if (clip.Columns.empty()) return;

    const int at = std::max(0, FCursorMeasure);
    // A column inserted without a block of its own keeps the time signature
    // in force at the cursor's column.
    const TQVColumnLayout* cursorLayout = ColumnLayoutAt(piece, at);
    // The value is copied out now because the inserts below shift the columns. Later cursorLayout
    // is only tested for null, not read through.
    const uint16_t timeInForce = cursorLayout ? cursorLayout->TimeSignature : 0;

    ClearSelection(true);
    TPasteBatch batch(*score);
    TQVUndoRecord* undo = OpenUndo(*score, UndoKind::AddMeasures);
    // Columns and measures the piece lacks up to the cursor come first.
    while (piece->GetColumnCount() < at)
        score->UndoSaveColumnChange(undo, piece->AddNewColumn(), UndoAction::Insert);
    // Each part is padded on its own, since parts can hold different numbers of measures. With the
    // cursor at 5, a part with 3 measures gets two more, at 3 and 4.
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        TQVPart* part = piece->GetPart(p);
        while (part->GetMeasureCount() < at)
            score->UndoSaveMeasureChange(undo, part->AddNewMeasure(), UndoAction::Insert);
    }
    for (size_t k = 0; k < clip.Columns.size(); ++k) {
        TQVMeasuresClip::TColumn& source = clip.Columns[k];
        // The clip's columns go in side by side from the cursor. With the cursor at 4, two columns
        // land at 4 and 5, and the former column 4 moves to 6.
        const int index = at + static_cast<int>(k);
        TQVColumn* column = nullptr;
        if (source.Column) {
            // The clip gives up ownership here, so its destruction at the end of the method
            // doesn't delete a column the piece now holds.
            column = source.Column.release();
            piece->PlaceColumn(index, column);
        } else {
            column = piece->InsertColumnAt(index);
            if (cursorLayout) column->Data().SetU16(ColumnRec::TimeSignature, timeInForce);
        }
        score->UndoSaveColumnChange(undo, column, UndoAction::Insert);
        // Every part gets a measure at the new column: the clip's, or an
        // empty one for a part whose measure was not copied or that the clip
        // does not hold.
        for (int p = 0; p < piece->GetPartCount(); ++p) {
            TQVPart* part = piece->GetPart(p);
            TQVMeasure* measure = nullptr;
            // Parts are matched by position: the clip's first measure goes to the piece's first
            // part. The size test covers a clip with fewer parts than the piece.
            if (p < static_cast<int>(source.Measures.size()) && source.Measures[static_cast<size_t>(p)]) {
                measure = source.Measures[static_cast<size_t>(p)].release();
                part->PlaceMeasure(index, measure);
                part->MeasureItemsChanged();
            } else {
                measure = part->InsertMeasureAt(index);
            }
            score->UndoSaveMeasureChange(undo, measure, UndoAction::Insert);
        }
    }
}

// --- the section clip ---------------------------------------------------------------------------

void TQVWindow::WriteSectionClip(TQVStream& stream) {
    TQVScore* score = Score();
    if (!score || FCursorPiece < 0 || FCursorPiece >= score->GetPieceCount()) return;
    score->GetPiece(FCursorPiece)->SaveToStream(stream);
}

void TQVWindow::ReadSectionClip(TQVStream& stream) {
    TQVScore* score = Score();
    if (!score || FCursorPiece >= score->GetPieceCount()) return;
    const std::vector<uint8_t> bytes = RestOf(stream);
    // The whole piece is read and checked before the score takes it.
    std::unique_ptr<TQVPiece> piece = qv::ReadSectionClip(bytes.data(), bytes.size(), *score);

    ClearSelection(true);
    TPasteBatch batch(*score);
    TQVPiece* added = piece.release();
    // The piece is appended after the last one, wherever the cursor stands. The raw pointer is
    // kept because the undo entry still needs it after ownership has left the unique_ptr.
    score->InsertPiece(score->GetPieceCount(), added);
    TQVUndoRecord* undo = OpenUndo(*score, UndoKind::AddPiece);
    try {
        score->UndoSavePiece(undo, added);
    } catch (...) {
        // The piece stays without its undo entry.
    }
}

} // namespace qv
