// EVO scan: one record per VOBU from the navigation packs of a stream of up to 32 files, and
// the VOBU links written back into those navigation packs.
#include "hddvd/EvoScan.h"
#include "support/HdBytes.h"

#include "hddvd/NavPackScanner.h"
#include "support/HdFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hdauthor {
namespace {

// Returns the length of one frame in 90 kHz ticks: 3003 gives 29.97 frames per second, 3600 gives
// 25. Zero marks an unknown mode; both callers reject it before they divide or multiply by it.
uint32_t FrameDurationOfMode(uint32_t videoMode) {
    switch (videoMode) {
    case 0:
    case 2:
        return 3003;
    case 1:
    case 3:
        return 3600;
    default:
        return 0;
    }
}

// The files of a stream, opened together and addressed by positions over all of them.
class EvoStream {
public:
    // The handles are closed here because File has no destructor of its own, so copying a File
    // into the vector or growing the vector closes nothing.
    ~EvoStream() {
        for (File& f : files_)
            FileClose(&f.handle);
    }

    // Opens the files in list order and gives each the sum of the sizes before it as its start.
    // After a failure the files already in the list stay open until the destructor runs.
    HdResult Open(const EvoPaths& paths, uint32_t mode) {
        uint64_t start = 0;
        for (uint32_t i = 0; i < std::min(paths.count, kEvoMaxSources); ++i) {
            if (!paths.paths[i] || !paths.paths[i][0])
                break;
            File f;
            if (FileOpenW(paths.paths[i], mode, &f.handle) != HD_OK)
                return mode == HD_OPEN_READ ? kErrReadSource : kErrWriteDestination;
            if (FileGetSize(f.handle, &f.size) != HD_OK) {
                // This file is not in the list yet, so the destructor would miss its handle.
                FileClose(&f.handle);
                return kErrReadSource;
            }
            f.start = start;
            start += f.size;
            files_.push_back(f);
        }
        total_ = start;
        return HD_OK;
    }

    uint64_t Total() const { return total_; }

    // Reads or writes length bytes at position; a piece that crosses a file end continues in
    // the next file only when crossing is allowed.
    HdResult Transfer(uint64_t position, uint8_t* data, uint32_t length, bool write, bool crossing) {
        for (const File& f : files_) {
            if (length == 0)
                break;
            // Skips files that end at or before the position, empty ones included. After a partial
            // piece, position equals the next file's start, so the same test moves on to that
            // file. With a first file of 4096 bytes, 2048 bytes at position 3072 become 1024 bytes
            // from each of two files.
            if (position >= f.start + f.size)
                continue;
            const uint64_t inFile = position - f.start;
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length, f.size - inFile));
            if (piece < length && !crossing)
                return kErrReadSource;
            if (FileSeek(f.handle, static_cast<uint32_t>(inFile), static_cast<int32_t>(inFile >> 32),
                         FILE_BEGIN) != HD_OK)
                return kErrReadSource;
            if (write ? FileWriteExact(f.handle, data, piece) != HD_OK
                      : FileReadExact(f.handle, data, piece) != HD_OK)
                return write ? kErrWriteDestination : kErrReadSource;
            position += piece;
            data += piece;
            length -= piece;
        }
        // Bytes left over mean the request ran past the last file. The code is the read error for
        // writes too, so a writing caller has to translate it.
        return length ? kErrReadSource : HD_OK;
    }

private:
    struct File {
        HANDLE handle = nullptr;
        uint64_t start = 0;
        uint64_t size = 0;
    };
    std::vector<File> files_;
    uint64_t total_ = 0;
};

// Distance in sectors between two VOBUs, without its direction: the low 30 bits hold the distance
// and bit 31 is set. First sectors 100 and 350 give 250, stored as 0x800000FA, whichever comes
// first.
uint32_t Link(const uint8_t* records, uint32_t j, uint32_t l) {
    const uint32_t a = GetScanRecordWord(records, j, kScanFirstSector);
    const uint32_t b = GetScanRecordWord(records, l, kScanFirstSector);
    return ((a > b ? a - b : b - a) & 0x3FFFFFFFu) | 0x80000000u;
}

// Links stay inside one cell of one object; a neighbour across either border counts as no link.
bool Linked(const uint8_t* records, uint32_t j, uint32_t l) {
    const uint8_t* a = ScanRecordAt(records, j);
    const uint8_t* b = ScanRecordAt(records, l);
    return GetScanRecordWord(a, kScanObjectNumber) == GetScanRecordWord(b, kScanObjectNumber) &&
           GetScanRecordWord(a, kScanCell) == GetScanRecordWord(b, kScanCell);
}

// Search distances in 90 kHz ticks, ascending: 0.5 to 7.5 seconds in half-second steps, then 10,
// 30, 60 and 120 seconds.
constexpr uint32_t kIntervals[19] = {45000,  90000,  135000,  180000,  225000,  270000, 315000,
                                     360000, 405000, 450000,  495000,  540000,  585000, 630000,
                                     675000, 900000, 2700000, 5400000, 10800000};

