// The tutorial player: a lesson script drives the real interface the way a
// teacher at the user's side would. The tutorial thread reads the script,
// waits and glides the pointer; everything that touches a widget (reading a
// control's place, sending it mouse and key events, the step bubble, the
// practice document) runs on the main thread through calls the thread waits
// for. A stop request wakes every wait at once, and no wait of the thread
// blocks the main thread, so stopping never deadlocks.
#pragma once

#include "editor/shell/tutorialscript.h"

#include <QDialog>
#include <QEvent>
#include <QPoint>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QCheckBox;
class QFrame;
class QPushButton;

namespace qv {

class TECXMLHelp;
class TFProgramModule;

// The mouse pointer the tutorial moves (called on the main thread only).
class TQVTutorialPointer {
public:
    virtual ~TQVTutorialPointer() = default;
    virtual QPoint Pos() = 0;
    virtual void SetPos(const QPoint& point) = 0;
};

// The system pointer (QCursor). Wayland cannot move it: the glide is then
// only where the events are aimed.
class TQVCursorPointer : public TQVTutorialPointer {
public:
    QPoint Pos() override;
    void SetPos(const QPoint& point) override;
};

// The step bubble: a cream note with a help page, plain (closes itself),
// modal (Next or Stop) or stop (its one button).
class TFShowModule : public QDialog {
public:
    enum class TMode { Plain, Modal, Stop };
    explicit TFShowModule(TFProgramModule& main);

    TECXMLHelp* HShow = nullptr;
    QFrame* SShow = nullptr;
    QCheckBox* CBNotStop = nullptr;
    QPushButton* BBNext = nullptr;
    QPushButton* BBStop = nullptr;

    TMode Mode() const { return FMode; }
    void SetMode(TMode mode) { FMode = mode; }
    void LayoutBubble();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TFProgramModule& FMain;
    TMode FMode = TMode::Plain;
};

class TTicherThread {
public:
    TTicherThread(TFProgramModule& program, std::string languageCode, std::string scriptPath);
    ~TTicherThread();
    TTicherThread(const TTicherThread&) = delete;
    TTicherThread& operator=(const TTicherThread&) = delete;

    // Asks the thread to stop: every wait ends at once.
    void Stop();
    bool Finished() const { return FFinished.load(); }
    // Waits for the thread's end (the main thread; never blocks on it).
    void Join();
    // The end of the lesson, on the main thread once the thread has ended:
    // closes the step bubble, puts the pointer back; true when the script
    // ran to its end (the lessons page comes back). A failure is reported
    // with the script's name and the reason.
    bool Finish();

    // The main timer: closes a step bubble that is not modal once its time
    // has come.
    void CheckBubbleTimeout();
    // The typed or picture file name for the picture-open dialogs.
    std::string TmpFile() const;
    // Clamp of every time a script gives (milliseconds).
    static constexpr int MaxTime = 60000;

private:
    struct TSync;
    void Execute();
    void RunScript();
    void ExecuteStep(TQVTutorialStep& step);
    // Runs `run` on the main thread and waits for it; false when the stop
    // request came first (it then never runs).
    bool OnMain(const std::function<void()>& run);
    // Sleeps; false when stopped.
    bool Sleep(int milliseconds);
    bool Stopping() const;
    void Glide(const QPoint& target, int time, bool dragWindow);

    // Main-thread parts.
    void ResolveNames(const TQVTutorialStep& step);
    bool TargetPoint(const TQVTutorialStep& step, QPoint& point);
    void SendButton(const TQVTutorialStep& step, QEvent::Type type, bool post);
    // Shows the step bubble; true when the lesson waits for its answer.
    bool PerformShow(const TQVTutorialStep& step);
    void CloseActiveDialog();

    TFProgramModule& FProgram;
    std::string FLanguageCode;
    std::string FScriptPath;
    std::shared_ptr<TSync> FSync;
    std::thread FThread;
    std::atomic<bool> FFinished{false};
    bool FCompleted = false;   // the script ran to its end
    std::string FError;        // why the lesson ended early
    QPoint FStartPointer;
    bool FStartPointerRead = false;

    // The main thread's state of the lesson.
    QPointer<QObject> FTarget;
    QPointer<TFShowModule> FBubble;
    uint32_t FBubbleExpiry = 0;
    int FBubbleResult = -1;  // the modal bubble's answer (-1: none yet)
    TQVMoveKind FLastMove = TQVMoveKind::None;
    int FDragStage = 0;
    bool FButtonHeld = false;
    std::string FHelpPage, FTmpFile;
    mutable std::mutex FTmpLock;
};

} // namespace qv
