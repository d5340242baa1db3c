// The document as a whole: what is refused with which error, the XML that
// reads right (declarations, quotes, entities, encodings), and values that
// ask for more than the model holds.
#include "musicxmltest.h"

#include "interchange/musicxml/musicxmlreader.h"
#include "interchange/musicxml/xmltags.h"

#include <fstream>
#include <functional>
#include <iterator>

using namespace qvtest;

namespace {

// Gives the message of the EQVError that reading the text ends with, or an empty string when the
// read succeeds; the score itself is dropped. An exception of another type is not caught here and
// fails the calling test, so a returned message also shows that the refusal came as an EQVError.
std::string ErrorOf(const std::string& text) {
    try {
        ReadText(text);
    } catch (const qv::EQVError& error) {
        return error.Message();
    }
    return "";
}

} // namespace

TEST(MusicXMLDocument, RefusesWhatIsNotAPartwiseScore) {
    struct TCase {
        const char* Name;
        std::string Text;
    };
    // The bytes case passes its length because the literal holds zero bytes: built from the
    // pointer alone, the string would end at the first zero and hold 5 bytes instead of 8. The
    // four texts are wrong in different ways, yet one and the same message is expected for them.
    const TCase cases[] = {
        {"timewise", R"(<?xml version="1.0"?><score-timewise><part-list/><measure number="1"/></score-timewise>)"},
        {"another document", R"(<html><body>notes</body></html>)"},
        {"no document", ""},
        {"bytes", std::string("PK\x03\x04\x14\x00\x06\x00", 8)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf(c.Text), "This is not MusicXML file!");
    }
    // The piece the reader added stays, without music.
    auto score = NewScore();
    // The text is well-formed XML with the wrong root, so the load fails on the kind of document
    // and not on damage. The test keeps the score itself, since ErrorOf drops its score and what a
    // refusal leaves behind could not be looked at.
    qv::TQVMemoryStream stream(std::vector<uint8_t>{'<', 'a', '/', '>'});
    score->BeginUpdate();
    // EXPECT_THROW swallows the exception, so the EndUpdate that matches the BeginUpdate above is
    // still reached.
    EXPECT_THROW(score->LoadFromMusicXML(stream), qv::EQVError);
    score->EndUpdate();
    // An ASSERT, because the loops below go through this piece. LoadFromMusicXML called directly
    // leaves one piece, while the refused measures further down, read through ReadInto, leave
    // none.
    ASSERT_EQ(score->GetPieceCount(), 1);
    for (int p = 0; p < Piece(*score)->GetPartCount(); ++p)
        for (int m = 0; m < Part(*score, p)->GetMeasureCount(); ++m) EXPECT_TRUE(Notes(Measure(*score, p, m)).empty());
}

TEST(MusicXMLDocument, DamagedXMLIsRefusedWithItsPlace) {
    // The first 300 characters end inside the document, so its elements stay open. The document
    // has to be longer than that: substr hands back a shorter text whole, the read would then
    // succeed and ErrorOf would give an empty string.
    const std::string error = ErrorOf(OnePart(FirstMeasure(NoteXml("C4", 4, "whole"))).substr(0, 300));
    // A search backwards from position 0 can match only at the start, so this tests the prefix.
    // What follows it is left open, except that the next line wants a byte position named.
    EXPECT_EQ(error.rfind("The MusicXML file is damaged: ", 0), 0u) << error;
    EXPECT_NE(error.find("at byte"), std::string::npos);
}

