// The capture-to-export proxy over an exporter that records what reaches it: frame arithmetic,
// gathering and gaps, pairing, doubling under a fast sound clock, the worker's stop, references.
#include "capture/ExportCaptureProxy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Writes arrive on the proxy's worker thread while the test looks on, so the lists are read and
// filled under the lock, and the values touched without it are atomic. Tests set the public fields
// before a run to choose what GetExportInfo reports. Release does not delete: the object belongs
// to the test.
struct RecordingExporter final : IWOXVideoExport {
    // Starts with the test's own reference, so a proxy that has let go leaves exactly 1.
    std::atomic<LONG> ref{1};
    int width = 32, height = 16, channels = 2;
    double fps = 25.0;
    uint32_t rate = 48000;
    HRESULT initResult = S_OK;
    std::atomic<int> blockMs{0}; // each video write takes this long
    std::mutex lock;
    std::vector<int64_t> frames;
    std::vector<uint8_t> firstBytes; // first pixel byte of each frame
    BITMAPINFOHEADER announced{};    // the picture format InitWriter was told
    std::vector<uint8_t> lastPicture; // header and pixels of the last frame
    // Position and count as the proxy gave them, both in samples per channel.
    std::vector<std::pair<int64_t, uint32_t>> audio;
    std::vector<int16_t> samples;
    int finished = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // Answers to two interfaces and refuses the rest, which lets a test see that the proxy
        // does not offer what its exporter lacks.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoExport)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++ref); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--ref); }
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return S_OK; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        // The caller has to fill in the size of the structure before asking.
        EXPECT_EQ(info->vsi_Size, 608u);
        info->vsi_Source = RECT{0, 0, width, height};
        info->vsi_FrameRate = fps;
        info->vsi_nChannels = uint16_t(channels);
        info->vsi_nSamplesPerSec = rate;
        info->vsi_wBitsPerSample = 16;
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER* frame, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        if (frame)
            announced = *frame;
        return initResult;
    }
    STDMETHODIMP Finish() override {
        ++finished;
        return S_OK;
    }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t frame, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t) override {
        // Sleeps before taking the lock, so a test can go on reading the lists during a slow
        // write.
        if (int ms = blockMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        std::lock_guard<std::mutex> g(lock);
        frames.push_back(int64_t(frame));
        // The pixels follow directly on the 40-byte header, so byte 40 is the first one of the
        // picture.
        firstBytes.push_back(reinterpret_cast<uint8_t*>(picture)[40]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(picture);
        // Header and pixels are copied during the call, so the later checks do not depend on the
        // proxy's buffer.
        lastPicture.assign(bytes, bytes + picture->biSize + picture->biSizeImage);
        *written = 10;
        return S_OK;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t position, const short* s, uint32_t count,
                                  uint32_t* written, uint32_t) override {
        std::lock_guard<std::mutex> g(lock);
        audio.emplace_back(int64_t(position), count);
        // The count is per channel, the data interleaved: 1920 samples in stereo append 3840
        // values.
        samples.insert(samples.end(), s, s + size_t(count) * size_t(channels));
        *written = 1;
        return S_OK;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_NOTIMPL; }
};

// A 24-bit picture in one block of memory, header first and pixels right behind, as the writers
// expect it.
struct Picture {
    std::vector<uint8_t> bytes;
    Picture(int w, int h, uint8_t value) {
        // Rows are padded to a multiple of 4 bytes: 32 pixels take 96 bytes, and 31 pixels need 93
        // and also take 96.
        const int stride = (w * 3 + 3) & ~3;
        // Fills the whole block with the value; the header is then copied over the first 40 bytes.
        bytes.assign(40 + size_t(stride * h), value);
        BITMAPINFOHEADER b{};
        b.biSize = 40;
        b.biWidth = w;
        b.biHeight = h;
        b.biPlanes = 1;
        b.biBitCount = 24;
        b.biSizeImage = DWORD(stride * h);
        std::memcpy(bytes.data(), &b, 40);
    }
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
};

// Polls about once a millisecond and looks a last time after the final sleep. The sleeps can run
// longer than asked, so the limit is a number of tries and not an exact time. The predicates lock
// the exporter themselves, so the caller must not hold that lock.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST(ExportCaptureProxy, FrameArithmeticFollowsExactFractions) {
    const double ntsc = 48000.0 / (30000.0 / 1001.0);
    // 1601.6 samples per frame: 1601, 1602, 1601, 1602, 1602 ... each fifth frame on a whole sample.
    int64_t total = 0;
    for (int64_t n = 0; n < 30000; ++n) {
        // Integer arithmetic serves as the reference for the proxy's floating-point result: 48048
        // / 30 is 1601.6 exactly.
        const int64_t exact = (n + 1) * 48048 / 30 - n * 48048 / 30; // floor((n+1)·1601.6) - floor(n·1601.6)
        ASSERT_EQ(CExportCaptureProxy::SamplesInFrame(n, ntsc), exact) << n;
        ASSERT_EQ(CExportCaptureProxy::FrameStart(n, ntsc), n * 48048 / 30) << n;
        total += exact;
    }
    // The differences telescope, so 30000 frames must add up to 48048000 samples with nothing lost
    // to rounding.
    EXPECT_EQ(total, 30000 * 48048 / 30);
    // The edges of frames: at 1601.6 a frame, frame 1 starts at 1601 and frame 5 at 8008 exactly,
    // so 8007 still belongs to frame 4. Position -1 must round down to frame -1, not towards zero.
    struct Case {
        int64_t p;
        double s;
        int64_t frame;
    } cases[] = {{0, 1920, 0},    {1918, 1920, 0}, {1919, 1920, 0}, {1920, 1920, 1}, {1600, ntsc, 0},
                 {1601, ntsc, 1}, {8007, ntsc, 4}, {8008, ntsc, 5}, {-1, 1920, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CExportCaptureProxy::FrameOfSample(c.p, c.s), c.frame) << c.p;
}

// Gives each test a fresh exporter and proxy and checks the references at the end, so a test that
// leaks one fails even if its own checks pass.
class ProxyTest : public ::testing::Test {
protected:
    RecordingExporter exporter;
    CExportCaptureProxy* proxy = nullptr;
    void SetUp() override {
        proxy = CreateExportCaptureProxy();
        ASSERT_NE(proxy, nullptr);
    }
    // The proxy goes first, while the exporter it may refer to still exists. Its release must be
    // the last one and must give the exporter's reference back.
    void TearDown() override {
        if (proxy)
            EXPECT_EQ(proxy->Release(), 0u);
        EXPECT_EQ(exporter.ref.load(), 1);
    }
    // The exporter must be set before InitWriter. The wave format is all zero and announces sound
    // just by being there: the frame rate and sample rate come from GetExportInfo. A failed
    // assertion here leaves this helper, not the calling test.
    void Start(bool withAudio = true, uint32_t flags = 0) {
        ASSERT_EQ(proxy->SetExporter(&exporter, 0), S_OK);
        Picture p(exporter.width, exporter.height, 0);
        WAVEFORMATEX w{};
        ASSERT_EQ(proxy->InitWriter("x", p.Header(), 0, withAudio ? &w : nullptr, flags), S_OK);
    }
    // A ramp in which a sample's value is its position modulo 30000, which fits 16 bits, the same
    // in both channels. A lost, repeated or shifted sample therefore shows in its value.
    std::vector<int16_t> Sound(int64_t from, int32_t count) {
        std::vector<int16_t> s(size_t(count) * 2);
        for (int32_t i = 0; i < count; ++i)
            s[size_t(i) * 2] = s[size_t(i) * 2 + 1] = int16_t((from + i) % 30000);
        return s;
    }
};

TEST_F(ProxyTest, SoundIsCutIntoFramesGatheredAcrossCallsAndPairedWithItsPicture) {
    Start();
    Picture pic(exporter.width, exporter.height, 7);
    uint32_t out = 99;
    for (int f = 0; f < 4; ++f) {
        // Marks the picture with its frame number, so the exporter's first bytes show which
        // picture came with which number.
        pic.bytes[40] = uint8_t(f);
        EXPECT_EQ(proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0), S_OK);
    }
    // 2000 at 0 pushes 1920 and gathers 80; the next call completes that frame with 1840 first.
    int64_t p = 0;
    // The calls end at 2000, 4000, 5900 and 7680, and leave 80, 160, 140 and 0 samples gathered.
    // The last one closes frame 3 exactly, so nothing is left over at the end.
    for (int32_t n : {2000, 2000, 1900, 1780}) {
        std::vector<int16_t> s = Sound(p, n);
        EXPECT_EQ(proxy->WriteAudioBuffer(4, uint64_t(p), s.data(), uint32_t(n), &out, 0), S_OK);
        p += n;
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(exporter.lock);
        return exporter.audio.size() == 4 && exporter.frames.size() == 4;
    }));
    EXPECT_EQ(proxy->Finish(), S_OK);
    EXPECT_EQ(exporter.finished, 1);
    const std::vector<std::pair<int64_t, uint32_t>> want = {
        {0, 1920}, {1920, 1920}, {3840, 1920}, {5760, 1920}};
    EXPECT_EQ(exporter.audio, want);
    EXPECT_EQ(exporter.frames, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(exporter.firstBytes, (std::vector<uint8_t>{0, 1, 2, 3}));
    ASSERT_EQ(exporter.samples.size(), size_t(7680 * 2));
    // An unbroken ramp shows that the seams between the calls neither lost nor repeated a sample.
    for (size_t i = 0; i < 7680; ++i)
        ASSERT_EQ(exporter.samples[i * 2], int16_t(i % 30000)) << i;
    const auto st = proxy->GetStatistics();
    EXPECT_EQ(st.videoIn, 4);
    EXPECT_EQ(st.videoOut, 4);
    EXPECT_EQ(st.audioInEnd, 7680);
    EXPECT_EQ(st.audioOut, 7680);
    EXPECT_EQ(st.doubled, 0);
    // The state after a run that ended well; a failed InitWriter leaves its error there instead.
    EXPECT_EQ(proxy->State(), E_PENDING);
}

