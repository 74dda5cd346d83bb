/*
 * Shows the news centre's current message as one owner-drawn row inside a drop-down panel, with
 * buttons to page and a position caption. The dialog description asks for the list by name, and
 * the callbacks here build, name and destroy it. Fill turns the centre's listed messages into
 * rows, then SelectRow shows the current one, refreshes the caption and restarts the reading
 * timer. Paging and list selection go to the centre first and come back through SelectRow, so the
 * centre's index stays the reference. Mouse events are passed to the row's entity, whose links
 * report back through onHover and onAction.
 */
#include "online/newsfeed/NewsCentreDialog.h"

#include "WOXDropDownContainer.h"
#include "WOXTLCView.h"
#include "WOXTreeListCtrl.h"
#include "WOXTemplateCache.h"
#include "WOXTreeListTemplate.h"

#include "win32/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT_PTR kReadTimer = 1;
// Posted by the dialog to itself from OnDrawItem, so that rows are removed after painting and not
// during it.
constexpr UINT WM_NFC_DROP_UNDRAWABLE = WM_APP + 75;
constexpr UINT kReadTimerMs = 1000;
// Counted ticks needed before marking. The test runs before the increment, so ticks one to three
// count and the fourth marks the message, about four seconds after it was shown.
constexpr int kReadAfterTicks = 3;
constexpr char kListName[] = "IDC_NFC_WOXTLC_ITEMLIST";
constexpr char kPositionName[] = "IDC_NFC_CAPTION_DESCRIPTION";

// Ties a control's name in the dialog description to its window id.
struct ControlName {
    const char* name;
    UINT id;
};
// Read in both directions: OnInitDialog registers each name with its id, and OnControlToolTipText
// finds the id for a name. A control missing here gets no tool tip from the owner.
constexpr ControlName kControlNames[] = {
    {kListName, CWOX_NewsFeedCenterDlg::ID_ITEMLIST},
    {"IDC_NFC_CAPTION_TITLE", CWOX_NewsFeedCenterDlg::ID_TITLE},
    {kPositionName, CWOX_NewsFeedCenterDlg::ID_POSITION},
    {"IDC_NFC_BUTTON_HELP", CWOX_NewsFeedCenterDlg::ID_HELP_BUTTON},
    {"IDC_NFC_BUTTON_PREV", CWOX_NewsFeedCenterDlg::ID_PREV},
    {"IDC_NFC_BUTTON_NEXT", CWOX_NewsFeedCenterDlg::ID_NEXT},
    {"IDC_NFC_BUTTON_UPDATE", CWOX_NewsFeedCenterDlg::ID_UPDATE},
    {"IDC_NFC_BUTTON_ITEM_DELETE", CWOX_NewsFeedCenterDlg::ID_DELETE},
};

// The window that the list's view really draws in, which is also the origin for mouse points. Null
// while the list, its view or the view's control does not exist, so callers test the result.
CWnd* ListWindow(CWOX_WOXTLCBaseListbox* list) {
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    return view && view->GetControl() ? dynamic_cast<CWnd*>(view->GetControl()) : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CWOX_NewsFeedCenterDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_NFC_DROP_UNDRAWABLE, &CWOX_NewsFeedCenterDlg::OnDropUndrawable)
END_MESSAGE_MAP()

CWOX_NewsFeedCenterDlg::CWOX_NewsFeedCenterDlg(CNewsCentre* centre)
    : CWOXRuvi_BeautyDialog(IDD, nullptr), m_centre(centre) {
    // The template has to be known before the dialog window is created from IDD, hence the call in
    // the constructor.
    RegisterTemplate();
}

CWOX_NewsFeedCenterDlg::~CWOX_NewsFeedCenterDlg() = default;

void CWOX_NewsFeedCenterDlg::RegisterTemplate() {
    // A template already found under this id is kept, so building a second dialog registers
    // nothing.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 325;
    t.cy = 170;
    t.caption = "Actualités";
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_TABSTOP, ID_HELP_BUTTON, 300, 5, 20, 14);
    t.AddItem("Static", "Actualités", WS_VISIBLE, ID_TITLE, 25, 5, 110, 10);
    t.AddItem("Static", "Actualités", WS_VISIBLE, ID_POSITION, 220, 125, 50, 10);
    t.AddItem("Button", "Actualiser les actualités", WS_VISIBLE | WS_TABSTOP, ID_UPDATE, 25, 150, 275, 16);
    t.AddItem("Button", "<", WS_VISIBLE | WS_TABSTOP, ID_PREV, 5, 65, 25, 25);
    t.AddItem("Button", ">", WS_VISIBLE | WS_TABSTOP, ID_NEXT, 290, 65, 25, 25);
    // A hidden static that holds the list's place and id. It has no WS_VISIBLE, unlike the other
    // controls.
    t.AddItem("Static", "Statique", 0, ID_ITEMLIST, 55, 45, 210, 70);
    t.AddItem("Button", "Supprimer", WS_VISIBLE | WS_TABSTOP, ID_DELETE, 270, 40, 45, 15);
    win32::RegisterDialogTemplate(IDD, t);
}

