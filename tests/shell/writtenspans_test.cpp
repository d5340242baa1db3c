// Lines written on the real main form and saved as MusicXML: every hairpin,
// octave line, bracket, pedal, volta and slur of the document has its start
// and its stop, paired by type and number in each part as a reader meets
// them in time, and the document is valid by the MusicXML schema.
#include "tests/interchange/musicxmlspans.h"
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/symbols.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/shell/symbolspanel.h"
#include "editor/tools/elementdialogs.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"

#include <pugixml.hpp>

#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace qvtest {
namespace {

// What the MusicXML schema finds wrong with a written file (xmllint's first
// messages); empty when it validates, or when the schema or xmllint is
// missing (Why then says so).
std::string SchemaErrors(const std::string& file, std::string& why) {
    const std::filesystem::path schema(QV_MUSICXML_SCHEMA_DIR);
    if (!std::filesystem::is_regular_file(schema / "musicxml.xsd")) {
        why = "the MusicXML schema is not at " + schema.string();
        return {};
    }
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
        why = "xmllint is not installed";
        return {};
    }
    const std::string log = file + ".log";
    const std::string command = "XML_CATALOG_FILES='" + (schema / "catalog.xml").string() +
                                "' xmllint --nonet --noout --schema '" + (schema / "musicxml.xsd").string() + "' '" +
                                file + "' 2>'" + log + "'";
    if (std::system(command.c_str()) == 0) return {};
    std::ifstream in(log);
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return message.empty() ? "xmllint failed" : message.substr(0, 1500);
}

class WrittenSpansTest : public MusicWritingTest {
protected:
    // A new piano score: the wizard's instruments are the grand piano alone.
    TFFileEditor& NewPianoScore() {
        return NewScore([](TFNewComposition& wizard) {
            wizard.Picker->RemoveAll();
            for (QTreeWidgetItemIterator it(wizard.Picker->TVSource); *it; ++it)
                if ((*it)->text(0) == "Acoustic Grand Piano") {
                    wizard.Picker->TVSource->setCurrentItem(*it);
                    wizard.Picker->Add();
                    break;
                }
        });
    }
    static void CursorTo(TQVWindow& window, int measure, int tick, int staff = 0, int voice = 0) {
        window.SetCursorPosition(window.FCursorPage, 0, 0, measure, staff, voice, tick, window.FCursorLine);
    }
    TFSymbols& Symbols() {
        Tab(tlSymbols);
        return dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols))->Palette();
    }
    // A volta from the Symbols tab over Count measures from the caret's.
    void Volta(const std::string& number, int count) {
        TFSymbols& symbols = Symbols();
        TExecAnswer exec([&](QDialog& dialog) {
            auto* volta = dynamic_cast<TFPartComposition*>(&dialog);
            if (!volta) return int(QDialog::Rejected);
            volta->ENumber->setText(QString::fromStdString(number));
            volta->UDCount->setValue(count);
            return int(QDialog::Accepted);
        });
        symbols.Click("CBPartComposition");
    }
    // A line of the Symbols tab drawn with the mouse in multiple input, from
    // the caret at a tick of a measure to a tick of a measure (the end a
    // quarter's room on when past the last tick), on the first staff.
    void DrawLine(TQVWindow& window, const char* button, int measure, int tick, int endMeasure, int endTick) {
        TFSymbols& symbols = Symbols();
        if (symbols.Quick()) symbols.Click("CBQuickSymbols");
        ASSERT_FALSE(symbols.Quick());
        symbols.Click(button);
        ASSERT_TRUE(symbols.Down(button));
        CursorTo(window, measure, tick);
        TQVPiece* piece = window.Score()->GetPiece(0);
        const TQVColumnLayout* from = piece->GetColumnLayout(measure);
        const TQVColumnLayout* to = piece->GetColumnLayout(endMeasure);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        const int page = window.FCursorPage;
        // Just under the top line of the first staff.
        auto top = [&](const TQVColumnLayout& column) {
            const TQVCalcSystem& system = *column.System;
            return window.UnitsYToClient(system.Page->Staves[system.FirstStaffRow]->Top, page) + 3;
        };
        ASSERT_NE(from->System, nullptr);
        ASSERT_NE(to->System, nullptr);
        const int y = top(*from), y2 = top(*to);
        const QPointF start(window.UnitsXToClient(ColumnTickX(*from, tick), page) + 2, y);
        const QPointF end(window.UnitsXToClient(ColumnTickX(*to, endTick), page) + 2, y2);
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, window.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        };
        send(QEvent::MouseMove, start, Qt::NoButton);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i) send(QEvent::MouseMove, start + (end - start) * (i / 6.0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::NoButton);
        QApplication::processEvents();
        symbols.Click("CBMultiplySymbols");
        ASSERT_TRUE(symbols.Quick());
    }
    // The items of a type in the part's measures.
    static int Count(TQVScore& score, uint8_t type) {
        int count = 0;
        TQVPart* part = score.GetPiece(0)->GetPart(0);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const TQVItem* item : part->GetMeasure(m)->Items()) count += item->ItemType() == type;
        return count;
    }
};

