// Wave files sox and ffmpeg wrote (and copies of them edited by hand) through the wave decoder:
// its format is what ffprobe reports, its samples are ffmpeg's decoding, and broken or cut files
// give their reason.
#include "imaging/WaveDecoder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool RunTool(const std::string& command, std::string* out = nullptr) {
    return testsupport::RunCommand(command + (out ? " 2>/dev/null" : " >/dev/null 2>&1"), out) == 0;
}

// ffmpeg's decoding of a file as 32-bit integers, the channels interleaved.
std::vector<int32_t> FfmpegDecode32(const testsupport::ScopedTempDir& dir, const std::string& path) {
    const std::string raw = dir.file("ref.raw");
    std::remove(raw.c_str());
    if (!RunTool("ffmpeg -nostdin -loglevel error -y -i " + path + " -f s32le -acodec pcm_s32le " + raw))
        return {};
    const Bytes b = ReadBytes(raw);
    std::vector<int32_t> v(b.size() / 4);
    std::memcpy(v.data(), b.data(), v.size() * 4);
    return v;
}

// ffprobe's channels, sample rate and stored bits of the first stream.
struct Probe {
    int channels = 0, rate = 0, bits = 0;
};
Probe FfprobeFormat(const std::string& path) {
    std::string out;
    Probe p;
    if (RunTool("ffprobe -v error -select_streams a:0 -show_entries "
                "stream=channels,sample_rate,bits_per_sample -of "
                "default=nw=1:nk=1 " +
                    path,
                &out)) {
        std::istringstream in(out);
        in >> p.rate >> p.channels >> p.bits;
    }
    return p;
}

// The decoder's frames as 32-bit integers the way ffmpeg scales them (float rounded).
std::vector<int32_t> DecodeAll(CWaveDecoder& wave) {
    const TWaveFormat& f = wave.Format();
    const int bytes = f.bitsPerSample / 8;
    const bool isFloat = f.sampleTag == 3;
    std::vector<int32_t> out;
    Bytes frames(size_t(f.blockAlign) * 100);
    for (int64_t at = 0; at < wave.Frames();) {
        const int64_t got = wave.ReadFrames(at, 100, frames.data());
        EXPECT_GT(got, 0);
        if (got <= 0)
            break;
        for (int64_t i = 0; i < got; ++i)
            for (int c = 0; c < f.channels; ++c) {
                const uint8_t* p = frames.data() + i * f.blockAlign + c * bytes;
                uint32_t u = 0;
                for (int k = 0; k < bytes; ++k)
                    u |= uint32_t(p[k]) << (8 * k);
                if (isFloat) {
                    float x;
                    std::memcpy(&x, &u, 4);
                    out.push_back(int32_t(
                        std::clamp(std::llrint(double(x) * 2147483648.0), -2147483648ll, 2147483647ll)));
                } else if (bytes == 1) {
                    out.push_back(int32_t((u - 128u) << 24));
                } else {
                    out.push_back(int32_t(u << (32 - 8 * bytes)));
                }
            }
        at += got;
    }
    return out;
}

size_t Find(const Bytes& b, const char* id, size_t from = 0) {
    const auto at = std::search(b.begin() + std::ptrdiff_t(from), b.end(), id, id + 4);
    return at == b.end() ? std::string::npos : size_t(at - b.begin());
}

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An odd-sized chunk put before "data" (with its pad byte, or without as some writers do).
Bytes WithOddChunk(Bytes b, bool pad) {
    const size_t data = Find(b, "data");
    Bytes chunk = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 'a', 'b', 'c'};
    if (pad)
        chunk.push_back(0);
    b.insert(b.begin() + std::ptrdiff_t(data), chunk.begin(), chunk.end());
    PutLe32(b, 4, uint32_t(b.size() - 8));
    return b;
}

struct MadeFile {
    const char* name;
    const char* make; // {} is the file
    const char* form;
    // For a file ffmpeg itself does not read back (its RF64 stream): the same written to a file,
    // whose decoding is the reference.
    const char* twin = nullptr;
};

class WaveDecoderOutside : public ::testing::TestWithParam<MadeFile> {};

