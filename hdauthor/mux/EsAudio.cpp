// Audio inputs: LPCM from WAVE data, AC-3 and MPEG-1 Layer II frames, and the LPCM byte order.
#include "mux/EsInputs.h"

#include "mux/MuxErrors.h"
#include "support/HdBytes.h"

#include <cstring>

namespace hdauthor {
namespace {

// Looks only at the first four bytes, so whatever follows them in the piece is ignored.
// muxEmuCodeckitPCM hands out this marker once its samples are used up.
bool IsEndMarker(const uint8_t* data, uint32_t length) {
    return length >= 4 && std::memcmp(data, "END ", 4) == 0;
}

} // namespace

// Tells three kinds of piece apart by their first bytes: the end marker finishes the queue, a RIFF
// header configures the stream, and anything else is left alone as sample data. Two separate
// statuses let the caller tell the first two from samples. A null piece changes nothing.
HdResult ParseLpcmWave(HdMuxStream* s, const uint8_t* data, uint32_t length, bool transport) {
    if (!data)
        return HD_OK;
    if (IsEndMarker(data, length)) {
        s->queue.Finish();
        return kMuxStatusPcmDone;
    }
    if (length < 4 || std::memcmp(data, "RIFF", 4) != 0)
        return HD_OK; // sample data
    // The fields are read at fixed offsets, so "fmt " has to be the first chunk. 36 bytes reach
    // just past the bit depth at offset 34.
    if (length < 36 || std::memcmp(data + 8, "WAVE", 4) != 0 || std::memcmp(data + 12, "fmt ", 4) != 0)
        return kMuxErrWaveHeader;
    if (HdReadLe16(data + 20) != 1)
        return kMuxErrWaveNotPcm;
    const uint32_t channels = HdReadLe16(data + 22);
    const uint32_t rate = HdReadLe32(data + 24);
    const uint32_t bits = HdReadLe16(data + 34);
    uint32_t layout = 0, bitsCode = 0, frameBytes = 0, samplingCode = 0, duration = 0;
    if (transport) {
        if (channels == 2 && bits == 16)
            layout = 0x11;
        else if (channels == 2 && bits == 20)
            layout = 0x12;
        else if (channels == 2 && bits == 24)
            layout = 0x13;
        else if (channels == 6 && bits == 16)
            layout = 0x14;
        else if (channels == 6 && bits == 24)
            layout = 0x15;
        else
            return kMuxErrLpcmType;
        bitsCode = bits == 16 ? 1 : bits == 20 ? 2 : 3;
        samplingCode = rate == 192000 ? 5 : rate == 96000 ? 4 : rate == 48000 ? 1 : 0;
        if (samplingCode == 0)
            return kMuxErrSampleRate;
        // One frame is 5 ms: 240 samples per channel at 48 kHz, or 450 ticks of 90 kHz. Adding 4
        // before the division gives 20-bit samples three bytes, like 24-bit ones. Six channels of
        // 24 bits at 96 kHz give 6 * 240 * 3 * 2 = 8640 bytes.
        frameBytes = channels * 240 * ((bits + 4) / 8) * (rate / 48000);
        duration = 450;
    } else {
        if (channels == 1 && bits == 16)
            layout = 4;
        else if (channels == 1 && bits == 24)
            layout = 5;
        else if (channels == 2 && bits == 16)
            layout = 1;
        else if (channels == 2 && bits == 24)
            layout = 2;
        else if (channels == 6 && bits == 16)
            layout = 3;
        else
            return kMuxErrLpcmType;
        // 40 samples at 48 kHz last 75 ticks of 90 kHz; the count grows with the rate so that the
        // duration stays the same. Stereo 24-bit at 96 kHz gives 80 * 2 * 24 / 8 = 480 bytes.
        const uint32_t samples = rate == 48000 ? 40 : rate == 96000 ? 80 : rate == 192000 ? 160 : 0;
        if (samples == 0)
            return kMuxErrSampleRate;
        frameBytes = samples * channels * bits / 8;
        duration = 75;
    }
    // Nothing is stored before every check has passed, so a refused header leaves the stream as it
    // was.
    s->channels = channels;
    s->sampleRate = rate;
    s->bitsPerSample = bits;
    s->lpcmLayout = layout;
    s->lpcmBitsCode = bitsCode;
    s->samplingCode = samplingCode;
    s->frameBytes = frameBytes;
    s->frameDuration = duration;
    s->headerSeen = true;
    return kMuxStatusConfigured;
}

// Takes the frame size and coding fields from the first frame only; later pieces are checked just
// for the end marker. The first piece must therefore start on a sync word and hold at least 7
// bytes.
HdResult ParseAc3(HdMuxStream* s, const uint8_t* data, uint32_t length) {
    if (!data)
        return HD_OK;
    if (IsEndMarker(data, length)) {
        s->queue.Finish();
        return kMuxStatusPcmDone;
    }
    if (s->headerSeen)
        return HD_OK;
    static constexpr uint32_t kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                           192, 224, 256, 320, 384, 448, 512, 576, 640};
    if (length < 7 || data[0] != 0x0B || data[1] != 0x77)
        return kMuxErrDolby;
    if ((data[4] >> 6) != 0)
        return kMuxErrSampleRate; // only 48 kHz is allowed on the disc
    const uint32_t frmsizecod = data[4] & 0x3F;
    // Two neighbouring codes share one bit rate, so 38 codes cover the 19 table entries and 37 >>
    // 1 = 18 is the last valid index.
    if (frmsizecod >= 38)
        return kMuxErrDolby;
    const uint32_t kbps = kKbps[frmsizecod >> 1];
    // A frame holds 1536 samples, 32 ms at 48 kHz, hence 4 bytes per kbit/s and 2880 ticks. Code
    // 30 selects 448 kbit/s and 1792-byte frames.
    s->frameBytes = 4 * kbps;
    s->bitRate = kbps * 1024;
    s->frameDuration = 2880;
    s->ac3Bsid = static_cast<uint8_t>(data[5] >> 3);
    s->ac3BitRateCode = static_cast<uint8_t>(frmsizecod >> 1);
    s->ac3Bsmod = static_cast<uint8_t>(data[5] & 7);
    s->ac3Acmod = static_cast<uint8_t>(data[6] >> 5);
    s->headerSeen = true;
    return HD_OK;
}

