/*
 * Keeps backup copies of modified movies in the crash folder and offers them again at a later
 * start. A timer or a direct call runs one pass over the open movies, which rewrites just the
 * changed ones and then the index that describes them. Recovery reads that index back, filters it,
 * asks about each entry and finally deletes the whole set. The list of kept movies starts empty in
 * each run, so the first backup written replaces the index of the run before: offer the old
 * backups before starting the timer.
 */
#include "shell/CrashBackups.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjectSaving.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectWriter.h"
#include "shell/CrashHandler.h"
#include "shell/ExportShellEntries.h"
#include "shell/ProjectOpening.h"
#include "shell/RecentFiles.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = "Backups.ini";
constexpr UINT kOfferTextId = 16104;
constexpr UINT kYesId = 1638; // "Oui"
constexpr UINT kNoId = 1940;  // "Non"
constexpr int kDefaultSeconds = 60;
// Applied both to the setting and to the argument of StartAutomaticBackups, so no caller gets a
// shorter interval.
constexpr int kLeastSeconds = 5;

// What is kept of one movie: its backup, and the change state the backup holds.
struct TKeptMovie {
    // Serves as an identity to compare with and is not followed, so an entry may outlast its
    // closed movie until the next pass drops it.
    const ProjektInfo* movie = nullptr;
    TCrashBackup backup;
    // Compared together with undoIndex and the name; a difference in any of them makes the next
    // pass write the movie again.
    int32_t changeCount = 0;
    int32_t undoIndex = 0;
};

// The GUI thread's timer and the crash handling both write: whoever finds the other at work
// leaves the files as they are (a crash inside a backup must not wait for itself).
std::atomic<bool> g_busy{false};
std::vector<TKeptMovie>
    g_kept; // guarded by g_busy (whoever holds a CBusyMark; the crash writer may run on any thread)
UINT_PTR g_timer = 0;           // GUI thread only

// A try-lock for one scope: it never waits, so the holder must ask Taken() before touching the
// files or g_kept.
class CBusyMark {
public:
    // exchange returns the earlier value: false means the mark was free and is now ours, true
    // means somebody else holds it.
    CBusyMark() : m_taken(!g_busy.exchange(true)) {}
    // Releasing without having taken the mark would clear the other holder's and let two writers
    // in.
    ~CBusyMark() {
        if (m_taken)
            g_busy.store(false);
    }
    CBusyMark(const CBusyMark&) = delete;
    CBusyMark& operator=(const CBusyMark&) = delete;
    bool Taken() const { return m_taken; }

private:
    bool m_taken;
};

// An empty folder stays empty; adding the separator would turn it into the root folder.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Whole seconds, or -1 when the file cannot be examined, which is below the time of any file dated
// 1970 or later.
int64_t ModifiedTime(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

// A movie needs a backup while it is visible, is not a menu arrangement, has a non-zero change
// count and holds at least one object.
bool IsKeptMovie(const ProjektInfo* a) {
    return IsVisibleArrangement(a) && !(a->pi_Flags2 & PI2_MENU_ARRANGEMENT) && a->pi_ChangeCount != 0 &&
           CountArrangementObjects(const_cast<ProjektInfo*>(a)) > 0;
}

// The movie's name as a file name of the crash folder that no other kept movie uses.
std::string BackupFileName(const ProjektInfo* a) {
    std::string stem = a->pi_FileName;
    // Cuts the last extension only, and not a leading dot: "a.b.x" becomes "a.b", while ".x" stays
    // whole.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0)
        stem.erase(dot);
    std::replace(stem.begin(), stem.end(), '/', '_');
    if (stem.empty() || stem == "." || stem == "..")
        stem = "Film";
    // If another movie's entry has "Trip.OVQ", the second round tries "Trip 2.OVQ". The movie's
    // own entry does not count as taken.
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? stem + ".OVQ" : stem + " " + std::to_string(n) + ".OVQ";
        const bool taken = std::any_of(g_kept.begin(), g_kept.end(), [&](const TKeptMovie& k) {
            return k.movie != a && k.backup.file == name;
        });
        if (!taken || n > 99)
            return name;
    }
}

