/*
 * Checks rests and grace-note groups through their raw records as well as their properties, so a
 * changed bit layout fails here even when setters and getters still agree. Items are made by type
 * code, either alone or inside a small score tree when the result depends on the staff, the
 * measure or the file version. Groups are filled with notes whose packed pitch, position and flags
 * drive sorting, head placement and stem direction. Stream tests save an item and read it back
 * under a chosen version number to reach the conversions for old scores.
 */
#include "elementtree.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// The item has no parent, so the returned pointer is its sole owner. The cast is unchecked: the
// type code must be one for which CreateItem builds a T.
template <class T>
std::unique_ptr<T> New(uint8_t type) {
    return std::unique_ptr<T>(static_cast<T*>(CreateItem(type, nullptr)));
}

// Adds a note of a voice at a position with a pitch value (step + 7 x octave).
TQVNote* AddNote(TQVVorschlag* group, int pitchValue, uint16_t position = 0, bool chord = true) {
    auto* note = static_cast<TQVNote*>(CreateItem(itNote, group));
    // The octave goes in the high four bits and the step in the low four. Value 40 is octave 5,
    // step 5, stored as 0x55; value 35 is 0x50.
    note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(((pitchValue / 7) << 4) | (pitchValue % 7)));
    note->SetPosition(position);
    note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, chord);
    return note;
}

// Undoes the packing of AddNote, so 0x55 gives 5 + 35 = 40. Anything that is not a note shows as
// -1, which lets a test see that a rest kept its place among the notes.
std::vector<int> Pitches(const TQVVorschlag& group) {
    std::vector<int> out;
    for (const TQVItem* item : group.Children()) {
        const uint8_t p = item->Data().U8(NoteRec::Pitch);
        out.push_back(item->ItemType() == itNote ? (p & 15) + 7 * (p >> 4) : -1);
    }
    return out;
}

} // namespace

TEST(Rest, NewRestDefaultsAndProperties) {
    using enum TQVViewStyle;
    auto rest = New<TQVPause>(itRest);
    EXPECT_EQ(rest->ClassName(), std::string("TQVPause"));
    ASSERT_EQ(rest->DataSize(), RestRec::Size);
    for (size_t i = 0; i < RestRec::Size; ++i)
        EXPECT_EQ(rest->Data().U8(i), i == RestRec::SizePercent ? 100 : 0) << i;
    EXPECT_EQ(rest->GetChildCount(), 0);

    std::vector<int> ids;
    rest->GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{piOffsetY, piSymbolSet, piColor, piBrackets, piSize, piHidden}));
    // With this run flag set the rest offers the symbol set alone. The list is cleared first so
    // that ids from the earlier call cannot mix in.
    rest->FRunFlags = 0x08;
    ids.clear();
    rest->GetPropertyIds(ids);
    EXPECT_EQ(ids, std::vector<int>{piSymbolSet});

    // A stored size of 0 reads back as 100 percent.
    rest->Data().SetU8(RestRec::SizePercent, 0);
    EXPECT_EQ(rest->GetPropertyValue(vsComposition, piSize), TQVVariant(uint8_t{100}));
    // The part and voice styles share one offset, while the composition style has its own, which
    // stays 0 here.
    rest->SetPropertyValue(vsPart, piOffsetY, int16_t{-40});
    EXPECT_EQ(rest->GetPropertyValue(vsVoice, piOffsetY), TQVVariant(int16_t{-40}));
    EXPECT_EQ(rest->GetPropertyValue(vsComposition, piOffsetY), TQVVariant(int16_t{0}));
    // vsAll writes both flag bytes, so hiding shows in the score flags and in the part flags.
    rest->SetPropertyValue(vsAll, piHidden, true);
    EXPECT_EQ(rest->Data().U8(RestRec::ViewFlags), 0x80);
    EXPECT_EQ(rest->Data().U8(RestRec::PartViewFlags), 0x80);
    // Brackets live in the score flags whatever the style.
    rest->SetPropertyValue(vsPart, piBrackets, uint32_t{2});
    // The hidden bit 0x80 is still set, and bracket value 2 adds 0x08 to it.
    EXPECT_EQ(rest->Data().U8(RestRec::ViewFlags), 0x88);
    EXPECT_EQ(rest->GetPropertyValue(vsPart, piBrackets), TQVVariant(uint32_t{2}));
    // A property that a rest does not have yields an empty variant instead of an error or a zero.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rest->GetPropertyValue(vsComposition, piOffsetX)));
}

