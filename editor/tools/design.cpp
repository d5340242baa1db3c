// The Design palette: its buttons, the tool it installs in the score
// windows, quick input, the selection commands and the popups of the style
// buttons, the stored styles and the arrangement. The keys and the button
// faces are in designkeys.cpp and designfaces.cpp.
#include "editor/tools/design.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/entrybuttons.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/storedvalues.h"
#include "editor/tools/designtable.h"
#include "editor/tools/popups/stylepopups.h"
#include "model/item.h"
#include "model/lyric.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QResizeEvent>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Runs a palette whose state lives largely in its buttons: which tool is down, and which button of
// the quick/multiple and page/staff pairs is not hidden, is the record that DownTool, Quick,
// GetAttachToPage and ToolTarget read. A change of tool or mode ends in ApplyTool, which hands
// cursor, item prototype and target to the host and the score windows. A style pick goes from the
// popup opened by DropClick to a Chosen method, which updates FStyle and lets StyleTaken store it
// and apply it to the selection. The buttons must exist before ReadSettings and ArrangeButtons
// run, since both look them up by name.
constexpr const char* FormSection = "FDesign";
// Tool and style values are kept under this section. FormSection holds what belongs to the window
// itself: the ButtonAlign value and the language texts.
constexpr const char* Section = "Design";
constexpr int LevelLow = -32768;
constexpr int LevelHigh = 32767;

// A style missing here, such as 33, is ignored by PointStyleChosen and read from the settings as
// 16.
constexpr int PointStyles[] = {16, 17, 18, 19, 32, 34, 35, 48, 51};

// Keeps a level within the signed 16-bit range, so 40000 becomes 32767.
int HeldLevel(int level) { return std::clamp(level, LevelLow, LevelHigh); }

} // namespace

bool IsDesignPointStyle(int style) { return std::find(std::begin(PointStyles), std::end(PointStyles), style) != std::end(PointStyles); }

TQVDesignStyle ReadDesignStyle(const TQVSettingsStore& store) {
    TQVDesignStyle s;
    auto ranged = [&](const char* name, int low, int high, int fallback) {
        return ReadRangedInteger(store, Section, name, low, high, fallback);
    };
    // Colours have no range check. StyleTaken stores them as a signed int, so a colour with its
    // top bit set is negative in the settings, and the cast back to uint32_t restores the same
    // bits.
    s.BrushColor = static_cast<uint32_t>(store.ReadRegInteger(Section, "BrushColor", 0));
    s.BrushStyle = static_cast<uint8_t>(ranged("BrushStyle", 0, 7, 0));
    s.LineColor = static_cast<uint32_t>(store.ReadRegInteger(Section, "LineColor", 0));
    s.LineStyle = static_cast<uint8_t>(ranged("LineStyle", 0, 5, 0));
    const int point = store.ReadRegInteger(Section, "PointStyle", 16);
    s.PointStyle = IsDesignPointStyle(point) ? point : 16;
    s.LineWidth = ranged("LineWidth", 1, 5, 1);
    s.TextRotate = ranged("TextRotate", 0, 359, 0);
    s.PageNumberStyle = static_cast<uint8_t>(ranged("PageNumber", 0, 4, 0));
    s.PageState = static_cast<uint8_t>(ranged("PageState", 0, 15, 0));
    s.PageDate = static_cast<uint8_t>(ranged("PageDate", 0, 9, 0));
    s.GuitarKind = store.ReadRegInteger(Section, "GuitarKind", 0);
    return s;
}

// --- creation ------------------------------------------------------------------------------

TFDesign::TFDesign(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("FDesign");
    setWindowTitle("Design");
    setMinimumWidth(86);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF1));
    setPalette(colours);
    // The order matters from here on: ReadSettings shows and hides buttons that CreateButtons has
    // made, and ArrangeButtons needs both their visibility and FButtonAlign. ApplyTool returns at
    // once until FReady is set, so no half-built palette reaches the host.
    CreateButtons();
    CreateFormLanguage(this, FormSection)->Loaded();
    ReadSettings();
    FReady = true;
    ArrangeButtons(true);
}

TFDesign::~TFDesign() {
    // The popup is created without a parent, so it does not go away with the palette. OnSelect is
    // cleared first so that closing cannot report a value into an object being destroyed.
    if (FPopup) {
        FPopup->OnSelect = nullptr;
        FPopup->close();
    }
}

TECCharButton* TFDesign::MakeButton(QWidget* parent, const std::string& name, const std::string& hint, int group,
                                    int width) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QString::fromStdString(name));
    button->setToolTip(QString::fromStdString(hint));
    button->SetFlat(true);
    button->SetBlackBorder(true);
    button->SetGroupIndex(group);
    button->SetAllowAllUp(true);
    button->resize(width, DesignButtonHeight);
    button->SetCustomDraw(true);
    button->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& canvas, const QRect& r) { DrawFace(b, canvas, r); };
    // The widget belongs to its Qt parent and the map only points to it. Names must be unique,
    // because a second button of the same name would replace the first in the map and lookups
    // would no longer find it.
    FButtons[name] = button;
    return button;
}

