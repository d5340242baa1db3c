// Writing a piece on the real main form as a musician does: a new score from
// the wizard, notes by the Keyboard and Notes tabs and the score window's
// keys, marks from the palettes, copy and paste, the page setup undone, and
// the MusicXML export of what was written.
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/pages/pagecontrol.h"
#include "editing/editing.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/symbols.h"
#include "editor/setup/compositionproperties.h"
#include "editor/setup/newcomposition.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/symbolspanel.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/elementdialogs.h"
#include "editor/tools/tempodialogs.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/text.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QTest>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <pugixml.hpp>

#include <vector>

namespace qvtest {
namespace {

// Every caption on the shown tool tabs fits its button's face, at the
// window's default size and at a narrow 1,100-pixel window: "Remove" on the
// Chords tab is drawn whole.
TEST_F(MusicWritingTest, ToolTabCaptionsFitTheirButtons) {
    NewScore();
    ASSERT_NE(Form->ToolPanel(tlChords), nullptr);
    for (const QSize size : {QSize(1000, 700), QSize(1100, 760)}) {
        Form->resize(size);
        QApplication::processEvents();
        for (const TQVToolInfo& info : ToolInfos()) {
            TECTabSheet* sheet = Form->ToolSheet(info.Tool);
            if (!sheet || !sheet->Visible()) continue;
            Tab(info.Tool);
            QApplication::processEvents();
            for (QWidget* child : sheet->findChildren<QWidget*>()) {
                auto* button = dynamic_cast<TECCharButton*>(child);
                if (!button || !button->isVisible() || button->Caption().empty() || button->CustomDraw()) continue;
                // Measured in the font the caption is drawn in.
                TQVCanvas canvas;
                canvas.SetFont(button->CaptionFont());
                const int room = button->width() - button->DropWidth() - (button->Flat() ? 2 : 4);
                const QString caption = QString::fromStdString(button->Caption()).remove(QLatin1Char('&'));
                EXPECT_LE(canvas.TextWidth(caption.toStdString()), room)
                    << info.Name << " " << button->objectName().toStdString() << " \"" << button->Caption()
                    << "\" at " << size.width();
            }
        }
    }
}

// The score window's arrows go on into the empty measures the layout shows
// after the music, End then Left goes one measure back, and Space on the
// Keyboard tab enters its rest instead of playing (Ctrl+Space plays).
TEST_F(MusicWritingTest, KeysMoveIntoTheEmptyMeasuresAndSpaceIsTheKeyboardsRest) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    ASSERT_EQ(QApplication::focusWidget(), &window);
    Tab(tlKeyboard);
    // Eight eighths fill the first measure; the cursor stands in the next.
    Type({Qt::Key_4, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_J, Qt::Key_A});
    ASSERT_EQ(Notes(Measure(score, 0)).size(), 8u);
    ASSERT_EQ(window.FCursorMeasure, 1);
    EXPECT_LT(score.GetPiece(0)->GetColumnCount(), 4);
    for (int expected : {2, 3}) {
        Press(Qt::Key_Right);
        EXPECT_EQ(window.FCursorMeasure, expected);
        EXPECT_EQ(window.FCursorTick, 0);
    }
    Press(Qt::Key_End);
    const int systemEnd = window.FCursorMeasure;
    ASSERT_GT(systemEnd, 4);
    Press(Qt::Key_Left);
    EXPECT_EQ(window.FCursorMeasure, systemEnd - 1);

