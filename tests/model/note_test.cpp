/*
 * Checks how a note creates, edits, copies, saves and loads itself, mostly by comparing single
 * bytes of its fixed-size record, read by offset through Data(). Cases that need no surroundings
 * use a note without an owner; those that depend on a voice, a key or a score setting build an
 * ElementTree and let it make the note. The stream tests put one extra byte, 0x5A, behind the
 * blocks and read it after loading, which shows that the reader stopped exactly at the end of a
 * block, even a damaged one.
 */
#include "elementtree.h"
#include "model/block.h"
#include "model/routines.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The owner is null, so no item list holds the note and the unique_ptr is its owner. The
// static_cast is not checked at run time: type has to be one for which CreateItem builds a
// TQVNote, such as itNote or itAuxNote.
std::unique_ptr<TQVNote> NewNote(uint8_t type = itNote) {
    return std::unique_ptr<TQVNote>(static_cast<TQVNote*>(CreateItem(type, nullptr)));
}

// Returns the values of the attached accidentals in child order. Bit 4 of a mark's view flags
// separates written accidentals from concert ones, and a call sees only one of the two groups, by
// default the concert ones.
std::vector<uint8_t> AccidentalKinds(const TQVNote& note, bool written = false) {
    std::vector<uint8_t> kinds;
    for (const TQVItem* child : note.Children())
        if (child->ItemType() == itAccidental && child->Data().Bit(MarkRec::ViewFlags, 4) == written)
            kinds.push_back(child->Data().U8(MarkRec::Value));
    return kinds;
}

} // namespace

TEST(Note, NewNoteDefaults) {
    for (uint8_t type : {itNote, itAuxNote}) {
        auto note = NewNote(type);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->ClassName(), std::string("TQVNote"));
        EXPECT_EQ(note->ItemType(), type);
        ASSERT_EQ(note->DataSize(), NoteRec::Size);
        // Walks the whole record, so a default that changes in any byte fails here and prints its
        // offset. Only three bytes may differ from 0.
        for (size_t i = 0; i < NoteRec::Size; ++i) {
            const uint8_t expected = i == NoteRec::Velocity      ? 64
                                     : i == NoteRec::StemLength  ? 20
                                     : i == NoteRec::SizePercent ? 100
                                                                 : 0;
            EXPECT_EQ(note->Data().U8(i), expected) << i;
        }
        EXPECT_EQ(note->GetChildCount(), 0);
        EXPECT_EQ(note->GetChild(0), nullptr);
        EXPECT_EQ(note->GetVelocity(), 64);
    }
    auto note = NewNote();
    // A stored size of 0 is read as 100 percent, the same as the default.
    note->Data().SetU8(NoteRec::SizePercent, 0);
    EXPECT_EQ(std::get<uint8_t>(note->GetPropertyValue(TQVViewStyle::vsComposition, piSize)), 100);
    // Own velocity and play key override win over the computed values.
    note->PlayKey = 61;
    EXPECT_EQ(note->GetPlayKey(), 61);
    // The override is stored one higher than the key it stands for: 43 gives key 42. That leaves 0
    // free to mean no override, which is why PlayKey counted just before.
    note->Data().SetU8(NoteRec::PlayKeyOverride, 43);
    EXPECT_EQ(note->GetPlayKey(), 42);
    note->SetVelocity(90);
    EXPECT_EQ(note->GetVelocity(), 90);
}

