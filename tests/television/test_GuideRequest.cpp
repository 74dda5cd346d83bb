// The foreground guide request: the section map of a schedule table and its tables over a
// sections filter that hands out prepared sections, the walk over the guide channels, and a
// request over the tuner of the transport-stream files whose event file holds the schedule
// events the python reader of the broadcast's tables finds.
#include "television/GuideRequest.h"

#include "SectionBuilder.h"
#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"

#include <mpeg2demux.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <deque>
#include <thread>

using namespace sectionbuilder;

namespace {

// One first section for GetSection; the stream hands out the queued sections, one per buffer.
class QueuedSections : public IMpeg2Data {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the test's stack, so the counts are constants and Release frees nothing.
    // Streams keep a plain pointer to it, so it has to outlive them.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetSection(PID, TID tid, PMPEG2_FILTER, DWORD, ISectionList** list) override {
        // The table id is noted before the check for an empty section, so a search that finds
        // nothing is recorded too. A successful call hands out a fresh copy of first.
        asked.push_back(tid);
        if (first.empty())
            return MPEG2_E_SECTION_NOT_FOUND;
        *list = new List(first);
        return S_OK;
    }
    STDMETHODIMP GetTable(PID, TID, PMPEG2_FILTER, DWORD, ISectionList**) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamOfSections(PID, TID, PMPEG2_FILTER, HANDLE ready, IMpeg2Stream** out) override {
        *out = new Stream(this, ready);
        return S_OK;
    }
    Bytes first;
    std::deque<Bytes> queue;
    std::vector<int> asked;

private:
    class List : public ISectionList {
    public:
        explicit List(Bytes s) : m_s(std::move(s)) {}
        virtual ~List() = default;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        // Release deletes the list at once and AddRef counts nothing, so a list has exactly one
        // owner and one Release.
        STDMETHODIMP_(ULONG) Release() override {
            delete this;
            return 0;
        }
        STDMETHODIMP CancelPendingRequest() override { return S_OK; }
        STDMETHODIMP GetNumberOfSections(WORD* n) override {
            *n = 1;
            return S_OK;
        }
        STDMETHODIMP GetSectionData(WORD, DWORD* length, PSECTION* section) override {
            *length = static_cast<DWORD>(m_s.size());
            *section = reinterpret_cast<PSECTION>(m_s.data());
            return S_OK;
        }
        STDMETHODIMP GetProgramIdentifier(PID*) override { return E_NOTIMPL; }
        STDMETHODIMP GetTableIdentifier(TID*) override { return E_NOTIMPL; }

    private:
        Bytes m_s;
    };
    class Stream : public IMpeg2Stream {
    public:
        Stream(QueuedSections* owner, HANDLE ready) : m_owner(owner), m_ready(ready) {}
        virtual ~Stream() = default;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
        STDMETHODIMP_(ULONG) Release() override {
            const ULONG n = --m_refs;
            if (n == 0)
                delete this;
            return n;
        }
        // Answers within the call: with a section queued, the buffer is filled and the event set
        // before the return. With an empty queue the result is still S_OK, but neither buffer nor
        // event is touched, which to the request looks like a stream that is still waiting.
        STDMETHODIMP SupplyDataBuffer(PMPEG_STREAM_BUFFER buffer) override {
            if (m_owner->queue.empty())
                return S_OK; // nothing more comes
            const Bytes s = m_owner->queue.front();
            m_owner->queue.pop_front();
            std::memcpy(buffer->pDataBuffer, s.data(), s.size());
            // Length and result are in place before SetEvent, so whoever wakes on the event reads
            // a complete buffer.
            buffer->dwSizeOfDataRead = static_cast<DWORD>(s.size());
            buffer->hr = S_OK;
            SetEvent(m_ready);
            return S_OK;
        }

    private:
        QueuedSections* m_owner;
        HANDLE m_ready;
        ULONG m_refs = 1;
    };
};

// Builds an event schedule section for service 1. After the two 16-bit ids the body carries the
// last section number of the segment and the last table id. The one event starts now, runs 1800 s
// and takes its id and title from the section number: number 2 gives id 0x302 and title P2, so
// events of different sections stay apart.
Bytes Schedule(int tableId, int number, int last, int segmentLast, int lastTableId) {
    const Bytes body =
        Cat({Be16(1),
             Be16(0xFF01),
             {static_cast<uint8_t>(segmentLast), static_cast<uint8_t>(lastTableId)},
             Event(0x300 + number, time(nullptr), 1800, ShortEvent("P" + std::to_string(number), ""))});
    return Long(tableId, 1, body, number, last);
}

