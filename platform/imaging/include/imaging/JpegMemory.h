// The IJG JPEG library (libjpeg) as the program uses it: its interface, destination and source
// managers over the memory records of JpegBuffers.h, and an error manager that returns to the
// caller.
#pragma once

#include "imaging/JpegBuffers.h"

#include <csetjmp>
#include <cstdio>
// The platform layer already defines INT32; this tells libjpeg's configuration not to.
#ifndef XMD_H
#define XMD_H
#endif
#include <jpeglib.h>

// Makes the record the compressor's client data and manager, filled with the record's buffer and
// the three destination callbacks, its destination. 1.
int SetupJpegDestination(jpeg_compress_struct* info, jpeg_destination_mgr* manager,
                         JpegMemoryDestination* destination);
// Makes the record the decompressor's client data and manager, filled with the five source
// callbacks, its source. 1.
int SetupJpegSource(jpeg_decompress_struct* info, jpeg_source_mgr* manager, JpegMemorySource* source);

// An error manager that returns to the caller (through setjmp) instead of ending the process,
// and keeps the last message for the trace log.
struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager);
