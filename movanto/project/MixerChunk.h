// The arrangement's chunk "mixr": what the mixer sets that the other chunks do not hold. Its
// bytes: a version word (1), the track count and each track's volume word (tf_Volume), then the
// count and the 32-byte entries of the mixer's project link table (pi_Block9600, up to its end
// mark, id -1), and, when a track's own link table has a group, for every track the count and the
// entries of that table (at most 100). Written only when a volume is off 0 dB (0x7FFF) or a link
// entry has a group, so files without it read and write back unchanged; read with every count
// checked against the bytes there are, volumes clamped to -32768 ... 97992 and the tables cut at
// 300 and 100 entries.
#pragma once

#include "model/Forward.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <vector>

// The mixer's side: its table brought up to date before writing, its controls after reading.
struct TMixerChunkServices {
    void (*beforeWrite)(ProjektInfo* arrangement);
    void (*afterRead)(ProjektInfo* arrangement);
    // A track's link table: its 32-byte entries up to the end mark into out (at most capacity),
    // the count answered; and the entries read back into the track (before afterRead).
    int32_t (*trackLinks)(SampleInfo* track, uint8_t* out, int32_t capacity);
    void (*setTrackLinks)(SampleInfo* track, const uint8_t* entries, int32_t count);
};
void SetMixerChunkServices(const TMixerChunkServices* services); // null: none

// The chunk's bytes; false when the arrangement needs no chunk.
bool EncodeMixerChunk(ProjektInfo* arrangement, std::vector<uint8_t>* out);
// Takes what the bytes hold into the arrangement; damaged or short data stops where it ends.
void DecodeMixerChunk(ProjektInfo* arrangement, const uint8_t* data, uint32_t size);
// Reads the chunk into an arrangement (and tells the mixer); false for other projects.
bool ReadMixerChunk(ProjektInfo* project, const uint8_t* data, uint32_t size);
// Writes the chunk when one is needed; 0 on a write error.
int WriteMixerChunk(ProjektInfo* arrangement, HMMIO file, const char* fileName);
