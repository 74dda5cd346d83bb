// The component's monitor play through the callback table: the range played and the range markers
// put back, the notifications of play states and of chapter markers passed (forwards and, in
// chapter-step mode 2, backwards), and the preview window made once inside the component's window,
// taking the display mode of the owner below it while it lives and giving it back when it goes.
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscPreviewWindow.h"
#include "model/Markers.h"
#include "dialogs/VideoModeServices.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoModeOwner.h"

#include "../model/ArrangementFixture.h"

#include <windows.h>

#include <tuple>
#include <vector>

namespace {

using Call = std::tuple<int32_t, int32_t, int32_t>;
std::vector<Call> g_calls;

int32_t Record(int32_t source, int32_t what, int32_t value, void* user) {
    EXPECT_EQ(user, &g_calls);
    g_calls.emplace_back(source, what, value);
    return 0;
}

class DiscMonitorPlay : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        g_calls.clear();
        FillDiscMakerCallbackTable(&table, 0);
        start = reinterpret_cast<DiscCbStartRangePreview>(table.slots[7 - 1]);
        stop = reinterpret_cast<DiscCbStopPreview>(table.slots[8 - 1]);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(stop, nullptr);
        ConnectDiscToMonitorPlay(true);
        arrangement = NewArrangement(2);
        ASSERT_NE(arrangement, nullptr);
        SetStepMode(-1); // off
    }
    void TearDown() override {
        ConnectDiscToMonitorPlay(false);
        ArrangementTest::TearDown();
    }
    void SetStepMode(int32_t mode) {
        // {cbSize, kind, value}: kind 0 value 0 steps forwards, kind 1 value 0 backwards.
        const int32_t record[3] = {12, mode == 2 ? 1 : 0, mode < 0 ? 1 : 0};
        reinterpret_cast<DiscCbChapterStepMode>(table.slots[9 - 1])(record);
    }
    TMonitorPlayRequest Request(int64_t from, int64_t to) {
        TMonitorPlayRequest r{};
        r.cbSize = sizeof r;
        r.right = 320, r.bottom = 180;
        r.start = TDiscTime{1, 0, from}; // samples of the arrangement
        r.end = TDiscTime{1, 0, to};
        r.notify = &Record;
        r.user = &g_calls;
        return r;
    }
    void Marker(int32_t type, int32_t position) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, "m"};
        ASSERT_NE(NewCursorEntry(arrangement, type, &d, nullptr), nullptr);
    }

    DiscMakerCallbackTable table{};
    DiscCbStartRangePreview start = nullptr;
    DiscCbStopPreview stop = nullptr;
    ProjektInfo* arrangement = nullptr;
};

TEST_F(DiscMonitorPlay, AnswersWithoutAPlayOrAnOpenMovie) {
    TMonitorPlayRequest r = Request(0, 1000);
    int32_t notOpen = 0;
    EXPECT_EQ(start(&notOpen, &r), 1); // nothing to play, nothing started
    EXPECT_EQ(start(nullptr, &r), 1);
    EXPECT_EQ(GetActiveMonitorPlay(), nullptr);
    EXPECT_EQ(start(arrangement, nullptr), 0);
    EXPECT_EQ(GetActiveMonitorPlay(), nullptr);
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 6), 0);
    ReportPreviewChapterCrossing(arrangement, 5000, 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DiscMonitorPlay, RangeMarkersThatDidNotExistAreGoneAfterTheStop) {
    TMonitorPlayRequest r = Request(48000, 96000);
    ASSERT_EQ(start(arrangement, &r), 1);
    ASSERT_NE(GetActiveMonitorPlay(), nullptr);
    g_calls.clear(); // what the start of the playback told
    EXPECT_EQ(GetRangeStartPos(arrangement), 48000);
    EXPECT_EQ(GetRangeEndPos(arrangement), 96000);
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 5), 1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 28), 1);
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 6), 0);
    EXPECT_EQ(g_calls, (std::vector<Call>{{1, 1, 1}, {1, 0, 0}}));
    EXPECT_EQ(GetActiveMonitorPlay(), nullptr);
    EXPECT_EQ(GetRangeStartPos(arrangement), -1);
    EXPECT_EQ(GetRangeEndPos(arrangement), -1);
    // Over: later events tell nothing.
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 6), 0);
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(DiscMonitorPlay, TheStopCallbackPutsTheRangeBackAndTellsTheStopOnce) {
    ASSERT_TRUE(SetRangeMarkers(arrangement, 1000, 2000));
    TMonitorPlayRequest r = Request(48000, 960000); // past the end: up to the end
    ASSERT_EQ(start(arrangement, &r), 1);
    EXPECT_EQ(GetRangeStartPos(arrangement), 48000);
    EXPECT_EQ(GetRangeEndPos(arrangement), arrangement->pi_Size);
    g_calls.clear();
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(g_calls, (std::vector<Call>{{1, 0, 0}}));
    EXPECT_EQ(GetActiveMonitorPlay(), nullptr);
    EXPECT_EQ(GetRangeStartPos(arrangement), 1000);
    EXPECT_EQ(GetRangeEndPos(arrangement), 2000);
}

