// The Symbols palette on the document tests' host: the host answers the
// palette's questions of the main form (the active document, the tool
// bridge, docking) and records what the palette asked; a real document form
// with a four-measure score is the active document.
#pragma once

#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"
#include "controls/scroll/scrollpanel.h"
#include "editor/palettes/symbols.h"
#include "model/column.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "scorewindow/window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class TSymbolsHost : public TTestHost {
public:
    using TTestHost::TTestHost;

    qv::TFFileEditor* Editor = nullptr;
    qv::TQVPaletteAccess* Tool = nullptr;
    bool Attached = true;
    bool Vertical = false;
    int Margin = 16;
    std::vector<QWidget*> Activated;
    // The prototype of the first window after each arming: kind, data
    // bytes 0, 6 and 20.
    struct TArmed {
        int Kind = 0, Code = 0, Flags = 0, LineStyle = 0;
    };
    std::vector<TArmed> Armed;
    std::vector<std::string> Cursors;
    int LevelsApplied = 0;
    std::vector<bool> AttachCalls;

    qv::TFFileEditor* ActiveEditor() override { return Editor; }
    qv::TQVPaletteAccess* GetActiveTool() override { return Tool; }
    void SetActiveTool(QWidget* palette) override { Activated.push_back(palette); }
    void SetInsertPrototype(uint8_t kind, const std::function<void(qv::TQVItem*)>& init, bool resetCursor) override {
        if (!Editor) return;
        for (int i = 0; i < Editor->QVScore->GetWindowCount(); ++i) {
            auto* window = dynamic_cast<qv::TQVWindow*>(Editor->QVScore->GetWindow(i));
            if (!window) continue;
            qv::TQVItem* item = window->SetToolItem(kind);
            if (init) init(item);
            if (i == 0 && item)
                Armed.push_back({item->ItemType(), item->Data().U8(0), item->Data().U8(6), item->Data().U8(20)});
        }
        if (resetCursor) Cursors.push_back("");
    }
    void SetInsertCursor(const std::string& name) override { Cursors.push_back(name); }
    void ApplyInsertLevel() override { ++LevelsApplied; }
    bool IsToolsVertical() override { return Vertical; }
    int GetPaletteMargin() override { return Margin; }
    bool IsSymbolsAttached() override { return Attached; }
    void SetSymbolsAttached(bool attached) override {
        AttachCalls.push_back(attached);
        Attached = attached;
    }
};

// Items of a type anywhere in the score's measures and columns.
inline int CountItems(qv::TQVScore& score, int type) {
    int count = 0;
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        qv::TQVPiece* piece = score.GetPiece(p);
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            for (qv::TQVItem* item : piece->GetColumn(c)->Items()) count += item->ItemType() == type;
        for (int part = 0; part < piece->GetPartCount(); ++part) {
            qv::TQVPart* owner = piece->GetPart(part);
            for (int m = 0; m < owner->GetMeasureCount(); ++m)
                for (qv::TQVItem* item : owner->GetMeasure(m)->Items()) count += item->ItemType() == type;
        }
    }
    return count;
}

// The first item of a type in the score's measures (nil when none).
inline qv::TQVItem* FirstItem(qv::TQVScore& score, int type) {
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        qv::TQVPiece* piece = score.GetPiece(p);
        for (int part = 0; part < piece->GetPartCount(); ++part) {
            qv::TQVPart* owner = piece->GetPart(part);
            for (int m = 0; m < owner->GetMeasureCount(); ++m)
                for (qv::TQVItem* item : owner->GetMeasure(m)->Items())
                    if (item->ItemType() == type) return item;
        }
    }
    return nullptr;
}

class TSymbolsTest : public TDocumentTest {
protected:
    void TearDown() override {
        Palette.reset();
        TDocumentTest::TearDown();
    }
    TSymbolsHost& SymbolsHost() {
        if (!Host) Host = std::make_unique<TSymbolsHost>(Ini);
        return static_cast<TSymbolsHost&>(*Host);
    }
    // The palette on the host (settings written before are read).
    qv::TFSymbols& MakePalette() {
        SymbolsHost();
        Palette = std::make_unique<qv::TFSymbols>(SymbolsHost());
        Palette->resize(1024, 80);
        SymbolsHost().Tool = Palette.get();
        return *Palette;
    }
    // A four-measure score in a document form as the active document, and
    // the palette.
    qv::TFFileEditor& OpenWithPalette() {
        SymbolsHost();
        qv::TFFileEditor& editor = OpenScore("song.sfd", 4);
        SymbolsHost().Editor = &editor;
        MakePalette();
        return editor;
    }
    // A mouse click on a palette button, as the user makes it.
    void MouseClick(const std::string& name) {
        qv::TECCharButton* button = Palette->Button(name);
        ASSERT_NE(button, nullptr) << name;
        ClickWidget(button);
    }
    qv::TQVWindow* Window() { return Editor ? Editor->GetActiveWindow() : nullptr; }
    std::unique_ptr<qv::TFSymbols> Palette;
};

} // namespace qvtest