void TFDesign::CreateButtons() {
    PButtons = new QWidget(this);
    PButtons->setObjectName("PButtons");
    for (const TQVDesignModeButton& mode : DesignModeButtons()) {
        MakeButton(PButtons, mode.Name, mode.Hint, mode.Group, DesignButtonWidth);
    }
    FButtons["CBPointDesign"]->SetDown(true);
    // Gives a mode button its handler. The palette becomes the active tool before the handler
    // runs, and both happen inside Guarded, so an exception from either ends in a message.
    auto bind = [this](const char* name, void (TFDesign::*handler)()) {
        FButtons[name]->OnClick = [this, handler](TECCharButton&) {
            Guarded([this, handler] {
                FHost.SetActiveTool(this);
                (this->*handler)();
            });
        };
    };
    // A click on Point while it is down leaves it down; Erase clicked up
    // again is Point.
    bind("CBPointDesign", &TFDesign::BackToPoint);
    // Erase needs its own lambda because its handler depends on the state after the click: down
    // selects erasing, up returns to Point.
    FButtons["CBEraseDesign"]->OnClick = [this](TECCharButton& erase) {
        Guarded([this, &erase] {
            FHost.SetActiveTool(this);
            erase.Down() ? CBEraseDesignClick() : BackToPoint();
        });
    };
    bind("CBQuickDesign", &TFDesign::CBQuickDesignClick);
    bind("CBMultiplyDesign", &TFDesign::CBMultiplyDesignClick);
    bind("CBToPage", &TFDesign::CBToPageClick);
    bind("CBToStaff", &TFDesign::CBToStaffClick);

    SPDesign = new TECScrollPanel(this);
    SPDesign->setObjectName("SPDesign");
    SPDesign->SetBevelOuter(TPanelBevel::bvNone);
    // These are the bytes of the window colour set in the constructor, 0xEC 0xEE 0xF1, in reverse
    // order. Change both together, or the scroll panel will stand out from the palette around it.
    SPDesign->SetColor(0xF1EEEC);
    SPDesign->SetStep(26);
    SPDesign->SetTimeOut(200);
    for (const TQVDesignButton& b : DesignButtons()) {
        TECCharButton* button = MakeButton(SPDesign, b.Name, b.Hint, b.Kind == TQVDesignButtonKind::Command ? 0 : 1,
                                           b.Width);
        if (b.Key) button->SetExpandText(std::string(1, b.Key));
        if (b.Drop) button->SetDropWidth(12);
        // The lambdas below outlive this loop, so they capture the name by value.
        const std::string name = b.Name;
        switch (b.Kind) {
        case TQVDesignButtonKind::Tool:
        case TQVDesignButtonKind::QuickText:
            button->OnClick = [this](TECCharButton& sender) { Guarded([this, &sender] { ToolClick(sender); }); };
            break;
        case TQVDesignButtonKind::Command:
            // Style buttons and commands (group 0) stay up: a click
            // applies, it does not select.
            button->OnClick = [this, name](TECCharButton&) { Guarded([this, name] { SelectionCommand(name); }); };
            break;
        }
        if (b.Drop)
            button->OnButtonClick = [this, name](TECCharButton&) { Guarded([this, name] { DropClick(name); }); };
        if (b.Hidden) button->hide();
    }

    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    for (const char* name : {"CBAttach", "CBRotate"}) {
        const bool attach = std::string(name) == "CBAttach";
        TECCharButton* button = MakeButton(PRotate, name, attach ? "Attach" : "Rotate", 0, 16);
        // MakeButton gives every button DesignButtonHeight, so these two are resized to 16 by 16
        // afterwards. They still go into FButtons, where ArrangeButtons and FitClient find them by
        // name.
        button->resize(16, 16);
        button->SetBlackBorder(false);
        button->OnClick = [this, attach](TECCharButton&) { Guarded([this, attach] { attach ? Attach() : Rotate(); }); };
    }
}

TQVSettingsStore* TFDesign::Store() const { return FHost.SettingsStore(); }

// Without a settings store the write is skipped silently, and the new value then lasts only as
// long as the palette.
void TFDesign::WriteInt(const char* section, const char* name, int value) {
    if (TQVSettingsStore* store = Store()) store->WriteRegInteger(section, name, value);
}

