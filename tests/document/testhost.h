// The host of the document tests: a settings store on a temporary INI file,
// a tick count the test sets, answers to the message boxes the test queues,
// and a record of what the form asked of the main form. The fixture makes
// a form from a score file it writes into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "controls/messageblock.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/fileeditor.h"
#include "editor/document/palette.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"
#include "tests/support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

// A message the form showed, with the answer it got.
struct TShownMessage {
    std::string Caption, Text;
    uint8_t Icon = 0;
    uint16_t Flags = 0;
    int Answer = 0;
};

class TTestPalettes : public qv::TQVPaletteAccess {
public:
    bool Exists = false;
    qv::TQVTupletOptions Options;
    int Level = 0;
    bool HasNotesPalette() override { return Exists; }
    qv::TQVTupletOptions TupletOptions() override { return Options; }
    int ChordLevel() override { return Level; }
};

class TTestHost : public qv::TQVDocumentHost {
public:
    explicit TTestHost(const fs::path& iniFile)
        : Store(iniFile.string()), Settings(Store) {
        Settings.Load();
    }

    qv::TQVSettingsStore Store;
    qv::TQVProgramSettings Settings;
    TTestPalettes PaletteState;
    bool WithPalettes = false;
    uint32_t Ticks = 1000;
    // Answers for the next message boxes, first first; mrOk (else the first
    // button) once they run out.
    std::deque<int> Answers;
    std::vector<TShownMessage> Messages;
    // The main form's actions by name (the test adds those it needs).
    std::map<std::string, std::unique_ptr<QAction>> Actions;
    // What the form asked.
    int UpdateActionsCount = 0;
    int RefreshActiveToolCount = 0;
    std::vector<int> AddStates;
    std::vector<int> InsertLevels;
    std::vector<qv::TFFileEditor*> CloseRequests;
    std::vector<qv::TFFileEditor*> Renamed;
    std::vector<std::string> Opened;
    bool OpenAnswer = true;
    // Keys a floating lane window passed on, and whether they were used.
    std::vector<int> LaneKeys;
    bool LaneKeysUsed = false;
    int HelperTopicsCount = 0;

    QAction* AddAction(const std::string& name, const std::string& caption) {
        auto& slot = Actions[name];
        slot = std::make_unique<QAction>(QString::fromStdString(caption));
        slot->setObjectName(QString::fromStdString(name));
        return slot.get();
    }

    qv::TQVProgramSettings* ProgramSettings() override { return &Settings; }
    qv::TQVSettingsStore* SettingsStore() override { return &Store; }
    void UpdateActions() override { ++UpdateActionsCount; }
    void RefreshActiveTool() override { ++RefreshActiveToolCount; }
    void ChangeInsertLevel(int level) override { InsertLevels.push_back(level); }
    void SetAddState(int state) override { AddStates.push_back(state); }
    QAction* FindAction(const std::string& name) override {
        auto it = Actions.find(name);
        return it == Actions.end() ? nullptr : it->second.get();
    }
    void RequestClose(qv::TFFileEditor& editor) override { CloseRequests.push_back(&editor); }
    void DocumentRenamed(qv::TFFileEditor& editor) override { Renamed.push_back(&editor); }
    bool OpenDocument(const std::string& fileName) override {
        Opened.push_back(fileName);
        return OpenAnswer;
    }
    qv::TQVPaletteAccess* Palettes() override { return WithPalettes ? &PaletteState : nullptr; }
    bool LaneKeyDown(int key, Qt::KeyboardModifiers) override {
        LaneKeys.push_back(key);
        return LaneKeysUsed;
    }
    void UpdateHelperTopics() override { ++HelperTopicsCount; }
    uint32_t TickCount() override { return Ticks; }
    int ShowMessage(const std::string& caption, const std::string& text, uint8_t iconKind,
                    uint16_t flags) override {
        int answer = 0;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        } else {
            answer = flags & qv::mbOk ? qv::mrOk : flags & qv::mbYes ? qv::mrYes : qv::mrCancel;
        }
        Messages.push_back({caption, text, iconKind, flags, answer});
        return answer;
    }
};

