// The channel archive of a DVB device: its transponders with their tuning blocks, the programmes
// found on each with their streams, the channel order and the favourites ("WOXArchive", version
// 260 when written; versions 256 to 260 read). The current channel and the LNB inputs travel in
// the settings (section "VCR").
#pragma once

#include "television/DvbTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint16_t kChannelArchiveVersion = 260;

struct DvbChannelData {
    int networkType = kDvbNetNone;
    std::vector<std::unique_ptr<DVB_STREAM_INFO>> transponders;
    std::vector<DVB_SIMPLE_LIST> order;
    std::vector<DVB_SIMPLE_LIST> favourites;
    int32_t currentTransponder = -1; // Ti
    int32_t currentProgram = -1;     // Pi
    int32_t lnb2 = -1, lnb3 = -1, lnb4 = -1;
    int32_t modulation = 1; // DVB-T

    void Clear();
    bool Names(int transponder, int program) const;
};

// The file exists, is at least as long as the magic and begins with exactly "WOXArchive".
bool IsChannelArchive(const char* path);
// Clears the data, then reads what the file holds: nothing for another file, as far as it goes
// for a cut one; the current channel is checked against what was read in every case. The
// settings are read by the archive's version (section "VCR"). Returns the version, 0 when
// nothing was read.
int LoadChannelArchive(const char* path, DvbChannelData* data);
// The same from bytes, without the settings (the caller gives the defaults in data).
int ReadChannelArchive(const uint8_t* bytes, size_t size, DvbChannelData* data, bool* cut);
// Writes version 260 as a new file put in the old one's place, and the settings; false when the
// file cannot be written (the old one stays).
bool SaveChannelArchive(const char* path, const DvbChannelData& data);
