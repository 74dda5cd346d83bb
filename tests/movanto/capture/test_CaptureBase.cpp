// The capture engine's bases and utilities: reference counts, the controller over the
// test-pattern camera (listing, binding, running with the awake hold, losing the device), the
// device kinds, the subtype names and the DV time codes; a stop that lets every sink have the frame
// being handed on.
#include "TestSupport.h"
#include "capture/CaptureBase.h"
#include "capture/CaptureSystemUtilities.h"
#include "capture/DeviceIdentification.h"

#include <dshow/CaptureDevices.h>
#include <dshow/DirectShowUtilities.h>
#include <devenum.h>
#include <dshow/graph.h>
#include <dshow/streams.h>
#include <win32/messagebox.h>
#include <win32/process.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Reports its own destruction through m_gone, which must therefore outlive the object.
struct Counted : CWOXUnknown {
    explicit Counted(bool* gone, IUnknown* outer = nullptr) : CWOXUnknown("Counted", outer), m_gone(gone) {}
    ~Counted() override { *m_gone = true; }
    bool* m_gone;
};

TEST(CaptureObjectBase, ReferenceCountsDeleteAtExactlyZeroAndRefuseBelow) {
    bool gone = false;
    auto* object = new Counted(&gone);
    // A new object starts at a count of 0, so the first AddRef answers 1. The successful
    // QueryInterface below adds a reference too: 1 becomes 2, and two releases then bring the
    // count to 0 and delete the object.
    EXPECT_EQ(1u, object->AddRef());
    EXPECT_EQ(2u, object->AddRef());
    EXPECT_EQ(1u, object->Release());
    // Starts non-null so that the check below can see the failed query clear it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IGraphBuilder, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, object->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(S_OK, object->QueryInterface(IID_IUnknown, &out));
    EXPECT_EQ(1u, object->Release());
    EXPECT_EQ(0u, object->Release());
    EXPECT_TRUE(gone);

    // Released more often than held: -1, and the object stays.
    bool stays = false;
    // On the stack, since this Release must not delete; declared after the flag because the
    // destructor still writes to it at the end of the scope.
    Counted kept(&stays);
    EXPECT_EQ(static_cast<ULONG>(-1), kept.Release());
    EXPECT_FALSE(stays);
    EXPECT_EQ(0, kept.RefCount());
}

