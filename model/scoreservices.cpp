// The score's calls into the layout engine and the editing operations: each
// goes to the installed service, and does nothing without one.
#include "model/column.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/services.h"
#include "model/undo.h"
#include "model/velocityindex.h"
#include "platform/base/exception.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

// One mutex guards all five members. The setters take it to replace a member and InstallServices
// takes it to copy them, so a factory is never read while another thread is assigning it.
struct TServiceFactories {
    std::mutex Lock;
    TQVLayoutDriverFactory Layout;
    TQVEditingServicesFactory Editing;
    TQVFileImporterFactory Importer;
    TQVFileExporterFactory Exporter;
    TQVGetChordTextEvent ChordText;
};

// The set is built on the first call rather than at program start, so a setter may run from a
// static initialiser of another source file whatever the initialisation order. The language makes
// that first construction thread-safe.
TServiceFactories& Factories() {
    static TServiceFactories factories;
    return factories;
}

} // namespace

// A new factory takes effect at the next InstallServices call. A score that already has a driver
// keeps it, because the factory is consulted only there.
void SetLayoutDriverFactory(TQVLayoutDriverFactory factory) {
    std::lock_guard lock(Factories().Lock);
    Factories().Layout = std::move(factory);
}

void SetEditingServicesFactory(TQVEditingServicesFactory factory) {
    std::lock_guard lock(Factories().Lock);
    Factories().Editing = std::move(factory);
}

void SetFileImporterFactory(TQVFileImporterFactory factory) {
    std::lock_guard lock(Factories().Lock);
    Factories().Importer = std::move(factory);
}

void SetFileExporterFactory(TQVFileExporterFactory factory) {
    std::lock_guard lock(Factories().Lock);
    Factories().Exporter = std::move(factory);
}

// The handler is copied into a score by InstallServices, so replacing it here does not change the
// handler a score already holds.
void SetDefaultChordTextHandler(TQVGetChordTextEvent handler) {
    std::lock_guard lock(Factories().Lock);
    Factories().ChordText = std::move(handler);
}

// Copies the registered factories and then calls each non-empty one with this score. A missing
// factory leaves the matching service member as it was, and the operations below cope with a null
// service.
void TQVScore::InstallServices() {
    TQVLayoutDriverFactory layout;
    TQVEditingServicesFactory editing;
    TQVFileImporterFactory importer;
    TQVFileExporterFactory exporter;
    {
        // The lock covers the copying only. std::mutex is not recursive, so a factory that called
        // one of the setters while the lock was held would block on its own thread.
        std::lock_guard lock(Factories().Lock);
        layout = Factories().Layout;
        editing = Factories().Editing;
        importer = Factories().Importer;
        exporter = Factories().Exporter;
        // Unlike the four services, this member is overwritten even when no default handler is
        // registered.
        GetChordText = Factories().ChordText;
    }
    // The services are installed in this order, so a later factory is handed a score that already
    // holds the earlier services. An exception from one factory leaves those after it uninstalled.
    if (layout) FLayoutDriver = layout(*this);
    if (editing) FEditing = editing(*this);
    if (importer) FImporter = importer(*this);
    if (exporter) FExporter = exporter(*this);
}

// --- the readers of other formats ---

void TQVScore::LoadFromMusicXML(TQVStream& stream) {
    // The readers and writers throw where the other operations here quietly do nothing, so a
    // caller can't take an unread file for an empty score. The check comes before the stream is
    // touched.
    if (!FImporter) throw EQVError("Reading MusicXML files is not supported yet");
    FImporter->LoadFromMusicXML(stream);
}

void TQVScore::ImportMIDI(TQVStream& stream) {
    if (!FImporter) throw EQVError("Reading MIDI files is not supported yet");
    FImporter->ImportMIDI(stream);
}

void TQVScore::SaveToMusicXML(TQVStream& stream) {
    // Thrown before anything is written, so the stream is left as the caller passed it.
    if (!FExporter) throw EQVError("Writing MusicXML files is not supported yet");
    FExporter->SaveToMusicXML(stream);
}

void TQVScore::ExportMIDI(TQVStream& stream) {
    if (!FExporter) throw EQVError("Writing MIDI files is not supported yet");
    FExporter->ExportMIDI(stream);
}

// --- the layout driver ---

void TQVScore::RunLayout(int firstPage, int firstColumn, int lastColumn) {
    if (FLayoutDriver) FLayoutDriver->RunLayout(firstPage, firstColumn, lastColumn);
}

void TQVScore::RelayoutFromPiece(TQVPiece* piece) {
    // With a driver the work can start from the given piece. Without one the request becomes a
    // general Relayout from page 0, and the piece is ignored.
    if (FLayoutDriver) {
        FLayoutDriver->RelayoutFromPiece(piece);
        return;
    }
    Relayout(0, -1, -1);
}

