// The header: titles and creators on the first page, the page layout, the
// part list with names, MIDI settings and groups, and the breaks.
#include "musicxmltest.h"

#include <cmath>

#include "layout/measurecanvas.h"
#include "platform/base/units.h"

using namespace qvtest;

namespace {

// A page length in tenths of a millimetre in eighths of a layout unit.
int Fine(double tenths) { return static_cast<int>(qv::Round(tenths * 96 / 254 + 0.0001)) * 8; }

int TitleWidth(const std::string& text, double size, int style = 0) {
    qv::TQVMeasureCanvas canvas;
    canvas.SetFontName("Times New Roman");
    canvas.SetFontSize(8 * size);
    canvas.SetFontStyle(style);
    return canvas.TextWidth(text);
}

const qv::TQVText* TextOf(qv::TQVScore& score, const std::string& line) {
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (const auto* text = dynamic_cast<const qv::TQVText*>(score.GetItem(i)))
            if (!text->Lines.empty() && text->Lines[0] == line) return text;
    return nullptr;
}

const std::string Header = R"(<?xml version="1.0"?><score-partwise version="3.1">
<work><work-number>Op. 12</work-number><work-title>Sonata</work-title></work>
<movement-number>2</movement-number><movement-title>Adagio</movement-title>
<identification><creator type="composer">Clara Schumann</creator><creator type="lyricist">Anon</creator>
<creator type="arranger">Someone Else</creator><rights>Public domain</rights></identification>
<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>
<page-layout><page-height>1697</page-height><page-width>1200</page-width>
<page-margins type="both"><left-margin>80</left-margin><right-margin>60</right-margin><top-margin>100</top-margin>
<bottom-margin>40</bottom-margin></page-margins></page-layout>
<system-layout><system-distance>120</system-distance></system-layout>
<staff-layout><staff-distance>80</staff-distance></staff-layout></defaults>
<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1"/></score-partwise>)";

} // namespace

TEST(MusicXMLHeader, PageLayoutInTheFilesScaling) {
    auto score = ReadText(Header);
    const qv::TQVPage* page = score->Page();
    // Lengths in tenths of the staff space: 7 mm per 40 tenths.
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::Width), 1200 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::Height), 1697 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::LeftMargin), 80 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::RightMargin), 60 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::TopMargin), 100 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::BottomMargin), 40 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(page->TenthsMM(qv::PageDim::Interval), 80 * 70.0 / 40);
    EXPECT_DOUBLE_EQ(score->Settings().Extended(qv::ScoreRec::SystemInterval), 120 * 70 / 40);

    // Without scaling the lengths are tenths of a millimetre.
    auto plain = ReadText(R"(<score-partwise><defaults><page-layout><page-width>2100</page-width></page-layout>
                             </defaults><part-list/></score-partwise>)");
    EXPECT_DOUBLE_EQ(plain->Page()->TenthsMM(qv::PageDim::Width), 2100);
}

