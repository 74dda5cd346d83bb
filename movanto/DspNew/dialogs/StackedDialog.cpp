/*
 * Keeps a list of child dialogs at one spot of a parent dialog and shows one at a time, chosen by
 * id or by stepping through the list. Adding a page records an entry, creates its window at the
 * placeholder and leaves activation to the show methods. These all go through ShowPage, which
 * hides the active page before showing another. Every step reads the entries' active flags, so no
 * separate current index has to be kept in line.
 */
#include "DspNew/dialogs/StackedDialog.h"

TStackedPageBeauty::TStackedPageBeauty(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_templateId(templateId) {}

BEGIN_MESSAGE_MAP(TStackedDialogBeauty, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TStackedDialogBeauty::TStackedDialogBeauty(UINT placeholderId, UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_placeholderId(placeholderId) {}

// The page windows went with the dialog's window; what is left are the records.
TStackedDialogBeauty::~TStackedDialogBeauty() {
    for (auto& e : m_pages)
        if (e->page && e->page->GetSafeHwnd())
            e->page->Detach();
}

BOOL TStackedDialogBeauty::OnInitDialog() {
    const BOOL r = CDialog::OnInitDialog();
    // Lets the dialog manager step into this window's children when Tab moves the focus.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    return r;
}

void TStackedDialogBeauty::OnDestroy() {
    // WM_DESTROY reaches the parent before its children are destroyed, so the pages still have
    // their windows while their closing hooks run.
    DestroyAllPages();
    CDialog::OnDestroy();
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::AddPage(UINT id) {
    auto e = std::make_unique<PageEntry>();
    e->id = id;
    PageEntry* entry = e.get();
    // The entry joins the list before its page exists, so it stays there, with created false, if
    // either step below fails.
    m_pages.push_back(std::move(e));
    TStackedPageBeauty* page = CreatePage(id);
    if (!page)
        return entry;
    entry->page.reset(page);
    if (!page->Create(id, this))
        return entry;
    CWnd* placeholder = GetDlgItem(static_cast<int>(m_placeholderId));
    if (placeholder) {
        CRect r;
        placeholder->GetWindowRect(&r);
        // A child is positioned in its parent's client coordinates: with the client origin at
        // screen (280, 150), a placeholder at (300, 200) puts the page at (20, 50). Only the
        // corner is used; SWP_NOSIZE keeps the page's own size.
        ScreenToClient(&r);
        page->SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    page->EnableWindow(TRUE);
    page->OnPageCreated();
    entry->created = true;
    return entry;
}

// The entry pointer is invalid afterwards. Removing the active page leaves none active, and
// OnPageChanged is not called.
void TStackedDialogBeauty::RemovePage(PageEntry* entry) {
    DestroyPageWindow(entry);
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
        if (it->get() == entry) {
            m_pages.erase(it);
            return;
        }
}

void TStackedDialogBeauty::DestroyPageWindow(PageEntry* e) {
    if (!e || !e->created)
        return;
    // Cleared before the hooks run, so a repeated call for this entry returns at once.
    e->created = false;
    e->active = false;
    if (e->page) {
        e->page->OnDeactivatePage();
        e->page->OnPageDestroying();
        if (e->page->GetSafeHwnd())
            e->page->DestroyWindow();
        e->page.reset();
    }
}

void TStackedDialogBeauty::DestroyAllPages() {
    for (auto& e : m_pages)
        DestroyPageWindow(e.get());
    m_pages.clear();
}

void TStackedDialogBeauty::Show(PageEntry* e) {
    if (e->page && e->page->GetSafeHwnd()) {
        e->page->ShowWindow(SW_SHOW);
        e->page->Invalidate(TRUE);
        e->page->UpdateWindow();
    }
    if (e->page)
        e->page->OnActivatePage();
    // Set only after OnActivatePage, so GetActivePage doesn't yet return this entry inside that
    // hook, but does in OnPageChanged.
    e->active = true;
    OnPageChanged(e->id, true);
}

void TStackedDialogBeauty::Hide(PageEntry* e) {
    if (e->page) {
        e->page->OnDeactivatePage();
        if (e->page->GetSafeHwnd())
            e->page->ShowWindow(SW_HIDE);
    }
    e->active = false;
    OnPageChanged(e->id, false);
}

// An unknown id still hides the active page and leaves none shown. The active page's own id hides
// and reshows it, with both notifications. Among duplicate ids the first entry wins.
void TStackedDialogBeauty::ShowPage(UINT id) {
    PageEntry *found = nullptr, *active = nullptr;
    for (auto& e : m_pages) {
        if (!found && e->id == id)
            found = e.get();
        if (!active && e->active)
            active = e.get();
    }
    if (active)
        Hide(active);
    if (found)
        Show(found);
}

void TStackedDialogBeauty::ShowFirstPage() {
    if (PageEntry* e = GetFirstPage())
        ShowPage(e->id);
}

void TStackedDialogBeauty::ShowNextPage() {
    if (PageEntry* e = GetNextPage())
        ShowPage(e->id);
}

void TStackedDialogBeauty::ShowPreviousPage() {
    if (PageEntry* e = GetPreviousPage())
        ShowPage(e->id);
}

void TStackedDialogBeauty::HideActivePage() {
    if (PageEntry* e = GetActivePage())
        Hide(e);
}

int TStackedDialogBeauty::IndexOfActive() const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->active)
            return static_cast<int>(i);
    return -1;
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::GetFirstPage() {
    return m_pages.empty() ? nullptr : m_pages.front().get();
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::GetLastPage() {
    return m_pages.empty() ? nullptr : m_pages.back().get();
}

// With no active page this gives the last one. At the end it gives null, so ShowNextPage changes
// nothing: of three pages, index 2 fails 3 < 3.
TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::GetNextPage() {
    const int i = IndexOfActive();
    if (i < 0)
        return GetLastPage();
    return i + 1 < GetPageCount() ? m_pages[static_cast<size_t>(i) + 1].get() : nullptr;
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::GetPreviousPage() {
    const int i = IndexOfActive();
    // Covers both no active page (-1) and the first page (0).
    if (i <= 0)
        return GetFirstPage();
    return m_pages[static_cast<size_t>(i) - 1].get();
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::GetActivePage() {
    const int i = IndexOfActive();
    return i < 0 ? nullptr : m_pages[static_cast<size_t>(i)].get();
}

TStackedDialogBeauty::PageEntry* TStackedDialogBeauty::FindPage(UINT id) {
    for (auto& e : m_pages)
        if (e->id == id)
            return e.get();
    return nullptr;
}

// Counts from 1; 0 means no page is active.
int TStackedDialogBeauty::GetActivePageNumber() const {
    return IndexOfActive() + 1;
}

// Puts the page behind the given window in the z-order, which is also the tab order among
// siblings. It makes the page visible without setting its active flag.
void TStackedDialogBeauty::PlacePageAfter(PageEntry* e, CWnd* window) {
    if (!e || !e->page || !e->page->GetSafeHwnd() || !window || !window->GetSafeHwnd())
        return;
    e->page->SetWindowPos(window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TStackedDialogBeauty::UpdatePageEntry(PageEntry* e, int hint) {
    if (e && e->page)
        e->page->UpdatePage(hint);
}
