// The AVI reader module's file interface on DV AVIs made by ffmpeg: the stored frames at their
// times equal ffmpeg's stream copy byte for byte, the stream's properties describe them, the
// stream interface reads the same file, and what is no DV is refused.
#include "Formate/import/AviReaderFile.h"
#include "Formate/import/ImportModules.h"

#include "TestSupport.h"

#include <amvideo.h>
#include <dshow/DvFilters.h>
#include <uuids.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs before the first test, so the variable is set by the time a module is created. The last
// argument of 1 replaces a value inherited from the shell.
struct ComponentFolder : ::testing::Environment {
    void SetUp() override { setenv("MOVANTO_COMPONENT_DIR", COMPONENT_DIR_OF_MODULES, 1); }
};
// The constant exists for the sake of its initializer, which registers the environment before main
// starts the tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const kComponentFolder =
    ::testing::AddGlobalTestEnvironment(new ComponentFolder);

// A file that cannot be opened gives an empty vector and no error; callers notice it by the size,
// as the frame count check in the first test does.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Holds up to three references: the one from the factory and one for each interface that answers.
// The pointers are set to null before the constructor body runs, so a missing module leaves them
// null and the tests can assert on them.
struct Reader {
    IWOXVideoImportPlugIn* module = CreateWoxAviModuleReader();
    IWOXAviReaderFile* file = nullptr;
    IWOXVideoStream* stream = nullptr;
    Reader() {
        if (module) {
            module->QueryInterface(IID_IWOXAviReaderFile, reinterpret_cast<void**>(&file));
            module->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        }
    }
    // Each successful QueryInterface added a reference of its own, so each non-null pointer is
    // released once. The casts give the three types a common one for the list.
    ~Reader() {
        for (IUnknown* u :
             {static_cast<IUnknown*>(file), static_cast<IUnknown*>(stream), static_cast<IUnknown*>(module)})
            if (u)
                u->Release();
    }
};

} // namespace

