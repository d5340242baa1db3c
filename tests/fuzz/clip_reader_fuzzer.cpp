// Feeds arbitrary bytes to the readers of the three clipboard clips: the
// measures clip, the section clip and the notes clip. A damaged clip must be
// refused with the program's error before anything is made of it; a clip
// that is taken must read into detached objects that save again. Nothing
// here needs a GUI application: the readers work on bytes and model objects.
#include "editing/notesclipreader.h"
#include "model/column.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"
#include "scorewindow/measuresclipreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A score of one piece of two parts in two columns, the host the clips are
// read against; its lists must come out of every read as they went in.
struct THost {
    qv::TQVScore score;
    qv::TQVPiece* piece = new qv::TQVPiece(&score);
    THost() {
        for (int p = 0; p < 2; ++p) {
            auto* part = new qv::TQVPart(piece);
            new qv::TQVStaff(part);
            part->EnsureMeasure(1);
        }
        piece->EnsureColumn(1);
    }
    bool Unchanged() const {
        return score.GetPieceCount() == 1 && piece->GetColumnCount() == 2 && piece->GetPartCount() == 2 &&
               piece->GetPart(0)->GetMeasureCount() == 2 && piece->GetPart(1)->GetMeasureCount() == 2;
    }
};

void MeasuresClip(const uint8_t* data, size_t size) {
    THost host;
    try {
        qv::TQVMeasuresClip clip = qv::ReadMeasuresClip(data, size, *host.piece);
        qv::TQVMemoryStream out;
        for (const auto& column : clip.Columns) {
            if (column.Column) column.Column->SaveToStream(out);
            for (const auto& measure : column.Measures)
                if (measure) measure->SaveToStream(out);
        }
    } catch (const qv::EQVError&) {
    }
    if (!host.Unchanged()) std::abort();
}

void SectionClip(const uint8_t* data, size_t size) {
    THost host;
    try {
        std::unique_ptr<qv::TQVPiece> piece = qv::ReadSectionClip(data, size, host.score);
        qv::TQVMemoryStream out;
        piece->SaveToStream(out);
    } catch (const qv::EQVError&) {
    }
    if (!host.Unchanged()) std::abort();
}

void NotesClip(const uint8_t* data, size_t size) {
    // The notes clip's reader (editing/notesclipreader.h) makes its items
    // without an owner.
    try {
        qv::TQVNotesClip clip = qv::ReadNotesClip(data, size);
        qv::TQVMemoryStream out;
        for (const auto& block : clip.Blocks)
            for (const auto& item : block.Items) item->SaveToStream(out);
        for (const auto& item : clip.Objects) item->SaveToStream(out);
    } catch (const qv::EQVError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MeasuresClip(data, size);
    SectionClip(data, size);
    NotesClip(data, size);
    return 0;
}
