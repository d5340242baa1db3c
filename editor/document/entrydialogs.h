// The modal dialogs entry at the cursor and on the page asks for values:
// each is one function answering what the form reads, or nothing when the
// user cancelled. This base answers Cancel to every one (no dialog is
// built yet); the program and the tests put their own in through the host.
#pragma once

#include "model/chordrecord.h"
#include "model/routines.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace qv {

class TQVMark;
class TQVSettingsStore;
class TQVPicture;
struct TQVGuitarFrame;

// The key signature dialog: the key change mode chosen and where it goes.
struct TQVToneAnswer {
    int Modify = 0;              // the item index of the modify group
    bool ActivePartOnly = false; // "In active part only"
};

// The time signature dialog, both ways.
struct TQVSizeAnswer {
    int Size = 1028;   // beats shl 8 or beat note
    int Style = 0;
    int State = 64;
    // Copies the dialog's beat grouping into the new mark (may be empty).
    std::function<void(TQVMark& mark)> ApplyDetail;
};

// The tempo dialog; going in, Note/Size/Style are the palette's.
struct TQVTempoAnswer {
    int BeatNote = -1; // 0 whole .. 4 sixteenth; -1: no note button down
    int Tempo = 120;
    bool Dot = false;
    std::string Text;
    bool ActivePart = false;
};

// The measure-number (and page-number) properties.
struct TQVMeasureNumberAnswer {
    int Start = 1;
    int Second = 1;
};

// The part-composition dialog.
struct TQVPartCompositionAnswer {
    int Count = 1;
    std::string Number;
    bool ActivePart = false;
};

struct TQVBarreAnswer {
    int Fret = 0;
    int Flags = 0; // type, amount and bracket flags
};

struct TQVFlajoletAnswer {
    int FretIndex = 0;
    bool Continue = false;
};

// The text-properties dialog of instrument names: the font it shows going
// in, the two memos both ways.
struct TQVNameRequest {
    std::string FontName;
    int FontSize = 0;
    int FontStyle = 0;
    uint32_t Color = 0;
    TQVWideStringList Text;
    TQVWideStringList Brief;
};

struct TQVNameAnswer {
    TQVWideStringList Text;
    TQVWideStringList Brief;
};

// The image properties: a picture and its box (in pixels).
struct TQVImageAnswer {
    int Width = 0, Height = 0;
    std::shared_ptr<TQVPicture> Picture;
    bool Center = false, Stretch = false, Transparent = false;
};

// The chord-diagram editor, going in as preset and coming out as edited.
struct TQVFrameAnswer {
    TQVChordRecord Name;
    std::vector<uint8_t> FretFlags;
    std::vector<std::array<uint8_t, 3>> Strings;
    uint8_t StringCount = 6, FretCount = 5, RowCount = 0, StartFret = 1;
};

// A score's chord frame as the dialog's answer and back, the string bytes
// as they are; at most FrameMaxStrings strings and FrameMaxRows fret rows
// (more are cut to those).
constexpr int FrameMaxStrings = 24;
constexpr int FrameMaxRows = 100;
TQVFrameAnswer FrameAnswerOf(const TQVGuitarFrame& frame);
TQVGuitarFrame GuitarFrameOf(const TQVFrameAnswer& answer);
class TQVEditing;
class TQVEntryDialogs;
// "Edit frame": the selected chord frame in the frame slot's dialog; on OK
// its diagram and chord go to every selected chord frame (one undo step).
// False without a selected chord frame or when the dialog was cancelled.
bool EditSelectedChordFrame(TQVEditing& editing, TQVEntryDialogs& dialogs);

// The chord-diagram dialog the program installs at start; unset, the frame
// slot answers Cancel.
using TQVFrameEditorDialog =
    std::function<std::optional<TQVFrameAnswer>(const std::optional<TQVFrameAnswer>& preset)>;
