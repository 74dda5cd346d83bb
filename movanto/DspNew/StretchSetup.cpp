// The block call of the tempo-pitch effect: tempo and pitch validated, the engine built or taken
// over when the buffering it needs changed, configured for the effect's algorithm, restarted with
// a new ring, run for one block and its frames copied back into the effect's block.
#include "DspNew/StretchEngine.h"

#include "AudioEffects/FxTempoPitch.h"
#include "RuViCore/NumericHelpers.h"

#include <win32/realtime.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace stretch {

namespace {

TimeStretchEngine* EngineOf(TimeStretchContext* c) {
    return static_cast<TimeStretchEngine*>(c->engine);
}
InputRing* RingOf(TimeStretchContext* c) {
    return static_cast<InputRing*>(c->ring);
}

// Without a callback each parameter reads as 0, so the callers' zero cases are also the defaults.
float Parameter(TimeStretchContext* c, int32_t index) {
    return c->parameter ? c->parameter(c, index) : 0.0f;
}

bool OnProcessingThread() {
    return win32::tRealTimeDepth > 0;
}

// A build owns its ring and engine until they are handed over. Whoever takes them must clear or
// swap the pointers first, or they would be freed here while in use.
void FreeBuild(EngineBuild* b) {
    if (!b)
        return;
    if (b->ring) {
        FreeInputRing(b->ring);
        delete b->ring;
    }
    DestroyEngine(b->engine);
    delete b;
}

// All or nothing: if the ring, the engine or the ring's storage can't be had, the parts already
// made are freed and null is returned.
EngineBuild* MakeBuild(const TimeStretchContext* c, int32_t multiplier, int32_t bufferSize) {
    auto* b = new (std::nothrow) EngineBuild();
    if (!b)
        return nullptr;
    b->multiplier = multiplier;
    b->bufferSize = bufferSize;
    b->ring = new (std::nothrow) InputRing();
    b->engine = NewEngine(multiplier, c->effectBlockLength, c->sixteenBit);
    if (!b->ring || !b->engine ||
        !ConstructInputRing(b->ring, c->sixteenBit, multiplier, bufferSize, c->effectBlockLength)) {
        FreeBuild(b);
        return nullptr;
    }
    return b;
}

// Exactly 12 semitones either way still counts as within the octave; 12.1 does not.
bool InBeyondOctave(float p) {
    return (p > 12 && p <= 24) || (p >= -24 && p < -12);
}

// The three ranges join without gap or overlap over the 0.1 to 10 that ClampTempo lets through, so
// one and only one holds for a clamped tempo. Tempo 2 is in the default range, 4 in range 2 and
// 0.25 in range 2 as well.
bool InRange(int32_t range, float t) {
    switch (range) {
    case 5:
        return (t > 4 && t <= 10) || (t >= 0.1f && t < 0.25f);
    case 2:
        return (t > 2 && t <= 4) || (t >= 0.25f && t < 0.5f);
    default:
        return (t > 0.5f && t <= 2) || (t >= 0.5f && t < 2);
    }
}

// The tests run in rising priority, each overwriting the size before it: 0x10 together with 0x8
// gives 70000, or 28000 when small, not 40000. No bit set gives 90000.
int32_t BufferSizeOf(uint32_t bits, bool small, int32_t blockLength, float tempo) {
    int32_t size = 90000;
    if (bits & 0x10)
        size = 40000;
    if (bits & 0x2)
        size = 90000;
    if (bits & 0x200)
        size = 30000;
    if (bits & 0x4)
        size = small ? 30000 : 90000;
    if (bits & (0x20 | 0x800))
        size = small ? 28000 : 90000;
    if (bits & 0x8)
        size = small ? 28000 : 70000;
    // Grows with the input one block takes: a block length of 8192 at tempo 10 gives 81920 / 2 =
    // 40960, while shorter or slower blocks stay at 40000.
    if (bits & 0x80)
        size = std::max(40000, static_cast<int32_t>(blockLength * tempo) / 2);
    if (bits & 0x400)
        size = small ? 28000 : 70000;
    return size;
}

// Input samples are output samples divided by the stretch: 4096 at factor 0.5 need 8192. The
// negated test also turns a NaN factor into 0, which StretchProcess takes as nothing to run.
int32_t BlockInput(int32_t samples, double grainFactor, bool nearest) {
    if (!(grainFactor > 0))
        return 0;
    const double v = samples / grainFactor;
    return nearest ? RoundToInt(v, 0.5) : static_cast<int32_t>(v);
}

// Quality from the "quality" parameter.
void QualityFromParameter(TimeStretchEngine* e, TimeStretchContext* c) {
    // Values 1 to 23 match no branch and leave the qualities as they are. The settings copies are
    // written too because SetStretchFactor reloads the working values from them.
    const int32_t q = static_cast<int32_t>(Parameter(c, 15));
    if (q == 24) {
        const int32_t v = e->automation ? 0 : 24;
        e->initialQuality = e->resampleQuality = e->settings.initialQuality = e->settings.resampleQuality = v;
    } else if (q == 0) {
        e->initialQuality = e->resampleQuality = e->settings.initialQuality = e->settings.resampleQuality = 0;
    } else if (q < 0 || q > 24) {
        // Outside 0..24 counts as 0.
        Diagnose(e, "Parameter ResamQuality ungültig");
        e->initialQuality = e->resampleQuality = e->settings.initialQuality = e->settings.resampleQuality = 0;
    }
}

// The ratio is a length factor: pitch +12 gives 0.5, half as many frames, and -12 gives 2.
void RatioFromPitch(TimeStretchEngine* e, float pitch) {
    const double r = pitch != 0 ? SemitonesToRatio(pitch) : 1.0;
    e->resampleRatio = e->grainResample = e->resampleRatioCopy = r;
}

void SkipRule(TimeStretchEngine* e) {
    if (e->resampleRatio == 1.0 && !e->automation)
        e->skipUnityResample = 1;
}

// The configuration row of the algorithm bit; the block input count in samples.
int32_t Configure(TimeStretchEngine* e, TimeStretchContext* c, uint32_t bits, float pitch,
                  double inverseTempo, int32_t blockSamples) {
    int32_t input = 0;
    // Needs resampleRatio, grainAlgorithm and resampleOnly set beforehand, since
    // ApplyStretchSettings derives grainFactor from them and the input count is divided by that
    // factor.
    auto finish = [&](bool nearest) {
        e->fadeWeight = 0;
        e->settings.pitch = pitch;
        ApplyStretchSettings(e);
        input = BlockInput(blockSamples, e->grainFactor, nearest);
    };
    // The beat, slice and pitch-synchronous kinds run as the correlation stretch; 0x400 and
    // 0x1000 have no row.
    if (bits & (0x2 | 0x4 | 0x10 | 0x20 | 0x800))
        bits = 0x8;
    // Replaces the raw bits StretchProcess stored, so the engine sees the kind that really runs.
    e->settings.algorithmFlags = bits;
    if (bits & 0x200) {
        e->resampleOnly = 0;
        SkipRule(e);
        e->settings.smoothing = static_cast<int32_t>(Parameter(c, 16));
        QualityFromParameter(e, c);
        // The slot template carries the smoothing, held to 0..6, into the slots when
        // RestartStretchEngine resets them.
        e->slotTemplate.frameIndex = std::clamp(e->settings.smoothing, 0, 6);
        e->refineMarkers = 0;
        e->settings.settingsMode = 2;
        e->grainAlgorithm = 2;
        e->fadeShape = 0;
        e->pitchAnalysis = 0;
        e->sliceMode = 2;
        e->grainSlotCount = 500;
        RatioFromPitch(e, pitch);
        finish(false);
    } else if (bits & 0x8) {
        e->resampleOnly = 0;
        SkipRule(e);
        QualityFromParameter(e, c);
        e->settings.settingsMode = 1;
        e->sliceMode = 1;
        e->grainAlgorithm = 1;
        e->fadeShape = 0;
        e->pitchAnalysis = 1;
        e->grainSlotCount = 100;
        e->beatSensitivity = 5.0f;
        // Short transitions are on unless parameter 14 exceeds 0.5; SetStretchFactor then ignores
        // the splice table's lengths.
        e->shortTransition = Parameter(c, 14) > 0.5f ? 0 : 1;
        RatioFromPitch(e, pitch);
        finish(true);
    } else if (bits & 0x80) {
        e->resampleOnly = 1;
        e->settings.settingsMode = 1;
        // Here the resampler alone changes the tempo, so its ratio comes from the tempo and not
        // from the pitch.
        e->resampleRatio = inverseTempo;
        e->grainResample = e->resampleRatioCopy = e->resampleRatio;
        const int32_t q = e->automation ? 0 : 24;
        e->initialQuality = e->resampleQuality = e->settings.initialQuality = e->settings.resampleQuality = q;
        e->sliceMode = 1;
        e->grainAlgorithm = 1;
        e->fadeShape = 0;
        e->pitchAnalysis = 0;
        e->grainSlotCount = 100;
        e->fadeWeight = 0;
        e->settings.pitch = pitch;
        ApplyStretchSettings(e);
        // With resampleOnly set grainFactor is 1 and says nothing about the input, so the inverse
        // tempo divides directly: 4096 samples at 0.5 take 8192.
        input = static_cast<int32_t>(blockSamples / e->settings.inverseTempo);
    }
    e->synth.grainSlotCount = e->grainSlotCount;
    return input;
}

} // namespace