TEST_F(DiscMonitorPlay, ChapterMarkersPassedAreToldWithTheirNumber) {
    Marker(CHAPTER_MARKER_TYPE, 1000);
    Marker(3, 2000); // not a chapter: not counted
    Marker(CHAPTER_MARKER_TYPE, 3000);
    Marker(CHAPTER_MARKER_TYPE, 5000);
    TMonitorPlayRequest r = Request(0, 48000);
    ASSERT_EQ(start(arrangement, &r), 1);
    struct Case {
        int32_t mode;
        int64_t position, previous;
        std::vector<Call> told;
    } cases[] = {
        {0, 3500, 500, {{1, 3, 0}, {1, 3, 1}}},
        {0, 3000, 1000, {{1, 3, 0}}}, // the start of the block counts, its end not
        {0, 4000, -1, {}},            // no block before
        {0, 6000, 5500, {}},
        {2, 500, 3500, {{1, 3, 0}, {1, 3, 1}}}, // backwards: passed from above
        {2, 3000, 3500, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        SetStepMode(c.mode == 2 ? 2 : -1);
        g_calls.clear();
        ReportPreviewChapterCrossing(arrangement, c.position, c.previous);
        EXPECT_EQ(g_calls, c.told);
    }
    g_calls.clear();
    ReportPreviewChapterCrossing(nullptr, 3500, 500);
    EXPECT_TRUE(g_calls.empty());
    SetStepMode(-1);
    EXPECT_EQ(stop(), 0);
}

TEST_F(DiscMonitorPlay, ThePreviewWindowIsMadeOnceInTheComponentsWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MonitorPlayTestParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "component", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  640, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT place{300, 34, 620, 214};
    EXPECT_FALSE(ShowDiscPreviewWindow(nullptr, &place, arrangement));
    EXPECT_FALSE(ShowDiscPreviewWindow(parent, nullptr, arrangement));
    ASSERT_TRUE(ShowDiscPreviewWindow(parent, &place, arrangement));
    HWND preview = GetDiscPreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(GetParent(preview), parent);
    char title[64] = {};
    GetWindowTextA(preview, title, sizeof title);
    EXPECT_STREQ(title, "DiscMaker Video Window");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(preview, GWL_STYLE)) & 0x54000000u, 0x54000000u);
    RECT client{};
    GetClientRect(preview, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 180);
    // A second request shows the same window at the new place.
    HideDiscPreviewWindow();
    EXPECT_FALSE(IsWindowVisible(preview));
    RECT other{10, 10, 170, 100};
    ASSERT_TRUE(ShowDiscPreviewWindow(parent, &other, arrangement));
    EXPECT_EQ(GetDiscPreviewWindow(), preview);
    EXPECT_TRUE(IsWindowVisible(preview));
    // A monitor play through the component's device context shows it there too; its end hides it.
    HDC dc = GetDC(parent);
    TMonitorPlayRequest r = Request(0, 48000);
    r.dc = dc;
    r.left = 300, r.top = 34, r.right = 620, r.bottom = 214;
    ASSERT_EQ(start(arrangement, &r), 1);
    GetClientRect(preview, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_TRUE(IsWindowVisible(preview));
    EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 6), 0);
    EXPECT_FALSE(IsWindowVisible(preview));
    ReleaseDC(parent, dc);
    DestroyDiscPreviewWindow();
    EXPECT_EQ(GetDiscPreviewWindow(), nullptr);
    DestroyWindow(parent);
}

