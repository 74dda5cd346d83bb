// The tempo, pitch and resample settings of objects and of the master: read from and written into
// the tempo effects of chain 0 (the container 150 with its tempo/pitch effect 148 and resample
// effect 149, and the invisible resample effect 156), the MIDI object's own tempo and
// transposition, or the plain tempo factor of other objects.
#include "AudioEffects/AudioFXMainRuVi.h"

#include "AudioEffects/AudioEffChain.h"
#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/MarkerListEntry.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/TimeStretch.h"
#include "model/records/ProjektInfo.h"

#include <cmath>
#include <cstring>

namespace {

// Near uses this as its tolerance, and the object setter scales it by the old value: for an old
// factor of 2.0 a change of up to 2e-6 counts as no change.
constexpr double kNear = 1e-6;
constexpr uint32_t kNoTempoContribution = 0x2000000; // capability: the effect's factor is not a tempo
// A search with this type can hit effects of different types, so the loops that use it look at
// GetTypeId of each hit before they treat it.
constexpr int32_t kTempoPitchGroup = 140;
constexpr int32_t kTempoPitch = 148, kResample = 149, kContainer = 150, kInverseResample = 156, kMulti = 151;

bool Near(double a, double b) {
    return DoublesNearlyEqual(a, b, kNear);
}

// A negative answer to the range query means the effect has no such parameter; the range itself is
// thrown away. Ask this before reading or writing a parameter of an effect found by a group
// search, as the hits need not share the same parameters.
bool HasParameter(IAudioEffect* e, int32_t id) {
    float lo, hi, def;
    return e->GetParameterRangeById(id, &lo, &hi, &def) >= 0;
}

// An object without ple_Sample counts as not MIDI and falls through to the audio or plain tempo
// factor branches of the callers.
bool IsMidi(const PlayListEntry* o) {
    return o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI);
}

// The first effect of exactly this type anywhere in the chain (searched without creating).
IAudioEffect* FindType(IAudioEffect* chain, int32_t type) {
    // Null is accepted so that lookups can be nested: searching a missing container for its inner
    // effect simply gives null again.
    return chain ? chain->FindFirstEff(type, FIND_NO_CREATE) : nullptr;
}

const char* ObjectName(const PlayListEntry* o) {
    return o ? o->ple_Name : "";
}

// A chain 0 without backup gets one first; the working copy stands in the slot afterwards.
IAudioEffect* BackedUpChain(IAudioEffect** slot) {
    // The slot's address is needed because BackupEffect works on the slot itself. Callers must go
    // on with the returned pointer and not with one they read from the slot before. If no copy
    // comes back, the chain in the slot is used as it is.
    if (!slot || !*slot)
        return nullptr;
    if (!(*slot)->HasBackup()) {
        if (IAudioEffect* copy = (*slot)->BackupEffect(slot, true))
            return copy;
    }
    return *slot;
}

// Switches the target on or off as it needs processing; an active target loses its bypass.
bool SwitchAsNeeded(IAudioEffect* target) {
    bool changed = false;
    // Call this after the new values are written, because the effect is asked about the state it
    // has now. Asked earlier, it would be switched according to the old tempo and pitch.
    const bool needed = target->IsProcessingNeeded();
    if (target->IsActive(true) != needed) {
        target->SetActive(needed);
        changed = true;
    }
    // Lifting the bypass does not count as a change in the result; only the on/off switch does.
    if (target->IsActive(true) && target->IsBypassed(true))
        target->SetBypass(false);
    return changed;
}

// The reference tempo of the object's arrangement; -1.0 (traced) without one.
double ReferenceOrInvalid(const PlayListEntry* o, ProjektInfo* a) {
    // An arrangement passed in saves the search and also decides which reference tempo counts.
    // Callers test the result with IsValidBpm before they divide by it.
    ProjektInfo* arr = a ? a : FindArrangementOfObject(o);
    if (!arr) {
        TraceLog("%s(%ld): GetPlayListEntryTSPSResParams: cannot get tempo for %s PLE - no VIP found\n",
                 "AudioFXMainRuVi", static_cast<int32_t>(__LINE__), ObjectName(o));
        return -1.0;
    }
    return GetReferenceTempo(arr);
}

int32_t CountBeatMarkers(const ProjektInfo* p) {
    int32_t n = 0;
    // Only markers named exactly "Beat" count; the comparison respects case, so "beat" or "Beat 2"
    // is left out.
    for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
        if (std::strcmp(m->mle_Name, "Beat") == 0)
            ++n;
    return n;
}

// The MIDI object's tempo in ple_BPM and its source's pi_BPM; false within 1e-4.
bool SetMidiObjectTempo(PlayListEntry* o, double bpm) {
    // Both tempo fields are left alone when the difference is too small, so a false result also
    // tells the caller that no listener has to be informed. Otherwise the object gets the value
    // rounded to float and its source the full double.
    if (std::fabs(bpm - o->ple_BPM) < 1e-4)
        return false;
    o->ple_BPM = static_cast<float>(bpm);
    if (o->ple_PI)
        o->ple_PI->pi_BPM = bpm;
    return true;
}

} // namespace

// ---- chains ------------------------------------------------------------------------------------

