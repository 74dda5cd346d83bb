// The program-stream multiplexer: pack layout, video object units and their navigation packs,
// the stream kinds it takes, failures of the output callback, and from outside ffprobe/ffmpeg.
#include "hdauthor.h"

#include "mux/MuxErrors.h"
#include "mux/PsMuxer.h"
#include "test_hd_tools.h"
#include "test_mux_streams.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace muxtest;
using hdauthor::kPackBytes;
using hdauthor::kPsMaxPacks;

namespace {

uint32_t Be16(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}
uint32_t Be32(const uint8_t* p) {
    return (Be16(p) << 16) | Be16(p + 2);
}

uint64_t Scr(const uint8_t* p) {
    return (static_cast<uint64_t>(p[4] & 0x38) << 27) | (static_cast<uint64_t>(p[4] & 3) << 28) |
           (static_cast<uint64_t>(p[5]) << 20) | (static_cast<uint64_t>(p[6] & 0xF8) << 12) |
           (static_cast<uint64_t>(p[6] & 3) << 13) | (static_cast<uint64_t>(p[7]) << 5) | (p[8] >> 3);
}

struct Walk {
    std::vector<uint32_t> navPacks;    // pack numbers of the navigation packs
    std::map<uint32_t, Bytes> payload; // per stream id (0xBD by sub-stream id 0x100 + id)
    std::string fault;
};

// Walks every pack: header, SCR order, packets that end exactly at 2048; gathers payloads.
Walk WalkPacks(const Bytes& out) {
    Walk w;
    if (out.size() % kPackBytes) {
        w.fault = "not whole packs";
        return w;
    }
    uint64_t lastScr = 0;
    for (size_t k = 0; k < out.size() / kPackBytes; ++k) {
        const uint8_t* p = out.data() + k * kPackBytes;
        if (Be32(p) != 0x1BA || p[13] != 0xF8 || p[10] != 0x04 || p[11] != 0x9D || p[12] != 0x43) {
            w.fault = "pack header " + std::to_string(k);
            return w;
        }
        const uint64_t scr = Scr(p);
        if (scr < lastScr) {
            w.fault = "SCR goes back at " + std::to_string(k);
            return w;
        }
        lastScr = scr;
        size_t at = 14;
        bool first = true;
        while (at < kPackBytes) {
            if (at + 6 > kPackBytes || Be16(p + at) != 0 || p[at + 2] != 1) {
                w.fault = "packet start in pack " + std::to_string(k);
                return w;
            }
            const uint32_t id = p[at + 3];
            const size_t len = Be16(p + at + 4);
            if (first && id == 0xBB)
                w.navPacks.push_back(static_cast<uint32_t>(k));
            if (id == 0xE0 || id == 0xBD || (id >= 0xC0 && id <= 0xC7)) {
                size_t body = at + 9 + p[at + 8];
                uint32_t key = id;
                if (id == 0xBD) {
                    key = 0x100 + p[body];
                    body += 9;
                }
                Bytes& b = w.payload[key];
                b.insert(b.end(), p + body, p + at + 6 + len);
            }
            first = false;
            at += 6 + len;
        }
        if (at != kPackBytes) {
            w.fault = "packets overrun pack " + std::to_string(k);
            return w;
        }
    }
    return w;
}

struct Mux {
    MuxerContext ctx = nullptr;
    MuxStream video = nullptr;
    Sink sink;
    Mux() { EXPECT_EQ(InitMuxer(&ctx, 1, &Sink::Write, sink.User()), 0u); }
    ~Mux() {
        if (ctx)
            ExitMuxer(ctx);
    }
    HdErrorCode Feed(MuxStream s, const Bytes& b) {
        return MuxData(ctx, s, b.data(), static_cast<uint32_t>(b.size()), nullptr, 0);
    }
    HdErrorCode Exit() {
        const HdErrorCode r = ExitMuxer(ctx);
        ctx = nullptr;
        return r;
    }
};

Bytes Join(const std::vector<Bytes>& units) {
    Bytes all;
    for (const Bytes& u : units)
        all.insert(all.end(), u.begin(), u.end());
    return all;
}

} // namespace

