// The generic capture controller: its table and interfaces, the factory's product tests, the
// format searches, the preset list and its scores, the disc-fit arithmetic, the remembered
// choice, the device modules and the sample-rate correction.
#include "capture/CaptureCommands.h"
#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"
#include "capture/RecordItem.h"
#include "capture/SubFileWriter.h"
#include "TestSupport.h"
#include "core/AppServices.h"

#include <devenum.h>
#include <dshow/CaptureDevices.h>
#include <dshow/DvFilters.h>
#include <dshow/PictureToRgb24.h>
#include <dshow/graph.h>
#include <uuids.h>
#include <win32/timeapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A device known only by its display name.
class NamedMoniker final : public IMoniker {
public:
    explicit NamedMoniker(std::u16string name) : m_name(std::move(name)) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMoniker)) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP BindToObject(IBindCtx*, IMoniker*, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_FAIL;
    }
    STDMETHODIMP BindToStorage(IBindCtx*, IMoniker*, REFIID, void** out) override {
        if (out)
            *out = nullptr;
        return E_FAIL;
    }
    STDMETHODIMP IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
    STDMETHODIMP GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override {
        const size_t bytes = (m_name.size() + 1) * sizeof(char16_t);
        *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        std::memcpy(*name, m_name.c_str(), bytes);
        return S_OK;
    }

private:
    std::u16string m_name;
    ULONG m_refs = 1;
};

std::u16string Wide(const char* s) {
    return std::u16string(s, s + std::strlen(s));
}

// A controller whose capture list the test fills, without a device.
class ListController : public CDirectShowController {
public:
    ListController() : CDirectShowController("test", nullptr, nullptr) {}
    CaptureFormatList& Formats() { return m_captureFormats; }
    void SetStandard(long standard) { m_videoStandard = standard; }
    void SetCurrent(int index) { m_currentPreset = index; }
    std::vector<CCapturePresetData>& PresetList() { return m_presets; }
};

// One entry of a list: a size range, an interval range (100 ns) and a subtype.
CaptureFormatRecord Entry(int minW, int minH, int maxW, int maxH, int64_t minT, int64_t maxT,
                          const GUID& subtype = MEDIASUBTYPE_YUY2) {
    CaptureFormatRecord e{};
    e.mt.majortype = MEDIATYPE_Video;
    e.mt.subtype = subtype;
    e.mt.formattype = FORMAT_VideoInfo;
    e.caps.MinOutputSize = SIZE{minW, minH};
    e.caps.MaxOutputSize = SIZE{maxW, maxH};
    e.caps.MinFrameInterval = minT;
    e.caps.MaxFrameInterval = maxT;
    e.vih.AvgTimePerFrame = minT;
    e.vih.bmiHeader = BITMAPINFOHEADER{40, maxW, maxH, 1, 16, 0, 0, 0, 0, 0, 0};
    return e;
}

CaptureFormatRequest Request(int num, int den, int w, int h, CaptureFormatRecord* result = nullptr,
                             const GUID& subtype = GUID_NULL) {
    CaptureFormatRequest r{};
    r.numerator = num;
    r.denominator = den;
    r.width = w;
    r.height = h;
    r.subtype = subtype;
    r.list = CAPTURE_LIST_CAPTURE;
    r.result = result;
    return r;
}

std::vector<uint32_t> Keys(const std::vector<CCapturePresetData>& presets) {
    std::vector<uint32_t> keys;
    for (const CCapturePresetData& p : presets)
        keys.push_back(p.key);
    return keys;
}

// ---- the table ----

TEST(CaptureControllerTable, SlotsStandInTheirFixedOrder) {
    ListController c;
    IWOXCaptureController* primary = &c;
    EXPECT_EQ(0, primary->IsChannelArchiveFile("x"));
    EXPECT_EQ(0, primary->IsHardwareEncoder());
    EXPECT_EQ(1, primary->IsAnalogDevice());
    int32_t digital = 7;
    EXPECT_EQ(E_FAIL, primary->GetDigitalStreamInfo(&digital));
    EXPECT_EQ(0, digital);
    EXPECT_EQ(E_FAIL, primary->DvbHook26(0));
    EXPECT_EQ(E_NOTIMPL, primary->GetStatus(nullptr, nullptr, 0));
    EXPECT_EQ(E_NOTIMPL, primary->Reserved12(nullptr));
    EXPECT_EQ(E_NOTIMPL, primary->SetStatus(nullptr, 0, 0)) << "only the screen-capture device takes it";
    EXPECT_EQ(0, primary->DvbHook71(CString("file")));
    EXPECT_EQ(E_POINTER, primary->GetCapturePin(nullptr));
    IPin* pin = nullptr;
    EXPECT_EQ(E_POINTER, primary->GetPreviewPin(&pin)) << "no device: no pin";
    EXPECT_EQ(E_FAIL, primary->ShowDriverDialog(nullptr, 4));
}

TEST(CaptureControllerTable, InterfacesAnswerAsTheirIdentities) {
    ListController c;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, c.QueryInterface(IID_IWOXTuner, nullptr));
    ASSERT_EQ(S_OK, c.QueryInterface(IID_IWOXTuner, &out));
    EXPECT_EQ(static_cast<IWOXTuner*>(&c), out);
    static_cast<IWOXTuner*>(out)->Release();
    ASSERT_EQ(S_OK, c.QueryInterface(IID_IWOXStatus, &out));
    EXPECT_EQ(static_cast<IWOXCaptureController*>(&c), out);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(E_NOINTERFACE, c.QueryInterface(IID_IMoniker, &out));
    EXPECT_EQ(nullptr, out);
    // The status record with 35190 at byte 4 keeps the export proxy out; byte 52 is the option.
    BYTE record[64] = {};
    const uint32_t id = CAPTURE_STATUS_NO_EXPORT_PROXY, option = 0x1234;
    std::memcpy(record + 4, &id, 4);
    std::memcpy(record + 52, &option, 4);
    EXPECT_EQ(E_POINTER, c.SetHostInfo(nullptr));
    EXPECT_EQ(S_OK, c.SetHostInfo(reinterpret_cast<const WOXHostInfo*>(record)));
    EXPECT_TRUE(c.ControllerFlags() & CAPTURE_FLAG_NO_EXPORT_PROXY);
}

// ---- the factory ----

TEST(ControllerFactory, ProductsAreKnownByTheirDisplayNames) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t label;
        int grabsterPart;
        bool hauppauge;
    } cases[] = {
        {"@DEVICE:PNP:\\\\?\\PCI#VEN_4444&DEV_0016&SUBSYS_88010070#3&61AAA01&0&48", 0, 0, 0, true},
        {"\\\\?\\usb#vid_0ccd&pid_003c&mi_00#6&1", 1, 9315, 1, false},
        // Both interfaces named: the video part wins.
        {"USB#VID_0CCD&PID_003C&MI_00&VID_0CCD&PID_003C&MI_01", 1, 9315, 1, false},
        {"USB#VID_0CCD&PID_003C&MI_01#7", 1, 9315, 1, false}, // "USB" and "AUDIO" absent: part 2? no, MI_01
        {"GRABSTER SERIES, WAVEIN", 0, 9315, 2, false},
        {"USB#VID_0CCD&PID_0084#1", 7, 9316, 0, false},
        {"USB#VID_0CCD&PID_0039#1", 2, 9317, 0, false},
        {"USB#VID_0CCD&PID_0096#1", 9, 9318, 0, false},
        {"USB#VID_EB1A&PID_2861#1", 4, 0, 0, false},
        {"USB#VID_05E1&PID_0408#1", 6, 9319, 0, false},
        {"USB#VID_0413&PID_6F07#1", 5, 9320, 0, false},
        {"USB#VID_18B4&PID_1689#1", 0, 9321, 0, false},
        {"USB#VID_1B80&PID_E3D6#1", 8, 9322, 0, false},
        {"USB#VID_1B80&PID_E34B#1", 10, 9323, 0, false},
        {"ROOT\\MOVANTO_TESTCAPTURE\\0000", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        CString upper(c.name);
        upper.MakeUpper();
        SCOPED_TRACE(c.name);
        NamedMoniker m(Wide(c.name));
        EXPECT_EQ(c.kind, GetUsbDeviceKind(&m));
        int part = -1;
        const bool series = IsGrabsterSeriesDevice(&m, &part);
        // "USB#VID_0CCD&PID_003C&MI_01" holds "USB" but not "AUDIO": its sound part.
        const int wantPart = std::strstr(c.name, "MI_01#") ? 2 : c.grabsterPart;
        EXPECT_EQ(wantPart, part);
        EXPECT_EQ(wantPart != 0, series);
        EXPECT_EQ(wantPart == 2, IsGrabsterAudioDevice(&m));
        EXPECT_EQ(c.hauppauge, IsHauppaugeWinPvrDevice(&m));
        CString label;
        const HRESULT hr = GetCaptureDeviceLabel(&m, &label);
        EXPECT_EQ(c.label ? S_OK : 1, hr);
        EXPECT_EQ(c.label, CaptureDeviceLabelIdOfName(upper));
    }
    CString label;
    EXPECT_EQ(E_POINTER, GetCaptureDeviceLabel(nullptr, &label));
    EXPECT_EQ(1, GetCaptureDeviceLabel(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle), &label));
    NamedMoniker grabby(u"USB#VID_0CCD&PID_0096#1");
    ASSERT_EQ(S_OK, GetCaptureDeviceLabel(&grabby, &label));
    EXPECT_STREQ("Terratec Grabby", label);
}

