// EVO scan over several files and the VOBU links patched into the navigation packs.
#include "hddvd/EvoScan.h"
#include "hdauthor.h"
#include "hddvd/NavPackScanner.h"
#include "test_mux_streams.h"
#include "TestSupport.h"
#include "test_navpack_fixture.h"

#include <gtest/gtest.h>

using namespace navtest;
using namespace hdauthor;
using testsupport::ScopedTempDir;

namespace {

// Owns the temporary EVO files of one test and the path list pointing at them. EvoPaths refers
// into slots and names, so this object must outlive every use of what Make returns.
struct Files {
    ScopedTempDir dir;
    std::vector<std::wstring> names;
    std::vector<const wchar_t*> slots;

    EvoPaths Make(const std::vector<Bytes>& parts) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string n = dir.file("part" + std::to_string(i) + ".evo");
            WriteBytes(n, parts[i]);
            names.push_back(Wide(n));
        }
        // The pointers are taken in a second pass because a growing names vector may move its
        // strings, which would leave earlier c_str() pointers dangling. Both vectors are appended
        // to, so Make is meant to run once per object.
        for (const std::wstring& n : names)
            slots.push_back(n.c_str());
        slots.push_back(L""); // the list ends at the first empty slot
        // The count includes the empty slot that ends the list: two parts give three slots.
        return {slots.data(), uint32_t(slots.size())};
    }
    Bytes Read(size_t i) const { return ReadBytes(std::filesystem::path(names[i]).string()); }
};

// A record is twelve little-endian 32-bit words, 48 bytes. Record 2, word 3 is therefore read at
// byte 48 * 2 + 4 * 3 = 108.
uint32_t RecordWord(const HdMemBlock records, uint32_t r, uint32_t w) {
    return GetLe32(records + 48 * r + 4 * w);
}

// Progress callback that checks the index stays below the total and that the caller's value 7
// arrives unchanged. Its result of 0 lets the scan run on, whereas Cancel stops it with a nonzero
// code.
uint32_t CountCalls(const EvoScanProject*, uint32_t total, uint32_t current, uint32_t user) {
    EXPECT_LT(current, total);
    EXPECT_EQ(user, 7u);
    return 0;
}

uint32_t DropPacks(const uint8_t*, uint32_t, uintptr_t) {
    return 0;
}

uint32_t Cancel(const EvoScanProject*, uint32_t, uint32_t, uint32_t) {
    return 0x04010000u;
}

} // namespace

TEST(EvoScan, RecordsAndCellsOverTwoFiles) {
    Bytes a, b;
    // The last argument is the number of data packs after the navigation pack, so the four units
    // take 2, 1, 3 and 1 sectors. Numbering runs on across files: the first unit of b begins at
    // sector 3.
    AppendVobu(a, {.start = 0, .end = 30030, .packClock = 0, .ref2 = 5}, 1);
    AppendVobu(a, {.start = 30030, .end = 60060, .packClock = 900000, .ref2 = 0}, 0);
    AppendVobu(b, {.start = 60060, .end = 90090, .vobId = 3, .packClock = 900001}, 2);
    AppendVobu(b, {.start = 90090, .end = 93093, .packClock = 1800000}, 0);
    Files f;
    const EvoPaths paths = f.Make({a, b});
    // A unit moves to the next cell when its pack clock reaches the next chapter start, by one
    // step at most. Clock 900000 opens cell 2; the duplicate start waits for the following unit,
    // so 900001 opens cell 3 and 1800000 opens cell 4.
    const uint64_t chapters[] = {0, 900000, 900000, 1800000};
    HdMemBlock records = nullptr;
    ASSERT_EQ(ScanHdDvdStream({.videoMode = 0}, {chapters, 4}, paths, &records, CountCalls, 7), 0u);
    // Frame counts come from the time span: 30030 / 3003 gives 10 for records 0 and 2, and 3003 /
    // 3003 gives 1 for record 3.
    ASSERT_EQ(HdMemSize(records), 4u * 48);
    // firstSector, lastSector, packClock, startTime, frames, objectNumber, cell, ref1..3
    const uint32_t expect[4][9] = {{0, 1, 0, 0, 10, 1, 1, 0, 5},
                                   {2, 2, 900000, 30030, 1, 1, 2, 0, 0},  // DSI 16-19 = 0: one frame
                                   {3, 5, 900001, 60060, 10, 3, 3, 0, 1}, // a repeated start: one step
                                   {6, 6, 1800000, 90090, 1, 1, 4, 0, 1}};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t w = 0; w < 9; ++w)
            EXPECT_EQ(RecordWord(records, r, w), expect[r][w]) << "record " << r << " word " << w;
    uint32_t sectors = 0;
    EXPECT_EQ(StreamSectors({}, paths, &sectors), 0u);
    EXPECT_EQ(sectors, 7u);
    HdMemFree(&records);
}