// What the byte-level tokenizer of the first readers misread: a missing or
// preceded XML declaration, single quotes, entities and character
// references, UTF-8 text.
TEST(MusicXMLDocument, ReadsWellFormedXMLAsWritten) {
    // The text mixes the ways a character can be written: &#8211; is the dash whose UTF-8 bytes
    // are E2 80 93, &#xfb; is the letter with the bytes C3 BB, and the accented letters of the
    // title stand in the text directly. The comment holds a bare > to show that it does not end
    // there.
    const std::string body = R"(<score-partwise version='3.1'><work><work-title>Rock &amp; Roll &#8211; l&apos;été</work-title></work>
<part-list><score-part id='P1'><part-name>Fl&#xfb;te&#xd;Piccolo
</part-name></score-part></part-list><!-- a comment > with a bracket -->
<part id='P1'><measure number='1'><attributes><divisions>1</divisions></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>)";
    struct TCase {
        const char* Name;
        std::string Text;
    };
    // One body stands under four different openings, so a single set of expectations serves them
    // and a failure points at the opening alone.
    const TCase cases[] = {
        {"with declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body},
        {"without declaration", body},
        {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"document type", "<?xml version=\"1.0\"?><!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 "
                          "Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">" + body},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(c.Text);
        ASSERT_EQ(Piece(*score)->GetPartCount(), 1);
        // A carriage return written as a reference is the name's line break;
        // the line end of the file is not.
        EXPECT_EQ(Part(*score, 0)->Name(), "Fl\xC3\xBBte\r\nPiccolo");
        ASSERT_EQ(Notes(Measure(*score, 0, 0)).size(), 1u);
        // The title is expected as the first item of the score. The cast gives null for an item of
        // another class, hence the ASSERT before its lines are read.
        const auto* title = dynamic_cast<const qv::TQVText*>(score->GetItem(0));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->Lines, std::vector<std::string>{"Rock & Roll \xE2\x80\x93 l'\xC3\xA9t\xC3\xA9"});
    }
}

TEST(MusicXMLDocument, ReadsOtherEncodings) {
    // The single byte FB is a letter in ISO-8859-1 but no valid UTF-8 by itself, so the name comes
    // out right only if the declared encoding is used. A hex escape takes in every hex digit that
    // follows it, so the letter after \xFB must lie outside a to f.
    const std::string body = "<score-partwise><part-list><score-part id=\"P1\"><part-name>Fl\xFBte</part-name>"
                             "</score-part></part-list><part id=\"P1\"/></score-partwise>";
    auto latin = ReadText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body);
    EXPECT_EQ(Part(*latin, 0)->Name(), "Fl\xC3\xBBte");
    // UTF-16 with its byte-order mark.
    const std::string utf8 = "<score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name></score-part>"
                             "</part-list></score-partwise>";
    // FF FE marks little-endian UTF-16. Each character then gets a zero byte behind it, so A
    // becomes 41 00; this is right only for ASCII, which the text above must therefore stay.
    // Without an XML declaration the mark alone tells the encoding.
    std::string utf16 = "\xFF\xFE";
    for (char c : utf8) {
        utf16 += c;
        utf16 += '\0';
    }
    auto wide = ReadText(utf16);
    EXPECT_EQ(Part(*wide, 0)->Name(), "A");
}

TEST(MusicXMLDocument, DeepNestingDoesNotExhaustTheStack) {
    std::string deep;
    // The two loops make 200,000 levels in about 1.4 million characters. Code that calls itself
    // once per level would need as many stack frames at once. The elements stand in the measure
    // behind its note, so the count at the end also shows that the note outlives what follows it.
    for (int i = 0; i < 200000; ++i) deep += "<x>";
    for (int i = 0; i < 200000; ++i) deep += "</x>";
    auto score = ReadText(OnePart(FirstMeasure(NoteXml("C4", 4, "whole") + deep)));
    EXPECT_EQ(Notes(Measure(*score, 0, 0)).size(), 1u);
}

