// The document's side of the style bar: the insert defaults copied into the
// score, the selection's style shown in the bar without being stored, and
// the bar's values applied to the selection.
#include "tests/document/testhost.h"

#include "editor/document/styleaccess.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/text.h"
#include "scorewindow/drawpage.h"
#include "tests/document/selectedtext.h"

#include <algorithm>

namespace {

using namespace qv;
using namespace qvtest;

// A style bar that records its setters and whether they ran as a
// selection's style (not to be stored).
class FakeStyle : public TQVStyleAccess {
public:
    TQVStyleValues Values;
    TQVTupletOptions Tuplets;
    bool AttachToStaff = false;
    bool Showing = false;
    std::vector<std::string> Calls;

    const TQVStyleValues& Current() const override { return Values; }
    std::string GetTextFontName() const override { return Values.FontName == "Default" ? "" : Values.FontName; }
    void SetNoteStyle(int value) override { Record("NoteStyle " + std::to_string(value)); }
    void SetTextFontName(const std::string& name) override { Record("FontName " + name); }
    void SetFontSize(double size) override { Record("FontSize " + std::to_string(std::lround(size))); }
    void SetFontScale(int percent) override { Record("FontScale " + std::to_string(percent)); }
    void SetFontStyle(uint8_t flags) override { Record("FontStyle " + std::to_string(flags)); }
    void SetTextColor(uint32_t color) override { Record("Color " + std::to_string(color)); }
    void TakeStyleSnapshot() override { Calls.push_back("Take"); }
    void RestoreStyleSnapshot() override { Calls.push_back("Restore"); }
    void SetShowingSelection(bool showing) override { Showing = showing; }
    TQVTupletOptions TupletDefaults() override { return Tuplets; }
    bool DesignAttachToStaff() override { return AttachToStaff; }

private:
    void Record(const std::string& call) { Calls.push_back(call + (Showing ? " (shown)" : "")); }
};

class StyleHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    FakeStyle Style;
    bool WithStyle = true;
    TQVStyleAccess* StyleAccess() override { return WithStyle ? &Style : nullptr; }
};

class SelectionStyleTest : public TDocumentTest {
protected:
    StyleHost& MakeStyleHost() {
        auto host = std::make_unique<StyleHost>(Ini);
        StyleHost& result = *host;
        Host = std::move(host);
        return result;
    }
    TQVText* SelectText(TFFileEditor& editor, const std::string& font, float size, uint32_t color, uint8_t flags) {
        return SelectPageText(editor, Entries, font, size, color, flags);
    }
    std::vector<std::unique_ptr<TQVCalcItem>> Entries;
};

TEST_F(SelectionStyleTest, InsertDefaultsCopyTheBarIntoTheScore)
{
    StyleHost& host = MakeStyleHost();
    TFFileEditor& editor = OpenScore();
    TQVScore& score = *editor.QVScore;

    // Without a style bar the score keeps its own.
    host.WithStyle = false;
    score.NewItemColor = 7;
    editor.ApplyInsertDefaults();
    EXPECT_EQ(score.NewItemColor, 7u);

    host.WithStyle = true;
    host.Style.Values = {1, "Default", 13.6, 400, 1 | 8, 0x00FF00};
    host.Style.Tuplets = {false, true, false};
    host.Style.AttachToStaff = true;
    editor.ApplyInsertDefaults();
    EXPECT_EQ(score.NoteStyle(), 1);
    EXPECT_EQ(score.FDefaultFontName, "");
    EXPECT_EQ(score.FDefaultFontSize, 14);
    EXPECT_EQ(score.FDefaultFontStyle, 1 | 8);
    EXPECT_EQ(score.NewItemColor, 0x00FF00u);
    EXPECT_EQ(score.FontScale(), 150);
    EXPECT_FALSE(score.FTupletBracket);
    EXPECT_TRUE(score.FTupletFormat);
    EXPECT_FALSE(score.FTupletNumber);
    // The cursor stands on a laid-out page (the score's own page count is
    // 0: its pages follow the music).
    ASSERT_GT(LaidOutPageCount(score), 0);
    EXPECT_EQ(score.FAttachMode, 1);

    // Page objects when the design palette puts them on the page, or the
    // cursor is on no page of the score.
    host.Style.Values.FontName = "Arial";
    host.Style.AttachToStaff = false;
    editor.ApplyInsertDefaults();
    EXPECT_EQ(score.FAttachMode, 0);
    EXPECT_EQ(score.FDefaultFontName, "Arial");
    host.Style.AttachToStaff = true;
    editor.QVWindow->FCursorPage = LaidOutPageCount(score);
    editor.ApplyInsertDefaults();
    EXPECT_EQ(score.FAttachMode, 0);
}

