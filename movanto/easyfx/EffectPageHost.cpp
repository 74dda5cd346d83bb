// The effect page host.
#include "easyfx/EffectPageHost.h"

#include "easyfx/ZezaFx_3DDistSubPage.h"
#include "easyfx/ZezaFx_ColorPages.h"
#include "easyfx/ZezaFx_Decorate.h"
#include "easyfx/ZezaFx_Lines.h"
#include "easyfx/ZezaFx_Move.h"
#include "easyfx/ZezaFx_Optimize.h"
#include "easyfx/ZezaFx_Playspeed.h"
#include "easyfx/ZezaFx_QuickTitle.h"
#include "easyfx/ZezaFx_RotSubPage.h"
#include "easyfx/ZezaFx_SizePosSubPage.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The program's effect pages come from one table of these entries, keyed by layout name.
// CreatePage looks a name up, runs make and builds the window from templateId; ShowPage then uses
// line to decide which windows may stay visible together. The host owns the pages, while the pages
// register themselves with it as view watchers and learn through it when they become active or
// inactive.
struct PageKind {
    const char* name;
    UINT templateId;
    std::function<CNonModalObjectDialog*()> make;
    bool line = false; // shown beside the pages, not in place of them
};

// Built once on first use. The order here is also the order LayoutNames reports. The decorate
// entries share one template but have different names and constructor arguments, so each name gets
// a page object of its own.
const std::vector<PageKind>& Kinds() {
    static const std::vector<PageKind> kinds = {
        {"IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE", IDD_EASYFX_OPTIMIZE, [] { return new CZezaFx_OptimizeSubPage; }},
        {"IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE", IDD_EASYFX_BRIGHTNESS,
         [] { return new CZezaFxBrightnessPage; }},
        {"IDC_DIALOG_SM_SHARPEN_SUB_PAGE", IDD_EASYFX_SHARPEN, [] { return new CZezaFxSharpenPage; }},
        {"IDC_DIALOG_SM_DISTORTION_SUB_PAGE", IDD_EASYFX_DISTORTION,
         [] { return new CZezaFxDistortionPage; }},
        {"IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE", IDD_EASYFX_ARTFILTERS,
         [] { return new CZezaFxArtFiltersPage; }},
        {"IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE", IDD_EASYFX_PLAYSPEED, [] { return new CZezaFxPlayspeedPage; }},
        {"IDC_DIALOG_SM_MOVE_SUB_PAGE", IDD_EASYFX_MOVE, [] { return new CZezaFx_MoveSubPage; }},
        {"IDC_DIALOG_SM_ROTATE_SUB_PAGE", IDD_EASYFX_ROTATE, [] { return new CZezaFx_RotSubPage; }},
        {"IDC_DIALOG_SM_SIZEPOS_SUB_PAGE", IDD_EASYFX_SIZEPOS, [] { return new CZezaFx_SizePosSubPage; }},
        {"IDC_DIALOG_SM_3DDIST_SUB_PAGE", IDD_EASYFX_3DDIST, [] { return new CZezaFx3dDistPage; }},
        {"IDC_DIALOG_SM_COLOR_SUB_PAGE", IDD_EASYFX_COLOR, [] { return new CZezaFxColorPage; }},
        {"IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE", IDD_EASYFX_CHROMAKEY, [] { return new CZezaFxChromakeyPage; }},
        {"IDC_DIALOG_SM_DECORATE_SUB_PAGE", IDD_EASYFX_DECORATE, [] { return new CZezaFx_DecorateSubPage; }},
        {"IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(0); }},
        {"IDC_DIALOG_SM_DECORATE_DEK_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(1); }},
        {"IDC_DIALOG_SM_DECORATE_COM_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(2); }},
        {"IDC_DIALOG_SM_DECORATE_POI_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(3); }},
        {"IDC_DIALOG_SM_DECORATE_TEX_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(4); }},
        {"IDC_DIALOG_SM_DECORATE_BOR_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(5); }},
        {"IDC_DIALOG_SM_DECORATE_FUL_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(6); }},
        {"IDC_DIALOG_SM_DECORATE_MIX_SUB_PAGE", IDD_EASYFX_DECORATE,
         [] { return new CZezaFx_DecorateSubPage(7); }},
        {"IDC_DIALOG_SM_VPM", IDD_EASYFX_VPM, [] { return new CZezaFxVideoPluginManagerDummy; }},
        {"IDC_DIALOG_PREV_NEXT", IDD_EASYFX_PREVNEXT_ROW, [] { return new CZezaFx_PrevNextRow; }, true},
        {"IDC_DIALOG_FADES", IDD_EASYFX_FADES_LINE, [] { return new CZezaFx_LengthEditDialog; }, true},
        {"IDC_DIALOG_TITLES", IDD_EASYFX_QUICK_TITLE, [] { return new CZezaFx_QuickTitleDialog; }, true},
    };
    return kinds;
}

// An unknown name counts as an ordinary page, not as a line.
bool IsLine(const std::string& name) {
    for (const PageKind& k : Kinds())
        if (name == k.name)
            return k.line;
    return false;
}

} // namespace

namespace {
CEffectPageHost* g_programHost = nullptr; // GUI thread only
}

// Made on demand, so a call after Destroy creates a fresh host.
CEffectPageHost& CEffectPageHost::Get() {
    if (!g_programHost)
        g_programHost = new CEffectPageHost;
    return *g_programHost;
}

// The pointer is cleared before the destructor runs, and a second call deletes null, which does
// nothing.
void CEffectPageHost::Destroy() {
    delete std::exchange(g_programHost, nullptr);
}

// The first host becomes the explorer layout; a further host leaves the registered one in place.
CEffectPageHost::CEffectPageHost() {
    if (!GetExplorerLayout())
        SetExplorerLayout(this);
}

// The pages go first, while the watcher list they unregister from still exists. The layout pointer
// is cleared only if it is this host, so another registered layout survives.
CEffectPageHost::~CEffectPageHost() {
    DestroyAll();
    if (GetExplorerLayout() == this)
        SetExplorerLayout(nullptr);
}

const std::vector<std::string>& CEffectPageHost::LayoutNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const PageKind& k : Kinds())
            n.emplace_back(k.name);
        return n;
    }();
    return names;
}

// A null name finds nothing. The result may be a page whose window is already gone, which is why
// callers test GetSafeHwnd.
CNonModalObjectDialog* CEffectPageHost::FindPage(const char* layoutName) const {
    for (const Entry& e : m_pages)
        if (layoutName && e.name == layoutName)
            return e.page.get();
    return nullptr;
}

// An existing page with a live window is returned as it stands, and parent is then ignored: the
// page stays in the window it was first made in.
CNonModalObjectDialog* CEffectPageHost::CreatePage(const char* layoutName, CWnd* parent) {
    if (CNonModalObjectDialog* page = FindPage(layoutName)) {
        if (page->GetSafeHwnd())
            return page;
        // Its window went with the window it stood in: it is made again.
        std::erase_if(m_pages, [&](const Entry& e) { return e.page.get() == page; });
    }
    // The templates must be registered before CreateModeless uses templateId.
    RegisterEasyFxTemplates();
    for (const PageKind& k : Kinds()) {
        if (!layoutName || std::string(k.name) != layoutName)
            continue;
        // The unique_ptr deletes the page object again if its window can't be made.
        std::unique_ptr<CNonModalObjectDialog> page(k.make());
        if (!page->CreateModeless(k.templateId, parent))
            return nullptr;
        page->SetCreationOption();
        // Stored only after the window exists, so a failed creation leaves no entry behind. The
        // returned pointer stays valid when the vector grows, because the entries own the pages
        // through pointers.
        m_pages.push_back({k.name, std::move(page)});
        return m_pages.back().page.get();
    }
    return nullptr;
}

// Showing an ordinary page hides the other ordinary pages and leaves the lines alone; showing a
// line hides nothing. With page A and the previous/next row visible, showing page B hides A and
// keeps the row.
CNonModalObjectDialog* CEffectPageHost::ShowPage(const char* layoutName, CWnd* parent) {
    CNonModalObjectDialog* shown = CreatePage(layoutName, parent);
    // The test on shown comes first, so a null name, for which CreatePage gives null, doesn't
    // reach the string conversion in IsLine.
    const bool line = shown && IsLine(layoutName);
    for (Entry& e : m_pages) {
        if (e.page.get() == shown || !e.page->GetSafeHwnd() || line || IsLine(e.name))
            continue;
        // The old pages are deactivated before the new one is activated below, so they have let go
        // of their object and listeners by then.
        e.page->ShowWindow(SW_HIDE);
        e.page->OnExplorerLayoutShown(false);
    }
    if (shown && shown->GetSafeHwnd()) {
        shown->ShowWindow(SW_SHOW);
        shown->OnExplorerLayoutShown(true);
    }
    return shown;
}

CNonModalObjectDialog* CEffectPageHost::ShowFloating(const char* layoutName) {
    // The window is made 350 high: 280 for the page, 40 for the row under it and 30 more.
    constexpr int kWidth = 480, kPageHeight = 280, kRowHeight = 40;
    if (!m_floating.GetSafeHwnd()) {
        CWnd* owner = AfxGetMainWnd();
        if (!m_floating.CreateEx(WS_EX_TOOLWINDOW, nullptr, "Effets", WS_POPUP | WS_CAPTION | WS_SYSMENU, 80,
                                 80, kWidth, kPageHeight + kRowHeight + 30, owner ? owner->GetSafeHwnd() : nullptr,
                                 nullptr))
            return nullptr;
    }
    // Creating the page ahead of ShowWindow means that a failure doesn't bring up an empty window.
    // ShowPage below then finds this same page.
    if (!CreatePage(layoutName, &m_floating))
        return nullptr;
    // The window shows first: a page binds its object only while it can be seen.
    m_floating.ShowWindow(SW_SHOW);
    CNonModalObjectDialog* page = ShowPage(layoutName, &m_floating);
    // The previous/next row under the page, as on the main screen.
    if (CNonModalObjectDialog* row = ShowPage("IDC_DIALOG_PREV_NEXT", &m_floating))
        row->SetWindowPos(nullptr, 0, kPageHeight, kWidth, kRowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return page;
}

std::vector<CNonModalObjectDialog*> CEffectPageHost::Pages() const {
    std::vector<CNonModalObjectDialog*> pages;
    for (const Entry& e : m_pages)
        pages.push_back(e.page.get());
    return pages;
}

// Windows are destroyed while their page objects and the watcher list are still alive, since each
// page's OnDestroy calls back into RemoveViewWatcher. The floating window goes last because it may
// be the parent of pages.
void CEffectPageHost::DestroyAll() {
    for (Entry& e : m_pages)
        if (e.page->GetSafeHwnd())
            e.page->DestroyWindow();
    m_pages.clear();
    m_watchers.clear();
    if (m_floating.GetSafeHwnd())
        m_floating.DestroyWindow();
}

void CEffectPageHost::SetView(int view) {
    m_view = view;
    // Iterates over a copy, as a watcher may add or remove watchers while it reacts. The search in
    // the live list skips those that were removed in the meantime.
    const std::vector<CNonModalObjectDialog*> watchers = m_watchers;
    for (CNonModalObjectDialog* w : watchers)
        if (std::find(m_watchers.begin(), m_watchers.end(), w) != m_watchers.end())
            w->OnExplorerViewChanged(view);
}

// The order matters: SetView makes pages compare the new view with their own view id, so the shown
// pages must have taken it before.
void CEffectPageHost::AnnounceShownView(int view) {
    for (CNonModalObjectDialog* w : m_watchers)
        w->TakeViewIfShown(view);
    SetView(view);
}

// Adding a watcher twice has no effect, so a single removal is enough.
void CEffectPageHost::AddViewWatcher(CNonModalObjectDialog* dialog) {
    if (std::find(m_watchers.begin(), m_watchers.end(), dialog) == m_watchers.end())
        m_watchers.push_back(dialog);
}

void CEffectPageHost::RemoveViewWatcher(CNonModalObjectDialog* dialog) {
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), dialog), m_watchers.end());
}

// Does nothing if no layout is set or the layout is not a CEffectPageHost. Pages returns a
// separate vector, so the loop doesn't depend on m_pages staying unchanged.
void RebindAllEffectPages(bool toSelection) {
    auto* host = dynamic_cast<CEffectPageHost*>(GetExplorerLayout());
    if (!host)
        return;
    for (CNonModalObjectDialog* page : host->Pages())
        page->RequestRebind(toSelection);
}