TEST(CaptureSystemUtilities, DvTimeCodesFollowThePalAndThirtyFrameRules) {
    // At 25.0 a frame is 12 units and a second 300: 23:59:59.24 gives 86399 * 300 + 24 * 12 =
    // 25919988. Frame 30 is still accepted, 31 is not. At 29.97 and 30.0 a frame is 10 units and
    // two labels are dropped each minute except every tenth: 0:11:00;02 is label 19802, less 2 *
    // 10 dropped, so frame 19782 and 197820 units. A field out of range answers -1.
    struct Case {
        int h, m, s, f;
        double rate;
        int64_t units;
    } cases[] = {{0, 0, 1, 0, 25.0, 300},          {0, 1, 0, 0, 25.0, 18000},    {24, 0, 0, 0, 25.0, -1},
                 {0, 0, 0, 30, 25.0, 360},         {0, 0, 0, 31, 25.0, -1},      {0, 60, 0, 0, 25.0, -1},
                 {0, 1, 0, 2, 29.97, 18000},       {0, 10, 0, 0, 29.97, 179820}, {0, 0, -1, 0, 25.0, -1},
                 {23, 59, 59, 24, 25.0, 25919988}, {1, 0, 0, 0, 29.97, 1078920}, {0, 11, 0, 2, 29.97, 197820},
                 {10, 0, 0, 0, 30.0, 10789200},    {0, 0, 59, 29, 29.97, 17990}};
    for (const Case& c : cases)
        EXPECT_EQ(c.units, DvTimecodeToUnits(c.h, c.m, c.s, c.f, c.rate))
            << c.h << ":" << c.m << ":" << c.s << "." << c.f;
    // The way back. 324 units at 25.0 are one second and 24 / 12 = 2 frames. 1080000 units at 30.0
    // are frame 108000; an hour takes 107892, and the 108 left over make 3 seconds and 18 frames.
    // The 24.99 row shows that a rate just beside 25.0 already follows the 30-frame rule.
    struct Back {
        uint32_t units;
        double rate;
        int h, m, s, f;
    } back[] = {{18000, 29.97, 0, 1, 0, 2},
                {18000, 25.0, 0, 1, 0, 0},
                {300 + 24, 25.0, 0, 0, 1, 2},
                {1080000, 30.0, 1, 0, 3, 18},
                {18000, 24.99, 0, 1, 0, 2},
                // The drop-frame labels: 59;29 then 1:00;02, the tenth minute keeps 00 and 01.
                {17990, 29.97, 0, 0, 59, 29},
                {179810, 29.97, 0, 9, 59, 29},
                {179820, 29.97, 0, 10, 0, 0},
                {179830, 29.97, 0, 10, 0, 1},
                {18000 + 290, 29.97, 0, 1, 1, 1},
                {1078920, 29.97, 1, 0, 0, 0},
                {uint32_t(10 * (24 * 107892 - 1)), 29.97, 23, 59, 59, 29}};
    for (const Back& b : back) {
        // Preset to -1, so a field the function leaves unwritten fails the comparison.
        int h = -1, m = -1, s = -1, f = -1;
        DvUnitsToTimecode(b.units, b.rate, &h, &m, &s, &f);
        EXPECT_EQ(b.h, h) << b.units << " at " << b.rate;
        EXPECT_EQ(b.m, m) << b.units << " at " << b.rate;
        EXPECT_EQ(b.s, s) << b.units << " at " << b.rate;
        EXPECT_EQ(b.f, f) << b.units << " at " << b.rate;
    }
    // Every 30-frame position of a day reads as a time code within its fields that gives the
    // frame's position back.
    for (uint32_t n = 0; n < 24u * 107892u; n += 7) {
        int h = -1, m = -1, s = -1, f = -1;
        // A day holds 24 * 107892 = 2589408 frames. Stepping by 7 keeps this to about 370,000
        // round trips, and as 7 shares no factor with 30 the samples do not settle on a few frame
        // numbers.
        DvUnitsToTimecode(10 * n, 29.97, &h, &m, &s, &f);
        ASSERT_TRUE(h <= 23 && m <= 59 && s <= 59 && f <= 29)
            << n << ": " << h << ":" << m << ":" << s << "." << f;
        ASSERT_EQ(int64_t(10) * n, DvTimecodeToUnits(h, m, s, f, 29.97)) << n;
    }
}

TEST(CaptureSystemUtilities, AwakeHoldsAreCountedAndNeverRewriteTheScreenSaverSetting) {
    EXPECT_EQ(0, KeepSystemAwake(nullptr));
    BOOL active = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    // 7 is neither TRUE nor FALSE, so each hold is seen to write the current screen saver setting
    // into its own variable.
    BOOL a = 7, b = 7;
    ASSERT_EQ(1, KeepSystemAwake(&a));
    ASSERT_EQ(1, KeepSystemAwake(&b));
    EXPECT_EQ(active, a);
    EXPECT_TRUE(win32::DisplayRequired());
    // Starts as the opposite of the expected value, so a query that writes nothing cannot pass.
    BOOL still = !active;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &still, 0);
    EXPECT_EQ(active, still);
    // Two holds are open here: the first release leaves one and the display stays required, the
    // second leaves none. A further release answers 0 and does not push the count below zero.
    EXPECT_EQ(1, AllowSystemSleep(a));
    EXPECT_TRUE(win32::DisplayRequired()) << "a second hold keeps the display on";
    EXPECT_EQ(1, AllowSystemSleep(b));
    EXPECT_FALSE(win32::DisplayRequired());
    EXPECT_EQ(0, AllowSystemSleep(0)) << "nothing held";
    EXPECT_EQ(0, SystemAwakeHolds());
}

