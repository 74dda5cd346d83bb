// Program chains of HD DVD information files and the tables built from the 48-byte scan
// records of an EVO file: cell counts, cell address tables and VOBU address maps.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"
#include "hddvd/NavPackScanner.h"
#include "support/HdBytes.h"
#include "support/HdMem.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace hdauthor {

inline constexpr uint32_t kHdSector = 2048;
inline constexpr uint32_t kHdPgcGeneralBytes = 304;
inline constexpr uint32_t kHdCellPlaybackBytes = 28;
inline constexpr uint32_t kHdCellAddressBytes = 12;

// User-operation masks of the chains.
inline constexpr uint32_t kHdUopVmgMenu = 0x00080303;
inline constexpr uint32_t kHdUopTitleSetMenu = 0x00080300;
inline constexpr uint32_t kHdUopTitle = 0x00020000;

// The scan-record fields read here.
struct HdScanRecordView {
    uint32_t firstSector;
    uint32_t lastSector;
    uint32_t frames;
    uint32_t objectNumber;
    uint32_t cell;
};
HdScanRecordView HdScanRecordAt(const uint8_t* records, uint32_t index);

// Cells of object `objectNumber`: the changes of cell number among its records, the first counted.
void CountHdDvdCells(const uint8_t* records, uint32_t objectNumber, uint32_t* count);

// One program chain for object `objectNumber` into a new block *pgc. Takes ownership of
// *commandTable (freed and set to null on every path; a null table means no command table).
HdResult BuildHdDvdPgc(const HdDvdDomainAttributes& attributes, uint32_t videoMode, HdMemBlock* commandTable,
                       HdMemBlock* pgc, uint32_t objectNumber, uint32_t userOperations,
                       const uint8_t* records);

// Cell address table (one entry per run of equal object and cell number) into a new block.
HdResult BuildHdDvdCellAddressTable(const uint8_t* records, HdMemBlock* table);
// VOBU address map (the first sector of every record) into a new block.
HdResult BuildHdDvdVobuAddressMap(const uint8_t* records, HdMemBlock* table);

// Appends *table to *image grown with zeros to `size` (a multiple of 2048 not below the table's
// size) and frees *table; a null table appends nothing.
HdResult AppendSectorAlignedTable(HdMemBlock* image, HdMemBlock* table, uint32_t size);
// A table's size rounded up to whole sectors (0 for a null table).
uint32_t HdSectorAlignedSize(const uint8_t* table);
// Appends the present tables blocks[i], i in `order`, to *image (its header sectors) in that
// order, each grown to whole sectors and freed. sectorOf[i] receives table i's first sector
// (counted from the header; left alone for an absent table) and *sectors the image's sectors;
// HD_E_OUTOFMEMORY once the image would pass 2 GiB.
HdResult AppendHdDvdTables(HdMemBlock* blocks, std::initializer_list<int> order, HdMemBlock* image,
                           uint32_t* sectorOf, uint64_t* sectors);

// A table block whose header is the 16-bit count, a 16-bit zero and the 32-bit end address
// (size - 1); the rest is zero.
HdResult NewHdDvdTable(uint32_t count, uint64_t size, HdMemBlock* out);
// Sets a table's end address (bytes 4-7) to its size - 1.
void FinishHdDvdTable(uint8_t* table);
// A table of one entry: a header of headerBytes (count 1, the entry's offset headerBytes in its
// last four bytes, the rest zero for the caller) followed by *entry, which it takes (freed and set
// to null on every path). *table is null on failure.
HdResult BuildHdDvdOneEntryTable(uint32_t headerBytes, HdMemBlock* entry, HdMemBlock* table);

// A language unit of menu program chains: the header, one 12-byte search pointer per menu whose
// languageUnit matches (the first gets firstPointer, the others otherPointer in bytes 0-1),
// then each menu's chain (object = menu number, command table of pgcType).
struct HdMenuUnitRules {
    uint32_t pgcType;
    uint32_t userOperations;
    uint16_t firstPointer;
    uint16_t otherPointer;
};
HdResult BuildHdDvdMenuUnit(const HdDvdProject& project, const HdDvdTitleSet& set, uint32_t languageUnit,
                            const HdMenuUnitRules& rules, const uint8_t* records, HdMemBlock* unit);

// Header attribute bytes shared by the information files.
uint8_t HdVideoAttributeByte(const HdDvdDomainAttributes& domain, uint32_t videoMode);
// Bytes 0, 1, 2 and 7 of an 8-byte audio attribute entry.
void HdPutAudioAttributes(uint8_t* entry, const HdDvdAudioAttributes& audio);

// Frees the blocks it holds when it goes out of scope.
template <size_t N> struct HdBlockSet {
    HdMemBlock b[N] = {};
    HdBlockSet() = default;
    HdBlockSet(const HdBlockSet&) = delete;
    HdBlockSet& operator=(const HdBlockSet&) = delete;
    ~HdBlockSet() {
        for (HdMemBlock& block : b)
            HdMemFree(&block);
    }
};

// Writes `bytes` of an information image, then zero sectors up to areaSectors, and closes *file
// (also on failure). The first failing write or the close is returned.
HdResult WriteHdDvdInformationImage(HANDLE* file, const uint8_t* image, uint32_t bytes, uint32_t areaSectors);

} // namespace hdauthor
