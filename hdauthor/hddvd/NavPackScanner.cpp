// Navigation-pack scanner: cuts a client's program stream into video object units, patches
// their navigation packs and keeps the scan-info file of the title-set writer.
#include "hddvd/NavPackScanner.h"
#include "support/HdBytes.h"

#include "hdauthor.h"
#include "support/Conversions.h"
#include "support/HdFile.h"
#include "support/HdString.h"

#include <cstring>
#include <new>

using namespace hdauthor;

// One scan from begin to end. Client bytes pass through held, where a pack split between two
// buffers is completed, into vobu, which gathers one unit until the next navigation pack arrives
// or the scan ends.
struct HdStreamScanState {
    NavPackOutputCallback callback = nullptr;
    uintptr_t user = 0;
    bool listMode = false;
    // Used outside list mode only, where CellOf divides by it.
    uint32_t cellLength = 0;
    // The scan's own copy of the start times, 64 bits each; CellOf needs them in ascending order.
    HdMemBlock cellStarts = nullptr;
    uint32_t cellStartCount = 0;
    // Stays below kPackSize between calls, because nppScanBuffer uses up each pack as soon as it
    // is complete.
    uint32_t heldBytes = 0;
    uint8_t held[kPackSize] = {};
    // Raised after a navigation pack's record is written, so during that write it is the pack's
    // zero-based sector number.
    uint32_t packCounter = 0;
    HANDLE scanInfo = nullptr;
    HdMemBlock vobu = nullptr;
    uint32_t vobuPacks = 0;
    HdResult failure = HD_OK; // once set, only ending the scan is possible
};

