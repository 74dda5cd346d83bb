/*
 * Builds a tabbed property dialog from a descriptor, with each page a modeless dialog inside the
 * tab control. OnInitDialog creates the pages, picks the one to show, then loads the skin, whose
 * tab button record becomes one button per page. Entries whose page can't be created get no tab,
 * so m_created, with one flag per entry, links entry numbers to tab numbers; a tab and its page
 * share the same number. DoDataExchange runs the pages' exchanges, and the Exchange functions find
 * a control's page by id. Pages send commands and Tab keys back to the dialog.
 */
#include "dialogs/OrvelPropertyDialog.h"

#include "core/TextHelpers.h"

#include <afxdialog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kUpdateTimerId = 1;
constexpr UINT kUpdateTimerPeriod = 100;

// The caption field holds a string pointer or, below 0x10000, a string resource id in the manner
// of MAKEINTRESOURCE; null gives an empty caption.
CString EntryCaption(const tPropertyPageEntry& entry) {
    const auto raw = reinterpret_cast<uintptr_t>(entry.caption);
    if (raw == 0)
        return CString();
    if (raw < 0x10000)
        return CString(LoadResString(static_cast<UINT>(raw)));
    return CString(entry.caption);
}

BOOL CALLBACK CollectStop(HWND hwnd, LPARAM param) {
    auto* stops = reinterpret_cast<std::vector<HWND>*>(param);
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    HWND parent = GetParent(hwnd);
    // IsWindowVisible also tests the ancestors, so the controls of hidden pages drop out of the
    // Tab order.
    if ((style & WS_TABSTOP) && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd) && (!parent || IsWindowVisible(parent)))
        stops->push_back(hwnd);
    return TRUE;
}

} // namespace

int PropertyPageSkinNumber(int templateId) {
    static const struct {
        int number;
        int ids[4];
    } kTable[] = {{1, {2448, 2455, 7201}}, {2, {2449, 2454, 2456, 7202}}, {3, {2450, 2453, 7203}},
                  {4, {2452, 2457, 7204}}, {5, {2482}},                   {6, {5234, 7205}},
                  {20, {4320}}};
    // Rows with fewer than four ids are filled up with zeros, so without this test template 0
    // would match the first row and return 1.
    if (templateId == 0)
        return -1;
    for (const auto& row : kTable)
        for (int id : row.ids)
            if (id == templateId)
                return row.number;
    return -1;
}

// Looks at the mask's bits alone. With mask 0x06 and checked value 0x04, 0x14 counts as checked
// and 0x16 does not.
bool IsMaskedCheck(int value, int mask, int checkedValue) {
    return (value & mask) == (checkedValue & mask);
}

// Replaces the bits inside the mask and keeps the rest. Unchecking 0x14 with mask 0x06 and
// unchecked value 0x02 gives 0x10 | 0x02 = 0x12.
int StoreMaskedCheck(int value, int mask, int checkedValue, int uncheckedValue, bool checked) {
    return (value & ~mask) | ((checked ? checkedValue : uncheckedValue) & mask);
}

std::vector<HWND> CollectTabStops(HWND root) {
    std::vector<HWND> stops;
    // EnumChildWindows with a null parent would walk the top-level windows of the desktop, so a
    // null root gives an empty list.
    if (root)
        EnumChildWindows(root, CollectStop, reinterpret_cast<LPARAM>(&stops));
    return stops;
}

HWND NextTabStop(const std::vector<HWND>& stops, HWND reference, bool backwards) {
    if (stops.empty())
        return nullptr;
    const auto it = std::find(stops.begin(), stops.end(), reference);
    const size_t n = stops.size();
    if (it == stops.end())
        return backwards ? stops.back() : stops.front();
    const size_t at = static_cast<size_t>(it - stops.begin());
    // Wraps at both ends. Adding n first keeps the unsigned value from falling below zero: with
    // three stops, backwards from 0 is (0 + 3 - 1) % 3 = 2.
    return stops[backwards ? (at + n - 1) % n : (at + 1) % n];
}

// Gives null unless the record is the named tab button and the designer lists it as a
// CWOX_UniButton; the cast from void relies on that type check. The flag is set in a copy, which
// the caller owns, and the record itself is left as it was.
std::unique_ptr<WOXUniButtonTemplate> TakeTabButtonTemplate(CWOXRuvi_BeautyDialog& dialog, const char* name,
                                                            const void* templateRecord) {
    if (!name || std::strcmp(name, TAB_BUTTON_SKIN_NAME) != 0 || !templateRecord)
        return nullptr;
    WOXControlDescription info;
    if (dialog.GetDesigner().GetControlInfo(name, &info) < 0 || info.strType != "CWOX_UniButton")
        return nullptr;
    auto look = std::make_unique<WOXUniButtonTemplate>(*static_cast<const WOXUniButtonTemplate*>(templateRecord));
    look->dwFlags |= 1u;
    return look;
}

