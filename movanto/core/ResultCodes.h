// Result codes the program's own operations answer beside the standard HRESULTs: loading
// projects and files, adding material to arrangements, template placeholders.
#pragma once

#include <windows.h>

// Loading.
#define PLR_NO_PROJECT static_cast<HRESULT>(0x80004F01) // nothing usable was made
#define PLR_NO_ARRANGEMENT static_cast<HRESULT>(0x80004F03)
#define PLR_FILE_NOT_FOUND static_cast<HRESULT>(0x80004F04)
#define PLR_FILE_EMPTY static_cast<HRESULT>(0x80004F07) // also: an empty list of files
#define PLR_AUDIO_READER_FAILED static_cast<HRESULT>(0x80004F0D)
#define PLR_FOUND_ELSEWHERE static_cast<HRESULT>(0x80004F0E)
#define PLR_SOURCE_NAMED static_cast<HRESULT>(0x80004F0F) // only the source the wave file came from exists

// Templates: the object carries no placeholder; the user chose to shorten the material himself.
#define RC_NO_PLACEHOLDER static_cast<HRESULT>(0x80041000)
#define RC_USER_SHORTENS static_cast<HRESULT>(0x80042000)
