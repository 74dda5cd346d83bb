// Playlists and clip information built from scanned clips: layout, marks, masks, program
// information with each stream's own PID, the EP map, the AVCHD extension data; mediainfo reads
// the playlists with the durations we scanned.
#include "bluray/ClipInfo.h"
#include "bluray/Playlists.h"

#include "support/HdString.h"

#include "test_bd_clips.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>

using namespace bdtest;

namespace {

// Reads a big-endian 16-bit field, so bytes 0x12 0x34 give 0x1234. The at() calls throw when the
// offset lies past the end, so a short or empty file ends the test as a failure instead of reading
// foreign memory.
uint32_t Be16(const Bytes& b, size_t at) {
    return (b.at(at) << 8) | b.at(at + 1);
}
uint32_t Be32(const Bytes& b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}
// Takes n raw bytes with no range check, unlike Be16 and Be32, so at + n must lie within b.
std::string Str(const Bytes& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data()) + at, n);
}

// Copies the block into a vector and frees it. The handle is passed by value, so the caller's own
// copy still points at freed memory afterwards and must not be used again.
Bytes FromBlock(HdMemBlock block) {
    Bytes b(block, block + HdMemSize(block));
    HdMemFree(&block);
    return b;
}

class BdPlaylists : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_EQ(CreateBdProject(L"", L"", L"", nullptr, 0, &project_), 0u);
        project_->discType = kBdDiscBdmv;
        // SYSTEMTIME holds the day of the week in its third field, so 27 is the day of the month
        // and 17:30:05 the time. The AVCHD test looks for these same digits in the extension data.
        project_->created = SYSTEMTIME{2026, 12, 0, 27, 17, 30, 5, 0};
        const Bytes clip = MuxMpeg2Clip("IPBBPBBIPBBPBBIPBBPBB", 2);
        path_ = dir_.file("00000.m2ts");
        WriteBytes(path_, clip);
        record_.kind = kBdRecordClip;
        record_.playItemCount = 1;
        record_.videoCoding = kBdVideoMpeg2;
        record_.videoFormat = 3;
        record_.frameRateCode = 3;
        record_.aspectCode = 3;
        record_.width = 720;
        record_.height = 576;
        record_.audioCount = 2;
        for (auto& a : record_.audio)
            a = {0, kBdAudioAc3, 3, 1, 1, 2};
        // The record must carry its stream description before the scan. The times and packet
        // counts the tests compare against are not set by hand here. Tests that change the record
        // later build from the same scan without repeating it.
        ASSERT_EQ(ScanClipStream(project_, &record_, 0, hdauthor::Utf8ToWide(path_.c_str()).c_str(), &scan_,
                                 nullptr),
                  0u);
    }
    void TearDown() override { FreeBdProject(&project_); }

    // Builds from the present state of project_ and record_, so a test sets its fields first and
    // then calls this. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value. On failure the result is empty, and the first Be32 on it throws.
    Bytes PlayList(uint32_t number, uint32_t graphicsPacket = 0) {
        HdMemBlock block = nullptr;
        EXPECT_EQ(BuildPlayList(project_, &record_, number, scan_, graphicsPacket, &block), 0u);
        return block ? FromBlock(block) : Bytes{};
    }
    Bytes ClipInfo() {
        HdMemBlock block = nullptr;
        EXPECT_EQ(BuildClipInfoFile(project_, &record_, scan_, &block), 0u);
        return block ? FromBlock(block) : Bytes{};
    }
    // Mark times of a playlist.
    std::vector<uint32_t> Marks(const Bytes& p) {
        // The address of the mark section stands at byte 12 of the file. Inside the section the
        // count is at +4 and entries of 14 bytes start at +6, each with its type at +1 and its
        // time at +4. The second mark's time is thus at 6 + 14 + 4 = 24.
        const size_t at = Be32(p, 12);
        std::vector<uint32_t> times;
        for (uint32_t k = 0; k < Be16(p, at + 4); ++k) {
            EXPECT_EQ(p[at + 6 + 14 * k + 1], 1u);
            times.push_back(Be32(p, at + 6 + 14 * k + 4));
        }
        return times;
    }
    // Scan times run at 90 kHz and playlist times at 45 kHz, hence the shift: a PTS of 90000
    // becomes 45000, still one second. The times keep the order of the scan.
    std::vector<uint32_t> IntraTimes() {
        std::vector<uint32_t> t;
        for (const BdScanEntry& e : scan_)
            if (e.pictureType == kBdPictureI)
                t.push_back(static_cast<uint32_t>(e.pts >> 1));
        return t;
    }

    testsupport::ScopedTempDir dir_;
    std::string path_;
    BdProjectContext* project_ = nullptr;
    BdRecord record_;
    BdScanList scan_;
};

} // namespace

