// Marks written on the real main form, looked at on the laid-out page: each
// case writes a short piece as a musician does (Keyboard tab, palettes, the
// score window's keys and mouse) and checks that the page boxes of what it
// entered keep clear of the staff lines, the notes and stems and the other
// marks over the staff. Pictures in build/pages/shell/written-*.png.
#include "editor/shell/toolpanel.h"
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/pages/pagecontrol.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/palettes/symbols.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/symbolspanel.h"
#include "editor/tools/elementdialogs.h"
#include "editor/tools/tempodialogs.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/liga.h"
#include "model/page.h"
#include "model/rest.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {
namespace {

// A laid-out item with its box on the page.
struct TWrittenBox {
    const TQVCalcItem* Item;
    TQVCalcRect Box;
};

bool WrittenApart(const TQVCalcRect& a, const TQVCalcRect& b) {
    return a.Right <= b.Left || b.Right <= a.Left || a.Bottom <= b.Top || b.Bottom <= a.Top;
}

std::string WrittenName(const TQVCalcItem& c) {
    if (c.Kind == CalcKind::Stem) return "stem at " + std::to_string(c.Tick);
    const uint8_t type = c.Item ? c.Item->ItemType() : 0;
    return "item of type " + std::to_string(type) + " at " + std::to_string(c.Tick);
}

class WrittenMarksTest : public MusicWritingTest {
protected:
    void CursorTo(TQVWindow& window, int measure, int tick, int voice = 0) {
        window.SetCursorPosition(window.FCursorPage, 0, 0, measure, 0, voice, tick, window.FCursorLine);
    }
    TFSymbols& Symbols() {
        Tab(tlSymbols);
        return dynamic_cast<TQVSymbolsPanel*>(Form->ToolPanel(tlSymbols))->Palette();
    }
    TFChords& Chords() {
        Tab(tlChords);
        return dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords))->Palette();
    }
    // A tempo mark from the Notes tab's key, with its text.
    void TempoMark(const std::string& text) {
        QuickNotes();
        TExecAnswer exec([text](QDialog& dialog) {
            auto* tempo = dynamic_cast<TFTempoProperties*>(&dialog);
            if (!tempo) return int(QDialog::Rejected);
            tempo->CBText->setEditText(QString::fromStdString(text));
            return int(QDialog::Accepted);
        });
        Press(Qt::Key_I);
    }
    // A volta from the Symbols tab over the measure at the cursor.
    void Volta(const std::string& number) {
        TFSymbols& symbols = Symbols();
        TExecAnswer exec([number](QDialog& dialog) {
            auto* volta = dynamic_cast<TFPartComposition*>(&dialog);
            if (!volta) return int(QDialog::Rejected);
            volta->ENumber->setText(QString::fromStdString(number));
            return int(QDialog::Accepted);
        });
        symbols.Click("CBPartComposition");
    }
    // A left click of the mouse at a point of the score window.
    static void ClickAt(TQVWindow& window, const QPointF& at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &click);
        }
        QApplication::processEvents();
    }
    static QPointF CentreOf(TQVWindow& window, const TQVCalcItem& item) {
        const TQVPixelRect r = window.CalcItemClientRect(item, item.Rect, window.FCursorPage);
        return {(r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0};
    }
    // The page boxes of the items of the piece's first columns.
    static std::vector<TWrittenBox> Boxes(TQVScore& score, int columns) {
        std::vector<TWrittenBox> boxes;
        TQVPiece* piece = score.GetPiece(0);
        for (int c = 0; c < columns && c < piece->GetColumnCount(); ++c) {
            const TQVColumnLayout* column = piece->GetColumnLayout(c);
            if (!column) continue;
            for (size_t i = 0; i < column->ItemCount && i < column->Items.size(); ++i)
                if (const TQVCalcItem* item = column->Items[i].get(); item && item->Item && item->Row)
                    boxes.push_back({item, AnchoredRect(*item, item->Rect, {})});
        }
        return boxes;
    }
    static std::vector<TWrittenBox> OfType(const std::vector<TWrittenBox>& boxes, uint8_t type) {
        std::vector<TWrittenBox> found;
        for (const TWrittenBox& b : boxes)
            if (b.Item->Kind == CalcKind::Element && b.Item->Item->ItemType() == type) found.push_back(b);
        return found;
    }
    // Points along the drawn arch of a slur or tie on the page, from its
    // start to its end (the curve through its end and control points).
    static std::vector<std::pair<double, double>> ArchPoints(TQVScore& score, const TQVCalcItem& curve) {
        std::vector<std::pair<double, double>> points;
        const auto* liga = dynamic_cast<const TQVLiga*>(curve.Item);
        if (!liga) return points;
        const TQVViewStyle vs = score.GetEffectiveViewStyle();
        const double ss = curve.Row && curve.Row->System && curve.Row->System->SystemScale > 0
                              ? curve.Row->System->SystemScale
                              : 100;
        auto scaled = [&](int16_t v) { return static_cast<int32_t>(std::lround(v * ss / 100)); };
        const TQVCalcRect ends = AnchoredRect(curve, curve.Rect2, {});
        const TQVCalcRect controls = AnchoredRect(
            curve,
            {curve.Rect2.Left + scaled(liga->GetControl1X(vs)), curve.Rect2.Top + scaled(liga->GetControl1Y(vs)),
             curve.Rect2.Right + scaled(liga->GetControl2X(vs)), curve.Rect2.Bottom + scaled(liga->GetControl2Y(vs))},
            {});
        const double x[4] = {double(ends.Left), double(controls.Left), double(controls.Right), double(ends.Right)};
        const double y[4] = {double(ends.Top), double(controls.Top), double(controls.Bottom), double(ends.Bottom)};
        for (int i = 0; i <= 64; ++i) {
            const double t = i / 64.0, u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            points.emplace_back(a * x[0] + b * x[1] + c * x[2] + d * x[3], a * y[0] + b * y[1] + c * y[2] + d * y[3]);
        }
        return points;
    }
    // Whether the arch of a curve runs into a box (more than touching it).
    static bool ArchThrough(TQVScore& score, const TQVCalcItem& curve, const TQVCalcRect& box) {
        for (const auto& [x, y] : ArchPoints(score, curve))
            if (x > box.Left && x < box.Right && y > box.Top && y < box.Bottom) return true;
        return false;
    }
    // The marks of the types given keep off the staff lines of their row
    // and clear of the heads, stems, and each other.
    static void ExpectClear(TQVScore& score, int columns, const std::vector<uint8_t>& types) {
        const std::vector<TWrittenBox> boxes = Boxes(score, columns);
        int seen = 0;
        for (const uint8_t type : types)
            for (const TWrittenBox& mark : OfType(boxes, type)) {
                ++seen;
                const TQVCalcStaff& row = *mark.Item->Row;
                EXPECT_TRUE(mark.Box.Bottom <= row.Top || mark.Box.Top >= row.Bottom)
                    << WrittenName(*mark.Item) << " on the staff lines: " << mark.Box.Top << ".." << mark.Box.Bottom
                    << " against " << row.Top << ".." << row.Bottom;
                for (const TWrittenBox& other : boxes) {
                    if (other.Item == mark.Item || other.Item->Row != mark.Item->Row) continue;
                    const uint8_t t = other.Item->Item->ItemType();
                    const bool obstacle = other.Item->Kind == CalcKind::Stem ||
                                          (other.Item->Kind == CalcKind::Element &&
                                           (t == itNote || t == itRest || t == itChordSymbol || t == itTempo ||
                                            t == itDynamic || t == itExpression));
                    if (obstacle) {
                        EXPECT_TRUE(WrittenApart(mark.Box, other.Box))
                            << WrittenName(*mark.Item) << " and the " << WrittenName(*other.Item);
                    }
                }
            }
        EXPECT_GT(seen, 0) << "nothing of the types asked for on the page";
    }
};

