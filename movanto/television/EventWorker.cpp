/*
 * Collects the guide events of a DVB programme, and on request its schedule and the broadcast
 * time, on a background thread. The guard starts and stops that thread, which creates the worker
 * and takes it through the current events, the schedule and the clock in that order. Each request
 * opens a section stream, then alternates a short wait with an update until its sections are in or
 * it times out. The worker stays in the guard after its thread has ended, so results can still be
 * read. Its state is shared with the guard's forwarders under `m_workerLock`, while waits happen
 * outside that lock.
 */
#include "television/EventWorker.h"


#include "core/Logger.h"
#include "television/GuideFolder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// How long a wait lasts at most before the worker looks at the clock again (which tests move
// by hand).
constexpr DWORD kClockLookMs = 100;

// Lets through only sections whose table id extension equals the service id, which in an EIT
// section is the service the events belong to. Clearing the structure first leaves the other
// conditions switched off.
void ClearFilter(MPEG2_FILTER* f, uint16_t serviceId) {
    *f = MPEG2_FILTER{};
    f->bVersionNumber = 1;
    f->wFilterSize = MPEG2_FILTER_VERSION_1_SIZE;
    f->fSpecifyTableIdExtension = TRUE;
    f->TableIdExtension = serviceId;
}

} // namespace

// The stream goes before the event, because a live stream could still signal a handle already
// closed. Both are nulled, so calling this again does nothing.
void SectionStream::Release() {
    if (stream) {
        stream->Release();
        stream = nullptr;
    }
    if (event) {
        CloseHandle(event);
        event = nullptr;
    }
}

// Hands the stream one buffer to fill, and has to be called again for each further section. The
// buffer points into this object's own `data`, so the object must stay where it is until the
// stream is released. The reset also drops the status and size of the previous section.
HRESULT SectionStream::Supply() {
    buffer = MPEG_STREAM_BUFFER{};
    buffer.dwDataBufferSize = sizeof data;
    buffer.pDataBuffer = data;
    return stream ? stream->SupplyDataBuffer(&buffer) : E_POINTER;
}

// `stop` is borrowed from the guard, which closes it; the worker only waits on it. Without a
// program the service id is 0 and the current request does not start.
CEventWorkerThread::CEventWorkerThread(IMpeg2Data* data, DVB_PROGRAM* program, HANDLE stop,
                                       const CString& guideFolder)
    : m_program(program), m_data(data), m_serviceId(program ? static_cast<uint16_t>(program->serviceId) : 0),
      m_stop(stop), m_guideFolder(guideFolder) {
    m_currentTable.SetEventFolder(guideFolder);
    m_scheduleTable.SetEventFolder(guideFolder);
}

CEventWorkerThread::~CEventWorkerThread() {
    m_timeStream.Release();
    m_currentStream.Release();
    m_scheduleStream.Release();
}

// Replaces whatever the stream held before. After a failure both stream and event are null; `Wait`
// then watches only the stop event and the request runs into its time-out.
int CEventWorkerThread::openStream(SectionStream& s, PID pid, TID tid, MPEG2_FILTER* filter) {
    s.Release();
    // Auto-reset: a successful wait consumes the signal, so one signal leads to one update.
    s.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!s.event)
        return 1; // the request runs without a stream (and ends by its time-out)
    if (!m_data || FAILED(m_data->GetStreamOfSections(pid, tid, filter, s.event, &s.stream)) || !s.stream) {
        s.Release();
        return 0;
    }
    if (FAILED(s.Supply())) {
        s.Release();
        return 0;
    }
    return 1;
}

// True only when a section has arrived. A stop, a failed wait and the elapsed 100 ms all give
// false, which sends the caller's update to its time-out check. The stop event comes first in the
// array because the lowest signalled index is reported, so it wins when both are set.
bool CEventWorkerThread::Wait(SectionStream& s) {
    HANDLE handles[2] = {m_stop, s.event};
    const DWORD count = s.event ? 2 : 1;
    const DWORD r = WaitForMultipleObjects(count, handles, FALSE, kClockLookMs);
    return count == 2 && r == WAIT_OBJECT_0 + 1;
}

