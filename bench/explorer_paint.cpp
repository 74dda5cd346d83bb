// A paint of the explorer's file list showing 60 lines in the details view, each with its
// picture from the small strip drawn by the image list's masked blit and its column texts,
// beside pixman copying the same pixels (the list's whole client area) once. Goal: within 2x.
//
// Counters: paint_ms and pixman_ms per call, ratio = paint / pixman, lines = pictures drawn per
// paint (60 shows that every line was painted).
#include "PixmanPeer.h"

#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXTLCView.h"

#include <afxwin.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kLines = 60;

// Pictures of the strip's video sheet for every file.
struct PictureConfig : CWOXExplorerConfig {
    CWOXExplorerImageListManager images;
    int drawn = 0;
    BOOL DrawListEntry(CWOXExplorerWoxtlcFileEntry*, HDC dc, const RECT& cell, UINT, RECT* used) override {
        const int y = cell.top + ((cell.bottom - cell.top) - 16) / 2;
        images.Draw(0, dc, "video", cell.left, y);
        if (used)
            *used = RECT{cell.left, y, cell.left + 16, y + 16};
        ++drawn;
        return TRUE;
    }
};

void BM_PaintSixtyLinesWithPictures(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("explorer_paint_" + std::to_string(getpid()));
    fs::create_directories(root);
    for (int i = 0; i < kLines; ++i)
        std::ofstream(root / ("clip" + std::to_string(100 + i) + ".avi")) << std::string(static_cast<size_t>(i), 'x');

    CWnd owner;
    owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 1200, nullptr, nullptr);
    PictureConfig config;
    config.images.AddListFromFile(owner.GetSafeHwnd(), std::string(MOVANTO_SKIN_DIR) + "/ImagesExplorer.bmp", 16, 16,
                                  RGB(255, 0, 255));
    config.images.SetKeyIndex(0, "video", 2);
    CWOXExplorerWoxtlcFileList list(&config);
    list.Create(RECT{0, 0, 600, 1150}, &owner, 101);
    list.SetViewMode(kViewDetails);
    list.SetExplorerListFolder("fs::" + root.string() + "/");
    CWnd* control = list.GetView() ? list.GetView()->GetControl() : nullptr;
    RECT client{};
    if (control)
        control->GetClientRect(&client);
    const int w = client.right > 0 ? client.right : 1, h = client.bottom > 0 ? client.bottom : 1;
    auto paint = [&] {
        control->InvalidateRect(nullptr, FALSE);
        control->UpdateWindow();
    };
    paint();
    config.drawn = 0;
    paint();
    const int lines = config.drawn;

    DibPixmanSurface src(w, h), dst(w, h);
    const InterleavedTimes t = TimeInterleaved(
        state, paint,
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, w, h); }, 20);
    state.counters["paint_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["lines"] = lines;
    state.counters["pixels"] = static_cast<double>(w) * h;
    list.DestroyWindow();
    owner.DestroyWindow();
    fs::remove_all(root);
}
BENCHMARK(BM_PaintSixtyLinesWithPictures)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