// The tab control measures its tabs in its own font; the buttons over them show the texts in the
// skin's face, which may be wider: no tab is narrower than the widest button text needs, and the
// buttons follow their tabs.
int TextWidth(HDC dc, HFONT font, const CString& text) {
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, text, text.GetLength(), &extent);
    // The font must leave the DC before the caller deletes it: ButtonTextNeed's temporary CFont
    // goes at the end of each round.
    if (old)
        ::SelectObject(dc, old);
    return extent.cx;
}

// The width a tab button needs for its text in the widest of its faces (a checked tab may show
// a bolder one), with the skin's margins around the text as the painter places them.
int ButtonTextNeed(CWOX_UniButton* b, CWOX_UniButtonGUIBase* painter) {
    const CString text = b->GetText();
    const int ideal = painter->CalcIdealSize(b).cx;
    if (text.IsEmpty())
        return ideal;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return ideal;
    const WOXFontPtr current = painter->GetCurrentFont();
    const int shown = TextWidth(dc, current ? static_cast<HFONT>(current->GetSafeHandle()) : nullptr, text);
    int widest = shown;
    for (const WOXLogFontPtr& face : {painter->GetNormalFont(), painter->GetPushedFont(),
                                      painter->GetDisabledFont(), painter->GetHighlightFont()}) {
        if (!face)
            continue;
        CFont font;
        if (font.CreateFontIndirect(face.Get()))
            widest = std::max(widest, TextWidth(dc, static_cast<HFONT>(font.GetSafeHandle()), text));
    }
    ::DeleteDC(dc);
    // The painter centres the text in the button, then takes the margins from the rectangle that
    // starts there: a centred text fits when each margin is left twice. A skin without margins
    // still leaves the text clear of the button's border.
    constexpr int kLeastMargins = 8;
    // What the painter adds beyond the text is taken as the margins and counted twice. With an
    // ideal width of 60, a shown text of 50 and a widest face of 56, the result is 56 + 2 * 10 =
    // 76; margins of 2 would give 4, so the least value of 8 applies.
    const int margins = std::max(0, ideal - shown);
    return widest + std::max(2 * margins, kLeastMargins);
}

// Finds the widest need over the tabs and makes it the minimum for all of them, but only if some
// tab is too narrow: needs of 70 and 90 on two tabs of 80 give a minimum of 90. Tabs without a
// button, a painter or a rectangle are passed over.
void FitTabsToButtonTexts(CWOX_TabCtrl& tabs) {
    int need = 0;
    bool narrow = false;
    for (int i = 0; i < tabs.GetButtonCount(); ++i) {
        CWOX_UniButton* b = tabs.GetTabButton(i);
        CWOX_UniButtonGUIBase* painter = b ? b->GetPainter() : nullptr;
        CRect tab;
        if (!painter || !tabs.GetItemRect(i, &tab))
            continue;
        const int width = ButtonTextNeed(b, painter);
        need = std::max(need, width);
        narrow = narrow || tab.Width() < width;
    }
    if (!narrow)
        return;
    tabs.SetMinTabWidth(need);
    for (int i = 0; i < tabs.GetButtonCount(); ++i) {
        CRect tab;
        if (CWOX_UniButton* b = tabs.GetTabButton(i); b && b->GetSafeHwnd() && tabs.GetItemRect(i, &tab))
            b->MoveWindow(&tab, FALSE);
    }
    tabs.Invalidate();
}

CWOX_UniButton* MakeTabButton(CWOX_TabCtrl& tabs, int index, UINT id, const WOXUniButtonTemplate* look,
                              const char* text) {
    CWOX_UniButton* button = tabs.CreateTabButton(index, id, look);
    if (!button)
        return nullptr;
    button->SetWindowText(text ? text : "");
    button->ShowWindow(SW_SHOW); // the tab control makes its buttons hidden
    if (CWOX_UniButtonGUIBase* painter = button->GetPainter())
        painter->SetColor(WOXColor(GetRValue(kTabButtonTextColour), GetGValue(kTabButtonTextColour),
                                   GetBValue(kTabButtonTextColour)));
    FitTabsToButtonTexts(tabs);
    button->Invalidate();
    return button;
}

COLORREF DialogBackgroundColour(const CWOX_BeautyDialog& dialog) {
    const COLORREF set = dialog.GetBackgroundColor();
    if (set != WOXBDLG_NO_COLOR)
        return set;
    const WOXBeautyDialogTemplate* look = dialog.GetDialogTemplate();
    if (look && (look->dwOptions & WOXBDLG_OPT_INIT))
        return look->crBackground;
    return ::GetSysColor(COLOR_BTNFACE);
}

// ---- dialog -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COrvelPropertyDialog, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(COrvelPropertyDialog, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

