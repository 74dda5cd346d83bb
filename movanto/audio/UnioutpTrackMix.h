// The top of the arrangement mix: for every device buffer, which part of the arrangement plays
// (range, loop, direction), all tracks mixed through their objects, real-time processing and
// sends, the master processing and meters, the play position, and the conversion for the device.
// Runs on the GUI thread or the feeder thread (which holds the audio engine lock), one buffer at
// a time per play unit; allocates nothing and shows nothing.
#pragma once

#include "audio/Forward.h"
#include "audio/UnioutpMixParams.h"

#include <cstdint>

struct PlayUnit;
struct TAsynchFillRecord;

// Whom the master tempo effect's fill callback feeds: handed to the effect on every buffer (kind
// 0). Native pointers; the forward flag is 1 when the play speed is above 0.
struct MasterFillOwner {
    PlayUnit* unit;
    MixParams* params;
    void* zero0;
    void* trackBuffer;
    void* scratch;
    void* zero1;
    int32_t peakSlot;
    ProjektInfo* arrangement;
    void* zero2;
    void* zero3;
    int32_t forward;
    // Set by a mix that may not wait after it went round the range: the feed goes on from jumpTo
    // with the effect's next request, the effect running on across the wrap.
    int32_t jump;
    int32_t jumpTo;
};

// pi_Flags: playback is also written to a file.
#define PI_FLAG_MIX_TO_FILE 0x800u

// Answers of the buffer fills.
#define FILL_FAILED 0
#define FILL_RANGE_END 1
#define FILL_PLAIN 2

// A start position the next buffer takes over when it lies strictly inside the range (-1: none).
extern int32_t PendingStartPosition;

int32_t MixArrangementBuffer(PlayUnit* unit, int32_t peakSlot, int32_t reserved);
// The unit's output counter after a buffer of `frames` (output time): x times the counter
// follows the position, so when x (counter + frames) passes the range end it wraps to the range
// start as the position does, and a unit playing on after the range end (stop state 4) stops.
void AdvanceOutputCounter(PlayUnit* unit, const MixParams& params, int32_t frames);
// Sets an arrangement unit's output counter to its mix position in output time; playback starts
// it there and every move of the position elsewhere restarts it (else a unit playing on after
// the range end would wait as many frames again as lay before the start). A unit playing on after
// the range end keeps its counter.
void StartOutputCounter(PlayUnit* unit);
// Arrangement frames the master tempo effect plays per output frame (1 without one, or for a
// factor that is not a positive number). A mix that may not wait gets the factor last read
// outside one for the arrangement (the feeder reads it before each block), or 1.
double PlayTempoFactor(ProjektInfo* arrangement);
// Output frames in which the master tempo plays `length` arrangement frames from a range start:
// as many as the forward fill gives before the range end (0 for no length). A mixdown or export
// of the range writes this many.
int32_t OutputFramesOfRange(ProjektInfo* arrangement, int32_t length);
int32_t FillPlayBuffer(MixParams* params, PlayUnit* unit, void* deviceBuffer, void* mixBuffer,
                       void* trackBuffer, void* scratch, int32_t frames, int32_t peakSlot);
int32_t FillPlayBufferForward(PlayUnit* unit, MixParams* params, void* buffer, void* trackBuffer,
                              void* scratch, int32_t frames, int32_t peakSlot);
int32_t FillPlayBufferBackward(PlayUnit* unit, MixParams* params, void* buffer, void* trackBuffer,
                               void* scratch, int32_t frames, int32_t peakSlot);
bool SetupPlaybackRange(PlayUnit* unit, MixParams* params);
ProjektInfo* NotifyPlaybackRangeChanged(ProjektInfo* arrangement);
// The master tempo (chain 0) produces the block from the mixed tracks when the arrangement has
// one. Offline the effect is started and restarted here; a mix that may not wait only tries the
// effect and leaves its start and stop to the feeder's read-ahead (PrepareMasterChainsAhead): held
// elsewhere, not started yet, changed or asked to restart, the block is silent.
int32_t PrepareDeviceBuffer(PlayUnit* unit, MixParams* params, void* destination, void* trackBuffer,
                            void* scratch, int32_t position, int32_t frames, int32_t frameOffset,
                            int32_t peakSlot);
// Serves one request of the master tempo effect with the mixed tracks, in chunks of at most one
// device buffer. 1, 0 for a record without a master owner, -1 for a processing format other than
// the mix format's (6 or 7).
int32_t FillMasterDataRequest(TAsynchFillRecord* record);
// The fill callback handed to the master tempo effect; always 1.
int32_t MasterFillCallback(TAsynchFillRecord* record);
// Adds the tracks' blocks into the destination's frames from frameOffset, which hold a cleared
// block (the tracks' sum then holds no -0, which the float tracks that go straight into the mix
// rely on).
int32_t MixAllTracks(PlayUnit* unit, MixParams* params, void* destination, void* trackBuffer, void* scratch,
                     int32_t position, int32_t frames, int32_t frameOffset, int32_t peakSlot);
int32_t ProcessTrackRealTimeDSP(ProjektInfo* arrangement, int32_t trackIndex, SampleInfo* track, void* buffer,
                                int32_t frames, int32_t frameOffset);
int32_t ProcessMasterRealTimeDSP(PlayUnit* unit, MixParams* params, void* buffer, int32_t frames,
                                 int32_t frameOffset, uint32_t stages);
// The mix to the device format (MIX_SAMPLE_TYPE_16 or _24); other codes convert nothing.
void ConvertMixToDevice(const MixParams* params, void* deviceBuffer, const void* mixBuffer, int32_t frames);
bool IsMixToFileOn(const ProjektInfo* arrangement);
// What the mixer's meters show of a block: a block over 256 frames in 16 parts (else one; blocks
// under 5 frames are left out), the running peaks (16-bit units, raised from *left and *right)
// stamped after each part at its end in output time. Clipped sides show 66000. Nothing while the
// unit does not monitor or during an export. With sumInto (float mix) the scanned block is also
// added into that buffer at the same frames, as AddMixBlock would; true when it was.
bool ScanPeaksForMeters(PlayUnit* unit, const void* buffer, int32_t frameOffset, int32_t frames,
                        int32_t* left, int32_t* right, int32_t channel, double speed, bool leftClipped,
                        bool rightClipped, void* sumInto = nullptr);
// Ends the local play of every master chain and of every object's chains that play locally
// (loop wraps and range changes; they start again on their next use); the track form does it for
// the objects of one track.
void StopLocalPlayOfEffects(PlayUnit* unit, int32_t flag);
// The feeder's read-ahead side of the master chains before a block that may not wait: after the
// mix went round the range (it asks with AskMasterChainsRestart) the local play of the chains
// after the first stops; the master tempo stops after a change of its settings or format or a
// failed block and starts its feed where the unit's mix position is; the second chain is started
// for local play in place as an object's in-place chains.
void PrepareMasterChainsAhead(PlayUnit* unit);
void AskMasterChainsRestart();
void StopTrackObjectEffects(SampleInfo* track, PlayUnit* unit, int32_t flag);
