/*
 * Fills file records with defaults, reads a chunk over their start and copies a header's
 * identifying bytes out, so that fields a short chunk lacks can keep their defaults.
 */
#include "project/ProjectReadRecords.h"

#include "project/FileRecordLayouts.h"

#include "RuViCore/CoreFile.h"

#include <algorithm>

namespace projectread {

void FillWaveHeaderDefaults(CFileRecord& h) {
    std::memset(h.Data(), 0, h.Size());
    h.PutDefaults(wh::kFields);
}

void TakeFormatBlock(const CFileRecord& header, uint8_t* block) {
    // The header kind, the version block and the build date, as the file holds them.
    header.GetBytes(svip::Kind.offset, block, svip::Kind.kWidth);
    header.Get(svip::Version, block + svip::Kind.kWidth);
    header.GetBytes(svip::BuildDate.offset, block + svip::Kind.kWidth + svip::Version.width,
                    svip::BuildDate.kWidth);
}

bool ReadChunkRecord(HMMIO file, const MMCKINFO& chunk, CFileRecord& record, const char* path, int report) {
    // A 700-byte chunk read into an 824-byte record replaces the first 700 bytes and leaves the
    // last 124 untouched.
    const int32_t want = static_cast<int32_t>(std::min<size_t>(chunk.cksize, record.Size()));
    if (want == 0)
        return true;
    return CoreFileRead(file, record.Data(), want, path, report) == want;
}

} // namespace projectread
