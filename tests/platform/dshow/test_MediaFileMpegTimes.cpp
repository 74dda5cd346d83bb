// The frame times and key marks of MPEG-1/2 video read from the packets' picture headers equal
// the ones the media core gets by decoding every picture, on streams made by ffmpeg and
// dvdauthor (program, system, elementary streams, open and closed GOPs, cut and damaged files);
// streams the walk cannot follow are left to the decoder.
#include "../../../platform/dshow/src/MpegPictureScan.h"
#include "TestSupport.h"
#include "dshow/MediaFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool HaveTools() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") ==
           0;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

struct Frames {
    std::vector<int64_t> us;
    std::vector<bool> key;
    bool operator==(const Frames&) const = default;
};

Frames Read(const std::string& path, bool walk) {
    dshow::UseMpegPictureWalk(walk);
    Frames f;
    auto file = dshow::MediaFile::Open(path.c_str());
    dshow::UseMpegPictureWalk(true);
    if (!file)
        return f;
    for (int s = 0; s < file->StreamCount(); ++s) {
        if (file->FrameCount(s) < 0)
            continue;
        for (int64_t n = 0; n < file->FrameCount(s); ++n) {
            f.us.push_back(file->FrameTimeUs(s, n));
            f.key.push_back(file->IsKeyFrame(s, n));
        }
        break;
    }
    return f;
}

// Byte offset of the n-th (from 0) occurrence of the start code, or -1.
int64_t StartCode(const Bytes& b, uint8_t code, int n) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == code && n-- == 0)
            return int64_t(i);
    return -1;
}

enum class Edit { None, FromSecondGop, FromPackOfThirdSequence, Truncate, Damage, Scribble };
// How the times are had: the headers followed, every picture decoded (the walk refused), or the
// packets' own time stamps (every packet has one: no picture is held back for reordering).
enum class Road { Walk, Decode, Stamps };

struct Case {
    const char* name;
    const char* file;
    const char* ffmpeg; // arguments before the output
    Edit edit;
    Road road;
};

const char* const kSrc = "-f lavfi -i testsrc=size=352x288:rate=25:duration=3 ";
const char* const kSrcNtsc = "-f lavfi -i testsrc=size=352x240:rate=30000/1001:duration=3 ";
const char* const kSound = "-f lavfi -i sine=frequency=440:duration=3 ";

const Case kCases[] = {
    {"DvdOpenGops", "a.mpg", "-target pal-dvd -g 12 -bf 2", Edit::None, Road::Walk},
    {"DvdClosedGops", "a.mpg", "-target pal-dvd -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000",
     Edit::None, Road::Walk},
    {"Ntsc2997", "a.mpg", "-target ntsc-dvd -g 15 -bf 2", Edit::None, Road::Walk},
    {"Mpeg1System", "a.mpg", "-c:v mpeg1video -b:v 1M -bf 2 -c:a mp2 -f mpeg", Edit::None, Road::Walk},
    {"ElementaryM2v", "a.m2v", "-an -c:v mpeg2video -bf 2 -f mpeg2video", Edit::None, Road::Walk},
    {"NoBFrames", "a.mpg", "-target pal-dvd -bf 0", Edit::None, Road::Stamps},
    {"NoBFramesElementary", "a.m2v", "-an -c:v mpeg2video -bf 0 -f mpeg2video", Edit::None, Road::Walk},
    {"LowDelay", "a.m2v", "-an -c:v mpeg2video -bf 0 -flags +low_delay -f mpeg2video", Edit::None,
     Road::Stamps},
    {"FieldCodedTopFirst", "a.mpg", "-target pal-dvd -bf 2 -flags +ilme+ildct -top 1", Edit::None,
     Road::Walk},
    {"StartsWithOpenGopBPictures", "a.m2v", "-an -c:v mpeg2video -g 12 -bf 2 -f mpeg2video",
     Edit::FromSecondGop, Road::Walk},
    {"ProgramStreamCutAtAPack", "a.mpg", "-target pal-dvd -g 12 -bf 2", Edit::FromPackOfThirdSequence,
     Road::Walk},
    {"TruncatedMidGop", "a.mpg", "-target pal-dvd -g 12 -bf 2", Edit::Truncate, Road::Walk},
    {"ScribbledOverSlices", "a.m2v", "-an -c:v mpeg2video -g 12 -bf 2 -f mpeg2video", Edit::Scribble,
     Road::Walk},
    {"DamagedPictureHeaders", "a.mpg", "-target pal-dvd -g 12 -bf 2", Edit::Damage, Road::Decode},
};

