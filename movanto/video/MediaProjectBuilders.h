// The picture and video projects the project loader builds for media files: a picture project
// holds its bitmap object, a video project the reader of the import module that accepted the
// file. The loader is below this layer and reaches them through the builders registered here.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

// A picture project of the file (picture flags 0x1 never cache, 0x2 header only, 0x4 an embedded
// thumbnail will do) at the parent's sample rate, or null when the picture cannot be read.
ProjektInfo* LoadPictureProjekt(const char* path, ProjektInfo* parent, DWORD pictureFlags);

// A video project (media kind 0x10) of the file read through the module the import filter's
// information record names: its length in the parent's samples from the stream's duration, its
// picture size, frame rate and aspect ratio from the stream. Null when the module is unknown or
// its reader does not open the file; the reader's reason is then appended to scratch. The stream
// selector picks among several video streams, which no module offers yet: it is only logged.
ProjektInfo* LoadVideoProjekt(const char* path, ProjektInfo* parent, const DWORD info[4], int32_t streamSelector,
                              std::string* scratch);

// Registers both with the project loader (the program does so at start-up).
void RegisterMediaProjectBuilders();
