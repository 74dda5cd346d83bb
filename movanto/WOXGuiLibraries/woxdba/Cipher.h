// The cipher of the values the media database keeps in its settings: a Feistel network over the
// two halves of a buffer, each pass scattering the bits by a stride and mixing in the CRC-32 of
// one half and the key. The key material is held masked between calls.
#pragma once

#include <cstddef>
#include <cstdint>

struct CipherKey {
    uint32_t unused = 0;
    uint8_t* bufferA = nullptr; // masked with the key, not used by the cipher
    uint8_t* bufferB = nullptr;
    uint8_t* key = nullptr;
    uint32_t masked = 0;
    uint8_t mask = 0;
    uint32_t lengthA = 0;
    uint32_t lengthB = 0;
    uint32_t keyLength = 0; // also the number of passes
    uint32_t ready = 0;     // the cipher works only with 1
};

bool EncipherBuffer(uint8_t* buffer, int32_t length, CipherKey* key);
bool DecipherBuffer(uint8_t* buffer, int32_t length, CipherKey* key);
void ToggleKeyMask(CipherKey* key);
// Input bit b goes to bit (s + b × stride) mod 16n, s the start plus 256 when negative.
void ScatterBits(uint16_t* words, int32_t count, int32_t stride, int32_t start);
// zlib's CRC-32 (reflected IEEE polynomial, all ones in, complement out).
uint32_t Crc32(const uint8_t* data, size_t length);
