/*
 * Drives the registry of video mode owners with fake modes in place of real ones. Each Owner
 * registers itself on construction, and the library then fills or empties its mode slot through
 * GetVideoModeHolder. A creation request goes from CreateVideoModeWithFallback through
 * GetVideoModeParams to the Factory function, which logs the type asked for and succeeds for the
 * types in g_makes. The globals are shared by the tests, so SetUp resets them before an owner
 * exists, and TearDown checks that no owner and no FakeMode outlived the test.
 */
#include "preview/VideoModeOwner.h"

#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"
#include "video/Video1.h"
#include "frames/VideoFrame.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// g_made counts successful creations and g_alive the FakeMode objects that still exist. A mode
// handed from owner to owner leaves both unchanged, while a rebuild raises g_made.
int g_made = 0, g_alive = 0;
std::vector<int> g_tried;
std::set<int> g_makes;

// A mode that remembers its type and settings kind; answers only IWoxVideoMode.
class FakeMode final : public IWoxVideoMode {
public:
    FakeMode(int type, int kind) : m_type(type), m_kind(kind) { ++g_alive; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode)) {
            *object = static_cast<IWoxVideoMode*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied first because m_refs is gone once the object has deleted itself.
        const ULONG left = --m_refs;
        if (left == 0) {
            --g_alive;
            delete this;
        }
        return left;
    }
    STDMETHODIMP Create(VideoModeParams*, int, IWoxVideoModeLock*) override { return S_OK; }
    STDMETHODIMP Close(int) override { return S_OK; }
    STDMETHODIMP Notify(int) override { return E_NOTIMPL; }
    STDMETHODIMP GetCapabilities(VideoModeCaps*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParams(VideoModeParams* p) override {
        // A field is written if the caller set its bit in validMask; otherwise the caller's value
        // stays as it was.
        if (p->validMask & VMP_MODE_TYPE)
            p->ModeType = m_type;
        if (p->validMask & VMP_SETTINGS_KIND)
            p->SettingsKind = m_kind;
        return S_OK;
    }
    STDMETHODIMP SetParams(VideoModeParams*) override { return S_OK; }
    STDMETHODIMP GetDeinterlaceModeName(const GUID*, char*, int) override { return E_NOTIMPL; }

private:
    ~FakeMode() = default;
    // The count starts at 1, so the reference made by new passes straight to the holder in Factory
    // without an AddRef.
    ULONG m_refs = 1;
    int m_type, m_kind;
};

HRESULT Factory(VideoModeParams* params, const VideoModeGraphInfo*, IWoxVideoMode** holder,
                IWoxVideoModeLock* lock, int) {
    // The type is logged before the checks, so g_tried also holds the attempts that fail.
    g_tried.push_back(params->ModeType);
    // A missing lock counts as failure, so a mode that gets made also proves that the owner passed
    // its lock along.
    if (!lock || !g_makes.count(params->ModeType))
        return E_FAIL;
    *holder = new FakeMode(params->ModeType, params->SettingsKind);
    ++g_made;
    return S_OK;
}

// A preview monitor's owner: its chain is 6, 4, 0, then none.
class Owner final : public CWoxVideoModeOwner {
public:
    explicit Owner(int wantedType = 6, int flags = 0, int kind = 2) : m_type(wantedType), m_kind(kind) {
        // Registering can put a mode into the holder at once, so it runs in the constructor's
        // body, when m_type, m_kind and mode already have their values.
        RegisterOwner(flags);
    }
    // Unregistering here, and not in the base destructor, lets the library's virtual calls still
    // reach this class and its mode slot.
    ~Owner() override { UnregisterOwner(0); }
    HRESULT GetVideoModeParams(VideoModeParams* p, VideoModeGraphInfo*, int modeType) override {
        InitVideoModeParams(p, false);
        // The default request becomes the type this owner wants; an explicit one, such as a step
        // of the fallback chain, is passed through.
        p->ModeType = modeType == VIDEO_MODE_DEFAULT ? m_type : modeType;
        p->SettingsKind = m_kind;
        return S_OK;
    }
    IWoxVideoMode** GetVideoModeHolder() override { return IsReleasing() ? nullptr : &mode; }
    int GetOwnerKind() override { return VMO_KIND_PLAYBACK; }
    // 6 leads to 4, 4 to 0, and 0 to -1, which ends the chain. A type outside the chain goes to 0,
    // so a request for 3 tries 3 and then 0.
    int GetFallbackMode(int t) override { return t == 6 ? 4 : t == 4 ? 0 : t == 0 ? -1 : 0; }
    IWoxVideoMode* mode = nullptr;

private:
    int m_type, m_kind;
};

class VideoModeOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made = g_alive = 0;
        g_tried.clear();
        g_makes = {0, 4, 6};
        SetVideoModeFactoryForTesting(&Factory);
        ResetVideoModesForTesting();
    }
    void TearDown() override {
        SetVideoModeFactoryForTesting(nullptr);
        // The owners are locals of the test body and are destroyed before TearDown runs, so a
        // count above zero means that a registration was left behind.
        EXPECT_EQ(VideoModeOwnerCount(), 0u);
        EXPECT_EQ(g_alive, 0); // no mode is leaked
    }
};

TEST_F(VideoModeOwnerTest, AModeMovesUpToTheNextOwnerAndBackDown) {
    Owner first;
    ASSERT_EQ(first.CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true), S_OK);
    IWoxVideoMode* made = first.mode;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetActiveVideoModeType(), 6);
    {
        Owner second;
        EXPECT_EQ(second.mode, made); // taken over, not rebuilt
        EXPECT_EQ(first.mode, nullptr);
        IWoxVideoMode* active = nullptr;
        ASSERT_EQ(GetActiveVideoMode(&active), S_OK);
        EXPECT_EQ(active, made);
        // GetActiveVideoMode hands out a counted reference. Without this Release the mode would
        // outlive its owners and g_alive would stay at 1.
        active->Release();
    }
    EXPECT_EQ(first.mode, made); // back down
    EXPECT_EQ(g_made, 1);
    EXPECT_EQ(g_alive, 1);

    // Another settings kind, or the no-takeover flag, releases the lower owner's mode.
    for (const auto& [flags, kind] : {std::pair{0, 1}, std::pair{VMO_NO_TAKEOVER, 2}}) {
        // The first round has kind 1 against the lower owner's 2; the second has the same kind but
        // the VMO_NO_TAKEOVER flag. Either way registering frees the lower mode and leaves the new
        // owner empty until it creates one itself.
        Owner other(6, flags, kind);
        EXPECT_EQ(other.mode, nullptr);
        EXPECT_EQ(first.mode, nullptr);
        EXPECT_EQ(g_alive, 0);
        ASSERT_EQ(other.CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, false), S_OK);
        EXPECT_EQ(g_alive, 1);
    } // on leaving, the lower owner builds its own mode again
    EXPECT_NE(first.mode, nullptr);
    EXPECT_EQ(first.UnregisterOwner(0), 1); // the only owner: its mode goes
    EXPECT_EQ(first.mode, nullptr);
    // With no owner registered the answer is 4, not the type 6 of the mode just released.
    EXPECT_EQ(GetActiveVideoModeType(), 4);
    // Unregistering twice is reported as E_FAIL and changes nothing; the destructor makes the same
    // call once more and ignores the result.
    EXPECT_EQ(first.UnregisterOwner(0), E_FAIL);
}

TEST_F(VideoModeOwnerTest, FallbackChainsTryTheMixerFirstAndEndWithNoMode) {
    // In the first row 4 fails, the preferred mixer type 6 is tried next and fails, and then 6's
    // own chain runs: 4 again, then 0, which is made. Without the preference the same request goes
    // directly from 4 to 0. When even 0 fails, the type used is reported as -1.
    const struct {
        std::set<int> makes;
        int requested;
        bool preferMixer;
        std::vector<int> tried;
        int used;
    } cases[] = {
        {{0}, 4, true, {4, 6, 4, 0}, 0},
        {{0}, VIDEO_MODE_DEFAULT, true, {6, 4, 0}, 0},
        {{}, VIDEO_MODE_DEFAULT, true, {6, 4, 0}, -1},
        {{0, 4, 6}, 4, true, {4}, 4},
        {{6}, 4, true, {4, 6}, 6},
        {{}, 4, false, {4, 0}, -1},
        {{0}, 3, false, {3, 0}, 0},
        {{}, 2, false, {2, 0}, -1},
    };
    for (const auto& c : cases) {
        g_makes = c.makes;
        Owner owner(6);
        // Cleared after the owner is registered, so that the comparison covers the attempts of the
        // call below alone.
        g_tried.clear();
        // No row expects 99, so a call that leaves the output unwritten fails the comparison.
        int used = 99;
        const HRESULT hr = owner.CreateVideoModeWithFallback(c.requested, &used, c.preferMixer);
        EXPECT_EQ(g_tried, c.tried) << c.requested;
        EXPECT_EQ(used, c.used) << c.requested;
        EXPECT_EQ(SUCCEEDED(hr), c.used != -1);
        EXPECT_EQ(owner.mode != nullptr, c.used != -1);
    }
}