TEST(CaptureSystemUtilities, RegistrationSkipsMissingModulesAndNullArguments) {
    testsupport::ScopedTempDir components;
    // Points the component lookup at an empty folder, so no entry of the table finds its module
    // and both passes count 0 successes.
    setenv("MOVANTO_COMPONENT_DIR", components.str().c_str(), 1);
    int count = 0;
    const RegModuleEntry* table = RegModuleTable(&count);
    ASSERT_EQ(22, count);
    EXPECT_STREQ("qzvideosource", table[0].name);
    EXPECT_STREQ("framegrab", table[21].name);
    EXPECT_EQ(0, RegisterRegModuleFilters());
    EXPECT_EQ(0, UnregisterRegModuleFilters());
    // A null in any one of the three positions is answered with 0.
    EXPECT_EQ(0, RegisterModuleInFolder(nullptr, "ax", "RegModule"));
    EXPECT_EQ(0, RegisterModuleInFolder("x", nullptr, "RegModule"));
    EXPECT_EQ(0, RegisterModuleInFolder("x", "ax", nullptr));
    unsetenv("MOVANTO_COMPONENT_DIR");
}

// The modules of a component folder's "RegModule": those there register in table order and
// unregister in reverse, a module without the entry answers 0, none stays loaded.
TEST(CaptureSystemUtilities, RegistrationCallsEachModuleOnceInOrderAndUnloadsIt) {
    testsupport::ScopedTempDir components;
    std::filesystem::create_directories(components.path() / "RegModule");
    auto place = [&](const char* from, const char* name) {
        std::filesystem::copy_file(from, components.path() / "RegModule" / name);
    };
    // One test module stands under two names of the table, and a module without the registration
    // entry under a third. The remaining names have no file.
    place(CAPTURE_REGMODULE_PATH, "qzwavsource.ax");
    place(CAPTURE_REGMODULE_PATH, "framegrab.ax");
    place(CAPTURE_NOENTRY_PATH, "mixmux.ax");
    const std::string log = components.file("calls.txt");
    setenv("MOVANTO_COMPONENT_DIR", components.str().c_str(), 1);
    setenv("CAPTURE_REGMODULE_LOG", log.c_str(), 1);
    // The result counts the modules that registered: of the three files here, mixmux does not
    // count.
    EXPECT_EQ(2, RegisterRegModuleFilters());
    EXPECT_EQ(2, UnregisterRegModuleFilters());
    EXPECT_EQ(1, RegisterRegModuleFile("framegrab", "ax"));
    EXPECT_EQ(0, RegisterRegModuleFile("mixmux", "ax")) << "no DllRegisterServer";
    EXPECT_EQ(0, RegisterRegModuleFile("qzvideosource", "ax")) << "missing";
    std::ifstream in(log);
    std::string calls, line;
    while (std::getline(in, line))
        calls += line;
    // Each call logs one line, joined here: "rr" from the full registration, "uu" from the full
    // removal, and the last "r" from framegrab alone. The mixmux and qzvideosource attempts add
    // nothing.
    EXPECT_EQ("rruur", calls);
    // Nothing of the folder is left mapped.
    std::ifstream maps("/proc/self/maps");
    // /proc/self/maps lists the path of every library mapped into the process, so a module left
    // loaded would show the folder's name.
    std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, mapped.find(components.str()));
    unsetenv("CAPTURE_REGMODULE_LOG");
    unsetenv("MOVANTO_COMPONENT_DIR");
}

