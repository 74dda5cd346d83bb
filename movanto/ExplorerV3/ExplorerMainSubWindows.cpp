// The sub-windows of a main-screen explorer tab: the pages a "cl::" location shows in place of the
// file list, each in the enclosing window its description places, and the title and fade hosts
// that borrow the file list.
#include "ExplorerV3/ExplorerMainScreenConfig.h"

#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerSubWindows.h"
#include "ExplorerV3/ExplorerTabPages.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/CWndEnclosingCWnd.h"
#include "explorer/engine/ExplorerPaths.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"
#include "WOXLibraryFunctions.h"
#include "WOXScrollView.h"
#include "WOXTLCView.h"
#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <algorithm>

namespace {

using explorerv3::SubWindowPageKind;

// The name under which GetFileList finds the one list that the title and fade hosts borrow. There
// is no second list, so it sits either in the main window or in one host.
constexpr const char kSubWindowList[] = "IDC_WOXTLC2";
// The name a host's setup maps to this configuration, so a request for that placeholder ends in
// CreateSubWindow below, which lends the list.
constexpr const char kHostListPlaceholder[] = "IDC_WOXTLC1";
constexpr int kPrevNextHeight = 40; // the previous/next row below the page it steps through

// A page of a sub-window as long as the program has no window of its own for it: a plain child
// that shows the dialog's name, or holds the window the effect pages make for that name.
class CExplorerSubWindowPage : public CWnd {
public:
    explicit CExplorerSubWindowPage(std::string name) : m_name(std::move(name)) {}
    ~CExplorerSubWindowPage() override {
        // Destroying the window here, while the derived object is still whole, keeps its own
        // WindowProc in charge of the last messages. The content window is a child and goes with
        // it.
        if (GetSafeHwnd())
            DestroyWindow();
    }

