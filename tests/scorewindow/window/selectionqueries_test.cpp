// The window's selection queries (the items a command works on, the play
// range, the kinds of selected items), the Select commands by scope and the
// selection that Shift with the cursor keys grows and cuts back.
#include <gtest/gtest.h>

#include "editing/commandframe.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"
#include "tests/editing/services.h"

#include <QWidget>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One piece of four 4/4 measures: part 0 with two staves (the upper one with
// two voices), part 1 with one staff, laid out and shown in a window.
//   part 0 staff 0 voice 0: quarters in every measure (a two-note chord at
//                           tick 0 of measure 2), a dynamic at tick 128 of
//                           measure 0, a lyric under the first note
//   part 0 staff 0 voice 1: a half note, then a half rest in measure 0
//   part 0 staff 1 voice 0: half notes in measure 0
//   part 1 staff 0 voice 0: quarters in measure 0
struct TScopeScore {
    qvtest::TInstalledServices services;
    TQVScore score;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TQVWindow* window = new TQVWindow(host.get());
    TQVPiece* piece = nullptr;
    TQVPart* parts[2] = {nullptr, nullptr};
    TQVItem* dynamic = nullptr;
    TQVItem* lyric = nullptr;

    TScopeScore() {
        piece = new TQVPiece(&score);
        for (int p = 0; p < 2; ++p) {
            parts[p] = new TQVPart(piece);
            for (int s = 0; s < (p == 0 ? 2 : 1); ++s) {
                auto* staff = new TQVStaff(parts[p]);
                while (staff->GetVoiceCount() < (p == 0 && s == 0 ? 2 : 1))
                    staff->AddNewVoice();
            }
            parts[p]->EnsureMeasure(3);
        }
        piece->EnsureColumn(3);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < parts[p]->GetStaffCount(); ++s) {
                TQVItem* clef = CreateItem(itClef, parts[p]->GetMeasure(0));
                score.InitDefaultClef(clef);
                clef->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(s * 16));
            }
        for (int m = 0; m < 4; ++m)
            for (int t = 0; t < 512; t += 128) {
                Add(0, m, t, 128, 0, 0);
                if (m == 2 && t == 0) Add(0, m, t, 128, 0, 0, 0x52);
            }
        Add(0, 0, 0, 256, 0, 1, 0x54);
        Add(0, 0, 256, 256, 0, 1, -1);
        Add(0, 0, 0, 256, 1, 0, 0x30);
        Add(0, 0, 256, 256, 1, 0, 0x30);
        for (int t = 0; t < 512; t += 128)
            Add(1, 0, t, 128, 0, 0);
        auto* mark = static_cast<TQVMark*>(CreateItem(itDynamic, parts[0]->GetMeasure(0)));
        mark->SetPosition(128);
        dynamic = mark;
        auto* syllable = static_cast<TQVLyric*>(CreateItem(itLyric, parts[0]->GetMeasure(0)));
        syllable->Lines = {"la"};
        lyric = syllable;
        host->resize(1000, 700);
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        score.SetActiveWindow(window);
        score.Relayout(0, -1, -1);
        window->UpdatePages();
        Cursor(0, 0);
    }
    ~TScopeScore() { host.reset(); }

    // A note (pitch byte, 0x50 middle C) or, for pitch -1, a rest.
    TQVItem* Add(int part, int measure, int tick, int length, int staff, int voice, int pitch = 0x50) {
        TQVItem* item = CreateItem(pitch < 0 ? itRest : itNote, parts[part]->GetMeasure(measure));
        TQVRecord& r = item->Data();
        const auto code = static_cast<uint8_t>(staff * 16 + voice);
        if (pitch < 0) {
            r.SetU16(RestRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(RestRec::Duration, static_cast<uint16_t>(length));
            r.SetU16(RestRec::Length, static_cast<uint16_t>(length));
            r.SetU8(RestRec::VoiceCode, code);
        } else {
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(length));
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(length));
            r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
            r.SetU8(NoteRec::VoiceCode, code);
        }
        return item;
    }

    void Cursor(int measure, int tick, int part = 0, int staff = 0, int voice = 0) {
        window->FCursorPiece = 0;
        window->FCursorPart = part;
        window->FCursorMeasure = measure;
        window->FCursorTick = tick;
        window->FCursorStaff = staff;
        window->FCursorVoice = voice;
    }

    // The notes and rests of a part's measure by tick, staff and voice.
    TQVItem* Find(int part, int measure, int tick, int staff = 0, int voice = 0, uint8_t type = itNote) {
        for (TQVItem* item : parts[part]->GetMeasure(measure)->Items())
            if (item->ItemType() == type && MeasureItem::StartOf(item) == tick &&
                MeasureItem::VoiceCodeOf(item) == staff * 16 + voice)
                return item;
        return nullptr;
    }
    TQVCalcItem* Layout(TQVItem* item) const { return item ? item->LayoutItem : nullptr; }

    // The score items of the selected entries (measure-level and page level).
    std::set<TQVItem*> Selected() const {
        std::set<TQVItem*> items;
        window->ForEachSelectedMeasureItem([&](const TQVCalcItem& c) { items.insert(c.Item); });
        for (const TQVCalcItem* c : window->FSelObjects)
            if (c->Item) items.insert(c->Item);
        return items;
    }
};