TEST(MusicXMLHeader, TitlesAndCreatorsOnTheFirstPage) {
    auto score = ReadText(Header);
    const qv::TQVPage* page = score->Page();
    const int width = Fine(page->TenthsMM(qv::PageDim::Width));
    const int top = Fine(page->TenthsMM(qv::PageDim::TopMargin));
    EXPECT_EQ(score->Composer, "Clara Schumann");
    EXPECT_EQ(score->Poet, "Anon");
    EXPECT_EQ(score->Rights, "Public domain");
    EXPECT_EQ(TextOf(*score, "Someone Else"), nullptr) << "an arranger makes no text";

    // The titles were read before the page size, and are centred on the
    // page as the file sets it.
    const qv::TQVText* title = TextOf(*score, "Sonata");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->FontName, "Times New Roman");
    EXPECT_EQ(title->FontSize(), 16);
    EXPECT_EQ(title->GetX(qv::TQVViewStyle::vsComposition), (width - TitleWidth("Sonata", 16)) / 2);
    EXPECT_EQ(title->GetY(qv::TQVViewStyle::vsComposition), top);
    EXPECT_EQ(title->Data().U16(qv::TextRec::Page), 1) << "on the first page only";
    const qv::TQVText* number = TextOf(*score, "Op. 12");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetY(qv::TQVViewStyle::vsComposition), top + 288);

    const qv::TQVText* composer = TextOf(*score, "Clara Schumann");
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->GetX(qv::TQVViewStyle::vsComposition) + TitleWidth("Clara Schumann", 10),
              Fine(1200 * 70.0 / 40) - Fine(60 * 70.0 / 40));
    const qv::TQVText* lyricist = TextOf(*score, "Anon");
    ASSERT_NE(lyricist, nullptr);
    EXPECT_EQ(lyricist->GetX(qv::TQVViewStyle::vsComposition), Fine(80 * 70.0 / 40));
    // The rights stand at the foot of the page, below the music.
    const qv::TQVText* rights = TextOf(*score, "Public domain");
    ASSERT_NE(rights, nullptr);
    EXPECT_GE(rights->GetY(qv::TQVViewStyle::vsComposition),
              Fine(page->TenthsMM(qv::PageDim::Height)) - Fine(page->TenthsMM(qv::PageDim::BottomMargin)));
    EXPECT_LT(rights->GetY(qv::TQVViewStyle::vsComposition), Fine(page->TenthsMM(qv::PageDim::Height)) - 80);
    EXPECT_EQ(rights->Data().U8(qv::TextRec::TextKind), 5);

    // The movement number follows its title: "Adagio 2".
    const qv::TQVText* movement = TextOf(*score, "Adagio");
    const qv::TQVText* movementNumber = TextOf(*score, "2");
    ASSERT_NE(movement, nullptr);
    ASSERT_NE(movementNumber, nullptr);
    EXPECT_LT(movement->GetX(qv::TQVViewStyle::vsComposition), movementNumber->GetX(qv::TQVViewStyle::vsComposition));
}

// Several texts of one place (two rights, two composers, two lyricists)
// stand one below another, the rights as one block at the page's foot.
TEST(MusicXMLHeader, TextsOfOnePlaceDoNotCoverEachOther) {
    auto score = ReadText(R"(<?xml version="1.0"?><score-partwise version="3.1">
<work><work-title>Sonata</work-title></work><identification>
<creator type="composer">Clara Schumann</creator><creator type="composer">Robert Schumann</creator>
<creator type="lyricist">Anon</creator><creator type="poet">Goethe</creator>
<rights>Copyright 1850</rights><rights>Released To The Public Domain.</rights></identification>
<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list><part id="P1"/></score-partwise>)");
    const qv::TQVPage* page = score->Page();
    const int height = Fine(page->TenthsMM(qv::PageDim::Height));
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
             {"Clara Schumann", "Robert Schumann"}, {"Anon", "Goethe"},
             {"Copyright 1850", "Released To The Public Domain."}}) {
        SCOPED_TRACE(first);
        const qv::TQVText* a = TextOf(*score, first);
        const qv::TQVText* b = TextOf(*score, second);
        ASSERT_TRUE(a && b);
        // The second below the first by at least a line of 10 points.
        EXPECT_GE(b->GetY(qv::TQVViewStyle::vsComposition) - a->GetY(qv::TQVViewStyle::vsComposition), 8 * 10);
    }
    // The rights end on the page, below the music's bottom margin line.
    const qv::TQVText* last = TextOf(*score, "Released To The Public Domain.");
    EXPECT_GE(TextOf(*score, "Copyright 1850")->GetY(qv::TQVViewStyle::vsComposition),
              height - Fine(page->TenthsMM(qv::PageDim::BottomMargin)));
    EXPECT_LE(last->GetY(qv::TQVViewStyle::vsComposition) + 8 * 10, height);
}

