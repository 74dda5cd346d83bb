/*
 * Keeps loaded template files in one process-wide map with a use count beside each, so callers
 * naming the same folder and file share one object. Every successful get must be paired with one
 * remove under the same names, since the pointer handed out dies when the count reaches zero or
 * the whole map is cleared.
 */
#include "WOXBeautyDialogDesignerCache.h"

#include "WOXTemplateCache.h"

#include "core/IniFileReaderNames.h"

#include <map>
#include <memory>
#include <string>

namespace {

struct CachedEntry {
    std::unique_ptr<CWOXControlTemplateCacheEntry> entry;
    int uses = 0;
};

// Keyed by folder + file with letter case ignored, as the skin's file names are.
std::map<std::string, CachedEntry>& Entries() {
    static std::map<std::string, CachedEntry> entries;
    return entries;
}

// The line break keeps the two parts apart, so "ab" with "c" and "a" with "bc" give different
// keys.
std::string KeyOf(const char* folder, const char* file) {
    return iniReader::LowerAscii(std::string(folder ? folder : "") + '\n' + (file ? file : ""));
}

} // namespace

CWOXControlTemplateCacheEntry* GetControlTemplateCacheEntry(const char* folder, const char* file) {
    if (!folder || !file || !*file)
        return nullptr;
    std::string key = KeyOf(folder, file);
    auto it = Entries().find(key);
    if (it == Entries().end()) {
        auto entry = std::make_unique<CWOXControlTemplateCacheEntry>();
        if (!entry->Load(folder, file))
            return nullptr;
        // Starts at 0 because the increment below counts this call too; a file that failed to load
        // leaves no entry, so the next call tries again.
        it = Entries().emplace(key, CachedEntry{std::move(entry), 0}).first;
    }
    ++it->second.uses;
    return it->second.entry.get();
}

bool RemoveControlTemplateCacheEntry(const char* folder, const char* file) {
    auto it = Entries().find(KeyOf(folder, file));
    if (it == Entries().end())
        return false;
    if (--it->second.uses <= 0)
        Entries().erase(it);
    return true;
}

void RemoveAllControlTemplateCacheEntries() {
    Entries().clear();
}
