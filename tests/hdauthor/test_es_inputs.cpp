// The elementary-stream inputs: header parsing, access units and their times, LPCM byte order.
#include "mux/EsInputs.h"
#include "mux/MuxErrors.h"

#include "TestSupport.h"
#include "test_mux_streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

using namespace hdauthor;
using namespace muxtest;

namespace {

// Prepares a stream as the parsers expect it: kind set, queue created and, for H.264, the parser
// state created as well. A failed step is reported but the stream is still returned.
std::unique_ptr<HdMuxStream> MakeStream(uint32_t kind) {
    auto s = std::make_unique<HdMuxStream>();
    s->kind = kind;
    EXPECT_EQ(s->queue.Create(0x1000), 0u);
    if (kind == kKindH264) {
        EXPECT_EQ(CreateH264Input(s.get()), 0u);
    }
    return s;
}

// Feeds a piece as MuxData would: parse, then count it as received when it is stored.
HdResult Feed(HdMuxStream* s, const Bytes& piece, bool transport = true) {
    // The parse comes first because the parsers take bytesReceived as the position of the piece's
    // first byte. A refused piece is not counted, so it does not shift the unit starts that
    // follow.
    const HdResult r = transport
                           ? ParseTransportInput(s, piece.data(), static_cast<uint32_t>(piece.size()))
                           : ParseMpeg2Video(s, piece.data(), static_cast<uint32_t>(piece.size()), false);
    if (r == 0)
        s->bytesReceived += piece.size();
    return r;
}

TEST(EsLpcm, WaveHeaderLayouts) {
    struct Case {
        bool transport;
        uint32_t tag, channels, bits, rate;
        HdResult status;
        uint32_t layout, bitsCode, frameBytes, samplingCode, duration;
    };
    // Frame sizes follow from the duration in 90 kHz ticks. 450 ticks are 5 ms: at 96000 Hz that
    // is 480 samples, times 2 channels and 3 bytes (20 bits are stored in 3), which makes 2880. 75
    // ticks at 48000 Hz are 40 samples, times 2 channels and 2 bytes, which makes 160.
    const Case cases[] = {
        {true, 1, 2, 20, 96000, kMuxStatusConfigured, 0x12, 2, 2880, 4, 450},
        {true, 1, 2, 16, 48000, kMuxStatusConfigured, 0x11, 1, 960, 1, 450},
        {true, 1, 6, 24, 192000, kMuxStatusConfigured, 0x15, 3, 17280, 5, 450},
        {false, 1, 2, 20, 96000, kMuxErrLpcmType, 0, 0, 0, 0, 0}, // 20 bits only on Blu-ray
        {false, 1, 2, 16, 48000, kMuxStatusConfigured, 1, 0, 160, 0, 75},
        {false, 1, 6, 16, 96000, kMuxStatusConfigured, 3, 0, 960, 0, 75},
        {true, 1, 1, 16, 48000, kMuxErrLpcmType, 0, 0, 0, 0, 0},
        {true, 1, 2, 16, 44100, kMuxErrSampleRate, 0, 0, 0, 0, 0},
        {true, 3, 2, 32, 48000, kMuxErrWaveNotPcm, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.bits << " bits " << c.rate << " Hz "
                                        << (c.transport ? "transport" : "program"));
        auto s = MakeStream(kKindLpcm);
        // WaveHeader takes the rate before the bits, the reverse of the order in Case.
        const Bytes h = WaveHeader(c.tag, c.channels, c.rate, c.bits);
        EXPECT_EQ(ParseLpcmWave(s.get(), h.data(), static_cast<uint32_t>(h.size()), c.transport), c.status);
        EXPECT_EQ(s->lpcmLayout, c.layout);
        EXPECT_EQ(s->frameBytes, c.frameBytes);
        EXPECT_EQ(s->frameDuration, c.duration);
        // The two codes are checked for transport streams only; the program rows carry 0 as a
        // filler.
        if (c.transport) {
            EXPECT_EQ(s->lpcmBitsCode, c.bitsCode);
            EXPECT_EQ(s->samplingCode, c.samplingCode);
        }
    }
    // Broken headers, and the end marker.
    auto s = MakeStream(kKindLpcm);
    Bytes h = WaveHeader(1, 2, 48000, 16);
    // Offset 8 is the first letter of the WAVE tag.
    h[8] = 'X';
    EXPECT_EQ(ParseLpcmWave(s.get(), h.data(), 44, true), kMuxErrWaveHeader);
    EXPECT_EQ(ParseLpcmWave(s.get(), h.data(), 20, true), kMuxErrWaveHeader);
    EXPECT_EQ(ParseLpcmWave(s.get(), reinterpret_cast<const uint8_t*>("data"), 4, true), 0u);
    // A four-byte piece is not an end in itself, as "data" passes just before. Only this text
    // finishes the queue, and it is the same marker that the codec-kit PCM feed sends as its last
    // chunk.
    EXPECT_EQ(ParseLpcmWave(s.get(), reinterpret_cast<const uint8_t*>("END "), 4, true), kMuxStatusPcmDone);
    EXPECT_TRUE(s->queue.Finished());
}

TEST(EsLpcm, ReorderToDiscByteOrder) {
    struct Case {
        uint32_t layout;
        Bytes in, out;
    };
    // The 16-bit layouts swap byte pairs and the 0x12 and 0x13 layouts reverse each group of
    // three. Layout 2 works on 12 bytes, four samples of three: the first two bytes of each sample
    // stay in order at the front, and the third bytes follow from the last sample to the first,
    // 11, 8, 5, 2.
    const Case cases[] = {
        {0x11, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {0x14, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {0x13, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}}, // 24-bit samples, most significant first
        {0x12, {1, 2, 3}, {3, 2, 1}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 3, 4, 6, 7, 9, 10, 11, 8, 5, 2}},
    };
    for (const Case& c : cases) {
        // The reordering happens in place, so it runs on a copy and the table row stays as it was.
        Bytes b = c.in;
        EXPECT_EQ(LpcmReorder(c.layout, b.data(), static_cast<uint32_t>(b.size())), 0u);
        EXPECT_EQ(b, c.out) << "layout " << c.layout;
    }
    Bytes b = {1, 2};
    EXPECT_EQ(LpcmReorder(0x77, b.data(), 2), kMuxErrLpcmType);
}

TEST(EsMpeg2, SequenceHeaders) {
    struct Case {
        bool transport;
        uint32_t lines, rateCode;
        HdResult status;
        uint32_t duration, format;
    };
    // The duration is 90000 divided by the frame rate, cut to a whole number: rate code 1 is
    // 24000/1001 frames per second, so 3753.75 becomes 3753. A refused header leaves 3600 in the
    // stream, even for rate codes 0 and 1.
    const Case cases[] = {
        {true, 1080, 1, 0, 3753, 4},
        {false, 1080, 1, kMuxErrVideoDescription, 3600, 0}, // 23.976 only on Blu-ray
        {true, 576, 3, 0, 3600, 2},
        {true, 1080, 6, 0, 1800, 6},
        {true, 480, 4, 0, 3003, 1},
        {true, 240, 3, kMuxErrVideoDescription, 3600, 0},
        {true, 720, 3, kMuxErrVideoDescription, 3600, 0},
        {true, 576, 0, kMuxErrVideoDescription, 3600, 0},
        {false, 576, 3, 0, 3600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, rate " << c.rateCode);
        auto s = MakeStream(kKindMpeg2Hd);
        const auto units = Mpeg2Units("I", 10, c.lines, c.rateCode);
        EXPECT_EQ(Feed(s.get(), units[0], c.transport), c.status);
        EXPECT_EQ(s->frameDuration, c.duration);
        // A refused header must not leave an access unit behind, or later lookups would find a
        // picture that was never accepted.
        EXPECT_EQ(s->units.size(), c.status ? 0u : 1u);
        if (c.transport) {
            EXPECT_EQ(s->videoFormat, c.format);
        }
    }
    // A sequence header without a picture after it in the piece.
    auto s = MakeStream(kKindMpeg2Hd);
    Bytes cut = Mpeg2Units("I", 0)[0];
    // Twenty bytes keep the sequence header but stop short of the picture.
    cut.resize(20);
    EXPECT_EQ(Feed(s.get(), cut), kMuxErrVideoDescription);
}

TEST(EsMpeg2, AccessUnitsAndLookups) {
    auto s = MakeStream(kKindMpeg2Hd);
    // Decoding order I P B, then a new sequence I P; the end code alone.
    const auto units = Mpeg2Units("IPBIP", 1000);
    std::vector<uint64_t> starts;
    for (const Bytes& u : units) {
        // Noted before the feed, because Feed moves bytesReceived on to the end of the unit.
        starts.push_back(s->bytesReceived);
        ASSERT_EQ(Feed(s.get(), u), 0u);
    }
    ASSERT_EQ(Feed(s.get(), {0, 0, 1, 0xB7}), 0u);
    // The end code finishes the queue by itself and adds no unit, which is why five remain.
    EXPECT_TRUE(s->queue.Finished());
    ASSERT_EQ(s->units.size(), 5u);
    const uint32_t d = 3600;
    // PTS = d x (temporal reference + first picture of the sequence), DTS = d x decode index;
    // the B picture is shown before the P decoded ahead of it.
    const uint32_t pts[] = {d * 1, d * 3, d * 2, d * 4, d * 5};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->units[i].start, starts[i]);
        EXPECT_EQ(s->units[i].dts, d * i);
        EXPECT_EQ(s->units[i].pts, pts[i]);
        EXPECT_EQ(s->units[i].sequence, i < 3 ? 1u : 2u);
    }
    EXPECT_EQ(s->units[2].pictureType, kPictureB);
    EXPECT_EQ(s->firstPictureOfSequence, 4u);

