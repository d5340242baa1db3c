// The system media player of the viewer: QMediaPlayer with an audio output
// and a video widget inside the movie panel.
#include "viewer/viewermodule.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

namespace qv {

namespace {

class TQtViewerMedia final : public TQVViewerMedia {
public:
    TQtViewerMedia(QWidget* moviePanel, int stallMilliseconds) : FStallMilliseconds(stallMilliseconds) {
        FVideo = new QVideoWidget(moviePanel);
        FVideo->hide();
        FPlayer.setAudioOutput(&FAudio);
        FPlayer.setVideoOutput(FVideo);
        QObject::connect(&FPlayer, &QMediaPlayer::playbackStateChanged, FVideo, [this] { Changed(); });
        QObject::connect(&FPlayer, &QMediaPlayer::mediaStatusChanged, FVideo, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) {
                Fail(FPlayer.errorString());
                return;
            }
            if (status == QMediaPlayer::EndOfMedia) Changed();
        });
        QObject::connect(&FPlayer, &QMediaPlayer::errorOccurred, FVideo,
                         [this](QMediaPlayer::Error, const QString& text) { Fail(text); });
        // The length becoming known tells that the file has begun to play.
        QObject::connect(&FPlayer, &QMediaPlayer::durationChanged, FVideo, [this](qint64 duration) {
            if (duration > 0) Changed();
        });
        // While it plays, the position must move on.
        FWatch.setInterval(200);
        QObject::connect(&FWatch, &QTimer::timeout, FVideo, [this] { Watch(); });
        // Queued: the sink tells its new size while it holds its own lock,
        // which asking it for the size would wait for.
        QObject::connect(
            FVideo->videoSink(), &QVideoSink::videoSizeChanged, FVideo,
            [this] {
                if (OnDisplaySizeChanged) OnDisplaySizeChanged();
            },
            Qt::QueuedConnection);
    }
    ~TQtViewerMedia() override {
        // The form that listens may be going too: it hears nothing more.
        OnStateChanged = nullptr;
        OnDisplaySizeChanged = nullptr;
        FWatch.stop();
        FPlayer.stop();
        FPlayer.setVideoOutput(nullptr);
    }
    void SetFileName(const QString& fileName) override {
        Close();
        FFileName = fileName;
    }
    QString FileName() const override { return FFileName; }
    bool IsOpen() const override { return FOpen; }
    void Open() override {
        if (FFileName.isEmpty()) return;
        FError.clear();
        FPlayer.setSource(QUrl::fromLocalFile(FFileName));
        FOpen = true;
    }
    void Close() override {
        // The form closes the player itself: it hears nothing of it.
        const bool quiet = FQuiet;
        FQuiet = true;
        FWatch.stop();
        FPlayer.stop();
        FPlayer.setSource(QUrl());
        FVideo->hide();
        FOpen = false;
        FError.clear();
        FQuiet = quiet;
    }
    // A player that failed stays in its playing state: it is not playing.
    bool Playing() const override {
        return FError.isEmpty() && FPlayer.playbackState() == QMediaPlayer::PlayingState;
    }
    void Play() override {
        if (!FOpen) return;
        // A file that failed is read afresh: the player would only go back
        // to its playing state and stay there.
        if (!FError.isEmpty() || FPlayer.mediaStatus() == QMediaPlayer::InvalidMedia) {
            const bool quiet = FQuiet;
            FQuiet = true;
            FPlayer.stop();
            FPlayer.setSource(QUrl());
            FPlayer.setSource(QUrl::fromLocalFile(FFileName));
            FQuiet = quiet;
        }
        FError.clear();
        FLastPosition = -1;
        FStill.start();
        FWatch.start();
        FPlayer.play();
    }
    void Stop() override {
        const bool quiet = FQuiet;
        FQuiet = true;
        FWatch.stop();
        FPlayer.stop();
        FQuiet = quiet;
    }
    bool Started() const override { return FOpen && (FPlayer.duration() > 0 || FPlayer.position() > 0); }
    void Previous() override { FPlayer.setPosition(0); }
    void Next() override { FPlayer.setPosition(FPlayer.duration()); }
    QSize DisplaySize() const override { return FVideo->videoSink() ? FVideo->videoSink()->videoSize() : QSize(); }
    void SetDisplayRect(const QRect& rect) override {
        FVideo->setGeometry(rect);
        // Without a movie of a known size there is nothing to show: no
        // empty (black) box stands in the panel.
        FVideo->setVisible(FOpen && !rect.isEmpty());
    }
    qint64 Duration() const override { return FOpen ? FPlayer.duration() : 0; }
    qint64 Position() const override { return FOpen ? FPlayer.position() : 0; }
    QString ErrorText() const override { return FError; }
    QString NoOutputText() const override {
        if (QMediaDevices::audioOutputs().isEmpty() || FAudio.device().isNull())
            return QStringLiteral("the system has no sound output device");
        return {};
    }

private:
    void Changed() {
        if (!FQuiet && OnStateChanged) OnStateChanged();
    }
    // The file cannot be played: the player stops and the form hears why.
    void Fail(const QString& reason) {
        if (!FOpen || !FError.isEmpty()) return;
        FError = reason.isEmpty() ? QStringLiteral("the player gave no reason") : reason;
        FWatch.stop();
        const bool quiet = FQuiet;
        FQuiet = true;
        FPlayer.stop();
        FQuiet = quiet;
        Changed();
    }
    void Watch() {
        if (FPlayer.playbackState() != QMediaPlayer::PlayingState || !FError.isEmpty()) {
            FWatch.stop();
            return;
        }
        const qint64 position = FPlayer.position();
        if (position != FLastPosition) {
            FLastPosition = position;
            FStill.start();
            return;
        }
        if (FStill.elapsed() >= FStallMilliseconds)
            Fail(QStringLiteral("nothing of it plays; the file may be damaged"));
    }
    QMediaPlayer FPlayer;
    QAudioOutput FAudio;
    QVideoWidget* FVideo = nullptr;
    QString FFileName;
    QString FError;
    bool FOpen = false;
    // Changes the player makes while the form itself stops or closes it.
    bool FQuiet = false;
    int FStallMilliseconds;
    QTimer FWatch;
    QElapsedTimer FStill;
    qint64 FLastPosition = -1;
};

} // namespace

std::unique_ptr<TQVViewerMedia> MakeQtViewerMedia(QWidget* moviePanel, int stallMilliseconds) {
    return std::make_unique<TQtViewerMedia>(moviePanel, stallMilliseconds);
}

} // namespace qv
