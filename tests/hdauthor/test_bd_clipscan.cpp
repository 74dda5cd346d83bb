// The clip stream scan: program tables, picture entries, rate and times on clips made by our own
// multiplexer; broken streams; H.264 picture types beside ffprobe; the chapter-time lookup.
#include "bluray/ClipScan.h"

#include "support/HdString.h"

#include "test_bd_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace bdtest;

namespace {

// A packet here is 192 bytes: a 4-byte arrival header, then the 188-byte transport packet whose
// sync byte is at offset 4.
uint32_t Pid(const Bytes& b, size_t packet) {
    return muxtest::Pid(b.data() + packet * 192);
}

// Writes the 30-bit arrival time, high byte first, and keeps the top two bits of the first byte,
// which are not part of the time. A value of 1250 becomes 00 00 04 E2 when those bits are clear.
void SetArrival(Bytes& b, size_t packet, uint32_t ats) {
    uint8_t* sp = b.data() + packet * 192;
    sp[0] = static_cast<uint8_t>((sp[0] & 0xC0) | ((ats >> 24) & 0x3F));
    sp[1] = static_cast<uint8_t>(ats >> 16);
    sp[2] = static_cast<uint8_t>(ats >> 8);
    sp[3] = static_cast<uint8_t>(ats);
}

// Offset of the first packet of pid (that starts a unit when `start`).
size_t FirstPacket(const Bytes& b, uint32_t pid, bool start = true) {
    // Byte 5 is the second byte of the transport header, and its bit 0x40 marks a packet in which
    // a unit starts. When nothing matches, the test is marked as failed but goes on with packet 0.
    for (size_t i = 0; i * 192 < b.size(); ++i)
        if (Pid(b, i) == pid && (!start || (b[i * 192 + 5] & 0x40)))
            return i;
    ADD_FAILURE() << "no packet of pid " << pid;
    return 0;
}

// Scan writes the bytes to clip.m2ts and starts from empty results, so one test can scan several
// streams in turn. The file stays in dir_ until the next Scan, and the H.264 test relies on that
// when it runs ffprobe on it.
class BdClipScan : public ::testing::Test {
protected:
    HdResult Scan(const Bytes& b) {
        const std::string path = dir_.file("clip.m2ts");
        WriteBytes(path, b);
        entries_.clear();
        scan_ = BdStreamScan{};
        return ScanTransportStream(hdauthor::Utf8ToWide(path.c_str()).c_str(), nullptr, nullptr, &scan_,
                                   &entries_);
    }
    testsupport::ScopedTempDir dir_;
    BdStreamScan scan_;
    BdScanList entries_;
};

} // namespace

TEST_F(BdClipScan, Mpeg2ClipGivesTablesPicturesAndTimes) {
    const std::string types = "IPBBPBBIPBBPBBIPBB";
    const Bytes clip = MuxMpeg2Clip(types, 2);
    ASSERT_EQ(Scan(clip), 0u);
    EXPECT_EQ(scan_.pmtPid, 0x0100u);
    EXPECT_EQ(scan_.pcrPid, 0x1001u);
    EXPECT_EQ(scan_.videoPid, 0x1011u);
    ASSERT_EQ(scan_.audioCount, 2u);
    EXPECT_EQ(scan_.audioPids[0], 0x1100u);
    EXPECT_EQ(scan_.audioPids[1], 0x1101u);
    EXPECT_EQ(scan_.packetCount, clip.size() / 192);
    EXPECT_EQ(scan_.firstVideoPacket, FirstPacket(clip, 0x1011, false));
    // A 188-byte packet every 846 ticks of the 27 MHz clock: 188 * 27000000 / 846 = 6000000 bytes
    // a second.
    EXPECT_EQ(scan_.recordingRate, 5076000000u / 846); // the multiplexer's packet spacing

    ASSERT_EQ(entries_.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries_[i].pictureType, std::string("?IPB").find(types[i]));
        EXPECT_EQ(Pid(clip, entries_[i].packet), 0x1011u);
        if (i) {
            EXPECT_GT(entries_[i].packet, entries_[i - 1].packet);
        }
    }
    // Entries keep the 90 kHz times of the stream, while inTime and outReference count at 45 kHz,
    // hence the halving.
    EXPECT_EQ(scan_.inTime, entries_.front().pts / 2);
    // The clip ends with its last picture shown (a P before the closing B pictures in stream
    // order), not at its last I picture: from IN to OUT and one picture more, 18 pictures at 25 Hz.
    uint64_t lastShown = 0;
    for (const BdScanEntry& e : entries_)
        lastShown = std::max(lastShown, e.pts);
    EXPECT_GT(lastShown, entries_[14].pts);
    EXPECT_EQ(scan_.outReference, lastShown / 2);
    // One picture at 25 Hz is 45000 / 25 = 1800 units.
    EXPECT_EQ(scan_.pictureDuration, 1800u);
    EXPECT_EQ(scan_.outReference + scan_.pictureDuration - scan_.inTime, 18u * 1800u);
    // Unlike inTime and outReference, the duration stays in 90 kHz units, and it runs to the start
    // of the last picture: 17 steps of 3600, not 18.
    EXPECT_EQ(scan_.duration, lastShown - entries_.front().pts);
}

