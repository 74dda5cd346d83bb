/*
 * Keeps the program's layouts and layout windows and brings the windows into the state the active
 * layout asks for. Several layouts can share one number; m_selection holds the one chosen for each
 * number. Changes of number, kind or visible set end in ApplyLayoutState, which creates and
 * destroys windows, prepares them, moves the main frame, recalculates the others around it and
 * shows them. During such a pass m_busy blocks unforced recalculation and m_applyFlags carries the
 * flags to the helpers. Windows may vanish during a pass, so its loops walk copies of the list and
 * check registration before touching a window.
 */
#include "layout/ScreenLayoutManager.h"

#include "layout/LayoutCalculator.h"
#include "layout/LayoutDock.h"
#include "layout/LayoutHelpers.h"
#include "layout/LayoutSettings.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool KindDiffers(uint32_t a, uint32_t b) {
    return !SameLayoutKind(a, b);
}

// Clears a flag for the length of a scope, whatever the way out.
struct BusyScope {
    BYTE& flag;
    explicit BusyScope(BYTE& f) : flag(f) { flag = 1; }
    ~BusyScope() { flag = 0; }
};

} // namespace

CScreenLayoutManager::CScreenLayoutManager() {
    const CLayoutWndManager::_creationEntry* table = CLayoutWndManager::GetCreationTable();
    // The table has 32 slots, and those without a create function are skipped.
    for (int i = 0; i < 32; ++i)
        if (table[i].create)
            RegisterCreationEntry(table[i]);
}

// Layouts are saved first, while they still exist. Each window then loses its manager pointer, so
// one that outlives the manager holds no dangling reference. Only windows the manager created are
// destroyed here; the others are just detached.
CScreenLayoutManager::~CScreenLayoutManager() {
    SaveLayouts(LAYOUT_LOCATION_USER);
    for (CLayout* layout : m_layouts)
        delete layout;
    m_layouts.clear();
    m_selection.clear();
    std::vector<CLayoutWnd*> created;
    for (CLayoutWnd* wnd : m_windows) {
        wnd->m_manager = nullptr;
        if (wnd->m_createdByManager)
            created.push_back(wnd);
    }
    // Emptied before the windows are destroyed; the loop below runs over the separate list, so
    // changes to m_windows cannot disturb it.
    m_windows.clear();
    for (CLayoutWnd* wnd : created)
        wnd->DestroyLayoutWindow();
}

// A second entry with the same id replaces the first.
void CScreenLayoutManager::RegisterCreationEntry(const CLayoutWndManager::_creationEntry& entry) {
    m_creation[entry.id] = entry;
}

// ---- Loading and saving ----

void CScreenLayoutManager::Init(const _tLayoutDescriptionBlock* block, tLayoutNumber initialNumber) {
    CLayoutReadScope scope;
    m_activeNumber = initialNumber;
    m_previousNumber = initialNumber;
    // Sources are read in the order built-in, preset, user. AddLayout matches by name, so a later
    // source updates the layout an earlier one made instead of adding a second.
    if (block)
        for (int i = 0; i < block->count && i < 10; ++i)
            AddLayout(&block->descriptions[i], true);
    LoadLayouts(LAYOUT_LOCATION_PRESET);
    LoadLayouts(LAYOUT_LOCATION_USER);
    // SelectLayout clears the flag on the other layouts of the same number, so when two of them
    // carry it, the first in the list wins.
    for (CLayout* layout : m_layouts)
        if (layout->GetOptions() & LAYOUT_OPT_ACTUAL_SET)
            SelectLayout(layout, layout->GetNumber());
}

// Finds a layout by name, ignoring case, or creates it, then fills it from the description. The
// manager owns the result and deletes it in its destructor. A description without a name gives
// null.
CLayout* CScreenLayoutManager::AddLayout(const _tLayoutDescription* description, bool builtIn) {
    if (!description || !description->name || !description->name[0])
        return nullptr;
    CLayout* found = nullptr;
    for (CLayout* layout : m_layouts)
        if (strcasecmp(layout->GetName(), description->name) == 0) {
            found = layout;
            break;
        }
    if (!found) {
        found = new CLayout(this);
        m_layouts.push_back(found);
    }
    if (builtIn)
        found->ReadPresetRules(description);
    else
        found->LoadFromDescription(description);
    // Windows registered before the layout came get their records now.
    for (CLayoutWnd* wnd : m_windows)
        found->EnsureWindowInfo(wnd->m_id);
    return found;
}

