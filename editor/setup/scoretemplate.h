// Score templates (".ctf"): the set-up of a new score. The reader checks a
// whole file into a record before anything is built from it; the writer
// writes such a record. No widgets and no score here: the wizard fills and
// applies the record, and the build-time generator writes the shipped ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What a template may hold; a file beyond these is refused.
constexpr size_t MaxTemplateFileSize = 1 << 20;
constexpr size_t MaxTemplateText = 5000; // bytes of one string
constexpr size_t MaxTemplateParts = 64;
constexpr size_t MaxTemplateStaves = 10; // a part's
constexpr size_t MaxTemplateVoices = 15; // a staff's
constexpr size_t MaxTemplateLines = 12;  // a staff's

struct TQVTemplateVoice {
    uint16_t FieldCount = 2;
    uint8_t Program = 255;     // 255: the part's
    uint16_t SecondStaff = 0;  // 0, or the second staff's index + 1
    uint16_t SecondIndex = 0;  // the voice's index in the second staff
    bool operator==(const TQVTemplateVoice&) const = default;
};

struct TQVTemplateStaff {
    uint16_t FieldCount = 5;
    uint8_t Clef = 1;
    uint16_t VoiceCount = 1;   // field 2 (field 5 repeats it with the records)
    uint16_t LineCount = 5;
    uint8_t Kind = 0;          // 0 standard, 1 tablature
    std::vector<TQVTemplateVoice> Voices;
    bool operator==(const TQVTemplateStaff&) const = default;
};

struct TQVTemplateBrace {
    uint8_t Kind = 0;
    uint16_t Span = 0;
    bool operator==(const TQVTemplateBrace&) const = default;
};

struct TQVTemplatePart {
    uint16_t FieldCount = 7;
    std::string Name;          // UTF-8 (Windows-1252 in the file)
    std::string Brief;
    uint8_t Program = 0;
    uint8_t Key = 0;
    std::vector<TQVTemplateStaff> Staves;
    std::vector<TQVTemplateBrace> Braces;
    uint8_t StaffFlags = 0;    // bit 4: staves synchronized
    bool operator==(const TQVTemplatePart&) const = default;
};

// The body fields by number; "positions" are the wizard's spin positions
// (value x 10 in the page unit, the note spacing x 100).
struct TQVScoreTemplate {
    uint16_t Version = 1096;
    uint16_t FieldCount = 29;
    std::vector<std::string> Title, Composer, Poet;   // 1, 2, 26
    std::vector<TQVTemplatePart> Parts;               // 3
    int32_t Tempo = 60;                               // 4
    int32_t Beats = 4;                                // 5
    int32_t BeatIndex = 1;                            // 6: "2" "4" "8" "16" "32" "64" "128"
    uint8_t Pickup = 0;                               // 7
    int32_t PickupBeats = 0;                          // 8
    int32_t PickupIndex = 1;                          // 9
    int32_t StaffInterval = 140;                      // 10
    int32_t Slider = 100;                             // 11
    int32_t MeasureCode = 12;                         // 12
    int32_t Beaming = 2;                              // 13
    uint8_t AlignMeasures = 1;                        // 14
    uint8_t AlignStaves = 1;                          // 15
    int32_t PaperIndex = 8;                           // 16
    int32_t LeftMargin = 200, TopMargin = 180;        // 17, 18
    int32_t RightMargin = 100, BottomMargin = 190;    // 19, 20
    int32_t Width = 2100, Height = 2970;              // 21, 22
    uint8_t Portrait = 1;                             // 23
    int32_t Metric = 0;                               // 24
    uint8_t PartNames = 1;                            // 25
    double Rastrum = 7.0;                             // 27
    std::vector<uint32_t> Transpositions;             // 28: one per part (word tag, i16 semitones)
    int32_t NoteSpacing = 50;                         // 29

    bool Has(int field) const { return FieldCount >= field; }
    bool operator==(const TQVScoreTemplate&) const = default;
};

// The bytes of a template checked whole; a fault (wrong marker, signature
// or version, a value past the end or out of range, a string over 5000
// bytes) raises EQVError naming it. Nothing is built from a refused file.
TQVScoreTemplate ReadScoreTemplate(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> WriteScoreTemplate(const TQVScoreTemplate& record);
// Files: over 1 MiB is refused; the message names the file and the fault.
// Saving goes through ReplaceFile (a whole new file or none).
TQVScoreTemplate LoadScoreTemplate(const std::string& fileName);
void SaveScoreTemplate(const std::string& fileName, const TQVScoreTemplate& record);

// The templates the wizard lists: the ".ctf" files of the user's folder and
// of the program's, by name without extension, sorted; the user's file wins
// a name both have.
struct TQVTemplateEntry {
    std::string Name;
    std::string FileName;
    bool User = false;
};
std::vector<TQVTemplateEntry> ListScoreTemplates(const std::string& userFolder, const std::string& programFolder);
// A template name is a base name: not empty, no "/" or "\", not "." or
// "..", no leading dot, no control character.
bool IsValidTemplateName(const std::string& name);

} // namespace qv
