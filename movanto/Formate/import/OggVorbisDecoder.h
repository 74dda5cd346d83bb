// The one Ogg Vorbis decoder of the program: a file or a memory block opened through
// libvorbisfile, each logical stream's format and length, the first stream's comments, seeking
// to a sample frame and 16-bit little-endian interleaved samples. The import to wave files, the
// Ogg audio reader and the wave projects' Ogg loading all decode through it; vorbisfile's types
// stay inside OggVorbisDecoder.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The format of one logical stream (a link of a chained file), or of the whole file.
struct TOggVorbisFormat {
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t frames = 0;  // sample frames, -1 when vorbisfile cannot tell (an unseekable source)
    int64_t bitRate = 0; // bits per second, 0 when unknown
};

class COggVorbisDecoder {
public:
    // The link number that stands for the whole file.
    static constexpr int kWholeFile = -1;
    // vorbisfile's codes for a source that cannot be read and for a bad argument.
    static constexpr int kNotOpened = -128;
    static constexpr int kInvalidArgument = -131;

    COggVorbisDecoder();
    ~COggVorbisDecoder();
    COggVorbisDecoder(const COggVorbisDecoder&) = delete;
    COggVorbisDecoder& operator=(const COggVorbisDecoder&) = delete;

    // 0, or vorbisfile's error code (negative; kNotOpened when the file does not open). The block of
    // OpenMemory must outlive the decoder's use of it.
    int Open(const char* path);
    int OpenMemory(const void* data, size_t size);
    void Close();
    bool IsOpen() const;

    // The logical streams of the file (1 for a plain file, 0 when closed).
    int Links() const;
    // The format of one link or of kWholeFile; false when closed or no such link. A whole file
    // whose links differ in format gives the first link's channels and rate and reports it
    // through SameFormatThroughout.
    bool Format(int link, TOggVorbisFormat* format) const;
    bool SameFormatThroughout() const;

    // The comments of the first link ("KEY=value" texts, each with its length); 0 when none.
    int CommentCount() const;
    const char* const* Comments() const;
    const int* CommentLengths() const;

    // Puts the next read at sample frame frame of the whole file: 0, or vorbisfile's error.
    int Seek(int64_t frame);

    // Decodes up to bytes bytes of 16-bit little-endian interleaved samples (whole frames when
    // bytes is a multiple of the frame size). With firstLinkOnly set, reading ends where the
    // first link ends (the next link's samples are not handed out). A hole in the pages is
    // passed over. The bytes read, 0 at the end; a damaged stream ends the read and leaves its
    // error in LastError, which is 0 after a read that ended well.
    int64_t Read(void* out, int64_t bytes, bool firstLinkOnly);
    int LastError() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_Impl;
};
