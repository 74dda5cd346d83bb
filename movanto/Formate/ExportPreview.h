// The external preview of an exported file: the companion media program when one is installed,
// else the desktop's opener.
#pragma once

#include <windows.h>

// E_INVALIDARG for a null file; 0 when a program was started.
HRESULT ExternalPreviewEx(const char* file, bool skipPlayer, bool allowShell);
inline HRESULT ExternalPreview(const char* file) {
    return ExternalPreviewEx(file, false, true);
}
// The companion program found for the preview ("" when none), as the next preview uses it.
const char* ExternalPreviewProgram();
// Builds the program again at the next preview (the installation or the settings changed).
void ResetExternalPreviewProgram();