// Names are stored under the keys "0", "1" and so on up to count - 1, the form SaveLayouts writes.
// An entry with an empty name or an unreadable description is skipped and the rest still load.
void CScreenLayoutManager::LoadLayouts(DWORD location) {
    const int count = ReadLayoutInt(location, "LAYOUT", "count", 0);
    for (int i = 0; i < count && i < 4096; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        const std::string name = ReadLayoutTextString(location, "LAYOUT", key);
        if (name.empty())
            continue;
        _tLayoutDescription d;
        std::memset(&d, 0, sizeof d);
        // Borrows the buffer of name, so the description must not be used beyond this pass of the
        // loop.
        d.name = name.c_str();
        if (ReadLayoutDescription(location, &d, LAYOUT_MODE_NAMED))
            AddLayout(&d, false);
    }
}

void CScreenLayoutManager::SaveLayouts(DWORD location) {
    if (!IsLayoutSavingEnabled())
        return;
    LayoutWriteBatch batch; // every file written once, whole
    WriteLayoutText(location, "LAYOUT", nullptr, nullptr);
    int written = 0;
    for (CLayout* layout : m_layouts) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", written);
        WriteLayoutText(location, "LAYOUT", key, layout->GetName());
        layout->Save();
        ++written;
    }
    // Equals the number of names written, so with three layouts the keys are 0 to 2 and the count
    // is 3.
    WriteLayoutInt(location, "LAYOUT", "count", written);
}

// ---- Selection ----

CLayout* CScreenLayoutManager::FindLayout(tLayoutNumber number) {
    auto it = m_selection.find(number);
    if (it != m_selection.end())
        return it->second;
    for (CLayout* layout : m_layouts)
        if (layout->GetNumber() == number) {
            SelectLayout(layout, number);
            return layout;
        }
    return nullptr;
}

// Makes the layout the choice for a number. Of all layouts sharing the layout's own number, it
// alone keeps LAYOUT_OPT_ACTUAL_SET, the flag from which Init restores the choice at the next
// start.
void CScreenLayoutManager::SelectLayout(CLayout* layout, tLayoutNumber number) {
    if (!layout)
        return;
    m_selection[number] = layout;
    for (CLayout* other : m_layouts) {
        if (other->GetNumber() != layout->GetNumber())
            continue;
        const uint32_t options = other->GetOptions();
        other->SetOptions(other == layout ? (options | LAYOUT_OPT_ACTUAL_SET) : (options & ~LAYOUT_OPT_ACTUAL_SET));
    }
    // Stays set until the next ApplyLayoutState takes it into its flags and clears it.
    m_stateBits |= LAYOUT_APPLY_CHANGED;
}

uint32_t CScreenLayoutManager::GetActiveWindows() {
    CLayout* layout = GetActiveLayout();
    return layout ? layout->GetVisibleWindows() : 0;
}

uint32_t CScreenLayoutManager::GetActiveOptions() {
    CLayout* layout = GetActiveLayout();
    return layout ? layout->GetOptions() : 0;
}

uint32_t CScreenLayoutManager::GetActiveMaximizedWindows() {
    CLayout* layout = GetActiveLayout();
    return layout ? layout->GetMaximizedWindows() : 0;
}

bool CScreenLayoutManager::SetActiveWindows(uint32_t set) {
    CLayout* layout = GetActiveLayout();
    return layout && layout->SetVisibleWindows(set);
}

bool CScreenLayoutManager::GetLayoutWindowRect(tLayoutWndID id, RECT* rect, DWORD flags) {
    CLayout* layout = GetActiveLayout();
    return layout && layout->GetWindowRect(id, rect, flags);
}

// Switches to the layout chosen for the number. The same number or one without a layout changes
// nothing.
void CScreenLayoutManager::SetActiveLayoutNumber(tLayoutNumber number) {
    if (number == m_activeNumber)
        return;
    CLayout* layout = FindLayout(number);
    if (!layout)
        return;
    // Both numbers change before ApplyLayoutState runs, because that method works on whichever
    // layout is active.
    m_previousNumber = m_activeNumber;
    m_activeNumber = number;
    layout->CaptureDockPositions();
    // The old layout records its stacking order now, before its windows are hidden and moved for
    // the new one.
    if (CLayout* previous = FindLayout(m_previousNumber))
        if (previous != layout)
            previous->SaveStackingOrder();
    layout->ClearStackingRestored();
    // The request repeats the layout's own windows and options, so without LAYOUT_APPLY_FORCE
    // ApplyLayoutState would return at its first comparison.
    ApplyLayoutState({layout->GetVisibleWindows(), layout->GetOptions(),
                      LAYOUT_APPLY_FORCE | LAYOUT_APPLY_HIDE_FIRST | LAYOUT_APPLY_CHANGED | LAYOUT_APPLY_LOCK_UPDATE, 0,
                      0});
    layout->SetDefaultFocus();
}

