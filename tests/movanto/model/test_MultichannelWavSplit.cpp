// The multichannel split judged from outside: sources made by ffmpeg, every output's data compared
// with ffmpeg's own channel map in the same sample format, headers read by ffprobe and by a Python
// RIFF walker; broken headers made by hand give no project and leave no file.
#include "model/MultichannelWavSplit.h"

#include "model/records/CountedList.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace modeltest;

// Expects exit code 0 and returns the captured output. A failure is recorded without ending the
// test, so the caller goes on with whatever was printed.
std::string Shell(const std::string& command) {
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// Holds what the Python walker reports about a file. Sizes and offsets are in bytes, and 64 bits
// wide because an RF64 file can pass 4 GB.
struct RiffInfo {
    std::string form;
    int tag = 0, channels = 0, rate = 0, byteRate = 0, align = 0, bits = 0;
    int64_t dataOffset = 0, dataSize = 0;
};

// The fields are read in the order in which the script prints them, so both must change together.
// If the output ends early, the remaining fields stay 0.
RiffInfo Walk(const std::string& path) {
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/riff_walk.py";
    std::istringstream in(Shell("python3 '" + script + "' '" + path + "'"));
    RiffInfo r;
    in >> r.form >> r.tag >> r.channels >> r.rate >> r.byteRate >> r.align >> r.bits >> r.dataOffset >>
        r.dataSize;
    return r;
}

// Cuts out the sample data alone, so two files compare equal even if their headers differ in
// length or in extra chunks.
std::string DataOf(const std::string& path) {
    const RiffInfo r = Walk(path);
    return ReadBytes(path).substr(static_cast<size_t>(r.dataOffset), static_cast<size_t>(r.dataSize));
}

// Gives each test a fresh sample base, whose list receives the projects made by the split, and a
// temporary folder for sources and outputs.
class SplitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        // Takes the first project until the list is empty, which relies on DeleteProjekt removing
        // it from the list. The base owns the list head, so it is freed after the projects.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)) {
            p->pi_Flags |= PI_FLAG_KEEP_ON_DISK;
            DeleteProjekt(p);
        }
        FreeSampleBase();
    }
    // Distinct sines on every channel, 0.3 s at 48 kHz.
    std::string MakeSource(int channels, const char* codec, bool rf64) {
        // For two channels the graph reads: a 220 Hz sine named s0, a 330 Hz sine named s1, then
        // both merged into one stream. With a different pitch on every channel, a swapped or
        // repeated channel changes the data.
        std::string graph;
        std::string inputs;
        for (int c = 0; c < channels; ++c) {
            graph += "sine=frequency=" + std::to_string(220 + 110 * c) + ":sample_rate=48000:duration=0.3[s" +
                     std::to_string(c) + "];";
            inputs += "[s" + std::to_string(c) + "]";
        }
        graph += inputs + "amerge=inputs=" + std::to_string(channels);
        // Channel count, codec and form all go into the name, so the sources of one test don't
        // overwrite each other, for example src_6pcm_s24le_rf64.wav.
        const std::string path =
            dir.file(std::string("src_") + std::to_string(channels) + codec + (rf64 ? "_rf64" : "") + ".wav");
        // A file this short would normally get a plain RIFF header; the extra option forces the
        // RF64 form.
        Shell("ffmpeg -nostdin -loglevel error -y -filter_complex '" + graph + "' -c:a " + codec +
              (rf64 ? " -rf64 always" : "") + " '" + path + "'");
        return path;
    }
    // The split returns 0 for good and for broken sources alike, so callers judge success by
    // sr_Count and by the projects returned here.
    std::vector<ProjektInfo*> Split(const std::string& source, const std::string& target,
                                    TSplitResult* result) {
        ProjektInfo* first = nullptr;
        EXPECT_EQ(SplitMultichannelWav(&first, result, nullptr, source.c_str(), target.c_str()), 0);
        std::vector<ProjektInfo*> made;
        // Follows the shared list from the first new project. The count limits the walk because
        // the list also holds projects from earlier cases of the same test.
        for (ProjektInfo* p = first; p && static_cast<int>(made.size()) < result->sr_Count;
             p = CountedListNext(p))
            made.push_back(p);
        return made;
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(SplitTest, EveryPairEqualsFfmpegsChannelMap) {
    struct Case {
        int channels;
        const char* codec;
        bool rf64;
    };
    // Six channels give three pairs; five give two pairs and a single channel. Both shapes run
    // with plain and with RF64 headers, in 16-bit, 24-bit and float samples between them.
    const Case cases[] = {{6, "pcm_s16le", false}, {6, "pcm_s24le", false}, {6, "pcm_f32le", false},
                          {5, "pcm_s16le", false}, {5, "pcm_f32le", true},  {6, "pcm_s24le", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + c.codec + (c.rf64 ? " rf64" : ""));
        const std::string src = MakeSource(c.channels, c.codec, c.rf64);
        const RiffInfo in = Walk(src);
        ASSERT_EQ(in.form, c.rf64 ? "RF64" : "RIFF");
        // One frame is a sample of every channel: with six 16-bit channels it takes 12 bytes, so
        // 0.3 s at 48 kHz is 14400 frames in 172800 bytes.
        const int64_t frames = in.dataSize / in.align;
        // The outputs have the same names in every case, so each case gets its own folder;
        // otherwise the question about overwriting would come up.
        const std::string outFolder =
            dir.file(std::string("out_") + c.codec + std::to_string(c.channels) + (c.rf64 ? "r" : ""));
        fs::create_directory(outFolder);
        TSplitResult result;
        std::vector<ProjektInfo*> made = Split(src, outFolder + "/Concert.wav", &result);
        // Rounds up, so a last channel without a partner gets its own output: 5 gives 3, and 6
        // gives 3.
        const int expected = (c.channels + 1) / 2;
        ASSERT_EQ(result.sr_Count, expected);
        ASSERT_EQ(static_cast<int>(made.size()), expected);
        // Counts frames of the source, not the sum over the outputs.
        EXPECT_EQ(result.sr_FramesWritten, frames);
        EXPECT_EQ(result.sr_CutShort, 0);
        for (int p = 0; p < expected; ++p) {
            char name[32];
            // Numbering starts at 1 with two digits: the first pair is Concert_01, as .HDP for the
            // project and .WAV for the data.
            std::snprintf(name, sizeof name, "Concert_%02d", p + 1);
            EXPECT_STREQ(made[static_cast<size_t>(p)]->pi_FileName, (std::string(name) + ".HDP").c_str());
            EXPECT_STREQ(made[static_cast<size_t>(p)]->pi_SourceFileName, src.c_str());
            const std::string out = outFolder + "/" + name + ".WAV";
            // With five channels and p = 2 the map is "4", a single channel; the pairs before it
            // are "0|1" and "2|3".
            const bool mono = c.channels % 2 && p == expected - 1;
            const std::string map =
                mono ? std::to_string(2 * p) : std::to_string(2 * p) + "|" + std::to_string(2 * p + 1);
            // Later cases reuse this name, and the -y option lets ffmpeg replace the file.
            const std::string ref = dir.file(std::string("ref_") + name + ".wav");
            Shell("ffmpeg -nostdin -loglevel error -y -i '" + src + "' -af 'channelmap=map=" + map +
                  "' -c:a " + c.codec + " '" + ref + "'");
            // The reference keeps the source's sample format and only picks channels, so the bytes
            // must match exactly, without any tolerance.
            EXPECT_EQ(DataOf(out), DataOf(ref)) << out;
            const RiffInfo w = Walk(out);
            // Format tag 3 stands for floating-point samples and 1 for integer PCM.
            EXPECT_EQ(w.tag, std::string(c.codec) == "pcm_f32le" ? 3 : 1);
            EXPECT_EQ(w.channels, mono ? 1 : 2);
            EXPECT_EQ(w.rate, 48000);
            EXPECT_EQ(w.bits, in.bits);
            // Bytes per output frame: a 24-bit pair gives 2 * 24 / 8 = 6.
            EXPECT_EQ(w.align, (mono ? 1 : 2) * in.bits / 8);
            const std::string probe = Shell("ffprobe -v error -select_streams a:0 -show_entries "
                                            "stream=channels,sample_rate,duration_ts -of csv=p=0 '" +
                                            out + "'");
            // ffprobe prints the fields in its own order, the rate before the channels, whatever
            // order was asked for. The duration is in units of one sample, so it equals the frame
            // count.
            EXPECT_EQ(probe, "48000," + std::to_string(mono ? 1 : 2) + "," + std::to_string(frames) + "\n")
                << probe;
        }
    }
}

TEST_F(SplitTest, TwoChannelsGiveOneUnsuffixedProjectBesideTheSource) {
    const std::string src = MakeSource(2, "pcm_s16le", false);
    // The target names the source itself: the data file must not overwrite it.
    const std::string target = dir.file("src_2pcm_s16le.WAV");
    // The outputs end in .WAV, so the source is renamed to the same spelling; otherwise the two
    // names would differ on a case-sensitive file system and never collide.
    fs::rename(src, target);
    const std::string before = ReadBytes(target);
    TSplitResult result;
    // The same path is source and target. The split must step aside to a name with "_import", and
    // a single output carries no "_01".
    std::vector<ProjektInfo*> made = Split(target, target, &result);
    ASSERT_EQ(result.sr_Count, 1);
    EXPECT_STREQ(made[0]->pi_FileName, "src_2pcm_s16le_import.HDP");
    EXPECT_EQ(ReadBytes(target), before);
    // Two channels already form one pair, so the data passes through unchanged.
    EXPECT_EQ(DataOf(dir.file("src_2pcm_s16le_import.WAV")), DataOf(target));
}

TEST_F(SplitTest, ThirtyTwoBitIntegersBecomeFloats) {
    std::string samples;
    // Two frames of three channels, interleaved: the first three values are frame 0, the last
    // three frame 1. They include both signs, the smallest integer and the smallest step below
    // zero.
    const int32_t values[] = {0, INT32_MIN, 0x40000000, -0x40000000, 12345678, -1};
    for (int32_t v : values)
        samples += Le32(static_cast<uint32_t>(v));
    const std::string src = dir.file("int32.wav");
    WriteBytes(src, Riff(Chunk("fmt ", FmtBody(1, 3, 8000, 32)) + Chunk("data", samples)));
    TSplitResult result;
    std::vector<ProjektInfo*> made = Split(src, dir.file("Int.wav"), &result);
    ASSERT_EQ(result.sr_Count, 2);
    const RiffInfo pair = Walk(dir.file("Int_01.WAV"));
    EXPECT_EQ(pair.tag, 3);
    const std::string data = DataOf(dir.file("Int_01.WAV"));
    // Two frames of two floats at 4 bytes each; checked before the copy, which reads 16 bytes.
    ASSERT_EQ(data.size(), 16u);
    float f[4];
    std::memcpy(f, data.data(), 16);
    EXPECT_FLOAT_EQ(f[0], 0.0f);                        // frame 0, channel 1
    EXPECT_FLOAT_EQ(f[1], -1.0f);                       // frame 0, channel 2
    // Integers are divided by 2^31: -0x40000000 becomes -0.5, and INT32_MIN becomes exactly -1.
    EXPECT_FLOAT_EQ(f[2], -0.5f);                       // frame 1, channel 1
    EXPECT_FLOAT_EQ(f[3], 12345678.0f / 2147483648.0f); // frame 1, channel 2
    // The third channel has no partner, so its file holds one float per frame: the third and the
    // sixth value of the table.
    const std::string mono = DataOf(dir.file("Int_02.WAV"));
    ASSERT_EQ(mono.size(), 8u);
    std::memcpy(f, mono.data(), 8);
    EXPECT_FLOAT_EQ(f[0], 0.5f);
    EXPECT_FLOAT_EQ(f[1], -1.0f / 2147483648.0f);
}

TEST_F(SplitTest, BrokenHeadersGiveNoProjectAndNoFile) {
    const std::string fmt16 = Chunk("fmt ", FmtBody(1, 4, 48000, 16));
    // Four 16-bit channels make a frame of 8 bytes, so these 64 bytes are 8 frames.
    const std::string data = Chunk("data", std::string(64, '\x11'));
    // More empty chunks than the chunk search will pass. The data chunk behind them is valid but
    // must not be reached.
    std::string endless;
    for (int i = 0; i < RIFF_MAX_CHUNKS + 5; ++i)
        endless += Chunk("junk", "");
    // Writes eight bytes, lowest first, the byte order of RIFF fields.
    auto Le64 = [](uint64_t v) {
        std::string b;
        for (int i = 0; i < 8; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    // RIFF size (what follows the form's first 8 bytes), data size, sample count, table length.
    auto ds64 = [&](uint32_t size, uint64_t dataSize) {
        // "WAVE" 4, ds64 8 + 28, fmt 8 + 16 and data 8 + 64 add up to 136 bytes.
        const uint64_t riff = 4 + 8 + 28 + 8 + 16 + 8 + 64;
        std::string body = Le64(riff) + Le64(dataSize) + Le64(dataSize / 8) + Le32(0);
        // The full body is 28 bytes. Asking for 20 cuts it in the middle of the sample count,
        // which gives the short chunk of the broken case.
        return Chunk("ds64", body.substr(0, size));
    };
    // The size FFFFFFFF sends the reader to ds64 for the real length, so the same chunk is broken
    // in a RIFF file and valid in an RF64 one.
    const std::string ffData = std::string("data") + Le32(0xFFFFFFFFu) + std::string(64, '\x22');
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry spoils one thing in an otherwise usable file. "data beyond the file" announces
    // 1000 bytes but holds 64; "fmt beyond the RIFF size" announces 4 bytes, which covers "WAVE"
    // alone, so the chunks after it lie outside the form.
    const Case cases[] = {
        {"no fmt", Riff(data)},
        {"fmt under 16", Riff(Chunk("fmt ", FmtBody(1, 4, 48000, 16).substr(0, 14)) + data)},
        {"12 bits", Riff(Chunk("fmt ", FmtBody(1, 4, 48000, 12)) + data)},
        {"no channels", Riff(Chunk("fmt ", FmtBody(1, 0, 48000, 16)) + data)},
        {"100 channels", Riff(Chunk("fmt ", FmtBody(1, 100, 48000, 16)) + data)},
        {"A-law", Riff(Chunk("fmt ", FmtBody(6, 4, 48000, 8)) + data)},
        {"float at 16 bits", Riff(Chunk("fmt ", FmtBody(3, 4, 48000, 16)) + data)},
        {"no data", Riff(fmt16)},
        {"data after the chain limit", Riff(fmt16 + endless + data)},
        {"data FFFFFFFF without ds64", Riff(fmt16 + ffData)},
        {"ds64 under 28 bytes",
         std::string("RF64") + Le32(0xFFFFFFFFu) + "WAVE" + ds64(20, 64) + fmt16 + ffData},
        {"data beyond the file", Riff(fmt16 + std::string("data") + Le32(1000) + std::string(64, '\x11'))},
        {"fmt beyond the RIFF size", std::string("RIFF") + Le32(4) + "WAVE" + fmt16 + data},
        {"not WAVE", Chunk("RIFF", "AVI " + fmt16 + data)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string src = dir.file("bad.wav");
        WriteBytes(src, c.bytes);
        const std::string outFolder = dir.file("bad_out");
        fs::create_directories(outFolder);
        TSplitResult result;
        // The count and the pointer start with wrong values on purpose, so the checks show that a
        // failed split resets both and doesn't just leave them alone.
        result.sr_Count = 77;
        ProjektInfo* first = reinterpret_cast<ProjektInfo*>(1);
        EXPECT_EQ(
            SplitMultichannelWav(&first, &result, nullptr, src.c_str(), (outFolder + "/Bad.wav").c_str()), 0);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(result.sr_Count, 0);
        // The folder must be empty after every case; a half-written output would also be seen by
        // the next one.
        EXPECT_TRUE(fs::is_empty(outFolder));
        EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    }
    // The valid RF64 form of the same data is taken.
    const std::string rf64 = std::string("RF64") + Le32(0xFFFFFFFFu) + "WAVE" + ds64(28, 64) + fmt16 + ffData;
    WriteBytes(dir.file("good.wav"), rf64);
    TSplitResult result;
    Split(dir.file("good.wav"), dir.file("Good.wav"), &result);
    EXPECT_EQ(result.sr_Count, 2);
    EXPECT_EQ(result.sr_FramesWritten, 8);
}

TEST_F(SplitTest, OddChunksAreFollowedByTheirPadByte) {
    HANDLE h = INVALID_HANDLE_VALUE;
    const std::string fmt = Chunk("fmt ", FmtBody(1, 2, 8000, 16));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // "LIST" holds 3 bytes, an odd size, after which RIFF asks for a pad byte. The search must
    // find "fmt " whether that byte is zero, missing or a letter that could begin an id.
    const Case cases[] = {
        {"padded", Riff(Chunk("LIST", "abc") + std::string(1, '\0') + fmt + Chunk("data", "1234"))},
        {"unpadded writer", Riff(Chunk("LIST", "abc") + fmt + Chunk("data", "1234"))},
        // The pad byte and the next id: "fmt " would be found one byte early without it.
        {"pad that looks like data",
         Riff(Chunk("LIST", "abc") + std::string(1, 'f') + fmt + Chunk("data", "1234"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("odd.wav");
        WriteBytes(path, c.bytes);
        h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        int64_t size = 0;
        EXPECT_EQ(FindRiffChunk(h, RiffId("fmt "), &size, 1), 1);
        // The size is that of the chunk's body, without the 8 header bytes.
        EXPECT_EQ(size, 16);
        EXPECT_EQ(FindRiffChunk(h, RiffId("data"), &size, 0), 1);
        EXPECT_EQ(size, 4);
        char four[4];
        DWORD read = 0;
        // A successful search leaves the file position at the start of the chunk's body, so the
        // samples can be read straight away.
        ASSERT_TRUE(ReadFile(h, four, 4, &read, nullptr));
        EXPECT_EQ(std::string(four, 4), "1234");
        // The size pointer may be null when only the presence of a chunk matters.
        EXPECT_EQ(FindRiffChunk(h, RiffId("smpl"), nullptr, 1), 0); // stops at the data
        // The next case writes to the same path, so the handle must be closed first.
        CloseHandle(h);
    }
}

TEST_F(SplitTest, AnExistingFirstOutputIsOverwrittenOnlyWhenTheUserAgrees) {
    // Four channels give two outputs. Only the first one exists beforehand, so the second shows
    // whether the split went on after the answer.
    const std::string src = MakeSource(4, "pcm_s16le", false);
    const std::string existing = dir.file("Take_01.WAV");
    WriteBytes(existing, "the user's own file");
    {
        // The block ends this recorder before the next one is made, so each run meets its own
        // answer.
        ShownMessages shown;
        shown.answer = 2; // "Annuler"
        TSplitResult result;
        Split(src, dir.file("Take.wav"), &result);
        // Refusing cancels the whole split, not just the one file: no project is made and
        // Take_02.WAV isn't written either.
        EXPECT_EQ(result.sr_Count, 0);
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0],
                  "Le fichier \n'" + existing + "' \nexiste déjà ! Souhaitez-vous l'écraser ?");
        EXPECT_EQ(ReadBytes(existing), "the user's own file");
        EXPECT_FALSE(fs::exists(dir.file("Take_02.WAV")));
    }
    ShownMessages shown;
    shown.answer = 1; // "Écraser"
    TSplitResult result;
    Split(src, dir.file("Take.wav"), &result);
    EXPECT_EQ(result.sr_Count, 2);
    // The old content was plain text, so a header with two channels proves that the file was
    // replaced.
    EXPECT_EQ(Walk(existing).channels, 2);
}

} // namespace
