// The program's entry: one instance at a time (a lock file and a local
// socket in the user's runtime folder), the hand-over of a later start's
// argument, and the files the command line opens.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace qv {

// "-Embedding" in any letter case: the program ends at once.
bool IsEmbeddingArgument(std::string_view argument);
// "/a" or "/p" in any letter case: play or print after the files opened.
bool IsCommandLineSwitch(std::string_view argument);
// An existing regular file of a kind the open routine reads (native scores
// and backups, MIDI and karaoke, MusicXML, Guitar Pro 3 to 5).
bool IsOpenableDocumentFile(const std::string& fileName);

// The longest argument a later start hands over, in bytes.
inline constexpr int kHandOverLimit = 4096;

// The first instance's side: the lock and the server that receives the
// arguments of later starts. A request read whole is answered and its
// connection closed at once; it waits until a receiver is set (the main
// form is shown) and goes to the receiver from the event loop, never from
// inside the socket's signal.
class TQVSingleInstance : public QObject {
public:
    // The lock file and socket names in `folder` (the runtime folder when
    // empty).
    explicit TQVSingleInstance(QString folder = {});
    ~TQVSingleInstance() override;

    static QString RuntimeFolder();
    QString LockFileName() const;
    QString SocketName() const;

    // Takes the lock (a stale one, whose process is gone, is taken over and
    // its socket removed) and starts listening. False when another instance
    // holds the lock.
    bool Acquire();
    bool Listening() const;
    // Receives the hand-overs (kind, argument); the waiting ones run now.
    void SetReceiver(std::function<void(int kind, const std::string& argument)> receiver);

private:
    void Read(QLocalSocket* socket);
    void Deliver();
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    struct TRequest {
        int Kind;
        std::string Argument;
    };
    std::deque<TRequest> FWaiting;
    std::function<void(int, const std::string&)> FReceiver;
};

// The later start's side: connects to the first instance (retrying for up
// to `timeoutMs`), sends kind 1 and the argument (cut to kHandOverLimit
// bytes) and waits for the receipt. False when no instance answered.
bool HandOver(const QString& socketName, const std::string& argument, int timeoutMs = 5000);

// The whole entry of the editor program: returns the exit code.
int RunEditor(int argc, char** argv);

// The first argument that makes the editor the reader of one reopen
// thumbnail, started by the main form for each file it has no picture of:
//   Quavertone7 --reopen-thumbnail FILE PICTURE WIDTH HEIGHT
// reads FILE, draws it WIDTH x HEIGHT as the reopen panel shows it and
// writes the PNG picture PICTURE. No window, no settings, no single
// instance. Ends with 0 when the picture was written.
inline constexpr std::string_view kReopenThumbnailSwitch = "--reopen-thumbnail";
int RunReopenThumbnailReader(int argc, char** argv);

} // namespace qv
