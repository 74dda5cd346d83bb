// The capture graphs' modules of RegModule, loaded from their files as the program loads them:
// the statistics tee ("qzmultee.ax"), the frame grabber ("FrameGrab.ax") and the record writer
// ("DSCapture.ax"), over the test camera on the manual clock.
#include "dscapture/DSCapture.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "Formate/ExportInterfaces.h"
#include "framegrab/FrameGrab.h"
#include "qzexport/QzExport.h"
#include "win32/synch.h"
#include "win32/sysinfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the exporter was handed: each video frame's unit, number and picture header, each sound
// buffer's position and length.
class RecordingExporter final : public IWOXVideoExport {
public:
    // Both known ids give the same pointer with a reference added for the caller. Another id sets
    // the out pointer to null, so the caller never keeps a stale one.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWOXVideoExport) {
            *object = static_cast<IWOXVideoExport*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is only kept, never acted on: the tests create the exporter on the stack, so
    // reaching zero must not delete it. It starts at 1 for the test itself, so 2 means that one
    // other holder exists.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // The set-up calls answer E_NOTIMPL; the tests look only at the frames and the sound handed
    // over.
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo*, SettingsBlob*) override { return E_NOTIMPL; }
    STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Finish() override { return S_OK; }
    STDMETHODIMP WriteVideoFrame(uint32_t unit, uint64_t frame, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t) override {
        // Frames arrive while the test thread polls the same vectors from Advance, so both sides
        // take this lock.
        std::lock_guard<std::mutex> l(lock);
        // One entry goes into units, frames, headers and numbers per call, so index i means the
        // same frame in all four.
        units.push_back(unit);
        frames.push_back(frame);
        headers.push_back(*picture);
        // The bars of the frame's number on row 8 of a YUY2 picture after the header.
        const BYTE* pixels = reinterpret_cast<const BYTE*>(picture) + sizeof(BITMAPINFOHEADER);
        long long number = 0;
        // Reads the frame number painted into the picture as 24 bars of 30 pixels, which fill the
        // 720 pixel width. The middle pixel of a bar is tested, and its brightness is the first of
        // the two bytes YUY2 spends per pixel. The leftmost bar is the highest bit: with only the
        // last two bars bright the result is 3. At width 720, bar 23 is pixel 8 * 720 + 23 * 30 +
        // 15 = 6465, byte 12930. Other formats leave the number at 0.
        if (picture->biCompression == mmioFOURCC('Y', 'U', 'Y', '2'))
            for (int bar = 0; bar < 24; ++bar)
                number = number * 2 + (pixels[(8 * picture->biWidth + bar * 30 + 15) * 2] > 128 ? 1 : 0);
        numbers.push_back(number);
        if (written)
            *written = 1;
        return failVideo ? E_FAIL : S_OK;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t format, uint64_t position, const short*, uint32_t count,
                                  uint32_t* written, uint32_t) override {
        // Sound and video share one lock, so a test holding it sees both sets of vectors standing
        // still.
        std::lock_guard<std::mutex> l(lock);
        audioFormats.push_back(format);
        positions.push_back(position);
        lengths.push_back(count);
        if (written)
            *written = count;
        return S_OK;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_NOTIMPL; }

    std::atomic<ULONG> refs{1};
    std::mutex lock;
    bool failVideo = false;
    std::vector<uint32_t> units, audioFormats, lengths;
    std::vector<uint64_t> frames, positions;
    std::vector<long long> numbers;
    std::vector<BITMAPINFOHEADER> headers;
};

// Counts the samples a buffer callback receives.
class CountingCallback final : public IQZBufferCallback {
public:
    // Offers no interface at all, not even IUnknown. The writer test relies on this when it passes
    // such an object as one that is no exporter.
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // The totals are atomic because the stream delivers samples while the test thread may read
    // them.
    STDMETHODIMP BufferCB(IMediaSample* sample) override {
        bytes += sample->GetActualDataLength();
        ++samples;
        return S_OK;
    }
    STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE*) override { return S_OK; }
    std::atomic<ULONG> refs{1};
    std::atomic<long> samples{0}, bytes{0};
};

