// The track area's marker menus and the object menus' preparation.
#include "views/ArrangerContextMenus.h"

#include "core/AppServices.h"
#include "legacy/TN_Menu.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "shell/MainFrameApp.h"
#include "views/ArrangerView.h"
#include "views/AudioStreamMenu.h"
#include "views/DocCommands.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

#include <algorithm>

namespace views {

namespace {

// The two marker types for which RightButtonOnMarker opens the commercial-break menu.
constexpr int32_t kCommercialStart = 9, kCommercialEnd = 10;

// For an item that opens a submenu, GetMenuState returns the submenu's item count in the high
// byte. A submenu of 8 items gives 0x0800, the very bit of MF_SEPARATOR, so an item with a submenu
// is ruled out by the second test.
bool IsSeparator(HMENU menu, int position) {
    return (GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0 &&
           !GetSubMenu(menu, position);
}

// An item of a popup being prepared: the document's update entry sets its state.
class MenuItemState : public CCmdUI {
public:
    // The index is the item's position and the setters address it by position, so a command that
    // stands twice in a menu gets each copy set on its own. The base's menu pointer stays null,
    // which is why the setters are overridden to work on the raw handle.
    MenuItemState(HMENU menu, UINT position, UINT id) : m_menu(menu) {
        m_nIndex = position;
        m_nID = id;
    }
    void Enable(BOOL on) override {
        // Records that a handler has decided the state, as the base class does in its own Enable.
        m_bEnableChanged = TRUE;
        EnableMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
    // A menu has no third state, so the indeterminate value 2 shows as a plain check mark.
    void SetCheck(int check) override {
        CheckMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCTSTR) override {} // the menu's own texts stay

private:
    HMENU m_menu;
};

} // namespace

// IDR_POPUPMENU_AVI_DISC is in this set and in that of IsObjectMenu, so PrepareObjectMenu runs
// both of its steps for it.
bool IsTransitionMenu(UINT menuId) {
    switch (menuId) {
    case IDR_MENU_TRANSITIONS:
    case IDR_MENU_TRANSITIONS_INTRO:
    case IDR_MENU_TRANSITIONS_END:
    case IDR_POPUPMENU_AVI_DISC:
    case IDR_MENU_TRANSITIONS_ARR:
        return true;
    default:
        return false;
    }
}

bool IsObjectMenu(UINT menuId) {
    return menuId == IDR_POPUPMENU_AVI_DISC || menuId == IDR_MENU_AUDIO_OBJECT || menuId == IDR_MENU_SETTINGS ||
           menuId == IDR_POPUP_TTL_AVCOMPOSER;
}

namespace {

// Every command item of the menu and its submenus takes the document's update state.
void TakeDocumentStates(HMENU menu, ProjektInfo* a) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Submenus are entered before an id is read, because GetMenuItemID gives -1 for an item
        // that opens one.
        if (HMENU sub = GetSubMenu(menu, i)) {
            TakeDocumentStates(sub, a);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1) || IsSeparator(menu, i))
            continue;
        MenuItemState item(menu, static_cast<UINT>(i), id);
        // The update entry answers through the setters of `item`. If it calls none of them, the
        // item keeps the state it had.
        UpdateDocCommand(a, &item, id);
    }
}

} // namespace

void PrepareObjectMenu(HMENU menu, UINT menuId, PlayListEntry*, ProjektInfo* a) {
    if (!menu)
        return;
    // The transitions found on disk join the menus that offer transitions, the one the object's
    // cut has checked. They are built for the first selected object: the transition commands
    // apply to it.
    if (a && IsTransitionMenu(menuId))
        if (auto build = GetDocumentNeighbours().buildTransitionMenu)
            build(menu, menuId, a, FindFirstSelectedObjectAndTrack(a, nullptr));
    // This comes after the transitions have been added, so that the new items of a menu in both
    // sets get their state as well.
    if (IsObjectMenu(menuId))
        TakeDocumentStates(menu, a);
}

namespace {

// Keeps the first copy of the command in the menu and its submenus and deletes the others;
// `seen` tells whether one was found.
void KeepFirstCommand(HMENU menu, UINT id, bool& seen, int depth = 0) {
    // The top menu has depth 0, so nine levels are searched and deeper ones are left as they are.
    if (!menu || depth > 8)
        return;
    // The count is read anew on each round because deletions shrink the menu.
    for (int i = 0; i < GetMenuItemCount(menu);) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            // `seen` is shared by reference, so a copy inside an earlier submenu counts as the
            // first one and a later copy in the parent menu is deleted.
            KeepFirstCommand(sub, id, seen, depth + 1);
        } else if (GetMenuItemID(menu, i) == id) {
            if (seen) {
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                // The next item has moved into position i, so i must not advance: with copies at 1
                // and 2, deleting 2 brings the former item 3 to 2, where it is tested next.
                continue;
            }
            seen = true;
        }
        ++i;
    }
}

} // namespace

