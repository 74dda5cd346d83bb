// The usage counters: how often features were used, counted per group and written to the
// usage-counter file at exit.
#pragma once

#include <afx.h>

#include <atomic>
#include <map>
#include <string>

// Count flags.
#define USAGE_NAME_AS_IS 0x40    // the name unchanged (else "_BUTTON" or "_MENU" is appended)
#define USAGE_EXTENSION_KEY 0x10 // the name's extension is the key
#define USAGE_FILE_TITLE 0x08    // the file title of the name is the key
#define USAGE_STORE_VALUE 0x04   // the value replaces the stored one instead of adding to it

class CRMCounter {
public:
    CRMCounter(const char* name, const char* section, int flags, int value)
        : m_Name(name), m_Section(section), m_Count(0), m_Value(value), m_Flags(flags) {}
    CString m_Name;
    CString m_Section;
    int m_Count;
    int m_Value;
    int m_Flags;
};

class CUsageCounters {
public:
    CUsageCounters();
    // Counts count uses of the name in the group and adds (or with flag 4 stores) the value,
    // creating the counter on first use.
    void Count(const char* name, const char* group, int flags, int value, int count);
    const CRMCounter* Find(const char* group, const char* key) const;
    int GetSize() const { return static_cast<int>(m_counters.size()); }
    // The file the counters are written to (set at start-up).
    void SetFile(const char* path) { m_File = path ? path : ""; }
    const CString& GetFile() const { return m_File; }
    // Writes a value into the usage-counter file; CR LF becomes "\n".
    bool WriteValue(const char* section, const char* key, const char* text) const;
    // Adds every counter to the totals stored as "<count>,<value>" under its group (a stored
    // value is replaced with flag 4); true when all were written.
    bool WriteAll() const;
    void Clear() { m_counters.clear(); }

    // The key that a name gets with these flags.
    static CString MakeKey(const char* name, int flags);

private:
    std::map<std::pair<std::string, std::string>, CRMCounter> m_counters; // (group, key)
    CString m_File;
};

// The message loop tells the counters whether the message being handled is a menu command. Set
// and read around every routed command: plain stores and loads, no fence, no call.
namespace usage_counters_detail {
extern std::atomic<bool> g_menuCommand;
}
inline void SetCurrentMessageIsMenuCommand(bool menu) {
    usage_counters_detail::g_menuCommand.store(menu, std::memory_order_relaxed);
}
inline bool IsCurrentMessageMenuCommand() {
    return usage_counters_detail::g_menuCommand.load(std::memory_order_relaxed);
}

// The program-wide store, made at start-up; null before and after.
CUsageCounters* GetUsageCounters();
void SetUsageCounters(CUsageCounters* counters);
