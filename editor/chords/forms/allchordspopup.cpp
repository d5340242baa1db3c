/*
 * Lays out one button per library chord under group labels and handles clicks on them.
 * BuildButtons makes the content widget afresh and fills two parallel lists, buttons and
 * descriptions, through which ButtonDescription maps a clicked button back to its chord. The
 * descriptions belong to the library, so the lists hold only until its entries change; the import
 * and the chord list are therefore followed by a new build. ChordClick moves the chord to the
 * front, closes the popup and only then hands the chord to OnChordChosen. Busy is set while a
 * dialog opened from the side buttons runs.
 */
#include "editor/chords/forms/allchordspopup.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/forms/chordlist.h"

#include <QLabel>
#include <QScrollArea>

#include <algorithm>

namespace qv {

namespace {

// Each step is one pixel more than the button's size, which leaves a one-pixel gap between
// neighbours.
constexpr int ButtonWidth = 57;
constexpr int ButtonHeight = 18;
constexpr int ColumnStep = 58;
constexpr int RowStep = 19;
constexpr int LabelHeight = 16;
constexpr int LeftPanelWidth = 20;
constexpr int DesignHeight = 68;
constexpr TQVColor ChordBorderColor = 4210754;

// Used both for sorting and for finding where a group begins. The two must agree, or groups that
// differ only in case would be split.
QString GroupKey(const std::string& group) { return QString::fromStdString(group).toCaseFolded(); }

TECCharButton* SideButton(QWidget* parent, const char* name, const char* caption, const char* hint, int y) {
    auto* button = new TECCharButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetFlat(true);
    button->setToolTip(QString::fromUtf8(hint));
    button->setGeometry(1, y, LeftPanelWidth - 2, LeftPanelWidth - 2);
    return button;
}

} // namespace

TFAllChords::TFAllChords(TQVChordLibrary& library, TQVSettingsStore* store, QWidget* caller)
    : TQVChordPopup(caller), FLibrary(library), FStore(store) {
    setObjectName("FAllChords");
    setWindowTitle("Chords");
    OnMessage = DefaultChordMessage();
    PLeft = new QWidget(this);
    PLeft->setObjectName("PLeft");
    CBPlus = SideButton(PLeft, "CBPlus", "+", "Add chord", 2);
    CBMinus = SideButton(PLeft, "CBMinus", "\u2212", "Remove chord", 2 + LeftPanelWidth);
    CBPlus->OnClick = [this](TECCharButton&) { CBPlusClick(); };
    CBMinus->OnClick = [this](TECCharButton&) { CBMinusClick(); };
    SBChords = new QScrollArea(this);
    SBChords->setObjectName("SBChords");
    SBChords->setFrameShape(QFrame::NoFrame);
    SBChords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SBChords->setWidgetResizable(false);
    CreateFormLanguage(this, "FAllChords")->Loaded();
    ApplyFormSkin(this, 2);
    // Comes after the side panel and the scroll area are made, because it sets the geometry of
    // both.
    BuildButtons();
}

// Gives nullptr for a button that is not of the current build.
TQVChordDescription* TFAllChords::ButtonDescription(const TECCharButton* button) const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i] == button) return FDescriptions[i];
    return nullptr;
}

