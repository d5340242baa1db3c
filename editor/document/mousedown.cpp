// A press in the score window, after the window's own handling: the context
// menu on the right button, the notes palette's dot on the middle one, the
// drag tools of the symbols and design palettes on the left one, and the
// editor of the selected item on a double click. Also the wiring of the
// window's mouse events and the menu's edit entries.
#include "editor/document/fileeditor.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "controls/settings/programsettings.h"
#include "editing/editing.h"
#include "editor/document/mousesettings.h"
#include "editor/document/palette.h"
#include "model/itemtypes.h"
#include "scorewindow/window.h"

#include <QAction>

#include <algorithm>
#include <array>

namespace qv {

namespace {

// An edit action of the selected item: its name, its entry's caption and
// the item types it edits (To 0: From alone).
struct TEditAction {
    const char* Name;
    const char* Caption;
    int From;
    int To;
};

// The context menu's edit entries, in menu order.
constexpr TEditAction MenuEditActions[] = {
    {"AEditClef", "Clef...", itClef, 0},
    {"AEditTone", "Key signature...", itKeySignature, 0},
    {"AEditRepeat", "Repeat...", itRepeatStart, itRepeatEnd},
    {"AEditVolta", "Volta...", itVolta, 0},
    {"AEditText", "Text...", itText, 0},
    {"AEditImage", "Picture...", itImage, 0},
    {"AEditLyric", "Lyrics...", itLyric, 0},
    {"AEditInscription", "Inscription...", itExpression, 0},
    {"AEditInstrumentName", "Instrument name...", itPartName, 0},
    {"AEditTempo", "Tempo...", itTempo, 0},
    {"AEditChord", "Chord...", itChordSymbol, 0},
    {"AEditBarre", "Barre...", itBarre, 0},
    {"AEditVorschlag", "Grace notes...", itGraceGroup, 0},
    {"AEditTreole", "Tuplet...", itTuplet, 0},
    {"AEditFlajolet", "Harmonic...", itHarmonicLine, 0},
    {"AEditLink", "Link...", itText, itImage},
    {"AEditFrame", "Chord diagram...", itChordFrame, 0},
    {"AEditPageNumber", "Page number...", itPageMark, 0},
    {"AEditAccolade", "Brace...", itAccolade, 0},
};

// What a double click opens, in the order the selection is searched; the
// embedded object has no action (its show verb).
constexpr TEditAction DoubleClickEditors[] = {
    {"AEditClef", "", itClef, 0},
    {"AEditTone", "", itKeySignature, 0},
    {"AEditRepeat", "", itRepeatStart, itRepeatEnd},
    {"AEditVolta", "", itVolta, 0},
    {"AEditText", "", itText, 0},
    {"AEditImage", "", itImage, 0},
    {"AEditLyric", "", itLyric, 0},
    {"AEditInscription", "", itExpression, 0},
    {"AEditInstrumentName", "", itPartName, 0},
    {"AEditTempo", "", itTempo, 0},
    {"AEditBarre", "", itBarre, 0},
    {"AEditFlajolet", "", itHarmonicLine, 0},
    {"AEditChord", "", itChordSymbol, 0},
    {"AEditVorschlag", "", itGraceGroup, 0},
    {"", "", itOleObject, 0},
    {"AEditTreole", "", itTuplet, 0},
    {"AEditFrame", "", itChordFrame, 0},
    {"AEditPageNumber", "", itPageMark, 0},
    {"AEditAccolade", "", itAccolade, 0},
};

// The symbols palette's drag tools: button, item kind, variant.
struct TDragTool {
    const char* Button;
    uint8_t Kind;
    uint8_t Variant;
};
constexpr TDragTool SymbolDragTools[] = {
    {"CBCrechendo", 110, 50},       {"CBDiminuendo", 110, 51},       {"CBOttavaUp", 169, 0},
    {"CBOttavaDown", 169, 1},       {"CBQuindicesimaAlta", 169, 2}, {"CBQuindicesimaBassa", 169, 3},
    {"CBBracketUp", 118, 0},        {"CBBracketDown", 118, 1},      {"CBContinueUntil", 130, 0},
};

// The design palette's drawing tools: button, item kind, what of the
// palette's pen and brush goes into the window's tool (the point style;
// the brush colour with a brush style: -1 the palette's, else this one).
struct TDrawingTool {
    const char* Button;
    uint8_t Kind;
    bool PointStyle;
    bool Brush;
    int BrushStyle;
};
constexpr int PaletteBrushStyle = -1;
constexpr int ClearBrush = 1;
constexpr TDrawingTool DrawingTools[] = {
    {"CBLine", itLine, false, false, 0},
    {"CBPointLine", itLine, true, false, 0},
    {"CBRectangle", itRectangle, false, true, ClearBrush},
    {"CBFillRectangle", itRectangle, false, true, PaletteBrushStyle},
    {"CBEllipse", itEllipse, false, true, ClearBrush},
    {"CBFillEllipse", itEllipse, false, true, PaletteBrushStyle},
    {"CBArc", itArc, false, true, ClearBrush},
    {"CBPie", itPie, false, true, ClearBrush},
    {"CBFillPie", itPie, false, true, PaletteBrushStyle},
    {"CBSegment", itArcChord, false, true, ClearBrush},
    {"CBFillSegment", itArcChord, false, true, PaletteBrushStyle},
    {"CBPolyline", itPolyline, false, true, ClearBrush},
    {"CBCurve", itCurve, false, true, ClearBrush},
};

// The drawing tools after which single input returns to the Point tool.
constexpr std::array<const char*, 11> SingleDrawingTools = {
    "CBLine", "CBPointLine", "CBRectangle", "CBEllipse",   "CBFillRectangle", "CBFillEllipse",
    "CBArc",  "CBPie",       "CBFillPie",   "CBSegment", "CBFillSegment"};

// The text tools a left press arms (the window places them on release),
// with the variant each gives.
constexpr std::pair<const char*, int> TextTools[] = {
    {"CBText", 0}, {"CBTitle", 1}, {"CBComposer", 3}, {"CBPoet", 4}};

// The note values a duration menu entry ticks.
constexpr int NoteDurations[] = {512, 256, 128, 64, 32, 16, 8, 4};

// The height of the window's status strip, where a double click edits
// nothing.
constexpr int StatusStripHeight = 24;

TECMenuItem* InsertItem(TECMenuItem* parent, int index, const QString& name, const QString& caption) {
    TECMenuItem* item = parent->Insert(index, caption);
    item->setObjectName(name);
    return item;
}

bool Visible(const TECMenuItem* item) { return item && item->Visible(); }

} // namespace

// --- wiring --------------------------------------------------------------------------------------

void TFFileEditor::ConnectMouseEvents() {
    TQVWindow* window = QVWindow;
    window->OnScoreClick = [this] { Guarded([this] { QVWindowScoreClick(); }); };
    window->OnItemClick = [this](TQVCalcItem* item) { Guarded([this, item] { QVWindowItemClick(item); }); };
    window->OnMouseDown = [this, window](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        const bool doubleClick = window->FDoubleClick;
        Guarded([&] { QVWindowMouseDown(button, shift, doubleClick, x, y); });
    };
    window->OnMouseUp = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        Guarded([&] { QVWindowMouseUp(button, shift, x, y); });
    };
    window->OnMouseWheel = [this](Qt::KeyboardModifiers shift, int delta, QPoint at) {
        return QVWindowMouseWheel(shift, delta, at.x(), at.y());
    };
    QVScore->GetDefaultPosition = [this](TQVObject* sender, uint8_t itemType, TFPoint& point, uint8_t& attach) {
        bool answered = false;
        Guarded([&] { answered = QVScoreGetDefaultPosition(sender, itemType, point, attach); });
        return answered;
    };

