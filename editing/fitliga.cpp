// Puts a slur or tie back into its default shape for one view style: the end
// of a slur is placed at the height of the note it ends on.
#include "editing/editing.h"

#include "model/columnlayout.h"
#include "model/liga.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <cmath>
#include <cstdlib>

namespace qv {

void TQVEditing::FitLiga(TQVItem* item, TQVViewStyle vs) {
    auto* liga = dynamic_cast<TQVLiga*>(item);
    if (!liga) return;
    liga->SetStartY(vs, 0);
    liga->SetStartX(vs, 0);
    const uint8_t kind = liga->Data().U8(LigaRec::Flags);
    auto* start = dynamic_cast<TQVNote*>(liga->Owner());
    TQVMeasure* measure = start ? start->GetMeasure() : nullptr;
    TQVPart* part = measure ? measure->Part() : nullptr;
    TQVPiece* piece = part ? part->Piece() : nullptr;

    if (!(kind & 0x10) && start && piece) {
        // The column (or measure) in which the slur ends, and its tick there.
        // A span of 0 reaches to the end of a note in the measure, but stays
        // at the tick of a grace note's group: the slur of a grace note ends
        // on its main note.
        const auto* group = dynamic_cast<const TQVVorschlag*>(start->Owner());
        const int span = liga->Data().U16(LigaRec::Span);
        int end = group ? group->Position() + span : start->Position() + (span != 0 ? span : start->Length());
        int index = measure->Index();
        const int laidOut =
            std::min<int>(piece->FPlacedColumnCount, static_cast<int>(piece->ColumnLayouts().size()));
        if (index >= laidOut) {
            while (const TQVMeasure* m = part->GetMeasure(index)) {
                const int length = MeasureItem::MeasureLengthOf(*m);
                if (length <= 0 || end < length) break;
                end -= length;
                ++index;
            }
        } else {
            while (index < laidOut) {
                const int length = piece->ColumnLayouts()[static_cast<size_t>(index)]->Length;
                if (length <= 0 || end < length) break;
                end -= length;
                ++index;
            }
        }

        // The nearest note of the start note's voice; of equally near ones
        // the last met (the top of a chord for a curve bending up).
        const bool curveUp = liga->IsCurveUp(vs);
        std::vector<TQVItem*> scan;
        if (index < laidOut) {
            const TQVColumnLayout& layout = *piece->ColumnLayouts()[static_cast<size_t>(index)];
            const size_t used = std::min<size_t>(layout.ItemCount, layout.Items.size());
            for (size_t i = 0; i < used; ++i) {
                const TQVCalcItem* calc = layout.Items[i].get();
                if (calc && calc->Kind == CalcKind::Element && calc->Item) scan.push_back(calc->Item);
            }
        } else if (const TQVMeasure* m = part->GetMeasure(index)) {
            scan.assign(m->Items().begin(), m->Items().end());
        }
        if (!curveUp) std::reverse(scan.begin(), scan.end());
        const TQVNote* last = start;
        int best = 100000;
        for (const TQVItem* candidate : scan) {
            const auto* note = dynamic_cast<const TQVNote*>(candidate);
            if (!note || note->ItemType() != itNote || note->VoiceCode() != start->VoiceCode()) continue;
            const TQVMeasure* home = dynamic_cast<const TQVMeasure*>(note->Owner());
            if (!home || home->Part() != part) continue;
            const int distance = std::abs(note->Position() - end);
            if (distance <= best) {
                best = distance;
                last = note;
            }
        }

        // The end's height from the end note's staff position and stem.
        const double lineSpace = FScore.Page() ? FScore.Page()->Data().Extended(PageRec::LineSpace) : 0.0;
        const int px = static_cast<int>(Round(96.0 * lineSpace / 254.0 + 0.0001));
        const int unit = 8 * px;
        const int half = unit / 2;
        const uint8_t pitch = last->GetPitchByte(false);
        int p = ((pitch & 15) + 7 * (pitch >> 4) - 45) * half;
        int strings = 6;
        for (int s = 0; s < part->GetStaffCount(); ++s)
            if (part->GetStaff(s)->Tablature()) {
                strings = part->GetStaff(s)->LineCount();
                break;
            }
        int q = unit * (last->Data().U8(NoteRec::TabString) - strings);
        const int endKind = (kind >> 2) & 3;
        if (endKind != 1 && endKind != 2 && group && last != start) {
            // A grace note's slur is a small curve from head to head: it
            // ends beside its main note's head, whichever way the main
            // note's stem points.
            const int t = half + 16;
            p += curveUp ? t : -t;
            q += curveUp ? t : -t;
        } else if (endKind != 1 && endKind != 2) {
            const int t = half + 16;
            const int side = (kind >> 5) & 3;
            int m = 8 * last->GetStemLength(vs) + FScore.Settings().I16(ScoreRec::StemLengthOffset);
            if (side == 2) m /= 2;
            const bool up = last->IsStemUp(vs);
            const bool startUp = start->IsStemUp(vs);
            const bool special = side != 0;
            if (up && curveUp)
                p += special || !startUp ? m + t : t;
            else if (up)
                p -= t;
            else if (curveUp)
                p += t;
            else
                p -= special || startUp ? m + t : t;
            q += curveUp ? t : -t;
        }
        liga->SetEndY(vs, static_cast<int16_t>(-p));
        if (part->IsSynchronized()) liga->SetEndY(TQVViewStyle::vsTab, static_cast<int16_t>(-q));
    } else if (kind & 0x10) {
        liga->SetEndY(vs, 0);
    }

    liga->SetEndX(vs, 0);
    liga->SetControl1X(vs, 0);
    liga->SetControl1Y(vs, 0);
    liga->SetControl2X(vs, 0);
    liga->SetControl2Y(vs, 0);
    liga->SetDefaultOffsets(vs);
}

} // namespace qv
