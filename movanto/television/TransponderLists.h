// The networks a channel search can walk and their transponders: the network lists
// ("Bitmaps/Default/DVB_C.ini", "DVB_S.ini", "DVB_T.ini"), the transponder files under SatFiles,
// TerFiles and CabFiles (one transponder a line, or the networks of up to four LNB inputs), and
// channel lists of the VDR channels.conf form, imported into a device's channel data and
// mirrored into the channel store by bouquet. GUI thread only.
#pragma once

#include "television/DvbChannelArchive.h"
#include "television/DvbTypes.h"

#include <afx.h>

#include <cstdint>
#include <string>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;

// One transponder of a network's list, in the tuner's codes.
struct TRANSPONDER_INFO {
    int32_t frequency = 0;  // kHz (DVB-S: MHz, multiplied by 1000 when tuned)
    int32_t symbolRate = 0; // kSymbols/s
    int32_t inversion = -1;
    int32_t bandwidth = 4; // DVB-T bandwidth code, or the fifth cable column
    int32_t modulation = -1;
    int32_t polarisation = -1;
    int32_t codeRate = 0;
};

// The leading decimal digits of a field (0 when it does not start with one).
int32_t LeadingNumber(const char* field);
// One line of a transponder file into info, which holds the line before (fields the line does
// not give keep their values).
void ParseTransponderLine(int networkType, const char* line, TRANSPONDER_INFO* info);

// "Bitmaps/Default/DVB_?.ini" of the program folder for a network type ("" for another type).
CString NetworkListPath(int networkType);
// The folder of a network type's transponder files, with its final separator.
CString TransponderFolder(int networkType);

struct NetworkName {
    CString name;
    int index = 0;
};
// The networks of a list as the network box shows them (filter 0 all; bit 0 those whose file is
// an ".ini", bit 1 those whose file is a ".conf"). DVB-C has no networks to choose.
std::vector<NetworkName> ReadNetworkNames(int networkType, const char* listPath, int filter);

// What a network choice leaves: its transponders, the LNB inputs' networks, the search position.
struct NetworkSelection {
    std::vector<TRANSPONDER_INFO> transponders;
    int network = -1;
    int scanPosition = -1;
    int32_t lnb2 = -1, lnb3 = -1, lnb4 = -1;
    int32_t lnbInput = 0;        // the tuning's LNB input (index 28)
    CString channelListToImport; // a ".conf" network: the list the caller imports
};
// Makes the network current and reads its transponders from the list file of the network list
// (a multi-LNB file selects its first satellite's network and notes the others). Returns the
// transponders' count, -1 for a multi-LNB file without a first network.
int SelectNetwork(int networkType, const char* listPath, const char* folder, int network,
                  NetworkSelection* out);
// The next LNB input's network after the current one (1) or none left (0).
int NextLnbNetwork(int networkType, const char* listPath, const char* folder, NetworkSelection* sel);
bool IsValidLnbIndex(int index);

// ---- VDR channel lists ----

struct struct_VDR_CONF_PARAM_ENTRY {
    char letter = 0;
    int32_t value = 0;
};

struct struct_VDR_CONF_ENTRY {
    char name[256] = {};
    int32_t frequency = 0;
    char parameters[256] = {};
    int32_t terrestrial = 0;
    int32_t symbolRate = 0;
    int32_t videoPid = 0;
    int32_t audioPid = 0;
    char audioPids[256] = {};
    int32_t teletextPid = 0;
    int32_t caId = 0;
    int32_t networkId = 0;
    int32_t serviceId = 0;
    int32_t transportStreamId = 0;
    int32_t radioId = 0;
};

// One line of 13 ':'-separated fields; false for a shorter line (group lines, cut lines).
bool ParseVdrLine(const char* line, struct_VDR_CONF_ENTRY* entry);
std::vector<struct_VDR_CONF_PARAM_ENTRY> ParseVdrParameters(const char* parameters);
// The parameter letters into a tuning block.
void ApplyVdrParameters(const std::vector<struct_VDR_CONF_PARAM_ENTRY>& params, DVB_TUNING_PARAMS* tuning);
// The channel lines of a text, in order; the lines of fewer than 13 fields are skipped and
// reading goes on.
void ParseVdrText(const char* text, size_t size, std::vector<struct_VDR_CONF_ENTRY>* entries);
// The file's channel lines; false when it cannot be opened.
bool ReadVdrChannelList(const char* path, std::vector<struct_VDR_CONF_ENTRY>* entries);
// The lines as transponders appended to data (one per frequency, the first line's tuning), each
// line a programme with its streams. A DVB-T device takes the terrestrial lines only.
// defaultProvider names the bouquet of lines without a "name;provider" field.
void AppendVdrTransponders(std::vector<struct_VDR_CONF_ENTRY> entries, int networkType,
                           const char* defaultProvider, DvbChannelData* data);

// ---- channel store ----

// The programmes of data's transponder t that are neither scrambled nor without audio become
// channels under the device entry, each in the group of its provider ("Add Bouquet: %s" traced
// for a new group), and join the channel order; with onlyProgram that programme alone. Returns
// the channels added.
int EnterTransponderChannels(ChannelStore* store, CHANNEL_LIST_ENTRY* device, DvbChannelData* data, int t,
                             int onlyProgram = -1);
// Every channel of the device a favourite (flag 0x20000) and in the favourites list, when none
// is yet.
void AddAllToFavouritesWhenNone(ChannelStore* store, CHANNEL_LIST_ENTRY* device, DvbChannelData* data);

// Puts a copy of source in target's place: the copy is written beside target and renamed over
// it, so that target stays whole when the copy fails.
bool ReplaceWithCopy(const char* source, const char* target);

// The import of a channel list: a channel archive becomes the device's archive (a copy of it),
// any other file is read as a VDR channels.conf whose lines replace the device's channels. The
// store's channels of the device are replaced by those of the new data. E_FAIL when the file
// cannot be read or holds no channel line (nothing changes; the caller shows string 8071), or
// for an archive that cannot be copied or read (the old archive stays).
HRESULT ImportChannelList(const char* path, int networkType, const char* archivePath, DvbChannelData* data,
                          ChannelStore* store, CHANNEL_LIST_ENTRY* device);