// Chords tab in multiple input, B flat, a click on the first note of the
// measure: the symbol stands above the staff at the size of one entered in
// quick input, and a click on the note then selects the note. A quick
// chord at a volta's measure keeps clear of the volta.
TEST_F(WrittenMarksTest, AChordSymbolClickedOnANoteStandsAboveTheStaff) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    Tab(tlKeyboard);
    Type({Qt::Key_3, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
    CursorTo(window, 1, 0);
    Volta("1");

    // Quick input at the volta's measure.
    TFChords& chords = Chords();
    CursorTo(window, 1, 0);
    chords.FormKeyDown(Qt::Key_N, Qt::NoModifier);
    // Multiple input: B flat, then a click on the first note.
    chords.Click("CBQuick");
    for (int i = 0; i < 5; ++i) chords.FormKeyDown(Qt::Key_N, Qt::NoModifier);
    chords.Click("CBChordBemol");
    TQVNote* first = Notes(Measure(score, 0))[0];
    ASSERT_NE(first->LayoutItem, nullptr);
    ClickAt(window, CentreOf(window, *first->LayoutItem));
    SaveShellGrab(window, "written-chord-symbols");

    std::vector<TQVChord*> symbols;
    for (int m : {0, 1})
        for (TQVItem* item : Measure(score, m)->Items())
            if (auto* chord = dynamic_cast<TQVChord*>(item); chord && item->ItemType() == itChordSymbol)
                symbols.push_back(chord);
    ASSERT_EQ(symbols.size(), 2u) << "one by click, one in quick input";
    EXPECT_EQ(symbols[0]->Data().U8(ChordRec::FontSize), symbols[1]->Data().U8(ChordRec::FontSize));
    EXPECT_EQ(symbols[0]->FontName, symbols[1]->FontName);
    ExpectClear(score, 2, {itChordSymbol});
    const std::vector<TWrittenBox> boxes = Boxes(score, 2);
    const auto volta = OfType(boxes, itVolta);
    ASSERT_EQ(volta.size(), 1u);
    const TQVCalcRect voltaBox = {volta[0].Box.Left, volta[0].Box.Top, volta[0].Box.Right,
                                  volta[0].Box.Top + 2 * volta[0].Item->Row->LineDistance};
    for (const TWrittenBox& symbol : OfType(boxes, itChordSymbol))
        EXPECT_TRUE(WrittenApart(symbol.Box, voltaBox)) << "the chord symbol at measure 2 and the volta";

    // The note, not the symbol, is what a click on it selects.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 2, 0, 0, 0, window.FCursorLine);
    Tab(tlKeyboard);
    first = Notes(Measure(score, 0))[0];
    ClickAt(window, CentreOf(window, *first->LayoutItem));
    ASSERT_EQ(window.CountSelectedEntries(), 1);
    EXPECT_TRUE(window.IsSelected(first->LayoutItem));
    for (TQVChord* symbol : symbols) EXPECT_FALSE(window.IsSelected(symbol->LayoutItem));
}

// The Notes tab's slur from a note, pressed and released on it (it ends on
// the next note): over notes whose stems go down, under notes whose stems go
// up, never through the stems.
TEST_F(WrittenMarksTest, APlainSlurFromANoteGoesOnTheSideOfItsHeads) {
    struct TCase {
        const char* Name;
        int Low, High; // the keys of two quarters and their repeat
        bool Up;
    };
    const TCase cases[] = {
        {"stems down", Qt::Key_J, Qt::Key_Q, true},
        {"stems up", Qt::Key_D, Qt::Key_F, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        Tab(tlKeyboard);
        Type({Qt::Key_3, c.Low, c.High, c.Low, c.High});
        Tab(tlNotes);
        ClickMiddle(*Form->NotesPalette()->CBLigaDown);
        TQVNote* first = Notes(Measure(score, 0))[0];
        ASSERT_NE(first->LayoutItem, nullptr);
        ClickAt(window, CentreOf(window, *first->LayoutItem));
        SaveShellGrab(window, std::string("written-slur-") + (c.Up ? "over" : "under"));
        first = Notes(Measure(score, 0))[0];
        std::vector<const TQVLiga*> curves;
        for (int i = 0; i < first->GetChildCount(); ++i)
            if (auto* liga = dynamic_cast<const TQVLiga*>(first->GetChild(i)); liga && liga->ItemType() == itLiga)
                curves.push_back(liga);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0]->IsCurveUp(TQVViewStyle::vsComposition), c.Up);
        Form.reset();
    }
}

