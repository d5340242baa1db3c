// The column layout of a score of 4 parts by 742 measures (13,356 notes):
// a melody with accidentals and lyrics, a part of three-note chords, a part
// of eighths beamed in pairs with dynamics, and a bass tied across the bar lines.
//
// The page is A4 with 20 mm margins. Every relayout paginates.
//
// - BM_LayoutFromScratch: every column record made anew (a score just read).
// - BM_RelayoutFromTheStart: the whole score again from page 0, the records
//   reused (an edit on the first page), with pagination.
// - BM_PaginateFromTheStart: pagination alone, from page 0.
// - BM_RelayoutOfTheLastPage: one note of the last measure changed and the
//   score laid out and paginated from the page that holds it.
#include "layout/layoutengine.h"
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
#include "platform/graphics/fonts.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace qv;

namespace {

constexpr int Measures = 742;

TQVItem* AddNote(TQVMeasure* measure, int tick, int length, uint8_t pitch, uint8_t viewFlags = 0) {
    TQVItem* note = CreateItem(itNote, measure);
    TQVRecord& data = note->Data();
    data.SetU8(NoteRec::Pitch, pitch);
    data.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
    data.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
    data.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
    data.SetU8(NoteRec::ViewFlags, viewFlags);
    return note;
}

TQVPart* AddPart(TQVPiece* piece) {
    auto* part = new TQVPart(piece);
    new TQVVoice(new TQVStaff(part));
    part->EnsureMeasure(Measures - 1);
    CreateItem(itClef, part->GetMeasure(0));         // clef
    CreateItem(itKeySignature, part->GetMeasure(0)); // key signature
    return part;
}

// Builds the score with its layout locked and leaves it locked.
void BuildScore(TQVScore& score) {
    score.FLayoutLocked = true;
    TQVPage& page = *score.Page();
    page.Data().SetExtended(PageRec::Width, 2100);
    page.Data().SetExtended(PageRec::Height, 2970);
    for (size_t margin :
         {PageRec::LeftMargin, PageRec::TopMargin, PageRec::RightMargin, PageRec::BottomMargin})
        page.Data().SetExtended(margin, 200);
    auto* piece = new TQVPiece(&score);
    piece->EnsureColumn(Measures - 1);
    for (int m = 0; m < Measures; ++m)
        piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    auto* mark = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
    mark->SetValueWord(0x0404);

    TQVPart* melody = AddPart(piece);
    TQVPart* chords = AddPart(piece);
    TQVPart* eighths = AddPart(piece);
    TQVPart* bass = AddPart(piece);
    for (int m = 0; m < Measures; ++m) {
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
            if (half == 1 && m + 1 < Measures)
                CreateItem(itLiga, note)->Data().SetU8(LigaRec::Flags, 0x10); // tie
        }
    }
}

struct TLaidOutScore {
    TQVScore score;
    TLaidOutScore() {
        BuildScore(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
    }
    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }
};

void BM_LayoutFromScratch(benchmark::State& state) {
    TLaidOutScore s;
    TQVPiece* piece = s.score.GetPiece(0);
    for (auto _ : state) {
        state.PauseTiming();
        piece->ColumnLayouts().clear();
        piece->FCalcColumnCount = 0;
        state.ResumeTiming();
        s.score.Relayout(0, -1, -1);
    }
    state.counters["columns"] = piece->FCalcColumnCount;
    const TQVColumnLayout& first = *piece->ColumnLayouts()[0];
    int beams = 0;
    for (size_t i = 0; i < first.ItemCount; ++i)
        beams += first.Items[i]->Kind == CalcKind::Beam;
    state.counters["beams"] = beams;
}

void BM_RelayoutFromTheStart(benchmark::State& state) {
    TLaidOutScore s;
    for (auto _ : state)
        s.score.Relayout(0, -1, -1);
    state.counters["pages"] = s.Engine().FCalcPageCount;
}

void BM_PaginateFromTheStart(benchmark::State& state) {
    TLaidOutScore s;
    for (auto _ : state)
        s.Engine().Paginate(0, -1, -1);
    state.counters["pages"] = s.Engine().FCalcPageCount;
}

void BM_RelayoutOfTheLastPage(benchmark::State& state) {
    TLaidOutScore s;
    // The page that holds the last measure (the empty measures that fill
    // the last page follow it).
    TQVLayoutEngine& engine = s.Engine();
    int lastPage = engine.FCalcPageCount - 1;
    while (lastPage > 0 && engine.FCalcPages[static_cast<size_t>(lastPage)]->FirstColumn > Measures - 1)
        --lastPage;
    TQVItem* note = s.score.GetPiece(0)->GetPart(0)->GetMeasure(Measures - 1)->GetItem(0);
    uint8_t pitch = note->Data().U8(NoteRec::Pitch);
    for (auto _ : state) {
        pitch = pitch == 0x50 ? 0x52 : 0x50;
        note->Data().SetU8(NoteRec::Pitch, pitch);
        s.score.Relayout(lastPage, -1, -1);
    }
    state.counters["page"] = lastPage;
}

} // namespace

BENCHMARK(BM_LayoutFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutOfTheLastPage)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Measuring needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    RegisterMusicFonts(QV_PROGRAM_DIR);
    InstallLayoutEngine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
