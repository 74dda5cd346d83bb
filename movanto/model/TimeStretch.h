// Time-stretch values of objects: the stretched source positions the timeline uses and the
// original ones in the source's own time kept consistent (stretched = original / F), re-derived
// one from the other, and the tempo adaptation of objects with the scaling of markers, fades and
// the view that a tempo change brings. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// A loop end of this value is an endless loop; it maps to itself.
#define ENDLESS_LOOP_END 0x7FFFFFFF
// A stretched length never goes beyond this (also for a factor of 0).
#define STRETCH_MAX_LENGTH (1 << 30)

// StretchedSourcePosition flags.
#define STRETCH_BY_PITCH_FACTOR 0x200u
#define STRETCH_BY_TEMPO_FACTOR 0x400u

// F counts as 1 when it equals 1.0 within 1e-6.
bool FactorIsOne(double factor);

int32_t StretchedPosition(int32_t original, double factor);
void OriginalRange(int32_t stretched, double factor, int32_t* lo, int32_t* hi);
bool IsConsistentPosition(int32_t original, int32_t stretched, double factor);
int32_t OriginalFromStretched(int32_t stretched, double factor, int32_t min, int32_t max, double frameRate,
                              int32_t sampleRate, bool preferStart);
int32_t ChooseOriginal(int32_t stretched, double factor, int32_t min, int32_t max, double frameRate,
                       int32_t sampleRate, bool preferStart);
int32_t OriginalForObjectPosition(int32_t stretched, double factor, int32_t min, int32_t max,
                                  const PlayListEntry* object, const ProjektInfo* arrangement,
                                  bool preferStart);
// The media length of the object's sample (its sample count over its channels), 0x7FFFFFFF
// without a sample; at most 0x7FFFFFFF.
int32_t GetObjectMediaLength(const PlayListEntry* object);
void GetOriginalBounds(const PlayListEntry* object, double factor, int32_t* min, int32_t* max);

void DeriveOrigLoopStart(PlayListEntry* object, double factor, const ProjektInfo* arrangement);
void DeriveOrigLoopEnd(PlayListEntry* object, double factor, const ProjektInfo* arrangement);
void DeriveOrigStart(PlayListEntry* object, double factor, const ProjektInfo* arrangement);
void DeriveOrigEnd(PlayListEntry* object, double factor, const ProjektInfo* arrangement);
bool CheckStretchConsistency(const ProjektInfo* arrangement, PlayListEntry* object, double factor);
bool ReportStretchInconsistency(const PlayListEntry* object, double factor, const char* file, int32_t line,
                                const char* text);

void ApplyTimeFactor(ProjektInfo* arrangement, PlayListEntry* object, double factor, bool keep);
void UpdateObjectTimeFactor(ProjektInfo* arrangement, PlayListEntry* object, bool keep);
// The playback speed of a video object (and of its audio partner, may be null): the time factor
// becomes speed and the objects' ends move to the new lengths. False, nothing changed, for a null
// object or a speed that is not a positive finite number.
bool SetObjectPlaybackSpeed(PlayListEntry* object, PlayListEntry* partner, double speed, ProjektInfo* arrangement);

int32_t StretchedSourcePosition(const PlayListEntry* object, int32_t position, uint32_t flags);
int32_t StretchedSourceStart(const PlayListEntry* object, uint32_t flags);
int32_t StretchedSourceEnd(const PlayListEntry* object, uint32_t flags);
int32_t StretchedSourceLength(const PlayListEntry* object, uint32_t flags);

bool FindTempoFactor(double lo, double hi, double sourceBpm, double targetBpm, double base, double* factor);
double GetObjectTempo(const PlayListEntry* object);
// 0 changed, 1 nothing to change, E_INVALIDARG, E_FAIL (see the unit).
int32_t SetObjectTempo(PlayListEntry* object, double bpm, ProjektInfo* arrangement, bool applyTimeFactor);
bool AdaptObjectTempoToArrangement(ProjektInfo* arrangement, PlayListEntry* object, bool applyTimeFactor);
void SetTempoFactorWhenMatching(PlayListEntry* object, double factor);
void StretchObjectToFactor(PlayListEntry* object, PlayListEntry* partner, double factor,
                           ProjektInfo* arrangement);
void ScaleFades(PlayListEntry* object, double factor);
void ScaleRangeMarkersByTempo(ProjektInfo* arrangement, double factor);
void ScaleViewByTempo(ProjektInfo* arrangement, double factor);
