// The command and callback records of the zip ("ZIPDLL.DLL") and unzip ("UNZDLL.DLL")
// libraries. Fields keep the order the program fills them in; pointers are at native width.
#pragma once

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

#define ZIPDLL_MAX_PATTERNS 4096
#define ZIPDLL_NAME_SIZE 261

// Action codes of the callback.
#define ZIPDLL_ACTION_FILE 1    // a file was added or extracted: its name
#define ZIPDLL_ACTION_MESSAGE 2 // a message: with a non-zero error code, an error

// Error codes the libraries report (0: none).
#define ZIPDLL_ERROR_OPEN 1     // the archive cannot be opened or created
#define ZIPDLL_ERROR_READ 2     // a file or entry cannot be read
#define ZIPDLL_ERROR_WRITE 3    // a file or the archive cannot be written
#define ZIPDLL_ERROR_BAD_NAME 4 // an entry name leaves the destination (absolute or "..")
#define ZIPDLL_ERROR_NO_MATCH 5 // a pattern matched nothing

struct ZipDllCallbackInfo {
    int32_t size;
    void* caller; // the object of the command record
    int32_t reserved[2];
    int32_t action;
    int32_t error;
    int32_t reserved2;
    char name[ZIPDLL_NAME_SIZE];
};

// Returns 0 to go on.
typedef int32_t (*ZipDllCallback)(const ZipDllCallbackInfo* info);

struct ZipDllCommand {
    void* window;    // 0
    void* caller;    // given back to the callback
    int32_t version; // the library's version as the caller found it
    ZipDllCallback callback;
    const char* folder; // patterns are relative to it (null: the current folder)
    int32_t zero1[6];
    int32_t recurse; // 1: wildcards also take the files of subfolders, with their paths
    int32_t zero2[3];
    int32_t level; // compression level 0..9
    int32_t zero3[3];
    int32_t keepPaths; // 1: entries keep their relative folder
    int32_t utf8Names; // 1: names are stored as UTF-8
    int32_t zero4[9];
    int32_t patternCount;
    char* archive;
    int32_t kind; // 7
    char* patterns[ZIPDLL_MAX_PATTERNS];
};

struct UnzDllCommand {
    void* window;
    void* caller;
    int32_t version;
    ZipDllCallback callback;
    const char* folder; // extraction folder (null: the current folder)
    int32_t zero1[9];
    int32_t overwrite; // 1: existing files are replaced
    int32_t keepPaths; // 1: entries keep their folders
    int32_t patternCount;
    char* archive;
    int32_t kind; // 7
    char* patterns[ZIPDLL_MAX_PATTERNS];
};

int32_t GetZipDllVersion(void);
// The number of files added, or -1 when the archive could not be written.
int32_t ZipDllExec(ZipDllCommand* command);
int32_t GetUnzDllVersion(void);
// The number of files extracted, or -1 when the archive could not be read.
int32_t UnzDllExec(UnzDllCommand* command);

#ifdef __cplusplus
}
#endif
