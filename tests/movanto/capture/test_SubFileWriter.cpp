// The peak-file writer beside numpy's block peaks of sox-made waves, the wave length reader, the
// level callback, and the snapshot grabber beside jpeginfo and PIL.
#include "capture/SubFileWriter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Feeds samples to the peak writer and compares the resulting ".H0" file with values worked out by
// numpy, by hand or from the wave's length, then tests the snapshot class with a fake grabber and
// sample. The writer's order is open, set the media type, process buffers, close; the close may
// trim the peaks to the length of the wave beside. A block is 128 frames and yields one 16-bit
// peak per channel. The snapshot tests need formats and a grabber set before a picture can arrive,
// and the fake grabber delivers it from another thread while TakeSnapshot waits. Tests that depend
// on sox skip themselves when it is absent.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The samples of a 16-bit wave file's data chunk.
std::vector<uint8_t> WaveData(const std::string& path) {
    // Walks the RIFF chunks instead of assuming a 44-byte header, since other chunks may stand
    // before the data.
    const std::vector<uint8_t> f = ReadAll(path);
    // The first chunk starts after "RIFF", the 4-byte size and "WAVE".
    size_t at = 12;
    while (at + 8 <= f.size()) {
        uint32_t size;
        std::memcpy(&size, &f[at + 4], 4);
        if (std::memcmp(&f[at], "data", 4) == 0)
            return {f.begin() + std::ptrdiff_t(at + 8),
                    f.begin() + std::ptrdiff_t(std::min<size_t>(f.size(), at + 8 + size))};
        // Chunks start on even offsets, so an odd size is followed by one pad byte that the size
        // does not count.
        at += 8 + size + (size & 1);
    }
    return {};
}

// The script's exit code is not looked at; callers judge the returned text, which starts with "OK"
// on success.
std::string PeaksCheck(const std::string& wav, const std::string& h0) {
    std::string out;
    testsupport::RunCommand(testsupport::SystemPython() +
                                " '" MOVANTO_SOURCE_DIR "/tests/movanto/capture/peaks_check.py' '" + wav +
                                "' '" + h0 + "'",
                            &out);
    return out;
}

