// The system media player of the viewer: QMediaPlayer with an audio output
// and a video widget inside the movie panel.
#include "viewer/viewermodule.h"

#include <QAudioOutput>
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
    }
    ~TQtViewerMedia() override {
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
        FPlayer.setSource(QUrl::fromLocalFile(FFileName));
        FOpen = true;
    }
    void Close() override {
        FPlayer.stop();
        FPlayer.setSource(QUrl());
        FVideo->hide();
        FOpen = false;
    }
    bool Playing() const override { return FPlayer.playbackState() == QMediaPlayer::PlayingState; }
    void Play() override {
        FVideo->setVisible(FPlayer.hasVideo() || !DisplaySize().isEmpty());
        FPlayer.play();
    }
    void Stop() override { FPlayer.stop(); }
    void Previous() override { FPlayer.setPosition(0); }
    void Next() override { FPlayer.setPosition(FPlayer.duration()); }
    QSize DisplaySize() const override { return FVideo->videoSink() ? FVideo->videoSink()->videoSize() : QSize(); }
    void SetDisplayRect(const QRect& rect) override {
        FVideo->setGeometry(rect);
        FVideo->show();
    }

private:
    QMediaPlayer FPlayer;
    QAudioOutput FAudio;
    QVideoWidget* FVideo = nullptr;
    QString FFileName;
    bool FOpen = false;
};

} // namespace

std::unique_ptr<TQVViewerMedia> MakeQtViewerMedia(QWidget* moviePanel) { return std::make_unique<TQtViewerMedia>(moviePanel); }

} // namespace qv
