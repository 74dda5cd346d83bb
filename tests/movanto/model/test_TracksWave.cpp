// Hard-disk samples and their WAVE files, checked from outside by sox and Python's wave module.
#include "model/Tracks.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleFile.h"
#include "model/SampleMemory.h"
#include "model/SubSamples.h"

#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace modeltest;

// The standard output of a command that must succeed.
std::string Output(const std::string& command) {
    std::string out;
    // A fatal assertion cannot be used in a function that returns a value, so a failed command is
    // recorded and whatever it printed is still returned.
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << command;
    return out;
}

// A WAVE_FORMAT_EXTENSIBLE format of 16-bit mono whose subformat GUID stands for the plain tag.
std::string Extensible(uint16_t subformat) {
    // The extension length of 22 is made of 2 bytes of valid bits, 4 of channel mask and 16 of
    // GUID, the GUID being the 2-byte tag plus 14 fixed bytes. The explicit 14 is needed because
    // the literal contains zero bytes that would otherwise end the string early.
    return FmtBody(0xFFFE, 1, 8000, 16) + Le16(22) + Le16(16) + Le32(4) + Le16(subformat) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

using TracksWaveTest = TrackFileFixture;

// A stereo 16-bit WAVE track written through the sample file and finished on release.
TEST_F(TracksWaveTest, WrittenWaveFileIsReadBySoxAndPython) {
    const std::string path = dir.file("Song.WAV");
    const int32_t frames = 30000;
    SampleInfo* t = Make(Describe(frames, 16, SI_HARDDISK | SI_WAVE | SI_STEREO), path, 1, 44100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->si_Size, 2 * frames);
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's head.
    EXPECT_EQ(t->si_Extension->fsi_DataOffset, 44);
    std::vector<int16_t> values(2 * frames);
    // Odd positions, the right channel, are negative, so swapped or shifted channels are noticed.
    // The remainder keeps magnitudes at 29999 or less, within 16 bits.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>((i % 2 ? -1 : 1) * static_cast<int>(i % 30000));
    const int32_t bytes = static_cast<int32_t>(values.size() * 2);
    // Offset and length are in bytes of audio: 60000 values make 120000 bytes, and offset 0 is the
    // first audio byte behind the header.
    ASSERT_EQ(WriteSampleFile(t, values.data(), 0, bytes, 0), bytes);
    // The file has to be released before the outside programs look at it, as that is when the
    // header is completed.
    Release(t);

    EXPECT_EQ(std::stoi(Output("soxi -r '" + path + "'")), 44100);
    EXPECT_EQ(std::stoi(Output("soxi -c '" + path + "'")), 2);
    EXPECT_EQ(std::stoi(Output("soxi -b '" + path + "'")), 16);
    // soxi counts samples per channel, so this is the frame count and not si_Size.
    EXPECT_EQ(std::stoi(Output("soxi -s '" + path + "'")), frames);

    const std::string python = testsupport::SystemPython();
    ASSERT_FALSE(python.empty());
    const std::string script = "import wave,struct,sys\n"
                               "w=wave.open(sys.argv[1],'rb')\n"
                               "n=w.getnframes()\n"
                               "d=struct.unpack('<%dh'%(2*n),w.readframes(n))\n"
                               "ok=all(d[i]==(-1 if i%2 else 1)*(i%30000) for i in range(2*n))\n"
                               "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),n,int(ok))\n";
    const std::string scriptPath = dir.file("check.py");
    testsupport::WriteFileText(scriptPath, script);
    // The script prints channels, bytes per value, rate, frames and 1 if each value matches the
    // pattern written above.
    EXPECT_EQ(Output(python + " '" + scriptPath + "' '" + path + "'"), "2 2 44100 30000 1\n");
}

// 24-bit integer and 32-bit float files get the format word of their kind.
TEST_F(TracksWaveTest, WideFormatsAreWrittenWithTheirTags) {
    struct Case {
        int32_t bits;
        const char* encoding;
    } cases[] = {{24, "Signed Integer PCM"}, {32, "Floating Point PCM"}};
    for (const Case& c : cases) {
        const std::string path = dir.file("Wide" + std::to_string(c.bits) + ".WAV");
        SampleInfo* t = Make(Describe(1000, c.bits, SI_HARDDISK | SI_WAVE), path);
        ASSERT_NE(t, nullptr) << c.bits;
        // No audio is written here; the length that sox reports comes from creating the sample
        // with 1000 frames.
        Release(t);
        EXPECT_EQ(std::stoi(Output("soxi -b '" + path + "'")), c.bits);
        EXPECT_EQ(Output("soxi -e '" + path + "'"), std::string(c.encoding) + "\n");
        EXPECT_EQ(std::stoi(Output("soxi -s '" + path + "'")), 1000);
    }
}

// The file length follows si_Size at 2 bytes per sample, and the block list follows in steps of
// 32768 bytes: 40000 bytes need 2 blocks, 100000 need 4, and 200 need 1.
TEST_F(TracksWaveTest, FileGrowsAndShrinksWithTheSample) {
    const std::string path = dir.file("Grow.S0");
    SampleInfo* t = Make(Describe(20000, 16, SI_HARDDISK), path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(CoreFileGetSize(path.c_str()), 40000);
    EXPECT_EQ(t->si_Blocks.count, 2);
    ASSERT_EQ(SetSampleSize(nullptr, t, 50000), 1);
    EXPECT_EQ(CoreFileGetSize(path.c_str()), 100000);
    EXPECT_EQ(t->si_Blocks.count, 4);
    EXPECT_EQ(FindLastBlockEntry(t)->be_EndSample, 50000);
    ASSERT_EQ(SetSampleSize(nullptr, t, 100), 1);
    EXPECT_EQ(CoreFileGetSize(path.c_str()), 200);
    EXPECT_EQ(t->si_Blocks.count, 1);
}

// Playback holds the page of the last block: the growth is refused and nothing changes.
TEST_F(TracksWaveTest, GrowthRefusesAPageInUse) {
    const std::string path = dir.file("Busy.S0");
    SampleInfo* t = Make(Describe(1000, 16, SI_HARDDISK), path);
    ASSERT_NE(t, nullptr);
    BlockEntry* block = FindLastBlockEntry(t);
    auto* page = static_cast<PageEntry*>(CoreAlloc(sizeof(PageEntry), 5));
    ASSERT_NE(page, nullptr);
    // Fields not set below have to be zero, since the allocated memory is not assumed to be
    // cleared.
    std::memset(static_cast<void*>(page), 0, sizeof(PageEntry));
    page->pe_Sample = t;
    page->pe_Block = block;
    page->pe_FirstSample = block->be_FirstSample;
    page->pe_EndSample = block->be_EndSample;
    page->pe_BufferSize = SAMPLE_PAGE_SIZE;
    page->pe_Memory = CoreAlloc(SAMPLE_PAGE_SIZE, MEMTYPE_PAGES);
    page->pe_UseCount = 1;
    // Page and block point at each other, and the page also goes into the sample base's list, so
    // it can be found from either side.
    block->be_Page = page;
    ListAddTail(&SampleBase->sb_PageList.list, &page->pe_Node, &SampleBase->sb_PageList.count, 0);

    ShownMessages shown;
    EXPECT_EQ(SetSampleSize(nullptr, t, 2000), 0);
    EXPECT_TRUE(shown.Contains("Page used in SetSampleSizeAdd"));
    // The refusal comes before any change: sample size, block length and file length all keep
    // their values for 1000 samples.
    EXPECT_EQ(t->si_Size, 1000);
    EXPECT_EQ(block->be_ByteSize, 2000);
    EXPECT_EQ(CoreFileGetSize(path.c_str()), 2000);

    // With the use count back at 0 the same request succeeds, which shows that the count, and not
    // the mere presence of a page, blocks the growth.
    page->pe_UseCount = 0;
    ASSERT_EQ(SetSampleSize(nullptr, t, 2000), 1);
    EXPECT_EQ(block->be_ByteSize, 4000);
    EXPECT_EQ(page->pe_Sample, nullptr); // the page let the block go before it grew
}

// A user's WAVE file is read through its chunks and left exactly as it was.
TEST_F(TracksWaveTest, UserWaveFileIsOpenedReadOnly) {
    std::string pcm;
    for (int i = 0; i < 64; ++i)
        pcm += Le16(static_cast<uint16_t>(i * 100));
    // The LIST chunk between format and data moves the audio to byte 60 (12 + 24 + 16 + 8), so a
    // reader that assumes a fixed 44-byte header would fail here.
    const std::string bytes =
        Riff(Chunk("fmt ", FmtBody(1, 1, 22050, 16)) + Chunk("LIST", "INFOxxxx") + Chunk("data", pcm));
    const std::string path = dir.file("user.wav");
    WriteBytes(path, bytes);

    // The file opened is the one named in the description; the separate name argument has no
    // effect for such a sample.
    SampleInfo* t = Make(Describe(64, 16, SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE, path), "ignored");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->si_Extension->fsi_Format.wf_SamplesPerSec, 22050u);
    EXPECT_EQ(t->si_Extension->fsi_DataOffset, static_cast<int64_t>(bytes.size() - pcm.size()));
    EXPECT_EQ(t->si_Extension->fsi_OpenFlags & FSI_OPEN_READONLY, FSI_OPEN_READONLY);
    int16_t v[4] = {};
    // The offset counts from the first audio byte: 20 bytes are 10 samples, and sample 10 holds 10
    // * 100 = 1000.
    EXPECT_EQ(ReadSampleFile(t, v, 20, 8, 0), 8);
    EXPECT_EQ(v[0], 1000);
    // Writing to a read-only sample reports 0 bytes written.
    EXPECT_EQ(WriteSampleFile(t, v, 0, 8, 0), 0);
    EXPECT_EQ(SetSampleSize(nullptr, t, 32), 0); // its length is not ours to change
    Release(t);
    EXPECT_EQ(ReadBytes(path), bytes);
}

// Files that sox and ffmpeg write (the extensible format, a chunk of comments before the
// data, sizes an ffmpeg pipe leaves open, a file cut inside a frame) give the samples ffmpeg
// decodes from them.
TEST_F(TracksWaveTest, OutsideMadeWaveFilesGiveFfmpegsSamples) {
    struct Case {
        const char* name;
        const char* make; // %s: the file
        int32_t bits;
        const char* ffmpegFormat;
        bool cut;
    } cases[] = {
        {"sox16", "sox -n -r 22050 -c 2 -b 16 %s synth 0.3 sine 440 sine 660", 16, "s16le", false},
        {"sox24", "sox -n -r 48000 -c 2 -b 24 %s synth 0.3 sine 300 sine 500", 24, "s24le", false},
        {"soxfloat", "sox -n -r 44100 -c 1 -e floating-point -b 32 %s synth 0.3 sine 300", 32, "f32le",
         false},
        {"ffmpegcomment",
         "ffmpeg -v error -f lavfi -i sine=f=500:d=0.3:r=16000 -ac 2 -metadata comment=abc -c:a pcm_s16le %s",
         16, "s16le", false},
        {"ffmpegpipe",
         "ffmpeg -v error -f lavfi -i sine=f=500:d=0.3:r=16000 -ac 2 -c:a pcm_s16le -f wav - > %s", 16,
         "s16le", false},
        {"sox16cut", "sox -n -r 22050 -c 2 -b 16 %s synth 0.3 sine 440 sine 660", 16, "s16le", true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".wav");
        char command[512];
        // Each template contains exactly one %s, which takes the quoted path.
        std::snprintf(command, sizeof command, c.make, ("'" + path + "'").c_str());
        ASSERT_EQ(testsupport::RunCommand(command, nullptr), 0) << command;
        // The stereo 16-bit frame has 4 bytes, so dropping 1001 bytes removes 250 frames and one
        // byte more. The header still announces the full length, and the reader has to go by what
        // the file really holds.
        if (c.cut) {
            const std::string whole = ReadBytes(path);
            WriteBytes(path, whole.substr(0, whole.size() - 1001));
        }
        // The channel count is asked of ffprobe and not written in the table, so the flags and the
        // frame size below follow the file itself.
        const int channels =
            std::stoi(Output("ffprobe -v error -show_entries stream=channels -of csv=p=0 '" + path + "'"));
        const std::string raw = dir.file(std::string(c.name) + ".raw");
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + path + "' -f " + c.ffmpegFormat + " '" +
                                              raw + "'",
                                          nullptr),
                  0)
            << c.name;
        const std::string expected = ReadBytes(raw);
        // The raw output is packed: 24-bit stereo takes 2 * 3 = 6 bytes per frame, not the 4 bytes
        // per value used in memory.
        const int32_t frameBytes = channels * (c.bits / 8);
        const int32_t frames = static_cast<int32_t>(expected.size()) / frameBytes;
        // Guards against an empty or tiny decode, with which the comparison below would prove
        // little.
        ASSERT_GT(frames, 1000) << c.name;
        const uint32_t flags = SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE | (channels == 2 ? SI_STEREO : 0u);
        ShownMessages shown;
        SampleInfo* t = Make(Describe(frames, c.bits, flags, path), "x");
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->si_Size, static_cast<int64_t>(frames) * channels) << c.name;
        std::string got(expected.size(), '\0');
        // ReadSampleFile delivers the bytes as stored in the file, without widening 24-bit values,
        // so they can be compared directly with the raw decode.
        EXPECT_EQ(ReadSampleFile(t, got.data(), 0, static_cast<int32_t>(got.size()), 0),
                  static_cast<int32_t>(got.size()))
            << c.name;
        EXPECT_TRUE(got == expected) << c.name;
        Release(t);
    }
}