void TFDesign::ReadSettings() {
    // The store may be null. The palette then starts with quick input, attachment to the staff,
    // level 300, alignment 0 and FStyle as it was constructed.
    const TQVSettingsStore* store = Store();
    // Quick input unless the value says multiple; a value outside 0..1
    // counts as multiple input.
    const bool quick = !store || store->ReadRegInteger(Section, "DesignRegime", 1) == 1;
    FButtons["CBQuickDesign"]->setVisible(quick);
    FButtons["CBMultiplyDesign"]->setVisible(!quick);
    if (store) FStyle = ReadDesignStyle(*store);
    const bool toPage = store && store->ReadRegBool(Section, "ToPage", false);
    FButtons["CBToPage"]->setVisible(toPage);
    FButtons["CBToStaff"]->setVisible(!toPage);
    FDesignLevel = store ? HeldLevel(store->ReadRegInteger(Section, "Level", 300)) : 300;
    FButtonAlign = store ? ReadRangedInteger(*store, FormSection, "ButtonAlign", 0, 1, 0) : 0;
}

// Stops standard exceptions before they reach Qt's event handling, which must not be unwound
// through, and shows their text. The action ends where it threw and nothing is rolled back, so
// state changed before that point stays changed. Exceptions not derived from std::exception pass
// through.
void TFDesign::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        ShowMessageBlock("Design", error.what(), 0, mbOk);
    }
}

bool TFDesign::Locked() {
    // A DocumentLocked hook replaces the whole test, including the message below. Without the
    // hook, having no active editor counts as not locked, which is why QuickInsert and
    // SelectionCommand check for an editor themselves.
    if (DocumentLocked) return DocumentLocked();
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !FHost.IsDocumentProtected(*editor)) return false;
    FHost.ShowMessage("Design", "The document is protected against changes.", 0, mbOk);
    return true;
}

// --- the buttons ---------------------------------------------------------------------------

TECCharButton* TFDesign::Button(const std::string& name) const {
    // Uses find because operator[] would add a null entry for an unknown name. Callers get nullptr
    // for such a name.
    auto found = FButtons.find(name);
    return found != FButtons.end() ? found->second : nullptr;
}

bool TFDesign::IsDown(const std::string& name) const {
    const TECCharButton* button = Button(name);
    return button && button->Down();
}

bool TFDesign::Shown(const std::string& name) const {
    const TECCharButton* button = Button(name);
    // Asks for the button's own hidden flag. isVisible would also be false whenever the palette
    // itself is not on screen.
    return button && !button->isHidden();
}

// Returns the first button in table order that is down, or an empty string when none is. Command
// buttons are skipped because they apply an action and are not selected as tools.
std::string TFDesign::DownTool() const {
    for (const TQVDesignButton& b : DesignButtons())
        if (b.Kind != TQVDesignButtonKind::Command && IsDown(b.Name)) return b.Name;
    return {};
}

// Releases the buttons of the DesignButtons table except the given one; null releases them all.
// Point and Erase are handled apart, by PressPoint and by the click handlers.
void TFDesign::ReleaseTools(const TECCharButton* except) {
    for (const TQVDesignButton& b : DesignButtons()) {
        TECCharButton* button = FButtons[b.Name];
        if (button != except && button->Down()) button->SetDown(false);
    }
}

void TFDesign::PressPoint() {
    TECCharButton* point = FButtons["CBPointDesign"];
    if (!point->Down()) point->SetDown(true);
}

// Presses Point before running its click handler, because the handler releases the tools and
// applies the result but does not press Point itself.
void TFDesign::BackToPoint() {
    PressPoint();
    CBPointDesignClick();
}

// --- point, erase, the modes --------------------------------------------------------------------

void TFDesign::CBPointDesignClick() {
    ReleaseTools(nullptr);
    ApplyTool();
}

void TFDesign::CBEraseDesignClick() {
    TECCharButton* erase = FButtons["CBEraseDesign"];
    if (!erase->Down()) erase->SetDown(true);
    ReleaseTools(nullptr);
    ApplyTool();
}

// The button on show stands for the current mode, and clicking it switches to the other one. So
// this click turns quick input on, stores 1, which ReadSettings takes as quick, and drops the
// selected tool by returning to Point.
void TFDesign::CBMultiplyDesignClick() {
    FButtons["CBMultiplyDesign"]->hide();
    FButtons["CBQuickDesign"]->show();
    WriteInt(Section, "DesignRegime", 1);
    BackToPoint();
}

// The opposite switch: multiple input becomes current and 0 is stored. In that mode a quick-text
// button stays down as a tool instead of inserting at once.
void TFDesign::CBQuickDesignClick() {
    CBPointDesignClick();
    FButtons["CBQuickDesign"]->hide();
    FButtons["CBMultiplyDesign"]->show();
    WriteInt(Section, "DesignRegime", 0);
    ApplyTool();
}

void TFDesign::CBToPageClick() {
    FButtons["CBToPage"]->hide();
    FButtons["CBToStaff"]->show();
    if (TQVSettingsStore* store = Store()) store->WriteRegBool(Section, "ToPage", false);
    // Must follow the swap above, because ToolTarget reads the attachment from the visibility of
    // CBToPage.
    ApplyTool();
}

void TFDesign::CBToStaffClick() {
    FButtons["CBToStaff"]->hide();
    FButtons["CBToPage"]->show();
    if (TQVSettingsStore* store = Store()) store->WriteRegBool(Section, "ToPage", true);
    ApplyTool();
}

