#include "shell/CrashHandler.h"

#include "core/ServiceSeams.h"

#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "dialogs/SkinnedRequesters.h"

#include "win32/timeapi.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxExceptions = 100;
constexpr unsigned kBackupSeconds = 20;
constexpr unsigned kQuestionSeconds = 600;
constexpr const char* kCheckSection = "COMMON";
constexpr const char* kCheckKey = "CrashFilesChecked";

std::atomic<int> g_crashCount{0};
std::atomic<CrashBackupWriter> g_backupWriter{nullptr};
std::atomic<ProcessTerminator> g_terminator{nullptr};
std::atomic<CrashReportSender> g_reportSender{nullptr};

void Terminate(int code) {
    if (ProcessTerminator t = g_terminator.load())
        t(code);
    else
        _exit(code);
}

DWORD ExceptionCodeOf(int signal) {
    static const DWORD kCodes[] = {0xC0000005u /* access violation */, 0xC000001Du /* illegal instruction */,
                                   0xC0000094u /* division */, 0x40000015u /* abort */};
    return signal == SIGSEGV || signal == SIGBUS ? kCodes[0]
           : signal == SIGILL                    ? kCodes[1]
           : signal == SIGFPE                    ? kCodes[2]
                                                 : kCodes[3];
}

// A fatal signal sent from outside the faulting code (kill, raise) interrupts code that is sound
// and may hold a lock the handling needs (the window maps, the allocator, the log): handled on
// the spot, the crash dialog would wait for ever on the interrupted thread's own lock. Such a
// signal goes through this pipe to the request thread, which hands it to the GUI thread.
int g_requestPipe[2] = {-1, -1}; // set at start-up, before the handlers and the request thread
std::atomic<HWND> g_requestWindow{nullptr};
std::atomic<unsigned> g_requestsTaken{0};
constexpr UINT kCrashRequestMessage = WM_APP + 1;
constexpr const char* kRequestWindowClass = "MovantoCrashRequest";
// How long the request thread waits for the GUI thread before it handles a request itself.
constexpr int kGuiTakeMillis = 10000;

// Request number `request` is handled once, by whichever thread comes to it first.
void TakeCrashRequest(unsigned request, DWORD code) {
    unsigned before = request - 1;
    if (g_requestsTaken.compare_exchange_strong(before, request))
        HandleCrash(code, nullptr);
}