// Follows the addresses stored in the file from header to play list to item to stream table, so a
// wrong address shows up as wrong contents further down.
TEST_F(BdPlaylists, PlayListLayoutItemAndStreams) {
    // The streams carry their own languages.
    std::memcpy(record_.audio[0].language, "fra", 4);
    const Bytes p = PlayList(3);
    ASSERT_GE(p.size(), 58u);
    EXPECT_EQ(Str(p, 0, 8), "MPLS0200");
    // 58 is the 40-byte header, the 4-byte length at 40 and the 14 bytes which that length
    // announces.
    EXPECT_EQ(Be32(p, 8), 58u);
    EXPECT_EQ(Be32(p, 16), 0u); // no extension data on BDMV
    EXPECT_EQ(Be32(p, 40), 14u);
    EXPECT_EQ(p[45], 1u); // sequential
    const size_t list = Be32(p, 8);
    // A section's length does not count its own four bytes, hence the + 4.
    EXPECT_EQ(Be32(p, list) + 4, Be32(p, 12) - list); // the marks follow the list (even length)
    EXPECT_EQ(Be16(p, list + 6), 1u);
    const size_t item = list + 10;
    // The clip name is the playlist number in five digits, followed directly by the codec
    // identifier.
    EXPECT_EQ(Str(p, item + 2, 9), "00003M2TS");
    EXPECT_EQ(p[item + 12], 0x01);
    EXPECT_EQ(Be32(p, item + 14), record_.inTime);
    // The item ends one picture duration after outReference, so that the last picture is shown in
    // full. The clip information ends at outReference itself, as its own test checks.
    EXPECT_EQ(Be32(p, item + 18), record_.outReference + record_.pictureDuration);
    EXPECT_EQ(p[item + 31], 0u); // a clip is no still
    const size_t stn = item + 34;
    // 14 bytes remain of the table's 16-byte head after its length field, and three entries of 16
    // follow: 14 + 48 = 62.
    EXPECT_EQ(Be16(p, stn), 62u); // video and two audio streams
    // The item's length counts from item + 2: 32 bytes up to the stream table, the table's 2-byte
    // length and its 62 bytes.
    EXPECT_EQ(Be16(p, item), 62u + 2 + 32);
    EXPECT_EQ(p[stn + 4], 1u);
    EXPECT_EQ(p[stn + 5], 2u);
    EXPECT_EQ(p[stn + 7], 0u);
    EXPECT_EQ(Be16(p, stn + 16 + 2), 0x1011u);
    EXPECT_EQ(p[stn + 16 + 11], kBdVideoMpeg2);
    // Video format in the high four bits and frame rate in the low four, both 3 in the record.
    EXPECT_EQ(p[stn + 16 + 12], 0x33);
    for (uint32_t i = 0; i < 2; ++i) {
        const size_t a = stn + 32 + 16 * i;
        EXPECT_EQ(Be16(p, a + 2), 0x1100u + i);
        EXPECT_EQ(p[a + 11], 0x81);
        EXPECT_EQ(p[a + 12], 0x31);
        // The second stream was given no language and is written as undetermined.
        EXPECT_EQ(Str(p, a + 13, 3), i == 0 ? "fra" : "und");
    }
    // Without chapters one mark at the IN time.
    EXPECT_EQ(Marks(p), std::vector<uint32_t>{record_.inTime});
}

