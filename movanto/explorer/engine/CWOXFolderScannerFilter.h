// The folder filter: decides by entry kind, file extension and folder name, and lets its
// listeners veto single entries.
#pragma once

#include "WOXFolderScannerFilterListener.h"

#include <set>
#include <string>
#include <vector>

class CWOXExplorerFileEntry;

enum FolderFilterFlags {
    kFilterAcceptFiles = 1,
    kFilterAcceptFolders = 2,
    kFilterFilesByExtension = 4, // clears AcceptFiles
    kFilterFoldersByName = 8,    // clears AcceptFolders
    kFilterNoFolders = 16,       // clears AcceptFolders and FoldersByName
};

class CWOXFolderScannerFilter : public CWOX_FolderScannerFilterListenerAccu {
public:
    CWOXFolderScannerFilter() = default;
    // Copies the listeners with their masks, the flags, the extensions and the prefixes.
    CWOXFolderScannerFilter(const CWOXFolderScannerFilter& other);
    CWOXFolderScannerFilter& operator=(const CWOXFolderScannerFilter& other);
    ~CWOXFolderScannerFilter() override = default;

    // Stores the flags; a given extension list replaces the set (non-empty texts, in lower
    // case); a given prefix list replaces the prefixes.
    void SetFilterSettings(int flags, const std::vector<std::string>* extensions,
                           const std::vector<std::string>* prefixes);
    int GetFlags() const { return m_flags; }
    BOOL SetFlags(int flags) {
        m_flags = flags;
        return TRUE;
    }
    const std::set<std::string>& GetExtensions() const { return m_extensions; }
    const std::vector<std::string>& GetExcludedPrefixes() const { return m_prefixes; }

    virtual BOOL Accept(const CWOXExplorerFileEntry* entry);

private:
    int m_flags = kFilterAcceptFiles | kFilterAcceptFolders;
    std::set<std::string> m_extensions;
    std::vector<std::string> m_prefixes;
};
