// Moving the in-place edit from syllable to syllable: the advance to the
// next note's syllable while typing lyrics, Backspace back into the syllable
// before, and the Ctrl+Left and Ctrl+Right jumps.
#include "scorewindow/window.h"

#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/undo.h"

#include <QString>

namespace qv {

namespace {

int CodePointLength(const std::string& utf8) {
    // Counts code points, not bytes, because the caret columns set from it below are counted that
    // way: an accented letter stored as two UTF-8 bytes counts as 1.
    return static_cast<int>(QString::fromStdString(utf8).toStdU32String().size());
}

// A syllable (type 33) of a measure with a placement key, tick and verse.
TQVLyric* SyllableAt(const TQVMeasure& measure, const TQVVoiceRef& key, int tick, int verse) {
    // The cast proves only the class, so the type code is tested as well. The first match in list
    // order is returned, and null when no item fits.
    for (TQVItem* item : measure.Items()) {
        auto* lyric = dynamic_cast<TQVLyric*>(item);
        if (!lyric || lyric->ItemType() != itLyric || !(lyric->VoiceRef == key)) continue;
        if (lyric->Data().U16(LyricRec::Position) == tick && lyric->Data().U8(LyricRec::Verse) == verse)
            return lyric;
    }
    return nullptr;
}

} // namespace

// Ends work on the current syllable and opens the one at the next event, making it if there is
// none. A hyphen or a space sets how the new syllable's flags turn out; another character
// lengthens the old syllable's extender. Without an edited syllable that sits in a measure of a
// part, nothing happens.
void TQVWindow::AdvanceSyllable(char16_t ch) {
    auto* old = dynamic_cast<TQVLyric*>(TextEditItem());
    TQVScore* score = Score();
    TQVMeasure* oldMeasure = old ? old->GetMeasure() : nullptr;
    if (!old || !score || !oldMeasure || !oldMeasure->Part()) return;
    TQVPart& oldPart = *oldMeasure->Part();
    const TQVRecord from = old->Data();
    const TQVVoiceRef key = old->VoiceRef;
    // Text carries the font name for a lyric, while its letters are in Lines.
    const std::string fontName = old->Text;
    const float fontSize = old->FontSize();
    const int oldTick = from.U16(LyricRec::Position);
    const int verse = from.U8(LyricRec::Verse);

    // The advance is a typing step that the next syllable's letters go on
    // in: its undo takes back the joining and the new syllable with them.
    // Both measures are kept as they were, the old one with the cursor at
    // its syllable.
    TQVUndoRecord* record = nullptr;
    // A failure to record the step is passed to UndoRecordFailed and the advance goes on
    // regardless, so typing does not depend on undo.
    try {
        record = score->BeginUndo(UndoKind::TextTyping, QString(QChar(ch)).toStdString());
        score->UndoSaveMeasure(record, oldMeasure, -1);
    } catch (const std::exception&) {
        score->UndoRecordFailed(record);
    }

    // The cursor goes to the syllable and on to the next event of its voice;
    // meanwhile the syllable is kept even when empty.
    FTextAdvancing = old;
    TQVMeasure* measure = nullptr;
    {
        // Clears the mark when the block is left, even by an exception, so it cannot stay on a
        // syllable that is no longer being advanced from.
        struct TClearMark {
            TQVWindow& W;
            ~TClearMark() { W.FTextAdvancing = nullptr; }
        } clearMark{*this};
        // The cursor is first put on the old syllable's measure, part and tick, because the move
        // to the right starts from there.
        SetCursorMeasure(oldMeasure->Index());
        SetCursorPart(oldPart.PartIndex());
        SetCursorTick(oldTick);
        MoveCursorRight(false, false, true, false);
    }
    measure = score->EnsureMeasure(-1, -1, -1);
    if (!measure) return;
    try {
        // Saved before the new syllable is inserted, as undo could not take it away otherwise.
        score->UndoSaveMeasure(record, measure, -1);
    } catch (const std::exception&) {
        score->UndoRecordFailed(record);
    }
    // A selection typed over goes within the step.
    FTextUndo = record;
    FTextTyping = record != nullptr;
    // The cursor moves above may have changed the edited item, so the selection is deleted only if
    // it still belongs to the old syllable.
    if (TextEditItem() == old && !TextSelection().Empty()) DeleteTextSelection();

    // Position is a 16-bit field: a tick of 70000 is held at 65535 instead of wrapping to 4464.
    const int tick = std::clamp(FCursorTick, 0, 0xFFFF);
    TQVLyric* target = SyllableAt(*measure, key, tick, verse);
    if (!target) {
        // The item is in no list until InsertItem below, so the early return has to delete it
        // itself.
        TQVItem* item = measure->NewUnlistedItem(itLyric);
        target = dynamic_cast<TQVLyric*>(item);
        if (!target) {
            delete item;
            return;
        }
        measure->InsertItem(score->FindItemInsertIndex(measure, key, true, 0, tick), target);
        target->VoiceRef = key;
        target->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
        target->Data().SetU8(LyricRec::Nibbles, from.U8(LyricRec::Nibbles));
        target->Lines = {""};
    }
    TQVRecord& data = target->Data();
    // From here on a syllable that was already there is treated like a new one: it keeps its
    // letters but takes over the old one's font, style, colour, offsets and flags.
    target->Text = fontName;
    target->SetFontSize(fontSize);
    data.SetU8(LyricRec::FontStyle, from.U8(LyricRec::FontStyle));
    data.SetI32(LyricRec::Color, from.I32(LyricRec::Color));
    data.SetI16(LyricRec::OffsetY, from.I16(LyricRec::OffsetY));
    data.SetI16(LyricRec::PartOffsetY, from.I16(LyricRec::PartOffsetY));
    data.SetU8(LyricRec::Verse, static_cast<uint8_t>(verse));
    uint8_t flags = from.U8(LyricRec::ViewFlags);
    // Staff in the high four bits and voice in the low four: staff 2 with voice 1 gives 0x21.
    data.SetU8(LyricRec::VoiceCode, static_cast<uint8_t>((key.StaffIndex & 0x0F) << 4 | (key.VoiceIndex & 0x0F)));
    target->FRunFlags |= RunFlag::AutoPlace;
    if (ch == u'-') {
        flags |= LyricFlag::Hyphen;
    } else if (ch == u' ') {
        // Keeps bits 1 to 3 and drops the rest, so 0x13 becomes 0x02.
        flags &= 0x0E;
    } else {
        // The old syllable's extender reaches the next note or rest.
        const int extension =
            oldPart.ExtendLyric(oldMeasure->Index(), oldTick, old->Data().U16(LyricRec::Extender));
        old->Data().SetU16(LyricRec::Extender, static_cast<uint16_t>(std::clamp(extension, 0, 0xFFFF)));
    }
    data.SetU8(LyricRec::ViewFlags, flags);

    FTextCaretLine = 0;
    FTextCaretColumn = 0;
    FTextAdvancing = target;
    // Laid out while still empty.
    target->FRunFlags |= RunFlag::Edited;
    {
        // The mark is now on the new syllable, which is still empty while the layout and the
        // change of edit item run.
        struct TClearMark {
            TQVWindow& W;
            ~TClearMark() { W.FTextAdvancing = nullptr; }
        } clearMark{*this};
        score->Relayout(FCursorPage, -1, -1);
        SetTextEditItem(target);
    }
    // Assigned again after SetTextEditItem, so that the step stays open for the next letters
    // whatever that call left in these fields.
    FTextUndo = record;
    FTextTyping = record != nullptr;
    CollapseTextSelection();
    score->InvalidateViews();
    score->Changed();
}

void TQVWindow::BackToPreviousSyllable() {
    auto* old = dynamic_cast<TQVLyric*>(TextEditItem());
    TQVScore* score = Score();
    if (!old || !score) return;
    const int verse = old->Data().U8(LyricRec::Verse);
    MoveCursorLeft(false);
    TQVMeasure* measure = score->EnsureMeasure(-1, -1, -1);
    if (!measure) return;
    TQVLyric* found = nullptr;
    // Runs through the whole list without stopping, so the last syllable of the verse at or before
    // the cursor's tick wins.
    for (TQVItem* item : measure->Items()) {
        auto* lyric = dynamic_cast<TQVLyric*>(item);
        if (lyric && lyric->ItemType() == itLyric && lyric->Data().U16(LyricRec::Position) <= FCursorTick &&
            lyric->Data().U8(LyricRec::Verse) == verse)
            found = lyric;
    }
    // The edit stays open on the old syllable here, though the cursor has already moved left.
    if (!found || found == old) return;
    // Ending the old edit first deletes the syllable when it was emptied.
    SetTextEditItem(nullptr);
    // The old syllable may be gone by now, so nothing from here on may use it.
    SetTextEditItem(found);
    FTextCaretLine = 0;
    // The caret goes behind the last letter, 2 for "lu"; right-to-left text and a syllable without
    // lines get 0.
    FTextCaretColumn = EditedTextRightToLeft() || found->Lines.empty() ? 0 : CodePointLength(found->Lines[0]);
    CollapseTextSelection();
}

// Searches the laid-out columns, starting with the syllable's own and going outwards one way. It
// opens no undo step and leaves the cursor fields alone.
void TQVWindow::JumpToSyllable(bool forward) {
    auto* old = dynamic_cast<TQVLyric*>(TextEditItem());
    TQVScore* score = Score();
    TQVMeasure* oldMeasure = old ? old->GetMeasure() : nullptr;
    if (!old || !score || !oldMeasure || !oldMeasure->Part() || !oldMeasure->Part()->Piece()) return;
    // The kept layout entry may belong to another item, in which case it is looked up anew.
    if (!FTextEditCalcItem || FTextEditCalcItem->Item != old) FTextEditCalcItem = score->FindCalcItem(old, -1);
    const TQVColumnLayout* own = FTextEditCalcItem ? FTextEditCalcItem->Column() : nullptr;
    if (!own) return;
    const TQVPart* part = oldMeasure->Part();
    const auto& columns = part->Piece()->ColumnLayouts();
    const int ownIndex = own->Index;
    const int oldTick = old->Data().U16(LyricRec::Position);
    const int verse = old->Data().U8(LyricRec::Verse);

    auto matches = [&](const TQVCalcItem& c, int column) {
        auto* lyric = dynamic_cast<TQVLyric*>(c.Item);
        if (!lyric || lyric == old || lyric->ItemType() != itLyric || !(lyric->VoiceRef == old->VoiceRef)) return false;
        if (lyric->Data().U8(LyricRec::Verse) != verse) return false;
        const TQVMeasure* m = lyric->GetMeasure();
        if (!m || m->Part() != part) return false;
        const int tick = lyric->Data().U16(LyricRec::Position);
        // Ticks are compared only within the starting column; in the others, which lie wholly on
        // the wanted side, any syllable of the same part, voice and verse will do.
        if (column != ownIndex) return true;
        return forward ? tick > oldTick : tick < oldTick;
    };
    TQVCalcItem* found = nullptr;
    const int count = static_cast<int>(columns.size());
    for (int i = ownIndex; !found && i >= 0 && i < count; i += forward ? 1 : -1) {
        const TQVColumnLayout* column = columns[static_cast<size_t>(i)].get();
        if (!column) continue;
        const int items = std::min<int>(column->ItemCount, static_cast<int>(column->Items.size()));
        for (int k = 0; k < items && !found; ++k) {
            // Going back, the items are read from last to first, so that the first match is the
            // nearest one as long as they stand in tick order.
            TQVCalcItem* c = column->Items[static_cast<size_t>(forward ? k : items - 1 - k)].get();
            if (c && matches(*c, i)) found = c;
        }
    }
    if (!found) return;
    // The edit moves without ending: the old text stays as it is.
    MeasureTextItem(FTextEditCalcItem, false, false);
    old->FRunFlags &= ~RunFlag::Edited;
    // The qualified call goes straight to the base class, past the window's own handling that
    // would end the edit.
    TQVScoreView::SetTextEditItem(found->Item);
    found->Item->FRunFlags |= RunFlag::Edited;
    FTextEditCalcItem = found;
    // The cast cannot fail, since matches() accepted this item as a lyric.
    const auto* lyric = dynamic_cast<const TQVLyric*>(found->Item);
    FTextCaretLine = 0;
    FTextCaretColumn = forward || lyric->Lines.empty() ? 0 : CodePointLength(lyric->Lines[0]);
    FTextSelStartLine = FTextSelStartColumn = FTextSelEndLine = FTextSelEndColumn = 0;
    MeasureTextItem(found, false, false);
    if (OnPasteChanged) OnPasteChanged();
}

} // namespace qv
