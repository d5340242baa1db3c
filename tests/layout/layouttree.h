// A small score for the layout tests, made with the layout engine installed
// as the programs do: one piece with parts of one staff and voice each, a
// measure per part and column, and a column record per column that a test
// fills by hand (the score's layout is locked, so that no relayout replaces
// them); a column layout context on the first column.
#pragma once

#include "layout/columnlayoutcontext.h"
#include "layout/layoutengine.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <memory>
#include <vector>

namespace qvtest {

using namespace qv;

struct TInstalledLayout {
    TInstalledLayout() { InstallLayoutEngine(); }
};

struct LayoutTree {
    TInstalledLayout installed;
    TQVScore score;
    TQVPiece* piece = new TQVPiece(&score);
    std::vector<TQVPart*> parts;
    ColumnLayoutContext ctx;

    // Parts of one staff each and columns of the given lengths.
    explicit LayoutTree(int partCount = 1, std::vector<uint16_t> lengths = {512}) {
        score.FLayoutLocked = true;
        for (int p = 0; p < partCount; ++p) {
            TQVPart* part = new TQVPart(piece);
            part->AddNewStaff()->AddNewVoice();
            parts.push_back(part);
        }
        for (uint16_t length : lengths) AddColumn(length);
        piece->SetPlacedColumns(static_cast<int>(lengths.size()));
        ctx.Score = &score;
        ctx.Piece = piece;
        ctx.Canvas = &Engine().MeasureCanvas();
        ctx.Graphics = ctx.Canvas;
        UseColumn(0);
        UseStaff(0, 0);
    }

    TQVLayoutEngine& Engine() { return *dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()); }

    TQVColumnLayout* AddColumn(uint16_t length) {
        const int index = static_cast<int>(piece->ColumnLayouts().size());
        piece->EnsureColumn(index);
        for (TQVPart* part : parts) part->AddNewMeasure();
        auto record = std::make_unique<TQVColumnLayout>();
        record->Index = static_cast<uint16_t>(index);
        record->Length = length;
        record->Parts.resize(parts.size());
        for (size_t p = 0; p < parts.size(); ++p) {
            record->Parts[p].Column = record.get();
            record->Parts[p].Staves.resize(parts[p]->GetStaffCount());
        }
        piece->ColumnLayouts().push_back(std::move(record));
        return piece->ColumnLayouts().back().get();
    }

    TQVColumnLayout* Record(int column) { return piece->ColumnLayouts()[column].get(); }
    TQVMeasure* Measure(int part, int column) { return parts[part]->GetMeasure(column); }

    void UseColumn(int column) {
        ctx.ColumnIndex = column;
        ctx.Column = Record(column);
    }
    void UseStaff(int part, int staff) {
        ctx.Part = parts[part];
        ctx.Staff = parts[part]->GetStaff(staff);
        ctx.PartMeasure.Measure = Measure(part, ctx.ColumnIndex);
        ctx.PartMeasure.StaffIndex = staff;
    }

    TQVMark* Mark(uint8_t type, TQVObject* owner, uint16_t tick = 0, uint8_t value = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, owner));
        mark->SetPosition(tick);
        mark->SetValue(value);
        return mark;
    }
    TQVNote* Note(TQVObject* owner, uint16_t tick, uint8_t voiceCode, uint8_t viewFlags = 0, uint16_t length = 128) {
        auto* note = static_cast<TQVNote*>(CreateItem(20, owner));
        note->Data().SetU16(NoteRec::Position, tick);
        note->Data().SetU16(NoteRec::Duration, length);
        note->Data().SetU16(NoteRec::Length, length);
        note->Data().SetU8(NoteRec::VoiceCode, voiceCode);
        note->Data().SetU8(NoteRec::ViewFlags, viewFlags);
        return note;
    }
    TQVItem* Rest(TQVObject* owner, uint16_t tick, uint8_t voiceCode) {
        TQVItem* rest = CreateItem(21, owner);
        rest->Data().SetU16(RestRec::Position, tick);
        rest->Data().SetU8(RestRec::VoiceCode, voiceCode);
        return rest;
    }
};

} // namespace qvtest
