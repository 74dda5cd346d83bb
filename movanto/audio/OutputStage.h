// The output stage: which part of a project plays, and the filling of the next play buffer from
// a wave project or the arrangement mixer, with the position stamps the play cursor follows.
#pragma once

#include "audio/Forward.h"

#include <cstdint>
#include <mutex>

struct PlayUnit;
struct TListNode;

#define POSITION_QUEUE_MAX 10000

struct PositionStamp {
    TListNode* ps_Link[2]; // the core list node
    int32_t ps_OutputCount;
    int32_t ps_Position;
};

struct MeterStamp {
    TListNode* ms_Link[2];
    int32_t ms_OutputCount;
    int32_t ms_Values[3]; // track, left level, right level
};

std::mutex& OutputPositionLock();
void FreeStamp(TListNode* stamp);
// Whether the position queue's output counts rise from head to tail (ask under the lock): the
// play step then stops at the first stamp not yet played.
bool IsPositionQueueInOrder();
// Gives count stamps back to their pool under one pool lock.
void FreeStamps(TListNode* const* stamps, int32_t count);

void ComputePlaySpan(ProjektInfo* project, int32_t a, int32_t b, uint32_t mode, int32_t* start, int32_t* end);
// Takes the unit's range and sends a mix position outside it (or a reposition request) to its
// start, where the effects that ask for it are reset; in a mix that may not wait the reset is
// left to the next call outside one (the feeder's, before the next block's read-ahead).
bool CheckPlaySpan(PlayUnit* unit);
// Reads the hard-disk samples of a wave project's unit around its mix position (and the range's
// ends where the next frames may wrap to them) into windows that a mix without waiting copies
// from. A span not in them plays as silence and is counted; the next read-ahead follows the mix.
void ReadWaveSourcesAhead(PlayUnit* unit, int32_t frames);
int32_t WaveSourceReadAheadMisses();
// The same for the objects of an arrangement's tracks (the spans of their plain source runs), with
// their chains and stretched frames for the next `frames` frames, which the feeder mixes in one
// block or in two (the first of `firstBlock` frames; 0: one).
void ReadArrangementSourcesAhead(PlayUnit* unit, int32_t frames, int32_t firstBlock = 0);
int32_t FillNextPlayBuffer(PlayUnit* unit, int32_t attenuate, int32_t trackWordIndex);
// The timeline position the engine mixes next while an arrangement plays: the first whose sound
// can still change (what lies before it is mixed and queued for the device). Published by the mix
// and by the start of playback; read from any thread.
int32_t NextMixPosition();
void PublishNextMixPosition(int32_t position);
void WriteModifiedPagesOfProjekt(ProjektInfo* project);
int32_t GetOutputSampleWidth();

void ReverseMono16(int16_t* buffer, int32_t count);
void ReverseStereo16(int16_t* buffer, int32_t count);
void ReverseMono24(uint8_t* buffer, int32_t count);
void ReverseStereo24(uint8_t* buffer, int32_t count);
void ReverseMono32(int32_t* buffer, int32_t count);
void ReverseStereo32(int32_t* buffer, int32_t count);

void AddPositionStamp(int32_t position);
// Arrangements are always stamped; a wave project only while something follows its position:
// the open tempo finder, or the shell's video display or frame cache that the query reports
// (null: neither).
void SetWaveStampQuery(bool (*query)());
bool WaveProjectsStamped();
void StampPositions(PlayUnit* unit, int32_t position, int32_t frames);
// Appends a meter stamp (output count, track, left, right) under the output-position lock; the
// At form stamps the given frames after the current output count.
void AddMeterStamp(int32_t track, int32_t left, int32_t right);
void AddMeterStampAt(int32_t frames, int32_t track, int32_t left, int32_t right);
// count stamps of one track at once (frames, left and right levels per stamp): the stamps the
// single form would add one after the other, under one lock and one pool call. Made for the mix:
// it never waits for the lock (the stamps are left out while another thread holds it) and takes
// the records from the reserve below, filling the pool only when none was made.
void AddMeterStampsAt(const int32_t* frames, int32_t count, int32_t track, const int32_t* left,
                      const int32_t* right);
// Fills the stamp pool up front with what `buffers` buffers of a run over `tracks` tracks stamp
// (the block's position stamps and every track's meter stamps), so that the fills of a fresh run
// take none from the heap.
void ReserveOutputStamps(int32_t tracks, int32_t buffers);

int32_t CopyTracks(PlayUnit* unit, int32_t frames);
int32_t CopyDataFor(PlayUnit* unit, int32_t count, SampleInfo* sample, int16_t* buffer,
                    int64_t sourcePosition, int32_t bufferOffset);

// Mixes the next block of an arrangement into the unit's play buffer (16-bit stereo).
int32_t MixNextArrangementBuffer(PlayUnit* unit, int32_t attenuate);
// The volume shift of the first arrangement (0 when there is none).
int32_t GetVolumeShift();