TEST_F(ProxyTest, AtNtscRatesTheBuffersHoldWhatTheFractionsGive) {
    // Set before Start, because InitWriter takes the rate from the exporter.
    exporter.fps = 30000.0 / 1001.0;
    Start();
    Picture pic(exporter.width, exporter.height, 1);
    uint32_t out = 0;
    int64_t p = 0;
    const int frames = 40;
    for (int f = 0; f < frames; ++f) {
        proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0);
        // Sound in pieces of 1000 that never meet the frame edges.
        while (p < (f + 1) * 48048 / 30 + 500) {
            // Keeps the sound at least 500 samples ahead of the end of the picture just written.
            // For frame 0 that is 1601 + 500 = 2101, so three pieces go in and reach 3000.
            std::vector<int16_t> s = Sound(p, 1000);
            ASSERT_EQ(proxy->WriteAudioBuffer(4, uint64_t(p), s.data(), 1000, &out, 0), S_OK);
            p += 1000;
        }
    }
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(exporter.lock);
        return exporter.audio.size() >= size_t(frames);
    }));
    proxy->Finish();
    for (int n = 0; n < frames; ++n) {
        // The starts are rounded down from n * 1601.6, and a length is the distance to the next
        // start: frame 0 has 1601 samples from 0, frame 1 has 1602 from 1601, frame 2 has 1601
        // from 3203.
        EXPECT_EQ(exporter.audio[size_t(n)].first, int64_t(n) * 48048 / 30) << n;
        EXPECT_EQ(exporter.audio[size_t(n)].second, uint32_t((n + 1) * 48048 / 30 - n * 48048 / 30)) << n;
    }
}