// A page object entry the test makes: a text on page 1.
struct TPageObject {
    std::unique_ptr<TQVItem> Text{CreateItem(itText, nullptr)};
    TQVCalcPage Page;
    TQVCalcItem Entry;
    TPageObject() {
        Page.PageIndex = 1;
        Entry.Owner = &Page;
        Entry.Flags = CalcFlag::PageItem;
        Entry.Item = Text.get();
    }
};

TEST(SelectionQueries, PlayRangeInMusicalOrder) {
    TScopeScore s;
    struct Case {
        TQVPlayRange range;
        int first, last, lastTick, firstTick;
    };
    const Case cases[] = {
        {{7, 0, 3, 256}, 3, 7, 0, 256},                                     // set backwards over measures
        {{3, 256, 7, 0}, 3, 7, 0, 256},                                     // forwards
        {{2, 300, 2, 100}, 2, 2, 300, 100},                                 // backwards in one measure
        {{2, 100, 2, 300}, 2, 2, 300, 100}, {{5, 64, 5, 64}, 5, 5, 64, 64}, // empty
    };
    for (const Case& c : cases) {
        s.window->FPlayRange = c.range;
        int first = -1, last = -1, lastTick = -1, firstTick = -1;
        s.window->GetPlayRange(first, last, lastTick, firstTick);
        EXPECT_EQ(std::vector<int>({first, last, lastTick, firstTick}),
                  std::vector<int>({c.first, c.last, c.lastTick, c.firstTick}))
            << c.range.FromMeasure << ":" << c.range.FromTick << " -> " << c.range.ToMeasure << ":"
            << c.range.ToTick;
    }
}

