// Lyric slots: the lyric lane moves syllables forward and back onto the
// notes of a voice; the lyric at the next (previous) note is found or made.
#include "editing/editframe.h"
#include "editing/editing.h"

#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"
#include "model/voice.h"

namespace qv {

namespace {

// The notes of a measure of one staff-and-voice byte that start before its
// laid-out length.
template <class Visit> void VisitVoiceNotes(const TQVMeasure& measure, uint8_t voiceByte, Visit&& visit) {
    const int length = MeasureItem::MeasureLengthOf(measure);
    for (TQVItem* item : measure.Items()) {
        if (item->ItemType() != itNote) continue;
        auto* note = static_cast<TQVNote*>(item);
        if (note->VoiceCode() == voiceByte && note->Position() < length && !visit(*note)) return;
    }
}

// The laid-out page that shows a measure's column; 0 when none does.
int PageOfMeasure(const TQVMeasure& measure) {
    const TQVColumnLayout* layout = MeasureItem::LayoutOf(measure);
    if (!layout || !layout->System || !layout->System->Page) return 0;
    return layout->System->Page->PageIndex;
}

} // namespace

TQVLyric* TQVEditing::GetNextLyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord, uint8_t verse,
                                       uint8_t voiceByte) {
    TQVPart* part = FScore.GetActivePart();
    if (!part || measureIndex < 0 || measureIndex > 0xFFFF) return nullptr;
    int target = -1;
    if (const TQVMeasure* measure = part->GetMeasure(measureIndex)) {
        VisitVoiceNotes(*measure, voiceByte, [&](const TQVNote& note) {
            if (note.Position() <= tick) return true;
            // A note that ends a tie takes no syllable of its own.
            if (!(note.FPlayFlags & 0x80)) target = note.Position();
            return false;
        });
    }
    if (target < 0) return LyricSlot(measureIndex + 1, 0, undoRecord, verse, voiceByte);
    return LyricSlot(measureIndex, target, undoRecord, verse, voiceByte);
}

TQVLyric* TQVEditing::GetPreviousLyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord,
                                           uint8_t verse, uint8_t voiceByte) {
    TQVPart* part = FScore.GetActivePart();
    if (!part || measureIndex < 0 || measureIndex > 0xFFFF) return nullptr;
    int target = -1;
    if (const TQVMeasure* measure = part->GetMeasure(measureIndex)) {
        VisitVoiceNotes(*measure, voiceByte, [&](const TQVNote& note) {
            if (note.Position() < tick) target = note.Position();
            return true;
        });
    }
    if (target >= 0) return LyricSlot(measureIndex, target, undoRecord, verse, voiceByte);
    if (measureIndex == 0) return nullptr;
    // The last note of the voice in the measure before; without one the
    // slot stays at Tick there.
    target = tick;
    if (const TQVMeasure* previous = part->GetMeasure(measureIndex - 1)) {
        VisitVoiceNotes(*previous, voiceByte, [&](const TQVNote& note) {
            target = note.Position();
            return true;
        });
    }
    return LyricSlot(measureIndex - 1, target, undoRecord, verse, voiceByte);
}

TQVLyric* TQVEditing::LyricSlot(int measureIndex, int tick, TQVUndoRecord*& undoRecord, uint8_t verse,
                                uint8_t voiceByte) {
    TQVEditFrame frame(FScore, UndoKind::Erase, undoRecord);
    TQVPart* part = FScore.GetActivePart();
    if (frame.Refused() || !part) return nullptr;
    // No slot past the piece's last column, nor at a tick a lyric cannot hold.
    const TQVPiece* piece = part->Piece();
    if (!piece || measureIndex >= piece->GetColumnCount() || tick < 0 || tick > 0xFFFF) return nullptr;
    TQVMeasure* measure = part->GetMeasure(measureIndex);
    if (measure) {
        for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
            auto* lyric = dynamic_cast<TQVLyric*>(measure->GetItem(i));
            if (!lyric || lyric->ItemType() != itLyric) continue;
            const TQVRecord& data = lyric->Data();
            if (data.U16(LyricRec::Position) == tick && data.U8(LyricRec::VoiceCode) == voiceByte &&
                data.U8(LyricRec::Verse) == verse)
                return lyric;
        }
        frame.Save(measure);
    } else {
        // The measures the part lacks up to the slot's are made; the undo
        // takes them away again.
        measure = frame.EnsureMeasure(*part, measureIndex);
        if (!measure) return nullptr;
    }
    if (!undoRecord) undoRecord = frame.Record();

    TQVScoreView& view = *frame.View();
    TQVVoiceRef key;
    key.PartIndex = static_cast<uint8_t>(view.FCursorPart);
    const TQVVoice* voice = FScore.GetActiveVoice();
    key.VoiceId = static_cast<uint16_t>(voice ? voice->VoiceId() : 0);
    key.StaffIndex = static_cast<uint8_t>(view.FCursorStaff);
    key.VoiceIndex = static_cast<uint8_t>(view.FCursorVoice);
    TQVItem* item = measure->NewUnlistedItem(itLyric);
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric) {
        delete item;
        return nullptr;
    }
    measure->InsertItem(FScore.FindItemInsertIndex(measure, key, false, 0, tick), lyric);
    lyric->VoiceRef = key;
    TQVRecord& data = lyric->Data();
    data.SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
    data.SetU8(LyricRec::VoiceCode, voiceByte);
    data.SetU8(LyricRec::Verse, verse);
    lyric->Lines = {""};
    frame.Touched(PageOfMeasure(*measure));
    return lyric;
}

} // namespace qv
