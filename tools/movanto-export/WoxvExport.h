// The tool's ".woxv" output: the program's JPEG-frame video writer set up for the movie.
#pragma once

#include "Formate/ExportInterfaces.h"

struct ProjektInfo;

// The writer with the movie's frame rate and aspect, the given frame size (0: the movie's), sound
// channels and rate, or without sound; null when the settings are refused.
IWOXVideoExport* MakeWoxvExporter(const ProjektInfo* movie, int32_t width, int32_t height, int32_t channels,
                                  int32_t rate, bool noAudio);
