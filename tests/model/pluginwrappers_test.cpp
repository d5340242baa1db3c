// The plug-in wrappers of the score model: the interface shapes (called from
// C, as plug-ins call them), the field operations of the elements and the
// operations of the score, piece, part, staff and voice wrappers.
#include "model/pluginwrappers.h"

#include "model/bend.h"
#include "model/chord.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/midievent.h"
#include "model/oleobject.h"
#include "model/sound.h"
#include "model/text.h"
#include "model/undo.h"
#include "model/usersymbol.h"
#include "tests/model/elementtree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
// These repeat the definitions in the C source by hand. C linkage matches by name alone, so a
// changed parameter list has to be changed here too; the linker won't notice a difference.
size_t qvc_slot_count(const char* name);
const char* qvc_check_unknown(IQVUnknown* iface, const QVGUID* own, int isItem);
const char* qvc_note_fields(IQVNote* note, uint8_t* type);
const char* qvc_chord_offset(IQVChord* chord, uint32_t set, uint8_t* read);
const char* qvc_lyric_lines(IQVLyric* lyric);
}

namespace qvtest {
namespace {

// Maps the NULL of a passed check to an empty string, so that comparing with "" prints the failure
// text when a check did not hold.
std::string Checked(const char* failure) { return failure ? failure : ""; }

// The caller owns the result and must free it. The cast is needed because char16_t and the plug-in
// character type are distinct types of the same width.
QVBSTR Text(const std::u16string& text) {
    return QVSysAllocStringLen(reinterpret_cast<const QVOLECHAR*>(text.data()), uint32_t(text.size()));
}

// Takes over the string: it is converted first and then freed, so the caller must not use it
// again.
std::string Take(QVBSTR text) {
    std::string result = PluginTextToUtf8(text);
    QVSysFreeString(text);
    return result;
}

TEST(PluginInterfaces, EveryInterfaceHasItsSlotsInC) {
    // Three IUnknown slots, then the interface's own operations.
    const std::pair<const char*, size_t> own[] = {
        {"IQVProgram", 17}, {"IQVFileEditor", 1}, {"IQVScore", 20}, {"IQVSection", 6}, {"IQVSystem", 0},
        {"IQVWindow", 48},  {"IQVPart", 14},      {"IQVStaff", 8},  {"IQVVoice", 6},   {"IQVMeasure", 0},
        {"IQVItem", 1},     {"IQVNote", 23},      {"IQVPause", 11}, {"IQVChord", 13},  {"IQVVorschlag", 9},
        {"IQVLiga", 19},    {"IQVLyric", 9},      {"IQVMark", 9},   {"IQVBend", 7},    {"IQVFrame", 7},
        {"IQVEffect", 5},   {"IQVImage", 9},      {"IQVLine", 9},   {"IQVRectangle", 9}, {"IQVArc", 17},
        {"IQVText", 9},     {"IQVPageMark", 9},   {"IQVMIDIEvent", 3}, {"IQVSound", 3}, {"IQVOleObject", 9},
        {"IQVUserSymbol", 5}, {"IQVPlugin", 2},
    };
    // A misspelled name fails too, since the lookup answers 0 and the smallest expected count is
    // 3.
    for (const auto& [name, count] : own) EXPECT_EQ(qvc_slot_count(name), 3 + count) << name;
}

// One object of every wrapped model class, and what its wrapper answers.
struct EveryWrapper {
    // Must stay the first member: the initializers below take their parents from it.
    ElementTree tree;
    TQVNote* note = new TQVNote(tree.measure);
    TQVPause* rest = new TQVPause(tree.measure);
    TQVChord* chord = new TQVChord(tree.measure);
    TQVVorschlag* grace = new TQVVorschlag(tree.measure);
    // The slur, lyric, mark and effect hang on the note, so the note has to be declared before
    // them.
    TQVLiga* slur = new TQVLiga(note);
    TQVLyric* lyric = new TQVLyric(note);
    TQVMark* mark = new TQVMark(note);
    TQVBend* bend = new TQVBend(tree.measure);
    TQVFrame* frame = new TQVFrame(&tree.score);
    TQVEffect* effect = new TQVEffect(note);
    TQVImage* image = new TQVImage(&tree.score);
    TQVLine* line = new TQVLine(&tree.score);
    TQVRectangle* rectangle = new TQVRectangle(&tree.score);
    TQVArc* arc = new TQVArc(&tree.score);
    // Built for one purpose: it is a score item without an element interface, so it has no row in
    // the table.
    TQVPolyline* polyline = new TQVPolyline(&tree.score);
    TQVText* text = new TQVText(&tree.score);
    TQVPageMark* pageMark = new TQVPageMark(&tree.score);
    TQVMIDIEvent* midiEvent = new TQVMIDIEvent(tree.measure);
    TQVSound* sound = new TQVSound(tree.measure);
    TQVOleObject* ole = new TQVOleObject(&tree.score);
    // Held by value and built without a parent, unlike the elements above.
    TQVUserSymbol symbol;

