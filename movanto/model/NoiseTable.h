// Program-wide resources of the geometric video effects: a table of random values giving a
// cheap, repeatable noise sequence, and one cached image whose buffer is reused while the
// requested format stays the same.
#pragma once

#include <cstdint>

struct NoiseTable {
    float values[512];
    int32_t counter;
    int32_t offset;
};

// Every value uniform in -1..1 from the C run time's generator (0..32767); counter and offset 0.
void FillNoiseTable(NoiseTable* table);
// The next value: the counter steps on; after 255 it restarts with a new random offset (0..255).
float NextNoiseValue(NoiseTable* table);
// The table the effects share, filled at start-up.
NoiseTable* GetProgramNoiseTable();
// The C run time's generator (documented linear congruence, 0..32767), per thread as there.
int CrtRand();
void CrtSrand(unsigned seed);

#include <imaging/RuviIpl.h>

// The format of an image of the image library.
struct EffectImageFormat {
    int32_t width;
    int32_t height;
    int32_t channels;
    int32_t alphaChannel;    // 0: none, else the alpha channel's number
    int32_t depth;           // bits per channel: 8, 16 or 32 (float)
    char colorModel[5];      // "RGB", "RGBA", "GRAY" ...
    char channelSequence[5]; // "BGR", "BGRA" ...
    int32_t dataOrder;       // 0 pixel order, 1 planes
    int32_t origin;          // 0 top-left, 1 bottom-left
    int32_t alignment;       // row alignment in bytes: 4 or 8
};

// Makes the cached image have this format (colour model and channel sequence compared without
// case); a new image is made only when the format differs, its pixels cleared. Null when the
// format is unusable (sizes of 0 or less, a depth other than 8, 16 or 32, more than 4 channels)
// or memory is short.
IplImage* EnsureEffectImage(const EffectImageFormat& format);
IplImage* GetEffectImage();
// Releases the cached image (at program exit).
void ReleaseEffectImage();
