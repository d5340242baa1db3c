// The MusicXML writer: documents of small scores checked element by element,
// their validity against the MusicXML schema, and round trips through the
// reader (small scores and the files of the public MusicXML test suite).
#include "interchange/musicxml/xmltags.h"
#include "model/scoreview.h"
#include "musicxmltest.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace qv;
using namespace qvtest;

namespace {

std::string Export(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToMusicXML(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
}

// The document parsed; a document that is not well-formed fails the test.
pugi::xml_document Parse(const std::string& text) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    EXPECT_TRUE(result) << result.description() << "\n" << text.substr(0, 2000);
    return document;
}

std::string Values(const pugi::xml_document& document, const char* query) {
    std::string out;
    for (const pugi::xpath_node& node : document.select_nodes(query)) {
        if (!out.empty()) out += ',';
        out += node.attribute() ? node.attribute().value() : node.node().text().get();
    }
    return out;
}

std::string Measures(int count, const std::string& body) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<measure number=\"" + std::to_string(i + 1) + "\">" + (i == 0 ? body : RestXml(4, "whole")) +
                "</measure>";
    return text;
}

const std::string Attributes = "<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
                               "<time><beats>4</beats><beat-type>4</beat-type></time>"
                               "<clef><sign>G</sign><line>2</line></clef></attributes>";

// A case: a score read from a document, perhaps changed in code, then
// written; the check reads the written document.
struct TCase {
    const char* Name;
    std::function<std::string()> Source;
    std::function<void(TQVScore&)> Change;
    std::function<void(const pugi::xml_document&)> Check;
};

std::unique_ptr<TQVScore> Build(const TCase& c) {
    auto score = ReadText(c.Source());
    if (c.Change) {
        c.Change(*score);
        if (TQVLayoutDriver* driver = score->LayoutDriver()) driver->RunLayout(0, -1, -1);
    }
    return score;
}

// A tie over the bar line.
std::string TieAcrossBar(bool below) {
    const std::string pitch = below ? "C4" : "C5";
    return "<measure number=\"1\">" + Attributes + RestXml(3, "half", "<dot/>") +
           NoteXml(pitch, 1, "quarter", "<tie type=\"start\"/><notations><tied type=\"start\"/></notations>") +
           "</measure><measure number=\"2\">" +
           NoteXml(pitch, 4, "whole", "<tie type=\"stop\"/><notations><tied type=\"stop\"/></notations>") + "</measure>";
}

std::string ChordSymbol(const std::string& kind, const std::string& text = "") {
    return "<measure number=\"1\">" + Attributes + "<harmony><root><root-step>A</root-step></root><kind" +
           (text.empty() ? "" : " text=\"" + text + "\"") + ">" + kind + "</kind></harmony>" +
           NoteXml("A4", 4, "whole") + "</measure>";
}

