// The builds of the setup dialogs on a score shown in a window: the
// skeleton of a new piece, parts from the shipped instrument catalog (braces
// by group, staves, tablature, channels, keys), staff group numbers, the
// tablature switch, percussion routing and the part-name labels.
#include "tests/setup/setupfixture.h"

#include "editor/document/palette.h"
#include "editor/setup/scorebuild.h"
#include "model/column.h"
#include "playback/catalogs/styles.h"
#include "playback/catalogs/tones.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <memory>

namespace qvtest {
namespace {

using namespace qv;

// A symbols palette whose measure-number flags are a plain field, so a test can set them and look
// for the same value in the view flags of the measure number that BuildSkeleton makes.
class TSymbolsState : public TQVPaletteAccess {
public:
    int Flags = 0;
    TQVPaletteKind Kind() override { return TQVPaletteKind::pkSymbols; }
    int MeasureNumberFlags() override { return Flags; }
};

// The setup host with its palette, music font and style catalog driven by fields, so one test can
// change them between two builds. Symbols and styles start switched off, so a build runs on the
// defaults until a test turns them on.
class TBuildHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    TSymbolsState Symbols;
    bool WithSymbols = false;
    int MusicFont = 0;
    // Answers null for a kind other than symbols, and for symbols too while WithSymbols is false.
    // The pointer leads into this host, so it is valid as long as the host lives.
    TQVPaletteAccess* GetPalette(TQVPaletteKind kind) override {
        return WithSymbols && kind == TQVPaletteKind::pkSymbols ? &Symbols : nullptr;
    }
    int MusicFontIndex() override { return MusicFont; }
    TQVTones Tones;
    // Handed out without a switch, unlike the style catalog, so key lookups reach Tones in every
    // test here.
    TQVTones* KeyCatalog() override { return &Tones; }
    TQVStyle Styles;
    bool WithStyles = false;
    TQVStyle* StyleCatalog() override { return WithStyles ? &Styles : nullptr; }
    // Builds the name from the number, so a label that fell back to the program's name is
    // recognisable: program 42 reads "Program 42".
    std::string GetInstrumentName(int program) override { return "Program " + std::to_string(program); }
};

// Starts each test with a score attached to a window and one skeleton piece in it, and offers
// readers that flatten the built parts into vectors. A test can then compare a whole result, order
// included, in one expectation.
class ScoreBuild : public ::testing::Test {
protected:
    // The score goes into the window before the skeleton is built, so the builds run on a score
    // that is already shown.
    void SetUp() override {
        Window = std::make_unique<TQVWindow>();
        Window->resize(1280, 800);
        Window->SetScore(&Score);
        Piece = BuildSkeleton(Host, Score, {});
    }
    // Runs before the fixture's members are destroyed, so the window lets go of the score while
    // both still exist.
    void TearDown() override { Window->SetScore(nullptr); }

