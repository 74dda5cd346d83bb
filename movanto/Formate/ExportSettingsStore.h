// Where an exporter's settings block (its IWOXStatus block) is kept between runs: the registry,
// ini files and RIFF chunks as Base64 text; and small services of the export unit (free space,
// largest file, frame buffer sizes).
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstdint>

#define EXPORT_STATUS_RESET 0x100000u

// The block under key (HKEY_CURRENT_USER, default value, REG_BINARY) given to the exporter. S_FALSE
// when the key does not exist (nothing changed); 1 after any other failure to read, with the
// exporter reset to its defaults; flag EXPORT_STATUS_RESET resets it and answers 0.
HRESULT VidXExportSettingsFromRegistry(IUnknown* exporter, const char* key, uint32_t flags);
HRESULT VidXSaveSettingsToRegistry(IUnknown* exporter, const char* key, uint32_t flags);
// *size is the caller's upper bound of the block (above 0); without a block it receives the
// decoded length, with one the decoded length must equal it.
HRESULT LoadWoxStatusFromIniFile(const char* file, const char* section, const char* key, void* block,
                                 uint32_t* size);
HRESULT SaveWoxStatusToIniFile(const char* file, const char* section, const char* key, const void* block,
                               uint32_t size);
HRESULT ConvertBase64ToWoxStatus(const char* text, void* block, uint32_t* size);
HRESULT ConvertWoxStatusToBase64(HMMIO file, FOURCC chunk, const void* block, uint32_t size);

// OLE_E_BLANK when the folder of the path has less than required bytes free (negative: 20 MiB);
// *interval receives the frames to count down before the next check.
HRESULT CheckDiskSpaceForExport(const char* path, int32_t* interval, int64_t required);
uint64_t GetMaxFileSizeForTarget(const char* path);
// Bytes of one picture: fourcc 0 RGB24, "YV12" or "YUY2"; 0 for another fourcc or an empty size.
uint32_t GetFrameBufferSize(uint32_t fourcc, int32_t width, int32_t height, bool aligned);
