// The capture devices of the filter graph: the system device enumerator and its monikers, the
// device-class keys, the test-pattern camera's pins, types, pictures, sound and clock, its loss,
// and the V4L2 node listing.
#include "KeepSink.h"
#include "TestSupport.h"
#include "audio/testing.h"
#include "dshow/AvFilters.h"
#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "olectl.h"
#include "strmif.h"
#include "uuids.h"
#include "win32/commctrl.h"
#include "win32/messagebox.h"
#include "win32/registry.h"
#include "win32/user.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {

// Waits until the device thread has done what `done` asks, for at most `ms` of wall time (a loaded
// machine may keep that thread off the processor a long while).
template <typename Done> bool WaitFor(Done&& done, int ms = 20000) {
    // The deadline runs on the steady clock and not on the win32 tick count, which many callers
    // hold still by hand; a deadline on that clock would never come while they wait for the device
    // thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so it gets at least one try even when `ms` is
    // 0. `done` is called on the test's thread and usually takes a sink's mutex itself, so a
    // caller must not hold that mutex while it waits here.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Gives the first 32 bits of the GUID as eight hex digits, enough to tell the picture subtypes
// apart in a failure message. YUY2, whose Data1 is its four characters with the lowest byte first,
// comes out as 32595559. Nine bytes with the terminator fit the buffer of 16.
std::string GuidToText(const GUID& g) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(g.Data1));
    return text;
}

// Puts the process-wide state these tests share into a known condition before and after each one:
// the environment switch that lists the test camera, the unplugged flag, the rate of the sound
// clock and the manual tick count. GoogleTest runs TearDown after a fatal failure too, so a test
// that stops halfway does not pass its settings on to the next.
class CaptureDevices : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        // SUCCEEDED and not a comparison with S_OK, because COM answers S_FALSE on a thread that
        // is already initialised, as it may be from the second test of a process on.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
        dshow::testpattern::SetAudioClockRate(1.0);
    }
    void TearDown() override {
        // Tests that drive the clock by hand leave it manual when they end. This is where it goes
        // back to real time, which tests that wait for real progress depend on.
        win32::SetManualTickCount(false);
        dshow::testpattern::SetUnplugged(false);
        dshow::testpattern::SetAudioClockRate(1.0);
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // The first moniker of the category, or null.
    static IMoniker* FirstMoniker(REFCLSID category) {
        // The moniker returned carries a reference that the caller releases. The enumerator and
        // the list are released here, so the moniker has to stand without them.
        ICreateDevEnum* devEnum = nullptr;
        if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                    reinterpret_cast<void**>(&devEnum))))
            return nullptr;
        IEnumMoniker* list = nullptr;
        IMoniker* m = nullptr;
        // Compared with S_OK, since a category without devices is answered with S_FALSE and a null
        // list. SUCCEEDED would let that through and the next line would call Next on null.
        if (devEnum->CreateClassEnumerator(category, &list, 0) == S_OK) {
            // Next reports S_FALSE when it could not fill the one place asked for, so anything but
            // S_OK counts as no device.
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
        // VariantInit leaves the type empty, which asks the property bag for the value in its own
        // type. The text is copied out before VariantClear frees the string.
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(S_OK, bag->Read(u"FriendlyName", &v, nullptr));
        std::string out;
        // Narrows one UTF-16 unit to one char, which keeps the text intact for ASCII names alone.
        // The test devices' names are ASCII; a real camera's name with other letters would come
        // out changed.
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
    // GetDisplayName allocates the string with the COM task allocator, so it is copied into a
    // std::string and given back with CoTaskMemFree before the comparison.
    ASSERT_EQ(S_OK, m->GetDisplayName(nullptr, nullptr, &display));
    std::string d;
    for (const char16_t* p = display; *p; ++p)
        d += static_cast<char>(*p);
    CoTaskMemFree(display);
    // The display name is a fixed prefix, the device's interface path in lower case, and a closing
    // "\global". The path between them holds the instance with '#' for its separators and then the
    // category's GUID; the registry lookups further down use the same instance in other spellings.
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
    // The key's last part is the interface path again, without "\global" and with the leading
    // "\\?\" written as "##?#", since a backslash would split the key. A change to the device path
    // has to be made in both spellings or this lookup fails.
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(
                  HKEY_LOCAL_MACHINE,
                  "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{65E8773D-8F56-11D0-A3B9-00A0C9223196}"
                  "\\##?#root#movanto_testcapture#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}",
                  0, KEY_READ, &key));
    // The query is told 260 bytes while the zeroed buffer has 261, so the text ends with a null
    // even if the value fills the whole size and carries no terminator.
    char value[261] = {};
    DWORD size = 260;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "DeviceInstance", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(value), &size));
    // The instance is the middle of the device path, root#movanto_testcapture#0000, in upper case
    // with backslashes. The driver facts are found under this same name below the Enum key.
    EXPECT_STREQ("ROOT\\MOVANTO_TESTCAPTURE\\0000", value);
    RegCloseKey(key);
    m->Release();
}

TEST_F(CaptureDevices, WithoutTheSwitchOrWhenUnpluggedTheCameraIsNotListed) {
    // The listing reads the switch at each call, so changing the environment inside the test takes
    // effect without registering the classes again.
    unsetenv("MOVANTO_TEST_CAPTURE");
    // The loop looks for the test pattern kind and does not ask for an empty list, because the
    // machine running the test may have capture nodes of its own that are listed as well.
    for (const auto& d : dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory))
        EXPECT_NE(dshow::CaptureDeviceKind::TestPattern, d.kind);
    // The switch goes back on before the unplugging, so that the flag alone accounts for the
    // camera's absence in the second loop.
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    dshow::testpattern::SetUnplugged(true);
    for (const auto& d : dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory))
        EXPECT_NE(dshow::CaptureDeviceKind::TestPattern, d.kind);
    // GUID_NULL is no device category; the answer is an empty list, even with the switch on.
    EXPECT_TRUE(dshow::ListCaptureDevices(GUID_NULL).empty());
}

TEST_F(CaptureDevices, NodeListingOfAFolderWithoutNodesIsEmpty) {
    testsupport::ScopedTempDir temp;
    const std::string dir = temp.str();
    // The first argument is the folder of the nodes and the second the sysfs class folder, as /dev
    // and /sys/class/video4linux are passed elsewhere. One empty folder serves as both here.
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes(dir.c_str(), dir.c_str()).empty());
    // Files named like nodes that answer no capability query are no devices.
    for (const char* name : {"video0", "video12", "videoX"}) {
        // Ordinary files can be opened like nodes but fail the capability query, so a listing that
        // went by names alone would return video0 and video12 here.
        std::FILE* f = std::fopen(temp.file(name).c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("not a node", f);
        std::fclose(f);
    }
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes(dir.c_str(), dir.c_str()).empty());
    // A folder that does not exist is treated like an empty one, so a machine without video4linux
    // gets an empty list and no error.
    EXPECT_TRUE(dshow::ListVideo4LinuxNodes("/nonexistent-folder", "/nonexistent-folder").empty());
}

