/*
 * Checks the audio reader that CreateACMReader returns: WAVE files go in, 16-bit PCM comes out.
 * Its output is compared with what sox and ffmpeg decode from the same file, and with hand-made
 * files whose samples and lengths are known in advance. A reader is opened on a path, asked for
 * its info and then read by frame position, while buffer sizes are given in bytes. Two tests add a
 * codec for a while, one through a driver function in this code and one through a loader, and
 * remove it again. The last test covers the conversion between a stored format chunk and
 * WAVEFORMATEX.
 */
#include "AudioFixtures.h"
#include "Formate/import/AudioReader.h"

#include <msacmdrv.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace audiofixtures;

namespace {

// Holds one reader and releases it at the end of the scope, also when a failed ASSERT leaves the
// test early. A copy would release the same reader twice, so it is used as a local only.
struct ReaderRef {
    IWOXBasicAudioReader* r = CreateACMReader();
    ~ReaderRef() {
        if (r)
            r->Release();
    }
};

WOXAudioReaderInfo InfoOf(IWOXBasicAudioReader* r) {
    WOXAudioReaderInfo info{};
    // The record's size has to be filled in before the call. The check below is an EXPECT because
    // ASSERT works only in functions that return void.
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    EXPECT_EQ(r->GetAudioInfo(&info, 0), S_OK);
    return info;
}

// Reads the range in pieces of at most the given number of bytes and joins them. For stereo, 65536
// / 4 = 16384 frames are read per call, and the last call takes what is left. A piece must hold at
// least one frame, otherwise n is 0 and the loop does not end.
std::vector<int16_t> ReadAll(IWOXBasicAudioReader* r, int64_t frames, int channels, int32_t piece = 65536) {
    std::vector<int16_t> out(size_t(frames) * channels);
    const int32_t frameBytes = 2 * channels;
    for (int64_t f = 0; f < frames;) {
        const int32_t n = int32_t(std::min<int64_t>(piece / frameBytes, frames - f));
        EXPECT_EQ(r->GetAudioBuffer(f, out.data() + f * channels, n * frameBytes, 0), S_OK);
        f += n;
    }
    return out;
}

struct SoxCase {
    const char* name;
    const char* encoding;
    int tolerance;   // 0 exact
    int sourceBlock; // 0: any
};

class WaveReaderSox : public ::testing::TestWithParam<SoxCase> {};

// Every encoding sox writes decodes as sox decodes it: exactly for 16-bit and the decoders, within
// one step for the depth changes; whole-file 64 KiB reads and reads at random positions alike.
TEST_P(WaveReaderSox, MatchesSoxDecode) {
    // Without the tool there is nothing to compare with, so the test counts as skipped and not as
    // failed.
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("in.wav");
    ASSERT_TRUE(MakeSoxWave(path, GetParam().encoding));
    const std::vector<int16_t> ref = SoxDecode16(dir, path);
    ASSERT_FALSE(ref.empty());

    ReaderRef reader;
    // 0 means the file can be read and converted; 1 and E_FAIL are covered by BrokenFilesFail.
    ASSERT_EQ(reader.r->CheckAudioFile(path.c_str()), 0);
    ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    const WOXAudioReaderInfo info = InfoOf(reader.r);
    EXPECT_EQ(info.ari_Kind, ARI_KIND_WAVE);
    EXPECT_EQ(info.ari_ValidMask, ARI_VALID_WAVE);
    EXPECT_EQ(info.ari_Format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(info.ari_Format.wBitsPerSample, 16);
    EXPECT_EQ(info.ari_Format.nChannels, 2);
    EXPECT_EQ(info.ari_Format.nSamplesPerSec, 44100u);
    // sox decodes the padding of a last ADPCM block too; the fact chunk's length is the file's.
    ASSERT_LE(info.ari_Length * 2, int64_t(ref.size()));
    // The reference may be longer by less than 2048 stereo frames, which is 2 * 2048 single
    // values. More than that would mean that the reader lost real audio.
    ASSERT_LT(int64_t(ref.size()) - info.ari_Length * 2, 2 * 2048);

    const std::vector<int16_t> ours = ReadAll(reader.r, info.ari_Length, 2);
    int worst = 0;
    // The comparison runs over the reader's length, which the check above proved to be no longer
    // than the reference.
    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max(worst, std::abs(int(ours[i]) - int(ref[i])));
    EXPECT_LE(worst, GetParam().tolerance);

    // A fixed seed repeats the same positions in each run, so a failure can be reproduced. The
    // jumps go forwards and backwards, and in the ADPCM files they can land in the middle of a
    // block.
    std::mt19937 random(7);
    for (int k = 0; k < 20; ++k) {
        // The upper bound leaves room for the 1000 frames that are read, so silence behind the end
        // does not enter the comparison. It also requires a file of at least 1000 frames.
        const int64_t p = std::uniform_int_distribution<int64_t>(0, info.ari_Length - 1000)(random);
        std::vector<int16_t> piece(2 * 1000);
        ASSERT_EQ(reader.r->GetAudioBuffer(p, piece.data(), 4000, 0), S_OK);
        int w = 0;
        // The reference is interleaved, so frame p starts at value 2 * p.
        for (size_t i = 0; i < piece.size(); ++i)
            w = std::max(w, std::abs(int(piece[i]) - int(ref[size_t(p) * 2 + i])));
        EXPECT_LE(w, GetParam().tolerance) << "at " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, WaveReaderSox,
                         ::testing::Values(SoxCase{"pcm8", "-b 8 -e unsigned-integer", 1, 0},
                                           SoxCase{"pcm16", "-b 16 -e signed-integer", 0, 0},
                                           SoxCase{"pcm24", "-b 24 -e signed-integer", 1, 0},
                                           SoxCase{"pcm32", "-b 32 -e signed-integer", 1, 0},
                                           SoxCase{"float", "-b 32 -e floating-point", 1, 0},
                                           SoxCase{"ima", "-e ima-adpcm", 0, 0},
                                           SoxCase{"msadpcm", "-e ms-adpcm", 0, 0},
                                           SoxCase{"alaw", "-e a-law", 0, 0},
                                           SoxCase{"ulaw", "-e u-law", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two consecutive reads give the bytes of one read of twice the size, also through the
// continuation cache of a block format.
TEST(WaveReader, ConsecutiveReadsEqualOneRead) {
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox missing";
    testsupport::ScopedTempDir dir;
    for (const char* encoding : {"-b 16 -e signed-integer", "-e ima-adpcm", "-e ms-adpcm"}) {
        const std::string path = dir.file("in.wav");
        ASSERT_TRUE(MakeSoxWave(path, encoding));
        // Two readers are used, so that nothing the first one cached by its long read can help the
        // second.
        ReaderRef a, b;
        ASSERT_EQ(a.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
        ASSERT_EQ(b.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
        // 12004 bytes are 3001 stereo frames. The odd count makes the second read start at 777 +
        // 3001 = 3778.
        const int32_t n = 3000 * 4 + 4;
        std::vector<uint8_t> two(2 * n), first(n), second(n);
        ASSERT_EQ(a.r->GetAudioBuffer(777, two.data(), 2 * n, 0), S_OK);
        ASSERT_EQ(b.r->GetAudioBuffer(777, first.data(), n, 0), S_OK);
        ASSERT_EQ(b.r->GetAudioBuffer(777 + n / 4, second.data(), n, 0), S_OK);
        EXPECT_EQ(0, std::memcmp(two.data(), first.data(), n)) << encoding;
        EXPECT_EQ(0, std::memcmp(two.data() + n, second.data(), n)) << encoding;
    }
}

// Hand-made files: length without fact, a fact, reads past the end, the info and details records.
TEST(WaveReader, LengthInfoAndDetails) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("count.wav");
    // The file holds 1000 stereo frames of 4 bytes, and frame i has the values i and -i. A wrong
    // position therefore shows at once in the samples.
    WriteBytes(path,
               RiffWave({{"fmt ", FmtPayload(1, 2, 22050, 16, 4, 88200)}, {"data", CountingPcm(1000)}}));
    ReaderRef reader;
    WOXAudioReaderInfo info{};
    info.ari_Size = WOX_AUDIO_READER_INFO_SIZE;
    EXPECT_EQ(reader.r->GetAudioInfo(&info, 0), E_FAIL); // never opened
    // A null record is reported as such even before a file was opened.
    EXPECT_EQ(reader.r->GetAudioInfo(nullptr, 0), E_POINTER);
    ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    info = InfoOf(reader.r);
    EXPECT_EQ(info.ari_Length, 1000); // 4000 / 88200 x 22050
    // 88200 bytes a second are 705.6 kbit, and the fraction is cut off, not rounded.
    EXPECT_STREQ(info.ari_Description, "PCM  705kbs");

    int16_t frames[8];
    // 16 bytes are 4 frames from 998 on: two exist and two lie behind the end. The call still
    // succeeds.
    ASSERT_EQ(reader.r->GetAudioBuffer(998, frames, sizeof(frames), 0), S_OK);
    const int16_t expected[8] = {998, -998, 999, -999, 0, 0, 0, 0}; // past the end: silence
    EXPECT_EQ(0, std::memcmp(frames, expected, sizeof(frames)));

    uint8_t details[176];
    // The fill value shows which bytes the call wrote. The first four bytes are then set to the
    // size of the caller's record, here 8.
    std::memset(details, 0xEE, sizeof(details));
    *reinterpret_cast<uint32_t*>(details) = 8;
    ASSERT_EQ(reader.r->GetAudioFileDetails(details), S_OK);
    // This byte held 8 before the call, so the 0 shows that the copy starts at the record's first
    // byte and overwrites the size as well.
    EXPECT_EQ(details[0], 0);
    EXPECT_EQ(details[8], 0xEE); // only 8 bytes copied
    WOXAudioFileDetails full{};
    full.afd_Size = sizeof(full);
    ASSERT_EQ(reader.r->GetAudioFileDetails(&full), S_OK);
    EXPECT_EQ(full.afd_Length, 1000);
    // The header is 12 bytes for the form, 8 + 16 for the format chunk and 8 in front of the data,
    // 44 in all.
    EXPECT_EQ(full.afd_DataEnd, 44 + 4000);
    EXPECT_STREQ(full.afd_Container, "Microsoft Wave");
    EXPECT_STREQ(full.afd_FormatName, "PCM");
    // A size of 0 is refused like a null pointer. GetAudioInfo differs here, since it answers null
    // with E_POINTER.
    uint32_t zero = 0;
    EXPECT_EQ(reader.r->GetAudioFileDetails(&zero), E_INVALIDARG);
    EXPECT_EQ(reader.r->GetAudioFileDetails(nullptr), E_INVALIDARG);

    // Closing ends the reading of samples but keeps the info record, and the same reader can open
    // another file afterwards.
    reader.r->CloseAudio();
    EXPECT_EQ(InfoOf(reader.r).ari_Length, 1000); // still describes the last file
    EXPECT_EQ(reader.r->GetAudioBuffer(0, frames, sizeof(frames), 0), E_FAIL);

    // A fact chunk states the length; float is named as PCM.
    Bytes fact;
    Put32(fact, 600);
    const std::string floatPath = dir.file("float.wav");
    // Mono float takes 4 bytes per frame, so 2400 data bytes are the same 600 frames the fact
    // chunk states. The rate in the description is 32000 * 8 / 1000 = 256.
    WriteBytes(floatPath, RiffWave({{"fmt ", FmtPayload(3, 1, 8000, 32, 4, 32000, 0)},
                                    {"fact", fact},
                                    {"data", Bytes(2400, 0)}}));
    ASSERT_EQ(reader.r->OpenAudio(floatPath.c_str(), nullptr, 0, nullptr), S_OK);
    info = InfoOf(reader.r);
    EXPECT_EQ(info.ari_Length, 600);
    EXPECT_STREQ(info.ari_Description, "PCM  256kbs");
}

// Broken files are refused by the check and the open alike, nothing crashes.
TEST(WaveReader, BrokenFilesFail) {
    testsupport::ScopedTempDir dir;
    const Bytes pcm = CountingPcm(100);
    Bytes cut = RiffWave({{"fmt ", FmtPayload(1, 2, 44100, 16, 4, 176400)}, {"data", pcm}});
    // 30 bytes end inside the format chunk: 12 for the form, 8 for the chunk header and 10 of its
    // 16 bytes.
    cut.resize(30);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"oversized fmt", RiffWave({{"fmt ", FmtPayload(2, 2, 44100, 4, 1024, 44359, 400)}, {"data", pcm}})},
        {"no data", RiffWave({{"fmt ", FmtPayload(1, 2, 44100, 16, 4, 176400)}})},
        {"block align 0", RiffWave({{"fmt ", FmtPayload(1, 2, 44100, 16, 0, 176400)}, {"data", pcm}})},
        {"channels 0", RiffWave({{"fmt ", FmtPayload(1, 0, 44100, 16, 4, 176400)}, {"data", pcm}})},
        {"short fmt", RiffWave({{"fmt ", Bytes(10, 1)}, {"data", pcm}})},
        {"not wave", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"cut header", cut},
        {"empty", Bytes{}},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = dir.file("bad.wav");
        WriteBytes(path, bytes);
        // Each file gets a new reader, so no state of an earlier case can influence the result.
        // The check runs before the open and must reach the same verdict by itself.
        ReaderRef reader;
        EXPECT_EQ(reader.r->CheckAudioFile(path.c_str()), E_FAIL) << name;
        EXPECT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), E_FAIL) << name;
    }
    ReaderRef reader;
    EXPECT_EQ(reader.r->OpenAudio(dir.file("missing.wav").c_str(), nullptr, 0, nullptr), E_FAIL);
    // A format no driver converts is readable as a file but not convertible.
    const std::string odd = dir.file("odd.wav");
    WriteBytes(odd, RiffWave({{"fmt ", FmtPayload(0x1234, 2, 44100, 16, 4, 176400)}, {"data", pcm}}));
    // This answer is 1, which SUCCEEDED also accepts. A caller that wants to know whether the file
    // can be opened has to compare with 0.
    EXPECT_EQ(reader.r->CheckAudioFile(odd.c_str()), 1);
    EXPECT_EQ(reader.r->OpenAudio(odd.c_str(), nullptr, 0, nullptr), E_FAIL);
}

// A fact length of 0 over real data reads as silence instead of dividing by it.
TEST(WaveReader, ZeroLengthReadsSilence) {
    testsupport::ScopedTempDir dir;
    Bytes fact;
    Put32(fact, 0);
    const std::string path = dir.file("zero.wav");
    WriteBytes(path, RiffWave({{"fmt ", FmtPayload(1, 2, 44100, 16, 4, 176400)},
                               {"fact", fact},
                               {"data", CountingPcm(100)}}));
    ReaderRef reader;
    ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
    // Filled with 5, so the zeros must have been written by the call. Had the 100 real frames been
    // read, the first values would be 10 and -10.
    std::vector<int16_t> out(40, 5);
    ASSERT_EQ(reader.r->GetAudioBuffer(10, out.data(), 80, 0), S_OK);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

// A function driver that decodes a private tag only into 44100 Hz (doubling each frame): the
// reader retries at 44100 Hz and counts length and positions at that rate.
constexpr WORD kDoublerTag = 0x7A01;

// The ACM calls this function with a message and two parameters whose meaning depends on it. The
// DRV_ messages report success with a nonzero value, the ACMDM_ messages with MMSYSERR_NOERROR,
// which is 0, so the two groups must not share a return.
LRESULT CALLBACK DoublerProc(DWORD_PTR, HDRVR, UINT message, LPARAM lParam1, LPARAM lParam2) {
    switch (message) {
    case DRV_LOAD:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_FREE:
        return 1;
    case ACMDM_DRIVER_DETAILS:
        *reinterpret_cast<DWORD*>(lParam1) = sizeof(WAVEFORMATEX);
        return MMSYSERR_NOERROR;
    // Answers only a query by tag, and only for its own tag. Everything else is refused.
    case ACMDM_FORMATTAG_DETAILS: {
        auto* d = reinterpret_cast<ACMFORMATTAGDETAILSA*>(lParam1);
        if (DWORD(lParam2) != ACM_FORMATTAGDETAILSF_FORMATTAG || d->dwFormatTag != kDoublerTag)
            return ACMERR_NOTPOSSIBLE;
        std::strcpy(d->szFormatTag, "Lernout & Hauspie Doubler");
        return MMSYSERR_NOERROR;
    }
    // Accepts just one pair of rates, 22050 to 44100. Refusing an output at the source's own rate
    // is what forces the reader into its second attempt.
    case ACMDM_STREAM_OPEN: {
        auto* si = reinterpret_cast<ACMDRVSTREAMINSTANCE*>(lParam1);
        return si->pwfxSrc->wFormatTag == kDoublerTag && si->pwfxDst->nSamplesPerSec == 44100 &&
                       si->pwfxSrc->nSamplesPerSec == 22050
                   ? MMSYSERR_NOERROR
                   : ACMERR_NOTPOSSIBLE;
    }
    // Converts a buffer size in either direction, rounded down to whole frames of 4 source and 8
    // destination bytes. A source of 10 bytes holds 2 frames and needs 16 bytes; a destination of
    // 20 bytes also takes 2 frames, from 8 source bytes.
    case ACMDM_STREAM_SIZE: {
        auto* s = reinterpret_cast<ACMDRVSTREAMSIZE*>(lParam2);
        if (s->fdwSize & ACM_STREAMSIZEF_DESTINATION)
            s->cbSrcLength = (s->cbDstLength / 8) * 4;
        else
            s->cbDstLength = (s->cbSrcLength / 4) * 8;
        return MMSYSERR_NOERROR;
    }
    case ACMDM_STREAM_CONVERT: {
        auto* h = reinterpret_cast<ACMDRVSTREAMHEADER*>(lParam2);
        // The smaller of both buffers sets the number of frames, so neither is overrun. The used
        // lengths reported below tell the caller how much was consumed and produced.
        const DWORD frames = std::min(h->cbSrcLength / 4, h->cbDstLength / 8);
        for (DWORD i = 0; i < frames; ++i) {
            // Each source frame is written twice in a row: source frame 600 becomes output frames
            // 1200 and 1201.
            std::memcpy(h->pbDst + 8 * i, h->pbSrc + 4 * i, 4);
            std::memcpy(h->pbDst + 8 * i + 4, h->pbSrc + 4 * i, 4);
        }
        h->cbSrcLengthUsed = frames * 4;
        h->cbDstLengthUsed = frames * 8;
        return MMSYSERR_NOERROR;
    }
    // Opening a stream allocated nothing, so there is nothing to free.
    case ACMDM_STREAM_CLOSE:
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

// Registers the driver function, reads a 22050 Hz file through it and removes it again. The reader
// lives in an inner scope, so its stream is closed before the driver goes.
TEST(WaveReader, RetryAt44100CountsAtTheDeliveredRate) {
    HACMDRIVERID id = nullptr;
    ASSERT_EQ(acmDriverAddA(&id, nullptr, reinterpret_cast<LPARAM>(&DoublerProc), 0,
                            ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_GLOBAL),
              MMSYSERR_NOERROR);
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("doubler.wav");
    WriteBytes(path, RiffWave({{"fmt ", FmtPayload(kDoublerTag, 2, 22050, 16, 4, 88200)},
                               {"data", CountingPcm(1000)}}));
    {
        ReaderRef reader;
        ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
        const WOXAudioReaderInfo info = InfoOf(reader.r);
        EXPECT_EQ(info.ari_Format.nSamplesPerSec, 44100u);
        // 1000 frames at 22050 Hz become 2000 at 44100 Hz.
        EXPECT_EQ(info.ari_Length, 2000);
        // The bit rate is still that of the file, 88200 * 8 / 1000 = 705, not that of the
        // delivered audio. The driver's long format name appears shortened.
        EXPECT_STREQ(info.ari_Description, "Lernout & H.  705kbs");
        int16_t frames[4];
        // Output frame 1201 is the second copy of source frame 600, and 1202 is the first copy of
        // 601. Starting at an odd position shows that positions count output frames and not source
        // frames.
        ASSERT_EQ(reader.r->GetAudioBuffer(1201, frames, sizeof(frames), 0), S_OK);
        const int16_t expected[4] = {600, -600, 601, -601};
        EXPECT_EQ(0, std::memcmp(frames, expected, sizeof(frames)));
    }
    EXPECT_EQ(acmDriverRemove(id, 0), MMSYSERR_NOERROR);
    // The id is no longer valid after the first removal.
    EXPECT_EQ(acmDriverRemove(id, 0), MMSYSERR_INVALHANDLE);
}

} // namespace

namespace {

// MPEG audio in WAVE (ffmpeg's libmp3lame) decodes through the registered "l3codecp.acm" like
// ffmpeg decodes it (aligned, SNR >= 60 dB); without the driver the file does not open.
TEST(WaveReader, MpegLayer3InWave) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("mp3.wav");
    ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                        "\"aevalsrc='0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t+1)':s=44100:d=3\" -ac 2 "
                        "-c:a libmp3lame -b:a 192k " +
                        path));
    const std::vector<int16_t> ref = FfmpegDecode16(dir, path);
    ASSERT_FALSE(ref.empty());
    {
        ReaderRef reader;
        // Must come before the loader runs: it shows that no other installed driver decodes the
        // file, so the success below is due to the loaded one.
        EXPECT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), E_FAIL);
    }
    // Set before Load, so that the codec is looked for in the build's own directory. The last
    // argument replaces a value that is already there.
    setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
    CL3CodecPLoader loader;
    ASSERT_TRUE(loader.Load());
    EXPECT_TRUE(loader.IsL3CodecLoaded());
    {
        ReaderRef reader;
        ASSERT_EQ(reader.r->CheckAudioFile(path.c_str()), 0);
        ASSERT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), S_OK);
        const WOXAudioReaderInfo info = InfoOf(reader.r);
        // rfind with start position 0 finds the text only at the very beginning, so this tests a
        // prefix and leaves the bit rate open.
        EXPECT_EQ(std::string(info.ari_Description).rfind("MPEG Layer-3  ", 0), 0u) << info.ari_Description;
        // The reference has two values per frame. Decoders treat the delay and padding of MPEG
        // audio differently, so up to two MPEG frames of 1152 samples may be missing or added.
        EXPECT_NEAR(double(info.ari_Length), double(ref.size() / 2), 2 * 1152.0);
        const std::vector<int16_t> ours = ReadAll(reader.r, info.ari_Length, 2);
        EXPECT_GE(AlignedSnr(ref, ours, 2), 60.0);
    }
    // The reader above is already released here. After unloading, the same file must be refused
    // again.
    loader.Unload();
    EXPECT_FALSE(loader.IsL3CodecLoaded());
    ReaderRef reader;
    EXPECT_EQ(reader.r->OpenAudio(path.c_str(), nullptr, 0, nullptr), E_FAIL);
}

} // namespace

