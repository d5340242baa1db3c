// The viewer's main form: start-up and shut-down, the element tree, the
// panes and the list's show and hide buttons.
#include "viewer/viewermodule.h"

#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/messageblock.h"
#include "editor/chords/chordtokens.h"
#include "model/readmessages.h"
#include "model/routines.h"
#include "model/score.h"
#include "platform/base/formattext.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"
#include "viewer/bookpaths.h"
#include "viewer/viewerbrowser.h"

#include <sys/stat.h>

#include <functional>

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QDir>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfView>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace qv {

namespace {

TFViewerModule* GViewerModule = nullptr;

constexpr const char* kFormSection = "FProgramModule";
constexpr int kDefaultBrowserWidth = 250;
// The window's normal size at a first start (it opens maximised).
constexpr int kFirstWidth = 1024;
constexpr int kFirstHeight = 720;
// How long the window manager may go without moving or sizing an
// un-maximised window before the window takes its normal place again.
constexpr int kPlaceSettleMs = 150;
constexpr int kLeftWidth = 265;
constexpr int kTracksHeight = 252;

// Numbered texts of the form's language record.
enum TViewerText : int {
    vtBookMissing = 2,    // "%s": the book file
    vtBookUnreadable = 3, // the book file, the reason
    vtBookCutShort = 5,   // the book file
    vtBookCaption = 8,
    vtFileMissing = 16, // the element's file
    vtFileRefused = 17, // the path as the book gives it
    vtNoFile = 18,
    vtPictureUnreadable = 19, // the file, the reason
    vtPictureTooLarge = 20,   // the file, width, height, the limit in MiB
    vtPdfUnreadable = 21,     // the file, the reason
    vtPdfNotPdf = 22,
    vtPdfPassword = 23,
    vtPdfProtection = 24,
    vtWebPaneRoot = 25,
    vtWebPaneNone = 26,
    vtPageRefused = 27, // the address as the book gives it
    vtWarningCaption = 4,
    vtWordRefused = 28, // the file
    vtNoOpener = 29,    // the file
    vtFileIsFolder = 30, // the folder
    vtLinkOutside = 31,  // the address
    vtLinkNoEntry = 32,  // the file
    vtFileSpecial = 33,  // the file, what it is
    vtLinkMissing = 34,  // the file
};

// How long the desktop's opener may take to fail: later it ran a program.
constexpr qint64 kOpenerGrace = 10000;

QColor FormColor() { return QColor(0xD2, 0xD8, 0xEE); } // $EED8D2

std::string ToStd(const QString& text) { return text.toStdString(); }

QString LowerSuffix(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// An icon drawn at 16 and 32 pixels on a clear ground; draw paints one size
// (its painter smooths edges).
QIcon DrawnIcon(const std::function<void(QPainter&, int)>& draw) {
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A sheet of music: the icon of scores, whose type the desktop does not know.
QIcon ScoreIcon() {
    return DrawnIcon([](QPainter& p, int size) {
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(90, 95, 110), 1));
        p.setBrush(QColor(252, 252, 246));
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        p.setPen(QPen(QColor(120, 130, 150), 0.8));
        for (int line = 0; line < 5; ++line) p.drawLine(QPointF(4, 3.5 + 2 * line), QPointF(12, 3.5 + 2 * line));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 45, 60));
        p.drawEllipse(QPointF(7, 11.5), 1.8, 1.3);
        p.fillRect(QRectF(8.3, 6, 0.9, 5.5), QColor(40, 45, 60));
    });
}

// A document crossed out in red: the file of the entry cannot be shown.
QIcon MissingFileIcon(const QIcon& document) {
    return DrawnIcon([&](QPainter& p, int size) {
        p.setOpacity(0.55);
        document.paint(&p, QRect(0, 0, size, size));
        p.setOpacity(1);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(255, 255, 255), 4.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.5, 8.5), QPointF(14, 14));
        p.drawLine(QPointF(14, 8.5), QPointF(8.5, 14));
        p.setPen(QPen(QColor(200, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.5, 8.5), QPointF(14, 14));
        p.drawLine(QPointF(14, 8.5), QPointF(8.5, 14));
    });
}

} // namespace

QIcon ViewerIcon(TViewerIcon which) {
    static QFileIconProvider provider;
    switch (which) {
    case TViewerIcon::Folder:
        return provider.icon(QAbstractFileIconProvider::Folder);
    case TViewerIcon::Document:
        return provider.icon(QAbstractFileIconProvider::File);
    case TViewerIcon::Score:
        return ScoreIcon();
    case TViewerIcon::Missing:
        return MissingFileIcon(provider.icon(QAbstractFileIconProvider::File));
    }
    return {};
}

QIcon FileTypeIcon(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty()) return {};
    if (suffix == QLatin1String("sfd")) return ViewerIcon(TViewerIcon::Score);
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(QFileInfo(fileName).fileName(), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return {};
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? ViewerIcon(TViewerIcon::Document) : icon;
}

TFViewerModule* ViewerModule() { return GViewerModule; }

QRect PlaceViewerWindow(const QRect& stored, bool firstStart, const QRect& available) {
    if (available.isEmpty()) return stored;
    QRect place = stored;
    if (firstStart) place.moveCenter(available.center());
    place.setWidth(std::clamp(place.width(), 1, available.width()));
    place.setHeight(std::clamp(place.height(), 1, available.height()));
    place.moveLeft(std::clamp(place.left(), available.left(), available.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), available.top(), available.bottom() + 1 - place.height()));
    return place;
}