void TQVScore::ResetLaidOutPages() {
    if (FLayoutDriver) FLayoutDriver->ResetLaidOutPages();
}

void TQVScore::ClearLayoutPages() {
    if (FLayoutDriver) FLayoutDriver->ClearLayoutPages();
}

TQVCalcItem* TQVScore::FindCalcItem(TQVItem* item, int pageIndex) {
    // A null item is answered here and never reaches the driver. Callers must expect null both for
    // that and for a score without a driver.
    return FLayoutDriver && item ? FLayoutDriver->FindCalcItem(item, pageIndex) : nullptr;
}

// --- the editing services ---

void TQVScore::ApplySwing(int firstColumn, int lastColumn, TQVUndoRecord* undoRecord) {
    // Inside an update only the flag is kept, not the column range or the undo record. Whatever
    // acts on FSwingPending later has to supply its own.
    if (UpdateCount() > 0) {
        FSwingPending = true;
        return;
    }
    // Cleared before the service runs, so the request counts as done even if there is no editing
    // service or the call throws.
    FSwingPending = false;
    if (FEditing) FEditing->ApplySwing(firstColumn, lastColumn, undoRecord);
}

void TQVScore::CalcItemVelocity(TQVItem* item) {
    if (FEditing) FEditing->CalcItemVelocity(item);
}

void TQVScore::UpdateVelocities(int column, int position, TQVUndoRecord* undoRecord) {
    if (FEditing) FEditing->UpdateVelocities(column, position, undoRecord);
}

void TQVScore::CalcAllVelocities() {
    // Working out velocities changes no column layout: the dynamics before
    // each note are found through one index of them.
    const TQVVelocityIndexScope index(*this);
    // The scope object above is a named local, so it lives until this call has returned. As an
    // unnamed temporary it would end before the work began.
    if (FEditing) FEditing->CalcAllVelocities();
}

void TQVScore::CalcAllEffects() {
    if (FEditing) FEditing->CalcAllEffects();
}

int TQVScore::AdjustVelocity(uint8_t noteFlags, int velocity) {
    // Without a service the note flags have no effect and the velocity is only held to the MIDI
    // range: 140 gives 127 and -5 gives 0.
    return FEditing ? FEditing->AdjustVelocity(noteFlags, velocity) : std::clamp(velocity, 0, 127);
}

int TQVScore::GetKeyShift(int keyCode, int direction, const TQVItem* keyMark) {
    return FEditing ? FEditing->GetKeyShift(keyCode, direction, keyMark) : 0;
}

// Without a service the result is 0 and value1, value2 and data are left untouched, so a caller
// should set them beforehand if it reads them regardless.
int TQVScore::GetTerm(int kind, const std::vector<std::string>& lines, int& value1, int& value2, std::string& data) {
    return FEditing ? FEditing->GetTerm(kind, lines, value1, value2, data) : 0;
}

void TQVScore::FitLiga(TQVItem* liga, TQVViewStyle viewStyle) {
    if (FEditing) FEditing->FitLiga(liga, viewStyle);
}

// The view may have no score and the score no editing service; either case gives null. The view
// passes itself along because the cursor belongs to it, not to the score.
TQVItem* TQVScoreView::GetKeySignatureAtCursor(int partIndex, int columnIndex, int tick) {
    TQVScore* score = Score();
    TQVEditingServices* editing = score ? score->Editing() : nullptr;
    return editing ? editing->GetKeySignatureAtCursor(*this, partIndex, columnIndex, tick) : nullptr;
}

void TQVScore::ChangeStaffLeftOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    if (FEditing) FEditing->ChangeStaffLeftOffset(value, index, record, absolute);
}

void TQVScore::ChangeStaffRightOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    if (FEditing) FEditing->ChangeStaffRightOffset(value, index, record, absolute);
}

void TQVScore::ChangeStaffOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    if (FEditing) FEditing->ChangeStaffOffset(value, index, record, absolute);
}

// The flag comes before the record here, unlike in the staff offset methods. A pointer converts
// silently to bool, so check the argument order when adding a call.
void TQVScore::ChangeMeasureSpace(int value, bool absolute, TQVUndoRecord* record) {
    if (FEditing) FEditing->ChangeMeasureSpace(value, absolute, record);
}

// Two bools sit on either side of the record, and swapping them still compiles: the second
// argument is allowNegative, the last is absolute.
void TQVScore::ChangeSpaceBefore(int value, bool allowNegative, TQVUndoRecord* record, bool absolute) {
    if (FEditing) FEditing->ChangeSpaceBefore(value, allowNegative, record, absolute);
}

void TQVScore::SetStaffRowFlags(uint8_t value, uint8_t mask, TQVUndoRecord* record, int index) {
    if (FEditing) FEditing->SetStaffRowFlags(value, mask, record, index);
}

