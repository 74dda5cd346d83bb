// The channel search over a tuned transponder: its PAT, every PMT and the SDT read from the
// sections filter, the services made programmes of a new transponder record, services already
// in the channel order updated in place, the new ones entered into the channel store by bouquet.
// GUI thread only.
#pragma once

#include "television/DvbChannelArchive.h"

#include <mpeg2data.h>

#include <cstdint>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;

// How long a search waits for the PAT, a PMT or the SDT of a transponder.
constexpr DWORD kScanTableTimeoutMs = 5000;

// Every section of one table, each as its three header bytes and section_length bytes, one after
// the other; the total length, 0 on any failure.
int GetSectionTable(IMpeg2Data* data, std::vector<uint8_t>* out, PID pid, TID tid, DWORD timeoutMs);

// Reads the tuned transponder into a new record with a copy of tuning: the services that have a
// video or audio PID and a name or provider. A service whose id is in the channel order already
// updates that programme instead. With at least one new service, the record is appended to data
// and found holds its programmes; E_FAIL when a table is missing or nothing new was found.
HRESULT ScanCurrentTransponder(IMpeg2Data* sections, const DVB_TUNING_PARAMS& tuning, DvbChannelData* data,
                               int* count, std::vector<DVB_PROGRAM*>* found);
// The scan of the tuned transponder and its new channels entered under the device entry; a
// transponder without its tables adds nothing and answers 0 with a count of 0.
HRESULT ScanTransponder(IMpeg2Data* sections, const DVB_TUNING_PARAMS& tuning, DvbChannelData* data,
                        ChannelStore* store, CHANNEL_LIST_ENTRY* device, int* count,
                        std::vector<DVB_PROGRAM*>* found);

// The answers of the question asked before a search over known channels.
constexpr int kSearchAnswerApply = 1;
constexpr int kSearchAnswerCancel = 2;
constexpr int kSearchAnswerDelete = 5;
enum class SearchStart { Keep, Clear, Cancel };
// Only "Supprimer" clears the channels; "Appliquer" keeps them; any other answer (the question
// closed) cancels the search.
SearchStart SearchStartFor(int answer);

// "VideoChannel: v/V\r\nAudioChannel: a/A" for the programme's current video and audio PIDs.
CString StreamInfoText(const DVB_PROGRAM& program);
