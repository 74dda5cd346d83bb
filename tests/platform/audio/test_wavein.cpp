/*
 * Records through waveIn from the null device and from SDL's disk input, and checks the bytes,
 * flags and order of the buffers that come back. Record runs a whole session for the two data
 * tests: open, prepare, queue, start, drain, reset, unprepare and close. The other tests make
 * these calls themselves to reach refusals and partly filled buffers. On the null device time
 * passes through AdvanceClock, so the amount recorded follows exactly from the milliseconds given.
 */
#include "AudioFixture.h"

namespace {

class WaveIn : public AudioFixture {
protected:
    // Records into buffers of bytesEach until the input gave at least want bytes.
    std::vector<char> Record(const WAVEFORMATEX& f, size_t want, size_t bytesEach, bool virtualClock) {
        // An auto-reset event: a successful wait clears it, and several signals before a wait
        // count as one.
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HWAVEIN h = nullptr;
        EXPECT_EQ(waveInOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
                  MMSYSERR_NOERROR);
        std::vector<char> got;
        if (!h)
            return got;
        // Both vectors keep their size from here on, because the device holds pointers to the
        // headers and their data while they are queued.
        std::vector<std::vector<char>> data(4, std::vector<char>(bytesEach));
        std::vector<WAVEHDR> headers(4);
        for (size_t i = 0; i < 4; ++i) {
            headers[i] = WAVEHDR{data[i].data(), static_cast<DWORD>(bytesEach), 0, 0, 0, 0, nullptr, 0};
            EXPECT_EQ(waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            EXPECT_EQ(waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
        EXPECT_EQ(waveInStart(h), MMSYSERR_NOERROR);
        // Buffers are filled in the order they were queued, so one index going round the four
        // finds the next to finish.
        size_t next = 0;
        while (got.size() < want) {
            // The clock moves in steps of 10 ms, which is 160 bytes at 8000 Hz mono 16-bit; a
            // 700-byte buffer is full after five steps.
            if (virtualClock)
                win32::audio::AdvanceClock(10);
            else if (WaitForSingleObject(event, 20000) != WAIT_OBJECT_0)
                break;
            // Drains every finished buffer, since one wake-up may stand for more than one. The
            // bytes are copied out before the buffer is queued again, as the device will overwrite
            // them.
            while (PolledFlags(headers[next]) & WHDR_DONE) {
                WAVEHDR& w = headers[next];
                got.insert(got.end(), w.lpData, w.lpData + w.dwBytesRecorded);
                EXPECT_EQ(waveInAddBuffer(h, &w, sizeof w), MMSYSERR_NOERROR);
                next = (next + 1) % 4;
            }
        }
        // The buffers are still queued, so closing is refused; the reset hands them all back, and
        // after that they can be unprepared and the device closed.
        EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
        EXPECT_EQ(waveInReset(h), MMSYSERR_NOERROR);
        for (WAVEHDR& w : headers) {
            EXPECT_EQ(w.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
            EXPECT_EQ(waveInUnprepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
        }
        EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
        CloseHandle(event);
        return got;
    }
};

// A sox-made WAV as the null device's input arrives unchanged, then silence.
TEST_F(WaveIn, NullDeviceReadsTheInputFile) {
    const std::string wav = dir_.file("in.wav"), raw = dir_.file("in.raw");
    Sox("-R -n -r 8000 -c 1 -b 16 " + wav + " synth 0.2 whitenoise gain -6");
    Sox(wav + " -t raw " + raw);
    setenv("MOVANTO_AUDIO_IN", wav.c_str(), 1);
    Choose("null");
    const std::vector<char> expected = ReadBytes(raw);
    // 0.2 s make 1,600 frames or 3,200 bytes. With 1,000 more wanted that is 4,200 bytes, six
    // buffers of 700, so the four buffers are reused and the end of the file is passed.
    const std::vector<char> got = Record(Pcm(1, 8000, 16), expected.size() + 1000, 700, true);
    ASSERT_GE(got.size(), expected.size() + 1000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + expected.size(), got.end(), [](char c) { return c == 0; }));
    // The file's format only.
    const WAVEFORMATEX other = Pcm(2, 8000, 16);
    EXPECT_EQ(waveInOpen(nullptr, 0, &other, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

// A sox-made raw file as SDL's disk input arrives through waveIn unchanged.
TEST_F(WaveIn, SdlDiskInputArrivesUnchanged) {
    const std::string raw = dir_.file("disk-in.raw");
    Sox("-R -n -r 8000 -c 2 -b 16 -e signed -t raw " + raw + " synth 0.2 whitenoise gain -6");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // The raw file has no header, so its rate, channels and sample size must agree with the format
    // given to Record below.
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", dir_.file("disk-out.raw").c_str(), 1);
    Choose("sdl", false);
    ASSERT_STREQ(win32::audio::BackendName(), "sdl");
    const std::vector<char> expected = ReadBytes(raw);
    const std::vector<char> got = Record(Pcm(2, 8000, 16), expected.size(), 1024, false);
    ASSERT_GE(got.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
}

TEST_F(WaveIn, RefusesBadHeaders) {
    Choose("null");
    const WAVEFORMATEX f = Pcm(2, 8000, 16);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    char data[64];
    WAVEHDR w{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(waveInAddBuffer(h, &w, sizeof w), WAVERR_UNPREPARED);
    WAVEHDR tiny{data, 2, 0, 0, 0, 0, nullptr, 0}; // less than a frame
    // Preparing accepts the 2-byte buffer; it is queueing that refuses it, as a stereo 16-bit
    // frame takes 4 bytes.
    ASSERT_EQ(waveInPrepareHeader(h, &tiny, sizeof tiny), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(h, &tiny, sizeof tiny), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveInPrepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &w, sizeof w), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    win32::audio::AdvanceClock(1); // 8 frames: part of the buffer
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    EXPECT_EQ(w.dwFlags & WHDR_DONE, WHDR_DONE);
    // 8 frames of 4 bytes, half of the 64-byte buffer.
    EXPECT_EQ(w.dwBytesRecorded, 32u);
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
}

// The device holds 1,024 buffers at once (its rings are made at the open): one more is refused and
// nothing is lost; the filled ones come back to the callback in order, and a stop returns the one
// partly filled.
TEST_F(WaveIn, ABufferBeyondTheDevicesRingsIsRefused) {
    Choose("null");
    const WAVEFORMATEX f = Pcm(1, 8000, 16);
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    std::vector<char> data(1025 * 32);
    std::vector<WAVEHDR> headers(1025);
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i] = WAVEHDR{data.data() + 32 * i, 32, 0, 0, 0, 0, nullptr, 0};
        ASSERT_EQ(waveInPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(waveInAddBuffer(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR) << i;
    EXPECT_EQ(waveInAddBuffer(h, &headers[1024], sizeof(WAVEHDR)), MMSYSERR_NOMEM);
    // The refused header is not marked as queued, so it can be offered again later.
    EXPECT_EQ(headers[1024].dwFlags & WHDR_INQUEUE, 0u);
    auto takeDone = [h] {
        std::vector<WAVEHDR*> done;
        MSG msg;
        // The filter spans the open, close and data messages; all are removed from the queue, but
        // only this device's data messages are kept.
        while (PeekMessageA(&msg, nullptr, MM_WIM_OPEN, MM_WIM_DATA, PM_REMOVE))
            if (msg.message == MM_WIM_DATA && reinterpret_cast<HWAVEIN>(msg.wParam) == h)
                done.push_back(reinterpret_cast<WAVEHDR*>(msg.lParam));
        return done;
    };
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    win32::audio::AdvanceClock(2040); // 16 frames (2 ms) a buffer: 1,020 of them filled
    std::vector<WAVEHDR*> done = takeDone();
    ASSERT_EQ(done.size(), 1020u);
    for (size_t i = 0; i < done.size(); ++i)
        ASSERT_EQ(done[i], &headers[i]) << i;
    // The 1,020 returned buffers have made room, so the header refused before now queues up behind
    // 1020 to 1023.
    EXPECT_EQ(waveInAddBuffer(h, &headers[1024], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Two and a half buffers more, then a stop: the half-filled one comes back with its half.
    win32::audio::AdvanceClock(5);
    // 5 ms are 40 frames: 16 for each of these two and 8, or 16 bytes, for the next one.
    EXPECT_EQ(takeDone(), (std::vector<WAVEHDR*>{&headers[1020], &headers[1021]}));
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    EXPECT_EQ(takeDone(), std::vector<WAVEHDR*>{&headers[1022]});
    EXPECT_EQ(headers[1022].dwBytesRecorded, 16u);
    // The stop gave back just the buffer being filled; the two untouched ones stay queued until
    // the reset.
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(takeDone(), (std::vector<WAVEHDR*>{&headers[1023], &headers[1024]}));
    EXPECT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

} // namespace
