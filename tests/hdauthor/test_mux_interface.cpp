// The multiplexer exports: argument checks, stream kinds and limits, feeding and shut-down.
#include "hdauthor.h"
#include "mux/MuxContext.h"

#include "TestSupport.h"
#include "test_mux_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace muxtest;

namespace {

// Drives the exported multiplexer calls from outside and checks return codes, output parameters
// and some fields of the context and stream objects. A test opens a context with a Sink as its
// output callback, adds streams, feeds them through MuxData and closes with ExitMuxer, whose code
// tells whether a clip could be made. Data fed to one stream may stay queued until another stream
// has enough, so output and callback errors can surface in a later call, made for a different
// stream. The order of the feeding calls is therefore part of several tests.
constexpr uint32_t kNullArg = 0x04010057;
// Not only for kinds: MuxData also gives this code for flags it does not take, and AddFileStream
// for a kind it cannot read from a file.
constexpr uint32_t kUnknownKind = 0x04010BC1;

// Owns one Blu-ray context and the sink it writes to. The sink's address is handed to the
// multiplexer as the callback's user value, so the object has to stay where it was built. The
// destructor closes the context but drops the result; a test that cares about the final code calls
// Exit().
struct Bluray {
    Sink sink;
    MuxerContext mux = nullptr;
    Bluray() { EXPECT_EQ(InitBlurayMuxer(&mux, 0, Sink::Write, sink.User()), 0u); }
    ~Bluray() {
        if (mux)
            ExitMuxer(mux);
    }
    // Clears the handle after closing, so that the destructor does not close the same context a
    // second time.
    uint32_t Exit() {
        const uint32_t r = ExitMuxer(mux);
        mux = nullptr;
        return r;
    }
};

TEST(MuxInterface, NullArgumentsAreRefused) {
    Sink sink;
    // Starts as a non-null value, so the null check below shows that a refused call clears the
    // handle instead of leaving it alone.
    MuxerContext mux = reinterpret_cast<MuxerContext>(1);
    EXPECT_EQ(InitBlurayMuxer(nullptr, 0, Sink::Write, 0), kNullArg);
    EXPECT_EQ(InitBlurayMuxer(&mux, 0, nullptr, 0), kNullArg);
    EXPECT_EQ(mux, nullptr);
    EXPECT_EQ(InitMuxer(nullptr, 0, Sink::Write, 0), kNullArg);
    EXPECT_EQ(ExitMuxer(nullptr), kNullArg);
    MuxStream s = reinterpret_cast<MuxStream>(1);
    EXPECT_EQ(AddStream(nullptr, 0, 0, MUX_STREAM_H264, &s), kNullArg);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(AddFileStream(nullptr, "x", MUX_STREAM_AC3, &s), kNullArg);

    // Two live contexts are needed to get a stream that is valid in itself but belongs elsewhere.
    Bluray a, b;
    MuxStream va = nullptr, vb = nullptr;
    ASSERT_EQ(AddStream(a.mux, 0, 0, MUX_STREAM_H264, &va), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_H264, &vb), 0u);
    const uint8_t byte = 0;
    // Preset to 99 to show that even a refused call writes 0 here. The pointer itself may be null,
    // as many calls in these tests do.
    uint32_t consumed = 99;
    EXPECT_EQ(MuxData(nullptr, va, &byte, 1, &consumed, 0), kNullArg);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(MuxData(a.mux, nullptr, &byte, 1, nullptr, 0), kNullArg);
    EXPECT_EQ(MuxData(a.mux, vb, &byte, 1, nullptr, 0), kNullArg); // another context's stream
    EXPECT_EQ(MuxData(a.mux, va, nullptr, 1, nullptr, 0), kNullArg);
    EXPECT_EQ(AddFileStream(a.mux, nullptr, MUX_STREAM_AC3, &s), kNullArg);
}

