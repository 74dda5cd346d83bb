/*
 * Reads single facts out of RIFF project files without loading a project, and writes the timed
 * backup of the disc project. The probes share two walkers: one hands each top-level chunk of the
 * "KVOR" form to a callback, the other each "file" record of its "phys" list, and the callback's
 * answer decides whether the walk goes on. The backup asks the registered option and recorder
 * queries first, compares change counters, saves under a derived name and then marks the counters
 * as backed up. Its state is kept in plain globals without a lock, so it belongs on the GUI
 * thread.
 */
#include "project/ProjectFileHelpers.h"

#include "core/ServiceSeams.h"

#include "audio/samples/StatusProgress.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/MediaTypeDetection.h"
#include "project/MovieDiscLink.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFileName.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <functional>

#define IDS_AUTO_BACKUP_FAILED 3405

namespace {

constexpr int32_t kScoiRead = 20; // at most this much of "SCOI" is read

// Opens the file quietly, enters its "KVOR" form and calls fn(file, chunk) for every top-level
// chunk while it answers true. False when the file does not open or has no such form.
bool WalkForm(const char* path, const std::function<bool(HMMIO, const MMCKINFO&)>& fn) {
    HMMIO file = path && *path ? CoreFileOpen(path, MMIO_READ, 0) : nullptr;
    if (!file)
        return false;
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    // From here ok says whether the form was found. It stays true however the loop below ends, so
    // a caller learns nothing about damaged chunks from it.
    bool ok = win32::MmioSeek64(file, 0, SEEK_SET) == 0 &&
              mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR;
    while (ok) {
        MMCKINFO chunk = {};
        // The callback runs between descending and ascending, so it may read as much or as little
        // of the chunk as it likes: mmioAscend moves to the chunk's end before the next descend.
        if (mmioDescend(file, &chunk, &form, 0) != MMSYSERR_NOERROR || !fn(file, chunk) ||
            mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            break;
    }
    CoreFileClose(file);
    return ok;
}

// Calls fn(record) for every "file" record of the open file's "phys" lists (each read into a
// cleared record, at most 2296 bytes, names fixed) while it answers true. False after a short
// read; true also without a "KVOR" form.
bool ForEachPhysicalRecord(HMMIO file, const char* fileName, const std::function<bool(CFileRecord&)>& fn) {
    MMCKINFO form = {};
    form.fccType = CKID_KVOR;
    // The handle may come from a caller who has already read from it, so the walk starts by going
    // back to the beginning. The position is not restored afterwards.
    if (win32::MmioSeek64(file, 0, SEEK_SET) != 0 ||
        mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return true;
    MMCKINFO list = {};
    list.fccType = CKID_phys;
    // One search enters the first "phys" list that the form holds, and the loop below ends with
    // that list.
    if (mmioDescend(file, &list, &form, MMIO_FINDLIST) != MMSYSERR_NOERROR)
        return true;
    for (;;) {
        MMCKINFO chunk = {};
        if (mmioDescend(file, &chunk, &list, 0) != MMSYSERR_NOERROR)
            return true;
        if (chunk.ckid == CKID_file) {
            CFileRecord record(FILE_PHYSICAL_PROJECT_SIZE);
            // A shorter chunk fills just the front of the record: 2000 stored bytes leave the last
            // 296 cleared. The surplus of a longer chunk is passed over by mmioAscend.
            const int32_t want =
                static_cast<int32_t>(std::min<DWORD>(chunk.cksize, FILE_PHYSICAL_PROJECT_SIZE));
            // An empty chunk is not read at all but still reaches the callback as a cleared
            // record, so it counts as an entry and the indices of later entries do not shift.
            if (want && CoreFileRead(file, record.Data(), want, fileName, 0) != want)
                return false;
            FixFileEntryNames(record);
            // A callback that has seen enough ends the walk with true, because false is kept for a
            // short read.
            if (!fn(record))
                return true;
        }
        if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            return true;
    }
}

// Runs fn over the records of the file at path: false when it does not open or a read fell short.
bool ForEachPhysicalRecordOf(const char* path, const std::function<bool(CFileRecord&)>& fn) {
    HMMIO file = path && *path ? CoreFileOpen(path, MMIO_READ, 0) : nullptr;
    if (!file)
        return false;
    const bool ok = ForEachPhysicalRecord(file, path, fn);
    CoreFileClose(file);
    return ok;
}

bool HasExtensionOf(const char* path, const char* const* extensions) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    // A dot before the last slash belongs to a folder: "/a.b/take" has no extension. The extension
    // list must end with a null pointer.
    if (!dot || (slash && dot < slash))
        return false;
    for (const char* const* e = extensions; *e; ++e)
        if (strcasecmp(dot, *e) == 0)
            return true;
    return false;
}

} // namespace

bool HasScoiChunk(const char* path) {
    bool found = false;
    WalkForm(path, [&](HMMIO, const MMCKINFO& chunk) {
        // The callback's answer is the opposite of found, so the walk stops at the first match.
        found = chunk.ckid == CKID_SCOI;
        return !found;
    });
    return found;
}

int32_t ReadScoiWord(const char* path, int32_t offset) {
    int32_t value = 0;
    // The word must lie within the 20 bytes read: offset 16 is the last that fits, since 16 + 4 =
    // 20.
    if (offset < 0 || offset + 4 > kScoiRead)
        return 0;
    WalkForm(path, [&](HMMIO file, const MMCKINFO& chunk) {
        if (chunk.ckid != CKID_SCOI)
            return true;
        uint8_t bytes[kScoiRead] = {};
        const int32_t want = static_cast<int32_t>(std::min<DWORD>(chunk.cksize, kScoiRead));
        // A chunk too short for the word, or one that cannot be read in full, sets the value back
        // to 0, so a word taken from an earlier chunk does not survive. Offset 8, for example,
        // needs at least 12 bytes.
        if (want < offset + 4 || CoreFileRead(file, bytes, want, path, 0) != want) {
            value = 0;
            return true;
        }
        std::memcpy(&value, bytes + offset, 4);
        return true; // the last "SCOI" counts
    });
    return value;
}

int32_t ReadScoiValue(const char* path) {
    return ReadScoiWord(path, 8);
}

int ListPhysicalFiles(const char* fileName, HMMIO file, std::vector<std::string>& paths) {
    if (!file)
        return 0;
    // Paths are appended to what the vector already holds. After a short read the result is 0, but
    // the paths of the records before it remain in the vector. The file stays open for the caller.
    return ForEachPhysicalRecord(file, fileName,
                                 [&](CFileRecord& r) {
                                     char folder[MAX_PATH] = {}, name[MAX_PATH] = {}, path[MAX_PATH] = {};
                                     r.Get(fpp::Folder, folder, sizeof folder);
                                     r.Get(fpp::Name, name, sizeof name);
                                     CombinePath(path, folder, name);
                                     paths.emplace_back(path);
                                     return true;
                                 })
               ? 1
               : 0;
}

bool ReadPhysicalFileRecords(const char* path, uint8_t** records, int32_t* count) {
    if (!records || !count)
        return false;
    HMMIO file = path && *path ? CoreFileOpen(path, MMIO_READ, 0) : nullptr;
    if (!file)
        return false;
    // The number of records is not known before the walk, so they are gathered here and copied
    // into one CoreAlloc block at the end. The outputs are set after the last step that can fail.
    std::vector<uint8_t> block;
    int32_t n = 0;
    // Object files only: the import type of a project-family file is its header chunk's.
    const bool ok = GetIFITypeOfRiff(file, path) == IFI_TYPE_OBJECT_FILE &&
                    ForEachPhysicalRecord(file, path, [&](CFileRecord& r) {
                        // Clears whatever mark was stored, so that the block starts with no entry
                        // marked as done.
                        r.Put(fpp::Handled, int16_t{0});
                        block.insert(block.end(), r.Data(), r.Data() + r.Size());
                        ++n;
                        // The walk ends with record 16384, and the records up to it are still
                        // handed out. The limit also keeps the block at 37,617,664 bytes or less,
                        // well inside the int32_t size given to CoreAlloc.
                        return n < FILE_PHYSICAL_PROJECT_MAX;
                    });
    CoreFileClose(file);
    if (!ok || n == 0)
        return false;
    auto* out = static_cast<uint8_t*>(CoreAlloc(static_cast<int32_t>(block.size()), PHYS_RECORDS_MEMTYPE));
    if (!out)
        return false;
    std::memcpy(out, block.data(), block.size());
    *records = out;
    *count = n;
    return true;
}

int32_t CountPhysicalFiles(const char* path) {
    int32_t n = 0;
    // A short read gives 0 and not the number of records counted before it.
    if (!ForEachPhysicalRecordOf(path, [&](CFileRecord&) {
            ++n;
            return true;
        }))
        return 0;
    return n;
}

bool IsSingleWaveTake(const char* path) {
    static const char* const kWave[] = {".HDP", ".WAV", ".SYN", nullptr};
    int32_t n = 0;
    bool wave = false;
    if (!ForEachPhysicalRecordOf(path, [&](CFileRecord& r) {
            char name[MAX_PATH] = {};
            r.Get(fpp::Name, name, sizeof name);
            wave = HasExtensionOf(name, kWave);
            // Two records are enough to know the answer, so the walk stops there. The flag
            // describes the last record seen, which is the sole one when n is 1.
            return ++n < 2;
        }))
        return false;
    return n == 1 && wave;
}

bool HasSingleAudioObject(ProjektInfo* arrangement) {
    int32_t objects = 0;
    const PlayListEntry* only = nullptr;
    // Counts come from the tracks' lists, while the pointer keeps the first object met. When the
    // total is 1 that pointer is the object in question, and with a total of 0 the kind is not
    // asked for.
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        objects += t->si_PlayListEntryList.count;
        if (!only)
            only = modelwalk::FirstObject(t);
    }
    return objects == 1 && modelwalk::IsKind(only, SI_AUDIO_MASK);
}