    // Space enters the Keyboard tab's rest at the cursor; nothing plays.
    int plays = 0;
    QObject::connect(Form->APlay, &QAction::triggered, [&plays] { ++plays; });
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    Type({Qt::Key_3, Qt::Key_Space});
    EXPECT_EQ(plays, 0);
    EXPECT_FALSE(Form->PlaybackModule()->Playing());
    TQVMeasure* second = Measure(score, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(window.FCursorMeasure, 1);
    EXPECT_EQ(window.FCursorTick, 128);
    // With Ctrl it is the transport's.
    Press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(plays, 1);
}

// A dot added with the Keyboard tab leaves its note the selection, so the
// Notes tab's tie key ties it; a tie joins equal pitches only.
TEST_F(MusicWritingTest, ADottedNoteTakesTheTieAndTiesJoinEqualPitchesOnly) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_Apostrophe});
    std::vector<TQVNote*> notes = Notes(Measure(score, 0));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->Length(), 192);
    QuickNotes();
    Press(Qt::Key_L);
    EXPECT_EQ(Children(*notes[0], itDots), 1);
    EXPECT_EQ(Children(*notes[0], itLiga), 1);

    // F and B flat, then the F selected and tied: refused; F and F: tied.
    Tab(tlKeyboard);
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    Type({Qt::Key_3, Qt::Key_F, Qt::Key_J, Qt::Key_K, Qt::Key_F, Qt::Key_F});
    notes = Notes(Measure(score, 1));
    ASSERT_EQ(notes.size(), 4u);
    for (int i : {0, 2}) {
        window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, notes[i]->Position(), window.FCursorLine);
        Press(Qt::Key_Right, Qt::ShiftModifier);
        QuickNotes();
        Press(Qt::Key_L);
        Tab(tlKeyboard);
    }
    EXPECT_EQ(Children(*notes[0], itLiga), 0) << "F tied to B flat";
    EXPECT_EQ(Children(*notes[2], itLiga), 1) << "F tied to F";
}

// The Keyboard tab's dot key with no note chosen (the cursor put into an
// empty measure, nothing selected) dots nothing and leaves the cursor: the
// next note starts the measure. A dot on the note just entered moves the
// cursor past the half value it added.
TEST_F(MusicWritingTest, TheDotKeyMovesTheCursorOnlyByWhatItAdded) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    window.ClearSelection(true);
    Type({Qt::Key_Apostrophe});
    EXPECT_EQ(window.FCursorMeasure, 1);
    EXPECT_EQ(window.FCursorTick, 0);
    Type({Qt::Key_G, Qt::Key_Apostrophe, Qt::Key_G});
    const std::vector<TQVNote*> notes = Notes(Measure(score, 1));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Position(), 0);
    EXPECT_EQ(notes[0]->Length(), 192);
    EXPECT_EQ(notes[1]->Position(), 192);
    EXPECT_EQ(Children(*Notes(Measure(score, 0))[0], itDots), 0);
}

// In quick input a click on a Symbols button puts the symbol in at the
// caret and leaves the keyboard with the score: Right then moves the caret
// on, as after a Notes button, and the tool tabs stay as they are.
TEST_F(MusicWritingTest, RightAfterASymbolsClickMovesTheCaret) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D});
    Tab(tlSymbols);
    TFSymbols& symbols = dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols))->Palette();
    ASSERT_TRUE(symbols.Quick());
    // The caret put on the second beat, the keyboard in the score window.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 128, window.FCursorLine);
    window.ClearSelection(true);
    window.setFocus();
    TECCharButton* piano = symbols.Button("CBPiano");
    ASSERT_NE(piano, nullptr);
    // A click as the window system delivers it (the press gives the focus
    // to the nearest control that takes it on a click).
    QTest::mouseClick(piano, Qt::LeftButton);
    EXPECT_NE(FindMark(score, itDynamic), nullptr);
    TECTabSheet* sheet = Form->PCTools->ActivePage();
    Press(Qt::Key_Right);
    EXPECT_EQ(Form->PCTools->ActivePage(), sheet) << "the tool tab stays";
    EXPECT_EQ(Form->ToolOfSheet(Form->GetActiveToolSheet()), tlSymbols);
    EXPECT_EQ(window.FCursorMeasure, 0);
    EXPECT_EQ(window.FCursorTick, 256);
}