// The order matters: the names are registered before the description that refers to them is
// loaded, and the position control's text is saved before Fill, because Fill reaches
// UpdateCaption, which overwrites that text.
BOOL CWOX_NewsFeedCenterDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    for (const ControlName& c : kControlNames)
        RegisterControl(c.name, static_cast<int>(c.id));
    LoadDialogDescription(kDescriptionFile, TRUE, nullptr, TRUE);
    char text[256] = {};
    if (CWnd* position = GetDlgItem(ID_POSITION))
        ::GetWindowTextA(position->m_hWnd, text, sizeof text);
    m_captionTemplate = text;
    Fill();
    return TRUE;
}

BOOL CWOX_NewsFeedCenterDlg::PreTranslateMessage(MSG* msg) {
    // Escape closes the drop-down wherever the keys are inside the panel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CWOX_NewsFeedCenterDlg::OnCancel() {
    // Escape hides the drop-down that holds the panel; the panel stays for the next opening.
    if (auto* holder = dynamic_cast<CWOX_DropDownDialog*>(GetParent()))
        holder->HideDropDown();
    else if (CWnd* parent = GetParent())
        parent->ShowWindow(SW_HIDE);
}

// ---- the description's list ----

bool CWOX_NewsFeedCenterDlg::OnCreateCustomControl(const CWOX_Sender& sender,
                                                   const WOXCustomControlInfo& info, CWnd** control) {
    // Names other than the list's go to the base class.
    if (!control || !info.pszName || std::strcmp(info.pszName, kListName) != 0)
        return CWOXRuvi_BeautyDialog::OnCreateCustomControl(sender, info, control);
    // Created once and reused if asked again. The dialog keeps ownership through m_list; the
    // caller receives a plain pointer.
    if (!m_list) {
        m_list = std::make_unique<CWOX_WOXTLCBaseListbox>();
        m_list->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    }
    *control = m_list.get();
    return true;
}

bool CWOX_NewsFeedCenterDlg::OnCreateCustomControlWindow(const CWOX_Sender& sender,
                                                         const WOXCustomControlInfo& info, HWND* window,
                                                         UINT* id) {
    if (!info.pszName || std::strcmp(info.pszName, kListName) != 0 || !m_list || !window || !id)
        return CWOXRuvi_BeautyDialog::OnCreateCustomControlWindow(sender, info, window, id);
    const RECT& r = info.rcPlacement;
    // Zero means success here; with any other result no window or id is handed back.
    if (m_list->CreateListbox(this, ID_ITEMLIST, r.left, r.top, r.right, r.bottom) != 0)
        return false;
    m_list->SetOwnerWindow(this);
    WOXTLCViewTemplate look;
    CWOXControlTemplateCacheEntry* entry = info.pTemplateEntry;
    // An entry supplied with the request wins. Otherwise designer entry 1 is tried before entry 0,
    // and the first that contains the named template is taken.
    for (int which : {1, 0})
        if (CWOXControlTemplateCacheEntry* e = GetDesigner().GetTemplateEntry(which);
            !entry && e && info.pszTemplate && e->FindTemplateIndex(info.pszTemplate) >= 0)
            entry = e;
    // Without a usable template the look returns to its defaults, and the styles below are still
    // applied to it.
    if (!entry || !info.pszTemplate || !LoadWOXTLCViewTemplate(entry, info.pszTemplate, &look))
        look = WOXTLCViewTemplate();
    // One message a row, drawn by the dialog, paged by its buttons rather than scrolled.
    look.dwStyleToAdd |= TLS_OWNERDRAW;
    look.dwStyleToRemove |= TLS_VSCROLL | TLS_HSCROLL;
    look.dwMask |= WOXTLC_MASK_STYLE;
    m_list->ApplyViewSettings(&look);
    if (CWOX_WOXTLCView* view = m_list->GetView()) {
        view->SetViewMode(0);
        view->SetItemHeight(static_cast<SHORT>(kRowHeight));
    }
    // The placeholder and the list share one id, so the lookup may return either. Comparing
    // handles keeps the list itself from being hidden.
    if (CWnd* place = GetDlgItem(ID_ITEMLIST); place && place->m_hWnd != m_list->m_hWnd)
        place->ShowWindow(SW_HIDE);
    *window = m_list->m_hWnd;
    *id = ID_ITEMLIST;
    return true;
}

