// The clip stream scan on a small Blu-ray stream (tables, MPEG-2 and H.264 pictures, graphics,
// adaptation fields) changed at the places the input names, then extended by the input's own
// packets: any stream must scan or fail cleanly, reading nothing outside its packets.
#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if __has_include("bluray/ClipScan.h")
#include "bluray/ClipScan.h"
#include "support/HdString.h"

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends one 192-byte packet: a 4-byte arrival time, then a 188-byte transport packet. Stuffing
// is the full size of the adaptation field, its length byte included, and must not exceed 184.
// Payload that doesn't fit is cut off, and unused room stays 0xFF.
void Packet(Bytes& s, uint32_t pid, bool start, const Bytes& payload, uint32_t stuffing = 0) {
    // The time follows from the packet's position, 900 ticks apart: the fourth packet gets 2700.
    // It has 30 bits, hence the 0x3F mask on the top byte.
    const uint32_t ats = static_cast<uint32_t>(s.size() / 192) * 900;
    Bytes p(192, 0xFF);
    p[0] = static_cast<uint8_t>(ats >> 24 & 0x3F);
    p[1] = static_cast<uint8_t>(ats >> 16);
    p[2] = static_cast<uint8_t>(ats >> 8);
    p[3] = static_cast<uint8_t>(ats);
    p[4] = 0x47;
    p[5] = static_cast<uint8_t>((start ? 0x40 : 0) | (pid >> 8));
    // Puts the unit start flag beside the high PID bits. PID 0x1011 with start set gives 0x50 and
    // 0x11.
    p[6] = static_cast<uint8_t>(pid);
    p[7] = stuffing ? 0x30 : 0x10;
    size_t at = 8;
    if (stuffing) {
        // The length byte doesn't count itself: stuffing 8 writes 7 here, then a zero flags byte
        // and six 0xFF bytes, and the payload begins at offset 16.
        p[8] = static_cast<uint8_t>(stuffing - 1);
        if (stuffing > 1)
            p[9] = 0;
        at += stuffing;
    }
    std::memcpy(p.data() + at, payload.data(), std::min(payload.size(), 192 - at));
    s.insert(s.end(), p.begin(), p.end());
}

// Wraps a video payload in a PES header that carries only a PTS, with packet length 0 (unbounded).
// The PTS is split over five bytes with marker bits between the parts: 3600 becomes 21 00 01 1C
// 21.
Bytes Pes(uint32_t pts, const Bytes& es) {
    Bytes b = {0,
               0,
               1,
               0xE0,
               0,
               0,
               0x85,
               0x80,
               5,
               static_cast<uint8_t>(0x21 | (pts >> 29 & 0x0E)),
               static_cast<uint8_t>(pts >> 22),
               static_cast<uint8_t>(pts >> 14 | 1),
               static_cast<uint8_t>(pts >> 7),
               static_cast<uint8_t>(pts << 1 | 1)};
    for (uint8_t c : es)
        b.push_back(c);
    return b;
}

// Eight packets, 1536 bytes, built once and handed out as const. The PAT points to the PMT on PID
// 0x100, which lists 0x1011 (H.264), 0x1100 and 0x1400. The later packets on 0x1011 mix MPEG-2 and
// H.264 start codes.
const Bytes& BaseStream() {
    static const Bytes s = [] {
        Bytes s;
        Packet(s, 0x0000, true, {0, 0x00, 0xB0, 0x0D, 0, 1, 0xC1, 0, 0, 0, 1, 0xE1, 0x00, 0, 0, 0, 0});
        Packet(s, 0x0100, true,
               {0,    0x02, 0xB0, 0x1C, 0,    1,    0xC1, 0,    0,    0xF0, 0x01, 0xF0, 0, 0x1B, 0xF0, 0x11,
                0xF0, 0,    0x81, 0xF1, 0x00, 0xF0, 0,    0x91, 0xF4, 0x00, 0xF0, 0,    0, 0,    0,    0});
        Packet(s, 0x1011, true,
               Pes(3600, {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33}));
        Packet(s, 0x1011, false, {0, 0, 0, 1, 0x41, 0x9A, 0x21, 0x6C, 0x42, 0, 0, 1, 0x01, 0x9E, 0x40});
        Packet(s, 0x1400, true, {0x18, 0, 3, 1, 2, 3});
        Packet(s, 0x1011, true, Pes(7200, {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33}), 8);
        Packet(s, 0x1011, true, Pes(10800, {0, 0, 1, 0x00, 0x00, 0x10, 0xFF, 0xF8}), 31);
        Packet(s, 0x1011, true, Pes(14400, {0, 0, 0, 1, 0x09, 0x30, 0, 0, 1, 0x41, 0xE2, 0x00}));
        return s;
    }();
    return s;
}

// mkstemp creates the file and fixes its name. The descriptor is closed at once because Scan
// reopens the file by path, and an empty path means that creation failed.
struct TempFile {
    std::string path;
    TempFile() {
        char name[] = "/tmp/fuzz_hd_clipscan_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            path = name;
        }
    }
    ~TempFile() {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

void Scan(const uint8_t* data, size_t size) {
    static TempFile file;
    if (file.path.empty())
        return;
    Bytes s = BaseStream();
    // Pairs of (packet byte index, value) change the stream; the rest becomes packets of its own.
    size_t at = 0;
    // At most 15 edits of three bytes each, limited by what follows the first byte. With data[0] =
    // 0x12 and size 8, two edits fit and byte 7 is left for the packets.
    const size_t edits = size > 0 ? std::min<size_t>(data[0] % 16, (size - 1) / 3) : 0;
    for (size_t k = 0; k < edits; ++k, at += 3) {
        // The modulo keeps each edit inside the base stream: 0x0700 is 1792, which wraps to 256,
        // offset 64 of the second packet.
        const size_t index = ((data[1 + at] << 8) | data[2 + at]) % s.size();
        s[index] = data[3 + at];
    }
    const size_t restFrom = size > 0 ? 1 + 3 * edits : 0;
    // Each further 188 bytes become a packet with arrival time 0, and a short last piece is filled
    // with zeros. Unless the top bit of data[0] is set, the sync byte is forced so that the packet
    // is not lost for that alone.
    for (size_t k = restFrom; k < size; k += 188) {
        Bytes p(192, 0);
        std::memcpy(p.data() + 4, data + k, std::min<size_t>(188, size - k));
        if (size > 0 && (data[0] & 0x80) == 0)
            p[4] = 0x47;
        s.insert(s.end(), p.begin(), p.end());
    }
    FILE* f = std::fopen(file.path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
    BdStreamScan result;
    BdScanList entries;
    const std::wstring wide = hdauthor::Utf8ToWide(file.path.c_str());
    // back() needs a non-empty list, so the mark search runs only when the scan succeeded and
    // found entries.
    if (ScanTransportStream(wide.c_str(), nullptr, nullptr, &result, &entries) == 0 && !entries.empty())
        FindMarkTime(entries, entries.back().pts, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Scan);
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0;
}
#endif

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // No edits; a PES header length edit; a PMT section length edit; a broken sync.
    static const char* const seeds[] = {"H00", "H01022005ff", "H0100c930", "H02000400049700", "H81"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
