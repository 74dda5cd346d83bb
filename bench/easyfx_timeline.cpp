// The keyframe timeline's painting and the size and position page's tracker step beside plain
// peers in the same run:
// - the strip repainted after a cursor move (from its cached rows layer) beside one BitBlt of the
//   strip (goal: at most 1.5 times);
// - a full repaint of 3 rows of 200 keyframes each beside filling the same rectangles and drawing
//   the same lines into a memory DC (goal: at most 2 times);
// - a tracker move on the size and position page (OnTracking: the quadrangle written and read
//   back) beside CSizePos::SetDstQuad alone (goal: at most 1.2 times, no allocation).
// The summary prints each ratio = ours / peer.
#include "AllocationCounter.h"
#include "BenchGuiRun.h"
#include "EasyFxScene.h"
#include "SideBySide.h"

#include "easyfx/EffectItems.h"
#include "easyfx/TimeLineCtrl.h"
#include "easyfx/ZezaFx_SizePosSubPage.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

InterleavedTimes g_cursor, g_full, g_tracker;
long g_trackerAllocations = -1, g_peerAllocations = -1, g_warmAllocations = -1;
constexpr int kWidth = 700, kHeight = 90;

// The strip over three curves of 200 points each on the scene's picture.
struct Strip {
    Scene& scene;
    CWnd parent;
    CTimeLineMarkerCtrl strip;
    std::unique_ptr<PLERangeObject> range;
    std::vector<EffectItemRef> items;

    explicit Strip(Scene& s) : scene(s) {
        MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
        NewCursorEntry(scene.arrangement, MT_START, &d, nullptr);
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr);
        strip.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, parent.GetSafeHwnd(),
                       nullptr);
        strip.SetFlags(easyfx::StripFlagsForStyle(0x7) | easyfx::TLS_CURSOR_LINE);
        range = std::make_unique<PLERangeObject>(scene.object, scene.arrangement);
        strip.SetRangeObject(range.get());
        for (EffectParamId id : {RFX_CONTRAST, RFX_BRIGHTNESS, RFX_SATURATION}) {
            EffectItemRef item = SimpleFxItem::Make(scene.object, id);
            for (int i = 0; i < 200; ++i)
                item->SetValue(scene.object->ple_StartZeit + 2000 + i * 2300, 1000 + i, true);
            strip.AddRow(item->GetMarkerData(), 0);
            items.push_back(item);
        }
    }
    ~Strip() {
        strip.DestroyWindow();
        parent.DestroyWindow();
    }
};

// A memory DC of the strip's size.
struct MemoryDc {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    explicit MemoryDc(HDC like)
        : dc(::CreateCompatibleDC(like)), bitmap(::CreateCompatibleBitmap(like, kWidth, kHeight)) {
        old = ::SelectObject(dc, bitmap);
    }
    ~MemoryDc() {
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
    }
};

void BM_TimelineCursorRepaint(benchmark::State& state) {
    Scene scene;
    Strip s(scene);
    HDC screen = ::GetDC(s.strip.GetSafeHwnd());
    MemoryDc target(screen), source(screen);
    s.strip.Render(target.dc, false); // the rows layer
    int32_t cursor = 0;
    g_cursor = TimeInterleaved(
        state,
        [&] {
            cursor = (cursor + 1920) % 400000;
            s.range->SetCursor(cursor, true);
            s.strip.Render(target.dc, true);
        },
        [&] { ::BitBlt(target.dc, 0, 0, kWidth, kHeight, source.dc, 0, 0, SRCCOPY); }, 20);
    ::ReleaseDC(s.strip.GetSafeHwnd(), screen);
}

void BM_TimelineFullRepaint(benchmark::State& state) {
    Scene scene;
    Strip s(scene);
    HDC screen = ::GetDC(s.strip.GetSafeHwnd());
    MemoryDc target(screen);
    HBRUSH row = ::CreateSolidBrush(RGB(58, 66, 80)), marker = ::CreateSolidBrush(RGB(200, 210, 220));
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    g_full = TimeInterleaved(
        state, [&] { s.strip.Render(target.dc, false); },
        [&] {
            // What a full paint draws: the background, three row bands, 600 markers, the cursor.
            RECT all{0, 0, kWidth, kHeight};
            ::FillRect(target.dc, &all, row);
            for (int r = 0; r < 3; ++r) {
                const TimeLineRowGeometry& g = s.strip.RowGeometry(r);
                RECT band{g.left - 5, g.top, g.left + g.width + 5, g.top + g.height};
                ::FillRect(target.dc, &band, row);
                for (int i = 0; i < 200; ++i) {
                    const int x = g.left + i * g.width / 200;
                    RECT m{x - 4, g.top, x + 5, g.top + g.height};
                    ::FillRect(target.dc, &m, marker);
                }
            }
            HGDIOBJ old = ::SelectObject(target.dc, pen);
            ::MoveToEx(target.dc, 100, 0, nullptr);
            ::LineTo(target.dc, 100, kHeight);
            ::SelectObject(target.dc, old);
        },
        5);
    ::DeleteObject(row);
    ::DeleteObject(marker);
    ::DeleteObject(pen);
    ::ReleaseDC(s.strip.GetSafeHwnd(), screen);
}

