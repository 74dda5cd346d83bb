// Helpers shared by the track and sample-memory units (not for other callers).
#pragma once

#include "core/GlobalLocks.h"
#include "model/records/SampleInfo.h"

#include <windows.h>

#include <cstdint>

// Source unit named by the internal-error box for track and sample errors.
#define UNIT_SI "Intern_SI"

// Sample positions are 32-bit numbers in the blocks.
#define SAMPLE_SIZE_LIMIT 0x7FFFFFFFll

namespace sample_memory {

// Holds the audio engine lock (when the program's locks exist) while blocks and their pages
// change under playback.
class EngineLock {
public:
    EngineLock();
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

// Channels of a kind: 2 with SI_STEREO, else 1.
inline int32_t ChannelsOf(uint32_t kindFlags) {
    return (kindFlags & SI_STEREO) ? 2 : 1;
}

// The format record of a sample's WAVE file: tag 3 and 4 bytes for 32 bits, 3 bytes for 24.
WaveFormatRecord WaveFormatOf(const SampleInfo* track);
// Writes the 16-byte record field by field (little-endian). The multimedia-I/O result.
MMRESULT WriteWaveFormat(HMMIO file, const WaveFormatRecord& format);

// A block entry appended to si_Blocks behind the last one, of byteSize bytes. memory: it owns
// zeroed data (memory type 11); else it has none (hard disk). Null on failure, nothing appended;
// *noEntry tells whether the block-entry pool or the data memory failed.
BlockEntry* AppendBlock(SampleInfo* track, int32_t byteSize, int32_t bytesPerSample, bool memory,
                        bool* noEntry);
// The block's samples end at its first sample + bytes / bytesPerSample; its byte range follows.
void SetBlockLength(BlockEntry* block, int32_t byteSize, int32_t bytesPerSample);

// Detaches the page that holds the block (the page stays in the cache, empty).
void DetachBlockPage(SampleInfo* track, BlockEntry* block);

// Closes the file, frees the record and forgets the sample's reader.
void ReleaseFileRecord(SampleInfo* track);

} // namespace sample_memory
