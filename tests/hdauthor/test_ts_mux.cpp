// The transport-stream multiplexer: packets, tables, PES headers and the clock, checked on our
// own output and, from outside, with ffprobe, ffmpeg and a Python check of the packets.
#include "hdauthor.h"
#include "mux/MuxContext.h"
#include "support/Conversions.h"

#include "TestSupport.h"
#include "test_hd_tools.h"
#include "test_mux_streams.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <map>

using namespace muxtest;

namespace {

struct Packet {
    uint32_t ats, pid, cc, afc;
    bool start;
    const uint8_t* payload; // after the adaptation field
    uint32_t payloadBytes;
};

std::vector<Packet> Split(const Bytes& out) {
    std::vector<Packet> v;
    for (size_t i = 0; i + 192 <= out.size(); i += 192) {
        const uint8_t* sp = out.data() + i;
        Packet p{};
        p.ats = ((sp[0] << 24) | (sp[1] << 16) | (sp[2] << 8) | sp[3]) & 0x3FFFFFFF;
        p.pid = Pid(sp);
        p.start = (sp[5] & 0x40) != 0;
        p.afc = (sp[7] >> 4) & 3;
        p.cc = sp[7] & 15;
        uint32_t pos = 8;
        if (p.afc & 2)
            pos += 1 + sp[8];
        p.payload = sp + pos;
        p.payloadBytes = (p.afc & 1) ? 192 - pos : 0;
        v.push_back(p);
    }
    return v;
}

// PES payload bytes after the PES header (and the LPCM header when `lpcm`).
uint32_t PesDataBytes(const Packet& p, bool lpcm) {
    const uint32_t header = 9 + p.payload[8] + (lpcm ? 4 : 0);
    return p.payloadBytes - header;
}

// MPEG-2 video (I P B B P B B ...), AC-3 and 16-bit stereo LPCM, about two seconds.
Bytes MuxSample(Sink& sink, MuxerContext* keep = nullptr) {
    MuxerContext mux = nullptr;
    EXPECT_EQ(InitBlurayMuxer(&mux, 0, Sink::Write, sink.User()), 0u);
    MuxStream video = nullptr, ac3 = nullptr, pcm = nullptr;
    EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_AC3, &ac3), 0u);
    EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_LPCM, &pcm), 0u);
    const Bytes format = WaveFormat(1, 2, 48000, 16);
    EXPECT_EQ(MuxData(mux, pcm, format.data(), 18, nullptr, MUX_DATA_WAVEFORMAT), 0u);
    const auto units = Mpeg2Units("IPBBPBBPBBPBIPBBPBBPBBPBIPBBPBBPBBPBIPBBPBBPBBPB", 30000);
    const Bytes frames = Ac3Frames(63);
    Bytes samples(2 * 192000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i % 251);
    size_t a = 0, p = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(MuxData(mux, video, units[i].data(), static_cast<uint32_t>(units[i].size()), nullptr, 0),
                  0u);
        const size_t aEnd = frames.size() * (i + 1) / units.size();
        const size_t pEnd = samples.size() * (i + 1) / units.size();
        EXPECT_EQ(MuxData(mux, ac3, frames.data() + a, static_cast<uint32_t>(aEnd - a), nullptr, 0), 0u);
        EXPECT_EQ(MuxData(mux, pcm, samples.data() + p, static_cast<uint32_t>(pEnd - p), nullptr, 0), 0u);
        a = aEnd;
        p = pEnd;
    }
    if (keep) {
        *keep = mux;
        return samples;
    }
    EXPECT_EQ(ExitMuxer(mux), 0u);
    return samples;
}

