// The note tool: which tool the pressed buttons give the score windows, how
// each window's prototype element is filled, and the entry codes note entry
// reads from the palette.
#include "editor/palettes/notetool.h"

#include "tests/document/entryfakes.h"
#include "tests/palettes/notesfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/notetoolhost.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/paletteupdown.h"
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/rest.h"
#include "model/score.h"
#include "playback/catalogs/tones.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qv::TQVNoteTool;
using qv::TQVNoteToolState;

// A palette snapshot with the given buttons down (and, when listed, hidden).
struct TPressed {
    // The transparent comparator lets the callbacks look up a string_view without building a
    // string for it.
    std::set<std::string, std::less<>> Down;
    // Names in this set are reported as not visible. It starts empty, so a button counts as
    // visible unless a case adds it.
    std::set<std::string, std::less<>> Hidden;
    TQVNoteToolState State;

    explicit TPressed(std::initializer_list<const char*> down = {}) {
        for (const char* name : down) Down.insert(name);
        // Both callbacks look into the sets when they are called, so a name added to Down or
        // Hidden after construction still takes effect.
        State.Down = [this](std::string_view name) { return Down.count(name) > 0; };
        State.Visible = [this](std::string_view name) { return Hidden.count(name) == 0; };
    }
    // The callbacks hold this object's address. A copy would go on asking the sets of the original
    // and dangle once that is gone, so copying is forbidden, and with it the implicit move.
    TPressed(const TPressed&) = delete;
};

// Turns a tool into one short string so that a table row can state its whole expectation: the
// cursor's name, or the element kind and whether the cursor is left alone.
std::string NoteToolDescribe(const TQVNoteTool& tool) {
    switch (tool.Tool) {
    case TQVNoteTool::ntNone: return "none";
    case TQVNoteTool::ntUnchanged: return "unchanged";
    case TQVNoteTool::ntCursor: return "cursor " + tool.Cursor;
    case TQVNoteTool::ntItem: return "kind " + std::to_string(tool.Kind) + (tool.ResetCursor ? "" : " keep cursor");
    }
    // Reached only by a value outside the four enumerators; the empty string matches no
    // expectation in the table.
    return {};
}

// Rows with several buttons pin down which one wins. CBEraseNotes beats a note value, CBTreole
// beats an accidental, CBSlide beats a tie, and CBVorschlag with CBPause4 gives the rest kind 21.
TEST(NoteToolTest, PressedButtonsChooseCursorOrKind) {
    struct Case {
        // An initializer_list only points at its elements. They live as long as the table because
        // the rows are built in place in a named array; a row copied somewhere longer-lived would
        // dangle.
        std::initializer_list<const char*> Down;
        // Changes the default state before the tool is chosen. An empty function keeps the
        // defaults, which the table shows as accolade 1, tie kind 0 and head style 1.
        std::function<void(TQVNoteToolState&)> Fields;
        const char* Expected;
    };
    const Case cases[] = {
        {{}, nullptr, "none"},
        {{"CBPointNotes"}, nullptr, "none"},
        {{"CBChord"}, nullptr, "none"},
        {{"CBMultiplySymbols"}, nullptr, "none"},
        {{"CBCreschendolBeam"}, nullptr, "none"},
        {{"CBEraseNotes", "CBNote4"}, nullptr, "cursor ERASE"},
        {{"CBInserted"}, nullptr, "cursor INSERTED"},
        {{"CBAccolade"}, nullptr, "cursor ACCOLADE1"},
        {{"CBAccolade"}, [](TQVNoteToolState& s) { s.Accolade = 0; }, "cursor ACCOLADE"},
        {{"CBClef"}, nullptr, "kind 2"},
        {{"CBTone"}, nullptr, "kind 3"},
        {{"CBSize"}, nullptr, "kind 4"},
        {{"CBTempo"}, nullptr, "cursor TEMPO1"},
        {{"CBBluse"}, nullptr, "cursor BLUSE"},
        // Grace notes: a note only with one of the eight note values.
        {{"CBVorschlag", "CBPause4"}, nullptr, "kind 21"},
        {{"CBVorschlag", "CBWholeNote"}, nullptr, "kind 21"},
        {{"CBVorschlag", "CBNote8"}, nullptr, "kind 20"},
        {{"CBVorschlag"}, nullptr, "kind 21"},
        {{"CBRepeatBar"}, nullptr, "cursor REPEATMEASURE"},
        {{"CBRepeatNote"}, nullptr, "cursor REPEATNOTE"},
        {{"CBWholeNote", "CBDot"}, nullptr, "cursor WHOLENOTE"},
        {{"CBNote128", "CBStaccato"}, nullptr, "kind 20"},
        {{"CBAuxiliaryNote"}, nullptr, "kind 20"},
        {{"CBMeasurePause"}, nullptr, "cursor MEASUREPAUSE"},
        {{"CBPause32", "CBDot"}, nullptr, "kind 21"},
        {{"CBTreole", "CBDiesis"}, nullptr, "cursor TREOLE"},
        {{"CBBecarreDiesis"}, nullptr, "kind 50"},
        {{"CBMicrotone"}, nullptr, "kind 50"},
        {{"CBDot", "CBStaccato"}, nullptr, "kind 45"},
        {{"CBStaccato"}, nullptr, "kind 141"},
        {{"CBPortamento"}, nullptr, "kind 142"},
        {{"CBAccentRight"}, nullptr, "kind 117"},
        {{"CBTenuto"}, nullptr, "kind 117"},
        {{"CBWedgePressurePercussive2"}, nullptr, "kind 117"},
        {{"CBFlajoletNote"}, nullptr, "kind 46"},
        {{"CBOpenHat"}, nullptr, "kind 131"},
        {{"CBHalfOpenHat"}, nullptr, "kind 132"},
        {{"CBStopped"}, nullptr, "kind 135"},
        {{"CBHandDown"}, nullptr, "kind 149"},
        {{"CBGlissando"}, nullptr, "kind 70"},
        {{"CBGlissandoDown"}, nullptr, "kind 70"},
        {{"CBFallDown"}, nullptr, "kind 71"},
        {{"CBLift"}, nullptr, "kind 72"},
        {{"CBTremolo"}, nullptr, "kind 143"},
        {{"CBSlide", "CBLigaUp"}, nullptr, "cursor SLIDE"},
        {{"CBLyric"}, nullptr, "kind 33 keep cursor"},
        // Ties and slurs count only in the visible pair of the kind.
        {{"CBLigaUp1"}, [](TQVNoteToolState& s) { s.LigaKind = 1; }, "cursor LIGAUP"},
        {{"CBLigaDown1"}, [](TQVNoteToolState& s) { s.LigaKind = 1; }, "cursor LIGAUP"},
        {{"CBLigaUp"}, nullptr, "cursor LIGADOWN"},
        {{"CBLigaDown2"}, [](TQVNoteToolState& s) { s.LigaKind = 2; }, "cursor LIGADOWN"},
        {{"CBLigaUp1"}, nullptr, "none"},
        {{"CBLigaUp"}, [](TQVNoteToolState& s) { s.LigaKind = 1; }, "none"},
        {{"CBHeadStyle"}, nullptr, "cursor SMALLNOTE"},
        {{"CBHeadStyle"}, [](TQVNoteToolState& s) { s.HeadStyle = 2; }, "cursor BLANKNOTE"},
        {{"CBHeadStyle"}, [](TQVNoteToolState& s) { s.HeadStyle = 3; }, "cursor FLAZHOLETNOTE"},
        {{"CBHeadStyle", "CBDrumNote"}, [](TQVNoteToolState& s) { s.HeadStyle = 4; }, "cursor RHYTHMICNOTE"},
        {{"CBHeadStyle"}, [](TQVNoteToolState& s) { s.HeadStyle = 0; }, "unchanged"},
        {{"CBHeadStyle"}, [](TQVNoteToolState& s) { s.HeadStyle = 5; }, "unchanged"},
        {{"CBDrumNote"}, nullptr, "cursor DRUMNOTE"},
        {{"CBDrumName"}, nullptr, "cursor DRUMNAME"},
        {{"CBBracketStyle"}, nullptr, "kind 79"},
    };
    // A fresh snapshot for each row keeps buttons and fields of one case from leaking into the
    // next.
    for (const Case& c : cases) {
        TPressed pressed(c.Down);
        if (c.Fields) c.Fields(pressed.State);
        // The failure label lists the pressed buttons in the set's sorted order, not in the order
        // of the row.
        std::string down;
        for (const std::string& name : pressed.Down) down += name + " ";
        EXPECT_EQ(NoteToolDescribe(qv::ChooseNoteTool(pressed.State)), c.Expected) << down;
    }
}