    // Takes the first catalog entry with exactly this name. A miss records a failure but doesn't
    // stop the test: the null goes on to the builder, which passes over it, so the piece ends up
    // one part short.
    const TQVInstrumentDescription* Instrument(const std::string& name) {
        for (int i = 0; i < Host.Catalog.GetCount(); ++i)
            if (Host.Catalog.Get(i)->Name == name) return Host.Catalog.Get(i);
        ADD_FAILURE() << "no instrument " << name;
        return nullptr;
    }
    // A repeated name puts the same description pointer into the list again, and the builder makes
    // a separate part for each occurrence. The parts of an earlier build are replaced, which lets
    // a test call this in a loop on one piece.
    void Build(const std::vector<std::string>& names, TQVInstrumentBuild options = {}) {
        std::vector<const TQVInstrumentDescription*> chosen;
        for (const std::string& name : names) chosen.push_back(Instrument(name));
        BuildPartsFromInstruments(Host, Score, *Piece, chosen, options);
    }
    // The kind and span of each part's braces ("" none), "k/s" each.
    std::vector<std::string> Braces() {
        std::vector<std::string> result;
        for (int p = 0; p < Piece->GetPartCount(); ++p) {
            std::string text;
            for (TQVItem* item : Piece->GetPart(p)->GetMeasure(0)->Items())
                if (item->ItemType() == itAccolade) {
                    auto* mark = static_cast<TQVMark*>(item);
                    // The span counts the parts after the first one: a bracket over four strings
                    // reads "1/3" and a brace on a single piano "0/0". Several braces in one part
                    // would be joined by a space, so an extra one makes the comparison fail.
                    text += (text.empty() ? "" : " ") + std::to_string(mark->Value()) + "/" +
                            std::to_string(mark->ValueWord());
                }
            result.push_back(text);
        }
        return result;
    }
    // Reads the part's own channel, not that of its voices, so a percussion staff routed voice by
    // voice doesn't show here.
    std::vector<int> Channels() {
        std::vector<int> result;
        for (int p = 0; p < Piece->GetPartCount(); ++p) result.push_back(Piece->GetPart(p)->Channel());
        return result;
    }
    // Gives one number per staff, not per part, so a piano contributes two entries.
    std::vector<int> Groups() {
        std::vector<int> result;
        for (int p = 0; p < Piece->GetPartCount(); ++p)
            for (int s = 0; s < Piece->GetPart(p)->GetStaffCount(); ++s)
                result.push_back(Piece->GetPart(p)->GetStaff(s)->Group());
        return result;
    }
    // The pointers lead to the items in the part's first measure. Fetch them again after
    // UpdatePartNames, since switching the names off removes these labels.
    std::vector<TQVLyric*> Labels(TQVPart& part) {
        std::vector<TQVLyric*> labels;
        for (TQVItem* item : part.GetMeasure(0)->Items())
            if (item->ItemType() == itPartName) labels.push_back(static_cast<TQVLyric*>(item));
        return labels;
    }

    // The order of these members matters. Host is constructed from Temp.Path, so the folder comes
    // first, and destruction runs in reverse, so the window goes before the score and the host
    // before its folder.
    TSetupFolder Temp;
    TBuildHost Host{Temp.Path};
    TQVScore Score;
    std::unique_ptr<TQVWindow> Window;
    // Not owned: the piece belongs to Score. BuildSkeleton replaces the piece, so a test that
    // builds again has to store the new pointer before it uses Build or the readers above.
    TQVPiece* Piece = nullptr;
};

// Runs the skeleton with its defaults, with a 3/4 time signature, and with both time signature and
// tempo left out, then checks what reaches the piece and its first column.
TEST_F(ScoreBuild, SkeletonMakesOnePieceWithItsFirstColumn) {
    Host.WithSymbols = true;
    Host.Symbols.Flags = 0x21;
    Host.MusicFont = 2;
    // Value holds the upper figure times 256 plus the lower one: 3 * 256 + 4 is 772 for 3/4, and
    // 1028 is 4 * 256 + 4 for 4/4. In the last row no time signature is expected, so its 1028 is
    // never compared.
    const struct {
        TQVSkeleton Skeleton;
        bool Time;
        int Tempo, Pickup;
    } cases[] = {
        {{}, true, 60, 4},
        {{true, 3 * 256 + 4, 1, true}, true, 60, 4},
        {{false, 1028, 0, false}, false, 0, 0},
    };
    for (const auto& c : cases) {
        // A piece built before goes: the build starts again from nothing.
        BuildSkeleton(Host, Score, c.Skeleton);
        TQVPiece* piece = BuildSkeleton(Host, Score, c.Skeleton);
        ASSERT_EQ(Score.GetPieceCount(), 1);
        ASSERT_EQ(Score.GetPiece(0), piece);
        EXPECT_EQ(piece->Data().I16(PieceRec::X), 500);
        EXPECT_EQ(piece->Data().I16(PieceRec::Y), 700);
        // A skeleton without a tempo leaves these two unchecked, so the zeros in the last row are
        // fillers and not expected results.
        if (c.Skeleton.Tempo) {
            EXPECT_EQ(piece->Tempo(), c.Tempo);
            EXPECT_EQ(piece->Pickup(), c.Pickup);
        }
        ASSERT_EQ(piece->GetColumnCount(), 1);
        EXPECT_EQ(piece->GetColumn(0)->Data().U8(38), 64);
        TQVMark* time = ColumnMark(*piece, 0, itTimeSignature);
        // Fatal on a mismatch either way: a missing mark in the first two rows or an unwanted one
        // in the third ends the test here.
        ASSERT_EQ(time != nullptr, c.Time);
        if (time) {
            EXPECT_EQ(time->ValueWord(), c.Skeleton.Value);
            EXPECT_EQ(time->GetViewFlags(TQVViewStyle::vsComposition), c.Skeleton.Style);
            EXPECT_EQ(time->Data().U8(MarkRec::SymbolSet), 2);
        }
        TQVMark* number = ColumnMark(*piece, 0, itMeasureNumber);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->ValueWord(), 1);
        EXPECT_EQ(number->GetViewFlags(TQVViewStyle::vsComposition), 0x21);
        EXPECT_EQ(number->Data().U8(MarkRec::SymbolSet), 2);
        // Without a style item: the settings' measure-number offsets.
        EXPECT_EQ(number->GetOffsetY(TQVViewStyle::vsComposition), -200);
        EXPECT_EQ(ColumnMark(*piece, 1, itMeasureNumber), nullptr);
    }
    // Without a symbols palette the numbering flags are 0.
    Host.WithSymbols = false;
    // Builds once more because the flags are read while the mark is made; the number mark of the
    // earlier piece would still carry 0x21.
    TQVPiece* piece = BuildSkeleton(Host, Score, {});
    EXPECT_EQ(ColumnMark(*piece, 0, itMeasureNumber)->GetViewFlags(TQVViewStyle::vsComposition), 0);
}

