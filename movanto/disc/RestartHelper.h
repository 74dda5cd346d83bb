// The program's side of a restart through the restart program (the updater that replaces the
// program's files while it is closed): the restart program is started and waited for; a companion
// that joins meanwhile hears that a restart is pending, and the restart program's request for the
// hand-over gets the program's own path and the files to take over or delete before the program
// closes for it. Everything here runs on the GUI thread of the main window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace restart {

// A file of the hand-over list: taken over (code 615), or one flagged for the restart program's
// other list (619); with remove the restart program also deletes it (619 "Delete\t" and the name).
struct HandOverFile {
    std::string path;
    bool flagged = false;
    bool remove = false;
};

// Starts the restart program argv[0] with the arguments that follow (each handed over whole, no
// shell, a process group of its own) and waits for it with the hand-over list: false when it could
// not be started (nothing waits then). A restart already waited for is given up first.
bool StartRestartProgram(const std::vector<std::string>& argv, std::vector<HandOverFile> files);
// Waiting while the started restart program runs.
bool IsWaitingForRestart();
// The wait given up (the restart program's handle released).
void StopWaitingForRestart();

// A companion's window that joined the channel: told of the pending restart (code 613 with the
// program's announced window, posted) while the helper waits; otherwise nothing.
void NotifyPeerOfRestart(HWND peer);
// The restart program asks for the hand-over (code 616 with its window): while the helper waits,
// code 614 with the program's own path, the list's files (615 or 619, each as a global atom held
// during its send), 617 with the process id posted, and the main window asked to close. Without a
// main window the person is asked; staying open sends 618 and ends the wait. Nothing while the
// helper does not wait.
void HandOverToRestartProgram(HWND restartWindow);

// The updater program of the program folder ("WoxUpdater.exe") started as the restart program,
// with an empty hand-over list: true when it runs. A missing or unstartable updater starts
// nothing, says that a part of the program is missing (message 195) and gives false.
bool RunUpdaterProgram();

// The companion channel's restart part (these two) and the main frame's updater message, or
// (off) none.
void ConnectRestartHelper(bool on);

} // namespace restart