    // Succeeds once the page's own window exists. If the page service is not set or returns null,
    // a static control with the name takes the content's place. The page itself stays hidden,
    // since ShowSubWindowPage shows it after placing it.
    BOOL CreatePage(CWnd* parent) {
        if (!parent || !parent->GetSafeHwnd())
            return FALSE;
        // The 10 by 10 size is only a start. The WM_SIZE messages sent during creation find
        // m_content still null, and WindowProc skips them.
        if (!CWnd::CreateEx(WS_EX_CONTROLPARENT, nullptr, m_name.c_str(), WS_CHILD | WS_CLIPCHILDREN,
                            RECT{0, 0, 10, 10}, parent, GetUnusedControlID(parent), nullptr))
            return FALSE;
        // The content is created as a child of this page, so m_hWnd must exist first.
        if (ExplorerServices().createSubPage)
            m_content = ExplorerServices().createSubPage(m_name.c_str(), m_hWnd);
        if (!m_content)
            m_content = ::CreateWindowExA(0, "STATIC", m_name.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                                          0, 0, 10, 10, m_hWnd, nullptr, nullptr, nullptr);
        else
            ::ShowWindow(m_content, SW_SHOW);
        return TRUE;
    }
    HWND GetContent() const { return m_content; }

protected:
    // Keeps the content filling the page: WM_SIZE carries the new client width in the low word of
    // lParam and the height in the high word. IsWindow is asked as well because the content can be
    // destroyed while m_content still holds its old handle.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SIZE && m_content && ::IsWindow(m_content))
            ::MoveWindow(m_content, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::string m_name;
    // Null until CreatePage has run. It is the handle SetSubWindowsActive passes to the activation
    // service.
    HWND m_content = nullptr;
};

// The editor beside a host's borrowed list: the effect pages' window of the host's name, made
// through their window service inside an enclosing window of the host (hidden until the host
// shows it).
class CHostEditorProvider : public UberDialogSubWindowCreationInterface {
public:
    explicit CHostEditorProvider(std::string page) : m_pageName(std::move(page)) {}
    // Makes the page, then encloses it, and writes the two results only when both steps worked, so
    // a caller that gets false finds its variables as they were.
    bool CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outControlId) override {
        if (!host || !host->GetSafeHwnd() || !ExplorerServices().createSubPage || !outWindow || !outControlId)
            return false;
        m_page = ExplorerServices().createSubPage(m_pageName.c_str(), host->GetSafeHwnd());
        // FromHandlePermanent gives an object only for a window that already has a lasting CWnd
        // attached. A page window without one yields null and is refused, because CreateEnclosing
        // needs the CWnd.
        CWnd* page = m_page ? CWnd::FromHandlePermanent(m_page) : nullptr;
        const UINT id = UINT(GetUnusedControlID(host));
        if (!page || !m_enclosing.CreateEnclosing(page, host, id)) {
            // Clearing the handle keeps ActivateSubWindow from addressing a page that was never
            // enclosed.
            m_page = nullptr;
            return false;
        }
        page->ShowWindow(SW_SHOW);
        *outWindow = m_enclosing.GetSafeHwnd();
        *outControlId = id;
        return true;
    }
    // Shows or hides the enclosing window only. The page inside was made visible once at creation
    // and follows its parent.
    bool ShowSubWindow(CWnd*, bool show) override {
        if (m_enclosing.GetSafeHwnd())
            m_enclosing.ShowWindow(show ? SW_SHOW : SW_HIDE);
        return true;
    }
    // There is nothing to give back: the editor is made for its host, unlike the list, which
    // ReleaseSubWindow of the configuration returns to the main window.
    bool ReleaseSubWindow() override { return true; }
    bool ActivateSubWindow(bool active) override {
        if (m_page && ::IsWindow(m_page) && ExplorerServices().activateSubPage)
            ExplorerServices().activateSubPage(m_page, active);
        return true;
    }

private:
    std::string m_pageName;
    HWND m_page = nullptr;
    // Held by value, so the window handed to the host lives no longer than this provider. The
    // provider therefore has to stay alive as long as its host uses that window.
    CWndEnclosingCWnd m_enclosing;
};

// The template the title and fade hosts are made from: a plain child that clips its children.
void EnsureHostTemplate(int templateId) {
    // A template that can already be found wins, and a second host with the same id registers
    // nothing.
    if (win32::FindDialogTemplate(MAKEINTRESOURCEA(templateId)))
        return;
    win32::DialogTemplate host;
    host.style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The size in dialog units is only a start, as ShowSubWindowPage moves the host to the client
    // area of its enclosing window.
    host.cx = 100;
    host.cy = 100;
    win32::RegisterDialogTemplate(UINT(templateId), host);
}

// A client rectangle starts at 0,0, so the result can be passed directly to MoveWindow of a child
// that has to fill the window. A null window gives an empty rectangle.
RECT ClientRectOf(HWND window) {
    RECT r{};
    if (window)
        ::GetClientRect(window, &r);
    return r;
}

// The host's description places its windows again.
void ApplyHostLayout(CWnd* host) {
    // A host that is not a beauty dialog, or has no layout manager, keeps the places its windows
    // have.
    if (auto* dialog = dynamic_cast<CWOX_BeautyDialog*>(host))
        if (CWOXLayoutManager* layout = dialog->GetDesigner().GetLayoutManager())
            layout->ApplyLayout();
}

// The list borrowed by a host fills the host, then the host's layout rules place it (a host whose
// description has none leaves it filling the host).
void LayOutHost(CWnd* host, CWnd* list) {
    const RECT area = ClientRectOf(host->GetSafeHwnd());
    list->MoveWindow(&area, TRUE);
    ApplyHostLayout(host);
}

// The tree window that draws the list's lines (beside the list's own window).
CWnd* TreeWindowOf(CWOXExplorerWoxtlcFileList* list) {
    // Each step may come up empty: no list, no view, no control or a control without a window all
    // give null, so callers need a single test.
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    CWnd* tree = view ? view->GetControl() : nullptr;
    return tree && tree->GetSafeHwnd() ? tree : nullptr;
}

// IsChild follows the whole chain of parents, so a list nested several windows deep still counts.
// A window does not count as inside itself.
bool IsInside(HWND window, HWND ancestor) {
    return window && ancestor && ::IsChild(ancestor, window);
}

} // namespace

// Finds a control by its name in the main window's description. An unknown name, a control without
// a CWnd and one whose window does not exist all give null, so a non-null result can be used at
// once.
CWnd* explorerv3::MainWindowControl(CWOXExplorerMainWindow* main, const char* name) {
    WOXControlDescription info;
    if (!main || main->GetDesigner().GetControlInfo(name, &info) == -1)
        return nullptr;
    return info.pControl && info.pControl->GetSafeHwnd() ? info.pControl : nullptr;
}

