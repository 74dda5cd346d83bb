// What the benchmarks that draw beside pixman share: a 32-bit top-down DIB section selected into
// a memory DC with a pixman image over the very same pixels; the interleaved timing of ours and
// the peer comes with SideBySide.h.
#pragma once

#include <windows.h>

#include "win32/gdi.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>

struct DibPixmanSurface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    pixman_image_t* pix = nullptr;

    DibPixmanSurface(int w, int h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        old = SelectObject(dc, bmp);
        bits = static_cast<uint32_t*>(p);
        pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits, w * 4);
    }
    ~DibPixmanSurface() {
        pixman_image_unref(pix);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    DibPixmanSurface(const DibPixmanSurface&) = delete;
    DibPixmanSurface& operator=(const DibPixmanSurface&) = delete;
};

