// The tree-list control's hot paths beside the platform's list box and plain loops, same run:
// - 100,000 InsertTextItem, then DeleteAllItems, beside LB_ADDSTRING of the same labels and
//   LB_RESETCONTENT. Goal: ratio <= 1.5.
// - SortChildren of 100,000 siblings (random 12-character labels) beside std::sort of the
//   strings with lstrcmpiA. Goal: ratio <= 1.5.
// - Paging through 100,000 laid-out rows (SB_PAGEDOWN steps, then GetFirstVisibleItem and a
//   centre HitTest) beside LB_SETTOPINDEX and LB_ITEMFROMPOINT for the same pages. Goal: <= 5.
// - The first query after one insert into 100,000 rows (one layout pass) beside a plain
//   pre-order loop writing the same rectangles. Goal: ratio <= 2.
//
// Counters: ours_ms, peer_ms, ratio = ours / peer.
#include "BenchLabels.h"
#include "PixmanPeer.h"
#include "WOXTreeListCtrl.h"

#include <win32/strings.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct Host {
    CWnd owner;
    CWOXTreeListCtrl* ctrl = nullptr;
    HWND list = nullptr;
    Host() {
        owner.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr);
        ctrl = dynamic_cast<CWOXTreeListCtrl*>(
            CreateWOXTreeListCtrl(&owner, RECT{0, 0, 200, 300}, nullptr, nullptr, 900, 0, 0, 0));
        ctrl->SetStyle(0x341);
        const RECT area{0, 0, 200, 300};
        ctrl->SetPartRect(3, &area);
        ctrl->SetItemHeight(20);
        list = ::CreateWindowExA(0, "LISTBOX", "",
                                 WS_CHILD | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                 200, 300, owner.m_hWnd, nullptr, nullptr, nullptr);
        ::SendMessageA(list, LB_SETITEMHEIGHT, 0, 20);
    }
    ~Host() {
        DestroyWOXTreeListCtrl(ctrl);
        ::DestroyWindow(list);
        owner.DestroyWindow();
    }
};

std::vector<std::string> Labels() { return RandomMixedCaseLabels(kRows); }

void Report(benchmark::State& state, const InterleavedTimes& t) {
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_InsertThenDeleteAll(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    auto ours = [&] {
        for (const auto& s : labels)
            h.ctrl->InsertTextItem(s.c_str(), TLI_ROOT, TLI_LAST);
        h.ctrl->DeleteAllItems();
    };
    auto peer = [&] {
        for (const auto& s : labels)
            ::SendMessageA(h.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
        ::SendMessageA(h.list, LB_RESETCONTENT, 0, 0);
    };
    Report(state, TimeInterleaved(state, ours, peer, 1));
}

void BM_SortSiblings(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    std::vector<std::string> strings;
    auto ours = [&] {
        state.PauseTiming();
        h.ctrl->DeleteAllItems();
        for (const auto& s : labels)
            h.ctrl->InsertTextItem(s.c_str(), TLI_ROOT, TLI_LAST);
        state.ResumeTiming();
    };
    // Only the sorts are timed: the filling is outside the measured calls.
    double o = 0, p = 0;
    int rounds = 0;
    for (auto _ : state) {
        ours();
        o += TimeMs([&] { h.ctrl->SortChildren(TLI_ROOT, TRUE, FALSE); }, 1);
        strings = labels;
        p += TimeMs(
            [&] {
                std::sort(strings.begin(), strings.end(), [](const std::string& a, const std::string& b) {
                    return ::lstrcmpiA(a.c_str(), b.c_str()) < 0;
                });
            },
            1);
        ++rounds;
    }
    Report(state, InterleavedTimes{o / rounds, p / rounds});
}

void BM_PageThroughRows(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    for (const auto& s : labels) {
        h.ctrl->InsertTextItem(s.c_str(), TLI_ROOT, TLI_LAST);
        ::SendMessageA(h.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    h.ctrl->GetFirstVisibleItem(); // laid out once
    constexpr int kPages = 200;
    auto ours = [&] {
        h.ctrl->SetScrollPosition(POINT{0, 0}, FALSE);
        for (int i = 0; i < kPages; ++i) {
            h.ctrl->ScrollPage(true, nullptr);
            benchmark::DoNotOptimize(h.ctrl->GetFirstVisibleItem());
            benchmark::DoNotOptimize(h.ctrl->HitTest(100, 150, nullptr));
        }
    };
    auto peer = [&] {
        for (int i = 0; i < kPages; ++i) {
            ::SendMessageA(h.list, LB_SETTOPINDEX, static_cast<WPARAM>(i * 15), 0);
            benchmark::DoNotOptimize(::SendMessageA(h.list, LB_GETTOPINDEX, 0, 0));
            benchmark::DoNotOptimize(::SendMessageA(h.list, LB_ITEMFROMPOINT, 0, MAKELPARAM(100, 150)));
        }
    };
    Report(state, TimeInterleaved(state, ours, peer, 1));
}

void BM_FirstQueryAfterInsert(benchmark::State& state) {
    Host h;
    const auto labels = Labels();
    for (const auto& s : labels)
        h.ctrl->InsertTextItem(s.c_str(), TLI_ROOT, TLI_LAST);
    h.ctrl->GetFirstVisibleItem();
    std::vector<RECT> rects(kRows + 1000);
    auto ours = [&] {
        TreeElement* e = h.ctrl->InsertTextItem("new", TLI_ROOT, TLI_FIRST);
        SIZE size{};
        h.ctrl->GetContentSize(&size);
        benchmark::DoNotOptimize(size);
        h.ctrl->DeleteItem(e);
        h.ctrl->GetContentSize(&size);
    };
    auto peer = [&] {
        // The same pre-order walk writing a rectangle per row, twice as ours lays out twice.
        for (int pass = 0; pass < 2; ++pass) {
            int y = 0;
            size_t i = 0;
            for (TreeElement* e = h.ctrl->GetRoot()->FirstChild(); e; e = e->NextSibling(), ++i) {
                rects[i % rects.size()] = RECT{0, y, 200, y + 20};
                y += 20;
            }
            benchmark::DoNotOptimize(rects.data());
        }
    };
    Report(state, TimeInterleaved(state, ours, peer, 1));
}

} // namespace

BENCHMARK(BM_InsertThenDeleteAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortSiblings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PageThroughRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstQueryAfterInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
