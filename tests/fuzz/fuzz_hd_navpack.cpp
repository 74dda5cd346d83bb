// The navigation-pack scanner and the EVO scan with VOBU links on a small stream of navigation
// and data packs, changed at the places the input names (3 bytes each: position, value) and fed
// in pieces whose size the input's first byte picks: any stream must scan or fail cleanly.
#include "FuzzHdStreams.h"
#include "FuzzScratchFolder.h"
#include "FuzzHexInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hdauthor.h"
#include "hddvd/EvoScan.h"
#include "hddvd/NavPackScanner.h"
#include "support/HdBytes.h"

namespace {

using namespace fuzzhd;

// Unit u is one navigation pack and u % 3 data packs, so the four units have 0, 1, 2 and 0 data
// packs: 7 packs or 14336 bytes.
Bytes BaseStream() {
    Bytes s;
    for (uint32_t u = 0; u < 4; ++u) {
        const uint32_t data = u % 3;
        Bytes nav(2048, 0);
        const uint8_t head[] = {0, 0, 1, 0xBA};
        std::memcpy(nav.data(), head, 4);
        const uint8_t sys[] = {0, 0, 1, 0xBB};
        std::memcpy(nav.data() + 14, sys, 4);
        // Three private stream packets that fill the pack exactly. Their lengths are 257, 977 and
        // 755, so with 6 header bytes each they run 41 to 304, 304 to 1287 and 1287 to 2048.
        // Moving one offset means changing the lengths as well.
        const uint8_t h0[] = {0, 0, 1, 0xBF, 1, 1}, hp[] = {0, 0, 1, 0xBF, 3, 0xD1},
                      hd[] = {0, 0, 1, 0xBF, 2, 0xF3};
        std::memcpy(nav.data() + 41, h0, 6);
        std::memcpy(nav.data() + 304, hp, 6);
        std::memcpy(nav.data() + 1287, hd, 6);
        // Offsets count from 311, just past the second packet's 6 header bytes and its first
        // payload byte. Unit u runs from u * 45000 to (u + 1) * 45000, so units join without a
        // gap.
        HdWriteBe32(nav.data() + 311 + 12, u * 45000);
        HdWriteBe32(nav.data() + 311 + 16, (u + 1) * 45000);
        nav[311 + 26] = 0x80;
        nav[311 + 27] = 0x80;
        HdWriteBe32(nav.data() + 1294, u * 45000);
        // The number of data packs that follow, which must agree with the loop below for the
        // unedited stream to be consistent.
        HdWriteBe32(nav.data() + 1294 + 8, data);
        nav[1294 + 25] = 1;
        s.insert(s.end(), nav.begin(), nav.end());
        for (uint32_t d = 0; d < data; ++d) {
            Bytes p(2048, 0x33);
            std::memcpy(p.data(), head, 4);
            s.insert(s.end(), p.begin(), p.end());
        }
    }
    return s;
}

// Receives the packs from the scanner: whole packs only, no more than kScanVobuPacks at once, and
// a null pointer only with length 0. It adds the length to the counter whose address travels in
// user.
uint32_t Take(const uint8_t* packs, uint32_t length, uintptr_t user) {
    if (length % 2048 != 0 || length > hdauthor::kScanVobuPacks * 2048 || (length && !packs))
        std::abort();
    *reinterpret_cast<uint64_t*>(user) += length;
    return 0;
}

void Run(const uint8_t* data, size_t size) {
    Bytes stream = BaseStream();
    // From 1 byte to 255 * 37 + 1 = 9436, so a pack can be split over many calls or several can
    // arrive in one. Empty input feeds one pack at a time.
    const uint32_t piece = size ? 1u + data[0] * 37u : 2048u;
    EditStream(&stream, data, size, 7, [](uint8_t v) { return v % 2048u + 1; });

    const std::string folder = fuzzscratch::Folder("fuzz_hd_navpack");
    const std::string info = folder + "scan.inf";
    const std::string evo = folder + "title.evo";
    StreamScanParams params{};
    params.scanInfoFile = info.c_str();
    params.cellLength = 90000;
    // Its address goes to the callback as an integer, so it has to stay alive until the scan has
    // ended.
    uint64_t handed = 0;
    StreamScanState state = nullptr;
    if (nppBeginStreamScan(&params, Take, reinterpret_cast<uintptr_t>(&handed), &state) == 0) {
        for (size_t at = 0; at < stream.size(); at += piece) {
            const uint32_t n = uint32_t(std::min<size_t>(piece, stream.size() - at));
            // Only this code stops the feeding; other results are ignored and the next piece
            // follows. The end call is made in both cases.
            if (nppScanBuffer(state, stream.data() + at, n) == 0x0401232Au)
                break;
        }
        // Ending must succeed whatever was fed, and the callback cannot have received more bytes
        // than the stream holds.
        if (nppEndStreamScan(state) != 0 || handed > stream.size())
            std::abort();
    }

    WriteFile(evo, stream);
    const std::wstring wide(evo.begin(), evo.end());
    // The slot points into wide and paths points at the slots, so both must outlive the scan and
    // the linking.
    const wchar_t* slots[] = {wide.c_str()};
    const hdauthor::EvoPaths paths{slots, 1};
    const uint64_t chapters[] = {0, 90000};
    HdMemBlock records = nullptr;
    // Linking needs the records of a successful scan, so it is skipped after a refusal; the free
    // below runs either way.
    if (hdauthor::ScanHdDvdStream({}, {chapters, 2}, paths, &records, nullptr, 0) == 0)
        hdauthor::LinkHdDvdVobus({}, paths, records);
    HdMemFree(&records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, Run);
    return 0;
}
