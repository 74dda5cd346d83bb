// The hard-disk cleaner: on a thread of its own it finds files that can be deleted and all that
// belongs to them, and reports each to its listeners. Mode 0 examines the files the user listed
// and scans the search folders for the other projects that use them; mode 1 looks for obsolete
// files the maker's programs made and the media only they use. Deleting is the caller's work.
//
// Threads: the notifications of a search are fired synchronously on the search thread. The
// engine stops a running search itself (cooperatively, waiting for the thread while letting sent
// messages through) before StartSearch, ClearResults and destruction. The open projects' files
// are taken on the caller's thread when the search starts; the search thread never walks the
// program's project lists. Each search has a number (GetSearchNumber) that a listener queueing
// events for another thread keeps with them, to drop events of an older search.
#pragma once

#include "dialogs/CleanerEntries.h"

#include <WOXListener.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CHardDiskCleaner;

class CHDCleanerListener : public CWOX_Listener {
public:
    ~CHDCleanerListener() override = default;
    virtual void OnResultAdded(const CWOX_Sender&, IDelFile*) {}
    virtual void OnResultRemoved(const CWOX_Sender&, IDelFile*) {}
    virtual void OnResultsCleared(const CWOX_Sender&) {}
    virtual void OnProgressRange(const CWOX_Sender&, int /*low*/, int /*high*/) {}
    virtual void OnProgressStep(const CWOX_Sender&) {}
    virtual void OnFileVisited(const CWOX_Sender&, const WIN32_FIND_DATAA&) {}
    virtual void OnSearchFinished(const CWOX_Sender&) {}
    virtual void OnFolderChanged(const CWOX_Sender&, const char* /*path*/) {}
    // -1 starting, 0 scanning folders, 1 analysing dependent files.
    virtual void OnSearchPhase(const CWOX_Sender&, int /*phase*/) {}
};

class CHDCleanerListenerAccu : public CWOX_ListenerAccu {
public:
    ~CHDCleanerListenerAccu() override = default;
    void FireResultAdded(IDelFile* entry);
    void FireResultRemoved(IDelFile* entry);
    void FireResultsCleared();
    void FireProgressRange(int low, int high);
    void FireProgressStep();
    void FireFileVisited(const WIN32_FIND_DATAA& data);
    void FireSearchFinished();
    void FireFolderChanged(const char* path);
    void FireSearchPhase(int phase);

private:
    // Listeners registered without a mask, in registration order; a listener registered with any
    // mask hears none of these notifications.
    template <class Call> void Each(Call&& call);
};

// The project-file finder's record: the file, the project that references it, the file's
// recorded source, a further recorded path, a fifth path the cleaner leaves empty.
struct _t_projectFindInfo {
    char path[5][MAX_PATH];
};

// What the engine knows of the open projects, taken on the caller's thread.
struct THDCOpenFiles {
    std::vector<std::string> paths;   // every file an open project holds (case folded)
    std::string openMovieDiscProject; // the disc-project file of the open movie project
};

class CHardDiskCleaner : public CHDCleanerListenerAccu {
public:
    struct _tSHDResult {
        const std::vector<std::string>* include; // null: every file
        std::vector<std::string>* output;
        const std::vector<std::string>* exclude; // null: none
    };

    CHardDiskCleaner();
    ~CHardDiskCleaner() override;

    void SetSearchParameters(const std::vector<std::string>* files, const std::vector<std::string>* folders,
                             BOOL includeSubfolders);
    int StartSearch(int mode);
    int StartSearchThread();
    int StopSearch();
    void ClearResults();
    void SetSelected(IDelFile* entry, BOOL select);

    // The entries in the order they were made.
    const std::vector<std::unique_ptr<IDelFile>>& GetEntries() const { return m_Entries; }
    int GetMode() const { return m_Mode; }
    // Counts every StartSearch and ClearResults.
    uint32_t GetSearchNumber() const { return m_SearchNumber.load(); }
    bool IsSearching() const;
    // A stop was asked for and the search has not reached its next cancellation point.
    bool IsStopRequested() const { return m_StopRequested.load(); }
    // Waits for the search thread to end (true when it has, or there is none).
    BOOL WaitForSearchThread(DWORD milliseconds);

    // The open projects' files, read from the program's project lists on the caller's thread.
    static THDCOpenFiles SnapshotOpenProjects();
    // Where the disc host says which disc project the open movie project has, and starts a new
    // movie project in its place; no host registered: no movie project is open.
    static void SetMovieProjectHost(std::function<std::string()> openDiscProject,
                                    std::function<void()> startNewMovieProject);

    // ---- The search's own operations (search thread) ---------------------------------------------
    IDelFile* CreateEntry(const char* path, IDelFile* user, unsigned flags, int groupNumber,
                          IDelFile* parent);
    IDelFile* FindEntry(const char* path) const;
    int GetGroupNumber(const char* path) const;
    static BOOL PathExists(const char* path, BOOL allowFolder);
    int ScanFolder(const char* folder, std::vector<_tSHDResult>* groups, unsigned scanFlags, int depth,
                   int maxDepth);
    void ThrowIfCancelled();
    BOOL IsFileInUse(const char* path) const;
    // The path in the engine's key form: absolute, no "." parts or doubled separators, at most
    // 259 characters; false otherwise.
    static BOOL NormalizePath(const char* path, char* out, int size);

