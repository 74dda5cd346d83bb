// Lookups in the installation's data files (web links, tutorial videos) by location code.
#pragma once

#include <afx.h>

#define REDIRECT_LOCATION_MODE1 0x30009u
#define REDIRECT_LOCATION_MODE2 0x3000Au
#define REDIRECT_LOCATION_OTHER 0x3000Bu
#define TUTORIAL_LOCATION 0x8000Bu

// The key's value in the installation's web-link data (mode 1, 2 or other picks the file), or
// the default. No network access.
CString& GetRedirectUrl(CString& out, const char* section, const char* key, const char* defaultValue,
                        int mode);
// True when "WEB"/"TutorialVideo_<n>" is not empty; copies it when path is given.
bool PlayTutorialVideo(int n, CString* path);
// True when the file of tutorial video n exists (as named, or below the program folder).
bool FindTutorialVideoFile(CString& path, int n);
