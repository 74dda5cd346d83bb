// The explorer configuration of one tab of the main screen: the tab's kept state (one of the five
// records written to the settings at the end) chosen by the tab the view belongs to.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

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

private:
    int m_tabIndex;
};