bool GetPlayListEntryPitchFactor(IAudioEffect* chain, double* tempoOut, double* pitchOut, uint32_t f) {
    // Tempo factors are multiplied and pitches added over the effects found, starting from the
    // neutral 1.0 and 0.0. Two effects with factors 1.25 and 0.8 and pitches 2 and -3 give a tempo
    // of 1.0 and a pitch of -1.
    double tempo = 1.0, pitch = 0.0;
    bool result = false;
    if (chain) {
        // Unless bypass is to be ignored, the search itself already leaves out effects that are
        // not switched on.
        const uint32_t search =
            (f & TSPS_RES_FLAG_IGNORE_BYPASS) ? 0u : static_cast<uint32_t>(FIND_SWITCHED_ON);
        int32_t type;
        // The flags have a fixed rank: total factors before the user effect, the user effect
        // before the sample rate adaption. The losing bits must be cleared, because the end of the
        // loop tests them and would otherwise stop a total walk after its first effect.
        if (f & TSPS_RES_FLAG_TOTAL_FACTORS) {
            type = kTempoPitchGroup;
            if (f & TSPS_RES_FLAG_USER_DEFINED_EFFECT) {
                TraceLog(
                    "GetPlayListEntryPitchFactor warning: flag TSPS_RES_FLAG_USER_DEFINED_EFFECT is ignored "
                    "because TSPS_RES_FLAG_TOTAL_FACTORS is set\n");
                f &= ~TSPS_RES_FLAG_USER_DEFINED_EFFECT;
            }
            if (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) {
                TraceLog(
                    "GetPlayListEntryPitchFactor warning: flag TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION is ignored "
                    "because TSPS_RES_FLAG_TOTAL_FACTORS is set\n");
                f &= ~TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION;
            }
        } else if (f & TSPS_RES_FLAG_USER_DEFINED_EFFECT) {
            type = kContainer;
            if (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) {
                TraceLog(
                    "GetPlayListEntryPitchFactor warning: flag TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION is ignored "
                    "because TSPS_RES_FLAG_USER_DEFINED_EFFECT is set\n");
                f &= ~TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION;
            }
        } else if (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) {
            type = kInverseResample;
        } else {
            // Without a selecting flag the call behaves as if total factors had been asked for.
            type = kTempoPitchGroup;
            f |= TSPS_RES_FLAG_TOTAL_FACTORS;
        }
        // The lock is held for the whole walk, nested containers included. A return added inside
        // the loop would have to unlock first.
        chain->LockEffects();
        for (IAudioEffect* e = chain->FindFirstEff(type, search); e; e = chain->FindNextEff(type, search)) {
            double localTempo = 1.0, localPitch = 0.0;
            // A nested container gets its own walk, which collects the tempo/pitch and resample
            // effects inside it. The test against the chain itself prevents endless recursion when
            // the search returns its starting point. Only the bypass flag is handed down; the user
            // flag would make the inner call look for a container again.
            if (e->GetTypeId() == kContainer && e != chain) {
                result |= GetPlayListEntryPitchFactor(e, &localTempo, &localPitch,
                                                      TSPS_RES_FLAG_TOTAL_FACTORS |
                                                          (f & TSPS_RES_FLAG_IGNORE_BYPASS));
            } else if (!e->TestCapabilities(kNoTempoContribution)) {
                // With the ignore flag the values of a bypassed effect are counted too.
                if ((f & TSPS_RES_FLAG_IGNORE_BYPASS) || !e->IsBypassed(true)) {
                    if (HasParameter(e, 0))
                        localTempo = e->GetParameterValueById(0);
                    if (HasParameter(e, 1))
                        localPitch = e->GetParameterValueById(1);
                }
                // The result tells whether an effect is really at work, independent of the ignore
                // flag. A caller can therefore get a tempo of 1.5 together with false when the
                // effect that holds it is bypassed.
                if (e->IsSwitchedOn() && !e->IsBypassed(true))
                    result = true;
            }
            tempo *= localTempo;
            pitch += localPitch;
            // The user effect and the adaption effect are each taken from the first hit alone;
            // only the total multiplies over several.
            if (f & (TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION))
                break;
        }
        chain->UnlockEffects();
    }
    // The outputs are written on every path, so a null chain yields the neutral 1.0 and 0.0.
    // Either pointer may be null when the caller wants just one value.
    if (tempoOut)
        *tempoOut = tempo;
    if (pitchOut)
        *pitchOut = pitch;
    return result;
}

namespace {
// The effect of the container that parameter 5 selects (1.0: resample, else tempo/pitch).
IAudioEffect* SelectedInContainer(IAudioEffect* container) {
    return FindType(container, container->GetParameterValueById(5) == 1.0f ? kResample : kTempoPitch);
}
} // namespace

