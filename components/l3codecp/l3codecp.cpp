// "l3codecp.acm": an Audio Compression Manager function driver that decodes MPEG audio in WAVE
// files (format tag 0x55) into 16-bit PCM of the same channels and rate, over libmpg123's feed
// decoder. One decoder per stream; a conversion with ACM_STREAMCONVERTF_START starts afresh
// (the caller went elsewhere in the data).
#include <mpg123.h>
#include <msacm.h>
#include <msacmdrv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The MPEG Layer-3 format record: WAVEFORMATEX and 12 bytes.
constexpr DWORD kMpegFormatBytes = sizeof(WAVEFORMATEX) + 12;
constexpr char kTagName[] = "MPEG Layer-3";

// One open stream. ACMDM_STREAM_OPEN stores the pointer in the instance's dwDriver, where the
// size, convert and close messages find it again; the close message frees it together with the
// decoder it owns.
struct StreamState {
    mpg123_handle* decoder;
    int channels;
    long rate;
    DWORD sourceBytesPerSecond;
};

// Neither rate nor channels are converted, so both sides must agree on them. The average byte rate
// must be above zero because ACMDM_STREAM_SIZE divides by it. Stereo 16-bit output, for instance,
// needs a block align of 4.
bool Accepts(const WAVEFORMATEX* src, const WAVEFORMATEX* dst) {
    return src && dst && src->wFormatTag == WAVE_FORMAT_MPEGLAYER3 && src->nChannels >= 1 &&
           src->nChannels <= 2 && src->nSamplesPerSec >= 8000 && src->nSamplesPerSec <= 48000 &&
           src->nAvgBytesPerSec > 0 && dst->wFormatTag == WAVE_FORMAT_PCM && dst->wBitsPerSample == 16 &&
           dst->nChannels == src->nChannels && dst->nSamplesPerSec == src->nSamplesPerSec &&
           dst->nBlockAlign == 2 * dst->nChannels;
}

// Opening the feed again drops the input and decoding state left from before, while the handle
// keeps the output format set in Open.
bool Restart(StreamState* s) {
    return mpg123_open_feed(s->decoder) == MPG123_OK;
}

StreamState* Open(const WAVEFORMATEX* src) {
    mpg123_init();
    int error = 0;
    mpg123_handle* h = mpg123_new(nullptr, &error);
    if (!h)
        return nullptr;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Gapless decoding would trim the encoder's delay and padding samples; with it off they stay
    // in the output.
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // A new handle accepts many output formats. Clearing them and adding a single one ties the
    // decoder to the rate, channels and sample size that Accepts agreed with the caller.
    mpg123_format_none(h);
    if (mpg123_format(h, long(src->nSamplesPerSec), src->nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK) {
        mpg123_delete(h);
        return nullptr;
    }
    auto* s =
        new (std::nothrow) StreamState{h, src->nChannels, long(src->nSamplesPerSec), src->nAvgBytesPerSec};
    // Either failure ends here: deleting a null s does nothing, and the decoder is freed
    // separately because StreamState has no destructor.
    if (!s || !Restart(s)) {
        delete s;
        mpg123_delete(h);
        return nullptr;
    }
    return s;
}

// Feeds the whole source block, then reads PCM until the destination is full or the decoder runs
// dry. Input that does not yet make a frame, and PCM that does not fit, stay in the decoder for
// the next call, so the source is reported as fully used.
LRESULT Convert(StreamState* s, ACMDRVSTREAMHEADER* h) {
    if (h->fdwConvert & ACM_STREAMCONVERTF_START)
        if (!Restart(s))
            return MMSYSERR_ERROR;
    h->cbSrcLengthUsed = 0;
    h->cbDstLengthUsed = 0;
    if (h->cbSrcLength > 0) {
        if (mpg123_feed(s->decoder, h->pbSrc, h->cbSrcLength) != MPG123_OK)
            return MMSYSERR_ERROR;
        h->cbSrcLengthUsed = h->cbSrcLength;
    }
    // Whole sample frames only.
    const size_t room = h->cbDstLength - h->cbDstLength % DWORD(2 * s->channels);
    size_t done = 0;
    // The room is rounded down to whole sample frames: 4611 bytes of stereo leave 4608.
    while (done < room) {
        size_t got = 0;
        const int r = mpg123_read(s->decoder, h->pbDst + done, room - done, &got);
        done += got;
        // The decoder announces the stream's format before its first samples; this is not an end,
        // so the read is tried again.
        if (r == MPG123_NEW_FORMAT)
            continue;
        // Bytes that came along with the final status are already counted in done, and the call
        // still succeeds with what was decoded so far.
        if (r != MPG123_OK || got == 0)
            break; // needs more input, or undecodable data
    }
    h->cbDstLengthUsed = DWORD(done);
    return MMSYSERR_NOERROR;
}

} // namespace