COrvelPropertyDialog::COrvelPropertyDialog(const tPropertyDialogDesc& desc, CWnd* parent)
    : CWOXRuvi_BeautyDialog(static_cast<UINT>(desc.templateId), parent), m_desc(desc) {
    // The loops over the entries run to pageCount, so this one clamp holds them to
    // kMaxPropertyPages. m_desc is the dialog's own copy, whose initialKey later follows the page
    // shown.
    m_desc.pageCount = std::clamp(m_desc.pageCount, 0, kMaxPropertyPages);
}

COrvelPropertyDialog::~COrvelPropertyDialog() {
    // The page windows are children of the tab control, so they are destroyed and deleted before
    // it. The listener is withdrawn while m_tabs still exists.
    DeletePages();
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
    if (m_tabs.GetSafeHwnd())
        m_tabs.DestroyWindow();
}

void COrvelPropertyDialog::DeletePages() {
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) {
        COrvelPropertyPage* page = m_pages[i];
        if (page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
    }
    m_pages.RemoveAll();
    m_created.RemoveAll();
}

COrvelPropertyPage* COrvelPropertyDialog::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[index];
}

bool COrvelPropertyDialog::WasCreated(int entry) const {
    return entry >= 0 && entry < m_created.GetSize() && m_created[entry] != 0;
}