namespace {

bool HasPackHeader(const uint8_t* pack) {
    return pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA;
}

// The handle given to the client is this same pointer, so it is dead afterwards.
void FreeState(HdStreamScanState* state) {
    FileClose(&state->scanInfo);
    HdMemFree(&state->cellStarts);
    HdMemFree(&state->vobu);
    delete state;
}

// Cell of a unit starting at presentation time s.
uint32_t CellOf(const HdStreamScanState* state, uint32_t s) {
    // With a length of 100, times 0 to 99 are cell 1 and time 250 is cell 3.
    if (!state->listMode)
        return s / state->cellLength + 1;
    // Entry i is the start of cell i + 1: a unit starting exactly there belongs to that cell.
    for (uint32_t i = 1; i < state->cellStartCount; ++i) {
        // With starts 0, 100 and 200, time 99 stops at entry 1 and is cell 1, while time 100
        // passes it, stops at entry 2 and is cell 2. Entry 0 is never read, so earlier times fall
        // into cell 1 as well.
        uint64_t start = 0;
        std::memcpy(&start, state->cellStarts + 8ull * i, 8);
        if (start > s)
            return i;
    }
    // No later start exists, so the unit lies in the last cell; an empty list makes the whole
    // stream cell 1.
    return state->cellStartCount ? state->cellStartCount : 1;
}

// Passes the gathered unit to the client. A nonzero callback result is returned as the error and
// leaves the packs buffered; the count is cleared only on success.
HdResult HandOver(HdStreamScanState* state) {
    if (state->vobuPacks && IsNavigationPack(state->vobu))
        ResetVobuSearchInfo(state->vobu);
    if (const HdResult r = state->callback(state->vobu, state->vobuPacks * kPackSize, state->user))
        return r;
    state->vobuPacks = 0;
    return HD_OK;
}

// Writes the cell number into the pack and appends one record to the scan-info file. It must run
// before ScanPack raises packCounter, since both sector words are built on it.
HdResult ScanNavigationPack(HdStreamScanState* state, uint8_t* pack) {
    const uint8_t* pci = pack + kPciOffset;
    uint8_t* dsi = pack + kDsiOffset;
    const uint32_t start = HdReadBe32(pci + 12);
    const uint32_t end = HdReadBe32(pci + 16);
    const uint32_t frameDuration = FrameDurationOfTimeCode(pci + 24);
    if (frameDuration == 0)
        return kErrNotAPack; // no frame rate in the elapsed time: the frame count is undefined
    const uint32_t cell = CellOf(state, start);
    // The pack takes only the low byte, so cell 300 is stored as 44; the record keeps the full
    // number.
    dsi[27] = static_cast<uint8_t>(cell);

    uint8_t record[kScanRecordSize] = {};
    PutScanRecordWord(record, kScanFirstSector, state->packCounter);
    // The pack gives its unit's end relative to itself: at sector 100 with a relative end of 250
    // the record says 350.
    PutScanRecordWord(record, kScanLastSector, state->packCounter + HdReadBe32(dsi + 8));
    PutScanRecordWord(record, kScanStartTime, start);
    // A span of 45045 with 3003 per frame gives 15 frames. The words not set here stay 0 from the
    // initializer.
    PutScanRecordWord(record, kScanFrames, (end - start) / frameDuration);
    PutScanRecordWord(record, kScanObjectNumber, (static_cast<uint32_t>(dsi[24]) << 8) | dsi[25]);
    PutScanRecordWord(record, kScanCell, cell);
    return FileWriteExact(state->scanInfo, record, kScanRecordSize);
}

// Takes one whole pack. A navigation pack closes the unit gathered so far and becomes the first
// pack of the next one, so the old unit must go out before the new pack is stored.
HdResult ScanPack(HdStreamScanState* state, const uint8_t* input) {
    if (!HasPackHeader(input))
        return kErrNotAPack;
    // The input belongs to the client and is const, while the cell number has to be patched in,
    // hence the copy.
    uint8_t pack[kPackSize];
    std::memcpy(pack, input, kPackSize);
    const bool nav = IsNavigationPack(pack);
    if (nav) {
        if (const HdResult r = ScanNavigationPack(state, pack))
            return r;
    }
    // Decided before the counter goes up: the very first pack has no unit before it to hand over.
    const bool handOver = nav && state->packCounter != 0;
    ++state->packCounter;
    if (handOver) {
        if (const HdResult r = HandOver(state))
            return r;
    }
    // The block holds exactly kScanVobuPacks packs; one more without a navigation pack between
    // would be written past its end.
    if (state->vobuPacks >= kScanVobuPacks)
        return kErrVobuOverflow;
    std::memcpy(state->vobu + static_cast<size_t>(state->vobuPacks) * kPackSize, pack, kPackSize);
    ++state->vobuPacks;
    return HD_OK;
}

} // namespace

