// Program chains and the scan-record tables of HD DVD information files.
#include "hddvd/HdDvdProgramChains.h"

#include "hddvd/HdDvdCommands.h"
#include "hddvd/NavPackScanner.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace hdauthor {
namespace {

// A still (one frame) plays for 11 frames.
uint32_t PlayFrames(uint64_t frames) {
    return frames == 1 ? 11 : static_cast<uint32_t>(frames);
}

// One cell of a chain: a run of the object's records with equal cell number.
struct CellRun {
    uint32_t cell;
    uint32_t firstSector;   // of the first VOBU
    uint32_t lastVobuStart; // first sector of the last VOBU
    uint32_t lastSector;    // of the last VOBU
    uint64_t frames;
};

// Groups by change of cell number, not by value: cells 1, 1, 2 give two runs and 1, 2, 1 gives
// three. Records of other objects are skipped and do not break a run. CountHdDvdCells counts by
// the same rule, so both must change together.
std::vector<CellRun> CellsOf(const uint8_t* records, uint32_t objectNumber) {
    std::vector<CellRun> cells;
    const uint32_t n = HdScanRecordCount(records);
    for (uint32_t i = 0; i < n; ++i) {
        const HdScanRecordView r = HdScanRecordAt(records, i);
        if (r.objectNumber != objectNumber)
            continue;
        if (cells.empty() || cells.back().cell != r.cell)
            cells.push_back(CellRun{r.cell, r.firstSector, r.firstSector, r.lastSector, 0});
        CellRun& c = cells.back();
        // Overwritten by each record of the run, so the values left are those of its last VOBU,
        // while firstSector keeps the first.
        c.lastVobuStart = r.firstSector;
        c.lastSector = r.lastSector;
        c.frames += r.frames;
    }
    return cells;
}

void PutTimeCode(uint8_t* at, uint32_t videoMode, uint64_t frames) {
    uint8_t code[4];
    MakeTimeCode(videoMode, PlayFrames(frames), code);
    std::memcpy(at, code, 4);
}

uint32_t AudioStreamCode(const HdDvdAudioAttributes& audio) {
    // Private stream 1 shares the id 0xBD among its sub-streams, so the number comes from the
    // sub-stream: id 0xC2 gives 0x82 and sub-stream 0x81 gives 0x81.
    const uint32_t id = audio.streamId == 0xBD ? audio.subStream : audio.streamId;
    return 0x80 | (id & 7);
}

} // namespace

HdScanRecordView HdScanRecordAt(const uint8_t* records, uint32_t index) {
    const uint8_t* r = ScanRecordAt(records, index);
    return HdScanRecordView{GetScanRecordWord(r, kScanFirstSector), GetScanRecordWord(r, kScanLastSector),
                            GetScanRecordWord(r, kScanFrames), GetScanRecordWord(r, kScanObjectNumber),
                            GetScanRecordWord(r, kScanCell)};
}

void CountHdDvdCells(const uint8_t* records, uint32_t objectNumber, uint32_t* count) {
    if (!count)
        return;
    uint32_t cells = 0;
    // Needed because a first cell numbered 0 would equal the initial value of last and go
    // uncounted.
    bool any = false;
    uint32_t last = 0;
    const uint32_t n = HdScanRecordCount(records);
    for (uint32_t i = 0; i < n; ++i) {
        const HdScanRecordView r = HdScanRecordAt(records, i);
        if (r.objectNumber != objectNumber)
            continue;
        if (!any || r.cell != last)
            ++cells;
        any = true;
        last = r.cell;
    }
    *count = cells;
}

