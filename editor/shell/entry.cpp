// The program's entry and the single instance.
#include "editor/shell/entry.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "controls/skin/skins.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/firststart.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/splash.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "platform/graphics/fonts.h"
#include "playback/devices/soundoutput.h"
#include "playback/threads/playthreads.h"

#include <QApplication>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <fstream>

namespace qv {

namespace {

constexpr const char* kLockName = "Quavertone7.lock";
constexpr const char* kSocketName = "Quavertone7.socket";
// A hand-over: kind (1 byte), length (4 bytes, big-endian), UTF-8 text.
constexpr int kHeaderSize = 5;
// The reply after the argument was handled.
constexpr char kReply = 'k';

} // namespace

bool IsEmbeddingArgument(std::string_view argument) {
    return QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()))
               .compare(QStringLiteral("-Embedding"), Qt::CaseInsensitive) == 0;
}

bool IsCommandLineSwitch(std::string_view argument) {
    const QString text = QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
    return text.compare("/a", Qt::CaseInsensitive) == 0 || text.compare("/p", Qt::CaseInsensitive) == 0;
}

bool IsOpenableDocumentFile(const std::string& fileName) {
    const QFileInfo info(QString::fromStdString(fileName));
    if (!info.exists() || !info.isFile()) return false;
    static const QStringList kinds = {"sfd", "sfb", "mid", "midi", "rmi", "kar", "xml", "musicxml", "gp3", "gp4", "gp5"};
    return kinds.contains(info.suffix().toLower());
}

// The first instance -------------------------------------------------------------------

TQVSingleInstance::TQVSingleInstance(QString folder) : FFolder(folder.isEmpty() ? RuntimeFolder() : folder) {}

TQVSingleInstance::~TQVSingleInstance() {
    if (FServer) FServer->close();
    if (FLock) FLock->unlock();
}

QString TQVSingleInstance::RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder;
}

QString TQVSingleInstance::LockFileName() const { return FFolder + "/" + kLockName; }
QString TQVSingleInstance::SocketName() const { return FFolder + "/" + kSocketName; }

bool TQVSingleInstance::Acquire() {
    FLock = std::make_unique<QLockFile>(LockFileName());
    // Only a lock whose process is gone is stale, however old it is.
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        // tryLock takes over a lock of a process that no longer runs; what
        // is left is held by a running instance.
        FLock.reset();
        return false;
    }
    QLocalServer::removeServer(SocketName());
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            Read(socket);
        }
    });
    FServer->listen(SocketName());
    return true;
}

bool TQVSingleInstance::Listening() const { return FServer && FServer->isListening(); }

