// The tempo-pitch/resample container and the object tempo-pitch wrapper (see the header), and the
// registration of the tempo path's classes.
#include "AudioEffects/FxTempoPitchWrapper.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/FxResample.h"
#include "AudioEffects/FxTempoPitch.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <cmath>
#include <new>

namespace {

constexpr int32_t kTempoPitchType = 148, kResampleType = 149;

} // namespace

// ---- container ---------------------------------------------------------------------------------

CTempoPitchResampleEffContainer::CTempoPitchResampleEffContainer(const TAudioEffectSettings* settings)
    : CAudioEffChain(0, CAP_ASYNCH | CAP_SYNCH, settings) {
    // The type is set before CreateParameters, which is called here although it is virtual: during
    // construction the call resolves to this class's own version, so a derived class would not
    // have its override run.
    typeId = 150;
    SetCapabilities(CAP_NO_BYPASS);
    CreateParameters();
}

// Builds the selection parameter and both members. A throwaway tempo-pitch effect is made first,
// because the default of the selection depends on whether the factory can deliver one: 0 selects
// tempo-pitch, 1 selects resample.
int32_t CTempoPitchResampleEffContainer::CreateParameters() {
    // The tempo-pitch member is the default where one can be made.
    TAudioEffectSettings copy = settings;
    IAudioEffect* probe = CreateAudioEffect(kTempoPitchType, &copy, 0, host);
    AddParameter(CONTAINER_SELECTION, "effect selection", 0.0f, 1.0f, probe ? 0.0f : 1.0f, 0);
    // A type that cannot be made is skipped, so the container may end up with one member or none.
    // A member the chain refuses (negative answer) is released here, since nobody else would hold
    // it.
    for (int32_t type : {kTempoPitchType, kResampleType})
        if (IAudioEffect* member = CreateSubEffect(type, true))
            if (AddEffect(member) < 0)
                member->Release();
    if (probe)
        probe->Release();
    return 0;
}

// A changed selection is only marked as deferred change 1, and UserApplyDeferredChange does the
// switching. During local playback the mark is worked off at once under lock 29. The id -1 counts
// as a possible change of selection, and other ids do nothing.
int32_t CTempoPitchResampleEffContainer::UpdateParameter(int32_t id) {
    if (id != CONTAINER_SELECTION && id != -1)
        return 1;
    ApplyDeferredChange(this, 1);
    if (GetStateWord() & EFFECT_LOCAL_PLAYING) {
        Lock(29);
        ApplyDeferredChanges();
        Unlock(29);
    }
    return 1;
}

int32_t CTempoPitchResampleEffContainer::UserApplyDeferredChange(uint32_t, uint32_t deferred) {
    if (!(deferred & 1))
        return 0;
    // The comparison is exact, so a selection of 0.5 already means resample.
    const bool tempoPitch = GetParameterValueById(CONTAINER_SELECTION) == 0.0f;
    IAudioEffect* source = FindFirstEff(tempoPitch ? kResampleType : kTempoPitchType, FIND_NO_CREATE);
    IAudioEffect* target = FindFirstEff(tempoPitch ? kTempoPitchType : kResampleType, FIND_NO_CREATE);
    double factor = 1.0;
    bool on = false, bypassed = false;
    if (source) {
        // The state has to be read before the source is switched off, or the target would take
        // over "off".
        on = source->IsActive(true);
        bypassed = source->IsBypassed(true);
        source->SetActive(false);
        factor = source->GetParameterValueById(0);
        // The logarithm below needs a finite, positive factor; anything else counts as unchanged
        // speed.
        if (!std::isfinite(factor) || factor <= 0.0)
            factor = 1.0;
    }
    if (target) {
        target->SetParameterValueById(0, static_cast<float>(factor), true, false);
        float lo, hi, def;
        // The range query serves as a test for whether the target has a parameter 1 at all. The
        // pitch then follows the speed as it does in resampling: a factor of 2 gives 12 semitones,
        // 0.5 gives -12.
        if (target->GetParameterRangeById(1, &lo, &hi, &def) >= 0)
            target->SetParameterValueById(1, static_cast<float>(12.0 * std::log2(factor)), true, false);
        // Without a source member, on is still false and the target is switched off.
        target->SetActive(on);
        if (bypassed)
            target->SetPlayModeBits(PLAYMODE_BYPASSED, true);
        else
            target->ClearPlayModeBits(PLAYMODE_BYPASSED, true);
    }
    return 0;
}

// It is all or nothing: one member that is switched on and has work to do keeps the other as well.
// With two idle members the answer is 0, with one busy member it is 2.
int32_t CTempoPitchResampleEffContainer::RemoveInactiveEffects() {
    LockEffects();
    int32_t answer = 0;
    bool allIdle = true;
    const int32_t count = GetEffectCount();
    for (int32_t i = 0; i < count; ++i) {
        IAudioEffect* e = GetEffectAt(i);
        if (!e)
            continue;
        if (e->GetEffectKind() == EFFECT_KIND_CHAIN)
            answer = -1;
        if (e->IsSwitchedOn() && e->IsProcessingNeeded())
            allIdle = false;
    }
    if (allIdle && count > 0)
        RemoveAllEffects();
    if (answer == 0)
        answer = GetEffectCount();
    UnlockEffects();
    return answer;
}

