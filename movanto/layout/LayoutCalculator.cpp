/*
 * Computes where the windows of a layout go by applying its alignment rules to a map of client
 * rectangles keyed by window id. Calculate repeats RulePass up to a limit: a pass sorts the
 * records so that a window comes after what it depends on, places rule after rule and writes the
 * map, which the size check may correct for the next round. CLayoutPass remembers what was asked
 * of the windows and installs itself in the calculator, whose helpers reach it through WithPass.
 * Placing works on window rectangles and the map holds client ones, so results are converted when
 * stored. CWOXLayoutManagerMain offers the same placement as a rule set, which the minimum
 * calculation uses.
 */
#include "layout/LayoutCalculator.h"

#include "layout/LayoutHelpers.h"
#include "layout/LayoutServices.h"
#include "layout/LayoutWnd.h"
#include "layout/ScreenLayoutManager.h"

#include "RuViCore/NumericHelpers.h"

#include <WOXPlacementRule.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <memory_resource>
#include <type_traits>
#include <utility>

using namespace screenlayout;

namespace {

// Bounds the rounds in Calculate, where corrected sizes and rules could otherwise keep undoing
// each other.
constexpr int kPassLimit = 20;

// A window without a CWnd or a handle has no frame to ask for, so its rectangle comes back
// unchanged.
RECT ExpandToWindow(CLayoutWnd* wnd, RECT rect) {
    if (wnd && wnd->GetLayoutCWnd() && wnd->GetLayoutHwnd())
        ClientToWindowRect(wnd->GetLayoutCWnd(), &rect);
    return rect;
}

RECT ReduceToClient(CLayoutWnd* wnd, RECT rect) {
    if (wnd && wnd->GetLayoutCWnd() && wnd->GetLayoutHwnd())
        WindowToClientRect(wnd->GetLayoutCWnd(), &rect);
    return rect;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// The rule of those edges and values; false for one the rule set would refuse.
inline bool MakeRule(CWnd* reference, CWnd* window, UINT leftEdge, UINT topEdge, UINT rightEdge,
                     UINT bottomEdge, DWORD ruleFlags, const int* d, WOXLayoutRule* out) {
    // The rule set would refuse the same rules: no window, or an edge code of the other axis.
    if (!window || !IsValidHorizontalEdgeCode(leftEdge) || !IsValidHorizontalEdgeCode(rightEdge) ||
        !IsValidVerticalEdgeCode(topEdge) || !IsValidVerticalEdgeCode(bottomEdge))
        return false;
    // Written only after the checks have passed, so a refused rule leaves out untouched.
    out->pControl = window;
    out->pReference = reference;
    out->nLeftEdge = leftEdge;
    out->nTopEdge = topEdge;
    out->nRightEdge = rightEdge;
    out->nBottomEdge = bottomEdge;
    out->dwFlags = ruleFlags;
    // The RECT is just a carrier for the four distances, in the order left, top, right, bottom;
    // PlaceRect takes them out the same way.
    out->rcValues = RECT{d[0], d[1], d[2], d[3]};
    return true;
}

} // namespace

// ---- One rule pass's view of its windows ----

// The windows a pass has met, each asked of the window library once: its layout window and
// record, its frame (the window rectangle of an empty client rectangle at 0, 0; frames only add
// edges), its maximum size and the monitor it is on. Installed in the calculator for the pass's
// length; a question outside a pass gets a view of its own that asks afresh.
class CLayoutPass {
public:
    // Passes can nest: the one installed before is remembered and put back by the destructor, so
    // passes must end in the reverse order of their start. The reserve claims the inline storage
    // at once, and up to LAYOUT_WINDOW_COUNT + 2 entries then need neither the heap nor a move.
    explicit CLayoutPass(CEmbeddedLayoutCalculator* calculator)
        : m_calculator(calculator), m_outer(calculator->m_pass) {
        m_windows.reserve(LAYOUT_WINDOW_COUNT + 2);
        m_calculator->m_pass = this;
    }
    ~CLayoutPass() {
        // Results still waiting are written here, so the result map must outlive the pass.
        Flush();
        m_calculator->m_pass = m_outer;
    }
    // A copy would share the calculator's pointer and an arena that points into the other object's
    // storage.
    CLayoutPass(const CLayoutPass&) = delete;
    CLayoutPass& operator=(const CLayoutPass&) = delete;

    struct Window {
        CWnd* cwnd = nullptr;
        CLayoutWnd* wnd = nullptr;                  // null for a window that is no layout window
        const _tLayoutWindowInfo* record = nullptr; // the layout's working record of the window
        bool framed = false;
        RECT frame{};
        bool hasMax = false;
        SIZE maxSize{};
        int8_t monitorKnown = -1; // -1 not asked yet, 0 on no monitor, 1 monitorSize holds
        SIZE monitorSize{};
        // The window's client rectangle in the pass's result map, read from it once and written
        // back when the window's rules are done.
        int8_t result = -1; // -1 not read yet, 0 not in the map, 1 client holds it
        bool dirty = false;
        RECT client{};
        // The last fitting of a stored rectangle: a reference is fitted from the same rectangle
        // rule after rule (its adjustments are taken as functions of the rectangle, as its frame
        // and sizes are taken as fixed while the pass runs).
        bool fitted = false;
        RECT fitIn{}, fitOut{};

        // Whether a stored rectangle is fitted at all: without an aspect ratio and a maximum size
        // it is stored as it is (the size hook's answer is only used for the ratio).
        bool Fits() const { return fits; }
        bool fits = false; // taken when the window is entered, as its frame and sizes are
        // With a frame of {-8, -31, 8, 8} the client rectangle {100, 100, 300, 200} becomes the
        // window rectangle {92, 69, 308, 208}. A window that has no frame passes through
        // unchanged.
        RECT ToWindow(const RECT& client) const {
            if (!framed)
                return client;
            return RECT{client.left + frame.left, client.top + frame.top, client.right + frame.right,
                        client.bottom + frame.bottom};
        }
        // As WindowToClientRect takes the frame off: by the size of each edge.
        RECT ToClient(const RECT& window) const {
            if (!framed)
                return window;
            return RECT{window.left + std::abs(frame.left), window.top + std::abs(frame.top),
                        window.right - std::abs(frame.right), window.bottom - std::abs(frame.bottom)};
        }
    };

