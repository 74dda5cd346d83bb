// The SSE2 forms of the composition kernels: the plain bodies widened to 128-bit vectors.
#include <windows.h>

#include <cstdint>

#include "CompositionKernelsInternal.h"

#pragma GCC push_options
#if defined(__x86_64__)
#pragma GCC target("sse2")
#endif
#pragma GCC optimize("O3", "tree-vectorize")

#include "CompositionKernelBodies.h"

namespace {
COMPOSITION_KERNEL_TABLE(kSse2Composition, "sse2")
} // namespace

#pragma GCC pop_options

namespace imagekernels {
const TCompositionKernelTable& Sse2CompositionTable() {
    return kSse2Composition;
}
} // namespace imagekernels