QRect ReadViewerBounds(const std::string& value, const QRect& current) {
    if (value.empty()) return current;
    std::string text = value;
    int left = ExtractIntToken(',', text, current.left());
    int top = ExtractIntToken(',', text, current.top());
    const int width = ExtractIntToken(',', text, current.width());
    const int height = StrToIntDefault(text, current.height());
    if (left < -width) left = 0;
    if (top < -height) top = 0;
    return QRect(left, top, width, height);
}

std::string TFViewerModule::SettingsFileName() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (config + QStringLiteral("/Quavertone/QuavertonePagora/QuavertonePagora.ini")).toStdString();
}

// --- start-up and shut-down ------------------------------------------------------------------

TFViewerModule::TFViewerModule(const TQVViewerStart& start, QWidget* parent) : QWidget(parent) {
    GViewerModule = this;
    setObjectName(QStringLiteral("FProgramModule"));
    setWindowTitle(QStringLiteral("Book"));
    ProgramFolder = start.ProgramFolder;
    if (!ProgramFolder.empty() && ProgramFolder.back() != '/') ProgramFolder += '/';
    BookFileName = ProgramFolder + "book.xml";
    FSettings = std::make_unique<TQVSettingsStore>(start.SettingsFile.empty() ? SettingsFileName() : start.SettingsFile);
    FMakeMedia = start.MakeMedia;
    FMessage = start.Message;
    const std::string languageBase = start.LanguageBase.empty() ? ProgramFolder + "QuavertonePagora" : start.LanguageBase;
    LMain = new TECLanguage(this, languageBase);
    FLProgramModule = CreateFormLanguage(this, kFormSection);
    // Chord symbols are named as the editor names them (root, kind and
    // bass): the scores made from now on ask the chords subsystem.
    InstallChordTokens();

    CreateControls();
    CreateActions();
    // As root the browser engine would end the program at once: the viewer
    // goes without its web pane and says so where a page would show.
    FWebPaneRefusedAsRoot = start.WebPane && WebEngineRefusesToStart(start.RunsAsRoot.value_or(RunsAsRoot()));
    if (start.WebPane && !FWebPaneRefusedAsRoot) {
        WBBrowser = Named(new TQVViewerBrowser(QString::fromStdString(ProgramFolder), PPanes), "WBBrowser");
        static_cast<QGridLayout*>(PPanes->layout())->addWidget(WBBrowser, 0, 0);
        WBBrowser->hide();
        WBBrowser->lower();
        WBBrowser->OnLinkRefused = [this](const QUrl& url) {
            Message(Text(vtWarningCaption, "Warning"),
                    Text(vtLinkOutside, "The link leads to %s, outside the book: the viewer does not open it.",
                         {url.toDisplayString().toStdString()}));
        };
        WBBrowser->OnLinkInBook = [this](const QUrl& url) { return FollowBookLink(url); };
    }
    MPMediaPlayer = FMakeMedia ? FMakeMedia(PMovie) : MakeQtViewerMedia(PMovie);
    CreateTrackList();
    RestoreBounds();
    CreatePlaying();
    try {
        LanguageCode = StartInterfaceLanguage(Settings().ReadRegString("Tools", "Language", ""), start.UILanguages);
        LMain->ApplyLanguage(LanguageCode);
    } catch (...) {
    }
    FLProgramModule->Loaded();
    try {
        LoadBook(BookFileName);
        TVElementsChange();
        UpdateActions();
    } catch (const std::exception& e) {
        ReportError(e);
    }
    try {
        CreatePlayback();
    } catch (...) {
    }
}

TFViewerModule::~TFViewerModule() {
    FDestroying = true;
    // An opener still running says nothing more.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        QObject::disconnect(process, nullptr, this, nullptr);
    try {
        AStopExecute();
        if (!FBoundsSaved) SaveBounds();
        DestroyPlayback();
    } catch (...) {
    }
    // The window leaves the score before the score goes.
    delete CMWindow;
    CMWindow = nullptr;
    ClearElements();
    MPMediaPlayer.reset();
    if (GViewerModule == this) GViewerModule = nullptr;
}

void TFViewerModule::closeEvent(QCloseEvent* event) {
    try {
        AStopExecute();
        SaveBounds();
        FBoundsSaved = true;
    } catch (const std::exception& e) {
        ReportError(e);
    }
    event->accept();
}

void TFViewerModule::SaveBounds() {
    const QRect r = FNormalPlace;
    Settings().WriteRegString(kFormSection, "Bounds",
                              std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                                  std::to_string(r.width()) + "," + std::to_string(r.height()));
    const char* state = isMaximized() ? "wsMaximized" : isMinimized() ? "wsMinimized" : "wsNormal";
    Settings().WriteRegString(kFormSection, "WindowState", state);
}

// "Bounds" holds where the window's frame starts (left, top) and the size of
// its inside, as move() and resize() take them: the window manager puts the
// frame there, so its title bar never lies above the screen.
void TFViewerModule::RestoreBounds() {
    const std::string stored = Settings().ReadRegString(kFormSection, "Bounds", "");
    const QRect wanted = ReadViewerBounds(stored, QRect(0, 0, kFirstWidth, kFirstHeight));
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    FNormalPlace = PlaceViewerWindow(wanted, stored.empty(), available);
    move(FNormalPlace.topLeft());
    resize(FNormalPlace.size());
    const std::string state = Settings().ReadRegString(kFormSection, "WindowState", "wsMaximized");
    if (state == "wsMaximized") setWindowState(Qt::WindowMaximized);
    else if (state == "wsMinimized") setWindowState(Qt::WindowMinimized);
    else setWindowState(Qt::WindowNoState);
}