class MpegFrameTimes : public ::testing::TestWithParam<Case> {};

TEST_P(MpegFrameTimes, HeadersGiveTheDecodersTimesAndKeys) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg missing";
    const Case& c = GetParam();
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file(c.file);
    const bool ntsc = std::string(c.ffmpeg).find("ntsc") != std::string::npos;
    ASSERT_EQ(testsupport::RunCommand(std::string("ffmpeg -nostdin -loglevel error -y ") +
                                      (ntsc ? kSrcNtsc : kSrc) + kSound + c.ffmpeg + " " + path),
              0);
    Bytes b = ReadBytes(path);
    if (c.edit == Edit::FromSecondGop) {
        // From the second sequence header on: its GOP is open, its first B pictures refer to a
        // picture no longer there.
        const int64_t at = StartCode(b, 0xB3, 1);
        ASSERT_GT(at, 0);
        b.erase(b.begin(), b.begin() + at);
    } else if (c.edit == Edit::FromPackOfThirdSequence) {
        // A recording cut at the 2048-byte pack of a sequence header, sound packs and the end of
        // a picture possibly before it: the times the packets get on the file's first reading
        // (after the probe) must be those they get when read again from its first byte.
        const int64_t at = StartCode(b, 0xB3, 2);
        ASSERT_GT(at, 4096);
        b.erase(b.begin(), b.begin() + at / 2048 * 2048);
    } else if (c.edit == Edit::Truncate) {
        b.resize(b.size() * 3 / 5 + 777);
    } else if (c.edit == Edit::Damage) {
        // Two picture headers say a reserved coding type, one GOP header is overwritten.
        for (int n : {7, 20}) {
            const int64_t at = StartCode(b, 0x00, n);
            ASSERT_GT(at, 0);
            b[size_t(at) + 5] = uint8_t((b[size_t(at) + 5] & ~0x38) | 0x38);
        }
        const int64_t gop = StartCode(b, 0xB8, 2);
        ASSERT_GT(gop, 0);
        std::fill_n(b.begin() + gop, 12, uint8_t(0xFF));
    } else if (c.edit == Edit::Scribble) {
        // Slice bytes in the middle overwritten (never zero, so no start code appears or goes);
        // the start codes and the headers after them kept.
        std::vector<bool> kept(b.size());
        for (size_t i = 0; i + 3 <= b.size(); ++i)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1)
                std::fill(kept.begin() + int64_t(i), kept.begin() + int64_t(std::min(b.size(), i + 12)),
                          true);
        for (size_t i = b.size() / 3; i < b.size() / 3 + 3000; ++i)
            if (!kept[i] && b[i] != 0 && (i + 1 >= b.size() || b[i + 1] != 0))
                b[i] = uint8_t(0x80 | (0x5A ^ i));
    }
    WriteBytes(path, b);

    const Frames decoded = Read(path, false);
    const dshow::MpegTimesRoads before = dshow::MpegTimesRoadsTaken();
    const Frames walked = Read(path, true);
    const dshow::MpegTimesRoads after = dshow::MpegTimesRoadsTaken();
    ASSERT_GT(decoded.us.size(), 10u);
    EXPECT_EQ(walked.us, decoded.us);
    EXPECT_EQ(walked.key, decoded.key);
    EXPECT_EQ(after.walked - before.walked, c.road == Road::Walk ? 1 : 0);
    EXPECT_EQ(after.decoded - before.decoded, c.road == Road::Decode ? 1 : 0);

    // ffprobe decodes as many pictures.
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v quiet -select_streams v:0 -count_frames -show_entries "
                                      "stream=nb_read_frames -of csv=p=0 " +
                                          path,
                                      &out),
              0);
    EXPECT_EQ(std::stoll(out), int64_t(walked.us.size()));
}