// Every cursor the tool table names has its picture among the program's
// cursors, with its hot spot inside.
TEST(NoteToolTest, EveryCursorHasItsPicture) {
    struct Case {
        std::initializer_list<const char*> Down;
        // The three fields that choose between cursors of one button, set for each row so that no
        // row depends on the defaults.
        int Accolade, LigaKind, HeadStyle;
    };
    const Case cases[] = {
        {{"CBEraseNotes"}, 1, 0, 1}, {{"CBInserted"}, 1, 0, 1},   {{"CBAccolade"}, 1, 0, 1},
        {{"CBAccolade"}, 0, 0, 1},   {{"CBTempo"}, 1, 0, 1},      {{"CBBluse"}, 1, 0, 1},
        {{"CBRepeatBar"}, 1, 0, 1},  {{"CBRepeatNote"}, 1, 0, 1}, {{"CBWholeNote"}, 1, 0, 1},
        {{"CBMeasurePause"}, 1, 0, 1}, {{"CBTreole"}, 1, 0, 1},   {{"CBSlide"}, 1, 0, 1},
        {{"CBLigaUp1"}, 1, 1, 1},    {{"CBLigaDown"}, 1, 0, 1},   {{"CBHeadStyle"}, 1, 0, 1},
        {{"CBHeadStyle"}, 1, 0, 2},  {{"CBHeadStyle"}, 1, 0, 3},  {{"CBHeadStyle"}, 1, 0, 4},
        {{"CBDrumNote"}, 1, 0, 1},   {{"CBDrumName"}, 1, 0, 1},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        TPressed pressed(c.Down);
        pressed.State.Accolade = c.Accolade;
        pressed.State.LigaKind = c.LigaKind;
        pressed.State.HeadStyle = c.HeadStyle;
        const TQVNoteTool tool = qv::ChooseNoteTool(pressed.State);
        // The cursor name is collected only from a cursor tool; another kind of tool ends the test
        // here, before its name could enter the set.
        ASSERT_EQ(tool.Tool, TQVNoteTool::ntCursor) << *c.Down.begin();
        names.insert(tool.Cursor);
    }
    // The table has twenty rows, so twenty distinct names also prove that no two rows share a
    // cursor.
    EXPECT_EQ(names.size(), 20u);
    for (const std::string& name : names) {
        const QImage image(QString::fromStdString(std::string(QV_SOURCE_DIR "/editor/shell/cursors/") + name + ".png"));
        // Without a picture the size, text and pixel checks below would be meaningless, so a
        // missing file stops the test and names the cursor.
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(32, 32)) << name;
        // toInt returns 0 when the text is absent, and 0 lies within the picture. Only these flags
        // tell a missing hot spot from one at the edge.
        bool okX = false, okY = false;
        const int x = image.text("HotX").toInt(&okX), y = image.text("HotY").toInt(&okY);
        EXPECT_TRUE(okX && okY && x >= 0 && x < 32 && y >= 0 && y < 32) << name;
        // The hot spot must also lie on a pixel that is drawn, not on the transparent ground.
        EXPECT_EQ(qAlpha(image.pixel(x, y)) > 0, true) << name;
    }
}

// --- the initialiser ---------------------------------------------------------------------

std::unique_ptr<qv::TQVItem> Prototype(uint8_t kind, const TQVNoteToolState& state,
                                       const qv::TQVNoteToolContext& context = {}) {
    // The item is made without an owner, so the unique_ptr is what frees it. With the default
    // context the initialiser has no score, no key catalog and no lyric presentation.
    std::unique_ptr<qv::TQVItem> item(qv::CreateItem(kind, nullptr));
    qv::InitNoteToolItem(state, context, item.get());
    return item;
}

// The attached children as "type:value:word" in order.
template <class T>
std::vector<std::string> Children(const T& owner) {
    // A mark gives three numbers, as in 45:0:2. A TQVLiga gives its type and flags, as in 30:2,
    // and a child of another class gives its type alone.
    std::vector<std::string> result;
    for (int i = 0; i < owner.GetChildCount(); ++i) {
        const qv::TQVItem* child = owner.GetChild(i);
        std::string text = std::to_string(child->ItemType());
        if (const auto* mark = dynamic_cast<const qv::TQVMark*>(child))
            text += ":" + std::to_string(mark->Value()) + ":" + std::to_string(mark->ValueWord());
        else if (dynamic_cast<const qv::TQVLiga*>(child))
            text += ":" + std::to_string(child->Data().U8(qv::LigaRec::Flags));
        result.push_back(text);
    }
    return result;
}

using Strings = std::vector<std::string>;