namespace hdauthor {

uint32_t HdScanRecordCount(const uint8_t* records) {
    if (!records)
        return 0;
    const uint32_t size = HdMemSize(records);
    // A trailing partial record is not counted: 100 bytes hold 2 records.
    return size == HD_MEM_NULL_SIZE ? 0 : size / kScanRecordSize;
}

bool IsNavigationPack(const uint8_t* pack) {
    static const uint8_t kSystem[] = {0x00, 0x00, 0x01, 0xBB};
    static const uint8_t kPci0[] = {0x01, 0xBF, 0x01, 0x01};
    static const uint8_t kPci[] = {0x01, 0xBF, 0x03, 0xD1};
    static const uint8_t kDsi[] = {0x01, 0xBF, 0x02, 0xF3};
    // Each packet pattern is the end of a start code plus the 16-bit packet length, and the
    // lengths chain the offsets. The last packet's length field ends at 1293, and its 0x2F3 (755)
    // bytes fill the pack to exactly 2048.
    return HasPackHeader(pack) && std::memcmp(pack + 14, kSystem, 4) == 0 &&
           std::memcmp(pack + 43, kPci0, 4) == 0 && std::memcmp(pack + 306, kPci, 4) == 0 &&
           std::memcmp(pack + 1289, kDsi, 4) == 0;
}

// Overwrites 168 bytes in place, so the pack must be a navigation pack; HandOver tests that first.
void ResetVobuSearchInfo(uint8_t* pack) {
    uint8_t* words = pack + kSearchInfoOffset;
    for (uint32_t i = 0; i < 42; ++i)
        HdWriteBe32(words + 4 * i, (i == 0 || i == 41) ? 0xBFFFFFFFu : 0x3FFFFFFFu);
}

HdResult ReadScanInfoFile(const wchar_t* fileName, HdMemBlock* records, uint32_t* packCount) {
    if (!records || !packCount)
        return HD_ERR_INVALIDARG_401;
    *packCount = 0;
    HANDLE file = nullptr;
    if (const HdResult r = FileOpenW(fileName, HD_OPEN_READ, &file))
        return r;
    uint64_t size = 0;
    HdResult r = FileGetSize(file, &size);
    if (r == HD_OK && size >= kScanInfoHeaderSize) {
        if (size - kScanInfoHeaderSize > 0x7FFFFFFFull) {
            r = kErrScanInfoVersion; // no scan of a disc title comes near this size
        } else {
            const uint32_t body = static_cast<uint32_t>(size - kScanInfoHeaderSize);
            // The old block is released here, so *records must be null or a valid block on entry.
            // If a later step fails, the new block stays with the caller, who still has to free
            // it.
            HdMemFree(records);
            r = HdMemAlloc(body, records);
            uint8_t header[kScanInfoHeaderSize];
            if (r == HD_OK)
                r = FileReadExact(file, header, kScanInfoHeaderSize);
            if (r == HD_OK && HdReadLe32(header) != kScanInfoVersion)
                r = kErrScanInfoVersion;
            if (r == HD_OK) {
                *packCount = HdReadLe32(header + 4);
                // The records directly follow the header, so this read depends on the header
                // having been read first.
                r = FileReadExact(file, *records, body);
            }
        }
    }
    FileClose(&file);
    return r;
}

} // namespace hdauthor