TEST(Note, AttachedItemsFollowTheAttachLock) {
    auto note = NewNote();
    // Giving the note as owner is enough to enter the mark in the note's child list; no separate
    // insert is needed.
    TQVItem* dot = CreateItem(itDots, note.get());
    EXPECT_EQ(note->IndexOfChild(dot), 0);
    note->FAttachLock = true;
    // With the lock set the mark is still created but not listed by the note, so the test has to
    // own it and delete it itself.
    std::unique_ptr<TQVItem> refused(CreateItem(itAccidental, note.get()));
    EXPECT_FALSE(refused->InOwnerList());
    EXPECT_EQ(note->GetChildCount(), 1);
    note->FAttachLock = false;
    // Removing only unlinks the mark. It stays alive, which lets the same pointer go back in
    // below.
    note->RemoveChild(dot);
    EXPECT_EQ(note->IndexOfChild(dot), -1);
    note->InsertChild(0, dot);
    delete dot; // leaves the list by itself
    EXPECT_EQ(note->GetChildCount(), 0);
}

TEST(Note, AssignCopiesRecordTextAndAttachedItemsAndKeepsItsOwn) {
    auto source = NewNote(itAuxNote);
    source->Data().SetU8(NoteRec::Pitch, 0x52);
    source->Text = "text";
    auto* accidental = static_cast<TQVMark*>(CreateItem(itAccidental, source.get()));
    accidental->SetValue(AccidentalKind::Sharp);
    auto target = NewNote();
    // The target starts with a child of its own, so the result shows that Assign appends: the dots
    // stay at index 0 and the copied accidental lands at index 1.
    CreateItem(itDots, target.get());
    target->Assign(*source);
    // The item type is copied along with the record, so an itNote target turns into an itAuxNote.
    EXPECT_EQ(target->ItemType(), itAuxNote);
    EXPECT_EQ(target->Data(), source->Data());
    EXPECT_EQ(target->Text, "text");
    ASSERT_EQ(target->GetChildCount(), 2);
    EXPECT_EQ(target->GetChild(0)->ItemType(), itDots);
    // The pointer must differ: the target gets its own copy of the accidental, and the original
    // stays with the source.
    EXPECT_NE(target->GetChild(1), accidental);
    EXPECT_EQ(target->GetChild(1)->Data().U8(MarkRec::Value), AccidentalKind::Sharp);
}

