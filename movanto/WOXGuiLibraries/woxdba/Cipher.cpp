#include "Cipher.h"

#include "core/BitPermutation.h"

#include <cstring>
#include <vector>

namespace {

// Strides of the passes: odd, so every rotation is one-to-one on buffers of whole bytes.
const int32_t kPassConstants[] = {7, 13, 29, 45, 3, 61, 91, 17, 101, 37, 53, 11};
const size_t kPassCount = sizeof kPassConstants / sizeof kPassConstants[0];

int8_t KeyByte(const CipherKey& k, uint32_t i) {
    return static_cast<int8_t>(k.key[i % k.keyLength]);
}

void MixCrc(uint8_t* target, const uint8_t* source, size_t n) {
    const uint32_t c = Crc32(source, n);
    for (size_t j = 0; j < n; ++j)
        target[j] = static_cast<uint8_t>(target[j] ^ ((c >> (8 * (j % 4))) & 0xFF));
}

// Checks the input and unmasks the key; false (the key masked as before) when the cipher cannot
// work. The caller masks the key again after its passes.
bool Begin(const uint8_t* buffer, int32_t length, CipherKey* k) {
    if (!buffer || !k || length <= 0 || length % 2 != 0)
        return false;
    ToggleKeyMask(k);
    if (k->ready != 1) {
        ToggleKeyMask(k);
        return false;
    }
    return true;
}

// A copy of the buffer as 16-bit words, and its two halves.
struct Halves {
    size_t n;
    std::vector<uint16_t> words;
    uint8_t* first;
    uint8_t* second;
    Halves(const uint8_t* buffer, int32_t length) : n(size_t(length) / 2), words(n) {
        std::memcpy(words.data(), buffer, size_t(length));
        first = reinterpret_cast<uint8_t*>(words.data());
        second = first + n;
    }
};

} // namespace

uint32_t Crc32(const uint8_t* data, size_t length) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void ToggleKeyMask(CipherKey* k) {
    if (!k)
        return;
    if (!k->masked) {
        k->keyLength = k->key ? static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(k->key))) : 0;
        return;
    }
    for (uint8_t* buffer : {k->bufferA, k->bufferB, k->key}) {
        const uint32_t length = buffer == k->bufferA ? k->lengthA : buffer == k->bufferB ? k->lengthB : k->keyLength;
        for (uint32_t i = 0; buffer && i < length; ++i)
            buffer[i] = static_cast<uint8_t>(buffer[i] ^ k->mask);
    }
}

void ScatterBits(uint16_t* words, int32_t count, int32_t stride, int32_t start) {
    if (!words || count <= 0)
        return;
    const int64_t bits = int64_t(count) * 16;
    std::vector<uint16_t> result(size_t(count), 0);
    int64_t p = (start < 0 ? int64_t(start) + 256 : int64_t(start)) % bits;
    int64_t step = int64_t(stride) % bits;
    if (step < 0)
        step += bits;
    for (int64_t b = 0; b < bits; ++b) {
        if (words[b >> 4] & (1u << (b & 15)))
            result[size_t(p >> 4)] = uint16_t(result[size_t(p >> 4)] | (1u << (p & 15)));
        p += step;
        if (p >= bits)
            p -= bits;
    }
    std::memcpy(words, result.data(), size_t(count) * sizeof(uint16_t));
}

bool EncipherBuffer(uint8_t* buffer, int32_t length, CipherKey* k) {
    if (!Begin(buffer, length, k))
        return false;
    Halves h(buffer, length);
    const size_t n = h.n;
    std::vector<uint16_t>& w = h.words;
    uint8_t* l = h.first;
    uint8_t* r = h.second;
    for (uint32_t i = 0; i < k->keyLength; ++i) {
        ScatterBits(w.data(), int32_t(n), kPassConstants[i % kPassCount], KeyByte(*k, i));
        MixCrc(l, r, n);
        for (size_t j = 0; j < n; ++j)
            l[j] = static_cast<uint8_t>(l[j] ^ k->key[(i + j) % k->keyLength]);
        std::swap(l, r);
    }
    std::memcpy(buffer, w.data(), size_t(length));
    ToggleKeyMask(k);
    return true;
}

bool DecipherBuffer(uint8_t* buffer, int32_t length, CipherKey* k) {
    if (!Begin(buffer, length, k))
        return false;
    Halves h(buffer, length);
    const size_t n = h.n;
    std::vector<uint16_t>& w = h.words;
    uint8_t* x = k->keyLength % 2 ? h.first : h.second;
    uint8_t* y = k->keyLength % 2 ? h.second : h.first;
    for (uint32_t i = k->keyLength; i-- > 0;) {
        for (size_t j = 0; j < n; ++j)
            x[j] = static_cast<uint8_t>(x[j] ^ k->key[(i + j) % k->keyLength]);
        MixCrc(x, y, n);
        GatherBits(w.data(), int32_t(n), kPassConstants[i % kPassCount], KeyByte(*k, i));
        std::swap(x, y);
    }
    std::memcpy(buffer, w.data(), size_t(length));
    ToggleKeyMask(k);
    return true;
}
