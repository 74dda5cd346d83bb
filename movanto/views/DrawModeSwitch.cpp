#include "views/DrawModeSwitch.h"

#include "model/records/ProjektInfo.h"
#include "views/ArrangerDrawModeWindow.h"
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

// The storyboard windows of a movie view: the multi-line storyboard's, and the single-line
// storyboard's, which holds the view's track area while it is shown.
struct ViewStoryboards {
    IDrawModeWindow* multi = nullptr;
    IDrawModeWindow* single = nullptr;
};

std::map<HWND, ViewStoryboards>& Storyboards() {
    static std::map<HWND, ViewStoryboards> windows;
    return windows;
}

bool ModeHas(const ProjektInfo* p, uint64_t bits) {
    return p && (CurrentDrawModeTable().Of(p->pi_DrawMode) & bits) != 0;
}

ViewStoryboards* StoryboardsOf(HWND view) {
    auto it = Storyboards().find(view);
    return it == Storyboards().end() ? nullptr : &it->second;
}

IDrawModeWindow* MakeStoryboard(ProjektInfo* p, HWND view, REFCLSID clsid, const char* what) {
    IDrawModeWindow* w = nullptr;
    if (FAILED(CreateDrawModeWindow(clsid, &w)) || !w) {
        std::fprintf(stderr, "movanto: the %s storyboard is not available\n", what);
        return nullptr;
    }
    if (FAILED(w->Create(p, view, p->pi_DrawMode)) || !w->GetHwnd()) {
        std::fprintf(stderr, "movanto: the %s storyboard window could not be made\n", what);
        w->Release();
        return nullptr;
    }
    w->SetViewWindow(view);
    return w;
}

CArrOrSBDrawModeWndBase* Own(IDrawModeWindow* w) {
    return w ? dynamic_cast<CArrOrSBDrawModeWndBase*>(w) : nullptr;
}

// The track area goes back into the arranger's window, when the single-line window holds it.
void TrackBackToArranger(HWND view, ViewStoryboards& s, HWND track) {
    CArrOrSBDrawModeWndBase* single = Own(s.single);
    if (!single || !single->TrackWindow())
        return;
    single->LetTrackWindowGo();
    if (auto* arranger = Own(ViewDrawModeWindow(view)); arranger && track && ::IsWindow(track))
        arranger->HoldTrackWindow(track);
}

// The arranger's draw-mode window is hidden, or the track area itself where the view holds it
// without one.
void HideArrangerWindow(HWND view, HWND track) {
    if (IDrawModeWindow* w = ViewDrawModeWindow(view))
        w->Show(SW_HIDE);
    else if (track && ::IsWindow(track))
        ::ShowWindow(track, SW_HIDE);
}

} // namespace

void ShowArrangementDrawMode(ProjektInfo* p, HWND view, HWND arranger) {
    if (!view || !::IsWindow(view))
        return;
    ViewStoryboards& s = Storyboards()[view];
    if (ModeHas(p, DRAWMODE_MULTI_LINE)) {
        if (!s.multi)
            s.multi = MakeStoryboard(p, view, CLSID_CMultiLineSBDrawModeWindow, "multi-line");
        if (!s.multi)
            return; // the arranger window stays
        TrackBackToArranger(view, s, arranger);
        if (s.single)
            s.single->Show(SW_HIDE);
        PlaceStoryboardWindow(view);
        s.multi->Show(SW_SHOW);
        HideArrangerWindow(view, arranger);
        ::InvalidateRect(s.multi->GetHwnd(), nullptr, FALSE);
        ::SetFocus(s.multi->GetHwnd());
        return;
    }
    if (s.multi)
        s.multi->Show(SW_HIDE);
    // The single-line window takes the track area from the arranger's draw-mode window (a view
    // holding its track area without one keeps it).
    if (ModeHas(p, DRAWMODE_SINGLE_LINE) && arranger && ::IsWindow(arranger) && Own(ViewDrawModeWindow(view))) {
        if (!s.single)
            s.single = MakeStoryboard(p, view, CLSID_CStoryBoardDrawModeWindow, "single-line");
        if (CArrOrSBDrawModeWndBase* single = Own(s.single)) {
            PlaceStoryboardWindow(view);
            single->HoldTrackWindow(arranger);
            s.single->Show(SW_SHOW);
            HideArrangerWindow(view, nullptr);
            ::InvalidateRect(arranger, nullptr, FALSE);
            return;
        }
    }
    TrackBackToArranger(view, s, arranger);
    if (s.single)
        s.single->Show(SW_HIDE);
    if (IDrawModeWindow* w = ViewDrawModeWindow(view))
        w->Show(SW_SHOW);
    if (arranger && ::IsWindow(arranger)) {
        ::ShowWindow(arranger, SW_SHOW);
        ::InvalidateRect(arranger, nullptr, FALSE);
    }
}

HWND StoryboardWindowOfView(HWND view) {
    ViewStoryboards* s = StoryboardsOf(view);
    return s && s->multi ? s->multi->GetHwnd() : nullptr;
}

HWND SingleLineStoryboardOfView(HWND view) {
    ViewStoryboards* s = StoryboardsOf(view);
    return s && s->single ? s->single->GetHwnd() : nullptr;
}

void PlaceStoryboardWindow(HWND view) {
    ViewStoryboards* s = StoryboardsOf(view);
    if (!s || !::IsWindow(view))
        return;
    if (s->multi) {
        RECT client{};
        ::GetClientRect(view, &client);
        s->multi->Move(&client);
    }
    if (s->single) {
        const RECT r = GetDrawModePlacementRect(view);
        s->single->Move(&r);
    }
}

void ReleaseStoryboardWindow(HWND view) {
    auto it = Storyboards().find(view);
    if (it == Storyboards().end())
        return;
    ViewStoryboards s = it->second;
    Storyboards().erase(it);
    if (CArrOrSBDrawModeWndBase* single = Own(s.single)) {
        // The track area is the arranger window's: it goes back there before this window goes.
        const HWND track = single->TrackWindow();
        TrackBackToArranger(view, s, track);
    }
    for (IDrawModeWindow* w : {s.multi, s.single})
        if (w) {
            w->Destroy();
            w->Release();
        }
}

} // namespace views