// Start-up runs in three steps: BeginStartUp, ApplyStartUpLayout, EndStartUp. From here on,
// layouts can be applied while their windows stay hidden, the main frame included.
void CScreenLayoutManager::BeginStartUp() {
    m_waitForAllWindows = 1;
    SetStateBits(LAYOUT_APPLY_KEEP_HIDDEN | LAYOUT_APPLY_MAINFRAME_AS_OTHERS, 0);
}

// Lifts the hiding but not the wait: ShowWindowForLayout still keeps windows hidden until each
// window of the active set is registered.
void CScreenLayoutManager::ApplyStartUpLayout() {
    SetStateBits(0, LAYOUT_APPLY_KEEP_HIDDEN | LAYOUT_APPLY_MAINFRAME_AS_OTHERS);
    if (CLayout* layout = GetActiveLayout())
        ApplyLayoutState({layout->GetVisibleWindows(), layout->GetOptions(), LAYOUT_APPLY_FORCE | LAYOUT_APPLY_CHANGED,
                          0, 0});
}

// Ends the wait even if some windows never came. A second call finds no wait and applies nothing.
void CScreenLayoutManager::EndStartUp() {
    const bool waited = m_waitForAllWindows != 0;
    m_waitForAllWindows = 0;
    // What the wait held hidden shows now, where the layout put it.
    if (CLayout* layout = GetActiveLayout(); layout && waited)
        ApplyLayoutState({layout->GetVisibleWindows(), layout->GetOptions(), LAYOUT_APPLY_FORCE, 0, 0});
}

bool CScreenLayoutManager::ResetActiveLayout(const char* name) {
    CLayout* active = GetActiveLayout();
    if (!active || !name)
        return false;
    for (CLayout* layout : m_layouts) {
        if (layout == active || layout->GetNumber() != m_activeNumber || strcasecmp(layout->GetName(), name) != 0)
            continue;
        active->CaptureDockPositions();
        ApplyLayoutState({active->GetVisibleWindows(), active->GetOptions(), 0x603, 0, 0});
        return true;
    }
    return false;
}

// ---- Application ----

bool CScreenLayoutManager::MainFrameException(CLayoutWnd* window, uint32_t windows) const {
    return window->m_id == LAYOUT_WINDOW_VISIBLE_MAINFRAME && (windows & LAYOUT_WINDOW_VISIBLE_MAINFRAME) &&
           !(m_applyFlags & LAYOUT_APPLY_MAINFRAME_AS_OTHERS);
}

// Looks for a layout with the same number but another kind and makes it the choice for the active
// number. The list is searched from the active layout to its end, and backwards from there only if
// that finds nothing. Returns the layout that was chosen before, or null without a twin.
CLayout* CScreenLayoutManager::SelectTwinLayout(CLayout* active) {
    CLayout* old = nullptr;
    bool found = false;
    auto start = std::find(m_layouts.begin(), m_layouts.end(), active);
    if (start == m_layouts.end())
        return nullptr;
    const uint32_t activeOptions = active->GetOptions();
    // The active layout is visited too, but its kind equals itself, so it is passed over.
    auto visit = [&](CLayout* layout) {
        if (layout->GetNumber() != active->GetNumber() || !KindDiffers(layout->GetOptions(), activeOptions))
            return;
        old = FindLayout(m_activeNumber);
        SelectLayout(layout, m_activeNumber);
        found = true;
    };
    for (auto it = start; it != m_layouts.end(); ++it)
        visit(*it);
    // The reverse iterator starts at the element just before the active layout.
    if (!found)
        for (auto it = std::make_reverse_iterator(start); it != m_layouts.rend(); ++it)
            visit(*it);
    return found ? old : nullptr;
}

