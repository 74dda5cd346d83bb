/*
 * Runs a wizard whose pages are child dialogs inside a frame control. The wizard owns the page
 * objects: it makes them from the description, keeps those whose windows were created and deletes
 * them itself. Page changes made here go through SetActivePage, which asks for permission, hides
 * the pages, updates the buttons and then shows the new page. In the other direction, a page
 * passes the messages of its controls up the parent chain to the wizard, which can also find those
 * controls by id.
 */
#include "dialogs/WizardDlg.h"

#include "core/TextHelpers.h"

#include <algorithm>

namespace {

// The class library's private command-help message.
constexpr UINT kCommandHelpMessage = 0x0365;

// Messages outside this list, such as painting and sizing, stay with the page that received them.
bool IsRoutedToWizard(UINT message) {
    switch (message) {
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case kCommandHelpMessage:
        return true;
    default:
        return false;
    }
}

// A direct child of the window with that id, or null.
CWnd* ChildWithId(const CWnd* window, int id) {
    if (!window || !window->GetSafeHwnd())
        return nullptr;
    return window->GetDlgItem(id);
}

} // namespace

// ---- wizard -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWizardDlg, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CWizardDlg, CWOXRuvi_BeautyDialog)
ON_COMMAND(IDC_WIZARD_NEXT, &CWizardDlg::OnNext)
ON_COMMAND(IDC_WIZARD_BACK, &CWizardDlg::OnBack)
END_MESSAGE_MAP()

CWizardDlg::CWizardDlg(const tWizardDesc& desc, CWnd* parent)
    : CWOXRuvi_BeautyDialog(static_cast<UINT>(desc.templateId), parent), m_desc(desc) {
    // The clamp keeps the loop over the description inside its fixed array of five entries: a
    // count of 7 becomes 5, and -1 becomes 0.
    m_desc.pageCount = std::clamp(m_desc.pageCount, 0, kMaxWizardPages);
}

CWizardDlg::~CWizardDlg() {
    // In a destructor the virtual call reaches this class's version, so an override in a derived
    // wizard is not run from here.
    DestroyPages();
}

BOOL CWizardDlg::LoadSkin() {
    return TRUE;
}

CWnd* CWizardDlg::GetFrameControl() const {
    return ChildWithId(this, m_desc.frameId);
}

void CWizardDlg::CenterPageInFrame(CWizardPage* page, CWnd* frame) {
    if (!page || !page->GetSafeHwnd() || !frame || !frame->GetSafeHwnd())
        return;
    CRect f, p;
    frame->GetClientRect(&f);
    page->GetWindowRect(&p);
    // The page is a child of the frame, so its position counts from the frame's client area. A
    // frame 400 wide and a page 300 wide give 50; a page 500 wide gives -50 and is cut equally on
    // both sides.
    const int left = f.left + (f.Width() - p.Width()) / 2;
    const int top = f.top + (f.Height() - p.Height()) / 2;
    page->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWizardDlg::CreatePages() {
    // Dropping the old pages first lets this method be called again without adding them twice.
    DestroyPages();
    CWnd* frame = GetFrameControl();
    if (!frame)
        return;
    for (int i = 0; i < m_desc.pageCount; ++i) {
        const tWizardPageEntry& entry = m_desc.pages[i];
        CObject* object = entry.pageClass ? entry.pageClass->CreateObject() : nullptr;
        CWizardPage* page = DYNAMIC_DOWNCAST(CWizardPage, object);
        // The object is null here when it could not be made or is not a wizard page. In the second
        // case it still has to be deleted, and deleting null does nothing.
        if (!page) {
            delete object;
            continue;
        }
        if (!page->CreateModeless(static_cast<UINT>(entry.pageTemplateId), frame)) {
            // This page is not in the list yet, so DestroyPages would not free it.
            delete page;
            continue;
        }
        CenterPageInFrame(page, frame);
        page->UpdateData(FALSE);
        // Skipped entries leave no gap, so a page index can differ from its description index: if
        // the second of three entries fails, the third becomes page 1.
        m_pages.Add(page);
    }
    SetActivePage(0);
}

void CWizardDlg::CenterPages() {
    CWnd* frame = GetFrameControl();
    for (int i = 0; i < GetPageCount(); ++i)
        CenterPageInFrame(m_pages[i], frame);
}

void CWizardDlg::DestroyPages() {
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        CWizardPage* page = m_pages[i];
        // The window goes before its object, and the list is emptied afterwards, so a second call
        // finds nothing to delete.
        if (page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
    }
    m_pages.RemoveAll();
}

void CWizardDlg::UpdateButtons(int index) {
    const int count = GetPageCount();
    for (int id : {IDC_WIZARD_BACK, IDC_WIZARD_NEXT, IDCANCEL, IDOK}) {
        // The search covers the pages too, so a button may sit on a page instead of the wizard. A
        // missing button is skipped.
        CWnd* control = FindControl(id);
        if (!control)
            continue;
        switch (id) {
        case IDOK:
        case IDCANCEL:
            // Both closing buttons get the same caption. With three pages, index 2 gives the
            // finishing caption, and 0 and 1 the cancelling one.
            control->SetWindowText(LoadResString(index + 1 == count ? IDS_WIZARD_FINISH : IDS_WIZARD_CANCEL));
            break;
        case IDC_WIZARD_BACK:
            control->EnableWindow(index > 0);
            break;
        default:
            control->EnableWindow(index < count - 1);
            break;
        }
    }
}

void CWizardDlg::OnPageActivated(int /*index*/) {}

BOOL CWizardDlg::CanActivatePage(int /*index*/) {
    return TRUE;
}

int CWizardDlg::GetPrevPage() {
    return m_nCurrentPage - 1;
}

int CWizardDlg::GetNextPage() {
    return m_nCurrentPage + 1;
}

void CWizardDlg::OnFinish() {}

CWizardPage* CWizardDlg::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[index];
}