TEST_F(VideoModeOwnerTest, TheActiveOwnerIsTheTopmostThatIsNoPassiveSharer) {
    EXPECT_EQ(FindActiveVideoModeOwner(), nullptr);
    IWoxVideoMode* none = nullptr;
    EXPECT_EQ(GetActiveVideoMode(&none), E_FAIL);
    EXPECT_EQ(GetActiveVideoMode(nullptr), E_POINTER);
    EXPECT_EQ(RecreateActiveVideoMode(0), E_FAIL);
    // The stack grows bottom, sharer, primary. VMO_SHARED alone lets the search pass down to the
    // owner below; with VMO_PRIMARY added the sharer counts as active.
    Owner bottom(0);
    Owner sharer(0, VMO_SHARED);
    EXPECT_EQ(FindActiveVideoModeOwner(), &bottom);
    EXPECT_EQ(FindOwnerOfActiveDevice(), nullptr); // a shared top without a device-capable mode
    Owner primary(0, VMO_SHARED | VMO_PRIMARY);
    EXPECT_EQ(FindActiveVideoModeOwner(), &primary);
    EXPECT_EQ(RecreateActiveVideoMode(0), S_OK);
    EXPECT_EQ(GetActiveVideoModeType(), 0);
    EXPECT_EQ(ReleaseActiveVideoMode(), S_OK);
    // The first release emptied the active owner, so there is nothing left to release.
    EXPECT_EQ(ReleaseActiveVideoMode(), E_FAIL);
}