TEST(Note, BlockRoundTripAndDamagedBlocks) {
    ElementTree tree;
    auto* note = tree.Make<TQVNote>(itNote);
    note->Data().SetU8(NoteRec::VoiceCode, 0x00);
    note->Data().SetU16(NoteRec::Position, 128);
    note->Text = "with text";
    CreateItem(itAccidental, note);
    TQVMemoryStream s;
    note->SaveToStream(s);
    s.WriteU8(0x5A); // what follows the block

    // Read back into a note of the measure: record, children, text and voice.
    s.SetPosition(0);
    auto* copy = tree.Make<TQVNote>(itNote);
    copy->LoadFromStream(s);
    EXPECT_EQ(s.ReadU8(), 0x5A);
    EXPECT_EQ(copy->Data(), note->Data());
    EXPECT_EQ(copy->Text, "with text");
    EXPECT_EQ(copy->GetChildCount(), 1);
    // The test does not set the copy's voice by hand. After the load it has to match the voice of
    // the tree.
    EXPECT_EQ(copy->VoiceRef.VoiceId, tree.voice->VoiceId());

    // A block of a newer writer: a longer record, an unknown child type and a
    // fourth section; then a block with the record only.
    TQVMemoryStream hand;
    {
        TQVBlockWriter block(hand, 4);
        constexpr size_t longer = NoteRec::Size + 6;
        // The record's length stands before its bytes, so a reader can take the part it knows and
        // skip the rest. The first byte past the known size is 0xEE; if the reader did not skip
        // the six extra bytes, it would take them for the child count.
        hand.WriteU16(longer);
        for (size_t i = 0; i < longer; ++i)
            hand.WriteU8(static_cast<uint8_t>(i == NoteRec::Pitch ? 0x31 : i == NoteRec::Size ? 0xEE : 0));
        hand.WriteU16(2);
        hand.WriteU8(5); // no class: skipped with its block
        // The length counts only the bytes after it, here three. With it a reader can step over a
        // child it cannot create and still find the next type byte.
        hand.WriteU32(3);
        hand.WriteU8(1), hand.WriteU8(2), hand.WriteU8(3);
        hand.WriteU8(itDots);
        // The mark has no owner and serves only to write a valid child. SaveToStream writes the
        // block alone, so the type byte is written by hand before it.
        TQVMark dots(nullptr);
        dots.SetType(itDots);
        dots.SaveToStream(hand);
        WriteScoreString(hand, "abc");
        hand.WriteU32(0xDEADBEEF); // section 4
        block.Finish();
    }
    {
        TQVBlockWriter block(hand, 1);
        // A record of a single byte. The pitch is the first byte of the record, so this block
        // changes the pitch to 0x45 and has nothing to say about children or text.
        hand.WriteU16(1);
        hand.WriteU8(0x45);
        block.Finish();
    }
    hand.WriteU8(0x5A);
    hand.SetPosition(0);
    auto newer = NewNote();
    newer->LoadFromStream(hand);
    EXPECT_EQ(newer->Data().U8(NoteRec::Pitch), 0x31);
    EXPECT_EQ(newer->Data().U8(NoteRec::Velocity), 0); // the stored record wins
    ASSERT_EQ(newer->GetChildCount(), 1);
    EXPECT_EQ(newer->GetChild(0)->ItemType(), itDots);
    EXPECT_EQ(newer->Text, "abc");
    // The second load starts where the first one ended, so it finds its block only if the first
    // consumed the extra record bytes, the unknown child and the fourth section.
    newer->LoadFromStream(hand);
    EXPECT_EQ(newer->Data().U8(NoteRec::Pitch), 0x45);
    EXPECT_EQ(newer->GetChildCount(), 1); // children and text untouched
    EXPECT_EQ(newer->Text, "abc");
    EXPECT_EQ(hand.ReadU8(), 0x5A);

    // A child count beyond the block: the note keeps its record, the reader
    // goes on after the block.
    TQVMemoryStream damaged;
    {
        TQVBlockWriter block(damaged, 3);
        damaged.WriteU16(1);
        damaged.WriteU8(0x22);
        // The block announces 60000 children and ends right there, so the count cannot be met from
        // its own bytes.
        damaged.WriteU16(60000);
        block.Finish();
    }
    damaged.WriteU8(0x5A);
    damaged.SetPosition(0);
    auto hurt = NewNote();
    hurt->LoadFromStream(damaged);
    EXPECT_EQ(hurt->Data().U8(NoteRec::Pitch), 0x22);
    EXPECT_EQ(hurt->GetChildCount(), 0);
    EXPECT_EQ(damaged.ReadU8(), 0x5A);
}

TEST(Note, StreamVersionFixups) {
    auto source = NewNote();
    source->Data().SetU8(NoteRec::ViewFlags, 0x84); // hidden in old files, stem down
    source->Data().SetU8(NoteRec::StemLength, 30);
    // The part values differ on purpose from the score values above, so a fixup that copies one to
    // the other shows in the result.
    source->Data().SetU8(NoteRec::PartViewFlags, 0x01);
    source->Data().SetU8(NoteRec::PartStemLength, 25);
    struct Case {
        uint16_t version;
        uint8_t flags, partFlags, partStem, head;
    };
    // In versions 1032, 1033 and 1071 bit 7 of the flags becomes head style 1, so 0x84 turns into
    // 0x04. Version 1032 also fills the part view from the score, with the flags as they were
    // stored: 0x84 instead of 0x01, and length 30 instead of 25. Version 0 changes nothing, just
    // like 1072 and 1096.
    for (const Case c : {Case{0, 0x84, 0x01, 25, 0}, Case{1032, 0x04, 0x84, 30, 1}, Case{1033, 0x04, 0x01, 25, 1},
                         Case{1071, 0x04, 0x01, 25, 1}, Case{1072, 0x84, 0x01, 25, 0}, Case{1096, 0x84, 0x01, 25, 0}}) {
        auto copy = RoundTripVersion(*source, c.version);
        EXPECT_EQ(copy->Data().U8(NoteRec::ViewFlags), c.flags) << c.version;
        EXPECT_EQ(copy->Data().U8(NoteRec::PartViewFlags), c.partFlags) << c.version;
        EXPECT_EQ(copy->Data().U8(NoteRec::PartStemLength), c.partStem) << c.version;
        EXPECT_EQ(copy->Data().U8(NoteRec::HeadStyle), c.head) << c.version;
    }
}