int CWizardDlg::GetPageIndex(const CWizardPage* page) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i] == page)
            return i;
    return -1;
}

void CWizardDlg::SetActivePage(int index) {
    // Only the page to be shown is asked, never the one being left.
    if (index < 0 || index > GetPageCount() - 1 || !CanActivatePage(index))
        return;
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i]->GetSafeHwnd())
            m_pages[i]->ShowWindow(SW_HIDE);
    // The buttons are updated while the current index still names the old page, so UpdateButtons
    // must use its argument. OnPageActivated runs last, with the new index stored and the page
    // shown.
    UpdateButtons(index);
    m_nCurrentPage = index;
    if (m_pages[index]->GetSafeHwnd())
        m_pages[index]->ShowWindow(SW_SHOW);
    OnPageActivated(index);
}

void CWizardDlg::SetActivePage(CWizardPage* page) {
    const int index = GetPageIndex(page);
    if (index >= 0)
        SetActivePage(index);
}

CWnd* CWizardDlg::FindControl(int id) const {
    if (!GetSafeHwnd())
        return nullptr;
    // The wizard's own controls come first, so an id used both there and on a page yields the
    // wizard's control.
    if (CWnd* control = ChildWithId(this, id))
        return control;
    for (int i = 0; i < GetPageCount(); ++i)
        if (CWnd* control = ChildWithId(m_pages[i], id))
            return control;
    return nullptr;
}

CWizardPage* CWizardDlg::GetPageWithControl(int id) const {
    for (int i = 0; i < GetPageCount(); ++i)
        if (ChildWithId(m_pages[i], id))
            return m_pages[i];
    return nullptr;
}

BOOL CWizardDlg::DDX_RadioOnPage(CDataExchange* dx, int id, int& value) {
    if (!dx)
        return FALSE;
    if (dx->m_pDlgWnd == this && ChildWithId(this, id)) {
        ::DDX_Radio(dx, id, value);
        return TRUE;
    }
    CWnd* control = FindControl(id);
    CWizardPage* page = nullptr;
    // Only the direct parent of the control is considered, and it must be a window object the
    // program itself attached. Any other parent gives null, and the exchange is refused below.
    if (control && control->GetSafeHwnd())
        page = DYNAMIC_DOWNCAST(CWizardPage, CWnd::FromHandlePermanent(::GetParent(control->GetSafeHwnd())));
    if (!page || GetPageIndex(page) < 0)
        return FALSE;
    // The library looks the group up on the exchange's window: the page, for this one step. The
    // wizard's own controls that follow are found on the wizard again.
    CWnd* previous = dx->m_pDlgWnd;
    dx->m_pDlgWnd = page;
    try {
        ::DDX_Radio(dx, id, value);
    } catch (CException*) {
        // The exchange gets its window back on this path too. The page is brought forward before
        // the focus is set, so that the user sees the control that failed. The same exception is
        // thrown on and so must not be deleted here.
        dx->m_pDlgWnd = previous;
        SetActivePage(page);
        if (dx->m_idLastControl != 0)
            if (CWnd* failing = ChildWithId(page, static_cast<int>(dx->m_idLastControl)))
                failing->SetFocus();
        throw;
    }
    dx->m_pDlgWnd = previous;
    return TRUE;
}

BOOL CWizardDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The pages must exist before the data exchange below, which may look for their controls. They
    // are centred again after the skin is loaded, since that may have changed the frame's size.
    CreatePages();
    if (LoadSkin()) {
        CenterPages();
        UpdateData(FALSE);
    }
    return TRUE;
}

void CWizardDlg::OnBack() {
    const int index = GetPrevPage();
    if (index > -1)
        SetActivePage(index);
}

void CWizardDlg::OnNext() {
    const int index = GetNextPage();
    // With three pages and the last one current, the next index is 3, which is not below the
    // count, so the wizard finishes.
    if (index < GetPageCount())
        SetActivePage(index);
    else
        OnFinish();
}

// ---- page ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CWizardPage, CWOXRuvi_BeautyDialog)

CWizardPage::CWizardPage() : CWOXRuvi_BeautyDialog(0, nullptr) {}

CWizardPage::~CWizardPage() = default;

BOOL CWizardPage::LoadSkin() {
    return TRUE;
}

BOOL CWizardPage::OnInitDialog() {
    if (!LoadSkin())
        return TRUE;
    return CWOXRuvi_BeautyDialog::OnInitDialog();
}

CWizardDlg* CWizardPage::GetWizard() const {
    if (!GetSafeHwnd())
        return nullptr;
    // The walk starts at the page's parent and goes on upwards, because the direct parent is the
    // frame control and not the wizard.
    for (HWND w = ::GetParent(GetSafeHwnd()); w; w = ::GetParent(w))
        if (CWizardDlg* wizard = DYNAMIC_DOWNCAST(CWizardDlg, CWnd::FromHandlePermanent(w)))
            return wizard;
    return nullptr;
}

LRESULT CWizardPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRoutedToWizard(message))
        if (CWizardDlg* wizard = GetWizard())
            return wizard->SendMessage(message, wParam, lParam);
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}
