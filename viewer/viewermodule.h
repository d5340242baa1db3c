// The viewer's main form TFViewerModule: the element tree of the book on the
// left, with the track list of the shown score below it; on the right one
// pane for the selected element (score window, picture, movie, PDF, HTML
// page, a Word document named only) and the bottom row with the list's show
// and hide buttons, the settings button, the transport panel's slot and the
// maker's link. Playback, the transport panel and the settings dialog hang
// on the form through the members marked "playback" (viewerplayback.cpp and
// the files beside it).
#pragma once

#include "controls/settings/settingsstore.h"
#include "viewer/book.h"

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QToolButton;
class QTreeView;

namespace qv {

class TECFormLanguage;
class TECLanguage;
class TECPropertyNode;
class TECPropertyView;
class TFViewerPlaying;
class TQVOutputRoute;
class TQVViewerRoute;
class TQVDocumentPlayback;
class TQVObject;
class TQVPlaybackModule;
class TQVAudioHost;
class TQVScore;
class TQVViewerBrowser;
class TQVWindow;

// The element kinds of a book, as stored in each element.
enum TBookKind : uint8_t {
    bkFolder = 0,
    bkScore = 1,
    bkPicture = 2,
    bkSound = 3,
    bkMovie = 4,
    bkWord = 5,
    bkPdf = 6,
    bkHtml = 7,
};

// The system media player as the viewer uses it for sounds and movies; the
// form makes one through TQVViewerStart::MakeMedia (tests give a fake).
class TQVViewerMedia {
public:
    virtual ~TQVViewerMedia() = default;
    // The file played next (set when the element is shown, opened on Play).
    virtual void SetFileName(const QString& fileName) = 0;
    virtual QString FileName() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool Playing() const = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // To the start and to the end.
    virtual void Previous() = 0;
    virtual void Next() = 0;
    // The movie's own display size (empty for a sound, and until the movie
    // has loaded), and where it shows inside the movie panel: a movie shows
    // only while it is open and its size is known.
    virtual QSize DisplaySize() const = 0;
    virtual void SetDisplayRect(const QRect& rect) = 0;
    // The length and the position of the open file in milliseconds (0 while
    // not known).
    virtual qint64 Duration() const { return 0; }
    virtual qint64 Position() const { return 0; }
    // Why the open file does not play; empty when nothing failed.
    virtual QString ErrorText() const { return {}; }
    // The file has really begun to play: its length is known or its
    // position moved (a player that cannot tell says true).
    virtual bool Started() const { return true; }
    // Why nothing can be heard: the media library has no sound output (no
    // device); empty when it has one.
    virtual QString NoOutputText() const { return {}; }
    // The player's own changes, on the main thread: it started, stopped (at
    // the end of the file too) or failed; the movie's size became known.
    std::function<void()> OnStateChanged;
    std::function<void()> OnDisplaySizeChanged;
};

// The player of the platform: QMediaPlayer with a QVideoWidget inside
// `moviePanel`. A file whose position stands still for `stallMilliseconds`
// while it plays (a damaged file the player takes for one that plays)
// fails, as does one the player cannot read; a failed file is read afresh
// when played again.
constexpr int MediaStallMilliseconds = 5000;
std::unique_ptr<TQVViewerMedia> MakeQtViewerMedia(QWidget* moviePanel,
                                                  int stallMilliseconds = MediaStallMilliseconds);

// What the form is started with.
struct TQVViewerStart {
    // The folder of the program with a trailing '/': the book, its files,
    // the fonts and the language files.
    std::string ProgramFolder;
    // The settings file (QuavertonePagora.ini in the user's configuration folder).
    std::string SettingsFile;
    // The language file's path without ".CODE.lrf"; empty: the program
    // folder plus "QuavertonePagora".
    std::string LanguageBase;
    // The system's interface languages (QLocale::uiLanguages) when no
    // language is stored.
    QStringList UILanguages;
    // Makes the media player; empty: the platform's.
    std::function<std::unique_ptr<TQVViewerMedia>(QWidget* moviePanel)> MakeMedia;
    // The program's message box (caption, text); empty: ShowMessageBlock
    // with the Ok button (tests record the messages).
    std::function<void(const std::string& caption, const std::string& text)> Message;
    // The web pane is made (tests of the other panes leave it out: the
    // browser engine is a process of its own).
    bool WebPane = true;
    // Whether the program runs as root, where the browser engine refuses to
    // start its sandbox and ends the program; empty: asked of the system.
    std::optional<bool> RunsAsRoot;
};

class TFViewerModule : public QWidget {
public:
    explicit TFViewerModule(const TQVViewerStart& start, QWidget* parent = nullptr);
    ~TFViewerModule() override;

