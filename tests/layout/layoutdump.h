// The column layout records of a piece and their layout items as text, one
// field per name, so that a change in the layout shows as a readable
// difference. Links are written as names: a score item by where it stands
// (p0m1#2 t20: part 0, measure 1, item 2, type 20; c1#0 t4: item 0 of
// measure column 1), a layout item by its column record and place in the
// pool (c1:3), a staff as p0s1. Only what the counts declare valid is written.
#pragma once

#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

class TLayoutDump {
public:
    explicit TLayoutDump(const qv::TQVPiece& piece) : FPiece(piece) {}

    std::string Text() {
        const auto& records = FPiece.ColumnLayouts();
        const int count = std::min<int>(FPiece.FCalcColumnCount, static_cast<int>(records.size()));
        FOut << "piece columns " << count << " placed " << FPiece.FPlacedColumnCount << " played "
             << FPiece.FPlayColumnCount << "\n";
        for (int c = 0; c < count; ++c)
            Column(*records[static_cast<size_t>(c)]);
        return FOut.str();
    }

private:
    const qv::TQVPiece& FPiece;
    std::ostringstream FOut;

    static std::string Hex(unsigned v, int digits) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, v);
        return buffer;
    }
    static std::string Num(double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", v);
        return buffer;
    }
    static std::string Rect(const qv::TQVCalcRect& r) {
        return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
               "," + std::to_string(r.Bottom) + ")";
    }

    std::string ItemName(const qv::TQVItem* item) const {
        if (!item) return "-";
        if (const auto* measure = dynamic_cast<const qv::TQVMeasure*>(item)) {
            const int part = measure->Part() ? measure->Part()->PartIndex() : -1;
            return "p" + std::to_string(part) + "m" + std::to_string(measure->Index());
        }
        const std::string type = " t" + std::to_string(item->ItemType());
        if (const auto* measure = dynamic_cast<const qv::TQVMeasure*>(item->Owner())) {
            const int part = measure->Part() ? measure->Part()->PartIndex() : -1;
            return "p" + std::to_string(part) + "m" + std::to_string(measure->Index()) + "#" +
                   std::to_string(measure->IndexOfItem(item)) + type;
        }
        if (const auto* column = dynamic_cast<const qv::TQVColumn*>(item->Owner()))
            return "c" + std::to_string(column->ColumnIndex()) + "#" +
                   std::to_string(column->IndexOfItem(item)) + type;
        if (const qv::TQVMeasure* measure = item->GetMeasure()) {
            const int part = measure->Part() ? measure->Part()->PartIndex() : -1;
            return "in p" + std::to_string(part) + "m" + std::to_string(measure->Index()) + type;
        }
        return "item" + type;
    }

    std::string CalcName(const qv::TQVCalcItem* calc) const {
        if (!calc) return "-";
        const auto& records = FPiece.ColumnLayouts();
        for (size_t c = 0; c < records.size(); ++c) {
            const auto& pool = records[c]->Items;
            for (size_t i = 0; i < pool.size(); ++i)
                if (pool[i].get() == calc) return "c" + std::to_string(c) + ":" + std::to_string(i);
        }
        return "?";
    }

    std::string ColumnName(const qv::TQVColumnLayout* column) const {
        return column ? "c" + std::to_string(column->Index) : "-";
    }

    static std::string StaffName(const qv::TQVStaff* staff) {
        if (!staff) return "-";
        const int part = staff->Part() ? staff->Part()->PartIndex() : -1;
        return "p" + std::to_string(part) + "s" + std::to_string(staff->StaffIndex());
    }

    template <class T, class Name> std::string List(const std::vector<T>& list, Name&& name) const {
        std::string text = "[";
        for (size_t i = 0; i < list.size(); ++i)
            text += (i ? " " : "") + name(list[i]);
        return text + "]";
    }
    std::string Calcs(const std::vector<qv::TQVCalcItem*>& list) const {
        return List(list, [&](const qv::TQVCalcItem* c) { return CalcName(c); });
    }
    std::string Items(const std::vector<qv::TQVItem*>& list) const {
        return List(list, [&](const qv::TQVItem* i) { return ItemName(i); });
    }

    void Column(const qv::TQVColumnLayout& c) {
        FOut << "column " << c.Index << ": start tick " << c.StartTick << " length " << c.Length << " time "
             << Hex(c.TimeSignature, 4) << " running " << Hex(c.RunningTimeSignature, 4) << "/"
             << c.RunningLength << " measure " << c.MeasureNumber << " extra " << c.ExtraMeasures << " merge "
             << c.MergeCountdown << (c.Merged ? " merged" : "") << " rehearsal " << c.RehearsalNumber << "\n";
        FOut << "  timing: tempo " << c.Tempo << " tick ms " << Num(c.TickMs) << " duration ms "
             << Num(c.DurationMs) << " tempo changes " << c.TempoChanges.size() << " play flags "
             << Hex(c.PlayFlags, 2) << " staff flags " << Hex(c.StaffFlags, 2) << " placed "
             << int(c.PlacedFlag) << "\n";
        FOut << "  widths: gap " << c.StartGap << " clef " << c.ClefWidth << " key " << c.KeyWidth << " time "
             << c.TimeWidth << " repeat " << c.RepeatStartWidth << " | end clef " << c.EndClefWidth << " key "
             << c.EndKeyWidth << " time " << c.EndTimeWidth << " bar " << c.EndBarWidth << " | extra "
             << c.StartExtra << "/" << c.EndExtra << " ticks " << c.TickX.size() << "\n";
        FOut << "  marks: key " << ItemName(c.KeyMark) << " key item " << CalcName(c.KeyItem) << " time "
             << ItemName(c.TimeSignatureMark) << " number item " << CalcName(c.MeasureNumberItem)
             << " rehearsal " << ItemName(c.RehearsalMark) << " volta " << ItemName(c.VoltaMark) << " coda "
             << ItemName(c.CodaMark) << " has key " << int(c.HasKeySignature) << " has number "
             << int(c.HasMeasureNumber) << "\n";
        FOut << "  lists: navigation " << Items(c.Navigation) << " bar-line marks " << Items(c.BarlineMarks)
             << " swing " << Items(c.SwingMarks) << " spanning " << Calcs(c.SpanningItems) << " long "
             << Calcs(c.LongItems) << " lyrics " << Calcs(c.LyricItems) << " ties " << Calcs(c.PendingTies)
             << "\n";
        for (const auto& e : c.Positions)
            FOut << "  position " << ItemName(e->Item) << " tick " << e->Tick << " kind " << int(e->Kind)
                 << " value " << e->Value << "\n";
        for (size_t i = 0; i < std::min<size_t>(c.DynamicEntryCount, c.DynamicEntries.size()); ++i) {
            const qv::TQVDynamicEntry& e = c.DynamicEntries[i];
            FOut << "  dynamic " << ItemName(e.Item) << " part " << e.PartIndex << " tick " << e.Tick
                 << " duration " << e.Duration << " value " << int(e.Value) << "\n";
        }
        for (size_t p = 0; p < c.Parts.size(); ++p) {
            const qv::TQVPartLayout& part = c.Parts[p];
            FOut << "  part " << p << ": key " << ItemName(part.KeyMark) << " start key "
                 << CalcName(part.StartKeyItem) << " keys " << Calcs(part.KeyItems) << " signs "
                 << Calcs(part.PartSignItems) << "\n";
            for (size_t s = 0; s < part.Staves.size(); ++s) {
                const qv::TQVStaffLayout& staff = part.Staves[s];
                FOut << "    staff " << s << ": clef " << CalcName(staff.ClefItem) << " clefs "
                     << Calcs(staff.ClefItems) << " lines " << Calcs(staff.LineCountItems) << " flags "
                     << int(staff.Flags) << " carried " << int(staff.Carried) << "\n";
            }
        }
        const size_t count = std::min<size_t>(c.ItemCount, c.Items.size());
        FOut << "  items " << count << " done " << c.ItemsDone << "\n";
        for (size_t i = 0; i < count; ++i) {
            const qv::TQVCalcItem& it = *c.Items[i];
            FOut << "    :" << i << " kind " << int(it.Kind) << " " << ItemName(it.Item) << " anchor "
                 << Hex(it.Anchor, 4) << " flags " << Hex(it.Flags, 2) << " tick " << it.Tick << ".."
                 << it.EndTick << " rows " << it.StaffRow << "-" << it.EndStaffRow << " row "
                 << (it.Row ? std::to_string(it.Row->IndexOnPage) : std::string("-")) << " staff "
                 << StaffName(it.StaffObject) << " rect " << Rect(it.Rect) << " rect2 " << Rect(it.Rect2)
                 << " size " << Num(it.SizePercent) << " prev " << CalcName(it.Prev) << " end "
                 << ColumnName(it.EndColumn) << " span " << it.Span << " weights " << it.LeftWeight << "/"
                 << it.RightWeight << " width " << it.Width << " number " << it.Number << " draw "
                 << Hex(it.DrawFlags, 2) << " members " << Calcs(it.Members)
                 << (it.Text.empty() ? "" : " text \"" + it.Text + "\"") << "\n";
        }
    }
};

