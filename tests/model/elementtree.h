// A small score for the element tests: one piece, one part with one staff
// and voice, one measure, an active view on it, and a laid-out column record
// that a test can fill with the key signature and clefs in force.
#pragma once

#include "model/columnlayout.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/streams.h"

#include <memory>

namespace qvtest {

using namespace qv;

// A window that answers the key signature in force from the column record
// of its cursor's column, as the score window does once laid out.
class TKeyView : public TQVScoreView {
public:
    TQVItem* GetKeySignatureAtCursor(int partIndex, int columnIndex, int) override {
        TQVPiece* piece = Score() ? Score()->GetPiece(FCursorPiece) : nullptr;
        const TQVColumnLayout* layout = piece ? piece->GetColumnLayout(columnIndex < 0 ? FCursorMeasure : columnIndex) : nullptr;
        if (!layout) return nullptr;
        if (partIndex < 0) partIndex = FCursorPart;
        if (partIndex < static_cast<int>(layout->Parts.size()) && layout->Parts[partIndex].KeyMark)
            return layout->Parts[partIndex].KeyMark;
        return layout->KeyMark;
    }
};

struct ElementTree {
    TQVScore score;
    TKeyView view;
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
    TQVStaff* staff = part->AddNewStaff();
    TQVVoice* voice = staff->AddNewVoice();
    TQVMeasure* measure = part->AddNewMeasure();
    TQVColumnLayout* layout = nullptr;

    ElementTree() {
        piece->EnsureColumn(0);
        score.AddView(&view);
        score.SetActiveWindow(&view);
        // A layout engine that a test installed may have laid the piece out
        // (and filled a page with empty measures) while the tree was made:
        // the tree's column record is its own.
        score.ClearLayoutPages();
        piece->ColumnLayouts().clear();
        piece->FCalcColumnCount = 0;
        piece->ColumnLayouts().push_back(std::make_unique<TQVColumnLayout>());
        layout = piece->ColumnLayouts().back().get();
        layout->Length = 512;
        layout->Parts.resize(1);
        layout->Parts[0].Staves.resize(1);
        piece->SetPlacedColumns(1);
    }
    ~ElementTree() { score.RemoveView(&view); }

    template <class T>
    T* Make(uint8_t type, TQVObject* owner = nullptr) {
        return static_cast<T*>(CreateItem(type, owner ? owner : measure));
    }
};

// Writes an item and reads it back into a new item of its type with the
// given stream version.
template <class T>
std::unique_ptr<T> RoundTripVersion(const T& source, uint16_t version, TQVObject* owner = nullptr) {
    TQVMemoryStream s;
    source.SaveToStream(s);
    s.SetPosition(0);
    auto copy = std::unique_ptr<T>(static_cast<T*>(CreateItem(source.ItemType(), owner)));
    copy->SetStreamVersion(version);
    copy->LoadFromStream(s);
    return copy;
}

} // namespace qvtest