HdResult BuildHdDvdPgc(const HdDvdDomainAttributes& attributes, uint32_t videoMode, HdMemBlock* commandTable,
                       HdMemBlock* pgc, uint32_t objectNumber, uint32_t userOperations,
                       const uint8_t* records) {
    // Takes the command table over: the caller's pointer is cleared at once, and the block is
    // freed here on success and on each failing return.
    HdMemBlock commands = commandTable ? *commandTable : nullptr;
    if (commandTable)
        *commandTable = nullptr;
    if (!pgc) {
        HdMemFree(&commands);
        return HD_E_INVALIDARG;
    }
    *pgc = nullptr;
    std::vector<CellRun> cells;
    try {
        cells = CellsOf(records, objectNumber);
    } catch (const std::bad_alloc&) {
        HdMemFree(&commands);
        return HD_E_OUTOFMEMORY;
    }
    const uint64_t cellCount = cells.size();
    const uint64_t commandBytes = commands ? HdMemSize(commands) : 0;
    const uint64_t commandOffset = commands ? kHdPgcGeneralBytes : 0;
    // Layout is general part, commands, a 2-byte map entry per cell, playback entries, then 4-byte
    // positions. With three cells the playback entries start 6 bytes after the map and the
    // positions three playback entries later.
    const uint64_t mapOffset = kHdPgcGeneralBytes + commandBytes;
    const uint64_t playbackOffset = mapOffset + 2 * cellCount;
    const uint64_t positionOffset = playbackOffset + kHdCellPlaybackBytes * cellCount;
    const uint64_t size = positionOffset + 4 * cellCount;
    // Counts and offsets are 16-bit fields: a chain that does not fit them is refused.
    if (cellCount > 0xFFFF || positionOffset > 0xFFFF) {
        HdMemFree(&commands);
        return ERROR_ARITHMETIC_OVERFLOW;
    }
    HdMemBlock out = nullptr;
    if (const HdResult r = HdMemAlloc(static_cast<uint32_t>(size), &out)) {
        HdMemFree(&commands);
        return r;
    }
    uint64_t totalFrames = 0;
    for (const CellRun& c : cells)
        totalFrames += c.frames;
    HdWriteBe16(out + 0, static_cast<uint32_t>(cellCount));
    HdWriteBe16(out + 2, static_cast<uint32_t>(cellCount));
    PutTimeCode(out + 4, videoMode, totalFrames);
    HdWriteBe32(out + 8, userOperations);
    for (uint32_t k = 0; k < 8; ++k) {
        if (k < attributes.audioStreams)
            out[12 + 2 * k] = static_cast<uint8_t>(AudioStreamCode(attributes.audio));
        out[13 + 2 * k] = 0x10;
    }
    for (uint32_t k = 0; k < 32; ++k) {
        if (k < attributes.subpictureStreams)
            out[28 + 4 * k] = 0x40;
    }
    if (commands)
        HdWriteBe16(out + 168, static_cast<uint32_t>(commandOffset));
    if (cellCount) {
        HdWriteBe16(out + 170, static_cast<uint32_t>(mapOffset));
        HdWriteBe16(out + 172, static_cast<uint32_t>(playbackOffset));
        HdWriteBe16(out + 174, static_cast<uint32_t>(positionOffset));
    }
    for (uint32_t i = 0; i < 32; ++i) {
        // The sixteen colours are repeated to fill 32 entries, so entry 17 repeats colour 1. The
        // bytes are stored lowest first, unlike the big-endian fields around them.
        const uint8_t* yCrCb = attributes.subpicture.palette16 + 3 * (i % 16);
        const uint32_t packed = PackThreeBytes(yCrCb[0], yCrCb[1], yCrCb[2]);
        uint8_t* e = out + 176 + 4 * i;
        e[0] = static_cast<uint8_t>(packed);
        e[1] = static_cast<uint8_t>(packed >> 8);
        e[2] = static_cast<uint8_t>(packed >> 16);
        e[3] = static_cast<uint8_t>(packed >> 24);
    }
    if (commands) {
        std::memcpy(out + commandOffset, commands, static_cast<size_t>(commandBytes));
        HdMemFree(&commands);
    }
    for (uint32_t p = 0; p < cellCount; ++p) {
        const CellRun& c = cells[p];
        // Map entries count from 1, one per cell, which is why both counts at the head hold
        // cellCount.
        HdWriteBe16(out + mapOffset + 2 * p, p + 1);
        uint8_t* e = out + playbackOffset + kHdCellPlaybackBytes * p;
        e[0] = p == 0 ? 0x02 : 0x08;
        if (c.frames == 1) {
            e[1] = 0x20;
            e[2] = 0xFF;
        }
        PutTimeCode(e + 4, videoMode, c.frames);
        HdWriteBe32(e + 8, c.firstSector);
        HdWriteBe32(e + 16, c.lastVobuStart);
        HdWriteBe32(e + 20, c.lastSector);
        uint8_t* position = out + positionOffset + 4 * p;
        HdWriteBe16(position, objectNumber);
        HdWriteBe16(position + 2, c.cell);
    }
    *pgc = out;
    return HD_OK;
}

