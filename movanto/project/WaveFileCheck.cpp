/*
 * Decides whether a file is a usable RIFF WAVE file and extracts the few format values an import
 * needs. CheckWave does the judging for both CheckWaveFile and ReadWaveFormat, and GetWaveFileInfo
 * turns the raw format bytes from ReadWaveFormat into a WaveFileInfo. FindWaveData stands apart:
 * it walks the form itself and leaves the file positioned at the audio, so a reader can start at
 * once.
 */
#include "project/WaveFileCheck.h"

#include "RuViCore/CoreFile.h"
#include "core/TextHelpers.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "model/SampleMemory.h"
#include "project/MediaTypeDetection.h"

#include <algorithm>
#include <cstring>

namespace {

void Report(UINT id, bool report) {
    if (report)
        RequesterMessage(LoadResString(id));
}

bool KnownTag(uint16_t tag) {
    return tag == 1 || tag == 3 || tag == wavefmtextensible::kTag;
}

// The checks of CheckWaveFile; the format's first bytes (up to 16) and the data size on success.
int32_t CheckWave(HMMIO file, bool report, BYTE* format16, uint32_t* dataSize) {
    // A null file gives 0 without a message, even when report is set.
    if (!file)
        return 0;
    CWaveDecoder wave;
    if (!wave.Open(RiffMmio(file), false)) {
        switch (wave.LastError()) {
        case WaveError::NoFormat:
        case WaveError::TooManyChunks:
            Report(IDS_WAVE_FILE_DEFECTIVE, report);
            break;
        case WaveError::FormatCut:
        case WaveError::CannotOpen:
            Report(IDS_WAVE_FORMAT_READ_ERROR, report);
            break;
        case WaveError::NoData:
            // the format's tag is judged first
            if (KnownTag(wave.Format().tag))
                Report(IDS_WAVE_NO_DATA_CHUNK, report);
            break;
        default:
            break;
        }
        return 0;
    }
    const TWaveFormat& format = wave.Format();
    // An unknown tag is refused silently; the caller sees 0 and can try the file as another kind.
    if (!KnownTag(format.tag))
        return 0;
    // The stored format can be shorter than 16 bytes, so the copy is bounded by both lengths;
    // ReadWaveFormat's zeroing covers the rest.
    if (format16)
        std::memcpy(format16, format.stored.data(), std::min<size_t>(format.stored.size(), 16));
    // A recording cut short holds the audio up to the end of the file.
    const uint32_t size = static_cast<uint32_t>(std::min<int64_t>(wave.DataHeld(), UINT32_MAX));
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
    TRiffForm form;
    const TRiffChunk* data = WalkRiffForm(*RiffMmio(file), RiffFourCC("WAVE"), false, &form)
                                 ? form.Find(RiffFourCC("data"))
                                 : nullptr;
    if (!data)
        return E_FAIL;
    // A seek that ends anywhere but at the data offset counts as a failure, since samples read
    // from there would be wrong.
    return win32::MmioSeek64(file, data->offset, SEEK_SET) == data->offset ? S_OK : E_FAIL;
}

int32_t CheckWaveFile(HMMIO file, const char* fileName) {
    (void)fileName;
    return CheckWave(file, true, nullptr, nullptr);
}

HRESULT ReadWaveFormat(const char* fileName, BYTE format[16], uint32_t* dataSize) {
    // Both outputs are cleared before the arguments are checked, so a failed open leaves zeros
    // rather than old values.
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
    const int32_t channels = wavefmtex::Channels.Read(format);
    const int32_t rate = static_cast<int32_t>(wavefmtex::SamplesPerSec.Read(format));
    const int32_t blockAlign = wavefmtex::BlockAlign.Read(format);
    const int32_t bits = wavefmtex::BitsPerSample.Read(format);
    // This runs before info is touched: after an error the caller's structure is unchanged.
    if (bits <= 0 || bits > 32)
        return E_INVALIDARG;
    std::memset(info, 0, sizeof(*info));
    info->wfi_Type = IFI_TYPE_WAVE;
    info->wfi_BitsPerSample = bits;
    // Bits round up to a container of 1, 2 or 4 bytes: 12 bits give 2, and 24 bits give 4 although
    // packed 24-bit audio takes 3 in the file.
    info->wfi_BytesPerSample = bits <= 8 ? 1 : (bits <= 16 ? 2 : 4);
    info->wfi_Channels = channels;
    info->wfi_BlockAlign = blockAlign;
    info->wfi_DataSize = dataSize;
    info->wfi_SampleRate = rate;
    info->wfi_Flags =
        WFI_FLAG_WAVE | (channels == 1 ? WFI_FLAG_MONO : 0) | (channels == 2 ? WFI_FLAG_STEREO : 0);
    return S_OK;
}
