// The stored placement rules of the explorer's tab states come from the settings file: any text
// is either refused or gives a rule within the ranges the page windows accept.
#include "ExplorerV3/ExplorerPageLayout.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WOXLayoutRuleText rule;
    if (!explorerv3::ParseStoredLayoutRule(text, &rule))
        return 0;
    if (text.size() > 255 || rule.control.empty() || rule.nLeftEdge > 2 || rule.nRightEdge > 2 ||
        (rule.nTopEdge != 0 && rule.nTopEdge != 4 && rule.nTopEdge != 8) ||
        (rule.nBottomEdge != 0 && rule.nBottomEdge != 4 && rule.nBottomEdge != 8) ||
        (rule.dwFlags != 0 && !(rule.dwFlags & 0x180)))
        std::abort();
    return 0;
}
