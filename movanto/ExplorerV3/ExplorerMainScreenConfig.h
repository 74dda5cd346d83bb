// The explorer configuration of one tab of the main screen: the tab's kept state (one of the five
// records written to the settings at the end) chosen by the tab the view belongs to.
#pragma once

#include "ExplorerV3/CExplorerConfigZeza.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CWOX_ToolBar;
class CWOX_UniButton;

namespace explorerv3 {
// The tab of a view control "IDC_FILEMANAGER<n>": the digit n less one (only the last character
// counts); -1 when the name lacks the prefix or n is not 1 to 5.
int TabIndexOfViewControl(const char* name);
} // namespace explorerv3

class CExplorerConfigZezaHRTQ : public CExplorerConfigZeza {
public:
    // The tab 0 to 4; the record of that tab (record 0 for a tab out of range).
    explicit CExplorerConfigZezaHRTQ(int tabIndex);
    ~CExplorerConfigZezaHRTQ() override;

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

    // The tab's main window from the skin folder's "explorer/CExplorerV3MainWin_Tab<i>.ini", made
    // once as a hidden child of the host under its first free control id (101 and up); its list
    // then opens StartLocation. A view whose window cannot be made stays made and shows nothing.
    BOOL CreateView(CWnd* host, const std::string& skinFolder);
    bool IsViewCreated() const { return m_viewCreated; }
    // The location a new view opens: the kept one while it can be shown, else the first of the
    // tab's page buttons whose page can be shown, else the own button's page (empty: none).
    std::string StartLocation();
    // Opens the page of a button (page or user button) in the active list and makes it the
    // active button; false for an unknown button, one without location or without a list.
    bool PressPageButton(const std::string& buttonName);
    // The description's file name of a tab's view.
    static std::string ViewDescriptionFile(int tabIndex);
    // The first control id from 101 below 0xE000 that no child of the window uses (0: none).
    static UINT FirstFreeControlId(HWND host);

    // The tab's tool bar of page buttons (null when its description has none).
    CWOX_ToolBar* GetPageWindow() const;
    const std::string& GetToolBarName() const { return m_toolBarName; }
    // The page buttons the tool bar shows, in its description's order.
    std::vector<std::string> ShownPageButtons() const;
    // The tool-bar description file of a tab's bar control ("ToolBarImport.ini" ...); empty for
    // other names.
    static std::string ToolBarDescriptionOf(const std::string& controlName);

    void OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) override;
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info, HWND* window,
                                     UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;
    // The buttons take their captions from the page table; the remembered button is marked.
    BOOL OnMainWindowCreated() override;
    // A click on a page button of the tab's bar opens its page.
    void woxtbButtonReleased(const CWOX_Sender& sender, std::string name, UINT flags, const CPoint* point) override;
    void OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string& location, int viewMode) override;
    // The file list fills the main window below its row of browse buttons.
    void OnMainWindowSize(CWnd* window, SIZE size) override;
    const std::string& GetActiveButton() const { return m_activeButton; }
    // The name of the button that stands for a location of the user's own.
    static const char* GetOwnButtonName() { return "IDC_BUTTON_MYOWN"; }

private:
    int m_tabIndex;
    bool m_folderTreeShown = false;
    std::string m_activeButton;
    bool m_viewCreated = false;
    std::unique_ptr<CWOX_ToolBar> m_toolBar;
    std::string m_toolBarName;
    // Marks the active button on the bar and clears the others.
    void MarkActiveButton();
    CWOX_UniButton* BarButton(const std::string& name) const;
};