// The instance paths read from a sysfs tree laid out as the kernel's: a USB camera's interface,
// a PCI capture card, a platform driver's device, and a link to nowhere.
TEST(CaptureDeviceFacts, InstancePathsComeFromTheSysfsTree) {
    namespace fs = std::filesystem;
    testsupport::ScopedTempDir sys;
    // Creates the missing parent folders first, so the tree can be written in any order. An ASSERT
    // inside a lambda leaves just the lambda, and compiles because the lambda returns void.
    auto write = [](const fs::path& p, const char* text) {
        fs::create_directories(p.parent_path());
        std::FILE* f = std::fopen(p.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs(text, f);
        std::fclose(f);
    };
    // The ids and the serial lie in the USB device's folder 1-1, while the node's link points to
    // the interface folder 1-1:1.0 below it, so the lookup has to climb one level. The files end
    // in a newline and hold 046d in lower case; the instance expected has VID_046D and no newline.
    const fs::path usb = sys.path() / "devices/pci0000:00/0000:00:14.0/usb1/1-1";
    write(usb / "idVendor", "046d\n");
    write(usb / "idProduct", "0825\n");
    write(usb / "serial", "A1B2C3\n");
    fs::create_directories(usb / "1-1:1.0");
    // The PCI ids are written with a 0x prefix, which the instance drops: 0x8086 becomes VEN_8086.
    // The last part of the instance is the name of the slot's folder, and the class file has no
    // place in it.
    const fs::path pci = sys.path() / "devices/pci0000:00/0000:00:02.0";
    write(pci / "vendor", "0x8086\n");
    write(pci / "device", "0x1234\n");
    write(pci / "class", "0x040000\n");
    // A platform device has no id files. The instance expected is ROOT, then VIVID, which matches
    // the name of the folder the driver link leads to put in upper case, then the device folder's
    // own name as it stands.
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
    // A symlink can be made to a target that does not exist. video3 thus has a device link leading
    // nowhere, while video9, in the table below, has no folder at all; both give an empty
    // instance.
    fs::create_symlink(sys.path() / "devices/gone", nodes / "video3/device");
    struct Case {
        const char* node;
        const char* instance;
    } cases[] = {{"video0", "USB\\VID_046D&PID_0825\\A1B2C3"},
                 {"video1", "PCI\\VEN_8086&DEV_1234\\0000:00:02.0"},
                 {"video2", "ROOT\\VIVID\\vivid.0"},
                 {"video3", ""},
                 {"video9", ""}};
    // The lookup returns a std::string, so the comparison with the table's char pointer is of the
    // texts and not of addresses.
    for (const Case& c : cases)
        EXPECT_EQ(c.instance, dshow::DeviceInstanceFromSysfs((nodes / c.node / "device").string())) << c.node;
}

TEST_F(CaptureDevices, CameraPinsAnswerTheirCategoriesAndOfferEightPictureTypes) {
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    ASSERT_NE(nullptr, m);
    IBaseFilter* f = nullptr;
    // The moniker is released right after binding, so the filter must live on without it; the rest
    // of the test relies on that.
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f)));
    m->Release();
    // Eight picture types are four subtypes at each of two frame sizes, and six sound types are
    // three rates in stereo and in mono. The sound pin answers the capture category just as the
    // picture pin does, so the category alone does not tell the two apart.
    struct Case {
        const char16_t* name;
        const GUID* category;
        int types;
    } cases[] = {{u"Capture", &PIN_CATEGORY_CAPTURE, 8},
                 {u"Preview", &PIN_CATEGORY_PREVIEW, 8},
                 {u"Audio", &PIN_CATEGORY_CAPTURE, 6}};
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
        // Each media type handed out is owned by the caller, format block included, so it is
        // deleted as it is counted.
        while (types->Next(1, &mt, nullptr) == S_OK) {
            ++n;
            DeleteMediaType(mt);
        }
        types->Release();
        EXPECT_EQ(c.types, n);
        pin->Release();
    }
    IPin* audio = nullptr;
    // The helpers answer in different ways: FindAudioPin gives 0 when it has found a pin,
    // PinOffersSubtype gives 1 for yes, and PinOffersDV gives E_FAIL for a pin without DV. Mixing
    // up these conventions turns a check round.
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
    // A frame shows the square when a whole second begins at its start or since the start of the
    // frame before. At 30000/1001, frame 29 starts at 0.968 s and frame 30 at 1.001 s, so second 1
    // belongs to frame 30; frame 899 starts at 29.997 s and is still too early for second 30. A
    // negative frame and a rate of zero show none.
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
    // The clock is made manual before the graph and the camera exist, so no graph time passes
    // except through AdvanceTickCount. With the sound clock at 1.005, 20 ms hold 964.8 samples and
    // not 960, so single pieces are 964 or 965 samples long.
    win32::SetManualTickCount(true, 1000);
    dshow::testpattern::SetAudioClockRate(1.005);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    IBaseFilter* cam = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
    m->Release();
    // An object of the streaming base classes starts without references, and GetInterface takes
    // the first. The plain pointers are kept to read the pins' records and stay good until the
    // sinks' last Release at the end of the test.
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
    // 52 steps of 20 ms make 1040 ms, when frame 25 is just over: that gives frames 0 to 25 and 52
    // pieces of sound. The clock moves in small steps, each waited for, because a large jump makes
    // the camera drop the frames it has missed.
    for (int ms = 0; ms < 1040; ms += 20) {
        win32::AdvanceTickCount(20);
        // The device thread catches up with each step.
        WaitFor([&] {
            std::lock_guard<std::mutex> l(sound->pin.lock);
            return static_cast<int>(sound->pin.samples.size()) >= (ms + 20) / 20;
        });
    }
    // The graph is stopped before the records are read, so that no further samples come in while
    // they are checked.
    control->Stop();
    {
        // The sinks' locks go before the sinks do.
        std::lock_guard<std::mutex> lv(video->pin.lock);
        std::lock_guard<std::mutex> la(sound->pin.lock);
        ASSERT_GE(video->pin.samples.size(), 26u);
        for (size_t n = 0; n < 26; ++n) {
            const std::vector<BYTE>& f = video->pin.samples[n];
            ASSERT_EQ(720u * 576 * 2, f.size());
            // Times are in units of 100 ns, so a frame of 40 ms is 400000 and frame 25 starts at
            // 10000000, one second.
            EXPECT_EQ(static_cast<REFERENCE_TIME>(n) * 400000, video->pin.starts[n]);
            // Bars on row 8, one per 30 pixels, the lowest bit last; luma at the bar's middle.
            long long number = 0;
            // YUY2 has two bytes a pixel with the luma first. Bar 0 is read at pixel 15 of row 8,
            // byte (5760 + 15) * 2 = 11550. For frame 5 the bars 21 and 23 are white, worth 4 and
            // 1.
            for (int bar = 0; bar < 24; ++bar)
                number = number * 2 + (f[(8 * 720 + bar * 30 + 15) * 2] > 128 ? 1 : 0);
            EXPECT_EQ(static_cast<long long>(n), number);
            // The pixel in the middle of the picture, column 360 of row 288. The plain background
            // is a middle grey there, well under 200, and at 25 frames a second the square falls
            // on frames 0 and 25.
            const bool square = f[(288 * 720 + 360) * 2] > 200;
            EXPECT_EQ(n == 0 || n == 25, square) << n;
        }
        // 20 ms pieces: 52 of them hold floor(k * 0.02 * 48000 * 1.005) samples in all.
        long long total = 0;
        // Four bytes are one stereo sample of 16 bits.
        for (const auto& s : sound->pin.samples)
            total += static_cast<long long>(s.size() / 4);
        const size_t pieces = sound->pin.samples.size();
        // The count is rounded down over the whole run and not for each piece, so fractions are
        // not lost: 52 * 964.8 = 50169.6 gives 50169, while 52 pieces each cut to 964 would give
        // 50128.
        EXPECT_EQ(static_cast<long long>(std::floor(pieces * 0.02 * 48000 * 1.005)), total);
        // The second piece starts at 20 ms although the first held more than 20 ms of sound by the
        // nominal rate. The time stamps follow the graph's clock, and the fast sound clock shows
        // in the number of samples.
        EXPECT_EQ(static_cast<REFERENCE_TIME>(200000), sound->pin.starts.at(1));
        // The beep: sound over the first 40 ms of each graph second, silence after.
        std::vector<int16_t> left;
        // Puts the left channel together from its two bytes, the low one first. The cast to
        // int16_t turns values above 32767 back into negative ones.
        for (const auto& s : sound->pin.samples)
            for (size_t i = 0; i + 3 < s.size(); i += 4)
                left.push_back(static_cast<int16_t>(s[i] | (s[i + 1] << 8)));
        // Turns seconds into sample indexes with the sound clock's real pace, 48240 samples a
        // second; with 48000 the second beep would be looked for 240 samples too early. The bounds
        // used below stay 1 ms clear of the beep's end at 40 ms, and 1.039 s is index 50121, still
        // inside the 50169 samples.
        auto peak = [&](double from, double to) {
            int p = 0;
            // The second test on `left` bounds the loop when the run is shorter than the span
            // asked for. An empty span gives a peak of 0, so a silence check proves something only
            // as long as the total checked above holds.
            for (size_t i = static_cast<size_t>(from * 48000 * 1.005);
                 i < static_cast<size_t>(to * 48000 * 1.005) && i < left.size(); ++i)
                p = std::max(p, std::abs(static_cast<int>(left[i])));
            return p;
        };
        EXPECT_GT(peak(0.0, 0.039), 16000);
        EXPECT_EQ(0, peak(0.041, 0.99));
        EXPECT_GT(peak(1.0, 1.039), 16000);
    }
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
    // The types stay alive for the whole test, since `vih` in the loop below points into their
    // format blocks. They are deleted after the last graph has gone.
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
        // Each type gets a new graph and sink but the same camera filter. Every Run has to begin
        // again at frame 0 although the tick count just goes on, as samples[0] is expected to show
        // the square each time.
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
        // Each step of a frame's length (rounded up) ends the next frame, which comes then.
        for (int step = 0; step < 4; ++step) {
            // Rounds the frame's length up to whole milliseconds: 400000 gives 40 and 333666 gives
            // 34. Rounding down to 33 would leave the first frame unfinished, and the wait that
            // follows would last until its deadline.
            win32::AdvanceTickCount(static_cast<ULONGLONG>((perFrame + 9999) / 10000));
            WaitFor([&] {
                std::lock_guard<std::mutex> l(sink->pin.lock);
                return sink->pin.samples.size() > static_cast<size_t>(step);
            });
        }
        control->Stop();
        control->Release();
        {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            ASSERT_GE(sink->pin.samples.size(), 4u);
            const bool rgb = type->subtype == MEDIASUBTYPE_RGB24;
            // Bytes in a row: RGB24 rows are padded to a multiple of four, 720 * 3 = 2160 being
            // one already; YUY2 has two bytes a pixel; the planar types start with a luma plane of
            // one byte a pixel, which is the part read here.
            const int stride = rgb ? (w * 3 + 3) & ~3 : type->subtype == MEDIASUBTYPE_YUY2 ? w * 2 : w;
            const int step = rgb ? 3 : type->subtype == MEDIASUBTYPE_YUY2 ? 2 : 1;
            // The luma (or blue) byte of the upright picture's pixel.
            auto at = [&](const std::vector<BYTE>& f, int x, int y) {
                // RGB24 with a positive height stores the bottom row first, so row 4 of the
                // upright picture is stored row 571 when there are 576. `at` checks the bounds, so
                // a frame that is too short throws and is not read past its end.
                const int row = rgb ? h - 1 - y : y;
                return f.at(static_cast<size_t>(row) * stride + x * step);
            };
            // Frame 3, the fourth sample kept. It is the first frame number with two white bars,
            // which shows the order of the bits as well as their place.
            const std::vector<BYTE>& third = sink->pin.samples[3];
            EXPECT_EQ(static_cast<size_t>(vih->bmiHeader.biSizeImage), third.size());
            long long number = 0;
            // Black and white have the same value in each colour channel, so the test against 128
            // works on the blue byte of RGB24 just as on a luma byte.
            for (int bar = 0; bar < 24; ++bar)
                number = number * 2 + (at(third, bar * 30 + 15, 4) > 128 ? 1 : 0);
            EXPECT_EQ(3, number) << GuidToText(type->subtype) << " " << h;
            EXPECT_GT(at(sink->pin.samples[0], w / 2, h / 2), 200) << "square on frame 0";
            // The two bounds, 110 and 140, leave room for the grey to differ a little between a
            // luma byte and a blue byte, while still keeping it apart from the square and from
            // black.
            EXPECT_LT(at(third, w / 2, h / 2), 140) << "no square on frame 3";
            EXPECT_GT(at(third, w / 2, h / 2), 110) << "grey";
        }
        // The camera leaves the graph before the graph goes, so that its pin is free to connect in
        // the next round.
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
    // The second parameter starts at 1 so that the check for 0 below proves that the event wrote
    // it. For EC_DEVICE_LOST a 0 means the device was removed and a 1 that it is there again.
    LONG_PTR p1 = 0, p2 = 1;
    bool lost = false;
    // Up to 200 rounds, each waiting 10 ms for an event, give the device thread about two seconds.
    // Other events that come first are taken out and freed in the inner loop.
    for (int i = 0; i < 200 && !lost; ++i)
        while (!lost && events->GetEvent(&code, &p1, &p2, 10) == S_OK) {
            lost = code == EC_DEVICE_LOST;
            if (lost) {
                // The event has to name the filter by the same IBaseFilter pointer the test holds.
                // The check stands before FreeEventParams, which may drop the reference that came
                // with the event.
                EXPECT_EQ(reinterpret_cast<LONG_PTR>(cam), p1);
                EXPECT_EQ(0, p2);
            }
            events->FreeEventParams(code, p1, p2);
        }
    EXPECT_TRUE(lost);
    // A gone device does not bind again.
    IBaseFilter* again = nullptr;
    // The moniker outlives its device: it was got before the unplugging and is still a valid
    // object, but binding it has to fail. Any failure code will do.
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

// A preview renderer that keeps the first `hold` samples it is given (as a renderer waiting to
// draw them does) and notes each sample's frame number, read from its bars when it came.
class HoldPin final : public CRenderedInputPin {
public:
    HoldPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
        : CRenderedInputPin("HoldPin", filter, lock, hr, u"In") {}
    // As a renderer does, the kept pictures go when the graph stops: the tee that lent them
    // may go before this pin does.
    HRESULT Inactive() override {
        {
            // This mutex guards the records that the streaming thread writes and the test reads;
            // it is not the critical section given to the base class. It is let go before the base
            // class's Inactive runs.
            std::lock_guard<std::mutex> l(lock);
            for (IMediaSample* s : held)
                s->Release();
            held.clear();
        }
        return CRenderedInputPin::Inactive();
    }
    // Takes any media type, since the test fixes the type at the camera's end of the chain. Number
    // below still relies on that type being YUY2, 720 wide.
    HRESULT CheckMediaType(const CMediaType* mt) override { return mt ? S_OK : E_POINTER; }
    // Reads the frame number from the picture itself, so it can be asked again for a sample that
    // has been held a while: a buffer written over in the meantime gives another number. 4 * 1440
    // is the start of row 4, at two bytes a pixel.
    static long long Number(IMediaSample* sample) {
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        long long number = 0;
        for (int bar = 0; bar < 24; ++bar) // YUY2 720 wide: the luma of row 4 in each bar
            number = number * 2 + (p[4 * 1440 + (bar * 30 + 15) * 2] > 128 ? 1 : 0);
        return number;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class goes first because it checks whether the pin may take samples at all. It
        // answers S_FALSE while the pin is flushing, and such a sample is handed back without
        // being recorded.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        REFERENCE_TIME a = 0, b = 0;
        std::lock_guard<std::mutex> l(lock);
        // The number is read now, while the picture is surely the one delivered; the test compares
        // it later with what a held sample shows. The three lists get one entry for each sample,
        // so an index means the same sample in all of them.
        numbers.push_back(Number(sample));
        // GetTime fails on a sample without time stamps, so this entry is false for the pictures
        // the tee sends to its preview.
        timed.push_back(SUCCEEDED(sample->GetTime(&a, &b)));
        lengths.push_back(sample->GetActualDataLength());
        // The added reference keeps the sample out of its allocator's free list, so whoever lent
        // the buffer has to do without it until Inactive or the test releases it.
        if (held.size() < hold) {
            sample->AddRef();
            held.push_back(sample);
        }
        return S_OK;
    }
    std::mutex lock;
    // How many samples to keep at a time, to be set before the graph runs. It bounds the size of
    // `held` and not the total: once the list is emptied, the pin begins to keep samples again.
    size_t hold = 0;
    std::vector<IMediaSample*> held;
    std::vector<long long> numbers;
    std::vector<bool> timed;
    std::vector<LONG> lengths;
};