    // Lookups follow the bytes already multiplexed.
    MuxUnitRef cur;
    // Five bytes into the second unit still counts as that unit, so the lookup goes by range and
    // not by an exact start.
    s->bytesMuxed = starts[1] + 5;
    ASSERT_EQ(CurrentUnit(s.get(), &cur), 0u);
    EXPECT_EQ(cur.index, 1);
    EXPECT_EQ(FollowingUnit(s.get()).start, starts[2]);
    EXPECT_EQ(UnitSize(s.get(), 1), starts[2] - starts[1]);
    // A size is the distance to the next unit's start, so the last unit has none and reports 0.
    EXPECT_EQ(UnitSize(s.get(), 4), 0u);
    // A position exactly at a start already belongs to the unit that begins there.
    s->bytesMuxed = starts[4];
    ASSERT_EQ(CurrentUnit(s.get(), &cur), 0u);
    EXPECT_EQ(cur.index, 4);
    const MuxUnitRef none = FollowingUnit(s.get());
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(none.start, starts[4]); // the queue holds nothing: the end of the data
}

TEST(EsAc3, FirstFrameDescribesTheStream) {
    auto s = MakeStream(kKindAc3);
    // Frame-size code 37 carries bit rate code 37 / 2 = 18, which is 640 kbit/s. A frame of 1536
    // samples at 48 kHz lasts 32 ms, so it has 2560 bytes and 2880 ticks.
    const Bytes f = Ac3Frames(2, 0, 37);
    EXPECT_EQ(Feed(s.get(), f), 0u);
    EXPECT_EQ(s->frameBytes, 2560u);
    EXPECT_EQ(s->frameDuration, 2880u);
    EXPECT_EQ(s->ac3Bsid, 8u);
    EXPECT_EQ(s->ac3BitRateCode, 18u);
    EXPECT_EQ(s->ac3Acmod, 2u);
    // Once a header has been seen, pieces need no sync word. The same 0x22 bytes as a first piece
    // are refused below.
    EXPECT_EQ(Feed(s.get(), Bytes(10, 0x22)), 0u); // later pieces are stored as they come
    struct Case {
        Bytes piece;
        HdResult status;
    };
    const Case bad[] = {
        {Ac3Frames(1, 1), kMuxErrSampleRate}, {Bytes(400, 0x22), kMuxErrDolby}, {{0x0B}, kMuxErrDolby}};
    for (const Case& c : bad) {
        auto t = MakeStream(kKindAc3);
        EXPECT_EQ(Feed(t.get(), c.piece), c.status);
        // A refused first piece leaves the header still to be found.
        EXPECT_FALSE(t->headerSeen);
    }
}

