// The checks of RIFF WAVE files before they become wave projects.
#pragma once

#include <windows.h>

#include <cstdint>

#define IDS_WAVE_FILE_DEFECTIVE 1493
#define IDS_WAVE_NO_SAMPLE_DATA 1553
#define IDS_WAVE_NO_DATA_CHUNK 1601
#define IDS_WAVE_FORMAT_READ_ERROR 1602

// What GetWaveFileInfo learns of a wave file.
struct WaveFileInfo {
    int32_t wfi_Type; // 40
    int32_t wfi_BitsPerSample;
    int32_t wfi_BytesPerSample; // 1 up to 8 bits, 2 up to 16, 4 up to 32
    int32_t wfi_Channels;
    uint32_t wfi_DataSize; // bytes the file holds (a cut recording declares more)
    int32_t wfi_SampleRate;
    uint32_t wfi_Flags;     // 0x20, plus 0x40 mono or 0x80 stereo
    int32_t wfi_BlockAlign; // bytes of one frame, as the file gives it
};

#define WFI_FLAG_WAVE 0x20u
#define WFI_FLAG_MONO 0x40u
#define WFI_FLAG_STEREO 0x80u

// 0 when a RIFF "WAVE" form with a "data" chunk is found (the file then stands at the data),
// else E_FAIL.
HRESULT FindWaveData(HMMIO file);
// 40 for a usable wave file, else 0; the defects of a WAVE form are reported to the user.
int32_t CheckWaveFile(HMMIO file, const char* fileName);
// At most 16 bytes of the format into the caller's buffer (zeroed first) and the data size (the
// bytes the file holds): 0, or E_INVALIDARG when the file is no usable wave file.
HRESULT ReadWaveFormat(const char* fileName, BYTE format[16], uint32_t* dataSize);
// 0, or the error (E_INVALIDARG also for 0 or more than 32 bits per sample).
HRESULT GetWaveFileInfo(const char* fileName, WaveFileInfo* info);
