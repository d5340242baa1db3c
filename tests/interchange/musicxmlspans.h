// The lines of a written MusicXML part paired as a reader meets them: the
// starts and stops of hairpins, octave shifts, brackets, dashes, pedals,
// endings, slurs, slides and wavy lines, by element and number, in time
// order.
#pragma once

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qvtest {

// One start or stop of a line in a written part, where a reader meets it.
struct TLineEnd {
    std::string Kind; // element name
    int Number = 1;
    bool Start = false;
    int Measure = 0;
    int64_t Time = 0; // divisions from the measure's start
    int Order = 0;    // in the document
};

// The starts and stops of the lines of one part, in time order.
inline std::vector<TLineEnd> LineEnds(pugi::xml_node part) {
    std::vector<TLineEnd> ends;
    int order = 0, index = 0;
    auto add = [&](pugi::xml_node node, bool start, int64_t time) {
        const pugi::xml_attribute number = node.attribute("number");
        ends.push_back({node.name(), number ? number.as_int() : 1, start, index, time, order++});
    };
    for (pugi::xml_node measure : part.children("measure")) {
        int64_t now = 0, noteTime = 0;
        for (pugi::xml_node child : measure.children()) {
            const std::string name = child.name();
            if (name == "note") {
                const bool chord = child.child("chord"), grace = child.child("grace");
                if (!chord) noteTime = now;
                for (pugi::xml_node notations : child.children("notations")) {
                    for (pugi::xml_node slur : notations.children("slur"))
                        add(slur, std::string(slur.attribute("type").value()) == "start", noteTime);
                    for (pugi::xml_node slide : notations.children("slide"))
                        add(slide, std::string(slide.attribute("type").value()) == "start", noteTime);
                    for (pugi::xml_node wavy : notations.child("ornaments").children("wavy-line"))
                        add(wavy, std::string(wavy.attribute("type").value()) == "start", noteTime);
                }
                if (!chord && !grace) now += child.child("duration").text().as_llong();
            } else if (name == "backup") {
                now -= child.child("duration").text().as_llong();
            } else if (name == "forward") {
                now += child.child("duration").text().as_llong();
            } else if (name == "direction") {
                const int64_t at = now + child.child("offset").text().as_llong();
                for (pugi::xml_node type : child.children("direction-type"))
                    for (pugi::xml_node line : type.children()) {
                        const std::string kind = line.name(), value = line.attribute("type").value();
                        if (kind == "wedge" && value != "continue") add(line, value != "stop", at);
                        if (kind == "octave-shift" && value != "continue") add(line, value != "stop", at);
                        if ((kind == "bracket" || kind == "dashes" || kind == "pedal") && value != "continue")
                            add(line, value == "start", at);
                    }
            } else if (name == "barline") {
                const bool right = std::string(child.attribute("location").value()) != "left";
                if (pugi::xml_node ending = child.child("ending"))
                    add(ending, std::string(ending.attribute("type").value()) == "start", right ? INT64_MAX : 0);
            }
        }
        ++index;
    }
    std::stable_sort(ends.begin(), ends.end(), [](const TLineEnd& a, const TLineEnd& b) {
        return std::tie(a.Measure, a.Time, a.Order) < std::tie(b.Measure, b.Time, b.Order);
    });
    return ends;
}

// What does not pair: a stop of a line not open, a start of a line open, a
// start never stopped. Count gets the number of lines that pair, by kind.
inline std::vector<std::string> Unpaired(pugi::xml_node part, std::map<std::string, int>& count) {
    std::vector<std::string> faults;
    std::map<std::pair<std::string, int>, int> open; // by kind and number: the measure it opened in
    for (const TLineEnd& end : LineEnds(part)) {
        const auto key = std::make_pair(end.Kind, end.Number);
        const std::string where = end.Kind + " " + std::to_string(end.Number) + " in measure " +
                                  std::to_string(end.Measure + 1);
        if (end.Start) {
            if (open.count(key)) faults.push_back("started again while open: " + where);
            open[key] = end.Measure;
        } else if (!open.count(key)) {
            faults.push_back("stopped but not open: " + where);
        } else {
            open.erase(key);
            ++count[end.Kind];
        }
    }
    for (const auto& [key, measure] : open)
        faults.push_back("never stopped: " + key.first + " " + std::to_string(key.second) + " from measure " +
                         std::to_string(measure + 1));
    return faults;
}

} // namespace qvtest
