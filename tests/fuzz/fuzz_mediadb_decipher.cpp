// Any 32 stored bytes deciphered: never a fault, and enciphering the result gives the bytes back.
#include "Cipher.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 32)
        return 0;
    uint8_t keyBytes[] = "fuzzing key material of forty bytes....";
    CipherKey key;
    key.key = keyBytes;
    key.ready = 1;
    ToggleKeyMask(&key); // not masked: takes the key's length
    uint8_t buffer[32];
    std::memcpy(buffer, data, 32);
    if (!DecipherBuffer(buffer, 32, &key) || !EncipherBuffer(buffer, 32, &key) || std::memcmp(buffer, data, 32) != 0)
        std::abort();
    return 0;
}
