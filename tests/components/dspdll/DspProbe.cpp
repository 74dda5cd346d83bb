// A DSP library that misbehaves as told by DSP_PROBE_KIND: 1 no "DspDllMain", 2 an entry point
// that writes its own interface numbers and gives null, 3 an entry point that throws.
#include <cstdint>
#include <stdexcept>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

#if DSP_PROBE_KIND != 1
PROBE_EXPORT void* DspDllMain(int32_t, void*, int32_t* major, int32_t* minor, uint32_t, int32_t* error) {
#if DSP_PROBE_KIND == 3
    (void)major, (void)minor, (void)error;
    throw std::runtime_error("probe effect refuses to be made");
#else
    *major = 3;
    *minor = 7;
    *error = 5;
    return nullptr;
#endif
}
#endif

PROBE_EXPORT int32_t FilterDspDllMsg(void*) {
    return 0;
}