class GrabbingSnapshot final : public ISnapShot {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP BufferCB(IMediaSample* sample) override {
        ++grabbed;
        size = sample->GetActualDataLength();
        return S_OK;
    }
    // Subtype and width are plain fields, unlike the counters: the test reads them once
    // SetSnapshotCallback has returned, and expects them to be filled in by then.
    STDMETHODIMP SetFormats(const AM_MEDIA_TYPE* type, const VIDEOINFOHEADER* header) override {
        subtype = type->subtype;
        width = header->bmiHeader.biWidth;
        return S_OK;
    }
    std::atomic<ULONG> refs{1};
    std::atomic<int> grabbed{0};
    std::atomic<long> size{0};
    GUID subtype = GUID_NULL;
    LONG width = 0;
};

// Builds the path of a module file in the directory set by the build through CAPTURE_MODULE_DIR.
std::string Module(const char* file) {
    return std::string(CAPTURE_MODULE_DIR) + "/" + file;
}

// Gives each test a fresh filter graph that already contains the camera. The helpers Add,
// NullRenderer and Pin keep the references they obtain and return borrowed pointers, so tests
// release only the interfaces they query themselves.
class CaptureFilters : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the devices are listed below and removed again in TearDown, so it does not
        // reach tests that run later in this process.
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        // From here the tick count stands at 1000 and moves only when a test advances it, which
        // makes stream times repeatable on a slow machine.
        win32::SetManualTickCount(true, 1000);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        ICreateDevEnum* devEnum = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)));
        IEnumMoniker* list = nullptr;
        ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0));
        IMoniker* m = nullptr;
        // The first video input device listed is taken as the camera; an empty list fails the
        // set-up here.
        ASSERT_EQ(S_OK, list->Next(1, &m, nullptr));
        ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
        m->Release();
        list->Release();
        devEnum->Release();
        // The graph takes its own reference to the camera. The one from BindToObject stays with
        // the fixture until TearDown.
        graph->AddFilter(cam, u"Camera");
    }
    void TearDown() override {
        // The graph is stopped before any filter is released, so no stream is running while the
        // references go. The pointer is null in a test that never called Run.
        if (control) {
            control->Stop();
            control->Release();
        }
        for (IBaseFilter* f : added)
            f->Release();
        if (cam)
            cam->Release();
        if (graph)
            graph->Release();
        // The clock setting belongs to the process, not to the fixture, so it has to be put back
        // for the next test.
        win32::SetManualTickCount(false);
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // Creates a filter straight from its module file, without registration, and puts it into the
    // graph. On failure it records a test failure and returns null, but cannot end the calling
    // test; the callers therefore assert on the result.
    IBaseFilter* Add(const char* file, REFCLSID clsid, LPCWSTR name) {
        IBaseFilter* f = nullptr;
        EXPECT_EQ(S_OK, dshow::CreateFilterFromModule(Module(file).c_str(), clsid, &f)) << file;
        if (f) {
            graph->AddFilter(f, name);
            added.push_back(f);
        }
        return f;
    }
    // Supplies the end of a chain: the filter under test needs a connected output for its samples
    // to go anywhere.
    IBaseFilter* NullRenderer() {
        IBaseFilter* f = nullptr;
        CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&f));
        graph->AddFilter(f, nullptr);
        added.push_back(f);
        return f;
    }
    // Looks up a pin by name and keeps its reference in pins, so the result can be used directly
    // as an argument. An unknown name gives null.
    IPin* Pin(IBaseFilter* f, const char16_t* name) {
        IPin* p = nullptr;
        f->FindPin(name, &p);
        if (p)
            pins.push_back(p);
        return p;
    }
    // Stores the control interface that tests use to stop the graph, so it must run before any use
    // of control. A failed ASSERT here leaves only this function, not the test that called it.
    void Run() {
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ASSERT_EQ(S_OK, control->Run());
    }
    // Moves the manual clock by steps of ms until done() (each step waits for the device thread).
    // Each step moves the clock, then waits for what its end brought (the camera hands out a
    // frame or a piece of sound once its time is over).
    void Advance(int steps, int ms, const std::function<bool(int)>& done) {
        // The step passed to done counts from 0. A step waits at most 2000 sleeps of 1 ms and then
        // moves on without failing, so the tests check their totals afterwards. Advance(50, 20,
        // ...) moves the clock by 1000 ms in all.
        for (int step = 0; step < steps; ++step) {
            win32::AdvanceTickCount(static_cast<ULONGLONG>(ms));
            for (int wait = 0; wait < 2000 && !done(step); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The test framework destroys the fixture after TearDown, so the pin references outlast the
    // fixture's references to the filters and the graph.
    ~CaptureFilters() override {
        for (IPin* p : pins)
            p->Release();
    }
    IGraphBuilder* graph = nullptr;
    IBaseFilter* cam = nullptr;
    IMediaControl* control = nullptr;
    std::vector<IBaseFilter*> added;
    std::vector<IPin*> pins;
};

TEST_F(CaptureFilters, EachModuleServesItsClassAndRegistersItsServer) {
    struct Case {
        const char* file;
        const GUID* clsid;
    } cases[] = {{"qzmultee.ax", &CLSID_QZConTee},
                 {"FrameGrab.ax", &CLSID_FrameGrabFilter},
                 {"DSCapture.ax", &CLSID_DSCaptureFilter}};
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryA(Module(c.file).c_str());
        ASSERT_NE(nullptr, module) << c.file;
        using Entry = HRESULT (*)();
        using GetClass = HRESULT (*)(REFCLSID, REFIID, void**);
        // The entry points are looked up by name at run time. GetProcAddress returns a general
        // function type, which is converted by way of void* to the real signature.
        auto get =
            reinterpret_cast<GetClass>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        auto reg =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        auto unreg =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
        ASSERT_TRUE(get && reg && unreg) << c.file;
        void* factory = nullptr;
        // A module must refuse a class it does not serve, even one that exists elsewhere, and must
        // reject a null out pointer instead of writing through it.
        EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(CLSID_NullRenderer, IID_IClassFactory, &factory));
        EXPECT_EQ(E_POINTER, get(*c.clsid, IID_IClassFactory, nullptr));
        // Registered, the class is made by its id through its server key.
        ASSERT_EQ(S_OK, reg()) << c.file;
        IBaseFilter* f = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&f)))
            << c.file;
        // The filter's code lives in the module, so the filter has to be gone before FreeLibrary
        // below.
        if (f)
            f->Release();
        // Takes the registration back, so that the class is not left registered for later tests.
        EXPECT_EQ(S_OK, unreg());
        FreeLibrary(module);
    }
    // A module that is not there: nothing is made, nothing half added.
    IBaseFilter* f = nullptr;
    EXPECT_TRUE(FAILED(dshow::CreateFilterFromModule(Module("absent.ax").c_str(), CLSID_QZConTee, &f)));
    EXPECT_EQ(nullptr, f);
}