// Counts, durations and positions a file can state beyond what the model
// holds are kept within it; nothing divides by zero.
TEST(MusicXMLDocument, ValuesAreKeptWithinWhatTheModelHolds) {
    struct TCase {
        const char* Name;
        std::string Text;
        // Runs on the score once the text has been read without an exception. An ASSERT inside
        // such a function leaves only that function, so the remaining cases still run.
        std::function<void(qv::TQVScore&)> Check;
    };
    // Lengths are in ticks, 128 to a quarter, so the quarter under divisions of 0 must still be
    // 128. A staff number makes staves too: a note on staff 99 gives 16, the same limit as a
    // stated count of 1000. A scaling of 0 tenths gives no usable factor, and the page width of
    // 2100 is expected unchanged.
    const TCase cases[] = {
        {"divisions 0",
         OnePart(MeasureXml(1, "<attributes><divisions>0</divisions></attributes>" +
                                   NoteXml("C4", 1, "quarter"))),
         [](qv::TQVScore& s) { EXPECT_EQ(Notes(Measure(s, 0, 0))[0]->Length(), 128); }},
        {"beat-type 0",
         OnePart(FirstMeasure("", "", "<time><beats>3</beats><beat-type>0</beat-type></time>")),
         [](qv::TQVScore& s) {
             // A time signature belongs to the column of the piece and not to one part's measure,
             // so it is looked for there.
             const auto marks = ItemsOf<qv::TQVMark>(Piece(s)->GetColumn(0), qv::itTimeSignature);
             ASSERT_EQ(marks.size(), 1u);
             // The high byte is the 3 beats as written; the low byte is 1 where the file states a
             // beat type of 0.
             EXPECT_EQ(marks[0]->ValueWord(), 0x0301);
         }},
        {"staves 1000", OnePart(FirstMeasure("", "<staves>1000</staves>")),
         [](qv::TQVScore& s) { EXPECT_EQ(Part(s, 0)->GetStaffCount(), 16); }},
        {"staff 99", OnePart(FirstMeasure(NoteXml("C4", 4, "whole", "<staff>99</staff>"))),
         [](qv::TQVScore& s) { EXPECT_EQ(Part(s, 0)->GetStaffCount(), 16); }},
        {"actual-notes 100000",
         OnePart(FirstMeasure(NoteXml("C4", 1, "quarter",
                                      "<time-modification><actual-notes>100000</actual-notes><normal-notes>2"
                                      "</normal-notes></time-modification>"))),
         [](qv::TQVScore& s) {
             const auto tuplets = ItemsOf<qv::TQVMark>(Measure(s, 0, 0), qv::itTuplet);
             ASSERT_EQ(tuplets.size(), 1u);
             // The 100,000 notes are held to 255, the largest value of a byte, and the list of
             // slots must have been made for that kept number and not for the stated one.
             EXPECT_EQ(tuplets[0]->Value(), 255);
             EXPECT_EQ(tuplets[0]->Slots().size(), 255u);
         }},
        {"frame-strings 1000",
         OnePart(FirstMeasure(
             "<harmony><root><root-step>C</root-step></root><kind>major</kind><frame>"
             "<frame-strings>1000</frame-strings><frame-frets>500</frame-frets></frame></harmony>")),
         [](qv::TQVScore& s) {
             const auto frames = ItemsOf<qv::TQVFrame>(Measure(s, 0, 0), 36);
             ASSERT_EQ(frames.size(), 1u);
             // The file asks for 1000 strings and 500 frets; 12 and 24 are what the frame keeps.
             EXPECT_EQ(frames[0]->StringCount(), 12);
             EXPECT_EQ(frames[0]->FretRowCount(), 24);
         }},
        {"multiple-rest of 2^31 - 1",
         OnePart(FirstMeasure(RestXml(4, "whole"), "<measure-style><multiple-rest>2147483647</multiple-rest>"
                                                   "</measure-style>") +
                 MeasureXml(2, RestXml(4, "whole"))),
         [](qv::TQVScore& s) {
             // The stated count is the largest 32-bit int, so adding even 1 to it would overflow.
             // The rest reaches over the second measure of the document, which is taken into it:
             // one measure is left in the part.
             EXPECT_EQ(Part(s, 0)->GetMeasureCount(), 1);
             EXPECT_EQ(ItemsOf<qv::TQVMark>(Piece(s)->GetColumn(0), qv::itMultiRest)[0]->ValueWord(), 0xFFFF);
         }},
        {"staff-tuning lines outside the table",
         OnePart(FirstMeasure("", "<staff-details><staff-tuning line=\"99\"><tuning-step>D</tuning-step>"
                                  "<tuning-octave>3</tuning-octave></staff-tuning><staff-tuning line=\"0\">"
                                  "<tuning-step>D</tuning-step></staff-tuning></staff-details>")),
         [](qv::TQVScore& s) {
             const qv::TQVStaff* staff = Part(s, 0)->GetStaff(0);
             const std::vector<int> standard = {40, 45, 50, 55, 59, 64};
             for (int i = 0; i < qv::TuningSize; ++i)
                 EXPECT_EQ(staff->GetStringTuning(i), i < 6 ? standard[i] : 0);
         }},
        {"octaves beyond 0 to 9",
         OnePart(FirstMeasure(NoteXml("C20", 1, "quarter") + NoteXml("C-5", 1, "quarter"))),
         [](qv::TQVScore& s) {
             const auto notes = Notes(Measure(s, 0, 0));
             // The octave goes to the nearer end of the range: 20 becomes 9 and -5 becomes 0.
             EXPECT_EQ(Octave(notes[0]), 9);
             EXPECT_EQ(Octave(notes[1]), 0);
         }},
        {"string 0 and fret -1",
         OnePart(FirstMeasure(NoteXml("C4", 4, "whole",
                                      "<notations><technical><string>0</string><fret>-1</fret>"
                                      "</technical></notations>"))),
         [](qv::TQVScore& s) {
             const qv::TQVNote* note = Notes(Measure(s, 0, 0))[0];
             // Both values sit in unsigned bytes, where a fret of -1 stored as it is would read
             // back as 255.
             EXPECT_EQ(note->Data().U8(qv::NoteRec::TabString), 0);
             EXPECT_EQ(note->Data().U8(qv::NoteRec::TabFret), 0);
         }},
        {"a duration beyond a measure's ticks",
         OnePart(FirstMeasure(
             "<note><pitch><step>C</step><octave>4</octave></pitch><duration>999999999</duration>"
             "</note>")),
         [](qv::TQVScore& s) {
             // The note starts at tick 0, so it is kept and only its length is cut to 65535, the
             // most that 16 bits hold. A further note behind it would start past that limit and is
             // refused in a later test.
             const auto notes = Notes(Measure(s, 0, 0));
             ASSERT_EQ(notes.size(), 1u);
             EXPECT_EQ(notes[0]->Length(), 65535);
         }},
        {"scaling with 0 tenths",
         R"(<score-partwise><defaults><scaling><millimeters>7</millimeters><tenths>0</tenths></scaling>
            <page-layout><page-width>2100</page-width></page-layout></defaults><part-list/></score-partwise>)",
         [](qv::TQVScore& s) { EXPECT_EQ(s.Page()->TenthsMM(qv::PageDim::Width), 2100); }},
        {"page sizes beyond any paper",
         R"(<score-partwise><defaults><page-layout><page-width>1e300</page-width><page-height>-5</page-height>
            </page-layout></defaults><part-list/></score-partwise>)",
         [](qv::TQVScore& s) {
             // 1e300 is far outside the range of an int, and converting such a double is undefined
             // in C++, so the value has to be limited before it is converted. A negative height
             // ends at 0.
             EXPECT_LE(s.Page()->TenthsMM(qv::PageDim::Width), 1000000);
             EXPECT_EQ(s.Page()->TenthsMM(qv::PageDim::Height), 0);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<qv::TQVScore> score;
        // The score is declared outside the macro because the statement in it has a scope of its
        // own. A failed read must stop here, as the check dereferences the score.
        ASSERT_NO_THROW(score = ReadText(c.Text));
        c.Check(*score);
    }
}

