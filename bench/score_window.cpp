// score-window: a developer's look at the score window. Opens a score file
// (whatever the score opens), shows it in a score window inside a top-level
// window and runs the 20 ms timer of the main form.
//
//   score-window [--size WxH] [--zoom P] [--script FILE] [--grab OUTDIR] SCOREFILE
//
// With --script the steps of the file run one by one without an event loop
// (and without blinking), and the program ends after the last. A step per
// line; empty lines and lines starting with # are skipped:
//   key [Ctrl+][Shift+][Alt+]NAME               NAME as Qt names keys: Right, PgDown, Tab, A, F5
//   click [right] [double] [Ctrl+][Shift+][Alt+] PAGE X Y
//                                               a press and release at X, Y millimetres from the
//                                               top-left corner of page PAGE (from 1)
//   drag [Ctrl+][Shift+][Alt+] PAGE X1 Y1 X2 Y2 a left press, ten moves and the release
//   wheel [Ctrl+][Shift+][Alt+] N               N notches (below 0 towards the user) at the last
//                                               mouse point
//   select SCOPE                                the Select symbols command of a scope (0..9)
//   bookmark N                                  sets bookmark N (0..9) at the cursor
//   clipboard NAME                              copy-measures, paste-measures, copy-section, paste-section
// A point off the window is scrolled into view first. After each step the
// cursor, zoom, scroll positions and selection count are printed, then the
// mouse location and the click and link events the step fired.
// --grab writes the window as OUTDIR/step-NNN.png before the first step and
// after each (without a script: once, after the window is shown).
#include "bench/benchservices.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace qv;

namespace {

struct TOptions {
    int Width = 1280;
    int Height = 800;
    int Zoom = 100;
    std::string Script;
    std::string GrabDir;
    std::string Score;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: score-window [--size WxH] [--zoom P] [--script FILE] [--grab OUTDIR] SCOREFILE\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.Width, &o.Height) != 2 || o.Width <= 0 || o.Height <= 0)
                return false;
        } else if (a == "--zoom" && i + 1 < argc) {
            o.Zoom = std::atoi(argv[++i]);
        } else if (a == "--script" && i + 1 < argc) {
            o.Script = argv[++i];
        } else if (a == "--grab" && i + 1 < argc) {
            o.GrabDir = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o.Score.empty()) {
            o.Score = a;
        } else {
            return false;
        }
    }
    return !o.Score.empty();
}

// One step of a script: a key, a click, a drag, the wheel or a Select command.
struct TScriptStep {
    enum TKind { KeyStep, Click, Drag, Wheel, Select, Bookmark } Kind = KeyStep;
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    bool Right = false;
    bool Double = false;
    int Page = 0;          // from 0
    double X1 = 0, Y1 = 0; // millimetres from the page's corner
    double X2 = 0, Y2 = 0;
    int Notches = 0;
    int Scope = 0;
    std::string Text; // the step as written
};

// --- clipcmd: the window's clipboard commands that no key reaches ---
const char* const ClipboardCommands[] = {"copy-measures", "paste-measures", "copy-section", "paste-section"};
bool IsClipboardCommand(const std::string& name) {
    return std::find(std::begin(ClipboardCommands), std::end(ClipboardCommands), name) !=
           std::end(ClipboardCommands);
}
void RunClipboardStep(qv::TQVWindow& window, const std::string& text) {
    const std::string name = text.substr(text.find(' ') + 1);
    if (name == "copy-measures") window.CopyMeasuresToClipboard();
    if (name == "paste-measures") window.PasteMeasuresFromClipboard();
    if (name == "copy-section") window.CopySectionToClipboard();
    if (name == "paste-section") window.PasteSectionFromClipboard();
}
// --- end of clipcmd ---

// Takes the modifier prefixes off a word.
std::string TakeModifiers(std::string word, Qt::KeyboardModifiers& modifiers) {
    bool found = true;
    while (found) {
        found = false;
        for (const auto& [prefix, modifier] :
             {std::pair{"Ctrl+", Qt::ControlModifier}, std::pair{"Shift+", Qt::ShiftModifier},
              std::pair{"Alt+", Qt::AltModifier}}) {
            const std::string p = prefix;
            if (word.rfind(p, 0) == 0) {
                modifiers |= modifier;
                word = word.substr(p.size());
                found = true;
            }
        }
    }
    return word;
}