    struct Row {
        const char* Name;
        void* Interface;
        const QVGUID* Iid;
        bool IsItem;
        // Null for the objects that are not elements; the test then skips the comparison with
        // GetPluginInterface.
        TQVItem* Item; // answers GetPluginInterface
    };
    // Each wrapper is asked through its concrete class, as the interface type depends on it. The
    // pointers are stored untyped so that one loop can handle them all.
    std::vector<Row> Rows() {
        TQVColumn* column = tree.piece->GetColumn(0);
        return {
            {"score", tree.score.PluginWrapper().Interface(), &IID_IQVScore, false, nullptr},
            {"section", tree.piece->PluginWrapper().Interface(), &IID_IQVSection, false, nullptr},
            {"system", column->PluginWrapper().Interface(), &IID_IQVSystem, false, nullptr},
            {"part", tree.part->PluginWrapper().Interface(), &IID_IQVPart, false, nullptr},
            {"staff", tree.staff->PluginWrapper().Interface(), &IID_IQVStaff, false, nullptr},
            {"voice", tree.voice->PluginWrapper().Interface(), &IID_IQVVoice, false, nullptr},
            {"measure", tree.measure->PluginWrapper().Interface(), &IID_IQVMeasure, false, nullptr},
            {"note", note->PluginWrapper().Interface(), &IID_IQVNote, true, note},
            {"rest", rest->PluginWrapper().Interface(), &IID_IQVPause, true, rest},
            {"chord", chord->PluginWrapper().Interface(), &IID_IQVChord, true, chord},
            {"grace", grace->PluginWrapper().Interface(), &IID_IQVVorschlag, true, grace},
            {"slur", slur->PluginWrapper().Interface(), &IID_IQVLiga, true, slur},
            {"lyric", lyric->PluginWrapper().Interface(), &IID_IQVLyric, true, lyric},
            {"mark", mark->PluginWrapper().Interface(), &IID_IQVMark, true, mark},
            {"bend", bend->PluginWrapper().Interface(), &IID_IQVBend, true, bend},
            {"frame", frame->PluginWrapper().Interface(), &IID_IQVFrame, true, frame},
            {"effect", effect->PluginWrapper().Interface(), &IID_IQVEffect, true, effect},
            {"image", image->PluginWrapper().Interface(), &IID_IQVImage, true, image},
            {"line", line->PluginWrapper().Interface(), &IID_IQVLine, true, line},
            {"rectangle", rectangle->PluginWrapper().Interface(), &IID_IQVRectangle, true, rectangle},
            {"arc", arc->PluginWrapper().Interface(), &IID_IQVArc, true, arc},
            {"text", text->PluginWrapper().Interface(), &IID_IQVText, true, text},
            {"page mark", pageMark->PluginWrapper().Interface(), &IID_IQVPageMark, true, pageMark},
            {"MIDI event", midiEvent->PluginWrapper().Interface(), &IID_IQVMIDIEvent, true, midiEvent},
            {"sound", sound->PluginWrapper().Interface(), &IID_IQVSound, true, sound},
            {"OLE object", ole->PluginWrapper().Interface(), &IID_IQVOleObject, true, ole},
            {"user symbol", symbol.PluginWrapper().Interface(), &IID_IQVUserSymbol, false, nullptr},
        };
    }
};

TEST(PluginInterfaces, EveryWrapperAnswersItsIdsFromCAndIsNotCounted) {
    EveryWrapper all;
    std::vector<const void*> seen;
    for (const auto& row : all.Rows()) {
        // The cast works because each interface table starts with the same three IUnknown slots.
        EXPECT_EQ(Checked(qvc_check_unknown(static_cast<IQVUnknown*>(row.Interface), row.Iid, row.IsItem)), "")
            << row.Name;
        if (row.Item) {
            // The element's general lookup must lead to the same pointer as its typed wrapper.
            EXPECT_EQ(row.Item->GetPluginInterface(), row.Interface) << row.Name;
        }
        // One wrapper per object.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), row.Interface), 0) << row.Name;
        seen.push_back(row.Interface);
    }
    // The containers and the polyline hand out no element interface.
    EXPECT_EQ(all.tree.measure->GetPluginInterface(), nullptr);
    EXPECT_EQ(all.tree.piece->GetColumn(0)->GetPluginInterface(), nullptr);
    EXPECT_EQ(all.polyline->GetPluginInterface(), nullptr);
}

TEST(PluginInterfaces, NoteFieldsKeepTheirNeighbourBits) {
    ElementTree tree;
    auto* note = new TQVNote(tree.measure);
    note->SetType(43);
    // Octave 5, step 2: the starting point the C check relies on.
    note->Data().SetU8(NoteRec::Pitch, 0x52);
    note->Data().SetU8(NoteRec::BeamFlags, 0x8D); // bit 7 and bits 0-3 set
    note->Data().SetU8(NoteRec::ViewFlags, 0xF0);
    uint8_t type = 0;
    // The C function changes the fields and checks what it reads back; the bytes compared below
    // show whether bits outside each field survived.
    ASSERT_EQ(Checked(qvc_note_fields(note->PluginWrapper().Interface(), &type)), "");
    EXPECT_EQ(type, 43);
    EXPECT_EQ(note->Data().U8(NoteRec::Pitch), 0x46);
    // The 3 beam lines go into bits 4 and 5, giving 0xBD. The bits set beforehand are all still
    // there.
    EXPECT_EQ(note->Data().U8(NoteRec::BeamFlags), 0x8D | 0x30);
    // Stem down set again by SetStemUp(false), chord bit set.
    EXPECT_EQ(note->Data().U8(NoteRec::ViewFlags), 0xF0 | 0x04 | 0x01);
    // Staff 1 in the high half and voice 2 in the low half.
    EXPECT_EQ(note->Data().U8(NoteRec::VoiceCode), 0x12);
}

TEST(PluginInterfaces, ChordOffsetIsSetWholeAndReadAsItsLowByte) {
    ElementTree tree;
    auto* chord = new TQVChord(tree.measure);
    // Stored directly as a signed 16-bit value, so that the getter meets a negative offset first.
    chord->Data().SetI16(4, -8);
    uint8_t read = 0;
    IQVChord* iface = chord->PluginWrapper().Interface();
    ASSERT_EQ(iface->lpVtbl->GetOffsetX(iface, &read), QV_S_OK);
    // -8 is 0xFFF8 in 16 bits, and its low byte 0xF8 reads as 248.
    EXPECT_EQ(read, 248);
    ASSERT_EQ(Checked(qvc_chord_offset(iface, 200, &read)), "");
    EXPECT_EQ(read, 200);
    // 200 doesn't fit a signed byte. Finding 200 in the record, and not -56, shows that the setter
    // writes the whole 16-bit field.
    EXPECT_EQ(chord->Data().I16(4), 200);
}

TEST(PluginInterfaces, LyricLinesGrowToTheIndexAndClampAtAThousand) {
    ElementTree tree;
    auto* note = new TQVNote(tree.measure);
    auto* lyric = new TQVLyric(note);
    ASSERT_EQ(Checked(qvc_lyric_lines(lyric->PluginWrapper().Interface())), "");
    ASSERT_EQ(lyric->Lines.size(), 1001u);
    // The UTF-16 unit 0xE4 arrives as the two UTF-8 bytes C3 A4.
    EXPECT_EQ(lyric->Lines[3], "l\xC3\xA4");
    EXPECT_EQ(lyric->Lines[0], "");
    EXPECT_EQ(lyric->Lines[1000], "z");
}

TEST(PluginInterfaces, ElementChangesAreNotedOnlyDuringARun) {
    ElementTree tree;
    auto* text = new TQVText(&tree.score);
    IQVText* iface = text->PluginWrapper().Interface();
    // Building the tree may already have marked the score, so the flag is cleared and the undo
    // count taken before the first change.
    tree.score.SetModified(false);
    const int undoCount = tree.score.GetUndoCount();

    // Outside a run the value is written all the same, but no score is noted for it.
    iface->lpVtbl->SetX(iface, 40);
    EXPECT_EQ(text->Data().U16(0), 40);
    BeginPluginRun();
    // Also shows that the change made before the run is not carried into it.
    EXPECT_TRUE(EndPluginRun().empty()); // nothing changed in this run

    BeginPluginRun();
    iface->lpVtbl->SetY(iface, 7);
    // Ending the run hands over the set of changed scores and closes the run, as the last check
    // confirms.
    const std::set<TQVScore*> changed = EndPluginRun();
    EXPECT_EQ(changed, std::set<TQVScore*>{&tree.score});
    // The change itself leaves the score as it was.
    EXPECT_FALSE(tree.score.Modified());
    EXPECT_EQ(tree.score.GetUndoCount(), undoCount);
    EXPECT_FALSE(PluginRunActive());
}

TEST(PluginInterfaces, ScoreOperations) {
    ElementTree tree;
    IQVScore* score = tree.score.PluginWrapper().Interface();
    // Neither 0 nor 1, so the check below fails if the call doesn't write its answer.
    uint8_t flag = 7;
    ASSERT_EQ(score->lpVtbl->CanUndo(score, &flag), QV_S_OK);
    EXPECT_EQ(flag, 0);
    // Opening an undo step is enough to make CanUndo answer 1; no note has to be inserted.
    ASSERT_NE(tree.score.BeginUndo(UndoKind::InsertNote), nullptr);
    score->lpVtbl->CanUndo(score, &flag);
    EXPECT_EQ(flag, 1);
    // Taking back the one step makes it available to redo.
    score->lpVtbl->Undo(score, 1);
    score->lpVtbl->CanRedo(score, &flag);
    EXPECT_EQ(flag, 1);

    // Score-level items: a polyline and an index past the end give nil.
    new TQVText(&tree.score);
    new TQVPolyline(&tree.score);
    int32_t count = 0;
    score->lpVtbl->GetItemCount(score, &count);
    ASSERT_EQ(count, 2);
    IQVItem* item = nullptr;
    score->lpVtbl->GetItem(score, 0, &item);
    uint8_t type = 0;
    // Must stop the test on failure, because the next call goes through this pointer.
    ASSERT_NE(item, nullptr);
    item->lpVtbl->GetType(item, &type);
    EXPECT_EQ(type, tree.score.GetItem(0)->ItemType());
    // Index 1 is the polyline, 2 is past the end and -1 before the start. None of them is an
    // error: the call succeeds and returns nil.
    for (int index : {1, 2, -1}) {
        // A non-null marker, renewed in each round, so that nil can only come from the call
        // itself.
        item = reinterpret_cast<IQVItem*>(1);
        EXPECT_EQ(score->lpVtbl->GetItem(score, index, &item), QV_S_OK);
        EXPECT_EQ(item, nullptr) << index;
    }
    // Only a missing out pointer is an error, even though item 0 exists.
    EXPECT_EQ(score->lpVtbl->GetItem(score, 0, nullptr), QV_E_POINTER);

    // The reserved operations touch none of their pointers' targets but the
    // out pointers, which get nil.
    void* out = &count;
    // out starts with a valid address, so nil afterwards proves that the call cleared it.
    EXPECT_EQ(score->lpVtbl->Reserved5(score, &out), QV_S_OK);
    EXPECT_EQ(out, nullptr);
    // Address 1 can't be read. The call succeeds only if it leaves that pointer alone.
    EXPECT_EQ(score->lpVtbl->Reserved19(score, 1, 2, 3, reinterpret_cast<const uint8_t*>(1), 5, 6, 7), QV_S_OK);
    EXPECT_EQ(score->lpVtbl->Reserved20(score, 1, nullptr, 3), QV_S_OK);
}

TEST(PluginInterfaces, SaveAndLoadFailuresComeBackAsEFailWithTheirText) {
    ElementTree tree;
    IQVScore* score = tree.score.PluginWrapper().Interface();
    // Clears any earlier message, so the text found below belongs to this save.
    ClearPluginError();
    QVBSTR name = Text(u"/nonexistent-folder/x.sfd");
    // The folder doesn't exist, so the file can't be created. The failure must come back as a
    // result code, since a C caller can't catch a C++ exception.
    EXPECT_EQ(score->lpVtbl->SaveToFile(score, name), QV_E_FAIL);
    EXPECT_FALSE(PluginErrorText().empty());
    QVSysFreeString(name);
}

TEST(PluginInterfaces, SectionNameTempoAndParts) {
    ElementTree tree;
    IQVSection* section = tree.piece->PluginWrapper().Interface();
    int changes = 0;
    // Counts the score's change events. Only the difference across the second SetName matters, not
    // how many events the first one raised.
    tree.score.OnChanged = [&](TQVObject*) { ++changes; };
    QVBSTR name = Text(u"Allegro \u00e9");
    section->lpVtbl->SetName(section, name);
    const int afterFirst = changes;
    section->lpVtbl->SetName(section, name); // the same name: no event
    QVSysFreeString(name);
    EXPECT_EQ(tree.piece->Name(), "Allegro \xC3\xA9");
    EXPECT_EQ(changes, afterFirst);
    // The out value is a marker and no real string: GetName has to overwrite it without trying to
    // free it.
    QVBSTR out = reinterpret_cast<QVBSTR>(1);
    section->lpVtbl->GetName(section, &out);
    EXPECT_EQ(Take(out), "Allegro \xC3\xA9");

    // Only the low 16 bits count: 0x10078 is stored as 0x78, which is 120.
    section->lpVtbl->SetTempo(section, 0x10000 + 120);
    uint16_t tempo = 0;
    section->lpVtbl->GetTempo(section, &tempo);
    EXPECT_EQ(tempo, 120);

    int32_t parts = 0;
    section->lpVtbl->GetPartCount(section, &parts);
    EXPECT_EQ(parts, 1);
    IQVPart* part = nullptr;
    section->lpVtbl->GetPart(section, 0, &part);
    EXPECT_EQ(part, tree.part->PluginWrapper().Interface());
    // part still holds the interface from the call before, so nil shows that an index past the end
    // clears it.
    section->lpVtbl->GetPart(section, 1, &part);
    EXPECT_EQ(part, nullptr);
}

TEST(PluginInterfaces, PartComponentNameRefusesAnInvalidIdentifier) {
    ElementTree tree;
    IQVPart* part = tree.part->PluginWrapper().Interface();
    ClearPluginError();
    // The rows run in order on one part, and Kept is the name after each call. A refused name
    // leaves the previous one, which is why "1a" and "a b" still show "Violin_1". An empty name is
    // accepted and clears it.
    const struct {
        std::u16string Name;
        QVHRESULT Result;
        std::string Kept;
    } cases[] = {
        {u"Violin_1", QV_S_OK, "Violin_1"},
        {u"1a", QV_E_FAIL, "Violin_1"},
        {u"a b", QV_E_FAIL, "Violin_1"},
        {u"_x9", QV_S_OK, "_x9"},
        {u"", QV_S_OK, ""},
    };
    for (const auto& c : cases) {
        QVBSTR name = Text(c.Name);
        EXPECT_EQ(part->lpVtbl->SetName(part, name), c.Result);
        QVSysFreeString(name);
        QVBSTR out = nullptr;
        part->lpVtbl->GetName(part, &out);
        EXPECT_EQ(Take(out), c.Kept);
    }
    QVBSTR bad = Text(u"1a");
    part->lpVtbl->SetName(part, bad);
    QVSysFreeString(bad);
    // The message has two single quotes on each side of the name, not one double quote.
    EXPECT_EQ(PluginErrorText(), "''1a'' is not a valid component name");
    // The component name is the part's run-time name only.
    EXPECT_EQ(tree.part->Name(), "");
}

TEST(PluginInterfaces, PartStaffAndVoicePlaybackSettings) {
    ElementTree tree;
    IQVPart* part = tree.part->PluginWrapper().Interface();
    part->lpVtbl->SetChannel(part, 20);
    uint8_t byte = 0;
    part->lpVtbl->GetChannel(part, &byte);
    // A channel above the range is held at 15, not wrapped: 20 would otherwise become 4.
    EXPECT_EQ(byte, 15);
    // Any nonzero value mutes, and the flag reads back as -1.
    part->lpVtbl->SetMute(part, 2);
    int32_t flag = 0;
    part->lpVtbl->GetMute(part, &flag);
    EXPECT_EQ(flag, -1);
    IQVStaff* staff = nullptr;
    // An index below zero is answered with nil, just like one past the end.
    part->lpVtbl->GetStaff(part, -1, &staff);
    EXPECT_EQ(staff, nullptr);
    part->lpVtbl->GetStaff(part, 0, &staff);
    // The pointer is used for the calls below, so a wrong one has to stop the test here.
    ASSERT_EQ(staff, tree.staff->PluginWrapper().Interface());

    int32_t lines = 0;
    double scale = 0;
    staff->lpVtbl->GetLineCount(staff, &lines);
    staff->lpVtbl->GetScale(staff, &scale);
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(scale, 100.0);
    IQVVoice* voice = nullptr;
    staff->lpVtbl->GetVoice(staff, 0, &voice);
    ASSERT_EQ(voice, tree.voice->PluginWrapper().Interface());
    // 0x1FF is cut to its low byte, 255. That value means the voice has no timbre of its own, as
    // HasOwnTimbre confirms.
    voice->lpVtbl->SetTimbre(voice, 0x100 + 255);
    voice->lpVtbl->GetTimbre(voice, &byte);
    EXPECT_EQ(byte, 255);
    EXPECT_FALSE(tree.voice->HasOwnTimbre());
}

TEST(PluginInterfaces, TextsCrossAsLengthPrefixedUtf16) {
    const std::string utf8 = "a\xC3\xA4\xF0\x9D\x84\x9E"; // a, a-umlaut, G clef (a surrogate pair)
    QVBSTR text = NewPluginText(utf8);
    ASSERT_NE(text, nullptr);
    // The length is in UTF-16 units: one for a, one for the umlaut and two for the clef, although
    // the UTF-8 text has seven bytes.
    EXPECT_EQ(QVSysStringLen(text), 4u);
    // The 32-bit word in front of the text holds the length in bytes: 4 units make 8, with the
    // closing zero not counted.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(text)[-1], 8u);
    EXPECT_EQ(text[4], 0);
    EXPECT_EQ(Take(text), utf8);
    // A null string is a valid empty text.
    EXPECT_EQ(PluginTextToUtf8(nullptr), "");
    // The length counts, not a zero inside.
    const char16_t units[] = {u'x', 0, u'y'};
    QVBSTR inner = QVSysAllocStringLen(reinterpret_cast<const QVOLECHAR*>(units), 3);
    // The length is passed explicitly, since a std::string built from the plain literal would end
    // at the zero and hold only "x".
    EXPECT_EQ(Take(inner), std::string("x\0y", 3));
}

} // namespace
} // namespace qvtest