void SetPreviewExtension(ProjektInfo* project) {
    if (!project)
        return;
    SetFileExtension(project->pi_FileName, ".PRV", true);
    SetFileExtension(project->pi_OriginalFileNameForHDP, ".PRV", true);
}

// ---- Automatic backup ---------------------------------------------------------------------

namespace {

uint32_t (*g_optionQuery)() = nullptr; // set at start-up
bool (*g_recorderQuery)() = nullptr;   // set at start-up
bool g_backupFailureShown = false;     // GUI thread only (the main frame timer's backups)

// Both values mean nothing new to save: 0, and the marker that AutoBackupDiscProject stores after
// a successful backup.
bool Changed(int32_t counter) {
    return counter != 0 && counter != DISC_BACKUP_MARKER;
}

// The backup's path in the project folder: the disc project's name with "_BAK" (and the number),
// the last letter of its extension "_".
bool BackupPath(const DiscProjectInfo* disc, bool numbered, char* out) {
    char own[MAX_PATH] = {};
    CombinePath(own, disc->pi_DirName, disc->pi_FileName);
    CProjectFileName name(own);
    char built[MAX_PATH] = {};
    // For "film.DIP" this builds "film_BAK.DI_", or "film_BAK%ld.DI_" when numbered, still in the
    // project's own folder. Just the file name is used further on.
    if (!name.BuildPath(built, nullptr, PFN_LOC_OWN, numbered ? PFN_NAME_BAK_NUMBERED : PFN_NAME_BAK,
                        PFN_EXT_PLACEHOLDER, nullptr))
        return false;
    std::string file = CProjectFileName(built).GetFileName();
    // Searching from the end finds the place that BuildPath appended, even if the project's own
    // name contains "%ld". With counter 3 the example becomes "film_BAK3.DI_".
    if (numbered) {
        // The number goes where the name left its place; the name itself is never a format.
        const size_t at = file.rfind("%ld");
        if (at == std::string::npos)
            return false;
        file.replace(at, 3, std::to_string(disc->dpi_BackupCounter));
    }
    char folder[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, MAX_PATH, 0)) || !folder[0])
        return false;
    // The 2 leaves room for a separator and the ending null, so CombinePath cannot be given more
    // than MAX_PATH characters to write.
    if (std::strlen(folder) + file.size() + 2 >= MAX_PATH)
        return false;
    CombinePath(out, folder, file.c_str());
    return true;
}

} // namespace