TEST(TsMux, TablesClockAndEnd) {
    Sink sink;
    MuxSample(sink);
    ASSERT_FALSE(sink.data.empty());
    EXPECT_EQ(sink.data.size() % 6144, 0u);
    EXPECT_EQ(sink.data.size() / 6144, sink.calls); // one call per 32 packets
    const auto packets = Split(sink.data);
    // The first burst: PAT, PMT, SIT, PCR, one packet time apart, one table counter.
    const uint32_t pids[] = {0x0000, 0x0100, 0x001F, 0x1001};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(packets[i].pid, pids[i]);
        EXPECT_EQ(packets[i].ats, 846 * i);
        EXPECT_EQ(packets[i].cc, 0u);
    }
    EXPECT_EQ(packets[3].afc, 2u); // clock reference only
    uint32_t bursts = 0, gaps = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        if (p.pid == 0x0000 || p.pid == 0x0100 || p.pid == 0x001F) {
            // Every section's CRC: the CRC over the section and its CRC is 0.
            const uint8_t* sec = p.payload + 1 + p.payload[0];
            const uint32_t len = ((sec[1] & 15) << 8) | sec[2];
            ASSERT_LE(len + 3, 183u);
            EXPECT_EQ(hdauthor::Crc32Mpeg2(sec, len + 3), 0u) << "packet " << i;
            if (p.pid == 0) {
                EXPECT_EQ(p.cc, bursts & 15);
                ++bursts;
            }
        }
        if (i > 0 && p.pid != 0x1FFF) {
            const uint32_t step = (p.ats - packets[i - 1].ats) & 0x3FFFFFFF;
            EXPECT_GE(step, 846u) << "packet " << i;
            gaps += step > 846 ? 1 : 0;
        }
    }
    EXPECT_GE(bursts, 2000u / 89); // about every 89 ms over two seconds
    EXPECT_GT(gaps, 0u);           // the buffers filled and the clock jumped ahead
    EXPECT_EQ(packets.back().pid, 0x1FFFu);

    // The program map: HDMV registration, then video, AC-3 and LPCM in the order added.
    const uint8_t* pmt = packets[1].payload + 1;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pmt) + 14, 4), "HDMV");
    const uint8_t* e = pmt + 24;
    EXPECT_EQ(e[0], 0x02);
    EXPECT_EQ(((e[1] & 0x1F) << 8) | e[2], 0x1011);
    EXPECT_EQ(e[13], 0x23); // 576i, 25 frames
    EXPECT_EQ(e[14], 0x2F); // aspect code 2
    e += 15;
    EXPECT_EQ(e[0], 0x81);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e) + 7, 4), "AC-3");
    e += 19;
    EXPECT_EQ(e[0], 0x80);
    EXPECT_EQ(((e[1] & 0x1F) << 8) | e[2], 0x1101);
    EXPECT_EQ(e[13], 0x31); // stereo, 48 kHz
    EXPECT_EQ(e[14], 0x7F); // 16 bits
}

