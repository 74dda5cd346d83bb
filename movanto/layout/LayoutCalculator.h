// The layout calculators: a layout's alignment rules turned into window rectangles (client
// rectangles in screen coordinates), with the size check and its repair steps, and the smallest
// rectangle the rules allow.
#pragma once

#include "layout/Layout.h"

#include <WOXLayoutManager.h>

#include <map>
#include <vector>

class CLayoutWnd;
class CLayoutPass;

// Result bits: the pass result in the low byte, the size state above it.
#define LAYOUT_CALC_NOTHING 0x1u
#define LAYOUT_CALC_PASS_DONE 0x5u
#define LAYOUT_STATE_FINISHED 0x100u
#define LAYOUT_STATE_FIT 0x10000u
#define LAYOUT_STATE_FORCE_FREE 0x20000u
#define LAYOUT_STATE_SAVED 0x30000u
#define LAYOUT_STATE_DEFAULT_ASPECT 0x40000u
#define LAYOUT_STATE_LINKED 0x50000u
#define LAYOUT_STATE_ACCEPT 0x60000u
#define LAYOUT_STATE_DEFAULT 0x70000u

// Calculation flags.
#define LAYOUT_CALC_ONLY_MAINFRAME 0x1u
#define LAYOUT_CALC_ALLOW_FREE 0x2u
#define LAYOUT_CALC_NOT_MAINFRAME 0x4u
#define LAYOUT_CALC_TRY_MAX_SIZE 0x8u

class CLayoutCalculator {
public:
    explicit CLayoutCalculator(CLayout* layout) : m_layout(layout) {}
    virtual ~CLayoutCalculator() = default;
    virtual DWORD Calculate(tLayoutRectMap* resultMap, DWORD flags, CLayout* otherLayout,
                            uint32_t maximizedWindows);
    virtual RECT CalcMinimumRect(RECT* out);

protected:
    CLayout* m_layout;
};

class CEmbeddedLayoutCalculator : public CLayoutCalculator {
public:
    using CLayoutCalculator::CLayoutCalculator;
    struct _tSortInfo {
        _tLayoutWindowInfo info;
        CLayout* layout;
    };

    DWORD Calculate(tLayoutRectMap* resultMap, DWORD flags, CLayout* otherLayout,
                    uint32_t maximizedWindows) override;
    RECT CalcMinimumRect(RECT* out) override;
    virtual DWORD ResolveSizeProblem(DWORD state, tLayoutRectMap& resultMap, CLayout* otherLayout);
    virtual void SelectRule(const _tLayoutWindowInfo& info, _tAlignmentRule* rule);

    void SortWindowInfos(std::vector<_tLayoutWindowInfo>& out);
    DWORD RulePass(tLayoutRectMap& resultMap, DWORD flags);
    DWORD CheckWindowSizes(DWORD state, DWORD flags, tLayoutRectMap& resultMap, CLayout* otherLayout);
    void PrepareTryMaxSize(tLayoutRectMap& resultMap);
    void GetCurrentRect(const tLayoutRectMap& resultMap, CLayoutWnd* layoutWindow, RECT* out);
    // Enters the window's client rectangle into the result map (while a pass runs, when the
    // window's rules are done).
    void StoreResult(tLayoutRectMap& resultMap, CLayoutWnd* layoutWindow, const RECT& client);
    CWnd* CreateScreenReferenceWindow(CLayoutWnd* layoutWindow, bool useWorkArea, bool onOwnMonitor);
    void DestroyScreenReferenceWindow(CWnd* window);
    void NotifyCalculatedRect(CLayoutWnd* layoutWindow, const RECT& rect);
    // The rectangle the screen reference covers, for the window's settings.
    RECT ScreenReferenceRect(CLayoutWnd* layoutWindow, bool useWorkArea, bool onOtherMonitor);

