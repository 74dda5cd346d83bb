/*
 * Runs a dialog panel around a tree-list control that is created from a library loaded at run
 * time. RefreshList turns the track's objects into items, each with a heap record that the panel
 * owns and frees in RemoveItem; events come back through WindowProc to OnListNotify. Layout and
 * zoom both end in CalcItemSize, whose result sets the control's cell and image sizes. Living
 * panels are registered in a shared set, which also decides how long the thread's activation hook
 * stays installed. The control may be missing, so methods that use it check m_control first.
 */
#include "objects/FotoOverViewBase.h"

#include "audio/Playback.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/TimelineColors.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"
#include "objects/StoryboardThumbnails.h"
#include "video/ChangedFiles.h"
#include "views/DocObjectServices.h"
#include "model/ViewServices.h"

#include "WOXGuiLibraries/woxgui/Source/WOXFader.h"

#include <afxwin.h>

#include <set>
#include <vector>

namespace {

using namespace modelwalk;

// Panels are compared by address only. The function-local static is built on first use, so a panel
// can register however early it is constructed.
std::set<const CFotoOverViewBase*>& LivePanels() {
    static std::set<const CFotoOverViewBase*> panels;
    return panels;
}

// While panels live, the GUI thread's sent messages are watched for the activation of their
// top-level windows.
HHOOK g_activationHook = nullptr; // GUI thread only

// This hook type runs after the window procedure has handled the message, so a window has finished
// its own activation before the panels inside it refresh. Deactivation (WA_INACTIVE) is passed
// over, and the call goes on to the next hook in any case.
LRESULT CALLBACK WatchActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (sent && sent->message == WM_ACTIVATE &&
            (LOWORD(sent->wParam) == WA_ACTIVE || LOWORD(sent->wParam) == WA_CLICKACTIVE))
            CFotoOverViewBase::RefreshPanelsInside(sent->hwnd);
    }
    return CallNextHookEx(g_activationHook, code, wParam, lParam);
}

constexpr DWORD kListStyle = 0x881147;
constexpr DWORD kListExStyle = 0x20400;

} // namespace

// The first living panel installs the hook, and later ones share it. It covers only the calling
// thread, so panels have to be constructed on the thread that owns their windows.
CFotoOverViewBase::CFotoOverViewBase(UINT templateId, CWnd* parent, ProjektInfo* arrangement)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_arrangement(arrangement) {
    LivePanels().insert(this);
    if (!g_activationHook)
        g_activationHook =
            ::SetWindowsHookExA(WH_CALLWNDPROCRET, &WatchActivation, nullptr, ::GetCurrentThreadId());
}

// The panel leaves the set first, so IsLive already answers false during the rest of the
// destruction. The last panel to go removes the hook, and clearing the handle lets a later panel
// install it again.
CFotoOverViewBase::~CFotoOverViewBase() {
    LivePanels().erase(this);
    if (LivePanels().empty() && g_activationHook) {
        ::UnhookWindowsHookEx(g_activationHook);
        g_activationHook = nullptr;
    }
    TearDownControl();
}

void CFotoOverViewBase::RefreshPanelsInside(HWND activated) {
    if (!activated)
        return;
    // A copy: a refresh may close a panel.
    const std::vector<const CFotoOverViewBase*> panels(LivePanels().begin(), LivePanels().end());
    // IsLive comes before any access through the pointer: an earlier refresh in this loop may have
    // destroyed a panel that is still in the copy. The root window test then leaves out panels
    // that sit in other top-level windows.
    for (const CFotoOverViewBase* p : panels) {
        auto* panel = const_cast<CFotoOverViewBase*>(p);
        // A panel that is a top-level window of its own takes its activation itself.
        if (IsLive(panel) && panel->m_hWnd && panel->m_hWnd != activated &&
            ::GetAncestor(panel->m_hWnd, GA_ROOT) == activated)
            panel->OnActivateRefresh();
    }
}

bool CFotoOverViewBase::IsLive(const CFotoOverViewBase* panel) {
    return panel && LivePanels().count(panel) != 0;
}

ProjektInfo* CFotoOverViewBase::GetArrangement() {
    return m_arrangement;
}

