// The DV live player: its silence lengths and settings as tables, then a transfer onto the
// camcorder's tape: filler frames stream, a movie loaded starts the device's recording with its
// first frame, the first filler after it stops it; the tape holds the movie's frames and sound
// (ffmpeg reads them) and nothing of the filler. A default file that cannot be read, or a movie
// in the other DV system, ends nothing badly: the threads end, the load is refused.
#include "TestSupport.h"
#include "capture/DVLivePlayer.h"
#include "capture/DVPlayOut.h"
#include "capture/DVTransmit.h"

#include <dshow/DvTape.h>
#include <dshow/graph.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The play-out choice: each radio button's mode and the command OK sends for it (none for the
// rendered full-screen playback, none for an unknown mode or control).
TEST(DvLivePlayerRules, ThePlayoutChoicesModesAndTheirCommands) {
    // The rows with mode 0 (buttons 1022 and 1) show how an unmapped control comes out: it gives
    // mode 0, and mode 0 in turn gives command 0. Mode 2 also gives command 0 though it is a valid
    // choice, so a zero command alone does not tell a bad control from the rendered playback.
    const struct {
        int button, mode;
        UINT command;
    } cases[] = {{1019, 1, 33394}, {1020, 2, 0}, {1021, 4, 33343}, {1023, 8, 34170}, {1022, 0, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.mode, PlayoutModeOfButton(c.button)) << c.button;
        EXPECT_EQ(c.command, PlayoutModeCommand(c.mode)) << c.mode;
    }
    // A mode that no button yields must also give no command.
    EXPECT_EQ(0u, PlayoutModeCommand(16));
}

TEST(DvLivePlayerRules, SilenceAndTheRecordDelay) {
    // The carry takes the part that did not fit from one call to the next, so it belongs to one
    // run of frames and is cleared before the rate changes below. 40 ms gives 7680 bytes, which is
    // 192 bytes per millisecond: 48 kHz, two channels, 16 bits.
    double carry = 0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(7680, dvplay::SilenceBytes(40.0, &carry));
    carry = 0;
    // 33.3667 ms at 192 bytes per millisecond is about 6406.4 bytes, which is no whole number of
    // 4-byte stereo samples. The lengths therefore alternate between 6404 and 6408, 12812 for two
    // frames, so that the sound keeps pace with the picture.
    const int expected[] = {6404, 6408, 6404, 6408, 6404, 6408};
    for (const int bytes : expected)
        EXPECT_EQ(bytes, dvplay::SilenceBytes(33.3667, &carry));
    CDVLivePlayer player;
    // One player goes through all the rows, so their order matters: the refused values come first,
    // while the initial 5000 still stands, and must leave it alone. The accepted range is 0 to
    // 10000 with both ends included.
    const struct {
        int delay;
        bool taken;
        int after;
    } cases[] = {{12000, false, 5000}, {10001, false, 5000}, {-1, false, 5000},
                 {10000, true, 10000}, {0, true, 0},         {250, true, 250}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.taken, player.SetRecordDelay(c.delay)) << c.delay;
        EXPECT_EQ(c.after, player.RecordDelay()) << c.delay;
    }
    EXPECT_EQ(0, player.SetController(nullptr));
    EXPECT_EQ(0, player.Stop()) << "nothing ran";
}

