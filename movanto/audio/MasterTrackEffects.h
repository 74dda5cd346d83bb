// The real-time effect section of an arrangement: master gains, the five-band master equaliser,
// two aux buses with their returns and the built-in reverb, and per track the three-band
// equaliser and two aux sends. Runs on the thread that renders audio blocks, in the mix sample
// format of SaveSampleBase (1 16-bit stereo, 2 float stereo).
#pragma once

#include "AudioEffects/Equaliser.h"
#include "audio/AuxReverb.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <cstdint>

#define MFX_PASS_AUX_RETURNS 0x2u
#define MFX_PASS_MASTER 0x4u
#define MFX_PASS_MASTER_GAINS 0x8u

// What the section reads of a track besides its block.
struct TrackSends {
    const TrackFXParamBlock* ts_Block;  // null: pan factors at 0x7FFF
    int32_t ts_Aux1Level, ts_Aux2Level; // Q15, 32767 = unity
    int32_t ts_Channels;
};

// Sets up the reverb before playback when it sits on an aux bus; rate from project (may be null).
void PrepareArrangementReverb(ProjektInfo* project, MasterFXParamBlock* block);
void FreeArrangementFX(MasterFXParamBlock* block);

// The project-level section. The blocks' defaults (InitProjectFX, InitTrackFXParams,
// GetMasterFXParamBlock) are the records' own.
// What the send kernels read of a track; a null track gives the pan factors of no track.
TrackSends TrackSendsOf(const SampleInfo* track);
// The block of the track with that index; null (and a trace line) outside the track list.
TrackFXParamBlock* GetMixTrackPtr(ProjektInfo* project, int32_t trackIndex);
// Makes the project current and its block the one the mixer shows.
void ActivateProjectFX(ProjektInfo* project);
// Releases a track's work buffers (and its plug-in graph, once there are graphs).
void FreeTrackFX(SampleInfo* track);
// Every track's, then the block's work buffer and reverb memory; the mixer falls back to the
// no-arrangement block when it showed this one. Registered with the records at program start.
void FreeProjectFX(ProjektInfo* project);
// Sets up the reverb when it sits on an aux bus (before playback).
void PrepareProjectReverb(ProjektInfo* project);
// 0 for a wave project whose first sample has flag bit 0, else 1.
int32_t IsWaveSampleFlagClear(const ProjektInfo* project);
// 8-bit signed samples (bits of the format) widened to 16 bits.
void ExpandInt8To16(const WaveFormatRecord* format, const int8_t* source, int16_t* destination,
                    int32_t count);
// 16-bit words copied (16 bits a sample) or shifted up to 16 bits (fewer).
void ExpandTo16Bit(const WaveFormatRecord* format, const int16_t* source, int16_t* destination,
                   int32_t count);

// The play unit's two aux-bus buffers (one output block each in the mix format).
void SetAuxBuffers(void* aux1, void* aux2);
void* GetAuxBuffer(int32_t index);
void ClearAuxBuffers(const MasterFXParamBlock* block, int32_t frames);

// Left and right Q15 factors (0x8000 unity) of a mono source at pan; 0x7FFF each without a track.
void PanLawFactors(const TrackFXParamBlock* track, int32_t* left, int32_t* right);

// A track's mixed block into the aux buses that take sends.
void SendTrackToAux(const MasterFXParamBlock* block, const TrackSends& track, void* samples, int32_t frames);
// Whether SendTrackToAux reads the track's block at all (a bus takes its send and has a buffer).
bool TrackFeedsAux(const MasterFXParamBlock* block, const TrackSends& track);
// aux += (sample * level) >> 15 over 2 * frames samples, saturating into ScratchClipCount.
void MixSendConst16(int16_t* aux, const int16_t* samples, int32_t frames, int32_t level);
// Q14 level ramps (16384 unity); every add saturates and counts in ScratchClipCount.
void MixSendRampUp16(const TrackSends& track, int16_t* aux, const int16_t* samples, int32_t frames,
                     int32_t start, int32_t end);
void MixSendRampDown16(const TrackSends& track, int16_t* aux, const int16_t* samples, int32_t frames,
                       int32_t start, int32_t end);
void MixSendRampFloat(const TrackSends& track, float* aux, const float* samples, int32_t frames,
                      int32_t start, int32_t end);

// The track's bands over its mixed interleaved stereo block.
void TrackEQProcess16(const MasterFXParamBlock* block, TrackFXParamBlock* track, int16_t* buffer,
                      int32_t frames);
void TrackEQProcessFloat(const MasterFXParamBlock* block, TrackFXParamBlock* track, float* buffer,
                         int32_t frames);

// The master chain over the sum of the tracks, once per output block; passes MFX_PASS_...
void MasterFXProcess16(MasterFXParamBlock* block, int16_t* buffer, int32_t frames);
void MasterFXProcessFloat(MasterFXParamBlock* block, float* buffer, int32_t frames, uint32_t passes);

// Negates the left sample of each frame (-32768 stays -32768).
void InvertLeftChannel16(int16_t* samples, int32_t frames);
