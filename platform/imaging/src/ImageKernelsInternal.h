// Internal to the kernel units: the tables of the processor-specific forms.
#pragma once

#include "imaging/ImageKernels.h"

namespace imagekernels {

// The SSE2 and AVX2 tables, whatever the processor (the public getters check it).
const TImageKernelTable& Sse2Table();
const TImageKernelTable& Avx2Table();

} // namespace imagekernels
