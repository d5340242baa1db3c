// The main form wires the chord widgets: the chord-name editor behind the
// document form's "Edit chord", the palette's choosers and all-chords popup.
#include "editor/chords/forms/chordeditor.h"
#include "editor/document/chorditemeditor.h"
#include "editor/shell/chordspanel.h"
#include "tests/shell/shellfixture.h"

namespace qvtest {
namespace {

using namespace qv;

class ChordWiringTest : public ShellFixture {};

TEST_F(ChordWiringTest, TheMainFormInstallsTheChordEditorAndThePalettesPopups) {
    SetChordItemEditorFactory(nullptr);
    TFProgramModule& form = MakeForm();
    QWidget parent;
    TQVChordItemEditor* editor = CreateChordItemEditor(&parent);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(dynamic_cast<TECChordEditor*>(editor), nullptr);
    auto* panel = dynamic_cast<TQVChordsPanel*>(form.ToolPanel(tlChords));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(static_cast<bool>(panel->Palette().OnChoosePart));
    EXPECT_TRUE(static_cast<bool>(panel->Palette().OnAllChords));
}

} // namespace
} // namespace qvtest
