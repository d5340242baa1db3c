// A small score for the modify commands: one piece of one part with Staves
// staves of Voices voices each and Measures 4/4 measures (treble clefs), laid
// out by the engine and shown in a headless view whose GetSelectedItems
// answers with the items a test picks. Each step is checked as one undo
// step that gives back the saved bytes.
#pragma once

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoretables.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// A view whose selection for the modify commands is what the test sets:
// Picked (score items) with the page they are shown on.
class TCommandView : public qv::TQVScoreView {
public:
    std::vector<qv::TQVItem*> Picked;
    int PickedPage = 0;
    int StoredSelections = 0;

    void GetSelectedItems(std::vector<qv::TQVItem*>& list, int& minPage, int flags) override {
        (void)flags;
        for (qv::TQVItem* item : Picked) list.push_back(item);
        if (!Picked.empty()) minPage = std::min(minPage, PickedPage);
    }
    void GetSelectedCalcItems(std::vector<qv::TQVCalcItem*>& list, int& minPage, int flags) override {
        (void)flags;
        for (qv::TQVItem* item : Picked)
            if (item->LayoutItem) list.push_back(item->LayoutItem);
        if (!Picked.empty()) minPage = std::min(minPage, PickedPage);
    }
    void StoreSelection() override { ++StoredSelections; }
};

struct TCommandScore {
    TInstalledServices services;
    qv::TQVScore score;
    TCommandView view;
    qv::TQVPiece* piece = nullptr;
    qv::TQVPart* part = nullptr;
    int changed = 0;

    explicit TCommandScore(int staves = 1, int voices = 1, int measures = 2) {
        using namespace qv;
        piece = new TQVPiece(&score);
        part = new TQVPart(piece);
        for (int s = 0; s < staves; ++s) {
            auto* staff = new TQVStaff(part);
            while (staff->GetVoiceCount() < voices)
                staff->AddNewVoice();
        }
        part->EnsureMeasure(measures - 1);
        piece->EnsureColumn(measures - 1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        for (int s = 0; s < staves; ++s) {
            TQVItem* clef = CreateItem(itClef, Measure());
            score.InitDefaultClef(clef);
            if (auto* mark = dynamic_cast<TQVMark*>(clef)) mark->Data().SetU8(MarkRec::VoiceCode, uint8_t(s * 16));
        }
        view.SetScore(&score);
        score.OnChanged = [this](TQVObject*) { ++changed; };
    }

    void Relayout() { score.Relayout(0, -1, -1); }
    qv::TQVMeasure* Measure(int index = 0) const { return part->GetMeasure(index); }
    qv::TQVEditing& Editing() { return qv::EditingOf(score); }

    qv::TQVVoiceRef Key(int staff = 0, int voice = 0) const {
        qv::TQVVoiceRef ref;
        ref.StaffIndex = static_cast<uint8_t>(staff);
        ref.VoiceIndex = static_cast<uint8_t>(voice);
        ref.VoiceId = static_cast<uint16_t>(part->GetStaff(staff)->GetVoice(voice)->VoiceId());
        return ref;
    }

    // A note (pitch byte: step low nibble, octave high nibble; 0x50 middle
    // C) or, for pitch -1, a rest of a staff and voice, appended to a measure.
    qv::TQVItem* Add(int tick, int duration, int pitch = 0x50, int staff = 0, int voice = 0, bool chord = false,
                     int measure = 0) {
        using namespace qv;
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, Measure(measure));
        TQVRecord& r = item->Data();
        const auto code = static_cast<uint8_t>(staff * 16 + voice);
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(RestRec::VoiceCode, code);
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetU8(NoteRec::VoiceCode, code);
            r.SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
        }
        item->VoiceRef = Key(staff, voice);
        return item;
    }

    void Cursor(int tick, int measure = 0, int staff = 0, int voice = 0) {
        view.FCursorMeasure = measure;
        view.FCursorTick = tick;
        view.FCursorStaff = staff;
        view.FCursorVoice = voice;
    }

    // The items GetSelectedItems answers with.
    void Pick(const std::vector<qv::TQVItem*>& items, int page = 0) {
        view.Picked = items;
        view.PickedPage = page;
    }

    // Puts the laid-out items into the view's selection lists (column 0 of
    // the piece, or Column).
    void Select(const std::vector<qv::TQVItem*>& items, int column = 0) {
        view.FSelPieces.clear();
        qv::TQVSelPiece* record = view.FSelPieces.emplace_back(std::make_unique<qv::TQVSelPiece>()).get();
        record->Piece = piece;
        for (qv::TQVItem* item : items) {
            ASSERT_NE(item->LayoutItem, nullptr);
            record->GetMeasureList(column).push_back(item->LayoutItem);
        }
    }

    std::vector<uint8_t> Bytes() {
        qv::TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

// Undo and redo make the items of measures and columns anew: a test finds
// its item again by its place (the measure's or column's list, or the list
// of the note it is attached to). Page objects are reloaded in place.
template <class T> class TAt {
public:
    explicit TAt(T* item) {
        qv::TQVObject* owner = item->Owner();
        if (auto* m = dynamic_cast<qv::TQVMeasure*>(owner)) {
            const int i = m->IndexOfItem(item);
            FFind = [m, i] { return m->GetItem(i); };
        } else if (auto* c = dynamic_cast<qv::TQVColumn*>(owner)) {
            const int i = c->IndexOfItem(item);
            FFind = [c, i] { return c->GetItem(i); };
        } else if (auto* n = dynamic_cast<qv::TQVNote*>(owner)) {
            const TAt<qv::TQVNote> note(n);
            const int i = n->IndexOfOwnedItem(item);
            FFind = [note, i] { return note.get()->GetChild(i); };
        } else {
            FFind = [item] { return item; };
        }
    }
    T* get() const { return static_cast<T*>(FFind()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    std::function<qv::TQVItem*()> FFind;
};

template <class T> TAt<T> At(T* item) {
    return TAt<T>(item);
}

// Runs one edit as one undo step of a kind: undoing it gives back the saved
// score, redoing it the edited one; Changed raised once.
inline void ExpectOneStep(TCommandScore& s, const std::function<void()>& edit, const std::string& name,
                          uint8_t kind) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    edit();
    const std::vector<uint8_t> after = s.Bytes();
    EXPECT_NE(after, before) << name << ": the edit changed nothing";
    EXPECT_EQ(s.changed, changed + 1) << name;
    ASSERT_EQ(s.score.GetUndoCount(), records + 1) << name;
    EXPECT_EQ(s.score.GetUndoRecord(records)->Kind, kind) << name;
    s.score.Undo(1);
    EXPECT_TRUE(s.Bytes() == before) << name << ": undo";
    s.score.Redo(1);
    EXPECT_TRUE(s.Bytes() == after) << name << ": redo";
}

// An edit that changes nothing: no record, no Changed, the same score.
inline void ExpectNoStep(TCommandScore& s, const std::function<void()>& edit, const std::string& name) {
    const std::vector<uint8_t> before = s.Bytes();
    const int records = s.score.GetUndoCount();
    const int changed = s.changed;
    edit();
    EXPECT_TRUE(s.Bytes() == before) << name;
    EXPECT_EQ(s.score.GetUndoCount(), records) << name;
    EXPECT_EQ(s.changed, changed) << name;
}

} // namespace qvtest
