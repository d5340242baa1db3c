// The application of the windowed tests: before the QApplication is made, a
// virtual X server of the test program's own (Xvfb, on the first free display
// it finds itself) and a window manager (openbox) are started, and the
// application runs on them through Qt's xcb platform, as the program runs on
// a desktop. Both end with the test program. Without Xvfb or openbox the
// application runs offscreen and the windowed fixture skips its tests.
// Includes Xlib: kept out of the test program's unity units.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/shell/windowed/realinput.h"
#include "tests/support/programapplication.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

pid_t ServerPid = 0;
pid_t ManagerPid = 0;

void EndSession() {
    for (pid_t* pid : {&ManagerPid, &ServerPid}) {
        if (*pid > 0) {
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
    }
}

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Starts a program with its output to /dev/null; `keepFd` stays open in it.
pid_t Spawn(const std::vector<std::string>& arguments, int keepFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    (void)keepFd;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

// Starts Xvfb on a display it picks itself; returns the display's name.
std::string StartServer(std::string& why) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        why = "no pipe for the X server";
        return {};
    }
    // The read end must not reach the server; the write end must.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    ServerPid = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1600x1000x24", "-nolisten",
                       "tcp"},
                      pipeFds[1]);
    close(pipeFds[1]);
    if (ServerPid == 0) {
        close(pipeFds[0]);
        why = "Xvfb could not start";
        return {};
    }
    std::string number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&wait, 1, 200) > 0) {
            char buffer[32];
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<size_t>(got));
            if (number.find('\n') != std::string::npos) break;
        }
    }
    close(pipeFds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
        why = "Xvfb did not say its display";
        return {};
    }
    return ":" + number;
}

// Waits until a window manager has said so on the root window.
bool WaitForManager(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    const Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
    bool found = false;
    for (int i = 0; i < 150 && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(connection, DefaultRootWindow(connection), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success && data) {
            found = count > 0;
            XFree(data);
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(connection);
    // openbox takes the windows once it has read its configuration.
    if (found) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return found;
}

bool StartSession(std::string& why) {
    for (const char* program : {"Xvfb", "openbox"}) {
        if (!OnPath(program)) {
            why = std::string(program) + " is not installed";
            return false;
        }
    }
    const std::string display = StartServer(why);
    if (display.empty()) return false;
    setenv("DISPLAY", display.c_str(), 1);
    ManagerPid = Spawn({"openbox"});
    if (ManagerPid == 0 || !WaitForManager(display)) {
        why = "the window manager did not start";
        return false;
    }
    return true;
}

} // namespace

namespace qvtest {

QGuiApplication* MakeTestApplication(int& argc, char** argv) {
    std::string why;
    const bool started = StartSession(why);
    std::atexit(EndSession);
    if (started) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        EndSession();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    auto* application = MakeProgramApplication(argc, argv);
    xinput::SetSession(started, why);
    return application;
}

} // namespace qvtest
