// The hdmux tool from outside: streams made by ffmpeg's libx264, clips read back by ffprobe and
// compared with ffmpeg's own transport stream of the same pictures; inputs that are not what
// they are named refused with the file's name and nothing written.
#include "TestSupport.h"
#include "test_hd_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class HdmuxTool : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        tool_ = hdtools::OutsideTool("hdmux", &why);
        if (tool_.empty())
            GTEST_SKIP() << why;
        if (Run("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264") != 0)
            GTEST_SKIP() << "ffmpeg with libx264 is needed";
    }
    static int Run(const std::string& cmd, std::string* out = nullptr) {
        return testsupport::RunCommand(cmd, out);
    }
    std::string Path(const std::string& name) const { return dir_.file(name); }
    // Runs hdmux with `args` (file names relative to the folder); stderr goes to *messages.
    int Mux(const std::string& args, std::string* messages = nullptr) const {
        std::string text;
        const int rc = Run("cd " + dir_.str() + " && " + tool_ + " -q " + args + " 2>&1", &text);
        if (messages)
            *messages = text;
        return rc;
    }
    // (PTS, DTS) of every packet of the first stream of `kind` ("v" or "a"), and the durations.
    struct Times {
        std::vector<int64_t> pts, dts, duration;
    };
    Times Probe(const std::string& file, const char* kind) const {
        std::string text;
        Run(std::string("ffprobe -v error -select_streams ") + kind +
                ":0 -show_entries packet=pts,dts,duration -of csv=p=0 " + file,
            &text);
        Times t;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            int64_t v[3] = {-1, -1, -1};
            std::istringstream fields(line);
            std::string f;
            for (int i = 0; i < 3 && std::getline(fields, f, ','); ++i)
                v[i] = f.empty() || f == "N/A" ? -1 : std::stoll(f);
            if (v[0] < 0 && v[1] < 0)
                continue; // side-data lines
            t.pts.push_back(v[0]);
            t.dts.push_back(v[1]);
            t.duration.push_back(v[2]);
        }
        return t;
    }
    // The names in the folder, to see that a run left nothing behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string tool_;
    testsupport::ScopedTempDir dir_;
};

std::vector<int64_t> FromFirst(const std::vector<int64_t>& v, int64_t first) {
    std::vector<int64_t> out;
    for (int64_t x : v)
        out.push_back(x - first);
    return out;
}