bool SetAFXChainTSPSResParams(IAudioEffect** slot, double t, double p, uint32_t f) {
    // The backup comes before any lookup, so that the effects found below belong to the chain that
    // now stands in the slot.
    IAudioEffect* chain = BackedUpChain(slot);
    if (!chain)
        return false;
    // Values that are neutral within the tolerance are made exactly neutral, so rounding left over
    // from a calculation such as 48000.0 / 44100 * 44100 / 48000 does not reach the effect as a
    // real change.
    if (Near(t, 1.0))
        t = 1.0;
    if (Near(p, 0.0))
        p = 0.0;
    bool changed = false;
    IAudioEffect* target = nullptr;
    bool containerPath = false;
    // The flags choose one target: the user flag leads to the container even when the adaption
    // flag is also set, the adaption flag alone to effect 156, and anything else to the container
    // as well.
    if (f & TSPS_RES_FLAG_USER_DEFINED_EFFECT) {
        if (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) {
            TraceLog("SetAFXChainTSPSResParams flags missmatch: TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION ignored "
                     "because "
                     "TSPS_RES_FLAG_USER_DEFINED_EFFECT is set\n");
            f &= ~TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION;
        }
        containerPath = true;
    } else if (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) {
        target = FindType(chain, kInverseResample);
    } else {
        if (f & TSPS_RES_FLAG_TOTAL_FACTORS)
            TraceLog(
                "SetAFXChainTSPSResParams flags missmatch: flag TSPS_RES_FLAG_TOTAL_FACTORS expects either "
                "TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION or TSPS_RES_FLAG_USER_DEFINED_EFFECT, by default "
                "TSPS_RES_FLAG_USER_DEFINED_EFFECT will be used\n");
        containerPath = true;
    }
    if (containerPath) {
        if (IAudioEffect* container = FindType(chain, kContainer)) {
            // The resample flag wins when both it and the tempo/pitch flag are set. Parameter 5 is
            // set along with the target so that the container's selection and the effect written
            // below agree; with neither flag the present selection stays.
            if (f & TSPS_RES_FLAG_RESAMPLE) {
                container->SetParameterValueById(5, 1.0f, false, false);
                target = FindType(container, kResample);
            } else if (f & TSPS_RES_FLAG_TEMPO_PITCH) {
                container->SetParameterValueById(5, 0.0f, false, false);
                target = FindType(container, kTempoPitch);
            } else {
                target = SelectedInContainer(container);
            }
        }
    }
    // The lookups create nothing, so a chain that lacks the effect ends here. Callers that want it
    // to appear have to update the chain's configuration beforehand.
    if (!target) {
        TraceLog("SetAFXChainTSPSResParams warning: effect is not available, skip\n");
        return false;
    }
    // The comparison is made in float because that is how the parameter is stored: the double 1.1
    // never equals the float 1.1, so without the cast an unchanged value would be written and
    // reported as a change each time.
    if (!(f & TSPS_RES_FLAG_KEEP_TEMPO) && HasParameter(target, 0) &&
        target->GetParameterValueById(0) != static_cast<float>(t)) {
        target->SetParameterValueById(0, static_cast<float>(t), true, true);
        changed = true;
    }
    if (!(f & TSPS_RES_FLAG_KEEP_PITCH) && HasParameter(target, 1) &&
        target->GetParameterValueById(1) != static_cast<float>(p)) {
        target->SetParameterValueById(1, static_cast<float>(p), true, true);
        changed = true;
    }
    // Runs last, since the decision to switch depends on the values just written.
    if (f & TSPS_RES_FLAG_SWITCH_EFFECT)
        changed |= SwitchAsNeeded(target);
    return changed;
}

namespace {
// The value is rounded first, so 1.9999 is read as 2 and gives code 4. This is not the exact
// inverse of Parameter3OfCode: code 2 writes the value 0, which reads back as code 0. Keep both
// tables in step when a code is added.
int32_t CodeOfParameter3(float v) {
    switch (static_cast<int32_t>(std::lround(v))) {
    case 0:
        return 0;
    case 1:
        return 8;
    case 2:
        return 4;
    case 3:
        return 32;
    case 4:
        return 16;
    case 5:
        return 512;
    case 8:
        return 2048;
    case 9:
        return 4096;
    default:
        return -1; // 6 and 7 keep the code read before
    }
}

// The parameter 3 value of a tempo/pitch code; -1 for a code not in the table.
float Parameter3OfCode(int32_t code) {
    // The caller handles 0, 1, 256 and negative codes itself before it asks this table.
    switch (code) {
    case 2:
        return 0;
    case 8:
        return 1;
    case 4:
        return 2;
    case 32:
        return 3;
    case 16:
        return 4;
    case 512:
        return 5;
    case 1024:
        return 6;
    case 128:
        return 7;
    case 2048:
        return 8;
    case 4096:
        return 9;
    default:
        return -1;
    }
}
} // namespace

// The last suitable effect in walk order decides. A tempo/pitch effect with parameter 3 at 2 gives
// code 4, but a resample effect after it turns the answer into 1. Effects that are off or bypassed
// do not take part, the flags are not used, and 0 means that nothing was found.
int32_t GetAFXChainTSPSResAlgorithm(IAudioEffect* chain, uint32_t) {
    if (!chain)
        return 0;
    int32_t code = 0;
    chain->LockEffects();
    for (IAudioEffect* e = chain->FindFirstEff(kTempoPitchGroup, FIND_SWITCHED_ON); e;
         e = chain->FindNextEff(kTempoPitchGroup, FIND_SWITCHED_ON)) {
        if (e->IsBypassed(true))
            continue;
        if (e->GetTypeId() == kTempoPitch && HasParameter(e, 3)) {
            const int32_t c = CodeOfParameter3(e->GetParameterValueById(3));
            if (c >= 0)
                code = c;
        } else if (e->GetTypeId() == kResample) {
            code = 1;
        }
    }
    chain->UnlockEffects();
    return code;
}

