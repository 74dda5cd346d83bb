// Walking the sub-chunks of a chunk and reading a chunk's payload, bounded by the chunk, for the
// small side files (description, take and object files) whose readers visit every chunk.
#pragma once

#include "RuViCore/CoreFile.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace chunkwalk {

// Hands every sub-chunk of parent to visit (the file positioned in it), which answers false to
// stop with 0. 1 after the last sub-chunk, 0 for a malformed chunk or one that cannot be left.
template <typename Visit> int ForEach(HMMIO file, const MMCKINFO* parent, Visit&& visit) {
    for (;;) {
        MMCKINFO ck;
        std::memset(&ck, 0, sizeof(ck));
        const MMRESULT r = mmioDescend(file, &ck, parent, 0);
        if (r == MMIOERR_CHUNKNOTFOUND)
            return 1;
        if (r != MMSYSERR_NOERROR || !visit(ck) || mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            return 0;
    }
}

// Reads count bytes of the current chunk from its start, never more than it holds: true when
// count was within the chunk and every byte came.
inline bool ReadAt(HMMIO file, const MMCKINFO& ck, uint32_t offset, void* buffer, uint32_t count,
                   const char* path, int report) {
    if (offset > ck.cksize || count > ck.cksize - offset || count > INT32_MAX)
        return false;
    if (mmioSeek(file, static_cast<LONG>(ck.dwDataOffset + offset), SEEK_SET) == -1)
        return false;
    return count == 0 || CoreFileRead(file, buffer, static_cast<int32_t>(count), path, report) ==
                             static_cast<int32_t>(count);
}

} // namespace chunkwalk
