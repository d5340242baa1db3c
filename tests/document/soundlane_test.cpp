// The sound lane on a laid-out score: bars placed by position and clip
// length along the tempo, stacking, the end of the piece, clicks, drags at
// two zooms, the cursor keys, deletes, new clips and volumes with their undo
// steps and reopening, and a picture of stacked bars.
#include "editor/document/lanes/soundlane.h"

#include "tests/document/lanefixture.h"
#include "tests/document/wavfixture.h"

#include "model/column.h"
#include "model/sound.h"
#include "model/undo.h"
#include "platform/base/streams.h"

#include <QScrollBar>

using namespace qv;

namespace qvtest {
namespace {

using TSoundScore = TLaneScore<TQVSoundEditor>;

// A sound of its own clip in a column at a tick.
TQVSound* AddSound(TQVScore& s, int column, int tick, const std::vector<uint8_t>& clip, uint8_t kind = 0) {
    // Creates the column if needed and puts the sound in it; the returned pointer is for looking
    // only, as the item stays with the score. The cast relies on itSound producing a TQVSound.
    auto* sound = static_cast<TQVSound*>(CreateItem(itSound, s.GetPiece(0)->EnsureColumn(column)));
    sound->Data().SetI16(SoundItemRec::Position, static_cast<int16_t>(tick));
    sound->Data().SetU8(SoundItemRec::SoundKind, kind);
    TQVMemoryStream stream(clip);
    sound->LoadData(stream);
    return sound;
}

// Gives the sounds in column order, and an empty list for a column that does not exist.
std::vector<TQVSound*> SoundsOf(TQVScore& s, int column) {
    std::vector<TQVSound*> sounds;
    TQVColumn* c = s.GetPiece(0)->GetColumn(column);
    for (int i = 0; c && i < c->GetItemCount(); ++i)
        if (auto* sound = dynamic_cast<TQVSound*>(c->GetItem(i))) sounds.push_back(sound);
    return sounds;
}

int SoundLanePositionOf(const TQVSound* sound) { return sound->Data().I16(SoundItemRec::Position); }

// Returns a client point dx pixels into the bar at half its height. A clip of zero seconds has a
// bar only 4 units wide, so tests with such clips pass 1 instead of the default to stay inside it.
QPoint BarPoint(const TQVSoundEditor& lane, const TQVItem* item, int dx = 4) {
    const auto* row = lane.Row(lane.RowOfItem(item));
    // ASSERT_NE needs a void function, so a missing bar is recorded here and the caller gets a
    // point outside the lane.
    EXPECT_NE(row, nullptr) << "the sound has a bar";
    if (!row) return {-1, -1};
    const QRect r = lane.LaneToClient(row->Rect);
    return {r.left() + dx, r.center().y()};
}

TEST(SoundLane, BarsStartAtTheirPositionAndLastAsTheClipAlongTheTempo) {
    // The callback fills the score before the lane is laid out, so the bars exist as soon as the
    // constructor is done.
    TSoundScore f(4, [](TQVScore& s) {
        s.GetPiece(0)->SetTempo(120);
        AddSound(s, 0, 256, WavBytes(3));
        AddSound(s, 3, 256, WavBytes(3));
        // Bytes no decoder reads (a WMA file here): no duration.
        AddSound(s, 2, 0, std::vector<uint8_t>(64, 0x30), 1);
    });
    TQVSoundEditor& lane = *f.lane;
    ASSERT_EQ(lane.ColumnCount(), 4);
    // Four columns of 512 ticks at 4 ticks to a unit are 512 units, 128 for each column.
    EXPECT_EQ(lane.ContentWidth(), 4 * 512 / 4);
    // 3 s at 120 beats a minute are 6 quarters, and 6 * 128 ticks are 768.
    EXPECT_EQ(lane.ClipTicks(0, 256, 3), 768) << "3 s at a quarter of 120";
    const auto& first = lane.Columns()[0].Rows;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Rect.Left, 64);
    // 768 ticks are 192 units, and 4 more are added to each bar. That is also why the clip without
    // a duration still has a bar 4 wide that can be clicked.
    EXPECT_EQ(first[0].Rect.Right - first[0].Rect.Left, 196);
    // Adding the scroll position back turns the client coordinate into a content coordinate, so
    // the check holds wherever the lane is scrolled.
    EXPECT_EQ(lane.LaneToClient(first[0].Rect).left() - lane.LaneArea().left() + lane.HorzBar()->value(), 64);
    const auto& last = lane.Columns()[3].Rows;
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].Rect.Left, 3 * 128 + 64);
    // The bar starts at 448 and with its 196 units would reach 644, past the content's 512, so it
    // is cut at 511.
    EXPECT_EQ(last[0].Rect.Right, lane.ContentWidth() - 1) << "stops one unit before the end";
    const auto& silent = lane.Columns()[2].Rows;
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].Rect.Right - silent[0].Rect.Left, 4);

    // A click on the bar chooses it and puts the window's cursor on the
    // note that starts at the sound.
    LaneClick(&lane, BarPoint(lane, first[0].Item));
    // A row reference is the column followed by the row within it.
    EXPECT_EQ(lane.CurrentRow(), (TQVSoundEditor::TRowRef{0, 0}));
    EXPECT_EQ(f.window->FCursorMeasure, 0);
    EXPECT_EQ(f.window->FCursorTick, 256);
    EXPECT_EQ(lane.CursorTick(), 256);
}