TEST(Note, StemLengthsAreClampedAndMakeRoomForFlags) {
    struct Case {
        TQVViewStyle style;
        int length;
        uint16_t duration;
        int beamGroup;
        uint8_t score, part, tab;
    };
    using enum TQVViewStyle;
    // Lengths are held between 6 and 255. A note outside a beam group gets extra room, 3 at
    // duration 8 and 6 at duration 4, so 20 becomes 23 and 26; in beam group 3 it stays 20. The
    // upper limit holds after the addition: 255 plus 6 is still 255. The tablature length gets no
    // extra room, so 2 at duration 4 gives just 6.
    const Case cases[] = {
        {vsComposition, 300, 128, 0, 255, 0, 0}, {vsComposition, 2, 128, 0, 6, 0, 0},
        {vsComposition, 20, 4, 0, 26, 0, 0},     {vsComposition, 20, 8, 0, 23, 0, 0},
        {vsComposition, 20, 4, 3, 20, 0, 0},     {vsComposition, 255, 4, 0, 255, 0, 0},
        {vsPart, 30, 128, 0, 20, 30, 0},         {vsVoice, 30, 128, 0, 20, 30, 0},
        {vsAll, 30, 8, 0, 33, 33, 0},            {vsTab, 2, 4, 0, 20, 0, 6},
    };
    for (const Case& c : cases) {
        auto note = NewNote();
        note->Data().SetU16(NoteRec::Duration, c.duration);
        note->FBeamGroup = c.beamGroup;
        note->SetStemLength(c.style, c.length);
        // All three bytes are compared in each case, so a setter that also writes a length of
        // another view is caught. Part and voice share one byte, and vsAll writes score and part
        // but not tablature.
        EXPECT_EQ(note->Data().U8(NoteRec::StemLength), c.score) << int(c.style) << " " << c.length;
        EXPECT_EQ(note->Data().U8(NoteRec::PartStemLength), c.part) << int(c.style) << " " << c.length;
        EXPECT_EQ(note->Data().U8(NoteRec::TabStemLength), c.tab) << int(c.style) << " " << c.length;
    }
    auto note = NewNote();
    note->SetStemLength(vsTab, 0);
    // The zero goes straight into the record because the setter raises short lengths to 6, as the
    // last case above shows.
    note->Data().SetU8(NoteRec::TabStemLength, 0);
    EXPECT_EQ(note->GetStemLength(vsTab), 20); // no tablature length: the score's
    note->SetStemLength(vsPart, 40);
    EXPECT_EQ(note->GetStemLength(vsVoice), 40);
}

