// The sub-window locations of the main screen's explorer: "cl::" followed by comma-separated
// items, each a dialog name ("IDC_DIALOG_...") with an optional inner location in parentheses,
// or "LAYOUTSET=n", the layout set of the explorer's main window the pages want.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace explorerv3 {

// The items of a text cut at every separator (empty items kept; an empty text gives one).
std::vector<std::string> SplitItems(const std::string& text, char separator);

// -1 unless the location begins with "cl::" and has "LAYOUTSET" with a "=" after it; else the
// decimal number after that "=" (leading digits; none give 0).
int ParseLayoutSet(const std::string& location);
// The dialog names of a "cl::" location (each item up to its first "("), in name order; empty
// items and the layout set are left out; empty for other locations.
std::set<std::string> ParseSubWindowNames(const std::string& location);
// The inner location of a "cl::" location: the text between its first "(" and its last ")"
// after it; empty when it has none.
std::string SubWindowInnerLocation(const std::string& location);

} // namespace explorerv3