uint32_t QueryProgramOptionWord() {
    return g_optionQuery ? g_optionQuery() : 0;
}

void SetProgramOptionQuery(uint32_t (*query)()) {
    g_optionQuery = query;
}

void SetRecorderActiveQuery(bool (*query)()) {
    NoteServiceSeam("SetRecorderActiveQuery", query != nullptr);
    g_recorderQuery = query;
}

bool IsRecorderActive() {
    return g_recorderQuery && g_recorderQuery();
}

int AutoBackupDiscProject() {
    const uint32_t options = QueryProgramOptionWord();
    constexpr uint32_t kBackupOption = 0x40000u, kNumberedOption = 0x80000u;
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // The cheap conditions are settled before the change counters are looked at, and disc is not
    // used until a disc project is known to exist.
    if (!(options & kBackupOption) || !HasDiscProject() || !DiscProjectCarriesArrangements() ||
        IsRecorderActive())
        return 0;
    bool arrangementChanged = false;
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (IsVisibleArrangement(a) && Changed(a->pi_ChangeCount))
            arrangementChanged = true;
    // One changed counter is enough, either the disc project's or that of a visible arrangement.
    // The backup then contains them all, so they are marked together below.
    if (!Changed(disc->pi_ChangeCount) && !arrangementChanged)
        return 0;

    const bool numbered = (options & kNumberedOption) != 0;
    char path[MAX_PATH] = {};
    // Copies, not pointers into disc, because both fields are put back from them after the save.
    const std::string folder = disc->pi_DirName, name = disc->pi_FileName;
    // If no path can be built, the save is not started and the result counts as a failed backup.
    const bool written = BackupPath(disc, numbered, path) && SaveVIPWithDiscProject(disc, path, 0);
    // Done on success and failure alike, ahead of the early return, so the disc project goes on
    // under its own folder and name and not the backup's.
    SetDiscProjectFolder(folder.c_str());
    SetDiscProjectFileName(name.c_str());
    if (!written) {
        // Left as they were: the next tick tries again.
        TraceLog("AutoBackupDiscProject: backup of %s to '%s' failed\n", name.c_str(), path);
        // The timer would otherwise repeat the message at each failing tick. A later success
        // clears the flag, so a new failure is shown again.
        if (!g_backupFailureShown) {
            g_backupFailureShown = true;
            ShowStatusMessage(LoadResString(IDS_AUTO_BACKUP_FAILED));
        }
        return 0;
    }
    g_backupFailureShown = false;
    // The number moves on after a successful write alone, so a failed one is retried under the
    // same number. It runs 0 to 9 and then returns to 0, where the eleventh backup replaces the
    // first.
    if (numbered)
        disc->dpi_BackupCounter = (disc->dpi_BackupCounter + 1) % 10;
    disc->pi_ChangeCount = DISC_BACKUP_MARKER;
    // The same visibility test as in the check above. A visible arrangement left without the
    // marker would make the next tick write another backup.
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        if (IsVisibleArrangement(a))
            a->pi_ChangeCount = DISC_BACKUP_MARKER;
    return 1;
}