    // The settings file "QuavertonePagora.ini" in the user's configuration folder.
    static std::string SettingsFileName();

    // --- the form's state ---
    std::string ProgramFolder;
    std::string BookFileName;
    TQVSettingsStore& Settings() { return *FSettings; }
    TECLanguage* LMain = nullptr;
    TECFormLanguage* FLProgramModule = nullptr;
    // The language code applied at start ("ENU" ...).
    std::string LanguageCode;

    // --- controls ---
    QWidget* PLeft = nullptr;
    QTreeView* TVElements = nullptr;
    QStandardItemModel* Elements = nullptr;
    QSplitter* SLeft = nullptr;     // between the list and the pane
    QSplitter* SBottom = nullptr;   // between the tree and the track list
    TECPropertyView* PVTracks = nullptr;
    QWidget* PClient = nullptr;
    QWidget* PPanes = nullptr;
    TQVWindow* CMWindow = nullptr;
    std::unique_ptr<TQVScore> QVScore;
    QScrollArea* PImage = nullptr;
    QLabel* IImage = nullptr;
    QWidget* PMovie = nullptr;
    QPdfView* PPdf = nullptr;
    QPdfDocument* PdfDocument = nullptr;
    QWidget* PWord = nullptr;
    QLabel* LWord = nullptr;
    QToolButton* CBOpenWord = nullptr;
    // Why an element shows nothing (a file missing, refused or unreadable).
    QLabel* LMessage = nullptr;
    TQVViewerBrowser* WBBrowser = nullptr;
    std::unique_ptr<TQVViewerMedia> MPMediaPlayer;
    QWidget* PTools = nullptr;
    QWidget* PLeftHide = nullptr;
    QToolButton* SBShowBrowser = nullptr;
    QToolButton* SBHideBrowser = nullptr;
    QToolButton* CBSettings = nullptr;
    // The transport panel's client panel goes here (between PLeftHide and PLink).
    QWidget* PPlayingSlot = nullptr;
    QWidget* PLink = nullptr;
    QToolButton* CBMusicSoftware = nullptr;

    // --- the book ---
    // Clears the tree and reads the book file into it; selects the first
    // node without showing it (TVElementsChange shows it).
    void LoadBook(const std::string& fileName);
    // The selected element's record, nil without a selection.
    std::optional<TBookElement> SelectedElement() const;
    // A link of a page to a file of the book: an entry's file (a score, a
    // picture, a sound, a movie, a document) selects that entry; a file that
    // is no entry's and no page is not opened, and the form says so; true
    // for both (the page stays). False for a page, which the pane shows.
    bool FollowBookLink(const QUrl& url);
    // The full path of an element's file (kinds 1 to 6) inside the program
    // folder; empty when it leads out of it or does not exist.
    QString ElementPath(const TBookElement& element) const;
    // The index of the icon of a file's type in the tree's icons (by its
    // extension, cached); -1 when the name tells no type.
    int ElementStateIcon(const std::string& path);
    // The icon a node shows: a folder's, its file's type or, when that is
    // not known, its kind's; a document crossed out when its file cannot be
    // shown (missing, outside the book).
    QIcon ElementIcon(const QStandardItem& item) const;
    void ClearElements();
    void ShowElement();
    // The Word pane's Open: the document goes to the desktop's opener, and
    // the viewer says so when no program opens it.
    void CBOpenWordClick();
    void UpdateActions();
    void TVElementsChanging();
    void TVElementsChange();
    void SBHideBrowserClick();
    void SBShowBrowserClick();
    void SLeftMoved();
    void SaveBrowserState();
    // The shown pane (tests): one of CMWindow, PImage, PMovie, PPdf, PWord,
    // WBBrowser, LMessage; nil none.
    QWidget* VisiblePane() const;
    // The message the pane shows instead of the element; empty when it shows it.
    QString ElementMessage() const;