bool ReadNumber(const std::string& word, double& value) {
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == 0 && std::isfinite(value);
}

// Reads the steps; a line that is not a step raises an error naming it.
std::vector<TScriptStep> ReadScript(const std::string& fileName) {
    std::ifstream in(fileName);
    if (!in) throw EQVError("Cannot open the script " + fileName);
    std::vector<TScriptStep> steps;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == '#') continue;
        line = line.substr(start);
        const auto bad = [&] { return EQVError("Script line " + std::to_string(number) + ": " + line); };
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        TScriptStep step;
        step.Text = line;
        if (verb == "key") {
            const std::string name = TakeModifiers(line.substr(4), step.Modifiers);
            const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(name));
            if (name.empty() || sequence.count() != 1) throw bad();
            step.Key = sequence[0].key();
            if (step.Key == 0 || step.Key == Qt::Key_unknown) throw bad();
            steps.push_back(step);
            continue;
        }
        if (verb == "select" || verb == "bookmark") {
            double scope = -1;
            std::string word, extra;
            if (!(words >> word) || !ReadNumber(word, scope) || scope != std::trunc(scope) || scope < 0 ||
                scope > 9 || (words >> extra))
                throw bad();
            step.Kind = verb == "select" ? TScriptStep::Select : TScriptStep::Bookmark;
            step.Scope = static_cast<int>(scope);
            steps.push_back(step);
            continue;
        }
        // --- clipcmd: clipboard commands without a key (kept in Text, run by RunClipboardStep) ---
        if (verb == "clipboard") {
            std::string name, extra;
            if (!(words >> name) || (words >> extra) || !IsClipboardCommand(name)) throw bad();
            step.Kind = TScriptStep::Select;
            step.Scope = -1;
            steps.push_back(step);
            continue;
        }
        // --- end of clipcmd ---
        if (verb != "click" && verb != "drag" && verb != "wheel") throw bad();
        step.Kind = verb == "click"  ? TScriptStep::Click
                    : verb == "drag" ? TScriptStep::Drag
                                     : TScriptStep::Wheel;
        // The words after the options and modifiers are numbers.
        std::vector<double> values;
        std::string word;
        while (words >> word) {
            if (values.empty() && step.Kind == TScriptStep::Click && word == "right") {
                step.Right = true;
            } else if (values.empty() && step.Kind == TScriptStep::Click && word == "double") {
                step.Double = true;
            } else {
                if (values.empty()) word = TakeModifiers(word, step.Modifiers);
                if (word.empty()) continue;
                double value = 0;
                if (!ReadNumber(word, value)) throw bad();
                values.push_back(value);
            }
        }
        const size_t wanted = step.Kind == TScriptStep::Click ? 3 : step.Kind == TScriptStep::Drag ? 5 : 1;
        if (values.size() != wanted) throw bad();
        if (step.Kind == TScriptStep::Wheel) {
            if (values[0] != std::trunc(values[0]) || std::abs(values[0]) > 100) throw bad();
            step.Notches = static_cast<int>(values[0]);
        } else {
            if (values[0] < 1 || values[0] != std::trunc(values[0]) || values[0] > 100000) throw bad();
            step.Page = static_cast<int>(values[0]) - 1;
            step.X1 = values[1];
            step.Y1 = values[2];
            if (step.Kind == TScriptStep::Drag) {
                step.X2 = values[3];
                step.Y2 = values[4];
            }
        }
        steps.push_back(step);
    }
    return steps;
}

// How a script's key reaches the window: as the key press and release the
// window gets from the keyboard.
std::function<void(TQVWindow&, const TScriptStep&)> DispatchKey = [](TQVWindow& window,
                                                                     const TScriptStep& step) {
    QString text;
    if (step.Key >= 0x20 && step.Key < 0x7F && !(step.Modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c(step.Key);
        text = (step.Modifiers & Qt::ShiftModifier) ? QString(c) : QString(c).toLower();
    }
    QKeyEvent press(QEvent::KeyPress, step.Key, step.Modifiers, text);
    QApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, step.Key, step.Modifiers, text);
    QApplication::sendEvent(&window, &release);
};