bool TFDesign::Quick() { return !FButtons["CBQuickDesign"]->isHidden(); }

bool TFDesign::GetAttachToPage() { return !FButtons["CBToPage"]->isHidden(); }

// Goes back to multiple input and attachment to the staff. Nothing is written to the settings
// here, so the stored values return the next time ReadSettings runs. The page number, page date,
// guitar kind and level are left as they are.
void TFDesign::ResetTools() {
    FButtons["CBMultiplyDesign"]->show();
    FButtons["CBQuickDesign"]->hide();
    BackToPoint();
    FStyle.BrushColor = 0;
    FStyle.BrushStyle = 0;
    FStyle.LineColor = 0;
    FStyle.LineStyle = 0;
    FStyle.PointStyle = 1;
    FStyle.LineWidth = 1;
    FStyle.TextRotate = 0;
    UpdateView();
    FButtons["CBToStaff"]->show();
    FButtons["CBToPage"]->hide();
}

// --- choosing a tool -------------------------------------------------------------------------------

void TFDesign::ToolClick(TECCharButton& button) {
    FHost.SetActiveTool(this);
    const TQVDesignButton* tool = FindDesignButton(button.objectName().toStdString());
    if (!tool) return;
    // In quick input a text button does not become the current tool: it inserts once and
    // QuickInsert lets it up again. With multiple input the same button falls through and is
    // selected like the other tools.
    if (tool->Kind == TQVDesignButtonKind::QuickText && Quick()) {
        if (!button.Down()) button.SetDown(true);
        QuickInsert(button);
        return;
    }
    // The state tested here is the one after the click. Down means newly selected, so Point, Erase
    // and the other tools are released; up means the user clicked the current tool again, which
    // returns to Point.
    if (button.Down()) {
        FButtons["CBPointDesign"]->SetDown(false);
        FButtons["CBEraseDesign"]->SetDown(false);
        ReleaseTools(&button);
    } else {
        BackToPoint();
        return;
    }
    ApplyTool();
}

void TFDesign::PressTool(const std::string& name) {
    TECCharButton* button = Button(name);
    if (!button) return;
    // ToolClick treats a button that is up as deselected, so it has to be pressed first. Pressing
    // a tool that is already selected therefore keeps it selected.
    button->SetDown(true);
    ToolClick(*button);
}

void TFDesign::QuickInsert(TECCharButton& button) {
    if (Locked()) {
        // Refused: nothing was inserted and no tool is armed.
        button.SetDown(false);
        return;
    }
    TFFileEditor* editor = FHost.ActiveEditor();
    TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
    if (!window) {
        button.SetDown(false);
        return;
    }
    // Puts all three row positions at the window's insert level and clears the horizontal offset,
    // so the insertion does not use positions left by the last mouse move.
    window->FMouseSystemRowY = window->FMousePartRowY = window->FMouseStaffRowY = window->FInsertLevel;
    window->FMouseOffsetX = 0;
    // Becomes null if the button is destroyed during the insertion or the focus change. For the
    // same reason no palette member is used after InsertAtCursor.
    QPointer<TECCharButton> guard(&button);
    editor->InsertAtCursor(false, false, false, true);
    window->setFocus();
    if (guard) guard->SetDown(false);
}

// --- the tool -----------------------------------------------------------------------------------------

std::string TFDesign::ToolCursor() const {
    // Erase is tested first and so wins over a tool that is down. An empty result, as with Point,
    // tells SelectTool that there is nothing to insert.
    if (IsDown("CBEraseDesign")) return "ERASE";
    const TQVDesignButton* tool = FindDesignButton(DownTool());
    return tool && tool->Cursor ? tool->Cursor : "";
}

uint8_t TFDesign::ToolItemType() const {
    if (IsDown("CBEraseDesign")) return 0;
    const TQVDesignButton* tool = FindDesignButton(DownTool());
    return tool ? tool->ItemType : 0;
}

void TFDesign::SelectTool() {
    const std::string cursor = ToolCursor();
    if (cursor.empty() || cursor == "ERASE") {
        FHost.SetInsertCursor(cursor);
        return;
    }
    if (!FHost.ActiveEditor()) return;
    FHost.SetInsertCursor(cursor);
    // Clears the previous prototype first, since a tool with item type 0 sets none and would
    // otherwise keep the last tool's. The callback below captures this, so it may be called only
    // while the palette exists.
    FHost.SetInsertPrototype(0, nullptr, false);
    if (const uint8_t type = ToolItemType())
        FHost.SetInsertPrototype(type, [this](TQVItem* item) { InitDesignTextItem(item); }, false);
}

