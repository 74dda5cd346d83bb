// Cutting UTF-8 texts only between characters.
#pragma once

#include <cstddef>

// The longest prefix of at most `limit` bytes of text (length bytes) that ends between two
// characters.
inline size_t Utf8Prefix(const char* text, size_t length, size_t limit) {
    if (length <= limit)
        return length;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n; // text[n] continues a character: cut before its lead byte
    return n;
}

// Whether byte i of text starts a character.
inline bool IsUtf8CharStart(const char* text, size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}