// Decodes a DV file's sound through ffmpeg into raw interleaved 16-bit samples. A failed run is
// reported but does not end the test, and an unreadable output gives an empty vector, so callers
// check the size before they index into the result.
std::vector<int16_t> SoundOf(const std::string& file, const std::string& raw) {
    EXPECT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f dv -i " + file +
                                         " -f s16le -c:a pcm_s16le " + raw));
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// Blanks the audio of a PAL DV frame so that two frames can be compared by everything else. The
// frame has 12 sequences of 12000 bytes, made of 80-byte blocks; nine audio blocks start at block
// 6 and come 16 blocks apart. The 3 identifying bytes of a block stay and its other 77 are zeroed.
// The last range starts at 11 * 12000 + 134 * 80 + 3 = 142723 and ends at 142800, within the
// 144000 bytes; a shorter NTSC frame would be overrun. The parameter is a copy, so the caller's
// frame is unchanged.
std::vector<uint8_t> WithoutSound(std::vector<uint8_t> frame) {
    for (int ds = 0; ds < 12; ++ds)
        for (int da = 0; da < 9; ++da)
            std::memset(frame.data() + ds * 12000 + (6 + 16 * da) * 80 + 3, 0, 77);
    return frame;
}

// Gives each test freshly made DV files, a camcorder whose tape is one of them, and a player
// already connected to that camcorder. At 25 frames a second the tape holds 100 frames, the filler
// 5 and the movie 25; the frame numbers in the tests rest on these lengths.
class DvLivePlayerOverTape : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        tape = dir.file("tape.dv");
        filler = dir.file("filler.dv");
        movie = dir.file("movie.dv");
        const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i ";
        // The test that checks the untouched frames makes this same clip again to compare with, so
        // the source, size, rate, tone and length here must stay equal to the ones there.
        ASSERT_EQ(0, testsupport::RunCommand(make +
                                             "testsrc=size=720x576:rate=25 -f lavfi -i "
                                             "sine=sample_rate=48000 -t 4 -target pal-dv " +
                                             tape));
        ASSERT_EQ(0, testsupport::RunCommand(make +
                                             "color=c=blue:size=720x576:rate=25 -f lavfi -i "
                                             "anullsrc=r=48000:cl=stereo -t 0.2 -target pal-dv " +
                                             filler));
        ASSERT_EQ(0, testsupport::RunCommand(make +
                                             "testsrc2=size=720x576:rate=25 -f lavfi -i "
                                             "sine=f=440:sample_rate=48000 -t 1 -target pal-dv " +
                                             movie));
        // The variable names the file behind the emulated tape, so it is set before the device is
        // created and enumerated.
        setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
        playOut = new CDVPlayOut;
        playOut->AddRef();
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.flags = WOX_OPEN_FROM_LIST;
        int count = 0;
        ASSERT_TRUE(SUCCEEDED(playOut->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394)));
        ASSERT_EQ(S_OK, playOut->InitDevice(&open));
        ASSERT_EQ(1, player.SetController(playOut));
    }
    // Runs even when an assertion in SetUp failed or a test has already let the device go, hence
    // the null check. The player is stopped first, while the device it sends to still exists.
    void TearDown() override {
        player.Stop();
        if (playOut)
            playOut->Release();
        unsetenv("MOVANTO_DV_TAPE");
    }
    // Waits (bounded) for the condition.
    static bool Within(int seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The condition is asked once more after the loop, so one that came true during the last
        // sleep still counts. It also means that a condition must stay true once it has been met.
        return done();
    }
    testsupport::ScopedTempDir dir;
    std::string tape, filler, movie;
    CDVPlayOut* playOut = nullptr;
    CDVLivePlayer player;
};

