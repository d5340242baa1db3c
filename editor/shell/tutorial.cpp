/*
 * Plays a lesson script: a worker thread reads the XML, assembles it into steps and carries them
 * out by moving the pointer, sending mouse and key events and showing a step bubble. The thread
 * touches the program's widgets only through OnMain, which queues a call to the main thread and
 * waits for it; one lock and one condition serve these calls, the pauses and the stop request. The
 * main form starts a lesson with StartTutorial, polls it in HelpTimerTick and ends it with Finish,
 * which joins the thread before reading its results.
 */
#include "editor/shell/tutorial.h"

#include "controls/buttons/charbutton.h"
#include "controls/common/toolwindows.h"
#include "controls/fretboard/guitar.h"
#include "controls/help/xmlhelp.h"
#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/helpbubble.h"
#include "editor/shell/helpviewer.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/toolpanel.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "scorewindow/window.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QShowEvent>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace qv {

namespace {

constexpr TQVColor Cream = 0xF0FBFF;  // clCream
constexpr const char* SampleFileName = "VRK Quavertone sample.sfd";
// RunScript reads no more than this; the rest of a longer script is ignored.
constexpr int64_t MaxScriptBytes = 10000000;

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: tolower is undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Accepts a letter or underscore followed by letters, digits or underscores, up to 100 characters:
// "Sample_1" passes, "1Sample" and an empty name do not.
bool IsComponentName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

int ClampTime(int time) { return std::clamp(time, 0, TTicherThread::MaxTime); }

// A modal window comes first, since it is the one that takes input while it is open. The result is
// null when no window of the program is active.
QWidget* ActiveForm() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// A component of a form: its children, and for a document form also the
// widgets of its client panel (which lives in a document tab).
QObject* ComponentOf(QObject* form, const std::string& name) {
    if (!form) return nullptr;
    const QString qname = QString::fromStdString(name);
    // The search is recursive and case-sensitive, unlike FindFormByName, which ignores case.
    if (QObject* found = form->findChild<QObject*>(qname)) return found;
    if (auto* editor = dynamic_cast<TFFileEditor*>(form); editor && editor->PClient)
        return editor->PClient->findChild<QObject*>(qname);
    return nullptr;
}

// The widget a menu item is drawn in: its parent's open list, or the menu bar.
QWidget* MenuControlOf(TECMenuItem* item) {
    if (!item) return nullptr;
    if (TECMenuItem* parent = item->Parent())
        if (auto* list = reinterpret_cast<QWidget*>(parent->ListWindow()); list && list->isVisible()) return list;
    return dynamic_cast<QWidget*>(item->OwnerMenu());
}

// The key of a typed character on a US keyboard (0: a character only).
int KeyOfCharacter(QChar c) {
    // Qt's key codes for these characters equal their upper-case character codes, so 'a' becomes
    // 0x41, which is Qt::Key_A.
    const char16_t u = c.toUpper().unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ') return static_cast<int>(u);
    return 0;
}

// The control given the focus (its window activated first when needed);
// the focus widget when it is the control or inside it.
QWidget* KeyReceiver(QWidget* control) {
    if (!control->hasFocus()) {
        if (!control->window()->isActiveWindow()) control->window()->activateWindow();
        control->setFocus(Qt::OtherFocusReason);
    }
    // A compound control may pass the focus to a child, as an editable combo box does to its line
    // edit; keys must then go to the child. If the focus landed elsewhere, the control itself gets
    // them.
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus)) ? focus : control;
}

QPoint Middle(const QRect& rect) { return QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2); }

} // namespace

// --- the pointer ------------------------------------------------------------------------------

QPoint TQVCursorPointer::Pos() { return QCursor::pos(); }
void TQVCursorPointer::SetPos(const QPoint& point) { QCursor::setPos(point); }

// --- the step bubble --------------------------------------------------------------------------