// Records the peak levels the writer reports. It lives on the test's stack, so AddRef and Release
// return fixed numbers and never delete it.
struct LevelSpy final : IWOXUserInterfaceCallback {
    std::vector<TPeakLevels> levels;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP OpenProgress(const char*, void*, uint32_t) override { return S_OK; }
    STDMETHODIMP SetProgress(int32_t) override { return S_OK; }
    STDMETHODIMP CloseProgress() override { return S_OK; }
    STDMETHODIMP CloseUI() override { return S_OK; }
    STDMETHODIMP CheckContinue() override { return S_OK; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override {
        // Other modes and sizes are ignored. The struct is copied here, so the list does not
        // depend on how long the writer keeps its data.
        if (flags == kPeakLevelMode && size == 12)
            levels.push_back(*static_cast<TPeakLevels*>(data));
        return S_OK;
    }
};

// The returned type points into the caller's WAVEFORMATEX, which therefore has to outlive it, and
// the format block must not be freed through the type.
AM_MEDIA_TYPE AudioType(WAVEFORMATEX* w, int channels) {
    *w = WAVEFORMATEX{};
    w->wFormatTag = 1;
    w->nChannels = WORD(channels);
    w->nSamplesPerSec = 48000;
    w->wBitsPerSample = 16;
    w->nBlockAlign = WORD(channels * 2);
    AM_MEDIA_TYPE t{};
    t.majortype = MEDIATYPE_Audio;
    t.formattype = FORMAT_WaveFormatEx;
    t.cbFormat = sizeof *w;
    t.pbFormat = reinterpret_cast<BYTE*>(w);
    return t;
}

class SubFileWriterTest : public ::testing::Test {
protected:
    testsupport::ScopedTempDir dir;
};

// sox's tone, a full-scale square (runs of -32768) and silence, in one file per channel count;
// the samples reach the writer in uneven buffers, the close measures the ".WAV" beside.
TEST_F(SubFileWriterTest, PeakFilesEqualNumpysBlockPeaksOfSoxWaves) {
    if (!testsupport::HaveTool("sox") || testsupport::SystemPython().empty())
        GTEST_SKIP() << "sox and python3 with numpy are needed";
    for (int channels : {1, 2}) {
        const std::string base = dir.file("take" + std::to_string(channels));
        const std::string wav = base + ".WAV";
        const std::string c = std::to_string(channels);
        // The tone is joined in twice, at the start and at the end: 0.7 + 0.2 + 0.3 + 0.7 = 1.9
        // seconds, or 91200 frames. That is 712 whole blocks and 64 frames over, so the end of the
        // wave falls inside a block.
        ASSERT_EQ(testsupport::RunCommand("cd '" + dir.str() + "' && sox -n -r 48000 -b 16 -c " + c +
                                          " t.wav synth 0.7 sine 1000 vol 0.6 && sox -n -r 48000 -b 16 -c " +
                                          c + " q.wav synth 0.2 square 50 && sox -n -r 48000 -b 16 -c " + c +
                                          " s.wav trim 0 0.3 && sox t.wav q.wav s.wav t.wav '" + wav + "'"),
                  0);
        std::vector<uint8_t> data = WaveData(wav);
        ASSERT_GT(data.size(), 100000u);
        CSubFileWriter w;
        ASSERT_EQ(w.OpenSubFile(wav.c_str()), S_OK);
        // The peak path replaces the ".WAV" extension; a name without one simply gets ".H0" added,
        // as the later tests show.
        EXPECT_STREQ(w.PeakPath(), (base + ".H0").c_str());
        WAVEFORMATEX f;
        const AM_MEDIA_TYPE t = AudioType(&f, channels);
        ASSERT_EQ(w.SetMediaTypeCopy(&t), S_OK);
        EXPECT_EQ(w.Channels(), channels);
        const size_t frame = size_t(channels) * 2;
        size_t at = 0, step = 1;
        while (at < data.size()) {
            // Buffers of 38, 75, 112 and so on frames do not line up with the blocks: the third
            // covers frames 113 to 224 and crosses the boundary at 128, so a half-filled block
            // must survive between calls. The + 1 keeps the length above zero, without which the
            // loop could stall, and the factor keeps frames whole.
            const size_t n = std::min(data.size() - at, (step * 37 % 3001 + 1) * frame);
            ASSERT_EQ(w.ProcessBuffer(data.data() + at, int64_t(n)), S_OK);
            at += n;
            ++step;
        }
        // A last partial block is written by the length fix's measure only to whole blocks.
        ASSERT_EQ(w.CloseSubFile(-1), S_OK);
        const std::string result = PeaksCheck(wav, base + ".H0");
        EXPECT_EQ(result.rfind("OK", 0), 0u) << result;
        // The square wave reaches -32768, whose magnitude does not fit a signed 16-bit value, so
        // the peak has to stop at 32767.
        EXPECT_NE(result.find("max=32767"), std::string::npos) << result;
        const int64_t frames = int64_t(data.size() / frame);
        // Only whole blocks count: 91200 / 128 = 712, giving 1424 bytes in mono and 2848 in
        // stereo.
        EXPECT_EQ(int64_t(ReadAll(base + ".H0").size()), frames / 128 * channels * 2);
    }
}

// A peak is the largest magnitude in the block, whatever its sign. In the third row the left
// channel holds 5 with a single -6, giving 6, and the right holds -7, giving 7.
TEST_F(SubFileWriterTest, BlocksOfHandMadeSamples) {
    struct Case {
        int channels;
        std::vector<int16_t> fill; // per channel, for every frame
        int16_t special;           // one sample set to this in frame 5 of the left channel
        std::vector<int16_t> want; // the first block's values
    } cases[] = {
        {2, {0, 0}, 1000, {1000, 0}},
        {2, {-32768, -32768}, -32768, {32767, 32767}},
        {2, {5, -7}, -6, {6, 7}},
        {1, {0}, -1, {1}},
        {1, {0}, 0, {0}},
    };
    for (const Case& c : cases) {
        // Every case reopens the same name, so opening must not leave old peaks behind: the mono
        // cases expect 4 bytes where the stereo ones before them left 8.
        const std::string base = dir.file("hand");
        CSubFileWriter w;
        LevelSpy spy;
        ASSERT_EQ(w.OpenSubFile(base.c_str()), S_OK);
        EXPECT_EQ(w.SetLevelCallback(nullptr), E_POINTER);
        ASSERT_EQ(w.SetLevelCallback(&spy), S_OK);
        WAVEFORMATEX f;
        const AM_MEDIA_TYPE t = AudioType(&f, c.channels);
        ASSERT_EQ(w.SetMediaType(&t), S_OK);
        // Two blocks in one buffer of 256 frames (1024 bytes in stereo).
        std::vector<int16_t> s(256 * size_t(c.channels));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = c.fill[i % size_t(c.channels)];
        // Samples are interleaved, so frame 5 starts at index 5 * channels with its left sample.
        // It lies in the first block, the one whose values are compared.
        s[5 * size_t(c.channels)] = c.special;
        ASSERT_EQ(w.ProcessBuffer(reinterpret_cast<uint8_t*>(s.data()), int64_t(s.size() * 2)), S_OK);
        // The length is given in frames, so no wave file is needed beside: 256 / 128 = 2 blocks.
        ASSERT_EQ(w.CloseSubFile(256), S_OK);
        const std::vector<uint8_t> h0 = ReadAll(base + ".H0");
        ASSERT_EQ(h0.size(), size_t(2 * c.channels * 2));
        std::vector<int16_t> got(h0.size() / 2);
        std::memcpy(got.data(), h0.data(), h0.size());
        EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + c.channels), c.want) << c.special;
        // One report per finished block, even though both blocks came in a single buffer.
        ASSERT_EQ(spy.levels.size(), 2u);
        EXPECT_EQ(spy.levels[0].size, 12);
        EXPECT_EQ(spy.levels[0].left, c.want[0]);
        // Mono reports its value as both levels.
        EXPECT_EQ(spy.levels[0].right, c.channels == 2 ? c.want[1] : c.want[0]);
    }
}