TEST(EsGraphics, SegmentTimes) {
    // Interactive composition, palette, two 100x50 objects (each first and last in sequence), end.
    auto seg = [](uint8_t type, Bytes body) {
        Bytes s = {type, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
        s.insert(s.end(), body.begin(), body.end());
        return s;
    };
    // 0xC0 sets both the first and the last flag, so the object is complete in one segment. The
    // width 100 and height 50 follow the three-byte data length.
    const Bytes object = {0, 1, 0, 0xC0, 0, 0, 20, 0, 100, 0, 50, 0xAA, 0xBB};
    Bytes stream;
    for (const Bytes& s : {seg(0x18, Bytes(30, 1)), seg(0x14, Bytes(10, 2)), seg(0x15, object),
                           seg(0x15, object), seg(0x80, {})})
        stream.insert(stream.end(), s.begin(), s.end());
    auto g = MakeStream(kKindGraphics);
    EXPECT_EQ(Feed(g.get(), stream), 0u);
    EXPECT_TRUE(g->queue.Finished());
    ASSERT_EQ(g->segments.size(), 5u);
    // Decoding is sequential: each object takes 56 ticks and starts when the one before it is
    // done, so the second runs from 56 to 112. The end segment takes no time and sits at 112.
    const uint32_t decode[] = {0, 0, 0, 56, 112};
    const uint32_t present[] = {0, 0, 56, 112, 112};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g->segments[i].decodeTime, decode[i]) << i;
        EXPECT_EQ(g->segments[i].presentationTime, present[i]) << i;
    }
    // The end segment has an empty body and is just its 3-byte header.
    EXPECT_EQ(g->segments[4].offset, stream.size() - 3);
    // A segment cut short ends the walk without reading beyond the data.
    auto cut = MakeStream(kKindGraphics);
    // The first segment takes 3 + 30 = 33 bytes and the second would end at 46, so at 40 bytes
    // only the first is complete.
    Bytes shortStream(stream.begin(), stream.begin() + 40);
    EXPECT_EQ(Feed(cut.get(), shortStream), 0u);
    EXPECT_EQ(cut->segments.size(), 1u);
}