// Two passes apply the same test for a new entry: the first sizes the table, the second fills it,
// so a change to one must be made in both or writes leave the block. Records with object/cell 1/1,
// 1/1, 1/2, 2/2 give two objects and three entries.
HdResult BuildHdDvdCellAddressTable(const uint8_t* records, HdMemBlock* table) {
    if (!table)
        return HD_E_INVALIDARG;
    *table = nullptr;
    if (!records)
        return HD_E_INVALIDARG;
    const uint32_t n = HdScanRecordCount(records);
    uint32_t entries = 0, objects = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const HdScanRecordView r = HdScanRecordAt(records, i);
        const HdScanRecordView p = i ? HdScanRecordAt(records, i - 1) : r;
        if (i == 0 || p.objectNumber != r.objectNumber)
            ++objects;
        if (i == 0 || p.objectNumber != r.objectNumber || p.cell != r.cell)
            ++entries;
    }
    HdMemBlock out = nullptr;
    if (const HdResult r = HdMemAlloc(8 + kHdCellAddressBytes * entries, &out))
        return r;
    HdWriteBe16(out, objects);
    HdWriteBe32(out + 4, kHdCellAddressBytes * entries + 7);
    // Starts one entry early so that the first record, which opens an entry, advances to offset 8.
    uint8_t* e = out + 8 - kHdCellAddressBytes;
    for (uint32_t i = 0; i < n; ++i) {
        const HdScanRecordView r = HdScanRecordAt(records, i);
        const HdScanRecordView p = i ? HdScanRecordAt(records, i - 1) : r;
        if (i == 0 || p.objectNumber != r.objectNumber || p.cell != r.cell) {
            e += kHdCellAddressBytes;
            HdWriteBe16(e, r.objectNumber);
            HdWriteBe16(e + 2, r.cell);
            HdWriteBe32(e + 4, r.firstSector);
        }
        // Runs for each record, so the entry ends with the last sector of its final VOBU.
        HdWriteBe32(e + 8, r.lastSector);
    }
    *table = out;
    return HD_OK;
}

HdResult BuildHdDvdVobuAddressMap(const uint8_t* records, HdMemBlock* table) {
    if (!table)
        return HD_E_INVALIDARG;
    *table = nullptr;
    if (!records)
        return HD_E_INVALIDARG;
    const uint32_t n = HdScanRecordCount(records);
    HdMemBlock out = nullptr;
    if (const HdResult r = HdMemAlloc(4 + 4 * n, &out))
        return r;
    // Three records make 16 bytes, and the field holds 15, the offset of the last byte.
    HdWriteBe32(out, 4 * n + 3);
    for (uint32_t i = 0; i < n; ++i)
        HdWriteBe32(out + 4 + 4 * i, HdScanRecordAt(records, i).firstSector);
    *table = out;
    return HD_OK;
}

uint32_t HdSectorAlignedSize(const uint8_t* table) {
    if (!table)
        return 0;
    const uint64_t size = HdMemSize(table);
    // Rounds up: one byte past a sector boundary costs a whole further sector, an exact multiple
    // none.
    return static_cast<uint32_t>((size + kHdSector - 1) / kHdSector * kHdSector);
}

