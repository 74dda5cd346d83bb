/*
 * Answers rectangles, records and calculation results for one layout from three stages of data.
 * The preset records are read once and give the defaults and size limits; the working records
 * start as copies of them and take the user's values on top; the dependency graph is filled from
 * the rules in the working records. Loading comes before the queries, which find only what it
 * entered. Calculate leaves the placing to a calculator chosen by the options and stores first
 * results through SetWindowRect. The stacking order is kept in the records' insertAfter values,
 * and the docking positions go to the dock object.
 */
#include "layout/Layout.h"

#include "layout/LayoutCalculator.h"
#include "layout/LayoutDock.h"
#include "layout/LayoutHelpers.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutWnd.h"
#include "layout/ScreenLayoutManager.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>

using namespace screenlayout;

namespace {

// Cuts text that is too long instead of overrunning the array: with N of 8, "abcdefghij" is stored
// as "abcdefg" and a terminator.
template <size_t N> void SafeCopy(char (&target)[N], const std::string& source) {
    std::strncpy(target, source.c_str(), N - 1);
    // strncpy writes no terminator when the source fills all N - 1 characters, so the last place
    // is set by hand.
    target[N - 1] = '\0';
}

// The record of an allowed window without a preset. Zeroed rectangles count as empty, so
// GetWindowRect goes on to GetDefaultRect for such a window until a position is stored.
_tLayoutWindowInfo ZeroRecord(tLayoutWndID id) {
    _tLayoutWindowInfo info;
    std::memset(&info, 0, sizeof info);
    info.windowId = id;
    return info;
}

bool IsChildWindow(CWnd* wnd) {
    return wnd && wnd->GetSafeHwnd() && (wnd->GetStyle() & WS_CHILD);
}

// Converts the two corners in place. A window without a parent leaves the rectangle in screen
// coordinates.
void ScreenToParentClient(CWnd* wnd, RECT* rect) {
    HWND parent = ::GetParent(wnd->GetSafeHwnd());
    if (!parent)
        return;
    POINT tl{rect->left, rect->top}, br{rect->right, rect->bottom};
    ::ScreenToClient(parent, &tl);
    ::ScreenToClient(parent, &br);
    *rect = RECT{tl.x, tl.y, br.x, br.y};
}

// While a calculation runs the monitors do not change: their sizes are asked once.
struct MonitorCache {
    // Number of open scopes on this thread. At 0 the values below are neither read nor filled, so
    // calls outside a calculation ask the system afresh.
    int depth = 0;
    // Kept apart from the size because 0 x 0 is a valid answer (no primary monitor found) and is
    // remembered too.
    bool primaryKnown = false;
    SIZE primary{};
    // Keyed by window handle; the null key holds the size used for windows that have no handle.
    std::map<HWND, SIZE> ofWindow;
};
thread_local MonitorCache g_monitors;

// Scopes may nest, as when one calculation starts another: only the end of the outermost one drops
// the sizes, so an inner end does not empty the cache under the outer calculation.
struct MonitorCacheScope {
    MonitorCacheScope() { ++g_monitors.depth; }
    ~MonitorCacheScope() {
        if (--g_monitors.depth == 0) {
            g_monitors.primaryKnown = false;
            g_monitors.ofWindow.clear();
        }
    }
};

// One id per bit, matching the window masks. Loading walks them in this order, so the rules of
// lower ids enter the graph first; of two rules that would form a cycle, the later one is refused.
const tLayoutWndID kWindowOrder[LAYOUT_WINDOW_COUNT] = {
    0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
    0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000,
};

} // namespace

CLayout::CLayout(CScreenLayoutManager* manager) : m_manager(manager) {
    // NodeOf and AddNode return null without a root, so it has to exist before any rule is
    // entered.
    m_graph.CreateRoot();
}

CLayout::~CLayout() = default;

// The caller owns the result. The choice follows this object's options, with the embedded kind
// winning when both bits are set; the layout passed in is only handed on to the calculator.
CLayoutCalculator* CLayout::CreateCalculator(CLayout* layout) {
    if (m_options & LAYOUT_OPT_EMBEDDED)
        return new CEmbeddedLayoutCalculator(layout);
    if (m_options & LAYOUT_OPT_FREE)
        return new CFreeLayoutCalculator(layout);
    // Neither kind: Calculate then answers 0 and GetMinimumRect an empty rectangle.
    return nullptr;
}

CLayoutWnd* CLayout::FindRegisteredWindow(tLayoutWndID id) const {
    return m_manager && id ? m_manager->FindWindow(id) : nullptr;
}

// ---- Loading and saving ----

