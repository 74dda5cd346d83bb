// MD5 digests (RFC 1321): text keys for remembered answers and once-only notices, and the
// fingerprint of a media file that project files keep beside each media reference.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct MD5_CTX {
    uint32_t state[4];
    uint64_t bitCount;
    unsigned char buffer[64];
};

void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const void* data, size_t length);
// Writes the 16-byte digest and clears the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);

// The digest of the zero-terminated text, without its terminator. 1.
int MD5String(const char* text, unsigned char digest[16]);
// The digest given as four words in memory order, as 32 lower-case hex digits and a zero, low
// byte of word0 first. 0 (nothing written) when the buffer holds fewer than 33 bytes, else 1.
int MD5DigestToHex(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3, char* buffer,
                   int bufferSize);
// Fingerprint of an open file: MD5 of its 64-bit little-endian size, its first 1024 bytes and
// (beyond those) its last up to 1024 bytes. S_OK, or E_FAIL when a seek or read fails.
HRESULT MD5OfFileEnds(HMMIO file, unsigned char digest[16]);
BOOL DigestsEqual(const unsigned char a[16], const unsigned char b[16]);
