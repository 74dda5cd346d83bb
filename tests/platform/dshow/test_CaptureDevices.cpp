// The capture devices of the filter graph: the system device enumerator and its monikers, the
// device-class keys, the test-pattern camera's pins, types, pictures, sound and clock, its loss,
// and the V4L2 node listing.
#include "TestSupport.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "win32/registry.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

// Keeps every sample it is given: the bytes and the times.
class KeepPin final : public CRenderedInputPin {
public:
    KeepPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("KeepPin", filter, lock, hr, u"In") {}
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        REFERENCE_TIME a = 0, b = 0;
        sample->GetTime(&a, &b);
        std::lock_guard<std::mutex> l(lock);
        samples.emplace_back(p, p + sample->GetActualDataLength());
        starts.push_back(a);
        return S_OK;
    }
    std::mutex lock;
    std::vector<std::vector<BYTE>> samples;
    std::vector<REFERENCE_TIME> starts;
};

DEFINE_GUID(CLSID_KeepSink, 0x11112222, 0x3333, 0x4444, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88);

class KeepSink final : public CBaseFilter {
public:
    KeepSink() : CBaseFilter("KeepSink", nullptr, &m_lockOwn, CLSID_KeepSink), pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    KeepPin pin;
};

std::string GuidToText(const GUID& g) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(g.Data1));
    return text;
}

class CaptureDevices : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
        dshow::testpattern::SetAudioClockRate(1.0);
    }
    void TearDown() override {
        win32::SetManualTickCount(false);
        dshow::testpattern::SetUnplugged(false);
        dshow::testpattern::SetAudioClockRate(1.0);
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // The first moniker of the category, or null.
    static IMoniker* FirstMoniker(REFCLSID category) {
        ICreateDevEnum* devEnum = nullptr;
        if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                    reinterpret_cast<void**>(&devEnum))))
            return nullptr;
        IEnumMoniker* list = nullptr;
        IMoniker* m = nullptr;
        if (devEnum->CreateClassEnumerator(category, &list, 0) == S_OK) {
            if (list->Next(1, &m, nullptr) != S_OK)
                m = nullptr;
            list->Release();
        }
        devEnum->Release();
        return m;
    }
    static std::string Name(IMoniker* m) {
        IPropertyBag* bag = nullptr;
        EXPECT_EQ(S_OK, m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)));
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(S_OK, bag->Read(u"FriendlyName", &v, nullptr));
        std::string out;
        for (const char16_t* p = v.bstrVal; p && *p; ++p)
            out += static_cast<char>(*p);
        VariantClear(&v);
        bag->Release();
        return out;
    }
};

TEST_F(CaptureDevices, EnumeratorListsTheTestCameraWithNameDisplayNameAndRegistryFacts) {
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ("Movanto Test Pattern Camera", Name(m));
    LPOLESTR display = nullptr;
    ASSERT_EQ(S_OK, m->GetDisplayName(nullptr, nullptr, &display));
    std::string d;
    for (const char16_t* p = display; *p; ++p)
        d += static_cast<char>(*p);
    CoTaskMemFree(display);
    EXPECT_EQ(
        "@device:pnp:\\\\?\\root#movanto_testcapture#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global", d);
    // A second enumeration names the same device; another category does not.
    IMoniker* again = FirstMoniker(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(S_OK, m->IsEqual(again));
    EXPECT_EQ(E_INVALIDARG, m->IsEqual(nullptr));
    again->Release();
    // The device-class key its identification reads.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(
                  HKEY_LOCAL_MACHINE,
                  "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{65E8773D-8F56-11D0-A3B9-00A0C9223196}"
                  "\\##?#root#movanto_testcapture#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}",
                  0, KEY_READ, &key));
    char value[261] = {};
    DWORD size = 260;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "DeviceInstance", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(value), &size));
    EXPECT_STREQ("ROOT\\MOVANTO_TESTCAPTURE\\0000", value);
    RegCloseKey(key);
    m->Release();
}