    // A reference valid until the next window is added. The last two windows asked are looked
    // at first: a rule's steps ask for its window and its reference in turn.
    Window& Of(CWnd* cwnd) {
        // Both remembered positions start at 0, so the size test is what keeps an empty list from
        // being read.
        if (m_last < m_windows.size() && m_windows[m_last].cwnd == cwnd)
            return m_windows[m_last];
        if (m_previous < m_windows.size() && m_windows[m_previous].cwnd == cwnd)
            return Recent(m_previous);
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i].cwnd == cwnd)
                return Recent(i);
        return Add(cwnd, LayoutWndFromCWnd(cwnd));
    }
    // wnd must not be null: a miss asks it for its CWnd, and entries of windows that are no layout
    // windows hold null here.
    Window& Of(CLayoutWnd* wnd) {
        if (m_last < m_windows.size() && m_windows[m_last].wnd == wnd)
            return m_windows[m_last];
        if (m_previous < m_windows.size() && m_windows[m_previous].wnd == wnd)
            return Recent(m_previous);
        for (size_t i = 0; i < m_windows.size(); ++i)
            if (m_windows[i].wnd == wnd)
                return Recent(i);
        return Add(wnd->GetLayoutCWnd(), wnd);
    }
    // An index stays good while the list grows, because entries are neither removed nor reordered;
    // a reference may be left behind when the list moves. Code that enters further windows should
    // therefore hold indices.
    size_t IndexOf(CWnd* cwnd) { return static_cast<size_t>(&Of(cwnd) - m_windows.data()); }
    size_t IndexOf(CLayoutWnd* wnd) { return static_cast<size_t>(&Of(wnd) - m_windows.data()); }
    Window& At(size_t i) { return m_windows[i]; }

    // The window rectangle a rule starts from: the window's result in map, else its rectangle in
    // the layout, else where the window is now.
    RECT CurrentRect(const tLayoutRectMap& map, size_t i) {
        RECT client;
        if (ResultOf(map, m_windows[i], &client))
            return m_windows[i].ToWindow(client);
        // From here on the entry must be a layout window, as its id and handle are asked of it.
        CLayoutWnd* wnd = m_windows[i].wnd;
        const tLayoutWndID id = wnd->m_id;
        RECT r{};
        // The entry holds the id's record; the id's registered window is the pass's.
        if (m_calculator->m_layout->GetWindowRect(id, m_windows[i].record, Find(id), &r, 0))
            return m_windows[i].ToWindow(r);
        SetRectEmpty(&r);
        // This is a window rectangle already, so no frame is added. Without a handle the result
        // stays empty.
        if (HWND hwnd = wnd->GetLayoutHwnd())
            ::GetWindowRect(hwnd, &r);
        return r;
    }

    // CurrentRect in the pass's own result map, where a window placed already is answered at once.
    RECT PassRect(size_t i) {
        const Window& w = m_windows[i];
        if (w.result > 0 && w.wnd)
            return w.ToWindow(w.client);
        // m_map is followed here, so SetResultMap must have been called first.
        return CurrentRect(*m_map, i);
    }

    // A rule's placement of the window at index window against the one at index reference
    // (window rectangles): both fitted, placed, the window fitted again and its client rectangle
    // entered as the window's result.
    void Place(const WOXLayoutRule& rule, size_t window, size_t reference, const RECT& windowRect,
               const RECT& referenceRect, tLayoutRectMap& map) {
        Window& w = m_windows[window];
        Window& r = m_windows[reference];
        RECT placed = w.Fits() ? Fit(w, windowRect) : windowRect;
        // The reference is fitted only to align against the size it would be stored with; this
        // does not enter a result for the reference.
        const RECT ref = r.Fits() ? Fit(r, referenceRect) : referenceRect;
        CWOXLayoutManagerMain::PlaceRect(rule, placed, ref);
        if (w.Fits())
            placed = Fit(w, placed);
        // A window that is no layout window has no id to store under, so its placement is dropped.
        if (w.wnd)
            StoreResult(map, w, w.ToClient(placed));
    }

    // The rectangle a rule's placement stores for the window: its size adjusted by the window,
    // fitted to the record's aspect ratio and held within the maximum size.
    RECT Fit(Window& w, const RECT& rect) {
        RECT r = rect;
        if (!w.Fits())
            return r;
        // The answer is reused only for exactly the same rectangle; a single earlier fitting is
        // kept per window, and another rectangle replaces it.
        if (w.fitted && w.fitIn.left == rect.left && w.fitIn.top == rect.top && w.fitIn.right == rect.right &&
            w.fitIn.bottom == rect.bottom)
            return w.fitOut;
        const double aspectRatio = w.record->aspectRatio;
        RECT client = w.ToClient(r);
        w.wnd->AdjustLayoutSize(&client);
        if (aspectRatio > 0.0) {
            // An empty client rectangle gets -1, which no positive ratio can equal. That avoids a
            // division by zero and sends the rectangle on to the recalculation below.
            const double ratio = IsRectEmpty(&client) ? -1.0 : double(Width(client)) / Height(client);
            if (std::fabs(ratio - aspectRatio) >= 1e-6) {
                // The height decides and the width follows, with the left edge kept. For a ratio
                // of 1.5, a client of 400 by 200 has 2.0 and becomes 300 by 200; the window may
                // then adjust that rectangle further.
                client.right = client.left + RoundToInt(Height(client) * aspectRatio, 0.5);
                w.wnd->AdjustLayoutRect(&client);
                // Only here does the adjusted client rectangle reach the result. With no ratio, or
                // one that matches already, r is still the rectangle passed in.
                r = w.ToWindow(client);
            }
        }
        if (w.hasMax) {
            // The maximum is a client size and r a window rectangle, so the frame is added before
            // comparing: 800 by 600 with the frame {-8, -31, 8, 8} allows 816 by 639. Each axis is
            // cut on its own at the right or bottom, and the left top corner stays.
            const RECT m = w.ToWindow(RECT{0, 0, w.maxSize.cx, w.maxSize.cy});
            if (Width(r) > Width(m))
                r.right = r.left + Width(m);
            if (Height(r) > Height(m))
                r.bottom = r.top + Height(m);
        }
        w.fitted = true;
        w.fitIn = rect;
        w.fitOut = r;
        return r;
    }

    // The manager's windows, as Find would answer for each single-bit id (the first of an id)
    // from one walk of its list.
    void KnowWindows(const std::vector<CLayoutWnd*>& windows) {
        for (CLayoutWnd* wnd : windows) {
            const tLayoutWndID id = wnd->m_id;
            // id & (id - 1) clears the lowest set bit, so it is zero for a single-bit id: 0x20 &
            // 0x1F is 0, while 0x30 & 0x2F leaves 0x20. The last test keeps the first window when
            // several share an id.
            if (id && !(id & (id - 1)) && !(m_bitsKnown & id)) {
                m_bitsKnown |= id;
                m_byBit[__builtin_ctz(id)] = wnd;
            }
        }
    }

    CLayoutWnd* Find(tLayoutWndID id) {
        // Window ids are single bits: those are held by bit.
        const bool bit = id && !(id & (id - 1));
        if (bit && (m_bitsKnown & id))
            return m_byBit[__builtin_ctz(id)];
        if (m_lastId < m_ids.size() && m_ids[m_lastId].first == id)
            return m_ids[m_lastId].second;
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i].first == id)
                return m_ids[m_lastId = i].second;
        // Null is remembered like any other answer. An id without a window is asked for once, and
        // a window registered later during the pass is not seen under it.
        CLayoutWnd* wnd = m_calculator->m_layout->FindRegisteredWindow(id);
        if (bit) {
            m_bitsKnown |= id;
            m_byBit[__builtin_ctz(id)] = wnd;
            return wnd;
        }
        m_lastId = m_ids.size();
        m_ids.emplace_back(id, wnd);
        return wnd;
    }

    static constexpr size_t npos = static_cast<size_t>(-1);
    // The entry of the layout window with this id, npos when there is none or it has no window
    // (single-bit ids are held by bit).
    // record: the layout's record of the id when the caller holds it.
    size_t EntryOf(tLayoutWndID id, const _tLayoutWindowInfo* record = nullptr) {
        const bool bit = id && !(id & (id - 1));
        if (bit && (m_entriesKnown & id))
            return m_entryByBit[__builtin_ctz(id)];
        CLayoutWnd* wnd = Find(id);
        size_t entry = npos;
        if (wnd && wnd->GetLayoutCWnd()) {
            // Add takes the record from m_record and so saves a lookup. It is passed only if it
            // belongs to the id of the window found, and cleared right after, since otherwise the
            // next window entered would get this one's record.
            m_record = record && record->windowId == wnd->m_id ? record : nullptr;
            entry = IndexOf(wnd);
            m_record = nullptr;
        }
        if (bit) {
            m_entriesKnown |= id;
            m_entryByBit[__builtin_ctz(id)] = entry;
        }
        return entry;
    }

    // The pass's result map: read once per window, written back by Flush.
    void SetResultMap(tLayoutRectMap* map) {
        // Results still waiting belong to the map set before, so they go there before the pointer
        // changes.
        Flush();
        m_map = map;
    }
    // The window's client rectangle in map; false when it has none.
    bool ResultOf(const tLayoutRectMap& map, Window& w, RECT* client) {
        // Only the pass's own map is answered from the entries, and it is recognised by address.
        // Any other map, such as the empty one in CalcMinimumRect, is searched on each question.
        if (&map != m_map || !w.wnd) {
            auto it = w.wnd ? map.find(w.wnd->m_id) : map.end();
            if (it == map.end())
                return false;
            *client = it->second;
            return true;
        }
        if (w.result < 0) {
            auto it = map.find(w.wnd->m_id);
            w.result = it != map.end();
            if (w.result)
                w.client = it->second;
        }
        if (w.result)
            *client = w.client;
        return w.result != 0;
    }
    void StoreResult(tLayoutRectMap& map, Window& w, const RECT& client) {
        if (&map != m_map || !w.wnd) {
            if (w.wnd)
                map[w.wnd->m_id] = client;
            return;
        }
        w.result = 1;
        w.client = client;
        // An entry is listed once however many rules place the window. Later placements just
        // overwrite client, so Flush writes the last one.
        if (!w.dirty) {
            w.dirty = true;
            // Kept as an index, since the list may move before Flush runs.
            m_dirty.push_back(static_cast<size_t>(&w - m_windows.data()));
        }
    }
    void Flush() {
        for (size_t i : m_dirty) {
            // m_map is not null here: StoreResult lists an entry only when the map it was given is
            // m_map itself. The entry keeps its client rectangle after the write, so later rules
            // read it without the map.
            Window& w = m_windows[i];
            (*m_map)[w.wnd->m_id] = w.client;
            w.dirty = false;
        }
        m_dirty.clear();
    }