HdResult AppendHdDvdTables(HdMemBlock* blocks, std::initializer_list<int> order, HdMemBlock* image,
                           uint32_t* sectorOf, uint64_t* sectors) {
    if (!image || !*image)
        return HD_E_INVALIDARG;
    *sectors = HdMemSize(*image) / kHdSector;
    for (const int i : order) {
        if (!blocks[i])
            continue;
        // Records the start before the count moves on. With a two-sector image and a table of one
        // and a half sectors, sectorOf gets 2 and the count becomes 4. Absent tables leave their
        // sectorOf entry as the caller set it.
        sectorOf[i] = static_cast<uint32_t>(*sectors);
        const uint32_t size = HdSectorAlignedSize(blocks[i]);
        *sectors += size / kHdSector;
        // On this return the table is still the caller's; AppendSectorAlignedTable below frees it
        // even when it fails.
        if (*sectors * kHdSector > 0x7FFFFFFF)
            return HD_E_OUTOFMEMORY;
        if (const HdResult r = AppendSectorAlignedTable(image, &blocks[i], size))
            return r;
    }
    return HD_OK;
}

HdResult AppendSectorAlignedTable(HdMemBlock* image, HdMemBlock* table, uint32_t size) {
    if (!image || !*image || !table)
        return HD_E_INVALIDARG;
    if (!*table)
        return HD_OK;
    const uint32_t length = HdMemSize(*table);
    if (size % kHdSector != 0 || size < length) {
        HdMemFree(table);
        return HD_E_INVALIDARG;
    }
    // Read before the resize, after which HdMemSize reports the grown block and the append
    // position is lost.
    const uint32_t at = HdMemSize(*image);
    if (uint64_t{at} + size > 0xFFFFFFFFull - 2 * 4096) {
        HdMemFree(table);
        return HD_E_OUTOFMEMORY;
    }
    HdResult r = HdMemResize(image, at + size);
    // Uses *image afresh because resizing may move the block.
    if (r == HD_OK)
        std::memcpy(*image + at, *table, length);
    HdMemFree(table);
    return r;
}

HdResult WriteHdDvdInformationImage(HANDLE* file, const uint8_t* image, uint32_t bytes,
                                    uint32_t areaSectors) {
    if (!file)
        return HD_E_INVALIDARG;
    // A missing image is noted as an error rather than returned, so the file still gets closed
    // below.
    HdResult r = image ? FileWriteExact(*file, image, bytes) : HD_E_INVALIDARG;
    const uint64_t area = uint64_t{areaSectors} * kHdSector;
    if (r == HD_OK && area > bytes) {
        static const uint8_t zeros[kHdSector] = {};
        // An image half a sector long in a two-sector area takes one full sector of zeros and then
        // a final half.
        for (uint64_t at = bytes; r == HD_OK && at < area; at += kHdSector)
            r = FileWriteExact(*file, zeros, static_cast<uint32_t>(std::min<uint64_t>(kHdSector, area - at)));
    }
    const HdResult c = FileClose(file);
    // An earlier write error takes precedence; a failed close is reported only if the writes
    // succeeded.
    return r != HD_OK ? r : c;
}

HdResult NewHdDvdTable(uint32_t count, uint64_t size, HdMemBlock* out) {
    if (!out || size < 8)
        return HD_E_INVALIDARG;
    *out = nullptr;
    if (size > 0x7FFFFFFF)
        return HD_E_OUTOFMEMORY;
    if (const HdResult r = HdMemAlloc(static_cast<uint32_t>(size), out))
        return r;
    HdWriteBe16(*out, count);
    HdWriteBe32(*out + 4, static_cast<uint32_t>(size - 1));
    return HD_OK;
}

void FinishHdDvdTable(uint8_t* table) {
    // The end field from NewHdDvdTable covers only the initial size, so this has to run after the
    // last append.
    HdWriteBe32(table + 4, HdMemSize(table) - 1);
}

