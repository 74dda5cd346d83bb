// Navigation-pack scanner: unit hand-over, cell numbers, scan-info file and bad input.
#include "hddvd/NavPackScanner.h"
#include "hdauthor.h"
#include "TestSupport.h"
#include "test_navpack_fixture.h"

#include <gtest/gtest.h>

using namespace navtest;
using testsupport::ScopedTempDir;

namespace {

// Feeds synthetic packs to the navigation-pack scanner and checks what it hands to the callback
// and what it writes to the scan-info file. A scan is begun with a way of numbering cells, fed in
// buffers of any size and ended. A unit is held back until the next one begins or the scan ends,
// so the last comes out only in nppEndStreamScan. The callback keeps copies of the units, and the
// tests compare these and the file byte by byte with values worked out by hand. The last test
// reads such files back.
struct Sink {
    std::vector<Bytes> units;
    uint32_t refuse = 0; // returned instead of 0 while non-zero
};

// Copies the packs, so the units can be compared after the call has returned. A refusal comes
// before the copy, so a unit offered twice is recorded once.
uint32_t Collect(const uint8_t* packs, uint32_t length, uintptr_t user) {
    auto* sink = reinterpret_cast<Sink*>(user);
    if (sink->refuse)
        return sink->refuse;
    sink->units.emplace_back(packs, packs + length);
    return 0;
}

// Members are initialised in the order they are declared: info needs dir, and wideInfo needs info,
// so they cannot be reordered. The scanner holds the address of sink while the scan runs, so the
// object must stay in place. Nothing ends the scan automatically; a test that begins one has to do
// it.
struct Scan {
    ScopedTempDir dir;
    std::string info = dir.file("scan.inf");
    std::wstring wideInfo = Wide(info);
    Sink sink;
    StreamScanState state = nullptr;

    // With listMode 0 cells are numbered by cellLength, with 1 by the list of start times. Fields
    // not set here stay zero.
    uint32_t Begin(uint8_t listMode, uint64_t cellLength, const std::vector<uint64_t>& starts = {}) {
        StreamScanParamsW p{};
        p.scanInfoFile = wideInfo.c_str();
        p.cellListMode = listMode;
        p.cellLength = cellLength;
        p.cellStarts = starts.data();
        p.cellStartCount = uint32_t(starts.size());
        return nppBeginStreamScanW(&p, Collect, reinterpret_cast<uintptr_t>(&sink), &state);
    }
};

// Units of 3, 4 and 1 packs: a navigation pack each, plus the number in the last argument. The
// third has a new vobId.
Bytes ThreeVobus() {
    Bytes s;
    AppendVobu(s, {.start = 0, .end = 15015, .vobId = 1}, 2);
    AppendVobu(s, {.start = 15015, .end = 30030, .vobId = 1}, 3);
    AppendVobu(s, {.start = 30030, .end = 33033, .vobId = 2}, 0);
    return s;
}

} // namespace

TEST(NavPackScanner, ThreeUnitsWholeOrInPiecesGiveTheSameOutput) {
    const Bytes stream = ThreeVobus();
    Bytes infoWhole;
    std::vector<Bytes> unitsWhole;
    // The stream has 8 packs, 16384 bytes. Pieces of 1000 bytes do not divide 2048, so packs are
    // cut at changing places and the last call brings 384 bytes. The whole stream has to go first,
    // as its results are the reference for the second round.
    for (uint32_t piece : {uint32_t(stream.size()), 1000u}) {
        Scan scan;
        ASSERT_EQ(scan.Begin(0, 90000), 0u);
        for (size_t at = 0; at < stream.size(); at += piece) {
            const uint32_t n = uint32_t(std::min<size_t>(piece, stream.size() - at));
            ASSERT_EQ(nppScanBuffer(scan.state, stream.data() + at, n), 0u);
        }
        EXPECT_EQ(scan.sink.units.size(), 2u) << "the last unit waits for the end";
        ASSERT_EQ(nppEndStreamScan(scan.state), 0u);
        ASSERT_EQ(scan.sink.units.size(), 3u);
        EXPECT_EQ(scan.sink.units[0].size(), 3u * 2048);
        EXPECT_EQ(scan.sink.units[1].size(), 4u * 2048);
        EXPECT_EQ(scan.sink.units[2].size(), 1u * 2048);
        // The output is the input with only the cell id and the search information replaced.
        Bytes joined, expected = stream;
        for (const Bytes& u : scan.sink.units)
            joined.insert(joined.end(), u.begin(), u.end());
        // Indexes of the navigation packs, from the unit sizes: 0, 0 + 3 and 3 + 4.
        for (size_t nav : {0u, 3u, 7u}) {
            uint8_t* p = expected.data() + nav * 2048;
            p[1294 + 27] = 1;
            // 42 big-endian words from offset 1656; the first and the last differ from the rest in
            // the top bit.
            for (int w = 0; w < 42; ++w)
                Be32(p + 1656 + 4 * w, (w == 0 || w == 41) ? 0xBFFFFFFFu : 0x3FFFFFFFu);
        }
        EXPECT_EQ(joined, expected);
        const Bytes info = ReadBytes(scan.info);
        // An 8-byte header, holding 1 and the number of packs, then 48 bytes per unit.
        ASSERT_EQ(info.size(), 8u + 3 * 48);
        EXPECT_EQ(GetLe32(&info[0]), 1u);
        EXPECT_EQ(GetLe32(&info[4]), 8u);
        // Words 0 and 1 are the first and last pack of the unit, word 3 its start time, word 5 the
        // vobId and word 6 the cell. Word 4 matches the length divided by 3003: 15015 / 3003 = 5,
        // and 1 for the last unit.
        const uint32_t expect[3][7] = {
            {0, 2, 0, 0, 5, 1, 1}, {3, 6, 0, 15015, 5, 1, 1}, {7, 7, 0, 30030, 1, 2, 1}};
        for (int r = 0; r < 3; ++r)
            for (int w = 0; w < 7; ++w)
                EXPECT_EQ(GetLe32(&info[8 + 48 * r + 4 * w]), expect[r][w])
                    << "record " << r << " word " << w;
        if (piece == stream.size()) {
            infoWhole = info;
            unitsWhole = scan.sink.units;
        } else {
            EXPECT_EQ(info, infoWhole);
            EXPECT_EQ(scan.sink.units, unitsWhole);
        }
    }
}

