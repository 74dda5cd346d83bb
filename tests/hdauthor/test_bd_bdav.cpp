// BDAV recordings: the files written for clips with and without pictures, real playlists,
// marks with thumbnail numbers, the thumbnail sets and info.bdav.
#include "bluray/BdavWriter.h"

#include "support/HdString.h"

#include "test_bd_clips.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace bdtest;

namespace {

// Multi-byte fields are read big-endian, so 0x01 0x02 gives 258. Access through at() throws when a
// file is too short, which fails the test instead of reading past the end.
uint32_t Be16(const Bytes& b, size_t at) {
    return (b.at(at) << 8) | b.at(at + 1);
}
uint32_t Be32(const Bytes& b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}
// Reads straight from the data pointer, so the caller picks a range that lies within the file.
std::string Str(const Bytes& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}
std::wstring W(const std::string& s) {
    return hdauthor::Utf8ToWide(s.c_str());
}

// Each test gets its own temporary folder and project. The root path ends with a slash because
// file names are appended to it directly.
class BdBdav : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.str() + "/";
        std::filesystem::create_directories(root_ + "STREAM");
        ASSERT_EQ(CreateBdProject(W(root_).c_str(), L"", L"", nullptr, 0, &project_), 0u);
        project_->discType = kBdDiscBdav;
        // The accents are deliberate test data: the name has 12 characters but 14 bytes in UTF-8,
        // so a length counted in characters would show up in info.bdav.
        project_->projectName = L"Vacances été";
        clip_ = MuxMpeg2Clip("IPBBPBBIPBBPBB", 1);
    }
    void TearDown() override { FreeBdProject(&project_); }

    // Writes the shared stream under the number the new clip is about to get, then adds the
    // record. The count is therefore read before AddBdClip: the first clip becomes
    // STREAM/00000.m2ts. The pointer returned is the project's own record and not the local one,
    // so a test can still change fields before building files.
    BdRecord* AddClip(const std::wstring& picture, std::vector<std::wstring> markPictures) {
        const uint32_t n = project_->ClipCount();
        char name[32];
        std::snprintf(name, sizeof name, "STREAM/%.5u.m2ts", n);
        WriteBytes(root_ + name, clip_);
        BdRecord r;
        r.kind = kBdRecordClip;
        r.videoCoding = kBdVideoMpeg2;
        r.width = 720;
        r.audioCount = 1;
        r.audio[0] = {0, kBdAudioAc3, 3, 1, 1, 2};
        r.clipName = L"Plage";
        r.clipPicture = picture;
        r.clipPictureWidth = 320;
        r.clipPictureHeight = 240;
        uint64_t t = 0;
        // Every entry makes a mark, also an empty one, which stands for a mark without picture.
        // Times run 0, 20000, 40000 and so on.
        for (const std::wstring& p : markPictures) {
            BdChapterMark m;
            m.time = t;
            t += 20000;
            m.name = L"Chapitre";
            m.picture = p;
            m.pictureWidth = 160;
            m.pictureHeight = 120;
            r.marks.push_back(m);
        }
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(AddBdClip(project_, &r), 0u);
        return project_->clips.back();
    }
    // The content is a plain fill, not a real JPEG. The tests need only the size and the value
    // 0xAB, which tells picture bytes from zero padding.
    std::string Picture(const std::string& name, size_t bytes) {
        WriteBytes(root_ + name, Bytes(bytes, 0xAB));
        return root_ + name;
    }

    testsupport::ScopedTempDir dir_;
    std::string root_;
    BdProjectContext* project_ = nullptr;
    Bytes clip_;
};

} // namespace

