#include "disc/RestartHelper.h"

#include "disc/CompanionChannel.h"

#include "core/AppServices.h"
#include "disc/DiscBurner.h"
#include "core/ProgramPaths.h"
#include "disc/DiscMaker.h"
#include "shell/MainFrame.h"

#include "win32/messagebox.h"
#include "win32/process.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

namespace restart {
namespace {

constexpr WPARAM kOwnPath = 614, kTakeOver = 615, kDone = 617, kStays = 618, kOtherList = 619;

struct Wait {
    HANDLE process = nullptr;
    std::vector<HandOverFile> files;
};

Wait& W() {
    static Wait wait;
    return wait;
}

// The text as a global atom for the one send; false when no atom could be made (too long).
bool SendText(HWND to, WPARAM code, const std::string& text) {
    const ATOM atom = ::GlobalAddAtomA(text.c_str());
    if (!atom)
        return false;
    companion::SendCommandTo(to, code, static_cast<LPARAM>(atom));
    ::GlobalDeleteAtom(atom);
    return true;
}

std::string OwnProgramPath() {
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

} // namespace

bool StartRestartProgram(const std::vector<std::string>& argv, std::vector<HandOverFile> files) {
    StopWaitingForRestart();
    if (argv.empty() || argv[0].empty())
        return false;
    std::string line;
    for (const std::string& argument : argv)
        line += (line.empty() ? "" : " ") + win32::QuoteCommandLineArgument(argument);
    HANDLE process = nullptr;
    if (!StartProgramFile(argv[0], line, CREATE_NEW_PROCESS_GROUP, SW_SHOWNORMAL, &process))
        return false;
    W().process = process;
    W().files = std::move(files);
    return true;
}

bool IsWaitingForRestart() {
    Wait& w = W();
    if (w.process && ::WaitForSingleObject(w.process, 0) != WAIT_TIMEOUT)
        StopWaitingForRestart(); // the restart program ended without the hand-over
    return w.process != nullptr;
}

void StopWaitingForRestart() {
    Wait& w = W();
    if (w.process)
        ::CloseHandle(w.process);
    w.process = nullptr;
    w.files.clear();
}

void NotifyPeerOfRestart(HWND peer) {
    if (peer && IsWaitingForRestart())
        companion::PostCommandTo(peer, companion::kSyncRestartPending,
                                 reinterpret_cast<LPARAM>(companion::AnnouncedWindow()));
}

void HandOverToRestartProgram(HWND restartWindow) {
    if (!restartWindow || !IsWaitingForRestart())
        return;
    HWND main = GetMainFrameHwnd();
    if (!main || !::IsWindow(main)) {
        // Nothing to close for the restart: the person decides whether the program stays.
        if (::MessageBoxA(nullptr, "Le programme doit être fermé pour être mis à jour. Le fermer maintenant ?",
                          "Movanto", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            companion::SendCommandTo(restartWindow, kStays, 0);
            StopWaitingForRestart();
        }
        return;
    }
    SendText(restartWindow, kOwnPath, OwnProgramPath());
    for (const HandOverFile& file : W().files) {
        SendText(restartWindow, file.flagged ? kOtherList : kTakeOver, file.path);
        if (file.remove)
            SendText(restartWindow, kOtherList, "Delete\t" + file.path);
    }
    companion::PostCommandTo(restartWindow, kDone, static_cast<LPARAM>(::GetCurrentProcessId()));
    StopWaitingForRestart();
    ::PostMessageA(main, WM_CLOSE, 0, 0);
}

bool RunUpdaterProgram() {
    const std::string updater = static_cast<const char*>(GetProgramFolder()) + std::string("WoxUpdater.exe");
    if (::access(updater.c_str(), F_OK) != 0 || !StartRestartProgram({updater}, {})) {
        LogDiscMaker("the updater program %s is not available", updater.c_str());
        ShowMessageByID(195, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void ConnectRestartHelper(bool on) {
    SetMainFrameUpdaterHook(on ? +[] { RunUpdaterProgram(); } : nullptr);
    companion::Hooks hooks;
    if (on) {
        hooks.notifyPeerOfRestart = &NotifyPeerOfRestart;
        hooks.handOverToRestartProgram = &HandOverToRestartProgram;
    }
    companion::SetCompanionHooks(hooks);
}

} // namespace restart
