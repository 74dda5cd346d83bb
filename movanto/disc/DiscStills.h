// Still pictures of menus and photo pages as short MPEG streams: the bitmap encoded by the disc
// encoder module with its still preset as a run of identical frames.
#pragma once

#include "discwright.h"

#include <windows.h>

#include <cstdint>

// The encoder preset of a picture kind; -1 for kinds that are refused (4, above 6, below 0).
int32_t StillPresetOfKind(int32_t kind);
// The number of frames a duration lasts (at least 1).
int64_t StillFrameCount(int64_t duration, int32_t unit, bool ntsc);
// Callback 17: the component's code (0, 1, 4, 10).
int32_t CBEncodeStillImage(TStillImageRequest* request);
// Encodes the bitmap as frameCount frames into path with the still preset; the encoder's settings
// are put back in every case. True when the file was written.
bool ConvertBitmapToMPEGForMenu(const char* path, BITMAPINFOHEADER* bitmap, int32_t preset, int64_t frameCount,
                                PFN_DiscProgress progress, void* user);
