// The list box page of skindemo.
#pragma once

#include <string>
#include <vector>

// Shows the page in the display modes given, applied in turn, until it is closed or, with
// exitAfter >= 0, for that many milliseconds (capturing it to capturePath first when given).
// 0 on success.
int RunListboxPage(const std::vector<int>& modes, const std::string& capturePath, int exitAfter);
