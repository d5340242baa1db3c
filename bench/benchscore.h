// The score of the layout and window benchmarks: 4 parts by 742 measures
// (13,356 notes): a melody with accidentals and lyrics, a part of three-note
// chords, a part of eighths beamed in pairs with dynamics, and a bass tied
// across the bar lines, on A4 pages with 20 mm margins.
#pragma once

#include "model/column.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

namespace qvbench {

using namespace qv;

constexpr int Measures = 742;
// The start-up benchmark's score: the same music on 100 pages.
constexpr int HundredPageMeasures = 1000;

inline TQVItem* AddNote(TQVMeasure* measure, int tick, int length, uint8_t pitch, uint8_t viewFlags = 0) {
    TQVItem* note = CreateItem(itNote, measure);
    TQVRecord& data = note->Data();
    data.SetU8(NoteRec::Pitch, pitch);
    data.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
    data.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
    data.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
    data.SetU8(NoteRec::ViewFlags, viewFlags);
    return note;
}

inline TQVPart* AddPart(TQVPiece* piece, int measures = Measures) {
    auto* part = new TQVPart(piece);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(measures - 1);
    CreateItem(itClef, part->GetMeasure(0));         // clef
    CreateItem(itKeySignature, part->GetMeasure(0)); // key signature
    return part;
}

// Builds the score (of `measures` measures) with its layout locked and
// leaves it locked.
inline void BuildScore(TQVScore& score, int measures = Measures) {
    score.FLayoutLocked = true;
    TQVPage& page = *score.Page();
    page.Data().SetExtended(PageRec::Width, 2100);
    page.Data().SetExtended(PageRec::Height, 2970);
    for (size_t margin :
         {PageRec::LeftMargin, PageRec::TopMargin, PageRec::RightMargin, PageRec::BottomMargin})
        page.Data().SetExtended(margin, 200);
    auto* piece = new TQVPiece(&score);
    piece->EnsureColumn(measures - 1);
    for (int m = 0; m < measures; ++m)
        piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    auto* mark = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
    mark->SetValueWord(0x0404);

    TQVPart* melody = AddPart(piece, measures);
    TQVPart* chords = AddPart(piece, measures);
    TQVPart* eighths = AddPart(piece, measures);
    TQVPart* bass = AddPart(piece, measures);
    for (int m = 0; m < measures; ++m) {
        TQVMeasure* measure = melody->GetMeasure(m);
        for (int i = 0; i < 4; ++i) {
            auto* note = static_cast<TQVNote*>(
                AddNote(measure, i * 128, 128, static_cast<uint8_t>(0x50 + (m + i) % 7)));
            if ((m + i) % 5 == 0) { // a sharp, written
                note->SetAccidental(false, 1);
                static_cast<TQVMark*>(CreateItem(itAccidental, note))->SetValue(AccidentalKind::Sharp);
            }
            auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, measure));
            syllable->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(i * 128));
            syllable->Lines = {i % 2 ? "la" : "lu"};
        }

        measure = chords->GetMeasure(m);
        for (int half = 0; half < 2; ++half)
            for (int k = 0; k < 3; ++k)
                AddNote(measure, half * 256, 256, static_cast<uint8_t>(0x40 + 2 * k + half),
                        k > 0 ? 0x01 : 0);

        // Eighths beamed in pairs.
        measure = eighths->GetMeasure(m);
        for (int i = 0; i < 6; ++i)
            AddNote(measure, i * 64, 64, static_cast<uint8_t>(0x50 + i % 7))
                ->Data()
                .SetU8(NoteRec::BeamFlags, i % 2 ? 0 : 1);
        measure->Rebeam(0, -1, false, nullptr, false);
        if (m % 8 == 0) {
            auto* dynamic = static_cast<TQVMark*>(CreateItem(itDynamic, measure));
            dynamic->SetValue(static_cast<uint8_t>(m % 6));
        }

        measure = bass->GetMeasure(m);
        for (int half = 0; half < 2; ++half) {
            TQVItem* note = AddNote(measure, half * 256, 256, 0x30);
            if (half == 1 && m + 1 < measures)
                CreateItem(itLiga, note)->Data().SetU8(LigaRec::Flags, 0x10); // tie
        }
    }
}

} // namespace qvbench