// The mouse of the steps, sent as the window's mouse events.
class TScriptMouse {
public:
    explicit TScriptMouse(TQVWindow& window) : FWindow(window) {}

    // The client point of a place on a page (millimetres from its corner),
    // scrolled into view when it is not; false for a page not laid out.
    bool PagePoint(int page, double x, double y, QPoint& point) {
        const TQVPagePlace* place = FWindow.PagePlace(page);
        if (!place) return false;
        auto pixels = [&](double mm) {
            return static_cast<int>(std::lround(mm * PixelsPerInch / 25.4 * FWindow.Zoom() / 100));
        };
        const int dx = place->Left + pixels(x), dy = place->Top + pixels(y);
        const TQVPixelRect client = FWindow.DocumentToClientRect({dx, dy, dx, dy});
        const TQVPixelRect view = FWindow.GetViewRect();
        if (client.Left < view.Left || client.Left >= view.Right) {
            int pos = FWindow.HorzScrollBar()->value() + client.Left - (view.Left + view.Right) / 2;
            FWindow.ScrollBarScroll(FWindow.HorzScrollBar(), TQVScrollCode::scPosition, pos);
        }
        if (client.Top < view.Top || client.Top >= view.Bottom) {
            int pos = FWindow.VertScrollBar()->value() + client.Top - (view.Top + view.Bottom) / 2;
            FWindow.ScrollBarScroll(FWindow.VertScrollBar(), TQVScrollCode::scPosition, pos);
        }
        const TQVPixelRect moved = FWindow.DocumentToClientRect({dx, dy, dx, dy});
        point = {moved.Left, moved.Top};
        return true;
    }
    void Send(QEvent::Type type, Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers modifiers) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton)
                                      : type == QEvent::MouseMove        ? FHeld
                                                                         : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), QPointF(FWindow.mapToGlobal(p)), button, held, modifiers);
        QApplication::sendEvent(&FWindow, &event);
        FHeld = held;
        FLast = p;
    }
    void Run(const TScriptStep& step) {
        if (step.Kind == TScriptStep::Wheel) {
            for (int i = 0; i < std::abs(step.Notches); ++i) {
                QWheelEvent event(QPointF(FLast), QPointF(FWindow.mapToGlobal(FLast)), QPoint(),
                                  QPoint(0, step.Notches > 0 ? 120 : -120), Qt::NoButton, step.Modifiers,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(&FWindow, &event);
            }
            return;
        }
        QPoint from;
        if (!PagePoint(step.Page, step.X1, step.Y1, from))
            throw EQVError("No page " + std::to_string(step.Page + 1) + ": " + step.Text);
        const Qt::MouseButton button = step.Right ? Qt::RightButton : Qt::LeftButton;
        Send(QEvent::MouseMove, Qt::NoButton, from, step.Modifiers);
        Send(QEvent::MouseButtonPress, button, from, step.Modifiers);
        if (step.Kind == TScriptStep::Click) {
            Send(QEvent::MouseButtonRelease, button, from, step.Modifiers);
            if (step.Double) {
                Send(QEvent::MouseButtonDblClick, button, from, step.Modifiers);
                Send(QEvent::MouseButtonRelease, button, from, step.Modifiers);
            }
            return;
        }
        // The end point as the scroll stands after the press.
        const TQVPagePlace* place = FWindow.PagePlace(step.Page);
        auto pixels = [&](double mm) {
            return static_cast<int>(std::lround(mm * PixelsPerInch / 25.4 * FWindow.Zoom() / 100));
        };
        const TQVPixelRect end =
            FWindow.DocumentToClientRect({place->Left + pixels(step.X2), place->Top + pixels(step.Y2), 0, 0});
        const QPoint to(end.Left, end.Top);
        for (int i = 1; i <= 10; ++i)
            Send(QEvent::MouseMove, Qt::NoButton, from + (to - from) * i / 10, step.Modifiers);
        Send(QEvent::MouseButtonRelease, button, to, step.Modifiers);
    }

private:
    TQVWindow& FWindow;
    Qt::MouseButtons FHeld = Qt::NoButton;
    QPoint FLast;
};

