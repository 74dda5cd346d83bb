// An object's raw signal for a run of timeline positions: read from its sample (following its
// loop), converted to the mix format and to stereo; then its balance and effect chain.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

class IAudioEffect;
struct MixParams;
struct TAsynchFillRecord;
struct PlayUnit;
struct MixPieceRun;

// ple_Flags: the object loops.
#define PLE_LOOPS 0x40u

// ple_Flags2: the tempo feed plays the object from source position 0 at factor 1.0 up to its source
// project's length; the object is a remix part.
#define PLE2_FEED_WHOLE_SOURCE 0x8000u
#define PLE2_REMIX_PART 0x2000000u
// Sample flag read by the tempo feed: its positions use the stretched fields.
#define SI_FEED_STRETCHED 0x08u

// Whom a tempo effect's fill callback feeds: handed to the effect on every block (kind 4). Native
// pointers; the forward flag is always 1.
struct ObjectFillOwner {
    PlayUnit* unit;
    ProjektInfo* arrangement;
    void* zero;
    SampleInfo* track;
    PlayListEntry* object;
    int32_t forward;
};

// The formats the object feed runs chain 0 in: the chain's own input format, its output laid out
// in the engine's mix format (the effect core keeps its own copy of that setting), a 16-bit mix
// taking 16-bit input too.
void ObjectTempoFormats(PlayListEntry* object, int32_t* in, int32_t* out);

// Serves one request of an object's tempo effect from the object's source: samples (silence where
// there are none) with "Beat", "Loop end", "Data end" and information markers. 1 after filling, 0
// for a record without an object owner, -1 for a processing format other than 6 or 7.
int32_t FillObjectDataRequest(TAsynchFillRecord* record);
// The fill callback handed to the tempo effect; always 1.
int32_t ObjectFillCallback(TAsynchFillRecord* record);

// count samples of the sample from the source position into destination + offset (mix-format
// samples, 16-bit with force16). 0 when data is missing ("Kein BE in Copydatafor" traced).
// Logs the reads of sample data that no memory block held since the last call (the mix counts
// them; its caller logs after the mix).
void LogMissingSampleData();

int32_t CopyDataForMix(ProjektInfo* arrangement, PlayListEntry* object, SampleInfo* track, int32_t count,
                       SampleInfo* sample, void* destination, int64_t sourcePosition,
                       int32_t destinationOffset, int32_t reserved, int32_t force16);
// Reads the object's hard-disk source for frames from the timeline position ahead, for a mix that may
// not wait (audio/samples/SampleReadAhead.h).
void ReadObjectSourceAhead(const PlayListEntry* object, int32_t position, int32_t frames);
// The feeder's read-ahead of stretched frames, one pass per block before the mix: Begin, then
// StretchObjectAhead for each object in reach, then End (which lets go of the rings of objects
// out of reach). StretchObjectAhead runs the object's tempo effect, when it has one, for the
// timeline frames from where the mix goes on up to `reach` frames after the mix position (and at
// most to its audible end), in pieces of up to `chunkFrames`, into the object's fixed ring; the
// mix that may not wait copies its frames from there and plays those it lacks as silence
// (counted).
// When the next block (`blockReach` timeline frames) reaches the play range's end, the frames up
// to the end are followed by those from the range's start, where the mix goes on when it loops.
// Backwards (without a master tempo) it stretches the spans the next blocks take: `firstBlock`
// frames, then the rest of `chunkFrames` (the feeder may mix its frames in two blocks).
struct StretchReach {
    int32_t mixPosition;
    int32_t reach;
    int32_t chunkFrames;
    int32_t blockReach;
    int32_t rangeStart, rangeEnd;
    int32_t firstBlock;
};
// Whether backward play takes the objects' stretched frames from their rings: without a master
// tempo (with one the mix runs the effect itself).
bool StretchesBehind(ProjektInfo* arrangement);
void BeginStretchAhead();
void StretchObjectAhead(PlayUnit* unit, ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                        const StretchReach& at);
void EndStretchAhead();
// Empties every ring (the playback's start and end).
void ReleaseStretchRings();
// Frames the mix found missing in the rings since the process started.
int64_t StretchRingMissingFrames();
// frames of the object from the timeline position into the stereo destination at the frame
// offset; with copy off the frames are silence. 1, or 0 when data or the arrangement is missing.
int32_t FetchObjectBlock(PlayUnit* unit, const MixParams* params, PlayListEntry* object, SampleInfo* track,
                         void* destination, int32_t frames, int32_t position, int32_t destinationFrameOffset,
                         int32_t blockStart, int32_t copy);
// The object's stretch factor (and the secondary one); 1.0 for both without an object.
double GetObjectStretchFactors(const PlayListEntry* object, double* secondary);
// The balance (left lowered for d > 0, right for d < 0) over frames at the sample offset.
void ApplyObjectBalanceAndChain(PlayListEntry* object, void* buffer, int32_t frames, int32_t sampleOffset);
// The loop of an object as [start, end); false when the object does not loop or the loop is
// empty or inverted (which plays as no loop).
bool ObjectLoop(const PlayListEntry* object, int32_t* start, int32_t* end);
// Where the source frames of the timeline frames [position, position + frames) lie in memory, as
// the fetch without a tempo effect would read them (following the loop, block by block): 1 with
// the runs, 0 when source data is missing (the fetch's trace line is written), -1 when the source
// is not one the one-pass mix reads (file data, other widths, a block ending inside a frame) or
// needs more than `capacity` runs.
int32_t ObjectSourceRuns(const PlayListEntry* object, int32_t frames, int32_t position, MixPieceRun* runs,
                         int32_t capacity, int32_t* count);
// The mix that may not wait leaves the local stops of object chains to the feeder's read-ahead:
// those of a muted or left-out track's objects (which the read-ahead finds itself), and, after the
// mix went round the range (it asks with this), those of every object's chains after chain 0.
void AskObjectChainRestart();
bool TakeObjectChainRestart();
// Every chain of the object that plays locally stops (chain 0 too when `withTempo`).
void StopObjectChainsLocally(PlayListEntry* object, bool withTempo);
// The feeder's read-ahead side of the object's chains after chain 0, before a block that may
// not wait: stopped after a change of their settings and started for local play in the mix format
// when the object lies within `reach` frames after the mix position; every chain of an object
// whose audible end the mix has passed stops playing locally. An object in reach also has its
// ringing tail marked (MarkObjectEffectTail) for the mix.
void PrepareObjectChainsAhead(PlayListEntry* object, int32_t mixPosition, int32_t reach);
// One in-place chain on the feeder's side: stopped after a change of its settings, then started
// for local play in `format`; one that does not start is logged once in the run.
void PrepareChainInPlaceAhead(IAudioEffect* chain, int32_t format);
// Runs a chain over bytes of the mix-format block in place: stopped after a change of its
// configuration, started for local play in the mix format, then processed; in a mix that may not
// wait the feeder's read-ahead does the stop and start, and a chain not started yet lets the
// block pass. A chain not yet playing (the playback start and the feeder start it) or held by
// another thread leaves the block unchanged with 0. 0, or the chain's failure.
int32_t RunChainInPlace(IAudioEffect* chain, void* buffer, int32_t bytes);
