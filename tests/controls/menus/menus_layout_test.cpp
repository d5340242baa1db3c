// Menu items: tree operations, held updates, layout, image choice and painting.
#include "tests/controls/menus/menus_fixture.h"

#include <QFontMetricsF>
#include <QScreen>

#include "platform/graphics/canvas.h"
#include "tests/controls/grab.h"

namespace {

using namespace qv;
using qvtest::MenuTest;

// Measures with DrawnTextWidth, so the expected widths below come from the font in use on the
// machine and not from fixed pixel numbers. Pass the item's own font: captions and short-cuts have
// separate ones.
int TextWidth(const QString& text, const TQVFont& font) { return DrawnTextWidth(text.toStdString(), font); }

// The steps depend on the order that the step before left behind: Gamma, Alpha, Beta after the
// insert, then Alpha, Beta, Gamma after the move, then Beta, Gamma after the deletion, and Gamma
// alone once Beta has gone to the other menu.
TEST_F(MenuTest, TreeOperationsFindMoveAndIgnoreOutOfRange) {
    TECMenuItem* root = Bar->Item();
    TECMenuItem* a = root->AddNew("Alpha");
    TECMenuItem* b = root->AddNew("Beta");
    b->setObjectName("MIBeta");
    TECMenuItem* c = root->Insert(0, "Gamma");
    ASSERT_EQ(root->GetCount(), 3);
    EXPECT_EQ(root->GetItem(0), c);
    // Valid indexes run from 0 to GetCount() - 1. On either side of that range GetItem answers
    // null, so callers can probe without checking first.
    EXPECT_EQ(root->GetItem(3), nullptr);
    EXPECT_EQ(root->GetItem(-1), nullptr);
    EXPECT_EQ(a->GetMenuIndex(), 1);
    // The root stands in no parent's list, so it has no position to report.
    EXPECT_EQ(root->GetMenuIndex(), -1);
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(a->OwnerMenu(), Bar);

    // Find ignores case and matches the caption or the object name: "mibeta" finds the item
    // captioned "Beta" through its name MIBeta.
    EXPECT_EQ(root->Find("alpha"), a);
    EXPECT_EQ(root->Find("mibeta"), b);
    EXPECT_EQ(root->Find("delta"), nullptr);

    c->SetMenuIndex(2);
    EXPECT_EQ(root->GetItem(2), c);
    // With three items the last index is 2, so asking for 7 leaves Gamma at the end and opens no
    // gap.
    c->SetMenuIndex(7);
    EXPECT_EQ(root->GetItem(2), c);

    root->Delete(9);
    EXPECT_EQ(root->GetCount(), 3);
    // This removes Alpha, so the pointer a must not be used from here on.
    root->Delete(0);
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(root->GetItem(0), b);

    // An item moved into another tree takes that tree's owner.
    TECContextMenu context;
    context.Item()->Add(b);
    // Add also takes the item out of its former parent, which leaves Gamma as root's one child.
    EXPECT_EQ(root->GetCount(), 1);
    EXPECT_EQ(b->OwnerMenu(), &context);

    root->DeleteChildren();
    EXPECT_EQ(root->GetCount(), 0);
}

TEST_F(MenuTest, HeldUpdatesLayOutOnceAtTheEnd) {
    TECMenuItem* root = Bar->Item();
    // The hold has to start before the first AddNew. Without it an added item has its rectangle as
    // soon as it is asked for, as the width test below relies on.
    root->BeginUpdate();
    TECMenuItem* a = root->AddNew("One");
    TECMenuItem* b = root->AddNew("Two");
    // Nothing is laid out while updates are held.
    EXPECT_EQ(a->ItemRect().Right, 0);
    EXPECT_EQ(b->ItemRect().Right, 0);
    root->EndUpdate();
    EXPECT_GT(a->ItemRect().Right, 0);
    // Items of the bar lie edge to edge, so the second one starts exactly where the first one
    // ends.
    EXPECT_EQ(b->ItemRect().Left, a->ItemRect().Right);
}

TEST_F(MenuTest, BarAndDropDownWidthsFollowCaptionsOffsetsAndImages) {
    TECMenuItem* root = Bar->Item();
    root->SetTextOffset(3);
    TECMenuItem* plain = root->AddNew("Notes");
    TECMenuItem* pictured = root->AddNew("Scores");
    pictured->SetImage(1);
    const int offset = root->Offset();
    // A captioned item in the bar is as wide as its text, the text offset, the item's offset on
    // both sides and 4 pixels. A text of 30 with an offset of 5 would give 30 + 3 + 10 + 4 = 47.
    EXPECT_EQ(plain->ItemRect().Width(), TextWidth("Notes", plain->Font()) + 3 + 2 * offset + 4);
    // The 28 is the 4 of the plain item plus 24 for the image, the same 24 that PanelWidth reports
    // for the drop-down list below.
    EXPECT_EQ(pictured->ItemRect().Width(), TextWidth("Scores", pictured->Font()) + 3 + 2 * offset + 28);
    EXPECT_EQ(pictured->ItemRect().Left, plain->ItemRect().Right);
    EXPECT_EQ(plain->ItemRect().Height(), 20);

    // A drop-down list: the widest caption with its short-cut, plus the image column.
    TECMenuItem* open = plain->AddNew("Open");
    TECMenuItem* longer = plain->AddNew("Save as picture");
    longer->SetShortCutText("Ctrl+Shift+S");
    TECMenuItem* check = plain->AddNew("Grid");
    check->SetKind(TECItemKind::ikCheckBox);
    // The widest row decides the list's width. It needs its caption, four offsets and 4 pixels,
    // then the short-cut measured in the short-cut font and one more offset. The image column is
    // left out here and added as 24 in the checks.
    const int needed = TextWidth("Save as picture", longer->Font()) + 4 * longer->Offset() + 4 +
                       TextWidth("Ctrl+Shift+S", longer->ShortCutFont()) + longer->Offset();
    EXPECT_EQ(plain->PanelWidth(), 24);
    EXPECT_EQ(plain->ContentBounds().Right, needed + 24);
    EXPECT_EQ(open->ItemRect().Height(), 20);
    // Rows are 20 pixels high and stacked from 0, so the third one starts at 40.
    EXPECT_EQ(check->ItemRect().Top, 40);
    // "Grid" is a short caption, yet its row reaches the right edge of the list: rows are
    // stretched to the widest one, so that highlight and clicks cover the full width.
    EXPECT_EQ(check->ItemRect().Right, needed + 24);

    // A child with Hide set stays laid out; an invisible one does not count.
    TECMenuItem* hidden = plain->AddNew("Hidden");
    hidden->SetHide(true);
    // Four rows of 20 pixels, the one with Hide set included.
    EXPECT_EQ(plain->ContentBounds().Bottom, 80);
    hidden->SetVisible(false);
    // The invisible row gives up its 20 pixels, which leaves three rows.
    EXPECT_EQ(plain->ContentBounds().Bottom, 60);
}

TEST_F(MenuTest, ToolBarWidthsAndPanels) {
    TECMenuItem* root = Bar->Item();
    root->SetMenuStyle(TECMenuStyle::msToolbar);
    root->SetButtonWidth(24);
    TECMenuItem* button = root->AddNew("B");
    button->SetImage(0);
    TECMenuItem* drop = root->AddNew("D");
    drop->SetKind(TECItemKind::ikDropDown);
    drop->SetImage(1);
    TECMenuItem* bare = root->AddNew("U");
    bare->SetKind(TECItemKind::ikUpDown);
    TECMenuItem* fixed = root->AddNew("F");
    // In a horizontal tool bar SetHeight fixes the extent along the bar, so the 8 set here comes
    // back as the item's width.
    fixed->SetHeight(8);
    EXPECT_EQ(button->ItemRect().Width(), 24);
    // The arrow part adds 12 to the button width: 24 + 12 = 36. The up-down item checked next has
    // no image and keeps just the 12 of its arrows.
    EXPECT_EQ(drop->ItemRect().Width(), 36);
    EXPECT_EQ(bare->ItemRect().Width(), 12);
    EXPECT_EQ(fixed->ItemRect().Width(), 8);
    EXPECT_EQ(root->ContentBounds().Bottom, 20);
}

TEST_F(MenuTest, VerticalToolBarSpansItsWindow) {
    TECMenuItem* root = Bar->Item();
    root->SetOrientation(TECItemOrientation::ioVertical);
    root->SetMenuStyle(TECMenuStyle::msToolbar);
    TECMenuItem* first = root->AddNew("One");
    TECMenuItem* styles = root->AddNew("Styles");
    styles->AddNew("Jazz");
    // The resize comes after the items were added, so this also checks that a vertical bar is laid
    // out again when its window changes. Item width and panel width both follow the window's 80
    // pixels, whatever the captions need.
    Bar->resize(80, 200);
    EXPECT_EQ(first->ItemRect().Right, 80);
    EXPECT_EQ(root->PanelWidth(), 80);
    EXPECT_EQ(styles->ItemRect().Top, 20);
}

TEST_F(MenuTest, LongListOpensAtMenuHeightWithScrollBar) {
    BuildMainMenu();
    for (int i = 0; i < 30; ++i) Edit->AddNew(QString("Step %1").arg(i));
    Edit->SetMenuHeight(200);
    // OpenSelected opens the drop-down of the selected item, so the selection has to be set first.
    Bar->Item()->SetSelected(Edit);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* popup = qvtest::PopupOf(Edit);
    ASSERT_NE(popup, nullptr);
    // The popup is 2 pixels higher than the menu height that was set, and its width below exceeds
    // the content by 2 as well.
    EXPECT_EQ(popup->height(), 202);
    EXPECT_EQ(popup->width(), Edit->ContentBounds().Right + 2);
    EXPECT_TRUE(popup->ScrollBarShown());
    // One step scrolls by one row of 20 pixels and a page by five rows.
    EXPECT_EQ(popup->ScrollBar()->singleStep(), 20);
    EXPECT_EQ(popup->ScrollBar()->pageStep(), 100);
    // The range is the content height plus 4 less the popup's height. For 1000 pixels of content
    // that is 1000 + 4 - 202 = 802.
    EXPECT_EQ(popup->ScrollBar()->maximum(), Edit->ContentBounds().Bottom + 4 - 202);
    // A list taller than the screen scrolls at the screen's height.
    TECMenuItem* huge = Bar->Item()->AddNew("Huge");
    // Holding the updates keeps 3000 additions from causing a layout for each one. At 20 pixels a
    // row the list comes to 60000 pixels, far beyond a screen's height.
    huge->BeginUpdate();
    for (int i = 0; i < 3000; ++i) huge->AddNew(QString("Entry %1").arg(i));
    huge->EndUpdate();
    Bar->Item()->SetSelected(huge);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* tall = qvtest::PopupOf(huge);
    ASSERT_NE(tall, nullptr);
    // The limit is the full screen geometry, not the area left free by panels or a task bar.
    EXPECT_EQ(tall->height(), QGuiApplication::primaryScreen()->geometry().height());
    EXPECT_TRUE(tall->ScrollBarShown());
    // A short list opens at its content size.
    Bar->Item()->SetSelected(View);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* small = qvtest::PopupOf(View);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->height(), View->ContentBounds().Bottom + 2);
    EXPECT_FALSE(small->ScrollBarShown());
    // Opening another drop-down of the bar has closed the first one, so Edit has no popup any
    // more.
    EXPECT_EQ(qvtest::PopupOf(Edit), nullptr);
}