// No file is open and no media type is set during the buffer checks, so the writer works with its
// default of 16-bit stereo, 4 bytes a frame. Of the 7 bytes only the first 4 form a frame.
TEST_F(SubFileWriterTest, BadBuffersAndSilence) {
    CSubFileWriter w;
    uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(w.ProcessBuffer(nullptr, 4), E_POINTER);
    EXPECT_EQ(w.ProcessBuffer(bytes, -2), E_INVALIDARG);
    EXPECT_EQ(w.ProcessBuffer(bytes, 3), S_OK); // less than a stereo frame: nothing
    EXPECT_EQ(w.ProcessBuffer(bytes, 7), S_OK); // an odd length: the whole frame only
    EXPECT_EQ(w.SetMediaType(nullptr), E_POINTER);
    EXPECT_EQ(w.BufferCB(nullptr), E_POINTER);
    // Silence is written into the caller's own buffer, so whatever uses that buffer afterwards
    // gets zeros too. This is why ProcessBuffer takes a non-const pointer.
    w.SetSilence(true);
    EXPECT_EQ(w.ProcessBuffer(bytes, 12), S_OK);
    for (uint8_t b : bytes)
        EXPECT_EQ(b, 0);
    // A peak file left open is closed when the next opens, and by the destructor.
    const std::string a = dir.file("a"), b = dir.file("b");
    {
        CSubFileWriter x;
        ASSERT_EQ(x.OpenSubFile(a.c_str()), S_OK);
        ASSERT_EQ(x.OpenSubFile(b.c_str()), S_OK);
        EXPECT_TRUE(x.IsOpen());
        // Two channels without a SetMediaType call: the default.
        EXPECT_EQ(x.Channels(), 2);
    }
    EXPECT_TRUE(testsupport::HaveTool("true"));
    EXPECT_EQ(ReadAll(a + ".H0").size(), 0u);
    EXPECT_EQ(ReadAll(b + ".H0").size(), 0u);
}