TEST_F(DvLivePlayerOverTape, AMovieIsRecordedOntoTheTapeBetweenFillerFrames) {
    int32_t size = 4, packed = 10; // the head on frame 10
    ASSERT_EQ(S_OK, playOut->SendCommand(2, &size, &packed, 2));
    // RunReader and RunSender stay in their loops until the transfer ends, so each gets a thread
    // of its own while the test steers the player from this one.
    std::future<HRESULT> reader =
        std::async(std::launch::async, [&] { return player.RunReader(filler.c_str()); });
    std::future<HRESULT> sender = std::async(std::launch::async, [&] { return player.RunSender(); });
    // Filler frames stream; the tape is not recording.
    ASSERT_TRUE(Within(30, [&] { return player.GetFramesSent() >= 10; }));
    // Both settings come before the movie is loaded, because its first frame is what starts the
    // recording. With the delay at 0 in place of the initial 5000 there is no wait before it.
    player.SetRecordDelay(0);
    player.SetRecordOnDevice(true);
    ASSERT_EQ(1, player.AddFile(movie.c_str()));
    EXPECT_EQ(25, player.GetTotalFrames());
    ASSERT_TRUE(Within(30, [&] { return player.GetFramesRead() >= 25; }));
    // Frames that were read may still be queued for the device. The test therefore waits for as
    // many further frames as the movie has before it asks for the transport's mode.
    const int64_t sent = player.GetFramesSent();
    ASSERT_TRUE(Within(30, [&] { return player.GetFramesSent() >= sent + 25; })) << "filler again after it";
    // The mode is read while the player is still running, so a stopped transport is the work of
    // the filler frame and not of the Stop call further down.
    long mode = 0;
    IAMExtTransport* transport = nullptr;
    ASSERT_EQ(S_OK, playOut->CaptureFilter()->QueryInterface(IID_IAMExtTransport,
                                                             reinterpret_cast<void**>(&transport)));
    transport->get_Mode(&mode);
    transport->Release();
    EXPECT_EQ(ED_MODE_STOP, mode) << "the first filler frame after the movie stopped the recording";
    ASSERT_EQ(1, player.Stop());
    EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(1)));
    EXPECT_EQ(std::future_status::ready, sender.wait_for(std::chrono::seconds(1)));
    EXPECT_FALSE(player.IsRunning());
    // The device is let go before the tape file is opened for checking, and the null pointer keeps
    // TearDown from releasing it a second time.
    playOut->Release();
    playOut = nullptr;

    dshow::DvTape source, written, before;
    ASSERT_EQ(S_OK, source.Open(movie));
    ASSERT_EQ(S_OK, written.Open(tape));
    std::vector<uint8_t> frame(dshow::kDvPalFrameBytes), onTape(dshow::kDvPalFrameBytes);
    // The head stood on frame 10, so movie frame k is expected on tape frame 10 + k, that is on 10
    // to 34. Only the picture side is compared here; the sound is compared as decoded samples
    // below.
    for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(source.ReadFrame(k, frame.data()));
        ASSERT_TRUE(written.ReadFrame(10 + k, onTape.data()));
        ASSERT_TRUE(WithoutSound(onTape) == WithoutSound(frame)) << "frame " << k;
    }
    // The tape's own frames before and after: nothing of the filler.
    const std::string again = dir.file("again.dv");
    ASSERT_EQ(0, testsupport::RunCommand(
                     "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 "
                     "-f lavfi -i sine=sample_rate=48000 -t 4 -target pal-dv " +
                     again));
    ASSERT_EQ(S_OK, before.Open(again));
    // Frames 9 and 35 are the direct neighbours of the recorded range 10 to 34. They are compared
    // whole, sound included, so a recording that started a frame early or stopped a frame late
    // shows up here.
    for (const int k : {9, 35}) {
        ASSERT_TRUE(written.ReadFrame(k, onTape.data()));
        ASSERT_TRUE(before.ReadFrame(k, frame.data()));
        EXPECT_TRUE(onTape == frame) << "frame " << k;
    }
    const std::vector<int16_t> movieSound = SoundOf(movie, dir.file("movie.raw"));
    const std::vector<int16_t> tapeSound = SoundOf(tape, dir.file("tape.raw"));
    // A frame holds 48000 / 25 = 1920 samples for each of two channels. The movie thus needs 96000
    // values, and its sound starts 38400 values into the tape. Both sizes are asserted first
    // because std::equal would otherwise read past the end of a short vector.
    ASSERT_GE(tapeSound.size(), size_t(35) * 1920 * 2);
    ASSERT_GE(movieSound.size(), size_t(25) * 1920 * 2);
    EXPECT_TRUE(
        std::equal(movieSound.begin(), movieSound.begin() + 25 * 1920 * 2, tapeSound.begin() + 10 * 1920 * 2))
        << "the movie's sound over its frames";
}