// The rate comes from the smallest arrival step between packets. The clip is given an even step of
// 1000 first, so that the smaller step planted afterwards decides the result.
TEST_F(BdClipScan, RecordingRateFromSmallestArrivalStep) {
    Bytes clip = MuxMpeg2Clip("IPB", 0);
    for (size_t i = 0; i * 192 < clip.size(); ++i)
        SetArrival(clip, i, static_cast<uint32_t>(i * 1000));
    // 0, 100, 250 at the start of a piece: the smallest step is 100.
    SetArrival(clip, 32, 0);
    // Packet 32 begins the second piece of 6144 bytes, since 32 * 192 = 6144. Its time falls back
    // from 31000 to 0, and the expected rate shows that this drop is not taken as the smallest
    // step.
    SetArrival(clip, 33, 100);
    SetArrival(clip, 34, 250);
    SetArrival(clip, 35, 1250);
    ASSERT_EQ(Scan(clip), 0u);
    // 188 * 27000000 / 100, from the step between packets 32 and 33.
    EXPECT_EQ(scan_.recordingRate, 50760000u);

    // One arrival time for every packet: no rate can be formed.
    for (size_t i = 0; i * 192 < clip.size(); ++i)
        SetArrival(clip, i, 5000);
    // With all steps zero there is nothing to divide by, so the scan fails and leaves no entries.
    EXPECT_EQ(Scan(clip), kBdErrScanNoData);
    EXPECT_TRUE(entries_.empty());
}

