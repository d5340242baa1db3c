// The Modify palette: its buttons, their commands on the active document,
// the press-and-hold repeat, the toggles' refresh from the cursor and the
// popups of the drop-down parts.
#include "editor/tools/modify.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/imagelist.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/scroll/scrollpanel.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/entrybuttons.h"
#include "editor/setup/getname.h"
#include "editor/shell/painters/painters.h"
#include "editor/tools/effects.h"
#include "editor/tools/modifydialogs.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "model/undo.h"
#include "platform/graphics/canvas.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

// Builds a palette of buttons from one table and turns presses into commands on the host's active
// document. A button's name ties its table row to its command, its place in the layout and its
// drop-down popup. Repeat buttons run on a timer while held, click buttons run once, and toggles
// pass their Down state on. Popups change values held here, which are stored in the settings,
// drawn on the button faces and partly applied to the document at once. UpdateButtons goes the
// other way, reading the document at the cursor into the toggles and some of those values.
constexpr const char* Section = "Modify";
constexpr const char* FormSection = "FModify";
constexpr int DropWidth = 12;
constexpr int ButtonSize = 24;

// The kind decides the wiring in MakeButtons: Repeat uses mouse down and up with the timer, Click
// and Toggle use OnClick.
enum class TKind { Repeat, Click, Toggle };

// A button of the palette: its name, face, hint, kind, group and drop-down part.
struct TButtonRow {
    const char* Name;
    const char* Caption;
    const char* Hint;
    TKind Kind;
    int Group;
    // True widens the button by DropWidth and connects OnButtonClick to DropDownClick.
    bool Drop;
};

// The order here does not place the buttons; ArrangeButtons does that from the pair tables. A name
// must match the strings used there and in the command lookups, and a Repeat row without an entry
// in the repeats map makes the constructor throw. Rows with an empty caption get a drawn face
// instead.
const std::vector<TButtonRow>& ButtonRows() {
    static const std::vector<TButtonRow> rows = {
        {"CBMoveUp", "\u2191", "Move up (Ctrl+Up)", TKind::Repeat, 0, false},
        {"CBMoveDown", "\u2193", "Move down (Ctrl+Down)", TKind::Repeat, 0, false},
        {"CBOctaveUp", "\u21D1", "Move up by octave", TKind::Repeat, 0, false},
        {"CBOctaveDown", "\u21D3", "Move down by octave", TKind::Repeat, 0, false},
        {"CBPitchUp", "", "Direct transpose", TKind::Repeat, 0, true},
        {"CBPitchDown", "", "Reverse transpose", TKind::Repeat, 0, true},
        {"CBMoveLeft", "\u2190", "Move left (Ctrl+Left)", TKind::Repeat, 0, false},
        {"CBMoveRight", "\u2192", "Move right (Ctrl+Right)", TKind::Repeat, 0, false},
        {"CBSizeIncrease", "\u21A6", "Duration/Size increase (Alt+Right)", TKind::Repeat, 0, false},
        {"CBSizeDecrease", "\u21A4", "Duration/Size decrease (Alt+Left)", TKind::Repeat, 0, false},
        {"CBLineUp", "\u2669\u2191", "Stem up (Shift+Up)", TKind::Click, 0, false},
        {"CBLineDown", "\u2669\u2193", "Stem down (Shift+Down)", TKind::Click, 0, false},
        {"CBNotesOffset", "\u25D0", "Offset note (Ctrl+Alt+O)", TKind::Click, 0, false},
        {"CBHalfTone", "\u266F\u266D", "Enharmonic flip (Ctrl+T)", TKind::Click, 0, false},
        {"CBChordDirection1", "\u25B4", "Chord direction up", TKind::Click, 0, false},
        {"CBChordDirection2", "\u25BE", "Chord direction down", TKind::Click, 0, false},
        {"CBCalcChords", "Ch", "Calculate chords", TKind::Click, 0, false},
        {"CBCalcMeasurePauses", "MR", "Calculate measure pauses", TKind::Click, 0, false},
        {"CBUnionNotes", "\u266B", "Beam notes (Ctrl+B/Ctrl+J)", TKind::Click, 0, false},
        {"CBSplitNotes", "\u2669\u2669", "Unbeam notes (Ctrl+B/Ctrl+J)", TKind::Click, 0, false},
        {"CBBeamUp", "\u2912", "Beam up (Alt+Up)", TKind::Click, 0, false},
        {"CBBeamDown", "\u2913", "Beam down (Alt+Down)", TKind::Click, 0, false},
        {"CBAddBeam", "\u2261", "Add beam", TKind::Click, 0, false},
        {"CBDeleteBeam", "=", "Delete beam", TKind::Click, 0, false},
        {"CBSplitNote", "\u00BD", "Split notes to pair", TKind::Click, 0, false},
        {"CBUnionNote", "\u2040", "Join pair of notes", TKind::Click, 0, false},
        {"CBDecOffDole", "\u21E4", "Decrease space before", TKind::Repeat, 0, false},
        {"CBIncOffDole", "\u21E5", "Increase space before", TKind::Repeat, 0, false},
        {"CBStaffUp", "\u21C8", "Move staff up", TKind::Repeat, 0, false},
        {"CBStaffDown", "\u21CA", "Move staff down", TKind::Repeat, 0, false},
        {"CBIncLeftStaff", "|\u2192", "Increase left offset of staff", TKind::Repeat, 0, false},
        {"CBDecLeftStaff", "|\u2190", "Decrease left offset of staff", TKind::Repeat, 0, false},
        {"CBDecRightStaff", "\u2192|", "Decrease right offset of staff", TKind::Repeat, 0, false},
        {"CBIncRightStaff", "\u2190|", "Increase right offset of staff", TKind::Repeat, 0, false},
        {"CBIncOffsetMeasure", "\u2192\u2016", "Increase space after measure", TKind::Repeat, 0, false},
        {"CBDecOffsetMeasure", "\u2190\u2016", "Decrease space after measure", TKind::Repeat, 0, false},
        {"CBIncMeasureSize", "\u2194", "Increase measure size", TKind::Repeat, 0, false},
        {"CBDecMeasureSize", "\u2192\u2190", "Decrease measure size", TKind::Repeat, 0, false},
        {"CBHorzAlign", "\u2550", "Horizontal align <Ctrl+Alt+H>", TKind::Click, 0, false},
        {"CBVertAlign", "\u2551", "Vertical align <Ctrl+Alt+V>", TKind::Click, 0, false},
        {"CBSizeAlign", "\u25A3", "Size align <Ctrl+Alt+S>", TKind::Click, 0, false},
        {"CBLineCount", "\u2630", "Staff line count", TKind::Click, 0, false},
        {"CBAddStaffBreak", "\u21B5", "Staff break (Alt+Enter)", TKind::Toggle, 4, false},
        {"CBAddPageBreak", "\u00B6", "Page break", TKind::Toggle, 5, false},
        {"CBHideStaff", "\u2205", "Start/Stop hide staff", TKind::Toggle, 4, false},
        {"CBMovement", "\u00A7", "New movement", TKind::Toggle, 4, false},
        {"CBMeasureAlign", "\u2503\u2503", "Measures align", TKind::Toggle, 6, false},
        {"CBStaffAlign", "\u2501", "Staffs align", TKind::Toggle, 7, false},
        {"CBBarUnionStyle", "", "Beaming note style", TKind::Toggle, 8, true},
        {"CBMeasureAlignStyle", "", "Measure align style", TKind::Toggle, 7, true},
        {"CBCalcEffects", "Fx", "Effects calculate", TKind::Click, 0, true},
        {"CBCalcVelocity", "Vel", "Velocity calculate", TKind::Click, 0, true},
        {"CBPlaybackEditor", "PB", "Playback editor", TKind::Toggle, 3, false},
        {"CBVelocityEditor", "VE", "Velocity editor", TKind::Toggle, 3, false},
        {"CBMIDIEventEditor", "EV", "MIDI events editor", TKind::Toggle, 3, false},
        {"CBLyricEditor", "LY", "Lyrics editor", TKind::Toggle, 3, false},
        {"CBSoundEditor", "SN", "Sound editor", TKind::Toggle, 3, false},
        {"CBTempoEditor", "TE", "Tempo editor", TKind::Toggle, 3, false},
    };
    return rows;
}