// Note values halve from button to button: CBNote2 is 256, CBNote4 128, CBNote8 64, CBNote16 32
// and CBNote128 4. CBWholeNote stands apart with 1024.
TEST(NoteToolTest, NotePrototypeTakesValueMarksAndFlags) {
    struct Case {
        std::initializer_list<const char*> Down;
        std::function<void(TQVNoteToolState&)> Fields;
        // Beam holds bits 2 to 6 of the beam flags. The flags beyond the first are counted from
        // bit 4, the bracket style plus one from bit 2. A sixteenth with style 1 gives 16 + 8 =
        // 24, an eighth with style 2 gives 0 + 12.
        int Duration, Head, Beam;
        // The request starts from 1 for a grace note, with the grace options as further bits; an
        // ordinary note has 0.
        uint8_t Grace;
        Strings Marks;
    };
    // The marks are compared in the order they are attached, so changing the order in the
    // initialiser breaks rows that press several buttons.
    const Case cases[] = {
        {{"CBNote4"}, nullptr, 128, 0, 0, 0, {}},
        {{"CBWholeNote"}, nullptr, 1024, 0, 0, 0, {}},
        // The short values carry their flags beyond the first; brackets
        // join them in bits 2 and 3.
        {{"CBNote16", "CBBracketStyle"}, [](TQVNoteToolState& s) { s.BracketStyle = 1; }, 32, 0, 24, 0, {}},
        {{"CBNote128"}, nullptr, 4, 0, 64, 0, {}},
        {{"CBNote8", "CBBracketStyle"}, [](TQVNoteToolState& s) { s.BracketStyle = 2; }, 64, 0, 12, 0, {}},
        // Drum head, overridden by the head style.
        {{"CBNote4", "CBDrumNote"}, [](TQVNoteToolState& s) { s.DrumStyle = 3; }, 128, 8, 0, 0, {}},
        {{"CBNote4", "CBDrumNote", "CBHeadStyle"}, [](TQVNoteToolState& s) { s.HeadStyle = 2; }, 128, 2, 0, 0, {}},
        // Accidental, dots, tremolo, tie of the palette's kind, then the
        // first articulation and the lines.
        {{"CBNote2", "CBDoubleDiesis", "CBDot", "CBTremolo", "CBLigaUp2", "CBTenutoWedge1", "CBFallDown"},
         [](TQVNoteToolState& s) {
             // Dots and tremolo keep their count in the mark's word, giving 45:0:2 and 143:0:3,
             // whereas the tie keeps its kind in its flags, giving 30:2.
             s.Dot = 2;
             s.Tremolo = 3;
             s.LigaKind = 2;
         },
         256, 0, 0, 0, {"50:3:0", "45:0:2", "143:0:3", "30:2", "117:20:0", "71:1:0"}},
        {{"CBNote4", "CBMicrotone", "CBTreole", "CBSlide", "CBStopped", "CBHandDown", "CBGlissando", "CBLift"},
         [](TQVNoteToolState& s) {
             // A microtone's code becomes the accidental's value, 50:134:0. CBTreole and CBSlide,
             // cursor tools when pressed without a note value, are attached here as children 85
             // and 29.
             s.MicroTone = 134;
             s.Treole = 5;
         },
         128, 0, 0, 0, {"50:134:0", "85:5:0", "29:0:0", "135:0:0", "149:1:0", "72:0:0", "70:0:0"}},
        // The naturals attach nothing to a note.
        {{"CBNote4", "CBBecarre", "CBAccentus"}, nullptr, 128, 0, 0, 0, {"117:8:0"}},
        {{"CBNote4", "CBPortamento"}, nullptr, 128, 0, 0, 0, {"142:0:0"}},
        // A grace note takes the grace options instead of an articulation.
        {{"CBNote8", "CBVorschlag", "CBStaccato"}, nullptr, 64, 0, 0, 1 | 4 | 8, {}},
        {{"CBNote8", "CBVorschlag"},
         [](TQVNoteToolState& s) {
             // With the three options off only 1 and 2 remain; the defaults in the row above give
             // 1, 4 and 8.
             s.VorschlagBefore = false;
             s.VorschlagShort = false;
             s.VorschlagLiga = false;
         },
         64, 0, 0, 1 | 2, {}},
    };
    for (const Case& c : cases) {
        TPressed pressed(c.Down);
        if (c.Fields) c.Fields(pressed.State);
        auto item = Prototype(qv::itNote, pressed.State);
        // The cast to a reference throws if the item is not a note, so a wrong class fails the
        // test instead of being read as one.
        auto& note = dynamic_cast<qv::TQVNote&>(*item);
        // The label gives the first button and the number pressed; begin may be read because no
        // row of this table is empty.
        const std::string label = *c.Down.begin() + std::string(" ... ") + std::to_string(c.Down.size());
        EXPECT_EQ(note.Duration(), c.Duration) << label;
        // Length equals the plain duration even in the row with two dots: at this stage the dots
        // are only a child mark and do not lengthen the note.
        EXPECT_EQ(note.Length(), c.Duration) << label;
        EXPECT_EQ(note.Data().U8(qv::NoteRec::HeadStyle), c.Head) << label;
        // The mask keeps bits 2 to 6, where brackets and extra flags go, and leaves the other bits
        // out of the comparison.
        EXPECT_EQ(note.Data().U8(qv::NoteRec::BeamFlags) & 0x7C, c.Beam) << label;
        EXPECT_EQ(note.FGraceRequest, c.Grace) << label;
        EXPECT_EQ(Children(note), c.Marks) << label;
        EXPECT_EQ(note.FFixedLine, 0) << label;
    }
}

// CBChord is no note value, so the initialiser must not write a duration. The 256 set beforehand
// would be lost if it fell back to a default.
TEST(NoteToolTest, NoButtonKeepsTheNotesOwnValue) {
    TPressed pressed({"CBChord"});
    std::unique_ptr<qv::TQVItem> item(qv::CreateItem(qv::itNote, nullptr));
    item->Data().SetU16(qv::NoteRec::Duration, 256);
    qv::InitNoteToolItem(pressed.State, {}, item.get());
    EXPECT_EQ(dynamic_cast<qv::TQVNote&>(*item).Duration(), 256);
    // A nil item is ignored.
    qv::InitNoteToolItem(pressed.State, {}, nullptr);
}

// The score gives the stem length and the drum map the drum-name tool reads.
TEST(NoteToolTest, ScoreGivesStemLengthAndDrumLine) {
    qv::TQVScore score;
    // A length of 40 is set so that the stem check below can recognise a value that came from this
    // score.
    score.SetStemLength(40);
    score.SetDrumMapEntry(38, "Snare Drum", true, 65, 2);
    score.SetDrumMapEntry(42, "Closed Hi-Hat", true, 70, 255);
    qv::TQVNoteToolContext context;
    // The context holds a plain pointer, so the score has to outlive the prototypes built with it;
    // it is declared first and destroyed last.
    context.Score = &score;

    TPressed plain({"CBNote4"});
    auto item = Prototype(qv::itNote, plain.State, context);
    auto& note = dynamic_cast<qv::TQVNote&>(*item);
    EXPECT_EQ(note.GetStemLength(score.ViewStyle()), 40);

    struct Case {
        const char* Name;
        int Line, Head;
    };
    // Names match without case; a name not in the map leaves the note.
    for (const Case& c : {Case{"snare drum", 42, 7}, Case{"Closed Hi-Hat", 47, 255}, Case{"Cowbell", 0, 0}}) {
        TPressed pressed({"CBNote4", "CBDrumName", "CBAccentTop"});
        pressed.State.DrumName = c.Name;
        auto drum = Prototype(qv::itNote, pressed.State, context);
        auto& drumNote = dynamic_cast<qv::TQVNote&>(*drum);
        EXPECT_EQ(drumNote.FFixedLine, c.Line) << c.Name;
        EXPECT_EQ(drumNote.Data().U8(qv::NoteRec::HeadStyle), c.Head) << c.Name;
        // The drum name comes before the articulations.
        EXPECT_EQ(drumNote.GetChildCount(), 0) << c.Name;
    }
    // Without an active document the drum name and stem length are skipped.
    TPressed pressed({"CBNote4", "CBDrumName"});
    pressed.State.DrumName = "Snare Drum";
    // Prototype gets no context here, so the same drum name that was found above has no map to be
    // looked up in.
    auto alone = Prototype(qv::itNote, pressed.State);
    EXPECT_EQ(dynamic_cast<qv::TQVNote&>(*alone).FFixedLine, 0);
}