TEST(TsMux, PesPackets) {
    Sink sink;
    const Bytes samples = MuxSample(sink);
    const auto packets = Split(sink.data);
    std::map<uint32_t, std::vector<const Packet*>> byPid;
    for (const Packet& p : packets)
        byPid[p.pid].push_back(&p);

    // Video: each picture in packets of its own; I and P with PTS and DTS in 165 bytes,
    // B with PTS only in 170.
    const std::string types = "IPBBPBBPBBPB";
    uint32_t picture = 0;
    for (const Packet* p : byPid[0x1011]) {
        if (!p->start)
            continue;
        const bool b = types[picture % types.size()] == 'B';
        EXPECT_EQ(p->payload[3], 0xE0);
        EXPECT_EQ(p->payload[4] | p->payload[5], 0); // unbounded video PES
        EXPECT_EQ(p->payload[7], b ? 0x80 : 0xC0) << picture;
        EXPECT_EQ(PesDataBytes(*p, false), b ? 170u : 165u) << picture;
        ++picture;
    }
    EXPECT_EQ(picture, 48u);

    // LPCM: a 960-byte frame is 166 + 4 x 184 + 58 bytes, the last packet stuffed.
    const auto& pcm = byPid[0x1101];
    ASSERT_GE(pcm.size(), 6u);
    ASSERT_TRUE(pcm[0]->start);
    EXPECT_EQ(pcm[0]->payload[3], 0xBD);
    EXPECT_EQ(PesDataBytes(*pcm[0], true), 166u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(pcm[i]->payloadBytes, 184u);
    EXPECT_EQ(pcm[5]->payloadBytes, 58u);
    EXPECT_EQ(pcm[5]->afc, 3u);
    EXPECT_TRUE(pcm[6]->start);
    // The LPCM header, then the samples most significant byte first.
    const uint8_t* lpcm = pcm[0]->payload + 14;
    EXPECT_EQ((lpcm[0] << 8) | lpcm[1], 960);
    EXPECT_EQ(lpcm[2], 0x31);
    EXPECT_EQ(lpcm[3], 0x40);
    EXPECT_EQ(lpcm[4], samples[1]);
    EXPECT_EQ(lpcm[5], samples[0]);
    EXPECT_EQ(lpcm[7], samples[2]);

    // AC-3: extended stream id with its extension, transport priority set, one frame per PES.
    const auto& ac3 = byPid[0x1100];
    ASSERT_FALSE(ac3.empty());
    const uint8_t* pes = ac3[0]->payload;
    EXPECT_EQ(pes[3], 0xFD);
    EXPECT_EQ((pes[4] << 8) | pes[5], 384 + 3 + 8);
    EXPECT_EQ(pes[7], 0x81);
    EXPECT_EQ(pes[16], 0x71);
    EXPECT_EQ(PesDataBytes(*ac3[0], false), 167u);
    const uint8_t* raw = sink.data.data() + (ac3[0]->payload - sink.data.data()) / 192 * 192;
    EXPECT_TRUE(raw[5] & 0x20);
    EXPECT_EQ(pes[17], 0x0B);
    EXPECT_EQ(pes[18], 0x77);
}

TEST(TsMux, GraphicsStreamsFollowTheVideo) {
    Sink sink;
    MuxerContext mux = nullptr;
    ASSERT_EQ(InitBlurayMuxer(&mux, 0, Sink::Write, sink.User()), 0u);
    MuxStream video = nullptr, g1 = nullptr, g2 = nullptr;
    ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_MPEG2_HD, &video), 0u);
    ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &g1), 0u);
    ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &g2), 0u);
    const auto units = Mpeg2Units("IPP", 2000, 1080, 3);
    for (const Bytes& u : units)
        ASSERT_EQ(MuxData(mux, video, u.data(), static_cast<uint32_t>(u.size()), nullptr, 0), 0u);
    const Bytes segments = {0x18, 0, 2, 1, 1, 0x14, 0, 1, 7, 0x80, 0, 0};
    ASSERT_EQ(MuxData(mux, g1, segments.data(), static_cast<uint32_t>(segments.size()), nullptr, 0), 0u);
    ASSERT_EQ(MuxData(mux, g2, segments.data(), static_cast<uint32_t>(segments.size()), nullptr, 0), 0u);
    ASSERT_EQ(ExitMuxer(mux), 0u);
    const auto packets = Split(sink.data);
    EXPECT_EQ(packets.size() % 32, 0u);
    std::map<uint32_t, uint32_t> pesCount;
    for (const Packet& p : packets)
        if (p.start && p.payloadBytes >= 4 && p.payload[0] == 0 && p.payload[1] == 0 && p.payload[2] == 1)
            ++pesCount[p.pid];
    EXPECT_EQ(pesCount[0x1011], 3u);
    EXPECT_EQ(pesCount[0x1400], 3u); // one PES per segment, each graphics stream on its own PID
    EXPECT_EQ(pesCount[0x1401], 3u);
}

// From outside: streams made by ffmpeg, multiplexed by hdmux, read back by ffprobe and ffmpeg.
class TsOutside : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        tool_ = hdtools::OutsideTool("hdmux", &why);
        if (tool_.empty())
            GTEST_SKIP() << why;
        if (testsupport::RunCommand("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") != 0)
            GTEST_SKIP() << "ffmpeg with libx264 is needed";
        if (testsupport::SystemPython().empty())
            GTEST_SKIP() << "python3 is needed";
    }
    int Run(const std::string& cmd, std::string* out = nullptr) { return testsupport::RunCommand(cmd, out); }
    std::string tool_;
    testsupport::ScopedTempDir dir_;
};

