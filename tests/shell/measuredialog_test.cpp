// Document > Measure properties on a new score, as the user runs it: the
// menu item, the boxes ticked and the arrows stepped with the mouse and the
// keys, OK. What one OK ticks acts as each box does alone: the pages break
// where a break was ticked, a time signature is drawn as numbers, and the
// dialog opened again shows what was chosen.
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/setup/measureproperties.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace qvtest {
namespace {

// What the dialog shows.
struct TShown {
    bool Ran = false;
    bool Time = false;
    int Count = 0;
    QString Size;
    bool StaffBreak = false;
    bool PageBreak = false;
    bool Align = false;
    bool BeamActive = false;
};

class MeasureDialogTest : public MusicWritingTest {
protected:
    // Document > Measure properties from the main form's menu; Act works
    // the shown dialog after what it showed is read, and presses a button.
    TShown RunDialog(const std::function<void(TFMeasureProperties&)>& act) {
        TShown shown;
        QTimer::singleShot(0, [&shown, act] {
            auto* d = dynamic_cast<TFMeasureProperties*>(QApplication::activeModalWidget());
            if (!d) return;
            shown.Ran = true;
            shown.Time = d->CBSizeActive->isChecked();
            shown.Count = d->UDNoteCount->value();
            shown.Size = d->CBNoteSize->currentText();
            shown.StaffBreak = d->CBLineBreak->isChecked();
            shown.PageBreak = d->CBPageBreak->isChecked();
            shown.Align = d->CBAlign->isChecked();
            shown.BeamActive = d->CBJoinActive->isChecked();
            act(*d);
            if (d->isVisible()) d->reject();
        });
        TECMenuItem* document = Form->MMProgramModule->Item()->Find("MIDocument");
        EXPECT_NE(document, nullptr);
        if (!document) return shown;
        if (document->OnMenuShow) document->OnMenuShow(document);
        TECMenuItem* item = document->Find("MIMeasureProperties");
        EXPECT_TRUE(item && item->Enabled());
        if (item) item->Click();
        QApplication::processEvents();
        return shown;
    }
    static void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    // A spin box or list stepped with the arrow keys, as the user does.
    static void Step(QWidget* control, int steps) {
        control->setFocus();
        for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(control, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    static void StepList(QComboBox* list, int steps) {
        list->setFocus();
        for (int i = 0; i < steps; ++i) QTest::keyClick(list, Qt::Key_Down);
    }
};

// One table of what is ticked in one OK, on the second measure of a new
// score: the page breaks after it where a staff or page break was ticked,
// the time signature is drawn as numbers, and the dialog shows it all again
// (Align as it was left).
TEST_F(MeasureDialogTest, EverythingTickedInOneOkActsAsItDoesAlone) {
    struct TCase {
        const char* Name;
        int Beats;    // 0: no time signature ticked
        int Size;     // steps down the size list from "4"
        bool StaffBreak, PageBreak, FlipAlign, Beam;
    };
    const TCase cases[] = {
        {"5/4 and staff break", 5, 0, true, false, false, false},
        {"4/4 and staff break, align flipped", 4, 0, true, false, true, false},
        {"3/4 and page break", 3, 0, false, true, false, false},
        {"6/8, staff break and beaming", 6, 1, true, false, false, true},
        {"staff break alone", 0, 0, true, false, false, false},
        {"2/4 alone", 2, 0, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        TQVPiece* piece = score.GetPiece(0);
        window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 0, window.FCursorLine);
        ASSERT_EQ(window.FCursorMeasure, 1);
        ASSERT_EQ(piece->GetColumnLayout(1)->System, piece->GetColumnLayout(2)->System)
            << "the second and third measures stand on one system";

        bool align = false;
        const TShown first = RunDialog([&](TFMeasureProperties& d) {
            align = d.CBAlign->isChecked() != c.FlipAlign;
            if (c.Beats) {
                Tick(d.CBSizeActive);
                Step(d.UDNoteCount, c.Beats - d.UDNoteCount->value());
                StepList(d.CBNoteSize, c.Size);
            }
            if (c.StaffBreak) Tick(d.CBLineBreak);
            if (c.PageBreak) Tick(d.CBPageBreak);
            if (c.FlipAlign) Tick(d.CBAlign);
            if (c.Beam) {
                Tick(d.CBJoinActive);
                QTest::mouseClick(d.CBJoinFull, Qt::LeftButton);
            }
            QTest::mouseClick(d.BBOk, Qt::LeftButton);
        });
        ASSERT_TRUE(first.Ran);
        EXPECT_FALSE(first.Time) << "an empty measure of a new score has no time signature of its own";
        const int value = c.Size ? 8 : 4;
        const uint16_t signature = c.Beats ? static_cast<uint16_t>(c.Beats << 8 | value) : 0;

        // The pages: the system (on a new page for a page break) ends with
        // the second measure, or runs on.
        const TQVColumnLayout* at = piece->GetColumnLayout(1);
        const TQVColumnLayout* after = piece->GetColumnLayout(2);
        ASSERT_NE(at, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->System != at->System, c.StaffBreak || c.PageBreak) << "system of the third measure";
        EXPECT_EQ(after->System->Page != at->System->Page, c.PageBreak) << "page of the third measure";
        if (signature) {
            EXPECT_EQ(at->Length, c.Beats * 512 / value);
            const TQVMark* drawn = nullptr;
            for (const TQVItem* item : piece->GetColumn(1)->Items())
                if (item->ItemType() == itTimeSignature) drawn = static_cast<const TQVMark*>(item);
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->ValueWord(), signature);
            ASSERT_NE(drawn->LayoutItem, nullptr) << "drawn on the page";
            // The page draws no common or cut time sign (the music font's
            // glyphs 39 and 40) but the digits of the beats.
            TQVRecordingCanvas canvas;
            DrawPage(window, 0, canvas, canvas, 100, 100, 0, 0, 0);
            int beats = 0, signs = 0;
            for (const std::string& call : canvas.Calls()) {
                if (call.rfind("DrawGlyph(", 0) == 0)
                    signs += call.find(",39)") != std::string::npos || call.find(",40)") != std::string::npos;
                else if (call.find("Text") != std::string::npos)
                    beats += call.find(",\"" + std::to_string(c.Beats) + "\")") != std::string::npos;
            }
            EXPECT_GT(beats, 0) << "the beats are drawn as a number";
            EXPECT_EQ(signs, 0) << "a common or cut time sign is drawn";
        }
        SaveShellGrab(window, std::string("measure-properties-") + std::to_string(&c - cases));

        // Opened again, the dialog shows what was chosen.
        const TShown again = RunDialog([](TFMeasureProperties& d) { QTest::mouseClick(d.BBCancel, Qt::LeftButton); });
        ASSERT_TRUE(again.Ran);
        EXPECT_EQ(again.Time, c.Beats != 0);
        if (c.Beats) {
            EXPECT_EQ(again.Count, c.Beats);
            EXPECT_EQ(again.Size.toInt(), value);
        }
        EXPECT_EQ(again.StaffBreak, c.StaffBreak);
        EXPECT_EQ(again.PageBreak, c.PageBreak);
        EXPECT_EQ(again.Align, align);
        EXPECT_EQ(again.BeamActive, c.Beam);
        Form.reset();
    }
}

} // namespace
} // namespace qvtest