// Called when the requested options are of another kind than the active layout. It records the
// windows' present places, selects the twin and rewrites the visible set in the request. Without a
// twin it returns null and leaves the request as it was.
CLayout* CScreenLayoutManager::SwitchLayoutType(tLayoutApplyRequest& request, uint32_t oldWindows, uint32_t,
                                                uint32_t) {
    CLayout* active = GetActiveLayout();
    if (!active)
        return nullptr;
    for (CLayoutWnd* wnd : m_windows) {
        RECT r{};
        // Where the layout has no rectangle, the client area stands in, shifted to screen
        // coordinates: a client area of 300 by 200 with its corner at (50, 80) becomes (50, 80,
        // 350, 280).
        if (!GetLayoutWindowRect(wnd->m_id, &r, 0) && wnd->GetLayoutHwnd()) {
            ::GetClientRect(wnd->GetLayoutHwnd(), &r);
            POINT tl{0, 0};
            ::ClientToScreen(wnd->GetLayoutHwnd(), &tl);
            OffsetRect(&r, tl.x, tl.y);
        }
        if (!IsRectEmpty(&r))
            StoreWindowRect(wnd->m_id, r, 0);
    }
    CLayout* old = SelectTwinLayout(active);
    if (!old)
        return nullptr;
    CLayout* twin = GetActiveLayout();
    // Starts from the twin's own set and drops only what the request has just turned off. With
    // twin 0111, old 0011 and request 0001, the mask ends in 1101 and the result is 0101: the
    // second window goes, while the third, which the old layout did not show, stays.
    request.windows = twin->GetVisibleWindows() & (~oldWindows | request.windows);
    return old;
}

// Destroys windows outside the set, but only those the manager created and the layout flags for
// destruction; then creates registered kinds that are in the set and have no window yet.
void CScreenLayoutManager::CreateAndDestroyWindows(uint32_t windows, CLayout* layout) {
    // Collected first, because destroying a window may change m_windows during the walk.
    std::vector<CLayoutWnd*> doomed;
    for (CLayoutWnd* wnd : m_windows)
        if (!(wnd->m_id & windows) && wnd->m_createdByManager &&
            (layout->GetWindowFlags(wnd->m_id) & LAYOUT_WND_FLAG_DESTROY_INVISIBLE))
            doomed.push_back(wnd);
    for (CLayoutWnd* wnd : doomed)
        wnd->DestroyLayoutWindow();
    for (const auto& [id, entry] : m_creation)
        if ((id & windows) && !FindWindow(id))
            CreateLayoutWindowFromEntry(entry);
}

void CScreenLayoutManager::CreateLayoutWindowFromEntry(const CLayoutWndManager::_creationEntry& entry) {
    if (!entry.create)
        return;
    CLayoutWnd* wnd = entry.create();
    if (!wnd)
        return;
    char title[256] = "";
    if (entry.titleId)
        ::LoadStringA(nullptr, entry.titleId, title, sizeof title);
    // The parent is the application's main window, or the registered main frame while there is
    // none.
    CWnd* main = AfxGetMainWnd();
    if (!main)
        if (CLayoutWnd* frame = FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME))
            main = frame->GetLayoutCWnd();
    // Only a window marked here is later destroyed by the manager. If creation fails, the object
    // is deleted at once.
    if (wnd->CreateLayoutWindow(main, entry.id, title[0] ? title : nullptr))
        wnd->m_createdByManager = 1;
    else
        delete wnd;
}

// First half of a window's update; ShowWindowForLayout is the second. The window counts as being
// in a layout update from here until that call, so a prepared window has to reach it.
void CScreenLayoutManager::PrepareWindowForLayout(CLayoutWnd* window, uint32_t windows, uint32_t options,
                                                  bool maximized) {
    HWND hwnd = window->GetLayoutHwnd();
    if ((m_applyFlags & LAYOUT_APPLY_HIDE_FIRST) && !(m_applyFlags & LAYOUT_APPLY_NO_SHOW) && hwnd &&
        !MainFrameException(window, windows))
        ::ShowWindow(hwnd, SW_HIDE);
    window->m_inLayoutUpdate = 1;
    window->OnBeforeLayoutApply(m_applyFlags, maximized);
    // Leaves the maximized state before the later move, so that the new rectangle applies to a
    // normal window.
    if (window->IsMaximized() && !maximized)
        window->SetMaximized(FALSE, FALSE);
    window->ApplyLayoutStyle(windows, options);
}

