// The system media player of the viewer: QMediaPlayer with an audio output
// and a video widget inside the movie panel.
#include "viewer/viewermodule.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <QVideoWidget>

namespace qv {

namespace {

class TQtViewerMedia final : public TQVViewerMedia {
public:
    explicit TQtViewerMedia(QWidget* moviePanel) {
        FVideo = new QVideoWidget(moviePanel);
        FVideo->hide();
        FPlayer.setAudioOutput(&FAudio);
        FPlayer.setVideoOutput(FVideo);
        QObject::connect(&FPlayer, &QMediaPlayer::playbackStateChanged, FVideo, [this] { Changed(); });
        QObject::connect(&FPlayer, &QMediaPlayer::mediaStatusChanged, FVideo, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia && FError.isEmpty()) FError = FPlayer.errorString();
            if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia) Changed();
        });
        QObject::connect(&FPlayer, &QMediaPlayer::errorOccurred, FVideo,
                         [this](QMediaPlayer::Error, const QString& text) {
                             FError = text.isEmpty() ? QStringLiteral("the player gave no reason") : text;
                             FPlayer.stop();
                             Changed();
                         });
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
        FPlayer.stop();
        FPlayer.setSource(QUrl());
        FVideo->hide();
        FOpen = false;
        FError.clear();
    }
    bool Playing() const override { return FPlayer.playbackState() == QMediaPlayer::PlayingState; }
    void Play() override {
        FError.clear();
        FPlayer.play();
    }
    void Stop() override { FPlayer.stop(); }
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
        if (OnStateChanged) OnStateChanged();
    }
    QMediaPlayer FPlayer;
    QAudioOutput FAudio;
    QVideoWidget* FVideo = nullptr;
    QString FFileName;
    QString FError;
    bool FOpen = false;
};

} // namespace

std::unique_ptr<TQVViewerMedia> MakeQtViewerMedia(QWidget* moviePanel) { return std::make_unique<TQtViewerMedia>(moviePanel); }

} // namespace qv