// Asks the owner window for the text. The call is synchronous, so passing the address of a local
// copy is sound, and the caller's request changes only when the owner answers with a non-zero
// result.
bool CWOX_NewsFeedCenterDlg::OnControlToolTipText(const CWOX_Sender&, const char* name,
                                                  WOXToolTipRequest* request) {
    const NewsFeedSetup& setup = m_centre->Setup();
    if (!name || !request || !setup.owner || !setup.owner->GetSafeHwnd())
        return false;
    for (const ControlName& c : kControlNames)
        if (std::strcmp(c.name, name) == 0) {
            WOXToolTipRequest asked = *request;
            asked.uToolId = c.id;
            if (!::SendMessageA(setup.owner->m_hWnd, setup.messageNumber, 7,
                                reinterpret_cast<LPARAM>(&asked)))
                return false;
            request->strText = asked.strText;
            return true;
        }
    return false;
}

void CWOX_NewsFeedCenterDlg::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    if (name && std::strcmp(name, kListName) == 0) {
        // The window goes before the object that wraps it. Afterwards m_list is null, which the
        // other methods check for.
        if (m_list && m_list->m_hWnd)
            m_list->DestroyWindow();
        m_list.reset();
        return;
    }
    CWOXRuvi_BeautyDialog::OnDestroyCustomControl(sender, name);
}

// ---- rows ----

NewsRowStyle CWOX_NewsFeedCenterDlg::RowStyle() {
    NewsRowStyle style;
    CWOX_WOXTLCView* view = m_list ? m_list->GetView() : nullptr;
    // Without a view the text colour falls back to 0, which is black.
    style.textColour = view ? view->GetColour(0x1) : 0;
    style.linkLabel = m_centre->Setup().linkLabel;
    style.placeholderText = m_centre->Setup().placeholderText;
    style.linkListener = this;
    return style;
}

// Null for a negative index, a missing list or a row of another class.
CWOX_NFC_WOXTLCViewItem* CWOX_NewsFeedCenterDlg::RowAt(int index) const {
    return m_list && index >= 0 ? dynamic_cast<CWOX_NFC_WOXTLCViewItem*>(m_list->GetItemByIndex(index))
                                : nullptr;
}

// Counts messages, not rows: with no news the list holds one placeholder row, yet this returns 0.
int CWOX_NewsFeedCenterDlg::GetItemCount() const {
    return static_cast<int>(m_centre->Listed().size());
}