// The order matters: the skin supplies colours and bitmap size, then the control is created and
// styled, then laid out, and only then filled. If the control cannot be created, the dialog still
// opens and m_control stays null.
BOOL CFotoOverViewBase::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Entry n stands for zoom step base + n - 2, as OnZoomComboChanged reads it, so the
    // preselected entry 2 (100%) is the base step. CB_SETCURSEL sends no CBN_SELCHANGE, so no zoom
    // change is started here.
    if (HWND combo = ::GetDlgItem(m_hWnd, IDC_FOV_ZOOM_COMBO)) {
        static const struct {
            UINT id;
            const char* text;
        } kEntries[] = {{3486, "50%"}, {3496, "75%"}, {3487, "100%"}, {3497, "125%"}, {3488, "150%"}, {3498, "175%"}};
        for (const auto& e : kEntries)
            ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResStringDefault(e.id, e.text)));
        ::SendMessageA(combo, CB_SETCURSEL, 2, 0);
    }
    // Has to run before the colours are handed to the control and before LayoutContent, which does
    // nothing while m_contentBitmap.cx is 0.
    LoadOverviewSkin();
    m_module = ::LoadLibraryA("WOXTLC.dll");
    auto create = m_module ? reinterpret_cast<PFN_CreateWOXTreeListCtrl>(
                                 reinterpret_cast<void*>(::GetProcAddress(m_module, "CreateWOXTreeListCtrl")))
                           : nullptr;
    const RECT initial{0, 0, 100, 100};
    CWOXTreeListBase* made = create ? create(this, &initial, nullptr, nullptr) : nullptr;
    // The export returns the general base type. A control without the V1_16 interface gives null
    // here and is handed back to the library below.
    m_control = dynamic_cast<CWOXTreeListBaseV1_16*>(made);
    if (!m_control) {
        // Without the component the panel stays empty.
        if (made) {
            auto destroy = reinterpret_cast<PFN_DestroyWOXTreeListCtrl>(
                reinterpret_cast<void*>(::GetProcAddress(m_module, "DestroyWOXTreeListCtrl")));
            if (destroy)
                destroy(made);
        }
        if (m_module)
            ::FreeLibrary(m_module);
        m_module = nullptr;
        return TRUE;
    }
    m_control->SetStyle(kListStyle);
    m_control->SetExStyle(kListExStyle);
    m_control->SetTextColor(m_textColour);
    m_control->SetBkColor(m_backgroundColour);
    m_control->SetViewMode(1);
    m_control->SetFlow(1);
    // Only the insertion mark's colour: the one that shows where dropped objects go.
    tagsTLCOptions options;
    options.mask = 0x40;
    options.dropMarkerColor = GetDestinationMarkerColour();
    m_control->SetOptions(&options);
    // Cell and image sizes are set in here, ahead of the first items.
    LayoutContent();
    // CreatePointFont counts in tenths of a point, so 80 means 8 point. The handle check keeps an
    // existing font from being created a second time.
    if (!m_listFont.GetSafeHandle())
        m_listFont.CreatePointFont(80, "Arial");
    m_control->SetFont(&m_listFont);
    m_control->SetNotifyTarget(WM_FOV_LIST_NOTIFY, m_hWnd);
    RemoveAllItems();
    // RefreshList in this class tests only bits 1 and 2, so the value 4 fills the list without
    // scrolling.
    RefreshList(4);
    return TRUE;
}

// Undoes OnInitDialog in reverse: the item records are freed while the control can still list
// them, the control is destroyed by its own library, and only then is the library released,
// because the control's code lives in it. It runs on WM_DESTROY and again from the destructor; the
// cleared members make the second call do nothing.
void CFotoOverViewBase::TearDownControl() {
    if (m_control && m_module) {
        RemoveAllItems();
        auto destroy = reinterpret_cast<PFN_DestroyWOXTreeListCtrl>(
            reinterpret_cast<void*>(::GetProcAddress(m_module, "DestroyWOXTreeListCtrl")));
        if (destroy)
            destroy(m_control);
    }
    m_control = nullptr;
    if (m_module)
        ::FreeLibrary(m_module);
    m_module = nullptr;
}

// The layout holds both rectangles in panel coordinates. With the control at left 20 and the item
// area at left 30, the result starts at 10.
RECT CFotoOverViewBase::ItemAreaInControl() const {
    RECT r = m_layout.itemArea;
    ::OffsetRect(&r, -m_layout.control.left, -m_layout.control.top);
    return r;
}

