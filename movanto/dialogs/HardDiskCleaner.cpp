// The hard-disk cleaner's search: entries, the folder scan, the two modes and the selection rules.
#include "dialogs/HardDiskCleaner.h"

#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "project/CompanionFiles.h"

#include <win32/find_names.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

// Text of the question about the open movie project, and its source key.
constexpr UINT kIdsOpenMovieProject = 8422;
constexpr UINT kIdsYes = 1638;
constexpr UINT kIdsNo = 1940;

// These lists feed the scan groups in SearchThreadMain. An entry is a whole extension with its
// dot, compared without regard to ASCII case.
const std::vector<std::string> kProjectExtensions = {".DIP", ".OVK", ".MFI", ".OPJ", ".OVZ",
                                                     ".OTN", ".OYK", ".OVQ", ".OVQ"};
const std::vector<std::string> kSideExtensions = {".HDP", ".AVD", ".H0", ".PRV"};
const std::vector<std::string> kDiscImageExtensions = {".VOB", ".BUP", ".IFO", ".AOB", ".PLV"};
// InList treats ".*" as matching everything, including a name with no extension at all.
const std::vector<std::string> kAllFiles = {".*"};

// Callbacks into the movie editor, shared by every cleaner in the process; lock guards their
// replacement and copying. SetMovieProjectHost installs them, and an empty function means that the
// service is not available.
struct TMovieHost {
    std::mutex lock;
    std::function<std::string()> openDiscProject;
    std::function<void()> startNewMovieProject;
};
TMovieHost& MovieHost() {
    static TMovieHost host;
    return host;
}

// Whether the extensions are the same but for ASCII case (the lists hold ASCII extensions).
bool SameExtension(const char* ext, const std::string& e) {
    // ext[i] is read without a length check, so the caller must have compared the lengths first,
    // as InList does.
    for (size_t i = 0; i < e.size(); ++i)
        if (FoldedPathByte(ext[i]) != FoldedPathByte(e[i]))
            return false;
    return true;
}

// A null list matches nothing. ".avd" has length 4 and so is compared with ".AVD" and ".PRV", but
// never with ".H0".
bool InList(const char* ext, size_t length, const std::vector<std::string>* list) {
    if (!list)
        return false;
    for (const std::string& e : *list)
        if ((e.size() == 2 && e[0] == '.' && e[1] == '*') || (e.size() == length && SameExtension(ext, e)))
            return true;
    return false;
}

bool InList(const char* ext, const std::vector<std::string>* list) {
    return InList(ext, std::strlen(ext), list);
}

// Null, empty, relative and overlong paths are dropped. The rest are stored normalised and
// case-folded, the form in which IsFileInUse looks them up.
void AddOpenFile(THDCOpenFiles& out, const char* path) {
    char n[MAX_PATH];
    if (path && path[0] && CHardDiskCleaner::NormalizePath(path, n, MAX_PATH))
        out.paths.push_back(FoldPathCase(n));
}

} // namespace

// ---- Notifications ----------------------------------------------------------------------------

template <class Call> void CHDCleanerListenerAccu::Each(Call&& call) {
    // Without listeners no sender is built, which keeps the calls made for every file and folder
    // cheap.
    if (IsEmpty())
        return;
    CWOX_Sender sender(this, 0);
    for (CWOX_Listener* l : GetListeners()) {
        // A listener with a non-zero mask is passed over, and one that does not implement
        // CHDCleanerListener is skipped by the cast.
        if (GetListenerMask(l) != 0)
            continue;
        if (auto* target = dynamic_cast<CHDCleanerListener*>(l))
            call(target, sender);
    }
}

