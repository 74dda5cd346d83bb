// A self-registering module for the registration checks: its entries answer S_OK, and each call
// is counted in the file named by the environment's CAPTURE_REGMODULE_LOG ("r" or "u" a line).
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#define REGMODULE_API extern "C" __attribute__((visibility("default")))

namespace {
void Note(const char* what) {
    if (const char* log = std::getenv("CAPTURE_REGMODULE_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", what);
            std::fclose(f);
        }
    }
}
} // namespace

REGMODULE_API HRESULT DllRegisterServer() {
    Note("r");
    return S_OK;
}

REGMODULE_API HRESULT DllUnregisterServer() {
    Note("u");
    return S_OK;
}