TEST(SelectionQueries, SelectedItemsByTargets) {
    TScopeScore s;
    TQVWindow& w = *s.window;
    TQVItem* a = s.Find(0, 0, 0);
    TQVItem* b = s.Find(0, 0, 128);
    ASSERT_TRUE(a && b && s.Layout(s.dynamic));
    auto items = [&](int flags, int& minPage) {
        std::vector<TQVItem*> list;
        minPage = NoPage;
        w.GetSelectedItems(list, minPage, flags);
        return list;
    };
    int minPage = 0;

    // Two notes and a dynamic: the notes alone.
    w.SelectItem(s.Layout(a), false);
    w.SelectItem(s.Layout(s.dynamic), false);
    w.SelectItem(s.Layout(b), false);
    EXPECT_EQ(items(Targets::All, minPage), (std::vector<TQVItem*>{a, b}));
    EXPECT_EQ(minPage, 0);

    // A dynamic and a text on page 1: both; the text not without flag 2.
    TPageObject text;
    w.ClearSelection(true);
    w.SelectItem(s.Layout(s.dynamic), false);
    w.FSelObjects.push_back(&text.Entry);
    EXPECT_EQ(items(Targets::All, minPage), (std::vector<TQVItem*>{s.dynamic, text.Text.get()}));
    EXPECT_EQ(minPage, 0);
    EXPECT_EQ(items(Targets::Items, minPage), (std::vector<TQVItem*>{s.dynamic}));
    w.ClearSelection(true);
    w.FSelObjects.push_back(&text.Entry);
    EXPECT_EQ(items(Targets::All, minPage), (std::vector<TQVItem*>{text.Text.get()}));
    EXPECT_EQ(minPage, 1);
    // Without flag 2 the note at the cursor instead.
    EXPECT_EQ(items(Targets::NoPageObjects, minPage), (std::vector<TQVItem*>{a}));
    w.FSelObjects.clear();

    // Nothing selected: the chord at the cursor, of the cursor's voice only.
    s.Cursor(2, 0);
    std::vector<TQVItem*> chord = items(Targets::All, minPage);
    EXPECT_EQ(chord.size(), 2u);
    for (TQVItem* note : chord)
        EXPECT_EQ(MeasureItem::StartOf(note), 0);
    EXPECT_EQ(minPage, 0);
    // Nowhere near a note: nothing, and MinPage stays.
    s.Cursor(2, 64);
    EXPECT_TRUE(items(Targets::All, minPage).empty());
    EXPECT_EQ(minPage, NoPage);

    // A play range from measure 1 tick 128 back to measure 0 tick 128: the
    // notes of the cursor's staff and voice inside it.
    s.Cursor(3, 0);
    w.FPlayRange = {1, 128, 0, 128};
    EXPECT_EQ(items(Targets::RangeNotes, minPage),
              (std::vector<TQVItem*>{s.Find(0, 0, 128), s.Find(0, 0, 256), s.Find(0, 0, 384), s.Find(0, 1, 0),
                                     s.Find(0, 1, 128)}));
    s.Cursor(3, 0, 0, 0, 1);
    EXPECT_EQ(items(Targets::RangeNotes, minPage), (std::vector<TQVItem*>{}));
    s.Cursor(3, 0, 0, 1, 0);
    EXPECT_EQ(items(Targets::RangeNotes, minPage), (std::vector<TQVItem*>{s.Find(0, 0, 256, 1, 0)}));

    // A selected measure area: its whole measure, for the cursor's voice.
    w.FPlayRange = {0, 0, 0, 0};
    s.Cursor(3, 0, 0, 0, 1);
    TQVColumnLayout* column = s.piece->GetColumnLayout(0);
    for (size_t j = 0; j < column->ItemCount; ++j)
        if (column->Items[j]->Kind == CalcKind::MeasureHandle &&
            column->Items[j]->Item == s.parts[0]->GetMeasure(0))
            w.SelectItem(column->Items[j].get(), false);
    EXPECT_EQ(items(Targets::All, minPage), (std::vector<TQVItem*>{s.Find(0, 0, 0, 0, 1)}));
    // Without flag 4 the cursor's notes: none at measure 3 for voice 1.
    EXPECT_TRUE(items(Targets::Items | Targets::CursorNotes, minPage).empty());
}

