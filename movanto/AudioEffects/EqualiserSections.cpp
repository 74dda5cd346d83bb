#include "AudioEffects/EqualiserSections.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "imaging/RealFft.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int32_t kMeasureLength = 512;
constexpr int32_t kMeasureBytes = 2080; // 512 samples and the two extra words of the transform
constexpr TMemoryType kEffectBuffers = 32;

std::atomic<const EqualiserDesignServices*> g_designServices{nullptr};

// The services are missing only in a program put together without the DSP services: said once.
const EqualiserDesignServices* DesignServices() {
    const EqualiserDesignServices* s = g_designServices.load(std::memory_order_acquire);
    if (!s) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            GlobalLogPrintfOwnLevel("Equaliser designs are not available: no DSP services registered");
    }
    return s;
}

} // namespace

void SetEqualiserDesignServices(const EqualiserDesignServices* services) {
    g_designServices.store(services, std::memory_order_release);
}

int32_t DesignEqualiserBands(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                             int32_t sampleRate) {
    const EqualiserDesignServices* s = DesignServices();
    return s && s->designBands ? s->designBands(bands, sections, count, sampleRate) : -1;
}

int32_t DesignEqualiserResponse(const EqualiserResponse* response, int32_t flag, int32_t sampleRate,
                                int32_t reserved, EqualiserCurve* curve) {
    const EqualiserDesignServices* s = DesignServices();
    return s && s->designResponse ? s->designResponse(response, flag, sampleRate, reserved, curve) : -1;
}

PeakingCoefficients PeakingCoefficientsFor(double f0, double bandwidth, double gainDb, int32_t fs) {
    const double rate = EqualiserSampleRate(fs);
    const double gain = std::pow(10.0, gainDb * 0.05);
    return {-std::cos(6.28318 * f0 / rate), std::exp(-6.28318 * bandwidth / rate), 1.0 / (gain + 1.0)};
}

bool MeasurePeakingNormalisation(const PeakingCoefficients& c, double f0, int32_t fs, double* g0,
                                 float* memory) {
    float* input = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    float* output = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    if (!input || !output) {
        if (input)
            CoreFree(input, kMeasureBytes, kEffectBuffers);
        if (output)
            CoreFree(output, kMeasureBytes, kEffectBuffers);
        return false;
    }
    std::fill(input, input + kMeasureLength, 0.0f);
    input[0] = 10000.0f;
    const double k1k2 = c.k1 * (1.0 + c.k2), k2 = c.k2, d = c.d;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int32_t i = 0; i < kMeasureLength; ++i) {
        const double x = input[i];
        const double w = x; // measured with g0 = 1
        const double a = k2 * w + x2 + k1k2 * x1 - k1k2 * y1 - k2 * y2;
        x2 = x1;
        x1 = w;
        y2 = y1;
        y1 = std::fabs(a) < 0.001 ? 0.0 : a;
        output[i] = float((x - a) * (1.0 - d) + d * (x + a));
    }
    RealFftInPlace(output, kMeasureLength);
    const int bin = EqualiserSampleRate(fs) * 0.125 > f0 ? 255 : 0;
    const double reference =
        std::hypot(double(output[2 * bin]), double(output[2 * bin + 1])) / kMeasureLength;
    CoreFree(input, kMeasureBytes, kEffectBuffers);
    CoreFree(output, kMeasureBytes, kEffectBuffers);
    const double gain = 10000.0 / reference / kMeasureLength;
    if (!(reference > 0.0) || !std::isfinite(gain))
        return false;
    if (g0)
        *g0 = gain;
    if (memory) {
        memory[0] = float(x1);
        memory[1] = float(x2);
        memory[2] = float(y1);
        memory[3] = float(y2);
    }
    return true;
}

void ClearSectionMemory(FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        std::fill(sections[i].fc_Words + 6, sections[i].fc_Words + 14, 0.0f);
}

int32_t SectionRecordsInvalid(const FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        for (int k = 0; k < 6; ++k)
            if (!std::isfinite(sections[i].fc_Words[k]))
                return 1;
    return 0;
}