void TFViewerModule::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The web pane's engine makes the window anew before it first shows,
    // and the new one starts in no state and where the inside was asked
    // for: the state and the frame's place are given to it again.
    if (QWindow* window = windowHandle(); window && !event->spontaneous() && !FPlaceApplied) {
        FPlaceApplied = true;
        if (window->windowStates() != windowState()) window->setWindowStates(windowState());
        if (windowState() == Qt::WindowNoState) window->setFramePosition(FNormalPlace.topLeft());
    }
}

void TFViewerModule::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if (!before.testFlag(Qt::WindowMaximized) || windowState().testFlag(Qt::WindowMaximized)) return;
    // Un-maximised after the window had its maximised size: the window
    // manager gives back the size the window was mapped with, which is the
    // screen's when the window opened maximised. Once it has done so, the
    // window takes its normal place itself; until then the sizes it goes
    // through are not the normal place.
    const bool shownMaximised = FShownMaximised;
    FShownMaximised = false;
    if (!shownMaximised || !isVisible() || windowState() != Qt::WindowNoState) return;
    FRestoringPlace = true;
    RestartPlaceTimer();
}

void TFViewerModule::RestartPlaceTimer() {
    if (!FPlaceTimer) {
        FPlaceTimer = new QTimer(this);
        FPlaceTimer->setSingleShot(true);
        FPlaceTimer->setInterval(kPlaceSettleMs);
        connect(FPlaceTimer, &QTimer::timeout, this, [this] { RestoreNormalPlace(); });
    }
    FPlaceTimer->start();
}

void TFViewerModule::RestoreNormalPlace() {
    if (!FRestoringPlace) return;
    FRestoringPlace = false;
    if (windowState() != Qt::WindowNoState || QRect(pos(), size()) == FNormalPlace) return;
    const QRect place = FNormalPlace;
    resize(place.size());
    if (QWindow* window = windowHandle()) window->setFramePosition(place.topLeft());
    else move(place.topLeft());
}

bool TFViewerModule::event(QEvent* event) {
    const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (placed && isVisible() && windowState().testFlag(Qt::WindowMaximized) && event->type() == QEvent::Resize)
        FShownMaximised = true;
    // The window manager is still placing the un-maximised window: the
    // normal place waits until it has done.
    if (placed && FRestoringPlace) RestartPlaceTimer();
    if (placed && isVisible() && windowState() == Qt::WindowNoState && !FRestoringPlace) {
        // Once the window manager has framed the window, the whole frame is
        // kept on the screen's free area too (the stored place knew only
        // the inside's size).
        const QRect frame = frameGeometry();
        if (!FFrameFitted && frame != geometry()) {
            FFrameFitted = true;
            const QScreen* screen = this->screen();
            const QRect fitted = screen ? PlaceViewerWindow(frame, false, screen->availableGeometry()) : frame;
            if (fitted != frame) {
                resize(size() - (frame.size() - fitted.size()));
                move(fitted.topLeft());
            }
        }
        // The place the window has when it is neither maximised nor
        // minimised, kept for the next start.
        FNormalPlace = QRect(pos(), size());
    }
    return QWidget::event(event);
}

void TFViewerModule::Message(const std::string& caption, const std::string& text) {
    if (FMessage) FMessage(caption, text);
    else ShowMessageBlock(caption, text, 0, mbOk);
}

void TFViewerModule::ReportError(const std::exception& error) {
    Message(windowTitle().toStdString(), error.what());
}

// --- controls ----------------------------------------------------------------------------------