// Builds a score of one piece with one part (treble clef, 4/4) and the
// given number of measures of four quarter notes each, on A4 pages.
inline void BuildTestScore(qv::TQVScore& score, int measures, int parts = 1) {
    using namespace qv;
    const bool locked = score.FLayoutLocked;
    score.FLayoutLocked = true;
    TQVPage& page = *score.Page();
    page.Data().SetExtended(PageRec::Width, 2100);
    page.Data().SetExtended(PageRec::Height, 2970);
    for (size_t margin : {PageRec::LeftMargin, PageRec::TopMargin, PageRec::RightMargin, PageRec::BottomMargin})
        page.Data().SetExtended(margin, 200);
    auto* piece = new TQVPiece(&score);
    piece->EnsureColumn(measures - 1);
    for (int m = 0; m < measures; ++m) piece->GetColumn(m)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
    for (int p = 0; p < parts; ++p) {
        auto* part = new TQVPart(piece);
        new TQVVoice(new TQVStaff(part));
        part->EnsureMeasure(measures - 1);
        static_cast<TQVMark*>(CreateItem(itClef, part->GetMeasure(0)))->SetValue(1);
        for (int m = 0; m < measures; ++m) {
            for (int i = 0; i < 4; ++i) {
                TQVItem* note = CreateItem(itNote, part->GetMeasure(m));
                TQVRecord& data = note->Data();
                data.SetU8(NoteRec::Pitch, static_cast<uint8_t>(0x50 + (m + i) % 7));
                data.SetU16(NoteRec::Position, static_cast<uint16_t>(i * 128));
                data.SetU16(NoteRec::Duration, 128);
                data.SetU16(NoteRec::Length, 128);
            }
        }
    }
    score.FLayoutLocked = locked;
}

// Writes a native score file of that many measures.
// The whole content of a file ("" when it cannot be read).
inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteTestScore(const fs::path& file, int measures, int parts = 1) {
    qv::TQVScore score;
    BuildTestScore(score, measures, parts);
    score.SaveToFile(file.string());
}

// A left click in the middle of a widget (press and release), as the user
// makes it.
inline void ClickWidget(QWidget* widget) {
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A picture of a widget saved as build/pages/document/NAME.png, enlarged
// by a whole factor for small controls.
inline bool SaveDocumentGrab(QWidget& widget, const std::string& name, int scale = 1) {
    const QString dir = QString(QV_PAGES_DIR) + "/document";
    QDir().mkpath(dir);
    QImage image = widget.grab().toImage();
    if (scale > 1) image = image.scaled(image.size() * scale);
    return image.save(dir + "/" + QString::fromStdString(name) + ".png");
}

// A temporary folder with the settings file, a host over it and the form.
class TDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Folder = TestTempPath(std::string("doc-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Ini = Folder / "settings.ini";
    }
    void TearDown() override {
        Editor.reset();
        Host.reset();
        std::error_code error;
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(Folder, error);
    }

    // The host over the settings file (made once; write settings before).
    TTestHost& MakeHost() {
        if (!Host) Host = std::make_unique<TTestHost>(Ini);
        return *Host;
    }
    // A setting written before the host reads them.
    void Preset(const std::string& section, const std::string& name, int value) {
        qv::TQVSettingsStore(Ini.string()).WriteRegInteger(section, name, value);
    }
    void PresetBool(const std::string& section, const std::string& name, bool value) {
        qv::TQVSettingsStore(Ini.string()).WriteRegBool(section, name, value);
    }
    // A new form on the host, showing nothing loaded.
    qv::TFFileEditor& MakeEditor() {
        MakeHost();
        Editor = std::make_unique<qv::TFFileEditor>(*Host);
        Editor->PClient->resize(1280, 800);
        return *Editor;
    }
    // A form loading a score file of that many measures, written as `name`
    // into the folder; the opener sets the file name as the main form does.
    qv::TFFileEditor& OpenScore(const std::string& name = "song.sfd", int measures = 4, int parts = 1) {
        const fs::path file = Folder / name;
        if (!fs::exists(file)) WriteTestScore(file, measures, parts);
        return OpenFile(file);
    }
    qv::TFFileEditor& OpenFile(const fs::path& file) {
        qv::TFFileEditor& editor = MakeEditor();
        editor.SetHasFileName(true);
        editor.SetFileName(file.string());
        return editor;
    }

    fs::path Folder;
    fs::path Ini;
    std::unique_ptr<TTestHost> Host;
    std::unique_ptr<qv::TFFileEditor> Editor;
};

} // namespace qvtest