private:
    Window& Add(CWnd* cwnd, CLayoutWnd* wnd) {
        CLayout* layout = m_calculator->m_layout;
        Window w;
        w.cwnd = cwnd;
        w.wnd = wnd;
        w.framed = wnd && wnd->GetLayoutCWnd() && wnd->GetLayoutHwnd();
        if (w.framed)
            ClientToWindowRect(wnd->GetLayoutCWnd(), &w.frame);
        // A window that is no layout window keeps no frame, record or limits, and its rectangle is
        // used as it stands. The object for the screen is entered this way by its CWnd.
        if (wnd && layout) {
            w.record = m_record ? m_record : layout->FindWindowInfo(wnd->m_id);
            // Without a record the maximum size is not asked for, and such a window is not fitted
            // at all.
            w.hasMax = w.record && layout->GetMaxSize(wnd->m_id, &w.maxSize, 0);
            w.fits = w.record && (w.record->aspectRatio > 0.0 || w.hasMax);
        }
        m_windows.push_back(w);
        m_previous = m_last;
        m_last = m_windows.size() - 1;
        return m_windows.back();
    }
    Window& Recent(size_t i) {
        if (i != m_last) {
            m_previous = m_last;
            m_last = i;
        }
        return m_windows[i];
    }

    CEmbeddedLayoutCalculator* m_calculator;
    CLayoutPass* m_outer;
    // A pass meets its layout's windows and the screen: those entries live in the pass itself.
    alignas(Window) std::byte m_storage[(LAYOUT_WINDOW_COUNT + 2) * sizeof(Window)];
    // The declaration order matters: the arena uses m_storage and the list uses the arena, and
    // destruction runs the other way round. A monotonic arena reuses nothing, so growth beyond the
    // reserved entries takes new blocks from the heap while the old ones stay until the pass ends.
    std::pmr::monotonic_buffer_resource m_arena{m_storage, sizeof m_storage};
    std::pmr::vector<Window> m_windows{&m_arena};
    size_t m_last = 0, m_previous = 0;
    std::vector<std::pair<tLayoutWndID, CLayoutWnd*>> m_ids;
    size_t m_lastId = 0;
    // A set bit means that m_byBit holds the answer in the slot of that bit, null included: id 0x8
    // uses slot 3. m_entriesKnown and m_entryByBit work alike, with npos for no entry.
    uint32_t m_bitsKnown = 0;
    CLayoutWnd* m_byBit[32] = {};
    const _tLayoutWindowInfo* m_record = nullptr; // the record of the window being entered, if known
    uint32_t m_entriesKnown = 0;
    size_t m_entryByBit[32] = {};
    tLayoutRectMap* m_map = nullptr;
    std::vector<size_t> m_dirty; // windows whose result is not written back yet
};

// Inside a pass the question shares its entries; outside, a pass is made for this one question and
// nothing is remembered afterwards. The plain auto return type drops references, so a question
// that returns a part of an entry hands out a copy.
template <typename F> auto CEmbeddedLayoutCalculator::WithPass(F&& question) {
    if (m_pass)
        return question(*m_pass);
    CLayoutPass own(this);
    return question(own);
}

CLayoutWnd* CEmbeddedLayoutCalculator::FindPassWindow(tLayoutWndID id) {
    return WithPass([&](CLayoutPass& pass) { return pass.Find(id); });
}

CLayoutWnd* CEmbeddedLayoutCalculator::LayoutWindowOf(CWnd* window) {
    return WithPass([&](CLayoutPass& pass) { return pass.Of(window).wnd; });
}

RECT CEmbeddedLayoutCalculator::ToWindowRect(CLayoutWnd* wnd, const RECT& client) {
    if (!wnd)
        return client;
    return WithPass([&](CLayoutPass& pass) { return pass.Of(wnd).ToWindow(client); });
}

RECT CEmbeddedLayoutCalculator::ToClientRect(CLayoutWnd* wnd, const RECT& window) {
    if (!wnd)
        return window;
    return WithPass([&](CLayoutPass& pass) { return pass.Of(wnd).ToClient(window); });
}

RECT CEmbeddedLayoutCalculator::FitStoredRect(CWnd* window, const RECT& rect) {
    return WithPass([&](CLayoutPass& pass) { return pass.Fit(pass.Of(window), rect); });
}

// During a pass over the same map the result waits in the entry until Flush. In a pass made for
// this call no map is set, so the result goes straight into resultMap.
BOOL CEmbeddedLayoutCalculator::PlaceByRule(const WOXLayoutRule& rule, const RECT& windowRect,
                                            const RECT& referenceRect, tLayoutRectMap& resultMap) {
    return WithPass([&](CLayoutPass& pass) {
        // Both windows entered before either is held: an entry moves the pass's windows.
        pass.Of(rule.pReference);
        const size_t window = pass.IndexOf(rule.pControl);
        const size_t reference = pass.IndexOf(rule.pReference);
        pass.Place(rule, window, reference, windowRect, referenceRect, resultMap);
        return TRUE;
    });
}

bool CEmbeddedLayoutCalculator::GetMonitorSizeOf(CLayoutWnd* wnd, SIZE* out) {
    if (!wnd)
        return false;
    return WithPass([&](CLayoutPass& pass) {
        CLayoutPass::Window& w = pass.Of(wnd);
        if (w.monitorKnown < 0) {
            HWND hwnd = wnd->GetLayoutHwnd();
            // A window outside every monitor yields null instead of the nearest monitor, so
            // SelectRule then applies no resolution rule to it.
            HMONITOR monitor = hwnd ? ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL) : nullptr;
            MONITORINFO mi;
            // The failure is remembered as 0 too, so the monitor is asked for once per window and
            // pass. out is written only on success.
            w.monitorKnown = monitor && GetMonitorInfoCopy(monitor, &mi) ? 1 : 0;
            if (w.monitorKnown)
                w.monitorSize = SIZE{Width(mi.rcMonitor), Height(mi.rcMonitor)};
        }
        if (w.monitorKnown)
            *out = w.monitorSize;
        return w.monitorKnown != 0;
    });
}

// ---- Base ----

DWORD CLayoutCalculator::Calculate(tLayoutRectMap*, DWORD, CLayout*, uint32_t) {
    return 0;
}

RECT CLayoutCalculator::CalcMinimumRect(RECT* out) {
    RECT r{0, 0, 0, 0};
    if (out)
        *out = r;
    return r;
}

// ---- Placing order ----

bool IsDescendantWindow(CWnd* window, CWnd* ancestor) {
    if (!window || !ancestor || !window->GetSafeHwnd() || !ancestor->GetSafeHwnd())
        return false;
    // The walk begins at the parent, so a window is not its own descendant. For a popup window
    // GetParent gives the owner, which makes an owned popup count as lying below its owner.
    for (HWND h = ::GetParent(window->GetSafeHwnd()); h; h = ::GetParent(h))
        if (h == ancestor->GetSafeHwnd())
            return true;
    return false;
}