TEST_F(BdBdav, WritesRecordingWithThumbnailsOnlyForPresentPictures) {
    const std::string pic = Picture("clip.jpg", 3000), mark = Picture("mark.jpg", 5000);
    AddClip(W(pic), {L"", W(mark), L""});
    AddClip(L"", {}); // no clip picture: no thumbnail, no failure
    ASSERT_EQ(WriteBdavDisc(project_), 0u);
    for (const char* f :
         {"PLAYLIST/00000.rpls", "PLAYLIST/00001.rpls", "CLIPINF/00000.clpi", "CLIPINF/00001.clpi",
          "menu.tidx", "menu.tdt2", "mark.tidx", "mark.tdt2", "info.bdav"})
        EXPECT_TRUE(std::filesystem::exists(root_ + f)) << f;

    const Bytes info = ReadBytes(root_ + "info.bdav");
    EXPECT_EQ(Str(info, 0, 8), "BDAV0100");
    // The offsets and lengths agree with each other: the block at 40 has a 4-byte length and 276
    // bytes, which ends at 320, where the playlist table starts. That table's 22 bytes are a
    // 2-byte count and two names of 10 characters.
    EXPECT_EQ(Be32(info, 8), 320u);
    EXPECT_EQ(Be32(info, 40), 276u);
    EXPECT_EQ(info[64], 14u); // "Vacances été" in UTF-8
    EXPECT_EQ(Str(info, 65, 14), "Vacances été");
    EXPECT_EQ(Be32(info, 320), 22u);
    EXPECT_EQ(Be16(info, 324), 2u);
    EXPECT_EQ(Str(info, 326, 20), "00000.rpls00001.rpls");

    // Marks: thumbnail numbers only where a picture is; the set holds that one picture.
    const Bytes rpls = ReadBytes(root_ + "PLAYLIST/00000.rpls");
    EXPECT_EQ(Str(rpls, 0, 8), "PLST0100");
    // The mark table is found through its offset in the header. The count sits 4 bytes in, and the
    // entries follow from byte 6 at 46 bytes each.
    const size_t marks = Be32(rpls, 12);
    ASSERT_EQ(Be16(rpls, marks + 4), 3u);
    // 0xFFFF means no thumbnail. The numbers count pictures and not marks, so the second mark gets
    // number 0.
    const uint32_t want[] = {0xFFFF, 0, 0xFFFF};
    for (uint32_t k = 0; k < 3; ++k) {
        const size_t m = marks + 6 + 46 * k;
        EXPECT_EQ(rpls[m], 0x05);
        EXPECT_EQ(rpls[m + 1], 8u);
        EXPECT_EQ(Be16(rpls, m + 12), want[k]);
        // The explicit length of 9 keeps the zero byte in the expected string, so the byte after
        // the name is checked as well.
        EXPECT_EQ(Str(rpls, m + 22, 9), std::string("Chapitre\0", 9));
    }
    const Bytes tidx = ReadBytes(root_ + "mark.tidx");
    EXPECT_EQ(Str(tidx, 0, 8), "TIDX0100");
    EXPECT_EQ(Be16(tidx, 48), 1u);
    // 5000 bytes need three steps of 2048, which makes 6144; the field gives that as 6, so it
    // counts in units of 1024 bytes.
    EXPECT_EQ(Be16(tidx, 52), 6u); // 5000 bytes in a 6144-byte slot
    EXPECT_EQ(Be32(tidx, 72 + 4), 5000u);
    EXPECT_EQ(Be16(tidx, 72 + 8), 160u);
    EXPECT_EQ(ReadBytes(root_ + "mark.tdt2").size(), 6144u);
    // Two clips were added, but only the first has a picture, so the menu set holds one entry.
    EXPECT_EQ(Be16(ReadBytes(root_ + "menu.tidx"), 48), 1u);

    const Bytes clpi = ReadBytes(root_ + "CLIPINF/00001.clpi");
    EXPECT_EQ(Str(clpi, 0, 8), "M2TS0100");
    EXPECT_EQ(Str(clpi, 40 + 151, 4), "SESF");
    EXPECT_EQ(Str(clpi, 40 + 164, 11), std::string("ORVEL BDAV\0", 11));
    const size_t seq = Be32(clpi, 8);
    EXPECT_EQ(Be32(clpi, seq + 14), project_->clips[1]->firstVideoPacket); // STC starts at the video
    const size_t prog = Be32(clpi, 12);
    // The two streams are the video and the single AC-3 track that AddClip declares; 0x1100 is the
    // PID of that track.
    EXPECT_EQ(clpi[prog + 12], 2u);
    EXPECT_EQ(Be16(clpi, prog + 14 + 6), 0x1100u);
}