TEST(DeviceIdentification, KindsFollowTheDisplayNameAndTheInstancePath) {
    // The kind combines a low number taken from the display name with bits from the instance path.
    // "cm" gives 3, and "sw" gives 2 or 1 depending on what follows it. For the USB path with
    // "DV", 1 | 0x90 | 0x280 makes 0x291, as both masks share bit 0x80. The PCI row with a tuner
    // makes 0x171.
    struct Case {
        const char* display;
        const char* instance;
        bool tuner;
        DWORD kind;
    } cases[] = {
        {"@device:cm:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\0", "", false, 3},
        {"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\x", "", false, 2},
        {"@device:sw:{083863F1-70DE-11D0-BD40-00A0C911CE86}\\{E82536A0-94DA-11D2-A463-00A0C95D308D}", "",
         false, 1},
        {"@device:pnp:\\\\?\\x", "USB\\VID_046D&PID_0825\\1", false, 1 | 0x90},
        {"@device:pnp:\\\\?\\x", "USB\\VID_1&PID_2&DV\\1", false, 1 | 0x90 | 0x280},
        {"@device:pnp:\\\\?\\x", "1394\\CAMCORDER", false, 1 | 0x80},
        {"@device:pnp:\\\\?\\x", "PCI\\DISPLAY_CAPTURE", true, 1 | 0x70 | 0x100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, DeviceKindOfNames(c.display, c.instance, c.tuner))
            << c.display << " " << c.instance;
    // Two empty instances never name the same device.
    EXPECT_FALSE(SameDeviceInstance(CString(), CString()));
    // Instance paths are compared without regard to case.
    EXPECT_TRUE(SameDeviceInstance(CString("USB\\A"), CString("usb\\a")));
}

TEST(DeviceIdentification, NullAndTheReservedHandleNameNoDevice) {
    // The reserved handle is a number cast to a pointer, with no object behind it. Every helper
    // must compare against it before calling a method, or the call would go through a meaningless
    // address. Functions that return an HRESULT answer E_POINTER, the others 0, false or an empty
    // string.
    for (IMoniker* m : {static_cast<IMoniker*>(nullptr), reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle)}) {
        EXPECT_FALSE(IsDeviceMoniker(m));
        EXPECT_TRUE(GetMonikerDisplayName(m).IsEmpty());
        EXPECT_TRUE(GetMonikerFriendlyName(m).IsEmpty());
        EXPECT_TRUE(GetCaptureDeviceInstance(m).IsEmpty());
        EXPECT_EQ(0u, GetDeviceKind(m));
        EXPECT_EQ(0, IsDevicePresent(m, KSCATEGORY_CAPTURE, nullptr));
        EXPECT_EQ(0, IsAudioCaptureSource(m));
        EXPECT_FALSE(HasTvTuner(m));
        EXPECT_FALSE(HasBDATuner(m));
        EXPECT_FALSE(HasAudioRendererOfSameName(m));
        EXPECT_EQ(E_POINTER, FindMatchingDevice(CLSID_VideoInputDeviceCategory, m));
        EXPECT_EQ(0, DeviceHasOutputMediaType(m, AM_MEDIA_TYPE{}));
        EXPECT_EQ(0, IsDVDevice(m));
        EXPECT_EQ(E_POINTER, OpenDeviceParametersKey(m, "x", nullptr, nullptr));
    }
    CCaptureControllerBase c;
    WOXDeviceOpenRecord reserved{};
    reserved.size = 40;
    reserved.flags = WOX_OPEN_MONIKER;
    reserved.moniker = reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle);
    // The moniker field is not null here, so BindDevice has to recognise the reserved value
    // itself; it answers E_FAIL rather than E_POINTER.
    EXPECT_EQ(E_FAIL, c.BindDevice(&reserved));
}

TEST(DeviceIdentification, SubtypeNames) {
    // True asks for the short name, without the "MEDIASUBTYPE_" prefix that false keeps. A GUID
    // that is no known subtype, such as the filter graph's class id, reads "unknown".
    EXPECT_STREQ("YUY2", GetMediaSubtypeName(MEDIASUBTYPE_YUY2, true));
    EXPECT_STREQ("MEDIASUBTYPE_RGB24", GetMediaSubtypeName(MEDIASUBTYPE_RGB24, false));
    EXPECT_STREQ("MPEG2_VIDEO", GetMediaSubtypeName(MEDIASUBTYPE_MPEG2_VIDEO, true));
    EXPECT_STREQ("PCM", GetMediaSubtypeName(MEDIASUBTYPE_PCM, true));
    EXPECT_STREQ("unknown", GetMediaSubtypeName(CLSID_FilterGraph, true));
}

class CaptureController : public ::testing::Test {
protected:
    // The variable is set before any controller enumerates, so that the test camera is there to be
    // listed. COM has to be initialised before the graph classes are registered.
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
    }
    void TearDown() override {
        // The unplugged state outlives a single controller. TearDown runs even when an ASSERT ends
        // a test early, so a camera unplugged midway is back for the next test.
        dshow::testpattern::SetUnplugged(false);
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
};

