// The sound commands of the document form: adding, replacing and deleting
// the clips of sound items through the sound lane, inserting an entry of
// the score's sound list from the split button and its sound list window,
// the sound buttons and volume track that follow the lane, and the floating
// "Sound editor" window's controls.
#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/soundlane.h"
#include "editor/document/soundlist.h"
#include "model/score.h"
#include "model/sound.h"
#include "platform/base/streams.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

constexpr int ConfirmCaption = 37;
constexpr int ConfirmDelete = 87;
constexpr int AddFilter = 88;
// The replace command's filter: formats it refuses (".snd", ".au") are
// offered all the same, as the form's audio dialog always did.
constexpr const char* AudioFilter =
    "Sound files (*.wav *.snd *.au *.mp3);;MP3 files (*.mp3);;WAVE files (*.wav *.snd *.au);;All files (*)";
constexpr const char* DefaultAddFilter =
    "Sound files (*.wav *.mp3 *.wma);;WAVE files (*.wav);;MP3 files (*.mp3);;All files (*)";

// Where the sound dialogs remember the folder of the last sound chosen.
constexpr const char* SoundFolderSection = "FFileEditor";
constexpr const char* SoundFolderName = "SoundFolder";

// The list button starts at 80, so its 128 pixels end at 208, exactly where the volume track
// begins; a change to one has to move the other.
constexpr int ListButtonWidth = 128;
constexpr int VolumeLeft = 208;

} // namespace

// --- the floating window ---------------------------------------------------------------------------

TFSound::TFSound(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner)
    : TQVLaneHostForm(editor, TQVLaneKind::lkSounds, store, owner) {
    PButtons->setObjectName(QStringLiteral("PSound"));
    if (editor) editor->AddSoundControls(PButtons, Controls);
}

// --- controls --------------------------------------------------------------------------------------

void TFFileEditor::AddSoundControls(QWidget* panel, TSoundControls& controls) {
    auto make = [&](const char* name, const char* hint, const char* face, int x) {
        auto* button = new TECCharButton(panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, 0, 16, 16);
        button->SetFlat(true);
        button->SetCaption(face);
        button->setToolTip(QString::fromLatin1(hint));
        return button;
    };
    // The handler arrives by reference but is copied into OnClick, because the button calls it
    // long after this function has returned. Guarded wraps the run, not the registration.
    auto click = [this](TECCharButton* button, const std::function<void()>& handler) {
        button->OnClick = [this, handler](TECCharButton&) { Guarded(handler); };
    };
    controls.CBAddSound = make("CBAddSound", "Add sound", "+", 0);
    controls.CBEditSound = make("CBEditSound", "Edit sound", "E", 16);
    controls.CBDeleteSound = make("CBDeleteSound", "Delete sound", "-", 32);
    controls.CBEditSound->setEnabled(false);
    controls.CBDeleteSound->setEnabled(false);
    TECCharButton* zoomIn = MakeLaneButton(panel, "CBZoomIn", "Zoom In");
    TECCharButton* zoomOut = MakeLaneButton(panel, "CBZoomOut", "Zoom Out");
    zoomIn->move(48, 0);
    zoomOut->move(64, 0);
    // The sound lane shares the zoom kind of the event lane.
    click(zoomIn, [this] { ZoomIn(3); });
    click(zoomOut, [this] { ZoomOut(3); });
    click(controls.CBAddSound, [this] { CBAddSoundClick(); });
    click(controls.CBEditSound, [this] { CBEditSoundClick(); });
    click(controls.CBDeleteSound, [this] { CBDeleteSoundClick(); });

    TECCharButton* list = make("CBSoundList", "Sound list of document", "", 80);
    list->resize(ListButtonWidth, 16);
    list->SetDropWidth(16);
    list->SetGroupIndex(1);
    list->SetAllowAllUp(true);
    // The score must exist before any controls are made, since its list is read here. A strip
    // built after an entry was chosen, such as a floating window's, shows that entry at once; with
    // -1 or an index past the end the caption stays empty.
    const std::vector<TQVSoundEntry>& sounds = QVScore->Sounds();
    if (FSoundIndex >= 0 && FSoundIndex < static_cast<int>(sounds.size())) {
        list->SetCaption(sounds[FSoundIndex].Name);
        list->SetDown(true);
    }
    // One button does two jobs: OnClick inserts the chosen entry at the cursor, and OnButtonClick
    // opens the window where the entry is chosen.
    click(list, [this] { CBSoundListClick(); });
    list->OnButtonClick = [this](TECCharButton& sender) { Guarded([&] { CBSoundListButtonClick(&sender); }); };
    controls.CBSoundList = list;

    auto* volume = new TECImageTrack(panel);
    volume->setObjectName(QStringLiteral("ITSoundVolume"));
    volume->setToolTip(QStringLiteral("Volume"));
    ApplyStandardTrackLook(*volume);
    volume->SetStyle(TImageTrackStyle::itsTrack);
    volume->SetMax(100);
    volume->SetPosition(99);
    volume->SetButtonWidth(12);
    volume->SetButtonHeight(18);
    volume->SetLeftOffset(6);
    volume->SetRightOffset(6);
    volume->setGeometry(VolumeLeft, 0, 58, 18);
    volume->hide();
    // Connected after SetPosition(99) above, so setting the starting value does not run
    // ITSoundVolumeChange as if the user had moved the track.
    volume->OnChange = [this](TECImageTrack& sender) { Guarded([&] { ITSoundVolumeChange(sender); }); };
    controls.ITSoundVolume = volume;
    // The panel may be shown already: its new buttons are shown with it.
    for (TECCharButton* button : panel->findChildren<TECCharButton*>(QString(), Qt::FindDirectChildrenOnly))
        button->show();
    panel->resize(VolumeLeft + 58, 18);
}