TEST(MusicXMLHeader, PartListNamesChannelsAndPrograms) {
    auto score = ReadText(R"(<score-partwise><part-list>
<score-part id="Flute"><part-name>Flute</part-name><part-abbreviation>Fl.</part-abbreviation>
  <midi-instrument id="i1"><midi-channel>3</midi-channel><midi-program>74</midi-program></midi-instrument></score-part>
<score-part id="Drums"><part-name>Drum set</part-name><score-instrument id="i2"><instrument-name>Snare Drum</instrument-name>
  </score-instrument><midi-instrument id="i2"><midi-channel>10</midi-channel><midi-program>abc</midi-program>
  </midi-instrument></score-part>
</part-list><part id="drums"/><part id="Flute"/></score-partwise>)");
    ASSERT_EQ(Piece(*score)->GetPartCount(), 2);
    const qv::TQVPart* flute = Part(*score, 0);
    EXPECT_EQ(flute->Name(), "Flute");
    EXPECT_EQ(flute->Abbreviation(), "Fl.");
    EXPECT_EQ(flute->Channel(), 2);
    EXPECT_EQ(flute->Timbre(), 73);
    const qv::TQVPart* drums = Part(*score, 1);
    EXPECT_EQ(drums->Name(), "Drum set") << "the instrument's name does not rename the part";
    EXPECT_EQ(drums->Channel(), 9);
    EXPECT_EQ(drums->Timbre(), 0) << "a program that is no number reads as 1";
}

TEST(MusicXMLHeader, PartsAreChosenByTheirIds) {
    // Ids compare without regard to case; an unknown id takes the first part.
    auto score = ReadText(R"(<score-partwise><part-list>
<score-part id="P1"><part-name>A</part-name></score-part><score-part id="P2"><part-name>B</part-name></score-part>
</part-list>
<part id="p2"><measure number="1"><attributes><divisions>1</divisions></attributes><note><pitch><step>D</step>
<octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part>
<part id="P9"><measure number="1"><note><pitch><step>E</step><octave>4</octave></pitch><duration>4</duration>
<type>whole</type></note></measure></part></score-partwise>)");
    ASSERT_EQ(Part(*score, 1)->GetMeasureCount(), 1);
    EXPECT_EQ(Step(Notes(Measure(*score, 1, 0))[0]), 1);
    ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 1);
    EXPECT_EQ(Step(Notes(Measure(*score, 0, 0))[0]), 2);

    // Of two parts with one id (in any case) the first is taken; an id the
    // part list gave again replaces the part's first one.
    score = ReadText(R"(<score-partwise><part-list>
<score-part id="A"/><score-part id="a"/><score-part id="B"><id>C</id></score-part></part-list>
<part id="a"><measure number="1"><attributes><divisions>1</divisions></attributes><note><pitch><step>D</step>
<octave>4</octave></pitch><duration>4</duration></note></measure></part>
<part id="c"><measure number="1"><note><pitch><step>E</step><octave>4</octave></pitch><duration>4</duration>
</note></measure></part>
<part id="B"><measure number="1"><note><pitch><step>F</step><octave>4</octave></pitch><duration>4</duration>
</note></measure></part></score-partwise>)");
    EXPECT_EQ(Part(*score, 1)->GetMeasureCount(), 0);
    ASSERT_EQ(Part(*score, 2)->GetMeasureCount(), 1);
    EXPECT_EQ(Step(Notes(Measure(*score, 2, 0))[0]), 2);
    ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 2);
    EXPECT_EQ(Step(Notes(Measure(*score, 0, 0))[0]), 1);
    EXPECT_EQ(Step(Notes(Measure(*score, 0, 1))[0]), 3);
}

