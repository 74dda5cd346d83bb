// The parameters of one device buffer of the arrangement mix, built by MixArrangementBuffer and
// handed down to the track and object mixers.
#pragma once

#include "audio/Forward.h"

#include <cstdint>

struct MixParams {
    int32_t mp_Position;
    ProjektInfo* mp_Arrangement;
    int32_t mp_RangeStart, mp_RangeEnd;     // effective range (SetupPlaybackRange)
    int32_t mp_RequestStart, mp_RequestEnd; // from the range markers
    double mp_Speed;                        // negative: reverse play
    int32_t mp_FirstTrack, mp_EndTrack;
    int32_t mp_DeviceType; // MIX_SAMPLE_TYPE_...
    int32_t mp_PlayId;     // tracks of another id do not play (0: all play)
    bool mp_AnySolo;       // a track is solo: the others are excluded
};