// One second of sound through the tee: its counts, its timing, every sample to the callback.
TEST_F(CaptureFilters, TheStatisticsTeeCountsTimesAndTapsTheStream) {
    IBaseFilter* tee = Add("qzmultee.ax", CLSID_QZConTee, u"Statistics WAVE");
    ASSERT_NE(nullptr, tee);
    IBaseFilter* sink = NullRenderer();
    // The input side is joined by named pins because the camera has several outputs; the tee to
    // the renderer needs no such choice.
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Audio"), Pin(tee, u"Input"), nullptr));
    ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, tee, sink, nullptr, TRUE));
    IQZConTee* stats = nullptr;
    IWOXStatisticsReading* reading = nullptr;
    IWOXBufferCallbackSink* sinkControl = nullptr;
    // Three views of the same filter: its counts, its timing and its callback control. Each query
    // adds a reference, released at the end of the test.
    ASSERT_EQ(S_OK, tee->QueryInterface(IID_IWOXCaptureStatistics, reinterpret_cast<void**>(&stats)));
    ASSERT_EQ(S_OK, tee->QueryInterface(IID_IWOXStatisticsReading, reinterpret_cast<void**>(&reading)));
    ASSERT_EQ(S_OK, tee->QueryInterface(IID_IWOXBufferCallbackSink, reinterpret_cast<void**>(&sinkControl)));
    CountingCallback callback;
    ASSERT_EQ(S_OK, sinkControl->SetBufferCallback(&callback));
    EXPECT_EQ(2u, callback.refs.load()) << "held while registered";
    Run();
    // Fifty pieces of 20 ms make one second. Step n waits for at least n samples, so the last
    // step, 49, guarantees the lower bound of 49 checked below while one piece may still be on its
    // way.
    Advance(50, 20, [&](int step) {
        uint64_t n = 0;
        stats->GetSampleCount(&n);
        return n >= static_cast<uint64_t>(step);
    });
    // Stopped before anything is read: the tee's totals and the callback's totals are compared for
    // equality and must not move between the reads.
    control->Stop();
    QzTeeStatistics s{};
    ASSERT_EQ(S_OK, stats->GetStatistics(&s));
    // The record was passed in zeroed, so the size of 40 was written by the call.
    EXPECT_EQ(40u, s.qts_Size);
    ASSERT_GE(s.qts_Samples, 49u);
    // 20 ms at 48000 per second are 960 frames, and a stereo frame of 16 bit sound takes 4 bytes,
    // so a piece has 3840 bytes. Fifty pieces would give 192000 bytes and 48000 frames.
    EXPECT_EQ(s.qts_Samples * 960ull * 4, s.qts_Bytes) << "20 ms of 48000 stereo each";
    EXPECT_EQ(s.qts_Bytes / 4, s.qts_Frames);
    EXPECT_EQ(static_cast<long>(s.qts_Samples), callback.samples.load());
    EXPECT_EQ(static_cast<long>(s.qts_Bytes), callback.bytes.load());
    WOXStreamStatistics t{};
    ASSERT_EQ(S_OK, reading->GetStreamStatistics(&t));
    EXPECT_EQ(s.qts_Frames, t.ss_Counted);
    EXPECT_EQ(s.qts_Frames, t.ss_SampleFrames);
    // The running time grows by the 20 ms of each piece: 50 samples give 1000 ms.
    EXPECT_EQ(s.qts_Samples * 20, t.ss_RunningMs) << "from the samples' stream times";
    EXPECT_NE(0u, t.ss_StartMs);
    EXPECT_EQ(t.ss_StartMs, t.ss_StartMsAgain);
    // Null takes the callback out, and the count must fall back to 1. The callback is a local of
    // this test, while the tee lives on until TearDown.
    ASSERT_EQ(S_OK, sinkControl->SetBufferCallback(nullptr));
    EXPECT_EQ(1u, callback.refs.load());
    ASSERT_EQ(S_OK, stats->Reset());
    // The same record is filled again after Reset, so the old totals have to be overwritten with
    // zeros.
    ASSERT_EQ(S_OK, stats->GetStatistics(&s));
    EXPECT_EQ(0u, s.qts_Bytes);
    EXPECT_EQ(E_POINTER, stats->GetStatistics(nullptr));
    // The status record out is the statistics record.
    IWOXStatus* status = nullptr;
    ASSERT_EQ(S_OK, tee->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)));
    int64_t size = 0;
    // Without a buffer the call only reports how many bytes are needed, here the 40 of the
    // statistics record.
    ASSERT_EQ(S_OK, status->GetStatus(nullptr, &size, 0));
    EXPECT_EQ(40, size);
    // Eight bytes are too few for the record of 40, and the call must refuse instead of filling in
    // a part.
    size = 8;
    EXPECT_EQ(E_INVALIDARG, status->GetStatus(&s, &size, 0));
    WOXHostInfo host{};
    // The kind is filled in before the call, as the record is otherwise zero.
    host.hi_Kind = WOX_HOST_INFO_KIND;
    EXPECT_EQ(S_OK, status->SetHostInfo(&host));
    status->Release();
    stats->Release();
    reading->Release();
    sinkControl->Release();
}