// Appends one flag to m_created per entry, made or not, but adds to m_pages only what was created.
// If the second of three entries fails, the flags are 1, 0, 1 and the third entry becomes page and
// tab 1.
void COrvelPropertyDialog::CreatePages() {
    DeletePages();
    for (int i = 0; i < m_desc.pageCount; ++i) {
        const tPropertyPageEntry& entry = m_desc.entries[i];
        BYTE made = 0;
        CObject* object = entry.pageClass ? entry.pageClass->CreateObject() : nullptr;
        auto* page = dynamic_cast<COrvelPropertyPage*>(object);
        if (!page) {
            delete object;
        } else {
            // Set before the window is made, because the page's OnInitDialog chooses its skin by
            // the template id.
            page->SetTemplateId(entry.templateId);
            if (page->CreateModeless(static_cast<UINT>(entry.templateId), &m_tabs)) {
                const CString caption = EntryCaption(entry);
                // The page is not in m_pages yet, so GetPageCount is the number it will get, and
                // its tab is inserted at that number.
                m_tabs.InsertTab(GetPageCount(), caption);
                CRect first;
                m_tabs.GetItemRect(0, &first);
                page->SetWindowPos(nullptr, first.left, first.bottom, 0, 0,
                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                page->UpdateData(FALSE);
                m_pages.Add(page);
                made = 1;
            } else {
                delete page;
            }
        }
        m_created.Add(made);
    }
}

// Grows the tab control, and the dialog with it, until the largest page and its controls fit; it
// never shrinks them. Growth goes right and down, so the dialog is centred again at the end.
void COrvelPropertyDialog::FitTabAreaToPages() {
    // What the pages cover, in the tab control's coordinates (the pages are its children).
    CRect need;
    bool any = false;
    auto cover = [&](HWND window) {
        CRect r;
        ::GetWindowRect(window, &r);
        m_tabs.ScreenToClient(&r);
        if (any)
            need.UnionRect(&need, &r);
        else
            need = r;
        any = true;
    };
    for (int i = 0; i < GetPageCount(); ++i) {
        HWND page = m_pages[i]->GetSafeHwnd();
        if (!page)
            continue;
        cover(page);
        for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            cover(child);
    }
    if (!any)
        return;
    CRect display;
    m_tabs.GetClientRect(&display);
    m_tabs.AdjustRect(FALSE, &display);
    // Pages reaching 420 in a display area that ends at 400 give dx = 20; smaller pages give 0.
    const int dx = std::max(0, static_cast<int>(need.right - display.right));
    const int dy = std::max(0, static_cast<int>(need.bottom - display.bottom));
    if (dx == 0 && dy == 0)
        return;
    // Measured before the tab control is resized, since the neighbours are compared with its old
    // edges.
    CRect tabs;
    m_tabs.GetWindowRect(&tabs);
    ScreenToClient(&tabs);
    // The dialog's own controls right of or below the tab area keep their distance to it.
    for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (child == m_tabs.GetSafeHwnd())
            continue;
        CRect r;
        ::GetWindowRect(child, &r);
        ScreenToClient(&r);
        const int mx = r.left >= tabs.right ? dx : 0, my = r.top >= tabs.bottom ? dy : 0;
        if (mx || my)
            ::SetWindowPos(child, nullptr, r.left + mx, r.top + my, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_tabs.SetWindowPos(nullptr, 0, 0, tabs.Width() + dx, tabs.Height() + dy,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width() + dx, window.Height() + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow(AfxGetMainWnd());
}

BOOL COrvelPropertyDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (m_desc.tabControlId && GetDlgItem(m_desc.tabControlId)) {
        // The base class's OnInitDialog can already have subclassed the control through
        // DoDataExchange, and MFC allows that once per object.
        if (!m_tabs.GetSafeHwnd())
            m_tabs.SubclassDlgItem(static_cast<UINT>(m_desc.tabControlId), this);
        CreatePages();
        if ((m_desc.flags & PROPERTY_DIALOG_FIT_PAGES) && GetPageCount() > 0)
            FitTabAreaToPages();
    }
    // initialKey may be a page's template id or the id of a control on a page. In the second case
    // the holding page is shown and the control gets the focus; with no match, page 0 opens.
    if (!SelectPageByKey(m_desc.initialKey)) {
        CWnd* control = nullptr;
        COrvelPropertyPage* holder = nullptr;
        for (int i = 0; i < GetPageCount() && !holder; ++i)
            if ((control = m_pages[i]->GetDlgItem(m_desc.initialKey)) != nullptr)
                holder = m_pages[i];
        if (holder) {
            SelectPageByKey(holder->GetTemplateId());
            m_desc.initialKey = holder->GetTemplateId();
            control->SetFocus();
        } else if (GetPageCount() > 0) {
            SelectTab(0);
            m_desc.initialKey = m_pages[0]->GetTemplateId();
        }
    }
    // OnControlAnnounced makes its buttons from m_created and the tabs, so the pages come before
    // the skin. If the skin fails, the steps below are left out, the update timer among them.
    if (!LoadDialogDescription("CNewSystemSettingsDlg.ini", TRUE, nullptr, TRUE))
        return 0;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    if (m_tabs.GetSafeHwnd()) {
        m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
        m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
    }
    for (int id : {5706, 5707, 5708})
        if (CWnd* c = FindControl(id))
            c->ShowWindow(SW_SHOW);
    UpdateData(FALSE);
    m_bInitialised = 1;
    m_nUpdateTimer = SetTimer(kUpdateTimerId, kUpdateTimerPeriod, nullptr);
    m_bUpdatePending = 1;
    UpdateControlsUI();
    if (CWnd* c = FindControl(6509))
        c->ShowWindow(SW_HIDE);
    // FALSE tells the dialog manager to keep the focus set here instead of giving it to the first
    // control.
    return FALSE;
}

// Turns an entry's template id into a tab number by counting just the created entries before it.
// With flags 1, 0, 1 the third entry is tab 1. A key whose page wasn't created returns false and
// changes nothing.
bool COrvelPropertyDialog::SelectPageByKey(int key) {
    int tab = 0;
    for (int i = 0; i < m_desc.pageCount && i < m_created.GetSize(); ++i) {
        if (!m_created[i])
            continue;
        if (m_desc.entries[i].templateId == key) {
            SelectTab(tab);
            m_desc.initialKey = key;
            return true;
        }
        ++tab;
    }
    return false;
}

// SetCurSel sends no TCN_SELCHANGE, so the pages are switched here, for code and user alike. An
// index outside the pages hides them all, and the result is still true.
bool COrvelPropertyDialog::SelectTab(int index) {
    if (m_tabs.GetSafeHwnd() && m_tabs.GetCurSel() != index)
        m_tabs.SetCurSel(index);
    for (int i = 0; i < GetPageCount(); ++i) {
        COrvelPropertyPage* page = m_pages[i];
        const bool show = i == index;
        // Tests the style bit, not IsWindowVisible, which would also be false for a shown page
        // while the dialog is hidden.
        if (page->GetSafeHwnd() && ((page->GetStyle() & WS_VISIBLE) != 0) != show)
            page->ShowWindow(show ? SW_SHOW : SW_HIDE);
        if (show)
            m_desc.initialKey = page->GetTemplateId();
    }
    return true;
}

// While a pass lives, lookups go through the id index instead of searching the windows. The count
// lets passes nest; the last one to end drops the index, also when an exception ends it, so no
// handles are kept between exchanges.
COrvelPropertyDialog::LookupPass::LookupPass(const COrvelPropertyDialog& dialog) : m_dialog(dialog) {
    ++m_dialog.m_lookupPasses;
}

COrvelPropertyDialog::LookupPass::~LookupPass() {
    if (--m_dialog.m_lookupPasses == 0) {
        // The vectors keep their room for the next pass.
        m_dialog.m_dialogChildren.clear();
        m_dialog.m_pageChildren.clear();
        m_dialog.m_indexBuilt = false;
    }
}

void COrvelPropertyDialog::BuildLookupIndex() const {
    m_dialogChildren.clear();
    m_pageChildren.clear();
    auto collect = [](HWND parent, int page, std::vector<IndexedChild>& into) {
        for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
            into.push_back({::GetDlgCtrlID(c), page, c});
    };
    collect(GetSafeHwnd(), -1, m_dialogChildren);
    for (int i = 0; i < GetPageCount(); ++i)
        if (HWND page = m_pages[i]->GetSafeHwnd())
            collect(page, i, m_pageChildren);
    auto byId = [](const IndexedChild& a, const IndexedChild& b) { return a.id < b.id; };
    // Equal ids must keep their order, so that the first match is the one GetDlgItem would find,
    // on the lowest page number.
    std::stable_sort(m_dialogChildren.begin(), m_dialogChildren.end(), byId);
    std::stable_sort(m_pageChildren.begin(), m_pageChildren.end(), byId);
    m_indexBuilt = true;
}

// A null result with stale false means no such control; stale true means that the entry no longer
// matches its window and the caller must search the live windows. The index is built at the first
// lookup of a pass, so controls must exist by then. The pointer is good until the index is rebuilt
// or cleared.
const COrvelPropertyDialog::IndexedChild* COrvelPropertyDialog::LookUp(int id, bool dialogOwn,
                                                                       bool* stale) const {
    *stale = false;
    if (!m_indexBuilt)
        BuildLookupIndex();
    const std::vector<IndexedChild>& children = dialogOwn ? m_dialogChildren : m_pageChildren;
    auto it = std::lower_bound(children.begin(), children.end(), id,
                               [](const IndexedChild& c, int key) { return c.id < key; });
    if (it == children.end() || it->id != id)
        return nullptr;
    // A window may have been destroyed, moved to another parent or given another id since the
    // index was built, and Windows can reuse handles, so all three are checked.
    HWND parent = dialogOwn ? GetSafeHwnd() : m_pages[it->page]->GetSafeHwnd();
    *stale = !::IsWindow(it->window) || ::GetParent(it->window) != parent || ::GetDlgCtrlID(it->window) != id;
    return &*it;
}

// The dialog's own controls win over those on the pages, and lower pages over higher ones. The
// result may be a temporary MFC object, so it must not be stored.
CWnd* COrvelPropertyDialog::FindControl(int id) const {
    if (!GetSafeHwnd())
        return nullptr;
    if (m_lookupPasses > 0) {
        bool stale = false;
        const IndexedChild* own = LookUp(id, true, &stale);
        if (own && !stale)
            return CWnd::FromHandle(own->window);
        if (!stale) {
            const IndexedChild* onPage = LookUp(id, false, &stale);
            if (!stale)
                return onPage ? CWnd::FromHandle(onPage->window) : nullptr;
        }
    }
    if (CWnd* c = GetDlgItem(id))
        return c;
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i]->GetSafeHwnd())
            if (CWnd* c = m_pages[i]->GetDlgItem(id))
                return c;
    return nullptr;
}

