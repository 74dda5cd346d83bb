/*
 * Reads H.264 from a continuous byte stream. SkipToNextStartCode leaves the source just behind a
 * start code; ReadH264NalFromSource then collects bytes until the next one and parses them from a
 * private buffer. It leaves that next start code unread, so calling the two in turn walks the
 * stream unit by unit. ReadScalingList works on its own and stores a list in raster order.
 */
#include "h264/H264Source.h"

#include "h264/H264Parser.h"

#include <windows.h>

#include <new>
#include <vector>

namespace hdauthor {

namespace {

// Scan tables built at compile time by walking the diagonals, where s is row plus column. Even
// diagonals run upwards and odd ones downwards, so scan4 begins 0, 1, 4, 8, 5, 2.
struct ZigZag {
    uint8_t scan4[16];
    uint8_t scan8[64];
    constexpr ZigZag() : scan4(), scan8() {
        Fill(scan4, 4);
        Fill(scan8, 8);
    }
    static constexpr void Fill(uint8_t* out, int n) {
        int k = 0;
        for (int s = 0; s <= 2 * n - 2; ++s) {
            const int lo = s < n ? 0 : s - n + 1;
            const int hi = s < n ? s : n - 1;
            if (s % 2 == 0) {
                for (int row = hi; row >= lo; --row)
                    out[k++] = static_cast<uint8_t>(row * n + (s - row));
            } else {
                for (int row = lo; row <= hi; ++row)
                    out[k++] = static_cast<uint8_t>(row * n + (s - row));
            }
        }
    }
};

constexpr ZigZag kZigZag;

} // namespace

uint32_t SkipToNextStartCode(H264BitReader* source, uint32_t* count) {
    if (!source || !count)
        return kH264ErrInvalidArg;
    *count = 0;
    source->AlignToByte();
    // Starts as all ones so that a match needs three bytes really read; starting from zero, a
    // single 01 byte would match.
    uint32_t window = 0xFFFFFF;
    while (*count < kStartCodeSearchLimit && source->BitsRemaining() >= 8) {
        uint32_t byte = 0;
        source->ReadBits(8, &byte);
        ++*count;
        window = ((window << 8) | byte) & 0xFFFFFF;
        if (window == 0x000001)
            return 0;
    }
    return static_cast<uint32_t>(E_FAIL);
}

uint32_t ReadH264NalFromSource(H264NalInfo* info, H264BitReader* source, uint32_t* bitCount) {
    if (!info || !source)
        return kH264ErrInvalidArg;
    std::vector<uint8_t> unit;
    try {
        unit.reserve(4096);
        while (source->BitsRemaining() >= 8) {
            uint32_t next = 0;
            source->PeekBits(24, &next);
            if (source->BitsRemaining() >= 24 && next == 0x000001)
                break;
            // Consuming all three bytes keeps the two zeros out of later comparisons, so 00 00 03
            // 01 becomes 00 00 01 in the unit and is not taken for a start code.
            if (source->BitsRemaining() >= 24 && next == 0x000003) {
                source->SkipBits(24);
                for (int i = 0; i < 2 && unit.size() < kMaxCollectedNal; ++i)
                    unit.push_back(0);
                continue;
            }
            uint32_t byte = 0;
            source->ReadBits(8, &byte);
            if (unit.size() < kMaxCollectedNal)
                unit.push_back(static_cast<uint8_t>(byte));
        }
    } catch (const std::bad_alloc&) {
        return static_cast<uint32_t>(E_OUTOFMEMORY);
    }
    // Gives the reader a valid address when no bytes were collected.
    static const uint8_t kNothing = 0;
    H264BitReader reader(unit.empty() ? &kNothing : unit.data(), static_cast<uint32_t>(unit.size()));
    return ParseH264Nal(info, &reader, bitCount);
}

uint32_t ReadScalingList(H264BitReader* reader, uint32_t size, int32_t* list, uint32_t* useDefault) {
    if (!reader || !list || !useDefault || (size != 16 && size != 64))
        return kH264ErrInvalidArg;
    const uint8_t* scan = size == 16 ? kZigZag.scan4 : kZigZag.scan8;
    *useDefault = 0;
    int32_t lastScale = 8, nextScale = 8;
    for (uint32_t j = 0; j < size; ++j) {
        if (nextScale != 0) {
            int32_t delta = 0;
            const uint32_t err = ReadSe(reader, &delta, nullptr);
            if (err)
                return err;
            nextScale = static_cast<int32_t>(((static_cast<int64_t>(lastScale) + delta) % 256 + 256) % 256);
            *useDefault = j == 0 && nextScale == 0;
        }
        // After nextScale reaches 0 no deltas are read, and the last scale fills the remaining
        // positions.
        list[scan[j]] = nextScale == 0 ? lastScale : nextScale;
        lastScale = list[scan[j]];
    }
    return 0;
}

} // namespace hdauthor
