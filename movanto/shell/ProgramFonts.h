// The program's user-interface font.
#pragma once

// The face name of the user-interface font; "Arial" when the maker's font is not installed.
const char* GetProgramFontName(int flags = 0);
// The LOGFONT quality: CLEARTYPE_QUALITY (5).
int GetFontQuality();