// A long caption (a file of the Reopen list) is drawn whole inside its
// list: its last letter is there (the picture of the text was cut at the
// canvas's measure, shorter than the drawn text: ".sfd" showed as ".sfc")
// and the list ends after it.
TEST_F(MenuTest, ALongCaptionIsDrawnWholeInsideItsList) {
    BuildMainMenu();
    const QString name = "/home/someone/Documents/Scores/A rather long score name of the user.sfd";
    TECMenuItem* entry = Edit->AddNew(name);
    Bar->Item()->SetSelected(Edit);
    ASSERT_TRUE(Bar->Item()->OpenSelected());
    TECSubMenu* popup = qvtest::PopupOf(Edit);
    ASSERT_NE(popup, nullptr);
    const QImage picture = popup->grab().toImage();
    const QPoint origin = popup->ClientOrigin();
    // The first and last pixel rows of the item are left out, so that its edges cannot be taken
    // for text.
    const int top = origin.y() + entry->ItemRect().Top + 1, bottom = origin.y() + entry->ItemRect().Bottom - 1;
    // The background is sampled 2 pixels inside the item's right edge, where no letter may reach
    // if the list is wide enough.
    const QRgb background = picture.pixel(origin.x() + entry->ItemRect().Right - 2, top);
    // If no text is found at all this stays -1, and the first check at the end fails.
    int rightmost = -1;
    // A pixel counts as text when it is more than 80 grey levels darker than the background: on a
    // background of 240 it has to be below 160. Faint smoothing at the letters' edges is passed
    // over that way.
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width() - 1; ++x)
            if (qGray(picture.pixel(x, y)) < qGray(background) - 80) rightmost = std::max(rightmost, x);
    // Adds up where the caption starts in the grabbed picture: the popup's client origin, the
    // item's left edge, the image column, the item's offset and the text offset.
    const int textLeft = origin.x() + entry->ItemRect().Left + Edit->PanelWidth() + entry->Offset() + entry->TextOffset();
    // The width the platform's renderer gives the text in the menu's font.
    TQVCanvas canvas;
    canvas.SetFont(entry->Font());
    QFont font = canvas.QtFont(entry->Font());
    // Turns the em size from pixels into points at 96 dots per inch: 12 pixels become 12 * 72 / 96
    // = 9 points.
    font.setPointSizeF(canvas.EmPixels(entry->Font()) * 72.0 / 96.0);
    QImage device(1, 1, QImage::Format_ARGB32);
    // 3780 dots per metre are 96 dots per inch (3780 * 0.0254 = 96.01). The metrics then turn the
    // points back into the same pixels, whatever the resolution of the real screen.
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    const int drawn = static_cast<int>(QFontMetricsF(font, &device).horizontalAdvance(name));
    // The advance includes the blank space after the last letter and the threshold drops its faint
    // edge, so the darkest ink may end up to 4 pixels earlier.
    EXPECT_GE(rightmost, textLeft + drawn - 4);
    EXPECT_LT(rightmost, origin.x() + entry->ItemRect().Right - entry->Offset());
}

