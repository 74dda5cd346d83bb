// What the benchmarks that draw beside pixman share: a 32-bit top-down DIB section selected into
// a memory DC with a pixman image over the very same pixels, and interleaved timing of ours and
// the peer.
#pragma once

#include <windows.h>

#include "win32/gdi.h"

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

// Milliseconds per call of f over n calls.
template <typename F> double TimeMs(F f, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

struct InterleavedTimes {
    double oursMs = 0; // per call, averaged over the rounds
    double peerMs = 0;
};

// Ours and the peer n calls each per benchmark round, taking turns at going first, so both see
// the same caches and clocks.
template <typename O, typename P>
InterleavedTimes TimeInterleaved(benchmark::State& state, O ours, P peer, int n) {
    double o = 0, p = 0;
    int rounds = 0;
    for (auto _ : state) {
        if (rounds % 2) {
            o += TimeMs(ours, n);
            p += TimeMs(peer, n);
        } else {
            p += TimeMs(peer, n);
            o += TimeMs(ours, n);
        }
        ++rounds;
    }
    if (rounds == 0)
        return {};
    return {o / rounds, p / rounds};
}