// Runs the body for the form's strip and for one floating strip, hence at most twice. Callers must
// cope with zero runs too, when neither strip has been made.
void TFFileEditor::ForEachSoundControls(const std::function<void(TSoundControls&)>& body) {
    if (SoundControls.CBAddSound) body(SoundControls);
    // The first sound lane's floating window.
    for (TQVSoundEditor* lane : SoundLanes()) {
        if (auto* host = dynamic_cast<TFSound*>(LaneHost(lane))) body(host->Controls);
        break;
    }
}

std::vector<TQVSoundEditor*> TFFileEditor::SoundLanes() const {
    std::vector<TQVSoundEditor*> lanes;
    for (QObject* lane : OpenLanes)
        if (auto* sounds = dynamic_cast<TQVSoundEditor*>(lane)) lanes.push_back(sounds);
    return lanes;
}

void TFFileEditor::AttachSoundLane(TQVSoundEditor* lane) {
    if (!lane) return;
    // The form's strip is built once, with the first sound lane, and serves the later ones. The
    // flag is set before the building, so a build that throws is not tried again.
    if (!SoundControlsMade) {
        SoundControlsMade = true;
        AddSoundControls(PSound, SoundControls);
    }
    // The lane's insert, enter and delete requests run the same handlers as the strip's buttons.
    // The sender is ignored, so a request from one lane acts on every open sound lane the command
    // applies to.
    lane->OnInsertClick = [this](TQVLane*) { Guarded([&] { CBAddSoundClick(); }); };
    lane->OnEnterClick = [this](TQVLane*) { Guarded([&] { CBEditSoundClick(); }); };
    lane->OnDeleteClick = [this](TQVLane*) { Guarded([&] { CBDeleteSoundClick(); }); };
    lane->OnMouseUp = [this](TQVSoundEditor*, bool doubleClick) { Guarded([&] { SoundLaneMouseUp(doubleClick); }); };
    lane->OnSelectChanged = [this](TQVLane* sender) { UpdateSoundButtons(static_cast<TQVSoundEditor*>(sender)); };
    lane->SetScore(QVScore.get());
    lane->SyncToCursor();
    UpdateSoundButtons(lane);
}