TEST(NoteToolTest, RestPrototypeTakesValueDotsAndGraceOptions) {
    // CBPause4 gives a rest the same 128 that CBNote4 gives a note, and the grace button leaves
    // that value alone.
    TPressed pressed({"CBVorschlag", "CBPause4", "CBDot"});
    pressed.State.Dot = 1;
    pressed.State.VorschlagShort = false;
    auto item = Prototype(qv::itRest, pressed.State);
    auto& rest = dynamic_cast<qv::TQVPause&>(*item);
    EXPECT_EQ(rest.Data().U16(qv::RestRec::Duration), 128);
    // As with notes, the dot becomes a child and does not add to the length.
    EXPECT_EQ(rest.Length(), 128);
    // Switching VorschlagShort off leaves out the 4; 1 and 8 remain.
    EXPECT_EQ(rest.FGraceRequest, 1 | 8);
    EXPECT_EQ(Children(rest), Strings{"45:0:1"});
}

TEST(NoteToolTest, KeySignatureFromCodeOrUserKey) {
    qv::TQVTones tones;
    // Refills the catalog with the given number of entries. Clearing first keeps entry numbers
    // starting at 0 on each call.
    auto catalog = [&](int count) {
        tones.Clear();
        for (int i = 0; i < count; ++i) {
            qv::TQVToneDescription* tone = tones.Add();
            // Byte b of entry i is i * 16 + b, so a word read back tells which entry and which
            // place it came from.
            for (size_t b = 0; b < tone->Data.size(); ++b) tone->Data[b] = static_cast<uint8_t>(i * 16 + b);
        }
    };
    qv::TQVNoteToolContext context;
    context.Tones = &tones;
    TPressed pressed({"CBTone"});
    // Codes from 20 up point into the catalog: 25 asks for entry 5, which exists only once the
    // catalog holds at least six.
    pressed.State.Tone = 25;

    catalog(3);
    auto item = Prototype(qv::itKeySignature, pressed.State, context);
    auto& three = dynamic_cast<qv::TQVMark&>(*item);
    // With three entries there is no entry 5. The code is kept as it is and the seven words of the
    // block stay zero.
    EXPECT_EQ(three.Value(), 25);
    EXPECT_EQ(three.ExtraBlock(), std::vector<uint16_t>(7, 0));

    catalog(6);
    // Assigning to item destroys the first mark, so the reference named three must not be used
    // from here on.
    item = Prototype(qv::itKeySignature, pressed.State, context);
    auto& six = dynamic_cast<qv::TQVMark&>(*item);
    // Once the entry is found the mark carries 20, and the key itself is in the extra block.
    EXPECT_EQ(six.Value(), 20);
    // The size is checked first because the next lines index the block up to 6.
    ASSERT_EQ(six.ExtraBlock().size(), 7u);
    EXPECT_EQ(six.ExtraBlock()[0], 0x5150);  // entry 5: bytes 80, 81 ...
    // Words are put together with the low byte first: the last one joins bytes 12 and 13 of entry
    // 5, 0x5C and 0x5D, into 0x5D5C.
    EXPECT_EQ(six.ExtraBlock()[6], 0x5D5C);

    // Without a catalog, and for plain keys, the code itself.
    item = Prototype(qv::itKeySignature, pressed.State);
    EXPECT_EQ(dynamic_cast<qv::TQVMark&>(*item).Value(), 25);
    // The catalog still has six entries here, so 13 shows that a code below 20 is not looked up
    // even when it could be.
    pressed.State.Tone = 13;
    item = Prototype(qv::itKeySignature, pressed.State, context);
    EXPECT_EQ(dynamic_cast<qv::TQVMark&>(*item).Value(), 13);
}