// The result is rounded to single precision before it widens back to double, so every caller works
// with the same rounded ratio.
double SemitonesToRatio(double semitones) {
    return static_cast<float>(std::pow(2.0, -semitones / 12.0));
}

// NaN fails the comparison with itself and becomes 1, as does 0. A negative tempo isn't mirrored
// but ends at 0.1.
float ClampTempo(float t) {
    if (!(t == t) || t == 0)
        return 1.0f;
    return std::clamp(t, 0.1f, 10.0f);
}

float ClampPitch(float p) {
    if (!(p == p))
        return 0.0f;
    return std::clamp(p, -24.0f, 24.0f);
}

// Looks up both times for a stretch factor: 1.05 gives crossfade 3300 and splice 1300, 0.9 gives
// 2600 and 1200. At exactly 1, from 1.99 up and from 0.25 down both take the default.
void SpliceTimes(double f, int32_t spliceDefault, int32_t* crossfade, int32_t* splice) {
    struct Row {
        double lo, hi;
        bool loOpen;
        int32_t crossfade, splice;
    };
    // Above 1: [lo, hi); below 1: (lo, hi].
    static const Row kUp[] = {{1.0, 1.002, true, 1400, 1000},     {1.002, 1.006, false, 1600, 1000},
                              {1.006, 1.015, false, 2900, 1100},  {1.015, 1.04, false, 3200, 1200},
                              {1.04, 1.08, false, 3300, 1300},    {1.08, 1.1251, false, 3900, 1450},
                              {1.1251, 1.351, false, 3700, 1400}, {1.351, 1.4, false, 3300, 1400},
                              {1.4, 1.451, false, 2900, 1325},    {1.451, 1.51, false, 2400, 1250},
                              {1.51, 1.651, false, 1800, 1100},   {1.651, 1.751, false, 1500, 1000},
                              {1.751, 1.851, false, 1200, 1000},  {1.851, 1.99, false, 900, 900}};
    // Rows run from 1 downwards and share their edges; a shared edge belongs to the lower row, so
    // 0.85 falls in the 0.81 row. An edit must keep neighbouring edges equal, or factors in the
    // gap drop to the default.
    static const Row kDown[] = {
        {0.995, 1.0, true, 1400, 1000},   {0.99, 0.995, true, 1900, 1000},  {0.975, 0.99, true, 2400, 1100},
        {0.965, 0.975, true, 2600, 1100}, {0.951, 0.965, true, 2800, 1200}, {0.85, 0.951, true, 2600, 1200},
        {0.81, 0.85, true, 2300, 1300},   {0.71, 0.81, true, 2200, 1200},   {0.65, 0.71, true, 1700, 1100},
        {0.61, 0.65, true, 1200, 1000},   {0.25, 0.61, true, 900, 900}};
    *crossfade = *splice = spliceDefault;
    if (f == 1.0 || f >= 1.99 || f <= 0.25)
        return;
    if (f > 1.0) {
        for (const Row& r : kUp)
            if ((r.loOpen ? f > r.lo : f >= r.lo) && f < r.hi) {
                *crossfade = r.crossfade;
                *splice = r.splice;
                return;
            }
    } else {
        for (const Row& r : kDown)
            if (f > r.lo && (r.hi == 1.0 ? f < r.hi : f <= r.hi)) {
                *crossfade = r.crossfade;
                *splice = r.splice;
                return;
            }
    }
}

