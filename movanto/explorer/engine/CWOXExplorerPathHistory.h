// Where a file list has been: the last places, oldest first, with a current one, for the back
// and forward buttons. Its listeners hear of every move.
#pragma once

#include "explorer/engine/CWOXExplorerFileEntry.h"

#include "WOXExplorerListeners.h"
#include "WOXSmartPointer.h"

#include <deque>
#include <string>

class CWOXExplorerConfig;
class CWOXExplorerScannerFactory;

class CWOXExplorerPathHistory : public CWOXExplorerPathHistoryListenerAccu {
public:
    explicit CWOXExplorerPathHistory(CWOXExplorerConfig* config) : m_pConfig(config) {}
    ~CWOXExplorerPathHistory() override = default;

    // Adds the place and makes it current: FALSE for an empty path, a null factory, or the place
    // that is current already (exactly, a folder's trailing separator aside). Newer places than
    // the current one are dropped first; past the limit the oldest goes.
    BOOL Navigate(const std::string& path, CWOXExplorerScannerFactory* factory);
    // Age 0 is the newest place.
    CWOXExplorerFileEntry* GetEntry(int age) const;
    CWOXExplorerFileEntry* GetCurrentEntry() const;
    BOOL CanGo(BOOL forward) const;
    BOOL Go(BOOL forward);
    BOOL SetPosition(int age);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetCurrentIndex() const { return m_current; }
    int GetLimit() const { return m_limit; }
    CWOXExplorerConfig* GetConfig() const { return m_pConfig; }

private:
    CWOXExplorerConfig* m_pConfig;
    std::deque<SmartPointer<CWOXExplorerFileEntry>> m_entries;
    int m_current = 0;
    int m_limit = 15;
};

// The text the path combo box shows for a location: FALSE (unchanged) for plain paths, "vi::"
// places and scheme roots of file systems; file-system places lose their prefix; database,
// album and disc places show their components as ">> a >> b".
BOOL MakeExplorerDisplayPath(std::string* path);