TEST_F(TsOutside, FfmpegReadsOurClips) {
    const std::string d = dir_.str() + "/";
    const std::string src = " -v error -y -f lavfi -i ";
    ASSERT_EQ(Run("ffmpeg" + src +
                  "testsrc=size=720x576:rate=25 -t 2 -c:v libx264 -x264-params "
                  "nal-hrd=vbr:vbv-maxrate=6000:vbv-bufsize=6000 -f h264 " +
                  d + "v.h264"),
              0);
    ASSERT_EQ(Run("ffmpeg" + src + "testsrc=size=720x576:rate=25 -t 2 -c:v mpeg2video -bf 2 -f mpeg2video " +
                  d + "v.m2v"),
              0);
    ASSERT_EQ(Run("ffmpeg" + src +
                  "sine=frequency=440:sample_rate=48000 -t 2 -ac 2 -c:a ac3 -b:a 192k -f ac3 " + d + "a.ac3"),
              0);
    for (const char* bits : {"16", "24"})
        ASSERT_EQ(Run("ffmpeg" + src + "sine=frequency=330:sample_rate=48000 -t 2 -ac 2 -c:a pcm_s" + bits +
                      "le " + d + "w" + bits + ".wav"),
                  0);
    struct Case {
        std::string args, codecs, pmt, wave;
    };
    const Case cases[] = {
        {"--h264 v.h264 --ac3 a.ac3 --lpcm w16.wav", "h264,ac3,pcm_bluray", "1b:1011,81:1100,80:1101",
         "w16.wav"},
        {"--mpeg2 v.m2v --lpcm w24.wav --ac3 a.ac3", "mpeg2video,pcm_bluray,ac3", "02:1011,80:1100,81:1101",
         "w24.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        for (size_t at = 0; (at = args.find(' ', at)) != std::string::npos; at += 1)
            if (args[at + 1] != '-')
                args.insert(at + 1, d), at += d.size();
        const std::string out = d + "out.m2ts";
        ASSERT_EQ(Run(tool_ + " -q -o " + out + " " + args + " 2>&1"), 0);
        std::string probe;
        ASSERT_EQ(
            Run("ffprobe -v error -show_entries format=format_name:stream=codec_name,id -of csv=p=0 " + out,
                &probe),
            0);
        EXPECT_NE(probe.find("mpegts"), std::string::npos) << probe;
        std::string codecs;
        for (const std::string& want :
             {std::string("0x1011"), std::string("0x1100"), std::string("0x1101")}) {
            const size_t at = probe.find(want);
            ASSERT_NE(at, std::string::npos) << probe;
            const size_t begin = probe.rfind('\n', at) == std::string::npos ? 0 : probe.rfind('\n', at) + 1;
            codecs += (codecs.empty() ? "" : ",") + probe.substr(begin, probe.find(',', begin) - begin);
        }
        EXPECT_EQ(codecs, c.codecs);
        // One packet per picture, AC-3 frame (192 kbit/s: 768 bytes) and 5 ms LPCM frame.
        std::string counts;
        ASSERT_EQ(
            Run("ffprobe -v error -count_packets -show_entries stream=id,nb_read_packets -of csv=p=0 " + out,
                &counts),
            0);
        for (size_t at; (at = counts.find(",\n")) != std::string::npos;)
            counts.erase(at, 1);
        const std::string ac3Pid = c.pmt.find("81:1100") != std::string::npos ? "0x1100" : "0x1101";
        const std::string pcmPid = ac3Pid == "0x1100" ? "0x1101" : "0x1100";
        EXPECT_NE(counts.find("0x1011,50\n"), std::string::npos) << counts;
        EXPECT_NE(counts.find(ac3Pid + "," + std::to_string(48384 / 768) + "\n"), std::string::npos)
            << counts;
        EXPECT_NE(counts.find(pcmPid + ",400\n"), std::string::npos) << counts;
        // Every frame and sample decodes without a word from ffmpeg.
        std::string errors;
        EXPECT_EQ(Run("ffmpeg -v error -i " + out + " -f null - 2>&1", &errors), 0);
        EXPECT_EQ(errors, "");
        // 50 pictures with rising decoding times.
        std::string times;
        ASSERT_EQ(
            Run("ffprobe -v error -select_streams v -show_entries packet=pts,dts -of csv=p=0 " + out, &times),
            0);
        int64_t last = -1, count = 0;
        for (size_t at = 0; at < times.size();) {
            const size_t nl = times.find('\n', at);
            const std::string line = times.substr(at, nl - at);
            at = nl == std::string::npos ? times.size() : nl + 1;
            if (line.empty())
                continue;
            const int64_t pts = std::stoll(line), dts = std::stoll(line.substr(line.find(',') + 1));
            EXPECT_GE(pts, dts);
            EXPECT_GT(dts, last);
            last = dts;
            ++count;
        }
        EXPECT_EQ(count, 50);
        // Tables, continuity and arrival times, checked by a Python reading of the packets.
        std::string check;
        EXPECT_EQ(Run(testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR +
                          "/tests/hdauthor/data/check_m2ts.py " + out,
                      &check),
                  0)
            << check;
        EXPECT_NE(check.find("pmt=" + c.pmt + "\n"), std::string::npos) << check;
        // The LPCM samples come back exactly as the WAVE file holds them.
        EXPECT_EQ(Run("ffmpeg -v error -y -i " + d + c.wave + " -f s32le " + d + "ref.raw"), 0);
        EXPECT_EQ(Run("ffmpeg -v error -y -i " + out +
                      " -map 0:a:" + (c.pmt.find("80:1100") != std::string::npos ? "0" : "1") + " -f s32le " +
                      d + "got.raw"),
                  0);
        EXPECT_EQ(Run("cmp -s " + d + "ref.raw " + d + "got.raw"), 0);
    }
}

// MPEG-2 video beside AC-3 and LPCM, whose samples are turned to the disc's byte order, gives
// the same bytes as ever.
TEST(TsMux, SampleClipBytes) {
    Sink sink;
    MuxSample(sink);
    EXPECT_EQ(sink.data.size(), 2027520u);
    EXPECT_EQ(hdauthor::Crc32Mpeg2(sink.data.data(), sink.data.size()), 0x912801E9u);
}

// The bytes of a clip are fixed by its input: x264's H.264 (two slices a picture, B-pyramid,
// buffering periods) and AC-3 made by ffmpeg, repeated past the size of an input queue, fed in
// pieces as a client cuts them and by hdmux from its files.
class TsPinned : public testing::Test {
protected:
    static constexpr uint32_t kRepeats = 130; // 6.8 MB of video: the queues wrap
    // Size and CRC of the clip; a change of either means clips differ from those made before.
    static constexpr size_t kClipBytes = 14757888;
    static constexpr uint32_t kClipCrc = 0xC7F4F6F9;

    static Bytes Repeated(const std::string& name) {
        std::ifstream f(std::string(MOVANTO_SOURCE_DIR) + "/tests/hdauthor/data/" + name, std::ios::binary);
        const Bytes one{std::istreambuf_iterator<char>(f), {}};
        Bytes out;
        for (uint32_t i = 0; i < kRepeats; ++i)
            out.insert(out.end(), one.begin(), one.end());
        return out;
    }
    void SetUp() override {
        video_ = Repeated("mux_720x576.h264");
        ac3_ = Repeated("mux_96k.ac3");
        ASSERT_EQ(video_.size(), 52517u * kRepeats);
        ASSERT_EQ(ac3_.size(), 24192u * kRepeats);
    }
    Bytes video_, ac3_;
};

// The library, fed the input furthest behind next, as hdmux feeds it, in pieces of any size,
// copied or kept in place: kept one after the other in one buffer, each in a buffer of its own,
// or kept and copied in turn.
TEST_F(TsPinned, ClipBytesDoNotDependOnThePieces) {
    enum Feed { kCopied, kKeptInOne, kKeptApart, kKeptAndCopied };
    const struct {
        uint32_t piece;
        Feed feed;
    } cases[] = {{65536, kCopied},   {4099, kCopied},     {1000000, kCopied},      {65536, kKeptInOne},
                 {4099, kKeptInOne}, {65536, kKeptApart}, {65536, kKeptAndCopied}, {4099, kKeptAndCopied}};
    for (const auto& [piece, feed] : cases) {
        SCOPED_TRACE(testing::Message() << piece << " feed " << feed);
        std::deque<Bytes> apart; // stays until the end of the multiplex
        Sink sink;
        MuxerContext mux = nullptr;
        ASSERT_EQ(InitBlurayMuxer(&mux, 0, Sink::Write, sink.User()), 0u);
        MuxStream s[2] = {};
        ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_H264, &s[0]), 0u);
        ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_AC3, &s[1]), 0u);
        const Bytes* in[2] = {&video_, &ac3_};
        size_t pos[2] = {};
        for (uint32_t count = 0;; ++count) {
            const double part[2] = {static_cast<double>(pos[0]) / static_cast<double>(video_.size()),
                                    static_cast<double>(pos[1]) / static_cast<double>(ac3_.size())};
            const int k = pos[1] == ac3_.size() || (pos[0] < video_.size() && part[0] <= part[1]) ? 0 : 1;
            if (pos[k] == in[k]->size())
                break;
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, in[k]->size() - pos[k]));
            const uint8_t* p = in[k]->data() + pos[k];
            if (feed == kKeptApart)
                p = apart.emplace_back(p, p + n).data();
            const bool keep =
                feed == kKeptInOne || feed == kKeptApart || (feed == kKeptAndCopied && count % 3 != 0);
            ASSERT_EQ(MuxData(mux, s[k], p, n, nullptr, keep ? MUX_DATA_KEEP : 0), 0u);
            pos[k] += n;
            if (k == 1 && pos[k] == ac3_.size()) {
                ASSERT_EQ(MuxData(mux, s[k], "END ", 4, nullptr, 0), 0u);
            }
        }
        ASSERT_EQ(ExitMuxer(mux), 0u);
        EXPECT_EQ(sink.data.size(), kClipBytes);
        EXPECT_EQ(hdauthor::Crc32Mpeg2(sink.data.data(), sink.data.size()), kClipCrc);
    }
}