extern "C" {

HDAUTHOR_API HdErrorCode nppBeginStreamScanW(const StreamScanParamsW* params, NavPackOutputCallback callback,
                                             uintptr_t user, StreamScanState* outState) {
    if (!params || !callback || !outState)
        return HD_ERR_INVALIDARG_401;
    *outState = nullptr;
    // A cell length of 0 would divide by zero at the first navigation pack.
    if (!params->cellListMode && static_cast<uint32_t>(params->cellLength) == 0)
        return HD_ERR_INVALIDARG_401;
    if (params->cellListMode && params->cellStartCount && !params->cellStarts)
        return HD_ERR_INVALIDARG_401;
    // The byte size is computed in 32 bits: 0x1FFFFFFF entries need 0xFFFFFFF8 bytes, but one more
    // would wrap to 0.
    if (params->cellListMode && params->cellStartCount > 0x1FFFFFFFu)
        return HD_ERR_INVALIDARG_401;

    auto* state = new (std::nothrow) HdStreamScanState;
    if (!state)
        return HD_E_OUTOFMEMORY;
    HdResult r = HdMemAlloc(kScanVobuPacks * kPackSize, &state->vobu);
    state->callback = callback;
    state->user = user;
    state->listMode = params->cellListMode != 0;
    if (r == HD_OK) {
        if (state->listMode) {
            state->cellStartCount = params->cellStartCount;
            r = HdMemAlloc(params->cellStartCount * 8u, &state->cellStarts);
            if (r == HD_OK && params->cellStartCount)
                std::memcpy(state->cellStarts, params->cellStarts, params->cellStartCount * 8u);
        } else {
            // Only the low 32 bits are kept, which is why the zero check above tests the same
            // cast.
            state->cellLength = static_cast<uint32_t>(params->cellLength);
        }
    }
    if (r == HD_OK)
        r = FileOpenW(params->scanInfoFile, HD_OPEN_WRITE, &state->scanInfo);
    if (r == HD_OK) {
        // The pack total at offset 4 is written as 0 and filled in by nppEndStreamScan, as it is
        // not known before.
        uint8_t header[kScanInfoHeaderSize] = {};
        HdWriteLe32(header, kScanInfoVersion);
        r = FileWriteExact(state->scanInfo, header, kScanInfoHeaderSize);
    }
    if (r != HD_OK) {
        FreeState(state);
        return r;
    }
    *outState = state;
    return HD_OK;
}

// Converts the file name and forwards to the wide version. The name can be freed right after the
// call because the state keeps no pointer to it.
HDAUTHOR_API HdErrorCode nppBeginStreamScan(const StreamScanParams* params, NavPackOutputCallback callback,
                                            uintptr_t user, StreamScanState* outState) {
    if (!params)
        return HD_ERR_INVALIDARG_401;
    StreamScanParamsW wide{};
    std::memcpy(wide.reserved, params->reserved, sizeof wide.reserved);
    wide.cellListMode = params->cellListMode;
    wide.cellLength = params->cellLength;
    wide.cellStarts = params->cellStarts;
    wide.cellStartCount = params->cellStartCount;
    HdBstr name = nullptr;
    uint32_t length = 0;
    if (const HdResult r = AnsiToBstr(&name, params->scanInfoFile ? params->scanInfoFile : "", &length))
        return r;
    wide.scanInfoFile = name;
    const HdResult r = nppBeginStreamScanW(&wide, callback, user, outState);
    BstrFree(&name);
    return r;
}

HDAUTHOR_API HdErrorCode nppScanBuffer(StreamScanState state, const void* data, uint32_t length) {
    if (!state)
        return HD_ERR_INVALIDARG_401;
    // A stored failure is repeated without looking at the data.
    if (state->failure)
        return state->failure;
    if (!data && length)
        return HD_ERR_INVALIDARG_401;
    const auto* in = static_cast<const uint8_t*>(data);
    // Buffers may be cut anywhere. With 500 bytes held and 2000 arriving, 1548 complete the held
    // pack and the other 452 are held for the next call.
    while (state->heldBytes + length >= kPackSize) {
        const uint8_t* pack = in;
        if (state->heldBytes) {
            const uint32_t need = kPackSize - state->heldBytes;
            std::memcpy(state->held + state->heldBytes, in, need);
            in += need;
            length -= need;
            // Cleared before the scan; the bytes in held stay valid until ScanPack has copied
            // them.
            state->heldBytes = 0;
            pack = state->held;
        } else {
            in += kPackSize;
            length -= kPackSize;
        }
        if (const HdResult r = ScanPack(state, pack)) {
            // An overfull unit is reported but not stored, so the next call is scanned again.
            // Either way the rest of this buffer is skipped.
            if (r != kErrVobuOverflow)
                state->failure = r;
            return r;
        }
    }
    if (length) {
        // The loop left fewer than kPackSize bytes in total, so they fit.
        std::memcpy(state->held + state->heldBytes, in, length);
        state->heldBytes += length;
    }
    return HD_OK;
}

// Reports the bytes of the unit still being gathered; held bytes of an incomplete pack are not
// included.
HDAUTHOR_API HdErrorCode nppGetBuffer(StreamScanState state, uint32_t* outByteCount) {
    if (state && outByteCount)
        *outByteCount = state->vobuPacks * kPackSize;
    return HD_OK;
}

// Hands over the last unit, which no navigation pack follows to close, completes the header and
// frees the state. An incomplete pack in held is dropped.
HDAUTHOR_API HdErrorCode nppEndStreamScan(StreamScanState state) {
    if (!state)
        return HD_ERR_INVALIDARG_401;
    // If the client refuses the unit, the state is not freed and the handle stays valid.
    if (const HdResult r = HandOver(state))
        return r;
    uint8_t total[4];
    HdWriteLe32(total, state->packCounter);
    if (FileSeek(state->scanInfo, 4, 0, FILE_BEGIN) == HD_OK)
        FileWriteExact(state->scanInfo, total, 4);
    FreeState(state);
    return HD_OK;
}

} // extern "C"