bool SetAFXChainTSPSResAlgorithm(IAudioEffect** slot, int32_t code, uint32_t f) {
    IAudioEffect* chain = BackedUpChain(slot);
    if (!chain)
        return false;
    // The algorithm is held by the effects inside the container, so without a container there is
    // nothing to set, not even for code 0.
    IAudioEffect* container = FindType(chain, kContainer);
    if (!container) {
        TraceLog("SetAFXChainTSPSResAlgorithm warning: tspsres container effect is not available, skip\n");
        return false;
    }
    bool changed = false;
    IAudioEffect* target = nullptr;
    float wanted = 0.0f;
    // Changes the container's selection, has the deferred change applied and marks the chain as
    // changed. It also sets the function's result, so a new selection is still reported when a
    // later step gives up.
    auto select = [&](float value) {
        container->SetParameterValueById(5, value, false, false);
        container->UserApplyDeferredChange(0, 1);
        chain->SetStateFlags(EFFECT_CONFIG_CHANGED);
        changed = true;
    };
    if (code < 0) {
        TraceLog("SetAFXChainTSPSResAlgorithm warning: effect is not available, skip\n");
        return false;
    }
    // Code 0 keeps the selected effect and, as wanted is still 0.0, sets its parameter 3 back to
    // 0.
    if (code == 0) {
        target = SelectedInContainer(container);
    } else if (code == 1 || code == 256) {
        // Codes 1 and 256 both belong to the resample effect and differ only in its parameter 3,
        // which becomes 0 or 1. The selection is touched only if it is not there yet.
        if (container->GetParameterValueById(5) < 0.5f)
            select(1.0f);
        IAudioEffect* tp = FindType(container, kTempoPitch);
        // The switching at the end looks at the target alone, so the effect that is not selected
        // has to be turned off here; otherwise both effects of the container could stay active.
        if (container->GetParameterValueById(5) == 1.0f && tp && tp->IsActive(true)) {
            tp->SetActive(false);
            TraceLog("tempo pitch effect on/off state was corrected\n");
        }
        wanted = code == 1 ? 0.0f : 1.0f;
        target = FindType(container, kResample);
    } else {
        if (container->GetParameterValueById(5) > 0.5f)
            select(0.0f);
        IAudioEffect* rs = FindType(container, kResample);
        // The mirror case: with tempo/pitch selected, a resample effect that is still active is
        // turned off.
        if (container->GetParameterValueById(5) == 0.0f && rs && rs->IsActive(true)) {
            rs->SetActive(false);
            TraceLog("resample effect on/off state was corrected\n");
        }
        wanted = Parameter3OfCode(code);
        // By now the selection may already have moved to tempo/pitch. An unknown code such as 3
        // therefore returns whether that happened and not simply false.
        if (wanted < 0.0f) {
            TraceLog("SetAFXChainTSPSResAlgorithm warning: effect is not available, skip\n");
            return changed;
        }
        target = FindType(container, kTempoPitch);
    }
    if (!target) {
        TraceLog("SetAFXChainTSPSResAlgorithm warning: effect is not available, skip\n");
        return changed;
    }
    // An unchanged algorithm is not written again, which also keeps the chain from being marked as
    // changed.
    if (HasParameter(target, 3) && !Near(target->GetParameterValueById(3), wanted)) {
        target->SetParameterValueById(3, wanted, true, true);
        chain->SetStateFlags(EFFECT_CONFIG_CHANGED);
        changed = true;
    }
    if (f & TSPS_RES_FLAG_SWITCH_EFFECT)
        changed |= SwitchAsNeeded(target);
    return changed;
}

// ---- objects -----------------------------------------------------------------------------------

double GetReferenceTempo(const ProjektInfo* a) {
    if (!a)
        return -1.0;
    // The order matters: a valid initial tempo comes first, then the current tempo if the project
    // is an arrangement, and for other projects entry 0 of the beat information. Null gives -1.0.
    if (IsValidBpm(a->pi_BPMInitial))
        return a->pi_BPMInitial;
    if (a->pi_Type == PI_TYPE_ARRANGEMENT)
        return a->pi_BPM;
    return GetBeatInfoRecordValue(&a->pi_BeatInfo, 0);
}

bool GetPlayListEntryTSPSResParams(const PlayListEntry* o, double* tempoOut, double* pitchOut, uint32_t f,
                                   ProjektInfo* a) {
    double tempo = 1.0, pitch = 0.0;
    bool result = false;
    if (!o) {
        // nothing
    } else if (IsMidi(o)) {
        // With the keep flag the tempo part is skipped altogether, so reading the pitch needs no
        // arrangement and traces nothing when there is none.
        if (!(f & TSPS_RES_FLAG_KEEP_TEMPO)) {
            const double ref = ReferenceOrInvalid(o, a);
            double factor = 1.0;
            // A MIDI factor has two parts: reference / 120 for the adaption and ple_BPM /
            // reference for the user. With a reference of 100 and an object at 90 these are 0.833
            // and 0.9, and the total is 0.75, which is 90 / 120. With none of the three flags the
            // factor stays 1.0, whereas a chain then returns its total.
            if (f & (TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION)) {
                if (IsValidBpm(ref))
                    factor = ref / 120.0;
                else
                    TraceLog("%s(%ld): GetPlayListEntryTSPSResParams: cannot get tempo for %s PLE - invalid "
                             "reference tempo\n",
                             "AudioFXMainRuVi", static_cast<int32_t>(__LINE__), ObjectName(o));
            }
            if ((f & (TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_USER_DEFINED_EFFECT)) && IsValidBpm(ref))
                factor *= o->ple_BPM / ref;
            tempo = factor;
            result = !Near(factor, 1.0);
        }
        if (!(f & TSPS_RES_FLAG_KEEP_PITCH)) {
            pitch = o->ple_Transpose;
            result = !Near(pitch, 0.0);
        }
    } else if (ObjectHasAudio(o)) {
        // An audio object without chain 0 keeps the neutral values and a false result.
        if (IAudioEffect* c0 = GetObjectChain(o, 0))
            result = GetPlayListEntryPitchFactor(c0, &tempo, &pitch, f);
    } else if (f & (TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_USER_DEFINED_EFFECT)) {
        // Here the factor is stored in the object itself. The result stays false, as no effect is
        // at work.
        tempo = o->ple_TimeFactor;
    }
    if (tempoOut)
        *tempoOut = tempo;
    if (pitchOut)
        *pitchOut = pitch;
    return result;
}

