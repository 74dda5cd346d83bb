// The DV play-out onto the camcorder's tape: the frames of a DV file ffmpeg made, their sound
// handed over beside them, through the frame source, the sound source and the DV Multiplexer into
// the device recording at the head. The tape then holds the frames (their audio blocks written
// anew) and, read by ffmpeg, their sound; without sound the frames go on untouched.
#include "TestSupport.h"
#include "capture/DVPlayOut.h"

#include <dshow/DvFilters.h>
#include <dshow/DvTape.h>
#include <dshow/graph.h>
#include <dshow/streams.h>
#include <edevdefs.h>
#include <qzexport/QzExport.h>

#include <gtest/gtest.h>

#include <amvideo.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Keeps the progress texts in order of arrival, so that the connect can be compared with one exact
// list. It lives on the stack of one pass and goes after the play-out's release.
struct Steps final : IDVPlayOutProgress {
    void Step(const char* text) override { said.push_back(text); }
    std::vector<std::string> said;
};

// Lets ffmpeg decode the DV file to headerless interleaved 16-bit PCM, so one element is one
// channel's value and a stereo sample takes two. A failed command is recorded but does not stop
// the helper: an unreadable raw file gives an empty vector, which the size checks of the caller
// catch.
std::vector<int16_t> SoundOf(const std::string& file, const std::string& raw) {
    EXPECT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f dv -i " + file +
                                         " -f s16le -c:a pcm_s16le " + raw));
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// A frame without its audio blocks' packs and samples (what the multiplexer writes).
std::vector<uint8_t> WithoutSound(std::vector<uint8_t> frame) {
    // A PAL frame has 12 sequences of 12000 bytes, that is 150 blocks of 80. The audio blocks are
    // numbers 6, 22 and so on up to 134. Their 3 identifying bytes stay and the other 77 are
    // cleared: sequence 1, audio block 2 starts at 12000 + 38 * 80 + 3 = 15043.
    for (int ds = 0; ds < 12; ++ds)
        for (int da = 0; da < 9; ++da)
            std::memset(frame.data() + ds * 12000 + (6 + 16 * da) * 80 + 3, 0, 77);
    return frame;
}

