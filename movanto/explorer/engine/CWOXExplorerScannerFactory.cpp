// Scanners by location: file-system scanners made here, the other sources' from the
// configuration, hierarchical sources walked down from their roots.
#include "explorer/engine/CWOXExplorerScannerFactory.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32DirectoryScanner.h"

#include <memory>
#include <new>

// Finds the scanner for a location by its prefix and owns what it hands out. File-system scanners
// are made once and then served from the map, disc and sixth-root scanners are made anew on each
// request, and database and album locations go to Hierarchical. That walk starts at the deepest
// cached level, or at RootScanner, and asks one level after another for the next component.
// Scanners given to callers are stored through Cache, so their pointers hold until this destructor
// frees both containers.
CWOXExplorerScannerFactory::~CWOXExplorerScannerFactory() {
    for (auto& [key, scanner] : m_cache)
        delete scanner;
    for (IScanner* scanner : m_replaced)
        delete scanner;
}

IScanner* CWOXExplorerScannerFactory::Cache(const std::string& key, IScanner* scanner) {
    auto it = m_cache.find(key);
    if (it != m_cache.end()) {
        // Storing the same scanner again must not put it in m_replaced as well, or the destructor
        // would delete it twice.
        if (it->second && it->second != scanner)
            m_replaced.push_back(it->second);
        it->second = scanner;
    } else {
        m_cache.emplace(key, scanner);
    }
    return scanner;
}

IScanner* CWOXExplorerScannerFactory::RootScanner(int scheme, const std::string& root) {
    auto it = m_cache.find(root);
    if (it != m_cache.end() && it->second)
        return it->second;
    if (!m_pConfig)
        return nullptr;
    IScanner* scanner = scheme == kSchemeDatabase ? m_pConfig->CreateDatabaseRootScanner()
                                                  : m_pConfig->CreateAlbumRootScanner();
    return scanner ? Cache(root, scanner) : nullptr;
}

IScanner* CWOXExplorerScannerFactory::Hierarchical(int scheme, const std::string& location) {
    const char separator = explorer::SchemeSeparator(scheme);
    std::string root = explorer::SchemePrefix(scheme);
    root.push_back(separator);
    const std::string key = explorer::WithSeparator(location, separator);
    if (key == root)
        return RootScanner(scheme, root);
    if (auto it = m_cache.find(key); it != m_cache.end() && it->second)
        return it->second;

    // The components below the root. Names are compared exactly, in every walk.
    std::vector<std::string> components;
    // This relies on the trailing separator that the key was given. Without one, find would return
    // npos, start would wrap to 0 and the loop would never end.
    for (size_t start = root.size(); start < key.size();) {
        const size_t end = key.find(separator, start);
        components.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    // The deepest cached level that begins the path; the root when none does.
    size_t done = 0;
    IScanner* level = nullptr;
    std::string built = root;
    std::string walk = root;
    // The last component is left out because the full key was looked up above. A miss does not
    // stop the search, since intermediate levels are not cached: "a" may be absent while "a" and
    // "b" together are present, which gives done = 2.
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        walk += components[i] + separator;
        if (auto it = m_cache.find(walk); it != m_cache.end() && it->second) {
            level = it->second;
            done = i + 1;
            built = walk;
        }
    }
    if (!level)
        level = RootScanner(scheme, root);
    if (!level)
        return nullptr;

    std::unique_ptr<IScanner> owned; // an intermediate level, not cached
    for (size_t i = done; i < components.size(); ++i) {
        IScanner* found = nullptr;
        const bool named = level->CreateScannerByName(components[i], &found);
        // When the level answers by name, even with no scanner, its results are not listed.
        // Otherwise they are read one by one, and hold frees each result before the next is
        // fetched.
        for (IScannerResult* result = named ? nullptr : level->First(); result; result = level->Next()) {
            std::unique_ptr<IScannerResult> hold(result);
            const char* name = result->GetName();
            if (name && components[i] == name) {
                found = result->CreateScanner();
                break;
            }
        }
        if (!found)
            return nullptr;
        built += components[i] + separator;
        if (built == key)
            return Cache(key, found);
        // The previous level is freed only now, after it has produced the next one. A level taken
        // from the cache was never in owned, so it is not deleted here.
        owned.reset(found);
        level = found;
    }
    return nullptr;
}

IScanner* CWOXExplorerScannerFactory::GetScanner(const std::string& location) {
    // The prefix takes four characters; this check also keeps the substr(4) calls below within
    // range.
    if (location.size() < 4)
        return nullptr;
    const int scheme = explorer::SchemeOf(location);
    switch (scheme) {
    case kSchemeFileSystem: {
        if (auto it = m_cache.find(location); it != m_cache.end())
            return it->second;
        // "fs::" alone is the drive list.
        const std::string place =
            location.size() == 4 ? std::string(explorer::kDriveListPath) : location.substr(4);
        IScanner* scanner = new (std::nothrow) Win32DirectoryScanner(place);
        return scanner ? Cache(location, scanner) : nullptr;
    }
    case kSchemeDisc: {
        std::string text = location.substr(4);
        while (!text.empty() && text.front() == '\n')
            text.erase(text.begin());
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return Cache(location, m_pConfig ? m_pConfig->CreateDiscScanner(text) : nullptr);
    }
    case kSchemeSixthRoot:
        return Cache(location, m_pConfig ? m_pConfig->CreateSixthRootScanner() : nullptr);
    case kSchemeDatabase:
    case kSchemeAlbum:
        return Hierarchical(scheme, location);
    default:
        return nullptr; // "cl::" and unknown prefixes
    }
}