// A text longer than the score can show is cut, with a read message that
// names its element: a name (of a part, its short name, its shown name) to
// the few thousand characters a name beside the staves can have, words,
// lyrics and credits to what a line of text holds in the score file. A
// character beyond the basic plane (two UTF-16 units) is not split.
TEST(MusicXMLDocument, TextsAreCutToWhatTheScoreCanShow) {
    // The limits count UTF-16 units. The messages expected below spell them out as 2000 and 65535,
    // so a change of either constant has to be followed there.
    constexpr size_t Name = qv::TQVMusicXMLReader::MaxNameUnits;
    constexpr size_t Line = qv::TQVMusicXMLReader::MaxTextUnits;
    const std::string wide = "\xF0\x9D\x84\x9E"; // a G clef sign: two units
    // The note is put behind the music in each document, so that a case without music of its own
    // also ends with exactly one note to count.
    auto document = [](const std::string& partList, const std::string& music) {
        return OnePart(FirstMeasure(music + NoteXml("C5", 4, "whole")), partList);
    };
    auto partName = [](qv::TQVScore& s) { return Part(s, 0)->Name(); };
    // Part name labels, words and lyrics are items of one class told apart by their item type. The
    // three functions give an empty string where the item or its lines are missing, so a lost text
    // shows as a failed comparison and not as an access into an empty list.
    auto label = [](qv::TQVScore& s) {
        const auto labels = ItemsOf<qv::TQVLyric>(Measure(s, 0, 0), qv::itPartName);
        return labels.empty() || labels[0]->Lines.empty() ? std::string() : labels[0]->Lines[0];
    };
    auto words = [](qv::TQVScore& s) {
        const auto texts = ItemsOf<qv::TQVLyric>(Measure(s, 0, 0), qv::itExpression);
        return texts.empty() || texts[0]->Lines.empty() ? std::string() : texts[0]->Lines[0];
    };
    auto lyric = [](qv::TQVScore& s) {
        const auto texts = ItemsOf<qv::TQVLyric>(Measure(s, 0, 0), qv::itLyric);
        return texts.empty() || texts[0]->Lines.empty() ? std::string() : texts[0]->Lines[0];
    };
    struct TCase {
        const char* Name;
        std::string Text;
        std::function<std::string(qv::TQVScore&)> Kept;
        std::string Expected;
        std::string Problem; // empty: none
    };
    // Three times the limit, 6000 letters, and for the line ten letters more than fit.
    const std::string longName(3 * Name, 'n');
    const std::string longLine(Line + 10, 'w');
    // With 1999 letters and a sign of two units the name would be 2001 units long; half the sign
    // would fit, so the whole sign goes and 1999 letters stay. The shown name has pieces of 1995
    // and 2000 letters: the limit applies to the joined text, so the second piece adds 5. A name
    // of exactly 2000 is whole and gives no message.
    const TCase cases[] = {
        {"a part name", document("<score-part id=\"P1\"><part-name>" + longName + "</part-name></score-part>", ""),
         partName, longName.substr(0, Name), "part-name text cut to 2000 characters"},
        {"a part name at the limit",
         document("<score-part id=\"P1\"><part-name>" + longName.substr(0, Name) + "</part-name></score-part>",
                  ""),
         partName, longName.substr(0, Name), ""},
        {"a part name ending in a wide character",
         document("<score-part id=\"P1\"><part-name>" + longName.substr(0, Name - 1) + wide +
                      "</part-name></score-part>",
                  ""),
         partName, longName.substr(0, Name - 1), "part-name text cut to 2000 characters"},
        {"a shown name of many pieces",
         document("<score-part id=\"P1\"><part-name>Flute</part-name><part-name-display><display-text>" +
                      longName.substr(0, Name - 5) + "</display-text><display-text>" + longName.substr(0, Name) +
                      "</display-text></part-name-display></score-part>",
                  ""),
         label, longName.substr(0, Name), "display-text text cut to 2000 characters"},
        {"words", document("", "<direction><direction-type><words>" + longLine + "</words></direction-type>"
                                "</direction>"),
         words, longLine.substr(0, Line), "words text cut to 65535 characters"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<qv::TQVScore> score;
        ASSERT_NO_THROW(score = ReadText(c.Text));
        EXPECT_EQ(c.Kept(*score), c.Expected);
        // The whole list is compared, so a cut must be reported exactly once and a text that fits
        // must leave the list empty.
        EXPECT_EQ(score->ReadProblems, c.Problem.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.Problem});
        EXPECT_EQ(Notes(Measure(*score, 0, 0)).size(), 1u) << "the music is read";
    }
    // A lyric's syllable, alone and joined by an elision to another.
    for (const std::string& syllables :
         {"<text>" + longLine + "</text>",
          "<text>" + longLine.substr(0, Line - 3) + "</text><elision>_</elision><text>" + longLine + "</text>"}) {
        // In the second text the first syllable has 65,532 characters, which leaves room for 3
        // more: the cut falls behind the elision, inside the joined text. A limit applied to each
        // syllable alone would let the sum through.
        auto score = ReadText(OnePart(FirstMeasure(NoteXml("C5", 4, "whole", "<lyric>" + syllables + "</lyric>"))));
        EXPECT_EQ(lyric(*score).size(), Line);
        EXPECT_EQ(score->ReadProblems, std::vector<std::string>{"text text cut to 65535 characters"});
    }
}

