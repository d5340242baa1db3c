// The small element dialogs as the document form runs them (the program's
// entry dialogs): what each shows of the values it is given, what OK gives
// back after the user's changes, what a stored value the dialog cannot show
// becomes, what the dialogs remember; and "Edit clef" in the real main form.
#include <gtest/gtest.h>

#include "tests/document/testhost.h"
#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"
#include "tests/support/tempdir.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/settings/settingsstore.h"
#include "controls/trackbar/imagetrack.h"
#include "editing/editing.h"
#include "editor/tools/barreharmonics.h"
#include "editor/tools/elementdialogs.h"
#include "editor/tools/tooldialogs.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include <filesystem>
#include <functional>
#include <memory>

namespace qvtest {
namespace {

using namespace qv;
namespace fs = std::filesystem;

// The program's entry dialogs over a test host; each dialog they run is
// handed to Act, which plays the user and answers the modal result.
class ElementDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove(Path);
        Host = std::make_unique<TTestHost>(Path);
        Tools = std::make_unique<TQVToolDialogs>(*Host);
        Tools->DialogStore = &Host->Store;
    }
    void TearDown() override {
        Tools.reset();
        Host.reset();
        fs::remove(Path);
    }
    // The user's part for a dialog of the class TDialog; another class fails.
    template <class TDialog> void On(std::function<int(TDialog&)> act) {
        Act = [act](QDialog& dialog) {
            auto* typed = dynamic_cast<TDialog*>(&dialog);
            EXPECT_NE(typed, nullptr) << dialog.objectName().toStdString();
            return typed ? act(*typed) : int(QDialog::Rejected);
        };
    }
    TQVSettingsStore& Store() { return Host->Store; }

    const fs::path Path = TestTempPath("element-dialogs.ini");
    std::unique_ptr<TTestHost> Host;
    std::unique_ptr<TQVToolDialogs> Tools;
    std::function<int(QDialog&)> Act;
    TExecAnswer Answer{[this](QDialog& dialog) { return Act ? Act(dialog) : int(QDialog::Rejected); }};
};

constexpr int Ok = QDialog::Accepted;

// Cancel (or the window closed) gives nothing back, from every dialog.
TEST_F(ElementDialogsTest, CancelGivesNothingBack) {
    Act = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(Tools->PauseCount("", 2, 2));
    EXPECT_FALSE(Tools->ToneForm(0));
    EXPECT_FALSE(Tools->BluseProperties());
    EXPECT_FALSE(Tools->BendProperties(0));
    EXPECT_FALSE(Tools->PartComposition());
    EXPECT_FALSE(Tools->ClefProperties({}));
    EXPECT_FALSE(Tools->ToneEditProperties({}));
    EXPECT_FALSE(Tools->RepeatProperties({}));
    EXPECT_FALSE(Tools->VoltaProperties({}));
    EXPECT_FALSE(Tools->AccoladeProperties({}));
    EXPECT_FALSE(Tools->PageNumberProperties({}));
    EXPECT_FALSE(Tools->TupletProperties({}));
    EXPECT_FALSE(Tools->BarreProperties());
    EXPECT_FALSE(Tools->FlajoletProperties());
    EXPECT_FALSE(Tools->BarreItemProperties({}));
    EXPECT_FALSE(Tools->HarmonicProperties({}));
}

