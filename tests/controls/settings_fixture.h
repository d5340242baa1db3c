// Helpers of the settings tests: a settings file in a folder of its own,
// written by hand or read back as text, open documents made of real scores
// and score windows, and a secret service that answers at once.
#pragma once

#include "controls/settings/programsettings.h"
#include "controls/settings/secrets.h"
#include "controls/settings/settingsstore.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

struct TSettingsFile {
    // Must stay above path, whose initializer uses it. The folder and all in it are removed with
    // this object.
    QTemporaryDir dir;
    // The config folder does not exist until Write() or the store makes it, so a test can tell
    // that nothing was saved by the missing file.
    std::string path = dir.filePath("config/Quavertone7.ini").toStdString();

    void Write(const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Replaces what the file held before. Binary mode keeps "\n" as one byte, which the
        // searches in Text() rely on.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Text() const {
        // A missing file gives an empty string, not an error.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Finds the text anywhere, not only as a whole line: "Port=2" would also match "Port=26". End
    // the text with "\n" to pin down the value.
    bool Holds(const std::string& line) const { return Text().find(line) != std::string::npos; }
};

// An open document: its score and its score windows.
struct TDocument {
    // Declared before host, so it is destroyed after it: the windows, which are host's children
    // and point to this score, go first.
    qv::TQVScore score;
    QWidget host;
    std::vector<qv::TQVWindow*> windows;

    explicit TDocument(int windowCount) {
        for (int i = 0; i < windowCount; ++i) {
            auto* window = new qv::TQVWindow(&host);
            window->SetScore(&score);
            windows.push_back(window);
        }
    }
};

struct TTargets : qv::TQVSettingsTargets {
    // Held by pointer so that a document keeps its address when the vector grows; active and the
    // references from Open() depend on that.
    std::vector<std::unique_ptr<TDocument>> documents;
    TDocument* active = nullptr;
    int outputs = 3;
    std::vector<int> selected;

    TDocument& Open(int windowCount) {
        documents.push_back(std::make_unique<TDocument>(windowCount));
        // The document opened last becomes the active one.
        active = documents.back().get();
        return *active;
    }
    std::vector<qv::TQVScore*> Scores() override {
        std::vector<qv::TQVScore*> scores;
        for (auto& d : documents)
            scores.push_back(&d->score);
        return scores;
    }
    std::vector<qv::TQVWindow*> Windows() override {
        std::vector<qv::TQVWindow*> windows;
        for (auto& d : documents)
            windows.insert(windows.end(), d->windows.begin(), d->windows.end());
        return windows;
    }
    qv::TQVScore* ActiveScore() override { return active ? &active->score : nullptr; }
    // Takes the first window of the active document, which must therefore have been opened with at
    // least one.
    qv::TQVWindow* ActiveWindow() override { return active ? active->windows.front() : nullptr; }
    int OutputDeviceCount() override { return outputs; }
    // Keeps a record of the selections in order, so a test sees repeated and missing calls alike.
    void SelectOutputDevice(int index) override { selected.push_back(index); }
};

struct TSecrets : qv::TQVSecretStore {
    std::map<std::string, std::string> kept;
    bool available = true;

    void WriteSecret(const std::string& key, const std::string& secret,
                     std::function<void(bool kept)> done) override {
        if (available) kept[key] = secret;
        // Calls back before returning, so tests can check the result straight after the setter.
        done(available);
    }
    void ReadSecret(const std::string& key,
                    std::function<void(std::optional<std::string> secret)> done) override {
        const auto it = kept.find(key);
        // A secret that was never kept and a service that is not available both read as nullopt.
        // Secrets kept earlier stay in the map meanwhile.
        done(available && it != kept.end() ? std::optional<std::string>(it->second) : std::nullopt);
    }
};

} // namespace qvtest