CTime LocalMidnightPlusHours(int hours) {
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // With -1 mktime works out for itself whether daylight saving holds at midnight; the flag
    // copied from now could be wrong on a day the clocks change. The hours are added afterwards as
    // plain seconds, so 97 is 349200 s after midnight whatever the clocks do in between.
    local.tm_isdst = -1;
    return CTime(mktime(&local) + hours * 3600);
}

DVB_PROGRAM Service(bool schedule) {
    DVB_PROGRAM p;
    p.serviceId = 1;
    p.eitSchedule = schedule ? 1 : 0;
    return p;
}

} // namespace

TEST(GuideRequest, TheSectionMapCountsWhatASegmentStillHolds) {
    testsupport::ScopedTempDir dir;
    int percent = -1;
    {
        // A table of one section: 8 sections in all, 8 to 255 not to come.
        QueuedSections sections;
        sections.first = Schedule(0x50, 0, 0, 0, 0x50);
        CForegroundGuideRequest request;
        request.SetFolder(dir.str().c_str());
        ASSERT_EQ(request.Request(&sections, Service(true), CTimeSpan(1, 0, 0, 0), LocalMidnightPlusHours(1)),
                  1);
        // The section names 0 as the last section of both table and segment, yet the total is 8:
        // sections are counted in whole segments of eight. Sections 1 and 7 also stay unseen, so
        // the section found by GetSection does not mark the rest of its segment.
        EXPECT_EQ(request.SectionTotal(), 8);
        for (int i : {0, 1, 7, 8, 9, 255})
            EXPECT_EQ(request.SectionSeen(i), i >= 8) << i;
        // A stream that brings nothing leaves the request where it is.
        for (int poll = 0; poll < 3; ++poll)
            EXPECT_EQ(request.GetState(&percent), 0);
        EXPECT_EQ(percent, 0);
        EXPECT_TRUE(request.Running());
    }
    // Sections of segment 0 whose segment ends at 2: sections 3 to 7 are not to come.
    QueuedSections ready;
    ready.first = Schedule(0x50, 0, 0, 0, 0x50);
    ready.queue = {Schedule(0x50, 0, 7, 2, 0x50), Schedule(0x50, 1, 7, 2, 0x50),
                   Schedule(0x50, 2, 7, 2, 0x50)};
    CForegroundGuideRequest second;
    second.SetFolder(dir.str().c_str());
    ASSERT_EQ(second.Request(&ready, Service(true), CTimeSpan(1, 0, 0, 0), LocalMidnightPlusHours(1)), 1);
    // Section 0 came with the first buffer.
    EXPECT_EQ(second.GetState(&percent), 0);
    for (int i = 3; i < 8; ++i)
        EXPECT_TRUE(second.SectionSeen(i)) << i;
    // Section 2 is due but has not arrived, unlike 3 to 7, which are marked because they do not
    // exist. That keeps percent below 100.
    EXPECT_FALSE(second.SectionSeen(2));
    EXPECT_LT(percent, 100);
    int finished = 0;
    for (int poll = 0; poll < 5 && !finished; ++poll)
        finished = second.GetState(&percent);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(percent, 100);
    EXPECT_TRUE(std::filesystem::exists(static_cast<const char*>(second.EventFilePath())));
    TWOXEvent e;
    int events = 0;
    // Reads the events from the beginning. The count is one for each queued section; the section
    // from GetSection carries event 0x300 as well, the same id as queued section 0, and does not
    // make a fourth.
    second.ResetEventCursor();
    while (second.GetNextEvent(&e))
        ++events;
    EXPECT_EQ(events, 3);
}

