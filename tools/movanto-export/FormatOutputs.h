// The tool's outputs through the program's own writers, chosen by the output's extension:
// pictures (.bmp, .jpg/.jpeg) of the frame at the start position, DV AVI files (.avi), and
// program streams of elementary streams.
#pragma once

#include "Formate/ExportJob.h"
#include "Formate/ExportInterfaces.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

// The picture exporter for a .bmp or .jpg output (one reference), its format code in the job and
// the play cursor at `cursor` (samples); null for any other output.
IWOXVideoExport* MakePictureExporter(const std::string& output, ProjektInfo* arrangement, int64_t cursor,
                                     ExportJobParams* job);

// Multiplexes an MPEG video and an MPEG or AC-3 audio elementary stream (either may be empty:
// "") into a program stream at output, fed in blocks of `block` bytes in the order of their
// share of the files, split at splitSize (0: never). Prints the written files; the tool's exit
// code.
int RunMux(const std::string& video, const std::string& audio, const std::string& output, uint64_t splitSize,
           uint32_t block);

// The DV exporter for an .avi output (one reference): PAL or NTSC, 4:3 or 16:9; null for any
// other output.
IWOXVideoExport* MakeDvExporter(const std::string& output, bool ntsc, bool wide, bool references = false);

// The MPEG exporter module's exporter for an .mpg output (one reference): the disc sub-type
// ("dvd", "vcd", "svcd", "minidvd"), the standard, the aspect and AC-3 instead of MPEG audio;
// null for any other output, when the module is missing (*missing then true) or when the module
// refuses the settings, as it does AC-3 on a VCD (*refused then true). With smart, the unchanged
// stretches of MPEG-2 sources are taken over instead of encoded again.
IWOXVideoExport* MakeMpegExporter(const std::string& output, const std::string& subType, bool ntsc, bool wide,
                                  bool ac3, bool* missing, bool smart = false, bool* refused = nullptr);