class HoldSink final : public CBaseFilter {
public:
    // The pin's constructor writes through &m_hr, so m_lockOwn and m_hr have to be declared before
    // `pin`, because members are built in the order of their declaration. The base class is given
    // the lock's address before the lock is built.
    HoldSink() : CBaseFilter("HoldSink", nullptr, &m_lockOwn, CLSID_KeepSink), pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    // The pin is a member and lives as long as the filter. As the base class expects from GetPin,
    // no reference is added; an index other than 0 gives null.
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    HoldPin pin;
};

// The Smart Tee hands its preview every picture without times, the capture output every picture
// with them; a picture the preview keeps stays the one it was while the camera goes on, and the
// capture's pictures are whole and in order meanwhile.
TEST_F(CaptureDevices, TheSmartTeePreviewKeepsItsPictureWhileTheCaptureGoesOn) {
    win32::SetManualTickCount(true, 1000);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
    IBaseFilter* cam = nullptr;
    ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
    IBaseFilter* tee = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&tee)));
    auto* capture = new KeepSink;
    auto* preview = new HoldSink;
    preview->pin.hold = 2; // the first, lent from the camera, and the second, a copy
    IBaseFilter *captureFilter = nullptr, *previewFilter = nullptr;
    GetInterface(static_cast<IBaseFilter*>(capture), reinterpret_cast<void**>(&captureFilter));
    GetInterface(static_cast<IBaseFilter*>(preview), reinterpret_cast<void**>(&previewFilter));
    graph->AddFilter(cam, u"Camera");
    graph->AddFilter(tee, u"Smart Tee");
    graph->AddFilter(captureFilter, u"Capture");
    graph->AddFilter(previewFilter, u"Preview");
    IPin *camOut = nullptr, *teeIn = nullptr, *teeCapture = nullptr, *teePreview = nullptr;
    ASSERT_EQ(S_OK, cam->FindPin(u"Capture", &camOut));
    AM_MEDIA_TYPE* yuy2 = nullptr;
    {
        IEnumMediaTypes* list = nullptr;
        ASSERT_EQ(S_OK, camOut->EnumMediaTypes(&list));
        // Keeps the first type that is YUY2 at 720 x 576 and deletes the ones passed over. `!yuy2`
        // is tested before Next, so no further type is fetched, and left without an owner, once
        // the right one is found.
        for (AM_MEDIA_TYPE* t = nullptr; !yuy2 && list->Next(1, &t, nullptr) == S_OK;) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(t->pbFormat);
            if (t->subtype == MEDIASUBTYPE_YUY2 && vih->bmiHeader.biWidth == 720 &&
                vih->bmiHeader.biHeight == 576)
                yuy2 = t;
            else
                DeleteMediaType(t);
        }
        list->Release();
    }
    ASSERT_NE(nullptr, yuy2);
    ASSERT_EQ(S_OK, tee->FindPin(u"Input", &teeIn));
    ASSERT_EQ(S_OK, tee->FindPin(u"Capture", &teeCapture));
    ASSERT_EQ(S_OK, tee->FindPin(u"Preview", &teePreview));
    // The type is forced on this first connection, and the tee's two outputs are then connected
    // without naming one. The sinks take what the tee passes on, and both the frame size and the
    // reading of the bars below depend on it.
    ASSERT_EQ(S_OK, graph->ConnectDirect(camOut, teeIn, yuy2));
    ASSERT_EQ(S_OK, graph->ConnectDirect(teeCapture, &capture->pin, nullptr));
    ASSERT_EQ(S_OK, graph->ConnectDirect(teePreview, &preview->pin, nullptr));
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(S_OK, control->Run());
    // Until the sinks have n frames, one frame's time at a time.
    auto frames = [&](size_t n) {
        // The count starts at 0 on each call, and samples already there are counted without moving
        // the clock. After frames(8), frames(12) thus advances four frames more. A frame has to
        // reach both sinks before the next step, or the camera would fall behind and drop some.
        for (size_t have = 0; have < n;) {
            {
                // Both locks are let go at the end of this block, before the clock moves. The
                // delivering thread needs them in Receive, so waiting with them held would block
                // the very samples waited for.
                std::lock_guard<std::mutex> l(capture->pin.lock);
                std::lock_guard<std::mutex> p(preview->pin.lock);
                if (capture->pin.samples.size() > have && preview->pin.numbers.size() > have) {
                    ++have;
                    continue;
                }
            }
            win32::AdvanceTickCount(40);
            ASSERT_TRUE(WaitFor([&] {
                std::lock_guard<std::mutex> l(capture->pin.lock);
                std::lock_guard<std::mutex> p(preview->pin.lock);
                return capture->pin.samples.size() > have && preview->pin.numbers.size() > have;
            }));
            ++have;
        }
    };
    frames(8);
    {
        // The kept pictures show their own frames after six more have come.
        std::lock_guard<std::mutex> l(preview->pin.lock);
        // Eight frames have come and two are kept, so the camera and the tee had to find other
        // buffers for the last six.
        ASSERT_EQ(2u, preview->pin.held.size());
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(preview->pin.numbers[i], HoldPin::Number(preview->pin.held[i])) << i;
        for (IMediaSample* s : preview->pin.held)
            s->Release();
        // The list is cleared with the releases, or Inactive would release the same samples a
        // second time when the graph stops.
        preview->pin.held.clear();
    }
    frames(12); // lent again once the preview has let its pictures go
    // After the list was emptied the preview kept the next two pictures, frames 8 and 9. Inactive
    // gives them back during this Stop, before the tee and its buffers go.
    control->Stop();
    {
        // The two sinks are locked in the same order as in the helper above, the capture first.
        std::lock_guard<std::mutex> l(capture->pin.lock);
        std::lock_guard<std::mutex> p(preview->pin.lock);
        ASSERT_GE(capture->pin.samples.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            // The capture's copy: whole, stamped, the frames in order.
            ASSERT_EQ(size_t(720 * 576 * 2), capture->pin.samples[i].size());
            long long number = 0;
            for (int bar = 0; bar < 24; ++bar)
                number = number * 2 + (capture->pin.samples[i][4 * 1440 + (bar * 30 + 15) * 2] > 128 ? 1 : 0);
            EXPECT_EQ(static_cast<long long>(i), number);
            // The capture side carries the camera's times unchanged, 40 ms a frame, so frame 11
            // starts at 4400000.
            EXPECT_EQ(static_cast<REFERENCE_TIME>(i) * 400000, capture->pin.starts[i]);
            // The preview's: the same frame, whole, without times.
            EXPECT_EQ(static_cast<long long>(i), preview->pin.numbers[i]) << i;
            EXPECT_FALSE(preview->pin.timed[i]) << i;
            EXPECT_EQ(720 * 576 * 2, preview->pin.lengths[i]) << i;
        }
    }
    DeleteMediaType(yuy2);
    for (IUnknown* u : std::initializer_list<IUnknown*>{control, camOut, teeIn, teeCapture, teePreview})
        u->Release();
    graph->Release();
    for (IBaseFilter* f : {cam, tee, captureFilter, previewFilter})
        f->Release();
    m->Release();
}

// ---------------------------------------------------------------------------------------------
// Stream configuration, dropped frames, crossbar, TV sound, picture controls and driver facts.

class CaptureConfig : public CaptureDevices {
protected:
    // Adds to the base fixture a camera filter that lives for the whole test. Settings made
    // through its interfaces, such as a format or a route, are still there when RunFrames puts the
    // same filter into one graph after another.
    void SetUp() override {
        CaptureDevices::SetUp();
        IMoniker* m = FirstMoniker(CLSID_VideoInputDeviceCategory);
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam)));
        m->Release();
    }
    void TearDown() override {
        // `cam` is null when SetUp stopped before binding it. It is released before the base class
        // takes the test camera's switch away.
        if (cam)
            cam->Release();
        CaptureDevices::TearDown();
    }
    template <typename T> T* PinInterface(const char16_t* pin, REFIID iid) {
        // Null stands for a pin that is not there as well as for one without the interface, so
        // callers can check for absence too. The caller releases the result. T and iid have to
        // name the same interface, as the pointer goes through void** unchecked.
        IPin* p = nullptr;
        if (cam->FindPin(pin, &p) != S_OK)
            return nullptr;
        T* out = nullptr;
        if (FAILED(p->QueryInterface(iid, reinterpret_cast<void**>(&out))))
            out = nullptr;
        p->Release();
        return out;
    }
    template <typename T> T* FilterInterface(REFIID iid) {
        T* out = nullptr;
        if (FAILED(cam->QueryInterface(iid, reinterpret_cast<void**>(&out))))
            out = nullptr;
        return out;
    }
    // Runs the camera's pin into a sink on the manual clock for the frames (of interval perFrame)
    // and gives back what arrived; the pin is connected with its current type.
    // stepWaitMs: how long each step waits for its sample (a stream's bytes need not come every frame).
    std::vector<std::vector<BYTE>> RunFrames(const char16_t* pinName, int frames, REFERENCE_TIME perFrame,
                                             IGraphBuilder** keepGraph = nullptr, int stepWaitMs = 20000) {
        // Every run sets the tick count back to 1000, so runs in one test do not depend on how
        // long the earlier ones lasted.
        win32::SetManualTickCount(true, 1000);
        IGraphBuilder* graph = nullptr;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        auto* sink = new KeepSink;
        IBaseFilter* sinkFilter = nullptr;
        GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
        graph->AddFilter(cam, u"Camera");
        graph->AddFilter(sinkFilter, u"Keep");
        IPin* pin = nullptr;
        cam->FindPin(pinName, &pin);
        std::vector<std::vector<BYTE>> out;
        // A refused connection leaves `out` empty and reports nothing here; callers see it in the
        // number of samples they then check.
        if (graph->ConnectDirect(pin, &sink->pin, nullptr) == S_OK) {
            IMediaControl* control = nullptr;
            graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
            control->Run();
            // A frame, as a piece of sound, comes once its time is over.
            for (int step = 0; step < frames; ++step) {
                // One step for each frame, rounded up to whole milliseconds so the frame is really
                // over: 333667 gives 34. Moving all the frames' time at once would make the camera
                // drop all but the last.
                win32::AdvanceTickCount(static_cast<ULONGLONG>((perFrame + 9999) / 10000));
                // The result is not looked at. When the wait runs out the clock still moves on,
                // which lets a stream be driven that does not deliver with each step.
                WaitFor(
                    [&] {
                        std::lock_guard<std::mutex> l(sink->pin.lock);
                        return sink->pin.samples.size() > static_cast<size_t>(step);
                    },
                    stepWaitMs);
            }
            control->Stop();
            control->Release();
            std::lock_guard<std::mutex> l(sink->pin.lock);
            // The samples are copied, since the sink and its lists go with the graph and the last
            // Release below.
            out = sink->pin.samples;
        }
        pin->Release();
        // With `keepGraph` the caller gets the stopped graph with the camera still connected to
        // the sink, and has to remove the camera and release the graph itself. Otherwise the
        // camera is taken out here, which frees its pin for the next run.
        if (keepGraph) {
            *keepGraph = graph;
        } else {
            graph->RemoveFilter(cam);
            graph->Release();
        }
        sinkFilter->Release();
        return out;
    }
    IBaseFilter* cam = nullptr;
};

