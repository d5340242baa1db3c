// A score for the pagination tests: the layout score with quarter notes,
// breaks and page sizes at hand, access to the laid-out pages, and a
// pagination context set up on it for the tests of single steps.
#pragma once

#include "layout/pagination.h"
#include "layoutscore.h"
#include "model/itemtypes.h"
#include "model/note.h"
#include "model/page.h"

#include <vector>

namespace qvtest {

using namespace qv;

struct PageScore : LayoutScore {
    explicit PageScore(int columns = 1) : LayoutScore(columns) {}

    // A note on the first staff and voice of a part's measure.
    TQVNote* Note(TQVPart* part, int column, uint16_t tick, uint16_t length = 128, uint8_t pitch = 0x50,
                  uint8_t staffVoice = 0) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, part->GetMeasure(column)));
        note->Data().SetU8(NoteRec::Pitch, pitch);
        note->Data().SetU16(NoteRec::Position, tick);
        note->Data().SetU16(NoteRec::Duration, length);
        note->Data().SetU16(NoteRec::Length, length);
        note->Data().SetU8(NoteRec::VoiceCode, staffVoice);
        return note;
    }
    // Four quarter notes in every measure of a part.
    void Quarters(TQVPart* part) {
        for (int c = 0; c < part->GetMeasureCount(); ++c)
            for (uint16_t t = 0; t < 512; t += 128)
                Note(part, c, t);
    }
    // Every column of the piece in 4/4.
    void FourFour() {
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    }
    void SystemBreak(int column) { Column(column)->Data().SetU8(ColumnRec::SystemBreak, 1); }
    void PageBreak(int column, int16_t value = 1) {
        Column(column)->Data().SetI16(ColumnRec::PageBreak, value);
    }

    // The main page's size and margins in tenths of a millimetre.
    void PageSize(double width, double height, double margin = 100) {
        TQVRecord& data = score.Page()->Data();
        data.SetExtended(PageRec::Width, width);
        data.SetExtended(PageRec::Height, height);
        for (size_t offset :
             {PageRec::LeftMargin, PageRec::TopMargin, PageRec::RightMargin, PageRec::BottomMargin})
            data.SetExtended(offset, margin);
    }

    int PageCount() { return Engine().FCalcPageCount; }
    TQVCalcPage& Page(int index) { return *Engine().FCalcPages[static_cast<size_t>(index)]; }
    TQVCalcSystem& System(int page, int index) { return *Page(page).Systems[static_cast<size_t>(index)]; }
    // The column indexes of a page's systems, system by system.
    std::vector<std::vector<int>> Systems(int page) {
        std::vector<std::vector<int>> out;
        TQVCalcPage& p = Page(page);
        for (int s = 0; s < p.SystemCount; ++s) {
            std::vector<int> columns;
            const TQVCalcSystem& system = *p.Systems[static_cast<size_t>(s)];
            for (int c = 0; c < system.ColumnCount; ++c)
                columns.push_back(system.Columns[static_cast<size_t>(c)]->Index);
            out.push_back(columns);
        }
        return out;
    }

    // Paginates again from the first page as after a new layout of every
    // column (the columns' positions are not fixed any more), keeping the
    // column records as they are.
    void Repaginate() {
        for (auto& record : piece->ColumnLayouts())
            record->PlacedFlag = 0;
        Engine().Paginate(0, -1, -1);
    }

    // A pagination context on the score's first piece as pagination sets it
    // up, for the tests of one step.
    PaginationContext Context() {
        PaginationContext ctx;
        ctx.Engine = &Engine();
        ctx.Score = &score;
        ctx.Canvas = &Engine().MeasureCanvas();
        ctx.Items.Score = &score;
        ctx.Items.Canvas = ctx.Canvas;
        ctx.Items.Graphics = ctx.Canvas;
        ctx.Style = score.StyleFlags();
        ctx.LineSpace = score.GetViewPage(0)->TenthsMM(PageDim::LineSpace);
        ctx.Interval = score.GetViewPage(0)->TenthsMM(PageDim::Interval);
        ctx.Piece = piece;
        ctx.PieceIndex = 0;
        PieceDistances(ctx);
        SystemSettings(ctx);
        return ctx;
    }
};

} // namespace qvtest
