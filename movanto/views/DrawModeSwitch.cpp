#include "views/DrawModeSwitch.h"

#include "model/records/ProjektInfo.h"
#include "views/DocumentInterface.h"
#include "views/DrawModeWindows.h"

#include <cstdio>
#include <map>

namespace views {

int32_t DrawModeTable::FirstWith(uint64_t bits) const {
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (modes[m] & bits)
            return m;
    return -1;
}

bool DrawModeTable::IsArrangerVariant(int32_t mode) const {
    return mode >= 0 && (mode == FirstWith(DRAWMODE_ARRANGER) || mode == FirstWith(DRAWMODE_DEFAULT));
}

DrawModeTable CurrentDrawModeTable() {
    DrawModeTable t;
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        t.modes[m] = GetDrawModeProperties(m);
    return t;
}

bool IsStoryboardDrawMode(const ProjektInfo* p) {
    return p && p->pi_DrawMode >= 0 && p->pi_DrawMode < DRAWMODE_COUNT &&
           (GetDrawModeProperties(p->pi_DrawMode) & DRAWMODE_STORYBOARD);
}

int32_t DrawModeSwitchTarget(const DrawModeTable& t, int32_t old, int32_t requested, bool secondVariant,
                             int32_t layoutKind) {
    const int32_t from = old >= 0 && old < DRAWMODE_COUNT ? old : 0;
    int32_t candidate = (from + 1) % DRAWMODE_COUNT;
    for (int32_t guard = 0; candidate != 0 && (t.Of(candidate) & DRAWMODE_SKIP) && guard < DRAWMODE_COUNT; ++guard)
        candidate = (candidate + 1) % DRAWMODE_COUNT;
    if ((t.Of(old) & DRAWMODE_STORYBOARD) && (t.Of(candidate) & DRAWMODE_SKIP)) {
        const int32_t variant = t.FirstWith(secondVariant ? DRAWMODE_DEFAULT : DRAWMODE_ARRANGER);
        if (variant >= 0)
            candidate = variant;
    }
    if (requested >= 0 && requested < DRAWMODE_COUNT)
        candidate = requested;
    if (layoutKind != 0)
        return candidate;
    // The default track layout keeps its mode except for a step up to the other variant.
    if (t.Of(old) & DRAWMODE_ARRANGER) {
        const int32_t other = t.FirstWith(DRAWMODE_DEFAULT);
        return other > old ? other : old;
    }
    if (t.Of(old) & DRAWMODE_DEFAULT) {
        const int32_t other = t.FirstWith(DRAWMODE_ARRANGER);
        return other > old ? other : old;
    }
    return old;
}

bool DrawModeSwitchAppliesToAll(const DrawModeTable& t, int32_t old, int32_t target) {
    return t.IsArrangerVariant(old) && t.IsArrangerVariant(target);
}

void ApplyGlobalDrawMode() {
    if (IsSimpleInterface())
        SwitchToSimpleInterface();
    else
        SwitchToAdvancedInterface();
}

bool DrawModeCommandEnabled(uint32_t id, bool storyboard) {
    if (!storyboard)
        return true;
    if (id > 33515)
        return id < 34653 || id > 34660;
    if (id >= 33512 || id == 33011 || id == 33021)
        return false;
    return true;
}

} // namespace views

namespace views {
namespace {

// The storyboard windows of the movie views.
std::map<HWND, IDrawModeWindow*>& Storyboards() {
    static std::map<HWND, IDrawModeWindow*> windows;
    return windows;
}

bool IsMultiLineDrawMode(const ProjektInfo* p) {
    return p && (CurrentDrawModeTable().Of(p->pi_DrawMode) & DRAWMODE_MULTI_LINE) != 0;
}

IDrawModeWindow* StoryboardOf(HWND view) {
    auto it = Storyboards().find(view);
    return it == Storyboards().end() ? nullptr : it->second;
}

IDrawModeWindow* MakeStoryboard(ProjektInfo* p, HWND view) {
    IDrawModeWindow* w = nullptr;
    if (FAILED(CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w)) || !w) {
        std::fprintf(stderr, "movanto: the multi-line storyboard is not available\n");
        return nullptr;
    }
    if (FAILED(w->Create(p, view, p->pi_DrawMode)) || !w->GetHwnd()) {
        std::fprintf(stderr, "movanto: the multi-line storyboard window could not be made\n");
        w->Release();
        return nullptr;
    }
    Storyboards()[view] = w;
    return w;
}

} // namespace

void ShowArrangementDrawMode(ProjektInfo* p, HWND view, HWND arranger) {
    if (!view || !::IsWindow(view))
        return;
    IDrawModeWindow* w = StoryboardOf(view);
    if (IsMultiLineDrawMode(p)) {
        if (!w)
            w = MakeStoryboard(p, view);
        if (!w)
            return; // the arranger window stays
        PlaceStoryboardWindow(view);
        w->Show(SW_SHOW);
        if (arranger && ::IsWindow(arranger)) {
            const HWND host = ::GetParent(arranger);
            ::ShowWindow(host && host != view ? host : arranger, SW_HIDE);
        }
        ::InvalidateRect(w->GetHwnd(), nullptr, FALSE);
        ::SetFocus(w->GetHwnd());
        return;
    }
    if (w)
        w->Show(SW_HIDE);
    if (arranger && ::IsWindow(arranger)) {
        ::ShowWindow(arranger, SW_SHOW);
        if (HWND host = ::GetParent(arranger); host && host != view)
            ::ShowWindow(host, SW_SHOW); // the draw-mode window holding the track area
        ::InvalidateRect(arranger, nullptr, FALSE);
    }
}

HWND StoryboardWindowOfView(HWND view) {
    IDrawModeWindow* w = StoryboardOf(view);
    return w ? w->GetHwnd() : nullptr;
}

void PlaceStoryboardWindow(HWND view) {
    IDrawModeWindow* w = StoryboardOf(view);
    if (!w || !::IsWindow(view))
        return;
    RECT client{};
    ::GetClientRect(view, &client);
    w->Move(&client);
}

void ReleaseStoryboardWindow(HWND view) {
    auto it = Storyboards().find(view);
    if (it == Storyboards().end())
        return;
    IDrawModeWindow* w = it->second;
    Storyboards().erase(it);
    w->Destroy();
    w->Release();
}

} // namespace views
