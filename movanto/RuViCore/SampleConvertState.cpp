// The audio engine's conversion settings and the choice of the kernel table.
#include "RuViCore/SampleConvert.h"
#include "RuViCore/SampleConvertKernels.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_SampleWord{SAMPLE_WORD_INT16};
std::atomic<int32_t> g_DitherMode{DITHER_MODE_OFF};
std::atomic<const float*> g_DitherTable{nullptr};

} // namespace

namespace sampleconvert {

const TKernelTable& ActiveKernels() {
#if defined(__x86_64__) || defined(__i386__)
    static const TKernelTable* active = Avx512Kernels() ? Avx512Kernels()
                                        : Avx2Kernels() ? Avx2Kernels()
                                                        : &Sse2Kernels();
#else
    static const TKernelTable* active = &ScalarKernels();
#endif
    return *active;
}

// The dither table for a conversion, or null when the samples are converted without dither.
const float* CurrentDitherTable() {
    if (g_DitherMode.load(std::memory_order_relaxed) == DITHER_MODE_OFF)
        return nullptr;
    return g_DitherTable.load(std::memory_order_acquire);
}

} // namespace sampleconvert

extern "C" {

void SetSampleConvertSampleWord(int32_t sampleWord) {
    g_SampleWord.store(sampleWord, std::memory_order_relaxed);
}

int32_t GetSampleConvertSampleWord() {
    return g_SampleWord.load(std::memory_order_relaxed);
}

void SetSampleConvertDither(int32_t mode, const float* table) {
    g_DitherTable.store(table, std::memory_order_release);
    g_DitherMode.store(mode, std::memory_order_relaxed);
}

int32_t GetSampleConvertDitherMode() {
    return g_DitherMode.load(std::memory_order_relaxed);
}

} // extern "C"