// Puts every tie of the first measure above or below.
void SetTieSide(TQVScore& score, bool below) {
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
            std::vector<uint8_t> bytes = {static_cast<uint8_t>(tokens.size() + 1), 0, 5};
            bytes.insert(bytes.end(), tokens.begin(), tokens.end());
            chord->SetChordData(bytes);
            return;
        }
    FAIL() << "no chord symbol";
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"CreatorsAndRights",
         [] { return OnePart(Measures(1, Attributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) {
             s.Composer = "A < B & C\x01";
             s.Poet = "";
             s.Rights = "";
         },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//creator[@type='composer']"), "A < B & C");
             EXPECT_EQ(Values(d, "//creator[@type='poet']"), "");
             EXPECT_EQ(d.select_nodes("//identification/rights").size(), 1u);
             EXPECT_EQ(Values(d, "//encoding/software"), "Quavertone");
             EXPECT_EQ(Values(d, "//scaling/millimeters"), "6.35");
         }},
        {"TwoStavesAndClefs",
         [] {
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
             EXPECT_EQ(Values(d, "//backup/duration"), "768");
         }},
        {"SixLineStaff",
         [] { return OnePart(Measures(1, Attributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) { s.GetPiece(0)->GetPart(0)->GetStaff(0)->Data().SetU8(StaffRec::LineCount, 6); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//staff-details/staff-lines"), "6");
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
             TQVStaff* staff = s.GetPiece(0)->GetPart(0)->GetStaff(0);
             staff->Data().SetU8(StaffRec::Kind, 1);
             const int keys[] = {39, 44, 49, 54, 58, 63};
             for (int i = 0; i < 6; ++i) staff->SetStringTuning(i, static_cast<uint8_t>(keys[i]));
         },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-step"), "D,G,C,F,A,D");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-alter"), "1,1,1,1,1,1");
             EXPECT_EQ(Values(d, "//staff-tuning/tuning-octave"), "2,2,3,3,3,4");
         }},
        {"SystemBreakByFlag",
         [] { return OnePart(Measures(8, Attributes + NoteXml("C4", 4, "whole"))); },
         [](TQVScore& s) { s.GetPiece(0)->GetColumn(3)->Data().SetU8(ColumnRec::SystemBreak, 1); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//measure[print/@new-system='yes']/@number").substr(0, 1), "5");
         }},
        {"SystemBreakByLayout",
         [] { return OnePart(Measures(80, Attributes + NoteXml("C4", 4, "whole"))); },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_FALSE(Values(d, "//measure[print/@new-system='yes']/@number").empty());
             EXPECT_EQ(d.select_nodes("//measure[@number='1']/print").size(), 0u);
         }},
        {"Durations",
         [] {
             return OnePart("<measure number=\"1\">" + Attributes + NoteXml("C4", 1, "quarter") +
                            NoteXml("D4", 3, "half", "<dot/>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//note/duration"), "192,576");
             EXPECT_EQ(Values(d, "//note/type"), "quarter,half");
             EXPECT_EQ(d.select_nodes("//note/dot").size(), 1u);
             EXPECT_EQ(Values(d, "//divisions"), "192");
         }},
        {"NoteCutAtTheColumnEnd",
         [] {
             return OnePart("<measure number=\"1\">" + Attributes + NoteXml("C4", 1, "quarter") +
                            NoteXml("D4", 3, "half", "<dot/>") + "</measure>");
         },
         [](TQVScore& s) {
             // The dotted half sounds 64 ticks into the next measure.
             TQVMeasure* measure = s.GetPiece(0)->GetPart(0)->GetMeasure(0);
             for (int i = 0; i < measure->GetItemCount(); ++i)
                 if (auto* note = dynamic_cast<TQVNote*>(measure->GetItem(i)); note && note->Position() == 128)
                     note->Data().SetU16(NoteRec::Length, 448);
         },
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//note/duration"), "192,576"); }},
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
             return "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>M</part-name>"
                    "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes><divisions>3"
                    "</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes>" +
                    std::string("<note><pitch><step>C</step><octave>5</octave></pitch><duration>9</duration>"
                                "<type>half</type><dot/></note>") +
                    "</measure><measure number=\"2\"><attributes><divisions>105</divisions></attributes>" + [] {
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
             EXPECT_EQ(Values(d, "//measure[@number='2']/note[1]/duration"), "64");
         }},
        {"ChordWithOneLyric",
         [] {
             return OnePart("<measure number=\"1\">" + Attributes +
                            NoteXml("C4", 4, "whole", "<lyric number=\"1\"><syllabic>single</syllabic><text>La</text>"
                                                      "</lyric>") +
                            NoteXml("E4", 4, "whole", "", "<chord/>") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(d.select_nodes("//note[chord]").size(), 1u);
             EXPECT_EQ(d.select_nodes("//note[chord]/lyric").size(), 0u);
             EXPECT_EQ(Values(d, "//lyric/text"), "La");
             EXPECT_EQ(Values(d, "//lyric/syllabic"), "single");
         }},
        {"TieAcrossBarOver", [] { return OnePart(TieAcrossBar(false)); }, [](TQVScore& s) { SetTieSide(s, false); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//measure[@number='1']/note/tie/@type"), "start");
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@orientation"), "over");
             EXPECT_EQ(Values(d, "//measure[@number='2']/note/tie/@type"), "stop");
             EXPECT_EQ(Values(d, "//measure[@number='2']//tied/@type"), "stop");
         }},
        {"TieAcrossBarUnder", [] { return OnePart(TieAcrossBar(true)); }, [](TQVScore& s) { SetTieSide(s, true); },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@type"), "start");
             EXPECT_EQ(Values(d, "//measure[@number='1']//tied/@orientation"), "");
         }},
        {"SlurNumbersReused",
         [] {
             auto slur = [](const char* type, int number) {
                 return "<notations><slur type=\"" + std::string(type) + "\" number=\"" + std::to_string(number) +
                        "\"/></notations>";
             };
             return OnePart("<measure number=\"1\">" + Attributes + NoteXml("C5", 1, "quarter", slur("start", 1)) +
                            NoteXml("D5", 1, "quarter", slur("start", 2)) + NoteXml("E5", 1, "quarter", slur("stop", 1)) +
                            NoteXml("F5", 1, "quarter", "<notations><slur type=\"stop\" number=\"2\"/><slur type=\"start\" "
                                                         "number=\"1\"/></notations>") +
                            "</measure><measure number=\"2\">" + NoteXml("G5", 4, "whole", slur("stop", 1)) +
                            "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//slur[@type='start']/@number"), "1,2,1");
             EXPECT_EQ(d.select_nodes("//slur[@type='stop']").size(), 3u);
         }},
        {"HiddenRestAsForward",
         [] {
             return OnePart("<measure number=\"1\">" + Attributes + NoteXml("C5", 4, "whole") +
                            "<backup><duration>4</duration></backup>" +
                            "<note print-object=\"no\"><rest/><duration>4</duration><voice>2</voice><type>whole</type>"
                            "</note></measure>");
         },
         [](TQVScore& s) {
             TQVMeasure* measure = s.GetPiece(0)->GetPart(0)->GetMeasure(0);
             for (int i = 0; i < measure->GetItemCount(); ++i)
                 if (auto* rest = dynamic_cast<TQVPause*>(measure->GetItem(i)))
                     rest->Data().SetU8(RestRec::ViewFlags, rest->Data().U8(RestRec::ViewFlags) | 0x80);
         },
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//forward/duration"), "768");
             EXPECT_EQ(d.select_nodes("//note[rest]").size(), 0u);
         }},
        {"HairpinAndDynamics",
         [] {
             return OnePart("<measure number=\"1\">" + Attributes +
                            "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>"
                            "<direction><direction-type><wedge type=\"crescendo\"/></direction-type></direction>" +
                            NoteXml("C5", 2, "half") + NoteXml("C5", 2, "half") + "</measure><measure number=\"2\">" +
                            NoteXml("D5", 2, "half") +
                            "<direction><direction-type><wedge type=\"stop\"/></direction-type></direction>" +
                            NoteXml("E5", 2, "half") + "</measure>");
         },
         nullptr,
         [](const pugi::xml_document& d) {
             EXPECT_EQ(Values(d, "//direction/sound/@dynamics"), "64");
             EXPECT_EQ(Values(d, "//dynamics/*[1]"), "");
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
        {"ChordKindOther", [] { return OnePart(ChordSymbol("major")); }, [](TQVScore& s) { SetChordTokens(s, {}); },
         [](const pugi::xml_document& d) { EXPECT_EQ(Values(d, "//harmony/kind"), "other"); }},
    };
    return cases;
}

