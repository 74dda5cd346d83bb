// The tempo-pitch effect (see the header).
#include "AudioEffects/FxTempoPitch.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioHost.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/PlayListEntry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<int32_t> g_sharedPreviewOffset{0};

constexpr uint32_t kOptionWideRatio = 0x400;       // "Flags4": slices for wide ratios
constexpr uint32_t kObjectStretchFlag = 0x2000000; // ple_Flags2 of an object played in slices
constexpr int32_t kSliceMode = 2048;

// The object behind an owner record of kind 4: the output stage's record holds the unit, the
// arrangement, a reserved word, the track and then the object.
PlayListEntry* OwnerObject(const TAEISpecificData* owner) {
    if (!owner || owner->kind != 4 || !owner->data || owner->size < static_cast<int32_t>(5 * sizeof(void*)))
        return nullptr;
    PlayListEntry* object = nullptr;
    std::memcpy(&object, static_cast<const uint8_t*>(owner->data) + 4 * sizeof(void*), sizeof object);
    return object;
}

struct ParameterRow {
    int32_t id;
    const char* name;
    float minimum, maximum, def;
    uint32_t flags;
};

const ParameterRow kParameters[] = {
    {TP_TEMPO, "tempo factor", 0.25f, 4.0f, 1.0f, 0},
    {TP_PITCH, "pitch factor", -12.0f, 12.0f, 0.0f, 0},
    {TP_ALGORITHM, "algorithm", 0.0f, 8.0f, 0.0f, 0},
    {TP_CUT_EQUAL_BEAT, "flag cut equal beat", 0.0f, 1.0f, 0.0f, 0},
    {TP_AUTO_OR_PATCHED, "flag auto or patched", 0.0f, 1.0f, 0.0f, 0},
    {TP_FORMANT, "formant factor", -12.0f, 12.0f, 0.0f, 0},
    {TP_FORMANT_CORRECTION, "flag use formant corr", 0.0f, 1.0f, 0.0f, 0},
    {TP_BY_AUTO_PATCHER, "flag by auto patcher", 0.0f, 1.0f, 0.0f, 0},
    {TP_LONG_TRANSITION, "flag long transition", 0.0f, 1.0f, 0.0f, 0},
    {TP_QUALITY, "quality", 0.0f, 24.0f, 0.0f, 0},
    {TP_SMOOTH, "smooth", 0.0f, 5.0f, 3.0f, 0},
    {TP_AUTOMATION, "flag automation", 0.0f, 1.0f, 0.0f, 4},
    {TP_SLICE_RESAMPLING, "flag slice resampling", 0.0f, 1.0f, 0.0f, 0},
    {TP_AUTOMATION_SMOOTHING, "automation smoothing time", 0.0f, 3.0f, 0.0f, 0},
    {TP_FIND_BEAT_MARKERS, "flag find beat markers", 0.0f, 1.0f, 0.0f, 1},
    {TP_BEAT_SENSITIVITY, "beat detection sensitivity", 0.0f, 100.0f, 50.0f, 1},
    {TP_HQ_GRAIN, "flag hq grain resampling", 0.0f, 1.0f, 0.0f, 0},
    {TP_HARMONIZER_VOICES, "number of harmonizer voices", 0.0f, 3.0f, 0.0f, 0},
    {TP_HARMONIZER_OFFSET, "harmonizer time offset", 0.0f, 1.0f, 0.0f, 0},
    {TP_PDA_VERSION, "pda version", -1.0f, 2.0f, 1.0f, 0},
    {TP_AUTOMATIC_ALGO, "flag automatic algo", 0.0f, 1.0f, 0.0f, 1},
};

bool Flag(CAudioEffect* e, int32_t id) {
    return e->GetParameterValueById(id) > 0.5f;
}

double Finite(double v, double otherwise) {
    return std::isfinite(v) ? v : otherwise;
}

} // namespace

int32_t StretchModeOfAlgorithm(double algorithm) {
    static const int32_t kModes[10] = {2, 8, 4, 32, 16, 512, 1024, 128, 2048, 4096};
    if (!std::isfinite(algorithm) || algorithm < 0.0 || algorithm >= 10.0)
        return -1;
    return kModes[static_cast<int32_t>(algorithm)];
}

bool IsWideStretchRatio(double tempo, double pitch, bool automation) {
    const uint32_t* flags4 = GetAudioHostServices().flags4;
    if (!flags4 || !(*flags4 & kOptionWideRatio) || automation)
        return false;
    const double r = tempo <= 0.0 ? 1.0 : std::pow(2.0, pitch / 12.0) / tempo;
    return r < 0.8 || r > 1.2;
}

