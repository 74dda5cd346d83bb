// The tempo-pitch effect (see the header).
#include "AudioEffects/FxTempoPitch.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/FillRecords.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "model/PlayListEntry.h"

#include <win32/realtime.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// The largest look-ahead noted so far by the tempo-pitch effects, shared by all of them.
// UserAsynchronCalc raises it, and nothing here sets it back at a stop.
std::atomic<int32_t> g_sharedPreviewOffset{0};
// Set at start-up; read by every effect's block.
std::atomic<const StretchEngineServices*> g_stretchServices{nullptr};

constexpr uint32_t kOptionWideRatio = 0x400;       // "Flags4": slices for wide ratios
constexpr uint32_t kObjectStretchFlag = 0x2000000; // ple_Flags2 of an object played in slices
// The same bit that StretchModeOfAlgorithm gives for algorithm 8. UserAsynchronCalc also puts it
// in for a single block when algorithm 1 or 3 meets a wide ratio.
constexpr int32_t kSliceMode = 2048;

// The object behind an owner record of kind 4: the output stage's record holds the unit, the
// arrangement, a reserved word, the track and then the object.
PlayListEntry* OwnerObject(const TAEISpecificData* owner) {
    // The size must cover five pointers because the object is the fifth: with 8-byte pointers that
    // is 40 bytes, the object at offset 32. An owner of any other kind yields null.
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

// Keeps a NaN or an infinity out of the engine's settings; the callers pass the neutral value as
// the substitute, 1 for tempo and 0 for pitch and formant.
double Finite(double v, double otherwise) {
    return std::isfinite(v) ? v : otherwise;
}

} // namespace

// Only the pointer is stored, so the table must outlive its use by the effects. Null is allowed:
// the effects test for it before each use and go on without an engine.
void SetStretchEngineServices(const StretchEngineServices* services) {
    NoteServiceSeam("SetStretchEngineServices", services != nullptr);
    g_stretchServices.store(services);
    NoteServiceTableSource("SetStretchEngineServices", [] { return g_stretchServices.load(); });
}

const StretchEngineServices* GetStretchEngineServices() {
    return g_stretchServices.load();
}

// Maps the algorithm number to a single mode bit, dropping any fraction: 1 gives 8, 2.7 gives 4
// and 3 gives 32. The range is checked before the cast, which would be undefined for a NaN or a
// huge value; the caller gets -1 then.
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
    // Pitch and tempo are judged together as one resampling ratio. Tempo 1.3 at pitch 0 gives 0.77
    // and is wide, and 4 semitones up at tempo 1 give 1.26, also wide; 4 semitones up at tempo
    // 1.26 cancel out to about 1 and are not.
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
    // The callbacks are static and find their way back through owner, so the context is tied to
    // this object's address for as long as the engine knows it.
    m_context.owner = this;
    m_context.pull = PullSource;
    m_context.rate = SourceRate;
    m_context.parameter = ContextParameter;
    Reset();
}

CTempoPitchEff::~CTempoPitchEff() {
    // The context is a member, so whatever the engine holds for it must be given back before the
    // object goes. This also runs when a play stop has already done the same.
    if (const StretchEngineServices* s = GetStretchEngineServices()) {
        s->FreeStretchEngine(&m_context);
        s->ReleaseStretchBuilds(&m_context);
    }
}

// The engine calls this while it processes a block, whenever it wants source material. It fills
// the buffer from the source and hands the markers of those frames over in the context's fixed
// array.
bool CTempoPitchEff::PullSource(TimeStretchContext* c, void* buffer, int32_t bytes) {
    auto* e = static_cast<CTempoPitchEff*>(c->owner);
    // The engine takes the markers that come with its frames (a "Data end" closes the material).
    if (e->fillContext)
        e->fillContext->flags |= 0x4u;
    const bool ok = e->FillFromSource(buffer, bytes, nullptr) >= 0;
    // The markers that came with the frames travel on in the context.
    c->markerListCount = 0;
    if (TAsynchFillRecord* fill = e->fillContext) {
        for (TListNode* n = ListFirst(&fill->items); n && c->markerListCount < kStretchMarkerRoom;
             n = ListNext(n)) {
            // The cast relies on the list node lying at the very start of TFillMarkerItem.
            const TAEMarker& m = reinterpret_cast<TFillMarkerItem*>(n)->marker;
            TStretchMarker& t = c->markers[c->markerListCount++];
            std::memcpy(t.name, m.fill.name, sizeof t.name - 1);
            t.name[sizeof t.name - 1] = '\0';
            // Source positions have 64 bits and the engine's markers 32, so a position beyond that
            // range is held at its limit and does not wrap around.
            t.position = static_cast<int32_t>(std::clamp<int64_t>(m.position, INT32_MIN, INT32_MAX));
            t.sample = -1;
            t.flags = m.type;
        }
        // Empties the list once it is copied, so the next pull sees new markers only. Markers
        // beyond kStretchMarkerRoom are dropped here.
        ClearFillMarkers(fill);
    }
    return ok;
}