double GetPLETSPSFactorOf(const PlayListEntry* o, uint32_t f, ProjektInfo* a) {
    double tempo = 1.0;
    // Corrects the two keep flags whatever the caller passed: the tempo is always read and the
    // pitch is left out.
    GetPlayListEntryTSPSResParams(o, &tempo, nullptr,
                                  (f & ~TSPS_RES_FLAG_KEEP_TEMPO) | TSPS_RES_FLAG_KEEP_PITCH, a);
    return tempo;
}

double GetPLETSPSPitch(const PlayListEntry* o, uint32_t f) {
    double pitch = 0.0;
    // No arrangement is passed because only the tempo part would use it, and that part is switched
    // off by the keep flag.
    GetPlayListEntryTSPSResParams(o, nullptr, &pitch,
                                  (f & ~TSPS_RES_FLAG_KEEP_PITCH) | TSPS_RES_FLAG_KEEP_TEMPO, nullptr);
    return pitch;
}

bool SetPlayListEntryTSPSResParamsOf(PlayListEntry* o, double t, double p, uint32_t f, ProjektInfo* a) {
    // Infinite and undefined numbers are turned away before anything is read or written, as they
    // would pass the tolerance tests below as a change.
    if (!o || !std::isfinite(t) || !std::isfinite(p))
        return false;
    // The old values are read with the same flags as the new ones, so a user factor is compared
    // with a user factor and a total with a total.
    const double old = GetPLETSPSFactorOf(o, f, a);
    const double oldPitch = GetPLETSPSPitch(o, f);
    const bool setTempo = !(f & TSPS_RES_FLAG_KEEP_TEMPO), setPitch = !(f & TSPS_RES_FLAG_KEEP_PITCH);
    // These early exits apply only when a single value is to be set. If both are given, one may
    // differ while the other does not, so the branches below compare each on its own.
    if (setTempo && !setPitch && std::fabs(t - old) <= std::fabs(old) * kNear)
        return false;
    if (setPitch && !setTempo && Near(p, oldPitch))
        return false;
    bool result = false;
    if (IsMidi(o)) {
        // The adaption part of a MIDI object follows from the reference tempo and has no field of
        // its own, so a call for that part alone is refused.
        if (!(f & (TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_USER_DEFINED_EFFECT)))
            return false;
        if (setTempo && !Near(t, old)) {
            // The base turns the factor back into a tempo and must match the reading side. A user
            // factor of 0.9 at a reference of 100 gives 90 BPM, and a total of 0.75 on the base
            // 120 gives the same 90 BPM.
            double base = 120.0;
            const bool userAlone =
                (f & TSPS_RES_FLAG_USER_DEFINED_EFFECT) && !(f & TSPS_RES_FLAG_TOTAL_FACTORS);
            if (userAlone)
                base = ReferenceOrInvalid(o, a);
            if (IsValidBpm(base)) {
                // Listeners hear of it only when the stored tempo really changed and an
                // arrangement is known; the tempo is kept even without one.
                if (SetMidiObjectTempo(o, base * t)) {
                    result = true;
                    if (ProjektInfo* arr = a ? a : FindArrangementOfObject(o))
                        NotifyObjectListeners(arr, o, PE_OBJECT_TEMPO_CHANGED);
                }
            } else {
                TraceLog(
                    "%s(%ld) SetPlayListEntryTSPSResParams: cannot set tempo for %s PLE - invalid reference "
                    "tempo\n",
                    "AudioFXMainRuVi", static_cast<int32_t>(__LINE__), ObjectName(o));
            }
        }
        if (setPitch && !Near(p, oldPitch)) {
            // The MIDI transposition is a whole number, so a fractional pitch is rounded before it
            // is stored.
            SetTranspose(o, RoundToInt(p, 0.5));
            result = true;
        }
    } else if (ObjectHasAudio(o)) {
        // Chains and effects are created only for a value that has an effect. Setting 1.0 or 0.0
        // on an object without chains leaves it without chains.
        const bool needed =
            (f & TSPS_RES_FLAG_SWITCH_EFFECT) && ((setTempo && t != 1.0) || (setPitch && p != 0.0));
        bool created = false;
        if (!GetObjectChains(o) && needed) {
            InitObjectAudioFX(a, o, nullptr, -1);
            created = GetObjectChains(o) != nullptr;
        }
        IAudioEffect** chains = GetObjectChains(o);
        if (chains && chains[0]) {
            const bool adaptionAlone =
                (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) && !(f & TSPS_RES_FLAG_USER_DEFINED_EFFECT);
            const int32_t targetType = adaptionAlone ? kInverseResample : kContainer;
            // The chain may exist without the wanted effect, and the setter below creates none, so
            // the configuration is updated first.
            if (!FindType(chains[0], targetType) && needed)
                UpdateObjectChainConfiguration(o, a);
            // The chains are asked for again instead of using the pointer from above, so that
            // nothing depends on the update having left the array in place.
            result = SetAFXChainTSPSResParams(&GetObjectChains(o)[0], t, p, f);
        }
        // Only chains made by this very call are given back, and only if none is left after
        // compacting. Chains the object had before stay, even if they hold neutral values.
        if (created && CompactObjectChains(o) == 0)
            FreeObjectAudioFX(o);
    } else if ((f & (TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_USER_DEFINED_EFFECT)) && setTempo) {
        const double tf = o->ple_TimeFactor;
        // The tolerance is relative to the old factor, so very small and very large factors are
        // treated alike.
        if (std::fabs(t - tf) > std::fabs(tf) * kNear) {
            o->ple_TimeFactor = static_cast<float>(t);
            result = true;
        }
    }
    // Handles a call that was to keep the tempo but after which the factor reads differently. The
    // object's time factor is then brought up to date and the object marked as changed.
    if ((f & TSPS_RES_FLAG_KEEP_TEMPO) && GetPLETSPSFactorOf(o, f, a) != old) {
        UpdateObjectTimeFactor(a ? a : FindArrangementOfObject(o), o, false);
        o->ple_Flags |= PLE_CHANGED;
    }
    return result;
}