// Fills the link table at bytes 362 to 529 of the pack's search data. Every entry first gets its
// "no link" value, so entries without a target do not keep what the file held before.
void WriteLinks(uint8_t* dsi, const uint8_t* records, uint32_t j, uint32_t n) {
    HdWriteBe32(dsi + 362, 0xBFFFFFFFu);
    for (uint32_t o = 366; o < 526; o += 4)
        HdWriteBe32(dsi + o, 0x3FFFFFFFu);
    HdWriteBe32(dsi + 526, 0xBFFFFFFFu);
    if (j + 1 < n && Linked(records, j, j + 1)) {
        HdWriteBe32(dsi + 362, Link(records, j, j + 1));
        HdWriteBe32(dsi + 442, Link(records, j, j + 1));
    }
    if (j > 0 && Linked(records, j, j - 1)) {
        HdWriteBe32(dsi + 446, Link(records, j, j - 1));
        HdWriteBe32(dsi + 526, Link(records, j, j - 1));
    }
    const uint32_t startJ = GetScanRecordWord(records, j, kScanStartTime);
    uint32_t k = 0;
    // Up to and including the final VOBU.
    const uint32_t forwardEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{j} + 1024, n));
    // Slot k is overwritten by each linked VOBU until one starts more than kIntervals[k] after
    // this one; that one stays and the next slot begins. With starts 0, 45045 and 90090, the
    // second VOBU settles slot 0 and the third slot 1. If the VOBUs run out first, the slot keeps
    // the last one tried.
    for (uint32_t l = j + 1; l < forwardEnd && k < 19; ++l) {
        if (!Linked(records, j, l))
            continue;
        // Forward slots are stored farthest first: k = 0 lands at 438, next to the adjacent link
        // at 442, and k = 18 at 366. The backward slots run the other way, from 450 upwards.
        HdWriteBe32(dsi + 366 + 4 * (18 - k), Link(records, j, l));
        if (GetScanRecordWord(records, l, kScanStartTime) - startJ > kIntervals[k])
            ++k;
    }
    k = 0;
    const uint32_t backwardEnd = j >= 1024 ? j - 1024 : 0;
    // The index is signed and 64 bits wide so that it can drop to -1 and end the loop when the
    // range reaches record 0.
    for (int64_t l = int64_t{j} - 1; l >= int64_t{backwardEnd} && k < 19; --l) {
        const uint32_t li = static_cast<uint32_t>(l);
        if (!Linked(records, j, li))
            continue;
        HdWriteBe32(dsi + 450 + 4 * k, Link(records, j, li));
        if (startJ - GetScanRecordWord(records, li, kScanStartTime) > kIntervals[k])
            ++k;
    }
}

} // namespace

// The sizes are summed before the division, so two files of 3072 bytes count as 3 sectors; a
// remainder below one sector is dropped.
HdResult StreamSectors(const EvoScanProject&, const EvoPaths& paths, uint32_t* sectors) {
    if (!sectors)
        return HD_ERR_INVALIDARG_401;
    *sectors = 0;
    EvoStream stream;
    if (const HdResult r = stream.Open(paths, HD_OPEN_READ))
        return r;
    *sectors = static_cast<uint32_t>(stream.Total() / kPackSize);
    return HD_OK;
}

