// CDIB: the device-independent picture of the older windows (the transport strip), a thin layer
// over the skin picture's loaders. Failures raise the class library's exceptions where the
// callers expect them (LoadOrThrow); the plain loaders answer false.
#pragma once

#include "WOXDIB.h"

class CDIB : public CWOX_DIB {
public:
    CDIB() = default;
    // The JPEG loader of the picture.
    bool LoadJPEG(const char* path) { return path && LoadJPG(path); }
    bool HasBits() const { return !IsEmpty(); }
};

// Loads a BMP, PNG or JPEG file by its extension into the picture; FALSE when it cannot be read.
BOOL LoadDIBFromFile(const char* path, CDIB* out, DWORD flags);
// Loads a picture for a window that must not go on without it: a ".jpg" file through the JPEG
// loader, any other through LoadDIBFromFile. A file that cannot be read raises the resource
// exception; a picture too large to allocate the memory exception.
void LoadDIBOrThrow(const char* path, CDIB* out);
