// The grain time-stretch engine: tempo (0.1 to 10) and pitch (+-24 semitones) of interleaved
// stereo changed independently, one engine per tempo-pitch effect. Its units:
//   StretchSetup       the block call, engine build and release, settings and splice table
//   StretchPipeline    one engine block: grain stage, resampling stage, output FIFO and drift
//   StretchGrains      the 800 grain slots over a frame pool, fades, in-grain resampling, mixing
//   StretchCorrelation the correlation stretch (segments joined at the best-matching lag)
//   StretchVocoder     the phase-vocoder stretch
//   StretchSlots       the 40 process slots
//   StretchRing        the input ring that pulls source frames through the context
//   StretchMarkers     the markers that travel with the source frames
//   StretchResample    the linear and the polyphase converter
// StretchProcess runs on the thread that processes the effect chain; inside a real-time section
// it allocates nothing: builds are made by PrepareStretchEngine on the GUI thread and taken over
// by the next block.
#pragma once

#include "DspNew/StretchRecords.h"

namespace stretch {

// ---- setup (block call) ----
int32_t StretchProcess(TimeStretchContext* context, void* effect);
void BuildStretchEngine(TimeStretchContext* context, int32_t multiplier, int32_t sampleRate);
void FreeStretchEngine(TimeStretchContext* context);
void SyncStretchSource(TimeStretchContext* context, int32_t position, double factor);
bool FindEndMarkers(const TimeStretchContext* context, int32_t* dataEnd, int32_t* loopEnd,
                    int32_t* dataEndSample);
// On the GUI thread: the build the next block will want for the context's settings, made now
// and handed over; frees what the processing thread retired. True when nothing was missing.
bool PrepareStretchEngine(TimeStretchContext* context);
// Frees the retired and the pending build (GUI thread, the processing thread not running).
void ReleaseStretchBuilds(TimeStretchContext* context);
// The clamps of step 2: tempo (0 and NaN 1.0, 0.1 to 10) and pitch (NaN 0, -24 to 24).
float ClampTempo(float tempo);
float ClampPitch(float pitch);
// The input ring size and multiplier the context's settings ask for (steps 4 to 6, no build).
struct BuildNeed {
    int32_t bufferSize = 0, multiplier = 1;
    bool rebuild = false;
};
BuildNeed StretchBuildNeed(const TimeStretchContext* context, float tempo, float pitch, bool small);
void SetStretchFactor(TimeStretchEngine* e, double inverseTempo);
void ApplyStretchSettings(TimeStretchEngine* e);
void RestartStretchEngine(TimeStretchEngine* e);
// The splice and crossfade times (44100 Hz) of a grain factor for the correlation algorithms.
void SpliceTimes(double grainFactor, int32_t spliceDefault, int32_t* crossfade, int32_t* splice);
double SemitonesToRatio(double semitones);

// ---- pipeline ----
int32_t ProcessEngineBlock(TimeStretchEngine* e, float* out, int32_t frames, bool firstBlock);
bool AllocEngineBuffers(TimeStretchEngine* e, int32_t streamSize);
void FreeEngineBuffers(TimeStretchEngine* e);
void ResetStreamPositions(TimeStretchEngine* e);
void ResetEngineState(TimeStretchEngine* e);
// The drift rule: the term after a block that left `level` frames in the FIFO with delay d.
int32_t NextDriftTerm(int32_t drift, int64_t level, int32_t delay);
TimeStretchEngine* NewEngine(int32_t multiplier, int32_t effectBlockLength, int32_t sixteenBit);
void DestroyEngine(TimeStretchEngine* e);

// ---- grains ----
struct GrainRequest {
    int32_t readStart = 0, writeStart = 0, length = 0;
    int32_t fadeIn = 0, fadeOut = 0;
    bool fixedFades = false, deferred = false, vocoder = false;
};
int32_t ScheduleGrain(TimeStretchEngine* e, ProcessSlot* slot, const GrainRequest& r);
void ReleaseGrain(GrainSynth* s, Grain* g);
void ReleaseAllGrains(GrainSynth* s);
void ResetGrainSynth(GrainSynth* s);
// Fades n stereo frames in place by the shape (0 linear, 1 raised cosine, 2 weighted).
void FadeGrain(float* frames, int32_t n, int32_t fadeIn, int32_t fadeOut, int32_t shape, double* weight);
// Linear in-grain resampling of n stereo frames by ratio r into out (scaled by 0.98); the frames
// written, 0 for r 0 or 1.
int32_t ResampleGrain(const float* in, int32_t n, float* out, int32_t room, double r);
// Adds the active grains' frames that fall into [from, to) into out (stereo floats).
void MixGrainsFloat(GrainSynth* s, float* out, int32_t from, int32_t to, float gain);
// Saturating 16-bit addition of n values (gain 1: plain, else trunc(gain * in + out)).
void MixSamples16(int16_t* out, const int16_t* in, int32_t n, float gain);
// Frame pool: a run of chunks for n frames, or null.
float* TakeFrames(GrainSynth* s, int32_t frames, int32_t* chunk, int32_t* chunks);

// ---- correlation and vocoder ----
int32_t CorrelationStretch(TimeStretchEngine* e, ProcessSlot* slot, int32_t from, int32_t to, bool first);
int32_t SnapToMarkerList(int32_t from, int32_t to, const int32_t* list, int32_t count, ProcessSlot* slot);
int32_t VocoderStretch(TimeStretchEngine* e, ProcessSlot* slot, int32_t from, int32_t to, bool first);
struct VocoderGeometry {
    int32_t n = 0, k = 0, windowFrames = 0, outputHop = 0, inputHop = 0;
};
VocoderGeometry VocoderGeometryOf(int32_t frameIndex, double factor);
bool PrepareVocoderWork(VocoderWork* w, int32_t n, int32_t k);
void VocoderFrame(TimeStretchEngine* e, float* frames, int32_t n);

// ---- slots ----
void OpenSlot(TimeStretchEngine* e, SlotTable* t, int32_t index, const ProcessSlot& tpl);
int32_t FindFreeSlot(TimeStretchEngine* e, SlotTable* t);
void ResetSlots(SlotTable* t, const ProcessSlot& tpl);
void ClearSlotMemory(SlotTable* t);
int32_t MaxWritePos(const SlotTable* t);
int32_t MaxOpenReadPos(const SlotTable* t);
void SetSlotEnds(SlotTable* t, int32_t position, double factor);
void SetLoopSlots(SlotTable* t, int32_t loopStart, int32_t loopEnd, double factor, int32_t outputPos);
void FinishBeatSlots(SlotTable* t);
int32_t AnyFinished(const SlotTable* t);
void ResetSlotFlags(SlotTable* t, bool newPass);

// ---- ring ----
bool ConstructInputRing(InputRing* ring, int32_t sixteenBit, int32_t extra, int32_t size,
                        int32_t effectBlockLength);
void ResetInputRing(InputRing* ring, int32_t effectBlockLength);
void FreeInputRing(InputRing* ring);
// Delivers n frames from the absolute position (float or 16-bit), filling first; false when
// nothing was delivered. `diagnostic` gets the report when there is one.
bool RingRead(InputRing* ring, float* outFloat, int16_t* out16, int32_t position, int32_t n,
              TimeStretchContext* context, TimeStretchEngine* engine, bool markerFlag, bool noFill,
              const char** diagnostic = nullptr);

// ---- markers ----
void ExtractBlockMarkers(InputRing* ring, TimeStretchContext* context, TimeStretchEngine* e,
                         int32_t basePosition, int32_t count);
// The tag of a tag marker's name: BPM (with the W and A flags) and LEN numbers.
struct MarkerTag {
    bool tempo = false, flagW = false, flagA = false, length = false;
    float bpm = 0;
    int32_t frames = 0;
};
MarkerTag ParseMarkerTag(const char* name);

// ---- resampling ----
double SetupPolyphaseResampler(int32_t capacity, double ratio, int32_t tapsPerPhase, PolyphaseConfig* c,
                               ResampleBuffers* b);
// The rate pair a ratio gives (out, in), nudged until the lcm allows; the ratio used.
double ChooseRatePair(double ratio, int32_t* outRate, int32_t* inRate);
void DesignLowpass(float* table, int32_t n, double cutoff);
int32_t PolyphaseRun(PolyphaseConfig* c, ResampleBuffers* b, const float* in, int32_t inFrames, float* out,
                     int32_t room);
int32_t ResampleLinearFloat(LinearResampleState* s, const float* in, int32_t inFrames, float* out,
                            int32_t room, double ratio);
int32_t ResampleLinear16(LinearResampleState* s, const int16_t* in, int32_t inFrames, int16_t* out,
                         int32_t room, double ratio);
void ResetLinearState(LinearResampleState* s);
void ClearResampleHistory(ResampleBuffers* b);
int32_t ResampleStage(TimeStretchEngine* e, const float* in, int32_t inFrames, float* out, int32_t outFrames,
                      double ratio, int32_t quality);
bool AllocResampleBuffers(ResampleBuffers* b, int32_t frames);
void FreeResampleBuffers(ResampleBuffers* b);

// ---- services ----
// Hands the engine to the tempo-pitch effect (SetStretchEngineServices).
void RegisterStretchEngineServices();

} // namespace stretch