// These buttons are still created and laid out, so lookups by name keep working; ArrangeButtons,
// for one, takes its final size from CBSoundEditor.
const char* const HiddenButtons[] = {"CBCalcChords",   "CBCalcMeasurePauses", "CBPlaybackEditor", "CBCalcEffects",
                                     "CBVelocityEditor", "CBCalcVelocity",   "CBMIDIEventEditor", "CBSoundEditor",
                                     "CBTempoEditor",  "CBLyricEditor"};

// The pairs of the layout before the four that differ by orientation, and
// the two after them.
const char* const CommonPairs[][2] = {
    {"CBMoveUp", "CBMoveDown"},           {"CBOctaveUp", "CBOctaveDown"},
    {"CBPitchUp", "CBPitchDown"},         {"CBMoveLeft", "CBMoveRight"},
    {"CBSizeIncrease", "CBSizeDecrease"}, {"CBLineUp", "CBLineDown"},
    {"CBNotesOffset", "CBHalfTone"},      {"CBChordDirection1", "CBChordDirection2"},
    {"CBCalcChords", "CBCalcMeasurePauses"}, {"CBUnionNotes", "CBSplitNotes"},
    {"CBBeamUp", "CBBeamDown"},           {"CBAddBeam", "CBDeleteBeam"},
    {"CBSplitNote", "CBUnionNote"},       {"CBDecOffDole", "CBIncOffDole"},
    {"CBStaffUp", "CBStaffDown"},         {"CBIncLeftStaff", "CBDecLeftStaff"},
    {"CBDecRightStaff", "CBIncRightStaff"}, {"CBIncOffsetMeasure", "CBDecOffsetMeasure"},
    {"CBIncMeasureSize", "CBDecMeasureSize"}, {"CBHorzAlign", "CBVertAlign"},
    {"CBSizeAlign", "CBLineCount"},       {"CBAddStaffBreak", "CBAddPageBreak"},
    {"CBHideStaff", "CBMovement"},
};
// The two wide drop-down toggles share a pair here, as do the two calculation buttons, because the
// step along the row is taken from the first button of a pair alone.
const char* const HorizontalPairs[][2] = {{"CBMeasureAlign", "CBStaffAlign"},
                                          {"CBBarUnionStyle", "CBMeasureAlignStyle"},
                                          {"CBCalcEffects", "CBCalcVelocity"},
                                          {"CBPlaybackEditor", "CBVelocityEditor"}};
// Here each button with a drop-down part stands second. The first column then keeps one width and
// the second starts at the same x in every row.
const char* const VerticalPairs[][2] = {{"CBMeasureAlign", "CBBarUnionStyle"},
                                        {"CBStaffAlign", "CBMeasureAlignStyle"},
                                        {"CBVelocityEditor", "CBCalcVelocity"},
                                        {"CBPlaybackEditor", "CBCalcEffects"}};
// CBSoundEditor opens the very last pair, and ArrangeButtons relies on that when it adds the size
// of the final row or column.
const char* const LastPairs[][2] = {{"CBMIDIEventEditor", "CBLyricEditor"}, {"CBSoundEditor", "CBTempoEditor"}};

// Dereferences the score without a test, so the editor has to come from Editor(), which refuses
// one that has no score.
TQVEditing& Editing(TFFileEditor& editor) { return EditingOf(*editor.QVScore); }

// A window command of the document's active window; nothing without one.
std::function<void(TFFileEditor&)> OnWindow(std::function<void(TQVWindow&)> body) {
    // The body is captured by value, because the returned command is kept in FRepeatCommands long
    // after this call ends.
    return [body](TFFileEditor& editor) {
        if (TQVWindow* window = editor.GetActiveWindow()) body(*window);
    };
}

// A layout value changed by a step, as one new undo step of its own.
std::function<void(TFFileEditor&)> LayoutStep(std::function<void(TQVEditing&, TQVUndoRecord*)> body) {
    return [body](TFFileEditor& editor) {
        TQVScore& score = *editor.QVScore;
        // The record is opened before the body runs and is handed to it. A held button runs the
        // whole command again at each tick, so holding it for a second leaves about ten undo
        // steps.
        body(EditingOf(score), OpenUndoRecord(score, UndoKind::LayoutValues));
    };
}

TQVPresentation ClearedPresentation() {
    TQVPresentation presentation;
    InitPresentation(0, presentation, 0, 0);
    return presentation;
}

// A value out of range gives the fallback and not the nearest bound: a stored PitchUp of 500
// becomes 1, not 127.
int HeldInt(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

} // namespace

