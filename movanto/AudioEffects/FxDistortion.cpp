/*
 * Distorts 16-bit or float blocks in place with a curve that is steep up to a knee and bends above
 * it, then scales by the volume. UpdateParameter copies the range-held parameters into members,
 * and the calculation reads only those copies. CZezaDistortion runs the same shaping first and
 * then sweeps a resonator over the result when its cut-off is below 1. The preset classes differ
 * from it only in the values they register.
 */
#include "AudioEffects/FxDistortion.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "RuViCore/SampleConvert.h"

#include <cmath>
#include <new>

namespace {

// Id 1 is the threshold in CDistortionEff but the cut-off in CZezaDistortion, so the second knob
// drives a different parameter in each. Volume has no knob.
constexpr int32_t kKnobIds[2] = {0, 1};

// The waveshaper's constants for one buffer.
struct Shape {
    float gainBelow; // A
    float threshold; // T, 16-bit units
    // The input magnitude at which the steep slope reaches the threshold.
    float knee;      // K = T / A
    float w1, w2;
    float span; // 32768 - K
};

// Distortion 5 with a threshold of -20 dB gives a slope of 10, T = 3276.8, K = 327.68, weights
// 0.95 and 0.05, and a span of 32440.32.
Shape MakeShape(float distortion, float thresholdDb) {
    Shape s;
    s.gainBelow = std::pow(10.0f, 0.2f * distortion);
    s.threshold = std::pow(10.0f, thresholdDb * 0.05f) * 32768.0f;
    s.knee = s.threshold / s.gainBelow;
    s.w1 = (100.0f - distortion) * 0.01f;
    s.w2 = distortion * 0.01f;
    s.span = 32768.0f - s.knee;
    return s;
}

inline float ShapeMagnitude(const Shape& s, float a) {
    if (a < s.knee)
        return a * s.gainBelow;
    const float d = a - s.knee;
    // A threshold above full scale leaves no room for the bend: only the slope remains.
    const float r = s.span > 0 ? d / s.span : 0.0f;
    // At the knee, r and d are 0 and the root is 0.1, so the result is exactly T, which the
    // straight part also reaches there: the curve has no step. The 0.01 also keeps the root's
    // slope finite at that point. With distortion 5 and -20 dB, an input of 32768 gives about
    // 35575, so callers must expect results above full scale.
    return (std::sqrt(r + 0.01f) - 0.1f) * s.w2 * 32700.0f + d * s.w1 + s.threshold;
}

void Shape16(int16_t* p, int32_t n, const Shape& s, float gain) {
    for (int32_t i = 0; i < n; ++i) {
        const float x = p[i];
        float y = ShapeMagnitude(s, std::fabs(x)) * gain;
        // The magnitude is never negative, so one upper limit is enough; the sign returns
        // afterwards and the lowest output is -32767. The cast drops the fraction, where the
        // volume-only path rounds.
        if (y > 32767.0f)
            y = 32767.0f;
        p[i] = static_cast<int16_t>(x > 0 ? y : -y);
    }
}

void ShapeFloat(float* p, int32_t n, const Shape& s, float gain) {
    for (int32_t i = 0; i < n; ++i) {
        const float x = fx::FloatIn16BitUnits(p[i]);
        const float y = ShapeMagnitude(s, std::fabs(x)) * gain;
        // No clipping here: float results may go beyond 1.0 in either direction.
        p[i] = (x > 0 ? y : -y) * (1.0f / 32768.0f);
    }
}

} // namespace

// ---- CDistortionEff ---------------------------------------------------------------------------

CDistortionEff::CDistortionEff(bool withParameters)
    : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    // A derived class passes false because it gives id 1 another meaning and registers its own
    // set.
    if (withParameters) {
        AddParameter(0, "distortion", 0, 100, 0, 0);
        AddParameter(1, "threshold", -100, 10, -20, 0);
        AddParameter(2, "volume", -12.5f, 12.5f, 0, 0);
    }
    Reset();
}

const char* CDistortionEff::GetName() {
    return GetEffectTypeName(GetTypeId(), false);
}

// Boosts double every 6 dB, but cuts count threefold: +6 gives 2, while -2 already gives 0.5. Zero
// gives exactly 1, which the comparisons with 1.0f depend on.
float CDistortionEff::OutputGain(float volumeDb) {
    return std::exp2((volumeDb < 0 ? 3.0f * volumeDb : volumeDb) / 6.0f);
}