// A comma in place of the decimal point makes the text no number at all, and that ends the read
// with an error. The page sizes 1e300 and -5 above are numbers, and so are only brought into
// range.
TEST(MusicXMLDocument, MalformedDecimalsEndTheReading) {
    EXPECT_EQ(ErrorOf(R"(<score-partwise><defaults><scaling><millimeters>7,5</millimeters></scaling></defaults>
                         <part-list/></score-partwise>)"),
              "'7,5' is not a valid floating point value");
}

namespace {

// One measure of Count notes of Ticks ticks each (divisions of 128 to the
// quarter), each note a chord member after the first when Chord is set.
std::string LongMeasure(int count, int ticks, bool chord = false, const std::string& after = "") {
    std::string notes;
    // A note takes less than 100 characters here, so the text grows without being moved. The cast
    // makes the product a size_t and not an int.
    notes.reserve(static_cast<size_t>(count) * 100);
    for (int i = 0; i < count; ++i)
        notes += std::string("<note>") + (chord && i > 0 ? "<chord/>" : "") +
                 "<pitch><step>C</step><octave>4</octave></pitch><duration>" + std::to_string(ticks) +
                 "</duration></note>";
    return OnePart("<measure number=\"1\"><attributes><divisions>128</divisions></attributes>" + notes +
                   after + "</measure>");
}

// The document with a title, a composer and rights before its part list.
std::string WithTitle(std::string text) {
    // The tag has to match the document's root letter for letter, because the insertion point is
    // computed from where it is found. Directly behind it is also the place where the title and
    // the identification come before the part list.
    const std::string root = "<score-partwise version=\"3.1\">";
    return text.insert(
        text.find(root) + root.size(),
        "<work><work-title>Title</work-title></work><identification><creator type=\"composer\">"
        "Composer</creator><rights>Rights</rights></identification>");
}

} // namespace