inline TQVFrameEditorDialog& FrameEditorDialog() {
    static TQVFrameEditorDialog dialog;
    return dialog;
}
// Item property dialogs
// -------------------------------------------------------------------------------------------------
// The values of the item dialogs, going in as the selection holds them and
// coming out as the user left them; each field is named after its control.
struct TQVClefValues {
    bool Repeat = true;      // CBRepeat: "Repeat in first measure of staff"
    bool HideOctave = false; // CBHideOctave
};
struct TQVKeyValues {
    bool Repeat = true;           // CBRepeat
    bool BecarreTogether = false; // CBBecarreTogether
};
struct TQVRepeatValues {
    bool Bracket = false; // CBBracket
    int Count = 1;        // UDCount: times played
};
struct TQVVoltaValues {
    int Count = 1;      // UDCount: measures under the volta
    std::string Number; // ENumber: "1,2,4-6"
};
struct TQVAccoladeValues {
    int Accolade = 0; // the brace kind (SetAccolade / GetAccolade)
};
struct TQVPageNumberValues {
    int Start = 1;      // UDStart
    int List = 0;       // LBList: the style's index
    int Horizontal = 0; // RGHorizontal: 0 left, 1 centre, 2 right
    int Vertical = 0;   // RGVertical: 0 top, 1 bottom
};
struct TQVTupletValues {
    bool Bracket = true;     // CBBracket
    bool FullFormat = false; // CBFullFormat: "n:m"
    bool Number = true;      // CBNumber
};
struct TQVGraceValues {
    int Place = 0;         // RGPlace: 0 before, 1 after the note
    int Style = 0;         // RGStyle: 0 long, 1 short
    bool Strike = false;   // CBStrike
    bool Default = true;   // RBDefault: the duration the score gives
    int Duration = 16;     // the track bar: a 512th count divisor, 1..512
    int NoteInterval = 0;  // UDNoteInterval: spacing
};
struct TQVBarreValues {
    int Fret = 0;          // UDFret
    int Type = 0;          // RGType
    int Amount = 0;        // amount buttons: 0 all, 1 1/6, 2 1/3, 3 1/2, 4 2/3, 5 5/6
    bool Brackets = false; // CBBrackets
    int LineStyle = 0;
};
struct TQVHarmonicValues {
    int Fret = -1;         // the fret button down (below 24), -1 none
    bool Continue = false; // CBContinue
    int LineStyle = 0;
};
struct TQVLinkValues {
    std::string Link;
};
// The text dialog serves texts, lyrics, inscriptions and instrument names.
struct TQVTextValues {
    TQVWideStringList Lines; // MText's lines
    std::string FontName;    // EName (the memo's font for inscriptions)
    int Size = 12;           // UDSize
    uint8_t Style = 0;       // the memo's font style flags
    uint32_t Color = 0;      // the memo's font colour
    bool InvertText = false; // CBInvertText: "Text from Right to Left"
    bool Continue = false;   // CBContinue
    bool ContinueShown = false;
    bool InvertTextShown = true;
    bool NameInMemo = false; // the font name is the memo's, EName hidden
};
struct TQVImageValues {
    int Width = 0, Height = 0; // EWidth, EHeight in layout units
    bool Center = false, Stretch = false, Transparent = false;
    std::shared_ptr<TQVPicture> Picture; // IImage
};
// -------------------------------------------------------------------------------------------------

class TQVEntryDialogs {
public:
    virtual ~TQVEntryDialogs() = default;

    // Where the dialogs keep their places and choices; nil keeps nothing.
    TQVSettingsStore* DialogStore = nullptr;

