// A small score for the tests of the column passes: the layout tree with its
// column records prepared as the column's first step leaves them (parts,
// staves and voice slots, length and tempo), the shown staves collected in
// the context, and helpers that make notes, marks and texts.
#pragma once

#include "layout/columnpasses.h"
#include "layout/columntiming.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "layouttree.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/text.h"
#include "platform/base/units.h"

#include <string>
#include <vector>

namespace qvtest {

using namespace qv;

struct PassTree : LayoutTree {
    explicit PassTree(int partCount = 1, std::vector<uint16_t> lengths = {512}) : LayoutTree(partCount, lengths) {
        for (int c = 0; c < static_cast<int>(lengths.size()); ++c) Prepare(c);
        CollectStaves();
        UseColumn(0);
        UseStaff(0, 0);
    }

    // What the column's first step leaves in a record: one record per part
    // with its staves and voice slots, the per-tick arrays, tempo 120.
    void Prepare(int column) {
        TQVColumnLayout& r = *Record(column);
        r.Parts.resize(parts.size());
        for (size_t p = 0; p < parts.size(); ++p) {
            r.Parts[p].Column = &r;
            r.Parts[p].Staves.resize(parts[p]->GetStaffCount());
            r.Parts[p].Voices.resize(parts[p]->GetVoiceCount());
        }
        r.TimeSignature = 0x0404;
        r.Tempo = 120;
        r.TickMs = TickMsAt(r.Tempo);
        r.TickCapacity = r.Length;
        r.TickWork.assign(r.Length + 1u, 0);
        r.TickX.assign(r.Length + 1u, 0);
    }

    // Every staff of every part is shown, in part order.
    void CollectStaves() {
        ctx.Staves.clear();
        for (TQVPart* part : parts)
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                staff->FRowIndex = static_cast<int>(ctx.Staves.size());
                ctx.Staves.push_back(staff);
            }
    }

    // A further staff (with one voice) for a part, before the records are
    // prepared again.
    TQVStaff* AddStaff(int part) {
        TQVStaff* staff = parts[part]->AddNewStaff();
        staff->AddNewVoice();
        parts[part]->RebuildVoiceList(false);
        return staff;
    }
    TQVVoice* AddVoice(int part, int staff) {
        TQVVoice* voice = parts[part]->GetStaff(staff)->AddNewVoice();
        parts[part]->RebuildVoiceList(false);
        return voice;
    }
    void Reprepare() {
        for (int c = 0; c < static_cast<int>(piece->ColumnLayouts().size()); ++c) Prepare(c);
        CollectStaves();
    }

    // The column's own items.
    TQVColumn* Column(int column) { return piece->GetColumn(column); }

    // A note of a measure: pitch byte, tick, value, staff-and-voice byte.
    TQVNote* PitchNote(TQVObject* owner, uint8_t pitch, uint16_t tick = 0, uint16_t value = 128,
                       uint8_t voiceCode = 0) {
        TQVNote* note = Note(owner, tick, voiceCode, 0, value);
        note->Data().SetU8(NoteRec::Pitch, pitch);
        note->Data().SetU8(NoteRec::WrittenPitch, pitch);
        return note;
    }

    // A clef carried into a column on a staff (the first entry of its clef
    // list), from outside the measures the test lays out.
    TQVMark* CarryClef(int column, int part, int staff, uint8_t kind) {
        TQVMark* clef = Mark(itClef, Column(0), 0, kind);
        clef->Data().SetU8(MarkRec::ViewFlags, 4); // no octave shift
        auto item = std::make_unique<TQVCalcItem>();
        item->Item = clef;
        Record(column)->Parts[part].Staves[staff].ClefItems.assign(1, item.get());
        clefItems.push_back(std::move(item));
        return clef;
    }

