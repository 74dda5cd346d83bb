// The explorer configuration of one tab of the main screen: the tab's kept state (one of the five
// records written to the settings at the end) chosen by the tab the view belongs to.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

#include <string>

namespace explorerv3 {
// The tab of a view control "IDC_FILEMANAGER<n>": the digit n less one (only the last character
// counts); -1 when the name lacks the prefix or n is not 1 to 5.
int TabIndexOfViewControl(const char* name);
} // namespace explorerv3

class CExplorerConfigZezaHRTQ : public CExplorerConfigZeza {
public:
    // The tab 0 to 4; the record of that tab (record 0 for a tab out of range).
    explicit CExplorerConfigZezaHRTQ(int tabIndex);

    int GetTabIndex() const { return m_tabIndex; }
    int GetViewId() const { return 1391 + m_tabIndex; }
    // The tab is shown: its record is taken into use, so that it is written at the end.
    ExplorerPageState* OnViewShown();

    // The page buttons of the main screen's tabs and the user buttons of the kept state.
    void BuildPages();
    // Takes back the kept state: the folder-tree mark, the active page button and the current
    // location;
    // a location that is empty or gone (ExplorerLocationExists) makes the own button the active one.
    void RestorePageState();
    bool IsFolderTreeShown() const { return m_folderTreeShown; }
    const std::string& GetActiveButton() const { return m_activeButton; }
    // The name of the button that stands for a location of the user's own.
    static const char* GetOwnButtonName() { return "IDC_BUTTON_MYOWN"; }

private:
    int m_tabIndex;
    bool m_folderTreeShown = false;
    std::string m_activeButton;
};
