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

// A control of the main window that frames a sub-window ("IDC_DIALOG_...").
bool IsSubWindowName(const std::string& name);
// What a dialog name gets: its kind of page (none for names the explorer does not know), the
// dialog template its window is made from (0: none) and whether it sits in a scroll view.
enum class SubWindowPageKind { kNone, kEffectPage, kTitleHost, kFadeHost, kPrevNextRow };
struct SubWindowKind {
    SubWindowPageKind page = SubWindowPageKind::kNone;
    int templateId = 0;
    bool scrolled = false; // a scroll view is made only where a page exists
};
SubWindowKind SubWindowKindOf(const std::string& dialogName);
bool IsScrolledSubPage(const std::string& dialogName);

} // namespace explorerv3