// With a style item of the same class a mark copies its font and, for a
// time signature its end offsets, for a measure number its offsets; the
// part-name labels take the style lyric's size at the score's scale.
TEST_F(ScoreBuild, MarksTakeTheirStylesLook) {
    Host.WithStyles = true;
    Host.MusicFont = 1;
    // Returns the mark inside the style catalog, not a copy, so the edits below change what the
    // next build reads. They must therefore come before BuildSkeleton.
    auto styleMark = [&](int id) {
        auto* mark = dynamic_cast<TQVMark*>(Host.Styles.Get(static_cast<uint32_t>(id))->Item.get());
        EXPECT_TRUE(mark) << id;
        return mark;
    };
    TQVMark* time = styleMark(SetupStyle::TimeSignature);
    TQVMark* number = styleMark(SetupStyle::MeasureNumber);
    TQVMark* clef = styleMark(SetupStyle::Clef);
    ASSERT_TRUE(time && number && clef);
    for (TQVMark* mark : {time, number, clef}) {
        mark->Text = "Engraver";
        mark->SetFontSize(17);
        mark->Data().SetU8(MarkRec::FontStyle, 2);
        mark->Data().SetU8(MarkRec::SymbolSet, 5); // not taken: the program's music font wins
    }
    // Each offset is set in one view and on one axis with a value of its own, so a copy that mixed
    // up views, axes or the two marks would show in the checks below.
    time->SetEndOffsetX(TQVViewStyle::vsComposition, 11);
    time->SetEndOffsetY(TQVViewStyle::vsPart, -12);
    number->SetOffsetX(TQVViewStyle::vsComposition, 21);
    number->SetOffsetY(TQVViewStyle::vsPart, -22);
    // The piece from SetUp was made while the styles were still switched off, so its marks know
    // nothing of them and it has to be built again.
    Piece = BuildSkeleton(Host, Score, {});
    Build({"Cello"});
    // The order is time signature, measure number, clef; the offset checks after the loop rely on
    // these indexes.
    TQVMark* made[] = {ColumnMark(*Piece, 0, itTimeSignature), ColumnMark(*Piece, 0, itMeasureNumber),
                       StaffClef(*Piece->GetPart(0), 0)};
    for (TQVMark* mark : made) {
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->Text, "Engraver");
        EXPECT_FLOAT_EQ(mark->FontSize(), 17);
        EXPECT_EQ(mark->Data().U8(MarkRec::FontStyle), 2);
        EXPECT_EQ(mark->Data().U8(MarkRec::SymbolSet), 1);
    }
    EXPECT_EQ(made[0]->GetEndOffsetX(TQVViewStyle::vsComposition), 11);
    EXPECT_EQ(made[0]->GetEndOffsetY(TQVViewStyle::vsPart), -12);
    EXPECT_EQ(made[1]->GetOffsetX(TQVViewStyle::vsComposition), 21);
    EXPECT_EQ(made[1]->GetOffsetY(TQVViewStyle::vsPart), -22);
    EXPECT_EQ(made[2]->GetOffsetX(TQVViewStyle::vsComposition), 0);

    auto* name = dynamic_cast<TQVLyric*>(Host.Styles.Get(SetupStyle::PartName)->Item.get());
    ASSERT_TRUE(name);
    name->Text = "Serif";
    name->SetFontSize(10);
    // The expected size is the style's 10 times the scale in percent: 10 * 150 / 100 is 15, and at
    // 100 it stays 10.
    const struct {
        bool UseFontStyle;
        double Scale;
        float Size;
        const char* Font;
    } cases[] = {{true, 150, 15, "Serif"}, {true, 100, 10, "Serif"}};
    for (const auto& c : cases) {
        Host.Settings.SetUseFontStyle(c.UseFontStyle);
        Score.SetScale(c.Scale);
        // Removes the labels first, so that the next call makes new ones. Labels that already
        // exist keep their font, and updating them wouldn't show what a new label takes from the
        // style.
        UpdatePartNames(Host, Score, *Piece, {false});
        UpdatePartNames(Host, Score, *Piece, {});
        for (TQVLyric* label : Labels(*Piece->GetPart(0))) {
            EXPECT_FLOAT_EQ(label->FontSize(), c.Size) << c.Scale;
            EXPECT_EQ(label->Text, c.Font);
        }
    }
    // Without the font-style option a new label takes the presentation's
    // font; an existing one keeps its own.
    Host.Settings.SetUseFontStyle(false);
    UpdatePartNames(Host, Score, *Piece, {});
    for (TQVLyric* label : Labels(*Piece->GetPart(0))) EXPECT_EQ(label->Text, "Serif");
    // Only after the old labels are gone does the changed option have an effect: the labels made
    // next no longer take "Serif" from the style.
    UpdatePartNames(Host, Score, *Piece, {false});
    UpdatePartNames(Host, Score, *Piece, {});
    for (TQVLyric* label : Labels(*Piece->GetPart(0))) EXPECT_NE(label->Text, "Serif");
}