void TFDesign::InitDesignTextItem(TQVItem* item) {
    if (!item) return;
    const uint8_t type = item->ItemType();
    if (type != 33 && type != 34 && type != 35) return;
    auto* lyric = dynamic_cast<TQVLyric*>(item);
    if (!lyric) return;
    // Item type 33 takes presentation style 4, type 34 takes 5 and type 35 takes 10. Other types
    // have already returned above, and so have items that are not a TQVLyric.
    const int style = type == 33 ? 4 : type == 35 ? 10 : 5;
    TQVPresentation presentation;
    FHost.GetPresentation(style, true, 0, -100, presentation);
    // A style item, when the presentation has one, supplies text, font style and size together.
    // Otherwise the three come from the presentation's own fields, with the font name going into
    // Text.
    if (const auto* entry = dynamic_cast<const TQVLyric*>(presentation.StyleItem)) {
        lyric->Text = entry->Text;
        lyric->Data().SetU8(LyricRec::FontStyle, entry->Data().U8(LyricRec::FontStyle));
        lyric->SetFontSize(entry->FontSize());
    } else {
        lyric->Text = presentation.FontName;
        lyric->Data().SetU8(LyricRec::FontStyle, presentation.FontStyle);
        lyric->SetFontSize(presentation.FontSize);
    }
}

uint8_t TFDesign::ToolTarget() const {
    if (IsDown("CBLyric") || IsDown("CBInscription") || IsDown("CBExpression")) return 5;
    if (IsDown("CBInstrumentName")) return 9;
    const TQVDesignButton* tool = FindDesignButton(DownTool());
    if (!tool) return 0;
    // The order of these tests decides the result. A tool with both StaffTarget and PageText set
    // gives 17 while attachment is to the staff and 18 while it is to the page. This uses at
    // because operator[] cannot be called in a const method.
    if (FButtons.at("CBToPage")->isHidden() && tool->StaffTarget) return 17;
    return tool->PageText ? 18 : 0;
}

void TFDesign::ApplyTool() {
    if (!FReady) return;
    SelectTool();
    if (TFFileEditor* editor = FHost.ActiveEditor()) {
        const uint8_t target = ToolTarget();
        if (editor->QVScore) {
            // Each score window keeps its own target, so all of them are updated, not just the
            // active one. Windows that are not a TQVWindow are skipped.
            for (int i = 0; i < editor->QVScore->GetWindowCount(); ++i)
                if (auto* window = dynamic_cast<TQVWindow*>(editor->QVScore->GetWindow(i)))
                    window->SetToolTarget(target);
        }
        editor->SetPlaybackLaneDuration(0);
    }
    FHost.ApplyInsertLevel();
}

void TFDesign::SetLevel(int level) {
    level = HeldLevel(level);
    // The comparison comes after clamping, so asking for 40000 when the level is already 32767
    // writes nothing.
    if (level == FDesignLevel) return;
    FDesignLevel = level;
    WriteInt(Section, "Level", level);
}

// --- the selection commands -----------------------------------------------------------------------

void TFDesign::SelectionCommand(const std::string& name) {
    FHost.SetActiveTool(this);
    TFFileEditor* editor = FHost.ActiveEditor();
    // Tested before Locked, so a click with no document open does nothing and shows no message.
    if (!editor || !editor->QVScore) return;
    if (Locked()) return;
    TQVEditing& editing = EditingOf(*editor->QVScore);
    // The style commands apply the value remembered in FStyle, so a plain click repeats the last
    // pick. A name that is not in this chain changes nothing.
    if (name == "CBBrushColor")
        editing.SetSelBrushColor(FStyle.BrushColor);
    else if (name == "CBLineColor")
        editing.SetSelLineColor(FStyle.LineColor);
    else if (name == "CBBrushStyle")
        editing.SetSelBrushStyle(FStyle.BrushStyle);
    else if (name == "CBLineStyle")
        editing.SetSelLineStyle(FStyle.LineStyle);
    else if (name == "CBLineWidth")
        editing.SetSelLineWidth(FStyle.LineWidth);
    else if (name == "CBPointStyles")
        editing.SetSelPointStyle(FStyle.PointStyle);
    else if (name == "CBTextRotate")
        editing.SetSelTextRotation(FStyle.TextRotate);
    else if (name == "CBAllPages" || name == "CBCurrentPage")
        editing.SetSelPageBinding(name == "CBAllPages");
    else if (name == "CBAlignLeft")
        editing.SetTextAlign(0);
    else if (name == "CBAlignCenter")
        editing.SetTextAlign(16);
    else if (name == "CBAlignRight")
        editing.SetTextAlign(32);
    else if (name == "CBAlignFull")
        editing.SetTextAlign(48);
}

// --- the popups ---------------------------------------------------------------------------------------

void TFDesign::ShowPopup(TQVStylePopup* popup, const std::string& button) {
    // Only one popup is tracked at a time. The old one loses its OnSelect before it closes, so
    // closing it cannot count as a pick.
    if (FPopup) {
        FPopup->OnSelect = nullptr;
        FPopup->close();
    }
    FPopup = popup;
    PlacePopupForm(Button(button), popup);
    popup->show();
}