// Runs the initialiser for a mark as the tool itself, not as a child of a note, and compares the
// two places a mark can keep its code in.
TEST(NoteToolTest, MarkPrototypesTakeTheirCodes) {
    struct Case {
        uint8_t Kind;
        std::initializer_list<const char*> Down;
        std::function<void(TQVNoteToolState&)> Fields;
        // Dots and tremolo use the word and leave the value at 0; the other kinds in the table use
        // the value and leave the word at 0.
        int Value, Word;
    };
    const Case cases[] = {
        {qv::itClef, {"CBClef"}, [](TQVNoteToolState& s) { s.Clef = 7; }, 7, 0},
        {qv::itDots, {"CBDot"}, [](TQVNoteToolState& s) { s.Dot = 2; }, 0, 2},
        {qv::itAccidental, {"CBBecarreDiesis"}, nullptr, 6, 0},
        {qv::itAccidental, {"CBBecarreBemol"}, nullptr, 5, 0},
        {qv::itAccidental, {"CBBecarre"}, nullptr, 4, 0},
        {qv::itAccidental, {"CBDoubleBemol"}, nullptr, 1, 0},
        // A microtone keeps the code the new mark has.
        {qv::itAccidental, {"CBMicrotone"}, nullptr, 0, 0},
        {qv::itGlissando, {"CBGlissandoDown"}, nullptr, 1, 0},
        {qv::itFall, {"CBFallUp"}, nullptr, 0, 0},
        {qv::itFall, {"CBFallDown"}, nullptr, 1, 0},
        {qv::itHandDirection, {"CBHandDown"}, nullptr, 1, 0},
        {qv::itArticulation, {"CBAccentRight"}, nullptr, 3, 0},
        {qv::itArticulation, {"CBTenutoPercussive2"}, nullptr, 17, 0},
        {qv::itTremolo, {"CBTremolo"}, [](TQVNoteToolState& s) { s.Tremolo = 4; }, 0, 4},
        {qv::itStopped, {"CBStopped"}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        TPressed pressed(c.Down);
        if (c.Fields) c.Fields(pressed.State);
        auto item = Prototype(c.Kind, pressed.State);
        // A kind whose class is not a mark would throw here, so the table can hold only mark
        // kinds.
        auto& mark = dynamic_cast<qv::TQVMark&>(*item);
        EXPECT_EQ(mark.Value(), c.Value) << int(c.Kind) << " " << *c.Down.begin();
        EXPECT_EQ(mark.ValueWord(), c.Word) << int(c.Kind) << " " << *c.Down.begin();
    }

    TPressed size({"CBSize"});
    // The upper byte is 3 and the lower 8, packed into one word as 3 * 256 + 8 = 776 for a 3/8
    // time.
    size.State.Size = 3 * 256 + 8;
    // Of 0x82 only the 2 comes back from the view flags below; the high bit does not show in them.
    size.State.SizeStyle = 0x82;
    size.State.SizeState = 9;
    auto item = Prototype(qv::itTimeSignature, size.State);
    auto& time = dynamic_cast<qv::TQVMark&>(*item);
    EXPECT_EQ(time.ValueWord(), 3 * 256 + 8);
    // Style in the view flags, shown whatever the stored style says.
    EXPECT_EQ(time.GetViewFlags(qv::TQVViewStyle::vsComposition), 0x02);
    // Asking for a second view style shows that the flags are not tied to the one asked for first.
    EXPECT_EQ(time.GetViewFlags(qv::TQVViewStyle::vsPart), 0x02);
    // The state is kept apart from the style, in a byte of its own.
    EXPECT_EQ(time.Data().U8(qv::MarkRec::TimeFlags), 9);
}

TEST(NoteToolTest, LyricTakesTheFontOfItsPresentation) {
    // An element whose text, font style and size differ from the plain presentation below, so that
    // the source of each value can be told.
    qv::TQVLyric style(nullptr);
    style.SetType(qv::itLyric);
    style.Text = "Lyric Serif";
    style.Data().SetU8(qv::LyricRec::FontStyle, 2);
    style.SetFontSize(13.5f);
    qv::TQVPresentation presentation;
    presentation.FontName = "Plain Sans";
    presentation.FontStyle = 1;
    presentation.FontSize = 9;
    int asked = 0;
    qv::TQVNoteToolContext context;
    // The callback returns a copy of the presentation as it is at the time of the call, so setting
    // StyleItem later reaches the second prototype.
    context.LyricPresentation = [&] {
        ++asked;
        return presentation;
    };
    TPressed pressed({"CBLyric"});

    auto item = Prototype(qv::itLyric, pressed.State, context);
    auto& plain = dynamic_cast<qv::TQVLyric&>(*item);
    // A lyric prototype carries the font's name in Text, where an entered lyric would be expected
    // to have its words.
    EXPECT_EQ(plain.Text, "Plain Sans");
    EXPECT_EQ(plain.Data().U8(qv::LyricRec::FontStyle), 1);
    EXPECT_FLOAT_EQ(plain.FontSize(), 9);

    // Once a style item is set its three font values win over the plain fields, which keep their
    // old contents here. The pointer is borrowed, so style must stay alive.
    presentation.StyleItem = &style;
    item = Prototype(qv::itLyric, pressed.State, context);
    auto& styled = dynamic_cast<qv::TQVLyric&>(*item);
    EXPECT_EQ(styled.Text, "Lyric Serif");
    EXPECT_EQ(styled.Data().U8(qv::LyricRec::FontStyle), 2);
    EXPECT_FLOAT_EQ(styled.FontSize(), 13.5f);
    // Two prototypes were built and the presentation was asked for once for each.
    EXPECT_EQ(asked, 2);
}

// --- entry codes -------------------------------------------------------------------------

TEST(NoteToolTest, AttributesGiveTheCodesNoteEntryReads) {
    struct Case {
        std::initializer_list<const char*> Down;
        // Takes the whole snapshot and not just the state, because one case also has to hide a
        // button.
        std::function<void(TPressed&)> Fields;
        std::vector<int> Codes;
        // The alteration is in semitones, from -2 for CBDoubleBemol to 1 for CBDiesis. The bracket
        // is the palette's style plus one, so that 0 can mean no bracket.
        int Alteration, Bracket;
    };
    // Some codes are a base plus a number: tremolo 2 gives 143 + 2 = 145, one dot 45 + 1 = 46, and
    // an accidental 50 plus its mark's code, so CBBecarreBemol with code 5 gives 55.
    const Case cases[] = {
        {{}, nullptr, {}, 0, 0},
        {{"CBTenuto"}, nullptr, {9}, 0, 0},
        {{"CBMicrotone"}, [](TPressed& p) { p.State.MicroTone = 102; }, {102}, 1, 0},
        {{"CBMicrotone"}, [](TPressed& p) { p.State.MicroTone = 133; }, {133}, -1, 0},
        {{"CBTremolo"}, [](TPressed& p) { p.State.Tremolo = 2; }, {145}, 0, 0},
        {{"CBCreschendolBeam"}, nullptr, {245}, 0, 0},
        {{"CBDiminuendoBeam"}, nullptr, {246}, 0, 0},
        // A hidden feathered-beam button gives nothing.
        {{"CBDiminuendoBeam"}, [](TPressed& p) { p.Hidden.insert("CBDiminuendoBeam"); }, {}, 0, 0},
        {{"CBStopped"}, nullptr, {}, 0, 0},
        {{"CBLigaUp1"}, [](TPressed& p) { p.State.LigaKind = 1; }, {31}, 0, 0},
        {{"CBLigaUp"}, nullptr, {30}, 0, 0},
        {{"CBLigaDown2"}, [](TPressed& p) { p.State.LigaKind = 2; }, {35}, 0, 0},
        // A tie of another kind than the visible pair's counts not.
        {{"CBLigaUp", "CBSlide"}, [](TPressed& p) { p.State.LigaKind = 1; }, {29}, 0, 0},
        {{"CBAccentTop"}, nullptr, {117}, 0, 0},
        {{"CBAccentRight"}, nullptr, {118}, 0, 0},
        {{"CBAccentus"}, nullptr, {119}, 0, 0},
        {{"CBStaccatoPercussive2"}, nullptr, {19}, 0, 0},
        {{"CBWedgePressurePercussive2"}, nullptr, {23}, 0, 0},
        {{"CBFlajoletNote"}, nullptr, {}, 0, 0},
        {{"CBOpenHat"}, nullptr, {131}, 0, 0},
        {{"CBDoubleBemol", "CBDot", "CBFallUp", "CBHandUp", "CBStaccato", "CBTreole", "CBDrumNote", "CBLigaUp",
          "CBHeadStyle", "CBBracketStyle"},
         [](TPressed& p) {
             // Ten buttons are down but eight codes come out: CBBracketStyle is reported through
             // Bracket, and CBLigaUp adds no 30 in this combination.
             p.State.Dot = 1;
             p.State.HeadStyle = 3;
             // Style 2 is reported as bracket 3.
             p.State.BracketStyle = 2;
         },
         {51, 46, 68, 148, 141, 88, 40, 42},
         -2,
         3},
        {{"CBDiesis", "CBGlissando", "CBPortamento", "CBHeadStyle"}, nullptr, {52, 70, 142, 43}, 1, 0},
        {{"CBBecarreBemol", "CBLift", "CBHandDown"}, nullptr, {55, 72, 149}, 0, 0},
        {{"CBHeadStyle"}, [](TPressed& p) { p.State.HeadStyle = 7; }, {}, 0, 0},
    };
    for (const Case& c : cases) {
        TPressed pressed(c.Down);
        if (c.Fields) c.Fields(pressed);
        // The 7 is there beforehand to show that the collector appends and does not clear the
        // vector; callers who want only new codes must clear it themselves.
        std::vector<int> codes = {7};
        const qv::TQVNoteAttributes attributes = qv::CollectNoteToolAttributes(pressed.State, codes);
        std::vector<int> expected = {7};
        expected.insert(expected.end(), c.Codes.begin(), c.Codes.end());
        // The first row presses nothing, and an empty list has no first element to read.
        const std::string label = c.Down.size() ? *c.Down.begin() : "nothing";
        EXPECT_EQ(codes, expected) << label;
        EXPECT_EQ(attributes.Accidental, c.Alteration) << label;
        EXPECT_EQ(attributes.Bracket, c.Bracket) << label;
    }
}

// The codes reach note entry in a real document form and make the marks
// their buttons stand for: the accents and the further articulations as
// articulation marks, the strokes of a tremolo, a feathered beam as the
// note's beam, and nothing for stopped (no microtone accidental).
class NoteToolEntryTest : public qvtest::TEntryTest {};

TEST_F(NoteToolEntryTest, EnteredNotesCarryTheMarksOfTheirButtons) {
    struct Case {
        const char* Button;
        std::function<void(TQVNoteToolState&)> Fields;
        Strings Expected; // measure marks before the note, then "note:" and the note's children
        // The feathered beam is in the low three bits of the stem flags: 1 for CBCreschendolBeam,
        // 2 for CBDiminuendoBeam.
        int Feather;
    };
    // The accents, articulations and tremolo are expected as marks in the measure at the note's
    // tick, the microtone as a child of the note. CBAccentus leaves the collector as 119 and ends
    // up as mark value 8.
    const Case cases[] = {
        {"CBTenuto", nullptr, {"117:9:0", "note:"}, 0},
        {"CBStaccatoPercussive2", nullptr, {"117:19:0", "note:"}, 0},
        {"CBAccentus", nullptr, {"117:8:0", "note:"}, 0},
        {"CBTremolo", [](TQVNoteToolState& s) { s.Tremolo = 2; }, {"143:0:2", "note:"}, 0},
        {"CBCreschendolBeam", nullptr, {"note:"}, 1},
        {"CBDiminuendoBeam", nullptr, {"note:"}, 2},
        {"CBStopped", nullptr, {"note:"}, 0},
        {"CBMicrotone", [](TQVNoteToolState& s) { s.MicroTone = 102; }, {"note:", "50:102:0"}, 0},
    };
    for (const Case& c : cases) {
        // GoogleTest sets the fixture up once for the whole test, so each row rebuilds it by hand
        // to start from an untouched document.
        TearDown();
        SetUp();
        qv::TFFileEditor& editor = OpenEntryScore();
        qv::TQVWindow* window = editor.GetActiveWindow();
        ASSERT_NE(window, nullptr);
        TPressed pressed({"CBNote4", c.Button});
        if (c.Fields) c.Fields(pressed.State);
        // The names and the codes must describe the same buttons, so the fake palette gets the
        // names from the row and the codes from a snapshot of the same two buttons.
        Palette().DownButtons = {"CBNote4", c.Button};
        // The collector appends, so whatever the vector holds has to go first.
        Palette().CollectedCodes.clear();
        Palette().Attributes = qv::CollectNoteToolAttributes(pressed.State, Palette().CollectedCodes);
        // The place is noted before the insertion, since the cursor may have moved on afterwards.
        const int measureIndex = window->FCursorMeasure, tick = window->FCursorTick;
        editor.InsertAtCursor(false, true, true, true);

        qv::TQVMeasure* measure = editor.QVScore->GetActivePart()->GetMeasure(measureIndex);
        ASSERT_NE(measure, nullptr);
        Strings found;
        const qv::TQVNote* note = nullptr;
        // One pass finds both the note and the marks at the noted tick; marks elsewhere in the
        // measure are ignored.
        for (int i = 0; i < measure->GetItemCount(); ++i) {
            const qv::TQVItem* item = measure->GetItem(i);
            if (const auto* n = dynamic_cast<const qv::TQVNote*>(item); n && n->Position() == tick) note = n;
            // The staff's own clef, key and time are no entry's.
            if (const auto* mark = dynamic_cast<const qv::TQVMark*>(item);
                mark && mark->ItemType() > qv::itTimeSignature && mark->Position() == tick)
                found.push_back(std::to_string(mark->ItemType()) + ":" + std::to_string(mark->Value()) + ":" +
                                std::to_string(mark->ValueWord()));
        }
        ASSERT_NE(note, nullptr) << c.Button;
        // The separator is added after the loop, so the measure's marks come first in the result
        // even if the note precedes them in the measure.
        found.push_back("note:");
        for (const std::string& child : Children(*note)) found.push_back(child);
        EXPECT_EQ(found, c.Expected) << c.Button;
        // Only the low three bits are compared; the other stem flags may have any value.
        EXPECT_EQ(note->Data().U8(qv::NoteRec::StemFlags) & 7, c.Feather) << c.Button;
    }
}

// --- the palette form arming the windows ----------------------------------------------------

// A host with an active document (two score windows) and the note tool's
// cursor requests noted.
class TNoteToolHost : public qvtest::TTestHost {
public:
    using TTestHost::TTestHost;
    // Null stands for no open document, the state in which the palette must arm nothing.
    qv::TFFileEditor* Active = nullptr;
    qv::TQVPaletteAccess* Tool = nullptr;
    // Requests in the order they came; an empty name asks for the default cursor. An empty list
    // means the palette made no request at all.
    std::vector<std::string> Cursors;
    qv::TFFileEditor* ActiveEditor() override { return Active; }
    qv::TQVPaletteAccess* GetActiveTool() override { return Tool; }
    // Notes the request and passes it on, so the base host still sees it.
    void SetInsertCursor(const std::string& name) override {
        Cursors.push_back(name);
        TTestHost::SetInsertCursor(name);
    }
};

class NoteToolFormTest : public qvtest::TDocumentTest {
protected:
    void TearDown() override {
        // The palette was built over the host and its document, so it goes before the base class
        // takes those down.
        Notes.reset();
        TDocumentTest::TearDown();
    }
    TNoteToolHost& NoteHost() {
        // The cast below is unchecked and holds only if the host was created here. That is why the
        // tests call NoteHost before Open, ahead of anything that might create a host of another
        // class.
        if (!Host) Host = std::make_unique<TNoteToolHost>(Ini);
        return static_cast<TNoteToolHost&>(*Host);
    }
    // A document with two windows, active on the host, and the palette.
    void Open() {
        qv::TFFileEditor& editor = OpenScore("notes.sfd", 4, 1);
        // Splitting gives the second window, so the list of windows is taken only afterwards.
        editor.ToggleSplitWindow();
        NoteHost().Active = &editor;
        Windows = qv::ScoreWindowsOf(&editor);
        ASSERT_EQ(Windows.size(), 2u);
        Notes = std::make_unique<qv::TFNotes>(NoteHost());
    }
    // Only these buttons down, then the tool is chosen again.
    void Press(std::initializer_list<const char*> names) {
        // Releases the buttons one by one and lets SelectTool run once at the end, when the whole
        // combination is in place.
        for (qv::TECCharButton* button : Notes->Buttons()) button->SetDown(false);
        for (const char* name : names) Notes->Button(name)->SetDown(true);
        Notes->SelectTool();
    }
    // The windows' prototype types ("-" for none).
    std::string Prototypes() const {
        // A blank follows each window's entry, the last one too, hence expectations such as "20 20
        // " with a trailing space.
        std::string text;
        for (qv::TQVWindow* window : Windows)
            text += (window->FToolItem ? std::to_string(window->FToolItem->ItemType()) : "-") + " ";
        return text;
    }
    std::vector<qv::TQVWindow*> Windows;
    std::unique_ptr<qv::TFNotes> Notes;
};

// The steps build on each other: several of them check what is left of the prototypes armed by the
// step before.
TEST_F(NoteToolFormTest, SelectToolArmsEveryWindowOfTheActiveDocument) {
    NoteHost();
    Open();
    qv::TFNotes& notes = *Notes;
    auto& cursors = NoteHost().Cursors;

    // A note with its attributes in every window; the default cursor.
    notes.UDDot->SetPosition(1);
    Press({"CBNote8", "CBDot", "CBStaccato"});
    EXPECT_EQ(Prototypes(), "20 20 ");
    for (qv::TQVWindow* window : Windows) {
        auto& note = dynamic_cast<qv::TQVNote&>(*window->FToolItem);
        EXPECT_EQ(note.Duration(), 64);
        // The up-down's position 1 is taken as the number of dots, giving 45:0:1.
        EXPECT_EQ(Children(note), (Strings{"45:0:1", "141:0:0"}));
        EXPECT_EQ(window->FPageCursor, 0);
    }
    // back on an empty list is undefined, so the list is checked first.
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back(), "");

    // A lyric leaves the cursor as it is.
    cursors.clear();
    Press({"CBLyric"});
    EXPECT_EQ(Prototypes(), "33 33 ");
    // The list was cleared just before, so its being empty proves that no request was made, not
    // even for the default cursor.
    EXPECT_TRUE(cursors.empty());

    // A cursor tool clears the prototypes; the drum-name caption and the
    // tie kind are read as they are now.
    notes.SetLigaKind(1);
    Press({"CBLigaUp1"});
    EXPECT_EQ(Prototypes(), "- - ");
    // Comparing the whole list shows one request from Press; the clearing was before SetLigaKind,
    // which with no tie pressed adds none.
    EXPECT_EQ(cursors, Strings{"LIGAUP"});

    // A head style the tool table does not know leaves the tool in place.
    Press({"CBClef"});
    EXPECT_EQ(Prototypes(), "2 2 ");
    cursors.clear();
    // The field is written directly to get a value outside the table, and the clef prototypes of
    // the step before must survive it.
    notes.FHeadStyle = 9;
    Press({"CBHeadStyle"});
    EXPECT_EQ(Prototypes(), "2 2 ");
    EXPECT_TRUE(cursors.empty());

    // Erase goes to the host's cursor; a window with a drawing tool of its
    // own keeps its prototype under a cursor tool.
    Press({"CBEraseNotes"});
    EXPECT_EQ(cursors.back(), "ERASE");
    Press({"CBClef"});
    // A nonzero kind stands for a drawing tool of the window's own. Only the second window has it,
    // so CBTempo clears the first prototype and leaves the second at 2.
    Windows[1]->FToolKind = 200;
    Press({"CBTempo"});
    EXPECT_EQ(Prototypes(), "- 2 ");
    EXPECT_EQ(cursors.back(), "TEMPO1");
    // Without this the point-mode step below could not expect both prototypes to be gone.
    Windows[1]->FToolKind = 0;

    // Point mode: no tool, the default cursor.
    Press({"CBPointNotes"});
    EXPECT_EQ(Prototypes(), "- - ");
    EXPECT_EQ(cursors.back(), "");
    for (qv::TQVWindow* window : Windows) EXPECT_EQ(window->FPageCursor, 0);
}

