#include "online/catalogue/RestartHandover.h"

#include "core/AppServices.h"

#include <afxwin.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace restart_handover {

namespace {

constexpr UINT kCloseLaterQuestion = 3417;
constexpr UINT kResetQuestion = 7357;
constexpr UINT kOkButton = 2719;
constexpr UINT kContinueButton = 3976;
constexpr UINT kCancelButton = 1583;
// How often the program looks for the companion's answer while it waits for it.
constexpr UINT kPollIntervalMs = 250;

std::string ProgramFile() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

const TRestartHost kProgramHost = [] {
    TRestartHost host;
    host.shuttingDown = [] { return false; };
    host.mayClose = [] {
        CWinApp* app = AfxGetApp();
        return !app || app->SaveAllModified() != FALSE;
    };
    host.hasMainWindow = [] {
        HWND main = GetMainFrameHwnd();
        return main && ::IsWindow(main);
    };
    host.closeMainWindow = [] { ::PostMessageA(GetMainFrameHwnd(), WM_CLOSE, 0, 0); };
    host.askCloseLater = [] { return AskQuestionByID(kCloseLaterQuestion, kOkButton, kCancelButton); };
    host.programPath = &ProgramFile;
    host.processId = [] { return ::getpid(); };
    host.companionPath = [] {
        const std::string program = ProgramFile();
        return program.empty() ? std::string()
                               : (std::filesystem::path(program).parent_path() / "OrvelRestart").string();
    };
    return host;
}();

void PutUint32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetUint32(const std::string& in, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

void CALLBACK PollTimer(HWND, UINT, UINT_PTR id, DWORD) {
    RestartHandover& handover = ProgramHandover();
    handover.Poll(0);
    if (handover.State() != kWaitingForCompanion)
        ::KillTimer(nullptr, id);
}

} // namespace

RestartHandover::~RestartHandover() {
    m_state = kDestroyed;
    ClosePipes();
}

void RestartHandover::ClosePipes() {
    if (m_toCompanion >= 0)
        ::close(m_toCompanion);
    if (m_fromCompanion >= 0)
        ::close(m_fromCompanion);
    m_toCompanion = m_fromCompanion = -1;
    if (m_child > 0)
        ::waitpid(m_child, nullptr, WNOHANG); // a companion that ended is not left a zombie
}

bool RestartHandover::AddFiles(const std::vector<std::string>& paths, uint32_t flags, int waitMs) {
    for (const std::string& path : paths)
        if (path.size() + 7 > kMaxRecordText) // "Delete\t" and the path must fit one record
            return false;
    m_flags = flags;
    if (m_state == kWaitingForCompanion) {
        m_entries.insert(m_entries.end(), paths.begin(), paths.end());
        return false;
    }
    if (m_state != kIdle)
        return false;
    if (!m_host.shuttingDown() && !m_host.mayClose())
        return false;
    m_entries.insert(m_entries.end(), paths.begin(), paths.end());
    if (!StartCompanion()) {
        m_state = kStartFailed;
        return false;
    }
    m_state = kWaitingForCompanion;
    if (waitMs > 0)
        Poll(waitMs);
    return true;
}

bool RestartHandover::StartCompanion() {
    const std::string companion = m_host.companionPath();
    if (companion.empty() || ::access(companion.c_str(), X_OK) != 0)
        return false;
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: it outlives the program and what ends the program's group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(companion.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, companion.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    ::fcntl(fromChild[0], F_SETFL, ::fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    m_toCompanion = toChild[1];
    m_fromCompanion = fromChild[0];
    m_child = child;
    return true;
}

void RestartHandover::Poll(int waitMs) {
    if (m_state != kWaitingForCompanion || m_fromCompanion < 0)
        return;
    pollfd wait{m_fromCompanion, POLLIN, 0};
    if (::poll(&wait, 1, waitMs) <= 0)
        return;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(m_fromCompanion, chunk, sizeof chunk);
        if (got > 0) {
            m_received.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got == 0) { // the companion ended without its answer: it is no more to wait for
            ::close(m_fromCompanion);
            m_fromCompanion = -1;
        }
        break;
    }
    while (m_received.size() >= 8 && m_state == kWaitingForCompanion) {
        const uint32_t code = GetUint32(m_received, 0);
        const uint32_t length = GetUint32(m_received, 4);
        if (length > kMaxRecordText) {
            m_received.clear();
            break;
        }
        if (m_received.size() < 8 + length)
            break;
        m_received.erase(0, 8 + length);
        if (code == kCodeReady)
            OnCompanionReady();
    }
}

bool RestartHandover::Send(uint32_t code, const std::string& text) {
    if (m_toCompanion < 0 || text.size() > kMaxRecordText)
        return false;
    std::string record;
    PutUint32(&record, code);
    PutUint32(&record, static_cast<uint32_t>(text.size()));
    record += text;
    // A companion that went away must not end the program with SIGPIPE.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    size_t sent = 0;
    while (sent < record.size()) {
        const ssize_t put = ::write(m_toCompanion, record.data() + sent, record.size() - sent);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        sent += static_cast<size_t>(put);
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return sent == record.size();
}

void RestartHandover::OnCompanionReady() {
    if (m_state != kWaitingForCompanion)
        return;
    m_state = kSending;
    Send(kCodeProgram, m_host.programPath());
    for (const std::string& entry : m_entries) {
        if (m_flags & kFlagInstructionsOnly) {
            Send(kCodeInstruction, entry);
            continue;
        }
        Send(kCodeFile, entry);
        if (m_flags & kFlagDeleteAfter)
            Send(kCodeInstruction, "Delete\t" + entry);
    }
    m_state = kListSent;
    Send(kCodeEnd, std::to_string(m_host.processId()));
    m_state = kHandedOver;
    if (m_host.shuttingDown())
        return;
    if (m_host.hasMainWindow()) {
        m_host.closeMainWindow();
        return;
    }
    if (!m_host.askCloseLater()) {
        Send(kCodeCancel, std::string());
        ClosePipes();
        m_entries.clear();
        m_state = kIdle;
    }
}

RestartHandover& ProgramHandover() {
    static RestartHandover handover(kProgramHost); // GUI thread only
    return handover;
}

void ResetAllSettingsThroughRestart() {
    if (!AskQuestionByID(kResetQuestion, kContinueButton, kCancelButton))
        return;
    // The settings file goes once the program has ended, so that nothing the program writes as
    // it closes brings the old settings back.
    const CString settings = CAppServices::GetSettingsFile();
    std::vector<std::string> entries;
    if (!settings.IsEmpty())
        entries.push_back(std::string("Delete\t") + static_cast<const char*>(settings));
    RestartHandover& handover = ProgramHandover();
    if (handover.AddFiles(entries, kFlagInstructionsOnly) && handover.State() == kWaitingForCompanion)
        ::SetTimer(nullptr, 0, kPollIntervalMs, &PollTimer);
}

} // namespace restart_handover