// Splits the wanted length change between grains and resampler, then derives the splice lengths.
// It reads the settings, the algorithm, resampleRatio and the sample rate, so it must run again
// after any of them changes.
void SetStretchFactor(TimeStretchEngine* e, double inverseTempo) {
    e->initialQuality = e->settings.initialQuality;
    e->resampleQuality = e->settings.resampleQuality;
    switch (e->grainAlgorithm) {
    case 1:
    case 2:
    case 4:
        e->grainFactorBase = inverseTempo;
        // The grains make up for what the resampler does to the length: tempo 1 with pitch +12 has
        // ratio 0.5, so the grains stretch by 2 and 2 * 0.5 leaves the length unchanged.
        e->grainFactor = e->resampleRatio != 0 ? inverseTempo / e->resampleRatio : inverseTempo;
        e->grainResample = e->grainPitchSplit = e->followerScale = 1.0;
        break;
    // No resampling in this kind: a ratio set earlier is overwritten with 1 and the grains carry
    // the whole tempo change.
    case 0:
        e->grainFactorBase = e->grainFactor = inverseTempo;
        e->resampleRatio = e->grainPitchSplit = e->followerScale = 1.0;
        break;
    case 3:
        if (e->resampleRatio == 0)
            e->resampleRatio = 1.0;
        if (e->grainResample == 0)
            e->grainResample = 1.0;
        e->grainFactorBase = e->grainFactor = inverseTempo;
        e->grainPitchSplit = 1.0;
        break;
    default:
        break;
    }
    // Comes after the switch because it overrides its result: the grains run at 1 and the
    // resampler carries the whole change.
    if (e->resampleOnly) {
        e->grainFactorBase = e->resampleRatio;
        e->grainFactor = e->grainResample = e->grainPitchSplit = e->followerScale = 1.0;
    }
    if (e->grainResample == 0)
        e->grainResample = 1.0;
    // PullInto hands this to SyncStretchSource, which passes it on with the material's end to the
    // slots.
    e->markerFactor = e->resampleOnly ? e->resampleRatio : inverseTempo;
    // The lower default stays in the settings until RestartStretchEngine puts 1000 back.
    if (e->grainFactor > 1.99 || e->grainFactor < 0.61)
        e->settings.spliceDefault = 900;
    e->spliceTime = e->crossfadeTime = e->settings.spliceDefault;
    if (e->grainAlgorithm == 1 || e->grainAlgorithm == 4)
        SpliceTimes(e->grainFactor, e->settings.spliceDefault, &e->crossfadeTime, &e->spliceTime);
    const int32_t rate = e->sampleRate > 0 ? e->sampleRate : 44100;
    // The times are frames at 44100 scaled to the real rate: 1300 at 48000 gives 1414. The product
    // is formed in 32 bits, so the table's times must stay small enough for the rate.
    e->spliceLength = static_cast<int32_t>(static_cast<int32_t>(rate * e->spliceTime) * (1.0 / 44100));
    e->crossfadeLength = static_cast<int32_t>(static_cast<int32_t>(rate * e->crossfadeTime) * (1.0 / 44100));
    // Replaces both scaled times by one fixed duration, about 21.5 ms, or 1034 frames at 48000.
    if (e->shortTransition)
        e->spliceLength = e->crossfadeLength = static_cast<int32_t>(rate * 0.021541950113378686);
    // Low rates can scale a time below 200 frames: 900 at 8000 gives 163, so 900 frames are used
    // instead.
    if (e->spliceLength < 200)
        e->spliceLength = 900;
    if (e->crossfadeLength < 200)
        e->crossfadeLength = 900;
    // Under automation the shown factor keeps its last value.
    if (!e->automation)
        e->grainFactorShown = e->grainFactor;
}