// Considers the pages alone, not the dialog's own controls. When it finds one, dx is pointed at
// that page, because the DDX functions look for controls in m_pDlgWnd; the caller has to put the
// old window back, as OnPage does.
COrvelPropertyPage* COrvelPropertyDialog::FindControlPage(CDataExchange* dx, int id) const {
    COrvelPropertyPage* found = nullptr;
    bool walk = true;
    if (m_lookupPasses > 0 && GetSafeHwnd()) {
        bool stale = false;
        const IndexedChild* onPage = LookUp(id, false, &stale);
        if (!stale) {
            walk = false;
            found = onPage ? m_pages[onPage->page] : nullptr;
        }
    }
    for (int i = 0; walk && i < GetPageCount(); ++i) {
        COrvelPropertyPage* page = m_pages[i];
        if (page->GetSafeHwnd() && page->GetDlgItem(id)) {
            found = page;
            walk = false;
        }
    }
    if (found && dx)
        dx->m_pDlgWnd = found;
    return found;
}

// Runs one exchange step with dx pointed at the page holding the control. Returns false, without
// running the step, when there is no dx or no page has the id.
template <class Step> bool COrvelPropertyDialog::OnPage(CDataExchange* dx, int id, Step step) {
    if (!dx)
        return false;
    CWnd* previous = dx->m_pDlgWnd;
    COrvelPropertyPage* page = FindControlPage(dx, id);
    if (!page)
        return false;
    try {
        step();
    } catch (...) {
        dx->m_pDlgWnd = previous;
        // A failed DDX or DDV throws. While saving, the page with the refused field is brought to
        // the front and the field focused; the rethrow lets UpdateData return FALSE.
        if (dx->m_bSaveAndValidate) {
            SelectPageByKey(page->GetTemplateId());
            if (CWnd* c = page->GetDlgItem(id))
                c->SetFocus();
        }
        throw;
    }
    dx->m_pDlgWnd = previous;
    return true;
}

bool COrvelPropertyDialog::ExchangeOnPage(CDataExchange* dx, int id, const std::function<void()>& step) {
    return OnPage(dx, id, step);
}