TEST_F(CaptureDevices, WithoutTheSwitchOrWhenUnpluggedTheCameraIsNotListed) {
    unsetenv("MOVANTO_TEST_CAPTURE");
    for (const auto& d : dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory))
        EXPECT_NE(dshow::CaptureDeviceKind::TestPattern, d.kind);
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    dshow::testpattern::SetUnplugged(true);
    for (const auto& d : dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory))
        EXPECT_NE(dshow::CaptureDeviceKind::TestPattern, d.kind);
    EXPECT_TRUE(dshow::ListCaptureDevices(GUID_NULL).empty());
}

TEST_F(CaptureDevices, NodeListingOfAFolderWithoutNodesIsEmpty) {
    testsupport::ScopedTempDir temp;
    const std::string dir = temp.str();
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes(dir.c_str(), dir.c_str()).empty());
    // Files named like nodes that answer no capability query are no devices.
    for (const char* name : {"video0", "video12", "videoX"}) {
        std::FILE* f = std::fopen(temp.file(name).c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("not a node", f);
        std::fclose(f);
    }
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes(dir.c_str(), dir.c_str()).empty());
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes("/nonexistent-folder", "/nonexistent-folder").empty());
}

// The instance paths read from a sysfs tree laid out as the kernel's: a USB camera's interface,
// a PCI capture card, a platform driver's device, and a link to nowhere.
TEST(CaptureDeviceFacts, InstancePathsComeFromTheSysfsTree) {
    namespace fs = std::filesystem;
    testsupport::ScopedTempDir sys;
    auto write = [](const fs::path& p, const char* text) {
        fs::create_directories(p.parent_path());
        std::FILE* f = std::fopen(p.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs(text, f);
        std::fclose(f);
    };
    const fs::path usb = sys.path() / "devices/pci0000:00/0000:00:14.0/usb1/1-1";
    write(usb / "idVendor", "046d\n");
    write(usb / "idProduct", "0825\n");
    write(usb / "serial", "A1B2C3\n");
    fs::create_directories(usb / "1-1:1.0");
    const fs::path pci = sys.path() / "devices/pci0000:00/0000:00:02.0";
    write(pci / "vendor", "0x8086\n");
    write(pci / "device", "0x1234\n");
    write(pci / "class", "0x040000\n");
    const fs::path platform = sys.path() / "devices/platform/vivid.0";
    fs::create_directories(platform);
    fs::create_directories(sys.path() / "bus/platform/drivers/vivid");
    fs::create_symlink(sys.path() / "bus/platform/drivers/vivid", platform / "driver");
    const fs::path nodes = sys.path() / "class/video4linux";
    fs::create_directories(nodes / "video0");
    fs::create_directories(nodes / "video1");
    fs::create_directories(nodes / "video2");
    fs::create_directories(nodes / "video3");
    fs::create_symlink(usb / "1-1:1.0", nodes / "video0/device");
    fs::create_symlink(pci, nodes / "video1/device");
    fs::create_symlink(platform, nodes / "video2/device");
    fs::create_symlink(sys.path() / "devices/gone", nodes / "video3/device");
    struct Case {
        const char* node;
        const char* instance;
    } cases[] = {{"video0", "USB\\VID_046D&PID_0825\\A1B2C3"},
                 {"video1", "PCI\\VEN_8086&DEV_1234\\0000:00:02.0"},
                 {"video2", "ROOT\\VIVID\\vivid.0"},
                 {"video3", ""},
                 {"video9", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.instance, dshow::DeviceInstanceFromSysfs((nodes / c.node / "device").string())) << c.node;
}

TEST_F(CaptureDevices, CameraPinsAnswerTheirCategoriesAndOfferEightPictureTypes) {
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(nullptr, m);
    IBaseFilter* f = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f)));
    m->Release();
    struct Case {
        const char16_t* name;
        const GUID* category;
        int types;
    } cases[] = {{u"Capture", &PIN_CATEGORY_CAPTURE, 8},
                 {u"Preview", &PIN_CATEGORY_PREVIEW, 8},
                 {u"Audio", &PIN_CATEGORY_CAPTURE, 1}};
    for (const Case& c : cases) {
        IPin* pin = nullptr;
        ASSERT_EQ(S_OK, f->FindPin(c.name, &pin));
        GUID category = GUID_NULL;
        EXPECT_EQ(S_OK, dshow::GetPinCategory(pin, &category));
        EXPECT_EQ(*c.category, category);
        IEnumMediaTypes* types = nullptr;
        ASSERT_EQ(S_OK, pin->EnumMediaTypes(&types));
        AM_MEDIA_TYPE* mt = nullptr;
        int n = 0;
        while (types->Next(1, &mt, nullptr) == S_OK) {
            ++n;
            DeleteMediaType(mt);
        }
        types->Release();
        EXPECT_EQ(c.types, n);
        pin->Release();
    }
    IPin* audio = nullptr;
    EXPECT_EQ(0, dshow::FindAudioPin(f, &audio));
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ(1, dshow::PinOffersSubtype(audio, MEDIASUBTYPE_PCM));
    audio->Release();
    IPin* yv12 = nullptr;
    f->FindPin(u"Capture", &yv12);
    EXPECT_EQ(1, dshow::PinOffersSubtype(yv12, MEDIASUBTYPE_I420));
    EXPECT_EQ(E_FAIL, dshow::PinOffersDV(yv12));
    yv12->Release();
    f->Release();
}

