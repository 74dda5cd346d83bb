// Looking into a project-family file without loading it: its header record and sample rate, the
// source text of a hard-disk wave project, and the first object of an object file with its
// range and first medium. These readers never show a message of their own.
#pragma once

#include "project/FileRecord.h"

#include <windows.h>

#include <cstdint>

// The header record as a reader holds it: the 1804 stored bytes and room behind them.
#define FILE_HEADER_RECORD_SIZE 1812

// The first header chunk ("SOBJ", "SRAP", "SHDP", "SVIP", "S3FX", "MAFX", "SAFX", "SCFX", "SIFX",
// "STFX", "trns") of non-zero size, min(size, 1804) bytes over the arrangement-header defaults:
// 1 when one was read. out must hold FILE_HEADER_RECORD_SIZE bytes.
int ReadProjectFileHeader(const char* path, CFileRecord* out);
// The header's sample rate, or -1 without header.
int32_t ReadProjectFileSampleRate(const char* path);
// From the open file: the flags word of "PROI" (to flags when given) and the source text of
// "SHDP" (260 bytes to text): 1 when that text is not empty.
int ReadHdpSourceInfo(const char* path, HMMIO file, char* text, uint32_t* flags);
// The first "objc" of an "objs" list (over the default object record; out holds 324 bytes) and
// folder and name of the first "file" of the "phys" list (firstMedia holds MAX_PATH): 1, or 0 on a
// short read or without object.
int ReadObjectFileInfo(const char* path, HMMIO file, char* firstMedia, CFileRecord* object);
// Of the first object: its length (end minus start), or its start, end and first medium. 1 when
// read; 0 when the file cannot be opened or holds no object (the outputs then unchanged).
int ReadObjectFileLength(const char* path, int64_t* length);
int ReadObjectFileRange(const char* path, char* firstMedia, int64_t* start, int64_t* end);
