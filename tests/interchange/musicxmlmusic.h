// What a MusicXML document says of its music, read by a small parser of its
// own (pugixml) that shares nothing with the program's reader or writer: per
// part and measure the notes, grace notes and rests with their sounding
// pitch, onset and duration (exact fractions of a quarter note), ties,
// tuplet ratios, lyrics and marks. The writer's tests compare a written
// document with the file it was read from through it.
#pragma once

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

// An exact fraction of a quarter note.
struct TFraction {
    int64_t Num = 0;
    int64_t Den = 1;

    static TFraction Of(int64_t num, int64_t den) {
        if (den == 0) return {0, 1};
        if (den < 0) num = -num, den = -den;
        const int64_t g = std::gcd(num < 0 ? -num : num, den);
        return g ? TFraction{num / g, den / g} : TFraction{0, 1};
    }
    TFraction operator+(const TFraction& o) const { return Of(Num * o.Den + o.Num * Den, Den * o.Den); }
    TFraction operator-(const TFraction& o) const { return Of(Num * o.Den - o.Num * Den, Den * o.Den); }
    bool operator<(const TFraction& o) const { return Num * o.Den < o.Num * Den; }
    bool operator==(const TFraction& o) const { return Num == o.Num && Den == o.Den; }
    std::string Text() const {
        return Den == 1 ? std::to_string(Num) : std::to_string(Num) + "/" + std::to_string(Den);
    }
};

// One note, grace note or rest.
struct TMusicEvent {
    char Kind = 'n';    // 'n' note, 'g' grace note, 'r' rest, 'u' unpitched note
    TFraction Onset;    // from the measure's start
    TFraction Duration; // 0 for grace notes
    int Pitch = 0;      // sounding pitch in cents above MIDI key 0 (unpitched: its display place)
    bool TieStart = false;
    bool TieStop = false;
    std::string Tuplet; // the time modification as a reduced "actual:normal", else empty
    std::string Lyrics; // "number=text" joined by ';'
    std::string Marks;  // the names of its articulations, ornaments and the like, sorted

    std::string Core() const {
        std::string text(1, Kind);
        text += "@" + Onset.Text();
        if (Kind != 'r') text += ":" + std::to_string(Pitch);
        if (Kind != 'g') text += "/" + Duration.Text();
        return text;
    }
};

// The aspects of the comparison.
enum class TAspect { Measures, Core, Ties, Tuplets, Lyrics, Marks, ReadBack };

inline const char* AspectName(TAspect aspect) {
    switch (aspect) {
    case TAspect::Measures:
        return "measures";
    case TAspect::Core:
        return "pitches, onsets and durations";
    case TAspect::Ties:
        return "ties";
    case TAspect::Tuplets:
        return "tuplets";
    case TAspect::Lyrics:
        return "lyrics";
    case TAspect::Marks:
        return "marks";
    case TAspect::ReadBack:
        return "notes, read back by the program";
    }
    return "";
}

// The music of one document: parts in the order of the part list, each a
// list of measures in document order, each a list of events in time order.
struct TMusic {
    std::vector<std::vector<std::vector<TMusicEvent>>> Parts;

    // One line per measure holding the aspect of its events. Lyrics and
    // marks are those of each onset: the notes of a chord share them.
    std::string Describe(TAspect aspect) const {
        std::ostringstream out;
        for (size_t p = 0; p < Parts.size(); ++p) {
            if (aspect == TAspect::Measures) {
                out << "part " << p + 1 << ": " << Parts[p].size() << " measures\n";
                continue;
            }
            for (size_t m = 0; m < Parts[p].size(); ++m) {
                out << "P" << p + 1 << " m" << m + 1 << ":";
                const auto& events = Parts[p][m];
                for (size_t i = 0; i < events.size(); ++i) {
                    const TMusicEvent& e = events[i];
                    if (aspect == TAspect::Lyrics || aspect == TAspect::Marks) {
                        if (i > 0 && events[i - 1].Onset == e.Onset) continue;
                        std::vector<std::string> all;
                        for (size_t k = i; k < events.size() && events[k].Onset == e.Onset; ++k) {
                            std::istringstream split(aspect == TAspect::Lyrics ? events[k].Lyrics
                                                                               : events[k].Marks);
                            for (std::string one;
                                 std::getline(split, one, aspect == TAspect::Lyrics ? ';' : '+');)
                                all.push_back(one);
                        }
                        std::sort(all.begin(), all.end());
                        out << ' ' << e.Onset.Text() << "=";
                        for (const std::string& one : all)
                            out << one << "|";
                        continue;
                    }
                    out << ' ';
                    switch (aspect) {
                    case TAspect::Core:
                        out << e.Core();
                        break;
                    case TAspect::Ties:
                        out << (e.TieStart ? "<" : "") << (e.TieStop ? ">" : "") << ".";
                        break;
                    case TAspect::Tuplets:
                        out << (e.Tuplet.empty() ? "." : e.Tuplet);
                        break;
                    default:
                        break;
                    }
                }
                out << "\n";
            }
        }
        return out.str();
    }
};