TEST(ControllerFactory, TheFittingKindIsMadeAndTheRecorderFlagFollows) {
    IWOXCaptureController* generic = CreateCaptureController(nullptr, 1);
    ASSERT_NE(nullptr, generic);
    EXPECT_EQ(1, g_ForRecorder);
    EXPECT_EQ(nullptr, dynamic_cast<CHauppaugeWinPVR*>(generic));
    EXPECT_EQ(0, generic->HasOwnAudioPin()) << "no device: no audio pin";
    EXPECT_EQ(0u, generic->Release());

    IWOXCaptureController* reserved =
        CreateCaptureController(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle), 0);
    ASSERT_NE(nullptr, reserved);
    EXPECT_EQ(0, g_ForRecorder);
    EXPECT_EQ(nullptr, dynamic_cast<CHauppaugeWinPVR*>(reserved));
    reserved->Release();

    NamedMoniker pvr(u"@device:pnp:\\\\?\\pci#ven_4444&dev_0803&subsys_40000070#4&1");
    IWOXCaptureController* hauppauge = CreateCaptureController(&pvr, 0);
    ASSERT_NE(nullptr, dynamic_cast<CHauppaugeWinPVR*>(hauppauge));
    EXPECT_EQ(1, hauppauge->HasOwnAudioPin());
    EXPECT_EQ(1, hauppauge->TrySubtype(MEDIASUBTYPE_YUY2));
    hauppauge->Release();

    // A Grabster AV 400 whose filter offers no MPEG-2 stream, and a DVB stick without the DVB
    // side's controller, get the generic controller.
    for (const char16_t* name : {u"USB#VID_0CCD&PID_0039#1", u"USB#VID_13D3&PID_3202#1"}) {
        NamedMoniker m(name);
        IWOXCaptureController* c = CreateCaptureController(&m, 0);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(nullptr, dynamic_cast<CHauppaugeWinPVR*>(c));
        EXPECT_EQ(1, c->IsAnalogDevice());
        c->Release();
    }
}

// ---- format records and searches ----

TEST(CaptureFormats, BlocksAreStoredInTheVideoInfo2Layout) {
    // A webcam's FORMAT_VideoInfo block: the head in the first 48 bytes, the bitmap header at its
    // VIDEOINFOHEADER2 place, interlace and aspect zero.
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = 400000;
    vih.dwBitRate = 123;
    vih.bmiHeader = BITMAPINFOHEADER{40, 640, 480, 1, 16, 0x32595559, 614400, 0, 0, 0, 0};
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.formattype = FORMAT_VideoInfo;
    mt.cbFormat = sizeof vih;
    mt.pbFormat = reinterpret_cast<BYTE*>(&vih);
    CaptureFormatRecord r{};
    r.vih.dwInterlaceFlags = 0xFF;
    StoreFormatBlock(&r, mt);
    EXPECT_EQ(400000, r.vih.AvgTimePerFrame);
    EXPECT_EQ(123u, r.vih.dwBitRate);
    EXPECT_EQ(0u, r.vih.dwInterlaceFlags);
    EXPECT_EQ(0u, r.vih.dwPictAspectRatioX);
    EXPECT_EQ(640, r.vih.bmiHeader.biWidth);
    EXPECT_EQ(480, r.vih.bmiHeader.biHeight);
    // A block shorter than its type: nothing stored.
    CaptureFormatRecord untouched{};
    mt.cbFormat = 40;
    StoreFormatBlock(&untouched, mt);
    EXPECT_EQ(0, untouched.vih.bmiHeader.biWidth);
    // The copy owns its block.
    mt.cbFormat = sizeof vih;
    CopyFormatBlock(&r, mt);
    ASSERT_NE(nullptr, r.mt.pbFormat);
    EXPECT_NE(mt.pbFormat, r.mt.pbFormat);
    EXPECT_EQ(0, std::memcmp(r.mt.pbFormat, &vih, sizeof vih));
    ClearFormatRecord(&r);
    EXPECT_EQ(nullptr, r.mt.pbFormat);
}

TEST(CaptureFormats, StoredBlocksAreSetWithTheSizeOfTheBlockBuilt) {
    struct Case {
        const GUID* format;
        size_t size;
    } cases[] = {{&FORMAT_VideoInfo, 88},
                 {&FORMAT_MPEGVideo, 88},
                 {&FORMAT_VideoInfo2, 112},
                 {&FORMAT_MPEG2Video, 112}};
    for (const Case& c : cases) {
        CaptureFormatRecord r{};
        r.mt.formattype = *c.format;
        r.vih.AvgTimePerFrame = 333667;
        r.vih.bmiHeader = BITMAPINFOHEADER{40, 720, 480, 1, 16, 0, 0, 0, 0, 0, 0};
        const std::vector<BYTE> block = BuildStoredFormatBlock(r);
        ASSERT_EQ(c.size, block.size()) << "never the 16 bytes of a truncated block";
        LONG width = 0;
        std::memcpy(&width, block.data() + (c.size == 88 ? 48 : 72) + 4, 4);
        EXPECT_EQ(720, width);
    }
    CaptureFormatRecord none{};
    none.mt.formattype = FORMAT_None;
    EXPECT_TRUE(BuildStoredFormatBlock(none).empty());
    CaptureFormatRecord complete = Entry(720, 576, 720, 576, 400000, 400000);
    EXPECT_EQ(1, IsFormatRecordComplete(complete));
    complete.caps.MaxFrameInterval = 0;
    EXPECT_EQ(0, IsFormatRecordComplete(complete));
}

TEST(CaptureFormats, TheListSearchTakesRangesSingleIntervalsAndMpegTypes) {
    CaptureFormatList list;
    list.Append(Entry(320, 240, 720, 576, 333667, 2000000));                      // a range 5 .. 29.97
    list.Append(Entry(720, 480, 720, 480, 333667, 333667));                       // one interval, NTSC
    list.Append(Entry(1280, 720, 1280, 720, 400000, 400000, MEDIASUBTYPE_RGB24)); // one interval, 25
    struct Case {
        int num, den, w, h;
        GUID subtype;
        int found;
        int64_t time;
    } cases[] = {
        {30000, 1001, 720, 480, GUID_NULL, 1, 333667}, // 333666 is taken as 333667
        {25, 1, 640, 480, GUID_NULL, 1, 400000},
        {25, 1, 800, 600, GUID_NULL, 0, 0},             // no size range holds it
        {30, 1, 720, 480, GUID_NULL, 0, 0},             // 333333: 0.1 % off the single interval
        {25012, 1000, 1280, 720, GUID_NULL, 1, 399808}, // 192 under 400000: within 0.05 %
        {25013, 1000, 1280, 720, GUID_NULL, 0, 0},      // 208 under it: outside
        {25, 1, 1280, 720, MEDIASUBTYPE_YUY2, 0, 0},    // the size exists only as RGB24
        {25, 1, 1280, 720, MEDIASUBTYPE_RGB24, 1, 400000},
        {1, 1, 4000, 3000, MEDIASUBTYPE_MPEG2_VIDEO, 0, 0}, // MPEG: no entry of the type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.num << "/" << c.den << " " << c.w << "x" << c.h);
        CaptureFormatRecord out{};
        EXPECT_EQ(c.found, SearchFormatByList(list, Request(c.num, c.den, c.w, c.h, &out, c.subtype)));
        if (c.found) {
            EXPECT_EQ(c.time, out.vih.AvgTimePerFrame);
            EXPECT_EQ(c.w, out.vih.bmiHeader.biWidth);
            EXPECT_EQ(c.h, out.vih.bmiHeader.biHeight);
        }
        ClearFormatRecord(&out);
    }
    // An MPEG entry is taken whatever the size and rate, with the size asked for.
    list.Append(Entry(720, 576, 720, 576, 400000, 400000, MEDIASUBTYPE_MPEG2_VIDEO));
    CaptureFormatRecord out{};
    EXPECT_EQ(1, SearchFormatByList(list, Request(30, 1, 352, 288, &out, MEDIASUBTYPE_MPEG2_VIDEO)));
    EXPECT_EQ(352, out.vih.bmiHeader.biWidth);
    ClearFormatRecord(&out);
}

