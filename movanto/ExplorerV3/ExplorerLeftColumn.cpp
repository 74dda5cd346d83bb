// The left column of a main-screen explorer tab: the tab's bar of page buttons or, while its
// button is checked, the folder tree; the list and the sub-windows stand beside it. The mouse over
// a button of the bar names its folder in the status line.
#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerSubWindows.h"

#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

namespace {

constexpr const char kFolderTree[] = "IDC_WOXTLC1";
constexpr const char kFolderTreeButton[] = "IDC_BTN_EXPDIRECTORIES";
constexpr const char kAlignmentHelper[] = "IDC_STC_EXPALIGNMENTHELPER";

// The width comes from screen coordinates, so it does not depend on the parent. A null window or a
// failed query counts as 0.
int WidthOf(HWND window) {
    RECT r{};
    return window && ::GetWindowRect(window, &r) ? r.right - r.left : 0;
}

} // namespace

// Without the button in the skin nothing changes. Otherwise the button's check mark is the source,
// and the member and the saved page state are set from it.
void CExplorerConfigZezaHRTQ::ToggleFolderTree() {
    auto* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(GetMainWindow(), kFolderTreeButton);
    if (!button)
        return;
    // A button of the skin that does not keep its own mark gets it from the click.
    if (!(button->CWOX_ControlBase::GetStyle() & WOXB_STATUS))
        button->SetCheck(!button->GetCheck(), TRUE);
    m_folderTreeShown = button->GetCheck() != FALSE;
    if (ExplorerPageState* state = GetPageState())
        state->pageFlag = m_folderTreeShown;
    // The override below calls ShowLeftColumn first, and that is what swaps the bar and the tree
    // on screen.
    CheckRememberedButton(-1);
}

// Brings the left column up to date before the base class marks a button, so every caller gets
// both.
bool CExplorerConfigZezaHRTQ::CheckRememberedButton(int viewId) {
    ShowLeftColumn();
    return CExplorerConfigZeza::CheckRememberedButton(viewId);
}

void CExplorerConfigZezaHRTQ::ShowLeftColumn() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!main || !main->GetSafeHwnd())
        return;
    CWOXExplorerWoxtlcFileList* tree = GetFileList(kFolderTree);
    // The wish to see the tree is not enough: without a tree window the bar stays visible, while
    // m_folderTreeShown keeps its value.
    const bool treeShown = m_folderTreeShown && tree && tree->GetSafeHwnd();
    explorerv3::ShowFileListWindows(tree, treeShown);
    CWOX_ToolBar* bar = GetPageWindow();
    if (bar)
        bar->ShowWindow(treeShown ? SW_HIDE : SW_SHOW);
    // The button may differ from the flag when the flag was not set by a click, so it is corrected
    // here, and only on a difference.
    if (auto* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(main, kFolderTreeButton))
        if (bool(button->GetCheck()) != m_folderTreeShown)
            button->SetCheck(m_folderTreeShown, TRUE);
    // With neither a tree nor a bar the column takes no room, and the list moves to offset 0.
    AlignLeftColumn(treeShown || bar);
}

// Moves nothing directly: it looks up the layout rule that ties the helper control to the tree,
// changes its distance and lets the layout manager place the windows. False means that a part or
// the rule is missing and nothing was changed.
bool explorerv3::PlaceBesideLeftColumn(CWOXExplorerMainWindow* main, CWOXExplorerWoxtlcFileList* tree, int offset) {
    CWOXLayoutManager* layout = main ? main->GetDesigner().GetLayoutManager() : nullptr;
    CWnd* helper = explorerv3::MainWindowControl(main, kAlignmentHelper);
    int index = -1;
    if (!layout || !helper || !tree || !layout->FindRule(helper, tree, index))
        return false;
    WOXLayoutRule rule;
    if (!layout->ReadRule(layout->GetCurrentLayoutSet(), index, rule))
        return false;
    // Only the right value carries the offset; the other three are reset to 0.
    rule.rcValues = RECT{0, 0, offset, 0};
    layout->WriteRule(index, rule);
    layout->Apply();
    return true;
}

