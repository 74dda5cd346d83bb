/*
 * Turns the rules of a layout set into numbered text entries and back. Saving asks the layout
 * manager for the text of each rule and stores it under a key built from the rule's index.
 * Restoring clears the set in use, then checks the stored texts one by one and adds those that
 * pass, so a damaged entry costs one rule and not the whole layout.
 */
#include "ExplorerV3/ExplorerPageLayout.h"

#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerSubWindows.h"

#include <algorithm>

namespace explorerv3 {

namespace {

constexpr size_t kRuleTextLimit = 255;
constexpr size_t kFieldLimit = 127;

bool OneOf(UINT v, UINT a, UINT b, UINT c) {
    return v == a || v == b || v == c;
}

} // namespace

bool ParseStoredLayoutRule(const std::string& text, WOXLayoutRuleText* out) {
    // The embedded null is ruled out here because the parser gets a C string, which would end at
    // the null and hide the rest of the text.
    if (text.size() > kRuleTextLimit || text.find('\0') != std::string::npos)
        return false;
    for (const std::string& field : SplitItems(text, ','))
        if (field.size() > kFieldLimit)
            return false;
    WOXLayoutRuleText rule;
    if (!ParseLayoutRuleText(text.c_str(), rule))
        return false;
    if (!OneOf(rule.nLeftEdge, 0, 1, 2) || !OneOf(rule.nTopEdge, 0, 4, 8) || !OneOf(rule.nRightEdge, 0, 1, 2) ||
        !OneOf(rule.nBottomEdge, 0, 4, 8))
        return false;
    if (rule.dwFlags != 0 && !(rule.dwFlags & 0x80) && !(rule.dwFlags & 0x100))
        return false;
    if (out)
        *out = rule;
    return true;
}

std::string PageLayoutKey(const std::string& key, int index) {
    return key + ZeroFilled(index, 3);
}

void SavePageLayout(const CWOXLayoutManager& layout, const CWOXLayoutManager::ControlNamer& nameOf,
                    const std::string& key, std::map<std::string, std::string>* map) {
    if (!map)
        return;
    // The key keeps the rule's own index, so a rule without text leaves a gap: if rule 1 has none,
    // the map gets 000 and 002.
    for (int i = 0; i < layout.GetRuleCount(); ++i)
        if (std::string text = layout.GetRuleText(i, nameOf); !text.empty())
            (*map)[PageLayoutKey(key, i)] = std::move(text);
}

int RestorePageLayout(CWOXLayoutManager* layout, const WOXControlFinder& find,
                      const std::map<std::string, std::string>& map) {
    if (!layout || map.empty())
        return 0;
    // A negative current set counts as set 0. If that set does not exist yet there is nothing to
    // clear, and the rules are added under its number.
    const int set = std::max(0, layout->GetCurrentLayoutSet());
    if (set < layout->GetLayoutSetCount()) {
        layout->SelectLayoutSet(set);
        layout->ClearRules();
    }
    int added = 0;
    for (const auto& [key, text] : map) {
        WOXLayoutRuleText rule;
        if (ParseStoredLayoutRule(text, &rule) && AddParsedLayoutRule(*layout, set, rule, find))
            ++added;
    }
    if (layout->GetCurrentLayoutSet() < 0)
        layout->SelectLayoutSet(set);
    return added;
}

} // namespace explorerv3
