/*
 * Tests the helpers around making a video mode: format and size arithmetic, the default parameters
 * for capture, the factory's refusals and the registration of the program's listener. The
 * parameter helpers replace unusable numbers by defaults, while the factory answers a failure code
 * and leaves the caller's holder null. A small fake mode stands in for a real one to receive the
 * listener. Default mode and mode state are shared by the whole program, so tests that change them
 * put them back.
 */
#include "preview/VideoModeFactory.h"

#include "core/AppServices.h"
#include "dialogs/VideoModeServices.h"
#include "project/ProjectFileHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

GUID Subtype(uint32_t code) {
    return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

TEST(VideoModeFactory, ColourFormatsGiveTheirBitsAndCodes) {
    const GUID rgb24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    const GUID rgb24Alt = {0xE436EB7F, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    // Bits are the average over all pixels. YV12 has one sample of each colour difference for 2x2
    // pixels: 8 + 2 * 8 / 4 = 12. YVU9 has one for 4x4: 8 + 2 * 8 / 16 = 9. The first RGB24
    // subtype has no code and gives 0, while its neighbour gives its Data1 unchanged.
    const struct {
        GUID subtype;
        uint16_t bits;
        uint32_t fourcc;
    } cases[] = {
        {rgb24, 24, 0},
        {rgb24Alt, 24, 0xE436EB7F},
        {Subtype(0x32595559), 16, 0x32595559}, // YUY2
        {Subtype(0x55595659), 16, 0x55595659}, // YVYU
        {Subtype(0x59565955), 16, 0x59565955}, // UYVY
        {Subtype(0x31313459), 12, 0x31313459}, // Y411
        {Subtype(0x32315659), 12, 0x32315659}, // YV12
        {Subtype(0x39555659), 9, 0x39555659},  // YVU9
        // Unknown formats answer 0 instead of throwing; a known code with another tail is unknown.
        {Subtype(0x34363248), 0, 0x34363248},
        {GUID{0x32595559, 0, 0x0010, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x72}}, 0, 0x32595559},
        {GUID_NULL, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitsPerPixelOfSubtype(c.subtype), c.bits) << std::hex << c.subtype.Data1;
        EXPECT_EQ(FourCCOfSubtype(c.subtype), c.fourcc) << std::hex << c.subtype.Data1;
    }
}

TEST(VideoModeFactory, SizesFlagsAndRecorderCrop) {
    SIZE s{722, 576};
    // False says that the size didn't fit: 722 is 45 * 16 + 2 and is cut to 720, while 576 is 36 *
    // 16 and stays. The next call finds the corrected size aligned and answers true. A step of 0
    // is refused, not divided by.
    EXPECT_FALSE(AlignVideoSize(&s, true, 16));
    EXPECT_EQ(s.cx, 720);
    EXPECT_EQ(s.cy, 576);
    EXPECT_TRUE(AlignVideoSize(&s, false, 16));
    EXPECT_FALSE(AlignVideoSize(&s, true, 0));
    EXPECT_FALSE(AlignVideoSize(nullptr, true, 4));

    // Two bits decide these cases: without 0x08 the result has 1, and with 0x40 it has 4. So 0x40
    // gives 1 + 4 = 5, and 0x48 gives 4. In 0x1C the bits 0x04 and 0x10 add nothing.
    const struct { uint32_t caps, flags; } caps[] = {{0, 1}, {0x08, 0}, {0x40, 5}, {0x48, 4}, {0x1C, 0}};
    for (const auto& c : caps)
        EXPECT_EQ(VideoSizeFlagsFromCaps(c.caps), c.flags) << c.caps;

    const RECT pal{0, 0, 720, 576};
    // With the recorder active, 2 takes an eighth of the height off either end (576 / 8 = 72,
    // leaving 432 rows) and 1 takes 4 rows off; 3 leaves the picture whole, as does an inactive
    // recorder whatever the flags.
    const struct {
        bool active;
        int flags;
        LONG top, bottom;
    } crops[] = {{true, 2, 72, 504}, {true, 1, 4, 572}, {true, 3, 0, 576}, {false, 2, 0, 576}};
    for (const auto& c : crops) {
        RECT r{};
        EXPECT_EQ(ApplyRecorderStretch(&r, pal, c.active, c.flags), &r);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom, c.bottom);
        EXPECT_EQ(r.right, 720);
    }
    EXPECT_FALSE(IsRecorderActive());
}