// Marks written over a staff: each case writes its piece and names the
// types of what it entered, which must keep off the staff lines and clear
// of the notes, stems and other marks there.
TEST_F(WrittenMarksTest, MarksKeepOffTheStaffAndClearOfEachOther) {
    struct TCase {
        const char* Name;
        std::function<void(TQVWindow&)> Write;
        std::vector<uint8_t> Types;
    };
    const std::vector<TCase> cases = {
        // B4, C5, B4, C5: stems down, nothing over the staff but the marks.
        {"mf-and-chords",
         [this](TQVWindow& w) {
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
             CursorTo(w, 0, 0);
             Chords().FormKeyDown(Qt::Key_N, Qt::NoModifier);
             CursorTo(w, 0, 0);
             Symbols().Click("CBMezzoForte");
         },
         {itDynamic, itChordSymbol}},
        {"crescendo",
         [this](TQVWindow& w) {
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
             CursorTo(w, 0, 0);
             Symbols().Click("CBCrechendo");
         },
         {itDynamic}},
        {"diminuendo-under-tempo",
         [this](TQVWindow& w) {
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_J, Qt::Key_Q, Qt::Key_J, Qt::Key_Q});
             CursorTo(w, 0, 0);
             TempoMark("Moderato");
             CursorTo(w, 0, 0);
             Symbols().Click("CBDiminuendo");
         },
         {itDynamic, itTempo}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        c.Write(*editor.QVWindow);
        SaveShellGrab(*editor.QVWindow, std::string("written-") + c.Name);
        ExpectClear(*editor.QVScore, 2, c.Types);
        Form.reset();
    }
}