// A video type as a capture program asks for one: the size, the subtype and the interval.
CMediaType VideoType(const GUID& sub, int w, int h, REFERENCE_TIME interval) {
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = interval;
    // 40 is the size of a BITMAPINFOHEADER without a colour table.
    vih.bmiHeader.biSize = 40;
    vih.bmiHeader.biWidth = w;
    vih.bmiHeader.biHeight = h;
    vih.bmiHeader.biPlanes = 1;
    // Bits a pixel: 24 for RGB24, 16 for YUY2 and 12 for the rest, which suits the planar types
    // with colour at half size both ways. At 720 x 576 the image sizes come to 1244160, 829440 and
    // 622080 bytes. Rows are not padded, which fits the widths used here.
    vih.bmiHeader.biBitCount = sub == MEDIASUBTYPE_RGB24 ? 24 : sub == MEDIASUBTYPE_YUY2 ? 16 : 12;
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(w * h * vih.bmiHeader.biBitCount / 8);
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&sub);
    mt.SetFormatType(&FORMAT_VideoInfo);
    // SetFormat copies the block, so the header may be a local variable.
    mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
    return mt;
}

CMediaType PcmType(int rate, int channels) {
    // Fills in the dependent fields from the rate and the channels, always with 16 bits a sample.
    // 32000 Hz mono gives a block of 2 bytes and 64000 bytes a second. The rate is not checked,
    // which lets a test build a type the pin does not offer.
    WAVEFORMATEX wf{};
    wf.wFormatTag = WAVE_FORMAT_PCM;
    wf.nChannels = static_cast<WORD>(channels);
    wf.nSamplesPerSec = static_cast<DWORD>(rate);
    wf.wBitsPerSample = 16;
    wf.nBlockAlign = static_cast<WORD>(2 * channels);
    wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&wf), sizeof wf);
    return mt;
}

// The caps records read at their byte offsets, as the capture code's format lists read them.
template <typename T> T At(const BYTE* caps, size_t offset) {
    // Copies the bytes rather than casting the pointer, so the offset needs no alignment. The
    // caller has to keep offset plus the size of T within the record.
    T v;
    std::memcpy(&v, caps + offset, sizeof v);
    return v;
}

TEST_F(CaptureConfig, PinsListTheirTypesWithCapsOfTheirSize) {
    // 128 and 52 are the sizes of the video and audio caps structures. Callers allocate by the
    // size reported, so a wrong one would have them give too small a buffer.
    struct Case {
        const char16_t* pin;
        int count, size;
    } cases[] = {{u"Capture", 8, 128}, {u"Preview", 8, 128}, {u"Audio", 6, 52}};
    for (const Case& c : cases) {
        IAMStreamConfig* config = PinInterface<IAMStreamConfig>(c.pin, IID_IAMStreamConfig);
        ASSERT_NE(nullptr, config);
        int count = 0, size = 0;
        ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.size, size);
        BYTE caps[128];
        AM_MEDIA_TYPE* mt = nullptr;
        // The count itself is the first index past the end. S_FALSE tells a caller that loops
        // until the types run out to stop, and a negative index gets the same answer; there is no
        // media type to delete in either case.
        EXPECT_EQ(S_FALSE, config->GetStreamCaps(count, &mt, caps));
        EXPECT_EQ(S_FALSE, config->GetStreamCaps(-1, &mt, caps));
        EXPECT_EQ(E_POINTER, config->GetStreamCaps(0, nullptr, caps));
        EXPECT_EQ(E_POINTER, config->GetStreamCaps(0, &mt, nullptr));
        config->Release();
    }
    // Video caps: the format type, the standard, the sizes and the intervals at their offsets.
    IAMStreamConfig* config = PinInterface<IAMStreamConfig>(u"Capture", IID_IAMStreamConfig);
    // The first and last of each group of four: 0 to 3 are the 576-line types and 4 to 7 the
    // 480-line ones. 333666 is 10000000 * 1001 / 30000 with the fraction dropped.
    struct Video {
        int index;
        ULONG standard;
        LONG w, h;
        LONGLONG interval;
    } videos[] = {{0, 0x10, 720, 576, 400000},
                  {3, 0x10, 720, 576, 400000},
                  {4, 0x1, 720, 480, 333666},
                  {7, 0x1, 720, 480, 333666}};
    for (const Video& v : videos) {
        BYTE caps[128];
        // The record is filled with a pattern first, so a field that GetStreamCaps leaves alone
        // shows a wrong value and not a chance zero.
        std::memset(caps, 0xAB, sizeof caps);
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(S_OK, config->GetStreamCaps(v.index, &mt, caps));
        EXPECT_EQ(0, std::memcmp(caps, &FORMAT_VideoInfo, 16));
        EXPECT_EQ(v.standard, At<ULONG>(caps, 16));
        // The offsets follow the structure: a GUID of 16 bytes, the standard in 4, then the input
        // size at 20. The last 32-bit field before the intervals ends at 100, and alignment to
        // eight bytes moves the first interval to 104.
        EXPECT_EQ(v.w, At<LONG>(caps, 20)); // InputSize
        EXPECT_EQ(v.h, At<LONG>(caps, 24));
        EXPECT_EQ(v.w, At<LONG>(caps, 60));             // MinOutputSize
        EXPECT_EQ(v.h, At<LONG>(caps, 72));             // MaxOutputSize.cy
        EXPECT_EQ(v.interval, At<LONGLONG>(caps, 104)); // MinFrameInterval
        EXPECT_EQ(v.interval, At<LONGLONG>(caps, 112)); // MaxFrameInterval
        EXPECT_GT(At<LONG>(caps, 124), 0);              // MaxBitsPerSecond
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
        EXPECT_EQ(v.interval, vih->AvgTimePerFrame);
        DeleteMediaType(mt);
    }
    config->Release();
    // Sound caps: PCM at 48000, 44100 and 32000, stereo then mono.
    config = PinInterface<IAMStreamConfig>(u"Audio", IID_IAMStreamConfig);
    // The same three rates twice, since the list gives the stereo types before the mono ones; the
    // channel check below turns at index 3.
    const ULONG rates[] = {48000, 44100, 32000, 48000, 44100, 32000};
    for (int i = 0; i < 6; ++i) {
        BYTE caps[52];
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, caps));
        EXPECT_EQ(0, std::memcmp(caps, &MEDIATYPE_Audio, 16));
        EXPECT_EQ(i < 3 ? 2u : 1u, At<ULONG>(caps, 16));
        EXPECT_EQ(16u, At<ULONG>(caps, 28));
        // Offsets 40 and 44 are the lowest and the highest sampling rate. They are equal, so each
        // type stands for one rate and not for a range.
        EXPECT_EQ(rates[i], At<ULONG>(caps, 40));
        EXPECT_EQ(rates[i], At<ULONG>(caps, 44));
        EXPECT_EQ(rates[i], reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat)->nSamplesPerSec);
        DeleteMediaType(mt);
    }
    config->Release();
}

// The types SetFormat takes and refuses, and what GetFormat and the connection then use.
TEST_F(CaptureConfig, SetFormatTakesOfferedTypesWithinTheirIntervalsAndRefusesTheRest) {
    IAMStreamConfig* config = PinInterface<IAMStreamConfig>(u"Capture", IID_IAMStreamConfig);
    ASSERT_NE(nullptr, config);
    auto video = VideoType;
    // The interval may differ a little from the one offered: 400160 for 400000 is 0.04 % off and
    // taken, 400400 is 0.1 % off and refused, so the limit lies between. Zero stands for no wish.
    // The order matters, because each type taken replaces the current one and a check below
    // expects the fourth to be the last taken.
    struct Case {
        const char* what;
        CMediaType mt;
        HRESULT expected;
    } cases[] = {
        {"PAL YUY2", video(MEDIASUBTYPE_YUY2, 720, 576, 400000), S_OK},
        {"no interval", video(MEDIASUBTYPE_I420, 720, 576, 0), S_OK},
        {"333667 for 333666", video(MEDIASUBTYPE_YUY2, 720, 480, 333667), S_OK},
        {"0.04 % off", video(MEDIASUBTYPE_RGB24, 720, 576, 400160), S_OK},
        {"0.1 % off", video(MEDIASUBTYPE_RGB24, 720, 576, 400400), VFW_E_INVALIDMEDIATYPE},
        {"30 fps on PAL", video(MEDIASUBTYPE_YUY2, 720, 576, 333667), VFW_E_INVALIDMEDIATYPE},
        {"size not offered", video(MEDIASUBTYPE_YUY2, 640, 480, 333667), VFW_E_INVALIDMEDIATYPE},
        {"subtype not offered", video(MEDIASUBTYPE_UYVY, 720, 576, 400000), VFW_E_INVALIDMEDIATYPE},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.expected, config->SetFormat(&c.mt)) << c.what;
    // A format block shorter than its header, or none, is refused.
    CMediaType cut = video(MEDIASUBTYPE_YUY2, 720, 576, 400000);
    // Lowers the count alone: the whole header is still in memory, but the pin must go by cbFormat
    // and refuse to read beyond it. ResetFormatBuffer below then takes the block away altogether.
    cut.cbFormat = 40;
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(&cut));
    cut.ResetFormatBuffer();
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(&cut));
    // The last one taken ("0.04 % off") is the current format, with its own interval.
    AM_MEDIA_TYPE* now = nullptr;
    ASSERT_EQ(S_OK, config->GetFormat(&now));
    EXPECT_EQ(MEDIASUBTYPE_RGB24, now->subtype);
    // The interval asked for is kept and not replaced by the offered 400000, so a caller reads
    // back what it set.
    EXPECT_EQ(400160, reinterpret_cast<const VIDEOINFOHEADER*>(now->pbFormat)->AvgTimePerFrame);
    DeleteMediaType(now);
    // NTSC YUY2 chosen: the connection takes it and the frames have its size.
    CMediaType ntsc = video(MEDIASUBTYPE_YUY2, 720, 480, 333667);
    ASSERT_EQ(S_OK, config->SetFormat(&ntsc));
    // RunFrames names no type when it connects, so the frame size shows which type the pin puts
    // forward: 720 * 480 * 2 = 691200 bytes after this SetFormat.
    const auto frames = RunFrames(u"Capture", 2, 333667);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(720u * 480 * 2, frames[0].size());
    // Null puts back the first type.
    ASSERT_EQ(S_OK, config->SetFormat(nullptr));
    ASSERT_EQ(S_OK, config->GetFormat(&now));
    EXPECT_EQ(576, reinterpret_cast<const VIDEOINFOHEADER*>(now->pbFormat)->bmiHeader.biHeight);
    DeleteMediaType(now);
    EXPECT_EQ(E_POINTER, config->GetFormat(nullptr));
    config->Release();
}

// A connected pin connects again with the type set while the graph is stopped; not while it runs.
TEST_F(CaptureConfig, SetFormatOnAConnectedPinReconnectsOnlyWhenStopped) {
    IAMStreamConfig* config = PinInterface<IAMStreamConfig>(u"Capture", IID_IAMStreamConfig);
    IGraphBuilder* graph = nullptr;
    // The run is wanted for its graph and not for its samples: it comes back stopped, with the pin
    // still connected in its first type.
    RunFrames(u"Capture", 1, 400000, &graph);
    ASSERT_NE(nullptr, graph);
    CMediaType i420 = VideoType(MEDIASUBTYPE_I420, 720, 480, 333667);
    // The pin is connected at this moment, so taking the new type means connecting again to the
    // same sink, which ConnectionMediaType confirms below.
    ASSERT_EQ(S_OK, config->SetFormat(&i420));
    IPin* pin = nullptr;
    cam->FindPin(u"Capture", &pin);
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(S_OK, pin->ConnectionMediaType(&connected));
    EXPECT_EQ(MEDIASUBTYPE_I420, connected.subtype);
    // The structure is on the stack and only its format block was allocated, so it is
    // FreeMediaType here and not DeleteMediaType, which would free the structure too.
    FreeMediaType(connected);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(S_OK, control->Run());
    CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2, 720, 576, 400000);
    EXPECT_EQ(VFW_E_NOT_STOPPED, config->SetFormat(&yuy2));
    control->Stop();
    control->Release();
    pin->Release();
    // RunFrames left the camera in the graph, so removing it falls to this test.
    graph->RemoveFilter(cam);
    graph->Release();
    config->Release();
}