LRESULT CALLBACK CrashRequestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kCrashRequestMessage) {
        TakeCrashRequest(static_cast<unsigned>(lParam), static_cast<DWORD>(wParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void WatchCrashRequests() {
    unsigned requests = 0;
    for (;;) {
        unsigned char signal = 0;
        const ssize_t got = read(g_requestPipe[0], &signal, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        const unsigned request = ++requests;
        const DWORD code = ExceptionCodeOf(signal);
        const HWND window = g_requestWindow.load();
        if (window && PostMessageA(window, kCrashRequestMessage, code, static_cast<LPARAM>(request)))
            for (int waited = 0; waited < kGuiTakeMillis && g_requestsTaken.load() < request; waited += 50)
                Sleep(50);
        // No GUI thread to take it, or one that is stuck: the crash is handled here.
        TakeCrashRequest(request, code);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    // si_code <= 0: the signal was sent (kill, raise, tgkill); above, the processor raised it.
    if (info && info->si_code <= 0 && g_requestPipe[1] >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        if (write(g_requestPipe[1], &number, 1) == 1)
            return;
    }
    // Faults of the program's own code end here: report them like a structured exception.
    HandleCrash(ExceptionCodeOf(signal), nullptr);
    _exit(-1);
}

void StartCrashRequests() {
    if (g_requestPipe[0] >= 0 || pipe2(g_requestPipe, O_CLOEXEC) != 0)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CrashRequestWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kRequestWindowClass;
    RegisterClassA(&wc);
    // The window belongs to the thread that installs the handlers: the GUI thread.
    g_requestWindow.store(CreateWindowExA(0, kRequestWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          GetModuleHandleA(nullptr), nullptr));
    std::thread(&WatchCrashRequests).detach();
}

} // namespace

std::string GetCrashFolder() {
    CString folder;
    ResolveUserDataPath(folder, "Crash/", RESOLVE_FOLDER);
    std::string path = static_cast<const char*>(folder);
    if (path.empty())
        return path;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string WriteCrashReport(DWORD exceptionCode, const char* where) {
    const std::string folder = GetCrashFolder();
    if (folder.empty())
        return std::string();
    const std::string path = folder + "Crash.log";
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        return std::string();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    // Only what tells the crash apart: no settings, no environment, nothing a user typed.
    CString version = GetProductVersionString();
    std::fprintf(f, "%s: exception 0x%.8x in %s, version %s, exception %d of this run\n", stamp,
                 static_cast<unsigned>(exceptionCode), where ? where : "the message loop",
                 static_cast<const char*>(version), g_crashCount.load());
    std::fclose(f);
    if (CrashBackupWriter writer = g_backupWriter.load()) {
        const int written = writer(folder.c_str());
        GlobalLogPrintfOwnLevel("crash: %d project backups written to %s", written, folder.c_str());
    } else {
        GlobalLogPrintfOwnLevel("crash: project backups not available");
    }
    return path;
}

void HandleCrash(DWORD exceptionCode, void* exceptionPointers) {
    (void)exceptionPointers; // stack dumps come with the platform's image helper
    const int count = ++g_crashCount;
    if (count > kMaxExceptions) {
        Terminate(-1);
        return;
    }
    // The backups are written from a program that has failed: should that hang, the process
    // ends after a while instead of waiting for ever (the backups of the timer stay).
    alarm(kBackupSeconds);
    const std::string report = WriteCrashReport(exceptionCode, nullptr);
    alarm(0);
    GlobalLogPrintfOwnLevel("crash: exception 0x%.8x, report %s", static_cast<unsigned>(exceptionCode),
                            report.empty() ? "not written" : report.c_str());
    std::string text = "Sorry, Internal Error! The program must end.\n" + report;
    UINT type = MB_OK | MB_ICONERROR;
    const CrashReportSender sender = g_reportSender.load();
    if (sender && !report.empty()) {
        // With the online services the report may go to the service first.
        text += "\n\nVoulez-vous envoyer le rapport d'erreur au service ORVEL ?";
        type = MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR;
    }
    // The crash dialog is the program's own requester, on the screen like every other question
    // (a crash on a worker thread shows it through the GUI thread). Should the failed program
    // hang in it, the process ends after a while; the report stays for the next start.
    alarm(kQuestionSeconds);
    const int answer = reqdlg::SkinnedMessageBox(text.c_str(), type, 0);
    if (sender && !report.empty() && answer == IDYES)
        sender(report.c_str());
    alarm(0);
    Terminate(-1);
}

int GetCrashCount() {
    return g_crashCount.load();
}
void ResetCrashCount() {
    g_crashCount.store(0);
}
void SetCrashBackupWriter(CrashBackupWriter writer) {
    g_backupWriter.store(writer);
}
void SetCrashReportSender(CrashReportSender sender) {
    NoteServiceSeam("SetCrashReportSender", sender != nullptr);
    g_reportSender.store(sender);
}
void SetCrashTerminator(ProcessTerminator terminator) {
    g_terminator.store(terminator);
}

bool IsCrashRecoveryDue() {
    const std::string folder = GetCrashFolder();
    if (folder.empty())
        return false;
    const long long checked = std::atoll(CNelk4App::ReadSettingString(kCheckSection, kCheckKey, "0"));
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        struct stat st {};
        if (stat(e.path().c_str(), &st) == 0 && static_cast<long long>(st.st_mtime) > checked)
            return true;
    }
    return false;
}

void MarkCrashFilesChecked() {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::time(nullptr)));
    CNelk4App::WriteSettingString(kCheckSection, kCheckKey, text);
}

void InstallTimerCrashHook() {
    win32::SetTimerCrashHook([](UINT) { HandleCrash(TIMER_CALLBACK_EXCEPTION_CODE, nullptr); });
}

void InstallCrashSignalHandlers() {
    StartCrashRequests();
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(s, &action, nullptr);
    InstallTimerCrashHook();
}
