/*
 * Stores placement rules in numbered sets and moves controls by the rules of the current one.
 * AddRule fills a set and may put a companion entry right behind the rule; later operations turn a
 * caller's rule number into a raw position with RawIndex or skip companions while walking.
 * m_RuleCounts runs parallel to m_Sets and has to change with it, since AddRule looks for
 * duplicates there and not in the list. Apply reads rectangles live, so a rule sees where earlier
 * rules have moved its reference.
 */
#include "WOXLayoutManager.h"

#include "WOXLayoutManagerText.h"
#include "WOXPlacementRule.h"

#include <afxwin.h>

#include <cstring>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Covers a null pointer and a CWnd whose window is not yet created or already destroyed. The CWnd
// object itself must still exist, because rules hold plain pointers to it.
bool HasWindow(const CWnd* pWnd) {
    return pWnd && ::IsWindow(pWnd->GetSafeHwnd());
}

// A skinned button is an object of class CWOX_UniButton or of a class derived from it.
bool IsSkinnedButton(const CWnd* pWnd) {
    for (const CRuntimeClass* cls = pWnd->GetRuntimeClass(); cls; cls = cls->m_pBaseClass) {
        if (cls->m_lpszClassName && std::strcmp(cls->m_lpszClassName, "CWOX_UniButton") == 0)
            return true;
    }
    return false;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

// Equality and WOXLayoutRuleHash cover the same fields. A field added to the rule belongs in both,
// or AddRule would take two rules that differ only there for duplicates.
bool WOXLayoutRule::operator==(const WOXLayoutRule& other) const {
    return pControl == other.pControl && pReference == other.pReference && nLeftEdge == other.nLeftEdge &&
           nTopEdge == other.nTopEdge && nRightEdge == other.nRightEdge && nBottomEdge == other.nBottomEdge &&
           dwFlags == other.dwFlags && SameRect(rcValues, other.rcValues);
}

size_t WOXLayoutRuleHash::operator()(const WOXLayoutRule& rule) const {
    size_t h = std::hash<const void*>()(rule.pControl);
    // Each step depends on the hash so far, so the same numbers in other fields, such as left 5,
    // top 0 against left 0, top 5, normally give different hashes.
    const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(rule.pReference));
    for (const size_t v : {size_t(rule.nLeftEdge), size_t(rule.nTopEdge), size_t(rule.nRightEdge),
                           size_t(rule.nBottomEdge), size_t(rule.dwFlags), size_t(uint32_t(rule.rcValues.left)),
                           size_t(uint32_t(rule.rcValues.top)), size_t(uint32_t(rule.rcValues.right)),
                           size_t(uint32_t(rule.rcValues.bottom))})
        mix(v);
    return h;
}

CWOXLayoutManager::CWOXLayoutManager(CWnd* pDialog) : m_pDialog(pDialog) {}

void CWOXLayoutManager::CountRule(size_t nSet, const WOXLayoutRule& rule, int delta) {
    RuleCounts& counts = m_RuleCounts[nSet];
    auto it = counts.try_emplace(rule, 0).first;
    it->second += delta;
    // A count that falls to 0 is erased because AddRule asks whether the key is present, not how
    // high its count is. Counts above 1 arise when WriteRule makes one rule equal to another;
    // removing one of the two then leaves 1, and the rule is still known.
    if (it->second <= 0)
        counts.erase(it);
}

CWOXLayoutManager::~CWOXLayoutManager() = default;

std::vector<CWOXLayoutManager::Entry>* CWOXLayoutManager::CurrentSet() {
    // The current index starts at 0 while there are no sets yet, so null is the ordinary answer of
    // a new manager. The pointer holds only until AddRule opens another set, as m_Sets may then
    // reallocate.
    if (m_nCurrentSet < 0 || m_nCurrentSet >= GetLayoutSetCount())
        return nullptr;
    return &m_Sets[static_cast<size_t>(m_nCurrentSet)];
}

const std::vector<CWOXLayoutManager::Entry>* CWOXLayoutManager::CurrentSet() const {
    return GetRawRules(m_nCurrentSet);
}

const std::vector<CWOXLayoutManager::Entry>* CWOXLayoutManager::GetRawRules(int nSet) const {
    if (nSet < 0 || nSet >= GetLayoutSetCount())
        return nullptr;
    return &m_Sets[static_cast<size_t>(nSet)];
}

