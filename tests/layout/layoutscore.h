// A score that the installed layout engine lays out whole: it is built with
// its layout locked (so that the model's own relayout requests wait), then
// Layout() unlocks it and lays it out from a page. Parts are made with staves
// of one voice each and measures up to the piece's column count.
#pragma once

#include "layout/layoutengine.h"
#include "layouttree.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <functional>
#include <vector>

namespace qvtest {

using namespace qv;

struct LayoutScore {
    TInstalledLayout installed;
    TQVScore score;
    TQVPiece* piece = nullptr;

    explicit LayoutScore(int columns = 1) {
        score.FLayoutLocked = true;
        // The piece's own columns only: the empty measures that pagination
        // adds after a piece while the automatic measures are on would count
        // among the laid-out columns (the tests of pagination turn them on).
        score.SetAutoMeasure(false);
        piece = new TQVPiece(&score);
        if (columns > 0) piece->EnsureColumn(columns - 1);
    }

    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }

    // A part of `staves` staves (each with a voice and the given group
    // number) and a measure per column of the piece.
    TQVPart* AddPart(int staves = 1, std::vector<int16_t> groups = {}) {
        auto* part = new TQVPart(piece);
        for (int s = 0; s < staves; ++s) {
            auto* staff = new TQVStaff(part);
            new TQVVoice(staff);
            if (static_cast<size_t>(s) < groups.size()) staff->Data().SetI16(StaffRec::Group, groups[s]);
        }
        if (piece->GetColumnCount() > 0) part->EnsureMeasure(piece->GetColumnCount() - 1);
        return part;
    }

    TQVColumn* Column(int c) { return piece->GetColumn(c); }
    TQVMark* ColumnMark(int column, uint8_t type, uint16_t tick = 0, uint16_t value = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, Column(column)));
        mark->SetPosition(tick);
        mark->SetValueWord(value);
        return mark;
    }

    void Layout(int page = 0) {
        score.FLayoutLocked = false;
        score.Relayout(page, -1, -1);
    }

    TQVColumnLayout& Record(int c) { return *piece->ColumnLayouts()[static_cast<size_t>(c)]; }
    // The layout items of a column in pool order that satisfy a test.
    std::vector<TQVCalcItem*> Items(int c, const std::function<bool(const TQVCalcItem&)>& test) {
        std::vector<TQVCalcItem*> found;
        TQVColumnLayout& record = Record(c);
        for (size_t i = 0; i < record.ItemCount; ++i)
            if (test(*record.Items[i])) found.push_back(record.Items[i].get());
        return found;
    }
    std::vector<TQVCalcItem*> ItemsOf(int c, const TQVItem* item) {
        return Items(c, [&](const TQVCalcItem& i) { return i.Item == item; });
    }
    std::vector<TQVCalcItem*> BarLines(int c) {
        return Items(c, [](const TQVCalcItem& i) { return i.Kind == CalcKind::BarLine; });
    }
};

} // namespace qvtest