void TFDesign::DropClick(const std::string& name) {
    FHost.SetActiveTool(this);
    // The popup stays open after this method returns and may outlast the palette. The callbacks
    // therefore hold a QPointer and test it before touching any member.
    QPointer<TFDesign> self(this);
    // A report after the palette is gone is dropped.
    auto report = [self](auto handler) {
        return [self, handler](QWidget*, int value) {
            if (!self) return;
            self->Guarded([&] { ((*self).*handler)(value); });
        };
    };
    // Each popup: made, given the current value, reporting to its callback.
    auto open = [&](auto* popup, auto setValue, auto handler) {
        // The current value is set before OnSelect is attached, so presetting the popup cannot be
        // taken for a user's choice. The setValue lambdas may capture by reference because they
        // run right here.
        setValue(*popup);
        popup->OnSelect = report(handler);
        ShowPopup(popup, name);
    };
    const TQVDesignStyle& st = FStyle;
    if (name == "CBBrushColor" || name == "CBLineColor") {
        // Both colour buttons open the same kind of popup, and its report carries only a colour.
        // The name kept here tells ColorChosen which of the two to change.
        FColorSender = name;
        const uint32_t color = name == "CBBrushColor" ? st.BrushColor : st.LineColor;
        open(new TFColors(), [&](TFColors& p) { p.SetColor(color); }, &TFDesign::ColorIndexChosen);
    } else if (name == "CBBrushStyle") {
        open(new TFBrushStyles(), [&](TFBrushStyles& p) { p.SetBrushStyle(st.BrushStyle); }, &TFDesign::BrushStyleChosen);
    } else if (name == "CBLineStyle") {
        open(new TFLineStyles(), [&](TFLineStyles& p) { p.SetLineStyle(st.LineStyle); }, &TFDesign::LineStyleChosen);
    } else if (name == "CBLineWidth") {
        open(new TFLineWidth(), [&](TFLineWidth& p) { p.SetLineWidth(st.LineWidth); }, &TFDesign::LineWidthChosen);
    } else if (name == "CBPointStyles") {
        open(new TFPointStyles(), [&](TFPointStyles& p) { p.SetPointStyle(st.PointStyle); }, &TFDesign::PointStyleChosen);
    } else if (name == "CBTextRotate") {
        open(new TFTextRotate(), [&](TFTextRotate& p) { p.SetAngle(st.TextRotate); }, &TFDesign::TextRotateChosen);
    } else if (name == "CBPageNumber") {
        auto* popup = new TFChoosePageNumber();
        popup->SetNumberStyle(FStyle.PageNumberStyle);
        popup->SetAlignment(FStyle.PageState);
        // This popup yields two values but OnSelect carries one, so the alignment is read from the
        // sender, and open cannot be used. If the sender is not the expected popup, the present
        // PageState is kept.
        popup->OnSelect = [self](QWidget* sender, int value) {
            if (!self) return;
            auto* chooser = dynamic_cast<TFChoosePageNumber*>(sender);
            const int alignment = chooser ? chooser->GetAlignment() : self->FStyle.PageState;
            self->Guarded([&] { self->PageNumberChosen(value, alignment); });
        };
        ShowPopup(popup, name);
    } else if (name == "CBPageDate") {
        open(new TFChoosePageDate(), [&](TFChoosePageDate& p) { p.SetDateStyle(st.PageDate); }, &TFDesign::PageDateChosen);
    } else if (name == "CBGuitarFrame") {
        if (OnChooseGuitar) OnChooseGuitar(*this);
    }
}

// Callers must update FStyle first, because SelectionCommand applies what is in FStyle and not the
// value passed here. With a locked document the pick is still stored and shown on the button; only
// the selection stays unchanged.
void TFDesign::StyleTaken(const char* button, const char* setting, int value) {
    WriteInt(Section, setting, value);
    FButtons[button]->update();
    SelectionCommand(button);
}

void TFDesign::ColorChosen(uint32_t color) {
    const std::string sender = FColorSender;
    if (sender == "CBBrushColor")
        FStyle.BrushColor = color;
    else if (sender == "CBLineColor")
        FStyle.LineColor = color;
    else
        return;
    StyleTaken(sender.c_str(), sender == "CBBrushColor" ? "BrushColor" : "LineColor", static_cast<int>(color));
}

void TFDesign::ColorIndexChosen(int color) { ColorChosen(static_cast<uint32_t>(color)); }

void TFDesign::BrushStyleChosen(int style) {
    if (style < 0 || style > 7) return;
    FStyle.BrushStyle = static_cast<uint8_t>(style);
    StyleTaken("CBBrushStyle", "BrushStyle", style);
}

void TFDesign::LineStyleChosen(int style) {
    if (style < 0 || style > 5) return;
    FStyle.LineStyle = static_cast<uint8_t>(style);
    StyleTaken("CBLineStyle", "LineStyle", style);
}