// Measures copied in B flat major keep their sounding pitches pasted after a
// change to F major: E flat gets its flat there.
TEST_F(MusicWritingTest, PastedNotesKeepTheirPitchAcrossAKeyChange) {
    TFFileEditor& editor = NewScore();
    TQVWindow& window = *editor.QVWindow;
    TQVScore& score = *editor.QVScore;
    auto cursorTo = [&](int measure) {
        window.SetCursorPosition(window.FCursorPage, 0, 0, measure, 0, 0, 0, window.FCursorLine);
    };
    EditingOf(score).InsertKeySignature(12, nullptr, 0);
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_D, Qt::Key_D, Qt::Key_G, Qt::Key_J});
    cursorTo(2);
    EditingOf(score).InsertKeySignature(11, nullptr, 0);
    cursorTo(0);
    for (int i = 0; i < 4; ++i) Press(Qt::Key_Right, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    cursorTo(3);
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::vector<TQVNote*> pasted = Notes(Measure(score, 3));
    ASSERT_EQ(pasted.size(), 4u);
    // E flat, E flat, G, B flat: the first E carries the flat, the flat of
    // B comes with the key.
    EXPECT_EQ(Children(*pasted[0], itAccidental), 1);
    EXPECT_EQ(pasted[0]->GetChild(0)->Data().U8(MarkRec::Value), AccidentalKind::Flat);
    for (const TQVNote* note : pasted) EXPECT_EQ(note->FAlteration & 2, note == pasted[2] ? 0 : 2);
    SaveShellGrab(window, "paste-across-key-change");
}

// Hairpins and voltas entered in the editor draw with their default line,
// a tempo mark shows its wording, and the tempo dialog offers the tempo in
// force.
TEST_F(MusicWritingTest, MarksFromThePalettesTakeTheirOwnLookAndText) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_2, Qt::Key_A, Qt::Key_G, Qt::Key_A, Qt::Key_G});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);

    Tab(tlSymbols);
    auto* panel = dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols));
    ASSERT_NE(panel, nullptr);
    TFSymbols& symbols = panel->Palette();
    ASSERT_TRUE(symbols.Quick());
    symbols.Click("CBCrechendo");
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* volta = dynamic_cast<TFPartComposition*>(&dialog);
            if (!volta) return int(QDialog::Rejected);
            volta->ENumber->setText("1");
            volta->UDCount->setValue(1);
            return int(QDialog::Accepted);
        });
        symbols.Click("CBPartComposition");
    }
    const TQVMark* hairpin = FindMark(score, itDynamic);
    const TQVMark* volta = FindMark(score, itVolta);
    ASSERT_NE(hairpin, nullptr);
    ASSERT_NE(volta, nullptr);
    EXPECT_EQ(hairpin->Value(), 50);
    // No style gives these their line: the default one, not the text size.
    EXPECT_EQ(hairpin->FontSize(), 0.0f);
    EXPECT_EQ(volta->FontSize(), 0.0f);
    EXPECT_EQ(volta->SecondText, "1");

    QuickNotes();
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
    int offered = 0;
    {
        TExecAnswer exec([&](QDialog& dialog) {
            auto* tempo = dynamic_cast<TFTempoProperties*>(&dialog);
            if (!tempo) return int(QDialog::Rejected);
            offered = tempo->GetTempo();
            tempo->CBText->setEditText("Andante");
            tempo->SetTempo(80);
            return int(QDialog::Accepted);
        });
        Press(Qt::Key_I);
    }
    EXPECT_EQ(offered, score.GetPiece(0)->Tempo());
    const TQVMark* tempo = FindMark(score, itTempo);
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->Text, "Andante");
    EXPECT_EQ(tempo->SecondText, "");
    EXPECT_EQ(tempo->ValueWord(), 80);
    SaveShellGrab(window, "hairpin-volta-tempo");

    // The export writes the tempo mark's words with its metronome mark.
    const std::string file = FilePath("tempo.xml").string();
    editor.SaveToFile(file, TFFileEditor::sfMusicXML);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    const pugi::xml_node direction = document.select_node("//direction[direction-type/metronome]").node();
    ASSERT_TRUE(direction);
    EXPECT_STREQ(direction.select_node("direction-type[1]/words").node().text().get(), "Andante");
    EXPECT_EQ(direction.select_node("direction-type/metronome/per-minute").node().text().as_int(), 80);
    EXPECT_EQ(direction.select_node("sound/@tempo").attribute().as_int(), 80);
}