namespace {

// a lies below b in the layout's graph: a depends on b.
bool DependsOn(CLayout* layout, tLayoutWndID a, tLayoutWndID b) {
    auto& graph = layout->GetGraph();
    auto* nodeB = graph.FindNode(graph.GetRoot(), b, true);
    return nodeB && graph.FindNode(nodeB, a, true) != nullptr;
}

// 1 puts a after b, -1 before it. 0 means that neither depends on the other, or that both do and
// the two terms cancel.
int GraphOrder(CLayout* layout, tLayoutWndID a, tLayoutWndID b) {
    int order = 0;
    if (DependsOn(layout, a, b))
        order += 1;
    if (DependsOn(layout, b, a))
        order -= 1;
    return order;
}

// A child window comes after its parent, at whatever depth. Ids without a registered window
// compare as 0.
int ParentOrder(CLayout* layout, tLayoutWndID a, tLayoutWndID b) {
    CLayoutWnd* wa = layout->FindRegisteredWindow(a);
    CLayoutWnd* wb = layout->FindRegisteredWindow(b);
    CWnd* ca = wa ? wa->GetLayoutCWnd() : nullptr;
    CWnd* cb = wb ? wb->GetLayoutCWnd() : nullptr;
    if (IsDescendantWindow(ca, cb))
        return 1;
    if (IsDescendantWindow(cb, ca))
        return -1;
    return 0;
}

} // namespace

int CompareSortInfo(const CEmbeddedLayoutCalculator::_tSortInfo& a,
                    const CEmbeddedLayoutCalculator::_tSortInfo& b) {
    CLayout* layout = a.layout;
    if (!layout)
        return 0;
    if (int g = GraphOrder(layout, a.info.windowId, b.info.windowId))
        return g;
    if (int p = ParentOrder(layout, a.info.windowId, b.info.windowId))
        return p;
    // This settles only pairs in which at least one record has no rules, and puts that one last:
    // with 0 rules in a and 3 in b the result is 3, so a follows b. Two records with rules are
    // equal here whatever their counts.
    if (a.info.ruleCount == 0 || b.info.ruleCount == 0)
        return b.info.ruleCount - a.info.ruleCount;
    return 0;
}

void CEmbeddedLayoutCalculator::SortWindowInfos(std::vector<_tLayoutWindowInfo>& out) {
    std::vector<const _tLayoutWindowInfo*> records;
    SortWindowRecords(records);
    out.clear();
    out.reserve(records.size());
    // These are copies, so flags changed in the layout's records afterwards do not show in out.
    for (const _tLayoutWindowInfo* record : records)
        out.push_back(*record);
}

void CEmbeddedLayoutCalculator::SortWindowRecords(std::vector<const _tLayoutWindowInfo*>& out) {
    out.clear();
    CScreenLayoutManager* manager = m_layout ? m_layout->GetManager() : nullptr;
    if (!manager)
        return;
    // The order of the last pass holds while what it was drawn from is unchanged: the windows'
    // ids, the records (never removed: the same count is the same records) and their rule
    // counts, the graph and each window's chain of parents.
    LayoutPlacingOrder& kept = m_layout->GetPlacingOrder();
    const std::vector<CLayoutWnd*>& windows = manager->GetWindows();
    auto& graph = m_layout->GetGraph();
    bool same = kept.valid && kept.graphGeneration == graph.Generation() &&
                kept.recordCount == m_layout->GetWorkingRecords().size() && kept.windowIds.size() == windows.size();
    for (size_t i = 0; same && i < windows.size(); ++i)
        same = kept.windowIds[i] == windows[i]->m_id;
    std::vector<const _tLayoutWindowInfo*> items;
    if (same) {
        items = kept.records;
        // The rule counts are compared with those stored at the time of the order, as the records
        // themselves may have changed since. A difference throws the kept list away just below.
        for (size_t i = 0; same && i < items.size(); ++i)
            same = items[i]->ruleCount == kept.ruleCounts[i];
    }
    if (!same) {
        items.clear();
        for (CLayoutWnd* wnd : manager->GetWindows()) {
            bool seen = false;
            // Several windows may carry the same id, and its record must go out once only. The
            // first window met sets its place in registration order; windows without a record are
            // left out.
            for (const _tLayoutWindowInfo* s : items)
                seen = seen || s->windowId == wnd->m_id;
            if (seen)
                continue;
            if (const _tLayoutWindowInfo* info = m_layout->FindWindowInfo(wnd->m_id))
                items.push_back(info);
        }
    }
    // Each record's window and the chain of its parents, asked once (as ParentOrder answers).
    const size_t n = items.size();
    if (n == 0)
        return;
    // A window A with parents P and Q, followed by a record without a window, gives A, P, Q, null,
    // null, null: own window, parents and end mark for the first, no window and end mark for the
    // second.
    std::vector<HWND> chains; // per record: its window (or null), its parents, then null
    chains.reserve(2 * n);
    if (m_pass)
        m_pass->KnowWindows(windows);
    for (size_t i = 0; i < n; ++i) {
        CLayoutWnd* wnd = m_pass ? m_pass->Find(items[i]->windowId) : FindPassWindow(items[i]->windowId);
        CWnd* cwnd = wnd ? wnd->GetLayoutCWnd() : nullptr;
        const HWND hwnd = cwnd ? cwnd->GetSafeHwnd() : nullptr;
        chains.push_back(hwnd);
        if (hwnd)
            for (HWND h = ::GetParent(hwnd); h; h = ::GetParent(h))
                chains.push_back(h);
        chains.push_back(nullptr);
    }
    // The null marks keep the records apart, so equal lists mean that each record has the same
    // window and the same parents as before.
    if (same && chains == kept.chains) {
        out = kept.order;
        return;
    }
    std::vector<HWND> own(n, nullptr);
    std::vector<std::vector<HWND>> parents(n);
    // Takes the flat list apart again. The second ++k steps over the end mark, which is there for
    // records without a window as well; missing it would shift all records behind.
    for (size_t i = 0, k = 0; i < n; ++i) {
        own[i] = chains[k++];
        if (own[i])
            while (chains[k])
                parents[i].push_back(chains[k++]);
        ++k;
    }
    // The comparison's graph and parentage terms are a partial order that need not be transitive
    // together with the rule counts, so the records are ordered topologically: a record goes out
    // once nothing it must follow is left; among those ready, the first by the rule-count tie
    // rule, then in registration order.
    std::vector<char> placed(n, 0);
    // depends[i * n + j]: window i lies below window j in the graph (as DependsOn answers), from
    // one walk below each window's node instead of a search per pair.
    std::vector<char> depends(n * n, 0);
    {
        using Node = std::remove_pointer_t<decltype(graph.GetRoot())>;
        std::vector<const Node*> visited, pending;
        // The node of each id as a deep FindNode from the root answers: the first met in its walk,
        // and one walk of the whole graph in the same order meets every id's first.
        std::vector<std::pair<tLayoutWndID, const Node*>> nodeOf;
        auto walk = [&](auto& self, const Node* node) -> void {
            // Nodes can be reached along more than one path; the visited list keeps the walk from
            // repeating them and from running round a cycle.
            if (!node || std::find(visited.begin(), visited.end(), node) != visited.end())
                return;
            visited.push_back(node);
            for (const auto& [childId, child] : node->children) {
                const bool known = std::any_of(nodeOf.begin(), nodeOf.end(),
                                               [id = childId](const auto& entry) { return entry.first == id; });
                if (!known)
                    nodeOf.emplace_back(childId, child);
                self(self, child);
            }
        };
        walk(walk, graph.GetRoot());
        for (size_t j = 0; j < n; ++j) {
            const Node* top = nullptr;
            for (const auto& [id, node] : nodeOf)
                if (id == items[j]->windowId) {
                    top = node;
                    break;
                }
            // An id that is not in the graph, or has no node behind it, has nothing depending on
            // it, and its column stays 0.
            if (!top)
                continue;
            visited.assign(1, top);
            pending.assign(1, top);
            while (!pending.empty()) {
                const Node* node = pending.back();
                pending.pop_back();
                for (const auto& [childId, child] : node->children) {
                    // Entered before the visited test, so that the id counts for each edge that
                    // leads to it, even when its node has been walked already or is null.
                    for (size_t i = 0; i < n; ++i)
                        if (items[i]->windowId == childId)
                            depends[i * n + j] = 1;
                    if (child && std::find(visited.begin(), visited.end(), child) == visited.end()) {
                        visited.push_back(child);
                        pending.push_back(child);
                    }
                }
            }
        }
    }
    // A window without a handle has nothing below it; the first test also keeps its null from
    // being searched for.
    auto isBelow = [&](size_t i, size_t j) {
        return own[j] && std::find(parents[i].begin(), parents[i].end(), own[j]) != parents[i].end();
    };
    std::vector<char> follows(n * n, 0); // follows[i * n + j]: i must come after j
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j)
                continue;
            // 1 when only i depends on j, -1 when only j depends on i. When both or neither do,
            // the result is 0 and parentage decides, the same precedence as in CompareSortInfo.
            const int g = int(depends[i * n + j]) - int(depends[j * n + i]);
            follows[i * n + j] = g ? g > 0 : isBelow(i, j);
        }
    // waiting[i]: how many records not yet placed i must follow.
    std::vector<int> waiting(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            waiting[i] += follows[i * n + j];
    while (out.size() < n) {
        int pick = -1;
        for (size_t i = 0; i < n; ++i) {
            if (placed[i] || waiting[i])
                continue;
            // The first ready record is replaced only if it has no rules and a later one has some.
            // Three ready records with 0, 2 and 5 rules go out as 2, 5, 0: the second is picked
            // first, and the third does not displace it.
            if (pick < 0 || (items[pick]->ruleCount == 0 && items[i]->ruleCount > 0))
                pick = static_cast<int>(i);
        }
        if (pick < 0) // only on a cycle the graph refused to hold: registration order
            for (size_t i = 0; i < n && pick < 0; ++i)
                if (!placed[i])
                    pick = static_cast<int>(i);
        if (pick < 0)
            break;
        placed[pick] = 1;
        // Placing the picked record releases those that waited for it; a count of 0 makes a record
        // ready in the next round.
        for (size_t i = 0; i < n; ++i)
            waiting[i] -= follows[i * n + size_t(pick)];
        out.push_back(items[pick]);
    }
    kept.valid = true;
    kept.graphGeneration = graph.Generation();
    kept.recordCount = m_layout->GetWorkingRecords().size();
    kept.windowIds.clear();
    for (CLayoutWnd* wnd : windows)
        kept.windowIds.push_back(wnd->m_id);
    // records stays in registration order, matching ruleCounts and chains by position, while order
    // holds the sorted result. A later pass compares the first three and hands out the last.
    kept.records = items;
    kept.ruleCounts.clear();
    for (const _tLayoutWindowInfo* record : items)
        kept.ruleCounts.push_back(record->ruleCount);
    kept.chains = std::move(chains);
    kept.order = out;
}