// Each case has its own defect and the message expected for it. The refusal must return no sample,
// show that message and leave the file byte for byte as it was.
TEST_F(TracksWaveTest, DefectiveWaveFilesAreRefused) {
    // Two 16-bit samples, matching the length described below, so that the length is not the
    // reason for a refusal.
    const std::string pcm = Le16(1) + Le16(2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"noriff", Chunk("JUNK", "WAVE" + pcm), "Fichier Wave défectueux !"},
        {"nofmt", Riff(Chunk("data", pcm)), "Fichier Wave défectueux !"},
        {"shortfmt", Riff(Chunk("fmt ", Le16(1) + Le16(1) + Le32(8000)) + Chunk("data", pcm)),
         "Erreur de lecture du chunck du format !"},
        {"adpcm", Riff(Chunk("fmt ", FmtBody(2, 1, 8000, 16)) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
        {"bits0", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 0)) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
        {"bits40", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 40)) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
        {"nodata", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16))), "Aucun chunk dans le fichier Wave."},
        {"emptydata", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16)) + Chunk("data", "")),
         "Ce fichier ne contient pas de données d'échantillon !"},
        {"runaway", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16))) + "data" + Le32(0x7FFFFFF0), "Aucun chunk"},
        // a data chunk whose audio the file does not hold at all
        {"nothingheld", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 16)) + "data" + Le32(4000)),
         "Ce fichier ne contient pas de données d'échantillon !"},
        {"extensibleadpcm", Riff(Chunk("fmt ", Extensible(2)) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
        {"extensibleshort", Riff(Chunk("fmt ", Extensible(1).substr(0, 18)) + Chunk("data", pcm)),
         "Erreur de lecture du chunck du format !"},
        {"float16", Riff(Chunk("fmt ", FmtBody(3, 1, 8000, 16)) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
        // 24-bit values in 4-byte frames: not the packed layout the sample file reads
        {"align", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 24).replace(12, 2, Le16(4))) + Chunk("data", pcm)),
         "Ceci n'est pas un fichier PCM !"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".wav");
        WriteBytes(path, c.bytes);
        // A new collector for each case keeps a message of an earlier file from satisfying this
        // one.
        ShownMessages shown;
        EXPECT_EQ(Make(Describe(2, 16, SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE, path), "x"), nullptr) << c.name;
        EXPECT_TRUE(shown.Contains(c.message)) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    }
    ShownMessages shown;
    EXPECT_EQ(Make(Describe(2, 16, SI_HARDDISK | SI_SUBSAMPLES | SI_WAVE, dir.file("missing.wav")), "x", 0),
              nullptr);
}