void TQVScore::ChangeStaffBottomOffset(int value, int index, TQVUndoRecord* record, bool absolute) {
    if (FEditing) FEditing->ChangeStaffBottomOffset(value, index, record, absolute);
}

// Null means no part was inserted, which is the answer whenever there is no editing service.
TQVPart* TQVScore::InsertPart() { return FEditing ? FEditing->InsertPart() : nullptr; }

// --- the layout values the undo records keep ---

TQVLayoutArray<int16_t>* TQVScore::GetLayoutArray(uint8_t kind) {
    const bool partViews = IsPartViewStyle(ViewStyle());
    TQVPart* part = GetActivePart();
    TQVPiece* piece = GetActivePiece();
    // These two checks let the cases below dereference the part or piece of the current view style
    // without testing it again.
    if (partViews && !part) return nullptr;
    if (!partViews && !piece) return nullptr;
    switch (kind) {
    case LayoutValueKind::SystemLeftOffset:
        return partViews ? &part->SystemLeftOffsets() : &piece->SystemLeftOffsets();
    case LayoutValueKind::SystemRightOffset:
        return partViews ? &part->SystemRightOffsets() : &piece->SystemRightOffsets();
    case LayoutValueKind::RowOffset: return partViews ? &part->RowOffsets() : &piece->RowOffsets();
    case LayoutValueKind::MeasureSpace: return partViews ? &part->MeasureSpaces() : &piece->MeasureSpaces();
    // The spacing before belongs to the active column in both kinds of view, but the checks above
    // still demand an active part or piece first.
    case LayoutValueKind::SpaceBefore: {
        TQVColumn* column = GetActiveColumn();
        return column ? &column->SpaceBefore() : nullptr;
    }
    // RowFlags and BottomOffset end here too. GetLayoutValue and VisitLayoutValues handle those
    // kinds themselves before they ask for an array.
    default: return nullptr;
    }
}

// A missing part, piece or array reads as 0, so the caller can't tell it from a stored zero.
int TQVScore::GetLayoutValue(uint8_t kind, int index) {
    if (kind == LayoutValueKind::RowFlags) {
        if (IsPartViewStyle(ViewStyle())) return GetActivePart() ? GetActivePart()->RowFlags().Get(index) : 0;
        return GetActivePiece() ? GetActivePiece()->RowFlags().Get(index) : 0;
    }
    if (kind == LayoutValueKind::BottomOffset) {
        if (IsPartViewStyle(ViewStyle())) return GetActivePart() ? GetActivePart()->BottomOffsets().Get(index) : 0;
        // Outside the part views the bottom offsets are a plain vector of the score, so the range
        // is checked here. With four values, index 4 reads as 0.
        return index >= 0 && index < static_cast<int>(StaffBottomOffsets().size()) ? StaffBottomOffsets()[index] : 0;
    }
    TQVLayoutArray<int16_t>* array = GetLayoutArray(kind);
    return array ? array->Get(index) : 0;
}

namespace {

// Runs Visit on the values of the array an op-3 kind names in the current
// view style; nothing when that array is missing.
template <class Visit>
void VisitLayoutValues(TQVScore& score, uint8_t kind, Visit&& visit) {
    // The visitor gets the container itself by reference and may resize it. It takes auto& because
    // the containers need not share one type.
    const bool partViews = IsPartViewStyle(score.ViewStyle());
    if (kind == LayoutValueKind::RowFlags) {
        if (partViews) {
            if (TQVPart* part = score.GetActivePart()) visit(part->RowFlags().Values());
        } else if (TQVPiece* piece = score.GetActivePiece()) {
            visit(piece->RowFlags().Values());
        }
    } else if (kind == LayoutValueKind::BottomOffset) {
        // The score's own vector always exists, so only the part's array needs a null check.
        if (!partViews) visit(score.StaffBottomOffsets());
        else if (TQVPart* part = score.GetActivePart()) visit(part->BottomOffsets().Values());
    } else if (TQVLayoutArray<int16_t>* array = score.GetLayoutArray(kind)) {
        visit(array->Values());
    }
}

} // namespace

// The visitor does not run when the array is missing, which leaves the count at 0.
int TQVScore::GetLayoutCount(uint8_t kind) {
    int count = 0;
    VisitLayoutValues(*this, kind, [&](auto& values) { count = static_cast<int>(values.size()); });
    return count;
}

void TQVScore::TrimLayoutValues(uint8_t kind, int count) {
    // resize takes an unsigned size, so a negative count would turn into a huge one.
    count = std::max(count, 0);
    bool trimmed = false;
    VisitLayoutValues(*this, kind, [&](auto& values) {
        // Keeps this a pure trim, since resize would otherwise lengthen the array. With five
        // values, a count of 3 drops the last two and a count of 8 changes nothing.
        if (static_cast<int>(values.size()) <= count) return;
        values.resize(count);
        trimmed = true;
    });
    if (trimmed) Relayout(0, -1, -1);
}

} // namespace qv