// Violin, Violin, Viola, Cello, piano, guitar over its tablature in D major.
TEST_F(ScoreBuild, StringsPianoAndGuitarWithTablature) {
    // The key must be in the column before the parts are built, because the build gives it to each
    // part's first measure.
    AddKeySignatureMark(Host, *Piece->GetColumn(0), 2, 0);
    Build({"Violin", "Violin", "Viola", "Cello", "Acoustic Grand Piano", "Guitar and Tablature"});
    ASSERT_EQ(Piece->GetPartCount(), 6);
    // One hooked bracket over the four strings, a brace for the piano, none
    // for the guitar (its group kind asks for none).
    EXPECT_EQ(Braces(), (std::vector<std::string>{"1/3", "", "", "", "0/0", ""}));
    EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The four strings have one staff each in group 1. The piano's two staves and the guitar's two
    // follow in group 2, so the guitar shares the piano's number although it carries no brace.
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));

    // Clefs and Lines run parallel, one entry per staff from the top. The guitar's second staff is
    // the tablature, with clef 13 and six lines. Top and Bottom are MIDI note numbers: the
    // violin's 55 is its open G string.
    const struct {
        int Part;
        const char* Name;
        const char* Brief;
        int Program;
        std::vector<int> Clefs, Lines;
        int Top, Bottom;
    } parts[] = {
        {0, "Violin", "Vln.", 40, {1}, {5}, 103, 55},
        {2, "Viola", "Vla.", 41, {3}, {5}, 91, 48},
        {3, "Cello", "Vc.", 42, {2}, {5}, 76, 36},
        {4, "Acoustic Grand Piano", "Pno.", 0, {1, 2}, {5, 5}, 108, 21},
        {5, "Guitar and Tablature", "Guit.", 24, {5, 13}, {5, 6}, 83, 40},
    };
    for (const auto& e : parts) {
        TQVPart& part = *Piece->GetPart(e.Part);
        EXPECT_EQ(part.Name(), e.Name);
        EXPECT_EQ(part.Abbreviation(), e.Brief);
        EXPECT_EQ(part.Timbre(), e.Program);
        EXPECT_EQ(part.RangeTop(), e.Top);
        EXPECT_EQ(part.RangeBottom(), e.Bottom);
        // Fatal on purpose, since the loop below uses the staff number as an index into Clefs and
        // Lines.
        ASSERT_EQ(part.GetStaffCount(), static_cast<int>(e.Clefs.size())) << e.Name;
        for (int s = 0; s < part.GetStaffCount(); ++s) {
            ASSERT_TRUE(StaffClef(part, s)) << e.Name << " " << s;
            EXPECT_EQ(StaffClef(part, s)->Value(), e.Clefs[s]) << e.Name;
            EXPECT_EQ(part.GetStaff(s)->LineCount(), e.Lines[s]) << e.Name;
            EXPECT_EQ(part.GetStaff(s)->GetVoiceCount(), 1);
        }
        // The column's key in every part.
        TQVMark* key = nullptr;
        for (TQVItem* item : part.GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) key = static_cast<TQVMark*>(item);
        ASSERT_TRUE(key) << e.Name;
        EXPECT_EQ(key->Value(), 2) << e.Name;
    }
    TQVPart& guitar = *Piece->GetPart(5);
    EXPECT_TRUE(guitar.IsSynchronized());
    EXPECT_FALSE(guitar.GetStaff(0)->Tablature());
    ASSERT_TRUE(guitar.GetStaff(1)->Tablature());
    // Standard guitar tuning as MIDI notes, lowest string at index 0: E, A, D, G, B, E.
    const int tuning[] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(guitar.GetStaff(1)->GetStringTuning(i), tuning[i]) << i;
    EXPECT_FALSE(Piece->GetPart(4)->IsSynchronized());

    // The channel numbering run at OK keeps them.
    Piece->AssignChannels();
    EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ScoreBuild, BracesAndChannelsByGroup) {
    // Eight equal instruments, so the bracket on the first part has to reach over the seven that
    // follow.
    const std::vector<std::string> eightViolins(8, "Violin");
    const struct {
        std::vector<std::string> Names;
        bool Groups;
        std::vector<std::string> Braces;
        std::vector<int> Channels;
    } cases[] = {
        {eightViolins, true, {"1/7", "", "", "", "", "", "", ""}, {0, 1, 2, 3, 4, 5, 6, 7}},
        // A one-staff drum takes channel 9 and leaves the counter.
        {{"Violin", "Synth Drum", "Flute"}, true, {"", "", ""}, {0, 9, 1}},
        // Groups of one single-staff instrument show no brace.
        {{"Violin", "Trumpet", "Violin"}, true, {"", "", ""}, {0, 1, 2}},
        {{"Violin", "Violin", "Trumpet"}, true, {"1/1", "", ""}, {0, 1, 2}},
        // A group of its own for each piano, even of the same name.
        {{"Acoustic Grand Piano", "Acoustic Grand Piano"}, true, {"0/0", "0/0"}, {0, 1}},
        // Without groups only instruments of several staves get a brace.
        {{"Violin", "Violin", "Acoustic Grand Piano"}, false, {"", "", "0/0"}, {0, 1, 2}},
        // The counter skips 9 and stays at 15.
        {std::vector<std::string>(17, "Flute"), true, {"1/16", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                                       "", ""},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15, 15}},
    };
    // The rows run on the same piece one after another, so each also checks that nothing of the
    // previous row's parts, braces or channels is left. The failure text prints Names[1], so a row
    // needs at least two names.
    for (const auto& c : cases) {
        TQVInstrumentBuild options;
        options.Groups = c.Groups;
        Build(c.Names, options);
        EXPECT_EQ(Braces(), c.Braces) << c.Names.size() << " " << c.Names[1];
        EXPECT_EQ(Channels(), c.Channels) << c.Names.size() << " " << c.Names[1];
    }
}