TFShowModule::TFShowModule(TFProgramModule& main)
    : QDialog(&main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FMain(main) {
    setObjectName("FShowModule");
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(RedOf(Cream), GreenOf(Cream), BlueOf(Cream)));
    setPalette(colours);
    setAutoFillBackground(true);
    HShow = new TECXMLHelp(this);
    HShow->setObjectName("HShow");
    HShow->SetAutosize(true);
    HShow->SetParagraph(8);
    HShow->SetColor(Cream);
    HShow->setFrameShape(QFrame::NoFrame);
    // The bubble takes the size of its page: nothing to scroll.
    HShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HShow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HShow->move(8, 8);
    // Leading spaces are dropped and the scheme is compared without regard to case. References
    // with another scheme do nothing.
    HShow->OnClickRef = [this](TECXMLHelp*, const std::string& reference) {
        std::string ref = reference;
        ref.erase(0, ref.find_first_not_of(' '));
        if (SameText(ref.substr(0, 7), "http://") || SameText(ref.substr(0, 8), "https://")) FMain.OpenHelperUrl(ref);
    };
    SShow = new QFrame(this);
    SShow->setObjectName("SShow");
    SShow->setFrameShape(QFrame::HLine);
    SShow->setFixedHeight(1);
    CBNotStop = new QCheckBox("Continue without stop", this);
    CBNotStop->setObjectName("CBNotStop");
    // The clicked signal comes from the user only, so the setChecked in LayoutBubble does not
    // write the flag back.
    QObject::connect(CBNotStop, &QCheckBox::clicked, this, [this] { FMain.FTutorialNoStop = CBNotStop->isChecked(); });
    BBNext = new QPushButton("Next (Space)", this);
    BBNext->setObjectName("BBNext");
    // done() emits finished, and the handler connected in PerformShow stores the result for the
    // waiting lesson thread.
    QObject::connect(BBNext, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    BBStop = new QPushButton("Stop (Esc)", this);
    BBStop->setObjectName("BBStop");
    QObject::connect(BBStop, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// Must run after the page is filled and the mode is set, as both decide the size. In Modal mode a
// page 300 wide and 100 high gives h = 104, a bubble of 316 by 169 and a view 104 high. A small
// page falls back to 240 by 85 in Modal mode, or 240 by 65 in Stop mode, both with a view of 20.
void TFShowModule::LayoutBubble() {
    const int w = HShow->ContentWidth();
    const int h = HShow->ContentHeight() + 4;  // the last line's descent
    const bool buttons = FMode != TMode::Plain;
    int cw = w + 16, ch = h + 16, viewHeight = ch - 16;
    if (FMode == TMode::Modal) {
        cw = w <= 240 ? 240 : w + 16;
        ch = h <= 20 ? 85 : h + 65;
        viewHeight = ch - 65;
    } else if (FMode == TMode::Stop) {
        cw = w <= 240 ? 240 : w + 16;
        ch = h <= 20 ? 65 : h + 45;
        viewHeight = ch - 45;
    }
    setFixedSize(cw, ch);
    HShow->setGeometry(8, 8, cw - 16, viewHeight);
    SShow->setGeometry(10, ch - 51, cw - 20, 1);
    CBNotStop->setGeometry(10, ch - 48, cw - 20, 18);
    // In a bubble 240 wide Stop starts at 140 and Next at 44, with 6 pixels between them. In Stop
    // mode the single button is centred at (240 - 90) / 2 = 75.
    BBStop->setGeometry(cw - 10 - 90, ch - 30, 90, 22);
    BBNext->setGeometry(cw - 10 - 90 - 6 - 90, ch - 30, 90, 22);
    if (FMode == TMode::Stop) BBStop->setGeometry((cw - 90) / 2, ch - 30, 90, 22);
    SShow->setVisible(FMode == TMode::Modal);
    CBNotStop->setVisible(FMode == TMode::Modal);
    BBNext->setVisible(FMode == TMode::Modal);
    BBStop->setVisible(buttons);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, cw, ch), 4.5, 4.5);
    // The window has no frame, so the mask alone rounds its corners. It depends on the size and is
    // made anew with each layout.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    // The flag lives in the main form and outlasts a single step, so the box is refreshed from it
    // each time.
    CBNotStop->setChecked(FMain.FTutorialNoStop);
    update();
}

void TFShowModule::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Where tool windows open, clear of the main window's menus; a bubble
    // shown again stays where it was.
    if (!event->spontaneous()) PlaceToolWindow(*this);
}

// PerformShow gives the focus to the bubble itself, so these keys arrive here instead of at a
// button. Space accepts in each mode.
void TFShowModule::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // A stop bubble's one button continues.
        done(FMode == TMode::Stop ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    if (event->key() == Qt::Key_Space) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFShowModule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(RedOf(Cream), GreenOf(Cream), BlueOf(Cream)));
    // The rectangle is inset so that the 2 pixel outline stays inside the window's mask.
    painter.drawRoundedRect(QRectF(1, 1, width() - 3, height() - 3), 4.5, 4.5);
}

// --- the thread -------------------------------------------------------------------------------

struct TTicherThread::TSync {
    // Guards Stop and also the Done, Running and Abandoned flags of each OnMain call, so a stop
    // and the start of a call cannot cross. The block is shared because a queued call may still
    // hold it after the thread object is gone.
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stop = false;
};

TTicherThread::TTicherThread(TFProgramModule& program, std::string languageCode, std::string scriptPath)
    : FProgram(program), FLanguageCode(std::move(languageCode)), FScriptPath(std::move(scriptPath)),
      FSync(std::make_shared<TSync>()) {
    // Started in the body, when all members are constructed, because Execute uses them at once.
    FThread = std::thread([this] { Execute(); });
}

// The thread has to be joined before its std::thread member is destroyed, or the program would be
// terminated. After Finish there is nothing left to join and FBubble is null, so this does no more
// work.
TTicherThread::~TTicherThread() {
    Stop();
    Join();
    if (FBubble) delete FBubble.data();
}

void TTicherThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(FSync->Lock);
        // Set under the lock: otherwise a waiter that has just tested the flag but is not yet
        // asleep could miss the wake-up.
        FSync->Stop = true;
    }
    FSync->Wake.notify_all();
}

bool TTicherThread::Stopping() const {
    std::lock_guard<std::mutex> lock(FSync->Lock);
    return FSync->Stop;
}

void TTicherThread::Join() {
    // The test allows a second call, as when the destructor follows Finish.
    if (FThread.joinable()) FThread.join();
}

// A pause that a stop request cuts short. False means the lesson is stopping and the caller should
// give up its step; a negative time counts as 0.
bool TTicherThread::Sleep(int milliseconds) {
    std::unique_lock<std::mutex> lock(FSync->Lock);
    FSync->Wake.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), [this] { return FSync->Stop; });
    return !FSync->Stop;
}