bool CLayout::LoadFromDescription(const _tLayoutDescription* d) {
    // A description without a name is refused before any field is changed, since records are read
    // and written under the name.
    if (!d || !d->name || !d->name[0])
        return false;
    m_visibleWindows = d->visibleWindows;
    m_options = d->options;
    m_wasCalculated = d->wasCalculated != 0;
    m_number = d->number;
    // Zero and empty values in the description mean "not given" here and leave the present value
    // as it is.
    if (d->allowedWindows)
        m_allowedWindows = d->allowedWindows;
    if (d->defaultFocus)
        m_defaultFocus = d->defaultFocus;
    if (d->fallbackCalculator[0])
        m_fallbackCalculator = d->fallbackCalculator;
    // The first load makes a detour: ReadPresetRules reads the presets and then calls this method
    // again with the same description. The second time the flag is set and the steps below run, so
    // they find the presets in place.
    if (!m_presetRead)
        return ReadPresetRules(d);
    if ((m_options & LAYOUT_OPT_DOCKING) && !m_dock)
        m_dock = std::make_unique<CLayoutDock>(m_manager, this);
    m_sourcePreset = d->originalPreset;
    // Harmless to repeat on later loads: EnsureWindowInfo leaves a record that is ready untouched,
    // so changes made since then survive.
    for (tLayoutWndID id : kWindowOrder)
        EnsureWindowInfo(id);
    return true;
}

bool CLayout::ReadPresetRules(const _tLayoutDescription* d) {
    if (!d || !d->name || !d->name[0])
        return false;
    m_name = d->name;
    m_initialVisibleWindows = d->visibleWindows;
    m_initialOptions = d->options;
    m_number = d->number;
    // The windows first visible serve as the allowed ones; the LoadFromDescription call at the end
    // replaces this when the description gives a mask of its own.
    m_allowedWindows = d->visibleWindows;
    // Has to be set before LoadFromDescription is called below, or the two methods would call each
    // other without end.
    m_presetRead = 1;
    for (tLayoutWndID id : kWindowOrder) {
        // Both reads fill the same map, so the second, with the merge mode, works on the records
        // left by the first. Their order matters.
        ReadWindowInfo(LAYOUT_LOCATION_PRESET, id, m_presetRecords, LAYOUT_MODE_GLOBAL | LAYOUT_MODE_NAMED);
        ReadWindowInfo(LAYOUT_LOCATION_PRESET, id, m_presetRecords,
                       LAYOUT_MODE_NAMED | LAYOUT_MODE_MERGE_FLAGS);
    }
    m_presetsWithMaxSize = 0;
    // Takes in only ids of a single bit: id & (id - 1) is 0 for 0x0040, but 0x0004 for the
    // combined id 0x0006. GetMaxSize applies the same test before it relies on this mask.
    for (const auto& [id, p] : m_presetRecords)
        if (id && !(id & (id - 1)) && (p.maxSizeForResCount > 0 || p.maxCx != 0 || p.maxCy != 0))
            m_presetsWithMaxSize |= id;
    m_presetMaxSizesKnown = true;
    return LoadFromDescription(d);
}

// Each reference becomes a parent of the rule's window. If 0x0004 refers to 0x0002, then 4 is a
// child of 2; a later rule of 2 referring to 4 is refused, because 4 is already reachable from 2.
// A reference of 0 gives the root.
void CLayout::EnterRulesIntoGraph(const _tLayoutWindowInfo& info) {
    auto* node = m_graph.NodeOf(info.windowId);
    for (int i = 0; i < info.ruleCount && i < LAYOUT_MAX_RULES; ++i) {
        auto* reference = m_graph.NodeOf(info.rules[i].referenceWindows);
        // A window referring to itself is passed over quietly; Link would refuse it and it would
        // be logged as a cycle.
        if (reference == node)
            continue;
        // The refused rule stays in the record and only its link is left out. The flag limits the
        // log to one line per layout.
        if (!m_graph.Link(reference, node) && !m_cycleLogged) {
            m_cycleLogged = true;
            TraceLog("layout %s: rule of window 0x%x would close a cycle; not entered", m_name.c_str(),
                     static_cast<unsigned>(info.windowId));
        }
    }
}

// Builds the working record once, in layers: the preset or a zeroed record, then the user's values
// over it. The preset map keeps its own copy, which the default and size queries and
// WriteWindowInfo go on using.
bool CLayout::EnsureWindowInfo(tLayoutWndID id) {
    auto ready = m_recordReady.find(id);
    if (ready != m_recordReady.end())
        return ready->second;
    auto preset = m_presetRecords.find(id);
    const bool allowed = (m_allowedWindows & id) != 0;
    // A preset gives a record even to a window that is not allowed, but the user's values and the
    // graph links are only for allowed ones.
    if (preset != m_presetRecords.end())
        m_records[id] = preset->second;
    else if (allowed)
        m_records[id] = ZeroRecord(id);
    else
        return false;
    // The refusal above is not remembered, so a later load that allows the window can still create
    // its record.
    m_recordReady[id] = true;
    if (allowed) {
        ReadWindowInfo(LAYOUT_LOCATION_USER, id, m_records, LAYOUT_MODE_NAMED);
        // Follows the user read so that the links are drawn from the rules as they stand in the
        // finished record.
        EnterRulesIntoGraph(m_records[id]);
    }
    return true;
}

