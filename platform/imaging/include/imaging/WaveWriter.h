// The one writer of WAVE files, beside their reader (WaveDecoder.h): the stored format of a file
// the program writes (16 bytes for PCM, 18 for float, 40 for the extensible format), the
// canonical header in front of the samples (the form, "fmt ", "fact" for float, the head of
// "data"), and over them a file writer that patches the sizes when it closes (or whenever asked).
// Sizes are 32 bits: what passes 4 GiB is refused, never wrapped.
#pragma once

#include "imaging/WaveRecordLayouts.h"
#include "win32/mmio.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The format of the samples a file holds.
struct TWaveSpec {
    static constexpr uint16_t kPcm = 1;
    static constexpr uint16_t kFloat = 3;
    uint16_t tag = kPcm; // PCM or float (the extensible format carries it as sub-format)
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t block = 0;       // bytes of one frame; 0: channels * bits / 8
    bool extensible = false;  // the 40-byte extensible format (tag 0xFFFE)
    uint32_t channelMask = 0; // of the extensible format
    // The stored format's size: 0 for the usual one (16 bytes for PCM, 18 for the other tags);
    // 16 or 18 where a file keeps that size whatever the tag (a chunk rewritten in place).
    uint16_t recordSize = 0;

    uint16_t BlockAlign() const { return block ? block : uint16_t(channels * ((bits + 7) / 8)); }
    // Float samples need a "fact" chunk with the number of frames.
    bool HasFact() const { return tag == kFloat && !extensible; }
};

// The largest stored format and header the writer makes.
inline constexpr uint32_t kWaveFormatMax = wavefmtextensible::kSize;
inline constexpr uint32_t kWaveHeaderMax =
    riffform::kSize + riffchunk::kSize + kWaveFormatMax + riffchunk::kSize + 4 + riffchunk::kSize;
// The most sample bytes a 32-bit header can hold.
inline constexpr uint64_t kWaveDataMax = 0xFFFFFFFFull - kWaveHeaderMax;

// The body of the "fmt " chunk into out (kWaveFormatMax bytes): its size, 16 for PCM, 18 for
// float (the extra size 0), 40 for the extensible format, or the spec's record size.
uint32_t WriteWaveFormatRecord(const TWaveSpec& spec, uint8_t* out);

// Where the header's sizes stand.
struct TWaveHeaderLayout {
    uint32_t size = 0;       // the header's bytes: the samples follow
    uint32_t factAt = 0;     // the frame count of "fact"; 0 without one
    uint32_t dataSizeAt = 0; // the size of "data"
};

// The canonical header for dataBytes of samples into out (kWaveHeaderMax bytes); the form's size
// counts the pad byte that follows odd data.
TWaveHeaderLayout MakeWaveHeader(const TWaveSpec& spec, uint64_t dataBytes, uint8_t* out);

// Over a multimedia file: creates the "WAVE" form and its "fmt " chunk and opens "data", whose
// size and the form's the caller's mmioAscend of data, then of riff, fill in. No "fact" chunk:
// float files with one come from MakeWaveHeader or CWaveFileWriter. fmt, when given, gets the
// "fmt " chunk (for a caller that rewrites the record in place).
MMRESULT MmioBeginWave(HMMIO file, const TWaveSpec& spec, MMCKINFO* riff, MMCKINFO* data,
                       MMCKINFO* fmt = nullptr);

// A wave file written from the front: a header with open sizes, the samples, the sizes at Close.
class CWaveFileWriter {
public:
    CWaveFileWriter() = default;
    ~CWaveFileWriter();
    CWaveFileWriter(const CWaveFileWriter&) = delete;
    CWaveFileWriter& operator=(const CWaveFileWriter&) = delete;

    // Creates (or replaces) the file; false when it does not open or the header is not written.
    bool Open(const std::string& path, const TWaveSpec& spec);
    bool IsOpen() const { return m_file != nullptr; }
    // False on a write error or past kWaveDataMax; a failed writer takes no more.
    bool Write(const void* data, size_t bytes);
    // The sizes of what was written so far, so that the file can be read while it grows.
    bool PatchSizes();
    // The pad byte behind odd data, the sizes, the file closed: false when anything failed since Open.
    bool Close();
    uint64_t DataBytes() const { return m_bytes; }

private:
    std::FILE* m_file = nullptr;
    TWaveSpec m_spec;
    uint64_t m_bytes = 0;
    bool m_failed = false;
};