void CScreenLayoutManager::ShowWindowForLayout(CLayoutWnd* window, CLayout* layout, uint32_t windows,
                                               bool maximized) {
    const int showCommand = maximized ? window->GetMaximizedShowCommand() : SW_SHOWNOACTIVATE;
    // While start-up waits, one missing window of the active set keeps them all hidden.
    const bool visibleAllowed = m_waitForAllWindows ? AreAllLayoutWindowsPresent() : true;
    HWND hwnd = window->GetLayoutHwnd();
    // A main frame that is already maximized may sit on another monitor than the layout's
    // rectangle for it; only then is it maximized anew with the second argument set.
    if (window->m_id == LAYOUT_WINDOW_VISIBLE_MAINFRAME && maximized && window->IsMaximized() && hwnd) {
        RECT r{};
        if (layout->GetWindowRect(window->m_id, &r, LAYOUT_RECT_WORK_AREA)) {
            RECT w{};
            ::GetWindowRect(hwnd, &w);
            if (::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST) != ::MonitorFromRect(&w, MONITOR_DEFAULTTONEAREST))
                window->SetMaximized(TRUE, TRUE);
        }
    }
    if (maximized) {
        if (!window->IsMaximized())
            window->SetMaximized(TRUE, FALSE);
        window->OnShownMaximized();
    }
    window->m_inLayoutUpdate = 0;
    window->OnLayoutApplied(m_applyFlags, maximized);
    if (!(m_applyFlags & LAYOUT_APPLY_NO_SHOW) && hwnd) {
        int command;
        // A window with id 0 belongs to no set and is always shown like a member. Whatever is
        // chosen here, a window that is not showable or is held back by the start-up wait ends up
        // hidden.
        if ((m_applyFlags & LAYOUT_APPLY_KEEP_HIDDEN) && !MainFrameException(window, windows))
            command = SW_HIDE;
        else
            command = (!window->m_id || (window->m_id & windows)) ? showCommand : SW_HIDE;
        ::ShowWindow(hwnd, window->m_showable && visibleAllowed ? command : SW_HIDE);
        if (!(::GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
            ::UpdateWindow(hwnd);
    }
    // Remembers that this layout has shown the window; ApplyLayoutState passes the opposite of
    // this mark to AcceptMaximized, which is thus told about the first time.
    layout->MarkWindow(window);
}

// Stores the maximized set in the layout, then copies the state of each window flagged as linked
// to the other layouts of the same kind that know the window.
void CScreenLayoutManager::ApplyMaximizedWindows(CLayout* layout, uint32_t maximized) {
    layout->SetMaximizedWindows(maximized);
    for (CLayoutWnd* wnd : m_windows) {
        if (!(layout->GetWindowFlags(wnd->m_id) & LAYOUT_WND_FLAG_LINK_MAX_SAME_TYPE))
            continue;
        _tLayoutWindowInfo mine;
        if (!layout->GetWindowInfo(wnd->m_id, &mine))
            continue;
        for (CLayout* other : m_layouts) {
            _tLayoutWindowInfo info;
            if (other == layout || !SameLayoutKind(other->GetOptions(), layout->GetOptions()) ||
                !other->GetWindowInfo(wnd->m_id, &info))
                continue;
            info.isMaximized = mine.isMaximized;
            other->SetWindowInfo(wnd->m_id, info);
        }
    }
}

// Carries out one complete change of layout state. The request is taken by value because a change
// of kind rewrites its visible set.
void CScreenLayoutManager::ApplyLayoutState(tLayoutApplyRequest request) {
    BusyScope busy(m_busy);
    CLayout* active = GetActiveLayout();
    if (!active)
        return;
    if (request.windows == active->GetVisibleWindows() && request.options == active->GetOptions() &&
        !(request.applyFlags & LAYOUT_APPLY_FORCE))
        return;
    CLayout* old = nullptr;
    const bool typeChange = KindDiffers(request.options, active->GetOptions());
    if (typeChange)
        old = SwitchLayoutType(request, active->GetVisibleWindows(), request.options, active->GetOptions());
    // Read again, since SwitchLayoutType may have made the twin the active layout.
    active = GetActiveLayout();
    if (!active)
        return;
    if (old && old != active)
        active->CaptureDockPositions();
    // Restore wins over maximize, and always-maximized wins over both. With current 0010, maximize
    // 0100, restore 0010 and always 1000, the result is 1100.
    uint32_t maximized = ((active->GetMaximizedWindows() | request.maximize) & ~request.restore) |
                         active->GetAlwaysMaximizedWindows();
    if (!(request.applyFlags & LAYOUT_APPLY_NO_CREATE))
        CreateAndDestroyWindows(request.windows, active);
    // State bits last across passes and join the flags of each one; only LAYOUT_APPLY_CHANGED is
    // used up here.
    const DWORD flags = request.applyFlags | static_cast<DWORD>(m_stateBits);
    m_stateBits &= ~static_cast<int>(LAYOUT_APPLY_CHANGED);
    m_applyFlags = flags;
    CLayoutWnd* frame = FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME);
    if ((flags & LAYOUT_APPLY_LOCK_UPDATE) && frame && frame->GetLayoutHwnd())
        ::LockWindowUpdate(frame->GetLayoutHwnd());

    const std::vector<CLayoutWnd*> prepared(m_windows.rbegin(), m_windows.rend()); // a window may go meanwhile
    for (CLayoutWnd* wnd : prepared) {
        // Compares pointers only, so a window that has already been deleted is not touched.
        if (!IsRegistered(wnd))
            continue;
        // A window that declines loses its bit before it is prepared, so the rest of the pass
        // treats it as a normal window.
        if (!wnd->AcceptMaximized(!active->IsWindowMarked(wnd)))
            maximized &= ~wnd->m_id;
        PrepareWindowForLayout(wnd, request.windows, request.options, (maximized & wnd->m_id) != 0);
    }
    // Stored before the calculations, since RecalculateLayout below moves only windows in the
    // layout's visible set.
    active->SetVisibleWindows(request.windows);
    tLayoutRectMap rects;
    // A maximized main frame takes its place from the maximizing, so no rectangle is calculated
    // and the move loop finds none.
    if (!(maximized & LAYOUT_WINDOW_VISIBLE_MAINFRAME))
        active->Calculate(&rects, LAYOUT_CALC_ONLY_MAINFRAME, old, maximized);
    const std::vector<CLayoutWnd*> windows = m_windows; // a window may go during the moves
    for (CLayoutWnd* wnd : windows) {
        if (!IsRegistered(wnd))
            continue;
        auto r = rects.find(wnd->m_id);
        if (r == rects.end() || !(typeChange || (flags & LAYOUT_APPLY_FORCE)))
            continue;
        wnd->MoveToRect(&r->second);
        active->SetWindowRect(wnd->m_id, r->second, 0);
        if ((flags & LAYOUT_APPLY_UPDATE_WINDOWS) && !(flags & LAYOUT_APPLY_NO_SHOW) && wnd->GetLayoutHwnd())
            ::UpdateWindow(wnd->GetLayoutHwnd());
    }
    ApplyMaximizedWindows(active, maximized);
    // Looked up again, because the moves may have removed the frame.
    frame = FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME);
    if (frame) {
        // The frame is shown first so that the others are calculated against its final size. The
        // recalculation must be forced, as m_busy is set during this pass.
        ShowWindowForLayout(frame, active, request.windows, (maximized & frame->m_id) != 0);
        RecalculateLayout(true);
    }
    for (CLayoutWnd* wnd : std::vector<CLayoutWnd*>(m_windows))
        if (wnd != frame && IsRegistered(wnd))
            ShowWindowForLayout(wnd, active, request.windows, (maximized & wnd->m_id) != 0);
    // With windows still missing or hidden, restoring the order is left to a later pass.
    if ((!m_waitForAllWindows || AreAllLayoutWindowsPresent()) && !(m_applyFlags & LAYOUT_APPLY_KEEP_HIDDEN))
        active->RestoreStackingOrder();
    if (frame && frame->GetLayoutHwnd()) {
        ::LockWindowUpdate(nullptr);
        ::UpdateWindow(frame->GetLayoutHwnd());
    }
    // Recalculations outside a pass then run without the flags of this one.
    m_applyFlags = 0;
}

