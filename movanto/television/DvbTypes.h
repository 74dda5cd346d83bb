// The received channel data of one DVB device: tuning blocks, transponders, their programmes
// and the programmes' elementary streams, and the (transponder, programme) pairs of the channel
// order and favourites lists. Plain values; a transponder owns its programmes.
#pragma once

#include <afx.h>

#include <cstdint>
#include <memory>
#include <vector>

// Network types of DVB reception.
constexpr int kDvbNetNone = 0;
constexpr int kDvbNetCable = 1;
constexpr int kDvbNetSatellite = 2;
constexpr int kDvbNetTerrestrial = 3;

// 33 words indexed 0 to 32 (index 0 is never stored and reads as 0).
struct DVB_TUNING_PARAMS {
    enum : int {
        NetworkType = 1,
        Frequency = 2,
        SymbolRate = 8,
        Polarisation = 12,
        WestFlag = 13,
        Bandwidth = 14,
        LnbLow = 19,
        LnbHigh = 20,
        LnbSwitch = 21,
        Word22 = 22,
        VideoPid = 26,
        AudioPid = 27,
        LnbInput = 28,
        OriginalNetworkId = 29,
        TransportStreamId = 30,
        ServiceId = 31,
        Count = 33,
    };
    int32_t value[Count] = {};
};

// One elementary stream; a default element has kind -1 and all else zero.
struct DVB_SERVICE {
    int32_t kind = -1; // 1 video, 2 audio, -1 other
    int32_t streamType = 0;
    int32_t pid = 0;
    int32_t serviceId = 0;
    int32_t pcrPid = 0;
    uint8_t componentTag = 0;
    int32_t reserved = 0;
};

constexpr uint32_t kDvbProgramFavourite = 0x1;
constexpr uint32_t kDvbProgramGuideWanted = 0x2;

// One service. Names are UTF-8.
struct DVB_PROGRAM {
    uint32_t flags = 0;
    int32_t serviceId = 0;
    int32_t pcrPid = 0;
    CString name;
    CString provider;
    uint16_t videoPid = 0;
    uint16_t audioPid = 0;
    std::vector<DVB_SERVICE> streams;
    int32_t scrambled = 0;
    int32_t eitSchedule = 0;
    int32_t eitPresentFollowing = 0;
};

// One transponder: its tuning block and the programmes found on it, in the order found.
struct DVB_STREAM_INFO {
    DVB_TUNING_PARAMS tuning;
    std::vector<std::unique_ptr<DVB_PROGRAM>> programs;
};

struct DVB_SIMPLE_LIST {
    int32_t transponder = 0;
    int32_t program = 0;
};

// A DVB channel entry's number: (transponder << 16) | (programme & 0xFFFF).
constexpr uint32_t DvbChannelId(int transponder, int program) {
    return (static_cast<uint32_t>(transponder) << 16) | (static_cast<uint32_t>(program) & 0xFFFFu);
}