TEST(SelectionQueries, CalcItemsOncePerScoreItem) {
    TScopeScore s;
    TQVWindow& w = *s.window;
    TQVItem* a = s.Find(0, 0, 0);
    TQVCalcItem* head = s.Layout(a);
    ASSERT_TRUE(head);
    // The note's stem is an entry of its own that shows the same note.
    TQVCalcItem* stem = nullptr;
    TQVColumnLayout* column = head->Column();
    for (size_t j = 0; j < column->ItemCount; ++j)
        if (column->Items[j]->Kind == CalcKind::Stem && column->Items[j]->Item == a)
            stem = column->Items[j].get();
    ASSERT_TRUE(stem);
    w.SelectItem(head, false);
    w.SelectItem(stem, false);
    w.SelectItem(s.Layout(s.dynamic), false);
    std::vector<TQVCalcItem*> list;
    int minPage = NoPage;
    w.GetSelectedCalcItems(list, minPage, Targets::All);
    EXPECT_EQ(list, (std::vector<TQVCalcItem*>{head}));
    // The chord at the cursor as laid out.
    w.ClearSelection(true);
    s.Cursor(2, 0);
    list.clear();
    w.GetSelectedCalcItems(list, minPage, Targets::All);
    ASSERT_EQ(list.size(), 2u);
    for (TQVCalcItem* c : list) {
        EXPECT_EQ(c->Kind, CalcKind::Element);
        EXPECT_EQ(c->Tick, 0);
        EXPECT_EQ(c->Column()->Index, 2);
    }
}

TEST(SelectionQueries, SelectionHasTypeWithPseudoTypes) {
    TScopeScore s;
    TQVWindow& w = *s.window;
    // A grace note (a note of a grace-note group) and a plain note, entered
    // as entries of measure 0.
    TQVMeasure* measure = s.parts[0]->GetMeasure(0);
    TQVItem* group = CreateItem(itGraceGroup, measure);
    TQVItem* grace = CreateItem(itNote, group);
    TQVCalcItem graceEntry, noteEntry;
    graceEntry.Item = grace;
    graceEntry.Owner = s.piece->GetColumnLayout(0);
    noteEntry = graceEntry;
    noteEntry.Item = s.Find(0, 0, 0);
    noteEntry.StaffObject = s.parts[0]->GetStaff(0);
    TPageObject text;
    auto select = [&](std::vector<TQVCalcItem*> entries, bool object) {
        w.ClearSelection(true);
        TQVSelPiece* record = w.FindSelPiece(s.piece);
        if (!record) {
            w.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
            record = w.FSelPieces.back().get();
            record->Piece = s.piece;
        }
        for (TQVCalcItem* e : entries)
            record->GetMeasureList(0).push_back(e);
        if (object) w.FSelObjects.push_back(&text.Entry);
    };
    struct Case {
        const char* name;
        std::vector<TQVCalcItem*> entries;
        bool object, tablature;
        int from, to;
        bool expected;
    };
    const Case cases[] = {
        {"grace note as 32", {&graceEntry}, false, false, 32, 0, true},
        {"grace note as 20", {&graceEntry}, false, false, 20, 0, true},
        {"plain note as 32", {&noteEntry}, false, false, 32, 0, false},
        {"note on tablature as 60", {&noteEntry}, false, true, 60, 0, true},
        {"note on a normal staff as 60", {&noteEntry}, false, false, 60, 0, false},
        {"note in a range", {&noteEntry}, false, false, 10, 30, true},
        {"text by plain range", {}, true, false, 200, 209, true},
        {"text is no note", {}, true, false, 20, 0, false},
        {"text as 32", {}, true, false, 32, 0, false},
        {"nothing selected", {}, false, false, 0, 255, false},
    };
    for (const Case& c : cases) {
        s.parts[0]->GetStaff(0)->SetTablature(c.tablature);
        select(c.entries, c.object);
        EXPECT_EQ(w.SelectionHasType(c.from, c.to), c.expected) << c.name;
        w.ClearSelection(true);
    }
    s.parts[0]->GetStaff(0)->SetTablature(false);
    // The other queries: a span mark, a graphic, two notes of one chord in a
    // row (not when something else stands between them).
    w.ClearSelection(true);
    EXPECT_FALSE(w.SelectionHasSpanItem() || w.SelectionHasGraphic() || w.SelectionHasChordNotes());
    TQVItem* chordA = nullptr;
    TQVItem* chordB = nullptr;
    for (TQVItem* item : s.parts[0]->GetMeasure(2)->Items())
        if (item->ItemType() == itNote && MeasureItem::StartOf(item) == 0) (chordA ? chordB : chordA) = item;
    ASSERT_TRUE(chordA && chordB);
    select({s.Layout(chordA), s.Layout(s.Find(0, 2, 128)), s.Layout(chordB)}, true);
    EXPECT_FALSE(w.SelectionHasChordNotes());
    EXPECT_TRUE(w.SelectionHasGraphic()); // a text counts with the graphics
    select({s.Layout(chordA), s.Layout(chordB)}, false);
    EXPECT_TRUE(w.SelectionHasChordNotes());
    auto* trill = static_cast<TQVMark*>(CreateItem(itFermata, measure));
    TQVCalcItem trillEntry = noteEntry;
    trillEntry.Item = trill;
    select({&trillEntry}, false);
    EXPECT_TRUE(w.SelectionHasSpanItem());
}

