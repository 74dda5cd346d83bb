// Pack layouts of HD DVD menu objects: clock fields, PES headers and the short last packet,
// navigation and highlight packs.
#include "hddvd/HdDvdMenuPacks.h"

#include "hddvd/NavPackScanner.h"
#include "mux/PsMuxer.h"
#include "support/Conversions.h"
#include "test_hddvd_menu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace hdauthor;
using menutest::Be16;
using navtest::GetBe32;

// Menu packs are built in local 2048-byte buffers and checked at fixed offsets, without any file.
// The builders stack up in order: the pack header fills bytes 0 to 13, a system or PES header
// starts at 14, and a short last packet is fitted only after its PES header exists. PesLayout
// carries the payload start and room from one step to the next. Tables of cases cover the edges
// where a layout changes, such as the 7 or 8 free bytes that decide between stuffing and a padding
// packet.
TEST(HdDvdMenuPacks, ClockRoundTripsBeyond32Bits) {
    // 27 MHz values past 2^32 (about 159 s) must not wrap.
    const uint64_t values[] = {
        0, 299, 300, 14628, 4294967295ull, 4294967296ull + 17, 5400000000ull, 0x1FFFFFFFFull * 300 + 299};
    // The clock is stored as a 90 kHz base and a remainder below 300, so 299 and 300 sit on either
    // side of the first carry. The last value fills the 33-bit base and has the largest remainder.
    for (uint64_t v : values) {
        uint8_t pack[2048];
        // 0xAA has the wrong prefix bits and both tested marker bits clear, so those checks pass
        // only if SetPackScr writes them itself.
        std::memset(pack, 0xAA, sizeof pack);
        SetPackScr(pack, v);
        EXPECT_EQ(GetPackScr(pack), v) << v;
        EXPECT_EQ(pack[4] & 0xC4, 0x44) << v; // '01' prefix and marker
        EXPECT_EQ(pack[9] & 1, 1) << v;
        EXPECT_EQ(pack[10], 0xAA) << "the mux rate stays";
    }
    uint8_t pack[2048] = {};
    SetPackScr(pack, 4200000000ull);
    // The sum passes 2^32; 32-bit arithmetic would leave 1905032704.
    AddToPackScr(pack, 2000000000ull);
    EXPECT_EQ(GetPackScr(pack), 6200000000ull);
}

TEST(HdDvdMenuPacks, PackAndSystemHeaders) {
    struct Case {
        uint64_t index;
        uint64_t scr;
    };
    // i * 2048 / 3,780,000 s in 27 MHz units, truncated.
    const Case cases[] = {{0, 0}, {1, 14628}, {7, 102400}, {4095, 59904000}};
    for (const Case& c : cases) {
        uint8_t pack[2048] = {};
        BuildMenuPackHeader(pack, c.index);
        EXPECT_EQ(GetBe32(pack), 0x1BAu);
        EXPECT_EQ(GetPackScr(pack), c.scr) << c.index;
        // The upper 22 bits hold 75600, in units of 50 bytes per second, which gives the 3,780,000
        // bytes per second behind the clock values above. Marker and reserved bits fill the rest.
        const uint8_t rate[] = {0x04, 0x9D, 0x43, 0xF8};
        EXPECT_EQ(std::memcmp(pack + 10, rate, 4), 0);
    }
    uint8_t pack[2048] = {};
    PsWriteSystemHeader(pack);
    // The header is 6 + 0x15 = 27 bytes long and ends at byte 41. Its rate bound, 0x824EA1 without
    // the two marker bits, is again 75600.
    const uint8_t expected[] = {0,    0,    1,    0xBB, 0x00, 0x15, 0x82, 0x4E, 0xA1,
                                0x00, 0xE1, 0x7F, 0xB9, 0xE7, 0x10, 0xB8, 0xC0, 0x40,
                                0xBD, 0xE6, 0x20, 0xBF, 0xE0, 0x0C, 0xFD, 0xE7, 0x10};
    EXPECT_EQ(std::memcmp(pack + 14, expected, sizeof expected), 0);
}

