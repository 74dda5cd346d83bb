// The tree-list list box beside the platform's list box:
// - SortItems of 100,000 items (detach and re-insert in order) beside std::sort of the same texts
//   with CompareStringA (NORM_IGNORECASE). Goal: ratio <= 2.
// - Page down and paint (one off-screen pass, one blit) of a 100,000-item list box in mode 2 with
//   four columns at 800 x 600, beside the platform list box with the same texts at the same size
//   scrolled by the same rows and painted. Goal: ratio <= 3.
// Counters: ours_ms, peer_ms, ratio = ours / peer.
#include "BenchLabels.h"
#include "SideBySide.h"
#include "WOXTLCBaseListbox.h"
#include "WOXTreeListCtrl.h"

#include <win32/strings.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

class Row : public CWOX_WOXTLCViewItem {
public:
    explicit Row(const std::string& text) { SetText(text.c_str()); }
    const char* GetColumnTextData(int column) override { return column == 2 ? "12 KB" : "2026-12-29"; }
};

std::vector<std::string> Labels() { return RandomMixedCaseLabels(kRows); }

struct Host {
    CWnd owner;
    CWOX_WOXTLCBaseListbox box;
    HWND list = nullptr;
    Host() {
        owner.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 820, 620, nullptr, nullptr);
        box.CreateListbox(&owner, 5, 0, 0, 800, 600);
        list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, 0, 0,
                                 800, 600, owner.m_hWnd, nullptr, nullptr, nullptr);
        ::SendMessageA(list, LB_SETITEMHEIGHT, 0, 17);
    }
    ~Host() {
        box.DestroyWindow();
        ::DestroyWindow(list);
        owner.DestroyWindow();
    }
};

void Report(benchmark::State& state, const InterleavedTimes& t) {
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_SortItems(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    for (const auto& s : labels)
        h.box.AddItem(new Row(s));
    std::vector<std::string> strings;
    bool descending = false;
    double o = 0, p = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Each round sorts the other way round, so every sort moves every item.
        descending = !descending;
        o += TimeMs([&] { h.box.SortByColumn(1, descending); }, 1);
        strings = labels;
        p += TimeMs(
            [&] {
                std::sort(strings.begin(), strings.end(), [](const std::string& a, const std::string& b) {
                    return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
                           CSTR_LESS_THAN;
                });
            },
            1);
        ++rounds;
    }
    Report(state, InterleavedTimes{o / rounds, p / rounds});
}

void BM_PageDownAndPaint(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    CWOX_WOXTLCView* view = h.box.GetView();
    view->SetViewMode(2);
    for (int i = 0; i < 2; ++i) {
        HDITEMA hd{};
        char title[] = "Column";
        hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        hd.cxy = 150;
        hd.pszText = title;
        hd.lParam = 2 + i;
        view->InsertColumn(2 + i, &hd);
    }
    for (const auto& s : labels) {
        h.box.AddItem(new Row(s));
        ::SendMessageA(h.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    h.box.SelectItem(h.box.GetFirstChildItem(nullptr), TRUE, FALSE);
    HWND control = view->GetControl()->m_hWnd;
    ::UpdateWindow(control);
    constexpr int kPages = 20;
    int top = 0;
    RECT area{};
    view->GetItemAreaRect(&area);
    const int rowsPerPage = std::max<int>(1, (area.bottom - area.top) / 17);
    auto ours = [&] {
        h.box.SelectItem(h.box.GetFirstChildItem(nullptr), TRUE, FALSE);
        for (int i = 0; i < kPages; ++i) {
            h.box.OnKeyDown(VK_NEXT, 0, 0, FALSE);
            ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    };
    auto peer = [&] {
        top = 0;
        for (int i = 0; i < kPages; ++i) {
            top += rowsPerPage;
            ::SendMessageA(h.list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
            ::SendMessageA(h.list, LB_SETCURSEL, static_cast<WPARAM>(top), 0);
            ::RedrawWindow(h.list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    };
    Report(state, TimeInterleaved(state, ours, peer, 1));
}

} // namespace

BENCHMARK(BM_SortItems)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_PageDownAndPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