// Reference B pictures of a pyramid are decoded at other times than they are shown: every
// picture carries its own decode and presentation times, equal to those of ffmpeg's transport
// stream. A stream taken out of MP4 carries its first timing messages before its parameter sets;
// a stream without timing messages is shown in the order of its picture order counts.
TEST_F(HdmuxTool, H264DecodeTimesMatchFfmpeg) {
    const struct {
        const char* bframes;
        bool fromMp4;
        bool timing = true; // buffering period and picture timing messages
    } cases[] = {{"-bf 3 -b-pyramid normal", false},
                 {"-bf 0", false},
                 {"-bf 3 -b-pyramid normal", true},
                 {"-bf 2", false, false},
                 {"-bf 3 -b-pyramid none", false, false}};
    std::map<std::string, int64_t> firstDts; // the same pictures start at the buffering period's delay
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bframes) + (c.fromMp4 ? " from MP4" : "") + (c.timing ? "" : " untimed"));
        const std::string encode =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 4 -c:v libx264 " +
            std::string(c.bframes) +
            (c.timing ? " -x264-params nal-hrd=vbr:vbv-maxrate=8000:vbv-bufsize=8000 " : " ");
        if (c.fromMp4) {
            // ffmpeg's clip of the MP4's pictures, and the stream as h264_mp4toannexb writes it.
            ASSERT_EQ(Run(encode + Path("v.mp4")), 0);
            ASSERT_EQ(Run("ffmpeg -v error -y -i " + Path("v.mp4") + " -c copy -f mpegts -mpegts_m2ts_mode 1 " +
                          Path("ref.m2ts")),
                      0);
            ASSERT_EQ(Run("ffmpeg -v error -y -i " + Path("v.mp4") + " -c copy -bsf:v h264_mp4toannexb -f h264 " +
                          Path("v.264")),
                      0);
        } else {
            // ffmpeg's own clip, straight from the encoder, and its elementary stream.
            ASSERT_EQ(Run(encode + "-f mpegts -mpegts_m2ts_mode 1 " + Path("ref.m2ts")), 0);
            ASSERT_EQ(Run("ffmpeg -v error -y -i " + Path("ref.m2ts") + " -c copy -f h264 " + Path("v.264")), 0);
        }
        std::string messages;
        ASSERT_EQ(Mux("-o out.m2ts --h264 v.264", &messages), 0) << messages;
        const Times ours = Probe(Path("out.m2ts"), "v");
        const Times ref = Probe(Path("ref.m2ts"), "v");
        ASSERT_EQ(ours.dts.size(), 100u);
        ASSERT_EQ(ref.dts.size(), 100u);
        for (size_t i = 1; i < ours.dts.size(); ++i)
            EXPECT_GT(ours.dts[i], ours.dts[i - 1]) << "picture " << i;
        // Start offsets differ; the times from the first decode time on are the same.
        EXPECT_EQ(FromFirst(ours.dts, ours.dts[0]), FromFirst(ref.dts, ref.dts[0]));
        EXPECT_EQ(FromFirst(ours.pts, ours.dts[0]), FromFirst(ref.pts, ref.dts[0]));
        if (c.timing && firstDts.count(c.bframes)) {
            EXPECT_EQ(ours.dts[0], firstDts[c.bframes]);
        }
        firstDts[c.bframes] = ours.dts[0];
        // ffmpeg copies the clip without a word about the order of decode times: it says of ours
        // what it says of its own (of the stream from MP4, that its first timing message comes
        // before the parameter sets).
        const auto warnings = [&](const std::string& clip) {
            std::string text;
            EXPECT_EQ(Run("ffmpeg -v warning -i " + clip + " -c copy -f mpegts -y " + Path("copy.ts") + " 2>&1",
                          &text),
                      0);
            return std::regex_replace(text, std::regex(" @ 0x[0-9a-f]+"), "");
        };
        EXPECT_EQ(warnings(Path("out.m2ts")), warnings(Path("ref.m2ts")));
        if (!c.fromMp4) {
            EXPECT_EQ(warnings(Path("out.m2ts")), "");
        }
    }
}

// Every 192-byte source packet of a clip starts with its sync byte, each PID's continuity
// counter steps by one with each packet that carries payload, and the program tables are there.
// Empty when the clip is clean, else what is wrong first.
std::string TransportFaults(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.empty() || b.size() % 192 != 0)
        return "not whole source packets";
    std::vector<int> last(8192, -1);
    bool pat = false, pmt = false;
    for (size_t at = 0; at < b.size(); at += 192) {
        const uint8_t* p = b.data() + at + 4;
        if (p[0] != 0x47)
            return "no sync byte at " + std::to_string(at);
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        pat = pat || pid == 0;
        pmt = pmt || pid == 0x100;
        if (pid == 0x1FFF || !(p[3] & 0x10))
            continue;
        const int cc = p[3] & 0x0F;
        if (last[pid] >= 0 && cc != ((last[pid] + 1) & 0x0F))
            return "continuity of PID " + std::to_string(pid) + " broken at " + std::to_string(at);
        last[pid] = cc;
    }
    return pat && pmt ? "" : "no program tables";
}