// ---- Rules ----

void CEmbeddedLayoutCalculator::SelectRule(const _tLayoutWindowInfo& info, _tAlignmentRule* rule) {
    if (!rule)
        return;
    SIZE monitor;
    if (info.screenResCount > 0 && GetMonitorSizeOf(FindPassWindow(info.windowId), &monitor)) {
        const int w = monitor.cx, h = monitor.cy;
        for (int i = 0; i < info.screenResCount && i < LAYOUT_MAX_RULES; ++i) {
            const _tAlignmentRule& r = info.screenResRules[i];
            // Either dimension is enough: a rule for 1920 by 1080 also applies on a monitor of
            // 1920 by 1200. The first match in the list wins.
            if (r.number == rule->number && (r.screenWidth == w || r.screenHeight == h)) {
                *rule = r;
                break;
            }
        }
    }
    // This tests the rule as the resolution step left it. A reference of 0 is the screen and needs
    // no alternative, and the alternative taken is not tested for the visibility of its own
    // reference.
    if (rule->referenceWindows && !(rule->referenceWindows & m_layout->GetVisibleWindows())) {
        for (int i = 0; i < info.alternateCount && i < LAYOUT_MAX_RULES; ++i)
            if (info.alternateRules[i].number == rule->number) {
                *rule = info.alternateRules[i];
                break;
            }
    }
}

RECT CEmbeddedLayoutCalculator::ScreenReferenceRect(CLayoutWnd* layoutWindow, bool useWorkArea,
                                                    bool onOtherMonitor) {
    // Without a window the monitor at 0, 0 is used, which is where the primary monitor begins.
    HWND hwnd = layoutWindow ? layoutWindow->GetLayoutHwnd() : nullptr;
    HMONITOR monitor = hwnd ? ::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY)
                            : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO mi;
    // If the monitor gives no information, the primary screen's full size is used, whatever
    // useWorkArea says.
    if (!GetMonitorInfoCopy(monitor, &mi))
        return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (onOtherMonitor) {
        LayoutMonitorList list;
        BuildMonitorList(list);
        for (const LayoutMonitor& m : list)
            if (m.primary) {
                RECT other;
                // The search starts from the primary monitor, not from the window's own. With no
                // second monitor the function falls through to the window's monitor at the end.
                if (FindNearestOtherMonitor(list, &other, m.monitor)) {
                    // The nearest monitor comes back as a rectangle only, so its entry is found
                    // again by that rectangle in order to reach the work area.
                    for (const LayoutMonitor& o : list)
                        if (EqualRect(&o.monitor, &other))
                            return useWorkArea ? o.work : o.monitor;
                }
                break;
            }
    }
    return useWorkArea ? mi.rcWork : mi.rcMonitor;
}

CWnd* CEmbeddedLayoutCalculator::CreateScreenReferenceWindow(CLayoutWnd*, bool, bool) {
    // The screen is a reference by its rectangle alone; the object stands for it in the rules.
    return new CWnd();
}

void CEmbeddedLayoutCalculator::DestroyScreenReferenceWindow(CWnd* window) {
    delete window;
}

void CEmbeddedLayoutCalculator::NotifyCalculatedRect(CLayoutWnd* layoutWindow, const RECT& rect) {
    if (layoutWindow)
        layoutWindow->OnCalculatedRect(rect);
}

void CEmbeddedLayoutCalculator::StoreResult(tLayoutRectMap& resultMap, CLayoutWnd* wnd, const RECT& client) {
    WithPass([&](CLayoutPass& pass) { pass.StoreResult(resultMap, pass.Of(wnd), client); });
}

void CEmbeddedLayoutCalculator::GetCurrentRect(const tLayoutRectMap& resultMap, CLayoutWnd* wnd, RECT* out) {
    *out = WithPass([&](CLayoutPass& pass) { return pass.CurrentRect(resultMap, pass.IndexOf(wnd)); });
}