HdResult ParseMpegAudio(HdMuxStream* s, const uint8_t* data, uint32_t length) {
    if (!data)
        return HD_OK;
    // A piece without a sync word is no error: headerSeen stays false and the next piece is tried.
    if (s->headerSeen || length < 3 || data[0] != 0xFF || (data[1] & 0xF0) != 0xF0)
        return HD_OK;
    if (((data[1] >> 1) & 3) != 2)
        return kMuxErrLayer2;
    if (((data[2] >> 2) & 3) != 1)
        return kMuxErrSampleRate;
    static constexpr uint32_t kKbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                           128, 160, 192, 224, 256, 320, 384, 0};
    const uint32_t kbps = kKbps[data[2] >> 4];
    // 1152 samples at 48 kHz last 24 ms, which makes 3 bytes per kbit/s: 192 kbit/s gives 576
    // bytes.
    s->frameBytes = 3 * kbps;
    s->bitRate = kbps * 1024;
    s->headerSeen = true;
    return HD_OK;
}

uint32_t LpcmSampleBytes(uint32_t layout) {
    return (layout == 0x12 || layout == 0x13 || layout == 0x15) ? 3 : 2;
}

// Works in place on whole samples or groups, counted from the start of data. An incomplete one at
// the end stays unchanged and still returns HD_OK, so pieces have to be cut on those boundaries.
HdResult LpcmReorder(uint32_t layout, uint8_t* data, uint32_t length) {
    switch (layout) {
    case 0x11:
    case 0x14:
    case 1:
    case 3:
    case 4:
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            const uint8_t t = data[i];
            data[i] = data[i + 1];
            data[i + 1] = t;
        }
        return HD_OK;
    case 2:
    case 5:
        for (uint32_t i = 0; i + 12 <= length; i += 12) {
            // The copy is needed because the reordering overwrites bytes it reads later: position
            // 2 receives byte 3, while the old byte 2 is only placed last, at position 11.
            uint8_t b[12];
            std::memcpy(b, data + i, 12);
            const uint8_t order[12] = {0, 1, 3, 4, 6, 7, 9, 10, 11, 8, 5, 2};
            for (uint32_t k = 0; k < 12; ++k)
                data[i + k] = b[order[k]];
        }
        return HD_OK;
    case 0x12:
    case 0x13:
    case 0x15:
        // WAVE holds 20/24-bit samples least significant byte first; the disc wants them the
        // other way round.
        for (uint32_t i = 0; i + 2 < length; i += 3) {
            const uint8_t t = data[i];
            data[i] = data[i + 2];
            data[i + 2] = t;
        }
        return HD_OK;
    default:
        return kMuxErrLpcmType;
    }
}

} // namespace hdauthor