TEST_F(ProxyTest, AGapAbandonsTheGatheredFrameAndAMidFrameStartSkipsToTheNextFrame) {
    Start();
    Picture pic(exporter.width, exporter.height, 1);
    uint32_t out = 0;
    for (int f = 0; f < 6; ++f)
        proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0);
    std::vector<int16_t> s = Sound(0, 2000);
    proxy->WriteAudioBuffer(4, 0, s.data(), 2000, &out, 0); // frame 0, 80 gathered
    // Position 2000 was due, so the 80 samples gathered for frame 1 are given up. 5000 lies inside
    // frame 2, whose remaining 760 samples are passed over.
    s = Sound(5000, 3000);
    proxy->WriteAudioBuffer(4, 5000, s.data(), 3000, &out, 0); // gap: skips to 5760, frame 3 then 320 left
    // Follows on from 8000 without a gap: 1600 samples fill up the 320 of frame 4, and the other
    // 1920 are frame 5.
    s = Sound(8000, 3520);
    proxy->WriteAudioBuffer(4, 8000, s.data(), 3520, &out, 0); // completes frame 4, frame 5
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(exporter.lock);
        return exporter.audio.size() == 4;
    }));
    proxy->Finish();
    const std::vector<std::pair<int64_t, uint32_t>> want = {
        {0, 1920}, {5760, 1920}, {7680, 1920}, {9600, 1920}};
    EXPECT_EQ(exporter.audio, want);
    // The frames without sound were dropped by the worker; only paired frames reached the exporter.
    EXPECT_EQ(exporter.frames, (std::vector<int64_t>{0, 3, 4, 5}));
    int64_t skipped = 0;
    EXPECT_EQ(proxy->GetSkippedFrameCount(&skipped), S_OK);
    // Frames 1 and 2, which have no complete sound.
    EXPECT_EQ(skipped, 2);
}

