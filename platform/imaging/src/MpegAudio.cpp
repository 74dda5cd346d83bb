// The one reader of MPEG audio streams: frame headers, the first frame of a stream, the ID3v2 tag
// header in front of the audio and the encoder's header frame.
#include "imaging/MpegAudio.h"

#include <algorithm>
#include <cstring>

namespace {

// Kilobits per second by [MPEG-1?][layer 1..3][index].
const int kBitrates[2][3][16] = {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
                                 {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
                                  {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}};

} // namespace

bool GetMpegHeaderInfo(const unsigned char header[4], TMpegHeaderInfo* info) {
    if (!header || header[0] != 0xFF || header[1] < 0xE0)
        return false;
    const int layerBits = (header[1] >> 1) & 3;
    const int versionBits = (header[1] >> 3) & 3;
    if (layerBits == 0 || versionBits == 1) // reserved layer and version
        return false;
    const int layer = 4 - layerBits; // 1, 2 or 3
    const bool mpeg1 = (header[1] & 0x08) != 0;
    const int bitrateIndex = header[2] >> 4;
    const int rateIndex = (header[2] >> 2) & 3;
    const int padding = (header[2] >> 1) & 1;
    if (rateIndex == 3)
        return false;
    const int bitrate = kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex] * 1000;
    if (bitrate == 0)
        return false; // free format or reserved
    // MPEG-2.5 (version bits 00) has its own, halved sample rates: with MPEG-2's, the frame
    // length would be wrong and the next header never found.
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    const int sampleRate = kRates[mpeg1 ? 0 : (versionBits == 0 ? 2 : 1)][rateIndex];
    TMpegHeaderInfo i{};
    i.mpeg1 = mpeg1;
    i.layer = layer;
    i.bitrateKbps = bitrate / 1000;
    i.sampleRate = sampleRate;
    i.channels = (header[3] >> 6) == 3 ? 1 : 2;
    if (layer == 1) {
        i.frameLength = (12 * bitrate / sampleRate + padding) * 4;
        i.samplesPerFrame = 384;
    } else if (layer == 3 && !mpeg1) {
        i.frameLength = 72 * bitrate / sampleRate + padding;
        i.samplesPerFrame = 576;
    } else {
        i.frameLength = 144 * bitrate / sampleRate + padding;
        i.samplesPerFrame = 1152;
    }
    if (info)
        *info = i;
    return true;
}

int GetMpegBitrateKbps(bool mpeg1, int layer, int bitrateIndex) {
    if (layer < 1 || layer > 3 || bitrateIndex < 0 || bitrateIndex > 15)
        return 0;
    return kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex];
}

int MpegFrameLength(const unsigned char header[4]) {
    TMpegHeaderInfo info;
    return GetMpegHeaderInfo(header, &info) ? info.frameLength : 0;
}

bool SameMpegStream(const unsigned char first[4], const unsigned char second[4]) {
    return MpegFrameLength(second) > 0 && (first[1] & 0xFE) == (second[1] & 0xFE) &&
           (first[2] & 0x0C) == (second[2] & 0x0C);
}

int64_t FindMpegFrame(const uint8_t* bytes, size_t size, size_t from) {
    if (!bytes)
        return -1;
    for (size_t p = from; p + 4 <= size; ++p) {
        const int length = MpegFrameLength(bytes + p);
        if (length <= 0)
            continue;
        const size_t next = p + size_t(length);
        if (next + 4 > size || SameMpegStream(bytes + p, bytes + next))
            return int64_t(p);
    }
    return -1;
}

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The Xing form's flags: which of the fields behind them are there.
constexpr uint32_t kXingFrames = 1, kXingBytes = 2, kXingToc = 4, kXingQuality = 8;
constexpr size_t kXingTocSize = 100;
// LAME's extension behind the Xing fields: 9 bytes of version text, then twelve bytes up to the
// two 12-bit counts of delay and padding.
constexpr size_t kLameGapOffset = 21, kLameSize = 24;
// "VBRI" stands 32 bytes behind the frame header: id, version, delay, quality, bytes, frames.
constexpr size_t kVbriOffset = 4 + 32, kVbriBytes = 10, kVbriFrames = 14, kVbriSize = 18;

} // namespace

bool ReadId3v2Header(const uint8_t* bytes, size_t size, TId3v2Header* header) {
    if (!bytes || size < TId3v2Header::kSize || std::memcmp(bytes, "ID3", 3) != 0)
        return false;
    TId3v2Header h;
    h.version = bytes[3];
    h.revision = bytes[4];
    h.flags = bytes[5];
    h.size = int32_t(bytes[6] & 0x7F) << 21 | int32_t(bytes[7] & 0x7F) << 14 | int32_t(bytes[8] & 0x7F) << 7 |
             int32_t(bytes[9] & 0x7F);
    const bool footer = h.version >= 4 && (h.flags & 0x10) != 0;
    h.total = int64_t(TId3v2Header::kSize) + h.size + (footer ? int64_t(TId3v2Header::kSize) : 0);
    if (header)
        *header = h;
    return true;
}

bool ReadMpegEncoderHeader(const uint8_t* frame, size_t size, TMpegEncoderHeader* header) {
    TMpegHeaderInfo info;
    if (!frame || size < 4 || !GetMpegHeaderInfo(frame, &info))
        return false;
    const size_t frameSize = std::min(size, size_t(info.frameLength));
    TMpegEncoderHeader h;
    const bool mono = (frame[3] & 0xC0) == 0xC0;
    // The Xing form stands behind the side information of a layer III frame.
    const size_t xing = 4 + (info.mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (info.layer == 3 && xing + 8 <= frameSize &&
        (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
        h.kind = frame[xing] == 'X' ? TMpegEncoderHeader::Kind::Xing : TMpegEncoderHeader::Kind::Info;
        const uint32_t flags = Be32(frame + xing + 4);
        size_t p = xing + 8;
        if ((flags & kXingFrames) && p + 4 <= frameSize)
            h.frames = Be32(frame + p);
        p += flags & kXingFrames ? 4 : 0;
        if ((flags & kXingBytes) && p + 4 <= frameSize)
            h.bytes = Be32(frame + p);
        p += (flags & kXingBytes ? 4 : 0) + (flags & kXingToc ? kXingTocSize : 0) +
             (flags & kXingQuality ? 4 : 0);
        if (p + kLameSize <= frameSize && frame[p] != 0) {
            const uint8_t* g = frame + p + kLameGapOffset;
            h.hasGap = true;
            h.delay = int32_t(g[0]) << 4 | g[1] >> 4;
            h.padding = int32_t(g[1] & 0x0F) << 8 | g[2];
        }
    } else if (kVbriOffset + kVbriSize <= frameSize && std::memcmp(frame + kVbriOffset, "VBRI", 4) == 0) {
        h.kind = TMpegEncoderHeader::Kind::Vbri;
        h.bytes = Be32(frame + kVbriOffset + kVbriBytes);
        h.frames = Be32(frame + kVbriOffset + kVbriFrames);
    } else {
        return false;
    }
    if (header)
        *header = h;
    return true;
}