TEST(GuideRequest, TablesByScheduleFlagAndWindow) {
    struct Case {
        bool schedule;
        int hours; // window start from today's local midnight
        int table, last, left;
    } cases[] = {
        {true, 1, 0x50, 0x50, 0},
        {false, 1, 0x60, 0x60, 0},
        {true, 39 * 3, 0x50, 0x51, 1}, // 312 sections before the window: the second table
        {false, 39 * 3, 0x60, 0x61, 1},
    };
    // A segment covers three hours in eight sections, so a table of 256 sections reaches 96 hours.
    // A start at 1 hour falls into the first table; 39 * 3 = 117 hours is 39 segments, and 39 * 8
    // = 312 is past 255. The request still begins with the first table then and keeps the second
    // as the one left.
    for (const Case& c : cases) {
        testsupport::ScopedTempDir dir;
        QueuedSections sections;
        sections.first = Schedule(c.table, 0, 0, 0, c.last);
        CForegroundGuideRequest request;
        request.SetFolder(dir.str().c_str());
        ASSERT_EQ(request.Request(&sections, Service(c.schedule), CTimeSpan(1, 0, 0, 0),
                                  LocalMidnightPlusHours(c.hours)),
                  1);
        EXPECT_EQ(request.CurrentTableId(), c.table) << c.hours;
        EXPECT_EQ(request.LastTableId(), c.last) << c.hours;
        EXPECT_EQ(request.TablesLeft(), c.left) << c.hours;
        ASSERT_EQ(sections.asked.size(), 1u);
        EXPECT_EQ(sections.asked[0], c.table);
    }
    // No schedule section within the time-out: the request fails at once.
    QueuedSections none;
    CForegroundGuideRequest request;
    EXPECT_EQ(request.Request(&none, Service(true), CTimeSpan(1, 0, 0, 0), LocalMidnightPlusHours(1)), 0);
    EXPECT_FALSE(request.Running());
    EXPECT_EQ(request.Request(nullptr, Service(true), CTimeSpan(1, 0, 0, 0), LocalMidnightPlusHours(1)), 0);
}

TEST(GuideRequest, TheGuideChannelWalkVisitsFlaggedChannelsInOrder) {
    DvbChannelData data;
    for (int t = 0; t < 2; ++t) {
        auto transponder = std::make_unique<DVB_STREAM_INFO>();
        transponder->tuning.value[DVB_TUNING_PARAMS::Frequency] = 506000 + 8000 * t;
        for (int p = 0; p < 3; ++p) {
            auto program = std::make_unique<DVB_PROGRAM>();
            program->flags = (t == 0 && p != 1) || (t == 1 && p == 2) ? kDvbProgramGuideWanted : 0;
            transponder->programs.push_back(std::move(program));
        }
        data.transponders.push_back(std::move(transponder));
    }
    EXPECT_EQ(GuideChannelCount(data), 3);
    // A copy of the tuning now in force. The walk sets retune when the next channel needs another
    // tuning and updates this copy as it moves, hence the 514000 after the last step.
    DVB_TUNING_PARAMS tuned = data.transponders[0]->tuning;
    bool retune = true;
    GuideChannelWalk walk;
    EXPECT_EQ(walk.Ordinal(), -1);
    // Before the first: refused, and the ordinal is 0 so that the next takes channel 1.
    EXPECT_FALSE(walk.Next(&data, &tuned, &retune));
    EXPECT_EQ(walk.Ordinal(), 0);
    struct Step {
        int transponder, program;
        bool retune;
    } steps[] = {{0, 2, false}, {1, 2, true}};
    for (const Step& s : steps) {
        // The refused call has used up ordinal 0, so the steps begin with ordinal 1, program 2 of
        // the first transponder. It shares the frequency already tuned and needs no retune; the
        // following one moves from 506000 to 514000 and does.
        ASSERT_TRUE(walk.Next(&data, &tuned, &retune));
        EXPECT_EQ(data.currentTransponder, s.transponder);
        EXPECT_EQ(data.currentProgram, s.program);
        EXPECT_EQ(retune, s.retune);
    }
    EXPECT_EQ(tuned.value[DVB_TUNING_PARAMS::Frequency], 514000);
    EXPECT_FALSE(walk.Next(&data, &tuned, &retune));
    // First starts over whatever the ordinal was. The tuning stands at 514000, so going back to
    // the first transponder needs a retune.
    ASSERT_TRUE(walk.First(&data, &tuned, &retune));
    EXPECT_EQ(data.currentProgram, 0);
    EXPECT_TRUE(retune);
}

