// Reader-side helpers of the project files: the defaults that older, shorter header records keep
// and the bounded read of one fixed record.
#pragma once

#include "project/FileRecord.h"

#include <windows.h>

#include <cstdint>

namespace projectread {

// Record sizes.
constexpr uint32_t kVipHeaderSize = 1804;
constexpr uint32_t kWaveHeaderSize = 824;
constexpr uint32_t kProjectInfoSize = 848;
constexpr uint32_t kFormatBlockSize = 60;

// The "SHDP"/"SRAP" record as a reader pre-fills it.
void FillWaveHeaderDefaults(CFileRecord& header);
// The 60-byte format block of a header: kind, version record and build date.
void TakeFormatBlock(const CFileRecord& header, uint8_t* block);

// Reads min(chunk size, record size) bytes of the current chunk over the start of the record;
// true when all of them came (CoreFileRead shows the read-error text with report).
bool ReadChunkRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path, int report);

} // namespace projectread