bool CLayout::ReadWindowInfo(DWORD location, tLayoutWndID id, tLayoutWindowInfoMap& map, DWORD mode) {
    return ReadLayoutWindowInfo(location, m_name.c_str(), id, map, mode);
}

bool CLayout::WriteWindowInfo(DWORD location, tLayoutWndID id, const tLayoutWindowInfoMap& map, DWORD mode) {
    return WriteLayoutWindowInfo(location, m_name.c_str(), id, map, m_presetRecords, mode);
}

bool CLayout::Save() {
    if (m_name.empty())
        return false;
    _tLayoutDescription d;
    std::memset(&d, 0, sizeof d);
    d.visibleWindows = m_visibleWindows;
    d.options = m_options;
    // Marks the layout the manager holds under this number. The bit goes into the written
    // description only; m_options stays unchanged.
    if (m_manager && m_manager->FindLayout(m_number) == this)
        d.options |= LAYOUT_OPT_ACTUAL_SET;
    d.number = m_number;
    // Points into m_name without copying, so the name must not change until the description has
    // been written.
    d.name = m_name.c_str();
    d.wasCalculated = m_wasCalculated;
    d.allowedWindows = m_allowedWindows;
    SafeCopy(d.fallbackCalculator, m_fallbackCalculator);
    SafeCopy(d.originalPreset, m_sourcePreset);
    bool ok = WriteLayoutDescription(LAYOUT_LOCATION_USER, &d, LAYOUT_MODE_NAMED);
    // The write stands left of "&& ok" so that the remaining records are still written after one
    // has failed; the result is true only if all writes succeeded.
    for (const auto& [id, info] : m_records)
        ok = WriteWindowInfo(LAYOUT_LOCATION_USER, id, m_records, LAYOUT_MODE_NAMED) && ok;
    return ok;
}

// ---- Records ----

bool CLayout::GetWindowInfo(tLayoutWndID id, _tLayoutWindowInfo* out) const {
    auto it = m_records.find(id);
    if (it == m_records.end() || !out)
        return false;
    *out = it->second;
    return true;
}

const _tLayoutWindowInfo* CLayout::FindWindowInfo(tLayoutWndID id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
}

// The record comes by value, so the window can change the copy before it is stored. An id without
// a record gets one here, unlike in SetWindowFlags, which ignores it.
void CLayout::SetWindowInfo(tLayoutWndID id, _tLayoutWindowInfo info) {
    if (CLayoutWnd* wnd = FindRegisteredWindow(id))
        wnd->OnWindowInfoChanging(&info);
    m_records[id] = info;
}

// Works on a copy and stores it through SetWindowInfo, so the window is also told of the values it
// has just filled in itself.
void CLayout::FillWindowInfoFromWindow(tLayoutWndID id) {
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    auto it = m_records.find(id);
    if (!wnd || it == m_records.end())
        return;
    _tLayoutWindowInfo info = it->second;
    wnd->FillWindowInfo(this, &info);
    SetWindowInfo(id, info);
}

uint32_t CLayout::GetWindowFlags(tLayoutWndID id) const {
    auto it = m_records.find(id);
    return it == m_records.end() ? 0 : it->second.flags;
}

// Writes the flags directly, without OnWindowInfoChanging; use SetWindowInfo where the window has
// to see the change.
void CLayout::SetWindowFlags(tLayoutWndID id, uint32_t flags) {
    auto it = m_records.find(id);
    if (it != m_records.end())
        it->second.flags = flags;
}

// A read-only layout refuses the change and keeps its mask.
bool CLayout::SetVisibleWindows(uint32_t mask) {
    if (m_options & LAYOUT_OPT_READ_ONLY)
        return false;
    m_visibleWindows = mask;
    return true;
}

bool CLayout::SetOptions(uint32_t options) {
    // The bits under the kind mask keep their present value whatever the caller passes; the others
    // are all replaced, so a bit left out is cleared.
    m_options = (m_options & LAYOUT_OPT_KIND_MASK) | (options & ~LAYOUT_OPT_KIND_MASK);
    return true;
}

// ---- Geometry ----

SIZE CLayout::PrimarySize() {
    if (g_monitors.depth && g_monitors.primaryKnown)
        return g_monitors.primary;
    const SIZE size = [] {
        LayoutMonitorList list;
        BuildMonitorList(list);
        for (const LayoutMonitor& m : list)
            if (m.primary)
                return SIZE{m.monitor.right - m.monitor.left, m.monitor.bottom - m.monitor.top};
        return SIZE{0, 0};
    }();
    if (g_monitors.depth) {
        g_monitors.primary = size;
        g_monitors.primaryKnown = true;
    }
    return size;
}