// The first page of a score drawn into a picture at a zoom, and the ink in
// the page rectangles of its items.
class TWrittenPicture {
public:
    TWrittenPicture(TQVWindow& window, int zoom)
        : FZoom(zoom), FBitmap(window.Score()->GetViewPage(0)->GetPixelWidth() * zoom / 100,
                               window.Score()->GetViewPage(0)->GetPixelHeight() * zoom / 100) {
        DrawPage(window, 0, FBitmap, FBitmap, zoom, zoom, 0, 0, 0);
    }
    int Px(int32_t eighths) const { return static_cast<int>(int64_t{eighths} * FZoom / 800); }
    bool Ink(int x, int y) const {
        if (x < 0 || y < 0 || x >= FBitmap.Image().width() || y >= FBitmap.Image().height()) return false;
        return qGray(FBitmap.Image().pixel(x, y)) < 128;
    }
    // The rows of a box where ink runs across all of it (staff lines).
    bool LineRow(int left, int right, int y) const {
        for (int x = left; x <= right; ++x)
            if (!Ink(x, y)) return false;
        return true;
    }
    // The runs of inked columns from left to right between top and bottom,
    // the rows of staff lines left out.
    int InkRuns(int left, int right, int top, int bottom) const {
        int runs = 0;
        bool inRun = false;
        for (int x = left; x <= right; ++x) {
            bool ink = false;
            for (int y = top; y <= bottom && !ink; ++y) ink = Ink(x, y) && !LineRow(left, right, y);
            if (ink && !inRun) ++runs;
            inRun = ink;
        }
        return runs;
    }
    // The height of the ink between left and right, staff lines left out.
    int InkHeight(int left, int right, int top, int bottom) const {
        int first = -1, last = -1;
        for (int y = top; y <= bottom; ++y) {
            if (LineRow(left, right, y)) continue;
            for (int x = left; x <= right; ++x)
                if (Ink(x, y)) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        }
        return first < 0 ? 0 : last - first + 1;
    }
    bool Save(const std::string& name) const {
        std::filesystem::create_directories(std::string(QV_PAGES_DIR) + "/shell");
        return FBitmap.SaveToPng(std::string(QV_PAGES_DIR) + "/shell/" + name + ".png");
    }

private:
    int FZoom;
    TQVBitmapCanvas FBitmap;
};

