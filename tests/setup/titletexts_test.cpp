// The title texts of a new score: where title, composer, poet and copyright
// go with and without a title page, how a tall title block moves the first
// staff row, and the last changes made to the new score at OK.
#include "tests/setup/setupfixture.h"

#include "editor/setup/newcomposition.h"
#include "editor/setup/titletexts.h"
#include "model/page.h"
#include "model/propertyids.h"
#include "model/scoresettings.h"
#include "model/text.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/styles.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"
#include "tests/editing/services.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;
using Lines = std::vector<std::string>;

// The setup host with the element styles of the program (title 26 points
// bold, composer and poet 13, copyright 11, header page number 12).
class TStyledHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    // Tests switch this off to run without a style catalog. It works from the next call on, so it
    // must be set before TitleFontSizes, Texts or Place is called.
    bool WithStyles = true;
    TQVStyle Styles;
    TQVStyle* StyleCatalog() override { return WithStyles ? &Styles : nullptr; }
};

// A preview-like score shown in a window: piece 0 with measure column 0
// (a 4/4 time signature) and parts of one staff and one voice each with a
// treble clef and two measures, on A4 with margins 20/18/10/19 mm, a system
// interval of 20 mm; undo suspended as in the wizard's preview.
class TitleTextsTest : public ::testing::Test {
protected:
    TInstalledServices Services;
    TSetupFolder Temp;
    // Built from Temp.Path, so Temp has to stay declared before it. The folder is also removed
    // only after the host is gone, since members are destroyed in reverse order.
    TStyledHost Host{Temp.Path};
    TQVScore Score;
    std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
    // Owned by Parent through Qt's parent and child rule. The pointer is good until Parent is
    // reset in the destructor.
    TQVWindow* Window = new TQVWindow(Parent.get());

    TitleTextsTest() {
        for (uint32_t id : {1u, 2u, 3u, 8u, 47u}) Host.Styles.Get(id);
        Score.SuspendUndo(true);
        TQVPage& page = *Score.Page();
        page.SetPaperSize(TQVPaperSize::A4);
        for (auto [dim, mm] : {std::pair{PageDim::LeftMargin, 20.0}, {PageDim::TopMargin, 18.0},
                               {PageDim::RightMargin, 10.0}, {PageDim::BottomMargin, 19.0}})
            page.SetDimension(dim, mm);
        Score.SetSystemInterval(20);
        // The score needs its piece before the window shows it. The layout and then the window's
        // pages are brought up to date last, when the window is the score's active one.
        BuildParts(1);
        Parent->resize(1000, 700);
        Window->setGeometry(0, 0, 1000, 700);
        Window->SetScore(&Score);
        Score.SetActiveWindow(Window);
        Score.Relayout(0, -1, -1);
        Window->UpdatePages();
    }
    // Takes the window away together with its parent while the score it shows is still alive.
    ~TitleTextsTest() override { Parent.reset(); }

    // Throws away the pieces there are and starts again, so references to the old piece, its parts
    // or its columns are no longer valid. Each new object is given its owner in the constructor,
    // which is why no pointer to a staff or voice is kept.
    void BuildParts(int parts) {
        Score.ClearPieces();
        auto* piece = new TQVPiece(&Score);
        piece->EnsureColumn(1);
        // The high byte is the number of beats and the low byte the beat unit, so 0x0404 is 4/4.
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        for (int p = 0; p < parts; ++p) {
            auto* part = new TQVPart(piece);
            new TQVVoice(new TQVStaff(part));
            part->EnsureMeasure(1);
            static_cast<TQVMark*>(CreateItem(itClef, part->GetMeasure(0)))->SetValue(1);
        }
    }

    // Looked up on each call and not stored, because BuildParts replaces the piece and the column
    // with it.
    TQVColumn& Column() { return *Score.GetPiece(0)->EnsureColumn(0); }

    TQVTitleTexts Texts(const Lines& title, const Lines& composer, const Lines& poet, bool titlePage) {
        TQVTitleTexts texts;
        texts.Title = title;
        texts.Composer = composer;
        texts.Poet = poet;
        texts.TitlePage = titlePage;
        texts.Sizes = TitleFontSizes(Host);
        return texts;
    }
    void Place(const TQVTitleTexts& texts, TQVMetrix unit = TQVMetrix::rmMM) {
        PlaceTitleTexts(Host, Score, Window, texts, unit);
    }