void CExplorerConfigZezaHRTQ::AlignLeftColumn(bool apply) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWOXExplorerWoxtlcFileList* tree = GetFileList(kFolderTree);
    int offset = 0;
    if (apply && tree) {
        CWnd* bar = GetPageWindow();
        // Measures whichever window fills the column, the tree if it is shown and otherwise the
        // bar, since their widths may differ. A column 180 wide with a distance of 4 gives an
        // offset of -184.
        const HWND column = m_folderTreeShown && tree->GetSafeHwnd() ? tree->GetSafeHwnd()
                            : bar                                   ? bar->GetSafeHwnd()
                                                                    : nullptr;
        if (column)
            offset = -(WidthOf(column) + m_browseControlsDistance);
    }
    if (!explorerv3::PlaceBesideLeftColumn(main, tree, offset))
        return;
    RECT client{};
    main->GetClientRect(&client);
    // The main window's own size has not changed, so the size handler is called by hand to arrange
    // the rest around the moved column.
    OnMainWindowSize(main, SIZE{client.right - client.left, client.bottom - client.top});
}

// Splits a location for the status line; each output may be null. "fs::/media/Music" gives the
// folder "/media/Music", the full location unchanged and an empty status.
void CExplorerConfigZezaHRTQ::HoverTexts(const std::string& location, const std::string& tip, std::string* folder,
                                         std::string* fullLocation, std::string* status) {
    const std::string full = ExplorerWithLocationPrefix(location);
    std::string place = full;
    bool withFolder = true;
    // A sub-window location is replaced by the one inside it. If there is none, the folder stays
    // empty and the button's tip becomes the status text.
    if (full.compare(0, 4, "cl::") == 0) {
        place = explorerv3::SubWindowInnerLocation(full);
        withFolder = !place.empty();
    }
    // Cuts off the four-character prefix, such as "fs::"; shorter texts are left alone.
    if (place.size() > 3)
        place = place.substr(4);
    if (folder)
        *folder = withFolder ? place : std::string();
    if (fullLocation)
        *fullLocation = full;
    if (status)
        *status = withFolder ? std::string() : tip; // the folder's own text comes from the folder rules
}

void CExplorerConfigZezaHRTQ::OnToolBarButtonHover(const std::string& buttonName) {
    auto page = Pages().find(buttonName);
    if (page == Pages().end())
        return;
    std::string folder, location, status;
    HoverTexts(page->second.location, page->second.tooltip, &folder, &location, &status);
    explorerv3::ShowFolderHelp(folder, location);
    // An empty folder means that only the tip can be shown; otherwise the folder rules supply the
    // text.
    if (folder.empty()) {
        if (ExplorerServices().showStatusText)
            ExplorerServices().showStatusText(status.c_str());
    } else {
        explorerv3::ShowFolderStatusText(folder, -1);
    }
}

bool CExplorerConfigZezaHRTQ::woxtbPreTranslateMessage(MSG* message) {
    CWOX_ToolBar* bar = GetPageWindow();
    if (message && message->message == WM_MOUSEMOVE && bar && message->hwnd) {
        // The button under the mouse: the window the message is for or the bar's control holding it.
        std::string name;
        // A control may have child windows of its own, so the walk goes up the parents until one
        // has a name. It ends with an empty name at the bar itself or outside it.
        for (HWND at = message->hwnd; at && at != bar->GetSafeHwnd() && name.empty(); at = ::GetParent(at))
            name = BarControlName(CWnd::FromHandlePermanent(at));
        // Mouse moves come in streams, so only a change of button is reported. Leaving the buttons
        // stores the empty name, and coming back to the same one reports it again.
        if (name != m_hoveredButton) {
            m_hoveredButton = name;
            if (!name.empty())
                OnToolBarButtonHover(name);
        }
    }
    return CExplorerConfigZeza::woxtbPreTranslateMessage(message);
}