TEST(PsMux, KindsOnTheProgramStream) {
    struct Case {
        uint32_t flags;
        HdErrorCode expected;
    };
    // Kind 7 (HD MPEG-2), subpicture, AC-3 and H.264 have no program-stream rules.
    const Case cases[] = {{MUX_STREAM_MPEG2_HD, hdauthor::kMuxErrStreamKind},
                          {MUX_STREAM_SUBPICTURE, hdauthor::kMuxErrStreamKind},
                          {MUX_STREAM_AC3, hdauthor::kMuxErrStreamKind},
                          {MUX_STREAM_H264, hdauthor::kMuxErrStreamKind},
                          {0x808, hdauthor::kMuxErrStreamKind},
                          {MUX_STREAM_MPEG2, 0},
                          {MUX_STREAM_MPEG2, hdauthor::kMuxErrSecondVideo},
                          {MUX_STREAM_LPCM, 0},
                          {MUX_STREAM_MPEG_AUDIO, 0}};
    Mux m;
    for (const Case& c : cases) {
        MuxStream s = nullptr;
        EXPECT_EQ(AddStream(m.ctx, 0, 0, c.flags, &s), c.expected) << std::hex << c.flags;
        EXPECT_EQ(s != nullptr, c.expected == 0);
    }
}

TEST(PsMux, PackBuilding) {
    HdMuxStream video;
    video.kind = hdauthor::kKindMpeg2Sd;
    video.streamId = 0xE0;
    video.pstdScale = 1;
    video.pstdSize = 0x4B2;
    uint8_t pack[kPackBytes] = {};
    // Stuffing of up to 7 bytes sits in the PES header.
    uint32_t h = hdauthor::PsWritePesHeader(&video, pack, 0xC1, 1000, 900, 5, 2007);
    EXPECT_EQ(h, 14u + 9 + 10 + 3 + 5);
    EXPECT_EQ(Be16(pack + 18), 2028u);
    EXPECT_EQ(pack[22], 18u);
    EXPECT_EQ(pack[23] >> 4, 3);
    EXPECT_EQ(pack[28] >> 4, 1);
    EXPECT_EQ(pack[33], 0x1E);
    EXPECT_EQ(Be16(pack + 34), 0x4000u | 0x2000u | 0x4B2u);
    for (uint32_t k = h - 5; k < h; ++k)
        EXPECT_EQ(pack[k], 0xFF);
    // More goes into a padding packet at the end and shortens the PES packet.
    std::memset(pack, 0, sizeof pack);
    h = hdauthor::PsWritePesHeader(&video, pack, 0x00, 0, 0, 19, 2006);
    EXPECT_EQ(h, 23u);
    EXPECT_EQ(Be16(pack + 18), 2028u - 19);
    ASSERT_EQ(hdauthor::PsAppendPadding(pack, h + 2006, 19), 0u);
    EXPECT_EQ(Be32(pack + 2029), 0x1BEu);
    EXPECT_EQ(Be16(pack + 2033), 13u);
    EXPECT_EQ(hdauthor::PsAppendPadding(pack, 100, 7), hdauthor::kMuxErrPadding);
    EXPECT_EQ(hdauthor::PsAppendPadding(pack, 2044, 8), hdauthor::kMuxErrPadding);
    // The SCR with its extension reads back, all 33 bits of it (past 2^32, 13.3 hours, too).
    const struct {
        uint64_t base;
        uint32_t extension;
    } clocks[] = {
        {0x1234567ull, 0x155}, {0xFFFFFFFFull, 299}, {0x100000000ull + 90000, 0}, {0x1FFFFFFFFull, 1}};
    for (const auto& c : clocks) {
        hdauthor::PsWritePackHeader(pack, c.base, c.extension);
        EXPECT_EQ(Scr(pack), c.base) << c.base;
        EXPECT_EQ(((pack[8] & 3) << 7) | (pack[9] >> 1), c.extension) << c.base;
        EXPECT_EQ(pack[4] & 0xC4, 0x44) << c.base; // '01' prefix and marker
        EXPECT_EQ(pack[6] & 0x04, 0x04) << c.base;
        EXPECT_EQ(pack[8] & 0x04, 0x04) << c.base;
        EXPECT_EQ(Be32(pack + 10), 0x049D43F8u) << "mux rate and stuffing length";
    }
}

