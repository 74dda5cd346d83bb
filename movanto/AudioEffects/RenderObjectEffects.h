// Making an object's effects permanent: its source audio sent through its chains (and its DirectX
// plug-ins) and written into the samples of a target wave project; the module's rendering and
// applying flags, sample-rate variants of wave projects and temporary file names.
#pragma once

#include "audio/resample.h"

#include "AudioEffects/IAudioEffect.h"
#include "audio/samples/Forward.h"
#include "model/Forward.h"

#include <cstdint>

// Results of RenderObjectEffects and RenderSampleBlock.
enum : int32_t {
    RENDER_DONE = 0,          // rendered and written into the target
    RENDER_NOTHING = 1,       // nothing to render (no object, no target, an empty range)
    RENDER_NO_MEMORY = -2,    // the copy, fresh block memory or a work buffer could not be had; the
                              // target is unchanged
    RENDER_CHAIN_FAILED = -3, // a chain or the source failed; the target is unchanged
    RENDER_NO_POINTER = -4,   // the target's samples could not be opened; the target is unchanged
};

// The rendering flag: while it is set the effect block size is the normal one.
void SetRenderingFlag();
bool TakeRenderingFlag();
// The applying flag, set around an audio object's rendering of its slot effects.
void SetApplyingFlag();
void ClearApplyingFlag();
bool IsApplyingEffects();
// Whether a rendering failed since the last call (cleared by the call).
bool TakeRenderFailure();

// Float work buffers of the effect memory type, not cleared (the rendering writes every value it
// reads back); null for 0 bytes or on failure.
void* AllocEffectBuffer(int64_t bytes);
void FreeEffectBuffer(void* buffer, int64_t bytes);

// Renders the object's effects into the target: with whole over the target's whole length, else
// over the object's span of its source (cut to the source and the target). The target is
// changed only when every block was rendered; a failure is traced, written to the audio engine
// log and answered.
int32_t RenderObjectEffects(ProjektInfo* target, PlayListEntry* object, bool whole);
// length frames of the object from sourceStart, rendered at rate into the target sample from
// start (a mono target takes the left value of each frame). A memory sample of stereo floats
// takes the rendering as fresh memory of its blocks, exchanged under the audio engine lock (its
// values copied instead while a sample pointer is open on it); any other target through a copy.
int32_t RenderSampleBlock(SampleInfo* target, int32_t start, int32_t rate, PlayListEntry* object,
                          int32_t sourceStart, int32_t length);

// The reader of an object's source that chain 0 pulls through the fill callback.
struct ObjectSourceReader;
// bytes produced, 0 when the object holds nothing more at position, -1 on failure.
int32_t ProcessObjectBlock(PlayListEntry* object, ObjectSourceReader* reader, int64_t position,
                           int32_t inputFormat, int32_t outputFormat, void* buffer, int32_t bytes);

// The variant of a wave project at another sample rate ("name#48kHz.ext" beside it): an open or
// stored one, else a new resampled copy; the project itself for its own rate or a rate of 0 or
// less; null when none can be made.
ProjektInfo* GetSampleRateVariant(ProjektInfo* project, int32_t rate, bool closeOld, bool load);
ProjektInfo* CreateSampleRateCopy(ProjektInfo* project, int32_t rate);
// Carries the project's markers, DSP markers and beat information into its processed copy, the
// positions scaled by factor (a sample-rate copy lasts as long, so its tempo stays). START and END
// are the copy's own.
void TransferProjectProperties(ProjektInfo* source, ProjektInfo* copy, double factor);
// The variant's file name for a project file name: "%s#%02dkHz" on the base name.
bool MakeSampleRateVariantName(const char* fileName, int32_t rate, char* out, int32_t size);

// Frames resampled from one rate to another: the platform's converter.
using win32::audio::ResampleInterleavedFloat;

// The wave-project services of the layers above (the loader, the lookup of open projects, the
// resampling command); without them no variant is made.
struct SampleRateVariantServices {
    ProjektInfo* (*findOpen)(const char* fileName);
    ProjektInfo* (*loadFile)(const char* fileName, bool load, int32_t rate);
    // the resampling command: a new project at rate, or null
    ProjektInfo* (*resample)(ProjektInfo* project, double ratio, int32_t rate);
    void (*closeProject)(ProjektInfo* project);
    // names the copy's samples after its path, sets its file name and stores it when asked
    bool (*finishCopy)(ProjektInfo* source, ProjektInfo* copy, const char* path);
};
void SetSampleRateVariantServices(const SampleRateVariantServices* services); // null: none

// A unique temporary file name "RUV*.tmp" in the temporary folder; false when none resulted.
bool MakeTempFileName(char* out, int32_t size);
bool MakeTempFileNameMarked(int32_t flag, char* out, int32_t size);
// 0: 344 (noise samples being made), 1: 286 (noise analysis), else 0.
int32_t ProgressTextId(int32_t kind);