TEST(Note, StemDirectionByViewStyleAndTransposedDisplay) {
    using enum TQVViewStyle;
    ElementTree tree;
    auto* note = tree.Make<TQVNote>(itNote);
    // vsAll covers the score and the part but leaves the tablature direction alone, so the
    // tablature stem is still up.
    note->SetStemDown(vsAll);
    EXPECT_FALSE(note->IsStemUp(vsComposition));
    EXPECT_FALSE(note->IsStemUp(vsPart));
    EXPECT_TRUE(note->IsStemUp(vsTab));
    // Part and voice share one direction: written for the voice, it is read back for the part. The
    // piece view follows the score instead and stays down.
    note->SetStemUp(vsVoice);
    EXPECT_TRUE(note->IsStemUp(vsPart));
    EXPECT_FALSE(note->IsStemUp(vsPiece));
    note->SetStemDown(vsTab);
    EXPECT_FALSE(note->IsStemUp(vsTab));
    // The tablature direction has its own bit, 0x10 of the stem flags, and set means down.
    EXPECT_EQ(note->Data().U8(NoteRec::StemFlags), 0x10);

    // A note that keeps its own transposed stems: read under the transposed
    // display, written under the score's transposed-stems setting.
    note->Data().SetU8(NoteRec::StemFlags, 0x20);
    tree.score.Settings().SetU8(ScoreRec::TransposedStems, 1);
    note->SetStemDown(vsAll);
    // Bit 0x20 marks the note as keeping its own transposed stems. With the setting on, the
    // direction for the score goes to bit 0x80, giving 0x20 + 0x80 = 0xA0, and the one for the
    // part to bit 0 of the part flags. The ordinary direction bits are not touched.
    EXPECT_EQ(note->Data().U8(NoteRec::StemFlags), 0xA0);
    EXPECT_TRUE(note->Data().Bit(NoteRec::PartViewFlags, 0));
    EXPECT_FALSE(note->IsStemUp(vsComposition)); // bit 2 of the score flags, still set
    // This clears the transposed bit only, so the normal display goes on showing the stem down
    // until the transposed display is switched on.
    note->SetStemUp(vsComposition);
    EXPECT_FALSE(note->IsStemUp(vsComposition));
    tree.score.SetTransposedDisplay(true);
    EXPECT_TRUE(note->IsStemUp(vsComposition));
    // Only the score's transposed direction was raised again; the part's is still down from the
    // vsAll call.
    EXPECT_FALSE(note->IsStemUp(vsPart));
}

TEST(Note, SecondaryBeamsFollowTheDuration) {
    struct Case {
        uint16_t duration;
        bool joined;
        uint8_t lines;
    };
    // The lines fill bits 4 to 6 of the beam flags. Joined at duration 16 the value is 2, so the
    // byte becomes 0x0F + 0x20 = 0x2F; not joined it is 0x0F. Duration 64 sets all three bits.
    for (const Case c : {Case{4, true, 4}, Case{8, true, 3}, Case{16, true, 2}, Case{32, true, 1}, Case{64, true, 7},
                         Case{16, false, 0}}) {
        auto note = NewNote();
        // The three line bits start out set, so a setter that only adds bits and never clears the
        // old ones fails.
        note->Data().SetU8(NoteRec::BeamFlags, 0x7F); // other bits stay
        note->Data().SetU16(NoteRec::Duration, c.duration);
        note->SetSecondaryBeams(c.joined);
        EXPECT_EQ(note->Data().U8(NoteRec::BeamFlags), 0x0F | (c.lines << 4)) << c.duration;
    }
}

