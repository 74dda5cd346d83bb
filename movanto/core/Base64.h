// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, padding '=', no line breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text of the bytes.
std::string EncodeBase64(const void* data, size_t size);
// The bytes of a text, or false for a text that is not Base64 (a length that is not a multiple
// of 4, a character outside the alphabet, padding other than at the end, non-zero padding bits).
bool DecodeBase64(const char* text, size_t length, std::vector<uint8_t>* out);
// The number of bytes a text decodes to; -1 when its length or padding is not Base64's.
int64_t DecodedBase64Length(const char* text, size_t length);