// A limit of ten pieces of sound: ten pass, then the stream ends downstream (EC_COMPLETE).
TEST_F(CaptureFilters, TheFileSizeLimitEndsTheStreamAtTheLimit) {
    IBaseFilter* tee = Add("qzmultee.ax", CLSID_QZConTee, u"Statistics WAVE");
    ASSERT_NE(nullptr, tee);
    IBaseFilter* sink = NullRenderer();
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Audio"), Pin(tee, u"Input"), nullptr));
    ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, tee, sink, nullptr, TRUE));
    IWOXFileSizeLimit* limit = nullptr;
    IQZConTee* stats = nullptr;
    ASSERT_EQ(S_OK, tee->QueryInterface(IID_IWOXFileSizeLimit, reinterpret_cast<void**>(&limit)));
    // Here the counts are asked for under IID_IQZConTee; the test before this one gets the same
    // interface type under IID_IWOXCaptureStatistics.
    tee->QueryInterface(IID_IQZConTee, reinterpret_cast<void**>(&stats));
    // The limit is 38500 bytes. Ten pieces of 3840 take 38400 and fit, an eleventh would make
    // 42240. The spare 100 bytes show that a limit between two pieces counts whole pieces only.
    ASSERT_EQ(S_OK, limit->SetFileSizeLimit(10 * 3840 + 100));
    uint64_t bytes = 0;
    ASSERT_EQ(S_OK, limit->GetFileSizeLimit(&bytes));
    EXPECT_EQ(10u * 3840 + 100, bytes);
    Run();
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    // Twenty steps offer more sound than the limit lets through. The expected count is capped at
    // 10, because waiting for an eleventh sample would run into the full time limit in each
    // remaining step.
    Advance(20, 20, [&](int step) {
        uint64_t n = 0;
        stats->GetSampleCount(&n);
        return n >= static_cast<uint64_t>(std::min(step, 10));
    });
    LONG code = 0;
    // The graph is still running here: completion has to come from the tee ending the stream, not
    // from a Stop.
    EXPECT_EQ(S_OK, events->WaitForCompletion(2000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    QzTeeStatistics s{};
    stats->GetStatistics(&s);
    // The piece that would pass the limit is not counted either, so the totals are exactly ten
    // pieces.
    EXPECT_EQ(10u, s.qts_Samples);
    EXPECT_EQ(10u * 3840, s.qts_Bytes);
    events->Release();
    limit->Release();
    stats->Release();
}

TEST_F(CaptureFilters, TheFrameGrabberHandsOneSampleToTheSnapshot) {
    IBaseFilter* grab = Add("FrameGrab.ax", CLSID_FrameGrabFilter, u"FrameGrab Filter");
    ASSERT_NE(nullptr, grab);
    IQZGrabberCallbackControl* grabber = nullptr;
    ASSERT_EQ(S_OK, grab->QueryInterface(IID_IQZGrabberCallbackControl, reinterpret_cast<void**>(&grabber)));
    GrabbingSnapshot snap;
    // Before the input is connected there is no picture format to hand to the snapshot, so the
    // call is refused.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, grabber->SetSnapshotCallback(&snap));
    // Sound is no picture.
    IBaseFilter* sink = NullRenderer();
    // The refusal must leave the input pin free, since the same pin is connected to the preview
    // next.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(Pin(cam, u"Audio"), Pin(grab, u"Input"), nullptr)));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Preview"), Pin(grab, u"Input"), nullptr));
    ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, grab, sink, nullptr, TRUE));
    Run();
    // The condition is true at once, so these three steps move the clock by 120 ms without waiting
    // for any delivery.
    Advance(3, 40, [](int) { return true; });
    EXPECT_EQ(0, snap.grabbed.load()) << "nothing before a callback is set";
    // The format is handed over within this call, which is why subtype and width can be checked on
    // the next lines without advancing the clock.
    ASSERT_EQ(S_OK, grabber->SetSnapshotCallback(&snap));
    EXPECT_EQ(MEDIASUBTYPE_YUY2, snap.subtype);
    EXPECT_EQ(720, snap.width);
    // All six steps are taken even if the first one brings the sample, so further frames come due
    // and a repeated grab would show in the count.
    Advance(6, 40, [&](int) { return snap.grabbed.load() > 0; });
    EXPECT_EQ(1, snap.grabbed.load()) << "one sample only";
    // YUY2 takes two bytes per pixel: 720 * 576 * 2 = 829440.
    EXPECT_EQ(720 * 576 * 2, snap.size.load());
    EXPECT_EQ(1u, snap.refs.load()) << "let go after the sample";
    // Dropped before a sample arrived: nothing more.
    ASSERT_EQ(S_OK, grabber->SetSnapshotCallback(&snap));
    // Set and withdrawn with no clock step between, so no new frame comes due in the meantime.
    // Both the grab count and the reference count must stay at 1.
    ASSERT_EQ(S_OK, grabber->SetSnapshotCallback(nullptr));
    Advance(3, 40, [](int) { return true; });
    EXPECT_EQ(1, snap.grabbed.load());
    EXPECT_EQ(1u, snap.refs.load());
    grabber->Release();
}

