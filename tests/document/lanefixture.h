// What the lane tests share: a small laid-out score (four quarter notes a
// measure) in a score window that is the score's active view, with a lane
// of 1280 x 200 pixels under it, and the score's saved bytes.
#pragma once

#include "tests/document/testhost.h"

#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace qvtest {

// Mouse and keys sent to a widget as the user makes them.
inline void LaneSendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods = {},
                      Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, mods);
    QApplication::sendEvent(w, &event);
}
inline void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    LaneSendMouse(w, QEvent::MouseButtonPress, p, mods);
}
inline void Move(QWidget* w, QPoint p) { LaneSendMouse(w, QEvent::MouseMove, p); }
inline void Release(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    LaneSendMouse(w, QEvent::MouseButtonRelease, p, mods);
}
inline void LaneClick(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = {}) {
    Press(w, p, mods);
    Release(w, p, mods);
}
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &event);
}

template <class TLane> struct TLaneScore {
    qv::TQVScore score;
    QWidget host;
    qv::TQVWindow* window = nullptr;
    TLane* lane = nullptr;

    // Shape changes the built score before it is laid out.
    explicit TLaneScore(int measures, const std::function<void(qv::TQVScore&)>& shape = {}) {
        BuildTestScore(score, measures);
        if (shape) shape(score);
        score.FLayoutLocked = false;
        score.Relayout(0, -1, -1);
        host.resize(1280, 1000);
        window = new qv::TQVWindow(&host);
        window->setGeometry(0, 0, 1280, 800);
        window->SetScore(&score);
        window->FCursorBlink = false;
        score.SetActiveWindow(window);
        lane = new TLane(&host);
        lane->setGeometry(0, 800, 1280, 200);
        host.show();
        window->RenderPending();
        lane->Fill(&score);
    }
    qv::TQVPart& Part() { return *score.GetPiece(0)->GetPart(0); }
    // The n-th note item of a measure.
    qv::TQVNote* Note(int measure, int n) {
        qv::TQVMeasure* m = Part().GetMeasure(measure);
        for (int i = 0; i < m->GetItemCount(); ++i)
            if (m->GetItem(i)->ItemType() == qv::itNote && n-- == 0) return static_cast<qv::TQVNote*>(m->GetItem(i));
        return nullptr;
    }
    // The whole score as saved.
    std::string Bytes(const std::string& name) {
        const fs::path file = TestTempPath("lanes-" + name + ".sfd");
        score.SaveToFile(file.string());
        return ReadBytes(file);
    }
    // The score saved and read again.
    std::unique_ptr<qv::TQVScore> Reopened(const std::string& name) {
        const fs::path file = TestTempPath("lanes-reopen-" + name + ".sfd");
        score.SaveToFile(file.string());
        auto copy = std::make_unique<qv::TQVScore>();
        copy->LoadFromFile(file.string());
        return copy;
    }
};

// A note at a tick with the note record's fields a chord member needs.
inline qv::TQVNote* AddChordNote(qv::TQVMeasure& measure, int tick, uint8_t pitch) {
    auto* note = static_cast<qv::TQVNote*>(qv::CreateItem(qv::itNote, &measure));
    note->Data().SetU8(qv::NoteRec::Pitch, pitch);
    note->Data().SetU16(qv::NoteRec::Position, static_cast<uint16_t>(tick));
    note->Data().SetU16(qv::NoteRec::Duration, 128);
    note->Data().SetU16(qv::NoteRec::Length, 128);
    return note;
}

// An effect of a note from a tick for a length.
inline qv::TQVEffect* AddEffect(qv::TQVNote& note, int start, int length) {
    auto* effect = static_cast<qv::TQVEffect*>(qv::CreateItem(qv::itEffect, &note));
    effect->Data().SetU8(qv::EffectRec::Pitch, note.Data().U8(qv::NoteRec::Pitch));
    effect->Data().SetI16(qv::EffectRec::Start, static_cast<int16_t>(start));
    effect->Data().SetI16(qv::EffectRec::Length, static_cast<int16_t>(length));
    return effect;
}

} // namespace qvtest