// Reshapes rect to the proportions of given: 1600 x 900 gives an aspect of about 1.78. The cast
// matters, as whole-number division would give 1. An empty rectangle, before or after the window's
// adjustment, leaves rect untouched and also keeps the division from meeting a zero height.
bool CLayout::FitToAspectOf(const RECT& given, RECT* rect, CLayoutWnd* wnd, DWORD flags) {
    RECT g = given;
    if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
        wnd->AdjustLayoutSize(&g);
    if (IsRectEmpty(&g))
        return false;
    const double aspect = static_cast<double>(g.right - g.left) / (g.bottom - g.top);
    RECT fitted;
    FitRectToAspect(&fitted, *rect, aspect, 0);
    *rect = fitted;
    return true;
}

void CLayout::FinishRect(tLayoutWndID id, CLayoutWnd* wnd, RECT* rect, DWORD flags, bool found) {
    (void)id;
    CWnd* cwnd = wnd ? wnd->GetLayoutCWnd() : nullptr;
    if ((flags & LAYOUT_RECT_WINDOW_SIZE) && cwnd && cwnd->GetSafeHwnd()) {
        if (IsChildWindow(cwnd))
            ScreenToParentClient(cwnd, rect);
        ClientToWindowRect(cwnd, rect);
    }
    // The work area replaces the position altogether; the rectangle found so far serves only to
    // pick the monitor.
    if ((flags & LAYOUT_RECT_WORK_AREA) && found) {
        HMONITOR monitor = ::MonitorFromRect(rect, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO info;
        if (GetMonitorInfoCopy(monitor, &info)) {
            *rect = info.rcWork;
            WindowToClientRect(cwnd, rect);
        }
    }
}

bool CLayout::GetWindowRect(tLayoutWndID id, RECT* rect, DWORD flags) {
    if (!rect)
        return false;
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    return GetWindowRect(id, FindWindowInfo(id), wnd, rect, flags);
}

// Here rect is both input and output: with LAYOUT_RECT_FIT_ASPECT the incoming rectangle gives the
// proportions, so callers using that flag must fill it. An empty position falls back to the preset
// default, while an empty saved rectangle is a failure.
bool CLayout::GetWindowRect(tLayoutWndID id, const _tLayoutWindowInfo* record, CLayoutWnd* wnd, RECT* rect,
                            DWORD flags) {
    if (!rect)
        return false;
    bool found = false;
    if (record) {
        const _tLayoutWindowInfo& info = *record;
        if (info.flags & LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE)
            return false;
        RECT stored = (flags & LAYOUT_RECT_SAVED) ? info.savedRect : info.position;
        if (IsRectEmpty(&stored)) {
            if (flags & LAYOUT_RECT_SAVED)
                return false;
            // A copy carries the caller's proportions into GetDefaultRect, which fits and adjusts
            // by itself; that is why those steps stand only in the other branch.
            RECT d = *rect;
            if (!GetDefaultRect(id, &d, flags))
                return false;
            stored = d;
        } else {
            if (flags & LAYOUT_RECT_FIT_ASPECT)
                FitToAspectOf(*rect, &stored, wnd, flags);
            if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
                wnd->AdjustLayoutRect(&stored);
        }
        *rect = stored;
        found = true;
        FinishRect(id, wnd, rect, flags, found);
    } else {
        SetRectEmpty(rect);
    }
    // The window has the last word, even without a record, when it gets an emptied rectangle. The
    // early returns above do not ask it.
    const bool overridden = wnd && wnd->OverrideLayoutRect(rect, flags);
    return found || overridden;
}

void CLayout::SetWindowRect(tLayoutWndID id, const RECT& given, DWORD flags) {
    // Ends after one level: the snapshot calls back into SetWindowRect with LAYOUT_RECT_SAVED
    // alone.
    if (flags & LAYOUT_RECT_SNAPSHOT_ALL)
        SnapshotAllWindowRects(0);
    // Keeps a maximized window's rectangles from being overwritten by ordinary updates. Snapshots
    // come through here as well, so its saved rectangle stays the one from before.
    if ((GetMaximizedWindows() & id) && !(flags & LAYOUT_RECT_MAXIMIZED))
        return;
    if (flags & LAYOUT_RECT_SNAPSHOT)
        SnapshotWindowRect(id, 0);
    auto it = m_records.find(id);
    if (it == m_records.end())
        return;
    _tLayoutWindowInfo info = it->second;
    // Until a calculation has marked the record, rectangles are dropped unless the caller insists
    // with LAYOUT_RECT_ALWAYS.
    if (!info.isFirstCalculated && !(flags & LAYOUT_RECT_ALWAYS))
        return;
    if (info.flags & LAYOUT_WND_FLAG_IGNORE_SAVED_SIZE)
        return;
    RECT rect = given;
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    CWnd* cwnd = wnd ? wnd->GetLayoutCWnd() : nullptr;
    if ((flags & LAYOUT_RECT_WINDOW_SIZE) && cwnd && cwnd->GetSafeHwnd()) {
        if (IsChildWindow(cwnd))
            ScreenToParentClient(cwnd, &rect);
        WindowToClientRect(cwnd, &rect);
    }
    if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
        wnd->AdjustLayoutSize(&rect);
    if (flags & LAYOUT_RECT_SAVED)
        info.savedRect = rect;
    else
        info.position = rect;
    SetWindowInfo(id, info);
}

bool CLayout::GetDefaultRect(tLayoutWndID id, RECT* rect, DWORD flags) {
    auto it = m_presetRecords.find(id);
    if (it == m_presetRecords.end() || !rect)
        return false;
    const _tLayoutWindowInfo& preset = it->second;
    const SIZE primary = PrimarySize();
    RECT r = preset.defaultPosition;
    for (int i = 0; i < preset.defaultPosForResCount && i < LAYOUT_MAX_PER_RES; ++i) {
        const _tLayoutResRect& e = preset.defaultPosForRes[i];
        // The first entry that matches in width or height wins, so the order of entries counts: on
        // a 1920 x 1080 primary monitor, an entry for 1920 x 1200 is taken ahead of a later one
        // for 1920 x 1080.
        if (e.resWidth == primary.cx || e.resHeight == primary.cy) {
            r = e.rect;
            break;
        }
    }
    if (IsRectEmpty(&r))
        return false;
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    if (flags & LAYOUT_RECT_FIT_ASPECT)
        FitToAspectOf(*rect, &r, wnd, flags);
    if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
        wnd->AdjustLayoutRect(&r);
    // Comes last, since the steps before work on the rectangle as the preset gives it. It is then
    // moved by the other monitor's corner: with that at (1920, 0), a left edge of 100 becomes
    // 2020. Without another monitor it stays.
    if ((preset.flags & LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR) && primary.cx > 0) {
        LayoutMonitorList list;
        BuildMonitorList(list);
        RECT other;
        if (FindNearestOtherMonitor(list, &other, r))
            OffsetRect(&r, other.left, other.top);
    }
    *rect = r;
    return true;
}

namespace {

SIZE MonitorSizeOfWindowNow(HWND hwnd);

SIZE MonitorSizeOfWindow(CLayoutWnd* wnd) {
    HWND hwnd = wnd ? wnd->GetLayoutHwnd() : nullptr;
    if (!g_monitors.depth)
        return MonitorSizeOfWindowNow(hwnd);
    // Filled once per handle while a scope is open, so asking for the minimum and then the maximum
    // of one window costs a single monitor query.
    auto it = g_monitors.ofWindow.find(hwnd);
    if (it != g_monitors.ofWindow.end())
        return it->second;
    const SIZE size = MonitorSizeOfWindowNow(hwnd);
    g_monitors.ofWindow[hwnd] = size;
    return size;
}

SIZE MonitorSizeOfWindowNow(HWND hwnd) {
    // A window on no monitor, or none at all, is measured by the primary monitor, which holds the
    // point (0, 0).
    HMONITOR monitor = hwnd ? ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL) : nullptr;
    if (!monitor) {
        POINT origin{0, 0};
        monitor = ::MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
    }
    MONITORINFO info;
    if (!GetMonitorInfoCopy(monitor, &info))
        return SIZE{0, 0};
    return SIZE{info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
}

} // namespace

// The limit comes from the preset, never from the user's record. An entry for the monitor's width
// or height replaces the general size. False means no limit and leaves size unchanged.
bool CLayout::GetMinSize(tLayoutWndID id, SIZE* size, DWORD flags) {
    auto it = m_presetRecords.find(id);
    if (it == m_presetRecords.end() || !size)
        return false;
    const _tLayoutWindowInfo& p = it->second;
    if (p.minSizeForResCount <= 0 && p.minCx == 0 && p.minCy == 0)
        return false; // no size at all: the monitor need not be asked
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    const SIZE monitor = MonitorSizeOfWindow(wnd);
    SIZE s{p.minCx, p.minCy};
    for (int i = 0; i < p.minSizeForResCount && i < LAYOUT_MAX_PER_RES; ++i)
        if (p.minSizeForRes[i].resWidth == monitor.cx || p.minSizeForRes[i].resHeight == monitor.cy) {
            s = SIZE{p.minSizeForRes[i].cx, p.minSizeForRes[i].cy};
            break;
        }
    // Only a size with both sides 0 counts as none; 300 x 0 passes on. A matching resolution entry
    // of 0 x 0 thus switches off the general minimum on that monitor.
    if (s.cx == 0 && s.cy == 0)
        return false;
    RECT r{0, 0, s.cx, s.cy};
    // A size given for the whole window is first reduced to the client area, the measure in which
    // the records hold their positions.
    if ((p.positionFlags & POS_VALUE_MIN_SIZE_IS_WINDOW) && wnd) {
        WindowToClientRect(wnd->GetLayoutCWnd(), &r);
        wnd->AdjustLayoutSize(&r);
    }
    if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
        wnd->AdjustLayoutRect(&r);
    *size = SIZE{r.right - r.left, r.bottom - r.top};
    return true;
}

bool CLayout::GetMaxSize(tLayoutWndID id, SIZE* size, DWORD flags) {
    // Spares the map search for single-bit ids known to have no maximum. Combined ids are not
    // covered by the mask and take the search below.
    if (m_presetMaxSizesKnown && id && !(id & (id - 1)) && !(m_presetsWithMaxSize & id))
        return false; // no preset or one without a maximum size
    auto it = m_presetRecords.find(id);
    if (it == m_presetRecords.end() || !size)
        return false;
    const _tLayoutWindowInfo& p = it->second;
    if (p.maxSizeForResCount <= 0 && p.maxCx == 0 && p.maxCy == 0)
        return false; // no size at all: the monitor need not be asked
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    const SIZE monitor = MonitorSizeOfWindow(wnd);
    SIZE s{p.maxCx, p.maxCy};
    for (int i = 0; i < p.maxSizeForResCount && i < LAYOUT_MAX_PER_RES; ++i)
        if (p.maxSizeForRes[i].resWidth == monitor.cx || p.maxSizeForRes[i].resHeight == monitor.cy) {
            s = SIZE{p.maxSizeForRes[i].cx, p.maxSizeForRes[i].cy};
            break;
        }
    if (s.cx == 0 && s.cy == 0)
        return false;
    RECT r{0, 0, s.cx, s.cy};
    if ((p.positionFlags & POS_VALUE_MAX_SIZE_IS_WINDOW) && wnd) {
        WindowToClientRect(wnd->GetLayoutCWnd(), &r);
        wnd->AdjustLayoutSize(&r);
    }
    if (!(flags & LAYOUT_RECT_NO_ADJUST) && wnd)
        wnd->AdjustLayoutRect(&r);
    *size = SIZE{r.right - r.left, r.bottom - r.top};
    return true;
}

// Copies the present rectangle into the saved one, from the live window or from the record. The
// storing goes through SetWindowRect, whose conditions hold: a record not yet calculated or a
// maximized window is not changed.
void CLayout::SnapshotWindowRect(tLayoutWndID id, DWORD flags) {
    RECT r{};
    if (flags & LAYOUT_RECT_FROM_WINDOW) {
        CLayoutWnd* wnd = FindRegisteredWindow(id);
        CWnd* cwnd = wnd ? wnd->GetLayoutCWnd() : nullptr;
        if (!cwnd || !cwnd->GetSafeHwnd())
            return;
        ::GetWindowRect(cwnd->GetSafeHwnd(), &r);
        WindowToClientRect(cwnd, &r);
    } else if (!GetWindowRect(id, &r, 0)) {
        return;
    }
    SetWindowRect(id, r, LAYOUT_RECT_SAVED);
}

void CLayout::SnapshotAllWindowRects(DWORD flags) {
    // The ids are collected first so that no walk over the records is under way while the
    // snapshots rewrite them and call the windows.
    std::vector<tLayoutWndID> ids;
    for (const auto& [id, info] : m_records)
        ids.push_back(id);
    for (tLayoutWndID id : ids)
        SnapshotWindowRect(id, flags);
}

uint32_t CLayout::GetAlwaysMaximizedWindows() const {
    uint32_t mask = 0;
    for (const auto& [id, info] : m_records)
        if (info.flags & LAYOUT_WND_FLAG_ALWAYS_MAXIMIZED)
            mask |= id;
    return mask;
}

// Joins the permanent flag with the changeable state, so a window flagged as always maximized
// stays in the mask even after SetMaximizedWindows(0).
uint32_t CLayout::GetMaximizedWindows() const {
    uint32_t mask = GetAlwaysMaximizedWindows();
    for (const auto& [id, info] : m_records)
        if (info.isMaximized)
            mask |= id;
    return mask;
}

void CLayout::SetMaximizedWindows(uint32_t mask) {
    for (auto& [id, info] : m_records)
        info.isMaximized = (mask & id) != 0;
}

bool CLayout::AcceptLayoutRect(tLayoutWndID id, RECT* rect, DWORD flags) {
    CLayoutWnd* wnd = FindRegisteredWindow(id);
    return wnd && wnd->AcceptLayoutRect(rect, flags);
}

// ---- Calculation ----

DWORD CLayout::Calculate(tLayoutRectMap* resultMap, DWORD flags, CLayout* otherLayout,
                         uint32_t maximizedWindows) {
    std::unique_ptr<CLayoutCalculator> calculator(CreateCalculator(this));
    if (!calculator)
        return 0;
    // Opened before the calculator runs, so the size queries it makes of this layout share one set
    // of monitor answers.
    MonitorCacheScope monitors;
    const DWORD result = calculator->Calculate(resultMap, flags, otherLayout, maximizedWindows);
    if (result && resultMap) {
        // The results and the records are both in id order: one walk over both. Each record is
        // changed where it is, then shown to its window as SetWindowInfo shows it.
        auto it = m_records.begin();
        for (const auto& [id, rect] : *resultMap) {
            // With results for 1, 4 and 8 and records for 2 and 4, result 1 stops at record 2 and
            // is skipped, 4 matches, and 8 runs off the end and stops the walk.
            while (it != m_records.end() && it->first < id)
                ++it;
            if (it == m_records.end())
                break;
            if (it->first != id)
                continue;
            _tLayoutWindowInfo& info = it->second;
            const bool wasClear = !info.isFirstCalculated;
            // Has to come before SetWindowRect below, which turns away records without this mark.
            // A record without the calculated flag stays unmarked, and its rectangle is not
            // stored.
            if (wasClear && (info.flags & LAYOUT_WND_FLAG_CALCULATED))
                info.isFirstCalculated = 1;
            // Cleared for each matched record, so that the flag seen after the next calculation
            // comes from that one.
            info.flags &= ~LAYOUT_WND_FLAG_CALCULATED;
            if (CLayoutWnd* wnd = FindRegisteredWindow(id))
                wnd->OnWindowInfoChanging(&info);
            // Only the first result becomes the stored position; later calculations leave it
            // alone. The maximized flag lets it through for maximized windows too.
            if (wasClear)
                SetWindowRect(id, rect, LAYOUT_RECT_MAXIMIZED);
        }
        m_wasCalculated = 1;
    }
    return result;
}

RECT CLayout::GetMinimumRect() {
    RECT r{0, 0, 0, 0};
    std::unique_ptr<CLayoutCalculator> calculator(CreateCalculator(this));
    if (calculator)
        calculator->CalcMinimumRect(&r);
    return r;
}

// ---- Focus ----

CLayoutWnd* CLayout::GetDefaultFocusWindow() const {
    const tLayoutWndID id =
        m_defaultFocus == LAYOUT_WINDOW_VISIBLE_PROJECT ? LAYOUT_WINDOW_VISIBLE_MAINFRAME : m_defaultFocus;
    return FindRegisteredWindow(id);
}

bool CLayout::SetDefaultFocus() {
    CLayoutWnd* wnd = GetDefaultFocusWindow();
    if (!wnd || !wnd->GetLayoutHwnd())
        return false;
    ::SetFocus(wnd->GetLayoutHwnd());
    return true;
}

// ---- Stacking ----

namespace {

// Tells by the interface a window implements, not by its style, whether it takes part in saving
// and restoring the stacking order.
bool IsChildLayout(CLayoutWnd* wnd) {
    return dynamic_cast<IChildLayoutWnd*>(wnd) != nullptr;
}

} // namespace

// For ids 4 (after 2), 2 and 1 in that order, 4 waits, 2 is placed, the restart places 4, and 1
// follows: 2, 4, 1.
std::vector<CLayoutWnd*> OrderByInsertAfter(const std::vector<CLayoutWnd*>& windows, const CLayout& layout) {
    // A window follows the window its insert-after value names (its target), followed further up
    // the chain (at most 32 links). Windows are taken in the order given whenever their target is
    // placed already, has no window in the list, or lies on a loop; so unrelated windows keep
    // their order and the result is a strict order whatever the values.
    const size_t n = windows.size();
    auto targetOf = [&](size_t i) -> int {
        _tLayoutWindowInfo info;
        if (!layout.GetWindowInfo(windows[i]->m_id, &info) || !info.insertAfter ||
            info.insertAfter == windows[i]->m_id)
            return -1;
        for (size_t j = 0; j < n; ++j)
            if (j != i && windows[j]->m_id == info.insertAfter)
                return static_cast<int>(j);
        return -1;
    };
    std::vector<int> target(n);
    for (size_t i = 0; i < n; ++i)
        target[i] = targetOf(i);
    // Targets on a loop (a chain that returns, or is longer than 32) count as no target.
    const std::vector<int> links = target;
    // Follows the untouched copy of the links. Were target read while it is being cleared, cutting
    // the first window of a loop would hide the loop from the others. For 1 after 2 and 2 after 1,
    // both lose their target.
    for (size_t i = 0; i < n; ++i) {
        int t = links[i];
        for (int depth = 0; t >= 0; ++depth) {
            if (t == static_cast<int>(i) || depth >= 32) {
                target[i] = -1;
                break;
            }
            t = links[t];
        }
    }
    std::vector<CLayoutWnd*> order;
    std::vector<bool> placed(n, false);
    while (order.size() < n) {
        bool progress = false;
        for (size_t i = 0; i < n; ++i) {
            if (placed[i] || (target[i] >= 0 && !placed[target[i]]))
                continue;
            placed[i] = true;
            order.push_back(windows[i]);
            progress = true;
            break; // restart so earlier windows freed by this one come first
        }
        // With the loops cut, each round finds a window to place; this only guards the outer loop
        // against running forever.
        if (!progress)
            break;
    }
    return order;
}

void CLayout::SaveStackingOrder() {
    if (!m_manager)
        return;
    for (CLayoutWnd* wnd : m_manager->GetWindows()) {
        if (!IsChildLayout(wnd) || !wnd->GetLayoutHwnd())
            continue;
        tLayoutWndID above = 0;
        // Walks up the z-order to the nearest visible window of another id that is itself a child
        // layout. If there is none, 0 is stored, which the restoring skips.
        for (HWND h = ::GetWindow(wnd->GetLayoutHwnd(), GW_HWNDPREV); h; h = ::GetWindow(h, GW_HWNDPREV)) {
            CLayoutWnd* other = LayoutWndFromHwnd(h);
            if (!other || !IsChildLayout(other) || other->m_id == wnd->m_id || !::IsWindowVisible(h))
                continue;
            above = other->m_id;
            break;
        }
        _tLayoutWindowInfo info;
        if (!GetWindowInfo(wnd->m_id, &info))
            continue;
        info.insertAfter = above;
        SetWindowInfo(wnd->m_id, info);
    }
}

// Runs once until ClearStackingRestored. Without a manager it returns before the mark is set, so a
// later call can still do the work.
void CLayout::RestoreStackingOrder() {
    if (m_stackingRestored || !m_manager)
        return;
    std::vector<CLayoutWnd*> windows;
    for (CLayoutWnd* wnd : m_manager->GetWindows()) {
        bool seen = false;
        for (CLayoutWnd* w : windows)
            seen = seen || w->m_id == wnd->m_id;
        // Several windows may share an id; only the first registered takes part, as the order is
        // kept per id.
        if (!seen)
            windows.push_back(wnd);
    }
    uint32_t first = 0;
    // Targets come before the windows that name them, so a window is inserted after one that has
    // already been moved to its own place.
    for (CLayoutWnd* wnd : OrderByInsertAfter(windows, *this)) {
        _tLayoutWindowInfo info;
        if (!IsChildLayout(wnd) || !GetWindowInfo(wnd->m_id, &info) || !info.insertAfter)
            continue;
        wnd->InsertAfterId(info.insertAfter);
        // Remembers the target of the first window moved; it is activated at the end if it is
        // visible.
        if (!first)
            first = info.insertAfter;
    }
    if (first)
        for (CLayoutWnd* wnd : m_manager->GetWindows())
            if (wnd->m_id == first && wnd->GetLayoutHwnd() && ::IsWindowVisible(wnd->GetLayoutHwnd()))
                ::SetActiveWindow(wnd->GetLayoutHwnd());
    m_stackingRestored = 1;
}

// ---- Docking ----

void CLayout::CaptureDockPositions() {
    if (!m_dock || !m_manager)
        return;
    CLayoutWnd* mdi = m_manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MDICLIENT);
    for (CLayoutWnd* wnd : m_manager->GetWindows()) {
        HWND h = wnd->GetLayoutHwnd();
        if (!h)
            continue;
        RECT client;
        ::GetClientRect(h, &client);
        // The client area starts at (0, 0) in its own coordinates, so its origin on the screen is
        // also the offset that turns the rectangle into screen coordinates.
        POINT tl{0, 0};
        ::ClientToScreen(h, &tl);
        OffsetRect(&client, tl.x, tl.y);
        m_dock->m_lastPoint[wnd] = tl;
        m_dock->m_lastRect[wnd] = client;
        if (mdi && mdi->GetLayoutHwnd()) {
            // Relative positions use the whole window with its frame, in the MDI client's
            // coordinates, whereas the two entries above hold the client area on the screen.
            RECT w = client;
            ClientToWindowRect(wnd->GetLayoutCWnd(), &w);
            POINT a{w.left, w.top}, b{w.right, w.bottom};
            ::ScreenToClient(mdi->GetLayoutHwnd(), &a);
            ::ScreenToClient(mdi->GetLayoutHwnd(), &b);
            m_dock->m_relRect[wnd] = CDblRect{double(a.x), double(a.y), double(b.x), double(b.y)};
        }
    }
    // Stands after the loop so that the links are rebuilt with the new positions of all windows
    // entered, not a mix of old and new.
    m_dock->RebuildAllLinks();
}

bool CLayout::IsWindowMarked(CLayoutWnd* window) const {
    // Searches instead of indexing, so asking about an unknown window adds no entry.
    auto it = m_markedWindows.find(window);
    return it != m_markedWindows.end() && it->second;
}

void CLayout::MarkWindow(CLayoutWnd* window) {
    m_markedWindows[window] = true;
}
