// The real-time effect section of an arrangement: master gains, the five-band master equaliser,
// two aux buses with their returns and the built-in reverb, and per track the three-band
// equaliser and two aux sends. Runs on the thread that renders audio blocks, in the mix sample
// format of SaveSampleBase (1 16-bit stereo, 2 float stereo).
#pragma once

#include "audio/AuxReverb.h"
#include "audio/EqKernels.h"

#include <cstdint>

#define MFX_FLAG_FIRST_TRACK_STEREO 0x81u
#define MFX_FLAG_MUTE 0x2u       // both master gains 0 outside export
#define MFX_FLAG_NO_SENDS 0x10u  // no track feeds any aux bus
#define MFX_FLAG_EQ_BYPASS 0x20u // neither master nor track bands run
#define MFX_FLAG_AUX1_SENDS 0x200u
#define MFX_FLAG_AUX2_SENDS 0x400u
#define MFX_FLAG_PLUGIN 0x800u // master (or track) insert plug-in active
#define MFX_FLAG_AUX1_RETURNS 0x1000u
#define MFX_FLAG_AUX2_RETURNS 0x2000u
#define MFX_FLAG_REVERB_AUX1 0x2000000u
#define MFX_FLAG_REVERB_AUX2 0x4000000u
#define MFX_FLAG_REVERB_AUX1_OFF 0x8000000u
#define MFX_FLAG_REVERB_AUX2_OFF 0x10000000u
// Flags a new arrangement starts with: aux 1 takes sends and returns, the reverb on it switched off.
#define MFX_FLAGS_NEW_ARRANGEMENT 0x0A001200u

#define MFX_PASS_AUX_RETURNS 0x2u
#define MFX_PASS_MASTER 0x4u
#define MFX_PASS_MASTER_GAINS 0x8u

#define TFX_FLAG_INITIALISED 0x40u

struct MasterFXParamBlock {
    uint32_t mf_Flags;
    float mf_GainLeft, mf_GainRight;    // linear; 0.5
    float mf_Aux1Return, mf_Aux2Return; // linear; 1.0
    EQBandParams mf_Bands[5];
    uint8_t mf_MixerArea[224]; // the mixer window's settings
    FilterCoeffState mf_Coeffs[5];
    int32_t mf_LeftPeaks[10], mf_RightPeaks[10]; // 66000 marks a clipped block
    void* mf_MasterInsert;
    void* mf_Aux1Plugin;
    void* mf_Aux2Plugin;
    uint32_t mf_Further[2];
    ReverbState mf_Reverb;
    uint8_t mf_EntryTables[2][48 * 32 + 64];
};

struct TrackFXParamBlock {
    uint32_t tf_Flags;
    void* tf_WorkBuffer;
    int32_t tf_SecondBufferSize;
    void* tf_SecondBuffer;
    void* tf_Plugin;
    int32_t tf_Pan;           // -32768 hard left ... 32767 hard right
    EQBandParams tf_Bands[4]; // the first three are processed
    FilterCoeffState tf_Coeffs[3];
    int32_t tf_Volume; // 0x7FFF
    uint8_t tf_EntryTable[48 * 32];
};

// What the section reads of a track besides its block.
struct TrackSends {
    const TrackFXParamBlock* ts_Block;  // null: pan factors at 0x7FFF
    int32_t ts_Aux1Level, ts_Aux2Level; // Q15, 32767 = unity
    int32_t ts_Channels;
};

MasterFXParamBlock* InitMasterFXParamBlock(MasterFXParamBlock* block);
// Gain 0, Q 1, type 0; frequencies 100, 1000, 10000 Hz, then 5000 Hz.
int32_t InitEQBandParams(EQBandParams* bands, int32_t count);
// The template of a new track: flag 0x40, volume 0x7FFF, pan 0 for stereo, hard left for mono.
void InitTrackFXParamBlock(TrackFXParamBlock* block, int32_t channels);
// A new arrangement's block with the reverb defaults; firstTrackChannels 2 adds flags 0x81.
void InitArrangementFX(MasterFXParamBlock* block, int32_t firstTrackChannels);
// Sets up the reverb before playback when it sits on an aux bus; rate from project (may be null).
void PrepareArrangementReverb(ProjektInfo* project, MasterFXParamBlock* block);
void FreeArrangementFX(MasterFXParamBlock* block);

// The play unit's two aux-bus buffers (one output block each in the mix format).
void SetAuxBuffers(void* aux1, void* aux2);
void* GetAuxBuffer(int32_t index);
void ClearAuxBuffers(const MasterFXParamBlock* block, int32_t frames);

// Left and right Q15 factors (0x8000 unity) of a mono source at pan; 0x7FFF each without a track.
void PanLawFactors(const TrackFXParamBlock* track, int32_t* left, int32_t* right);

// A track's mixed block into the aux buses that take sends.
void SendTrackToAux(const MasterFXParamBlock* block, const TrackSends& track, void* samples, int32_t frames);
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
