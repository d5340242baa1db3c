// A score built in code and shown in a score window, for the editing tests:
// one piece of one part, a 4/4 time signature and a treble clef in the first
// measure. Each test file adds the items it needs.
#pragma once

#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "scorewindow/window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

namespace qvtest {

struct TWindowScore {
    qv::TQVScore score;
    qv::TQVPiece* piece = new qv::TQVPiece(&score);
    qv::TQVPart* part = new qv::TQVPart(piece);
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    qv::TQVWindow* window = nullptr;
    // How often the score reported a change.
    int changed = 0;
    // The layout entries the test put into the selection itself.
    std::vector<std::unique_ptr<qv::TQVCalcItem>> Stand;

    // Measures of staves with the given numbers of voices.
    explicit TWindowScore(int measures = 2, const std::vector<int>& voices = {2}) {
        using namespace qv;
        for (int v : voices) {
            auto* staff = new TQVStaff(part);
            while (staff->GetVoiceCount() < v) staff->AddNewVoice();
        }
        part->EnsureMeasure(measures - 1);
        piece->EnsureColumn(measures - 1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        time->SetValueWord((4 << 8) | 4);
        score.InitDefaultClef(CreateItem(itClef, Measure()));
        score.OnChanged = [this](TQVObject*) { ++changed; };
    }
    ~TWindowScore() { host.reset(); }

    qv::TQVMeasure* Measure(int index = 0) const { return part->GetMeasure(index); }

    // Lays the score out and shows it in a window of 1000 x 700 pixels.
    void Show(int zoom = 100) {
        score.Relayout(0, -1, -1);
        host->resize(1000, 700);
        window = new qv::TQVWindow(host.get());
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        window->UpdatePages();
        score.SetActiveWindow(window);
        if (zoom != 100) window->SetZoom(zoom);
    }

    // Selects an item the layout draws as part of another (a dot, an
    // accidental, a grace note) through a layout entry like the other's, in
    // the selection of a measure column.
    void SelectDrawnWith(qv::TQVItem* item, qv::TQVItem* shownBy, int column = 0) {
        ASSERT_NE(shownBy->LayoutItem, nullptr);
        auto entry = std::make_unique<qv::TQVCalcItem>(*shownBy->LayoutItem);
        entry->Item = item;
        entry->Prev = nullptr;
        qv::TQVSelPiece* record = window->FindSelPiece(piece);
        if (!record) {
            record = window->FSelPieces.emplace_back(std::make_unique<qv::TQVSelPiece>()).get();
            record->Piece = piece;
        }
        record->GetMeasureList(column).push_back(entry.get());
        Stand.push_back(std::move(entry));
    }
    // Selects the measure area of a column of the first staff.
    void SelectMeasureArea(int column) {
        qv::TQVColumnLayout& c = *piece->ColumnLayouts()[static_cast<size_t>(column)];
        for (size_t i = 0; i < c.ItemCount; ++i)
            if (c.Items[i]->Kind == qv::CalcKind::MeasureHandle) {
                window->SelectItem(c.Items[i].get(), false);
                return;
            }
        FAIL() << "no measure area";
    }

    // The score as the native file writes it.
    std::vector<uint8_t> Bytes() {
        qv::TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

} // namespace qvtest