// The measure count of a multi-measure rest and of a brace: label, range
// and the count typed.
TEST_F(ElementDialogsTest, MeasureCountAndItsBraceForm) {
    const struct {
        const char* Label;
        int Minimum, Position, Typed;
        const char* ShownLabel;
        int ShownMinimum, ShownPosition, Expected;
    } cases[] = {
        {"", 2, 5, -1, "Measure count", 2, 5, 5},
        {"", 2, 7, 150, "Measure count", 2, 7, 100},
        {"", 2, 7, 0, "Measure count", 2, 7, 2},
        {"Staves under the brace", 1, 1, 3, "Staves under the brace", 1, 1, 3},
        {"Staves under the brace", 1, 1, 0, "Staves under the brace", 1, 1, 1},
    };
    for (const auto& c : cases) {
        On<TFPauseCount>([&](TFPauseCount& d) {
            EXPECT_EQ(d.LCount->text().toStdString(), c.ShownLabel);
            EXPECT_EQ(d.UDCount->minimum(), c.ShownMinimum);
            EXPECT_EQ(d.UDCount->maximum(), 100);
            EXPECT_EQ(d.UDCount->value(), c.ShownPosition);
            if (c.Typed >= 0) d.UDCount->setValue(c.Typed);
            return Ok;
        });
        EXPECT_EQ(Tools->PauseCount(c.Label, c.Minimum, c.Position), c.Expected) << c.Label << " " << c.Typed;
    }
    On<TFBendProperties>([](TFBendProperties& d) {
        EXPECT_EQ(d.UDCount->value(), 1);
        d.UDCount->setValue(25);
        return Ok;
    });
    EXPECT_EQ(Tools->BendProperties(3), 20);
}

// Clef, key signature, repeat and tuplet: the boxes show the values, the
// user's changes come back, the others stay.
TEST_F(ElementDialogsTest, FlagDialogsShowAndGiveBackTheirBoxes) {
    const struct {
        TQVClefValues In;
        bool TickRepeat;
        TQVClefValues Out;
    } clefs[] = {{{false, false}, true, {true, false}}, {{true, true}, false, {true, true}}};
    for (const auto& c : clefs) {
        On<TFClefProperties>([&](TFClefProperties& d) {
            EXPECT_EQ(d.CBRepeat->isChecked(), c.In.Repeat);
            EXPECT_EQ(d.CBHideOctave->isChecked(), c.In.HideOctave);
            if (c.TickRepeat) d.CBRepeat->setChecked(true);
            return Ok;
        });
        const auto out = Tools->ClefProperties(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Repeat, c.Out.Repeat);
        EXPECT_EQ(out->HideOctave, c.Out.HideOctave);
    }

    On<TFToneEditProperties>([](TFToneEditProperties& d) {
        EXPECT_FALSE(d.CBRepeat->isChecked());
        EXPECT_TRUE(d.CBBecarreTogether->isChecked());
        d.CBBecarreTogether->setChecked(false);
        return Ok;
    });
    const auto key = Tools->ToneEditProperties({false, true});
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->Repeat);
    EXPECT_FALSE(key->BecarreTogether);

    const struct {
        TQVRepeatValues In;
        int Typed;
        TQVRepeatValues Out;
    } repeats[] = {{{true, 3}, -1, {true, 3}}, {{false, 1}, 20, {false, 20}}, {{false, 2}, 21, {false, 20}}};
    for (const auto& c : repeats) {
        On<TFRepeatProperties>([&](TFRepeatProperties& d) {
            EXPECT_EQ(d.CBBracket->isChecked(), c.In.Bracket);
            EXPECT_EQ(d.UDCount->value(), c.In.Count);
            if (c.Typed >= 0) d.UDCount->setValue(c.Typed);
            return Ok;
        });
        const auto out = Tools->RepeatProperties(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Bracket, c.Out.Bracket);
        EXPECT_EQ(out->Count, c.Out.Count);
    }

    // Tuplet flags 0 show Bracket and Number ticked, Full format not;
    // confirming unchanged gives the same back. The bracket is remembered
    // for the notes palette, also on Cancel.
    On<TFTreoleProperties>([](TFTreoleProperties& d) {
        EXPECT_TRUE(d.GetBracket());
        EXPECT_FALSE(d.GetFullFormat());
        EXPECT_TRUE(d.GetShowNumber());
        return Ok;
    });
    const auto tuplet = Tools->TupletProperties({true, false, true});
    ASSERT_TRUE(tuplet);
    EXPECT_TRUE(tuplet->Bracket && !tuplet->FullFormat && tuplet->Number);
    EXPECT_TRUE(Store().ReadRegBool("Notes", "TreoleBracket", false));
    On<TFTreoleProperties>([](TFTreoleProperties& d) {
        d.SetBracket(false);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Tools->TupletProperties({true, false, true}));
    EXPECT_FALSE(Store().ReadRegBool("Notes", "TreoleBracket", true));
}