// Returns early without a control, placeholder or content bitmap, which covers a WM_SIZE that
// arrives before OnInitDialog has finished.
void CFotoOverViewBase::LayoutContent() {
    HWND placeholder = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_FOV_CONTENT) : nullptr;
    if (!m_control || !placeholder || m_contentBitmap.cx <= 0)
        return;
    // The placeholder comes in screen coordinates; mapping both corners turns it into panel client
    // coordinates, the system used for m_layout.
    RECT r{};
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    m_layout = LayoutStoryboardContent(r, m_skin, m_contentBitmap);
    m_control->SetPartRect(1, &m_layout.control);
    m_control->SetPartRect(4, &m_layout.scrollBar);
    m_control->SetPartRect(7, &m_layout.faderUp);
    m_control->SetPartRect(8, &m_layout.faderDown);
    m_control->SetPartRect(3 | 0x80000000u, &m_layout.itemArea);
    // The base size has to be renewed before CalcItemSize, since a derived class may compute it
    // from the new layout.
    ComputeBaseItemSize();
    const SIZE s = CalcItemSize();
    // A cell is one pixel larger than its item each way: an item of 120 by 90 gets a cell of 121
    // by 91.
    m_control->SetCellSize(nullptr, s.cx + 1, s.cy + 1);
    m_control->SetImageSize(nullptr, TRUE, s.cx, s.cy);
}

// Joins the zoom state with the width of the item area. Without a control the width is passed as
// -1.
SIZE CFotoOverViewBase::CalcItemSize() {
    const RECT area = ItemAreaInControl();
    return ::CalcItemSize(m_zoom, m_thumbAspect, m_thumbBorders, m_control ? area.right - area.left : -1);
}

// Returns false and changes nothing when the step is not accepted. Otherwise the items are
// dropped, the sizes set, and the list filled again; the selection returns through the flags of
// the objects, which InsertObjectItem reads. Without a control only the step is stored, ready for
// the next layout.
bool CFotoOverViewBase::SetZoomStep(int32_t step, bool moveFader) {
    if (!IsZoomStepAccepted(m_zoom, step))
        return false;
    m_zoom.step = step;
    if (m_control) {
        RemoveAllItems();
        const SIZE s = CalcItemSize();
        m_control->SetCellSize(nullptr, s.cx + 1, s.cy + 1);
        m_control->SetImageSize(nullptr, TRUE, s.cx, s.cy);
        RefreshList(0);
    }
    // Used when the change did not come from the fader, so that it follows the new step.
    if (moveFader)
        if (auto* fader = dynamic_cast<CWOX_Fader*>(GetDlgItem(IDC_FOV_ZOOM_FADER)))
            fader->SetPosEx(step, true, false);
    return true;
}

void CFotoOverViewBase::OnZoomComboChanged() {
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FOV_ZOOM_COMBO);
    const LRESULT entry = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : -1;
    // CB_GETCURSEL gives -1 when nothing is selected, which fails the range test. With base 5,
    // entry 0 (50%) asks for step 3 and entry 5 (175%) for step 8.
    if (entry >= 0 && entry <= 5)
        SetZoomStep(m_zoom.base + static_cast<int32_t>(entry) - 2, true);
}

// Puts the object at position index among the items and returns null for objects the storyboard
// does not show. The new record belongs to the item from then on and is freed by RemoveItem.
TreeElement* CFotoOverViewBase::InsertObjectItem(PlayListEntry* o, int32_t index) {
    if (!m_control || !IsStoryboardObject(o))
        return nullptr;
    TreeElement* after = TLI_LAST;
    if (index == 0) {
        after = TLI_FIRST;
    } else {
        TreeElement* e = m_control->GetChildItem(TLI_ROOT);
        // Walks to the item at position index - 1. For index 3 it takes two steps from the first
        // item and inserts after the third. If the list is shorter, e becomes null and the item
        // goes to the end.
        for (int32_t i = 1; e && i < index; ++i)
            e = m_control->GetNextSiblingItem(e);
        if (e)
            after = e;
    }
    auto* record = new tOverviewItem;
    FillOverviewItem(record, o);
    TreeElement* item = m_control->InsertItem(o->ple_Name, reinterpret_cast<ULONG_PTR>(record), TLI_ROOT, after);
    // No item took over the record, so it is freed here.
    if (!item) {
        delete record;
        return nullptr;
    }
    m_control->ChangeItemState(item, FOV_ITEM_MOVABLE | (IsSelected(o) ? FOV_ITEM_SELECTED : 0u), 0);
    return item;
}

