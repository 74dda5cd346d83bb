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
#include <random>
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
// picture carries its own decode time, equal to those of ffmpeg's transport stream.
TEST_F(HdmuxTool, H264DecodeTimesMatchFfmpeg) {
    for (const char* bframes : {"-bf 3 -b-pyramid normal", "-bf 0"}) {
        SCOPED_TRACE(bframes);
        // ffmpeg's own clip, straight from the encoder, and its elementary stream.
        ASSERT_EQ(Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -t 4 -c:v libx264 " +
                      std::string(bframes) +
                      " -x264-params nal-hrd=vbr:vbv-maxrate=8000:vbv-bufsize=8000 "
                      "-f mpegts -mpegts_m2ts_mode 1 " +
                      Path("ref.m2ts")),
                  0);
        ASSERT_EQ(Run("ffmpeg -v error -y -i " + Path("ref.m2ts") + " -c copy -f h264 " + Path("v.264")), 0);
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
    }
}

} // namespace