// A mode with devices and a frame path that records what it is asked.
class DeviceMode final : public IWoxVideoMode,
                         public IWoxVideoModeOutputDevice,
                         public IWoxPlaybackVideoMode {
public:
    explicit DeviceMode(bool hasDevice) : m_hasDevice(hasDevice) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // Each of the three bases has its own IUnknown part, so a cast picks the matching pointer.
        // IUnknown gets the same pointer as IWoxVideoMode, because COM compares objects by that
        // one.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode))
            *object = static_cast<IWoxVideoMode*>(this);
        else if (IsEqualGUID(riid, IID_IWoxVideoModeOutputDevice))
            *object = static_cast<IWoxVideoModeOutputDevice*>(this);
        else if (IsEqualGUID(riid, IID_IWoxPlaybackVideoMode))
            *object = static_cast<IWoxPlaybackVideoMode*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; } // lives on the test's stack
    STDMETHODIMP Create(VideoModeParams*, int, IWoxVideoModeLock*) override { return S_OK; }
    STDMETHODIMP Close(int) override { return S_OK; }
    STDMETHODIMP Notify(int flags) override {
        log += "notify" + std::to_string(flags) + " ";
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCapabilities(VideoModeCaps*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParams(VideoModeParams* p) override {
        p->ModeType = 0;
        p->SettingsKind = 2;
        return S_OK;
    }
    STDMETHODIMP SetParams(VideoModeParams*) override { return S_OK; }
    STDMETHODIMP GetDeinterlaceModeName(const GUID*, char*, int) override { return E_NOTIMPL; }
    STDMETHODIMP DoDeviceAction(VideoOutputDeviceInfo* d, int action) override {
        log += "a" + std::to_string(action) + " ";
        // Without a device, actions other than VMD_ADD fail, after having been logged.
        if (!m_hasDevice && action != VMD_ADD)
            return action == VMD_GET_ACTIVE ? E_FAIL : E_INVALIDARG;
        if (action == VMD_GET || action == VMD_GET_ACTIVE)
            d->deviceId = kId;
        return S_OK;
    }
    STDMETHODIMP Reserved() override { return E_NOTIMPL; }
    // With a frame size set, the mode paints: it records the size and whether every byte was 0.
    STDMETHODIMP PaintVideo(IWOXVideoFrame* frame, int flags) override {
        if (!frameSize.cx || !frame)
            return E_NOTIMPL;
        SIZE size{};
        frame->GetDimensions(&size);
        const BYTE* bits = frame->GetBits();
        const BITMAPINFOHEADER* header = frame->GetBitmapInfo();
        bool black = bits && header;
        // Rows of a DIB are padded to 32 bits: 36 pixels of 24 bits are 864 bits, or 27 words,
        // which gives 108 bytes.
        const long stride = header ? ((header->biWidth * header->biBitCount + 31) / 32) * 4 : 0;
        // A top-down bitmap has a negative height, hence the absolute value; a 36 x 20 frame has
        // 2160 bytes to check.
        for (long i = 0; black && i < stride * std::labs(header->biHeight); ++i)
            black = bits[i] == 0;
        log += "paint" + std::to_string(size.cx) + "x" + std::to_string(size.cy) +
               (black ? " black" : " coloured") + " flags" + std::to_string(flags) + " ";
        return S_OK;
    }
    STDMETHODIMP GetFrameFormat(VideoFrameRequest* format) override {
        if (!frameSize.cx)
            return E_NOTIMPL;
        InitVideoFrameRequest(format, MEDIASUBTYPE_RGB24, frameSize, 4.0 / 3.0, 0);
        return S_OK;
    }
    STDMETHODIMP PrepareFrameFormat(const VideoFrameRequest*, int) override { return E_NOTIMPL; }
    STDMETHODIMP SetHandlerEnabled(int enabled) override {
        log += "handler" + std::to_string(enabled) + " ";
        return S_OK;
    }
    static constexpr GUID kId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    SIZE frameSize{0, 0};
    std::string log;
    ULONG refs = 1;

private:
    bool m_hasDevice;
};

TEST_F(VideoModeOwnerTest, RepaintAndPlayStateReachTheActiveDevice) {
    for (bool hasDevice : {true, false}) {
        DeviceMode mode(hasDevice);
        EXPECT_EQ(ApplyDeviceToVideoMode(&mode, GUID_NULL), hasDevice ? S_OK : E_NOTIMPL);
        // GUID_NULL starts with action 5 and a given id with action 3; if that finds a device,
        // action 10 follows. If it fails, the mode is notified with 1 instead, and the E_NOTIMPL
        // of Notify becomes the result.
        EXPECT_EQ(mode.log, hasDevice ? "a5 a10 " : "a5 notify1 ");
        mode.log.clear();
        EXPECT_EQ(ApplyDeviceToVideoMode(&mode, DeviceMode::kId), hasDevice ? S_OK : E_NOTIMPL);
        EXPECT_EQ(mode.log, hasDevice ? "a3 a10 " : "a3 notify1 ");
        // The interface pointers fetched along the way were released again.
        EXPECT_EQ(mode.refs, 1u);
    }
    EXPECT_EQ(ApplyDeviceToVideoMode(nullptr, GUID_NULL), E_POINTER);
    EXPECT_EQ(OnPlayStateForVideoMode(5), E_FAIL); // no active mode

    DeviceMode mode(true);
    Owner owner(0);
    // The mode goes into the slot by hand, bypassing the factory; the AddRef below stands for the
    // owner's reference.
    owner.mode = &mode;
    mode.AddRef();
    // Event 5 switches the handler off and 6 switches it on, each after looking up the device.
    // Events 28 and 23 answer 1, which is S_FALSE, and do not touch the mode.
    const struct {
        int event;
        HRESULT result;
        const char* log;
    } events[] = {{5, S_OK, "a5 a8 handler0 "}, {6, S_OK, "a5 a9 handler1 "}, {28, 1, ""}, {23, 1, ""}};
    for (const auto& e : events) {
        mode.log.clear();
        EXPECT_EQ(OnPlayStateForVideoMode(e.event), e.result) << e.event;
        EXPECT_EQ(mode.log, e.log) << e.event;
    }
    EXPECT_FALSE(ActiveVideoModeImplementsInterface());
    mode.log.clear();
    EXPECT_EQ(owner.RefreshDevice(), S_OK);
    EXPECT_EQ(mode.log, "a5 a10 ");
    // The slot is emptied before the owner is destroyed, so unregistering does not release a mode
    // that lives on the stack.
    owner.mode = nullptr;
    mode.Release();
}

// A blank frame is one black frame of the mode's own format painted through the mode; a mode
// that cannot say its format paints nothing.
TEST_F(VideoModeOwnerTest, ABlankFrameIsABlackFrameOfTheModesFormat) {
    DeviceMode mode(true);
    Owner owner(0);
    owner.mode = &mode;
    mode.AddRef();
    EXPECT_TRUE(FAILED(owner.PaintBlankFrame())) << "no frame format";
    // The missing format stops the call before PaintVideo is reached.
    EXPECT_EQ(mode.log, "");
    mode.frameSize = {36, 20};
    EXPECT_EQ(owner.PaintBlankFrame(), S_OK);
    EXPECT_EQ(mode.log, "paint36x20 black flags0 ");
    owner.mode = nullptr;
    mode.Release();
    EXPECT_EQ(mode.refs, 1u);
}

} // namespace