// Every file, and the same file with an odd chunk and its pad byte before its data, reads
// as ffmpeg reads the original; a copy cut inside its data holds the frames that are there.
TEST_P(WaveDecoderOutside, SamplesAreFfmpegsDecoding) {
    const MadeFile& m = GetParam();
    if (!testsupport::HaveTool("sox") || !testsupport::HaveTool("ffmpeg") ||
        !testsupport::HaveTool("ffprobe"))
        GTEST_SKIP() << "sox or ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("made.wav");
    std::string make = m.make;
    make.replace(make.find("{}"), 2, path);
    ASSERT_TRUE(RunTool(make)) << make;
    std::string refPath = path;
    if (m.twin) {
        refPath = dir.file("twin.wav");
        std::string twin = m.twin;
        twin.replace(twin.find("{}"), 2, refPath);
        ASSERT_TRUE(RunTool(twin)) << twin;
    }
    const std::vector<int32_t> ref = FfmpegDecode32(dir, refPath);
    const Probe probe = FfprobeFormat(refPath);
    ASSERT_FALSE(ref.empty());
    const Bytes made = ReadBytes(path);
    ASSERT_EQ(std::string(made.begin(), made.begin() + 4), m.form);

    CWaveDecoder wave;
    ASSERT_TRUE(wave.Open(path.c_str())) << wave.Reason();
    EXPECT_EQ(wave.LastError(), WaveError::None);
    EXPECT_TRUE(wave.Reason().empty());
    EXPECT_EQ(wave.Format().channels, probe.channels);
    EXPECT_EQ(int(wave.Format().sampleRate), probe.rate);
    EXPECT_EQ(wave.Format().bitsPerSample, probe.bits);
    // The extensible format by the stored tag of the writer's "fmt " chunk.
    const size_t fmt = Find(made, "fmt ");
    ASSERT_NE(fmt, std::string::npos);
    EXPECT_EQ(wave.Format().extensible, made[fmt + 8] == 0xFE && made[fmt + 9] == 0xFF);
    EXPECT_EQ(wave.Frames() * wave.Format().channels, int64_t(ref.size()));
    EXPECT_EQ(DecodeAll(wave), ref);
    EXPECT_FALSE(wave.DataCut());
    EXPECT_EQ(wave.DataStream(), std::string(m.name).find("stream") != std::string::npos);

    if (std::string(m.form) == "RIFF" && !wave.DataStream()) {
        const Bytes odd = WithOddChunk(made, true);
        CWaveDecoder w;
        ASSERT_TRUE(w.OpenMemory(odd.data(), odd.size())) << w.Reason();
        ASSERT_NE(w.Form().Find(RiffFourCC("junk")), nullptr);
        EXPECT_EQ(w.Form().Find(RiffFourCC("junk"))->size, 3);
        EXPECT_EQ(DecodeAll(w), ref);
    }

    // Cut inside the data, one byte into a frame: the whole frames before the cut.
    const int64_t align = wave.Format().blockAlign;
    const int64_t cutAt = wave.DataOffset() + wave.Frames() / 3 * align + 1;
    const int64_t keepFrames = (cutAt - wave.DataOffset()) / align;
    Bytes cut(made.begin(), made.begin() + std::ptrdiff_t(cutAt));
    CWaveDecoder w;
    ASSERT_TRUE(w.OpenMemory(cut.data(), cut.size())) << w.Reason();
    if (!wave.DataStream()) {
        EXPECT_TRUE(w.DataCut());
        EXPECT_NE(w.Reason().find("data"), std::string::npos);
        EXPECT_EQ(w.DataSize(), wave.DataSize());
    }
    EXPECT_EQ(w.Frames(), keepFrames);
    EXPECT_EQ(DecodeAll(w),
              std::vector<int32_t>(ref.begin(), ref.begin() + std::ptrdiff_t(keepFrames * probe.channels)));
}

#define FF "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
INSTANTIATE_TEST_SUITE_P(
    Writers, WaveDecoderOutside,
    ::testing::Values(
        MadeFile{"sox_u8", "sox -n -r 8000 -c 1 -b 8 -e unsigned-integer {} synth 0.2 sine 440 vol 0.8",
                 "RIFF"},
        MadeFile{"sox_s16", "sox -n -r 44100 -c 2 -b 16 {} synth 0.2 sine 440 sine 300 vol 0.8", "RIFF"},
        MadeFile{"sox_s24", "sox -n -r 48000 -c 2 -b 24 {} synth 0.2 sine 200:3000 whitenoise", "RIFF"},
        MadeFile{"sox_s32", "sox -n -r 48000 -c 1 -b 32 -e signed-integer {} synth 0.2 whitenoise vol 0.9",
                 "RIFF"},
        MadeFile{"sox_float", "sox -n -r 32000 -c 2 -b 32 -e floating-point {} synth 0.2 sine 500 vol 0.7",
                 "RIFF"},
        MadeFile{"ffmpeg_6ch", FF "sine=f=440:d=0.2 -ac 6 -c:a pcm_s16le {}", "RIFF"},
        MadeFile{"ffmpeg_rf64", FF "sine=f=600:d=0.2 -ac 2 -c:a pcm_s24le -rf64 always {}", "RF64"},
        MadeFile{"ffmpeg_float", FF "sine=f=700:d=0.2 -c:a pcm_f32le {}", "RIFF"},
        MadeFile{"ffmpeg_stream", FF "sine=f=800:d=0.2 -c:a pcm_s16le -f wav - | tee {}", "RIFF"},
        MadeFile{"ffmpeg_rf64_stream", FF "sine=f=900:d=0.2 -c:a pcm_s16le -rf64 always -f wav - | tee {}",
                 "RF64", FF "sine=f=900:d=0.2 -c:a pcm_s16le -rf64 always {}"}),
    [](const ::testing::TestParamInfo<MadeFile>& i) { return std::string(i.param.name); });