// Falls back to the effect's own rate when the property fails or is not positive. The result can
// still be zero if that rate is unset, which the play start covers with 44100.
int32_t CTempoPitchEff::SourceRate(TimeStretchContext* c) {
    auto* e = static_cast<CTempoPitchEff*>(c->owner);
    int32_t rate = 0;
    if (e->GetProperty(1, &rate) < 0)
        rate = 0;
    return rate > 0 ? rate : e->sampleRate;
}

float CTempoPitchEff::ContextParameter(TimeStretchContext* c, int32_t index) {
    return static_cast<CTempoPitchEff*>(c->owner)->GetParameterValueById(index);
}

uint32_t CTempoPitchEff::ContextFlags() {
    uint32_t flags = 0;
    if (Flag(this, TP_AUTO_OR_PATCHED))
        flags |= STRETCH_FLAG_AUTO_OR_PATCHED;
    if (Flag(this, TP_FORMANT_CORRECTION))
        flags |= STRETCH_FLAG_FORMANT;
    if (Flag(this, TP_AUTOMATION))
        flags |= STRETCH_FLAG_AUTOMATION;
    if (Flag(this, TP_SLICE_RESAMPLING))
        flags |= STRETCH_FLAG_SLICE_RESAMPLING;
    if (Flag(this, TP_HQ_GRAIN))
        flags |= STRETCH_FLAG_HQ_GRAIN;
    return flags;
}

// Brings the context up to date before the engine is prepared or run. Bypass does not skip the
// engine: it gets neutral values, tempo 1 and pitch 0, and goes on delivering the stream. Format 2
// means float; a failed query or any other format counts as 16-bit.
void CTempoPitchEff::FillContextSettings(bool bypassed) {
    m_context.tempo = bypassed ? 1.0f : static_cast<float>(Finite(GetParameterValueById(TP_TEMPO), 1.0));
    m_context.pitch = bypassed ? 0.0f : static_cast<float>(Finite(GetParameterValueById(TP_PITCH), 0.0));
    m_context.formant = bypassed ? 0.0f : static_cast<float>(Finite(GetParameterValueById(TP_FORMANT), 0.0));
    m_context.effectFlags = bypassed ? 0u : ContextFlags();
    int32_t format = 1;
    if (GetProperty(3, &format) < 0 || format <= 0)
        format = 1;
    m_context.sixteenBit = format == 2 ? 0 : 1;
}

// A choice of algorithm through this method also switches the automatic choice off. The inner call
// names the base class, so it does not come back here. The clamp is lifted only above 8 and up to
// 9, the slot of the last mode; 9.5 still goes to the base class with clamping on.
void CTempoPitchEff::SetParameterValueById(int32_t id, float value, bool notify, bool clamp) {
    if (id == TP_ALGORITHM) {
        CAudioEffect::SetParameterValueById(TP_AUTOMATIC_ALGO, 0.0f, true, false);
        // The last engine mode (9) lies past the range the dialogs offer; it is set as it is.
        if (clamp && value > 8.0f && value <= 9.0f)
            clamp = false;
    }
    CAudioEffect::SetParameterValueById(id, value, notify, clamp);
    // A change while playing has the engine the next block wants built here, away from the
    // processing thread.
    if (win32::tRealTimeDepth == 0 && (GetStateWord() & EFFECT_USER_GLOBAL_STARTED) &&
        (id == TP_TEMPO || id == TP_PITCH || id == TP_ALGORITHM))
        if (const StretchEngineServices* s = GetStretchEngineServices()) {
            // Settings and mode must be in the context first, because PrepareStretchEngine gets
            // nothing but the context.
            FillContextSettings(IsBypassed());
            SelectStretchMode(&m_context);
            s->PrepareStretchEngine(&m_context);
        }
}

int32_t CTempoPitchEff::UpdateParameter(int32_t id) {
    // Only the automation switch needs action at once; tempo, pitch and the other flags are read
    // again from the parameters with each block.
    if (id == TP_AUTOMATION)
        ApplyDeferredChange(this, Flag(this, TP_AUTOMATION) ? 1u : 2u);
    return 1;
}