void BM_SizePosTrackerMove(benchmark::State& state) {
    Scene scene;
    scene.object->ple_Flags |= PLE_SELECTED;
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr);
    auto* page = new CZezaFx_SizePosSubPage;
    page->CreateModeless(IDD_EASYFX_SIZEPOS, &parent);
    page->ShowWindow(SW_SHOW);
    page->RequestRebind(true);
    page->GetSizePos().SetViewRect(RECT{0, 0, 384, 216});
    CSizePos peer;
    peer.SetObject(scene.object, scene.arrangement);
    peer.SetViewRect(RECT{0, 0, 384, 216});
    const Quadrangle before = QuadrangleFromRect(RECT{40, 20, 340, 190});
    int step = 0;
    const auto move = [&] {
        Quadrangle dragged = before;
        OffsetQuadrangle(&dragged, 1 + step % 7, 1 + step % 5);
        ++step;
        page->OnTracking(8, before, &dragged, false);
    };
    move();
    g_counting = true;
    g_allocations = 0;
    move();
    g_counting = false;
    g_trackerAllocations = g_allocations;
    // Once every offset of the drag was shown, each digit the edits show has been drawn once: the
    // font keeps its glyphs, so a step from then on allocates only what it makes itself.
    for (int i = 0; i < 35; ++i)
        move();
    g_counting = true;
    g_allocations = 0;
    for (int i = 0; i < 35; ++i)
        move();
    g_counting = false;
    g_warmAllocations = g_allocations;
    {
        Quadrangle q = before;
        OffsetQuadrangle(&q, 3, 2);
        g_counting = true;
        g_allocations = 0;
        peer.SetDstQuad(q, SIZEPOS_UNITS_VIEW, SIZEPOS_MODE_MOVE);
        g_counting = false;
        g_peerAllocations = g_allocations;
    }
    g_tracker = TimeInterleaved(
        state, move,
        [&] {
            Quadrangle q = before;
            OffsetQuadrangle(&q, 1 + step % 7, 1 + step % 5);
            ++step;
            peer.SetDstQuad(q, SIZEPOS_UNITS_VIEW, SIZEPOS_MODE_MOVE);
        },
        20);
    peer.FreeKeyframes();
    page->DestroyWindow();
    delete page;
    parent.DestroyWindow();
}

BENCHMARK(BM_TimelineCursorRepaint)->Iterations(10);
BENCHMARK(BM_TimelineFullRepaint)->Iterations(10);
BENCHMARK(BM_SizePosTrackerMove)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_cursor.peerMs > 0)
            std::printf(
                "timeline repaint after a cursor move: ours %.4f ms, one BitBlt of the strip %.4f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                g_cursor.oursMs, g_cursor.peerMs, g_cursor.oursMs / g_cursor.peerMs);
        if (g_full.peerMs > 0)
            std::printf(
                "timeline full repaint of 3 x 200 markers: ours %.4f ms, the same rectangles and lines "
                "%.4f ms, ratio %.2f (goal <= 2.0)\n",
                g_full.oursMs, g_full.peerMs, g_full.oursMs / g_full.peerMs);
        if (g_tracker.peerMs > 0)
            std::printf(
                "size and position tracker move: ours %.4f ms, CSizePos::SetDstQuad %.4f ms, ratio %.2f "
                "(goal <= 1.2); %ld allocations in the second step, %ld in 35 steps after the glyphs of every "
                "offset were drawn (goal 0; SetDstQuad alone makes %ld)\n",
                g_tracker.oursMs, g_tracker.peerMs, g_tracker.oursMs / g_tracker.peerMs, g_trackerAllocations,
                g_warmAllocations, g_peerAllocations);
    });
}
