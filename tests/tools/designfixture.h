// The Design palette on the document tests' host: the host answers the
// palette's questions of the main form (the active document, the tool, the
// edit lock, the presentation of style entries) and records what the
// palette asked; a real document form with a four-measure score is the
// active document.
#pragma once

#include "tests/document/testhost.h"
#include "tests/palettes/symbolsfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/tools/design.h"
#include "model/lyric.h"
#include "model/musichelpers.h"

#include <QDir>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class TDesignHost : public TTestHost {
public:
    using TTestHost::TTestHost;

    qv::TFFileEditor* Editor = nullptr;
    qv::TQVPaletteAccess* Tool = nullptr;
    std::vector<std::string> Cursors;
    std::vector<int> PresentationStyles;
    int LevelsApplied = 0;
    bool Vertical = false;

    qv::TFFileEditor* ActiveEditor() override { return Editor; }
    qv::TQVPaletteAccess* GetActiveTool() override { return Tool; }
    void SetInsertCursor(const std::string& name) override {
        Cursors.push_back(name);
        TTestHost::SetInsertCursor(name);
    }
    void ApplyInsertLevel() override { ++LevelsApplied; }
    bool IsToolsVertical() override { return Vertical; }
    bool IsDocumentProtected(qv::TFFileEditor& editor) override {
        return editor.QVScore && editor.QVScore->Protected();
    }
    // Each style entry answers with its own font: "Style<id>", size id + 1.
    void GetPresentation(int styleId, bool coordinated, float x, float y, qv::TQVPresentation& p) override {
        PresentationStyles.push_back(styleId);
        qv::InitPresentation(coordinated ? 1 : 0, p, x, y);
        p.FontName = "Style" + std::to_string(styleId);
        p.FontSize = static_cast<float>(styleId + 1);
        p.FontStyle = 2;
    }
};

class TDesignTest : public TDocumentTest {
protected:
    void TearDown() override {
        Palette.reset();
        TDocumentTest::TearDown();
    }
    TDesignHost& DesignHost() {
        if (!Host) Host = std::make_unique<TDesignHost>(Ini);
        return static_cast<TDesignHost&>(*Host);
    }
    qv::TFDesign& MakePalette() {
        DesignHost();
        Palette = std::make_unique<qv::TFDesign>(DesignHost());
        Palette->resize(864, 59);
        DesignHost().Tool = Palette.get();
        return *Palette;
    }
    qv::TFFileEditor& OpenWithPalette(int measures = 4) {
        DesignHost();
        qv::TFFileEditor& editor = OpenScore("song.sfd", measures);
        DesignHost().Editor = &editor;
        MakePalette();
        return editor;
    }
    qv::TQVWindow* Window() { return Editor ? Editor->GetActiveWindow() : nullptr; }
    // Every score window of the active document.
    std::vector<qv::TQVWindow*> Windows() {
        std::vector<qv::TQVWindow*> windows;
        for (int i = 0; i < Editor->QVScore->GetWindowCount(); ++i)
            if (auto* w = dynamic_cast<qv::TQVWindow*>(Editor->QVScore->GetWindow(i))) windows.push_back(w);
        return windows;
    }
    bool Key(char letter) { return Palette->FormKeyDown(letter, Qt::NoModifier); }
    std::unique_ptr<qv::TFDesign> Palette;
};

// Items of a type anywhere: the score's page objects, the columns' and the
// measures' items.
inline int CountAllItems(qv::TQVScore& score, int type) {
    int count = CountItems(score, type);
    for (int i = 0; i < score.GetItemCount(); ++i) count += score.GetItem(i)->ItemType() == type;
    return count;
}

// A picture of a widget in build/pages/tools.
inline bool SaveDesignGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/tools";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace qvtest