TEST_F(BdPlaylists, MarksMasksAndStillMenus) {
    // Chapters at 0, 0.5 s and beyond the end: the I pictures at or after each time.
    for (uint64_t t : {0ull, 45000ull, 900000000ull}) {
        BdChapterMark m;
        m.time = t;
        record_.marks.push_back(m);
    }
    const auto intra = IntraTimes();
    ASSERT_EQ(intra.size(), 3u);
    const uint32_t halfSecond = FindMarkTime(scan_, 45000, 0);
    EXPECT_EQ(Marks(PlayList(0)), (std::vector<uint32_t>{intra[0], halfSecond, intra[2]}));

    struct Case {
        uint32_t kind, mode, firstPlay;
        uint32_t mask0, mask1, still;
    };
    // firstPlayClip counts from one and playlist numbers from zero, with 0 meaning none. For
    // playlist 2 the value 3 must therefore match and the value 2 must not, which catches a slip
    // by one.
    const Case cases[] = {
        {kBdRecordClip, 0, 0, 0, 0, 0},
        {kBdRecordClip, 0, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 0}, // the first-play clip (number 3 = playlist 2)
        {kBdRecordClip, 0, 2, 0, 0, 0},
        {kBdRecordMenu, kBdMenuStill, 0, 0x20000000u, 0, 2},
        {kBdRecordMenu, kBdMenuAnimatedOnce, 0, 0x20000000u, 0, 0},
        {kBdRecordMenu, kBdMenuAnimatedEndless, 0, 0x20000000u, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.mode << "/" << c.firstPlay);
        record_.kind = c.kind;
        record_.menuMode = c.mode;
        project_->firstPlayClip = c.firstPlay;
        const Bytes p = PlayList(2);
        const size_t item = Be32(p, 8) + 10;
        // The mask is stored twice, in the playlist's application information at 48 and in the
        // play item at +22, and both copies must agree.
        for (size_t at : {size_t(40 + 8), item + 22}) {
            EXPECT_EQ(Be32(p, at), c.mask0);
            EXPECT_EQ(Be32(p, at + 4), c.mask1);
        }
        // Still mode 2 holds the last picture without a time limit, which a still menu and an
        // endlessly animated one need. A menu animated once has none.
        EXPECT_EQ(p[item + 31], c.still);
    }
    // A looping menu takes its second and later marks at the first graphics packet.
    record_.kind = kBdRecordMenu;
    record_.menuMode = kBdMenuAnimatedCount;
    const uint32_t graphicsPacket = scan_[8].packet; // after the second I picture
    EXPECT_EQ(Marks(PlayList(0, graphicsPacket)), (std::vector<uint32_t>{intra[0], intra[1], intra[1]}));
}

TEST_F(BdPlaylists, ClipInfoProgramAndEpMap) {
    record_.audio[1].pid = 0x1105; // each stream keeps its own PID
    record_.aspectCode = 2;        // a 4:3 clip
    std::memcpy(record_.audio[1].language, "deu", 4);
    const Bytes c = ClipInfo();
    // 40 bytes of header, a 4-byte length and the 176 bytes it announces make 220, where the
    // sequence section begins.
    ASSERT_GE(c.size(), 220u);
    EXPECT_EQ(Str(c, 0, 8), "HDMV0200");
    EXPECT_EQ(Be32(c, 40), 176u);
    EXPECT_EQ(c[46], 1u);
    EXPECT_EQ(c[47], 1u); // a clip: movie application
    EXPECT_EQ(Be32(c, 52), record_.recordingRate);
    EXPECT_EQ(Be32(c, 56), record_.packetCount);
    EXPECT_EQ(Str(c, 40 + 4 + 147, 4), "HDMV");
    const size_t seq = Be32(c, 8);
    EXPECT_EQ(seq, 220u);
    EXPECT_EQ(Be16(c, seq + 12), 0x1001u); // PCR PID
    EXPECT_EQ(Be32(c, seq + 18), record_.inTime);
    EXPECT_EQ(Be32(c, seq + 22), record_.outReference);

    const size_t prog = Be32(c, 12);
    EXPECT_EQ(Be16(c, prog + 10), 0x100u);
    ASSERT_EQ(c[prog + 12], 3u);
    // Stream entries are 24 bytes apart from prog + 14, with the PID first. The second audio
    // stream must show 0x1105, not the PID after the first one's.
    EXPECT_EQ(Be16(c, prog + 14), 0x1011u);
    EXPECT_EQ(Be16(c, prog + 14 + 24), 0x1100u);
    EXPECT_EQ(Be16(c, prog + 14 + 48), 0x1105u);
    EXPECT_EQ(c[prog + 14 + 5] >> 4, 2u); // the video's aspect: 4:3
    EXPECT_EQ(Str(c, prog + 14 + 24 + 5, 3), "und");
    EXPECT_EQ(Str(c, prog + 14 + 48 + 5, 3), "deu");
    EXPECT_EQ(Be32(c, prog) + 4, 14u + 3 * 24);

    const size_t cpi = Be32(c, 16);
    EXPECT_EQ(c[cpi + 5], 0x01);
    EXPECT_EQ(Be16(c, cpi + 8), 0x1011u);
    // A 48-bit field split over two reads: 10 reserved bits, 4 for the stream type, 16 for the
    // number of coarse entries and 18 for the fine ones.
    const uint64_t bits = (static_cast<uint64_t>(Be16(c, cpi + 10)) << 32) | Be32(c, cpi + 12);
    EXPECT_EQ((bits >> 34) & 15, 1u);
    const uint32_t nc = (bits >> 18) & 0xFFFF, nf = bits & 0x3FFFF;
    const auto intra = IntraTimes();
    ASSERT_EQ(nf, intra.size());
    // The map's address is relative to cpi + 6, not to the section's start.
    const size_t map = cpi + 6 + Be32(c, cpi + 16);
    // The map opens with the offset of its fine table, which follows this 4-byte field and the
    // coarse entries of 8 bytes each.
    EXPECT_EQ(Be32(c, map), nc * 8 + 4);
    uint32_t k = 0;
    for (const BdScanEntry& e : scan_) {
        if (e.pictureType != kBdPictureI)
            continue;
        // A fine entry holds the size code in bits 28 to 30, 11 bits of PTS from bit 17 and the
        // low 17 bits of the packet number. The whole packet number can be compared here only
        // because the clip has fewer than 0x20000 packets.
        const uint32_t f = Be32(c, map + 4 + nc * 8 + 4 * k);
        EXPECT_EQ(f & 0x1FFFF, e.packet);
        EXPECT_EQ((f >> 17) & 0x7FF, (e.pts >> 9) & 0x7FF);
        EXPECT_GE((f >> 28) & 7, 1u);
        ++k;
    }
    EXPECT_EQ(Be32(c, Be32(c, 20)), 0u);                    // ClipMark
    EXPECT_EQ(c.size(), Be32(c, 20) + 4u + (c.size() & 1)); // nothing after it on BDMV
}