    // Lays out the column's items and every part's measure of a column, as
    // the per-column routine does, after resetting what the column's first
    // step resets (the key signature in force is left to the test).
    void LayoutColumn(int column) {
        UseColumn(column);
        TQVColumnLayout& r = *Record(column);
        CarryPartRecords(column);
        if (column > 0) {
            const uint16_t before = Record(column - 1)->MergeCountdown;
            r.MergeCountdown = before > 0 ? before - 1 : 0;
        }
        r.Merged = r.MergeCountdown != 0;
        r.StaffFlags = ctx.Staves.size() > 1 ? ColumnStaffFlag::SeveralStaves : 0;
        r.ItemCount = 0;
        r.HasMeasureNumber = 0;
        r.PlayFlags = 0;
        r.EndExtra = 0;
        r.RehearsalMark = r.VoltaMark = r.CodaMark = nullptr;
        r.HasKeySignature = 0;
        r.Navigation.clear();
        r.PendingTies.clear();
        r.LyricItems.clear();
        r.LongItems.clear();
        r.SpanningItems.clear();
        r.SwingMarks.clear();
        r.HeaderWidth = r.ClefWidth = r.KeyWidth = r.TimeWidth = r.RepeatStartWidth = r.EndBarWidth = 0;
        r.EndKeyWidth = r.EndTimeWidth = r.EndClefWidth = r.StartExtra = r.Width = 0;
        r.StartGap = static_cast<uint16_t>(score.Settings().I16(ScoreRec::AfterLeftBarline));
        r.ClearPositions();
        r.DynamicEntryCount = 0;
        r.TempoChanges.clear();
        r.ExtraMeasures = 0;
        r.DurationMs = 0;
        r.Tempo = 120;
        r.TickMs = TickMsAt(r.Tempo);
        ctx.TempoTick = 0;
        ctx.Staff = nullptr;
        LayoutColumnItems(ctx);
        for (TQVPart* part : parts) {
            ctx.Part = part;
            LayoutPartMeasure(ctx);
        }
    }

    // What the column's first step does to the part and staff records: the
    // key and clef in force and the last line-count mark come from the
    // previous column (a clef carried by hand stays when the previous column
    // has none), this column's entries are dropped.
    void CarryPartRecords(int column) {
        TQVColumnLayout& r = *Record(column);
        const TQVColumnLayout* previous = column > 0 ? Record(column - 1) : nullptr;
        for (size_t p = 0; p < r.Parts.size(); ++p) {
            TQVPartLayout& part = r.Parts[p];
            const TQVPartLayout* before = previous && p < previous->Parts.size() ? &previous->Parts[p] : nullptr;
            part.HasPartSigns = 0;
            part.PartSignItems = before ? before->PartSignItems : std::vector<TQVCalcItem*>{};
            part.StartKeyItem = before ? (before->KeyItems.empty() ? before->StartKeyItem : before->KeyItems.back())
                                       : nullptr;
            part.KeyMark = before ? before->KeyMark : nullptr;
            part.KeyItems.clear();
            if (part.StartKeyItem) part.KeyItems.push_back(part.StartKeyItem);
            part.KeyAtStart = 0;
            for (size_t s = 0; s < part.Staves.size(); ++s) {
                TQVStaffLayout& staff = part.Staves[s];
                const TQVStaffLayout* prior = before && s < before->Staves.size() ? &before->Staves[s] : nullptr;
                TQVCalcItem* clef = prior && prior->ClefItem ? prior->ClefItem
                                    : staff.ClefItems.empty() ? nullptr
                                                              : staff.ClefItems.front();
                staff.ClefItem = clef;
                staff.ClefItems.clear();
                if (clef) staff.ClefItems.push_back(clef);
                staff.Done = 0;
                staff.Flags = 0;
                TQVCalcItem* lines = prior && !prior->LineCountItems.empty() ? prior->LineCountItems.back() : nullptr;
                staff.LineCountItems.clear();
                if (lines) staff.LineCountItems.push_back(lines);
            }
        }
    }

    // The layout items in use of a score item (of a kind: the item's own
    // symbols, or the stems and beams the layout adds to a note).
    std::vector<TQVCalcItem*> ItemsOf(const TQVItem* item, int column = 0, uint8_t kind = CalcKind::Element) {
        std::vector<TQVCalcItem*> found;
        TQVColumnLayout& r = *Record(column);
        for (int i = 0; i < r.ItemCount; ++i)
            if (r.Items[i]->Item == item && r.Items[i]->Kind == kind) found.push_back(r.Items[i].get());
        return found;
    }
    // The layout items in use of a kind.
    std::vector<TQVCalcItem*> ItemsOfKind(uint8_t kind, int column = 0) {
        std::vector<TQVCalcItem*> found;
        TQVColumnLayout& r = *Record(column);
        for (int i = 0; i < r.ItemCount; ++i)
            if (r.Items[i]->Kind == kind) found.push_back(r.Items[i].get());
        return found;
    }

    std::vector<std::unique_ptr<TQVCalcItem>> clefItems;
};

} // namespace qvtest