TEST(MuxInterface, StreamKindFromFlags) {
    struct Case {
        uint32_t flags;
        bool transport;
        uint32_t result;
        uint32_t kind;
    };
    // Rows with several kind bits fix the precedence: 0x0880 holds 0x0080, which alone gives kind
    // 16, yet the result is 22. A bit outside the known ones spoils an otherwise good value, as
    // 0x10000 | 0x80 shows.
    const Case cases[] = {
        {0x1008, true, 0, 8}, // H.264 wins over MPEG-2
        {0x0008, true, 0, 7}, // MPEG-2 is the HD kind on the transport stream
        {0x0400, true, 0, 7},
        {0x0880, true, 0, 22}, // graphics wins over every other bit
        {0x0030, true, 0, 10},
        {0x0080, true, 0, 16},
        {0x0040, true, 0x040313AE, 0},   // MPEG audio is not allowed on Blu-ray
        {0x0002, true, kUnknownKind, 0}, // subpicture
        {0x0000, true, kUnknownKind, 0}, // no kind bit
        {0x10000 | 0x80, true, kUnknownKind, 0},
        {0x0808, false, kUnknownKind, 0}, // program stream: no kind in this build
        {0x0002, false, kUnknownKind, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " transport " << c.transport);
        Sink sink;
        MuxerContext mux = nullptr;
        // Both init functions share one signature, so the conditional picks the function and the
        // arguments are written once.
        ASSERT_EQ((c.transport ? InitBlurayMuxer : InitMuxer)(&mux, 0, Sink::Write, sink.User()), 0u);
        MuxStream s = reinterpret_cast<MuxStream>(1);
        EXPECT_EQ(AddStream(mux, 0, 0, c.flags, &s), c.result);
        if (c.result == 0) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->kind, c.kind);
        } else {
            EXPECT_EQ(s, nullptr);
        }
        // A clip needs its video stream and a picture in it; without them nothing is written.
        const bool audioOnly = c.result == 0 && c.kind != 7 && c.kind != 8;
        // The two flags choose the expected exit code. Kind 22 (graphics) counts as audioOnly
        // here, because what matters is that the video is absent. For a refused kind both are
        // false: the context holds no stream and closes with 0.
        const bool videoOnly = c.result == 0 && !audioOnly;
        EXPECT_EQ(ExitMuxer(mux), audioOnly ? 0x04010BC5u : videoOnly ? 0x04010BBCu : 0u);
        EXPECT_EQ(sink.calls, 0u);
    }
}

TEST(MuxInterface, StreamLimitsAndPlaces) {
    Bluray b;
    MuxStream audio = nullptr, video = nullptr, s = nullptr;
    // An audio stream added before the video keeps its place.
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_AC3, &audio), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_H264, &video), 0u);
    // The limit is one video stream of either kind, so MPEG-2 is refused after H.264.
    EXPECT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &s), 0x04010BC4u);
    // Slot 0 belongs to the video whatever the order of adding; the audio added first sits in slot
    // 1.
    EXPECT_EQ(b.mux->slots[0], video);
    EXPECT_EQ(b.mux->slots[1], audio);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_LPCM, &s), 0u) << i;
    // One AC-3 and seven LPCM streams make eight. Audio PIDs count up from 0x1100 across both
    // kinds, so the last is 0x1100 + 7 = 0x1107.
    EXPECT_EQ(s->pid, 0x1107u);
    EXPECT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_LPCM, &s), 0x04010BC3u); // ninth audio stream

    // Graphics until the program map table is full; each has its own PID.
    Bluray g;
    ASSERT_EQ(AddStream(g.mux, 0, 0, MUX_STREAM_H264, &s), 0u);
    uint32_t added = 0;
    std::vector<uint32_t> pids;
    // The loop ends at the first refusal. The PID is read inside it because a refused call leaves
    // no stream in s.
    while (AddStream(g.mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &s) == 0) {
        pids.push_back(s->pid);
        ++added;
    }
    EXPECT_EQ(added, 28u); // 183 - 28 - 15 = 140 bytes of 5-byte entries
    EXPECT_EQ(pids.front(), 0x1400u);
    // With 28 streams the last PID is 0x1400 + 27 = 0x141B, so the numbers run on without a gap.
    EXPECT_EQ(pids.back(), 0x1400u + added - 1);
}