TEST(AviReaderFile, StoredFramesAtTheirTimesEqualFfmpegsStreamCopy) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    // The bytes column is the fixed size of one stored DV frame, 144000 for 576 rows and 120000
    // for 480. The frame count, the expected properties and the offsets into the reference stream
    // are all worked out from it.
    const struct {
        const char* name;
        const char* picture; // ffmpeg's size and rate of the standard
        const char* sampling;
        int rows;
        int32_t bytes;
        double rate;
    } standards[] = {{"pal", "s=720x576:r=25", "yuv420p", 576, 144000, 25.0},
                     {"ntsc", "s=720x480:r=30000/1001", "yuv411p", 480, 120000, 30000.0 / 1001.0}};
    for (const auto& s : standards) {
        SCOPED_TRACE(s.name);
        const std::string clip = dir.file(std::string(s.name) + ".avi"),
                          raw = dir.file(std::string(s.name) + ".dv");
        // A type-2 DV AVI: the DV stream beside its sound.
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=1:" + std::string(s.picture) +
                      " -f lavfi -i sine=d=1:r=48000 -ac 2 -pix_fmt " + s.sampling +
                      " -c:v dvvideo -c:a pcm_s16le '" + clip + "' && ffmpeg -nostdin -v error -y -i '" +
                      clip + "' -map 0:v -c:v copy -f rawvideo '" + raw + "'"),
                  0);
        const std::vector<uint8_t> stream = FileBytes(raw);
        // The stream copy is nothing but frames of equal size laid end to end, so a division gives
        // the count and frame n starts at n * bytes.
        const size_t frames = stream.size() / size_t(s.bytes);
        // Keeps the fixed index 17 used below inside the reference, and stops if the copy came out
        // empty.
        ASSERT_GE(frames, 20u);

        Reader r;
        ASSERT_NE(r.file, nullptr) << "the module answers the file interface";
        ASSERT_NE(r.stream, nullptr);
        ASSERT_EQ(r.file->OpenFile(clip.c_str(), nullptr, 0), S_OK);
        // Only the file interface was given a path, so this succeeds only if both interfaces work
        // on the same open file.
        EXPECT_EQ(r.stream->BeginFrameRead(2, 0, 0), S_OK) << "the stream interface reads the opened file";

        ALLOCATOR_PROPERTIES props{};
        ASSERT_EQ(
            r.file->GetStreamProperties(AVIREADER_STREAM_VIDEO, AVIREADER_PROPERTIES_ALLOCATOR, &props, 0),
            S_OK);
        EXPECT_EQ(props.cBuffers, 1);
        EXPECT_EQ(props.cbBuffer, s.bytes);
        AM_MEDIA_TYPE type{};
        ASSERT_EQ(
            r.file->GetStreamProperties(AVIREADER_STREAM_VIDEO, AVIREADER_PROPERTIES_MEDIA_TYPE, &type, 0),
            S_OK);
        EXPECT_EQ(type.majortype, MEDIATYPE_Video);
        EXPECT_EQ(type.subtype, MEDIASUBTYPE_dvsd);
        EXPECT_EQ(type.formattype, FORMAT_VideoInfo);
        EXPECT_EQ(type.lSampleSize, ULONG(s.bytes));
        // Has to hold before the cast below, which reads the format block as a VIDEOINFOHEADER.
        ASSERT_EQ(type.cbFormat, sizeof(VIDEOINFOHEADER));
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, 720);
        EXPECT_EQ(vih->bmiHeader.biHeight, s.rows);
        // Units of 100 ns with the fraction cut off. NTSC: 333666.67 - 0.5 rounds to 333666. PAL:
        // 400000 - 0.5 is a tie, which llround takes away from zero, back to 400000.
        EXPECT_EQ(vih->AvgTimePerFrame, int64_t(std::llround(1e7 / s.rate - 0.5)));

        // Each frame at its start cut to whole milliseconds, forward and back.
        for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(17), size_t(3), frames - 1}) {
            // The cut time can lie just before the frame's true start: NTSC frame 17 starts at
            // 567.23 ms and is asked for at 567. The reader must still give frame 17 and not 16.
            const int64_t ms = int64_t(double(n) * 1000.0 / s.rate);
            const uint8_t* data = nullptr;
            uint32_t size = 0;
            ASSERT_EQ(
                r.file->ReadStoredFrame(AVIREADER_STREAM_VIDEO, AVIREADER_READ_STORED, ms, &data, 0, &size),
                S_OK)
                << n;
            // Checked before the comparison, which reads this many bytes from data.
            ASSERT_EQ(size, uint32_t(s.bytes)) << n;
            EXPECT_EQ(std::memcmp(data, stream.data() + n * size_t(s.bytes), size_t(s.bytes)), 0) << n;
        }
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // The last index is frames - 1, so this time lies three frames beyond it and millisecond
        // rounding cannot bring it back into the stream.
        EXPECT_EQ(r.file->ReadStoredFrame(AVIREADER_STREAM_VIDEO, AVIREADER_READ_STORED,
                                          int64_t(double(frames + 2) * 1000.0 / s.rate), &data, 0, &size),
                  E_FAIL)
            << "past the last frame";
    }
}