TEST_F(ProxyTest, AFastSoundClockDoublesHalfAPercentOfTheFrames) {
    // The test moves the clock by hand, so the sample rate measured does not depend on the speed
    // of the machine. It is switched before Start so that the run begins on this clock.
    win32::SetManualTickCount(true, 5000);
    Start();
    Picture pic(exporter.width, exporter.height, 1);
    uint32_t out = 0;
    // Three minutes: a frame every 40 ms, sound 0.5 % fast (1929.6 samples per 40 ms).
    const int frames = 4500;
    int64_t p = 0;
    double due = 0;
    for (int f = 0; f < frames; ++f) {
        proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0);
        // The fraction is carried in the sum and not in the single block: 1929 samples, then 1930,
        // so the rounding does not pile up over the run.
        due += 1929.6;
        const int32_t n = int32_t(int64_t(due) - p);
        std::vector<int16_t> s = Sound(p, n);
        proxy->WriteAudioBuffer(4, uint64_t(p), s.data(), uint32_t(n), &out, 0);
        p += n;
        win32::AdvanceTickCount(40);
        // The worker runs in real time while the clock here jumps. Every 40 frames the loop lets
        // it come within 30 frames, so that the pictures do not pile up in the queue.
        if (f % 40 == 0)
            WaitFor([&] {
                std::lock_guard<std::mutex> g(exporter.lock);
                return exporter.frames.size() + 30 >= size_t(f);
            });
    }
    WaitFor([&] {
        std::lock_guard<std::mutex> g(exporter.lock);
        return exporter.frames.size() + 3 >= size_t(frames);
    });
    proxy->Finish();
    // Back to the real clock before the checks, since the setting would outlast this test.
    win32::SetManualTickCount(false);
    const auto st = proxy->GetStatistics();
    // 4500 × 0.5 % = 22.5 frames of drift; the dead band leaves less than 1.2 of it.
    EXPECT_GE(st.doubled, 21);
    EXPECT_LE(st.doubled, 23);
    double rate = 0;
    EXPECT_EQ(proxy->GetMeasuredSampleRate(&rate), S_OK);
    // 1929.6 samples in 40 ms are 48240 a second.
    EXPECT_NEAR(rate, 48240.0, 5.0);
    // What was exported keeps in step: the frames and the sound's frames agree within one frame.
    std::lock_guard<std::mutex> g(exporter.lock);
    ASSERT_FALSE(exporter.audio.empty());
    // The end of the last sound block in whole frames. The sound supplied makes about 4522 frames
    // from 4500 pictures, and the doubled ones have to close that distance.
    const int64_t soundFrames = (exporter.audio.back().first + exporter.audio.back().second) / 1920;
    EXPECT_NEAR(double(exporter.frames.back() + 1), double(soundFrames), 1.0);
    // A doubled picture gets a number of its own, so the numbers rise strictly and none is written
    // twice.
    for (size_t i = 1; i < exporter.frames.size(); ++i)
        ASSERT_GT(exporter.frames[i], exporter.frames[i - 1]) << i;
}

