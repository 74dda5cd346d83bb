// The restart hand-over: work that can only be done while the program is not running (an
// update, replaced program files, all settings reset) is handed to the restart companion
// "OrvelRestart" beside the program, which waits for the program to end, does the work and starts
// the program again. The companion is the program's own child; codes and texts go to it as
// records on a pipe (never to another program's window) and its answers come back the same way.
// Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace restart_handover {

// States of the hand-over.
enum : int {
    kIdle = 1,
    kWaitingForCompanion = 2, // started, its answer not yet read
    kSending = 3,
    kListSent = 4,
    kHandedOver = 5,  // the program is closing for the companion
    kStartFailed = 7, // later hand-overs are refused
    kDestroyed = 8,
};
// Record codes: (program -> companion) 614 the program to start again, 615 a file entry, 619 an
// instruction ("Delete\t" and a path deletes it), 617 the end of the list with the process id,
// 618 cancel; (companion -> program) 616 ready.
enum : uint32_t {
    kCodeProgram = 614,
    kCodeFile = 615,
    kCodeReady = 616,
    kCodeEnd = 617,
    kCodeCancel = 618,
    kCodeInstruction = 619,
};
// A record: its code and the text's length (32-bit little-endian each), then the text.
inline constexpr size_t kMaxRecordText = 4096;
// Flags: bit 0 a delete instruction after each file; bit 1 every entry as an instruction only.
enum : uint32_t { kFlagDeleteAfter = 1, kFlagInstructionsOnly = 2 };

// What the hand-over needs of the program.
struct TRestartHost {
    bool (*shuttingDown)() = nullptr;
    // The open documents asked whether the program may close (their save questions).
    bool (*mayClose)() = nullptr;
    bool (*hasMainWindow)() = nullptr;
    // The main window asked to close (posted).
    void (*closeMainWindow)() = nullptr;
    // Without a main window: question 3417 answered "OK".
    bool (*askCloseLater)() = nullptr;
    std::string (*programPath)() = nullptr;
    std::string (*companionPath)() = nullptr;
    // The process whose end the companion waits for (the program's own).
    pid_t (*processId)() = nullptr;
};

class RestartHandover {
public:
    explicit RestartHandover(const TRestartHost& host) : m_host(host) {}
    ~RestartHandover();
    RestartHandover(const RestartHandover&) = delete;
    RestartHandover& operator=(const RestartHandover&) = delete;

    // Hands the paths over with the flags; true when the companion was started by this call.
    // While the companion's answer is awaited, the paths join the list (false). The companion's
    // answer is waited for at most waitMs here; later ones are read by Poll.
    bool AddFiles(const std::vector<std::string>& paths, uint32_t flags, int waitMs = 3000);
    bool AddFile(const std::string& path, uint32_t flags) { return AddFiles({path}, flags, 0); }
    // Reads the companion's answers (waiting at most waitMs); its "ready" sends the list.
    void Poll(int waitMs);

    int State() const { return m_state; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    pid_t Companion() const { return m_child; }

private:
    bool StartCompanion();
    void OnCompanionReady();
    bool Send(uint32_t code, const std::string& text);
    void ClosePipes();

    TRestartHost m_host;
    int m_state = kIdle;
    uint32_t m_flags = 0;
    std::vector<std::string> m_entries;
    int m_toCompanion = -1;
    int m_fromCompanion = -1;
    pid_t m_child = 0;
    std::string m_received; // answer bytes not yet a whole record
};

// The application's hand-over (made on first use, destroyed at exit).
RestartHandover& ProgramHandover();
// "Rétablir les réglages d'origine": question 7357 ("Continuer", "Annuler"), then an empty
// hand-over, so that the program comes back with its settings as installed.
void ResetAllSettingsThroughRestart();

} // namespace restart_handover
