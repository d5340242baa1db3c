// The score's questions the form answers from the settings, the instrument
// catalog, the term list and the palettes.
#include "tests/document/testhost.h"

#include "model/itemfields.h"
#include "playback/catalogs/instruments.h"

namespace qvtest {
namespace {

using namespace qv;

// Puts questions to the score as the model would, through the score's event hooks that the form
// has filled in.
class ScoreQueriesTest : public TDocumentTest {
protected:
    // An editor must have been made first. The result is 1 if the type was answered and 0 if not,
    // and the values come back through the references.
    int Dynamics(int itemType, int kind, int& v1, int& v2) {
        return Editor->QVScore->OnGetDynamics(Editor->QVScore.get(), itemType, kind, v1, v2);
    }
};

TEST_F(ScoreQueriesTest, DynamicsFromTheSettings) {
    TTestHost& host = MakeHost();
    host.Settings.SetPiano(50);
    host.Settings.SetForte(80);
    host.Settings.SetBracket(-30);
    MakeEditor();
    struct Case {
        int ItemType, Kind, Value1, Value2;
    };
    // With Piano at 50 and Forte at 80, kinds 3, 1 and 2 of type 110 give 43, 33 and 23, ten apart
    // below Piano, and kinds 5, 7 and 8 give 83, 93 and 103 above Forte. Kind 4 is the one row
    // whose two values differ: it returns Forte and Piano together. Type 79 passes on the bracket
    // setting unchanged.
    const Case cases[] = {
        {79, 3, -30, -30},  {110, 0, 50, 50},   {110, 1, 33, 33},   {110, 2, 23, 23},  {110, 3, 43, 43},
        {110, 4, 80, 50},   {110, 5, 83, 83},   {110, 6, 80, 80},   {110, 7, 93, 93},  {110, 8, 103, 103},
        {110, 9, 83, 83},   {110, 10, 103, 103}, {110, 11, 73, 73}, {110, 12, 83, 83}, {110, 13, 103, 103},
        {110, 50, 20, 20},  {110, 51, 20, 20},  {111, 0, 0, 0},     {116, 0, 1, 1},    {117, 0, 20, 20},
        {141, 0, 8, 8},     {143, 0, -20, -20},
    };
    for (const Case& c : cases) {
        // 999 is in none of the rows, so a value that the answer fails to set is noticed.
        int v1 = 999, v2 = 999;
        EXPECT_EQ(Dynamics(c.ItemType, c.Kind, v1, v2), 1) << c.ItemType << "/" << c.Kind;
        EXPECT_EQ(v1, c.Value1) << c.ItemType << "/" << c.Kind;
        EXPECT_EQ(v2, c.Value2) << c.ItemType << "/" << c.Kind;
    }
    // An unknown dynamic kind keeps its first value; other types are not
    // answered and keep both.
    int v1 = 7, v2 = 9;
    // The kind is unknown but the type is not, so the call still counts as answered and the first
    // value is copied over the second: 7 and 9 become 7 and 7.
    EXPECT_EQ(Dynamics(110, 30, v1, v2), 1);
    EXPECT_EQ(v1, 7);
    EXPECT_EQ(v2, 7);
    v1 = 7, v2 = 9;
    EXPECT_EQ(Dynamics(112, 0, v1, v2), 0);
    EXPECT_EQ(v1, 7);
    EXPECT_EQ(v2, 9);
}

// The staccato amount is a power of two of the setting, which is held to
// 1..5 so that a stored value cannot overflow it.
TEST_F(ScoreQueriesTest, StaccatoAmountIsAPowerOfTheSetting) {
    // The amount is 2 to the power of the setting less one: 4 gives 8 and 5 gives 16. 40 is held
    // to 5 and also gives 16, while 0 and -3 are held to 1 and give 1.
    const std::pair<int, int> cases[] = {{4, 8}, {1, 1}, {0, 1}, {5, 16}, {40, 16}, {-3, 1}};
    for (const auto& [staccato, expected] : cases) {
        Editor.reset();
        Host.reset();
        // The old host is gone before the file is removed and written anew, so the value is read
        // from the file by a new host and not taken from the case before.
        fs::remove(Ini);
        Preset("Effects", "Staccato", staccato);
        MakeEditor();
        int v1 = 0, v2 = 0;
        Dynamics(141, 0, v1, v2);
        EXPECT_EQ(v1, expected) << staccato;
    }
}

TEST_F(ScoreQueriesTest, StoredLevelsAreHeldToVelocities) {
    // Written straight into the settings file, so the out-of-range value arrives as a stored one.
    // The section name must be spelled exactly as it is here to be found.
    Preset("Dinamics", "Piano", 500);
    Preset("Dinamics", "Forte", -20);
    MakeEditor();
    int v1 = 0, v2 = 0;
    // Kind 4 returns both levels, so one call covers the value stored too high and the one stored
    // too low.
    Dynamics(110, 4, v1, v2);
    EXPECT_GE(v1, 0);
    EXPECT_LE(v1, 127);
    EXPECT_GE(v2, 0);
    EXPECT_LE(v2, 127);
}

TEST_F(ScoreQueriesTest, EffectsOfTremoloAndTrill) {
    TTestHost& host = MakeHost();
    host.Settings.SetETremolo(3);
    host.Settings.SetETrill(2);
    TFFileEditor& editor = MakeEditor();
    TQVScore& score = *editor.QVScore;
    // The second value starts at 5 and is checked once at the end, which shows that none of the
    // three calls touched it.
    int v1 = 0, v2 = 5;
    EXPECT_EQ(score.OnGetEffects(&score, 143, 0, v1, v2), 1);
    EXPECT_EQ(v1, 3);
    EXPECT_EQ(score.OnGetEffects(&score, 113, 0, v1, v2), 1);
    EXPECT_EQ(v1, 2);
    v1 = 7;
    EXPECT_EQ(score.OnGetEffects(&score, 141, 0, v1, v2), 0);
    EXPECT_EQ(v1, 7);
    EXPECT_EQ(v2, 5);
}

// --- instruments ---------------------------------------------------------------------

class InstrumentQueryTest : public TDocumentTest {
protected:
    // Gives the form a catalog that starts empty, so each test knows exactly which instruments
    // exist.
    class TCatalogHost : public TTestHost {
    public:
        using TTestHost::TTestHost;
        TQVInstruments Catalog;
        TQVInstruments* Instruments() override { return &Catalog; }
    };