// Switching the tie/slur kind carries the pressed tie over: the new kind's
// code and cursor.
TEST_F(NoteToolFormTest, TieKindSwitchGivesTheNewKindsCodeAndCursor) {
    NoteHost();
    Open();
    qv::TFNotes& notes = *Notes;
    // With the default kind 0 the visible pair is CBLigaUp and CBLigaDown, and its cursor is
    // LIGADOWN.
    Press({"CBLigaUp"});
    EXPECT_EQ(NoteHost().Cursors.back(), "LIGADOWN");
    std::vector<int> codes;
    int alteration = 0, bracket = 0;
    notes.GetAttributes(codes, alteration, bracket);
    EXPECT_EQ(codes, std::vector<int>{30});

    // There is no Press after this: SetLigaKind itself moves the press to the new pair's button
    // and has the tool chosen again.
    notes.SetLigaKind(1);
    EXPECT_TRUE(notes.CBLigaUp1->Down());
    EXPECT_EQ(NoteHost().Cursors.back(), "LIGAUP");
    // The collector appends, so without clearing the old 30 would still stand before the 31.
    codes.clear();
    notes.GetAttributes(codes, alteration, bracket);
    EXPECT_EQ(codes, std::vector<int>{31});
}

TEST_F(NoteToolFormTest, WithoutAnActiveDocumentNothingIsArmed) {
    NoteHost();
    Open();
    // The palette and both windows stay alive; only the host no longer names an active document.
    NoteHost().Active = nullptr;
    NoteHost().Cursors.clear();
    // One button that would set a prototype and one that would set a cursor, so both ways of
    // arming a window are covered.
    Press({"CBNote4"});
    Press({"CBSlide"});
    EXPECT_EQ(Prototypes(), "- - ");
    EXPECT_TRUE(NoteHost().Cursors.empty());
}

