/*
 * Runs the explorer's layout window: a dialog made from an empty template, whose controls come
 * from a skin description and whose tab views are built when first shown. CreateLayoutWindow
 * starts the device watch, loads the skin and shows the active view, and only then makes the
 * window a child and registers it with the layout manager. A tab click arrives as WM_COMMAND and
 * goes through ActivateView, which sets m_activeView before the view is shown and the tab marked.
 * Size changes pass from WindowProc to OnLayoutSize, which moves the strip and the views made so
 * far.
 */
#include "ExplorerV3/ExplorerLayoutWindow.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerDeviceChanges.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerMenus.h"
#include "ExplorerV3/ExplorerTabPages.h"
#include "ExplorerV3/ExplorerToolBarWindow.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "core/ServiceSeams.h"
#include "layout/LayoutAccess.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"

#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <cstdlib>
#include <cstring>

namespace {

// The empty template the window is made from: the skin makes its controls.
constexpr UINT kExplorerWindowTemplate = 5721;
// "Media Pool"
constexpr UINT kExplorerWindowTitle = 2029;
constexpr UINT kTabStripId = 105;
// The tab strip's online button runs the document's search for online media; its internet
// button opens the catalogue itself.
constexpr int kOnlineButtonView = 1396;
constexpr int kInternetButtonView = 1397;
constexpr UINT kFindOnlineMediaCommand = 34408;

// Must run before CreateModeless, which is given the same template id. The template holds no
// controls, and its popup style lasts only until CreateLayoutWindow turns the window into a child.
void RegisterExplorerWindowTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.cx = 200;
    t.cy = 150;
    win32::RegisterDialogTemplate(kExplorerWindowTemplate, t);
}

// Guards the index viewId - 1391 into the five views: 1391 gives 0 and 1395 gives 4. The two
// online buttons, 1396 and 1397, lie just outside and so never count as views.
bool IsTabView(int viewId) {
    return viewId >= 1391 && viewId <= 1395;
}

} // namespace

// The copy comes from strdup, so it has to be released with free through ExplorerFreeLocationText,
// not with delete.
char* ExplorerNewLocationText(const char* location) {
    return location ? ::strdup(location) : nullptr;
}

void ExplorerFreeLocationText(char* text) {
    std::free(text);
}

// ---- The explorer layout window ----

CExplorerLayoutWindow::CExplorerLayoutWindow() {
    // The window constructed last takes the program-wide slot, even from a window that still
    // exists.
    SetExplorerLayoutWindow(this);
}

CExplorerLayoutWindow::~CExplorerLayoutWindow() {
    // A newer window may hold the slot by now; clearing it without this test would cut that one
    // off.
    if (GetExplorerLayoutWindow() == this)
        SetExplorerLayoutWindow(nullptr);
}

// Gives up the slot first, so that nobody finds the window through it during the teardown. The
// caller must not use the object afterwards, whichever branch runs.
void CExplorerLayoutWindow::Destroy() {
    if (GetExplorerLayoutWindow() == this)
        SetExplorerLayoutWindow(nullptr);
    if (GetSafeHwnd() && m_createdByManager) {
        // The window's last message deletes the object the layout made.
        DestroyWindow();
        // The object may already be deleted here, so no member may be touched after DestroyWindow.
        return;
    }
    if (GetSafeHwnd())
        DestroyWindow();
    // An object that has no window gets no last message, so it is deleted here whoever made it.
    delete this;
}