    void SetUp() override {
        TDocumentTest::SetUp();
        auto host = std::make_unique<TCatalogHost>(Ini);
        // Taken before the host is handed over. Moving the unique_ptr does not move the object, so
        // the pointer stays valid while this host lives.
        Catalog = &host->Catalog;
        // Has to be in place before the editor is made, so that the form asks this host for its
        // catalog.
        Host = std::move(host);
        TFFileEditor& editor = MakeEditor();
        editor.QVScore->FLayoutLocked = true;
        Piece = new TQVPiece(editor.QVScore.get());
    }

    // One clef per staff, so the length of the list is also the staff count, which is set before
    // the clefs are. An accolade of 255 marks an instrument that has none.
    TQVInstrumentDescription* AddInstrument(uint8_t program, const std::string& name, std::vector<uint8_t> clefs,
                                            uint8_t accolade, uint8_t group) {
        TQVInstrumentDescription* d = Catalog->Add();
        d->SetProgram(program);
        d->Name = name;
        d->SetStaffCount(static_cast<int>(clefs.size()));
        for (size_t i = 0; i < clefs.size(); ++i) d->SetStaffClef(static_cast<int>(i), clefs[i]);
        d->Data[InstrumentBlock::BraceKind] = accolade;
        d->Data[InstrumentBlock::GroupKind] = group;
        return d;
    }
    // With no staves the part is new and the query has to supply them; otherwise it keeps the
    // staves it has. The first measure is made here because the helpers below read it.
    TQVPart* AddPart(uint8_t program, uint8_t channel, int staves) {
        auto* part = new TQVPart(Piece);
        part->SetTimbre(program);
        part->SetChannel(channel);
        for (int s = 0; s < staves; ++s) part->AddNewStaff()->AddNewVoice();
        part->EnsureMeasure(0);
        return part;
    }
    void Ask(TQVPart* part) { Editor->QVScore->OnGetInstrument(Editor->QVScore.get(), part); }

