// The audio file kinds, the reader an audio file gets by its extension and the loading mode,
// reads of sox-made files through it (and of truncated ones), and the "mp3t" payload.
#include "DspNew/AudioFileKinds.h"

#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/audr_mp3.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SbGlobals.h"
#include "model/WaveChunkHooks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace audiokinds;

TEST(AudioFileKinds, NamesAndExtensions) {
    struct Case {
        int32_t kind;
        const char *name, *extension;
    } cases[] = {{0, "Wave Audio", ".WAV"},    {1, "MP3", ".MP3"},       {2, "MPEG Audio", ".MPG"},
                 {3, "Windows Media", ".WMA"}, {4, "Real Audio", ".RA"}, {6, "Ogg Vorbis", ".OGG"},
                 {8, "AIFF Audio", ".AIF"},    {5, "Wave", ".WAV"},      {7, "Wave", ".WAV"},
                 {-1, "Wave", ".WAV"}};
    for (const Case& k : cases) {
        EXPECT_STREQ(GetAudioKindName(k.kind), k.name) << k.kind;
        EXPECT_STREQ(GetAudioKindExtension(k.kind), k.extension) << k.kind;
    }
}

TEST(AudioFileKinds, ReaderByExtensionAndLoadingMode) {
    struct Case {
        const char* path;
        uint32_t mode;
        bool made;
        int32_t kind;
        const char* after; // the path after the choice
    } cases[] = {
        {"/x/a.wav", 0x2, true, 0, "/x/a.wav"},      {"/x/a.wav", 0x0, false, 0, "/x/a.wav"},
        {"/x/a.WAV", 0x8, false, 0, "/x/a.WAV"},     {"/x/a.mp3", 0x8, true, 1, "/x/a.mp3"},
        {"/x/a.mp3", 0x2, true, 1, "/x/a.mp3"},      {"/x/a.mp3", 0x4, false, 0, "/x/a.mp3"},
        {"/x/a.ogg", 0x4, true, 6, "/x/a.ogg"},      {"/x/a.OGG", 0x0, false, 0, "/x/a.OGG"},
        {"/x/a.wav", 0x1, true, 6, "/x/a.OGG"},      {"/x/a.flac", 0xE, false, 0, "/x/a.flac"},
        {"/x.d/noext", 0xE, false, 0, "/x.d/noext"}, {"/x.d/noext", 0x1, true, 6, "/x.d/noext.OGG"},
    };
    for (const Case& k : cases) {
        char path[MAX_PATH] = {};
        std::strcpy(path, k.path);
        int32_t kind = 99;
        IWOXBasicAudioReader* r = CreateAudioReaderForFile(path, &kind, k.mode);
        EXPECT_EQ(r != nullptr, k.made) << k.path << " " << k.mode;
        EXPECT_EQ(kind, k.kind) << k.path << " " << k.mode;
        EXPECT_STREQ(path, k.after) << k.path;
        if (r)
            r->Release();
    }
    int32_t kind = 5;
    EXPECT_EQ(CreateAudioReaderForFile(nullptr, &kind, 0xF), nullptr);
    EXPECT_EQ(kind, 0);
}

std::string TempFile(const char* name) {
    return std::string("/tmp/movanto-kinds-") + std::to_string(getpid()) + "-" + name;
}

TEST(AudioFileKinds, SoxFilesReadAndTruncatedOnesDoNot) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const std::string wav = TempFile("tone.wav"), ogg = TempFile("tone.ogg");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 0.5 sine 440 vol 0.5").c_str()), 0);
    EXPECT_TRUE(IsAudioFileReadable(wav.c_str(), kLoadAcm));
    EXPECT_FALSE(IsAudioFileReadable(wav.c_str(), 0)); // no reader for this mode
    const bool haveOgg = std::system(("sox " + wav + " " + ogg + " 2>/dev/null").c_str()) == 0;
    if (haveOgg)
        EXPECT_TRUE(IsAudioFileReadable(ogg.c_str(), 0x4));
    // Cut to a few header bytes: no reader reports channels.
    for (const std::string& f : {wav, ogg}) {
        std::ifstream in(f, std::ios::binary);
        std::string head(20, '\0');
        in.read(&head[0], 20);
        const std::string cut = f + ".cut" + f.substr(f.size() - 4);
        std::ofstream(cut, std::ios::binary).write(head.data(), static_cast<std::streamsize>(in.gcount()));
        EXPECT_FALSE(IsAudioFileReadable(cut.c_str(), kLoadAcm | 0x4)) << cut;
        std::remove(cut.c_str());
    }
    EXPECT_FALSE(IsAudioFileReadable("/nonexistent/x.wav", kLoadAcm));
    EXPECT_FALSE(ReadReaderFrames(nullptr, nullptr, 0, 1, 4));
    ReleaseAudioReader(nullptr);
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
}

