/*
 * Computes and normalises the peaking section, clears and checks section records, and passes
 * design requests on to a registered table of functions. The normalisation runs an impulse through
 * the section, reads one bin of its spectrum and keeps the result in a small cache per thread. The
 * table has to be registered before a design is asked for; until then the design calls answer -1.
 */
#include "AudioEffects/EqualiserSections.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "imaging/RealFft.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kMeasureLength = 512;
constexpr int32_t kMeasureBytes = 2080; // 512 samples and the two extra words of the transform
constexpr TMemoryType kEffectBuffers = 32;

// Holds the caller's pointer, not a copy, so the table must stay alive while it is registered. The
// release store and acquire load make its contents visible to a thread that sees the pointer.
std::atomic<const EqualiserDesignServices*> g_designServices{nullptr};

// The services are missing only in a program put together without the DSP services: said once.
const EqualiserDesignServices* DesignServices() {
    const EqualiserDesignServices* s = g_designServices.load(std::memory_order_acquire);
    if (!s) {
        // The exchange lets a single caller see false, so threads arriving together still log one
        // line.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            GlobalLogPrintfOwnLevel("Equaliser designs are not available: no DSP services registered");
    }
    return s;
}

// The measurement is a function of its arguments alone, and a project's equalisers are built with
// the same few settings again and again (every default chain, every load): each thread keeps its
// last results.
struct Measured {
    // k1, k2, d and f0, in that order; with fs they are everything the measurement depends on.
    double key[4];
    int32_t fs;
    double g0;
    float memory[4];
};
struct MeasuredCache {
    std::array<Measured, 8> entries;
    int32_t used = 0, next = 0;
    // Compares the keys bit by bit, with no tolerance: a setting that differs in its last bit is
    // measured anew. The pointer holds until the next Add on this thread.
    const Measured* Find(const double (&key)[4], int32_t fs) const {
        for (int32_t i = 0; i < used; ++i)
            if (entries[i].fs == fs && std::memcmp(entries[i].key, key, sizeof key) == 0)
                return &entries[i];
        return nullptr;
    }
    // Fills the entries in a ring, so the ninth result replaces the first. It does not look for
    // duplicates; the caller adds after Find has failed.
    void Add(const Measured& m) {
        entries[next] = m;
        next = (next + 1) % static_cast<int32_t>(entries.size());
        used = std::min(used + 1, static_cast<int32_t>(entries.size()));
    }
};
thread_local MeasuredCache t_measured;

} // namespace

void SetEqualiserDesignServices(const EqualiserDesignServices* services) {
    NoteServiceSeam("SetEqualiserDesignServices", services != nullptr);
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

// At 0 dB the gain is 1 and d is 0.5; at 20 dB the gain is 10 and d is 1/11. The results depend on
// the short value of 2 pi, and the measurement cache compares them exactly.
PeakingCoefficients PeakingCoefficientsFor(double f0, double bandwidth, double gainDb, int32_t fs) {
    const double rate = EqualiserSampleRate(fs);
    const double gain = std::pow(10.0, gainDb * 0.05);
    return {-std::cos(6.28318 * f0 / rate), std::exp(-6.28318 * bandwidth / rate), 1.0 / (gain + 1.0)};
}

bool MeasurePeakingNormalisation(const PeakingCoefficients& c, double f0, int32_t fs, double* g0,
                                 float* memory) {
    // The buffers are taken before the cache is asked, so a shortage of memory answers false even
    // for settings measured earlier.
    float* input = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    float* output = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    if (!input || !output) {
        if (input)
            CoreFree(input, kMeasureBytes, kEffectBuffers);
        if (output)
            CoreFree(output, kMeasureBytes, kEffectBuffers);
        return false;
    }
    const double key[4] = {c.k1, c.k2, c.d, f0};
    if (const Measured* m = t_measured.Find(key, fs)) {
        CoreFree(input, kMeasureBytes, kEffectBuffers);
        CoreFree(output, kMeasureBytes, kEffectBuffers);
        if (g0)
            *g0 = m->g0;
        if (memory)
            std::copy(m->memory, m->memory + 4, memory);
        return true;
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
        // Just the fed-back value is cut to zero; the output line uses a itself. Against the
        // impulse of 10000 the threshold is one part in ten million.
        y1 = std::fabs(a) < 0.001 ? 0.0 : a;
        // With d = 0.5 the all-pass part cancels and the output equals the input, as a gain of 0
        // dB needs.
        output[i] = float((x - a) * (1.0 - d) + d * (x + a));
    }
    RealFftInPlace(output, kMeasureLength);
    // At 44100 the limit is 5512.5 Hz: a band at 1000 Hz is measured at bin 255, one at 8000 Hz at
    // bin 0. Bin 255 occupies words 510 and 511.
    const int bin = EqualiserSampleRate(fs) * 0.125 > f0 ? 255 : 0;
    const double reference =
        std::hypot(double(output[2 * bin]), double(output[2 * bin + 1])) / kMeasureLength;
    CoreFree(input, kMeasureBytes, kEffectBuffers);
    CoreFree(output, kMeasureBytes, kEffectBuffers);
    // The two divisions by the length cancel: a bin magnitude of 20000 gives a reference of
    // 39.0625 and a gain of 0.5.
    const double gain = 10000.0 / reference / kMeasureLength;
    // A zero or NaN reference ends here, before the cache or the caller's values are written.
    if (!(reference > 0.0) || !std::isfinite(gain))
        return false;
    Measured m{{key[0], key[1], key[2], key[3]}, fs, gain, {float(x1), float(x2), float(y1), float(y2)}};
    t_measured.Add(m);
    if (g0)
        *g0 = gain;
    if (memory)
        std::copy(m.memory, m.memory + 4, memory);
    return true;
}

void ClearSectionMemory(FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        std::fill(sections[i].fc_Words + eqword::X1, sections[i].fc_Words + eqword::StateEnd, 0.0f);
}

// Checks the coefficient words alone; FilterStateInvalid covers the memory words.
int32_t SectionRecordsInvalid(const FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        for (int k = 0; k < eqword::CoefficientCount; ++k)
            if (!std::isfinite(sections[i].fc_Words[k]))
                return 1;
    return 0;
}