// The counter steps by one, jumps from 8 to 10 to keep 9 free for percussion, and stays at 15
// instead of running past the last channel.
TEST_F(ScoreBuild, SetupChannelCounter) {
    const std::pair<int, int> cases[] = {{0, 1}, {7, 8}, {8, 10}, {10, 11}, {14, 15}, {15, 15}};
    for (const auto& [from, to] : cases) EXPECT_EQ(NextSetupChannel(from), to) << from;
}

TEST_F(ScoreBuild, InstrumentKeyStepAndBuildFromNothing) {
    TQVInstrumentDescription horn;
    horn.Name = "Horn in F";
    horn.SetProgram(60);
    horn.SetKeyCode(13);
    horn.SetBraceKind(TQVInstrumentDescription::NoBrace);
    // The instrument's key gives the part a key mark, which then follows
    // the column's key (none: C major).
    const struct {
        bool InstrumentKey;
        int ColumnKey; // -1 none
        std::vector<int> PartKeys;
    } cases[] = {
        {false, -1, {}},
        {true, -1, {0}},
        {false, 3, {3}},
        {true, 3, {3}},
    };
    // The skeleton is built again for each row, so a column key from one row can't leak into the
    // next. The whole vector is compared: in the last row the part must hold a single key mark of
    // value 3, not one for the instrument and another for the column.
    for (const auto& c : cases) {
        Piece = BuildSkeleton(Host, Score, {});
        if (c.ColumnKey >= 0) AddKeySignatureMark(Host, *Piece->GetColumn(0), static_cast<uint8_t>(c.ColumnKey), 0);
        TQVInstrumentBuild options;
        options.InstrumentKey = c.InstrumentKey;
        BuildPartsFromInstruments(Host, Score, *Piece, {&horn}, options);
        ASSERT_EQ(Piece->GetPartCount(), 1);
        std::vector<int> keys;
        for (TQVItem* item : Piece->GetPart(0)->GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) keys.push_back(static_cast<TQVMark*>(item)->Value());
        EXPECT_EQ(keys, c.PartKeys) << c.InstrumentKey << " " << c.ColumnKey;
    }
    // No instrument at all: no part; nil descriptions are passed over.
    BuildPartsFromInstruments(Host, Score, *Piece, {nullptr}, {});
    // The horn part of the last row is still there before this build, so a count of 0 shows both
    // that old parts are cleared and that the null adds none.
    EXPECT_EQ(Piece->GetPartCount(), 0);
}

