// The chord-diagram editor: one guitar chord diagram (strings and frets with
// finger dots, open and muted marks, barres and the starting fret) shown as
// a grid and edited with the mouse. The diagram dialog and the diagram popup
// host it; it knows nothing of scores or chords beyond each string's open
// note.
//
// Geometry is worked out in diagram coordinates: u runs across the strings
// (string 0 first), v along them (the nut first). Vertical diagrams (foTop)
// put u on x and v on y; horizontal ones (foLeft) swap the two axes.
#pragma once

#include <QFrame>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

enum class TECFrameOrientation : uint8_t { foTop = 0, foLeft = 1, foBottom = 2, foRight = 3 };

// One string of a diagram, three bytes in this order.
struct TECFrameString {
    uint8_t Note = 0;   // MIDI key of the open string
    uint8_t Finger = 0; // 0 open, 1-4 finger, 5 thumb, 6 fretted without a number, 255 muted
    uint8_t Fret = 0;   // 0 open, 1 .. UsedFretCount the shown row of the dot, 255 muted
};

// Finger and fret values with a meaning of their own.
namespace FrameFinger {
constexpr uint8_t Open = 0, Thumb = 5, NoNumber = 6, Muted = 255;
}

// The standard guitar tuning, string 0 lowest.
inline constexpr std::array<uint8_t, 6> DefaultFrameTuning{40, 45, 50, 55, 59, 64};

class TECFrameEditor : public QFrame {
public:
    using TGetNoteNameEvent = std::function<std::string(TECFrameEditor& sender, uint8_t pitchClass)>;
    using TGetFingerEvent = std::function<void(TECFrameEditor& sender, uint8_t stringIndex)>;

    // Elements a mouse press can hold.
    static constexpr int LowerButton = 100, RaiseButton = 101, FingerButtonBase = 50;
    static constexpr int CellSize = 20;

    explicit TECFrameEditor(QWidget* parent = nullptr);

