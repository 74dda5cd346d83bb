// The drawing manager: registration, hit testing, mouse routing, composition and the owner calls.
#include "WOXMemoryDrawingManager.h"

#include "WOXControlBase.h"
#include "WOXGuiThread.h"

#include <algorithm>

namespace {

CWOX_Listener* AsListener(IWOXMemoryRCDrawerListener* manager) {
    return manager;
}

// What the manager reads of a drawer that is a control.
struct WOXDrawerControlState {
    bool visible = false;
    RECT rect{0, 0, 0, 0};
    uint8_t opacity = 255;
};

// False when the drawer is not a control.
bool GetDrawerControlState(IWOXMemoryRCDrawer* drawer, WOXDrawerControlState* state) {
    const auto* control = dynamic_cast<const CWOX_ControlBase*>(drawer);
    if (!control)
        return false;
    const CPoint position = control->GetPosition();
    const CWOXSize size = control->GetSize();
    state->visible = control->GetVisibility() == 0;
    state->rect = RECT{position.x, position.y, position.x + size.cx, position.y + size.cy};
    state->opacity = control->GetOpacity();
    return true;
}

} // namespace

// ---- listener accumulator ----

uint32_t CWOXMemoryRCDrawingManagerListenerAccu::GetReentrancyBits() const {
    uint32_t bits = 0;
    for (unsigned event : {WOXRC_MANAGER_INVALIDATE, WOXRC_MANAGER_QUERY, WOXRC_MANAGER_BACKGROUND})
        if (IsDelivering(event))
            bits |= 1u << event;
    return bits;
}

void CWOXMemoryRCDrawingManagerListenerAccu::FireInvalidateArea(void* owner, const RECT& rect) {
    const CWOX_Sender sender(owner, 0);
    FireEvent<IWOXMemoryRCDrawingManagerListener>(
        WOXRC_MANAGER_INVALIDATE,
        [&](IWOXMemoryRCDrawingManagerListener* l) { l->InvalidateArea(sender, rect); });
}

void CWOXMemoryRCDrawingManagerListenerAccu::FirePaintBackground(void* owner, CDC* dc, const RECT& rect) {
    const CWOX_Sender sender(owner, 0);
    FireEvent<IWOXMemoryRCDrawingManagerListener>(
        WOXRC_MANAGER_BACKGROUND,
        [&](IWOXMemoryRCDrawingManagerListener* l) { l->PaintBackground(sender, dc, rect); });
}

bool CWOXMemoryRCDrawingManagerListenerAccu::FireQueryManagedDrawing(void* owner) {
    const CWOX_Sender sender(owner, 0);
    return FireQuery<IWOXMemoryRCDrawingManagerListener>(
        WOXRC_MANAGER_QUERY,
        [&](IWOXMemoryRCDrawingManagerListener* l) { return l->QueryManagedDrawing(sender); });
}

// ---- manager ----

CWOXMemoryRCDrawingManager::CWOXMemoryRCDrawingManager(bool reverseOrder)
    : m_list(new WOXMemoryRCSurfaceList(reverseOrder)) {}

CWOXMemoryRCDrawingManager::~CWOXMemoryRCDrawingManager() {
    if (m_list) {
        for (const auto& entry : m_list->entries)
            if (auto* accu = dynamic_cast<CWOXMemoryRCDrawerListenerAccu*>(entry->drawer))
                accu->RemoveListener(AsListener(this));
    }
    m_list.Release();
}

WOXMemoryRCSurfaceEntry* CWOXMemoryRCDrawingManager::FindEntry(const IWOXMemoryRCDrawer* drawer) const {
    if (!m_list || !drawer)
        return nullptr;
    for (const auto& entry : m_list->entries)
        if (entry->drawer == drawer)
            return entry.Get();
    return nullptr;
}

size_t CWOXMemoryRCDrawingManager::GetDrawerCount() const {
    return m_list ? m_list->entries.size() : 0;
}

bool CWOXMemoryRCDrawingManager::IsRegistered(const IWOXMemoryRCDrawer* drawer) const {
    return FindEntry(drawer) != nullptr;
}

bool CWOXMemoryRCDrawingManager::GetStoredRect(const IWOXMemoryRCDrawer* drawer, RECT* rect) const {
    const WOXMemoryRCSurfaceEntry* entry = FindEntry(drawer);
    if (!entry || !rect)
        return false;
    *rect = entry->rect;
    return true;
}

IWOXMemoryRCDrawer* CWOXMemoryRCDrawingManager::GetHovered() const {
    return m_list ? m_list->hovered : nullptr;
}

bool CWOXMemoryRCDrawingManager::HasChanged() const {
    return m_list && (m_list->flags & WOXRC_LIST_CHANGED) != 0;
}

bool CWOXMemoryRCDrawingManager::IsManagedDrawing(IWOXMemoryRCDrawer*) {
    return FireQueryManagedDrawing(this);
}

void CWOXMemoryRCDrawingManager::SetDrawerRect(IWOXMemoryRCDrawer* drawer, const RECT& rect) {
    if (WOXMemoryRCSurfaceEntry* entry = FindEntry(drawer))
        entry->rect = rect;
}

void CWOXMemoryRCDrawingManager::OnDrawerMoved(IWOXMemoryRCDrawer* drawer, const RECT& newRect) {
    if (!drawer)
        return;
    drawer->RedrawSurface();
    WOXDrawerControlState state;
    if (!GetDrawerControlState(drawer, &state))
        return;
    RECT area{0, 0, 0, 0};
    if (WOXMemoryRCSurfaceEntry* entry = FindEntry(drawer)) {
        ::UnionRect(&area, &entry->rect, &newRect);
        entry->rect = newRect;
    }
    FireInvalidateArea(this, area);
    if (m_list)
        m_list->flags |= WOXRC_LIST_CHANGED;
}