// A measure the native file cannot hold (more items than its reader reads
// back, or notes past the last tick a position holds) ends the load with an
// error, and the score keeps nothing of the file.
TEST(MusicXMLDocument, AMeasureBeyondWhatTheFileHoldsIsRefused) {
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Error;
    };
    // Each case passes one limit only. 10,001 notes of 1 tick stay far below 65,535 ticks, and
    // those of the chord share one start. 1025 notes of 64 ticks are few, but the last starts at
    // 1024 x 64 = 65,536. The forward ends at 65,000 + 1000 = 66,000 with no note behind it, so
    // moving the position is enough to be refused.
    const TCase cases[] = {
        {"10,001 notes under a title", WithTitle(LongMeasure(10001, 1)),
         "Measure 1 of part 1 holds too many items (more than 10000)"},
        {"10,001 notes of one chord", LongMeasure(10001, 64, true),
         "Measure 1 of part 1 holds too many items (more than 10000)"},
        {"notes past 65,535 ticks", LongMeasure(1025, 64),
         "Measure 1 of part 1 is too long (more than 65535 ticks)"},
        {"a note after a whole measure's ticks",
         OnePart(FirstMeasure(
             "<note><pitch><step>C</step><octave>4</octave></pitch><duration>999999999</duration>"
             "</note><note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration>"
             "</note>")),
         "Measure 1 of part 1 is too long (more than 65535 ticks)"},
        {"a forward past 65,535 ticks",
         LongMeasure(1, 65000, false, "<forward><duration>1000</duration></forward>"),
         "Measure 1 of part 1 is too long (more than 65535 ticks)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The score is made here and filled by ReadInto, so that it can still be looked at after
        // the exception.
        auto score = NewScore();
        std::string error;
        try {
            ReadInto(*score, c.Text);
        } catch (const qv::EQVError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(score->GetPieceCount(), 0);
        // Title, composer and rights stand before the music in the first case, so they may already
        // have been taken over when the measure fails; they have to be gone again as well.
        EXPECT_EQ(score->GetItemCount(), 0);
        EXPECT_EQ(score->Composer, "");
        EXPECT_EQ(score->Rights, "");
    }
}

// A measure of a million notes (each an empty element, so the document stays
// small) ends with the error, without building them all.
TEST(MusicXMLDocument, AMillionNotesInOneMeasureEndWithTheError) {
    std::string notes;
    // Exactly the size needed: a million times the 7 characters of the element.
    notes.reserve(7000000);
    for (int i = 0; i < 1000000; ++i)
        notes += "<note/>";
    auto score = NewScore();
    std::string error;
    try {
        ReadInto(*score, OnePart(MeasureXml(1, notes)));
    } catch (const qv::EQVError& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "Measure 1 of part 1 holds too many items (more than 10000)");
    EXPECT_EQ(score->GetPieceCount(), 0);
}

// At the limit the measure is read, and stored it reads back whole.
TEST(MusicXMLDocument, AMeasureAtTheLimitReadsBackWhole) {
    // Rests of one tick keep 10,000 items well below the tick limit, so the item count is the only
    // limit in play. Called with 0, the function gives a measure with no rests, from which the
    // part's own items are counted.
    auto document = [](int count) {
        std::string rests;
        for (int i = 0; i < count; ++i)
            rests += "<note><rest/><duration>1</duration></note>";
        return OnePart("<measure number=\"1\"><attributes><divisions>128</divisions></attributes>" + rests +
                       "</measure>");
    };
    // The part's own items (its name labels) share the measure with the rests.
    const int own = Measure(*ReadText(document(0)), 0, 0)->GetItemCount();
    auto score = ReadText(document(qv::TQVMeasure::MaxItems - own));
    qv::TQVMeasure* measure = Measure(*score, 0, 0);
    // Exactly full: without this the reading back below could pass on a smaller measure and say
    // nothing about the limit.
    ASSERT_EQ(measure->GetItemCount(), qv::TQVMeasure::MaxItems);
    qv::TQVMemoryStream stream;
    measure->SaveToStream(stream);
    qv::TQVMeasure* copy = Part(*score, 0)->AddNewMeasure();
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before the copy reads. The copy is a further measure of the same part, so it has the same
    // surroundings as the one that was written.
    stream.SetPosition(0);
    copy->LoadFromStream(stream);
    EXPECT_EQ(copy->GetItemCount(), qv::TQVMeasure::MaxItems);
}

namespace {

void ExpectSameRecords(const std::string& text, bool direct) {
    qv::TQVTagList tree;
    // The false asks for the document tree; the second list is parsed without that argument and
    // may choose the direct reading. ReadDirectly tells which way it took, and this has to be the
    // expected one, or the comparison would set the tree against itself.
    tree.Parse(std::vector<char>(text.begin(), text.end()), false);
    qv::TQVTagList list;
    list.Parse(std::vector<char>(text.begin(), text.end()));
    EXPECT_EQ(list.ReadDirectly(), direct);
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(list.Tags().size(), tree.Tags().size());
    EXPECT_EQ(list.MaxLevel(), tree.MaxLevel());
    for (size_t i = 0; i < tree.Tags().size(); ++i) {
        const qv::TQVTag& a = list.Tags()[i];
        const qv::TQVTag& b = tree.Tags()[i];
        SCOPED_TRACE("record " + std::to_string(i) + " " + std::string(b.Name));
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Text, b.Text);
        EXPECT_EQ(a.RawText, b.RawText);
        EXPECT_EQ(a.Level, b.Level);
        EXPECT_EQ(a.IsAttribute, b.IsAttribute);
        EXPECT_EQ(a.Id, b.Id);
        // The first record that differs ends the comparison, as the ones behind it would mostly
        // repeat the same failure. HasFailure looks at the whole running test, so after a failed
        // case the later ones stop at their first record too.
        if (::testing::Test::HasFailure()) return;
    }
}

} // namespace