TEST(CaptureFormats, TheRangeSearchAcceptsTheNearestBoundUnderFifteenPercent) {
    CaptureFormatList list;
    list.Append(Entry(640, 480, 640, 480, 333667, 666667)); // 15 .. 29.97
    struct Case {
        int num, den;
        int found;
        int64_t time;
    } cases[] = {
        {20, 1, 1, 333667 + 0}, // inside: copied unchanged (its own frame time)
        {32, 1, 1, 333667},     // 312500: 6.8 % below the nearest bound
        {40, 1, 0, 0},          // 250000: 33 % off
        {13, 1, 1, 666667},     // 769230: 13.3 % off the upper bound
        {12, 1, 0, 0},          // 833333: 20 % off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        CaptureFormatRecord out{};
        EXPECT_EQ(c.found, SearchFormatByRange(list, Request(c.num, c.den, 640, 480, &out)));
        if (c.found)
            EXPECT_EQ(c.time, out.vih.AvgTimePerFrame);
        ClearFormatRecord(&out);
    }
}

// ---- presets ----

// A registry store of the test's own (the platform keeps HKEY_CURRENT_USER below
// XDG_CONFIG_HOME), so that remembered choices neither leak between tests nor touch the user's.
class CapturePresetStore : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/h144ctl_store_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        m_dir = dir;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            m_old = old;
            m_hadOld = true;
        }
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        g_ForRecorder = 0;
    }
    void TearDown() override {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string StoreFile() const { return m_dir + "/movanto/registry/user.reg"; }

private:
    std::string m_dir, m_old;
    bool m_hadOld = false;
};

TEST(CapturePresets, TheBestPresetScoresKindSizeAndRate) {
    auto preset = [](uint32_t kind, int32_t w, int32_t h, double rate) {
        CCapturePresetData p;
        p.kind = kind;
        p.width = w;
        p.height = h;
        p.frameRate = rate;
        return p;
    };
    const std::vector<CCapturePresetData> presets = {
        preset(1024, 320, 240, 25),      // 30 + 0 + 10 = 40
        preset(1024, 720, 576, 25),      // 30 + 10 + 10 = 50
        preset(0x2000000, 720, 576, 25), // 0 + 10 + 10 = 20
        preset(1024, 480, 576, 25),      // 30 + 3 + 10 = 43
        preset(1024, 720, 576, 25),      // ties with index 1: the earlier wins
    };
    struct Case {
        uint32_t kind;
        int num, den, lines, width;
        int index;
    } cases[] = {
        {1024, 25000, 1000, 576, 720, 1},
        {0x2000000, 25000, 1000, 576, 720, 2},
        {1024, 30000, 1001, 480, 720, 0}, // no 480-line preset: equal scores, the first wins
        {8192, 25000, 1000, 576, 480, 3}, // no kind matches: the exact size 480 x 576 wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.width << "x" << c.lines);
        EXPECT_EQ(c.index, FindBestPresetIn(presets, c.kind, c.num, c.den, c.lines, c.width));
    }
    EXPECT_EQ(-1, FindBestPresetIn({}, 1024, 25, 1, 576, 720));
    EXPECT_EQ(-1, FindBestPresetIn({preset(8192, 1920, 1080, -1)}, 1024, 25, 1, 576, 720))
        << "no score above 0";
}

TEST(CapturePresets, TheDiscFitArithmetic) {
    struct Case {
        uint32_t key;
        double seconds;
        uint32_t video, minVideo, maxVideo, audio;
        bool checked, fits, adaptable;
        double size;
        uint32_t adapted;
    } cases[] = {
        {46, 299, 8000000, 2000000, 9000000, 192000, false, false, false, 0, 0},
        {42, 3600, 8000000, 2000000, 9000000, 192000, false, false, false, 0, 0}, // no disc
        // One hour of DVD at 6 Mbit/s: (6e6 + 192e3) * 1.08 * 3600 / 8 = 3.009 GB.
        {46, 3600, 6000000, 2000000, 9000000, 192000, true, true, true, 3009312000.0, 9478781},
        // Two hours at 8 Mbit/s does not fit; at 2 Mbit/s it would: 4.7e9 / 1.08 / 7200 * 8 - 192e3.
        {0x100 | 46, 7200, 8000000, 2000000, 9000000, 192000, true, false, true, 7962624000.0, 4643390},
        // A VCD of 80 minutes at 1150 kbit/s with 224 kbit/s sound: 713 MB, the minimum does not fit.
        {47, 4800, 1150000, 1150000, 1150000, 224000, true, false, false, 890352000.0, 827812},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.seconds);
        const DiscFitFacts f = ComputeDiscFit(c.key, c.seconds, c.video, c.minVideo, c.maxVideo, c.audio);
        EXPECT_EQ(c.checked, f.checked);
        if (!c.checked)
            continue;
        EXPECT_EQ(c.fits, f.fits);
        EXPECT_EQ(c.adaptable, f.adaptable);
        EXPECT_NEAR(c.size, f.size, 1.0);
        EXPECT_NEAR(double(c.adapted), double(f.adaptedVideoRate), 1.0);
    }
    EXPECT_STREQ("2.80 GB", FormatDiscSize(3009312000.0));
    EXPECT_STREQ("650.000000 MB", FormatDiscSize(681574400.0));
}

