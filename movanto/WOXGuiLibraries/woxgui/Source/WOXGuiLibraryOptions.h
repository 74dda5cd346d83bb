// Start-up options of the GUI library that its readers need.
#pragma once

#include <windows.h>

// The character set that fonts read from skins with character set 0 take (DEFAULT_CHARSET until the
// library is started with another).
BYTE GetWoxGuiLibraryCharset();
void SetWoxGuiLibraryCharset(BYTE charset);
