// The track list of the shown score.
#include "viewer/viewermodule.h"

#include "controls/grids/propertyview.h"
#include "model/score.h"

namespace qv {

void TFViewerModule::CreateTrackList() {}

void TFViewerModule::ClearTrackRows() {
    FTrackRows.clear();
    FSecondRows.clear();
    FValueNode = nullptr;
    PVTracks->ClearFrom(0);
}

TECPropertyNode* TFViewerModule::TrackRow(const TQVObject* object, bool secondStaff) const {
    const auto& rows = secondStaff ? FSecondRows : FTrackRows;
    const auto found = rows.find(object);
    return found == rows.end() ? nullptr : found->second;
}

void TFViewerModule::QVScoreAddItem(TQVObject*, TQVObject*) {}
void TFViewerModule::QVScoreItemChanged(TQVObject*, TQVObject*) {}
void TFViewerModule::PVTracksChangeData(TECPropertyNode*, int) {}
void TFViewerModule::PVTracksSelectCell(TECPropertyNode*) {}
void TFViewerModule::PVTracksMuteAll() {}
void TFViewerModule::PVTracksEditButtonClick(TECPropertyNode*, int) {}
void TFViewerModule::VolumeBalanceDone(int) {}
void TFViewerModule::CMWindowActiveChanged(TQVObject*) {}

} // namespace qv