class MusicXMLExportCase : public testing::TestWithParam<TCase> {};

TEST_P(MusicXMLExportCase, WritesTheDocument) {
    auto score = Build(GetParam());
    const std::string text = Export(*score);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const pugi::xml_document document = Parse(text);
    GetParam().Check(document);
}

INSTANTIATE_TEST_SUITE_P(Table, MusicXMLExportCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

TEST(MusicXMLExport, APartViewWritesOnlyTheCursorPart) {
    std::string parts, list;
    for (int p = 1; p <= 3; ++p) {
        const std::string id = "P" + std::to_string(p);
        list += "<score-part id=\"" + id + "\"><part-name>Part " + std::to_string(p) + "</part-name></score-part>";
        parts += "<part id=\"" + id + "\"><measure number=\"1\">" + Attributes + NoteXml("C5", 4, "whole") +
                 "</measure></part>";
    }
    auto score = ReadText("<?xml version=\"1.0\"?><score-partwise><part-list>" + list + "</part-list>" + parts +
                          "</score-partwise>");
    TQVScoreView view;
    view.SetScore(score.get());
    view.SetCursorPart(2);
    score->SetViewStyle(TQVViewStyle::vsPart);
    const pugi::xml_document document = Parse(Export(*score));
    EXPECT_EQ(Values(document, "//score-part/@id"), "P3");
    EXPECT_EQ(Values(document, "//part/@id"), "P3");
    EXPECT_EQ(Values(document, "//score-instrument/@id"), "P3-I3");
    view.SetScore(nullptr);
}

TEST(MusicXMLExport, RefusesAScoreWithoutPartsOrLayout) {
    auto empty = NewScore();
    EXPECT_THROW(Export(*empty), EQVError);
    TQVScore bare; // no layout engine
    TQVMemoryStream stream;
    EXPECT_THROW(bare.SaveToMusicXML(stream), EQVError);
}

// --- round trips ---------------------------------------------------------------------

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + " ";
    return text;
}