bool SetPLETSPSFactor(PlayListEntry* o, double t, uint32_t f, ProjektInfo* a) {
    // The 0.0 is never written, since the keep flag for the pitch is forced on.
    return SetPlayListEntryTSPSResParamsOf(o, t, 0.0,
                                           (f & ~TSPS_RES_FLAG_KEEP_TEMPO) | TSPS_RES_FLAG_KEEP_PITCH, a);
}

int32_t GetPLETSPSResAlgorithm(PlayListEntry* o, uint32_t f) {
    if (!o)
        return 0;
    if (ObjectHasAudio(o))
        return GetAFXChainTSPSResAlgorithm(GetObjectChain(o, 0), f);
    // Objects without audio have no effect to ask. A factor of 1.0 gives 0, and another one, such
    // as 1.5, gives 8.
    return Near(o->ple_TimeFactor, 1.0) ? 0 : 8;
}

bool SetPLETSPSResAlgorithm(PlayListEntry* o, int32_t code, uint32_t f) {
    if (!ObjectHasAudio(o) || code < 0)
        return false;
    bool created = false;
    // Code 0 sets an existing effect back and is no reason to create chains; only a positive code
    // together with the switch flag is.
    if ((f & TSPS_RES_FLAG_SWITCH_EFFECT) && code > 0) {
        if (!GetObjectChains(o)) {
            InitObjectAudioFX(nullptr, o, nullptr, -1);
            created = GetObjectChains(o) != nullptr;
        }
        if (GetObjectChain(o, 0) && !FindType(GetObjectChain(o, 0), kContainer))
            UpdateObjectChainConfiguration(o, nullptr);
    }
    IAudioEffect** chains = GetObjectChains(o);
    // Without chain 0 the setter is not reached and the result is false.
    const bool result = chains && chains[0] && SetAFXChainTSPSResAlgorithm(&chains[0], code, f);
    if (created && CompactObjectChains(o) == 0)
        FreeObjectAudioFX(o);
    return result;
}