// Little wave files by hand: the length reader's rules.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t fmtSize,
                          uint32_t dataBytes, uint32_t declaredData = 0xFFFFFFFFu,
                          bool extensibleFloat = false) {
    std::vector<uint8_t> w;
    // The bytes are written one by one, lowest first, so the file is little-endian on any host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        w.push_back(uint8_t(v));
        w.push_back(uint8_t(v >> 8));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size stays 0 in every file, including the ones expected to parse, so the reader
    // must go by the chunks and the real file length.
    u32(0);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T'});
    u32(3);
    w.insert(w.end(), {'a', 'b', 'c', 0}); // an odd chunk and its pad byte
    w.insert(w.end(), {'f', 'm', 't', ' '});
    u32(fmtSize);
    const size_t fmt = w.size();
    u16(tag);
    u16(channels);
    u32(48000);
    u32(48000u * channels * bits / 8);
    u16(uint16_t(channels * bits / 8));
    u16(bits);
    // The extensible form adds 24 bytes to the basic 16, making 40. The real format is the first
    // field of the subformat, 1 for PCM or 3 for float, and the reader has to look there because
    // the tag itself is the same for both.
    if (tag == 0xFFFE) {
        u16(22);
        u16(bits);
        u32(3);
        u16(extensibleFloat ? 3 : 1);
        w.insert(w.end(),
                 {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    }
    // Brings the format block to the declared size: 14 cuts off the bits field, 18 and 44 pad with
    // zeros. The limit of 64 keeps an absurd size from growing the file.
    w.resize(fmt + std::min<uint32_t>(fmtSize, 64), 0);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    // The default value means "declare what is really there"; another value makes the header
    // disagree with the file, as in a recording that was cut off.
    u32(declaredData == 0xFFFFFFFFu ? dataBytes : declaredData);
    w.resize(w.size() + dataBytes, 0x11);
    return w;
}

// Frames are the data bytes divided by the bytes of one frame: 24-bit stereo has 6, so 6000 bytes
// are 1000 frames. The cut recording declares 400000 bytes but holds 4000, and the answer comes
// from the 4000. Zero channels or bits must be refused, as they would make the frame size, the
// divisor, zero.
TEST(WaveLength, PcmFloatAndExtensibleAreMeasuredBadFilesRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
        int64_t frames;
    } cases[] = {
        {"pcm stereo", Wave(1, 2, 16, 16, 4000), true, 1000},
        {"pcm mono 18-byte fmt", Wave(1, 1, 16, 18, 4000), true, 2000},
        {"float stereo", Wave(3, 2, 32, 16, 8000), true, 1000},
        {"extensible pcm 24-bit", Wave(0xFFFE, 2, 24, 40, 6000), true, 1000},
        {"extensible float", Wave(0xFFFE, 1, 32, 40, 8000, 0xFFFFFFFFu, true), true, 2000},
        {"cut recording: what the file holds", Wave(1, 2, 16, 16, 4000, 400000), true, 1000},
        {"mp3 tag", Wave(0x55, 2, 16, 16, 4000), false, 0},
        {"fmt of 14 bytes", Wave(1, 2, 16, 14, 4000), false, 0},
        {"fmt of 44 bytes", Wave(1, 2, 16, 44, 4000), false, 0},
        {"empty data", Wave(1, 2, 16, 16, 0), false, 0},
        {"zero channels", Wave(1, 0, 16, 16, 4000), false, 0},
        {"zero bits", Wave(1, 2, 0, 16, 4000), false, 0},
    };
    for (const Case& c : cases) {
        TWaveLength w;
        EXPECT_EQ(ParseWaveLength(c.file.data(), c.file.size(), &w), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(w.frames, c.frames) << c.what;
    }
    // A "fmt " that claims more than the file holds is refused before it is read.
    std::vector<uint8_t> big = Wave(1, 2, 16, 16, 0);
    big.resize(12 + 12 + 8); // RIFF head, LIST chunk, fmt head
    // This is the low byte of the format chunk's size. The chunk now claims 32 bytes while the
    // buffer ends right after its head.
    big[big.size() - 4] = 32;
    TWaveLength w;
    EXPECT_FALSE(ParseWaveLength(big.data(), big.size(), &w));
    EXPECT_FALSE(ParseWaveLength(nullptr, 0, &w));
    const std::vector<uint8_t> pcm = Wave(1, 2, 16, 16, 4000);
    // The heads and the format block take 56 bytes, so the cuts run from 0 to 55 and the longest
    // still lacks one byte of the data chunk's head.
    for (size_t cut = 0; cut < pcm.size() - 4000; ++cut)
        EXPECT_FALSE(ParseWaveLength(pcm.data(), cut, &w)) << cut;
}

// The length fix: sox's float and 24-bit files measured as soxi counts them; a channel count that
// is not the writer's leaves the peak file as written.
TEST_F(SubFileWriterTest, TheLengthFixMeasuresTheWaveBeside) {
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox is needed";
    struct Case {
        const char* options;
        int channels;
        int writerChannels;
        bool fixed;
    } cases[] = {
        {"-b 16 -c 2", 2, 2, true},
        {"-e floating-point -b 32 -c 2", 2, 2, true},
        {"-b 24 -c 2", 2, 2, true},
        {"-b 16 -c 1", 1, 2, false},
    };
    for (const Case& c : cases) {
        const std::string base = dir.file("fix");
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 48000 " + std::string(c.options) + " '" + base +
                                          ".WAV' synth 0.25 sine 440"),
                  0);
        std::string soxi;
        // soxi -s prints the number of samples per channel, which is the same unit as the reader's
        // frames.
        testsupport::RunCommand("soxi -s '" + base + ".WAV'", &soxi);
        TWaveLength len;
        ASSERT_TRUE(ReadWaveLength((base + ".WAV").c_str(), &len)) << c.options;
        EXPECT_EQ(len.frames, std::stoll(soxi)) << c.options;
        CSubFileWriter w;
        ASSERT_EQ(w.OpenSubFile((base + ".WAV").c_str()), S_OK);
        WAVEFORMATEX f;
        const AM_MEDIA_TYPE t = AudioType(&f, c.writerChannels);
        w.SetMediaType(&t);
        // 300 blocks are 38400 frames, far more than the 12000 in the quarter-second wave, so a
        // working fix has to shorten the peak file.
        std::vector<int16_t> s(size_t(300 * 128 * c.writerChannels), 100);
        w.ProcessBuffer(reinterpret_cast<uint8_t*>(s.data()), int64_t(s.size() * 2));
        // -1 means no usable length. The mono wave gives it to a stereo writer although the file
        // itself can be read.
        EXPECT_EQ(w.GetFileLengthSamples(), c.fixed ? len.frames : -1) << c.options;
        ASSERT_EQ(w.CloseSubFile(-1), S_OK);
        // For stereo, the 300 blocks as written take 1200 bytes, while the fixed length, 12000 /
        // 128 = 93 blocks, takes 372.
        const size_t written = size_t(300 * c.writerChannels * 2);
        const size_t fixed = size_t(len.frames / 128 * c.writerChannels * 2);
        EXPECT_EQ(ReadAll(base + ".H0").size(), c.fixed ? fixed : written) << c.options;
    }
    // No wave beside: the peaks stay as written.
    CSubFileWriter w;
    ASSERT_EQ(w.OpenSubFile(dir.file("alone").c_str()), S_OK);
    std::vector<int16_t> s(128 * 2 * 3, 1);
    w.ProcessBuffer(reinterpret_cast<uint8_t*>(s.data()), int64_t(s.size() * 2));
    EXPECT_EQ(w.CloseSubFile(-1), S_OK);
    // Three stereo blocks at 4 bytes each.
    EXPECT_EQ(ReadAll(dir.file("alone.H0")).size(), 12u);
}