// Works down the child windows recursively and stops at windows without children, which it leaves
// as they are. The result is the outer window's own; those of the descendants are dropped.
int CExplorerLayoutWindow::EnableToolTipsDeep(CWnd* window, BOOL enable) {
    if (!window || !window->GetSafeHwnd() || !::GetWindow(window->m_hWnd, GW_CHILD))
        return 0;
    const int result = window->EnableToolTips(enable);
    for (HWND child = ::GetWindow(window->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        EnableToolTipsDeep(CWnd::FromHandle(child), enable);
    return result;
}

LRESULT CExplorerLayoutWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        // The base class answers first, so that the explorer's minimum size is written last and
        // wins.
        const LRESULT result = CLayoutWndTmpl::WindowProc(message, wParam, lParam);
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
            info->ptMinTrackSize.x = kExplorerMinWidth;
            info->ptMinTrackSize.y = kExplorerMinHeight;
        }
        return result;
    }
    case WM_CLOSE:
        // Closing only hides the explorer; it lives until the main frame goes.
        ShowWindow(SW_HIDE);
        // The message must not reach the default handling, which would destroy the window.
        return 0;
    case WM_KEYDOWN:
        // Keys go to the main window of the view shown; with no such window they get the default
        // handling.
        if (HWND main = GetCurrentMainWindowHandle()) {
            // Puts the low 32 bits together again from their two halves: 0x014D0001 stays
            // 0x014D0001, and higher bits of a wider lParam are cleared.
            const LPARAM forwarded = ((static_cast<LPARAM>(HIWORD(lParam)) & 0xFFFF) << 16) | (lParam & 0xFFFF);
            return ::SendMessageA(main, WM_KEYDOWN, wParam, forwarded);
        }
        break;
    case WM_DEVICECHANGE: {
        const LRESULT result = CLayoutWndTmpl::WindowProc(message, wParam, lParam);
        OnExplorerDeviceChange(wParam, lParam);
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CLayoutWndTmpl::WindowProc(message, wParam, lParam);
        OnLayoutSize(LOWORD(lParam), HIWORD(lParam));
        return result;
    }
    case WM_EXPLORER_OPEN_LOCATION: {
        // The text belongs to this window once the message arrives. It is freed even when there is
        // no active list to take the location.
        char* text = reinterpret_cast<char*>(wParam);
        if (text) {
            CExplorerConfigZeza* config = GetCurrentConfig();
            if (CWOXExplorerWoxtlcFileList* list = config ? config->GetActiveFileList() : nullptr)
                list->SetExplorerListFolder(text);
            ExplorerFreeLocationText(text);
        }
        return lParam;
    }
    default:
        break;
    }
    return CLayoutWndTmpl::WindowProc(message, wParam, lParam);
}

// ---- The tabbed window of the main screen ----

CExplorerLayoutWindowHRTQ::CExplorerLayoutWindowHRTQ() = default;
// Defined here because the header only declares the classes held by the unique_ptr members, and
// deleting them needs the full types.
CExplorerLayoutWindowHRTQ::~CExplorerLayoutWindowHRTQ() = default;

// OnCreateCustomControl fills m_tabStrip, so the test after loading shows whether the description
// named the strip and the strip could be made.
BOOL CExplorerLayoutWindowHRTQ::LoadSkin() {
    if (!LoadDialogDescription(kSkinFile, TRUE, m_skinFolder.empty() ? nullptr : m_skinFolder.c_str(), TRUE))
        return FALSE;
    // Without its tab strip the window has no way to its views.
    return m_tabStrip && m_tabStrip->GetSafeHwnd();
}

CWnd* CExplorerLayoutWindowHRTQ::GetTabToolBar() {
    return m_tabStrip && m_tabStrip->GetSafeHwnd() ? m_tabStrip.get() : nullptr;
}

bool CExplorerLayoutWindowHRTQ::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                                      CWnd** control) {
    if (!info.pszName || std::strcmp(info.pszName, "IDC_TOPTOOLBAR") != 0)
        return CExplorerLayoutWindow::OnCreateCustomControl(sender, info, control);
    // There is one strip for each window: a second control of that name is refused and the first
    // one kept.
    if (!control || m_tabStrip)
        return false;
    auto strip = std::make_unique<CExplorerToolBarWindowHRTQ>(this);
    if (!strip->Create(this, kTabStripId, m_skinFolder))
        return false;
    // Kept because OnLayoutSize takes the strip's left edge, top and height from it on every
    // resize.
    m_tabStripPlace = info.rcPlacement;
    strip->MoveWindow(&m_tabStripPlace, FALSE);
    // m_tabStrip owns the strip; the caller gets only a plain pointer to it.
    m_tabStrip = std::move(strip);
    *control = m_tabStrip.get();
    return true;
}

