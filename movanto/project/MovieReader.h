// Reading movie files: the whole file into open arrangements and the disc project, one
// arrangement of it, the list of its arrangement headers, and the first header value of any
// project-family file.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#define VIP_HEADER_SIZE 1804

// One arrangement header of a movie file.
struct VipInformation {
    BYTE vi_Header[VIP_HEADER_SIZE]; // the stored "SVIP" record, defaults where it was short
    int32_t vi_Id;                   // running number of the complete headers, from 0
    int32_t vi_Reserved;             // 0
};

// Selection flags of the arrangement lists.
#define MOVIE_SELECT_ARRANGEMENTS 0x1u // LIST "VIPL"
#define MOVIE_SELECT_MENUS 0x2u        // LIST "MENL"

// What ReadProjectHeaderValue answers.
#define PHV_CHANNELS 1 // "SHDP" channels, "SVIP" tracks
#define PHV_FLAGS 2    // "SHDP" flag word
#define PHV_SIZE 4     // "SHDP" project size

int ReadMovieFile(const char* path, HMMIO file, int windowFlag, uint32_t openFlags);
// Appends new records (owned by the caller: delete each) in file order.
void ReadMovieArrangementList(const char* path, std::vector<VipInformation*>* list, uint32_t selection);
ProjektInfo* LoadMovieArrangementByIndex(const char* path, int32_t index, uint32_t openFlags,
                                         uint32_t selection);
ProjektInfo* LoadMovieArrangementByName(const char* path, const char* name, uint32_t openFlags);
BOOL MovieFileHasArrangement(const char* path, const char* name);
int32_t ReadProjectHeaderValue(const char* path, HMMIO file, int what);

// The file name stored in a header record (offset 1292), always terminated.
const char* VipHeaderFileName(const VipInformation* info);