// The stored 18-byte wave format read from the "fmt " chunk of files sox wrote: the values soxi
// reads from the same file, the format tag of the encoding, and the chunk's bytes written back. A
// 16-byte chunk (plain PCM) leaves the extra size the record held.
TEST(StoredWaveFormat, FormatChunksSoxWroteReadAsSoxiReadsThem) {
    if (!testsupport::HaveTool("sox") || !testsupport::HaveTool("soxi"))
        GTEST_SKIP() << "sox missing";
    // The chunk sizes are 16 bytes of plain format, 2 for the extra size and then the codec's own
    // data: 20 leaves 2 extra bytes, 50 leaves 32. Plain PCM stops at 16.
    const struct {
        const char* encoding;
        int channels, rate;
        uint16_t tag, bits;
        uint32_t chunkBytes;
    } cases[] = {{"-e ima-adpcm", 1, 22050, 0x11, 4, 20},
                 {"-e ms-adpcm", 2, 32000, 0x02, 4, 50},
                 {"-b 16 -e signed-integer", 2, 48000, 0x01, 16, 16}};
    testsupport::ScopedTempDir dir;
    for (const auto& c : cases) {
        const std::string path = dir.file("fmt.wav");
        // Removes the file of the previous round, so that a failed run of sox cannot leave an old
        // file to be tested.
        std::remove(path.c_str());
        ASSERT_TRUE(MakeSoxWave(path, c.encoding, 0.2, c.channels, c.rate)) << c.encoding;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The format chunk stands near the start, so 4096 bytes are plenty; the resize drops what
        // a shorter file did not fill.
        std::vector<uint8_t> file(4096);
        file.resize(std::fread(file.data(), 1, file.size(), f));
        std::fclose(f);
        // The "fmt " chunk after the 12-byte form header (sox writes it first).
        ASSERT_GE(file.size(), 20u + c.chunkBytes) << c.encoding;
        ASSERT_EQ(std::memcmp(file.data() + 12, "fmt ", 4), 0) << c.encoding;
        // The size is stored with its lowest byte first and put together by shifts, which works
        // for either byte order of the host.
        const uint32_t size = uint32_t(file[16]) | uint32_t(file[17]) << 8 | uint32_t(file[18]) << 16 |
                              uint32_t(file[19]) << 24;
        ASSERT_EQ(size, c.chunkBytes) << c.encoding;
        const uint8_t* chunk = file.data() + 20;

        WAVEFORMATEX format{};
        format.cbSize = 7; // what a plain PCM chunk leaves alone
        ReadStoredWaveFormat(chunk, size, &format);
        std::string soxi;
        ASSERT_EQ(testsupport::RunCommand("soxi -r " + path, &soxi), 0);
        EXPECT_EQ(format.nSamplesPerSec, uint32_t(std::stoul(soxi))) << c.encoding;
        // Emptied, so that the channel count cannot end up behind the sample rate.
        soxi.clear();
        ASSERT_EQ(testsupport::RunCommand("soxi -c " + path, &soxi), 0);
        EXPECT_EQ(format.nChannels, std::stoul(soxi)) << c.encoding;
        EXPECT_EQ(format.wFormatTag, c.tag) << c.encoding;
        EXPECT_EQ(format.wBitsPerSample, c.bits) << c.encoding;
        if (size >= 18) {
            EXPECT_EQ(format.cbSize, size - 18) << c.encoding;
            // Only the 18 fixed bytes are compared; the codec's extra data behind them is not part
            // of the stored format.
            uint8_t back[18];
            WriteStoredWaveFormat(format, back);
            EXPECT_EQ(std::memcmp(back, chunk, 18), 0) << c.encoding;
        } else {
            // The chunk has no extra size, so the 7 set beforehand must survive. The other fields
            // follow from 16-bit stereo: 2 * 2 = 4 bytes per frame and 48000 * 4 = 192000 bytes
            // per second.
            EXPECT_EQ(format.cbSize, 7) << c.encoding;
            EXPECT_EQ(format.nBlockAlign, c.channels * 2) << c.encoding;
            EXPECT_EQ(format.nAvgBytesPerSec, uint32_t(c.rate * c.channels * 2)) << c.encoding;
        }
    }
}
