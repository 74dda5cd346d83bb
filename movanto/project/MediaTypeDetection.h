// What a file is: the import type through the program-wide import controller (with a one-entry
// memory of the last answer), and for the program's own RIFF files the first chunk of the
// project form "KVOR".
#pragma once

#include <windows.h>

#include <cstdint>

// Import types of the program's own files.
#define IFI_TYPE_UNKNOWN 0
#define IFI_TYPE_CANNOT_OPEN (-3)
#define IFI_TYPE_WAVE 40
#define IFI_TYPE_ARRANGEMENT 100
#define IFI_TYPE_HD_WAVE_PROJECT 101
#define IFI_TYPE_RAM_WAVE_PROJECT 102
#define IFI_TYPE_OBJECT_FILE 103
#define IFI_TYPE_DISC_PROJECT 127
#define IFI_TYPE_AUDIO_EFFECT 200
#define IFI_TYPE_IMAGE_EFFECT 201
#define IFI_TYPE_3D_EFFECT 203
#define IFI_TYPE_TRANSITION 204
#define IFI_TYPE_MOVIE_FILE 208

// GetIFIType flag: ask again (the controller takes it as "the next filter that accepts the file").
#define IFI_FLAG_NO_MEMORY 4u

// The import controller of the media import, as these functions reach it. The media import
// registers its controller at start-up; without one every question answers 0.
class IFileImportController {
public:
    virtual ~IFileImportController() = default;
    // The import type of the file; fills the four-word information record.
    virtual int32_t QueryType(const char* file, DWORD info[4], DWORD flags) = 0;
    virtual DWORD QueryProperty(DWORD a, DWORD b, DWORD c, DWORD d) = 0;
    // Channel count of the file's audio format, 0 when unknown.
    virtual int32_t QueryModeChannels(const char* file) = 0;
    // An import filter without its flag 4 lists the path's extension.
    virtual BOOL HasFilterForExtension(const char* file) = 0;
};

void SetFileImportController(IFileImportController* controller);
IFileImportController* GetFileImportController();

int32_t GetIFIType(const char* file, const char* callerFile, LONG callerLine, DWORD* info, DWORD flags);
int32_t GetIFITypeAndInfo(const char* file, const char* callerFile, LONG callerLine, DWORD* info);
int32_t GetIFITypeOfFile(const char* file, const char* callerFile, LONG callerLine);
// The controller's answer without the memory (0 without controller).
int32_t GetIFITypeDirect(const char* file, DWORD* info);
BOOL HasImportPropertyBit3(DWORD a, DWORD b, DWORD c, DWORD d);
// Forgets the remembered answer (after a file was rewritten).
void ForgetRememberedIFIType();

// The channel count of the file's audio format, 0 when not known; with logErrors a failure is
// logged.
int32_t GetIFIModeChannels(const char* file, BOOL logErrors);
// 0 for a path without extension or without import controller.
BOOL HasImportFilterForExtension(const char* file);

// The id of the first known chunk inside the KVOR form, or 0.
FOURCC GetRiffProjectChunkId(const char* fileName);
// The import type of an open RIFF file (the file position is left anywhere).
int32_t GetIFITypeOfRiff(HMMIO file, const char* fileName);
