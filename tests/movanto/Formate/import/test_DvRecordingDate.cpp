// The recording date of DV frames: the packs decoded as the calendar record, frames without
// them or cut short refused, and the reader object over a file of frames.
#include "Formate/import/DvRecordingDate.h"

#include "DifFrames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using difframes::Frame;
using difframes::Recording;

TEST(DvRecordingDate, DecodesTheDateAndTimePacks) {
    // The pack stores only two digits of the year, so the century has to be inferred. The cases
    // pin the border: 24 is read as 2024 and gives 124, 25 is read as 1925 and gives 25.
    struct Case {
        int year;
        int wantYearsSince1900;
    } cases[] = {{2007, 107}, {1998, 98}, {2024, 124}, {1925, 25}, {2000, 100}};
    for (const Case& c : cases) {
        const auto f = Frame({c.year, 12, 31, 23, 59, 58});
        DvRecordingTime t{};
        ASSERT_TRUE(DecodeDvRecordingTime(f.data(), f.size(), &t)) << c.year;
        EXPECT_EQ(t.year, c.wantYearsSince1900) << c.year;
        // Months count from 0, as in the C library's struct tm, so December is 11.
        EXPECT_EQ(t.month, 11);
        EXPECT_EQ(t.day, 31);
        EXPECT_EQ(t.hours, 23);
        EXPECT_EQ(t.minutes, 59);
        EXPECT_EQ(t.seconds, 58);
        // Daylight saving is reported as unknown. The day of the week and of the year are left at
        // 0 and not worked out; 31 December would otherwise not be day 0.
        EXPECT_EQ(t.daylight, -1);
        EXPECT_EQ(t.weekDay, 0);
        EXPECT_EQ(t.yearDay, 0);
    }
    // NTSC frames are read the same way.
    const auto ntsc = Frame({2010, 1, 2, 3, 4, 5}, true, false);
    DvRecordingTime t{};
    // The stored time is turned into seconds as if it were UTC, so the result does not depend on
    // the time zone of the machine running the test.
    ASSERT_TRUE(DecodeDvRecordingTime(ntsc.data(), ntsc.size(), &t));
    EXPECT_EQ(DvRecordingSeconds(t), 1262401445); // date -u -d '2010-01-02 03:04:05' +%s
}

TEST(DvRecordingDate, RefusesFramesWithoutDatesShortOrDamaged) {
    DvRecordingTime untouched{};
    // 77 cannot come from a decoded time, so finding it again proves that a refused frame leaves
    // the output untouched.
    untouched.seconds = 77;
    const Recording r{2005, 6, 7, 8, 9, 10};
    auto noDate = Frame(r, false);
    auto full = Frame(r);
    auto badDigit = full;
    // Blocks have 80 bytes with 3 of identification in front, and packs have 5. 243 is 3 * 80 + 3,
    // the first pack of block 3; two blocks and twelve packs further, the third byte is at 465.
    badDigit[243 + 80 * 2 + 5 * 12 + 2] = 0x8a; // a seconds digit of 10
    auto notDif = full;
    notDif[0] = 0x56; // the first block is no header
    struct Case {
        const char* what;
        const uint8_t* data;
        size_t size;
    } cases[] = {
        {"no packs", noDate.data(), noDate.size()},
        {"cut short", full.data(), full.size() - 1},
        {"only the header block", full.data(), 80},
        {"a digit out of range", badDigit.data(), badDigit.size()},
        {"no DIF header", notDif.data(), notDif.size()},
        {"nothing", nullptr, 0},
    };
    for (const Case& c : cases) {
        DvRecordingTime t = untouched;
        EXPECT_FALSE(DecodeDvRecordingTime(c.data, c.size, &t)) << c.what;
        EXPECT_EQ(t.seconds, 77) << c.what;
    }
}

TEST(DvRecordingDate, ReaderAnswersBothInterfacesAndStopsAtTheFileEnd) {
    testsupport::ScopedTempDir dir;
    std::vector<uint8_t> stream;
    // Three dated frames, one without a date and an incomplete rest: each of ReadDate's answers
    // below has a place in this one stream.
    difframes::Append(&stream, Frame({2024, 5, 1, 10, 0, 0}), 3);
    difframes::Append(&stream, Frame({2024, 5, 1, 10, 0, 0}, false), 1);
    stream.resize(stream.size() + 1000); // a frame cut short
    const std::string path = dir.file("clip.dv");
    ASSERT_TRUE(difframes::Write(path, stream));
    EXPECT_TRUE(IsDvFile(path.c_str()));
    EXPECT_FALSE(IsDvFile(dir.file("missing.dv").c_str()));

    IUnknown* reader = CreateDVDateReader();
    ASSERT_NE(reader, nullptr);
    IWOXVideoStream* video = nullptr;
    IWOXDVDateFile* file = nullptr;
    // Each successful QueryInterface adds a reference to the same object, so three Release calls
    // are needed at the end, one for each pointer.
    ASSERT_EQ(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&video)), S_OK);
    ASSERT_EQ(reader->QueryInterface(IID_IWOXDVDateFile, reinterpret_cast<void**>(&file)), S_OK);
    DvRecordingTime t{};
    EXPECT_EQ(file->ReadDate(0, &t), OLE_E_ADVF); // before a file is open
    ASSERT_EQ(file->Open(path.c_str()), S_OK);
    int64_t frames = 0, end = 0;
    double rate = 0;
    ASSERT_EQ(file->GetFrameCount(&frames, &rate), S_OK);
    EXPECT_EQ(frames, 4);
    EXPECT_DOUBLE_EQ(rate, 25.0);
    ASSERT_EQ(video->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end), S_OK);
    // Four whole frames at 25 a second, 40 ms each. The 1000 bytes behind them count neither here
    // nor in the frame count.
    EXPECT_EQ(end, 160);
    // 80 ms is frame 2, the last one with a date. 120 ms is frame 3, which exists but has none and
    // so gives S_FALSE, while 160 ms lies behind the last whole frame and is an invalid position.
    EXPECT_EQ(file->ReadDate(80, &t), S_OK);
    EXPECT_EQ(t.hours, 10);
    EXPECT_EQ(file->ReadDate(120, &t), S_FALSE); // the frame without date
    EXPECT_EQ(file->ReadDate(160, &t), E_INVALIDARG); // the part after the last whole frame
    file->Release();
    video->Release();
    reader->Release();

    IUnknown* other = CreateDVDateReader();
    IWOXDVDateFile* second = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IWOXDVDateFile, reinterpret_cast<void**>(&second)), S_OK);
    const std::string text = dir.file("text.dv");
    // 200 bytes are far less than a frame and do not start with a DIF header, so the open must
    // fail whatever the file's extension says.
    ASSERT_TRUE(difframes::Write(text, std::vector<uint8_t>(200, 'x')));
    EXPECT_EQ(second->Open(text.c_str()), E_FAIL);
    second->Release();
    other->Release();
}

} // namespace