TEST(HdDvdMenuPacks, PesHeadersByStreamAndStamps) {
    struct Case {
        uint32_t stream, sub;
        PesStamps stamps;
        bool hd;
        uint32_t start, capacity;
        uint8_t pstd0, pstd1; // at the two bytes before the payload (sub-stream byte aside)
    };
    // A bare header ends at byte 23. A PTS adds 5 bytes, PTS and DTS add 10, and either brings 3
    // bytes of buffer size extension: 23 + 10 + 3 = 36. The sub-stream byte of 0x1BD adds one
    // more. Capacity is what remains of 2048.
    const Case cases[] = {
        {0x1E0, 0, PesStamps::kPtsDts, true, 36, 2012, 0x64, 0xB2}, // 1, 1202
        {0x1E0, 0, PesStamps::kPts, false, 31, 2017, 0x60, 0xE8},   // 1, 232
        {0x1E8, 0, PesStamps::kPts, true, 31, 2017, 0x67, 0x10},    // 1, 1808
        {0x1FD, 0, PesStamps::kPts, false, 31, 2017, 0x63, 0x9C},   // 1, 924
        {0x1C3, 0, PesStamps::kPts, true, 31, 2017, 0x40, 0x40},    // 0, 64
        {0x1BD, 0x20, PesStamps::kPts, true, 32, 2016, 0x66, 0x20}, // 1, 1568
        {0x1BD, 0x3F, PesStamps::kNone, true, 24, 2024, 0, 0},
        {0x1E0, 0, PesStamps::kNone, true, 23, 2025, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t pack[2048] = {};
        PesLayout layout;
        ASSERT_EQ(BuildPesHeader(pack, c.stream, c.hd, c.sub, c.stamps, 0x12345678u, 0x12340000u, &layout),
                  0u);
        EXPECT_EQ(layout.payloadStart, c.start) << std::hex << c.stream;
        EXPECT_EQ(layout.capacity, c.capacity) << std::hex << c.stream;
        EXPECT_EQ(GetBe32(pack + 14), 0x100u | (c.stream & 0xFF));
        // The length is first set for a packet that fills the pack, 2048 - 20; FitLastPesPacket
        // corrects it for a shorter one.
        EXPECT_EQ(Be16(pack + 18), 2028u);
        // For 0x1BD the byte before the payload is the sub-stream number, so the buffer size lies
        // one byte earlier.
        const uint32_t end = c.start - (c.stream == 0x1BD ? 1 : 0);
        if (c.stamps != PesStamps::kNone) {
            EXPECT_EQ(pack[end - 3], 0x1E);
            // Bit 0x20 is the scale and the 13 bits below it the size: 0x64B2 is scale 1 and 0x4B2
            // = 1202.
            EXPECT_EQ(pack[end - 2], c.pstd0) << std::hex << c.stream;
            EXPECT_EQ(pack[end - 1], c.pstd1) << std::hex << c.stream;
        }
        if (c.stream == 0x1BD) {
            EXPECT_EQ(pack[end], c.sub);
        }
        // GetPesPts reports a time only when both stamps are present; a header with just a PTS
        // reads as 0.
        EXPECT_EQ(GetPesPts(pack), c.stamps == PesStamps::kPtsDts ? 0x12345678u : 0u);
    }
    // 0x1F and 0x40 lie just outside the accepted sub-stream range, whose ends 0x20 and 0x3F
    // include the 0x3F case above.
    const uint32_t refused[][2] = {{0x1E1, 0}, {0x1BD, 0x1F}, {0x1BD, 0x40}, {0x1BF, 0}, {0x1C8, 0}};
    for (const auto& r : refused) {
        uint8_t pack[2048] = {};
        PesLayout layout;
        EXPECT_EQ(BuildPesHeader(pack, r[0], true, r[1], PesStamps::kNone, 0, 0, &layout), 0x040104B4u)
            << std::hex << r[0] << " " << r[1];
    }
}

TEST(HdDvdMenuPacks, ShortLastPacket) {
    struct Case {
        uint32_t stream, sub;
        PesStamps stamps;
        uint32_t remaining;
        uint32_t headerLength; // byte 22
        uint32_t packetLength; // bytes 18-19
        uint32_t payloadStart;
        uint32_t padding; // data bytes of the padding packet, 0 for none
    };
    // Up to 7 free bytes become stuffing in the PES header. From 8 on a padding packet follows, as
    // it needs 6 bytes for its own start. With 2025 bytes of room, 2017 remaining leaves 8: the
    // packet length drops from 2028 to 2020 and the padding holds 2 bytes.
    const Case cases[] = {
        {0x1E0, 0, PesStamps::kNone, 2020, 5, 2028, 28, 0},    // 5 free bytes: stuffing
        {0x1E0, 0, PesStamps::kNone, 2017, 0, 2020, 23, 2},    // 8 free bytes: padding packet
        {0x1E0, 0, PesStamps::kPtsDts, 2005, 20, 2028, 43, 0}, // 7 free bytes
        {0x1BD, 0x20, PesStamps::kPts, 2011, 13, 2028, 37, 0}, // the sub-stream byte moves on
        {0x1BD, 0x20, PesStamps::kPts, 0, 8, 12, 32, 2010},    // an empty subpicture stream
    };
    for (const Case& c : cases) {
        uint8_t pack[2048] = {};
        PesLayout layout;
        ASSERT_EQ(BuildPesHeader(pack, c.stream, true, c.sub, c.stamps, 90000, 86400, &layout), 0u);
        // Needs the layout just filled by BuildPesHeader, as the free space is its capacity less
        // the remaining bytes. Afterwards the capacity is exactly the number of bytes still to
        // copy.
        FitLastPesPacket(pack, c.remaining, &layout);
        EXPECT_EQ(pack[22], c.headerLength) << c.remaining;
        EXPECT_EQ(Be16(pack + 18), c.packetLength) << c.remaining;
        EXPECT_EQ(layout.payloadStart, c.payloadStart) << c.remaining;
        EXPECT_EQ(layout.capacity, c.remaining);
        if (c.stream == 0x1BD) {
            EXPECT_EQ(pack[c.payloadStart - 1], c.sub);
        }
        // Only without stamps is the whole header data stuffing; otherwise the stamps come first
        // in it.
        if (c.headerLength && c.padding == 0 && c.stamps == PesStamps::kNone) {
            for (uint32_t i = 23; i < 23 + c.headerLength; ++i)
                EXPECT_EQ(pack[i], 0xFF) << i;
        }
        // The PES packet ends where the padding packet starts, which ends at the pack end.
        const uint32_t pesEnd = 20 + Be16(pack + 18);
        if (c.padding) {
            EXPECT_EQ(GetBe32(pack + pesEnd), 0x1BEu);
            EXPECT_EQ(Be16(pack + pesEnd + 4), c.padding);
            EXPECT_EQ(pesEnd + 6 + c.padding, 2048u);
            EXPECT_EQ(pack[2047], 0xFF);
        } else {
            EXPECT_EQ(pesEnd, 2048u);
            EXPECT_EQ(c.payloadStart + c.remaining, 2048u);
        }
        EXPECT_EQ(GetPesPts(pack), c.stamps == PesStamps::kPtsDts ? 90000u : 0u)
            << "stuffing keeps the stamps";
    }
}

TEST(HdDvdMenuPacks, NavigationPackFieldsAndRecognition) {
    uint8_t pack[2048] = {};
    BuildMenuPackHeader(pack, 0);
    PsWriteSystemHeader(pack);
    // Padding starts at 41, where the system header ends, and fills the pack before the navigation
    // data is laid over it.
    PsAppendPadding(pack, 41, 2048 - 41);
    // The arguments come back in the checks: 13560 is the start time, 3600 the frame duration, 77
    // the sector and 2 the object number. Of the 32 packs, 31 is stored, the distance to the last
    // one.
    BuildMenuNavigationPack(kHdDvdModeEnv50, 3600, pack, 32, 13560, 77, 2);
    EXPECT_TRUE(IsHdDvdNavigationPack(pack));
    EXPECT_TRUE(IsNavigationPack(pack)) << "the scanner takes it too";
    const uint8_t* pci = pack + 311;
    const uint8_t* dsi = pack + 1294;
    EXPECT_EQ(GetBe32(pack + 50), 13560u);
    EXPECT_EQ(GetBe32(pci), 77u);
    EXPECT_EQ(GetBe32(pci + 12), 13560u);
    // Twelve frame durations after the start, 13560 + 43200 = 56760, while the next word holds the
    // end of the first frame, 17160.
    EXPECT_EQ(GetBe32(pci + 16), 13560u + 12 * 3600);
    EXPECT_EQ(GetBe32(pci + 20), 13560u + 3600);
    uint8_t timeCode[4];
    MakeTimeCode(kHdDvdModeEnv50, 0, timeCode);
    EXPECT_EQ(std::memcmp(pci + 24, timeCode, 4), 0);
    EXPECT_EQ(GetBe32(dsi), 0u);
    EXPECT_EQ(GetBe32(dsi + 4), 77u);
    EXPECT_EQ(GetBe32(dsi + 8), 31u);
    EXPECT_EQ(GetBe32(dsi + 12), 31u);
    EXPECT_EQ(GetBe32(dsi + 16), 0u);
    EXPECT_EQ(Be16(dsi + 24), 2u);
    EXPECT_EQ(dsi[27], 1);
    EXPECT_EQ(std::memcmp(dsi + 28, timeCode, 4), 0);
    EXPECT_EQ(GetBe32(dsi + 44), 13560u);
    EXPECT_EQ(GetBe32(dsi + 48), 13560u + 3600);
    EXPECT_EQ(GetBe32(dsi + 362), 0xBFFFFFFFu);
    for (uint32_t o = 366; o < 526; o += 4)
        EXPECT_EQ(GetBe32(dsi + o), 0x3FFFFFFFu) << o;
    EXPECT_EQ(GetBe32(dsi + 526), 0xBFFFFFFFu);
    EXPECT_EQ(GetBe32(dsi + 546), 0x7FFFFFFFu);
    EXPECT_EQ(GetBe32(dsi + 674), 0x7FFFFFFFu);

    // These bytes belong to the system header's id and to the start codes and sub-stream numbers
    // of the packets at 41, 304 and 1287. Recognition must depend on each of them, so one flipped
    // bit is enough to refuse the pack.
    for (uint32_t at : {17u, 43u, 44u, 47u, 306u, 307u, 310u, 1289u, 1290u, 1293u}) {
        uint8_t changed[2048];
        std::memcpy(changed, pack, sizeof changed);
        changed[at] ^= 0x02;
        EXPECT_FALSE(IsHdDvdNavigationPack(changed)) << at;
    }
}

TEST(HdDvdMenuPacks, HighlightPacks) {
    uint8_t pack[2048] = {};
    // Without data the pack gets only the HL mark, and real information can be patched in later.
    ASSERT_EQ(BuildHighlightPack(pack, 0, nullptr), 0u);
    EXPECT_EQ(GetBe32(pack + 14), 0x1BFu);
    EXPECT_EQ(Be16(pack + 18), 0x07ECu);
    EXPECT_EQ(pack[20], 0x08);
    EXPECT_EQ(pack[21], 'H');
    EXPECT_EQ(pack[22], 'L');

    const menutest::Bytes data = menutest::Pattern(kMenuHighlightLastChunk, 9);
    uint8_t last[2048] = {};
    ASSERT_EQ(BuildHighlightPack(last, 4, data.data()), 0u);
    // The length counts the sub-stream byte and 1672 data bytes. The data ends at 21 + 1672 =
    // 1693, where a padding packet of 6 + 349 bytes fills the pack.
    EXPECT_EQ(Be16(last + 18), 0x0689u);
    EXPECT_EQ(std::memcmp(last + 21, data.data(), data.size()), 0);
    EXPECT_EQ(GetBe32(last + 1693), 0x1BEu);
    EXPECT_EQ(Be16(last + 1697), 349u);
    EXPECT_EQ(last[2047], 0xFF);

    EXPECT_EQ(BuildHighlightPack(pack, 5, nullptr), 0x040104B6u);
}

TEST(HdDvdMenuPacks, SubpicturePackCount) {
    // The first pack holds 2016 bytes because of its PTS, later ones 2024, so two packs take 4040.
    // For 10000 bytes, 7984 remain after the first pack and need four more.
    const uint64_t cases[][2] = {{0, 0}, {1, 1}, {2016, 1}, {2017, 2}, {4040, 2}, {4041, 3}, {10000, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(SubpicturePackCount(c[0]), c[1]) << c[0];
}
