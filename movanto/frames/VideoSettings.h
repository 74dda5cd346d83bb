// The settings the bitmap and video libraries read, kept here below them: the shell reads them
// from the settings file at start-up into this record (and writes them back at exit).
#pragma once

#include <cstdint>

#define VIDEO_FONT_FACE_SIZE 32

struct TVideoSettings {
    int32_t vs_MaxBitmapPixels;                     // "Video Settings" "MaxBitmapPixels"
    int32_t vs_DebugMarkFrames;                     // "Special": 0x4 white fitting borders, 0x8, 0x10 marks
    int32_t vs_KeepAspRatioForVideoMonitor;         // "Video": fit the monitor picture to its aspect
    int32_t vs_UseVBIWaitForVideoPlayback;          // "Video"
    int32_t vs_UseDynamicFrameCache;                // "Video": 0 while the program has no output frame cache
    char vs_TimeCodeFontFace[VIDEO_FONT_FACE_SIZE]; // face of the time-code glyphs
};

// Holds the defaults until the shell loads the settings.
extern TVideoSettings VideoSettings;

// The defaults: 4000000 pixels, monitor aspect kept, time-code face "Arial", everything else 0
// (the engine's option words are the engine's own).
void SetVideoSettingsDefaults();