// What a score holds of its music, as text: per part and measure the notes,
// rests, keys, times, clefs, ties, slurs, tuplets, lyrics, chord symbols and
// barlines with their places, voices and durations.
std::string Music(TQVScore& score) {
    std::ostringstream out;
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
                    items << " n" << note->Position() << "/" << note->Duration() << "/" << note->Length() << "/"
                        << int(note->VoiceCode()) << "/" << int(note->GetPitchByte(false));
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
                    if (chord->ChordData())
                        for (uint8_t b : *chord->ChordData()) items << int(b) << ".";
                }
            }
            TQVColumn* column = piece->GetColumn(m);
            for (int i = 0; column && i < column->GetItemCount(); ++i) {
                const int type = column->GetItem(i)->ItemType();
                if (type == itTimeSignature) items << " time" << static_cast<TQVMark*>(column->GetItem(i))->ValueWord();
                if (type >= itRepeatStart && type <= itPieceStart) items << " bar" << type;
            }
            // In time order: the reader's item order within a tick is its own.
            std::istringstream split(items.str());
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
    const std::string chorale = OnePart(
        "<measure number=\"1\">" + Attributes + "<harmony><root><root-step>F</root-step></root><kind>major</kind>"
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
        const std::string written = Export(*first);
        Parse(written);
        auto second = ReadText(written);
        EXPECT_EQ(Music(*second), Music(*first)) << written;
        TQVStaff* staffA = first->GetPiece(0)->GetPart(0)->GetStaff(0);
        TQVStaff* staffB = second->GetPiece(0)->GetPart(0)->GetStaff(0);
        EXPECT_EQ(staffA->Tuning(), staffB->Tuning());
        EXPECT_EQ(staffA->LineCount(), staffB->LineCount());
    }
}

// The first line where two documents differ, with its line number.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
        if (ea || eb) return ea && eb ? "" : "line " + std::to_string(line) + ": one document ends";
        if (la != lb) return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

// Elements the reader derives itself rather than reading them back: the
// system margins it makes room for part names with, and the beams it
// computes from the notes. They are left out of the comparison.
std::string WithoutDerived(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    bool skipping = false;
    while (std::getline(in, line)) {
        if (line.find("<system-margins>") != std::string::npos) skipping = true;
        const bool skip = skipping || line.find("<beam ") != std::string::npos;
        if (line.find("</system-margins>") != std::string::npos) skipping = false;
        if (!skip) out << line << "\n";
    }
    return out.str();
}