// Both 0 and -1 count as no record. RemoveItem writes the 0.
tOverviewItem* CFotoOverViewBase::GetItemRecord(TreeElement* item) {
    if (!m_control || !item)
        return nullptr;
    const ULONG_PTR data = m_control->GetItemData(item);
    if (data == 0 || data == static_cast<ULONG_PTR>(-1))
        return nullptr;
    return reinterpret_cast<tOverviewItem*>(data);
}

PlayListEntry* CFotoOverViewBase::GetItemObject(TreeElement* item) {
    tOverviewItem* r = GetItemRecord(item);
    return r ? r->object : nullptr;
}

// The record is freed and the item's data cleared before the deletion, so a lookup made while the
// control deletes the item finds null and not a freed record.
void CFotoOverViewBase::RemoveItem(TreeElement* item) {
    if (!m_control || !item)
        return;
    delete GetItemRecord(item);
    m_control->SetItemData(item, 0);
    m_control->DeleteItem(item);
}

void CFotoOverViewBase::RemoveAllItems() {
    if (!m_control)
        return;
    RemoveItemsFrom(m_control->GetChildItem(TLI_ROOT), false);
}

// The hint test is reached only with keepHint. RemoveAllItems passes false, so tearing down from
// the destructor makes no virtual call here.
void CFotoOverViewBase::RemoveItemsFrom(TreeElement* first, bool keepHint) {
    if (!m_control)
        return;
    // Collected first: a removal changes the siblings.
    std::vector<TreeElement*> items;
    for (TreeElement* e = first; e; e = m_control->GetNextSiblingItem(e))
        if (!keepHint || !IsEmptyHintItem(e))
            items.push_back(e);
    for (TreeElement* e : items)
        RemoveItem(e);
}

// Only adds items, so the caller has to empty the list first or objects appear twice. Bit 1
// scrolls back to the remembered top item, or to the first selected one if that is not found; bit
// 2 makes the first selected item visible.
void CFotoOverViewBase::RefreshList(UINT flags) {
    ProjektInfo* a = GetArrangement();
    if (!m_control || !a)
        return;
    TreeElement* top = nullptr;
    int32_t index = 0;
    // The index counts skipped objects too. After one shown and one skipped object the next has
    // index 2, finds only one item before it and is appended, so track order is kept.
    for (PlayListEntry* o = FirstObject(FirstTrack(a)); o; o = NextObject(o), ++index) {
        if (!IsStoryboardObject(o))
            continue;
        TreeElement* item = InsertObjectItem(o, index);
        if (item && index == m_topIndex)
            top = item;
    }
    if (flags & 1) {
        if (TreeElement* t = top ? top : m_control->GetFirstSelectedItem())
            m_control->SetFirstVisibleItem(t);
    }
    if (flags & 2)
        if (TreeElement* s = m_control->GetFirstSelectedItem())
            m_control->EnsureVisible(s);
    m_control->Invalidate(FALSE);
}

// Remembers how many items precede the first shown one, for RefreshList with bit 1. If the third
// item is the first shown, the result is 2; if none is shown, the walk runs to the end and gives
// the item count.
void CFotoOverViewBase::FindTopItemIndex() {
    if (!m_control)
        return;
    TreeElement* first = nullptr;
    ForEachShownItem([&](TreeElement* e) {
        if (!first)
            first = e;
    });
    int32_t i = 0;
    for (TreeElement* e = m_control->GetChildItem(TLI_ROOT); e && e != first; e = m_control->GetNextSiblingItem(e))
        ++i;
    m_topIndex = i;
}