TEST(PsMux, UnitsAndNavigationPacks) {
    // Three sequences of 12 pictures and stereo LPCM; every sequence opens a unit.
    const auto units = Mpeg2Units("IPBBPBBPBBPBIPBBPBBPBBPBIPBBPBBPBBPB", 9000);
    Bytes pcm(48000 * 4 * 3 / 2);
    for (size_t k = 0; k < pcm.size(); ++k)
        pcm[k] = static_cast<uint8_t>(k * 7);
    Mux m;
    MuxStream audio = nullptr;
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG2, &m.video), 0u);
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_LPCM, &audio), 0u);
    const Bytes fmt = WaveFormat(1, 2, 48000, 16);
    ASSERT_EQ(MuxData(m.ctx, audio, fmt.data(), 18, nullptr, MUX_DATA_WAVEFORMAT), 0u);
    for (const Bytes& u : units)
        ASSERT_EQ(m.Feed(m.video, u), 0u);
    ASSERT_EQ(m.Feed(audio, pcm), 0u);
    ASSERT_EQ(m.Exit(), 0u);

    const Walk w = WalkPacks(m.sink.data);
    ASSERT_EQ(w.fault, "");
    // The first pack opens a unit; every unit ends where the next begins.
    ASSERT_GE(w.navPacks.size(), 3u);
    EXPECT_EQ(w.navPacks[0], 0u);
    const uint32_t total = static_cast<uint32_t>(m.sink.data.size() / kPackBytes);
    for (size_t u = 0; u < w.navPacks.size(); ++u) {
        const uint8_t* nav = m.sink.data.data() + w.navPacks[u] * kPackBytes;
        const uint32_t next = u + 1 < w.navPacks.size() ? w.navPacks[u + 1] : total;
        const bool last = u + 1 == w.navPacks.size();
        EXPECT_EQ(Be32(nav + 311), w.navPacks[u]);
        EXPECT_EQ(Be32(nav + 1298), w.navPacks[u]);
        EXPECT_EQ(Be32(nav + 1302), next - w.navPacks[u] - 1);
        EXPECT_EQ(Be32(nav + 1294), Scr(nav));
        EXPECT_EQ(Be32(nav + 50), Be32(nav + 323));
        EXPECT_EQ(Be32(nav + 331), last ? Be32(nav + 327) : 0u) << u;
        EXPECT_EQ(std::memcmp(nav + 335, nav + 1322, 4), 0);
        EXPECT_EQ(Be32(nav + 41), 0x1BFu);
        EXPECT_EQ(Be32(nav + 304), 0x1BFu);
        EXPECT_EQ(Be32(nav + 1287), 0x1BFu);
    }
    // The first three units hold one sequence of 12 pictures each (3600 ticks at 25 Hz).
    for (size_t u = 0; u < 2; ++u) {
        const uint8_t* nav = m.sink.data.data() + w.navPacks[u] * kPackBytes;
        EXPECT_EQ(Be32(nav + 327) - Be32(nav + 323), 12u * 3600) << u;
    }
    // The elementary data come out whole and in order; LPCM in big-endian order.
    EXPECT_EQ(w.payload.at(0xE0), Join(units));
    Bytes swapped = pcm;
    for (size_t k = 0; k + 1 < swapped.size(); k += 2)
        std::swap(swapped[k], swapped[k + 1]);
    EXPECT_EQ(w.payload.at(0x1A0), swapped);
}