void TFViewerModule::CreateControls() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, FormColor());
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SLeft = Named(new QSplitter(Qt::Horizontal, this), "SLeft");
    SLeft->setHandleWidth(6);
    SLeft->setChildrenCollapsible(true);
    layout->addWidget(SLeft);

    PLeft = Named(new QWidget(SLeft), "PLeft");
    auto* leftLayout = new QVBoxLayout(PLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    SBottom = Named(new QSplitter(Qt::Vertical, PLeft), "SBottom");
    leftLayout->addWidget(SBottom);
    TVElements = Named(new QTreeView(SBottom), "TVElements");
    Elements = new QStandardItemModel(this);
    TVElements->setModel(Elements);
    TVElements->setHeaderHidden(true);
    TVElements->setIndentation(19);
    TVElements->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVElements->setSelectionMode(QAbstractItemView::SingleSelection);
    TVElements->setDragEnabled(false);
    TVElements->setDragDropMode(QAbstractItemView::NoDragDrop);
    PVTracks = Named(new TECPropertyView(SBottom), "PVTracks");
    SBottom->setStretchFactor(0, 1);
    SBottom->setStretchFactor(1, 0);
    SBottom->setSizes({400, kTracksHeight});

    PClient = Named(new QWidget(SLeft), "PClient");
    // The pane never goes under the list: the splitter keeps it this wide.
    PClient->setMinimumWidth(240);
    auto* clientLayout = new QVBoxLayout(PClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    PPanes = Named(new QWidget(PClient), "PPanes");
    auto* panes = new QGridLayout(PPanes);
    panes->setContentsMargins(0, 0, 0, 0);
    clientLayout->addWidget(PPanes, 1);

    QVScore = std::make_unique<TQVScore>();
    CMWindow = Named(new TQVWindow(PPanes), "CMWindow");
    CMWindow->SetScore(QVScore.get());
    // A reader's view: pages drawn as they print (no service symbols, no
    // empty measures after the music, no insert state in the status bar);
    // a click moves the cursor, a drag moves the page.
    CMWindow->Style = TQVWindowStyle::wsView;
    CMWindow->Rule().SetVisible(false);
    CMWindow->SetButtonsOffset(102);
    CMWindow->installEventFilter(this);
    panes->addWidget(CMWindow, 0, 0);

    PImage = Named(new QScrollArea(PPanes), "PImage");
    PImage->setAlignment(Qt::AlignCenter);
    PImage->setFrameShape(QFrame::NoFrame);
    IImage = Named(new QLabel, "IImage");
    IImage->setAlignment(Qt::AlignCenter);
    PImage->setWidget(IImage);
    PImage->setWidgetResizable(true);
    panes->addWidget(PImage, 0, 0);

    PMovie = Named(new QWidget(PPanes), "PMovie");
    PMovie->installEventFilter(this);
    panes->addWidget(PMovie, 0, 0);

    PdfDocument = new QPdfDocument(this);
    PPdf = Named(new QPdfView(PPanes), "PPdf");
    PPdf->setDocument(PdfDocument);
    PPdf->setPageMode(QPdfView::PageMode::MultiPage);
    PPdf->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    panes->addWidget(PPdf, 0, 0);

    PWord = Named(new QWidget(PPanes), "PWord");
    auto* wordLayout = new QVBoxLayout(PWord);
    LWord = Named(new QLabel(PWord), "LWord");
    LWord->setAlignment(Qt::AlignCenter);
    LWord->setWordWrap(true);
    CBOpenWord = Named(new QToolButton(PWord), "CBOpenWord");
    CBOpenWord->setText(QStringLiteral("Open"));
    wordLayout->addStretch();
    wordLayout->addWidget(LWord);
    wordLayout->addWidget(CBOpenWord, 0, Qt::AlignHCenter);
    wordLayout->addStretch();
    connect(CBOpenWord, &QToolButton::clicked, this, [this] {
        try {
            CBOpenWordClick();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    });
    panes->addWidget(PWord, 0, 0);

    LMessage = Named(new QLabel(PPanes), "LMessage");
    LMessage->setAlignment(Qt::AlignCenter);
    LMessage->setWordWrap(true);
    LMessage->setTextFormat(Qt::PlainText);
    LMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LMessage->setContentsMargins(24, 24, 24, 24);
    panes->addWidget(LMessage, 0, 0);

    for (QWidget* pane : {static_cast<QWidget*>(CMWindow), static_cast<QWidget*>(PImage), PMovie,
                          static_cast<QWidget*>(PPdf), PWord, static_cast<QWidget*>(LMessage)})
        pane->hide();

    PTools = Named(new QWidget(PClient), "PTools");
    PTools->setFixedHeight(25);
    clientLayout->addWidget(PTools);
    auto* tools = new QHBoxLayout(PTools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    PLeftHide = Named(new QWidget(PTools), "PLeftHide");
    auto* leftHide = new QHBoxLayout(PLeftHide);
    leftHide->setContentsMargins(0, 0, 0, 0);
    leftHide->setSpacing(0);
    auto button = [](QWidget* parent, const char* name, const QString& text, const QString& hint) {
        auto* b = Named(new QToolButton(parent), name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFixedSize(24, 24);
        return b;
    };
    SBShowBrowser = button(PLeftHide, "SBShowBrowser", QStringLiteral("\u25B6"), QStringLiteral("Show list"));
    SBHideBrowser = button(PLeftHide, "SBHideBrowser", QStringLiteral("\u25C0"), QStringLiteral("Hide list"));
    CBSettings = button(PLeftHide, "CBSettings", QStringLiteral("\u2699"), QStringLiteral("Settings"));
    leftHide->addWidget(SBShowBrowser);
    leftHide->addWidget(SBHideBrowser);
    leftHide->addWidget(CBSettings);
    tools->addWidget(PLeftHide);
    PPlayingSlot = Named(new QWidget(PTools), "PPlayingSlot");
    auto* slot = new QHBoxLayout(PPlayingSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    tools->addWidget(PPlayingSlot);
    tools->addStretch(1);
    PLink = Named(new QWidget(PTools), "PLink");
    auto* link = new QHBoxLayout(PLink);
    link->setContentsMargins(0, 0, 0, 0);
    CBMusicSoftware = Named(new QToolButton(PLink), "CBMusicSoftware");
    CBMusicSoftware->setText(QStringLiteral("Music software"));
    link->addWidget(CBMusicSoftware);
    tools->addWidget(PLink);
    // The maker's address is not known: the link stays hidden.
    PLink->hide();

    SLeft->setStretchFactor(0, 0);
    SLeft->setStretchFactor(1, 1);
    SLeft->setCollapsible(1, false);
    SLeft->setSizes({kLeftWidth, 800});

    connect(SBHideBrowser, &QToolButton::clicked, this, [this] { SBHideBrowserClick(); });
    connect(SBShowBrowser, &QToolButton::clicked, this, [this] { SBShowBrowserClick(); });
    connect(CBSettings, &QToolButton::clicked, this, [this] {
        try {
            CBSettingsClick();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    });
    connect(SLeft, &QSplitter::splitterMoved, this, [this] { SLeftMoved(); });
    // A click on the entry whose page shows brings its page back after a
    // link led elsewhere.
    connect(TVElements, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (WBBrowser && WBBrowser->isVisible() && index == TVElements->currentIndex()) WBBrowser->ShowOwnPage();
    });
    connect(TVElements->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
        if (FSelectingQuietly) return;
        // A mouse press makes the entry current before the tree highlights
        // it: the highlight moves first, so that a message the entry gives
        // stands beside the entry it is about.
        if (current.isValid() && !TVElements->selectionModel()->isSelected(current)) {
            TVElements->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            TVElements->viewport()->repaint();
        }
        try {
            TVElementsChanging();
            TVElementsChange();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    });
}

void TFViewerModule::CreateActions() {
    auto action = [this](QAction*& target, const char* name, const QString& caption) {
        target = Named(new QAction(caption, this), name);
        target->setToolTip(caption);
    };
    action(APlay, "APlay", QStringLiteral("Play"));
    action(AStop, "AStop", QStringLiteral("Stop"));
    action(APrev, "APrev", QStringLiteral("Go to beginning"));
    action(ANext, "ANext", QStringLiteral("Go to end"));
    action(ARepeat, "ARepeat", QStringLiteral("Repeat"));
    ARepeat->setCheckable(true);
    auto guard = [this](void (TFViewerModule::*method)()) {
        return [this, method] {
            try {
                (this->*method)();
            } catch (const std::exception& e) {
                ReportError(e);
            }
        };
    };
    connect(APlay, &QAction::triggered, this, guard(&TFViewerModule::APlayExecute));
    connect(AStop, &QAction::triggered, this, guard(&TFViewerModule::AStopExecute));
    connect(APrev, &QAction::triggered, this, guard(&TFViewerModule::APrevExecute));
    connect(ANext, &QAction::triggered, this, guard(&TFViewerModule::ANextExecute));
    connect(ARepeat, &QAction::triggered, this, guard(&TFViewerModule::ARepeatExecute));
    // Space plays and stops wherever the focus is: only the enabled one runs.
    for (QAction* a : {APlay, AStop}) {
        a->setShortcut(QKeySequence(Qt::Key_Space));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    for (QAction* a : {APrev, ANext, ARepeat}) addAction(a);
}

// --- the book ----------------------------------------------------------------------------------

void TFViewerModule::LoadBook(const std::string& fileName) {
    ClearElements();
    TBookHeader header;
    try {
        header = qv::LoadBook(fileName, *Elements, [this](const std::string& path) { return ElementStateIcon(path); });
    } catch (const EBookMissing&) {
        Elements->clear();
        Message(
            Text(vtBookCaption, "Book"),
            Text(vtBookMissing, "The book %s cannot be found. The viewer starts without it.", {fileName}));
        return;
    } catch (const EBookError& e) {
        Elements->clear();
        Message(Text(vtBookCaption, "Book"),
                Text(vtBookUnreadable, "The book %s cannot be read: %s. The viewer starts without it.",
                     {fileName, e.what()}));
        return;
    }
    if (header.CutShort)
        Message(Text(vtBookCaption, "Book"),
                Text(vtBookCutShort,
                     "The book %s ends before all its tags are closed: it may have been cut short. "
                     "The entries read before the end are shown.",
                     {fileName}));
    if (header.Caption) setWindowTitle(*header.Caption);
    if (header.Width) {
        // The pane keeps its room (it does not collapse): a list wider than
        // the window leaves the pane its least width.
        const QList<int> sizes = SLeft->sizes();
        const int total = std::max(sizes.value(0) + sizes.value(1), width());
        const int list = std::clamp(*header.Width, 0, std::max(0, total - PClient->minimumWidth()));
        SLeft->setSizes({list, std::max(1, total - list)});
    }
    // The icons of the nodes.
    std::vector<QStandardItem*> pending{Elements->invisibleRootItem()};
    while (!pending.empty()) {
        QStandardItem* item = pending.back();
        pending.pop_back();
        for (int i = 0; i < item->rowCount(); ++i) pending.push_back(item->child(i));
        if (item != Elements->invisibleRootItem()) item->setIcon(ElementIcon(*item));
    }
    // Selected without being shown: the caller shows it once.
    if (Elements->rowCount() > 0) {
        FSelectingQuietly = true;
        TVElements->setCurrentIndex(Elements->index(0, 0));
        FSelectingQuietly = false;
    }
}

int TFViewerModule::ElementStateIcon(const std::string& path) {
    // Only a name with an extension tells its type: a file without one
    // (and an entry without a file) shows the icon of its entry's kind.
    const QString extension = LowerSuffix(path);
    if (extension.isEmpty()) return -1;
    const std::string key = extension.toStdString();
    if (const auto found = FExtensionIcons.find(key); found != FExtensionIcons.end()) return found->second;
    try {
        // By the name alone: the file is never opened here (a pipe would
        // never answer), and a missing file gets the icon of its type too.
        const QIcon icon = FileTypeIcon(QString::fromStdString(path));
        if (icon.isNull()) return -1;
        FIcons.push_back(icon);
        const int index = int(FIcons.size()) - 1;
        FExtensionIcons[key] = index;
        return index;
    } catch (...) {
        return -1;
    }
}

QIcon TFViewerModule::ElementIcon(const QStandardItem& item) const {
    const TBookElement element = BookElementOf(&item);
    const int index = item.data(BookStateIconRole).toInt();
    const QIcon typeIcon = index >= 0 && index < int(FIcons.size()) ? FIcons[size_t(index)] : QIcon();
    const bool named = !QString::fromStdString(element.FileName).trimmed().isEmpty();
    if (element.Kind == bkFolder || element.Kind > bkHtml) {
        if (!named) return ViewerIcon(TViewerIcon::Folder);
        return typeIcon.isNull() ? ViewerIcon(TViewerIcon::Document) : typeIcon;
    }
    // An entry whose file cannot be shown (missing, outside the book, a
    // folder) says so at once.
    TBookFileState state = TBookFileState::Missing;
    const QString folder = QString::fromStdString(ProgramFolder);
    const bool found = element.Kind == bkHtml ? BookHtmlUrl(folder, element.FileName, &state).isValid()
                                              : !BookFilePath(folder, element.FileName, &state).isEmpty();
    if (!found) return ViewerIcon(TViewerIcon::Missing);
    return typeIcon.isNull() ? ViewerIcon(TViewerIcon::Document) : typeIcon;
}

void TFViewerModule::ClearElements() {
    if (Elements) Elements->clear();
}

std::optional<TBookElement> TFViewerModule::SelectedElement() const {
    const QModelIndex index = TVElements ? TVElements->currentIndex() : QModelIndex();
    if (!index.isValid()) return std::nullopt;
    return BookElementOf(Elements->itemFromIndex(index));
}

QString TFViewerModule::ElementPath(const TBookElement& element) const {
    if (element.Kind < bkScore || element.Kind > bkPdf) return {};
    return BookFilePath(QString::fromStdString(ProgramFolder), element.FileName);
}

bool TFViewerModule::FollowBookLink(const QUrl& url) {
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty()) {
        // A missing file: the page stays, and the form says so (the
        // engine's own error page would leave the reader without a word).
        const QString folder = QString::fromStdString(ProgramFolder);
        const std::string name = QDir(folder).relativeFilePath(QDir::cleanPath(url.toLocalFile())).toStdString();
        QMetaObject::invokeMethod(
            this,
            [this, name] {
                if (FDestroying) return;
                Message(Text(vtWarningCaption, "Warning"),
                        Text(vtLinkMissing, "The link leads to %s, which is missing from this book.", {name}));
            },
            Qt::QueuedConnection);
        return true;
    }
    // The entry of the book whose file the link names, the first in the tree.
    QModelIndex entry;
    std::function<void(const QStandardItem*)> search = [&](const QStandardItem* parent) {
        for (int row = 0; row < parent->rowCount() && !entry.isValid(); ++row) {
            const QStandardItem* item = parent->child(row);
            const TBookElement element = BookElementOf(item);
            if (element.Kind >= bkScore && element.Kind <= bkPdf && !element.FileName.empty() &&
                BookFilePath(QString::fromStdString(ProgramFolder), element.FileName) == file)
                entry = item->index();
            if (!entry.isValid()) search(item);
        }
    };
    search(Elements->invisibleRootItem());
    if (entry.isValid()) {
        // Not while the page decides where it goes.
        QMetaObject::invokeMethod(
            this, [this, entry = QPersistentModelIndex(entry)] {
                if (entry.isValid() && !FDestroying) TVElements->setCurrentIndex(entry);
            },
            Qt::QueuedConnection);
        return true;
    }
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "htm" || suffix == "html" || suffix == "xhtml" || suffix == "xht" || suffix == "shtml") return false;
    const std::string name =
        QDir(QFileInfo(QString::fromStdString(ProgramFolder)).canonicalFilePath()).relativeFilePath(file).toStdString();
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            if (FDestroying) return;
            Message(Text(vtWarningCaption, "Warning"),
                    Text(vtLinkNoEntry, "The link leads to %s, which is no entry of this book: the viewer does not "
                                        "open it.",
                         {name}));
        },
        Qt::QueuedConnection);
    return true;
}

void TFViewerModule::TVElementsChanging() { AStopExecute(); }

void TFViewerModule::TVElementsChange() {
    if (FDestroying) return;
    ShowElement();
    UpdateActions();
}

QWidget* TFViewerModule::VisiblePane() const {
    for (QWidget* pane :
         {static_cast<QWidget*>(CMWindow), static_cast<QWidget*>(PImage), PMovie, static_cast<QWidget*>(PPdf),
          PWord, static_cast<QWidget*>(WBBrowser), static_cast<QWidget*>(LMessage)})
        if (pane && !pane->isHidden()) return pane;
    return nullptr;
}

QString TFViewerModule::ElementMessage() const {
    return LMessage && !LMessage->isHidden() ? LMessage->text() : QString();
}

std::string TFViewerModule::Text(int index, const char* fallback,
                                 std::initializer_list<std::string> arguments) const {
    std::string text = FLProgramModule ? FLProgramModule->GetLanguageString(index) : std::string();
    if (text.empty()) text = fallback;
    return FormatText(text, arguments);
}

std::string TFViewerModule::FileFailure(const std::string& fileName, int state, bool page) const {
    if (fileName.empty()) return Text(vtNoFile, "This entry of the book names no file.");
    if (state == int(TBookFileState::Folder)) {
        const QString name = QString::fromStdString(fileName);
        const QString full =
            QFileInfo(name).isAbsolute() ? name : QString::fromStdString(ProgramFolder) + name;
        return Text(vtFileIsFolder, "%s of this entry is a folder, not a file.", {QDir::cleanPath(full).toStdString()});
    }
    if (state == int(TBookFileState::Special)) {
        const QString name = QString::fromStdString(fileName);
        const QString full =
            QDir::cleanPath(QFileInfo(name).isAbsolute() ? name : QString::fromStdString(ProgramFolder) + name);
        struct stat status {};
        const char* kind = "a special file";
        if (::stat(full.toLocal8Bit().constData(), &status) == 0) {
            if (S_ISFIFO(status.st_mode)) kind = "a named pipe (FIFO)";
            else if (S_ISSOCK(status.st_mode)) kind = "a socket";
            else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) kind = "a device";
        }
        return Text(vtFileSpecial, "%s of this entry is %s, not a file: the viewer reads plain files only.",
                    {full.toStdString(), kind});
    }
    if (state == int(TBookFileState::Missing)) {
        const QString name = QString::fromStdString(fileName);
        const QString full =
            QFileInfo(name).isAbsolute() ? name : QString::fromStdString(ProgramFolder) + name;
        return Text(vtFileMissing, "The file %s of this entry does not exist.",
                    {QDir::cleanPath(full).toStdString()});
    }
    if (page)
        return Text(
            vtPageRefused,
            "The viewer does not open %s: a page of a book is a file inside its folder or a web address "
            "(http or https).",
            {fileName});
    return Text(vtFileRefused, "The viewer does not open %s: the files of a book lie inside its folder.",
                {fileName});
}

std::string TFViewerModule::ShowScore(const QString& path) {
    TrackGuard = false;
    ClearTrackRows();
    QVScore->SetProtected(false);
    try {
        QVScore->LoadFromFile(ToStd(path));
    } catch (const std::exception& e) {
        // What the reader made of the file is not shown, and its rows go.
        ClearTrackRows();
        QVScore->SetProtected(true);
        QVScore->SetModified(false);
        return ScoreReadMessage(ToStd(path), e);
    }
    // The rows were added as the score made its objects, before it read them.
    RefreshTrackRows();
    QVScore->SetProtected(true);
    QVScore->SetModified(false);
    ScoreShown();
    if (PVTracks->GetNodeCount() > 0) PVTracks->GetNode(0)->ExpandAll(true);
    // Each score opens at its first page, whatever the score before showed.
    for (QScrollBar* bar : {CMWindow->HorzScrollBar(), CMWindow->VertScrollBar()}) {
        int start = 0;
        CMWindow->ScrollBarScroll(bar, TQVScrollCode::scPosition, start);
    }
    CMWindow->GotoBegin();
    // A file read in part shows what was read, and says once that it is
    // damaged or holds values out of range.
    if (const std::string warning = ScoreReadWarning(ToStd(path), QVScore->ReadProblems); !warning.empty())
        Message(Text(vtWarningCaption, "Warning"), warning);
    return {};
}

std::string TFViewerModule::ShowPicture(const QString& path) {
    QImageReader reader(path);
    // Pictures over the reader's allocation limit are not read at all.
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > limit)
        return Text(vtPictureTooLarge,
                    "The picture %s is too large to show: %s by %s pixels (at most %s MiB of pixels).",
                    {ToStd(path), std::to_string(size.width()), std::to_string(size.height()),
                     std::to_string(QImageReader::allocationLimit())});
    const QImage image = reader.read();
    if (image.isNull())
        return Text(vtPictureUnreadable, "The picture %s cannot be read: %s.",
                    {ToStd(path), ToStd(reader.errorString())});
    IImage->setPixmap(QPixmap::fromImage(image));
    return {};
}

