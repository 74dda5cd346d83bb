/*
 * Reads the EIT tables of one service by polling, and walks the programmes that carry the guide
 * flag. Request sets up the filter and opens the first table; each GetState call then drains the
 * section stream through pump, and take marks sections in m_map while m_outstanding counts down to
 * 0. At 0 the next table is opened, or Finish saves the events and lets go of the stream and the
 * interface. GuideChannelWalk is independent of this and only moves the current transponder and
 * programme in the channel data.
 */
#include "television/GuideRequest.h"

#include "core/Logger.h"
#include "television/SectionTables.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

// Blocks for up to timeoutMs. On any failure after the argument check the output is left empty, so
// the returned size and the vector agree.
int GetSingleSection(IMpeg2Data* data, std::vector<uint8_t>* out, PID pid, TID tid, MPEG2_FILTER* filter,
                     DWORD timeoutMs) {
    if (!out || !data)
        return 0;
    out->clear();
    const DWORD start = GetTickCount();
    ISectionList* list = nullptr;
    // Only a plain S_OK counts; another success code is treated as a failure too.
    if (data->GetSection(pid, tid, filter, timeoutMs, &list) != S_OK || !list) {
        TraceLog("FAILED pMpeg2Data->GetSection (%d sec)\n", static_cast<int>(timeoutMs));
        return 0;
    }
    TraceLog("GetSection needs %d ms\n", static_cast<int>(GetTickCount() - start));
    WORD sections = 0;
    if (FAILED(list->GetNumberOfSections(&sections))) {
        list->Release();
        return 0;
    }
    if (sections > 1)
        TraceLog("TOO MUCH SECTIONS AVAILABLE !!! (GetSection should result only one section)\n");
    for (WORD i = 0; i < sections; ++i) {
        DWORD length = 0;
        PSECTION section = nullptr;
        if (FAILED(list->GetSectionData(i, &length, &section)) || !section || length < 3)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(section);
        // The low 4 bits of byte 1 and all of byte 2 form the 12-bit length of what follows the 3
        // header bytes: 0xF1, 0x20 gives 0x120 = 288, so 291 bytes in all. The cap at the
        // delivered length keeps the copy inside the buffer.
        const size_t whole = std::min<size_t>(3 + (((bytes[1] & 0x0F) << 8) | bytes[2]), length);
        out->insert(out->end(), bytes, bytes + whole);
    }
    // The section memory belongs to the list, so the bytes have to be copied before this release.
    list->Release();
    return static_cast<int>(out->size());
}

CForegroundGuideRequest::CForegroundGuideRequest() = default;

// Finish is not called here, so a request still running gives up its stream and interface without
// saving its events.
CForegroundGuideRequest::~CForegroundGuideRequest() {
    closeStream();
    if (m_sections)
        m_sections->Release();
}

CString CForegroundGuideRequest::EventFilePath() const {
    // A throwaway table serves only to build the name, which makes this usable after m_table has
    // been moved away.
    CProgramAssociationTable names;
    names.SetEventFolder(m_folder);
    return names.EventFilePath(static_cast<int>(m_serviceId));
}

int CForegroundGuideRequest::Request(IMpeg2Data* sections, const DVB_PROGRAM& program, CTimeSpan span,
                                     CTime time) {
    TraceLog("CEPGWrapper::RequestEPGInfo\n");
    m_tablesLeft = 0;
    closeStream();
    m_table = std::make_unique<CProgramAssociationTable>();
    if (!sections) {
        Finish();
        return 0;
    }
    if (m_sections)
        m_sections->Release();
    // The request keeps its own reference until Finish or the destructor. The previous one is
    // released before this AddRef, so the caller must hold a reference of its own during the call.
    m_sections = sections;
    m_sections->AddRef();
    m_serviceId = static_cast<uint32_t>(program.serviceId);
    m_filter = MPEG2_FILTER{};
    m_filter.bVersionNumber = 1;
    m_filter.wFilterSize = MPEG2_FILTER_VERSION_1_SIZE;
    // The table id extension of an EIT section is the service id, so this limits the sections to
    // the wanted programme.
    m_filter.fSpecifyTableIdExtension = TRUE;
    m_filter.TableIdExtension = static_cast<WORD>(m_serviceId);
    m_table->SetEventFolder(m_folder);
    m_table->BeginEventRequest(static_cast<uint16_t>(m_serviceId), span, time, &m_startSection);
    // EIT schedule tables use ids from 0x50 for the actual transport stream and from 0x60 for
    // others.
    const int base = program.eitSchedule ? 0x50 : 0x60;
    int tableId = base;
    // A table holds at most 256 sections, so each full 256 in the start section moves one table
    // on: 300 gives base + 1 and one table left after the first. Reading still begins at base.
    for (int left = m_startSection; left >= 256; left -= 256)
        ++tableId;
    m_lastTableId = tableId;
    m_tableId = base;
    m_tablesLeft = m_lastTableId - base;
    if (!openTable()) {
        Finish();
        return 0;
    }
    return 1;
}