TEST_F(CapturePresetStore, DevicePresetsFollowWhatTheDeviceDelivers) {
    struct Case {
        const char* what;
        long standard;
        std::vector<CaptureFormatRecord> formats;
        std::vector<uint32_t> keys;
        double rate34; // the rate of key 34, 0 when absent
    };
    std::vector<Case> cases;
    // The test pattern's PAL mode: 720 x 576 and every smaller size from 5 to 25 fps.
    cases.push_back({"PAL card",
                     0,
                     {Entry(160, 120, 720, 576, 400000, 2000000)},
                     {34, 35, 36, 37, 38, 39, 40, 41, 42, 45},
                     12.5});
    // An NTSC card from 15 to 29.97 fps: 480 lines, half the rate within the range search's reach.
    cases.push_back({"NTSC card",
                     1,
                     {Entry(160, 120, 720, 480, 333667, 666667)},
                     {34, 35, 36, 37, 38, 39, 40, 41, 42, 45},
                     14.985});
    // A PAL grabber with 15 fps only, at 160 x 120: half the rate (12.5) is refused, 15 is
    // taken; the custom preset falls back to that format.
    cases.push_back({"PAL grabber, 15 fps", 0, {Entry(160, 120, 160, 120, 666667, 666667)}, {34, 45}, 15});
    // A webcam of 352 x 288 at 30 fps whose format states no rate: no preset, no custom one.
    CaptureFormatRecord noRate = Entry(352, 288, 352, 288, 333333, 333333);
    noRate.vih.AvgTimePerFrame = 0;
    cases.push_back({"small webcam", 0, {noRate}, {}, 0});
    // A webcam with 640 x 480 at 30 fps only: the custom preset falls back to its format.
    cases.push_back({"VGA webcam", 0, {Entry(640, 480, 640, 480, 333333, 333333)}, {45}, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListController controller;
        for (const CaptureFormatRecord& f : c.formats)
            controller.Formats().Append(f);
        controller.SetStandard(c.standard);
        controller.RebuildPresets(0);
        EXPECT_EQ(c.keys, Keys(controller.Presets()));
        double rate34 = 0;
        for (const CCapturePresetData& p : controller.Presets()) {
            EXPECT_EQ(PRESET_KIND_JPEG_FRAMES, p.kind);
            EXPECT_FALSE(p.name.IsEmpty()) << p.key;
            if (p.key == 34)
                rate34 = p.frameRate;
            if (p.key == 42)
                EXPECT_EQ(c.standard == 1 ? 480 : 576, p.height);
        }
        EXPECT_NEAR(c.rate34, rate34, 0.01);
    }
}

TEST_F(CapturePresetStore, QueriesAnswerForBadIndexesAndKeys) {
    ListController c;
    c.Formats().Append(Entry(160, 120, 720, 576, 400000, 2000000));
    c.RebuildPresets(0);
    int count = 0;
    ASSERT_EQ(S_OK, c.GetPresetCount(&count));
    ASSERT_GT(count, 3);
    CString name;
    EXPECT_EQ(E_INVALIDARG, c.GetPresetName(-1, &name));
    EXPECT_EQ(E_INVALIDARG, c.GetPresetName(count, &name));
    ASSERT_EQ(S_OK, c.GetPresetName(0, &name));
    EXPECT_STREQ("WOXV: Vidéo WEB-Serveur", name);
    int index = -1;
    EXPECT_EQ(E_POINTER, c.FindPresetByKey(42, nullptr));
    EXPECT_EQ(S_OK, c.FindPresetByKey(42, &index));
    EXPECT_EQ(42u, c.Presets()[size_t(index)].key);
    EXPECT_EQ(E_FAIL, c.FindPresetByKey(99, &index));
    // The best JPEG-frame preset is selected without a stored choice: "qualité DVD".
    ASSERT_EQ(S_OK, c.GetCurrentPreset(&index));
    EXPECT_EQ(42u, c.Presets()[size_t(index)].key);
    EXPECT_NE(nullptr, c.Exporter()) << "the JPEG-frame writer is made for it";
    EXPECT_EQ(E_INVALIDARG, c.SelectPreset(count));
    std::vector<GUID> subtypes;
    EXPECT_EQ(1, c.GetPreferredSubtypes(&subtypes));
    EXPECT_EQ(
        (std::vector<GUID>{MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12, MEDIASUBTYPE_I420, MEDIASUBTYPE_RGB24}),
        subtypes);
    c.SetCurrent(-1);
    EXPECT_EQ(0, c.GetPreferredSubtypes(&subtypes));
    EXPECT_TRUE(subtypes.empty());
    EXPECT_EQ(1, c.CheckDiscFit(299, 1)) << "short takes are not checked";
    EXPECT_EQ(E_FAIL, c.CheckDiscFit(600, 1)) << "no preset selected";
}

TEST_F(CapturePresetStore, AnMpegPresetAsksTheDiscQuestionWithTheSuppliedTexts) {
    ListController c;
    c.Formats().Append(Entry(160, 120, 720, 576, 400000, 2000000));
    c.RebuildPresets(1);
    int dvd = -1;
    ASSERT_EQ(S_OK, c.FindPresetByKey(46, &dvd)) << "the MPEG module offers its DVD preset";
    EXPECT_EQ(PRESET_KIND_MPEG_PROXY, c.Presets()[size_t(dvd)].kind);
    EXPECT_EQ(720, c.Presets()[size_t(dvd)].width);
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    ASSERT_NE(nullptr, c.Exporter());
    CString asked;
    CaptureControllerHooks hooks;
    hooks.askDiscFit = [&](const CString& text, bool adaptable) {
        asked = text;
        return adaptable;
    };
    SetCaptureControllerHooks(&hooks);
    // Three hours do not fit at the module's rate; at its minimum they do, and the rate is adapted.
    EXPECT_EQ(0, c.CheckDiscFit(3 * 3600, 0));
    SetCaptureControllerHooks(nullptr);
    EXPECT_NE(-1, asked.Find("DVD (4,7"));
    EXPECT_NE(-1, asked.Find("GB"));
    IWOXBitrateInfoAndControl* bitrate = nullptr;
    ASSERT_EQ(S_OK, c.Exporter()->QueryInterface(IID_IWOXBitrateInfoAndControl,
                                                 reinterpret_cast<void**>(&bitrate)));
    uint32_t video = 0, def = 0, lo = 0, hi = 0, audio = 0;
    bitrate->GetBitrate(&video, &def, &lo, &hi, 0);
    bitrate->GetBitrate(&audio, &def, &lo, &hi, 1);
    bitrate->Release();
    EXPECT_LE((double(video) + audio) * 1.08 * 3 * 3600 / 8, 4700000000.0 * 1.0001);
}

TEST_F(CapturePresetStore, TheChoiceIsRememberedPerUserOfTheController) {
    CString path;
    ASSERT_EQ(S_OK, CDirectShowController::GetCaptureRegistryKey(&path))
        << "the program's version resource names it";
    const std::string capture = static_cast<const char*>(path);
    struct Case {
        int recorder;
        uint32_t key;
        const char* branch;
    } cases[] = {{0, 42, "\\ACapture"}, {1, 38, "\\VCREngine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branch);
        {
            ListController controller;
            controller.Formats().Append(Entry(160, 120, 720, 576, 400000, 2000000));
            g_ForRecorder = c.recorder;
            controller.RebuildPresets(0);
            int index = -1;
            ASSERT_EQ(S_OK, controller.FindPresetByKey(c.key, &index));
            ASSERT_EQ(S_OK, controller.SelectPreset(index));
            // Leaving saves the choice and the writer's settings under the preset's own key.
        }
        char sub[32];
        std::snprintf(sub, sizeof sub, "Preset%.8x", c.key);
        const std::string key = capture + (c.recorder ? "\\VCREngine" : "\\ACapture");
        const std::string cmd = "/usr/bin/python3 " CAPTURE_REGISTRY_CHECK " '" + StoreFile() + "' '" + key +
                                "' 1024 " + std::to_string(c.key) + " " + sub;
        EXPECT_EQ(0, std::system(cmd.c_str())) << cmd;
        // The next controller of the same user finds it again.
        ListController again;
        again.Formats().Append(Entry(160, 120, 720, 576, 400000, 2000000));
        g_ForRecorder = c.recorder;
        again.RebuildPresets(0);
        int current = -1;
        ASSERT_EQ(S_OK, again.GetCurrentPreset(&current));
        EXPECT_EQ(c.key, again.Presets()[size_t(current)].key);
    }
    // An unknown stored kind: the default preset.
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (capture + "\\ACapture").c_str(), 0, nullptr,
                                             0, KEY_WRITE, nullptr, &k, nullptr));
    const DWORD unknown = 0x777;
    RegSetValueExA(k, "Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&unknown), sizeof unknown);
    RegCloseKey(k);
    g_ForRecorder = 0;
    ListController fresh;
    fresh.Formats().Append(Entry(160, 120, 720, 576, 400000, 2000000));
    int ignored = 0;
    fresh.RebuildPresets(0);
    EXPECT_EQ(E_FAIL, fresh.LoadPresetSelection(&ignored));
    EXPECT_EQ(-1, ignored);
    int current = -1;
    ASSERT_EQ(S_OK, fresh.GetCurrentPreset(&current));
    EXPECT_EQ(42u, fresh.Presets()[size_t(current)].key);
    EXPECT_EQ(S_OK, CDirectShowController::DeleteCaptureRegistryKey());
    EXPECT_EQ(E_FAIL, CDirectShowController::DeleteCaptureRegistryKey());
}

// ---- device modules ----

TEST(DeviceButtons, AModuleWithoutItsEntriesIsTreatedAsAbsent) {
    // "ButtonGrab.dll" and "RmtDll.dll" as modules that load but have none of the four entries.
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("RegModule");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    for (const char* name : {"ButtonGrab.dll", "RmtDll.dll"})
        ASSERT_EQ(0, symlink(CAPTURE_NOENTRY_PATH, (folder + "/" + name).c_str()));
    HMODULE loads = LoadLibraryExA((folder + "/ButtonGrab.dll").c_str(), nullptr, 0);
    ASSERT_NE(nullptr, loads) << "the stand-in module loads";
    FreeLibrary(loads);
    CaptureControllerHooks hooks;
    hooks.deviceModuleFolder = [&] { return folder; };
    SetCaptureControllerHooks(&hooks);
    ListController c;
    c.SetUsbDeviceKind(9);
    c.LoadButtonDll();
    EXPECT_FALSE(c.ButtonDllLoaded()) << "loaded, but without its entries: not used";
    EXPECT_EQ(0, c.LoadRemoteDll());
    EXPECT_FALSE(c.RemoteDllLoaded());
    c.SetUsbDeviceKind(8);
    EXPECT_FALSE(c.PollRemoteRecordButton());
    c.ButtonCallback(0); // a release of the button does nothing
    // No module of that name at all: the same.
    hooks.deviceModuleFolder = [&] { return dir.file("none"); };
    SetCaptureControllerHooks(&hooks);
    c.SetUsbDeviceKind(9);
    c.LoadButtonDll();
    EXPECT_FALSE(c.ButtonDllLoaded());
    SetCaptureControllerHooks(nullptr);
}

// ---- stored settings ----

TEST(CaptureCorrection, SectionsReplaceBracketsAndLongerTakesWin) {
    EXPECT_STREQ("USB Audio _hw_1_ | 48000",
                 CDirectShowController::CorrectionSection("USB Audio [hw]1]", 48000));
    char settings[] = "/tmp/h144ctl_correction_XXXXXX";
    const int fd = mkstemp(settings);
    ASSERT_GE(fd, 0);
    close(fd);
    const CString oldFile = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(settings);
    std::vector<CString> notices;
    CaptureControllerHooks hooks;
    hooks.showNotice = [&](const CString& t) { notices.push_back(t); };
    SetCaptureControllerHooks(&hooks);
    struct Take {
        uint32_t samples, ms;
        bool replaces;
    } takes[] = {
        {2888640, 60000, true},  // 48144 Hz over a minute: the first take measures
        {1444000, 30000, false}, // a shorter take leaves it
        {5774400, 120000, true}, // a longer one replaces it
    };
    double stored = 0;
    for (const Take& t : takes) {
        ListController c;
        c.SetAudioCaptureFacts("Line [1]", 48000);
        c.MeasureAudioRate(t.samples, t.ms);
        c.WriteCorrection(int32_t(t.ms), int32_t(t.ms) - 40);
        const double now = CAppServices::ReadSettingDouble("Line _1_ | 48000", "CorrectSampleRate");
        if (t.replaces)
            stored = double(t.samples) * 1000.0 / t.ms;
        EXPECT_NEAR(stored, now, 0.001);
        // The next take's writer gets the stored rate.
        ListController next;
        next.SetAudioCaptureFacts("Line [1]", 48000);
        next.ReadCorrectAudioSampleRateFromINI();
        EXPECT_NEAR(stored, next.CorrectedAudioRate(), 0.001);
    }
    EXPECT_EQ(120000, CAppServices::ReadSettingInt("Line _1_ | 48000", "RecLength", 0));
    ASSERT_EQ(1u, notices.size()) << "only the first take of a device and rate says so";
    EXPECT_NE(-1, notices[0].Find("Line [1]"));
    SetCaptureControllerHooks(nullptr);
    CAppServices::SetSettingsFile(oldFile);
    unlink(settings);
}

} // namespace

