// The MusicXML round trip on small documents of what real files hold: each
// is read, written, and the written document is read by the test's own
// parser (musicxmlmusic.h), whose notes (pitch, onset and duration) must be
// the original's, measure by measure; read back by the program, the written
// document plays what the first reading played, and the schema accepts it.
// Each case then checks what it is about: what the program made of the file
// and what it wrote.
#include "musicxmlmusic.h"
#include "musicxmltest.h"

#include <functional>
#include <sstream>

using namespace qv;
using namespace qvtest;

namespace {

std::string RoundTripExport(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToMusicXML(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
}

// The notes of a document (rests left out), one line per measure.
std::string RoundTripNotes(const std::string& text) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(text.data(), text.size()));
    TMusic music = ReadMusic(document);
    for (auto& part : music.Parts)
        for (auto& measure : part)
            std::erase_if(measure, [](const TMusicEvent& event) { return event.Kind == 'r'; });
    return music.Describe(TAspect::Core);
}

// The keys the notes of the piece play: part, measure, tick and key.
std::string RoundTripPlayed(TQVScore& score) {
    std::ostringstream out;
    TQVPiece* piece = Piece(score);
    for (int p = 0; p < piece->GetPartCount(); ++p)
        for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m)
            for (const TQVNote* note : Notes(piece->GetPart(p)->GetMeasure(m)))
                out << "P" << p + 1 << " m" << m + 1 << " @" << note->Position() << " key " << note->GetPlayKey()
                    << "\n";
    return out.str();
}

// The keys the notes of a measure of the first part play, in time order.
std::vector<int> PlayedKeys(TQVScore& score, int measure) {
    std::vector<std::pair<int, int>> notes;
    for (const TQVNote* note : Notes(Measure(score, 0, measure))) notes.emplace_back(note->Position(), note->GetPlayKey());
    std::sort(notes.begin(), notes.end());
    std::vector<int> keys;
    for (const auto& [tick, key] : notes) keys.push_back(key);
    return keys;
}

// The keys of the notes of a measure of the first part that hold a tie, in
// time order.
std::vector<int> TiedKeys(TQVScore& score, int measure) {
    std::vector<std::pair<int, int>> notes;
    for (const TQVNote* note : Notes(Measure(score, 0, measure)))
        for (const TQVItem* child : note->Children())
            if (child->ItemType() == itLiga && (child->Data().U8(LigaRec::Flags) & 0x10))
                notes.emplace_back(note->Position(), note->GetPlayKey());
    std::sort(notes.begin(), notes.end());
    std::vector<int> keys;
    for (const auto& [tick, key] : notes) keys.push_back(key);
    return keys;
}

std::string RoundTripValues(const pugi::xml_document& document, const std::string& query) {
    std::string out;
    for (const pugi::xpath_node& node : document.select_nodes(query.c_str())) {
        if (!out.empty()) out += ',';
        out += node.attribute() ? node.attribute().value() : node.node().text().get();
    }
    return out;
}

// The beam elements of the notes of a measure of the first part (chord
// notes left out): "number:value" joined by "+" per note, "-" for a note
// without beams, notes joined by ",".
std::string Beams(const pugi::xml_document& document, int measure) {
    std::string out;
    const std::string query = "//part/measure[@number='" + std::to_string(measure) + "']/note[not(chord)]";
    for (const pugi::xpath_node& note : document.select_nodes(query.c_str())) {
        std::string beams;
        for (const pugi::xml_node beam : note.node().children("beam"))
            beams += (beams.empty() ? "" : "+") + std::string(beam.attribute("number").value()) + ":" +
                     beam.text().get();
        out += (out.empty() ? "" : ",") + (beams.empty() ? std::string("-") : beams);
    }
    return out;
}

// A document of one part, with the part list's entry for it.
std::string Document(const std::string& scorePart, const std::string& measures, const std::string& header = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><score-partwise version=\"3.1\">" + header +
           "<part-list><score-part id=\"P1\">" + scorePart + "</score-part></part-list><part id=\"P1\">" + measures +
           "</part></score-partwise>";
}

std::string Pitched(const char* step, int alter, int octave, int duration, const char* type,
                    const std::string& more = "") {
    return std::string("<note><pitch><step>") + step + "</step>" +
           (alter ? "<alter>" + std::to_string(alter) + "</alter>" : "") + "<octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + more + "<type>" + type +
           "</type></note>";
}