// Makes one blocking read, up to 5000 ms, to learn the last section number, then opens the stream
// for pump. This wait also occurs when GetState moves to another table. On 0 the callers must call
// Finish, which clears up a partly opened stream.
int CForegroundGuideRequest::openTable() {
    m_filter.SectionNumber = 0;
    std::vector<uint8_t> first;
    EIT_SECTION_HEADER header;
    const int length = GetSingleSection(m_sections, &first, 0x12, static_cast<TID>(m_tableId), &m_filter,
                                        kGuideSectionTimeoutMs);
    if (length == 0 || !ParseEITSectionHeader(&header, first.data(), length)) {
        TraceLog("!!! no EPG info available !!!\n");
        return 0;
    }
    m_firstSection = -1;
    m_wrapped = false;
    closeStream();
    // An auto-reset event: each successful wait in pump consumes one signal, matching one filled
    // buffer.
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_event) {
        if (FAILED(m_sections->GetStreamOfSections(0x12, static_cast<TID>(m_tableId), &m_filter, m_event,
                                                   &m_stream)) ||
            !m_stream)
            return 0;
        m_buffer = MPEG_STREAM_BUFFER{};
        m_buffer.dwDataBufferSize = static_cast<DWORD>(m_data.size());
        m_buffer.pDataBuffer = m_data.data();
        if (FAILED(m_stream->SupplyDataBuffer(&m_buffer)))
            return 0;
    }
    // Rounds the section count up to whole segments of 8: a last section number of 10 gives 18 &
    // ~7 = 16, and 255 gives 256. Entries beyond the total are marked as seen so that pump never
    // looks for them.
    m_sectionTotal = (header.lastSectionNumber + 8) & ~7;
    m_outstanding = m_sectionTotal;
    m_map.fill(0);
    for (int i = m_sectionTotal; i < 256; ++i)
        m_map[static_cast<size_t>(i)] = 1;
    return 1;
}

// Hands the single buffer back to the stream. m_data is overwritten by the next section, so
// everything needed from it must be taken before this call.
void CForegroundGuideRequest::supply() {
    m_buffer = MPEG_STREAM_BUFFER{};
    m_buffer.dwDataBufferSize = static_cast<DWORD>(m_data.size());
    m_buffer.pDataBuffer = m_data.data();
    if (FAILED(m_stream->SupplyDataBuffer(&m_buffer)))
        TraceLog("SupplyDataBuffer FAILED\n");
}

// Marks the section as seen and passes it to the table's parser. Byte 6 is the section number,
// byte 12 the last one used in its segment of 8. With byte 12 at 10, entries 11 to 15 are written
// off as well; at 15 the loop ends at once because 16 starts a new segment.
void CForegroundGuideRequest::take(const uint8_t* s, DWORD length) {
    // The entries after the section's segment up to the segment's end are not expected.
    const int segmentLast = s[12];
    for (int i = static_cast<uint8_t>(segmentLast + 1); i < 256 && (i & 7) != 0 && i > segmentLast; ++i)
        if (!m_map[static_cast<size_t>(i)]) {
            m_map[static_cast<size_t>(i)] = 1;
            --m_outstanding;
        }
    m_map[s[6]] = 1;
    --m_outstanding;
    m_table->ParseEITSection(s, static_cast<int>(length));
}

void CForegroundGuideRequest::pump() {
    if (!m_table || !m_stream || !m_event)
        return;
    for (;;) {
        if (WaitForSingleObject(m_event, 0) != WAIT_OBJECT_0 || FAILED(m_buffer.hr))
            return;
        bool again = false;
        const DWORD length = m_buffer.dwSizeOfDataRead;
        // The EIT header takes 14 bytes; anything shorter is dropped and the buffer is simply
        // supplied again.
        if (length >= 14) {
            const uint8_t* s = m_data.data();
            m_lastTableId = s[13];
            m_outstanding = std::max(m_outstanding, 0);
            const int number = s[6];
            // Until the first section number comes round again, sections are taken as they arrive.
            // After that only those still unmarked in m_map are taken, to fill the gaps.
            if (m_wrapped && m_outstanding > 0) {
                if (!m_map[static_cast<size_t>(number)])
                    take(s, length);
                // If one of the next 15 sections is still missing, the loop tries for another
                // buffer in this pass instead of waiting for the next poll.
                for (int i = number + 1; i <= std::min(number + 15, 255); ++i)
                    again = again || !m_map[static_cast<size_t>(i)];
            } else {
                if (m_firstSection == -1)
                    m_firstSection = number;
                else if (m_firstSection == number)
                    m_wrapped = true;
                if (!m_wrapped)
                    take(s, length);
            }
        }
        supply();
        if (!again || !m_stream)
            return;
    }
}