// The list and its tree have to be switched together, because hiding the list's own window alone
// would leave the tree with the drawn lines on the screen.
void explorerv3::ShowFileListWindows(CWOXExplorerWoxtlcFileList* list, bool show) {
    if (!list || !list->GetSafeHwnd())
        return;
    list->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (CWnd* tree = TreeWindowOf(list))
        tree->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Prepares the lasting part of a sub-window: a hidden enclosing window and, where the kind asks
// for it, a scroll view inside. The page is made later, at each showing. If the kind has no page
// or the window cannot be made, the record comes back without an enclosing window, and
// ShowSubWindowPage then does nothing for it.
SubWindowRecord CExplorerConfigZezaHRTQ::MakeSubWindowRecord(const std::string& name) {
    SubWindowRecord record;
    const explorerv3::SubWindowKind kind = explorerv3::SubWindowKindOf(name);
    record.templateId = kind.templateId;
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (kind.page == SubWindowPageKind::kNone || !main || !main->GetSafeHwnd())
        return record;
    auto enclosing = std::make_shared<CWndEnclosingCWnd>();
    if (!enclosing->CreateEx(WS_EX_CONTROLPARENT, nullptr, "WOX CWnd Enclosing Wnd", WS_CHILD | WS_CLIPCHILDREN,
                             RECT{0, 0, 10, 10}, main, GetUnusedControlID(main), nullptr))
        return record;
    enclosing->ShowWindow(SW_HIDE);
    record.enclosingWindow = enclosing;
    // Set only once the enclosing window exists. MakeDisplayPath relies on this and takes the
    // record's key when the name is empty.
    record.dialogName = name;
    if (kind.scrolled) {
        auto view = std::make_shared<CWOX_ScrollView>(enclosing.get());
        ScrollViewDescription description;
        description.path = GetDescriptionFolder() + "WOX_ScrollView.ini";
        // A skin without the scroll view's description shows the page without one.
        if (view->GetSafeHwnd() && view->LoadDescription(&description)) {
            view->ShowWindow(SW_HIDE);
            record.scrollView = view;
        }
    }
    return record;
}

// Makes only the C++ object. Its window is created in ShowSubWindowPage, which tells the two
// possible classes apart by dynamic_cast, so a new page class needs a branch there too.
std::shared_ptr<CWnd> CExplorerConfigZezaHRTQ::CreateSubWindowPage(const std::string& name) {
    const explorerv3::SubWindowKind kind = explorerv3::SubWindowKindOf(name);
    switch (kind.page) {
    case SubWindowPageKind::kNone:
        return nullptr;
    case SubWindowPageKind::kTitleHost:
    case SubWindowPageKind::kFadeHost: {
        // The host lends the list to its placeholder; the editor beside it is the effect pages'.
        EnsureHostTemplate(kind.templateId);
        auto host = std::make_shared<UberDialog>(UINT(kind.templateId));
        const bool titles = kind.page == SubWindowPageKind::kTitleHost;
        auto editor = std::make_shared<CHostEditorProvider>(name);
        UberDialogSetup setup;
        // The host gets a bare pointer to this configuration and borrows the list through it, so
        // the configuration has to outlive the hosts it makes.
        setup.subWindowProviders[kHostListPlaceholder] = this;
        setup.subWindowProviders[titles ? "IDC_EASYFX_QUICK_TITLE" : "IDC_EASYFX_FADE_LENGTH"] = editor.get();
        // The provider map above holds only a bare pointer to the editor. The shared pointer
        // passed here is what can keep the editor alive after the local one ends with this block.
        host->SetSubWindows(&setup, titles ? "UberDialogTitles.ini" : "UberDialogFades.ini", {editor});
        host->SetSkinFolder(GetDescriptionFolder());
        return host;
    }
    case SubWindowPageKind::kEffectPage:
    case SubWindowPageKind::kPrevNextRow:
        return std::make_shared<CExplorerSubWindowPage>(name);
    }
    return nullptr;
}

// Takes away the page but keeps the enclosing window and the scroll view for the next showing.
// Both are told that their content is gone, since they would otherwise refer to a page that no
// longer exists. Calling it on a record without a page does no harm.
void CExplorerConfigZezaHRTQ::DropSubWindowPage(SubWindowRecord& record) {
    if (record.page) {
        if (record.page->GetSafeHwnd())
            record.page->DestroyWindow();
        record.page.reset();
    }
    if (record.scrollView && record.scrollView->GetSafeHwnd()) {
        record.scrollView->SetContent(nullptr);
        record.scrollView->ShowWindow(SW_HIDE);
    }
    if (record.enclosingWindow)
        record.enclosingWindow->SetEnclosedWindow(nullptr);
}

// Starts from a fresh page at each call: the old one is dropped, the new one is created as a child
// of the main window and then handed to the enclosing window, directly or through the scroll view.
void CExplorerConfigZezaHRTQ::ShowSubWindowPage(SubWindowRecord& record) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWndEnclosingCWnd* enclosing = record.enclosingWindow.get();
    if (!enclosing || !enclosing->GetSafeHwnd() || !main)
        return;
    DropSubWindowPage(record);
    record.page = CreateSubWindowPage(record.dialogName);
    if (!record.page)
        return;
    bool made = false;
    if (auto* host = dynamic_cast<UberDialog*>(record.page.get()))
        made = host->CreateModeless(UINT(record.templateId), main) != FALSE;
    else if (auto* page = dynamic_cast<CExplorerSubWindowPage*>(record.page.get()))
        made = page->CreatePage(main) != FALSE;
    // A page that got no window is forgotten, because the other methods take a non-null
    // record.page to mean that the sub-window has something to show.
    if (!made || !record.page->GetSafeHwnd()) {
        record.page.reset();
        return;
    }
    CWnd* content = record.page.get();
    // With a scroll view the nesting is enclosing window, scroll view, page, and content then
    // names the view, the window that fills the enclosing one.
    if (record.scrollView && record.scrollView->GetSafeHwnd()) {
        enclosing->SetEnclosedWindow(record.scrollView.get());
        record.scrollView->SetContent(record.page.get());
        content = record.scrollView.get();
    } else {
        enclosing->SetEnclosedWindow(record.page.get());
    }
    const RECT area = ClientRectOf(enclosing->GetSafeHwnd());
    content->MoveWindow(&area, FALSE);
    if (content != record.page.get())
        record.page->MoveWindow(&area, FALSE);
    enclosing->ShowWindow(SW_SHOW);
    content->ShowWindow(SW_SHOW);
    record.page->ShowWindow(SW_SHOW);
}