TEST_F(MenuTest, AcceleratorHidesFirstAmpersandAndUnderlinesTheNextCharacter) {
    struct Case {
        QString Caption;
        QString Shown;
        int Underlined;
    };
    // Underlined is an index into the text without its first "&", and so equals the position the
    // "&" had: 16 in the first case. A later "&" stays in the text, as in "A  B & C". With nothing
    // after the "&", as in "End&", there is no character to underline and the index is -1.
    for (const Case& c : {Case{"Scores from mic & tracks/files", "Scores from mic  tracks/files", 16},
                          Case{"&File", "File", 0}, Case{"A & B & C", "A  B & C", 2}, Case{"Plain", "Plain", -1},
                          Case{"End&", "End", -1}}) {
        const TECAcceleratedText split = SplitAccelerator(c.Caption);
        EXPECT_EQ(split.Text, c.Shown) << c.Caption.toStdString();
        EXPECT_EQ(split.Underlined, c.Underlined) << c.Caption.toStdString();
    }

    // Painted: the text without "&", a one-character underline under the blank.
    TECMenuItem* parent = Bar->Item()->AddNew("Top");
    TECMenuItem* item = parent->AddNew("Scores from mic & tracks/files");
    TQVRecordingCanvas canvas;
    parent->PaintList(canvas, 300, 100, 0);
    std::string text, underline;
    // The list has a single item, so it is enough to keep the last text call and the last line
    // call.
    for (const std::string& call : canvas.Calls()) {
        if (call.find("TextOut") == 0) text = call;
        if (call.find("Line(") == 0) underline = call;
        EXPECT_EQ(call.find("mic &"), std::string::npos) << call;
    }
    EXPECT_NE(text.find("\"Scores from mic  tracks/files\""), std::string::npos) << text;
    ASSERT_FALSE(underline.empty());
    // The underline starts after the 16 characters that precede the marked one, measured as one
    // string in the item's font.
    const int x = item->ItemRect().Left + parent->PanelWidth() + item->Offset() +
                  TextWidth("Scores from mic ", item->Font());
    EXPECT_EQ(underline.find("Line(" + std::to_string(x) + ","), 0u) << underline;
}

