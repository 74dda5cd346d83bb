/*
 * Raises quiet audio and holds loud audio near unity gain, in place. UpdateParameter turns the six
 * parameters into per-channel curve values and mode flags under m_lock; UserSynchronCalc reads the
 * flags to choose between the full gain curve, a plain output gain and bare peak measuring. The
 * curve runs under the same lock, which the audio thread takes without waiting, and its ramp is
 * kept in m_channel from buffer to buffer. Processed buffers can raise the four meters, while a
 * read through GetParameterValueById lowers the meter it reads and switches metering on.
 */
#include "AudioEffects/FxDynamics.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "core/SystemInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The values are the parameter ids and also the column order of kPresets. Ids 6 to 9 belong to the
// meters, so a seventh parameter cannot simply be appended.
enum : int32_t { P_RATIO, P_THRESHOLD, P_ATTACK, P_RELEASE, P_VOLUME, P_GATE };

struct MeterRange {
    float minimum, maximum, def;
};
constexpr MeterRange kMeters[4] = {{-90, 0, -90}, {-90, 0, -90}, {0, 15, 0}, {0, 15, 0}};
constexpr uint32_t kPeakLimit = 32767, kCompressionLimit = 163835; // 5 x 32767

constexpr float kPresets[7][6] = {
    {1, -6, 20, 100, 0, -100},    {1.5f, -6, 20, 500, -1.5f, -100}, {2, -6, 50, 500, -2, -100},
    {3, -6, 50, 500, -3, -100},   {1.2f, -6, 10, 50, -1, -100},     {1.5f, -6, 10, 50, -1.2f, -100},
    {2, -6, 10, 50, -1.5f, -100},
};
constexpr const char* kPresetNames[7] = {"None",
                                         "Leveler Voice Soft",
                                         "Leveler Voice Normal",
                                         "Leveler Voice Hard",
                                         "__Leveler Music Soft",
                                         "Leveler Music Normal",
                                         "Leveler Music Hard"};

constexpr int32_t kKnobIds[2] = {P_RATIO, P_THRESHOLD};

// Shared by every compressor: while a display polls the meters it stays below the limit.
std::atomic<int32_t> g_meterPolls{0};

inline float Read(int16_t v) {
    return v;
}
inline float Read(float v) {
    return fx::FloatIn16BitUnits(v);
}
inline void Write(int16_t& s, float v) {
    s = fx::RoundClip16(v);
}
inline void Write(float& s, float v) {
    s = v * (1.0f / 32768.0f);
}
// The magnitude of what was written, in 16-bit units.
inline float Written(int16_t s) {
    return std::fabs(static_cast<float>(s));
}
inline float Written(float s) {
    return std::fabs(s * 32768.0f);
}

// A measured level in 16-bit units as a meter value (float overs held to the peak meter's top).
inline uint32_t PeakValue(float v) {
    return static_cast<uint32_t>(std::min(v, static_cast<float>(kPeakLimit)));
}

// A meter only climbs here; it falls when it is read or when play starts or stops. A short peak
// therefore survives later quiet blocks until a display has read it.
void RaiseMeter(std::atomic<uint32_t>& meter, uint32_t value, uint32_t limit) {
    value = std::min(value, limit);
    if (value > meter.load(std::memory_order_relaxed))
        meter.store(value, std::memory_order_relaxed);
}

} // namespace

CCompressor::CCompressor() : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    InitializeCriticalSection(&m_lock);
    CreateParameters();
    for (int32_t i = 0; i < 7; ++i)
        AddPresetAllParameters(kPresetNames[i], kPresets[i], 6, 0);
    Reset();
}

CCompressor::~CCompressor() {
    DeleteCriticalSection(&m_lock);
}

void CCompressor::Enter() {
    EnterCriticalSectionCounted(&m_lock, "AudioEffect", __LINE__);
}
void CCompressor::Leave() {
    LeaveCriticalSectionCounted(&m_lock);
}

const char* CCompressor::GetName() {
    return GetEffectTypeName(GetTypeId(), false);
}

int32_t CCompressor::CreateParameters() {
    AddParameter(P_RATIO, "ratio", 1, 5, 1, 0);
    AddParameter(P_THRESHOLD, "threshold", -60, 0, -6, 0);
    AddParameter(P_ATTACK, "attack", 0.1f, 10000, 20, 0);
    AddParameter(P_RELEASE, "release", 0.1f, 10000, 100, 0);
    AddParameter(P_VOLUME, "volume", -12.5f, 12.5f, 0, 0);
    AddParameter(P_GATE, "gate level", -100, 0, -100, 0);
    return 0;
}