// Switches the tab between two states. A "cl::" location shows its named pages and hides the file
// list unless a host has borrowed it; any other location brings the list home, drops the pages and
// lays the main window out again.
void CExplorerConfigZezaHRTQ::ShowLocation(const std::string& location) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!main || !main->GetSafeHwnd())
        return;
    CWOXLayoutManager* layout = main->GetDesigner().GetLayoutManager();
    CWOXExplorerWoxtlcFileList* list = GetFileList(kSubWindowList);

    if (explorer::SchemeOf(location) == kSchemeSubWindows) {
        // A negative result means the location gives no usable set, and set 0 is taken instead.
        const int set = explorerv3::ParseLayoutSet(location);
        if (layout)
            layout->SelectLayoutSet(set < 0 ? 0 : set); // a set past the last leaves the current one
        // A std::set, so repeated names collapse and the comparison with m_shownSubWindows does
        // not depend on the order in which the location lists them.
        const std::set<std::string> wanted = explorerv3::ParseSubWindowNames(location);
        std::vector<std::string> toShow; // names with a record, in name order
        for (const std::string& name : wanted)
            if (m_subWindows.count(name))
                toShow.push_back(name);
        auto showing = [&](const std::string& name) {
            return std::find(toShow.begin(), toShow.end(), name) != toShow.end();
        };
        // When the same names are asked for again the live pages are kept, with whatever state
        // they hold. Only the placing and redrawing further down are repeated.
        if (wanted != m_shownSubWindows) {
            // Holds the candidates for hiding, which may also include names that stay. With A and
            // B shown and B and C wanted, it becomes A and B: C is made because it is not in here,
            // A is dropped, and B is left alone by both loops.
            std::set<std::string> toHide;
            for (const std::string& name : m_shownSubWindows)
                if (m_subWindows.count(name))
                    toHide.insert(name);
            if (!toShow.empty())
                for (auto& [name, record] : m_subWindows)
                    if (record.page)
                        toHide.insert(name);
            // Remembers the pages made in this pass, so that their hosts can take the list after
            // the old pages are gone. Dropping comes in between, and ShowSubWindow then sets the
            // list's parent whatever it was before.
            std::vector<std::string> madeNow;
            for (const std::string& name : toShow)
                if (!toHide.count(name)) {
                    ShowSubWindowPage(m_subWindows[name]);
                    madeNow.push_back(name);
                }
            for (const std::string& name : toHide)
                if (!showing(name)) {
                    SubWindowRecord& record = m_subWindows[name];
                    DropSubWindowPage(record);
                    if (record.enclosingWindow && record.enclosingWindow->GetSafeHwnd())
                        record.enclosingWindow->ShowWindow(SW_HIDE);
                }
            // A host made now takes the list at once.
            for (const std::string& name : madeNow)
                if (auto* host = dynamic_cast<UberDialog*>(m_subWindows[name].page.get()))
                    ShowSubWindow(host, true);
            // Stored before SetSubWindowsActive and PlaceSubWindows, which both work from this
            // set. It holds the wanted names as given, including those without a record, so its
            // readers look each name up first.
            m_shownSubWindows = wanted;
            if (!toShow.empty()) {
                SetSubWindowsActive(true);
                // The list may be visible only if it now sits inside one of the shown pages. Still
                // in the main window, it would lie among the effect pages.
                bool listLent = false;
                for (const std::string& name : toShow)
                    if (const SubWindowRecord& record = m_subWindows[name]; record.page && list)
                        listLent = listLent || IsInside(list->GetSafeHwnd(), record.page->GetSafeHwnd());
                explorerv3::ShowFileListWindows(list, listLent);
                m_folderTreeShown = false;
                if (ExplorerPageState* state = GetPageState())
                    state->pageFlag = false;
                ShowLeftColumn();
                ShowBrowseControls(false);
                ::InvalidateRect(main->GetSafeHwnd(), nullptr, TRUE);
            }
        }
        // Names without a sub-window show nothing: the list stays hidden as well.
        if (toShow.empty())
            explorerv3::ShowFileListWindows(list, false);
        // Runs even when the names are unchanged, so the enclosing windows are fitted to the
        // client area again after the layout set was selected above.
        RECT client = ClientRectOf(main->GetSafeHwnd());
        PlaceSubWindows(SIZE{client.right - client.left, client.bottom - client.top});
        for (const std::string& name : toShow)
            if (const SubWindowRecord& record = m_subWindows[name]; record.page && record.page->GetSafeHwnd())
                ::RedrawWindow(record.page->GetSafeHwnd(), nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return;
    }

    // The list must leave its host before the pages are dropped below: Windows destroys child
    // windows together with their parent, and the list would go with the host.
    if (list && list->GetSafeHwnd() && ::GetParent(list->GetSafeHwnd()) != main->GetSafeHwnd())
        list->SetListboxParent(main);
    if (layout) {
        layout->SelectLayoutSet(0);
        layout->ApplyLayout();
    }
    explorerv3::ShowFileListWindows(list, true);
    ShowBrowseControls(IsFileListPage()); // a tab whose bar goes without them keeps them hidden
    // Needs the old set of names, so it is cleared only afterwards.
    for (const std::string& name : m_shownSubWindows)
        if (auto it = m_subWindows.find(name); it != m_subWindows.end() && it->second.page)
            DropSubWindowPage(it->second);
    m_shownSubWindows.clear();
    // Goes through all records and not just the shown ones, so no enclosing window stays visible
    // over the file list.
    for (auto& [name, record] : m_subWindows)
        if (record.enclosingWindow && record.enclosingWindow->GetSafeHwnd())
            record.enclosingWindow->ShowWindow(SW_HIDE);
    RECT client = ClientRectOf(main->GetSafeHwnd());
    OnMainWindowSize(main, SIZE{client.right - client.left, client.bottom - client.top});
}