// A hard-disk sample's first sub-sample is a file beside it, the second lives in memory; both
// hold the peak magnitude of each span (never negative).
TEST_F(TracksWaveTest, SubSamplesOfAHardDiskSample) {
    const std::string path = dir.file("Peaks.S0");
    // 32768 frames give 32768 / 128 = 256 entries on the first level and 256 / 128 = 2 on the
    // second.
    const int32_t frames = 128 * 256;
    SampleDescription d = Describe(frames, 16, SI_HARDDISK);
    SampleInfo* t = Make(d, path);
    ASSERT_NE(t, nullptr);
    // A background of 1 gives spans without a planted peak a known result, which entry 6 checks.
    std::vector<int16_t> values(frames, 1);
    // Sample 657 lies in span 5 and sample 25603 in span 200. The negative peak must come back as
    // 3000.
    values[128 * 5 + 17] = -3000;
    values[128 * 200 + 3] = 2500;
    ASSERT_EQ(WriteSampleFile(t, values.data(), 0, frames * 2, 0), frames * 2);
    const std::string subPath = dir.file("Peaks.H0");
    // The audio has to be in the file before this call, because the full build computes the peaks
    // from it.
    ASSERT_EQ(CreateSubSamples(nullptr, t, &d, subPath.c_str(), SUBSAMPLE_FULL_BUILD, 1), 1);
    SampleInfo* first = t->si_SubSample;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->si_Size, 256);
    // Each entry is a 16-bit value without any header, so 256 entries make 512 bytes.
    EXPECT_EQ(CoreFileGetSize(subPath.c_str()), 512);
    EXPECT_EQ(IsSubSampleFileValid(t, subPath.c_str(), 0), 1);
    int16_t v[256] = {};
    ASSERT_EQ(ReadSampleFile(first, v, 0, 512, 0), 512);
    EXPECT_EQ(v[5], 3000);
    EXPECT_EQ(v[200], 2500);
    EXPECT_EQ(v[6], 1);
    ASSERT_NE(first->si_SubSample, nullptr);
    BlockEntry* b = FindBlockEntry(first->si_SubSample, 1);
    ASSERT_NE(b, nullptr);
    // The second level takes the maximum over 128 first-level entries: spans 0 to 127 contain the
    // 3000, spans 128 to 255 the 2500.
    EXPECT_EQ(static_cast<int16_t*>(b->be_Memory)[1], 2500);
    EXPECT_EQ(static_cast<int16_t*>(b->be_Memory)[0], 3000);

    // A file of the wrong length is no valid sub-sample file (unless any length is accepted).
    testsupport::WriteFileText(dir.file("short.H0"), "abc");
    EXPECT_EQ(IsSubSampleFileValid(t, dir.file("short.H0").c_str(), 0), 0);
    EXPECT_EQ(IsSubSampleFileValid(t, dir.file("short.H0").c_str(), 1), 1);
    // Accepting any length still requires the file to exist.
    EXPECT_EQ(IsSubSampleFileValid(t, dir.file("none.H0").c_str(), 1), 0);
}