// ---- snapshots ----

struct FakeSample final : IMediaSample {
    // Holds the picture that GetPointer exposes directly; the pointer is good only while the
    // sample lives and the vector is not resized.
    std::vector<uint8_t> bytes;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetPointer(BYTE** buffer) override {
        *buffer = bytes.data();
        return S_OK;
    }
    STDMETHODIMP_(LONG) GetSize() override { return LONG(bytes.size()); }
    // The sample has no times, so a snapshot must not depend on them.
    STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP IsSyncPoint() override { return S_OK; }
    STDMETHODIMP SetSyncPoint(BOOL) override { return S_OK; }
    STDMETHODIMP IsPreroll() override { return S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL) override { return S_OK; }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return LONG(bytes.size()); }
    STDMETHODIMP SetActualDataLength(LONG) override { return S_OK; }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE**) override { return S_FALSE; }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL) override { return S_OK; }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
};

// The grabber delivers its sample on a thread of its own when a callback is set.
struct FakeGrabber final : IQZGrabberCallbackControl {
    FakeSample* sample = nullptr;
    std::vector<std::thread> threads;
    int dropped = 0;
    // A std::thread that is still joinable ends the program when destroyed, so every delivery is
    // joined here. The tests declare the sample before the grabber, so it is still alive while
    // these threads finish.
    ~FakeGrabber() {
        for (auto& t : threads)
            t.join();
    }
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetSnapshotCallback(ISnapShot* callback) override {
        // A null callback means the snapshot withdraws its request; it is counted and starts no
        // thread.
        if (!callback) {
            ++dropped;
            return S_OK;
        }
        if (sample)
            threads.emplace_back([callback, s = sample] { callback->BufferCB(s); });
        return S_OK;
    }
};