// The id is ignored and all the copies are refreshed, so it does not matter which parameter
// changed.
int32_t CDistortionEff::UpdateParameter(int32_t) {
    m_distortion = fx::ParameterInRange(this, 0);
    m_thresholdDb = fx::ParameterInRange(this, 1);
    m_volumeDb = fx::ParameterInRange(this, 2);
    m_gain = OutputGain(m_volumeDb);
    return 1;
}

int32_t* CDistortionEff::NewDisplayHandle(int32_t index, float value) {
    return m_knobs.NewHandle(this, displayValue, kKnobIds, index, value);
}

float CDistortionEff::GetDisplayValue(int32_t index) {
    return fx::DisplayKnobs::Value(this, kKnobIds, index);
}

// The answers come from the parameters, not from the values UpdateParameter keeps: the base asks
// before it lets a change through to UpdateParameter, so a change away from the neutral settings
// reaches the effect. "distortion" and "volume" have the same ids in both forms.
bool CDistortionEff::IsSwitchedOn() {
    if (playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF))
        return false;
    // The threshold is left out because the curve is applied only when distortion is above 0.
    return !(fx::ParameterInRange(this, 0) <= 0 && OutputGain(fx::ParameterInRange(this, 2)) == 1.0f);
}

int32_t CDistortionEff::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) {
    if (!buffer || bytes < 4)
        return AE_ERR_NULL;
    int32_t type = 1, channels = 2;
    GetProperty(3, &type);
    GetProperty(2, &channels);
    if (channels < 1)
        channels = 1;
    const bool isFloat = type == 2;
    // Only whole frames are handled: 10 bytes of 16-bit stereo are 5 samples, hence 2 frames and n
    // = 4, and the last sample stays as it was.
    const int32_t frames = (isFloat ? bytes / 4 : bytes / 2) / channels;
    const int32_t n = frames * channels;
    if (m_distortion > 0) {
        const Shape s = MakeShape(m_distortion, m_thresholdDb);
        if (isFloat)
            ShapeFloat(static_cast<float*>(buffer), n, s, m_gain);
        else
            Shape16(static_cast<int16_t*>(buffer), n, s, m_gain);
    } else if (m_gain != 1.0f) {
        if (isFloat) {
            auto* p = static_cast<float*>(buffer);
            for (int32_t i = 0; i < n; ++i)
                p[i] = fx::FloatIn16BitUnits(p[i]) * m_gain * (1.0f / 32768.0f);
        } else {
            auto* p = static_cast<int16_t*>(buffer);
            for (int32_t i = 0; i < n; ++i)
                p[i] = fx::RoundClip16(p[i] * m_gain);
        }
    }
    return 0;
}

// ---- CZezaDistortion --------------------------------------------------------------------------

CZezaDistortion::CZezaDistortion(bool withParameters) : CDistortionEff(false) {
    if (withParameters)
        RegisterEasyParameters(0, 1, 0, -20);
    Reset();
}

// The arguments follow the ids 0 to 3. Distortion ends at 10 here, not 100, which holds the slope
// to at most 100.
void CZezaDistortion::RegisterEasyParameters(float distortion, float cutOff, float volume, float threshold) {
    AddParameter(0, "distortion", 0, 10, distortion, 0);
    AddParameter(1, "cut off", 0, 1, cutOff, 0);
    AddParameter(2, "volume", -12.5f, 12.5f, volume, 0);
    AddParameter(3, "threshold", -100, 10, threshold, 0);
}

// Replaces the base version completely, since that one would read the cut-off at id 1 as the
// threshold.
int32_t CZezaDistortion::UpdateParameter(int32_t) {
    m_distortion = fx::ParameterInRange(this, 0);
    m_cutOff = fx::ParameterInRange(this, 1);
    m_volumeDb = fx::ParameterInRange(this, 2);
    m_thresholdDb = fx::ParameterInRange(this, 3);
    m_gain = OutputGain(m_volumeDb);
    return 1;
}

bool CZezaDistortion::IsSwitchedOn() {
    // This test has to be repeated: the base's false for a bypassed effect would otherwise be
    // overruled by a cut-off below 1.
    if (playMode & (PLAYMODE_BYPASSED | PLAYMODE_OFF))
        return false;
    return CDistortionEff::IsSwitchedOn() || fx::ParameterInRange(this, 1) < 1;
}

// Clears what the resonator kept from earlier audio and starts the sweep at the present cut-off,
// so playback does not open with a glide from an old setting.
int32_t CZezaDistortion::UserLocalPlayStart() {
    ResonatorClear(&m_resonator);
    m_previousCutOff = m_cutOff;
    return 0;
}