TEST(SoundLane, OverlappingBarsStackOnLevels) {
    TSoundScore f(4, [](TQVScore& s) {
        AddSound(s, 1, 0, WavBytes(1));
        AddSound(s, 1, 128, WavBytes(1));
        AddSound(s, 3, 0, WavBytes(1));
    });
    TQVSoundEditor& lane = *f.lane;
    const auto& rows = lane.Columns()[1].Rows;
    ASSERT_EQ(rows.size(), 2u);
    // Rows stay in order of position, but levels are given from the last bar backwards: the sound
    // at tick 128 takes level 0, and the one at tick 0, still running there, has to move to level
    // 1.
    EXPECT_EQ(rows[1].Level, 0) << "the later bar is placed first";
    EXPECT_EQ(rows[0].Level, 1) << "the earlier one overlaps it";
    EXPECT_EQ(lane.Columns()[3].Rows[0].Level, 0);
    EXPECT_EQ(lane.HighestLevel(), 1);
    // One level needs 18 and the second adds 8. Level 1 is drawn above level 0, hence the tops 12
    // and 20.
    EXPECT_EQ(lane.ContentHeight(), 18 + 8);
    EXPECT_EQ(rows[0].Rect.Top, 12);
    EXPECT_EQ(rows[1].Rect.Top, 20);

    f.lane->setFocus();
    LaneClick(&lane, BarPoint(lane, rows[1].Item));
    LaneClick(&lane, BarPoint(lane, lane.Columns()[3].Rows[0].Item), Qt::ControlModifier);
    EXPECT_TRUE(SaveDocumentGrab(*f.lane, "soundlane-stacked"));
}

TEST(SoundLane, ADragMovesTheSoundByTicksOfTheZoom) {
    TSoundScore f(4, [](TQVScore& s) { AddSound(s, 1, 128, WavBytes(1)); });
    TQVSoundEditor& lane = *f.lane;
    TQVSound* sound = SoundsOf(f.score, 1).at(0);
    const std::string before = f.Bytes("drag-before");
    struct TCase {
        int zoom;
        int expected;
    };
    int position = 128;
    // At zoom 100 a pixel is 4 ticks, so 10 pixels are 40; at 200 it is 2 ticks, so they are 20.
    // The position goes from 128 to 168 and then to 188.
    for (const TCase c : {TCase{100, 40}, TCase{200, 20}}) {
        lane.SetZoom(c.zoom);
        const int undo = f.score.GetUndoCount();
        // Worked out after the zoom is set and again in each round, because both the zoom and the
        // previous drag move the bar.
        const QPoint at = BarPoint(lane, sound);
        Press(&lane, at);
        ASSERT_TRUE(lane.Dragging());
        Move(&lane, at + QPoint(10, 0));
        Release(&lane, at + QPoint(10, 0));
        position += c.expected;
        EXPECT_EQ(SoundLanePositionOf(sound), position) << "zoom " << c.zoom;
        EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
        EXPECT_EQ(lane.CurrentSound(), sound) << "the moved sound stays chosen";
    }
    EXPECT_EQ(SoundLanePositionOf(SoundsOf(*f.Reopened("drag"), 1).at(0)), position);
    // One step for each drag. The zoom is still 200 here, so equal bytes also show that it is not
    // saved with the score.
    f.score.Undo(2);
    EXPECT_TRUE(f.Bytes("drag-undone") == before);
}