TEST(Rest, BlockKeepsTextAndAttachedItemsAndFixesOldVersions) {
    auto rest = New<TQVPause>(itRest);
    rest->Text = "rest text";
    rest->SetOffsetY(TQVViewStyle::vsComposition, 24);
    rest->SetOffsetX(TQVViewStyle::vsComposition, 16);
    rest->SetViewFlags(TQVViewStyle::vsComposition, 0x01);
    rest->SetOffsetX(TQVViewStyle::vsPart, 5);
    auto plain = RoundTripVersion(*rest, 0);
    EXPECT_EQ(plain->Text, "rest text");
    EXPECT_EQ(plain->Data(), rest->Data());

    CreateItem(itDots, rest.get());
    struct Case {
        uint16_t version;
        int16_t partY;
        uint8_t partFlags;
    };
    // Version 1030 takes the part offset Y and the part flags from the composition values, 24 and
    // 0x01. Version 1033 leaves them at 0, and so does version 0. The part offset X keeps its own
    // 5 in all three cases, which shows that the conversion does not touch it.
    for (const Case c : {Case{1030, 24, 0x01}, Case{1033, 0, 0}, Case{0, 0, 0}}) {
        auto copy = RoundTripVersion(*rest, c.version);
        EXPECT_EQ(copy->GetChildCount(), 1);
        EXPECT_EQ(copy->GetOffsetY(TQVViewStyle::vsPart), c.partY) << c.version;
        EXPECT_EQ(copy->GetViewFlags(TQVViewStyle::vsPart), c.partFlags) << c.version;
        EXPECT_EQ(copy->GetOffsetX(TQVViewStyle::vsPart), 5) << c.version; // never copied
    }
}

TEST(GraceGroup, DefaultsPropertiesAndAssign) {
    using enum TQVViewStyle;
    auto group = New<TQVVorschlag>(itGraceGroup);
    ASSERT_EQ(group->DataSize(), GraceRec::Size);
    EXPECT_EQ(group->Data(), TQVRecord(GraceRec::Size));
    std::vector<int> ids;
    group->FRunFlags = 0x08;
    group->GetPropertyIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{piGraceAfter, piGraceShort, piGraceStrikeOut}));
    group->SetPropertyValue(vsComposition, piGraceAfter, uint8_t{1});
    EXPECT_EQ(group->GetPropertyValue(vsComposition, piGraceAfter), TQVVariant(uint8_t{1}));
    // The 7 must not spill into neighbouring flags. The byte ends as 0x13, three bits for three
    // properties, and Short reads back as 1.
    group->SetPropertyValue(vsComposition, piGraceShort, uint8_t{7});
    group->SetPropertyValue(vsComposition, piGraceStrikeOut, true);
    EXPECT_EQ(group->Data().U8(GraceRec::Flags), 0x13);
    // Clearing one property must leave the others in the shared byte alone, hence the second look
    // at Short.
    group->SetPropertyValue(vsComposition, piGraceAfter, uint8_t{0});
    EXPECT_EQ(group->GetPropertyValue(vsComposition, piGraceAfter), TQVVariant(uint8_t{0}));
    EXPECT_EQ(group->GetPropertyValue(vsComposition, piGraceShort), TQVVariant(uint8_t{1}));

    AddNote(group.get(), 35);
    CreateItem(itRest, group.get());
    auto copy = New<TQVVorschlag>(itGraceGroup);
    copy->Assign(*group);
    EXPECT_EQ(copy->Data(), group->Data());
    ASSERT_EQ(copy->GetNoteCount(), 2);
    EXPECT_EQ(copy->GetNote(1)->ItemType(), itRest);
    // The pointer has to be fetched before DeleteNote, which only detaches the note. From then on
    // the test owns it and must free it.
    TQVItem* taken = copy->GetNote(0);
    copy->DeleteNote(0); // out of the list, not freed
    EXPECT_EQ(copy->IndexOfNote(taken), -1);
    delete taken;
    EXPECT_EQ(copy->GetNoteCount(), 1);
}

TEST(GraceGroup, ScoresUpToVersion1025GetConsecutiveNotePositions) {
    for (int version : {1025, 1026}) {
        ElementTree tree;
        auto* group = tree.Make<TQVVorschlag>(itGraceGroup);
        // All three notes are stored at position 100. Under 1025 each start is the sum of the
        // lengths before it: 0, then 64, then 64 + 32 = 96. Under 1026 the stored 100 is kept.
        for (uint16_t length : {64, 32, 16}) {
            auto* note = AddNote(group, 35, 100);
            note->Data().SetU16(NoteRec::Length, length);
        }
        CreateItem(itRest, group); // a rest in the group keeps its place
        TQVMemoryStream s;
        group->SaveToStream(s);
        s.SetPosition(0);
        // Both version numbers, the score's and the item's own, are set before the load, since the
        // conversion happens while reading.
        tree.score.SetFileVersion(version);
        auto* copy = tree.Make<TQVVorschlag>(itGraceGroup);
        copy->SetStreamVersion(static_cast<uint16_t>(version));
        copy->LoadFromStream(s);
        ASSERT_EQ(copy->GetNoteCount(), 4);
        std::vector<int> positions;
        for (int i = 0; i < 3; ++i) positions.push_back(copy->GetNote(i)->Data().U16(NoteRec::Position));
        EXPECT_EQ(positions, version == 1025 ? (std::vector<int>{0, 64, 96}) : (std::vector<int>{100, 100, 100}));
    }
}

