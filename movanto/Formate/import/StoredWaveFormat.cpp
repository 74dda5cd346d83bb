// The stored 18-byte wave format to and from the platform's WAVEFORMATEX.
#include "Formate/import/AudioReader.h"

#include <algorithm>
#include <cstring>

// Each value is stored through its field accessor, so raw needs room for wavefmtex::kSize bytes.
void WriteStoredWaveFormat(const WAVEFORMATEX& format, uint8_t* raw) {
    wavefmtex::FormatTag.Write(raw, format.wFormatTag);
    wavefmtex::Channels.Write(raw, format.nChannels);
    wavefmtex::SamplesPerSec.Write(raw, format.nSamplesPerSec);
    wavefmtex::AvgBytesPerSec.Write(raw, format.nAvgBytesPerSec);
    wavefmtex::BlockAlign.Write(raw, format.nBlockAlign);
    wavefmtex::BitsPerSample.Write(raw, format.wBitsPerSample);
    wavefmtex::ExtraSize.Write(raw, format.cbSize);
}

// A short record changes just the fields it covers. With count 16 the record ends before cbSize,
// so cbSize keeps the value *format already held; bytes past wavefmtex::kSize are ignored.
void ReadStoredWaveFormat(const uint8_t* raw, size_t count, WAVEFORMATEX* format) {
    // The held values as stored bytes, the record's bytes over them, then back.
    uint8_t bytes[wavefmtex::kSize];
    // *format is read here before it is filled, so the caller must have set it first, to zeros if
    // nothing better is known.
    WriteStoredWaveFormat(*format, bytes);
    std::memcpy(bytes, raw, std::min<size_t>(count, wavefmtex::kSize));
    format->wFormatTag = wavefmtex::FormatTag.Read(bytes);
    format->nChannels = wavefmtex::Channels.Read(bytes);
    format->nSamplesPerSec = wavefmtex::SamplesPerSec.Read(bytes);
    format->nAvgBytesPerSec = wavefmtex::AvgBytesPerSec.Read(bytes);
    format->nBlockAlign = wavefmtex::BlockAlign.Read(bytes);
    format->wBitsPerSample = wavefmtex::BitsPerSample.Read(bytes);
    format->cbSize = wavefmtex::ExtraSize.Read(bytes);
}