struct TRoundTripCase {
    const char* Name;
    std::string Source;
    // The score as read, and the written document.
    std::function<void(TQVScore&, const pugi::xml_document&)> Check;
    // The notes of the written document where they are not the source's
    // (a file's rounding, cut at the bar line): empty where they are.
    std::string Written = {};
};

const std::vector<TRoundTripCase>& RoundTripCases() {
    static const std::vector<TRoundTripCase> cases = {
        // A B natural tied at the bar line to a B flat (the tie has no stop):
        // the tie goes and the B flat keeps its pitch. A tie from C sharp to
        // C natural within a measure the same; a tie that joins stays.
        {"TieToAnotherAlteration",
         Document("<part-name>Violin II</part-name>",
                  "<measure number=\"1\"><attributes><divisions>2</divisions><key><fifths>-1</fifths></key>"
                  "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                      Pitched("G", 0, 4, 2, "quarter") +
                      Pitched("B", 0, 4, 2, "quarter", "<tie type=\"start\"/>") +
                      "</measure><measure number=\"2\">" + Pitched("B", -1, 4, 1, "eighth") +
                      Pitched("C", 1, 5, 1, "eighth", "<tie type=\"start\"/>") + Pitched("C", 0, 5, 1, "eighth") +
                      Pitched("D", 0, 5, 1, "eighth", "<tie type=\"start\"/>") +
                      "</measure><measure number=\"3\">" +
                      Pitched("D", 0, 5, 4, "half", "<tie type=\"stop\"/>") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 1), (std::vector<int>{70, 73, 72, 74}));
             EXPECT_EQ(RoundTripValues(written, "//measure/note[tie/@type='stop']/pitch/step"), "D");
             EXPECT_EQ(RoundTripValues(written, "//measure/note[tie/@type='start']/pitch/step"), "D");
         }},
        // An E tied to the F after it (the tie has no stop), an F tied over
        // the bar line to the F an octave lower, a chord of C and E tied to
        // a chord of C and F: a tie joins notes of its pitch only, so only
        // the C's stays; every note keeps its own pitch.
        {"TieToAnotherStep",
         [] {
             const std::string tie = "<tie type=\"start\"/>";
             auto tied = [](std::string note) {
                 return note.insert(note.size() - 7, "<notations><tied type=\"start\"/></notations>");
             };
             auto chord = [](std::string note) { return note.insert(6, "<chord/>"); };
             return Document("<part-name>Flute</part-name>",
                             "<measure number=\"1\"><attributes><divisions>2</divisions>"
                             "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                                 tied(Pitched("E", 0, 5, 2, "quarter", tie + "<voice>1</voice>")) +
                                 tied(Pitched("F", 0, 5, 2, "quarter", tie + "<voice>1</voice>")) +
                                 "</measure><measure number=\"2\">" + Pitched("F", 0, 4, 2, "quarter") +
                                 Pitched("C", 0, 5, 2, "quarter", tie) + chord(Pitched("E", 0, 5, 2, "quarter", tie)) +
                                 "</measure><measure number=\"3\">" +
                                 Pitched("C", 0, 5, 4, "half", "<tie type=\"stop\"/>") +
                                 chord(Pitched("F", 0, 5, 4, "half")) + "</measure>");
         }(),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{76, 77}));
             EXPECT_EQ(PlayedKeys(score, 1), (std::vector<int>{65, 72, 76}));
             EXPECT_EQ(PlayedKeys(score, 2), (std::vector<int>{72, 77}));
             for (int m = 0; m < 3; ++m)
                 EXPECT_EQ(TiedKeys(score, m), m == 1 ? std::vector<int>{72} : std::vector<int>{}) << "measure " << m + 1;
             EXPECT_EQ(RoundTripValues(written, "//measure/note[tie/@type='start']/pitch/step"), "C");
             EXPECT_EQ(RoundTripValues(written, "//measure/note[tie/@type='stop']/pitch/step"), "C");
         }},
        // A C of the upper voice tied over the bar line to the C the lower
        // voice holds on, the upper voice going on to an E: the tie stays
        // (it is drawn to that C); every note keeps its pitch.
        {"TieIntoAnotherVoice",
         Document("<part-name>Piano</part-name>",
                  "<measure number=\"1\"><attributes><divisions>2</divisions>"
                  "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                      Pitched("C", 0, 5, 4, "half", "<tie type=\"start\"/><voice>1</voice>") +
                      "<backup><duration>4</duration></backup>" + Pitched("A", 0, 4, 4, "half", "<voice>2</voice>") +
                      "</measure><measure number=\"2\">" + Pitched("E", 0, 5, 4, "half", "<voice>1</voice>") +
                      "<backup><duration>4</duration></backup>" +
                      Pitched("C", 0, 5, 4, "half", "<tie type=\"stop\"/><voice>2</voice>") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document&) {
             EXPECT_EQ(TiedKeys(score, 0), (std::vector<int>{72}));
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{69, 72}));
             EXPECT_EQ(PlayedKeys(score, 1), (std::vector<int>{72, 76}));
         }},
        // A measure of 4/4 holding four half notes, then an empty one: every
        // note stays in its measure and plays (the measure is as long as its
        // music), and the next measure starts after them. A dotted half
        // after a half makes its measure as long as it lasts.
        {"OverfullMeasure",
         Document("<part-name>Bassoon</part-name>",
                  "<measure number=\"1\"><attributes><divisions>2</divisions>"
                  "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef>"
                  "</attributes>" +
                      Pitched("A", 0, 3, 4, "half") + Pitched("B", 0, 3, 4, "half", "<tie type=\"start\"/>") +
                      Pitched("B", 0, 3, 4, "half", "<tie type=\"stop\"/>") + Pitched("C", 0, 4, 4, "half") +
                      "</measure><measure number=\"2\"/><measure number=\"3\">" + Pitched("D", 0, 4, 8, "whole") +
                      "</measure><measure number=\"4\">" + Pitched("E", 0, 4, 4, "half") +
                      Pitched("F", 0, 4, 6, "half", "<dot/>") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{57, 59, 59, 60}));
             EXPECT_EQ(Piece(score)->GetColumnLayout(0)->Length, 1024);
             EXPECT_EQ(Piece(score)->GetColumnLayout(1)->Length, 512) << "the time signature goes on";
             EXPECT_EQ(Piece(score)->GetColumnLayout(3)->Length, 640);
             EXPECT_EQ(RoundTripValues(written, "//measure[@number='1']/note/pitch/step"), "A,B,B,C");
             EXPECT_EQ(RoundTripValues(written, "//measure[@number='1']//time/beats"), "4");
         }},
        // A measure of 4/4 in thirds of a quarter whose F, a triplet half
        // after three quarters, lasts four thirds: it sounds past the bar
        // line by a third of a quarter, no file's rounding, so the measure
        // holds all of it (as long as 5/4, its length rounded up to a beat)
        // and it is written whole.
        {"OverfullByAThird",
         Document("<part-name>Oboe</part-name>",
                  "<measure number=\"1\"><attributes><divisions>3</divisions>"
                  "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>" +
                      Pitched("C", 0, 5, 3, "quarter") + Pitched("D", 0, 5, 3, "quarter") +
                      Pitched("E", 0, 5, 3, "quarter") + Pitched("F", 0, 5, 4, "half",
                              "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
                              "</time-modification>") +
                      "</measure><measure number=\"2\">" + Pitched("G", 0, 5, 12, "whole") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document&) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{72, 74, 76, 77}));
             EXPECT_EQ(Piece(score)->GetColumnLayout(0)->Length, 640);
             EXPECT_EQ(Piece(score)->GetColumnLayout(1)->Length, 512) << "the time signature goes on";
             EXPECT_TRUE(score.ReadProblems.empty());
         }},
        // A measure of 2/4 in 64ths of a quarter whose second quarter a
        // file's rounding makes one division (two ticks) too long: it is
        // cut at the bar line without a word, and written a quarter.
        {"RoundedPastTheBarLine",
         Document("<part-name>Flute</part-name>",
                  "<measure number=\"1\"><attributes><divisions>64</divisions>"
                  "<time><beats>2</beats><beat-type>4</beat-type></time></attributes>" +
                      Pitched("C", 0, 5, 64, "quarter") + Pitched("D", 0, 5, 65, "quarter") +
                      "</measure><measure number=\"2\">" + Pitched("E", 0, 5, 128, "half") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{72, 74}));
             EXPECT_EQ(Piece(score)->GetColumnLayout(0)->Length, 256);
             EXPECT_EQ(RoundTripValues(written, "//measure[@number='1']//time/beats"), "2");
             EXPECT_TRUE(score.ReadProblems.empty());
         },
         "P1 m1: n@0:7200/1 n@1:7400/1\nP1 m2: n@0:7600/2\n"},
        // Snare and drum set parts of unpitched notes: each note stays on its
        // line and plays the drum of its instrument; written unpitched with
        // that instrument.
        {"UnpitchedPercussion",
         Document("<part-name>Drum Set</part-name>"
                  "<score-instrument id=\"P1-I36\"><instrument-name>Bass Drum</instrument-name></score-instrument>"
                  "<score-instrument id=\"P1-I39\"><instrument-name>Snare</instrument-name></score-instrument>"
                  "<midi-instrument id=\"P1-I36\"><midi-channel>10</midi-channel><midi-unpitched>37"
                  "</midi-unpitched></midi-instrument><midi-instrument id=\"P1-I39\"><midi-channel>10"
                  "</midi-channel><midi-unpitched>39</midi-unpitched></midi-instrument>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions>"
                  "<time><beats>2</beats><beat-type>4</beat-type></time><clef><sign>percussion</sign></clef>"
                  "</attributes>"
                  "<note><unpitched><display-step>F</display-step><display-octave>4</display-octave></unpitched>"
                  "<duration>1</duration><instrument id=\"P1-I36\"/><voice>1</voice><type>quarter</type></note>"
                  "<note><unpitched><display-step>C</display-step><display-octave>5</display-octave></unpitched>"
                  "<duration>1</duration><instrument id=\"P1-I39\"/><voice>1</voice><type>quarter</type></note>"
                  "</measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{36, 38}));
             EXPECT_EQ(written.select_nodes("//note/pitch").size(), 0u);
             EXPECT_EQ(RoundTripValues(written, "//note/unpitched/display-step"), "F,C");
             EXPECT_EQ(RoundTripValues(written, "//note/unpitched/display-octave"), "4,5");
             const std::string ids = RoundTripValues(written, "//note/instrument/@id");
             const size_t comma = ids.find(',');
             ASSERT_NE(comma, std::string::npos) << ids;
             for (const auto& [id, key] : {std::pair{ids.substr(0, comma), "37"}, std::pair{ids.substr(comma + 1), "39"}})
                 EXPECT_EQ(RoundTripValues(written, "//midi-instrument[@id='" + id + "']/midi-unpitched"), key) << id;
         }},
        // Triplets over quintuplets (divisions 15): the file goes back into
        // the triplet for the quintuplets and forward again to finish it.
        {"BackupInsideATuplet",
         [] {
             const std::string triplet = "<time-modification><actual-notes>3</actual-notes><normal-notes>2"
                                         "</normal-notes></time-modification>";
             const std::string quintuplet = "<time-modification><actual-notes>5</actual-notes><normal-notes>4"
                                            "</normal-notes></time-modification>";
             auto upper = [&](const char* step, const std::string& more = "") {
                 return Pitched(step, 0, 5, 5, "eighth", "<voice>1</voice>" + triplet + more);
             };
             auto lower = [&](const char* step, const std::string& more = "") {
                 return Pitched(step, 0, 3, 3, "16th", "<voice>2</voice>" + quintuplet + more);
             };
             return Document("<part-name>Piano</part-name>",
                             "<measure number=\"1\"><attributes><divisions>15</divisions><time><beats>2</beats>"
                             "<beat-type>4</beat-type></time></attributes>" +
                                 upper("C", "<notations><tuplet type=\"start\"/></notations>") + upper("D") +
                                 "<backup><duration>10</duration></backup>" +
                                 lower("C", "<notations><tuplet type=\"start\"/></notations>") + lower("D") +
                                 lower("E") + "<backup><duration>9</duration></backup>"
                                 "<forward><duration>10</duration><voice>1</voice></forward>" +
                                 upper("E", "<notations><tuplet type=\"stop\"/></notations>") +
                                 Pitched("F", 0, 5, 15, "quarter", "<voice>1</voice>") +
                                 "<backup><duration>21</duration></backup>" + lower("F") +
                                 lower("G", "<notations><tuplet type=\"stop\"/></notations>") +
                                 Pitched("A", 0, 3, 15, "quarter", "<voice>2</voice>") + "</measure>");
         }(),
         [](TQVScore& score, const pugi::xml_document&) {
             EXPECT_EQ(PlayedKeys(score, 0).size(), 10u);
             for (const TQVPause* rest : Rests(Measure(score, 0, 0)))
                 ADD_FAILURE() << "a rest at " << rest->Position() << " in a voice that is full";
         }},
        // A long: one note, written as a long again.
        {"LongNote",
         Document("<part-name>Tenor</part-name>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions>"
                  "<time><beats>4</beats><beat-type>1</beat-type></time></attributes>" +
                      Pitched("C", 0, 4, 16, "long") + "</measure>"),
         [](TQVScore&, const pugi::xml_document& written) {
             EXPECT_EQ(RoundTripValues(written, "//note/type"), "long");
             EXPECT_EQ(written.select_nodes("//note/tie").size(), 0u);
         }},
        // A clarinet in E flat that becomes a clarinet in B flat: the notes
        // after the change sound as the new transposition says.
        {"TranspositionChange",
         Document("<part-name>Clarinet</part-name>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions><key><fifths>1</fifths></key>"
                  "<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef>"
                  "<transpose><diatonic>2</diatonic><chromatic>3</chromatic></transpose></attributes>" +
                      Pitched("C", 0, 5, 2, "half") + Pitched("F", 1, 4, 2, "half") +
                      "</measure><measure number=\"2\"><attributes><key><fifths>0</fifths></key><transpose>"
                      "<diatonic>-1</diatonic><chromatic>-2</chromatic></transpose></attributes>" +
                      Pitched("C", 0, 5, 2, "half") + Pitched("F", 1, 4, 2, "half") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document&) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{75, 69}));
             EXPECT_EQ(PlayedKeys(score, 1), (std::vector<int>{70, 64}));
         }},
        // An octave line of size 1 is none: its note sounds as written; an
        // octave line of size 8 shows its notes an octave lower.
        {"OctaveLineSizes",
         Document("<part-name>Keyboard</part-name>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions>"
                  "<time><beats>2</beats><beat-type>4</beat-type></time><clef><sign>F</sign><line>4</line></clef>"
                  "</attributes><direction><direction-type><octave-shift type=\"up\" size=\"1\"/></direction-type>"
                  "</direction>" +
                      Pitched("E", 0, 2, 1, "quarter") +
                      "<direction><direction-type><octave-shift type=\"stop\" size=\"1\"/></direction-type>"
                      "</direction><direction><direction-type><octave-shift type=\"down\" size=\"8\"/>"
                      "</direction-type></direction>" +
                      Pitched("E", 0, 5, 1, "quarter") +
                      "<direction><direction-type><octave-shift type=\"stop\" size=\"8\"/></direction-type>"
                      "</direction></measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             EXPECT_EQ(PlayedKeys(score, 0), (std::vector<int>{40, 76}));
             const std::vector<TQVNote*> notes = Notes(Measure(score, 0, 0));
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(Octave(notes[0]), 3) << "E2 stands where it sounds";
             EXPECT_EQ(Octave(notes[1]), 5) << "E5 shown an octave lower";
             EXPECT_EQ(RoundTripValues(written, "//octave-shift[@type!='stop']/@size"), "8");
         }},
        // A piano's left hand beamed across to the upper staff; dotted
        // rhythms with hooks; a quarter the file calls beamed.
        {"Beams",
         Document("<part-name>Piano</part-name>",
                  "<measure number=\"1\"><attributes><divisions>8</divisions><time><beats>2</beats>"
                  "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
                  "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>" +
                      Pitched("E", 0, 5, 16, "half", "<voice>1</voice><staff>1</staff>") +
                      "<backup><duration>16</duration></backup>" +
                      Pitched("C", 0, 3, 4, "eighth", "<voice>5</voice><staff>2</staff><beam number=\"1\">begin</beam>") +
                      Pitched("G", 0, 3, 4, "eighth", "<voice>5</voice><staff>2</staff><beam number=\"1\">continue</beam>") +
                      Pitched("E", 0, 4, 4, "eighth", "<voice>5</voice><staff>1</staff><beam number=\"1\">continue</beam>") +
                      Pitched("G", 0, 3, 4, "eighth", "<voice>5</voice><staff>2</staff><beam number=\"1\">end</beam>") +
                      "</measure><measure number=\"2\">" +
                      Pitched("C", 0, 5, 3, "16th", "<dot/><voice>1</voice><staff>1</staff><beam number=\"1\">"
                              "begin</beam><beam number=\"2\">begin</beam>") +
                      Pitched("D", 0, 5, 1, "32nd", "<voice>1</voice><staff>1</staff><beam number=\"1\">continue"
                              "</beam><beam number=\"2\">end</beam><beam number=\"3\">backward hook</beam>") +
                      Pitched("E", 0, 5, 4, "eighth", "<voice>1</voice><staff>1</staff><beam number=\"1\">end</beam>") +
                      Pitched("F", 0, 5, 6, "eighth", "<dot/><voice>1</voice><staff>1</staff><beam number=\"1\">"
                              "begin</beam>") +
                      Pitched("G", 0, 5, 2, "16th", "<voice>1</voice><staff>1</staff><beam number=\"1\">end</beam>"
                              "<beam number=\"2\">backward hook</beam>") +
                      "<backup><duration>16</duration></backup>" +
                      Pitched("C", 0, 3, 16, "half", "<voice>5</voice><staff>2</staff>") + "</measure>"),
         [](TQVScore&, const pugi::xml_document& written) {
             EXPECT_EQ(Beams(written, 1), "-,1:begin,1:continue,1:continue,1:end");
             const std::string left = RoundTripValues(written, "//measure[@number='1']/note[staff='2']/voice");
             ASSERT_EQ(left.size(), 5u) << left;
             EXPECT_EQ(RoundTripValues(written, "//measure[@number='1']/note[staff='1']/voice"),
                       "1," + left.substr(0, 1))
                 << "the left hand's note on the upper staff stays in its voice";
             EXPECT_EQ(RoundTripValues(written, "//measure[@number='1']/note/staff"), "1,2,2,1,2");
             EXPECT_EQ(Beams(written, 2), "1:begin+2:begin,1:continue+2:end+3:backward hook,1:end,"
                                          "1:begin,1:end+2:backward hook,-");
         }},
        // The work's title, the movement's; no tempo where the file gives none.
        {"TitlesAndTempo",
         Document("<part-name>Voice</part-name>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
                      Pitched("C", 0, 5, 4, "whole") + "</measure>",
                  "<work><work-title>Dichterliebe</work-title></work><movement-title>Im wundersch\u00f6nen Monat "
                  "Mai</movement-title><credit page=\"1\"><credit-type>title</credit-type><credit-words "
                  "default-x=\"600\" default-y=\"1600\" justify=\"center\" font-size=\"22\">Im wundersch\u00f6nen "
                  "Monat Mai</credit-words></credit>"),
         [](TQVScore&, const pugi::xml_document& written) {
             EXPECT_EQ(RoundTripValues(written, "//work/work-title"), "Dichterliebe");
             EXPECT_EQ(RoundTripValues(written, "/score-partwise/movement-title"), "Im wundersch\u00f6nen Monat Mai");
             EXPECT_EQ(written.select_nodes("//sound[@tempo]").size(), 0u);
         }},
        // A name shown with an accidental of its own.
        {"InstrumentNameWithAFlat",
         Document("<part-name>Clarinets in Bb</part-name><part-name-display><display-text>Clarinets in B"
                  "</display-text><accidental-text>flat</accidental-text></part-name-display>",
                  "<measure number=\"1\"><attributes><divisions>1</divisions></attributes>" +
                      Pitched("C", 0, 5, 4, "whole") + "</measure>"),
         [](TQVScore& score, const pugi::xml_document& written) {
             std::vector<std::string> names;
             for (const TQVLyric* label : ItemsOf<TQVLyric>(Measure(score, 0, 0), itPartName))
                 names.push_back(label->Lines.empty() ? "" : label->Lines[0]);
             EXPECT_EQ(names, (std::vector<std::string>{"Clarinets in B\u266D"}));
             EXPECT_EQ(RoundTripValues(written, "//part-name"), "Clarinets in B\u266D");
         }},
    };
    return cases;
}

void PrintTo(const TRoundTripCase& c, std::ostream* out) { *out << c.Name; }

class MusicXMLRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(MusicXMLRoundTrip, KeepsTheNotesAndWhatTheCaseIsAbout) {
    const TRoundTripCase& c = GetParam();
    auto score = ReadText(c.Source);
    const std::string text = RoundTripExport(*score);
    pugi::xml_document written;
    ASSERT_TRUE(written.load_buffer(text.data(), text.size()));
    EXPECT_EQ(RoundTripNotes(text), c.Written.empty() ? RoundTripNotes(c.Source) : c.Written) << text;
    EXPECT_EQ(UnclosedBeam(written), "");
    if (std::string why; SchemaAvailable(why)) EXPECT_EQ(SchemaErrors(std::string("roundtrip-") + c.Name, text), "");
    auto again = ReadText(text);
    EXPECT_EQ(RoundTripPlayed(*again), RoundTripPlayed(*score));
    c.Check(*score, written);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MusicXMLRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const testing::TestParamInfo<TRoundTripCase>& info) { return info.param.Name; });

} // namespace
