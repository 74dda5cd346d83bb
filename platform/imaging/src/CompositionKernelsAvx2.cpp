// The AVX2 forms of the composition kernels: the plain bodies widened to 256-bit vectors.
// Everything this unit includes from outside comes first, so that only its own code (internal
// linkage) is compiled for AVX2.
#include <windows.h>

#include <cstdint>

#include "CompositionKernelsInternal.h"

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC optimize("O3", "tree-vectorize")

#include "CompositionKernelBodies.h"

namespace {
COMPOSITION_KERNEL_TABLE(kAvx2Composition, "avx2")
} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

namespace imagekernels {
const TCompositionKernelTable& Avx2CompositionTable() {
    return kAvx2Composition;
}
} // namespace imagekernels
#else
namespace imagekernels {
const TCompositionKernelTable& Avx2CompositionTable() {
    return PlainCompositionKernels();
}
} // namespace imagekernels
#endif