// A dynamic dragged with the mouse in the score window follows the pointer:
// moved by the distance the pointer moved, at each zoom.
TEST_F(MusicWritingTest, ADraggedDynamicFollowsThePointer) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_2, Qt::Key_A, Qt::Key_G, Qt::Key_A, Qt::Key_G});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Tab(tlSymbols);
    auto* panel = dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols));
    ASSERT_NE(panel, nullptr);
    panel->Palette().Click("CBMezzoForte");
    TQVMark* dynamic = FindMark(score, itDynamic);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_EQ(dynamic->Value(), 5);
    auto box = [&] {
        EXPECT_NE(dynamic->LayoutItem, nullptr);
        if (!dynamic->LayoutItem) return TQVPixelRect{};
        return window.CalcItemClientRect(*dynamic->LayoutItem, dynamic->LayoutItem->Rect, window.FCursorPage);
    };
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    struct TDrag {
        int Zoom, Dx, Dy;
    };
    // Past the end of the note the mark stands at, and back.
    for (const TDrag drag : {TDrag{100, 114, 0}, TDrag{100, -60, 30}, TDrag{125, 40, -20}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << drag.Zoom << ", " << drag.Dx << ", " << drag.Dy);
        window.SetZoom(drag.Zoom);
        QApplication::processEvents();
        const TQVPixelRect before = box();
        ASSERT_TRUE(window.rect().contains(QRect(before.Left, before.Top, before.Right - before.Left,
                                                 before.Bottom - before.Top)));
        const QPoint from((before.Left + before.Right) / 2, (before.Top + before.Bottom) / 2);
        const QPoint to = from + QPoint(drag.Dx, drag.Dy);
        window.ClearSelection(true);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
        const TQVPixelRect after = box();
        EXPECT_NEAR(after.Left - before.Left, drag.Dx, 2);
        EXPECT_NEAR(after.Top - before.Top, drag.Dy, 2);
    }
    SaveShellGrab(window, "dragged-dynamic");
}

// The export of a new score numbers its measures from 1, and a staff that
// holds nothing in a measure gets a measure rest there.
TEST_F(MusicWritingTest, TheExportNumbersFromOneAndFillsEmptyMeasures) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    // The wizard's score says "no pick-up" with a beat value alone.
    EXPECT_EQ(score.GetPiece(0)->Pickup() >> 8, 0);
    Tab(tlKeyboard);
    Type({Qt::Key_1, Qt::Key_A});
    Form->AAddStaff->trigger();
    Press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_GE(score.GetPiece(0)->GetColumnCount(), 2);
    const std::string file = FilePath("export.xml").string();
    editor.SaveToFile(file, TFFileEditor::sfMusicXML);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(file.c_str()));
    const pugi::xpath_node_set measures = document.select_nodes("//part[1]/measure");
    ASSERT_GE(measures.size(), 2u);
    for (size_t i = 0; i < measures.size(); ++i) {
        const pugi::xml_node measure = measures[i].node();
        EXPECT_EQ(measure.attribute("number").as_int(), int(i) + 1);
        EXPECT_TRUE(measure.attribute("implicit").empty());
        // Every staff of every measure has its time filled.
        for (int staff : {1, 2}) {
            const std::string query = "note[staff='" + std::to_string(staff) + "']";
            EXPECT_FALSE(measure.select_nodes(query.c_str()).empty()) << "measure " << i + 1 << " staff " << staff;
        }
    }
    EXPECT_EQ(measures[0].node().select_nodes("note[staff='2']/rest[@measure='yes']").size(), 1u);
}

// Document properties to landscape undone gives the page back as it was,
// with the window's page places.
TEST_F(MusicWritingTest, UndoingAPageChangeGivesThePageBack) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    ASSERT_FALSE(window.FPagePlaces.empty());
    const int width = window.FPagePlaces[0].Right - window.FPagePlaces[0].Left;
    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<TFCompositionProperties*>(QApplication::activeModalWidget())) {
            dialog->RBLandscape->click();
            dialog->BBOk->click();
        }
    });
    Form->ACompositionProperties->trigger();
    ASSERT_EQ(score.Page()->Orientation(), TQVPrinterOrientation::poLandscape);
    EXPECT_GT(window.FPagePlaces[0].Right - window.FPagePlaces[0].Left, width);
    Form->AUndo->trigger();
    EXPECT_EQ(score.Page()->Orientation(), TQVPrinterOrientation::poPortrait);
    EXPECT_EQ(window.FPagePlaces[0].Right - window.FPagePlaces[0].Left, width);
}