TEST(NavPackScanner, CellNumbers) {
    struct Case {
        uint8_t listMode;
        uint64_t cellLength;
        std::vector<uint64_t> starts;
        uint32_t start;
        uint32_t cell;
    };
    // By length, the cell is start / length + 1: 180000 / 90000 + 1 = 3, while 89999 still gives
    // 1. By list, it is the number of starts not after the unit: 90000 has two, so cell 2. An
    // empty list gives cell 1.
    const Case cases[] = {
        {0, 90000, {}, 180000, 3},
        {0, 90000, {}, 89999, 1},
        {0, 0x100000000ull + 90000, {}, 180000, 3}, // only the low word counts
        {1, 0, {0, 90000, 180000}, 0, 1},
        {1, 0, {0, 90000, 180000}, 89999, 1},
        {1, 0, {0, 90000, 180000}, 90000, 2}, // a unit at a cell start opens that cell
        {1, 0, {0, 90000, 180000}, 90001, 2},
        {1, 0, {0, 90000, 180000}, 180000, 3},
        {1, 0, {0, 90000, 180000}, 200000, 3},
        {1, 0, {}, 5000, 1},
    };
    for (const Case& c : cases) {
        Scan scan;
        ASSERT_EQ(scan.Begin(c.listMode, c.cellLength, c.starts), 0u);
        Bytes s;
        AppendVobu(s, {.start = c.start, .end = c.start + 3003}, 0);
        ASSERT_EQ(nppScanBuffer(scan.state, s.data(), uint32_t(s.size())), 0u);
        uint32_t held = 0;
        // Reports the bytes of the unit still held back, here its single pack.
        EXPECT_EQ(nppGetBuffer(scan.state, &held), 0u);
        EXPECT_EQ(held, 2048u);
        ASSERT_EQ(nppEndStreamScan(scan.state), 0u);
        ASSERT_EQ(scan.sink.units.size(), 1u);
        EXPECT_EQ(scan.sink.units[0][1294 + 27], c.cell) << "start " << c.start;
        const Bytes info = ReadBytes(scan.info);
        ASSERT_EQ(info.size(), 56u);
        // The same number has to stand in the pack and in the file: byte 24 of the record is word
        // 6.
        EXPECT_EQ(GetLe32(&info[8 + 24]), c.cell);
    }
}

