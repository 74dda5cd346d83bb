// Pack layouts of HD DVD menu objects.
#include "hddvd/HdDvdMenuPacks.h"

#include "hddvd/NavPackScanner.h"
#include "mux/PsMuxer.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdStamps.h"

#include <cstring>

namespace hdauthor {
namespace {

constexpr uint64_t kBytesPerSecond = uint64_t{kMenuMuxRate} * 50;

// Buffer bound for the PES extension: size counts units of 1024 bytes when scale is 1 and 128
// bytes when it is 0, so {0, 64} is 8192 bytes.
struct BufferFigures {
    uint32_t scale;
    uint32_t size;
};

bool FiguresOf(uint32_t streamId, bool hd, uint32_t subStream, BufferFigures* f) {
    if (streamId == 0x1E0)
        *f = {1, hd ? 1202u : 232u};
    else if (streamId == 0x1E8 || streamId == 0x1FD)
        *f = {1, hd ? 1808u : 924u};
    else if ((streamId >= 0x1C0 && streamId <= 0x1C7) || (streamId >= 0x1D0 && streamId <= 0x1D7))
        *f = {0, 64};
    else if (streamId == 0x1BD && subStream >= 0x20 && subStream <= 0x3F)
        *f = {1, 1568};
    else
        return false;
    return true;
}

} // namespace

uint64_t GetPackScr(const uint8_t* p) {
    // Bit 2 of bytes 4, 6 and 8 and bit 0 of byte 9 are marker bits and are left out. The casts
    // come before the shifts because the top base bit lands at bit 32.
    const uint64_t base =
        (static_cast<uint64_t>(p[4] & 0x38) << 27) | (static_cast<uint64_t>(p[4] & 3) << 28) |
        (static_cast<uint64_t>(p[5]) << 20) | (static_cast<uint64_t>(p[6] & 0xF8) << 12) |
        (static_cast<uint64_t>(p[6] & 3) << 13) | (static_cast<uint64_t>(p[7]) << 5) | (p[8] >> 3);
    const uint64_t extension = (static_cast<uint64_t>(p[8] & 3) << 7) | (p[9] >> 1);
    return base * 300 + extension;
}

void SetPackScr(uint8_t* p, uint64_t value) {
    HdWritePackClock(p + 4, value / 300, static_cast<uint32_t>(value % 300));
}

void AddToPackScr(uint8_t* pack, uint64_t delta) {
    SetPackScr(pack, GetPackScr(pack) + delta);
}

uint64_t MenuPackClock(uint64_t index) {
    // Multiplying before the division keeps rounding from adding up: pack 1 gives 14628, while
    // pack 7 gives exactly 102400, not 7 * 14628 = 102396.
    return index * 2048 * 27000000 / kBytesPerSecond;
}

bool IsHdDvdNavigationPack(const uint8_t* p) {
    return p[17] == 0xBB && p[43] == 0x01 && p[44] == 0xBF && p[47] == 0x04 && p[306] == 0x01 &&
           p[307] == 0xBF && p[310] == 0x00 && p[1289] == 0x01 && p[1290] == 0xBF && p[1293] == 0x01;
}

uint32_t GetPesPts(const uint8_t* p) {
    if ((p[21] & 0xC0) != 0xC0)
        return 0;
    return static_cast<uint32_t>(HdReadTimeStamp(p + 23));
}

void BuildMenuPackHeaderAt(uint8_t* p, uint64_t clock) {
    static_assert(((kMenuMuxRate << 2) | 3) == 0x049D43, "menus use the program stream's mux rate");
    PsWritePackHeader(p, clock / 300, static_cast<uint32_t>(clock % 300));
}

void BuildMenuPackHeader(uint8_t* pack, uint64_t index) {
    BuildMenuPackHeaderAt(pack, MenuPackClock(index));
}

HdResult BuildPesHeader(uint8_t* pack, uint32_t streamId, bool hd, uint32_t subStream, PesStamps stamps,
                        uint32_t pts, uint32_t dts, PesLayout* layout) {
    BufferFigures f{};
    if (!FiguresOf(streamId, hd, subStream, &f))
        return kMenuErrStreamId;
    uint8_t* p = pack + 14;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = static_cast<uint8_t>(streamId);
    HdWriteBe16(p + 4, 0x07EC);
    p[6] = 0x81;
    uint32_t at = 9;
    switch (stamps) {
    case PesStamps::kPtsDts:
        p[7] = 0xC1;
        // The header length 0x0D covers two 5-byte stamps and the 3-byte extension written below.
        p[8] = 0x0D;
        HdWriteTimeStamp(p + 9, 3, pts);
        HdWriteTimeStamp(p + 14, 1, dts);
        at = 19;
        break;
    case PesStamps::kPts:
        p[7] = 0x81;
        p[8] = 0x08;
        HdWriteTimeStamp(p + 9, 2, pts);
        at = 14;
        break;
    case PesStamps::kNone:
        p[7] = 0x00;
        p[8] = 0x00;
        break;
    }
    if (stamps != PesStamps::kNone) {
        p[at] = 0x1E;
        // High definition video, scale 1 and size 1202 (0x4B2), yields 0x64 0xB2.
        p[at + 1] = static_cast<uint8_t>(0x40 | (f.scale << 5) | ((f.size >> 8) & 0x1F));
        p[at + 2] = static_cast<uint8_t>(f.size);
        at += 3;
    }
    layout->payloadStart = 14 + at;
    layout->capacity = kPackSize - layout->payloadStart;
    layout->subStream = streamId == 0x1BD;
    if (layout->subStream) {
        // The sub-stream byte counts as payload for the packet, not as header, so it lies behind
        // the length in pack[22] and takes one byte from the capacity.
        pack[layout->payloadStart] = static_cast<uint8_t>(subStream);
        ++layout->payloadStart;
        --layout->capacity;
    }
    return HD_OK;
}

// Must run before the payload is copied, since stuffing moves payloadStart.
void FitLastPesPacket(uint8_t* pack, uint32_t remaining, PesLayout* layout) {
    if (remaining >= layout->capacity)
        return;
    const uint32_t d = layout->capacity - remaining;
    if (d <= 7) {
        // With PTS only and a sub-stream, pack[22] is 8 and the header ends at 31. Five free bytes
        // put stuffing at 31 to 35, raise pack[22] to 13 and move the sub-stream byte, saved first
        // because the stuffing covers it, to 36. The packet length stays 2028.
        const uint32_t headerEnd = 23 + pack[22];
        const uint8_t sub = layout->subStream ? pack[headerEnd] : 0;
        std::memset(pack + headerEnd, 0xFF, d);
        pack[22] = static_cast<uint8_t>(pack[22] + d);
        if (layout->subStream)
            pack[headerEnd + d] = sub;
        layout->payloadStart += d;
    } else {
        // For 1000 bytes of a 2016-byte capacity d is 1016: the length becomes 1012, the packet
        // ends at byte 1032 and padding fills the rest.
        HdWriteBe16(pack + 18, 2028 - d);
        PsAppendPadding(pack, kPackSize - d, d);
    }
    layout->capacity = remaining;
}

void BuildMenuNavigationPack(uint32_t videoMode, uint32_t frameDuration, uint8_t* p, uint32_t packCount,
                             uint32_t pts, uint32_t firstSector, uint32_t objectNumber) {
    // The length fields make the packets meet: 41 + 6 + 257 = 304, 304 + 6 + 977 = 1287 and 1287 +
    // 6 + 755 = 2048.
    static constexpr uint8_t kGeneral[7] = {0, 0, 1, 0xBF, 0x01, 0x01, 0x04};
    static constexpr uint8_t kPci[7] = {0, 0, 1, 0xBF, 0x03, 0xD1, 0x00};
    static constexpr uint8_t kDsi[7] = {0, 0, 1, 0xBF, 0x02, 0xF3, 0x01};
    std::memset(p + 42, 0, kPackSize - 42);
    std::memcpy(p + 41, kGeneral, 7);
    p[48] &= 0x3F;
    HdWriteBe32(p + 50, pts);

    uint8_t timeCode[4];
    MakeTimeCode(videoMode, 0, timeCode);
    std::memcpy(p + 304, kPci, 7);
    uint8_t* pci = p + kPciOffset;
    HdWriteBe32(pci + 0, firstSector);
    HdWriteBe32(pci + 12, pts);
    HdWriteBe32(pci + 16, pts + 12 * frameDuration);
    HdWriteBe32(pci + 20, pts + frameDuration);
    std::memcpy(pci + 24, timeCode, 4);

    std::memcpy(p + 1287, kDsi, 7);
    uint8_t* dsi = p + kDsiOffset;
    HdWriteBe32(dsi + 4, firstSector);
    HdWriteBe32(dsi + 8, packCount - 1);
    HdWriteBe32(dsi + 12, packCount - 1);
    HdWriteBe16(dsi + 24, objectNumber);
    dsi[26] &= 0xF0;
    dsi[27] = 1;
    std::memcpy(dsi + 28, timeCode, 4);
    HdWriteBe32(dsi + 44, pts);
    HdWriteBe32(dsi + 48, pts + frameDuration);
    ResetVobuSearchInfo(p);
    HdWriteBe32(dsi + 546, 0x7FFFFFFFu);
    HdWriteBe32(dsi + 674, 0x7FFFFFFFu);
}

// Expects data to point at this pack's own chunk, not at the start of the information. With null
// data, payload bytes that are not set here keep what the buffer held.
HdResult BuildHighlightPack(uint8_t* pack, uint32_t index, const uint8_t* data) {
    if (index >= kMenuHighlightPacks)
        return kMenuErrHighlightIndex;
    uint8_t* p = pack + 14;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = 0xBF;
    p[6] = 0x08;
    const bool last = index == kMenuHighlightPacks - 1;
    const uint32_t bytes = last ? kMenuHighlightLastChunk : kMenuHighlightChunk;
    // The extra byte is the 0x08 ahead of the data. Four packs end at 21 + 2027 = 2048; the last
    // ends at 1693 and gets 355 bytes of padding.
    HdWriteBe16(p + 4, bytes + 1);
    if (data)
        std::memcpy(pack + 21, data, bytes);
    else if (index == 0)
        std::memcpy(pack + 21, "HL", 2);
    if (last)
        PsAppendPadding(pack, 21 + bytes, kPackSize - 21 - bytes);
    return HD_OK;
}

uint64_t SubpicturePackCount(uint64_t bytes) {
    // Fits a first pack with a PTS, which holds 2016 bytes, and later ones without stamps, which
    // hold 2024: 2016 bytes need one pack and 2017 need two.
    return bytes == 0 ? 0 : (bytes + 7) / 2024 + 1;
}

} // namespace hdauthor
