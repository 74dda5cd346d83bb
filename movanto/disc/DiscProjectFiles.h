// The disc project in files: the component's disc data in the "DPIN" chunk of a movie file and
// the encoder settings beside it, handed to the movie reader and writer.
#pragma once

#include "project/MovieDiscLink.h"

#include "discwright.h"

#include <windows.h>

#include <cstdint>

// A zeroed record for the path (flag byte 1 for a backup restore).
TDiscProjectFileInfo MakeDiscProjectFileInfo(const char* path, bool forRestore);
// The component reads "DPIN" from the open file (at the chunk's data): 1 read, else 0.
int LoadDiscFromChunk(const char* path, HMMIO file);
// The component writes "DPIN" of the record's disc into the open file: 1 written, else 0.
int SaveDiscToChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag);
// Connects the disc host to the movie reader and writer.
void ConnectDiscToProjectFiles(bool connect);
