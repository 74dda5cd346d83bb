// What the benchmarks that draw beside pixman share: a 32-bit top-down DIB section selected into
// a memory DC (DibSurface.h) with a pixman image over the very same pixels; the interleaved timing
// of ours and the peer comes with SideBySide.h.
#pragma once

#include <windows.h>

#include "win32/gdi.h"

#include "DibSurface.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>

struct DibPixmanSurface : DibSurface {
    pixman_image_t* pix = nullptr;

    DibPixmanSurface(int w, int h) : DibSurface(w, h) {
        pix = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits, w * 4);
    }
    ~DibPixmanSurface() { pixman_image_unref(pix); }
};

