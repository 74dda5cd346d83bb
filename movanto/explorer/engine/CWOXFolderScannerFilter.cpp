// The folder filter's decision.
#include "explorer/engine/CWOXFolderScannerFilter.h"

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/ExplorerPaths.h"

// Decides whether a scanned entry is handed out: first by kind, file extension and folder name
// prefix, then by asking the listeners, who see only what those rules let through. A copy takes
// the listeners along with the settings. Accept also settles conflicting flags in the stored
// member, so GetFlags can answer fewer bits after a decision than were set before it.
CWOXFolderScannerFilter::CWOXFolderScannerFilter(const CWOXFolderScannerFilter& other)
    : CWOX_FolderScannerFilterListenerAccu(), m_flags(other.m_flags), m_extensions(other.m_extensions),
      m_prefixes(other.m_prefixes) {
    CopyListeners(other);
}

CWOXFolderScannerFilter& CWOXFolderScannerFilter::operator=(const CWOXFolderScannerFilter& other) {
    if (this != &other) {
        CopyListeners(other);
        m_flags = other.m_flags;
        m_extensions = other.m_extensions;
        m_prefixes = other.m_prefixes;
    }
    return *this;
}

void CWOXFolderScannerFilter::SetFilterSettings(int flags, const std::vector<std::string>* extensions,
                                                const std::vector<std::string>* prefixes) {
    m_flags = flags;
    // A null list keeps the old set, while an empty one clears it.
    if (extensions) {
        m_extensions.clear();
        for (const std::string& extension : *extensions)
            if (!extension.empty())
                m_extensions.insert(explorer::LowerAscii(extension));
    }
    if (prefixes && prefixes != &m_prefixes)
        m_prefixes = *prefixes;
}

BOOL CWOXFolderScannerFilter::Accept(const CWOXExplorerFileEntry* entry) {
    if (!entry)
        return FALSE;
    // The narrower rule switches off the general one, lastingly, since m_flags itself changes.
    // Flags 10 become 8; with kFilterNoFolders added, 26 becomes 24 and then 16, so no folder
    // passes.
    if (m_flags & kFilterFilesByExtension)
        m_flags &= ~kFilterAcceptFiles;
    if (m_flags & kFilterFoldersByName)
        m_flags &= ~kFilterAcceptFolders;
    if (m_flags & kFilterNoFolders)
        m_flags &= ~(kFilterAcceptFolders | kFilterFoldersByName);

    bool accepted = (m_flags & kFilterAcceptFolders) && entry->IsFolder();
    if (!accepted && (m_flags & kFilterFoldersByName) && entry->IsFolder()) {
        const std::string name = entry->GetText(kColumnName);
        accepted = true;
        // The first prefix that starts the name, compared case-sensitively, rules the folder out;
        // without prefixes each folder passes.
        for (const std::string& prefix : m_prefixes)
            if (name.compare(0, prefix.size(), prefix) == 0) {
                accepted = false;
                break;
            }
    }
    if (!accepted && (m_flags & kFilterAcceptFiles))
        accepted = entry->IsFile() != FALSE;
    if (!accepted) {
        // What is left can pass only as a file whose extension is in the set.
        if (!(m_flags & kFilterFilesByExtension) || !entry->IsFile())
            return FALSE;
        if (!m_extensions.count(entry->GetExtension()))
            return FALSE;
    }
    if (IsEmpty())
        return TRUE;
    const std::string folder = entry->GetFolder();
    const std::string fileName = entry->GetFileName();
    return AskFilterEntry(this, folder.c_str(), fileName.c_str());
}