// A key of the key catalog keeps its entries, in the column and in the
// parts that follow it.
TEST_F(ScoreBuild, CatalogKeyCarriesItsEntries) {
    TQVToneDescription* tone = Host.Tones.Add();
    tone->MajorName = "Makam";
    // Fills the entry with 1, 2, 3 and so on, so that a lost, shifted or swapped byte changes the
    // words compared below.
    for (size_t i = 0; i < tone->Data.size(); ++i) tone->Data[i] = static_cast<uint8_t>(i + 1);
    // The bytes 1 to 14 read as 16-bit words, low byte first: 1 and 2 give 0x0201, and 13 and 14
    // give 0x0E0D.
    const std::vector<uint16_t> entries = {0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B, 0x0E0D};
    // Key 20 finds the tone added above and brings its entries along. Key 2 is an ordinary key
    // without entries, and 21 keeps its number but carries none.
    const struct {
        int Key;
        int Value;
        bool Entries;
    } cases[] = {{20, 20, true}, {2, 2, false}, {21, 21, false}}; // 21: no such catalog key
    for (const auto& c : cases) {
        Piece = BuildSkeleton(Host, Score, {});
        TQVMark* key = AddKeySignatureMark(Host, *Piece->GetColumn(0), static_cast<uint8_t>(c.Key), 1);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->Value(), c.Value);
        EXPECT_EQ(key->GetViewFlags(TQVViewStyle::vsComposition), 1);
        EXPECT_EQ(key->ExtraBlock() == entries, c.Entries) << c.Key;
        Build({"Flute"});
        int partKeys = 0;
        for (TQVItem* item : Piece->GetPart(0)->GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) {
                ++partKeys;
                EXPECT_EQ(static_cast<TQVMark*>(item)->Value(), c.Value);
                EXPECT_EQ(static_cast<TQVMark*>(item)->ExtraBlock() == entries, c.Entries) << c.Key;
            }
        // The loop above would pass with no key mark at all or with two, so the count is what
        // proves that the part got exactly one.
        EXPECT_EQ(partKeys, 1);
    }
}

