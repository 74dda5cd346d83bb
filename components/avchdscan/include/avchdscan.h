// The AVCHD thumbnail library "avchdscan.dll": five C functions over an opaque extractor of one
// disc or card. Thumbnail i belongs to clip i of the disc's BDMV/STREAM folder in name order; its
// JPEG is the i-th picture of the disc's thumbnail file (AVCHDTN/THUMB.TDT beside BDMV), or,
// when that file has none for it, the clip's picture at one second, coded as a JPEG. Every
// function answers 0 or more on success and a negative value on failure; none lets an
// exception out.
#pragma once

#include <cstdint>

extern "C" {
// Opens the thumbnails of the disc below root; reserved is 0. *extractor is released with
// tbnReleaseExtractor.
typedef int (*TbnCreateExtractorFn)(const char* root, int reserved, void** extractor);
typedef int (*TbnGetThumbCountFn)(void* extractor, int* count);
// info: width, height and the byte size of the thumbnail's JPEG data.
typedef int (*TbnGetThumbInfoFn)(void* extractor, int index, uint32_t info[3]);
// Copies the JPEG data into buffer; *size is its room on entry and the bytes written on return.
typedef int (*TbnGetJpegThumbFn)(void* extractor, int index, uint32_t* size, uint8_t* buffer);
typedef int (*TbnReleaseExtractorFn)(void* extractor);
}
