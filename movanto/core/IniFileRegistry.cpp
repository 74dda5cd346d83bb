// The process-wide ini-file registry: one shared, parsed CWOXIniFile per file, its locks and the
// named mutex that serialises loads and saves across processes.
#include "core/IniFile.h"

#include "core/IniFileInternal.h"
#include "core/Logger.h"

#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>

// Gives the registry the owner operations of CWOXIniFile.
struct TIniRegistryAccess {
    static bool OpenOwned(CWOXIniFile* ini, const char* path, SECURITY_ATTRIBUTES* attributes) {
        return ini->OpenOwned(path, attributes);
    }
};

namespace {

// A list keeps its items at fixed addresses, so a pointer from FindItem stays good while others
// are added, until that item itself is removed.
struct TIniRegistry {
    std::list<TSolenIniItem> items;
};

// Guarded by RegistryMutex().
TIniRegistry* g_pRegistry = nullptr;
// Set at start-up (the life cycle's construction), closed at the end.
HANDLE g_hFileMutex = nullptr;

// The locks live as long as the process, so that an object used around start-up or shut-down
// never meets a deleted lock.
std::recursive_mutex& RegistryMutex() {
    // Recursive because GetSharedIniFile calls RegisterIniFile with this lock already held.
    static auto* m = new std::recursive_mutex;
    return *m;
}

std::recursive_mutex& DataMutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

// Both are per thread: the depth lets nested locks share one wait, and the handle records what
// this thread really acquired, so that LeaveFileMutex releases exactly that.
thread_local int t_nFileMutexDepth = 0;
thread_local HANDLE t_hHeldMutex = nullptr;

// Needs the registry lock and a key from NormaliseIniFilePath. The comparison is exact, letter
// case included; the stored hash plays no part.
TSolenIniItem* FindItem(const std::string& key) {
    if (!g_pRegistry)
        return nullptr;
    for (TSolenIniItem& item : g_pRegistry->items)
        if (item.m_strKey == key)
            return &item;
    return nullptr;
}

// Opens a new owner object on the file; null when the file cannot be created or loaded.
CWOXIniFile* OpenOwner(const char* path, SECURITY_ATTRIBUTES* attributes) {
    // The new object is returned without a reference taken here; the caller adds the one that its
    // registry item holds.
    CWOXIniFile* ini = new (std::nothrow) CWOXIniFile;
    if (!ini)
        return nullptr;
    bool ok;
    {
        // The file mutex comes before the data lock, and both end with this block, before a failed
        // object is deleted below.
        iniFile::FileMutexLock mutex;
        iniFile::DataLock data;
        ok = TIniRegistryAccess::OpenOwned(ini, path, attributes);
    }
    if (!ok) {
        delete ini;
        return nullptr;
    }
    return ini;
}

} // namespace