TEST_F(BdClipScan, BrokenStreamsFailWithTheirCode) {
    const Bytes good = MuxMpeg2Clip("IPBBIPBB", 1);
    const size_t pat = FirstPacket(good, 0), pmt = FirstPacket(good, 0x100),
                 video = FirstPacket(good, 0x1011);
    // The byte offsets in the table below count on the PES header starting at byte 8 of the
    // packet, with no adaptation field before it. Its stream id is then at byte 11.
    ASSERT_EQ(good[video * 192 + 8 + 3], 0xE0); // PES start right after the header
    // Byte 16 holds the length of the optional PES header data, which begins at byte 17. With 5
    // bytes of it, the picture data starts at 22.
    const size_t payload = 17 + good[video * 192 + 16];
    struct Case {
        const char* what;
        size_t packet, byte;
        uint8_t value;
        HdResult want;
    };
    // Offsets count from the start of the 192-byte packet. In a table packet, 8 is the pointer, 9
    // the table id and 10 the upper part of the section length: 0xBF makes the length at least
    // 0xF00, or 3840, and 0xB5 at least 0x500, or 1280, both beyond a 188-byte packet. In the
    // video packet, clearing byte 15 removes the flag that announces a PTS.
    const Case cases[] = {
        {"sync byte", 40, 4, 0x00, kBdErrNoSync},
        {"PAT table id", pat, 9, 0x02, kBdErrPat},
        {"PAT section length past the packet", pat, 10, 0xBF, kBdErrPat},
        {"PAT pointer past the packet", pat, 8, 0xF0, kBdErrPat},
        {"PMT table id", pmt, 9, 0x00, kBdErrPmt},
        {"PMT section length past the packet", pmt, 10, 0xB5, kBdErrPmt},
        {"PES header length past the packet", video, 16, 0xFF, kBdErrNoMpegSync},
        {"no start code in the payload", video, payload, 0x47, kBdErrNoMpegSync},
        {"extension start code", video, payload + 3, 0xB5, kBdErrNotPicture},
        {"PES without PTS", video, 15, 0x00, kBdErrNoPts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte is changed in a fresh copy, so a case never sees the damage of the one before.
        // Failed scans must also hand back no entries.
        Bytes b = good;
        b[c.packet * 192 + c.byte] = c.value;
        EXPECT_EQ(Scan(b), c.want);
        EXPECT_TRUE(entries_.empty());
    }
    // A PMT whose stream loop claims more than its section: read only inside the packet.
    Bytes b = good;
    // Bytes 10 and 11 of the PMT section give the length of the program descriptors. Set to
    // 0x0FFF, they put the start of the stream list 4095 bytes further on, so no stream is found.
    b[pmt * 192 + 9 + 10] = 0x0F;
    b[pmt * 192 + 9 + 11] = 0xFF;
    EXPECT_EQ(Scan(b), kBdErrScanNoData); // no video PID: no pictures

    // A partial last packet is left out; an empty file has nothing to scan; a missing one fails.
    b = good;
    // Cutting 100 bytes leaves 92 of the last packet, and the integer division below no longer
    // counts it.
    b.resize(b.size() - 100);
    EXPECT_EQ(Scan(b), 0u);
    EXPECT_EQ(scan_.packetCount, b.size() / 192);
    EXPECT_EQ(Scan(Bytes{}), kBdErrScanNoData);
    BdStreamScan s;
    BdScanList l;
    // The folder itself does not exist, so the system's path error comes back as the result
    // instead of a scan code.
    EXPECT_EQ(ScanTransportStream(L"/nonexistent/clip.m2ts", nullptr, nullptr, &s, &l),
              static_cast<HdResult>(ERROR_PATH_NOT_FOUND));
}

TEST_F(BdClipScan, ProgressAndCancel) {
    const Bytes clip = MuxMpeg2Clip("IPBBIPBB", 1);
    struct Seen {
        std::vector<uint32_t> fractions;
        HdResult answer = 0;
    } seen;
    // Only the third call returns `answer`. It is 0 in the first run, which therefore goes to the
    // end, and the cancel code in the second.
    auto report = [](void* user, uint32_t fraction) -> HdResult {
        auto* s = static_cast<Seen*>(user);
        s->fractions.push_back(fraction);
        return s->fractions.size() == 3 ? s->answer : 0;
    };
    const std::string path = dir_.file("p.m2ts");
    WriteBytes(path, clip);
    const std::wstring wpath = hdauthor::Utf8ToWide(path.c_str());
    ASSERT_EQ(ScanTransportStream(wpath.c_str(), report, &seen, &scan_, &entries_), 0u);
    // One report for a piece of 6144 bytes, which is 32 packets.
    ASSERT_EQ(seen.fractions.size(), clip.size() / 6144);
    // Progress is a fraction of 65536, rounded down, so the last report is exactly 65536.
    EXPECT_EQ(seen.fractions[0], 65536u * 6144 / clip.size());
    EXPECT_EQ(seen.fractions.back(), 65536u);
    seen = Seen{{}, HD_ERR_CANCELLED_403};
    // This test calls the scan directly and not through Scan, so it has to empty the list itself.
    // Otherwise the entries of the first run would blur the check after the cancelled one.
    entries_.clear();
    EXPECT_EQ(ScanTransportStream(wpath.c_str(), report, &seen, &scan_, &entries_), HD_ERR_CANCELLED_403);
    EXPECT_EQ(seen.fractions.size(), 3u);
    EXPECT_TRUE(entries_.empty());
}

TEST_F(BdClipScan, H264PictureTypesMatchFfprobe) {
    const Bytes es = FfmpegH264(dir_.str(), 30);
    if (es.empty())
        GTEST_SKIP() << "ffmpeg with libx264 is needed";
    const Bytes clip = MuxH264Clip(es);
    ASSERT_EQ(Scan(clip), 0u);
    EXPECT_EQ(scan_.videoPid, 0x1011u);
    ASSERT_EQ(entries_.size(), 30u);
    std::string probe;
    ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v -show_entries frame=pts,pict_type "
                                      "-of csv=p=0 " +
                                          dir_.file("clip.m2ts"),
                                      &probe),
              0);
    // ffprobe lists frames in display order and the scan in stream order, so the two are matched
    // by PTS and not by position.
    std::map<uint64_t, char> typeAt;
    std::istringstream lines(probe);
    for (std::string line; std::getline(lines, line);) {
        // A line is the PTS, a comma and the type letter. Lines without a comma are skipped, and
        // the size check below catches a frame lost that way.
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            typeAt[std::stoull(line.substr(0, comma))] = line[comma + 1];
    }
    ASSERT_EQ(typeAt.size(), 30u) << probe;
    uint32_t intra = 0;
    for (const BdScanEntry& e : entries_) {
        SCOPED_TRACE(e.pts);
        // Must come before the lookup: operator[] on a missing time would add an empty entry to
        // the map instead of failing.
        ASSERT_EQ(typeAt.count(e.pts), 1u);
        EXPECT_EQ(e.pictureType, std::string("?IPB").find(typeAt[e.pts]));
        intra += e.pictureType == kBdPictureI;
    }
    EXPECT_EQ(intra, 3u); // keyint 12 over 30 frames

    // The AVC parameter scan takes profile and level from the first SPS, once.
    std::string level;
    ASSERT_EQ(
        testsupport::RunCommand("ffprobe -v error -select_streams v -show_entries stream=level -of csv=p=0 " +
                                    dir_.file("clip.m2ts"),
                                &level),
        0);
    BdProjectContext* project = nullptr;
    ASSERT_EQ(CreateBdProject(L"", L"", L"", nullptr, 0, &project), 0u);
    BdRecord record;
    record.source = hdauthor::Utf8ToWide(dir_.file("clip.m2ts").c_str());
    ASSERT_EQ(ScanBdAvcParameters(project, &record), 0u);
    // 100 is the profile number of High, which the ffmpeg command asks for.
    EXPECT_EQ(record.profileIdc, 100u);
    EXPECT_EQ(record.levelIdc, static_cast<uint32_t>(std::stoul(level)));
    // A value that is already set must survive another scan: 77 differs from the stream's 100, so
    // an overwrite would show.
    record.profileIdc = 77;
    ASSERT_EQ(ScanBdAvcParameters(project, &record), 0u);
    EXPECT_EQ(record.profileIdc, 77u);
    FreeBdProject(&project);
}

