/*
 * Exercises the score's lookup tables and the edits that walk its tree of pieces, parts, measures
 * and items. Many tests start from an ElementTree, which supplies a score with a piece, part,
 * staff, voice, measure and view, then adjust a few records, call a score or piece method and
 * compare what it returns or leaves behind. Queries tied to the cursor match the view's measure
 * and tick against laid-out entries, so those tests fill the layout as well as the measure, and
 * also check the result once the view is removed.
 */
#include "elementtree.h"
#include "model/itemfields.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// A clef laid out at a tick of the tree's staff.
struct ClefAt {
    // The staff's layout list keeps the address of this member, so a ClefAt must not be copied or
    // moved and must outlive the lookups that read it.
    TQVCalcItem item;
    ClefAt(ElementTree& tree, uint8_t kind, uint16_t tick) {
        auto* clef = tree.Make<TQVMark>(itClef);
        clef->SetValue(kind);
        clef->SetPosition(tick);
        item.Item = clef;
        item.Tick = tick;
        tree.layout->Parts[0].Staves[0].ClefItems.push_back(&item);
    }
};

} // namespace

TEST(ScoreTables, DrumStylesAreFoundByNameInAnyCase) {
    TQVScore score;
    EXPECT_EQ(score.AddDrumStyle("Cross", 1, 2, 90, "Arial", 0x1234, 4, -5), 0);
    EXPECT_EQ(score.AddDrumStyle("Circle", 0, 0, 100, "Arial", 0x41, 0, 0), 1);
    // Apart from case the name is that of style 0, so index 0 comes back and none of the new
    // values are stored: font, glyph and size below are still those of the first call.
    EXPECT_EQ(score.AddDrumStyle("cROSS", 9, 9, 9, "Other", 9, 9, 9), 0);
    ASSERT_EQ(score.GetDrumStyleCount(), 2);
    const TQVDrumStyle* cross = score.GetDrumStyle(0);
    EXPECT_EQ(cross->FontName, "Arial");
    EXPECT_EQ(cross->Data.U16(DrumStyleRec::Glyph), 0x1234);
    EXPECT_EQ(cross->Data.I16(DrumStyleRec::Value2), -5);
    EXPECT_EQ(cross->Data.U8(DrumStyleRec::SizePercent), 90);
    EXPECT_EQ(score.GetDrumStyle(2), nullptr);
    score.ClearDrumStyles();
    EXPECT_EQ(score.GetDrumStyleCount(), 0);
}

TEST(ScoreTables, CopyDrumStylesReplacesByIndependentCopies) {
    TQVScore source;
    source.AddDrumStyle("Cross", 1, 2, 90, "Arial", 0x1234, 4, -5);
    source.AddDrumStyle("Circle", 0, 0, 100, "Times New Roman", 0x41, 0, 0);
    TQVScore score;
    // This style has to vanish, since the copy replaces the list; if it were appended to, the
    // count would be 3.
    score.AddDrumStyle("Old", 0, 0, 100, "", 0, 0, 0);
    score.CopyDrumStyles(source.DrumStyles());
    ASSERT_EQ(score.GetDrumStyleCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(score.GetDrumStyle(i)->Name, source.GetDrumStyle(i)->Name);
        EXPECT_EQ(score.GetDrumStyle(i)->Data, source.GetDrumStyle(i)->Data);
        EXPECT_EQ(score.GetDrumStyle(i)->FontName, source.GetDrumStyle(i)->FontName);
        // Equal contents at different addresses: the target holds its own styles, so clearing the
        // source below leaves them intact.
        EXPECT_NE(score.GetDrumStyle(i), source.GetDrumStyle(i));
    }
    source.ClearDrumStyles();
    EXPECT_EQ(score.GetDrumStyle(1)->FontName, "Times New Roman");
    // Copying a score's own list keeps it.
    score.CopyDrumStyles(score.DrumStyles());
    // Source and target were the same list in that call, so clearing the target before reading the
    // source would have left no styles.
    ASSERT_EQ(score.GetDrumStyleCount(), 2);
    EXPECT_EQ(score.GetDrumStyle(0)->Name, "Cross");
    EXPECT_EQ(score.GetDrumStyle(0)->Data.U16(DrumStyleRec::Glyph), 0x1234);
}

