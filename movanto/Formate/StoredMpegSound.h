// The kind of sound an MPEG program stream stores, read from its first packs: what a GOP copy of
// the whole export would take over as it stands. The import modules' readers deliver any stored
// sound as 16-bit PCM and name no codec, so the export plan asks the file.
#pragma once

#include <cstddef>
#include <cstdint>

// The families of a copied stream's stored sound (the GOP copy's source kinds).
#define STORED_SOUND_NONE 0 // none found, or not a program stream
#define STORED_SOUND_MPEG 1 // MPEG audio (streams 0xC0 to 0xDF)
#define STORED_SOUND_AC3 2  // AC-3 (private stream 1, sub-streams 0x80 to 0x87)
#define STORED_SOUND_LPCM 3 // a DVD's LPCM (private stream 1, sub-streams 0xA0 to 0xA7)

// The family of the first sound packet among the packs of the bytes (an MPEG-1 or MPEG-2
// program stream from its start, zero bytes allowed between packs); STORED_SOUND_NONE when none
// comes before the bytes end or they stop being a sequence of packs and packets.
int32_t StoredMpegSoundOfBytes(const uint8_t* data, size_t size);
// The same for the first MiB of a file; STORED_SOUND_NONE when it cannot be read.
int32_t StoredMpegSoundOfFile(const char* path);