    // The texts of a kind an owner holds.
    template <class Owner> static std::vector<TQVText*> TextsOf(const Owner& owner, uint8_t kind) {
        std::vector<TQVText*> found;
        for (int i = 0; i < owner.GetItemCount(); ++i)
            if (auto* text = dynamic_cast<TQVText*>(owner.GetItem(i)))
                if (text->Data().U8(TextRec::TextKind) == kind) found.push_back(text);
        return found;
    }
    template <class Owner> static TQVText* TextOf(const Owner& owner, uint8_t kind) {
        const auto found = TextsOf(owner, kind);
        // More than one text of a kind is reported here as a failure, yet the first is still
        // returned so that the test can go on. Null means the owner has none.
        EXPECT_LE(found.size(), 1u) << "kind " << int(kind);
        return found.empty() ? nullptr : found.front();
    }

    // A block's height in pixels: its lines times the height of "A" in the
    // text's own font on the 96-ppi bitmap.
    static int Height(const TQVText* text) {
        // An absent text has height 0, so the position formulas below hold for every mix of title,
        // composer and poet without cases of their own.
        if (!text) return 0;
        // The 96 pixels an inch match the factor 96 / 254 by which the tests turn tenths of a
        // millimetre into pixels. Another resolution here would make the measured heights disagree
        // with the placed positions.
        TQVBitmapCanvas canvas(1, 1, 96);
        TQVFont font;
        font.Name = text->FontName;
        font.Size = text->FontSize();
        font.SetStyleBits(text->Data().U8(TextRec::FontStyle) & 15);
        canvas.SetFont(font);
        return static_cast<int>(text->Lines.size()) * canvas.TextHeight("A");
    }
    // The upper four bits of the placement byte: 1 at the left, 2 centred, 3 at the right. A byte
    // of 0x2n gives 2 whatever the lower half holds.
    static int Alignment(const TQVText& text) { return text.Data().U8(TextRec::Placement) >> 4; }
    // Read through the property and not from the record. In these tests it goes with the alignment
    // and is one less: 0 for the poet at the left, 1 for centred texts, 2 for the composer at the
    // right. If the property held another type than uint32_t, std::get would throw.
    static int VerticalCode(const TQVText& text) {
        return static_cast<int>(std::get<uint32_t>(text.GetPropertyValue(TQVViewStyle::vsAll, piDrawFlags)));
    }
    // Counted in eighths of a pixel, like the positions of the texts, hence the factor 8 wherever
    // a test compares it with pixels.
    int FirstRowOffset() { return Score.GetPiece(0)->RowOffsets().Get(0); }
    // Converts to whole pixels first and then halves, dropping a remainder, so an odd number of
    // pixels loses half a pixel. The expected positions must be worked out in the same order.
    int HalfInterval() const {
        return TenthsMMToPixels(Score.Settings().Extended(ScoreRec::SystemInterval)) / 2;
    }
};

// --- sizes ---------------------------------------------------------------------------------------

