// The encoding core of the export modules: RGB24 frames and 16-bit PCM sound encoded through
// libavcodec (pictures converted by libswscale, sound by libswresample) and written by a
// libavformat muxer into a file. No FFmpeg type shows in this header.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// A receiver of the muxed bytes in place of the file (the bytes in stream order; nothing is
// written twice or sought back). Write answers false to stop the session with a failure.
class AvOutputWriter {
public:
    virtual bool Write(const uint8_t* data, int size) = 0;

protected:
    ~AvOutputWriter() = default;
};

struct AvEncodeSettings {
    const char* muxer = "dvd"; // libavformat's short name
    const char* videoCodec = "mpeg2video"; // null: no pictures
    const char* pixelFormat = "yuv420p";    // libavutil's name of the encoder's picture format
    // Private options of the video encoder, "key=value:key=value" (libx264: "preset=medium");
    // null: none.
    const char* videoOptions = nullptr;
    const char* audioCodec = "mp2"; // or "ac3"; null: no sound
    int32_t width = 720, height = 576;
    // The size of the pictures handed in, scaled to the encoded size; 0: the encoded size.
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t rateNumerator = 25, rateDenominator = 1;
    int32_t aspectNumerator = 4, aspectDenominator = 3; // display aspect
    int64_t videoBitrate = 8000000;
    int64_t maxVideoBitrate = 9000000;
    // The lowest rate the encoder keeps to, padding easy pictures; equal to the rate for a constant
    // bitrate stream (the video CD's). 0: none.
    int64_t minVideoBitrate = 0;
    int64_t vbvBufferBits = 1835008; // 0: no buffer constraint
    int32_t gopSize = 15;
    int32_t encoderThreads = 0; // 0: as many as the encoder likes
    int32_t bFrames = 2;
    bool closedGops = true;
    int32_t sampleRate = 48000, channels = 2;
    int64_t audioBitrate = 224000;
    int64_t muxRate = 10080000; // 0: the muxer's own
    // Private options of the muxer, "key=value:key=value" ("mpegts_m2ts_mode=1"); null: none.
    const char* muxerOptions = nullptr;
    // Null: the file of the path. Otherwise the writer gets the bytes (the path names the format).
    AvOutputWriter* writer = nullptr;
    // Encoding and muxing run on a thread of the session while the caller makes the next frame;
    // pictures and sound are copied on the caller's thread before the calls return, and the
    // pictures converted on the session's.
    // The writer is then called on the session's thread. The stream is the same either way; a
    // failure shows at a later call or at Close.
    bool background = false;
    // The sound is the stored sound of this file: CopyFrames takes its packets over beside the
    // pictures, and no sound is encoded (audioCodec and WriteAudio are not used). Null: encoded.
    const char* storedSoundOf = nullptr;
};

class AvEncodeSession {
public:
    AvEncodeSession();
    ~AvEncodeSession();
    AvEncodeSession(const AvEncodeSession&) = delete;
    AvEncodeSession& operator=(const AvEncodeSession&) = delete;

    // Opens the file and the encoders; E_INVALIDARG for settings the codecs refuse.
    HRESULT Open(const std::string& path, const AvEncodeSettings& settings);
    // One bottom-up or top-down 24-bit frame of the session's size (header followed by pixels).
    // startsGroup: the picture is coded as an I picture that opens a group of pictures (a chapter
    // of a disc starts there).
    HRESULT WriteVideo(const BITMAPINFOHEADER* frame, bool startsGroup = false);
    // Interleaved 16-bit sample frames of the session's channel count.
    HRESULT WriteAudio(const int16_t* samples, uint32_t frames);
    // Whether the MPEG video of the file can be taken over into this session's stream: the
    // session's codec, size, frame rate and picture format. S_OK or S_FALSE.
    HRESULT CheckCopySource(const std::string& source);
    // The source's pictures first..last (display order, 0 the first) as the session's next
    // frames: its whole closed GOPs inside the range are copied as they are stored, the pictures
    // of the GOPs cut by the range are decoded and encoded again. S_FALSE (nothing written) when
    // the source cannot be copied; E_INVALIDARG for a range outside the source.
    // With stored sound, the source's sound of the same time goes with them as it is stored: its
    // packets from the first picture's time to the end of the last one (from the start of the
    // file for a range from picture 0, to its end for a range to the last picture); a source whose
    // sound is not of the stream's kind is S_FALSE.
    // With toSourceEnd, a range running past the source's last picture ends with it.
    HRESULT CopyFrames(const std::string& source, int64_t first, int64_t last, bool toSourceEnd = false);
    // Frames taken over as stored by CopyFrames.
    int64_t CopiedFrames() const;
    // Drains the encoders and ends the file; the first failure of the session.
    HRESULT Close();
    bool IsOpen() const;
    int64_t VideoFrames() const;

private:
    struct State;
    std::unique_ptr<State> m;
};