// ---- over the test camera ----

namespace {

class CameraController : public CapturePresetStore {
protected:
    void SetUp() override {
        CapturePresetStore::SetUp();
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
    }
    void TearDown() override {
        unsetenv("MOVANTO_TEST_CAPTURE");
        CapturePresetStore::TearDown();
    }
    // Opens the camera (the first video device); false when the platform lacks its formats.
    bool Open(CDirectShowController& c) {
        int count = 0;
        c.EnumerateDevices(&count, 2 | 8);
        if (count < 1)
            return false;
        WOXVideoDevice d{};
        d.size = WOX_VIDEO_DEVICE_SIZE;
        if (c.GetDevice(0, &d) != S_OK)
            return false;
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.flags = WOX_OPEN_MONIKER | 0x10u;
        open.moniker = d.moniker;
        return SUCCEEDED(c.OpenVideoDevice(&open));
    }
};

TEST_F(CameraController, OpensTheCameraListsItsFormatsAndBindsItsSound) {
    CDirectShowController c("camera", nullptr, nullptr);
    WOXDeviceOpenRecord none{};
    none.size = 40;
    EXPECT_EQ(E_FAIL, c.OpenVideoDevice(nullptr));
    EXPECT_TRUE(FAILED(c.OpenVideoDevice(&none))) << "no moniker";
    ASSERT_TRUE(Open(c));
    IPin* pin = nullptr;
    ASSERT_EQ(S_OK, c.GetCapturePin(&pin));
    IAMStreamConfig* config = nullptr;
    const bool configurable = SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
    if (config)
        config->Release();
    pin->Release();
    EXPECT_EQ(1, c.HasOwnAudioPin()) << "the camera's own sound pin";
    // Its own sound (the reserved handle), then none: E_POINTER after releasing it.
    const HRESULT own = c.SetAudioDevice(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle));
    // The answer is the sound renderer's: S_OK, or its class missing on a platform without it.
    EXPECT_TRUE(own == S_OK || own == REGDB_E_CLASSNOTREG) << std::hex << own;
    EXPECT_EQ(E_POINTER, c.SetAudioDevice(nullptr));
    if (!configurable)
        GTEST_SKIP() << "the platform's capture pins offer no stream configuration here";
    ASSERT_GT(c.CaptureFormats().Count(), 0u);
    for (size_t i = 0; i < c.CaptureFormats().Count(); ++i)
        EXPECT_EQ(1, IsFormatRecordComplete(c.CaptureFormats().At(i)));
    // The camera's 29.97 fps asked as 30000/1001 (333666) is its 333667; 25 fps at 720 x 576.
    CaptureFormatRecord out{};
    EXPECT_EQ(1, c.IsFormatSupportedByList(Request(30000, 1001, 720, 480, &out)));
    EXPECT_EQ(333667, out.vih.AvgTimePerFrame);
    ClearFormatRecord(&out);
    EXPECT_EQ(1, c.IsFormatSupportedByList(Request(25, 1, 720, 576, &out, MEDIASUBTYPE_YUY2)));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, out.mt.subtype));
    ClearFormatRecord(&out);
    EXPECT_EQ(0, c.IsFormatSupportedByList(Request(25, 1, 1920, 1080, &out)));
    // The presets follow: "qualité DVD" is there and chosen by default.
    int index = -1;
    ASSERT_EQ(S_OK, c.FindPresetByKey(42, &index));
    ASSERT_EQ(S_OK, c.GetCurrentPreset(&index));
    EXPECT_EQ(0, c.TrySubtype(MEDIASUBTYPE_MPEG2_VIDEO)) << "the camera delivers no MPEG";
    // The preset's size and rate go to the pin with the first subtype the camera takes.
    std::vector<GUID> subtypes;
    ASSERT_EQ(1, c.GetPreferredSubtypes(&subtypes));
    ASSERT_EQ(1, c.TrySubtype(subtypes[0]));
    CaptureFormatRecord set{};
    c.GetCurrentFormat(&set, CAPTURE_FORMAT_CAPTURE);
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, set.mt.subtype));
    EXPECT_EQ(720, set.vih.bmiHeader.biWidth);
    EXPECT_EQ(576, std::abs(set.vih.bmiHeader.biHeight));
    EXPECT_EQ(400000, set.vih.AvgTimePerFrame);
    int32_t w = 0, h = 0;
    double rate = 0;
    c.GetFrameSize(&w, &h, &rate);
    EXPECT_NEAR(25.0, rate, 1e-9);
    ClearFormatRecord(&set);
    // The stored format goes back to the pin with the size of its block.
    CaptureFormatRecord current{};
    c.GetCurrentFormat(&current, CAPTURE_FORMAT_CAPTURE);
    EXPECT_EQ(S_OK, c.ApplyStoredFormat(&current));
    ClearFormatRecord(&current);
}

TEST_F(CameraController, RoutesTheCrossbarsInputs) {
    CDirectShowController c("camera", nullptr, nullptr);
    ASSERT_TRUE(Open(c));
    if (c.CountCrossbarInputs(PHYSCONN_VIDEO_COMPOSITE) == 0)
        GTEST_SKIP() << "the platform's camera has no crossbar here";
    EXPECT_EQ(1, c.CountCrossbarInputs(PHYSCONN_VIDEO_SVIDEO));
    EXPECT_EQ(0, c.CountCrossbarInputs(99));
    EXPECT_EQ(PHYSCONN_VIDEO_COMPOSITE, c.GetCurrentVideoSource()) << "composite at first";
    EXPECT_EQ(PHYSCONN_AUDIO_LINE, c.GetCurrentAudioSource(-5));
    struct Case {
        long type;
        int number;
        int routed;
        long now;
    } cases[] = {
        {PHYSCONN_VIDEO_SVIDEO, 1, 1, PHYSCONN_VIDEO_SVIDEO},
        {PHYSCONN_VIDEO_COMPOSITE, 2, 1, PHYSCONN_VIDEO_COMPOSITE}, // the second of one: the first
        {PHYSCONN_VIDEO_TUNER, 0, 1, PHYSCONN_VIDEO_TUNER},         // 0: the first of the type
        {PHYSCONN_VIDEO_DECODER, 1, 0, PHYSCONN_VIDEO_TUNER},       // no such input: nothing changes
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        EXPECT_EQ(k.routed, c.SetVideoSource(k.type, k.number));
        EXPECT_EQ(k.now, c.GetCurrentVideoSource());
    }
    EXPECT_EQ(1, c.SetAudioSource(PHYSCONN_AUDIO_TUNER));
    EXPECT_EQ(PHYSCONN_AUDIO_TUNER, c.GetCurrentAudioSource(-5));
    EXPECT_EQ(PHYSCONN_VIDEO_TUNER, c.GetCurrentVideoSource()) << "the picture stays where it was";
}

} // namespace

namespace {

// A take of the camera on the manual clock into the current preset's writer (with the camera's
// own sound), stepping the clock 20 ms at a time and waiting for the frames of each step; the
// frames the writer got and the file, or an empty name when the platform lacks a piece.
struct Take {
    int64_t frames = 0;
    std::string file;
    std::string skipped;
};
// With `realTime` the clock moves no faster than the wall clock, as a device's frames come: an
// encoding writer (MPEG-2) keeps up with them as it does with a camera, where the manual clock
// alone would hand it seconds of pictures in a moment on a loaded machine.
Take RecordTake(CDirectShowController& c, const std::string& base, int seconds, bool realTime = false) {
    Take t;
    const HRESULT sound = c.SetAudioDevice(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle));
    if (FAILED(sound)) {
        t.skipped = "no sound renderer";
        return t;
    }
    RecordItem* item = CreateRecordItem();
    RecordItemBaseInfo* info = nullptr;
    item->GetBaseInfoPtr(&info);
    std::snprintf(info->basePath, sizeof info->basePath, "%s", base.c_str());
    info->flags = 4; // record the sound
    const HRESULT built = c.BuildRecordGraph(item);
    if (built == static_cast<HRESULT>(0x80080002L)) { // the module server could not make it
        item->Release();
        t.skipped = "no record writer module";
        return t;
    }
    EXPECT_EQ(S_OK, built);
    EXPECT_TRUE(SUCCEEDED(c.RunGraph()));
    int64_t sampleFrames = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int ms = 0; ms < seconds * 1000; ms += 20) {
        if (realTime)
            std::this_thread::sleep_until(began + std::chrono::milliseconds(ms));
        win32::AdvanceTickCount(20);
        for (int i = 0; i < 2000; ++i) {
            c.GetRecordProgress(&t.frames, &sampleFrames);
            if (t.frames >= (ms + 20) / 40)
                break;
            Sleep(1);
        }
    }
    // The camera's sound comes on a thread of its own, a piece behind on a loaded machine: the
    // take stops once the sound of the whole time is in as well (48 kHz).
    const int64_t dueSamples = int64_t(seconds) * 48000;
    for (int i = 0; i < 2000 && sampleFrames < dueSamples; ++i) {
        Sleep(1);
        c.GetRecordProgress(&t.frames, &sampleFrames);
    }
    c.GetRecordProgress(&t.frames, &sampleFrames);
    c.StopGraph();
    t.file = static_cast<const char*>(c.GetOutputFileName());
    item->Release();
    return t;
}