// The list is the source here: old flags are cleared, the first selected item's object becomes the
// active one, and then the objects of the selected items are flagged. Items without an object are
// passed over.
void CFotoOverViewBase::TakeSelectionFromList() {
    ProjektInfo* a = GetArrangement();
    if (!m_control || !a)
        return;
    ClearObjectFlagsOfArrangement(a, PLE_SELECTED);
    TreeElement* first = m_control->GetFirstSelectedItem();
    if (PlayListEntry* o = GetItemObject(first))
        SetActiveObject(a, o, true);
    for (TreeElement* e = first; e; e = m_control->GetNextSelectedItem(e))
        if (PlayListEntry* o = GetItemObject(e))
            o->ple_Flags |= PLE_SELECTED;
}

// Clears both sides, the items' state and the objects' flags, so that they agree. The notification
// comes last, when derived classes can already read the cleared state, and also without a control.
void CFotoOverViewBase::ClearListSelection() {
    if (m_control)
        for (TreeElement* e = m_control->GetChildItem(TLI_ROOT); e; e = m_control->GetNextSiblingItem(e))
            m_control->ChangeItemState(e, 0, FOV_ITEM_SELECTED);
    if (ProjektInfo* a = GetArrangement())
        ClearObjectFlagsOfArrangement(a, PLE_SELECTED);
    OnSelectionCleared();
}

bool CFotoOverViewBase::GetItemRects(TreeElement* item, SlideRects* rects) {
    if (!item || !m_control || !rects)
        return false;
    *rects = ComputeSlideRects(ItemCell(item), m_thumbBorders, RECT{0, 0, 0, 0}, 4.0 / 3.0);
    return true;
}

// The control's rectangle is moved by the origin of the item area to give control client
// coordinates. A null item or missing control gives an empty rectangle.
RECT CFotoOverViewBase::ItemCell(TreeElement* item) {
    RECT cell{};
    if (!m_control || !item)
        return cell;
    m_control->GetItemRect(item, &cell, FALSE);
    const RECT area = ItemAreaInControl();
    ::OffsetRect(&cell, area.left, area.top);
    return cell;
}

TreeElement* CFotoOverViewBase::FindObjectItem(const PlayListEntry* object) {
    if (!m_control || !object)
        return nullptr;
    for (TreeElement* e = m_control->GetChildItem(TLI_ROOT); e; e = m_control->GetNextSiblingItem(e))
        if (GetItemObject(e) == object)
            return e;
    return nullptr;
}

void CFotoOverViewBase::RedrawObjectItem(PlayListEntry* object) {
    if (!m_control || !object || !m_control->m_hWnd)
        return;
    RECT client{};
    m_control->GetClientRect(&client);
    ForEachShownItem([&](TreeElement* e) {
        SlideRects r;
        if (GetItemObject(e) != object || !GetItemRects(e, &r))
            return;
        RECT inside{};
        // The intersection equals the thumbnail only if the thumbnail lies wholly inside the
        // client area. One spanning 0 to 80 in a client area 60 wide is cut to 60 and causes no
        // repaint here.
        if (::IntersectRect(&inside, &r.thumb, &client) && ::EqualRect(&inside, &r.thumb))
            ::InvalidateRect(m_control->m_hWnd, &r.slide, FALSE);
    });
}

// The point is taken by value, so the conversion to client coordinates does not reach the caller.
// Empty space and items without an object both give null.
PlayListEntry* CFotoOverViewBase::ObjectAtPoint(POINT screen) {
    if (!m_control || !m_control->m_hWnd)
        return nullptr;
    ::ScreenToClient(m_control->m_hWnd, &screen);
    return GetItemObject(m_control->HitTest(screen.x, screen.y, nullptr));
}

// Gives the position in the track, not among the items, so objects without an item count as well.
// A point that hits no object gives the object count, which means behind the last one; without a
// track the result is 0.
int32_t CFotoOverViewBase::InsertIndexAtPoint(POINT screen) {
    ProjektInfo* a = GetArrangement();
    SampleInfo* track = a ? FirstTrack(a) : nullptr;
    if (!track)
        return 0;
    PlayListEntry* hit = ObjectAtPoint(screen);
    int32_t i = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o), ++i)
        if (o == hit)
            return i;
    return track->si_PlayListEntryList.count;
}

