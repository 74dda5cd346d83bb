/*
 * Plays buffers through waveOut on the null, capture and SDL devices and checks what comes out,
 * which buffers return and which calls are refused. Buffers cuts a stream into headers and queues
 * them; TakeDone then collects the finished ones from the thread's message queue, in order. On the
 * null and capture devices AdvanceClock moves time, so positions and finished buffers can be
 * computed from milliseconds. With SDL real time passes and the test waits on an event instead.
 */
#include "AudioFixture.h"

#include <cstring>

namespace {

// Buffers of one stream, each prepared on the device.
struct Buffers {
    // The headers point into these pieces, so both vectors must stay alive and unchanged in size
    // while the device has them queued.
    std::vector<std::vector<char>> data;
    std::vector<WAVEHDR> headers;
    Buffers(const std::vector<char>& all, size_t pieces) {
        // Rounds the piece size up to a multiple of 4 bytes, so no cut splits a 16-bit stereo
        // frame. For example, 10 bytes in 3 pieces give (3 + 3) & ~3 = 4, and so pieces of 4, 4
        // and 2 bytes.
        const size_t step = (all.size() / pieces + 3) & ~size_t(3);
        for (size_t at = 0; at < all.size(); at += step)
            data.emplace_back(all.begin() + at, all.begin() + std::min(all.size(), at + step));
        headers.resize(data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = static_cast<DWORD>(data[i].size());
        }
    }
    // Queues the pieces in stream order. A failing ASSERT here leaves just this method; the
    // calling test goes on.
    void Write(HWAVEOUT h) {
        for (WAVEHDR& w : headers) {
            ASSERT_EQ(waveOutPrepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(h, &w, sizeof w), MMSYSERR_NOERROR);
        }
    }
};

// The MM_WOM_DONE messages posted to this thread so far, in order.
std::vector<WAVEHDR*> TakeDone(HWAVEOUT device) {
    std::vector<WAVEHDR*> done;
    MSG msg;
    // With no window given, PeekMessageA takes messages posted to the thread as well as to its
    // windows, so this serves both CALLBACK_THREAD and CALLBACK_WINDOW. Open and close messages in
    // the range are removed and dropped.
    while (PeekMessageA(&msg, nullptr, MM_WOM_OPEN, MM_WOM_DONE, PM_REMOVE)) {
        if (msg.message == MM_WOM_DONE && reinterpret_cast<HWAVEOUT>(msg.wParam) == device)
            done.push_back(reinterpret_cast<WAVEHDR*>(msg.lParam));
    }
    return done;
}

// The done messages don't pass through here in these tests: TakeDone takes them off the queue
// without dispatching them.
LRESULT CALLBACK PlainWindow(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

HWND MakeWindow() {
    // The static's initializer runs once, so the class is registered a single time however many
    // windows are made; registering the same name again would fail.
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainWindow;
        wc.lpszClassName = "WaveOutTestWindow";
        RegisterClassA(&wc);
        return "WaveOutTestWindow";
    }();
    return CreateWindowExA(0, cls, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class WaveOut : public AudioFixture {};

// A sox-made WAV written through waveOut into the capture device: sox reads the same format
// back, numpy the same samples; every buffer returns as MM_WOM_DONE to the window's thread.
TEST_F(WaveOut, CaptureRecordsWhatWasWritten) {
    const std::string source = dir_.file("source.wav"), raw = dir_.file("source.raw"),
                      captured = dir_.file("captured.wav");
    Sox("-n -r 11025 -c 2 -b 16 " + source + " synth 0.4 sine 440 sine 660 gain -3");
    Sox(source + " -t raw " + raw);
    Choose("capture:" + captured);
    ASSERT_STREQ(win32::audio::BackendName(), "capture");

    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const WAVEFORMATEX f = Pcm(2, 11025, 16);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    // 0.4 s at 11025 Hz are 4,410 frames or 17,640 bytes, cut into five buffers of 3,528 bytes, 80
    // ms each.
    Buffers b(ReadBytes(raw), 5);
    b.Write(h);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    // Longer than the 400 ms of sound, so all five buffers have finished.
    win32::audio::AdvanceClock(600);
    std::vector<WAVEHDR*> done = TakeDone(h);
    ASSERT_EQ(done.size(), b.headers.size());
    for (size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i], &b.headers[i]);
        EXPECT_EQ(done[i]->dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    }
    for (WAVEHDR& w : b.headers)
        EXPECT_EQ(waveOutUnprepareHeader(h, &w, sizeof w), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    DestroyWindow(window);

    std::string info;
    // Asks soxi for rate, channels, bits and encoding in turn; tr joins the four answers with
    // spaces, which explains the space at the end of the expected text.
    ASSERT_EQ(RunCommand("for o in -r -c -b -e; do soxi $o " + captured + "; done | tr '\\n' ' '", &info), 0);
    EXPECT_EQ(info, "11025 2 16 Signed Integer PCM ");
    EXPECT_EQ(RunCommand(Python("compare_wav.py") + " " + source + " " + captured), 0);
}

// Pause, restart, reset and close on the null device by the virtual clock.
TEST_F(WaveOut, PositionFollowsWhatPlayed) {
    Choose("null");
    const WAVEFORMATEX f = Pcm(1, 8000, 16);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    Buffers b(std::vector<char>(3200, 1), 2); // two buffers of 800 frames
    b.Write(h);
    // Returns the unit the device answered in along with the value, as it need not be the one
    // asked for. The members of the union share their storage, so u.sample also reads a byte count
    // or milliseconds.
    auto position = [&](UINT type) {
        MMTIME t{};
        t.wType = type;
        EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
        return std::pair<UINT, DWORD>(t.wType, t.u.sample);
    };
    win32::audio::AdvanceClock(50);
    // 50 ms at 8000 Hz are 400 frames, and at 2 bytes a frame 800 bytes.
    EXPECT_EQ(position(TIME_SAMPLES), std::make_pair(UINT(TIME_SAMPLES), DWORD(400)));
    EXPECT_EQ(position(TIME_BYTES), std::make_pair(UINT(TIME_BYTES), DWORD(800)));
    EXPECT_EQ(position(TIME_MS), std::make_pair(UINT(TIME_MS), DWORD(50)));
    win32::audio::SetNullPositionInBytes(true); // the byte-counting driver
    // Samples were asked for but bytes come back: a caller has to look at wType before using the
    // number.
    EXPECT_EQ(position(TIME_SAMPLES), std::make_pair(UINT(TIME_BYTES), DWORD(800)));
    win32::audio::SetNullPositionInBytes(false);
    // timeGetTime runs on the same virtual clock as the device.
    EXPECT_EQ(timeGetTime(), 50u);

    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    win32::audio::AdvanceClock(500);
    // Time passes while the device is paused, but neither the position nor the buffers move.
    EXPECT_EQ(position(TIME_SAMPLES).second, 400u);
    EXPECT_TRUE(TakeDone(h).empty());
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    win32::audio::AdvanceClock(60); // the first buffer ends at 100 ms
    // 50 ms before the pause and 60 after it make 110 ms or 880 frames: all 800 of the first
    // buffer and 80 of the second.
    EXPECT_EQ(position(TIME_SAMPLES).second, 880u);
    EXPECT_EQ(TakeDone(h), std::vector<WAVEHDR*>{&b.headers[0]});

    // Reset returns the rest at once and starts counting again.
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.headers[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(TakeDone(h), std::vector<WAVEHDR*>{&b.headers[1]});
    EXPECT_EQ(b.headers[1].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(position(TIME_SAMPLES).second, 0u);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST_F(WaveOut, RefusesFormatsItCannotPlay) {
    Choose("null");
    struct Case {
        const char* what;
        WAVEFORMATEX format;
    };
    // Stereo 16-bit at 44100 Hz needs a block of 4 bytes and 176,400 bytes a second. These two
    // formats each break one of those derived fields and leave the rest valid.
    WAVEFORMATEX badAlign = Pcm(2, 44100, 16);
    badAlign.nBlockAlign = 2;
    WAVEFORMATEX badRate = Pcm(2, 44100, 16);
    badRate.nAvgBytesPerSec = 1;
    const Case cases[] = {
        {"24-bit", Pcm(2, 44100, 24)},
        {"no channels", Pcm(0, 44100, 16)},
        {"nine channels", Pcm(9, 44100, 16)},
        {"rate 0", Pcm(2, 0, 16)},
        {"rate 500000", Pcm(2, 500000, 16)},
        {"16-bit float", Pcm(2, 44100, 16, WAVE_FORMAT_IEEE_FLOAT)},
        {"ADPCM tag", Pcm(2, 44100, 16, 2)},
        {"block align", badAlign},
        {"byte rate", badRate},
    };
    // The query and the real open must agree, and a refused open must leave the handle null.
    for (const Case& c : cases) {
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &c.format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT)
            << c.what;
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, 0, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
    }
    // Formats that must pass, so that a device refusing everything would not satisfy this test.
    for (const WAVEFORMATEX& good :
         {Pcm(1, 8000, 8), Pcm(2, 44100, 16), Pcm(2, 48000, 32, WAVE_FORMAT_IEEE_FLOAT)})
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    const WAVEFORMATEX f = Pcm(2, 44100, 16);
    HWAVEOUT h = nullptr;
    // Device numbers start at 0, so the device count is the first number out of range.
    EXPECT_EQ(waveOutOpen(&h, waveOutGetNumDevs(), &f, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&h, 0, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, 0, &f, 0, 0, 0x00070000u), MMSYSERR_INVALFLAG);
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Movanto null output");
    EXPECT_EQ(waveOutGetDevCapsA(7, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
}

// Headers the device refuses, an empty one that comes back at once, a function callback and an
// event; error texts for every result.
TEST_F(WaveOut, HeadersAndCallbacks) {
    Choose("null");
    const WAVEFORMATEX f = Pcm(2, 8000, 16);
    struct Seen {
        std::vector<UINT> messages;
        std::vector<DWORD_PTR> params;
    } seen;
    // A lambda without captures, so the unary plus below can turn it into a plain function
    // pointer; it reaches seen through the instance value given at the open.
    auto fn = [](HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
        auto* s = reinterpret_cast<Seen*>(instance);
        s->messages.push_back(msg);
        s->params.push_back(p1);
    };
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(+fn), reinterpret_cast<DWORD_PTR>(&seen),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    char data[64] = {};
    WAVEHDR plain{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(waveOutWrite(h, &plain, sizeof plain), WAVERR_UNPREPARED);
    // A size one byte short of WAVEHDR is refused.
    EXPECT_EQ(waveOutPrepareHeader(h, &plain, sizeof plain - 1), MMSYSERR_INVALPARAM);
    WAVEHDR noData{nullptr, 16, 0, 0, 0, 0, nullptr, 0};
    EXPECT_EQ(waveOutPrepareHeader(h, &noData, sizeof noData), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(nullptr, &plain, sizeof plain), MMSYSERR_INVALHANDLE);
    WAVEHDR empty{data, 0, 0, 0, 0, 0, nullptr, 0};
    ASSERT_EQ(waveOutPrepareHeader(h, &empty, sizeof empty), MMSYSERR_NOERROR);
    // Even an empty buffer counts as queued until the clock moves, which is why writing it a
    // second time is refused.
    ASSERT_EQ(waveOutWrite(h, &empty, sizeof empty), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &empty, sizeof empty), WAVERR_STILLPLAYING);
    win32::audio::AdvanceClock(10);
    EXPECT_TRUE(empty.dwFlags & WHDR_DONE);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // The refused calls above leave no trace here: the callback saw one done message between open
    // and close, and its first parameter was the header.
    EXPECT_EQ(seen.messages, (std::vector<UINT>{WOM_OPEN, WOM_DONE, WOM_CLOSE}));
    EXPECT_EQ(seen.params[1], reinterpret_cast<DWORD_PTR>(&empty));

    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    // This wait also clears the auto-reset event, so a later signal can only come from the buffer.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0); // the open
    ASSERT_EQ(waveOutPrepareHeader(h, &plain, sizeof plain), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &plain, sizeof plain), MMSYSERR_NOERROR);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // The 64 bytes are 16 frames or 2 ms, so 10 ms finish the buffer.
    win32::audio::AdvanceClock(10);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    CloseHandle(event);

    char text[MAXERRORLENGTH];
    for (MMRESULT r : {MMSYSERR_NOERROR, MMSYSERR_ERROR, MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED,
                       MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM, MMSYSERR_INVALFLAG,
                       MMSYSERR_INVALPARAM, WAVERR_BADFORMAT, WAVERR_STILLPLAYING, WAVERR_UNPREPARED}) {
        EXPECT_EQ(waveOutGetErrorTextA(r, text, sizeof text), MMSYSERR_NOERROR) << r;
        EXPECT_GT(strlen(text), 10u) << r;
    }
    EXPECT_EQ(waveOutGetErrorTextA(999, text, sizeof text), MMSYSERR_BADERRNUM);
    // Room for 6 characters takes the first 5 of the text and the terminator; a short buffer is
    // not an error.
    EXPECT_EQ(waveOutGetErrorTextA(WAVERR_BADFORMAT, text, 6), MMSYSERR_NOERROR);
    EXPECT_EQ(strlen(text), 5u);
}

// The device holds 1,024 buffers at once (its rings are made at the open): one more is refused
// and nothing is lost; every one comes back in order, and once they have, writing goes on.
TEST_F(WaveOut, ABufferBeyondTheDevicesRingsIsRefused) {
    Choose("null");
    const WAVEFORMATEX f = Pcm(1, 8000, 16);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, GetCurrentThreadId(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    // 16 bytes a buffer are 8 frames, 1 ms of sound.
    std::vector<char> data(1025 * 16, 1);
    std::vector<WAVEHDR> headers(1025);
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i] = WAVEHDR{data.data() + 16 * i, 16, 0, 0, 0, 0, nullptr, 0};
        ASSERT_EQ(waveOutPrepareHeader(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(waveOutWrite(h, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR) << i;
    EXPECT_EQ(waveOutWrite(h, &headers[1024], sizeof(WAVEHDR)), MMSYSERR_NOMEM);
    EXPECT_EQ(headers[1024].dwFlags & WHDR_INQUEUE, 0u);
    win32::audio::AdvanceClock(1100); // 8 frames a buffer: 1,024 of them in 1.024 s
    const std::vector<WAVEHDR*> done = TakeDone(h);
    ASSERT_EQ(done.size(), 1024u);
    for (size_t i = 0; i < done.size(); ++i)
        ASSERT_EQ(done[i], &headers[i]) << i;
    // The header refused earlier is accepted now that the others have come back.
    EXPECT_EQ(waveOutWrite(h, &headers[1024], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // The clock has not moved since the write, so it is the reset that returns this buffer.
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(TakeDone(h), std::vector<WAVEHDR*>{&headers[1024]});
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// SDL's disk driver writes what the device played: the written stream, with only silence
// around it (SDL plays silence before the first and after the last buffer).
TEST_F(WaveOut, SdlDiskDriverPlaysTheStream) {
    const std::string source = dir_.file("noise.raw"), out = dir_.file("sdl-out.raw");
    // -R makes sox produce the same noise on every run. The raw output has no header, so its
    // format must match the one opened below.
    Sox("-R -n -r 8000 -c 2 -b 16 -e signed -t raw " + source + " synth 0.25 whitenoise gain -6");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    Choose("sdl", false);
    ASSERT_STREQ(win32::audio::BackendName(), "sdl");
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const WAVEFORMATEX f = Pcm(2, 8000, 16);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT),
              MMSYSERR_NOERROR);
    // Takes up the signal of the open, so that it isn't mistaken for a finished buffer.
    WaitForSingleObject(event, 0);
    const std::vector<char> written = ReadBytes(source);
    Buffers b(written, 4);
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR); // queue all first: no gap between buffers
    b.Write(h);
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    // Buffers finish in order, so the last one's flag covers them all. The flag decides and not
    // the number of wake-ups, because one signal may stand for several buffers.
    while (!(PolledFlags(b.headers.back()) & WHDR_DONE))
        ASSERT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    CloseHandle(event);

    const std::vector<char> played = ReadBytes(out);
    // Strings hold zero bytes like any others, so the noise can be searched for as a whole.
    const std::string p(played.begin(), played.end()), w(written.begin(), written.end());
    const size_t at = p.find(w);
    ASSERT_NE(at, std::string::npos) << "played " << p.size() << " bytes";
    // The first byte that is not zero must be where the stream begins, and past its end there must
    // be none, so nothing but silence surrounds it.
    EXPECT_EQ(p.find_first_not_of('\0'), at);
    EXPECT_EQ(p.find_first_not_of('\0', at + w.size()), std::string::npos);
}

} // namespace
