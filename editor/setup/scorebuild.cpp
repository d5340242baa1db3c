#include "editor/setup/scorebuild.h"

namespace qv {

TQVMark* AddTimeSignatureMark(TQVDocumentHost&, TQVColumn&, uint16_t, uint8_t) { return nullptr; }
TQVMark* AddMeasureNumberMark(TQVDocumentHost&, TQVColumn&) { return nullptr; }
TQVMark* AddKeySignatureMark(TQVDocumentHost&, TQVColumn&, uint8_t, uint8_t) { return nullptr; }
TQVMark* AddKeySignatureMark(TQVDocumentHost&, TQVMeasure&, uint8_t) { return nullptr; }
TQVMark* AddClefMark(TQVDocumentHost&, TQVMeasure&, int, uint8_t, bool) { return nullptr; }
TQVMark* AddBraceMark(TQVDocumentHost&, TQVMeasure&, uint8_t, uint16_t) { return nullptr; }
TQVMark* FirstBrace(TQVPart&) { return nullptr; }
TQVMark* LastBrace(TQVPart&) { return nullptr; }
TQVMark* StaffClef(TQVPart&, int) { return nullptr; }
TQVMark* ColumnMark(TQVPiece&, int, uint8_t) { return nullptr; }
TQVPiece* BuildSkeleton(TQVDocumentHost&, TQVScore&, const TQVSkeleton&) { return nullptr; }
void BuildPartsFromInstruments(TQVDocumentHost&, TQVScore&, TQVPiece&,
                               const std::vector<const TQVInstrumentDescription*>&, const TQVInstrumentBuild&) {}
int NextSetupChannel(int channel) { return channel == 8 ? 10 : channel >= 15 ? 15 : channel + 1; }
void RenumberStaffGroups(TQVPiece&) {}
void SetTablatureStaff(TQVDocumentHost&, TQVPart&, TQVStaff&, bool) {}
void RoutePercussionStaff(TQVPart&, TQVStaff&, bool) {}
void UpdatePartNames(TQVDocumentHost&, TQVScore&, TQVPiece&, const TQVPartNames&) {}

} // namespace qv