// Checks one delivered section, ticks it off in the section map and passes it to the table.
// Returns true once nothing more is expected; the buffer is then not supplied again and the caller
// releases the stream. A damaged section is dropped without touching `progressTick`, so it does
// not postpone the time-out.
bool CEventWorkerThread::takeSection(SectionStream& s, Counting& c, CProgramAssociationTable& table) {
    const BYTE* section = s.data;
    const DWORD size = s.buffer.dwSizeOfDataRead;
    // 14 bytes is the EIT header, which makes the reads up to `section[12]` valid. The section
    // length is the low 4 bits of byte 1 with byte 2, plus the 3 bytes before it: 0xF0 0x20 gives
    // 32 + 3 = 35 bytes. A checksum taken over the section including its own stored CRC is 0 when
    // the data is intact.
    const bool good = SUCCEEDED(s.buffer.hr) && size >= 14 && size <= sizeof s.data &&
                      static_cast<DWORD>((((section[1] & 0x0F) << 8) | section[2]) + 3) <= size &&
                      SectionCrc32(section, (((section[1] & 0x0F) << 8) | section[2]) + 3) == 0;
    if (good) {
        c.progressTick = timeGetTime();
        // The first good section sets the size of the map: the last section number rounded up to
        // whole segments of 8. With last section 9 this gives (17 / 8) * 8 = 16, so 16 sections
        // are expected and entries 16 to 255 count as present.
        if (c.firstAfterLast < 0) {
            c.firstAfterLast = ((section[7] + 8) / 8) * 8;
            for (int i = c.firstAfterLast; i < 256; ++i)
                c.map[i] = 1;
            c.expected = c.firstAfterLast;
        }
        const int segmentLast = section[12];
        const int segmentEnd = (segmentLast / 8 + 1) * 8;
        // A segment may use fewer than its 8 sections, and the unused ones are never sent, so they
        // are ticked off here. With 16 expected and segment last section 1, numbers 2 to 7 go,
        // leaving 10, and the section itself makes it 9. Without this the request could end only
        // by its time-out.
        for (int i = segmentLast + 1; i < segmentEnd && i < 256; ++i)
            if (!c.map[i]) {
                c.map[i] = 1;
                --c.expected;
            }
        c.map[section[6]] = 1;
        --c.expected;
        table.ParseEITSection(section, static_cast<int>(size));
    }
    // The test of `good` keeps a damaged section from ending the request while `expected` is not
    // above zero. If the new supply fails it is only logged, and the time-out ends the request.
    if (c.expected > 0 || !good) {
        if (FAILED(s.Supply()))
            TraceLog("SupplyDataBuffer FAILED\n");
        return false;
    }
    c.expected = 0;
    return true;
}

// ---- the current request ---------------------------------------------------------------------

int CEventWorkerThread::StartCurrentEPGRequest() {
    m_currentComplete = false;
    m_eventsReady = false;
    if (!m_program)
        return 0;
    if (m_currentTable.InformationAlwaysThere(m_serviceId)) {
        TraceLog("Info always complete");
        m_currentEvents.clear();
        m_currentTable.GetCurrentEvents(&m_currentEvents, m_serviceId);
        m_currentComplete = true;
        m_eventsReady = true;
        return 1;
    }
    m_currentTable.BeginEventRequest(m_serviceId, CTimeSpan(3600), CTime::GetCurrentTime());
    // In DVB 0x4E carries the present and following events of the transport stream being received,
    // 0x4F those of other streams.
    m_currentTid = m_program->eitSchedule ? 0x4E : 0x4F;
    ClearFilter(&m_currentFilter, m_serviceId);
    m_currentCount.Reset();
    // Set after the reset so that the time-out runs from the start of the request; each good
    // section moves it forward.
    m_currentCount.progressTick = timeGetTime();
    return openStream(m_currentStream, 0x12, m_currentTid, &m_currentFilter);
}