    // A count with a label and a minimum ("TFPauseCount").
    virtual std::optional<int> PauseCount(const std::string& label, int minimum, int position) { return {}; }
    // The key signature ("TFToneForm"), initialised with the modify index.
    virtual std::optional<TQVToneAnswer> ToneForm(int modify) { return {}; }
    // The time signature ("TFSizeProperties").
    virtual std::optional<TQVSizeAnswer> SizeProperties(const TQVSizeAnswer& initial) { return {}; }
    // The tempo ("TFTempoProperties"), initialised from the palette.
    virtual std::optional<TQVTempoAnswer> TempoProperties(int note, int size, int style) { return {}; }
    // The triplet feel ("TFBluseProperties"): 0 none, 1 eighths, 2 sixteenths.
    virtual std::optional<int> BluseProperties() { return {}; }
    // Measure or page numbers ("TFMeasureNumber", measurenumber.cpp): the
    // start number, and the second one when it is shown.
    virtual std::optional<TQVMeasureNumberAnswer> MeasureNumber(bool activePartOnlyShown, bool secondNumberShown);
    // The rehearsal-mark number ("TFRehearsalMarkCount").
    virtual std::optional<int> RehearsalMarkCount(int kind, int number) { return {}; }
    // The voice numbers ("TFVoiceNumberProperties"): shown, nothing read.
    virtual void VoiceNumberProperties() {}
    virtual std::optional<TQVPartCompositionAnswer> PartComposition() { return {}; }
    virtual std::optional<TQVBarreAnswer> BarreProperties() { return {}; }
    virtual std::optional<TQVFlajoletAnswer> FlajoletProperties() { return {}; }
    // The bend amount (UDCount) for a bend variant ("TFBendProperties").
    virtual std::optional<int> BendProperties(int variant) { return {}; }
    // Instrument names ("TFNameProperties").
    virtual std::optional<TQVNameAnswer> NameProperties(const TQVNameRequest& request) { return {}; }
    // One music-font character, UTF-8 ("TFCharProperties").
    virtual std::optional<std::string> CharProperties() { return {}; }
    // A picture ("TFImageProperties").
    virtual std::optional<TQVImageAnswer> ImageProperties() { return {}; }
    // A chord diagram ("TFFrameEditor"), preset when the palette chose one.
    virtual std::optional<TQVFrameAnswer> FrameEditor(const std::optional<TQVFrameAnswer>& preset) {
        if (const TQVFrameEditorDialog& dialog = FrameEditorDialog()) return dialog(preset);
        return {};
    }
    // Item property dialogs: the program's dialogs override these; here
    // each answers Cancel.
    virtual std::optional<TQVClefValues> ClefProperties(const TQVClefValues&) { return {}; }
    virtual std::optional<TQVKeyValues> ToneEditProperties(const TQVKeyValues&) { return {}; }
    virtual std::optional<TQVRepeatValues> RepeatProperties(const TQVRepeatValues&) { return {}; }
    virtual std::optional<TQVVoltaValues> VoltaProperties(const TQVVoltaValues&) { return {}; }
    virtual std::optional<TQVAccoladeValues> AccoladeProperties(const TQVAccoladeValues&) { return {}; }
    virtual std::optional<TQVPageNumberValues> PageNumberProperties(const TQVPageNumberValues&) { return {}; }
    // The tempo mark's dialog ("In active part only" hidden).
    virtual std::optional<TQVTempoAnswer> TempoMarkProperties(const TQVTempoAnswer&) { return {}; }
    virtual std::optional<TQVTupletValues> TupletProperties(const TQVTupletValues&) { return {}; }
    virtual std::optional<TQVGraceValues> GraceNoteProperties(const TQVGraceValues&) { return {}; }
    virtual std::optional<TQVBarreValues> BarreItemProperties(const TQVBarreValues&) { return {}; }
    virtual std::optional<TQVHarmonicValues> HarmonicProperties(const TQVHarmonicValues&) { return {}; }
    virtual std::optional<TQVLinkValues> LinkProperties(const TQVLinkValues&) { return {}; }
    virtual std::optional<TQVTextValues> TextProperties(const TQVTextValues&) { return {}; }
    virtual std::optional<TQVImageValues> ImageItemProperties(const TQVImageValues&) { return {}; }

    // MIDI event dialog
    // The event properties ("TFEventProperties"): the message as
    // hexadecimal text (EEvent) going in, as the user left it on OK. The
    // program's entry dialogs run the dialog; here it is Cancel.
    virtual std::optional<std::string> EventProperties(const std::string&) { return {}; }
};

} // namespace qv
