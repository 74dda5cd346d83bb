// Named logger items, the process-wide set of them, and the registry keys of the logging levels.
#include "core/LoggerRegistry.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Both bounds are themselves valid levels: with the range 0..5, 9 becomes 5 and -3 becomes 0.
int32_t ClampLevel(int32_t level) {
    return level < LOGGER_MIN_LEVEL ? LOGGER_MIN_LEVEL
                                    : (level > LOGGER_MAX_LEVEL ? LOGGER_MAX_LEVEL : level);
}

// Copies at most size - 1 (and at most limit) characters, always terminated.
void CopyCut(char* buffer, int size, const char* text, size_t limit) {
    // The size check has to come before the casts below, because size - 1 in size_t would wrap to
    // a huge count for a size of 0. The buffer stays untouched here.
    if (!buffer || size <= 0)
        return;
    size_t n = std::strlen(text);
    if (n > limit)
        n = limit;
    // A name that does not fit is cut, not refused: "Trace logging" (13 characters) into 8 bytes
    // gives "Trace l" and the zero.
    if (n > static_cast<size_t>(size) - 1)
        n = static_cast<size_t>(size) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// "Software\<CompanyName>\<InternalName>\Logging", built once; again while a name is empty.
bool LoggingKeyPath(std::string& out) {
    // The lock covers both the building and the copy into out, so a caller never reads the string
    // while another thread assigns it. On failure path stays empty and out is left as it was.
    static std::mutex lock;
    static std::string path;
    std::lock_guard<std::mutex> guard(lock);
    if (path.empty()) {
        CString company = GetVersionInfoString("CompanyName");
        CString internal = GetVersionInfoString("InternalName");
        if (company.IsEmpty() || internal.IsEmpty())
            return false;
        path = std::string("Software\\") + company.GetString() + "\\" + internal.GetString() + "\\Logging";
    }
    out = path;
    return true;
}

// Unlike CopyCut this refuses a text that does not fit, since a shortened path would name a
// different key, and DeleteAllLoggingKeys deletes by such a path. A buffer of 512 bytes takes at
// most 511 characters.
bool CopyPath(const std::string& path, char* buffer, int size) {
    if (!buffer || size <= 0 || path.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

// Set by the registry's destructor and never cleared. GetLoggerRegistry tests it, so an item
// destroyed later in the exit gets null and does not enter a deleted critical section.
std::atomic<bool> g_bRegistryGone{false};

// Wraps the trace item so that its pointer is published only after Item is fully constructed and
// withdrawn before Item is destroyed: members are built before the constructor's body and
// destroyed after the destructor's body.
struct CTraceItemHolder {
    CTraceItemHolder();
    ~CTraceItemHolder();
    CLoggerRegistryItem Item;
};

std::atomic<CLoggerRegistryItem*> g_pTraceItem{nullptr};
std::atomic<bool> g_bTraceItemGone{false};
// Per thread, because only the thread that builds the item can re-enter GetTraceLoggingItem from
// inside the construction; other threads wait at the static until it is complete.
thread_local bool t_bBuildingTraceItem = false;

CTraceItemHolder::CTraceItemHolder() : Item("Trace logging", 1) {
    g_pTraceItem.store(&Item);
}
CTraceItemHolder::~CTraceItemHolder() {
    g_pTraceItem.store(nullptr);
    g_bTraceItemGone.store(true);
}

} // namespace

// ---- CLoggerRegistryItem ---------------------------------------------------------------------------

CLoggerRegistryItem::CLoggerRegistryItem(const char* name, int32_t defaultLevel) : m_szName{}, m_nLevel(1) {
    // The order matters: LoadLevel takes the lock through GetName and needs the name, and the
    // clamped default must be in place first because it stands when no key can be opened.
    // Registration comes last, so the registry never lists an item that still lacks its name or
    // level.
    InitializeCriticalSection(&m_Lock);
    m_nLevel = ClampLevel(defaultLevel);
    CopyCut(m_szName, sizeof(m_szName), name ? name : "", LOGGER_ITEM_NAME_MAX);
    LoadLevel();
    RegisterLoggerItem(this);
}

CLoggerRegistryItem::~CLoggerRegistryItem() {
    // Leaves the registry before the lock goes, so that whoever looks the item up under the
    // registry's lock does not find one without a working lock.
    UnregisterLoggerItem(this);
    DeleteCriticalSection(&m_Lock);
}

int32_t CLoggerRegistryItem::GetLevel() {
    // Relaxed order is enough, as the level is a single value and no other data is published
    // through it.
    return m_nLevel.load(std::memory_order_relaxed);
}

void CLoggerRegistryItem::SetLevel(int32_t level) {
    m_nLevel.store(ClampLevel(level), std::memory_order_relaxed);
}

void CLoggerRegistryItem::GetName(char* buffer, int size) {
    CAutoCriticalSection lock(&m_Lock);
    CopyCut(buffer, size, m_szName, LOGGER_ITEM_NAME_MAX);
}

// Items share one key and each has the value named after it, so two items of the same name share a
// stored level. If the key does not open, the level stays as it is; if the key opens but the value
// is absent or no 4-byte DWORD, the level becomes 0.
void CLoggerRegistryItem::LoadLevel() {
    char path[512], name[LOGGER_ITEM_NAME_MAX + 1];
    GetName(name, sizeof(name));
    // An empty name would address the key's unnamed value, so such an item is neither loaded nor
    // saved.
    if (!name[0] || !GetLoggingKeyPath(path, sizeof(path)))
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        value = 0;
    RegCloseKey(key);
    SetLevel(static_cast<int32_t>(value)); // a value with the top bit set is negative: level 0
}

void CLoggerRegistryItem::SaveLevel() {
    char path[512], name[LOGGER_ITEM_NAME_MAX + 1];
    GetName(name, sizeof(name));
    if (!name[0] || !GetLoggingKeyPath(path, sizeof(path)))
        return;
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key or creates it with its missing parents, so the first save needs no
    // preparation.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return;
    int32_t level = GetLevel();
    DWORD value = level < 0 ? 0 : static_cast<DWORD>(level);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// ---- CLoggerRegistryImpl -----------------------------------------------------------------------------

CLoggerRegistryImpl::CLoggerRegistryImpl() {
    InitializeCriticalSection(&m_Lock);
}

CLoggerRegistryImpl::~CLoggerRegistryImpl() {
    // The flag goes up before the lock is deleted, so that later calls are turned away first.
    g_bRegistryGone.store(true);
    DeleteCriticalSection(&m_Lock);
}

// ---- Free functions ----------------------------------------------------------------------------------

extern "C" {

bool GetLoggingKeyPath(char* buffer, int size) {
    std::string path;
    return LoggingKeyPath(path) && CopyPath(path, buffer, size);
}

bool GetGlobalLoggerKeyPath(char* buffer, int size) {
    std::string path;
    return LoggingKeyPath(path) && CopyPath(path + "\\GlobalLogger", buffer, size);
}

CLoggerRegistryImpl* GetLoggerRegistry() {
    if (g_bRegistryGone.load())
        return nullptr;
    // Built on first use, which lets items in other static objects register during start-up. A
    // static item registers inside its own constructor, so the registry is complete before that
    // item and is destroyed after it.
    static CLoggerRegistryImpl registry;
    return &registry;
}

bool RegisterLoggerItem(CLoggerRegistryItem* item) {
    CLoggerRegistryImpl* registry = GetLoggerRegistry();
    if (!item || !registry)
        return false;
    CAutoCriticalSection lock(&registry->m_Lock);
    // False for an item that is already in the set; the set keeps the bare pointer, so the item
    // must unregister before its memory goes.
    return registry->m_Items.insert(item).second;
}

bool UnregisterLoggerItem(CLoggerRegistryItem* item) {
    CLoggerRegistryImpl* registry = GetLoggerRegistry();
    if (!item || !registry)
        return false;
    CAutoCriticalSection lock(&registry->m_Lock);
    return registry->m_Items.erase(item) != 0;
}

// Only the address is compared and the item is never dereferenced, so a pointer to a destroyed
// item may be asked about. The answer holds for the moment of the call.
bool IsLoggerItemRegistered(CLoggerRegistryItem* item) {
    CLoggerRegistryImpl* registry = GetLoggerRegistry();
    if (!item || !registry)
        return false;
    CAutoCriticalSection lock(&registry->m_Lock);
    return registry->m_Items.count(item) != 0;
}

void DeleteAllLoggingKeys() {
    // The logging key holds the global logger's key: the whole tree goes.
    char path[512];
    // Only the registry changes: items keep their levels in memory, and a later SaveLevel creates
    // the key again.
    if (GetLoggingKeyPath(path, sizeof(path)))
        RegDeleteTreeA(HKEY_CURRENT_USER, path);
    GlobalLogDeleteLevelKey();
}

} // extern "C"

CLoggerRegistryItem* PeekTraceLoggingItem() {
    return g_pTraceItem.load();
}

CLoggerRegistryItem* GetTraceLoggingItem() {
    if (CLoggerRegistryItem* item = g_pTraceItem.load())
        return item;
    // The item's registry look-up may trace: such calls (and any after exit) find no item.
    if (t_bBuildingTraceItem || g_bTraceItemGone.load())
        return nullptr;
    // Without this flag a trace call from the item's constructor would enter the initialisation of
    // the same static again on the same thread, which C++ leaves undefined.
    t_bBuildingTraceItem = true;
    static CTraceItemHolder holder;
    t_bBuildingTraceItem = false;
    return g_pTraceItem.load();
}