// One run over the windows in placing order, continuing from the rectangles already in resultMap.
// Without a visible main frame nothing is placed.
DWORD CEmbeddedLayoutCalculator::RulePass(tLayoutRectMap& resultMap, DWORD flags) {
    CScreenLayoutManager* manager = m_layout->GetManager();
    if (!manager || !manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME))
        return LAYOUT_CALC_NOTHING;
    CLayoutPass pass(this);
    pass.SetResultMap(&resultMap);
    std::vector<const _tLayoutWindowInfo*> order;
    SortWindowRecords(order);
    // Owns the object that represents the screen in the rules. It is created when the first such
    // rule turns up and deleted on return.
    std::unique_ptr<CWnd, void (*)(CWnd*)> screen(nullptr, [](CWnd* w) { delete w; });
    RECT screenRect{};
    size_t screenIndex = 0;
    // One rule at a time, each placed alone (as a rule set of that rule alone would place it).
    for (const _tLayoutWindowInfo* record : order) {
        const _tLayoutWindowInfo& info = *record;
        const tLayoutWndID id = info.windowId;
        if ((flags & LAYOUT_CALC_ONLY_MAINFRAME) && id != LAYOUT_WINDOW_VISIBLE_MAINFRAME)
            continue;
        if ((flags & LAYOUT_CALC_NOT_MAINFRAME) && id == LAYOUT_WINDOW_VISIBLE_MAINFRAME)
            continue;
        const size_t window = pass.EntryOf(id, record);
        if (window == CLayoutPass::npos)
            continue;
        // Both pointers are copied out, because entering a reference window below can move the
        // entries. For the same reason the entry is fetched again by index after the rules.
        CLayoutWnd* wnd = pass.At(window).wnd;
        CWnd* const cwnd = pass.At(window).cwnd;
        bool calculated = false;
        // With both set, the rules are skipped and the rectangle the layout holds becomes the
        // result, or an empty one if it holds none.
        if (info.isFirstCalculated && (info.flags & LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT)) {
            RECT r{};
            if (!m_layout->GetWindowRect(id, &r, 0))
                SetRectEmpty(&r);
            pass.StoreResult(resultMap, pass.At(window), r);
            calculated = true;
        } else {
            for (int i = 0; i < info.ruleCount && i < LAYOUT_MAX_RULES; ++i) {
                // A copy, since SelectRule overwrites it; the rules in the record must stay as
                // they are for later passes.
                _tAlignmentRule rule = info.rules[i];
                SelectRule(info, &rule);
                CWnd* reference = nullptr;
                size_t referenceIndex = 0;
                RECT referenceRect{};
                if (rule.referenceWindows == 0) {
                    if (!screen) {
                        screen.reset(CreateScreenReferenceWindow(wnd, true, false));
                        screenRect = ScreenReferenceRect(
                            wnd, !(rule.ruleFlags & LAYOUT_CENTER_SCREEN),
                            (info.flags & LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR) != 0);
                        screenIndex = pass.IndexOf(screen.get());
                    }
                    reference = screen.get();
                    referenceIndex = screenIndex;
                    referenceRect = screenRect;
                } else {
                    referenceIndex = pass.EntryOf(rule.referenceWindows);
                    // A rule whose reference has no registered window is skipped, and the window's
                    // remaining rules still run.
                    if (referenceIndex == CLayoutPass::npos)
                        continue;
                    reference = pass.At(referenceIndex).cwnd;
                    // Thanks to the placing order, a reference the window depends on has normally
                    // been placed by now, so this is its new rectangle and not the one from before
                    // the pass.
                    referenceRect = pass.PassRect(referenceIndex);
                }
                // Read anew for each rule, so a second rule starts from the outcome of the first:
                // one can set the left edge and the next stretch the height.
                const RECT windowRect = pass.PassRect(window);
                const int distances[4] = {rule.leftDistance, rule.topDistance, rule.rightDistance,
                                          rule.bottomDistance};
                WOXLayoutRule placing;
                if (!MakeRule(reference, cwnd, rule.leftAlign, rule.topAlign, rule.rightAlign,
                              rule.bottomAlign, rule.ruleFlags, distances, &placing))
                    continue; // a rule mixing the axes leaves the window where it is
                pass.Place(placing, window, referenceIndex, windowRect, referenceRect, resultMap);
                calculated = true;
            }
        }
        pass.Flush();
        if (!calculated)
            continue;
        // Reached only if the window got a result; a window whose rules were all skipped is
        // neither marked nor notified.
        m_layout->SetRecordFlags(record, info.flags | LAYOUT_WND_FLAG_CALCULATED);
        CLayoutPass::Window& w = pass.At(window);
        RECT client;
        // The window is told its window rectangle, frame included, while the map keeps the client
        // rectangle.
        if (pass.ResultOf(resultMap, w, &client))
            NotifyCalculatedRect(wnd, w.ToWindow(client));
    }
    return LAYOUT_CALC_PASS_DONE;
}

// ---- Size check ----

DWORD CEmbeddedLayoutCalculator::CheckWindowSizes(DWORD state, DWORD flags, tLayoutRectMap& resultMap,
                                                  CLayout* otherLayout) {
    const uint32_t options = m_layout->GetOptions();
    // Without this option no size is looked at, and the finished bit lets Calculate stop.
    if (!(options & LAYOUT_OPT_CHECK_WINDOW_SIZES))
        return LAYOUT_STATE_FIT | LAYOUT_STATE_FINISHED;
    bool tooSmall = false;
    for (const auto& [id, rect] : resultMap) {
        SIZE min;
        // Minimum and map entry are both client sizes. One window too small in one dimension is
        // enough, and a window without a minimum cannot fail.
        if (m_layout->GetMinSize(id, &min, 0) && (Width(rect) < min.cx || Height(rect) < min.cy))
            tooSmall = true;
    }
    DWORD step = LAYOUT_STATE_FIT;
    if (tooSmall) {
        // Becoming free needs all three: the caller allows it, the other layout is absent or not
        // free, and this layout's options ask for it. Otherwise the correction goes on at the step
        // kept in the state's third byte, or at ACCEPT if there is none yet.
        if ((flags & LAYOUT_CALC_ALLOW_FREE) &&
            (!otherLayout || !(otherLayout->GetOptions() & LAYOUT_OPT_FREE)) &&
            (options & LAYOUT_OPT_FORCE_FREE))
            step = LAYOUT_STATE_FORCE_FREE;
        else
            step = (state & 0xFF0000) ? (state & 0xFF0000) : LAYOUT_STATE_ACCEPT;
    }
    return ResolveSizeProblem(step, resultMap, otherLayout);
}

// Does one correction and returns the next step, without the finished bit, so that Calculate runs
// the rules over the changed rectangles before the sizes are checked again. The order is ACCEPT,
// SAVED, DEFAULT_ASPECT, LINKED, DEFAULT, then FIT; sizes that fit at a check end the chain early.
DWORD CEmbeddedLayoutCalculator::ResolveSizeProblem(DWORD state, tLayoutRectMap& resultMap, CLayout*) {
    switch (state & 0xFF0000) {
    case LAYOUT_STATE_ACCEPT: {
        bool any = false;
        for (auto& [id, rect] : resultMap) {
            RECT r = rect;
            // The layout works on a copy, and a rectangle it does not accept stays as it was.
            if (m_layout->AcceptLayoutRect(id, &r, 0)) {
                rect = r;
                any = true;
            }
        }
        // ACCEPT is repeated as long as at least one rectangle was accepted; once none is, the
        // saved rectangles are tried next.
        return any ? LAYOUT_STATE_ACCEPT : LAYOUT_STATE_SAVED;
    }
    case LAYOUT_STATE_SAVED:
        for (auto& [id, rect] : resultMap) {
            RECT r = rect;
            if (m_layout->GetWindowRect(id, &r, LAYOUT_RECT_SAVED | LAYOUT_RECT_FIT_ASPECT))
                rect = r;
        }
        return LAYOUT_STATE_DEFAULT_ASPECT;
    case LAYOUT_STATE_DEFAULT_ASPECT:
        for (auto& [id, rect] : resultMap) {
            RECT r = rect;
            if (m_layout->GetDefaultRect(id, &r, LAYOUT_RECT_FIT_ASPECT))
                rect = r;
        }
        return LAYOUT_STATE_LINKED;
    case LAYOUT_STATE_LINKED: {
        CScreenLayoutManager* manager = m_layout->GetManager();
        if (manager) {
            for (CLayout* other : manager->GetLayouts()) {
                if (other == m_layout)
                    continue;
                bool linked = false;
                // One record with the link flag is enough for all of that layout's rectangles to
                // be considered.
                for (const auto& [oid, info] : other->GetWorkingRecords())
                    linked = linked || (info.flags & LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE);
                if (!linked)
                    continue;
                for (auto& [id, rect] : resultMap) {
                    RECT r{};
                    // Only a rectangle smaller in both dimensions replaces the current one: 700 by
                    // 500 replaces 800 by 600, but 700 by 600 does not. With several linked
                    // layouts the comparison is against the last one taken, so sizes can only
                    // shrink.
                    if (other->GetWindowRect(id, &r, 0) && Width(r) < Width(rect) && Height(r) < Height(rect))
                        rect = r;
                }
            }
        }
        return LAYOUT_STATE_DEFAULT;
    }
    case LAYOUT_STATE_DEFAULT:
        for (auto& [id, rect] : resultMap) {
            RECT r{};
            if (m_layout->GetDefaultRect(id, &r, 0))
                rect = r;
        }
        return LAYOUT_STATE_FIT;
    case LAYOUT_STATE_FORCE_FREE:
        return LAYOUT_STATE_FORCE_FREE | LAYOUT_STATE_FINISHED;
    default:
        return LAYOUT_STATE_FIT | LAYOUT_STATE_FINISHED;
    }
}

// Seeds the map before the first pass. CurrentRect prefers a map entry to the layout's own
// rectangle, so the rules start from these for the windows flagged to try their maximum size.
void CEmbeddedLayoutCalculator::PrepareTryMaxSize(tLayoutRectMap& resultMap) {
    CScreenLayoutManager* manager = m_layout->GetManager();
    if (!manager)
        return;
    for (CLayoutWnd* wnd : manager->GetWindows()) {
        if (!(m_layout->GetWindowFlags(wnd->m_id) & LAYOUT_WND_FLAG_TRY_MAX_SIZE))
            continue;
        RECT r{};
        // Both calls must succeed; otherwise the window gets no entry and starts from its usual
        // rectangle.
        if (m_layout->GetWindowRect(wnd->m_id, &r, 0) &&
            m_layout->AcceptLayoutRect(wnd->m_id, &r, LAYOUT_RECT_NO_ADJUST))
            resultMap[wnd->m_id] = r;
    }
}