void TFDesign::LineWidthChosen(int width) {
    if (width < 1 || width > 5) return;
    FStyle.LineWidth = width;
    StyleTaken("CBLineWidth", "LineWidth", width);
}

void TFDesign::PointStyleChosen(int style) {
    if (!IsDesignPointStyle(style)) return;
    FStyle.PointStyle = style;
    StyleTaken("CBPointStyles", "PointStyle", style);
}

void TFDesign::TextRotateChosen(int angle) {
    // Wraps the angle into 0..359 instead of refusing it. For -90 the remainder is -90, plus 360
    // gives 270; for 450 it is 90, plus 360 gives 450, and the last remainder gives 90.
    FStyle.TextRotate = ((angle % 360) + 360) % 360;
    StyleTaken("CBTextRotate", "TextRotate", FStyle.TextRotate);
}

void TFDesign::PageNumberChosen(int style, int alignment) {
    if (style < 0 || style > 4) return;
    FStyle.PageNumberStyle = static_cast<uint8_t>(style);
    // A bad alignment only leaves PageState as it was, while a bad number style above drops the
    // whole report.
    if (alignment >= 0 && alignment <= 15) FStyle.PageState = static_cast<uint8_t>(alignment);
    WriteInt(Section, "PageNumber", FStyle.PageNumberStyle);
    WriteInt(Section, "PageState", FStyle.PageState);
    // Selects the page number button as a tool, unlike StyleTaken, which restyles the selection.
    PressTool("CBPageNumber");
}

void TFDesign::PageDateChosen(int style) {
    if (style < 0 || style > 9) return;
    FStyle.PageDate = static_cast<uint8_t>(style);
    WriteInt(Section, "PageDate", style);
    PressTool("CBPageDate");
}

void TFDesign::GuitarKindChosen(int index) {
    FStyle.GuitarKind = index;
    WriteInt(Section, "GuitarKind", index);
}

// Needed where FStyle changes without passing through StyleTaken, which repaints its own button;
// ResetTools is such a case.
void TFDesign::UpdateView() {
    for (const char* name : {"CBBrushColor", "CBLineColor", "CBBrushStyle", "CBLineStyle", "CBLineWidth",
                             "CBPointStyles", "CBTextRotate"})
        FButtons[name]->update();
}

// --- the arrangement ---------------------------------------------------------------------------------

bool TFDesign::Docked() const { return IsAttached ? IsAttached() : true; }

// The host decides the direction while the palette is docked. A floating palette uses its own
// FButtonAlign, where 1 is vertical. With no IsAttached hook the palette counts as docked.
bool TFDesign::Vertical() const { return Docked() ? FHost.IsToolsVertical() : FButtonAlign != 0; }

void TFDesign::ArrangeButtons(bool resetScroll) {
    // Both sizes are reset because only the one along the current direction is computed below. The
    // other would otherwise keep its value from before a rotation.
    FPreferredWidth = 64;
    FPreferredHeight = 64;
    const bool docked = Docked();
    FButtons["CBAttach"]->setVisible(!docked);
    PRotate->setVisible(!docked);
    const bool vertical = Vertical();
    const int w = DesignButtonWidth, h = DesignButtonHeight;

    FButtons["CBPointDesign"]->move(2, 2);
    // The two mode buttons share one place since only one of them shows. The same holds for the
    // page and staff pair, so six buttons fill a block of two by two.
    for (const char* mode : {"CBQuickDesign", "CBMultiplyDesign"}) FButtons[mode]->move(vertical ? w + 3 : 2, vertical ? 2 : h + 3);
    FButtons["CBEraseDesign"]->move(vertical ? 2 : w + 3, vertical ? h + 3 : 2);
    for (const char* mode : {"CBToPage", "CBToStaff"}) FButtons[mode]->move(w + 3, h + 3);
    PButtons->setGeometry(0, 0, 2 * w + 5, 2 * h + 5);

    int dx = 0, dy = 0;
    if (resetScroll) {
        SPDesign->ResetOffsets();
    } else {
        // The buttons are moved inside a panel that may be scrolled. Subtracting its offsets keeps
        // them where the user sees them; without this a rearrangement would shift them against the
        // scroll position.
        dx = SPDesign->HorzOffset();
        dy = SPDesign->VertOffset();
    }
    int position = 0;
    for (const TQVDesignColumn& column : DesignColumns()) {
        TECCharButton* first = column.First ? FButtons[column.First] : nullptr;
        TECCharButton* second = column.Second ? FButtons[column.Second] : nullptr;
        const bool firstShown = first && !first->isHidden();
        const bool secondShown = second && !second->isHidden();
        // A pair with both buttons hidden takes no space. Otherwise the position advances by the
        // larger extent plus one pixel, so a vertical pair 20 high at position 0 puts the next
        // pair at 21.
        if (!firstShown && !secondShown) continue;
        int extent = 0;
        for (TECCharButton* b : {first, second})
            if (b && !b->isHidden()) extent = std::max(extent, vertical ? b->height() : b->width());
        if (vertical) {
            // When the first button is hidden its standard width is still reserved, so the second
            // keeps its side of the pair. The horizontal branch does the same with the height.
            const int firstWidth = firstShown ? first->width() : w;
            if (firstShown) first->move(2 - dx, position - dy);
            if (secondShown) second->move(firstWidth + 3 - dx, position - dy);
        } else {
            const int firstHeight = firstShown ? first->height() : h;
            if (firstShown) first->move(position - dx, 2 - dy);
            if (secondShown) second->move(position - dx, firstHeight + 3 - dy);
        }
        position += extent + 1;
    }
    if (vertical)
        FPreferredHeight = position + 2 * h + 5 + 8;
    else
        FPreferredWidth = position + 2 * w + 5 + 8;
    FitClient();
    SPDesign->UpdateButtons();
    if (OnArranged) OnArranged();
}

