// The one reader of RIFF forms and of WAVE files in them: the chunk walk of a RIFF or RF64 form
// (odd chunks followed by their pad byte, the 64-bit sizes of "ds64", sizes a writer that could
// not go back left open), and over it the WAVE decoder: the stored format (also the extensible
// one), where the sample data lie, how much of them the file holds and why the rest is missing,
// and whole frames of stored samples. It reads from a file, a memory block or a caller's source;
// every record is read through the named layouts of WaveRecordLayouts.h.
#pragma once

#include "win32/mmio.h"
#include "win32/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The four-character code of a chunk id, as it stands in the file.
constexpr uint32_t RiffFourCC(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// Where a form's bytes come from.
class CRiffSource {
public:
    virtual ~CRiffSource() = default;
    // The bytes there are; -1 when the size cannot be told.
    virtual int64_t Size() = 0;
    // Up to count bytes from offset: the number read (short at the end), -1 on an error.
    virtual int64_t ReadAt(int64_t offset, void* out, size_t count) = 0;
};

// A file opened for reading (null when it does not open), and a memory block the source does not
// own (it must outlive the source).
std::unique_ptr<CRiffSource> OpenRiffFile(const char* path);
std::unique_ptr<CRiffSource> RiffMemory(const void* data, size_t size);
// A multimedia file or a file handle the caller keeps open (and closes); reads move its position.
std::unique_ptr<CRiffSource> RiffMmio(HMMIO file);
std::unique_ptr<CRiffSource> RiffFileHandle(HANDLE file);

// Why a walk ended.
enum class RiffStop {
    End,           // at the end of the form (or of the file inside an open form)
    ChunkPastForm, // the last chunk runs past the end its form declares
    ChunkCut,      // the file ends inside the last chunk
    MissingDs64,   // an RF64 "data" chunk without a valid "ds64" chunk before it
    TooManyChunks, // more than kMaxChunks chunks
    ReadError,
};

struct TRiffChunk {
    uint32_t id = 0;
    uint32_t storedSize = 0; // the 32-bit size as written
    int64_t head = 0;        // where the chunk's head is
    int64_t offset = 0;      // where its data are
    int64_t size = 0;        // its size: from "ds64" for RF64 data, to the file's end for a stream
    int64_t held = 0;        // the bytes of it the file holds
    bool pastForm = false;   // it runs past the end its form declares
    bool cut = false;        // the file ends inside it
    bool stream = false;     // its size was left open, the data run to the end of the file
};

struct TRiffForm {
    static constexpr size_t kMaxChunks = 10000;
    uint32_t id = 0;                // "RIFF" or "RF64"
    uint32_t type = 0;              // "WAVE", "CDDA" ...
    int64_t fileSize = 0;           // of the source
    int64_t end = 0;                // where the form ends by its size (the file's end for an open size)
    bool open = false;              // its size was left open (0 or 0xFFFFFFFF, or 0 in "ds64")
    bool ds64 = false;              // an RF64 form with a valid "ds64" chunk
    std::vector<TRiffChunk> chunks; // in the file's order, up to where the walk ended
    RiffStop stop = RiffStop::End;

    // The first chunk of the id at or after index from; null when none.
    const TRiffChunk* Find(uint32_t id, size_t from = 0) const;
};

// Walks the chunks of a RIFF (or, with rf64, RF64) form of the type: false when the source holds
// no such form. Chunk heads are read, never their data (but for "ds64").
bool WalkRiffForm(CRiffSource& source, uint32_t type, bool rf64, TRiffForm* form);

// What can keep a wave file from being read.
enum class WaveError {
    None,
    CannotOpen,     // the file does not open or cannot be read
    NotWave,        // no RIFF or RF64 "WAVE" form
    NoFormat,       // no "fmt " chunk (none before the walk ended)
    FormatTooShort, // a "fmt " chunk under 16 bytes
    FormatCut,      // the "fmt " chunk runs past its form or the file
    NoData,         // no "data" chunk
    MissingDs64,    // RF64 data whose size no valid "ds64" gives
    TooManyChunks,
};

// The stored format of a wave file.
struct TWaveFormat {
    uint16_t tag = 0;        // as stored (0xFFFE for the extensible format)
    uint16_t sampleTag = 0;  // the samples' tag: the sub-format's under the extensible tag (0 when it
                             // is none of the plain tags), else the tag
    bool extensible = false; // the 40-byte extensible format with a sub-format of a plain tag
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;      // cbSize, 0 for a 16-byte chunk
    uint16_t validBits = 0;      // of the extensible format
    uint32_t channelMask = 0;    // of the extensible format
    int64_t chunkSize = 0;       // the chunk's size
    std::vector<uint8_t> stored; // the chunk's bytes (up to kMaxStored of them)
    static constexpr size_t kMaxStored = 65536;
};

class CWaveDecoder {
public:
    CWaveDecoder();
    ~CWaveDecoder();
    CWaveDecoder(const CWaveDecoder&) = delete;
    CWaveDecoder& operator=(const CWaveDecoder&) = delete;

    // True when the source holds a wave file: a "WAVE" form (RIFF, or RF64 unless rf64 is false)
    // with a whole "fmt " chunk of at least 16 bytes and a "data" chunk. Data that the file holds
    // only in part open as far as they go (DataCut, Reason). False with LastError and Reason
    // otherwise. The block of OpenMemory must outlive the decoder's use of it.
    bool Open(const char* path, bool rf64 = true);
    bool OpenMemory(const void* data, size_t size, bool rf64 = true);
    bool Open(std::unique_ptr<CRiffSource> source, bool rf64 = true);
    void Close();

    WaveError LastError() const;
    // What went wrong, or what is missing of an opened file's data; empty when nothing.
    const std::string& Reason() const;

    const TRiffForm& Form() const;
    const TWaveFormat& Format() const;
    // The "fmt " chunk came after the "data" chunk.
    bool DataBeforeFormat() const;

    // Where the sample data begin, the size their chunk gives and the bytes of them the file holds.
    int64_t DataOffset() const;
    int64_t DataSize() const;
    int64_t DataHeld() const;
    bool DataCut() const;    // the file ends before the data do
    bool DataStream() const; // their size was left open: they run to the end of the file
    const TRiffChunk* DataChunk() const;

    // The whole frames the file holds (block alignment), 0 without an alignment.
    int64_t Frames() const;
    // Stored bytes of up to count frames from frame first into out: the frames read, short at the
    // end of what the file holds, -1 on a read error (LastError CannotOpen).
    int64_t ReadFrames(int64_t first, int64_t count, void* out);
    // Any bytes of the source (for chunks the caller reads itself): as CRiffSource::ReadAt.
    int64_t ReadAt(int64_t offset, void* out, size_t count);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_Impl;
};