// A time-out finishes the request just like the last section does, so the events received up to
// then are still delivered. They are copied out in order of start into `m_currentEvents`, which
// `GetNextCurrentEvent` walks with its own cursor.
void CEventWorkerThread::UpdateCurrentEPGRequest(bool signalled) {
    if (m_currentComplete)
        return;
    bool complete = false;
    if (signalled) {
        complete = takeSection(m_currentStream, m_currentCount, m_currentTable);
    } else if (timeGetTime() - m_currentCount.progressTick > kEventRequestTimeoutMs) {
        TraceLog("!!!!!!!!!!!!!!!!!!! Current - timeout (timeGetTime (%d) - m_dwCurrentRequestStartTime (%d) "
                 "> 20000)\n",
                 static_cast<int>(timeGetTime()), static_cast<int>(m_currentCount.progressTick));
        complete = true;
    }
    if (!complete)
        return;
    m_currentStream.Release();
    m_currentTable.SortEventsByStart();
    m_currentTable.ResetEventIteration();
    m_currentEvents.clear();
    TWOXEvent e;
    while (m_currentTable.GetNextEvent(&e, m_serviceId))
        m_currentEvents.push_back(e);
    m_currentCount.Reset();
    m_eventsReady = true;
    m_currentComplete = true;
}

// ---- the schedule request --------------------------------------------------------------------

int CEventWorkerThread::StartScheduledEPGRequest() {
    m_scheduleDoneForAll = m_scheduleComplete = m_alreadyStored = false;
    if (m_furtherIndex >= 0 && static_cast<size_t>(m_furtherIndex) < m_additional.size()) {
        TraceLog("Analyze Additional Programs: %d/%d\n", m_furtherIndex + 1,
                 static_cast<int>(m_additional.size()));
        m_program = m_additional[static_cast<size_t>(m_furtherIndex)];
    }
    ++m_furtherIndex;
    if (!m_program)
        return 0;
    const uint16_t service = static_cast<uint16_t>(m_program->serviceId);
    if (m_scheduleTable.InformationAlwaysThere(service)) {
        TraceLog("Info always complete");
        m_scheduleDoneForAll = m_scheduleComplete = m_alreadyStored = true;
        return 1;
    }
    m_scheduleTable.BeginEventRequest(service, CTimeSpan(3600), CTime::GetCurrentTime());
    // The same choice as for the current events: 0x50 begins the schedule tables of the received
    // stream, 0x60 those of other streams.
    m_scheduleTid = m_program->eitSchedule ? 0x50 : 0x60;
    ClearFilter(&m_scheduleFilter, service);
    m_scheduleCount.Reset();
    m_scheduleCount.progressTick = timeGetTime();
    return openStream(m_scheduleStream, 0x12, m_scheduleTid, &m_scheduleFilter);
}

// Ends by the last section or by the time-out, and in both cases saves what the table holds to the
// program's event file.
void CEventWorkerThread::UpdateScheduledEPGRequest(bool signalled) {
    if (m_scheduleComplete)
        return;
    bool complete = false;
    if (signalled) {
        complete = takeSection(m_scheduleStream, m_scheduleCount, m_scheduleTable);
    } else if (timeGetTime() - m_scheduleCount.progressTick > kEventRequestTimeoutMs) {
        TraceLog("!!!!!!!!!!!!!!!!!!! Scheduled - timeout (timeGetTime (%d) - m_dwScheduledRequestStartTime "
                 "(%d) > "
                 "20000)\n",
                 static_cast<int>(timeGetTime()), static_cast<int>(m_scheduleCount.progressTick));
        complete = true;
    }
    if (!complete)
        return;
    m_scheduleStream.Release();
    m_scheduleTable.SaveTable(m_scheduleTable.EventFilePath(m_program ? m_program->serviceId : m_serviceId));
    // `StartScheduledEPGRequest` has already moved the index on, so reaching the list's size means
    // the last program was the one just finished.
    if (static_cast<size_t>(m_furtherIndex) >= m_additional.size())
        m_scheduleDoneForAll = true;
    m_scheduleComplete = true;
}

// Gives the share of sections ticked off and returns 1 only at 100. With 16 sections and 9 still
// expected it is 100 * 7 / 16 = 43. Before the first good section it is 0, or 100 if the request
// is already complete. A schedule cut off by its time-out after some sections keeps its partial
// value.
int CEventWorkerThread::GetScheduledRequestProgress(int* percent) const {
    if (!percent)
        return 0;
    *percent = 0;
    if (m_scheduleCount.firstAfterLast < 0)
        return m_scheduleComplete ? (*percent = 100, 1) : 0;
    // In whole numbers: a tenth of a per cent of floating error would lose a step.
    int p = m_scheduleCount.firstAfterLast > 0
                ? 100 * (m_scheduleCount.firstAfterLast - std::max(m_scheduleCount.expected, 0)) /
                      m_scheduleCount.firstAfterLast
                : 100;
    if (p < 100 && m_scheduleCount.expected <= 0)
        p = 100;
    *percent = p;
    return p >= 100 ? 1 : 0;
}

