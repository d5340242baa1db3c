// The tempo lane on a laid-out score: the curve from the basic tempo and
// the metronome marks, relative changes, clicks moving the cursor and level
// drags with their undo steps.
#include "editor/document/lanes/tempolane.h"

#include "tests/document/lanefixture.h"

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/tempoaction.h"
#include "model/termdata.h"
#include "model/usersymbol.h"

#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TTempoScore = TLaneScore<TQVTempoEditor>;

// A metronome mark: beat note code (2 a quarter), count and dots.
TQVMark* AddMetronome(TQVScore& s, int column, int tick, int beat, int count, int dots) {
    // The dot count goes into the upper four bits of the view flags, so one dot is stored as 0x10;
    // the drag test below reads it back with a shift by 4.
    auto* mark = static_cast<TQVMark*>(CreateItem(itTempo, s.GetPiece(0)->GetColumn(column)));
    mark->Data().SetU8(MarkRec::Value, static_cast<uint8_t>(beat));
    mark->Data().SetU16(MarkRec::ValueWord, static_cast<uint16_t>(count));
    mark->Data().SetU8(MarkRec::ViewFlags, static_cast<uint8_t>(dots << 4));
    mark->Data().SetU16(MarkRec::Position, static_cast<uint16_t>(tick));
    return mark;
}

// The client point of an entry's level, a little right of its start.
QPoint Level(TQVTempoEditor& lane, int index) {
    // Entries hold unscrolled lane coordinates, so the rectangle is converted to client pixels
    // first. The 10 pixels matter: a press only 2 pixels from the start of a text's or symbol's
    // change takes the end of its ramp instead of its level.
    const QRect r = lane.LaneToClient(lane.Entries()[index].Rect);
    return QPoint(r.left() + 10, r.top());
}

TEST(TempoLane, CurveFromBasicTempoAndMarks) {
    {
        TTempoScore f(2);
        ASSERT_EQ(f.lane->Entries().size(), 1u) << "the basic tempo only";
        const auto& e = f.lane->Entries()[0];
        const int tempo = f.score.GetPiece(0)->Tempo();
        // One unit of height is one beat per minute, counted down from 245, and the line is 5
        // units thick: a tempo of 120 lies from 125 to 130.
        EXPECT_EQ(e.Rect, (TQVLaneRect{24, 245 - tempo, f.lane->ContentWidth(), 250 - tempo})) << "one line";
        // Measures start 24 pixels in. Each has four quarters of 128 ticks, and 512 ticks take 128
        // pixels at zoom 100, so a pixel is 4 ticks.
        EXPECT_EQ(f.lane->ContentWidth(), 24 + 2 * 128);
    }
    TTempoScore f(3, [](TQVScore& s) {
        AddMetronome(s, 1, 0, 2, 80, 1);  // dotted quarter = 80
        AddMetronome(s, 2, 256, 1, 60, 0); // half = 60
    });
    const auto& entries = f.lane->Entries();
    ASSERT_EQ(entries.size(), 3u);
    // Tempos are in quarters whatever the mark's beat: 80 dotted quarters are 80 * 3 / 2 = 120,
    // and 60 halves are 60 * 2 = 120.
    EXPECT_EQ(entries[1].Tempo, 120);
    EXPECT_EQ(entries[2].Tempo, 120);
    EXPECT_EQ(entries[1].Rect.Left, 24 + 128);
    // Two whole measures give 256 pixels, and tick 256 within the third adds 256 / 4 = 64.
    EXPECT_EQ(entries[2].Rect.Left, 24 + 256 + 64);
    EXPECT_EQ(entries[0].Rect.Right, entries[1].Rect.Left);
}