TEST(MuxInterface, MuxDataPiecesAndWaveFormat) {
    Bluray b;
    MuxStream video = nullptr, pcm = nullptr;
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_LPCM, &pcm), 0u);
    uint32_t consumed = 7;
    // A piece of length 0 is accepted and still overwrites consumed, which held 7.
    EXPECT_EQ(MuxData(b.mux, pcm, "x", 0, &consumed, 0), 0u);
    EXPECT_EQ(consumed, 0u);

    const Bytes pcmFormat = WaveFormat(1, 2, 48000, 16);
    EXPECT_EQ(MuxData(b.mux, pcm, pcmFormat.data(), 18, &consumed, MUX_DATA_WAVEFORMAT), 0u);
    EXPECT_EQ(consumed, 18u);
    EXPECT_EQ(pcm->bytesReceived, 0u); // configured, nothing stored
    // 16-bit stereo takes 4 bytes per sample pair, so 960 bytes are 240 pairs, or 5 ms at 48 kHz.
    EXPECT_EQ(pcm->frameBytes, 960u);
    EXPECT_EQ(pcm->lpcmLayout, 0x11u);

    const Bytes floatFormat = WaveFormat(3, 2, 48000, 32);
    // A format refused for its content has its own code, and consumed falls back from 18 to 0.
    EXPECT_EQ(MuxData(b.mux, pcm, floatFormat.data(), 18, &consumed, MUX_DATA_WAVEFORMAT), 0x04010BC7u);
    EXPECT_EQ(consumed, 0u);
    // One byte short of the 18-byte structure counts as a bad argument, not as a bad format.
    EXPECT_EQ(MuxData(b.mux, pcm, pcmFormat.data(), 17, nullptr, MUX_DATA_WAVEFORMAT), kNullArg);
    EXPECT_EQ(MuxData(b.mux, video, "abcd", 4, nullptr, MUX_DATA_STILL_PICTURE), kUnknownKind);
    EXPECT_EQ(MuxData(b.mux, video, "abcd", 4, nullptr, 0x4), kUnknownKind);

    // "END " finishes an LPCM stream and stores nothing of the marker.
    EXPECT_EQ(MuxData(b.mux, pcm, "END ", 4, &consumed, 0), 0u);
    EXPECT_TRUE(pcm->queue.Finished());
    EXPECT_EQ(pcm->bytesReceived, 0u);
    EXPECT_EQ(b.Exit(), 0x04010BBCu); // the video never got a picture
}

TEST(MuxInterface, RejectedPiecesAreReported) {
    Bluray b;
    MuxStream video = nullptr, ac3 = nullptr;
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_AC3, &ac3), 0u);
    // AC-3 at 44.1 kHz cannot go on the disc: each piece is refused with its reason.
    const Bytes frames = Ac3Frames(3, 1);
    uint32_t consumed = 9;
    // Only the first of the three frames is passed, 384 bytes. The code has its top bit set,
    // unlike the refusals for bad arguments or flags.
    EXPECT_EQ(MuxData(b.mux, ac3, frames.data(), 384, &consumed, 0), 0x84010BBAu);
    EXPECT_EQ(consumed, 0u);
    // The refused piece leaves no trace: nothing is counted, and the stream has still not seen a
    // header.
    EXPECT_EQ(ac3->bytesReceived, 0u);
    EXPECT_FALSE(ac3->headerSeen);
    // A sequence header of a size Blu-ray does not know.
    const auto units = Mpeg2Units("I", 100, 240);
    EXPECT_EQ(MuxData(b.mux, video, units[0].data(), static_cast<uint32_t>(units[0].size()), nullptr, 0),
              0x84010BC2u);
    EXPECT_TRUE(video->units.empty());
}