    // The edit entries lead the menu, then the embedded-object submenu and
    // a separator; another separator follows the tool entries.
    TECMenuItem* root = CMWindow->Item();
    root->BeginUpdate();
    int index = 0;
    for (const TEditAction& action : MenuEditActions) {
        const QString name = QString::fromLatin1(action.Name);
        TECMenuItem* item = InsertItem(root, index++, QStringLiteral("MI") + name.mid(1),
                                       QString::fromLatin1(action.Caption));
        item->SetVisible(false);
        const std::string actionName = action.Name;
        item->OnClick = [this, actionName](TECMenuItem*) { Guarded([&] { RunEditAction(actionName); }); };
        EditItems.emplace_back(actionName, item);
    }
    MIEditOleObject = InsertItem(root, index++, QStringLiteral("MIEditOleObject"), QStringLiteral("OLE object"));
    MIEditOleObject->SetVisible(false);
    MIInsertObject = MIEditOleObject->AddNew(QStringLiteral("Insert Object"));
    MIInsertObject->setObjectName(QStringLiteral("MIInsertObject"));
    MIInsertObject->OnClick = [this](TECMenuItem*) { Guarded([this] { MIInsertObjectClick(); }); };
    MIOleObjectSeparator = MIEditOleObject->AddNew(QString());
    MIOleObjectSeparator->setObjectName(QStringLiteral("MIOleObjectSeparator"));
    MIOleObjectSeparator->SetKind(TECItemKind::ikSeparator);
    MIWindowSeparator0 = InsertItem(root, index++, QStringLiteral("MIWindowSeparator0"), QString());
    MIWindowSeparator0->SetKind(TECItemKind::ikSeparator);
    const int afterTools = MIDuration ? MIDuration->GetMenuIndex() + 1 : index;
    MIWindowSeparator3 = InsertItem(root, afterTools, QStringLiteral("MIWindowSeparator3"), QString());
    MIWindowSeparator3->SetKind(TECItemKind::ikSeparator);
    root->EndUpdate();
}