TEST(NavPackScanner, BadInputIsRefused) {
    {
        Scan scan; // a cell length of 0 cannot number cells
        EXPECT_EQ(scan.Begin(0, 0), 0x04010057u);
        // The low word of this length is 0, so it is refused like 0 itself.
        EXPECT_EQ(scan.Begin(0, 0x100000000ull), 0x04010057u);
        EXPECT_EQ(scan.state, nullptr);
    }
    {
        Scan scan; // a pack without pack header stops the scan for good
        ASSERT_EQ(scan.Begin(0, 90000), 0u);
        Bytes s;
        AppendVobu(s, {}, 1);
        s.resize(s.size() + 2048, 0x55);
        AppendVobu(s, {}, 1);
        EXPECT_EQ(nppScanBuffer(scan.state, s.data(), uint32_t(s.size())), 0x0401232Au);
        // These 2048 bytes are the good first pack, yet the earlier error comes back: the scan
        // does not recover.
        EXPECT_EQ(nppScanBuffer(scan.state, s.data(), 2048), 0x0401232Au);
        // Ending still succeeds after the error and hands over the two packs gathered before the
        // bad one.
        EXPECT_EQ(nppEndStreamScan(scan.state), 0u);
        ASSERT_EQ(scan.sink.units.size(), 1u);
        EXPECT_EQ(scan.sink.units[0].size(), 2u * 2048);
    }
    {
        Scan scan; // no frame rate in the elapsed time: the frame count cannot be made
        ASSERT_EQ(scan.Begin(0, 90000), 0u);
        Bytes s;
        AppendVobu(s, {.rateByte2 = 0, .rateByte3 = 0}, 0);
        EXPECT_EQ(nppScanBuffer(scan.state, s.data(), uint32_t(s.size())), 0x0401232Au);
        EXPECT_EQ(nppEndStreamScan(scan.state), 0u);
    }
    {
        Scan scan; // more than 2304 packs in one unit
        ASSERT_EQ(scan.Begin(0, 90000), 0u);
        Bytes s;
        // With the navigation pack this makes 2305 packs, one over the limit. The 2304 already
        // taken stay held.
        AppendVobu(s, {}, 2304);
        EXPECT_EQ(nppScanBuffer(scan.state, s.data(), uint32_t(s.size())), 0x04010BC9u);
        uint32_t held = 0;
        nppGetBuffer(scan.state, &held);
        EXPECT_EQ(held, 2304u * 2048);
        EXPECT_EQ(nppEndStreamScan(scan.state), 0u);
    }
    EXPECT_EQ(nppScanBuffer(nullptr, nullptr, 0), 0x04010057u);
    EXPECT_EQ(nppEndStreamScan(nullptr), 0x04010057u);
}

TEST(NavPackScanner, RefusedUnitStaysUntilTheCallbackTakesIt) {
    Scan scan;
    ASSERT_EQ(scan.Begin(0, 90000), 0u);
    Bytes s;
    AppendVobu(s, {}, 1);
    ASSERT_EQ(nppScanBuffer(scan.state, s.data(), uint32_t(s.size())), 0u);
    scan.sink.refuse = 0x04010000u;
    // The callback's code is passed on and the state stays valid, so the caller has to end the
    // scan again to deliver the unit and close.
    EXPECT_EQ(nppEndStreamScan(scan.state), 0x04010000u);
    scan.sink.refuse = 0;
    ASSERT_EQ(nppEndStreamScan(scan.state), 0u);
    ASSERT_EQ(scan.sink.units.size(), 1u);
    EXPECT_EQ(scan.sink.units[0].size(), 2u * 2048);
}

TEST(NavPackScanner, NarrowEntryWritesTheNamedFile) {
    ScopedTempDir dir;
    const std::string info = dir.file("näme.inf");
    Sink sink;
    StreamScanParams p{};
    p.scanInfoFile = info.c_str();
    p.cellLength = 90000;
    StreamScanState state = nullptr;
    ASSERT_EQ(nppBeginStreamScan(&p, Collect, reinterpret_cast<uintptr_t>(&sink), &state), 0u);
    ASSERT_EQ(nppEndStreamScan(state), 0u);
    // With no unit scanned the file is the 8-byte header alone.
    EXPECT_EQ(ReadBytes(info).size(), 8u);
    EXPECT_EQ(sink.units.size(), 1u) << "an empty last unit is still handed over";
}

TEST(NavPackScanner, ReadScanInfoFile) {
    ScopedTempDir dir;
    // A header and two records. Byte 0 is the version, byte 4 the pack count, and the 7 marks the
    // start of the second record.
    Bytes good(8 + 96, 0);
    good[0] = 1;
    good[4] = 9;
    good[8 + 48] = 7;
    Bytes otherVersion = good;
    otherVersion[0] = 2;
    struct Case {
        Bytes file;
        uint32_t result;
        uint32_t packs;
        uint32_t blockSize;
    };
    // A file shorter than the header is no error: it gives 0 packs and the size reported for no
    // block. The two refused files still hand out a block, without the header's 8 bytes, but a
    // pack count of 0.
    const Case cases[] = {
        {good, 0, 9, 96},
        {Bytes(7, 1), 0, 0, 0xFFFFFFFFu},
        {otherVersion, 0x0401232Bu, 0, 96},
        {Bytes(8 + 50, 0), 0x0401232Bu, 0, 50},
    };
    for (const Case& c : cases) {
        const std::string name = dir.file("s.inf");
        WriteBytes(name, c.file);
        HdMemBlock block = nullptr;
        // Preset to 77 to show that the count is written on refusal too.
        uint32_t packs = 77;
        EXPECT_EQ(hdauthor::ReadScanInfoFile(Wide(name).c_str(), &block, &packs), c.result);
        EXPECT_EQ(packs, c.packs);
        EXPECT_EQ(HdMemSize(block), c.blockSize);
        if (c.result == 0 && c.packs) {
            // Index 48 in the block is offset 56 in the file, since the header is left out.
            EXPECT_EQ(block[48], 7u);
        }
        // Runs for refused files as well, because their block also belongs to the caller.
        HdMemFree(&block);
    }
    HdMemBlock block = nullptr;
    uint32_t packs = 0;
    EXPECT_NE(hdauthor::ReadScanInfoFile(Wide(dir.file("missing")).c_str(), &block, &packs), 0u);
}