// A display mode that tells its type and settings kind, and counts the ones alive.
int g_modesAlive = 0;
class CountedMode final : public IWoxVideoMode {
public:
    CountedMode(int type, int kind) : m_type(type), m_kind(kind) { ++g_modesAlive; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IWoxVideoMode))
            return E_NOINTERFACE;
        *object = static_cast<IWoxVideoMode*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (!left) {
            --g_modesAlive;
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
    ~CountedMode() = default;
    ULONG m_refs = 1;
    int m_type, m_kind;
};

HRESULT MakeCountedMode(VideoModeParams* params, const VideoModeGraphInfo*, IWoxVideoMode** holder,
                        IWoxVideoModeLock*, int) {
    *holder = new CountedMode(params->ModeType, params->SettingsKind);
    return S_OK;
}

// The video monitor's owner: a playback owner of the default type.
class MonitorOwner final : public CWoxVideoModeOwner {
public:
    MonitorOwner() { RegisterOwner(0); }
    ~MonitorOwner() override { UnregisterOwner(0); }
    HRESULT GetVideoModeParams(VideoModeParams* p, VideoModeGraphInfo*, int modeType) override {
        InitVideoModeParams(p, false);
        p->ModeType = modeType == VIDEO_MODE_DEFAULT ? GetDefaultVideoMode() : modeType;
        p->OutputKind = VM_OUTPUT_PLAYBACK;
        p->SettingsKind = VM_SETTINGS_PLAYBACK;
        return S_OK;
    }
    IWoxVideoMode** GetVideoModeHolder() override { return IsReleasing() ? nullptr : &mode; }
    int GetOwnerKind() override { return VMO_KIND_PLAYBACK; }
    IWoxVideoMode* mode = nullptr;
};

TEST_F(DiscMonitorPlay, ThePreviewTakesTheMonitorsModeAndGivesItBackWhenItsWindowGoes) {
    SetVideoModeFactoryForTesting(&MakeCountedMode);
    ResetVideoModesForTesting();
    g_modesAlive = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MonitorPlayModeParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, wc.lpszClassName, "component", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  640, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    {
        MonitorOwner monitor;
        ASSERT_TRUE(SUCCEEDED(monitor.CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true)));
        IWoxVideoMode* shown = monitor.mode;
        ASSERT_NE(shown, nullptr);
        // A title played: the preview's owner comes on top and the same mode moves up to it.
        HDC dc = GetDC(parent);
        TMonitorPlayRequest r = Request(0, arrangement->pi_Size);
        r.dc = dc;
        r.left = 300, r.top = 34, r.right = 620, r.bottom = 214;
        ASSERT_EQ(start(arrangement, &r), 1);
        ReleaseDC(parent, dc);
        ASSERT_NE(GetDiscPreviewOwner(), nullptr);
        EXPECT_EQ(FindActiveVideoModeOwner(), GetDiscPreviewOwner());
        EXPECT_EQ(GetDiscPreviewOwner()->Mode(), shown);
        EXPECT_EQ(monitor.mode, nullptr);
        // Its end only hides the window: the preview keeps the mode for the next title.
        EXPECT_EQ(OnDiscMonitorPlayState(arrangement, 6), 0);
        EXPECT_EQ(FindActiveVideoModeOwner(), GetDiscPreviewOwner());
        // Played again and its window taken away while it plays: the play ends, told to the
        // component, and the monitor is the active owner with the mode again.
        TMonitorPlayRequest again = Request(0, arrangement->pi_Size);
        ASSERT_EQ(start(arrangement, &again), 1);
        g_calls.clear();
        DestroyDiscPreviewWindow();
        EXPECT_EQ(GetActiveMonitorPlay(), nullptr);
        EXPECT_EQ(g_calls, (std::vector<Call>{{1, 0, 0}}));
        EXPECT_EQ(GetDiscPreviewOwner(), nullptr);
        EXPECT_EQ(FindActiveVideoModeOwner(), &monitor);
        EXPECT_EQ(monitor.mode, shown);
        EXPECT_EQ(g_modesAlive, 1);
    }
    EXPECT_EQ(VideoModeOwnerCount(), 0u);
    EXPECT_EQ(g_modesAlive, 0);
    SetVideoModeFactoryForTesting(nullptr);
    DestroyWindow(parent);
}

} // namespace
