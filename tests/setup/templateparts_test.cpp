// Template parts and the score: a record's parts built into a new piece
// (staves, voices, clefs, keys, braces, group numbers, percussion channels,
// transpositions) and taken back from a piece.
#include "editor/setup/scorebuild.h"
#include "editor/setup/templateparts.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"
#include "tests/editing/services.h"
#include "tests/setup/setupfixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <sstream>

namespace qvtest {
namespace {

using namespace qv;

// Makes a staff record whose Voices list is as long as VoiceCount says, so the two agree when the
// record is written to bytes. The voice records keep their defaults, which come out of the build
// as program 255 on channel 0. With voices = 0 the list stays empty.
TQVTemplateStaff Staff(uint8_t clef, int voices = 1, uint16_t lines = 5, uint8_t kind = 0) {
    TQVTemplateStaff s;
    s.Clef = clef;
    s.VoiceCount = static_cast<uint16_t>(voices);
    s.LineCount = lines;
    s.Kind = kind;
    s.Voices.resize(static_cast<size_t>(voices));
    return s;
}

// The abbreviation is the first three characters and a dot: "Piano" gives "Pia.", and since substr
// stops at the end of a short name, "A" gives "A.". The expected texts below rely on this rule.
TQVTemplatePart Part(const std::string& name, uint8_t program, std::vector<TQVTemplateStaff> staves,
                     std::vector<TQVTemplateBrace> braces = {}) {
    TQVTemplatePart p;
    p.Name = name;
    p.Brief = name.substr(0, 3) + ".";
    p.Program = program;
    p.Staves = std::move(staves);
    p.Braces = std::move(braces);
    return p;
}

// A view: the score's active window.
class TPlainView : public TQVScoreView {};

class TemplatePartsTest : public SetupTest {
protected:
    // View is declared after Score and so is destroyed before it; taking it out here keeps the
    // score from holding a pointer to a dead view. This also runs for tests that never called
    // AttachView, so RemoveView must accept a view that was not added.
    ~TemplatePartsTest() override { Score.RemoveView(&View); }

    // With a view the score's column key reaches the parts.
    void AttachView() {
        Score.AddView(&View);
        Score.SetActiveWindow(&View);
    }

    // A new piece built from the record's parts, as the wizard reads a template.
    TQVPiece& Build(const TQVScoreTemplate& record, int columnKey = -1) {
        // Every call builds into the one Score, where the new piece takes the place of the last. A
        // test comparing two pieces must therefore take the first one's Describe text before it
        // builds the second, and must not use the older reference afterwards.
        TQVPiece* piece = BuildSkeleton(Host, Score, TQVSkeleton{});
        // The key mark has to stand in column 0 before the parts are built, because
        // BuildTemplateParts takes the column's key from there. Minus one means no mark at all,
        // while 0 is a key like the others and does get a mark.
        if (columnKey >= 0)
            AddKeySignatureMark(Host, *piece->GetColumn(0), static_cast<uint8_t>(columnKey), 0);
        BuildTemplateParts(Host, Score, *piece, record);
        return *piece;
    }

