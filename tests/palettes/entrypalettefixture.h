// The frame of the computer-keyboard palette and Record MIDI panel tests: a
// real document form on the entry host (entry calls noted and passed on),
// the palette's host over it, and the notes of the active part as text.
#pragma once

#include "tests/document/entryfakes.h"

#include "editor/palettes/entrypalettehost.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <sstream>

namespace qvtest {

// The entry host whose active tool is the palette under test.
class TPaletteDocumentHost : public TEntryHost {
public:
    using TEntryHost::TEntryHost;
    qv::TQVPaletteAccess* Tool = nullptr;
    qv::TQVPaletteAccess* GetActiveTool() override { return Tool ? Tool : TEntryHost::GetActiveTool(); }
    // The program's playback when a test makes one (before the form).
    qv::TQVPlaybackModule* Module = nullptr;
    qv::TQVPlaybackModule* PlaybackModule() override { return Module; }
};

// The program as the palettes see it, over the document test's host.
class TFakePaletteHost : public qv::TQVEntryPaletteHost {
public:
    explicit TFakePaletteHost(TTestHost& documents) : Documents(documents) {}
    TTestHost& Documents;
    qv::TFFileEditor* Editor = nullptr;
    bool Protected = false;
    bool IsAttached = false;
    bool Vertical = false;
    bool Bracket = true;
    QSize Main{1280, 800};
    int ActiveToolCalls = 0, ClearCursorCalls = 0, Stops = 0;

    qv::TFFileEditor* ActiveEditor() override { return Editor; }
    qv::TQVSettingsStore& Store() override { return Documents.Store; }
    qv::TQVProgramSettings* Settings() override { return &Documents.Settings; }
    bool DocumentProtected() override { return Protected; }
    void MakeActiveTool() override { ++ActiveToolCalls; }
    bool Attached() override { return IsAttached; }
    void SetAttached(bool value) override { IsAttached = value; }
    bool ToolsVertical() override { return Vertical; }
    QSize MainClientSize() override { return Main; }
    void ClearInsertCursor() override { ++ClearCursorCalls; }
    void Stop() override { ++Stops; }
    bool TupletBracket() override { return Bracket; }
    void SetTupletBracket(bool value) override { Bracket = value; }
};

// The notes and rests of the first part's measures from..to, in order:
// "m<measure>@<tick> N<pitch byte hex>/<duration>/<length>" or
// "m<measure>@<tick> R/<duration>/<length>".
inline std::vector<std::string> PartEvents(qv::TQVScore& score, int from, int to) {
    std::vector<std::pair<std::pair<int, int>, std::string>> events;
    qv::TQVPart* part = score.GetPiece(0)->GetPart(0);
    for (int m = from; m <= to; ++m) {
        qv::TQVMeasure* measure = part->GetMeasure(m);
        if (!measure) continue;
        for (qv::TQVItem* item : measure->Items()) {
            std::ostringstream text;
            int tick = 0, sortKey = 0;
            if (item->ItemType() == qv::itNote) {
                const qv::TQVRecord& d = item->Data();
                tick = d.U16(qv::NoteRec::Position);
                sortKey = d.U8(qv::NoteRec::Pitch);
                text << "m" << m << "@" << tick << " N" << std::hex << sortKey << std::dec << "/"
                     << d.U16(qv::NoteRec::Duration) << "/" << d.U16(qv::NoteRec::Length);
            } else if (item->ItemType() == qv::itRest) {
                const qv::TQVRecord& d = item->Data();
                tick = d.U16(qv::RestRec::Position);
                text << "m" << m << "@" << tick << " R/" << d.U16(qv::RestRec::Duration) << "/"
                     << d.U16(qv::RestRec::Length);
            } else {
                continue;
            }
            events.push_back({{m * 100000 + tick, sortKey}, text.str()});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> result;
    for (const auto& e : events) result.push_back(e.second);
    return result;
}

// A picture of a widget saved as build/pages/palettes/NAME.png.
inline bool SavePaletteGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

// No two shown controls of a palette overlap, and all lie inside it.
inline void ExpectTidy(QWidget& palette, const std::string& what) {
    std::vector<QWidget*> shown;
    for (QWidget* w : palette.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) shown.push_back(w);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(palette.rect().contains(shown[i]->geometry()))
            << what << ": " << shown[i]->objectName().toStdString() << " outside";
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << what << ": " << shown[i]->objectName().toStdString() << " on "
                << shown[j]->objectName().toStdString();
    }
}

class TEntryPaletteTest : public TEntryTest {
protected:
    TPaletteDocumentHost& DocumentHost() {
        if (!Host) Host = std::make_unique<TPaletteDocumentHost>(Ini);
        return static_cast<TPaletteDocumentHost&>(*Host);
    }
    TFakePaletteHost& PaletteHost() {
        if (!FPaletteHost) FPaletteHost = std::make_unique<TFakePaletteHost>(DocumentHost());
        return *FPaletteHost;
    }
    // The entry score of that many measures, the active document; Empty:
    // its measures hold no notes.
    qv::TFFileEditor& Open(int measures = 4, bool empty = false) {
        DocumentHost();
        if (empty) {
            qv::TQVScore score;
            BuildTestScore(score, measures);
            for (int m = 0; m < measures; ++m) {
                qv::TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(m);
                for (int i = measure->Items().Count() - 1; i >= 0; --i)
                    if (measure->Items()[i]->ItemType() == qv::itNote) measure->DeleteItemAt(i);
            }
            score.SaveToFile((Folder / "song.sfd").string());
        }
        qv::TFFileEditor& editor = OpenEntryScore(measures);
        PaletteHost().Editor = &editor;
        Window = editor.GetActiveWindow();
        EXPECT_NE(Window, nullptr);
        return editor;
    }
    // The form saved and read again into a new score.
    std::unique_ptr<qv::TQVScore> SaveAndReopen(qv::TFFileEditor& editor, const std::string& name) {
        const fs::path file = Folder / name;
        editor.QVScore->SaveToFile(file.string());
        auto score = std::make_unique<qv::TQVScore>();
        score->LoadFromFile(file.string());
        return score;
    }
    void TearDown() override {
        // The palettes go before the hosts they hold.
        Palettes.clear();
        TEntryTest::TearDown();
        FPaletteHost.reset();
    }
    template <class T>
    T& Keep(std::unique_ptr<T> palette) {
        T& result = *palette;
        Palettes.emplace_back(std::move(palette));
        return result;
    }
    std::vector<std::unique_ptr<QWidget>> Palettes;
    std::unique_ptr<TFakePaletteHost> FPaletteHost;
    qv::TQVWindow* Window = nullptr;
};

} // namespace qvtest