TEST_F(TitleTextsTest, SizesComeFromTheStylesWithUseFontStyleElseFromTheTextFont) {
    struct Case {
        const char* name;
        bool styles, useFontStyle;
        int title, composer, poet;
    };
    // The style sizes need both the catalog and UseFontStyle. If either is missing, all three
    // sizes fall back to the 10 points of the text font.
    const Case cases[] = {
        {"styles, UseFontStyle", true, true, 26, 13, 13},
        {"styles, UseFontStyle off", true, false, 10, 10, 10},
        {"no styles", false, true, 10, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host.WithStyles = c.styles;
        Host.Settings.SetUseFontStyle(c.useFontStyle);
        const TQVTitleSizes sizes = TitleFontSizes(Host);
        EXPECT_EQ(sizes.Title, c.title);
        EXPECT_EQ(sizes.Composer, c.composer);
        EXPECT_EQ(sizes.Poet, c.poet);
    }
}

// --- positions -----------------------------------------------------------------------------------

TEST_F(TitleTextsTest, PositionsWithAndWithoutTitlePage) {
    struct Case {
        const char* name;
        Lines title, composer, poet;
        bool titlePage;
    };
    // The cases run one after another on the same score, so each also checks that the texts of the
    // one before are gone: after "page: all three", the case with only a title must leave no
    // composer or poet behind.
    const Case cases[] = {
        {"page: title only", {"Sonata"}, {}, {}, true},
        {"page: composer only", {}, {"J. Smith"}, {}, true},
        {"page: all three", {"Sonata", "in D"}, {"J. Smith"}, {"A. Poet", "after Ovid", "1820"}, true},
        {"system: title only", {"Sonata"}, {}, {}, false},
        {"system: composer only", {}, {"J. Smith"}, {}, false},
        {"system: poet only", {}, {}, {"A. Poet"}, false},
        {"system: all three", {"Sonata", "in D"}, {"J. Smith"}, {"A. Poet", "after Ovid", "1820"}, false},
    };
    // The page height is kept in tenths of a millimetre. A4 gives 2970 * 96 / 254 = 1122.5 and a
    // little more, rounded to 1123 pixels.
    const int pageHeight = static_cast<int>(std::lround(Score.Page()->Data().Extended(PageRec::Height) * 96 / 254));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(Texts(c.title, c.composer, c.poet, c.titlePage));
        EXPECT_EQ(Score.SpacingValue(ScoreRec::LeadingPages), c.titlePage ? 1 : 0);
        EXPECT_EQ(Window->PagePerHorz, c.titlePage ? 2 : 1);
        // The texts sit in one owner only: the score with a title page, the
        // first column without.
        for (uint8_t kind : {1, 3, 4}) {
            if (c.titlePage)
                EXPECT_TRUE(TextsOf(Column(), kind).empty()) << int(kind);
            else
                EXPECT_TRUE(TextsOf(Score, kind).empty()) << int(kind);
        }
        TQVText* title = c.titlePage ? TextOf(Score, 1) : TextOf(Column(), 1);
        TQVText* composer = c.titlePage ? TextOf(Score, 3) : TextOf(Column(), 3);
        TQVText* poet = c.titlePage ? TextOf(Score, 4) : TextOf(Column(), 4);
        // Checks that a text exists exactly when the case has lines for it. It is an assertion
        // because the checks below read the texts only where the pointers are set, and a missing
        // one would otherwise go unnoticed.
        ASSERT_EQ(title != nullptr, !c.title.empty());
        ASSERT_EQ(composer != nullptr, !c.composer.empty());
        ASSERT_EQ(poet != nullptr, !c.poet.empty());
        // Measured from the font each text really got, so the expected positions follow the styles
        // and don't depend on fixed pixel heights.
        const int t = Height(title), comp = Height(composer), po = Height(poet);
        if (title) {
            EXPECT_EQ(title->Lines, c.title);
            EXPECT_EQ(title->Data().U16(TextRec::Page), 1);
            EXPECT_EQ(Alignment(*title), 2);
            EXPECT_EQ(VerticalCode(*title), 1);
            EXPECT_GT(t, 0);
        }
        if (composer) {
            EXPECT_EQ(composer->Lines, c.composer);
            EXPECT_EQ(composer->Data().U16(TextRec::Page), 1);
        }
        if (poet) {
            EXPECT_EQ(poet->Lines, c.poet);
            EXPECT_EQ(poet->Data().U16(TextRec::Page), 1);
        }
        if (c.titlePage) {
            // Stacked in the middle of the leading page, all centred, the
            // title bold.
            if (title) {
                // With heights of 80, 20 and 20 on a page of 1123 pixels, the title starts at
                // (1123 - 120) / 2 = 501, the composer at (1123 + 80 - 40) / 2 = 581 and the poet
                // at (1123 + 100 - 20) / 2 = 601, each right below the last. The division drops
                // the remainder before the factor 8 turns pixels into eighths: 501 becomes 4008.
                EXPECT_EQ(title->GetY(TQVViewStyle::vsComposition), (pageHeight - (t + comp + po)) / 2 * 8);
                EXPECT_TRUE(title->Data().Bit(TextRec::FontStyle, 0));
            }
            if (composer) {
                EXPECT_EQ(composer->GetY(TQVViewStyle::vsComposition), (pageHeight + t - comp - po) / 2 * 8);
                EXPECT_EQ(Alignment(*composer), 2);
                EXPECT_EQ(VerticalCode(*composer), 1);
            }
            if (poet) {
                EXPECT_EQ(poet->GetY(TQVViewStyle::vsComposition), (pageHeight + t + comp - po) / 2 * 8);
                EXPECT_EQ(Alignment(*poet), 2);
                EXPECT_EQ(VerticalCode(*poet), 1);
            }
            // With a title page nothing stands above the first system, so its row isn't moved
            // however tall the texts are.
            EXPECT_EQ(FirstRowOffset(), 0);
        } else {
            // Above the first system: title over composer (right) and poet
            // (left), which share a line.
            const int half = HalfInterval(), cp = std::max(comp, po);
            if (title) {
                // Positions count upwards from the system as negative numbers. With half = 38, a
                // title of 80 and a shared line of 20, the title is at -138 and composer and poet
                // at -58, so the block ends half an interval above the system. In eighths the
                // title's -138 is -1104.
                EXPECT_EQ(title->GetY(TQVViewStyle::vsComposition), (-half - t - cp) * 8);
            }
            if (composer) {
                EXPECT_EQ(composer->GetY(TQVViewStyle::vsComposition), (-half - cp) * 8);
                EXPECT_EQ(Alignment(*composer), 3);
                EXPECT_EQ(VerticalCode(*composer), 2);
            }
            if (poet) {
                EXPECT_EQ(poet->GetY(TQVViewStyle::vsComposition), (-half - cp) * 8);
                EXPECT_EQ(Alignment(*poet), 1);
                EXPECT_EQ(VerticalCode(*poet), 0);
            }
            const int block = t + cp;
            // Only what doesn't fit into half the interval moves the row. A block of 100 over a
            // half of 38 gives 62 pixels, or 496 eighths; a block exactly as tall as the half
            // gives 0.
            EXPECT_EQ(FirstRowOffset(), block > half ? (block - half) * 8 : 0);
        }
    }
}