VIDEOINFOHEADER Header(int w, int h, DWORD image) {
    VIDEOINFOHEADER v{};
    v.bmiHeader.biSize = 0; // corrected to 40
    v.bmiHeader.biWidth = w;
    v.bmiHeader.biHeight = h;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 24;
    // An image size of 0 is how the timeout test makes a header the snapshot will refuse.
    v.bmiHeader.biSizeImage = image;
    return v;
}

TEST_F(SubFileWriterTest, ASnapshotIsAJpegWithTheBarRowOfTheSample) {
    // The row is 192 bytes, already a multiple of 4, so the 24-bit rows need no padding.
    const int w = 64, h = 48, stride = w * 3;
    FakeSample sample;
    sample.bytes.assign(size_t(stride * h), 0x20);
    // A white bar over the top eight rows (the last rows of the bottom-up picture), left half.
    for (int y = h - 8; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 3; ++c)
                sample.bytes[size_t(y * stride + x * 3 + c)] = 0xF0;
    FakeGrabber grabber;
    grabber.sample = &sample;
    CSnapShot snap;
    EXPECT_FALSE(snap.IsSnapshotReady());
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    VIDEOINFOHEADER vih = Header(w, h, DWORD(stride * h));
    type.cbFormat = sizeof vih;
    type.pbFormat = reinterpret_cast<BYTE*>(&vih);
    type.formattype = FORMAT_VideoInfo;
    EXPECT_EQ(snap.SetFormats(nullptr, &vih), E_POINTER);
    ASSERT_EQ(snap.SetFormats(&type, &vih), S_OK);
    vih.bmiHeader.biWidth = 1; // the snapshot holds its own copy
    snap.SetGrabber(&grabber);
    EXPECT_TRUE(snap.IsSnapshotReady());
    const std::string jpg = dir.file("snap.jpg");
    ASSERT_EQ(snap.TakeSnapshot(jpg.c_str()), S_OK);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("jpeginfo -c '" + jpg + "'", &out), 0) << out;
    if (!testsupport::SystemPython().empty()) {
        out.clear();
        // The three points tell the orientation: (8, 3) lies in the bar, (56, 3) is right of it
        // and (8, 40) below. A picture saved upside down would have the bar at row 40 instead.
        testsupport::RunCommand(testsupport::SystemPython() +
                                    " -c \"from PIL import Image; im = Image.open('" + jpg +
                                    "').convert('L'); print(im.size[0], im.size[1], im.getpixel((8, 3)), "
                                    "im.getpixel((56, 3)), im.getpixel((8, 40)))\"",
                                &out);
        int W = 0, H = 0, bar = 0, right = 0, below = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d", &W, &H, &bar, &right, &below), 5) << out;
        EXPECT_EQ(W, w);
        EXPECT_EQ(H, h);
        // The bar was filled with 240 and the rest with 32; the limits of 220 and 50 leave room
        // for JPEG loss.
        EXPECT_GT(bar, 220);
        EXPECT_LT(right, 50);
        EXPECT_LT(below, 50);
    }
    // A path that cannot be written: the failure is the answer.
    EXPECT_EQ(snap.TakeSnapshot(dir.file("no/such/folder/x.jpg").c_str()), E_FAIL);
}