#undef FF

// Files that are no wave file, or whose chunks cannot be trusted, are refused with their reason.
TEST(WaveDecoder, BrokenFilesAreRefusedWithTheirReason) {
    if (!testsupport::HaveTool("sox"))
        GTEST_SKIP() << "sox missing";
    testsupport::ScopedTempDir dir;
    const std::string good = dir.file("good.wav"), aiff = dir.file("other.aiff");
    ASSERT_TRUE(RunTool("sox -n -r 8000 -c 1 -b 16 " + good + " synth 0.05 sine 440"));
    ASSERT_TRUE(RunTool("sox -n -r 8000 -c 1 -b 16 " + aiff + " synth 0.05 sine 440"));
    const Bytes wav = ReadBytes(good);
    ASSERT_EQ(Find(wav, "fmt "), 12u);
    const size_t data = Find(wav, "data");

    Bytes noData = wav;
    std::memcpy(noData.data() + data, "dat_", 4);
    Bytes shortFmt = wav;
    PutLe32(shortFmt, 16, 14);
    Bytes fmtPastForm = wav;
    PutLe32(fmtPastForm, 16, uint32_t(wav.size()));
    Bytes noFmt = wav;
    std::memcpy(noFmt.data() + 12, "fmx ", 4);
    Bytes formTooSmall = wav; // the form ends before its format
    PutLe32(formTooSmall, 4, 4);
    // RF64 without a "ds64" chunk: the data's size is nowhere.
    Bytes rf64 = wav;
    std::memcpy(rf64.data(), "RF64", 4);
    PutLe32(rf64, data + 4, 0xFFFFFFFFu);
    // A finished RIFF form whose data declare the open size: they run past the form.
    Bytes openDataInClosedForm = wav;
    PutLe32(openDataInClosedForm, data + 4, 0xFFFFFFFFu);
    Bytes cutHead(wav.begin(), wav.begin() + 30);
    Bytes many(wav.begin(), wav.begin() + std::ptrdiff_t(data));
    for (size_t i = 0; i <= TRiffForm::kMaxChunks; ++i)
        many.insert(many.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    many.insert(many.end(), wav.begin() + std::ptrdiff_t(data), wav.end());
    PutLe32(many, 4, uint32_t(many.size() - 8));

    struct Case {
        const char* what;
        Bytes bytes;
        WaveError error;
    };
    const Case cases[] = {
        {"AIFF", ReadBytes(aiff), WaveError::NotWave},
        {"empty", {}, WaveError::NotWave},
        {"no data", noData, WaveError::NoData},
        {"fmt under 16 bytes", shortFmt, WaveError::FormatTooShort},
        {"fmt past the form", fmtPastForm, WaveError::FormatCut},
        {"no fmt", noFmt, WaveError::NoFormat},
        {"form ends before the format", formTooSmall, WaveError::NoFormat},
        {"RF64 without ds64", rf64, WaveError::MissingDs64},
        {"cut in the format", cutHead, WaveError::FormatCut},
        {"more chunks than searched", many, WaveError::TooManyChunks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWaveDecoder w;
        EXPECT_FALSE(w.OpenMemory(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(w.LastError(), c.error);
        EXPECT_FALSE(w.Reason().empty());
        EXPECT_EQ(w.Frames(), 0);
    }
    // Open data in a finished form: the data run past it, the frames the file holds are read.
    CWaveDecoder w;
    ASSERT_TRUE(w.OpenMemory(openDataInClosedForm.data(), openDataInClosedForm.size()));
    EXPECT_TRUE(w.DataChunk()->pastForm);
    EXPECT_TRUE(w.DataCut());
    EXPECT_EQ(w.Frames(), int64_t(wav.size() - data - 8) / 2);
    // Only RIFF when RF64 is not asked for; a missing file.
    EXPECT_FALSE(w.OpenMemory(rf64.data(), rf64.size(), false));
    EXPECT_EQ(w.LastError(), WaveError::NotWave);
    EXPECT_FALSE(w.Open(dir.file("missing.wav").c_str()));
    EXPECT_EQ(w.LastError(), WaveError::CannotOpen);
    EXPECT_EQ(w.ReadFrames(0, 10, nullptr), 0);
}

} // namespace
