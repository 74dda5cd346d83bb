// The placement-rule layout manager of a skinned dialog (and of any set of windows): numbered
// layout sets of rules, one set current. A rule places one control against a reference control
// (none = the dialog) by edge codes, rule flags and four edge values (see WOXPlacementRule.h).
//
// Companion mode (on from construction): every added rule is stored followed by its reversed
// companion entry (control and reference swapped, edge values negated). Companions are kept for
// managers that walk the raw lists (GetRawRules); every index-based operation, rule count, search
// and Apply of this class steps over them, so rule i is always the i-th added rule.
#pragma once

#include <windows.h>

#include "WOXGuiConstants.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CWnd;

struct WOXLayoutRule {
    CWnd* pControl = nullptr;   // placed control
    CWnd* pReference = nullptr; // reference control; null = the dialog
    UINT nLeftEdge = 0;         // 0, WOXGUI_LEFT or WOXGUI_RIGHT (or a percentage code)
    UINT nTopEdge = 0;          // 0, WOXGUI_TOP or WOXGUI_BOTTOM (or a percentage code)
    UINT nRightEdge = 0;
    UINT nBottomEdge = 0;
    DWORD dwFlags = 0; // WOXGUI_SIZEX, _SIZEY, _CENTERX, _CENTERY
    RECT rcValues{};   // edge values (offsets) left, top, right, bottom

    bool operator==(const WOXLayoutRule& other) const;
};

struct WOXLayoutRuleHash {
    size_t operator()(const WOXLayoutRule& rule) const;
};

class CWOXLayoutManager {
public:
    // pDialog is the window whose client area serves rules without a reference; it may be null
    // (the control's parent then serves), so the manager can be used without a dialog.
    explicit CWOXLayoutManager(CWnd* pDialog = nullptr);
    virtual ~CWOXLayoutManager();
    CWOXLayoutManager(const CWOXLayoutManager&) = delete;
    CWOXLayoutManager& operator=(const CWOXLayoutManager&) = delete;

    // Places the controls of the current set's rules in insertion order, each against its
    // reference as it stands at that moment. FALSE when a rule's control or reference has no
    // window (that rule is skipped, the others are applied). ApplyLayout is the same operation.
    virtual BOOL Apply();
    BOOL ApplyLayout() { return Apply(); }

    void SetDialog(CWnd* pDialog) { m_pDialog = pDialog; }
    CWnd* GetDialog() const { return m_pDialog; }

    // Appends a rule to set nSet unless an identical rule is there (then TRUE, nothing added).
    // nSet equal to the number of sets opens a new set. FALSE for nSet < 0 or past the number of
    // sets, a null control, or an edge code of the wrong axis.
    BOOL AddRule(int nSet, CWnd* pReference, CWnd* pControl, UINT nLeftEdge, UINT nTopEdge, UINT nRightEdge,
                 UINT nBottomEdge, DWORD dwFlags, int nLeftValue, int nTopValue, int nRightValue,
                 int nBottomValue);
    BOOL AddRule(int nSet, const WOXLayoutRule& rule);

    int GetLayoutSetCount() const { return static_cast<int>(m_Sets.size()); }
    // FALSE, and no change, for an index outside the sets.
    BOOL SelectLayoutSet(int nSet);
    int GetCurrentLayoutSet() const { return m_nCurrentSet; }

    // Rules (companions not counted) of the current set / of set nSet (0 outside the sets).
    int GetRuleCount() const { return GetRuleCount(m_nCurrentSet); }
    int GetRuleCount(int nSet) const;
    // Empties the current set (the set itself stays).
    void ClearRules();

    // flags = set | (flags & ~clear); TRUE when the word changed. WOXGUI_LAYOUT_PARENT_RELATIVE (2):
    // rules without a reference use the window rectangle of the control's parent.
    BOOL SetFlags(DWORD dwSet, DWORD dwClear);
    DWORD GetFlags() const { return m_dwFlags; }

    // Arrangement variant; setting it lays the controls out again (Apply).
    void SetLayoutVariant(BYTE nVariant);
    BYTE GetLayoutVariant() const { return m_nVariant; }

    void SetCompanionMode(bool bOn) { m_bCompanionMode = bOn; }
    bool GetCompanionMode() const { return m_bCompanionMode; }