TEST(Note, PropertyIds) {
    using enum TQVViewStyle;
    auto note = NewNote();
    std::vector<int> ids;
    note->GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{piStep, piOctave, piSymbolSet, piHeadColor, piVisible, piHeadOtherSide,
                                     piHeadStyle, piStemColor, piStemLength, piStemUp, piPartViewFlag5,
                                     piPlayShift, piPlayLength, piBrackets, piStemHidden, piSize}));
    note->FRunFlags = 0x08;
    ids.clear();
    note->GetPropertyIds(ids);
    EXPECT_EQ(ids, std::vector<int>{piSymbolSet});
    // An id without a property gives an empty variant rather than an exception.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(note->GetPropertyValue(vsComposition, 40)));

    // Each id: the value written, the value read back and the record bytes it changed.
    struct Case {
        uint8_t id;
        TQVViewStyle style;
        TQVVariant value;
        TQVVariant read;
        size_t offset;
        uint8_t byte;
    };
    // Step and octave share the pitch byte, step in the low half and octave in the high half: from
    // 0x52, step 4 gives 0x54 and octave 3 gives 0x32. Visible and stem up are stored inverted, so
    // false sets a bit. For wider fields the byte is the lowest one, so 256 shows 0 and -12, which
    // is 0xFFF4, shows 0xF4. The stem length of 2 is not raised to 6 as SetStemLength would do.
    const Case cases[] = {
        {piStep, vsComposition, uint8_t{4}, uint8_t{4}, NoteRec::Pitch, 0x54},
        {piOctave, vsComposition, uint32_t{3}, uint32_t{3}, NoteRec::Pitch, 0x32},
        {piSymbolSet, vsComposition, uint8_t{12}, uint8_t{12}, NoteRec::SymbolSet, 12},
        {piHeadStyle, vsComposition, uint8_t{6}, uint8_t{6}, NoteRec::HeadStyle, 6},
        {piStemLength, vsComposition, uint8_t{2}, uint8_t{2}, NoteRec::StemLength, 2}, // written unchanged
        {piStemUp, vsComposition, false, false, NoteRec::ViewFlags, 0x04},
        {piStemUp, vsPart, false, false, NoteRec::PartViewFlags, 0x04},
        {piStemHidden, vsComposition, true, true, NoteRec::ViewFlags, 0x40},
        {piHeadOtherSide, vsVoice, true, true, NoteRec::PartViewFlags, 0x02},
        {piVisible, vsComposition, false, false, NoteRec::ViewFlags, 0x80},
        {piPartViewFlag5, vsComposition, true, true, NoteRec::PartViewFlags, 0x20},
        {piBrackets, vsComposition, uint32_t{3}, uint32_t{3}, NoteRec::BeamFlags, 0x0C},
        {piDuration, vsComposition, uint16_t{256}, uint16_t{256}, NoteRec::Duration, 0},
        {piPlayShift, vsComposition, int16_t{-12}, int16_t{-12}, NoteRec::PlayShift, 0xF4},
        {piPlayLength, vsComposition, uint16_t{200}, uint16_t{200}, NoteRec::PlayLength, 200},
        {piHeadColor, vsComposition, int32_t{0x0000FF}, int32_t{0x0000FF}, NoteRec::HeadColor, 0xFF},
        {piStemColor, vsComposition, int32_t{0x00FF00}, int32_t{0x00FF00}, NoteRec::StemColor, 0x00},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh note, because several ids write to the same flag byte and would
        // otherwise add up.
        auto n = NewNote();
        n->Data().SetU8(NoteRec::Pitch, 0x52);
        n->SetPropertyValue(c.style, c.id, c.value);
        EXPECT_EQ(n->GetPropertyValue(c.style, c.id), c.read) << int(c.id);
        EXPECT_EQ(n->Data().U8(c.offset), c.byte) << int(c.id);
    }
    // The stem-hidden id reads the bit it writes (stem and beam hidden), not the crossed head.
    auto n = NewNote();
    n->Data().SetU8(NoteRec::ViewFlags, 0x20);
    EXPECT_EQ(n->GetPropertyValue(vsComposition, piStemHidden), TQVVariant(false));
}

