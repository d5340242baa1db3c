#include "editor/document/fileeditor.h"

#include "editor/document/entryoperations.h"

namespace qv {

TQVEntryOperations& TFFileEditor::EntryOperations() {
    if (!FEntryOperations) FEntryOperations = std::make_shared<TQVEntryOperations>(*this);
    return *FEntryOperations;
}

void TFFileEditor::SetEntryOperations(std::unique_ptr<TQVEntryOperations> operations) {
    FEntryOperations = std::move(operations);
}

void TFFileEditor::InsertAtCursor(bool, bool, bool, bool) {}
void TFFileEditor::PlayPreviewPitch(int, int, uint8_t, int) {}

} // namespace qv