// A plain UTF-8 document is read straight from its bytes; what that reading
// lists is what the document tree gives, record by record. Documents it does
// not read (other encodings, a document type with its own entities, damage)
// go to the tree.
TEST(MusicXMLDocument, TheDirectReadingListsWhatTheTreeGives) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE score-partwise PUBLIC "
                             "\"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" \"partwise.dtd\">\r\n";
    struct TCase {
        const char* Name;
        std::string Text;
        bool Direct;
    };
    // The first four cases are to be read directly and the last three not. The internal subset
    // declares an entity of its own, and nbsp is none of the five entities XML knows without a
    // declaration, so neither can be resolved from the bytes alone.
    const TCase cases[] = {
        {"entities, references, quotes and line ends",
         head +
             "<score-partwise version='3.1'>\r\n  <work><work-title>Rock &amp; Roll &#8211; "
             "l&apos;&#xE9;t&#233;"
             "</work-title></work>\r\n<part-list><score-part id=\"P1\"><part-name print-object = \"no\" >Fl"
             "\xC3\xBBte&#xd;\tPiccolo\n</part-name></score-part></part-list>\r\n<part "
             "id=\"P1\"/></score-partwise>",
         true},
        {"mixed content, comments and character data",
         head + "<score-partwise><!-- a > comment --><credit><credit-words>A<!-- c -->B<![CDATA[<C>\n&amp;]]>"
                "</credit-words>  tail <x/>  </credit><?pi "
                "data?><a>x<b/>y&lt;</a><e/></score-partwise>\n<!-- end -->",
         true},
        {"a byte-order mark", "\xEF\xBB\xBF" + head + "<score-partwise><a b=\"&#x1F600;\"/></score-partwise>",
         true},
        {"no declaration", "<score-partwise><a>1</a></score-partwise>", true},
        {"Latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><score-partwise><a>Fl\xFBte</a></score-partwise>",
         false},
        {"an internal subset",
         "<?xml version=\"1.0\"?><!DOCTYPE score-partwise [<!ENTITY x \"y\">]><score-partwise>"
         "<a>&x;</a></score-partwise>",
         false},
        {"an unknown entity", "<score-partwise><a>&nbsp;</a></score-partwise>", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSameRecords(c.Text, c.Direct);
    }
    // The table above has run by now; the skip concerns only the comparison over the suite's
    // files.
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    int direct = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SuiteFolder())) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        qv::TQVTagList list;
        try {
            // Parsed once here to see whether the file can be read at all and which way it goes.
            // ExpectSameRecords parses it again twice and must find the same way.
            list.Parse(std::vector<char>(text.begin(), text.end()));
        } catch (const qv::EQVError&) {
            continue; // damaged files are the tree's to name
        }
        direct += list.ReadDirectly();
        ExpectSameRecords(text, list.ReadDirectly());
    }
    // If every file fell back to the tree, the records would agree and no comparison would fail;
    // the lower bound on direct readings is what notices that.
    EXPECT_GE(direct, 100);
}
