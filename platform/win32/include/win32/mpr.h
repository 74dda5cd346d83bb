// Network names of local paths (mpr): the share a network mount comes from.
#pragma once

#include "win32/types.h"

#define UNIVERSAL_NAME_INFO_LEVEL 0x00000001u
#define REMOTE_NAME_INFO_LEVEL 0x00000002u
#ifndef ERROR_NOT_CONNECTED
#define ERROR_NOT_CONNECTED 2250L
#endif
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_BAD_DEVICE
#define ERROR_BAD_DEVICE 1200L
#endif

struct UNIVERSAL_NAME_INFOA {
    LPSTR lpUniversalName;
};
using LPUNIVERSAL_NAME_INFOA = UNIVERSAL_NAME_INFOA*;

// For a path on a network mount, its "//server/share/..." name: a cifs or smb3 source
// "//server/share" and an nfs source "server:/export" (as "//server/export") followed by the
// path below the mount point. Level UNIVERSAL_NAME_INFO_LEVEL only; the buffer receives the
// record and the text after it. NO_ERROR; ERROR_MORE_DATA (with *size the bytes needed);
// ERROR_NOT_CONNECTED for a path on no network mount; ERROR_BAD_DEVICE for a malformed source;
// ERROR_INVALID_PARAMETER, ERROR_INVALID_LEVEL otherwise.
DWORD WNetGetUniversalNameA(LPCSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD size);
#define WNetGetUniversalName WNetGetUniversalNameA