TEST(MusicXMLHeader, ThousandsOfPartsAreEachFoundByTheirId) {
    // The parts in the reverse order of the part list: each lands in its
    // own part, told by its pitch and its number of measures.
    constexpr int parts = 2000;
    std::string xml = "<score-partwise><part-list>";
    for (int p = 0; p < parts; ++p) xml += "<score-part id=\"P" + std::to_string(p) + "\"/>";
    xml += "</part-list>";
    for (int p = parts - 1; p >= 0; --p) {
        xml += "<part id=\"p" + std::to_string(p) + "\">";
        for (int m = 0; m <= p / 56 % 3; ++m)
            xml += "<measure><attributes><divisions>1</divisions></attributes><note><pitch><step>" +
                   std::string(1, "CDEFGAB"[p % 7]) + "</step><octave>" + std::to_string(p / 7 % 8 + 1) +
                   "</octave></pitch><duration>4</duration></note></measure>";
        xml += "</part>";
    }
    auto score = ReadText(xml + "</score-partwise>");
    ASSERT_EQ(Piece(*score)->GetPartCount(), parts);
    for (int p = 0; p < parts; ++p) {
        ASSERT_EQ(Part(*score, p)->GetMeasureCount(), p / 56 % 3 + 1) << p;
        const auto notes = Notes(Measure(*score, p, 0));
        ASSERT_EQ(notes.size(), 1u) << p;
        EXPECT_EQ(Step(notes[0]), p % 7) << p;
        EXPECT_EQ(Octave(notes[0]), p / 7 % 8 + 2) << p; // the model counts octaves from one lower
    }
}

TEST(MusicXMLHeader, PartGroupsMakeBracesAndBrackets) {
    // Attributes in either order; the group's symbol gives the accolade's
    // kind (0 brace, 1 bracket, 2 square bracket, also for a line) in the
    // measure of its first part, which counts the further parts.
    auto score = ReadText(R"(<score-partwise><part-list>
<part-group type="start" number="1"><group-symbol>bracket</group-symbol></part-group>
<score-part id="P1"><part-name>Oboe</part-name></score-part>
<part-group number="2" type="start"><group-symbol>brace</group-symbol></part-group>
<score-part id="P2"><part-name>Horn 1</part-name></score-part>
<score-part id="P3"><part-name>Horn 2</part-name></score-part>
<part-group type="stop" number="2"/><part-group number="1" type="stop"/>
<part-group type="start" number="1"><group-symbol>line</group-symbol></part-group>
<score-part id="P4"><part-name>Viola</part-name></score-part>
<part-group type="stop" number="1"/><part-group type="start" number="1"><group-symbol>square</group-symbol>
</part-group><score-part id="P5"><part-name>Piano</part-name></score-part>
<score-part id="P6"><part-name>Cello</part-name></score-part><part-group type="stop" number="1"/>
<part-group type="start" number="1"><group-symbol>none</group-symbol></part-group>
<score-part id="P7"><part-name>Bass</part-name></score-part><part-group type="stop" number="1"/></part-list>
<part id="P5"><measure number="1"><attributes><divisions>1</divisions><staves>2</staves></attributes></measure></part>
</score-partwise>)");
    auto marks = [&](int part) {
        std::vector<std::pair<int, int>> found; // kind, further parts
        for (const auto* mark : ItemsOf<qv::TQVMark>(Measure(*score, part, 0), qv::itAccolade))
            found.emplace_back(mark->Value(), mark->ValueWord());
        return found;
    };
    using Marks = std::vector<std::pair<int, int>>;
    EXPECT_EQ(marks(0), (Marks{{1, 2}}));
    EXPECT_EQ(marks(1), (Marks{{0, 1}}));
    EXPECT_TRUE(marks(2).empty());
    EXPECT_EQ(marks(3), (Marks{{2, 0}}));
    // A part of two staves keeps its brace, next to its staves.
    EXPECT_EQ(marks(4), (Marks{{0, 0}, {2, 1}}));
    EXPECT_TRUE(marks(6).empty());
}