// Blocks are counted in single samples and the engine works in stereo frames, hence the halves.
// The io counts must be set before this call.
void ApplyStretchSettings(TimeStretchEngine* e) {
    SetStretchFactor(e, e->settings.inverseTempo);
    e->blockFrames = e->io.blockSamples / 2;
    e->blockInputFrames = e->io.blockInput / 2;
    SetStretchFactor(e, e->settings.inverseTempo);
}

// Expects slotTemplate, settings and the io counts to be filled in already, which is why
// StretchProcess calls it after Configure.
void RestartStretchEngine(TimeStretchEngine* e) {
    e->settings.spliceDefault = 1000;
    switch (e->settings.settingsMode) {
    case 1:
        e->sliceMode = 1;
        break;
    case 3:
        e->sliceMode = 0;
        break;
    case 2:
        e->sliceMode = 2;
        break;
    default:
        break;
    }
    ResetSlots(&e->synth.table, e->slotTemplate);
    SetStretchFactor(e, e->settings.inverseTempo);
    // The rate is set after the first SetStretchFactor, so ApplyStretchSettings at the end is what
    // gives the splice lengths their values for this rate.
    e->sampleRate = e->settings.inputRate > 0 ? e->settings.inputRate : 44100;
    ResetEngineState(e);
    ApplyStretchSettings(e);
}

