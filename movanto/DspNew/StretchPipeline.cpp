// One engine block: the grain stage synthesizes the stretched frames into the block buffer, the
// resampling stage converts them by the engine's ratio into the output FIFO, and the block takes
// exactly its frames out; a drift term keeps the FIFO just beyond the converter's delay. Also the
// engine's memory: everything a block uses is made here, at the build.
#include "DspNew/FftLayer.h"
#include "DspNew/StretchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stretch {

namespace {

// initialQuality holds while restarted is 0; ResetEngineState sets restarted, after which
// resampleQuality counts.
int32_t Quality(const TimeStretchEngine* e) {
    return e->restarted ? e->resampleQuality : e->initialQuality;
}

// The polyphase filter's delay in output frames: half a phase's taps times up/down, cut to whole
// frames. At 48000/44100 (up 160, down 147, 64 taps) that is 32 * 1.088 = 34.8, so 34.
// ResampleStage uses the same expression and the two must stay equal, since this one sizes the
// synthesis and the drift target while the other drops the delay.
int32_t PolyDelay(const TimeStretchEngine* e) {
    if (e->poly.down == 0)
        return 0;
    return static_cast<int32_t>(static_cast<double>(e->poly.up) / e->poly.down *
                                (e->poly.tapsPerPhase * 0.5));
}

void SetUpPolyphase(TimeStretchEngine* e) {
    const double used =
        SetupPolyphaseResampler(e->streamSize, e->resampleRatio, kTapsPerPhase, &e->poly, &e->resample);
    // The setup may have nudged the ratio to reach a small enough rate pair, and the block's frame
    // count has to follow the nudged value. A result of 0 leaves the ratio as it was.
    if (used > 0)
        e->resampleRatio = used;
}

// Renders the output span from outputPos to outputPos + n: the chosen algorithm works on its slot
// first, then the mix writes the span into stage. The positions move on only after the mix, which
// still needs the old outputPos. The vocoder has slot 0 and the correlation stretch slot 1; a slot
// is opened on the first block and continued by the later ones.
void SynthesizeBlock(TimeStretchEngine* e, float* stage, int32_t n, bool first) {
    if (e->grainAlgorithm == 1 || e->grainAlgorithm == 2 || e->grainAlgorithm == 4 || e->grainAlgorithm == 6)
        e->grainResample = 1.0;
    if (e->grainAlgorithm != 4)
        e->grainPitchSplit = 1.0;
    e->outputEnd = n + e->outputPos;
    // The source advances by n / grainFactor, cut to whole frames: 1000 output frames at a factor
    // of 1.25 take 800 input frames. inputPos is moved by the same expression after the mix, so
    // both must change together.
    e->inputEnd = static_cast<int32_t>(n / e->grainFactor) + e->inputPos;
    SlotTable& t = e->synth.table;
    switch (e->grainAlgorithm) {
    case 2:
        e->slotTemplate.overlap = e->crossfadeLength;
        if (first)
            OpenSlot(e, &t, 0, e->slotTemplate);
        VocoderStretch(e, &t.slots[0], e->outputPos, e->outputEnd, first);
        break;
    case 6:
        break;
    default:
        // The correlation stretch; the beat and pitch-synchronous kinds run it too.
        e->slotTemplate.kind = 0;
        e->slotTemplate.overlap = e->spliceLength;
        if (first)
            OpenSlot(e, &t, 1, e->slotTemplate);
        CorrelationStretch(e, &t.slots[1], e->outputPos, e->outputEnd, first);
        break;
    }
    MixGrainsFloat(&e->synth, stage, e->outputPos, e->outputEnd, 1.0f);
    e->outputPos += n;
    e->inputPos = static_cast<int32_t>(n / e->grainFactor) + e->inputPos;
    FinishBeatSlots(&t);
    // In loop mode 2 a finished slot sends both positions back to the template's start. The grains
    // are released with it, since their write positions belong to the time line that has just
    // ended.
    if (AnyFinished(&t) && e->loopMode == 2) {
        ResetSlotFlags(&t, true);
        e->outputPos = e->inputPos = e->slotTemplate.start;
        ReleaseAllGrains(&e->synth);
    }
    ResetSlotFlags(&t, false);
}

} // namespace

// One step of the control loop on the FIFO level, aimed at 10 to 12 frames above twice the delay.
// With a delay of 34 the band is 78 to 80: a level of 70 adds 3, 79 changes nothing and 90 takes 1
// off. Further thresholds add their cuts to this, but the result is held at -2 or above, so the
// term shortens a block's synthesis by two frames at most.
int32_t NextDriftTerm(int32_t drift, int64_t level, int32_t delay) {
    const int64_t b = 2 * static_cast<int64_t>(delay);
    if (level < b + 10)
        drift += 3;
    if (level > b + 12)
        drift -= 1;
    if (level > b + 1000)
        drift -= 100;
    if (level > b + 2000)
        drift -= 1000;
    if (level > b + 3000)
        drift -= 2000;
    if (level > b + 4000)
        drift -= 3000;
    if (level > b + 5000)
        drift -= 4000;
    return std::max(drift, -2);
}