TEST(SelectionQueries, SelectByScope) {
    TScopeScore s;
    TQVWindow& w = *s.window;
    // What each scope selects, from the cursor on measure 0 tick 0 of part 0,
    // staff 0, voice 0: the counts of notes of each part, staff and voice,
    // and whether the dynamic and the lyric are among them.
    struct Case {
        int scope;
        int voice0, voice1, lowerStaff, otherPart; // notes selected
        bool dynamic, lyric, rest;
    };
    const Case cases[] = {
        {0, 17, 1, 2, 4, true, true, true},    {1, 17, 1, 2, 4, true, true, true},
        {2, 17, 1, 2, 0, true, true, true},    {3, 17, 1, 0, 0, true, true, true},
        {4, 17, 0, 0, 0, false, false, false}, {5, 4, 1, 2, 0, true, true, true},
        {6, 17, 0, 0, 0, false, false, false}, {7, 0, 0, 0, 0, false, true, false},
        {8, 0, 0, 0, 0, false, false, false},  {9, 0, 0, 0, 0, false, false, false},
    };
    // The system of measure 0: how many of part 0's notes it holds.
    const TQVCalcSystem* system = s.piece->GetColumnLayout(0)->System;
    ASSERT_TRUE(system);
    int systemVoice0 = 0, systemNotes = 0;
    for (const TQVColumnLayout* column : system->Columns)
        for (TQVItem* item : s.parts[0]->GetMeasure(column->Index)->Items())
            if (item->ItemType() == itNote) {
                ++systemNotes;
                if (MeasureItem::VoiceCodeOf(item) == 0) ++systemVoice0;
            }
    for (const Case& c : cases) {
        w.SelectItem(s.Layout(s.Find(1, 0, 0)), false); // replaced by the scope
        w.SelectByScope(c.scope);
        const std::set<TQVItem*> items = s.Selected();
        int voice0 = 0, voice1 = 0, lower = 0, other = 0;
        bool rest = false, timeOrClef = false;
        for (TQVItem* item : items) {
            if (item->ItemType() == itRest) rest = true;
            if (item->ItemType() == itTimeSignature || item->ItemType() == itMeasureNumber) timeOrClef = true;
            if (item->ItemType() == itClef && item->GetMeasure()->Index() == 0) timeOrClef = true;
            if (item->ItemType() != itNote) continue;
            const TQVPart* part = item->GetMeasure()->Part();
            const int code = MeasureItem::VoiceCodeOf(item);
            if (part == s.parts[1])
                ++other;
            else if (code == 0)
                ++voice0;
            else if (code == 1)
                ++voice1;
            else
                ++lower;
        }
        if (c.scope == 8) {
            EXPECT_EQ(voice0 + voice1 + lower, systemNotes) << "scope 8";
            EXPECT_EQ(voice0, systemVoice0) << "scope 8";
            EXPECT_EQ(other, 0) << "scope 8";
            continue;
        }
        if (c.scope == 9) {
            EXPECT_EQ(items, std::set<TQVItem*>{s.lyric}) << "scope 9";
            continue;
        }
        EXPECT_EQ(voice0, c.voice0) << "scope " << c.scope;
        EXPECT_EQ(voice1, c.voice1) << "scope " << c.scope;
        EXPECT_EQ(lower, c.lowerStaff) << "scope " << c.scope;
        EXPECT_EQ(other, c.otherPart) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.dynamic) == 1, c.dynamic) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.lyric) == 1, c.lyric) << "scope " << c.scope;
        EXPECT_EQ(rest, c.rest) << "scope " << c.scope;
        EXPECT_FALSE(timeOrClef) << "scope " << c.scope << " selected a time signature or the opening clef";
    }
    // The play range survives the Select commands.
    w.FPlayRange = {0, 0, 1, 128};
    w.SelectByScope(0);
    EXPECT_EQ(w.FPlayRange.FromTick, 0);
    EXPECT_EQ(w.FPlayRange.ToMeasure, 1);
}

