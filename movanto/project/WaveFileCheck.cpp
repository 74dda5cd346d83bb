#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"
#include "core/TextHelpers.h"
#include "model/SampleMemory.h"
#include "project/MediaTypeDetection.h"

#include <cstring>
#include <vector>

namespace {

constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

void Report(UINT id, bool report) {
    if (report)
        RequesterMessage(LoadResString(id));
}

// The checks of CheckWaveFile; the format's first bytes (up to 16) and the data size on success.
int32_t CheckWave(HMMIO file, bool report, BYTE* format16, uint32_t* dataSize) {
    if (!file)
        return 0;
    MMCKINFO form{};
    if (!ReadWaveFormHeader(file, &form))
        return 0;
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    const MMRESULT found = mmioDescend(file, &fmt, &form, MMIO_FINDCHUNK);
    if (found == MMIOERR_INVALIDFILE) {
        // a chunk runs past the end of the form: the format cannot be read whole
        Report(IDS_WAVE_FORMAT_READ_ERROR, report);
        return 0;
    }
    if (found != MMSYSERR_NOERROR) {
        Report(IDS_WAVE_FILE_DEFECTIVE, report);
        return 0;
    }
    // A format chunk larger than what is left of the form cannot be read whole.
    const int64_t left = static_cast<int64_t>(form.dwDataOffset) + form.cksize - fmt.dwDataOffset;
    if (static_cast<int64_t>(fmt.cksize) > left) {
        Report(IDS_WAVE_FORMAT_READ_ERROR, report);
        return 0;
    }
    std::vector<BYTE> buffer(fmt.cksize);
    if (fmt.cksize > 0 && mmioRead(file, reinterpret_cast<HPSTR>(buffer.data()),
                                   static_cast<LONG>(fmt.cksize)) != static_cast<LONG>(fmt.cksize)) {
        Report(IDS_WAVE_FORMAT_READ_ERROR, report);
        return 0;
    }
    const unsigned tag = buffer.size() >= 2 ? buffer[0] | (buffer[1] << 8) : 0;
    if (tag != 1 && tag != 3 && tag != 0xFFFE)
        return 0;
    if (format16)
        std::memcpy(format16, buffer.data(), buffer.size() < 16 ? buffer.size() : 16);
    MMCKINFO data{};
    if (!FindWaveFormChunk(file, form, kData, &data)) {
        Report(IDS_WAVE_NO_DATA_CHUNK, report);
        return 0;
    }
    // A recording cut short holds the audio up to the end of the file.
    const uint32_t size = WaveChunkBytesInFile(file, data);
    if (size == 0) {
        Report(IDS_WAVE_NO_SAMPLE_DATA, report);
        return 0;
    }
    if (dataSize)
        *dataSize = size;
    return IFI_TYPE_WAVE;
}

} // namespace

HRESULT FindWaveData(HMMIO file) {
    if (!file)
        return E_FAIL;
    MMCKINFO form{};
    if (!ReadWaveFormHeader(file, &form) || !FindWaveFormChunk(file, form, kData, nullptr))
        return E_FAIL;
    return win32::MmioSeek64(file, 0, SEEK_CUR) >= 0 ? S_OK : E_FAIL;
}

int32_t CheckWaveFile(HMMIO file, const char* fileName) {
    (void)fileName;
    return CheckWave(file, true, nullptr, nullptr);
}

HRESULT ReadWaveFormat(const char* fileName, BYTE format[16], uint32_t* dataSize) {
    if (format)
        std::memset(format, 0, 16);
    if (dataSize)
        *dataSize = 0;
    if (!fileName)
        return E_INVALIDARG;
    HMMIO file = CoreFileOpen(fileName, MMIO_READ, 0);
    if (!file)
        return E_INVALIDARG;
    const int32_t type = CheckWave(file, true, format, dataSize);
    CoreFileClose(file);
    return type == IFI_TYPE_WAVE ? S_OK : E_INVALIDARG;
}

HRESULT GetWaveFileInfo(const char* fileName, WaveFileInfo* info) {
    if (!info)
        return E_INVALIDARG;
    BYTE format[16];
    uint32_t dataSize = 0;
    const HRESULT result = ReadWaveFormat(fileName, format, &dataSize);
    if (result != S_OK)
        return result;
    const int32_t channels = format[2] | (format[3] << 8);
    const int32_t rate = static_cast<int32_t>(format[4] | (format[5] << 8) | (format[6] << 16) |
                                              (static_cast<uint32_t>(format[7]) << 24));
    const int32_t blockAlign = format[12] | (format[13] << 8);
    const int32_t bits = format[14] | (format[15] << 8);
    if (bits <= 0 || bits > 32)
        return E_INVALIDARG;
    std::memset(info, 0, sizeof(*info));
    info->wfi_Type = IFI_TYPE_WAVE;
    info->wfi_BitsPerSample = bits;
    info->wfi_BytesPerSample = bits <= 8 ? 1 : (bits <= 16 ? 2 : 4);
    info->wfi_Channels = channels;
    info->wfi_BlockAlign = blockAlign;
    info->wfi_DataSize = dataSize;
    info->wfi_SampleRate = rate;
    info->wfi_Flags =
        WFI_FLAG_WAVE | (channels == 1 ? WFI_FLAG_MONO : 0) | (channels == 2 ? WFI_FLAG_STEREO : 0);
    return S_OK;
}