TEST(CaptureTestPattern, SquareFramesAreTheFirstOfEachSecond) {
    struct Case {
        long long frame;
        int num, den;
        bool square;
    } cases[] = {{0, 25, 1, true},         {1, 25, 1, false},       {24, 25, 1, false},
                 {25, 25, 1, true},        {50, 25, 1, true},       {29, 30000, 1001, false},
                 {30, 30000, 1001, true},  {60, 30000, 1001, true}, {899, 30000, 1001, false},
                 {900, 30000, 1001, true}, {-1, 25, 1, false},      {5, 0, 1, false}};
    // 900 = ceil(30 * 30000 / 1001): the first frame of second 30 at 29.97.
    for (const Case& c : cases)
        EXPECT_EQ(c.square, dshow::testpattern::FrameShowsSquare(c.frame, c.num, c.den))
            << c.frame << " " << c.num;
}

// Frames and sound of one second of the manual clock, the sound clock 0.5 % fast.
TEST_F(CaptureDevices, ARunDeliversNumberedFramesSquaresAndBeepsOnTheGraphClock) {
    win32::SetManualTickCount(true, 1000);
    dshow::testpattern::SetAudioClockRate(1.005);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    IBaseFilter* cam = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
    m->Release();
    auto* video = new KeepSink;
    auto* sound = new KeepSink;
    IBaseFilter* videoSink = nullptr;
    IBaseFilter* soundSink = nullptr;
    GetInterface(static_cast<IBaseFilter*>(video), reinterpret_cast<void**>(&videoSink));
    GetInterface(static_cast<IBaseFilter*>(sound), reinterpret_cast<void**>(&soundSink));
    ASSERT_EQ(S_OK, graph->AddFilter(cam, u"Camera"));
    ASSERT_EQ(S_OK, graph->AddFilter(videoSink, u"Video"));
    ASSERT_EQ(S_OK, graph->AddFilter(soundSink, u"Sound"));
    IPin* capture = nullptr;
    IPin* audio = nullptr;
    cam->FindPin(u"Capture", &capture);
    cam->FindPin(u"Audio", &audio);
    // The first type: YUY2 720 x 576 at 25.
    ASSERT_EQ(S_OK, graph->ConnectDirect(capture, &video->pin, nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(audio, &sound->pin, nullptr));
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(S_OK, control->Run());
    for (int ms = 0; ms < 1040; ms += 20) {
        win32::AdvanceTickCount(20);
        // The device thread catches up with each step.
        for (int wait = 0; wait < 2000; ++wait) {
            std::lock_guard<std::mutex> l(sound->pin.lock);
            if (static_cast<int>(sound->pin.samples.size()) >= (ms + 20) / 20)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    control->Stop();
    std::lock_guard<std::mutex> lv(video->pin.lock);
    std::lock_guard<std::mutex> la(sound->pin.lock);
    ASSERT_GE(video->pin.samples.size(), 26u);
    for (size_t n = 0; n < 26; ++n) {
        const std::vector<BYTE>& f = video->pin.samples[n];
        ASSERT_EQ(720u * 576 * 2, f.size());
        EXPECT_EQ(static_cast<REFERENCE_TIME>(n) * 400000, video->pin.starts[n]);
        // Bars on row 8, one per 30 pixels, the lowest bit last; luma at the bar's middle.
        long long number = 0;
        for (int bar = 0; bar < 24; ++bar)
            number = number * 2 + (f[(8 * 720 + bar * 30 + 15) * 2] > 128 ? 1 : 0);
        EXPECT_EQ(static_cast<long long>(n), number);
        const bool square = f[(288 * 720 + 360) * 2] > 200;
        EXPECT_EQ(n == 0 || n == 25, square) << n;
    }
    // 20 ms pieces: 52 of them hold floor(k * 0.02 * 48000 * 1.005) samples in all.
    long long total = 0;
    for (const auto& s : sound->pin.samples)
        total += static_cast<long long>(s.size() / 4);
    const size_t pieces = sound->pin.samples.size();
    EXPECT_EQ(static_cast<long long>(std::floor(pieces * 0.02 * 48000 * 1.005)), total);
    EXPECT_EQ(static_cast<REFERENCE_TIME>(200000), sound->pin.starts.at(1));
    // The beep: sound over the first 40 ms of each graph second, silence after.
    std::vector<int16_t> left;
    for (const auto& s : sound->pin.samples)
        for (size_t i = 0; i + 3 < s.size(); i += 4)
            left.push_back(static_cast<int16_t>(s[i] | (s[i + 1] << 8)));
    auto peak = [&](double from, double to) {
        int p = 0;
        for (size_t i = static_cast<size_t>(from * 48000 * 1.005);
             i < static_cast<size_t>(to * 48000 * 1.005) && i < left.size(); ++i)
            p = std::max(p, std::abs(static_cast<int>(left[i])));
        return p;
    };
    EXPECT_GT(peak(0.0, 0.039), 16000);
    EXPECT_EQ(0, peak(0.041, 0.99));
    EXPECT_GT(peak(1.0, 1.039), 16000);
    control->Release();
    capture->Release();
    audio->Release();
    graph->Release();
    cam->Release();
    videoSink->Release();
    soundSink->Release();
}

// Each of the eight picture types carries the same pattern in its own layout: bars of frame 3 on
// the top rows (RGB24 is stored bottom-up), the square on frame 0 only, grey elsewhere.
TEST_F(CaptureDevices, EveryPictureTypeCarriesThePatternInItsLayout) {
    win32::SetManualTickCount(true, 1000);
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(nullptr, m);
    IBaseFilter* cam = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
    m->Release();
    IPin* capture = nullptr;
    cam->FindPin(u"Capture", &capture);
    std::vector<AM_MEDIA_TYPE*> types;
    IEnumMediaTypes* e = nullptr;
    capture->EnumMediaTypes(&e);
    AM_MEDIA_TYPE* t = nullptr;
    while (e->Next(1, &t, nullptr) == S_OK)
        types.push_back(t);
    e->Release();
    ASSERT_EQ(8u, types.size());
    for (AM_MEDIA_TYPE* type : types) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
        const int w = vih->bmiHeader.biWidth, h = vih->bmiHeader.biHeight;
        const REFERENCE_TIME perFrame = vih->AvgTimePerFrame;
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        auto* sink = new KeepSink;
        IBaseFilter* sinkFilter = nullptr;
        GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
        graph->AddFilter(cam, u"Camera");
        graph->AddFilter(sinkFilter, u"Keep");
        ASSERT_EQ(S_OK, graph->ConnectDirect(capture, &sink->pin, type));
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ASSERT_EQ(S_OK, control->Run());
        // Frame 0 is due at once; each step of a frame's length (rounded up) brings the next.
        for (int step = 0; step < 4; ++step) {
            for (int wait = 0; wait < 2000; ++wait) {
                std::lock_guard<std::mutex> l(sink->pin.lock);
                if (sink->pin.samples.size() > static_cast<size_t>(step))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            win32::AdvanceTickCount(static_cast<ULONGLONG>((perFrame + 9999) / 10000));
        }
        control->Stop();
        control->Release();
        {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            ASSERT_GE(sink->pin.samples.size(), 4u);
            const bool rgb = type->subtype == MEDIASUBTYPE_RGB24;
            const int stride = rgb ? (w * 3 + 3) & ~3 : type->subtype == MEDIASUBTYPE_YUY2 ? w * 2 : w;
            const int step = rgb ? 3 : type->subtype == MEDIASUBTYPE_YUY2 ? 2 : 1;
            // The luma (or blue) byte of the upright picture's pixel.
            auto at = [&](const std::vector<BYTE>& f, int x, int y) {
                const int row = rgb ? h - 1 - y : y;
                return f.at(static_cast<size_t>(row) * stride + x * step);
            };
            const std::vector<BYTE>& third = sink->pin.samples[3];
            EXPECT_EQ(static_cast<size_t>(vih->bmiHeader.biSizeImage), third.size());
            long long number = 0;
            for (int bar = 0; bar < 24; ++bar)
                number = number * 2 + (at(third, bar * 30 + 15, 4) > 128 ? 1 : 0);
            EXPECT_EQ(3, number) << GuidToText(type->subtype) << " " << h;
            EXPECT_GT(at(sink->pin.samples[0], w / 2, h / 2), 200) << "square on frame 0";
            EXPECT_LT(at(third, w / 2, h / 2), 140) << "no square on frame 3";
            EXPECT_GT(at(third, w / 2, h / 2), 110) << "grey";
        }
        graph->RemoveFilter(cam);
        graph->Release();
        sinkFilter->Release();
    }
    for (AM_MEDIA_TYPE* type : types)
        DeleteMediaType(type);
    capture->Release();
    cam->Release();
}

TEST_F(CaptureDevices, AnUnpluggedCameraReportsDeviceLostWithItsFilter) {
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    IBaseFilter* cam = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
    IBaseFilter* nullRenderer = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&nullRenderer)));
    IBaseFilter* tee = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&tee)));
    graph->AddFilter(cam, u"Camera");
    graph->AddFilter(tee, u"Smart Tee");
    graph->AddFilter(nullRenderer, u"Null Renderer");
    ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, cam, tee, nullptr, TRUE));
    ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, tee, nullRenderer, nullptr, TRUE));
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
    ASSERT_EQ(S_OK, control->Run());
    dshow::testpattern::SetUnplugged(true);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 1;
    bool lost = false;
    for (int i = 0; i < 200 && !lost; ++i)
        while (!lost && events->GetEvent(&code, &p1, &p2, 10) == S_OK) {
            lost = code == EC_DEVICE_LOST;
            if (lost) {
                EXPECT_EQ(reinterpret_cast<LONG_PTR>(cam), p1);
                EXPECT_EQ(0, p2);
            }
            events->FreeEventParams(code, p1, p2);
        }
    EXPECT_TRUE(lost);
    // A gone device does not bind again.
    IBaseFilter* again = nullptr;
    EXPECT_TRUE(FAILED(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&again))));
    control->Stop();
    events->Release();
    control->Release();
    graph->Release();
    tee->Release();
    nullRenderer->Release();
    cam->Release();
    m->Release();
}

} // namespace