bool ChooseTempoPitchAlgorithm(IAudioEffect** slot, PlayListEntry* o, int32_t mode) {
    IAudioEffect* chain = slot ? *slot : nullptr;
    IAudioEffect* container = FindType(chain, kContainer);
    // Both lookups pass null on, so a missing slot, chain or container all end in the one test
    // below.
    IAudioEffect* tp = FindType(container, kTempoPitch);
    if (!tp)
        return false;
    // If the tempo/pitch effect does not answer command 5 with a positive value, effect 151 of the
    // chain is asked instead. The answer matters only for the choice of algorithm 9 further down.
    bool capable = tp->Command(5, nullptr) > 0;
    if (!capable)
        if (IAudioEffect* multi = FindType(chain, kMulti))
            capable = multi->Command(5, nullptr) > 0;
    const ProjektInfo* source = o ? o->ple_PI : nullptr;
    const uint32_t kindWord = source ? source->pi_BeatInfo.bi_KindWord : 0;
    const float bit9 = (kindWord & 0x200) ? 1.0f : 0.0f;
    // An algorithm that is already set is respected: only mode 2 replaces it, with 8. The result
    // false tells the caller that no choice was made here, although parameter 13 may have been
    // brought up to date.
    if (tp->GetParameterValueById(3) != 0.0f) {
        if (source)
            tp->SetParameterValueById(13, bit9, true, true);
        if (mode == 2)
            tp->SetParameterValueById(3, 8.0f, true, true);
        return false;
    }
    // Without an object there is no material to judge, so the mode alone decides.
    if (!o) {
        tp->SetParameterValueById(3, mode == 2 ? 8.0f : 1.0f, true, true);
        tp->SetParameterValueById(6, 0.0f, true, true);
        tp->SetParameterValueById(1013, 1.0f, true, true);
        return true;
    }
    const uint32_t sampleFlags = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
    // Returns true here without touching a parameter: the effect keeps 0 in parameter 3 and can be
    // decided on in a later call.
    if (!source || !(sampleFlags & (SI_MEMORY | SI_HARDDISK | SI_WAVE)))
        return true;
    const int32_t kind = static_cast<int32_t>(kindWord & 0xFF);
    // Fewer than three beat markers do not count as marked material.
    const bool marked = CountBeatMarkers(source) >= 3;
    const SampleInfo* firstTrack = CountedListFirst<SampleInfo>(source->pi_SampleInfoList);
    const bool multi = firstTrack && firstTrack->si_Channels > 2;
    tp->SetParameterValueById(13, bit9, true, true);
    float algorithm;
    float p6 = 0.0f;
    // The first matching case wins, so the order is part of the rule. Kind 1 with four channels
    // and no markers gets algorithm 2 with parameter 6 at 0, while kind 1 in stereo with two
    // markers matches none of these cases and is decided by the last branch.
    if (kind == 1 && (marked || multi)) {
        algorithm = 2;
        p6 = marked ? 1.0f : 0.0f;
    } else if (kind == 2) {
        algorithm = 1;
        p6 = marked ? 1.0f : 0.0f;
    } else if (marked) {
        algorithm = 3;
        p6 = 1.0f;
    } else if (multi) {
        algorithm = 2;
    } else {
        double userTempo = 1.0, userPitch = 0.0;
        GetPlayListEntryTSPSResParams(o, &userTempo, &userPitch, TSPS_RES_FLAG_USER_DEFINED_EFFECT, nullptr);
        const int32_t rate = source->pi_Periods > 0 ? source->pi_Periods : 0;
        // The rate is tested first to avoid a division by zero. A size of 661500 at a rate of
        // 44100 is exactly 15.0 and does not yet count as long.
        const bool longSource = rate > 0 && static_cast<double>(source->pi_Size) / rate > 15.0;
        SampleInfo* track = nullptr;
        FindArrangementAndTrack(o, &track);
        const bool partner = track && FindVideoPartnerAbove(o, track, 0, o->ple_StartZeit) != nullptr;
        // Algorithm 9 needs all of this at once: mode 0, a capable effect, neutral user tempo and
        // pitch, parameter 17 off, and either a long source or a video partner. If one is missing,
        // 1 is used.
        algorithm = (mode == 0 && capable && Near(userTempo, 1.0) && Near(userPitch, 0.0) &&
                     tp->GetParameterValueById(17) < 0.5f && (longSource || partner))
                        ? 9.0f
                        : 1.0f;
    }
    tp->SetParameterValueById(3, algorithm, true, true);
    tp->SetParameterValueById(6, p6, true, true);
    tp->SetParameterValueById(1013, 1.0f, true, true);
    // Mode 1 replaces only the choices 1 and 3 by 8 and leaves 2 alone; mode 2 replaces every
    // choice. Parameter 6 keeps the value found for the original choice.
    if (mode == 1 && (algorithm == 1.0f || algorithm == 3.0f))
        tp->SetParameterValueById(3, 8.0f, true, true);
    if (mode == 2)
        tp->SetParameterValueById(3, 8.0f, true, true);
    return true;
}

double GetSourceTempoRatio(const PlayListEntry* o) {
    if (!o || IsMidi(o) || !o->ple_PI)
        return 1.0;
    const ProjektInfo* s = o->ple_PI;
    // The material tempo must be above 1.0, which also rules out a division by zero. Material at
    // 100 that is adapted to 125 gives 1.25.
    const double material = GetBeatInfoRecordValue(&s->pi_BeatInfo, 0);
    if (IsValidBpm(s->pi_BPMAdaptRealtime) && material > 1.0)
        return s->pi_BPMAdaptRealtime / material;
    return 1.0;
}

double GetArrangementTempoRatio(const ProjektInfo* a, const PlayListEntry* o) {
    if (!a || !o)
        return 1.0;
    if (IsMidi(o)) {
        const double ref = GetReferenceTempo(a);
        // With an initial tempo of 100 and a current tempo of 120 a MIDI object gets 1.2.
        return IsValidBpm(ref) ? a->pi_BPM / ref : 1.0;
    }
    ProjektInfo* s = o->ple_PI;
    if (!IsValidBpm(a->pi_BPMInitial) || !s)
        return 1.0;
    // A multiple of zero would divide by zero below. The 1.0 is stored in the source itself, so
    // this query can change the model.
    if (Near(s->pi_BPMMultipleToVIP, 0.0))
        s->pi_BPMMultipleToVIP = 1.0;
    const double m = s->pi_BPMMultipleToVIP;
    // The source's tempos are tried in a fixed order, and the first valid one is used. With an
    // arrangement at 120, a source adapted to 60 and a multiple of 2, the ratio is 120 / (2 * 60)
    // = 1.0. Without a valid source tempo the arrangement is compared with its own initial tempo.
    if (IsValidBpm(s->pi_BPMAdaptRealtime))
        return a->pi_BPM / (m * s->pi_BPMAdaptRealtime);
    if (IsValidBpm(s->pi_BPMInitial))
        return a->pi_BPM / (m * s->pi_BPMInitial);
    if (IsValidBpm(s->pi_BPM))
        return a->pi_BPM / s->pi_BPM;
    return a->pi_BPM / a->pi_BPMInitial;
}