TEST_F(CaptureController, EnumeratesEachDeviceOnceAndRefusesWrongRecords) {
    CCaptureControllerBase c;
    EXPECT_EQ(E_POINTER, c.EnumerateDevices(nullptr, 2));
    int count = -1;
    // Bits 1, 2 and 5 together: a device that meets two conditions is still listed once.
    c.EnumerateDevices(&count, 0x26);
    ASSERT_GE(count, 1);
    EXPECT_EQ(static_cast<size_t>(count), c.DeviceCount());
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    EXPECT_STREQ("Movanto Test Pattern Camera", d.friendlyName);
    EXPECT_EQ(1u, d.kind & 0x0F);
    // The caller's size field has to match the record exactly; 1036 is refused before anything is
    // filled in as a success.
    d.size = 1036;
    EXPECT_EQ(E_INVALIDARG, c.GetDevice(0, &d));
    d.size = WOX_VIDEO_DEVICE_SIZE;
    // The index equal to the count is one past the end. The size is corrected first, so only the
    // index can cause this failure.
    EXPECT_EQ(E_FAIL, c.GetDevice(count, &d));
    EXPECT_EQ(E_POINTER, c.GetDevice(0, nullptr));
    EXPECT_EQ(0, c.ClearDeviceList());
    // The first clear had a list to drop and answers 0; the second finds it already empty and
    // answers 1.
    EXPECT_EQ(1, c.ClearDeviceList());
}

TEST_F(CaptureController, IdentifiesTheTestCameraFromItsRegistryFacts) {
    CCaptureControllerBase c;
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    ASSERT_GE(count, 1);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    ASSERT_EQ(S_OK, c.GetDevice(0, &d));
    EXPECT_STREQ("ROOT\\MOVANTO_TESTCAPTURE\\0000", GetCaptureDeviceInstance(d.moniker));
    EXPECT_EQ(1, IsDevicePresent(d.moniker, KSCATEGORY_CAPTURE, nullptr));
    EXPECT_FALSE(HasTvTuner(d.moniker));
    EXPECT_EQ(0, IsDVDevice(d.moniker));
    // Only the major type and subtype are set, and the match rests on those two. The same record
    // with an MPEG-2 subtype is then refused, so the camera is not simply matching any video type.
    AM_MEDIA_TYPE yuy2{};
    yuy2.majortype = MEDIATYPE_Video;
    yuy2.subtype = MEDIASUBTYPE_YUY2;
    EXPECT_EQ(1, DeviceHasOutputMediaType(d.moniker, yuy2));
    yuy2.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    EXPECT_EQ(0, DeviceHasOutputMediaType(d.moniker, yuy2));
    EXPECT_EQ(0, IsDevicePresent(nullptr, KSCATEGORY_CAPTURE, nullptr));
    EXPECT_EQ(0u, GetDeviceKind(nullptr));
    EXPECT_TRUE(GetMonikerFriendlyName(nullptr).IsEmpty());
}

