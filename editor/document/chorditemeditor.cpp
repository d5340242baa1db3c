/*
 * Shows the name of the first selected chord symbol in a modal dialog and, after Ok, writes the
 * edited name to the whole selection. The dialog gets its editor control from one shared factory,
 * which has to be set before the dialog is built. EditChordSymbols reads the name in a short first
 * command, hands a copy to the dialog and opens a second command for writing once the dialog was
 * accepted. Inside the dialog the buttons call the control through its interface, and the control
 * reports a new active item back so that the four style toggles follow it.
 */
#include "editor/document/chorditemeditor.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editing/commandframe.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "model/chord.h"
#include "model/itemtypes.h"
#include "model/score.h"
#include "model/undo.h"
#include "platform/base/exception.h"
#include "scorewindow/window.h"
#include "platform/base/formattext.h"
#include "playback/dialogs/dialogservices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr const char* Section = "ChordEditor";

// A function-local static is built on first use, so the factory can be set from another file's
// static initialiser without depending on initialisation order.
TQVChordItemEditorFactory& Factory() {
    static TQVChordItemEditorFactory factory;
    return factory;
}

// An empty lookup result counts as untranslated, and the English text takes its place.
std::string DialogText(int number, const char* english) {
    const std::string text = LanguageString("FChordEditor", number);
    return text.empty() ? english : text;
}

} // namespace

QToolButton* ChordItemButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool toggle) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf8(caption));
    button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(toggle);
    // A click must not take the keyboard focus from the editor control, or typing would stop after
    // each button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(24, 22);
    return button;
}

namespace {

// The selected chord symbols of the command's window.
std::vector<TQVChord*> SelectedChordSymbols(TQVCommand& command) {
    std::vector<TQVChord*> chords;
    // The type test has to come before the static_cast, which checks nothing at run time. The
    // order of SelectedItems is kept, and the first entry found is the one whose name the dialog
    // shows.
    for (TQVItem* item : command.SelectedItems(Targets::Items | Targets::PageObjects))
        if (item && item->ItemType() == itChordSymbol) chords.push_back(static_cast<TQVChord*>(item));
    return chords;
}

} // namespace

// Replaces the factory for controls made from now on; existing ones are untouched. An empty
// function takes the factory away again, and HasChordItemEditor then returns false.
void SetChordItemEditorFactory(TQVChordItemEditorFactory factory) { Factory() = std::move(factory); }

bool HasChordItemEditor() { return static_cast<bool>(Factory()); }

TQVChordItemEditor* CreateChordItemEditor(QWidget* parent) {
    return Factory() ? Factory()(parent) : nullptr;
}

// --- the chord-name dialog --------------------------------------------------------------------

TFChordEditor::TFChordEditor(TQVSettingsStore* store, QWidget* parent) : QDialog(parent), FStore(store) {
    setObjectName("FChordEditor");
    setWindowTitle("Chord");
    CreateFormLanguage(this, "FChordEditor");
    CEName = CreateChordItemEditor(this);
    // When a constructor throws, the class's own destructor does not run, so no window bounds are
    // written for a dialog that was never finished.
    if (!CEName) throw EQVError("No chord-name editor");
    CEName->EditorWidget()->setObjectName("CEName");
    CEName->EditorWidget()->setMinimumSize(220, 70);

    LName = new QLabel("Name", this);
    LName->setObjectName("LName");
    SBNew = ChordItemButton(this, "SBNew", "+", "New title item", false);
    SBUp = ChordItemButton(this, "SBUp", "\u2191", "Item up", false);
    SBDown = ChordItemButton(this, "SBDown", "\u2193", "Item down", false);
    SBLeft = ChordItemButton(this, "SBLeft", "\u2190", "Item left", false);
    SBRight = ChordItemButton(this, "SBRight", "\u2192", "Item right", false);
    SBBold = ChordItemButton(this, "SBBold", "B", "Item up", true);
    SBItalic = ChordItemButton(this, "SBItalic", "I", "Item up", true);
    SBUnderline = ChordItemButton(this, "SBUnderline", "U", "Item up", true);
    SBStrikeOut = ChordItemButton(this, "SBStrikeOut", "S", "Item up", true);
    BBSave = new QPushButton("Ok", this);
    BBSave->setObjectName("BBSave");
    BBSave->setDefault(true);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");

    auto* tools = new QHBoxLayout;
    for (QToolButton* button : {SBNew, SBUp, SBDown, SBLeft, SBRight}) tools->addWidget(button);
    tools->addSpacing(8);
    for (QToolButton* button : {SBBold, SBItalic, SBUnderline, SBStrikeOut}) tools->addWidget(button);
    tools->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBSave);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LName);
    layout->addWidget(CEName->EditorWidget(), 1);
    layout->addLayout(tools);
    layout->addLayout(buttons);

    // Wraps a click handler so that an exception ends in a message and does not travel into Qt's
    // event loop. The inner lambda copies run, because the argument is gone by the time of the
    // click. OnMessage is read at the click, so a handler set after construction is the one used.
    const auto guarded = [this](const std::function<void()>& run) {
        return [this, run] {
            try {
                run();
            } catch (const std::exception& error) {
                if (OnMessage) OnMessage(windowTitle().toStdString(), error.what());
            }
        };
    };
    connect(SBNew, &QToolButton::clicked, this, guarded([this] { Editor().NewItem(); }));
    connect(SBUp, &QToolButton::clicked, this, guarded([this] { Editor().ItemUp(); }));
    connect(SBDown, &QToolButton::clicked, this, guarded([this] { Editor().ItemDown(); }));
    connect(SBLeft, &QToolButton::clicked, this, guarded([this] { Editor().ItemLeft(); }));
    connect(SBRight, &QToolButton::clicked, this, guarded([this] { Editor().ItemRight(); }));
    // One handler serves all four toggles, since SBBoldClick reads them together. Qt emits clicked
    // for user clicks but not for setChecked, so CENameActiveChanged can set the toggles without
    // coming back here.
    for (QToolButton* toggle : {SBBold, SBItalic, SBUnderline, SBStrikeOut})
        connect(toggle, &QToolButton::clicked, this, guarded([this] { SBBoldClick(); }));
    connect(BBSave, &QPushButton::clicked, this, guarded([this] { BBSaveClick(); }));
    connect(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
    Editor().SetActiveChangedHandler([this] { CENameActiveChanged(); });
    OnMessage = [](const std::string& caption, const std::string& text) {
        ShowMessageBlock(caption, text, 0, nullptr, nullptr, mbOk);
    };

    ApplyFormSkin(this, 0);
    resize(300, 170);
    // Comes after resize, so that stored bounds can override the default size of 300 x 170.
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true);
    CEName->EditorWidget()->setFocus();
}

