/*
 * Hands the files of an export on, choosing the way by the job's transfer kind. PlayOut checks the
 * job and the file list, then calls the helper for that kind. The mail and player routes build a
 * word list and end in RunProgram, which blocks the caller until the started program exits. The DV
 * route calls an entry kept in an atomic, so SetDvTransferEntry has to run before such a job can
 * succeed.
 */
#include "Formate/PlayOutEngine.h"

#include "Formate/ExportFiles.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>

extern char** environ;

namespace {

std::atomic<int> g_phase{0};
std::atomic<DvTransferEntry> g_dvTransfer{nullptr};

HRESULT Logged(HRESULT hr, const char* text) {
    GlobalLogPrintf(1, "CPlayOutEngine::PlayOut: %s (0x%08lX)", text, static_cast<DWORD>(hr));
    return hr;
}

// Runs a program with its words (no shell), waiting for its exit; E_FAIL unless it exits with 0.
HRESULT RunProgram(const std::vector<std::string>& words) {
    if (words.empty())
        return E_FAIL;
    // The pointers lead into the strings of words, which must stay alive and unchanged until the
    // spawn returns.
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns its error number instead of setting errno, and looks up a name without
    // a slash in PATH.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return E_FAIL;
    int status = 0;
    // A signal can interrupt the wait with EINTR; giving up there would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return E_FAIL;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? S_OK : E_FAIL;
}

} // namespace

// Placeholders are replaced after the split, so a path with blanks stays one word: "/opt/My
// Player/run" --add "%1" with /tmp/a b.mp4 gives /opt/My Player/run, --add and /tmp/a b.mp4. Only
// a whole word matches; --file=%L stays as it is.
std::vector<std::string> SplitOpenCommand(const std::string& command, const std::string& path) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"') {
            quoted = !quoted;
            // A quote alone starts a word, so an empty pair of quotes yields an empty word.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted)
        return {};
    if (inWord)
        words.push_back(word);
    for (std::string& w : words)
        if (w == "%L" || w == "%1")
            w = path;
    return words;
}

HRESULT SendFileByMail(const char* path) {
    if (!path || !*path)
        return E_POINTER;
    if (!FileExists(path))
        return E_FAIL;
    return RunProgram({"xdg-email", "--attach", path});
}

HRESULT SendFileToITunes(const char* path) {
    if (!path || !*path)
        return E_POINTER;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Applications\\iTunes.exe\\Shell\\open\\command",
                      0, KEY_READ, &key) != ERROR_SUCCESS)
        return E_FAIL;
    char command[MAX_PATH + 1] = {};
    // The size offered is one byte less than the buffer, because a registry string may be stored
    // without its terminator; the last byte is kept for it. A longer value makes the query fail.
    DWORD size = MAX_PATH, type = 0;
    const LONG read =
        RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(command), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || !command[0])
        return E_FAIL;
    command[MAX_PATH] = 0;
    const std::vector<std::string> words = SplitOpenCommand(command, path);
    return words.empty() ? E_FAIL : RunProgram(words);
}

bool IsBluetoothTransferAvailable() {
    return false; // no Send To folder with the wireless wizards on this desktop
}

bool IsInfraredTransferAvailable() {
    return false;
}

// Compares whole values, not bits: 16 and 32 match, 48 does not.
bool IsDeviceTransferKind(uint32_t kind) {
    return kind == 16 || kind == 32 || kind == 64;
}

void SetDvTransferEntry(DvTransferEntry entry) {
    NoteServiceSeam("SetDvTransferEntry", entry != nullptr);
    g_dvTransfer.store(entry);
}

HRESULT PlayOutToDV(const ExportJobParams* job, const std::vector<std::string>& files) {
    if (!job || job->ejp_TransferKind != TRANSFER_DV || !job->ejp_pProject)
        return E_FAIL;
    if (files.empty())
        return Logged(E_FAIL, "no DV files to send");
    // Loaded once, so the null check and the call use the same pointer even if another thread sets
    // a new entry between them.
    const DvTransferEntry entry = g_dvTransfer.load();
    if (!entry)
        return Logged(E_FAIL, "no DV transfer to a camcorder in this program");
    return entry(job, files);
}

int GetPlayOutPhase() {
    return g_phase.load();
}

// Only phase 1 can move to 2; in any other phase both events are ignored.
void OnPlayOutProgramEvent(int event, void*) {
    if ((event == 6 || event == 28) && g_phase.load() == 1)
        g_phase.store(2);
}

HRESULT CPlayOutEngine::PlayOutShowFullScreen(const ExportJobParams* job,
                                              const std::vector<std::string>& names) {
    if (!job)
        return E_FAIL;
    if (names.size() != 1) {
        GlobalLogPrintf(1, "%s", "CPlayOutEngine::PlayOutShowFullScreen: Only 1 file supported!");
        return E_FAIL;
    }
    if (!FileExists(names[0].c_str())) {
        GlobalLogPrintf(1, "%s", "CPlayOutEngine::PlayOutShowFullScreen: File doesn't exist!");
        return E_FAIL;
    }
    // The video monitor does not take a full-screen play-out yet.
    return E_FAIL;
}

HRESULT CPlayOutEngine::PlayOut(const ExportJobParams* job, const std::vector<std::string>& names) {
    if (!job)
        return Logged(E_FAIL, "no job");
    if (names.empty())
        return Logged(E_FAIL, "no files to play out!");
    switch (job->ejp_TransferKind) {
    case TRANSFER_FULL_SCREEN: {
        const HRESULT hr = PlayOutShowFullScreen(job, names);
        return FAILED(hr) ? Logged(hr, "full screen") : hr;
    }
    case TRANSFER_DV:
        return PlayOutToDV(job, names);
    // The shortened temporary string lives until the whole return expression is done, so its
    // c_str() stays valid during the call.
    case TRANSFER_MAIL:
        // Only the first file goes with the mail.
        return SendFileByMail(names[0].substr(0, MAX_PATH - 1).c_str());
    case TRANSFER_ITUNES: {
        const HRESULT hr = SendFileToITunes(names[0].c_str());
        return FAILED(hr) ? Logged(hr, "iTunes") : S_OK;
    }
    default:
        return E_FAIL;
    }
}
