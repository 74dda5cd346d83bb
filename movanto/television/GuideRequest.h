// The broadcast guide read in the foreground while a guide update owns the receiver: the EIT
// schedule tables of one service read section by section from the sections filter's stream of
// sections while the caller polls (`GetState` on its 300 ms timer), one table after the other,
// the events saved to "EPGtemp<service id>.ini" of the guide folder when the request ends. And
// the walk over the guide channels (the programmes with the guide flag). GUI thread only.
#pragma once

#include "television/BroadcastEvent.h"
#include "television/DvbChannelArchive.h"

#include <afx.h>
#include <mpeg2data.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CProgramAssociationTable;

// The first section of a table that matches the filter, its three header bytes and the rest;
// the length, 0 on any failure.
int GetSingleSection(IMpeg2Data* data, std::vector<uint8_t>* out, PID pid, TID tid, MPEG2_FILTER* filter,
                     DWORD timeoutMs);

constexpr DWORD kGuideSectionTimeoutMs = 5000;

class CForegroundGuideRequest {
public:
    CForegroundGuideRequest();
    ~CForegroundGuideRequest();
    CForegroundGuideRequest(const CForegroundGuideRequest&) = delete;
    CForegroundGuideRequest& operator=(const CForegroundGuideRequest&) = delete;

    // Starts the request of the programme's schedule over the window (span from time): 1 when
    // it runs, 0 when it failed (no sections filter, no schedule section within 5000 ms).
    int Request(IMpeg2Data* sections, const DVB_PROGRAM& program, CTimeSpan span, CTime time);
    // One pass over the sections that have come (never waits); at 100 % of a table the next
    // table, after the last the end of the request. 1 when the request has finished.
    int GetState(int* percent);
    // Ends the request: the events go to the event file of the service in the folder (the guide
    // folder unless set).
    void Finish();
    void ResetEventCursor();
    int GetNextEvent(TWOXEvent* out);

    void SetFolder(const CString& folder) { m_folder = folder; }
    bool Running() const { return m_table != nullptr; }
    int CurrentTableId() const { return m_tableId; }
    int LastTableId() const { return m_lastTableId; }
    int TablesLeft() const { return m_tablesLeft; }
    int SectionTotal() const { return m_sectionTotal; }
    int Outstanding() const { return m_outstanding; }
    bool SectionSeen(int number) const {
        return number >= 0 && number < 256 && m_map[static_cast<size_t>(number)];
    }
    CString EventFilePath() const;

private:
    int openTable();
    void pump();
    void take(const uint8_t* section, DWORD length);
    void supply();
    void closeStream();

    IMpeg2Data* m_sections = nullptr;                     // with a reference while the request runs
    std::unique_ptr<CProgramAssociationTable> m_table;    // the running request's
    std::unique_ptr<CProgramAssociationTable> m_finished; // the last request's, for its events
    MPEG2_FILTER m_filter{};
    uint32_t m_serviceId = 0;
    int m_startSection = 0;
    int m_sectionTotal = 0;
    int m_tableId = 0x50;
    int m_lastTableId = 0x50;
    int m_tablesLeft = 0;
    std::array<uint8_t, 256> m_map{};
    int m_outstanding = 0;
    IMpeg2Stream* m_stream = nullptr;
    HANDLE m_event = nullptr;
    int m_firstSection = -1;
    bool m_wrapped = false;
    MPEG_STREAM_BUFFER m_buffer{};
    std::array<uint8_t, 4096> m_data{};
    CString m_folder;
};

// The guide channels: the programmes with the guide flag, over the transponders and their
// programmes in stored order. The n-th as (transponder, programme); false when there is none.
bool GuideChannelAt(const DvbChannelData& data, int n, DVB_SIMPLE_LIST* out);
int GuideChannelCount(const DvbChannelData& data);

// The walk over the guide channels: each step makes the next one current (the tuning to use
// when its transponder differs from the tuned one). Before the first step the ordinal is -1.
class GuideChannelWalk {
public:
    // Guide channel 0; false when there is none.
    bool First(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune);
    // The next one; false before First (the ordinal then becomes 0) or after the last.
    bool Next(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune);
    int Ordinal() const { return m_ordinal; }

private:
    bool take(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune, const char* failed);
    int m_ordinal = -1;
};