// The sound pin delivers the rate and channels set: 32000 Hz mono, 20 ms pieces of 640 samples.
TEST_F(CaptureConfig, TheSoundPinDeliversTheFormatSet) {
    IAMStreamConfig* config = PinInterface<IAMStreamConfig>(u"Audio", IID_IAMStreamConfig);
    CMediaType mono = PcmType(32000, 1);
    ASSERT_EQ(S_OK, config->SetFormat(&mono));
    // A refused type leaves the one set before in force; the piece size below still is that of
    // 32000 Hz mono.
    CMediaType odd = PcmType(22050, 2);
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(&odd));
    const auto pieces = RunFrames(u"Audio", 5, 200000);
    ASSERT_GE(pieces.size(), 5u);
    // 32000 * 0.02 = 640 samples of two bytes each, 1280 bytes.
    EXPECT_EQ(640u * 2, pieces[1].size());
    // The beep of the first second is there, at 1 kHz: 32 samples a period.
    const auto* s = reinterpret_cast<const int16_t*>(pieces[0].data());
    int crossings = 0;
    // Counts the changes of sign, with zero taken as positive. 1 kHz makes 20 periods in 20 ms and
    // crosses twice in each, hence 40. The margin of 2 covers the two ends of the piece.
    for (size_t i = 1; i < 640; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(40, crossings, 2);
    config->Release();
}

// A jump of the clock by 10 frames drops 9 of them; the counts, the numbers and the frame size.
TEST_F(CaptureConfig, DroppedFramesAreCountedAndCompressionHasNothingToSet) {
    IAMDroppedFrames* dropped = PinInterface<IAMDroppedFrames>(u"Capture", IID_IAMDroppedFrames);
    ASSERT_NE(nullptr, dropped);
    win32::SetManualTickCount(true, 1000);
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    auto* sink = new KeepSink;
    IBaseFilter* sinkFilter = nullptr;
    GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
    graph->AddFilter(cam, u"Camera");
    graph->AddFilter(sinkFilter, u"Keep");
    IPin* pin = nullptr;
    cam->FindPin(u"Capture", &pin);
    ASSERT_EQ(S_OK, graph->ConnectDirect(pin, &sink->pin, nullptr));
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    // Waits for at least n samples. The first jump must have been delivered before the second is
    // made, or frame 0 would be late as well and the count of dropped frames would change.
    auto waitFor = [&](size_t n) {
        WaitFor([&] {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            return sink->pin.samples.size() >= n;
        });
    };
    win32::AdvanceTickCount(40); // frame 0 is over
    waitFor(1);
    // The clock then stands at 440 ms, when the eleven frames 0 to 10 are over. Frame 0 has been
    // delivered and the camera gives the newest one, so two frames are delivered and nine dropped.
    win32::AdvanceTickCount(400); // frames 1..9 are late, frame 10 is over
    waitFor(2);
    control->Stop();
    long n = -1, delivered = -1, size = -1, copied = -1;
    long numbers[16] = {};
    EXPECT_EQ(S_OK, dropped->GetNumDropped(&n));
    EXPECT_EQ(9, n);
    EXPECT_EQ(S_OK, dropped->GetNumNotDropped(&delivered));
    EXPECT_EQ(2, delivered);
    // With room for 16 the nine numbers come back in ascending order, 1 to 9. With room for two,
    // as below, the latest are given, 8 and 9, and not the first two.
    EXPECT_EQ(S_OK, dropped->GetDroppedInfo(16, numbers, &copied));
    ASSERT_EQ(9, copied);
    EXPECT_EQ(1, numbers[0]);
    EXPECT_EQ(9, numbers[8]);
    EXPECT_EQ(S_OK, dropped->GetDroppedInfo(2, numbers, &copied));
    EXPECT_EQ(2, copied);
    EXPECT_EQ(8, numbers[0]) << "the last ones";
    EXPECT_EQ(S_OK, dropped->GetAverageFrameSize(&size));
    EXPECT_EQ(720 * 576 * 2, size);
    EXPECT_EQ(E_POINTER, dropped->GetNumDropped(nullptr));
    {
        // The camera's own count has to agree with what arrived at the sink.
        std::lock_guard<std::mutex> l(sink->pin.lock);
        EXPECT_EQ(static_cast<size_t>(delivered), sink->pin.samples.size());
    }
    control->Release();
    pin->Release();
    graph->RemoveFilter(cam);
    graph->Release();
    sinkFilter->Release();
    dropped->Release();
    // Raw frames: every compression setting answers E_NOTIMPL; the sound pin has none.
    IAMVideoCompression* compression = PinInterface<IAMVideoCompression>(u"Capture", IID_IAMVideoCompression);
    ASSERT_NE(nullptr, compression);
    long rate = 0;
    double quality = 0;
    EXPECT_EQ(E_NOTIMPL, compression->get_KeyFrameRate(&rate));
    EXPECT_EQ(E_NOTIMPL, compression->put_Quality(0.5));
    EXPECT_EQ(E_NOTIMPL, compression->get_Quality(&quality));
    EXPECT_EQ(E_NOTIMPL,
              compression->GetInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    compression->Release();
    EXPECT_EQ(nullptr, PinInterface<IAMVideoCompression>(u"Audio", IID_IAMVideoCompression));
}

TEST_F(CaptureConfig, TheCrossbarListsTunerCompositeAndSVideoWithTheirSound) {
    IAMCrossbar* crossbar = FilterInterface<IAMCrossbar>(IID_IAMCrossbar);
    ASSERT_NE(nullptr, crossbar);
    long outputs = 0, inputs = 0;
    ASSERT_EQ(S_OK, crossbar->get_PinCounts(&outputs, &inputs));
    EXPECT_EQ(2, outputs);
    EXPECT_EQ(5, inputs);
    // Inputs 0 to 2 are pictures, 3 and 4 their sound. Composite and S-Video share the line input
    // 4, but input 4 can name one partner, the composite input 1. The two outputs name each other.
    struct Pin {
        BOOL input;
        long index, related, type;
    } pins[] = {{TRUE, 0, 3, PhysConn_Video_Tuner},        {TRUE, 1, 4, PhysConn_Video_Composite},
                {TRUE, 2, 4, PhysConn_Video_SVideo},       {TRUE, 3, 0, PhysConn_Audio_Tuner},
                {TRUE, 4, 1, PhysConn_Audio_Line},         {FALSE, 0, 1, PhysConn_Video_VideoDecoder},
                {FALSE, 1, 0, PhysConn_Audio_AudioDecoder}};
    for (const Pin& p : pins) {
        // Starts at a value that is no pin index, so an output that is not written shows up.
        long related = -9, type = -9;
        ASSERT_EQ(S_OK, crossbar->get_CrossbarPinInfo(p.input, p.index, &related, &type)) << p.index;
        EXPECT_EQ(p.related, related) << p.index;
        EXPECT_EQ(p.type, type) << p.index;
    }
    long related = 0, type = 0;
    EXPECT_EQ(E_INVALIDARG, crossbar->get_CrossbarPinInfo(TRUE, 5, &related, &type));
    EXPECT_EQ(E_INVALIDARG, crossbar->get_CrossbarPinInfo(FALSE, 2, &related, &type));
    // Video goes to output 0 only, sound to output 1 only.
    struct Route {
        long output, input;
        HRESULT can;
    } routes[] = {{0, 0, S_OK},    {0, 2, S_OK},         {0, 3, S_FALSE},      {1, 4, S_OK},
                  {1, 1, S_FALSE}, {2, 0, E_INVALIDARG}, {0, 5, E_INVALIDARG}, {-1, 0, E_INVALIDARG}};
    for (const Route& r : routes)
        EXPECT_EQ(r.can, crossbar->CanRoute(r.output, r.input)) << r.output << " " << r.input;
    long routed = -9;
    ASSERT_EQ(S_OK, crossbar->get_IsRoutedTo(0, &routed));
    EXPECT_EQ(1, routed) << "composite at first";
    ASSERT_EQ(S_OK, crossbar->get_IsRoutedTo(1, &routed));
    EXPECT_EQ(4, routed) << "line sound at first";
    // Route refuses with S_FALSE, which SUCCEEDED would take for success; a caller has to compare
    // with S_OK.
    EXPECT_EQ(S_FALSE, crossbar->Route(0, 4));
    ASSERT_EQ(S_OK, crossbar->get_IsRoutedTo(0, &routed));
    EXPECT_EQ(1, routed) << "a refused route changes nothing";
    // Each input shows its picture: the background of row 300 at x = 10 and x = 700.
    struct Picture {
        long input;
        int left, right;
    } pictures[] = {{0, 42, 215}, {1, 126, 126}, {2, 60, 60}};
    for (const Picture& p : pictures) {
        ASSERT_EQ(S_OK, crossbar->Route(0, p.input));
        const auto frames = RunFrames(u"Capture", 2, 400000);
        ASSERT_GE(frames.size(), 2u);
        // Frame 1 and not frame 0, which carries the square of the first second.
        const std::vector<BYTE>& f = frames[1];
        EXPECT_NEAR(p.left, f[(300 * 720 + 10) * 2], 2) << p.input;
        EXPECT_NEAR(p.right, f[(300 * 720 + 700) * 2], 2) << p.input;
        // The bars stay readable: frame 1 on row 8.
        EXPECT_GT(f[(8 * 720 + 23 * 30 + 15) * 2], 200) << p.input;
        EXPECT_LT(f[(8 * 720 + 22 * 30 + 15) * 2], 30) << p.input;
    }
    // -1 as the input takes the route away, and get_IsRoutedTo then answers -1.
    ASSERT_EQ(S_OK, crossbar->Route(0, -1));
    ASSERT_EQ(S_OK, crossbar->get_IsRoutedTo(0, &routed));
    EXPECT_EQ(-1, routed);
    // The tuner's sound beeps at 440 Hz: 35 crossings in the first 20 ms of 48000 stereo.
    ASSERT_EQ(S_OK, crossbar->Route(1, 3));
    const auto pieces = RunFrames(u"Audio", 3, 200000);
    ASSERT_GE(pieces.size(), 1u);
    const auto* s = reinterpret_cast<const int16_t*>(pieces[0].data());
    int crossings = 0;
    // Compares the left channel, at every second value, over the 960 stereo samples of a 20 ms
    // piece. 440 Hz makes 8.8 periods in that time, so 17 or 18 changes of sign are to be
    // expected.
    for (size_t i = 1; i < 960; ++i)
        crossings += (s[2 * (i - 1)] < 0) != (s[2 * i] < 0);
    EXPECT_NEAR(17, crossings, 2);
    crossbar->Release();
}

TEST_F(CaptureConfig, TheTvSoundSwitchesBetweenModesTheHardwareHas) {
    IAMTVAudio* tv = FilterInterface<IAMTVAudio>(IID_IAMTVAudio);
    ASSERT_NE(nullptr, tv);
    long modes = 0, mode = 0;
    ASSERT_EQ(S_OK, tv->GetHardwareSupportedTVAudioModes(&modes));
    // The hardware can do two languages, but the programme received now offers mono and stereo
    // alone. The two calls answer different questions and their masks differ.
    EXPECT_EQ(AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO | AMTVAUDIO_MODE_LANG_A | AMTVAUDIO_MODE_LANG_B,
              modes);
    ASSERT_EQ(S_OK, tv->GetAvailableTVAudioModes(&modes));
    EXPECT_EQ(AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO, modes);
    // A request may name mono or stereo but not both, may add a language the hardware has, and may
    // not be empty. Language A is taken although it is not available at present, so the check goes
    // by the hardware's modes; language C is not among them and is refused.
    struct Case {
        long mode;
        HRESULT expected;
    } cases[] = {{AMTVAUDIO_MODE_MONO, S_OK},
                 {AMTVAUDIO_MODE_STEREO | AMTVAUDIO_MODE_LANG_A, S_OK},
                 {AMTVAUDIO_MODE_LANG_C | AMTVAUDIO_MODE_STEREO, E_INVALIDARG},
                 {AMTVAUDIO_MODE_MONO | AMTVAUDIO_MODE_STEREO, E_INVALIDARG},
                 {0, E_INVALIDARG}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, tv->put_TVAudioMode(c.mode)) << c.mode;
    ASSERT_EQ(S_OK, tv->get_TVAudioMode(&mode));
    EXPECT_EQ(AMTVAUDIO_MODE_STEREO | AMTVAUDIO_MODE_LANG_A, mode) << "the last one taken";
    EXPECT_EQ(E_NOTIMPL, tv->RegisterNotificationCallBack(nullptr, 0));
    tv->Release();
}

TEST_F(CaptureConfig, PictureControlsHaveRangesChangeThePictureAndOfferTheirPage) {
    IAMVideoProcAmp* amp = FilterInterface<IAMVideoProcAmp>(IID_IAMVideoProcAmp);
    ASSERT_NE(nullptr, amp);
    // -1 in each variable makes an answer that was never written show in the checks.
    long minimum = -1, maximum = -1, step = -1, def = -1, flags = -1, value = -1;
    for (long property : {long(VideoProcAmp_Brightness), long(VideoProcAmp_Contrast)}) {
        ASSERT_EQ(S_OK, amp->GetRange(property, &minimum, &maximum, &step, &def, &flags));
        EXPECT_EQ(0, minimum);
        EXPECT_EQ(255, maximum);
        EXPECT_EQ(1, step);
        EXPECT_EQ(128, def);
    }
    // Hue and gain are not among this device's controls. They are refused by a code of their own,
    // which sets them apart from a value out of range.
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED,
              amp->GetRange(VideoProcAmp_Hue, &minimum, &maximum, &step, &def, &flags));
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, amp->Set(VideoProcAmp_Gain, 1, VideoProcAmp_Flags_Manual));
    // 256 and -1 are the first values beyond the range 0 to 255 on either side. They are refused
    // and not moved to the nearest limit.
    EXPECT_EQ(E_INVALIDARG, amp->Set(VideoProcAmp_Brightness, 256, VideoProcAmp_Flags_Manual));
    EXPECT_EQ(E_INVALIDARG, amp->Set(VideoProcAmp_Brightness, -1, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, amp->Set(VideoProcAmp_Brightness, 178, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, amp->Get(VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(178, value);
    // The grey of 126 lifted by 50; the bars keep black and white.
    auto frames = RunFrames(u"Capture", 2, 400000);
    ASSERT_GE(frames.size(), 1u);
    // The default is 128, so 178 lifts the picture by 50 and the background goes from 126 to 176.
    EXPECT_EQ(176, frames[0][(300 * 720 + 10) * 2]);
    // Brightness goes back to its default first, so the next picture shows the effect of contrast
    // alone. At contrast 0 the distance from the middle value 128 vanishes, and the background of
    // 126 becomes 128.
    ASSERT_EQ(S_OK, amp->Set(VideoProcAmp_Brightness, 128, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, amp->Set(VideoProcAmp_Contrast, 0, VideoProcAmp_Flags_Manual));
    frames = RunFrames(u"Capture", 2, 400000);
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(128, frames[0][(300 * 720 + 10) * 2]) << "no contrast: all grey";
    amp->Release();
    ISpecifyPropertyPages* pages = FilterInterface<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
    ASSERT_NE(nullptr, pages);
    CAUUID list{};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    EXPECT_EQ(CLSID_VideoProcAmpPropertyPage, list.pElems[0]);
    // GetPages allocates the array with the COM task allocator and leaves it to the caller to
    // free.
    CoTaskMemFree(list.pElems);
    pages->Release();
}

// Where the device binding reads the driver: Enum\<instance> "Driver" names the class key.
TEST_F(CaptureConfig, TheDriverFactsStandUnderTheDeviceInstance) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                           "SYSTEM\\CurrentControlSet\\Enum\\ROOT\\MOVANTO_TESTCAPTURE\\0000",
                                           0, KEY_READ, &key));
    char driver[261] = {};
    DWORD size = 260;
    // The lookup takes two steps: the value read here under the instance is the name of a second
    // key below Control\Class, opened next, which holds the driver's details. A caller that finds
    // the first but not the second has no driver facts.
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(key, "Driver", nullptr, nullptr, reinterpret_cast<BYTE*>(driver), &size));
    RegCloseKey(key);
    EXPECT_STREQ("{4D36E96C-E325-11CE-BFC1-08002BE10318}\\0000", driver);
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            (std::string("SYSTEM\\CurrentControlSet\\Control\\Class\\") + driver).c_str(), 0,
                            KEY_READ, &key));
    struct Value {
        const char* name;
        const char* text;
    } values[] = {{"ProviderName", "movanto_testcapture"},
                  {"DriverDesc", "Movanto Test Pattern Camera"},
                  {"DriverVersion", "1.0.0"},
                  {"DriverDate", "1-4-2027"}};
    for (const Value& v : values) {
        char text[261] = {};
        // The size is set again for each value because the query overwrites it with the length
        // found. After "1.0.0" it would stand at 6, too small for the longer text that follows.
        size = 260;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExA(key, v.name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
        EXPECT_STREQ(v.text, text) << v.name;
    }
    RegCloseKey(key);
}

