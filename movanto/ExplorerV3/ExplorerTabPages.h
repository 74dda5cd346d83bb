// Which page buttons live on which tab of the main screen's explorer, and the tool bar each tab's
// configuration holds them in: where a page button is found, and which page a tab starts with.
#pragma once

#include <string>
#include <vector>

namespace explorerv3 {

// The page buttons of a view (1391 to 1394; none for 1395 and other ids), in table order.
const std::vector<std::string>& TabPageButtons(int viewId);
// The view whose list holds the button (ascending view order, first list); -1 for none or null.
int FindViewOfPageButton(const char* buttonName);
// The first page button of a view; null when the view has none.
const char* GetDefaultPageButton(int viewId);
// The configuration's tool bar of a view ("IDC_TOOLBAR_IMPORT" ...); empty for other ids.
std::string ToolBarNameOfView(int viewId);
// The inverse ("IDC_TOOLBAR_IMPORT_1ST_TAB" also gives 1391); -1 for null or another name.
int ViewOfToolBarName(const char* name);

} // namespace explorerv3
