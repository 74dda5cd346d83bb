#include "LegacyDIB.h"

#include <afx.h>

#include <cstring>
#include <strings.h>

BOOL LoadDIBFromFile(const char* path, CDIB* out, DWORD /*flags*/) {
    if (!path || !out || !*path)
        return FALSE;
    return out->LoadFile(path) ? TRUE : FALSE;
}

void LoadDIBOrThrow(const char* path, CDIB* out) {
    if (!out)
        AfxThrowMemoryException();
    const size_t n = path ? std::strlen(path) : 0;
    const bool jpeg = n >= 4 && strcasecmp(path + n - 4, ".jpg") == 0;
    const bool ok = jpeg ? out->LoadJPEG(path) : LoadDIBFromFile(path, out, 0) != FALSE;
    if (!ok)
        AfxThrowResourceException();
}
