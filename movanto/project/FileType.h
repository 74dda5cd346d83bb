// The import-filter type of a media file with the filter's information record and whether the
// file carries surround sound.
#pragma once

#include <windows.h>

#include <cstdint>

// Import options: the caller decides the surround question.
#define FILETYPE_OPT_NOT_SURROUND 0x10000u
#define FILETYPE_OPT_SURROUND 0x20000u

struct TImportOptions {
    DWORD io_Flags;
};

class CFileType {
public:
    CFileType();
    explicit CFileType(const char* path);
    virtual ~CFileType();

    // Classifies the file; always 0 (an unknown file keeps type 0 or a negative code).
    int GetFromFile(const char* path, const TImportOptions* options);
    // Asks again without the remembered answer: the type, or 0 (object unchanged).
    int32_t GetFromFileUncached(const char* path, DWORD* info);
    bool IsAudioType() const;

    int32_t m_Type;  // -1 until classified
    DWORD m_Info[4]; // the import filter's information record
    int32_t m_Surround;
};

bool IsAudioTypeId(int32_t id);
bool IsPictureTypeId(int32_t id);
bool IsVideoTypeId(int32_t id);