TEST(EvoScan, BadStreams) {
    Bytes nav, data, split;
    AppendVobu(nav, {}, 0);
    AppendPack(data, 0);
    AppendVobu(split, {}, 0);
    struct Case {
        const char* what;
        std::vector<Bytes> parts;
        uint32_t result;
    };
    // The failures have distinct codes: a stream that begins with a data pack, one with no packs,
    // and one where a file does not hold whole 2048-byte packs. The split case has a complete pack
    // across both files, but the scan still refuses it.
    const Case cases[] = {
        {"starts without navigation pack", {data, nav}, 0xFFFFFFFBu},
        {"empty", {Bytes{}}, 0xFFFFFFFDu},
        {"navigation pack split over two files",
         {Bytes(split.begin(), split.begin() + 1000), Bytes(split.begin() + 1000, split.end())},
         0x0401232Du},
        {"truncated pack", {Bytes(nav.begin(), nav.begin() + 2000)}, 0x0401232Du},
    };
    for (const Case& c : cases) {
        Files f;
        HdMemBlock records = nullptr;
        EXPECT_EQ(ScanHdDvdStream({}, {}, f.Make(c.parts), &records, nullptr, 0), c.result) << c.what;
        // A failed scan must leave no record block behind, so the caller's handle still reports
        // the null size.
        EXPECT_EQ(HdMemSize(records), HD_MEM_NULL_SIZE) << c.what;
        HdMemFree(&records);
    }
    Files f;
    const std::wstring missing = Wide(f.dir.file("missing.evo"));
    // There is no empty slot here; the count of 1 bounds the list instead.
    const wchar_t* slots[] = {missing.c_str()};
    HdMemBlock records = nullptr;
    EXPECT_EQ(ScanHdDvdStream({}, {}, {slots, 1}, &records, nullptr, 0), 0x0401232Du);
    uint32_t sectors = 1;
    EXPECT_EQ(StreamSectors({}, {slots, 1}, &sectors), 0x0401232Du);
    Files g;
    // The callback's nonzero code comes back unchanged as the result of the scan.
    EXPECT_EQ(ScanHdDvdStream({}, {}, g.Make({nav}), &records, Cancel, 0), 0x04010000u);
}

