// Internal to the composition kernel units: the tables of the processor-specific forms.
#pragma once

#include "imaging/CompositionKernels.h"

namespace imagekernels {

// The SSE2 and AVX2 tables, whatever the processor (the public getters check it).
const TCompositionKernelTable& Sse2CompositionTable();
const TCompositionKernelTable& Avx2CompositionTable();

} // namespace imagekernels
