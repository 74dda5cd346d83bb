/*
 * Computes MD5 digests of byte streams, zero-terminated strings and the two ends of a file. The
 * work runs through a context: MD5Init sets the start state, MD5Update takes input in pieces of
 * any length, and MD5Final pads, writes the digest and clears the context. Transform mixes one
 * 64-byte block into the four state words. Between calls the context's buffer holds the bytes that
 * do not yet fill a block, and their number is not stored but derived from bitCount, so the two
 * must change together.
 */
#include "core/Md5.h"

#include <cstring>

namespace {

// s must lie within 1..31, as a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t Rotl(uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

// Assembles the word byte by byte, so neither the machine's byte order nor the alignment of p
// matters: 01 02 03 04 gives 0x04030201.
inline uint32_t LoadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Only a is changed. The calls rotate the roles of the four variables instead of moving their
// values, so each step's result is the b of the next. It expands to two statements and therefore
// must not follow an if without braces.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    a += f(b, c, d) + (x) + (t);                                                                             \
    a = Rotl(a, s) + b;

// Takes the bits of y where x is 1 and those of z where x is 0, without computing ~x.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice steered by z: bits of x where z is 1, of y where it is 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Reads exactly 64 bytes from block, which may be the context's buffer or the caller's own data.
void Transform(uint32_t state[4], const unsigned char* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLE32(block + 4 * i);
    // Works on copies, because the old state must still be there at the end, when the results are
    // added to it.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Four rounds of 16 steps, each using every word once. For step i counted from 0 the word is
    // i, then (5i + 1), (3i + 5) and 7i, all modulo 16; the second round thus starts 1, 6, 11, 0.
    // Each step reads the results of those before it, so the lines cannot be reordered.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

    MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
    MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
    MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
    MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
    MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

// Needed before the first MD5Update and again after MD5Final, which leaves the state zeroed.
void MD5Init(MD5_CTX* context) {
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bitCount = 0;
}

void MD5Update(MD5_CTX* context, const void* data, size_t length) {
    const unsigned char* input = static_cast<const unsigned char*>(data);
    // Bytes waiting in the buffer, 0 to 63: the bit count divided by 8, modulo 64. It must be
    // taken before the new length is added.
    size_t used = size_t(context->bitCount >> 3) & 63;
    context->bitCount += uint64_t(length) << 3;

    // Fills up a begun block first. With 60 bytes waiting and 10 arriving, 4 complete the block
    // and the last 6 go to the front of the buffer.
    if (used != 0) {
        size_t room = 64 - used;
        if (length < room) {
            memcpy(context->buffer + used, input, length);
            return;
        }
        memcpy(context->buffer + used, input, room);
        Transform(context->state, context->buffer);
        input += room;
        length -= room;
    }
    // Whole blocks are hashed straight from the input. What remains is under 64 bytes, so a full
    // block never stays in the buffer.
    for (; length >= 64; input += 64, length -= 64)
        Transform(context->state, input);
    memcpy(context->buffer, input, length);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
    unsigned char lengthBytes[8];
    // The length is saved, low byte first, before the padding, because MD5Update counts the
    // padding bytes into bitCount as well.
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<unsigned char>(context->bitCount >> (8 * i));
    static const unsigned char padding[64] = {0x80};
    size_t used = size_t(context->bitCount >> 3) & 63;
    // Pads with 0x80 and zeros up to 8 bytes short of a block's end, always by at least one byte.
    // With 3 bytes waiting that takes 53; with 60 the length no longer fits, so 60 more bytes lead
    // to 120 and the length ends the second block at 128.
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, lengthBytes, 8);
    // Each state word goes out low byte first, the order in which LoadLE32 reads.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(context->state[i] >> (8 * j));
    memset(context, 0, sizeof(*context));
}

// A null text gives the digest of the empty string; the terminating zero is not hashed.
int MD5String(const char* text, unsigned char digest[16]) {
    MD5_CTX context;
    MD5Init(&context);
    if (text)
        MD5Update(&context, text, strlen(text));
    MD5Final(digest, &context);
    return 1;
}

int MD5DigestToHex(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3, char* buffer,
                   int bufferSize) {
    // 32 digits and the terminating zero; a smaller buffer is left untouched.
    if (!buffer || bufferSize < 33)
        return 0;
    static const char digits[] = "0123456789abcdef";
    const uint32_t words[4] = {word0, word1, word2, word3};
    char* out = buffer;
    for (uint32_t word : words)
        for (int j = 0; j < 4; ++j) {
            // Low byte first, as in the digest: the word 0x67452301 prints as "01234567".
            unsigned byte = (word >> (8 * j)) & 0xFF;
            *out++ = digits[byte >> 4];
            *out++ = digits[byte & 15];
        }
    *out = '\0';
    return 1;
}

// The fingerprint covers the file's size, its first 1024 bytes and up to 1024 of its last, so a
// long file costs no more than a short one, and beyond 2048 bytes the middle has no part in it.
// The digest is written only on success, after which the file is back at the caller's position.
HRESULT MD5OfFileEnds(HMMIO file, unsigned char digest[16]) {
    // 64-bit seeks, so that files of 2 GiB and more get a fingerprint too.
    const int64_t position = win32::MmioSeek64(file, 0, SEEK_CUR);
    const int64_t size = win32::MmioSeek64(file, 0, SEEK_END);
    if (position < 0 || size < 0)
        return E_FAIL;

    unsigned char buffer[8 + 2048];
    // The size goes in front as 8 bytes, low byte first, so files with equal ends but different
    // sizes give different input.
    for (int i = 0; i < 8; ++i)
        buffer[i] = static_cast<unsigned char>(uint64_t(size) >> (8 * i));
    const int32_t head = int32_t(size < 1024 ? size : 1024);
    // The tail never overlaps the head: 300 bytes give head 300 and tail 0, 1500 give 1024 and
    // 476, 5000 give 1024 and 1024 read from offset 3976.
    const int32_t tail = size > 1024 ? int32_t(size - 1024 < 1024 ? size - 1024 : 1024) : 0;

    // The tail is stored right behind the head's place, although it is read first, so the hashed
    // bytes are contiguous and at most 2056.
    if (tail > 0) {
        if (win32::MmioSeek64(file, size - tail, SEEK_SET) < 0 ||
            mmioRead(file, reinterpret_cast<HPSTR>(buffer + 8 + head), tail) != tail)
            return E_FAIL;
    }
    // An empty file skips the read and is hashed as its 8 size bytes alone.
    if (win32::MmioSeek64(file, 0, SEEK_SET) < 0 ||
        (head > 0 && mmioRead(file, reinterpret_cast<HPSTR>(buffer + 8), head) != head))
        return E_FAIL;

    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, buffer, size_t(8 + head + tail));
    MD5Final(digest, &context);
    win32::MmioSeek64(file, position, SEEK_SET);
    return S_OK;
}

BOOL DigestsEqual(const unsigned char a[16], const unsigned char b[16]) {
    return memcmp(a, b, 16) == 0;
}
