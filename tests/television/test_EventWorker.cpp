// The event worker over a sections filter that hands out prepared sections: the counting of a
// request's sections as a table of cases, the time-out on the tick count set by hand, stored
// files answering, and the thread run by its guard with the schedule saved and the broadcast
// time taken.
#include "television/EventWorker.h"


#include "SectionBuilder.h"
#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

using namespace sectionbuilder;

namespace {

// Sections by (PID, table id, table_id_extension); each stream hands them out one per buffer.
class FakeSections : public IMpeg2Data {
public:
    // The filter lives on the test's stack, so its reference count is constant and Release must
    // not delete it.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Single sections and whole tables are not offered; a worker that asked for them would get an
    // error, so the tests hold it to streams.
    STDMETHODIMP GetSection(PID, TID, PMPEG2_FILTER, DWORD, ISectionList**) override { return E_NOTIMPL; }
    STDMETHODIMP GetTable(PID, TID, PMPEG2_FILTER, DWORD, ISectionList**) override { return E_NOTIMPL; }
    // A stream is opened even if nothing is stored for its key; it then stays silent, which is how
    // the time-out tests get a request without an answer. The caller receives the first reference
    // and has to release it.
    STDMETHODIMP GetStreamOfSections(PID pid, TID tid, PMPEG2_FILTER filter, HANDLE ready,
                                     IMpeg2Stream** out) override {
        // The worker thread opens streams and takes sections while the test may be adding some, so
        // each access to the map goes through this lock.
        std::lock_guard<std::mutex> lock(m_lock);
        // -1 lies outside the 16-bit range of an extension, so a request without one can't be
        // mistaken for a request for service 0.
        const int extension = filter && filter->fSpecifyTableIdExtension ? filter->TableIdExtension : -1;
        ++opened;
        *out = new Stream(this, Key{pid, tid, extension}, ready);
        return S_OK;
    }
    // The table id is read from the section's first byte, but the extension is not read from the
    // section: it has to be given as the request will ask for it, or the section is not found.
    void Add(PID pid, const Bytes& section, int extension = -1) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sections[Key{pid, section[0], extension}].push_back(section);
    }
    std::atomic<int> opened{0}; // read by the test while the worker opens

private:
    using Key = std::tuple<int, int, int>;
    // Unlike its owner it is on the heap and deletes itself at the last Release. It holds no
    // sections but looks them up in the owner at each call, so it also finds those added after it
    // was opened, and the owner has to outlive it.
    class Stream : public IMpeg2Stream {
    public:
        Stream(FakeSections* owner, Key key, HANDLE ready) : m_owner(owner), m_key(key), m_ready(ready) {}
        virtual ~Stream() = default;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
        STDMETHODIMP_(ULONG) Release() override {
            // The count is copied because the member is gone once the object has deleted itself.
            const ULONG n = --m_refs;
            if (n == 0)
                delete this;
            return n;
        }
        // One call gives at most one section and takes it out of the queue. Two queued sections
        // therefore need two calls, and a second stream with the same key goes on where the first
        // stopped.
        STDMETHODIMP SupplyDataBuffer(PMPEG_STREAM_BUFFER buffer) override {
            std::lock_guard<std::mutex> lock(m_owner->m_lock);
            // An unknown key creates an empty queue here, so it needs no separate check.
            auto& queue = m_owner->m_sections[m_key];
            if (queue.empty())
                return S_OK; // waits for ever: nothing more comes
            const Bytes s = queue.front();
            queue.pop_front();
            std::memcpy(buffer->pDataBuffer, s.data(), s.size());
            buffer->dwSizeOfDataRead = static_cast<DWORD>(s.size());
            buffer->hr = S_OK;
            // Signalled last: the waiting thread may read the buffer, its size and hr as soon as
            // the event is set.
            SetEvent(m_ready);
            return S_OK;
        }

    private:
        FakeSections* m_owner;
        Key m_key;
        // The event belongs to whoever opened the stream; it is set here but not closed.
        HANDLE m_ready;
        // Starts at 1 for the pointer returned by GetStreamOfSections.
        ULONG m_refs = 1;
    };
    std::mutex m_lock;
    std::map<Key, std::deque<Bytes>> m_sections;
};