    // Setters ignore an equal value; else they store it (the string entries
    // and barre flags are resized, new ones zero), repaint and fire
    // OnChanged. None clamps another property.
    uint8_t StringCount() const { return static_cast<uint8_t>(FStrings.size()); }
    void SetStringCount(uint8_t value);
    uint8_t FretCount() const { return FFretCount; }
    void SetFretCount(uint8_t value);
    uint8_t UsedFretCount() const { return static_cast<uint8_t>(FFretFlags.size()); }
    void SetUsedFretCount(uint8_t value);
    uint8_t StartFret() const { return FStartFret; }
    void SetStartFret(uint8_t value);
    TECFrameOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TECFrameOrientation value);
    // The host's diagram orientation setting: 0 vertical, 1 horizontal.
    void SetOrientationSetting(int value);
    // A single sunken border or none.
    bool BorderSingle() const { return FBorderSingle; }
    void SetBorderSingle(bool value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& value);

    // Out of range: string 0's entry (zeros without strings).
    TECFrameString GetStringEntry(int index) const;
    // Value packs Note in bits 0-7, Finger in 8-15, Fret in 16-23; ignored
    // out of range.
    void SetStringEntry(int index, int32_t value);
    static int32_t PackStringEntry(const TECFrameString& entry) {
        return entry.Note | (entry.Finger << 8) | (entry.Fret << 16);
    }
    // A finger chosen for a fretted string; an unchanged value, a string out
    // of range and an open or muted string are ignored.
    void SetFinger(int stringIndex, uint8_t finger);
    // The barre flag of shown row Row (0-based); 0 and nothing out of range.
    uint8_t GetFretFlag(int row) const;
    void SetFretFlag(int row, uint8_t value);
    // Gives every string its standard tuning note when no string has one.
    void EnsureTuning();

    // The finger button area of a string (the finger chooser opens below
    // it) and the centre of the cell of a string and fret row, in client
    // coordinates.
    QRect GetFingerButtonRect(int stringIndex) const;
    QPoint GetFretPoint(int stringIndex, int row) const;
    // The element under the pressed mouse button: -1 new, 0 none, 100 / 101
    // the start-fret buttons, 1 .. rows a barre check box, 50 + s a finger
    // button.
    int PressedElement() const { return FPressedElement; }
    // The grid: left and top at string 0 and the nut line, right and bottom
    // at the last string and the last shown fret line, in client coordinates.
    QRect GridRect() const;

    std::function<void(TECFrameEditor&)> OnChanged;
    TGetNoteNameEvent OnGetNoteName;
    TGetFingerEvent OnGetFinger;

    QSize sizeHint() const override { return {251, 181}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The grid in diagram coordinates (u0, v0, u1, v1), relative to the
    // client area's corner.
    struct TGrid {
        int U0 = 0, V0 = 0, U1 = 0, V1 = 0;
        int CentreV() const { return (V0 + V1) / 2; }
    };
    bool HasGrid() const;
    TGrid Grid() const;
    // Diagram coordinates to client rectangles and points, and back.
    QRect ToClient(const QRect& diagram) const;
    QPoint ToClient(int u, int v) const;
    QPoint ToDiagram(const QPoint& client) const;
    QRect LowerButtonRect(const TGrid& g) const;
    QRect RaiseButtonRect(const TGrid& g) const;
    QRect CheckBoxRect(const TGrid& g, int row) const;
    QRect FingerRect(const TGrid& g, int stringIndex) const;
    QRect FingerAreaRect(const TGrid& g, int stringIndex) const;
    QRect LabelRect(const TGrid& g) const;
    // The area a string's change repaints: its dot, bar, button and name
    // (with the marks beyond the nut).
    QRect DiagramBodyRect(const TGrid& g) const;
    // The far ends (in u) of the dot of a fretted string, with the barre rule.
    int DotEnd(const TGrid& g, int stringIndex) const;
    bool Fretted(int stringIndex) const;
    bool Shown(int stringIndex) const;
    uint8_t PitchClass(int stringIndex) const;

    void AutoFinger(int changedFret);
    void Changed();
    void Paint(QPainter& painter);
    void PaintString(QPainter& painter, const TGrid& g, int stringIndex, int gap);

    std::vector<TECFrameString> FStrings;
    std::vector<uint8_t> FFretFlags;
    uint8_t FFretCount = 0;
    uint8_t FStartFret = 0;
    TECFrameOrientation FOrientation = TECFrameOrientation::foTop;
    bool FBorderSingle = false;
    QColor FColor = Qt::white;
    int FPressedElement = -1;
};

// The diagram accessors of the editor's hosts, forwarded to their editor.
class TECFrameEditorAccess {
public:
    uint8_t GetStringCount() const { return FEFrame->StringCount(); }
    void SetStringCount(uint8_t value) { FEFrame->SetStringCount(value); }
    uint8_t GetFretCount() const { return FEFrame->FretCount(); }
    void SetFretCount(uint8_t value) { FEFrame->SetFretCount(value); }
    uint8_t GetStartFret() const { return FEFrame->StartFret(); }
    void SetStartFret(uint8_t value) { FEFrame->SetStartFret(value); }
    uint8_t GetUsedFretCount() const { return FEFrame->UsedFretCount(); }
    void SetUsedFretCount(uint8_t value) { FEFrame->SetUsedFretCount(value); }
    TECFrameString GetStringEntry(int index) const { return FEFrame->GetStringEntry(index); }
    void SetStringEntry(int index, int32_t value) { FEFrame->SetStringEntry(index, value); }
    uint8_t GetFretFlag(int row) const { return FEFrame->GetFretFlag(row); }
    void SetFretFlag(int row, uint8_t value) { FEFrame->SetFretFlag(row, value); }

    TECFrameEditor* FEFrame = nullptr;
};

} // namespace qv