TEST_F(MenuTest, ImageChoiceByStateKindAndOwner) {
    TECContextMenu context;
    context.SetImages(Images);
    // InBar chooses the tree that owns the item, because the same kind and state can lead to a
    // different image in a bar and in a context menu.
    struct Case {
        const char* Name;
        bool InBar;
        TECItemKind Kind;
        bool Checked;
        bool Enabled;
        TECItemState State;
        int Expected;
    };
    // Image 0, OverImage 1, PressImage 2, DisableImage 3.
    const Case cases[] = {
        {"normal", true, TECItemKind::ikButton, false, true, isNormal, 0},
        {"hot", true, TECItemKind::ikButton, false, true, isHotMain, 1},
        {"hot arrow", true, TECItemKind::ikDropDown, false, true, isHotArrow, 1},
        {"pressed", true, TECItemKind::ikButton, false, true, isPressedMain, 2},
        {"disabled", true, TECItemKind::ikButton, false, false, isHotMain, 3},
        {"checked box in bar, hot", true, TECItemKind::ikCheckBox, true, true, isHotMain, 2},
        {"checked box in context menu, hot", false, TECItemKind::ikCheckBox, true, true, isHotMain, 1},
    };
    // The four images have different numbers, so a wrong choice shows at once. Disabled wins over
    // hot, and a hot arrow counts as hot. A checked box in the bar keeps the pressed image even
    // when hot, while in a context menu the hot image wins.
    for (const Case& c : cases) {
        TECMenuItem* item = (c.InBar ? Bar->Item() : context.Item())->AddNew(c.Name);
        item->SetImage(0);
        item->SetOverImage(1);
        item->SetPressImage(2);
        item->SetDisableImage(3);
        item->SetKind(c.Kind);
        item->SetChecked(c.Checked);
        item->SetEnabled(c.Enabled);
        item->SetState(c.State);
        EXPECT_EQ(item->CurrentImage(), c.Expected) << c.Name;
    }
    // An index past the list, and no list at all, give no image.
    TECMenuItem* past = Bar->Item()->AddNew("past");
    // The list holds images 0 to 3, so 4 is the first index past its end.
    past->SetImage(4);
    EXPECT_EQ(past->CurrentImage(), -1);
    TECContextMenu bare;
    TECMenuItem* none = bare.Item()->AddNew("none");
    none->SetImage(0);
    EXPECT_EQ(none->CurrentImage(), -1);
    // Without an image list the check-box column is still there.
    none->SetKind(TECItemKind::ikCheckBox);
    EXPECT_EQ(bare.Item()->PanelWidth(), 24);
}

