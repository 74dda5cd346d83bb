// The controls container's shape: the region of the 1024 x 128 "vcr/BottomBarRegion.bmp" of the
// default skin made from its rows' runs (RegionFromRects, what CreateRegionFromBitmap runs once it
// has scanned the bitmap) beside pixman_region32_init_rects over the same rectangles; printed
// beside it the whole path with the scan, and the region made the old way, one 1 x 1 union per
// kept pixel.
#include "views/RegionFromBitmap.h"

#include "WOXDIB.h"

#include "SideBySide.h"

#include <pixman.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string path = std::string(MOVANTO_SKIN_DIR) + "/vcr/BottomBarRegion.bmp";
    CWOX_DIB bitmap;
    if (!bitmap.LoadFile(path.c_str()) || bitmap.GetWidth() != 1024 || bitmap.GetAbsHeight() != 128) {
        std::printf("no 1024 x 128 shape bitmap at %s\n", path.c_str());
        return 1;
    }
    const COLORREF key = RGB(255, 0, 255);
    std::vector<RECT> rects;
    for (int y = 0; y < bitmap.GetAbsHeight(); ++y)
        for (RECT r : BitmapRowRuns(bitmap.GetRowPointer(y), bitmap.GetWidth(), 1, bitmap.GetStride(),
                                    bitmap.GetBitCount() / 8, key)) {
            r.top = y, r.bottom = y + 1;
            rects.push_back(r);
        }
    std::vector<pixman_box32_t> boxes;
    for (const RECT& r : rects)
        boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
    long kept = 0;
    auto ours = [&] {
        HRGN region = RegionFromRects(rects);
        RECT box{};
        kept += ::GetRgnBox(region, &box);
        ::DeleteObject(region);
    };
    auto whole = [&] {
        HRGN region = CreateRegionFromBitmap(bitmap, key);
        RECT box{};
        kept += ::GetRgnBox(region, &box);
        ::DeleteObject(region);
    };
    auto peer = [&] {
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
        kept += pixman_region32_n_rects(&region) > 0;
        pixman_region32_fini(&region);
    };
    // The one union per pixel of the old way.
    auto perPixel = [&] {
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        HRGN pixel = ::CreateRectRgn(0, 0, 1, 1);
        for (const RECT& r : rects)
            for (int x = r.left; x < r.right; ++x) {
                ::SetRectRgn(pixel, x, r.top, x + 1, r.bottom);
                ::CombineRgn(region, region, pixel, RGN_OR);
            }
        ::DeleteObject(pixel);
        ::DeleteObject(region);
    };
    std::vector<double> o, p;
    for (int round = 0; round < 15; ++round) {
        double a = 0, b = 0;
        InterleavedRound(ours, peer, 20, round, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    const double perPixelMs = TimeMs(perPixel, 1);
    const double wholeMs = TimeMs(whole, 20);
    std::printf("region of the 1024 x 128 shape bitmap from its %zu row runs / pixman_region32_init_rects "
                "of the same rectangles: %.2fx (goal 1.5x); with the bitmap's scan: %.1fx; one union per "
                "pixel: %.1fx\n",
                rects.size(), Median(o) / Median(p), wholeMs / Median(p), perPixelMs / Median(p));
    return kept > 0 ? 0 : 1;
}
