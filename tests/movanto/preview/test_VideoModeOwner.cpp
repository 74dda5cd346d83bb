#include "preview/VideoModeOwner.h"

#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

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
    ULONG m_refs = 1;
    int m_type, m_kind;
};

HRESULT Factory(VideoModeParams* params, const VideoModeGraphInfo*, IWoxVideoMode** holder, IWoxVideoModeLock* lock,
                int) {
    g_tried.push_back(params->ModeType);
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
        RegisterOwner(flags);
    }
    ~Owner() override { UnregisterOwner(0); }
    HRESULT GetVideoModeParams(VideoModeParams* p, VideoModeGraphInfo*, int modeType) override {
        InitVideoModeParams(p, false);
        p->ModeType = modeType == VIDEO_MODE_DEFAULT ? m_type : modeType;
        p->SettingsKind = m_kind;
        return S_OK;
    }
    IWoxVideoMode** GetVideoModeHolder() override { return IsReleasing() ? nullptr : &mode; }
    int GetOwnerKind() override { return VMO_KIND_PLAYBACK; }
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
        active->Release();
    }
    EXPECT_EQ(first.mode, made); // back down
    EXPECT_EQ(g_made, 1);
    EXPECT_EQ(g_alive, 1);

    // Another settings kind, or the no-takeover flag, releases the lower owner's mode.
    for (const auto& [flags, kind] : {std::pair{0, 1}, std::pair{VMO_NO_TAKEOVER, 2}}) {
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
    EXPECT_EQ(GetActiveVideoModeType(), 4);
    EXPECT_EQ(first.UnregisterOwner(0), E_FAIL);
}

TEST_F(VideoModeOwnerTest, FallbackChainsTryTheMixerFirstAndEndWithNoMode) {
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
        g_tried.clear();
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
    Owner bottom(0);
    Owner sharer(0, VMO_SHARED);
    EXPECT_EQ(FindActiveVideoModeOwner(), &bottom);
    EXPECT_EQ(FindOwnerOfActiveDevice(), nullptr); // a shared top without a device-capable mode
    Owner primary(0, VMO_SHARED | VMO_PRIMARY);
    EXPECT_EQ(FindActiveVideoModeOwner(), &primary);
    EXPECT_EQ(RecreateActiveVideoMode(0), S_OK);
    EXPECT_EQ(GetActiveVideoModeType(), 0);
    EXPECT_EQ(ReleaseActiveVideoMode(), S_OK);
    EXPECT_EQ(ReleaseActiveVideoMode(), E_FAIL);
}

} // namespace