// Keeps the left and top edges the layout gave each shown enclosing window and stretches it to the
// size passed in. An empty size, as from a minimized window, is ignored so that the windows are
// not collapsed.
void CExplorerConfigZezaHRTQ::PlaceSubWindows(SIZE size) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!main || !main->GetSafeHwnd() || size.cx <= 0 || size.cy <= 0)
        return;
    // The pages reach the right and bottom edges, four pixels in; the previous/next row keeps its
    // height at the bottom and the page above it ends where the row begins.
    const bool row = m_shownSubWindows.count("IDC_DIALOG_PREV_NEXT") &&
                     m_subWindows.count("IDC_DIALOG_PREV_NEXT") &&
                     m_subWindows["IDC_DIALOG_PREV_NEXT"].page;
    for (auto& [name, record] : m_subWindows) {
        CWndEnclosingCWnd* enclosing = record.enclosingWindow.get();
        if (!enclosing || !enclosing->GetSafeHwnd() || !m_shownSubWindows.count(name))
            continue;
        // The window rectangle comes in screen coordinates, while MoveWindow on a child expects
        // those of its parent's client area. Mapping two points converts both corners.
        RECT r{};
        ::GetWindowRect(enclosing->GetSafeHwnd(), &r);
        ::MapWindowPoints(nullptr, main->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        // The width stays at least one pixel even if the main window is narrower than the left
        // edge of the sub-window.
        const int right = std::max<int>(r.left + 1, size.cx - 4);
        // With a client height of 600 the bottom is 596. The previous/next row then runs from 556
        // to 596, and a page above it ends at 596 - 42 = 554, which leaves a gap of two pixels.
        int top = r.top, bottom = size.cy - 4;
        if (name == "IDC_DIALOG_PREV_NEXT")
            top = bottom - kPrevNextHeight;
        else if (row)
            bottom -= kPrevNextHeight + 2;
        enclosing->MoveWindow(r.left, top, right - r.left, std::max(1, bottom - top), TRUE);
        // The scroll view counts as the content only while it has a page. A record without a page
        // gives null here, and just its enclosing window is moved.
        CWnd* content = record.scrollView && record.scrollView->GetSafeHwnd() && record.page
                            ? static_cast<CWnd*>(record.scrollView.get())
                            : record.page.get();
        if (content && content->GetSafeHwnd()) {
            const RECT area = ClientRectOf(enclosing->GetSafeHwnd());
            content->MoveWindow(&area, TRUE);
            // The page inside the scroll view is not resized here; the bars are brought up to date
            // with the new visible area instead.
            if (content == record.scrollView.get())
                record.scrollView->UpdateScrollBars(true);
        }
        // A host places the list it borrowed by its own description, beside its editor.
        if (auto* host = dynamic_cast<UberDialog*>(record.page.get()))
            if (CWOXExplorerWoxtlcFileList* list = GetFileList(kSubWindowList);
                list && ::GetParent(list->GetSafeHwnd()) == host->GetSafeHwnd())
                LayOutHost(host, list);
    }
}

