// The event worker: while a DVB channel plays, one thread per request collects the tuned
// service's present and following events, its schedule (saved into its event file in the guide
// folder) and the broadcast time, from the sections filter's streams of sections (IMpeg2Data).
// The controller and the thread meet in a guard: the request bits, the stop signal and the
// results. The thread waits on its streams' events and the guard's stop event; the guard ends
// it by a join and keeps the worker until then.
#pragma once

#include "television/BroadcastEvent.h"
#include "television/DvbTypes.h"
#include "television/SectionTables.h"

#include <windows.h>

#include "mpeg2data.h"

#include <afx.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

constexpr uint32_t kEventRequestSchedule = 0x2;
constexpr uint32_t kEventRequestTime = 0x4;
constexpr uint32_t kEventRequestSetClock = 0x8;
// A request ends this long after its last section.
constexpr DWORD kEventRequestTimeoutMs = 20000;

// One stream of sections with its event and its one buffer.
struct SectionStream {
    HANDLE event = nullptr;
    IMpeg2Stream* stream = nullptr;
    MPEG_STREAM_BUFFER buffer{};
    BYTE data[4096] = {};
    void Release();
    HRESULT Supply();
};

class CEventWorkerThread {
public:
    // The guide folder takes the schedule's event file; stop is the guard's stop event.
    CEventWorkerThread(IMpeg2Data* data, DVB_PROGRAM* program, HANDLE stop, const CString& guideFolder);
    virtual ~CEventWorkerThread();
    CEventWorkerThread(const CEventWorkerThread&) = delete;
    CEventWorkerThread& operator=(const CEventWorkerThread&) = delete;

    void SetAdditionalPrograms(const std::vector<DVB_PROGRAM*>& programs) { m_additional = programs; }

    int StartCurrentEPGRequest();
    void UpdateCurrentEPGRequest(bool signalled);
    bool CurrentComplete() const { return m_currentComplete; }
    int StartScheduledEPGRequest();
    void UpdateScheduledEPGRequest(bool signalled);
    bool ScheduleComplete() const { return m_scheduleComplete; }
    bool ScheduleDoneForAll() const { return m_scheduleDoneForAll; }
    bool InfoAlreadyStored() const { return m_alreadyStored; }
    int StartTimeSyncRequest();
    void UpdateTimeSyncRequest(bool signalled, bool setClock);
    void EndTimeSyncRequest();
    bool TimeSyncComplete() const { return m_timeComplete; }

    // Waits for a section of the stream, the stop event or the next look at the clock; true
    // when a section came.
    bool Wait(SectionStream& stream);
    SectionStream& CurrentStream() { return m_currentStream; }
    SectionStream& ScheduleStream() { return m_scheduleStream; }
    SectionStream& TimeStream() { return m_timeStream; }

    int GetNextCurrentEvent(TWOXEvent* out);
    int GetNextScheduledEvent(TWOXEvent* out);
    void ResetEventCursors();
    int GetScheduledRequestProgress(int* percent) const;
    int SetSystemTimeFromBroadcast();
    int GetBroadcastTime(CTime* out) const;

private:
    struct Counting {
        uint8_t map[256] = {};
        int firstAfterLast = -1;
        int expected = 0;
        DWORD progressTick = 0;
        void Reset() { *this = Counting(); }
    };
    int openStream(SectionStream& s, PID pid, TID tid, MPEG2_FILTER* filter);
    // One buffer of a section stream into the table; true when the request is complete.
    bool takeSection(SectionStream& s, Counting& c, CProgramAssociationTable& table);

    CTime m_broadcastTime;
    DWORD m_broadcastTick = 0;
    bool m_haveBroadcastTime = false;
    DVB_PROGRAM* m_program;
    std::vector<DVB_PROGRAM*> m_additional;
    IMpeg2Data* m_data;
    uint16_t m_serviceId;
    HANDLE m_stop;
    CString m_guideFolder;
    SectionStream m_timeStream, m_currentStream, m_scheduleStream;
    std::unique_ptr<CProgramAssociationTable> m_timeTable;
    CProgramAssociationTable m_currentTable, m_scheduleTable;
    MPEG2_FILTER m_currentFilter{}, m_scheduleFilter{};
    TID m_currentTid = 0x4E, m_scheduleTid = 0x50;
    std::vector<TWOXEvent> m_currentEvents;
    size_t m_currentCursor = 0;
    bool m_eventsReady = false;
    Counting m_currentCount, m_scheduleCount;
    DWORD m_timeStartTick = 0;
    bool m_currentComplete = false, m_scheduleDoneForAll = false, m_scheduleComplete = false,
         m_timeComplete = false;
    int m_furtherIndex = -1;
    bool m_alreadyStored = false;
};

class CWorkerThreadGuard {
public:
    virtual ~CWorkerThreadGuard() = default;
    std::atomic<int32_t> m_bThreadRunning{0}; // ordered by itself: set and cleared by the thread
    std::atomic<int32_t> m_bStopThread{0};    // ordered by itself: set by the controller
    int32_t m_nPriority = 0;
    std::atomic<int32_t> m_nActualPriority{0};
};

class CEventWorkerThreadGuard : public CWorkerThreadGuard {
public:
    explicit CEventWorkerThreadGuard(uint32_t requests);
    // Stops and joins the thread.
    ~CEventWorkerThreadGuard() override;

    int SetProgram(IMpeg2Data* data, DVB_PROGRAM* program);
    int GetProgram(IMpeg2Data** data, DVB_PROGRAM** program) const;
    void SetGuideFolder(const CString& folder) { m_guideFolder = folder; }
    // Starts the thread (once); false when it runs already or cannot start.
    bool Start();
    // Asks the thread to end and waits for it.
    void Stop();

    int GetScheduledResult(uint8_t* alreadyStored) const;
    void ResetEventCursors();
    int GetNextCurrentEvent(TWOXEvent* out);
    int GetNextScheduledEvent(TWOXEvent* out);
    int GetScheduledRequestProgress(int* percent);
    int GetBroadcastTime(CTime* out);

    DVB_PROGRAM* m_pProgram = nullptr;
    std::vector<DVB_PROGRAM*> m_AdditionalPrograms;
    IMpeg2Data* m_pMpeg2Data = nullptr;
    std::atomic<uint32_t> m_nRequests;            // ordered by itself: the controller may clear bit 0x4
    std::atomic<int32_t> m_bCurrentComplete{0};   // ordered by itself: written by the thread
    std::atomic<int32_t> m_bScheduledComplete{0}; // ordered by itself: written by the thread
    std::atomic<uint8_t> m_bInfoAlreadyStored{0}; // ordered by itself: written by the thread

private:
    friend DWORD TemporaryEventThreadProc(CEventWorkerThreadGuard* guard);
    mutable std::mutex m_workerLock;               // guards m_pWorker while the thread runs
    std::unique_ptr<CEventWorkerThread> m_pWorker; // guarded by m_workerLock
    HANDLE m_stopEvent;
    CString m_guideFolder;
    std::thread m_thread;
};

// The thread's work: 0 after a normal run, 1 without guard, programme or sections filter.
DWORD TemporaryEventThreadProc(CEventWorkerThreadGuard* guard);