int32_t CCompressor::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    if (id < 6)
        return CAudioEffect::GetParameterRangeById(id, minimum, maximum, def);
    if (id > 9)
        return 0;
    const MeterRange& m = kMeters[id - 6];
    if (minimum)
        *minimum = m.minimum;
    if (maximum)
        *maximum = m.maximum;
    if (def)
        *def = m.def;
    return 1;
}

// Reading a meter has side effects: it sets the metering flag, which keeps a neutral compressor
// running, and lets the meter decay. Peaks drop to a quarter (about 12 dB) and compression values
// to half (about 6 dB) per read, so the speed of the fall depends on how often a display polls.
float CCompressor::GetParameterValueById(int32_t id) {
    if (id < 0 || id > 9)
        return -1.0f;
    if (id < 6)
        return CAudioEffect::GetParameterValueById(id);
    std::atomic<uint32_t>& meter = m_meter[id - 6];
    const uint32_t v = meter.load(std::memory_order_relaxed);
    meter.store(id < 8 ? v >> 2 : v >> 1, std::memory_order_relaxed);
    m_mode.fetch_or(MODE_METERING);
    // Adding 1 keeps the logarithm finite: an empty meter gives -90.3 dB, which is then lifted to
    // the meter's minimum.
    const float db = 20.0f * std::log10((static_cast<float>(v) + 1.0f) / 32768.0f);
    return std::max(db, kMeters[id - 6].minimum);
}

// Up to the knee the gain is the ratio; above it the output level is slope * level + offset, which
// meets the lower part at the knee and reaches 1 at full scale. With threshold -6 dB and ratio 2,
// t is 0.501, knee 0.251, slope 0.666 and offset 0.334: level 0.251 gets gain 2, level 1 gets gain
// 1.
void CCompressor::UpdateChannel(TCompressorChannel& c, float attack, float release, float ratio, float t,
                                float gateLevel, bool keepStep) {
    const float attackLength = attack * 44.1f, releaseLength = release * 44.1f;
    // Differences that truncate to 0 or 1 sample count as unchanged, so that a change of another
    // parameter keeps the running gain.
    const bool changed = std::abs(static_cast<int32_t>(c.attackLength - attackLength)) > 1 ||
                         std::abs(static_cast<int32_t>(c.releaseLength - releaseLength)) > 1;
    if (changed) {
        c.gain = 1.0f;
        c.gainStep = 0.0f;
    }
    if (!keepStep)
        c.gainStep = 0.0f;
    c.attackLength = attackLength;
    c.releaseLength = releaseLength;
    // The block is the shorter of the two times, because a step computed at a block's end holds
    // until the next one. With 20 ms and 500 ms the lengths are 882 and 22050, and a block is 882
    // samples.
    c.blockLength = c.samplesLeft = static_cast<int32_t>(std::min(attackLength, releaseLength));
    c.ratio = ratio;
    c.knee = t / ratio;
    // The 1.00001 keeps the divisor from zero when a threshold of 0 dB meets ratio 1 and the knee
    // is 1.
    c.slope = (1.0f - t) / (1.00001f - c.knee);
    c.offset = 1.0f - c.slope;
    c.gateLevel = std::pow(10.0f, gateLevel * 0.05f) * 32767.0f;
}

// The id is ignored and all values are derived anew, so UserReset can pass -1. The lock keeps
// ChannelPass from running on half-changed values.
int32_t CCompressor::UpdateParameter(int32_t) {
    Enter();
    const float ratio = fx::ParameterInRange(this, P_RATIO);
    const float attack = fx::ParameterInRange(this, P_ATTACK);
    const float release = fx::ParameterInRange(this, P_RELEASE);
    const float threshold = fx::ParameterInRange(this, P_THRESHOLD);
    const float gate = fx::ParameterInRange(this, P_GATE);
    const float volume = fx::ParameterInRange(this, P_VOLUME);
    uint32_t mode = m_mode.load() & MODE_METERING;
    if (volume != 0)
        mode |= MODE_GAIN_ONLY;
    // Compressing replaces gain-only, because ChannelPass applies the output gain itself.
    if (ratio > 1)
        mode = (mode | MODE_COMPRESSING) & ~MODE_GAIN_ONLY;
    // Only this bit may change under the audio thread (a meter read sets it).
    m_mode.store(mode | (m_mode.load() & MODE_METERING));
    const float t = std::pow(10.0f, threshold * 0.05f) * 32767.0f * (1.0f / 32767.0f);
    UpdateChannel(m_channel[0], attack, release, ratio, t, gate, true);
    UpdateChannel(m_channel[1], attack, release, ratio, t, gate, false);
    // -100 dB is the off position, not a very low gate.
    m_gateOn = gate > -100.0f;
    m_outputGain = std::pow(10.0f, volume * 0.05f);
    Leave();
    return 1;
}

