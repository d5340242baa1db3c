// What the tests of the chord dialogs share: a chord library in a temporary
// folder (user templates, program templates, "Chords.ini"), descriptions
// made in it, the message boxes answered and recorded, and pictures of the
// forms in build/pages/chords.
#pragma once

#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/chordproperties.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

// A picture of a widget saved as build/pages/chords/NAME.png, enlarged by a
// whole factor for small controls.
inline bool SaveChordGrab(QWidget& widget, const std::string& name, int scale = 1) {
    const QString dir = QString(QV_PAGES_DIR) + "/chords";
    QDir().mkpath(dir);
    QImage image = widget.grab().toImage();
    if (scale > 1) image = image.scaled(image.size() * scale);
    return image.save(dir + "/" + QString::fromStdString(name) + ".png");
}

// A left click (press and release) at a point of a widget, the middle
// when none is given.
inline void ClickAt(QWidget* widget, QPoint point = QPoint(-1, -1)) {
    if (point.x() < 0) point = widget->rect().center();
    const QPointF at(point);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
}

inline std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct TAnsweredMessage {
    std::string Caption, Text;
    uint16_t Flags = 0;
};

class TChordLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Folder = TestTempPath(std::string("chordforms-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder / "Templates");
        fs::create_directories(Folder / "program");
        Folders = {(Folder / "Templates").string(), (Folder / "program").string(), (Folder / "Chords.ini").string()};
        Library = std::make_unique<qv::TQVChordLibrary>(Folders);
        Library->OnChanged = [this] { ++ChangedCount; };
        Store = std::make_unique<qv::TQVSettingsStore>((Folder / "settings.ini").string());
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Library.reset();
        Store.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }

    // A description of a chord string's tokens after the root, written to
    // its file in the user's templates.
    qv::TQVChordDescription* Make(const std::string& fileName, std::vector<uint8_t> bytes,
                                  const std::string& group = "", const std::string& text = "") {
        auto d = std::make_unique<qv::TQVChordDescription>();
        qv::ChordToTokens(bytes, d->Tokens);
        d->Tokens.erase(d->Tokens.begin());
        d->FileName = fileName;
        d->Group = group;
        d->Description = text.empty() ? "about " + fileName : text;
        d->SaveByName(Folders);
        d->Loaded = true;
        qv::TQVChordDescription* raw = d.get();
        Library->Entries().push_back(std::move(d));
        return raw;
    }
    fs::path UserFile(const std::string& name) const { return Folder / "Templates" / (name + ".chd"); }
    // The file names "Chords.ini" lists, in order.
    std::vector<std::string> IniNames() const {
        qv::TQVChordLibrary reread(Folders);
        reread.Load();
        std::vector<std::string> names;
        for (const auto& entry : reread.Entries()) names.push_back(entry->FileName);
        return names;
    }
    std::vector<std::string> LibraryNames() const {
        std::vector<std::string> names;
        for (const auto& entry : Library->Entries()) names.push_back(entry->FileName);
        return names;
    }
    // The message hook: records each box and answers from Answers (first
    // first), else Ok or No.
    qv::TQVChordMessage Messages() {
        return [this](const std::string& caption, const std::string& text, uint8_t, uint16_t flags) {
            Shown.push_back({caption, text, flags});
            if (!Answers.empty()) {
                const int answer = Answers.front();
                Answers.pop_front();
                return answer;
            }
            return static_cast<int>(flags & qv::mbOk ? qv::mrOk : qv::mrNo);
        };
    }

    fs::path Folder;
    qv::TQVChordFolders Folders;
    std::unique_ptr<qv::TQVChordLibrary> Library;
    std::unique_ptr<qv::TQVSettingsStore> Store;
    int ChangedCount = 0;
    std::deque<int> Answers;
    std::vector<TAnsweredMessage> Shown;
};

} // namespace qvtest