// Hops from navigation pack to navigation pack, using each one's end address to find the next, and
// reads nothing in between. Records are appended behind what *records already holds, and those
// added before a failure or a callback stop remain there.
HdResult ScanHdDvdStream(const EvoScanProject& project, const EvoChapterSource& chapterSource,
                         const EvoPaths& paths, HdMemBlock* records, EvoScanCallback callback,
                         uint32_t user) {
    if (!records)
        return HD_ERR_INVALIDARG_401;
    const uint32_t frameDuration = FrameDurationOfMode(project.videoMode);
    if (frameDuration == 0)
        return HD_ERR_INVALIDARG_401;
    EvoStream stream;
    if (const HdResult r = stream.Open(paths, HD_OPEN_READ))
        return r;
    const uint32_t totalSectors = static_cast<uint32_t>(stream.Total() / kPackSize);
    uint64_t position = 0;
    uint32_t cell = 1;
    uint32_t found = 0;
    uint8_t pack[kPackSize];
    while (position < stream.Total()) {
        // Crossing is off, so a navigation pack split over two files ends the scan with a read
        // error.
        if (const HdResult r = stream.Transfer(position, pack, kPackSize, false, false))
            return r;
        if (callback) {
            if (const HdResult r =
                    callback(&project, totalSectors, static_cast<uint32_t>(position / kPackSize), user))
                return r;
        }
        // Checks the last two bytes of two MPEG start codes: the system header (0x1BB) and the
        // private stream 2 packet (0x1BF) that follows it.
        if (pack[16] != 0x01 || pack[17] != 0xBB || pack[43] != 0x01 || pack[44] != 0xBF)
            return kErrNoNavigationPack;
        const uint8_t* pci = pack + kPciOffset;
        const uint8_t* dsi = pack + kDsiOffset;
        const uint32_t packClock = HdReadBe32(dsi);
        // cell counts from 1 while the array counts from 0, so chapterStarts[cell] is the start of
        // the next chapter. The cell rises by at most one per VOBU and never beyond chapterCount.
        if (cell < chapterSource.chapterCount && chapterSource.chapterStarts &&
            packClock >= chapterSource.chapterStarts[cell])
            ++cell;
        uint8_t record[kScanRecordSize] = {};
        // The end address is relative to the navigation pack: a VOBU at sector 100 with end
        // address 249 ends at sector 349, and the next begins at 350.
        const uint32_t endAddress = HdReadBe32(dsi + 8);
        PutScanRecordWord(record, kScanFirstSector, static_cast<uint32_t>(position / kPackSize));
        PutScanRecordWord(record, kScanLastSector, static_cast<uint32_t>(position / kPackSize) + endAddress);
        PutScanRecordWord(record, kScanPackClock, packClock);
        PutScanRecordWord(record, kScanStartTime, HdReadBe32(pci + 12));
        // Without a second reference address the VOBU counts as one frame. Otherwise its duration
        // is divided by the frame duration: 45045 / 3003 = 15.
        PutScanRecordWord(
            record, kScanFrames,
            HdReadBe32(dsi + 16) == 0 ? 1 : (HdReadBe32(pci + 16) - HdReadBe32(pci + 12)) / frameDuration);
        PutScanRecordWord(record, kScanObjectNumber, (static_cast<uint32_t>(dsi[24]) << 8) | dsi[25]);
        PutScanRecordWord(record, kScanCell, cell);
        PutScanRecordWord(record, kScanReference1, HdReadBe32(dsi + 12));
        PutScanRecordWord(record, kScanReference2, HdReadBe32(dsi + 16));
        PutScanRecordWord(record, kScanReference3, HdReadBe32(dsi + 20));
        if (!*records) {
            if (const HdResult r = HdMemCreate(records))
                return r;
        }
        if (const HdResult r = HdMemAppend(records, record, kScanRecordSize))
            return r;
        ++found;
        // 64-bit so an end address of 0xFFFFFFFF cannot wrap to a zero step.
        position += (uint64_t{endAddress} + 1) * kPackSize;
    }
    return found ? HD_OK : kErrNoVobu;
}

// The paths must name the same files in the same order as when the records were made, because the
// sectors count across all of them. Packs are rewritten in place one by one, so a failure leaves
// the earlier ones changed.
HdResult LinkHdDvdVobus(const EvoScanProject& project, const EvoPaths& paths, const uint8_t* records) {
    const uint32_t frameDuration = FrameDurationOfMode(project.videoMode);
    if (frameDuration == 0)
        return HD_ERR_INVALIDARG_401;
    const uint32_t size = HdMemSize(records);
    if (!records || size == HD_MEM_NULL_SIZE)
        return HD_ERR_INVALIDARG_401;
    const uint32_t n = size / kScanRecordSize;
    // Leaves before the files are opened for writing.
    if (n == 0)
        return HD_OK;
    EvoStream stream;
    if (const HdResult r = stream.Open(paths, HD_OPEN_EXISTING_RW))
        return r;
    // Start of the first VOBU and end of the last, written into every pack. A last VOBU starting
    // at 90090 with 15 frames of 3003 ends at 135135.
    const uint32_t firstStart = GetScanRecordWord(records, kScanStartTime);
    const uint8_t* last = ScanRecordAt(records, n - 1);
    const uint32_t lastEnd =
        GetScanRecordWord(last, kScanStartTime) + GetScanRecordWord(last, kScanFrames) * frameDuration;
    uint8_t pack[kPackSize];
    for (uint32_t j = 0; j < n; ++j) {
        const uint8_t* record = ScanRecordAt(records, j);
        // Widened before multiplying, since sector 2097152 already lies at 4 GiB.
        const uint64_t position = uint64_t{GetScanRecordWord(record, kScanFirstSector)} * kPackSize;
        // The whole pack is read first, so the bytes not patched below go back unchanged.
        if (const HdResult r = stream.Transfer(position, pack, kPackSize, false, true))
            return r;
        uint8_t* dsi = pack + kDsiOffset;
        const uint32_t object = GetScanRecordWord(record, kScanObjectNumber);
        dsi[24] = static_cast<uint8_t>(object >> 8);
        dsi[25] = static_cast<uint8_t>(object);
        dsi[27] = static_cast<uint8_t>(GetScanRecordWord(record, kScanCell));
        HdWriteBe32(dsi + 44, firstStart);
        HdWriteBe32(dsi + 48, lastEnd);
        WriteLinks(dsi, records, j, n);
        // Transfer reports seek failures and a passed stream end as read errors; during this write
        // they become the destination error.
        if (const HdResult r = stream.Transfer(position, pack, kPackSize, true, true))
            return r == kErrReadSource ? kErrWriteDestination : r;
    }
    return HD_OK;
}

} // namespace hdauthor