// The first of the two names in list order ends the search, so at most one end is reported and the
// others stay -1. Names compare without regard to case.
bool FindEndMarkers(const TimeStretchContext* c, int32_t* dataEnd, int32_t* loopEnd, int32_t* dataEndSample) {
    *dataEnd = *loopEnd = *dataEndSample = -1;
    if (!c)
        return false;
    // The count comes from outside and is held to the room of the marker array.
    const int32_t n = std::min(c->markerListCount, kStretchMarkerRoom);
    for (int32_t i = 0; i < n; ++i) {
        if (strcasecmp(c->markers[i].name, "Data end") == 0) {
            *dataEnd = c->markers[i].position;
            *dataEndSample = c->markers[i].sample;
            return true;
        }
        if (strcasecmp(c->markers[i].name, "Loop end") == 0) {
            *loopEnd = c->markers[i].position;
            return true;
        }
    }
    return false;
}

void SyncStretchSource(TimeStretchContext* c, int32_t position, double factor) {
    if (!c)
        return;
    // Emptied before the pull, so an end marker from the previous pull can't be found again below.
    c->markerListCount = 0;
    // The preroll length counts when a preroll is set or kept; otherwise a whole block is pulled.
    const int32_t n =
        (c->preroll && c->prerollLength > 0) || c->keepPreroll ? c->prerollLength : c->byteLength;
    if (n > 0 && c->preroll && c->pull) {
        // A failed pull leaves silence, not old storage, and the caller still counts the frames as
        // delivered.
        if (!c->pull(c, c->preroll, n))
            std::memset(c->preroll, 0, static_cast<size_t>(n));
    }
    // A negative position asks for the pull alone, without looking for the end.
    if (position < 0)
        return;
    int32_t dataEnd = -1, loopEnd = -1, sample = -1;
    // A "Loop end" hit also returns true but leaves dataEnd at -1, so it sets no end here.
    if (FindEndMarkers(c, &dataEnd, &loopEnd, &sample) && dataEnd > 0) {
        // An absolute sample number wins; otherwise the marker counts from the start of this pull:
        // position 9000 and marker 500 give 9500.
        const int32_t end = sample >= 0 ? sample : position + dataEnd;
        if (TimeStretchEngine* e = EngineOf(c)) {
            SetSlotEnds(&e->synth.table, end, factor);
            e->io.sourceLength = end;
        }
    }
}

// Only compares and computes, changing nothing in the context, so both PrepareStretchEngine and
// StretchProcess can ask it and look for the same build.
BuildNeed StretchBuildNeed(const TimeStretchContext* c, float tempo, float pitch, bool small) {
    BuildNeed need;
    need.bufferSize = BufferSizeOf(c->algorithmFlags, small, c->effectBlockLength, tempo);
    need.multiplier = c->bufferMultiplier;
    // The stored multiplier describes an engine that exists; without one the count starts from 1.
    if (!c->engineBuilt)
        need.multiplier = 1;
    if (c->algorithmFlags == 0)
        return need;
    // Stays true while an octave crossing has not yet been worked into the multiplier; the
    // resample kind 0x80 has no such crossing.
    bool pending = false;
    const bool beyond = InBeyondOctave(pitch);
    const int32_t octave = (c->algorithmFlags & 0x80) ? 1 : (beyond ? 2 : 1);
    if (!(c->algorithmFlags & 0x80))
        pending = beyond != InBeyondOctave(c->lastPitch);
    // A rebuild takes the tempo as the last one, so the later ranges compare equal.
    float last = c->lastTempo;
    for (int32_t range : {5, 2, 1})
        if (InRange(range, tempo) != InRange(range, last)) {
            // From tempo 1 to 3, range 5 agrees for both, range 2 differs and gives 2. From 1 to 6
            // with pitch going from 0 to 15, range 5 differs and the octave doubles it to 10.
            need.multiplier = range;
            if (pending) {
                need.multiplier *= octave;
                pending = false;
            }
            need.rebuild = true;
            last = tempo;
        }
    if (pending) {
        // The pitch crossed the octave but the tempo kept its range, so the present multiplier is
        // doubled or halved, 1 staying 1 on the way down.
        need.multiplier = beyond ? need.multiplier * 2 : std::clamp(need.multiplier / 2, 1, 100);
        need.rebuild = true;
    }
    return need;
}