// The camera's sound through the DirectSound Renderer into the audio library's output: the
// captured file holds the beep of the first second.
TEST_F(CaptureConfig, TheSoundRendererPlaysIntoTheAudioOutput) {
    testsupport::ScopedTempDir dir;
    const std::string captured = dir.file("played.wav");
    // The variable is set before the backend is reset, so that the backend used from here on
    // writes its sound to the file. At the end the variable is removed first and the reset
    // follows, so later tests do not go on writing there.
    setenv("MOVANTO_AUDIO", ("capture:" + captured).c_str(), 1);
    win32::audio::ResetBackendForTesting();
    // The output's time now moves with AdvanceClock and not by itself. The test has two clocks to
    // drive, this one and the tick count of the camera.
    win32::audio::UseVirtualClock(true);
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(S_OK, dshow::AddFilterByCLSID(graph, CLSID_DSoundRender, u"AudioRender", &renderer,
                                            IID_IBaseFilter, nullptr));
    graph->AddFilter(cam, u"Camera");
    IPin* audio = nullptr;
    cam->FindPin(u"Audio", &audio);
    IPin* in = nullptr;
    ASSERT_EQ(0, dshow::FindInputPin(renderer, &in, TRUE));
    // Only PCM: the camera's pictures are refused.
    IPin* capture = nullptr;
    cam->FindPin(u"Capture", &capture);
    // A refused connection has to leave both pins unconnected, as the same input pin is connected
    // to the sound right after.
    EXPECT_TRUE(FAILED(graph->ConnectDirect(capture, in, nullptr)));
    ASSERT_EQ(S_OK, graph->ConnectDirect(audio, in, nullptr));
    win32::SetManualTickCount(true, 1000);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(S_OK, control->Run());
    // Half a second of the camera's clock, the output's clock following.
    for (int step = 0; step < 25; ++step) {
        // The camera's clock moves first, the short sleep gives its thread time to deliver the 20
        // ms piece, and the output's clock moves after that, so the renderer has sound in hand for
        // the time being played. 25 steps make 500 ms.
        win32::AdvanceTickCount(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        win32::audio::AdvanceClock(20);
    }
    control->Stop();
    control->Release();
    audio->Release();
    capture->Release();
    in->Release();
    graph->RemoveFilter(cam);
    graph->Release();
    renderer->Release();
    win32::audio::UseVirtualClock(false);
    unsetenv("MOVANTO_AUDIO");
    win32::audio::ResetBackendForTesting();
    // The file, read by sox: sound in the first 40 ms, silence in the 200 ms after.
    std::string peak, quiet;
    // sox writes its statistics to the error output, hence the redirection. The status checked is
    // that of grep, the last in the pipe, so 0 means the line was found. The 35 ms read here stay
    // inside the 40 ms beep.
    ASSERT_EQ(0, testsupport::RunCommand(
                     "sox " + captured + " -n trim 0 0.035 stat 2>&1 | grep 'Maximum amp'", &peak));
    // trim takes a start and a length, so this reads from 60 ms to 260 ms, with 20 ms left free
    // after the beep's end.
    ASSERT_EQ(0, testsupport::RunCommand(
                     "sox " + captured + " -n trim 0.06 0.2 stat 2>&1 | grep 'Maximum amp'", &quiet));
    // The number stands after the colon; std::stod skips the spaces before it.
    EXPECT_GT(std::stod(peak.substr(peak.find(':') + 1)), 0.45) << peak;
    EXPECT_LT(std::stod(quiet.substr(quiet.find(':') + 1)), 0.01) << quiet;
}

// DV frames made by ffmpeg through the AVI splitter and the DV Video Decoder: full size, then a
// quarter of it once IIPDVDec asks; each picture is the grey ffmpeg coded.
TEST_F(CaptureConfig, TheDvDecoderDeliversPicturesAtTheSizeAskedFor) {
    // The DV file is made by ffmpeg at run time, so without that program there is nothing to
    // decode and the test is skipped, not failed.
    if (testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("dv.avi");
    // 0.2 s at 25 frames a second are five frames, the number each run below has to deliver.
    ASSERT_EQ(0, testsupport::RunCommand(
                     "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x808080:size=720x576:rate=25 "
                     "-t 0.2 -c:v dvvideo -pix_fmt yuv420p " +
                     path));
    struct Case {
        int display;
        LONG width, height;
    } cases[] = {
        {DVRESOLUTION_FULL, 720, 576}, {DVRESOLUTION_QUARTER, 180, 144}, {DVRESOLUTION_HALF, 360, 288}};
    for (const Case& c : cases) {
        IGraphBuilder* graph = nullptr;
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        IBaseFilter *source = nullptr, *splitter = nullptr, *decoder = nullptr;
        ASSERT_EQ(S_OK, dshow::AddFilterByCLSID(graph, CLSID_AsyncReader, u"Source", &source, IID_IBaseFilter,
                                                nullptr));
        ASSERT_EQ(S_OK, dshow::AddFilterByCLSID(graph, CLSID_AviSplitter, u"Splitter", &splitter,
                                                IID_IBaseFilter, nullptr));
        ASSERT_EQ(S_OK, dshow::AddFilterByCLSID(graph, CLSID_DVVideoCodec, u"DVVideoCodec", &decoder,
                                                IID_IBaseFilter, nullptr));
        IFileSourceFilter* load = nullptr;
        source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
        // Widens the path byte by byte, which is right for an ASCII path.
        const std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(S_OK, load->Load(wide.c_str(), nullptr));
        load->Release();
        ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, source, splitter));
        ASSERT_EQ(S_OK, dshow::ConnectFilters(graph, splitter, decoder));
        IIPDVDec* dv = nullptr;
        ASSERT_EQ(S_OK, decoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&dv)));
        EXPECT_EQ(E_INVALIDARG, dv->put_IPDisplay(999));
        // The display size is chosen before the output pin is connected, since the types the
        // decoder offers there, and so the size of its pictures, depend on it.
        ASSERT_EQ(S_OK, dv->put_IPDisplay(c.display));
        int display = 0;
        ASSERT_EQ(S_OK, dv->get_IPDisplay(&display));
        EXPECT_EQ(c.display, display);
        dv->Release();
        auto* sink = new KeepSink;
        IBaseFilter* sinkFilter = nullptr;
        GetInterface(static_cast<IBaseFilter*>(sink), reinterpret_cast<void**>(&sinkFilter));
        graph->AddFilter(sinkFilter, u"Keep");
        IPin* out = nullptr;
        ASSERT_EQ(0, dshow::FindUnconnectedOutputPin(decoder, &out));
        // The YUY2 type (the second offered).
        IEnumMediaTypes* e = nullptr;
        out->EnumMediaTypes(&e);
        AM_MEDIA_TYPE* t = nullptr;
        AM_MEDIA_TYPE* yuy2 = nullptr;
        // Goes through the whole list, keeps the first YUY2 type and deletes the others.
        while (e->Next(1, &t, nullptr) == S_OK) {
            if (t->subtype == MEDIASUBTYPE_YUY2 && !yuy2)
                yuy2 = t;
            else
                DeleteMediaType(t);
        }
        e->Release();
        ASSERT_NE(nullptr, yuy2);
        ASSERT_EQ(S_OK, graph->ConnectDirect(out, &sink->pin, yuy2));
        DeleteMediaType(yuy2);
        IMediaControl* control = nullptr;
        IMediaEvent* events = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        ASSERT_EQ(S_OK, control->Run());
        LONG code = 0;
        // The graph runs on real time here, for the fixture leaves the tick count alone. The wait
        // ends with the file, or after ten seconds at the latest; an unfinished run shows in the
        // sample count below.
        events->WaitForCompletion(10000, &code);
        control->Stop();
        {
            std::lock_guard<std::mutex> l(sink->pin.lock);
            ASSERT_EQ(5u, sink->pin.samples.size()) << c.display;
            const std::vector<BYTE>& f = sink->pin.samples[2];
            // Two bytes a pixel: a quarter of each side gives 180 * 144 * 2 = 51840 bytes, against
            // 829440 for the full picture.
            EXPECT_EQ(static_cast<size_t>(c.width * c.height * 2), f.size()) << c.display;
            // The luma in the middle of the picture. The margin of 6 allows for the conversion of
            // the colour and the loss in DV coding.
            EXPECT_NEAR(128, f[(c.height / 2 * c.width + c.width / 2) * 2], 6) << c.display;
        }
        out->Release();
        events->Release();
        control->Release();
        graph->Release();
        for (IBaseFilter* f : {source, splitter, decoder, sinkFilter})
            f->Release();
    }
}

