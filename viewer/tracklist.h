// The track list of the viewer: its columns and row pictures (the names of
// nameless parts are InstrumentName of controls/globals/nametables.h).
#pragma once

#include <string>

class QObject;

namespace qv {

class TECImageList;

namespace ViewerTrack {
// Grid columns; a row's value index is the column - 1.
constexpr int Name = 0;
constexpr int Mute = 1;
constexpr int Volume = 2;
constexpr int Pan = 3;
constexpr int Count = 4;
// Pictures of the list: the columns' titles and the rows.
constexpr int MuteImage = 2;
constexpr int VolumeImage = 3;
constexpr int PanImage = 4;
constexpr int PieceImage = 5;
constexpr int PartImage = 6;
constexpr int StaffImage = 7;
constexpr int VoiceImage = 8;
} // namespace ViewerTrack

// The pictures of the list (ILProgram), 16 x 16.
TECImageList* MakeViewerTrackImages(QObject* owner);

} // namespace qv
