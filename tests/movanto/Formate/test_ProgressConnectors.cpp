// The progress connectors: rate limits on an injected clock, relative steps with a scale, the
// state record's groups, the sinks' references, delivery on the window's thread, and a notice for
// a destroyed connector dropped.
#include "Formate/ProgressConnectors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t> g_ticks{1000};
int64_t FakeClock() { return g_ticks.load(); }

struct RecordingSink final : public IWOXUserInterfaceMessageSink {
    std::vector<uint32_t> notices;
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
    STDMETHODIMP Notify(uint32_t flags) override {
        notices.push_back(flags);
        return S_OK;
    }
    size_t Count(uint32_t flag) const {
        size_t n = 0;
        for (uint32_t f : notices)
            n += (f & flag) ? 1 : 0;
        return n;
    }
};

// The target of the main-frame connector: what the GUI thread handed it.
struct RecordingTarget final : public IWOXUserInterfaceCallback {
    std::vector<std::string> calls;
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
    STDMETHODIMP SetStatusText(const char* text, int32_t) override { return Add("text " + std::string(text)); }
    STDMETHODIMP OpenProgress(const char* text, void*, uint32_t) override { return Add("open " + std::string(text)); }
    STDMETHODIMP SetProgress(int32_t value) override { return Add("pos " + std::to_string(value)); }
    STDMETHODIMP CloseProgress() override { return Add("close"); }
    STDMETHODIMP CloseUI() override { return Add("closeui"); }
    STDMETHODIMP CheckContinue() override { return S_OK; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP SetMode(uint32_t, void*, int32_t) override { return S_OK; }
    HRESULT Add(const std::string& call) {
        calls.push_back(call);
        return S_OK;
    }
};

IWOXUserInterfaceCallback3* Callback3(IUnknown* connector) {
    void* p = nullptr;
    connector->QueryInterface(IID_IWOXUserInterfaceCallback3, &p);
    return static_cast<IWOXUserInterfaceCallback3*>(p);
}

LRESULT CALLBACK ConnectorWindow(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_UI_CONNECTOR_NOTIFY)
        return DeliverToConnector(reinterpret_cast<void*>(w), uint32_t(l));
    return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow() {
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ConnectorWindow;
        wc.lpszClassName = "ConnectorTestWindow";
        RegisterClassA(&wc);
        return "ConnectorTestWindow";
    }();
    return CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

} // namespace

TEST(ProgressConnectors, RateLimitOnTheClock) {
    struct Case {
        int64_t last, interval, now;
        bool goes;
        int64_t lastAfter;
    };
    const Case cases[] = {
        {0, 0, 5, true, 0},          // no counter: no limit
        {100, 10, 109, false, 100},  // too soon
        {100, 10, 110, true, 110},   // just due
        {100, 10, 5000, true, 5000},
    };
    for (const Case& k : cases) {
        int64_t last = k.last;
        EXPECT_EQ(ShouldNotifyNow(&last, k.interval, k.now), k.goes) << k.now;
        EXPECT_EQ(last, k.lastAfter);
    }

    // Positions every millisecond for one second: one notice per 0.1 s; checks one per 0.3 s.
    auto* c = new CWoxUiSinkConnector;
    c->SetClock(&FakeClock, 1000);
    RecordingSink sink;
    ASSERT_EQ(c->AddMessageSink(&sink, 1), S_OK);
    g_ticks = 1000;
    for (int ms = 0; ms < 1000; ++ms) {
        c->SetProgress(ms);
        c->CheckContinue();
        ++g_ticks;
    }
    EXPECT_EQ(sink.Count(UIN_POSITION), 10u);
    EXPECT_EQ(sink.Count(UIN_CHECK_CONTINUE), 4u);
    // After CloseUI the check answers E_ABORT at once, without a notice.
    c->CloseUI();
    const size_t before = sink.notices.size();
    g_ticks += 10000;
    EXPECT_EQ(c->CheckContinue(), E_ABORT);
    EXPECT_EQ(sink.notices.size(), before);
    c->Release();
    EXPECT_EQ(sink.refs, 1);
}

TEST(ProgressConnectors, RelativeStepsCarryTheirFraction) {
    auto* c = new CWoxUiSinkConnector;
    c->OpenProgress("t", nullptr, 0);
    double scale = 0.5;
    c->SetMode(UIC_SET_PROGRESS_SCALE, &scale, sizeof scale);
    IWOXUserInterfaceCallback3* c3 = Callback3(c);
    std::vector<int64_t> positions;
    for (int i = 0; i < 3; ++i) {
        c->SetProgress(-3);
        UiStateRecord r;
        r.mask = UIS_GROUP_PROGRESS;
        ASSERT_EQ(c3->GetUiState(&r, 0), S_OK);
        positions.push_back(r.position);
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{1, 3, 4}));
    c->SetProgress(10); // absolute, carry cleared
    scale = 1.0;
    c->SetMode(UIC_SET_PROGRESS_SCALE, &scale, sizeof scale);
    c->SetProgress(-5);
    UiStateRecord r;
    r.mask = UIS_GROUP_PROGRESS;
    c3->GetUiState(&r, 0);
    EXPECT_EQ(r.position, 15);
    c3->Release();
    c->Release();
}

