// The one wave writer read from outside: soxi names the format written, sox gives back the very
// samples, and where sox writes the same plain header for the format (PCM mono and stereo, float
// with its "fact" chunk) the header bytes are sox's own. The multimedia-file path makes the same
// bytes as the file writer, and a file patched while it grows reads whole at every step.
#include "imaging/WaveWriter.h"

#include "imaging/WaveDecoder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Frames of varied bytes (any bit pattern is a valid PCM sample; float samples stay small).
std::vector<uint8_t> Samples(const TWaveSpec& spec, int frames) {
    std::vector<uint8_t> out(size_t(frames) * spec.BlockAlign());
    if (spec.tag == TWaveSpec::kFloat) {
        for (size_t i = 0; i < out.size() / 4; ++i) {
            const float v = float(int(i % 200) - 100) / 128.0f;
            std::memcpy(out.data() + i * 4, &v, 4);
        }
    } else {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint8_t(i * 37 + i / 7);
    }
    return out;
}

struct Case {
    const char* name;
    TWaveSpec spec;
    const char* soxFormat; // the options that make sox write the same format
    const char* encoding;  // as soxi -e names it
    bool soxHeader;        // sox writes this format with the same header
};

TEST(WaveWriter, OutsideReadersReadTheFormatAndTheSamples) {
    if (!testsupport::HaveTool("sox") || !testsupport::HaveTool("soxi"))
        GTEST_SKIP() << "sox missing";
    testsupport::ScopedTempDir dir;
    TWaveSpec u8{TWaveSpec::kPcm, 1, 8000, 8};
    TWaveSpec s16{TWaveSpec::kPcm, 2, 44100, 16};
    TWaveSpec s24{TWaveSpec::kPcm, 2, 48000, 24};
    TWaveSpec f32{TWaveSpec::kFloat, 2, 48000, 32};
    TWaveSpec f32mono{TWaveSpec::kFloat, 1, 32000, 32};
    TWaveSpec surround{TWaveSpec::kPcm, 6, 48000, 16};
    surround.extensible = true;
    surround.channelMask = 0x3F;
    const Case cases[] = {
        {"u8", u8, "-b 8 -e unsigned-integer -c 1", "Unsigned Integer PCM", true},
        {"s16", s16, "-b 16 -e signed-integer -c 2", "Signed Integer PCM", true},
        {"s24", s24, "-b 24 -e signed-integer -c 2", "Signed Integer PCM", false},
        {"f32", f32, "-b 32 -e floating-point -c 2", "Floating Point PCM", true},
        {"f32mono", f32mono, "-b 32 -e floating-point -c 1", "Floating Point PCM", true},
        {"surround", surround, "-b 16 -e signed-integer -c 6", "Signed Integer PCM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int frames = 1001; // odd: the data chunk of 8-bit mono has an odd size
        const std::vector<uint8_t> samples = Samples(c.spec, frames);
        const std::string path = dir.file(std::string(c.name) + ".wav");
        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path, c.spec));
        ASSERT_TRUE(writer.Write(samples.data(), samples.size() / 2));
        ASSERT_TRUE(writer.Write(samples.data() + samples.size() / 2, samples.size() - samples.size() / 2));
        ASSERT_TRUE(writer.Close());

        std::string info;
        for (const char* option : {"-r", "-c", "-b", "-s", "-e"}) {
            std::string line;
            ASSERT_EQ(testsupport::RunCommand(std::string("soxi ") + option + " '" + path + "'", &line), 0);
            info += Trimmed(line) + "|";
        }
        EXPECT_EQ(info, std::to_string(c.spec.rate) + "|" + std::to_string(c.spec.channels) + "|" +
                            std::to_string(c.spec.bits) + "|" + std::to_string(frames) + "|" + c.encoding +
                            "|");

        // sox's raw copy of the samples is what was written.
        const std::string raw = path + ".raw";
        ASSERT_EQ(testsupport::RunCommand("sox '" + path + "' -t raw '" + raw + "'"), 0);
        EXPECT_EQ(ReadAll(raw), samples);

        if (c.soxHeader) {
            const std::string made = path + ".sox.wav";
            ASSERT_EQ(testsupport::RunCommand("sox -r " + std::to_string(c.spec.rate) + " -n " + c.soxFormat +
                                              " '" + made + "' synth " + std::to_string(frames) +
                                              "s sine 440"),
                      0);
            const std::vector<uint8_t> ours = ReadAll(path), theirs = ReadAll(made);
            const size_t header = ours.size() - samples.size() - (samples.size() & 1);
            ASSERT_EQ(theirs.size(), ours.size());
            EXPECT_EQ(std::vector<uint8_t>(ours.begin(), ours.begin() + header),
                      std::vector<uint8_t>(theirs.begin(), theirs.begin() + header));
        }
    }
}

TEST(WaveWriter, MultimediaFilesGetTheSameBytesAndGrowingFilesReadWhole) {
    testsupport::ScopedTempDir dir;
    TWaveSpec surround{TWaveSpec::kPcm, 6, 44100, 16};
    surround.extensible = true;
    surround.channelMask = 0x3F;
    for (const TWaveSpec& spec : {TWaveSpec{TWaveSpec::kPcm, 2, 44100, 16}, surround}) {
        const std::vector<uint8_t> samples = Samples(spec, 300);
        const std::string viaMmio = dir.file("mmio.wav"), viaFile = dir.file("file.wav");
        HMMIO f =
            mmioOpenA(const_cast<char*>(viaMmio.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_ALLOCBUF);
        ASSERT_NE(f, nullptr);
        MMCKINFO riff, data;
        ASSERT_EQ(MmioBeginWave(f, spec, &riff, &data), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioWrite(f, reinterpret_cast<const char*>(samples.data()), LONG(samples.size())),
                  LONG(samples.size()));
        ASSERT_EQ(mmioAscend(f, &data, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioAscend(f, &riff, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioClose(f, 0), MMSYSERR_NOERROR);

        CWaveFileWriter writer;
        ASSERT_TRUE(writer.Open(viaFile, spec));
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(writer.Write(samples.data() + step * samples.size() / 3, samples.size() / 3));
            ASSERT_TRUE(writer.PatchSizes());
            CWaveDecoder wave;
            ASSERT_TRUE(wave.Open(viaFile.c_str())) << wave.Reason();
            EXPECT_EQ(wave.Frames(), 100 * (step + 1));
            EXPECT_FALSE(wave.DataCut());
        }
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(ReadAll(viaMmio), ReadAll(viaFile));
    }
}

} // namespace