// The sample rate in a JPEG-frame file's sound format chunk.
uint32_t WoxvSampleRate(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<char> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("WXWFMT64");
    if (at == std::string::npos || at + 16 + 8 > text.size())
        return 0;
    uint32_t rate = 0;
    std::memcpy(&rate, text.data() + at + 16 + 4, 4);
    return rate;
}

// Exactly ten seconds into "WOXV: qualité DVD": 250 frames and ten seconds of sound, as the
// format's struct walker reads the file.
TEST_F(CameraController, ATenSecondTakeOnTheManualClockHoldsTwoHundredFiftyFrames) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    CDirectShowController c("camera", nullptr, nullptr);
    win32::SetManualTickCount(true, 100000);
    ASSERT_TRUE(Open(c));
    int dvd = -1;
    if (c.CaptureFormats().Empty() || c.FindPresetByKey(42, &dvd) != S_OK) {
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "the platform's camera offers no formats here";
    }
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    testsupport::ScopedTempDir dir;
    const Take take = RecordTake(c, dir.file("take"), 10);
    EXPECT_EQ(S_OK, c.FinishRecording());
    EXPECT_EQ(S_OK, c.TearDownRecordGraph());
    win32::SetManualTickCount(false);
    if (!take.skipped.empty())
        GTEST_SKIP() << take.skipped;
    EXPECT_EQ(250, take.frames);
    std::string out;
    testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR
                            "/tests/movanto/Formate/woxv_export_walk.py '" +
                                take.file + "'",
                            &out);
    ASSERT_EQ(0u, out.find("OK ")) << out;
    EXPECT_NE(std::string::npos, out.find(" video=250 ")) << out;
    EXPECT_NE(std::string::npos, out.find(" width=720 height=576")) << out;
    // Ten seconds of 48 kHz sound, within a 20 ms piece of the camera's.
    const size_t at = out.find(" samples=");
    ASSERT_NE(std::string::npos, at);
    EXPECT_NEAR(480000.0, std::stod(out.substr(at + 9)), 960.0) << out;
}

// The header a take's writer is opened with describes the capture pin's pictures as they come: a
// red picture in each YUV layout, described so, comes out of the writer's converter red.
TEST(RecordPictureHeader, EachCaptureLayoutIsAnnouncedAsItIs) {
    const int32_t w = 16, h = 8;
    const uint8_t Y = 81, U = 90, V = 240; // red
    const struct Case {
        const GUID* subtype;
        DWORD fourcc;
        WORD bits;
    } cases[] = {{&MEDIASUBTYPE_YV12, mmioFOURCC('Y', 'V', '1', '2'), 12},
                 {&MEDIASUBTYPE_I420, mmioFOURCC('I', '4', '2', '0'), 12},
                 {&MEDIASUBTYPE_YUY2, mmioFOURCC('Y', 'U', 'Y', '2'), 16}};
    for (const Case& c : cases) {
        const BITMAPINFOHEADER bih = CDirectShowController::RecordPictureHeader(*c.subtype, w, h);
        SCOPED_TRACE(bih.biCompression);
        EXPECT_EQ(c.fourcc, bih.biCompression);
        EXPECT_EQ(c.bits, bih.biBitCount);
        ASSERT_EQ(DWORD(w * h * c.bits / 8), bih.biSizeImage);
        std::vector<uint8_t> picture(sizeof bih + bih.biSizeImage);
        std::memcpy(picture.data(), &bih, sizeof bih);
        uint8_t* p = picture.data() + sizeof bih;
        if (c.bits == 16) {
            for (int32_t i = 0; i < w * h / 2; ++i) {
                p[4 * i] = Y, p[4 * i + 1] = U, p[4 * i + 2] = Y, p[4 * i + 3] = V;
            }
        } else {
            const bool vFirst = IsEqualGUID(*c.subtype, MEDIASUBTYPE_YV12);
            std::memset(p, Y, size_t(w * h));
            std::memset(p + w * h, vFirst ? V : U, size_t(w * h / 4));
            std::memset(p + w * h * 5 / 4, vFirst ? U : V, size_t(w * h / 4));
        }
        dshow::CPictureToRgb24 converter;
        ASSERT_TRUE(converter.Open(bih));
        ASSERT_EQ(S_OK, converter.Convert(reinterpret_cast<const BITMAPINFOHEADER*>(picture.data())));
        const uint8_t* bgr = reinterpret_cast<const uint8_t*>(converter.Header() + 1) + 3 * (w + 3);
        EXPECT_NEAR(0, bgr[0], 12);
        EXPECT_NEAR(0, bgr[1], 12);
        EXPECT_NEAR(255, bgr[2], 12);
    }
    const BITMAPINFOHEADER rgb = CDirectShowController::RecordPictureHeader(MEDIASUBTYPE_RGB24, 5, 2);
    EXPECT_EQ(24, rgb.biBitCount);
    EXPECT_EQ(DWORD(16 * 2), rgb.biSizeImage) << "rows of 15 bytes padded to 16";
}

// Ten seconds into "MPEG : DVD": the camera's YV12 pictures reach the MPEG module through the
// proxy, and ffprobe reads a 720x576 MPEG-2 stream of 250 pictures at 25 per second.
TEST_F(CameraController, ATenSecondMpegTakeOfTheCameraIsAnMpeg2StreamFfprobeReads) {
    if (!testsupport::HaveTool("ffprobe") || !testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffprobe and ffmpeg are needed";
    CDirectShowController c("camera", nullptr, nullptr);
    win32::SetManualTickCount(true, 100000);
    ASSERT_TRUE(Open(c));
    int dvd = -1;
    if (c.CaptureFormats().Empty() || c.FindPresetByKey(46, &dvd) != S_OK) {
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "the platform's camera offers no formats here";
    }
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    testsupport::ScopedTempDir dir;
    const Take take = RecordTake(c, dir.file("take"), 10, true);
    EXPECT_EQ(S_OK, c.FinishRecording());
    EXPECT_EQ(S_OK, c.TearDownRecordGraph());
    win32::SetManualTickCount(false);
    if (!take.skipped.empty())
        GTEST_SKIP() << take.skipped;
    EXPECT_EQ(250, take.frames);
    std::string out;
    testsupport::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                                take.file + "'",
                            &out);
    ASSERT_EQ(0u, out.find("mpeg2video,720,576,25/1,")) << out;
    // The pictures ffprobe counts: the writer's within the one the sound had not completed yet.
    const int pictures = std::atoi(out.c_str() + std::strlen("mpeg2video,720,576,25/1,"));
    EXPECT_NEAR(double(take.frames), pictures, 1.0) << out;
    // The sound lasts as long as the pictures, within a frame.
    testsupport::RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate "
        "-show_entries format=duration -of csv=p=0 '" +
            take.file + "'",
        &out);
    EXPECT_NE(std::string::npos, out.find(",48000")) << out;
    std::string decoded;
    testsupport::RunCommand("ffmpeg -v error -i '" + take.file + "' -vn -f s16le -ac 1 -ar 48000 - | wc -c",
                            &decoded);
    const double soundSeconds = std::atof(decoded.c_str()) / 2 / 48000.0;
    EXPECT_NEAR(pictures / 25.0, soundSeconds, 0.04) << decoded;
}