TEST(VideoModeFactory, CaptureParametersClampAspectAndRate) {
    ResetVideoModesForTesting();
    const double nan = std::nan("");
    // An aspect of 12, -1 or NaN falls back to 4:3, and a rate of 0, 2000 or NaN to that of the
    // television standard: 25 or 30000/1001. The standard also sets the height, 576 or 480. Usable
    // values such as 16:9 and 50 pass through.
    const struct {
        double aspect, rate;
        bool ntsc;
        double wantAspect, wantRate;
        LONG height;
    } cases[] = {{12, 0, false, 4.0 / 3.0, 25.0, 576},
                 {16.0 / 9.0, 50, false, 16.0 / 9.0, 50.0, 576},
                 {nan, nan, true, 4.0 / 3.0, 30000.0 / 1001.0, 480},
                 {-1, 2000, false, 4.0 / 3.0, 25.0, 576}};
    for (const auto& c : cases) {
        VideoModeParams p;
        ASSERT_EQ(FillCaptureVideoModeParams(&p, nullptr, c.rate, c.aspect, nullptr, 4,
                                             VM_CREATE_CAPTURE_REQUEST, c.ntsc),
                  S_OK);
        EXPECT_EQ(p.cbSize, sizeof p);
        EXPECT_DOUBLE_EQ(p.aspectRatio, c.wantAspect);
        EXPECT_DOUBLE_EQ(p.frameRate, c.wantRate);
        EXPECT_EQ(p.frameRect.bottom, c.height);
        EXPECT_EQ(p.visibleRect.bottom, c.height);
        EXPECT_EQ(p.validMask, VMP_ALL);
        EXPECT_EQ(p.OutputKind, 1);
        EXPECT_EQ(p.SettingsKind, 1);
        EXPECT_EQ(p.interlaceFlags, 133u); // the capture default
        EXPECT_EQ(p.displayFlags, VMP_FLAG_KEEP_ASPECT | VMP_FLAG_CAPTURE_REQUEST);
        EXPECT_TRUE(IsEqualGUID(p.colourFormat, MEDIASUBTYPE_VideoModeYUY2));
    }
    EXPECT_EQ(FillCaptureVideoModeParams(nullptr, nullptr, 0, 0, nullptr, 4, 0, false), E_POINTER);
    ResetVideoModesForTesting();
}

// Every refusal leaves the holder empty; without COM for the filter-graph modes, and the
// compatibility mode without a window, each type fails so that owners fall back to "no mode"
// (the mixer's module is checked with the mixer).
TEST(VideoModeFactory, RefusesBadRecordsAndModesItCannotMake) {
    // A complete record that each case copies and then spoils in its own way, so that one case
    // can't affect the next.
    VideoModeParams good;
    InitVideoModeParams(&good, false);
    // The mask 0x600 joins 0x200, the type, and 0x400, the output kind; both must be present
    // before the factory looks at the type. Types 1, 2, 7 and -3 fail even with a full mask.
    const struct {
        uint32_t size, mask;
        int type;
        HRESULT want;
    } cases[] = {
        {sizeof(VideoModeParams), 0x200, 0, E_FAIL}, // no output kind
        {sizeof(VideoModeParams), 0x400, 0, E_FAIL}, // no type
        {144, 0x600, 0, E_FAIL},                     // the 32-bit record
        {140, 0x600, 0, E_FAIL},
        {sizeof(VideoModeParams), 0x600, 2, E_FAIL},
        {sizeof(VideoModeParams), 0x600, 1, E_FAIL},
        {sizeof(VideoModeParams), 0x600, 7, E_FAIL},
        {sizeof(VideoModeParams), 0x600, -3, E_FAIL},
        {sizeof(VideoModeParams), 0x600, 0, E_OUTOFMEMORY}, // the compatibility mode without a window
        // The filter-graph modes: no graph without COM.
        {sizeof(VideoModeParams), 0x600, 3, CO_E_NOTINITIALIZED},
        {sizeof(VideoModeParams), 0x600, 4, CO_E_NOTINITIALIZED},
        {sizeof(VideoModeParams), 0x600, 5, CO_E_NOTINITIALIZED},
    };
    for (const auto& c : cases) {
        VideoModeParams p = good;
        p.cbSize = c.size;
        p.validMask = c.mask;
        p.ModeType = c.type;
        // Starts null and has to be null afterwards, since owners take a null holder as "no mode".
        IWoxVideoMode* holder = nullptr;
        EXPECT_EQ(CreateVideoModeFromParams(&p, nullptr, &holder, nullptr, 0), c.want)
            << c.type << " " << c.mask;
        EXPECT_EQ(holder, nullptr);
    }
    EXPECT_EQ(CreateVideoModeFromParams(nullptr, nullptr, nullptr, nullptr, 0), E_POINTER);
    // Size, mask and type are now right, so the E_POINTER below is due to the missing holder
    // alone.
    good.validMask = 0x600;
    good.ModeType = 0;
    EXPECT_EQ(CreateVideoModeFromParams(&good, nullptr, nullptr, nullptr, 0), E_POINTER);

    EXPECT_EQ(GetDefaultVideoMode(), 6);
    // The default is a setting of the whole program; it is set back to 6 so that later tests find
    // what this one found.
    SetDefaultVideoMode(0);
    EXPECT_EQ(GetDefaultVideoMode(), 0);
    SetDefaultVideoMode(6);
}

} // namespace