TEST(PsMux, SoundAfterTheVideoInHalfSecondUnits) {
    // 12 pictures (0.48 s) and 2.5 s of MPEG-1 Layer II frames (192 kbit/s, 576 bytes, 24 ms).
    const auto units = Mpeg2Units("IPBBPBBPBBPB", 4000);
    Bytes frames;
    for (int k = 0; k < 104; ++k) {
        Bytes f(576, 0x22);
        f[0] = 0xFF;
        f[1] = 0xFD; // MPEG-1 Layer II, no CRC
        f[2] = 0xA4; // 192 kbit/s, 48 kHz
        frames.insert(frames.end(), f.begin(), f.end());
    }
    Mux m;
    MuxStream audio = nullptr;
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG2, &m.video), 0u);
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG_AUDIO, &audio), 0u);
    for (const Bytes& u : units)
        ASSERT_EQ(m.Feed(m.video, u), 0u);
    ASSERT_EQ(m.Feed(audio, frames), 0u);
    ASSERT_EQ(m.Exit(), 0u);
    const Walk w = WalkPacks(m.sink.data);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(w.payload.at(0xC0), frames);
    // One unit with the pictures, then the sound cut at every half second of its decoding time
    // (the last 1.3 s fill the 32 KiB audio buffer without waiting, so fewer than five follow).
    EXPECT_GE(w.navPacks.size(), 3u);
    EXPECT_LE(w.navPacks.size(), 7u);
}

TEST(PsMux, LongSequencesStayInsideTheUnitBuffer) {
    // One sequence header, then 300 big pictures: no sequence change ever opens a unit, so the
    // unit rule must (an I picture after 1 s, at the latest a full buffer).
    std::string types = "I";
    for (int k = 1; k < 300; ++k)
        types += (k % 50 == 0) ? 'I' : 'P';
    auto units = Mpeg2Units(types, 40000);
    for (size_t k = 1; k < units.size(); ++k)
        if (units[k][3] == 0xB3)
            units[k].erase(units[k].begin(), units[k].begin() + 20); // I picture without headers
    Mux m;
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG2, &m.video), 0u);
    for (const Bytes& u : units)
        ASSERT_EQ(m.Feed(m.video, u), 0u);
    ASSERT_EQ(m.Exit(), 0u);
    const Walk w = WalkPacks(m.sink.data);
    ASSERT_EQ(w.fault, "");
    ASSERT_GE(w.navPacks.size(), 5u);
    const size_t total = m.sink.data.size() / kPackBytes;
    for (size_t u = 0; u < w.navPacks.size(); ++u) {
        const size_t next = u + 1 < w.navPacks.size() ? w.navPacks[u + 1] : total;
        EXPECT_LE(next - w.navPacks[u], kPsMaxPacks);
    }
    EXPECT_EQ(w.payload.at(0xE0), Join(units));
}

TEST(PsMux, OutputCallbackFailuresReachTheCaller) {
    struct Case {
        const char* types;
        uint32_t failAt; // 1-based call that fails
    };
    // The one unit at the finish; the first of two units while the second opens; the last at
    // the finish after one good call.
    const Case cases[] = {{"IPBBPBB", 1}, {"IPBBPBBIPBBPBB", 1}, {"IPBBPBBIPBBPBB", 2}};
    for (const Case& c : cases) {
        Mux m;
        m.sink.failAt = c.failAt;
        m.sink.failWith = 0x1D;
        ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG2, &m.video), 0u);
        for (const Bytes& u : Mpeg2Units(c.types, 3000))
            ASSERT_EQ(m.Feed(m.video, u), 0u);
        EXPECT_EQ(m.Exit(), 0x1Du) << c.types << " " << c.failAt;
        EXPECT_EQ(m.sink.calls, c.failAt);
    }
}