int32_t GetSharedStretchPreviewOffset() {
    return g_sharedPreviewOffset.load();
}

CTempoPitchEff::CTempoPitchEff(const TAudioEffectSettings* settings)
    : CAudioEffect(PLAYMODE_OFF, CAP_ASYNCH | CAP_STEREO, settings) {
    typeId = 148;
    for (const ParameterRow& p : kParameters)
        AddParameter(p.id, p.name, p.minimum, p.maximum, p.def, p.flags);
    Reset();
}

CTempoPitchEff::~CTempoPitchEff() {
    FreeStretchEngine(&m_job);
}

void CTempoPitchEff::SetParameterValueById(int32_t id, float value, bool notify, bool clamp) {
    if (id == TP_ALGORITHM) {
        CAudioEffect::SetParameterValueById(TP_AUTOMATIC_ALGO, 0.0f, true, false);
        // The last engine mode (9) lies past the range the dialogs offer; it is set as it is.
        if (clamp && value > 8.0f && value <= 9.0f)
            clamp = false;
    }
    CAudioEffect::SetParameterValueById(id, value, notify, clamp);
}

int32_t CTempoPitchEff::UpdateParameter(int32_t id) {
    if (id == TP_AUTOMATION)
        ApplyDeferredChange(this, Flag(this, TP_AUTOMATION) ? 1u : 2u);
    return 1;
}

bool CTempoPitchEff::IsProcessingNeededFor(uint32_t flags) {
    if (!DoublesNearlyEqual(GetParameterValueById(TP_TEMPO), 1.0, 1e-6) ||
        !DoublesNearlyEqual(GetParameterValueById(TP_PITCH), 0.0, 1e-6))
        return true;
    if (GetParameterValueById(TP_ALGORITHM) == 0.0f || !(flags & 0x2))
        return false;
    if (!ownerData || ownerData->kind == 4)
        return GetParameterValueById(TP_AUTOMATIC_ALGO) == 0.0f;
    return false;
}

bool CTempoPitchEff::PrepareLoad() {
    // A stored effect that names no version ran before the version existed.
    CAudioEffect::SetParameterValueById(TP_PDA_VERSION, 0.0f, true, false);
    return true;
}

int32_t CTempoPitchEff::SelectStretchMode(TStretchJob* job) {
    if (!job)
        return AE_ERR_FAILED;
    const int32_t mode = StretchModeOfAlgorithm(GetParameterValueById(TP_ALGORITHM));
    if (mode < 0)
        return AE_ERR_FAILED;
    job->mode = mode;
    return 0;
}

int32_t CTempoPitchEff::UserLocalPlayStart() {
    if (!fillContext)
        return AE_ERR_FAILED;
    const int32_t r = SelectStretchMode(&m_job);
    if (r == 0)
        m_job.stateFlags |= 0x10;
    const float algorithm = GetParameterValueById(TP_ALGORITHM);
    if (static_cast<int32_t>(algorithm) == 1 || static_cast<int32_t>(algorithm) == 3)
        m_slice = IsWideStretchRatio(GetParameterValueById(TP_TEMPO), GetParameterValueById(TP_PITCH),
                                     Flag(this, TP_AUTOMATION));
    else
        m_slice = false;
    m_blocks = 0;
    return r;
}

int32_t CTempoPitchEff::UserLocalPlayStop() {
    if (!fillContext)
        return AE_ERR_FAILED;
    // The stretcher keeps its memory until the play stop and starts afresh with the next block.
    RestartStretchEngine(&m_job);
    return 0;
}

uint32_t CTempoPitchEff::JobOptions() {
    uint32_t options = 0;
    if (Flag(this, TP_AUTO_OR_PATCHED))
        options |= STRETCH_OPT_AUTO_OR_PATCHED;
    if (Flag(this, TP_FORMANT_CORRECTION))
        options |= STRETCH_OPT_FORMANT;
    if (Flag(this, TP_SLICE_RESAMPLING))
        options |= STRETCH_OPT_SLICE_RESAMPLING;
    if (Flag(this, TP_HQ_GRAIN))
        options |= STRETCH_OPT_HQ_GRAIN;
    return options;
}

int32_t CTempoPitchEff::UserGlobalPlayStart() {
    // The stretcher of the mode and options set now, for the blocks the play start asks for.
    if (SelectStretchMode(&m_job) < 0)
        return 0;
    int32_t format = 1;
    if (GetProperty(3, &format) < 0 || format <= 0)
        format = 1;
    m_job.sampleFormat = format == 2 ? 2 : 1;
    m_job.options =
        IsBypassed() ? 0u : (JobOptions() | (Flag(this, TP_AUTOMATION) ? STRETCH_OPT_AUTOMATION : 0u));
    const int32_t frames = std::max(FillBlockFrames(), 1);
    if (!PrepareStretchJob(&m_job, frames, sampleRate))
        TraceLog("%s: no memory for the stretcher at the play start\n", GetName());
    return 0;
}