std::string TFViewerModule::ShowPdf(const QString& path) {
    const QPdfDocument::Error error = PdfDocument->load(path);
    if (error == QPdfDocument::Error::None) return {};
    PdfDocument->close();
    std::string reason;
    switch (error) {
    case QPdfDocument::Error::IncorrectPassword:
        reason = Text(vtPdfPassword, "it is protected by a password");
        break;
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        reason = Text(vtPdfProtection, "its protection is not supported");
        break;
    default:
        reason = Text(vtPdfNotPdf, "it is damaged or not a PDF document");
        break;
    }
    return Text(vtPdfUnreadable, "The PDF document %s cannot be read: %s.", {ToStd(path), reason});
}

std::string TFViewerModule::ShowWord(const QString& path) {
    if (!IsWordDocument(path))
        return Text(vtWordRefused,
                    "The viewer does not hand %s to other programs: a Word entry opens documents only "
                    "(.doc, .docx, .odt, .rtf, .txt and their kin), never a program, script or desktop entry.",
                    {QFileInfo(path).fileName().toStdString()});
    LWord->setText(QFileInfo(path).fileName());
    return {};
}

void TFViewerModule::CBOpenWordClick() {
    const auto element = SelectedElement();
    if (!element || element->Kind != bkWord) return;
    const QString path = ElementPath(*element);
    if (path.isEmpty() || !IsWordDocument(path)) return;
    const std::string name = QFileInfo(path).fileName().toStdString();
    const auto failed = [this, name] {
        Message(Text(vtWarningCaption, "Warning"),
                Text(vtNoOpener, "No program on this system opens %s.", {name}));
    };
    // The desktop's opener says by its exit code whether a program took
    // the file; it runs as long as that program when it starts it itself.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        failed();
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    connect(process, &QProcess::finished, this, [process, started, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // A program that ran a while and then ended with an error did open it.
        if ((status != QProcess::NormalExit || code != 0) && started->elapsed() < kOpenerGrace) failed();
    });
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        failed();
    });
    process->start();
}

