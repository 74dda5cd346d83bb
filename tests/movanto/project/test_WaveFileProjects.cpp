// WAVE files made by sox and ffmpeg, opened as wave projects through the project loader and read
// back value by value through the sample memory; the values are checked against a struct walker
// of the format tables (data/wave_reference.py) and against what sox decodes from the same file.
#include "../model/TraceLogCapture.h"
#include "ProjectReadFixture.h"

#include "audio/samples/VPointer.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kReference =
    std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/wave_reference.py";

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

class WaveFileProjectsTest : public projectreadtest::ProjectReadTest {
protected:
    void SetUp() override {
        ProjectReadTest::SetUp();
        python = testsupport::SystemPython();
    }
    bool Run(const std::string& command) {
        const int status = testsupport::RunCommand(command + " >/dev/null 2>&1");
        EXPECT_EQ(status, 0) << command;
        return status == 0;
    }
    // The reference values of the file: its frames and channels, one double per value.
    bool Reference(const std::string& path, int64_t* frames, int32_t* channels, std::vector<double>* values) {
        const std::string out = path + ".ref";
        if (!Run(python + " " + Quoted(kReference) + " values " + Quoted(path) + " " + Quoted(out)))
            return false;
        std::ifstream in(out, std::ios::binary);
        std::string head;
        std::getline(in, head);
        std::istringstream(head) >> *frames >> *channels;
        values->assign(static_cast<size_t>(*frames * *channels), 0.0);
        in.read(reinterpret_cast<char*>(values->data()), static_cast<std::streamsize>(values->size() * 8));
        return static_cast<size_t>(in.gcount()) == values->size() * 8;
    }
    // What sox decodes from the file as 32-bit floats.
    std::vector<float> SoxFloats(const std::string& path) {
        const std::string out = path + ".f32";
        std::vector<float> v;
        if (!Run("sox " + Quoted(path) + " -t f32 " + Quoted(out)))
            return v;
        std::ifstream in(out, std::ios::binary | std::ios::ate);
        v.resize(static_cast<size_t>(in.tellg()) / 4);
        in.seekg(0);
        in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
        return v;
    }
    // Every value of the track through a pointer of its sample type, in the reference's terms:
    // 8- and 16-bit values as they are, 24-bit floats back on their integer scale (the inverse the
    // sample memory writes with), 32-bit floats as they are. *normal: each value at full scale 1.0.
    static std::vector<double> MemoryValues(SampleInfo* t, std::vector<double>* normal) {
        std::vector<double> out;
        VPointer* p = CreateVPointerOfSampleType(t, 0, VP_READ, __FILE__, __LINE__);
        if (!p)
            return out;
        for (int64_t i = 0; i < t->si_Size && p->vp_Current; ++i) {
            double v = 0, n = 0;
            if (p->vp_Stride == 1) {
                v = static_cast<int8_t>(*p->vp_Current);
                n = v / 128.0;
            } else if (p->vp_Stride == 2) {
                int16_t s;
                std::memcpy(&s, p->vp_Current, 2);
                v = s;
                n = v / 32768.0;
            } else {
                float f;
                std::memcpy(&f, p->vp_Current, 4);
                n = f;
                v = t->si_Bits == 24 ? std::nearbyint(static_cast<double>(f) * 8388607.0) : f;
            }
            out.push_back(v);
            normal->push_back(n);
            StepVPointer(p);
        }
        FreeVPointer(p, __FILE__, __LINE__);
        return out;
    }
    // A file made by an outside tool (and maybe reshaped by the reference script) opens at the
    // reference's length and holds its values to the last one.
    void Check(const std::string& makeCommand, const std::string& reshape, bool cut,
               const std::string& stem) {
        const std::string in = stem + "-in.wav", out = stem + ".wav";
        // One pass over the command: the paths put in are not searched again (a temporary
        // folder's random name may itself hold "IN" or "OUT").
        std::string make;
        for (size_t at = 0; at < makeCommand.size();) {
            if (makeCommand.compare(at, 2, "IN") == 0) {
                make += Quoted(in);
                at += 2;
            } else if (makeCommand.compare(at, 3, "OUT") == 0) {
                make += Quoted(out);
                at += 3;
            } else {
                make += makeCommand[at++];
            }
        }
        ASSERT_TRUE(Run(make));
        if (!reshape.empty()) {
            const size_t space = reshape.find(' ');
            const std::string args = space == std::string::npos ? "" : reshape.substr(space);
            ASSERT_TRUE(Run(python + " " + Quoted(kReference) + " " + reshape.substr(0, space) + " " +
                            Quoted(in) + " " + Quoted(out) + args));
        }
        int64_t frames = 0;
        int32_t channels = 0;
        std::vector<double> expected;
        ASSERT_TRUE(Reference(out, &frames, &channels, &expected));
        ASSERT_GT(frames, 0);

        shown.clear();
        CProjectLoader loader(out.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* p = nullptr;
        ASSERT_EQ(loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f), S_OK) << out << "\n" << traceLog.Text();
        ASSERT_NE(p, nullptr);
        SampleInfo* t = Track(p, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(p->pi_Size, frames);
        EXPECT_EQ(t->si_Channels, channels);
        EXPECT_EQ(t->si_Size, frames * channels);
        std::vector<double> normal;
        const std::vector<double> got = MemoryValues(t, &normal);
        ASSERT_EQ(got.size(), expected.size());
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i] && wrong++ == 0)
                first = i;
        EXPECT_EQ(wrong, 0u) << "first at value " << first << ": " << got[first] << " for "
                             << expected[first];
        // sox agrees within one step of 24 bits (it passes every value through a 32-bit integer).
        const std::vector<float> sox = SoxFloats(out);
        ASSERT_EQ(sox.size(), normal.size());
        size_t far = 0;
        for (size_t i = 0; i < sox.size(); ++i)
            far += std::fabs(sox[i] - normal[i]) > 1.0 / (1 << 22);
        EXPECT_EQ(far, 0u);
        EXPECT_TRUE(shown.empty()) << shown.front();
        if (cut) {
            EXPECT_TRUE(traceLog.Has("cut short")) << traceLog.Text();
        }
        // A file the loader decoded for the project (32-bit integers) goes with it.
        const std::string decoded = p->pi_OriginalFileNameForHDP;
        CloseProjekt(p);
        if (decoded != out)
            std::remove(decoded.c_str());
    }

    std::string python;
    modeltest::TraceLogCapture traceLog;
};