TEST_F(MenuTest, ImageListFreedBeforeTheMenuIsForgotten) {
    TECMenuItem* item = Bar->Item()->AddNew("Pictured");
    item->SetImage(1);
    EXPECT_EQ(item->CurrentImage(), 1);
    (void)Bar->ListImage();
    // The list goes first while the menu and the item still refer to it. The menu has to drop its
    // pointer by itself, and the item's image index then leads to nothing.
    delete Images;
    // Clears the fixture's own pointer, which would otherwise refer to the freed list.
    Images = nullptr;
    EXPECT_EQ(Bar->Images(), nullptr);
    EXPECT_EQ(item->CurrentImage(), -1);
    // The picture was already painted once with the list. Invalidating it asks for a new painting,
    // which has to work without any images.
    Bar->InvalidateList();
    EXPECT_FALSE(Bar->ListImage().isNull());
}

TEST_F(MenuTest, ToolBarShowsCaptionOnlyWithoutImage) {
    TECMenuItem* root = Bar->Item();
    root->SetMenuStyle(TECMenuStyle::msToolbar);
    root->SetButtonWidth(60);
    // AddNew returns the new item, so the image lands on "Pictured" and "Worded" stays without
    // one.
    root->AddNew("Pictured")->SetImage(0);
    root->AddNew("Worded");
    TQVRecordingCanvas canvas;
    root->PaintList(canvas, 200, 22, 0);
    std::string texts;
    for (const std::string& call : canvas.Calls())
        if (call.find("TextOut") == 0) texts += call + "\n";
    EXPECT_EQ(texts.find("Pictured"), std::string::npos) << texts;
    EXPECT_NE(texts.find("Worded"), std::string::npos) << texts;
}