// Rebuilds every row from the centre's list, in the same order, so a row's index equals the
// message's index there. Does nothing until the list window exists.
void CWOX_NewsFeedCenterDlg::Fill() {
    if (!m_list || !m_list->GetSafeHwnd())
        return;
    // Keeps OnSelectionChanged from passing selection changes caused by the rebuild on to the
    // centre.
    m_filling = true;
    // The pending undrawable messages belong to the old rows; those still listed are found again
    // when the new rows are painted.
    m_undrawable.clear();
    m_list->DeleteAllItems();
    for (INewsFeedItem* item : m_centre->Listed()) {
        auto* row = new CWOX_NFC_WOXTLCViewItem(CWOX_NFC_WOXTLCViewItem::KIND_NEWS);
        row->SetNewsItem(item);
        const time_t from = static_cast<time_t>(item->GetValidFrom());
        struct tm local {};
        localtime_r(&from, &local);
        char date[32];
        // Day, month and year without leading zeros. tm_mon counts from 0 and tm_year from 1900,
        // so 4 and 124 with day 7 give "7.5.2024".
        std::snprintf(date, sizeof date, "%d.%d.%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
        row->SetText(date);
        // A row the list refuses is still owned here and must be deleted.
        if (!m_list->AddItem(row))
            delete row;
    }
    if (m_centre->Listed().empty()) {
        auto* row = new CWOX_NFC_WOXTLCViewItem(CWOX_NFC_WOXTLCViewItem::KIND_PLACEHOLDER);
        if (!m_list->AddItem(row))
            delete row;
    }
    m_filling = false;
    // With no news the current index may be -1; raising it to 0 selects the placeholder row.
    SelectRow(std::max(0, m_centre->CurrentIndex()));
}

// Shows a row without telling the centre, whose index the caller has already settled. When the row
// does not exist, caption and timer stay as they were.
void CWOX_NewsFeedCenterDlg::SelectRow(int index) {
    CWOX_NFC_WOXTLCViewItem* row = RowAt(index);
    if (!row)
        return;
    m_filling = true;
    m_list->SelectItem(row, TRUE, FALSE);
    if (CWOX_WOXTLCView* view = m_list->GetView())
        view->EnsureVisible(row);
    m_filling = false;
    UpdateCaption();
    // The read time starts over for the message shown.
    m_visibleSeconds = 0;
    // Reusing the same timer id replaces a running timer, so the first tick comes a full second
    // from now.
    m_timer = SetTimer(kReadTimer, kReadTimerMs, nullptr);
    if (CWnd* list = ListWindow(m_list.get()))
        list->Invalidate(FALSE);
}

// Redraws the current row after its read mark changed, leaving selection and reading time alone,
// which a call to SelectRow would reset.
void CWOX_NewsFeedCenterDlg::RowReadChanged() {
    if (CWOX_NFC_WOXTLCViewItem* row = RowAt(m_centre->CurrentIndex())) {
        row->InvalidateEntity();
        RedrawRow(row);
    }
}

void CWOX_NewsFeedCenterDlg::RedrawRow(CWOX_WOXTLCViewItem* row) {
    CWnd* list = ListWindow(m_list.get());
    RECT r{};
    // Repaints just the row when its rectangle is known, otherwise the whole list. No erase is
    // requested because OnDrawItem fills the background itself.
    if (list && m_list->GetView() && m_list->GetView()->GetItemRect(row, &r))
        list->InvalidateRect(&r, FALSE);
    else if (list)
        list->Invalidate(FALSE);
}

std::string CWOX_NewsFeedCenterDlg::PositionText() const {
    char text[300];
    const int count = GetItemCount();
    // The index counts from 0 and the caption from 1: index 1 of 5 messages gives "2/5", and an
    // empty list gives "0/0".
    std::snprintf(text, sizeof text, "%s: %d/%d", m_captionTemplate.c_str(),
                  count ? m_centre->CurrentIndex() + 1 : 0, count);
    return text;
}

void CWOX_NewsFeedCenterDlg::UpdateCaption() {
    const int count = GetItemCount();
    // With -1 for an empty list both tests below fail, so both paging buttons are disabled. At
    // index 4 of 5, next is disabled and previous enabled.
    const int at = count ? m_centre->CurrentIndex() : -1;
    if (CWnd* w = GetDlgItem(ID_POSITION))
        w->SetWindowText(PositionText().c_str());
    if (CWnd* w = GetDlgItem(ID_DELETE))
        w->EnableWindow(count > 0);
    if (CWnd* w = GetDlgItem(ID_NEXT))
        w->EnableWindow(at + 1 < count);
    if (CWnd* w = GetDlgItem(ID_PREV))
        w->EnableWindow(at > 0);
}

BOOL CWOX_NewsFeedCenterDlg::OnMeasureItem(const CWOX_Sender&, tagsTLCNMeasureData* record) {
    if (!record)
        return FALSE;
    record->width = kRowWidth;
    record->height = kRowHeight;
    return TRUE;
}

BOOL CWOX_NewsFeedCenterDlg::OnDrawItem(const CWOX_Sender&, HDC dc, const RECT& rect, UINT,
                                        CWOX_WOXTLCViewItem* item) {
    auto* row = dynamic_cast<CWOX_NFC_WOXTLCViewItem*>(item);
    if (!row || !dc)
        return FALSE;
    CWOX_WOXTLCView* view = m_list ? m_list->GetView() : nullptr;
    HBRUSH back = ::CreateSolidBrush(view ? view->GetColour(0x2) : RGB(255, 255, 255));
    ::FillRect(dc, &rect, back);
    ::DeleteObject(back);
    // The placeholder row has no news item, so a failure to draw it removes nothing.
    if (!DrawNewsRow(row, dc, rect, RowStyle()) && row->GetNewsItem()) {
        // Markup that cannot be read: the row leaves the list once the paint is over; the
        // message stays and comes back with the next delivery.
        row->InvalidateEntity();
        // One message serves the whole batch: it is posted for the first entry, and later failures
        // join the vector before it is handled.
        if (m_undrawable.empty())
            PostMessage(WM_NFC_DROP_UNDRAWABLE, 0, 0);
        // A row may be painted several times before the message arrives; each item is kept once.
        if (std::find(m_undrawable.begin(), m_undrawable.end(), row->GetNewsItem()) == m_undrawable.end())
            m_undrawable.push_back(row->GetNewsItem());
    }
    return TRUE;
}

LRESULT CWOX_NewsFeedCenterDlg::OnDropUndrawable(WPARAM, LPARAM) {
    std::vector<INewsFeedItem*> drop;
    // Taken into a local vector because the refill clears m_undrawable, which would upset a loop
    // running over it.
    drop.swap(m_undrawable);
    // Unlisting refills the list (through the centre's change), which forgets the rows.
    for (INewsFeedItem* item : drop)
        m_centre->Unlist(item);
    return 0;
}

void CWOX_NewsFeedCenterDlg::OnSelectionChanged(const CWOX_Sender&, int) {
    if (m_filling || !m_list)
        return;
    // Handles a selection made in the list itself. An index equal to the current one is ignored,
    // so the reading time is not restarted. The placeholder's index 0 is refused by Select, since
    // an empty list has no such message.
    const int index = m_list->GetItemIndex(m_list->GetFirstSelectedItem());
    if (index >= 0 && index != m_centre->CurrentIndex() && m_centre->Select(index))
        SelectRow(index);
}

// ---- reading time ----

void CWOX_NewsFeedCenterDlg::OnTimer(UINT_PTR id) {
    if (id != m_timer || !m_timer)
        return CWOXRuvi_BeautyDialog::OnTimer(id);
    // Once the count is reached it stays there, and an already read message is left alone.
    if (m_visibleSeconds == kReadAfterTicks) {
        INewsFeedItem* item = m_centre->CurrentItem();
        if (!item || item->IsRead())
            return;
        // Stopped before marking, so that a timer started by a refill during the marking would not
        // be the one killed.
        KillTimer(m_timer);
        m_timer = 0;
        m_visibleSeconds = 0;
        m_centre->MarkCurrentRead();
        return;
    }
    CWnd* holder = GetParent();
    // While the panel or its holder is hidden the count pauses and keeps its value.
    if (IsWindowVisible() && (!holder || holder->IsWindowVisible()))
        ++m_visibleSeconds;
}

void CWOX_NewsFeedCenterDlg::OnDestroy() {
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

// ---- pointer and links ----

void CWOX_NewsFeedCenterDlg::MouseOverRow(POINT listPoint, int kind, CWOX_WOXTLCViewItem* under) {
    if (!under && m_list)
        under = m_list->HitTest(listPoint.x, listPoint.y);
    auto* row = dynamic_cast<CWOX_NFC_WOXTLCViewItem*>(under);
    EntityPointer entity = row ? row->GetEntity() : EntityPointer();
    if (!entity)
        return;
    const RECT content = row->GetContentRect();
    EntityMouseEvent event;
    // Entities work relative to their content rectangle: list point (60, 30) with content at (10,
    // 5) becomes (50, 25).
    event.x = listPoint.x - content.left;
    event.y = listPoint.y - content.top;
    event.kind = kind;
    // A true result means the entity's look changed or may have, so the row is painted again.
    if (entity->onMouseEvent(event))
        RedrawRow(row);
}

void CWOX_NewsFeedCenterDlg::OnLButtonDown(const CWOX_Sender&, POINT point, CWOX_WOXTLCViewItem* item) {
    // The list tells the press at its screen point.
    if (CWnd* list = ListWindow(m_list.get()))
        ::ScreenToClient(list->m_hWnd, &point);
    MouseOverRow(point, 0, item);
}

BOOL CWOX_NewsFeedCenterDlg::OnMouseMove(const CWOX_Sender&, POINT screen) {
    if (CWnd* list = ListWindow(m_list.get())) {
        ::ScreenToClient(list->m_hWnd, &screen);
        // The move notice names no row, so null asks MouseOverRow to hit-test.
        MouseOverRow(screen, 2, nullptr);
    }
    return FALSE;
}

void CWOX_NewsFeedCenterDlg::onHover(const HoverEvent& event) {
    ::SetCursor(::LoadCursor(nullptr, event.overLink == 1 ? IDC_HAND : IDC_ARROW));
}

void CWOX_NewsFeedCenterDlg::onAction(const ActionEvent& event) {
    // Stored before the command is posted, so the link's action and address are in place when the
    // command is handled.
    m_lastAction = {event.action, event.url};
    // The drop-down container hears this as the link's command.
    PostMessage(WM_COMMAND, MAKEWPARAM(ID_ITEMLIST, 0), 0);
    // Following a link marks the message at once, without waiting for the reading time.
    m_centre->MarkCurrentRead();
}

BOOL CWOX_NewsFeedCenterDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == ID_PREV || id == ID_NEXT)) {
        // At either end Navigate returns false and the view stays put, but the click still counts
        // as handled. Other commands, including the one onAction posts, go to the base class.
        if (m_centre->Navigate(id == ID_PREV ? -1 : 1))
            SelectRow(m_centre->CurrentIndex());
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}