TEST(Note, SetMidiKeySpellsInTheKeyInForce) {
    struct Case {
        uint8_t keyValue; // 255: no key mark
        bool minor;
        int key;
        uint8_t pitch;
        std::vector<uint8_t> accidentals;
    };
    // The pitch byte holds octave and step only, so keys 60 and 61 both give 0x50 and the sharp
    // exists only as an attached accidental. Key values 2 and 7 stand for that many sharps, 11 and
    // 12 for one and two flats. In C-sharp major key 60 is B sharp, which belongs to the octave
    // below, hence 0x46.
    const Case cases[] = {
        {255, false, 61, 0x50, {AccidentalKind::Sharp}}, // C sharp in C major
        {255, false, 60, 0x50, {}},
        {255, false, 70, 0x56, {AccidentalKind::Flat}}, // B flat, not A sharp
        {255, false, 63, 0x51, {AccidentalKind::Sharp}},
        {11, false, 70, 0x56, {}},                       // F major: the key flattens B
        {11, false, 71, 0x56, {AccidentalKind::Natural}},
        {0, true, 68, 0x54, {AccidentalKind::Sharp}},    // A minor: G sharp
        {12, false, 63, 0x52, {}},                       // B-flat major: E flat
        {12, false, 64, 0x52, {AccidentalKind::Natural}},
        {7, false, 60, 0x46, {}},                        // C-sharp major: B sharp, an octave lower
        {2, false, 66, 0x53, {}},                        // D major: F sharp
    };
    for (const Case& c : cases) {
        ElementTree tree;
        if (c.keyValue != 255) {
            auto* key = tree.Make<TQVMark>(itKeySignature);
            key->SetValue(c.keyValue);
            key->Data().SetBit(MarkRec::ViewFlags, 0, c.minor);
            // The mark is entered by hand as the key of the first part. Without a mark the note is
            // spelled as in C major.
            tree.layout->Parts[0].KeyMark = key;
        }
        auto* note = tree.Make<TQVNote>(itNote);
        note->SetMidiKey(c.key);
        EXPECT_EQ(note->Data().U8(NoteRec::Pitch), c.pitch) << int(c.keyValue) << " " << c.key;
        EXPECT_EQ(AccidentalKinds(*note), c.accidentals) << int(c.keyValue) << " " << c.key;
    }

    // Without a measure: C major; two old concert accidentals become one, a
    // written one stays.
    auto note = NewNote();
    for (uint8_t kind : {AccidentalKind::Flat, AccidentalKind::Natural})
        static_cast<TQVMark*>(CreateItem(itAccidental, note.get()))->SetValue(kind);
    // Bit 4 makes this accidental a written one, which SetMidiKey must neither replace nor remove.
    auto* written = static_cast<TQVMark*>(CreateItem(itAccidental, note.get()));
    written->Data().SetBit(MarkRec::ViewFlags, 4, true);
    note->SetMidiKey(61);
    EXPECT_EQ(AccidentalKinds(*note), std::vector<uint8_t>{AccidentalKind::Sharp});
    EXPECT_EQ(AccidentalKinds(*note, true).size(), 1u);
    // C needs no sign here, so the concert sharp from the previous call has to go rather than stay
    // behind.
    note->SetMidiKey(60);
    EXPECT_TRUE(AccidentalKinds(*note).empty());
}

TEST(Note, SetMidiKeyKnowsEarlierAccidentalsOfTheVoice) {
    // An earlier F sharp in the measure: a later F sharp needs no sign, an F a natural.
    ElementTree tree;
    auto* earlier = tree.Make<TQVNote>(itNote);
    earlier->VoiceRef.VoiceId = static_cast<uint16_t>(tree.voice->VoiceId());
    earlier->SetMidiKey(66);
    ASSERT_EQ(AccidentalKinds(*earlier), std::vector<uint8_t>{AccidentalKind::Sharp});
    auto* later = tree.Make<TQVNote>(itNote);
    later->VoiceRef = earlier->VoiceRef;
    // The later position matters: both notes would otherwise start at 0, and the first would not
    // come before the second.
    later->SetPosition(128);
    later->SetMidiKey(66);
    EXPECT_TRUE(AccidentalKinds(*later).empty());
    // The same note is spelled again. The F sharp before it still holds in the measure, so a plain
    // F needs a natural although the key has no sharps.
    later->SetMidiKey(65);
    EXPECT_EQ(AccidentalKinds(*later), std::vector<uint8_t>{AccidentalKind::Natural});
    // Another voice does not count.
    later->VoiceRef.VoiceId = 7;
    later->SetMidiKey(66);
    EXPECT_EQ(AccidentalKinds(*later), std::vector<uint8_t>{AccidentalKind::Sharp});
}
