// The channel to a burner running beside the program, across two processes on one X display: a
// job query (503) sent to the peer, which answers 504 to the program's window while the query is
// being handled, both answered. The peer is the same exchange over a Unix socket pair between two
// processes: a request, a request back while the first is handled, both answered (four messages,
// as the channel's four). Rounds take turns; the ratio is of the medians.
#include "SideBySide.h"
#include "XWindowTimes.h"

#include "core/AppServices.h"
#include "disc/CompanionChannel.h"

#include <windows.h>
#include "win32/desktopmsg.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Queries in one round; each round's time is divided by it to give microseconds per exchange.
constexpr int kExchanges = 2000;
constexpr int kRounds = 7;

// ---- The burner's side, in a process of its own ----

HWND g_program = nullptr;

// The burner's window. It joins the first program that announces itself, answers each job query
// with a message back, and leaves its message loop on close.
LRESULT CALLBACK PeerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT open = RegisterWindowMessageA("CmOpenMessage");
    static const UINT close = RegisterWindowMessageA("CmCloseMessage");
    static const UINT sync = RegisterWindowMessageA("CmSyncMessage");
    if (message == open) {
        HWND from = reinterpret_cast<HWND>(lParam);
        // Its own broadcast comes back to this window too and is ignored, as is any further
        // program once one is known.
        if (from && win32::LocalWindowHandle(from) != w && !g_program) {
            g_program = from;
            SendMessageA(from, open, 0, reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(w)));
        }
        return 1;
    }
    if (message == close) {
        PostQuitMessage(0);
        return 1;
    }
    if (message == sync) {
        // This send returns only after the program's window has handled it, so the answer back is
        // nested inside the query, which is itself answered by the return below.
        if (wParam == companion::kSyncJobQuery && g_program)
            SendMessageA(g_program, sync, companion::kSyncJobAccepted, 0);
        return 1;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

int RunChannelPeer() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "BenchBurnerWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "burner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    // The window has to exist before this broadcast, because its handle is what the program learns
    // from it.
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("CmOpenMessage"), 0,
                 reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(w)));
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    DestroyWindow(w);
    return 0;
}

// ---- The socket peer ----

struct Packet {
    // Sent as raw bytes, which works because both ends are the same program on the same machine.
    uint32_t code;
    uint32_t value;
};

// Writes first, then waits for the reply; an error, a closed end or a short transfer gives false.
bool Exchange(int fd, const Packet& out, Packet* in) {
    return ::write(fd, &out, sizeof out) == sizeof out && ::read(fd, in, sizeof *in) == sizeof *in;
}

// The other end: each request is answered after a request of its own back.
void ServeSocketPeer(int fd) {
    Packet p{};
    // A closed far end makes read return 0, which ends the loop and lets the process exit.
    while (::read(fd, &p, sizeof p) == sizeof p) {
        Packet answer{};
        if (!Exchange(fd, Packet{companion::kSyncJobAccepted, 0}, &answer))
            break;
        const Packet done{1, 0};
        if (::write(fd, &done, sizeof done) != sizeof done)
            break;
    }
}

// The asking end: the request, the request back answered, then the answer.
bool SocketExchange(int fd) {
    Packet back{};
    // Four packets make one exchange: the query out, the acceptance back, its answer out, and the
    // final answer back.
    if (!Exchange(fd, Packet{companion::kSyncJobQuery, 0}, &back) || back.code != companion::kSyncJobAccepted)
        return false;
    const Packet ok{1, 0};
    Packet done{};
    return ::write(fd, &ok, sizeof ok) == sizeof ok && ::read(fd, &done, sizeof done) == sizeof done;
}

// ---- The program's side ----

int g_accepted = 0; // job answers the program's window got

LRESULT CALLBACK ProgramProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT sync = RegisterWindowMessageA("CmSyncMessage");
    // Only counted here; the message still goes on to the channel's own handler below.
    if (message == sync && wParam == companion::kSyncJobAccepted)
        ++g_accepted;
    LRESULT answer = 0;
    if (companion::HandleHelperMessage(message, wParam, lParam, &answer))
        return answer;
    return DefWindowProcA(w, message, wParam, lParam);
}

// Handles messages for the given time, so the burner's messages are dispatched while the program
// waits.
void ServeFor(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    MSG m;
    // The signed difference stays right when the tick count wraps: an end of 5 and a present of
    // 0xFFFFFFFB still leave 10 ms.
    while (static_cast<int>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        Sleep(2);
    }
}

