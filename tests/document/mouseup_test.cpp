// A release over the score window places the click-placed objects of the
// design palette and the notes palette's musical insertions; the design
// palette goes back to Point after the window's own release.
#include "tests/document/mousefixture.h"

#include "controls/menus/menuitem.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/movement.h"

namespace qvtest {
namespace {

using namespace qv;

class MouseUpTest : public TMouseTest {
protected:
    // A release at a point of the paper with these design buttons down; the
    // queued Point press runs.
    void ReleaseWith(std::vector<std::string> down, QPoint at = QPoint(300, 260)) {
        Palette().Sheet = TQVPaletteKind::pkDesign;
        Palette().DownButtons = {down.begin(), down.end()};
        Palette().Clicks.clear();
        Entry->Calls.clear();
        Editor->QVWindowMouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
        RunQueued();
    }
    QPoint PagePoint(QPoint at) { return Window().ClientToPageUnits(at, Window().FCursorPage); }
    bool BackToPoint() const { return Palette().Clicks == std::vector<std::string>{"CBPointDesign"}; }
    TFakePalette& Palette() const { return static_cast<TEntryHost&>(*Host).Palette; }
};

// Titles, composer, poet, copyright and plain texts: one empty line at the
// page point, their kind, flags and attach mode; InvertText sets the bits of
// 40 (a composer's 32 among them: no carry into a bit of its own).
TEST_F(MouseUpTest, PageTextsGoToThePagePointWithTheirKindFlagsAndAttachMode) {
    PresetBool("Effects", "InvertText", true);
    Preset("Music", "TextColor", 0x123456);
    Open();
    Entry->Forward = false;
    struct TCase {
        const char* Button;
        int AttachBefore, AttachAfter;
        long long Kind, Flags;
    } cases[] = {
        {"CBTitle", 0, 2, 1, 56},    {"CBComposer", 0, 2, 3, 40}, {"CBPoet", 0, 2, 4, 40},
        {"CBCopyright", 2, 0, 5, 56}, {"CBText", 2, 2, 0, 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Button);
        Score().FAttachMode = static_cast<uint8_t>(c.AttachBefore);
        Window().FToolKind = itText;
        ReleaseWith({c.Button});
        ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertTextObject"});
        EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{c.Kind, 0x123456, c.Flags}));
        EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{""});
        EXPECT_EQ(Score().FAttachMode, c.AttachAfter);
        EXPECT_EQ(Window().FToolKind, 0);
        EXPECT_TRUE(BackToPoint());
    }
    // Not anchored under attach mode 0: the page point itself.
    Score().FAttachMode = 0;
    ReleaseWith({"CBText"});
    const QPoint page = PagePoint(QPoint(300, 260));
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetX, page.x());
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, page.y());
    // A title placed while anchored to the staff goes as offsets from the
    // cursor, and later objects belong to the title block.
    Score().FAttachMode = 1;
    ReleaseWith({"CBTitle"});
    const TQVPoint anchored = Window().PageToCursorAnchor({page.x(), page.y()});
    EXPECT_NE(anchored, (TQVPoint{page.x(), page.y()}));
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetX, anchored.X);
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, anchored.Y);
    EXPECT_EQ(Score().FAttachMode, 2);
}

