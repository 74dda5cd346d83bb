// The length information of media files: a small cache of records (import type, length, rate,
// wave format) by file name, the length of any media file in samples, and its length inside an
// arrangement after rate conversion and tempo matching (a sound-pool loop's tempo comes from its
// pool's "BPM.inf").
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstdint>

struct ProjektInfo;

// The wave format of a file; -1 given to SetIFI leaves a field as it is.
struct IFI {
    int32_t ifi_Type;
    int32_t ifi_Bits;
    int32_t ifi_Bytes;
    int32_t ifi_Mode; // channels
    int32_t ifi_Size; // bytes of sample data
    int32_t ifi_Rate;
    int32_t ifi_Flags;
};

#define FILEINFO_FROM_FILE 0x4u    // the length was read from the file (or that was tried)
#define FILEINFO_FROM_PROJECT 0x8u // the length was taken from a loaded project

class CFileInfo {
public:
    CFileInfo* next = nullptr;
    CFileInfo* prev = nullptr;
    CString name;
    int32_t type = 0;
    int32_t length = -1;
    int32_t rate = -1;
    uint32_t state = 0;
    IFI* ifi = nullptr;

    ~CFileInfo();
    // The length and rate read from the file by its import type: S_OK, E_FAIL or E_NOTIMPL.
    static HRESULT GetFileLengthInfoFromFile(CFileInfo* record, int32_t* length, int32_t* rate);
};

constexpr int FILEINFO_CACHE_SIZE = 5;

// The cached record (case-insensitive name); made with create. Records of no media type are handed
// out but not cached: the caller of such a record deletes it (FreeUncachedFileInfo).
CFileInfo* GetFileInfo(const char* fileName, bool create);
void FreeUncachedFileInfo(CFileInfo* record);
int GetFileInfoCacheCount();
void ClearFileInfoCache();

bool GetIFI(const char* fileName, IFI* out);
bool GetIFIEx(const char* fileName, IFI* out, bool create);
void SetIFI(const char* fileName, int32_t bits, int32_t bytes, int32_t size, int32_t mode, int32_t rate,
            int32_t type, int32_t flags);
int32_t GetIFIMode(const char* fileName, bool create);
// Samples of a wave format (no division by zero: missing sizes take their defaults).
int32_t GetIFILenSamples(IFI* ifi);
// The wave header of a file read into a record: false when it is no usable wave file.
bool ReadWaveIFI(const char* fileName, IFI* out);

int32_t GetFileLengthSamples(const char* fileName);
int32_t GetFileSampleRate(const char* fileName);

ProjektInfo* FindProjektForFileOrPrv(const char* fileName);
int32_t GetProjektLengthAtRate(ProjektInfo* project, int32_t rate);
double GetMediaFileTempo(const char* fileName);
double GetPoolTempo(const char* fileName);
void ForgetPoolTempo();
// arrangement tempo / file tempo folded into 0.5 to 2 (1.0 when it cannot be).
double FitTempoRatio(double arrangementTempo, double fileTempo);
double GetTempoRatio(ProjektInfo* arrangement, double fileTempo);
int32_t GetFileLengthInArrangement(ProjektInfo* arrangement, const char* fileName);
void SetSourceProjectFlags(ProjektInfo* arrangement, uint32_t flagBits, uint32_t sampleKindMask);
