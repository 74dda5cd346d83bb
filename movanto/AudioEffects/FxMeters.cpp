/*
 * Measures blocks without changing them: peaks, and in CAnalyzer also a spectrum, are merged into
 * stored levels by the rule in UpdateMeterLevel, and GetParameterValueById turns those into dB.
 * The two meters fall differently: CObjectVolume loses level when it is read, CAnalyzer when new
 * blocks or windows come in. CObjectVolume guards its levels with meterLock, while CAnalyzer keeps
 * atomics and takes the shared transform lock in AnalyseWindows. Local start and stop both clear
 * the levels.
 */
#include "AudioEffects/FxMeters.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "RuViCore/CoreMemory.h"
#include "imaging/RealFft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A real transform of n samples yields n / 2 + 1 complex values, so 2048 samples come back as 1025
// pairs, or 2050 floats, in the same memory.
constexpr int32_t kWindowFloats = CAnalyzer::kWindow + 2;
constexpr int32_t kWindowBytes = kWindowFloats * int32_t(sizeof(float));
constexpr TMemoryType kEffectBuffers = 32;

// Upper band limits in Hz. They must rise, because AnalyseWindows passes through them once,
// alongside the bins.
constexpr int32_t kBandEdge[CAnalyzer::kBands] = {115, 240, 455, 700, 900, 2000, 4500, 9000, 14000, 20000};
constexpr double kBandWeight[CAnalyzer::kBands] = {0.25, 0.8, 1.2, 1.6, 1.9, 2.2, 3.0, 6.0, 10.0, 18.0};

// The added 1 keeps the logarithm finite at 0 and makes 32767 exactly 0 dB; 8191 gives 20 *
// log10(8192 / 32768), about -12 dB.
double LevelDb(int32_t v, double floor) {
    return std::max(floor, 20.0 * std::log10((double(v) + 1.0) / 32768.0));
}

// Load and store are separate steps, so this relies on one thread at a time updating a level; a
// reader on another thread sees either the old or the new value.
void UpdateAtomicLevel(std::atomic<int32_t>& stored, double measured, int32_t divisor, bool cap) {
    int32_t v = stored.load(std::memory_order_relaxed);
    UpdateMeterLevel(&v, measured, divisor, cap);
    stored.store(v, std::memory_order_relaxed);
}

} // namespace

void UpdateMeterLevel(int32_t* stored, double measured, int32_t divisor, bool cap) {
    if (!stored || divisor == 0)
        return;
    // The decay is an integer division: a stored 1003 with divisor 4 falls to 250, and a measured
    // 300 then wins. NaN and infinity count as 0.
    double v = std::max(double(*stored / divisor), std::isfinite(measured) ? measured : 0.0);
    // Without cap a level may pass 32768; the clamp below keeps the conversion to int32_t defined
    // for very large measurements.
    if (cap)
        v = std::min(v, 32768.0);
    *stored = int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// ---- object volume -----------------------------------------------------------------------------

CObjectVolume::CObjectVolume() : CAudioEffect(0, 3, nullptr) {
    InitializeCriticalSection(&meterLock);
    Reset();
    SetPlayMode(PLAYMODE_OFF, true);
}

CObjectVolume::~CObjectVolume() {
    DeleteCriticalSection(&meterLock);
}

const char* CObjectVolume::GetName() {
    return GetEffectTypeName(191, false);
}

void CObjectVolume::Reset() {
    EnterCriticalSection(&meterLock);
    level[0] = level[1] = 0;
    SetStateFlags(EFFECT_WAS_RESETED);
    ClearStateFlags(EFFECT_MODIFIED);
    LeaveCriticalSection(&meterLock);
}

const char* CObjectVolume::GetParameterNameById(int32_t id) {
    return id == 0 ? "left volume" : id == 1 ? "right volume" : nullptr;
}

int32_t CObjectVolume::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    if ((id != 0 && id != 1) || !minimum || !maximum || !def)
        return 0;
    *minimum = -70.0f;
    *maximum = 0.0f;
    *def = -70.0f;
    return 1;
}