// Audio that ends long before the video: the clip is made, holds all of the sound and all of the
// pictures, and every stream keeps its own length.
TEST_F(HdmuxTool, ShortAudioBesideLongVideo) {
    // Several times more video than a stream's input queue holds, so a waiting stream shows.
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 10 -vf noise=alls=30:allf=t "
                  "-c:v libx264 -preset ultrafast -b:v 25M -x264-params nal-hrd=vbr:vbv-maxrate=30000:"
                  "vbv-bufsize=30000 -f h264 " +
                  Path("v.264")),
              0);
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 8 -vf noise=alls=30:allf=t "
                  "-c:v mpeg2video -b:v 20M -maxrate 20M -bufsize 9M -f mpeg2video " +
                  Path("v.m2v")),
              0);
    ASSERT_GT(std::filesystem::file_size(Path("v.264")), 18u << 20);
    ASSERT_GT(std::filesystem::file_size(Path("v.m2v")), 12u << 20);
    struct Case {
        const char* video; // its option and file
        double videoSeconds;
        const char* option;
        const char* codec;
        double seconds;
        double frame; // length of one audio frame
    };
    const char* const h264 = "--h264 v.264";
    const char* const mpeg2 = "--mpeg2 v.m2v";
    const char* const lpcm = "-c:a pcm_s16le -f wav";
    const char* const ac3 = "-c:a ac3 -f ac3";
    const Case cases[] = {
        {h264, 10, "--lpcm", lpcm, 0.1, 0.005},  {h264, 10, "--lpcm", lpcm, 0.5, 0.005},
        {h264, 10, "--lpcm", lpcm, 0.75, 0.005}, {h264, 10, "--lpcm", lpcm, 1, 0.005},
        {h264, 10, "--lpcm", lpcm, 1.5, 0.005},  {h264, 10, "--lpcm", lpcm, 2.5, 0.005},
        {h264, 10, "--lpcm", lpcm, 3, 0.005},    {h264, 10, "--ac3", ac3, 0.5, 0.032},
        {h264, 10, "--ac3", ac3, 1, 0.032},      {h264, 10, "--ac3", ac3, 3, 0.032},
        {mpeg2, 8, "--lpcm", lpcm, 0.75, 0.005}, {mpeg2, 8, "--ac3", ac3, 2.5, 0.032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " " + c.option + " " + std::to_string(c.seconds));
        ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t " +
                      std::to_string(c.seconds) + " -ac 2 " + c.codec + " " + Path("a.in")),
                  0);
        std::filesystem::remove(Path("out.m2ts"));
        std::string messages;
        ASSERT_EQ(Mux("-o out.m2ts " + std::string(c.video) + " " + c.option + " a.in", &messages), 0)
            << messages;
        const Times a = Probe(Path("out.m2ts"), "a");
        ASSERT_FALSE(a.pts.empty());
        const double seconds = static_cast<double>(a.pts.back() + a.duration.back() - a.pts.front()) / 90000;
        // ffmpeg rounds AC-3 up to whole frames.
        EXPECT_NEAR(seconds, c.seconds, c.frame);
        EXPECT_GE(seconds, c.seconds - 1e-6);
        const Times v = Probe(Path("out.m2ts"), "v");
        ASSERT_EQ(v.pts.size(), static_cast<size_t>(c.videoSeconds * 25));
        const int64_t first = *std::min_element(v.pts.begin(), v.pts.end());
        const int64_t last = *std::max_element(v.pts.begin(), v.pts.end());
        EXPECT_EQ(last + 3600 - first, static_cast<int64_t>(c.videoSeconds * 90000));
        // The sound starts with the first picture shown.
        EXPECT_EQ(a.pts.front(), first);
        EXPECT_EQ(TransportFaults(Path("out.m2ts")), "");
        EXPECT_EQ(Files(), (std::vector<std::string>{"a.in", "out.m2ts", "v.264", "v.m2v"}));
    }
}