TEST(ScoreTables, DrumLookupsByKeyAndPosition) {
    // Neighbouring positions are scale steps, not semitones: 58 gives C (60) and 59 gives D (62).
    EXPECT_EQ(DrumPositionKey(58), 60);
    EXPECT_EQ(DrumPositionKey(59), 62);
    EXPECT_EQ(DrumPositionKey(23), 0);
    EXPECT_EQ(DrumPositionKey(0), 0);     // below the table: clamped
    EXPECT_EQ(DrumPositionKey(255), 127); // above: clamped

    TQVScore score;
    score.AddDrumStyle("a", 0, 0, 100, "", 0, 0, 0);
    score.AddDrumStyle("b", 0, 0, 100, "", 0, 0, 0);
    // After the key come the name, the used flag, the staff position and the drum style index.
    score.SetDrumMapEntry(36, "Kick", true, 52, 0);
    score.SetDrumMapEntry(38, "Snare", true, 56, 255);
    score.SetDrumMapEntry(40, "Unused", false, 56, 1);
    EXPECT_EQ(score.GetDrumMapEntry(36)->Name, "Kick");
    EXPECT_EQ(score.GetDrumMapEntry(40), nullptr); // not used
    EXPECT_EQ(score.GetDrumMapEntry(-1), nullptr);
    EXPECT_EQ(score.GetDrumMapEntry(128), nullptr);
    // Updating an entry keeps one entry per key.
    score.SetDrumMapEntry(36, "Kick 2", true, 52, 0);
    // The unused entry for key 40 is counted although the lookup hides it, and the second call for
    // key 36 replaced its entry instead of adding one, which leaves 3.
    EXPECT_EQ(score.GetDrumMapCount(), 3);
    EXPECT_EQ(score.GetDrumMapEntry(36)->Name, "Kick 2");

    // Suspended, the lookups wait for the rebuild.
    score.FDrumLookupSuspended = true;
    score.SetDrumMapEntry(40, "Used now", true, 56, 1);
    // The entry is already stored as used, but the lookup still answers from the state before the
    // suspension, when key 40 was unused.
    EXPECT_EQ(score.GetDrumMapEntry(40), nullptr);
    score.FDrumLookupSuspended = false;
    score.RebuildDrumLookup();
    EXPECT_EQ(score.GetDrumMapEntry(40)->Name, "Used now");
    score.ClearDrumMap();
    EXPECT_EQ(score.GetDrumMapEntry(36), nullptr);
}