// Returns the level from before the fall, so with silence between two reads 8191 shows about -12
// dB, then 2047 about -24 dB. The lock makes read and fall one step; otherwise a peak stored
// between them would be overwritten.
float CObjectVolume::GetParameterValueById(int32_t id) {
    if (id != 0 && id != 1)
        return -70.0f;
    EnterCriticalSection(&meterLock);
    const int32_t v = level[id];
    level[id] = v >> 2;
    LeaveCriticalSection(&meterLock);
    return float(LevelDb(v, -70.0));
}

int32_t CObjectVolume::UserLocalPlayStart() {
    Reset();
    return 0;
}

int32_t CObjectVolume::UserLocalPlayStop() {
    Reset();
    return 0;
}

int32_t CObjectVolume::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return AE_ERR_FORMAT;
    int32_t format = 0, channels = 2;
    GetProperty(3, &format);
    GetProperty(2, &channels);
    // A mono block shows its one channel on both meters.
    const int32_t stride = channels == 1 ? 1 : 2;
    double measured[2] = {0, 0};
    if (format == 1) {
        const int16_t* p = static_cast<const int16_t*>(buffer);
        const int32_t samples = stride == 2 ? (bytes / 4) * 2 : bytes / 2;
        int32_t m[2] = {0, 0};
        for (int32_t i = 0; i < samples; ++i) {
            int32_t& slot = m[stride == 2 ? (i & 1) : 0];
            slot = std::max(slot, std::abs(int32_t(p[i])));
        }
        measured[0] = m[0];
        measured[1] = stride == 2 ? m[1] : m[0];
    } else if (format == 2) {
        const float* p = static_cast<const float*>(buffer);
        const int32_t samples = stride == 2 ? (bytes / 8) * 2 : bytes / 4;
        float m[2] = {0, 0};
        for (int32_t i = 0; i < samples; ++i) {
            float& slot = m[stride == 2 ? (i & 1) : 0];
            const float a = std::fabs(p[i]);
            if (a > slot) // NaN never wins
                slot = a;
        }
        measured[0] = std::nearbyint(double(m[0]) * 32768.0);
        measured[1] = std::nearbyint(double(stride == 2 ? m[1] : m[0]) * 32768.0);
    }
    // While the display reads the levels, this block's measurement is left out.
    if (TryEnterCriticalSection(&meterLock)) {
        // With a divisor of 1 a block can only raise the level; falling is left to the reads. A
        // format other than 1 or 2 measures 0 and so changes nothing.
        UpdateMeterLevel(&level[0], measured[0], 1, true);
        UpdateMeterLevel(&level[1], measured[1], 1, true);
        LeaveCriticalSection(&meterLock);
    }
    return 0;
}

// ---- analyzer ----------------------------------------------------------------------------------

CAnalyzer::CAnalyzer() : CAudioEffect(0, 3, nullptr) {
    for (float*& w : window)
        w = static_cast<float*>(CoreAlloc(kWindowBytes, kEffectBuffers));
    Reset();
    SetPlayMode(PLAYMODE_OFF, true);
}

CAnalyzer::~CAnalyzer() {
    for (float*& w : window) {
        CoreFree(w, kWindowBytes, kEffectBuffers);
        w = nullptr;
    }
}

const char* CAnalyzer::GetName() {
    return GetEffectTypeName(190, false);
}

void CAnalyzer::Reset() {
    for (int c = 0; c < 2; ++c) {
        peak[c].store(0);
        for (auto& b : bands[c])
            b.store(0);
    }
    SetStateFlags(EFFECT_WAS_RESETED);
    ClearStateFlags(EFFECT_MODIFIED);
}

const char* CAnalyzer::GetParameterNameById(int32_t) {
    return "";
}