int CForegroundGuideRequest::GetState(int* percent) {
    pump();
    if (!m_table)
        return 0;
    // The result is truncated, so a single missing section holds it below 100: 255 of 256 gives
    // 99. With 4 of 16 outstanding it is 75.
    int p = m_sectionTotal > 0
                ? static_cast<int>((m_sectionTotal - std::max(m_outstanding, 0)) / (m_sectionTotal * 0.01))
                : 0;
    // A total of 0 yields 0 above, yet with nothing outstanding the table counts as complete.
    if (p < 100 && m_outstanding <= 0)
        p = 100;
    if (percent)
        *percent = p;
    if (p < 100)
        return 0;
    TraceLog("Next Channel Table\n");
    if (m_tablesLeft <= 0) {
        Finish();
        TraceLog("Ready: Next Channel\n");
        return 1;
    }
    if (percent)
        *percent = 0;
    // Steps up to the last table id, which pump refreshes from byte 13 of the sections, then wraps
    // to the start of the same range: 0x51 with a last id of 0x51 goes to 0x50. m_tablesLeft is
    // what bounds the number of steps.
    m_tableId = m_tableId < m_lastTableId ? m_tableId + 1 : m_lastTableId < 0x60 ? 0x50 : 0x60;
    --m_tablesLeft;
    TraceLog("RequestNextEPGInfo\n");
    if (!openTable()) {
        if (percent)
            *percent = 100;
        // A next table that cannot be opened ends the request as finished, and the events
        // collected so far are saved.
        Finish();
        return 1;
    }
    return 0;
}

void CForegroundGuideRequest::closeStream() {
    if (m_stream) {
        m_stream->Release();
        m_stream = nullptr;
    }
    if (m_event) {
        CloseHandle(m_event);
        m_event = nullptr;
    }
}

// Can be called again after the end: without m_table nothing is saved and the null checks skip the
// rest.
void CForegroundGuideRequest::Finish() {
    if (m_table) {
        m_table->SaveTable(EventFilePath());
        // The events stay readable until the next request.
        m_finished = std::move(m_table);
    }
    closeStream();
    if (m_sections) {
        m_sections->Release();
        m_sections = nullptr;
    }
}

void CForegroundGuideRequest::ResetEventCursor() {
    if (CProgramAssociationTable* t = m_table ? m_table.get() : m_finished.get())
        t->ResetEventIteration();
}

int CForegroundGuideRequest::GetNextEvent(TWOXEvent* out) {
    CProgramAssociationTable* t = m_table ? m_table.get() : m_finished.get();
    return t ? t->GetNextEvent(out, static_cast<uint16_t>(m_serviceId)) : 0;
}

// ---- guide channels ---------------------------------------------------------------------------

bool GuideChannelAt(const DvbChannelData& data, int n, DVB_SIMPLE_LIST* out) {
    // Counts flagged programmes from 0, so a negative n matches none.
    int seen = 0;
    for (size_t t = 0; t < data.transponders.size(); ++t)
        for (size_t p = 0; p < data.transponders[t]->programs.size(); ++p)
            if (data.transponders[t]->programs[p]->flags & kDvbProgramGuideWanted) {
                if (seen++ == n) {
                    if (out)
                        *out = {static_cast<int32_t>(t), static_cast<int32_t>(p)};
                    return true;
                }
            }
    return false;
}

int GuideChannelCount(const DvbChannelData& data) {
    int n = 0;
    // Every probe searches from the first transponder again, so the cost grows with the square of
    // the channels.
    while (GuideChannelAt(data, n, nullptr))
        ++n;
    return n;
}

bool GuideChannelWalk::take(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune,
                            const char* failed) {
    DVB_SIMPLE_LIST at;
    if (!data || !GuideChannelAt(*data, m_ordinal, &at)) {
        TraceLog("%s", failed);
        return false;
    }
    data->currentTransponder = at.transponder;
    data->currentProgram = at.program;
    const DVB_TUNING_PARAMS& wanted = data->transponders[static_cast<size_t>(at.transponder)]->tuning;
    // Without a tuned state a retune is always reported. With one, it is overwritten only when the
    // values differ, so programmes on the same transponder follow each other without retuning.
    const bool differs = !tuned || std::memcmp(wanted.value, tuned->value, sizeof wanted.value) != 0;
    if (retune)
        *retune = differs;
    if (differs && tuned)
        *tuned = wanted;
    return true;
}

bool GuideChannelWalk::First(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune) {
    m_ordinal = 0;
    return take(data, tuned, retune, "SetFirstEpgInfoChannel: failed\n");
}

bool GuideChannelWalk::Next(DvbChannelData* data, DVB_TUNING_PARAMS* tuned, bool* retune) {
    // The ordinal advances even when the step fails. A Next without First moves it from -1 to 0,
    // and the following Next would go to channel 1, skipping channel 0.
    const int before = m_ordinal++;
    if (before < 0)
        return false;
    return take(data, tuned, retune, "SetNextEpgInfoChannel: failed\n");
}
