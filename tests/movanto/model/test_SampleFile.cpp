// Reads and writes of a hard-disk sample's data.
#include "model/SampleFile.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "model/Tracks.h"

#include "ModelTestSupport.h"
#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace modeltest;

using SampleFileTest = TrackFileFixture;

// The file holds 100 values of 2 bytes. A read across its end returns the bytes really read and
// fills the rest of the request with zeros.
TEST_F(SampleFileTest, ReadingStopsAtTheEndOfTheData) {
    const std::string path = dir.file("Ramp.S0");
    SampleInfo* t = Make(Describe(100, 16, SI_HARDDISK), path);
    ASSERT_NE(t, nullptr);
    std::vector<int16_t> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    ASSERT_EQ(WriteSampleFile(t, ramp.data(), 0, 200, 0), 200);
    EXPECT_EQ(CoreFileGetSize(path.c_str()), 200);

    // The non-zero pattern makes it visible that the tail was cleared by the read.
    std::vector<int16_t> buffer(20, 0x5555);
    // From byte 180 there are 20 bytes left, which are the values at index 90 to 99, so 91 to 100.
    EXPECT_EQ(ReadSampleFile(t, buffer.data(), 180, 40, 0), 20);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buffer[static_cast<size_t>(i)], 91 + i);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(buffer[static_cast<size_t>(i)], 0);

    std::fill(buffer.begin(), buffer.end(), 0x5555);
    // Nothing is read here, yet the whole request is still zeroed.
    EXPECT_EQ(ReadSampleFile(t, buffer.data(), 400, 40, 0), 0);
    for (int16_t v : buffer)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(ReadSampleFile(t, buffer.data(), -2, 4, 0), 0);
    EXPECT_EQ(ReadSampleFile(nullptr, buffer.data(), 0, 4, 0), 0);
}

TEST_F(SampleFileTest, CompressedSamplesAreNeverWritten) {
    const std::string path = dir.file("Song.ogg");
    testsupport::WriteFileText(path, "OggS original");
    SampleDescription d = Describe(100, 16, SI_HARDDISK | SI_NOFILE);
    d.sd_NoFileValues[0] = 7;
    d.sd_NoFileValues[1] = 8;
    SampleInfo* t = Make(d, path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->si_FileFlags & SI_FILEFLAGS_NOFILE, SI_FILEFLAGS_NOFILE);
    EXPECT_EQ(t->si_Extension->fsi_NoFileValues[1], 8);
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Cleared first, so the error code checked below must come from the write.
    SetLastError(0);
    EXPECT_EQ(WriteSampleFile(t, data, 0, 8, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(testsupport::ReadFileText(path), "OggS original");

    // Reading goes through the registered reader: frame index from the byte position.
    static int64_t lastFrame = -1;
    // Static because lambdas without captures, which is what plain function pointers need, can
    // still reach them.
    static int opened = 0, closed = 0;
    // The comma counts the opening and then returns the address of lastFrame, which serves as a
    // non-null handle.
    CompressedSampleReaderOps ops{[](SampleInfo*) -> void* { return ++opened, &lastFrame; },
                                  [](void*, int64_t frame, void* buffer, int32_t count) {
                                      lastFrame = frame;
                                      std::memset(buffer, 0x11, static_cast<size_t>(count));
                                      return true;
                                  },
                                  [](void*) { ++closed; }};
    char buffer[16] = {};
    EXPECT_EQ(ReadSampleFile(t, buffer, 40, 16, 0), 0); // no reader registered yet
    SetCompressedSampleReader(&ops);
    EXPECT_EQ(ReadSampleFile(t, buffer, 40, 16, 0), 16);
    // Byte 40 divided by 2 bytes a frame gives frame 20.
    EXPECT_EQ(lastFrame, 20);
    EXPECT_EQ(buffer[15], 0x11);
    EXPECT_EQ(ReadSampleFile(t, buffer, 60, 16, 0), 16);
    // The second read uses the reader already opened, and releasing the sample closes it once.
    EXPECT_EQ(opened, 1);
    Release(t);
    EXPECT_EQ(closed, 1);
    // ops is a local, so its registration must not outlast the test.
    SetCompressedSampleReader(nullptr);
}

} // namespace
