// The MusicXML writer: documents of small scores checked element by element,
// their validity against the MusicXML schema, round trips of small scores
// through the reader, and a score read from a MIDI file written whole.
#include "interchange/musicxml/xmltags.h"
#include "model/qvtypes.h"
#include "model/scoreview.h"
#include "musicxmlspans.h"
#include "musicxmltest.h"

#include "model/drummapfile.h"
#include "tests/support/tempdir.h"

#include <pugixml.hpp>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <functional>
#include <iterator>
#include <numeric>
#include <sstream>

using namespace qv;
using namespace qvtest;

namespace {

// Writes the score to memory and gives the bytes as text. An exception of the writer goes through
// to the caller, which the test of refused scores relies on.
std::string Export(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToMusicXML(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
}

// The document parsed; a document that is not well-formed fails the test.
pugi::xml_document Parse(const std::string& text) {
    pugi::xml_document document;
    // load_buffer works on a copy of the text, so the document can outlive the string it was
    // parsed from. A parse error is an EXPECT: the test is marked as failed, but the caller goes
    // on with whatever was parsed.
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    EXPECT_TRUE(result) << result.description() << "\n" << text.substr(0, 2000);
    return document;
}

// Joins what an XPath expression selects with commas: the value of an attribute, or the text
// directly inside an element. An element that holds only other elements gives an empty text, and
// so does an expression that selects nothing. The callers therefore count nodes where being there
// matters.
std::string Values(const pugi::xml_document& document, const char* query) {
    std::string out;
    for (const pugi::xpath_node& node : document.select_nodes(query)) {
        if (!out.empty()) out += ',';
        out += node.attribute() ? node.attribute().value() : node.node().text().get();
    }
    return out;
}

// The durations an expression selects, in quarter notes (reduced fractions)
// by the document's divisions.
std::string Quarters(const pugi::xml_document& document, const char* query) {
    // The first divisions element stands for the whole document, so the result is right only where
    // the writer keeps one value throughout.
    const int64_t divisions = document.select_node("//divisions").node().text().as_llong(1);
    std::string out;
    for (const pugi::xpath_node& node : document.select_nodes(query)) {
        const int64_t value = node.node().text().as_llong();
        // Reduced by the greatest common divisor: a duration of 35 at 105 divisions has the
        // divisor 35 and gives 1/3, while 3 at 1 division gives plain 3. In this form an
        // expectation does not depend on which divisions the writer picks.
        const int64_t g = std::gcd(value, divisions);
        if (!out.empty()) out += ',';
        out += std::to_string(value / g) + (divisions / g == 1 ? "" : "/" + std::to_string(divisions / g));
    }
    return out;
}

// Only the first measure gets the body, which has to bring the attributes with it; each later one
// is a whole rest of duration 4, and so fills a 4/4 measure at divisions of 1.
std::string MusicXMLExportMeasures(int count, const std::string& body) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<measure number=\"" + std::to_string(i + 1) + "\">" + (i == 0 ? body : RestXml(4, "whole")) +
                "</measure>";
    return text;
}

// With divisions of 1 the durations in the documents below are plain counts of quarters, and a 4/4
// measure adds up to 4.
const std::string MusicXMLExportAttributes = "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
                               "<time><beats>4</beats><beat-type>4</beat-type></time>"
                               "<clef><sign>G</sign><line>2</line></clef></attributes>";

// A case: a score read from a document, perhaps changed in code, then
// written; the check reads the written document.
struct TMusicXMLExportCase {
    const char* Name;
    // A function and not a text, so that a document is put together only when its case is built.
    std::function<std::string()> Source;
    // May be null: the score is then written as it was read.
    std::function<void(TQVScore&)> Change;
    std::function<void(const pugi::xml_document&)> Check;
};

// Reading already lays the score out, so a change made in code afterwards needs a new layout run.
// Without it the writer would see the line breaks of the unchanged score. The run is skipped where
// the score has no layout driver.
std::unique_ptr<TQVScore> Build(const TMusicXMLExportCase& c) {
    auto score = ReadText(c.Source());
    if (c.Change) {
        c.Change(*score);
        if (TQVLayoutDriver* driver = score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    return score;
}

// A tie over the bar line.
std::string TieAcrossBar(bool below) {
    // The pitch goes with the side the tie is meant to have: C4 for a tie below, C5 for one above.
    // The tied quarter is the last beat of measure 1, after a rest of 3 quarters, so the tie has
    // to cross the bar line to its stop.
    const std::string pitch = below ? "C4" : "C5";
    return "<measure number=\"1\">" + MusicXMLExportAttributes + RestXml(3, "half", "<dot/>") +
           NoteXml(pitch, 1, "quarter", "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>") +
           "</measure><measure number=\"2\">" +
           NoteXml(pitch, 4, "whole", "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>") + "</measure>";
}

// The root is A in each document made here, and a note of the same name follows to fill the
// measure. The text attribute is left out when no text is given, which differs from writing it
// empty.
std::string ChordSymbol(const std::string& kind, const std::string& text = "") {
    return "<measure number=\"1\">" + MusicXMLExportAttributes + "<harmony><root><root-step>A</root-step></root><kind" +
           (text.empty() ? "" : " text=\"" + text + "\"") + ">" + kind + "</kind></harmony>" +
           NoteXml("A4", 4, "whole") + "</measure>";
}

// Puts every tie of the first measure above or below.
void SetTieSide(TQVScore& score, bool below) {
    // Only measure 0 of the first part is searched. The curves are children of their notes, and
    // slurs belong to the same class as ties, so in a document with slurs those would be turned as
    // well; the two documents that use this have ties only.
    TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    for (int i = 0; i < measure->GetItemCount(); ++i)
        if (auto* note = dynamic_cast<TQVNote*>(measure->GetItem(i)))
            for (int c = 0; c < note->GetChildCount(); ++c)
                if (auto* tie = dynamic_cast<TQVLiga*>(note->GetChild(c))) {
                    if (below) tie->SetCurveDown(TQVViewStyle::vsComposition);
                    else tie->SetCurveUp(TQVViewStyle::vsComposition);
                }
}

// Gives the first chord symbol the root A and these quality tokens.
void SetChordTokens(TQVScore& score, const std::vector<uint8_t>& tokens) {
    TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    for (int i = 0; i < measure->GetItemCount(); ++i)
        if (auto* chord = dynamic_cast<TQVChord*>(measure->GetItem(i))) {
            // Three bytes stand before the tokens, the first being the number of tokens plus one.
            // A single token 0x10 gives 2, 0, 5, 0x10, and an empty list gives 1, 0, 5.
            std::vector<uint8_t> bytes = {static_cast<uint8_t>(tokens.size() + 1), 0, 5};
            bytes.insert(bytes.end(), tokens.begin(), tokens.end());
            chord->SetChordData(bytes);
            return;
        }
    // Reached only when no item was a chord symbol, since the loop returns at the first one. FAIL
    // returns from the function it stands in, which has to be void for that.
    FAIL() << "no chord symbol";
}

// The table is built on the first call and shared afterwards. Two tests go through it, the element
// checks and the schema validation, so a new row is also validated without further code. Each row
// is a name, a source, a change or null, and a check.
const std::vector<TMusicXMLExportCase>& MusicXMLExportCases() {
    static const std::vector<TMusicXMLExportCase> cases = {
        {"CreatorsAndRights",
         [] { return OnePart(MusicXMLExportMeasures(1, MusicXMLExportAttributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) {
             // The text holds the characters that need escaping in XML, and a control character
             // that XML 1.0 cannot carry in any form: it has to disappear from the written name.
             s.Composer = "A < B & C\x01";
             s.Poet = "";
             s.Rights = "";
         },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//creator[@type='composer']"), "A < B & C");
             EXPECT_EQ(Values(d, "//creator[@type='poet']"), "");
             // Counted because the value cannot tell an empty element from a missing one: the
             // rights element is expected even when its text is empty.
             EXPECT_EQ(d.select_nodes("//identification/rights").size(), 1u);
             EXPECT_EQ(Values(d, "//encoding/software"), "Quavertone");
             EXPECT_EQ(Values(d, "//scaling/millimeters"), "6.35");
         }},
        {"TwoStavesAndClefs",
         [] {
             // The backup of 4 quarters takes the time back to the start of the measure, so the
             // note of the second staff sounds together with that of the first.
             return OnePart("<measure number=\"1\"><attributes><divisions>1</divisions><staves>2</staves>"
                            "<clef number=\"1\"><sign>G</sign><line>2</line></clef>"
                            "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
                            NoteXml("C5", 4, "whole", "<staff>1</staff>") + "<backup><duration>4</duration></backup>" +
                            NoteXml("C3", 4, "whole", "<voice>5</voice><staff>2</staff>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//attributes/staves"), "2");
             EXPECT_EQ(Values(d, "//clef/@number"), "1,2");
             EXPECT_EQ(Values(d, "//clef/sign"), "G,F");
             EXPECT_EQ(Values(d, "//note/staff"), "1,2");
             // The two staves are written one after the other, so the writer has to go back by the
             // whole measure between them, 4 quarters.
             EXPECT_EQ(Quarters(d, "//backup/duration"), "4");
         }},
        {"SixLineStaff",
         [] { return OnePart(MusicXMLExportMeasures(1, MusicXMLExportAttributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) { s.GetPiece(0)->GetPart(0)->GetStaff(0)->Data().SetU8(StaffRec::LineCount, 6); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//staff-details/staff-lines"), "6");
             // Six lines alone do not make a tablature: only the line count was changed, so no
             // string may be written.
             EXPECT_EQ(d.select_nodes("//staff-tuning").size(), 0u);
         }},
        {"GuitarTuning",
         [] {
             std::string tuning;
             const char* steps[] = {"E", "A", "D", "G", "B", "E"};
             const int octaves[] = {2, 2, 3, 3, 3, 4};
             for (int i = 0; i < 6; ++i)
                 tuning += "<staff-tuning line=\"" + std::to_string(i + 1) + "\"><tuning-step>" + steps[i] +
                           "</tuning-step><tuning-octave>" + std::to_string(octaves[i]) +
                           "</tuning-octave></staff-tuning>";
             return OnePart("<measure number=\"1\"><attributes><divisions>1</divisions><clef><sign>TAB</sign>"
                            "<line>5</line></clef><staff-details><staff-lines>6</staff-lines>" +
                            tuning + "</staff-details></attributes>" + NoteXml("E2", 4, "whole") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//staff-tuning/@line"), "1,2,3,4,5,6");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-step"), "E,A,D,G,B,E");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-octave"), "2,2,3,3,3,4");
             EXPECT_EQ(Values(d, "//clef/sign"), "TAB");
         }},
        {"EFlatTuning",
         [] {
             return OnePart("<measure number=\"1\"><attributes><divisions>1</divisions><clef><sign>TAB</sign>"
                            "</clef><staff-details><staff-lines>6</staff-lines></staff-details></attributes>" +
                            NoteXml("E2", 4, "whole") + "</measure>");
         },
         [](TQVScore& s) {
             // The document gives a tablature clef but no tuning, so the strings are set here.
             // Each key lies one semitone below the usual guitar, for example 39 instead of 40 for
             // the lowest string.
             TQVStaff* staff = s.GetPiece(0)->GetPart(0)->GetStaff(0);
             staff->Data().SetU8(StaffRec::Kind, 1);
             const int keys[] = {39, 44, 49, 54, 58, 63};
             for (int i = 0; i < 6; ++i) staff->SetStringTuning(i, static_cast<uint8_t>(keys[i]));
         },
         [](const pugi::xml_document& d) {
             // The black keys are written as raised steps: 39 is D sharp in octave 2, as 39 / 12 -
             // 1 = 2 with 3 semitones left over, and 63 is D sharp in octave 4. Each step
             // therefore comes with an alteration of 1.
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-step"), "D,G,C,F,A,D");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-alter"), "1,1,1,1,1,1");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-octave"), "2,2,3,3,3,4");
         }},
        {"SystemBreakByFlag",
         [] { return OnePart(MusicXMLExportMeasures(8, MusicXMLExportAttributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) { s.GetPiece(0)->GetColumn(3)->Data().SetU8(ColumnRec::SystemBreak, 1); },
         [](const pugi::xml_document& d) {
             // The flag sits on column 3, counted from 0, which is measure 4; the break comes
             // behind it, so measure 5 opens the new system. Only the first number is compared, as
             // the layout may add breaks further on but must not have put one earlier. With 8
             // measures a number is one digit long.
             EXPECT_EQ(Values(d, "//measure[print/@new-system='yes']/@number").substr(0, 1), "5");
         }},
        {"SystemBreakByLayout",
         [] { return OnePart(MusicXMLExportMeasures(80, MusicXMLExportAttributes + NoteXml("C4", 4, "whole"))); },
         nullptr,
         [](const pugi::xml_document& d) {
             // Eighty measures do not fit on one system, so breaks must come from the layout
             // alone; where they fall is left open. The first measure begins a system without a
             // break and must have no print element.
             EXPECT_FALSE(Values(d, "//measure[print/@new-system='yes']/@number").empty());
             EXPECT_EQ(d.select_nodes("//measure[@number='1']/print").size(), 0u);
         }},
        {"Durations",
         [] {
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C4", 1, "quarter") +
                            NoteXml("D4", 3, "half", "<dot/>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Quarters(d, "//note/duration"), "1,3");
             EXPECT_EQ(Values(d, "//note/type"), "quarter,half");
             EXPECT_EQ(d.select_nodes("//note/dot").size(), 1u);
             // Every length here is a whole number of quarters, so one division per quarter is
             // enough.
             EXPECT_EQ(Values(d, "//divisions"), "1");
         }},
        {"NoteCutAtTheColumnEnd",
         [] {
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C4", 1, "quarter") +
                            NoteXml("D4", 3, "half", "<dot/>") + "</measure>");
         },
         [](TQVScore& s) {
             // The dotted half sounds 64 ticks into the next measure.
             TQVMeasure* measure = s.GetPiece(0)->GetPart(0)->GetMeasure(0);
             // Position 128 is the second beat. A length of 448 ticks from there ends at 576,
             // while the 4/4 measure has 512. The writer has to cut it to 384 ticks, the 3
             // quarters the check expects.
             for (int i = 0; i < measure->GetItemCount(); ++i)
                 if (auto* note = dynamic_cast<TQVNote*>(measure->GetItem(i)); note && note->Position() == 128)
                     note->Data().SetU16(NoteRec::Length, 448);
         },
         [](const pugi::xml_document& d) { EXPECT_EQ(Quarters(d, "//note/duration"), "1,3"); }},
        {"Tuplets",
         [] {
             std::string notes;
             auto group = [&](int count, int normal, const char* type, int duration) {
                 for (int i = 0; i < count; ++i)
                     notes += NoteXml("E5", duration, type,
                                      "<time-modification><actual-notes>" + std::to_string(count) +
                                          "</actual-notes><normal-notes>" + std::to_string(normal) +
                                          "</normal-notes></time-modification>");
             };
             group(3, 2, "eighth", 2);
             group(5, 4, "16th", 1);
             group(7, 4, "16th", 1);
             // The divisions change within the document: 3 in the first measure, where the dotted
             // half lasts 9, and 105 in the second. The reader has to convert each measure by the
             // value that holds there.
             return "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>M</part-name>"
                    "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>3"
                    "</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
                    std::string("<note><pitch><step>C</step><octave>5</octave></pitch><duration>9</duration>"
                                "<type>half</type><dot/></note>") +
                    "</measure><measure number=\"2\"><attributes><divisions>105</divisions></attributes>" + [] {
                        // 105 is 3 x 5 x 7, so one quarter splits evenly into three notes of 35,
                        // five of 21 or seven of 15. The three groups make 3 quarters and fill the
                        // 3/4 measure.
                        std::string n;
                        for (int i = 0; i < 3; ++i)
                            n += NoteXml("E5", 35, "eighth",
                                         "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
                                         "</normal-notes></time-modification>");
                        for (int i = 0; i < 5; ++i)
                            n += NoteXml("E5", 21, "16th",
                                         "<time-modification><actual-notes>5</actual-notes><normal-notes>4"
                                         "</normal-notes></time-modification>");
                        for (int i = 0; i < 7; ++i)
                            n += NoteXml("E5", 15, "16th",
                                         "<time-modification><actual-notes>7</actual-notes><normal-notes>4"
                                         "</normal-notes></time-modification>");
                        return n;
                    }() + "</measure></part></score-partwise>";
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//measure[@number='2']/note/time-modification/actual-notes"),
                       "3,3,3,5,5,5,5,5,7,7,7,7,7,7,7");
             EXPECT_EQ(Values(d, "//measure[@number='2']/note/time-modification/normal-notes"),
                       "2,2,2,4,4,4,4,4,4,4,4,4,4,4,4");
             // Thirds, fifths and sevenths of a quarter come out exact only if the written
             // divisions are a multiple of 105; a rounded duration would show up here as another
             // fraction.
             EXPECT_EQ(Quarters(d, "//measure[@number='2']/note/duration"),
                       "1/3,1/3,1/3,1/5,1/5,1/5,1/5,1/5,1/7,1/7,1/7,1/7,1/7,1/7,1/7");
         }},
        {"ChordWithOneLyric",
         [] {
             // The second note belongs to the chord of the first and has no lyric of its own.
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes +
                            NoteXml("C4", 4, "whole", "<lyric number=\"1\"><syllabic>single</syllabic><text>La</text>"
                                                      "</lyric>") +
                            NoteXml("E4", 4, "whole", "", "<chord/>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(d.select_nodes("//note[chord]").size(), 1u);
             // The syllable belongs to the chord as a whole and is to stand on its first note
             // only. Repeated on the other note it would be sung twice, and the text below would
             // be La,La.
             EXPECT_EQ(d.select_nodes("//note[chord]/lyric").size(), 0u);
             EXPECT_EQ(Values(d, "//lyric/text"), "La");
             EXPECT_EQ(Values(d, "//lyric/syllabic"), "single");
         }},
        {"TieAcrossBarOver", [] { return OnePart(TieAcrossBar(false)); }, [](TQVScore& s) { SetTieSide(s, false); },
         [](const pugi::xml_document& d) {
             // The tie element and the tied notation are written separately, one for the sound and
             // one for the drawing, so both are looked at. The orientation is expected only at the
             // start.
             EXPECT_EQ(Values(d, "//measure[@number='1']/note/tie/@type"), "start");
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@orientation"), "over");
             EXPECT_EQ(Values(d, "//measure[@number='2']/note/tie/@type"), "stop");
             EXPECT_EQ(Values(d, "//measure[@number='2']//tied/@type"), "stop");
         }},
        {"TieAcrossBarUnder", [] { return OnePart(TieAcrossBar(true)); }, [](TQVScore& s) { SetTieSide(s, true); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@type"), "start");
             // An empty value here means that no orientation is written for this tie below its
             // note; the start itself has to be there, as the line above checks.
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@orientation"), "");
         }},
        {"SlurNumbersReused",
         [] {
             auto slur = [](const char* type, int number) {
                 return "<notations><slur type=\"" + std::string(type) + "\" number=\"" + std::to_string(number) +
                        "\"/></notations>";
             };
             // The first slur runs from C5 to E5 and the second from D5 to F5, so they overlap. On
             // F5 the second ends and a third begins, which runs over the bar line to G5.
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C5", 1, "quarter", slur("start", 1)) +
                            NoteXml("D5", 1, "quarter", slur("start", 2)) + NoteXml("E5", 1, "quarter", slur("stop", 1)) +
                            NoteXml("F5", 1, "quarter", "<notations><slur type=\"stop\" number=\"2\"/><slur type=\"start\" "
                                                         "number=\"1\"/></notations>") +
                            "</measure><measure number=\"2\">" + NoteXml("G5", 4, "whole", slur("stop", 1)) +
                            "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // The second start gets 2 because 1 is still open. By the third start the first slur
             // has ended on E5, so its number is free and is used again.
             EXPECT_EQ(Values(d, "//slur[@type='start']/@number"), "1,2,1");
             EXPECT_EQ(d.select_nodes("//slur[@type='stop']").size(), 3u);
         }},
        {"HiddenRestAsForward",
         [] {
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C5", 4, "whole") +
                            "<backup><duration>4</duration></backup>" +
                            "<note print-object=\"no\"><rest/><duration>4</duration><voice>2</voice><type>whole</type>"
                            "</note></measure>");
         },
         [](TQVScore& s) {
             // The high bit is set on top of the flags already there, so the other view settings
             // of the rest stay as they were read.
             TQVMeasure* measure = s.GetPiece(0)->GetPart(0)->GetMeasure(0);
             for (int i = 0; i < measure->GetItemCount(); ++i)
                 if (auto* rest = dynamic_cast<TQVPause*>(measure->GetItem(i)))
                     rest->Data().SetU8(RestRec::ViewFlags, rest->Data().U8(RestRec::ViewFlags) | 0x80);
         },
         [](const pugi::xml_document& d) {
             // A hidden rest still takes up its time in the second voice, so it becomes a forward
             // of the same 4 quarters and no note element is left for it.
             EXPECT_EQ(Quarters(d, "//forward/duration"), "4");
             EXPECT_EQ(d.select_nodes("//note[rest]").size(), 0u);
         }},
        {"HairpinAndDynamics",
         [] {
             // The hairpin starts in measure 1 and ends halfway through measure 2, so its stop has
             // to be written in another measure than its start.
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes +
                            "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>"
                            "<direction><direction-type><wedge type=\"crescendo\"/></direction-type></direction>" +
                            NoteXml("C5", 2, "half") + NoteXml("C5", 2, "half") + "</measure><measure number=\"2\">" +
                            NoteXml("D5", 2, "half") +
                            "<direction><direction-type><wedge type=\"stop\"/></direction-type></direction>" +
                            NoteXml("E5", 2, "half") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // The document states no sound for the mf; the number is supplied in reading or
             // writing it.
             EXPECT_EQ(Values(d, "//direction/sound/@dynamics"), "64");
             EXPECT_EQ(Values(d, "//dynamics/*[1]"), "");
             // The dynamic is an empty element with no text to compare, so it is counted by its
             // name.
             EXPECT_EQ(d.select_nodes("//dynamics/mf").size(), 1u);
             EXPECT_EQ(Values(d, "//measure[@number='1']//wedge/@type"), "crescendo");
             EXPECT_EQ(Values(d, "//measure[@number='2']//wedge/@type"), "stop");
         }},
        {"ChordKindMinorSeventh", [] { return OnePart(ChordSymbol("minor-seventh")); }, nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//harmony/root/root-step"), "A");
             EXPECT_EQ(Values(d, "//harmony/kind"), "minor-seventh");
         }},
        {"ChordKindMajor", [] { return OnePart(ChordSymbol("major")); }, [](TQVScore& s) { SetChordTokens(s, {0x10}); },
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//harmony/kind"), "major"); }},
        {"ChordKindDominant", [] { return OnePart(ChordSymbol("dominant")); }, nullptr,
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//harmony/kind"), "dominant"); }},
        {"ChordKindMajorSeventh", [] { return OnePart(ChordSymbol("major-seventh")); }, nullptr,
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//harmony/kind"), "major-seventh"); }},
        {"ChordKindOther", [] { return OnePart(ChordSymbol("major")); }, [](TQVScore& s) { SetChordTokens(s, {0x41}); },
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//harmony/kind"), "other"); }},
        // The key alters E and A in A-flat major; an accidental holds
        // through its measure; the tied note sounds on with its alteration.
        {"AlterationsFromKeyAndAccidentals",
         [] {
             // Four flats alter E and A, so these two need no accidental. The first F sharp has a
             // written one, the second stands under it in the same measure, and the third is held
             // over by the tie: three reasons for an alteration without a new sign.
             return OnePart("<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>-4</fifths></key>"
                            "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>" +
                            NoteXml("Eb4", 1, "quarter") + NoteXml("Ab4", 1, "quarter") +
                            NoteXml("F#4", 1, "quarter", "<accidental>sharp</accidental>") +
                            NoteXml("F#4", 1, "quarter", "<tie type=\"start\"/><notations><tied type=\"start\"/>"
                                                         "</notations>") +
                            "</measure><measure number=\"2\">" +
                            NoteXml("F#4", 4, "whole", "<tie type=\"stop\"/><notations><tied type=\"stop\"/>"
                                                       "</notations>") +
                            "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//note/pitch/step"), "E,A,F,F,F");
             // The alteration is given with each pitch, whatever caused it, so five notes give
             // five values.
             EXPECT_EQ(Values(d, "//note/pitch/alter"), "-1,-1,1,1,1");
             // Just one sign in the measure: a second one would mean that the writer repeats
             // accidentals which still hold.
             EXPECT_EQ(Values(d, "//measure[@number='1']/note/accidental"), "sharp");
         }},
        // A B-flat clarinet: its written pitches and the transposition.
        {"TransposingPart",
         [] {
             // The part sounds two semitones, one step, below what is written. Key and notes in
             // the document are the written ones.
             return OnePart("<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>2</fifths></key>"
                            "<time><beats>4</beats><beat-type>4</beat-type></time><transpose><diatonic>-1</diatonic>"
                            "<chromatic>-2</chromatic></transpose></attributes>" +
                            NoteXml("D5", 2, "half") + NoteXml("F#5", 2, "half") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//transpose/chromatic"), "-2");
             EXPECT_EQ(Values(d, "//transpose/diatonic"), "-1");
             EXPECT_EQ(Values(d, "//key/fifths"), "2");
             // The pitches must come back as written: D and F sharp moved down to the sounding C
             // and E would show as other steps. Only the F has an alteration, so there is one
             // value in the list below.
             EXPECT_EQ(Values(d, "//note/pitch/step"), "D,F");
             EXPECT_EQ(Values(d, "//note/pitch/alter"), "1");
             EXPECT_EQ(Values(d, "//note/pitch/octave"), "5,5");
         }},
        // Quintuplet sixteenths in one voice, a whole note in another: the
        // divisions make each fifth whole, and the backup is the measure.
        {"ExactTupletTimes",
         [] {
             // At 20 divisions a plain sixteenth would last 5 and a fifth of a quarter lasts 4.
             // Five of them make 20, the dotted half adds 60, and the backup of 80 goes back over
             // the full 4/4 measure for the second voice.
             std::string notes;
             for (int i = 0; i < 5; ++i)
                 notes += NoteXml("E5", 4, "16th",
                                  "<time-modification><actual-notes>5</actual-notes><normal-notes>4</normal-notes>"
                                  "</time-modification>");
             return OnePart("<measure number=\"1\"><attributes><divisions>20</divisions><time><beats>4</beats>"
                            "<beat-type>4</beat-type></time></attributes>" +
                            notes + NoteXml("C5", 60, "half", "<dot/>") +
                            "<backup><duration>80</duration></backup>" +
                            NoteXml("C4", 80, "whole", "<voice>2</voice>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Quarters(d, "//note/duration"), "1/5,1/5,1/5,1/5,1/5,3,4");
             EXPECT_EQ(Quarters(d, "//backup/duration"), "4");
             // The source marks only the time of the notes and no brackets; the writer has to work
             // out where the group of five begins and ends.
             EXPECT_EQ(Values(d, "//tuplet/@type"), "start,stop");
         }},
        // Ties of two voices over the bar line end at the notes of their
        // own voice and pitch.
        {"TieStopsByVoiceAndPitch",
         [] {
             auto tied = [](const char* type) {
                 return std::string("<tie type=\"") + type + "\"/><notations><tied type=\"" + type +
                        "\"/></notations>";
             };
             // Both voices tie a note over the bar line, and each second measure holds a false
             // target for the other one: an E4 in the chord of voice 1 and a C5 later in voice 2.
             // A search by pitch alone or by voice alone would end a tie on the wrong note.
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("G4", 3, "half", "<dot/>") +
                            NoteXml("C5", 1, "quarter", tied("start")) + NoteXml("A4", 1, "quarter", "", "<chord/>") +
                            "<backup><duration>4</duration></backup>" +
                            NoteXml("C4", 3, "half", "<dot/><voice>2</voice>") +
                            NoteXml("E4", 1, "quarter", "<voice>2</voice>" + tied("start")) +
                            "</measure><measure number=\"2\">" + NoteXml("C5", 2, "half", tied("stop")) +
                            NoteXml("E4", 2, "half", "", "<chord/>") + NoteXml("B4", 2, "half") +
                            "<backup><duration>4</duration></backup>" +
                            NoteXml("E4", 2, "half", "<voice>2</voice>" + tied("stop")) +
                            NoteXml("C5", 2, "half", "<voice>2</voice>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // The C ends its tie in voice 1 and the E in voice 2, and the count below allows no
             // third stop on the notes that merely look alike.
             EXPECT_EQ(Values(d, "//measure[@number='2']/note[tie/@type='stop']/pitch/step"), "C,E");
             EXPECT_EQ(Values(d, "//measure[@number='2']/note[tie/@type='stop']/voice"), "1,2");
             EXPECT_EQ(d.select_nodes("//tie[@type='stop']").size(), 2u);
         }},
        // Articulations by their kind and side; ornaments, fermatas and
        // tremolos.
        {"MarksByKind",
         [] {
             auto marks = [](const std::string& inner) { return "<notations>" + inner + "</notations>"; };
             // The eight articulations are spread two to a note, so the check can tell a mark
             // moved to a neighbour from one that was lost. A placement is stated for the
             // staccatissimo only.
             return OnePart(
                 "<measure number=\"1\">" + MusicXMLExportAttributes +
                 NoteXml("C5", 1, "quarter",
                         marks("<articulations><staccato/><accent/></articulations>")) +
                 NoteXml("D5", 1, "quarter",
                         marks("<articulations><staccatissimo placement=\"below\"/><tenuto/></articulations>")) +
                 NoteXml("E5", 1, "quarter",
                         marks("<articulations><strong-accent/><detached-legato/></articulations>")) +
                 NoteXml("F5", 1, "quarter",
                         marks("<articulations><spiccato/><breath-mark/></articulations>")) +
                 "</measure><measure number=\"2\">" +
                 NoteXml("C5", 1, "quarter", marks("<fermata type=\"upright\"/>")) +
                 NoteXml("D5", 1, "quarter", marks("<ornaments><trill-mark/><tremolo type=\"single\">3</tremolo>"
                                                   "</ornaments>")) +
                 NoteXml("E5", 1, "quarter", marks("<ornaments><mordent/><inverted-turn/></ornaments>")) +
                 NoteXml("F5", 1, "quarter", marks("<fermata type=\"inverted\">square</fermata>")) + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // Per note, in name order.
             std::string names;
             // Builds one line of text for the measure: the mark names of a note, each with its
             // side if one is written, and a bar after each note.
             for (const pugi::xpath_node& note : d.select_nodes("//measure[@number='1']/note")) {
                 std::vector<std::string> marks;
                 for (const pugi::xpath_node& node : note.node().select_nodes(".//articulations/*")) {
                     const pugi::xml_attribute placement = node.node().attribute("placement");
                     marks.push_back(std::string(node.node().name()) + (placement ? "-" + std::string(placement.value()) : ""));
                 }
                 // Sorted because the order of the marks within a note carries no meaning; the
                 // comparison then depends on the names and sides alone.
                 std::sort(marks.begin(), marks.end());
                 for (const std::string& mark : marks) names += mark + " ";
                 names += "| ";
             }
             // Only the strong accent, the detached legato and the spiccato are written with a
             // side that the source did not give; the breath mark and the plain ones have none,
             // and the staccatissimo keeps its side below.
             EXPECT_EQ(names, "accent staccato | staccatissimo-below tenuto | detached-legato-above "
                              "strong-accent-above | breath-mark spiccato-above | ");
             EXPECT_EQ(Values(d, "//fermata/@type"), "upright,inverted");
             // The fermata without a stated shape is written as a normal one.
             EXPECT_EQ(Values(d, "//fermata"), "normal,square");
             EXPECT_EQ(Values(d, "//ornaments/tremolo"), "3");
             EXPECT_EQ(d.select_nodes("//ornaments/trill-mark").size(), 1u);
             EXPECT_EQ(d.select_nodes("//ornaments/mordent").size(), 1u);
             EXPECT_EQ(d.select_nodes("//ornaments/inverted-turn").size(), 1u);
         }},
        // A clef change inside a measure stands before its note.
        {"ClefWithinTheMeasure",
         [] {
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C5", 2, "half") +
                            "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" +
                            NoteXml("C3", 2, "half") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//clef/sign"), "G,F");
             // Exactly one note may stand before the attributes with the F clef. Written at the
             // start of the measure the count would be 0, and behind the second note it would be
             // 2.
             EXPECT_EQ(d.select_nodes("//measure/attributes[clef/sign='F']/preceding-sibling::note").size(), 1u);
             EXPECT_EQ(Values(d, "//note/pitch/octave"), "5,3");
         }},
        // A multi-measure rest is as many measures, each with its measure
        // rest; a 3/4 measure's rest is the measure's.
        {"MeasureRests",
         [] {
             // The rest of 3 measures covers measures 1 to 3, and the fourth stands alone. A
             // duration of 3 fills the 3/4 measure although the type says whole, the usual sign
             // for a measure's rest.
             std::string measures = "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>3</beats>"
                                    "<beat-type>4</beat-type></time><measure-style><multiple-rest>3</multiple-rest>"
                                    "</measure-style></attributes>" + RestXml(3, "whole") + "</measure>";
             for (int m = 2; m <= 4; ++m)
                 measures += "<measure number=\"" + std::to_string(m) + "\">" + RestXml(3, "whole") + "</measure>";
             return OnePart(measures);
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // The reader gathers the measures of a multiple rest into one, so the writer has to
             // unfold it again: three measures and the fourth.
             EXPECT_EQ(d.select_nodes("//measure").size(), 4u);
             EXPECT_EQ(Values(d, "//measure-style/multiple-rest"), "3");
             // The attribute marks each rest as filling its measure; by its type alone, a whole,
             // it would be longer than the 3 quarters it lasts.
             EXPECT_EQ(Values(d, "//note/rest/@measure"), "yes,yes,yes,yes");
             EXPECT_EQ(Quarters(d, "//note/duration"), "3,3,3,3");
         }},
        // Repeats and endings: forward, the first ending to the backward
        // repeat, the second ending open.
        {"RepeatsAndEndings",
         [] {
             // The bar lines carry both ends of the structure: the repeated passage opens before
             // measure 1 and closes after measure 2, under the first ending, and the second ending
             // covers measure 3.
             return OnePart(
                 "<measure number=\"1\"><barline location=\"left\"><bar-style>heavy-light</bar-style><repeat "
                 "direction=\"forward\"/></barline>" + MusicXMLExportAttributes + NoteXml("C5", 4, "whole") +
                 "</measure><measure number=\"2\"><barline location=\"left\"><ending number=\"1\" "
                 "type=\"start\">1.</ending></barline>" + NoteXml("D5", 4, "whole") +
                 "<barline location=\"right\"><bar-style>light-heavy</bar-style><ending number=\"1\" "
                 "type=\"stop\"/><repeat direction=\"backward\"/></barline></measure><measure "
                 "number=\"3\"><barline location=\"left\"><ending number=\"2\" type=\"start\">2.</ending>"
                 "</barline>" + NoteXml("E5", 4, "whole") + "<barline location=\"right\"><ending number=\"2\" "
                 "type=\"discontinue\"/></barline></measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//repeat/@direction"), "forward,backward");
             // The query takes in repeats at either level of the measure. The forward one must be
             // in measure 1 and the backward one in measure 2, where the first ending closes.
             EXPECT_EQ(Values(d, "//measure[repeat or barline/repeat]/@number"), "1,2");
             EXPECT_EQ(Values(d, "//ending/@number"), "1,1,2,2");
             // Each ending has its start and its end; the open one ends with discontinue instead
             // of stop, which leaves out the closing hook.
             EXPECT_EQ(Values(d, "//ending/@type"), "start,stop,start,discontinue");
         }},
        // Segno, coda, a jump back to the segno, an octave line, a
        // metronome mark, a rehearsal mark and a page break.
        {"DirectionsOfThePiece",
         [] {
             // The text passed in may close the direction-type and open another, as the tempo mark
             // does: words and metronome are then two types within one direction, and not two
             // directions.
             auto direction = [](const std::string& type, const std::string& more = "") {
                 return "<direction placement=\"above\"><direction-type>" + type + "</direction-type>" + more +
                        "</direction>";
             };
             return OnePart(
                 "<measure number=\"1\">" + MusicXMLExportAttributes +
                 direction("<words>Andante</words></direction-type><direction-type><metronome><beat-unit>quarter"
                           "</beat-unit><beat-unit-dot/><per-minute>80</per-minute></metronome>") +
                 direction("<segno/>") + NoteXml("C5", 4, "whole") + "</measure><measure number=\"2\">" +
                 direction("<rehearsal>B</rehearsal>") + direction("<octave-shift type=\"down\" size=\"8\"/>") +
                 NoteXml("C6", 2, "half") + direction("<octave-shift type=\"stop\" size=\"8\"/>") +
                 NoteXml("D5", 2, "half") + "</measure><measure number=\"3\"><print new-page=\"yes\"/>" +
                 direction("<coda/>") + NoteXml("E5", 4, "whole") + direction("<words>D.S.</words>") + "</measure>");
         },
         [](TQVScore& s) {
             // The text of the jump is a mark of its own in the program.
             TQVColumn* column = s.GetPiece(0)->GetColumn(2);
             // The jump is added to column 2, the third measure, at tick 384, which is the fourth
             // beat. The words D.S. in the document are text to the reader and make no jump by
             // themselves.
             auto* jump = static_cast<TQVMark*>(CreateItem(itDalSegno, column));
             jump->SetPosition(384);
         },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//metronome/beat-unit"), "quarter");
             EXPECT_EQ(d.select_nodes("//metronome/beat-unit-dot").size(), 1u);
             EXPECT_EQ(Values(d, "//metronome/per-minute"), "80");
             // The sound counts in quarters: 80 dotted quarters a minute are 80 x 1.5 = 120.
             EXPECT_EQ(Values(d, "//direction[direction-type/metronome]/sound/@tempo"), "120");
             // The words of the tempo mark come first in its direction.
             EXPECT_EQ(Values(d, "//direction[direction-type/metronome]/direction-type[1]/words"), "Andante");
             // The words are already part of the tempo mark, so writing them again as a text of
             // their own would give a second match.
             EXPECT_EQ(d.select_nodes("//words[.='Andante']").size(), 1u);
             EXPECT_EQ(Values(d, "//direction[direction-type/segno]/sound/@segno"), "segno");
             EXPECT_EQ(Values(d, "//rehearsal"), "B");
             EXPECT_EQ(Values(d, "//octave-shift/@type"), "down,stop");
             // The pitches are the sounding ones, so the octave line over the C6 changes how it is
             // drawn and not the octave written here.
             EXPECT_EQ(Values(d, "//measure[@number='2']/note/pitch/octave"), "6,5");
             EXPECT_EQ(Values(d, "//measure[print/@new-page='yes']/@number"), "3");
             EXPECT_EQ(d.select_nodes("//direction-type/coda").size(), 1u);
             // The jump names the same label that the segno was given above, which is how the two
             // are matched.
             EXPECT_EQ(Values(d, "//sound/@dalsegno"), "segno");
         }},
        // An octave line that ends where the next begins stops before it
        // starts; the notes keep the pitches they sound.
        {"OctaveLinesOneAfterAnother",
         [] {
             // Each call gives one direction with one end of an octave line; the size is 8 for one
             // octave and 15 for two.
             auto shift = [](const char* type, int size) {
                 return "<direction><direction-type><octave-shift type=\"" + std::string(type) + "\" size=\"" +
                        std::to_string(size) + "\"/></direction-type></direction>";
             };
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + shift("down", 15) + NoteXml("A6", 2, "half") +
                            shift("stop", 15) + shift("up", 8) + NoteXml("C3", 2, "half") + shift("stop", 8) +
                            "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // The two lines meet at the second half note. If the second one started before the
             // first had stopped, both would be open at that point and the order here would be
             // down, up, stop, stop.
             EXPECT_EQ(Values(d, "//octave-shift/@type"), "down,stop,up,stop");
             EXPECT_EQ(Values(d, "//octave-shift/@size"), "15,15,8,8");
             // The octaves are those of the source, though one line is drawn for two octaves and
             // the other for one.
             EXPECT_EQ(Values(d, "//note/pitch/octave"), "6,3");
         }},
        // Two parts in a bracket, with the short names of later systems.
        {"PartGroupAndAbbreviations",
         [] {
             std::string list = "<part-group type=\"start\" number=\"1\"><group-symbol>bracket</group-symbol>"
                                "</part-group>";
             std::string parts;
             // The id joins an entry of the part list to its music, so both texts are built from
             // the same value in one pass.
             for (int p = 1; p <= 2; ++p) {
                 const std::string id = "P" + std::to_string(p);
                 list += "<score-part id=\"" + id + "\"><part-name>Violin " + std::to_string(p) +
                         "</part-name><part-abbreviation>Vl. " + std::to_string(p) +
                         "</part-abbreviation></score-part>";
                 parts += "<part id=\"" + id + "\"><measure number=\"1\">" + MusicXMLExportAttributes +
                          NoteXml("C5", 4, "whole") + "</measure></part>";
             }
             list += "<part-group type=\"stop\" number=\"1\"/>";
             return "<?xml version=\"1.0\"?><score-partwise><part-list>" + list + "</part-list>" + parts +
                    "</score-partwise>";
         },
         nullptr,
         [](const pugi::xml_document& d) {
             // Of the children of the part list only the groups have a type, so the score parts
             // add nothing to this value.
             EXPECT_EQ(Values(d, "//part-list/*/@type"), "start,stop");
             EXPECT_EQ(Values(d, "//part-group/group-symbol"), "bracket");
             EXPECT_EQ(Values(d, "//part-abbreviation"), "Vl. 1,Vl. 2");
             // Both parts come before the end of the group; a group closed too early would have
             // fewer score parts in front of it.
             EXPECT_EQ(d.select_nodes("//part-list/part-group[@type='stop']/preceding-sibling::score-part").size(), 2u);
         }},
        // The dynamics by their letters (sfz is not sf).
        {"Dynamics",
         [] {
             // The four dynamics stand one before each note. Their meaning lies in the element
             // name alone, so the check collects names, and a trailing space separates sfz from
             // sf.
             auto dynamic = [](const char* name) {
                 return std::string("<direction><direction-type><dynamics><") + name +
                        "/></dynamics></direction-type></direction>";
             };
             return OnePart("<measure number=\"1\">" + MusicXMLExportAttributes + dynamic("sfz") + NoteXml("C5", 1, "quarter") +
                            dynamic("sf") + NoteXml("C5", 1, "quarter") + dynamic("fz") +
                            NoteXml("C5", 1, "quarter") + dynamic("pp") + NoteXml("C5", 1, "quarter") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             std::string names;
             for (const pugi::xpath_node& node : d.select_nodes("//dynamics/*")) names += node.node().name() + std::string(" ");
             EXPECT_EQ(names, "sfz sf fz pp ");
         }},
    };
    return cases;
}

class MusicXMLExportCase : public testing::TestWithParam<TMusicXMLExportCase> {};

TEST_P(MusicXMLExportCase, WritesTheDocument) {
    auto score = Build(GetParam());
    const std::string text = Export(*score);
    // The declaration has to be the first thing in the text, exact to the letter; a search limited
    // to position 0 tests just that. The line below makes sure that lines end with a line feed
    // alone.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const pugi::xml_document document = Parse(text);
    GetParam().Check(document);
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// and underscores, as the test framework requires.
INSTANTIATE_TEST_SUITE_P(Table, MusicXMLExportCase, testing::ValuesIn(MusicXMLExportCases()),
                         [](const testing::TestParamInfo<TMusicXMLExportCase>& info) { return std::string(info.param.Name); });

TEST(MusicXMLExport, APartViewWritesOnlyTheCursorPart) {
    std::string parts, list;
    for (int p = 1; p <= 3; ++p) {
        const std::string id = "P" + std::to_string(p);
        list += "<score-part id=\"" + id + "\"><part-name>Part " + std::to_string(p) + "</part-name></score-part>";
        parts += "<part id=\"" + id + "\"><measure number=\"1\">" + MusicXMLExportAttributes + NoteXml("C5", 4, "whole") +
                 "</measure></part>";
    }
    auto score = ReadText("<?xml version=\"1.0\"?><score-partwise><part-list>" + list + "</part-list>" + parts +
                          "</score-partwise>");
    // The part to write is the one the cursor of the view stands in, so the score needs a view.
    // The cursor is set after the score is attached, and the index counts from 0: 2 is the third
    // part.
    TQVScoreView view;
    view.SetScore(score.get());
    view.SetCursorPart(2);
    score->SetViewStyle(TQVViewStyle::vsPart);
    const pugi::xml_document document = Parse(Export(*score));
    // The part keeps the id of its place in the full score. The list entry, the music and the
    // instrument have to use the same one, or the references between them would break.
    EXPECT_EQ(Values(document, "//score-part/@id"), "P3");
    EXPECT_EQ(Values(document, "//part/@id"), "P3");
    EXPECT_EQ(Values(document, "//score-instrument/@id"), "P3-I3");
    // Detached while both objects still exist; the view, declared later, is destroyed before the
    // score.
    view.SetScore(nullptr);
}

// Every kind the reader turns into a chord string is written back as that
// kind; strings from the palette and from named notes are written as the
// chord symbols read them (the plain seventh item is the seventh).
TEST(MusicXMLExport, ChordKindsComeBackAsTheChordStringsMeanThem) {
    // The list of kinds is the reader's own, so a kind added there is tested here at once. Reading
    // turns it into a chord string and writing has to find the kind from that string.
    for (const std::string_view kind : HarmonyKinds) {
        auto score = ReadText(OnePart(ChordSymbol(std::string(kind))));
        EXPECT_EQ(Values(Parse(Export(*score)), "//harmony/kind"), kind);
    }
    // These strings are set directly, as they do not come from reading a kind. Different strings
    // may mean one kind, and an empty one, with the root alone, is a major chord.
    const struct {
        std::vector<uint8_t> Items;
        const char* Kind;
    } cases[] = {
        {{0x10, 0xB0}, "dominant"},
        {{0x30, 0x10, 0xB0}, "major-seventh"},
        {{0x20, 0x10, 0xB0}, "minor-seventh"},
        {{0x10, 0x98}, "diminished"},
        {{0x10, 0xB8}, "diminished-seventh"},
        {{0x10, 0xF0}, "augmented"},
        {{0x20, 0x70, 0x30, 0x12}, "major-minor"},
        {{0x20, 0x12, 0x96}, "half-diminished"},
        {{0x30, 0x10}, "major"},
        {{0x20, 0x13}, "minor-ninth"},
        {{0x15, 0x70, 0xD0}, "dominant-13th"},
        {{}, "major"},
        {{0x10, 0xB7}, "dominant"},
    };
    for (const auto& c : cases) {
        auto score = ReadText(OnePart(ChordSymbol("major")));
        // Replaces the string of the major chord just read, so the document only serves to provide
        // a chord symbol to change.
        SetChordTokens(*score, c.Items);
        EXPECT_EQ(Values(Parse(Export(*score)), "//harmony/kind"), c.Kind) << c.Kind;
    }
}

TEST(MusicXMLExport, RefusesAScoreWithoutPartsOrLayout) {
    auto empty = NewScore();
    // A new score with a layout has no parts yet, so there is nothing to write.
    EXPECT_THROW(Export(*empty), EQVError);
    // Made directly and not by NewScore, which is what gives the other scores their layout.
    TQVScore bare; // no layout engine
    TQVMemoryStream stream;
    EXPECT_THROW(bare.SaveToMusicXML(stream), EQVError);
}

// --- round trips ---------------------------------------------------------------------

std::string JoinLines(const std::vector<std::string>& lines) {
    // Adds a space after each line, the last included, so the text can be split again at blanks.
    std::string text;
    for (const auto& line : lines) text += line + " ";
    return text;
}

// What a score holds of its music, as text: per part and measure the notes,
// rests, keys, times, clefs, ties, slurs, tuplets, lyrics, chord symbols and
// barlines with their places, voices and durations.
std::string Music(TQVScore& score) {
    std::ostringstream out;
    // The last piece is the one looked at.
    TQVPiece* piece = score.GetPiece(score.GetPieceCount() - 1);
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        TQVPart* part = piece->GetPart(p);
        out << "part " << p << " staves " << part->GetStaffCount() << "\n";
        for (int m = 0; m < part->GetMeasureCount(); ++m) {
            TQVMeasure* measure = part->GetMeasure(m);
            std::ostringstream items;
            for (int i = 0; i < measure->GetItemCount(); ++i) {
                TQVItem* item = measure->GetItem(i);
                const int type = item->ItemType();
                if (type == itNote) {
                    auto* note = static_cast<TQVNote*>(item);
                    // A note becomes one word, its values split by slashes: position, duration,
                    // length, voice code and pitch byte. A note on the second beat begins with
                    // n128. A difference in a failed comparison can thus be read off directly.
                    items << " n" << note->Position() << "/" << note->Duration() << "/" << note->Length() << "/"
                        << int(note->VoiceCode()) << "/" << int(note->GetPitchByte(false));
                    // The curves are added to the word of their note: t where the flag bit marks a
                    // tie, s for the rest, the slurs. A slur that moved to another note therefore
                    // changes two words.
                    for (int c = 0; c < note->GetChildCount(); ++c)
                        if (note->GetChild(c)->ItemType() == itLiga)
                            items << (note->GetChild(c)->Data().Bit(LigaRec::Flags, 4) ? "t" : "s");
                } else if (type == itRest) {
                    auto* rest = static_cast<TQVPause*>(item);
                    items << " r" << rest->Position() << "/" << rest->Length() << "/" << int(rest->VoiceCode());
                } else if (type == itKeySignature || type == itClef || type == itTuplet) {
                    items << " k" << type << "/" << int(static_cast<TQVMark*>(item)->Value());
                } else if (type == itLyric) {
                    items << " l" << JoinLines(static_cast<TQVLyric*>(item)->Lines);
                } else if (type == itChordSymbol) {
                    auto* chord = static_cast<TQVChord*>(item);
                    items << " c";
                    // A chord symbol may have no data, in which case only its letter is written.
                    if (chord->ChordData())
                        for (uint8_t b : *chord->ChordData()) items << int(b) << ".";
                }
            }
            // Time signatures and bar lines belong to the columns, shared by the parts, so each
            // part's text repeats them. A measure without a column is passed over.
            TQVColumn* column = piece->GetColumn(m);
            for (int i = 0; column && i < column->GetItemCount(); ++i) {
                const int type = column->GetItem(i)->ItemType();
                if (type == itTimeSignature) items << " time" << static_cast<TQVMark*>(column->GetItem(i))->ValueWord();
                // The test by range relies on the bar line types being numbered without a gap
                // between these two.
                if (type >= itRepeatStart && type <= itPieceStart) items << " bar" << type;
            }
            // In time order: the reader's item order within a tick is its own.
            std::istringstream split(items.str());
            // Split at blanks and sorted, so each measure is a set of words without regard to item
            // order. A lyric of several words falls apart into several entries; both scores are
            // treated alike, so the comparison still holds.
            std::vector<std::string> tokens{std::istream_iterator<std::string>(split), {}};
            std::sort(tokens.begin(), tokens.end());
            out << " m" << m;
            for (const std::string& token : tokens) out << " " << token;
            out << "\n";
        }
    }
    return out.str();
}

TEST(MusicXMLExport, SmallScoresComeBackWithTheirMusic) {
    // Two staves in 3/4 at divisions of 2: the upper voice has 1 + 1 + 2 + 2 = 6, the backup goes
    // back by 6, and the lower staff has one dotted half. A slur stays inside the measure, a tie
    // crosses the bar line, and a repeat closes the first measure.
    const std::string piano = "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>"
                              "Piano</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\">"
                              "<attributes><divisions>2</divisions><key><fifths>-3</fifths><mode>minor</mode></key>"
                              "<time><beats>3</beats><beat-type>4</beat-type></time><staves>2</staves>"
                              "<clef number=\"1\"><sign>G</sign><line>2</line></clef><clef number=\"2\"><sign>F</sign>"
                              "<line>4</line></clef></attributes>" +
                              NoteXml("C5", 1, "eighth", "<staff>1</staff><notations><slur type=\"start\"/></notations>") +
                              NoteXml("D5", 1, "eighth", "<staff>1</staff>") +
                              NoteXml("Eb5", 2, "quarter", "<staff>1</staff><notations><slur type=\"stop\"/></notations>") +
                              NoteXml("G5", 2, "quarter",
                                      "<staff>1</staff><notations><tied type=\"start\"/></notations>") +
                              "<backup><duration>6</duration></backup>" +
                              NoteXml("C3", 6, "half", "<dot/><voice>5</voice><staff>2</staff>") +
                              "<barline location=\"right\"><bar-style>light-heavy</bar-style><repeat direction="
                              "\"backward\"/></barline></measure><measure number=\"2\">" +
                              NoteXml("G5", 2, "quarter", "<staff>1</staff><notations><tied type=\"stop\"/></notations>") +
                              RestXml(4, "half", "<staff>1</staff>") + "<backup><duration>6</duration></backup>" +
                              NoteXml("C3", 6, "half", "<dot/><voice>5</voice><staff>2</staff>") +
                              "</measure></part></score-partwise>";
    // Three syllables with a chord symbol: the word is divided over the first two notes, and the
    // third has a syllable of its own.
    const std::string chorale = OnePart(
        "<measure number=\"1\">" + MusicXMLExportAttributes + "<harmony><root><root-step>F</root-step></root><kind>major</kind>"
        "</harmony>" +
        NoteXml("F4", 1, "quarter", "<lyric number=\"1\"><syllabic>begin</syllabic><text>Hal</text></lyric>") +
        NoteXml("G4", 1, "quarter", "<lyric number=\"1\"><syllabic>end</syllabic><text>le</text></lyric>") +
        NoteXml("A4", 2, "half", "<lyric number=\"1\"><syllabic>single</syllabic><text>lu</text></lyric>") +
        "</measure>");
    std::string tabTuning;
    const char* steps[] = {"E", "A", "D", "G", "B", "E"};
    const int octaves[] = {2, 2, 3, 3, 3, 4};
    for (int i = 0; i < 6; ++i)
        tabTuning += "<staff-tuning line=\"" + std::to_string(i + 1) + "\"><tuning-step>" + steps[i] +
                     "</tuning-step><tuning-octave>" + std::to_string(octaves[i]) + "</tuning-octave></staff-tuning>";
    // A triplet on a tablature staff at divisions of 6: three notes of 2 make a quarter, and with
    // 6 and 12 the measure adds up to 24, four quarters.
    const std::string guitar = OnePart(
        "<measure number=\"1\"><attributes><divisions>6</divisions><clef><sign>TAB</sign><line>5</line></clef>"
        "<staff-details><staff-lines>6</staff-lines>" +
        tabTuning + "</staff-details></attributes>" +
        [] {
            std::string n;
            for (int i = 0; i < 3; ++i)
                n += NoteXml("E4", 2, "eighth",
                             "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                             "</time-modification>");
            return n;
        }() +
        NoteXml("B3", 6, "quarter") + NoteXml("G3", 12, "half") + "</measure>");
    for (const std::string& source : {piano, chorale, guitar}) {
        auto first = ReadText(source);
        // The second score is read from what the first one wrote, so the comparison covers reader
        // and writer together. An element that both pass over would not show here; the table of
        // cases above checks the document itself.
        const std::string written = Export(*first);
        // Only for its check that the text is well-formed; the document is not used.
        Parse(written);
        auto second = ReadText(written);
        EXPECT_EQ(Music(*second), Music(*first)) << written;
        TQVStaff* staffA = first->GetPiece(0)->GetPart(0)->GetStaff(0);
        TQVStaff* staffB = second->GetPiece(0)->GetPart(0)->GetStaff(0);
        // Tuning and line count are not in the text that Music gives, so they are compared
        // separately.
        EXPECT_EQ(staffA->Tuning(), staffB->Tuning());
        EXPECT_EQ(staffA->LineCount(), staffB->LineCount());
    }
}

// A tempo mark with words keeps them through export and reading back: one
// direction of words, metronome mark and tempo, read as one tempo mark.
TEST(MusicXMLExport, ATempoMarkComesBackWithItsWords) {
    // Finds the first tempo mark in the columns, or gives null. On the way it checks that the
    // first measure holds no separate text item, which is what the words would become if they were
    // not joined to the mark. EXPECT can be used here, but an ASSERT could not, since the function
    // returns a value.
    auto tempoMark = [](TQVScore& score) -> const TQVMark* {
        TQVPiece* piece = score.GetPiece(0);
        for (TQVItem* item : piece->GetPart(0)->GetMeasure(0)->Items())
            EXPECT_NE(item->ItemType(), itExpression) << "the words stand apart from the tempo mark";
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            for (TQVItem* item : piece->GetColumn(c)->Items())
                if (item->ItemType() == itTempo) return static_cast<const TQVMark*>(item);
        return nullptr;
    };
    auto first = ReadText(OnePart("<measure number=\"1\">" + MusicXMLExportAttributes +
                                  "<direction placement=\"above\"><direction-type><words>Andante</words>"
                                  "</direction-type><direction-type><metronome><beat-unit>quarter</beat-unit>"
                                  "<per-minute>80</per-minute></metronome></direction-type><sound tempo=\"80\"/>"
                                  "</direction>" +
                                  NoteXml("C5", 4, "whole") + "</measure>"));
    const std::string written = Export(*first);
    const pugi::xml_document document = Parse(written);
    EXPECT_EQ(Values(document, "//direction/direction-type/words"), "Andante");
    // The condition in the query asks for words and metronome within one direction; as two
    // directions they would be read back as two things.
    EXPECT_EQ(Values(document, "//direction[direction-type/words]/direction-type/metronome/per-minute"), "80");
    EXPECT_EQ(Values(document, "//direction[direction-type/words]/sound/@tempo"), "80");
    auto second = ReadText(written);
    // Both scores go through the same checks, so a mark that was already read wrongly the first
    // time is not taken for a loss in writing.
    for (TQVScore* score : {first.get(), second.get()}) {
        const TQVMark* tempo = tempoMark(*score);
        ASSERT_NE(tempo, nullptr);
        EXPECT_EQ(tempo->Text, "Andante");
        EXPECT_EQ(tempo->ValueWord(), 80);
        EXPECT_EQ(score->GetPiece(0)->Tempo(), 80);
    }
}

// --- validity ---------------------------------------------------------------------------

TEST(MusicXMLExport, EveryDocumentValidatesAgainstTheSchema) {
    // The check gives its reason through the variable, which lives only for this statement and is
    // used as the skip message.
    if (std::string why; !SchemaAvailable(why)) GTEST_SKIP() << why;
    std::vector<std::pair<std::string, std::string>> documents;
    // Documents are gathered first and validated afterwards. The cases of the table are included
    // with their changes made in code, since Build applies them.
    for (const TMusicXMLExportCase& c : MusicXMLExportCases()) {
        auto score = Build(c);
        documents.emplace_back(c.Name, Export(*score));
    }
    if (HasSuite())
        for (const auto& file : SuiteFiles()) {
            if (file.extension() != ".xml" && file.extension() != ".musicxml") continue;
            auto score = NewScore();
            // A suite file that is refused with an EQVError, in reading or writing, adds no
            // document here; this test is about the documents that do get written.
            try {
                score->LoadFromFile(file.string());
                documents.emplace_back(file.stem().string(), Export(*score));
            } catch (const EQVError&) {
            }
        }
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        Parse(text);
        EXPECT_EQ(SchemaErrors(name, text), "");
    }
}

} // namespace

// --- a score read from a MIDI file -----------------------------------------------------

namespace {

// A Standard MIDI File of format 1, 96 ticks a quarter note: one track per
// list of (start, length, channel, key) notes.
std::vector<uint8_t> MidiFile(const std::vector<std::vector<std::array<int, 4>>>& tracks) {
    std::vector<uint8_t> out;
    auto put = [&](std::vector<uint8_t>& to, uint32_t value, int bytes) {
        // Writes a number with its highest byte first, as MIDI files have it: 96 in two bytes is
        // 00 60.
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) to.push_back(static_cast<uint8_t>(value >> shift));
    };
    auto varlen = [](std::vector<uint8_t>& to, uint32_t value) {
        // A variable-length number has 7 bits to a byte, and the high bit is set on each byte but
        // the last. The loop collects the groups from the low end, so they are put out in reverse:
        // 192 = 1 x 128 + 64 gives 81 40. Five bytes are enough for 32 bits.
        uint8_t buffer[5];
        int n = 0;
        buffer[n++] = value & 0x7F;
        while (value >>= 7) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
        while (n > 0) to.push_back(buffer[--n]);
    };
    // The header chunk is 6 bytes long: the format, here 1, then the number of tracks and the
    // ticks to a quarter, two bytes each.
    out.insert(out.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
    put(out, static_cast<uint32_t>(tracks.size()), 2);
    put(out, 96, 2);
    for (const auto& notes : tracks) {
        // Note-ons and note-offs in time order, the offs first at one time.
        std::vector<std::array<int, 4>> events; // time, off, channel, key
        for (const auto& [start, length, channel, key] : notes) {
            // The second value is 1 where the note begins and 0 where it ends.
            events.push_back({start, 1, channel, key});
            events.push_back({start + length, 0, channel, key});
        }
        // At one time the ends sort before the beginnings. If a key is struck again at the moment
        // it is released, the other order would let the release end the new note.
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
            return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
        });
        std::vector<uint8_t> data;
        int time = 0;
        for (const auto& [at, on, channel, key] : events) {
            // A track holds the distance from the event before and not the time itself, so the
            // last time is kept along; sorted events make the distance 0 or more.
            varlen(data, static_cast<uint32_t>(at - time));
            time = at;
            // The status byte joins the kind of event, 90 for on and 80 for off, with the channel
            // in its low four bits, so channels count from 0. A note begins with velocity 100.
            data.insert(data.end(), {static_cast<uint8_t>((on ? 0x90 : 0x80) | channel), static_cast<uint8_t>(key),
                                     static_cast<uint8_t>(on ? 100 : 0)});
        }
        // The event that must close a track, at a distance of 0. It counts towards the chunk
        // length, which is why the data is finished before the length is written.
        data.insert(data.end(), {0, 0xFF, 0x2F, 0});
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put(out, static_cast<uint32_t>(data.size()), 4);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// The notes of each part: measure, tick, length and the key they sound.
std::vector<std::vector<std::array<int, 4>>> SoundingNotes(TQVScore& score) {
    std::vector<std::vector<std::array<int, 4>>> parts;
    // Takes the last piece, as Music does.
    TQVPiece* piece = score.GetPiece(score.GetPieceCount() - 1);
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        auto& rows = parts.emplace_back();
        TQVPart* part = piece->GetPart(p);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const TQVItem* item : part->GetMeasure(m)->Items())
                if (item->ItemType() == itNote) {
                    const auto* note = static_cast<const TQVNote*>(item);
                    // The key that sounds is used and not the place on the staff, so a
                    // transposition or a drum map counts in the result.
                    rows.push_back({m, note->Position(), note->Length(), note->GetPlayKey()});
                }
        // Sorted by measure, then tick, length and key, so two scores can be compared although
        // their items are stored in different orders.
        std::sort(rows.begin(), rows.end());
    }
    return parts;
}

// A score read from the bytes of a MIDI file, as the program opens one: a
// window on it while it loads.
struct TExportMidiRead {
    // The score is declared before the view: members are destroyed in reverse order, so the view
    // goes first.
    std::unique_ptr<TQVScore> Score;
    TQVScoreView View;
    // The bytes go through a temporary file because the score is loaded by its path. The unnamed
    // stream is destroyed at the end of its statement, which closes the file, so it is complete
    // when it is loaded. The file is removed again after a load that succeeds.
    TExportMidiRead(const std::vector<uint8_t>& file, const char* name) : Score(NewScore()) {
        const std::filesystem::path path = TestTempPath(name).string() + ".mid";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        // The view is attached before the load, so it is there while the file is read.
        View.SetScore(Score.get());
        Score->LoadFromFile(path.string());
        std::filesystem::remove(path);
    }
    // Takes the view off the score while both still exist.
    ~TExportMidiRead() { View.SetScore(nullptr); }
};

} // namespace

TEST(MusicXMLExport, AScoreReadFromMidiKeepsEveryMeasureAndNote) {
    // Has to equal the ticks to a quarter that MidiFile writes in the header. The melody adds up
    // to 16 quarters without a gap and the bass to four whole notes, so both tracks fill four
    // measures of 4/4.
    constexpr int Q = 96;
    // A melody over four measures of 4/4 (an F sharp among its notes) and a
    // bass of whole notes on another channel.
    const std::vector<uint8_t> file = MidiFile({
        {{0, Q, 0, 72}, {Q, Q, 0, 74}, {2 * Q, Q, 0, 76}, {3 * Q, Q, 0, 78}, {4 * Q, 2 * Q, 0, 79},
         {6 * Q, Q, 0, 81}, {7 * Q, Q, 0, 83}, {8 * Q, 4 * Q, 0, 84}, {12 * Q, 2 * Q, 0, 79}, {14 * Q, 2 * Q, 0, 72}},
        {{0, 4 * Q, 1, 48}, {4 * Q, 4 * Q, 1, 53}, {8 * Q, 4 * Q, 1, 55}, {12 * Q, 4 * Q, 1, 48}},
    });
    TExportMidiRead read(file, "xmlexport");
    // A borrowed pointer: the score stays owned by the reading object, which must live to the end
    // of the test.
    TQVScore* imported = read.Score.get();
    const auto original = SoundingNotes(*imported);
    ASSERT_EQ(original.size(), 2u);
    // No note crosses a bar line, so none has to be split and the counts are those of the two
    // tracks.
    EXPECT_EQ(original[0].size(), 10u);
    EXPECT_EQ(original[1].size(), 4u);

    const std::string text = Export(*imported);
    const pugi::xml_document document = Parse(text);
    // Each part must have its four measures, so parts of different lengths would be noticed too.
    for (const pugi::xpath_node& part : document.select_nodes("//part"))
        EXPECT_EQ(part.node().select_nodes("measure").size(), 4u) << part.node().attribute("id").value();
    auto reread = ReadText(text);
    // The result of the import is compared with the reread document, and not with the MIDI input,
    // so what the import decides is outside this test.
    EXPECT_EQ(SoundingNotes(*reread), original);
}

// --- slurs and titles --------------------------------------------------------------------

namespace {

// The slurs of a document's first part as pairs of notes, each note named
// by its measure, onset (in divisions of a whole note: 4 x divisions), pitch
// and whether it is a grace note. A stop may come before its start in the
// document (a slur back to an earlier voice of the measure); the number pairs
// them.
std::multiset<std::string> SlurPairs(const pugi::xml_document& document) {
    std::multiset<std::string> pairs;
    const pugi::xml_node part = document.child("score-partwise").child("part");
    // Holds each slur that has begun and waits for its end, by number; it lives across the
    // measures, so a slur may pass bar lines.
    std::map<std::string, std::string> open;
    int divisions = 1, index = 0;
    for (const pugi::xml_node measure : part.children("measure")) {
        // Holds the ends met before their start, by number. It begins empty in each measure, so an
        // end can wait for a start only within its own measure.
        std::map<std::string, std::vector<std::string>> early;
        long time = 0, last = 0;
        for (const pugi::xml_node element : measure.children()) {
            const std::string tag = element.name();
            if (tag == "attributes" && element.child("divisions"))
                divisions = std::max(element.child("divisions").text().as_int(1), 1);
            else if (tag == "backup") time -= element.child("duration").text().as_int();
            else if (tag == "forward") time += element.child("duration").text().as_int();
            if (tag != "note") continue;
            const bool chord = element.child("chord"), grace = element.child("grace");
            // A note of a chord starts with the note before it, but the time has already moved on
            // past that note, so its remembered start is used.
            const long onset = chord ? last : time;
            const pugi::xml_node pitch = element.child("pitch");
            // The start is brought to 96 parts a quarter so that documents with different
            // divisions compare: a start of 3 at 2 divisions gives 144. The pitch is its step,
            // alteration and octave, where a missing alteration adds nothing.
            const std::string name = std::to_string(index) + "@" + std::to_string(onset * 96 / divisions) + ":" +
                                     pitch.child_value("step") + pitch.child_value("alter") +
                                     pitch.child_value("octave") + (grace ? "g" : "");
            for (const pugi::xml_node slur : element.child("notations").children("slur")) {
                const std::string number = slur.attribute("number").as_string("1");
                if (std::string(slur.attribute("type").value()) == "start") {
                    // A start first looks for an end that came earlier in this measure under its
                    // number, and takes the oldest. Only without one does it stay open for an end
                    // still to come.
                    if (!early[number].empty()) {
                        pairs.insert(name + " - " + early[number].front());
                        early[number].erase(early[number].begin());
                    } else {
                        open[number] = name;
                    }
                } else if (std::string(slur.attribute("type").value()) == "stop") {
                    // An end closes the open slur of its number; with none open it is kept for a
                    // start later in the measure.
                    if (open.count(number)) {
                        pairs.insert(open[number] + " - " + name);
                        open.erase(number);
                    } else {
                        early[number].push_back(name);
                    }
                }
            }
            if (!chord) {
                // The notes of a chord last together, so only the first one moves the time, and a
                // grace note takes none.
                last = time;
                if (!grace) time += element.child("duration").text().as_int();
            }
        }
        // An end without a start is listed with a question mark, and a start without an end
        // likewise after the last measure. A broken slur thus makes the sets differ and is not
        // dropped in silence.
        for (const auto& [number, stops] : early)
            for (const std::string& stop : stops) pairs.insert("? - " + stop);
        ++index;
    }
    for (const auto& [number, start] : open) pairs.insert(start + " - ?");
    return pairs;
}

} // namespace

// Slurs come back on the notes they joined, with numbers that pair them in
// the document: over bar lines, nested, stopping and starting on one note,
// on chords, from the lower staff to the upper one (its stop written first),
// in two voices at once, from a grace note, from one voice to another.
TEST(MusicXMLExport, SlursComeBackOnTheirNotes) {
    const std::filesystem::path file = std::filesystem::path(QV_TEST_DATA_DIR) / "musicxml" / "piano-slurs.xml";
    std::ifstream in(file, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto score = ReadText(original);
    const std::string text = Export(*score);
    // The expectation comes from the source document by the same function, so only the notes
    // joined count and not the numbers the writer chose.
    const auto expected = SlurPairs(Parse(original));
    // Makes sure that the comparison has the full set of slurs to work on.
    ASSERT_EQ(expected.size(), 15u);
    EXPECT_EQ(SlurPairs(Parse(text)), expected);
    // Read again, the document gives the same slurs.
    auto again = ReadText(text);
    // A second pass through reader and writer would show a slur that the written document carries
    // only for the first reading.
    EXPECT_EQ(SlurPairs(Parse(Export(*again))), expected);
}

// Lines of read documents whose end no note of their own voice reaches are
// written with their stops: a trill's wavy line stopped in another voice
// after its own voice has ended, a pedal never released, a pedal pressed
// again without a release between, and a release with no pedal down.
TEST(MusicXMLExport, LinesOfAReadDocumentAreWrittenWithTheirStops) {
    struct TCase {
        const char* Name;
        std::string Document;
        // The number of complete pairs expected by the name of the line.
        std::map<std::string, int> Paired;
    };
    auto direction = [](const std::string& type) {
        return "<direction><direction-type>" + type + "</direction-type></direction>";
    };
    // The wavy line starts on the whole note of voice 1 and stops on the second half of voice 2,
    // where voice 1 has no note left. The pedal case has a release with nothing down and two
    // presses without a release: each press has to get its end, which makes two pairs, and the
    // lone release makes none.
    const std::vector<TCase> cases = {
        {"wavy line stopped in another voice",
         OnePart(FirstMeasure(NoteXml("C5", 4, "whole",
                                      "<voice>1</voice><notations><ornaments><trill-mark/><wavy-line type=\"start\" "
                                      "number=\"1\"/></ornaments></notations>") +
                              "<backup><duration>4</duration></backup>" + NoteXml("E4", 2, "half", "<voice>2</voice>") +
                              NoteXml("G4", 2, "half",
                                      "<voice>2</voice><notations><ornaments><wavy-line type=\"stop\" "
                                      "number=\"1\"/></ornaments></notations>"))),
         {{"wavy-line", 1}}},
        {"pedals",
         OnePart(FirstMeasure(direction("<pedal type=\"stop\"/>") + direction("<pedal type=\"start\"/>") +
                              NoteXml("C4", 2, "half") + direction("<pedal type=\"start\"/>") +
                              NoteXml("D4", 2, "half")) +
                 MeasureXml(2, NoteXml("E4", 4, "whole"))),
         {{"pedal", 2}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto score = ReadText(c.Document);
        const std::string text = Export(*score);
        const pugi::xml_document document = Parse(text);
        // Filled by the function called below, over the parts of the document; what it returns are
        // the faults, each reported on its own with the document.
        std::map<std::string, int> paired;
        for (pugi::xml_node part : document.child("score-partwise").children("part"))
            for (const std::string& fault : Unpaired(part, paired)) ADD_FAILURE() << fault << "\n" << text;
        // An empty list of faults would also come from a document without lines, so the pairs are
        // counted as well.
        EXPECT_EQ(paired, c.Paired) << text;
    }
}

// The work's title stays the work's title where a credit shows it.
TEST(MusicXMLExport, TheWorkTitleShownByACreditIsKept) {
    auto score = ReadText(R"(<score-partwise version="3.1"><work><work-title>Quartet in D</work-title></work>
<credit page="1"><credit-words default-x="600" default-y="1600" justify="center" font-size="22">Quartet in D
</credit-words></credit><part-list><score-part id="P1"><part-name>Violin</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes><note><pitch><step>A</step>
<octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>)");
    const pugi::xml_document document = Parse(Export(*score));
    // child_value gives a C string, so the contents are compared and not the pointers. A missing
    // element would give an empty text and fail here.
    EXPECT_STREQ(document.child("score-partwise").child("work").child_value("work-title"), "Quartet in D");
}

namespace {

// What a document says of its work, its movement, its parts' names (each
// name's lines, "/" between them) and its tempo, one line each.
std::string ExportHeaderSummary(const std::string& text) {
    const pugi::xml_document document = Parse(text);
    const pugi::xml_node root = document.child("score-partwise");
    // Splits a name at either line-end character, trims the blanks of each line and joins them
    // with a slash, so 1 and 2 on two lines give 1/2. Carriage return and line feed together leave
    // an empty piece between them, which is dropped, so the kind of line break makes no
    // difference.
    auto lines = [](std::string name) {
        std::string joined;
        size_t start = 0;
        while (start <= name.size()) {
            size_t end = name.find_first_of("\r\n", start);
            if (end == std::string::npos) end = name.size();
            std::string line = name.substr(start, end - start);
            // For a line of blanks only, the search finds nothing and gives the largest position;
            // erase then clears the line. In the next statement that position plus 1 wraps to 0,
            // which clears an empty line again without harm.
            line.erase(0, line.find_first_not_of(' '));
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty()) joined += (joined.empty() ? "" : "/") + line;
            start = end + 1;
        }
        return joined;
    };
    // A missing element gives an empty text and its line in the summary stays, so the summaries of
    // two documents can be compared line for line.
    std::string summary = std::string("work-title: ") + root.child("work").child_value("work-title") +
                          "\nmovement-title: " + root.child_value("movement-title") + "\nparts:";
    for (const pugi::xml_node part : root.child("part-list").children("score-part"))
        summary += " [" + lines(part.child_value("part-name")) + "]";
    // The first stated tempo counts. The word none keeps a document without a tempo apart from one
    // with an empty value.
    const pugi::xpath_node tempo = document.select_node("//sound[@tempo]");
    summary += std::string("\ntempo: ") + (tempo ? tempo.node().attribute("tempo").value() : "none");
    return summary;
}

// The score saved as a score file and opened again.
std::unique_ptr<TQVScore> ExportThroughScoreFile(TQVScore& score, const std::string& name) {
    const std::filesystem::path saved = TestTempPath(name).string() + ".sfd";
    // The stored file is the only thing passed on: a fresh score reads it, so what the first score
    // still has in memory cannot help.
    score.SaveToFile(saved.string());
    auto reopened = NewScore();
    reopened->LoadFromFile(saved.string());
    std::filesystem::remove(saved);
    return reopened;
}

} // namespace

// The writer says what the file it was read from says of the work and the
// movement (a song of a cycle: the cycle is the work, though the song's
// title, over two lines, is the first title on the page), the parts' names
// (with their line breaks) and the tempo (none where the file gives none),
// written from the file read and from the score file saved from it.
TEST(MusicXMLExport, TheHeaderIsWrittenAsRead) {
    // Of the two title credits the song's own comes first in the document although it stands lower
    // on the page, 1540 against 1600, so a writer that took the first title for the work's would
    // swap the two.
    const std::string cycle = R"(<?xml version="1.0" encoding="UTF-8"?><score-partwise version="3.1">
<work><work-title>Dichterliebe</work-title></work><movement-title>1. Im wundersch&#246;nen Monat Mai</movement-title>
<identification><creator type="composer">Robert Schumann</creator></identification>
<credit page="1"><credit-type>title</credit-type><credit-words default-x="600" default-y="1540" justify="center"
font-size="16">1. Im wundersch&#246;nen
Monat Mai</credit-words></credit>
<credit page="1"><credit-type>title</credit-type><credit-words default-x="600" default-y="1600" justify="center"
font-size="22">Dichterliebe</credit-words></credit>
<part-list><score-part id="P1"><part-name>Voice</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes><note><pitch><step>A</step>
<octave>4</octave></pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>)";
    auto withoutCredits = [&] {
        std::string text = cycle;
        // The blank behind credit in the search text keeps it from matching credit-type or
        // credit-words. Both credits lie together before the part list, so one cut removes them.
        text.erase(text.find("<credit "), text.find("<part-list>") - text.find("<credit "));
        return text;
    };
    auto withTempo = [&] {
        std::string text = cycle;
        text.insert(text.find("<note>"), R"(<sound tempo="72"/>)");
        return text;
    };
    auto withNames = [&](const std::string& names) {
        std::string text = cycle;
        const size_t at = text.find("<part-name>");
        // The replacement reaches to the end of the closing tag, whose length is the 12 added. It
        // may therefore bring further elements with it, as the case with an abbreviation does.
        text.replace(at, text.find("</part-name>") + 12 - at, names);
        return text;
    };
    struct TCase {
        std::string Name;
        std::string Document;
    };
    std::vector<TCase> cases = {
        {"song of a cycle with credits", cycle},
        {"song of a cycle", withoutCredits()},
        {"tempo", withTempo()},
        {"name of two lines", withNames("<part-name>1\n2</part-name>")},
        {"names broken by references",
         withNames("<part-name>Horn in F&#13;1 and 2</part-name><part-abbreviation>Hn.&#10;1.2"
                   "</part-abbreviation>")},
    };
    if (HasSuite()) {
        // The suite's file is added only where the suite is present; the other cases run without
        // it.
        std::ifstream in(SuiteFolder() / "72b-TransposingInstruments-Full.xml", std::ios::binary);
        cases.push_back({"suite file without a tempo", std::string(std::istreambuf_iterator<char>(in), {})});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The source document gives the expectation through the same summary, so no values are
        // spelled out per case.
        const std::string original = ExportHeaderSummary(c.Document);
        auto score = ReadText(c.Document);
        EXPECT_EQ(ExportHeaderSummary(Export(*score)), original) << "written from the file read";
        auto reopened = ExportThroughScoreFile(*score, "xmlheader");
        // Shows that the score file keeps what the header needs: the score written here was read
        // from the stored file and has not seen the MusicXML document.
        EXPECT_EQ(ExportHeaderSummary(Export(*reopened)), original) << "written from the score file";
    }
}

// The notes of a drum part (MIDI channel 10) are written unpitched, at their
// places on the staff, each with the instrument of its drum (its MIDI key as
// midi-unpitched): each comes back as its drum, in its place on the staff.
TEST(MusicXMLExport, DrumsComeBackAsTheirDrums) {
    // Has to match the ticks that MidiFile states. Channels in the tracks count from 0, so 9 is
    // channel 10. The drum track has keys 36, 38 and 42, twice each; the folders of the drum map
    // are set before the file is read, as the import needs the map.
    constexpr int Q = 96;
    // The program's drum map, which the program gives a score it opens.
    SetDrumMapFolders("", QV_PROGRAM_DIR);
    // Bass drum, snare and hi-hat on channel 10 beside a melody on channel 1.
    const std::vector<uint8_t> file = MidiFile({
        {{0, Q, 0, 72}, {Q, Q, 0, 74}, {2 * Q, 2 * Q, 0, 76}},
        {{0, Q, 9, 36}, {0, Q / 2, 9, 42}, {Q / 2, Q / 2, 9, 42}, {Q, Q, 9, 38}, {2 * Q, Q, 9, 36}, {3 * Q, Q, 9, 38}},
    });
    TExportMidiRead read(file, "xmldrums");
    TQVScore* imported = read.Score.get();
    const auto original = SoundingNotes(*imported);
    ASSERT_EQ(original.size(), 2u);
    // Six drum notes, each of them looked for again in the written part.
    ASSERT_EQ(original[1].size(), 6u);

    const std::string text = Export(*imported);
    const pugi::xml_document document = Parse(text);
    // The drums are the second track, so their part has the id P2.
    const pugi::xml_node drums = document.child("score-partwise").find_child_by_attribute("part", "id", "P2");
    ASSERT_TRUE(drums);
    EXPECT_EQ(drums.select_nodes(".//note[unpitched/display-step and unpitched/display-octave]").size(), 6u)
        << "every drum note unpitched, at its place";
    // Each note's instrument plays its drum.
    std::multiset<int> played;
    for (const pugi::xpath_node& note : drums.select_nodes(".//note[instrument]")) {
        const std::string id = note.node().child("instrument").attribute("id").value();
        // Goes from the instrument a note names to the entry of the same id in the part list,
        // which holds the key. The keys there count from 1, so 37 stands for key 36 and one is
        // taken off; a note whose instrument has no entry gives -1 and fails the comparison.
        const pugi::xpath_node midi = document.select_node(
            ("//score-part[@id='P2']/midi-instrument[@id='" + id + "']/midi-unpitched").c_str());
        played.insert(midi ? midi.node().text().as_int() - 1 : -1);
    }
    // As a multiset, so that the number of notes for each drum counts and not only which drums
    // occur.
    EXPECT_EQ(played, (std::multiset<int>{36, 36, 38, 38, 42, 42}));
    // Opened again as the program opens a file (with the drum map the MIDI
    // file was read with).
    const std::filesystem::path written = TestTempPath("xmldrums").string() + ".musicxml";
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(written, std::ios::binary) << text;
    auto reread = NewScore();
    TQVScoreView second;
    second.SetScore(reread.get());
    // The map is applied before the load, and the test ends if it cannot be found: without it the
    // keys and places below would not compare.
    ASSERT_TRUE(ApplyProgramDrumMap(*reread));
    reread->LoadFromFile(written.string());
    std::filesystem::remove(written);
    EXPECT_EQ(SoundingNotes(*reread), original);
    // In the same places on the staff.
    auto places = [](TQVScore& score) {
        std::vector<int> out;
        // Part 1, counted from 0, is the drum part.
        const TQVPart* part = score.GetPiece(score.GetPieceCount() - 1)->GetPart(1);
        for (int m = 0; m < part->GetMeasureCount(); ++m)
            for (const TQVItem* item : part->GetMeasure(m)->Items())
                if (item->ItemType() == itNote) out.push_back(static_cast<const TQVNote*>(item)->GetPitchByte(false));
        std::sort(out.begin(), out.end());
        return out;
    };
    // The sounding keys were compared above; this compares the places on the staff, which for
    // drums do not follow from the key alone.
    EXPECT_EQ(places(*reread), places(*imported));
    // Detached before the view and the score are destroyed at the end of the test.
    second.SetScore(nullptr);
}
