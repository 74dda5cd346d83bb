// One screen layout of the main screen: its number, name, visible windows and options, and per
// window the skin's rules joined with the user's remembered state. A layout never moves windows:
// it answers rectangles and records; the manager and the windows act on them.
#pragma once

#include "layout/DependencyGraph.h"
#include "layout/LayoutSettings.h"
#include "layout/LayoutTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CScreenLayoutManager;
class CLayoutWnd;
class CLayoutCalculator;
class CLayoutDock;

using tLayoutRectMap = std::map<tLayoutWndID, RECT>;

// The placing order of a layout's last rule pass with what it was drawn from: a later pass uses it
// again while the registered windows, the records and their rule counts, the dependency graph and
// the windows' parents are those it was drawn from. Records are never removed, so a record pointer
// stays valid and an unchanged record count means no record came.
struct LayoutPlacingOrder {
    bool valid = false;
    uint64_t graphGeneration = 0;
    size_t recordCount = 0;
    std::vector<tLayoutWndID> windowIds;            // the manager's windows, in registration order
    std::vector<const _tLayoutWindowInfo*> records; // their distinct records
    std::vector<int32_t> ruleCounts;                // of each record
    std::vector<HWND> chains;                       // per record: its window, its parents, then null
    std::vector<const _tLayoutWindowInfo*> order;
};

class CLayout {
public:
    explicit CLayout(CScreenLayoutManager* manager);
    virtual ~CLayout();
    CLayout(const CLayout&) = delete;
    CLayout& operator=(const CLayout&) = delete;

    virtual CLayoutCalculator* CreateCalculator(CLayout* layout);

    bool LoadFromDescription(const _tLayoutDescription* description);
    bool ReadPresetRules(const _tLayoutDescription* description);
    bool EnsureWindowInfo(tLayoutWndID windowId);
    bool Save();

    bool ReadWindowInfo(DWORD location, tLayoutWndID windowId, tLayoutWindowInfoMap& map, DWORD mode);
    bool WriteWindowInfo(DWORD location, tLayoutWndID windowId, const tLayoutWindowInfoMap& map, DWORD mode);

    bool GetWindowInfo(tLayoutWndID windowId, _tLayoutWindowInfo* out) const;
    // The record itself (null without one), for readers that need no copy.
    const _tLayoutWindowInfo* FindWindowInfo(tLayoutWndID windowId) const;
    void SetWindowInfo(tLayoutWndID windowId, _tLayoutWindowInfo info);
    void FillWindowInfoFromWindow(tLayoutWndID windowId);
    uint32_t GetWindowFlags(tLayoutWndID windowId) const;
    void SetWindowFlags(tLayoutWndID windowId, uint32_t flags);
    // The same for a record FindWindowInfo gave (one of this layout's records), without a search.
    void SetRecordFlags(const _tLayoutWindowInfo* record, uint32_t flags) {
        const_cast<_tLayoutWindowInfo*>(record)->flags = flags;
    }
    const char* GetName() const { return m_name.c_str(); }
    bool SetVisibleWindows(uint32_t mask);
    bool SetOptions(uint32_t options);

    bool GetWindowRect(tLayoutWndID windowId, RECT* rect, DWORD flags);
    // The same for a caller that holds the window's record (FindWindowInfo's answer) and its
    // registered window (FindRegisteredWindow's).
    bool GetWindowRect(tLayoutWndID windowId, const _tLayoutWindowInfo* record, CLayoutWnd* wnd, RECT* rect,
                       DWORD flags);
    void SetWindowRect(tLayoutWndID windowId, const RECT& rect, DWORD flags);
    bool GetDefaultRect(tLayoutWndID windowId, RECT* rect, DWORD flags);
    bool GetMinSize(tLayoutWndID windowId, SIZE* size, DWORD flags);
    bool GetMaxSize(tLayoutWndID windowId, SIZE* size, DWORD flags);
    void SnapshotWindowRect(tLayoutWndID windowId, DWORD flags);
    void SnapshotAllWindowRects(DWORD flags);
    uint32_t GetMaximizedWindows() const;
    uint32_t GetAlwaysMaximizedWindows() const;
    void SetMaximizedWindows(uint32_t mask);
    bool AcceptLayoutRect(tLayoutWndID windowId, RECT* rect, DWORD flags);