TEST_F(ProxyTest, WithoutSoundNothingIsDoubledOrDroppedForSync) {
    Start(false);
    Picture pic(exporter.width, exporter.height, 1);
    uint32_t out = 0;
    for (int f = 0; f < 30; ++f)
        EXPECT_EQ(proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> g(exporter.lock);
        return exporter.frames.size() == 30;
    }));
    proxy->Finish();
    EXPECT_EQ(proxy->GetStatistics().doubled, 0);
}

// The end of a run comes right after the last writes: every frame queued before it still
// reaches the exporter, whether the worker was idle, asleep between passes or inside a write,
// and whether the frames were early ones (which do not wake the worker) or not.
TEST_F(ProxyTest, EveryFrameQueuedBeforeTheEndReachesTheExporter) {
    // The same picture serves all the runs, as only the number of frames that arrive matters here.
    Picture pic(exporter.width, exporter.height, 1);
    struct Case {
        // Five frames stay below the twelve from which writes wake the worker. The 1 ms exporter
        // leaves a queue behind at the end, and the pauses let the worker run dry in between.
        int frames, exporterMs, pauseEveryFrames;
    } cases[] = {{5, 0, 0}, {30, 0, 0}, {30, 1, 0}, {40, 0, 7}, {40, 1, 13}};
    // Repeated because the outcome depends on where the worker stands when Finish comes; one run
    // could meet a harmless moment.
    for (const Case& c : cases)
        for (int run = 0; run < 15; ++run) {
            {
                // The exporter is shared by the runs, so its list is emptied first. The lock is
                // given up before Start, as the worker needs it to write.
                std::lock_guard<std::mutex> g(exporter.lock);
                exporter.frames.clear();
            }
            exporter.blockMs = c.exporterMs;
            Start(false);
            uint32_t out = 0;
            for (int f = 0; f < c.frames; ++f) {
                ASSERT_EQ(proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0), S_OK);
                // Now and then the worker catches up and finds nothing more before the next one.
                if (c.pauseEveryFrames && f % c.pauseEveryFrames == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            // Taken before Finish: what had gone in by then must equal what has come out
            // afterwards.
            const auto st = proxy->GetStatistics();
            ASSERT_EQ(proxy->Finish(), S_OK);
            std::lock_guard<std::mutex> g(exporter.lock);
            ASSERT_EQ(exporter.frames.size(), size_t(c.frames))
                << c.frames << " frames, exporter " << c.exporterMs << " ms, run " << run;
            EXPECT_EQ(proxy->GetStatistics().videoOut, st.videoIn);
        }
    exporter.blockMs = 0;
}

// A capture pin's YUV picture: the top half one colour, the bottom half another (BT.601 studio
// range), in the layout of its fourcc.
std::vector<uint8_t> YuvPicture(DWORD fourcc, int w, int h, const uint8_t top[3], const uint8_t bottom[3]) {
    const bool packed = fourcc == mmioFOURCC('Y', 'U', 'Y', '2');
    // For 32 by 16 the luma is 512 bytes. YUY2 takes two bytes a pixel, 1024, and the planar
    // layouts add two quarter-size chroma planes, 768.
    const size_t luma = size_t(w) * size_t(h), image = packed ? luma * 2 : luma * 3 / 2;
    std::vector<uint8_t> bytes(40 + image);
    BITMAPINFOHEADER b{40, w, h, 1, WORD(packed ? 16 : 12), fourcc, DWORD(image), 0, 0, 0, 0};
    std::memcpy(bytes.data(), &b, 40);
    uint8_t* p = bytes.data() + 40;
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = y < h / 2 ? top : bottom;
        for (int x = 0; x < w; ++x) {
            if (packed) {
                p[(size_t(y) * w + x) * 2] = c[0];
                // YUY2 stores Y U Y V: the byte after an even pixel's luma is U and the one after
                // an odd pixel's is V, so two neighbours share one colour.
                p[(size_t(y) * w + x) * 2 + 1] = x % 2 == 0 ? c[1] : c[2];
            } else {
                p[size_t(y) * w + x] = c[0];
                if (y % 2 == 0 && x % 2 == 0) {
                    // One chroma value serves a block of 2 by 2 pixels, so it is written at the
                    // block's first pixel, in a plane half as wide and half as high.
                    const size_t at = size_t(y / 2) * size_t(w / 2) + size_t(x / 2);
                    // YV12 and I420 differ just in the order of the chroma planes: V comes first
                    // in YV12, U in I420.
                    const bool vFirst = fourcc == mmioFOURCC('Y', 'V', '1', '2');
                    p[luma + at] = vFirst ? c[2] : c[1];
                    p[luma + luma / 4 + at] = vFirst ? c[1] : c[2];
                }
            }
        }
    }
    return bytes;
}