// The index of the kept movies, replaced whole.
bool WriteIndex(const std::string& folder) {
    // Written beside the index and renamed over it at the end, so a failure on the way leaves the
    // previous index readable.
    const std::string path = folder + kIndexName, temporary = path + ".new";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f)
        return false;
    int n = 0;
    for (const TKeptMovie& k : g_kept)
        std::fprintf(f, "[Backup%d]\nFile=%s\nFolder=%s\nName=%s\nHadFile=%d\nWritten=%lld\n\n", ++n,
                     k.backup.file.c_str(), k.backup.folder.c_str(), k.backup.name.c_str(),
                     k.backup.hadFile ? 1 : 0, static_cast<long long>(k.backup.written));
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    const bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    std::fclose(f);
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Writes the movie into the backup file: a new file that replaces the old backup only when
// complete, so that a crash while writing keeps the last good one.
bool WriteBackupFile(ProjektInfo* a, const std::string& path) {
    CProjectSaveFile save(path.c_str());
    HMMIO file = save.Open();
    if (!file)
        return false;
    if (!WriteArrangementFile(a, path.c_str(), file, 0)) {
        save.Abort();
        return false;
    }
    return save.Commit() != 0;
}

// Makes one backup pass and returns how many movies were written. The caller must hold a taken
// CBusyMark, and the folder must end with a separator because file names are appended directly.
// The new list is built apart from g_kept, which is still searched for earlier entries until the
// loops are done.
int WriteBackupsNow(const std::string& folder) {
    // The error_code form does not throw on a file system error; a folder that could not be made
    // shows up as failed writes below.
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<TKeptMovie> kept;
    int written = 0;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
        if (!IsKeptMovie(a))
            continue;
        auto was =
            std::find_if(g_kept.begin(), g_kept.end(), [&](const TKeptMovie& k) { return k.movie == a; });
        // Nothing changed since the last backup, for example change count 4 and undo index 4 both
        // then and now under the same name, so the entry is carried over without writing.
        if (was != g_kept.end() && was->changeCount == a->pi_ChangeCount &&
            was->undoIndex == a->pi_UndoIndex && was->backup.name == a->pi_FileName) {
            kept.push_back(*was);
            continue;
        }
        TKeptMovie k;
        k.movie = a;
        // An unrenamed movie keeps its backup file, which is replaced in place. A renamed one gets
        // a new name, and its old file is removed after the loop.
        k.backup.file =
            was != g_kept.end() && was->backup.name == a->pi_FileName ? was->backup.file : BackupFileName(a);
        k.backup.folder = a->pi_DirName;
        k.backup.name = a->pi_FileName;
        // The services are optional hooks: without hasFileMark the movie counts as having no file
        // of its own.
        const TModelFileServices& files = ModelFileServices();
        k.backup.hadFile = files.hasFileMark && files.hasFileMark(a) != 0;
        k.changeCount = a->pi_ChangeCount;
        k.undoIndex = a->pi_UndoIndex;
        if (!WriteBackupFile(a, folder + k.backup.file)) {
            GlobalLogPrintfOwnLevel("backup: \"%s\" could not be written to %s", a->pi_FileName,
                                    folder.c_str());
            if (was != g_kept.end())
                kept.push_back(*was); // the older backup is still there
            continue;
        }
        k.backup.written = static_cast<int64_t>(std::time(nullptr));
        kept.push_back(k);
        ++written;
    }
    // Backups of movies that were closed or saved since go.
    for (const TKeptMovie& old : g_kept)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const TKeptMovie& k) { return k.backup.file == old.backup.file; }))
            fs::remove(folder + old.backup.file, ec);
    // A differing size catches entries that were dropped without anything being written; a drop
    // offset by a new movie already has written above 0.
    const bool changed = written > 0 || kept.size() != g_kept.size();
    g_kept = std::move(kept);
    if (changed && !WriteIndex(folder))
        GlobalLogPrintfOwnLevel("backup: the index of %s could not be written", folder.c_str());
    return written;
}