void ResetStreamPositions(TimeStretchEngine* e) {
    e->outputPos = e->inputPos = e->slotTemplate.start;
    // Counters and ring indices go to zero together: the reader judges by the counters alone
    // whether the frame at fifoReadPos is valid.
    e->fifoRead = e->fifoWritten = 0;
    e->fifoReadPos = e->fifoWritePos = 0;
}

void ResetEngineState(TimeStretchEngine* e) {
    // Makes the next ProcessEngineBlock take its stream-start branch, which resets the positions,
    // the drift term and the converters' state.
    e->blocksDone = 0;
    std::memset(e->markRing, 0, sizeof e->markRing);
    if (e->markRingSize == 0)
        e->markRingSize = kMarkRing;
    e->restarted = 1;
    ReleaseAllGrains(&e->synth);
    ResetGrainSynth(&e->synth);
    e->synth.grainSlotCount = e->grainSlotCount;
    e->vocoder.builtN = e->vocoder.builtK = 0;
    e->vocoder.started = 0;
}

// Returns frames when the stage is copied straight to out, otherwise the number of frames
// ResampleStage put into the FIFO, which may differ from frames. Invalid arguments give 0 and
// leave out untouched.
int32_t ProcessEngineBlock(TimeStretchEngine* e, float* out, int32_t frames, bool firstBlock) {
    if (!e || !out || frames <= 0 || !e->floatStage)
        return 0;
    const int32_t q = Quality(e);
    bool first = firstBlock;
    if (e->blocksDone == 0) {
        e->driftTerm = 5;
        ClearResampleHistory(&e->resample);
        ResetLinearState(&e->linear);
        ResetStreamPositions(e);
        first = true;
        // Comes before PolyDelay, which reads the up and down factors this setup fills in.
        if (q == 24)
            SetUpPolyphase(e);
        e->resampleDelay = q == 24 ? PolyDelay(e) * 2 : 0;
        e->resample.skipDelay = 1;
    } else {
        e->resampleDelay = 0;
        // The comparison uses resampleRatioCopy because SetUpPolyphase may change resampleRatio
        // itself. A rebuild also clears the filter's history, so it is done only on a real change.
        if (q == 24 && (e->resampleRatioCopy != e->lastRatioCopy || q != e->lastQuality))
            SetUpPolyphase(e);
        // Entering the polyphase converter starts its filter afresh, so its delay has to be
        // dropped once more.
        if ((q == 24 && e->lastQuality != 24) || (q == 0 && e->lastQuality == 24)) {
            e->resample.skipDelay = 1;
            if (q == 0)
                ClearResampleHistory(&e->resample);
        }
    }
    e->lastRatioCopy = e->resampleRatioCopy;
    e->lastQuality = q;
    int64_t synth = frames;
    // The input needed for frames outputs, plus a reserve on the first block and the drift term.
    // For 512 frames at 48000/44100 the first block takes 470 + 2 * 68 + 5 = 611 frames.
    if (!(e->resampleRatio == 1.0 || e->grainAlgorithm == 3))
        synth = static_cast<int64_t>(frames / e->resampleRatio) + 2 * e->resampleDelay + e->driftTerm;
    // The upper limit is what floatStage holds; the lower one is needed because the drift term can
    // be negative.
    e->synthFrames = static_cast<int32_t>(std::clamp<int64_t>(synth, 0, e->stageFrames));
    const int32_t delay = q == 24 ? PolyDelay(e) : 0;
    if (e->resampleOnly)
        e->grainFactor = 1.0;
    SynthesizeBlock(e, e->floatStage, e->synthFrames, first);
    ++e->blocksDone;
    int32_t result = frames;
    if (e->grainAlgorithm == 3 ||
        (e->resampleRatio == 1.0 && e->skipUnityResample && (!e->automation || e->grainAlgorithm == 0))) {
        // The clamp may have left fewer frames than the block wants; the rest is filled with
        // silence.
        const int32_t n = std::min(frames, e->synthFrames);
        std::memcpy(out, e->floatStage, sizeof(float) * 2 * static_cast<size_t>(n));
        if (n < frames)
            std::memset(out + 2 * n, 0, sizeof(float) * 2 * static_cast<size_t>(frames - n));
    } else {
        result = ResampleStage(e, e->floatStage, e->synthFrames, out, frames, e->resampleRatio, q);
    }
    // Taken after the block has drawn its frames, so the level is the one the next block starts
    // with.
    e->driftTerm = NextDriftTerm(e->driftTerm, e->fifoWritten - e->fifoRead, delay);
    return result;
}