int32_t CTempoPitchEff::UserGlobalPlayStop() {
    FreeStretchEngine(&m_job);
    return 0;
}

int32_t CTempoPitchEff::UserAsynchronCalc(void* destination, int32_t bytes, TAERateState* rateState,
                                          TChannelBufferSet* bufferSet) {
    int32_t r = CheckCalcArguments(destination, bytes, bufferSet);
    if (r < 0)
        return r;
    if (!fillContext)
        return AE_ERR_FAILED;
    int32_t channels = 2;
    if (GetProperty(2, &channels) < 0)
        channels = 2;
    if (channels != 2)
        return AE_ERR_FAILED;
    const bool bypassed = IsBypassed();
    const double tempoParameter = Finite(GetParameterValueById(TP_TEMPO), 1.0);
    if (rateState)
        rateState->factor = bypassed ? 1.0f : static_cast<float>(tempoParameter);
    if (SelectStretchMode(&m_job) < 0)
        return 0;
    void* out = destination ? destination : bufferSet->channels[0];
    m_job.output = out;
    int32_t format = 1;
    if (GetProperty(3, &format) < 0 || format <= 0)
        format = 1;
    m_job.sampleFormat = format == 2 ? 2 : 1;
    int32_t inFormat = 0;
    if (GetProperty(4, &inFormat) < 0)
        return 0;
    const double t = tempoParameter;
    const double p = Finite(GetParameterValueById(TP_PITCH), 0.0);
    const bool automation = Flag(this, TP_AUTOMATION);

    // Wide ratios play in slices; a change of that decision while playing asks for a restart.
    PlayListEntry* object = OwnerObject(ownerData);
    bool restart = false;
    const int32_t savedMode = m_job.mode;
    if (ownerData && ownerData->kind != 0 && (m_job.mode == 8 || m_job.mode == 32)) {
        const bool m = IsWideStretchRatio(t, p, automation);
        if (m == m_slice) {
            if (m)
                m_job.mode = kSliceMode;
        } else {
            if (m_blocks > 0 && object) {
                if (IAudioEffect* chain0 = GetObjectChain(object, 0)) {
                    chain0->SetStateFlags(EFFECT_CONFIG_CHANGED);
                    restart = true;
                }
            }
            if (m_blocks == 0)
                m_slice = m;
            if (m_slice)
                m_job.mode = kSliceMode;
            m_slice = m;
        }
    }
    uint32_t options = 0;
    double formant = 0.0;
    if (!bypassed) {
        formant = Finite(GetParameterValueById(TP_FORMANT), 0.0);
        options = JobOptions();
        m_job.runFlags &= ~0x100u;
        if (object && (object->ple_Flags2 & kObjectStretchFlag))
            m_job.stateFlags |= 0x100;
    }
    if (!restart) {
        m_job.tempo = bypassed ? 1.0 : t;
        m_job.pitch = bypassed ? 0.0 : p;
        m_job.formant = formant;
        m_job.options = bypassed ? 0u : (options | (automation ? STRETCH_OPT_AUTOMATION : 0u));
    }
    m_job.inputFormat = inFormat;
    m_job.byteLength = bytes;
    RunStretchJob(&m_job, this);
    ++m_blocks;
    const int32_t lookAhead = GetLatency(false, false);
    if (2 * sampleRate >= lookAhead && g_sharedPreviewOffset.load() < lookAhead)
        g_sharedPreviewOffset.store(lookAhead);
    m_job.mode = savedMode;
    m_job.runFlags |= 0x2;
    if (bufferSet)
        for (int32_t i = 1; i < 32; ++i)
            if (bufferSet->channels[i] && bufferSet->channels[i] != out)
                std::memcpy(bufferSet->channels[i], out,
                            static_cast<size_t>(std::min(bytes, bufferSet->channelBytes)));
    return 0;
}

CTempoPitchAutomatic::CTempoPitchAutomatic(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    SetParameterValueById(TP_ALGORITHM, 0.0f, true, false);
}
CTempoPitchStandard::CTempoPitchStandard(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    SetParameterValueById(TP_ALGORITHM, 1.0f, true, false);
}
CTempoPitchBeatMarker::CTempoPitchBeatMarker(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    SetParameterValueById(TP_ALGORITHM, 2.0f, true, false);
}