// Runs a function on the main thread and waits for it. Call it from the lesson's thread only: on
// the main thread it would block the event loop that has to run the call. It returns false when a
// stop came before the call began, so results written by the function must not be used then; an
// exception thrown by the function is thrown again here.
bool TTicherThread::OnMain(const std::function<void()>& run) {
    // A call the main thread has begun is waited for to its end (it may
    // refer to the thread's locals); one not begun is dropped on a stop.
    struct TCall {
        bool Done = false, Running = false, Abandoned = false;
        std::exception_ptr Error;
    };
    // Shared with the queued lambda, which may be delivered after this function has returned.
    auto call = std::make_shared<TCall>();
    auto sync = FSync;
    {
        std::lock_guard<std::mutex> lock(sync->Lock);
        if (sync->Stop) return false;
    }
    QMetaObject::invokeMethod(
        &FProgram,
        [call, sync, run] {
            {
                std::lock_guard<std::mutex> lock(sync->Lock);
                // The function may refer to locals of a caller that has already left, so an
                // abandoned call must not run.
                if (call->Abandoned) return;
                call->Running = true;
            }
            // An exception must not pass into Qt's event loop. It is kept and thrown again on the
            // lesson's thread, where Execute turns it into the lesson's error.
            std::exception_ptr error;
            try {
                run();
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(sync->Lock);
                call->Done = true;
                call->Error = error;
            }
            sync->Wake.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(sync->Lock);
    // On a stop the main thread may sit in Join without handling events. Giving up a call that has
    // not begun lets this thread end, where waiting for it would lock both.
    sync->Wake.wait(lock, [&] { return call->Done || (sync->Stop && !call->Running); });
    if (!call->Done) {
        // The lock is held since the wait returned, so the main thread cannot begin the call
        // between the test and this mark.
        call->Abandoned = true;
        return false;
    }
    if (call->Error) std::rethrow_exception(call->Error);
    return true;
}

// An exception leaving a std::thread function ends the program, so each is turned into FError,
// which Finish reports.
void TTicherThread::Execute() {
    try {
        RunScript();
    } catch (const std::exception& error) {
        FError = error.what();
    } catch (...) {
        FError = "unknown error";
    }
    // Set last, after the error text: HelpTimerTick takes it as the sign that joining will not
    // hold up the main thread.
    FFinished = true;
}

// Steps are carried out while the tokens are still being fed, each as soon as it closes. A faulty
// step therefore ends the lesson only when it is reached, after the earlier ones have played.
void TTicherThread::RunScript() {
    OnMain([this] {
        FStartPointer = FProgram.TutorialPointer()->Pos();
        // Tells Finish that there is a position to put back; the call may have been dropped by an
        // early stop.
        FStartPointerRead = true;
        FProgram.FNextDocumentName = "SampleForm";
    });
    std::ifstream file(FScriptPath, std::ios::binary);
    if (!file) throw std::runtime_error("the script cannot be read");
    std::string bytes;
    bytes.resize(static_cast<size_t>(MaxScriptBytes));
    file.read(bytes.data(), MaxScriptBytes);
    // Cuts the buffer from the full limit to the bytes really read.
    bytes.resize(static_cast<size_t>(file.gcount()));
    const THelpTokens tokens =
        TokenizeHelp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    TQVScriptAssembler assembler(tokens.MaxDepth);
    for (const THelpToken& token : tokens.Tokens) {
        // True means a step has closed and must be taken with TakeClosed before the next token is
        // fed.
        if (assembler.Feed(token)) {
            TQVTutorialStep step = assembler.TakeClosed();
            ExecuteStep(step);
        }
        if (Stopping()) break;
    }
    // A stop request ends the lesson at once: the step being read is dropped.
    if (!Stopping() && assembler.Finish()) {
        TQVTutorialStep step = assembler.TakeClosed();
        ExecuteStep(step);
    }
    // Reached after an Exit step or a stop too; only an exception skips it.
    FCompleted = true;
}

// Moves the pointer in steps of about 10 ms, taking each from where the pointer really is. With
// 100 pixels to go and a time of 50 there are 5 moves: 100/5, 80/4, 60/3 and 40/2 are 20 each, and
// the last goes straight to the target, which also absorbs the rounding. A time below 1 jumps.
// Must not be called inside OnMain, since it uses OnMain itself.
void TTicherThread::Glide(const QPoint& target, int time, bool dragWindow) {
    TQVTutorialPointer* pointer = FProgram.TutorialPointer();
    auto moveTo = [&](const QPoint& to) {
        return OnMain([&] {
            // Read before the pointer is moved, so a dragged window shifts by exactly the same
            // distance.
            const QPoint from = pointer->Pos();
            pointer->SetPos(to);
            if (dragWindow)
                if (auto* window = qobject_cast<QWidget*>(FTarget.data())) window->move(window->pos() + (to - from));
        });
    };
    if (time < 1) {
        moveTo(target);
        return;
    }
    int moves = std::max(1, time / 10);
    for (;;) {
        const auto started = std::chrono::steady_clock::now();
        QPoint now;
        if (!OnMain([&] { now = pointer->Pos(); })) return;
        // Within 2 pixels counts as arrived.
        if (std::abs(now.x() - target.x()) <= 2 && std::abs(now.y() - target.y()) <= 2) return;
        const QPoint step((target.x() - now.x()) / moves, (target.y() - now.y()) / moves);
        const QPoint to = moves > 1 ? now + step : target;
        if (!moveTo(to)) return;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (!Sleep(10 + static_cast<int>(took.count()))) return;
        if (moves > 1) --moves;
        else if (to == target) return;  // the pointer cannot be moved (Wayland): the glide ends
    }
}

// Runs on the lesson's thread. Whatever touches widgets goes through OnMain, while the pauses stay
// outside it so that the main thread keeps working. Exceptions end the lesson through Execute.
void TTicherThread::ExecuteStep(TQVTutorialStep& step) {
    if (!step.ForThisEdition()) return;
    // Page and file names are used to build paths, so both are checked before any part of the step
    // runs.
    if (!step.HelpPage.empty() && !IsPlainHelpName(step.HelpPage))
        throw std::runtime_error("the page name \"" + step.HelpPage + "\" is not a plain name");
    if (!step.TmpFile.empty() && !IsPlainHelpName(step.TmpFile))
        throw std::runtime_error("the file name \"" + step.TmpFile + "\" is not a plain name");
    {
        // GetTutorialImageName reads this name from outside the lesson's thread. A step without a
        // file clears the previous one.
        std::lock_guard<std::mutex> lock(FTmpLock);
        FTmpFile = step.TmpFile;
    }
    step.Time = ClampTime(step.Time);
    // Comes before the step itself, which works on FTarget.
    OnMain([&] { ResolveNames(step); });
    switch (step.Kind) {
    case TQVStepKind::Move: {
        const TQVMoveKind kind = step.Move;
        QPoint point;
        bool go = false;
        bool drag = false;
        OnMain([&] {
            // Remembered for later button steps: after a move to a caption button SendButton sends
            // no mouse events.
            FLastMove = kind;
            TQVTutorialPointer* pointer = FProgram.TutorialPointer();
            if (kind == TQVMoveKind::Control && FTarget) {
                go = TargetPoint(step, point);
                point += QPoint(step.X, step.Y);
            } else if (kind == TQVMoveKind::Offset) {
                point = pointer->Pos() + QPoint(step.X, step.Y);
                go = true;
                // Stage 2 means that the pointer went to the caption (1) and the button was then
                // pressed (2); only then does the window follow.
                drag = FDragStage == 2;
            } else if (kind == TQVMoveKind::CaptionButton) {
                auto* form = qobject_cast<QWidget*>(FTarget.data());
                if (form && (SameText(step.Button, "Close") || SameText(step.Button, "Move"))) {
                    // For a frame at left 100, top 50 and width 400, Move aims at (300, 60) and
                    // Close at (489, 60), since QRect::right() is 499.
                    const QRect frame = form->frameGeometry();
                    point = SameText(step.Button, "Close") ? QPoint(frame.right() - 10, frame.top() + 10)
                                                           : QPoint(frame.left() + frame.width() / 2, frame.top() + 10);
                    if (SameText(step.Button, "Move")) FDragStage = 1;
                    go = true;
                }
            }
        });
        // Outside the OnMain call above, because Glide makes its own calls.
        if (go) Glide(point, step.Time, drag);
        break;
    }
    case TQVStepKind::Click:
    case TQVStepKind::ButtonDown:
    case TQVStepKind::ButtonUp:
    case TQVStepKind::DoubleClick: {
        // A click that opens a modal dialog would keep a sent event, and so OnMain, from returning
        // until the dialog closes. Posting lets the lesson go on and work in that dialog.
        const bool post = step.Modal;
        if (step.Kind == TQVStepKind::DoubleClick) {
            OnMain([&] { SendButton(step, QEvent::MouseButtonDblClick, post); });
        } else if (step.Kind == TQVStepKind::Click) {
            OnMain([&] { SendButton(step, QEvent::MouseButtonPress, post); });
            if (step.Time > 0 && !Sleep(step.Time)) return;
            OnMain([&] { SendButton(step, QEvent::MouseButtonRelease, post); });
        } else {
            const bool down = step.Kind == TQVStepKind::ButtonDown;
            OnMain([&] {
                // An empty target passes here, and SendButton then does nothing. Another object,
                // neither widget nor menu item, ends the lesson with an error.
                if (FTarget && !qobject_cast<QWidget*>(FTarget.data()) && !dynamic_cast<TECMenuItem*>(FTarget.data()))
                    throw std::runtime_error("the button step is aimed at something that is not a control");
                // The press takes the drag from stage 1 to 2; the release below returns it to 0.
                if (down && FLastMove == TQVMoveKind::CaptionButton && FDragStage > 0) ++FDragStage;
                FButtonHeld = down;
                SendButton(step, down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, post);
                if (!down) FDragStage = 0;
            });
            if (step.Time > 0) Sleep(step.Time);
        }
        break;
    }
    case TQVStepKind::Press:
        OnMain([&] {
            auto* control = qobject_cast<QWidget*>(FTarget.data());
            // Escape is the only key this step knows; other text does nothing.
            if (!control || !control->isVisible() || !SameText(step.Typed, "Esc")) return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(KeyReceiver(control), &press);
        });
        break;
    case TQVStepKind::Type: {
        const QString text = QString::fromStdString(step.Typed);
        if (text.isEmpty()) break;
        // The time is shared among the characters: 1000 ms for 8 of them gives 125 each. The empty
        // text was ruled out above, so there is no division by zero.
        const int pause = step.Time > 0 ? step.Time / static_cast<int>(text.size()) : 0;
        // The control takes the focus first, so that the first key already
        // reaches it as the user's would.
        if (!OnMain([&] {
                if (auto* control = qobject_cast<QWidget*>(FTarget.data()); control && control->isVisible())
                    KeyReceiver(control);
            }))
            return;
        for (const QChar c : text) {
            const auto started = std::chrono::steady_clock::now();
            bool sent = false;
            if (!OnMain([&] {
                    auto* control = qobject_cast<QWidget*>(FTarget.data());
                    if (!control || !control->isVisible()) return;
                    // Keys go where the user's keys go: the control takes the focus.
                    QWidget* receiver = KeyReceiver(control);
                    const int key = KeyOfCharacter(c);
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(receiver, &press);
                    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(receiver, &release);
                    sent = true;
                }))
                return;
            // The target is gone or hidden, so the rest of the text is dropped and the lesson goes
            // on.
            if (!sent) break;
            if (pause > 0) {
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
                if (!Sleep(pause + static_cast<int>(took.count()))) return;
            }
        }
        break;
    }
    case TQVStepKind::Show: {
        bool waits = false;
        OnMain([&] { waits = PerformShow(step); });
        // A modal or stop bubble holds the lesson until it is answered.
        while (waits) {
            int result = -1;
            // FBubbleResult is written on the main thread, so it is read there too. It stays -1
            // until the bubble is answered.
            if (!OnMain([&] { result = FBubbleResult; })) break;
            if (result == QDialog::Accepted) break;
            if (result == QDialog::Rejected) {
                // The button of a stop bubble also gives Rejected, but there it means continue;
                // only refusing a modal bubble ends the lesson.
                if (!step.Stop) Stop();
                break;
            }
            if (!Sleep(20)) break;
        }
        break;
    }
    case TQVStepKind::CreateNew: {
        // The name becomes the form's object name, by which later steps find the document.
        if (!IsComponentName(step.Text))
            throw std::runtime_error("\"" + step.Text + "\" is not a valid name for the new document");
        OnMain([&] { FProgram.TutorialCreateDocument(step.Text, step.DocKind); });
        break;
    }
    case TQVStepKind::Wait:
        // A step without a time waits one second.
        Sleep(step.Time < 1 ? 1000 : step.Time);
        break;
    case TQVStepKind::WaitWindow:
        // Looks 51 times with 100 ms between, about 5 seconds. If the window does not appear, the
        // lesson goes on without an error.
        for (int poll = 0; poll < 51; ++poll) {
            bool found = false;
            if (!OnMain([&] {
                    QWidget* form = ActiveForm();
                    found = form && SameText(form->objectName().toStdString(), step.Text);
                }))
                return;
            if (found || !Sleep(100)) break;
        }
        break;
    case TQVStepKind::CloseActiveWindow:
        OnMain([&] { CloseActiveDialog(); });
        break;
    case TQVStepKind::Exit:
        // Only raises the flag; the loop in RunScript sees it after this step and ends.
        Stop();
        break;
    default:
        break;
    }
}

// --- main-thread parts ------------------------------------------------------------------------

void TTicherThread::ResolveNames(const TQVTutorialStep& step) {
    for (const TQVTargetName& name : step.Names) {
        if (name.CaptionMove) {
            // A caption move aims at the form itself, not at a component of it.
            FTarget = name.Clear ? nullptr : FProgram.FindFormByName(name.Form);
        } else if (name.Form.empty()) {
            // Without a form name the component is sought in the window active now, so the result
            // depends on the earlier steps. A component not found empties the target, while an
            // unknown form leaves it as it was.
            FTarget = ComponentOf(ActiveForm(), name.Component);
        } else if (QObject* form = FProgram.FindFormByName(name.Form)) {
            FTarget = ComponentOf(form, name.Component);
        }
    }
}

// Gives the screen point to aim at, choosing the spot by the kind of control and falling back to
// the middle of the widget. False means the target cannot be pointed at and the move is skipped.
bool TTicherThread::TargetPoint(const TQVTutorialStep& step, QPoint& point) {
    QObject* target = FTarget.data();
    if (auto* item = dynamic_cast<TECMenuItem*>(target)) {
        // An index outside the list is ignored and the item itself stays the target.
        if (step.Index >= 0 && step.Index < item->GetCount()) item = item->GetItem(step.Index);
        QWidget* control = MenuControlOf(item);
        if (!item->Shown()) return false;
        if (!control) {
            // The item is shown but has no widget to map from, so the pointer's own position is
            // used and it stays put.
            point = FProgram.TutorialPointer()->Pos();
            return true;
        }
        const TECItemRect& r = item->ItemRect();
        const QPoint local = SameText(step.Button, "DropDown") ? QPoint(r.Right - 4, (r.Top + r.Bottom) / 2)
                                                               : QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        point = control->mapToGlobal(local);
        return true;
    }
    auto* control = qobject_cast<QWidget*>(target);
    if (!control || !control->isVisible()) return false;
    QPoint local = Middle(control->rect());
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        // A missing (negative) index means the first row; one past the end leaves the middle of
        // the list.
        const int index = std::max(0, step.Index);
        if (index < list->count()) {
            const QRect r = list->visualItemRect(list->item(index));
            // Item rectangles are in viewport coordinates and must be converted to those of the
            // list before the mapping to the screen.
            local = list->viewport()->mapTo(list, QPoint(list->width() / 2, r.top() + r.height() / 2));
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        QTreeWidgetItem* node = nullptr;
        // A caption wins over the index. It is matched without regard to case at any depth, while
        // the index counts top-level nodes only.
        if (!step.Caption.empty()) {
            const auto found = tree->findItems(QString::fromStdString(step.Caption),
                                               Qt::MatchFixedString | Qt::MatchRecursive);
            if (!found.isEmpty()) node = found.first();
        } else if (step.Index >= 0 && step.Index < tree->topLevelItemCount()) {
            node = tree->topLevelItem(step.Index);
        }
        if (node) {
            const QRect r = tree->visualItemRect(node);
            local = tree->viewport()->mapTo(tree, QPoint(r.left() + 10, r.top() + r.height() / 2));
        }
    } else if (auto* pages = dynamic_cast<TECPageControl*>(control)) {
        // An unknown page gives an empty rectangle and leaves the middle of the control.
        if (!step.Page.empty()) {
            const QRect r = pages->GetTabRectByName(QString::fromStdString(step.Page).trimmed());
            if (!r.isEmpty()) local = Middle(r);
        }
    } else if (auto* window = dynamic_cast<TQVWindow*>(control)) {
        if (!step.Rule.empty()) {
            // The marker kind is the position in this list plus 1, so "measure" gives 4. The order
            // must fit what GetRuleMarkerPoint expects; 0 stands for an unknown word.
            const char* rules[] = {"staffleft", "staffright", "stafftop", "measure", "dole"};
            int kind = 0;
            for (int i = 0; i < 5; ++i)
                if (SameText(step.Rule, rules[i])) kind = i + 1;
            if (kind == 0) {
                point = FProgram.TutorialPointer()->Pos();
                return true;
            }
            local = window->GetRuleMarkerPoint(kind);
        } else if (!step.Scroll.empty()) {
            const bool horizontal = SameText(step.Scroll, "horizontal");
            window->GetScrollBarPoint(horizontal, TutorialInteger(step.Button) == 1 ? 1 : 0, local);
        } else if (!step.Page.empty()) {
            local = window->GetPagePoint(TutorialInteger(step.Page));
        } else {
            local = window->GetNotePoint(step.Piece, step.Part, step.Staff, step.Measure, step.Dole, step.Height,
                                         step.Index);
        }
    } else if (auto* guitar = dynamic_cast<TECGuitar*>(control)) {
        QPoint at;
        // A negative result means no such place on the fretboard, and the middle is kept.
        if (guitar->NotePosition(step.String, step.Fret, at) >= 0) local = at;
    } else if (qobject_cast<QComboBox*>(control) || dynamic_cast<TECCharButton*>(control)) {
        if (SameText(step.Button, "DropDown")) local = QPoint(control->width() - 6, control->height() / 2);
    } else if (qobject_cast<QAbstractSpinBox*>(control)) {
        // The upper half of a spin box holds its up button and the lower half the down button: at
        // height 20 the point is at 5 or at 15.
        local = QPoint(control->width() / 2,
                       SameText(step.Button, "Down") ? control->height() * 3 / 4 : control->height() / 4);
    }
    point = control->mapToGlobal(local);
    return true;
}

// Sends one mouse event to whatever lies under the pointer inside the target. Runs on the main
// thread; a missing or hidden target is passed over.
void TTicherThread::SendButton(const TQVTutorialStep& step, QEvent::Type type, bool post) {
    QObject* target = FTarget.data();
    QWidget* control = qobject_cast<QWidget*>(target);
    if (auto* item = dynamic_cast<TECMenuItem*>(target)) control = MenuControlOf(item);
    if (!control || !control->isVisible()) return;
    const QPoint global = FProgram.TutorialPointer()->Pos();
    if (FLastMove == TQVMoveKind::CaptionButton) {
        // The caption's buttons: Close closes the form; Move drags it with
        // the pointer between the button's down and up.
        if (type == QEvent::MouseButtonRelease && step.Kind == TQVStepKind::Click && SameText(step.Button, "Close"))
            control->close();
        return;
    }
    const Qt::MouseButton button = SameText(step.Button, "right") ? Qt::RightButton : Qt::LeftButton;
    QWidget* receiver = control;
    QPoint local = control->mapFromGlobal(global);
    // The event goes directly to a widget, without Qt's own search for the child under the
    // pointer, so the child is found and the position converted here.
    if (QWidget* child = control->childAt(local)) {
        receiver = child;
        local = child->mapFromGlobal(global);
    }
    // Qt reports the buttons held after the event, so a release has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    auto* event = new QMouseEvent(type, QPointF(local), QPointF(global), button, held, Qt::NoModifier);
    if (post) {
        // postEvent takes ownership of the event, while sendEvent leaves it to the caller; hence
        // the delete in the other branch only.
        QApplication::postEvent(receiver, event);
    } else {
        QApplication::sendEvent(receiver, event);
        delete event;
    }
}

// Fills and shows the bubble and returns true when the lesson must wait for an answer. One bubble
// serves the whole lesson; FBubble turns null by itself if the window is deleted, and a new one is
// made here.
bool TTicherThread::PerformShow(const TQVTutorialStep& step) {
    if (!FBubble) {
        FBubble = new TFShowModule(FProgram);
        QObject::connect(FBubble.data(), &QDialog::finished, FBubble.data(), [this](int result) { FBubbleResult = result; });
    }
    TFShowModule& bubble = *FBubble;
    bubble.HShow->BeginUpdate();
    try {
        bubble.HShow->SetFileName(LanguageFileName(TQVLanguageFamily::TutorialPage, FLanguageCode,
                                                   FProgram.ProgramFolder(), step.HelpPage));
        bubble.HShow->ClearTopics();
        bubble.HShow->AddTopic(step.Text);
    } catch (...) {
        // The update is closed on failure too, or the help view would stay locked while the error
        // travels back to the lesson's thread.
        bubble.HShow->EndUpdate();
        throw;
    }
    bubble.HShow->EndUpdate();
    // Without a time the bubble stays for 1000 ms. Only a plain bubble is hidden by this, in
    // CheckBubbleTimeout.
    FBubbleExpiry = FProgram.TickCount() + static_cast<uint32_t>(step.Time > 0 ? step.Time : 1000);
    // Taken before the bubble is shown, so that a plain bubble can hand the activation back. Steps
    // without a form name look in the active window, and keys need it as well.
    QPointer<QWidget> before = ActiveForm();
    bool waits = false;
    // Cleared before the bubble opens; an old answer would end the new wait at once.
    FBubbleResult = -1;
    // "Continue without stop" turns modal bubbles into plain ones but has no effect on stop
    // bubbles.
    if (step.Stop || (step.Modal && !FProgram.FTutorialNoStop)) {
        // Qt applies a change of modality only when a window is shown, so a visible bubble is
        // hidden first.
        if (bubble.isVisible()) bubble.hide();
        bubble.SetMode(step.Stop ? TFShowModule::TMode::Stop : TFShowModule::TMode::Modal);
        bubble.LayoutBubble();
        // Modal to the program, answered while the lesson's thread waits:
        // no event loop of its own runs inside this call.
        bubble.setWindowModality(Qt::ApplicationModal);
        // Unlike exec(), open() returns at once, so the OnMain call ends and the main thread can
        // handle the answer.
        bubble.open();
        bubble.activateWindow();
        bubble.setFocus();
        waits = true;
    } else {
        bubble.SetMode(TFShowModule::TMode::Plain);
        bubble.setWindowModality(Qt::NonModal);
        bubble.LayoutBubble();
        bubble.show();
        if (before && before != FBubble) before->activateWindow();
    }
    return waits;
}

void TTicherThread::CloseActiveDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    // The lesson must close neither the main form nor its own bubble.
    if (!modal || modal == &FProgram || modal == FBubble) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

// Called on each tick of the help timer. Modal and stop bubbles have no time limit.
void TTicherThread::CheckBubbleTimeout() {
    if (!FBubble || FBubble->Mode() == TFShowModule::TMode::Modal || !FBubble->isVisible()) return;
    if (FBubble->Mode() == TFShowModule::TMode::Stop) return;  // a stop bubble waits for its button
    // The signed difference stays right when the 32-bit counter wraps: with the expiry at 0x10 and
    // the count at 0xFFFFFFF0 it is -32, so the bubble stays.
    if (static_cast<int32_t>(FProgram.TickCount() - FBubbleExpiry) >= 0) FBubble->hide();
}

std::string TTicherThread::TmpFile() const {
    std::lock_guard<std::mutex> lock(FTmpLock);
    return FTmpFile;
}

// Call on the main thread. It waits for the lesson to end, so a running one must be stopped first.
// Returns true if the script ran without an error.
bool TTicherThread::Finish() {
    // Comes first: once the thread is joined, its fields can be read without a lock and it can no
    // longer use the bubble.
    Join();
    if (FBubble) {
        delete FBubble.data();
        FBubble = nullptr;
    }
    if (FStartPointerRead) FProgram.TutorialPointer()->SetPos(FStartPointer);
    if (!FError.empty()) {
        const std::string name = std::filesystem::path(FScriptPath).filename().string();
        FProgram.TutorialMessage("The lesson \"" + name + "\" ended: " + FError + ".");
    }
    return FCompleted && FError.empty();
}

// --- the main form's side ---------------------------------------------------------------------

void TFProgramModule::TQVTutorialDeleter::operator()(TTicherThread* thread) const { delete thread; }
void TFProgramModule::TQVTutorialDeleter::operator()(TQVTutorialPointer* pointer) const { delete pointer; }

TFProgramModule::TQVHelpersCloser::~TQVHelpersCloser() {
    // The lesson goes first, because its thread works on the owner's windows until it is joined.
    Owner->StopTutorial();
    // Also a bubble that was closed and waits for its deferred deletion.
    for (TFHelperModule* bubble : Owner->findChildren<TFHelperModule*>(Qt::FindDirectChildrenOnly)) delete bubble;
}

// The system pointer is made on first use, unless SetTutorialPointer has supplied another.
TQVTutorialPointer* TFProgramModule::TutorialPointer() {
    if (!FTutorialPointer) FTutorialPointer.reset(new TQVCursorPointer);
    return FTutorialPointer.get();
}

// Do not replace the pointer while a lesson runs: Glide holds the raw address for the whole of its
// movement. The release() is needed because the member has its own deleter type.
void TFProgramModule::SetTutorialPointer(std::unique_ptr<TQVTutorialPointer> pointer) {
    FTutorialPointer.reset(pointer.release());
}

bool TFProgramModule::TutorialRunning() const { return FTutorialThread != nullptr; }

void TFProgramModule::TutorialMessage(const std::string& text) {
    if (TutorialMessageHook)
        TutorialMessageHook(text);
    else
        ShowMessageBlock("Lessons", text, 1, 0);
}

// Does nothing when a lesson is running, the name is not plain or the script does not exist. One
// lesson runs at a time.
void TFProgramModule::StartTutorial(const std::string& name) {
    if (FTutorialThread) return;
    if (!IsPlainHelpName(name)) return;
    QApplication::restoreOverrideCursor();
    if (FHelperModule) FHelperModule->close();
    if (ResetPalettesHook) ResetPalettesHook();
    const std::string script = FProgramFolder + "Teacher/" + name + ".xml";
    std::error_code error;
    // With the error code a failed query gives false instead of throwing.
    if (!std::filesystem::is_regular_file(script, error)) return;
    // The user's form gets the activation back from the helper bubble, since steps without a form
    // name work on the active window.
    if (FFormBeforeHelper) FFormBeforeHelper->activateWindow();
    FTutorialNoStop = false;
    FTutorialEnded = false;
    std::string code = "ENU";
    if (TECLanguage* language = LanguageInstance()) code = language->GetLanguage();
    // The constructor starts the thread at once, so the flags above have to be reset before it.
    FTutorialThread.reset(new TTicherThread(*this, code, script));
}

// The stop request has to precede Finish, which would otherwise wait for the whole lesson.
// FTutorialEnded is left alone, so a lesson stopped here does not bring up the list of lessons.
void TFProgramModule::StopTutorial() {
    if (!FTutorialThread) return;
    FTutorialThread->Stop();
    FTutorialThread->Finish();
    FTutorialThread.reset();
}

void TFProgramModule::HelpTimerTick() {
    if (FTutorialThread) {
        FTutorialThread->CheckBubbleTimeout();
        // Finish is called only when the thread reports its end, so the join does not hold up the
        // program.
        if (FTutorialThread->Finished()) {
            FTutorialEnded = FTutorialThread->Finish();
            FTutorialThread.reset();
            QApplication::restoreOverrideCursor();
        }
    }
    // Offers the lessons again after one that ended without an error.
    if (!FTutorialThread && FTutorialEnded) ShowLessonsBubble();
}

void TFProgramModule::ShowLessonsBubble() {
    // Cleared first, so that later ticks do not open the bubble again.
    FTutorialEnded = false;
    if (!FHelperModule) FHelperModule = new TFHelperModule(*this);
    ShowHelperTopics({"Lessons"}, false, -1000, 0, 0, 0);
    FHelperModule->show();
}

// Empty when no lesson runs or the current step names no file; otherwise the file is taken from
// the Teacher folder.
std::string TFProgramModule::GetTutorialImageName() const {
    if (!FTutorialThread) return {};
    const std::string file = FTutorialThread->TmpFile();
    return file.empty() ? std::string() : FProgramFolder + "Teacher/" + file;
}

void TFProgramModule::RememberActiveForm(QWidget* now) {
    // The helper bubble is left out, so the form the user worked in before stays remembered for
    // StartTutorial.
    if (now && now != FHelperModule && now->isWindow()) FFormBeforeHelper = now;
}

// Names are compared without regard to case. Documents win over tool panels, those over the main
// form, and other top-level windows come last; null when nothing fits.
QObject* TFProgramModule::FindFormByName(const std::string& name) {
    const QString qname = QString::fromStdString(name);
    for (TFFileEditor* editor : FEditors)
        if (editor->objectName().compare(qname, Qt::CaseInsensitive) == 0) return editor;
    for (int tool = 0; tool < 16; ++tool)
        if (TQVToolPanel* panel = ToolPanel(tool))
            if (panel->objectName().compare(qname, Qt::CaseInsensitive) == 0) return panel;
    if (objectName().compare(qname, Qt::CaseInsensitive) == 0) return this;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().compare(qname, Qt::CaseInsensitive) == 0) return widget;
    return nullptr;
}

// Opens the sample document or takes the one already open, then adds a drum or tablature part if
// the kind asks for it and there is none. When an open sample is reused, formName is checked but
// not given to it.
void TFProgramModule::TutorialCreateDocument(const std::string& formName, int kind) {
    if (!IsComponentName(formName))
        throw std::runtime_error("\"" + formName + "\" is not a valid name for the new document");
    TFFileEditor* editor = nullptr;
    // Only the file name is compared, without its folder and without regard to case. If several
    // match, the last is taken.
    for (TFFileEditor* open : FEditors)
        if (SameText(std::filesystem::path(open->FileName).filename().string(), SampleFileName)) editor = open;
    if (!editor) {
        editor = new TFFileEditor(*this, this);
        editor->setObjectName(QString::fromStdString(formName));
        TQVScore& score = *editor->QVScore;
        score.BeginUpdate();
        try {
            EditingOf(score).AddDefaultPiece();
            EditingOf(score).AddStaff();
            // The second staff (voice code 16: staff 1, voice 0) gets the bass clef.
            if (TQVPiece* piece = score.GetPiece(0))
                if (TQVPart* part = piece->GetPart(0))
                    if (TQVMeasure* measure = part->GetMeasure(0))
                        for (int i = 0; i < measure->GetItemCount(); ++i)
                            if (auto* mark = dynamic_cast<TQVMark*>(measure->GetItem(i));
                                mark && mark->ItemType() == itClef && mark->VoiceCode() == 16)
                                mark->SetValue(2);
        } catch (...) {
            // On failure the update is closed before the editor is deleted, as the score belongs
            // to it.
            score.EndUpdate();
            delete editor;
            throw;
        }
        score.EndUpdate();
        // Building the sample is not the user's edit, so it must not be open to undo.
        score.ClearUndoStack();
        // The search above recognises the sample by this name the next time.
        editor->FileName = SampleFileName;  // a name only: nothing is read
        ApplyDrumMap(*editor);
        AddDocumentTab(editor, "VRK Quavertone sample");
        if (TECTabSheet* sheet = SheetOf(editor)) sheet->SetBrush(TQVBrush{TQVColor(14604751), TQVBrushStyle::Solid});
        FocusDocument(*editor);
        UpdateActions();
    }
    TQVScore& score = *editor->QVScore;
    // Looks in the part's first measure only and gives null when there is no part, measure or
    // clef.
    auto firstClef = [](TQVPart* part) -> TQVMark* {
        TQVMeasure* measure = part ? part->GetMeasure(0) : nullptr;
        if (!measure) return nullptr;
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (auto* mark = dynamic_cast<TQVMark*>(measure->GetItem(i)); mark && mark->ItemType() == itClef)
                return mark;
        return nullptr;
    };
    auto anyPart = [&](const std::function<bool(TQVPart*)>& test) {
        for (int p = 0; p < score.GetPieceCount(); ++p)
            for (int i = 0; i < score.GetPiece(p)->GetPartCount(); ++i)
                if (test(score.GetPiece(p)->GetPart(i))) return true;
        return false;
    };
    auto moveCursor = [&](TQVPart* part) {
        TQVWindow* window = editor->GetActiveWindow();
        TQVPiece* piece = score.GetActivePiece();
        // The index is counted in the active piece; without a window, piece or part the cursor
        // stays.
        if (window && piece && part) window->SetCursorPart(piece->IndexOfPart(part));
    };
    if (kind == TutorialDocDrum) {
        const bool hasDrums = anyPart([&](TQVPart* part) {
            const TQVMark* clef = firstClef(part);
            return clef && clef->Value() == 14;
        });
        // Repeating the step must not add a second drum part; one counts as present when a part's
        // first clef has the value 14.
        if (!hasDrums) {
            score.BeginUpdate();
            try {
                if (TQVPart* part = score.InsertPart()) {
                    if (TQVMark* clef = firstClef(part)) clef->SetValue(14);
                    moveCursor(part);
                }
            } catch (...) {
                score.EndUpdate();
                throw;
            }
            score.EndUpdate();
        }
    } else if (kind == TutorialDocTablature) {
        const bool hasTab = anyPart([](TQVPart* part) {
            for (int s = 0; s < part->GetStaffCount(); ++s)
                if (part->GetStaff(s)->Tablature()) return true;
            return false;
        });
        // A single tablature staff in any part of any piece is enough to leave the score as it is.
        if (!hasTab) {
            score.BeginUpdate();
            try {
                if (TQVPart* part = score.InsertPart()) {
                    if (TQVStaff* staff = part->GetStaff(0)) {
                        staff->SetTablature(true);
                        staff->SetFretCount(24);
                        staff->SetLineCount(6);
                        // Six values from the highest to the lowest, one for each of the six lines
                        // set above. The line count, this table and the loop limit must be changed
                        // together.
                        const uint8_t strings[] = {76, 71, 67, 62, 57, 52};
                        for (int s = 0; s < 6; ++s) staff->SetStringTuning(s, strings[s]);
                    }
                    moveCursor(part);
                }
            } catch (...) {
                score.EndUpdate();
                throw;
            }
            score.EndUpdate();
        }
    }
}

} // namespace qv