// Failures are gathered in ok and the buffers already made stay in the engine, so the caller must
// release them with FreeEngineBuffers. A buffer that exists is kept at its size.
bool AllocEngineBuffers(TimeStretchEngine* e, int32_t streamSize) {
    if (streamSize < 0)
        return false;
    e->streamSize = streamSize;
    bool ok = true;
    auto floats = [&](float*& p, size_t n) {
        if (!p)
            p = static_cast<float*>(std::calloc(n, sizeof(float)));
        ok = ok && p;
    };
    // Frame buffers come from the transform layer's allocator and must go back through
    // FreeFrameBuffer, the others through std::free.
    auto frameFloats = [&](float*& p, size_t n) {
        if (!p)
            p = spectral::AllocFrameBuffer(n);
        ok = ok && p;
    };
    e->stageFrames = streamSize;
    floats(e->floatStage, static_cast<size_t>(streamSize) * 2 + 1000);
    e->fifoFrames = streamSize + 250;
    floats(e->fifo, static_cast<size_t>(e->fifoFrames) * 2 + 64);
    e->blockFloatFrames = streamSize;
    floats(e->blockFloat, static_cast<size_t>(streamSize) * 2 + 64);
    floats(e->synth.pool, static_cast<size_t>(kPoolChunks) * kChunkFrames * 2);
    floats(e->synth.search, static_cast<size_t>(kSearchFrames) * 2 + 64);
    frameFloats(e->synth.workA, 2 * static_cast<size_t>(kMaxSearchFft) + 64);
    frameFloats(e->synth.workB, 2 * static_cast<size_t>(kMaxSearchFft) + 64);
    frameFloats(e->synth.workScratch, static_cast<size_t>(kMaxSearchFft) + 64);
    VocoderWork& v = e->vocoder;
    floats(v.analysis, 2 * kMaxVocoderN + 8);
    floats(v.synthesis, 2 * kMaxVocoderN + 8);
    frameFloats(v.frame, kMaxFft + 16);
    frameFloats(v.spectrum, kMaxFft + 16);
    frameFloats(v.scratch, kMaxFft + 16);
    for (int ch = 0; ch < 2; ++ch) {
        floats(v.previous[ch], kMaxFft / 2 + 8);
        floats(v.accumulated[ch], kMaxFft / 2 + 8);
    }
    // temporary doubles as the sign that the converter's buffers exist, since AllocResampleBuffers
    // would free and remake them.
    if (ok && !e->resample.temporary)
        ok = AllocResampleBuffers(&e->resample, 2 * streamSize + 1024);
    // The transforms the splice search and the vocoder use, planned here once.
    for (int32_t n = 256; n <= kMaxSearchFft; n *= 2)
        ok = spectral::PrepareFrameTransforms(n) && ok;
    return ok;
}

// Accepts a partly built engine, as null pointers are skipped, and clears the pointers so that a
// second call frees nothing twice.
void FreeEngineBuffers(TimeStretchEngine* e) {
    std::free(e->floatStage);
    std::free(e->fifo);
    std::free(e->blockFloat);
    std::free(e->synth.pool);
    std::free(e->synth.search);
    spectral::FreeFrameBuffer(e->synth.workA);
    spectral::FreeFrameBuffer(e->synth.workB);
    spectral::FreeFrameBuffer(e->synth.workScratch);
    VocoderWork& v = e->vocoder;
    std::free(v.analysis);
    std::free(v.synthesis);
    spectral::FreeFrameBuffer(v.frame);
    spectral::FreeFrameBuffer(v.spectrum);
    spectral::FreeFrameBuffer(v.scratch);
    for (int ch = 0; ch < 2; ++ch) {
        std::free(v.previous[ch]);
        std::free(v.accumulated[ch]);
    }
    FreeResampleBuffers(&e->resample);
    e->floatStage = e->fifo = e->blockFloat = nullptr;
    e->synth.pool = e->synth.search = e->synth.workA = e->synth.workB = e->synth.workScratch = nullptr;
    v = VocoderWork{};
}

// The stream size is four times the input capacity plus 10: a multiplier of 2 and a block length
// of 1024 give 8202 frames. Returns null if the engine or one of its buffers cannot be made.
TimeStretchEngine* NewEngine(int32_t multiplier, int32_t blockLength, int32_t sixteenBit) {
    auto* e = new (std::nothrow) TimeStretchEngine();
    if (!e)
        return nullptr;
    e->inputCapacity = multiplier * blockLength;
    e->sixteenBit = sixteenBit;
    e->io.capacity = e->inputCapacity;
    if (!AllocEngineBuffers(e, 4 * e->inputCapacity + 10)) {
        DestroyEngine(e);
        return nullptr;
    }
    return e;
}

// The ring and context that io points to are not owned by the engine and are left alone.
void DestroyEngine(TimeStretchEngine* e) {
    if (!e)
        return;
    FreeEngineBuffers(e);
    delete e;
}

} // namespace stretch