TEST(MusicXMLHeader, DisplayTextsLabelThePart) {
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole")),
                                  R"(<score-part id="P1"><part-name>Clarinet</part-name>
<part-name-display><display-text>Clarinet in B</display-text></part-name-display>
<part-abbreviation-display><display-text>Cl.</display-text></part-abbreviation-display></score-part>)"));
    const qv::TQVMeasure* first = Measure(*score, 0, 0);
    ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 1) << "the labels' measure is the first measure";
    const auto labels = ItemsOf<qv::TQVLyric>(first, qv::itPartName);
    ASSERT_EQ(labels.size(), 2u);
    const qv::TQVLyric* full = labels[0]->Lines[0] == "Cl." ? labels[1] : labels[0];
    const qv::TQVLyric* shortName = full == labels[0] ? labels[1] : labels[0];
    EXPECT_EQ(full->Lines, std::vector<std::string>{"Clarinet in B"});
    EXPECT_EQ(full->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, 0);
    EXPECT_EQ(shortName->Lines, std::vector<std::string>{"Cl."});
    EXPECT_EQ(shortName->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1, 1) << "the short name";
    EXPECT_EQ(Notes(first).size(), 1u);
}

TEST(MusicXMLHeader, BreaksAndTheSystemsOfPrintedDistances) {
    // A break in the first measure does nothing; the system distance of a
    // later system goes to that system's first staff row, as the part it
    // adds to the system interval the layout keeps there (in eighths). The
    // staff distance of a system's first staff has no staff above it.
    auto score = ReadText(OnePart(
        FirstMeasure("<print new-system=\"yes\"/>" + RestXml(4, "whole")) +
        MeasureXml(2, "<print new-system=\"yes\"/>" + RestXml(4, "whole")) +
        MeasureXml(3, "<print new-page=\"yes\"><system-layout><system-distance>500</system-distance>"
                      "</system-layout><staff-layout number=\"1\"><staff-distance>50</staff-distance>"
                      "</staff-layout></print>" +
                          RestXml(4, "whole"))));
    const qv::TQVPiece* piece = Piece(*score);
    EXPECT_EQ(piece->GetColumn(0)->Data().U8(qv::ColumnRec::SystemBreak), qv::SystemBreakKind::WhereItFits);
    EXPECT_EQ(piece->GetColumn(1)->Data().I16(qv::ColumnRec::PageBreak), 1);
    EXPECT_EQ(piece->GetColumn(1)->Data().U8(qv::ColumnRec::SystemBreak), qv::SystemBreakKind::PageWhereItFits);
    EXPECT_EQ(piece->GetColumn(2)->Data().U8(qv::ColumnRec::SystemBreak), 0);
    // Systems 0, 1 and 2 of one staff: the distance is row 2's.
    double interval = score->Settings().Extended(qv::ScoreRec::SystemInterval);
    if (interval == 0) interval = score->Page()->TenthsMM(qv::PageDim::Interval);
    EXPECT_EQ(Piece(*score)->RowOffsets().Get(2), static_cast<int>(std::lround((500 - interval) * 8 * 96 / 254)));
}

namespace {

// A document with a header, a page of 1200 by 1600 tenths (7 mm per 40
// tenths) and the given credits.
std::string WithCredits(const std::string& credits, const std::string& header = "") {
    return R"(<?xml version="1.0"?><score-partwise version="3.1">)" + header +
           R"(<defaults><scaling><millimeters>7</millimeters><tenths>40</tenths></scaling>
<page-layout><page-height>1600</page-height><page-width>1200</page-width>
<page-margins type="both"><left-margin>80</left-margin><right-margin>80</right-margin><top-margin>80</top-margin>
<bottom-margin>80</bottom-margin></page-margins></page-layout></defaults>)" +
           credits + R"(<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1"/></score-partwise>)";
}

// Tenths of the file's page in fine units.
int FileFine(double tenths) { return Fine(tenths * 70.0 / 40); }

int TitleHeight(double size, int style = 0) {
    qv::TQVMeasureCanvas canvas;
    canvas.SetFontName("Times New Roman");
    canvas.SetFontSize(8 * size);
    canvas.SetFontStyle(style);
    return canvas.TextHeight();
}

int Count(qv::TQVScore& score, const std::string& line) {
    int count = 0;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (const auto* text = dynamic_cast<const qv::TQVText*>(score.GetItem(i)))
            for (const std::string& l : text->Lines) count += l == line;
    return count;
}

} // namespace