    // What the rules ask of the windows. While a rule pass runs, each window's frame, monitor and
    // maximum size are asked of the window library once (a pass moves no window and changes no
    // style); otherwise every call asks.
    CLayoutWnd* FindPassWindow(tLayoutWndID id);
    CLayoutWnd* LayoutWindowOf(CWnd* window);
    RECT ToWindowRect(CLayoutWnd* wnd, const RECT& client);
    RECT ToClientRect(CLayoutWnd* wnd, const RECT& window);
    // The rectangle a rule's placement stores for the window: its size adjusted by the window,
    // fitted to the record's aspect ratio and held within the maximum size.
    RECT FitStoredRect(CWnd* window, const RECT& rect);
    // A rule's placement of its window against its reference (window rectangles), entered into
    // the result map as AddRuleWithRects and ApplyToMap on a set of that rule alone would.
    BOOL PlaceByRule(const WOXLayoutRule& rule, const RECT& windowRect, const RECT& referenceRect,
                     tLayoutRectMap& resultMap);
    // The size of the monitor the window is on; false when it is on none.
    bool GetMonitorSizeOf(CLayoutWnd* wnd, SIZE* out);

private:
    friend class CLayoutPass;
    // The layout's records in placing order (pointers into the layout's records).
    void SortWindowRecords(std::vector<const _tLayoutWindowInfo*>& out);
    template <typename F> auto WithPass(F&& question);
    CLayoutPass* m_pass = nullptr;
};

class CFreeLayoutCalculator : public CEmbeddedLayoutCalculator {
public:
    using CEmbeddedLayoutCalculator::CEmbeddedLayoutCalculator;
};

// The placing order of two records: > 0 when a comes after b.
int CompareSortInfo(const CEmbeddedLayoutCalculator::_tSortInfo& a,
                    const CEmbeddedLayoutCalculator::_tSortInfo& b);
bool IsDescendantWindow(CWnd* window, CWnd* ancestor);

// The GUI library's rule manager over main-screen windows: rectangles held in a map instead of
// the windows' own, with centring, work-area and whole-screen rules and the layout's window
// constraints (aspect ratio, maximum size).
class CWOXLayoutManagerMain : public CWOXLayoutManager {
public:
    explicit CWOXLayoutManagerMain(CEmbeddedLayoutCalculator* calculator, CLayout* layout);
    BOOL AddRuleWithRects(int index, CWnd* reference, const RECT& referenceRect, CWnd* window,
                          const RECT& windowRect, UINT leftEdge, UINT topEdge, UINT rightEdge,
                          UINT bottomEdge, DWORD ruleFlags, const int* edgeDistances);
    virtual BOOL ApplyToMap(tLayoutRectMap& resultMap);
    // One rule alone, as AddRuleWithRects and ApplyToMap on a set of only that rule would place it
    // (the stored rectangles are those two windows'); FALSE for a rule the set would refuse.
    BOOL ApplyRuleWithRects(CWnd* reference, const RECT& referenceRect, CWnd* window, const RECT& windowRect,
                            UINT leftEdge, UINT topEdge, UINT rightEdge, UINT bottomEdge, DWORD ruleFlags,
                            const int* edgeDistances, tLayoutRectMap& resultMap);
    void StoreRect(CWnd* window, const RECT& rect);
    bool GetStoredRect(CWnd* window, RECT* out) const;
    DWORD GetRuleFlags(CWnd* window, CWnd* reference) const;
    RECT CalcMinimumRect(RECT* out);
    // The last window of a refused rule: AddRule answers why.
    bool LastRuleRefused() const { return m_refused; }

    // Places w by the rule against ref (window rectangles), as ApplyToMap places each rule.
    static void PlaceRect(const WOXLayoutRule& rule, RECT& w, const RECT& ref);

private:
    CLayoutWnd* LayoutWindowOf(CWnd* window) const;
    RECT FitStored(CWnd* window, const RECT& rect) const;
    RECT ToClient(CLayoutWnd* wnd, const RECT& window) const;
    RECT& RectSlot(CWnd* window);
    // The stored rectangles by window: a handful, so a short list.
    std::vector<std::pair<CWnd*, RECT>> m_rects;
    std::vector<CWnd*> m_placed;
    CEmbeddedLayoutCalculator* m_calculator;
    CLayout* m_layout;
    bool m_refused = false;
};
