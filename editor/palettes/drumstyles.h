// Drum styles: the note-head shapes of percussion notes, listed in the
// program folder's Drums.ini, each read from its ".drm" file in Templates
// when first needed, and registered by name in a score, whose drum notes
// carry the registered index + 5 as their head style.
//
// A ".drm" file is read whole into memory and parsed into a copy; only a
// file read to its end replaces the defaults, so a damaged file leaves the
// description as it was made. Its failure is reported once, through a
// queued call (never from inside a paint), and the file is not read again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QPainter;
class QRect;

namespace qv {

class TQVCanvas;
class TQVScore;
class TQVStream;

// The offsets of a drum style's 16-byte head record.
namespace DrumHead {
constexpr size_t Word0 = 0;      // i16, the score record's first word, kept as it comes
constexpr size_t StemChange = 2; // i16, stem lengthened by value / 8 pixels
constexpr size_t Glyph = 4;      // u16, the low byte is the music-font character
constexpr size_t Flags = 6;      // u8; bit 7: the stem stands 2 pixels further left
constexpr size_t Size = 8;       // u32, percent; only the low byte is used
constexpr size_t Last = 12;      // u32, its low byte is the score record's last byte
constexpr uint8_t StemLeftFlag = 0x80;
} // namespace DrumHead

// The largest file version the reader takes.
constexpr uint16_t MaxDrumFileVersion = 800;
// The most entries Drums.ini may list: the head style index + 5 is a byte.
constexpr int MaxDrumEntries = 250;

class TECDrumDescription {
public:
    TECDrumDescription();

    std::string FHint;
    std::string FName;
    bool FLoaded = false;
    std::string FFileName;
    std::array<uint8_t, 16> FHead{};
    std::string FFontName = "Corvant Glyphs";
    uint16_t FVersion = 0;
    // The ".drm" file LoadFromTemplate reads (set by TQVDrumStyles::LoadDrums).
    std::string FPath;
    // Why the last read failed; empty after a good one.
    std::string FError;

    // Reads the ".drm" layout from the stream's position into this
    // description (FLoaded set first). Raises EQVError "File is not drum
    // style" for a wrong marker, "Version of file is more then 3.2" above
    // version 800, EQVReadError for a cut file; what was read before stays.
    void ReadFromStream(TQVStream& stream);
    // Reads FPath once: the whole file into memory, parsed into a copy that
    // replaces this description's data only when the file was read to its
    // end. False when the file failed (FError says why; the defaults stay);
    // a missing file is no failure (the defaults stay). Sets FLoaded, so a
    // later call does nothing.
    bool LoadFromTemplate();

    int16_t Word0() const;
    int16_t StemChange() const;
    uint16_t Glyph() const;
    uint8_t Flags() const;
    uint8_t Size() const;
    uint8_t Last() const;
};

// The drum styles of the notes palette, in Drums.ini's order.
class TQVDrumStyles {
public:
    TQVDrumStyles();
    ~TQVDrumStyles();
    TQVDrumStyles(const TQVDrumStyles&) = delete;
    TQVDrumStyles& operator=(const TQVDrumStyles&) = delete;

    // Lists the styles of `programFolder`'s Drums.ini whose files exist in
    // its Templates folder (none are read yet). Section "Drums", "DrumMax"
    // (0..250, another value reads as 0) values "Drum0".."Drum<DrumMax-1>";
    // a name is taken only as a plain file name (no folder, no "..").
    void LoadDrums(const std::string& programFolder);
    void ClearDrums() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The description at `index`; nil outside the list. Not read yet while
    // its FLoaded is off: use Loaded where the data is needed.
    TECDrumDescription* Item(int index) const {
        return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)].get() : nullptr;
    }
    // The description at `index`, its file read first when it has not been;
    // a failure is reported (once, queued) and the defaults stay. Nil
    // outside the list.
    TECDrumDescription* Loaded(int index);
    // Appends a description (the tests' and the lister's way in).
    TECDrumDescription& Add(std::unique_ptr<TECDrumDescription> description);

    // Registers every description (read first when needed) in the score by
    // name: a style the score lacks is appended, one it has is kept as it
    // is, and nothing is ever removed, so the heads of the score's notes
    // keep their meaning. Answers the score's index of the description at
    // `selected`; -1 when `selected` is outside the list.
    int RegisterDrumStyles(TQVScore& score, int selected = -1);
    // The head style of a new drum note of the description at `selected`:
    // its index in the score (registered first) + 5; 0 (an ordinary head)
    // when `selected` is outside the list or the index leaves no byte.
    int DrumHeadStyle(TQVScore& score, int selected);

    // Where read failures go, queued on the event loop (caption: the file
    // name, text: the reason). Unset: the program's message box.
    std::function<void(const std::string& caption, const std::string& text)> OnReadError;

private:
    void ReportFailure(const TECDrumDescription& description);
    std::vector<std::unique_ptr<TECDrumDescription>> FItems;
    // Queued reports are dropped when the list goes before they run.
    std::unique_ptr<QObject> FReportContext;
};

// --- painters of the drum and note-head buttons (drumpainters.cpp) -----------------
// Rectangles are a button's face; x, y its top left. The shadow pass draws
// in grey, the normal pass in black; the canvas's pen, brush and font come
// back afterwards.

// A drum head face: pressed, a shadow pass at (+1, +1) and a normal one at
// (-1, -1); else one normal pass.
void DrawDrumButton(TQVCanvas& canvas, const QRect& rect, const TECDrumDescription* drum, bool standard,
                    bool pressed);
// Standard: a stem, brackets and a cross (the drum map's ordinary drum
// head). With a description: its stem and glyph. Without: a stem and the
// black note head.
void DrawDrumHead(TQVCanvas& canvas, const QRect& rect, const TECDrumDescription* drum, bool standard,
                  bool shadow);
// The note-head styles 1 (small), 2 (blank), 3 (harmonic), 4 (rhythmic);
// other styles paint nothing.
void DrawHeadStyle(TQVCanvas& canvas, const QRect& rect, int style, bool pressed);

// The face of a palette's drum-note button (the Piano palette, the Record
// MIDI panel) for its drum style: 255 the drum map's ordinary head, a
// style of the list its head, a style beyond the list the plain drum note
// (a stem and a black head).
void DrawDrumFace(TQVCanvas& canvas, const QRect& rect, int style, const TQVDrumStyles* drums, bool pressed);

// The same on a painter (a list or grid cell paints with one).
void DrawDrumButton(QPainter& painter, const QRect& rect, const TECDrumDescription* drum, bool standard,
                    bool pressed);
void DrawHeadStyle(QPainter& painter, const QRect& rect, int style, bool pressed);

} // namespace qv
