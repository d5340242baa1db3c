// The items of a chord symbol's name in their own styles and at their own
// levels, set in the "Chord" dialog ("Chord..." of the score's menu): drawn
// so in the score window and in the dialog's name field.
#include "tests/shell/writingfixture.h"

#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/document/chorditemeditor.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"

#include <QTimer>
#include <QToolButton>

#include <functional>

namespace qvtest {
namespace {

class ChordStylesTest : public MusicWritingTest {
protected:
    // The dark pixels of an image inside a rectangle: their count and the
    // highest row holding one (-1 when none).
    struct TInk {
        int Count = 0;
        int Top = -1;
    };
    static TInk InkIn(const QImage& image, const QRect& area) {
        TInk ink;
        const QRect r = area & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    ++ink.Count;
                    if (ink.Top < 0) ink.Top = y;
                }
        return ink;
    }
    // Where a token of the symbol is drawn in the window: its stretch of
    // the symbol's box across, the box's height (and some room) down.
    static QRect TokenArea(TQVWindow& window, const TQVChord& chord, size_t index) {
        const TQVCalcItem* c = chord.LayoutItem;
        if (!c || !c->Column() || !c->Column()->System || !c->Column()->System->Page)
            throw std::runtime_error("chord symbol not laid out");
        const TQVPixelRect box = window.CalcItemClientRect(*c, c->Rect, c->Column()->System->Page->PageIndex);
        const TQVChordToken& token = chord.Segments.at(index);
        const double scale = window.FZoom / 100.0 / 8;
        const int left = box.Left + static_cast<int>(token.XStart * scale) + 1;
        const int right = box.Left + static_cast<int>(token.XEnd * scale) - 1;
        return QRect(QPoint(left, box.Top - 6), QPoint(right, box.Bottom + 6));
    }
    TInk TokenInk(TQVWindow& window, const TQVChord& chord, size_t index) {
        window.RenderPending();
        return InkIn(window.BackBuffer(), TokenArea(window, chord, index));
    }
    // Runs "Chord..." on the selected chord symbol; `answer` works the
    // dialog while it is shown.
    void EditChord(TFFileEditor& editor, const std::function<void(TFChordEditor&)>& answer) {
        bool answered = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<TFChordEditor*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            answer(*dialog);
        });
        timer.start();
        editor.RunEditAction("AEditChord");
        timer.stop();
        EXPECT_TRUE(answered);
    }
    static void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(widget, &press);
    }
};

// Cm7 as the Chords palette writes it; in the dialog the "C" gets B and the
// "7" goes up three steps (from below the root's line to above it): the
// score draws the C bolder and the 7 above the C; opened again, the dialog
// shows the B pressed and draws the C bolder than without it.
TEST_F(ChordStylesTest, ItemStylesAndLevelsAreDrawnInTheScoreAndTheDialog) {
    TFFileEditor& editor = NewScore();
    TQVScore& score = *editor.QVScore;
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    const TQVChordRecord bytes{3, 0, 0x00, 0x20, 0x12};
    TQVChordTokenList tokens;
    ChordToTokens(bytes, tokens);
    EditingOf(score).SetChordSymbol(TQVPresentation(), bytes, &tokens, 0);
    QApplication::processEvents();
    TQVChord* chord = nullptr;
    for (TQVItem* item : Measure(score, 0)->Items())
        if (item->ItemType() == itChordSymbol) chord = static_cast<TQVChord*>(item);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->Segments.size(), 3u);
    ASSERT_EQ(chord->Segments[2].Text, "7");
    // Drawn alone: no caret or selection over it.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 2, 0, 0, 0, window.FCursorLine);
    window.ClearSelection(true);
    const TInk plainC = TokenInk(window, *chord, 0);
    ASSERT_GT(plainC.Count, 0);

    auto selectChord = [&] {
        window.ClearSelection(true);
        window.SelectItem(chord->LayoutItem, true);
        ASSERT_TRUE(window.SelectionHasType(itChordSymbol, 0));
    };
    selectChord();
    EditChord(editor, [&](TFChordEditor& dialog) {
        QWidget* field = dialog.CEName->EditorWidget();
        ASSERT_EQ(dialog.CEName->ActiveItem(), 0);
        ClickMiddle(*dialog.SBBold);
        Key(field, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(dialog.CEName->ActiveItem(), 2);
        for (int i = 0; i < 3; ++i) ClickMiddle(*dialog.SBUp);
        ClickMiddle(*dialog.BBSave);
    });
    ASSERT_EQ(chord->Segments.size(), 3u);
    EXPECT_EQ(chord->Segments[0].Style, 1);
    EXPECT_EQ(chord->Segments[2].Level, -2);
    window.ClearSelection(true);
    QApplication::processEvents();
    const TInk boldC = TokenInk(window, *chord, 0);
    const TInk seven = TokenInk(window, *chord, 2);
    SaveShellGrab(window, "chord-item-styles");
    EXPECT_GT(boldC.Count, plainC.Count * 11 / 10) << "the C is not drawn bold";
    ASSERT_GE(seven.Top, 0);
    EXPECT_LT(seven.Top, boldC.Top - 2) << "the 7 is not drawn raised";

    // The dialog again: the B shows the C's style and the field draws it.
    selectChord();
    EditChord(editor, [&](TFChordEditor& dialog) {
        auto* field = dynamic_cast<TECChordEditor*>(dialog.CEName);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->ActiveItem(), 0);
        EXPECT_TRUE(dialog.SBBold->isChecked());
        dialog.resize(400, 220);
        dialog.show();
        QApplication::processEvents();
        auto itemInk = [&] {
            const TECChordItem& item = field->Items()[0];
            const QImage image = field->grab().toImage();
            const QRect area = QRect(QPoint(item.Left, item.Top), QPoint(item.Right - 1, item.Bottom - 1))
                                   .translated(field->contentsRect().topLeft());
            // The active item is drawn red: its ink is where red stands out.
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 128 && c.green() < 128) ++count;
                }
            return count;
        };
        const int bold = itemInk();
        SaveShellGrab(dialog, "chord-item-styles-dialog");
        ClickMiddle(*dialog.SBBold);
        EXPECT_EQ(dialog.CEName->ActiveItemStyle(), 0);
        const int plain = itemInk();
        EXPECT_GT(bold, plain * 11 / 10) << "the field does not draw the item bold";
        ClickMiddle(*dialog.BBCancel);
    });
}

} // namespace
} // namespace qvtest