inline std::string DumpLayout(const qv::TQVPiece& piece) {
    return TLayoutDump(piece).Text();
}

// The laid-out pages: each page's counters, its systems with their staff
// rows, and each column's place in its system with the x of the ticks at
// which its items stand (and of its start and end).
inline std::string DumpPages(const qv::TQVLayoutEngine& engine) {
    std::ostringstream out;
    auto staff = [](const qv::TQVStaff* st) {
        if (!st) return std::string("-");
        const int part = st->Part() ? st->Part()->PartIndex() : -1;
        return "p" + std::to_string(part) + "s" + std::to_string(st->StaffIndex());
    };
    const int pages = std::min<int>(engine.FCalcPageCount, static_cast<int>(engine.FCalcPages.size()));
    out << "pages " << pages << " last page columns " << engine.Score().FLastPageColumns << " laid "
        << engine.Score().FLastPageLaidColumns << "\n";
    for (int p = 0; p < pages; ++p) {
        const qv::TQVCalcPage& page = *engine.FCalcPages[static_cast<size_t>(p)];
        out << "page " << page.PageIndex << ": first piece " << page.FirstPiece << " piece " << page.Piece
            << " first column " << page.FirstColumn << " last column " << page.LastColumn << " columns "
            << page.ColumnCount << " systems " << page.SystemCount << " (first " << page.FirstSystemNumber
            << ", last " << page.SystemNumber << ") rows " << page.StaffCount << " (first "
            << page.FirstStaffNumber << ", last " << page.StaffNumber << ") pending "
            << page.PendingEmptyPages << " laid " << page.LaidColumnCounter << " placed "
            << page.PlacedColumnCounter << (page.NoMusic ? " no music" : "") << "\n";
        for (size_t si = 0; si < std::min<size_t>(page.SystemCount, page.Systems.size()); ++si) {
            const qv::TQVCalcSystem& system = *page.Systems[si];
            out << "  system " << si << ": number " << system.Number << " columns " << system.FirstColumn
                << "+" << system.ColumnCount << " rows " << system.FirstStaffRow << "-" << system.LastStaffRow
                << " x " << system.Left << ".." << system.Right << " flags " << int(system.Flags) << " scale "
                << system.SystemScale << "\n";
            for (int r = system.FirstStaffRow; r <= system.LastStaffRow && r < page.StaffCount; ++r) {
                const qv::TQVCalcStaff& row = *page.Staves[static_cast<size_t>(r)];
                out << "    row " << r << ": number " << row.Number << " staff " << staff(row.Staff) << " y "
                    << row.Top << ".." << row.Bottom << " gaps " << row.GapAbove << "/" << row.GapBelow
                    << " inner " << row.Inner[0] << "," << row.Inner[1] << "," << row.Inner[2] << ","
                    << row.Inner[3] << " x " << row.Left << ".." << row.Right << " line " << row.LineDistance
                    << " flags " << int(row.Flags) << " link "
                    << (row.Link ? std::to_string(row.Link->IndexOnPage) : std::string("-")) << "\n";
            }
            for (size_t ci = 0; ci < std::min<size_t>(system.ColumnCount, system.Columns.size()); ++ci) {
                const qv::TQVColumnLayout& c = *system.Columns[ci];
                std::vector<int> ticks{0};
                for (size_t i = 0; i < std::min<size_t>(c.ItemCount, c.Items.size()); ++i)
                    if (c.Items[i]->Kind == qv::CalcKind::Element && c.Items[i]->Tick < c.Length)
                        ticks.push_back(c.Items[i]->Tick);
                ticks.push_back(c.Length);
                std::sort(ticks.begin(), ticks.end());
                ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
                out << "    column " << c.Index << ": x " << c.StartX << ".." << c.EndX << " width "
                    << c.Width << " body " << c.BodyWidth << " advance " << c.Advance << " ticks";
                for (int t : ticks)
                    if (static_cast<size_t>(t) < c.TickX.size())
                        out << " " << t << ":" << c.TickX[static_cast<size_t>(t)];
                out << "\n";
            }
        }
    }
    return out.str();
}

} // namespace qvtest