TEST(ScoreTables, MapDrumNoteOnlyUnderAPercussionClef) {
    struct Case {
        uint8_t clef;
        uint8_t style;
        uint8_t key;
        uint8_t channel, mapped;
    };
    // A match needs both the style slot and the position. With three styles, style 255 goes to
    // slot 3, where map entry 44 also lands because its style 9 does not exist. Key 60 equals
    // DrumPositionKey(58), the position of both map entries, while 62 belongs to position 59.
    // Under a percussion clef the channel becomes 9 even if no entry matches and the key stays as
    // it was.
    const Case cases[] = {
        {14, 7, 60, 9, 42},   // notehead style 7 is drum style 2
        {15, 2, 60, 9, 42},   // 0..4 taken as they are
        {14, 255, 60, 9, 44}, // no style: the slot past the styles
        {14, 0, 60, 9, 60},   // nothing in slot 0
        {14, 7, 62, 9, 62},   // nothing at that position
        {1, 7, 60, 3, 60},    // treble clef: unchanged
    };
    for (const Case& c : cases) {
        ElementTree tree;
        for (const char* name : {"a", "b", "c"}) tree.score.AddDrumStyle(name, 0, 0, 100, "", 0, 0, 0);
        tree.score.SetDrumMapEntry(42, "Hi-hat", true, 58, 2);
        tree.score.SetDrumMapEntry(44, "Pedal", true, 58, 9); // no such style
        ClefAt clef(tree, c.clef, 0);
        uint8_t channel = 3;
        uint8_t key = c.key;
        tree.score.MapDrumNote(c.style, channel, key);
        EXPECT_EQ(channel, c.channel) << int(c.clef) << " " << int(c.style);
        EXPECT_EQ(key, c.mapped) << int(c.clef) << " " << int(c.style);
    }

    // The clef in force at the cursor's tick, and nothing without a window.
    ElementTree tree;
    // This score has no drum styles, so the slot past the styles is slot 0, and a note of style 0
    // finds the entry there.
    tree.score.SetDrumMapEntry(42, "Hi-hat", true, 58, 0);
    ClefAt treble(tree, 1, 0);
    ClefAt drums(tree, 14, 256);
    uint8_t channel = 0, key = 60;
    // Tick 128 lies between the clefs at 0 and 256, so the treble clef is in force. A clef applies
    // from its own tick on, so at 256 the percussion clef already counts.
    tree.view.FCursorTick = 128;
    tree.score.MapDrumNote(0, channel, key);
    EXPECT_EQ(key, 60);
    tree.view.FCursorTick = 256;
    tree.score.MapDrumNote(0, channel, key);
    EXPECT_EQ(key, 42);
    tree.score.RemoveView(&tree.view);
    // Reset because the last call turned it into 42. Without a view there is no cursor to find a
    // clef by, so 60 has to stay.
    key = 60;
    tree.score.MapDrumNote(0, channel, key);
    EXPECT_EQ(key, 60);
}

TEST(ScoreTables, UntransposeEnteredPitch) {
    struct Case {
        int semitones;
        int octave, step;
        std::vector<int> accidentals;
        int wantOctave, wantStep;
        std::vector<int> wantAccidentals;
    };
    // The shift is the negated transposition: with -2 the entered pitch rises two semitones, with
    // 7 it falls seven, G to C. Steps run from 0 for C to 6 for B, so B flat at octave 5, step 6
    // rises to C and carries into octave 6, step 0. The accidentals are compared as a whole list,
    // so their order matters too.
    const Case cases[] = {
        {-2, 5, 0, {52}, 5, 2, {52, 50}},  // C sharp for a B-flat part: E flat
        {-2, 5, 0, {}, 5, 1, {}},          // C: D
        {-2, 5, 6, {50}, 6, 0, {}},        // B flat: the C above
        {7, 5, 4, {}, 5, 0, {}},           // G for a part a fifth up: C
        {0, 5, 3, {56, 50}, 5, 3, {50, 52}}, // F with a sharp: F sharp keeps its sharp
        {0, 5, 1, {53}, 5, 2, {}},         // D double sharp: E
        {-2, 5, 5, {}, 5, 6, {}},          // A: B
    };
    for (const Case& c : cases) {
        ElementTree tree;
        tree.part->SetTransposition({{0, static_cast<int16_t>(c.semitones)}}, nullptr);
        // The shift depends on this switch: the block after the loop uses the same -2 without it
        // and gets its arguments back unchanged.
        tree.score.SetTransposedDisplay(true);
        int octave = c.octave, step = c.step;
        std::vector<int> accidentals = c.accidentals;
        tree.score.UntransposeEnteredPitch(octave, step, accidentals);
        EXPECT_EQ(octave, c.wantOctave) << c.semitones << " " << c.step;
        EXPECT_EQ(step, c.wantStep) << c.semitones << " " << c.step;
        EXPECT_EQ(accidentals, c.wantAccidentals) << c.semitones << " " << c.step;
    }
    // Concert display: nothing changes.
    ElementTree tree;
    tree.part->SetTransposition({{0, -2}}, nullptr);
    int octave = 5, step = 0;
    std::vector<int> accidentals = {52};
    tree.score.UntransposeEnteredPitch(octave, step, accidentals);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(accidentals, std::vector<int>{52});
}

