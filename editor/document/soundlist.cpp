// The sound list window and the form's edits of the score's sound list.
#include "editor/document/soundlist.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/sound.h"
#include "platform/base/streams.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>

#include <filesystem>

namespace qv {

namespace {

// At most one window is registered: the constructor sets this, and closeEvent clears it ahead of
// the deletion that follows.
QPointer<TFChooseSound> OpenChooser;

constexpr int ClientWidth = 214;
constexpr int ClientHeight = 136;

// The texts of the window when no language file gives them.
const char* const DefaultTexts[] = {
    "Sound files (*.wav *.mp3 *.wma);;WAVE files (*.wav);;MP3 files (*.mp3);;All files (*)",
    "Remove sound",
    "Remove the sound %s from the score?",
};

// Every sound item of the score's pieces.
template <class TBody> void ForEachSoundItem(TQVScore& score, TBody&& body) {
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        TQVPiece* piece = score.GetPiece(p);
        for (int c = 0; piece && c < piece->GetColumnCount(); ++c) {
            TQVColumn* column = piece->GetColumn(c);
            for (int i = 0; column && i < column->GetItemCount(); ++i)
                if (auto* sound = dynamic_cast<TQVSound*>(column->GetItem(i)); sound && sound->ItemType() == itSound)
                    body(*sound);
        }
    }
}

} // namespace

// --- the window ----------------------------------------------------------------------------------

TFChooseSound* TFChooseSound::Instance() { return OpenChooser.data(); }

TFChooseSound::TFChooseSound(TFFileEditor* editor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FEditor(editor) {
    setObjectName(QStringLiteral("FChooseSound"));
    setWindowTitle(QStringLiteral("Sound list"));
    // The window frees itself after close, so code that may run later goes through Instance or a
    // QPointer instead of keeping the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xD2, 0xD8, 0xEE));
    setPalette(colours);
    resize(ClientWidth, ClientHeight);
    PLeft = new QWidget(this);
    PLeft->setObjectName(QStringLiteral("PLeft"));
    PLeft->setGeometry(0, 0, 25, ClientHeight);
    PLeft->installEventFilter(this);
    auto button = [this](const char* name, const char* face, const char* hint, int top) {
        auto* b = new TECCharButton(PLeft);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(0, top, 25, 26);
        b->SetFlat(true);
        b->SetCaption(face);
        b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    CBPlus = button("CBPlus", "+", "Add sound", 5);
    CBMinus = button("CBMinus", "-", "Remove sound", 32);
    CBPlus->OnClick = [this](TECCharButton&) { CBPlusClick(); };
    CBMinus->OnClick = [this](TECCharButton&) { CBMinusClick(); };
    LBSounds = new QListWidget(this);
    LBSounds->setObjectName(QStringLiteral("LBSounds"));
    LBSounds->setGeometry(28, 1, 182, 130);
    LBSounds->setUniformItemSizes(true);
    QObject::connect(LBSounds, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { EntryClicked(item); });
    CreateFormLanguage(this, "FChooseSound")->Loaded();
    Skin = ApplyFormSkin(this, 2);
    Fill();
    // Registered last, so a constructor that throws leaves no half-built window behind Instance.
    OpenChooser = this;
}

TFChooseSound::~TFChooseSound() {
    // Deletion can come after a successor was registered, when one document's list replaces
    // another's; the comparison keeps the successor registered.
    if (OpenChooser == this) OpenChooser = nullptr;
}

std::string TFChooseSound::Text(int number) const {
    // The number must be 0, 1 or 2, as it indexes DefaultTexts directly: the file filter, the
    // question's caption and the question.
    std::string text = LanguageString("FChooseSound", number);
    return text.empty() ? DefaultTexts[number] : text;
}

void TFChooseSound::Fill() {
    LBSounds->clear();
    if (!FEditor || !FEditor->QVScore) return;
    // One row per entry, in list order. The row number is therefore the index into Sounds that
    // OnChoose, SelectIndex and CBMinusClick work with, so the rows must not be sorted or
    // filtered.
    for (const TQVSoundEntry& entry : FEditor->QVScore->Sounds()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Name), LBSounds);
        item->setSizeHint(QSize(0, 13));
    }
}

int TFChooseSound::SelectedIndex() const { return LBSounds->currentItem() ? LBSounds->currentRow() : -1; }

void TFChooseSound::SelectIndex(int index) {
    if (index >= 0 && index < LBSounds->count())
        LBSounds->setCurrentRow(index);
    else
        LBSounds->setCurrentItem(nullptr);
}

void TFChooseSound::SetPlaced(bool value) {
    FPlaced = value;
    FPlacedAt = pos();
}

void TFChooseSound::EntryClicked(QListWidgetItem* item) {
    const int index = LBSounds->row(item);
    // Qt calls this from a signal, and an exception must not pass through its event loop, so it
    // ends in a message here.
    try {
        if (OnChoose) OnChoose(index);
    } catch (const std::exception& e) {
        ShowMessageBlock("Quavertone", e.what(), 0, mbOk);
    }
    if (Popup) close();
}