DWORD CEmbeddedLayoutCalculator::Calculate(tLayoutRectMap* resultMap, DWORD flags, CLayout* otherLayout,
                                           uint32_t) {
    if (!m_layout || !m_layout->GetManager() ||
        !m_layout->GetManager()->FindWindow(LAYOUT_WINDOW_VISIBLE_MAINFRAME))
        return LAYOUT_CALC_NOTHING;
    tLayoutRectMap local;
    tLayoutRectMap& map = resultMap ? *resultMap : local;
    if (flags & LAYOUT_CALC_TRY_MAX_SIZE)
        PrepareTryMaxSize(map);
    // Starts as finished, so that a pass not followed by a size check can still end the loop.
    DWORD state = LAYOUT_STATE_FINISHED;
    DWORD pass = 0;
    // If the limit runs out, the last state is returned as it is, possibly without the finished
    // bit and with the map as the last step left it.
    for (int counter = kPassLimit; counter > 0;) {
        pass = RulePass(map, flags);
        if (pass & 0x4)
            state = CheckWindowSizes(state, flags, map, otherLayout);
        --counter;
        if ((pass & 0x1) && (state & LAYOUT_STATE_FINISHED))
            break;
    }
    // The state's third byte travels along in the result, where LayoutTrialOutcome reads it.
    return pass | state;
}

// ---- Minimum rectangle ----

RECT CEmbeddedLayoutCalculator::CalcMinimumRect(RECT* out) {
    RECT result{0, 0, 0, 0};
    CScreenLayoutManager* manager = m_layout ? m_layout->GetManager() : nullptr;
    if (manager) {
        CWOXLayoutManagerMain placement(this, m_layout);
        std::vector<_tLayoutWindowInfo> order;
        SortWindowInfos(order);
        // With an empty map GetCurrentRect falls back to the layout's rectangle or the window's
        // present one, so no earlier calculation has an influence.
        tLayoutRectMap empty;
        // The rectangle a window enters the calculation with: its minimum size where it has one,
        // else its current size.
        auto start = [&](CLayoutWnd* w) {
            RECT r{};
            GetCurrentRect(empty, w, &r);
            SIZE min;
            if (m_layout->GetMinSize(w->m_id, &min, 0)) {
                RECT c{r.left, r.top, r.left + min.cx, r.top + min.cy};
                r = ExpandToWindow(w, c);
            }
            return r;
        };
        for (const _tLayoutWindowInfo& info : order) {
            CLayoutWnd* wnd = m_layout->FindRegisteredWindow(info.windowId);
            if (!wnd || !wnd->GetLayoutCWnd())
                continue;
            for (int i = 0; i < info.ruleCount && i < LAYOUT_MAX_RULES; ++i) {
                _tAlignmentRule rule = info.rules[i];
                SelectRule(info, &rule);
                CLayoutWnd* ref =
                    rule.referenceWindows ? m_layout->FindRegisteredWindow(rule.referenceWindows) : nullptr;
                // This also leaves out rules against the screen, whose reference is 0, so the
                // minimum follows from the windows' positions among each other and not from the
                // monitor.
                if (!ref || !ref->GetLayoutCWnd())
                    continue;
                const int distances[4] = {rule.leftDistance, rule.topDistance, rule.rightDistance,
                                          rule.bottomDistance};
                RECT wr, rr;
                // A window that an earlier rule entered keeps its stored rectangle; start is for
                // its first appearance only.
                if (!placement.GetStoredRect(wnd->GetLayoutCWnd(), &wr))
                    wr = start(wnd);
                if (!placement.GetStoredRect(ref->GetLayoutCWnd(), &rr))
                    rr = start(ref);
                placement.AddRuleWithRects(placement.GetLayoutSetCount() ? 0 : 0, ref->GetLayoutCWnd(), rr,
                                           wnd->GetLayoutCWnd(), wr, rule.leftAlign, rule.topAlign,
                                           rule.rightAlign, rule.bottomAlign, rule.ruleFlags, distances);
            }
        }
        placement.CalcMinimumRect(&result);
    }
    if (out)
        *out = result;
    return result;
}

// ---- CWOXLayoutManagerMain ----

CWOXLayoutManagerMain::CWOXLayoutManagerMain(CEmbeddedLayoutCalculator* calculator, CLayout* layout)
    : CWOXLayoutManager(nullptr), m_calculator(calculator), m_layout(layout) {}

CLayoutWnd* CWOXLayoutManagerMain::LayoutWindowOf(CWnd* window) const {
    return m_calculator ? m_calculator->LayoutWindowOf(window) : LayoutWndFromCWnd(window);
}

RECT CWOXLayoutManagerMain::ToClient(CLayoutWnd* wnd, const RECT& window) const {
    return m_calculator ? m_calculator->ToClientRect(wnd, window) : ReduceToClient(wnd, window);
}

BOOL CWOXLayoutManagerMain::AddRuleWithRects(int index, CWnd* reference, const RECT& referenceRect,
                                             CWnd* window, const RECT& windowRect, UINT leftEdge,
                                             UINT topEdge, UINT rightEdge, UINT bottomEdge, DWORD ruleFlags,
                                             const int* d) {
    // The rectangles are stored before the rule is added and stay stored even if AddRule refuses
    // it.
    StoreRect(window, windowRect);
    if (reference)
        StoreRect(reference, referenceRect);
    const int set = index < GetLayoutSetCount() ? index : GetLayoutSetCount();
    m_refused = !AddRule(set, reference, window, leftEdge, topEdge, rightEdge, bottomEdge, ruleFlags, d[0],
                         d[1], d[2], d[3]);
    return !m_refused;
}

RECT CWOXLayoutManagerMain::FitStored(CWnd* window, const RECT& rect) const {
    return m_calculator ? m_calculator->FitStoredRect(window, rect) : rect;
}

void CWOXLayoutManagerMain::StoreRect(CWnd* window, const RECT& rect) {
    RectSlot(window) = FitStored(window, rect);
}

// Asking for an unknown window enters it with a zero rectangle. GetStoredRect is the query that
// adds nothing.
RECT& CWOXLayoutManagerMain::RectSlot(CWnd* window) {
    for (auto& [known, rect] : m_rects)
        if (known == window)
            return rect;
    m_rects.emplace_back(window, RECT{});
    return m_rects.back().second;
}

bool CWOXLayoutManagerMain::GetStoredRect(CWnd* window, RECT* out) const {
    for (const auto& [known, rect] : m_rects)
        if (known == window) {
            *out = rect;
            return true;
        }
    return false;
}