// Files whose second reading differs from the first by the reader's own
// conversions.
bool Excluded(const std::string& file) {
    static const std::vector<std::string> names = {
        // Quarter-tone accidentals: the reader keeps the alteration the
        // accidental implies, rounded to semitones the second time.
        "01d-Pitches-Microtones.xml", "01f-Pitches-ParenthesizedMicrotoneAccidentals.xml",
        // Durations the reader fits to the measure or to a tuplet of its own
        // (rests longer than the measure, tuplets without brackets, nested
        // and tremolo tuplets, staff changes inside a beam).
        "02a-Rests-Durations.xml", "23d-Tuplets-Nested.xml", "23e-Tuplets-Tremolo.xml",
        "23f-Tuplets-DurationButNoBracket.xml", "43d-MultiStaff-StaffChange.xml",
        // Clefs and keys the reader adds at a staff's start or mid-measure.
        "12ac-Clefs-TAB-Switch.xml", "12ad-Clefs-Extreme-Octave.xml", "13e-KeySignatures-MidMeasure-Change.xml",
        "42b-MultiVoice-MidMeasureClefChange.xml",
        // Offsets of texts, dynamics and hairpins the reader places from the
        // staff rather than taking them as written.
        "21d-Chords-SchubertStabatMater.xml", "21f-Chord-ElementInBetween.xml", "31a-Directions.xml",
        "32aa-Notations2_Ornaments.xml", "32ac-Notations4.xml", "32b-Articulations-Texts.xml", "33a-Spanners.xml",
        "42a-MultiVoice-TwoVoicesOnStaff-Lyrics.xml", "43e-Multistaff-ClefDynamics.xml",
        // Systems the second layout breaks elsewhere.
        "22a-Noteheads.xml", "23c-Tuplet-Display-NonStandard.xml",
        // Grace notes of a chord the reader gathers into one group.
        "24a-GraceNotes.xml",
        // Metronome marks of other beat units that the reader keeps as marks.
        "31c-MetronomeMarks.xml",
        // Accidentals the reader shows again after a change of part or key.
        "41c-StaffGroups.xml", "72a-TransposingInstruments.xml", "72b-TransposingInstruments-Full.xml",
        "72d-TransposingInstruments-scorePitch.xml", "99a-Sibelius5-IgnoreBeaming.xml",
        // Part names the reader takes from their display forms.
        "41e-StaffGroups-InstrumentNames-Linebroken.xml", "41i-PartNameDisplay-Override.xml",
    };
    return std::find(names.begin(), names.end(), file) != names.end();
}

TEST(MusicXMLExport, SuiteFilesWrittenTwiceGiveTheSameDocument) {
    if (!HasSuite()) GTEST_SKIP() << SkipMessage();
    for (const auto& file : SuiteFiles()) {
        if (file.extension() != ".xml" || Excluded(file.filename().string())) continue;
        SCOPED_TRACE(file.filename().string());
        auto first = NewScore();
        try {
            first->LoadFromFile(file.string());
        } catch (const EQVError&) {
            continue;
        }
        if (first->GetPieceCount() == 0 || first->GetPiece(0)->GetPartCount() == 0) continue;
        const std::string once = Export(*first);
        Parse(once);
        auto second = ReadText(once);
        const std::string twice = WithoutDerived(Export(*second));
        EXPECT_TRUE(WithoutDerived(once) == twice) << FirstDifference(WithoutDerived(once), twice);
    }
}

// --- validity ---------------------------------------------------------------------------

TEST(MusicXMLExport, EveryDocumentValidatesAgainstTheSchema) {
    const std::filesystem::path schema(QV_MUSICXML_SCHEMA_DIR);
    if (!std::filesystem::is_regular_file(schema / "musicxml.xsd"))
        GTEST_SKIP() << "the MusicXML schema is not at " << schema.string();
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv-musicxml-export";
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> documents;
    for (const TCase& c : Cases()) {
        auto score = Build(c);
        documents.emplace_back(c.Name, Export(*score));
    }
    if (HasSuite())
        for (const auto& file : SuiteFiles()) {
            if (file.extension() != ".xml") continue;
            auto score = NewScore();
            try {
                score->LoadFromFile(file.string());
                documents.emplace_back(file.stem().string(), Export(*score));
            } catch (const EQVError&) {
            }
        }
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        Parse(text);
        const std::filesystem::path path = folder / (name + ".xml");
        std::ofstream(path, std::ios::binary) << text;
        const std::string command = "XML_CATALOG_FILES='" + (schema / "catalog.xml").string() +
                                    "' xmllint --nonet --noout --schema '" + (schema / "musicxml.xsd").string() +
                                    "' '" + path.string() + "' 2>'" + path.string() + ".log'";
        const int status = std::system(command.c_str());
        std::ifstream log(path.string() + ".log");
        std::string message((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << message.substr(0, 1500);
    }
}

} // namespace