void TFFileEditor::RunEditAction(const std::string& name) {
    if (OnEditAction)
        OnEditAction(name);
    else
        RunItemAction(name);
}

// --- the press -----------------------------------------------------------------------------------

void TFFileEditor::QVWindowMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, bool doubleClick, int x,
                                     int y) {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    switch (button) {
    case Qt::RightButton:
        ContextMenuPress(*window, x, y);
        return;
    case Qt::MiddleButton:
        DotPress();
        return;
    case Qt::LeftButton:
        break;
    default:
        return;
    }
    // A press on the rulers or the status bar is theirs: no tool starts.
    TQVPaletteAccess* palette = OnRulerOrStatus(*window) ? nullptr : FHost.GetActiveTool();
    if (palette) {
        if (palette->Kind() == TQVPaletteKind::pkSymbols)
            SymbolsDragPress(*palette, *window, x, y);
        else if (palette->Kind() == TQVPaletteKind::pkDesign)
            DesignDragPress(*palette, *window, x, y);
    }
    if (doubleClick && y < window->height() - StatusStripHeight) DoubleClickEditor(*window);
}

bool TFFileEditor::OnRulerOrStatus(const TQVWindow& window) {
    return window.FPressRegion == TQVPressRegion::Ruler || window.FPressRegion == TQVPressRegion::Status;
}

void TFFileEditor::ContextMenuPress(TQVWindow&, int x, int y) {
    PrepareContextMenu();
    ShowContextMenu(x, y);
}

void TFFileEditor::PrepareContextMenu() {
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    bool edits = false;
    for (size_t i = 0; i < EditItems.size() && i < std::size(MenuEditActions); ++i) {
        const TEditAction& action = MenuEditActions[i];
        const bool shown = HasItemDialog(action.Name) && window->SelectionHasType(action.From, action.To);
        EditItems[i].second->SetVisible(shown);
        edits = edits || shown;
    }
    // Embedded objects are not run by this system: their submenu stays
    // hidden, and keeps only its two fixed entries.
    if (MIEditOleObject) {
        MIEditOleObject->SetVisible(false);
        while (MIEditOleObject->GetCount() > 2) MIEditOleObject->Delete(MIEditOleObject->GetCount() - 1);
    }
    // The lesson commands are offered for a lessons document only, as the
    // Document menu does.
    for (const auto& [name, item] : BoundItems)
        if (name == "AAddLesson" || name == "ADeleteLesson" || name == "ALessonProperties")
            item->SetVisible(GetLesson() && item->Action() && item->Action()->isVisible());
    QAction* function = FHost.FindAction("AFunction");
    if (MIWindowSeparator0)
        MIWindowSeparator0->SetVisible(edits || (function && function->isVisible()) || Visible(MIEditOleObject));

    const int duration = FHost.GetNoteDuration();
    if (MIPoint) MIPoint->SetVisible(!FHost.IsPointToolDown());
    if (MIDuration) MIDuration->SetVisible(duration > 0);
    for (size_t i = 0; i < MINoteItems.size() && i < std::size(NoteDurations); ++i)
        MINoteItems[i]->SetChecked(NoteDurations[i] == duration);
    const bool durationShown = duration > 0;
    if (MIFret) MIFret->SetVisible(durationShown || window->SelectionHasType(60, 0));
    if (MIWindowSeparator3) MIWindowSeparator3->SetVisible(Visible(MIPoint) || Visible(MIDuration) || Visible(MIFret));

    for (size_t i = 0; i < MIToggleBookmarkItems.size(); ++i) {
        const bool set = QVScore->IsBookmarkSet(static_cast<int>(i));
        MIToggleBookmarkItems[i]->SetChecked(set);
        if (i < MIGotoBookmarkItems.size()) MIGotoBookmarkItems[i]->SetChecked(set);
    }

    const int selectedFret = durationShown ? -1 : EditingOf(*QVScore).GetSelFret();
    for (size_t i = 0; i < FretItems.size(); ++i) {
        const int fret = static_cast<int>(i);
        FretItems[i]->SetChecked(durationShown ? fret == window->FCursorFret : selectedFret == fret + 1);
    }
}