// Works on a hand-made scan, without a project or a file, so that each reason for a new coarse
// entry occurs at a known place.
TEST(BdEpMap, CoarseEntriesPerRule) {
    BdRecord record;
    record.videoPid = 0x1011;
    record.packetCount = 0x50000;
    // The coarse PTS is the time shifted right by 19, so one step is the smallest change that
    // surely alters it.
    const uint64_t coarseStep = 1ull << 19;
    // I pictures: two with one coarse PTS, one crossing the 17-bit packet number, one with a new
    // coarse PTS, and one a whole wrap of packet numbers on.
    const BdScanList scan = {{100, 1, 10 * coarseStep},        {200, 3, 10 * coarseStep + 600},
                             {5000, 1, 10 * coarseStep + 512}, {0x20010, 1, 10 * coarseStep + 1024},
                             {0x20100, 1, 11 * coarseStep},    {0x40200, 1, 11 * coarseStep + 4096}};
    struct Case {
        BdCoarseRule rule;
        std::vector<uint32_t> fineRefs;
    };
    // Fine entries 2 and 4 start a coarse entry under both rules, because the packet number above
    // its low 17 bits changes. Entry 3, at 0x20100, has only a new coarse PTS: that counts for
    // BDMV and not for BDAV.
    const Case cases[] = {{BdCoarseRule::Bdmv, {0, 2, 3, 4}}, {BdCoarseRule::Bdav, {0, 2, 4}}};
    for (const Case& c : cases) {
        BdBytes out;
        BuildEpMap(&record, scan, c.rule, out);
        const Bytes b = out.Data();
        const uint64_t bits = (static_cast<uint64_t>(Be16(b, 10)) << 32) | Be32(b, 12);
        const uint32_t nc = (bits >> 18) & 0xFFFF, nf = bits & 0x3FFFF;
        EXPECT_EQ(nf, 5u);
        ASSERT_EQ(nc, c.fineRefs.size());
        for (uint32_t k = 0; k < nc; ++k) {
            // The top 18 bits are the index of the first fine entry covered, and the low 32 the
            // full packet number.
            const uint64_t e = (static_cast<uint64_t>(Be32(b, 24 + 8 * k)) << 32) | Be32(b, 28 + 8 * k);
            EXPECT_EQ(e >> 46, c.fineRefs[k]);
            EXPECT_EQ(static_cast<uint32_t>(e), scan[c.fineRefs[k] + (c.fineRefs[k] >= 1 ? 1 : 0)].packet);
        }
        // Size code of the first I picture: 100 packets to the next entry.
        EXPECT_EQ(Be32(b, 24 + 8 * nc) >> 28, EpSizeCode(100 * 192));
        // The last one reaches to the end of the clip: 0x10000 - 0x200 packets.
        EXPECT_EQ(Be32(b, 24 + 8 * nc + 16) >> 28, EpSizeCode((0x50000 - 0x40200) * 192ull));
    }
}