    // The clef codes at tick 0 of the first measure, by staff.
    static std::map<int, std::vector<int>> Clefs(TQVPart* part) {
        // A staff without a clef has no entry, and one with two clefs has a list of two, so both a
        // missing and a doubled clef fail the comparison.
        std::map<int, std::vector<int>> clefs;
        TQVMeasure* m = part->GetMeasure(0);
        for (int i = 0; i < m->GetItemCount(); ++i) {
            // Items that are not marks give null here and are passed over. The staff is the voice
            // code without its low four bits.
            auto* mark = dynamic_cast<TQVMark*>(m->GetItem(i));
            if (mark && mark->ItemType() == itClef && ItemTick(mark) == 0)
                clefs[mark->VoiceCode() >> 4].push_back(mark->Value());
        }
        return clefs;
    }
    static std::vector<TQVMark*> Accolades(TQVPart* part) {
        std::vector<TQVMark*> marks;
        TQVMeasure* m = part->GetMeasure(0);
        for (int i = 0; i < m->GetItemCount(); ++i)
            if (auto* mark = dynamic_cast<TQVMark*>(m->GetItem(i)); mark && mark->ItemType() == itAccolade)
                marks.push_back(mark);
        return marks;
    }

    TQVInstruments* Catalog = nullptr;
    TQVPiece* Piece = nullptr;
};

TEST_F(InstrumentQueryTest, DrumChannelAndUnknownProgramsGetPlainClefs) {
    // Program 0 is in the catalog with two other clefs and an accolade, so the drum part shows
    // that channel 9 is decided before the program is looked up.
    AddInstrument(0, "Piano", {1, 2}, 0, 0);
    TQVPart* drums = AddPart(0, 9, 2);
    Ask(drums);
    EXPECT_EQ(Clefs(drums), (std::map<int, std::vector<int>>{{0, {15}}, {1, {15}}}));
    EXPECT_TRUE(Accolades(drums).empty());

    TQVPart* unknown = AddPart(77, 0, 2);
    // Only missing clefs are filled in: staff 0 keeps the 3 it was given, and staff 1, which had
    // none, gets 1.
    auto* kept = static_cast<TQVMark*>(CreateItem(itClef, unknown->GetMeasure(0)));
    kept->SetValue(3);
    Ask(unknown);
    EXPECT_EQ(Clefs(unknown), (std::map<int, std::vector<int>>{{0, {3}}, {1, {1}}}));
}

TEST_F(InstrumentQueryTest, NewPartGetsTheInstrumentsStavesClefsAndAccolade) {
    AddInstrument(0, "Piano", {1, 2}, 0, 0);
    // 14 is a percussion clef. The part using it is on channel 2, so the clef cannot stand and
    // comes out as 1.
    AddInstrument(40, "Strange", {14}, 255, 0);
    // Made without staves, so the two found afterwards come from the catalog.
    TQVPart* piano = AddPart(0, 0, 0);
    Ask(piano);
    EXPECT_EQ(piano->GetStaffCount(), 2);
    EXPECT_EQ(Clefs(piano), (std::map<int, std::vector<int>>{{0, {1}}, {1, {2}}}));
    ASSERT_EQ(Accolades(piano).size(), 1u);
    EXPECT_EQ(Accolades(piano)[0]->Value(), 0);
    // Asked again, the part keeps its clefs and its one accolade.
    Ask(piano);
    // A repeated query must add nothing; a second clef would show as a list of two for its staff.
    EXPECT_EQ(Clefs(piano), (std::map<int, std::vector<int>>{{0, {1}}, {1, {2}}}));
    EXPECT_EQ(Accolades(piano).size(), 1u);
    // A percussion clef off the drum channel becomes a treble clef; no
    // accolade for an instrument without one.
    TQVPart* strange = AddPart(40, 2, 0);
    Ask(strange);
    EXPECT_EQ(Clefs(strange), (std::map<int, std::vector<int>>{{0, {1}}}));
    EXPECT_TRUE(Accolades(strange).empty());
}

TEST_F(InstrumentQueryTest, GroupedInstrumentExtendsTheEarlierPartsAccolade) {
    AddInstrument(48, "Strings", {1}, 2, 2);
    AddInstrument(0, "Piano", {1, 2}, 0, 0);
    TQVPart* first = AddPart(48, 0, 1);
    // Set by hand, because the query is never made for the first part and the later ones need an
    // accolade to extend.
    CreateItem(itAccolade, first->GetMeasure(0));
    TQVPart* second = AddPart(48, 1, 1);
    TQVPart* third = AddPart(48, 2, 1);
    // Each query looks back over the earlier parts of the same instrument to the one holding the
    // accolade and raises its value: 1 after the second part, 2 after the third.
    Ask(second);
    EXPECT_EQ(Accolades(first)[0]->ValueWord(), 1);
    Ask(third);
    EXPECT_EQ(Accolades(first)[0]->ValueWord(), 2);
    EXPECT_TRUE(Accolades(second).empty());
    EXPECT_TRUE(Accolades(third).empty());
    // Another instrument between stops the walk.
    TQVPart* piano = AddPart(0, 3, 2);
    TQVPart* after = AddPart(48, 4, 1);
    Ask(piano);
    // The part before this one is a piano, so the search ends there and the first accolade stays
    // at 2.
    Ask(after);
    EXPECT_EQ(Accolades(first)[0]->ValueWord(), 2);
    EXPECT_TRUE(Accolades(after).empty()); // one staff: no accolade of its own
}

// --- terms, plug-ins, chord level ------------------------------------------------------

TEST_F(ScoreQueriesTest, TermsFromTheProgramsList) {
    class TTermHost : public TTestHost {
    public:
        using TTestHost::TTestHost;
        TQVTermList List;
        const TQVTermList* Terms() override { return &List; }
    };
    // The reference is taken before the move, and the list is filled through it once the fixture
    // owns the host.
    auto host = std::make_unique<TTermHost>(Ini);
    TTermHost& terms = *host;
    Host = std::move(host);
    TQVTermEntry allegro{"Allegro", std::make_unique<TQVTermData>()};
    // The first number comes back as the result of the query, the other two as its two values.
    allegro.Data->SetValues(2, 0, 132);
    allegro.Data->Text = "tempo";
    terms.List.push_back(std::move(allegro));
    TFFileEditor& editor = MakeEditor();
    TQVScore& score = *editor.QVScore;
    int v1 = -1, v2 = -1;
    std::string data;
    // Only the first line of the text is looked up, so the words after the line break do not
    // prevent a match.
    EXPECT_EQ(score.OnGetTerms(&score, 0, "Allegro\nma non troppo", v1, v2, data), 2);
    EXPECT_EQ(v1, 0);
    EXPECT_EQ(v2, 132);
    EXPECT_EQ(data, "tempo");
    v1 = v2 = -1;
    EXPECT_EQ(score.OnGetTerms(&score, 2, "Allegro", v1, v2, data), 2);
    // The same word is known for 0 and 2 but not for 1, so the second argument alone can rule out
    // a match.
    EXPECT_EQ(score.OnGetTerms(&score, 1, "Allegro", v1, v2, data), 0);
    EXPECT_EQ(score.OnGetTerms(&score, 0, "Presto", v1, v2, data), 0);
}

TEST_F(ScoreQueriesTest, WithoutCatalogsNothingIsKnown) {
    TFFileEditor& editor = MakeEditor();
    TQVScore& score = *editor.QVScore;
    int v1 = 0, v2 = 0;
    std::string data;
    // The plain host offers no term list, so the form has to answer 0 and not reach into a missing
    // one.
    EXPECT_EQ(score.OnGetTerms(&score, 0, "Allegro", v1, v2, data), 0);
    EXPECT_EQ(score.OnGetVSTHandle(&score, "Synth"), nullptr);
    EXPECT_EQ(score.GetChordLevel(&score), 0);
    // Switched on after the editor was made, so the level is fetched at each question and not kept
    // from the start.
    Host->WithPalettes = true;
    Host->PaletteState.Level = 3;
    EXPECT_EQ(score.GetChordLevel(&score), 3);
}

} // namespace
} // namespace qvtest
