// The resample effects (see the header).
#include "AudioEffects/FxResample.h"

#include "RuViCore/CoreMemory.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr float kFactorMin = 0.00001f, kFactorMax = 10.0f;

int32_t FormatOf(CAudioEffect* e) {
    int32_t f = 1;
    if (e->GetProperty(3, &f) < 0 || f <= 0)
        f = 1;
    return f;
}

} // namespace

CResampleEff::CResampleEff(const TAudioEffectSettings* settings)
    : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_STEREO, settings) {
    typeId = 149;
    AddParameter(RESAMPLE_FACTOR, "resample factor", kFactorMin, kFactorMax, 1.0f, 0);
    AddParameter(RESAMPLE_PITCH, "pitch factor", -12.0f, 12.0f, 0.0f, 0);
    AddParameter(RESAMPLE_ALGORITHM, "resample algorithm", 0.0f, 1.0f, 0.0f, 0);
    AddParameter(RESAMPLE_AUTOMATION, "flag automation", 0.0f, 1.0f, 0.0f, 0);
    Reset();
}

CResampleEff::~CResampleEff() = default;

// Only queues work: the ids handled here become bits that UserApplyDeferredChange tests, and -1
// asks for all three. The automation flag needs no bit, as UserAsynchronCalc reads it directly.
int32_t CResampleEff::UpdateParameter(int32_t id) {
    switch (id) {
    case RESAMPLE_FACTOR:
        ApplyDeferredChange(this, 2);
        break;
    case RESAMPLE_PITCH:
        ApplyDeferredChange(this, 4);
        break;
    case RESAMPLE_ALGORITHM:
        ApplyDeferredChange(this, 1);
        break;
    case -1:
        ApplyDeferredChange(this, 7);
        break;
    default:
        break;
    }
    return 1;
}

// Both are tested because a new factor or pitch reaches the other one only when the deferred
// change is applied.
bool CResampleEff::IsProcessingNeeded() {
    return !DoublesNearlyEqual(GetParameterValueById(RESAMPLE_FACTOR), 1.0, 1e-6) ||
           !DoublesNearlyEqual(GetParameterValueById(RESAMPLE_PITCH), 0.0, 1e-6);
}

int32_t CResampleEff::UserApplyDeferredChange(uint32_t general, uint32_t deferred) {
    // Each parameter follows the other; a factor change wins over a pitch change.
    if (deferred & 2) {
        // The constant is 12 / log10(2), so the product equals 12 * log2(x): factor 2 gives pitch
        // 12 and factor 0.5 gives -12. The write does not notify; otherwise the pitch of factor
        // 10, about 39.9 and held to 12, would come back and overwrite the factor.
        const double x = GetParameterValueById(RESAMPLE_FACTOR);
        if (x > 0.0 && std::isfinite(x))
            SetParameterValueById(RESAMPLE_PITCH, static_cast<float>(std::log10(x) * 39.863137), false, true);
    } else if (deferred & 4) {
        const double p = GetParameterValueById(RESAMPLE_PITCH);
        if (std::isfinite(p))
            SetParameterValueById(RESAMPLE_FACTOR, static_cast<float>(std::pow(std::pow(2.0, 1.0 / 12.0), p)),
                                  false, true);
    }
    if ((general & 4) || (deferred & 1)) {
        ClearInterpolator();
        InitInterpolator(FormatOf(this));
        return 5;
    }
    return 0;
}

void CResampleEff::ClearInterpolator() {
    m_float.position = 0.0f;
    m_float.held[0] = m_float.held[1] = 0.0f;
    m_position16 = 0;
    m_held16[0] = m_held16[1] = 0;
    m_blockFrames = m_blockPos = 0;
}

int32_t CResampleEff::InitInterpolator(int32_t format) {
    ClearInterpolator();
    if (format == 2) {
        m_float.position = 1.0f;
        return 0;
    }
    if (format == 1) {
        // Starting one whole frame ahead makes CalcInt16 load real input into the held frame
        // before its first output. From 0, a factor of 0.5 would first blend with the zeros that
        // ClearInterpolator left.
        m_position16 = 0x10000;
        return 0;
    }
    return AE_ERR_RANGE;
}