int32_t CZezaDistortion::UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet* set) {
    if (!buffer || bytes <= 3)
        return AE_ERR_NULL;
    const int32_t r = CDistortionEff::UserSynchronCalc(buffer, bytes, set);
    if (r == 0 && m_cutOff < 1) {
        int32_t rate = 44100, type = 1;
        GetProperty(1, &rate);
        GetProperty(3, &type);
        if (rate <= 0)
            rate = 44100;
        // The block runs from the last cut-off to the new one in units of 1/16384, so a change
        // from 1 to 0.5 sweeps from 16384 to 8192 instead of jumping.
        const auto start = static_cast<int32_t>(m_previousCutOff * 16384);
        const auto end = static_cast<int32_t>(m_cutOff * 16384);
        if (type == 2) {
            // Filtered in 16-bit form in place: the float block is narrowed into its own first half.
            const int32_t samples = bytes / 4;
            auto* wide = static_cast<float*>(buffer);
            auto* narrow = static_cast<int16_t*>(buffer);
            ConvertFloatTo16(narrow, wide, samples);
            ResonatorSweep(&m_resonator, narrow, samples, start, end, 8, rate);
            // Widening must start at the last sample: float i covers the 16-bit samples 2i and
            // 2i+1, which have to be read before they are overwritten. The detour also limits the
            // float block to 16-bit resolution and range.
            ConvertInt16ToFloatBackwards(wide, narrow, samples);
        } else {
            ResonatorSweep(&m_resonator, static_cast<int16_t*>(buffer), bytes / 2, start, end, 8, rate);
        }
    }
    // Stored even when the filter was skipped, so a later sweep starts from the cut-off of the
    // block just before it.
    m_previousCutOff = m_cutOff;
    return r;
}

// ---- the preset classes -----------------------------------------------------------------------

CDistortionNone::CDistortionNone() : CZezaDistortion(false) {
    // These values are neutral: no distortion, unit gain and an open cut-off, so IsSwitchedOn
    // stays false until a parameter changes.
    RegisterEasyParameters(0, 1, 0, -20);
}
CDistortionSoft::CDistortionSoft() : CZezaDistortion(false) {
    RegisterEasyParameters(2.5f, 1, 0, -20);
}
CDistortionMedium::CDistortionMedium() : CZezaDistortion(false) {
    RegisterEasyParameters(5, 1, 0, -20);
}
CDistortionHard::CDistortionHard() : CZezaDistortion(false) {
    // The volume of -2.3 is a gain of about 0.45, which offsets the slope of 100 that distortion
    // 10 brings.
    RegisterEasyParameters(10, 1, -2.3f, -6);
}
CDistortionWarm::CDistortionWarm() : CZezaDistortion(false) {
    // At -80 dB the knee falls near 0.52, so any 16-bit sample other than 0 already lies on the
    // bent part of the curve.
    RegisterEasyParameters(4, 1, 0, -80);
}
CDistortionSweep::CDistortionSweep() : CZezaDistortion(false) {
    // The only preset with a cut-off below 1, and so the only one that runs the resonator without
    // a parameter change.
    RegisterEasyParameters(2.5f, 0.5f, 0, -20);
}

namespace {
// The settings record is dropped: these classes start from their own registered values.
template <typename T> IAudioEffect* Build(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) T();
}
IAudioEffect* BuildPlain(int32_t, const TAudioEffectSettings*) {
    return new (std::nothrow) CDistortionEff(true);
}
} // namespace

// Types 60 and 62 both build CDistortionNone; 61 is the plain form with the 0 to 100 distortion
// range and no cut-off.
void RegisterDistortionEffectClasses() {
    RegisterAudioEffectClassIfAbsent(60, Build<CDistortionNone>);
    RegisterAudioEffectClassIfAbsent(61, BuildPlain);
    RegisterAudioEffectClassIfAbsent(62, Build<CDistortionNone>);
    RegisterAudioEffectClassIfAbsent(63, Build<CDistortionSoft>);
    RegisterAudioEffectClassIfAbsent(64, Build<CDistortionMedium>);
    RegisterAudioEffectClassIfAbsent(65, Build<CDistortionHard>);
    RegisterAudioEffectClassIfAbsent(66, Build<CDistortionWarm>);
    RegisterAudioEffectClassIfAbsent(67, Build<CDistortionSweep>);
}
