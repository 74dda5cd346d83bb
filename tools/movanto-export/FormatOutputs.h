// The tool's outputs through the program's own writers, chosen by the output's extension:
// pictures (.bmp, .jpg/.jpeg) of the frame at the start position.
#pragma once

#include "Formate/ExportJob.h"
#include "Formate/ExportInterfaces.h"

#include <string>

struct ProjektInfo;

// The picture exporter for a .bmp or .jpg output (one reference), its format code in the job and
// the play cursor at `cursor` (samples); null for any other output.
IWOXVideoExport* MakePictureExporter(const std::string& output, ProjektInfo* arrangement, int64_t cursor,
                                     ExportJobParams* job);
