// The list box page of skindemo.
#pragma once

#include <string>

// Shows the page in the display mode given until it is closed or, with exitAfter >= 0, for that
// many milliseconds (capturing it to capturePath first when given). 0 on success.
int RunListboxPage(int mode, const std::string& capturePath, int exitAfter);