// A null lane is allowed: it disables both buttons and hides the track. The buttons follow the
// selection, while the track follows CurrentSound, so the two are tested apart.
void TFFileEditor::UpdateSoundButtons(TQVSoundEditor* lane) {
    const bool selected = lane && lane->HasSelection();
    TQVSound* sound = lane ? lane->CurrentSound() : nullptr;
    ForEachSoundControls([&](TSoundControls& controls) {
        controls.CBEditSound->setEnabled(selected);
        controls.CBDeleteSound->setEnabled(selected);
        if (sound) controls.ITSoundVolume->SetPosition(sound->Volume());
        controls.ITSoundVolume->setVisible(sound != nullptr);
    });
}

// --- files -----------------------------------------------------------------------------------------

int TFFileEditor::SoundKindOf(const std::string& fileName, bool allowWma) {
    // The result becomes the stored format: 0 for .wav, 1 for .mp3, -1 for a refusal. With
    // allowWma, .wma shares 1, so loop.wma gives 1 when added and -1 when it is meant to replace a
    // clip.
    const std::string extension = LowerExtension(fileName);
    if (extension == ".wav") return 0;
    if (extension == ".mp3" || (allowWma && extension == ".wma")) return 1;
    return -1;
}

std::string TFFileEditor::SoundFolder() const {
    // The folder the last sound came from while it is there, else the
    // user's music folder, the documents folder or the home folder.
    const auto usable = [](const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); };
    TQVSettingsStore* store = FHost.SettingsStore();
    // A missing store counts as no remembered folder, and usable also rejects one that has since
    // been removed, so the search moves on. The home folder at the end is returned without that
    // test.
    const QString last = store ? QString::fromStdString(store->ReadRegString(SoundFolderSection, SoundFolderName, "")) : QString();
    if (usable(last)) return last.toStdString();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (usable(music)) return music.toStdString();
    const QString documents = QString::fromStdString(GetMyDocumentsPath());
    if (usable(documents)) return documents.toStdString();
    return QDir::homePath().toStdString();
}

