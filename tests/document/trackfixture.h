// What the track list tests share: a score of two pieces, the first with
// a part of two staves (the first staff with two voices) and a percussion
// part, opened in a form on the entry host; the rows of its objects and
// typing into their cells.
#pragma once

#include "tests/document/entryfakes.h"

#include "controls/grids/propertyview.h"
#include "editor/document/tracklist.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QSplitter>

#include <QLayout>

#include <memory>
#include <string>

namespace qvtest {

using namespace qv;

// Piece 1: part 1 with staff 1 (voices 1 and 2) and staff 2 (one voice),
// part 2 on the percussion channel; piece 2: one part.
inline void WriteTreeScore(const fs::path& file) {
    TQVScore score;
    BuildTestScore(score, 2, 2);
    BuildTestScore(score, 2, 1);
    score.FLayoutLocked = true;
    TQVPart* part = score.GetPiece(0)->GetPart(0);
    new TQVVoice(part->GetStaff(0));
    new TQVVoice(new TQVStaff(part));
    score.GetPiece(0)->GetPart(1)->SetChannel(9);
    score.SaveToFile(file.string());
}

class TTrackTest : public TEntryTest {
protected:
    TFFileEditor& Open() {
        EntryHost();
        const fs::path file = Folder / "tree.sfd";
        WriteTreeScore(file);
        TFFileEditor& editor = OpenFile(file);
        // Shown, so that the tree has its size and scrolls as the user sees it.
        editor.PClient->resize(1280, 800);
        editor.PClient->show();
        editor.SetLeftWidth(320);
        editor.ArrangePanels();
        editor.SLeftTop->setSizes({700, 100});
        return editor;
    }
    TQVPiece* Piece(int i) { return Editor->QVScore->GetPiece(i); }
    TQVPart* Part(int piece, int i) { return Piece(piece)->GetPart(i); }
    TQVStaff* Staff(int s) { return Part(0, 0)->GetStaff(s); }
    TQVVoice* Voice(int s, int v) { return Staff(s)->GetVoice(v); }
    TECPropertyNode* Row(const TQVObject* object) { return Editor->TrackRow(object); }
    QString Cell(const TQVObject* object, int col) { return Row(object)->GetValue(col - 1).toString(); }
    // Types a text into a cell of the object's row.
    void Edit(const TQVObject* object, int col, const QString& text) {
        TECPropertyView& view = *Editor->PVTracks;
        view.SelectNode(Row(object));
        view.FocusCell(col, view.Row());
        Row(object)->SetValue(col - 1, text);
    }
    std::string Bytes(const std::string& name) {
        const fs::path file = Folder / (name + ".sfd");
        Editor->QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
    std::unique_ptr<TQVScore> Reopened() {
        const fs::path file = Folder / "reopened.sfd";
        Editor->QVScore->SaveToFile(file.string());
        auto copy = std::make_unique<TQVScore>();
        copy->LoadFromFile(file.string());
        return copy;
    }
};

} // namespace qvtest