// ---- the broadcast time ----------------------------------------------------------------------

int CEventWorkerThread::StartTimeSyncRequest() {
    m_timeComplete = false;
    if (!m_data)
        return 0;
    if (!m_timeTable)
        m_timeTable = std::make_unique<CProgramAssociationTable>();
    m_timeStartTick = timeGetTime();
    // PID 0x14 with table 0x73 is the DVB time offset table; it belongs to no service, so no
    // filter is passed.
    return openStream(m_timeStream, 0x14, 0x73, nullptr) ? 1 : 0;
}

// One successful delivery ends the request whether or not a time could be read from it. A failed
// delivery supplies the buffer again and keeps waiting until the time-out.
void CEventWorkerThread::UpdateTimeSyncRequest(bool signalled, bool setClock) {
    if (!m_timeTable || m_timeComplete)
        return;
    if (signalled) {
        if (SUCCEEDED(m_timeStream.buffer.hr)) {
            CProgramAssociationTable table;
            table.ParseSections(m_timeStream.data, static_cast<int>(m_timeStream.buffer.dwSizeOfDataRead));
            CTime time;
            if (table.GetTOTTime(&time)) {
                m_broadcastTime = time;
                // The tick is kept together with the time so that `GetBroadcastTime` can add what
                // has passed since.
                m_broadcastTick = timeGetTime();
                m_haveBroadcastTime = true;
                if (setClock)
                    SetSystemTimeFromBroadcast();
            }
            m_timeComplete = true;
        } else if (FAILED(m_timeStream.Supply())) {
            TraceLog("SupplyDataBuffer FAILED\n");
        }
    } else if (timeGetTime() - m_timeStartTick > kEventRequestTimeoutMs) {
        m_timeComplete = true;
    }
    EndTimeSyncRequest();
}

// Releases the stream only once the request is complete, so the update can call it on every turn.
void CEventWorkerThread::EndTimeSyncRequest() {
    if (m_timeComplete)
        m_timeStream.Release();
}