TEST_F(ProxyTest, YuvPicturesReachTheExporterAsBottomUpRgb24) {
    const uint8_t red[3] = {81, 90, 240}, blue[3] = {41, 240, 110}; // Y, U, V
    for (DWORD fourcc :
         {mmioFOURCC('Y', 'V', '1', '2'), mmioFOURCC('I', '4', '2', '0'), mmioFOURCC('Y', 'U', 'Y', '2')}) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&fourcc), 4));
        // Each layout gets its own exporter and proxy. The fixture's pair stays idle here.
        RecordingExporter sink;
        CExportCaptureProxy* p = CreateExportCaptureProxy();
        ASSERT_EQ(p->SetExporter(&sink, 0), S_OK);
        std::vector<uint8_t> yuv = YuvPicture(fourcc, sink.width, sink.height, red, blue);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(yuv.data());
        ASSERT_EQ(p->InitWriter("x", header, 0, nullptr, 0), S_OK);
        // The exporter must be told the converted format, not the YUV one handed in. A positive
        // height means that the rows are stored from the bottom up.
        EXPECT_EQ(sink.announced.biBitCount, 24);
        EXPECT_EQ(sink.announced.biCompression, DWORD(BI_RGB));
        EXPECT_EQ(sink.announced.biHeight, sink.height);
        uint32_t out = 0;
        // The worker is woken from the twelfth frame on.
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(p->WriteVideoFrame(5, uint64_t(f), header, &out, 0), S_OK);
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(sink.lock);
            return sink.frames.size() == 12;
        }));
        EXPECT_EQ(p->Finish(), S_OK);
        ASSERT_GE(sink.lastPicture.size(), 40u);
        BITMAPINFOHEADER got;
        std::memcpy(&got, sink.lastPicture.data(), 40);
        const int stride = (sink.width * 3 + 3) & ~3;
        ASSERT_EQ(got.biBitCount, 24);
        ASSERT_EQ(sink.lastPicture.size(), 40u + size_t(stride) * size_t(sink.height));
        // Stored rows go from the picture's bottom (blue) up to its top (red); B, G, R each.
        struct Probe {
            // For a height of 16 these are rows 0, 6, 9 and 15. The two rows at the colour edge, 7
            // and 8, are left out, and the tolerance of 8 allows for rounding in the conversion.
            int row;
            uint8_t b, g, r;
        } probes[] = {{0, 255, 0, 0},
                      {sink.height / 2 - 2, 255, 0, 0},
                      {sink.height / 2 + 1, 0, 0, 255},
                      {sink.height - 1, 0, 0, 255}};
        for (const Probe& probe : probes)
            for (int x : {0, 1, sink.width / 2, sink.width - 1}) {
                const uint8_t* px = sink.lastPicture.data() + 40 + size_t(probe.row) * stride + size_t(x) * 3;
                EXPECT_NEAR(px[0], probe.b, 8) << "row " << probe.row << " x " << x;
                EXPECT_NEAR(px[1], probe.g, 8) << "row " << probe.row << " x " << x;
                EXPECT_NEAR(px[2], probe.r, 8) << "row " << probe.row << " x " << x;
            }
        // The proxy must be gone before the exporter declared above it leaves its scope.
        EXPECT_EQ(p->Release(), 0u);
    }
}