int CWOXLayoutManager::RawIndex(const std::vector<Entry>& set, int nRule) {
    if (nRule < 0)
        return -1;
    // Counts rules rather than halving or doubling the index, since companion mode can change
    // between additions and not every rule need have a companion. With rule, companion, rule,
    // companion stored, nRule 1 counts raw 0, skips raw 1 and returns 2.
    int seen = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i].bCompanion)
            continue;
        if (seen++ == nRule)
            return static_cast<int>(i);
    }
    return -1;
}

// Edge codes and flags are copied as they are. A rule without a reference gives a companion whose
// pControl is null, so code that walks the entries has to check bCompanion before it relies on the
// control.
WOXLayoutRule CWOXLayoutManager::MakeCompanion(const WOXLayoutRule& rule) {
    WOXLayoutRule companion = rule;
    companion.pControl = rule.pReference;
    companion.pReference = rule.pControl;
    // The most negative value has no negation in range; it gives the largest.
    auto negate = [](LONG v) {
        return v == std::numeric_limits<LONG>::min() ? std::numeric_limits<LONG>::max() : -v;
    };
    companion.rcValues.left = negate(rule.rcValues.left);
    companion.rcValues.top = negate(rule.rcValues.top);
    companion.rcValues.right = negate(rule.rcValues.right);
    companion.rcValues.bottom = negate(rule.rcValues.bottom);
    return companion;
}

// AddRule and WriteRule both ask this before storing; Apply then passes the stored codes on
// without checking them again.
bool CWOXLayoutManager::HasValidCodes(const WOXLayoutRule& rule) {
    return IsValidHorizontalEdgeCode(rule.nLeftEdge) && IsValidHorizontalEdgeCode(rule.nRightEdge) &&
           IsValidVerticalEdgeCode(rule.nTopEdge) && IsValidVerticalEdgeCode(rule.nBottomEdge);
}

BOOL CWOXLayoutManager::AddRule(int nSet, CWnd* pReference, CWnd* pControl, UINT nLeftEdge, UINT nTopEdge,
                                UINT nRightEdge, UINT nBottomEdge, DWORD dwFlags, int nLeftValue,
                                int nTopValue, int nRightValue, int nBottomValue) {
    WOXLayoutRule rule;
    rule.pControl = pControl;
    rule.pReference = pReference;
    rule.nLeftEdge = nLeftEdge;
    rule.nTopEdge = nTopEdge;
    rule.nRightEdge = nRightEdge;
    rule.nBottomEdge = nBottomEdge;
    rule.dwFlags = dwFlags;
    rule.rcValues = RECT{nLeftValue, nTopValue, nRightValue, nBottomValue};
    return AddRule(nSet, rule);
}

BOOL CWOXLayoutManager::AddRule(int nSet, const WOXLayoutRule& rule) {
    // An nSet equal to the count gets through on purpose: with two sets, 0 and 1 append, 2 opens a
    // new set and 3 is refused. All checks come before the set is opened, so a refused rule leaves
    // no empty set behind.
    if (nSet < 0 || nSet > GetLayoutSetCount() || !rule.pControl || !HasValidCodes(rule))
        return FALSE;
    // Both vectors grow together, since one index addresses a set and its counts.
    if (nSet == GetLayoutSetCount()) {
        m_Sets.emplace_back();
        m_RuleCounts.emplace_back();
    }
    std::vector<Entry>& set = m_Sets[static_cast<size_t>(nSet)];
    // Companions are not counted, so a rule that happens to equal another rule's companion is
    // still added.
    if (m_RuleCounts[static_cast<size_t>(nSet)].count(rule))
        return TRUE;
    set.push_back(Entry{rule, false});
    CountRule(static_cast<size_t>(nSet), rule, 1);
    // The companion must stand directly behind its rule: WriteRule and RemoveRule look for it only
    // at the next position.
    if (m_bCompanionMode)
        set.push_back(Entry{MakeCompanion(rule), true});
    return TRUE;
}

BOOL CWOXLayoutManager::SelectLayoutSet(int nSet) {
    if (nSet < 0 || nSet >= GetLayoutSetCount())
        return FALSE;
    // Only the index changes here; the controls stay where they are until Apply runs.
    m_nCurrentSet = nSet;
    return TRUE;
}

int CWOXLayoutManager::GetRuleCount(int nSet) const {
    const std::vector<Entry>* set = GetRawRules(nSet);
    if (!set)
        return 0;
    int count = 0;
    for (const Entry& entry : *set)
        count += entry.bCompanion ? 0 : 1;
    return count;
}