TEST(SelectionQueries, SelectAllObjectsTakesThePageObjects) {
    // Two lines of the score on its first page: they replace a selected
    // note, on the cursor's page and on all pages; a cursor on a page past
    // the last laid-out one finds nothing.
    TScopeScore s;
    TQVWindow& w = *s.window;
    for (int k = 0; k < 2; ++k) {
        TQVItem* line = CreateItem(itLine, &s.score);
        line->Data().SetU16(LineRec::X1, static_cast<uint16_t>(100 + 50 * k));
        line->Data().SetU16(LineRec::Y1, 100);
        line->Data().SetU16(LineRec::X2, 300);
        line->Data().SetU16(LineRec::Y2, 200);
        line->Data().SetU16(LineRec::Page, 1);
    }
    s.score.Relayout(0, -1, -1);
    w.UpdatePages();
    std::vector<TQVItem*> objects;
    const TQVCalcPage* page = LaidOutPage(s.score, 0);
    ASSERT_TRUE(page);
    for (size_t j = 0; j < page->ItemCount; ++j)
        if (page->Items[j]->Kind == CalcKind::Element && page->Items[j]->Item)
            objects.push_back(page->Items[j]->Item);
    ASSERT_EQ(objects.size(), 2u);
    TQVCalcItem* note = s.Layout(s.Find(0, 0, 0));
    ASSERT_TRUE(note);
    for (bool allPages : {false, true}) {
        w.SelectItem(note, false);
        w.SelectAllObjects(allPages);
        EXPECT_FALSE(w.IsSelected(note));
        std::vector<TQVItem*> selected;
        for (const TQVCalcItem* c : w.FSelObjects)
            selected.push_back(c->Item);
        EXPECT_EQ(selected, objects) << allPages;
        EXPECT_TRUE(w.SelectionHasGraphic());
    }
    w.FCursorPage = LaidOutPageCount(s.score);
    w.SelectAllObjects(false);
    EXPECT_TRUE(w.FSelObjects.empty());
}

// Shift with the cursor keys: the cursor moves, then ExtendSelection.
struct TExtender {
    TScopeScore& s;
    void Move(int measure, int tick) {
        const int oldMeasure = s.window->FCursorMeasure, oldTick = s.window->FCursorTick;
        const bool forwards = measure > oldMeasure || (measure == oldMeasure && tick > oldTick);
        s.window->FCursorMeasure = measure;
        s.window->FCursorTick = tick;
        s.window->ExtendSelection(forwards ? 1 : 0, oldMeasure, oldTick);
    }
};