TEST(DvPlayOut, TheFramesAndTheirSoundGoOntoTheTapeAtTheHead) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    for (const bool withSound : {true, false}) {
        SCOPED_TRACE(withSound ? "with sound" : "frames alone");
        testsupport::ScopedTempDir dir;
        const std::string tape = dir.file("tape.dv"), movie = dir.file("movie.dv");
        // Four seconds give the tape 100 frames, enough to leave old ones on both sides of the
        // forty played in at frame 10. The movie has 50 and another test pattern, so its pictures
        // cannot be mistaken for the tape's.
        ASSERT_EQ(
            0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                       "testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 "
                                       "-target pal-dv " +
                                       tape));
        ASSERT_EQ(0, testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                             "testsrc2=size=720x576:rate=25 -f lavfi -i "
                                             "sine=f=440:sample_rate=48000 -t 2 -target pal-dv " +
                                             movie));
        // Names the tape file through the environment, before the devices are listed. It is set
        // again in each pass, as the temporary directory changes.
        setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
        auto* playOut = new CDVPlayOut;
        playOut->AddRef();
        int count = 0;
        ASSERT_TRUE(SUCCEEDED(playOut->EnumDevices(&count, WOX_ENUM_KINDS | WOX_ENUM_1394)));
        ASSERT_EQ(1, count);
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.flags = WOX_OPEN_FROM_LIST;
        ASSERT_EQ(S_OK, playOut->InitDevice(&open));
        // The head on frame 10.
        int32_t size = 4, packed = 10;
        ASSERT_EQ(S_OK, playOut->SendCommand(2, &size, &packed, 2));

        VIDEOINFOHEADER vih{};
        // In units of 100 ns: 400000 is 40 ms, 25 frames a second.
        vih.AvgTimePerFrame = 400000;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 720;
        vih.bmiHeader.biHeight = 576;
        // The characters "dvsd" with the first in the lowest byte, in agreement with the media
        // subtype below.
        vih.bmiHeader.biCompression = 0x64737664;
        vih.bmiHeader.biSizeImage = dshow::kDvPalFrameBytes;
        AM_MEDIA_TYPE video{};
        video.majortype = MEDIATYPE_Video;
        video.subtype = MEDIASUBTYPE_dvsd;
        video.formattype = FORMAT_VideoInfo;
        video.lSampleSize = dshow::kDvPalFrameBytes;
        video.cbFormat = sizeof vih;
        video.pbFormat = reinterpret_cast<BYTE*>(&vih);
        // The derived fields must agree: 2 channels of 16 bits make blocks of 4 bytes, and 48000
        // of them make 192000 bytes a second.
        WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
        AM_MEDIA_TYPE sound{};
        sound.majortype = MEDIATYPE_Audio;
        sound.subtype = MEDIASUBTYPE_PCM;
        sound.formattype = FORMAT_WaveFormatEx;
        sound.lSampleSize = 4;
        sound.cbFormat = sizeof wf;
        sound.pbFormat = reinterpret_cast<BYTE*>(&wf);
        QzStreamInfo info{400000, {0, 0}};
        Steps steps;
        // Null for the sound's info and type selects the run with frames alone. The same three
        // steps are expected in both passes.
        ASSERT_EQ(S_OK, playOut->ConnectPlayout(&steps, &info, &video, withSound ? &info : nullptr,
                                                withSound ? &sound : nullptr));
        EXPECT_EQ((std::vector<std::string>{"searching mux pin", "connecting to dv device", "Ready."}),
                  steps.said);
        ASSERT_EQ(S_OK, playOut->StartDeviceRecording(0));

        HRESULT hr = S_OK;
        // The test supplies its own samples. The properties have to be set before Commit, and
        // GetBuffer hands out nothing before it. With two buffers, GetBuffer waits while both are
        // still held.
        auto* allocator = new CMemAllocator("test frames", nullptr, &hr);
        allocator->AddRef();
        ALLOCATOR_PROPERTIES want{2, dshow::kDvPalFrameBytes, 1, 0}, got{};
        ASSERT_EQ(S_OK, allocator->SetProperties(&want, &got));
        ASSERT_EQ(S_OK, allocator->Commit());
        dshow::DvTape source;
        ASSERT_EQ(S_OK, source.Open(movie));
        const int frames = 40;
        std::vector<uint8_t> frame(dshow::kDvPalFrameBytes);
        for (int k = 0; k < frames; ++k) {
            ASSERT_TRUE(source.ReadFrame(k, frame.data()));
            if (withSound) {
                // Room for 1944 stereo samples, the most a PAL DV frame carries at 48 kHz. The
                // same number bounds the extraction, and the count really found, which changes
                // from frame to frame, is what is delivered.
                int16_t pcm[1944 * 2];
                const int n = dshow::ExtractDvSound(frame.data(), dshow::kDvPalFrameBytes, pcm, 1944);
                ASSERT_EQ(S_OK, playOut->DeliverSound(pcm, uint32_t(n)));
            }
            IMediaSample* sample = nullptr;
            ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
            BYTE* bytes = nullptr;
            sample->GetPointer(&bytes);
            // The sample gets its own copy, because the next turn of the loop reads another frame
            // into the same vector.
            std::memcpy(bytes, frame.data(), frame.size());
            sample->SetActualDataLength(LONG(frame.size()));
            EXPECT_EQ(S_OK, playOut->DeliverVideoSample(0, sample)) << k;
            sample->Release();
        }
        // Stream 1 is refused with E_FAIL, here with a null sample.
        EXPECT_EQ(E_FAIL, playOut->DeliverVideoSample(1, nullptr));
        // From the device inwards: the transport stops, then the graph, then the pins part. The
        // test's allocator is decommitted after that, when the graph no longer runs.
        ASSERT_EQ(S_OK, playOut->TransportCommand(DV_TRANSPORT_STOP));
        playOut->StopGraph();
        EXPECT_EQ(S_OK, playOut->DisconnectPlayout());
        allocator->Decommit();
        allocator->Release();
        playOut->Release();
        unsetenv("MOVANTO_DV_TAPE");

        dshow::DvTape written;
        ASSERT_EQ(S_OK, written.Open(tape));
        std::vector<uint8_t> onTape(dshow::kDvPalFrameBytes);
        // Movie frame k must lie on tape frame 10 + k. With sound the audio blocks were written
        // anew, so both sides are compared with them cleared; without sound the bytes must be
        // identical.
        for (int k = 0; k < frames; ++k) {
            ASSERT_TRUE(source.ReadFrame(k, frame.data()));
            ASSERT_TRUE(written.ReadFrame(10 + k, onTape.data()));
            if (withSound)
                ASSERT_TRUE(WithoutSound(onTape) == WithoutSound(frame)) << "frame " << k;
            else
                ASSERT_TRUE(onTape == frame) << "frame " << k;
        }
        // The tape around them as it was.
        ASSERT_TRUE(written.ReadFrame(9, onTape.data()));
        // Frame 50, the first one after the span 10 to 49 that was played in.
        ASSERT_TRUE(written.ReadFrame(10 + frames, frame.data()));
        EXPECT_NE(0, std::memcmp(onTape.data(), frame.data(), frame.size()));
        if (withSound) {
            const std::vector<int16_t> movieSound = SoundOf(movie, dir.file("movie.raw"));
            const std::vector<int16_t> tapeSound = SoundOf(tape, dir.file("tape.raw"));
            // At 1920 stereo samples a frame, forty frames are 153600 values and the tape needs
            // 192000 to reach their end. These checks keep the comparison below, which starts at
            // value 38400 of the tape, inside both vectors.
            ASSERT_GE(movieSound.size(), size_t(frames) * 1920 * 2);
            ASSERT_GE(tapeSound.size(), size_t(10 + frames) * 1920 * 2);
            EXPECT_TRUE(std::equal(movieSound.begin(), movieSound.begin() + frames * 1920 * 2,
                                   tapeSound.begin() + 10 * 1920 * 2))
                << "the tape's sound over the played frames is the movie's";
        }
    }
}

} // namespace
