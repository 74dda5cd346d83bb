// A disc-maker component with only the two entries the binding needs: every other call the
// program makes finds no export.
#include "discwright.h"

#define DW_API extern "C" __attribute__((visibility("default")))

DW_API int32_t InitDMDLL(const TDiscMakerInit* init) {
    return init && init->cbSize == sizeof(TDiscMakerInit) ? 0 : 3;
}

DW_API uint32_t GetDllVersionNr() {
    return DISCWRIGHT_MIN_VERSION;
}