// The key must start the line and be followed directly by "="; otherwise the answer is empty.
std::string Field(const std::string& line, const char* key) {
    const std::string prefix = std::string(key) + "=";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

// The index's entries as they were written.
std::vector<TCrashBackup> ReadIndex(const std::string& folder) {
    std::vector<TCrashBackup> out;
    std::ifstream in(folder + kIndexName);
    std::string line;
    while (std::getline(in, line)) {
        // Each heading opens a new entry, and its number is not read. Lines before the first
        // heading and unknown keys are skipped.
        if (line.rfind("[Backup", 0) == 0) {
            out.emplace_back();
            continue;
        }
        if (out.empty())
            continue;
        TCrashBackup& b = out.back();
        if (line.rfind("File=", 0) == 0)
            b.file = Field(line, "File");
        else if (line.rfind("Folder=", 0) == 0)
            b.folder = Field(line, "Folder");
        else if (line.rfind("Name=", 0) == 0)
            b.name = Field(line, "Name");
        else if (line.rfind("HadFile=", 0) == 0)
            b.hadFile = Field(line, "HadFile") == "1";
        else if (line.rfind("Written=", 0) == 0)
            b.written = std::atoll(Field(line, "Written").c_str());
    }
    return out;
}

// Gives the local time to the minute, for the question and the log.
std::string DateText(int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
    return text;
}

// Runs on the thread that set the timer, when its message loop dispatches the timer message.
void CALLBACK BackupTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    RunAutomaticBackup();
}

} // namespace

// Returns the number of movies written; 0 also stands for no folder, no SampleBase or a pass
// already at work.
int WriteCrashBackups(const char* folder) {
    if (!folder || !*folder || !SampleBase)
        return 0;
    CBusyMark busy;
    if (!busy.Taken())
        return 0; // a backup of the timer was being written: the files it had keep
    return WriteBackupsNow(WithSeparator(folder));
}

// Returns the index entries still worth offering, in index order. It changes no files, so it may
// be called repeatedly before the backups are discarded.
std::vector<TCrashBackup> ListCrashBackups(const char* folder) {
    std::vector<TCrashBackup> offered;
    if (!folder || !*folder)
        return offered;
    const std::string base = WithSeparator(folder);
    for (TCrashBackup& b : ReadIndex(base)) {
        // A name that leaves the crash folder is none of ours.
        if (b.file.empty() || b.file.find('/') != std::string::npos || b.file == "." || b.file == ".." ||
            b.name.empty())
            continue;
        const std::string path = base + b.file;
        // For a backup dated 1000, an original dated 1001 drops the entry, while one dated 1000 or
        // a missing one (-1) keeps it.
        const int64_t backedUp = ModifiedTime(path);
        if (backedUp < 0)
            continue;
        // A movie saved after its backup holds more than the backup.
        if (b.hadFile && ModifiedTime(WithSeparator(b.folder) + b.name) > backedUp)
            continue;
        // From here on the entry carries the full path, which ReopenCrashBackup opens directly;
        // the index itself holds bare names.
        b.file = path;
        // Without a usable date in the index, the backup file's own time is shown instead.
        if (b.written <= 0)
            b.written = backedUp;
        offered.push_back(b);
    }
    return offered;
}

// Expects an entry from ListCrashBackups. Returns null, with nothing renamed or marked, when the
// file does not open.
ProjektInfo* ReopenCrashBackup(const TCrashBackup& backup) {
    ProjektInfo* a = OpenProjectFile(backup.file.c_str());
    if (!a)
        return nullptr;
    // The backup's path must not stay among the recent files, since the file is deleted once the
    // offers are over.
    RemoveFromRecentFileList(backup.file.c_str());
    // The movie takes back its original folder and name, so that it no longer points into the
    // crash folder.
    SafeStrCopy(a->pi_DirName, backup.folder.c_str(), sizeof a->pi_DirName);
    SafeStrCopy(a->pi_FileName, backup.name.c_str(), sizeof a->pi_FileName);
    const TModelFileServices& files = ModelFileServices();
    if (files.setFileMark)
        files.setFileMark(a, backup.hadFile ? 1 : 0);
    // What the backup holds is not in the movie's own file: the movie is modified.
    SetProjektChangeCount(a, 1);
    // Comes after the name and change count are set, so the titles are refreshed from the restored
    // state.
    UpdateProjektWindowTitles(a);
    if (backup.hadFile)
        AddToRecentFileList((WithSeparator(backup.folder) + backup.name).c_str());
    GlobalLogPrintfOwnLevel("crash recovery: \"%s\" reopened from its backup of %s with %d objects",
                            a->pi_FileName, DateText(backup.written).c_str(),
                            static_cast<int>(CountArrangementObjects(a)));
    return a;
}