// H.264 streams made by ffmpeg with libx264.
class EsH264 : public testing::Test {
protected:
    // Encodes a test picture and returns the raw stream, or nothing if ffmpeg fails. The nal-hrd
    // setting makes x264 write buffering-period messages, which the start offset is read from. Any
    // extra text is joined straight onto the x264 parameters, so it has to begin with a colon.
    static Bytes Encode(const std::string& rate, uint32_t frames, const std::string& extra = "") {
        testsupport::ScopedTempDir dir;
        const std::string out = dir.file("v.h264");
        const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=" + rate +
                                " -frames:v " + std::to_string(frames) +
                                " -c:v libx264 -x264-params nal-hrd=vbr:vbv-maxrate=5000:vbv-bufsize=5000" +
                                extra + " -f h264 " + out + " 2>&1";
        if (testsupport::RunCommand(cmd) != 0)
            return {};
        std::ifstream f(out, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    static void SetUpTestSuite() {
        // The exit status of the pipe is that of grep, so a missing ffmpeg and a missing encoder
        // look the same. The stream is encoded once and shared; tests that alter it must work on a
        // copy.
        if (testsupport::RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") == 0)
            stream_ = new Bytes(Encode("25", 50));
    }
    static void TearDownTestSuite() {
        delete stream_;
        stream_ = nullptr;
    }
    // Skipping here keeps the test body from running, so the tests may use stream_ without
    // checking it.
    void SetUp() override {
        if (!stream_ || stream_->empty())
            GTEST_SKIP() << "ffmpeg with libx264 is not installed";
    }
    // Feeds the data in pieces of the given size, the last one possibly shorter. Faults inside a
    // picture do not show in Feed's result, so callers look at pendingError themselves.
    static std::unique_ptr<HdMuxStream> ParseInPieces(const Bytes& data, size_t piece) {
        auto s = MakeStream(kKindH264);
        for (size_t pos = 0; pos < data.size(); pos += piece) {
            const Bytes p(data.begin() + pos, data.begin() + std::min(data.size(), pos + piece));
            EXPECT_EQ(Feed(s.get(), p), 0u);
        }
        s->queue.Finish();
        // An empty call after Finish lets the parser close the last picture, which has no
        // following unit to mark its end.
        ParseH264Video(s.get(), nullptr, 0);
        return s;
    }
    static Bytes* stream_;
};

Bytes* EsH264::stream_ = nullptr;

TEST_F(EsH264, PicturesWhateverThePieces) {
    const Bytes& data = *stream_;
    auto whole = ParseInPieces(data, data.size());
    EXPECT_EQ(whole->pendingError, 0u);
    ASSERT_EQ(whole->units.size(), 50u);
    EXPECT_EQ(whole->frameRateCode, 3u);
    EXPECT_EQ(whole->frameDuration, 3600u);
    EXPECT_EQ(whole->videoFormat, 7u); // 576 lines, progressive
    EXPECT_GT(whole->startOffset, 0u); // from the buffering-period message
    EXPECT_EQ(whole->units[0].pictureType, kPictureI);
    // Without a B picture, decoding and display order would be the same and the PTS check would
    // prove little.
    bool sawB = false;
    for (size_t i = 0; i < whole->units.size(); ++i) {
        const MuxAccessUnit& u = whole->units[i];
        SCOPED_TRACE(i);
        // Each unit begins at a start code, in increasing order, its times in step.
        ASSERT_LT(u.start + 3, data.size());
        EXPECT_TRUE(data[u.start] == 0 && data[u.start + 1] == 0);
        if (i > 0) {
            EXPECT_GT(u.start, whole->units[i - 1].start);
        }
        EXPECT_EQ(u.dts, i * 3600);
        EXPECT_GE(u.pts, u.dts);
        sawB = sawB || u.pictureType == kPictureB;
    }
    EXPECT_TRUE(sawB);
    // One-byte pieces split every start code and header, and 7 and 4093 cut them at shifting
    // places. The units must not depend on where the cuts fall.
    for (size_t piece : {size_t(1), size_t(7), size_t(4093)}) {
        auto parts = ParseInPieces(data, piece);
        ASSERT_EQ(parts->units.size(), whole->units.size()) << piece;
        for (size_t i = 0; i < parts->units.size(); ++i) {
            EXPECT_EQ(parts->units[i].start, whole->units[i].start) << piece << " " << i;
            EXPECT_EQ(parts->units[i].pts, whole->units[i].pts) << piece << " " << i;
        }
    }
}

TEST_F(EsH264, FrameRates) {
    struct Case {
        const char* rate;
        uint32_t code, duration;
    };
    // The codes and durations are the same as for MPEG-2 sequence headers, with 24000/1001 again
    // cut from 3753.75 to 3753.
    for (const Case& c : {Case{"24000/1001", 1, 3753}, Case{"30000/1001", 4, 3003}, Case{"50", 6, 1800}}) {
        const Bytes data = Encode(c.rate, 4);
        ASSERT_FALSE(data.empty());
        auto s = ParseInPieces(data, data.size());
        EXPECT_EQ(s->frameRateCode, c.code) << c.rate;
        EXPECT_EQ(s->frameDuration, c.duration) << c.rate;
    }
}

TEST_F(EsH264, BrokenUnitIsReportedAndSkipped) {
    Bytes data = *stream_;
    auto whole = ParseInPieces(data, data.size());
    ASSERT_GT(whole->units.size(), 20u);
    // Set the forbidden bit of the NAL unit that begins the slice data of picture 20.
    size_t at = whole->units[20].start;
    // 0 stands for not found; a real hit is at least 3.
    size_t slice = 0;
    for (size_t i = at; i + 4 < whole->units[21].start; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 &&
            ((data[i + 3] & 0x1F) == 1 || (data[i + 3] & 0x1F) == 5)) {
            slice = i + 3;
            break;
        }
    }
    ASSERT_NE(slice, 0u);
    data[slice] |= 0x80;
    auto s = MakeStream(kKindH264);
    HdResult first = 0;
    for (size_t pos = 0; pos < data.size(); pos += 1000) {
        const Bytes p(data.begin() + pos, data.begin() + std::min(data.size(), pos + 1000));
        EXPECT_EQ(Feed(s.get(), p), 0u); // the piece is stored; its fault is noted
        // Keeps the first fault only, and the reset below lets each piece start without an old
        // one.
        if (!first)
            first = s->pendingError;
        s->pendingError = 0;
    }
    s->queue.Finish();
    ParseH264Video(s.get(), nullptr, 0);
    EXPECT_EQ(first, 0x85000C1Cu);
    EXPECT_EQ(s->units.size(), whole->units.size() - 1); // only the broken picture is missing
    // The last picture keeps its position, so the broken one was dropped without losing count of
    // its bytes.
    EXPECT_EQ(s->units.back().start, whole->units.back().start);
}

} // namespace

namespace {

TEST_F(EsH264, UnitLongerThanTheGatheringBuffer) {
    const Bytes& data = *stream_;
    auto plain = ParseInPieces(data, data.size());
    ASSERT_GT(plain->units.size(), 10u);
    // 1.5 MiB of filler data before picture 10: longer than the gathering buffer holds.
    const size_t at = plain->units[10].start;
    // NAL type 12 is filler data, which a decoder ignores. The 0xFF bytes cannot form a start
    // code, so this stays a single unit of 1,572,869 bytes.
    Bytes filler = {0, 0, 0, 1, 0x0C};
    filler.resize(filler.size() + 1536 * 1024, 0xFF);
    Bytes big(data.begin(), data.begin() + at);
    big.insert(big.end(), filler.begin(), filler.end());
    big.insert(big.end(), data.begin() + at, data.end());
    // At this piece size the filler alone covers 24 pieces' worth of data, so it must be passed
    // over while still arriving.
    auto s = ParseInPieces(big, 65536);
    EXPECT_EQ(s->pendingError, 0u);
    ASSERT_EQ(s->units.size(), plain->units.size());
    for (size_t i = 0; i < s->units.size(); ++i) {
        // The filler belongs to the picture before it; later pictures move by its size.
        const uint64_t shift = i >= 10 ? filler.size() : 0;
        EXPECT_EQ(s->units[i].start, plain->units[i].start + shift) << i;
    }
}

} // namespace