// An EIT section whose segment ends at segmentLast.
Bytes EitSection(int tableId, int service, int number, int last, int segmentLast, int eventId, time_t start) {
    // The body of an EIT: transport stream and network id, the last section of the segment, the
    // last table id, which is the table's own here, and one event. Its title is "E" and its id, so
    // a test can tell by the title which section an event came from.
    const Bytes body = Cat({Be16(1),
                            Be16(0xFF01),
                            {static_cast<uint8_t>(segmentLast), static_cast<uint8_t>(tableId)},
                            Event(eventId, start, 1800, ShortEvent("E" + std::to_string(eventId), ""))});
    return Long(tableId, service, body, number, last);
}

Bytes Tot(time_t t) {
    // A time offset table has no extension and no section numbers: three header bytes, five bytes
    // of time and the length of an empty descriptor loop, ten bytes in all.
    Bytes s = Cat({{0x73, 0x70, 0x00}, DvbTime(t), Be16(0xF000)});
    // The length counts what follows the three header bytes and includes the four CRC bytes
    // appended next: 10 - 3 + 4 = 11. It has to be set before AppendCrc, because the CRC covers
    // it.
    s[2] = static_cast<uint8_t>(s.size() - 3 + 4);
    AppendCrc(&s);
    return s;
}

// While it lives the tick count moves only through AdvanceTickCount, so a request can't time out
// because the machine is slow.
struct ManualClock {
    ManualClock() { win32::SetManualTickCount(true, 1000000); }
    ~ManualClock() { win32::SetManualTickCount(false); }
};