// A short piece read from a file through the main form: a slurred grace
// eighth before its note takes its room, heads and flags clear of the main
// note; the four naturals of a change from six flats to two stand apart
// and clear of the double bar; a clef change at a measure inside the
// system is drawn smaller than a clef at its full size.
TEST_F(WrittenMarksTest, SignsReadFromAFileKeepApartOnThePage) {
    TFProgramModule& form = MakeCommandForm();
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/musicxml/signs-apart.xml", false));
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_TRUE(editor && editor->QVWindow);
    TQVScore& score = *editor->QVScore;
    TQVWindow& window = *editor->QVWindow;
    const std::vector<TWrittenBox> boxes = Boxes(score, 4);
    constexpr int zoom = 300;
    TWrittenPicture picture(window, zoom);
    picture.Save("written-signs-apart");

    struct TCheck {
        const char* What;
        std::function<void()> Run;
    };
    const std::vector<TCheck> checks = {
        {"grace notes before their notes",
         [&] {
             int graces = 0;
             for (const TWrittenBox& grace : OfType(boxes, itNote)) {
                 const auto* note = dynamic_cast<const TQVNote*>(grace.Item->Item);
                 const auto* group = note ? dynamic_cast<const TQVVorschlag*>(note->Owner()) : nullptr;
                 if (!group) continue;
                 ++graces;
                 // A flagged grace eighth reaches right of its stem by its
                 // flag, most of a staff space.
                 const int32_t flag = grace.Item->Row->LineDistance * 3 / 4;
                 for (const TWrittenBox& main : boxes) {
                     const auto* owner = dynamic_cast<const TQVNote*>(main.Item->Item);
                     if (main.Item->Tick != grace.Item->Tick || main.Item->Kind != CalcKind::Element) continue;
                     const bool mainHead = owner && owner->ItemType() == itNote && !dynamic_cast<const TQVVorschlag*>(owner->Owner());
                     if (!mainHead) continue;
                     EXPECT_LE(grace.Box.Right + flag, main.Box.Left) << "the grace note at " << grace.Item->Tick;
                 }
             }
             EXPECT_EQ(graces, 2);
         }},
        {"naturals before the double bar",
         [&] {
             int found = 0;
             for (const TWrittenBox& key : OfType(boxes, itKeySignature)) {
                 // The naturals the key of two flats puts at the end of the
                 // measure before it.
                 const auto* mark = dynamic_cast<const TQVMark*>(key.Item->Item);
                 if (!mark || mark->Value() != 12 || key.Item->Column() == nullptr ||
                     key.Item->Column() != score.GetPiece(0)->GetColumnLayout(0) ||
                     !(key.Item->DrawFlags & KeyDrawFlag::EndNaturals))
                     continue;
                 ++found;
                 const TQVCalcStaff& row = *key.Item->Row;
                 const int left = picture.Px(key.Box.Left), right = picture.Px(key.Box.Right + 2 * row.LineDistance);
                 // Four naturals, then the double bar's two lines, each
                 // its own run of ink.
                 EXPECT_GE(picture.InkRuns(left, right, picture.Px(row.Top - row.LineDistance),
                                           picture.Px(row.Bottom + row.LineDistance)),
                           6);
             }
             EXPECT_GE(found, 1);
         }},
        {"clef change drawn smaller",
         [&] {
             const TWrittenBox* change = nullptr;
             for (const TWrittenBox& b : boxes)
                 if (const auto* m = dynamic_cast<const TQVMark*>(b.Item->Item);
                     m && b.Item->Kind == CalcKind::Element && m->ItemType() == itClef && m->Value() == 2)
                     change = &b;
             ASSERT_NE(change, nullptr);
             const TQVCalcStaff& row = *change->Item->Row;
             const int height = picture.InkHeight(picture.Px(change->Box.Left), picture.Px(change->Box.Right),
                                                  picture.Px(row.Top - 2 * row.LineDistance),
                                                  picture.Px(row.Bottom + 2 * row.LineDistance));
             // A bass clef at its full size reaches from the top line down
             // past the third line; the change less far.
             EXPECT_LT(height, picture.Px(row.LineDistance * 3));
             EXPECT_GT(height, picture.Px(row.LineDistance));
         }},
    };
    for (const TCheck& check : checks) {
        SCOPED_TRACE(check.What);
        check.Run();
    }
}