bool CTempoPitchEff::IsProcessingNeededFor(uint32_t flags) {
    if (!DoublesNearlyEqual(GetParameterValueById(TP_TEMPO), 1.0, 1e-6) ||
        !DoublesNearlyEqual(GetParameterValueById(TP_PITCH), 0.0, 1e-6))
        return true;
    // Tempo and pitch are neutral from here on. The effect still counts as needed when a non-zero
    // algorithm was chosen by hand, the caller's flags contain 0x2, and the effect has no owner or
    // one of kind 4.
    if (GetParameterValueById(TP_ALGORITHM) == 0.0f || !(flags & 0x2))
        return false;
    if (!ownerData || ownerData->kind == 4)
        return GetParameterValueById(TP_AUTOMATIC_ALGO) == 0.0f;
    return false;
}

// The parameter table starts a new effect at version 1, so the 0 has to be written explicitly.
bool CTempoPitchEff::PrepareLoad() {
    // A stored effect that names no version ran before the version existed.
    CAudioEffect::SetParameterValueById(TP_PDA_VERSION, 0.0f, true, false);
    return true;
}

int32_t CTempoPitchEff::SelectStretchMode(TimeStretchContext* context) {
    if (!context)
        return AE_ERR_FAILED;
    // On an algorithm out of range the context keeps the mode it had.
    const int32_t bit = StretchModeOfAlgorithm(GetParameterValueById(TP_ALGORITHM));
    if (bit < 0)
        return AE_ERR_FAILED;
    context->algorithmFlags = static_cast<uint32_t>(bit);
    return 0;
}

int32_t CTempoPitchEff::UserLocalPlayStart() {
    if (!fillContext)
        return AE_ERR_FAILED;
    const int32_t r = SelectStretchMode(&m_context);
    const float algorithm = GetParameterValueById(TP_ALGORITHM);
    // Algorithms 1 and 3 are the modes 8 and 32 that UserAsynchronCalc tests, the only two that
    // can change over to slices.
    if (static_cast<int32_t>(algorithm) == 1 || static_cast<int32_t>(algorithm) == 3)
        m_slice = IsWideStretchRatio(GetParameterValueById(TP_TEMPO), GetParameterValueById(TP_PITCH),
                                     Flag(this, TP_AUTOMATION));
    else
        m_slice = false;
    // With the count at zero the first block may still revise the slice decision without asking
    // for a restart.
    m_blocks = 0;
    return r;
}

int32_t CTempoPitchEff::UserLocalPlayStop() {
    if (!fillContext)
        return AE_ERR_FAILED;
    // The engine keeps its memory until the play stop; the next block starts the stream afresh.
    if (const StretchEngineServices* s = GetStretchEngineServices())
        s->RestartStretchStream(&m_context);
    return 0;
}

// Failures here do not stop the play start: it returns 0 in each case, and the block processing
// checks mode and services again.
int32_t CTempoPitchEff::UserGlobalPlayStart() {
    // The engine of the settings made now, before the first block asks for it.
    if (SelectStretchMode(&m_context) < 0)
        return 0;
    FillContextSettings(IsBypassed());
    const int32_t frames = std::max(FillBlockFrames(), 1);
    m_context.effectBlockLength = 4 * frames;
    const StretchEngineServices* s = GetStretchEngineServices();
    if (!s)
        return 0;
    // The engine is built only if the context has none; on a later start with the engine still
    // there, PrepareStretchEngine alone adapts it to the settings.
    if (!m_context.engineBuilt) {
        const int32_t rate = SourceRate(&m_context);
        m_context.bufferMultiplier = 1;
        m_context.lastTempo = 1.0f;
        m_context.lastPitch = 0.0f;
        s->BuildStretchEngine(&m_context, 1, rate > 0 ? rate : 44100);
    }
    if (!s->PrepareStretchEngine(&m_context))
        TraceLog("%s: no memory for the stretch engine at the play start\n", GetName());
    return 0;
}

int32_t CTempoPitchEff::UserGlobalPlayStop() {
    if (const StretchEngineServices* s = GetStretchEngineServices()) {
        s->FreeStretchEngine(&m_context);
        s->ReleaseStretchBuilds(&m_context);
    }
    m_context.builtBufferSize = 0;
    return 0;
}