BOOL CExplorerLayoutWindowHRTQ::CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title) {
    // Drives that come and go reach the frame and this window from the platform's watcher.
    explorerv3::StartExplorerDeviceWatch();
    RegisterExplorerWindowTemplate();
    if (!CreateModeless(kExplorerWindowTemplate, nullptr) || !GetSafeHwnd())
        return FALSE;
    if (!LoadSkin()) {
        DestroyWindow();
        return FALSE;
    }
    SetWindowText(title ? title : "Media Pool");
    MarkActiveTab();
    // Called directly and not through ActivateView, so the activation hook is not told of this
    // first view.
    ShowView(m_activeView);
    ::SetParent(m_hWnd, parent ? parent->GetSafeHwnd() : nullptr);
    // SetParent leaves these style bits alone, so the change from popup to child is made by hand.
    ModifyStyle(WS_POPUP, WS_CHILD | WS_CLIPSIBLINGS);
    RegisterLayoutWindow("Explorer", id, GetScreenLayoutManager(), TRUE);
    return TRUE;
}

namespace {

// One hook serves all explorer windows. As a local static it is built on first use, so it can be
// set at any point of the program's start.
std::function<void(int)>& ViewActivatedHook() {
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void CExplorerLayoutWindowHRTQ::SetViewActivatedHook(std::function<void(int viewId)> hook) {
    // Has to come before the move, after which the hook can no longer be asked whether it was set.
    NoteServiceSeam("SetViewActivatedHook", hook != nullptr);
    ViewActivatedHook() = std::move(hook);
}

// Returns the view that was active before the call. Activating the current tab again still shows
// it and tells the hook; an id that is neither a tab nor one of the two buttons changes nothing.
int CExplorerLayoutWindowHRTQ::ActivateView(int viewId) {
    const int previous = m_activeView;
    // The strip's two buttons beside the tabs open the online catalogue and leave the view shown.
    if (viewId == kOnlineButtonView)
        PostToMainFrame(WM_COMMAND, kFindOnlineMediaCommand, 0);
    else if (viewId == kInternetButtonView)
        ExplorerOpenOnlineCatalogue();
    else if (IsTabView(viewId)) {
        m_activeView = viewId;
        ShowView(viewId);
        MarkActiveTab();
        if (const auto& told = ViewActivatedHook())
            told(viewId);
    }
    return previous;
}

// Also null for a tab that has not been shown yet, so callers have to test the result.
CExplorerConfigZezaHRTQ* CExplorerLayoutWindowHRTQ::GetViewConfig(int viewId) const {
    return IsTabView(viewId) ? m_views[viewId - 1391].get() : nullptr;
}

CExplorerConfigZeza* CExplorerLayoutWindowHRTQ::GetCurrentConfig() {
    return GetViewConfig(m_activeView);
}

void CExplorerLayoutWindowHRTQ::ShowView(int viewId) {
    if (!IsTabView(viewId))
        return;
    auto& view = m_views[viewId - 1391];
    if (!view) {
        // The configuration is made once and kept, so a later visit to the tab skips these steps.
        // The pages are built before their saved state is restored.
        view = std::make_unique<CExplorerConfigZezaHRTQ>(viewId - 1391);
        view->BuildPages();
        view->RestorePageState();
    }
    // Runs on every showing, not just the first, and before the view's window is made.
    view->OnViewShown();
    if (GetSafeHwnd() && !view->IsViewCreated()) {
        ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        view->CreateView(this, CWOXRuvi_BeautyDialog::ResolveSkinFolder(m_skinFolder.empty() ? nullptr
                                                                                             : m_skinFolder.c_str()));
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
    for (const auto& other : m_views)
        if (other && other != view)
            if (CWnd* main = other->GetMainWindow(); main && main->GetSafeHwnd())
                main->ShowWindow(SW_HIDE);
    if (CWnd* main = view->GetMainWindow(); main && main->GetSafeHwnd()) {
        // A view made just now has not been through OnLayoutSize, so it gets its place before it
        // becomes visible.
        PlaceView(view.get());
        main->ShowWindow(SW_SHOW);
    }
}

void CExplorerLayoutWindowHRTQ::PlaceView(CExplorerConfigZezaHRTQ* view) {
    CWnd* main = view ? view->GetMainWindow() : nullptr;
    if (!main || !main->GetSafeHwnd() || !GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    // A client area of 350 x 230 gives a view of 350 x 200 at (0, 30). One only 20 high would give
    // -10, which is raised to 1.
    const int height = client.bottom - kViewTop;
    main->MoveWindow(0, kViewTop, client.right > 1 ? client.right : 1, height > 1 ? height : 1, TRUE);
}

// Ignores the size passed in and reads the client area itself. Hidden views are moved as well, so
// they already fit when their tab is chosen.
void CExplorerLayoutWindowHRTQ::OnLayoutSize(int, int) {
    // The strip keeps its place and height and reaches the right edge.
    if (CWnd* strip = GetTabToolBar()) {
        RECT client{};
        GetClientRect(&client);
        const int width = client.right - m_tabStripPlace.left;
        strip->MoveWindow(m_tabStripPlace.left, m_tabStripPlace.top, width > 1 ? width : 1,
                          m_tabStripPlace.bottom - m_tabStripPlace.top, TRUE);
    }
    for (const auto& view : m_views)
        PlaceView(view.get());
}

HWND CExplorerLayoutWindowHRTQ::GetCurrentMainWindowHandle() {
    CExplorerConfigZezaHRTQ* view = GetViewConfig(m_activeView);
    CWnd* main = view ? view->GetMainWindow() : nullptr;
    return main ? main->GetSafeHwnd() : nullptr;
}

void CExplorerLayoutWindowHRTQ::MarkActiveTab() {
    CWnd* strip = GetTabToolBar();
    for (int view = 1391; view <= 1395; ++view) {
        HWND h = strip ? ::GetDlgItem(strip->GetSafeHwnd(), view) : nullptr;
        // FromHandlePermanent finds only existing window objects, so the cast sees the button's
        // real class; a temporary wrapper would fail it.
        if (auto* tab = h ? dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(h)) : nullptr)
            tab->SetCheck(view == m_activeView, TRUE);
    }
}

LRESULT CExplorerLayoutWindowHRTQ::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only clicks on the five tabs end here; other commands, those of the two online buttons
    // included, go on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && IsTabView(LOWORD(wParam))) {
        ActivateView(LOWORD(wParam));
        return 0;
    }
    return CExplorerLayoutWindow::WindowProc(message, wParam, lParam);
}

// When no view owns the button, the current view is still asked. ActivateView builds the owner's
// configuration if needed, so the lookup after it finds one.
bool CExplorerLayoutWindowHRTQ::PressPageButton(const char* buttonName) {
    if (!buttonName)
        return false;
    // A page button of another tab brings that tab forward first.
    const int owner = explorerv3::FindViewOfPageButton(buttonName);
    if (owner > 0 && owner != m_activeView)
        ActivateView(owner);
    CExplorerConfigZezaHRTQ* view = GetViewConfig(m_activeView);
    return view && view->PressPageButton(buttonName);
}

// ---- Registration ----

namespace {

CLayoutWnd* NewExplorerLayoutWindow() {
    return new CExplorerLayoutWindowHRTQ;
}

} // namespace

void RegisterMainScreenExplorer() {
    CLayoutWndManager::RegisterCreationEntry(
        {&NewExplorerLayoutWindow, LAYOUT_WINDOW_VISIBLE_EXPLORER, 0, kExplorerWindowTitle});
    RegisterExplorerAccessFunctions();
    RegisterExplorerMenus();
    // Static because only its address is handed over, and the table must outlive this call.
    static const TMainFrameExplorerHooks frame{&ExplorerOnDeviceChange, &ExplorerDestroyLayoutWindow};
    SetMainFrameExplorerHooks(&frame);
}
