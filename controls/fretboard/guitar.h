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

// Bit 0: frets counted from the far end of the neck (right, or bottom);
// bit 1: strings counted from the top (or right) edge in place of the bottom
// (or left) one.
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

    // The geometry: the widest fret's base, a fret's width (1-based, at
    // least 1 pixel) and the spacing of the strings.
    void Recalculate();
    int FretWidthBase() const { return FFretWidthBase; }
    int FretWidth(int fret) const;
    int StringSpacing() const { return FStringSpacing; }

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
    void resizeEvent(QResizeEvent* event) override;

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
    int FFretWidthBase = 0;
    int FStringSpacing = 0;
    std::vector<int> FFrets;
};

} // namespace qv