TEST_F(SelectionStyleTest, SelectionStyleIsShownNotStoredAndRestored)
{
    StyleHost& host = MakeStyleHost();
    TFFileEditor& editor = OpenScore();
    // Nothing selected: only the snapshot, nothing shown.
    editor.ShowSelectionStyle(true);
    EXPECT_EQ(host.Style.Calls, std::vector<std::string>{"Take"});

    host.Style.Calls.clear();
    SelectText(editor, "Arial", 14, 0x0000FF, 2);
    editor.ShowSelectionStyle(true);
    // The user's own style first, so that what the items do not carry is
    // not left from an earlier selection; then the items' values.
    const std::vector<std::string> shown = {"Take", "Restore", "Color 255 (shown)", "FontStyle 2 (shown)",
                                            "FontName Arial (shown)", "FontSize 14 (shown)"};
    ASSERT_GE(host.Style.Calls.size(), shown.size());
    EXPECT_EQ(std::vector<std::string>(host.Style.Calls.begin(), host.Style.Calls.begin() + 6), shown);
    EXPECT_FALSE(host.Style.Showing);

    host.Style.Calls.clear();
    editor.ShowSelectionStyle(false);
    EXPECT_EQ(host.Style.Calls, std::vector<std::string>{"Restore"});
}

// The window taking the focus shows its selection's style in the bar, and
// the user's own style again when nothing is selected.
TEST_F(SelectionStyleTest, TheFocusedWindowShowsItsSelectionsStyle)
{
    StyleHost& host = MakeStyleHost();
    TFFileEditor& editor = OpenScore();
    SelectText(editor, "Arial", 14, 0x0000FF, 2);
    ASSERT_TRUE(editor.QVWindow->CanCopy());
    host.Style.Calls.clear();
    editor.QVWindow->OnSetFocus();
    ASSERT_FALSE(host.Style.Calls.empty());
    EXPECT_EQ(host.Style.Calls.front(), "Take");
    EXPECT_NE(std::find(host.Style.Calls.begin(), host.Style.Calls.end(), "FontName Arial (shown)"),
              host.Style.Calls.end());

    editor.QVWindow->ClearSelection(true);
    ASSERT_FALSE(editor.QVWindow->CanCopy());
    host.Style.Calls.clear();
    editor.QVWindow->OnSetFocus();
    EXPECT_EQ(host.Style.Calls, std::vector<std::string>{"Restore"});
}

// A click on a drawn note shows the selection's style in the bar (over the
// user's own); the selection cleared brings the user's own back.
TEST_F(SelectionStyleTest, AMouseSelectionIsShownInTheBar)
{
    StyleHost& host = MakeStyleHost();
    TFFileEditor& editor = OpenScore();
    editor.PClient->resize(1000, 700);
    editor.PClient->show();
    QApplication::processEvents();
    editor.QVScore->Relayout(0, -1, -1);
    TQVWindow& window = *editor.QVWindow;
    auto click = [&](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &event);
        }
        QApplication::processEvents();
    };
    TQVItem* note = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(1);
    ASSERT_EQ(note->ItemType(), itNote);
    ASSERT_NE(note->LayoutItem, nullptr);
    const TQVPixelRect r = TQVWindow::NormalizeRect(window.CalcItemRect(*note->LayoutItem, note->LayoutItem->Rect, true));
    host.Style.Calls.clear();
    click(QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    ASSERT_TRUE(window.CanCopy());
    ASSERT_GE(host.Style.Calls.size(), 3u);
    EXPECT_EQ(host.Style.Calls[0], "Take");
    EXPECT_EQ(host.Style.Calls[1], "Restore");
    EXPECT_NE(host.Style.Calls.back().find("(shown)"), std::string::npos) << host.Style.Calls.back();

    host.Style.Calls.clear();
    window.ClearSelection(true);
    EXPECT_EQ(host.Style.Calls, std::vector<std::string>{"Restore"});
}

TEST_F(SelectionStyleTest, BarValuesGoToTheSelectionAndTheTextDefaults)
{
    MakeStyleHost();
    TFFileEditor& editor = OpenScore();
    TQVScore& score = *editor.QVScore;
    TQVText* text = SelectText(editor, "Arial", 12, 0, 0);
    const int undo = score.GetUndoCount();

    editor.ApplySelectionFontName("Courier New");
    editor.ApplySelectionFontSize(15.4);
    editor.ApplySelectionFontStyle(1 | 2);
    editor.ApplySelectionColor(0xFF0000);
    EXPECT_EQ(text->FontName, "Courier New");
    EXPECT_EQ(text->FontSize(), 15);
    EXPECT_EQ(text->Data().U8(TextRec::FontStyle) & 0x0F, 3);
    EXPECT_EQ(text->Data().U32(TextRec::Color), 0xFF0000u);
    EXPECT_EQ(score.GetUndoCount(), undo + 4);
    EXPECT_EQ(score.FDefaultFontName, "Courier New");
    EXPECT_EQ(score.FDefaultFontSize, 15);
    EXPECT_EQ(score.FDefaultFontStyle, 3);
    // The colour reaches the score's default only through the insert defaults.
    EXPECT_EQ(score.NewItemColor, 0u);
}

} // namespace