// The schedule of service 1 in the fixture (two tables, 0x50 and 0x51) read through the tuner,
// the demultiplexer and the sections filter; the saved event file beside the python readers.
TEST(GuideRequest, AForegroundRequestSavesTheScheduleTheBroadcastCarries) {
    testsupport::ScopedTempDir dir;
    const std::string python = testsupport::SystemPython();
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(
        testsupport::RunCommand(python + " " + TELEVISION_TESTS + "/dvb_folder.py make '" + folder + "'"), 0);
    // What the broadcast holds, read from the transport-stream file without the tuner: events of
    // service 1 with ids from 0x300 up, sorted by start. The end is printed as start plus duration
    // because the event file read later gives an end time, and both texts must have the same form.
    std::string expected;
    ASSERT_EQ(testsupport::RunCommand(
                  python + " " + TELEVISION_TESTS + "/si_read.py '" + folder + "/T-506000.ts' | " + python +
                      " -c \"import json,sys\nfor e in sorted(json.load(sys.stdin)['events']['1'], "
                      "key=lambda e: e['start']):\n if e['id'] >= 0x300: print(e['start'], "
                      "e['start'] + e['duration'], e['name'])\"",
                  &expected),
              0);
    // Without this, two empty texts would compare equal at the end and the test would pass on
    // nothing.
    ASSERT_FALSE(expected.empty());
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The classes have to be registered before the CoCreateInstance calls below can find them.
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    IBaseFilter* tuner = nullptr;
    ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Terrestrial, "Tuner", folder}, &tuner), S_OK);
    IGraphBuilder* graph = nullptr;
    IBaseFilter *demux = nullptr, *sectionsFilter = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&demux)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Mpeg2SectionsAndTables, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&sectionsFilter)),
              S_OK);
    graph->AddFilter(tuner, u"Tuner");
    graph->AddFilter(demux, u"Demux");
    graph->AddFilter(sectionsFilter, u"Mpeg2 Sections and Tables");
    IPin* out = dshow::FindPinOf(tuner, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    out->Release();
    in->Release();
    IMpeg2Demultiplexer* demuxer = nullptr;
    ASSERT_EQ(demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer)), S_OK);
    IPin* sectionsOut = nullptr;
    ASSERT_EQ(demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Sections"), &sectionsOut), S_OK);
    IPin* sectionsIn = dshow::FindPinOf(sectionsFilter, PINDIR_INPUT, false);
    ASSERT_EQ(graph->ConnectDirect(sectionsOut, sectionsIn, nullptr), S_OK);
    sectionsIn->Release();
    IMpeg2Data* data = nullptr;
    ASSERT_EQ(sectionsFilter->QueryInterface(IID_IMpeg2Data, reinterpret_cast<void**>(&data)), S_OK);
    dshow::IDvbMuxTuning* tuning = nullptr;
    ASSERT_EQ(tuner->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)), S_OK);
    // 506000 is also the frequency in the name of the file the expected events came from. Tuning
    // comes before Run, so the graph starts on that stream.
    const dshow::DvbTuneRequest request{dshow::DvbDelivery::Terrestrial, 506000, 0, 0};
    ASSERT_EQ(tuning->Tune(&request), S_OK);
    IMediaControl* control = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    CForegroundGuideRequest guide;
    guide.SetFolder(dir.str().c_str());
    // A window four days on: the schedule's second table is read after the first.
    ASSERT_EQ(guide.Request(data, Service(true), CTimeSpan(1, 0, 0, 0), LocalMidnightPlusHours(97)), 1);
    EXPECT_EQ(guide.TablesLeft(), 1);
    int percent = 0, finished = 0, highest = 0;
    // When the 30 s run out, finished is still 0 and the check below fails instead of the loop
    // hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!finished && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = guide.GetState(&percent);
        highest = std::max(highest, percent);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(percent, 100);
    // Streaming ends before the interfaces go. The releases then run from the interfaces obtained
    // from the filters to the filters themselves, with the graph last.
    control->Stop();
    for (IUnknown* u : std::initializer_list<IUnknown*>{control, tuning, data, sectionsOut, demuxer,
                                                        sectionsFilter, demux, tuner, graph})
        u->Release();
    std::string saved;
    ASSERT_EQ(
        testsupport::RunCommand(python + " " + TELEVISION_TESTS + "/event_file.py read '" + dir.str() +
                                    "/EPGtemp1.ini' | " + python +
                                    " -c \"import json,sys\nfor e in sorted(json.load(sys.stdin)['events'], "
                                    "key=lambda e: e['start']): print(e['start'], e['end'], e['title'])\"",
                                &saved),
        0);
    // Compares the whole text, so a missing or doubled event shows up as well as a wrong time or
    // title.
    EXPECT_EQ(saved, expected);
}