void CWOXMemoryRCDrawingManager::OnDrawerShown(IWOXMemoryRCDrawer* drawer, bool) {
    WOXDrawerControlState state;
    if (drawer && GetDrawerControlState(drawer, &state))
        FireInvalidateArea(this, state.rect);
}

bool CWOXMemoryRCDrawingManager::OnDrawerDestroyed(IWOXMemoryRCDrawer* drawer) {
    return UnregisterDrawer(drawer);
}

void CWOXMemoryRCDrawingManager::PaintDrawerBackground(IWOXMemoryRCDrawer*, CDC* dc, const RECT& rect) {
    FirePaintBackground(this, dc, rect);
}

bool CWOXMemoryRCDrawingManager::RegisterDrawer(IWOXMemoryRCDrawer* drawer) {
    WOX_ASSERT_GUI_THREAD();
    if (!m_list || !drawer || FindEntry(drawer))
        return false;
    SmartPointer<WOXMemoryRCSurfaceEntry> entry(new WOXMemoryRCSurfaceEntry);
    entry->drawer = drawer;
    m_list->entries.push_back(entry);
    auto* accu = dynamic_cast<CWOXMemoryRCDrawerListenerAccu*>(drawer);
    if (!accu)
        return false;
    accu->AddListenerWithMask(AsListener(this), 0);
    return true;
}

bool CWOXMemoryRCDrawingManager::UnregisterDrawer(IWOXMemoryRCDrawer* drawer) {
    WOX_ASSERT_GUI_THREAD();
    if (!m_list || !drawer)
        return false;
    auto& entries = m_list->entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [drawer](const auto& entry) { return entry->drawer == drawer; });
    if (found == entries.end())
        return false;
    entries.erase(found);
    if (m_list->hovered == drawer)
        m_list->hovered = nullptr;
    // A drawer that lives on after leaving must not notify this manager any more.
    if (auto* accu = dynamic_cast<CWOXMemoryRCDrawerListenerAccu*>(drawer))
        accu->RemoveListener(AsListener(this));
    return true;
}

IWOXMemoryRCDrawer* CWOXMemoryRCDrawingManager::HitTest(POINT parentPoint) {
    if (!m_list)
        return nullptr;
    // Every entry hit replaces the previous one: the last in painting order is on top.
    IWOXMemoryRCDrawer* result = nullptr;
    const auto visit = [&](IWOXMemoryRCDrawer* drawer) {
        WOXDrawerControlState state;
        if (drawer && GetDrawerControlState(drawer, &state) && state.visible &&
            drawer->ContainsPoint(parentPoint))
            result = drawer;
    };
    const auto entries = m_list->entries;
    if (m_list->reverseOrder)
        std::for_each(entries.rbegin(), entries.rend(), [&](const auto& e) { visit(e->drawer); });
    else
        std::for_each(entries.begin(), entries.end(), [&](const auto& e) { visit(e->drawer); });
    return result;
}

void CWOXMemoryRCDrawingManager::RouteMouseEvent(IWOXMemoryRCDrawer*, WOXMemoryRCMouseEvent& event) {
    if (!m_list)
        return;
    IWOXMemoryRCDrawer* target = HitTest(event.parentPoint);
    if (target)
        target->HandleMouseEvent(event, true);
    if (!m_list)
        return;
    IWOXMemoryRCDrawer* hovered = m_list->hovered;
    if (hovered && hovered != target && event.type == WOXRC_MOUSE_MOVE) {
        event.type = WOXRC_MOUSE_LEAVE;
        hovered->HandleMouseEvent(event, true);
    }
    // The drawers may have left during the calls: keep only a registered one as hovered.
    if (event.type == WOXRC_MOUSE_MOVE || event.type == WOXRC_MOUSE_LEAVE)
        m_list->hovered = FindEntry(target) ? target : nullptr;
}

bool CWOXMemoryRCDrawingManager::Compose(IWOXMemoryRC* target, const RECT& clip, int32_t) {
    WOX_ASSERT_GUI_THREAD();
    if (m_list && target) {
        target->GetDC();
        // A copy: a surface's blit may make its control leave the list.
        const auto entries = m_list->entries;
        const auto compose = [&](const auto& entry) {
            if (entry->drawer)
                ComposeDrawer(entry->drawer, target, clip);
        };
        if (m_list->reverseOrder)
            std::for_each(entries.rbegin(), entries.rend(), compose);
        else
            std::for_each(entries.begin(), entries.end(), compose);
    }
    if (m_list)
        m_list->flags &= ~WOXRC_LIST_CHANGED;
    return true;
}

void CWOXMemoryRCDrawingManager::ComposeDrawer(IWOXMemoryRCDrawer* drawer, IWOXMemoryRC* target,
                                               const RECT& clip) {
    WOXDrawerControlState state;
    if (!GetDrawerControlState(drawer, &state) || !state.visible)
        return;
    RECT meet{0, 0, 0, 0};
    if (!::IntersectRect(&meet, &clip, &state.rect))
        return;
    IWOXMemoryRC* surface = drawer->GetRenderContext();
    if (!surface)
        return;
    BlitParameters params;
    params.alpha = state.opacity;
    params.mode = surface->IsTransparent() ? WOXRC_BLIT_ALPHA : WOXRC_BLIT_COPY;
    surface->Blit(target->GetDC(), state.rect, params);
}
