// The dialogs the main form's commands open: one factory each. A factory
// shows its dialog modally and answers true for OK (the in-out values hold
// what the user chose). A factory that is empty stands for a dialog that is
// not part of the program yet: the command that needs it is disabled and,
// run anyway, does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TFFileEditor;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVStaff;
class TQVVoice;
struct TQVMidiImportOptions;

// A setup dialog whose settings go into a new piece or part once it exists
// (inside the command's update batch).
template <class TTarget> using TQVApplySettings = std::function<void(TTarget& target)>;

struct TQVShellDialogs {
    // --- new documents ---------------------------------------------------------------------
    // The new-score wizard (Lessons: "New lessons"). OK gives the new
    // score's copy (Apply, run on the new document's score) and what the
    // main form sets after it: the lesson time (seconds x 100) of piece 0,
    // the leading title pages and the mute bit.
    struct TNewScore {
        bool Lessons = false;
        std::function<void(TQVScore& score)> Apply;
        int LessonTime = 6000;
        int LeadingPages = 0;
        bool Mute = false;
    };
    std::function<bool(TNewScore& request)> NewScore;

    // --- document properties ---------------------------------------------------------------
    // The document's properties (its file name shown); the dialog applies
    // its own changes.
    std::function<void(TQVScore& score, const std::string& fileName)> CompositionProperties;
    // A new piece or lesson: caption, lesson fields shown (time, "Mute").
    // OK gives the settings to apply to the new piece; Cancel leaves Apply empty.
    std::function<bool(const std::string& caption, bool lesson, TQVApplySettings<TQVPiece>& apply)> NewPiece;
    // A new part: the channel and "Add part names" presets go in.
    struct TNewPart {
        int Channel = 0;
        bool PartNames = false;
        TQVApplySettings<TQVPart> Apply;
    };
    std::function<bool(TNewPart& request)> NewPart;
    // The property dialogs of the active piece (caption, lesson fields),
    // part, staff and voice; each applies its own changes.
    std::function<void(TQVScore& score, TQVPiece& piece, const std::string& caption, bool lesson)> PieceProperties;
    std::function<void(TQVScore& score, TQVPart& part)> PartProperties;
    std::function<void(TQVScore& score, TQVStaff& staff)> StaffProperties;
    std::function<void(TQVScore& score, TQVVoice& voice)> VoiceProperties;
    // The empty staves of the score hidden (Hiding) or shown again.
    std::function<void(TQVScore& score, bool hiding)> EmptyStaffs;

    // --- values -----------------------------------------------------------------------------
    // A name (caption "Name"): the text in and out.
    std::function<bool(std::string& text)> GetName;
    // An offset: the page's measuring unit (0 mm, 1 inch, 2 pixels) and the
    // value in eighths of a pixel in and out.
    std::function<bool(int metrix, int& eighths)> OffsetValue;
    // A password (masked): the typed text out.
    std::function<bool(std::string& password)> Protect;
    // The items tree of a document (nil: an empty tree), shown without
    // blocking; the same window each time.
    std::function<void(TFFileEditor* document)> Items;
    // A count of measures, with "Before/After current" when ShowPlace.
    struct TMeasureCount {
        bool ShowPlace = false;
        int Count = 1;
        bool ActivePartOnly = false;
        bool Before = false;
    };
    std::function<bool(TMeasureCount& request)> MeasureNumber;
    // The measure's properties, in and out.
    struct TMeasureProperties {
        int16_t TimeSignature = 0;
        int16_t SystemBreak = 0;
        bool Align = false;
        uint8_t BeamStyle = 0;
        uint8_t BeamActive = 0;
        int16_t PageBreak = 0;
    };
    std::function<bool(TMeasureProperties& properties)> MeasureProperties;
    // The beaming of the measure: own beaming and its style, in and out.
    std::function<bool(bool& active, uint8_t& style)> BarUnion;
    // A page count (default 0), in and out.
    std::function<bool(int& count)> PageCount;

    // --- opening ----------------------------------------------------------------------------
    // The MIDI import options before a MIDI or karaoke file is read: the
    // options in and out; Cancel opens nothing.
    std::function<bool(TQVMidiImportOptions& options)> ImportMIDI;
};

} // namespace qv
