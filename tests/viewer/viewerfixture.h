// The viewer's main form in a temporary program folder (a book of a score,
// a picture and a movie, "test.mid" and a drum map), with a recording play
// route, a fake media player, loopback MIDI ports and play threads on a
// virtual clock.
#pragma once

#include "controls/settings/settingsstore.h"
#include "platform/base/clock.h"
#include "platform/midi/loopback.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/playbackmodule.h"
#include "tests/playback/testscores.h"
#include "tests/support/tempdir.h"
#include "viewer/viewermodule.h"
#include "viewer/viewerplaying.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

// Records what the viewer sends; every row has an output unless told.
class TViewerRoute final : public qv::TQVOutputRoute {
public:
    int Choices = 3;
    std::atomic<bool> HasOutput{true};
    std::atomic<bool> OpenSucceeds{true};
    std::atomic<int> Opens{0};
    // What OpenError answers.
    std::string Error;
    std::string OpenError(int) override { return Error; }
    qv::TQVMidiOutput Port;
    int ChoiceCount() override { return Choices; }
    qv::TQVOutput GetOutput(int, int) override { return HasOutput ? qv::TQVOutput{nullptr, &Port} : qv::TQVOutput{}; }
    bool OpenRows(int) override {
        ++Opens;
        return OpenSucceeds;
    }
    void CloseRows(int playDevice) override {
        std::lock_guard lock(FLock);
        FClosed.push_back(playDevice);
    }
    void SendShort(const qv::TQVOutput&, uint8_t status, uint8_t data1, uint8_t data2, int) override {
        std::lock_guard lock(FLock);
        FShorts.emplace_back(status, data1, data2);
    }
    void SendLong(const qv::TQVOutput&, const uint8_t*, int, int) override {}
    std::vector<std::tuple<int, int, int>> Shorts() {
        std::lock_guard lock(FLock);
        return FShorts;
    }
    std::vector<int> ClosedRows() {
        std::lock_guard lock(FLock);
        return FClosed;
    }

private:
    std::mutex FLock;
    std::vector<std::tuple<int, int, int>> FShorts;
    std::vector<int> FClosed;
};

// The media player as the form sees it: states, the display rectangle and
// the moves to the start and end recorded, the movie size set by the test.
class TRecordingMedia final : public qv::TQVViewerMedia {
public:
    QString File;
    bool Opened = false;
    bool IsPlaying = false;
    QSize Size;
    QRect Rect;
    std::string Moves;
    void SetFileName(const QString& fileName) override { File = fileName; }
    QString FileName() const override { return File; }
    bool IsOpen() const override { return Opened; }
    void Open() override { Opened = true; }
    void Close() override {
        Opened = false;
        IsPlaying = false;
    }
    bool Playing() const override { return IsPlaying; }
    void Play() override { IsPlaying = Opened; }
    void Stop() override { IsPlaying = false; }
    void Previous() override { Moves += 'P'; }
    void Next() override { Moves += 'N'; }
    QSize DisplaySize() const override { return Size; }
    void SetDisplayRect(const QRect& rect) override { Rect = rect; }
    // Length, position and failure as the test sets them.
    qint64 Length = 0;
    qint64 At = 0;
    QString Error;
    qint64 Duration() const override { return Opened ? Length : 0; }
    qint64 Position() const override { return Opened ? At : 0; }
    QString ErrorText() const override { return Error; }
    // Why nothing is heard, as the test sets it (empty: an output exists).
    QString NoOutput;
    QString NoOutputText() const override { return NoOutput; }
    // The file plays to its end (or fails): the player stops and says so.
    void End(const QString& error = {}) {
        At = Length;
        Error = error;
        IsPlaying = false;
        if (OnStateChanged) OnStateChanged();
    }
    // The movie has loaded and its size is known.
    void Loaded(QSize size) {
        Size = size;
        if (OnDisplaySizeChanged) OnDisplaySizeChanged();
    }
};