// Recalculates and moves the visible windows of the active layout, leaving the main frame's state
// alone. Calls arriving during a pass are ignored unless forced, so windows reacting to their own
// moves do not start another one.
void CScreenLayoutManager::RecalculateLayout(bool force) {
    if (m_busy && !force)
        return;
    CLayout* active = GetActiveLayout();
    if (!active)
        return;
    tLayoutRectMap rects;
    const DWORD calc = (m_applyFlags & LAYOUT_APPLY_ALT_CALCULATION) ? 14 : 12;
    const DWORD result = active->Calculate(&rects, calc, nullptr, active->GetMaximizedWindows());
    // The third byte of the result carries a verdict: 0x00020000 gives 2. The kind bits are then
    // flipped and the whole state applied again; the rectangles just calculated belong to the old
    // kind, hence the return.
    if (((result >> 16) & 0xFF) == 2) {
        ApplyLayoutState({active->GetVisibleWindows(), active->GetOptions() ^ LAYOUT_OPT_KIND_MASK,
                          m_applyFlags | LAYOUT_APPLY_HIDE_FIRST, 0, 0});
        return;
    }
    for (CLayoutWnd* wnd : std::vector<CLayoutWnd*>(m_windows)) {
        if (!IsRegistered(wnd) || !(wnd->m_id & active->GetVisibleWindows()))
            continue;
        auto r = rects.find(wnd->m_id);
        if (r == rects.end())
            continue;
        wnd->MoveToRect(&r->second);
        active->SetWindowRect(wnd->m_id, r->second, 0);
        if ((m_applyFlags & LAYOUT_APPLY_UPDATE_WINDOWS) && !(m_applyFlags & LAYOUT_APPLY_NO_SHOW) &&
            wnd->GetLayoutHwnd())
            ::UpdateWindow(wnd->GetLayoutHwnd());
    }
}