TEST(MuxInterface, QueueOverflowKeepsTheContextUsable) {
    Bluray b;
    MuxStream video = nullptr, ac3 = nullptr;
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_AC3, &ac3), 0u);
    // Video alone never starts the multiplex (the audio queue is not ready), so it fills up.
    const auto units = Mpeg2Units("I" + std::string(79, 'P'), 100000);
    uint32_t result = 0;
    uint64_t fed = 0;
    for (const Bytes& u : units) {
        result = MuxData(b.mux, video, u.data(), static_cast<uint32_t>(u.size()), nullptr, 0);
        if (result)
            break;
        // Counts accepted pieces only. Its match with bytesReceived below shows that the piece
        // that did not fit was not stored in part.
        fed += u.size();
    }
    EXPECT_EQ(result, 0x04010BC9u);
    EXPECT_EQ(video->bytesReceived, fed);
    const uint64_t received = video->bytesReceived;
    const uint32_t r2 =
        MuxData(b.mux, video, units[1].data(), static_cast<uint32_t>(units[1].size()), nullptr, 0);
    EXPECT_EQ(r2, 0x04010BC9u);
    EXPECT_EQ(video->bytesReceived, received);
    // Audio lets the multiplex drain the queue; the video can be fed again.
    const Bytes frames = Ac3Frames(200);
    EXPECT_EQ(MuxData(b.mux, ac3, frames.data(), static_cast<uint32_t>(frames.size()), nullptr, 0), 0u);
    EXPECT_GT(b.sink.data.size(), 0u);
    EXPECT_EQ(MuxData(b.mux, video, units[1].data(), static_cast<uint32_t>(units[1].size()), nullptr, 0), 0u);
    // An overflow is not remembered: once the queue has drained, the context closes with 0. A
    // callback failure behaves differently, as the next test shows.
    EXPECT_EQ(b.Exit(), 0u);
}

TEST(MuxInterface, CallbackFailureReachesTheCaller) {
    Bluray b;
    b.sink.failAt = 1;
    // An arbitrary value that has to come back unchanged from the multiplexer.
    b.sink.failWith = 29;
    MuxStream video = nullptr, ac3 = nullptr;
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_AC3, &ac3), 0u);
    const Bytes frames = Ac3Frames(100);
    // Succeeds although the sink would fail its very first call: with no video fed yet, nothing is
    // written.
    ASSERT_EQ(MuxData(b.mux, ac3, frames.data(), static_cast<uint32_t>(frames.size()), nullptr, 0), 0u);
    uint32_t result = 0;
    for (const Bytes& u : Mpeg2Units("IPPPPPPPPPPPPPPP", 40000)) {
        result = MuxData(b.mux, video, u.data(), static_cast<uint32_t>(u.size()), nullptr, 0);
        if (result)
            break;
    }
    EXPECT_EQ(result, 29u);
    // From failAt on the sink returns 29 at every call, so the return codes below cannot tell a
    // remembered error from a fresh one. The unchanged call count can.
    const uint32_t calls = b.sink.calls;
    EXPECT_EQ(MuxData(b.mux, ac3, frames.data(), 384, nullptr, 0), 29u);
    EXPECT_EQ(b.Exit(), 29u);
    EXPECT_EQ(b.sink.calls, calls); // a failed sink is not called again
}