TEST(EvoScan, LinksOfThirtyUnitsHalfASecondApart) {
    Bytes s;
    // At 90 kHz, 45000 ticks are half a second. One data pack follows the navigation pack, so a
    // unit is 4096 bytes and unit i starts at sector 2 * i.
    for (uint32_t i = 0; i < 30; ++i)
        AppendVobu(s, {.start = 45000 * i, .end = 45000 * (i + 1), .packClock = 45000 * i}, 1);
    Files f;
    const EvoPaths paths = f.Make({s});
    HdMemBlock records = nullptr;
    ASSERT_EQ(ScanHdDvdStream({}, {}, paths, &records, nullptr, 0), 0u);
    ASSERT_EQ(LinkHdDvdVobus({}, paths, records), 0u);
    const Bytes out = f.Read(0);
    ASSERT_EQ(out.size(), s.size());
    // Reads a big-endian word of a unit's DSI data, which starts 1294 bytes into its navigation
    // pack.
    auto dsiWord = [&](uint32_t vobu, uint32_t offset) { return GetBe32(&out[vobu * 4096 + 1294 + offset]); };
    // A link is a distance in sectors with bit 31 set. It carries no sign: VOBU 0 to 2 is 4
    // sectors, giving 0x80000004, and the same distance backwards has the same value.
    auto link = [](uint32_t from, uint32_t to) {
        return ((to > from ? to - from : from - to) * 2) | 0x80000000u;
    };
    auto forward = [&](uint32_t vobu, uint32_t entry) { return dsiWord(vobu, 366 + 4 * entry); };
    // VOBU 0: entry 18 -> VOBU 2, 17..4 -> VOBUs 3..16, 3 -> 21, 2 -> 29 (the final VOBU), 1, 0 empty.
    EXPECT_EQ(forward(0, 18), link(0, 2));
    for (uint32_t e = 4; e <= 17; ++e)
        EXPECT_EQ(forward(0, e), link(0, 20 - e)) << "entry " << e;
    EXPECT_EQ(forward(0, 3), link(0, 21));
    EXPECT_EQ(forward(0, 2), link(0, 29));
    // Entries that reach too far past the end stay empty, while entry 2 above settles for the
    // final unit. An empty table entry is 0x3FFFFFFF, as is the missing previous unit at 446; the
    // words at 362 and 526 use 0xBFFFFFFF instead.
    EXPECT_EQ(forward(0, 1), 0x3FFFFFFFu);
    EXPECT_EQ(forward(0, 0), 0x3FFFFFFFu);
    EXPECT_EQ(dsiWord(0, 362), link(0, 1));
    EXPECT_EQ(dsiWord(0, 442), link(0, 1));
    EXPECT_EQ(dsiWord(0, 446), 0x3FFFFFFFu);
    EXPECT_EQ(dsiWord(0, 526), 0xBFFFFFFFu);
    // VOBU 29: no next, previous 28, backward entry 0 -> 27 and 1 -> 26.
    EXPECT_EQ(dsiWord(29, 362), 0xBFFFFFFFu);
    EXPECT_EQ(dsiWord(29, 446), link(29, 28));
    EXPECT_EQ(dsiWord(29, 450), link(29, 27));
    EXPECT_EQ(dsiWord(29, 454), link(29, 26));
    EXPECT_EQ(dsiWord(29, 44), 0u);
    // The value is where the last frame of the final unit starts. Frame steps of 3003 fit 14 times
    // into 45000 (42042), and a fifteenth step would pass the end, so the result is 1305000 +
    // 42042 = 1347042.
    EXPECT_EQ(dsiWord(29, 48), 29 * 45000u + 14 * 3003u);
    // Byte 27 carries the cell number from the record. Without chapters the whole stream is cell
    // 1.
    EXPECT_EQ(out[29 * 4096 + 1294 + 27], 1u);
    HdMemFree(&records);
}

TEST(EvoScan, LinksStayInsideACellAndPatchASplitPack) {
    Bytes s;
    AppendVobu(s, {.start = 0, .end = 45000, .packClock = 0}, 0);
    AppendVobu(s, {.start = 45000, .end = 90000, .packClock = 45000}, 0);
    AppendVobu(s, {.start = 90000, .end = 135000, .packClock = 90000}, 0);
    // The records come from an unsplit copy because the scan rejects a navigation pack cut by a
    // file boundary. They stay valid for the split copy, since sectors are counted over the joined
    // files.
    Files scanFiles;
    HdMemBlock records = nullptr;
    const uint64_t chapters[] = {0, 90000};
    ASSERT_EQ(ScanHdDvdStream({}, {chapters, 2}, scanFiles.Make({s}), &records, nullptr, 0), 0u);
    // The same stream in two files that cut the second navigation pack.
    Files f;
    // Byte 3548 lies 206 bytes into the DSI data of VOBU 1, which begins at 3342. Word 48 then
    // falls in the first file and words 362 and 446 in the second, so patching this pack has to
    // write to both.
    const size_t cut = 2048 + 1500;
    const EvoPaths paths = f.Make({Bytes(s.begin(), s.begin() + cut), Bytes(s.begin() + cut, s.end())});
    ASSERT_EQ(LinkHdDvdVobus({}, paths, records), 0u);
    Bytes out = f.Read(0);
    const Bytes tail = f.Read(1);
    out.insert(out.end(), tail.begin(), tail.end());
    ASSERT_EQ(out.size(), s.size());
    EXPECT_EQ(GetBe32(&out[2048 + 1294 + 446]), 0x80000001u) << "VOBU 1 links back to VOBU 0";
    EXPECT_EQ(GetBe32(&out[2048 + 1294 + 362]), 0xBFFFFFFFu) << "VOBU 2 lies in the next cell";
    EXPECT_EQ(out[4096 + 1294 + 27], 2u);
    // VOBU 1 itself starts at 45000, but this word is taken from the last unit of the stream,
    // which starts at 90000. The cell boundary that stops the links does not limit it.
    EXPECT_EQ(GetBe32(&out[2048 + 1294 + 48]), 90000u + 3003u * 14);

    Files shorter; // records of a longer stream than the files hold
    // These files hold two packs while the records describe three, so linking fails on the absent
    // sector. A file that cannot be opened gets a different code below, and also differs from what
    // the scan returns for it.
    EXPECT_EQ(LinkHdDvdVobus({}, shorter.Make({Bytes(s.begin(), s.begin() + 4096)}), records), 0x0401232Du);
    const std::wstring missing = Wide(shorter.dir.file("missing.evo"));
    const wchar_t* slots[] = {missing.c_str()};
    EXPECT_EQ(LinkHdDvdVobus({}, {slots, 1}, records), 0x0401232Cu);
    HdMemFree(&records);
}