// Lyrics, inscriptions and expressions: one blank at the mouse's offsets,
// coordinated in quick input; InvertText adds 8.
TEST_F(MouseUpTest, LyricLikeItemsGoToTheMouseOffsets) {
    PresetBool("Effects", "InvertText", true);
    PresetBool("Positions", "UseCoordinationStyle", true);
    Open();
    Entry->Forward = false;
    Palette().QuickInput = true;
    Window().FMouseSystemOffsetY = 40;
    Window().FMouseOffsetX = 24;
    Window().FMouseOffsetY = 200;
    ReleaseWith({"CBLyric"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertLyric"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{33, 8, 1}));
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{" "});
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetX, 0);
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, -40);
    EXPECT_EQ(Entry->Last()->Presentation.Coordinated, 1);
    ReleaseWith({"CBInscription"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{34, 8, 1}));
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetX, 24);
    EXPECT_FLOAT_EQ(Entry->Last()->Presentation.OffsetY, 72);
    Palette().QuickInput = false;
    ReleaseWith({"CBExpression"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertColumnText"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{8, 1}));
    EXPECT_EQ(Entry->Last()->Presentation.Coordinated, 0);
    EXPECT_TRUE(BackToPoint());
}

// The objects that ask a dialog first: a cancelled dialog inserts nothing
// and still returns to Point.
TEST_F(MouseUpTest, DialogObjectsInsertOnlyWhenConfirmed) {
    Open();
    Entry->Forward = false;
    for (const char* button : {"CBInstrumentName", "CBImage", "CBChar", "CBPageNumber", "CBGuitarFrame"}) {
        SCOPED_TRACE(button);
        Dialogs().CancelAll();
        ReleaseWith({button});
        EXPECT_EQ(Dialogs().Shown.size(), 1u);
        EXPECT_TRUE(Entry->Calls.empty());
        EXPECT_TRUE(BackToPoint());
    }

    // An instrument name: the full name, and the short one only when the
    // abbreviation holds a line.
    Dialogs().NameAnswer = TQVNameAnswer{{"Violin"}, {}};
    ReleaseWith({"CBInstrumentName"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertInstrumentName"});
    EXPECT_EQ(Entry->Last()->Args, std::vector<long long>{0});
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"Violin"});
    Dialogs().NameAnswer = TQVNameAnswer{{"Violin"}, {"Vl."}};
    ReleaseWith({"CBInstrumentName"});
    ASSERT_EQ(Entry->Names(), (std::vector<std::string>{"InsertInstrumentName", "InsertInstrumentName"}));
    EXPECT_EQ(Entry->Last()->Args, std::vector<long long>{1});
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"Vl."});

    // A picture's size in eighths, held to its 16-bit fields.
    TQVImageAnswer image;
    image.Width = 10000;
    image.Height = 5;
    image.Picture = std::make_shared<TQVPicture>();
    image.Stretch = true;
    Dialogs().ImageAnswer = image;
    ReleaseWith({"CBImage"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertImage"});
    const QPoint page = PagePoint(QPoint(300, 260));
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{page.x(), page.y(), 65535, 40, 0, 1, 0}));

    // A music symbol is a text in the music font's face.
    Dialogs().CharAnswer = std::string("\xEE\x80\x80");
    ReleaseWith({"CBChar"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertTextObject"});
    EXPECT_EQ(Entry->Last()->Lines, std::vector<std::string>{"\xEE\x80\x80"});
    EXPECT_EQ(Entry->Last()->Presentation.FontName, "Corvant Glyphs");

    // Page numbers count from the dialog's start; dates need no dialog. The
    // style or format goes to the flag byte's bits 4-7, which the mark's text
    // reads; style 1 sets no page total.
    Dialogs().MeasureNumberAnswer = TQVMeasureNumberAnswer{3, 1};
    Palette().Values = {{"PageNumberFormat", 2}, {"PageNumberAlignment", 1}, {"DateFormat", 4}};
    ReleaseWith({"CBPageNumber"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertPageMark"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{0, 0x20, 1, 0, 2}));
    Palette().Values["PageNumberFormat"] = 1;
    ReleaseWith({"CBPageNumber"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{0, 0x10, 1, 0, 2}));
    ReleaseWith({"CBPageDate"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{1, 0x40, 0, 0, 0}));

    Dialogs().FrameAnswer = TQVFrameAnswer{};
    Palette().AttachToPage = true;
    ReleaseWith({"CBGuitarFrame"});
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertChordFrame"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{1, 6, 5, 0, 1, page.x(), page.y()}));
    EXPECT_FALSE(Dialogs().FramePreset.has_value());
}

// Embedded objects are not built: the tool and the verbs make nothing and
// say why; the object submenu stays hidden.
TEST_F(MouseUpTest, EmbeddedObjectsMakeNothing) {
    TFFileEditor& editor = Open();
    const int undo = Score().GetUndoCount();
    const size_t messages = Host->Messages.size();
    ReleaseWith({"CBOLEObject"});
    EXPECT_TRUE(Entry->Names().empty());
    ASSERT_EQ(Host->Messages.size(), messages + 1);
    EXPECT_EQ(Host->Messages.back().Text, NoEmbeddedObjectsText);
    EXPECT_EQ(Score().GetUndoCount(), undo);
    EXPECT_TRUE(PageObjects(itOleObject).empty());
    EXPECT_TRUE(BackToPoint());
    editor.OleVerbClick(editor.MIInsertObject);
    editor.MIInsertObjectClick();
    EXPECT_EQ(Score().GetUndoCount(), undo);
    editor.PrepareContextMenu();
    EXPECT_FALSE(editor.MIEditOleObject->Visible());
}

// The notes palette's musical insertions go to the page point; any other
// release of that palette places nothing and presses nothing.
TEST_F(MouseUpTest, TheNotesPalettePlacesMusicalInsertions) {
    Open();
    Entry->Forward = false;
    Palette().Sheet = TQVPaletteKind::pkNotes;
    Palette().DownButtons = {"CBNote4"};
    Editor->QVWindowMouseUp(Qt::LeftButton, Qt::NoModifier, 300, 260);
    RunQueued();
    EXPECT_TRUE(Entry->Calls.empty());
    Palette().DownButtons = {"CBInserted"};
    Editor->QVWindowMouseUp(Qt::RightButton, Qt::NoModifier, 300, 260);
    RunQueued();
    const QPoint page = PagePoint(QPoint(300, 260));
    ASSERT_EQ(Entry->Names(), std::vector<std::string>{"InsertSeparatePiece"});
    EXPECT_EQ(Entry->Last()->Args, (std::vector<long long>{page.x(), page.y()}));
    EXPECT_TRUE(Palette().Clicks.empty());
}

// A line drawn with the design palette's Line tool: the press arms it, the
// window inserts it on release, and only then the palette is on Point.
TEST_F(MouseUpTest, ALineDrawnWithTheLineToolIsInsertedAndThePaletteReturnsToPoint) {
    Open();
    Palette().Sheet = TQVPaletteKind::pkDesign;
    Palette().DownButtons = {"CBLine"};
    Palette().Values = {{"LineColor", 0x0000FF}, {"LineWidth", 2}};
    const QPoint from = NotePoint(1, 0) + QPoint(-20, 70), to = NotePoint(2, 3) + QPoint(20, 40);
    ASSERT_TRUE(PageObjects(itLine).empty());
    Press(from);
    Window().MouseMove(Qt::NoModifier, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    Window().MouseMove(Qt::NoModifier, to.x(), to.y());
    Release(to);
    EXPECT_TRUE(Palette().Clicks.empty()) << "Point waits for the event loop";
    EXPECT_EQ(PageObjects(itLine).size(), 1u);
    RunQueued();
    EXPECT_TRUE(BackToPoint());
    EXPECT_EQ(Window().FToolKind, 0);
    Window().RenderPending();
    EXPECT_TRUE(SaveDocumentGrab(*Editor->PClient, "mouse-line-drawn"));
}

// A title placed by a click: the press arms the text tool, the release
// places one title and the palette returns to Point.
TEST_F(MouseUpTest, ATitleClickedOntoThePageIsPlacedOnce) {
    Open();
    Palette().Sheet = TQVPaletteKind::pkDesign;
    Palette().DownButtons = {"CBTitle"};
    const QPoint at = NotePoint(1, 1) + QPoint(0, -90);
    Press(at);
    EXPECT_EQ(Window().FToolKind, itText);
    EXPECT_EQ(Window().FToolValue, 1);
    Release(at);
    RunQueued();
    EXPECT_EQ(CallsOf("InsertTextObject").size(), 1u);
    // A title belongs to the title block: the cursor's measure column.
    const TQVColumn* column = Score().GetPiece(0)->GetColumn(Window().FCursorMeasure);
    int titles = 0;
    for (int i = 0; i < column->GetItemCount(); ++i) titles += column->GetItem(i)->ItemType() == itText;
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(Score().FAttachMode, 2);
    EXPECT_TRUE(BackToPoint());
    EXPECT_EQ(Window().FToolKind, 0);
}

} // namespace
} // namespace qvtest