// This and the other Fire methods run the listeners directly on the calling thread. During a
// search that is the search thread, so a listener that touches windows has to get across to their
// thread.
void CHDCleanerListenerAccu::FireResultAdded(IDelFile* entry) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnResultAdded(s, entry); });
}
void CHDCleanerListenerAccu::FireResultRemoved(IDelFile* entry) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnResultRemoved(s, entry); });
}
void CHDCleanerListenerAccu::FireResultsCleared() {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnResultsCleared(s); });
}
void CHDCleanerListenerAccu::FireProgressRange(int low, int high) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnProgressRange(s, low, high); });
}
void CHDCleanerListenerAccu::FireProgressStep() {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnProgressStep(s); });
}
void CHDCleanerListenerAccu::FireFileVisited(const WIN32_FIND_DATAA& data) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnFileVisited(s, data); });
}
void CHDCleanerListenerAccu::FireSearchFinished() {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnSearchFinished(s); });
}
void CHDCleanerListenerAccu::FireFolderChanged(const char* path) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnFolderChanged(s, path); });
}
void CHDCleanerListenerAccu::FireSearchPhase(int phase) {
    Each([&](CHDCleanerListener* l, const CWOX_Sender& s) { l->OnSearchPhase(s, phase); });
}

// ---- Life cycle -------------------------------------------------------------------------------

CHardDiskCleaner::CHardDiskCleaner() = default;

CHardDiskCleaner::~CHardDiskCleaner() {
    // The thread works on this object and its entries, so it must have ended before anything is
    // destroyed.
    StopSearch();
    ClearResults();
}

void CHardDiskCleaner::SetSearchParameters(const std::vector<std::string>* files,
                                           const std::vector<std::string>* folders, BOOL includeSubfolders) {
    // The vectors are copied, and null gives an empty list. The search thread walks these members
    // without a lock, so they may be set only while no search runs.
    m_Files.clear();
    m_Folders.clear();
    if (files)
        m_Files = *files;
    if (folders)
        m_Folders = *folders;
    // A folder is listed by its contents: "/a/b" and "/a/b/" name the same folder.
    for (std::string& f : m_Folders)
        if (!f.empty() && f.back() != '/')
            f += '/';
    m_IncludeSubfolders = includeSubfolders;
}

bool CHardDiskCleaner::IsSearching() const {
    // A thread handle is signalled once the thread has ended, so a zero wait that times out means
    // it is still at work. A finished search keeps its handle until the next start or stop.
    return m_Thread && WaitForSingleObject(m_Thread, 0) == WAIT_TIMEOUT;
}

// Returns 0 when a search was started and 1 when one is already running or the thread could not be
// created.
int CHardDiskCleaner::StartSearch(int mode) {
    // A running search keeps its entries: nothing is cleared under it.
    if (IsSearching())
        return 1;
    m_Mode = mode;
    m_GroupCounter = 0;
    ClearResults();
    return StartSearchThread();
}

int CHardDiskCleaner::StartSearchThread() {
    if (m_Thread) {
        if (IsSearching())
            return 1;
        CloseHandle(m_Thread); // the finished search's thread
        m_Thread = nullptr;
    }
    // Asked before the snapshot because a "yes" may start a new movie project, and the snapshot
    // has to see which one is open afterwards.
    CheckOpenMovieProjects();
    // Taken here, on the caller's thread: the search thread reads only these copies.
    m_OpenFiles = SnapshotOpenProjects();
    m_OpenFileKeys.clear();
    for (const std::string& p : m_OpenFiles.paths)
        m_OpenFileKeys.insert(p);
    // Read anew for each search, so that folder settings changed since the last one count.
    m_Rules = CHDCFolderRules::Read();
    m_WaveProjectFolders.clear();
    m_WaveSearchFolders.clear();
    m_LastWaveFolderAsked = false;
    // Both flags are set before the thread exists. Set afterwards, m_Running could overwrite the
    // false of a search that had already finished, and an early stop request could be lost.
    m_StopRequested = false;
    m_Running = true;
    m_Thread = CreateThread(nullptr, 0, &CHardDiskCleaner::ThreadEntry, this, 0, &m_ThreadId);
    if (!m_Thread) {
        m_Running = false;
        return 1;
    }
    return 0;
}

DWORD WINAPI CHardDiskCleaner::ThreadEntry(LPVOID self) {
    return static_cast<CHardDiskCleaner*>(self)->SearchThreadMain();
}

