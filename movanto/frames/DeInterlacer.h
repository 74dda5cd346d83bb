// The deinterlacer: keeps one field of an interlaced picture and rebuilds the lines of the other
// with the five-tap vertical filter (-1, 4, 2, 4, -1) / 8, the same bytes from every kernel (plain
// bytes, 8-byte steps, 16-byte steps, 16-byte steps that copy the kept line in the same pass).
// The kernel follows
// the processor features and the alignment of the picture; each choice is logged to the
// logger "DeInterlacer".
#pragma once

#include <windows.h>

#include <cstdint>

// The object's deinterlace setting: bits 0-1 the field selection (bit 0: keep the top field),
// bits 4-7 the method; either part 0 is off.
#define DEINTERLACE_FIELD_MASK 0x3u
#define DEINTERLACE_METHOD_MASK 0xF0u
// The field word: bits 28-31 the field to keep (1 top, 2 bottom), bits 24-27 the half of the
// frame period (1 first, 2 second: the kept field is swapped), the low 28 bits the caller's.
#define DEINTERLACE_KEEP_TOP 0x10000000u
#define DEINTERLACE_KEEP_BOTTOM 0x20000000u
#define DEINTERLACE_FIRST_HALF 0x01000000u
#define DEINTERLACE_SECOND_HALF 0x02000000u
// The global video option that deinterlaces outside export too.
#define VIDEO_OPTION_PREVIEW_DEINTERLACE 0x10000000u

enum EDeinterlaceKernel : int32_t {
    DEINTERLACE_KERNEL_C = 0,
    DEINTERLACE_KERNEL_MMX = 1,
    DEINTERLACE_KERNEL_SSE = 2,
    DEINTERLACE_KERNEL_SSE2 = 3,
};

// What the deinterlacer asks of the export engine and the TV recorder; registered from above.
// Without it no export runs and no live display is shown.
struct DeinterlaceServices {
    bool (*isExportActive)();
    bool (*isLiveDisplayActive)();
};
void SetDeinterlaceServices(const DeinterlaceServices* services);

// The field word of an object's setting at the current half of the frame period.
uint32_t MakeDeinterlaceFieldWord(uint32_t objectSetting, bool firstHalf, uint32_t callerValue);

// Deinterlaces a decoded frame of an object into a packed bitmap of its own (the header, its
// colour table, then the rebuilt bits; memory type 18 "Video", freed with FreeDIB or by a frame
// made over it with NewVideoFrame(..., true, 18)). Null when nothing is done: no header or bits,
// neither an export running nor the preview option set, the setting off, the recorder's live
// display on, a format without rows of 8 to 32 bits, or no memory; the caller then uses the
// frame as it is. Every result is the caller's own, so one thread's result is never touched by
// the next call of another.
BITMAPINFOHEADER* DeinterlaceFrame(uint32_t objectSetting, const BITMAPINFOHEADER* header, const BYTE* bits,
                                   bool firstHalf, uint32_t callerValue);

// The rebuild of an interlaced frame's fields that the video engine's pre-processing calls:
// DeinterlaceFrame of the object's setting, the first half of the frame period when field is not
// 0, with the low 28 bits of setting as the caller's value.
BITMAPINFOHEADER* RestoreYUY2Fields(uint32_t objectSetting, const BITMAPINFOHEADER* header, const BYTE* bits,
                                    int field, int32_t setting);

// The filter itself from source to destination bits of the header's geometry (each stride x
// height bytes, not overlapping) by the field word; false for a header it cannot work on or
// overlapping bits. Thread-safe.
bool DeinterlaceBits(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination,
                     uint32_t fieldWord);

// The kernel the last call chose (for the diagnostics and the tests).
EDeinterlaceKernel GetSelectedDeinterlaceKernel();