// The limits keep the codes of the three styles apart: 10 to 49, 50 to 99 and 100 to 127. No code
// reaches 128, the bit that the CBMeasureAlign toggle uses in the same call.
int TFModify::MaxAlignCount(int style) {
    switch (style) {
    case 0: return 39;
    case 1: return 49;
    case 2: return 27;
    default: return 0;
    }
}

// Packs style and measure count into one number. Style 1 with 5 measures gives 55, and with 60 it
// gives 99, since the count is cut to 49 first. An unknown style gives 0, the code also used for
// switching the alignment off.
int TFModify::AlignCode(int style, int count) {
    static const int base[] = {10, 50, 100};
    if (style < 0 || style > 2) return 0;
    return base[style] + std::clamp(count, 0, MaxAlignCount(style));
}

// The order matters: the scroll panel must exist before MakeButtons puts buttons on it, and
// ReadSettings must supply the direction before ArrangeButtons uses it. ArrangeButtons comes last
// because it also places the rotate and attach buttons.
TFModify::TFModify(TQVModifyHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    TECFormLanguage* language = CreateFormLanguage(this, FormSection);
    setWindowTitle("Modify");
    setFocusPolicy(Qt::StrongFocus);
    FImages = painters::MakeButtonImages();
    PClient = new TECScrollPanel(this);
    PClient->setObjectName("PClient");
    PClient->SetBevelOuter(TPanelBevel::bvNone);
    TClick = new QTimer(this);
    TClick->setObjectName("TClick");
    TClick->setInterval(100);
    // Qt does not support exceptions leaving a slot or an event handler, so the callbacks that run
    // commands go through Guard.
    connect(TClick, &QTimer::timeout, this, [this] { Guard([this] { RepeatTick(); }); });
    MakeButtons();
    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    CBRotate = MakeEntryButton(PRotate, "CBRotate", "Rotate", {16, 16});
    CBRotate->SetCaption("\u21BB");
    CBAttach = MakeEntryButton(PRotate, "CBAttach", "Attach", {16, 16});
    CBAttach->SetCaption("\u2934");
    CBRotate->OnClick = [this](TECCharButton&) { Guard([this] { Rotate(); }); };
    CBAttach->OnClick = [this](TECCharButton&) { Guard([this] { Attach(); }); };
    language->Loaded();
    ReadSettings();
    for (const char* name : HiddenButtons) Button(name)->setVisible(false);
    ArrangeButtons();
}

// A popup still open (or closed and not yet freed) goes with the palette, its
// notices cut off first.
TFModify::~TFModify() {
    QWidget* popup = FPopup.data();
    // A popup created with the palette as parent is left to QWidget's destructor, which deletes
    // children; the parentless ones have to be deleted here.
    if (!popup || popup->parent() == this) return;
    // The callbacks capture this palette, so they are emptied before the delete. A popup that
    // reports a change or its closing while being destroyed would otherwise call into a
    // half-destroyed object.
    if (auto* transpose = dynamic_cast<TFHeightTranspose*>(popup)) transpose->FOnChanged = nullptr;
    if (auto* beams = dynamic_cast<TFBarUnion*>(popup)) {
        beams->FOnChanged = nullptr;
        beams->FOnClose = nullptr;
    }
    if (auto* align = dynamic_cast<TFAlignMeasure*>(popup)) {
        align->FOnChanged = nullptr;
        align->FOnClose = nullptr;
    }
    delete popup;
}

// An unknown name gives null. Callers in this class use the result without a test, so the names
// they pass must be in the table.
TECCharButton* TFModify::Button(const std::string& name) const {
    auto found = FByName.find(name);
    return found == FByName.end() ? nullptr : found->second;
}

TECCharButton* TFModify::MakeButton(const char* name, const char* caption, const char* hint, int group,
                                    int dropWidth) {
    TECCharButton* button = MakeEntryButton(PClient, name, hint, {ButtonSize + dropWidth, ButtonSize});
    // The captions are arrows, music signs and other symbols, so the font has to contain those
    // characters.
    TQVFont font;
    font.Name = "DejaVu Sans";
    font.Size = 10;
    button->SetFont(font);
    button->SetCaption(caption);
    button->SetGroupIndex(group);
    button->SetAllowAllUp(true);
    button->SetDropWidth(dropWidth);
    FButtons.push_back(button);
    FByName[name] = button;
    return button;
}