// Deletes the files the index names and then the index; other files in the folder stay. Does
// nothing while a backup pass holds the mark.
void DiscardCrashBackups(const char* folder) {
    if (!folder || !*folder)
        return;
    CBusyMark busy;
    if (!busy.Taken())
        return;
    const std::string base = WithSeparator(folder);
    std::error_code ec;
    // The index has to be read before it is removed, and names that would lead out of the folder
    // are skipped.
    for (const TCrashBackup& b : ReadIndex(base))
        if (!b.file.empty() && b.file.find('/') == std::string::npos && b.file != "." && b.file != "..")
            fs::remove(base + b.file, ec);
    fs::remove(base + kIndexName, ec);
    // With the list empty, the next pass finds no earlier entry and writes every movie that
    // qualifies afresh.
    g_kept.clear();
}

// Asks about each listed backup in turn and returns how many movies were reopened. Declined
// backups are deleted too, so they are not offered at the next start.
int OfferCrashBackups() {
    const std::string folder = GetCrashFolder();
    if (folder.empty())
        return 0;
    int reopened = 0;
    for (const TCrashBackup& b : ListCrashBackups(folder.c_str())) {
        const std::string date = DateText(b.written);
        char text[2048];
        std::snprintf(text, sizeof text, LoadResStringDefault(kOfferTextId, "%s %s"), b.name.c_str(),
                      date.c_str());
        GlobalLogPrintfOwnLevel("crash recovery: the backup of \"%s\" of %s is offered", b.name.c_str(),
                                date.c_str());
        // Any answer other than 1 counts as a refusal.
        if (AskQuestion(text, kYesId, kNoId, MB_ICONQUESTION) != 1) {
            GlobalLogPrintfOwnLevel("crash recovery: \"%s\" not reopened", b.name.c_str());
            continue;
        }
        if (ReopenCrashBackup(b))
            ++reopened;
    }
    // Asked once: a reopened movie is backed up anew while it stays modified.
    DiscardCrashBackups(folder.c_str());
    return reopened;
}

// Skips its turn during playback or an export; the timer keeps running, so a later tick tries
// again.
void RunAutomaticBackup() {
    if (!SampleBase || IsPlaying(nullptr, 0) || IsExportRunning())
        return;
    const std::string folder = GetCrashFolder();
    if (folder.empty())
        return;
    CBusyMark busy;
    if (busy.Taken())
        WriteBackupsNow(folder);
}

// Without the setting this gives 60; a setting of 2 is raised to 5.
int AutomaticBackupSeconds() {
    return std::max(kLeastSeconds, CNelk4App::ReadSettingInt("COMMON", "AutoBackupSeconds", kDefaultSeconds));
}

// Does nothing while a timer is running, so a new interval needs StopAutomaticBackups first.
// SetTimer takes milliseconds: 60 seconds become 60000.
void StartAutomaticBackups(int seconds) {
    if (!g_timer)
        g_timer = SetTimer(nullptr, 0, static_cast<UINT>(std::max(kLeastSeconds, seconds)) * 1000u,
                           &BackupTimerProc);
}

// Must run on the thread that started the timer. Clearing the id lets the backups be started again
// and makes a second stop harmless.
void StopAutomaticBackups() {
    if (g_timer)
        KillTimer(nullptr, g_timer);
    g_timer = 0;
}
