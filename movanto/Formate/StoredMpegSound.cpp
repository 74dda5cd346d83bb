#include "Formate/StoredMpegSound.h"

#include <cstdio>
#include <vector>

namespace {

// The packs and packets before the first sound packet lie well within this (a DVD's first
// sound comes within the first few dozen packs of 2 KiB).
constexpr size_t kScannedBytes = 1u << 20;

} // namespace

int32_t StoredMpegSoundOfBytes(const uint8_t* d, size_t n) {
    size_t at = 0;
    while (at + 6 <= n) {
        if (d[at] != 0 || d[at + 1] != 0 || d[at + 2] != 1) {
            // Zero bytes may fill a sector up behind its packs (a video CD's); anything else ends
            // the packs.
            if (d[at] != 0)
                return STORED_SOUND_NONE;
            ++at;
            continue;
        }
        const uint8_t code = d[at + 3];
        if (code == 0xBA) {
            // MPEG-2 pack header: 14 bytes and its stuffing; MPEG-1: 12 bytes.
            if ((d[at + 4] & 0xC0) == 0x40) {
                if (at + 14 > n)
                    return STORED_SOUND_NONE;
                at += 14 + (d[at + 13] & 7u);
            } else {
                at += 12;
            }
            continue;
        }
        if (code == 0xB9 || code < 0xBB)
            return STORED_SOUND_NONE; // the end code, or not a packet of a program stream
        const size_t length = (size_t(d[at + 4]) << 8) | d[at + 5];
        if (code >= 0xC0 && code <= 0xDF)
            return STORED_SOUND_MPEG;
        if (code == 0xBD && length >= 4 && at + 9 <= n && (d[at + 6] & 0xC0) == 0x80) {
            // MPEG-2 packet header: the sub-stream number follows its header data.
            const size_t sub = at + 9 + d[at + 8];
            if (sub < n && sub < at + 6 + length) {
                if (d[sub] >= 0x80 && d[sub] <= 0x87)
                    return STORED_SOUND_AC3;
                if (d[sub] >= 0xA0 && d[sub] <= 0xA7)
                    return STORED_SOUND_LPCM;
            }
        }
        at += 6 + length;
    }
    return STORED_SOUND_NONE;
}

int32_t StoredMpegSoundOfFile(const char* path) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return STORED_SOUND_NONE;
    std::vector<uint8_t> bytes(kScannedBytes);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return StoredMpegSoundOfBytes(bytes.data(), got);
}