void TFModify::MakeButtons() {
    using W = TQVWindow;
    // Negative steps move up and left, and an octave is seven steps rather than twelve, as these
    // moves count staff positions. The layout commands work in steps of 8. FPitchDown is kept as a
    // positive amount, so its sign is turned when the command runs, and both pitch values are read
    // at that moment rather than when the map is built.
    const std::map<std::string, std::function<void(TFFileEditor&)>> repeats = {
        {"CBMoveUp", OnWindow([](W& w) { w.MoveSelectionUpDown(-1); })},
        {"CBMoveDown", OnWindow([](W& w) { w.MoveSelectionUpDown(1); })},
        {"CBOctaveUp", OnWindow([](W& w) { w.MoveSelectionUpDown(-7); })},
        {"CBOctaveDown", OnWindow([](W& w) { w.MoveSelectionUpDown(7); })},
        {"CBPitchUp", [this](TFFileEditor& e) { Editing(e).TransposeSelection(FPitchUp, nullptr); }},
        {"CBPitchDown", [this](TFFileEditor& e) { Editing(e).TransposeSelection(-FPitchDown, nullptr); }},
        {"CBMoveLeft", OnWindow([](W& w) { w.MoveSelectionLeftRight(-1); })},
        {"CBMoveRight", OnWindow([](W& w) { w.MoveSelectionLeftRight(1); })},
        {"CBSizeIncrease", OnWindow([](W& w) { w.ResizeSelection(1); })},
        {"CBSizeDecrease", OnWindow([](W& w) { w.ResizeSelection(-1); })},
        {"CBDecOffDole", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeSpaceBefore(-8, true, r, false); })},
        {"CBIncOffDole", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeSpaceBefore(8, true, r, false); })},
        {"CBStaffUp", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffOffset(-8, -1, r, false); })},
        {"CBStaffDown", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffOffset(8, -1, r, false); })},
        {"CBIncLeftStaff",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffLeftOffset(8, -1, r, false); })},
        {"CBDecLeftStaff",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffLeftOffset(-8, -1, r, false); })},
        {"CBIncRightStaff",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffRightOffset(-8, -1, r, false); })},
        {"CBDecRightStaff",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeStaffRightOffset(8, -1, r, false); })},
        {"CBIncOffsetMeasure", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeMeasureSpace(8, false, r); })},
        {"CBDecOffsetMeasure", LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.ChangeMeasureSpace(-8, false, r); })},
        {"CBIncMeasureSize",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.Score().ChangeMeasureSize(8, false, r); })},
        {"CBDecMeasureSize",
         LayoutStep([](TQVEditing& e, TQVUndoRecord* r) { e.Score().ChangeMeasureSize(-8, false, r); })},
    };
    for (const TButtonRow& row : ButtonRows()) {
        TECCharButton* button = MakeButton(row.Name, row.Caption, row.Hint, row.Group, row.Drop ? DropWidth : 0);
        switch (row.Kind) {
        case TKind::Repeat:
            // at() throws for a name the map lacks, so a Repeat row without a command shows up as
            // soon as a palette is constructed.
            FRepeatCommands[button] = repeats.at(row.Name);
            button->OnMouseDown = [this](TECCharButton& b, QMouseEvent& event) {
                if (event.button() != Qt::LeftButton) return;
                // The drop part is the right-hand strip of the button: at a width of 36 with a
                // drop width of 12, x from 24 on belongs to it. Without a drop width the test is
                // false everywhere.
                const bool drop = b.DropWidth() > 0 && event.position().x() >= b.width() - b.DropWidth();
                Guard([&] { PressButton(b, drop); });
            };
            button->OnMouseUp = [this](TECCharButton& b, QMouseEvent& event) {
                if (event.button() == Qt::LeftButton) Guard([&] { ReleaseButton(b); });
            };
            break;
        case TKind::Click:
            button->OnClick = [this](TECCharButton& b) { Guard([&] { ClickButton(b); }); };
            break;
        case TKind::Toggle:
            button->OnClick = [this](TECCharButton& b) { Guard([&] { ToggleButton(b); }); };
            break;
        }
        if (row.Drop) button->OnButtonClick = [this](TECCharButton& b) { Guard([&] { DropDownClick(b); }); };
    }
    // These four faces show values held by the palette. The drawing reads the members at paint
    // time, so code that changes one has to call update() on its button.
    for (const char* name : {"CBPitchUp", "CBPitchDown", "CBBarUnionStyle", "CBMeasureAlignStyle"})
        Button(name)->SetCustomDraw(true);
    for (const char* name : {"CBPitchUp", "CBPitchDown"})
        Button(name)->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& c, const QRect& r) {
            DrawPitchFace(b, c, r);
        };
    Button("CBBarUnionStyle")->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& c, const QRect& r) {
        painters::DrawBarUnionButton(b, c, r, FBarUnionCount, 0, *FImages, isEnabled());
    };
    Button("CBMeasureAlignStyle")->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& c, const QRect& r) {
        painters::DrawAlignMeasureButton(b, c, r, FHorzAlignStyle, 0, *FImages, isEnabled());
    };
}

// --- settings --------------------------------------------------------------------------------

void TFModify::ReadSettings() {
    TQVSettingsStore* store = FHost.Store();
    // Without a store the members keep their initial values.
    if (!store) return;
    // PitchUp may be negative, while PitchDown is an amount from 0 to 127 whose sign is added on
    // use.
    FPitchUp = HeldInt(store->ReadRegInteger(Section, "PitchUp", 1), -127, 127, 1);
    FPitchDown = HeldInt(store->ReadRegInteger(Section, "PitchDown", 1), 0, 127, 1);
    FBarUnionActive = store->ReadRegBool(Section, "BarUnionActive", false);
    FBarUnionCount = HeldInt(store->ReadRegInteger(Section, "BarUnionCount", 0), 0, 101, 0);
    FHorzAlign = store->ReadRegBool(Section, "HorzAlign", false);
    FHorzAlignStyle = HeldInt(store->ReadRegInteger(Section, "HorzAlignStyle", 0), 0, 2, 0);
    const double value = store->ReadRegFloat(Section, "AlignValue", 3.5);
    // The finite test and the range test together turn NaN, infinity, negative and huge stored
    // numbers into 3.5.
    FAlignValue = std::isfinite(value) && value >= 0 && value <= 1000 ? static_cast<float>(value) : 3.5f;
    // The range here ignores the style; AlignCode cuts the count to what the style can carry, so a
    // stored 100 with style 2 ends as code 127.
    FAlignMeasureCount = HeldInt(store->ReadRegInteger(Section, "AlignMeasureCount", 3), 0, 100, 3);
    // The direction lives in the form's own section and not with the other values; Rotate writes
    // it to the same place.
    FButtonAlign = HeldInt(store->ReadRegInteger(FormSection, "ButtonAlign", 0), 0, 1, 0);
}

void TFModify::WriteInt(const char* name, int value) {
    if (TQVSettingsStore* store = FHost.Store()) store->WriteRegInteger(Section, name, value);
}

void TFModify::WriteBool(const char* name, bool value) {
    if (TQVSettingsStore* store = FHost.Store()) store->WriteRegBool(Section, name, value);
}

// --- commands --------------------------------------------------------------------------------