// A tie over the bar line into a volta's first measure, from notes high on
// the staff (stems down, the tie over the heads): whether the volta was
// there first or comes after the tie, the tie's arch keeps out of the
// volta's line and number.
TEST_F(WrittenMarksTest, ATieIntoAVoltaKeepsClearOfItsNumber) {
    for (const bool voltaFirst : {true, false}) {
        SCOPED_TRACE(voltaFirst ? "volta, then tie" : "tie, then volta");
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        Tab(tlKeyboard);
        Type({Qt::Key_3, Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_T, Qt::Key_T});
        auto volta = [&] {
            CursorTo(window, 1, 0);
            Volta("1");
        };
        if (voltaFirst) volta();
        // The Notes tab's tie, pressed and released on the measure's last
        // note: it ties it to the next.
        Tab(tlNotes);
        ClickMiddle(*Form->NotesPalette()->CBLigaUp);
        TQVNote* last = Notes(Measure(score, 0))[3];
        ASSERT_NE(last->LayoutItem, nullptr);
        ClickAt(window, CentreOf(window, *last->LayoutItem));
        if (!voltaFirst) volta();
        SaveShellGrab(window, std::string("written-tie-volta-") + (voltaFirst ? "after" : "before"));

        const std::vector<TWrittenBox> boxes = Boxes(score, 3);
        const auto ties = OfType(boxes, itLiga);
        const auto voltas = OfType(boxes, itVolta);
        ASSERT_EQ(ties.size(), 1u);
        ASSERT_EQ(voltas.size(), 1u);
        // The volta's line and its number under it, two spaces down.
        const TQVCalcRect band = {voltas[0].Box.Left, voltas[0].Box.Top, voltas[0].Box.Right,
                                  voltas[0].Box.Top + 2 * voltas[0].Item->Row->LineDistance};
        EXPECT_FALSE(ArchThrough(score, *ties[0].Item, band))
            << "volta " << band.Top << ".." << band.Bottom << ", tie " << ties[0].Box.Top << ".." << ties[0].Box.Bottom;
        Form.reset();
    }
}