    // --- the track list ---
    void QVScoreAddItem(TQVObject* item, TQVObject* owner);
    void QVScoreItemChanged(TQVObject* item, TQVObject* owner);
    // An object of the score goes: its row and the rows below it go with it.
    void QVScoreDeleteItem(const TQVObject* item, const TQVObject* owner);
    void FreeTrackRow(TECPropertyNode* row);
    void PVTracksChangeData(TECPropertyNode* node, int column);
    void PVTracksSelectCell(TECPropertyNode* node);
    void PVTracksMuteAll();
    void PVTracksEditButtonClick(TECPropertyNode* node, int column);
    void VolumeBalanceDone(int value);
    void CMWindowActiveChanged(TQVObject* object);
    void ClearTrackRows();
    // The rows as when they were added, once the score has read their objects.
    void RefreshTrackRows();
    TECPropertyNode* TrackRow(const TQVObject* object, bool secondStaff) const;
    bool IsSecondTrackRow(const TECPropertyNode* row) const;
    std::string TrackCaption(TQVObject* object, bool secondStaff) const;
    void FillTrackValues(TECPropertyNode& row, TQVObject* object, bool secondStaff);
    bool MuteAllNext = true;
    bool TrackGuard = false;

    // --- playback (viewerplayback.cpp and the files beside it) ---
    QAction* APlay = nullptr;
    QAction* AStop = nullptr;
    QAction* APrev = nullptr;
    QAction* ANext = nullptr;
    QAction* ARepeat = nullptr;
    TFViewerPlaying* Playing = nullptr;
    std::unique_ptr<TQVPlaybackModule> PlaybackModule;
    // The audio device the SoundFont devices play on (the sound output's host).
    std::unique_ptr<TQVAudioHost> AudioHost;
    std::unique_ptr<TQVDocumentPlayback> ScorePlayback;
    int32_t OutputDevice = 0;
    std::atomic<bool> StopRequested{false};
    bool OpenBusy = false;
    QRect MovieRect;
    // The failure of the open sound or movie was said.
    bool MediaFailureShown = false;
    // That sounds and movies play without sound was said (once, until a
    // later start finds an output).
    bool MediaNoOutputShown = false;
    // The file played last has not begun to play yet: whether it plays
    // without sound is said once it has (a file that fails says only that).
    bool MediaNoOutputPending = false;
    // Says once that the media plays without sound, when it does.
    void ShowMediaNoOutput();
    uint8_t FirstNote = 33, OtherNote = 33;
    uint8_t FirstVelocity = 127, OtherVelocity = 100;
    uint8_t FirstChannel = 9, OtherChannel = 9;
    uint8_t FirstTembr = 33, OtherTembr = 33;
    uint8_t MetrDuration = 1;

    void APlayExecute();
    void AStopExecute();
    void APrevExecute();
    void ANextExecute();
    void ARepeatExecute();
    void OpenPlayDevice();
    void ClosePlayDevice();
    void SetOutputDevice(int index);
    void SetMetrDuration(uint8_t value);
    void SetFirstNote(uint8_t value);
    void SetOtherNote(uint8_t value);
    void SetFirstVelocity(uint8_t value);
    void SetOtherVelocity(uint8_t value);
    void SetFirstChannel(uint8_t value);
    void SetOtherChannel(uint8_t value);
    void SetFirstTembr(uint8_t value);
    void SetOtherTembr(uint8_t value);
    void ApplyMetronomeSettings();
    void CBSettingsClick();
    // Start-up: the transport panel into PPlayingSlot, the metronome
    // settings and the output device read.
    void CreatePlaying();
    // Start-up after the book: the devices and the playback module.
    void CreatePlayback();
    // Shut-down before the score goes.
    void DestroyPlayback();
    // The transport panel for the shown kind (its playing controls for
    // scores, the panel for scores, sounds and movies; hidden with no kind, -1).
    void ShowTransport(int kind);
    // A score element was loaded into the window.
    void ScoreShown();
    // Whether the score window or the media player plays.
    bool ScorePlaying() const;
    bool MediaPlaying() const;
    void TFileEditorTimer();
    void PMovieResize();
    // The sound or movie started, stopped (at its end too) or failed: the
    // transport and its time follow, a failure is said once.
    void MediaStateChanged();
    // The position and length of the sound or movie in the transport panel.
    void ShowMediaTime();
    // While a sound or movie plays, its time in the panel moves on.
    QTimer* TMedia = nullptr;
    void CMWindowChoosePage();