TEST_F(ScoreBuild, TranspositionAndLanguageOfTheCatalog) {
    TQVInstrumentDescription d;
    d.Name = "Clarinet";
    d.Brief = "Cl.";
    d.GroupName = "Reed";
    d.Names.push_back({"Klarinette", "", "Holz", "DEU"});
    // The low word is the tag and the high word a signed 16-bit number of semitones: 0x0003 is 3
    // and 0xFFFE is -2.
    const uint32_t entry = 0xFFFE0003; // tag 3, two semitones down
    d.SetTransposition(1, &entry);
    d.SetBankWord(0x8105);
    TQVInstrumentBuild options;
    // Written in lower case while the entry says "DEU", so the name is found only if the
    // comparison ignores case.
    options.Language = "deu";
    BuildPartsFromInstruments(Host, Score, *Piece, {&d}, options);
    TQVPart& part = *Piece->GetPart(0);
    EXPECT_EQ(part.Name(), "Klarinette");
    EXPECT_EQ(part.Abbreviation(), "Cl."); // empty in the language: the default one
    EXPECT_EQ(part.InstrumentId(), 0x8105);
    ASSERT_EQ(part.Transposition().size(), 1u);
    EXPECT_EQ(part.Transposition()[0].Tag, 3);
    EXPECT_EQ(part.Transposition()[0].Semitones, -2);
}

TEST_F(ScoreBuild, StaffGroupNumbersFollowTheFirstBraces) {
    // Per part: the span of its first brace, -1 for none.
    const struct {
        std::vector<int> Spans;
        std::vector<int> Groups;
    } cases[] = {
        {{-1, 1, -1, -1}, {1, 2, 2, 3}},
        {{3, -1, -1, -1, -1}, {1, 1, 1, 1, 2}},
        {{0, 0, -1}, {1, 2, 3}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Piece->ClearParts();
        for (int span : c.Spans) {
            TQVPart* part = Piece->AddPart();
            // Two staves per part, so the check below can show that the number is given to the
            // whole part and not counted up staff by staff.
            part->AddNewStaff()->AddNewVoice();
            part->AddNewStaff()->AddNewVoice();
            if (span >= 0) AddBraceMark(Host, *part->EnsureMeasure(0), 0, static_cast<uint16_t>(span));
        }
        RenumberStaffGroups(*Piece);
        std::vector<int> groups;
        for (int p = 0; p < Piece->GetPartCount(); ++p) {
            EXPECT_EQ(Piece->GetPart(p)->GetStaff(0)->Group(), Piece->GetPart(p)->GetStaff(1)->Group());
            groups.push_back(Piece->GetPart(p)->GetStaff(0)->Group());
        }
        EXPECT_EQ(groups, c.Groups);
    }
}

TEST_F(ScoreBuild, TablatureSwitchAndPercussionRouting) {
    Build({"Acoustic Guitar (nylon)", "Acoustic Grand Piano"});
    TQVPart& guitar = *Piece->GetPart(0);
    TQVStaff& staff = *guitar.GetStaff(0);
    SetTablatureStaff(Host, guitar, staff, true);
    EXPECT_TRUE(staff.Tablature());
    EXPECT_EQ(staff.LineCount(), 6);
    EXPECT_EQ(StaffClef(guitar, 0)->Value(), 13);
    EXPECT_EQ(staff.GetStringTuning(0), 40);
    EXPECT_EQ(staff.GetStringTuning(5), 64);
    // Ticking it again keeps a tuning the user changed.
    staff.SetStringTuning(0, 38);
    SetTablatureStaff(Host, guitar, staff, true);
    EXPECT_EQ(staff.GetStringTuning(0), 38);
    SetTablatureStaff(Host, guitar, staff, false);
    EXPECT_FALSE(staff.Tablature());
    EXPECT_EQ(staff.LineCount(), 5);
    EXPECT_EQ(StaffClef(guitar, 0)->Value(), 1);

    // A one-staff part goes to the percussion channel as a whole.
    RoutePercussionStaff(guitar, staff, false);
    EXPECT_EQ(guitar.Channel(), 9);
    // In a part of several staves only the staff's voices do.
    TQVPart& piano = *Piece->GetPart(1);
    TQVStaff& lower = *piano.GetStaff(1);
    // A second voice makes the last argument of RoutePercussionStaff visible: with false only the
    // first voice is routed, with true both are.
    lower.AddNewVoice();
    RoutePercussionStaff(piano, lower, false);
    EXPECT_EQ(piano.Channel(), 1);
    EXPECT_EQ(lower.GetVoice(0)->Timbre(), piano.Timbre());
    EXPECT_EQ(lower.GetVoice(0)->Channel(), 9);
    EXPECT_FALSE(lower.GetVoice(1)->HasOwnTimbre());
    // The piano's program is 0, the same timbre the voices are expected to get below. With the
    // part at 5, a voice that copied the part's timbre would be caught.
    piano.SetTimbre(5);
    RoutePercussionStaff(piano, lower, true);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(lower.GetVoice(v)->Timbre(), 0);
        EXPECT_EQ(lower.GetVoice(v)->Channel(), 9);
    }
    // The upper staff must stay as it was: routing the lower one may not change the sound of the
    // rest of the part.
    EXPECT_FALSE(piano.GetStaff(0)->GetVoice(0)->HasOwnTimbre());
}