TEST_F(BdPlaylists, AvchdVersionsAndExtensionData) {
    project_->discType = kBdDiscAvchd;
    record_.profileIdc = 100;
    record_.levelIdc = 40;
    record_.constraintFlags[1] = 1;
    const Bytes p = PlayList(0), c = ClipInfo();
    EXPECT_EQ(Str(p, 0, 8), "MPLS0100");
    EXPECT_EQ(Str(c, 0, 8), "HDMV0100");
    struct Case {
        const Bytes* file;
        size_t addressAt;
        const char* block;
        uint32_t blockSize;
    };
    // PLEX has 40 bytes of head, a part of 284 and one of 72, so the last part starts at 324. CLEX
    // has the same head, then 8 and 22 bytes.
    const Case cases[] = {{&p, 16, "PLEX", 40 + 284 + 72}, {&c, 24, "CLEX", 40 + 8 + 22}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block);
        const size_t ext = Be32(*k.file, k.addressAt);
        ASSERT_GT(ext, 0u);
        // The length counts the 20 bytes between itself and the block, which starts at ext + 24.
        EXPECT_EQ(Be32(*k.file, ext), k.blockSize + 20);
        EXPECT_EQ(Be16(*k.file, ext + 12), 0x1000u);
        EXPECT_EQ(Be32(*k.file, ext + 20), k.blockSize);
        EXPECT_EQ(Str(*k.file, ext + 24, 4), k.block);
        EXPECT_EQ(k.file->size(), ext + 24 + k.blockSize + ((ext + 24 + k.blockSize) & 1));
    }
    const size_t plex = Be32(p, 16) + 24;
    EXPECT_EQ(Be32(p, plex + 8), 324u);
    // The creation time in BCD, one decimal digit to four bits: the year 2026 is 0x20 0x26, not
    // 0x07EA.
    const uint8_t bcd[] = {0x20, 0x26, 0x12, 0x27, 0x17, 0x30, 0x05};
    EXPECT_TRUE(std::equal(bcd, bcd + 7, p.begin() + plex + 40 + 15));
    EXPECT_TRUE(std::equal(bcd, bcd + 7, p.begin() + plex + 324 + 6 + 11));
    EXPECT_EQ(Be32(p, plex + 324 + 6 + 60), 0xFFFFFFFFu);
    const size_t clex = Be32(c, 24) + 24 + 48;
    EXPECT_EQ(Be32(c, clex), 18u);
    EXPECT_EQ(c[clex + 12], 4u); // 720 wide
    EXPECT_EQ(c[clex + 13], 100u);
    // Constraint flag 1, the only one set, lands in the second bit from the top.
    EXPECT_EQ(c[clex + 14], 0x40);
    EXPECT_EQ(c[clex + 15], 40u);
}

TEST_F(BdPlaylists, MediainfoReadsTheDuration) {
    if (testsupport::RunCommand("command -v mediainfo >/dev/null") != 0)
        GTEST_SKIP() << "mediainfo is needed";
    // The three files share the number 00000 and lie as on a disc, so a reader can get from the
    // playlist to its clip information and stream.
    const std::string folder = dir_.str() + "/BDMV";
    std::filesystem::create_directories(folder + "/PLAYLIST");
    std::filesystem::create_directories(folder + "/CLIPINF");
    std::filesystem::create_directories(folder + "/STREAM");
    WriteBytes(folder + "/PLAYLIST/00000.mpls", PlayList(0));
    WriteBytes(folder + "/CLIPINF/00000.clpi", ClipInfo());
    std::filesystem::copy_file(path_, folder + "/STREAM/00000.m2ts");
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(
                  "mediainfo --Inform='General;%Duration%' " + folder + "/PLAYLIST/00000.mpls", &out),
              0);
    // 45 ticks of the 45 kHz clock make one millisecond.
    const double ms = (record_.outReference + record_.pictureDuration - record_.inTime) / 45.0;
    // std::stod throws on empty text, so an empty answer is caught first.
    ASSERT_FALSE(out.empty());
    EXPECT_NEAR(std::stod(out), ms, 2.0) << out;
}