// The camera's sound clock 0.3 % fast: a minute's take measures it and keeps it for the camera
// and 48000 Hz; the next take's writer is given that rate; a shorter take keeps the measurement.
TEST_F(CameraController, TheSoundDevicesRateIsMeasuredKeptAndGivenToTheNextTake) {
    char settings[] = "/tmp/h144ctl_settings_XXXXXX";
    const int fd = mkstemp(settings);
    ASSERT_GE(fd, 0);
    close(fd);
    const CString oldSettings = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(settings);
    std::vector<CString> notices;
    CaptureControllerHooks hooks;
    hooks.showNotice = [&](const CString& t) { notices.push_back(t); };
    SetCaptureControllerHooks(&hooks);
    dshow::testpattern::SetAudioClockRate(1.003);
    win32::SetManualTickCount(true, 100000);
    testsupport::ScopedTempDir dir;
    std::string section;
    uint32_t secondRate = 0;
    bool skipped = false;
    for (const int seconds : {60, 10}) {
        CDirectShowController c("camera", nullptr, nullptr);
        if (!Open(c) || c.CaptureFormats().Empty()) {
            skipped = true;
            break;
        }
        int dvd = -1;
        ASSERT_EQ(S_OK, c.FindPresetByKey(42, &dvd));
        ASSERT_EQ(S_OK, c.SelectPreset(dvd));
        const Take take = RecordTake(c, dir.file("take" + std::to_string(seconds)), seconds);
        if (!take.skipped.empty()) {
            skipped = true;
            break;
        }
        c.CalculateCorrectAudioSampleRateAndVideoFrameRate(1);
        c.WriteCorrectAudioSampleRateToINI();
        EXPECT_EQ(S_OK, c.FinishRecording());
        c.TearDownRecordGraph();
        section =
            static_cast<const char*>(CDirectShowController::CorrectionSection(c.GetDeviceName(), 48000));
        if (seconds == 10)
            secondRate = WoxvSampleRate(take.file);
    }
    win32::SetManualTickCount(false);
    dshow::testpattern::SetAudioClockRate(1.0);
    SetCaptureControllerHooks(nullptr);
    if (!skipped) {
        const double stored = CAppServices::ReadSettingDouble(section.c_str(), "CorrectSampleRate");
        EXPECT_NEAR(48144.0, stored, 48144.0 * 0.0001) << section;
        EXPECT_EQ(60000, CAppServices::ReadSettingInt(section.c_str(), "RecLength", 0));
        EXPECT_EQ(48144u, secondRate) << "the next take's writer rate is the measured one";
        EXPECT_EQ(1u, notices.size());
    }
    CAppServices::SetSettingsFile(oldSettings);
    unlink(settings);
    if (skipped)
        GTEST_SKIP() << "the platform lacks the camera's formats or the record writer here";
}

} // namespace

namespace {

class CameraPresetController : public CDirectShowController {
public:
    CameraPresetController() : CDirectShowController("camera", nullptr, nullptr) {}
    CCapturePresetData& Current() { return m_presets[size_t(m_currentPreset)]; }
};

// The camera's own sound offers 32000, 44100 and 48000 Hz: a preset asking 22050 Hz ends the take
// with the rate message, shown once, and leaves no record chain behind.
TEST_F(CameraController, ASoundRateTheDeviceLacksEndsTheTakeWithOneMessage) {
    CameraPresetController c;
    ASSERT_TRUE(Open(c));
    int dvd = -1;
    if (c.CaptureFormats().Empty() || c.FindPresetByKey(42, &dvd) != S_OK)
        GTEST_SKIP() << "the platform's camera offers no formats here";
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    c.Current().sampleRate = 22050;
    ASSERT_EQ(S_OK, c.ApplyPresetToExporter());
    if (FAILED(c.SetAudioDevice(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle))))
        GTEST_SKIP() << "no sound renderer";
    std::vector<CString> notices;
    CaptureControllerHooks hooks;
    hooks.showNotice = [&](const CString& t) { notices.push_back(t); };
    SetCaptureControllerHooks(&hooks);
    testsupport::ScopedTempDir dir;
    RecordItem* item = CreateRecordItem();
    RecordItemBaseInfo* info = nullptr;
    item->GetBaseInfoPtr(&info);
    std::snprintf(info->basePath, sizeof info->basePath, "%s", dir.file("take").c_str());
    info->flags = 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HRESULT hr = c.BuildRecordGraph(item);
        if (hr == static_cast<HRESULT>(0x80080002L)) {
            SetCaptureControllerHooks(nullptr);
            item->Release();
            GTEST_SKIP() << "no record writer module";
        }
        EXPECT_EQ(static_cast<HRESULT>(0x80071417L), hr);
        IBaseFilter* writer = nullptr;
        EXPECT_TRUE(FAILED(c.Graph()->FindFilterByName(u"DSCapture", &writer))) << "the chain is taken down";
        if (writer)
            writer->Release();
    }
    SetCaptureControllerHooks(nullptr);
    item->Release();
    ASSERT_EQ(1u, notices.size()) << "the message is shown once";
    EXPECT_NE(-1, notices[0].Find("(22050 Hz)"));
    EXPECT_NE(-1, notices[0].Find(":\n48000, 44100, 32000 [Hz]."))
        << notices[0] << " (each offered rate once)";
    EXPECT_EQ(-1, notices[0].Find("%")) << "every place of the text is filled";
}

} // namespace

namespace {

// The camera taken away two seconds into a take: the controller hears it, lets the device go,
// and the take keeps the frames written before.
TEST_F(CameraController, ADeviceLostDuringATakeKeepsWhatWasWritten) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 is needed";
    CDirectShowController c("camera", nullptr, nullptr);
    win32::SetManualTickCount(true, 100000);
    ASSERT_TRUE(Open(c));
    int dvd = -1;
    if (c.CaptureFormats().Empty() || c.FindPresetByKey(42, &dvd) != S_OK) {
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "the platform's camera offers no formats here";
    }
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    testsupport::ScopedTempDir dir;
    // RecordTake stops the graph at its end; here the device goes while it runs.
    const HRESULT sound = c.SetAudioDevice(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle));
    RecordItem* item = CreateRecordItem();
    RecordItemBaseInfo* info = nullptr;
    item->GetBaseInfoPtr(&info);
    std::snprintf(info->basePath, sizeof info->basePath, "%s", dir.file("lost").c_str());
    info->flags = SUCCEEDED(sound) ? 4 : 0;
    const HRESULT built = c.BuildRecordGraph(item);
    if (built == static_cast<HRESULT>(0x80080002L)) {
        item->Release();
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "no record writer module";
    }
    ASSERT_EQ(S_OK, built);
    ASSERT_TRUE(SUCCEEDED(c.RunGraph()));
    int64_t frames = 0, samples = 0;
    for (int ms = 0; ms < 2000; ms += 20) {
        win32::AdvanceTickCount(20);
        for (int i = 0; i < 2000 && frames < (ms + 20) / 40; ++i) {
            c.GetRecordProgress(&frames, &samples);
            Sleep(1);
        }
    }
    const CString file = c.GetOutputFileName();
    dshow::testpattern::SetUnplugged(true);
    int lost = 0;
    for (int i = 0; i < 500 && !lost; ++i) {
        lost = c.HandleGraphEvents();
        Sleep(2);
    }
    dshow::testpattern::SetUnplugged(false);
    EXPECT_EQ(1, lost);
    EXPECT_EQ(nullptr, c.Graph()) << "the device is let go";
    EXPECT_EQ(S_OK, c.FinishRecording());
    c.TearDownRecordGraph();
    EXPECT_EQ(0u, item->Release()) << "the lost graph's writer still holds the record item";
    win32::SetManualTickCount(false);
    std::string out;
    testsupport::RunCommand("/usr/bin/python3 " MOVANTO_SOURCE_DIR
                            "/tests/movanto/Formate/woxv_export_walk.py '" +
                                std::string(file) + "'",
                            &out);
    ASSERT_EQ(0u, out.find("OK ")) << out;
    // Two seconds of the camera's clock were recorded: 50 frames, and the one due at the very
    // moment the device went when the camera delivered it first.
    const size_t at = out.find(" video=");
    ASSERT_NE(std::string::npos, at) << out;
    const long video = std::strtol(out.c_str() + at + 7, nullptr, 10);
    EXPECT_GE(video, 50) << out;
    EXPECT_LE(video, 51) << out;
}

} // namespace

namespace {

// A capture pin that offers one subtype and answers its stream capabilities from a table; the
// record size it states may be another than 128.
class CapsPin final : public IPin, public IAMStreamConfig, public IEnumMediaTypes {
public:
    CapsPin(GUID subtype, std::vector<VIDEO_STREAM_CONFIG_CAPS> caps, int recordSize)
        : m_subtype(subtype), m_caps(std::move(caps)), m_size(recordSize) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPin))
            *out = static_cast<IPin*>(this);
        else if (IsEqualGUID(iid, IID_IAMStreamConfig))
            *out = static_cast<IAMStreamConfig*>(this);
        return *out ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IPin: only its types are asked.
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return S_FALSE; }
    STDMETHODIMP ConnectedTo(IPin** pin) override {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
        *dir = PINDIR_OUTPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override {
        m_next = 0;
        *types = this;
        return S_OK;
    }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    // IEnumMediaTypes: the one type.
    STDMETHODIMP Next(ULONG, AM_MEDIA_TYPE** types, ULONG* fetched) override {
        if (m_next++ > 0) {
            if (fetched)
                *fetched = 0;
            return S_FALSE;
        }
        *types = NewType();
        if (fetched)
            *fetched = 1;
        return S_OK;
    }
    STDMETHODIMP Skip(ULONG) override { return S_OK; }
    STDMETHODIMP Reset() override {
        m_next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMediaTypes**) override { return E_NOTIMPL; }
    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override {
        *mt = NewType();
        return S_OK;
    }
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        *count = int(m_caps.size());
        *size = m_size;
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override {
        if (index < 0 || size_t(index) >= m_caps.size())
            return S_FALSE;
        *mt = NewType();
        std::memcpy(caps, &m_caps[size_t(index)], sizeof(VIDEO_STREAM_CONFIG_CAPS));
        return S_OK;
    }

private:
    AM_MEDIA_TYPE* NewType() const {
        auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        *mt = AM_MEDIA_TYPE{};
        mt->majortype = MEDIATYPE_Video;
        mt->subtype = m_subtype;
        mt->formattype = FORMAT_VideoInfo;
        mt->cbFormat = sizeof(VIDEOINFOHEADER);
        mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        *vih = VIDEOINFOHEADER{};
        vih->AvgTimePerFrame = 400000;
        vih->bmiHeader = BITMAPINFOHEADER{40, 720, 576, 1, 16, 0, 0, 0, 0, 0, 0};
        return mt;
    }
    GUID m_subtype;
    std::vector<VIDEO_STREAM_CONFIG_CAPS> m_caps;
    int m_size;
    int m_next = 0;
};