void TFDesign::FitClient() {
    const bool vertical = Vertical();
    const int margin = Docked() ? FHost.GetPaletteMargin() : 0;
    const int w = DesignButtonWidth, h = DesignButtonHeight;
    if (vertical) {
        const int top = 2 * h + 5;
        // The scroll panel gets what the mode buttons leave over, less the host's margin when
        // docked. The lower limit of 0 prevents a negative size when the palette is smaller than
        // that block.
        SPDesign->setGeometry(0, top, width(), std::max(0, height() - top - margin));
    } else {
        const int left = 2 * w + 5;
        SPDesign->setGeometry(left, 0, std::max(0, width() - left - margin), height());
    }
    PlaceRotatePanel(*this, *PRotate, *FButtons["CBAttach"], *FButtons["CBRotate"], FButtonAlign);
}

// Only the panel has to follow a resize. The button positions depend on direction, visibility and
// scroll offset, not on the palette's size, so they are not arranged again.
void TFDesign::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitClient();
}

void TFDesign::Rotate() {
    if (Docked()) return;
    FButtonAlign = FButtonAlign == 1 ? 0 : 1;
    // Scrolling is reset because an offset along the old direction has no use along the new one.
    ArrangeButtons(true);
    WriteInt(FormSection, "ButtonAlign", FButtonAlign);
}

void TFDesign::Attach() {
    if (OnAttach) OnAttach();
}

// --- what the document forms read -------------------------------------------------------------------

int TFDesign::Value(const std::string& name) {
    // Some values answer to two names, such as PageDate and DateFormat. An unknown name gives 0,
    // which cannot be told from a stored 0.
    if (name == "BrushColor") return static_cast<int>(FStyle.BrushColor);
    if (name == "BrushStyle") return FStyle.BrushStyle;
    if (name == "LineColor") return static_cast<int>(FStyle.LineColor);
    if (name == "LineStyle") return FStyle.LineStyle;
    if (name == "PointStyle") return FStyle.PointStyle;
    if (name == "LineWidth") return FStyle.LineWidth;
    if (name == "TextRotate") return FStyle.TextRotate;
    if (name == "PageNumber" || name == "PageNumberFormat") return FStyle.PageNumberStyle;
    if (name == "PageState" || name == "PageNumberAlignment") return FStyle.PageState;
    if (name == "PageDate" || name == "DateFormat") return FStyle.PageDate;
    if (name == "GuitarKind") return FStyle.GuitarKind;
    if (name == "Level") return FDesignLevel;
    if (name == "ButtonAlign") return FButtonAlign;
    return 0;
}

void TFDesign::SetValue(const std::string& name, int value) {
    // Level is the only value that can be set this way; other names are ignored.
    if (name == "Level") SetLevel(value);
}

// Works like a click made from code, but without Guarded, so exceptions reach the caller. Point,
// Erase and the mode buttons also do not make the palette the active tool here, while tools and
// commands do so in their own handlers.
void TFDesign::Click(const std::string& name) {
    if (name == "CBPointDesign") {
        BackToPoint();
    } else if (name == "CBEraseDesign") {
        CBEraseDesignClick();
    } else if (name == "CBQuickDesign" || name == "CBMultiplyDesign" || name == "CBToPage" || name == "CBToStaff") {
        // A hidden mode button cannot be clicked, so asking for CBQuickDesign while multiple input
        // is on does nothing. Without this test the call would run the switch again and drop the
        // selected tool.
        if (!Shown(name)) return;
        if (name == "CBQuickDesign") CBQuickDesignClick();
        if (name == "CBMultiplyDesign") CBMultiplyDesignClick();
        if (name == "CBToPage") CBToPageClick();
        if (name == "CBToStaff") CBToStaffClick();
    } else if (const TQVDesignButton* button = FindDesignButton(name)) {
        if (button->Kind == TQVDesignButtonKind::Command)
            SelectionCommand(name);
        else
            PressTool(name);
    }
}

} // namespace qv