// A slur from a note keeps to the side of the heads it belongs on and runs
// through none of the heads, stems and dots of its staff: dragged with the
// mouse from a note onto another (stems down: over the heads), and from a
// first voice's note written alone (stems up: under the heads) once a
// second voice with dotted notes comes under it (the first voice's curves
// go over).
TEST_F(WrittenMarksTest, ASlurKeepsToItsSideOfTheHeads) {
    struct TCase {
        const char* Name;
        std::function<void(TQVWindow&)> Write;
    };
    const auto firstNote = [](TQVScore& score) {
        for (TQVNote* note : Notes(Measure(score, 0)))
            if ((note->VoiceCode() & 15) == 0) return note;
        return static_cast<TQVNote*>(nullptr);
    };
    const std::vector<TCase> cases = {
        {"dragged-onto-a-note",
         [&](TQVWindow& w) {
             // E5, C5, E5, C5; the slur dragged from the first to just over
             // the second, as a slur over the heads is drawn: the drawn arch
             // and its end are kept.
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_E, Qt::Key_Q, Qt::Key_E, Qt::Key_Q});
             Tab(tlNotes);
             ClickMiddle(*Form->NotesPalette()->CBLigaDown);
             TQVScore& score = *w.Score();
             const QPointF from = CentreOf(w, *Notes(Measure(score, 0))[0]->LayoutItem);
             const QPointF to = CentreOf(w, *Notes(Measure(score, 0))[1]->LayoutItem) - QPointF(0, 14);
             QMouseEvent press(QEvent::MouseButtonPress, from, w.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QApplication::sendEvent(&w, &press);
             for (int i = 1; i <= 8; ++i) {
                 const QPointF at = from + (to - from) * (i / 8.0);
                 QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                  Qt::NoModifier);
                 QApplication::sendEvent(&w, &move);
             }
             QMouseEvent release(QEvent::MouseButtonRelease, to, w.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                                 Qt::NoModifier);
             QApplication::sendEvent(&w, &release);
             QApplication::processEvents();
         }},
        {"first-voice-then-a-second",
         [&](TQVWindow& w) {
             // G4, C4, G4, C4 alone (stems up), the slur clicked on the
             // first; then a second voice of dotted quarters and eighths.
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_G, Qt::Key_A, Qt::Key_G, Qt::Key_A});
             Tab(tlNotes);
             ClickMiddle(*Form->NotesPalette()->CBLigaDown);
             ClickAt(w, CentreOf(w, *firstNote(*w.Score())->LayoutItem));
             Form->AAddVoice->trigger();
             CursorTo(w, 0, 0, 1);
             Tab(tlKeyboard);
             Type({Qt::Key_3, Qt::Key_A, Qt::Key_Apostrophe, Qt::Key_4, Qt::Key_S, Qt::Key_3, Qt::Key_A,
                   Qt::Key_Apostrophe, Qt::Key_4, Qt::Key_S});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        c.Write(*editor.QVWindow);
        SaveShellGrab(*editor.QVWindow, std::string("written-slur-") + c.Name);
        TQVNote* first = firstNote(score);
        ASSERT_NE(first, nullptr);
        const TQVLiga* slur = nullptr;
        for (int i = 0; i < first->GetChildCount(); ++i)
            if (auto* liga = dynamic_cast<const TQVLiga*>(first->GetChild(i)); liga && liga->ItemType() == itLiga)
                slur = liga;
        ASSERT_NE(slur, nullptr);
        ASSERT_NE(slur->LayoutItem, nullptr);
        // Both notes' stems point down in the first case, up in the second:
        // the slur goes over the heads in both.
        EXPECT_TRUE(slur->IsCurveUp(score.GetEffectiveViewStyle()));
        int dots = 0;
        for (const TWrittenBox& b : Boxes(score, 1)) {
            if (b.Item->Row != slur->LayoutItem->Row || b.Item->Item == slur) continue;
            const bool stem = b.Item->Kind == CalcKind::Stem;
            const uint8_t t = b.Item->Item->ItemType();
            const bool element = b.Item->Kind == CalcKind::Element && (t == itNote || t == itDots);
            if (!stem && !element) continue;
            // A slur over up-stems (or under down-stems) begins and ends at
            // the stems of its own two notes.
            const auto* note = dynamic_cast<const TQVNote*>(b.Item->Item);
            const TQVViewStyle vs = score.GetEffectiveViewStyle();
            const bool own = note && note->VoiceCode() == first->VoiceCode() &&
                             (note == first || note->Position() == first->Position() + first->Length());
            if (stem && own && note->IsStemUp(vs) == slur->IsCurveUp(vs)) continue;
            if (t == itDots) ++dots;
            EXPECT_FALSE(ArchThrough(score, *slur->LayoutItem, b.Box)) << "the slur through the " << WrittenName(*b.Item);
        }
        if (std::string(c.Name) == "first-voice-then-a-second") EXPECT_GE(dots, 2);
        Form.reset();
    }
}