TEST_F(NoteToolFormTest, PrototypesReadTheScoreAndThePalettesFields) {
    NoteHost();
    Open();
    qv::TFNotes& notes = *Notes;
    qv::TQVScore& score = *NoteHost().Active->QVScore;
    score.SetDrumMapEntry(38, "Snare Drum", true, 65, 2);
    // The palette gives the tool the button's caption as the drum name. The capitals show that the
    // lookup ignores case here too.
    notes.CBDrumName->SetCaption("SNARE DRUM");
    notes.FSize = 6 * 256 + 8;
    Press({"CBNote4", "CBDrumName"});
    auto& drum = dynamic_cast<qv::TQVNote&>(*Windows[0]->FToolItem);
    EXPECT_EQ(drum.FFixedLine, 42);
    EXPECT_EQ(drum.Data().U8(qv::NoteRec::HeadStyle), 7);
    // The stem length reaches the note limited to 6 to 255, so the expectation limits the score's
    // value the same way.
    EXPECT_EQ(drum.GetStemLength(score.ViewStyle()), std::clamp<int>(score.StemLength(), 6, 255));
    Press({"CBSize"});
    // 6/8 is packed as 6 * 256 + 8 = 1544. The second window is read this time, since both get a
    // prototype of their own.
    EXPECT_EQ(dynamic_cast<qv::TQVMark&>(*Windows[1]->FToolItem).ValueWord(), 6 * 256 + 8);
    // Note brackets have a prototype too (a mark the ghost draws).
    notes.FBracketStyle = 2;
    Press({"CBBracketStyle"});
    ASSERT_NE(Windows[0]->FToolItem, nullptr);
    EXPECT_EQ(Windows[0]->FToolItem->ItemType(), 79);
    // The prototype's value is the style itself, 2, while the collector below reports the same
    // style as 3.
    EXPECT_EQ(dynamic_cast<qv::TQVMark&>(*Windows[0]->FToolItem).Value(), 2);

    // The form's attribute collector: the codes, the accidental, the bracket.
    notes.FMicroTone = 102;
    Press({"CBNote4", "CBMicrotone", "CBTenuto", "CBBracketStyle"});
    std::vector<int> codes;
    int alteration = 0, bracket = 0;
    notes.GetAttributes(codes, alteration, bracket);
    // The accidental comes before the articulation, and CBNote4 and CBBracketStyle add no code of
    // their own.
    EXPECT_EQ(codes, (std::vector<int>{102, 9}));
    EXPECT_EQ(alteration, 1);
    EXPECT_EQ(bracket, 3);
}