TEST_F(CaptureController, BindsRunsTwiceHoldingTheSystemAwakeOnceAndLosesTheDevice) {
    CCaptureControllerBase c;
    EXPECT_EQ(E_POINTER, c.BindDevice(nullptr));
    WOXDeviceOpenRecord none{};
    none.size = 40;
    EXPECT_EQ(E_FAIL, c.BindDevice(&none)) << "no moniker";
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8); // exactly 2 would list the sound inputs
    WOXDeviceOpenRecord open{};
    open.size = 40;
    // The device is named by its index in the enumerated list, so no moniker is needed, but
    // EnumerateDevices must have run on this same controller first.
    open.flags = WOX_OPEN_FROM_LIST | WOX_OPEN_MAJOR_TYPE | WOX_OPEN_KEEP_FIRST_PIN;
    open.listIndex = 0;
    open.majorType = MEDIATYPE_Video;
    const HRESULT bound = c.BindDevice(&open);
    ASSERT_TRUE(SUCCEEDED(bound)) << std::hex << bound;
    ASSERT_NE(nullptr, c.CapturePin());
    ASSERT_NE(nullptr, c.PreviewPin());
    PIN_INFO info{};
    c.CapturePin()->QueryPinInfo(&info);
    // QueryPinInfo hands out a counted reference to the filter; without this Release the camera
    // filter would outlive the graph.
    info.pFilter->Release();
    EXPECT_EQ(std::u16string(u"Capture"), std::u16string(info.achName));
    EXPECT_EQ(E_FAIL, c.BindDevice(&open)) << "a graph exists already";
    EXPECT_EQ(E_FAIL, c.PushDisplayParameters());
    // The camera's driver dialog is its controls' page in the property frame (answered here);
    // its pins have no pages; without a window there is nothing to ask.
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
    EXPECT_EQ(E_FAIL, c.ShowDriverDialog(nullptr));
    std::vector<std::string> asked;
    // The hook stands in for the user and records each question. It captures a local by reference
    // and is therefore removed as soon as both dialogs were asked for. Cancelling the frame still
    // counts as S_OK.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.kind);
        return IDCANCEL;
    });
    EXPECT_EQ(S_OK, c.ShowDriverDialog(window));
    EXPECT_EQ(0, c.ShowFormatDialog(window));
    win32::SetAnswerHook(nullptr);
    EXPECT_EQ(std::vector<std::string>{"Dialog:Propriétés"}, asked) << "the frame once, for the filter";
    EXPECT_FALSE(c.UsesVfwDialogs());
    EXPECT_EQ(0, c.CheckDvOutput());

    IBaseFilter* nullRenderer = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&nullRenderer)));
    // Both ends of a direct connection must be in the graph, so the renderer is added before its
    // pin is joined to the capture pin. It swallows the frames, which gives the graph something to
    // run.
    c.Graph()->AddFilter(nullRenderer, u"Null Renderer");
    IPin* in = nullptr;
    dshow::FindInputPin(nullRenderer, &in, TRUE);
    ASSERT_EQ(S_OK, c.Graph()->ConnectDirect(c.CapturePin(), in, nullptr));
    in->Release();
    ASSERT_EQ(S_OK, c.OpenMediaEvents());

    // Holds are counted for the whole process, so the test compares with the number found here.
    // Running twice adds a single hold, and losing the device must give exactly that one back.
    const int before = SystemAwakeHolds();
    EXPECT_TRUE(SUCCEEDED(c.RunGraph()));
    EXPECT_TRUE(SUCCEEDED(c.RunGraph()));
    EXPECT_EQ(before + 1, SystemAwakeHolds());
    EXPECT_TRUE(win32::DisplayRequired());
    EXPECT_EQ(0, c.HandleGraphEvents());
    dshow::testpattern::SetUnplugged(true);
    int lost = 0;
    // The loss arrives as a graph event some time after unplugging, so it is polled for, with a
    // limit. When HandleGraphEvents answers 1, the controller has already dropped its filter, its
    // graph and the awake hold.
    for (int i = 0; i < 300 && !lost; ++i)
        lost = c.HandleGraphEvents();
    EXPECT_EQ(1, lost);
    EXPECT_EQ(nullptr, c.CaptureFilter());
    EXPECT_EQ(nullptr, c.Graph());
    EXPECT_EQ(before, SystemAwakeHolds());
    // This is the test's own reference from CoCreateInstance, separate from the one the graph
    // held.
    nullRenderer->Release();
}

// A renderer that counts its frames; told to, it holds the next one a while, as a slow file
// writer does, before the tee hands that frame on to its other output.
class CountingSink;
class CountingPin final : public CBaseInputPin {
public:
    CountingPin(CountingSink* sink, CCritSec* lock, HRESULT* hr);
    // Takes whatever type the tee offers, since only the number of frames matters.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    CountingSink* m_sink;
};

