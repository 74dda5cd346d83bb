// The WAVE writer of a grabbed audio-CD track: 16-bit stereo frames at 44100 Hz collected in a
// 64 KiB buffer, written through mmio as "RIFF"/"WAVE" with an 18-byte "fmt " and a "data"
// chunk, and beside it the ".H0" overview (one record of two 16-bit peaks per 128 frames).
// Every write is checked: the first failure stops the copy (WriteSamples answers false) and
// the partial files are removed.
#pragma once

#include "Formate/audioimport/CDGrab.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// The file operations the writer uses; tests give failing ones.
struct TFormatSaveIo {
    HMMIO (*open)(const char* path); // create, read-write
    LONG (*write)(HMMIO file, const char* data, LONG count);
    LONG (*seek)(HMMIO file, LONG offset, int origin);
    MMRESULT (*createChunk)(HMMIO file, LPMMCKINFO chunk, UINT flags);
    MMRESULT (*ascend)(HMMIO file, LPMMCKINFO chunk, UINT flags);
    MMRESULT (*close)(HMMIO file, UINT flags);
};
// The operations over the program's files (CoreFileOpen and mmio).
const TFormatSaveIo& FormatSaveFileIo();

// The peak record of one group of up to 128 frames (left, right): per channel the larger of
// the largest value and the negated smallest, 32767 when the smallest is -32768.
void FormatSaveGroupPeaks(const int16_t* frames, int32_t count, int16_t out[2]);

class CFormatSave : public CCdTrackWriter {
public:
    static constexpr int32_t kBufferBytes = 65536;
    static constexpr int32_t kGroupFrames = 128;
    static constexpr int32_t kError = 512;

    // sink: receives the frames instead of the WAVE file (with their write position).
    class Sink {
    public:
        virtual ~Sink() = default;
        // Bytes taken (a short count stops the copy).
        virtual int32_t Take(const void* data, int32_t bytes, int64_t framePosition) = 0;
    };

    CFormatSave(Sink* sink, const char* path, bool makeOverview,
                const TFormatSaveIo& io = FormatSaveFileIo());
    ~CFormatSave() override;
    CFormatSave(const CFormatSave&) = delete;
    CFormatSave& operator=(const CFormatSave&) = delete;

    // bytes = frames x 4; false once any write failed.
    bool WriteSamples(const void* data, uint32_t bytes) override;
    bool IsReady() const override { return m_error == 0; }
    int64_t FramesDelivered() const override { return m_bytesWritten / 4 + m_bufferedFrames; }
    bool Finish() override;
    void Discard() override;

    int32_t Error() const { return m_error; }
    int64_t BytesWritten() const { return m_bytesWritten; }
    int32_t BufferedFrames() const { return m_bufferedFrames; }

private:
    bool Flush();
    void CloseFiles(bool complete);
    void RemoveFiles();

    const TFormatSaveIo& m_io;
    int32_t m_error = 0;
    bool m_failed = false;
    bool m_finished = false;
    HMMIO m_wave = nullptr;
    HMMIO m_overview = nullptr;
    MMCKINFO m_riff{};
    MMCKINFO m_data{};
    Sink* m_sink = nullptr;
    int64_t m_framesWritten = 0;
    bool m_makeOverview = false;
    uint8_t* m_buffer = nullptr;
    int32_t m_capacity = kBufferBytes;
    int32_t m_bufferedFrames = 0;
    int64_t m_bytesWritten = 0;
    std::string m_path;
    std::string m_overviewPath;
};

// The factory the track import takes its writers from (overview on, no sink).
std::unique_ptr<CCdTrackWriter> CreateFormatSave(const char* path);
