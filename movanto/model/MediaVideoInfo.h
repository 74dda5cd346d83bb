// Frame size, display aspect ratio and frame rate of a video wave project, as the video engine
// reports them: read from the project's media file by the filter graph's probe and kept per file
// (a file that changed on disk is read again).
#pragma once

#include <cstdint>

#include "model/Forward.h"

// False for a project without a readable video.
bool GetSampleVideoSize(const ProjektInfo* waveProject, int32_t size[2]);
double GetSampleAspectRatio(const ProjektInfo* waveProject); // 0 when unknown
double GetMediaFrameRate(const ProjektInfo* waveProject);    // 0 when unknown
// The media file of a wave project: its source file, else its folder and name.
bool GetWaveProjektMediaPath(const ProjektInfo* waveProject, char* buffer, int size);