TEST_F(ScoreBuild, PartNameLabels) {
    Build({"Violin", "Cello"});
    TQVPart& violin = *Piece->GetPart(0);
    TQVPart& cello = *Piece->GetPart(1);
    cello.SetName("");
    // A single space counts as blank, so the fallback applies just as it would to an empty text.
    cello.SetAbbreviation(" ");
    violin.SetName("First\nViolin");

    // The cello has neither a name nor an abbreviation. Blank leaves the brief label without
    // lines, though the label itself still exists; the other fallback finds the name empty as well
    // and ends at the program's name.
    const struct {
        TQVBriefFallback Fallback;
        std::vector<std::string> CelloBrief;
    } fallbacks[] = {
        {TQVBriefFallback::Blank, {}},
        {TQVBriefFallback::NameThenInstrument, {"Program 42"}},
    };
    for (const auto& f : fallbacks) {
        TQVPartNames names;
        names.Fallback = f.Fallback;
        // Twice: the second run updates the two labels of each part.
        UpdatePartNames(Host, Score, *Piece, names);
        UpdatePartNames(Host, Score, *Piece, names);
        auto labels = Labels(violin);
        ASSERT_EQ(labels.size(), 2u);
        // Bit 0 of the view flags marks the brief label. The two are told apart by it, so the test
        // doesn't depend on their order in the measure.
        const bool firstIsFull = (labels[0]->Data().U8(LyricRec::ViewFlags) & 1) == 0;
        TQVLyric* full = firstIsFull ? labels[0] : labels[1];
        TQVLyric* brief = firstIsFull ? labels[1] : labels[0];
        // A line break in the name splits the label into two lines, and the first keeps its
        // newline character.
        EXPECT_EQ(full->Lines, (TQVWideStringList{"First\n", "Violin"}));
        EXPECT_EQ(brief->Lines, (TQVWideStringList{"Vln."}));
        EXPECT_EQ(brief->Data().U8(LyricRec::ViewFlags) & 1, 1);

        labels = Labels(cello);
        ASSERT_EQ(labels.size(), 2u);
        full = (labels[0]->Data().U8(LyricRec::ViewFlags) & 1) == 0 ? labels[0] : labels[1];
        brief = full == labels[0] ? labels[1] : labels[0];
        // An empty name: the program's name.
        EXPECT_EQ(full->Lines, (TQVWideStringList{"Program 42"}));
        EXPECT_EQ(brief->Lines, f.CelloBrief);
        EXPECT_EQ(Piece->SystemLeftOffsets().Get(0), 0);
    }

    // Switched off: the labels go and the first system is indented by 160,
    // unless forced.
    TQVPartNames off;
    off.Show = false;
    UpdatePartNames(Host, Score, *Piece, off);
    EXPECT_TRUE(Labels(violin).empty());
    EXPECT_TRUE(Labels(cello).empty());
    EXPECT_EQ(Piece->SystemLeftOffsets().Get(0), 160);
    // The labels stay off; Force only takes away the indent, so the offset goes from 160 back to
    // 0.
    off.Force = true;
    UpdatePartNames(Host, Score, *Piece, off);
    EXPECT_EQ(Piece->SystemLeftOffsets().Get(0), 0);
}

} // namespace
} // namespace qvtest