namespace iniFile {

void EnterRegistryLock() {
    RegistryMutex().lock();
}
void LeaveRegistryLock() {
    RegistryMutex().unlock();
}
void EnterDataLock() {
    DataMutex().lock();
}
void LeaveDataLock() {
    DataMutex().unlock();
}

void EnterFileMutex() {
    // Only the outermost call waits. Two nested calls take the depth from 0 to 1 (wait) and to 2
    // (return at once); the matching leaves release only when it is back at 0.
    if (t_nFileMutexDepth++ > 0)
        return;
    t_hHeldMutex = nullptr;
    HANDLE mutex = g_hFileMutex;
    // The depth stays counted without a mutex, so the matching LeaveFileMutex balances it and
    // finds no handle to release.
    if (!mutex)
        return;
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex is ours all the same: the process that held it has gone.
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        t_hHeldMutex = mutex;
}

void LeaveFileMutex() {
    if (t_nFileMutexDepth <= 0 || --t_nFileMutexDepth > 0)
        return;
    if (t_hHeldMutex)
        ReleaseMutex(t_hHeldMutex);
    t_hHeldMutex = nullptr;
}

std::string NativePath(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// The item stays in the list with a null object, and GetSharedIniFile opens a new one for it on
// the next request. No lock is taken here, so the registry lock is the caller's duty.
void DetachFromRegistry(CWOXIniFile* ini) {
    if (!g_pRegistry)
        return;
    for (TSolenIniItem& item : g_pRegistry->items)
        if (item.m_pIni == ini)
            item.m_pIni = nullptr; // the count is already 0: nothing to release
}

} // namespace iniFile

// ---- TSolenIniItem --------------------------------------------------------------------------------

TSolenIniItem::TSolenIniItem() = default;

// The item owns one reference to its object. A null path gives the hash -1, which HashIniFilePath
// never returns. The hash is made from the path as given, the key from its normalised form.
TSolenIniItem::TSolenIniItem(const char* path, CWOXIniFile* ini)
    : m_nHash(path ? HashIniFilePath(path) : -1), m_strKey(path ? NormaliseIniFilePath(path) : std::string()),
      m_pIni(ini) {
    if (m_pIni)
        m_pIni->AddRef();
}

TSolenIniItem::TSolenIniItem(const TSolenIniItem& other)
    : m_nHash(other.m_nHash), m_strKey(other.m_strKey), m_pIni(other.m_pIni) {
    if (m_pIni)
        m_pIni->AddRef();
}

TSolenIniItem& TSolenIniItem::operator=(const TSolenIniItem& other) {
    if (this != &other) {
        // The old object is released last, when this item already has its new values, so whatever
        // that release sets off finds the item complete.
        CWOXIniFile* previous = m_pIni;
        m_nHash = other.m_nHash;
        m_strKey = other.m_strKey;
        m_pIni = other.m_pIni;
        if (m_pIni)
            m_pIni->AddRef();
        if (previous)
            previous->Release();
    }
    return *this;
}

TSolenIniItem::~TSolenIniItem() {
    ReleaseIni();
}

void TSolenIniItem::ReleaseIni() {
    // The pointer is cleared before the release, so a second call does nothing and
    // DetachFromRegistry no longer matches this item.
    CWOXIniFile* ini = m_pIni;
    m_pIni = nullptr;
    if (ini)
        ini->Release();
}

// ---- Registry functions ---------------------------------------------------------------------------

bool InitIniFileRegistry() {
    iniFile::RegistryLock lock;
    if (g_pRegistry)
        return true;
    // Created without an owner. When another process already has a mutex of this name, the call
    // opens that one, which is what makes the lock shared.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, INI_FILE_MUTEX_NAME);
    if (!mutex) {
        // Read before the output calls below can overwrite it, then set again for the caller.
        DWORD error = GetLastError();
        std::fprintf(
            stderr,
            "movanto: the ini file lock \"%s\" cannot be created (error %u); the program cannot start.\n",
            INI_FILE_MUTEX_NAME, error);
        TraceLog("%s(%ld) InitIniFileRegistry ERROR: cannot create the mutex %s, last error %u\n", __FILE__,
                 static_cast<LONG>(__LINE__), INI_FILE_MUTEX_NAME, error);
        SetLastError(error ? error : ERROR_INVALID_HANDLE);
        return false;
    }
    g_pRegistry = new TIniRegistry;
    g_hFileMutex = mutex;
    return true;
}

void FreeIniFileRegistry() {
    iniFile::RegistryLock lock;
    if (!g_pRegistry)
        return;
    // The items are moved out first, so a release that comes back to DetachFromRegistry walks an
    // empty list instead of the one being destroyed. The mutex handle is closed only after the
    // objects are released.
    std::list<TSolenIniItem> items;
    items.swap(g_pRegistry->items);
    items.clear();
    delete g_pRegistry;
    g_pRegistry = nullptr;
    if (g_hFileMutex)
        CloseHandle(g_hFileMutex);
    g_hFileMutex = nullptr;
}

// Drops the items but leaves the registry and its mutex in place, so files can be opened again
// afterwards. An object referenced elsewhere outlives its item.
void ClearIniFileRegistry() {
    iniFile::RegistryLock lock;
    if (!g_pRegistry)
        return;
    std::list<TSolenIniItem> items;
    items.swap(g_pRegistry->items);
    items.clear();
}

bool IsIniFileRegistryActive() {
    iniFile::RegistryLock lock;
    return g_pRegistry != nullptr;
}

int32_t HashIniFilePath(const char* path) {
    uint32_t hash = 5381;
    if (path) {
        for (const char* p = path; *p; ++p) {
            char c = *p;
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            // The cast through signed char gives bytes from 0x80 up the same result whether or not
            // plain char is signed: 0xE9 adds -23, modulo 2^32. For "A" or "a" the hash is 5381 *
            // 33 + 97 = 177670.
            hash = hash * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        }
    }
    return static_cast<int32_t>(hash & 0x7FFFFFFFu);
}

// Different spellings of one file should give one key. A relative path is resolved against the
// current directory at the time of the call, so its key changes with that directory.
std::string NormaliseIniFilePath(const char* path) {
    namespace fs = std::filesystem;
    std::string native = iniFile::NativePath(path);
    if (native.empty())
        return native;
    std::error_code ec;
    fs::path p(native);
    if (p.is_relative()) {
        fs::path base = fs::current_path(ec);
        if (!ec)
            p = base / p;
    }
    p = p.lexically_normal();
    // Works for a file that does not exist yet: the existing part is resolved, links included, and
    // the rest is appended. On an error the lexically normalised path serves as key.
    fs::path canonical = fs::weakly_canonical(p, ec);
    return ec ? p.string() : canonical.string();
}

bool RegisterIniFile(const char* path, SECURITY_ATTRIBUTES* attributes) {
    iniFile::RegistryLock lock;
    if (!g_pRegistry || !path || !*path)
        return false;
    std::string key = NormaliseIniFilePath(path);
    // An item whose object was detached also counts as registered; GetSharedIniFile reopens it.
    if (FindItem(key))
        return true;
    CWOXIniFile* ini = OpenOwner(path, attributes);
    if (!ini)
        return false;
    g_pRegistry->items.emplace_back(path, ini); // the item holds the reference
    return true;
}

// The returned pointer carries no reference for the caller, who must add one to keep the object
// beyond the life of its item.
CWOXIniFile* GetSharedIniFile(const char* path, SECURITY_ATTRIBUTES* attributes) {
    iniFile::RegistryLock lock;
    if (!g_pRegistry || !path || !*path)
        return nullptr;
    std::string key = NormaliseIniFilePath(path);
    TSolenIniItem* item = FindItem(key);
    if (!item) {
        if (!RegisterIniFile(path, attributes))
            return nullptr;
        item = FindItem(key);
        if (!item)
            return nullptr;
    }
    if (!item->m_pIni) {
        CWOXIniFile* ini = OpenOwner(path, attributes);
        if (!ini)
            return nullptr;
        item->m_pIni = ini;
        // Taken by hand, because the item's constructor, which normally adds the reference, ran
        // for an earlier object.
        ini->AddRef();
    }
    return item->m_pIni;
}