TEST(SoundLane, UpAndDownStepThroughTheSoundsSkippingEmptyColumns) {
    TSoundScore f(4, [](TQVScore& s) {
        // Two sounds in column 0, none in column 1 and one each in columns 2 and 3; the empty
        // column is the one the keys must pass over.
        AddSound(s, 0, 0, WavBytes(0));
        AddSound(s, 0, 256, WavBytes(0));
        AddSound(s, 2, 128, WavBytes(0));
        AddSound(s, 3, 0, WavBytes(0));
    });
    TQVSoundEditor& lane = *f.lane;
    lane.setFocus();
    LaneClick(&lane, BarPoint(lane, lane.Columns()[0].Rows[1].Item, 1));
    ASSERT_EQ(lane.CurrentRow(), (TQVSoundEditor::TRowRef{0, 1}));
    Key(&lane, Qt::Key_Down);
    EXPECT_EQ(lane.CurrentRow(), (TQVSoundEditor::TRowRef{2, 0})) << "the next column with sounds";
    EXPECT_EQ(lane.CursorColumn(), 2);
    EXPECT_EQ(lane.CursorTick(), 128);
    EXPECT_EQ(f.window->FCursorMeasure, 2);
    Key(&lane, Qt::Key_Up);
    // Going up enters a column at its last sound, row 1 here, not at its first.
    EXPECT_EQ(lane.CurrentRow(), (TQVSoundEditor::TRowRef{0, 1}));
    Key(&lane, Qt::Key_Up);
    // The first of these two presses reaches row 0; the second has nowhere to go and must leave
    // the choice as it is.
    Key(&lane, Qt::Key_Up);
    EXPECT_EQ(lane.CurrentRow(), (TQVSoundEditor::TRowRef{0, 0})) << "nothing before the first";

    // Ctrl+Right keeps the tick in the next column; Left at tick 0 goes to
    // the previous column's last tick.
    Key(&lane, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(lane.CursorColumn(), 1);
    EXPECT_EQ(lane.CursorTick(), 0);
    Key(&lane, Qt::Key_Left);
    EXPECT_EQ(lane.CursorColumn(), 0);
    // A column has 512 ticks, 0 to 511, so one step left of tick 0 is tick 511 of the column
    // before.
    EXPECT_EQ(lane.CursorTick(), 511);
    Key(&lane, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(lane.CursorColumn(), 0) << "nothing before column 0";
}

TEST(SoundLane, DeletingMarkedSoundsIsOneStepAndLeavesNoMark) {
    TSoundScore f(3, [](TQVScore& s) {
        AddSound(s, 0, 0, WavBytes(0));
        AddSound(s, 0, 128, WavBytes(0));
        AddSound(s, 0, 256, WavBytes(0));
    });
    TQVSoundEditor& lane = *f.lane;
    const std::string before = f.Bytes("delete-before");
    TQVSound* kept = lane.Columns()[0].Rows[2].Item;
    // Ctrl adds each row to the marks; a plain second click would leave only one sound to delete.
    LaneClick(&lane, BarPoint(lane, lane.Columns()[0].Rows[0].Item, 1), Qt::ControlModifier);
    LaneClick(&lane, BarPoint(lane, lane.Columns()[0].Rows[1].Item, 1), Qt::ControlModifier);
    ASSERT_TRUE(lane.HasSelection());
    // The count before the delete is also the index of the record the delete adds, which is how
    // its kind is read below.
    const int undo = f.score.GetUndoCount();
    lane.DeleteSelectedSounds();
    EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
    EXPECT_EQ(f.score.GetUndoRecord(undo)->Kind, UndoKind::DeleteSelection);
    ASSERT_EQ(SoundsOf(f.score, 0), (std::vector<TQVSound*>{kept}));
    ASSERT_EQ(lane.Columns()[0].Rows.size(), 1u);
    // The third sound moves from row 2 to row 0, whose earlier occupant was marked; a mark kept by
    // row number would now fall on the sound that was spared.
    EXPECT_FALSE(lane.Columns()[0].Rows[0].Marked) << "the row in their place is not marked";
    EXPECT_EQ(SoundsOf(*f.Reopened("delete"), 0).size(), 1u);
    f.score.Undo(1);
    EXPECT_TRUE(f.Bytes("delete-undone") == before);
    // The undo works on the score, so the rows are read from it again before they are counted.
    lane.Rebuild();
    EXPECT_EQ(lane.Columns()[0].Rows.size(), 3u);
}

TEST(SoundLane, ANewClipAndAVolumeAreStepsOfTheirOwn) {
    TSoundScore f(3, [](TQVScore& s) {
        s.GetPiece(0)->SetTempo(120);
        auto data = std::make_unique<TQVSoundData>();
        TQVMemoryStream file(WavBytes(1));
        data->LoadFromFile(file);
        s.Sounds().push_back({"Rain", std::move(data)});
        AddSound(s, 0, 0, WavBytes(1))->Data().SetI16(SoundItemRec::SoundNumber, -1);
        auto* listed = static_cast<TQVSound*>(CreateItem(itSound, s.GetPiece(0)->GetColumn(1)));
        // This sound has no clip; its length comes from list entry 0. At 120 beats a minute 1 s is
        // 256 ticks, so 64 units plus the fixed 4.
        listed->Data().SetI16(SoundItemRec::SoundNumber, 0);
    });
    TQVSoundEditor& lane = *f.lane;
    const std::string before = f.Bytes("clip-before");
    TQVSound* listed = SoundsOf(f.score, 1).at(0);
    EXPECT_EQ(lane.Columns()[1].Rows[0].Rect.Right - lane.Columns()[1].Rows[0].Rect.Left, 64 + 4)
        << "the list entry's clip: 1 s";
    LaneClick(&lane, BarPoint(lane, listed));
    ASSERT_EQ(lane.CurrentSound(), listed);

    TQVMemoryStream two(WavBytes(2));
    // The new clip replaces the link to the list, so the number goes to -1 and the bar grows to
    // the 2 s of the clip.
    lane.SetSelectedClip(0, two);
    EXPECT_EQ(listed->SoundNumber(), -1) << "the new clip is its own";
    ASSERT_NE(listed->Clip(), nullptr);
    EXPECT_EQ(lane.Columns()[1].Rows[0].Rect.Right - lane.Columns()[1].Rows[0].Rect.Left, 128 + 4);
    EXPECT_EQ(lane.CurrentSound(), listed);

    // The value is limited to 100, which the sound already has, so this call must add no undo
    // step.
    lane.SetCurrentVolume(150);
    EXPECT_EQ(listed->Volume(), 100) << "above 100 is 100, and 100 it was";
    lane.SetCurrentVolume(40);
    EXPECT_EQ(listed->Volume(), 40);
    ASSERT_NE(listed->Output(), nullptr);
    EXPECT_EQ(listed->Output()->Volume, -6000) << "hundredths of a decibel to the player";
    {
        auto copy = f.Reopened("clip");
        ASSERT_EQ(SoundsOf(*copy, 1).size(), 1u);
        TQVSound* reopened = SoundsOf(*copy, 1)[0];
        EXPECT_EQ(reopened->Volume(), 40);
        EXPECT_EQ(reopened->SoundNumber(), -1);
        ASSERT_NE(reopened->Clip(), nullptr);
        EXPECT_EQ(reopened->Clip()->size(), WavBytes(2).size());
    }
    // Two steps only, the clip and the volume of 40; a step recorded for the call with 150 would
    // leave this short of the first state.
    f.score.Undo(2);
    EXPECT_TRUE(f.Bytes("clip-undone") == before);
}

TEST(SoundLane, WithoutAPieceTheLaneIsEmpty) {
    TQVScore score;
    // Declared after the score, so the lane is destroyed first and never outlives the score it was
    // filled from.
    TQVSoundEditor lane;
    lane.resize(400, 100);
    lane.Fill(&score);
    EXPECT_EQ(lane.ColumnCount(), 0);
    EXPECT_FALSE(lane.HasSelection());
    // From here on nothing is compared: the calls, keys and clicks only have to return without a
    // piece, a column or a selection to work on.
    lane.DeleteSelectedSounds();
    TQVMemoryStream clip(WavBytes(1));
    lane.SetSelectedClip(0, clip);
    Key(&lane, Qt::Key_Down);
    LaneClick(&lane, QPoint(10, 10));
}

} // namespace
} // namespace qvtest