TEST(ScoreTables, ProgramAtCursorWalksBackThroughProgramChanges) {
    ElementTree tree;
    // A second laid-out column; the cursor sits in it.
    tree.piece->EnsureColumn(1);
    // The measure and the layout at index 1 must exist before change() is called for column 1,
    // because it looks both up by that index.
    tree.part->EnsureMeasure(1);
    tree.piece->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
    tree.piece->SetPlacedColumns(2);
    // Creates a symbol with the MIDI bytes in the column's measure and adds an entry pointing at
    // it to the column's layout. The layout owns the entry but holds the symbol only by pointer.
    auto change = [&](int column, uint16_t tick, std::vector<uint8_t> message, uint8_t kind = PositionKind::MidiMessage) {
        auto* symbol = static_cast<TQVMark*>(CreateItem(itUserSymbol, tree.part->GetMeasure(column)));
        symbol->MidiBuffer = std::move(message);
        auto entry = std::make_unique<TQVPositionEntry>();
        entry->Item = symbol;
        entry->Tick = tick;
        entry->Kind = kind;
        entry->Extra = 2;
        TQVColumnLayout* layout = tree.piece->ColumnLayouts()[column].get();
        layout->Positions.push_back(std::move(entry));
        // This bit marks the column as holding program changes. The walk passes over a column
        // without it, so an entry added without setting it would not be found.
        layout->PlayFlags |= 1;
    };
    // In a MIDI message the high half of the first byte is the command, 0xC for a program change
    // and 0xB for a controller, and the low half is the channel. This one selects program 40 on
    // channel 2.
    change(0, 0, {0xC2, 40});
    change(0, 128, {0xC3, 41}); // another channel
    change(1, 256, {0xC2, 42});
    change(1, 300, {0xB2, 7, 100}); // not a program change
    tree.view.FCursorMeasure = 1;
    tree.view.FCursorTick = 128;
    // Seen from measure 1, tick 128, the change at tick 256 still lies ahead, so the walk steps
    // back into column 0 and finds 40.
    EXPECT_EQ(tree.score.GetProgramAtCursor(2, 99), 40);
    EXPECT_EQ(tree.score.GetProgramAtCursor(3, 99), 41);
    // Channel 5 has no program change in either column, so the walk runs out and hands back the
    // default passed in.
    EXPECT_EQ(tree.score.GetProgramAtCursor(5, 99), 99);
    tree.view.FCursorTick = 400;
    // Tick 400 is past both entries of this column: the controller message at 300 does not count,
    // and the change at 256 gives 42.
    EXPECT_EQ(tree.score.GetProgramAtCursor(2, 99), 42);
    // A term action of the channel's part stops the walk with the default.
    change(1, 270, {}, PositionKind::TermAction);
    // The action at 270 lies between the cursor and the change at 256, so the 42 found a moment
    // ago is no longer reached.
    EXPECT_EQ(tree.score.GetProgramAtCursor(2, 99), 99);
    // Columns without a program change are not searched.
    tree.piece->ColumnLayouts()[1]->PlayFlags = 0;
    // Clearing the flags hides the whole column, the term action included, so the walk gets
    // through to program 40 in column 0.
    EXPECT_EQ(tree.score.GetProgramAtCursor(2, 99), 40);
    tree.score.RemoveView(&tree.view);
    EXPECT_EQ(tree.score.GetProgramAtCursor(2, 99), 99);
}

TEST(ScoreTables, IsNoteLowByTheClefInForce) {
    ElementTree tree;
    auto* note = tree.Make<TQVNote>(itNote);
    // The high half of the byte is the octave and the low half the step, so 0x55 counts as 5 x 7 +
    // 5 = 40. With no clef laid out, the limit falls between 40 and 41.
    note->Data().SetU8(NoteRec::Pitch, 0x55); // A, octave 5: 40
    EXPECT_TRUE(tree.score.IsNoteLow(note, false));
    note->Data().SetU8(NoteRec::Pitch, 0x56); // B: 41
    EXPECT_FALSE(tree.score.IsNoteLow(note, false));
    // Pitch stays at 0x56, which is not low, so the true result below can only come from the
    // written pitch, 5 x 7 + 0 = 35.
    note->Data().SetU8(NoteRec::WrittenPitch, 0x50);
    EXPECT_TRUE(tree.score.IsNoteLow(note, true));
    ClefAt drums(tree, 15, 0);
    // Pitch is still 41, which was not low until the percussion clef was laid out.
    EXPECT_TRUE(tree.score.IsNoteLow(note, false));
    // Created without an owner, so the test has to free it. A rest has no pitch to compare and
    // counts as low.
    auto rest = std::unique_ptr<TQVItem>(CreateItem(itRest, nullptr));
    EXPECT_TRUE(tree.score.IsNoteLow(rest.get(), false));
}