// Tells the live pages of the shown names whether they are active: a host passes it on to its
// sub-windows, a plain page goes through the page service. For a record without a page both casts
// give null and nothing is called.
void CExplorerConfigZezaHRTQ::SetSubWindowsActive(bool active) {
    for (const std::string& name : m_shownSubWindows) {
        auto it = m_subWindows.find(name);
        if (it == m_subWindows.end())
            continue;
        if (auto* host = dynamic_cast<UberDialog*>(it->second.page.get()))
            host->ActivateSubWindows(active);
        else if (auto* page = dynamic_cast<CExplorerSubWindowPage*>(it->second.page.get());
                 page && page->GetContent() && ExplorerServices().activateSubPage)
            ExplorerServices().activateSubPage(page->GetContent(), active);
    }
}

// Reports only the names that have a live page, in name order. Names the location asked for but
// that have no record or no page are left out.
std::vector<std::string> CExplorerConfigZezaHRTQ::ShownSubPages() const {
    std::vector<std::string> shown;
    for (const std::string& name : m_shownSubWindows)
        if (auto it = m_subWindows.find(name); it != m_subWindows.end() && it->second.page)
            shown.push_back(name);
    return shown;
}

void CExplorerConfigZezaHRTQ::ShowBrowseControls(bool show) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!main)
        return;
    for (const char* name : {"IDC_BTN_EXPBROWSEUP", "IDC_CBB_EXPDRIVE", "IDC_CBB_EXPOPTIONS", "IDC_CBB_EXPPATH",
                             "IDC_BTN_EXPDIRECTORIES"}) {
        WOXControlDescription control;
        if (main->GetDesigner().GetControlInfo(name, &control) == -1)
            continue;
        // A control may be known by its bare window handle only, so this accepts both forms,
        // unlike MainWindowControl, which needs a CWnd.
        HWND window = control.pControl ? control.pControl->GetSafeHwnd() : control.hWnd;
        if (window)
            ::ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    }
}

// Works from the inside out, page, scroll view, enclosing window, so that each is destroyed by its
// own object before its parent goes. Clearing the map then releases the objects.
void CExplorerConfigZezaHRTQ::DestroySubWindows() {
    for (auto& [name, record] : m_subWindows) {
        DropSubWindowPage(record);
        if (record.scrollView && record.scrollView->GetSafeHwnd())
            record.scrollView->DestroyWindow();
        if (record.enclosingWindow && record.enclosingWindow->GetSafeHwnd())
            record.enclosingWindow->DestroyWindow();
    }
    m_subWindows.clear();
    m_shownSubWindows.clear();
}

BOOL CExplorerConfigZezaHRTQ::MakeDisplayPath(std::string* path) {
    if (!path || explorer::SchemeOf(*path) != kSchemeSubWindows)
        return CExplorerConfigZeza::MakeDisplayPath(path);
    // The four characters cut off are the "cl::" prefix, whose presence was tested above. What
    // remains must equal a single record name, so a location that carries more than one name gives
    // FALSE and leaves the path as it was.
    const auto it = m_subWindows.find(path->substr(4));
    if (it == m_subWindows.end())
        return FALSE;
    *path = it->second.dialogName.empty() ? it->first : it->second.dialogName;
    return TRUE;
}

// Replaces a location by the folder it carries for the list. FALSE means there is no such folder,
// and the output is then untouched.
BOOL CExplorerConfigZezaHRTQ::PrepareFillLocation(const std::string& location, std::string* rewritten) {
    const std::string inner = explorerv3::SubWindowInnerLocation(location);
    if (inner.empty() || !rewritten)
        return FALSE;
    *rewritten = inner;
    return TRUE;
}