// From the parameters rather than the values UpdateParameter keeps, so that a change away from
// the neutral settings reaches UpdateParameter (the base asks this before it passes one on).
bool CCompressor::IsSwitchedOn() {
    const float gain = std::pow(10.0f, fx::ParameterInRange(this, P_VOLUME) * 0.05f);
    if (fx::ParameterInRange(this, P_RATIO) <= 1 && gain == 1.0f && !(m_mode.load() & MODE_METERING))
        return false;
    return !(playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF));
}

int32_t CCompressor::UserLocalPlayStart() {
    // The start may come on the audio thread: the meters are cleared here, the channels by the
    // next block under the lock it holds.
    m_restart = true;
    for (auto& m : m_meter)
        m.store(0);
    return 0;
}

void CCompressor::RestartChannels() {
    for (TCompressorChannel& c : m_channel) {
        c.samplesLeft = c.blockLength;
        c.blockPeak = c.previousBlockPeak = 0.0f;
        c.gain = 1.0f;
        c.gainStep = 0.0f;
    }
}

int32_t CCompressor::UserLocalPlayStop() {
    for (auto& m : m_meter)
        m.store(0);
    return 0;
}

// The order matters: with the lengths zeroed first, UpdateParameter finds them changed and puts
// the gain back to 1. The other way round, the channels would be left without lengths or a curve.
void CCompressor::UserReset() {
    std::memset(static_cast<void*>(m_channel), 0, sizeof m_channel);
    UserLocalPlayStart();
    UpdateParameter(-1);
}

// Applies the gain sample by sample while collecting the loudest input of the current block; at
// the block's end that peak sets the slope for the next one, so the gain answers a block late.
// State is loaded from c and stored back, so a block may span several buffers.
template <typename S>
void CCompressor::ChannelPass(S* p, int32_t n, int32_t stride, TCompressorChannel& c, uint32_t* peakOut,
                              uint32_t* compressionOut) {
    const float outputGain = m_outputGain;
    const bool gateOn = m_gateOn;
    float peak = c.blockPeak, previous = c.previousBlockPeak, gain = c.gain, step = c.gainStep;
    int32_t left = c.samplesLeft;
    float passPeak = 0.0f;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        S& sample = p[static_cast<intptr_t>(i) * stride];
        const float x = Read(sample);
        const float a = std::fabs(x);
        if (a >= peak)
            peak = a;
        passPeak = std::max(passPeak, a);
        Write(sample, x * gain * outputGain);
        gain += step;
        sum += gain;
        if (--left > 0)
            continue;
        // End of a block: the next ramp heads for the gain that this block's peak asks for.
        left = c.blockLength > 0 ? c.blockLength : 1;
        const float level = peak * (1.0f / 32767.0f);
        // A silent block has level 0, which is not above the knee, so the division never meets a
        // zero level.
        float target = level > c.knee ? (c.slope * level + c.offset) / level : c.ratio;
        // A gated block only aims at 0 and gets there by the same ramp, so the sound fades instead
        // of being cut.
        if (gateOn && peak < c.gateLevel)
            target = 0.0f;
        if (std::fabs(gain) < fx::kTiny)
            gain = 0.0f;
        // A rising peak uses the attack length, a falling or equal one the release length. With a
        // block of 882 and a release of 22050, the gain covers 4 percent of the way before the
        // next target is computed.
        step = (target - gain) / (peak > previous ? c.attackLength : c.releaseLength);
        previous = peak;
        peak = 0.0f;
    }
    c.blockPeak = peak;
    c.previousBlockPeak = previous;
    c.gain = gain;
    c.gainStep = step;
    c.samplesLeft = left;
    *peakOut = PeakValue(passPeak);
    // The value is the ratio over the mean gain, times 32767: full boost gives 32767 (0 dB), and
    // at ratio 5 a mean gain of 1 gives 163835 (about 14 dB). A sum of zero, as behind a closed
    // gate, counts as the limit instead of being divided by.
    if (n <= 0)
        *compressionOut = 0;
    else if (sum <= 0.0)
        *compressionOut = kCompressionLimit;
    else
        *compressionOut =
            static_cast<uint32_t>(std::min<double>(c.ratio * 32767.0 / (sum / n), kCompressionLimit));
}

