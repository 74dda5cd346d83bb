// A module the platform test loads with LoadLibraryA: it reaches the host's objects only through
// the platform, so what it sees is what any loaded component of the program sees.
#include <objbase.h>
#include <windows.h>

#define PROBE_API extern "C" __attribute__((visibility("default")))

PROBE_API DWORD ProbeLastError() {
    return GetLastError();
}

PROBE_API void ProbeFail(DWORD code) {
    SetLastError(code);
}

// Reads the first bytes of a file the host opened.
PROBE_API DWORD ProbeRead(HANDLE file, char* buffer, DWORD size) {
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) ? read : 0xFFFFFFFFu;
}

PROBE_API BOOL ProbeSignal(HANDLE event) {
    return SetEvent(event);
}

// An event for the host to wait on and close.
PROBE_API HANDLE ProbeCreateEvent() {
    return CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

PROBE_API LONG ProbeQueryDword(HKEY key, const char* name, DWORD* value) {
    DWORD type = 0, size = sizeof(*value);
    LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    return r == ERROR_SUCCESS && type != REG_DWORD ? ERROR_INVALID_DATA : r;
}

PROBE_API LONG ProbeSetDword(const char* subKey, const char* name, DWORD value) {
    HKEY key = nullptr;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return r;
}

// The class object the host registered, found without initialising COM here: the thread's
// apartment is the host's.
PROBE_API HRESULT ProbeClassObject(REFCLSID clsid, IUnknown** object) {
    return CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                            reinterpret_cast<void**>(object));
}
