// MPEG audio streams (MP3 and the other layers): what a frame header says, where the first frame
// of a stream is, the ID3v2 tag in front of the audio and the encoder's header frame ("Xing",
// "Info", "VBRI") that opens it. Every reader of MPEG audio files goes through these.
#pragma once

#include <cstddef>
#include <cstdint>

// What an MPEG audio frame header says; false when it is no frame header (free format, reserved
// rates and versions included).
struct TMpegHeaderInfo {
    bool mpeg1;
    int layer; // 1 to 3
    int bitrateKbps;
    int sampleRate;  // Hz
    int channels;    // 1 for single channel, else 2
    int frameLength; // bytes with padding
    int samplesPerFrame;
};
bool GetMpegHeaderInfo(const unsigned char header[4], TMpegHeaderInfo* info);
// The length of the MPEG audio frame the header begins, 0 when it is no frame header.
int MpegFrameLength(const unsigned char header[4]);
// The bit-rate table of ISO/IEC 11172-3 and 13818-3 (kbit/s; 0 for free format and index 15).
int GetMpegBitrateKbps(bool mpeg1, int layer, int bitrateIndex);
// Two frame headers of one stream: the second is a header of the same version, layer and
// sampling rate.
bool SameMpegStream(const unsigned char first[4], const unsigned char second[4]);

// The first frame at or after from in bytes: a header followed by a header of the same stream, or
// one whose frame runs to or past the end of the bytes. -1 when there is none.
int64_t FindMpegFrame(const uint8_t* bytes, size_t size, size_t from);

// The 10-byte header of an ID3v2 tag: "ID3", version, revision, flags and the synchsafe size of
// the tag's body. The whole tag is the header, the body and, in version 2.4 with flag 0x10, a
// 10-byte footer.
struct TId3v2Header {
    static constexpr size_t kSize = 10;
    uint8_t version = 0;
    uint8_t revision = 0;
    uint8_t flags = 0;
    int32_t size = 0;  // the body's
    int64_t total = 0; // header, body and footer
};
// False when the bytes (fewer than 10 included) do not begin with an ID3v2 tag header.
bool ReadId3v2Header(const uint8_t* bytes, size_t size, TId3v2Header* header);

// The header an encoder writes into the first frame of a stream in place of audio: "Xing" (a
// stream of varying bit rate) or "Info" (a constant one) behind the frame's side information, or
// "VBRI" 32 bytes behind the frame header. With it, from the Xing form, LAME's extension: the
// samples of delay and padding the encoder put around the sound.
struct TMpegEncoderHeader {
    enum class Kind { None, Xing, Info, Vbri };
    Kind kind = Kind::None;
    int64_t frames = -1; // the stream's frames as the header counts them (-1: not given)
    int64_t bytes = -1;  // the stream's bytes as the header counts them (-1: not given)
    bool hasGap = false; // the extension is there (its version text is not empty)
    int32_t delay = 0;
    int32_t padding = 0;
};
// The encoder's header of the frame that begins at frame (size bytes of it at hand); false when
// the frame holds none (or is no frame).
bool ReadMpegEncoderHeader(const uint8_t* frame, size_t size, TMpegEncoderHeader* header);