TEST_F(SubFileWriterTest, NoGrabberOrAnEmptyHeaderTimesOutWithoutAFile) {
    FakeSample sample;
    sample.bytes.assign(64 * 48 * 3, 0x80);
    FakeGrabber grabber;
    grabber.sample = &sample;
    CSnapShot snap;
    // With no snapshot under way there is nothing to cancel, and the answer is a failure code.
    EXPECT_EQ(snap.CancelSnapshot(), E_FAIL);
    // No grabber: the full five seconds, then E_FAIL.
    const DWORD start = GetTickCount();
    EXPECT_EQ(snap.TakeSnapshot(dir.file("none.jpg").c_str()), E_FAIL);
    // The limit is a little under 5000 because GetTickCount advances in steps of several
    // milliseconds. The unsigned subtraction stays right even if the counter wraps.
    EXPECT_GE(GetTickCount() - start, 4900u);
    // A header with image size 0: the grabber's sample is refused, no file, the wait runs out.
    AM_MEDIA_TYPE type{};
    VIDEOINFOHEADER vih = Header(64, 48, 0);
    ASSERT_EQ(snap.SetFormats(&type, &vih), S_OK);
    snap.SetGrabber(&grabber);
    // The sample holds a full picture, so it is the header alone that causes the refusal. The
    // short timeout of 300 ms spares the test a second wait of five seconds.
    EXPECT_EQ(snap.TakeSnapshot(dir.file("zero.jpg").c_str(), 300), E_FAIL);
    EXPECT_FALSE(testsupport::WaitForFile(dir.file("zero.jpg"), 50));
    // By the time the wait has run out, the callback must have been withdrawn from the grabber, or
    // a late sample could still reach the snapshot.
    EXPECT_GE(grabber.dropped, 1);
    EXPECT_EQ(snap.BufferCB(nullptr), E_POINTER);
    void* out = nullptr;
    EXPECT_EQ(snap.QueryInterface(IID_ISnapShot, &out), S_OK);
    EXPECT_EQ(out, static_cast<ISnapShot*>(&snap));
    EXPECT_EQ(snap.QueryInterface(IID_IQZBufferCallback, &out), E_NOINTERFACE);
    // The pointer still held the snapshot from the query before, so a refused query must clear it
    // as COM requires.
    EXPECT_EQ(out, nullptr);
    snap.SetGrabber(nullptr);
}

} // namespace
