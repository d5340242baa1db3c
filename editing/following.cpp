// Score following: each key played while the window follows the score is
// checked against the written notes at the follow position, which turn green
// when it matches and red when it does not.
#include "editing/editing.h"

#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"

namespace qv {

namespace {

constexpr uint32_t FollowedColor = 0x00FF00; // pure green: matched, never looked at again
constexpr uint32_t MissedColor = 0x0000FF;   // pure red

// The alteration of the last accidental entry code of a list (50 -1, 51 -2,
// 52 +1, 53 +2); 0 when there is none.
int PlayedAlteration(const std::vector<int>& codes) {
    int alteration = 0;
    for (int code : codes) {
        switch (code) {
        case 50:
            alteration = -1;
            break;
        case 51:
            alteration = -2;
            break;
        case 52:
            alteration = 1;
            break;
        case 53:
            alteration = 2;
            break;
        default:
            break;
        }
    }
    return alteration;
}

// The alteration of a note's accidental byte: bits 0-5 the count, bit 6
// set for flats.
int NoteAlteration(uint8_t accidental) {
    const int count = accidental & 0x3F;
    return (accidental & 0x40) ? -count : count;
}

} // namespace

void TQVEditing::CheckFollowedNote(int measureIndex, int tick, int octave, int step,
                                   const std::vector<int>& accidentals, int /*velocity*/) {
    TQVScoreView* view = FScore.GetActiveWindow();
    TQVPart* part = FScore.GetActivePart();
    TQVMeasure* measure = part ? part->GetMeasure(measureIndex) : nullptr;
    if (!view || !measure) return;
    int staff = part->IsSynchronized() ? 0 : view->FCursorStaff;
    if (FScore.FTwoHands && part->GetStaffCount() == 2)
        staff = octave * 12 + step < view->FRecordSplitPoint ? 1 : 0;
    const int played = PlayedAlteration(accidentals);
    const auto at = static_cast<uint16_t>(tick);
    bool coloured = false;
    for (TQVItem* item : measure->Items()) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || item->ItemType() != itNote) continue;
        if ((note->VoiceCode() >> 4) != staff || note->Position() != at) continue;
        TQVRecord& data = note->Data();
        if (static_cast<uint32_t>(data.I32(NoteRec::HeadColor)) == FollowedColor) continue;
        const uint8_t pitch = data.U8(NoteRec::Pitch);
        const bool match = (pitch >> 4) == octave && (pitch & 15) == step &&
                           NoteAlteration(note->GetAccidental(false)) == played;
        data.SetI32(NoteRec::HeadColor, static_cast<int32_t>(match ? FollowedColor : MissedColor));
        FScore.FLastDuration = note->Length();
        coloured = true;
    }
    if (coloured) FScore.InvalidateViews();
}

} // namespace qv