TEST(ScoreTables, ViewStylesChannelsAndMeasureSizes) {
    using enum TQVViewStyle;
    ElementTree tree;
    TQVStaff* tab = tree.part->AddNewStaff();
    tab->SetTablature(true);
    EXPECT_EQ(tree.score.GetStaffViewStyle(tab), vsTab);
    EXPECT_EQ(tree.score.GetStaffViewStyle(nullptr), vsComposition);
    EXPECT_EQ(TQVScore::AdjustViewStyleForStaff(vsPart, tree.staff), vsPart);
    // The tablature staff overrides the requested part style, while the ordinary staff above keeps
    // it.
    EXPECT_EQ(TQVScore::AdjustViewStyleForStaff(vsPart, tab), vsTab);
    tree.score.SetViewStyle(vsPart);
    EXPECT_EQ(tree.score.GetEffectiveViewStyle(), vsPart);
    tree.part->SetActivePartMode(1);
    EXPECT_EQ(tree.score.GetEffectiveViewStyle(), vsVoice);

    // Part views: the measure's own size; score views: the column's.
    tree.score.ChangeMeasureSize(40, true, nullptr);
    // With false the value is added to the present size, so 8 on top of the 40 set before gives
    // 48.
    tree.score.ChangeMeasureSize(8, false, nullptr);
    EXPECT_EQ(tree.measure->Data().I16(MeasureRec::SpaceAfter), 48);
    EXPECT_EQ(tree.score.GetMeasureSize(), 48);
    tree.score.SetViewStyle(vsComposition);
    // The 48 was stored in the measure, and a score view reads the column, whose own size is still
    // 0.
    EXPECT_EQ(tree.score.GetMeasureSize(), 0);
    tree.score.SetMeasureSize(16);
    EXPECT_EQ(tree.piece->GetColumn(0)->Data().I16(ColumnRec::SpaceAfter), 16);

    // Channels of the parts and own-timbre voices on a device.
    auto* second = new TQVPart(tree.piece);
    second->AddNewStaff()->AddNewVoice();
    second->SetChannel(4);
    second->SetPlayDevice(1);
    tree.part->SetChannel(2);
    // Device -1 is collected together with device 0, which is why channel 2 appears in the first
    // list.
    tree.part->SetPlayDevice(-1);
    // A timbre of its own makes the voice's channel 5 count beside the channel of its part.
    tree.voice->SetTimbre(10);
    tree.voice->SetChannel(5);
    std::vector<int> channels;
    tree.score.CollectChannels(0, channels);
    // Repeated on the same list to show that a channel already in it is not added twice.
    tree.score.CollectChannels(0, channels);
    EXPECT_EQ(channels, (std::vector<int>{2, 5}));
    channels.clear();
    tree.score.CollectChannels(1, channels);
    EXPECT_EQ(channels, std::vector<int>{4});
}

TEST(ScoreTables, SelectionRecordsMakeMeasureListsOnDemand) {
    TQVSelPiece selection;
    EXPECT_EQ(selection.MeasureCount(), 0);
    TQVCalcItem item;
    // Asking for list 3 also creates lists 0 to 2, hence the count of 4. The lists hold plain
    // pointers, so the item on the stack remains the test's own.
    selection.GetMeasureList(3).push_back(&item);
    EXPECT_EQ(selection.MeasureCount(), 4);
    EXPECT_EQ(&selection.GetMeasureList(3), &selection.GetMeasureList(3));
    EXPECT_EQ(selection.GetMeasureList(3).size(), 1u);
    EXPECT_TRUE(selection.GetMeasureList(0).empty());
    selection.Clear();
    EXPECT_EQ(selection.MeasureCount(), 0);
}

