// The guitar neck of the guitar palette: strings and frets spaced over the
// control, one marked fret per string. The neck runs left to right
// (goHorizontal) or top to bottom; Direction chooses the end the frets are
// counted from and the edge the strings are counted from.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVCanvas;

// Frets are counted from the left (top) end of the neck and strings from its
// top (left) edge, string 0 first, so the last (bass) string lies at the
// bottom; bit 0 counts frets from the other end, bit 1 strings from the
// other edge.
enum TECGuitarDirection : uint8_t { gdLeftBottom = 0, gdRightBottom = 1, gdLeftTop = 2, gdRightTop = 3 };
enum TECGuitarOrientation : uint8_t { goHorizontal = 0, goVertical = 1 };

class TECGuitar : public QWidget {
public:
    using TFretChangedEvent = std::function<void(TECGuitar& sender, int stringIndex, int oldFret, int newFret)>;
    using TGetNoteNameEvent = std::function<std::string(TECGuitar& sender, int stringIndex, int fret)>;

    explicit TECGuitar(QWidget* parent = nullptr);

    uint8_t Direction() const { return FDirection; }
    void SetDirection(uint8_t value);
    uint8_t Orientation() const { return FOrientation; }
    void SetOrientation(uint8_t value);
    // Counts below 1 are refused.
    int FretCount() const { return FFretCount; }
    void SetFretCount(int value);
    int StringCount() const { return FStringCount; }
    void SetStringCount(int value);
    // The space before the first fret, in pixels.
    int NutWidth() const { return FNutWidth; }
    void SetNutWidth(int value);
    bool Chord() const { return FChord; }
    void SetChord(bool value) { FChord = value; }
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor value);
    const TQVFont& Font() const { return FFont; }
    void SetFont(const TQVFont& value);

    // The geometry, from the current size: the widths' base (the last
    // fret's width), a fret's width (1-based, at least 1 pixel) and the
    // spacing of the strings.
    int FretWidthBase() const;
    int FretWidth(int fret) const;
    int StringSpacing() const;

    // The marked fret of a string (0: none).
    int Fret(int stringIndex) const;
    // Marks a fret (clamped to 0 .. FretCount + 1); the fret already marked
    // clears the mark. An index outside the strings is ignored.
    void SetFret(int stringIndex, int fret);

    // The middle of a fret on a string (fret 0: the open string, over the
    // nut) in client pixels; answers half that fret's width.
    int NotePosition(int stringIndex, int fret, QPoint& point) const;

    TFretChangedEvent OnFretChanged;
    TGetNoteNameEvent OnGetNoteName;

    QImage RenderFace();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(TQVCanvas& canvas);
    int NeckLength() const;
    int NeckExtent() const;

    uint8_t FDirection = gdLeftBottom;
    uint8_t FOrientation = goHorizontal;
    int FFretCount = 24;
    int FStringCount = 6;
    int FNutWidth = 20;
    bool FChord = false;
    TQVColor FColor = 0x315984;
    TQVFont FFont;
    std::vector<int> FFrets;
};

} // namespace qv
