// Tracks and samples (SampleInfo): creation and deletion, the count of objects that use a
// sample, its length and format, and the embedded mixer channel record.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// A new track or sample from the description (length in frames, doubled for stereo). Memory
// samples get data blocks, hard-disk samples their file (created when create is 1, except for
// an existing WAVE file, which is opened). Null on failure (the half-built sample is freed).
SampleInfo* CreateSample(ProjektInfo* project, const SampleDescription* description, const char* fileName,
                         int create);
// Writes and frees the pages, frees the track's objects, its view resources, its sample memory
// and file, then the record. The track must already be unlinked.
void DeleteSample(ProjektInfo* project, SampleInfo* track);
// Deletes the second sub-sample, the first sub-sample and the track itself.
void DeleteOneSample(ProjektInfo* project, SampleInfo* track, int32_t index);

// si_Users + 1; returns the track (null allowed).
SampleInfo* LockSample(SampleInfo* track);
// si_Users - 1; below 0 shows the internal error (the counter stays negative).
void UnLockSample(SampleInfo* track);

// Grows or shrinks the sample (and its sub-samples by / 128). 0 on failure, the sample as it was.
int SetSampleSize(ProjektInfo* project, SampleInfo* track, int64_t newSize);
int SetSampleSizeAdd(ProjektInfo* project, SampleInfo* track, int64_t newSize);
int SetSampleSizeSub(SampleInfo* track, int64_t newSize);
// pi_Size = length; each track gets length x channels, then its sub-samples are updated.
void SetProjektSampleSize(ProjektInfo* project, int64_t newLength);

// si_Bits, si_BytesPerSample, si_FileBytesPerSample, si_MinValue and si_MaxValue.
void SetSampleFormat(SampleInfo* track, int32_t bits, int32_t bytesPerSample);

// The track's embedded mixer channel record (also stored in its mixer pointer), or null.
TrackMixerChannel* GetTrackMixerRecord(SampleInfo* track);
// The mixer's hook that frees a track's strip record; DeleteSample calls it for a track whose slot
// holds one (and clears the slot). Null: the slot's record is left alone.
using TrackMixerReleaseHook = void (*)(void* strip);
void SetTrackMixerReleaseHook(TrackMixerReleaseHook hook);
