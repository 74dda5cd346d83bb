// Web export of arrangements and files for the online services: the module parameter records a
// request gives, the WebDVD preset choice, and the render hand-over.
#pragma once

#include "orveloxu.h"

#include <afx.h>

#include <cstdint>
#include <vector>

struct ProjektInfo;

// Export kinds of the job.
enum : int32_t { kWebExportMp3 = 34852, kWebExportWma = 34851, kWebExportWmv = 34887, kWebExportMp4 = 34903 };

// The MP3 module's 20 bytes: size, sample rate, bit rate, channels, 1.
std::vector<uint8_t> MakeMp3ModuleRecord(int32_t sampleRate, const TOXUExportRequest& request);
// The Windows Media module's 1472 bytes for type 3 (audio only) or 4 (video).
std::vector<uint8_t> MakeWmModuleRecord(int32_t sampleRate, const TOXUExportRequest& request);
// The MP4 preset record's 64 bytes.
std::vector<uint8_t> MakeMp4PresetRecord(int32_t sampleRate, const TOXUExportRequest& request);

// Renders the project (or the file through a temporary arrangement) as the request asks into
// target (the module's extension replaces the target's). Filled by the export layer at start-up;
// without it nothing is rendered and the answer is false.
using WebExportFunction = bool (*)(ProjektInfo* project, const char* file, const TOXUExportRequest& request,
                                   char* target, int32_t targetSize);
void SetWebExportFunction(WebExportFunction function);
bool ExportForService(ProjektInfo* project, const char* file, const TOXUExportRequest& request, char* target,
                      int32_t targetSize);
// Connects ExportForService to the export engine and the export modules (start-up).
void RegisterWebExport();
// Whether the last failed render told its reason to the user already (and forgets it).
void NoteWebExportFailureTold();
bool TakeWebExportFailureTold();