// Must not be called on the search thread itself, for instance from a listener, as it would wait
// for its own end.
int CHardDiskCleaner::StopSearch() {
    m_ThreadId = 0;
    if (!m_Thread)
        return 0;
    m_StopRequested = true;
    // The thread ends at its next cancellation point; meanwhile messages sent to this thread
    // (the notifications may act on its windows) are let through.
    for (;;) {
        // The wait returns WAIT_OBJECT_0 when the thread has ended; a waiting sent message or the
        // 50 ms timeout goes round the loop again.
        DWORD r = MsgWaitForMultipleObjects(1, &m_Thread, FALSE, 50, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
            break;
        MSG msg;
        // PeekMessageA delivers pending sent messages even when it removes nothing from the queue.
        // Without it, a listener blocked in SendMessage to this thread would keep the search from
        // ever reaching its next cancellation point.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (WaitForSingleObject(m_Thread, INFINITE) == WAIT_OBJECT_0) {
        CloseHandle(m_Thread);
        m_Thread = nullptr;
    }
    m_Running = false;
    // The thread may have finished without seeing the request, so the flag is cleared here too.
    m_StopRequested = false;
    return 0;
}

// TRUE also when there is no thread. Unlike StopSearch, this asks for no stop, keeps the handle,
// and lets no sent messages through while it waits.
BOOL CHardDiskCleaner::WaitForSearchThread(DWORD milliseconds) {
    if (!m_Thread)
        return TRUE;
    return WaitForSingleObject(m_Thread, milliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
}

void CHardDiskCleaner::ThrowIfCancelled() {
    // Outside a search this does nothing, so code that is also called directly can use it. The
    // request is used up by the throw, and SearchThreadMain catches the signal.
    if (m_Running && m_StopRequested) {
        m_StopRequested = false;
        throw StopSignal{};
    }
}

void CHardDiskCleaner::ClearResults() {
    if (IsSearching())
        StopSearch();
    ++m_SearchNumber;
    // Listeners are told while the entries still exist, so pointers they hold stay valid during
    // the call. m_ByKey refers to entries owned by m_Entries and is therefore emptied before them.
    FireResultsCleared();
    m_ByKey.Clear();
    m_Entries.clear();
}

// ---- Entries ----------------------------------------------------------------------------------

BOOL CHardDiskCleaner::NormalizePath(const char* path, char* out, int size) {
    // Accepts absolute paths only and writes to out only on success. The terminator counts: a size
    // of 260 takes at most 259 characters, and longer paths are refused, never cut.
    if (!path || path[0] != '/' || !out || size <= 0)
        return FALSE;
    // Most paths are normal already: every part a plain name, no '\\' and no trailing '/'.
    if (IsPlainAbsolutePath(path)) {
        const size_t length = std::strlen(path);
        if (length >= MAX_PATH || static_cast<int>(length) >= size)
            return FALSE;
        std::memcpy(out, path, length + 1);
        return TRUE;
    }
    std::string n = NormaliseRuleFolder(path);
    if (n.empty())
        return FALSE;
    n.pop_back(); // a file: no trailing separator
    if (n.size() >= MAX_PATH || static_cast<int>(n.size()) >= size)
        return FALSE;
    std::memcpy(out, n.c_str(), n.size() + 1);
    return TRUE;
}

IDelFile* CHardDiskCleaner::FindEntry(const char* path) const {
    char n[MAX_PATH];
    // Lookups use the same normal form as CreateEntry, so different spellings of one path lead to
    // the same entry. A path that cannot be normalised has none.
    if (!NormalizePath(path, n, MAX_PATH))
        return nullptr;
    return m_ByKey.Find(n);
}

int CHardDiskCleaner::GetGroupNumber(const char* path) const {
    IDelFile* e = FindEntry(path);
    // -1 means that the path has no entry; CreateEntry uses the same value to ask for a new group.
    return e ? e->GetGroupNumber() : -1;
}

BOOL CHardDiskCleaner::PathExists(const char* path, BOOL allowFolder) {
    if (!path || !path[0])
        return FALSE;
    // During a search the folder's listing answers, unless the name is a link.
    const int listed = CleanerListedKind(path);
    // Kind 1 always counts, kind 2 only when folders are allowed, and 0 answers FALSE. A negative
    // kind gives no answer, and the status below decides.
    if (listed >= 0)
        return listed == 1 || (listed == 2 && allowFolder) ? TRUE : FALSE;
    // One look at what the name leads to (the attributes would take a second for the link flag).
    struct stat st {};
    if (CleanerStatus(path, &st) != 0)
        return FALSE;
    // Anything but a folder counts as existing here, a FIFO or device included; CreateEntry is
    // stricter.
    return !S_ISDIR(st.st_mode) || allowFolder ? TRUE : FALSE;
}

// Takes ownership of the entry and does not look for one with the same path, so callers check with
// FindEntry first. An entry with HDC_FLAG_KEPT is stored without telling the listeners.
void CHardDiskCleaner::RegisterEntry(IDelFile* entry) {
    m_Entries.emplace_back(entry);
    m_ByKey.Put(entry);
    if (!(entry->GetFlags() & HDC_FLAG_KEPT))
        FireResultAdded(entry);
}

// Finds the path's entry or makes one, linking user and entry in both directions. Null means that
// the path is unusable, protected, or neither a regular file nor a link.
IDelFile* CHardDiskCleaner::CreateEntry(const char* path, IDelFile* user, unsigned flags, int groupNumber,
                                        IDelFile* parent) {
    if (!path)
        return nullptr;
    char n[MAX_PATH];
    if (!NormalizePath(path, n, MAX_PATH))
        return nullptr;
    uint64_t key = 0;
    // For a known path the flags and the group number passed in are ignored; only the links and a
    // given parent are updated. key is filled even when nothing is found and saves Put from
    // working it out again.
    if (IDelFile* e = m_ByKey.Find(n, &key)) {
        e->AddUser(user);
        if (user)
            user->AddRequired(e);
        if (parent)
            e->SetParent(parent);
        return e;
    }
    // Only regular files and links become entries: a folder, FIFO or device is never offered.
    // A name the search's listing has as a regular file is asked no status: the open that reads
    // its size finds out whether it still is one, and otherwise the status decides as for any.
    const auto offered = [&n] {
        struct stat st {};
        return CleanerLinkStatus(n, &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
    };
    const bool listedRegular = CleanerListedRegularFile(n);
    if (!listedRegular && !offered())
        return nullptr;
    if (!m_Rules)
        m_Rules = CHDCFolderRules::Read();
    // A protected file is never opened: its size is read only once it is known to be offered.
    auto entry = std::make_unique<CDelFile>(n, 0, m_Rules, false);
    if (entry->IsProtectedFile(TRUE))
        return nullptr;
    // When the listed file cannot be sized as a regular one, the listing may be out of date, so
    // offered() asks for its present status before the entry is accepted.
    if (!listedRegular || !entry->UpdateSizeOfRegularFile()) {
        if (listedRegular && !offered())
            return nullptr;
        entry->UpdateSize();
    }
    if (IsFileInUse(n))
        flags |= HDC_FLAG_IN_USE;
    entry->SetFlags(static_cast<int>(flags) | entry->GetFlags());
    entry->AddUser(user);
    if (user)
        user->AddRequired(entry.get());
    // Taken only after every refusal above, so a rejected path uses up no group number.
    if (groupNumber == -1)
        groupNumber = m_GroupCounter++;
    entry->SetGroupNumber(groupNumber);
    entry->SetParent(parent);
    // As RegisterEntry.
    IDelFile* e = entry.get();
    // The entry is in the table and in m_Entries before the notification, so a listener that looks
    // up the path finds it.
    m_ByKey.Put(e, key); // the entry's path is n
    m_Entries.push_back(std::move(entry));
    if (!(e->GetFlags() & HDC_FLAG_KEPT))
        FireResultAdded(e);
    return e;
}

void CHardDiskCleaner::SetSelected(IDelFile* entry, BOOL select) {
    if (!entry)
        return;
    // Selected means that HDC_FLAG_KEPT is clear. An unchanged state returns early and sends
    // nothing; otherwise the XOR flips exactly that bit. Listeners therefore hear OnResultAdded
    // again for an old entry that is selected anew.
    const bool selected = !(entry->GetFlags() & HDC_FLAG_KEPT);
    if (selected == (select != FALSE))
        return;
    entry->SetFlags(entry->GetFlags() ^ static_cast<int>(HDC_FLAG_KEPT));
    if (select)
        FireResultAdded(entry);
    else
        FireResultRemoved(entry);
}

BOOL CHardDiskCleaner::IsFileInUse(const char* path) const {
    if (m_OpenFileKeys.empty() && m_OpenFiles.openMovieDiscProject.empty())
        return FALSE; // no project open
    char n[MAX_PATH];
    if (!NormalizePath(path, n, MAX_PATH))
        return FALSE;
    // Both sets of open paths are stored case-folded, so the path must be folded before it is
    // compared.
    const std::string key = FoldPathCase(n);
    if (m_OpenFileKeys.count(key))
        return TRUE;
    return !m_OpenFiles.openMovieDiscProject.empty() && key == m_OpenFiles.openMovieDiscProject ? TRUE
                                                                                                : FALSE;
}

// Runs on the thread that starts the search, because SampleBase's project lists are walked here
// without a lock.
THDCOpenFiles CHardDiskCleaner::SnapshotOpenProjects() {
    THDCOpenFiles out;
    if (SampleBase) {
        char file[MAX_PATH * 2], name[MAX_PATH];
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = CountedListNext(p)) {
            CombinePath(file, p->pi_DirName, p->pi_FileName);
            AddOpenFile(out, file);
            // Each of the two media names adds itself and four companion names, AVD and H0 in two
            // forms, so a project contributes up to 1 + 2 * 5 = 11 paths. Empty ones are dropped
            // by AddOpenFile.
            for (const char* media : {p->pi_SourceFileName, p->pi_OriginalFileNameForHDP}) {
                AddOpenFile(out, media);
                for (BOOL form : {FALSE, TRUE}) {
                    AddOpenFile(out, MakeAvdFileName(name, media, form));
                    AddOpenFile(out, MakeH0FileName(name, media, form));
                }
            }
        }
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = CountedListNext(p)) {
            CombinePath(file, p->pi_DirName, p->pi_FileName);
            AddOpenFile(out, file);
        }
    }
    TMovieHost& host = MovieHost();
    std::lock_guard<std::mutex> g(host.lock);
    if (host.openDiscProject) {
        char n[MAX_PATH];
        // Called with the host's lock held, so this callback must not call SetMovieProjectHost,
        // which takes the same lock.
        std::string disc = host.openDiscProject();
        if (NormalizePath(disc.c_str(), n, MAX_PATH))
            out.openMovieDiscProject = FoldPathCase(n);
    }
    return out;
}

void CHardDiskCleaner::SetMovieProjectHost(std::function<std::string()> openDiscProject,
                                           std::function<void()> startNewMovieProject) {
    TMovieHost& host = MovieHost();
    std::lock_guard<std::mutex> g(host.lock);
    host.openDiscProject = std::move(openDiscProject);
    host.startNewMovieProject = std::move(startNewMovieProject);
}

BOOL CHardDiskCleaner::CheckOpenMovieProjects() {
    std::function<std::string()> open;
    // The callbacks are copied under the lock and called after it is released: the question below
    // can stay open for long, and a new project may install other callbacks.
    std::function<void()> startNew;
    {
        TMovieHost& host = MovieHost();
        std::lock_guard<std::mutex> g(host.lock);
        open = host.openDiscProject;
        startNew = host.startNewMovieProject;
    }
    if (!open)
        return TRUE;
    char disc[MAX_PATH];
    if (!NormalizePath(open().c_str(), disc, MAX_PATH))
        return TRUE;
    for (const std::string& file : m_Files) {
        char n[MAX_PATH];
        // Only a file chosen for deletion that is also the open disc project leads to the
        // question; folding makes the comparison ignore case.
        if (!NormalizePath(file.c_str(), n, MAX_PATH) || FoldPathCase(n) != FoldPathCase(disc))
            continue;
        CHDCFileName name(n, 0);
        if (!name.IsMovieFile(TRUE))
            continue;
        char format[1024] = {};
        if (LoadStringA(nullptr, kIdsOpenMovieProject, format, sizeof format) <= 0)
            continue;
        char text[2048];
        std::snprintf(text, sizeof text, format, name.GetFileName());
        // Only the answer 1 starts a new project. The result of the method is TRUE on every path,
        // so a "no" does not hold up the search.
        if (AskTwoWayOnce(text, kIdsYes, kIdsNo, "harddiskcleaning", 3175, nullptr, 0x30) == 1 && startNew)
            startNew();
    }
    return TRUE;
}

// ---- Folder scan ------------------------------------------------------------------------------

int CHardDiskCleaner::ScanFolder(const char* folder, std::vector<_tSHDResult>* groups, unsigned scanFlags,
                                 int depth, int maxDepth) {
    // Within a pass the caller has cleared m_Visited, and it must survive from one search folder
    // to the next. A single call outside a pass starts with an empty set.
    if (!m_InPass && depth == 0)
        m_Visited.clear();
    int count = 0;
    ScanInto(folder, groups, scanFlags, depth, maxDepth, &count);
    return count;
}

void CHardDiskCleaner::ScanInto(const char* folder, std::vector<_tSHDResult>* groups, unsigned scanFlags,
                                int depth, int maxDepth, int* count) {
    // The scan flags, as used here: 0x01 enters sub-folders, 0x02 counts them and silences the
    // folder notice, 0x04 collects files for the groups, 0x08 stops at maxDepth, 0x10 reports
    // progress for each sub-folder, and 0x20 limits that progress to folders above maxDepth.
    if ((scanFlags & 0x08) && depth >= maxDepth)
        return;
    if (!folder)
        return;
    if (!(scanFlags & 0x02))
        FireFolderChanged(folder);
    std::string dir = folder;
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos)
        return;
    // Everything after the last '/' is cut off, so "/a/b/" lists b but "/a/b" would list a.
    // SetSearchParameters adds the closing separator for this reason.
    dir.erase(slash + 1);
    // Each folder is listed once per pass, by its identity.
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    char id[64];
    std::snprintf(id, sizeof id, "%llx:%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // Device and inode identify the folder whatever its path. With "/a/" and "/a/b/" both searched
    // and sub-folders included, the second start returns here, and its files are not collected
    // twice.
    if (!m_Visited.insert(id).second)
        return;

    std::vector<std::string> subfolders;
    auto take = [&](const char* name, bool isFolder, bool isLink) {
        if (isFolder) {
            // A linked folder is never entered: it may lead back up or out of the search.
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !isLink) {
                subfolders.push_back(dir + name + "/");
                if (scanFlags & 0x02)
                    ++*count;
            }
        } else if ((scanFlags & 0x04) && groups) {
            // The extension runs from the last dot: "x.tar.OVK" gives ".OVK". A name without a dot
            // gives "", which only ".*" matches.
            const char* dot = std::strrchr(name, '.');
            const char* ext = dot ? dot : "";
            const size_t extLength = std::strlen(ext);
            for (_tSHDResult& g : *groups) {
                const bool wanted =
                    !g.include || (InList(ext, extLength, g.include) && !InList(ext, extLength, g.exclude));
                if (wanted && g.output) {
                    g.output->push_back(dir + name);
                    ++*count;
                }
            }
        }
    };
    // Without listeners the search's listing of the folder serves (the handlers ask it again);
    // listeners hear each entry's full find data, read from a search of its own.
    if (const CHDCFolderListing* listing = IsEmpty() ? CleanerFolderListing(dir.c_str()) : nullptr) {
        for (const CHDCFolderListing::Entry& e : listing->entries) {
            ThrowIfCancelled();
            if (!e.hidden)
                take(e.name.c_str(), e.folder, e.link);
        }
    } else {
        // The listing tells each entry's kind; its full find data is read only for listeners.
        win32::FoundName found;
        HANDLE find = win32::FindFirstName((dir + "*.*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return; // unreadable or gone: skipped
        // ThrowIfCancelled can leave the loop by an exception, and the destructor closes the
        // search handle in that case too.
        struct Closer {
            HANDLE h;
            ~Closer() { FindClose(h); }
        } closer{find};
        do {
            // Checked for every name, so a stop takes effect even inside a very large folder.
            ThrowIfCancelled();
            if (found.hidden)
                continue;
            WIN32_FIND_DATAA data;
            const bool described = !IsEmpty();
            if (described && !win32::DescribeFoundName(find, &data))
                continue; // gone since the folder was read
            take(found.name, found.folder, found.link);
            if (described)
                FireFileVisited(data);
        } while (win32::FindNextName(find, &found));
    }

    // Sub-folders are entered only after this folder has been read and its handle closed, so a
    // deep tree does not pile up open searches.
    for (const std::string& sub : subfolders) {
        if ((scanFlags & 0x10) && (depth < maxDepth || !(scanFlags & 0x20)))
            FireProgressStep();
        if (scanFlags & 0x01)
            ScanInto(sub.c_str(), groups, scanFlags, depth + 1, maxDepth, count);
    }
}

// ---- The search -------------------------------------------------------------------------------

DWORD CHardDiskCleaner::SearchThreadMain() {
    CHDCListingScope listings;
    // A stop can be thrown from deep inside the scan and unwinds to the catch below.
    // FireSearchFinished is then skipped, so listeners hear of the end only when a search runs
    // through.
    try {
        FireSearchPhase(-1);
        int folderCount = 0;
        m_InPass = true;
        m_Visited.clear();
        // Counts the sub-folders in advance for the progress range. 0x0B is 0x08 + 0x02 + 0x01 and
        // lists depths 0 to 4; the later pass with 0x35 goes deeper but reports steps only for
        // sub-folders found at those same depths, so steps and range agree.
        for (const std::string& f : m_Folders)
            folderCount += ScanFolder(f.c_str(), nullptr, m_IncludeSubfolders ? 0x0Bu : 0x0Au, 0, 5);
        m_InPass = false;
        const unsigned scanFlags = m_IncludeSubfolders ? 0x35u : 0x34u;
        if (m_Mode == 0) {
            FireSearchPhase(1);
            FireProgressRange(0, static_cast<int>(m_Files.size()));
            // All chosen files are entered before any is followed up. CreateEntry ignores flags
            // for a known path, so a chosen file first brought in through another one would miss
            // HDC_FLAG_LISTED.
            for (const std::string& f : m_Files)
                if (PathExists(f.c_str(), FALSE))
                    CreateEntry(f.c_str(), nullptr, HDC_FLAG_LISTED, -1, nullptr);
            for (const std::string& f : m_Files) {
                if (!PathExists(f.c_str(), FALSE))
                    continue;
                FireProgressStep();
                FireFolderChanged(f.c_str());
                AddFile(f.c_str(), nullptr, 0);
            }
            // The scan only collects paths; they are handled after it, when their number is known
            // for the progress range.
            std::vector<std::string> projects;
            std::vector<_tSHDResult> groups = {{&kProjectExtensions, &projects, nullptr}};
            FireSearchPhase(0);
            FireProgressRange(0, folderCount);
            m_InPass = true;
            m_Visited.clear();
            for (const std::string& f : m_Folders)
                ScanFolder(f.c_str(), &groups, scanFlags, 0, 5);
            m_InPass = false;
            FireSearchPhase(1);
            FireProgressRange(0, static_cast<int>(projects.size()));
            // Projects found in the search folders go in with HDC_FLAG_KEPT: they are known as
            // users of files but are not offered unless a selection rule picks them.
            for (const std::string& p : projects) {
                FireProgressStep();
                FireFolderChanged(p.c_str());
                AddFile(p.c_str(), nullptr, HDC_FLAG_KEPT);
            }
            SelectCaptureFolderUsers();
        } else {
            std::vector<std::string> projects, others;
            std::vector<_tSHDResult> outside = {{&kProjectExtensions, &projects, nullptr},
                                                {&kSideExtensions, &others, nullptr},
                                                {&kDiscImageExtensions, &others, nullptr}};
            // In the export folder every file is of interest. The last group excludes the project
            // extensions, as those files are already collected in projects and would otherwise
            // land in others as well.
            std::vector<_tSHDResult> inExport = {{&kProjectExtensions, &projects, nullptr},
                                                 {&kDiscImageExtensions, &others, nullptr},
                                                 {&kSideExtensions, &others, nullptr},
                                                 {&kAllFiles, &others, &kProjectExtensions}};
            FireSearchPhase(0);
            FireProgressRange(0, folderCount);
            const std::vector<std::string>& exportDir = m_Rules->exportDir;
            m_InPass = true;
            m_Visited.clear();
            for (const std::string& f : m_Folders) {
                // The choice of groups is made once per search folder. An export folder met below
                // an ordinary search folder is scanned with that folder's groups.
                const std::string folded = FoldPathCase(NormaliseRuleFolder(f.c_str()).c_str());
                bool isExport = false;
                for (const std::string& e : exportDir)
                    isExport = isExport || PathInFolder(folded, e);
                ScanFolder(f.c_str(), isExport ? &inExport : &outside, scanFlags, 0, 5);
            }
            m_InPass = false;
            FireSearchPhase(1);
            FireProgressRange(0, static_cast<int>(projects.size() + others.size()));
            for (const std::string& p : projects) {
                FireProgressStep();
                FireFolderChanged(p.c_str());
                // Only projects in the capture folder start out selected; those elsewhere are kept
                // until the user or a rule selects them.
                const bool capture = CHDCFileName(p.c_str(), 0, m_Rules).IsInCaptureFolder(TRUE) != FALSE;
                AddFile(p.c_str(), nullptr, capture ? HDC_FLAG_OBSOLETE : HDC_FLAG_OBSOLETE | HDC_FLAG_KEPT);
            }
            for (const std::string& o : others) {
                FireProgressStep();
                FireFolderChanged(o.c_str());
                // Only a disc-image name needs its folder looked at before it is handled.
                const char* file = std::strrchr(o.c_str(), '/');
                // The search for the dot starts at the last '/', so a dot in a folder name is not
                // taken for an extension.
                const char* dot = std::strrchr(file ? file : o.c_str(), '.');
                if (dot && InList(dot, &kDiscImageExtensions) &&
                    !CHDCFileName(o.c_str(), 0, m_Rules).IsDiscImageFile(TRUE))
                    continue;
                AddFile(o.c_str(), nullptr, HDC_FLAG_OBSOLETE);
            }
            SelectFilesOfOwnProjects();
        }
        FireSearchFinished();
    } catch (const StopSignal&) {
        // Stopped: the entries found so far stay.
    }
    // A stop may have cut a pass short. Left set, m_InPass would make a later single ScanFolder
    // call skip the folders already visited.
    m_InPass = false;
    m_Running = false;
    return 0;
}

// ---- Selection rules --------------------------------------------------------------------------

BOOL CHardDiskCleaner::AllUsersInState(IDelFile* file, BOOL select) {
    // A file without users gives FALSE for either state, so it is never changed through this rule.
    // With one user selected and another kept, both questions answer FALSE and the file stays as
    // it is.
    if (!file || file->GetUsers().IsEmpty())
        return FALSE;
    for (IDelFile* u : file->GetUsers()) {
        const bool kept = (u->GetFlags() & HDC_FLAG_KEPT) != 0;
        if (select && kept)
            return FALSE;
        if (!select && !kept)
            return FALSE;
    }
    return TRUE;
}

void CHardDiskCleaner::PropagateSelection(IDelFile* entry, BOOL select) {
    if (!entry)
        return;
    // A copy: selecting fires notifications, and listeners may read the sets.
    std::vector<IDelFile*> required(entry->GetRequired().begin(), entry->GetRequired().end());
    // A file needed by projects A and B is selected only once both are, and kept again only once
    // both are kept. The change reaches directly required files, not the files that those need.
    for (IDelFile* f : required)
        if (AllUsersInState(f, select))
            SetSelected(f, select);
}

// A kept project draws nothing in: it is itself a user of the files it requires, so
// AllUsersInState refuses them.
void CHardDiskCleaner::SelectFilesOfOwnProjects() {
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        IDelFile* e = m_Entries[i].get();
        if (e->GetName()->IsOwnProjectFile())
            PropagateSelection(e, TRUE);
    }
}

void CHardDiskCleaner::SelectCaptureFolderUsers() {
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        IDelFile* e = m_Entries[i].get();
        if ((e->GetFlags() & HDC_FLAG_KEPT) || !e->GetName()->IsInCaptureFolder(TRUE))
            continue;
        // Looks for a project that alone holds on to a selected capture file. With one kept user,
        // itself in the capture folder, that user is selected too; with two kept users nothing
        // happens.
        int keptUsers = 0;
        IDelFile* last = nullptr;
        for (IDelFile* u : e->GetUsers()) {
            if (u->GetFlags() & HDC_FLAG_KEPT)
                ++keptUsers;
            if (u->GetName()->IsInCaptureFolder(TRUE))
                last = u;
        }
        // With several users in the capture folder the last one is taken. If it is selected
        // already, SetSelected does nothing.
        if (keptUsers <= 1 && last)
            SetSelected(last, TRUE);
    }
}
