// The wave project the project loader asks for a media file: an open one reused, the file first
// copied to a local working folder when it lies on a CD-ROM (or is a WAVE file on a network
// drive), then made by the media import or by the loader of hard-disk wave projects and WAVE
// files, kept on disk when it is the user's own file, and fitted to the arrangement.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

// Flags of LoadMediaFileAsWaveProjekt.
#define LMF_NEVER_COPY 0x10000u    // never copy the file first
#define LMF_LOAD_BIT_20 0x20000u   // the wave-project loader's load bit 0x20
#define LMF_SHARE_BY_TYPE 0x40000u // sharing decided by the import type
#define LMF_NO_CONFORM 0x80000u    // the wave project is not fitted to the arrangement
#define LMF_LOAD_BIT_80 0x100000u  // the wave-project loader's load bit 0x80
#define LMF_LOAD_BIT_1 0x200000u   // the wave-project loader's load bit 0x1

// Import types told apart.
#define LMF_TYPE_WAVE 40
#define LMF_TYPE_VIDEO 45
#define LMF_TYPE_READER_AUDIO 53
#define LMF_TYPE_COMPRESSED_AUDIO 105
#define LMF_TYPE_OGG 124

#define IDS_USE_EXISTING_VIDEO_COPIES 3936 // "Voulez-vous utiliser les fichiers vidéo existants ..."

// path (MAX_PATH) receives the local copy's path when the file is copied. The loader arguments go
// to the media import unchanged. The wave project, or null (nothing reported here: the loaders
// and the copy report their own errors).
ProjektInfo* LoadMediaFileAsWaveProjekt(char* path, void* loaderArgument, ProjektInfo* arrangement,
                                        int mayShare, void* loaderArgument2, DWORD flags, int32_t reserved);

// Before a media file is copied to target: when the target exists already the user is asked
// whether it is to serve as the copy; false refuses the copy.
bool CheckMediaCopy(const char* target, const char* source);