TEST_F(DvLivePlayerOverTape, WithoutAFillerBothThreadsEndAndAnotherSystemIsRefused) {
    // The sender starts first and has nothing to send, so it can only end once it learns that the
    // reader failed. Both report E_FAIL.
    std::future<HRESULT> sender = std::async(std::launch::async, [&] { return player.RunSender(); });
    std::future<HRESULT> reader =
        std::async(std::launch::async, [&] { return player.RunReader(dir.file("missing.avi").c_str()); });
    ASSERT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(20)));
    EXPECT_EQ(E_FAIL, reader.get());
    ASSERT_EQ(std::future_status::ready, sender.wait_for(std::chrono::seconds(20)))
        << "the sender does not hang";
    EXPECT_EQ(E_FAIL, sender.get());
    player.Stop();

    // With the PAL filler streaming, an NTSC movie cannot follow it.
    const std::string ntsc = dir.file("ntsc.dv");
    ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                         "testsrc=size=720x480:rate=30000/1001 -t 0.5 -target ntsc-dv " +
                                         ntsc));
    // The same player runs again after a failed start. Both futures were emptied by get() above,
    // so assigning new ones does not wait for an old thread.
    reader = std::async(std::launch::async, [&] { return player.RunReader(filler.c_str()); });
    sender = std::async(std::launch::async, [&] { return player.RunSender(); });
    ASSERT_TRUE(Within(30, [&] { return player.GetFramesSent() >= 3; }));
    // A refused file must not disturb the running transfer: after the NTSC movie and the missing
    // file, the PAL movie is still accepted.
    EXPECT_EQ(0, player.AddFile(ntsc.c_str()));
    EXPECT_EQ(0, player.AddFile(dir.file("missing.dv").c_str()));
    EXPECT_EQ(1, player.AddFile(movie.c_str()));
    ASSERT_EQ(1, player.Stop());
    EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(1)));
    EXPECT_EQ(std::future_status::ready, sender.wait_for(std::chrono::seconds(1)));
}

} // namespace