// Starts this same executable again, with a variable that sends main to RunChannelPeer. The exec
// gives the burner a fresh process rather than a copy of this one's windows and channel state.
pid_t StartChannelPeer() {
    const pid_t child = fork();
    if (child == 0) {
        setenv("MOVANTO_BENCH_CHANNEL_PEER", "1", 1);
        execl("/proc/self/exe", "disc_burner_channel", static_cast<char*>(nullptr));
        // Reached only if the exec failed; _exit keeps the child from running the parent's exit
        // handlers.
        _exit(127);
    }
    return child;
}

// Runs on the given display and returns the exit status: 0 when all exchanges were answered, 1
// otherwise.
int Measure(const std::string& display) {
    char folder[] = "/tmp/burner-channel-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    // Set before the burner is started, which inherits the display and the private runtime folder.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    unsetenv("MOVANTO_HEADLESS");

    int pair[2];
    // Close-on-exec keeps the burner from inheriting the asking end; an open copy there would hide
    // the end of the stream from the socket peer.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 1;
    // Each process closes the end it does not use. If the child kept a copy of the asking end, its
    // read would never see the close.
    const pid_t socketPeer = fork();
    if (socketPeer == 0) {
        ::close(pair[0]);
        ServeSocketPeer(pair[1]);
        _exit(0);
    }
    ::close(pair[1]);

    WNDCLASSA wc{};
    wc.lpfnWndProc = ProgramProc;
    wc.lpszClassName = "BenchProgramWindow";
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, wc.lpszClassName, "program", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    SetMainFrameHwnd(main);
    companion::ResetCompanionChannel();
    const pid_t burner = StartChannelPeer();
    companion::RegisterHelperMessages();
    // Waits at most about 5 s (100 turns of 50 ms) and stops as soon as a peer has joined.
    for (int i = 0; i < 100 && companion::GetPeerCount() == 0; ++i)
        ServeFor(50);
    int status = 0;
    if (companion::GetPeerCount() != 1) {
        std::printf("disc_burner_channel: the burner did not join the channel\n");
        status = 1;
    } else {
        std::vector<double> ours, peer;
        bool answered = true;
        for (int round = 0; round < kRounds && answered; ++round) {
            auto timeOurs = [&] {
                const auto t0 = std::chrono::steady_clock::now();
                const int before = g_accepted;
                for (int i = 0; i < kExchanges; ++i)
                    companion::SendPeerJobQuery();
                // Each query must bring exactly one acceptance, so a missing or doubled answer
                // fails the round. The flag stays false from then on and ends the rounds.
                answered = answered && g_accepted - before == kExchanges;
                ours.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                               kExchanges);
            };
            auto timePeer = [&] {
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < kExchanges; ++i)
                    answered = answered && SocketExchange(pair[0]);
                peer.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                               kExchanges);
            };
            // The order alternates, so a drift in the machine's load does not always fall on the
            // same side.
            if (round % 2) {
                timePeer();
                timeOurs();
            } else {
                timeOurs();
                timePeer();
            }
        }
        if (!answered) {
            std::printf("disc_burner_channel: an exchange went unanswered\n");
            status = 1;
        } else {
            const double o = Median(ours), p = Median(peer);
            std::printf("disc_burner_channel: job query and answer across processes %.1f us, "
                        "the same exchange over a Unix socket pair %.1f us, ratio %.2f (goal 3)\n",
                        o, p, o / p);
        }
    }
    // Makes the burner leave its message loop; the messages served afterwards give it time to do
    // so.
    companion::BroadcastHelperClose();
    ServeFor(100);
    ::close(pair[0]);
    // This wait relies on the asking end being closed first, since the socket peer runs until its
    // read finds the stream ended.
    waitpid(socketPeer, nullptr, 0);
    // The burner gets about 2 s (40 checks of 50 ms) to exit by itself, then it is killed and
    // reaped, so no process outlives the benchmark.
    for (int i = 0; i < 40; ++i) {
        if (waitpid(burner, nullptr, WNOHANG) == burner)
            break;
        Sleep(50);
        if (i == 39) {
            kill(burner, SIGKILL);
            waitpid(burner, nullptr, 0);
        }
    }
    companion::ResetCompanionChannel();
    // The main window is forgotten before it is destroyed, so no stale handle stays registered.
    SetMainFrameHwnd(nullptr);
    DestroyWindow(main);
    std::filesystem::remove_all(folder);
    return status;
}

} // namespace

int main() {
    // Has to come first: the burner is this same executable and would otherwise start the
    // measurement again instead of joining it.
    if (std::getenv("MOVANTO_BENCH_CHANNEL_PEER"))
        return RunChannelPeer();
    return xtimes::OnOwnServer("disc_burner_channel", "320x240x24", Measure);
}