    // ---- File handlers ----------------------------------------------------------------------------
    BOOL AddFile(const char* path, IDelFile* user, unsigned flags);
    BOOL ClassifyAndAdd(_t_projectFindInfo* record, IDelFile* user, unsigned flags);
    BOOL AddMediaFile(_t_projectFindInfo* record, IDelFile* user, unsigned flags);
    BOOL AddVideoDescriptionFile(const char* path, IDelFile* user, unsigned flags);
    BOOL AddWaveCompanionFile(const char* path, IDelFile* user, unsigned flags);
    BOOL AddWaveProject(_t_projectFindInfo* record, IDelFile* user, unsigned flags);
    BOOL AddPreviewFile(const char* path, unsigned flags);
    BOOL AddArrangementFile(const char* path, IDelFile* user, unsigned flags);
    BOOL AddMovieFile(const char* path, IDelFile* user, unsigned flags);
    BOOL AddDiscProject(const char* path, IDelFile* user, unsigned flags);
    // The disc-image folders of a disc project (".DIP": its "OutDirName") or of one "DPIN" chunk of
    // a movie file (its "dipr"/"cmmn"/"outd"; dpin is the chunk's data, null for a ".DIP").
    BOOL AddDiscImageFolders(const char* path, unsigned flags, const uint8_t* dpin, size_t dpinSize);
    // Reads the "file" records of every LIST "phys" of the form (the open file positioned
    // anywhere; form as mmioDescend gave it); false after a short or broken chunk, what was read
    // staying in the list.
    static BOOL ReadReferencedFiles(const char* path, HMMIO file, const MMCKINFO* form,
                                    std::vector<std::unique_ptr<_t_projectFindInfo>>* list);
    // The same over the bytes of a form's contents (after its type). Chunks are bounded by what
    // holds them and by the end of the bytes: a file cut short is read as far as it goes.
    static BOOL ReadReferencedFilesIn(const char* path, const uint8_t* data, size_t size,
                                      std::vector<std::unique_ptr<_t_projectFindInfo>>* list);
    // The movie files a ".DIP" lists; false for an empty list.
    static BOOL ReadDiscProjectMovies(const char* path, std::vector<std::string>* list);
    // The movie file's referenced files: every "VIPL" of every "OVKL"; each "DPIN" of each
    // "SDIP" handed to visitDpin (its data; null: skipped). False when the file is no form.
    static BOOL ReadMovieFile(const char* path, std::vector<std::unique_ptr<_t_projectFindInfo>>* list,
                              const std::function<void(const uint8_t*, size_t)>& visitDpin);

    // Whether a folder search for "*.HDP" lists the name.
    static bool IsWaveProjectName(const std::string& name);
    // One plain path component (no separator, "." or "..", no drive); else empty.
    static std::string PlainComponent(const char* text);

    // The search thread (public for the tests, which run a search on their own thread).
    DWORD SearchThreadMain();

protected:
    void RegisterEntry(IDelFile* entry);
    void SelectFilesOfOwnProjects();
    void PropagateSelection(IDelFile* entry, BOOL select);
    static BOOL AllUsersInState(IDelFile* file, BOOL select);
    void SelectCaptureFolderUsers();
    BOOL CheckOpenMovieProjects();
    void ExamineReferences(IDelFile* owner, std::vector<std::unique_ptr<_t_projectFindInfo>>& list,
                           unsigned flags, int* required, int* found);

private:
    struct StopSignal {};
    static DWORD WINAPI ThreadEntry(LPVOID self);
    void ScanInto(const char* folder, std::vector<_tSHDResult>* groups, unsigned scanFlags, int depth,
                  int maxDepth, int* count);

    std::vector<std::unique_ptr<IDelFile>> m_Entries;
    CHDCEntryIndex m_ByKey;
    std::vector<std::string> m_Folders;
    std::vector<std::string> m_Files;
    BOOL m_IncludeSubfolders = FALSE;
    int m_Mode = 1;
    int m_GroupCounter = 0;
    HANDLE m_Thread = nullptr;
    DWORD m_ThreadId = 0;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_StopRequested{false};
    std::atomic<uint32_t> m_SearchNumber{0};
    std::shared_ptr<const CHDCFolderRules> m_Rules;
    THDCOpenFiles m_OpenFiles;
    std::unordered_set<std::string> m_OpenFileKeys;
    // Folders listed in the current pass, by (device, inode): a folder reached twice (a bind
    // mount, a search folder inside another) is listed once.
    std::unordered_set<std::string> m_Visited;
    bool m_InPass = false;
    // Per search: whether a folder holds any wave project, so that the finder's look for a
    // media file's wave project is made only where one can be.
    bool FolderMayHoldWaveProjects(const char* mediaPath);
    // The same for a media file's folder (ending with '/').
    bool AnyWaveProjectFor(const char* ownFolder);
    std::unordered_map<std::string, bool> m_WaveProjectFolders;
    bool m_LastWaveFolderAsked = false; // the folder asked last and its answer
    std::string m_LastWaveFolder;
    bool m_LastWaveAnswer = false;
    // The HD and export folders the finder also looks in, read with the first question.
    std::vector<std::string> m_WaveSearchFolders;
};