// The key change mode: the opener's entry comes back when the user
// confirms without choosing; a mode the list lacks comes back as it went.
TEST_F(ElementDialogsTest, KeyChangeModeKeepsThePreselectedEntry) {
    const struct {
        int In, Chosen, Shown, Expected;
    } cases[] = {{2, -1, 2, 2}, {0, 3, 0, 3}, {9, -1, -1, 9}, {9, 1, -1, 1}};
    for (const auto& c : cases) {
        On<TFToneForm>([&](TFToneForm& d) {
            EXPECT_EQ(d.GetModifyMode(), c.Shown);
            EXPECT_TRUE(d.CBActivePartOnly->isHidden());
            if (c.Chosen >= 0) d.SetModifyMode(c.Chosen);
            return Ok;
        });
        const auto out = Tools->ToneForm(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Modify, c.Expected) << c.In;
        EXPECT_FALSE(out->ActivePartOnly);
    }
}

// The brace kind: 0, 1, 2 and 255 press their button; a kind without one
// (3) presses none and comes back as it was unless the user picks another.
TEST_F(ElementDialogsTest, AccoladeKindAndTheKindItCannotShow) {
    TFAccoladeProperties direct(nullptr);
    direct.SetAccolade(255);
    EXPECT_EQ(direct.GetAccolade(), 255);
    EXPECT_TRUE(direct.CBAccolade0->Down());
    direct.SetAccolade(7);
    EXPECT_EQ(direct.GetAccolade(), 0);
    EXPECT_FALSE(direct.PressedAccolade());

    // Under the mouse and not pressed: a grey shadow beside the brace.
    const auto greyPixels = [](const QImage& face) {
        int count = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) count += face.pixelColor(x, y) == QColor(128, 128, 128);
        return count;
    };
    direct.show();
    EXPECT_EQ(greyPixels(direct.CBAccolade2->RenderFace()), 0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(direct.CBAccolade2, &enter);
    ASSERT_TRUE(direct.CBAccolade2->IsHot());
    EXPECT_GT(greyPixels(direct.CBAccolade2->RenderFace()), 10);
    direct.SetAccolade(1);
    EXPECT_EQ(greyPixels(direct.CBAccolade2->RenderFace()), 0) << "pressed: drawn once";

    const struct {
        int In;
        const char* Picked; // nil: nothing clicked
        int Expected;
    } cases[] = {
        {3, nullptr, 3}, {255, nullptr, 255}, {1, nullptr, 1}, {3, "CBAccolade1", 0}, {2, "CBAccolade2", 1},
    };
    for (const auto& c : cases) {
        On<TFAccoladeProperties>([&](TFAccoladeProperties& d) {
            if (c.Picked) d.findChild<TECCharButton*>(c.Picked)->Click();
            return Ok;
        });
        const auto out = Tools->AccoladeProperties({c.In});
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Accolade, c.Expected) << c.In << " " << (c.Picked ? c.Picked : "-");
    }
}

