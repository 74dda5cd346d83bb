// Writing movie files (".MFI"): every arrangement of the disc being made ("VIPL"), the disc
// menu arrangements ("MENL"), the disc project ("SDIP"), its date ("DTIO") and picture ("tmpd").
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

#define FILE_MOVIE_HEADER_SIZE 8
#define FILE_DATE_INFO_SIZE 144
#define MIOERR_MISSING_ARGUMENT 11
#define MIOERR_DISC_WRITE 262

// pi_Flags2: the arrangements keep their own names when the movie file is written.
#define DPI2_KEEP_ARRANGEMENT_NAMES 0x4000000u
#define FILE_THUMB_HEADER_SIZE 40

// When exactly one arrangement is visible, it is not yet stored with the disc and the disc
// project does not keep the names, the arrangement is named after the movie file (its name part
// without extension, cut so that ".OVQ" fits in 255 characters).
void NameSoleArrangementAfterMovie(const DiscProjectInfo* disc, const char* movieFileName);
// Writes the whole form into the open file: 1, or 0 after the first failing step was reported.
// An arrangement that cannot be written keeps its change count, the others are still written,
// and the file as a whole is reported as failed (the caller keeps the old file).
int WriteMovieFile(DiscProjectInfo* disc, const char* fileName, HMMIO file, uint32_t flags, void* discWriter);

// The steps: 0, or an error code (11 for a missing argument).
int WriteMovieHeader(const DiscProjectInfo* disc, const char* fileName, HMMIO file);
int WriteMovieArrangements(const char* fileName, HMMIO file, uint32_t flags);
int WriteDiscProjectList(const DiscProjectInfo* disc, const char* fileName, HMMIO file, int32_t visible);
int WriteMovieDtio(const DiscProjectInfo* disc, const char* fileName, HMMIO file);