// The clip goes out in blocks of 1 MiB, only the last one shorter, whether it replaces an earlier
// clip or goes down a pipe, and both carry the same bytes.
TEST_F(HdmuxTool, ClipIsWrittenInBlocksOfOneMebibyte) {
    if (Run("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is needed to see the writes";
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 4 -c:v libx264 "
                  "-preset ultrafast -qp 4 -f h264 " +
                  Path("v.264")),
              0);
    testsupport::WriteFileText(Path("out.m2ts"), "earlier");
    // LeakSanitizer cannot run under ptrace: a sanitizer build's leak check is off for this run.
    ASSERT_EQ(
        Run("cd " + dir_.str() +
            " && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -e trace=write "
            "-e signal=none -o writes.txt " +
            tool_ + " -q -o out.m2ts --h264 v.264"),
        0);
    const std::string clip = testsupport::ReadFileText(Path("out.m2ts"));
    ASSERT_GT(clip.size(), 3u << 20);
    std::vector<uint64_t> sizes;
    std::istringstream lines(testsupport::ReadFileText(Path("writes.txt")));
    // Only writes into the test's folder count: a sanitizer's runtime writes files of its own.
    const std::string ours = "<" + std::filesystem::canonical(dir_.path()).string() + "/";
    for (std::string line; std::getline(lines, line);) {
        if (line.find(ours) == std::string::npos)
            continue;
        const size_t equals = line.rfind(" = ");
        ASSERT_NE(equals, std::string::npos) << line;
        sizes.push_back(std::stoull(line.substr(equals + 3)));
    }
    ASSERT_FALSE(sizes.empty());
    uint64_t total = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i + 1 < sizes.size()) {
            EXPECT_EQ(sizes[i], 1u << 20) << "write " << i;
        }
        total += sizes[i];
    }
    EXPECT_EQ(total, clip.size());
    EXPECT_EQ(sizes.size(), (clip.size() + (1u << 20) - 1) >> 20);
    // The earlier clip is gone, and no temporary is left beside the new one.
    EXPECT_EQ(Files(), (std::vector<std::string>{"out.m2ts", "v.264", "writes.txt"}));
    // A pipe is written directly, with the same bytes.
    ASSERT_EQ(Run("cd " + dir_.str() + " && " + tool_ + " -q -o /dev/stdout --h264 v.264 | cat > piped.m2ts"),
              0);
    EXPECT_TRUE(testsupport::ReadFileText(Path("piped.m2ts")) == clip);
    // A device that takes nothing fails a full block in the run and the short last one at the end
    // (of a file cut inside a picture, which is left out).
    ASSERT_EQ(Run("head -c 300000 " + Path("v.264") + " > " + Path("short.264")), 0);
    for (const char* input : {"v.264", "short.264"}) {
        SCOPED_TRACE(input);
        std::string messages;
        EXPECT_EQ(Mux("-o /dev/full --h264 " + std::string(input), &messages), 2);
        const std::string cut = input == std::string("short.264")
                                    ? "hdmux: short.264: the last picture is cut short and is left out\n"
                                    : "";
        EXPECT_EQ(messages, cut + "hdmux: /dev/full: cannot be written: No space left on device\n");
    }
}

// Inputs in which no access unit of their kind is found: refused with the file's name and the
// code's text, and no output file, not even a partial one, is left.
// An H.264 file cut inside its last picture: that picture is named as cut and left out, the
// clip holds the whole pictures before it and decodes cleanly; a file cut inside its first
// picture holds none. The whole file goes out whole, without a word.
TEST_F(HdmuxTool, APictureCutShortAtTheEndIsLeftOut) {
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 3 -c:v libx264 -bf 3 "
                  "-x264-params nal-hrd=vbr:vbv-maxrate=8000:vbv-bufsize=8000 -f h264 " +
                  Path("v.264")),
              0);
    const auto frames = [&](const std::string& file) {
        std::string out;
        Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
            "-of default=nw=1:nk=1 " + Path(file),
            &out);
        return std::atoi(out.c_str());
    };
    std::string messages;
    ASSERT_EQ(Mux("-o out.m2ts --h264 v.264", &messages), 0) << messages;
    EXPECT_EQ(messages, "");
    EXPECT_EQ(frames("out.m2ts"), 75);
    const uintmax_t size = std::filesystem::file_size(Path("v.264"));
    ASSERT_EQ(Run("head -c " + std::to_string(size * 6 / 10) + " " + Path("v.264") + " > " + Path("cut.264") +
                  " && head -c 3000 " + Path("v.264") + " > " + Path("first.264")),
              0);
    const int before = frames("cut.264"); // ffprobe counts the damaged picture too
    ASSERT_GT(before, 1);
    ASSERT_EQ(Mux("-o out.m2ts --h264 cut.264", &messages), 0) << messages;
    EXPECT_EQ(messages, "hdmux: cut.264: the last picture is cut short and is left out\n");
    EXPECT_EQ(frames("out.m2ts"), before - 1);
    std::string errors;
    EXPECT_EQ(Run("ffmpeg -v error -i " + Path("out.m2ts") + " -f null - 2>&1", &errors), 0);
    EXPECT_EQ(errors, "");
    std::filesystem::remove(Path("out.m2ts"));
    EXPECT_EQ(Mux("-o out.m2ts --h264 first.264", &messages), 2);
    EXPECT_EQ(messages, "hdmux: first.264: the last picture is cut short and is left out\n"
                        "hdmux: first.264: 0x04010BBC Error 3004: unexpected end of video data\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out.m2ts")));
}

