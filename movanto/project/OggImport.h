// Ogg Vorbis files read through the import layer's Ogg Vorbis decoder: the stream's format and
// length, and its audio decoded to 16-bit interleaved values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

struct TOggStreamInfo {
    int32_t channels;
    int32_t sampleRate;
    int64_t frames; // frames of the whole stream
};

// True when the file opens as an Ogg Vorbis stream.
bool IsOggVorbisFile(const char* path);
// 0 with the stream's information, else E_FAIL.
HRESULT GetOggStreamInfo(const char* path, TOggStreamInfo* info);

// Reads an Ogg Vorbis file front to back.
class COggVorbisReader {
public:
    COggVorbisReader();
    ~COggVorbisReader();
    COggVorbisReader(const COggVorbisReader&) = delete;
    COggVorbisReader& operator=(const COggVorbisReader&) = delete;

    // 0, or E_FAIL when the file is missing or no Ogg Vorbis stream (or holds more than two
    // channels, or changes format between its logical streams).
    HRESULT Open(const char* path);
    const TOggStreamInfo& Info() const { return m_Info; }
    // Up to frames frames of 16-bit interleaved values: the frames read, 0 at the end, -1 on a
    // damaged stream.
    int32_t Read(int16_t* buffer, int32_t frames);
    void Close();

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_Impl;
    TOggStreamInfo m_Info{};
};