// A piano score written with the palettes and the mouse: hairpins by the
// Symbols tab's keys and drawn with the mouse (in an empty measure, from the
// last note into the empty measure after it, from one system into the
// next), octave lines, a bracket, pedal downs with and without a release, a
// release with no pedal down, a volta running past the last measure, a slur
// into the next system, lines in the second staff and in a second voice.
// Saved as MusicXML, every line has its start and its stop.
TEST_F(WrittenSpansTest, EveryLineOfAWrittenScoreIsSavedWithItsStartAndStop) {
    TFFileEditor& editor = NewPianoScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    ASSERT_EQ(score.GetPiece(0)->GetPart(0)->GetStaffCount(), 2);
    // Six measures of quarters on the first staff.
    Tab(tlKeyboard);
    Type({Qt::Key_3});
    for (int m = 0; m < 6; ++m) Type({Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
    // A second voice of halves in the second measure.
    Form->AAddVoice->trigger();
    CursorTo(window, 1, 0, 0, 1);
    Tab(tlKeyboard);
    Type({Qt::Key_2, Qt::Key_D, Qt::Key_F});

    // Hairpins by the Symbols tab's keys, over a quarter and over a
    // quarter into the next measure; one in the second voice, one on the
    // second staff.
    CursorTo(window, 0, 0);
    Symbols().Click("CBCrechendo");
    CursorTo(window, 0, 384);
    Symbols().Click("CBDiminuendo");
    CursorTo(window, 1, 0, 0, 1);
    Symbols().Click("CBCrechendo");
    CursorTo(window, 2, 0, 1, 0);
    Symbols().Click("CBDiminuendo");
    // An octave line and a bracket.
    CursorTo(window, 2, 0);
    Symbols().Click("CBOttavaUp");
    CursorTo(window, 3, 128);
    Symbols().Click("CBBracketUp");
    // A release before any pedal down, two pedal downs, the first lifted by
    // nothing but the second, which no release lifts.
    CursorTo(window, 0, 0, 1, 0);
    Symbols().Click("CBPedalUp");
    CursorTo(window, 1, 0, 1, 0);
    Symbols().Click("CBPedalDown");
    CursorTo(window, 3, 0, 1, 0);
    Symbols().Click("CBPedalDown");
    // A slur from the last note of a system, with the slur tool.
    const TQVColumnLayout* first = score.GetPiece(0)->GetColumnLayout(0);
    int lastOfSystem = 0;
    while (lastOfSystem + 1 < 6 && score.GetPiece(0)->GetColumnLayout(lastOfSystem + 1)->System == first->System)
        ++lastOfSystem;
    ASSERT_LT(lastOfSystem, 5) << "the six measures stand on one system";
    Tab(tlNotes);
    ClickMiddle(*Form->NotesPalette()->CBLigaDown);
    {
        TQVNote* note = Notes(Measure(score, lastOfSystem)).back();
        ASSERT_NE(note->LayoutItem, nullptr);
        const TQVPixelRect r = window.CalcItemClientRect(*note->LayoutItem, note->LayoutItem->Rect, window.FCursorPage);
        const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &click);
        }
        QApplication::processEvents();
    }
    ClickMiddle(*Form->NotesPalette()->CBPointNotes);
    // A crescendo on the last note of the music, and one drawn with the
    // mouse from it into the empty measure after it.
    CursorTo(window, 5, 384);
    Symbols().Click("CBCrechendo");
    DrawLine(window, "CBCrechendo", 5, 384, 6, 128);
    // Drawn with the mouse: a hairpin across the system break, then a
    // hairpin and an octave line in the empty measure after the music.
    DrawLine(window, "CBDiminuendo", lastOfSystem, 256, lastOfSystem + 1, 128);
    DrawLine(window, "CBCrechendo", 6, 0, 6, 256);
    DrawLine(window, "CBOttavaDown", 6, 256, 6, 512);
    // A volta over three measures from the last.
    CursorTo(window, 6, 0);
    Volta("1", 3);

    EXPECT_EQ(Count(score, itDynamic), 8);
    EXPECT_EQ(Count(score, itOctaveLine), 2);
    EXPECT_EQ(Count(score, itPedal), 3);
    SaveShellGrab(window, "written-spans");
    const std::string file = FilePath("spans.xml").string();
    editor.SaveToFile(file, TFFileEditor::sfMusicXML);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    std::map<std::string, int> paired;
    for (pugi::xml_node part : document.child("score-partwise").children("part"))
        for (const std::string& fault : Unpaired(part, paired)) ADD_FAILURE() << fault;
    EXPECT_EQ(paired["wedge"], 8);
    EXPECT_EQ(paired["octave-shift"], 2);
    EXPECT_EQ(paired["bracket"], 1);
    EXPECT_EQ(paired["pedal"], 2);
    EXPECT_EQ(paired["ending"], 1);
    EXPECT_EQ(paired["slur"], 1);
    std::string why;
    EXPECT_EQ(SchemaErrors(file, why), "");
    if (!why.empty()) std::cout << "not validated: " << why << "\n";
}

} // namespace
} // namespace qvtest
