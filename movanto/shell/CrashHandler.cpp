#include "shell/CrashHandler.h"

#include "core/ServiceSeams.h"

#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/SystemInfo.h"
#include "dialogs/SkinnedRequesters.h"

#include "win32/timeapi.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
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

void OnFatalSignal(int signal) {
    // Faults of the program's own code end here: report them like a structured exception.
    static const DWORD kCodes[] = {0xC0000005u /* access violation */, 0xC000001Du /* illegal instruction */,
                                   0xC0000094u /* division */, 0x40000015u /* abort */};
    DWORD code = signal == SIGSEGV || signal == SIGBUS ? kCodes[0]
                 : signal == SIGILL                    ? kCodes[1]
                 : signal == SIGFPE                    ? kCodes[2]
                                                       : kCodes[3];
    HandleCrash(code, nullptr);
    _exit(-1);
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
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        std::signal(s, OnFatalSignal);
    InstallTimerCrashHook();
}