// The page number: style list, the two alignment groups, the start; a
// style past the list (or an alignment without its button) comes back.
TEST_F(ElementDialogsTest, PageNumberStyleAlignmentAndStart) {
    TFPageNumberProperties direct(nullptr);
    direct.SetAlignment(9);
    EXPECT_EQ(direct.RGHorizontal->ItemIndex(), 1); // "Left"
    EXPECT_EQ(direct.RGVertical->ItemIndex(), 2);   // "Center"
    EXPECT_EQ(direct.GetAlignment(), 9);
    direct.SetNumberStyle(5);
    EXPECT_EQ(direct.GetNumberStyle(), -1);

    const struct {
        TQVPageNumberValues In;
        int PickedStyle, ShownStyle;
        TQVPageNumberValues Out;
    } cases[] = {
        {{1, 6, 1, 2}, -1, -1, {1, 6, 1, 2}},
        {{1, 6, 1, 2}, 3, -1, {1, 3, 1, 2}},
        {{5, 4, 3, 3}, -1, 4, {5, 4, 3, 3}},
        {{20000, 0, 0, 7}, -1, 0, {10000, 0, 0, 7}},
    };
    for (const auto& c : cases) {
        On<TFPageNumberProperties>([&](TFPageNumberProperties& d) {
            EXPECT_EQ(d.GetNumberStyle(), c.ShownStyle);
            EXPECT_EQ(d.UDStart->value(), std::min(c.In.Start, 10000));
            if (c.PickedStyle >= 0) d.LBList->setCurrentRow(c.PickedStyle);
            return Ok;
        });
        const auto out = Tools->PageNumberProperties(c.In);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Start, c.Out.Start);
        EXPECT_EQ(out->List, c.Out.List) << c.In.List;
        EXPECT_EQ(out->Horizontal, c.Out.Horizontal);
        EXPECT_EQ(out->Vertical, c.Out.Vertical);
    }
}

// The volta: inserted with its numbers, count and target; edited with its
// numbers and count (the target hidden).
TEST_F(ElementDialogsTest, VoltaInsertedAndEdited) {
    On<TFPartComposition>([](TFPartComposition& d) {
        EXPECT_EQ(d.ENumber->text(), "1");
        EXPECT_EQ(d.UDCount->value(), 1);
        EXPECT_FALSE(d.CBActivePart->isHidden());
        d.ENumber->setText("1,2,4-6");
        d.UDCount->setValue(3);
        d.CBActivePart->setChecked(true);
        return Ok;
    });
    const auto inserted = Tools->PartComposition();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->Number, "1,2,4-6");
    EXPECT_EQ(inserted->Count, 3);
    EXPECT_TRUE(inserted->ActivePart);

    On<TFPartComposition>([](TFPartComposition& d) {
        EXPECT_EQ(d.ENumber->text(), "2");
        EXPECT_EQ(d.UDCount->value(), 4);
        EXPECT_TRUE(d.CBActivePart->isHidden());
        d.UDCount->setValue(2);
        return Ok;
    });
    const auto edited = Tools->VoltaProperties({4, "2"});
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->Count, 2);
    EXPECT_EQ(edited->Number, "2");
}