// Flips the given windows in the visible set: 0101 with ids 0001 becomes 0100, and with 0010
// becomes 0111. The state is then applied by force.
void CScreenLayoutManager::ToggleWindows(uint32_t ids) {
    CLayout* active = GetActiveLayout();
    if (!active)
        return;
    const uint32_t set = active->GetVisibleWindows() ^ ids;
    const bool turnsOn = (set & ids) != 0;
    // An allowed set of 0 means no restriction. Turning a window off is never refused here.
    if (active->GetAllowedWindows() && turnsOn && !(active->GetAllowedWindows() & ids))
        return;
    uint32_t options = active->GetOptions();
    DWORD flags = LAYOUT_APPLY_FORCE;
    // Hiding a window with this flag turns an embedded layout into a free one; ApplyLayoutState
    // sees the changed kind and goes through SwitchLayoutType.
    if ((options & LAYOUT_OPT_EMBEDDED) && !turnsOn &&
        (active->GetWindowFlags(ids) & LAYOUT_WND_FLAG_INVISIBLE_FORCE_FREE_LAYOUT)) {
        options = (options & ~LAYOUT_OPT_EMBEDDED) | LAYOUT_OPT_FREE;
        flags |= LAYOUT_APPLY_HIDE_FIRST;
    }
    ApplyLayoutState({set, options, flags, 0, 0});
}

// ---- Windows ----

void CScreenLayoutManager::AddWindow(CLayoutWnd* window) {
    // Null and repeated registrations are ignored, so the list holds each window once.
    if (!window || IsRegistered(window))
        return;
    m_windows.push_back(window);
    for (CLayout* layout : m_layouts)
        layout->EnsureWindowInfo(window->m_id);
    m_stateBits |= LAYOUT_APPLY_CHANGED;
}

void CScreenLayoutManager::RemoveWindow(CLayoutWnd* window) {
    if (!IsRegistered(window))
        return;
    // Must come before the erase, while the window can still be found by its id; its last state is
    // kept in each layout for the next time it appears.
    for (CLayout* layout : m_layouts)
        layout->FillWindowInfoFromWindow(window->m_id);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    for (CLayout* layout : m_layouts)
        if (CLayoutDock* dock = layout->GetDock()) {
            // The dock tables are keyed by pointer, so entries left behind could be taken for
            // those of a later window at the same address.
            dock->m_lastPoint.erase(window);
            dock->m_lastRect.erase(window);
            dock->m_relRect.erase(window);
        }
    if (m_activeFrame == window)
        m_activeFrame = nullptr;
}

CLayoutWnd* CScreenLayoutManager::FindWindow(tLayoutWndID id) const {
    for (CLayoutWnd* wnd : m_windows)
        if (wnd->m_id == id)
            return wnd;
    return nullptr;
}