TEST(TempoLane, RelativeChangesStayAtLeastOne) {
    TTempoScore f(1);
    TQVItem* text = CreateItem(34, f.score.GetPiece(0)->GetColumn(0));
    ASSERT_NE(text, nullptr);
    struct TCase {
        int change, tempo;
    };
    // Against the basic 120, -20 gives 100, while -200 would give -80 and is held at 1.
    for (const TCase c : {TCase{-20, 100}, TCase{-200, 1}}) {
        TQVPositionEntry slot;
        slot.Item = text;
        slot.Kind = PositionKind::Tempo;
        slot.Extra = 1;
        slot.Tick = 128;
        // The change is stored with 100 added: -20 becomes 80. For -200 the sum is -100, which
        // wraps to 65436 in the unsigned field, so the second case also checks that the lane gets
        // the negative change back.
        slot.Value = static_cast<uint16_t>(c.change + 100);
        f.lane->BeginUpdate();
        f.lane->Clear();
        // The entry without an item supplies the basic tempo. It has to come before the slot,
        // whose relative change is reckoned from it.
        f.lane->AddTempoItem(nullptr, 120);
        f.lane->AddMeasure(f.score.GetPiece(0)->ColumnLayouts()[0].get());
        f.lane->AddTempoItem(&slot, 0);
        f.lane->EndUpdate();
        ASSERT_EQ(f.lane->Entries().size(), 2u);
        EXPECT_EQ(f.lane->Entries()[1].Tempo, c.tempo) << c.change;
    }
    // The lane is emptied before the text is deleted, so that no entry is left leading to a freed
    // item.
    f.lane->Clear();
    delete text;
}