// The device's page in the property frame: a slider moved and OK reach the device; Annuler
// leaves it as it was; bad arguments and pages that cannot be made show nothing.
TEST_F(CaptureConfig, ThePropertyFrameShowsTheControlsPageAndAppliesOnOk) {
    IAMVideoProcAmp* amp = FilterInterface<IAMVideoProcAmp>(IID_IAMVideoProcAmp);
    ASSERT_NE(nullptr, amp);
    IUnknown* object = cam;
    const CLSID page = CLSID_VideoProcAmpPropertyPage;
    // The second case depends on the first: OK stores 200, and after moving the slider to 20 and
    // cancelling, 200 has to be there still. Moving the slider turns the Apply button on in both.
    struct Case {
        int answer;
        long slider;
        long expected;
        bool applyOnBefore;
    } cases[] = {{IDOK, 200, 200, true}, {IDCANCEL, 20, 200, true}};
    for (const Case& c : cases) {
        bool found = false, applyOn = false, applyOffAtFirst = false;
        std::string title;
        // The hook stands in for the user: it is asked while the frame is open, works the controls
        // through window messages, and returns the button that closes the frame.
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind != "Dialog:Caméra") // any other question gets its default
                return q.defaultAnswer;
            HWND frame = FindWindowA(nullptr, "Caméra");
            HWND pageWindow =
                frame ? FindWindowExA(frame, nullptr, "MovantoVideoProcAmpPage", nullptr) : nullptr;
            HWND slider = pageWindow ? GetDlgItem(pageWindow, 100) : nullptr; // brightness, the first row
            found = slider != nullptr;
            // Without the slider the frame is cancelled, so the call returns and the failure is
            // reported by the check on `found`.
            if (!found)
                return IDCANCEL;
            applyOffAtFirst = !IsWindowEnabled(GetDlgItem(frame, 0x3021));
            // TBM_SETPOS moves the slider without telling its parent, so the WM_HSCROLL that a
            // user's drag would cause is sent by hand. Without it the page would not learn of the
            // change and the Apply button would stay off.
            SendMessageA(slider, TBM_SETPOS, TRUE, c.slider);
            SendMessageA(pageWindow, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(slider));
            applyOn = IsWindowEnabled(GetDlgItem(frame, 0x3021)) != FALSE;
            return c.answer;
        });
        EXPECT_EQ(S_OK,
                  OleCreatePropertyFrame(nullptr, 0, 0, u"Caméra", 1, &object, 1, &page, 0, 0, nullptr));
        // The hook refers to locals of this loop round, so it has to be removed before they go out
        // of scope.
        win32::SetAnswerHook(nullptr);
        EXPECT_TRUE(found) << c.answer;
        EXPECT_TRUE(applyOffAtFirst) << c.answer;
        EXPECT_EQ(c.applyOnBefore, applyOn) << c.answer;
        long value = -1, flags = 0;
        ASSERT_EQ(S_OK, amp->Get(VideoProcAmp_Brightness, &value, &flags));
        EXPECT_EQ(c.expected, value) << c.answer;
    }
    amp->Release();
    // Bad arguments, and a page class nobody serves.
    EXPECT_EQ(E_INVALIDARG,
              OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 0, &object, 1, &page, 0, 0, nullptr));
    EXPECT_EQ(E_INVALIDARG,
              OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, &object, 0, &page, 0, 0, nullptr));
    EXPECT_EQ(E_POINTER, OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, nullptr, 1, &page, 0, 0, nullptr));
    // A class id with no registered class behind it. When the one page asked for cannot be made,
    // the call fails before anything is shown, and the hook, which would note a question, is not
    // called.
    const CLSID nobody = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    bool asked = false;
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked = true;
        return q.defaultAnswer;
    });
    EXPECT_TRUE(
        FAILED(OleCreatePropertyFrame(nullptr, 0, 0, nullptr, 1, &object, 1, &nobody, 0, 0, nullptr)));
    win32::SetAnswerHook(nullptr);
    EXPECT_FALSE(asked) << "no frame without a page";
}

// Formats: on every V4L2 node, the capture pin's types with their caps are what v4l2-ctl lists
// for the pixel formats the graph names (YUYV, BGR3, YV12, YU12): the same sizes, the shortest
// and longest intervals of each.
TEST(CaptureNodeFormats, EveryNodesTypesAreThoseV4l2CtlLists) {
    const std::vector<dshow::CaptureDeviceFacts> nodes =
        dshow::ListVideo4LinuxNodes("/dev", "/sys/class/video4linux");
    if (nodes.empty())
        GTEST_SKIP() << "no V4L2 capture node";
    if (testsupport::RunCommand("v4l2-ctl --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "v4l2-ctl missing";
    // The test camera is switched off so that the enumerator gives the machine's nodes alone. The
    // loop below takes one moniker for each node and relies on the two lists running in step.
    unsetenv("MOVANTO_TEST_CAPTURE");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    // The enumerator lists the nodes in the same order.
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)));
    IEnumMoniker* monikers = nullptr;
    ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0));
    devEnum->Release();
    using Key = std::tuple<std::string, long, long>; // fourcc, width, height
    for (const dshow::CaptureDeviceFacts& node : nodes) {
        // v4l2-ctl's lists: "[0]: 'YUYV' ...", "Size: Discrete 640x480", "Interval: Discrete 0.033s (...)".
        std::string text;
        ASSERT_EQ(0, testsupport::RunCommand("v4l2-ctl -d " + node.node + " --list-formats-ext", &text));
        // For each format and size, the shortest and the longest interval listed.
        std::map<Key, std::pair<double, double>> listed;
        std::istringstream lines(text);
        std::string line, fourcc;
        long w = 0, h = 0;
        // The listing is nested: a format line, its sizes, and the intervals under each size.
        // `fourcc`, `w` and `h` therefore keep their last values, and an interval line is filed
        // under the format and size that stood above it.
        while (std::getline(lines, line)) {
            const size_t quote = line.find('\'');
            if (line.find("]: '") != std::string::npos && quote != std::string::npos)
                fourcc = line.substr(quote + 1, 4);
            else if (line.find("Size: Discrete") != std::string::npos)
                std::sscanf(line.c_str() + line.find("Discrete") + 8, "%ldx%ld", &w, &h);
            else if (line.find("Interval: Discrete") != std::string::npos) {
                // Skips the eight letters of "Discrete"; atof then passes over the space and stops
                // at the "s" after the number, so "0.033s" gives 0.033.
                const double s = std::atof(line.c_str() + line.find("Discrete") + 8);
                if (fourcc == "YUYV" || fourcc == "BGR3" || fourcc == "YV12" || fourcc == "YU12") {
                    // The first interval of a key sets both ends and later ones widen the range:
                    // 0.033 followed by 0.067 gives the pair 0.033 and 0.067.
                    auto [it, fresh] = listed.emplace(Key{fourcc, w, h}, std::pair<double, double>{s, s});
                    if (!fresh) {
                        it->second.first = std::min(it->second.first, s);
                        it->second.second = std::max(it->second.second, s);
                    }
                }
            }
        }
        IMoniker* m = nullptr;
        ASSERT_EQ(S_OK, monikers->Next(1, &m, nullptr)) << node.node;
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(S_OK, m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)))
            << node.node;
        m->Release();
        IPin* pin = nullptr;
        ASSERT_EQ(S_OK, filter->FindPin(u"Capture", &pin));
        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
        int count = 0, size = 0;
        ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
        EXPECT_EQ(128, size);
        std::map<Key, std::pair<double, double>> offered;
        for (int i = 0; i < count; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps{};
            ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)));
            // A subtype that is none of the first three is taken for YU12. A type with another
            // subtype would then show as a key that v4l2-ctl does not list, or that replaces a
            // real one.
            const char* name = mt->subtype == MEDIASUBTYPE_YUY2    ? "YUYV"
                               : mt->subtype == MEDIASUBTYPE_RGB24 ? "BGR3"
                               : mt->subtype == MEDIASUBTYPE_YV12  ? "YV12"
                                                                   : "YU12";
            // The intervals come in units of 100 ns, and dividing by 1e7 gives seconds as v4l2-ctl
            // prints them.
            offered[Key{name, caps.InputSize.cx, caps.InputSize.cy}] = {caps.MinFrameInterval / 1e7,
                                                                        caps.MaxFrameInterval / 1e7};
            DeleteMediaType(mt);
        }
        // Equal counts together with the search below, which has to find each listed key, show
        // that the two sets are the same in both directions.
        ASSERT_EQ(listed.size(), offered.size()) << node.node;
        for (const auto& [key, range] : listed) {
            auto it = offered.find(key);
            ASSERT_NE(offered.end(), it)
                << std::get<0>(key) << " " << std::get<1>(key) << "x" << std::get<2>(key);
            // v4l2-ctl prints three decimals of a second.
            EXPECT_NEAR(range.first, it->second.first, 0.0006) << std::get<0>(key);
            EXPECT_NEAR(range.second, it->second.second, 0.0006) << std::get<0>(key);
        }
        config->Release();
        pin->Release();
        filter->Release();
    }
    monikers->Release();
}