bool COrvelPropertyDialog::ExchangeCheck(CDataExchange* dx, int id, BOOL& value) {
    return OnPage(dx, id, [&] {
        int v = value;
        DDX_Check(dx, id, v);
        value = v;
    });
}

bool COrvelPropertyDialog::ExchangeCheckMask(CDataExchange* dx, int id, int* value, int mask, int checkedValue,
                                             int uncheckedValue) {
    if (!value)
        return false;
    return OnPage(dx, id, [&] {
        int box = IsMaskedCheck(*value, mask, checkedValue) ? BST_CHECKED : BST_UNCHECKED;
        DDX_Check(dx, id, box);
        // Writes on saving alone, so a value that matches neither pattern survives loading. A box
        // in the third state counts as unchecked.
        if (dx->m_bSaveAndValidate)
            *value = StoreMaskedCheck(*value, mask, checkedValue, uncheckedValue, box == BST_CHECKED);
    });
}

bool COrvelPropertyDialog::ExchangeText(CDataExchange* dx, int id, int& value) {
    return OnPage(dx, id, [&] { DDX_Text(dx, id, value); });
}

bool COrvelPropertyDialog::ExchangeText(CDataExchange* dx, int id, CString& value) {
    return OnPage(dx, id, [&] { DDX_Text(dx, id, value); });
}

bool COrvelPropertyDialog::ExchangePath(CDataExchange* dx, int id, char* path260) {
    if (!path260)
        return false;
    return OnPage(dx, id, [&] {
        CString text(path260);
        DDX_Text(dx, id, text);
        if (dx->m_bSaveAndValidate) {
            // The buffer must hold MAX_PATH characters with the terminator, so 259 is the longest
            // text accepted. Fail throws, which leaves the old path in place.
            if (text.GetLength() >= MAX_PATH)
                dx->Fail(); // longer than the buffer: never cut into another folder's name
            std::snprintf(path260, MAX_PATH, "%s", text.GetString());
        }
    });
}

bool COrvelPropertyDialog::ValidateMinMax(CDataExchange* dx, int id, int value, int minValue, int maxValue) {
    return OnPage(dx, id, [&] {
        dx->PrepareCtrl(id);
        DDV_MinMaxInt(dx, value, minValue, maxValue);
    });
}

bool COrvelPropertyDialog::ExchangeButtonIcon(CDataExchange* dx, int id, HICON icon) {
    return OnPage(dx, id, [&] {
        // BM_SETIMAGE does not hand over the icon: the caller still owns it and must keep it alive
        // as long as the button shows it.
        if (!dx->m_bSaveAndValidate)
            ::SendMessageA(dx->PrepareCtrl(id), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    });
}

void COrvelPropertyDialog::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    if (m_desc.tabControlId && !m_tabs.GetSafeHwnd() && GetDlgItem(m_desc.tabControlId))
        m_tabs.SubclassDlgItem(static_cast<UINT>(m_desc.tabControlId), this);
    // Lives to the end of the function, so the pages' exchanges share one index.
    const LookupPass pass(*this);
    CWnd* previous = dx->m_pDlgWnd;
    for (int i = 0; i < GetPageCount(); ++i) {
        COrvelPropertyPage* page = m_pages[i];
        dx->m_pDlgWnd = page;
        try {
            page->ExchangePageData(dx);
        } catch (...) {
            dx->m_pDlgWnd = previous;
            if (dx->m_bSaveAndValidate)
                SelectPageByKey(page->GetTemplateId());
            throw;
        }
    }
    dx->m_pDlgWnd = previous;
}

void COrvelPropertyDialog::OnOK() {
    // The dialog closes only after each page's own UpdateData has succeeded. The first page to
    // refuse is shown and the dialog stays open.
    for (int i = 0; i < GetPageCount(); ++i)
        if (!m_pages[i]->UpdateData(TRUE)) {
            SelectPageByKey(m_pages[i]->GetTemplateId());
            return;
        }
    CWOXRuvi_BeautyDialog::OnOK();
}

BOOL COrvelPropertyDialog::DestroyWindow() {
    if (m_nUpdateTimer && GetSafeHwnd())
        KillTimer(m_nUpdateTimer);
    m_nUpdateTimer = 0;
    return CWOXRuvi_BeautyDialog::DestroyWindow();
}

// MFC's modal loop calls this as it handles messages. It just marks the controls for updating; the
// timer does the work, so a burst of messages costs one pass per tick.
BOOL COrvelPropertyDialog::ContinueModal() {
    m_bUpdatePending = 1;
    return CWOXRuvi_BeautyDialog::ContinueModal();
}

void COrvelPropertyDialog::OnTimer(UINT_PTR id) {
    if (id == m_nUpdateTimer)
        UpdateControlsUI();
}