TEST_F(MenuTest, BlinkHidesTheImageEveryIntervalAndReset) {
    TECMenuItem* news = Bar->Item()->AddNew("News");
    news->SetImage(0);
    news->Blink(false);
    // The first call counts at once. After that the count moves on when the clock has advanced by
    // 300, and runs 1, 2, 0, so the third step brings it back to the start.
    EXPECT_EQ(news->BlinkCount(), 1);
    news->Blink(false);  // too soon
    EXPECT_EQ(news->BlinkCount(), 1);
    Clock.Advance(300);
    news->Blink(false);
    EXPECT_EQ(news->BlinkCount(), 2);
    Clock.Advance(300);
    news->Blink(false);
    EXPECT_EQ(news->BlinkCount(), 0);
    Clock.Advance(300);
    news->Blink(false);
    Clock.Advance(300);
    // By now the count is 1 and enough time has passed for a 2. The reset argument takes it to 0
    // instead.
    news->Blink(true);
    EXPECT_EQ(news->BlinkCount(), 0);
}

TEST_F(MenuTest, AssignCopiesLookAndChildren) {
    TECMenuItem* source = Bar->Item()->AddNew("Source");
    source->SetImage(2);
    source->SetKind(TECItemKind::ikDropDown);
    source->SetColor(0x112233);
    source->AddNew("One")->AddNew("Deep");
    source->AddNew("Two");
    TECMenuItem* copy = Bar->Item()->AddNew("Copy");
    // Assign replaces the children and does not append to them: "Old" is gone afterwards and the
    // count is 2, not 3.
    copy->AddNew("Old");
    copy->Assign(*source);
    EXPECT_EQ(copy->Caption(), "Source");
    EXPECT_EQ(copy->Image(), 2);
    EXPECT_EQ(copy->Kind(), TECItemKind::ikDropDown);
    EXPECT_EQ(copy->Color(), 0x112233u);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetItem(0)->Caption(), "One");
    ASSERT_EQ(copy->GetItem(0)->GetCount(), 1);
    // The copy goes down to the grandchildren, and these belong to the target's menu too.
    EXPECT_EQ(copy->GetItem(0)->GetItem(0)->OwnerMenu(), Bar);
    // The children are new items. Sharing them would leave one item under two parents.
    EXPECT_NE(copy->GetItem(0), source->GetItem(0));
}

TEST_F(MenuTest, PictureOfToolBar) {
    TECMenuItem* root = Bar->Item();
    Bar->setGeometry(0, 0, 360, 26);
    root->SetMenuStyle(TECMenuStyle::msToolbar);
    root->SetButtonHeight(24);
    root->SetButtonWidth(26);
    root->SetColor(clMenuFace);
    root->AddNew("New")->SetImage(0);
    TECMenuItem* undo = root->AddNew("Undo");
    undo->SetKind(TECItemKind::ikDropDown);
    undo->SetImage(1);
    TECMenuItem* sep = root->AddNew("");
    sep->SetKind(TECItemKind::ikSeparator);
    sep->SetHeight(8);
    TECMenuItem* tempo = root->AddNew("Tempo");
    tempo->SetKind(TECItemKind::ikUpDown);
    tempo->SetImage(2);
    TECMenuItem* grid = root->AddNew("Grid");
    grid->SetKind(TECItemKind::ikCheckBox);
    grid->SetChecked(true);
    grid->SetHeight(40);
    root->AddNew("Text")->SetHeight(50);
    // Selection and hot arrow state are set before the picture is taken, so that the drop-down is
    // painted with its arrow half highlighted.
    root->SetSelected(undo);
    undo->SetState(isHotArrow);
    qvtest::SaveControlGrab(Bar->ListImage(), "menus-toolbar");
    // The arrow half of the hot drop-down is highlighted with its outline.
    const QImage image = Bar->ListImage();
    const TECItemRect r = undo->ItemRect();
    // The sample lies on the last pixel column of the item, 2 pixels down, where the outline of
    // the arrow half runs.
    EXPECT_EQ(image.pixelColor(r.Right - 1, r.Top + 2), QColor(67, 103, 197));
    // The up-down button's two arrows, a quarter and three quarters down.
    const TECItemRect t = tempo->ItemRect();
    // The arrows are centred 7 pixels from the item's right edge. With a height of 24 they are
    // sampled at 6 and 18 pixels from the top.
    const int ax = t.Right - 4 - 3, h = t.Height();
    EXPECT_EQ(image.pixelColor(ax, t.Top + h / 4), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(ax, t.Top + 3 * h / 4), QColor(Qt::black));
    // The left 180 by 26 pixels are enlarged four times, which makes single pixels easy to judge
    // by eye.
    qvtest::SaveControlGrab(image.copy(0, 0, 180, 26).scaled(720, 104), "menus-toolbar-zoomed");
}

} // namespace
