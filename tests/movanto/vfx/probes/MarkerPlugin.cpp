// A plug-in module for the host's tests. Loading it writes the file MOVANTO_VFX_MARKER names (so a
// test sees whether recognising a file ran its code); its entry answers VFX_PROBE_ANSWER to every
// render.
#include "VfxPluginAbi.h"

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void WriteMarker() {
    if (const char* path = std::getenv("MOVANTO_VFX_MARKER"))
        if (FILE* f = std::fopen(path, "w"))
            std::fclose(f);
}

int g_prepared = 0;

} // namespace

extern "C" __attribute__((visibility("default"))) int16_t xEffect(int16_t selector,
                                                                  VfxEffectRecord** record) {
    if (!record || !VfxRecordUsable(*record))
        return 1;
    if (selector == VFX_SELECT_PREPARE)
        ++g_prepared;
    return selector == VFX_SELECT_RENDER ? int16_t(VFX_PROBE_ANSWER) : int16_t(0);
}

extern "C" __attribute__((visibility("default"))) int ProbePrepareCount() {
    return g_prepared;
}