TEST(TempoLane, ClickMovesTheCursorAndDragsSetTheTempo) {
    TTempoScore f(2, [](TQVScore& s) { AddMetronome(s, 1, 0, 2, 80, 1); });
    f.lane->SetZoom(200);
    f.lane->HorzBar()->setValue(0);
    const QRect measure = f.lane->LaneToClient(f.lane->Measures()[0].Rect);
    // The click goes below the tempo line so that it sets the cursor instead of gripping the
    // level; the minimum in the next statement keeps it inside the lane.
    const int y = f.lane->LaneToClient(f.lane->Entries()[0].Rect).top() + 20;
    LaneClick(f.lane, QPoint(measure.left() + 40, std::min(y, f.lane->LaneArea().bottom() - 2)));
    EXPECT_EQ(f.lane->CursorMeasure(), 0);
    // At zoom 200 a pixel is 2 ticks, so 40 pixels into the measure is tick 80.
    EXPECT_EQ(f.lane->CursorTick(), 80);
    f.lane->SetZoom(100);

    TQVPiece& piece = *f.score.GetPiece(0);
    const int basic = piece.Tempo();
    const std::string before = f.Bytes("tempo-before");
    f.lane->VertBar()->setValue(f.lane->VertBar()->maximum());
    QPoint grip = Level(*f.lane, 0);
    Press(f.lane, grip);
    ASSERT_TRUE(f.lane->Dragging());
    // No move is sent before the release, so the release position alone must set the tempo: 10
    // pixels up at zoom 100 is 10 faster.
    Release(f.lane, grip - QPoint(0, 10));
    EXPECT_EQ(piece.Tempo(), basic + 10) << "up is faster";
    EXPECT_EQ(f.score.GetUndoCount(), 1) << "one step";
    f.score.Undo(1);
    EXPECT_EQ(f.Bytes("tempo-after"), before);
    // The lane is filled again after the undo, so that the next grip is taken from the restored
    // tempo and not from the dragged one.
    f.lane->Fill(&f.score);
    grip = Level(*f.lane, 0);
    Press(f.lane, grip);
    Release(f.lane, grip + QPoint(0, 1000));
    EXPECT_EQ(piece.Tempo(), TQVTempoEditor::MinTempo) << "far down";

    // The mark becomes a quarter beat without dots; the tempo stays within 512.
    f.lane->SetActiveIndex(1);
    // The mark reads dotted quarter = 80, a tempo of 120. One more is 121, which would need 80.67
    // dotted quarters, so the mark is rewritten as plain quarter = 121.
    f.lane->IncTempo();
    TQVMark& mark = static_cast<TQVMark&>(*f.lane->Entries()[1].Source->Item);
    EXPECT_EQ(mark.Value(), 2);
    EXPECT_EQ((mark.Data().U8(MarkRec::ViewFlags) >> 4) & 3, 0);
    EXPECT_EQ(mark.ValueWord(), 121);
    EXPECT_EQ(f.lane->Entries()[1].Tempo, 121);
    // Each Alt+Up adds one as IncTempo does, taking 121 to 124.
    for (int i = 0; i < 3; ++i) Key(f.lane, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(mark.ValueWord(), 124);
}

// A text's or user symbol's tempo: the change it carries in its action
// record, else its term's. Dragging the level writes the record (made when
// missing, kept absolute or relative as it is), dragging the end of the ramp
// sideways lengthens the ramp; each is one undo step, and the column plays
// the new tempo.
TEST(TempoLane, TextsAndSymbolsTakeTheirTempoInTheirRecord) {
    struct TCase {
        const char* name;
        bool symbol;
        std::function<void(TQVItem&, TQVScore&)> carry; // what the item carries before
        int tempo;                            // its tempo in the lane (basic 120)
        TQVTempoAction written;               // the record after a drag 10 up
    };
    // Relative values count from the basic 120. The term's -20 plays as 100; 10 up is 110, written
    // as -10. The symbol's +15 plays as 135; 10 up is 145, written as +25. The absolute 112 simply
    // becomes 122. Mode 2 marks the absolute record and 0 the relative ones.
    const TCase cases[] = {
        {"a text's own absolute tempo", false, [](TQVItem& i, TQVScore&) { SetTempoAction(&i, {2, 112, 0}); }, 112, {2, 122, 0}},
        {"a text's relative term",
         false,
         [](TQVItem&, TQVScore& score) {
             // The score's term of the text's words: 20 slower.
             auto term = std::make_unique<TQVTermData>();
             term->SetValues(2, 1, -20);
             // The term is found by its words, so this name must equal the text's line set below.
             score.Terms().push_back({"Tempo", std::move(term)});
         },
         100,
         {0, -10, 0}},
        {"a user symbol's relative change", true, [](TQVItem& i, TQVScore&) { SetTempoAction(&i, {0, 15, 0}); }, 135, {0, 25, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQVItem* item = nullptr;
        TTempoScore f(3, [&](TQVScore& s) {
            // The expected tempos of the relative cases hold only with this basic tempo.
            s.GetPiece(0)->SetTempo(120);
            TQVMeasure* measure = s.GetPiece(0)->GetPart(0)->GetMeasure(1);
            if (c.symbol) {
                s.UserSymbols().push_back({"Faster", std::make_unique<TQVUserSymbol>()});
                item = CreateItem(itUserSymbol, measure);
                item->Data().SetU8(MarkRec::VoiceCode, 0);
            } else {
                item = CreateItem(itExpression, measure);
                static_cast<TQVLyric*>(item)->Lines = {"Tempo"};
            }
            c.carry(*item, s);
        });
        TQVPiece& piece = *f.score.GetPiece(0);
        ASSERT_EQ(f.lane->Entries().size(), 2u);
        ASSERT_EQ(f.lane->Entries()[1].Source->Item, item);
        EXPECT_EQ(f.lane->Entries()[1].Tempo, c.tempo);
        EXPECT_EQ(piece.ColumnLayouts()[1]->Tempo, c.tempo);
        // Empty for the text that takes its tempo from a term; the undo check at the end relies on
        // this.
        const std::optional<TQVTempoAction> before = TempoActionOf(item);

        // The level, 10 up.
        f.lane->VertBar()->setValue(f.lane->Scaled(245 - c.tempo) - 40);
        const QPoint grip = Level(*f.lane, 1);
        Press(f.lane, grip);
        ASSERT_TRUE(f.lane->Dragging());
        Move(f.lane, grip - QPoint(0, 10));
        Release(f.lane, grip - QPoint(0, 10));
        const auto written = TempoActionOf(item);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->Mode, c.written.Mode);
        EXPECT_EQ(written->Value, c.written.Value);
        EXPECT_EQ(written->Ramp, 0);
        EXPECT_EQ(f.lane->Entries()[1].Tempo, c.tempo + 10);
        EXPECT_EQ(piece.ColumnLayouts()[1]->Tempo, c.tempo + 10) << "the column plays the new tempo";
        EXPECT_EQ(f.score.GetUndoCount(), 1);

        // The end of the ramp (at the change's start), 8 pixels to the
        // right: 32 ticks at zoom 100.
        const QPoint end = f.lane->LaneToClient(f.lane->Entries()[1].Rect).topLeft() + QPoint(2, 0);
        Press(f.lane, end);
        ASSERT_TRUE(f.lane->Dragging());
        Release(f.lane, end + QPoint(8, 0));
        EXPECT_EQ(TempoActionOf(item)->Ramp, 32);
        EXPECT_EQ(TempoActionOf(item)->Value, c.written.Value) << "the tempo stays";
        EXPECT_EQ(f.lane->Entries()[1].RampTicks, 32);
        // The ramp drag is a step of its own and is not merged with the level drag.
        EXPECT_EQ(f.score.GetUndoCount(), 2);
        // Kept in the file.
        const uint8_t type = item->ItemType();
        // Looks the item up by type in any score given, since neither the reopened copy nor the
        // score after an undo can be relied on to hold the item pointer kept above.
        const auto firstOfType = [type](TQVScore& score) -> TQVItem* {
            TQVMeasure* m = score.GetPiece(0)->GetPart(0)->GetMeasure(1);
            for (int i = 0; i < m->GetItemCount(); ++i)
                if (m->GetItem(i)->ItemType() == type) return m->GetItem(i);
            return nullptr;
        };
        const auto copy = f.Reopened(c.symbol ? "symbol" : c.tempo == 112 ? "absolute" : "relative");
        TQVItem* read = firstOfType(*copy);
        ASSERT_NE(read, nullptr);
        ASSERT_TRUE(TempoActionOf(read).has_value());
        EXPECT_EQ(TempoActionOf(read)->Value, c.written.Value);
        EXPECT_EQ(TempoActionOf(read)->Ramp, 32);

        // Undone, the item carries what it carried before.
        f.score.Undo(2);
        f.lane->Fill(&f.score);
        TQVItem* restored = firstOfType(f.score);
        ASSERT_NE(restored, nullptr);
        // For the term case the record made by the drag must be gone entirely, not just set back
        // to -20.
        EXPECT_EQ(TempoActionOf(restored).has_value(), before.has_value());
        EXPECT_EQ(f.lane->Entries()[1].Tempo, c.tempo);
        EXPECT_EQ(piece.ColumnLayouts()[1]->Tempo, c.tempo);
    }
}

// A metronome mark keeps no ramp: a drag at its start moves its level.
TEST(TempoLane, AMetronomeMarksStartDragsItsLevel) {
    TTempoScore f(2, [](TQVScore& s) { AddMetronome(s, 1, 0, 2, 100, 0); });
    f.lane->VertBar()->setValue(f.lane->Scaled(145) - 40);
    // The same 2 pixel offset that grips a ramp's end on a text or symbol; here 5 pixels up must
    // turn 100 into 105.
    const QPoint start = f.lane->LaneToClient(f.lane->Entries()[1].Rect).topLeft() + QPoint(2, 0);
    Press(f.lane, start);
    Release(f.lane, start - QPoint(0, 5));
    EXPECT_EQ(f.lane->Entries()[1].Tempo, 105);
}

TEST(TempoLane, AProtectedScoreIsNotChanged) {
    TTempoScore f(1);
    const int basic = f.score.GetPiece(0)->Tempo();
    f.score.SetProtected(true);
    f.lane->SetActiveIndex(0);
    // The request is dropped without a trace: the tempo stays and no undo step is recorded.
    f.lane->IncTempo();
    EXPECT_EQ(f.score.GetPiece(0)->Tempo(), basic);
    EXPECT_EQ(f.score.GetUndoCount(), 0);
}

TEST(TempoLane, Pictures) {
    // The marks give three different levels, 120, 72 and 180 (half = 90), so the picture shows the
    // curve both falling and rising.
    TTempoScore f(6, [](TQVScore& s) {
        AddMetronome(s, 1, 0, 2, 80, 1);
        AddMetronome(s, 3, 256, 2, 72, 0);
        AddMetronome(s, 4, 128, 1, 90, 0);
    });
    f.lane->SetScrollTop(33);
    f.window->FCursorMeasure = 3;
    f.window->FCursorTick = 300;
    // The cursor fields were set directly on the window, so the lane has to be told to take them
    // over.
    f.lane->SyncToCursor();
    for (int zoom : {100, 200}) {
        f.lane->SetZoom(zoom);
        f.lane->HorzBar()->setValue(0);
        // Scaling the offset keeps the same tempo at the top of the view at both zooms. The test
        // checks only that the pictures are saved, not what they show.
        f.lane->VertBar()->setValue(f.lane->Scaled(60));
        EXPECT_TRUE(SaveDocumentGrab(*f.lane, "tempolane-" + std::to_string(zoom)));
    }
}

} // namespace
} // namespace qvtest