// Produces one output block by letting the engine pull as much source as the tempo needs. Only
// stereo is accepted. The mode bits in the context may be replaced by the slice mode for the
// length of this call and are put back on each way out after that.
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
    // The caller learns the tempo before the mode is checked, so the factor is set even when no
    // valid algorithm lets the block go further.
    if (rateState)
        rateState->factor = bypassed ? 1.0f : static_cast<float>(tempoParameter);
    if (SelectStretchMode(&m_context) < 0)
        return 0;
    void* out = destination ? destination : bufferSet->channels[0];
    int32_t inFormat = 0;
    if (GetProperty(4, &inFormat) < 0)
        return 0;
    const double t = tempoParameter;
    const double p = Finite(GetParameterValueById(TP_PITCH), 0.0);
    const bool automation = Flag(this, TP_AUTOMATION);

    // Wide ratios play in slices; a change of that decision while playing asks for a restart.
    PlayListEntry* object = OwnerObject(ownerData);
    bool restart = false;
    const uint32_t savedBits = m_context.algorithmFlags;
    if (ownerData && ownerData->kind != 0 && (savedBits == 8 || savedBits == 32)) {
        const bool m = IsWideStretchRatio(t, p, automation);
        if (m == m_slice) {
            if (m)
                m_context.algorithmFlags = kSliceMode;
        } else {
            // Say tempo goes from 1.0 to 1.3 after ten blocks in mode 8. The object's chain is
            // marked as changed, and this block still plays in mode 8 with the old settings, so
            // the mode does not jump within the stream.
            if (m_blocks > 0 && object) {
                if (IAudioEffect* chain0 = GetObjectChain(object, 0)) {
                    chain0->SetStateFlags(EFFECT_CONFIG_CHANGED);
                    restart = true;
                }
            }
            if (m_blocks == 0)
                m_slice = m;
            if (m_slice)
                m_context.algorithmFlags = kSliceMode;
            // Remembering the new decision now makes the next block agree with it, so the restart
            // is requested once and not with every block.
            m_slice = m;
        }
    }
    if (!restart)
        FillContextSettings(bypassed);
    m_context.data = out;
    m_context.byteLength = bytes;
    const int32_t frameBytes = m_context.sixteenBit ? 4 : 8;
    // Needed only when no play start has set the length. 4096 bytes of float stereo are 512 frames
    // and give 2048.
    if (m_context.effectBlockLength <= 0)
        m_context.effectBlockLength = 4 * std::max(bytes / frameBytes, 1);
    const StretchEngineServices* s = GetStretchEngineServices();
    if (!s) {
        if (!m_engineMissingLogged) {
            m_engineMissingLogged = true;
            TraceLog("%s: no stretch engine; the block stays as it came\n", GetName());
        }
        m_context.algorithmFlags = savedBits;
        return 0;
    }
    // The engine writes to the output set in the context and fetches its input through PullSource
    // during this call.
    s->StretchProcess(&m_context, this);
    ++m_blocks;
    const int32_t lookAhead = GetLatency(false, false);
    // A latency above two seconds, 88200 samples at 44100 Hz, is not taken into the shared offset.
    if (2 * sampleRate >= lookAhead && g_sharedPreviewOffset.load() < lookAhead)
        g_sharedPreviewOffset.store(lookAhead);
    m_context.algorithmFlags = savedBits;
    // The engine fills one buffer; the other channel buffers get a copy, cut to their own size.
    // The buffer just written is skipped, since memcpy must not be given overlapping memory.
    if (bufferSet)
        for (int32_t i = 1; i < 32; ++i)
            if (bufferSet->channels[i] && bufferSet->channels[i] != out)
                std::memcpy(bufferSet->channels[i], out,
                            static_cast<size_t>(std::min(bytes, bufferSet->channelBytes)));
    return 0;
}

// The three classes differ only in the algorithm they start with. Setting it through
// SetParameterValueById also clears the automatic choice, here too, although algorithm 0 is the
// table's default anyway.
CTempoPitchAutomatic::CTempoPitchAutomatic(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    SetParameterValueById(TP_ALGORITHM, 0.0f, true, false);
}
CTempoPitchStandard::CTempoPitchStandard(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    // Algorithm 1 is mode 8, so this one can change over to slices at wide ratios.
    SetParameterValueById(TP_ALGORITHM, 1.0f, true, false);
}
CTempoPitchBeatMarker::CTempoPitchBeatMarker(const TAudioEffectSettings* s) : CTempoPitchEff(s) {
    // Algorithm 2 is mode 4, which the slice test leaves alone at any ratio.
    SetParameterValueById(TP_ALGORITHM, 2.0f, true, false);
}