TEST(ProgressConnectors, StateRecordGroupsMustBeCarried) {
    auto* c = new CWoxUiSinkConnector;
    RecordingSink sink;
    c->AddMessageSink(&sink, 0);
    IWOXUserInterfaceCallback3* c3 = Callback3(c);
    c->OpenProgress("first title", nullptr, 0);
    sink.notices.clear();

    UiStateRecord in;
    in.position = 77;
    in.end = 500;
    in.continueResult = E_ABORT;
    in.mask = UIS_GROUP_CONTINUE; // progress asked for but not carried
    EXPECT_EQ(c3->SetUiState(&in, UIS_GROUP_CONTINUE | UIS_GROUP_PROGRESS), E_FAIL);
    UiStateRecord out;
    out.mask = UIS_GROUP_CONTINUE | UIS_GROUP_PROGRESS | UIS_GROUP_TEXT;
    char small[4] = {};
    out.text = small;
    out.capacity = sizeof small;
    // A too small text buffer is told the size it needs and left alone.
    ASSERT_EQ(c3->GetUiState(&out, 0), S_FALSE);
    EXPECT_EQ(out.continueResult, E_ABORT); // the group taken before the failure stays taken
    EXPECT_EQ(out.position, 0);
    EXPECT_EQ(out.end, 1000);
    EXPECT_EQ(out.text, small);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(out.capacity, 12u);
    std::string fits(12, 'x');
    out.text = fits.data();
    ASSERT_EQ(c3->GetUiState(&out, 0), S_OK);
    EXPECT_STREQ(out.text, "first title");
    EXPECT_TRUE(sink.notices.empty());

    in.mask = UIS_GROUP_PROGRESS | UIS_GROUP_TEXT;
    in.text = const_cast<char*>("second");
    EXPECT_EQ(c3->SetUiState(&in, UIS_GROUP_PROGRESS | UIS_GROUP_TEXT), S_OK);
    EXPECT_EQ(sink.notices, (std::vector<uint32_t>{UIS_GROUP_PROGRESS | UIS_GROUP_TEXT}));
    EXPECT_EQ(c3->SetUiState(&in, UIS_GROUP_PROGRESS | UIS_NO_NOTIFY), S_OK);
    EXPECT_EQ(sink.notices.size(), 1u);
    UiStateRecord wrong;
    wrong.size = 64;
    EXPECT_EQ(c3->SetUiState(&wrong, 0), E_FAIL);
    EXPECT_EQ(c3->GetUiState(nullptr, 0), E_FAIL);

    // Sinks: one reference each, however often added; an unknown one is not removed.
    EXPECT_EQ(c3->AddMessageSink(nullptr, 0), E_FAIL);
    EXPECT_EQ(c3->AddMessageSink(&sink, 5), S_OK);
    EXPECT_EQ(sink.refs, 2);
    RecordingSink other;
    EXPECT_EQ(c3->RemoveMessageSink(&other, 0), S_FALSE);
    EXPECT_EQ(c3->RemoveMessageSink(&sink, 0), S_OK);
    EXPECT_EQ(sink.refs, 1);
    c3->Release();
    c->Release();
}

TEST(ProgressConnectors, MainFrameConnectorDeliversOnTheWindowsThread) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    RecordingTarget target;
    auto* c = new CWoxUiGlobalMainFrameConnector(&target, window);
    EXPECT_EQ(target.refs, 2);
    c->SetClock(&FakeClock, 0); // no rate limit

    // A worker thread reports; the notices reach the target only through the window.
    std::thread worker([c] {
        c->OpenProgress("Export", nullptr, 0);
        c->SetProgress(250);
        c->SetStatusText("writing", 0);
        c->CloseProgress();
    });
    worker.join();
    for (int i = 0; i < 50 && target.calls.size() < 4; ++i) {
        Pump();
        Sleep(2);
    }
    ASSERT_GE(target.calls.size(), 4u);
    // Delivery reads the state when it runs: the opening shows the latest text.
    EXPECT_EQ(target.calls[0], "open writing");
    EXPECT_EQ(target.calls[1], "pos 250");
    EXPECT_EQ(target.calls[2], "text writing");
    EXPECT_EQ(target.calls[3], "close");

    // A failed continue result is what the check delivers.
    HRESULT cancelled = static_cast<HRESULT>(0x80040006L);
    c->SetMode(UIC_SET_CONTINUE_RESULT, &cancelled, sizeof cancelled);
    EXPECT_EQ(DeliverToConnector(c, UIN_CHECK_CONTINUE), cancelled);
    EXPECT_EQ(c->CheckContinue(), cancelled);

    // Queued notices of a connector that is gone are dropped.
    void* gone = c;
    PostMessageA(window, WM_UI_CONNECTOR_NOTIFY, reinterpret_cast<WPARAM>(gone), UIN_OPEN);
    const size_t before = target.calls.size();
    c->Release();
    EXPECT_EQ(target.refs, 1);
    Pump();
    EXPECT_EQ(target.calls.size(), before);
    EXPECT_EQ(DeliverToConnector(gone, UIN_OPEN), E_FAIL);
    DestroyWindow(window);
}