TEST_F(TitleTextsTest, TheStylesGiveTheFontsAndTheTitleSizesTheirSize) {
    Place(Texts({"Sonata"}, {"J. Smith"}, {"A. Poet"}, false));
    TQVText* title = TextOf(Column(), 1);
    TQVText* composer = TextOf(Column(), 3);
    ASSERT_TRUE(title && composer);
    EXPECT_FLOAT_EQ(title->FontSize(), 26);
    EXPECT_TRUE(title->Data().Bit(TextRec::FontStyle, 0));
    EXPECT_FLOAT_EQ(composer->FontSize(), 13);
    // A face name is always set, so that the layout draws the face measured.
    EXPECT_EQ(title->FontName, "Times New Roman");

    // Without styles the program's text font in the wizard's sizes.
    Host.WithStyles = false;
    // Made after the styles are switched off, so its sizes are first those of the text font. The
    // 18 set next must then come out in the placed title, which shows that the sizes handed over
    // are used and not asked for again.
    TQVTitleTexts texts = Texts({"Sonata"}, {}, {}, true);
    texts.Sizes.Title = 18;
    Place(texts);
    title = TextOf(Score, 1);
    ASSERT_TRUE(title);
    EXPECT_FLOAT_EQ(title->FontSize(), 18);
    EXPECT_TRUE(title->Data().Bit(TextRec::FontStyle, 0)); // bold on a title page
    EXPECT_EQ(title->FontName, "Times New Roman");
}