std::string TFFileEditor::AskSoundFile(const std::string& filter) {
    // ChooseSoundFile, when set, replaces the dialog entirely, and its answer does not change the
    // remembered folder.
    if (ChooseSoundFile) return ChooseSoundFile(filter);
    const QString file =
        QFileDialog::getOpenFileName(FHost.DialogParent(), QString(), QString::fromStdString(SoundFolder()),
                                     QString::fromStdString(filter), nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled dialog gives an empty name: the remembered folder stays, and the callers take
    // the empty result as no choice.
    if (!file.isEmpty())
        if (TQVSettingsStore* store = FHost.SettingsStore())
            store->WriteRegString(SoundFolderSection, SoundFolderName, QFileInfo(file).absolutePath().toStdString());
    return file.toStdString();
}

// --- the commands ----------------------------------------------------------------------------------

void TFFileEditor::CBAddSoundClick() {
    // With several sound lanes open the file is asked for once per lane; a cancelled or refused
    // file skips that lane only.
    for (TQVSoundEditor* lane : SoundLanes()) {
        std::string filter = Message(AddFilter);
        const std::string file = AskSoundFile(filter.empty() ? DefaultAddFilter : filter);
        const int kind = SoundKindOf(file, true);
        if (file.empty() || kind < 0) continue;
        TQVFileStream stream(file, TQVFileMode::OpenRead);
        // The clip comes from the stream, so 0xFFFF is passed where CBSoundListClick passes the
        // index of a list entry and no stream.
        TQVEditing(*QVScore).InsertSound(static_cast<uint8_t>(kind), lane->CursorTick(), 0, &stream, 0xFFFF);
        lane->Rebuild();
        UpdateSoundButtons(lane);
    }
}

void TFFileEditor::CBEditSoundClick() {
    for (TQVSoundEditor* lane : SoundLanes()) {
        // Tested before the dialog, so the user is not asked for a file that no item would take.
        if (!lane->HasSelection()) continue;
        const std::string file = AskSoundFile(AudioFilter);
        // Here .wma is refused, and so are the .snd and .au files the filter offers: the kind is
        // -1 and the selected item keeps its clip.
        const int kind = SoundKindOf(file, false);
        if (file.empty() || kind < 0) continue;
        TQVFileStream stream(file, TQVFileMode::OpenRead);
        lane->SetSelectedClip(static_cast<uint8_t>(kind), stream);
        UpdateSoundButtons(lane);
    }
}

void TFFileEditor::CBDeleteSoundClick() {
    for (TQVSoundEditor* lane : SoundLanes()) {
        if (!lane->HasSelection()) continue;
        if (FHost.ShowMessage(Message(ConfirmCaption), SaveText(ConfirmDelete, FileName), 1, mbYes | mbNo) != mrYes)
            continue;
        lane->DeleteSelectedSounds();
        UpdateSoundButtons(lane);
    }
}

void TFFileEditor::CBSoundListClick() {
    const TQVSoundList& sounds = QVScore->Sounds();
    if (FSoundIndex < 0 || FSoundIndex >= static_cast<int>(sounds.size())) return;
    // The item takes its entry's format.
    const TQVSoundData* data = sounds[FSoundIndex].Data.get();
    // An entry without data gets 0, the same value SoundKindOf gives for .wav.
    const uint8_t format = data ? data->Format() : 0;
    for (TQVSoundEditor* lane : SoundLanes()) {
        // No stream is passed: the item refers to the list entry by number, which RemoveSoundEntry
        // lowers when an earlier entry goes.
        TQVEditing(*QVScore).InsertSound(format, lane->CursorTick(), 0, nullptr, static_cast<uint16_t>(FSoundIndex));
        lane->Rebuild();
        UpdateSoundButtons(lane);
    }
}

void TFFileEditor::CBSoundListButtonClick(QWidget* button) {
    TFChooseSound* chooser = TFChooseSound::Instance();
    // The window lists one document: another document's closes first.
    if (chooser && chooser->Editor() != this) {
        // The window deletes itself on closing, so the pointer is dropped at once and a new window
        // is made below.
        chooser->close();
        chooser = nullptr;
    }
    if (!chooser) chooser = new TFChooseSound(this, PClient);
    if (!button) button = SoundControls.CBSoundList;
    if (button) PlacePopupForm(button, chooser);
    // Selecting by program does not emit itemClicked, so this marks the present entry without
    // running OnChoose.
    chooser->SelectIndex(FSoundIndex);
    chooser->OnChoose = [this](int index) { SoundChosen(index); };
    chooser->show();
    chooser->activateWindow();
    // Comes after show, so that the moves made while placing the window are not taken for a drag
    // by the user; only later moves end its drop-down state.
    chooser->SetPlaced(true);
}

void TFFileEditor::SoundChosen(int index) {
    // Stored unchecked: an index outside the list, such as the -1 from RemoveSoundEntry, clears
    // the captions, and CBSoundListClick tests the range again before using it. Choosing inserts
    // nothing; that waits for a click on the list button.
    FSoundIndex = index;
    const TQVSoundList& sounds = QVScore->Sounds();
    const bool valid = index >= 0 && index < static_cast<int>(sounds.size());
    ForEachSoundControls([&](TSoundControls& controls) {
        controls.CBSoundList->SetCaption(valid ? sounds[index].Name : std::string());
        controls.CBSoundList->SetDown(true);
    });
}

void TFFileEditor::SoundLaneMouseUp(bool doubleClick) {
    if (doubleClick) CBEditSoundClick();
}

} // namespace qv
