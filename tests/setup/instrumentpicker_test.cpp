// The two-tree instrument picker: the language list and its setting, the
// catalog tree by group, the chosen tree's groups, sorting, adds, removes,
// the owner's refusal, the first add's pruning and the tree rebuilt from a
// piece.
#include "tests/setup/pickerfixture.h"

#include "model/mark.h"
#include "model/itemtypes.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace qvtest {
namespace {

using namespace qv;

// Names the programs so that a part without a name shows which it plays.
class TNamedHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    // The rebuild test relies on this text: a part with an empty name and program 0 must show up
    // in the chosen tree as "Program 0".
    std::string GetInstrumentName(int program) override { return "Program " + std::to_string(program); }
};

// Each test gets its own store, catalog and picker. Changes counts calls of OnChanged over the
// whole test and is not reset by Open, so a test sets it to 0 just before the action it measures.
class PickerTest : public ::testing::Test {
protected:
    // Members are built in the order written and destroyed in reverse. Host takes Temp.Path, so
    // Temp must come first; Picker is declared after Host and Catalog so that it goes before the
    // two objects it works on.
    TSetupFolder Temp;
    TNamedHost Host{Temp.Path};
    TQVInstruments Catalog;
    std::unique_ptr<TQVInstrumentPicker> Picker;
    int Changes = 0;

    PickerTest() { FillSmallCatalog(Catalog); }

    // A picker over the small catalog, with this language stored before.
    TQVInstrumentPicker& Open(const std::string& stored = "", TQVInstruments* catalog = nullptr) {
        // An empty code writes nothing, so a language stored by an earlier Open in the same test
        // stays in force. The write has to come before the picker is built and given its catalog,
        // where the stored code takes effect.
        if (!stored.empty()) Host.Store.WriteRegString("InstrumentLanguage", "Language", stored);
        Picker = std::make_unique<TQVInstrumentPicker>(Host);
        Picker->OnChanged = [this] { ++Changes; };
        // A null argument selects the small catalog, so a picker without a catalog cannot be had
        // through Open; a test for that calls SetCatalog(nullptr) itself.
        Picker->SetCatalog(catalog ? catalog : &Catalog);
        return *Picker;
    }
    void SetLanguage(const std::string& code) {
        // findText gives -1 for a code that is not in the box, and setting -1 clears the choice.
        // The box signals a change only if the index differs from the current one, so choosing the
        // present language does nothing.
        Picker->CBLanguage->setCurrentIndex(Picker->CBLanguage->findText(QString::fromStdString(code)));
    }
    void Add(std::initializer_list<std::string> texts) {
        Select(*Picker->TVSource, texts);
        Picker->CBAdd->click();
    }
    void Remove(std::initializer_list<std::string> texts) {
        Select(*Picker->TVDest, texts);
        Picker->CBRemove->click();
    }
    // Lists catalog positions in the order of the chosen tree, top to bottom, so one vector shows
    // both which instruments were chosen and how they are sorted.
    std::vector<int> ChosenPositions() const {
        std::vector<int> positions;
        for (const TQVInstrumentDescription* d : Picker->Chosen()) positions.push_back(d->GetIndex());
        return positions;
    }
    std::string Stored() const { return Host.Store.ReadRegString("InstrumentLanguage", "Language", "<none>"); }
};

std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

TEST_F(PickerTest, LanguageFollowsTheStoredCodeAndNamesTheCatalogTree) {
    // The Oboe's group reads WOODWINDS in this tree and in the French one below, where it stands
    // beside Woodwinds. The catalog tree keeps two groups whose texts differ just in case.
    const std::string german = "Streicher(Violine,Bratsche) Holzbläser(Flöte) WOODWINDS(Oboe) Tasteninstrumente(Klavier)";
    // The second case stores "fra" and expects "FRA": the stored code is matched without regard to
    // case, while Language() gives the catalog's spelling.
    struct TCase {
        std::string Stored, Language, Source;
    } cases[] = {
        {"", "DEU", german},
        {"fra", "FRA", "Cordes(Violon,Alto) Woodwinds(Flute) WOODWINDS(Oboe) Keyboards(Piano)"},
        {"XYZ", "DEU", german}, // no catalog entry uses it: the first language
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        // The store outlives each picker and Open skips an empty code, so a value from an earlier
        // case would otherwise count as stored in a case that wants none.
        Host.Store.DeleteRegValue("InstrumentLanguage", "Language");
        Open(c.Stored);
        EXPECT_EQ(Items(*Picker->CBLanguage), (std::vector<std::string>{"DEU", "FRA"}));
        EXPECT_EQ(Picker->Language(), c.Language);
        EXPECT_EQ(Dump(*Picker->TVSource), c.Source);
        EXPECT_EQ(Dump(*Picker->TVDest), "");
        // Opening chooses without writing the setting.
        EXPECT_EQ(Stored(), c.Stored.empty() ? "<none>" : c.Stored);
    }
}

