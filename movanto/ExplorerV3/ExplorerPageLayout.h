// The stored placement rules of an explorer page window ("align000" ... of a tab state): which of
// them may be applied again.
#pragma once

#include "WOXLayoutManagerText.h"

#include <string>

namespace explorerv3 {

// True when the stored rule text can be used: at most 255 characters, no field over 127, the
// first seven fields present and resolving, the edge codes within (0, 1, 2), (0, 4, 8), (0, 1, 2),
// (0, 4, 8) and the mode 0 or with bit 7 or bit 8 set. The parsed rule goes to out.
bool ParseStoredLayoutRule(const std::string& text, WOXLayoutRuleText* out);

} // namespace explorerv3