// Units longer than the gathering buffer (filler data of about 1 MiB, one just below and one
// just above it): however much of them is known when a piece ends, every piece size gives the
// same clip.
TEST_F(TsPinned, HdmuxPiecesAcrossLongUnits) {
    std::string why;
    const std::string tool = hdtools::OutsideTool("hdmux", &why);
    if (tool.empty())
        GTEST_SKIP() << why;
    const Bytes one(video_.begin(), video_.begin() + 52517);
    std::vector<size_t> codes;
    for (size_t i = 0; i + 2 < one.size(); ++i)
        if (one[i] == 0 && one[i + 1] == 0 && one[i + 2] == 1)
            codes.push_back(i);
    ASSERT_EQ(codes.size(), 160u);
    Bytes video;
    size_t from = 0;
    const std::pair<size_t, size_t> fillers[] = {{11, 1048570}, {31, 1048580}, {51, 1300000}};
    for (const auto& [code, size] : fillers) {
        video.insert(video.end(), one.begin() + from, one.begin() + codes[code]);
        const Bytes head = {0, 0, 0, 1, 0x0C};
        video.insert(video.end(), head.begin(), head.end());
        video.resize(video.size() + size, 0xFF);
        video.push_back(0x80);
        from = codes[code];
    }
    video.insert(video.end(), one.begin() + from, one.end());
    const Bytes once = video;
    video.insert(video.end(), once.begin(), once.end());
    testsupport::ScopedTempDir dir;
    std::ofstream(dir.file("v.h264"), std::ios::binary)
        .write(reinterpret_cast<const char*>(video.data()), static_cast<std::streamsize>(video.size()));
    std::ofstream(dir.file("a.ac3"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ac3_.data()), 2 * 24192);
    const std::pair<const char*, uint32_t> cases[] = {{"16", 0xF70412BD},
                                                      {"4099", 0xF70412BD},
                                                      {"65536", 0xF70412BD},
                                                      {"1048576", 0xF70412BD},
                                                      {"3000000", 0xF70412BD}};
    for (const auto& [piece, crc] : cases) {
        SCOPED_TRACE(piece);
        std::string messages;
        ASSERT_EQ(testsupport::RunCommand("cd " + dir.str() + " && " + tool + " -q --piece " + piece +
                                              " -o out.m2ts --h264 v.h264 --ac3 a.ac3 2>&1",
                                          &messages),
                  0)
            << messages;
        std::ifstream f(dir.file("out.m2ts"), std::ios::binary);
        const Bytes clip{std::istreambuf_iterator<char>(f), {}};
        EXPECT_EQ(clip.size(), 7317504u);
        EXPECT_EQ(hdauthor::Crc32Mpeg2(clip.data(), clip.size()), crc);
    }
}

// hdmux, from the same inputs in files.
TEST_F(TsPinned, HdmuxWritesTheSameClip) {
    std::string why;
    const std::string tool = hdtools::OutsideTool("hdmux", &why);
    if (tool.empty())
        GTEST_SKIP() << why;
    testsupport::ScopedTempDir dir;
    std::ofstream(dir.file("v.h264"), std::ios::binary)
        .write(reinterpret_cast<const char*>(video_.data()), static_cast<std::streamsize>(video_.size()));
    std::ofstream(dir.file("a.ac3"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ac3_.data()), static_cast<std::streamsize>(ac3_.size()));
    std::string messages;
    ASSERT_EQ(testsupport::RunCommand("cd " + dir.str() + " && " + tool +
                                          " -q -o out.m2ts --h264 v.h264 --ac3 a.ac3 2>&1",
                                      &messages),
              0)
        << messages;
    std::ifstream f(dir.file("out.m2ts"), std::ios::binary);
    const Bytes clip{std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(clip.size(), kClipBytes);
    EXPECT_EQ(hdauthor::Crc32Mpeg2(clip.data(), clip.size()), kClipCrc);
}

} // namespace
