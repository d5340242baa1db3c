// What the lane hosting tests share: a document form over a laid-out score,
// shown at 1280 x 800, its stored "FFileEditor" values and its open lanes
// by kind.
#pragma once

#include "tests/document/testhost.h"

#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/pianorolllane.h"
#include "editor/document/lanes/tempolane.h"
#include "editor/document/lanes/velocitylane.h"

#include <QApplication>

namespace qvtest {

class TLaneHostTest : public TDocumentTest {
protected:
    // A form over a score of that many measures, shown, the main window the
    // score's active one.
    qv::TFFileEditor& Shown(int measures = 4) {
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures);
        editor.PClient->resize(1280, 800);
        editor.PClient->show();
        editor.QVScore->SetActiveWindow(editor.QVWindow);
        QApplication::processEvents();
        return editor;
    }
    int Stored(const std::string& name, int missing = -1) {
        return Host->Store.ReadRegInteger("FFileEditor", name, missing);
    }
    template <class TLane> static TLane* LaneOf(qv::TFFileEditor& editor, qv::TQVLaneKind kind) {
        return dynamic_cast<TLane*>(editor.FirstLane(kind));
    }
    static qv::TQVLaneHostForm* HostOf(qv::TFFileEditor& editor, const QObject* lane) {
        return static_cast<qv::TQVLaneHostForm*>(editor.LaneHost(lane));
    }
    // The kinds of the open lanes, oldest first.
    static std::vector<qv::TQVLaneKind> Kinds(const qv::TFFileEditor& editor) {
        std::vector<qv::TQVLaneKind> kinds;
        for (const QObject* lane : editor.OpenLanes) kinds.push_back(qv::TFFileEditor::LaneKindOf(lane));
        return kinds;
    }
};

} // namespace qvtest
