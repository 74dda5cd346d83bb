/*
 * Turns the pixels of a bitmap that differ from a key colour into a GDI region. Each row is
 * scanned for runs, the runs become one-pixel-high rectangles, and the whole list goes to GDI in a
 * single call. The file variant puts a map behind a mutex in front of this work and hands out
 * copies. Null stands for both "no pixels left" and "failed", so callers can't tell the two apart.
 */
#include "views/RegionFromBitmap.h"

#include "WOXDIB.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

std::vector<RECT> BitmapRowRuns(const uint8_t* pixels, int width, int height, int stride, int bytesPerPixel,
                                COLORREF key) {
    std::vector<RECT> rects;
    if (!pixels || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return rects;
    const uint8_t kr = GetRValue(key), kg = GetGValue(key), kb = GetBValue(key);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        int x = 0;
        // Skips key pixels, then measures the run up to the next key pixel. The end is exclusive:
        // in a row of six with pixels 2, 3 and 5 kept, the rectangles span 2 to 4 and 5 to 6.
        while (x < width) {
            while (x < width) {
                const uint8_t* p = row + x * bytesPerPixel;
                // Bytes lie blue, green, red in memory, the reverse of COLORREF. A fourth byte is
                // ignored, so alpha does not affect the shape.
                if (p[0] != kb || p[1] != kg || p[2] != kr)
                    break;
                ++x;
            }
            if (x >= width)
                break;
            const int start = x;
            while (x < width) {
                const uint8_t* p = row + x * bytesPerPixel;
                if (p[0] == kb && p[1] == kg && p[2] == kr)
                    break;
                ++x;
            }
            rects.push_back(RECT{start, y, x, y + 1});
        }
    }
    return rects;
}

HRGN RegionFromRects(const std::vector<RECT>& rects) {
    if (rects.empty())
        return nullptr;
    // ExtCreateRegion takes one block: the header, directly followed by the rectangles.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = static_cast<DWORD>(rects.size());
    header->nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    RECT bounds = rects.front();
    for (const RECT& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    header->rcBound = bounds;
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return ::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                             reinterpret_cast<const RGNDATA*>(data.data()));
}

HRGN CreateRegionFromBitmap(const CWOX_DIB& bitmap, COLORREF key) {
    if (bitmap.IsEmpty())
        return nullptr;
    const int bpp = bitmap.GetBitCount() / 8, width = bitmap.GetWidth(), height = bitmap.GetAbsHeight();
    if (bpp != 3 && bpp != 4)
        return nullptr;
    std::vector<RECT> rects;
    // Rows from the top, whichever way the bitmap stores them.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.GetRowPointer(y);
        if (!row)
            return nullptr;
        for (RECT r : BitmapRowRuns(row, width, 1, bitmap.GetStride(), bpp, key)) {
            // The row was scanned as a picture of height 1, so its rectangles all say 0 to 1 and
            // need their real row.
            r.top = y;
            r.bottom = y + 1;
            rects.push_back(r);
        }
    }
    return RegionFromRects(rects);
}

HRGN CachedRegionFromBitmapFile(const char* path, COLORREF key) {
    if (!path || !*path)
        return nullptr;
    static std::mutex lock;
    static std::map<std::pair<std::string, COLORREF>, HRGN> kept; // kept for the process
    std::lock_guard<std::mutex> hold(lock);
    const auto k = std::make_pair(std::string(path), key);
    auto it = kept.find(k);
    if (it == kept.end()) {
        CWOX_DIB bitmap;
        HRGN region = bitmap.LoadFile(path) ? CreateRegionFromBitmap(bitmap, key) : nullptr;
        // A null result is kept too, so a file that failed to load is not tried again.
        it = kept.emplace(k, region).first;
    }
    if (!it->second)
        return nullptr;
    // CombineRgn needs an existing destination region, hence the empty one. The caller may delete
    // the copy or give it to a window without harming the kept region.
    HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    if (copy && ::CombineRgn(copy, it->second, nullptr, RGN_COPY) == ERROR) {
        ::DeleteObject(copy);
        return nullptr;
    }
    return copy;
}