// The base fills the list with the inner folder, while this class keeps the whole location as the
// current one, so that the pages around the list can be restored from it.
BOOL CExplorerConfigZezaHRTQ::NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) {
    const std::string inner = explorerv3::SubWindowInnerLocation(path);
    SetCurrentLocation(path); // the base's announcement of the inner folder finds its host shown
    const BOOL result = CExplorerConfigZeza::NavigateFileList(inner.empty() ? path : inner, list);
    // Set a second time, since the base call was given the inner folder and the current location
    // has to be the whole path again, whatever that call left there.
    SetCurrentLocation(path);
    ShowLocation(path);
    // A list hidden behind effect pages must not take the keyboard focus.
    if (list && list->GetSafeHwnd() && list->IsWindowVisible())
        if (CWnd* tree = TreeWindowOf(list); tree && ::GetFocus() != tree->GetSafeHwnd())
            tree->SetFocus();
    return result;
}

void CExplorerConfigZezaHRTQ::OnPathChanged(CWOX_Sender* sender, const std::string& path) {
    const std::string inner = explorerv3::SubWindowInnerLocation(path);
    CExplorerConfigZeza::OnPathChanged(sender, inner.empty() ? path : inner);
    // The page of this tab that shows the place (as its whole location or as the folder its host
    // lists) decides what is shown; another tab's pages and a mere part of a location do not.
    const std::string place = inner.empty() ? path : inner;
    // The folder the host shown now lists keeps that host.
    if (IsShownHostFolder(place)) {
        // The stored location is shown instead of the plain folder. Passing the folder would take
        // the other branch of ShowLocation, which sends the list home and drops the host.
        ShowLocation(GetCurrentLocation());
        return;
    }
    // The first page in button order that matches decides. Pages without a location are passed
    // over, and an empty place can match only by the whole path.
    for (const std::string& button : explorerv3::TabPageButtons(GetViewId())) {
        auto page = Pages().find(button);
        if (page == Pages().end() || page->second.location.empty())
            continue;
        const std::string& location = page->second.location;
        if (location == path || (!place.empty() && explorerv3::SubWindowInnerLocation(location) == place)) {
            SetCurrentLocation(path);
            ShowLocation(location);
            return;
        }
    }
    // No page of this tab claims the place, so the path is shown for what it is.
    SetCurrentLocation(path);
    ShowLocation(path);
}

// True only when the current location is a composed one whose inner folder is the given place. If
// place is the current location itself, the ordinary handling in OnPathChanged goes on.
bool CExplorerConfigZezaHRTQ::IsShownHostFolder(const std::string& place) const {
    const std::string& current = GetCurrentLocation();
    return !place.empty() && place != current && explorerv3::SubWindowInnerLocation(current) == place;
}

// Creates nothing: it hands the existing list, with its own control id, to the host that asks for
// the placeholder. Both outputs are optional, and they are filled before the list changes its
// parent.
bool CExplorerConfigZezaHRTQ::CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outControlId) {
    CWOXExplorerWoxtlcFileList* list = GetFileList(kSubWindowList);
    if (!list || !list->GetSafeHwnd() || !host || !host->GetSafeHwnd())
        return false;
    if (outWindow)
        *outWindow = list->GetSafeHwnd();
    if (outControlId)
        *outControlId = UINT(::GetDlgCtrlID(list->GetSafeHwnd()));
    list->SetListboxParent(host);
    explorerv3::ShowFileListWindows(list, true);
    return true;
}

// Moves the list into the host, or back to the main window when show is false. The list is left
// visible in both cases, in contrast to ReleaseSubWindow, which hides it.
bool CExplorerConfigZezaHRTQ::ShowSubWindow(CWnd* host, bool show) {
    CWOXExplorerWoxtlcFileList* list = GetFileList(kSubWindowList);
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!host || !host->GetSafeHwnd() || !list || !list->GetSafeHwnd() || !main)
        return false;
    list->SetListboxParent(show ? host : static_cast<CWnd*>(main));
    if (show)
        LayOutHost(host, list);
    else
        ApplyHostLayout(host);
    explorerv3::ShowFileListWindows(list, true);
    return true;
}

// Returns the list to the main window so that it does not go down with the host. It stays hidden
// until a folder is shown or another host borrows it.
bool CExplorerConfigZezaHRTQ::ReleaseSubWindow() {
    CWOXExplorerWoxtlcFileList* list = GetFileList(kSubWindowList);
    CWOXExplorerMainWindow* main = GetMainWindow();
    if (!list || !list->GetSafeHwnd() || !main)
        return false;
    list->SetListboxParent(main);
    explorerv3::ShowFileListWindows(list, false);
    return true;
}

