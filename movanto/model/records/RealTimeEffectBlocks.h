// The settings and running state of the real-time effect section: one MasterFXParamBlock in every
// arrangement, one TrackFXParamBlock in every track. Plain records the project files store and
// the audio engine processes; their defaults are set here so that the model can build them.
#pragma once

#include "model/records/Forward.h"

#include <cstdint>

// Coefficients first, then the running state of both channels (the word table of each form is
// eqword below). Word 14 is the band editors' and never touched by the kernels.
struct FilterCoeffState {
    float fc_Words[15];
};

// The words of a section record, as the designs write them and the kernels run them:
//   word   peaking            shelves              biquad
//   0      input gain g       input gain g         b0
//   1      (k1)               all-pass coeff a     b1
//   2      t                  shelf gain H         b2
//   3      u                  -                    -
//   4      v (sum weight)     -                    a1
//   5      w (diff. weight)   -                    a2
//   6, 7   left x1, x2        left x1, cleared     left w1, w2
//   8, 9   right x1, x2       right x1, cleared    right w1, w2
//   10, 11 left y1, y2        left y1              -
//   12, 13 right y1, y2       right y1             -
// The state words of channel c (0 left, 1 right) are X1 + 2 c, X2 + 2 c, Y1 + 2 c and Y2 + 2 c.
namespace eqword {
enum : int {
    Gain = 0,
    PeakK1 = 1,
    PeakT = 2,
    PeakU = 3,
    PeakV = 4,
    PeakW = 5,
    ShelfA = 1,
    ShelfH = 2,
    B0 = 0,
    B1 = 1,
    B2 = 2,
    A1 = 4,
    A2 = 5,
    CoefficientCount = 6, // words 0 to 5
    X1 = 6,
    X2 = 7,
    Y1 = 10,
    Y2 = 11,
    StateEnd = 14, // the state is words 6 to 13
};
} // namespace eqword

enum : int32_t { EQ_TYPE_LOW_SHELF = 1, EQ_TYPE_HIGH_SHELF = 2, EQ_TYPE_BIQUAD = 4, EQ_TYPE_BIQUAD2 = 5 };

// One equaliser band; gain 0.0 switches it off.
struct EQBandParams {
    float eb_GainDb;
    float eb_Frequency; // centre or corner, Hz
    float eb_Q;
    int32_t eb_Type; // EQ_TYPE_..., any other value peaking
};

#define REVERB_COMBS 12
#define REVERB_LINES 16

// The built-in reverb of the aux buses: six combs and two all-passes per channel.
struct ReverbState {
    int32_t rv_CombLength[REVERB_COMBS]; // combs 0-5 left, 6-11 right
    int32_t rv_AllPassLength[4];         // 12, 13 left; 14, 15 right; all equal
    float rv_CombGain[REVERB_COMBS];     // feedback factor of each comb
    float* rv_Memory;                    // all lines one after another; null = inactive
    int32_t rv_TotalLength;              // floats in rv_Memory
    float rv_CombState[REVERB_LINES];    // damping low-pass of each comb
    int32_t rv_Position[REVERB_LINES];   // current slot of each line
    float rv_RoomSize;                   // ms, 0 ... 50; 20
    float rv_ReverbTime;                 // ms for a 60 dB decay, 20 ... 10000; 1500
    float rv_DryFraction;                // share of the unprocessed input; 0
    float rv_CrossMix;                   // share of the own channel; 0.8
    float rv_Damping;                    // weight of the newest comb output; 0.75
    float rv_AllPassGain;                // 1 / sqrt(2)
};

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

// A track's mixer flags: muted and solo in the mixer, and set up from the template.
#define TFX_FLAG_MUTE 0x2u
#define TFX_FLAG_SOLO 0x4u
#define TFX_FLAG_INITIALISED 0x40u

// Bytes of the mixer-owned area that the arrangement file stores ("comp").
#define MFX_STORED_MIXER_AREA 116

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
    void* tf_WorkBuffer; // 64 KiB
    int32_t tf_SecondBufferSize;
    void* tf_SecondBuffer;
    void* tf_Plugin;
    int32_t tf_Pan;           // -32768 hard left ... 32767 hard right
    EQBandParams tf_Bands[4]; // the first three are processed
    FilterCoeffState tf_Coeffs[3];
    int32_t tf_Volume; // 0x7FFF; also the track's video level (0x7FFF: the picture passes unchanged)
    uint8_t tf_EntryTable[48 * 32];
    int32_t tf_Words[2]; // two processing words the track files carry
};

// Zeroes the block; master gains 0.5, both return gains 1.0.
MasterFXParamBlock* InitMasterFXParamBlock(MasterFXParamBlock* block);
// Gain 0, Q 1, type 0; frequencies 100, 1000, 10000 Hz, then 5000 Hz.
int32_t InitEQBandParams(EQBandParams* bands, int32_t count);
// The template of a new track: flag 0x40, volume 0x7FFF, pan 0 for stereo, hard left for mono.
void InitTrackFXParamBlock(TrackFXParamBlock* block, int32_t channels);
// A new arrangement's block with the reverb defaults; firstTrackChannels 2 adds flags 0x81.
void InitArrangementFX(MasterFXParamBlock* block, int32_t firstTrackChannels);

// The program's blocks: the track template, the new-arrangement template and the block the mixer
// shows while no arrangement is open. Initialised at program start.
TrackFXParamBlock& TrackFXTemplate();
MasterFXParamBlock& NewArrangementFXTemplate();
MasterFXParamBlock& NoArrangementFXBlock();
// The master block the mixer window shows; starts at the no-arrangement block.
MasterFXParamBlock* GetCurrentFXBlock();
void SetCurrentFXBlock(MasterFXParamBlock* block);

// The track template copied into the track with flag 0x40, volume 0x7FFF, pan -32768 (0 for two
// channels) and both aux send levels 0.
void InitTrackFXParams(SampleInfo* track);
// Every track's block, then the arrangement's from the new-arrangement template with the reverb
// defaults and flags 0x0A001200 (0x0A001281 when the first track has two channels).
MasterFXParamBlock* InitProjectFX(ProjektInfo* project);
// The project's block for index 0 or 0xFFFF; null otherwise or without project.
MasterFXParamBlock* GetMasterFXParamBlock(ProjektInfo* project, int32_t index);

// What releases a project's or a track's real-time effect resources (buffers, plug-in graphs,
// reverb memory) belongs to the audio engine, which registers it here; without it nothing is held.
struct TRealTimeEffectHooks {
    void (*freeProject)(ProjektInfo* project);
    void (*freeTrack)(SampleInfo* track);
};
void SetRealTimeEffectHooks(const TRealTimeEffectHooks* hooks);
// The registered release of a project's (a track's) effect resources; nothing without hooks.
void ReleaseProjectFX(ProjektInfo* project);
void ReleaseTrackFX(SampleInfo* track);