TEST(AviReaderFile, RefusesWhatIsNoDvAndBadRequests) {
    if (!testsupport::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("raw.avi"), dv = dir.file("dv.avi");
    // Both clips run 0.2 s at 25 frames a second, so the DV file has five frames, starting at 0,
    // 40, 80, 120 and 160 ms. The other is an ordinary AVI whose video is uncompressed.
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=0.2:r=25:s=64x48 "
                                      "-c:v rawvideo -pix_fmt bgr24 '" +
                                      raw +
                                      "' && ffmpeg -nostdin -v error -y -f lavfi -i "
                                      "testsrc=d=0.2:r=25:s=720x576 -pix_fmt yuv420p -c:v dvvideo '" +
                                      dv + "'"),
              0);
    Reader r;
    ASSERT_NE(r.file, nullptr);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ALLOCATOR_PROPERTIES props{};
    // Stream 0 and kind 2 are the pair that succeeds in the table further down, so the refusal
    // here is due to there being no open file and not to the arguments.
    EXPECT_EQ(r.file->ReadStoredFrame(0, 2, 0, &data, 0, &size), E_FAIL) << "nothing open";
    EXPECT_EQ(r.file->GetStreamProperties(0, AVIREADER_PROPERTIES_ALLOCATOR, &props, 0), E_FAIL);
    EXPECT_EQ(r.file->OpenFile(nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(r.file->OpenFile(dir.file("missing.avi").c_str(), nullptr, 0), E_FAIL);
    ASSERT_EQ(r.file->OpenFile(dv.c_str(), nullptr, 0), S_OK);
    // An AVI without DV closes the file open before, for both interfaces.
    EXPECT_EQ(r.file->OpenFile(raw.c_str(), nullptr, 0), E_FAIL);
    // The same request would succeed on the DV file opened before, so this shows that the failed
    // open did not leave it in use.
    EXPECT_EQ(r.file->ReadStoredFrame(0, 2, 0, &data, 0, &size), E_FAIL);
    EXPECT_NE(r.stream->BeginFrameRead(2, 0, 0), S_OK);
    ASSERT_EQ(r.file->OpenFile(dv.c_str(), nullptr, 0), S_OK);
    // Each refused row has one wrong argument: the stream, the kind or a negative time. The last
    // row corrects them all and reads the second frame at 40 ms, which shows that the refusals did
    // not disturb the open file.
    const struct {
        uint32_t stream, kind;
        int64_t ms;
        HRESULT expected;
    } reads[] = {
        {1, 2, 0, E_INVALIDARG}, {0, 1, 0, E_INVALIDARG}, {0, 2, -1, E_INVALIDARG}, {0, 2, 40, S_OK}};
    for (const auto& c : reads)
        EXPECT_EQ(r.file->ReadStoredFrame(c.stream, c.kind, c.ms, &data, 0, &size), c.expected)
            << c.stream << c.kind;
    // A null output pointer has its own answer, E_POINTER, apart from the E_INVALIDARG for a value
    // out of range. The stream and kind are good here, so nothing else can cause the refusal.
    EXPECT_EQ(r.file->ReadStoredFrame(0, 2, 0, nullptr, 0, &size), E_POINTER);
    EXPECT_EQ(r.file->GetStreamProperties(1, AVIREADER_PROPERTIES_ALLOCATOR, &props, 0), E_INVALIDARG);
    EXPECT_EQ(r.file->GetStreamProperties(0, 72 + 1, &props, 0), E_INVALIDARG);
    EXPECT_EQ(r.file->GetStreamProperties(0, AVIREADER_PROPERTIES_ALLOCATOR, nullptr, 0), E_POINTER);

    // A file cut short: whatever it still opens with, a frame read is whole or refused.
    const std::vector<uint8_t> whole = FileBytes(dv);
    const std::string cut = dir.file("cut.avi");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before OpenFile reads it. Two fifths of the bytes cannot hold all five frames.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                               std::streamsize(whole.size() * 2 / 5));
    if (r.file->OpenFile(cut.c_str(), nullptr, 0) == S_OK)
        for (int64_t ms = 0; ms <= 200; ms += 40) {
            // The times run one step beyond the last frame of the uncut file, to 200 ms. A success
            // must come with the full 144000 bytes, so a partly stored frame may not be handed out
            // as a short one.
            const HRESULT hr = r.file->ReadStoredFrame(0, 2, ms, &data, 0, &size);
            EXPECT_TRUE(hr == E_FAIL || (hr == S_OK && size == 144000)) << ms << " " << hr << " " << size;
        }
}