TEST(MusicXMLHeader, CreditWordsAreTitleTextsAtTheirPlace) {
    struct TCase {
        std::string Attributes;
        std::string Words;
        int X;      // the text's left edge, fine units
        int Y;      // its top
        double Size;
        int Style;
    };
    const int pageHeight = FileFine(1600);
    const TCase cases[] = {
        // Centred about the page's middle, its top at the given height.
        {R"(default-x="600" default-y="1520" justify="center" valign="top" font-size="24" font-weight="bold")",
         "Sonata in F", FileFine(600) - TitleWidth("Sonata in F", 24, 1) / 2, pageHeight - FileFine(1520), 24, 1},
        // Right-justified at the right margin, standing on the given height.
        {R"(default-x="1120" default-y="1400" justify="right" font-size="12")", "G. P. Telemann",
         FileFine(1120) - TitleWidth("G. P. Telemann", 12), pageHeight - FileFine(1400) - TitleHeight(12), 12, 0},
        // Left-justified (halign alone gives it), italic, middle.
        {R"(default-x="80" default-y="1400" halign="left" valign="middle" font-style="italic")", "Andante",
         FileFine(80), pageHeight - FileFine(1400) - TitleHeight(12, 2) / 2, 12, 2},
        // Centred about a point so far left that it would start off the page:
        // it starts at the page's edge.
        {R"(default-x="20" default-y="1500" justify="center" valign="top" font-size="30")",
         "A very long title of a sonata", 0, pageHeight - FileFine(1500), 30, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Words);
        auto score = ReadText(WithCredits("<credit page=\"1\"><credit-words " + c.Attributes + ">" + c.Words +
                                          "</credit-words></credit>"));
        const qv::TQVText* text = TextOf(*score, c.Words);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->FontSize(), c.Size);
        EXPECT_EQ(text->Data().U8(qv::TextRec::FontStyle), c.Style);
        EXPECT_EQ(text->Data().U16(qv::TextRec::Page), 1);
        EXPECT_EQ(text->GetX(qv::TQVViewStyle::vsComposition), c.X);
        EXPECT_EQ(text->GetY(qv::TQVViewStyle::vsComposition), c.Y);
    }

    // The credit's type is the text's kind, its page the text's page; words
    // without a place of their own continue the line before them.
    auto score = ReadText(WithCredits(
        R"(<credit page="2"><credit-type>composer</credit-type><credit-words default-x="1120" default-y="1400"
           justify="right">J. S.</credit-words><credit-words>Bach</credit-words></credit>
           <credit><credit-type>rights</credit-type><credit-words default-x="600" default-y="40" justify="center">
           (c) 2024</credit-words></credit>)"));
    const qv::TQVText* composer = TextOf(*score, "J. S. Bach");
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->Data().U8(qv::TextRec::TextKind), 3);
    EXPECT_EQ(composer->Data().U16(qv::TextRec::Page), 2);
    const qv::TQVText* rights = TextOf(*score, "(c) 2024");
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->Data().U8(qv::TextRec::TextKind), 5);
    EXPECT_EQ(rights->Data().U16(qv::TextRec::Page), 1);
}