    // Score comes before View so that the view is the first of the two to go; the destructor above
    // depends on both still being alive when its body runs.
    TQVScore Score;
    TPlainView View;
};

// What the record form keeps of a piece's parts, one line a part, to compare
// two pieces by.
std::string Describe(const TQVPiece& piece, bool groups = true) {
    // Reads clefs, keys and braces from where the build puts them, as marks in measure 0 or
    // through StaffClef, so marks in later measures don't count. With groups off, each staff shows
    // group -1, which lets pieces that differ in group numbers alone compare equal.
    std::ostringstream out;
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart& part = *piece.GetPart(p);
        // The casts to int matter: a byte value sent to the stream as it is would be written as a
        // character and not as a number.
        out << part.Name() << "/" << part.Abbreviation() << " program " << int(part.Timbre()) << " channel "
            << int(part.Channel()) << " flags " << int(part.StaffFlags());
        // Keys and braces are written in the order the measure holds them, so the expected "key 0
        // brace 1+1" also fixes that the key mark comes before the brace. A brace shows its value,
        // then its word.
        for (const TQVItem* item : part.GetMeasure(0)->Items()) {
            const auto* mark = dynamic_cast<const TQVMark*>(item);
            if (!mark) continue;
            if (item->ItemType() == itKeySignature) out << " key " << int(mark->Value());
            if (item->ItemType() == itAccolade)
                out << " brace " << int(mark->Value()) << "+" << mark->ValueWord();
        }
        // Only the semitones are shown. The other number of a transposition entry is compared in
        // RecordBuildsItsParts, and an untransposed part writes nothing here.
        for (const TQVTransposeEntry& e : part.Transposition())
            out << " transposed " << e.Semitones;
        for (int s = 0; s < part.GetStaffCount(); ++s) {
            const TQVStaff& staff = *part.GetStaff(s);
            // StaffClef may find no mark, as for the staff that the layout gives to a part without
            // staves. Such a staff is written as clef 0.
            const TQVMark* clef = StaffClef(part, s);
            out << " | staff clef " << (clef ? int(clef->Value()) : 0) << " group "
                << (groups ? staff.Group() : -1) << " lines " << int(staff.LineCount());
            if (staff.Tablature()) {
                out << " tab";
                for (int string = 0; string < staff.LineCount(); ++string)
                    out << " " << int(staff.GetStringTuning(string));
            }
            // GetVoiceCount takes in voices that come over from another staff as well as the
            // staff's own, so a crossing voice is listed under both staves. The staff index in
            // each entry tells the entries apart.
            for (int v = 0; v < staff.GetVoiceCount(); ++v) {
                const TQVVoice& voice = *staff.GetVoice(v);
                out << " [voice of staff " << voice.Staff()->StaffIndex() << " program "
                    << int(voice.Timbre()) << " channel " << int(voice.Channel()) << "]";
            }
        }
        out << "\n";
    }
    return out.str();
}

TEST_F(TemplatePartsTest, RecordBuildsItsParts) {
    TQVScoreTemplate record;
    TQVTemplatePart piano = Part("Piano", 0, {Staff(1, 2), Staff(2)}, {{0, 0}});
    piano.Key = 2;
    piano.Staves[0].Voices[1] = {2, 5, 2, 0}; // down to the lower staff, first there
    piano.StaffFlags = 16;
    TQVTemplatePart guitar = Part("Guitar", 24, {Staff(5), Staff(13, 1, 6, 1)});
    record.Parts = {piano, guitar};
    // One entry for each part, in the order of Parts. The 0 leaves the piano untransposed and the
    // second entry reaches the guitar as {7, -12}; the last two expectations check both.
    record.Transpositions = {0, TranspositionEntry(7, -12)};

    TQVPiece& piece = Build(record);
    ASSERT_EQ(piece.GetPartCount(), 2);
    TQVPart& p0 = *piece.GetPart(0);
    EXPECT_EQ(p0.Name(), "Piano");
    EXPECT_EQ(p0.Abbreviation(), "Pia.");
    EXPECT_EQ(p0.StaffFlags(), 16);
    ASSERT_EQ(p0.GetStaffCount(), 2);
    TQVStaff& upper = *p0.GetStaff(0);
    TQVStaff& lower = *p0.GetStaff(1);
    EXPECT_EQ(upper.OwnVoiceCount(), 2);
    // The record gives the lower staff a single voice of its own. The second one counted here is
    // the upper staff's crossing voice, and it stands at index 0, before the staff's own.
    ASSERT_EQ(lower.GetVoiceCount(), 2);
    TQVVoice* crossing = upper.GetVoice(1);
    EXPECT_EQ(crossing->SecondStaff(), &lower);
    EXPECT_EQ(lower.GetVoice(0), crossing);
    EXPECT_EQ(crossing->Timbre(), 5);
    EXPECT_EQ(StaffClef(p0, 1)->Value(), 2);
    EXPECT_EQ(StaffClef(p0, 1)->VoiceCode(), 0x10);
    ASSERT_NE(FirstBrace(p0), nullptr);
    EXPECT_EQ(FirstBrace(p0)->Value(), 0);

    TQVPart& p1 = *piece.GetPart(1);
    EXPECT_TRUE(p1.GetStaff(1)->Tablature());
    EXPECT_EQ(p1.GetStaff(1)->LineCount(), 6);
    // The helper sets no tunings in the record, so the values from 40 for string 0 to 64 for
    // string 5 are supplied on the way to the score for a six-line staff of kind 1.
    EXPECT_EQ(p1.GetStaff(1)->GetStringTuning(0), 40);
    EXPECT_EQ(p1.GetStaff(1)->GetStringTuning(5), 64);
    EXPECT_EQ(p1.Transposition(), (TQVTransposition{{7, -12}}));
    EXPECT_TRUE(p0.Transposition().empty());
}

// The column key reaches every part, each written for its transposition.
TEST_F(TemplatePartsTest, ColumnKeyAppliedForEachTransposition) {
    TQVScoreTemplate record;
    record.Parts = {Part("Flute", 73, {Staff(1)}), Part("Clarinet", 71, {Staff(1)})};
    record.Parts[0].Key = 5; // the file's key gives way to the column's
    record.Transpositions = {0, TranspositionEntry(0, -2)};
    AttachView();
    TQVPiece& piece = Build(record, 2);
    // Gives the first key signature in the part's measure 0, or -1 if there is none, so a missing
    // mark can't pass for a key of 0.
    const auto key = [&](int p) {
        for (const TQVItem* item : piece.GetPart(p)->GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) return int(item->Data().U8(MarkRec::Value));
        return -1;
    };
    EXPECT_EQ(key(0), 2);
    EXPECT_EQ(key(1), TransposeKey(2, -2));
    // The line above takes its expected value from TransposeKey itself. This one makes sure that
    // the clarinet's key really differs from the column's 2, so a transposition without effect
    // would show.
    EXPECT_NE(key(1), 2);
}

// The reader's cases: short records, group numbers by the first braces, the
// percussion clefs, parts without transposition.
TEST_F(TemplatePartsTest, EdgeCases) {
    // Make fills an empty record and Expected is the full Describe text of the piece built from
    // it. A change to the format of Describe therefore means changing the Expected texts too.
    struct Case {
        const char* Name;
        std::function<void(TQVScoreTemplate&)> Make;
        std::string Expected;
    };
    const Case cases[] = {
        {"F = 3: the parts alone",
         [](TQVScoreTemplate& r) {
             // The field count cuts the record off after its parts when it is written. The
             // transposition of 5 set in memory is lost on the way, and the expected line has no
             // "transposed".
             r.FieldCount = 3;
             r.Parts = {Part("Oboe", 68, {Staff(1)})};
             r.Transpositions = {TranspositionEntry(0, 5)}; // field 28 is not there
         },
         "Oboe/Obo. program 68 channel 0 flags 0 key 0 | staff clef 1 group 0 lines 5 [voice of staff 0 "
         "program 255 "
         "channel 0]\n"},
        {"part Q = 4: name, abbreviation, program and key, no staves",
         [](TQVScoreTemplate& r) {
             // The part is given a staff, a brace and flags of 16 on purpose. With a field count
             // of 4 none of them survives the bytes: the expected line has flags 0, no brace and
             // only the key 3.
             r.Parts = {Part("Horn", 60, {Staff(1)}, {{2, 0}})};
             r.Parts[0].FieldCount = 4;
             r.Parts[0].Key = 3;
             r.Parts[0].StaffFlags = 16;
         },
         // The staff is the layout's: a part without staves gets one, with no clef mark.
         "Horn/Hor. program 60 channel 0 flags 0 key 3 | staff clef 0 group 0 lines 5 [voice of staff 0 "
         "program 255 "
         "channel 0]\n"},
        {"group numbers 0, 1, 1, 1",
         [](TQVScoreTemplate& r) {
             // A has no brace and stays in group 0. B's brace opens group 1 for both its staves,
             // and C and D, having no brace, join the group before them.
             r.Parts = {Part("A", 0, {Staff(1)}), Part("B", 0, {Staff(1), Staff(2)}, {{1, 1}}),
                        Part("C", 0, {Staff(1)}), Part("D", 0, {Staff(1)})};
         },
         "A/A. program 0 channel 0 flags 0 key 0 | staff clef 1 group 0 lines 5 [voice of staff 0 program "
         "255 "
         "channel 0]\n"
         "B/B. program 0 channel 0 flags 0 key 0 brace 1+1 | staff clef 1 group 1 lines 5 [voice of staff 0 "
         "program 255 channel 0] | staff clef 2 group 1 lines 5 [voice of staff 1 program 255 channel 0]\n"
         "C/C. program 0 channel 0 flags 0 key 0 | staff clef 1 group 1 lines 5 [voice of staff 0 program "
         "255 "
         "channel 0]\n"
         "D/D. program 0 channel 0 flags 0 key 0 | staff clef 1 group 1 lines 5 [voice of staff 0 program "
         "255 "
         "channel 0]\n"},
        {"a second brace opens no group, a later first brace does",
         [](TQVScoreTemplate& r) {
             // A has two braces yet opens just group 1, B joins it, and C's first brace opens
             // group 2. Counting every brace would have put C in group 3.
             r.Parts = {Part("A", 0, {Staff(1)}, {{2, 1}, {0, 0}}), Part("B", 0, {Staff(1)}),
                        Part("C", 0, {Staff(1)}, {{1, 0}})};
         },
         "A/A. program 0 channel 0 flags 0 key 0 brace 2+1 brace 0+0 | staff clef 1 group 1 lines 5 [voice "
         "of "
         "staff 0 program 255 channel 0]\n"
         "B/B. program 0 channel 0 flags 0 key 0 | staff clef 1 group 1 lines 5 [voice of staff 0 program "
         "255 "
         "channel 0]\n"
         "C/C. program 0 channel 0 flags 0 key 0 brace 1+0 | staff clef 1 group 2 lines 5 [voice of staff 0 "
         "program 255 channel 0]\n"},
        {"percussion clef of a one-staff part: the part on channel 9",
         [](TQVScoreTemplate& r) { r.Parts = {Part("Drums", 0, {Staff(14)})}; },
         "Drums/Dru. program 0 channel 9 flags 0 key 0 | staff clef 14 group 0 lines 5 [voice of staff 0 "
         "program "
         "255 channel 0]\n"},
        {"percussion clef of a two-staff part: that staff's first voice on channel 9",
         [](TQVScoreTemplate& r) {
             // The percussion clef puts the first voice on channel 9 and gives it the part's
             // program, 11. The second voice keeps program 255 and channel 0, and so does the
             // voice of the other staff.
             r.Parts = {Part("Mixed", 11, {Staff(15, 2), Staff(1)})};
             r.Parts[0].Staves[0].FieldCount = 4; // no voice records to set their programs after
         },
         "Mixed/Mix. program 11 channel 0 flags 0 key 0 | staff clef 15 group 0 lines 5 [voice of staff 0 "
         "program "
         "11 channel 9] [voice of staff 0 program 255 channel 0] | staff clef 1 group 0 lines 5 [voice of "
         "staff 1 "
         "program 255 channel 0]\n"},
        {"percussion on the second of two staves; the voice record's program comes after",
         [](TQVScoreTemplate& r) {
             // Here the voice record is present, so its program 12 replaces the part's 11 that the
             // clef brought in, as the case above shows. The channel 9 stays.
             r.Parts = {Part("Mixed", 11, {Staff(1), Staff(14)})};
             r.Parts[0].Staves[1].Voices[0].Program = 12;
         },
         "Mixed/Mix. program 11 channel 0 flags 0 key 0 | staff clef 1 group 0 lines 5 [voice of staff 0 "
         "program "
         "255 channel 0] | staff clef 14 group 0 lines 5 [voice of staff 1 program 12 channel 9]\n"},
        {"a staff without voices stays so, and is laid out",
         [](TQVScoreTemplate& r) {
             r.Parts = {Part("Empty", 0, {Staff(1, 0), Staff(2)})};
         },
         "Empty/Emp. program 0 channel 0 flags 0 key 0 | staff clef 1 group 0 lines 5 | staff clef 2 group 0 "
         "lines 5 "
         "[voice of staff 1 program 255 channel 0]\n"},
        {"an empty transposition entry leaves the part untransposed",
         [](TQVScoreTemplate& r) {
             // The entry's first number is 4 but its semitones are 0, and that is enough for the
             // part to count as untransposed.
             r.Parts = {Part("Viola", 41, {Staff(3)})};
             r.Transpositions = {TranspositionEntry(4, 0)};
         },
         "Viola/Vio. program 41 channel 0 flags 0 key 0 | staff clef 3 group 0 lines 5 [voice of staff 0 "
         "program "
         "255 channel 0]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TQVScoreTemplate record;
        c.Make(record);
        // Through the file's bytes, as a template is read.
        EXPECT_EQ(Describe(Build(ReadScoreTemplate(WriteScoreTemplate(record)))), c.Expected);
    }
}

// A piece as the instrument build makes it, through a record and its bytes
// into a new piece: the same parts, staves, voices, clefs, keys and braces.
// Templates keep no group numbers: a part opens a group with its first
// brace, so the instruments' groups without a brace join the group before;
// from then on the piece goes through unchanged, groups and all.
TEST_F(TemplatePartsTest, PieceThroughRecordGivesTheSamePiece) {
    std::vector<const TQVInstrumentDescription*> chosen;
    for (const char* name : {"Violin", "Violin", "Viola", "Cello", "Acoustic Grand Piano",
                             "Guitar and Tablature", "Clarinet", "Trumpet"}) {
        // Takes the first catalog entry of that name. The two Violins thus point to the same
        // description and still become two parts; a name that the catalog lacks is passed over.
        const TQVInstrumentDescription* found = nullptr;
        for (int i = 0; i < Host.Catalog.GetCount() && !found; ++i)
            if (Host.Catalog.Get(i)->Name == name) found = Host.Catalog.Get(i);
        if (found) chosen.push_back(found);
    }
    ASSERT_GE(chosen.size(), 6u);
    AttachView();
    TQVPiece* first = BuildSkeleton(Host, Score, TQVSkeleton{});
    // The same key, 2, is given to the later Build calls. Clarinet and trumpet parts get theirs
    // from it through their transpositions, so another number on either side would make the
    // descriptions differ.
    AddKeySignatureMark(Host, *first->GetColumn(0), 2, 0);
    BuildPartsFromInstruments(Host, Score, *first, chosen, TQVInstrumentBuild{});
    // A voice down to the piano's lower staff, and one of its own program.
    TQVPart& piano = *first->GetPart(4);
    // Part 4 is the piano, fifth in the list of names, so the four strings before it must be found
    // in the catalog for this index to hold.
    TQVVoice* down = piano.GetStaff(0)->AddNewVoice();
    down->SetTimbre(3);
    down->SetTwoStaves(true);
    ASSERT_EQ(down->SecondStaff(), piano.GetStaff(1));
    // Channels are numbered at OK, not kept by templates.
    for (int p = 0; p < first->GetPartCount(); ++p)
        if (first->GetPart(p)->Channel() != 9) first->GetPart(p)->SetChannel(0);
    // Taken without group numbers, since a record doesn't keep them and the instruments' groups
    // would not come back. It must also be taken now, before the next Build replaces this piece.
    const std::string before = Describe(*first, false);

    TQVScoreTemplate record;
    TemplatePartsFromPiece(*first, record);
    ASSERT_EQ(record.Parts.size(), chosen.size());
    EXPECT_EQ(record.Parts[4].Staves[0].VoiceCount, 2);
    // The crossing voice is counted only in the staff it belongs to, so the lower staff keeps 1
    // although two voices show on it. Counting it twice would add a voice on each trip through a
    // record.
    EXPECT_EQ(record.Parts[4].Staves[1].VoiceCount, 1);
    // SecondStaff counts from one: 2 means the staff at index 1, the piano's lower one.
    EXPECT_EQ(record.Parts[4].Staves[0].Voices[1].SecondStaff, 2);
    const std::vector<uint8_t> bytes = WriteScoreTemplate(record);
    EXPECT_EQ(ReadScoreTemplate(bytes), record);

    // The first piece gives way to the second.
    TQVPiece& second = Build(ReadScoreTemplate(bytes), 2);
    EXPECT_EQ(Describe(second, false), before);
    // Now the group numbers are included. They come from the braces this time, so a second trip
    // through a record must give the same text and an equal record.
    const std::string built = Describe(second);
    TQVScoreTemplate again;
    TemplatePartsFromPiece(second, again);
    EXPECT_EQ(again, record);
    EXPECT_EQ(Describe(Build(again, 2)), built);
}

// The shipped templates as the preview shows them: each built into a score
// in a window, with part names, its first page drawn into build/pages/setup.
TEST(ShippedTemplatePictures, EachTemplateDrawn) {
    TInstalledServices services;
    TSetupFolder temp;
    TSetupHost host(temp.Path);
    const std::string dir = std::string(QV_PAGES_DIR) + "/setup";
    fs::create_directories(dir);
    for (const TQVTemplateEntry& entry : ListScoreTemplates("", QV_PROGRAM_DIR "/Templates")) {
        SCOPED_TRACE(entry.Name);
        const TQVScoreTemplate record = LoadScoreTemplate(entry.FileName);
        TQVScore score;
        score.SuspendUndo(true);
        score.Page()->SetPaperSize(TQVPaperSize::A4);
        // The parent widget owns the window and deletes it, as Qt does with child widgets, so the
        // plain pointer below needs no delete of its own.
        auto parent = std::make_unique<QWidget>();
        auto* window = new TQVWindow(parent.get());
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        score.SetActiveWindow(window);
        // The time signature as the wizard makes it from fields 5 and 6.
        TQVSkeleton skeleton;
        // The high byte holds the beats and the low byte the beat unit, got by shifting 2. Beats 3
        // and index 2 give 3 << 8 | 2 << 2 = 0x0308, a 3/8 time; beats 4 and index 1 give 0x0404.
        skeleton.Value = static_cast<uint16_t>(record.Beats << 8 | 2 << record.BeatIndex);
        TQVPiece* piece = BuildSkeleton(host, score, skeleton);
        BuildTemplateParts(host, score, *piece, record);
        UpdatePartNames(host, score, *piece, TQVPartNames{});
        score.Relayout(0, -1, -1);
        window->UpdatePages();
        ASSERT_GE(LaidOutPageCount(score), 1);
        const TQVPage& page = *score.Page();
        TQVBitmapCanvas bitmap(page.GetPixelWidth(), page.GetPixelHeight());
        DrawPage(*window, 0, bitmap, bitmap, 100, 100, 0, 0, 0);
        EXPECT_TRUE(bitmap.SaveToPng(dir + "/template-" + entry.Name + ".png"));
        // The page is drawn a second time into a canvas that records its calls, because the names
        // can't be looked for in the pixels of the first drawing.
        TQVRecordingCanvas recorder;
        DrawPage(*window, 0, recorder, recorder, 100, 100, 0, 0, 0);
        for (const TQVTemplatePart& part : record.Parts) {
            const bool named =
                std::any_of(recorder.Calls().begin(), recorder.Calls().end(), [&](const std::string& call) {
                    // A name counts as shown when it is part of any call, so "Violin" is also
                    // found within a longer name, and an empty name always matches.
                    return call.find(part.Name) != std::string::npos;
                });
            EXPECT_TRUE(named) << part.Name;
        }
        // Score and window point to each other, and both go at the end of this round. Letting go
        // on both sides first means neither is destroyed while the other still refers to it.
        score.SetActiveWindow(nullptr);
        window->SetScore(nullptr);
    }
}

} // namespace
} // namespace qvtest