extern "C" __attribute__((visibility("default"))) LRESULT CALLBACK DriverProc(DWORD_PTR, HDRVR, UINT message,
                                                                              LPARAM lParam1,
                                                                              LPARAM lParam2) {
    switch (message) {
    case DRV_LOAD:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case ACMDM_DRIVER_DETAILS:
        *reinterpret_cast<DWORD*>(lParam1) = kMpegFormatBytes;
        return MMSYSERR_NOERROR;
    case ACMDM_FORMATTAG_DETAILS: {
        auto* d = reinterpret_cast<ACMFORMATTAGDETAILSA*>(lParam1);
        const bool byIndex = DWORD(lParam2) == ACM_FORMATTAGDETAILSF_INDEX;
        // There is a single format tag, so index 0 is the only valid index; other queries are
        // matched by the tag itself.
        if ((byIndex && d->dwFormatTagIndex != 0) || (!byIndex && d->dwFormatTag != WAVE_FORMAT_MPEGLAYER3))
            return ACMERR_NOTPOSSIBLE;
        d->dwFormatTag = WAVE_FORMAT_MPEGLAYER3;
        d->cbFormatSize = kMpegFormatBytes;
        d->fdwSupport = 1;
        d->cStandardFormats = 0;
        std::snprintf(d->szFormatTag, sizeof(d->szFormatTag), "%s", kTagName);
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_OPEN: {
        auto* si = reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1);
        if (!Accepts(si->pwfxSrc, si->pwfxDst))
            return ACMERR_NOTPOSSIBLE;
        // A query only asks whether the formats would do, so it must return before a decoder is
        // created.
        if (si->fdwOpen & ACM_STREAMOPENF_QUERY)
            return MMSYSERR_NOERROR;
        StreamState* s = Open(si->pwfxSrc);
        if (!s)
            return MMSYSERR_NOMEM;
        si->dwDriver = reinterpret_cast<DWORD_PTR>(s);
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CLOSE: {
        auto* s = reinterpret_cast<StreamState*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        if (s) {
            mpg123_delete(s->decoder);
            delete s;
        }
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_SIZE: {
        auto* s = reinterpret_cast<StreamState*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        auto* z = reinterpret_cast<ACMDRVSTREAMSIZE*>(lParam2);
        if (!s)
            return MMSYSERR_INVALHANDLE;
        // By the stated average rates: MPEG frames do not map to fixed byte counts.
        const uint64_t pcmPerSecond = uint64_t(s->rate) * 2 * s->channels;
        const uint64_t frameBytes = 2u * s->channels;
        if (z->fdwSize & ACM_STREAMSIZEF_DESTINATION) {
            // Rounded up, so that the source suffices for the destination at the stated rate. With
            // 44100 Hz stereo (176400 bytes a second) from 16000 bytes a second, 4608 bytes of PCM
            // need 417.96, thus 418 bytes. The products are 64-bit because they soon pass 32 bits.
            const uint64_t src =
                (uint64_t(z->cbDstLength) * s->sourceBytesPerSecond + pcmPerSecond - 1) / pcmPerSecond;
            z->cbSrcLength = DWORD(std::min<uint64_t>(src, 0xFFFFFFFFu));
        } else {
            uint64_t dst = uint64_t(z->cbSrcLength) * pcmPerSecond / s->sourceBytesPerSecond;
            // Cut to whole sample frames: at the same rates 1000 source bytes give 11025, which
            // becomes 11024.
            dst -= dst % frameBytes;
            // The cap, 0xFFFFFFFC, is a multiple of 4 and so still a whole number of mono or
            // stereo frames.
            z->cbDstLength = DWORD(std::min<uint64_t>(dst, 0xFFFFFFFFu - 3));
        }
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CONVERT: {
        auto* s = reinterpret_cast<StreamState*>(reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1)->dwDriver);
        if (!s)
            return MMSYSERR_INVALHANDLE;
        return Convert(s, reinterpret_cast<ACMDRVSTREAMHEADER*>(lParam2));
    }
    // Headers need no preparation here, and a reset leaves the decoder as it is: only
    // ACM_STREAMCONVERTF_START makes it begin afresh.
    case ACMDM_STREAM_RESET:
    case ACMDM_STREAM_PREPARE:
    case ACMDM_STREAM_UNPREPARE:
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}