    // Among the placed controls of the current set (only skinned buttons, class CWOX_UniButton or
    // derived, when bButtonsOnly) the one whose window rectangle is smallest at the left
    // (WOXGUI_LEFT), smallest at the top (WOXGUI_TOP) or largest at the bottom (WOXGUI_BOTTOM);
    // the first in rule order on a tie. Null for other edges, an empty set or no candidate.
    CWnd* GetFirstControl(UINT nEdge, bool bButtonsOnly) const;
    // The placed control of the first rule of the current set whose reference is pControl and whose
    // edge codes hold nEdge (LEFT/RIGHT in the left and right codes, TOP/BOTTOM in the top and
    // bottom codes); null when none.
    CWnd* GetNeighbour(CWnd* pControl, UINT nEdge) const;
    // pFirst, its neighbour towards nEdge (GetNeighbour), that one's neighbour and so on, in one
    // pass over the rules of the current set; a chain that comes back to one of its controls ends
    // before repeating it. Empty for a null pFirst.
    std::vector<CWnd*> GetNeighbourChain(CWnd* pFirst, UINT nEdge) const;
    // The first rule of the current set from index nIndex on whose control and reference are the
    // given ones (null matches null); nIndex receives its index. Null, nIndex untouched, when none.
    const WOXLayoutRule* FindRule(CWnd* pControl, CWnd* pReference, int& nIndex) const;

    // FALSE outside the sets or rules.
    BOOL ReadRule(int nSet, int nRule, WOXLayoutRule& rule) const;
    // Replaces rule nRule of the current set (its companion follows). FALSE out of range, for a
    // null control or a code of the wrong axis.
    BOOL WriteRule(int nRule, const WOXLayoutRule& rule);
    // Removes rule nRule of the current set with its companion; FALSE (no change) out of range.
    BOOL RemoveRule(int nRule);
    // Swaps the two controls in every rule of the current set, as placed control and as
    // reference. FALSE (no change) unless both are placed by some rule of the set.
    BOOL ExchangeControls(CWnd* pFirst, CWnd* pSecond);

    // Text of rule nRule of the current set for saving a layout: control name, reference name,
    // the four edge codes and the flags as symbolic names (FormatLayoutCode), the four edge values,
    // separated by ","; AddLayoutRuleFromText reads it back (WOXLayoutManagerText.h). Names come from
    // nameOf (a null reference gives an empty name). Empty out of range, or when a control has no
    // name or one with a ",".
    using ControlNamer = std::function<std::string(CWnd*)>;
    std::string GetRuleText(int nRule, const ControlNamer& nameOf) const;

protected:
    struct Entry {
        WOXLayoutRule rule;
        bool bCompanion = false;
    };
    // The stored entries of a set, companions included (null outside the sets).
    const std::vector<Entry>* GetRawRules(int nSet) const;
    // The rectangle a rule places against, in screen coordinates; FALSE when there is none.
    BOOL GetReferenceRect(const WOXLayoutRule& rule, RECT& rc) const;

private:
    std::vector<Entry>* CurrentSet();
    const std::vector<Entry>* CurrentSet() const;
    // Raw position of rule nRule in a set; -1 when out of range.
    static int RawIndex(const std::vector<Entry>& set, int nRule);
    // Whether the entry places its control next to its reference towards nEdge (GetNeighbour).
    static bool IsNeighbourEntry(const Entry& entry, UINT nEdge);
    static WOXLayoutRule MakeCompanion(const WOXLayoutRule& rule);
    static bool HasValidCodes(const WOXLayoutRule& rule);

    // How often each rule (companions not counted) stands in a set, beside m_Sets, so that an
    // added rule is checked against the set's others at once.
    using RuleCounts = std::unordered_map<WOXLayoutRule, int, WOXLayoutRuleHash>;
    void CountRule(size_t nSet, const WOXLayoutRule& rule, int delta);

    CWnd* m_pDialog = nullptr;
    std::vector<std::vector<Entry>> m_Sets;
    std::vector<RuleCounts> m_RuleCounts;
    int m_nCurrentSet = 0;
    DWORD m_dwFlags = 0;
    BYTE m_nVariant = 0;
    bool m_bCompanionMode = true;
};