double GetObjectTempoSyncFactor(const PlayListEntry* o, ProjektInfo* a) {
    ProjektInfo* arr = a ? a : (o ? FindArrangementOfObject(o) : nullptr);
    // The adapted tempo cancels out in the product when the multiple is 1: an arrangement at 120,
    // a source adapted to 125 and material at 100 give 0.96 * 1.25 = 1.2, which is 120 / 100. A
    // null object gives 1.0.
    return GetArrangementTempoRatio(arr, o) * GetSourceTempoRatio(o);
}

bool AdaptObjectToSampleRate(PlayListEntry* o, int32_t r, double T) {
    if (!o || r <= 0)
        return false;
    double user = GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, nullptr);
    IAudioEffect* c0 = GetObjectChain(o, 0);
    const ProjektInfo* source = o->ple_PI;
    const int32_t version = c0 ? c0->GetUserValue() : 0;
    // Chains with a user value in this range can carry the rate ratio as their user factor,
    // recognised by code 1 and a matching value, for instance 44100 / 48000 = 0.91875. It is set
    // back to 1.0, because the ratio gets its own effect below and would count twice.
    if (c0 && version > 0 && version < 0x0D240103 && source && GetPLETSPSResAlgorithm(o, 0) == 1 &&
        Near(user, static_cast<double>(source->pi_Periods) / r)) {
        SetPLETSPSFactor(o, 1.0, TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT, nullptr);
        user = 1.0;
    }
    double adaption = 1.0;
    // Equal rates need no adaption, and a source without a rate is treated in the same way.
    if (source && source->pi_Periods > 0 && source->pi_Periods != r) {
        adaption = static_cast<double>(source->pi_Periods) / r;
        SetPLETSPSFactor(o, adaption, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION | TSPS_RES_FLAG_SWITCH_EFFECT,
                         nullptr);
    }
    if (Near(user * adaption, T))
        return true;
    uint32_t f = TSPS_RES_FLAG_TOTAL_FACTORS | TSPS_RES_FLAG_SWITCH_EFFECT;
    // T goes to the adaption effect if there is one and the product misses T by less than 0.1,
    // otherwise to the user effect. With user 1.0 and adaption 0.91875, a T of 0.92 goes to the
    // adaption and a T of 1.5 to the user effect.
    f |= (adaption != 1.0 && std::fabs(user * adaption - T) < 0.1) ? TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION
                                                                   : TSPS_RES_FLAG_USER_DEFINED_EFFECT;
    SetPLETSPSFactor(o, T, f, nullptr);
    return true;
}

// ---- master ------------------------------------------------------------------------------------

namespace {
IAudioEffect* MasterChain0(ProjektInfo* a) {
    // A missing arrangement, a missing array and an empty array all give null, so callers need
    // just one test.
    return a && a->pi_MasterAudioFXChains && a->pi_MasterAudioFXChainCount > 0 ? a->pi_MasterAudioFXChains[0]
                                                                               : nullptr;
}
} // namespace

bool GetMasterTSPSResParams(ProjektInfo* a, double* tempo, double* pitch, uint32_t f) {
    // The neutral values are set first because the outputs must also be valid when there is no
    // master chain.
    if (tempo)
        *tempo = 1.0;
    if (pitch)
        *pitch = 0.0;
    IAudioEffect* c0 = MasterChain0(a);
    return c0 ? GetPlayListEntryPitchFactor(c0, tempo, pitch, f) : false;
}

double GetMasterTempoFactor(ProjektInfo* a, uint32_t f) {
    double t = 1.0;
    GetMasterTSPSResParams(a, &t, nullptr, f);
    return t;
}

double GetMasterPitch(ProjektInfo* a, uint32_t f) {
    double p = 0.0;
    GetMasterTSPSResParams(a, nullptr, &p, f);
    return p;
}

bool SetMasterTempoAndPitch(ProjektInfo* a, double t, double p, uint32_t f) {
    if (!a)
        return false;
    const bool setTempo = !(f & TSPS_RES_FLAG_KEEP_TEMPO), setPitch = !(f & TSPS_RES_FLAG_KEEP_PITCH);
    // Unlike the object setter, this compares exactly, without a tolerance.
    if (setTempo && !setPitch && GetMasterTempoFactor(a, f) == t)
        return false;
    if (setPitch && !setTempo && GetMasterPitch(a, f) == p)
        return false;
    // As with objects, the master chains are created only for a value that is not neutral and only
    // with the switch flag.
    const bool needed =
        (f & TSPS_RES_FLAG_SWITCH_EFFECT) && ((setTempo && t != 1.0) || (setPitch && p != 0.0));
    if (!a->pi_MasterAudioFXChains && needed)
        InitMasterAudioFX(a);
    // Chain 0 is looked up anew, as it may have been created just above or may still be missing.
    if (!MasterChain0(a))
        return false;
    const bool adaptionAlone =
        (f & TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION) && !(f & TSPS_RES_FLAG_USER_DEFINED_EFFECT);
    if (!FindType(MasterChain0(a), adaptionAlone ? kInverseResample : kContainer) && needed)
        UpdateMasterChainConfiguration(a);
    // The address of the slot is passed because the backup may put another chain into it. Chains
    // created for this call stay, even if nothing was changed in them.
    return SetAFXChainTSPSResParams(&a->pi_MasterAudioFXChains[0], t, p, f);
}

int32_t GetMasterTSPSResAlgorithm(ProjektInfo* a, uint32_t f) {
    IAudioEffect* c0 = MasterChain0(a);
    return c0 ? GetAFXChainTSPSResAlgorithm(c0, f) : 0;
}
