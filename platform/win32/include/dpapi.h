// Sealing secrets for the current user (CryptProtectData): libsodium's secretbox under a key kept
// in "keyring" of the user's configuration folder, made on first use with mode 0600. A keyring
// that group or others may read or write is refused (ERROR_ACCESS_DENIED), so is a blob that was
// altered or sealed under another key (ERROR_INVALID_DATA). Output blobs come from LocalAlloc and
// are freed with LocalFree.
#pragma once

#include <windows.h>

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} DATA_BLOB, CRYPT_INTEGER_BLOB;

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
    DWORD cbSize;
    DWORD dwPromptFlags;
    HWND hwndApp;
    LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u

// The optional entropy is bound into the seal: unsealing needs the same bytes. The description
// is not kept (null on unsealing).
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);

namespace win32 {
// The keyring file: $MOVANTO_KEYRING when set (tests), else <ConfigFolder>/keyring.
std::string KeyringPath();
} // namespace win32