// Our own program-stream multiplexer's units scan and link as the stream lays them out.
TEST(EvoScan, ScansAndLinksTheProgramStreamMultiplexerOutput) {
    std::string types;
    for (int g = 0; g < 6; ++g)
        types += "IPBBPBBPBBPB";
    const auto units = muxtest::Mpeg2Units(types, 9000);
    muxtest::Sink sink;
    MuxerContext ctx = nullptr;
    ASSERT_EQ(InitMuxer(&ctx, 1, &muxtest::Sink::Write, sink.User()), 0u);
    MuxStream video = nullptr;
    ASSERT_EQ(AddStream(ctx, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    for (const Bytes& u : units)
        ASSERT_EQ(MuxData(ctx, video, u.data(), uint32_t(u.size()), nullptr, 0), 0u);
    ASSERT_EQ(ExitMuxer(ctx), 0u);

    // The navigation packs are located independently of the scan and serve as the reference for
    // both the records and the links.
    std::vector<uint32_t> navs;
    for (size_t k = 0; k < sink.data.size() / 2048; ++k)
        if (IsNavigationPack(sink.data.data() + k * 2048))
            navs.push_back(uint32_t(k));
    // Three units guarantee a first, a middle and a last one, so links with and without a
    // successor are both checked.
    ASSERT_GE(navs.size(), 3u);
    Files f;
    const EvoPaths paths = f.Make({sink.data});
    HdMemBlock records = nullptr;
    ASSERT_EQ(ScanHdDvdStream({.videoMode = 1}, {}, paths, &records, nullptr, 0), 0u);
    ASSERT_EQ(HdMemSize(records), navs.size() * 48);
    // The client-side scanner finds the same units in the same stream.
    const std::wstring info = Wide(f.dir.file("scan.inf"));
    StreamScanParamsW params{};
    params.scanInfoFile = info.c_str();
    params.cellLength = 900000;
    StreamScanState state = nullptr;
    ASSERT_EQ(nppBeginStreamScanW(&params, DropPacks, 0, &state), 0u);
    ASSERT_EQ(nppScanBuffer(state, sink.data.data(), uint32_t(sink.data.size())), 0u);
    ASSERT_EQ(nppEndStreamScan(state), 0u);
    const Bytes scanInfo = ReadBytes(f.dir.file("scan.inf"));
    // The scan info file has 8 bytes ahead of its 48-byte records, hence the offset in the
    // comparison below.
    ASSERT_EQ(scanInfo.size(), 8 + navs.size() * 48);
    for (size_t u = 0; u < navs.size(); ++u)
        for (uint32_t w : {0u, 1u, 3u, 4u})
            EXPECT_EQ(GetLe32(&scanInfo[8 + 48 * u + 4 * w]), RecordWord(records, uint32_t(u), w))
                << u << "/" << w;

    ASSERT_EQ(LinkHdDvdVobus({.videoMode = 1}, paths, records), 0u);
    const Bytes out = f.Read(0);
    const uint32_t total = uint32_t(out.size() / 2048);
    for (size_t u = 0; u < navs.size(); ++u) {
        // The last unit runs to the end of the stream. Unit lengths vary here, so the expected
        // link is the measured distance between navigation packs, not a fixed stride.
        const uint32_t next = u + 1 < navs.size() ? navs[u + 1] : total;
        EXPECT_EQ(RecordWord(records, uint32_t(u), 0), navs[u]);
        EXPECT_EQ(RecordWord(records, uint32_t(u), 1), next - 1);
        const uint8_t* dsi = out.data() + navs[u] * 2048 + 1294;
        EXPECT_EQ(GetBe32(dsi + 362), u + 1 < navs.size() ? (next - navs[u]) | 0x80000000u : 0xBFFFFFFFu)
            << u;
    }
    HdMemFree(&records);
}
