// The track list of the document form: the rows of the score's pieces,
// parts, staves and voices in the property grid PVTracks, which object each
// row shows and the drag of a row; the volume and pan cells open the
// volume popup (TFVolumeBalance).
// The form's handlers live in tracklist.cpp (rows, cells, cursor) and
// trackinteraction.cpp (mouse, menu, moves, solo).
#pragma once

#include <QFrame>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <unordered_map>

namespace qv {

class TECImageList;
class TECPropertyNode;
class TECPropertyView;
class TFFileEditor;
class TQVObject;

// Columns of the track list (grid columns; value index = column - 1).
namespace TrackColumn {
constexpr int Name = 0;
constexpr int Instrument = 1;
constexpr int Channel = 2;
constexpr int Mute = 3;
constexpr int Volume = 4;
constexpr int Pan = 5;
constexpr int Count = 6;
} // namespace TrackColumn

// The row images of the track list in the main form's image list.
namespace TrackImage {
constexpr int Piece = 23;
constexpr int Part = 24;
constexpr int Staff = 25;
constexpr int Instrument = 26;
constexpr int Channel = 27;
constexpr int Mute = 28;
constexpr int Volume = 29;
constexpr int Pan = 30;
constexpr int Voice = 34;
} // namespace TrackImage

// The 16 x 16 picture of a track image index (null for other indexes).
QImage TrackPicture(int index);
// An image list of 35 pictures holding the track pictures at their indexes.
TECImageList* MakeTrackImages(QObject* owner);

// The rows the form keeps: object to row, the rows of voices under their
// second staff, and the state of a row drag. Watches the grid's viewport
// for the mouse (the drag, the title's mute click, the menu).
class TQVTrackRows : public QObject {
public:
    TQVTrackRows(TFFileEditor& editor, TECPropertyView* view);

    QPointer<TECPropertyView> View;
    std::unordered_map<const TQVObject*, TECPropertyNode*> Rows;
    std::unordered_map<const TQVObject*, TECPropertyNode*> SecondRows;
    // The system of the cursor at the last enabled-state update.
    const void* System = nullptr;

    // The press that may become a drag, and the drag.
    TECPropertyNode* Pressed = nullptr;
    QPoint PressPoint;
    bool Dragging = false;
    TECPropertyNode* DropTarget = nullptr;
    // A press handed on to the grid before the form reads its cell.
    bool Forwarding = false;

    // Takes a row and every row under it out of the maps (before it is freed).
    void Forget(TECPropertyNode* row);
    // The row is the row of a voice under its second staff.
    bool IsSecondRow(const TECPropertyNode* row) const;
    // Frees a row and its subtree.
    void FreeRow(TECPropertyNode* row);
    void ClearRows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFFileEditor& FEditor;
};

} // namespace qv