TEST(MusicXMLHeader, ATitleIsShownOnce) {
    const std::string header = R"(<work><work-title>Sonata in F</work-title></work>
<movement-title>Sonata in F</movement-title><movement-number>2</movement-number>
<identification><creator type="composer">Telemann</creator><creator type="lyricist">Anon</creator></identification>)";
    // The credits give the title (with more words) and the composer (spelt
    // otherwise): the header's texts of them go, the others stay.
    auto score = ReadText(WithCredits(
        R"(<credit><credit-words default-x="600" default-y="1520" justify="center" valign="top">Sonata in F major
           </credit-words></credit>
           <credit><credit-type>composer</credit-type><credit-words default-x="1120" default-y="1400" justify="right">
           Georg Philipp Telemann</credit-words></credit>)",
        header));
    EXPECT_EQ(Count(*score, "Sonata in F"), 0);
    EXPECT_EQ(Count(*score, "Sonata in F major"), 1);
    EXPECT_EQ(Count(*score, "Telemann"), 0);
    EXPECT_EQ(Count(*score, "Georg Philipp Telemann"), 1);
    EXPECT_EQ(Count(*score, "Anon"), 1);
    EXPECT_EQ(Count(*score, "2"), 1);
    EXPECT_EQ(score->Composer, "Telemann") << "the score's composer is the header's";

    // Without credits the header's texts show the title (once, though the
    // work and the movement give it) and the creators.
    auto plain = ReadText(WithCredits("", header));
    EXPECT_EQ(Count(*plain, "Sonata in F"), 1);
    EXPECT_EQ(Count(*plain, "Telemann"), 1);
    EXPECT_EQ(Count(*plain, "Anon"), 1);
    // A credit on a later page leaves the first page's titles.
    auto later = ReadText(WithCredits(R"(<credit page="2"><credit-type>title</credit-type>
        <credit-words default-x="600" default-y="1520">Sonata in F</credit-words></credit>)", header));
    EXPECT_EQ(Count(*later, "Sonata in F"), 2) << "the first page's title, and the credit's on the second";
}

TEST(MusicXMLHeader, PartNamesLabelTheStartsOfTheSystems) {
    struct TCase {
        std::string ScorePart;
        std::vector<std::string> Full;  // the lines of the first system's label
        std::vector<std::string> Short; // of the later systems' label
    };
    const TCase cases[] = {
        {"<part-name>Flute</part-name>", {"Flute"}, {}},
        {"<part-name>Flute</part-name><part-abbreviation>Fl.</part-abbreviation>", {"Flute"}, {"Fl."}},
        {R"(<part-name print-object="no">MusicXML Part</part-name><part-abbreviation>Fl.</part-abbreviation>)",
         {},
         {"Fl."}},
        {R"(<part-name>Fl</part-name><part-abbreviation print-object="no">Fl.</part-abbreviation>)", {"Fl"}, {}},
        {"<part-name></part-name>", {}, {}},
        {R"(<part-name>Part name</part-name><part-name-display><display-text>Overridden Part Name</display-text>
           </part-name-display><part-abbreviation>abbrv.</part-abbreviation><part-abbreviation-display>
           <display-text>Overr.</display-text><display-text>abbrv.</display-text></part-abbreviation-display>)",
         {"Overridden Part Name"},
         {"Overr.abbrv."}},
        {"<part-name>Horn in F&#13;1 and 2</part-name>", {"Horn in F", "1 and 2"}, {}},
        // Line breaks as the file's own line ends, as references of line
        // feeds, and as both (a return written before each line end).
        {"<part-name>1\n2</part-name><part-abbreviation>a\r\nb</part-abbreviation>", {"1", "2"}, {"a", "b"}},
        {"<part-name>Horn in F&#10;1 and 2</part-name>", {"Horn in F", "1 and 2"}, {}},
        {"<part-name>Long&#xd;\n  Staff&#xd;\n  Name</part-name>", {"Long", "Staff", "Name"}, {}},
        {"<part-name>Flute</part-name><score-instrument id=\"I1\"><instrument-name>Piccolo</instrument-name>"
         "</score-instrument>",
         {"Flute"},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ScorePart);
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C5", 4, "whole")),
                                      "<score-part id=\"P1\">" + c.ScorePart + "</score-part>"));
        const qv::TQVMeasure* first = Measure(*score, 0, 0);
        ASSERT_EQ(Part(*score, 0)->GetMeasureCount(), 1);
        std::vector<std::string> full, shortName;
        for (const qv::TQVLyric* label : ItemsOf<qv::TQVLyric>(first, qv::itPartName)) {
            const bool everySystem = (label->GetViewFlags(qv::TQVViewStyle::vsComposition) & 1) != 0;
            EXPECT_TRUE((everySystem ? shortName : full).empty()) << "one label of each";
            (everySystem ? shortName : full) = label->Lines;
        }
        EXPECT_EQ(full, c.Full);
        EXPECT_EQ(shortName, c.Short);
        EXPECT_EQ(Notes(first).size(), 1u);
    }
}