TEST_F(HdmuxTool, InputsWithoutAccessUnitsAreRefused) {
    std::mt19937 random(19);
    std::string noise(3 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    testsupport::WriteFileText(Path("random.bin"), noise);
    testsupport::WriteFileText(Path("zeros.bin"), std::string(3 << 20, '\0'));
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t 10 -ac 2 -c:a ac3 -f ac3 " +
                  Path("audio.ac3")),
              0);
    ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 1 -c:v libx264 -f h264 " +
                  Path("v.264") + " && head -c 100 " + Path("v.264") + " > " + Path("short.264")),
              0);
    ASSERT_EQ(Run("for i in $(seq 8); do cat " + Path("v.264") + "; done > " + Path("v8.264") +
                  " && for i in $(seq 12); do cat " + Path("v8.264") + "; done > " + Path("long.264") + " && rm " +
                  Path("v8.264")),
              0);
    ASSERT_GT(std::filesystem::file_size(Path("long.264")), 6u << 20);
    struct Case {
        std::string args, file, message;
    };
    const std::string noPicture = "0x04010BBC Error 3004: unexpected end of video data";
    const Case cases[] = {
        {"--h264 random.bin", "random.bin", noPicture},
        {"--h264 zeros.bin", "zeros.bin", noPicture},
        {"--h264 audio.ac3", "audio.ac3", noPicture},
        {"--h264 short.264", "short.264", noPicture},
        {"--mpeg2 random.bin", "random.bin", noPicture},
        {"--ps --mpeg2 random.bin", "random.bin", noPicture},
        // H.264 of more bytes than the multiplexer holds is no MPEG-2 picture either.
        {"--mpeg2 long.264", "long.264", noPicture},
        {"--mpeg2 zeros.bin --lpcm empty.wav", "empty.wav", "WAVE file without samples"},
        {"--h264 empty.bin", "empty.bin", "the file is empty"},
        {"--h264 missing.264", "missing.264", "cannot be read: No such file or directory"},
        {"--h264 v.264 --ac3 random.bin", "random.bin", "0x84010BBD Error 3005: wrong type for dolby info"},
        // The header parser's codes have no text in the library; the tool gives one.
        {"--h264 forbidden.264", "forbidden.264", "0x85000C1C H.264 data cannot be parsed"},
    };
    testsupport::WriteFileText(Path("empty.bin"), "");
    std::string forbidden(0x10000, '\x55');
    forbidden.replace(1000, 4, std::string("\0\0\1\xE5", 4)); // a NAL unit with its forbidden bit set
    testsupport::WriteFileText(Path("forbidden.264"), forbidden);
    // A WAVE header of 2 channels, 48 kHz, 16 bits and a data chunk of no bytes.
    const char wave[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x80\xBB\0\0\0\xEE\x02\0\x04\0\x10\0"
                        "data\0\0\0\0";
    testsupport::WriteFileText(Path("empty.wav"), std::string(wave, 44));
    const std::vector<std::string> inputs = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string messages;
        EXPECT_EQ(Mux("-o out.m2ts " + c.args, &messages), 2);
        EXPECT_EQ(messages, "hdmux: " + c.file + ": " + c.message + "\n");
        EXPECT_EQ(Files(), inputs);
    }
    // A failed run leaves an earlier clip of the same name as it was.
    testsupport::WriteFileText(Path("out.m2ts"), "earlier");
    EXPECT_EQ(Mux("-o out.m2ts --h264 random.bin"), 2);
    EXPECT_EQ(testsupport::ReadFileText(Path("out.m2ts")), "earlier");
    // An output that cannot be written is named with the system's reason.
    std::string messages;
    EXPECT_EQ(Mux("-o no/such/folder.m2ts --h264 v.264", &messages), 2);
    EXPECT_EQ(messages, "hdmux: no/such/folder.m2ts: cannot be created: No such file or directory\n");
}

} // namespace