TFChordEditor::~TFChordEditor() {
    // Runs after Ok and after Cancel alike, so the window position is kept even when the edit is
    // dropped.
    if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
}

TQVChordItemEditor& TFChordEditor::Editor() const { return *CEName; }

void TFChordEditor::SetItems(const TQVChordTokenList& items) {
    TQVChordTokenList copy = items;
    // One default token gives the control an item to type into.
    if (copy.empty()) copy.emplace_back();
    Editor().SetChordItems(copy);
    // Called directly, so the toggles are right even if the control does not report the first item
    // as a change.
    CENameActiveChanged();
}

TQVChordTokenList TFChordEditor::GetItems() const { return Editor().ChordItems(); }

void TFChordEditor::BBSaveClick() {
    const TQVChordTokenList items = GetItems();
    // An empty list and a single item without text are refused; with two or more items the texts
    // are not looked at.
    if (items.empty() || (items.size() == 1 && items[0].Text.empty())) {
        if (OnMessage)
            OnMessage(DialogText(0, "Chord"),
                      FormatText(DialogText(1, "The field \"%s\" is empty."), {LName->text().toStdString()}));
        return;
    }
    accept();
}

void TFChordEditor::SBBoldClick() {
    if (Editor().ActiveItem() < 0) return;
    // The whole style is rebuilt from the toggles, not just the bit that was clicked: bold and
    // underline down give 1 | 4 = 5.
    Editor().SetActiveItemStyle(static_cast<uint8_t>((SBBold->isChecked() ? 1 : 0) | (SBItalic->isChecked() ? 2 : 0) |
                                                     (SBUnderline->isChecked() ? 4 : 0) |
                                                     (SBStrikeOut->isChecked() ? 8 : 0)));
}

// The reverse of SBBoldClick: a style of 6 checks italic and underline and clears the other two.
// Without an active item the toggles stay as they are.
void TFChordEditor::CENameActiveChanged() {
    if (Editor().ActiveItem() < 0) return;
    const uint8_t style = Editor().ActiveItemStyle();
    SBBold->setChecked(style & 1);
    SBItalic->setChecked(style & 2);
    SBUnderline->setChecked(style & 4);
    SBStrikeOut->setChecked(style & 8);
}

// --- the action -------------------------------------------------------------------------------

bool EditChordSymbols(TFFileEditor& form, const std::function<int(TFChordEditor& dialog)>& exec) {
    TQVScore* score = form.QVScore.get();
    if (!score || !Factory()) return false;
    // Tested before the dialog opens, so the user does not type a name that could not be stored.
    if (form.Host().IsDocumentProtected(form)) {
        std::string text = LanguageString("FProgramModule", 38);
        if (text.empty()) text = "The document is protected against changes.";
        form.Host().ShowMessage(form.ErrorCaption(), text, 0, mbOk);
        return false;
    }
    // Declared outside the block, so the copied name outlives the first command, which ends before
    // the modal dialog runs.
    TQVChordTokenList name;
    {
        // Only looks: a command that changes nothing leaves no undo step.
        TQVCommand look(*score, UndoKind::ItemProperties);
        if (look.Refused()) return false;
        const std::vector<TQVChord*> chords = SelectedChordSymbols(look);
        if (chords.empty()) return false;
        name = chords.front()->Segments;
    }
    TFChordEditor dialog(form.Host().SettingsStore(), form.QVWindow);
    dialog.OnMessage = [&form](const std::string& caption, const std::string& text) {
        form.Host().ShowMessage(caption, text, 0, mbOk);
    };
    dialog.SetItems(name);
    const int result = exec ? exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    TQVChordTokenList edited = dialog.GetItems();

    TQVCommand command(*score, UndoKind::ItemProperties);
    if (command.Refused()) return false;
    bool changed = false;
    // The selection is collected again, so no item pointer is held across the modal dialog.
    for (TQVChord* chord : SelectedChordSymbols(command)) {
        // Saving comes before the assignment, while the symbol still has its old name for the undo
        // step.
        command.Save(chord);
        chord->Segments = edited;
        // Set for each symbol written, without comparing names: Ok on an unedited name also
        // returns true.
        changed = true;
    }
    command.End();
    return changed;
}

} // namespace qv
