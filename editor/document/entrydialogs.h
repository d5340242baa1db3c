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
class TQVPicture;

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

class TQVEntryDialogs {
public:
    virtual ~TQVEntryDialogs() = default;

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
    // Measure or page numbers ("TFMeasureNumber").
    virtual std::optional<TQVMeasureNumberAnswer> MeasureNumber(bool activePartOnlyShown, bool secondNumberShown) {
        return {};
    }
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
    virtual std::optional<TQVFrameAnswer> FrameEditor(const std::optional<TQVFrameAnswer>& preset) { return {}; }

    // MIDI event dialog (eventcommands.cpp)
    // The event properties ("TFEventProperties"): the message as
    // hexadecimal text (EEvent) going in, as the user left it on OK. This
    // one runs the stand-in dialog below.
    virtual std::optional<std::string> EventProperties(const std::string& text);
};

// The stand-in of the event properties dialog: the hexadecimal field
// EEvent with OK and Cancel.
class TFEventProperties : public QDialog {
public:
    explicit TFEventProperties(QWidget* parent = nullptr);
    QLineEdit* EEvent = nullptr;
};

} // namespace qv
