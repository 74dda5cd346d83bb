// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, padding '=', no line breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes length bytes into text. With a null text: 0, and *size is set to the size needed
// (3 x length, at least the text and its terminating zero). -1 for a null size, null data with a
// length, or *size below what is needed (nothing is written); otherwise the text length plus 1.
int32_t Base64Encode(const void* data, int32_t length, char* text, int32_t* size);
// The number of bytes a zero-terminated text decodes to: 0 for an empty text, -1 for a null text or
// a character outside the alphabet. Tabs, line feeds and carriage returns are skipped.
int32_t Base64DecodedLength(const char* text);
// Decodes a zero-terminated text into at most size bytes; the number of bytes written, -1 for a
// null buffer or a size of 0 or less. Decoding stops at a character outside the alphabet and
// before a group of four characters whose bytes no longer fit (that group is dropped whole).
int32_t Base64Decode(const char* text, void* buffer, int32_t size);

// The text of the bytes.
std::string EncodeBase64(const void* data, size_t size);
// The bytes of a text in canonical form, or false for a text that is not (a length that is not a
// multiple of 4, a character outside the alphabet, padding other than at the end, non-zero
// padding bits).
bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out);
// The number of bytes a canonical text decodes to; -1 when its length or padding is not Base64's.
int64_t DecodedBase64Length(const char* text, size_t length);