TEST_F(TitleTextsTest, TallBlockMovesTheFirstRowDownAndNothingClearsIt) {
    struct Step {
        const char* name;
        double systemIntervalMM;
        Lines title, composer;
        bool titlePage;
        bool moved;
    };
    // Tall blocks and cases that need no room take turns, so every 0 after a move shows that the
    // old offset was really cleared. A 5 mm interval is about 19 pixels, which leaves 9 above the
    // system; 100 mm leaves nearly 190, more than one title line takes.
    const Step steps[] = {
        {"three lines over a 5 mm interval", 5, {"A", "B", "C"}, {"X"}, false, true},
        {"one line under a 100 mm interval", 100, {"A"}, {}, false, false},
        {"tall again", 5, {"A", "B", "C"}, {}, false, true},
        {"nothing at all", 5, {}, {}, false, false},
        {"tall again", 5, {"A", "B", "C"}, {"X", "Y"}, false, true},
        {"title page", 5, {"A", "B", "C"}, {}, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The interval must be set before the texts are placed, because both the placement and
        // HalfInterval work from it.
        Score.SetSystemInterval(s.systemIntervalMM);
        Place(Texts(s.title, s.composer, {}, s.titlePage));
        // No step has a poet, so the composer alone makes up the lower line. With a title page the
        // column holds no texts and the sum is 0.
        const int block = Height(TextOf(Column(), 1)) + Height(TextOf(Column(), 3));
        const int half = HalfInterval();
        if (s.moved) {
            // Makes sure that the block is really too tall for the gap. With a smaller font the
            // expected offset would turn negative, and the step would no longer test a move.
            ASSERT_GT(block, half);
            EXPECT_EQ(FirstRowOffset(), (block - half) * 8);
        } else {
            EXPECT_EQ(FirstRowOffset(), 0);
        }
    }
}

TEST_F(TitleTextsTest, SwitchingTheTitlePageMovesTheTextsAndEditsKeepOneTextAKind) {
    Place(Texts({"Sonata"}, {"J. Smith"}, {"A. Poet"}, false));
    // Placed again with a longer title and no clearing in between: the text already there has to
    // be reused or replaced, not joined by a second one.
    Place(Texts({"Sonata", "in D"}, {"J. Smith"}, {"A. Poet"}, false));
    for (uint8_t kind : {1, 3, 4}) EXPECT_EQ(TextsOf(Column(), kind).size(), 1u);
    EXPECT_EQ(TextOf(Column(), 1)->Lines, (Lines{"Sonata", "in D"}));

    Place(Texts({"Sonata"}, {"J. Smith"}, {"A. Poet"}, true));
    for (uint8_t kind : {1, 3, 4}) {
        EXPECT_TRUE(TextsOf(Column(), kind).empty());
        EXPECT_EQ(TextsOf(Score, kind).size(), 1u);
    }
    // Back from the title page to the column. The texts must leave the score on this way too, or
    // the title would show twice.
    Place(Texts({"Sonata"}, {"J. Smith"}, {"A. Poet"}, false));
    for (uint8_t kind : {1, 3, 4}) {
        EXPECT_EQ(TextsOf(Column(), kind).size(), 1u);
        EXPECT_TRUE(TextsOf(Score, kind).empty());
    }
    // An emptied memo frees its text, trailing empty lines count as none.
    Place(Texts({""}, {"J. Smith", ""}, {}, false));
    // A memo with one empty line counts as empty, so the title goes, and so does the poet with no
    // lines at all. The composer's two lines become one.
    EXPECT_TRUE(TextsOf(Column(), 1).empty());
    EXPECT_TRUE(TextsOf(Column(), 4).empty());
    EXPECT_EQ(TextOf(Column(), 3)->Lines, (Lines{"J. Smith"}));
}

TEST_F(TitleTextsTest, CopyrightIsCreatedUpdatedAndRemovedAtTheFootOfEveryPage) {
    const TQVPage& page = *Score.Page();
    // The foot of the page is its height less the bottom margin. For A4 with 19 mm this is (2970 -
    // 190) * 96 / 254 = 1050.7, rounded to 1051 pixels, and the text then starts at 8408 eighths.
    const int y0 = static_cast<int>(std::lround(
        (page.Data().Extended(PageRec::Height) - page.Data().Extended(PageRec::BottomMargin)) * 96 / 254));

    struct Step {
        const char* name;
        Lines copyright;
        bool titlePage;
    };
    // The order matters: each step starts from what the last one left. The text is changed while
    // the title page is switched on and off, then removed, and made anew from nothing.
    const Step steps[] = {
        {"created", {"(c) 2026 J. Smith"}, false},
        {"updated", {"(c) 2026 J. Smith", "All rights reserved"}, true},
        {"kept through a title page switch", {"(c) 2027"}, false},
        {"removed", {}, false},
        {"created again", {"(c) 2028"}, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        TQVTitleTexts texts = Texts({"Sonata"}, {}, {}, s.titlePage);
        texts.Copyright = s.copyright;
        Place(texts);
        const auto all = TextsOf(Score, 5);
        ASSERT_EQ(all.size(), s.copyright.empty() ? 0u : 1u);
        EXPECT_TRUE(TextsOf(Column(), 5).empty());
        if (all.empty()) continue;
        const TQVText& copyright = *all.front();
        EXPECT_EQ(copyright.Lines, s.copyright);
        EXPECT_EQ(copyright.GetY(TQVViewStyle::vsComposition), y0 * 8);
        // Page 0 stands for all pages, where title, composer and poet name page 1.
        EXPECT_EQ(copyright.Data().U16(TextRec::Page), 0);
        EXPECT_EQ(Alignment(copyright), 2);
        EXPECT_EQ(VerticalCode(copyright), 1);
        EXPECT_FLOAT_EQ(copyright.FontSize(), 11);
    }
}

TEST_F(TitleTextsTest, ThePageReturnsToTheDialogsUnit) {
    for (TQVMetrix unit : {TQVMetrix::rmMM, TQVMetrix::rmInches, TQVMetrix::rmPixels}) {
        // A title page is used only in the round with inches, so the unit is checked for both ways
        // of placing the texts.
        Place(Texts({"Sonata"}, {"J. Smith"}, {}, unit == TQVMetrix::rmInches), unit);
        EXPECT_EQ(Score.Page()->Metrix(), unit);
    }
    // Positions do not depend on the unit the page was in.
    Place(Texts({"Sonata"}, {}, {}, false), TQVMetrix::rmMM);
    const int16_t mm = TextOf(Column(), 1)->GetY(TQVViewStyle::vsComposition);
    // The page is really put into inches first. Working with its measures without minding the unit
    // would then give another position than the one noted in millimetres.
    Score.Page()->SetMetrix(TQVMetrix::rmInches);
    Place(Texts({"Sonata"}, {}, {}, false), TQVMetrix::rmInches);
    EXPECT_EQ(TextOf(Column(), 1)->GetY(TQVViewStyle::vsComposition), mm);
}

// --- at OK ---------------------------------------------------------------------------------------

TEST_F(TitleTextsTest, FinishNewScoreMakesTheLastChanges) {
    for (bool titlePage : {false, true}) {
        SCOPED_TRACE(titlePage ? "title page" : "no title page");
        // Each round needs a fresh piece, since the last round left texts in its parts and
        // renumbered their channels.
        BuildParts(3);
        // Runs backwards because a deleted item leaves the score's list and the ones after it move
        // up. Without this the page mark of the first round would remain, and the second would
        // find two.
        for (int i = Score.GetItemCount() - 1; i >= 0; --i) delete Score.GetItem(i);
        Score.PageFlags().assign(3, 0x01);
        Score.SetPageCount(3);
        // The round before left the page in inches, so the unit must be set back before the 25
        // below is given, which is meant in millimetres.
        Score.Page()->SetMetrix(TQVMetrix::rmMM);
        // The score's page is given another size than A4 on purpose, so the checks below can tell
        // the parts' page from a plain copy of this one.
        Score.Page()->SetPaperSize(TQVPaperSize::Letter);
        Score.Page()->SetDimension(PageDim::LeftMargin, 25);
        Score.Relayout(0, -1, -1);
        // A title page in both rounds, whatever titlePage says, so that all the texts belong to
        // the score, from where the parts get their copies. The loop's value goes only to
        // FinishNewScore and decides the page flag.
        TQVTitleTexts texts = Texts({"Sonata"}, {"J. Smith"}, {"A. Poet"}, true);
        texts.Copyright = {"(c) 2026"};
        Place(texts, TQVMetrix::rmInches);
        // A channel out of order, to show that the parts are numbered anew: part 1 must come out
        // with channel 1.
        Score.GetPiece(0)->GetPart(1)->SetChannel(7);

        FinishNewScore(Host, Score, titlePage, TQVMetrix::rmInches);

        EXPECT_EQ(Score.GetPageCount(), 0);
        TQVPiece& piece = *Score.GetPiece(0);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(piece.GetPart(p)->Channel(), p);
        // The part views' page: the score's page on A4.
        const TQVPage& first = *Score.Page();
        const TQVPage& second = *Score.SecondPage();
        EXPECT_EQ(second.PaperSize(), TQVPaperSize::A4);
        EXPECT_NEAR(second.TenthsMM(PageDim::Width), 2100, 0.01);
        EXPECT_NEAR(second.TenthsMM(PageDim::Height), 2970, 0.01);
        EXPECT_EQ(first.PaperSize(), TQVPaperSize::Letter);
        // The 25 mm set on the score's page above, in tenths. The margins are taken over although
        // the paper size is not.
        EXPECT_NEAR(second.TenthsMM(PageDim::LeftMargin), 250, 0.01);
        EXPECT_NEAR(second.TenthsMM(PageDim::TopMargin), first.TenthsMM(PageDim::TopMargin), 0.01);
        // Every part holds its own copy of each score text.
        for (int p = 0; p < 3; ++p) {
            TQVPart& part = *piece.GetPart(p);
            for (uint8_t kind : {1, 3, 4, 5}) {
                TQVText* original = TextOf(Score, kind);
                TQVText* copy = TextOf(part, kind);
                ASSERT_TRUE(original && copy) << int(kind);
                // The copy must be an object of its own, owned by the part; sharing the score's
                // text would have two owners holding the same one.
                EXPECT_NE(original, copy);
                EXPECT_EQ(copy->Lines, original->Lines);
                EXPECT_EQ(copy->GetY(TQVViewStyle::vsComposition), original->GetY(TQVViewStyle::vsComposition));
                EXPECT_EQ(copy->Owner(), &part);
            }
            EXPECT_EQ(part.SystemLeftOffsets().Get(Window->GetCursorSystemIndex()), 160);
        }
        // One page number for all pages at the right, at the top margin.
        std::vector<TQVPageMark*> marks;
        for (int i = 0; i < Score.GetItemCount(); ++i)
            if (auto* mark = dynamic_cast<TQVPageMark*>(Score.GetItem(i))) marks.push_back(mark);
        ASSERT_EQ(marks.size(), 1u);
        const TQVRecord& mark = marks.front()->Data();
        EXPECT_EQ(mark.U8(PageMarkRec::MarkKind), 0);
        EXPECT_EQ(mark.U16(PageMarkRec::Page), 0);
        // The low two bits of the placement give the side, 3 being the right, and the next two
        // bits must be 0. Together they make 0x03 in the lower half of the byte.
        EXPECT_EQ(mark.U8(PageMarkRec::Placement) & 3, 3);
        EXPECT_EQ((mark.U8(PageMarkRec::Placement) >> 2) & 3, 0);
        EXPECT_EQ(mark.U8(PageMarkRec::FontSize), 12);
        EXPECT_EQ(mark.I16(PageMarkRec::Y), first.GetPixelTopMargin() * 8);
        // The title page flag of page 0 only with a title page.
        EXPECT_EQ(Score.GetPageFlag(0), titlePage ? 0x11 : 0x01);
        EXPECT_EQ(Score.GetPageFlag(1), 0x01);
        EXPECT_EQ(Score.Page()->Metrix(), TQVMetrix::rmInches);
    }
}

TEST_F(TitleTextsTest, TitlePageFlagReplacesBitFourOfPageZero) {
    struct Case {
        uint8_t before;
        bool titlePage;
        uint8_t after;
    };
    // The bit is set with a title page and left alone without one: 0x10 stays 0x10 in the last
    // case and isn't cleared. Bit 0x01 passes through unchanged in every case.
    const Case cases[] = {{0x00, true, 0x10}, {0x01, true, 0x11}, {0x11, true, 0x11},
                          {0x01, false, 0x01}, {0x10, false, 0x10}};
    for (const Case& c : cases) {
        // to_string writes the byte in decimal, so a failure in the case 0x11 is reported under
        // 17.
        SCOPED_TRACE(std::to_string(c.before) + (c.titlePage ? " title page" : ""));
        Score.PageFlags().assign(2, c.before);
        FinishNewScore(Host, Score, c.titlePage, TQVMetrix::rmMM);
        EXPECT_EQ(Score.GetPageFlag(0), c.after);
        EXPECT_EQ(Score.GetPageFlag(1), c.before);
    }
}

// --- pictures ------------------------------------------------------------------------------------

// Draws the laid-out pages of the score into build/pages/setup and answers
// the texts each page shows.
std::vector<std::vector<std::string>> DrawPages(TQVScore& score, TQVWindow& window, const std::string& name) {
    // Each page is drawn twice, once as a picture for the eye and once into a recording canvas for
    // the words. Pages count from 0 in the result and from 1 in the file names.
    const std::string dir = std::string(QV_PAGES_DIR) + "/setup";
    fs::create_directories(dir);
    std::vector<std::vector<std::string>> shown;
    const TQVPage& page = *score.Page();
    for (int i = 0; i < LaidOutPageCount(score); ++i) {
        TQVBitmapCanvas bitmap(page.GetPixelWidth(), page.GetPixelHeight());
        DrawPage(window, i, bitmap, bitmap, 100, 100, 0, 0, 0);
        EXPECT_TRUE(bitmap.SaveToPng(dir + "/" + name + "-" + std::to_string(i + 1) + ".png"));
        TQVRecordingCanvas recorder;
        DrawPage(window, i, recorder, recorder, 100, 100, 0, 0, 0);
        std::vector<std::string> texts;
        // Only these four words are looked for, and a word is added once for each call containing
        // it. A test that asks Shows for another word gets false until the word is added here.
        for (const std::string& call : recorder.Calls())
            for (const char* word : {"Sonata", "Smith", "Poet", "(c) 2026"})
                if (call.find(word) != std::string::npos) texts.push_back(word);
        shown.push_back(texts);
    }
    return shown;
}

// Compares whole entries, so it must be asked for a word just as DrawPages lists it: "Smith" is
// found, "J. Smith" is not.
bool Shows(const std::vector<std::string>& texts, const std::string& word) {
    return std::find(texts.begin(), texts.end(), word) != texts.end();
}

TEST_F(TitleTextsTest, PicturesOfBothPlacements) {
    TQVTitleTexts texts = Texts({"Sonata in D"}, {"J. Smith"}, {"A. Poet"}, false);
    texts.Copyright = {"(c) 2026 J. Smith"};
    Place(texts);
    auto pages = DrawPages(Score, *Window, "titles-above-system");
    ASSERT_GE(pages.size(), 1u);
    for (const char* word : {"Sonata", "Smith", "Poet", "(c) 2026"}) EXPECT_TRUE(Shows(pages[0], word)) << word;

    // The same texts are placed again with only the title page switched on, so the pictures differ
    // by the placement alone.
    texts.TitlePage = true;
    Place(texts);
    pages = DrawPages(Score, *Window, "titles-title-page");
    ASSERT_GE(pages.size(), 2u);
    for (const char* word : {"Sonata", "Smith", "Poet", "(c) 2026"}) EXPECT_TRUE(Shows(pages[0], word)) << word;
    EXPECT_FALSE(Shows(pages[1], "Sonata"));
    EXPECT_TRUE(Shows(pages[1], "(c) 2026"));

    // At OK: the page number joins at the top right of every page.
    FinishNewScore(Host, Score, true, TQVMetrix::rmMM);
    pages = DrawPages(Score, *Window, "titles-finished");
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(Shows(pages[0], "Sonata"));
}

// --- the wizard ------------------------------------------------------------------------------------

// The new-score wizard's Title page as the user fills it: the preview shows
// the texts where they go, and OK leaves them in every part with the page
// number added.
class WizardTitlesTest : public SetupTest {
protected:
    TInstalledServices Services;
    // Gives each text as its kind and first line, so "Sonata" over "in D" becomes "1:Sonata".
    // Sorting makes the comparison independent of the order in which the texts were created.
    template <class Owner> static std::vector<std::string> Kinds(const Owner& owner) {
        std::vector<std::string> found;
        for (int i = 0; i < owner.GetItemCount(); ++i)
            if (auto* text = dynamic_cast<TQVText*>(owner.GetItem(i)))
                found.push_back(std::to_string(text->Data().U8(TextRec::TextKind)) + ":" +
                                (text->Lines.empty() ? std::string() : text->Lines.front()));
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(WizardTitlesTest, TheTitlePageOfTheWizardPlacesThePreviewsTexts) {
    TFNewComposition form(Host, 0);
    form.resize(1100, 720);
    TQVScore& score = form.Preview();
    // Filling the memos is enough: the expectations that follow read the preview with no further
    // call, so every change of text has to reach it at once.
    form.MTitle->setPlainText("Sonata\nin D");
    form.MComposer->setPlainText("J. Smith");
    form.MPoet->setPlainText("A. Poet");
    form.MCopyright->setPlainText("(c) 2026");
    // Asks for the column each time, because loading a template replaces the piece and a reference
    // kept from before would no longer be valid.
    auto column = [&]() -> TQVColumn& { return *score.GetPiece(0)->EnsureColumn(0); };

    // Above the first system, the copyright at the score.
    EXPECT_EQ(Kinds(column()), (Lines{"1:Sonata", "3:J. Smith", "4:A. Poet"}));
    EXPECT_EQ(Kinds(score), (Lines{"5:(c) 2026"}));
    EXPECT_EQ(score.SpacingValue(ScoreRec::LeadingPages), 0);
    EXPECT_EQ(form.PreviewWindow().PagePerHorz, 1);

    // On a leading title page, two pages a row in the preview.
    form.CBTitlePage->setChecked(true);
    EXPECT_TRUE(Kinds(column()).empty());
    EXPECT_EQ(Kinds(score), (Lines{"1:Sonata", "3:J. Smith", "4:A. Poet", "5:(c) 2026"}));
    EXPECT_EQ(score.SpacingValue(ScoreRec::LeadingPages), 1);
    EXPECT_EQ(form.PreviewWindow().PagePerHorz, 2);

    // Clearing a memo takes its text away.
    form.MPoet->clear();
    EXPECT_EQ(Kinds(score), (Lines{"1:Sonata", "3:J. Smith", "5:(c) 2026"}));

    // A template rebuilds the piece; its titles come back over it.
    form.CBTitlePage->setChecked(false);
    ASSERT_TRUE(form.LoadTemplate(QV_PROGRAM_DIR "/Templates/String Quartet.ctf"));
    EXPECT_EQ(Kinds(column()), (Lines{"1:Sonata", "3:J. Smith"}));

    // Pictures of the Title page and of the preview's pages.
    form.CBTitlePage->setChecked(true);
    form.show();
    // The form has to be shown and its waiting events handled before it is grabbed, or the picture
    // could be taken before the widgets are laid out and painted.
    QTest::qWait(10);
    form.Pages->setCurrentIndex(0);
    QCoreApplication::processEvents();
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    EXPECT_TRUE(form.grab().save(dir + "/newcomposition-titles.png"));
    form.hide();

    // By now the title page is on again, so title and composer belong to the score and can be
    // copied into the parts, and the flag of page 0 is due. The poet was cleared earlier and must
    // be missing from every part.
    form.Finish();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    TQVPiece& piece = *score.GetPiece(0);
    ASSERT_GE(piece.GetPartCount(), 1);
    for (int p = 0; p < piece.GetPartCount(); ++p)
        EXPECT_EQ(Kinds(*piece.GetPart(p)), (Lines{"1:Sonata", "3:J. Smith", "5:(c) 2026"})) << p;
    int marks = 0;
    // The comparison adds 1 for a page mark and 0 for any other item. Exactly one mark is
    // expected, since a single one serves all pages.
    for (int i = 0; i < score.GetItemCount(); ++i) marks += score.GetItem(i)->ItemType() == itPageMark;
    EXPECT_EQ(marks, 1);
    // Looks at the title page bit alone, as the other bits of the flag don't matter here.
    EXPECT_EQ(score.GetPageFlag(0) & 0x10, 0x10);
    // Drawn after Finish, when the form is already hidden, so preview window and score must still
    // be usable until the form itself goes.
    const auto pages = DrawPages(score, form.PreviewWindow(), "newcomposition-titles-preview");
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(Shows(pages[0], "Sonata"));
    EXPECT_FALSE(Shows(pages[1], "Sonata"));
}

} // namespace
} // namespace qvtest