// Polls until the condition holds and gives up after 30 real seconds. It measures with
// steady_clock because the tick count may be standing still under a ManualClock, and the limit
// would then not be reached.
template <class Condition> bool WaitFor(Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// Works the request step by step without its thread: start, then wait and update once for each
// section.
TEST(EventWorker, ARequestCountsItsSectionsBySegment) {
    const time_t now = time(nullptr);
    struct Section {
        int number, segmentLast, eventId;
    };
    // The percentages fit a segment of eight places, where those behind segmentLast count as
    // received. Segment 0 to 2 has five such places: the first section makes 6 of 8, or 75, the
    // second 7 of 8, or 87, the third 100. With last at 0x47, or 71, there are 71 / 8 + 1 = 9
    // segments, so each whole one adds a ninth: 11, 22 and so on.
    struct Case {
        const char* what;
        int tableId, last;
        std::vector<Section> sections;
        std::vector<int> progress; // after each section
        size_t events;
    } cases[] = {
        {"present and following", 0x4E, 1, {{0, 1, 1}, {1, 1, 2}}, {87, 100}, 2},
        {"section 0 twice", 0x4E, 1, {{0, 1, 1}, {0, 1, 1}}, {87, 100}, 1},
        {"a schedule of nine segments of one section",
         0x50,
         0x47,
         {{0, 0, 10},
          {8, 8, 11},
          {16, 16, 12},
          {24, 24, 13},
          {32, 32, 14},
          {40, 40, 15},
          {48, 48, 16},
          {56, 56, 17},
          {64, 64, 18}},
         {11, 22, 33, 44, 55, 66, 77, 88, 100},
         9},
        {"a schedule whose segment is whole",
         0x50,
         2,
         {{0, 2, 20}, {2, 2, 21}, {1, 2, 22}},
         {75, 87, 100},
         3},
    };
    for (const Case& c : cases) {
        // A new folder for each case: the cases share service 9, and a file saved by one of them
        // could answer the request of the next.
        testsupport::ScopedTempDir dir;
        FakeSections filter;
        // 0x12 is the packet id of the EIT. All sections are queued before the request starts, so
        // the waits below find them ready.
        for (const Section& s : c.sections)
            filter.Add(0x12, EitSection(c.tableId, 9, s.number, c.last, s.segmentLast, s.eventId, now), 9);
        DVB_PROGRAM program;
        program.serviceId = 9;
        program.eitSchedule = 1;
        // A manual-reset event, not signalled. No thread runs here, so it stays that way and the
        // waits end by a section.
        HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        CEventWorkerThread worker(&filter, &program, stop, dir.str().c_str());
        // 0x50 is a schedule table, 0x4E the present and following events; the two have separate
        // streams and separate update calls.
        const bool schedule = c.tableId == 0x50;
        ASSERT_EQ(schedule ? worker.StartScheduledEPGRequest() : worker.StartCurrentEPGRequest(), 1)
            << c.what;
        // The stream gives one section for each buffer, and nothing but Wait and the update call
        // asks for the next one.
        for (size_t i = 0; i < c.sections.size(); ++i) {
            SectionStream& stream = schedule ? worker.ScheduleStream() : worker.CurrentStream();
            ASSERT_TRUE(worker.Wait(stream)) << c.what << " " << i;
            if (schedule) {
                worker.UpdateScheduledEPGRequest(true);
                // Starts at -1, so a call that doesn't write the value is noticed.
                int percent = -1;
                worker.GetScheduledRequestProgress(&percent);
                EXPECT_EQ(percent, c.progress[i]) << c.what << " " << i;
                // Must be false after each section but the last one; a request that closed early
                // would lose events.
                EXPECT_EQ(worker.ScheduleComplete(), i + 1 == c.sections.size()) << c.what << " " << i;
            } else {
                worker.UpdateCurrentEPGRequest(true);
                // In the row with section 0 twice the repeat ends the request although section 1
                // has not come: the table has gone round once.
                EXPECT_EQ(worker.CurrentComplete(), i + 1 == c.sections.size()) << c.what << " " << i;
            }
        }
        size_t events = 0;
        TWOXEvent e;
        if (schedule) {
            // The schedule is counted from the file the completed request left behind, named after
            // service id 9. The present and following events are read from memory through the
            // cursor.
            EventFileContents saved;
            ASSERT_TRUE(LoadEventFile(dir.file("EPGtemp9.ini").c_str(), &saved, nullptr)) << c.what;
            events = saved.events.size();
        } else {
            while (worker.GetNextCurrentEvent(&e))
                ++events;
        }
        // Section 0 sent twice must yield one event, so the repeated event isn't listed again.
        EXPECT_EQ(events, c.events) << c.what;
        CloseHandle(stop);
    }
}

TEST(EventWorker, WithoutSectionsARequestEndsTwentySecondsOn) {
    testsupport::ScopedTempDir dir;
    // Set up before the worker, so that the request's start is taken from the tick count held by
    // hand.
    ManualClock clock;
    FakeSections filter;
    DVB_PROGRAM program;
    program.serviceId = 5;
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CEventWorkerThread worker(&filter, &program, stop, dir.str().c_str());
    ASSERT_EQ(worker.StartCurrentEPGRequest(), 1);
    EXPECT_FALSE(worker.Wait(worker.CurrentStream()));
    // Exactly at the limit the request is still open; the one millisecond added further down ends
    // it, so the comparison has to be "greater than".
    win32::AdvanceTickCount(kEventRequestTimeoutMs);
    // False says that no section came: the call only checks the time.
    worker.UpdateCurrentEPGRequest(false);
    EXPECT_FALSE(worker.CurrentComplete());
    win32::AdvanceTickCount(1);
    worker.UpdateCurrentEPGRequest(false);
    EXPECT_TRUE(worker.CurrentComplete());
    TWOXEvent e;
    // A request that timed out leaves no event, and reading it gives 0 and no error.
    EXPECT_EQ(worker.GetNextCurrentEvent(&e), 0);
    EXPECT_EQ(worker.GetNextScheduledEvent(&e), 0) << "no time table yet";
    CloseHandle(stop);
}

TEST(EventWorker, AStoredFreshFileAnswersWithoutAStream) {
    testsupport::ScopedTempDir dir;
    const time_t now = time(nullptr);
    // Plays an earlier run: the table is filled with sections as a request would fill it and then
    // saved for the worker to find.
    CProgramAssociationTable stored;
    stored.SetEventFolder(dir.str().c_str());
    stored.BeginEventRequest(7, CTimeSpan(3600), CTime::GetCurrentTime());
    // Sections 0 to 2 fill the only segment, so the table is whole. Their events start half an
    // hour ago, now and in half an hour.
    for (int i = 0; i < 3; ++i) {
        const Bytes s = EitSection(0x50, 7, i, 2, 2, 100 + i, now - 1800 + i * 1800);
        stored.ParseEITSection(s.data(), static_cast<int>(s.size()));
    }
    // The worker gets the same folder and the same service id 7, which is how it comes to this
    // file.
    ASSERT_TRUE(stored.SaveTable(stored.EventFilePath(7)));
    FakeSections filter;
    DVB_PROGRAM program;
    program.serviceId = 7;
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CEventWorkerThread worker(&filter, &program, stop, dir.str().c_str());
    ASSERT_EQ(worker.StartCurrentEPGRequest(), 1);
    // Complete straight after the start, with neither Wait nor an update in between.
    EXPECT_TRUE(worker.CurrentComplete());
    ASSERT_EQ(worker.StartScheduledEPGRequest(), 1);
    EXPECT_TRUE(worker.ScheduleComplete());
    EXPECT_TRUE(worker.InfoAlreadyStored());
    // Shows that the answers came from the file: not one stream was asked for.
    EXPECT_EQ(filter.opened.load(), 0);
    TWOXEvent e;
    std::vector<std::string> titles;
    while (worker.GetNextCurrentEvent(&e))
        titles.emplace_back(e.title);
    // E102 is in the file too, but it is later than the next programme and so isn't given as a
    // current event.
    EXPECT_EQ(titles, (std::vector<std::string>{"E100", "E101"})) << "the running and the next";
    CloseHandle(stop);
}

TEST(EventWorker, TheThreadCollectsTheGuideSavesTheScheduleAndTakesTheBroadcastTime) {
    testsupport::ScopedTempDir dir;
    ManualClock clock;
    const time_t now = time(nullptr);
    FakeSections filter;
    // A fixed instant, not derived from the PC's clock, so that the time read at the end can only
    // come from the table.
    const time_t tot = 1800000000;
    DVB_PROGRAM program;
    program.serviceId = 3;
    program.eitSchedule = 1;
    // The present and following events are collected even with no request bit set; the schedule
    // and the time have to be asked for.
    struct Case {
        uint32_t requests;
        bool schedule, time;
    } cases[] = {{0, false, false},
                 {kEventRequestSchedule | kEventRequestTime | kEventRequestSetClock, true, true}};
    for (const Case& c : cases) {
        // Both cases use the same filter. Sections already taken are gone from their queues, so
        // each case puts in its own set.
        filter.Add(0x12, EitSection(0x4E, 3, 0, 1, 1, 1, now - 600), 3);
        filter.Add(0x12, EitSection(0x4E, 3, 1, 1, 1, 2, now + 1200), 3);
        // Filed under extension 4, it isn't handed to a stream opened for service 3, and "E99"
        // must not appear among the titles.
        filter.Add(0x12, EitSection(0x4E, 4, 0, 1, 1, 99, now), 4); // another service
        filter.Add(0x12, EitSection(0x50, 3, 0, 0, 0, 10, now), 3);
        // Added without an extension, as this table has none; a request that named one would not
        // find it.
        filter.Add(0x14, Tot(tot));
        CEventWorkerThreadGuard guard(c.requests);
        guard.SetGuideFolder(dir.str().c_str());
        // Filter and programme have to be set before Start, as the thread works with them from its
        // beginning.
        ASSERT_EQ(guard.SetProgram(&filter, &program), 1);
        ASSERT_TRUE(guard.Start());
        // The flag is set by the worker's thread, so the test has to wait for it and can't expect
        // it straight after Start.
        ASSERT_TRUE(WaitFor([&] { return guard.m_bCurrentComplete == 1; }));
        if (c.time) {
            ASSERT_TRUE(WaitFor([&] {
                CTime t;
                return guard.GetBroadcastTime(&t) == 1;
            }));
        }
        TWOXEvent e;
        std::vector<std::string> titles;
        // Puts the reading position back, so that the loop begins with the first event.
        guard.ResetEventCursors();
        while (guard.GetNextCurrentEvent(&e))
            titles.emplace_back(e.title);
        EXPECT_EQ(titles, (std::vector<std::string>{"E1", "E2"}));
        if (c.requests == 0) {
            EXPECT_EQ(guard.m_bScheduledComplete, 0);
        } else {
            // Has no wait of its own: the check relies on the thread finishing the schedule before
            // it takes the time, which was awaited above.
            EXPECT_EQ(guard.m_bScheduledComplete, 1);
            EventFileContents saved;
            ASSERT_TRUE(LoadEventFile(dir.file("EPGtemp3.ini").c_str(), &saved, nullptr));
            ASSERT_EQ(saved.events.size(), 1u);
            EXPECT_STREQ(saved.events[0].title, "E10");
            // Five and a half seconds on, the broadcast time has to be five seconds later, as only
            // whole seconds count.
            win32::AdvanceTickCount(5500);
            CTime t;
            ASSERT_EQ(guard.GetBroadcastTime(&t), 1);
            EXPECT_EQ(t.GetTime(), tot + 5) << "the table's instant and the seconds since";
        }
        EXPECT_EQ(guard.m_bThreadRunning, 1) << "the thread waits for its stop";
        guard.Stop();
        // Read without waiting, so Stop may return only when the thread has ended.
        EXPECT_EQ(guard.m_bThreadRunning, 0);
    }
}

TEST(EventWorker, ClearingTheTimeRequestEndsItsWait) {
    testsupport::ScopedTempDir dir;
    ManualClock clock;
    FakeSections filter; // no section comes
    DVB_PROGRAM program;
    program.serviceId = 3;
    CEventWorkerThreadGuard guard(kEventRequestTime);
    guard.SetGuideFolder(dir.str().c_str());
    guard.SetProgram(&filter, &program);
    ASSERT_TRUE(guard.Start());
    // The streams are opened one after another, so their number tells how far the thread has come.
    ASSERT_TRUE(WaitFor([&] { return filter.opened == 1; })); // the current request's stream
    // One millisecond over the limit, because at the limit itself the request is still open.
    win32::AdvanceTickCount(kEventRequestTimeoutMs + 1);
    ASSERT_TRUE(WaitFor([&] { return filter.opened == 2; })); // then the time stream
    // Needs no wait: the time stream is opened only after the current request has ended.
    EXPECT_EQ(guard.m_bCurrentComplete, 1);
    // The tick count stands still from here on, so the wait for the time can't end by its
    // time-out; clearing the bit and the stop have to end it.
    guard.m_nRequests &= ~kEventRequestTime;
    guard.Stop();
    EXPECT_EQ(guard.m_bThreadRunning, 0);
    CTime t;
    EXPECT_EQ(guard.GetBroadcastTime(&t), 0);
}

// The worker over the program's own graph: the file source, the demultiplexer and the sections
// filter reading the test muxes of make_muxes.py; its present and following events equal what
// si_read.py reads from the file, and without an EIT its request ends 20 s on (the tick count set
// by hand).
TEST(EventWorker, OverTheGraphThePresentAndFollowingEventsAreSiReadsAndNoEitEndsAt20Seconds) {
    testsupport::ScopedTempDir dir;
    const std::string python = testsupport::SystemPython();
    ASSERT_EQ(testsupport::RunCommand(python + " " + TELEVISION_TESTS + "/make_muxes.py '" + dir.str() + "'"), 0);
    std::string json;
    // The inline script runs si_read.py on the file and prints events 257 and 258 of service 1 as
    // "start,end,name", joined by "|". The end is start plus duration, since the worker's events
    // carry an end and not a duration.
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"import json,subprocess,sys; d=json.loads(subprocess.run(['" +
                                          python + "', '" + TELEVISION_TESTS + "/si_read.py', '" +
                                          dir.file("services.ts") +
                                          "'], capture_output=True).stdout); print('|'.join('%d,%d,%s' % (e['start'], "
                                          "e['start'] + e['duration'], e['name']) for e in d['events']['1'] if e['id'] "
                                          "in (257, 258)))\"",
                                      &json),
              0);
    while (!json.empty() && json.back() == '\n')
        json.pop_back();
    // An empty string stands for "no EIT" in the cases below, so a failed reading must not pass
    // for one.
    ASSERT_FALSE(json.empty());
    struct Case {
        const char* file;
        std::string events; // as si_read.py reads the present/following table of service 1
    } cases[] = {{"services.ts", json}, {"no_eit.ts", ""}};
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // CoCreateInstance below can only find the filter classes once they are registered.
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    for (const Case& c : cases) {
        ManualClock clock;
        IGraphBuilder* graph = nullptr;
        IBaseFilter *source = nullptr, *demux = nullptr, *sections = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&source)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&demux)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Mpeg2SectionsAndTables, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&sections)),
                  S_OK);
        // All three filters have to be in the graph before their pins are connected.
        graph->AddFilter(source, u"Source");
        graph->AddFilter(demux, u"Demux");
        graph->AddFilter(sections, u"Mpeg2 Sections and Tables");
        IFileSourceFilter* load = nullptr;
        ASSERT_EQ(source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load)), S_OK);
        const std::string path = dir.file(c.file);
        // Each byte becomes one UTF-16 unit, which is right for an ASCII path.
        const std::u16string wide(path.begin(), path.end());
        // Loaded before the output pin is looked up, because the file source offers that pin only
        // for a loaded file.
        ASSERT_EQ(load->Load(wide.c_str(), nullptr), S_OK);
        load->Release();
        IPin* out = dshow::FindPinOf(source, PINDIR_OUTPUT, false);
        IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
        ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
        // FindPinOf gives a reference with each pin; the connection keeps its own, so both can be
        // released now.
        out->Release();
        in->Release();
        IMpeg2Demultiplexer* demuxer = nullptr;
        ASSERT_EQ(demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer)), S_OK);
        IPin* sectionsOut = nullptr;
        // The demultiplexer has no output pin for sections until one is created. It carries
        // nothing before a packet id is mapped to it, which is left to the worker.
        ASSERT_EQ(demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Sections"), &sectionsOut), S_OK);
        IPin* sectionsIn = dshow::FindPinOf(sections, PINDIR_INPUT, false);
        ASSERT_EQ(graph->ConnectDirect(sectionsOut, sectionsIn, nullptr), S_OK);
        sectionsIn->Release();
        IMpeg2Data* data = nullptr;
        ASSERT_EQ(sections->QueryInterface(IID_IMpeg2Data, reinterpret_cast<void**>(&data)), S_OK);

        DVB_PROGRAM program;
        program.serviceId = 1;
        program.eitSchedule = 1;
        {
            // The guard has a block of its own, so that it is gone before the interfaces it works
            // with are released.
            CEventWorkerThreadGuard guard(0);
            guard.SetGuideFolder(dir.str().c_str());
            guard.SetProgram(data, &program);
            ASSERT_TRUE(guard.Start());
            // The present/following request's packet id is mapped before the file plays.
            IMPEG2PIDMap* map = nullptr;
            ASSERT_EQ(sectionsOut->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map)), S_OK);
            // The file plays only once: if it ran before the worker had mapped 0x12, the sections
            // could pass unseen. The map is enumerated afresh at each try, as the worker's thread
            // changes it meanwhile.
            ASSERT_TRUE(WaitFor([&] {
                IEnumPIDMap* maps = nullptr;
                map->EnumPIDMap(&maps);
                PID_MAP m;
                ULONG got = 0;
                bool mapped = false;
                while (maps && maps->Next(1, &m, &got) == S_OK)
                    mapped = mapped || m.ulPID == 0x12;
                if (maps)
                    maps->Release();
                return mapped;
            }));
            map->Release();
            IMediaControl* control = nullptr;
            ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
            // Run may return S_FALSE while the filters are still changing state, so any success
            // code is accepted.
            ASSERT_TRUE(SUCCEEDED(control->Run()));
            // Without an EIT nothing ends the request while the clock stands still; it has to be
            // open first and end once the limit has passed.
            if (c.events.empty()) {
                EXPECT_EQ(guard.m_bCurrentComplete, 0);
                win32::AdvanceTickCount(kEventRequestTimeoutMs + 1);
            }
            ASSERT_TRUE(WaitFor([&] { return guard.m_bCurrentComplete == 1; })) << c.file;
            std::string got;
            TWOXEvent e;
            guard.ResetEventCursors();
            // Builds the same form as the script's output. Without an event the string stays empty
            // and equals the expected one for no_eit.ts.
            while (guard.GetNextCurrentEvent(&e))
                got += (got.empty() ? "" : "|") + std::to_string(e.start.GetTime()) + "," +
                       std::to_string(e.end.GetTime()) + "," + static_cast<const char*>(e.title);
            EXPECT_EQ(got, c.events) << c.file;
            // The worker is stopped before the graph, so it isn't left waiting on a stream of a
            // halted graph.
            guard.Stop();
            control->Stop();
            control->Release();
        }
        data->Release();
        sectionsOut->Release();
        demuxer->Release();
        sections->Release();
        demux->Release();
        source->Release();
        graph->Release();
    }
}