bool CScreenLayoutManager::IsRegistered(const CLayoutWnd* window) const {
    return window && std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

void CScreenLayoutManager::StoreWindowRect(tLayoutWndID id, const RECT& rect, DWORD flags) {
    if (CLayoutWnd* wnd = FindWindow(id))
        wnd->StoreRectIfAllowed(rect, flags);
}

// Sets a window's rectangle in the active layout and passes it on to other layouts as the window's
// link flags demand: size, position or monitor, to layouts of the same number or kind.
void CScreenLayoutManager::SetWindowRectLinked(tLayoutWndID id, const RECT& rect, DWORD flags) {
    CLayout* active = GetActiveLayout();
    if (!active)
        return;
    active->SetWindowRect(id, rect, flags);
    _tLayoutWindowInfo info;
    if (!active->GetWindowInfo(id, &info))
        return;
    const DWORD linkedFlags = flags | 0x280;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    for (CLayout* other : m_layouts) {
        if (other == active)
            continue;
        const bool sameNumber = other->GetNumber() == active->GetNumber();
        const bool sameType = SameLayoutKind(other->GetOptions(), active->GetOptions());
        // False when the other layout has no rectangle or an empty one; the new rectangle is then
        // taken over whole.
        auto own = [&](RECT* r) { return other->GetWindowRect(id, r, flags) && !IsRectEmpty(r); };
        // Keeps the other layout's corner and takes the new size: (100, 100, 500, 400) against its
        // (20, 30, 220, 130) gives (20, 30, 420, 330).
        if ((info.flags & LAYOUT_WND_FLAG_LINK_SIZE_SAME_NUMBER) && sameNumber) {
            RECT r{};
            RECT target = own(&r) ? RECT{r.left, r.top, r.left + w, r.top + h} : rect;
            other->SetWindowRect(id, target, linkedFlags);
        }
        // The reverse case, new corner with the other layout's size: the same two rectangles give
        // (100, 100, 300, 200).
        if ((info.flags & LAYOUT_WND_FLAG_LINK_POS_SAME_TYPE) && sameType) {
            RECT r{};
            RECT target = own(&r) ? RECT{rect.left, rect.top, rect.left + (r.right - r.left), rect.top + (r.bottom - r.top)}
                                  : rect;
            other->SetWindowRect(id, target, linkedFlags);
        }
        if ((info.flags & LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE) && sameType) {
            RECT r{};
            RECT target = own(&r) ? RECT{r.left, r.top, r.left + w, r.top + h} : rect;
            other->SetWindowRect(id, target, linkedFlags);
        }
        if ((info.flags & LAYOUT_WND_FLAG_LINK_MONITOR_SAME_TYPE) && sameType) {
            RECT r{};
            RECT target = own(&r) ? r : rect;
            MapRectToMonitor(&rect, &target);
            other->SetWindowRect(id, target, linkedFlags);
        }
    }
}

// Returns the former value so that a caller can put it back afterwards.
int CScreenLayoutManager::EnablePositionSaving(int value) {
    const int previous = m_positionSavingValue;
    m_positionSavingValue = value;
    for (CLayoutWnd* wnd : m_windows)
        wnd->m_positionSaving = value;
    return previous;
}

// Marks the layout window containing the given window as active. Returns true only when the active
// frame changed; a window outside all layout windows leaves none active.
bool CScreenLayoutManager::SetActiveFrame(CWnd* window) {
    if (!window)
        return false;
    CLayoutWnd* found = nullptr;
    // Climbs the parent chain, so a click in a nested control finds the layout window around it.
    for (HWND h = window->GetSafeHwnd(); h && !found; h = ::GetParent(h)) {
        CLayoutWnd* wnd = LayoutWndFromHwnd(h);
        if (wnd && IsRegistered(wnd))
            found = wnd;
    }
    // Without a window handle there are no parents to climb, so the object itself is looked up.
    if (!window->GetSafeHwnd())
        found = LayoutWndFromCWnd(window);
    if (found == m_activeFrame)
        return false;
    if (m_activeFrame && IsRegistered(m_activeFrame))
        m_activeFrame->SetActiveFrame(FALSE);
    m_activeFrame = found;
    if (found)
        found->SetActiveFrame(TRUE);
    return true;
}

void CScreenLayoutManager::StoreStackingOrder() {
    if (CLayout* active = GetActiveLayout())
        active->SaveStackingOrder();
}

// Each bit of the active set needs a registered window. An empty set, or no active layout, counts
// as complete.
bool CScreenLayoutManager::AreAllLayoutWindowsPresent() {
    const uint32_t set = GetActiveWindows();
    for (int bit = 0; bit < 32; ++bit) {
        const tLayoutWndID id = 1u << bit;
        if ((set & id) && !FindWindow(id))
            return false;
    }
    return true;
}