// Video and sound of the camera into the writer: consecutive frame numbers of the frames' start
// times, each picture its header and pixels, sound at the positions of its start times.
TEST_F(CaptureFilters, TheRecordWriterHandsFramesAndSoundToTheExporter) {
    IBaseFilter* writer = Add("DSCapture.ax", CLSID_DSCaptureFilter, u"DSCapture");
    ASSERT_NE(nullptr, writer);
    IWOXInviteVideoExport* control0 = nullptr;
    // This interface is the handle that the DSCapture functions below take to reach the writer.
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IWOXInviteVideoExport, reinterpret_cast<void**>(&control0)));
    RecordingExporter exporter;
    ASSERT_EQ(S_OK, DSCaptureSetExporter(control0, &exporter));
    // One reference is the test's own, the other is the writer's.
    EXPECT_EQ(2u, exporter.refs.load());
    // Only YV12 accepted: the camera's YUY2 does not connect; with YUY2 added it does.
    ASSERT_EQ(S_OK, DSCaptureAddAcceptedSubtype(control0, MEDIASUBTYPE_YV12));
    CMediaType yuy2;
    {
        IEnumMediaTypes* e = nullptr;
        // Takes the first type the capture pin offers. The assignment to CMediaType copies the
        // format block as well, so the enumerated type can be deleted right after it.
        Pin(cam, u"Capture")->EnumMediaTypes(&e);
        AM_MEDIA_TYPE* t = nullptr;
        e->Next(1, &t, nullptr);
        yuy2 = *t;
        DeleteMediaType(t);
        e->Release();
    }
    // The type is given explicitly, so the pins cannot agree on another one and the refusal is
    // about YUY2 itself.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(Pin(cam, u"Capture"), Pin(writer, DSCAPTURE_VIDEO_PIN), &yuy2)));
    ASSERT_EQ(S_OK, DSCaptureAddAcceptedSubtype(control0, MEDIASUBTYPE_YUY2));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Capture"), Pin(writer, DSCAPTURE_VIDEO_PIN), &yuy2));
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Audio"), Pin(writer, DSCAPTURE_AUDIO_PIN), nullptr));
    Run();
    // The exporter cannot be changed while the graph runs; the refused call must leave the present
    // one in use for the recording that follows.
    EXPECT_EQ(VFW_E_NOT_STOPPED, DSCaptureSetExporter(control0, nullptr));
    // Step n waits for n + 1 frames, so 26 steps of 40 ms bring up to 26 pictures. Only the
    // pictures are waited for, which is why the sound is checked below against a looser 40 pieces,
    // although 1040 ms hold 52.
    Advance(26, 40, [&](int step) {
        std::lock_guard<std::mutex> l(exporter.lock);
        return exporter.frames.size() > static_cast<size_t>(step);
    });
    control->Stop();
    DSCapturePosition position{};
    // The caller must state the size of the record before the call; a zero size is refused.
    EXPECT_EQ(E_INVALIDARG, DSCaptureReportPosition(control0, &position)) << "size not set";
    position.dcp_Size = sizeof position;
    ASSERT_EQ(S_OK, DSCaptureReportPosition(control0, &position));
    {
        // The exporter's lock is let go before the writer is called: it calls the exporter
        // under its own lock.
        std::lock_guard<std::mutex> l(exporter.lock);
        ASSERT_GE(exporter.frames.size(), 25u);
        for (size_t i = 0; i < exporter.frames.size(); ++i) {
            EXPECT_EQ(EXPORT_VIDEO_FORMAT, exporter.units[i]);
            // Frames are numbered from 0 without gap or repeat, so the number equals the index.
            // The next check compares it with the number read from the picture itself, which would
            // reveal a right number on a wrong picture.
            EXPECT_EQ(i, exporter.frames[i]);
            EXPECT_EQ(static_cast<long long>(i), exporter.numbers[i]) << "the picture of that frame";
            EXPECT_EQ(720u * 576 * 2, exporter.headers[i].biSizeImage);
            EXPECT_EQ(40u, exporter.headers[i].biSize);
        }
        EXPECT_EQ(exporter.frames.size(), position.dcp_VideoFrames);
        // With 26 frames written the last number is 25: the count and the last number differ by
        // one.
        EXPECT_EQ(exporter.frames.back(), position.dcp_LastFrameNumber);
        ASSERT_GE(exporter.positions.size(), 40u);
        uint64_t total = 0;
        for (size_t i = 0; i < exporter.positions.size(); ++i) {
            EXPECT_EQ(EXPORT_AUDIO_FORMAT, exporter.audioFormats[i]);
            // Positions count sample frames, not bytes: the third piece, index 2, starts at 1920.
            EXPECT_EQ(i * 960, exporter.positions[i]) << "20 ms pieces at 48000";
            EXPECT_EQ(960u, exporter.lengths[i]);
            total += exporter.lengths[i];
        }
        EXPECT_EQ(total, position.dcp_AudioFrames);
        EXPECT_EQ(0u, position.dcp_Failures);
    }
    // The exporter is a local of this test and the writer lives until TearDown, so the writer has
    // to let go of it here.
    ASSERT_EQ(S_OK, DSCaptureSetExporter(control0, nullptr));
    EXPECT_EQ(1u, exporter.refs.load());
    // An object that is no exporter is refused.
    CountingCallback notAnExporter;
    // The writer asks the object for the exporter interface instead of trusting the pointer, and
    // passes on the refusal.
    EXPECT_EQ(E_NOINTERFACE, DSCaptureSetExporter(control0, &notAnExporter));
    control0->Release();
}