// The steps build on each other: edges and distances first, then centring with the size they gave,
// then the limit to the work area, and last the whole virtual screen, which overrides all before
// it.
void CWOXLayoutManagerMain::PlaceRect(const WOXLayoutRule& rule, RECT& w, const RECT& ref) {
    const DWORD placementFlags = rule.dwFlags & (WOXGUI_SIZEX | WOXGUI_SIZEY);
    ApplyPlacementRule(w, ref, rule.nLeftEdge, rule.nTopEdge, rule.nRightEdge, rule.nBottomEdge,
                       placementFlags, rule.rcValues.left, rule.rcValues.top, rule.rcValues.right,
                       rule.rcValues.bottom, POINT{0, 0});
    if (rule.dwFlags & LAYOUT_CENTERY) {
        const int h = Height(w);
        // Keeps the height and moves the window: with a reference from 0 to 1000 and a height of
        // 300, top is 350 and bottom 650. A window larger than its reference sticks out evenly on
        // both sides.
        w.top = ref.top + (Height(ref) - h) / 2;
        w.bottom = w.top + h;
    }
    if (rule.dwFlags & LAYOUT_CENTERX) {
        const int width = Width(w);
        w.left = ref.left + (Width(ref) - width) / 2;
        w.right = w.left + width;
    }
    if (rule.dwFlags & LAYOUT_OBSERVE_WORKAREA) {
        HMONITOR monitor = ::MonitorFromRect(&w, MONITOR_DEFAULTTONULL);
        MONITORINFO mi;
        if (monitor && GetMonitorInfoCopy(monitor, &mi)) {
            // Only a size beyond the work area is cut. A smaller window that reaches over its edge
            // is not moved, and one outside every monitor is left alone.
            if (Width(w) > Width(mi.rcWork)) {
                w.left = mi.rcWork.left;
                w.right = mi.rcWork.right;
            }
            if (Height(w) > Height(mi.rcWork)) {
                w.top = mi.rcWork.top;
                w.bottom = mi.rcWork.bottom;
            }
        }
    }
    // The virtual screen spans all monitors, and its origin is negative when one lies left of or
    // above the primary, so the right and bottom edges are counted from that origin.
    if (rule.dwFlags & LAYOUT_MAX_SCREEN)
        w = RECT{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                 ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

BOOL CWOXLayoutManagerMain::ApplyToMap(tLayoutRectMap& resultMap) {
    const std::vector<Entry>* rules = GetRawRules(GetCurrentLayoutSet());
    if (!rules)
        return TRUE;
    std::vector<CWnd*>& placed = m_placed;
    placed.clear();
    for (const Entry& e : *rules) {
        const WOXLayoutRule& rule = e.rule;
        RECT w{}, ref{};
        // Companion entries, rules without a reference and rules with a window that has no stored
        // rectangle place nothing.
        if (e.bCompanion || !GetStoredRect(rule.pControl, &w) || !rule.pReference ||
            !GetStoredRect(rule.pReference, &ref))
            continue;
        PlaceRect(rule, w, ref);
        // Stored at once, so that later rules in the set see the new position; the order of the
        // rules therefore matters.
        StoreRect(rule.pControl, w);
        StoreRect(rule.pReference, ref);
        placed.push_back(rule.pControl);
    }
    // The map is filled after the last rule, so it receives final rectangles. A window placed
    // twice is simply written twice with the same value.
    for (CWnd* window : placed) {
        CLayoutWnd* wnd = LayoutWindowOf(window);
        RECT r;
        if (wnd && GetStoredRect(window, &r))
            resultMap[wnd->m_id] = ToClient(wnd, r);
    }
    return TRUE;
}

// Places one rule directly, without touching the stored rules. FALSE means the rule was refused; a
// valid rule without a reference gives TRUE and places nothing.
BOOL CWOXLayoutManagerMain::ApplyRuleWithRects(CWnd* reference, const RECT& referenceRect, CWnd* window,
                                               const RECT& windowRect, UINT leftEdge, UINT topEdge,
                                               UINT rightEdge, UINT bottomEdge, DWORD ruleFlags, const int* d,
                                               tLayoutRectMap& resultMap) {
    WOXLayoutRule rule;
    m_refused = !MakeRule(reference, window, leftEdge, topEdge, rightEdge, bottomEdge, ruleFlags, d, &rule);
    if (m_refused)
        return FALSE;
    // The steps of AddRuleWithRects and ApplyToMap on a set of this rule alone, with the two
    // stored rectangles held here; the reference's is read by no later step, so it is not fitted
    // again after the placement.
    if (!reference)
        return TRUE;
    // The calculator's pass already knows the windows' frames and limits, so they are not asked
    // for again for each rule.
    if (m_calculator)
        return m_calculator->PlaceByRule(rule, windowRect, referenceRect, resultMap);
    RECT w = FitStored(window, windowRect);
    const RECT ref = FitStored(reference, referenceRect);
    PlaceRect(rule, w, ref);
    w = FitStored(window, w);
    if (CLayoutWnd* wnd = LayoutWindowOf(window)) {
        if (m_calculator)
            m_calculator->StoreResult(resultMap, wnd, ToClient(wnd, w));
        else
            resultMap[wnd->m_id] = ToClient(wnd, w);
    }
    return TRUE;
}

// The flags of the first rule between the two windows, less any stretching to the far edge of a
// reference that no rule places. CalcMinimumRect then keeps the window's own size on that axis
// instead of taking the reference's.
DWORD CWOXLayoutManagerMain::GetRuleFlags(CWnd* window, CWnd* reference) const {
    const std::vector<Entry>* rules = GetRawRules(GetCurrentLayoutSet());
    if (!rules)
        return 0;
    DWORD flags = 0;
    UINT right = 0, bottom = 0;
    bool found = false;
    bool referenceHasRule = false;
    for (const Entry& e : *rules) {
        if (e.bCompanion)
            continue;
        // The loop goes on after the first match, because a rule that places the reference may
        // stand anywhere in the set.
        if (e.rule.pControl == window && e.rule.pReference == reference && !found) {
            flags = e.rule.dwFlags;
            right = e.rule.nRightEdge;
            bottom = e.rule.nBottomEdge;
            found = true;
        }
        if (e.rule.pControl == reference && e.rule.pReference)
            referenceHasRule = true;
    }
    if (!referenceHasRule) {
        // With both size flags set, a right edge tied to WOXGUI_RIGHT and a bottom edge tied
        // elsewhere, only WOXGUI_SIZEX is dropped. Without a matching rule all values are 0 and
        // the result is 0.
        if (right & WOXGUI_RIGHT)
            flags &= ~static_cast<DWORD>(WOXGUI_SIZEX);
        if (bottom & WOXGUI_BOTTOM)
            flags &= ~static_cast<DWORD>(WOXGUI_SIZEY);
    }
    return flags;
}

RECT CWOXLayoutManagerMain::CalcMinimumRect(RECT* out) {
    RECT result{0, 0, 0, 0};
    const std::vector<Entry>* rules = GetRawRules(GetCurrentLayoutSet());
    std::map<CWnd*, bool> stretches, hasRule;
    if (rules) {
        for (const Entry& e : *rules) {
            if (e.bCompanion)
                continue;
            const WOXLayoutRule& rule = e.rule;
            RECT w{}, ref{};
            if (!GetStoredRect(rule.pControl, &w) || !rule.pReference ||
                !GetStoredRect(rule.pReference, &ref))
                continue;
            const DWORD flags = GetRuleFlags(rule.pControl, rule.pReference);
            // An axis that is not stretched passes 0 as its far edge, so the rule's right or
            // bottom edge is left out of the placement.
            const UINT right = (flags & WOXGUI_SIZEX) ? rule.nRightEdge : 0;
            const UINT bottom = (flags & WOXGUI_SIZEY) ? rule.nBottomEdge : 0;
            ApplyPlacementRule(w, ref, rule.nLeftEdge, rule.nTopEdge, right, bottom,
                               flags & (WOXGUI_SIZEX | WOXGUI_SIZEY), rule.rcValues.left, rule.rcValues.top,
                               rule.rcValues.right, rule.rcValues.bottom, POINT{0, 0});
            // Written to the slot directly, so unlike StoreRect this does not fit the rectangle to
            // a ratio or maximum size.
            RectSlot(rule.pControl) = w;
            hasRule[rule.pControl] = true;
            // The rule's own flags count here, not the reduced ones: a window whose stretching was
            // dropped above is still one that stretches.
            if (rule.dwFlags & (WOXGUI_SIZEX | WOXGUI_SIZEY))
                stretches[rule.pControl] = true;
        }
    }
    bool first = true;
    for (const auto& [window, yes] : hasRule) {
        CLayoutWnd* wnd = LayoutWindowOf(window);
        SIZE min;
        const bool knownMin = wnd && m_layout && m_layout->GetMinSize(wnd->m_id, &min, 0);
        // A stretching window takes its size from others, so without a known minimum it says
        // nothing about the space needed and is left out. The minimum's value is not used here,
        // only whether there is one.
        if (stretches.count(window) && !knownMin)
            continue;
        const RECT& r = RectSlot(window);
        // The first rectangle is taken as it is and the others widen it: {0, 0, 200, 100} and
        // {200, 0, 350, 80} give {0, 0, 350, 100}. If no window counts, the result stays all zero.
        if (first) {
            result = r;
            first = false;
        } else {
            UnionRect(&result, &result, &r);
        }
    }
    if (out)
        *out = result;
    return result;
}