TEST_F(PickerTest, CatalogTreeCarriesTheCatalogsOwnEntries) {
    Open("DEU");
    for (int i = 0; i < Catalog.GetCount(); ++i) {
        // The lookup goes by the German text, so it needs a name that is unique in the tree. The
        // node must then hold the catalog's own pointer, not a copy as in the chosen tree.
        QTreeWidgetItem* node = FindNode(*Picker->TVSource, ShownInstrumentName(*Catalog.Get(i), "DEU"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(NodeDescription(node), Catalog.Get(i));
        // A group node carries no description, which is how it can be told from an instrument. The
        // call needs a parent, which holds here because each entry of the small catalog has a
        // group.
        EXPECT_EQ(NodeDescription(node->parent()), nullptr);
    }
}

TEST_F(PickerTest, MissingEmptyOrUnnamedCatalogs) {
    TQVInstruments empty;
    TQVInstruments unnamed;
    AddEntry(unnamed, {"Harp", "Hp.", "Strings", 46});
    // The empty group text shows the difference between the trees: the catalog tree puts Lute
    // under a group node with no text, dumped as "(Lute)", while the chosen tree lists it at the
    // top level.
    AddEntry(unnamed, {"Lute", "Lt.", "", 24});
    struct TCase {
        const char* What;
        TQVInstruments* Catalog;
        std::string Source, Chosen;
    } cases[] = {
        {"nil", nullptr, "", ""},
        {"empty", &empty, "", ""},
        // No localized names: no languages, the default names and groups.
        {"unnamed", &unnamed, "Strings(Harp) (Lute)", "Strings(Harp) Lute"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Open("DEU");
        // Something must be chosen before the catalog is exchanged; the empty chosen tree checked
        // below then proves that SetCatalog clears earlier choices.
        Add({"Violine"});
        Picker->SetCatalog(c.Catalog);
        EXPECT_EQ(Picker->CBLanguage->count(), 0);
        EXPECT_EQ(Picker->Language(), "");
        EXPECT_EQ(Dump(*Picker->TVSource), c.Source);
        EXPECT_EQ(Dump(*Picker->TVDest), "");
        // selectAll reaches just the rows that are laid out, so the children of a collapsed group
        // would be missed. It selects the group nodes as well, and these add nothing.
        Picker->TVSource->expandAll();
        Picker->TVSource->selectAll();
        Picker->CBAdd->click();
        // An instrument without a group name stays outside the groups.
        EXPECT_EQ(Dump(*Picker->TVDest), c.Chosen);
    }
}

TEST_F(PickerTest, AddsGroupAndSortInCatalogOrder) {
    // Positions follow the tree, not plain ascending order. In the first case Bratsche (2) stands
    // before Flöte (1) because it belongs to Streicher, whose first instrument, Violine (0), puts
    // that group ahead.
    struct TCase {
        std::string Language;
        std::vector<std::vector<std::string>> Adds; // one click each, in selection order
        std::string Chosen;
        std::vector<int> Positions;
    } cases[] = {
        {"DEU", {{"Bratsche"}, {"Klavier"}, {"Violine"}, {"Flöte"}},
         "Streicher(Violine,Bratsche) Holzbläser(Flöte) Tasteninstrumente(Klavier)", {0, 2, 1, 4}},
        {"FRA", {{"Oboe", "Violon", "Alto"}}, "Cordes(Violon,Alto) WOODWINDS(Oboe)", {0, 2, 3}},
        // Groups met again without regard to case take the last text.
        {"FRA", {{"Flute"}, {"Oboe"}}, "WOODWINDS(Flute,Oboe)", {1, 3}},
        {"FRA", {{"Oboe"}, {"Flute"}}, "Woodwinds(Flute,Oboe)", {1, 3}},
        {"DEU", {{"Violine"}, {"Violine"}}, "Streicher(Violine,Violine)", {0, 0}},
        // A group node chosen with instruments adds nothing of its own.
        {"DEU", {{"Streicher", "Flöte"}}, "Holzbläser(Flöte)", {1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chosen);
        Open(c.Language);
        Changes = 0;
        for (const auto& add : c.Adds) {
            // The selection is emptied and built up one node at a time, so that the nodes are
            // selected in the order of the case. Oboe, Violon, Alto must still come out as
            // positions 0, 2, 3.
            Select(*Picker->TVSource, {});
            for (const std::string& text : add) FindNode(*Picker->TVSource, text)->setSelected(true);
            Picker->CBAdd->click();
        }
        EXPECT_EQ(Dump(*Picker->TVDest), c.Chosen);
        EXPECT_EQ(ChosenPositions(), c.Positions);
        // One click gives one notification however many instruments it adds: four clicks in the
        // first case count 4, three instruments in one click count 1.
        EXPECT_EQ(Changes, static_cast<int>(c.Adds.size()));
        for (int i = 0; i < Picker->TVDest->topLevelItemCount(); ++i)
            EXPECT_TRUE(Picker->TVDest->topLevelItem(i)->isExpanded());
    }
}

TEST_F(PickerTest, ChosenAreCopiesThatRememberTheirCatalogPosition) {
    Open("DEU");
    Add({"Klavier"});
    const auto chosen = Picker->Chosen();
    // Stops the test here if the add failed, since the lines below index the first element.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_NE(chosen[0], Catalog.Get(4));
    // The copy belongs to no catalog, yet still reports position 4. Sorting depends on that
    // number, so a copy must take it over from its original.
    EXPECT_EQ(chosen[0]->Catalog, nullptr);
    EXPECT_EQ(chosen[0]->GetIndex(), 4);
    // Name keeps the default text "Piano" although the tree shows "Klavier"; the German text comes
    // from Names, which is copied along.
    EXPECT_EQ(chosen[0]->Name, "Piano");
    EXPECT_EQ(chosen[0]->Names, Catalog.Get(4)->Names);
    EXPECT_EQ(chosen[0]->Clefs, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(chosen[0]->Data, Catalog.Get(4)->Data);
    // After an add the new node is the current one, under the name of the language in use.
    EXPECT_EQ(Picker->TVDest->currentItem()->text(0), "Klavier");
}

TEST_F(PickerTest, SortAndGroupsToggles) {
    Open("DEU");
    // Without sorting, instruments stay in the order of the clicks, and a group stands where its
    // first instrument arrived. Violine joins Streicher behind Bratsche, which gives positions 4,
    // 2, 0.
    Picker->CBSort->setChecked(false);
    Add({"Klavier"});
    Add({"Bratsche"});
    Add({"Violine"});
    EXPECT_EQ(Dump(*Picker->TVDest), "Tasteninstrumente(Klavier) Streicher(Bratsche,Violine)");
    EXPECT_EQ(ChosenPositions(), (std::vector<int>{4, 2, 0}));
    // The steps build on each other. Each flips a button from its present state, because
    // setChecked with the state already set signals nothing. Ungrouping keeps the order 4, 2, 0;
    // sorting then turns it into 0, 2, 4.
    struct TStep {
        QPushButton* Button;
        bool Down;
        std::string Chosen;
    } steps[] = {
        {Picker->CBGroup, false, "Klavier Bratsche Violine"},
        {Picker->CBSort, true, "Violine Bratsche Klavier"},
        {Picker->CBGroup, true, "Streicher(Violine,Bratsche) Tasteninstrumente(Klavier)"},
    };
    for (const TStep& step : steps) {
        step.Button->setChecked(step.Down);
        EXPECT_EQ(Dump(*Picker->TVDest), step.Chosen);
    }
    Changes = 0;
    Picker->CBGroup->setChecked(false);
    Add({"Flöte"});
    // Flöte (1) is sorted in between Violine (0) and Bratsche (2), though without groups.
    EXPECT_EQ(Dump(*Picker->TVDest), "Violine Flöte Bratsche Klavier");
    EXPECT_EQ(Changes, 1); // only the add rebuilds the owner's parts
}

TEST_F(PickerTest, RegroupingMatchesGroupTextsExactly) {
    Open("FRA");
    Add({"Flute"});
    Add({"Oboe"});
    ASSERT_EQ(Dump(*Picker->TVDest), "WOODWINDS(Flute,Oboe)");
    // The add had put both under one node by ignoring case. Regroup goes back to each instrument's
    // own group text, so the two spellings part again.
    Picker->Regroup();
    EXPECT_EQ(Dump(*Picker->TVDest), "Woodwinds(Flute) WOODWINDS(Oboe)");
}

TEST_F(PickerTest, LanguageChangeRenamesGroupsNotInstruments) {
    Open("DEU");
    Add({"Violine"});
    Add({"Oboe"});
    Add({"Klavier"});
    ASSERT_EQ(Dump(*Picker->TVDest), "Streicher(Violine) WOODWINDS(Oboe) Tasteninstrumente(Klavier)");
    Changes = 0;
    // The picker starts in German, so FRA comes first to make both steps real changes.
    // "Cordes(Violine)" shows the rule: the group text follows the language, the instrument keeps
    // the text it was added with.
    struct TCase {
        std::string Code, Source, Chosen;
    } cases[] = {
        {"FRA", "Cordes(Violon,Alto) Woodwinds(Flute) WOODWINDS(Oboe) Keyboards(Piano)",
         "Cordes(Violine) WOODWINDS(Oboe) Keyboards(Klavier)"},
        {"DEU", "Streicher(Violine,Bratsche) Holzbläser(Flöte) WOODWINDS(Oboe) Tasteninstrumente(Klavier)",
         "Streicher(Violine) WOODWINDS(Oboe) Tasteninstrumente(Klavier)"},
    };
    for (const TCase& c : cases) {
        SetLanguage(c.Code);
        EXPECT_EQ(Picker->Language(), c.Code);
        EXPECT_EQ(Stored(), c.Code);
        EXPECT_EQ(Dump(*Picker->TVSource), c.Source);
        EXPECT_EQ(Dump(*Picker->TVDest), c.Chosen);
    }
    // A new language leaves the chosen instruments as they are, so the owner is not told to
    // rebuild its parts.
    EXPECT_EQ(Changes, 0);
    // A new picker opens on the stored language.
    Host.Store.WriteRegString("InstrumentLanguage", "Language", "fra");
    Picker = std::make_unique<TQVInstrumentPicker>(Host);
    Picker->SetCatalog(&Catalog);
    EXPECT_EQ(Picker->Language(), "FRA");
}

TEST_F(PickerTest, RemovingFreesNodesAndEmptyGroups) {
    const std::string all = "Streicher(Violine,Bratsche) Holzbläser(Flöte) Tasteninstrumente(Klavier)";
    // Deleting a tree node deletes its children too. An instrument selected along with its group
    // must therefore not be freed a second time, which is why Bratsche and Streicher are tried
    // group last and group first.
    struct TCase {
        std::vector<std::string> Selected;
        std::string Chosen;
    } cases[] = {
        {{"Flöte"}, "Streicher(Violine,Bratsche) Tasteninstrumente(Klavier)"},
        {{"Violine"}, "Streicher(Bratsche) Holzbläser(Flöte) Tasteninstrumente(Klavier)"},
        {{"Violine", "Bratsche", "Klavier"}, "Holzbläser(Flöte)"},
        // A selected group goes with its instruments, however they were selected.
        {{"Bratsche", "Streicher"}, "Holzbläser(Flöte) Tasteninstrumente(Klavier)"},
        {{"Streicher", "Violine"}, "Holzbläser(Flöte) Tasteninstrumente(Klavier)"},
        {{}, all},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Chosen);
        Open("DEU");
        Add({"Violine", "Bratsche", "Flöte", "Klavier"});
        ASSERT_EQ(Dump(*Picker->TVDest), all);
        Changes = 0;
        // An add leaves a current node behind. Clearing the selection makes sure that the click
        // removes just what the case lists, above all in the case that lists nothing.
        Picker->TVDest->clearSelection();
        for (const std::string& text : c.Selected) FindNode(*Picker->TVDest, text)->setSelected(true);
        Picker->CBRemove->click();
        EXPECT_EQ(Dump(*Picker->TVDest), c.Chosen);
        // A click with nothing selected must not notify the owner; any other counts once, even for
        // three instruments.
        EXPECT_EQ(Changes, c.Selected.empty() ? 0 : 1);
    }
    // This relies on the last case of the loop having an empty selection: the tree still holds all
    // four instruments and Changes is 0, so the count of 1 below belongs to this click.
    Picker->CBRemoveAll->click();
    EXPECT_EQ(Dump(*Picker->TVDest), "");
    EXPECT_TRUE(Picker->Chosen().empty());
    EXPECT_EQ(Changes, 1);
}

TEST_F(PickerTest, KeysAndDoubleClicks) {
    Open("DEU");
    Picker->TVSource->expandAll();
    Picker->resize(600, 400);
    Picker->show();
    // Real mouse and key events need a window on screen, and the row positions used below exist
    // only once the trees are laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Picker.get()));
    // The node is scrolled into view first, so that its centre lies inside the viewport, the
    // widget that receives a tree's mouse events. An item view takes a double click only on the
    // row pressed before, hence the single click at the same point.
    auto doubleClick = [](QTreeWidget& tree, const std::string& text) {
        QTreeWidgetItem* node = FindNode(tree, text);
        tree.scrollToItem(node);
        const QPoint at = tree.visualItemRect(node).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    };
    auto key = [](QTreeWidget& tree, const std::string& text, Qt::Key k, Qt::KeyboardModifiers modifiers) {
        Select(tree, {text});
        QTest::keyClick(&tree, k, modifiers);
    };
    // Each step starts from the tree the previous one left. Plus and minus count only with the
    // keypad modifier, and a double click on a group adds nothing; those steps repeat the text
    // before them.
    struct TStep {
        std::function<void()> Act;
        std::string Chosen;
    } steps[] = {
        {[&] { key(*Picker->TVSource, "Violine", Qt::Key_Plus, Qt::KeypadModifier); }, "Streicher(Violine)"},
        {[&] { key(*Picker->TVSource, "Flöte", Qt::Key_Plus, Qt::NoModifier); }, "Streicher(Violine)"},
        {[&] { doubleClick(*Picker->TVSource, "Klavier"); }, "Streicher(Violine) Tasteninstrumente(Klavier)"},
        {[&] { doubleClick(*Picker->TVSource, "Streicher"); }, "Streicher(Violine) Tasteninstrumente(Klavier)"},
        {[&] { key(*Picker->TVDest, "Violine", Qt::Key_Minus, Qt::NoModifier); },
         "Streicher(Violine) Tasteninstrumente(Klavier)"},
        {[&] { key(*Picker->TVDest, "Violine", Qt::Key_Minus, Qt::KeypadModifier); }, "Tasteninstrumente(Klavier)"},
        {[&] { doubleClick(*Picker->TVDest, "Klavier"); }, ""},
    };
    for (const TStep& step : steps) {
        step.Act();
        EXPECT_EQ(Dump(*Picker->TVDest), step.Chosen);
    }
    // Four of the seven steps change the tree: keypad plus, the double click on Klavier in each
    // tree, and keypad minus.
    EXPECT_EQ(Changes, 4);
}

TEST_F(PickerTest, OwnerRefusesAnAddBeforeAnythingChanges) {
    Open("DEU");
    Add({"Violine"});
    std::vector<int> asked;
    bool allow = false;
    // The owner is asked with the number of instruments about to be added. Streicher, Bratsche and
    // Klavier are selected, but the group does not count, so it hears 2. Capturing allow by
    // reference lets the same add be refused and then accepted.
    Picker->CanAdd = [&](int adding) {
        asked.push_back(adding);
        return allow;
    };
    Changes = 0;
    Add({"Streicher", "Bratsche", "Klavier"});
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(Dump(*Picker->TVDest), "Streicher(Violine)");
    EXPECT_EQ(Changes, 0);
    allow = true;
    Add({"Streicher", "Bratsche", "Klavier"});
    EXPECT_EQ(asked, (std::vector<int>{2, 2}));
    EXPECT_EQ(Dump(*Picker->TVDest), "Streicher(Violine,Bratsche) Tasteninstrumente(Klavier)");
    EXPECT_EQ(Changes, 1);
    // Nothing selected: nothing is asked.
    Select(*Picker->TVSource, {});
    Picker->CBAdd->click();
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(PickerTest, AFailingOwnerIsReportedNotThrown) {
    Open("DEU");
    // This takes the place of the counting callback. The click runs it inside Qt's signal
    // handling, which an exception must not pass through, so the picker has to catch it and hand
    // its text to the host as a message.
    Picker->OnChanged = [] { throw std::runtime_error("Cannot build the parts"); };
    Add({"Violine"});
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Text, "Cannot build the parts");
}

// --- the tree rebuilt from a piece ---------------------------------------------------------------

struct TPartRow {
    // One row describes one part. Clefs holds one entry per staff, top staff first, so its size is
    // also the number of staves; it must not be empty, since BuildPiece sets the line count on
    // staff 0.
    std::string Name;
    uint8_t Program = 0;
    std::vector<uint8_t> Clefs{1};
    int Brace = -1; // none
    uint8_t Lines = 5;
    bool Tablature = false;
    TQVTransposition Transposition{};
};

TQVMark* AddMark(TQVMeasure& measure, uint8_t type, uint8_t value, int staff) {
    auto* mark = new TQVMark(&measure);
    mark->SetType(type);
    mark->SetValue(value);
    // The staff number sits in the upper four bits: staff 1 gives 0x10. The cast leaves room for
    // staves 0 to 15.
    mark->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
    return mark;
}

void BuildPiece(TQVScore& score, const std::vector<TPartRow>& parts) {
    score.BeginUpdate(); // no layout fills the piece while it is being made
    TQVPiece* piece = score.AddPiece();
    for (const TPartRow& row : parts) {
        TQVPart* part = piece->AddPart();
        part->SetName(row.Name);
        part->SetAbbreviation(row.Name.substr(0, 2));
        part->SetTimbre(row.Program);
        part->SetTransposition(row.Transposition, nullptr);
        TQVMeasure* measure = part->AddNewMeasure();
        if (row.Brace >= 0) AddMark(*measure, itAccolade, static_cast<uint8_t>(row.Brace), 0);
        for (size_t s = 0; s < row.Clefs.size(); ++s) {
            // The clef marks in the reverse order of their staves.
            const size_t clef = row.Clefs.size() - 1 - s;
            AddMark(*measure, itClef, row.Clefs[clef], static_cast<int>(clef));
            TQVStaff* staff = part->AddNewStaff();
            staff->AddNewVoice();
        }
        part->GetStaff(0)->SetLineCount(row.Lines);
        part->GetStaff(0)->SetTablature(row.Tablature);
    }
    score.EndUpdate();
}

TEST_F(PickerTest, RebuildFromPieceDescribesEachPart) {
    Open("DEU");
    // Flöte is in no part of the piece, so its absence below shows that the rebuild replaces the
    // earlier choice.
    Add({"Flöte"});
    TQVScore score;
    BuildPiece(score, {
                          {"Solo", 40, {1}},                         // the catalog's violin
                          {"", 0, {1, 2}, 3},                        // the piano, a brace of its own
                          {"Theremin", 99, {5}, -1, 6, true, {{3, -2}}}, // none of the catalog's
                          {"Second", 41, {3}},                       // the viola
                      });
    Changes = 0;
    Picker->RebuildFromPiece(*score.GetPiece(0));
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Dump(*Picker->TVDest), "Streicher(Solo,Second) Tasteninstrumente(Program 0) Theremin");
    // The rows follow the sorted tree, not the parts: Second, the last part, comes right after
    // Solo. The Theremin's transposition packs two 16-bit halves, 3 in the low one and -2 (0xFFFE)
    // in the high one.
    struct TExpected {
        std::string Name, Brief, Group;
        uint8_t Program, Lines, Kind;
        std::vector<uint8_t> Clefs;
        uint8_t Brace, GroupKind;
        std::vector<uint32_t> Transposition;
    } expected[] = {
        {"Solo", "So", "Streicher", 40, 5, 0, {1}, 2, 2, {}},
        {"Second", "Se", "Streicher", 41, 5, 0, {3}, 2, 2, {}},
        {"Program 0", "", "Tasteninstrumente", 0, 5, 0, {1, 2}, 0, 1, {}},
        {"Theremin", "Th", "", 99, 6, 1, {5}, 255, 0, {0xFFFE0003u}},
    };
    const auto chosen = Picker->Chosen();
    ASSERT_EQ(chosen.size(), std::size(expected));
    for (size_t i = 0; i < chosen.size(); ++i) {
        const TQVInstrumentDescription& d = *chosen[i];
        const TExpected& e = expected[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(d.Name, e.Name);
        EXPECT_EQ(d.Brief, e.Brief);
        EXPECT_EQ(d.GroupName, e.Group);
        EXPECT_EQ(d.Program(), e.Program);
        EXPECT_EQ(d.StaffCount(), e.Clefs.size());
        EXPECT_EQ(d.Clefs, e.Clefs);
        EXPECT_EQ(d.LineCount(), e.Lines);
        EXPECT_EQ(d.StaffKind(), e.Kind);
        EXPECT_EQ(d.BraceKind(), e.Brace);
        EXPECT_EQ(d.GroupKind(), e.GroupKind);
        EXPECT_EQ(d.Transposition, e.Transposition);
        // A rebuilt description carries just the part's name, unlike one copied from the catalog,
        // which keeps its localized names.
        EXPECT_TRUE(d.Names.empty());
    }
}

TEST_F(PickerTest, FirstAddDropsWhatTheCatalogLacksOnce) {
    struct TCase {
        bool Prune;
        std::string FirstAdd, SecondAdd;
    } cases[] = {
        // An instrument outside the groups keeps its place among them.
        {true, "Streicher(Solo,Violine) Holzbläser(Flöte)", "Streicher(Solo,Violine) Theremin Holzbläser(Flöte)"},
        {false, "Streicher(Solo,Violine) Theremin Holzbläser(Flöte)",
         "Streicher(Solo,Violine) Theremin Holzbläser(Flöte)"},
    };
    TQVScore score;
    BuildPiece(score, {{"Solo", 40, {1}}, {"Theremin", 99, {5}}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Prune);
        Open("DEU");
        // Must follow Open, which makes a new picker, and come before the first add, which is when
        // the flag is used.
        Picker->PruneOnFirstAdd = c.Prune;
        Picker->RebuildFromPiece(*score.GetPiece(0));
        ASSERT_EQ(Dump(*Picker->TVDest), "Streicher(Solo) Theremin");
        Add({"Violine", "Flöte"});
        EXPECT_EQ(Dump(*Picker->TVDest), c.FirstAdd);
        // The rebuild brings Theremin back, and the second add leaves it in even with pruning on:
        // the pruning is done once per picker, not once per rebuild. Solo stays throughout because
        // it matches the catalog's violin.
        Picker->RebuildFromPiece(*score.GetPiece(0));
        Add({"Violine", "Flöte"});
        EXPECT_EQ(Dump(*Picker->TVDest), c.SecondAdd);
    }
}

TEST_F(PickerTest, PicturesOfThePicker) {
    struct TCase {
        const char* File;
        std::string Language;
        TQVInstruments* Catalog;
        std::initializer_list<std::string> Chosen;
    } cases[] = {
        {"instrumentpicker.png", "", &Host.Catalog, {"Violin", "Viola", "Cello", "Acoustic Grand Piano", "Flute"}},
        {"instrumentpicker-languages.png", "DEU", &Catalog, {"Violine", "Oboe", "Klavier", "Bratsche"}},
    };
    // Saving a picture fails if its folder does not exist.
    QDir().mkpath(QV_PAGES_DIR "/setup");
    for (const TCase& c : cases) {
        Open(c.Language, c.Catalog);
        Picker->resize(560, 360);
        Picker->TVSource->expandAll();
        Add(c.Chosen);
        Picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Picker.get()));
        EXPECT_TRUE(Picker->grab().save(QString(QV_PAGES_DIR "/setup/") + c.File));
    }
}

} // namespace
} // namespace qvtest