void AddEditParametersItem(TN_Menu& menu) {
    bool seen = false;
    KeepFirstCommand(menu.m_hMenu, ID_EDIT_PARAMETERS, seen);
    if (!seen)
        menu.InsertItem(0, MF_BYPOSITION | MF_OWNERDRAW, ID_EDIT_PARAMETERS, "Éditer les paramètres...");
}

// TPM_RETURNCMD makes the menu hand back the command instead of sending it, so it is posted to the
// owner here. A return of 0 covers a missing menu, no usable owner and a menu closed without a
// choice alike.
UINT ShowSkinnedPopupMenu(UINT menuId, int32_t x, int32_t y, HWND owner, UINT align) {
    TN_Menu menu;
    if (!BuildSkinnedMenu(menu, menuId, kPlainMenuImage))
        return 0;
    if (!owner)
        owner = GetMainFrameHwnd();
    if (!owner || !IsWindow(owner))
        return 0;
    RemoveDuplicateSeparators(menu.m_hMenu);
    const UINT chosen =
        UINT(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD | align, x, y, CWnd::FromHandle(owner)));
    // Posting lets the command run from the message loop, after this function has returned and its
    // menu object is gone.
    if (chosen)
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen;
}

// Client point (100, 50) becomes (110, 60) before the window's origin is added. Without a window
// the point is taken as a screen point already.
POINT ObjectMenuScreenPoint(HWND window, int32_t x, int32_t y) {
    POINT p{x + 10, y + 10};
    if (window)
        ClientToScreen(window, &p);
    return p;
}

UINT ShowObjectContextMenu(HWND window, int32_t x, int32_t y, UINT menuId, PlayListEntry* object) {
    return ShowObjectContextMenuAt(window, ObjectMenuScreenPoint(window, x, y), menuId, object);
}

UINT ShowObjectContextMenuAt(HWND window, POINT p, UINT menuId, PlayListEntry* object) {
    ProjektInfo* a = GetCurrentArrangement();
    if (!a || menuId == 0)
        return 0;
    TN_Menu menu;
    if (!BuildSkinnedMenu(menu, menuId, kObjectMenuImage))
        return 0;
    if (!object)
        object = GetCurrentObject(a);
    HMENU popup = menu.m_hMenu;
    PrepareObjectMenu(popup, menuId, object, a);
    // Trimming comes before the parameters item is inserted at the top. The other way round, the
    // new item would take one of the three places that survive and push out one of the menu's own.
    // On the simple screen the video menu thus ends with up to four items.
    TrimVideoObjectMenu(popup, menuId, GetMainScreenMode());
    if (menuId == IDR_POPUPMENU_AVI_DISC)
        AddEditParametersItem(menu);
    // A sound object of a medium with several streams offers the choice of its stream.
    if (menuId == IDR_MENU_AUDIO_OBJECT)
        AddAudioStreamSubmenu(popup, object);
    // Runs last, when the steps before have finished adding and removing items.
    RemoveDuplicateSeparators(popup);
    // The choice runs as a command of the main frame, which gives it to the active view and its
    // document first.
    HWND frame = GetMainFrameHwnd();
    // The window owns the menu while it is open, but the choice is posted to the main frame
    // whenever there is one. The two handles are the same only when one of them is missing.
    HWND owner = window ? window : frame;
    if (!owner || !IsWindow(owner))
        return 0;
    const UINT chosen =
        UINT(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, CWnd::FromHandle(owner)));
    if (chosen)
        if (HWND target = frame ? frame : owner)
            PostMessageA(target, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen;
}

void TrimVideoObjectMenu(HMENU menu, UINT menuId, int32_t mainScreenMode) {
    if (!menu || menuId != IDR_POPUPMENU_AVI_DISC || mainScreenMode != 0)
        return;
    // Each deletion moves the rest up, so the position stays 3: a menu of ten items takes seven
    // rounds.
    while (GetMenuItemCount(menu) > 3)
        DeleteMenu(menu, 3, MF_BYPOSITION);
}

void RemoveDuplicateSeparators(HMENU menu) {
    if (!menu)
        return;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i))
            RemoveDuplicateSeparators(sub);
        // After a deletion the next item stands at i, so the test repeats until a run is down to
        // one separator. With separators at 4, 5 and 6, two are deleted at i = 5. The count is
        // read again because the run may reach the menu's end. A single separator at the top or
        // bottom stays.
        while (i > 0 && i < GetMenuItemCount(menu) && IsSeparator(menu, i) && IsSeparator(menu, i - 1))
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