TEST(PsMux, StillPictureMustBeWhole) {
    const Bytes pic = Join(Mpeg2Units("I", 500));
    Bytes still = pic;
    const Bytes end = {0, 0, 1, 0xB7};
    still.insert(still.end(), end.begin(), end.end());
    Bytes trailing = still;
    trailing.push_back(0);
    Mux m;
    ASSERT_EQ(AddStream(m.ctx, 0, 0, MUX_STREAM_MPEG2, &m.video), 0u);
    uint32_t used = 0;
    EXPECT_EQ(MuxData(m.ctx, m.video, trailing.data(), static_cast<uint32_t>(trailing.size()), &used,
                      MUX_DATA_STILL_PICTURE),
              hdauthor::kMuxErrStreamKind);
    EXPECT_EQ(
        MuxData(m.ctx, m.video, pic.data(), static_cast<uint32_t>(pic.size()), &used, MUX_DATA_STILL_PICTURE),
        hdauthor::kMuxErrStreamKind);
    ASSERT_EQ(MuxData(m.ctx, m.video, still.data(), static_cast<uint32_t>(still.size()), &used,
                      MUX_DATA_STILL_PICTURE),
              0u);
    EXPECT_EQ(used, still.size());
    ASSERT_EQ(m.Exit(), 0u);
    const Walk w = WalkPacks(m.sink.data);
    ASSERT_EQ(w.fault, "");
    EXPECT_EQ(w.navPacks.size(), 1u);
    EXPECT_EQ(w.payload.at(0xE0), still);
}

// From outside: ffmpeg's MPEG-2 and WAVE through hdmux --ps, read back by ffprobe and ffmpeg.
TEST(PsMuxOutside, FfmpegReadsOurProgramStreams) {
    std::string why;
    const std::string tool = hdtools::OutsideTool("hdmux", &why);
    if (tool.empty())
        GTEST_SKIP() << why;
    testsupport::ScopedTempDir dir;
    const std::string d = dir.str() + "/";
    const std::string src = "ffmpeg -v error -y -f lavfi -i ";
    ASSERT_EQ(testsupport::RunCommand(src +
                                      "testsrc=size=720x576:rate=25 -t 4 -c:v mpeg2video -g 12 -bf 2 "
                                      "-b:v 6M -f mpeg2video " +
                                      d + "v.m2v"),
              0);
    ASSERT_EQ(testsupport::RunCommand(
                  src + "sine=frequency=440:sample_rate=48000 -t 4 -ac 2 -c:a pcm_s16le " + d + "a.wav"),
              0);
    ASSERT_EQ(testsupport::RunCommand(tool + " --ps -q -o " + d + "out.vob --mpeg2 " + d + "v.m2v --lpcm " +
                                      d + "a.wav"),
              0);
    std::string probe;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -count_frames -show_entries "
                                      "stream=id,codec_name,nb_read_frames -of csv=p=0 " +
                                          d + "out.vob",
                                      &probe),
              0);
    EXPECT_NE(probe.find("mpeg2video,0x1e0,100"), std::string::npos) << probe;
    EXPECT_NE(probe.find("pcm_dvd,0xa0"), std::string::npos) << probe;
    std::string errors;
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -i " + d + "out.vob -f null - 2>&1", &errors), 0);
    EXPECT_EQ(errors, "");
    // The whole sound arrives (ffmpeg reads the DVD form of the LPCM header, two bytes shorter
    // than this one, so only the length is compared).
    std::string duration;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams a -show_entries stream=duration "
                                      "-of csv=p=0 " +
                                          d + "out.vob",
                                      &duration),
              0);
    EXPECT_NEAR(std::stod(duration), 4.0, 0.01);
}
