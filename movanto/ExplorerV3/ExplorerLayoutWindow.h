// The main screen's explorer window ("Media Pool"): a skinned dialog that takes part in the
// screen layout, docked into the main frame or floating, shown only in the layouts that list it,
// never smaller than 350 x 230 and only hidden by its close box. It holds the five explorer tabs
// of the main screen; the rest of the program reaches it through the access functions.
#pragma once

#include "ExplorerV3/ExplorerAccess.h"
#include "layout/LayoutWnd.h"

#include "WOXRuviBeautyDialog.h"

#include <functional>
#include <memory>
#include <string>

// The private message that carries a location to the explorer window: wParam is a text made by
// ExplorerNewLocationText that the window frees; the answer is lParam.
#define WM_EXPLORER_OPEN_LOCATION 0x8053
// A text for that message (null for a null location).
char* ExplorerNewLocationText(const char* location);
void ExplorerFreeLocationText(char* text);

constexpr int kExplorerMinWidth = 350;
constexpr int kExplorerMinHeight = 230;

class CExplorerConfigZezaHRTQ;
class CExplorerToolBarWindowHRTQ;

class CExplorerLayoutWindow : public CLayoutWndTmpl<CWOXRuvi_BeautyDialog, CExplorerLayoutWindowBase>,
                              public IExplorerLayoutWindow {
public:
    CExplorerLayoutWindow();
    ~CExplorerLayoutWindow() override;

    // The saved input tab of the main screen (nothing here).
    virtual void SelectInputTab(int) {}
    // The tab toolbar window, null when there is none.
    virtual CWnd* GetTabToolBar() = 0;
    // The window of the explorer button that carries a command (null: none).
    virtual CWnd* GetCommandWindow(int) { return nullptr; }
    // Loads the skin description; false makes the creation fail.
    virtual BOOL LoadSkin() = 0;
    virtual void OnLayoutSize(int, int) {}
    virtual void OnExplorerDeviceChange(WPARAM, LPARAM) {}

    // The tool tips of a window and all its descendants; 0 for a null window or one without
    // children.
    static int EnableToolTipsDeep(CWnd* window, BOOL enable);

    // IExplorerLayoutWindow
    HWND GetWindowHandle() override { return GetSafeHwnd(); }
    void Destroy() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The explorer window of the main screen with its five tabs (view ids 1391 to 1395).
class CExplorerLayoutWindowHRTQ : public CExplorerLayoutWindow {
public:
    CExplorerLayoutWindowHRTQ();
    ~CExplorerLayoutWindowHRTQ() override;

    // The skin description in the explorer folder of the skin.
    static constexpr const char* kSkinFile = "explorer/CExplorerLayoutWindowHRTQ.ini";

    BOOL CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title) override;
    // The description must place the tab strip "IDC_TOPTOOLBAR" (its own description beside it).
    BOOL LoadSkin() override;
    CWnd* GetTabToolBar() override;
    CExplorerToolBarWindowHRTQ* GetTabStrip() const { return m_tabStrip.get(); }
    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info, CWnd** control) override;
    int GetActiveView() const { return m_activeView; }
    // The skin folder the description is read from (empty: the program's).
    void SetSkinFolder(const std::string& folder) { m_skinFolder = folder; }

    // Told of every activation of a tab's view in every explorer window, after the view is shown
    // (null: nobody).
    static void SetViewActivatedHook(std::function<void(int viewId)> hook);

    // The configuration of a tab's view (made the first time the tab is shown); null for other ids.
    CExplorerConfigZezaHRTQ* GetViewConfig(int viewId) const;

    // IExplorerLayoutWindow
    CExplorerConfigZeza* GetCurrentConfig() override;
    int ActivateView(int viewId) override;
    bool PressPageButton(const char* buttonName) override;
    HWND GetCurrentMainWindowHandle() override;
    void OnLayoutSize(int width, int height) override;

    // The views stand below the row of tabs.
    static constexpr int kViewTop = 30;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The check mark on the active tab only.
    void MarkActiveTab();
    // Makes the view's configuration and its main window when it has none, takes its record into
    // use, shows its main window and hides the other views'.
    void ShowView(int viewId);
    void PlaceView(CExplorerConfigZezaHRTQ* view);
    int m_activeView = 1391;
    std::unique_ptr<CExplorerConfigZezaHRTQ> m_views[5];
    std::unique_ptr<CExplorerToolBarWindowHRTQ> m_tabStrip;
    RECT m_tabStripPlace{0, 0, 0, 0};
    std::string m_skinFolder;
};

// The explorer window in the layout's creation table (layout window id 4) and the access
// functions in the program's seams.
void RegisterMainScreenExplorer();