class PinListController : public CDirectShowController {
public:
    PinListController() : CDirectShowController("pins", nullptr, nullptr) {}
    int Build(IPin* pin) { return BuildFormatList(pin, &m_captureFormats, true); }
};

VIDEO_STREAM_CONFIG_CAPS Caps(SIZE size) {
    VIDEO_STREAM_CONFIG_CAPS c{};
    c.guid = FORMAT_VideoInfo;
    c.MinOutputSize = c.MaxOutputSize = size;
    c.MinFrameInterval = c.MaxFrameInterval = 400000;
    return c;
}

TEST(CaptureFormatLists, CapabilitiesAreReadOnlyAtTheirSizeAndDvGivesFullAndQuarterPictures) {
    struct Case {
        const char* what;
        GUID subtype;
        std::vector<VIDEO_STREAM_CONFIG_CAPS> caps;
        int recordSize;
        std::vector<SIZE> entries;
    } cases[] = {
        {"a webcam", MEDIASUBTYPE_YUY2, {Caps({720, 576}), Caps({320, 240})}, 128, {{720, 576}, {320, 240}}},
        {"capabilities of another size", MEDIASUBTYPE_YUY2, {Caps({720, 576})}, 52, {}},
        // DV: each capability twice, at its size step and a quarter of it.
        {"a DV camcorder",
         MEDIASUBTYPE_dvsd,
         {Caps({720, 576}), Caps({720, 576}), Caps({720, 576})},
         128,
         {{720, 576}, {180, 144}, {720, 576}, {180, 144}, {360, 288}, {90, 72}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapsPin pin(c.subtype, c.caps, c.recordSize);
        PinListController controller;
        EXPECT_EQ(1, controller.Build(&pin));
        ASSERT_EQ(c.entries.size(), controller.CaptureFormats().Count());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const CaptureFormatRecord& e = controller.CaptureFormats().At(i);
            EXPECT_EQ(c.entries[i].cx, e.caps.MaxOutputSize.cx) << i;
            EXPECT_EQ(c.entries[i].cy, e.caps.MaxOutputSize.cy) << i;
            EXPECT_EQ(e.caps.MinOutputSize.cx, e.caps.MaxOutputSize.cx) << i;
            EXPECT_EQ(720, e.vih.bmiHeader.biWidth) << "the type's own block is kept";
        }
    }
    PinListController none;
    EXPECT_EQ(0, none.Build(nullptr)) << "no capture pin: no list";
    CaptureFormatRecord record = Entry(720, 576, 720, 576, 400000, 400000);
    EXPECT_EQ(E_FAIL, none.SetCaptureFormat(&record)) << "no capture pin";
    EXPECT_EQ(E_FAIL, none.ApplyStoredFormat(&record));
}

} // namespace

namespace {

// The sound's peaks as the controller reports them from the streaming thread: the loudest kept.
struct LoudestLevel final : IWOXUserInterfaceCallback {
    std::atomic<int32_t> loudest{0};
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return S_OK; }
    STDMETHODIMP SetProgress(int32_t) override { return S_OK; }
    STDMETHODIMP CloseProgress() override { return S_OK; }
    STDMETHODIMP CloseUI() override { return S_OK; }
    STDMETHODIMP CheckContinue() override { return S_OK; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP SetMode(uint32_t code, void* data, int32_t size) override {
        if (code == kPeakLevelMode && size == 12) {
            const auto* l = static_cast<const TPeakLevels*>(data);
            const int32_t peak = std::max(std::abs(int32_t(l->left)), std::abs(int32_t(l->right)));
            int32_t before = loudest.load();
            while (peak > before && !loudest.compare_exchange_weak(before, peak)) {
            }
        }
        return S_OK;
    }
};

// The live picture: the capture pin through the statistics tee into a display mode of the
// preview; the tee counts the frames the manual clock lets through, and the sound's tee hands the
// camera's beep to the level listener; taking it down leaves the capture filter alone.
TEST_F(CameraController, ThePreviewShowsTheCameraThroughADisplayMode) {
    CDirectShowController c("camera", nullptr, nullptr);
    LoudestLevel meter;
    c.SetLevelListener(&meter);
    win32::SetManualTickCount(true, 100000);
    ASSERT_TRUE(Open(c));
    int dvd = -1;
    if (c.CaptureFormats().Empty() || c.FindPresetByKey(42, &dvd) != S_OK) {
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "the platform's camera offers no formats here";
    }
    ASSERT_EQ(S_OK, c.SelectPreset(dvd));
    std::vector<int> modes;
    ASSERT_EQ(S_OK, c.GetRendererModes(&modes));
    EXPECT_EQ((std::vector<int>{4, 5}), modes) << "without the setting: overlay, then the default renderer";
    EXPECT_EQ(0, c.IsPreviewRunning());
    EXPECT_EQ(E_FAIL, c.BuildAudioPreview()) << "no sound device bound";
    const bool sound = SUCCEEDED(c.SetAudioDevice(reinterpret_cast<IMoniker*>(kNoOwnDeviceHandle)));
    const HRESULT hr = c.SetupPreview(0xC1 | (sound ? 2u : 0u));
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ASSERT_TRUE(SUCCEEDED(c.RunGraph()));
    CaptureProgress progress{};
    for (int i = 0; i < 25 && progress.values[1] < 10; ++i) {
        win32::AdvanceTickCount(40);
        for (int k = 0; k < 500; ++k) {
            progress = CaptureProgress{};
            c.GetVideoStatistics(&progress);
            if (progress.values[1] >= uint32_t(i))
                break;
            Sleep(1);
        }
    }
    EXPECT_GE(progress.values[1], 10u) << "the statistics tee counts the frames shown";
    EXPECT_EQ(1, c.IsPreviewRunning());
    if (sound) {
        EXPECT_EQ(1, c.IsAudioRendering()) << "the camera's sound plays in the preview";
        CaptureProgress heard{};
        c.GetAudioStatistics(&heard);
        EXPECT_GT(heard.values[1], 0u) << "the sound's statistics tee counts it";
        // The beep of the first second (amplitude about 12000) reaches the meter; silence would not.
        EXPECT_GT(meter.loudest.load(), 6000) << "the camera's beep is measured";
    }
    c.StopGraph();
    EXPECT_EQ(S_OK, c.TearDownPreview());
    EXPECT_EQ(0, c.IsPreviewRunning());
    IEnumFilters* filters = nullptr;
    int left = 0;
    if (SUCCEEDED(c.Graph()->EnumFilters(&filters)) && filters) {
        IBaseFilter* f = nullptr;
        while (filters->Next(1, &f, nullptr) == S_OK) {
            ++left;
            f->Release();
        }
        filters->Release();
    }
    EXPECT_EQ(1, left) << "the capture filter alone stays";
    win32::SetManualTickCount(false);
}

} // namespace

// The controllers' table is filled by more than one registration: the recording commands set only
// their own entry and leave the others' (the DVB controller's) in place, also when they go.
TEST(CaptureControllerHooks, TheRecordingCommandsKeepTheEntriesOtherRegistrationsSet) {
    CaptureControllerHooks other;
    other.createBdaController = []() -> IWOXCaptureController* { return nullptr; };
    other.deviceModuleFolder = [] { return std::string("/modules"); };
    SetCaptureControllerHooks(&other);
    ConnectCaptureRecordingCommands(true);
    EXPECT_TRUE(CaptureHooks().createBdaController);
    ASSERT_TRUE(CaptureHooks().deviceModuleFolder);
    EXPECT_EQ(CaptureHooks().deviceModuleFolder(), "/modules");
    ASSERT_TRUE(CaptureHooks().captureDialog);
    bool recording = true;
    EXPECT_EQ(CaptureHooks().captureDialog(&recording), nullptr) << "no capture dialog is open";
    EXPECT_FALSE(recording);
    ConnectCaptureRecordingCommands(false);
    EXPECT_FALSE(CaptureHooks().captureDialog);
    EXPECT_TRUE(CaptureHooks().createBdaController);
    EXPECT_TRUE(CaptureHooks().deviceModuleFolder);
    SetCaptureControllerHooks(nullptr);
}