namespace {

// A mode that takes the program's listener through its registration interface.
class ListeningMode final : public IWoxVideoMode, public IWoxVideoModeListenerRegistration {
public:
    // A plain pointer without a reference: the listener outlives its last release, so it stays
    // valid here.
    IUnknown* listener = nullptr;
    ULONG refs = 1;
    // Both bases bring an IUnknown of their own, so the casts must name the interface wanted; a
    // bare conversion would be ambiguous. IID_IUnknown is answered through IWoxVideoMode, which
    // gives the object one identity.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IWoxVideoModeListenerRegistration))
            *object = static_cast<IWoxVideoModeListenerRegistration*>(this);
        else if (IsEqualGUID(riid, IID_IWoxVideoMode) || IsEqualGUID(riid, IID_IUnknown))
            *object = static_cast<IWoxVideoMode*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // Counts without deleting, because the test keeps the mode on its stack and reads refs
    // afterwards.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP Create(VideoModeParams*, int, IWoxVideoModeLock*) override { return S_OK; }
    STDMETHODIMP Close(int) override { return S_OK; }
    STDMETHODIMP Notify(int) override { return E_NOTIMPL; }
    STDMETHODIMP GetCapabilities(VideoModeCaps*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParams(VideoModeParams*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParams(VideoModeParams*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDeinterlaceModeName(const GUID*, char*, int) override { return E_NOTIMPL; }
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP RegisterListener(VideoModeListenerRecord* record) override {
        // A record with leftover bytes in its reserved part is refused and the listener stays
        // null, so the test notices if the caller doesn't clear the record.
        for (uint8_t b : record->reserved)
            if (b != 0)
                return E_INVALIDARG;
        listener = record->listener;
        return S_OK;
    }
};

} // namespace

// The listener goes to a mode that takes it and lives on after its last release; rendering stays
// on the processor whatever the switch is asked.
TEST(VideoModeFactory, ListenerAndRenderingSwitch) {
    ListeningMode mode;
    IWoxVideoMode* holder = &mode;
    ASSERT_EQ(RegisterVideoModeListener(&holder), S_OK);
    EXPECT_EQ(mode.listener, static_cast<IUnknown*>(&VideoModeListener()));
    // Back to 1: the registration interface fetched with QueryInterface was released again after
    // use.
    EXPECT_EQ(mode.refs, 1u);
    IWoxVideoMode* empty = nullptr;
    EXPECT_EQ(RegisterVideoModeListener(&empty), E_FAIL);
    EXPECT_EQ(RegisterVideoModeListener(nullptr), E_FAIL);

    CWOXVideoModeListener& listener = VideoModeListener();
    void* p = nullptr;
    // The listener answers to its own interface id but not to IID_IUnknown.
    EXPECT_EQ(listener.QueryInterface(IID_IUnknown, &p), E_NOINTERFACE);
    ASSERT_EQ(listener.QueryInterface(IID_IWOXVideoModeListener, &p), S_OK);
    EXPECT_EQ(listener.Release(), 0u);
    EXPECT_EQ(listener.Release(), 0u); // never deleted
    EXPECT_EQ(listener.SetMode(1, nullptr, 0), 1);
    EXPECT_EQ(listener.SetMode(2, nullptr, 0), 1);

    SwitchVideoRenderingDevice(true, true);
    EXPECT_FALSE(IsVideoRenderingOnGraphicsCard());
    SwitchVideoRenderingDevice(false, false);
    EXPECT_FALSE(IsVideoRenderingOnGraphicsCard());
}