TEST(GraceGroup, SortChordNotesOrdersByPitchAroundOtherItems) {
    auto group = New<TQVVorschlag>(itGraceGroup);
    TQVVoiceRef voice;
    AddNote(group.get(), 10);
    CreateItem(itRest, group.get()); // not a chord note
    AddNote(group.get(), 9);
    AddNote(group.get(), 40, 64); // another position
    AddNote(group.get(), 8);
    // Only the notes at position 0 are reordered, within the slots they already hold: 10, 9, 8 in
    // slots 0, 2 and 4 become 8, 9, 10. The rest and the note at 64 do not move. The result tells
    // whether the order changed, so a second call returns false.
    EXPECT_TRUE(group->SortChordNotes(voice, 0, false));
    EXPECT_EQ(Pitches(*group), (std::vector<int>{8, -1, 9, 40, 10}));
    EXPECT_FALSE(group->SortChordNotes(voice, 0, false));

    // A single note at a position loses its chord bits when asked.
    TQVItem* single = group->GetNote(3);
    // The low two bits are cleared and 0x04 survives. Clearing flags does not count as a change of
    // order, so the call still returns false.
    single->Data().SetU8(NoteRec::ViewFlags, 0x07);
    EXPECT_FALSE(group->SortChordNotes(voice, 64, true));
    EXPECT_EQ(single->Data().U8(NoteRec::ViewFlags), 0x04);
}

TEST(GraceGroup, ArrangeChordHeadsAlternatesSeconds) {
    struct Case {
        std::vector<int> pitches;
        bool stemDown;
        std::vector<bool> otherSide;
    };
    // Neighbouring steps alternate sides, and a gap starts afresh: in 35, 36, 38, 39 the jump to
    // 38 returns to the normal side and 39 moves again. For 35, 36, 37 a stem pointing down gives
    // the exact opposite of a stem pointing up.
    const Case cases[] = {
        {{35, 36, 37}, false, {false, true, false}},
        {{35, 36, 37}, true, {true, false, true}},
        {{35, 37}, false, {false, false}},
        {{35, 36, 38, 39}, false, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        auto group = New<TQVVorschlag>(itGraceGroup);
        for (int p : c.pitches) {
            TQVNote* note = AddNote(group.get(), p);
            note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, c.stemDown);
            // Every head starts on the other side, so an expected false proves that the bit was
            // actively cleared.
            note->Data().SetBit(NoteRec::ViewFlags, NoteFlag::OtherSide, true);
        }
        group->ArrangeChordHeads(TQVVoiceRef{}, 0);
        std::vector<bool> got;
        for (const TQVItem* note : group->Children()) got.push_back(note->Data().Bit(NoteRec::ViewFlags, 1));
        EXPECT_EQ(got, c.otherSide) << c.pitches.size() << " " << c.stemDown;
    }
}

TEST(GraceGroup, GraceStemsFollowTheVoiceInMultiVoiceStaves) {
    ElementTree tree;
    tree.staff->AddNewVoice();
    auto* group = tree.Make<TQVVorschlag>(itGraceGroup);
    TQVNote* upper = AddNote(group, 35, 0, false);
    TQVNote* lower = AddNote(group, 30, 0, false);
    lower->Data().SetU8(NoteRec::VoiceCode, 0x01);
    lower->VoiceRef.VoiceIndex = 1;
    // The upper note starts with its stem down, so the first call has to turn it rather than just
    // leave it.
    upper->Data().SetBit(NoteRec::ViewFlags, NoteFlag::StemDown, true);

    group->SetGraceStems(0, upper->VoiceRef, 0);
    group->SetGraceStems(0, lower->VoiceRef, 0);
    EXPECT_TRUE(upper->IsStemUp(TQVViewStyle::vsComposition));
    EXPECT_TRUE(lower->IsStemUp(TQVViewStyle::vsComposition)); // one voice on the staff in this measure

    // Only with this flag set for the staff does the second voice get stems down. The upper note
    // is not passed again and must keep its direction.
    tree.measure->StaffFlags() = {0x01};
    group->SetGraceStems(0, lower->VoiceRef, 0);
    EXPECT_FALSE(lower->IsStemUp(TQVViewStyle::vsComposition));
    EXPECT_TRUE(upper->IsStemUp(TQVViewStyle::vsComposition));
}