int32_t CAnalyzer::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    if (id < 0 || id > 21)
        return 0;
    const float low = id <= 1 ? -82.0f : -42.0f;
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = 6.0f;
    if (def)
        *def = low;
    return 1;
}

int32_t CAnalyzer::PeakLevel(int32_t channel) const {
    return channel == 0 || channel == 1 ? peak[channel].load() : 0;
}

int32_t CAnalyzer::BandLevel(int32_t channel, int32_t band) const {
    if ((channel != 0 && channel != 1) || band < 0 || band >= kBands)
        return 0;
    return bands[channel][band].load();
}

// Reading leaves the levels as they are, unlike in CObjectVolume. An id out of range gives the
// band floor of -42 dB.
float CAnalyzer::GetParameterValueById(int32_t id) {
    if (id == 0 || id == 1)
        return float(LevelDb(PeakLevel(id), -82.0));
    if (id >= 2 && id <= 11)
        return float(LevelDb(BandLevel(0, id - 2), -42.0));
    if (id >= 12 && id <= 21)
        return float(LevelDb(BandLevel(1, id - 12), -42.0));
    return float(LevelDb(0, -42.0));
}

int32_t CAnalyzer::UserLocalPlayStart() {
    // One transform of the largest window here makes the transform's working memory, which the
    // blocks then use without asking for any.
    std::vector<float> silent(kWindowFloats, 0.0f);
    RealFftInPlace(silent.data(), kWindow);
    Reset();
    return 0;
}

int32_t CAnalyzer::UserLocalPlayStop() {
    Reset();
    return 0;
}

// Transforms both windows in place and reduces their bins to the bands. The samples are
// overwritten, so the caller starts filling at 0 again. n may not exceed kWindow, which sizes the
// windows and the magnitude array.
void CAnalyzer::AnalyseWindows(int32_t n) {
    float magnitude[2][kWindow / 2 + 1];
    {
        // The transform's lock is shared by the process: while another thread transforms, this
        // window goes unanalysed and the bands keep their levels.
        std::unique_lock<std::recursive_mutex> guard(FftLock(), std::try_to_lock);
        if (!guard.owns_lock())
            return;
        RealFftInPlace(window[1], n);
        RealFftInPlace(window[0], n);
    }
    for (int c = 0; c < 2; ++c)
        for (int32_t k = 0; k <= n / 2; ++k)
            magnitude[c][k] = float(std::hypot(double(window[c][2 * k]), double(window[c][2 * k + 1])) / n);
    int32_t fs = 44100;
    GetProperty(1, &fs);
    if (fs <= 0)
        fs = 44100;
    double mL = 0, mR = 0;
    int32_t band = 0;
    // Bin 0, the constant part, is left out. A band ends at the bin whose successor lies above its
    // limit: at 44100 Hz and n = 2048, bin 5 closes the first band, since bin 6 lies at 129 Hz and
    // the limit is 115. Limits beyond half the sample rate are not reached, so at 22050 Hz the
    // last two bands keep their levels.
    for (int32_t i = 1; i <= n / 2 && band < kBands; ++i) {
        mL = std::max(mL, double(magnitude[0][i]));
        mR = std::max(mR, double(magnitude[1][i]));
        const int64_t next = int64_t(i + 1) * fs / n;
        if (next > kBandEdge[band]) {
            // A maximum of 1000 in the first band gives 1000 * 0.25 * 8 = 2000. The old level is
            // quartered once per analysed window, not per block.
            UpdateAtomicLevel(bands[0][band], std::trunc(std::min(32767.0, mL * kBandWeight[band] * 8.0)), 4,
                              false);
            UpdateAtomicLevel(bands[1][band], std::trunc(std::min(32767.0, mR * kBandWeight[band] * 8.0)), 4,
                              false);
            mL = mR = 0;
            ++band;
        }
    }
}