// The old engine and ring go first, so if the new build fails the context has neither and
// engineBuilt stays 0.
void BuildStretchEngine(TimeStretchContext* c, int32_t multiplier, int32_t) {
    if (!c)
        return;
    FreeStretchEngine(c);
    EngineBuild* b = MakeBuild(c, multiplier, c->bufferSize > 0 ? c->bufferSize : 90000);
    if (!b)
        return;
    c->engine = b->engine;
    c->ring = b->ring;
    // Ownership passes to the context; the cleared pointers leave an empty shell to delete.
    b->engine = nullptr;
    b->ring = nullptr;
    delete b;
    c->engineBuilt = 1;
}

// Frees what is in use; builds still waiting in pending or retired belong to ReleaseStretchBuilds.
void FreeStretchEngine(TimeStretchContext* c) {
    if (!c)
        return;
    if (InputRing* r = RingOf(c)) {
        FreeInputRing(r);
        delete r;
    }
    DestroyEngine(EngineOf(c));
    c->ring = c->engine = nullptr;
    c->engineBuilt = 0;
}

void ReleaseStretchBuilds(TimeStretchContext* c) {
    if (!c)
        return;
    // The exchange empties the slot and takes the pointer in one step, so no second caller can get
    // the same build to free.
    FreeBuild(static_cast<EngineBuild*>(c->retired.exchange(nullptr)));
    FreeBuild(static_cast<EngineBuild*>(c->pending.exchange(nullptr)));
}

// Makes the build the current settings need and leaves it in pending for Rebuild to take over on
// the processing thread. True also when nothing has to be made; false when memory runs out.
bool PrepareStretchEngine(TimeStretchContext* c) {
    if (!c)
        return false;
    // Emptying retired comes first, even when no new build is needed, because Rebuild refuses to
    // swap while it is occupied.
    FreeBuild(static_cast<EngineBuild*>(c->retired.exchange(nullptr)));
    const float tempo = ClampTempo(c->tempo), pitch = ClampPitch(c->pitch);
    const bool small = Parameter(c, 6) == 1.0f && c->markerCount > 1;
    BuildNeed need = StretchBuildNeed(c, tempo, pitch, small);
    if (c->engineBuilt && !need.rebuild && need.bufferSize == c->builtBufferSize)
        return true;
    auto* old = static_cast<EngineBuild*>(c->pending.load());
    // A matching build is already waiting, so repeated calls don't allocate again.
    if (old && old->bufferSize == need.bufferSize && old->multiplier == need.multiplier)
        return true;
    EngineBuild* b = MakeBuild(c, need.multiplier, need.bufferSize);
    if (!b)
        return false;
    b->tempo = tempo;
    b->pitch = pitch;
    // A build for outdated settings that was still waiting is replaced and freed here.
    FreeBuild(static_cast<EngineBuild*>(c->pending.exchange(b)));
    return true;
}

namespace {

// Steps 4 to 6: the build the settings need, made here away from the processing thread or taken
// over from the GUI thread's build inside it. False when none can be had.
void Rebuild(TimeStretchContext* c, int32_t multiplier, int32_t rate) {
    // Off the processing thread allocating is allowed, so the engine is made at once. On it, the
    // code below only exchanges pointers and frees nothing.
    if (!OnProcessingThread()) {
        c->bufferMultiplier = multiplier;
        BuildStretchEngine(c, multiplier, rate);
        c->builtBufferSize = c->bufferSize;
        return;
    }
    auto* b = static_cast<EngineBuild*>(c->pending.load());
    // Both sides compute size and multiplier on their own, and a build for other settings is not
    // taken.
    if (!b || b->bufferSize != c->bufferSize || b->multiplier != multiplier)
        return; // keep playing on the engine there is; the GUI thread's build comes later
    // Storing over an occupied slot would lose the only pointer to the earlier engine and ring.
    if (c->retired.load())
        return; // the last one has not been freed yet
    c->pending.store(nullptr);
    auto* old = b;
    // After the swaps the shell holds the old engine and ring, and retired passes them on to be
    // freed by PrepareStretchEngine. The new ring comes with restart set, so this block restarts
    // the engine.
    std::swap(old->engine, *reinterpret_cast<TimeStretchEngine**>(&c->engine));
    std::swap(old->ring, *reinterpret_cast<InputRing**>(&c->ring));
    c->retired.store(old);
    c->engineBuilt = c->engine ? 1 : 0;
    c->bufferMultiplier = multiplier;
    c->builtBufferSize = c->bufferSize;
}

} // namespace

