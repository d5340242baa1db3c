// The Document menu's "Composition properties", "Lesson properties" and
// "Measure properties" with their dialogs: what the dialog is given, and the
// steps they leave on the active document's score.
#include "tests/shell/commandfixture.h"

#include "editor/setup/measureproperties.h"
#include "editor/setup/movementproperties.h"
#include "model/column.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/undo.h"
#include "platform/base/streams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;
using SetupPropertiesTest = CommandFixture;

// Runs `answer` on the next modal dialog of type T; it closes the dialog
// itself. Ran tells whether a dialog of that type came.
template <class T> void Answer(bool& ran, std::function<void(T&)> answer) {
    ran = false;
    QTimer::singleShot(0, [&ran, answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        ran = true;
        answer(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

std::vector<uint8_t> Bytes(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

TEST_F(SetupPropertiesTest, PieceCommandsShowTheActivePieceUnderTheirCaption) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    form.UpdateActions();
    ASSERT_TRUE(form.APieceProperties->isEnabled());
    const int records = score.GetUndoCount();
    bool ran = false;

    // "Composition properties": no lesson fields; OK writes one step.
    Answer<TFPieceProperties>(ran, [&](TFPieceProperties& d) {
        EXPECT_EQ(d.windowTitle(), "Composition properties");
        EXPECT_EQ(d.Piece(), score.GetActivePiece());
        EXPECT_TRUE(d.UDTime->isHidden());
        EXPECT_TRUE(d.CBMute->isHidden());
        d.EName->setText("Sonata");
        d.BBOk->click();
    });
    form.APieceProperties->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(score.GetActivePiece()->Name(), "Sonata");
    ASSERT_EQ(score.GetUndoCount(), records + 1);
    EXPECT_EQ(score.GetUndoRecord(records)->Kind, UndoKind::PropertyDialogs);

    // "Lesson properties": the caption of the command, the lesson fields
    // only for a lesson score; Cancel writes nothing.
    struct Case {
        bool lesson;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        editor.SetLesson(c.lesson);
        const std::vector<uint8_t> before = Bytes(score);
        Answer<TFPieceProperties>(ran, [&](TFPieceProperties& d) {
            EXPECT_EQ(d.windowTitle(), "Lesson properties");
            EXPECT_EQ(d.UDTime->isHidden(), !c.lesson);
            EXPECT_EQ(d.CBMute->isHidden(), !c.lesson);
            d.EName->setText("Not kept");
            d.BBCancel->click();
        });
        form.ALessonProperties->trigger();
        ASSERT_TRUE(ran) << c.lesson;
        EXPECT_EQ(score.GetUndoCount(), records + 1) << c.lesson;
        EXPECT_TRUE(Bytes(score) == before) << c.lesson;
    }
}

// The cursor's measure into the dialog and back: unchanged, no step; a new
// time signature, one step of kind 37 that undo gives back; Cancel, none.
TEST_F(SetupPropertiesTest, MeasurePropertiesRoundTrip) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    form.UpdateActions();
    ASSERT_TRUE(form.AMeasureProperties->isEnabled());
    const uint16_t shown = score.GetActiveColumn() ? score.GetActiveColumn()->TimeSignature() : 0;
    const std::vector<uint8_t> before = Bytes(score);
    const int records = score.GetUndoCount();
    bool ran = false;

    Answer<TFMeasureProperties>(ran, [&](TFMeasureProperties& d) {
        EXPECT_EQ(d.TimeSignature(), shown);
        d.BBOk->click();
    });
    form.AMeasureProperties->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(score.GetUndoCount(), records);
    EXPECT_TRUE(Bytes(score) == before);

    Answer<TFMeasureProperties>(ran, [&](TFMeasureProperties& d) {
        d.SetTimeSignature(0x0304);
        d.BBCancel->click();
    });
    form.AMeasureProperties->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(score.GetUndoCount(), records);

    Answer<TFMeasureProperties>(ran, [&](TFMeasureProperties& d) {
        d.SetTimeSignature(0x0304);
        d.CBLineBreak->click();
        d.BBOk->click();
    });
    form.AMeasureProperties->trigger();
    ASSERT_TRUE(ran);
    ASSERT_NE(score.GetActiveColumn(), nullptr);
    EXPECT_EQ(score.GetActiveColumn()->TimeSignature(), 0x0304);
    ASSERT_EQ(score.GetUndoCount(), records + 1);
    EXPECT_EQ(score.GetUndoRecord(records)->Kind, UndoKind::MeasureProperties);
    score.Undo(1);
    EXPECT_TRUE(Bytes(score) == before);
}

} // namespace
} // namespace qvtest