int32_t CAnalyzer::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer)
        return AE_ERR_FORMAT;
    if (bytes < 4)
        return AE_ERR_FORMAT;
    int32_t channels = 2, format = 0;
    GetProperty(2, &channels);
    GetProperty(3, &format);
    if (channels != 1)
        channels = 2;
    // 1. the peaks
    double measured[2] = {0, 0};
    if (format == 1) {
        const int16_t* p = static_cast<const int16_t*>(buffer);
        const int32_t samples = bytes / 2 / channels * channels;
        int32_t m[2] = {0, 0};
        for (int32_t i = 0; i < samples; ++i) {
            int32_t& slot = m[channels == 2 ? (i & 1) : 0];
            slot = std::max(slot, std::abs(int32_t(p[i])));
        }
        measured[0] = m[0];
        measured[1] = channels == 2 ? m[1] : 0;
    } else if (format == 2) {
        const float* p = static_cast<const float*>(buffer);
        const int32_t samples = bytes / 4 / channels * channels;
        float m[2] = {0, 0};
        for (int32_t i = 0; i < samples; ++i) {
            float& slot = m[channels == 2 ? (i & 1) : 0];
            const float a = std::fabs(p[i]);
            if (a > slot)
                slot = a;
        }
        // A peak within 0.001 of full scale is stored as 32763. Others scale by 32767 without a
        // cap: 2.0 becomes 65534, shown as about 6 dB, the top of the parameter range.
        for (int c = 0; c < channels; ++c)
            measured[c] = (m[c] > 0.999f && m[c] < 1.001f) ? 32763.0 : std::trunc(double(m[c]) * 32767.0);
    }
    UpdateAtomicLevel(peak[0], measured[0], 4, false);
    UpdateAtomicLevel(peak[1], measured[1], 4, false);
    // 2. the window size
    int32_t order = 11;
    // Smaller blocks get smaller windows: 1500 bytes give order 10 and n = 1024, while from 2048
    // bytes on n stays 2048. Below 512 bytes only the peaks are measured.
    if (bytes < 2048)
        order = int32_t(std::floor(std::log2(double(bytes))));
    const int32_t n = 1 << order;
    if (n < 512 || !window[0] || !window[1])
        return 0;
    // A shorter block can shrink n below the position already reached, for example 1500 with n now
    // 1024; filling then starts over.
    if (fillPosition >= n)
        fillPosition = 0;
    // 3, 4. the frames into the windows (the block is taken as stereo); the count is 32 bits wide,
    // so blocks of any length run to their end
    const bool isFloat = format == 2;
    const int32_t frames = isFloat ? bytes / 8 : bytes / 4;
    // A window can span several blocks, and a long block can complete several windows: 1024 bytes
    // of 16-bit stereo are 256 frames, so four such blocks fill n = 1024.
    for (int32_t f = 0; f < frames; ++f) {
        double left, right;
        if (isFloat) {
            const float* p = static_cast<const float*>(buffer) + 2 * int64_t(f);
            left = double(p[0]) * 32768.0;
            right = double(p[1]) * 32768.0;
        } else {
            const int16_t* p = static_cast<const int16_t*>(buffer) + 2 * int64_t(f);
            left = p[0];
            right = p[1];
        }
        // A single NaN or infinity would spread over the bins of the whole transform, so it enters
        // as silence.
        window[0][fillPosition] = std::isfinite(left) ? float(left) : 0.0f;
        window[1][fillPosition] = std::isfinite(right) ? float(right) : 0.0f;
        if (++fillPosition >= n) {
            AnalyseWindows(n);
            fillPosition = 0;
        }
    }
    return 0;
}

namespace {

IAudioEffect* BuildObjectVolume(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CObjectVolume();
}
IAudioEffect* BuildAnalyzer(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CAnalyzer();
}

} // namespace

// The ids have to match what each class answers from GetTypeId.
void RegisterMeterClasses() {
    RegisterAudioEffectClassIfAbsent(190, BuildAnalyzer);
    RegisterAudioEffectClassIfAbsent(191, BuildObjectVolume);
}