TEST(SelectionQueries, ExtendingGrowsAndShrinksInTime) {
    TScopeScore s;
    TQVWindow& w = *s.window;
    TExtender keys{s};
    TQVItem* n0 = s.Find(0, 0, 0);
    TQVItem* n128 = s.Find(0, 0, 128);
    TQVItem* n256 = s.Find(0, 0, 256);
    // Scope 4 (the voice): notes of the other voice are neither counted nor
    // selected, and the dynamic (a span mark) is not added.
    // The count: a note's entry counts one, and so does every time the note
    // is selected (the range's end is selected again as it grows); an entry
    // taken away takes its one and one of its note's.
    s.score.SelectionScope = 4;
    w.SelectItem(s.Layout(n0), false);
    EXPECT_EQ(w.FSelCount, 2);
    keys.Move(0, 128);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{n0, n128}));
    EXPECT_EQ(w.FSelCount, 5);
    keys.Move(0, 256);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{n0, n128, n256}));
    EXPECT_EQ(w.FSelCount, 8);
    // Back: the items from the cursor to the range's end go again, and the
    // count with them.
    keys.Move(0, 128);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{n0}));
    EXPECT_EQ(w.FSelCount, 4);
    // Back at the range's start: nothing changes.
    keys.Move(0, 0);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{n0}));
    EXPECT_EQ(w.FSelCount, 4);

    // Across measures forwards, then the cursor returns exactly to the
    // range's end going forwards again: nothing changes.
    keys.Move(1, 0);
    const std::set<TQVItem*> across = s.Selected();
    EXPECT_EQ(across, (std::set<TQVItem*>{n0, n128, n256, s.Find(0, 0, 384), s.Find(0, 1, 0)}));
    w.FCursorMeasure = 1;
    w.FCursorTick = 0;
    w.ExtendSelection(1, 0, 384);
    EXPECT_EQ(s.Selected(), across);
}

TEST(SelectionQueries, ExtendingByScope) {
    // The same move in each scope: what comes in between tick 0 and 256 of
    // measure 0 from a note of the upper staff's first voice.
    struct Case {
        int scope;
        bool otherVoice, lowerStaff, otherPart, dynamic;
    };
    const Case cases[] = {
        {0, true, true, true, true},     {2, true, true, false, false}, {3, true, false, false, false},
        {4, false, false, false, false}, {5, true, true, true, true},
    };
    for (const Case& c : cases) {
        TScopeScore s;
        s.score.SelectionScope = c.scope;
        s.window->SelectItem(s.Layout(s.Find(0, 0, 0)), false);
        TExtender{s}.Move(0, 256);
        const std::set<TQVItem*> items = s.Selected();
        EXPECT_EQ(items.count(s.Find(0, 0, 0, 0, 1)) == 1, c.otherVoice) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.Find(0, 0, 256, 1, 0)) == 1, c.lowerStaff) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.Find(1, 0, 128)) == 1, c.otherPart) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.dynamic) == 1, c.dynamic) << "scope " << c.scope;
        EXPECT_EQ(items.count(s.Find(0, 0, 256)) == 1, true) << "scope " << c.scope;
    }
}

TEST(SelectionQueries, ARestIsDeselectedByItsOwnTickAndVoice) {
    TScopeScore s;
    s.score.SelectionScope = 4;
    s.Cursor(0, 0, 0, 0, 1);
    TQVItem* half = s.Find(0, 0, 0, 0, 1);
    TQVItem* rest = s.Find(0, 0, 256, 0, 1, itRest);
    ASSERT_TRUE(half && rest);
    s.window->SelectItem(s.Layout(half), false);
    TExtender keys{s};
    keys.Move(0, 256);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{half, rest}));
    keys.Move(0, 384);
    keys.Move(0, 128);
    EXPECT_EQ(s.Selected(), (std::set<TQVItem*>{half}));
}

} // namespace