namespace {

// The transmitter over the same camcorder: its settings refuse what they cannot take and keep
// what was set; a DV file sent with the record switch lands on the tape at the head.
TEST_F(DvLivePlayerOverTape, TheTransmitterSendsAFileAndRefusesWrongSettings) {
    playOut->Release(); // the transmitter makes its own
    playOut = nullptr;
    auto* transmitter = new CWOXTransmiter;
    transmitter->AddRef();
    ASSERT_EQ(S_OK, transmitter->Initialize(1));
    int count = 0;
    ASSERT_TRUE(SUCCEEDED(transmitter->EnumDevices(&count)));
    ASSERT_EQ(1, count);
    WOXVideoDevice device{};
    device.kind = 7; // no such index: device 0
    ASSERT_EQ(S_OK, transmitter->GetStatus(&device, nullptr, DVTX_STATUS_DEVICE));
    EXPECT_STREQ("Movanto DV Camcorder", device.friendlyName);
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    ASSERT_EQ(S_OK, transmitter->SelectDevice(&open));
    // The order of the rows carries the check: after 0 was taken, the refused 10001 must keep that
    // 0 and not bring back 5000. It also leaves the delay at 0 for the transfer below.
    const struct {
        int32_t delay;
        HRESULT hr;
        int kept;
    } delays[] = {{12000, E_FAIL, 5000}, {-1, E_FAIL, 5000}, {0, S_OK, 0}, {10001, E_FAIL, 0}};
    for (const auto& d : delays) {
        EXPECT_EQ(d.hr, transmitter->SetStatus(&d.delay, 4, DVTX_SET_DELAY)) << d.delay;
        EXPECT_EQ(d.kept, transmitter->RecordDelay()) << d.delay;
    }
    const uint8_t on = 1;
    EXPECT_EQ(E_FAIL, transmitter->SetStatus(&on, 4, DVTX_SET_RECORD)) << "a byte, not a word";
    ASSERT_EQ(S_OK, transmitter->SetStatus(&on, 1, DVTX_SET_RECORD));
    EXPECT_EQ(E_FAIL, transmitter->TransportCommand(77));

    std::future<HRESULT> reader = std::async(
        std::launch::async, [&] { return transmitter->SetStatus(filler.c_str(), 4, DVTX_SET_READER); });
    std::future<HRESULT> sender =
        std::async(std::launch::async, [&] { return transmitter->SetStatus(nullptr, 0, DVTX_SET_SENDER); });
    // The threads start in their own time, so the movie is handed over only once the transmitter
    // reports that it is running.
    uint8_t running = 0;
    ASSERT_TRUE(Within(30, [&] {
        transmitter->GetStatus(&running, nullptr, DVTX_STATUS_RUNNING);
        return running != 0;
    }));
    ASSERT_EQ(S_OK, transmitter->SetStatus(movie.c_str(), 4, DVTX_SET_FILE));
    int64_t total = 0, read = 0;
    ASSERT_EQ(S_OK, transmitter->GetStatus(&total, nullptr, DVTX_STATUS_TOTAL_FRAMES));
    EXPECT_EQ(25, total);
    ASSERT_TRUE(Within(30, [&] {
        transmitter->GetStatus(&read, nullptr, DVTX_STATUS_FRAMES_READ);
        return read >= total;
    }));
    // The frames read run ahead of the device by the queue: the last one is awaited on the tape.
    dshow::DvTape source;
    ASSERT_EQ(S_OK, source.Open(movie));
    std::vector<uint8_t> frame(dshow::kDvPalFrameBytes), onTape(dshow::kDvPalFrameBytes);
    ASSERT_TRUE(source.ReadFrame(24, frame.data()));
    EXPECT_TRUE(Within(30, [&] {
        // The file is opened anew on each try because the transmitter is still writing to it. The
        // head was not moved in this test, so the movie's last frame, 24, belongs on tape frame
        // 24.
        dshow::DvTape now;
        return SUCCEEDED(now.Open(tape)) && now.ReadFrame(24, onTape.data()) &&
               WithoutSound(onTape) == WithoutSound(frame);
    }));
    // A timeout above is reported without leaving the test, so the halt is still reached and both
    // threads can end before their futures are destroyed.
    EXPECT_EQ(S_OK, transmitter->StopAndHalt());
    EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(std::future_status::ready, sender.wait_for(std::chrono::seconds(5)));
    transmitter->Release();

    dshow::DvTape written;
    ASSERT_EQ(S_OK, written.Open(tape));
    for (int k = 0; k < 25; ++k) {
        ASSERT_TRUE(source.ReadFrame(k, frame.data()));
        ASSERT_TRUE(written.ReadFrame(k, onTape.data()));
        ASSERT_TRUE(WithoutSound(onTape) == WithoutSound(frame)) << "frame " << k;
    }
}

// The export's files go as one sequence of segments, one after the other, onto the tape at the head.
TEST_F(DvLivePlayerOverTape, TheTransmitterSendsTheExportsFilesOneAfterTheOther) {
    playOut->Release();
    playOut = nullptr;
    const std::string second = dir.file("second.dv");
    // 0.4 seconds at 25 frames a second makes 10 frames, with a picture and a tone unlike the
    // movie's, so frames from the wrong file cannot pass the comparison.
    ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                         "mandelbrot=size=720x576:rate=25 -f lavfi -i "
                                         "sine=f=880:sample_rate=48000 -t 0.4 -target pal-dv " +
                                         second));
    auto* transmitter = new CWOXTransmiter;
    transmitter->AddRef();
    ASSERT_EQ(S_OK, transmitter->Initialize(1));
    int count = 0;
    ASSERT_TRUE(SUCCEEDED(transmitter->EnumDevices(&count)));
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST;
    ASSERT_EQ(S_OK, transmitter->SelectDevice(&open));
    const int32_t delay = 0;
    const uint8_t on = 1;
    ASSERT_EQ(S_OK, transmitter->SetStatus(&delay, 4, DVTX_SET_DELAY));
    ASSERT_EQ(S_OK, transmitter->SetStatus(&on, 1, DVTX_SET_RECORD));
    std::future<HRESULT> reader = std::async(
        std::launch::async, [&] { return transmitter->SetStatus(filler.c_str(), 4, DVTX_SET_READER); });
    std::future<HRESULT> sender =
        std::async(std::launch::async, [&] { return transmitter->SetStatus(nullptr, 0, DVTX_SET_SENDER); });
    uint8_t running = 0;
    ASSERT_TRUE(Within(30, [&] {
        transmitter->GetStatus(&running, nullptr, DVTX_STATUS_RUNNING);
        return running != 0;
    }));
    const std::vector<DvPlaySegment> files{{movie, 0, 0}, {second, 0, 0}};
    EXPECT_EQ(E_FAIL, transmitter->SetStatus(&files, 2, DVTX_SET_SEGMENTS))
        << "the list's pointer, nothing else";
    // The list with the missing file is refused as a whole; the total of 35 below shows that it
    // left nothing behind for the valid list that follows.
    const std::vector<DvPlaySegment> missingFirst{{dir.file("missing.dv"), 0, 0}};
    EXPECT_EQ(E_FAIL, transmitter->SetStatus(&missingFirst, sizeof(void*), DVTX_SET_SEGMENTS));
    ASSERT_EQ(S_OK, transmitter->SetStatus(&files, sizeof(void*), DVTX_SET_SEGMENTS));
    int64_t total = 0;
    ASSERT_EQ(S_OK, transmitter->GetStatus(&total, nullptr, DVTX_STATUS_TOTAL_FRAMES));
    // 25 frames of the movie and 10 of the second file: with both numbers of a segment at 0, its
    // file goes out in full.
    EXPECT_EQ(35, total);
    dshow::DvTape first, last;
    ASSERT_EQ(S_OK, first.Open(movie));
    ASSERT_EQ(S_OK, last.Open(second));
    std::vector<uint8_t> frame(dshow::kDvPalFrameBytes), onTape(dshow::kDvPalFrameBytes);
    // The second file's last frame, 9, lands on tape frame 25 + 9 = 34; once it is there, the
    // whole sequence has been written.
    ASSERT_TRUE(last.ReadFrame(9, frame.data()));
    EXPECT_TRUE(Within(30, [&] {
        dshow::DvTape now;
        return SUCCEEDED(now.Open(tape)) && now.ReadFrame(34, onTape.data()) &&
               WithoutSound(onTape) == WithoutSound(frame);
    }));
    EXPECT_EQ(S_OK, transmitter->StopAndHalt());
    EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(std::future_status::ready, sender.wait_for(std::chrono::seconds(5)));
    transmitter->Release();
    dshow::DvTape written;
    ASSERT_EQ(S_OK, written.Open(tape));
    for (int k = 0; k < 35; ++k) {
        // Tape frame 24 is the movie's last and 25 is the second file's frame 0, so a filler frame
        // slipped in between the two files, or a lost one, would shift the rest and fail here.
        ASSERT_TRUE((k < 25 ? first : last).ReadFrame(k < 25 ? k : k - 25, frame.data()));
        ASSERT_TRUE(written.ReadFrame(k, onTape.data()));
        ASSERT_TRUE(WithoutSound(onTape) == WithoutSound(frame)) << "tape frame " << k;
    }
}

} // namespace