void CWOXLayoutManager::ClearRules() {
    if (std::vector<Entry>* set = CurrentSet()) {
        set->clear();
        // If the counts stayed, AddRule would answer TRUE for rules that are no longer in the list
        // and add nothing.
        m_RuleCounts[static_cast<size_t>(m_nCurrentSet)].clear();
    }
}

BOOL CWOXLayoutManager::SetFlags(DWORD dwSet, DWORD dwClear) {
    const DWORD old = m_dwFlags;
    // Clearing comes before setting, so a bit given in both words ends up set: old 0 with dwSet 2
    // and dwClear 2 gives 2.
    m_dwFlags = dwSet | (m_dwFlags & ~dwClear);
    return m_dwFlags != old;
}

void CWOXLayoutManager::SetLayoutVariant(BYTE nVariant) {
    m_nVariant = nVariant;
    // Apply is virtual, so a derived manager can arrange its controls by the variant; the Apply of
    // this class does not read it.
    Apply();
}

BOOL CWOXLayoutManager::GetReferenceRect(const WOXLayoutRule& rule, RECT& rc) const {
    if (rule.pReference) {
        if (!HasWindow(rule.pReference))
            return FALSE;
        rule.pReference->GetWindowRect(&rc);
        return TRUE;
    }
    // A rule without a reference may need the parent in either remaining case: as the rectangle
    // itself when the parent-relative flag is set, or as the owner when no dialog is set.
    CWnd* parent = HasWindow(rule.pControl) ? rule.pControl->GetParent() : nullptr;
    if (m_dwFlags & WOXGUI_LAYOUT_PARENT_RELATIVE) {
        if (!HasWindow(parent))
            return FALSE;
        parent->GetWindowRect(&rc);
        return TRUE;
    }
    CWnd* owner = m_pDialog ? m_pDialog : parent;
    if (!HasWindow(owner))
        return FALSE;
    // A client rectangle starts at 0,0 and has to be moved to screen coordinates to match what the
    // other branches return. An 800 by 600 client area whose corner is at 100,130 on the screen
    // becomes 100,130,900,730.
    owner->GetClientRect(&rc);
    owner->ClientToScreen(&rc);
    return TRUE;
}