std::string TFViewerModule::ShowHtml(const std::string& fileName) {
    if (!WBBrowser) {
        if (FWebPaneRefusedAsRoot)
            return Text(vtWebPaneRoot,
                        "Web pages cannot be shown: the viewer runs as the administrator (root), where "
                        "its web engine does not start. Start the viewer as an ordinary user to see "
                        "this page.");
        return Text(vtWebPaneNone, "Web pages cannot be shown: the viewer was started without its web pane.");
    }
    TBookFileState state = TBookFileState::Refused;
    const QUrl url = BookHtmlUrl(QString::fromStdString(ProgramFolder), fileName, &state);
    WBBrowser->Navigate(url);
    return url.isValid() ? std::string() : FileFailure(fileName, int(state), true);
}

std::string TFViewerModule::LoadElement(const TBookElement& element) {
    switch (element.Kind) {
    case bkScore:
    case bkPicture:
    case bkSound:
    case bkMovie:
    case bkWord:
    case bkPdf:
        break;
    case bkHtml:
        return ShowHtml(element.FileName);
    default:
        return {};
    }
    TBookFileState state = TBookFileState::Missing;
    const QString path = BookFilePath(QString::fromStdString(ProgramFolder), element.FileName, &state);
    if (path.isEmpty()) {
        if (element.Kind == bkScore) ClearTrackRows();
        if ((element.Kind == bkSound || element.Kind == bkMovie) && MPMediaPlayer)
            MPMediaPlayer->SetFileName(QString());
        return FileFailure(element.FileName, int(state), false);
    }
    switch (element.Kind) {
    case bkScore:
        return ShowScore(path);
    case bkPicture:
        return ShowPicture(path);
    case bkSound:
    case bkMovie:
        if (MPMediaPlayer) MPMediaPlayer->SetFileName(path);
        return {};
    case bkWord:
        return ShowWord(path);
    default:
        return ShowPdf(path);
    }
}