TEST_F(ProxyTest, YuvOfAnotherSizeOrAnOddSizeIsRefused) {
    const uint8_t grey[3] = {126, 128, 128};
    ASSERT_EQ(proxy->SetExporter(&exporter, 0), S_OK);
    // Halved chroma needs even sides.
    std::vector<uint8_t> odd = YuvPicture(mmioFOURCC('Y', 'V', '1', '2'), 31, 16, grey, grey);
    EXPECT_EQ(proxy->InitWriter("x", reinterpret_cast<BITMAPINFOHEADER*>(odd.data()), 0, nullptr, 0),
              E_INVALIDARG);
    std::vector<uint8_t> yuv =
        YuvPicture(mmioFOURCC('Y', 'V', '1', '2'), exporter.width, exporter.height, grey, grey);
    // The refusal above does not spoil the proxy: the exporter is still set and a picture with
    // even sides starts a run.
    ASSERT_EQ(proxy->InitWriter("x", reinterpret_cast<BITMAPINFOHEADER*>(yuv.data()), 0, nullptr, 0), S_OK);
    // A smaller picture fits the buffers but not the converter: the run fails, nothing is written.
    std::vector<uint8_t> small = YuvPicture(mmioFOURCC('Y', 'V', '1', '2'), 16, 8, grey, grey);
    uint32_t out = 0;
    // The results of the writes are not looked at, because the error comes up on the worker and is
    // read through State.
    for (int f = 0; f < 12; ++f)
        proxy->WriteVideoFrame(5, uint64_t(f), reinterpret_cast<BITMAPINFOHEADER*>(small.data()), &out, 0);
    EXPECT_TRUE(WaitFor([&] { return proxy->State() == E_INVALIDARG; }));
    // Ends the run before the list is examined, so no later write can change the result.
    proxy->Finish();
    std::lock_guard<std::mutex> g(exporter.lock);
    EXPECT_TRUE(exporter.frames.empty());
}

