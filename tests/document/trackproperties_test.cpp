// A double click on a track row runs that row's properties command with the
// cursor on the row: piece, part, staff or voice; a disabled command (a
// locked score) opens nothing.
#include "tests/document/trackfixture.h"

#include "tests/document/lanefixture.h"

#include <QAction>

#include <functional>

namespace qvtest {
namespace {

class TrackPropertiesTest : public TTrackTest {
protected:
    std::vector<std::string> Runs;
    void SetUp() override {
        TTrackTest::SetUp();
        EntryHost();
        for (const char* name : {"APieceProperties", "APartProperties", "AStaffProperties", "AVoiceProperties"}) {
            QAction* action = Host->AddAction(name, name);
            QObject::connect(action, &QAction::triggered, [this, name] {
                // What the command would open: the object under the cursor.
                TQVScore& score = *Editor->QVScore;
                std::string at = name;
                if (at == "APartProperties") at += score.GetActivePart() == Part(0, 1) ? " 0.1" : " ?";
                if (at == "AVoiceProperties") at += score.GetActiveVoice() == Voice(0, 1) ? " 0.0.1" : " ?";
                if (at == "AStaffProperties") at += score.GetActiveStaff() == Staff(1) ? " 0.1" : " ?";
                Runs.push_back(at);
            });
        }
    }
    void DoubleClick(const TQVObject* object) {
        TECPropertyView& view = *Editor->PVTracks;
        view.SelectNode(Row(object));
        const QPoint at = view.CellRect(TrackColumn::Name, Row(object)->RowIndex() + view.FixedRows()).center();
        LaneSendMouse(view.viewport(), QEvent::MouseButtonDblClick, at);
    }
};

TEST_F(TrackPropertiesTest, DoubleClickRunsTheRowsPropertiesCommand) {
    Open();
    struct Case {
        std::function<const TQVObject*()> Row;
        const char* Run;
    };
    const Case cases[] = {
        {[&] { return Part(0, 1); }, "APartProperties 0.1"},
        {[&] { return Staff(1); }, "AStaffProperties 0.1"},
        {[&] { return Voice(0, 1); }, "AVoiceProperties 0.0.1"},
        {[&] { return Piece(1); }, "APieceProperties"},
    };
    for (const Case& c : cases) {
        Runs.clear();
        DoubleClick(c.Row());
        EXPECT_EQ(Runs, std::vector<std::string>{c.Run});
    }
    // Disabled (the score locked): nothing runs.
    Host->FindAction("APartProperties")->setEnabled(false);
    Runs.clear();
    DoubleClick(Part(0, 1));
    EXPECT_TRUE(Runs.empty());
}

} // namespace
} // namespace qvtest
