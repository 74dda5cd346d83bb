// The compression manager's streams and drivers below any reader: what opens, sizes of block
// formats, the tag names, and refusals.
#include <msacm.h>
#include <msacmdrv.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// cbSize stays 0 from the value initialisation, so even the IMA formats built here carry no extra
// bytes behind the record. For PCM the byte rate comes out exact: 44100 frames of 4 bytes give
// 176400.
WAVEFORMATEX Format(WORD tag, WORD channels, DWORD rate, WORD bits, WORD blockAlign) {
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = blockAlign;
    f.nAvgBytesPerSec = rate * blockAlign;
    return f;
}

// Which conversions the manager's own driver offers (no depth kernels registered here).
TEST(AcmStreams, WhatOpens) {
    // The pcm24 case expects a refusal, which holds only while no kernels are set, so they are
    // cleared first, whatever ran earlier in the process.
    acmSetSampleNarrowers(nullptr);
    WAVEFORMATEX out = Format(WAVE_FORMAT_PCM, 2, 44100, 16, 4);
    struct Case {
        const char* name;
        WAVEFORMATEX in;
        WAVEFORMATEX out;
        bool opens;
    } cases[] = {
        {"pcm16", Format(WAVE_FORMAT_PCM, 2, 44100, 16, 4), out, true},
        {"alaw", Format(WAVE_FORMAT_ALAW, 2, 44100, 8, 2), out, true},
        {"ima", Format(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4, 2048), out, true},
        {"pcm24 without kernels", Format(WAVE_FORMAT_PCM, 2, 44100, 24, 6), out, false},
        {"rate change", Format(WAVE_FORMAT_PCM, 2, 22050, 16, 4), out, false},
        {"channel change", Format(WAVE_FORMAT_PCM, 1, 44100, 16, 2), out, false},
        {"ima odd block", Format(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4, 2050), out, false},
        {"unknown tag", Format(0x4321, 2, 44100, 16, 4), out, false},
        {"8-bit output", Format(WAVE_FORMAT_PCM, 2, 44100, 16, 4), Format(WAVE_FORMAT_PCM, 2, 44100, 8, 2),
         false},
    };
    // Each case goes through both ways of asking, and the query must agree with the real open. The
    // odd IMA block fails because 2050 bytes less 8 header bytes leave 2042, which is no whole
    // number of 8-byte stereo groups.
    for (Case& c : cases) {
        EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &c.in, &c.out, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) ==
                      MMSYSERR_NOERROR,
                  c.opens)
            << c.name;
        // Starts null so that the close below runs only for a stream that was really handed out.
        HACMSTREAM s = nullptr;
        const MMRESULT r = acmStreamOpen(&s, nullptr, &c.in, &c.out, nullptr, 0, 0, 0);
        EXPECT_EQ(r == MMSYSERR_NOERROR, c.opens) << c.name;
        if (s)
            EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
    }
}

// IMA ADPCM sizes go by whole blocks: 2048-byte stereo blocks hold 2041 frames.
TEST(AcmStreams, BlockSizesAndConversion) {
    // Of the 2048 bytes 8 are headers; the other 2040 give each channel 1020 bytes, or 2040
    // nibbles, and the header's predictor is one sample more: 2041 frames.
    WAVEFORMATEX in = Format(WAVE_FORMAT_IMA_ADPCM, 2, 44100, 4, 2048);
    WAVEFORMATEX out = Format(WAVE_FORMAT_PCM, 2, 44100, 16, 4);
    HACMSTREAM s = nullptr;
    ASSERT_EQ(acmStreamOpen(&s, nullptr, &in, &out, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    DWORD n = 0;
    // 4196 bytes hold two whole blocks and 100 bytes over. The remainder counts for nothing, so
    // the answer is 2 * 2041 * 4 = 16328.
    EXPECT_EQ(acmStreamSize(s, 4096 + 100, &n, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(n, 2u * 2041 * 4);
    EXPECT_EQ(acmStreamSize(s, 1, &n, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(n, 2048u); // one block at least
    EXPECT_EQ(acmStreamSize(s, 10, nullptr, 0), MMSYSERR_INVALPARAM);

    // A block of a header alone (predictor 1000, index 0) and zero nibbles.
    uint8_t src[2048] = {};
    // The predictor is little endian, 0x03E8 = 1000, once for the left channel at byte 0 and once
    // for the right at byte 4.
    src[0] = 0xE8, src[1] = 0x03, src[4] = 0xE8, src[5] = 0x03;
    // Room for exactly one decoded block, 8164 bytes.
    uint8_t dst[2041 * 4];
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof(h);
    h.pbSrc = src;
    h.cbSrcLength = sizeof(src);
    h.pbDst = dst;
    h.cbDstLength = sizeof(dst);
    // A header must be prepared before it is converted; the same call succeeds once that is done.
    EXPECT_EQ(acmStreamConvert(s, &h, 0), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 2048u);
    EXPECT_EQ(h.cbDstLengthUsed, sizeof(dst));
    int16_t first[4];
    // Frames are interleaved, so first[0] and first[2] are the left samples of frames 0 and 1: the
    // header's predictor, then the first decoded nibble.
    std::memcpy(first, dst, sizeof(first));
    EXPECT_EQ(first[0], 1000);
    EXPECT_EQ(first[2], 1000); // nibble 0 at step 7 adds 7 >> 3 = 0
    // The header stays prepared between conversions, and a shorter source length is taken without
    // preparing it again.
    h.cbSrcLength = 100;       // less than a block: nothing converts
    ASSERT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
}

// The tag lookup reads either the tag or the index, as the flag says.
TEST(AcmStreams, TagNamesAndDriverRefusals) {
    ACMFORMATTAGDETAILSA d{};
    d.cbStruct = sizeof(d);
    d.dwFormatTag = WAVE_FORMAT_IMA_ADPCM;
    ASSERT_EQ(acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
    EXPECT_STREQ(d.szFormatTag, "IMA ADPCM");
    d.dwFormatTag = 0x4321;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG), ACMERR_NOTPOSSIBLE);
    // dwFormatTag still holds the unknown 0x4321 here, so success shows that the index alone is
    // used.
    d.dwFormatTagIndex = 0;
    ASSERT_EQ(acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_INDEX), MMSYSERR_NOERROR);
    EXPECT_STREQ(d.szFormatTag, "PCM");
    d.cbStruct = 4;
    EXPECT_EQ(acmFormatTagDetailsA(nullptr, &d, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_INVALPARAM);

    // Starts as a non-null value, so that the null check after the refused call proves the handle
    // was cleared.
    HACMDRIVERID id = reinterpret_cast<HACMDRIVERID>(1);
    EXPECT_EQ(acmDriverAddA(&id, nullptr, reinterpret_cast<LPARAM>(&acmBuiltInDriverProc), 0, 0x100),
              MMSYSERR_INVALFLAG);
    EXPECT_EQ(id, nullptr);
    EXPECT_EQ(acmDriverAddA(&id, nullptr, 0, 0, ACM_DRIVERADDF_FUNCTION), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmDriverRemove(nullptr, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(nullptr, 0), MMSYSERR_INVALHANDLE);
}

} // namespace