// --- a melody by clicks ---------------------------------------------------------------------

class NoteToolMelodyTest : public qvtest::TNotesTest {
protected:
    // The notes at beat `beat` of the first measure; whether one has the
    // pitch byte.
    static std::vector<uint8_t> PitchesAt(qv::TFFileEditor& editor, int beat) {
        // A quarter is 128 long, so beat 2 is looked for at position 256. A missing measure gives
        // an empty list and not a crash.
        std::vector<uint8_t> pitches;
        qv::TQVMeasure* measure = editor.QVScore->GetActivePart()->GetMeasure(0);
        for (int i = 0; measure && i < measure->GetItemCount(); ++i)
            if (const auto* note = dynamic_cast<const qv::TQVNote*>(measure->GetItem(i));
                note && note->Position() == beat * 128)
                pitches.push_back(note->GetPitchByte(false));
        return pitches;
    }
    static int NotesAt(qv::TFFileEditor& editor, int beat) {
        return static_cast<int>(PitchesAt(editor, beat).size());
    }
    static bool HasNoteAt(qv::TFFileEditor& editor, int beat, uint8_t pitch) {
        // Looks for the pitch among the notes at the beat, because a clicked note shares its beat
        // with the one already there.
        const std::vector<uint8_t> pitches = PitchesAt(editor, beat);
        return std::find(pitches.begin(), pitches.end(), pitch) != pitches.end();
    }
};

// Multiple input: the quarter-note button arms the windows and every click
// into the score enters a quarter at the mouse line; staccato pressed after
// the quarter goes with the next note only. The last note is undone; the
// saved and reopened score has the others and not the undone one.
TEST_F(NoteToolMelodyTest, ClickedMelodyUndoneSavedAndReopened) {
    qv::TFFileEditor& editor = OpenActive(4);
    qv::TFNotes& notes = MakeNotes();
    // The clicks need real window coordinates, so the client panel gets a size and is shown before
    // anything is laid out.
    editor.PClient->resize(1000, 700);
    editor.PClient->show();
    qv::TQVWindow& window = *editor.QVWindow;
    // The column layout read below has to be up to date with the new size.
    window.RenderPending();

    ClickButton(notes.CBNote4);
    ClickButton(notes.CBStaccato);
    ASSERT_TRUE(notes.CBNote4->Down());
    ASSERT_TRUE(notes.CBStaccato->Down());
    ASSERT_NE(window.FToolItem, nullptr);
    EXPECT_EQ(window.FToolItem->ItemType(), qv::itNote);
    EXPECT_EQ(window.FToolTarget, 1);

    // The places of the first measure's notes, clicked a space higher each.
    std::vector<uint8_t> pitches;
    // The layout of the first column gives the places of the notes already in the score, which
    // serve as the clicks' horizontal targets.
    qv::TQVColumnLayout* column = editor.QVScore->GetPiece(0)->GetColumnLayout(0);
    ASSERT_NE(column, nullptr);
    std::vector<QPoint> points;
    // Both limits are needed: ItemCount says how many entries are in use and the vector's size how
    // many exist.
    for (size_t i = 0; i < column->ItemCount && i < column->Items.size(); ++i) {
        qv::TQVCalcItem* item = column->Items[i].get();
        if (item->Kind != qv::CalcKind::Element || !item->Item || item->Item->ItemType() != qv::itNote) continue;
        // The rectangle is put in order first, so that its middle is a point on the note.
        const qv::TQVPixelRect r = qv::TQVWindow::NormalizeRect(window.CalcItemRect(*item, item->Rect, true));
        points.push_back({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    ASSERT_GE(points.size(), 3u);
    // At least 2 pixels, so that clicks a space apart stay distinct even at a very small scale.
    const int space = std::max(2, window.GetStaffSpacePixels(nullptr));
    std::vector<int> lines;
    for (int beat = 0; beat < 3; ++beat) {
        // The height is measured from the first note for all three clicks: one, two and three
        // spaces above it, whatever the height of the beat's own note.
        const QPoint at(points[static_cast<size_t>(beat)].x(), points[0].y() - (beat + 1) * space);
        window.MouseMove(Qt::NoModifier, at.x(), at.y());
        // The ghost line shows where the note would go. It is read after the move and before the
        // click, which may change it.
        lines.push_back(window.FGhostLine);
        window.MouseDown(Qt::LeftButton, Qt::NoModifier, false, at.x(), at.y());
        window.MouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        // Queued events and pending drawing are finished before the next click, so that it meets a
        // settled layout.
        QCoreApplication::processEvents();
        window.RenderPending();
        int octave = 0, step = 0;
        ASSERT_TRUE(qv::TFFileEditor::StepNumberPitch(lines.back() + 60, octave, step));
        // The pitch byte has the octave in its upper half and the step in its lower: octave 5,
        // step 0 is 0x50.
        pitches.push_back(static_cast<uint8_t>((octave << 4) | step));
        // The fixture's quarters are there already: the new one joins them.
        EXPECT_EQ(NotesAt(editor, beat), 2) << beat;
        EXPECT_TRUE(HasNoteAt(editor, beat, pitches.back())) << beat;
    }
    // Each click went a space higher: each note two steps above the one before.
    EXPECT_EQ(lines[1], lines[0] + 2);
    // A staff space spans two steps, from a line to the next line, so one space of mouse travel is
    // a difference of 2.
    EXPECT_EQ(lines[2], lines[1] + 2);
    // The staccato went with the first note only and popped up; the
    // quarter stayed down.
    EXPECT_TRUE(notes.CBNote4->Down());
    EXPECT_FALSE(notes.CBStaccato->Down());
    // The staccato is looked for as a mark of the measure at the beat's tick, not among the note's
    // children.
    auto staccatoAt = [&](int beat) {
        qv::TQVMeasure* measure = editor.QVScore->GetActivePart()->GetMeasure(0);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (const auto* mark = dynamic_cast<const qv::TQVMark*>(measure->GetItem(i));
                mark && mark->ItemType() == qv::itStaccato && mark->Position() == beat * 128)
                return true;
        return false;
    };
    EXPECT_TRUE(staccatoAt(0));
    EXPECT_FALSE(staccatoAt(1));

    // Undo takes the last note away again.
    editor.QVScore->Undo(1);
    // The one note left at the third beat is the one the score had before the clicks.
    EXPECT_EQ(NotesAt(editor, 2), 1);
    EXPECT_FALSE(HasNoteAt(editor, 2, pitches[2]));
    // Reopening makes sense only after a successful save, so a failure stops the test here.
    ASSERT_TRUE(editor.Save());

    qv::TFFileEditor& reopened = OpenFile(qvtest::fs::path(editor.FileName));
    EXPECT_EQ(NotesAt(reopened, 0), 2);
    EXPECT_TRUE(HasNoteAt(reopened, 0, pitches[0]));
    EXPECT_TRUE(HasNoteAt(reopened, 1, pitches[1]));
    // The undone note must be missing from the file as well, not just from the score in memory.
    EXPECT_EQ(NotesAt(reopened, 2), 1);
    EXPECT_FALSE(HasNoteAt(reopened, 2, pitches[2]));
}

} // namespace
