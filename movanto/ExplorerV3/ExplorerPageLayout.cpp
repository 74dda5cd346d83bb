#include "ExplorerV3/ExplorerPageLayout.h"

#include "ExplorerV3/ExplorerSubWindows.h"

namespace explorerv3 {

namespace {

constexpr size_t kRuleTextLimit = 255;
constexpr size_t kFieldLimit = 127;

bool OneOf(UINT v, UINT a, UINT b, UINT c) {
    return v == a || v == b || v == c;
}

} // namespace

bool ParseStoredLayoutRule(const std::string& text, WOXLayoutRuleText* out) {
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

} // namespace explorerv3