// The camera's tuner with stations on channels 2 and 3 (two steps above its frequency): the
// signal where a station sends, the tuner property set's records at their offsets, and the
// tuner input's picture showing the channel it receives.
class TunedCamera : public CaptureConfig {
protected:
    void SetUp() override {
        // The tuner's channels and stations are set before the base SetUp, because that is where
        // the camera filter is made.
        setenv("MOVANTO_TEST_TUNER", "1-3:2,3+2", 1);
        CaptureConfig::SetUp();
    }
    void TearDown() override {
        CaptureConfig::TearDown();
        unsetenv("MOVANTO_TEST_TUNER");
    }
};

TEST_F(TunedCamera, TheTunerFindsItsStationsAndThePictureShowsTheChannel) {
    using namespace dshow::testpattern;
    IAMTVTuner* tuner = FilterInterface<IAMTVTuner>(IID_IAMTVTuner);
    IKsPropertySet* ks = FilterInterface<IKsPropertySet>(IID_IKsPropertySet);
    IAMCrossbar* crossbar = FilterInterface<IAMCrossbar>(IID_IAMCrossbar);
    ASSERT_TRUE(tuner && ks && crossbar);
    long low = 0, high = 0;
    ASSERT_EQ(S_OK, tuner->ChannelMinMax(&low, &high));
    EXPECT_EQ(1, low);
    EXPECT_EQ(3, high);
    // Channel 4 is the first above the highest one.
    EXPECT_EQ(E_INVALIDARG, tuner->put_Channel(4, -1, -1));
    // The request is one block of 56 bytes: a property header of 24 and 32 bytes of data behind
    // it. The call gets the address of the data as well as the whole block, and the answer counts
    // the header too, hence 56.
    BYTE caps[56] = {};
    DWORD got = 0;
    ASSERT_EQ(S_OK, ks->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_MODE_CAPS, caps + 24, 32, caps, 56, &got));
    EXPECT_EQ(56u, got);
    // Offsets count from the start of the block, header included, so 32 is the ninth byte of the
    // data. The copy avoids a cast of the byte pointer.
    auto field = [](const BYTE* b, int at) {
        int32_t v = 0;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    EXPECT_EQ(kTunerMinFrequency, field(caps, 32));
    EXPECT_EQ(kTunerMaxFrequency, field(caps, 36));
    EXPECT_EQ(kTunerStep, field(caps, 40));
    EXPECT_EQ(KS_TUNER_STRATEGY_SIGNAL_STRENGTH, field(caps, 52));
    // The composite input is routed at first, so without this the pictures below would not show
    // the tuner.
    ASSERT_EQ(S_OK, crossbar->Route(0, kCrossbarVideoTuner));
    // Channel 3 has its station two steps above its own frequency: tuned to the channel alone it
    // gives no signal and a black picture, luma 16, and two steps up it comes in. Channel 1 has no
    // station.
    struct Tuned {
        long channel, steps;
        long signal;
        int luma10, luma700; // the background of row 300 at x = 10 and 700
    } tuned[] = {
        {2, 0, AMTUNER_SIGNALPRESENT, TunerPictureLuma(2, 10, 720), TunerPictureLuma(2, 700, 720)},
        {1, 0, AMTUNER_NOSIGNAL, 16, 16},
        {3, 0, AMTUNER_NOSIGNAL, 16, 16},
        {3, 2, AMTUNER_SIGNALPRESENT, TunerPictureLuma(3, 10, 720), TunerPictureLuma(3, 700, 720)},
    };
    for (const Tuned& t : tuned) {
        ASSERT_EQ(S_OK, tuner->put_Channel(t.channel, -1, -1));
        // put_Channel tunes to the channel's own frequency; the steps are added by setting the
        // frequency directly, as an absolute value and not as an offset.
        if (t.steps) {
            BYTE frequency[56] = {};
            const int32_t hz = static_cast<int32_t>(TunerChannelFrequency(t.channel) + t.steps * kTunerStep);
            std::memcpy(frequency + 24, &hz, 4);
            ASSERT_EQ(S_OK, ks->Set(PROPSETID_TUNER, KSPROPERTY_TUNER_FREQUENCY, frequency + 24, 32, frequency, 56));
        }
        long signal = -5;
        ASSERT_EQ(S_OK, tuner->SignalPresent(&signal));
        EXPECT_EQ(t.signal, signal) << t.channel;
        BYTE status[40] = {};
        ASSERT_EQ(S_OK, ks->Get(PROPSETID_TUNER, KSPROPERTY_TUNER_STATUS, status + 24, 16, status, 40, &got));
        // The signal strength stands at offset 32 of the status block and is 100 on a station and
        // 0 off it. It has to agree with what SignalPresent has just said.
        EXPECT_EQ(t.signal == AMTUNER_SIGNALPRESENT ? 100 : 0, field(status, 32)) << t.channel;
        const auto frames = RunFrames(u"Capture", 2, 400000);
        ASSERT_GE(frames.size(), 2u);
        EXPECT_NEAR(t.luma10, frames[1][(300 * 720 + 10) * 2], 2) << t.channel;
        EXPECT_NEAR(t.luma700, frames[1][(300 * 720 + 700) * 2], 2) << t.channel;
    }
    tuner->Release();
    ks->Release();
    crossbar->Release();
}

// The test encoder card, listed after the camera: its stream of the size and bit rate its
// encoder property set asks, read by ffprobe (MPEG-2 video on 0xE0, MPEG-1 layer II on 0xC0).
class EncoderCard : public CaptureConfig {
protected:
    void SetUp() override {
        // Set before the base SetUp for the same reason as the camera's switch: the card has to be
        // listed by the time devices are enumerated.
        setenv("MOVANTO_TEST_ENCODER", "1", 1);
        CaptureConfig::SetUp();
        // The base SetUp has bound the first device, the test camera. It is given back and `cam`
        // set to null, which lets the search below run and keeps TearDown from releasing it twice
        // if the card is not found.
        cam->Release();
        cam = nullptr;
        ICreateDevEnum* devEnum = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                         reinterpret_cast<void**>(&devEnum)));
        IEnumMoniker* list = nullptr;
        ASSERT_EQ(S_OK, devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0));
        IMoniker* m = nullptr;
        // Stops at the first device of the card's name. `cam` is tested before Next, so no moniker
        // is fetched after the match, and each one fetched is released in the same round.
        while (!cam && list->Next(1, &m, nullptr) == S_OK) {
            if (Name(m) == "Movanto Test MPEG-2 Encoder")
                m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&cam));
            m->Release();
        }
        list->Release();
        devEnum->Release();
        ASSERT_NE(nullptr, cam);
    }
    void TearDown() override {
        CaptureConfig::TearDown();
        unsetenv("MOVANTO_TEST_ENCODER");
    }
};

TEST_F(EncoderCard, TheStreamFollowsTheEncoderSettings) {
    testsupport::ScopedTempDir dir;
    const GUID settings = {0xD2185A40, 0x0398, 0x11D3, {0xA5, 0x3E, 0x00, 0xA0, 0xC9, 0xEF, 0x50, 0x6A}};
    IKsPropertySet* ks = FilterInterface<IKsPropertySet>(IID_IKsPropertySet);
    ASSERT_NE(nullptr, ks);
    // The resolution and audio columns are the codes the card takes; the last two are what the
    // stream has to show for them, a width of 720 for code 0 and 480 for 1, and 48000 Hz for audio
    // code 1 and 44100 for 0.
    struct Case {
        uint32_t resolution, rate, audio;
        int width, sampleRate;
    } cases[] = {{0, 6000000, 1, 720, 48000}, {1, 2500000, 0, 480, 44100}};
    for (const Case& c : cases) {
        ASSERT_EQ(S_OK, ks->Set(settings, 3, nullptr, 0, const_cast<uint32_t*>(&c.resolution), 4));
        BYTE rate[10] = {};
        // The rate is passed in units of 2700 bits a second, rounded down: 6000000 gives 2222,
        // which is 5999400, and 2500000 gives 925, which is 2497500. The loss is about 0.1 % at
        // most here, small beside the 10 % allowed at the end.
        const uint32_t units = c.rate / 2700;
        // The same number goes in twice, as 16 bits at offset 4 and as 32 bits at offset 6. Both
        // values used fit into 16 bits; the copies are needed because offset 6 is not aligned for
        // a 32-bit write.
        std::memcpy(rate + 4, &units, 2);
        std::memcpy(rate + 6, &units, 4);
        ASSERT_EQ(S_OK, ks->Set(settings, 1, nullptr, 0, rate, sizeof rate));
        ASSERT_EQ(S_OK, ks->Set(settings, 11, nullptr, 0, const_cast<uint32_t*>(&c.audio), 4));
        // 100 steps of 40 ms make four seconds of stream. Each step waits 100 ms at most, because
        // the encoder need not hand out bytes with every frame and a full wait would stretch the
        // test greatly.
        const auto pieces = RunFrames(u"Capture", 100, 400000, nullptr, 100);
        std::vector<BYTE> stream;
        for (const auto& p : pieces)
            stream.insert(stream.end(), p.begin(), p.end());
        ASSERT_GT(stream.size(), 10000u) << c.width;
        const std::string file = dir.file("encoder.mpg");
        // The stream object is a temporary, so the file is flushed and closed at the end of this
        // statement, before ffprobe opens it. The second case writes over the first one's file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                    static_cast<std::streamsize>(stream.size()));
        std::string probe;
        ASSERT_EQ(0, testsupport::RunCommand("ffprobe -v error -show_entries "
                                             "stream=id,codec_name,width,height,sample_rate,bit_rate -of csv=p=0 '" +
                                                 file + "'",
                                             &probe));
        std::istringstream lines(probe);
        std::string line;
        bool video = false, sound = false;
        while (std::getline(lines, line)) {
            if (line.find("mpeg2video") != std::string::npos) {
                video = true;
                // ffprobe gives the ids in a program stream with a leading 1, so the video on 0xE0
                // reads 0x1e0 and the sound on 0xC0 reads 0x1c0.
                EXPECT_NE(std::string::npos, line.find("0x1e0")) << line;
                EXPECT_NE(std::string::npos, line.find("," + std::to_string(c.width) + ",576")) << line;

            } else if (line.find("mp2") != std::string::npos) {
                sound = true;
                EXPECT_NE(std::string::npos, line.find("0x1c0")) << line;
                EXPECT_NE(std::string::npos, line.find(std::to_string(c.sampleRate))) << line;
            }
        }
        EXPECT_TRUE(video && sound) << probe;
        // The video's bit rate: its packets' bytes over its duration.
        std::string sizes;
        ASSERT_EQ(0, testsupport::RunCommand("ffprobe -v error -select_streams v -show_entries packet=size,pts_time "
                                             "-of csv=p=0 '" + file + "'",
                                             &sizes));
        std::istringstream packets(sizes);
        // `first` starts far above and `last` below any time in the file, so the first packet sets
        // both.
        double bytes = 0, first = 1e9, last = -1;
        while (std::getline(packets, line)) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            const double t = std::atof(line.substr(0, comma).c_str());
            bytes += std::atof(line.substr(comma + 1).c_str());
            first = std::min(first, t);
            last = std::max(last, t);
        }
        ASSERT_GT(last, first);
        // The times are those at which frames start, so the last frame's own 0.04 s is added:
        // frames from 0 to 3.96 s cover four seconds. Without it the measured rate would come out
        // too high.
        const double measured = bytes * 8 / (last - first + 0.04);
        EXPECT_NEAR(static_cast<double>(c.rate), measured, c.rate * 0.1) << c.width;
    }
    ks->Release();
}

} // namespace