// `SetSystemTime` expects UTC, hence `gmtime_r`. `tm` counts years from 1900 and months from 0, so
// 121 and 11 become 2021 and 12. Windows refuses the change without the privilege to set the
// clock; that is logged and gives 0.
int CEventWorkerThread::SetSystemTimeFromBroadcast() {
    if (!m_haveBroadcastTime)
        return 0;
    const time_t t = static_cast<time_t>(m_broadcastTime.GetTime());
    struct tm u {};
    gmtime_r(&t, &u);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(u.tm_year + 1900);
    st.wMonth = static_cast<WORD>(u.tm_mon + 1);
    st.wDay = static_cast<WORD>(u.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(u.tm_wday);
    st.wHour = static_cast<WORD>(u.tm_hour);
    st.wMinute = static_cast<WORD>(u.tm_min);
    st.wSecond = static_cast<WORD>(u.tm_sec);
    if (!SetSystemTime(&st)) {
        TraceLog("Systemtime not synchronized (%d)\n", static_cast<int>(GetLastError()));
        return 0;
    }
    TraceLog("Systemtime synchronized!!!\n");
    return 1;
}

int CEventWorkerThread::GetBroadcastTime(CTime* out) const {
    if (!out || !m_haveBroadcastTime)
        return 0;
    // The instant of the time offset table and the time since it came.
    *out = m_broadcastTime + CTimeSpan(static_cast<int64_t>((timeGetTime() - m_broadcastTick) / 1000));
    return 1;
}

// ---- the events --------------------------------------------------------------------------------

int CEventWorkerThread::GetNextCurrentEvent(TWOXEvent* out) {
    if (!out || m_currentCursor >= m_currentEvents.size())
        return 0;
    const TWOXEvent& e = m_currentEvents[m_currentCursor++];
    out->start = e.start;
    out->end = e.end;
    out->title = e.title;
    out->subtitle = e.subtitle;
    out->description = e.description;
    out->shortDescription = e.shortDescription;
    out->moreTexts[0] = e.moreTexts[0];
    out->moreTexts[1] = e.moreTexts[1];
    out->featureFlags = e.featureFlags;
    return 1;
}

int CEventWorkerThread::GetNextScheduledEvent(TWOXEvent* out) {
    if (!out || !m_timeTable)
        return 0;
    return m_scheduleTable.GetNextEvent(out, m_serviceId);
}

void CEventWorkerThread::ResetEventCursors() {
    m_currentCursor = 0;
    if (m_timeTable)
        m_timeTable->ResetEventIteration();
    m_scheduleTable.ResetEventIteration();
    m_currentTable.ResetEventIteration();
}

// ---- the guard and the thread ------------------------------------------------------------------

CEventWorkerThreadGuard::CEventWorkerThreadGuard(uint32_t requests)
    : m_nRequests(requests), m_stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// The thread has to be joined before the event is closed, since it waits on that handle.
CEventWorkerThreadGuard::~CEventWorkerThreadGuard() {
    Stop();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

// A null argument leaves the previous pair in place. The thread reads the pair once when it
// starts, so a change made while it runs counts from the next `Start`.
int CEventWorkerThreadGuard::SetProgram(IMpeg2Data* data, DVB_PROGRAM* program) {
    if (!data || !program)
        return 0;
    m_pMpeg2Data = data;
    m_pProgram = program;
    TraceLog("m_pProgram = %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(program)));
    return 1;
}

// Returns 1 even when nothing has been set, so callers have to test the pointers themselves.
// Either argument may be null.
int CEventWorkerThreadGuard::GetProgram(IMpeg2Data** data, DVB_PROGRAM** program) const {
    if (data)
        *data = m_pMpeg2Data;
    if (program)
        *program = m_pProgram;
    TraceLog("m_pProgram = %X\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_pProgram)));
    return 1;
}

// Fails while an earlier thread has not been joined, even if it has already finished; `Stop` must
// come first.
bool CEventWorkerThreadGuard::Start() {
    if (m_thread.joinable() || !m_stopEvent)
        return false;
    if (m_guideFolder.IsEmpty())
        m_guideFolder = GuideFolder();
    m_bStopThread = 0;
    // The event is manual-reset and stays set after a `Stop`. It must be cleared before the new
    // thread exists, or that thread's waits would return at once.
    ResetEvent(m_stopEvent);
    try {
        m_thread = std::thread([this] { TemporaryEventThreadProc(this); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// The flag is set before the event so that a thread woken by the event already sees it. Can be
// called repeatedly or without a thread, but not from the worker thread, which cannot join itself.
void CEventWorkerThreadGuard::Stop() {
    m_bStopThread = 1;
    if (m_stopEvent)
        SetEvent(m_stopEvent);
    if (m_thread.joinable())
        m_thread.join();
}

// Both values are written when the thread leaves the schedule phase, so they describe this run
// only from then on.
int CEventWorkerThreadGuard::GetScheduledResult(uint8_t* alreadyStored) const {
    if (alreadyStored)
        *alreadyStored = m_bInfoAlreadyStored;
    return m_bScheduledComplete;
}

void CEventWorkerThreadGuard::ResetEventCursors() {
    std::lock_guard<std::mutex> lock(m_workerLock);
    if (!m_pWorker) {
        TraceLog("!!!!! can't set first event\n");
        return;
    }
    m_pWorker->ResetEventCursors();
}

int CEventWorkerThreadGuard::GetNextCurrentEvent(TWOXEvent* out) {
    std::lock_guard<std::mutex> lock(m_workerLock);
    return m_pWorker ? m_pWorker->GetNextCurrentEvent(out) : 0;
}

int CEventWorkerThreadGuard::GetNextScheduledEvent(TWOXEvent* out) {
    std::lock_guard<std::mutex> lock(m_workerLock);
    return m_pWorker ? m_pWorker->GetNextScheduledEvent(out) : 0;
}

int CEventWorkerThreadGuard::GetScheduledRequestProgress(int* percent) {
    std::lock_guard<std::mutex> lock(m_workerLock);
    return m_pWorker ? m_pWorker->GetScheduledRequestProgress(percent) : 0;
}

int CEventWorkerThreadGuard::GetBroadcastTime(CTime* out) {
    std::lock_guard<std::mutex> lock(m_workerLock);
    return m_pWorker ? m_pWorker->GetBroadcastTime(out) : 0;
}

DWORD TemporaryEventThreadProc(CEventWorkerThreadGuard* guard) {
    TraceLog("EventThread Started (ThreadID = 0x%08x)", static_cast<unsigned>(GetCurrentThreadId()));
    if (!guard)
        return 1;
    // Runs one step below the requested priority: 0 asks for -1. At -15, the idle priority, there
    // is nothing lower. The value is read back because the system may refuse the request.
    if (guard->m_nPriority > -15)
        SetThreadPriority(GetCurrentThread(), guard->m_nPriority - 1);
    guard->m_nActualPriority = GetThreadPriority(GetCurrentThread());
    guard->m_bThreadRunning = 1;
    IMpeg2Data* data = nullptr;
    DVB_PROGRAM* program = nullptr;
    guard->GetProgram(&data, &program);
    if (!data || !program) {
        guard->m_bThreadRunning = 0;
        return 1;
    }
    // The worker lives in the guard until this thread has finished with it; the forwarders
    // take it under the lock.
    CEventWorkerThread* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(guard->m_workerLock);
        guard->m_pWorker =
            std::make_unique<CEventWorkerThread>(data, program, guard->m_stopEvent, guard->m_guideFolder);
        guard->m_pWorker->SetAdditionalPrograms(guard->m_AdditionalPrograms);
        worker = guard->m_pWorker.get();
    }
    auto stopped = [guard] { return guard->m_bStopThread != 0; };
    // One turn of a request: wait without the lock, then update under it. Holding the lock during
    // the wait would block the guard's forwarders for up to 100 ms each turn.
    auto step = [&](SectionStream& stream, auto update) {
        const bool signalled = worker->Wait(stream);
        std::lock_guard<std::mutex> lock(guard->m_workerLock);
        update(signalled);
    };
    // The current events are fetched whatever `m_nRequests` says; only the schedule and the time
    // depend on its bits.
    if (!stopped()) {
        {
            std::lock_guard<std::mutex> lock(guard->m_workerLock);
            worker->StartCurrentEPGRequest();
        }
        while (!stopped() && !worker->CurrentComplete())
            step(worker->CurrentStream(), [&](bool s) { worker->UpdateCurrentEPGRequest(s); });
        guard->m_bCurrentComplete = worker->CurrentComplete() ? 1 : 0;
    }
    if (!stopped() && !worker->ScheduleDoneForAll() && (guard->m_nRequests & kEventRequestSchedule)) {
        {
            std::lock_guard<std::mutex> lock(guard->m_workerLock);
            worker->StartScheduledEPGRequest();
        }
        while (!stopped() && !worker->ScheduleComplete())
            step(worker->ScheduleStream(), [&](bool s) { worker->UpdateScheduledEPGRequest(s); });
        TraceLog("UpdateScheduledEPGRequest finished\n");
    }
    guard->m_bInfoAlreadyStored = worker->InfoAlreadyStored() ? 1 : 0;
    guard->m_bScheduledComplete = worker->ScheduleComplete() ? 1 : 0;
    if (!stopped()) {
        if (guard->m_nRequests & kEventRequestTime) {
            {
                std::lock_guard<std::mutex> lock(guard->m_workerLock);
                worker->StartTimeSyncRequest();
            }
            // The request bit is tested on every turn, so clearing it ends this phase without
            // stopping the thread.
            while (!stopped() && !worker->TimeSyncComplete() && (guard->m_nRequests & kEventRequestTime))
                step(worker->TimeStream(), [&](bool s) {
                    worker->UpdateTimeSyncRequest(s, (guard->m_nRequests & kEventRequestSetClock) != 0);
                });
            if (!(guard->m_nRequests & kEventRequestTime)) {
                std::lock_guard<std::mutex> lock(guard->m_workerLock);
                worker->EndTimeSyncRequest();
            }
            TraceLog("UpdateTimeSyncRequest finished\n");
        }
        // The results stay readable until the controller ends the thread.
        WaitForSingleObject(guard->m_stopEvent, INFINITE);
    }
    guard->m_bThreadRunning = 0;
    TraceLog("Thread Ends 0 \n");
    return 0;
}