TEST_F(BdBdav, PlaylistNamesDurationAndOut) {
    BdRecord* r = AddClip(L"", {});
    BdScanList scan;
    // The half second is there to test rounding: 61.5 s must come out as 62 s, stored as 0, 1, 2.
    // The shift by 8 in the check below drops the fourth byte read, which is not part of the time.
    r->duration = 61 * 90000 + 45000; // 61.5 s
    r->inTime = 1000;
    r->outReference = 90000;
    HdMemBlock block = nullptr;
    // Playlist number 3 is passed although the project has one clip, numbered 0. The clip name
    // 00003M2TS expected below shows that the argument decides.
    ASSERT_EQ(BuildRpls(project_, r, 3, scan, &block), 0u);
    // The block is copied before it is freed, so the checks below work on memory the test owns.
    const Bytes p(block, block + HdMemSize(block));
    HdMemFree(&block);
    EXPECT_EQ(Be32(p, 8), 1546u);
    // 1502 is 1546 minus 44: the length leaves out the 40 bytes before it and its own 4 bytes.
    EXPECT_EQ(Be32(p, 40), 1502u);
    EXPECT_EQ(p[40 + 6], 0x10);
    EXPECT_EQ(p[40 + 8], 0x04);
    EXPECT_EQ(Be32(p, 40 + 17) >> 8, 0x000102u); // 0 h 1 min 2 s
    EXPECT_EQ(p[40 + 48], 5u);
    EXPECT_EQ(Str(p, 40 + 49, 5), "Plage");
    const size_t list = 1546;
    EXPECT_EQ(Be32(p, list), 28u);
    EXPECT_EQ(Str(p, list + 12, 9), "00003M2TS");
    EXPECT_EQ(Be32(p, list + 24), 1000u);
    EXPECT_EQ(Be32(p, list + 28), 90000u); // no 1876 added on BDAV
    const size_t marks = Be32(p, 12);
    EXPECT_EQ(Be16(p, marks + 4), 1u); // without chapters one mark at the IN time
    EXPECT_EQ(Be32(p, marks + 6 + 6), 1000u);
    EXPECT_EQ(Be16(p, marks + 6 + 12), 0xFFFFu);
}

TEST_F(BdBdav, ThumbnailSlotsAndFailures) {
    // The sizes differ on purpose. All slots of a set are equally large and follow the biggest
    // picture, so the 3000-byte one also takes 6144 bytes.
    const std::vector<BdThumbnail> set = {{W(Picture("a.jpg", 3000)), 320, 240},
                                          {W(Picture("b.jpg", 5000)), 320, 240}};
    HdMemBlock index = nullptr, data = nullptr;
    ASSERT_EQ(BuildBdavThumbnails(set, &index, &data), 0u);
    const Bytes x(index, index + HdMemSize(index));
    EXPECT_EQ(HdMemSize(data), 2u * 6144);
    // The first picture ends at byte 2999, zeros fill the rest of its slot, and the second picture
    // starts exactly at 6144.
    EXPECT_EQ(data[2999], 0xAB);
    EXPECT_EQ(data[3000], 0x00);
    EXPECT_EQ(data[6144], 0xAB);
    HdMemFree(&index);
    HdMemFree(&data);
    EXPECT_EQ(Be16(x, 52), 6u);
    EXPECT_EQ(Be32(x, 40), x.size() - 44);
    // Index entries are 12 bytes long from offset 72, so this is the second one, with number 1 and
    // its true size of 5000 and not the slot size.
    EXPECT_EQ(Be16(x, 72 + 12), 1u);
    EXPECT_EQ(Be32(x, 72 + 12 + 4), 5000u);

    // The first picture exists and the second does not, so the failure comes partway through the
    // set. The index must still be null afterwards, leaving the caller nothing to free.
    const std::vector<BdThumbnail> missing = {set[0], {W(root_ + "none.jpg"), 1, 1}};
    EXPECT_EQ(BuildBdavThumbnails(missing, &index, &data), static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(index, nullptr);

    // A clip picture that is named but missing ends the writer with the open error; a missing
    // stream ends it with the scan's error after the folders exist.
    AddClip(W(root_ + "gone.jpg"), {});
    EXPECT_EQ(WriteBdavDisc(project_), static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    // The playlist is there although the call failed: it is written before the clip picture is
    // opened, and this writer leaves it in place.
    EXPECT_TRUE(std::filesystem::exists(root_ + "PLAYLIST/00000.rpls"));
    std::filesystem::remove(root_ + "STREAM/00000.m2ts");
    EXPECT_EQ(WriteBdavDisc(project_), static_cast<HdResult>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(std::filesystem::is_directory(root_ + "CLIPINF"));
}
