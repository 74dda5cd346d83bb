/*
 * Looks readers up in a map guarded by one mutex, which stays held through a load, so two threads
 * asking for the same path cannot load it twice. The map owns the readers, and callers get plain
 * pointers they must not delete.
 */
#include "WOXCachedIniFileReader.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct ReaderCache {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<CWOXIniFileReader>> readers;
};

ReaderCache& Cache() {
    static ReaderCache* cache = new ReaderCache; // lives to the end of the process
    return *cache;
}

} // namespace

CWOXIniFileReader* GetCachedIniFileReader(const char* path, bool create, uint32_t) {
    if (!path || !*path)
        return nullptr;
    ReaderCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    // The key is the path text as given, so two spellings of one file get two readers.
    auto found = cache.readers.find(path);
    if (found != cache.readers.end())
        return found->second.get();
    if (!create)
        return nullptr;
    auto reader = std::make_unique<CWOXIniFileReader>();
    if (!reader->Load(path))
        return nullptr; // a failed load is not cached: the file may appear later
    CWOXIniFileReader* result = reader.get();
    cache.readers.emplace(path, std::move(reader));
    return result;
}

void ReleaseCachedIniFileReaders() {
    ReaderCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.readers.clear();
}
