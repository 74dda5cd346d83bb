/*
 * Collects feature uses in memory and merges them into an INI-style file. Count turns a name into
 * a key through MakeKey and updates the entry for that group and key; WriteAll later adds the
 * entries to the stored totals through WriteValue.
 */
#include "shell/UsageCounters.h"

#include "core/AppServices.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace usage_counters_detail {
std::atomic<bool> g_menuCommand{false};
}

namespace {

std::atomic<CUsageCounters*> g_counters{nullptr};

std::string Group(const char* group) {
    return group ? group : "";
}

} // namespace

CUsageCounters* GetUsageCounters() {
    return g_counters.load();
}
void SetUsageCounters(CUsageCounters* counters) {
    g_counters.store(counters);
}

CUsageCounters::CUsageCounters() = default;

// The first matching flag decides, in the order tested. With USAGE_EXTENSION_KEY "a/clip.mpg"
// gives "mpg", while "a.b/clip" gives an empty key because its dot belongs to the folder.
CString CUsageCounters::MakeKey(const char* name, int flags) {
    std::string text = name ? name : "";
    if (flags & USAGE_EXTENSION_KEY) {
        const size_t slash = text.find_last_of("/\\");
        const size_t dot = text.rfind('.');
        text = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? text.substr(dot + 1)
                                                                                       : "";
        return CString(text.c_str());
    }
    if (flags & USAGE_FILE_TITLE) {
        const size_t slash = text.find_last_of("/\\");
        if (slash != std::string::npos)
            text = text.substr(slash + 1);
        const size_t dot = text.rfind('.');
        // A leading dot is no extension: ".cfg" stays whole, "clip.tar.gz" becomes "clip.tar".
        if (dot != std::string::npos && dot > 0)
            text.resize(dot);
        return CString(text.c_str());
    }
    if (flags & USAGE_NAME_AS_IS)
        return CString(text.c_str());
    text += IsCurrentMessageMenuCommand() ? "_MENU" : "_BUTTON";
    return CString(text.c_str());
}

void CUsageCounters::Count(const char* name, const char* group, int flags, int value, int count) {
    CString key = MakeKey(name, flags);
    // A name without a key, such as one lacking an extension, is not counted.
    if (key.IsEmpty())
        return;
    auto id = std::make_pair(Group(group), std::string(static_cast<const char*>(key)));
    auto it = m_counters.find(id);
    if (it == m_counters.end())
        it = m_counters.emplace(id, CRMCounter(key, group ? group : "", flags, 0)).first;
    CRMCounter& c = it->second;
    c.m_Count += count;
    if (flags & USAGE_STORE_VALUE)
        c.m_Value = value;
    else
        c.m_Value += value;
    // The flags of the latest use are kept, and WriteAll goes by them when it merges the value.
    c.m_Flags = flags;
}

const CRMCounter* CUsageCounters::Find(const char* group, const char* key) const {
    auto it = m_counters.find(std::make_pair(Group(group), std::string(key ? key : "")));
    return it == m_counters.end() ? nullptr : &it->second;
}

bool CUsageCounters::WriteValue(const char* section, const char* key, const char* text) const {
    if (m_File.IsEmpty() || !section || !key) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CString encoded = EncodeSettingValue(text);
    // A null text is passed on as null, which makes Windows delete the key.
    return WritePrivateProfileStringA(section, key, text ? static_cast<const char*>(encoded) : nullptr,
                                      m_File) != FALSE;
}

// Counters are not cleared here, so a second call without Clear adds the same counts again.
bool CUsageCounters::WriteAll() const {
    bool ok = true;
    for (const auto& [id, c] : m_counters) {
        // The file keeps the totals of earlier runs: this run's counts are added to them.
        char stored[64] = "";
        if (!m_File.IsEmpty())
            GetPrivateProfileStringA(c.m_Section, c.m_Name, "", stored, sizeof stored, m_File);
        int count = 0, value = 0;
        // With "5,10" stored, a counter holding 2 and 3 writes "7,13", or "7,3" with
        // USAGE_STORE_VALUE. An absent entry leaves both at 0.
        std::sscanf(stored, "%d,%d", &count, &value);
        count += c.m_Count;
        value = (c.m_Flags & USAGE_STORE_VALUE) ? c.m_Value : value + c.m_Value;
        char text[48];
        std::snprintf(text, sizeof text, "%d,%d", count, value);
        // WriteValue stands first so that a failure does not keep the remaining counters from
        // being written.
        ok = WriteValue(c.m_Section, c.m_Name, text) && ok;
    }
    return ok;
}
