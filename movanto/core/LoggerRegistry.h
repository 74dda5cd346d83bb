// Named logger items: each component owns one, with a level 0..5 kept in the current user's
// registry; the component passes that level as the severity of its messages to the global logger.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <set>

#define LOGGER_ITEM_NAME_MAX 255

class CLoggerRegistryItem {
public:
    // Loads the stored level (when there is one) and registers the item.
    explicit CLoggerRegistryItem(const char* name, int32_t defaultLevel = 1);
    virtual ~CLoggerRegistryItem();
    CLoggerRegistryItem(const CLoggerRegistryItem&) = delete;
    CLoggerRegistryItem& operator=(const CLoggerRegistryItem&) = delete;

    int32_t GetLevel();           // without a lock: real-time sections trace with it
    void SetLevel(int32_t level); // clamped to 0..5
    void GetName(char* buffer, int size);
    void LoadLevel();
    void SaveLevel();

private:
    char m_szName[LOGGER_ITEM_NAME_MAX + 1];
    std::atomic<int32_t> m_nLevel;
    CRITICAL_SECTION m_Lock;
};

// The process-wide set of items (ordered by address; it does not own them).
class CLoggerRegistryImpl {
public:
    CLoggerRegistryImpl();
    virtual ~CLoggerRegistryImpl();
    CLoggerRegistryImpl(const CLoggerRegistryImpl&) = delete;
    CLoggerRegistryImpl& operator=(const CLoggerRegistryImpl&) = delete;

    std::set<CLoggerRegistryItem*> m_Items;
    CRITICAL_SECTION m_Lock;
};

extern "C" {

// "Software\<CompanyName>\<InternalName>\Logging" below HKEY_CURRENT_USER; false when a version
// string is empty or the path does not fit (callers pass 512 bytes).
bool GetLoggingKeyPath(char* buffer, int size);

CLoggerRegistryImpl* GetLoggerRegistry();
bool RegisterLoggerItem(CLoggerRegistryItem* item);
bool UnregisterLoggerItem(CLoggerRegistryItem* item);
// True while the item is registered (the console skips entries whose item has gone).
bool IsLoggerItemRegistered(CLoggerRegistryItem* item);

// Deletes the logging key with every item value and the global logger's key.
void DeleteAllLoggingKeys();

} // extern "C"

// The item "Trace logging" whose level TraceLog uses as severity; null while it is being made and
// after it was destroyed at exit.
CLoggerRegistryItem* GetTraceLoggingItem();
// The item if it was made already, never making it (a real-time section reads no registry).
CLoggerRegistryItem* PeekTraceLoggingItem();