HdResult BuildHdDvdOneEntryTable(uint32_t headerBytes, HdMemBlock* entry, HdMemBlock* table) {
    HdResult r = NewHdDvdTable(1, headerBytes, table);
    if (r == HD_OK) {
        // The offset of the single entry sits in the last four header bytes; headerBytes must be
        // at least 12 so that it stays clear of the end field in bytes 4 to 7.
        HdWriteBe32(*table + headerBytes - 4, headerBytes);
        r = HdMemAppend(table, *entry, HdMemSize(*entry));
    }
    HdMemFree(entry);
    if (r != HD_OK)
        HdMemFree(table);
    else
        FinishHdDvdTable(*table);
    return r;
}

HdResult BuildHdDvdMenuUnit(const HdDvdProject& project, const HdDvdTitleSet& set, uint32_t languageUnit,
                            const HdMenuUnitRules& rules, const uint8_t* records, HdMemBlock* unit) {
    if (!unit)
        return HD_E_INVALIDARG;
    *unit = nullptr;
    const uint32_t menus = set.menuCount < kHdDvdMaxMenus ? set.menuCount : kHdDvdMaxMenus;
    uint32_t count = 0;
    for (uint32_t k = 0; k < menus; ++k)
        count += set.menus[k].languageUnit == languageUnit;
    if (const HdResult r = NewHdDvdTable(count, 8 + 12ull * count, unit))
        return r;
    uint32_t pointer = 0;
    // Counts from 1 because k is also the object number under which BuildHdDvdPgc looks up the
    // menu's records.
    for (uint32_t k = 1; k <= menus; ++k) {
        if (set.menus[k - 1].languageUnit != languageUnit)
            continue;
        HdMemBlock commands = nullptr, chain = nullptr;
        HdResult r = BuildHdDvdCommandTable(project, set, k, rules.pgcType, &commands);
        if (r == HD_OK)
            r = BuildHdDvdPgc(set.menuDomain, project.videoMode, &commands, &chain, k, rules.userOperations,
                              records);
        if (r == HD_OK) {
            uint8_t* e = *unit + 8 + 12 * pointer;
            HdWriteBe16(e, pointer == 0 ? rules.firstPointer : rules.otherPointer);
            // Taken before the append, when the size is where the chain will land: with two menus
            // the header is 8 + 24 = 32, so the first chain is at 32 and, if it has 400 bytes, the
            // second at 432. e must not be used after the append, which may move the unit.
            HdWriteBe32(e + 8, HdMemSize(*unit));
            r = HdMemAppend(unit, chain, HdMemSize(chain));
        }
        HdMemFree(&chain);
        if (r != HD_OK) {
            HdMemFree(unit);
            return r;
        }
        ++pointer;
    }
    FinishHdDvdTable(*unit);
    return HD_OK;
}

uint8_t HdVideoAttributeByte(const HdDvdDomainAttributes& domain, uint32_t videoMode) {
    // Three bits of coding, three of mode, two of aspect: 1, 2 and 3 give 0x2B.
    return static_cast<uint8_t>(((domain.videoCoding & 7) << 5) | ((videoMode & 7) << 2) |
                                (domain.aspect & 3));
}

// Sets bytes 0 to 2 and 7 only; bytes 3 to 6 keep what the entry held. Size code 2 with six
// channels stored as 5 makes entry[2] 0x94.
void HdPutAudioAttributes(uint8_t* entry, const HdDvdAudioAttributes& audio) {
    entry[0] = static_cast<uint8_t>((audio.coding & 0x3F) << 2);
    entry[1] = static_cast<uint8_t>((audio.sampleRateCode & 7) << 5);
    entry[2] = static_cast<uint8_t>(((audio.sampleSizeCode & 3) << 6) | ((audio.channelsMinusOne & 15) << 2));
    entry[7] = static_cast<uint8_t>(audio.channelLayout & 0x1F);
}

} // namespace hdauthor