// The streaming thread writes the counters while the test thread reads them, hence the atomics;
// holding is guarded by the mutex and announced through changed.
class CountingSink final : public CBaseFilter {
public:
    CountingSink()
        : CBaseFilter("CountingSink", nullptr, &m_lockOwn, GUID_NULL), m_pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    std::atomic<int> frames{0};
    std::atomic<bool> holdNext{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;

private:
    // The lock and the result are declared before the pin, because members are built in this order
    // and the pin's constructor receives the addresses of both.
    CCritSec m_lockOwn;
    HRESULT m_hr = S_OK;
    CountingPin m_pin;
};

CountingPin::CountingPin(CountingSink* sink, CCritSec* lock, HRESULT* hr)
    : CBaseInputPin("CountingPin", sink, lock, hr, u"In"), m_sink(sink) {}

STDMETHODIMP CountingPin::Receive(IMediaSample* sample) {
    // The base class refuses a sample once the filter is stopped or flushing, and a refused frame
    // is not counted. That is how a sink stopped too early would show up in the totals.
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    m_sink->frames.fetch_add(1);
    // The exchange clears the request as it reads it, so exactly one frame is held.
    if (m_sink->holdNext.exchange(false)) {
        {
            // The lock covers only the flag. It is released before the sleep, so the test thread
            // can wake and call StopGraph while this frame is still being held.
            std::lock_guard<std::mutex> lock(m_sink->mutex);
            m_sink->holding = true;
        }
        m_sink->changed.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return S_OK;
}

// The camera feeds a Smart Tee whose capture output goes to one sink and its second output to
// another (a take's picture and its sound). Stopped while the first sink still holds a frame, the
// frame reaches the second sink as well: the source stops before the sinks do.
TEST_F(CaptureController, AStopWhileAFrameIsHandedOnLetsEverySinkHaveIt) {
    CCaptureControllerBase c;
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST | WOX_OPEN_MAJOR_TYPE | WOX_OPEN_KEEP_FIRST_PIN;
    open.majorType = MEDIATYPE_Video;
    ASSERT_TRUE(SUCCEEDED(c.BindDevice(&open)));
    IBaseFilter* tee = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&tee)));
    auto* first = new CountingSink;
    auto* second = new CountingSink;
    // The base filter starts at a count of 0. This reference is the test's own and keeps the
    // counters readable after the graph lets the sinks go.
    first->AddRef();
    second->AddRef();
    ASSERT_EQ(S_OK, c.Graph()->AddFilter(tee, u"Smart Tee"));
    ASSERT_EQ(S_OK, c.Graph()->AddFilter(first, u"Picture"));
    ASSERT_EQ(S_OK, c.Graph()->AddFilter(second, u"Sound"));
    IPin* in = nullptr;
    ASSERT_EQ(0, dshow::FindInputPin(tee, &in, TRUE));
    ASSERT_EQ(S_OK, c.Graph()->ConnectDirect(c.CapturePin(), in, nullptr));
    in->Release();
    IPin* capture = nullptr;
    IPin* preview = nullptr;
    ASSERT_EQ(S_OK, tee->FindPin(u"Capture", &capture));
    ASSERT_EQ(S_OK, tee->FindPin(u"Preview", &preview));
    // GetPin lends its pointer without adding a reference, so nothing is released for it, unlike
    // the two pins that FindPin returned.
    ASSERT_EQ(S_OK, c.Graph()->ConnectDirect(capture, first->GetPin(0), nullptr));
    ASSERT_EQ(S_OK, c.Graph()->ConnectDirect(preview, second->GetPin(0), nullptr));
    capture->Release();
    preview->Release();
    ASSERT_TRUE(SUCCEEDED(c.RunGraph()));
    // Waits up to 500 * 10 ms, five seconds, for three frames at the second sink, which proves
    // that both branches of the tee are running before one is held up.
    for (int i = 0; i < 500 && second->frames.load() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(second->frames.load(), 3) << "the camera delivers";
    first->holdNext = true;
    {
        std::unique_lock<std::mutex> lock(first->mutex);
        // The predicate also covers a frame that was held before the wait began; without it that
        // notification would be missed.
        ASSERT_TRUE(first->changed.wait_for(lock, std::chrono::seconds(10), [&] { return first->holding; }));
    }
    c.StopGraph();
    // The first sink counts a frame before holding it, the second only when the tee passes it on.
    // With 8 frames at the first, the second has 7 during the hold; it reaches 8 only if it still
    // accepts samples when the hold ends.
    EXPECT_EQ(first->frames.load(), second->frames.load()) << "the frame held when the stop came";
    c.Graph()->RemoveFilter(first);
    c.Graph()->RemoveFilter(second);
    c.Graph()->RemoveFilter(tee);
    tee->Release();
    first->Release();
    second->Release();
}

TEST(CaptureMediaEvents, TextsByCode) {
    // Known codes give a fixed line ending in a newline: 31 is EC_DEVICE_LOST and 1 is
    // EC_COMPLETE. A code without a text, such as 15, gets the general line instead of null.
    EXPECT_STREQ("MediaEvent (DX8!) -   The device has gone.\n", CCaptureControllerBase::MediaEvent(31));
    EXPECT_STREQ("MediaEvent -   All data has been rendered.\n", CCaptureControllerBase::MediaEvent(1));
    EXPECT_STREQ("MediaEvent - no known (DShow6) EVENT!\n", CCaptureControllerBase::MediaEvent(15));
}

} // namespace
