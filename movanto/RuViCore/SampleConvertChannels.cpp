// Channel splitting, interleaving, in-place rearranging, sign flips, byte swaps and copies.
// A count of zero or less does nothing everywhere (nothing is read or written).
#include "RuViCore/SampleConvert.h"
#include "RuViCore/SampleConvertKernels.h"
#include "RuViCore/CoreMemory.h"

using namespace sampleconvert;

namespace {

inline uint16_t Swap16(uint16_t v) {
    // The operands are promoted to int, so the cast is what drops the bits shifted above 16:
    // 0x1234 becomes 0x3412.
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline int16_t Swap16(int16_t v) {
    // Goes through the unsigned form so that the right shift brings in zeros, not copies of the
    // sign bit.
    return static_cast<int16_t>(Swap16(static_cast<uint16_t>(v)));
}

} // namespace

extern "C" {

void SplitStereo8(const uint8_t* source, uint8_t* left, uint8_t* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = source[2 * i];
        right[i] = source[2 * i + 1];
    }
}

// Minus 128 modulo 256 is the top bit flipped: unsigned and signed 8-bit exchanged.
void SplitStereo8Flip(const uint8_t* source, uint8_t* left, uint8_t* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        // Unsigned silence 0x80 becomes signed 0x00, and 0xFF becomes 0x7F.
        left[i] = source[2 * i] ^ 0x80;
        right[i] = source[2 * i + 1] ^ 0x80;
    }
}

void InterleaveStereo8(const uint8_t* left, const uint8_t* right, uint8_t* destination, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        destination[2 * i] = left[i];
        destination[2 * i + 1] = right[i];
    }
}

void InterleaveStereo8Flip(const uint8_t* left, const uint8_t* right, uint8_t* destination, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        destination[2 * i] = left[i] ^ 0x80;
        destination[2 * i + 1] = right[i] ^ 0x80;
    }
}

void SplitStereo16Swapped(const int16_t* source, int16_t* left, int16_t* right, int32_t values) {
    // The count covers both channels, so half of it is the number of frames; 7 values give 3
    // frames and the last value is ignored.
    for (int32_t i = 0; i < values / 2; ++i) {
        left[i] = Swap16(source[2 * i]);
        right[i] = Swap16(source[2 * i + 1]);
    }
}

void InterleaveStereo16Swapped(int16_t* destination, const int16_t* left, const int16_t* right,
                               int32_t values) {
    for (int32_t i = 0; i < values / 2; ++i) {
        destination[2 * i] = Swap16(left[i]);
        destination[2 * i + 1] = Swap16(right[i]);
    }
}

void InterleaveStereo16(const int16_t* left, const int16_t* right, int16_t* destination,
                        int32_t channelBytes) {
    // The count is the size of one channel, so 6 bytes mean 3 frames and 12 bytes written to
    // destination. The test keeps negative counts and a lone byte away from the kernel.
    if (channelBytes >= 2)
        ActiveKernels().Interleave16(left, right, destination, channelBytes / 2);
}

void SplitStereo16(const int16_t* source, int16_t* left, int16_t* right, int32_t channelBytes) {
    // Here too the bytes are those of one channel; source must hold twice as many.
    if (channelBytes >= 2)
        ActiveKernels().Split16(source, left, right, channelBytes / 2);
}

// The rearranging kernels read frame i at or after the value they write, so forwards is safe.
void TakeLeft16(int16_t* buffer, int32_t frames) {
    if (!buffer)
        return;
    // Packs the left samples into the first half of the buffer; values from index frames onwards
    // keep their old contents.
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = buffer[2 * i];
}

void TakeRight16(int16_t* buffer, int32_t frames) {
    if (!buffer)
        return;
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = buffer[2 * i + 1];
}

void MixToMono16(int16_t* buffer, int32_t frames) {
    if (!buffer)
        return;
    // The sum is formed in int, so two samples of 32767 add up to 65534 and halve to 32767 without
    // wrapping. The shift rounds down: -3 and 0 give -2.
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = static_cast<int16_t>((buffer[2 * i] + buffer[2 * i + 1]) >> 1);
}

// The stereo output is twice as wide: from the last frame backwards.
void MonoToStereo16(int16_t* buffer, int32_t frames) {
    if (!buffer)
        return;
    // Frame i is written to 2i and 2i + 1, never below i, so samples still to be read stay intact.
    // Walking forwards would overwrite sample 1 while handling frame 0. The buffer needs room for
    // 2 * frames values.
    for (int32_t i = frames - 1; i >= 0; --i) {
        int16_t v = buffer[i];
        buffer[2 * i] = v;
        buffer[2 * i + 1] = v;
    }
}

void MonoToStereo32(void* buffer, int32_t frames) {
    if (!buffer)
        return;
    uint8_t* b = static_cast<uint8_t*>(buffer);
    for (int32_t i = frames - 1; i >= 0; --i) {
        // The word is moved without being interpreted, so any 32-bit sample format works. The
        // buffer must have room for 8 bytes per frame.
        uint32_t v = LoadAs<uint32_t>(b + 4 * i);
        StoreAs<uint32_t>(b + 8 * i, v);
        StoreAs<uint32_t>(b + 8 * i + 4, v);
    }
}

void SplitStereo24(uint8_t* left, uint8_t* right, const uint8_t* source, int32_t bytes) {
    // The count is the size of the interleaved source at 6 bytes per frame; 20 bytes give 3 frames
    // and the last 2 bytes are ignored.
    for (int32_t i = 0; i < bytes / 6; ++i) {
        const uint8_t* s = source + 6 * i;
        left[3 * i] = s[0];
        left[3 * i + 1] = s[1];
        left[3 * i + 2] = s[2];
        right[3 * i] = s[3];
        right[3 * i + 1] = s[4];
        right[3 * i + 2] = s[5];
    }
}

void FlipSign8(uint8_t* buffer, int32_t bytes) {
    // The flip is its own inverse, so a second call restores the buffer.
    for (int32_t i = 0; i < bytes; ++i)
        buffer[i] ^= 0x80;
}

void ByteSwap16(void* buffer, int32_t bytes) {
    uint8_t* b = static_cast<uint8_t*>(buffer);
    // An odd last byte stays as it is. Working on single bytes puts no alignment demand on the
    // buffer.
    for (int32_t i = 0; i < bytes / 2; ++i) {
        uint8_t t = b[2 * i];
        b[2 * i] = b[2 * i + 1];
        b[2 * i + 1] = t;
    }
}

void Copy16(void* destination, const void* source, int32_t samples) {
    // The sign is tested before the cast, because a negative count would become a huge size_t.
    // Copying a buffer onto itself is skipped.
    if (samples > 0 && destination != source)
        FastCopyMemory(destination, source, static_cast<size_t>(samples) * 2);
}

void CopyFloat(void* destination, const void* source, int32_t samples) {
    if (samples > 0 && destination != source)
        FastCopyMemory(destination, source, static_cast<size_t>(samples) * 4);
}

void CopyFloatAs16(void* destination, const void* source, int32_t count) {
    // The count is in 16-bit values, and the data is copied as it stands, with no scaling or
    // conversion from float.
    Copy16(destination, source, count);
}

} // extern "C"
