// Channel update files: edits of a DVB channel list (a channel removed, added or changed, each
// with its transponder's tuning and its programme) carried from one installation to another.
// "WOXUpdate", a 16-bit version (above 258), then records to the end of the file. The shared
// file "ChannelUpdate.dat" of the common "ORVEL/Common/DeduzIduziv" folder is applied when the
// user imports it, once. GUI thread only.
#pragma once

#include "television/DvbChannelArchive.h"
#include "television/DvbTypes.h"

#include <afx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;

constexpr uint8_t kUpdateAddition = 1;
constexpr uint8_t kUpdateRemoval = 2;
constexpr uint8_t kUpdateChange = 4;

struct UPDATE_SIDE {
    bool valid = false;
    DVB_TUNING_PARAMS tuning;
    DVB_PROGRAM program;
};

struct UPDATECHANNEL_NFO {
    uint8_t networkType = 0;
    uint8_t kind = 0;
    UPDATE_SIDE oldSide, newSide;
    std::vector<uint8_t> extra; // its length is the record's extra length
};

// The file exists and begins with "WOXUpdate" and a version above 258.
bool IsChannelUpdateFile(const char* path);
// The record's bytes as the file holds them.
std::vector<uint8_t> ChannelUpdateRecordBytes(const UPDATECHANNEL_NFO& record);
// The records of a file's bytes, in order. E_FAIL for another file, a version of 258 or below,
// a file without records, or one that ends inside a record (the records before it stay in
// records, but a caller applies nothing then).
HRESULT ReadChannelUpdateBytes(const uint8_t* bytes, size_t size, std::vector<UPDATECHANNEL_NFO>* records);
HRESULT ReadChannelUpdateFile(const char* path, std::vector<UPDATECHANNEL_NFO>* records);
// "ChannelUpdate.dat" in the common "ORVEL/Common/DeduzIduziv/" folder (made when missing); ""
// when the folder cannot be known.
CString SharedChannelUpdatePath();

// The edits of one device as they are made: the pending record and the file they go to.
class ChannelUpdateWriter {
public:
    // A new file with the magic and version; false when a file is there already (it stays).
    bool Create(const char* path);
    // A removal or an addition is written at once; a change once both states are known.
    void RecordRemoved(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry);
    void RecordAdded(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry);
    void RecordChangeOld(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry);
    void RecordChangeNew(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry);
    bool Written() const { return m_written; }
    const UPDATECHANNEL_NFO& Pending() const { return m_pending; }

private:
    bool take(const DvbChannelData& data, const CHANNEL_LIST_ENTRY* entry, UPDATE_SIDE* side);
    void append();
    void reset();

    UPDATECHANNEL_NFO m_pending;
    std::string m_path;
    bool m_written = false;
};

// The records of the device's network type applied, in order, to its channel data and the
// store's channels under its device entry. Records of other network types are passed over.
HRESULT ApplyChannelAddition(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                             CHANNEL_LIST_ENTRY* device);
HRESULT ApplyChannelRemoval(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                            CHANNEL_LIST_ENTRY* device);
HRESULT ApplyChannelChange(const UPDATECHANNEL_NFO& record, DvbChannelData* data, ChannelStore* store,
                           CHANNEL_LIST_ENTRY* device);
// The file read whole and its records of the network type applied; nothing is applied when the
// file cannot be read whole. The number of records applied, -1 for a file not read.
int ApplyChannelUpdateFile(const char* path, int networkType, DvbChannelData* data, ChannelStore* store,
                           CHANNEL_LIST_ENTRY* device);