// The page number the wizard puts at the right margin moves to the right
// margin of the page turned to landscape in the document properties, away
// from the title in the middle.
TEST_F(MusicWritingTest, ThePageNumberFollowsThePageToLandscape) {
    TFProgramModule& form = MakeCommandForm();
    form.show();
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* wizard = dynamic_cast<TFNewComposition*>(&dialog);
            if (!wizard) return int(QDialog::Rejected);
            wizard->Finish();
            return wizard->result();
        });
        form.ANew->trigger();
    }
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_TRUE(editor && editor->QVScore);
    TQVScore& score = *editor->QVScore;
    const TQVItem* number = nullptr;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (score.GetItem(i)->ItemType() == itPageMark) number = score.GetItem(i);
    ASSERT_NE(number, nullptr);
    const TQVPage& page = *score.Page();
    auto rightEnd = [&] { return number->Data().I16(PageMarkRec::X) + number->Data().U16(PageMarkRec::Width); };
    EXPECT_EQ(rightEnd(), (page.GetPixelWidth() - page.GetPixelRightMargin()) * 8);
    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<TFCompositionProperties*>(QApplication::activeModalWidget())) {
            dialog->RBLandscape->click();
            dialog->BBOk->click();
        }
    });
    form.ACompositionProperties->trigger();
    ASSERT_EQ(page.Orientation(), TQVPrinterOrientation::poLandscape);
    EXPECT_EQ(rightEnd(), (page.GetPixelWidth() - page.GetPixelRightMargin()) * 8);
}

// The tempo mark stays clear of the up-stems a second voice gives the first
// voice's notes under it.
TEST_F(MusicWritingTest, TheTempoMarkKeepsClearOfTheStemsOfASecondVoice) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_T, Qt::Key_R, Qt::Key_E, Qt::Key_W});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    QuickNotes();
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* tempo = dynamic_cast<TFTempoProperties*>(&dialog);
            if (!tempo) return int(QDialog::Rejected);
            tempo->CBText->setEditText("Andante");
            return int(QDialog::Accepted);
        });
        Press(Qt::Key_I);
    }
    Form->AAddVoice->trigger();
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 1, 0, window.FCursorLine);
    Tab(tlKeyboard);
    Type({Qt::Key_2, Qt::Key_Z, Qt::Key_X});
    const TQVMark* tempo = FindMark(score, itTempo);
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(tempo->LayoutItem, nullptr);
    const TQVCalcItem& mark = *tempo->LayoutItem;
    const TQVColumnLayout& column = *score.GetPiece(0)->GetColumnLayout(0);
    int stems = 0;
    for (size_t i = 0; i < column.ItemCount; ++i) {
        const TQVCalcItem& stem = *column.Items[i];
        if (stem.Kind != CalcKind::Stem || !stem.Item || stem.Row != mark.Row) continue;
        const auto* note = dynamic_cast<const TQVNote*>(stem.Item);
        if (!note || !note->IsStemUp(TQVViewStyle::vsComposition)) continue;
        ++stems;
        if (stem.Rect.Right < mark.Rect.Left || stem.Rect.Left > mark.Rect.Right) continue;
        EXPECT_LE(mark.Rect.Bottom, stem.Rect.Top) << "the stem at " << stem.Tick;
    }
    EXPECT_EQ(stems, 4);
    SaveShellGrab(window, "tempo-over-two-voices");
}