INSTANTIATE_TEST_SUITE_P(Streams, MpegFrameTimes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MpegFrameTimes, VobOfADvdauthorTitle) {
    if (!HaveTools() ||
        testsupport::RunCommand("dvdauthor -h >/dev/null 2>&1; command -v dvdauthor >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg or dvdauthor missing";
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(testsupport::RunCommand(std::string("cd ") + dir.str() +
                                      " && ffmpeg -nostdin -loglevel error -y " + kSrc + kSound +
                                      "-target pal-dvd -g 12 -bf 2 t.mpg && "
                                      "VIDEO_FORMAT=PAL dvdauthor -o dvd -t t.mpg >/dev/null 2>&1 && "
                                      "VIDEO_FORMAT=PAL dvdauthor -o dvd -T >/dev/null 2>&1"),
              0);
    const std::string vob = dir.file("dvd/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(std::filesystem::exists(vob));
    const dshow::MpegTimesRoads before = dshow::MpegTimesRoadsTaken();
    const Frames walked = Read(vob, true);
    EXPECT_EQ(dshow::MpegTimesRoadsTaken().walked - before.walked, 1);
    EXPECT_EQ(walked.us.size(), 75u);
    EXPECT_EQ(walked, Read(vob, false));
}

// Packets the walk hands to the decoder: a field picture, two pictures in one packet, a picture
// header without a slice, a P picture after the stream's references were handed out.
TEST(MpegPictureTimes, RefusesWhatItCannotFollow) {
    const Bytes seq = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
    const auto picture = [](int type, bool field) {
        Bytes p = {0, 0, 1, 0x00, 0x00, uint8_t(type << 3), 0xFF, 0xF8};
        if (field)
            p.insert(p.end(), {0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF1, 0x80});
        p.insert(p.end(), {0, 0, 1, 0x01, 0x22, 0x33});
        return p;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes end = {0, 0, 1, 0xB7};
    struct Refusal {
        const char* what;
        std::vector<Bytes> packets;
    };
    const Refusal refusals[] = {
        {"field picture", {join({seq, picture(1, true)})}},
        {"two pictures", {join({seq, picture(1, false), picture(2, false)})}},
        {"no slice", {join({seq, {0, 0, 1, 0x00, 0x00, 0x08, 0xFF, 0xF8}})}},
        {"P without reference", {join({seq, picture(1, false)}), end, picture(2, false)}},
    };
    for (const Refusal& r : refusals) {
        dshow::MpegPictureTimes walk(3600);
        for (const Bytes& p : r.packets)
            walk.Packet(p.data(), p.size(), 0, 0);
        std::vector<std::pair<int64_t, uint8_t>> out;
        EXPECT_FALSE(walk.Finish(&out)) << r.what;
        EXPECT_TRUE(out.empty()) << r.what;
    }
    // The same stream without the refused packet is followed.
    dshow::MpegPictureTimes walk(3600);
    const Bytes first = join({seq, picture(1, false)});
    const Bytes second = picture(2, false);
    walk.Packet(first.data(), first.size(), 7200, dshow::MpegPictureTimes::kNoTime);
    walk.Packet(second.data(), second.size(), dshow::MpegPictureTimes::kNoTime, 7200);
    std::vector<std::pair<int64_t, uint8_t>> out;
    ASSERT_TRUE(walk.Finish(&out));
    EXPECT_EQ(out, (std::vector<std::pair<int64_t, uint8_t>>{{7200, 1}, {10800, 0}}));
}

} // namespace