// The camera taken away while recording: the graph hears EC_DEVICE_LOST, the frames written stay
// written, and the writer still reports them.
TEST_F(CaptureFilters, ALostDeviceLeavesTheWrittenFramesWithTheExporter) {
    IBaseFilter* writer = Add("DSCapture.ax", CLSID_DSCaptureFilter, u"DSCapture");
    ASSERT_NE(nullptr, writer);
    IWOXInviteVideoExport* invite = nullptr;
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IWOXInviteVideoExport, reinterpret_cast<void**>(&invite)));
    RecordingExporter exporter;
    ASSERT_EQ(S_OK, DSCaptureSetExporter(invite, &exporter));
    // No accepted subtype was added in this test, and the camera's own type is expected to
    // connect. Only the video pin is joined; the sound input stays open.
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(cam, u"Capture"), Pin(writer, DSCAPTURE_VIDEO_PIN), nullptr));
    Run();
    // Step n waits for n + 1 frames, so five frames are with the exporter before the camera goes
    // away.
    Advance(5, 40, [&](int step) {
        std::lock_guard<std::mutex> l(exporter.lock);
        return exporter.frames.size() > static_cast<size_t>(step);
    });
    // The switch belongs to the test camera as a whole, not to this graph, so it must be turned
    // back before the next test.
    dshow::testpattern::SetUnplugged(true);
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    bool lost = false;
    // The loss is noticed only as the clock moves on, so each round advances it by 40 ms and then
    // reads the waiting events, with up to 10 ms for each. Other events are passed over, and 300
    // rounds bound the wait.
    for (int i = 0; i < 300 && !lost; ++i) {
        win32::AdvanceTickCount(40);
        while (!lost && events->GetEvent(&code, &p1, &p2, 10) == S_OK) {
            lost = code == EC_DEVICE_LOST;
            // Event parameters may own memory or references, so they are freed for the awaited
            // event too, before the loop ends.
            events->FreeEventParams(code, p1, p2);
        }
    }
    EXPECT_TRUE(lost);
    control->Stop();
    // Plugged in again before the next ASSERT, which could leave the test early.
    dshow::testpattern::SetUnplugged(false);
    DSCapturePosition position{};
    position.dcp_Size = sizeof position;
    ASSERT_EQ(S_OK, DSCaptureReportPosition(invite, &position));
    {
        std::lock_guard<std::mutex> l(exporter.lock);
        EXPECT_GE(exporter.frames.size(), 5u);
        // The writer's own count must match what the exporter received, and the lost camera must
        // not count as a failed write.
        EXPECT_EQ(exporter.frames.size(), position.dcp_VideoFrames);
        EXPECT_EQ(0u, position.dcp_Failures);
    }
    events->Release();
    // Detached while the local exporter still exists, as the writer is released only in TearDown.
    DSCaptureSetExporter(invite, nullptr);
    invite->Release();
}

} // namespace