// A slur or tie set on a chord of the first voice of a two-voice measure
// (the Keyboard tab's slur key at the caret) stands on that voice's stem
// side, every curve of the chord above its heads, clear of the second
// voice below; with one voice the chord's curves are split, the lower half
// below.
TEST_F(MusicWritingTest, TheCurvesOfAFirstVoiceChordStayAboveTheSecondVoice) {
    for (const bool twoVoices : {true, false}) {
        SCOPED_TRACE(twoVoices ? "two voices" : "one voice");
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        Tab(tlKeyboard);
        if (twoVoices) {
            // Voice 2 first, low: two half notes.
            Form->AAddVoice->trigger();
            window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 1, 0, window.FCursorLine);
            Tab(tlKeyboard);
            Type({Qt::Key_2, Qt::Key_Z, Qt::Key_X});
            window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
            Tab(tlKeyboard);
        }
        // Voice 1: two half-note chords; the caret back on the first, and
        // the slur key.
        Type({Qt::Key_2, Qt::Key_Slash, Qt::Key_D, Qt::Key_F, Qt::Key_Slash});
        Type({Qt::Key_Slash, Qt::Key_E, Qt::Key_G, Qt::Key_Slash});
        Press(Qt::Key_Left);
        Press(Qt::Key_Left);
        Press(Qt::Key_O);
        std::vector<const TQVLiga*> curves;
        for (TQVNote* note : Notes(Measure(score, 0))) {
            if ((note->VoiceCode() & 15) != 0 || note->Position() != 0) continue;
            for (int i = 0; i < note->GetChildCount(); ++i)
                if (auto* liga = dynamic_cast<const TQVLiga*>(note->GetChild(i)); liga && liga->ItemType() == itLiga)
                    curves.push_back(liga);
        }
        ASSERT_EQ(curves.size(), 2u) << "one curve for each note of the chord";
        if (twoVoices) {
            for (const TQVLiga* liga : curves) EXPECT_TRUE(liga->IsCurveUp(TQVViewStyle::vsComposition));
        } else {
            EXPECT_NE(curves[0]->IsCurveUp(TQVViewStyle::vsComposition), curves[1]->IsCurveUp(TQVViewStyle::vsComposition));
        }
        SaveShellGrab(window, twoVoices ? "chord-slur-two-voices" : "chord-slur-one-voice");
        Form.reset();
    }
}

// Ctrl and the wheel over the score zoom it while the Notes tab is the
// active tool, as everywhere else: the selected notes stay as they are and
// the palette keeps its value.
TEST_F(MusicWritingTest, CtrlAndTheWheelZoomWithTheNotesTabActive) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F});
    // The quarter chosen on the Notes tab, the first note selected.
    Tab(tlNotes);
    TECCharButton& quarter = *Form->NotesPalette()->CBNote4;
    ClickMiddle(quarter);
    ASSERT_TRUE(quarter.Down());
    window.setFocus();
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    auto lengths = [&] {
        std::vector<int> values;
        for (TQVNote* note : Notes(Measure(score, 0))) values.push_back(note->Duration());
        return values;
    };
    const std::vector<int> before = lengths();
    const int zoom = window.Zoom();
    const int value = Form->NotesPalette()->GetDuration();
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(window.width() / 2.0, window.height() / 2.0);
        QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window, &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(window.Zoom(), zoom + 25);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(window.Zoom(), zoom);
    EXPECT_EQ(lengths(), before);
    EXPECT_EQ(Form->NotesPalette()->GetDuration(), value);
}