void TQVSingleInstance::Read(QLocalSocket* socket) {
    if (socket->property("qvDone").toBool()) return;
    if (socket->bytesAvailable() < kHeaderSize) return;
    const QByteArray header = socket->peek(kHeaderSize);
    const int kind = static_cast<uint8_t>(header[0]);
    const uint32_t length = (uint32_t(uint8_t(header[1])) << 24) | (uint32_t(uint8_t(header[2])) << 16) |
                            (uint32_t(uint8_t(header[3])) << 8) | uint32_t(uint8_t(header[4]));
    if (length > uint32_t(kHandOverLimit)) {
        // Not one of ours: dropped.
        socket->setProperty("qvDone", true);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderSize + qint64(length)) return;
    socket->read(kHeaderSize);
    QByteArray text = socket->read(length);
    // The text ends at a zero byte.
    const int zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    socket->setProperty("qvDone", true);
    // The request is whole: the later start is answered and let go at once,
    // whatever the receiver does with it later (an open may ask the user
    // something, and a later start never waits on that).
    socket->write(&kReply, 1);
    socket->flush();
    socket->disconnectFromServer();
    FWaiting.push_back({kind, text.toStdString()});
    // The receiver runs outside the socket's own signal.
    QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TQVSingleInstance::SetReceiver(std::function<void(int, const std::string&)> receiver) {
    FReceiver = std::move(receiver);
    Deliver();
}

void TQVSingleInstance::Deliver() {
    while (FReceiver && !FWaiting.empty()) {
        const TRequest request = FWaiting.front();
        FWaiting.pop_front();
        try {
            FReceiver(request.Kind, request.Argument);
        } catch (const std::exception& error) {
            qWarning("Quavertone7: the request of a later start failed: %s", error.what());
        } catch (...) {
            qWarning("Quavertone7: the request of a later start failed");
        }
    }
}

// A later start -------------------------------------------------------------------------

bool HandOver(const QString& socketName, const std::string& argument, int timeoutMs) {
    QByteArray text = QByteArray::fromStdString(argument);
    if (text.size() > kHandOverLimit) text.truncate(kHandOverLimit);
    QElapsedTimer elapsed;
    elapsed.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketName);
        if (socket.waitForConnected(500)) break;
        if (elapsed.elapsed() >= timeoutMs) return false;
        QThread::msleep(100);
    }
    QByteArray message;
    message.append(char(1));
    const uint32_t length = uint32_t(text.size());
    message.append(char((length >> 24) & 0xFF));
    message.append(char((length >> 16) & 0xFF));
    message.append(char((length >> 8) & 0xFF));
    message.append(char(length & 0xFF));
    message.append(text);
    socket.write(message);
    socket.flush();
    // The first instance answers as soon as it has the request whole; it
    // opens the file afterwards.
    while (socket.state() == QLocalSocket::ConnectedState && socket.bytesAvailable() < 1)
        socket.waitForReadyRead(1000);
    return socket.bytesAvailable() >= 1;
}

// The start report ------------------------------------------------------------------------

namespace {

// The pages the layout made of a document's score.
int LaidOutPages(TFFileEditor* editor) {
    if (!editor->QVScore) return 0;
    auto* engine = dynamic_cast<TQVLayoutEngine*>(editor->QVScore->LayoutDriver());
    return engine ? engine->FCalcPageCount : 0;
}

// The time of the layout runs, for the start report.
double ReportedLayoutMs = 0;

class TReportingLayoutEngine final : public TQVLayoutEngine {
public:
    using TQVLayoutEngine::TQVLayoutEngine;
    void RunLayout(int firstPage, int firstColumn, int lastColumn) override {
        const auto start = std::chrono::steady_clock::now();
        TQVLayoutEngine::RunLayout(firstPage, firstColumn, lastColumn);
        ReportedLayoutMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// The resident memory of the process in kilobytes ("VmRSS"), 0 where unknown.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Writes the report of QV_START_REPORT: the tabs, their kinds and page
// counts, the time to the first paint, the command line's documents'
// opening and its layout runs, the resident memory; a picture beside it.
void WriteStartReport(TFProgramModule& form, const QString& fileName) {
    const auto now = std::chrono::steady_clock::now();
    const double firstPaintMs = std::chrono::duration<double, std::milli>(now - form.StartTime).count();
    std::ofstream out(fileName.toStdString());
    out << "formstart_ns="
        << std::chrono::duration_cast<std::chrono::nanoseconds>(form.StartTime.time_since_epoch()).count() << "\n";
    out << "open_ms=" << form.CommandLineOpenMs << "\n";
    out << "layout_ms=" << ReportedLayoutMs << "\n";
    out << "rss_kb=" << ResidentKilobytes() << "\n";
    out << "tabs=" << form.FEditors.size() << "\n";
    for (size_t i = 0; i < form.FEditors.size(); ++i) {
        TFFileEditor* editor = form.FEditors[i];
        out << "tab" << i << "=" << int(editor->DocumentKind) << ","
            << LaidOutPages(editor) << "," << editor->FileName << "\n";
    }
    int active = -1;
    for (size_t i = 0; i < form.FEditors.size(); ++i)
        if (form.FEditors[i] == form.FActiveEditor) active = int(i);
    out << "active=" << active << "\n";
    out << "firstpaint_ms=" << firstPaintMs << "\n";
    out << "steady_clock_ns="
        << std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() << "\n";
    form.grab().toImage().save(fileName + ".png");
}

// Runs once after the first paint of the main window.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(TFProgramModule& form, QString fileName) : FForm(form), FFileName(std::move(fileName)) {
        qApp->installEventFilter(this);
    }
    ~TFirstPaintWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || FDone) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == &FForm) {
            FDone = true;
            QTimer::singleShot(0, &FForm, [this] {
                WriteStartReport(FForm, FFileName);
                FForm.AExitExecute();
            });
        }
        return false;
    }