// ---- the view buttons ----

namespace {

// Shares its index with kViewCommands and with the modes counted from kViewList, so the entries of
// both arrays must keep the same order.
constexpr const char* kViewButtons[] = {"IDC_BTN_EXPLIST_VIEW", "IDC_BTN_EXPDETAIL_VIEW", "IDC_BTN_EXPTHUMBNAIL_VIEW"};
constexpr UINT kViewCommands[] = {33288, 33286, 33285};
constexpr UINT kDiscMediaCommand = 36843;

} // namespace

// Shows the button of the current view mode and hides the other two. Passing -1 means that the
// active list is asked for its mode; without a list all three are hidden.
void CExplorerConfigZezaHRTQ::UpdateViewButtons(int mode) {
    CWOXExplorerMainWindow* main = GetMainWindow();
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!main)
        return;
    if (mode == -1 && list)
        mode = list->GetViewMode();
    // A mode outside the known range would leave the bar without a view button, so the list view
    // is commanded and its button shown.
    if (list && (mode < kViewList || mode > kViewPictures)) {
        DispatchCommand(kViewCommands[0]);
        mode = kViewList;
    }
    for (int i = 0; i < 3; ++i)
        if (CWOX_UniButton* button = explorerv3::MainWindowControlOf<CWOX_UniButton>(main, kViewButtons[i]))
            button->ShowWindow(list && mode == kViewList + i ? SW_SHOW : SW_HIDE);
}

void CExplorerConfigZezaHRTQ::OnFileListViewChanging(CWOXExplorerWoxtlcFileList* list, int mode) {
    CExplorerConfigZeza::OnFileListViewChanging(list, mode);
    // A tab can have other lists, and a change in one of those must not alter the buttons. The
    // mode is passed on because the change is only being announced.
    if (list == GetActiveFileList())
        UpdateViewButtons(mode);
}

bool CExplorerConfigZezaHRTQ::PrepareViewMenu(HMENU popup) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    std::string place = list ? list->GetCurrentLocation() : std::string();
    // A scheme prefix takes four characters, and the disc test below needs the bare place.
    if (explorer::SchemeOf(place) != kSchemeNone)
        place = place.substr(4);
    // Without a list the place is empty as well, so this test also guards the use of the list
    // below.
    if (!popup || place.empty())
        return false;
    const int mode = list->GetViewMode();
    for (int i = 0; i < 3; ++i)
        ::CheckMenuItem(popup, kViewCommands[i], MF_BYCOMMAND | (mode == kViewList + i ? MF_CHECKED : MF_UNCHECKED));
    if (!IsDiscLocation(place, FALSE))
        ::DeleteMenu(popup, kDiscMediaCommand, MF_BYCOMMAND);
    return true;
}

void CExplorerConfigZezaHRTQ::ShowViewMenu() {
    CWOXExplorerMainWindow* main = GetMainWindow();
    HMENU menu = main ? ::LoadMenuA(nullptr, MAKEINTRESOURCEA(8855)) : nullptr;
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (popup && PrepareViewMenu(popup)) {
        POINT at{};
        ::GetCursorPos(&at);
        // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, so
        // the command can go through DispatchCommand.
        const UINT command = UINT(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x + 10,
                                                   at.y, 0, main->GetSafeHwnd(), nullptr));
        if (command)
            DispatchCommand(command);
    }
    // Destroying the loaded menu also destroys its submenu, so popup needs no call of its own.
    // This runs even when the menu was never shown.
    if (menu)
        ::DestroyMenu(menu);
}

// Sorts the release by the button it came from: page buttons first, then the directories button,
// then the view buttons. Those are finished here, and only other senders reach the base class.
void CExplorerConfigZezaHRTQ::OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) {
    auto* button = dynamic_cast<CWOX_UniButton*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()));
    if (CWOX_ToolBar* bar = GetPageWindow(); button && bar && !bar->GetDesigner().GetNameOfControl(button).empty()) {
        MarkActiveButton();
        return;
    }
    const std::string name = button ? ControlNameOf(button) : std::string();
    if (name == "IDC_BTN_EXPDIRECTORIES") {
        // Releasing the mouse away from the button cancels the click, but the event still counts
        // as handled.
        if (button->IsOnButton(point))
            ToggleFolderTree();
        return;
    }
    for (const char* view : kViewButtons)
        if (name == view) {
            if (button->IsOnButton(point))
                ShowViewMenu();
            return;
        }
    CExplorerConfigZeza::OnLButtonUp(sender, flags, point);
}