BOOL CWOXLayoutManager::Apply() {
    const std::vector<Entry>* set = CurrentSet();
    // No current set means there is nothing to place, which counts as success.
    if (!set)
        return TRUE;
    BOOL allPlaced = TRUE;
    for (const Entry& entry : *set) {
        if (entry.bCompanion)
            continue;
        const WOXLayoutRule& rule = entry.rule;
        RECT reference{};
        if (!HasWindow(rule.pControl) || !GetReferenceRect(rule, reference)) {
            allPlaced = FALSE;
            continue;
        }
        RECT before{};
        // The rule works on a copy of the current rectangle, so the old one remains for the
        // comparison below. Control and reference are both in screen coordinates at this point.
        rule.pControl->GetWindowRect(&before);
        RECT placed = before;
        ApplyPlacementRule(placed, reference, rule.nLeftEdge, rule.nTopEdge, rule.nRightEdge,
                           rule.nBottomEdge, rule.dwFlags, rule.rcValues.left, rule.rcValues.top,
                           rule.rcValues.right, rule.rcValues.bottom, POINT{0, 0});
        // Leaves a control that already stands right alone and spares it a SetWindowPos call. The
        // comparison has to come before ScreenToClient, while both rectangles still use screen
        // coordinates.
        if (SameRect(placed, before))
            continue;
        // Child windows move in their parent's client coordinates, others on the screen.
        CWnd* parent = rule.pControl->GetParent();
        if ((rule.pControl->GetStyle() & WS_CHILD) && HasWindow(parent))
            parent->ScreenToClient(&placed);
        rule.pControl->SetWindowPos(nullptr, placed.left, placed.top, placed.right - placed.left,
                                    placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return allPlaced;
}

CWnd* CWOXLayoutManager::GetFirstControl(UINT nEdge, bool bButtonsOnly) const {
    if (nEdge != WOXGUI_LEFT && nEdge != WOXGUI_TOP && nEdge != WOXGUI_BOTTOM)
        return nullptr;
    const std::vector<Entry>* set = CurrentSet();
    if (!set)
        return nullptr;
    CWnd* best = nullptr;
    // Has no meaning until best is set; the first candidate is taken whatever its value. Screen
    // coordinates can be negative on a monitor left of or above the primary one, so 0 would be no
    // usable starting limit.
    LONG bestValue = 0;
    for (const Entry& entry : *set) {
        CWnd* control = entry.rule.pControl;
        RECT rc{};
        // A control without a window has no rectangle.
        if (entry.bCompanion || !control || (bButtonsOnly && !IsSkinnedButton(control)) ||
            !::GetWindowRect(control->GetSafeHwnd(), &rc))
            continue;
        const LONG value = nEdge == WOXGUI_LEFT ? rc.left : nEdge == WOXGUI_TOP ? rc.top : rc.bottom;
        // The strict comparison keeps the earlier control on a tie: left edges 40, 10, 10 give the
        // second control.
        const bool better = nEdge == WOXGUI_BOTTOM ? value > bestValue : value < bestValue;
        if (!best || better) {
            best = control;
            bestValue = value;
        }
    }
    return best;
}

bool CWOXLayoutManager::IsNeighbourEntry(const Entry& entry, UINT nEdge) {
    if (entry.bCompanion)
        return false;
    const WOXLayoutRule& rule = entry.rule;
    // A left or right bit in nEdge selects the horizontal codes, anything else the vertical ones.
    // The test below is on bits, so a code that holds other bits besides nEdge still matches.
    const bool horizontal = (nEdge & (WOXGUI_LEFT | WOXGUI_RIGHT)) != 0;
    const UINT first = horizontal ? rule.nLeftEdge : rule.nTopEdge;
    const UINT second = horizontal ? rule.nRightEdge : rule.nBottomEdge;
    return (first & nEdge) || (second & nEdge);
}

CWnd* CWOXLayoutManager::GetNeighbour(CWnd* pControl, UINT nEdge) const {
    const std::vector<Entry>* set = CurrentSet();
    if (!set || nEdge == 0)
        return nullptr;
    // A null pControl matches rules without a reference, so it finds the first control placed
    // against the dialog towards that edge.
    for (const Entry& entry : *set)
        if (entry.rule.pReference == pControl && IsNeighbourEntry(entry, nEdge))
            return entry.rule.pControl;
    return nullptr;
}

std::vector<CWnd*> CWOXLayoutManager::GetNeighbourChain(CWnd* pFirst, UINT nEdge) const {
    std::vector<CWnd*> chain;
    const std::vector<Entry>* set = CurrentSet();
    if (!pFirst)
        return chain;
    chain.push_back(pFirst);
    if (!set || nEdge == 0)
        return chain;
    // The rules that place a neighbour, in rule order: reference and control side by side.
    std::vector<std::pair<CWnd*, CWnd*>> links;
    links.reserve(set->size());
    for (const Entry& entry : *set)
        if (IsNeighbourEntry(entry, nEdge))
            links.emplace_back(entry.rule.pReference, entry.rule.pControl);
    // Each turn either adds a control not yet in the chain or returns, so the loop ends. Links A
    // to B, B to C and C to A, started at A, give A, B, C. Only the first link of a control is
    // followed, as in GetNeighbour; if it leads back into the chain, later links of that control
    // are not tried.
    for (CWnd* cur = pFirst;;) {
        const auto link = std::find_if(links.begin(), links.end(), [cur](const auto& l) { return l.first == cur; });
        if (link == links.end() || std::find(chain.begin(), chain.end(), link->second) != chain.end())
            return chain;
        cur = link->second;
        chain.push_back(cur);
    }
}

// Indexes count rules, not raw positions, so the one found can go straight to WriteRule or
// RemoveRule, and a search goes on from it plus 1. The returned pointer leads into the set's
// storage and may go stale once rules are added or removed.
const WOXLayoutRule* CWOXLayoutManager::FindRule(CWnd* pControl, CWnd* pReference, int& nIndex) const {
    const std::vector<Entry>* set = CurrentSet();
    if (!set)
        return nullptr;
    int index = 0;
    for (const Entry& entry : *set) {
        if (entry.bCompanion)
            continue;
        if (index >= nIndex && entry.rule.pControl == pControl && entry.rule.pReference == pReference) {
            nIndex = index;
            return &entry.rule;
        }
        ++index;
    }
    return nullptr;
}

BOOL CWOXLayoutManager::ReadRule(int nSet, int nRule, WOXLayoutRule& rule) const {
    const std::vector<Entry>* set = GetRawRules(nSet);
    const int raw = set ? RawIndex(*set, nRule) : -1;
    if (raw < 0)
        return FALSE;
    rule = (*set)[static_cast<size_t>(raw)].rule;
    return TRUE;
}

BOOL CWOXLayoutManager::WriteRule(int nRule, const WOXLayoutRule& rule) {
    std::vector<Entry>* set = CurrentSet();
    const int raw = set ? RawIndex(*set, nRule) : -1;
    if (raw < 0 || !rule.pControl || !HasValidCodes(rule))
        return FALSE;
    const size_t at = static_cast<size_t>(raw);
    // The old rule is the key of its count, so it is taken off before the entry is overwritten.
    // There is no duplicate check here: a rewritten rule may equal another one, whose count then
    // rises to 2.
    CountRule(static_cast<size_t>(m_nCurrentSet), (*set)[at].rule, -1);
    CountRule(static_cast<size_t>(m_nCurrentSet), rule, 1);
    (*set)[at].rule = rule;
    // Looks at the stored entry and not at m_bCompanionMode, which may have changed since the rule
    // was added.
    if (at + 1 < set->size() && (*set)[at + 1].bCompanion)
        (*set)[at + 1].rule = MakeCompanion(rule);
    return TRUE;
}

BOOL CWOXLayoutManager::RemoveRule(int nRule) {
    std::vector<Entry>* set = CurrentSet();
    const int raw = set ? RawIndex(*set, nRule) : -1;
    if (raw < 0)
        return FALSE;
    CountRule(static_cast<size_t>(m_nCurrentSet), (*set)[static_cast<size_t>(raw)].rule, -1);
    // Rule and companion go in one erase. A companion left behind could be taken for that of the
    // rule before it, if that one has none.
    auto first = set->begin() + raw;
    auto last = first + 1;
    if (last != set->end() && last->bCompanion)
        ++last;
    set->erase(first, last);
    return TRUE;
}

BOOL CWOXLayoutManager::ExchangeControls(CWnd* pFirst, CWnd* pSecond) {
    std::vector<Entry>* set = CurrentSet();
    if (!set || !pFirst || !pSecond)
        return FALSE;
    bool firstPlaced = false, secondPlaced = false;
    for (const Entry& entry : *set) {
        if (entry.bCompanion)
            continue;
        firstPlaced = firstPlaced || entry.rule.pControl == pFirst;
        secondPlaced = secondPlaced || entry.rule.pControl == pSecond;
    }
    if (!firstPlaced || !secondPlaced)
        return FALSE;
    // Tests each slot once, so a pointer just changed from pFirst to pSecond is not changed back,
    // as two replacement passes over the list would do.
    auto swap = [&](CWnd*& slot) {
        if (slot == pFirst)
            slot = pSecond;
        else if (slot == pSecond)
            slot = pFirst;
    };
    RuleCounts& counts = m_RuleCounts[static_cast<size_t>(m_nCurrentSet)];
    // The hash covers both pointers, so a swap changes the keys themselves; the counts are rebuilt
    // from the changed entries instead of being adjusted.
    counts.clear();
    for (Entry& entry : *set) {
        swap(entry.rule.pControl);
        swap(entry.rule.pReference);
        if (!entry.bCompanion)
            ++counts[entry.rule];
    }
    return TRUE;
}

std::string CWOXLayoutManager::GetRuleText(int nRule, const ControlNamer& nameOf) const {
    WOXLayoutRule rule;
    if (!nameOf || !ReadRule(m_nCurrentSet, nRule, rule))
        return std::string();
    // A rule whose controls cannot be named so that they read back is not written.
    const std::string control = nameOf(rule.pControl);
    const std::string reference = rule.pReference ? nameOf(rule.pReference) : std::string();
    if (control.empty() || (rule.pReference && reference.empty()) || control.find(',') != std::string::npos ||
        reference.find(',') != std::string::npos)
        return std::string();
    std::string text = control + "," + reference;
    // The order has to match ParseLayoutRuleText: two names, five codes, four values, eleven
    // fields in all. A rule without a reference shows two commas in a row after the control name.
    for (const DWORD code : {rule.nLeftEdge, rule.nTopEdge, rule.nRightEdge, rule.nBottomEdge, rule.dwFlags})
        text += "," + FormatLayoutCode(code);
    for (const LONG value :
         {rule.rcValues.left, rule.rcValues.top, rule.rcValues.right, rule.rcValues.bottom})
        text += "," + std::to_string(value);
    return text;
}
