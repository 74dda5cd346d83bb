// The HD DVD title-set information file.
#include "hddvd/HdDvdVtsIfo.h"

#include "hddvd/HdDvdCommands.h"
#include "hddvd/HdDvdProgramChains.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <windows.h>

#include <cstring>

namespace hdauthor {
namespace {

// Builds a title set's information file from the scan records of its title stream and, when it has
// menus, of its menu stream. WriteVtsIfo makes each table as a separate block, appends them behind
// a one-sector header and then writes the header, which needs the sectors where the tables landed.
// The title records describe a single object, number 1, whose cells serve as the chapters. The
// video manager writer later reads this file back, so the signature, the title cell table's sector
// at 224 and the attributes from 232 must stay where it expects them.
constexpr uint32_t kAreaBytes = 65536;
constexpr uint32_t kMaxAudioEntries = 8;       // 240 + 8k stays below 306
constexpr uint32_t kMaxSubpictureEntries = 32; // 604 + 6k stays inside the header

// Gives null for number 0, for a number past the last slot and for an empty slot, so callers need
// one test.
const HdDvdTitleSet* TitleSetOf(const HdDvdProject& project, uint32_t number) {
    if (number == 0 || number > kHdDvdTitleSetSlots)
        return nullptr;
    return project.titleSets[number].get();
}

// The arguments of a table builder: *table emptied first, *titleSet the set of `number`.
HdResult StartTitleSetTable(const HdDvdProject& project, uint32_t number, HdMemBlock* table,
                            const HdDvdTitleSet** titleSet) {
    // Emptying *table before the set is looked up leaves the caller a null table when the number
    // is bad.
    if (!table)
        return HD_E_INVALIDARG;
    *table = nullptr;
    *titleSet = TitleSetOf(project, number);
    return *titleSet ? HD_OK : kHdDescErrTitleSetCount;
}

// The attributes of one domain from `at`: video byte, picture size, audio streams from +6, and the
// subpicture count at `subpictureAt` (the menu and title layouts place it differently).
void PutDomainAttributes(uint8_t* at, const HdDvdDomainAttributes& d, uint32_t videoMode,
                         uint32_t subpictureAt, uint8_t subpictureByte1) {
    at[0] = HdVideoAttributeByte(d, videoMode);
    // The low four bits move to the high half of the byte: 3 becomes 0x30.
    at[2] = static_cast<uint8_t>((d.pictureSize & 15) << 4);
    HdWriteBe16(at + 4, d.audioStreams);
    // Eight entries end at 6 + 64 = 70. That is exactly where the title layout puts its subpicture
    // count, and two bytes before the menu layout's at 72, so a ninth would overwrite it.
    for (uint32_t k = 0; k < d.audioStreams && k < kMaxAudioEntries; ++k)
        HdPutAudioAttributes(at + 6 + 8 * k, d.audio);
    HdWriteBe16(at + subpictureAt, d.subpictureStreams);
    // With 32 entries the menu block ends at 308 + 192 = 500, before the title attributes at 532.
    for (uint32_t k = 0; k < d.subpictureStreams && k < kMaxSubpictureEntries; ++k) {
        // The low three bits become the top three: 3 gives 0x60.
        at[subpictureAt + 2 + 6 * k] = static_cast<uint8_t>((d.subpicture.depthCode & 7) << 5);
        at[subpictureAt + 3 + 6 * k] = subpictureByte1;
    }
}

} // namespace

// One title whose list starts at offset 12, after the 8-byte header and its own 4-byte offset.
// Each chapter is a pair of chain 1 and the chapter number: three chapters give 24 bytes with
// (1,1), (1,2) and (1,3).
HdResult BuildVtsPttTable(HdMemBlock* table, uint32_t chapterCount) {
    if (!table)
        return HD_E_INVALIDARG;
    *table = nullptr;
    if (const HdResult r = NewHdDvdTable(1, 12 + 4ull * chapterCount, table))
        return r;
    HdWriteBe32(*table + 8, 12);
    for (uint32_t c = 1; c <= chapterCount; ++c) {
        uint8_t* e = *table + 12 + 4 * (c - 1);
        HdWriteBe16(e, 1);
        HdWriteBe16(e + 2, c);
    }
    return HD_OK;
}

HdResult BuildVtsPgcTable(const HdDvdProject& project, uint32_t number, const uint8_t* titleRecords,
                          HdMemBlock* table) {
    const HdDvdTitleSet* titleSet = nullptr;
    if (const HdResult r = StartTitleSetTable(project, number, table, &titleSet))
        return r;
    HdMemBlock commands = nullptr, chain = nullptr;
    // The command table is handed on to BuildHdDvdPgc, which frees it on every path, so there is
    // nothing to release here. The chain passes to BuildHdDvdOneEntryTable in the same way.
    if (const HdResult r = BuildHdDvdCommandTable(project, *titleSet, number, kHdPgcTitle, &commands))
        return r;
    if (const HdResult r = BuildHdDvdPgc(titleSet->titleDomain, project.videoMode, &commands, &chain, 1,
                                         kHdUopTitle, titleRecords))
        return r;
    const HdResult r = BuildHdDvdOneEntryTable(20, &chain, table);
    // The title set number is spread over nine bits: bit 8 goes into the low bit of byte 8 and the
    // rest into byte 9. Set 5 gives 0x92 0x05. Both bytes precede the entry's offset in bytes
    // 16-19.
    if (r == HD_OK) {
        (*table)[8] = static_cast<uint8_t>(0x92 | ((number >> 8) & 1));
        (*table)[9] = static_cast<uint8_t>(number);
    }
    return r;
}

HdResult BuildVtsMenuLanguageUnit(const HdDvdProject& project, const HdDvdTitleSet& titleSet,
                                  uint32_t languageUnit, const uint8_t* menuRecords, HdMemBlock* unit) {
    return BuildHdDvdMenuUnit(project, titleSet, languageUnit,
                              {kHdPgcTitleSetMenu, kHdUopTitleSetMenu, 0x8030, 0}, menuRecords, unit);
}

HdResult BuildVtsMenuPgciUnitTable(const HdDvdProject& project, uint32_t number, const uint8_t* menuRecords,
                                   HdMemBlock* table) {
    const HdDvdTitleSet* titleSet = nullptr;
    if (const HdResult r = StartTitleSetTable(project, number, table, &titleSet))
        return r;
    // The description defines no menu languages: one unit (code 0) holds every menu.
    HdMemBlock unit = nullptr;
    if (const HdResult r = BuildVtsMenuLanguageUnit(project, *titleSet, 0, menuRecords, &unit))
        return r;
    // The unit's entry tells in one byte which menu types it contains, so the type bits of the
    // menus are combined with OR.
    uint32_t menuTypes = 0;
    for (uint32_t k = 0; k < titleSet->menuCount && k < kHdDvdMaxMenus; ++k)
        menuTypes |= titleSet->menus[k].menuType;
    const HdResult r = BuildHdDvdOneEntryTable(16, &unit, table);
    if (r == HD_OK)
        (*table)[11] = static_cast<uint8_t>(menuTypes);
    return r;
}

// menuSectors decides whether the set has menus; zero leaves out the menu tables and attributes.
// Title records are required in every case, menu records when there are menu sectors.
HdResult WriteVtsIfo(const HdDvdProject& project, uint32_t number, const wchar_t* path, uint32_t menuSectors,
                     uint32_t titleSectors, const uint8_t* menuRecords, const uint8_t* titleRecords) {
    const HdDvdTitleSet* titleSet = TitleSetOf(project, number);
    if (!titleSet)
        return kHdDescErrTitleSetCount;
    if (!path || !titleRecords || (menuSectors && !menuRecords))
        return HD_E_INVALIDARG;
    HANDLE file = nullptr;
    if (FileOpenW(path, HD_OPEN_WRITE, &file) != HD_OK)
        return kHdVtsErrCreate;

    const bool menus = menuSectors != 0;
    // Listed in file order, with kImage last so that it also gives the number of tables for
    // sectorOf.
    enum { kPtt, kPgcit, kMenuPgci, kMenuCadt, kMenuVobu, kTitleCadt, kTitleVobu, kImage };
    HdBlockSet<8> t;
    HdResult r = HD_OK;
    if (menus) {
        r = BuildHdDvdCellAddressTable(menuRecords, &t.b[kMenuCadt]);
        if (r == HD_OK)
            r = BuildHdDvdVobuAddressMap(menuRecords, &t.b[kMenuVobu]);
    }
    uint32_t chapters = 0;
    // The scan splits cells at the chapter starts, so the cell count of object 1 gives the length
    // of the chapter table.
    CountHdDvdCells(titleRecords, 1, &chapters);
    if (r == HD_OK)
        r = BuildHdDvdCellAddressTable(titleRecords, &t.b[kTitleCadt]);
    if (r == HD_OK)
        r = BuildHdDvdVobuAddressMap(titleRecords, &t.b[kTitleVobu]);
    if (r == HD_OK)
        r = BuildVtsPttTable(&t.b[kPtt], chapters);
    if (r == HD_OK)
        r = BuildVtsPgcTable(project, number, titleRecords, &t.b[kPgcit]);
    if (r == HD_OK && menus)
        r = BuildVtsMenuPgciUnitTable(project, number, menuRecords, &t.b[kMenuPgci]);
    if (r == HD_OK)
        r = HdMemAlloc(kHdSector, &t.b[kImage]);
    if (r != HD_OK) {
        FileClose(&file);
        return r;
    }

    // Table sectors, counted from the header (sector 0) in file order.
    uint32_t sectorOf[kImage] = {};
    uint64_t ifoSectors = 0;
    r = AppendHdDvdTables(t.b, {kPtt, kPgcit, kMenuPgci, kMenuCadt, kMenuVobu, kTitleCadt, kTitleVobu},
                          &t.b[kImage], sectorOf, &ifoSectors);
    const uint64_t ifoBytes = ifoSectors * kHdSector;
    // Rounds up to 64 KiB and converts to sectors: 33 sectors are 67584 bytes, which become 131072
    // bytes or 64 sectors.
    const uint64_t ifoArea = (ifoBytes + kAreaBytes - 1) / kAreaBytes * kAreaBytes / kHdSector;
    // The title set holds the menus, the titles and two copies of the information area. With 100
    // menu sectors, 1000 title sectors and an area of 32 the last sector is 100 + 64 + 1000 - 1 =
    // 1163. Widening menuSectors first keeps the sum in 64 bits.
    const uint64_t lastSector = uint64_t{menuSectors} + 2 * ifoArea + titleSectors - 1;
    if (r == HD_OK && lastSector > 0xFFFFFFFFull)
        r = ERROR_ARITHMETIC_OVERFLOW;
    if (r != HD_OK) {
        FileClose(&file);
        return r;
    }

    // Fetched after the append, since growing the image may move it.
    uint8_t* h = t.b[kImage];
    // LoadTitleSetInformation refuses an image that does not start with these 12 bytes.
    std::memcpy(h, "STANDARD-VTS", 12);
    HdWriteBe32(h + 12, static_cast<uint32_t>(lastSector));
    HdWriteBe32(h + 28, static_cast<uint32_t>(ifoBytes / kHdSector - 1));
    h[33] = 0x10;
    HdWriteBe32(h + 128, 2047);
    HdWriteBe32(h + 192, menus ? static_cast<uint32_t>(ifoArea) : 0);
    // The titles follow the first information area and the menus: 32 + 100 = 132 in the example
    // above. The sum fits 32 bits because lastSector, which is not smaller, was checked.
    HdWriteBe32(h + 196, static_cast<uint32_t>(menuSectors + ifoArea));
    HdWriteBe32(h + 200, sectorOf[kPtt]);
    HdWriteBe32(h + 204, sectorOf[kPgcit]);
    HdWriteBe32(h + 208, sectorOf[kMenuPgci]);
    HdWriteBe32(h + 216, sectorOf[kMenuCadt]);
    HdWriteBe32(h + 220, sectorOf[kMenuVobu]);
    HdWriteBe32(h + 224, sectorOf[kTitleCadt]);
    HdWriteBe32(h + 228, sectorOf[kTitleVobu]);
    if (menus) {
        HdWriteBe16(h + 232, 1);
        PutDomainAttributes(h + 234, titleSet->menuDomain, project.videoMode, 306 - 234, 0x08);
    }
    // The title attributes are written with or without menus. The base 532 and the count at 602
    // are absolute header offsets; the function takes the difference, 70.
    PutDomainAttributes(h + 532, titleSet->titleDomain, project.videoMode, 602 - 532, 0x00);
    // Closes the file itself, unlike the error returns above, which have to do it.
    return WriteHdDvdInformationImage(&file, h, static_cast<uint32_t>(ifoBytes),
                                      static_cast<uint32_t>(ifoArea));
}

} // namespace hdauthor
