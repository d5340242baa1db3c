// score-window: a developer's look at the score window. Opens a score file
// (whatever the score opens), shows it in a score window inside a top-level
// window and runs the 20 ms timer of the main form.
//
//   score-window [--size WxH] [--zoom P] [--script FILE] [--grab OUTDIR] SCOREFILE
//
// With --script the steps of the file run one by one without an event loop
// (and without blinking), and the program ends after the last. A step per
// line, "key [Ctrl+][Shift+][Alt+]NAME" (NAME as Qt names keys: Right, PgDown,
// Tab, A, F5); empty lines and lines starting with # are skipped. After each
// step the cursor, zoom, scroll positions and selection count are printed.
// --grab writes the window as OUTDIR/step-NNN.png before the first step and
// after each (without a script: once, after the window is shown).
#include "bench/benchservices.h"
#include "editing/editing.h"
#include "editor/chords/chordtokens.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "platform/base/exception.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// One step of a script: a key with its modifiers.
struct TScriptKey {
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    std::string Text; // the step as written
};

// Reads the steps; a line that is not a key step raises an error naming it.
std::vector<TScriptKey> ReadScript(const std::string& fileName) {
    std::ifstream in(fileName);
    if (!in) throw EQVError("Cannot open the script " + fileName);
    std::vector<TScriptKey> steps;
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
        if (line.rfind("key ", 0) != 0) throw bad();
        std::string name = line.substr(4);
        TScriptKey step;
        step.Text = line;
        for (const auto& [prefix, modifier] :
             {std::pair{"Ctrl+", Qt::ControlModifier}, std::pair{"Shift+", Qt::ShiftModifier},
              std::pair{"Alt+", Qt::AltModifier}}) {
            const std::string p = prefix;
            if (name.rfind(p, 0) == 0 && name.size() > p.size()) {
                step.Modifiers |= modifier;
                name = name.substr(p.size());
            }
        }
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(name));
        if (sequence.count() != 1) throw bad();
        step.Key = sequence[0].key();
        if (step.Key == 0 || step.Key == Qt::Key_unknown) throw bad();
        steps.push_back(step);
    }
    return steps;
}

// How a script's key reaches the window: as the key press and release the
// window gets from the keyboard.
std::function<void(TQVWindow&, const TScriptKey&)> DispatchKey = [](TQVWindow& window,
                                                                    const TScriptKey& step) {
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

void PrintState(int step, const TQVWindow& w) {
    std::printf(
        "step %d: cursor page %d piece %d part %d measure %d staff %d voice %d tick %d line %d; zoom %d; "
        "scroll %d,%d; selection %d\n",
        step, w.FCursorPage, w.FCursorPiece, w.FCursorPart, w.FCursorMeasure, w.FCursorStaff, w.FCursorVoice,
        w.FCursorTick, w.FCursorLine, w.Zoom(), w.HorzScrollBar()->value(), w.VertScrollBar()->value(),
        w.FSelCount);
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

    std::vector<TScriptKey> steps;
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
        for (size_t i = 0; i < steps.size(); ++i) {
            DispatchKey(*window, steps[i]);
            QCoreApplication::processEvents();
            PrintState(static_cast<int>(i + 1), *window);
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
