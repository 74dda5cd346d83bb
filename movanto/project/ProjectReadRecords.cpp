#include "project/ProjectReadRecords.h"

#include "RuViCore/CoreFile.h"

#include <algorithm>

namespace projectread {

void FillWaveHeaderDefaults(CFileRecord& h) {
    std::memset(h.Data(), 0, h.Size());
    h.PutI64(0, 44100);
    h.PutI32(8, 1);
    h.PutI32(20, 9);
    h.PutI32(24, 44100);
}

void TakeFormatBlock(const CFileRecord& header, uint8_t* block) {
    header.GetBytes(20, block, 4);
    header.GetBytes(40, block + 4, 52);
    header.GetBytes(92, block + 56, 4);
}

bool ReadChunkRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path, int report) {
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    if (want == 0)
        return true;
    return CoreFileRead(file, record.Data(), want, path, report) == want;
}

} // namespace projectread