// Does nothing during playback. Mode 0 makes the item the first visible one, any other mode
// scrolls only until it is visible.
void CFotoOverViewBase::ScrollToObjectAt(int32_t position, int mode) {
    if (!m_control || IsPlayingFlagSet())
        return;
    for (TreeElement* e = m_control->GetChildItem(TLI_ROOT); e; e = m_control->GetNextSiblingItem(e)) {
        PlayListEntry* o = GetItemObject(e);
        // Both ends count as inside, and the first match wins: with objects at 0 to 100 and 100 to
        // 200, position 100 picks the first.
        if (o && o->ple_StartZeit <= position && position <= o->ple_EndZeit) {
            if (mode != 0)
                m_control->EnsureVisible(e);
            else
                m_control->SetFirstVisibleItem(e);
            return;
        }
    }
}

// Takes the start of the first and the end of the last shown item that has an object. With no such
// item the outputs keep their old values, so the caller has to set them beforehand. Either pointer
// may be null.
void CFotoOverViewBase::GetVisibleRange(int32_t* start, int32_t* end) {
    if (!m_control)
        return;
    TreeElement *first = nullptr, *last = nullptr;
    ForEachShownItem([&](TreeElement* e) {
        if (!GetItemObject(e))
            return;
        if (!first)
            first = e;
        last = e;
    });
    if (PlayListEntry* o = GetItemObject(first); o && start)
        *start = o->ple_StartZeit;
    if (PlayListEntry* o = GetItemObject(last); o && end)
        *end = o->ple_EndZeit;
}

void CFotoOverViewBase::UpdateTrackViewRange() {
    // The track views of the storyboard follow the visible slides; they are re-evaluated by the
    // next redraw of the arrangement.
    if (ProjektInfo* a = GetArrangement(); a && m_control)
        RedrawArrangement(a, 0);
}

void CFotoOverViewBase::OnActivateRefresh() {
    // Pictures written by another program while the panel was in the background show anew.
    if (ReloadChangedObjectFiles() > 0)
        ClearStoryboardPictureCache();
    if (m_control && m_control->m_hWnd)
        m_control->Invalidate(FALSE);
}

// Every code is answered with 1, including those not handled here.
LRESULT CFotoOverViewBase::OnListNotify(UINT code, LPARAM value) {
    switch (code) {
    case TLCN_LBUTTONUP: {
        auto* r = reinterpret_cast<tagsTLCNItemsData*>(value);
        // An event record without items drops the selection, but only if there is one, so
        // OnSelectionCleared is not called needlessly.
        if (r && r->count == 0 && m_control && m_control->GetSelectedCount() > 0)
            ClearListSelection();
        break;
    }
    case TLCN_DELETEKEY: {
        // The delete service receives only the arrangement, so the list selection has to be in the
        // objects' flags before the call.
        TakeSelectionFromList();
        const DocObjectServices& s = GetDocObjectServices();
        if (s.deleteStoryboardSelection)
            s.deleteStoryboardSelection(GetArrangement());
        break;
    }
    case TLCN_DRAWBACKGROUND:
        DrawListBackground(reinterpret_cast<tagsTLCNDrawData*>(value));
        break;
    case TLCN_DRAWITEM: {
        auto* r = reinterpret_cast<tagsTLCNDrawData*>(value);
        if (r && (r->flags & 0x8))
            DrawListItem(r);
        break;
    }
    default:
        break;
    }
    return 1;
}

// Where the base class is called first, the panel's own step relies on its result: the layout on
// the new size, the focus on the finished mouse handling.
LRESULT CFotoOverViewBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_FOV_LIST_NOTIFY:
        return OnListNotify(static_cast<UINT>(wParam), lParam);
    case WM_SIZE: {
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        LayoutContent();
        return r;
    }
    case WM_DESTROY:
        // The control is taken down while the panel's window still exists; the message then goes
        // on to the base class.
        TearDownControl();
        break;
    case WM_ACTIVATE: {
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE)
            OnActivateRefresh();
        return r;
    }
    case WM_COMMAND:
        // This command ends here and does not reach the base class.
        if (LOWORD(wParam) == 3487 && HIWORD(wParam) == 0)
            return 0;
        if (LOWORD(wParam) == IDC_FOV_ZOOM_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
            OnZoomComboChanged();
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        // Focus goes to the list after clicks and wheel turns on the panel, so that keys such as
        // delete reach the control.
        if (m_control && m_control->m_hWnd)
            ::SetFocus(m_control->m_hWnd);
        return r;
    }
    default:
        break;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}