// Peaks are taken after the write, so they show the output with the volume applied, whereas
// ChannelPass measures its input.
template <typename S> void CCompressor::GainPairs(S* p, int32_t pairs, uint32_t* peaks) {
    const float g = m_outputGain;
    float peak[2] = {0, 0};
    for (int32_t i = 0; i < 2 * pairs; ++i) {
        Write(p[i], Read(p[i]) * g);
        peak[i & 1] = std::max(peak[i & 1], Written(p[i]));
    }
    peaks[0] = PeakValue(peak[0]);
    peaks[1] = PeakValue(peak[1]);
}

template <typename S> void CCompressor::PeakPairs(const S* p, int32_t pairs, uint32_t* peaks) {
    float peak[2] = {0, 0};
    for (int32_t i = 0; i < 2 * pairs; ++i)
        peak[i & 1] = std::max(peak[i & 1], std::fabs(Read(p[i])));
    peaks[0] = PeakValue(peak[0]);
    peaks[1] = PeakValue(peak[1]);
}

int32_t CCompressor::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return AE_ERR_FORMAT;
    if (m_mode.load() == 0)
        return AE_ERR_STATE;
    if (m_mode.load() & MODE_METERING) {
        // Each block played with metering on adds to the count; the sixth clears the flag on this
        // compressor and restarts the count. A later meter read sets the flag again.
        if (g_meterPolls.fetch_add(1) + 1 > 5) {
            g_meterPolls.store(0);
            m_mode.fetch_and(~static_cast<uint32_t>(MODE_METERING));
        }
    }
    int32_t type = 1;
    GetProperty(3, &type);
    const bool isFloat = type == 2;
    const uint32_t mode = m_mode.load();
    uint32_t peak[2] = {0, 0}, compression[2] = {0, 0};
    // The audio thread never waits: while the settings change on another thread, this block
    // passes unchanged and the next one carries on.
    if (IsSwitchedOn() && (mode & MODE_COMPRESSING)) {
        if (!EnterProcessingLock(&m_lock))
            return 0;
        struct Unlock {
            CRITICAL_SECTION* cs;
            ~Unlock() { LeaveCriticalSection(cs); }
        } unlock{&m_lock};
        if (m_restart.exchange(false))
            RestartChannels();
        int32_t channels = 2;
        GetProperty(2, &channels);
        channels = channels == 1 ? 1 : 2;
        const int32_t frames = bytes / (channels * (isFloat ? 4 : 2));
        if (isFloat) {
            auto* p = static_cast<float*>(buffer);
            ChannelPass(p, frames, channels, m_channel[0], &peak[0], &compression[0]);
            if (channels == 2)
                ChannelPass(p + 1, frames, 2, m_channel[1], &peak[1], &compression[1]);
        } else {
            auto* p = static_cast<int16_t*>(buffer);
            ChannelPass(p, frames, channels, m_channel[0], &peak[0], &compression[0]);
            if (channels == 2)
                ChannelPass(p + 1, frames, 2, m_channel[1], &peak[1], &compression[1]);
        }
    } else if (mode & MODE_GAIN_ONLY) {
        if (isFloat)
            GainPairs(static_cast<float*>(buffer), bytes / 8, peak);
        else
            GainPairs(static_cast<int16_t*>(buffer), bytes / 4, peak);
    } else if (mode & MODE_METERING) {
        // Also reached when a compressing effect is bypassed while metering, so the meters then
        // show the unprocessed input.
        if (isFloat)
            PeakPairs(static_cast<const float*>(buffer), bytes / 8, peak);
        else
            PeakPairs(static_cast<const int16_t*>(buffer), bytes / 4, peak);
    }
    RaiseMeter(m_meter[0], peak[0], kPeakLimit);
    RaiseMeter(m_meter[1], peak[1], kPeakLimit);
    RaiseMeter(m_meter[2], compression[0], kCompressionLimit);
    RaiseMeter(m_meter[3], compression[1], kCompressionLimit);
    return 0;
}

int32_t* CZezaCompressor::NewDisplayHandle(int32_t index, float value) {
    return m_knobs.NewHandle(this, displayValue, kKnobIds, index, value);
}

float CZezaCompressor::GetDisplayValue(int32_t index) {
    return fx::DisplayKnobs::Value(this, kKnobIds, index);
}

namespace {
IAudioEffect* BuildCompressor(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CCompressor();
}
IAudioEffect* BuildNone(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CCompressorNone();
}
} // namespace

void RegisterDynamicsEffectClasses() {
    RegisterAudioEffectClassIfAbsent(81, BuildCompressor);
    // The five types build one class, whose GetTypeId answers 84 for each of them.
    for (int32_t type = 84; type <= 88; ++type)
        RegisterAudioEffectClassIfAbsent(type, BuildNone);
}
