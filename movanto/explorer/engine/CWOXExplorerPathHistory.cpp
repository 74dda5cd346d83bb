// The path history.
#include "explorer/engine/CWOXExplorerPathHistory.h"

#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/ExplorerPaths.h"
#include "explorer/engine/Win32FileResult.h"

#include <cstring>
#include <new>

// Keeps the visited places in a deque and points at the current one with m_current, which
// Navigate, Go and SetPosition move. Navigate compares the new path with the current entry, builds
// its entry, drops what lies ahead, appends and trims. Callers count by age from the newest place,
// while the deque is indexed from the oldest, so the methods convert between the two. Listeners
// are told after the index has moved, so they can read the new current entry.
// MakeExplorerDisplayPath is separate and works on text alone.
BOOL CWOXExplorerPathHistory::Navigate(const std::string& path, CWOXExplorerScannerFactory* factory) {
    if (path.empty() || !factory)
        return FALSE;
    if (CWOXExplorerFileEntry* current = GetCurrentEntry(); current && current->IsSamePath(path))
        return FALSE;

    // The new place's entry first, so that a failure leaves the history as it was.
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    auto* result = new (std::nothrow) Win32FileResult(path, &data, kEntryFolder);
    auto* entry = result ? new (std::nothrow) CWOXExplorerFileEntry(m_pConfig) : nullptr;
    // Either allocation may have failed. The result has not been handed to an entry yet, so it is
    // freed here, and deleting null does nothing.
    if (!entry) {
        delete result;
        return FALSE;
    }
    entry->SetFromFileResult(result, path.c_str());
    SmartPointer<CWOXExplorerFileEntry> kept(entry);

    CWOX_Sender sender(this, 0);
    if (!m_entries.empty() && m_current < GetCount() - 1) {
        m_entries.erase(m_entries.begin() + m_current + 1, m_entries.end());
        FireForwardEntriesDropped(&sender);
    }
    m_entries.push_back(kept);
    m_current = GetCount() - 1;
    // One place is added per call, so dropping one is enough. With a limit of 15, the sixteenth
    // place makes the index 15; removing the oldest shifts the rest down and the index becomes 14.
    if (m_limit != 0 && GetCount() > m_limit) {
        m_entries.pop_front();
        --m_current;
    }
    FireHistoryNavigated(&sender, path.c_str());
    return TRUE;
}

CWOXExplorerFileEntry* CWOXExplorerPathHistory::GetEntry(int age) const {
    if (age < 0 || age >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(GetCount() - 1 - age)].Get();
}

CWOXExplorerFileEntry* CWOXExplorerPathHistory::GetCurrentEntry() const {
    if (m_entries.empty())
        return nullptr;
    return m_entries[static_cast<size_t>(m_current)].Get();
}

BOOL CWOXExplorerPathHistory::CanGo(BOOL forward) const {
    return (forward ? m_current < GetCount() - 1 : m_current > 0) ? TRUE : FALSE;
}

BOOL CWOXExplorerPathHistory::Go(BOOL forward) {
    if (!CanGo(forward))
        return FALSE;
    // CanGo has checked the range, also for an empty history, where both directions are refused.
    m_current += forward ? 1 : -1;
    CWOX_Sender sender(this, 0);
    FireHistoryPositionChanged(&sender, GetCount() - 1 - m_current);
    return TRUE;
}

BOOL CWOXExplorerPathHistory::SetPosition(int age) {
    if (age < 0 || age >= GetCount() || GetCount() - age - 1 == m_current)
        return FALSE;
    m_current = GetCount() - age - 1;
    CWOX_Sender sender(this, 0);
    FireHistoryPositionChanged(&sender, age);
    return TRUE;
}

BOOL MakeExplorerDisplayPath(std::string* path) {
    if (!path)
        return FALSE;
    const int scheme = explorer::SchemeOf(*path);
    switch (scheme) {
    case kSchemeFileSystem:
    case kSchemeSubWindows:
        if (path->size() <= 4)
            return FALSE;
        path->erase(0, 4);
        return TRUE;
    case kSchemeDatabase:
    case kSchemeAlbum:
    case kSchemeDisc: {
        if (path->size() <= 4) {
            *path = ">>";
            return TRUE;
        }
        // A place written without the line feed after its prefix ("vb::/media/cd") gets one, so
        // that its first component is shown whole.
        if ((*path)[4] != '\n')
            path->insert(4, 1, '\n');
        *path = explorer::WithSeparator(*path, '\n');
        std::string shown;
        for (size_t i = 0; i + 1 < path->size(); ++i) {
            if ((*path)[i] == '\n')
                shown += " >> ";
            else
                shown += (*path)[i];
        }
        // The text now starts with the prefix and a space, five characters to cut: "vb:: >>
        // /media/cd" becomes ">> /media/cd".
        if (shown.size() >= 6)
            *path = shown.substr(5);
        return TRUE;
    }
    default:
        return FALSE;
    }
}
