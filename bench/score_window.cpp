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
//   move [Ctrl+][Shift+][Alt+] PAGE X Y         a mouse move (with the buttons still held)
//   press [right] [Ctrl+][Shift+][Alt+] PAGE X Y
//                                               a move there and a press; the button stays down
//   release [right] [Ctrl+][Shift+][Alt+] PAGE X Y
//                                               a move there (button held) and the release
//   tool NAME                                   the insertion tool of a palette button: its
//   tool ITEMTYPE VALUE TARGET                  prototype item, tool target and, for the two-point
//                                               tools, the gesture a press starts (see Tools)
//   grab NAME                                   writes the window as OUTDIR/NAME.png; a script
//                                               with grab steps writes no step-NNN.png
//   clipboard NAME                              copy-measures, paste-measures, copy-section, paste-section
// A point off the window is scrolled into view first. After each step the
// cursor, zoom, scroll positions and selection count are printed, then the
// mouse location and the click and link events the step fired.
// --grab writes the window as OUTDIR/step-NNN.png before the first step and
// after each (without a script: once, after the window is shown).
// Tools: none, note (dotted, with a flat), rest, staccato, clef, key, time,
// tempo, segno, repeat, dynamic, hairpin, diminuendo, octave, text, chord,
// lyric, symbol; the gestures slur, textbox, line, rectangle, ellipse, arc,
// pie, segment, polyline, curve.
#include "bench/benchservices.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/rest.h"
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
    enum TKind { KeyStep, Click, Drag, Wheel, Select, Bookmark, Move, Press, Release, Tool, GrabStep } Kind = KeyStep;
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    bool Right = false;
    bool Double = false;
    int Page = 0;          // from 0
    double X1 = 0, Y1 = 0; // millimetres from the page's corner
    double X2 = 0, Y2 = 0;
    int Notches = 0;
    int Scope = 0;
    std::string Name;             // tool or grab name
    std::vector<int> ToolNumbers; // the numeric tool form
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

// --- toolfb: the tools of the tool step ---
// A palette button's insertion tool: the prototype item (type, value), the
// target it points at and the two-point gesture a press starts (0 none).
struct TScriptTool {
    const char* Name;
    int ItemType, Value, Target;
    int GestureKind, GestureValue;
};

constexpr TScriptTool ScriptTools[] = {
    {"none", 0, 0, 0, 0, 0},
    {"note", itNote, 0, 1, 0, 0},
    {"rest", itRest, 0, 1, 0, 0},
    {"staccato", itStaccato, 0, 2, 0, 0},
    {"clef", itClef, 0, 5, 0, 0},
    {"key", itKeySignature, 2, 7, 0, 0},
    {"time", itTimeSignature, 0, 7, 0, 0},
    {"tempo", itTempo, 0, 10, 0, 0},
    {"segno", itSegno, 0, 10, 0, 0},
    {"repeat", itRepeatStart, 0, 7, 0, 0},
    {"dynamic", itDynamic, 4, 6, 0, 0},
    {"hairpin", itDynamic, 50, 6, itDynamic, 50},
    {"diminuendo", itDynamic, 51, 6, itDynamic, 51},
    {"octave", itOctaveLine, 0, 6, itOctaveLine, 0},
    {"text", itText, 0, 18, 0, 0},
    {"chord", itChordSymbol, 0, 5, 0, 0},
    {"lyric", itLyric, 0, 3, 0, 0},
    {"symbol", itUserSymbol, 0, 6, 0, 0},
    {"slur", itLiga, 0, 2, itLiga, 0},
    {"textbox", 0, 0, 0, itText, 0},
    {"line", 0, 0, 0, itLine, 0},
    {"rectangle", 0, 0, 0, itRectangle, 0},
    {"ellipse", 0, 0, 0, itEllipse, 0},
    {"arc", 0, 0, 0, itArc, 0},
    {"pie", 0, 0, 0, itPie, 0},
    {"segment", 0, 0, 0, itArcChord, 0},
    {"polyline", 0, 0, 0, itPolyline, 0},
    {"curve", 0, 0, 0, itCurve, 0},
};