void TFViewerModule::ShowElement() {
    const auto element = SelectedElement();
    const int kind = element ? element->Kind : -1;
    // Nothing of the element before stays under the new one's title.
    IImage->clear();
    PdfDocument->close();
    LWord->clear();
    std::string failure;
    if (element) try {
            failure = LoadElement(*element);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    FElementFailed = !failure.empty();
    LMessage->setText(QString::fromStdString(failure));
    // A failed element shows its message alone, without the transport.
    const int shown = FElementFailed ? -1 : kind;
    CMWindow->setVisible(shown == bkScore);
    PVTracks->setVisible(shown == bkScore);
    PImage->setVisible(shown == bkPicture);
    PMovie->setVisible(shown == bkMovie);
    PWord->setVisible(shown == bkWord);
    PPdf->setVisible(shown == bkPdf);
    LMessage->setVisible(FElementFailed);
    if (WBBrowser) {
        WBBrowser->setVisible(shown == bkHtml);
        if (shown != bkHtml) WBBrowser->Navigate(QUrl());
    }
    ShowTransport(shown);
}

void TFViewerModule::UpdateActions() {
    const int treeWidth = SLeft->sizes().value(0);
    SBHideBrowser->setVisible(treeWidth > 0);
    SBShowBrowser->setVisible(treeWidth <= 0);
    const auto element = SelectedElement();
    if (!element) return;
    if (FElementFailed) {
        for (QAction* action : {APlay, AStop, APrev, ANext})
            action->setEnabled(false);
        return;
    }
    switch (element->Kind) {
    case bkScore:
        APlay->setEnabled(!ScorePlaying());
        AStop->setEnabled(ScorePlaying());
        break;
    case bkSound:
    case bkMovie:
        APlay->setEnabled(!MediaPlaying());
        AStop->setEnabled(MediaPlaying());
        break;
    default:
        APlay->setEnabled(false);
        AStop->setEnabled(false);
        break;
    }
    const bool transport = element->Kind == bkScore || element->Kind == bkSound || element->Kind == bkMovie;
    APrev->setEnabled(transport);
    ANext->setEnabled(transport);
}

// --- the list's width ----------------------------------------------------------------------------

void TFViewerModule::SBHideBrowserClick() {
    Settings().WriteRegBool(kFormSection, "BrowserVisible", false);
    const QList<int> sizes = SLeft->sizes();
    SLeft->setSizes({0, sizes.value(0) + sizes.value(1)});
    SaveBrowserState();
}

void TFViewerModule::SBShowBrowserClick() {
    Settings().WriteRegBool(kFormSection, "BrowserVisible", true);
    const int width = std::max(0, Settings().ReadRegInteger(kFormSection, "BrowserWidth", kDefaultBrowserWidth));
    const QList<int> sizes = SLeft->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    SLeft->setSizes({width, std::max(0, total - width)});
    SaveBrowserState();
}

void TFViewerModule::SLeftMoved() { SaveBrowserState(); }

void TFViewerModule::SaveBrowserState() {
    const int width = SLeft->sizes().value(0);
    Settings().WriteRegBool(kFormSection, "BrowserVisible", width > 0);
    if (width > 0) Settings().WriteRegInteger(kFormSection, "BrowserWidth", width);
    UpdateActions();
}

// --- keys of the score window --------------------------------------------------------------------

bool TFViewerModule::FilterWindowKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier);
    if (event->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
        if (event->type() == QEvent::KeyPress && !event->isAutoRepeat()) {
            if (APlay->isEnabled()) APlay->trigger();
            else if (AStop->isEnabled()) AStop->trigger();
        }
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Moving only: with Shift the keys would select, with Alt they move items.
        return !(modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier);
    default:
        return true;
    }
}

bool TFViewerModule::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (watched == CMWindow) {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return FilterWindowKey(static_cast<QKeyEvent*>(event));
            case QEvent::ShortcutOverride: {
                // The window's own shortcuts stay quiet; Space reaches the filter.
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Space) key->accept();
                return false;
            }
            case QEvent::MouseButtonDblClick:
            case QEvent::ContextMenu:
            case QEvent::Drop:
            case QEvent::DragEnter:
                return true;
            default:
                break;
            }
        } else if (PVTracks && watched == PVTracks->viewport() && event->type() == QEvent::MouseButtonPress) {
            // A press on the mute column's title mutes or unmutes every shown row.
            auto* mouse = static_cast<QMouseEvent*>(event);
            int col = 0, row = 0;
            if (mouse->button() == Qt::LeftButton && PVTracks->MouseToCell(mouse->position().toPoint(), col, row) &&
                row < PVTracks->FixedRows() && col == 1) {
                PVTracksMuteAll();
                return true;
            }
        } else if (watched == PMovie && event->type() == QEvent::Resize) {
            PMovieResize();
        }
    } catch (const std::exception& e) {
        ReportError(e);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
