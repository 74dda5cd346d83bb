// An Ogg Vorbis file brought in as a wave project: decoded into a wave file beside the target,
// loaded through the project loader, its marker comments made markers of the project and its
// music-information comments the project's tempo description.
#pragma once

#include "project/Forward.h"

#include <windows.h>

// The wave project of the Ogg file, decoded into the target path with the extension ".WAV", or
// null. The project's source file is the Ogg file.
ProjektInfo* ImportOggAsWaveProject(const char* oggPath, ProjektInfo* parent, const char* targetPath,
                                    DWORD flags, DWORD extra);
// 1 when at least one marker was added from the file's comments, else 0.
int ReadOggMarkers(ProjektInfo* project, const char* oggPath);