private:
    TFProgramModule& FForm;
    QString FFileName;
    bool FDone = false;
};

} // namespace

int RunEditor(int argc, char** argv) {
    // A reader of a thumbnail is no start of the program.
    if (argc > 1 && std::string_view(argv[1]) == kReopenThumbnailSwitch) return RunReopenThumbnailReader(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName("Quavertone");
    QCoreApplication::setApplicationName("Quavertone7");
    // No display name: the toolkit would add it to every window's title
    // ("Import MIDI — Quavertone Calvero"), and the window manager cut the
    // titles of the smaller dialogs.

    // The lock comes first: a later start never makes a second main form.
    TQVSingleInstance instance;
    if (!instance.Acquire()) {
        // A file named relative to this start's working folder goes over by
        // its whole path (the first instance works in another folder).
        std::string argument = arguments.empty() ? std::string() : arguments.front();
        if (!argument.empty() && !IsCommandLineSwitch(argument))
            argument = QFileInfo(QString::fromStdString(argument)).absoluteFilePath().toStdString();
        if (!HandOver(instance.SocketName(), argument))
            qWarning("Quavertone7: the running program did not answer; nothing was handed over");
        return 0;
    }
    if (!arguments.empty() && IsEmbeddingArgument(arguments.front())) return 0;

    // The program's own folder, its path and the documents folder, before
    // anything reads a file of the program folder.
    InitProgramPaths(QCoreApplication::applicationFilePath().toStdString());
    const std::string programFolder = ProgramFolder();
    RegisterMusicFonts(programFolder);
    InstallFormSkins();
    InstallLayoutEngine();
    const QByteArray reportFile = qgetenv("QV_START_REPORT");
    if (!reportFile.isEmpty())
        SetLayoutDriverFactory([](TQVScore& score) { return std::make_unique<TReportingLayoutEngine>(score); });
    InstallEditing();
    InstallInterchange();
    // Scores play on their own threads; sound items into the sound output.
    InstallPlaybackThreads(nullptr, &SoundOutput());

    std::unique_ptr<TFSplash> splash = ShowSplashWindow(programFolder);
    TQVShellStart start;
    start.SettingsFile = TQVSettingsStore::ProgramFileName();
    start.ProgramFolder = programFolder;
    start.Arguments = arguments;
    start.AskImportOptions = true;
    auto form = std::make_unique<TFProgramModule>(start);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (splash) {
        form->SplashWindow = splash.get();
        form->SplashTick = form->TickCount();
    }
    std::unique_ptr<TFirstPaintWatch> report;
    if (!reportFile.isEmpty()) report = std::make_unique<TFirstPaintWatch>(*form, QString::fromLocal8Bit(reportFile));
    form->show();
    // The first start's settings dialog, once the window is up (not while a
    // start report is made: nobody is there to answer it).
    if (!report)
        QTimer::singleShot(0, form.get(), [&form] {
            try {
                ShowStartModule(*form, true);
            } catch (const std::exception& e) {
                MessageBlockReporter("Quavertone7")(e.what());
            }
        });
    instance.SetReceiver([&form](int kind, const std::string& argument) { form->ReceiveHandOver(kind, argument); });
    QObject::connect(&application, &QApplication::lastWindowClosed, &application, [&form] {
        if (form && !form->isVisible()) QCoreApplication::quit();
    });
    const int code = application.exec();
    report.reset();
    form.reset();
    splash.reset();
    return code;
}

} // namespace qv