// What is written over the staff keeps clear of the rest: a hairpin entered
// under a tempo text, chord symbols over up-stems, and a volta entered last
// over chord symbols and a tie all stand apart on the page.
TEST_F(MusicWritingTest, MarksOverTheStaffKeepClearOfOneAnother) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_H, Qt::Key_J, Qt::Key_H, Qt::Key_J});
    Type({Qt::Key_2, Qt::Key_T, Qt::Key_T, Qt::Key_3, Qt::Key_Y, Qt::Key_U, Qt::Key_Y, Qt::Key_U});
    auto cursorTo = [&](int measure, int tick) {
        window.SetCursorPosition(window.FCursorPage, 0, 0, measure, 0, 0, tick, window.FCursorLine);
    };
    cursorTo(0, 0);
    QuickNotes();
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* tempo = dynamic_cast<TFTempoProperties*>(&dialog);
            if (!tempo) return int(QDialog::Rejected);
            tempo->CBText->setEditText("Allegro moderato");
            return int(QDialog::Accepted);
        });
        Press(Qt::Key_I);
    }
    cursorTo(0, 0);
    Tab(tlSymbols);
    TFSymbols& symbols = dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols))->Palette();
    symbols.Click("CBCrechendo");
    // The two half notes of the second measure tied.
    cursorTo(1, 0);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    QuickNotes();
    Press(Qt::Key_L);
    Tab(tlChords);
    auto* chords = dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords));
    ASSERT_NE(chords, nullptr);
    for (int m : {0, 1, 2})
        for (int tick : {0, 128, 256}) {
            cursorTo(m, tick);
            chords->Palette().FormKeyDown(Qt::Key_N, Qt::NoModifier);
        }
    cursorTo(1, 0);
    Tab(tlSymbols);
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* volta = dynamic_cast<TFPartComposition*>(&dialog);
            if (!volta) return int(QDialog::Rejected);
            volta->ENumber->setText("1");
            return int(QDialog::Accepted);
        });
        symbols.Click("CBPartComposition");
    }
    SaveShellGrab(window, "marks-over-the-staff");

    // The page rectangles of the items of the first three columns.
    std::vector<std::pair<const TQVCalcItem*, TQVCalcRect>> items;
    for (int c = 0; c < 3; ++c) {
        const TQVColumnLayout& column = *score.GetPiece(0)->GetColumnLayout(c);
        for (size_t i = 0; i < column.ItemCount; ++i)
            if (const TQVCalcItem* item = column.Items[i].get(); item->Item)
                items.emplace_back(item, AnchoredRect(*item, item->Rect, {}));
    }
    auto apart = [](const TQVCalcRect& a, const TQVCalcRect& b) {
        return a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
    };
    auto ofType = [&](uint8_t type) {
        std::vector<std::pair<const TQVCalcItem*, TQVCalcRect>> found;
        for (const auto& entry : items)
            if (entry.first->Kind == CalcKind::Element && entry.first->Item->ItemType() == type) found.push_back(entry);
        return found;
    };
    const auto tempo = ofType(itTempo);
    const auto hairpin = ofType(itDynamic);
    ASSERT_EQ(tempo.size(), 1u);
    ASSERT_EQ(hairpin.size(), 1u);
    EXPECT_TRUE(apart(tempo[0].second, hairpin[0].second)) << "the hairpin and the tempo text";
    const auto symbolsOnPage = ofType(itChordSymbol);
    EXPECT_EQ(symbolsOnPage.size(), 9u);
    for (const auto& [item, rect] : items) {
        if (item->Kind != CalcKind::Stem) continue;
        for (const auto& [symbol, box] : symbolsOnPage)
            EXPECT_TRUE(apart(rect, box)) << "the chord symbol at " << symbol->Tick << " and the stem at " << item->Tick;
    }
    const auto volta = ofType(itVolta);
    ASSERT_EQ(volta.size(), 1u);
    const TQVCalcRect line = volta[0].second;
    for (const auto& [symbol, box] : symbolsOnPage)
        if (box.Right > line.Left && box.Left < line.Right) EXPECT_LT(line.Top, box.Top) << "the chord symbol at " << symbol->Tick;
    for (const auto& [item, rect] : ofType(itLiga)) {
        const TQVCalcRect ends = AnchoredRect(*item, item->Rect2, {});
        EXPECT_LT(line.Top, std::min(ends.Top, ends.Bottom)) << "the tie's ends";
    }
}

// An entered note's value changes with the selection's Duration/Size keys:
// Alt+Left halves it, Alt+Right doubles it back (the duration keys only set
// the value of the next entry).
TEST_F(MusicWritingTest, AltLeftAndRightChangeTheSelectedNotesValue) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_A, Qt::Key_S});
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    // A click on the first note selects it.
    TQVNote* first = Notes(Measure(score, 0))[0];
    ASSERT_NE(first->LayoutItem, nullptr);
    const TQVPixelRect r = window.CalcItemClientRect(*first->LayoutItem, first->LayoutItem->Rect, window.FCursorPage);
    const QPointF at((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &click);
    }
    ASSERT_EQ(window.CountSelectedEntries(), 1);
    Press(Qt::Key_Left, Qt::AltModifier);
    std::vector<TQVNote*> notes = Notes(Measure(score, 0));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0]->Duration(), 64);
    EXPECT_EQ(notes[0]->Length(), 64);
    Press(Qt::Key_Right, Qt::AltModifier);
    notes = Notes(Measure(score, 0));
    EXPECT_EQ(notes[0]->Duration(), 128);
    // A duration key with the note selected arms the next entry only.
    Press(Qt::Key_5);
    EXPECT_EQ(Notes(Measure(score, 0))[0]->Duration(), 128);
}

} // namespace
} // namespace qvtest