TEST(ScoreTables, UnionPiecesAppendsTheOtherPiecesMeasures) {
    ElementTree tree;
    tree.piece->SetPlacedColumns(1);
    // Marks the first piece's measure, so the end of the test can tell that it stayed in front.
    CreateItem(itClef, tree.measure);
    // Builds a piece whose notes carry their measure's index as position, which lets the joined
    // measures be traced back. The accolades and the measure numbers on the columns are there to
    // be dropped by the union.
    auto addPiece = [&](int measures, int parts) {
        auto* piece = new TQVPiece(&tree.score);
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            part->AddNewStaff()->AddNewVoice();
            for (int m = 0; m < measures; ++m) {
                TQVMeasure* measure = part->AddNewMeasure();
                CreateItem(itNote, measure)->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(m));
                CreateItem(itAccolade, measure);
            }
        }
        for (int m = 0; m < measures; ++m) CreateItem(itMeasureNumber, piece->EnsureColumn(m));
        return piece;
    };
    addPiece(2, 1);
    addPiece(1, 2); // a part count that differs: left out, with a message
    addPiece(3, 1);
    std::vector<std::string> messages;
    tree.score.OnShowMessage = [&](const std::string& m) { messages.push_back(m); };
    tree.score.UnionPieces();
    ASSERT_EQ(tree.score.GetPieceCount(), 1);
    // The pieces are numbered from 0, the tree's own being 0, so piece 2 is the one with two
    // parts, set against the single part of the first piece.
    EXPECT_EQ(messages, std::vector<std::string>{"Error: Parts: 1 Piece: 2 Part: 2"});
    // One measure of the first piece plus 2 and 3 from the matching ones. The piece that was left
    // out adds none, yet it is removed as well, as the piece count shows.
    ASSERT_EQ(tree.part->GetMeasureCount(), 6);
    std::vector<int> firstTypes;
    for (int m = 1; m < 6; ++m) {
        const TQVMeasure* measure = tree.part->GetMeasure(m);
        ASSERT_EQ(measure->GetItemCount(), 1) << m; // the accolades are gone
        firstTypes.push_back(measure->GetItem(0)->Data().U16(NoteRec::Position));
    }
    // 0, 1 come from the first added piece and 0, 1, 2 from the last, so the pieces are joined in
    // score order with their measures in sequence.
    EXPECT_EQ(firstTypes, (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(tree.measure->GetItem(0)->ItemType(), itClef);
    ASSERT_GE(tree.piece->GetColumnCount(), 6);
    for (int c = 1; c < 6; ++c) EXPECT_EQ(tree.piece->GetColumn(c)->GetItemCount(), 0) << c;
}

TEST(ScoreTables, DefaultClefTakesTheInsertionStyle) {
    TQVScore score;
    score.SetNoteStyle(1);
    score.SetFontScale(80);
    score.NewItemColor = 0x0000FF;
    auto clef = std::unique_ptr<TQVMark>(static_cast<TQVMark*>(CreateItem(itClef, nullptr)));
    score.InitDefaultClef(clef.get());
    EXPECT_EQ(clef->Value(), 1);
    EXPECT_EQ(clef->Data().U8(MarkRec::SymbolSet), score.NoteStyle());
    EXPECT_EQ(clef->GetSizePercent(TQVViewStyle::vsComposition), score.FontScale());
    EXPECT_EQ(clef->Data().I32(MarkRec::Color), 0x0000FF);
    // A null clef must be accepted without a crash; there is nothing to compare afterwards.
    score.InitDefaultClef(nullptr);
}

TEST(ScoreTables, FindItemInsertIndexWithNotesRestsAndMarks) {
    ElementTree tree;
    auto* rest = tree.Make<TQVPause>(itRest);
    rest->Data().SetU16(RestRec::Position, 0);
    auto* note = tree.Make<TQVNote>(itNote);
    note->SetPosition(128);
    note->VoiceRef.VoiceId = 1;
    auto* dynamic = tree.Make<TQVMark>(itDynamic);
    dynamic->SetPosition(256);
    TQVVoiceRef voice0, voice2;
    voice2.VoiceId = 2;
    // Tick 64 falls between the rest at 0 and the note at 128, so the new item goes to index 1.
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice0, false, 0, 64), 1);
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice0, false, 0, 128), 1);  // lower voice first
    // At the same tick the voices are kept in rising order, so voice 2 goes behind the note of
    // voice 1.
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice2, false, 0, 128), 2);
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice2, false, 0, 256), 3);  // after the mark
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice2, true, 0, 256), 2);   // before the mark
    // Past the last item the index equals the item count, which means append.
    EXPECT_EQ(tree.score.FindItemInsertIndex(tree.measure, voice2, false, 0, 300), 3);
}

