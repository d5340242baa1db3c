// The Chords palette on a test host: a document form over a small score,
// the settings in a temporary INI file, the chord library in temporary
// folders, and a record of what the palette asked of the program.
#pragma once

#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/chordspalette.h"
#include "model/chord.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "tests/document/testhost.h"

#include <QDir>
#include <QImage>

#include <string>
#include <vector>

namespace qvtest {

class TChordsTestHost : public qv::TQVChordsHost {
public:
    TChordsTestHost(qv::TQVSettingsStore& store, qv::TQVChordFolders folders)
        : FStore(store), FFolders(std::move(folders)) {}

    qv::TFFileEditor* Editor = nullptr;
    bool PlayPianoOn = false;
    bool IsAttached = true;
    bool Vertical = false;
    int LockMessages = 0;
    int Stops = 0;
    int LevelApplied = 0;
    std::vector<std::string> HelpTopics;

    qv::TFFileEditor* ActiveEditor() override { return Editor; }
    bool DocumentLocked() override {
        if (!Editor || !Editor->QVScore || !Editor->QVScore->Protected()) return false;
        ++LockMessages;
        return true;
    }
    qv::TQVSettingsStore& Store() override { return FStore; }
    qv::TQVChordFolders ChordFolders() override { return FFolders; }
    void StopPlayback() override { ++Stops; }
    void ApplyInsertLevel() override { ++LevelApplied; }
    bool PlayPiano() override { return PlayPianoOn; }
    bool ToolsVertical() override { return Vertical; }
    bool Attached() override { return IsAttached; }
    void SetAttached(bool value) override { IsAttached = value; }
    void ShowHelpTopic(const std::string& topic, const QRect&) override { HelpTopics.push_back(topic); }

private:
    qv::TQVSettingsStore& FStore;
    qv::TQVChordFolders FFolders;
};

// The texts of a token list joined by spaces.
inline std::string TokenTexts(const qv::TQVChordTokenList& tokens) {
    std::string text;
    for (const qv::TQVChordToken& t : tokens) text += (text.empty() ? "" : " ") + t.Text;
    return text;
}

inline std::string BytesText(const std::vector<uint8_t>& bytes) {
    std::string text;
    const size_t size = std::min(bytes.size(), qv::ChordRecordSize(bytes));
    for (size_t i = 0; i < size; ++i) text += (i ? " " : "") + std::to_string(bytes[i]);
    return text;
}

// A picture of a widget saved as build/pages/chords/NAME.png.
inline bool SaveChordsGrab(QWidget& widget, const std::string& name, int scale = 1) {
    const QString dir = QString(QV_PAGES_DIR) + "/chords";
    QDir().mkpath(dir);
    QImage image = widget.grab().toImage();
    if (scale > 1) image = image.scaled(image.size() * scale);
    return image.save(dir + "/" + QString::fromStdString(name) + ".png");
}

class ChordsPaletteTest : public TDocumentTest {
protected:
    void SetUp() override {
        TDocumentTest::SetUp();
        Folders = {(Folder / "data" / "Templates").string(), (Folder / "program" / "Templates").string(),
                   (Folder / "data" / "Chords.ini").string()};
        fs::create_directories(Folders.ProgramTemplates);
    }
    void TearDown() override {
        Palette.reset();
        ChordsHost.reset();
        TDocumentTest::TearDown();
    }

    // The palette over the test host (with a document when one was opened).
    qv::TFChords& MakePalette() {
        MakeHost();
        ChordsHost = std::make_unique<TChordsTestHost>(Host->Store, Folders);
        ChordsHost->Editor = Editor.get();
        Palette = std::make_unique<qv::TFChords>(*ChordsHost);
        Palette->resize(700, 64);
        return *Palette;
    }
    // A palette over an open four-measure score, the cursor at its start.
    qv::TFChords& PaletteOnScore(qv::TQVChordMode mode, bool quick = true) {
        OpenScore();
        MakePalette();
        Palette->SetMode(mode);
        Palette->SetQuickInput(quick);
        return *Palette;
    }

    qv::TQVMeasure& FirstMeasure() { return *Editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0); }
    // The chord symbols of the first measure.
    std::vector<qv::TQVChord*> Symbols() {
        std::vector<qv::TQVChord*> symbols;
        qv::TQVMeasure& m = FirstMeasure();
        for (int i = 0; i < m.GetItemCount(); ++i)
            if (auto* chord = dynamic_cast<qv::TQVChord*>(m.GetItem(i)); chord && chord->ItemType() == qv::itChordSymbol)
                symbols.push_back(chord);
        return symbols;
    }
    // The one symbol's record and tokens ("" without a symbol).
    std::string SymbolBytes() {
        auto symbols = Symbols();
        return symbols.empty() || !symbols[0]->ChordData() ? "" : BytesText(*symbols[0]->ChordData());
    }
    std::string SymbolText() {
        auto symbols = Symbols();
        return symbols.empty() ? "" : TokenTexts(symbols[0]->Segments);
    }
    // The score as it would be saved.
    std::string ScoreBytes() {
        const fs::path file = Folder / "check.sfd";
        Editor->QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
    void Keys(const std::vector<int>& keys) {
        for (int key : keys) Palette->FormKeyDown(key, Qt::NoModifier);
    }

    qv::TQVChordFolders Folders;
    std::unique_ptr<TChordsTestHost> ChordsHost;
    std::unique_ptr<qv::TFChords> Palette;
};

} // namespace qvtest
