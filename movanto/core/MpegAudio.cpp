// MPEG audio frame headers: frame lengths and the first audio frame of a file.
#include "core/ID3v2.h"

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
    if (layerBits == 0)
        return false;
    const int layer = 4 - layerBits; // 1, 2 or 3
    const int versionBits = (header[1] >> 3) & 3;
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

int GetMpegFrameLength(const unsigned char header[4]) {
    TMpegHeaderInfo info;
    return GetMpegHeaderInfo(header, &info) ? info.frameLength : 0;
}

int GetMpegBitrateKbps(bool mpeg1, int layer, int bitrateIndex) {
    if (layer < 1 || layer > 3 || bitrateIndex < 0 || bitrateIndex > 15)
        return 0;
    return kBitrates[mpeg1 ? 1 : 0][layer - 1][bitrateIndex];
}

int64_t FindAudioStart(FILE* stream, int64_t from, int64_t fileSize) {
    if (!stream || from < 0 || fseeko(stream, from, SEEK_SET) != 0)
        return -1;
    unsigned char window[4];
    if (fread(window, 1, 4, stream) != 4)
        return -1;
    for (int64_t p = from; p < fileSize; ++p) {
        const int length = GetMpegFrameLength(window);
        if (length > 0) {
            unsigned char next[4];
            if (fseeko(stream, p + length, SEEK_SET) == 0 && fread(next, 1, 4, stream) == 4 &&
                GetMpegFrameLength(next) > 0)
                return p;
            if (fseeko(stream, p + 4, SEEK_SET) != 0)
                return -1;
        }
        const int c = fgetc(stream);
        if (c == EOF)
            return -1;
        window[0] = window[1];
        window[1] = window[2];
        window[2] = window[3];
        window[3] = static_cast<unsigned char>(c);
    }
    return -1;
}
