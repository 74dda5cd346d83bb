// The two entry points of a DSP library. DSP_DLL_NAME says which library this build is; the
// program's own table says which types belong to it.
#include "DspEffects.h"

#include "AudioEffects/DspLibraries.h"

#include <cstring>
#include <exception>

#define DSPDLL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The host interface the library is built for; a host of another major number is refused.
constexpr int32_t kLibraryMajor = 8;
constexpr int32_t kLibraryMinor = 1;
} // namespace

DSPDLL_EXPORT IAudioEffect* DspDllMain(int32_t type, TAudioEffectSettings* settings, int32_t* major,
                                       int32_t* minor, uint32_t flags, int32_t* error) {
    (void)flags;
    int32_t unused = 0;
    if (!error)
        error = &unused;
    const bool hostMatches = !major || *major == kLibraryMajor;
    if (major)
        *major = kLibraryMajor;
    if (minor)
        *minor = kLibraryMinor;
    if (!hostMatches) {
        *error = DSPDLL_ERROR_WRONG_HOST;
        return nullptr;
    }
    if (std::strcmp(GetDspLibraryName(type), DSP_DLL_NAME) != 0) {
        *error = DSPDLL_ERROR_NOT_MINE;
        return nullptr;
    }
    try {
        return CreateDspLibraryTypeEffect(type, settings, error);
    } catch (const std::exception&) {
        *error = DSPDLL_ERROR_NOT_CREATED;
    } catch (...) {
        *error = DSPDLL_ERROR_NOT_CREATED;
    }
    return nullptr;
}

// The libraries take no part in the host's message loop: nothing is filtered.
DSPDLL_EXPORT int32_t FilterDspDllMsg(void* message) {
    (void)message;
    return 0;
}
