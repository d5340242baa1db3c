/*
 * Asks the property panel's ChooseFromList hook for a value, looks up the chooser it opened among
 * the program's visible top-level windows, clicks a button there and checks the index the callback
 * receives. The values offered come from ChooserValues, so the index counts within that list and
 * is not the value itself. The bracket chooser also reads the current row of the property grid,
 * which therefore has to be selected and set before the request. Choosers still open at the end
 * are closed by the fixture, together with the drum styles callback.
 */
#include "tests/shell/documentfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/grids/propertyview.h"
#include "editor/document/propertypanel.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/drumstyles.h"
#include "editor/shell/chooserhooks.h"

#include <QMenu>

namespace {

using namespace qv;

class ChooserHooksTest : public qvtest::DocumentFixture {
protected:
    void TearDown() override {
        // A chooser that a failed assertion or a final check leaves open would be found by Opened
        // in a later test, since top-level windows belong to the whole application.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (dynamic_cast<TQVChooserForm*>(w) || dynamic_cast<QMenu*>(w))) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The callback set in the test refers to a local of the test body, which is already gone
        // here.
        SetPropertyDrumStyles(nullptr);
        qvtest::DocumentFixture::TearDown();
    }
    // Visibility is checked because a closed window stays among the top-level widgets until it is
    // deleted.
    template <class T> static T* Opened() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
};

// The property panel's ellipsis rows of note values, brackets and note heads
// open the program's choosers; a pick answers the index of the value.
TEST_F(ChooserHooksTest, PropertyRowsOpenTheChoosersAndAPickAnswersItsIndex) {
    auto& form = MakeForm();
    TFFileEditor* editor = form.NewDefaultDocument();
    ASSERT_TRUE(editor->PropertyChoosers.ChooseFromList);
    TQVDrumStyles drums;
    for (int i = 0; i < 3; ++i) drums.Add(std::make_unique<TECDrumDescription>()).FLoaded = true;
    SetPropertyDrumStyles([&drums] { return &drums; });
    auto open = [&](TQVPropertyShow show, int& picked) {
        const std::vector<int> values = ChooserValues(show, drums.Count());
        editor->PropertyChoosers.ChooseFromList(show, std::vector<QVariant>(values.begin(), values.end()), {},
                                                QPoint(10, 10), [&picked](int index) { picked = index; });
    };
    int picked = -1;
    open(TQVPropertyShow::NoteValue, picked);
    auto* duration = Opened<TFDuration>();
    ASSERT_NE(duration, nullptr);
    duration->Notes[3]->Click();   // 1/8: value 64, the fourth offered
    EXPECT_EQ(picked, 3);

    // Brackets: the chooser's code is the row's style + 1; its fourth
    // button (code 0) offers no style.
    TECPropertyNode* row = editor->PVProperties->AddNode(nullptr, "Brackets", esEllipsis, nullptr);
    editor->PVProperties->SelectNode(row);
    ASSERT_EQ(editor->PVProperties->GetCurrentNode(), row);
    struct TBracketCase {
        int Current;
        int Pressed;
        int Button;
        int Picked;
    };
    // With style 2 current the chooser must show code 3 pressed, and its button 0 answers index 0.
    for (const TBracketCase& c : {TBracketCase{0, 1, 2, 2}, TBracketCase{2, 3, 0, 0}, TBracketCase{1, 2, 1, 1},
                                  TBracketCase{3, 0, 3, -1}}) {
        row->SetValue(0, c.Current);
        picked = -1;
        open(TQVPropertyShow::Bracket, picked);
        auto* bracket = Opened<TFBracketStyles>();
        ASSERT_NE(bracket, nullptr) << c.Current;
        EXPECT_EQ(bracket->GetBracketStyle(), c.Pressed) << c.Current;
        bracket->Styles[static_cast<size_t>(c.Button)]->Click();
        EXPECT_EQ(picked, c.Picked) << c.Current;
        // Deletes a chooser that is waiting for deferred deletion, so the next round starts with
        // its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    open(TQVPropertyShow::HeadStyle, picked);
    auto* drum = Opened<TFChooseDrum>();
    ASSERT_NE(drum, nullptr);
    EXPECT_FALSE(drum->CBRhythmicNote->isHidden());
    ASSERT_EQ(drum->DrumButtons.size(), 3u);
    drum->DrumButtons[1]->Click();   // head style 5 + 1
    EXPECT_EQ(picked, 6);
    drum = nullptr;

    // Other rows keep a plain list.
    open(TQVPropertyShow::LineStyle, picked);
    EXPECT_NE(Opened<QMenu>(), nullptr);
}

} // namespace