    // --- playback: the score window's events, the route and the timer ---
    // The score window's play events (its play thread) and its end of
    // playback (handed to the timer through StopRequested).
    void CMWindowPlayShort(uint8_t status, uint8_t data1, uint8_t data2, int device, int instrument);
    void CMWindowPlayLong(const uint8_t* data, int length, int device, int instrument);
    void CMWindowStopPlay();
    // The end of score playback on the main thread: the transport stopped
    // (the cursor stays), the views repainted, the play device closed.
    void FinishScorePlayback();
    // The destination of the play device's messages: nil the playback
    // module's own play devices (tests give a fake). Kept across CreatePlayback.
    void SetPlayRoute(TQVOutputRoute* route);
    // The 10 ms timer of the end of playback and the play position.
    QTimer* TFileEditor = nullptr;
    // The route the play device's messages take (the transport panel owns it).
    TQVViewerRoute* PlayRoute = nullptr;

    // Key presses of the score window: navigation keys pass, Space plays or
    // stops, everything else is swallowed (tests call it directly).
    bool FilterWindowKey(QKeyEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    void RestoreBounds();
    void ApplyInterfaceLanguage();
    void CreateTrackList();
    // Each loads the element's file into its pane and returns what went
    // wrong (empty when it is shown).
    std::string LoadElement(const TBookElement& element);
    std::string ShowScore(const QString& path);
    std::string ShowPicture(const QString& path);
    std::string ShowPdf(const QString& path);
    std::string ShowWord(const QString& path);
    std::string ShowHtml(const std::string& fileName);
    std::string FileFailure(const std::string& fileName, int state, bool page) const;
    // The form's numbered language text, `fallback` when the file has none,
    // with its "%s" filled in.
    std::string Text(int index, const char* fallback,
                     std::initializer_list<std::string> arguments = {}) const;
    void SaveBounds();
    void ReportError(const std::exception& error);
    void Message(const std::string& caption, const std::string& text);

    std::unique_ptr<TQVSettingsStore> FSettings;
    std::map<std::string, int> FExtensionIcons;
    std::function<std::unique_ptr<TQVViewerMedia>(QWidget*)> FMakeMedia;
    std::function<void(const std::string&, const std::string&)> FMessage;
    std::vector<QIcon> FIcons;
    bool FDestroying = false;
    // The shown element could not be loaded: its message shows, nothing plays.
    bool FElementFailed = false;
    // The web pane was not made because the program runs as root.
    bool FWebPaneRefusedAsRoot = false;
    bool FSelectingQuietly = false;
    bool FBoundsSaved = false;
    // Where the window's frame starts and the size of its inside while it
    // is neither maximised nor minimised (what "Bounds" stores).
    QRect FNormalPlace;
    // The window had its maximised size while shown (a maximised state
    // the platform merely reports, with no size of its own, does not count).
    bool FShownMaximised = false;
    // Un-maximised, the window waits until the window manager has given it
    // a place (a while without moves and sizes) and then takes its normal
    // place again; the places on the way are not the normal place.
    bool FRestoringPlace = false;
    QTimer* FPlaceTimer = nullptr;
    void RestartPlaceTimer();
    void RestoreNormalPlace();
    bool FPlaceApplied = false;
    bool FFrameFitted = false;
    std::unordered_map<const TQVObject*, TECPropertyNode*> FTrackRows;
    std::unordered_map<const TQVObject*, TECPropertyNode*> FSecondRows;
    TECPropertyNode* FValueNode = nullptr;
    QPointer<QWidget> FValuePopup;
    bool FSelectingTrack = false;
    int FValueColumn = 0;
};

// The icons of the element tree.
enum class TViewerIcon { Folder, Document, Score, Missing };
QIcon ViewerIcon(TViewerIcon which);
// The icon of a file's type, by its extension alone (a score's own, else
// the desktop theme's, else a plain document); null when the extension
// tells no type.
QIcon FileTypeIcon(const QString& fileName);

// A stored "Bounds" value read over `current`: left, top and width each up
// to its comma (kept when not a number), the height the rest; a left edge
// below minus the width or a top edge below minus the height becomes 0.
QRect ReadViewerBounds(const std::string& value, const QRect& current);

// The window's normal place at start: the stored one (frame left and top,
// inside width and height) moved and cut to lie on the screen's free area;
// at a first start its size centred there.
QRect PlaceViewerWindow(const QRect& stored, bool firstStart, const QRect& available);

// The form of the running program (nil before it is made and after it goes).
TFViewerModule* ViewerModule();

} // namespace qv