TEST(ScoreTables, RefitMeasureLengthMovesNavigationAndDropsLateMarks) {
    // Shortening the measure at the cursor: marks at or past the new end go,
    // navigation signs stay at the new end, key signatures are kept. The
    // notes and rests are cut by the measure's time edits.
    ElementTree tree;
    // Items are not created in tick order here, and the expected list below follows the order of
    // creation.
    auto mark = [&](uint8_t type, uint16_t tick) {
        auto* m = tree.Make<TQVMark>(type);
        m->SetPosition(tick);
        return m;
    };
    tree.Make<TQVNote>(itNote)->SetPosition(0);
    tree.Make<TQVPause>(itRest)->Data().SetU16(RestRec::Position, 384);
    TQVMark* early = mark(itDynamic, 128);
    TQVMark* segno = mark(150, 400);
    TQVMark* key = mark(itKeySignature, 384);
    mark(itDynamic, 384);
    mark(itClef, 300);
    // Shortens the measure from 512 to 256 ticks. Of the marks past the end, the sign at 400 moves
    // to 256, the key signature stays at 384 with its tick unchanged, and the dynamic at 384 and
    // the clef at 300 are removed.
    tree.piece->RefitMeasureLength(512, 256, nullptr);
    std::vector<int> types;
    for (const TQVItem* item : tree.measure->Items())
        if (IsMarkType(item->ItemType())) types.push_back(item->ItemType());
    EXPECT_EQ(types, (std::vector<int>{itDynamic, 150, itKeySignature}));
    EXPECT_EQ(early->Position(), 128);
    EXPECT_EQ(segno->Position(), 256);
    EXPECT_EQ(key->Position(), 384);
}

TEST(ScoreTables, RefitMeasureLengthFreesEveryLateItem) {
    // Chord symbols, grace-note groups, lyrics, expression texts, chord
    // diagrams, bends, MIDI events and sound clips that start at or past
    // the new end go; the same items before it stay.
    struct Kind {
        uint8_t type;
        size_t tickOffset; // where the item keeps its start tick
    };
    const Kind kinds[] = {{31, 0}, {32, 0}, {33, 0}, {34, 0}, {36, 0}, {119, 2}, {220, 0}, {221, 2}};
    ElementTree tree;
    // Each kind is placed before, exactly at and after the new end of 256. The end itself is
    // already outside, so only the item at 128 may survive: 8 of 24.
    for (const Kind& kind : kinds)
        for (const uint16_t tick : {128, 256, 384}) {
            TQVItem* item = CreateItem(kind.type, tree.measure);
            ASSERT_NE(item, nullptr) << int(kind.type);
            // The offset differs by type, since two of the records keep the tick at byte 2;
            // written elsewhere, it would not be seen as the item's start.
            item->Data().SetU16(kind.tickOffset, tick);
        }
    tree.piece->RefitMeasureLength(512, 256, nullptr);
    std::vector<std::pair<int, int>> kept;
    for (const TQVItem* item : tree.measure->Items())
        if (item->ItemType() != itNote && item->ItemType() != itRest)
            kept.emplace_back(item->ItemType(), ItemTick(item));
    std::vector<std::pair<int, int>> expected;
    for (const Kind& kind : kinds) expected.emplace_back(kind.type, 128);
    EXPECT_EQ(kept, expected);
}
