// The VAUX packs of DV frames by number, and the recording time of an ffmpeg-made DV stream beside
// exiftool's reading of it.
#include "Formate/import/DvFramePacks.h"
#include "Formate/import/DvRecordingDate.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

TEST(DvFramePacks, PacksByNumber) {
    // The frame stays zeroed, so a pack is found by its position alone, whatever its bytes hold.
    std::vector<uint8_t> frame(144000, 0);
    const uint8_t* pack = nullptr;
    struct Case {
        uint32_t n;
        long offset;
    } cases[] = {{0, 243}, {14, 313}, {15, 323}, {41, 243 + 160 + 55}, {44, 243 + 160 + 70}};
    // Packs are 5 bytes long, 15 to an 80-byte block, and the first lies at 243 (three blocks of
    // 80, then a 3-byte block ID). Pack 41 is 2 * 15 + 11, so it lies two blocks and 11 * 5 = 55
    // bytes further on, at 458. From pack 14 to 15 the step is 10 bytes, not 5, because it crosses
    // a block boundary.
    for (const Case& c : cases) {
        ASSERT_TRUE(FindDvVauxPack(frame.data(), c.n, &pack)) << c.n;
        EXPECT_EQ(pack - frame.data(), c.offset) << c.n;
    }
    // Three blocks of 15 packs make 44 the last valid number.
    EXPECT_FALSE(FindDvVauxPack(frame.data(), 45, &pack));
    EXPECT_FALSE(FindDvVauxPack(frame.data(), 3, nullptr));
}

TEST(DvFramePacks, RecordingTimeAgreesWithExiftool) {
    if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("exiftool"))
        GTEST_SKIP() << "ffmpeg or exiftool missing";
    testsupport::ScopedTempDir dir;
    const std::string dv = dir.file("rec.dv");
    ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=d=0.2:r=25:s=720x576 "
                                      "-f lavfi -i sine=d=0.2:r=48000 -ac 2 -pix_fmt yuv420p -c:v dvvideo "
                                      "-metadata creation_time=2007-03-14T10:20:30 -f dv '" +
                                      dv + "'"),
              0);
    std::ifstream in(dv, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Everything below reads only the first frame, so one whole 625-line frame is enough.
    ASSERT_GE(bytes.size(), size_t(DV_FRAME_SIZE_625));
    const uint8_t *date = nullptr, *time = nullptr;
    ASSERT_TRUE(FindDvVauxPack(bytes.data(), 41, &date));
    ASSERT_TRUE(FindDvVauxPack(bytes.data(), 42, &time));
    EXPECT_EQ(date[0], 0x62);
    EXPECT_EQ(time[0], 0x63);
    DvRecordingTime t{};
    ASSERT_TRUE(DecodeDvRecordingTime(bytes.data(), DV_FRAME_SIZE_625, &t));
    char ours[32];
    // The fields count as in struct tm: year 107 prints as 2007 and month 2 as 03.
    std::snprintf(ours, sizeof ours, "%04d:%02d:%02d %02d:%02d:%02d", t.year + 1900, t.month + 1, t.day,
                  t.hours, t.minutes, t.seconds);
    std::string theirs;
    testsupport::RunCommand("exiftool -s3 -DateTimeOriginal '" + dv + "'", &theirs);
    // 19 characters are exactly "2007:03:14 10:20:30"; the cut drops the line end and whatever
    // else follows.
    EXPECT_EQ(theirs.substr(0, 19), ours) << theirs;
    // Agreement alone could hide a shared error, so the time is also held against the one given to
    // ffmpeg.
    EXPECT_STREQ(ours, "2007:03:14 10:20:30");

    // Damaged frames are refused or read, never a crash.
    std::mt19937 random(7);
    std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + DV_FRAME_SIZE_625);
    // Damage adds up over the rounds, since the frame is not restored between them.
    for (int round = 0; round < 200; ++round) {
        for (int k = 0; k < 64; ++k)
            damaged[random() % damaged.size()] = uint8_t(random());
        DvRecordingTime any{};
        // The result is ignored because damaged bytes may still decode to some time.
        DecodeDvRecordingTime(damaged.data(), damaged.size(), &any);
        const uint8_t* pack = nullptr;
        EXPECT_TRUE(FindDvVauxPack(damaged.data(), uint32_t(random() % 45), &pack));
    }
}