namespace music {

inline std::string Text(pugi::xml_node node) {
    std::string text = node.child_value();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

inline double Number(pugi::xml_node node, double fallback = 0) {
    const std::string text = Text(node);
    if (text.empty()) return fallback;
    try {
        return std::stod(text);
    } catch (...) {
        return fallback;
    }
}

inline int StepSemitone(const std::string& step) {
    static const std::map<std::string, int> steps = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                     {"G", 7}, {"A", 9}, {"B", 11}};
    const auto it = steps.find(step);
    return it == steps.end() ? 0 : it->second;
}

// A duration in divisions as a fraction of a quarter (durations with a
// decimal fraction are kept to a thousandth).
inline TFraction Quarters(double duration, int64_t divisions) {
    const auto scaled = static_cast<int64_t>(std::llround(duration * 1000));
    return TFraction::Of(scaled, divisions * 1000);
}

// The reduced ratio of a time modification.
inline std::string Ratio(pugi::xml_node modification) {
    if (!modification) return {};
    const auto actual = static_cast<int64_t>(Number(modification.child("actual-notes")));
    const auto normal = static_cast<int64_t>(Number(modification.child("normal-notes")));
    if (actual <= 0 || normal <= 0 || actual == normal) return {};
    const int64_t g = std::gcd(actual, normal);
    return std::to_string(actual / g) + ":" + std::to_string(normal / g);
}

// A lyric's text: its syllables joined by their elisions (an empty elision
// stands for the undertie).
inline std::string LyricText(pugi::xml_node lyric) {
    std::string text;
    for (pugi::xml_node child : lyric.children()) {
        const std::string name = child.name();
        if (name == "text")
            text += child.child_value();
        else if (name == "elision")
            text += *child.child_value() ? child.child_value() : "\u203F";
    }
    return text;
}

// The names of the marks a note carries.
inline std::string Marks(pugi::xml_node note) {
    std::vector<std::string> names;
    for (pugi::xml_node notations : note.children("notations")) {
        for (pugi::xml_node child : notations.children()) {
            const std::string name = child.name();
            if (name == "articulations" || name == "ornaments") {
                for (pugi::xml_node mark : child.children()) {
                    const std::string markName = mark.name();
                    // Lines and the accidentals of ornaments are not marks of the note.
                    if (markName == "wavy-line" || markName == "accidental-mark" || markName.empty())
                        continue;
                    names.push_back(markName == "tremolo" ? "tremolo" + Text(mark) : markName);
                }
            } else if (name == "fermata" || name == "arpeggiate") {
                names.push_back(name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "+") + name;
    return text;
}

} // namespace music

// Reads the music of a partwise document.
inline TMusic ReadMusic(const pugi::xml_document& document) {
    using namespace music;
    TMusic result;
    pugi::xml_node root = document.child("score-partwise");
    // The parts in the order of the part list; parts it does not name after them.
    std::vector<pugi::xml_node> parts;
    for (pugi::xml_node entry : root.child("part-list").children("score-part"))
        for (pugi::xml_node part : root.children("part"))
            if (std::string(part.attribute("id").value()) == entry.attribute("id").value() &&
                std::find(parts.begin(), parts.end(), part) == parts.end()) {
                parts.push_back(part);
                break;
            }
    for (pugi::xml_node part : root.children("part"))
        if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);

    for (pugi::xml_node part : parts) {
        auto& measures = result.Parts.emplace_back();
        int64_t divisions = 1;
        int transposition = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            auto& events = measures.emplace_back();
            TFraction cursor, lastOnset;
            for (pugi::xml_node item : measure.children()) {
                const std::string name = item.name();
                if (name == "attributes") {
                    if (item.child("divisions"))
                        divisions = std::max<int64_t>(std::llround(Number(item.child("divisions"), 1)), 1);
                    for (pugi::xml_node transpose : item.children("transpose"))
                        if (!transpose.attribute("number") || transpose.attribute("number").as_int() == 1)
                            transposition =
                                static_cast<int>(std::lround(Number(transpose.child("chromatic")))) +
                                12 * static_cast<int>(Number(transpose.child("octave-change")));
                } else if (name == "backup") {
                    // Never back before the measure's start.
                    cursor = cursor - Quarters(Number(item.child("duration")), divisions);
                    if (cursor < TFraction{}) cursor = {};
                } else if (name == "forward") {
                    cursor = cursor + Quarters(Number(item.child("duration")), divisions);
                } else if (name == "note") {
                    TMusicEvent event;
                    const bool grace = item.child("grace");
                    const bool chord = item.child("chord");
                    const TFraction duration =
                        grace ? TFraction{} : Quarters(Number(item.child("duration")), divisions);
                    event.Onset = chord ? lastOnset : cursor;
                    if (!chord) lastOnset = cursor;
                    if (!chord && !grace) cursor = cursor + duration;
                    event.Duration = duration;
                    if (pugi::xml_node rest = item.child("rest")) {
                        // A rest that is not shown is a gap in its voice.
                        if (std::string(item.attribute("print-object").value()) == "no") continue;
                        event.Kind = 'r';
                    } else if (pugi::xml_node pitch = item.child("pitch")) {
                        event.Kind = grace ? 'g' : 'n';
                        const double alter = Number(pitch.child("alter"));
                        const double key = StepSemitone(Text(pitch.child("step"))) + alter +
                                           12 * (Number(pitch.child("octave"), 4) + 1) + transposition;
                        event.Pitch = static_cast<int>(std::lround(key * 100));
                    } else if (pugi::xml_node unpitched = item.child("unpitched")) {
                        event.Kind = grace ? 'g' : 'u';
                        event.Pitch =
                            (StepSemitone(Text(unpitched.child("display-step"))) +
                             12 * (static_cast<int>(Number(unpitched.child("display-octave"), 4)) + 1)) *
                            100;
                    } else {
                        continue;
                    }
                    for (pugi::xml_node tie : item.children("tie")) {
                        const std::string type = tie.attribute("type").value();
                        event.TieStart |= type == "start";
                        event.TieStop |= type == "stop";
                    }
                    for (pugi::xml_node notations : item.children("notations"))
                        for (pugi::xml_node tied : notations.children("tied")) {
                            const std::string type = tied.attribute("type").value();
                            event.TieStart |= type == "start";
                            event.TieStop |= type == "stop";
                        }
                    event.Tuplet = Ratio(item.child("time-modification"));
                    for (pugi::xml_node lyric : item.children("lyric")) {
                        const std::string text = LyricText(lyric);
                        if (text.empty()) continue;
                        const std::string number =
                            lyric.attribute("number") ? lyric.attribute("number").value() : "1";
                        event.Lyrics += (event.Lyrics.empty() ? "" : ";") + number + "=" + text;
                    }
                    event.Marks = Marks(item);
                    events.push_back(event);
                }
            }
            // Time order; at one time grace notes first, then by pitch.
            std::stable_sort(events.begin(), events.end(), [](const TMusicEvent& a, const TMusicEvent& b) {
                if (!(a.Onset == b.Onset)) return a.Onset < b.Onset;
                const int ga = a.Kind == 'g' ? 0 : 1, gb = b.Kind == 'g' ? 0 : 1;
                if (ga != gb) return ga < gb;
                if (a.Kind != b.Kind) return a.Kind < b.Kind;
                if (a.Pitch != b.Pitch) return a.Pitch < b.Pitch;
                return a.Duration < b.Duration;
            });
        }
    }
    return result;
}

// The first beam of a partwise document that does not close: a begin while
// the voice's beam of that number is open, a continue or end without one, a
// beam open at the end of its measure ("P1 m3 voice 2 beam 2: ..."); empty
// when every beam closes. Chord notes carry no beams of their own.
inline std::string UnclosedBeam(const pugi::xml_document& document) {
    int partNumber = 0;
    for (pugi::xml_node part : document.child("score-partwise").children("part")) {
        ++partNumber;
        int measureNumber = 0;
        for (pugi::xml_node measure : part.children("measure")) {
            ++measureNumber;
            std::map<std::pair<std::string, std::string>, bool> open;
            auto where = [&](const std::pair<std::string, std::string>& key) {
                return "P" + std::to_string(partNumber) + " m" + std::to_string(measureNumber) + " voice " +
                       key.first + " beam " + key.second + ": ";
            };
            for (pugi::xml_node note : measure.children("note")) {
                if (note.child("chord")) continue;
                const std::string voice = note.child("voice") ? music::Text(note.child("voice")) : "1";
                for (pugi::xml_node beam : note.children("beam")) {
                    const auto key = std::make_pair(voice, std::string(beam.attribute("number").as_string("1")));
                    const std::string value = music::Text(beam);
                    if (value == "begin") {
                        if (open[key]) return where(key) + "begins again before it ends";
                        open[key] = true;
                    } else if (value == "continue" || value == "end") {
                        if (!open[key]) return where(key) + value + " without a begin";
                        if (value == "end") open[key] = false;
                    }
                }
            }
            for (const auto& [key, isOpen] : open)
                if (isOpen) return where(key) + "open at the end of the measure";
        }
    }
    return {};
}

} // namespace qvtest
