// Sound files for the component's menus: the file held in a small arrangement of its own (the
// background media, kept while the same file is asked for again) so that it can be measured and
// encoded as Windows Media sound.
#pragma once

#include "discwright.h"

#include <windows.h>

#include <cstdint>

struct ProjektInfo;

// The background media: 0 video and sound, 1 video, 2 sound.
struct TBackgroundMedia {
    int32_t kind = -1;
    ProjektInfo* arrangement = nullptr;
    char file[260] = {};
    double duration = 0; // seconds
    int32_t sampleRate = 0;
};
// The one record, null when nothing is held.
const TBackgroundMedia* GetBackgroundMedia();
// The arrangement's name by kind ("BG_AUDIO.ovz" and the like).
const char* BackgroundArrangementName(int32_t kind);
// Holds the file (kept when it is held already, case aside): 0, or the failure with nothing held.
HRESULT BackgroundMediaUpdate(int32_t kind, const char* file);
void FreeBackgroundMedia();
// Slot 44: the file as ".wma" sound, or with estimateOnly its size; the component's code.
int32_t CBConvertAudiofile(const char* output, void* unused, TAudioConvertInfo* request, PFN_DiscProgress progress,
                           PFN_DiscStatus status, void* user);
