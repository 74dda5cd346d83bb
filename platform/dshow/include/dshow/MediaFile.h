// The media core: one object per open media file, over FFmpeg's demultiplexers, decoders and
// converters, whose types stay inside. It tells each stream's type and codec tags, rate, start,
// length in frames and key frames; it decodes a video frame at a frame number (from the nearest
// preceding key frame forward, or straight on when reading sequentially) into bottom-up BGR24, or
// top-down YUY2 or YV12, at a given pitch; it reads audio as interleaved 16-bit PCM. The stream
// headers of AVI files are read as the file stores them (a scale of 0 stays 0).
#pragma once

#include "windows.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dshow {

enum class MediaPixelFormat { Bgr24, Yuy2, Yv12 };

struct MediaStreamInfo {
    uint32_t type = 0;    // 'vids', 'auds', 'txts', … as FOURCC
    uint32_t handler = 0; // the codec handler tag of the stream header (0 when none)
    uint32_t flags = 0;
    uint16_t priority = 0;
    uint16_t language = 0;
    uint32_t initialFrames = 0;
    uint32_t scale = 0; // rate / scale samples per second
    uint32_t rate = 0;
    uint32_t start = 0;  // first sample
    uint32_t length = 0; // samples (frames for video)
    uint32_t suggestedBufferSize = 0;
    uint32_t quality = 0;
    uint32_t sampleSize = 0;
    RECT frame = {};     // video: the frame rectangle (0, 0, width, height)
    uint32_t compression = 0; // video: the format's compression tag
    int32_t width = 0;
    int32_t height = 0;
    int32_t sampleRate = 0; // audio
    int32_t channels = 0;
};

// Number of bytes of one picture in the format at the pitch (the pitch of the first plane).
int64_t MediaPictureBytes(MediaPixelFormat format, int32_t width, int32_t height, int32_t pitch);
// The smallest pitch of a row in the format: 24-bit rows padded to four bytes.
int32_t MediaMinimumPitch(MediaPixelFormat format, int32_t width);

// Threads of the video decoders of the media files (for pictures larger than PAL's; smaller ones
// decode on one) and of the graph's decoder filter (frame and slice threads): 4, and 1 in a
// ThreadSanitizer build, whose reports of the decoder's memory are then ours (FFmpeg's frame
// threads hand pictures over with atomics it cannot see in an uninstrumented library).
int MediaDecoderThreads();

class MediaFile {
public:
    // Null, with error (when given) set to AVIERR_FILEOPEN, AVIERR_BADFORMAT or
    // AVIERR_MEMORY, for a file that cannot be opened or read as media.
    static std::unique_ptr<MediaFile> Open(const char* path, HRESULT* error = nullptr);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // The demultiplexer's name ("avi", "mpeg", "mpegts", "mpegvideo", ...).
    std::string ContainerName() const;
    int StreamCount() const;
    const MediaStreamInfo& Stream(int index) const;

    // Frame numbers count from the stream's first frame (0); the stream header's start is not
    // added. Each answers -1 for a stream without such a frame.
    int64_t FrameCount(int stream) const;
    bool IsKeyFrame(int stream, int64_t frame) const;
    int64_t PrecedingKeyFrame(int stream, int64_t frame) const; // the frame itself when key
    int64_t NextKeyFrame(int stream, int64_t frame) const;      // the first key frame after
    // The frame's time stamp in microseconds on the file's clock (-1 without such a frame).
    int64_t FrameTimeUs(int stream, int64_t frame) const;
    // Where the stream starts on the file's clock in microseconds: a video stream's first frame,
    // a sound stream's first sample (sample 0 of ReadAudio); 0 when the file does not tell.
    int64_t StreamStartUs(int stream) const;

    // Decodes the frame into dst (MediaPictureBytes bytes at pitch) at width x height (0 for the
    // stream's own size). S_OK; E_INVALIDARG for a bad stream, frame or pitch; E_FAIL when the
    // frame cannot be decoded. The second of two frames asked for in a row has the next one
    // decoded ahead on a thread of the file (until sound is read from it); the picture handed out
    // last is kept for a second request.
    HRESULT GetVideoFrame(int stream, int64_t frame, MediaPixelFormat format, uint8_t* dst,
                          int32_t pitch, int32_t width = 0, int32_t height = 0);
    // The frame at the stream's own size in bottom-up BGR24 at the smallest pitch, as
    // GetVideoFrame writes it, but lent instead of copied: the picture in the file's own memory,
    // valid until the stream's next GetVideoFrame or LendVideoFrame, with room bytes (at most 64)
    // before it that are the caller's (for a header). Null with *error (when given) S_FALSE for a
    // stream whose pictures cannot be lent (their width is no multiple of 16: the caller copies
    // them with GetVideoFrame), or as GetVideoFrame answers. Reading on is read ahead as there.
    uint8_t* LendVideoFrame(int stream, int64_t frame, size_t room, HRESULT* error = nullptr);
    // The size of the stream's picture handed out last (0 x 0 before the first): the part of the
    // caller's buffer that GetVideoFrame wrote.
    void HandedOutSize(int stream, int32_t* width, int32_t* height) const;
    // How often the stream's decoder was started anew from a key frame (-1 for a stream without
    // video): reading frame after frame starts it once.
    int64_t DecoderStarts(int stream) const;

    // Reads up to count sample frames from sample frame first (at the stream's own rate and
    // channels) as interleaved signed 16-bit PCM; *read receives how many were read (0 at the
    // end). S_OK, or E_INVALIDARG / E_FAIL.
    HRESULT ReadAudio(int stream, int64_t first, int16_t* dst, int64_t count, int64_t* read);

    struct Impl;

private:
    explicit MediaFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace dshow
