// The tree-list control's selection bands and clicks beside their peers, same run:
// - Alpha-128 bands over 30 rows of 800 x 20 pixels (FillAlphaBand, as the lists draw their
//   selection and alternate rows) beside pixman OVER of the same rectangles with a solid source.
//   Goal: ratio <= 2.
// - A plain click in a 100,000-item list (press, release, the selection list, the notifications,
//   the repaint through one off-screen blit) beside a click on the platform list box with the
//   same texts and its repaint. Goal: ratio <= 3.
//
// Counters: ours_ms, peer_ms, ratio = ours / peer.
#include "PixmanPeer.h"
#include "WOXAlphaBand.h"
#include "WOXTreeListCtrl.h"

#include <string>
#include <vector>

namespace {

void Report(benchmark::State& state, const InterleavedTimes& t) {
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_SelectionBands(benchmark::State& state) {
    constexpr int kW = 800, kH = 600, kRows = 30, kRow = 20;
    DibPixmanSurface ours(kW, kH), peer(kW, kH);
    for (int i = 0; i < kW * kH; ++i)
        ours.bits[i] = peer.bits[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const COLORREF band = 0x80000000u | RGB(40, 90, 200);
    std::vector<pixman_rectangle16_t> rects;
    for (int r = 0; r < kRows; ++r)
        rects.push_back(pixman_rectangle16_t{0, static_cast<int16_t>(r * kRow), kW, kRow});
    // pixman's colours are premultiplied 16-bit components.
    const pixman_color_t solid{static_cast<uint16_t>(200 * 128 / 255 * 257), static_cast<uint16_t>(90 * 128 / 255 * 257),
                               static_cast<uint16_t>(40 * 128 / 255 * 257), 128 * 257};
    Report(state,
           TimeInterleaved(
               state,
               [&] {
                   for (int r = 0; r < kRows; ++r)
                       FillAlphaBand(ours.dc, RECT{0, r * kRow, kW, (r + 1) * kRow}, band);
               },
               [&] {
                   pixman_image_fill_rectangles(PIXMAN_OP_OVER, peer.pix, &solid, kRows, rects.data());
               },
               20));
}

// The owner of both lists: answers the tree-list notifications as a list box's owner would.
class Owner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER) {
            ++notifications;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int notifications = 0;
};

void BM_PlainClick(benchmark::State& state) {
    constexpr int kItems = 100000;
    Owner owner;
    owner.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1700, 700, nullptr, nullptr);
    auto* ctrl = dynamic_cast<CWOXTreeListCtrl*>(
        CreateWOXTreeListCtrl(&owner, RECT{0, 0, 800, 600}, nullptr, nullptr, 900, 0, 0, 0));
    ctrl->SetStyle(TLS_MULTISELECT);
    ctrl->SetNotifyTarget(WM_USER, nullptr);
    ctrl->SetItemHeight(20);
    HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 850,
                                  0, 800, 600, owner.m_hWnd, nullptr, nullptr, nullptr);
    ::SendMessageA(list, LB_SETITEMHEIGHT, 0, 20);
    for (int i = 0; i < kItems; ++i) {
        const std::string text = "item " + std::to_string(i) + " with a longer label";
        ctrl->InsertTextItem(text.c_str(), TLI_ROOT, TLI_LAST);
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    ctrl->UpdateWindow();
    ::UpdateWindow(list);
    int row = 0;
    auto click = [&](HWND wnd) {
        const LPARAM at = MAKELPARAM(100, (row % 25) * 20 + 10);
        ::SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(wnd, WM_LBUTTONUP, 0, at);
        ::UpdateWindow(wnd);
    };
    Report(state, TimeInterleaved(
                      state,
                      [&] {
                          ++row;
                          click(ctrl->m_hWnd);
                      },
                      [&] { click(list); }, 20));
    DestroyWOXTreeListCtrl(ctrl);
    ::DestroyWindow(list);
    owner.DestroyWindow();
}

} // namespace

BENCHMARK(BM_SelectionBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainClick)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