// True means that the menu was offered, whether or not a command was chosen.
bool ShowZoomMenu(ProjektInfo* a, int32_t x, int32_t y) {
    HWND w = ArrangerWindowOf(a);
    if (!w || IsStoryboardDrawMode(a))
        return false;
    POINT p{x + 10, y};
    ClientToScreen(w, &p);
    // The main frame takes the zoom commands; without one, the window itself.
    ShowSkinnedPopupMenu(IDR_MENU_ZOOM, p.x, p.y, GetMainFrameHwnd() ? GetMainFrameHwnd() : w);
    return true;
}

// Relies on the order of the area values: VIEW_AREA_HEADER and those above it count as controls.
bool IsPointInTrackControls(ProjektInfo* a, int32_t x, int32_t y) {
    return HitTestViewArea(a, x, y) >= VIEW_AREA_HEADER;
}

bool ShowZoomMenuInRuler(ProjektInfo* a, int32_t x, int32_t y) {
    return IsPointInTrackControls(a, x, y) && ShowZoomMenu(a, x, y);
}

UINT ShowZoomLevelMenu(ProjektInfo* a) {
    HWND w = ArrangerWindowOf(a);
    if (!w)
        return 0;
    HWND button = GetDlgItem(w, IDC_VIP_ZOOM_MENU_BUTTON);
    POINT at{};
    UINT align = 0;
    if (button) {
        RECT r{};
        GetWindowRect(button, &r);
        at = POINT{r.right, r.top};
        // The menu's right edge is put on the button's right edge, so it opens to the left.
        align = TPM_RIGHTALIGN;
        SendMessageA(button, BM_SETSTATE, TRUE, 0);
    } else {
        GetCursorPos(&at);
    }
    // The main frame takes the zoom commands; without one, the window itself.
    HWND owner = GetMainFrameHwnd() ? GetMainFrameHwnd() : w;
    const UINT chosen = ShowSkinnedPopupMenu(IDR_MENU_ZOOM_LEVEL, at.x, at.y, owner, align);
    // The menu runs its own message loop, during which the button may be destroyed; hence the
    // second look at its handle before it is released.
    if (button && IsWindow(button))
        SendMessageA(button, BM_SETSTATE, FALSE, 0);
    return chosen;
}

MarkerListEntry* MarkerFlagAt(ProjektInfo* a, int32_t x, int32_t y) {
    if (!a)
        return nullptr;
    // A view count of 0 still searches one view, and the upper bound keeps v inside the per-view
    // arrays.
    for (int32_t v = 0; v < std::clamp(a->pi_ViewCount, 1, MAX_TRACK_VIEWS); ++v) {
        int32_t index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
            // Flags belong to the topmost track of a view, so each view looks at just the one
            // track whose index is its first.
            if (index != a->pi_ViewFirstTrack[v])
                continue;
            const TrackViewState& top = t->si_TrackViews[v];
            for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m)) {
                // A marker exactly on either end of the shown range still counts as visible.
                if (m->mle_StartSample < top.tvs_Start || m->mle_StartSample > top.tvs_End)
                    continue;
                const RECT flag = MarkerFlagRect(&top, PositionToViewXClamped(&top, m->mle_StartSample));
                // All four edges belong to the flag. Where flags overlap, the marker that comes
                // first in the list wins.
                if (x >= flag.left && x <= flag.right && y >= flag.top && y <= flag.bottom)
                    return m;
            }
        }
    }
    return nullptr;
}

// False stands for no flag at the point, a marker of another type, or a zoom menu refused because
// the arrangement is drawn as a storyboard.
bool RightButtonOnMarker(HWND window, ProjektInfo* a, int32_t x, int32_t y) {
    MarkerListEntry* m = MarkerFlagAt(a, x, y);
    if (!m)
        return false;
    if (m->mle_Type == MT_START || m->mle_Type == MT_END)
        return ShowZoomMenu(a, x, y);
    if (m->mle_Type == kCommercialStart || m->mle_Type == kCommercialEnd) {
        POINT p{x + 10, y + 10};
        ClientToScreen(window, &p);
        // Here the window itself is the owner and receives the chosen command, unlike the zoom
        // menu, which prefers the main frame.
        ShowSkinnedPopupMenu(IDR_MENU_COMMERCIAL, p.x, p.y, window);
        return true;
    }
    return false;
}

} // namespace views
