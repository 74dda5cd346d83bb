// One track's block from its objects: which objects sound, each cut into fade-in, body, fade-out
// and effect tail, fetched, shaped by its curves, fade and volume and added into the track buffer
// with the track's pan or the object's pan curve.
#pragma once

#include "audio/Forward.h"
#include "audio/UnioutpKernels.h"

#include <cstdint>

struct MixParams;
struct PlayUnit;

// ple_Flags: the object may overlap its predecessor.
#define PLE_MAY_OVERLAP 0x100u
// Coverage flags between the track mixer and the object mixer.
#define MIX_COVER_ALONE 0x1u
#define MIX_COVER_RECHECK_TAILS 0x2u
// A track's mixer flag: its left channel is inverted.
#define TFX_FLAG_PHASE_INVERT 0x10000u
// Curve kinds the mixer applies.
#define MIX_CURVE_VOLUME 0
#define MIX_CURVE_FILTER_1 1 // the track's first curve filter (low-pass)
#define MIX_CURVE_FILTER_2 2 // the second (high-pass)
#define MIX_CURVE_GAIN 3     // the third curve operation, a gain ramp
#define MIX_CURVE_AUX_SEND_0 4
#define MIX_CURVE_AUX_SEND_1 5
#define MIX_CURVE_PAN 30
// Length of an object's effect tail in samples.
#define MIX_EFFECT_TAIL_SAMPLES 220500

// Objects whose pieces need nothing between their gains (no chain, plug-in, tempo effect or curve
// other than the volume curve) go from the source into the float track buffer in one pass, with
// the results of the separate passes; switched off, every piece runs through the passes.
void SetObjectMixInOnePass(bool on);

// A float track block that may go into the mix as its objects are mixed, for a track whose
// processing and sends leave its block alone. Once a piece shows the block is not silent (as
// IsBlockSilent tells), what the track buffer holds so far is added into the mix and the rest of
// the track goes there: one-pass pieces straight from their source, the others through the track
// buffer piece by piece. Every frame then gets the sum the whole block would have given, and the
// meter parts the peaks its scan would have found.
struct TrackIntoMix {
    float* mix;          // the mix buffer, indexed by buffer frame as the track buffer; it holds
                         // the sum of the tracks before over a cleared block (no -0)
    MixMeterParts meter; // the block's meter parts; their peaks are raised
    bool summed;         // the track's block is in the mix (the track buffer holds no block then)
};

// With uncleared, the track buffer's frames are cleared here (as the objects fill them, where it
// can) instead of beforehand. With into (and uncleared, a float stereo track and objects whose
// frames in the block follow one another apart), the track may go into the mix.
// With included, the caller found the track not excluded for this block (its mute and the
// solos are taken once a block).
int32_t MixTrackObjects(PlayUnit* unit, const MixParams* params, SampleInfo* track, void* scratch,
                        void* trackBuffer, int32_t position, int32_t frames, int32_t bufferFrameOffset,
                        int32_t overwrite, bool uncleared = false, TrackIntoMix* into = nullptr,
                        bool included = false);
// With cleared, the track buffer is being filled as it goes: *cleared is its first frame not yet
// written, moved on by what this object writes. With into, the track may go into the mix (the
// object's frames are the track's alone).
int32_t MixObjectIntoTrack(PlayUnit* unit, const MixParams* params, PlayListEntry* object, SampleInfo* track,
                           void* scratch, void* trackBuffer, int32_t frames, int32_t bufferFrameOffset,
                           int32_t position, int32_t overwrite, int32_t* cleared = nullptr,
                           TrackIntoMix* into = nullptr);
// The object's volume curve over the block and its aux-send curves into the send buffers (at
// sendOffset samples there). Low byte 1 when the object has a volume curve (it then replaces the
// track volume gain).
int32_t ApplyObjectRubberCurves(void* buffer, int32_t sampleOffset, int32_t blockFrames, int32_t start,
                                int32_t end, SampleInfo* track, PlayListEntry* object, int32_t fade,
                                int32_t sendOffset);
void MixWithPanCurve(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                     int32_t start, int32_t end, SampleInfo* track, PlayListEntry* object, int32_t shift,
                     int32_t sourceChannels, int32_t overwrite);
// excluded: -1 to look it up, else whether the caller found the track excluded for this block.
void MarkTrackCoverage(PlayUnit* unit, ProjektInfo* arrangement, SampleInfo* track, int32_t position,
                       int32_t frames, uint32_t* flags, int32_t excluded = -1);
// Marks whether the object rings on after its end (PLE_MIX_EFFECT_TAIL): a plug-in chain, or an
// effect of the ringing group switched on in one of its chains. Walks the chains under their locks.
void MarkObjectEffectTail(PlayListEntry* object);
bool ObjectCoversBlock(PlayUnit* unit, ProjektInfo* arrangement, PlayListEntry* object, SampleInfo* track,
                       int32_t frames, int32_t position, uint32_t* flags);
bool IsTrackExcluded(ProjektInfo* arrangement, SampleInfo* track);
// The same in two steps, for a caller that asks for every track of a block: whether any track is
// solo, then whether the track is excluded given that.
bool AnyTrackSolo(const ProjektInfo* arrangement);
bool IsTrackExcludedWith(const SampleInfo* track, bool anySolo);
bool TrackHasObjectsToMix(const MixParams* params, SampleInfo* track);
bool TrackContributes(ProjektInfo* arrangement, SampleInfo* track);
bool IsObjectSilenced(const PlayListEntry* object);
// Where the object stops sounding: its end, or the start of the next object unless that one may
// overlap, plus its effect tail when it has one and the play goes forwards.
int32_t ObjectAudibleEnd(const PlayListEntry* object, double speed);