TEST(AudioFileKinds, Mp3FrameTablePayload) {
    Mp3FrameTable t;
    t.parameter = 7;
    t.fileSize = 5000;
    t.writeTime = 0x01D2000012345678ull;
    t.table = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> v = BuildMp3FrameTableChunk(t);
    ASSERT_EQ(v.size(), 40u);
    EXPECT_EQ(v[4], 8);    // N
    EXPECT_EQ(v[8], 0x88); // 5000 = 0x1388
    EXPECT_EQ(v[9], 0x13);
    Mp3FrameTable got;
    ASSERT_TRUE(ParseMp3FrameTableChunk(v.data(), 40, 5000, t.writeTime, &got));
    EXPECT_EQ(got.parameter, 7);
    EXPECT_EQ(got.table, t.table);
    struct Case {
        uint32_t size, fileSize;
        uint64_t time;
        bool usable;
    } cases[] = {
        {40, 5000, 0x01D2000012345678ull, true},
        {40, 0, 0, true}, // unknown file facts
        {39, 5000, 0, false},
        {31, 5000, 0, false},                     // shorter than 32 + N
        {40, 5001, 0, false},                     // the MP3 grew
        {40, 5000, 0x01D3000000000000ull, false}, // written again
        {40, 5000, 0x01D2000099999999ull, true},  // the same high part
        {40, 4, 0, false},                        // N beyond the file
    };
    for (const Case& k : cases)
        EXPECT_EQ(ParseMp3FrameTableChunk(v.data(), k.size, k.fileSize, k.time, &got), k.usable)
            << k.size << " " << k.fileSize;
    std::vector<uint8_t> zero = v;
    zero[4] = 0;
    EXPECT_FALSE(ParseMp3FrameTableChunk(zero.data(), 40, 5000, 0, &got));
    std::vector<uint8_t> huge = v;
    huge[7] = 0xFF;
    EXPECT_FALSE(ParseMp3FrameTableChunk(huge.data(), 40, 0, 0, &got));
    EXPECT_FALSE(ParseMp3FrameTableChunk(nullptr, 40, 0, 0, &got));
}

uint32_t Le32At(const std::vector<uint8_t>& v, size_t at) {
    return static_cast<uint32_t>(v[at]) | static_cast<uint32_t>(v[at + 1]) << 8 |
           static_cast<uint32_t>(v[at + 2]) << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// A hard-disk project over an MP3 file: the first read scans the file once and its frame table
// becomes the project's "mp3t" payload (a 32-byte header with the size stat gives); the payload
// taken back at a load spares the next reader its scan; payloads that do not fit are ignored;
// once the MP3 grows its table is dropped and the next read scans again.
TEST(AudioFileKinds, AHardDiskMp3KeepsItsFrameTable) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string mp3 = TempFile("table.mp3");
    ASSERT_EQ(
        std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 -ac 1 "
                     "-ar 44100 -c:a libmp3lame " +
                     mp3)
                        .c_str()),
        0);
    ASSERT_EQ(InitSampleBase(), 1);
    const TWaveChunkHooks saved = *GetWaveChunkHooks();
    RegisterAudioReaderSelection();
    FileSampleInfo file{};
    std::strncpy(file.fsi_Name, mp3.c_str(), sizeof file.fsi_Name - 1);
    SampleInfo sample{};
    sample.si_Extension = &file;
    sample.si_Flags = SI_NOFILE;
    sample.si_Size = 44100;
    sample.si_BytesPerSample = sample.si_FileBytesPerSample = 2;
    sample.si_Channels = 1;
    auto project = std::make_unique<ProjektInfo>();
    CountedListInit(&project->pi_SampleInfoList);
    ListAddTail(&project->pi_SampleInfoList.list, &sample.si_Node, &project->pi_SampleInfoList.count, 0);
    std::vector<int16_t> buffer(2048);
    auto read = [&] {
        const int32_t got = ReadSampleFile(&sample, buffer.data(), 8820, 4096, 0);
        ReleaseCompressedSampleReader(&sample);
        return got;
    };

    const int32_t scans = CMP3Reader::FrameTableScans();
    ASSERT_GT(read(), 0);
    EXPECT_EQ(CMP3Reader::FrameTableScans(), scans + 1);
    std::vector<uint8_t> payload;
    ASSERT_EQ(BuildMp3FrameTablePayload(project.get(), &payload), 1);
    struct stat st {};
    ASSERT_EQ(stat(mp3.c_str(), &st), 0);
    const uint32_t n = Le32At(payload, 4);
    EXPECT_GT(n, 8u);
    EXPECT_EQ(payload.size(), 32u + n);
    EXPECT_EQ(Le32At(payload, 8), static_cast<uint32_t>(st.st_size));

    // Taken back at a load: the next reader opens the file without a scan.
    EXPECT_EQ(TakeMp3FrameTablePayload(project.get(), payload.data(), static_cast<uint32_t>(payload.size())),
              1);
    ASSERT_GT(read(), 0);
    EXPECT_EQ(CMP3Reader::FrameTableScans(), scans + 1);

    // Payloads that do not fit the file are ignored.
    std::vector<uint8_t> beyond = payload, otherSize = payload;
    beyond[4] = beyond[5] = 0xFF; // N beyond the chunk
    otherSize[8] ^= 1;
    const std::vector<std::vector<uint8_t>> ignored = {
        std::vector<uint8_t>(payload.begin(), payload.begin() + 31), beyond, otherSize};
    for (const std::vector<uint8_t>& bad : ignored)
        EXPECT_EQ(TakeMp3FrameTablePayload(project.get(), bad.data(), static_cast<uint32_t>(bad.size())), 0);

    // The MP3 grows: its table is no longer given, the stored one is refused, the file is scanned.
    std::ofstream(mp3, std::ios::binary | std::ios::app).write("\0\0\0\0", 4);
    EXPECT_EQ(BuildMp3FrameTablePayload(project.get(), &payload), 0);
    EXPECT_EQ(TakeMp3FrameTablePayload(project.get(), payload.data(), static_cast<uint32_t>(payload.size())),
              0);
    ASSERT_GT(read(), 0);
    EXPECT_EQ(CMP3Reader::FrameTableScans(), scans + 2);

    ListRemHead(&project->pi_SampleInfoList.list, &project->pi_SampleInfoList.count, 0);
    SetWaveChunkHooks(&saved);
    SetCompressedSampleReader(nullptr);
    FreeSampleBase();
    std::remove(mp3.c_str());
}

} // namespace