// ---- wrapper -----------------------------------------------------------------------------------

CPLETempoPitchSimple::CPLETempoPitchSimple(PlayListEntry* entry)
    : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH, nullptr) {
    typeId = 141;
    // Only an entry with a MIDI sample is kept. For others m_entry stays null, which
    // WrapperTakesPitch checks before it sets anything.
    if (entry && entry->ple_Sample && (entry->ple_Sample->si_Flags & SI_MIDI))
        m_entry = entry;
}

const char* CPLETempoPitchSimple::GetParameterNameById(int32_t id) {
    return id == 0 ? "tempo factor" : id == 1 ? "pitch factor" : "";
}

int32_t CPLETempoPitchSimple::GetParameterRangeById(int32_t id, float* minimum, float* maximum, float* def) {
    if (id != 0 && id != 1)
        return AE_ERR_NO_MATCH;
    if (minimum)
        *minimum = id == 0 ? 0.5f : -12.0f;
    if (maximum)
        *maximum = id == 0 ? 2.0f : 12.0f;
    if (def)
        *def = id == 0 ? 1.0f : 0.0f;
    return 1;
}

// Values are read from the entry on each call, so the wrapper has no copy that could go stale.
// Unknown ids answer 1.
float CPLETempoPitchSimple::GetParameterValueById(int32_t id) {
    if (id != 0 && id != 1)
        return 1.0f;
    double tempo = 1.0, pitch = 0.0;
    GetPlayListEntryTSPSResParams(m_entry, &tempo, &pitch, TSPS_RES_FLAG_USER_DEFINED_EFFECT, nullptr);
    return static_cast<float>(id == 0 ? tempo : pitch);
}

void CPLETempoPitchSimple::SetParameterValueByIndex(int32_t index, float value, bool notify, bool clamp) {
    SetParameterValueById(index, value, notify, clamp);
}

void CPLETempoPitchSimple::SetParameterValueById(int32_t id, float value, bool, bool) {
    SetValue(id, value);
}

// Each id passes the neutral value for the other setting, and the flag names the kind of change:
// id 0 sends pitch 0 with the span flag, id 1 sends tempo 1 with the pitch-drag flag.
int32_t CPLETempoPitchSimple::SetValue(int32_t id, float value) {
    if (id == 0)
        return SetPlayListEntryTSPSResParamsOf(m_entry, value, 0.0, TSPS_SET_SPAN_CHANGED, nullptr) ? 1 : 0;
    if (id == 1)
        return SetPlayListEntryTSPSResParamsOf(m_entry, 1.0, value, TSPS_SET_PITCH_DRAG, nullptr) ? 1 : 0;
    return id - 1;
}

void CPLETempoPitchSimple::UserReset() {
    SetValue(0, 1.0f);
    SetValue(1, 0.0f);
}

// ---- registration ------------------------------------------------------------------------------

namespace {

IAudioEffect* BuildResample(int32_t, const TAudioEffectSettings* s) {
    return new CResampleEff(s);
}
IAudioEffect* BuildInvisibleResample(int32_t, const TAudioEffectSettings* s) {
    return new CInvResampleEffect(s);
}
IAudioEffect* BuildTempoPitch(int32_t type, const TAudioEffectSettings* s) {
    switch (type) {
    case 142:
        return new CTempoPitchAutomatic(s);
    case 143:
        return new CTempoPitchStandard(s);
    case 144:
        return new CTempoPitchBeatMarker(s);
    default:
        return new CTempoPitchEff(s);
    }
}
IAudioEffect* BuildContainer(int32_t, const TAudioEffectSettings* s) {
    return new CTempoPitchResampleEffContainer(s);
}

// A pitch that the model's own tempo settings cannot hold goes to the object's tempo-pitch
// wrapper from the moment the effects are part of the program.
bool WrapperTakesPitch(PlayListEntry* object, double pitch) {
    // The wrapper is needed only for this one call, because SetValue hands the pitch on to the
    // entry. It is released on both outcomes.
    auto* wrapper = new (std::nothrow) CPLETempoPitchSimple(object);
    if (!wrapper)
        return false;
    const bool taken = wrapper->GetEntry() && wrapper->SetValue(1, static_cast<float>(pitch)) > 0;
    wrapper->Release();
    return taken;
}
// The comma expression exists to run the registration during static initialisation; the constant's
// value carries no information.
const bool g_pitchServiceRegistered = (RegisterObjectPitchService(), true);

} // namespace

void RegisterObjectPitchService() {
    SetObjectPitchService(WrapperTakesPitch);
}

// Several types share a builder. BuildTempoPitch tells 142, 143 and 144 apart by the type it
// receives, and 148 takes its default branch.
void RegisterTempoPitchEffectClasses() {
    for (int32_t type : {147, 149})
        RegisterAudioEffectClassIfAbsent(type, BuildResample);
    RegisterAudioEffectClassIfAbsent(156, BuildInvisibleResample);
    for (int32_t type : {142, 143, 144, 148})
        RegisterAudioEffectClassIfAbsent(type, BuildTempoPitch);
    RegisterAudioEffectClassIfAbsent(150, BuildContainer);
}