// A whole-measure rest read from a file, beside a second voice that only
// moves on through the measure (a hidden rest), stands in the middle of
// its measure on the page, not at its start.
TEST_F(WrittenMarksTest, AWholeMeasureRestStandsInTheMiddleOfItsMeasure) {
    TFProgramModule& form = MakeCommandForm();
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/musicxml/measure-rests.xml", false));
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_TRUE(editor && editor->QVWindow);
    TQVScore& score = *editor->QVScore;
    SaveShellGrab(*editor->QVWindow, "written-measure-rest");
    int shown = 0;
    for (const TWrittenBox& rest : OfType(Boxes(score, 2), itRest)) {
        const auto* pause = dynamic_cast<const TQVPause*>(rest.Item->Item);
        if (!pause || (pause->GetViewFlags(score.GetEffectiveViewStyle()) & 0x80)) continue;
        ++shown;
        // The measure has no signs at its start: its middle is halfway
        // between its bar lines.
        const TQVColumnLayout& column = *rest.Item->Column();
        const int64_t middle = (int64_t{column.StartX} + column.EndX) / 2;
        const int64_t centre = (int64_t{rest.Box.Left} + rest.Box.Right) / 2;
        EXPECT_LE(std::abs(centre - middle), rest.Item->Row->LineDistance / 4)
            << "the rest's centre " << centre << " in the measure " << column.StartX << ".." << column.EndX;
    }
    EXPECT_EQ(shown, 1);
}

// A slurred grace note before a chord, read from a file that ends the slur
// on the chord's lowest note: the slur is a short curve from the grace
// note to the chord's note nearest to it, clear of every head of the chord,
// not a hook round the whole chord.
TEST_F(WrittenMarksTest, AGraceNotesSlurGoesToTheNearestNoteOfItsChord) {
    TFProgramModule& form = MakeCommandForm();
    form.resize(1280, 800);
    form.show();
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/musicxml/grace-chord.xml", false));
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_TRUE(editor && editor->QVWindow);
    TQVScore& score = *editor->QVScore;
    TWrittenPicture(*editor->QVWindow, 300).Save("written-grace-chord");
    const std::vector<TWrittenBox> boxes = Boxes(score, 1);
    const auto slurs = OfType(boxes, itLiga);
    ASSERT_EQ(slurs.size(), 1u);
    const TQVCalcItem& slur = *slurs[0].Item;
    const int32_t space = slur.Row->LineDistance;
    // The heads of the chord at tick 0 (the grace note is in a group).
    std::vector<TWrittenBox> chord;
    for (const TWrittenBox& b : OfType(boxes, itNote))
        if (b.Item->Tick == 0 && b.Item->Row == slur.Row && !dynamic_cast<const TQVVorschlag*>(b.Item->Item->Owner()))
            chord.push_back(b);
    ASSERT_EQ(chord.size(), 3u);
    const TWrittenBox* top = &chord[0];
    for (const TWrittenBox& head : chord) {
        EXPECT_FALSE(ArchThrough(score, slur, head.Box)) << "the slur through the head at " << head.Box.Top;
        if (head.Box.Top < top->Box.Top) top = &head;
    }
    // It ends by the top note (C5, next to the grace note's D5), within a
    // space of its head.
    const auto points = ArchPoints(score, slur);
    ASSERT_FALSE(points.empty());
    const auto [x, y] = points.back();
    EXPECT_LE(std::abs(y - (top->Box.Top + top->Box.Bottom) / 2.0), space) << "the slur's end at " << y;
    EXPECT_LE(x, top->Box.Left + space / 2.0);
}

} // namespace
} // namespace qvtest
