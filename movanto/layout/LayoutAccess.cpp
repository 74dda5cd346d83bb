/*
 * Keeps the one manager pointer that the free functions forward to; without a manager, getters
 * give 0 or LAYOUT_NUM_DEFAULT and setters do nothing. StartScreenLayout first makes sure of a
 * manager and then of the focus hook, whose procedure reports each focused window to that manager.
 * EndScreenLayout goes the other way and takes the hook off before the manager is deleted.
 */
#include "layout/LayoutAccess.h"

#include "layout/ScreenLayoutManager.h"

#include <WOXRuviBeautyDialog.h>

#include <strings.h>

#include <cstring>

namespace {

CScreenLayoutManager* g_manager = nullptr; // GUI thread only
HHOOK g_focusHook = nullptr;               // GUI thread only

// A WH_CALLWNDPROC hook runs before the target's window procedure, so the manager learns of the
// new focus before the window itself handles WM_SETFOCUS.
LRESULT CALLBACK FocusHook(int code, WPARAM, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message && message->message == WM_SETFOCUS && g_manager)
        g_manager->SetActiveFrame(CWnd::FromHandle(message->hwnd));
    return 0;
}

bool IsLayoutWindowQuery(CWnd* wnd) {
    return LayoutWndFromCWnd(wnd) != nullptr;
}

} // namespace

CScreenLayoutManager* GetScreenLayoutManager() {
    return g_manager;
}

void SetScreenLayoutManager(CScreenLayoutManager* manager) {
    g_manager = manager;
    // The skinned dialogs ask whether their owner is a layout window.
    SetLayoutWindowQuery(IsLayoutWindowQuery);
}

uint32_t GetActiveLayoutWindows() {
    return g_manager ? g_manager->GetActiveWindows() : 0;
}

uint32_t GetActiveLayoutOptions() {
    return g_manager ? g_manager->GetActiveOptions() : 0;
}

tLayoutNumber GetActiveLayoutNumber() {
    return g_manager ? g_manager->GetActiveLayoutNumber() : LAYOUT_NUM_DEFAULT;
}

void SetActiveLayoutNumber(tLayoutNumber number) {
    if (g_manager)
        g_manager->SetActiveLayoutNumber(number);
}

tLayoutNumber GetReturnLayoutNumber() {
    return g_manager ? g_manager->GetReturnLayoutNumber() : LAYOUT_NUM_DEFAULT;
}

void SetReturnLayoutNumber(tLayoutNumber number) {
    if (g_manager)
        g_manager->SetReturnLayoutNumber(number);
}

bool ResetActiveLayout(const char* name) {
    return g_manager && g_manager->ResetActiveLayout(name);
}

bool ResetActiveLayoutToSource() {
    if (!g_manager)
        return false;
    CLayout* active = g_manager->GetActiveLayout();
    if (!active)
        return false;
    // A layout without a source preset is reset to "_default". The name is a copy, so the pointer
    // passed on does not depend on the layout being reset.
    const std::string name = active->GetSourcePreset().empty() ? std::string("_default") : active->GetSourcePreset();
    g_manager->ResetActiveLayout(name.c_str());
    return true;
}

DWORD CheckLayout(tLayoutRectMap* rects, DWORD flags, CLayout* otherLayout, uint32_t maximizedWindows) {
    CLayout* active = g_manager ? g_manager->GetActiveLayout() : nullptr;
    if (!active)
        return 0;
    // Takes the rectangles of a caller that gave no map; they are dropped on return.
    tLayoutRectMap local;
    return active->Calculate(rects ? rects : &local, flags, otherLayout, maximizedWindows);
}

void ReapplyActiveLayout() {
    if (!g_manager)
        return;
    g_manager->ApplyLayoutState({g_manager->GetActiveWindows(), g_manager->GetActiveOptions(), 1, 0, 0});
}

void ApplyLayoutState(uint32_t windows, uint32_t options, DWORD applyFlags, uint32_t maximizeMask,
                      uint32_t restoreMask) {
    if (g_manager)
        g_manager->ApplyLayoutState({windows, options, applyFlags, maximizeMask, restoreMask});
}

bool HasOtherKindLayout() {
    if (!g_manager)
        return false;
    CLayout* active = g_manager->GetActiveLayout();
    if (!active)
        return false;
    for (CLayout* layout : g_manager->GetLayouts()) {
        if (layout->GetNumber() != active->GetNumber())
            continue;
        const uint32_t a = active->GetOptions(), b = layout->GetOptions();
        // Both bits must differ: an embedded-only and a free-only layout of the same number match.
        // The active layout, compared with itself, differs in no bit and so cannot match.
        if (((a ^ b) & LAYOUT_OPT_EMBEDDED) && ((a ^ b) & LAYOUT_OPT_FREE))
            return true;
    }
    return false;
}

void ToggleLayoutKind() {
    if (!HasOtherKindLayout())
        return;
    ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions() ^ LAYOUT_OPT_KIND_MASK, 0x422, 0, 0);
}

int EnablePositionSaving(int enable) {
    return g_manager ? g_manager->EnablePositionSaving(enable) : 0;
}

void StoreWindowRect(tLayoutWndID windowId, const RECT& rect, DWORD flags) {
    if (g_manager)
        g_manager->StoreWindowRect(windowId, rect, flags);
}

CScreenLayoutManager* CreateApplicationLayoutManager(tLayoutNumber initialNumber) {
    // A second call gives back the existing manager and ignores initialNumber.
    if (g_manager)
        return g_manager;
    auto* manager = new CScreenLayoutManager();
    _tLayoutDescriptionBlock block;
    std::memset(&block, 0, sizeof block);
    manager->Init(&block, initialNumber);
    // Published after Init, so code that Init reaches still finds no manager through the functions
    // above.
    SetScreenLayoutManager(manager);
    return manager;
}

void DeleteApplicationLayoutManager() {
    CScreenLayoutManager* manager = g_manager;
    // Cleared before the delete, so a call arriving from the destructor gets the answer for no
    // manager instead of a half-destroyed object.
    g_manager = nullptr;
    delete manager;
}

bool StartScreenLayout(int initialNumber) {
    if (!CreateApplicationLayoutManager(LayoutNumberFromInt(initialNumber)))
        return false;
    // One hook serves the thread however often the start is called. The module handle is null
    // because the procedure belongs to this process and the hook covers just this thread.
    if (!g_focusHook)
        g_focusHook = ::SetWindowsHookExA(WH_CALLWNDPROC, FocusHook, nullptr, ::GetCurrentThreadId());
    return true;
}

void EndScreenLayout() {
    if (g_focusHook) {
        ::UnhookWindowsHookEx(g_focusHook);
        g_focusHook = nullptr;
    }
    DeleteApplicationLayoutManager();
}