// The data chunk can be closed at a given end byte; the file's own length stays.
TEST_F(TracksWaveTest, FinishingAtAGivenEnd) {
    const std::string path = dir.file("Cut.WAV");
    ProjektInfo p{};
    // This rate ends up in the format chunk, which is compared below with a mono 16-bit format of
    // 8000.
    p.pi_Periods = 8000;
    SampleDescription d = Describe(1000, 16, SI_HARDDISK | SI_WAVE);
    SampleInfo* t = CreateSample(&p, &d, path.c_str(), 1);
    ASSERT_NE(t, nullptr);
    // The sample comes straight from CreateSample, so it has to be entered by hand in the list of
    // samples the fixture cleans up.
    made.push_back(t);
    // The end is a position in the file, header included: 44 + 600 closes the chunk after 600
    // audio bytes.
    ASSERT_EQ(FinishWaveFile(&p, t, 44 + 600), 1);
    std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(36, 8), "data" + Le32(600));
    // The RIFF size leaves out its own first 8 bytes, so it is the remaining 36 header bytes plus
    // the audio, here 636.
    EXPECT_EQ(bytes.substr(4, 4), Le32(36 + 600));
    EXPECT_EQ(bytes.substr(20, 16), FmtBody(1, 1, 8000, 16));
    // An end of -1 stands for the whole sample: 1000 samples of 2 bytes restore the data size to
    // 2000, undoing the earlier shorter end.
    ASSERT_EQ(FinishWaveFile(&p, t, -1), 1);
    bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(36, 8), "data" + Le32(2000));
    // Without a sample there is nothing to finish, and that counts as success.
    EXPECT_EQ(FinishWaveFile(nullptr, nullptr, -1), 1);
}

} // namespace