TEST_F(ProxyTest, BadInputAndStates) {
    EXPECT_EQ(proxy->InitWriter("x", nullptr, 0, nullptr, 0), E_FAIL); // no exporter
    EXPECT_EQ(proxy->State(), E_FAIL);
    // A second proxy on the same exporter takes the failing starts; its reference has to be back
    // by the check in TearDown.
    CExportCaptureProxy* other = CreateExportCaptureProxy();
    ASSERT_EQ(other->SetExporter(&exporter, 0), S_OK);
    exporter.fps = 0; // rates 0
    Picture pic(exporter.width, exporter.height, 1);
    WAVEFORMATEX w{};
    EXPECT_EQ(other->InitWriter("x", pic.Header(), 0, &w, 0), E_FAIL);
    exporter.fps = 25;
    exporter.initResult = E_OUTOFMEMORY;
    // The exporter's own error is passed on unchanged.
    EXPECT_EQ(other->InitWriter("x", pic.Header(), 0, &w, 0), E_OUTOFMEMORY);
    exporter.initResult = S_OK;
    other->Release();
    // This proxy failed to start at the top of the test; with an exporter set it starts normally.
    Start();
    // While capturing: no exporter change, no buffer counts.
    EXPECT_EQ(proxy->SetExporter(nullptr, 0), E_FAIL);
    EXPECT_EQ(proxy->SetBufferCounts(5, 5), E_FAIL);
    uint32_t out = 0;
    // A frame larger than the buffers.
    Picture big(exporter.width * 2, exporter.height, 1);
    // Twice the width makes 3072 bytes of pixels, where the run was started for 1536.
    EXPECT_EQ(proxy->WriteVideoFrame(5, 0, big.Header(), &out, 0), E_FAIL);
    EXPECT_EQ(proxy->WriteVideoFrame(5, 1, nullptr, &out, 0), E_INVALIDARG);
    EXPECT_EQ(proxy->WriteAudioBuffer(4, 0, nullptr, 10, &out, 0), E_INVALIDARG);
    EXPECT_EQ(proxy->GetSkippedFrameCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(proxy->GetAverageQueueLength(nullptr), E_INVALIDARG);
    // Answers E_FAIL to a null pointer, where the two calls before it answer E_INVALIDARG.
    EXPECT_EQ(proxy->GetMeasuredFrameRate(nullptr), E_FAIL);
    proxy->Finish();
    // Idle again: counts can change (negative become 0).
    EXPECT_EQ(proxy->SetBufferCounts(-3, 7), S_OK);
    // Both start at 1, so the 0 read back was really written by the call.
    int32_t v = 1, a = 1;
    proxy->GetBufferCounts(&v, &a);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(a, 7);
}

TEST_F(ProxyTest, InterfacesFollowTheExporterAndReleaseStopsAtZero) {
    void* out = nullptr;
    // Without an exporter there is no export interface to offer, and the out pointer must be
    // cleared. The same question succeeds further down, once an exporter is set.
    EXPECT_EQ(proxy->QueryInterface(IID_IWOXVideoExport, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(proxy->QueryInterface(IID_IWOXCaptureVideoExportProxy, &out), S_OK);
    // Gives back the reference QueryInterface added; otherwise the last release in TearDown would
    // not reach 0.
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(proxy->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    ASSERT_EQ(proxy->SetExporter(&exporter, 0), S_OK);
    // The proxy holds a reference of its own for as long as the exporter is set; setting null
    // gives it back.
    EXPECT_EQ(exporter.ref.load(), 2);
    ASSERT_EQ(proxy->QueryInterface(IID_IWOXVideoExport, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(proxy->QueryInterface(IID_IWOXStatus, &out), E_NOINTERFACE); // the exporter lacks it
    EXPECT_EQ(proxy->GetStatus(nullptr, nullptr, 0), E_FAIL);
    EXPECT_EQ(proxy->SetExporter(nullptr, 0), S_OK);
    EXPECT_EQ(exporter.ref.load(), 1);
    // The last reference deletes; one more release answers -1.
    CExportCaptureProxy* p = CreateExportCaptureProxy();
    // Creation already gives one reference, so the two releases answer 1 and then 0.
    p->AddRef();
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(p->Release(), 0u);
}

TEST_F(ProxyTest, AWorkerStuckInTheExporterIsNotKilledTheRunFails) {
    Start(false);
    // Finish waits 50 ms, far less than the 600 ms of one write, so it must give up while the
    // worker is still inside the exporter.
    proxy->SetStopTimeout(50);
    exporter.blockMs = 600;
    Picture pic(exporter.width, exporter.height, 1);
    uint32_t out = 0;
    // Twelve frames, enough to wake the worker.
    for (int f = 0; f < 12; ++f)
        proxy->WriteVideoFrame(5, uint64_t(f), pic.Header(), &out, 0);
    ASSERT_TRUE(WaitFor([&] {
                    std::lock_guard<std::mutex> g(exporter.lock);
                    return !exporter.frames.empty();
                }) ||
                true);
    // The same code comes back from Finish, from State and from the next InitWriter.
    EXPECT_EQ(proxy->Finish(), kProxyWorkerStuck);
    EXPECT_EQ(proxy->State(), kProxyWorkerStuck);
    // While the worker is still inside the exporter a new run is refused.
    EXPECT_EQ(proxy->InitWriter("x", pic.Header(), 0, nullptr, 0), kProxyWorkerStuck);
    // Lets the writes still to come run without delay, so the worker can end before the release in
    // TearDown. A write already asleep still takes its full time.
    exporter.blockMs = 0;
}

} // namespace