void PrintState(int step, const TQVWindow& w) {
    std::printf(
        "step %d: cursor page %d piece %d part %d measure %d staff %d voice %d tick %d line %d; zoom %d; "
        "scroll %d,%d; selection %d\n",
        step, w.FCursorPage, w.FCursorPiece, w.FCursorPart, w.FCursorMeasure, w.FCursorStaff, w.FCursorVoice,
        w.FCursorTick, w.FCursorLine, w.Zoom(), w.HorzScrollBar()->value(), w.VertScrollBar()->value(),
        w.FSelCount);
    std::fflush(stdout);
}

void PrintMouse(const TQVWindow& w, std::vector<std::string>& events) {
    std::printf("  mouse page %d piece %d part %d measure %d staff %d voice %d tick %d line %d string %d\n",
                w.FMousePage, w.FMousePiece, w.FMousePart, w.FMouseMeasure, w.FMouseStaff, w.FMouseVoice,
                w.FMouseTick, w.FMouseLine, w.FMouseString);
    for (const std::string& e : events)
        std::printf("  %s\n", e.c_str());
    events.clear();
    std::fflush(stdout);
}

bool Grab(QWidget& top, const std::string& dir, int step) {
    char name[32];
    std::snprintf(name, sizeof name, "/step-%03d.png", step);
    return top.grab().save(QString::fromStdString(dir + name));
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArguments(argc, argv, options)) return Usage();
    QApplication app(argc, argv);
    qvbench::InstallProgramServices();

    std::vector<TScriptStep> steps;
    TQVScore score;
    try {
        if (!options.Script.empty()) steps = ReadScript(options.Script);
        score.LoadFromFile(options.Score);
        if (TQVLayoutDriver* driver = score.LayoutDriver()) driver->RunLayout(0, -1, -1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QWidget top;
    top.setWindowTitle(QString::fromStdString("score-window: " + options.Score));
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* window = new TQVWindow(&top);
    layout->addWidget(window);
    top.resize(options.Width, options.Height);
    window->SetScore(&score);
    window->SetZoom(options.Zoom);
    top.show();
    window->setFocus();

    if (!options.GrabDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.GrabDir, error);
    }
    const bool scripted = !options.Script.empty();
    if (scripted) {
        window->FCursorBlink = false;
        QCoreApplication::processEvents();
        PrintState(0, *window);
        if (!options.GrabDir.empty() && !Grab(top, options.GrabDir, 0)) return 1;
        // The events the steps fire.
        std::vector<std::string> events;
        window->OnScoreClick = [&] { events.push_back("score click"); };
        window->OnItemClick = [&](TQVCalcItem* item) {
            const int type = item && item->Item ? item->Item->ItemType() : 0;
            events.push_back("item click: type " + std::to_string(type) + ", kind " +
                             std::to_string(item ? item->Kind : 0));
        };
        window->OnGotoLink = [&](const std::string& link) { events.push_back("link: " + link); };
        window->OnSelectedChanged = [&] { events.push_back("selection changed"); };
        TScriptMouse mouse(*window);
        for (size_t i = 0; i < steps.size(); ++i) {
            try {
                if (steps[i].Kind == TScriptStep::KeyStep)
                    DispatchKey(*window, steps[i]);
                else if (steps[i].Kind == TScriptStep::Select && steps[i].Scope < 0) // clipcmd
                    RunClipboardStep(*window, steps[i].Text);
                else if (steps[i].Kind == TScriptStep::Select)
                    EditingOf(score).SelectSymbols(steps[i].Scope);
                else if (steps[i].Kind == TScriptStep::Bookmark)
                    window->SetBookmark(steps[i].Scope);
                else
                    mouse.Run(steps[i]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            QCoreApplication::processEvents();
            PrintState(static_cast<int>(i + 1), *window);
            PrintMouse(*window, events);
            if (!options.GrabDir.empty() && !Grab(top, options.GrabDir, static_cast<int>(i + 1))) return 1;
        }
        return 0;
    }
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&score] { score.TickViews(); });
    timer.start(20);
    if (!options.GrabDir.empty()) {
        QCoreApplication::processEvents();
        Grab(top, options.GrabDir, 0);
    }
    return app.exec();
}