// Returns the block's sample count, also when the frames are left as they came, or 0 without a
// context, effect or engine.
int32_t StretchProcess(TimeStretchContext* c, void* effect) {
    if (!c || !effect)
        return 0;
    int32_t rate = c->rate ? c->rate(c) : 0;
    if (rate <= 0)
        rate = 44100;
    float tempo = ClampTempo(c->tempo), pitch = ClampPitch(c->pitch);
    ++c->calls;
    const uint32_t bits = c->algorithmFlags;
    const bool neutral =
        (bits & 0x10) ? (tempo == 1 && pitch == 0 && c->formant == 0) : (tempo == 1 && pitch == 0);
    if (neutral && ++c->neutralCalls > 10)
        c->active = 0;
    const bool small = Parameter(c, 6) == 1.0f && c->markerCount > 1;
    if (!c->engineBuilt) {
        c->markerListCount = 0;
        // Rebuild reads the size from the context, so it must be set first. The neutral last tempo
        // and pitch below make StretchBuildNeed compare with a plain engine of multiplier 1.
        c->bufferSize = BufferSizeOf(bits, small, c->effectBlockLength, tempo);
        c->lastPitch = 0;
        c->lastTempo = 1.0f;
        c->octaveFactor = 1;
        c->bufferMultiplier = 1;
        Rebuild(c, 1, rate);
        if (TimeStretchEngine* e = EngineOf(c))
            e->settings.spliceDefault = 1000;
    }
    c->bufferSize = BufferSizeOf(bits, small, c->effectBlockLength, tempo);
    if (c->bufferSize != c->builtBufferSize)
        Rebuild(c, 1, rate);
    if (bits != 0) {
        const BuildNeed need = StretchBuildNeed(c, tempo, pitch, small);
        c->octaveFactor = InBeyondOctave(pitch) && !(bits & 0x80) ? 2 : 1;
        if (need.rebuild) {
            // If the processing thread finds no fitting build, the multiplier stays, the last
            // tempo and pitch are not updated, and the next block asks again.
            const int32_t before = c->bufferMultiplier;
            Rebuild(c, need.multiplier, rate);
            // Settings take effect once the build with them runs.
            if (c->bufferMultiplier == need.multiplier || !OnProcessingThread() ||
                before == need.multiplier) {
                c->lastPitch = pitch;
                c->lastTempo = tempo;
            }
        }
    }
    TimeStretchEngine* e = EngineOf(c);
    InputRing* ring = RingOf(c);
    if (!e || !ring)
        return 0;
    // Step 8.
    e->settings.algorithmFlags = bits;
    // Samples count both channels: 8192 bytes of float give 2048 samples or 1024 frames.
    const int32_t samples = c->sixteenBit ? c->byteLength / 2 : c->byteLength / 4;
    // An empty block or one of no whole frames stays as it came.
    if (samples <= 0 || !c->data || c->byteLength % (c->sixteenBit ? 4 : 8) != 0)
        return samples > 0 ? samples : 0;
    c->active = 1;
    if (!neutral)
        c->neutralCalls = 0;
    e->sixteenBit = c->sixteenBit;
    e->markerCount = c->markerCount;
    // Set for each block, since a rebuild may have exchanged the ring.
    e->io.ring = ring;
    e->io.context = c;
    // Step 9.
    float inverse = 1.0f / std::fabs(tempo);
    // Moves an inverse very close to 1 out to a fixed distance: 1.000005 becomes about 1.00001,
    // and 0.9999995 about 0.999999. Exactly 1 stays unless the pitch is 1.
    if (!(pitch != 1.0f && inverse == 1.0f)) {
        if (inverse >= 1.0f && inverse <= 1.00001f)
            inverse = 1.0000100135803223f;
        else if (inverse >= 0.999999f && inverse < 1.00001f)
            inverse = 0.9999989867210388f;
    }
    // Kept in a local because the ring's flag is cleared below while ProcessEngineBlock still
    // needs to know.
    const bool restart = ring->restart != 0;
    e->automation = (c->effectFlags & STRETCH_FLAG_AUTOMATION) && !(bits & 0x10) ? 1 : 0;
    if (e->automation) {
        // The automation hook of this program gives no pitch and no curve.
        pitch = 0;
        if (bits & 0x80)
            tempo = 1.0f, inverse = 1.0f;
    }
    // Step 11.
    e->settings.inverseTempo = inverse;
    e->settings.pitch = pitch;
    e->settings.settingsMode = 1;
    e->resampleOnly = 0;
    e->followerScale = 1.0;
    e->sliceMode = 1;
    e->sampleRate = rate;
    // The source length belongs to the previous stream and is forgotten until a pull brings a new
    // end marker.
    if (restart) {
        e->markerCount = c->markerCount;
        e->io.sourceLength = kUnset;
    }
    const int32_t input = Configure(e, c, bits, pitch, inverse, samples);
    e->io.capacity = c->effectBlockLength * c->bufferMultiplier;
    if (restart) {
        // The counts and rates must be in place before RestartStretchEngine, which derives frame
        // counts and splice lengths from them.
        e->io.blockSamples = samples;
        e->io.samplesOut = e->io.samplesIn = 0;
        e->io.blockInput = input;
        ring->restart = 0;
        e->settings.inputRate = e->settings.outputRate = rate;
        RestartStretchEngine(e);
        e->io.filled = 0;
        e->lastMarkerEnd = 0;
    }
    e->sliceState = e->sliceMode == 1 ? 1 : 2;
    // Algorithm bits without a row give input 0, and the block passes through unchanged.
    if (input <= 0)
        return samples;
    e->io.blockSamples = samples;
    e->io.blockInput = input;
    // Configure applied the settings with the previous block's counts, so they are applied again
    // with this block's.
    ApplyStretchSettings(e);
    const int32_t frames = samples / 2;
    // A 16-bit block is made in the engine's float buffer and converted at the end; a float block
    // is written in place.
    float* out = c->sixteenBit ? e->blockFloat : static_cast<float*>(c->data);
    // A block larger than the work buffers is left as it came instead of running past their end.
    if (c->sixteenBit && frames > e->blockFloatFrames)
        return samples;
    if (frames > e->stageFrames)
        return samples;
    // The ring is kept a segment and some overlaps ahead of the slots' reading, so that the end
    // of the material is known before the grains reach it.
    if (!(bits & 0x80)) {
        const ProcessSlot& s = e->synth.table.slots[e->grainAlgorithm == 2 ? 0 : 1];
        // With a segment of 3000, splice 1300 and crossfade 3300, the lead is 3000 + 4 * 3300 =
        // 16200 frames. The cap at half the ring leaves at least the other half behind the
        // furthest read position.
        const int32_t segment = e->grainAlgorithm == 2 ? s.windowFrames + s.inputHopFrames : s.step;
        const int32_t ahead = std::clamp(segment + 4 * std::max(e->spliceLength, e->crossfadeLength), 4096,
                                         std::min(c->bufferSize, ring->capacity) / 2);
        const int32_t want = MaxOpenReadPos(&e->synth.table) + ahead;
        // Asking for the single frame want - 1 without outputs pulls everything up to it and takes
        // its markers.
        if (want > ring->newest)
            RingRead(ring, nullptr, nullptr, want - 1, 1, c, e, true, false);
    }
    ProcessEngineBlock(e, out, frames, restart);
    if (c->sixteenBit) {
        auto* d = static_cast<int16_t*>(c->data);
        for (int32_t i = 0; i < 2 * frames; ++i)
            d[i] = ToSample16(out[i]);
    }
    e->io.samplesOut += samples;
    e->io.samplesIn += input;
    return samples;
}

} // namespace stretch

namespace stretch {

namespace {

int32_t ProcessEntry(TimeStretchContext* c, void* effect) {
    return StretchProcess(c, effect);
}

// Touches the ring only; its restart flag makes the next StretchProcess reset the engine, so no
// engine state changes here.
void RestartStream(TimeStretchContext* c) {
    if (c && c->ring)
        ResetInputRing(static_cast<InputRing*>(c->ring), c->effectBlockLength);
}

// Filled by position, so the order must follow the members of StretchEngineServices.
const StretchEngineServices kServices = {ProcessEntry,      BuildStretchEngine,   FreeStretchEngine,
                                         SyncStretchSource, PrepareStretchEngine, ReleaseStretchBuilds,
                                         RestartStream};

} // namespace

// Hands over a pointer to the table, which is static and therefore stays valid as long as the
// program runs.
void RegisterStretchEngineServices() {
    SetStretchEngineServices(&kServices);
}

} // namespace stretch