int32_t CResampleEff::UserGlobalPlayStart() {
    // Room for the input of a whole play block in either format (8 bytes a float frame).
    const size_t bytes = static_cast<size_t>(std::max(FillBlockFrames(), 1)) * 8u;
    try {
        // The buffer only grows. If that fails, the old size stays and PullBlock works with it, so
        // the play start still succeeds.
        if (m_block.size() < bytes)
            m_block.resize(bytes);
    } catch (const std::bad_alloc&) {
        TraceLog("%s: no memory for the input block at the play start\n", GetName());
    }
    return 0;
}

int32_t CResampleEff::UserLocalPlayStart() {
    return InitInterpolator(FormatOf(this));
}

int32_t CResampleEff::UserLocalPlayStop() {
    ClearInterpolator();
    return 0;
}

void CResampleEff::UserReset() {
    m_blockFrames = m_blockPos = 0;
    // While playing, the interpolator restarts at once; otherwise only the unread input is dropped
    // and UserLocalPlayStart does the rest.
    if (GetStateWord() & EFFECT_LOCAL_PLAYING)
        InitInterpolator(FormatOf(this));
}

bool CResampleEff::PullBlock() {
    if (m_blockBytes <= 0 || m_blockBpf <= 0)
        return false;
    // Only an effect never started for playing makes its room here; a started one pulls a
    // request larger than its room in pieces of it, the same frames in the same order.
    if (m_block.size() < static_cast<size_t>(m_blockBpf)) {
        try {
            m_block.resize(static_cast<size_t>(m_blockBytes));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    const int32_t room = static_cast<int32_t>(std::min<size_t>(m_block.size(), 0x7FFFFFFF));
    // The room is rounded down to whole frames, so no frame is split between pulls. With room for
    // 8192 bytes, a request of 12000 at 8 bytes a frame gives 1024 frames now and leaves the rest
    // to later pulls.
    const int32_t bytes = std::min(m_blockBytes, room - room % m_blockBpf);
    if (FillFromSource(m_block.data(), bytes, nullptr) < 0) {
        m_blockFrames = m_blockPos = 0;
        return false;
    }
    m_blockFrames = bytes / m_blockBpf;
    m_blockPos = 0;
    return m_blockFrames > 0;
}

// Looks at the current frame without consuming it; Advance does that. The pointer holds only until
// the next pull, which overwrites the block.
const float* CResampleEff::BlockSource::Next() {
    if (e->m_blockPos >= e->m_blockFrames && !e->PullBlock()) {
        e->m_pullFailed = true;
        return nullptr;
    }
    return reinterpret_cast<const float*>(e->m_block.data()) + 2 * static_cast<size_t>(e->m_blockPos);
}

// The whole part of the 16.16 position says how many input frames to consume, and the fraction how
// far the output lies between the held frame and the next. Factor 1.5 gives a step of 98304, an
// average of one and a half input frames per output frame.
int32_t CResampleEff::CalcInt16(int16_t* out, int32_t frames, double factor) {
    const auto step = static_cast<uint32_t>(std::fabs(factor) * 65536.0);
    auto frameAt = [this]() -> const int16_t* {
        if (m_blockPos >= m_blockFrames && !PullBlock())
            return nullptr;
        return reinterpret_cast<const int16_t*>(m_block.data()) + 2 * static_cast<size_t>(m_blockPos);
    };
    for (int32_t k = 0; k < frames; ++k) {
        m_position16 += step;
        while (m_position16 >= 0x10000u) {
            const int16_t* f = frameAt();
            if (!f)
                return AE_ERR_FAILED;
            m_held16[0] = f[0];
            m_held16[1] = f[1];
            ++m_blockPos;
            m_position16 -= 0x10000u;
        }
        // This frame is only looked at: it stays unread so that a later round can load it as the
        // held frame.
        const int16_t* next = frameAt();
        if (!next)
            return AE_ERR_FAILED;
        for (int c = 0; c < 2; ++c) {
            // The difference in full integer range: a jump across zero interpolates through it.
            const int64_t diff = static_cast<int64_t>(next[c]) - m_held16[c];
            // With 1000 held, 2000 next and a position of 0x4000 the result is 1000 + 250 = 1250.
            // The product can reach 65535 * 65535, which is why it is formed in 64 bits.
            out[2 * k + c] =
                static_cast<int16_t>(m_held16[c] + ((static_cast<int64_t>(m_position16) * diff) >> 16));
        }
    }
    return 0;
}

int32_t CResampleEff::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                                        TChannelBufferSet* bufferSet) {
    int32_t r = CheckCalcArguments(destination, bytes, bufferSet);
    if (r < 0)
        return r;
    if (!fillContext)
        return AE_ERR_FAILED;
    const int32_t format = FormatOf(this);
    int32_t channels = 2;
    if (GetProperty(2, &channels) < 0)
        channels = 2;
    if (channels != 2)
        return AE_ERR_FAILED;
    void* out = destination ? destination : bufferSet->channels[0];
    if (!out)
        return AE_ERR_NULL;
    // A bypassed effect still runs through the interpolator at factor 1, so it goes on consuming
    // the same input stream.
    double factor = IsBypassed() ? 1.0 : GetParameterValueById(RESAMPLE_FACTOR);
    if (!std::isfinite(factor))
        factor = 1.0;
    // This has to come before the clamp, which would raise 0 to kFactorMin. Silence is returned
    // without pulling input.
    if (DoublesNearlyEqual(factor, 0.0, 1e-6)) {
        FastZeroMemory(out, static_cast<size_t>(bytes));
        return 0;
    }
    factor = std::clamp(factor, static_cast<double>(kFactorMin), static_cast<double>(kFactorMax));
    m_automation = GetParameterValueById(RESAMPLE_AUTOMATION) > 0.5f;
    if (rateState)
        rateState->factor = static_cast<float>(factor);
    m_pullFailed = false;
    if (format == 2) {
        const int32_t frames = bytes / 8;
        // PullBlock reads both fields, so they are set before the interpolation starts. A pull
        // asks for at most as many frames as the output has; factor 2 thus needs two or more
        // pulls, and unread frames stay for the next call.
        m_blockBytes = frames * 8;
        m_blockBpf = 8;
        BlockSource src{this};
        if (!ResampleLinearStereo(static_cast<float*>(out), frames, static_cast<float>(factor), m_float,
                                  src)) {
            // The input can fail midway, so the whole output is cleared rather than left half
            // written.
            FastZeroMemory(out, static_cast<size_t>(bytes));
            return AE_ERR_FAILED;
        }
    } else {
        const int32_t frames = bytes / 4;
        m_blockBytes = frames * 4;
        m_blockBpf = 4;
        if (CalcInt16(static_cast<int16_t*>(out), frames, factor) < 0) {
            FastZeroMemory(out, static_cast<size_t>(bytes));
            return AE_ERR_FAILED;
        }
    }
    // Channels that share the output buffer are skipped, since memcpy must not overlap, and the
    // smaller size limits the copy.
    if (bufferSet)
        for (int32_t i = 1; i < 32; ++i)
            if (bufferSet->channels[i] && bufferSet->channels[i] != out)
                std::memcpy(bufferSet->channels[i], out,
                            static_cast<size_t>(std::min(bytes, bufferSet->channelBytes)));
    return 0;
}

CInvResampleEffect::CInvResampleEffect(const TAudioEffectSettings* settings) : CResampleEff(settings) {
    // Replaces the 149 that the base constructor stored.
    typeId = 156;
    SetCapabilities(0x2080);
}

int32_t CInvResampleEffect::UserLocalPlayStart() {
    return CResampleEff::UserLocalPlayStart();
}