// The roads of file names into the main form ---------------------------------------------

namespace qv {

void TFProgramModule::ProcessCommandLine(const std::vector<std::string>& arguments) {
    enum { paNone, paPlay, paPrint } pending = paNone;
    for (const std::string& argument : arguments) {
        const QString text = QString::fromStdString(argument);
        if (text.compare("/a", Qt::CaseInsensitive) == 0) pending = paPlay;
        else if (text.compare("/p", Qt::CaseInsensitive) == 0) pending = paPrint;
        else if (IsOpenableDocumentFile(argument)) {
            const auto opening = std::chrono::steady_clock::now();
            OpenDocument(argument);
            CommandLineOpenMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count();
        }
        // A file the user named that is not there, or of a kind the program
        // does not read, is said (the open routine names the missing one).
        else if (!text.startsWith('-') && !QFileInfo(text).exists()) OpenDocument(argument);
        else if (QFileInfo(text).isFile())
            ShowMessage(LanguageString("FProgramModule", 13).empty() ? "Quavertone" : LanguageString("FProgramModule", 13),
                        "Cannot open \"" + QFileInfo(text).absoluteFilePath().toStdString() +
                            "\": the program does not read files of this kind.",
                        0, mbOk);
    }
    if (pending == paPlay && APlay->isEnabled()) APlay->trigger();
    else if (pending == paPrint && APrint->isEnabled()) APrint->trigger();
}

void TFProgramModule::ReceiveHandOver(int kind, const std::string& argument) {
    if (kind != 1) return;
    if (!isVisible()) show();
    // Only a minimized window changes its state: a maximized or full-screen
    // one stays so.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // The file goes to the open routine, which says why when it cannot open
    // it (the later start sent its whole path).
    if (argument.empty() || IsCommandLineSwitch(argument)) return;
    FHandOverFiles.push_back(argument);
    QMetaObject::invokeMethod(this, [this] { OpenHandedOverFiles(); }, Qt::QueuedConnection);
}

void TFProgramModule::OpenHandedOverFiles() {
    if (FOpeningHandOver || FHandOverFiles.empty() || FDestroying) return;
    if (QApplication::activeModalWidget()) {
        // A dialog is up (the user's, or a question of an open): the files
        // wait until it has gone.
        if (!FHandOverTimer) {
            FHandOverTimer = new QTimer(this);
            FHandOverTimer->setSingleShot(true);
            FHandOverTimer->setInterval(200);
            QObject::connect(FHandOverTimer, &QTimer::timeout, this, [this] { OpenHandedOverFiles(); });
        }
        FHandOverTimer->start();
        return;
    }
    const std::string fileName = FHandOverFiles.front();
    FHandOverFiles.pop_front();
    struct TOpening {
        TFProgramModule& Form;
        explicit TOpening(TFProgramModule& form) : Form(form) { Form.FOpeningHandOver = true; }
        ~TOpening() {
            Form.FOpeningHandOver = false;
            if (!Form.FHandOverFiles.empty())
                QMetaObject::invokeMethod(&Form, [form = &Form] { form->OpenHandedOverFiles(); }, Qt::QueuedConnection);
        }
    } opening(*this);
    try {
        OpenDocument(fileName);
        FollowOpenedDocuments();
    } catch (const std::exception& error) {
        ShowMessage(LanguageString("FProgramModule", 13).empty() ? "Quavertone" : LanguageString("FProgramModule", 13),
                    error.what(), 0, mbOk);
    }
}

void TFProgramModule::DropFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    OpenDocument(urls.front().toLocalFile().toStdString());
    FollowOpenedDocuments();
}

void TFProgramModule::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFProgramModule::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    try {
        DropFiles(event->mimeData()->urls());
    } catch (const std::exception& error) {
        ShowMessage(LanguageString("FProgramModule", 13).empty() ? "Quavertone" : LanguageString("FProgramModule", 13),
                    error.what(), 0, mbOk);
    }
}

} // namespace qv