TEST_F(BdClipScan, RecordScanStoresResultsAndReportsItsPhase) {
    const Bytes clip = MuxMpeg2Clip("IPBBIPBB", 2);
    const std::string path = dir_.file("00001.m2ts");
    WriteBytes(path, clip);
    struct Calls {
        std::vector<uint32_t> phases;
    } calls;
    auto callback = [](uint32_t, uint32_t, uint32_t phase, uintptr_t user) -> uint32_t {
        reinterpret_cast<Calls*>(user)->phases.push_back(phase);
        return 0;
    };
    BdProjectContext* project = nullptr;
    ASSERT_EQ(CreateBdProject(L"", L"", L"", callback, reinterpret_cast<uintptr_t>(&calls), &project), 0u);
    // The same clip is scanned once as a clip and once as a menu. The stored values must agree,
    // and only the first reported phase differs.
    for (uint32_t kind : {kBdRecordClip, kBdRecordMenu}) {
        BdRecord record;
        record.kind = kind;
        record.audioCount = 2;
        BdScanList list;
        // Starts at a value other than 0, to prove that the scan writes the count when there is no
        // graphics stream.
        uint32_t graphics = 7;
        calls.phases.clear();
        ASSERT_EQ(
            ScanClipStream(project, &record, 0, hdauthor::Utf8ToWide(path.c_str()).c_str(), &list, &graphics),
            0u);
        EXPECT_EQ(graphics, 0u); // no graphics stream
        EXPECT_EQ(record.packetCount, clip.size() / 192);
        EXPECT_EQ(record.audio[0].pid, 0x1100u);
        EXPECT_EQ(record.audio[1].pid, 0x1101u);
        EXPECT_EQ(record.videoPid, 0x1011u);
        EXPECT_EQ(record.pmtPid, 0x100u);
        EXPECT_EQ(record.inTime, list.front().pts / 2);
        ASSERT_FALSE(calls.phases.empty());
        EXPECT_EQ(calls.phases.front(), kind == kBdRecordClip ? kBdPhaseClipScan : kBdPhaseMenuScan);
    }
    FreeBdProject(&project);
}

TEST(BdMarkTime, LooksUpIntraPictures) {
    // I at 1000 (packet 10), B, I at 46000 (packet 70000), I at 91000 (packet 140000).
    const BdScanList list = {
        {10, 1, 1000}, {20, 3, 4600}, {70000, 1, 46000}, {70100, 2, 50000}, {140000, 1, 91000}};
    struct Case {
        uint64_t time;
        uint32_t limit, want;
    };
    const Case cases[] = {
        {0, 0, 500},        {1, 0, 23000},      {45000, 0, 23000}, {45001, 0, 45500}, {1u << 30, 0, 45500},
        {0, 100000, 23000}, {0, 140000, 45500}, {0, 5, 500},       {0, 9, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMarkTime(list, c.time, c.limit), c.want) << c.time << " limit " << c.limit;
    // An empty list yields 0 and is not an error.
    EXPECT_EQ(FindMarkTime({}, 0, 0), 0u);

    // Several pairs sit on both sides of a step: 0x1FFFF bytes still give code 1 and 0x20000 give
    // 2. Code 7 is open at the top, as the last pair shows.
    const std::pair<uint64_t, uint32_t> sizes[] = {{0, 1},        {0x1FFFF, 1},  {0x20000, 2},   {0x5FFFF, 3},
                                                   {0x60000, 4},  {0x8FFFF, 4},  {0xDFFFF, 5},   {0xE0000, 6},
                                                   {0x13FFFF, 6}, {0x140000, 7}, {1ull << 40, 7}};
    for (const auto& [bytes, code] : sizes)
        EXPECT_EQ(EpSizeCode(bytes), code) << bytes;
}