void TFModify::Guard(const std::function<void()>& body) {
    // Shows the error and returns normally, so steps after the throwing one inside the body are
    // skipped while the palette goes on working. Exceptions not derived from std::exception pass
    // through.
    try {
        body();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

// Gives the active document or null, and null means the command quietly does nothing. Commands
// that start a change pass true, which also refuses a protected document; reading the state for
// the toggles passes false.
TFFileEditor* TFModify::Editor(bool guarded) {
    TFFileEditor* editor = FHost.ActiveEditor();
    if (!editor || !editor->QVScore) return nullptr;
    if (guarded && FHost.DocumentProtected()) return nullptr;
    return editor;
}

void TFModify::RunRepeat(TECCharButton& button) {
    auto command = FRepeatCommands.find(&button);
    if (command == FRepeatCommands.end()) return;
    // The document is fetched anew for each run, since it may change or close while the button is
    // held. Protection was already tested by PressButton, hence false here.
    if (TFFileEditor* editor = Editor(false)) command->second(*editor);
}

void TFModify::PressButton(TECCharButton& button, bool inDropPart) {
    // A press on the drop part must not arm the repeat, or opening the popup would also transpose
    // the notes.
    if (inDropPart || !FRepeatCommands.count(&button)) return;
    if (!Editor(true)) return;
    FRepeatButton = &button;
    FRepeatFired = false;
    // Nothing runs at the press itself; the first tick comes after the interval of 100 ms, and a
    // shorter click is served by ReleaseButton.
    TClick->start();
}

void TFModify::RepeatTick() {
    // The flag is set before the command runs, so a command that throws is not run once more at
    // the release. A hold of 350 ms gives about three runs and none at the release; a click of 60
    // ms gives one run at the release.
    FRepeatFired = true;
    if (FRepeatButton) RunRepeat(*FRepeatButton);
}

void TFModify::ReleaseButton(TECCharButton& button) {
    // The timer stops before the test below, so no path through a release leaves it running.
    TClick->stop();
    // Only the press that armed the repeat runs at the release: a refused
    // press or one on the drop-down part runs nothing.
    if (FRepeatButton != &button) return;
    // The armed button is forgotten before the command runs, so a second release without a new
    // press finds nothing to do.
    FRepeatButton = nullptr;
    if (!FRepeatFired) RunRepeat(button);
}

void TFModify::ClickButton(TECCharButton& button) {
    using TRun = std::function<void(TFFileEditor&)>;
    // The map is shared by all palettes, which works because its functions capture nothing and get
    // the document as an argument. A command that needs the palette or a dialog, such as
    // CBLineCount, is therefore handled outside it.
    static const std::map<std::string, TRun> clicks = {
        {"CBLineUp", [](TFFileEditor& e) { Editing(e).SetUpDownDirection(-1); }},
        {"CBLineDown", [](TFFileEditor& e) { Editing(e).SetUpDownDirection(1); }},
        {"CBNotesOffset", [](TFFileEditor& e) { Editing(e).OffsetNotes(); }},
        {"CBHalfTone", [](TFFileEditor& e) { Editing(e).EnharmonicFlip(); }},
        {"CBChordDirection1", [](TFFileEditor& e) { Editing(e).SetChordDirection(-1); }},
        {"CBChordDirection2", [](TFFileEditor& e) { Editing(e).SetChordDirection(1); }},
        {"CBCalcChords", [](TFFileEditor& e) { Editing(e).CalcChords(); }},
        {"CBCalcMeasurePauses", [](TFFileEditor& e) { Editing(e).CalcMultiRests(); }},
        {"CBUnionNotes", [](TFFileEditor& e) { Editing(e).BeamNotes(false); }},
        {"CBSplitNotes", [](TFFileEditor& e) { Editing(e).BeamNotes(true); }},
        {"CBBeamUp", [](TFFileEditor& e) { Editing(e).ChangeStemLength(-1, true); }},
        {"CBBeamDown", [](TFFileEditor& e) { Editing(e).ChangeStemLength(1, true); }},
        {"CBAddBeam", [](TFFileEditor& e) { Editing(e).ChangeBeamLines(1); }},
        {"CBDeleteBeam", [](TFFileEditor& e) { Editing(e).ChangeBeamLines(-1); }},
        {"CBSplitNote", [](TFFileEditor& e) { Editing(e).SplitNotePair(true); }},
        {"CBUnionNote", [](TFFileEditor& e) { Editing(e).SplitNotePair(false); }},
        {"CBHorzAlign", [](TFFileEditor& e) { Editing(e).AlignSelectionHorizontally(); }},
        {"CBVertAlign", [](TFFileEditor& e) { Editing(e).AlignSelectionVertically(); }},
        {"CBSizeAlign", [](TFFileEditor& e) { Editing(e).AlignSelectionSize(); }},
        {"CBCalcEffects", [](TFFileEditor& e) { Editing(e).CalcSelEffects(); }},
        {"CBCalcVelocity",
         [](TFFileEditor& e) {
             TQVScore& score = *e.QVScore;
             // The score is laid out before the velocities are calculated, and listeners are told
             // last, so they find the new values. The callback is optional and is tested first.
             score.Relayout(0, -1, -1);
             Editing(e).CalcSelVelocities();
             if (score.OnRecalculate) score.OnRecalculate(nullptr);
         }},
    };
    const std::string name = button.objectName().toStdString();
    // Handled apart from the map because it needs the active window for the present line count and
    // the palette as the dialog's parent.
    if (name == "CBLineCount") {
        TFFileEditor* editor = Editor(true);
        TQVWindow* window = editor ? editor->GetActiveWindow() : nullptr;
        if (!window) return;
        TFPageCount dialog(FHost.Store(), this);
        if (!dialog.UDCount) return;
        // The page-count dialog is reused here, so its label takes the button's hint to say what
        // the number means this time.
        if (dialog.LCount) dialog.LCount->setText(button.toolTip());
        // The dialog opens with the line count at the cursor. Cancel leaves before any mark is
        // inserted.
        dialog.UDCount->setValue(window->GetStaffLinesAtCursor());
        if (ExecDialog(dialog) != QDialog::Accepted) return;
        // The staff-line mark carries its count in its value word, where the
        // layout and the cursor read it.
        const int count = dialog.UDCount->value();
        Editing(*editor).InsertMark(ClearedPresentation(), itStaffLines, static_cast<uint8_t>(count),
                                    static_cast<uint16_t>(count), 0, "", 0);
        return;
    }
    auto click = clicks.find(name);
    if (click == clicks.end()) return;
    // The protection test comes after the name lookup, and a refused document ends the click
    // without a message.
    if (TFFileEditor* editor = Editor(true)) click->second(*editor);
}

void TFModify::ToggleButton(TECCharButton& button) {
    const std::string name = button.objectName().toStdString();
    // Down() is read as the state the click has led to, so true means switch on and false means
    // switch off.
    const bool down = button.Down();
    // The lane editors' toggles need no document and change no score.
    if (name == "CBPlaybackEditor" || name == "CBVelocityEditor" || name == "CBMIDIEventEditor" ||
        name == "CBLyricEditor" || name == "CBSoundEditor" || name == "CBTempoEditor")
        return;
    // Leaves before the document is fetched, because that method fetches and tests it itself;
    // TakeAlignMeasure calls it directly too.
    if (name == "CBMeasureAlignStyle") return MeasureAlignStyleClick();
    TFFileEditor* editor = Editor(true);
    if (!editor) return;
    TQVEditing& editing = Editing(*editor);
    if (name == "CBAddStaffBreak") {
        editing.SetStaffBreak(down ? 1 : 0);
    } else if (name == "CBAddPageBreak") {
        // 0 stands for no page break and needs no dialog. A count from the dialog is passed one
        // higher, so 1 goes in as 2 and cannot be taken for the cleared state; Cancel changes
        // nothing in the document.
        if (!down) return editing.SetPageBreak(0);
        TFPageCount dialog(FHost.Store(), this);
        if (dialog.UDCount && ExecDialog(dialog) == QDialog::Accepted)
            editing.SetPageBreak(static_cast<uint16_t>(dialog.UDCount->value() + 1));
    } else if (name == "CBHideStaff") {
        // Switching off inserts a second mark with value 0 instead of removing the first one.
        // UpdateButtons reads the same value back to find whether the staff is hidden.
        editing.InsertMark(ClearedPresentation(), itHideStaff, down ? 1 : 0, 0, 0, "", 0);
    } else if (name == "CBMovement") {
        // An empty title takes the movement away, matching UpdateButtons, which shows a movement
        // wherever the title is not empty.
        if (!down) return editing.SetMovement(std::string());
        TFGetName dialog(FHost.Store(), this);
        if (ExecDialog(dialog) == QDialog::Accepted) editing.SetMovement(dialog.Name());
    } else if (name == "CBMeasureAlign") {
        // This call passes bit 128 with mask 127, and MeasureAlignStyleClick passes a code below
        // 128 with mask 128. The two commands thus use separate bits of one value.
        editing.SetSystemMeasureAlign(down ? 128 : 0, 127, 0);
    } else if (name == "CBStaffAlign") {
        editing.SetPageFlags(down ? 1 : 0, 254, -1);
    } else if (name == "CBBarUnionStyle") {
        editing.SetMeasureBeaming(down, static_cast<uint8_t>(FBarUnionCount));
    }
}

void TFModify::MeasureAlignStyleClick() {
    TFFileEditor* editor = Editor(true);
    if (!editor) return;
    const bool down = Button("CBMeasureAlignStyle")->Down();
    // With the button up the code is 0. With it down, style 0 and 3 measures give 13.
    const int code = down ? AlignCode(FHorzAlignStyle, FAlignMeasureCount) : 0;
    // The layout keeps the space between notes in whole tenths of a millimetre.
    const int32_t value = static_cast<int32_t>(std::lround(FAlignValue));
    Editing(*editor).SetSystemMeasureAlign(static_cast<uint8_t>(code), 128, value);
}

// --- the toggles follow the cursor ------------------------------------------------------------------

void TFModify::UpdateButtons() {
    TECCharButton* staffBreak = Button("CBAddStaffBreak");
    TECCharButton* pageBreak = Button("CBAddPageBreak");
    TECCharButton* alignStyle = Button("CBMeasureAlignStyle");
    // Protection is not tested, since a protected document can still show its state.
    TFFileEditor* editor = Editor(false);
    if (!editor) {
        staffBreak->SetDown(false);
        pageBreak->SetDown(false);
        alignStyle->SetDown(false);
        return;
    }
    TQVScore& score = *editor->QVScore;
    TQVEditing& editing = Editing(*editor);
    // Tests the same bit, 128, that the toggle sets; the lower seven bits belong to the align
    // style.
    Button("CBMeasureAlign")->SetDown((editing.GetSystemMeasureAlign() & 0x80) != 0);
    Button("CBStaffAlign")->SetDown((editing.GetPageFlags() & 0x01) != 0);
    bool systemBreak = false, pageBreakSet = false;
    // The composition view takes its breaks from the active column and the other views take them
    // from the active measure. Without an active column or measure both toggles go up.
    if (score.ViewStyle() == TQVViewStyle::vsComposition) {
        if (const TQVColumn* column = score.GetActiveColumn()) {
            systemBreak = column->Data().U8(ColumnRec::SystemBreak) != 0;
            pageBreakSet = column->Data().I16(ColumnRec::PageBreak) != 0;
        }
    } else if (const TQVMeasure* measure = score.GetActiveMeasure()) {
        systemBreak = measure->Data().U8(MeasureRec::SystemBreak) != 0;
        pageBreakSet = measure->Data().I16(MeasureRec::PageBreak) != 0;
    }
    staffBreak->SetDown(systemBreak);
    pageBreak->SetDown(pageBreakSet);
    const TQVColumn* column = score.GetActiveColumn();
    Button("CBMovement")->SetDown(column && !column->MovementTitle().empty());
    // The last hidden-staff mark of the cursor's staff in its measure decides.
    bool hidden = false;
    if (const TQVMeasure* measure = score.GetActiveMeasure()) {
        const TQVWindow* window = editor->GetActiveWindow();
        // Without an active window the first staff, 0, is taken.
        const int staff = window ? window->FCursorStaff : 0;
        for (const TQVItem* item : measure->Items())
            if (item->ItemType() == itHideStaff && (item->Data().U8(MarkRec::VoiceCode) >> 4) == staff)
                hidden = item->Data().U8(MarkRec::Value) == 1;
    }
    TECCharButton* hide = Button("CBHideStaff");
    if (hide->Down() != hidden) hide->SetDown(hidden);
    int32_t extra = 0;
    const bool styled = editing.GetSystemMeasureAlignStyle(127, extra) != 0;
    alignStyle->SetDown(styled);
    // The value comes from the document only where a style is set. Elsewhere the palette keeps its
    // last one, ready for the next use, and nothing is written to the settings here.
    if (styled) FAlignValue = static_cast<float>(extra);
    uint8_t beamStyle = 0;
    const bool beamed = editing.GetMeasureBeaming(beamStyle);
    Button("CBBarUnionStyle")->SetDown(beamed);
    // Taken over under the same condition as the align value, so moving the cursor to a measure
    // without its own beaming does not reset the chosen style.
    if (beamed) FBarUnionCount = beamStyle;
    // The faces show values that may have changed while the Down state stayed the same, so both
    // are repainted explicitly.
    alignStyle->update();
    Button("CBBarUnionStyle")->update();
}

// --- popups --------------------------------------------------------------------------------------

void TFModify::ShowPopup(QWidget* popup, TECCharButton& under) {
    // One popup is open at a time. Closing the old one also frees it, as it was given
    // WA_DeleteOnClose by this method.
    if (FPopup) FPopup->close();
    popup->setAttribute(Qt::WA_DeleteOnClose);
    FPopup = popup;
    // Placed before it is shown, so it does not appear elsewhere first and then jump under the
    // button.
    PlacePopupForm(&under, popup);
    popup->show();
}

// Opening a popup needs no document; it edits the palette's own values, and the change handlers
// test for a document when they apply them.
void TFModify::DropDownClick(TECCharButton& button) {
    const std::string name = button.objectName().toStdString();
    if (name == "CBPitchUp" || name == "CBPitchDown") {
        const bool direct = name == "CBPitchUp";
        auto* popup = new TFHeightTranspose(FHost.Transports());
        popup->SetDirect(direct);
        // The reverse popup works with negative values: an FPitchDown of 3 is shown as -3, and
        // PitchDownChanged takes the amount of whatever comes back. The callback is set
        // afterwards, so this first value is not reported as a change.
        popup->SetValue(direct ? FPitchUp : -FPitchDown);
        popup->FOnChanged = [this, direct](QWidget*, int value) {
            Guard([&] { direct ? PitchUpChanged(value) : PitchDownChanged(value); });
        };
        ShowPopup(popup, button);
    } else if (name == "CBBarUnionStyle") {
        auto* popup = new TFBarUnion();
        popup->SetDialogMode(false);
        // The flag is raised while the fields are filled and lowered before the callback is
        // attached, so the starting values do not count as an edit.
        popup->FSuppressChange = true;
        popup->SetActive(FBarUnionActive);
        popup->SetStyle(FBarUnionCount);
        popup->FSuppressChange = false;
        popup->FOnChanged = [this](QWidget* sender) { Guard([&] { BarUnionChanged(sender); }); };
        popup->FOnClose = [this] { Guard([this] { FHost.PopupClosed(); }); };
        ShowPopup(popup, button);
    } else if (name == "CBMeasureAlignStyle") {
        auto* popup = new TFAlignMeasure();
        popup->SetDialogMode(false);
        popup->FSuppressChange = true;
        popup->SetActive(FHorzAlign);
        popup->SetStyle(FHorzAlignStyle);
        popup->SetAlignValue(FAlignValue);
        popup->SetMeasureCount(FAlignMeasureCount);
        popup->FSuppressChange = false;
        popup->FOnChanged = [this](QWidget* sender) { Guard([&] { AlignMeasureChanged(sender); }); };
        popup->FOnClose = [this] { Guard([this] { FHost.PopupClosed(); }); };
        ShowPopup(popup, button);
    } else if (name == "CBCalcEffects" || name == "CBCalcVelocity") {
        TQVProgramSettings* settings = FHost.Settings();
        if (!settings) return;
        // The casts give both branches one common type, which the conditional operator needs. The
        // palette is passed as parent, unlike for the popups above, and the destructor treats such
        // a popup differently.
        QWidget* popup = name == "CBCalcEffects" ? static_cast<QWidget*>(new TFEffects(*settings, this))
                                                 : static_cast<QWidget*>(new TFDynamics(*settings, this));
        ShowPopup(popup, button);
    }
}

void TFModify::PitchUpChanged(int value) {
    FPitchUp = std::clamp(value, -127, 127);
    Button("CBPitchUp")->update();
    WriteInt("PitchUp", FPitchUp);
}

void TFModify::PitchDownChanged(int value) {
    // The sign is dropped, so -5 from the popup is stored as 5, and the amount is cut to 127, the
    // bound ReadSettings accepts.
    FPitchDown = std::min(std::abs(value), 127);
    Button("CBPitchDown")->update();
    WriteInt("PitchDown", FPitchDown);
}

void TFModify::BarUnionChanged(QWidget* sender) {
    auto* popup = dynamic_cast<TFBarUnion*>(sender);
    if (!popup) return;
    FBarUnionActive = popup->GetActive();
    // The clamp matches the range ReadSettings accepts and keeps the later cast to a byte
    // lossless.
    FBarUnionCount = std::clamp(popup->GetStyle(), 0, 101);
    Button("CBBarUnionStyle")->update();
    WriteBool("BarUnionActive", FBarUnionActive);
    WriteInt("BarUnionCount", FBarUnionCount);
    // The new style goes to the document at once, with the toggle's present state. Without a
    // document, or with a protected one, the palette and the settings still keep it.
    if (TFFileEditor* editor = Editor(true))
        Editing(*editor).SetMeasureBeaming(Button("CBBarUnionStyle")->Down(), static_cast<uint8_t>(FBarUnionCount));
}

void TFModify::AlignMeasureChanged(QWidget* sender) {
    auto* popup = dynamic_cast<TFAlignMeasure*>(sender);
    if (!popup) return;
    const int count = popup->GetMeasureCount();
    TakeAlignMeasure(popup->GetActive(), popup->GetStyle(), popup->FAlignValue, count);
    // The popup shows the count the style's code can carry.
    if (FAlignMeasureCount != count) {
        const bool suppressed = popup->FSuppressChange;
        // Without the flag, setting the count would report another change and enter this handler
        // again. The former state is put back afterwards rather than a plain false.
        popup->FSuppressChange = true;
        popup->SetMeasureCount(FAlignMeasureCount);
        popup->FSuppressChange = suppressed;
    }
}

void TFModify::TakeAlignMeasure(bool active, int style, float value, int count) {
    FHorzAlign = active;
    FHorzAlignStyle = std::clamp(style, 0, 2);
    // NaN passes through std::clamp unchanged, so it is tested first and replaced by 3.5.
    FAlignValue = std::isfinite(value) ? std::clamp(value, 0.0f, 1000.0f) : 3.5f;
    // The style has to be settled before this line, because it decides the limit: a count of 80
    // becomes 49 with style 1.
    FAlignMeasureCount = std::min(std::clamp(count, 0, 100), MaxAlignCount(FHorzAlignStyle));
    TECCharButton* button = Button("CBMeasureAlignStyle");
    button->update();
    WriteBool("HorzAlign", FHorzAlign);
    WriteInt("HorzAlignStyle", FHorzAlignStyle);
    if (TQVSettingsStore* store = FHost.Store()) store->WriteRegFloat(Section, "AlignValue", FAlignValue);
    WriteInt("AlignMeasureCount", FAlignMeasureCount);
    // MeasureAlignStyleClick reads the button's state, so it must be down before the call;
    // otherwise the choice from the popup would be sent as code 0.
    button->SetDown(true);
    MeasureAlignStyleClick();
}

// --- faces, layout, docking ---------------------------------------------------------------------

void TFModify::DrawPitchFace(TECCharButton& sender, TQVCanvas& canvas, const QRect& rect) {
    // Both pitch buttons share this method, and the sender's address tells which value and which
    // text height to use.
    const bool up = &sender == Button("CBPitchUp");
    const bool hot = sender.IsHot() && !sender.IsPressed();
    auto face = [&](const QRect& r, TQVColor color) {
        // The transpose picture: a note head with an arrow beside it.
        canvas.SetPen(color);
        canvas.SetBrush(color);
        canvas.Ellipse(r.left() + 3, r.bottom() - 8, r.left() + 10, r.bottom() - 3);
        canvas.MoveTo(r.left() + 9, r.bottom() - 6);
        canvas.LineTo(r.left() + 9, r.top() + 4);
        TQVFont font;
        font.Name = "Arial";
        font.Size = 6;
        font.Color = color == clGray ? clGray : RGBColor(0, 128, 0);
        canvas.SetFont(font);
        // With a solid brush the text would be drawn on a filled box over the note; the clear
        // style leaves the picture visible behind it.
        canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
        const std::string text = up ? "+" + std::to_string(FPitchUp) : "-" + std::to_string(FPitchDown);
        // The text is aligned to the right edge by its measured width, so "+12" grows to the left
        // and stays inside the button.
        const int x = r.right() - 1 - canvas.TextWidth(text);
        canvas.TextOut(x, r.top() + (up ? 0 : 7), text);
    };
    // Under the mouse the face seems to lift: a grey copy one pixel down and right serves as a
    // shadow, and the real face is drawn over it one pixel up and left.
    if (hot) {
        face(rect.translated(1, 1), clGray);
        face(rect.translated(-1, -1), isEnabled() ? clBlack : clGray);
    } else {
        face(rect, isEnabled() ? clBlack : clGray);
    }
}

void TFModify::ArrangeButtons() {
    FPreferredWidth = 64;
    FPreferredHeight = 64;
    const bool docked = FHost.Attached();
    CBAttach->setVisible(!FHost.OwnInterface() && !docked);
    // A docked palette follows the host's direction; the user's own choice in FButtonAlign counts
    // while it floats.
    const bool vertical = docked ? FHost.ToolsVertical() : FButtonAlign != 0;
    std::vector<std::pair<TECCharButton*, TECCharButton*>> pairs;
    auto add = [&](const char* const(*list)[2], size_t count) {
        for (size_t i = 0; i < count; ++i) pairs.emplace_back(Button(list[i][0]), Button(list[i][1]));
    };
    add(CommonPairs, std::size(CommonPairs));
    if (vertical) {
        // Rows two and three pair the octave moves with the transpositions.
        pairs[1] = {Button("CBOctaveUp"), Button("CBPitchUp")};
        // Overwriting by index depends on CommonPairs starting with the move, octave and pitch
        // pairs. It puts the wide transpose buttons into the second column.
        pairs[2] = {Button("CBOctaveDown"), Button("CBPitchDown")};
        add(VerticalPairs, std::size(VerticalPairs));
    } else {
        add(HorizontalPairs, std::size(HorizontalPairs));
    }
    add(LastPairs, std::size(LastPairs));
    // Runs along the row or column from a margin of 2 pixels. The last pair does not advance it,
    // so after the loop it is the start of the last pair, to which the preferred size adds one
    // button and a margin.
    int at = 2;
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto [first, second] = pairs[i];
        if (vertical) {
            first->move(2, at);
            second->move(first->width() + 3, at);
            if (i + 1 < pairs.size()) at += first->height() + 1;
        } else {
            first->move(at, 2);
            // The second button starts one pixel below the first: 2 of margin, 24 of height and 1
            // of gap make 27.
            second->move(at, first->height() + 3);
            if (i + 1 < pairs.size()) at += first->width() + 1;
        }
    }
    if (vertical) {
        FPreferredHeight = at + Button("CBSoundEditor")->height() + 25;
        int right = 0;
        // Widths differ in the second column, so the widest pair counts: a wide button of 36 at x
        // 27 ends at 63, and 4 more give a preferred width of 67.
        for (auto [first, second] : pairs) right = std::max(right, second->x() + second->width());
        FPreferredWidth = std::max(FPreferredWidth, right + 4);
    } else {
        FPreferredWidth = at + Button("CBSoundEditor")->width() + 9;
        FPreferredHeight = std::max(FPreferredHeight, 2 * ButtonSize + 3 + 4);
    }
    PClient->resize(FPreferredWidth, FPreferredHeight);
    PClient->ResetOffsets();
    PClient->setGeometry(0, 0, std::max(width(), 1), std::max(height(), 1));
    PClient->UpdateButtons();
    PlaceRotate();
}

void TFModify::PlaceRotate() {
    // isVisible() is false for a child while the palette itself is not shown, so the condition
    // that ArrangeButtons used is repeated for the layout done before the first show.
    const bool attach = CBAttach->isVisible() || (!FHost.OwnInterface() && !FHost.Attached());
    if (!attach) {
        PRotate->resize(16, 16);
        CBRotate->move(0, 0);
    } else if (FButtonAlign == 0) {
        PRotate->resize(16, 32);
        CBAttach->move(0, 0);
        CBRotate->move(0, 16);
    } else {
        PRotate->resize(32, 16);
        CBAttach->move(0, 0);
        CBRotate->move(16, 0);
    }
    PRotate->move(width() - PRotate->width(), height() - PRotate->height());
    // The scroll panel covers the whole palette, so the small corner panel has to be raised above
    // it to be seen and clicked.
    PRotate->raise();
}

// A resize changes the visible part and the corner panel; the buttons keep their arrangement,
// which depends on the direction and not on the size.
void TFModify::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PClient->setGeometry(0, 0, width(), height());
    PClient->UpdateButtons();
    PlaceRotate();
}

void TFModify::Attach() { FHost.SetAttached(true); }

void TFModify::Rotate() {
    // While docked the direction comes from the host, so turning it here would have no effect on
    // the layout.
    if (FHost.Attached()) return;
    FButtonAlign = FButtonAlign == 1 ? 0 : 1;
    ArrangeButtons();
    // The host fits the floating window after the arranging, when the preferred width and height
    // for the new direction are known.
    FHost.FitFloating();
    if (TQVSettingsStore* store = FHost.Store()) store->WriteRegInteger(FormSection, "ButtonAlign", FButtonAlign);
}

void TFModify::keyPressEvent(QKeyEvent* event) {
    // The palette can take the focus by a click, so keys typed there are handed to the host; the
    // base class does not get them.
    Guard([&] { FHost.KeyDown(event->key(), event->modifiers()); });
}

} // namespace qv