void TFFileEditor::DotPress() {
    TQVPaletteAccess* palette = FHost.GetActiveTool();
    if (!palette || palette->Kind() != TQVPaletteKind::pkNotes) return;
    // A click on the dot button flips it and runs the shared attribute
    // handler, which applies the dot to the selection or arms it; a dot
    // pressed anew starts with one dot.
    if (!palette->Down("CBDot")) palette->SetValue("UDDot", 0);
    palette->Click("CBDot");
}

void TFFileEditor::SymbolsDragPress(TQVPaletteAccess& palette, TQVWindow& window, int x, int y) {
    for (const TDragTool& tool : SymbolDragTools) {
        if (!palette.Down(tool.Button)) continue;
        window.SetInsertTool(tool.Kind, tool.Variant, x, y);
        return;
    }
}

void TFFileEditor::DesignDragPress(TQVPaletteAccess& palette, TQVWindow& window, int x, int y) {
    const auto* drawing = std::find_if(std::begin(DrawingTools), std::end(DrawingTools),
                                       [&](const TDrawingTool& tool) { return palette.Down(tool.Button); });
    if (drawing != std::end(DrawingTools)) {
        window.FDrawPenColor = static_cast<uint32_t>(palette.Value("LineColor"));
        window.FDrawPenStyle = static_cast<uint8_t>(palette.Value("LineStyle"));
        window.FDrawPenWidth = static_cast<float>(palette.Value("LineWidth"));
        if (drawing->Kind == itLine) window.FDrawLineEnds = drawing->PointStyle ? palette.Value("PointStyle") : 0;
        if (drawing->Brush) {
            window.FDrawFillColor = static_cast<uint32_t>(palette.Value("BrushColor"));
            window.FDrawFillStyle = static_cast<uint8_t>(
                drawing->BrushStyle == PaletteBrushStyle ? palette.Value("BrushStyle") : drawing->BrushStyle);
        }
        window.SetInsertTool(drawing->Kind, 0, x, y);
    } else if (!palette.Down("CBOLEObject")) {
        for (const auto& [button, variant] : TextTools) {
            if (!palette.Down(button)) continue;
            // The window places the text on release; a plain text takes
            // variant 0 whatever the tool before left.
            window.FToolKind = itText;
            window.FToolValue = variant;
            break;
        }
    }
    if (!ProgramSettingOn(FHost, &TQVSettingsValues::SingleInput, false)) return;
    const bool single = std::any_of(SingleDrawingTools.begin(), SingleDrawingTools.end(),
                                    [&](const char* button) { return palette.Down(button); });
    if (single) palette.Click("CBPointDesign");
}

void TFFileEditor::DoubleClickEditor(TQVWindow& window) {
    for (const TEditAction& editor : DoubleClickEditors) {
        if (!window.SelectionHasType(editor.From, editor.To)) continue;
        if (editor.From == itOleObject)
            ReportNoEmbeddedObjects();
        else
            RunEditAction(editor.Name);
        return;
    }
}

} // namespace qv