// Two seconds at 11025 Hz: stereo data spans several pages of the sample memory.
const std::string kSox = "sox -n -r 11025 ";
const std::string kSynth = " synth 2 sine 440 sine 660";
const std::string kFfmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                            "'aevalsrc=sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=11025:d=2' ";

TEST_F(WaveFileProjectsTest, FilesOfSoxAndFfmpegReadBackValueForValue) {
    ASSERT_FALSE(python.empty());
    struct Case {
        const char* name;
        std::string make;    // makes the file OUT, or the source IN of a reshaped copy
        std::string reshape; // the reference script's way from IN to OUT with its arguments
        bool cut;
    } cases[] = {
        {"u8 mono, odd data size", kFfmpeg + "-ac 1 -af atrim=end_sample=11025 -c:a pcm_u8 OUT", "", false},
        {"u8 stereo", kSox + "-c 2 -e unsigned -b 8 OUT" + kSynth, "", false},
        {"s16 mono", kSox + "-c 1 -b 16 OUT" + kSynth, "", false},
        {"s16 stereo", kFfmpeg + "-c:a pcm_s16le OUT", "", false},
        {"s24 mono extensible", kSox + "-c 1 -b 24 OUT" + kSynth, "", false},
        {"s24 stereo plain", kSox + "-c 2 -b 24 -t wavpcm OUT" + kSynth, "", false},
        {"s24 stereo extensible", kFfmpeg + "-c:a pcm_s24le OUT", "", false},
        {"s32 stereo extensible", kSox + "-c 2 -b 32 OUT" + kSynth, "", false},
        {"s32 mono plain", kSox + "-c 1 -b 32 -t wavpcm OUT" + kSynth, "", false},
        {"f32 mono plain", kSox + "-c 1 -e float -b 32 OUT" + kSynth, "", false},
        {"f32 stereo extensible", kFfmpeg + "-c:a pcm_f32le OUT", "", false},
        {"odd chunk before the data", kSox + "-c 2 -b 16 IN" + kSynth, "odd", false},
        {"cut mid-frame, RIFF size kept", kSox + "-c 2 -b 16 IN" + kSynth, "cut 0.600012 keep", true},
        {"cut, RIFF size of the cut file", kFfmpeg + "-c:a pcm_s24le IN", "cut 0.45 riff", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check(c.make, c.reshape, c.cut, folder.file("case" + std::to_string(index++)));
    }
}

// A file with no audio at all, and an extensible file of another subformat, stay refused with
// their messages; no project is left behind.
TEST_F(WaveFileProjectsTest, FilesWithoutUsableAudioAreRefused) {
    ASSERT_FALSE(python.empty());
    const std::string source = folder.file("source.wav");
    ASSERT_TRUE(Run(kFfmpeg + "-c:a pcm_s24le " + Quoted(source)));
    const std::string empty = folder.file("empty.wav");
    ASSERT_TRUE(
        Run(python + " " + Quoted(kReference) + " cut " + Quoted(source) + " " + Quoted(empty) + " 0 keep"));
    // The subformat GUID begins 24 bytes into the format chunk with the plain tag.
    std::string bytes = testsupport::ReadFileText(source);
    const size_t fmt = bytes.find("fmt ");
    ASSERT_NE(fmt, std::string::npos);
    ASSERT_EQ(bytes[fmt + 8 + 24], '\x01');
    bytes[fmt + 8 + 24] = '\x02';
    const std::string adpcm = folder.file("adpcm.wav");
    testsupport::WriteFileText(adpcm, bytes);
    // The empty one is no wave file to any import filter; the other one is, but makes no project.
    struct Case {
        std::string path;
        const char* message;
        HRESULT result;
    } cases[] = {
        {empty, "Ce fichier ne contient pas de données d'échantillon !", E_FAIL},
        {adpcm, "Ceci n'est pas un fichier PCM !", PLR_NO_PROJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        shown.clear();
        const int32_t before = SampleBase->sb_ProjektList.count;
        CProjectLoader loader(c.path.c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* p = nullptr;
        EXPECT_EQ(loader.Load(&p, 5, nullptr, 0, 0, -1, 120.0f), c.result);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(SampleBase->sb_ProjektList.count, before);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.message);
    }
}

} // namespace