    DWORD Calculate(tLayoutRectMap* resultMap, DWORD flags, CLayout* otherLayout, uint32_t maximizedWindows);
    RECT GetMinimumRect();
    CLayoutWnd* GetDefaultFocusWindow() const;
    bool SetDefaultFocus();
    void SaveStackingOrder();
    void RestoreStackingOrder();
    void CaptureDockPositions();
    bool IsWindowMarked(CLayoutWnd* window) const;
    void MarkWindow(CLayoutWnd* window);

    // ---- Fields read by the manager, the calculators and the dock ----
    uint32_t GetVisibleWindows() const { return m_visibleWindows; }
    uint32_t GetOptions() const { return m_options; }
    uint32_t GetAllowedWindows() const { return m_allowedWindows; }
    tLayoutNumber GetNumber() const { return m_number; }
    const std::string& GetSourcePreset() const { return m_sourcePreset; }
    bool WasCalculated() const { return m_wasCalculated != 0; }
    CScreenLayoutManager* GetManager() const { return m_manager; }
    CLayoutDock* GetDock() const { return m_dock.get(); }
    CLayoutDependencyGraph& GetGraph() { return m_graph; }
    const tLayoutWindowInfoMap& GetWorkingRecords() const { return m_records; }
    const tLayoutWindowInfoMap& GetPresetRecords() const { return m_presetRecords; }
    void ClearStackingRestored() { m_stackingRestored = 0; }
    bool HasRecord(tLayoutWndID id) const { return m_records.count(id) != 0; }
    uint32_t GetDefaultFocusId() const { return m_defaultFocus; }

    // The registered window of an id (the manager's first), null without manager or window.
    CLayoutWnd* FindRegisteredWindow(tLayoutWndID id) const;
    // Kept for the calculators between passes.
    LayoutPlacingOrder& GetPlacingOrder() { return m_placingOrder; }

private:
    void EnterRulesIntoGraph(const _tLayoutWindowInfo& info);
    bool FitToAspectOf(const RECT& given, RECT* rect, CLayoutWnd* wnd, DWORD flags);
    void FinishRect(tLayoutWndID id, CLayoutWnd* wnd, RECT* rect, DWORD flags, bool found);
    // The primary monitor's size (0, 0 when none).
    static SIZE PrimarySize();

    uint32_t m_initialVisibleWindows = 0;
    uint32_t m_initialOptions = 0;
    uint32_t m_visibleWindows = 0;
    uint32_t m_options = 0;
    std::string m_name;
    std::string m_sourcePreset;
    tLayoutNumber m_number = -1;
    tLayoutWindowInfoMap m_records;
    tLayoutWindowInfoMap m_presetRecords;
    uint8_t m_presetRead = 0;
    // The single-bit ids whose preset gives a maximum size (taken when the presets are read).
    uint32_t m_presetsWithMaxSize = 0;
    bool m_presetMaxSizesKnown = false;
    CScreenLayoutManager* m_manager = nullptr;
    uint8_t m_wasCalculated = 0;
    std::string m_fallbackCalculator;
    std::map<tLayoutWndID, bool> m_recordReady;
    CLayoutDependencyGraph m_graph;
    uint32_t m_allowedWindows = 0;
    uint32_t m_defaultFocus = 0;
    std::unique_ptr<CLayoutDock> m_dock;
    uint8_t m_stackingRestored = 0;
    std::map<CLayoutWnd*, bool> m_markedWindows;
    bool m_cycleLogged = false;
    LayoutPlacingOrder m_placingOrder;
};

// Sorts the registered windows for stacking: insert-after targets before the windows that name
// them, unrelated windows in the order given. Exposed for its tests.
std::vector<CLayoutWnd*> OrderByInsertAfter(const std::vector<CLayoutWnd*>& windows, const CLayout& layout);