void TFChooseSound::CBPlusClick() {
    if (!FEditor) return;
    // The file dialog takes the activation, so the drop-down closes (and is
    // deleted) while it is open: the chosen file goes to the editor, which
    // outlives the window, and the list only while the window is still there.
    TFFileEditor* editor = FEditor;
    QPointer<TFChooseSound> self = this;
    const std::string filter = Text(0);
    editor->Guarded([&] {
        const std::string file = editor->AskSoundFile(filter);
        // The order of the tests matters: the entry is added to the score even when the window has
        // gone, and only the row is left out. The back() below is the entry AddSoundEntry has just
        // appended, which keeps rows and indexes equal.
        if (file.empty() || !editor->AddSoundEntry(file) || !self) return;
        auto* item = new QListWidgetItem(QString::fromStdString(editor->QVScore->Sounds().back().Name), self->LBSounds);
        item->setSizeHint(QSize(0, 13));
    });
}

void TFChooseSound::CBMinusClick() {
    const int index = SelectedIndex();
    if (!FEditor || index < 0) return;
    FEditor->Guarded([&] {
        std::string question = Text(2);
        // Only the first %s is replaced, and a translation without one is shown as it is. For an
        // entry called bell the default text reads: Remove the sound bell from the score?
        if (const size_t at = question.find("%s"); at != std::string::npos)
            question.replace(at, 2, LBSounds->item(index)->text().toStdString());
        if (FEditor->Host().ShowMessage(Text(1), question, 1, mbYes | mbNo) != mrYes) return;
        if (FEditor->RemoveSoundEntry(index)) delete LBSounds->takeItem(index);
    });
}

void TFChooseSound::EndPopup() {
    // A second call does nothing. Once Popup is cleared, losing the activation or choosing an
    // entry no longer closes the window.
    if (!Popup) return;
    Popup = false;
    // The look of an ordinary tool window; a skin that fails is left out.
    try {
        delete Skin;
        Skin = nullptr;
        Skin = ApplyFormSkin(this, 4);
    } catch (...) {
        Skin = nullptr;
    }
}

bool TFChooseSound::event(QEvent* event) {
    // Only the drop-down state closes on losing the activation. The visibility test keeps a window
    // already hidden by close from being closed again.
    if (event->type() == QEvent::WindowDeactivate && Popup && isVisible()) {
        close();
        return true;
    }
    return QWidget::event(event);
}

void TFChooseSound::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QRect r = frameGeometry();
    ShowHelperTopics({"Sounds"}, false, r.left(), r.top(), r.width(), r.height());
}

void TFChooseSound::closeEvent(QCloseEvent* event) {
    // Cleared here already, as the deletion comes later: a call to Instance in between must not
    // return a closing window.
    if (OpenChooser == this) OpenChooser = nullptr;
    event->accept();
    if (FEditor) FEditor->Host().UpdateHelperTopics();
}

void TFChooseSound::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFChooseSound::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves before SetPlaced are the placing itself; the first different position afterwards turns
    // the drop-down into a lasting tool window.
    if (FPlaced && pos() != FPlacedAt) EndPopup();
}

// The window has no frame: a drag on the left panel moves it.
bool TFChooseSound::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PLeft) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        FDragging = true;
        // The grip point relative to the window's corner. Pressed at 310,220 with the window at
        // 300,200 it is 10,20; a move to 350,260 then puts the window at 340,240.
        FDragOffset = mouse->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (!FDragging) return false;
        move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - FDragOffset);
        return true;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        return false;
    default: return false;
    }
}

// --- the score's sound list ---------------------------------------------------------------------

bool TFFileEditor::AddSoundEntry(const std::string& fileName) {
    // An unknown extension or a missing score ends the call before the file is opened. The entry
    // joins the list only once it is loaded, so an exception from the reading leaves the list as
    // it was.
    const int kind = SoundKindOf(fileName, true);
    if (kind < 0 || !QVScore) return false;
    TQVFileStream file(fileName, TQVFileMode::OpenRead);
    auto data = std::make_unique<TQVSoundData>();
    data->LoadFromFile(file);
    data->SetFormat(static_cast<uint8_t>(kind));
    // The name is the file name without folder and last extension: drum.loop.wav becomes
    // drum.loop. The entry takes over the data.
    QVScore->Sounds().push_back({std::filesystem::path(fileName).stem().string(), std::move(data)});
    QVScoreChanged(QVScore.get());
    return true;
}

bool TFFileEditor::RemoveSoundEntry(int index) {
    if (!QVScore) return false;
    TQVSoundList& sounds = QVScore->Sounds();
    if (index < 0 || index >= static_cast<int>(sounds.size())) return false;
    bool used = false;
    // One item with this number is enough to refuse, since it would otherwise point at whatever
    // entry moves into the gap.
    ForEachSoundItem(*QVScore, [&](TQVSound& sound) { used = used || sound.SoundNumber() == index; });
    if (used) {
        FHost.ShowMessage(ErrorCaption(),
                          "The sound " + sounds[index].Name + " is placed in the score and cannot be removed.", 0,
                          mbOk);
        return false;
    }
    sounds.erase(sounds.begin() + index);
    // The items after it keep playing their own entry.
    ForEachSoundItem(*QVScore, [&](TQVSound& sound) {
        // With entry 2 erased, numbers 3 and 4 become 2 and 3, while 0 and 1 stay. Number 2 itself
        // does not occur here, as the check above refused that case.
        if (sound.SoundNumber() > index)
            sound.Data().SetI16(SoundItemRec::SoundNumber, static_cast<int16_t>(sound.SoundNumber() - 1));
    });
    // If the chosen entry itself is gone, no choice is left. When it only moved, its number drops
    // by one and the captions stay right, so the controls are not touched.
    if (FSoundIndex == index)
        SoundChosen(-1);
    else if (FSoundIndex > index)
        --FSoundIndex;
    QVScoreChanged(QVScore.get());
    return true;
}

} // namespace qv
