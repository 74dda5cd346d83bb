// What the window benchmarks share: an X server of their own (Xvfb), programs started on it with
// their environment, and the moments their top-level windows are mapped, read from the server's
// own events (the root window's substructure), so every program is timed on the same footing.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xtimes {

using Clock = std::chrono::steady_clock;

inline bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts argv with the calling process's environment changed by env ("NAME=value" sets, "NAME"
// alone removes); answers the child's id, 0 when it could not start.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        vars.emplace_back(*e);
    for (const std::string& change : env) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(vars, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos)
            vars.push_back(change);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : vars)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Waits for the child's end until the deadline; answers its exit status, or -1 when it is still
// running (or ended by a signal).
inline int WaitExit(pid_t pid, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

inline void Stop(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, Clock::now() + std::chrono::seconds(3)) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// An Xvfb server for the run ("WxHxD" screen), gone with the object.
class Server {
public:
    explicit Server(const std::string& screen) {
        char dir[] = "/tmp/xwindowtimesXXXXXX";
        if (!mkdtemp(dir))
            return;
        folder_ = dir;
        const std::string number = folder_ + "/display";
        pid_ = Spawn({"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp -noreset 3>" + number});
        for (auto until = Clock::now() + std::chrono::seconds(10); pid_ && display_.empty() && Clock::now() < until;) {
            std::ifstream in(number);
            std::string text;
            std::getline(in, text);
            if (!text.empty() && in.good())
                display_ = ":" + text;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Server() {
        Stop(pid_);
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    // ":N", empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    std::string folder_;
    std::string display_;
    pid_t pid_ = 0;
};

// The server's map and unmap events of top-level windows, as they come.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows may go at any time
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, True);
    }
    ~MapWatch() {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;
    bool Ok() const { return dpy_ != nullptr; }
    ::Display* Connection() const { return dpy_; }

    struct Mapped {
        Clock::time_point at;
        Window window = 0;
        int width = 0, height = 0;
    };

    // The first map of a top-level window at least minW x minH that is not unmapped again within
    // settle (a window mapped, unmapped and mapped anew counts from its last map); none by the
    // deadline.
    std::optional<Mapped> LastingMap(int minW, int minH, Clock::time_point deadline,
                                     std::chrono::milliseconds settle = std::chrono::milliseconds(400)) {
        std::optional<Mapped> candidate;
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (candidate && now >= candidate->at + settle)
                return candidate;
            if (now >= deadline)
                return std::nullopt;
            const Clock::time_point wake = candidate ? std::min(deadline, candidate->at + settle) : deadline;
            if (!XPending(dpy_)) {
                pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
                poll(&fd, 1, static_cast<int>(std::max<long long>(1, left)));
                continue;
            }
            XEvent e;
            XNextEvent(dpy_, &e);
            const Clock::time_point seen = Clock::now();
            if (e.type == MapNotify && !e.xmap.override_redirect) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(dpy_, e.xmap.window, &a) && a.width >= minW && a.height >= minH &&
                    (!candidate || candidate->window != e.xmap.window))
                    candidate = Mapped{seen, e.xmap.window, a.width, a.height};
            } else if (e.type == UnmapNotify && candidate && e.xunmap.window == candidate->window) {
                candidate.reset();
            }
        }
    }

    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void AskToClose(Window window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, window, False, NoEventMask, &e);
        XFlush(dpy_);
    }

private:
    ::Display* dpy_ = nullptr;
};

// Runs body with the display of an Xvfb server ("WxHxD" screen) of its own; without Xvfb nothing
// is measured (0), a server that does not start is a failure (1); otherwise body's answer.
template <typename Body> int OnOwnServer(const char* what, const std::string& screen, Body body) {
    if (!HaveTool("Xvfb")) {
        std::printf("%s: Xvfb is not installed, nothing measured\n", what);
        return 0;
    }
    Server server(screen);
    if (server.Display().empty()) {
        std::printf("%s: Xvfb did not start\n", what);
        return 1;
    }
    return body(server.Display());
}

inline double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace xtimes