// The triplet feel: the remembered kind (one it does not know reads 1) and
// accent; a choice is remembered at once, Cancel keeps it.
TEST_F(ElementDialogsTest, TripletFeelRemembersItsChoice) {
    const struct {
        int StoredKind; // -100: none stored
        int ShownKind, FeelFlag, TripletValue;
    } cases[] = {{-100, 1, 2, 64}, {0, 0, 0, 0}, {2, 2, 2, 32}, {5, 1, 2, 64}, {-1, 1, 2, 64}};
    for (const auto& c : cases) {
        if (c.StoredKind != -100) Store().WriteRegInteger("FBluseProperties", "Kind", c.StoredKind);
        On<TFBluseProperties>([&](TFBluseProperties& d) {
            EXPECT_EQ(d.Kind(), c.ShownKind) << c.StoredKind;
            EXPECT_EQ(d.GetFeelFlag(), c.FeelFlag);
            EXPECT_EQ(d.GetTripletValue(), c.TripletValue);
            EXPECT_EQ(d.GetAccent(), 20);
            return Ok;
        });
        EXPECT_EQ(Tools->BluseProperties(), c.ShownKind);
    }
    On<TFBluseProperties>([](TFBluseProperties& d) {
        d.RB16th->setChecked(true);
        d.ITAccentus->SetPosition(40);
        EXPECT_EQ(d.Store()->ReadRegInteger("FBluseProperties", "Kind", -1), 2) << "written at once";
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(Tools->BluseProperties());
    EXPECT_EQ(Store().ReadRegInteger("FBluseProperties", "Kind", -1), 2);
    EXPECT_EQ(Store().ReadRegInteger("FBluseProperties", "Accent", -1), 40);
    EXPECT_FALSE(Store().ReadRegString("FBluseProperties", "Bounds", "").empty());
}

// Every dialog as the user sees it, filled with typical values.
TEST_F(ElementDialogsTest, Pictures) {
    QDir().mkpath(QV_PAGES_DIR "/tools");
    const auto save = [](QDialog& dialog, const char* name) {
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QString(QV_PAGES_DIR "/tools/%1.png").arg(name))) << name;
        dialog.hide();
    };
    {
        TFPauseCount d(nullptr);
        save(d, "pausecount");
        d.SetBraceForm("Staves under the brace");
        save(d, "pausecount-brace");
    }
    { TFBendProperties d(nullptr); save(d, "bend"); }
    { TFRepeatProperties d(nullptr); d.CBBracket->setChecked(true); save(d, "repeat"); }
    { TFClefProperties d(nullptr); d.CBRepeat->setChecked(true); save(d, "clef"); }
    { TFToneEditProperties d(nullptr); d.CBRepeat->setChecked(true); save(d, "toneedit"); }
    { TFToneForm d(nullptr); d.SetModifyMode(1); save(d, "toneform"); }
    { TFTreoleProperties d(nullptr); d.SetBracket(true); d.SetShowNumber(true); save(d, "tuplet"); }
    { TFAccoladeProperties d(nullptr); d.SetAccolade(1); save(d, "accolade"); }
    { TFPageNumberProperties d(nullptr); d.SetNumberStyle(1); d.SetAlignment(6); save(d, "pagenumber"); }
    { TFPartComposition d(nullptr); save(d, "volta"); }
    { TFBluseProperties d(nullptr); save(d, "tripletfeel"); }
    { TFBarreProperties d(nullptr); save(d, "barre"); }
    { TFFlajoletProperties d(nullptr); d.SetFret(20); d.SetContinue(1); save(d, "harmonics"); }
}

// --- "Edit clef" in the running program -------------------------------------------------------

class ElementDialogsProgramTest : public CommandFixture {};

// The clef selected in the score, its dialog confirmed with "Hide octave"
// ticked: one undo step; Ctrl+Z gives the file's bytes back.
TEST_F(ElementDialogsProgramTest, EditClefIsOneUndoStep) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("clef.sfd", 2, 1);
    TQVScore& score = *editor.QVScore;
    auto* clef = dynamic_cast<TQVMark*>(score.GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(0));
    ASSERT_NE(clef, nullptr);
    ASSERT_EQ(clef->ItemType(), itClef);
    TQVWindow& window = *editor.QVWindow;
    window.RenderPending();
    window.ClearSelection(true);
    TQVPiece* piece = score.GetPiece(0);
    for (int c = 0; c < piece->GetColumnCount(); ++c)
        if (TQVColumnLayout* column = piece->GetColumnLayout(c))
            if (TQVCalcItem* layout = window.FindItemLayout(column, clef)) {
                window.SelectItem(layout, false);
                break;
            }
    const auto bytes = [&] {
        const fs::path file = FilePath("bytes.sfd");
        score.SaveToFile(file.string());
        return ReadBytes(file);
    };
    const std::string before = bytes();
    const int steps = score.GetUndoCount();

    std::string shown;
    TExecAnswer answer([&](QDialog& dialog) {
        shown = dialog.objectName().toStdString();
        auto* clefDialog = dynamic_cast<TFClefProperties*>(&dialog);
        if (!clefDialog) return int(QDialog::Rejected);
        EXPECT_FALSE(clefDialog->CBHideOctave->isChecked());
        clefDialog->CBHideOctave->setChecked(true);
        return Ok;
    });
    editor.RunEditAction("AEditClef");
    EXPECT_EQ(shown, "FClefProperties");
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
    EXPECT_NE(bytes(), before);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(form.AUndo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    form.AUndo->trigger();
    EXPECT_EQ(bytes(), before);
}

} // namespace
} // namespace qvtest