const TScriptTool* FindTool(const std::string& name) {
    for (const TScriptTool& tool : ScriptTools)
        if (name == tool.Name) return &tool;
    return nullptr;
}

bool KnownTool(const std::string& name) {
    return FindTool(name) != nullptr;
}

// The two-point tools start their gesture from a press (what the document
// form does); a text box sets the tool kind itself.
bool GestureKindOf(int type) {
    return type == itLiga || type == itDynamic || type == itTrill || type == itBracket || type == itVibrato ||
           type == itStringNumber || type == itGuitarLine || type == itOctaveLine || type == itBarre ||
           type == itHarmonicLine || (type >= itLine && type <= itCurve);
}

// Sets the window's insertion tool: the feedback off, the prototype made
// (a note dotted and with a flat, a lyric and a chord symbol with a text),
// the target set and the feedback on again.
void SetScriptTool(TQVWindow& w, const TScriptTool& tool) {
    const bool shown = w.FFeedbackShown;
    if (shown) w.DrawToolFeedback(false);
    TQVItem* item = w.SetToolItem(static_cast<uint8_t>(tool.ItemType));
    if (tool.ItemType != 0 && !item) throw EQVError("No item of type " + std::to_string(tool.ItemType));
    if (auto* mark = dynamic_cast<TQVMark*>(item)) mark->SetValue(static_cast<uint8_t>(tool.Value));
    if (auto* note = dynamic_cast<TQVNote*>(item)) {
        note->Data().SetU16(NoteRec::Duration, 128);
        note->Data().SetU16(NoteRec::Length, 192);
        for (const auto& [type, value] : {std::pair{itAccidental, 0}, std::pair{itDots, 0}}) {
            auto* child = dynamic_cast<TQVMark*>(CreateItem(type, note));
            child->SetValue(static_cast<uint8_t>(value));
            note->AddChild(child);
        }
    } else if (auto* rest = dynamic_cast<TQVPause*>(item)) {
        rest->Data().SetU16(RestRec::Duration, 128);
        rest->Data().SetU16(RestRec::Length, 128);
    } else if (auto* lyric = dynamic_cast<TQVLyric*>(item)) {
        lyric->Lines = {"la"};
    } else if (auto* chord = dynamic_cast<TQVChord*>(item)) {
        TQVChordToken token;
        token.Text = "Cm7";
        chord->Segments = {token};
    }
    w.FToolTarget = static_cast<uint8_t>(tool.Target);
    w.FNoteTool = tool.Target == 1;
    if (shown) w.DrawToolFeedback(true);
}
// --- end of toolfb ---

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
        // --- toolfb: tool and grab steps ---
        if (verb == "tool" || verb == "grab") {
            std::vector<std::string> args;
            std::string word;
            while (words >> word)
                args.push_back(word);
            step.Kind = verb == "tool" ? TScriptStep::Tool : TScriptStep::GrabStep;
            if (step.Kind == TScriptStep::GrabStep) {
                if (args.size() != 1 || args[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                                  "0123456789-_") != std::string::npos)
                    throw bad();
                step.Name = args[0];
            } else if (args.size() == 1 && !KnownTool(args[0])) {
                throw bad();
            } else if (args.size() == 1) {
                step.Name = args[0];
            } else if (args.size() == 3) {
                for (const std::string& a : args) {
                    double value = 0;
                    if (!ReadNumber(a, value) || value != std::trunc(value) || value < 0 || value > 255) throw bad();
                    step.ToolNumbers.push_back(static_cast<int>(value));
                }
            } else {
                throw bad();
            }
            steps.push_back(step);
            continue;
        }
        const bool pointStep = verb == "move" || verb == "press" || verb == "release";
        // --- end of toolfb ---
        if (verb != "click" && verb != "drag" && verb != "wheel" && !pointStep) throw bad();
        step.Kind = verb == "click"     ? TScriptStep::Click
                    : verb == "drag"    ? TScriptStep::Drag
                    : verb == "move"    ? TScriptStep::Move
                    : verb == "press"   ? TScriptStep::Press
                    : verb == "release" ? TScriptStep::Release
                                        : TScriptStep::Wheel;
        // The words after the options and modifiers are numbers.
        std::vector<double> values;
        std::string word;
        while (words >> word) {
            if (values.empty() && step.Kind != TScriptStep::Wheel && step.Kind != TScriptStep::Drag &&
                step.Kind != TScriptStep::Move && word == "right") {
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
        const size_t wanted = step.Kind == TScriptStep::Wheel ? 1 : step.Kind == TScriptStep::Drag ? 5 : 3;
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
        // --- toolfb: split drags ---
        if (step.Kind == TScriptStep::Move || step.Kind == TScriptStep::Release) {
            Send(QEvent::MouseMove, Qt::NoButton, from, step.Modifiers);
            if (step.Kind == TScriptStep::Release) Send(QEvent::MouseButtonRelease, button, from, step.Modifiers);
            return;
        }
        if (step.Kind == TScriptStep::Press) {
            Send(QEvent::MouseMove, Qt::NoButton, from, step.Modifiers);
            Send(QEvent::MouseButtonPress, button, from, step.Modifiers);
            return;
        }
        // --- end of toolfb ---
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
        if (!options.GrabDir.empty() &&
            std::none_of(steps.begin(), steps.end(), [](const auto& s) { return s.Kind == TScriptStep::GrabStep; }) &&
            !Grab(top, options.GrabDir, 0))
            return 1;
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
        // --- toolfb: the tool's gesture starts with a press, as the document form starts it ---
        const TScriptTool* tool = nullptr;
        int gestureKind = 0, gestureValue = 0;
        window->OnMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
            if (button != Qt::LeftButton || gestureKind == 0) return;
            if (gestureKind == itText) {
                window->FToolKind = itText;
                window->FDragOrigin = window->FDragPoint = QPoint(x, y);
            } else {
                window->SetInsertTool(static_cast<uint8_t>(gestureKind), static_cast<uint8_t>(gestureValue), x, y);
            }
            events.push_back("gesture " + std::to_string(gestureKind));
        };
        const bool namedGrabs =
            std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.Kind == TScriptStep::GrabStep; });
        const std::string stepGrabDir = namedGrabs ? std::string() : options.GrabDir;
        // --- end of toolfb ---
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
                // --- toolfb ---
                else if (steps[i].Kind == TScriptStep::Tool) {
                    TScriptTool numbered{"", 0, 0, 0, 0, 0};
                    if (steps[i].ToolNumbers.size() == 3) {
                        const int type = steps[i].ToolNumbers[0];
                        numbered = {"", type, steps[i].ToolNumbers[1], steps[i].ToolNumbers[2],
                                    GestureKindOf(type) ? type : 0, steps[i].ToolNumbers[1]};
                        tool = &numbered;
                    } else {
                        tool = FindTool(steps[i].Name);
                    }
                    SetScriptTool(*window, *tool);
                    gestureKind = tool->GestureKind;
                    gestureValue = tool->GestureValue;
                    tool = nullptr;
                } else if (steps[i].Kind == TScriptStep::GrabStep) {
                    QCoreApplication::processEvents();
                    if (!options.GrabDir.empty() && !top.grab().save(QString::fromStdString(options.GrabDir + "/" + steps[i].Name + ".png")))
                        return 1;
                }
                // --- end of toolfb ---
                else
                    mouse.Run(steps[i]);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            QCoreApplication::processEvents();
            PrintState(static_cast<int>(i + 1), *window);
            PrintMouse(*window, events);
            if (!stepGrabDir.empty() && !Grab(top, stepGrabDir, static_cast<int>(i + 1))) return 1;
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