TEST(MuxInterface, FileStreams) {
    testsupport::ScopedTempDir dir;
    Bluray b;
    MuxStream video = nullptr, s = nullptr;
    ASSERT_EQ(AddStream(b.mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    const std::string missing = (dir.path() / "missing.ac3").string();
    EXPECT_EQ(AddFileStream(b.mux, missing.c_str(), MUX_STREAM_AC3, &s), 0x04010BCBu);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(b.mux->streams, 1u); // nothing was added
    const Bytes frames = Ac3Frames(60);
    const std::string path = (dir.path() / "a.ac3").string();
    testsupport::WriteFileText(path, std::string(frames.begin(), frames.end()));
    EXPECT_EQ(AddFileStream(b.mux, path.c_str(), MUX_STREAM_LPCM, &s), kUnknownKind); // no read buffer
    ASSERT_EQ(AddFileStream(b.mux, path.c_str(), MUX_STREAM_AC3, &s), 0u);
    // The first audio PID: the two refused attempts above used up no number.
    EXPECT_EQ(s->pid, 0x1100u);
    // 100 pictures at 25 per second are 4 s of video against 60 audio frames of 32 ms, 1.92 s, so
    // the file can run out before the pictures do. The bound on calls keeps the loop finite if it
    // does not.
    const auto units = Mpeg2Units("I" + std::string(99, 'P'), 20000);
    size_t calls = 0;
    // The file is read as the multiplex takes its data; video keeps the multiplex going.
    while (!s->queue.Finished() && calls < units.size()) {
        ASSERT_EQ(MuxData(b.mux, video, units[calls].data(), static_cast<uint32_t>(units[calls].size()),
                          nullptr, 0),
                  0u);
        ASSERT_EQ(MuxData(b.mux, s, "", 1, nullptr, 0), 0u);
        ++calls;
    }
    EXPECT_TRUE(s->queue.Finished());
    // Only the file's own bytes are counted: 60 frames of 384 bytes, 23040 in all.
    EXPECT_EQ(s->bytesReceived, frames.size());
    EXPECT_EQ(s->frameBytes, 384u);
    EXPECT_EQ(b.Exit(), 0u);
}

// Video input in which no picture is found: the context ends with 3004 and hands out nothing,
// whatever else was fed beside it.
TEST(MuxInterface, VideoWithoutPicturesGivesNoClip) {
    Bytes noise(0x90000);
    // A fixed seed gives the same noise on each run. The top byte is taken because the low bits of
    // such a generator repeat after short periods.
    uint32_t x = 19;
    for (uint8_t& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    const Bytes zeros(0x90000, 0);
    const Bytes ac3 = Ac3Frames(400);
    struct Case {
        const char* name;
        bool transport;
        uint32_t flags;
        // A reference, so the buffers above have to outlive the table.
        const Bytes& data;
    };
    const Case cases[] = {
        {"H.264 noise", true, MUX_STREAM_H264, noise},
        {"H.264 zeros", true, MUX_STREAM_H264, zeros},
        {"AC-3 as H.264", true, MUX_STREAM_H264, ac3},
        {"MPEG-2 noise", true, MUX_STREAM_MPEG2, noise},
        {"MPEG-2 noise, program stream", false, MUX_STREAM_MPEG2, noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        MuxerContext mux = nullptr;
        ASSERT_EQ((c.transport ? InitBlurayMuxer : InitMuxer)(&mux, 0, Sink::Write, sink.User()), 0u);
        MuxStream video = nullptr, pcm = nullptr;
        ASSERT_EQ(AddStream(mux, 0, 0, c.flags, &video), 0u);
        ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_LPCM, &pcm), 0u);
        const Bytes format = WaveFormat(1, 2, 48000, 16);
        // The format goes in before the samples, which carry no header of their own.
        ASSERT_EQ(MuxData(mux, pcm, format.data(), 18, nullptr, MUX_DATA_WAVEFORMAT), 0u);
        const Bytes samples(0x20000, 0x11);
        EXPECT_EQ(MuxData(mux, pcm, samples.data(), static_cast<uint32_t>(samples.size()), nullptr, 0), 0u);
        for (size_t at = 0; at < c.data.size(); at += 0x10000) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(0x10000, c.data.size() - at));
            // The result is left unchecked on purpose: a piece may be taken or refused, and only
            // the outcome at the end counts.
            MuxData(mux, video, c.data.data() + at, n, nullptr, 0);
        }
        // The low 16 bits, 0x0BBC, are the 3004 named above.
        EXPECT_EQ(ExitMuxer(mux), 0x04010BBCu);
        EXPECT_EQ(sink.calls, 0u);
    }
}

} // namespace