void COrvelPropertyDialog::UpdateControlsUI() {
    if (!m_bUpdatePending || !GetSafeHwnd())
        return;
    // The children of the dialog, then of each page, routed through the dialog; walked in place
    // with one stand-in window object, so that a pass allocates nothing.
    CCmdUI state;
    UINT index = 0;
    auto walk = [&](HWND parent) {
        for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            const int id = ::GetDlgCtrlID(child);
            // Static texts commonly share the id -1, and 0 is no id, so neither can be routed to
            // an update handler.
            if (id == 0 || id == -1)
                continue;
            m_updateOther.m_hWnd = child;
            state.m_nID = static_cast<UINT>(id);
            state.m_nIndex = index++;
            state.m_pOther = &m_updateOther;
            // FALSE keeps controls without an update handler from being disabled.
            state.DoUpdate(this, FALSE);
        }
    };
    walk(GetSafeHwnd());
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i]->GetSafeHwnd())
            walk(m_pages[i]->GetSafeHwnd());
    // A CWnd destroyed with a handle still set destroys that window, so the borrowed handle is
    // taken out again.
    m_updateOther.m_hWnd = nullptr;
    m_bUpdatePending = 0;
}

// Ctrl switches to the next or previous tab, wrapping round: with three tabs, Ctrl+Shift from tab
// 0 goes to (0 + 2) % 3 = 2. The focus then moves forwards from the tab control, whatever Shift
// says. Without Ctrl the focus goes to the next stop in the given direction.
bool COrvelPropertyDialog::CycleFocus(bool ctrl, bool shift) {
    HWND reference = ::GetFocus();
    if (ctrl && m_tabs.GetSafeHwnd()) {
        const int count = m_tabs.GetItemCount();
        if (count > 0) {
            const int next = (m_tabs.GetCurSel() + (shift ? count - 1 : 1)) % count;
            SelectTab(next);
        }
        reference = m_tabs.GetSafeHwnd();
        shift = false;
    }
    const std::vector<HWND> stops = CollectTabStops(GetSafeHwnd());
    if (std::find(stops.begin(), stops.end(), reference) == stops.end() && m_tabs.GetSafeHwnd())
        reference = m_tabs.GetSafeHwnd();
    if (HWND next = NextTabStop(stops, reference, shift))
        ::SetFocus(next);
    return true;
}

BOOL COrvelPropertyDialog::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
        CycleFocus(GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

LRESULT COrvelPropertyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && m_tabs.GetSafeHwnd()) {
        const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
        if (nm->hwndFrom == m_tabs.GetSafeHwnd() && nm->code == TCN_SELCHANGE) {
            SelectTab(m_tabs.GetCurSel());
            return 1;
        }
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

void PaintSkinnedTabArea(CDC* dc, CWOX_TabCtrl& tabs, const CRect& area, COLORREF back) {
    if (!dc)
        return;
    const CRect& r = area;
    dc->FillSolidRect(&r, back);
    dc->FillSolidRect(r.left, r.top, r.Width(), 3, back);
    constexpr COLORREF kDark = RGB(0x45, 0x45, 0x45), kLight = RGB(0x85, 0x85, 0x85);
    int buttons = 0;
    int lastRight = r.left;
    for (int i = 0; i < tabs.GetButtonCount(); ++i) {
        CWOX_UniButton* b = tabs.GetTabButton(i);
        if (!b || !b->GetSafeHwnd() || !b->IsWindowVisible())
            continue;
        CRect br;
        b->GetWindowRect(&br);
        tabs.ScreenToClient(&br);
        buttons += br.Width();
        lastRight = std::max(lastRight, static_cast<int>(br.right));
    }
    // With an area from 0 to 400 and visible buttons filling 0 to 300, the top line runs from 300
    // for 99 pixels.
    if (buttons < r.right - 3)
        dc->FillSolidRect(lastRight, r.top + 1, std::max(0, r.right - 1 - lastRight), 1, kDark);
    const int sideHeight = r.Height() - 3;
    dc->FillSolidRect(r.left, r.top, 1, sideHeight, kDark);
    dc->FillSolidRect(r.left + 1, r.top, 1, sideHeight, kLight);
    dc->FillSolidRect(r.right - 1, r.top, 1, sideHeight, kDark);
    dc->FillSolidRect(r.right - 2, r.top, 1, sideHeight, kLight);
    dc->FillSolidRect(r.left + 2, r.bottom - 3, r.Width() - 4, 1, kLight);
    dc->FillSolidRect(r.left + 2, r.bottom - 2, r.Width() - 4, 1, kDark);
    dc->SetPixel(r.left + 1, r.bottom - 3, kDark);
    dc->SetPixel(r.right - 2, r.bottom - 3, kDark);
}

void COrvelPropertyDialog::OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& area) {
    if (!dc || sender.GetOwner() != static_cast<void*>(&m_tabs))
        return;
    CRect r = area;
    // Moved up by one, so the top line, drawn at top + 1, falls on the first row of the area.
    r.top -= 1;
    PaintSkinnedTabArea(dc, m_tabs, r, DialogBackgroundColour(*this));
}

