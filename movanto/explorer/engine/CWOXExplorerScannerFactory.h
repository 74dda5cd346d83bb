// Turns an explorer location into the scanner that lists it, and keeps every scanner it made.
#pragma once

#include "explorer/engine/IScanner.h"

#include <map>
#include <string>
#include <vector>

class CWOXExplorerConfig;

class CWOXExplorerScannerFactory {
public:
    explicit CWOXExplorerScannerFactory(CWOXExplorerConfig* config) : m_pConfig(config) {}
    CWOXExplorerScannerFactory(const CWOXExplorerScannerFactory&) = delete;
    CWOXExplorerScannerFactory& operator=(const CWOXExplorerScannerFactory&) = delete;
    // Deletes every scanner it made.
    virtual ~CWOXExplorerScannerFactory();

    // The scanner of a location, or null; it stays the factory's and lives as long as it.
    IScanner* GetScanner(const std::string& location);

    size_t GetCachedCount() const { return m_cache.size(); }
    bool IsCached(const std::string& location) const { return m_cache.count(location) != 0; }

private:
    IScanner* Cache(const std::string& key, IScanner* scanner);
    IScanner* RootScanner(int scheme, const std::string& root);
    IScanner* Hierarchical(int scheme, const std::string& location);

    CWOXExplorerConfig* m_pConfig;
    std::map<std::string, IScanner*> m_cache;
    // Scanners a later "vb::" or "vi::" request replaced in the cache: no longer handed out, but
    // a caller may still be filling from one, so they go with the factory.
    std::vector<IScanner*> m_replaced;
};