void TFAllChords::BuildButtons() {
    // Built anew each time: nothing of an earlier build is reused.
    FButtons.clear();
    FDescriptions.clear();
    FLabels.clear();
    // Deleting the content widget deletes its child buttons and labels, which is why the lists are
    // emptied first. A chord button's own click handler must not lead here, since it would delete
    // its sender; the side buttons sit in PLeft and survive.
    delete SBChords->takeWidget();
    FContent = new QWidget;
    FContent->setObjectName("PChordButtons");

    std::vector<TQVChordDescription*> chords;
    for (const TQVChordDescriptionPtr& entry : FLibrary.Entries()) {
        // An entry whose file is missing or damaged stays unloaded, still gets its button and is
        // tried again at the next build.
        if (!entry->Loaded) {
            try {
                entry->LoadByName(FLibrary.Folders());
            } catch (...) {
                // A damaged file leaves the entry as it is.
            }
        }
        chords.push_back(entry.get());
    }
    // Sorts pointers, not the library itself. Being stable, it keeps the library order, newest
    // first, within each group.
    std::stable_sort(chords.begin(), chords.end(), [](const TQVChordDescription* a, const TQVChordDescription* b) {
        return GroupKey(a->Group) < GroupKey(b->Group);
    });

    FColumns = chords.size() > 39 ? 8 : 5;
    const int width = chords.size() > 39 ? 500 : 326;
    const int areaWidth = width - LeftPanelWidth;
    int top = 0;
    int column = 0;
    QString group;
    for (size_t i = 0; i < chords.size(); ++i) {
        TQVChordDescription& chord = *chords[i];
        const QString key = GroupKey(chord.Group);
        // The first chord opens a group even when its group name is empty. Such a group sorts
        // first and gets no label, but the label's height is still left free above it. A later
        // group first steps past the last button row (19) and then past its own label (16).
        if (i == 0 || key != group) {
            if (i > 0) top += RowStep;
            top += LabelHeight;
            column = 0;
            if (key != group) {
                // The label shows the group as the first chord in it spells it.
                auto* label = new QLabel(QString::fromStdString(chord.Group), FContent);
                label->setObjectName(QStringLiteral("LGroup%1").arg(FLabels.size()));
                QFont bold = label->font();
                bold.setBold(true);
                label->setFont(bold);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
                label->setPalette(palette);
                label->setGeometry(8, top - LabelHeight, areaWidth, LabelHeight);
                FLabels.push_back(label);
            }
            group = key;
        } else if (column == FColumns) {
            column = 0;
            top += RowStep;
        }
        auto* button = new TECCharButton(FContent);
        button->setObjectName(QStringLiteral("CBChord%1").arg(i));
        button->SetCaption(chord.ChordDisplayName());
        button->SetFlat(true);
        button->SetBlackBorder(true);
        button->SetBorderColor(ChordBorderColor);
        button->setToolTip(QString::fromStdString(chord.Description));
        button->setGeometry(column * ColumnStep, top, ButtonWidth, ButtonHeight);
        button->OnClick = [this](TECCharButton& sender) { ChordClick(sender); };
        FButtons.push_back(button);
        FDescriptions.push_back(&chord);
        ++column;
    }
    const int offset = chords.empty() ? 0 : top + RowStep;
    // With one group of three chords top is 16 and offset 35, so the popup keeps the design height
    // of 68. A second row makes offset 54 and the height 82. An empty library has offset 0 and
    // also gets 68.
    const int height = offset > 40 ? offset + 28 : DesignHeight;
    FContent->resize(FColumns * ColumnStep, offset);
    SBChords->setWidget(FContent);
    setFixedSize(width, height);
    PLeft->setGeometry(0, 0, LeftPanelWidth, height);
    SBChords->setGeometry(LeftPanelWidth, 0, areaWidth, height);
}

void TFAllChords::ChordClick(TECCharButton& button) {
    TQVChordDescription* chosen = ButtonDescription(&button);
    if (!chosen) return;
    try {
        std::vector<TQVChordDescriptionPtr>& entries = FLibrary.Entries();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [chosen](const TQVChordDescriptionPtr& entry) { return entry.get() == chosen; });
        if (it == entries.end()) return;
        // Moves the chosen entry to the front and shifts those before it back by one: A, B, C with
        // C chosen becomes C, A, B. Only the owning pointers move, so chosen stays valid.
        std::rotate(entries.begin(), it, it + 1);
        LibraryEntriesChanged(FLibrary, OnMessage);
        // Copied before close(), so that the call after it does not read the member of a popup
        // that has been closed.
        const auto chordChosen = OnChordChosen;
        close();
        if (chordChosen) chordChosen(*chosen);
    } catch (const std::exception& error) {
        if (OnMessage) OnMessage(windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

void TFAllChords::TakeActivationBack() {
    // After a dialog it opened, the popup takes the activation back, so that
    // a click elsewhere closes it as before.
    if (!isVisible()) return;
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void TFAllChords::CBPlusClick() {
    Busy = true;
    try {
        // Without an import hook nothing is taken and the buttons stay as they are.
        const bool taken = OnImport && OnImport();
        // Cleared here and in the handler, so that a failed import does not leave the popup marked
        // as busy.
        Busy = false;
        if (taken) BuildButtons();
        TakeActivationBack();
    } catch (const std::exception& error) {
        Busy = false;
        if (OnMessage) OnMessage(windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

void TFAllChords::CBMinusClick() {
    Busy = true;
    try {
        {
            // The inner block destroys the dialog before Busy is cleared and the buttons are
            // rebuilt.
            TFChordList list(FLibrary, FStore, this);
            list.OnMessage = OnMessage;
            list.OnImport = OnImport;
            if (OnExecList) OnExecList(list);
            else list.exec();
        }
        Busy = false;
        // Runs whatever the dialog's outcome: it may have removed or reordered entries, and the
        // old buttons could point to descriptions that are gone.
        BuildButtons();
        TakeActivationBack();
    } catch (const std::exception& error) {
        Busy = false;
        if (OnMessage) OnMessage(windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

} // namespace qv