// Takes over the tab button record alone; other controls go to the base class. That one record
// serves as the look for a button per created page, numbered in the same way as the tabs.
void COrvelPropertyDialog::OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                                              const RECT& placement, DWORD flags, HWND* window, UINT* id,
                                              const void* templateRecord) {
    std::unique_ptr<WOXUniButtonTemplate> look = TakeTabButtonTemplate(*this, name, templateRecord);
    if (!look || !m_tabs.GetSafeHwnd()) {
        CWOXRuvi_BeautyDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id,
                                                  templateRecord);
        return;
    }
    // One button per page that has its tab; the tab control checks the current page's button.
    m_tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    int tab = 0;
    for (int i = 0; i < m_desc.pageCount && i < m_created.GetSize(); ++i) {
        if (!m_created[i])
            continue;
        const CString caption = EntryCaption(m_desc.entries[i]);
        MakeTabButton(m_tabs, tab, kTabButtonFirstId + static_cast<UINT>(tab), look.get(), caption);
        ++tab;
    }
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
    m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
}

// ---- page ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(COrvelPropertyPage, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(COrvelPropertyPage, CWOXRuvi_BeautyDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

COrvelPropertyPage::COrvelPropertyPage() : CWOXRuvi_BeautyDialog(0, nullptr) {}
COrvelPropertyPage::~COrvelPropertyPage() = default;

BOOL COrvelPropertyPage::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    return LoadPageSkin() ? TRUE : FALSE;
}

// Template 2454 maps to number 2 and so to "CNSDPage02.ini". A template outside the table returns
// false and keeps its plain look.
bool COrvelPropertyPage::LoadPageSkin() {
    const int number = PropertyPageSkinNumber(m_nTemplateId);
    if (number < 0)
        return false;
    char name[32];
    std::snprintf(name, sizeof name, "CNSDPage%02d.ini", number);
    if (!LoadDialogDescription(name, TRUE, nullptr, TRUE))
        return false;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    return true;
}

// The page's parent is the tab control, so the search climbs on to the dialog; null when no
// property dialog is above the page.
COrvelPropertyDialog* COrvelPropertyPage::OwningDialog() const {
    for (CWnd* w = GetParent(); w; w = w->GetParent())
        if (auto* d = dynamic_cast<COrvelPropertyDialog*>(w))
            return d;
    return nullptr;
}

BOOL COrvelPropertyPage::PreTranslateMessage(MSG* msg) {
    // MFC offers a key to the focused window and then to its parents, from the inside out, so the
    // page sees Tab before the dialog and must pass it on.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        if (COrvelPropertyDialog* d = OwningDialog()) {
            d->CycleFocus(GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0);
            return TRUE;
        }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

LRESULT COrvelPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Within a property dialog these messages go to the dialog, so handlers for a page's
        // controls belong there; the page's own message map does not see them.
        if (COrvelPropertyDialog* d = OwningDialog())
            return d->SendMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

void COrvelPropertyPage::OnSize(UINT type, int cx, int cy) {
    CWOXRuvi_BeautyDialog::OnSize(type, cx, cy);
    if (m_nLastWidth == 0 || m_nLastHeight == 0) {
        const int dx = (m_nLastWidth - cx) / 2, dy = (m_nLastHeight - cy) / 2;
        if (dx || dy)
            for (CWnd* c = GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
                CRect r;
                c->GetWindowRect(&r);
                ScreenToClient(&r);
                c->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
    }
    m_nLastWidth = cx;
    m_nLastHeight = cy;
}

// ---- display page -------------------------------------------------------------------------------

namespace {
bool g_displayTimerStarted = false; // process-wide, never reset; GUI thread only
}

IMPLEMENT_DYNCREATE(CDisplayOrvelPropertyPage, COrvelPropertyPage)

BEGIN_MESSAGE_MAP(CDisplayOrvelPropertyPage, COrvelPropertyPage)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CDisplayOrvelPropertyPage::CDisplayOrvelPropertyPage() = default;
CDisplayOrvelPropertyPage::~CDisplayOrvelPropertyPage() = default;

bool CDisplayOrvelPropertyPage::TimerStarted() {
    return g_displayTimerStarted;
}

void CDisplayOrvelPropertyPage::OnTimer(UINT_PTR) {}

void CDisplayOrvelPropertyPage::OnShowWindow(BOOL show, UINT status) {
    COrvelPropertyPage::OnShowWindow(show, status);
    // The flag holds for the whole process, so only the first display page shown starts a timer;
    // pages made later get none.
    if (show && !g_displayTimerStarted && GetSafeHwnd()) {
        g_displayTimerStarted = true;
        SetTimer(1, 50, nullptr);
    }
}