// A MIDI file of two notes (C and D, a quarter each at 120 per minute).
inline void WriteTwoNoteMidi(const fs::path& path) {
    const std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x64,
                                        0x60, 0x80, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x64, 0x60, 0x80, 0x3E,
                                        0x40, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k', 0, 0, 0,
                                  static_cast<uint8_t>(track.size())};
    bytes.insert(bytes.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ViewerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = TestTempPath("viewerplay") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        {
            qv::TQVScore score;
            scores::BuildShortScore(score);
            score.SaveToFile((Folder / "a.sfd").string());
        }
        QImage cover(40, 30, QImage::Format_RGB32);
        cover.fill(Qt::white);
        cover.save(QString::fromStdString((Folder / "cover.png").string()));
        std::ofstream(Folder / "m.mp4") << "movie";
        std::ofstream(Folder / "tone.wav") << "tone";
        std::ofstream(Folder / "book.xml") << "<xml>\r\n"
                                              "<element name=\"Score\" kind=Quavertone>a.sfd</element>\r\n"
                                              "<element name=\"Cover\" kind=Picture>cover.png</element>\r\n"
                                              "<element name=\"Movie\" kind=Movie>m.mp4</element>\r\n"
                                              "<element name=\"Tone\" kind=Sound>tone.wav</element>\r\n"
                                              "</xml>\r\n";
        WriteTwoNoteMidi(Folder / "test.mid");
        std::ofstream(Folder / "DrumMap.ini") << "[Drums]\nPitch35=Acoustic Bass Drum,1\nPitch37=Side Stick,2\n"
                                                 "Pitch20=Too low,1\nPitch42=NoComma\n";
        SettingsFile = (Folder / "QuavertonePagora.ini").string();
        qv::SetMidiBackend(&Midi);
        qv::InstallPlaybackThreads(&Clock, nullptr);
    }
    void TearDown() override {
        Form.reset();
        qv::InstallPlaybackThreads(nullptr, nullptr);
        qv::SetMidiBackend(nullptr);
        fs::remove_all(Folder);
    }

    void WriteSettings(const std::function<void(qv::TQVSettingsStore&)>& write) {
        qv::TQVSettingsStore store(SettingsFile);
        write(store);
    }

    void MakeForm() {
        qv::TQVViewerStart start;
        start.ProgramFolder = Folder.string() + "/";
        start.SettingsFile = SettingsFile;
        start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
        start.UILanguages = {QStringLiteral("en-US")};
        start.WebPane = WebPane;
        start.MakeMedia = [this](QWidget* panel) -> std::unique_ptr<qv::TQVViewerMedia> {
            if (PlatformMediaStall > 0) return qv::MakeQtViewerMedia(panel, PlatformMediaStall);
            auto media = std::make_unique<TRecordingMedia>();
            Media = media.get();
            return media;
        };
        start.Message = [this](const std::string& caption, const std::string& text) {
            Messages.emplace_back(caption, text);
        };
        Form = std::make_unique<qv::TFViewerModule>(start);
        Form->SetPlayRoute(&Route);
        Messages.clear();
    }

    // Selects the top-level element of that name.
    void Select(const QString& name) {
        const auto found = Form->Elements->findItems(name);
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        Form->TVElements->setCurrentIndex(found.front()->index());
    }

    void RunEvents() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Lets the play thread, the queued end and the 10 ms timer run until
    // `done` (the virtual clock makes playback itself take no time).
    // A loaded machine may take its time; the wait ends as soon as `done`.
    template <class F> bool RunUntil(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    void PressSpace() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        Form->FilterWindowKey(&press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        Form->FilterWindowKey(&release);
    }

    std::vector<int> NoteOns() {
        std::vector<int> keys;
        for (auto [status, key, velocity] : Route.Shorts())
            if ((status & 0xF0) == 0x90 && velocity > 0) keys.push_back(key);
        return keys;
    }

    void SaveGrab(const QPixmap& picture, const QString& name) {
        const QString dir = QString(QV_PAGES_DIR) + "/viewer";
        QDir().mkpath(dir);
        EXPECT_TRUE(picture.save(dir + "/" + name)) << name.toStdString();
    }

    fs::path Folder;
    std::string SettingsFile;
    qv::TQVVirtualClock Clock;
    qv::TQVLoopbackMidi Midi{{"Port A", "Port B"}, {}};
    TViewerRoute Route;
    TRecordingMedia* Media = nullptr;
    // Above 0: the form plays sounds and movies with the platform's player,
    // which gives up on a file that stands still this many milliseconds
    // (Media stays nil).
    int PlatformMediaStall = 0;
    // Whether the form has its web pane (the browser engine).
    bool WebPane = false;
    std::vector<std::pair<std::string, std::string>> Messages;
    std::unique_ptr<qv::TFViewerModule> Form;
};

} // namespace qvtest
