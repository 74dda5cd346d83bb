// The HD DVD video manager information file and the title-set files it reads back.
#include "hddvd/HdDvdVmgIfo.h"

#include "hddvd/HdDvdCommands.h"
#include "hddvd/HdDvdProgramChains.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace hdauthor {

// Builds the video manager's information file from the project, the menu scan records and the
// title sets' finished files, so those files must exist before WriteVmgInformation runs.
// LoadTitleSetInformation is used twice per set: first for the whole image, from which the title
// search and attribute tables are filled, then for sizes alone, from which each set's start sector
// is summed. The second pass has to wait until the tables are appended, because the manager's own
// size comes first in that sum. The names of the files to read come from TitleSetFile, with the
// previous folder tried before the output folder.
std::wstring TitleSetFile(const std::wstring& folder, uint32_t number, wchar_t kind, uint32_t part,
                          const wchar_t* extension) {
    wchar_t name[40];
    // The precisions pad with zeros: set 12, kind T, part 2 and extension EVO give HV012T02.EVO.
    std::swprintf(name, 40, L"HV%.3u%lc%.2u.%ls", number, static_cast<wint_t>(kind), part, extension);
    return folder + name;
}

namespace {

constexpr uint32_t kAreaSectors = 32;
// 926 is a 4-byte end address, 4 bytes taken from offset 34 of the title set's file and the 918
// attribute bytes.
constexpr uint32_t kAttributeEntryBytes = 926;
constexpr uint32_t kAttributeBytes = 918; // copied from byte 232 of a title set's file
constexpr uint32_t kTitleEntryBytes = 16;
// An information file is a few hundred KiB at most; anything far larger is not one.
constexpr uint64_t kMaxInformationBytes = 256ull << 20;

std::wstring Folder(const wchar_t* folder) {
    return folder ? std::wstring(folder) : std::wstring();
}

// Opens a title set's file in the previous folder, else in the output folder.
HdResult OpenInFolders(const std::wstring& previous, const std::wstring& output, uint32_t number,
                       wchar_t kind, uint32_t part, const wchar_t* extension, HANDLE* file) {
    // The choice is made per file, so one title set can be read partly from each folder. An empty
    // previous folder is skipped, as its names would otherwise be relative to the current
    // directory.
    if (!previous.empty() &&
        FileOpenW(TitleSetFile(previous, number, kind, part, extension).c_str(), HD_OPEN_READ, file) == HD_OK)
        return HD_OK;
    return FileOpenW(TitleSetFile(output, number, kind, part, extension).c_str(), HD_OPEN_READ, file);
}

HdResult ReadWholeFile(HANDLE file, uint64_t size, HdMemBlock* image) {
    // The limit also keeps the casts of size to 32 bits below from cutting it.
    if (size > kMaxInformationBytes)
        return kHdVmgErrVtsRead;
    if (HdMemAlloc(static_cast<uint32_t>(size), image) != HD_OK)
        return HD_E_OUTOFMEMORY;
    // The size test stands before memcmp so that a short block is not read past its end. A full
    // sector also covers the fixed offsets read later, the highest ending at 232 + 918 = 1150.
    if (FileReadExact(file, *image, static_cast<uint32_t>(size)) != HD_OK || size < kHdSector ||
        std::memcmp(*image, "STANDARD-VTS", 12) != 0) {
        HdMemFree(image);
        return kHdVmgErrVtsRead;
    }
    return HD_OK;
}

// The sectors of a title set's menu and title EVO files, parts 1..99 until neither is there.
HdResult ObjectSectors(const std::wstring& previous, const std::wstring& output, uint32_t number,
                       uint32_t* sectors) {
    uint64_t total = 0;
    for (uint32_t part = 1; part <= 99; ++part) {
        bool any = false;
        // A part counts as present when either its menu or its title file opens; the first part
        // number with neither ends the search, so files after a gap are not counted.
        for (wchar_t kind : {L'M', L'T'}) {
            HANDLE file = nullptr;
            if (OpenInFolders(previous, output, number, kind, part, L"EVO", &file) != HD_OK)
                continue;
            any = true;
            uint64_t size = 0;
            const HdResult r = FileGetSize(file, &size);
            FileClose(&file);
            if (r != HD_OK)
                return r;
            // Each file is rounded down to whole sectors on its own.
            total += size / kHdSector;
        }
        if (!any)
            break;
    }
    if (total > 0xFFFFFFFFull)
        return ERROR_ARITHMETIC_OVERFLOW;
    *sectors = static_cast<uint32_t>(total);
    return HD_OK;
}

// Entries of the title cell address table of a title set's information image.
HdResult TitleCellEntries(const uint8_t* image, uint32_t* entries) {
    const uint64_t size = HdMemSize(image);
    // Offset 224 holds the table's first sector, as WriteVtsIfo stores it.
    const uint64_t table = uint64_t{HdReadBe32(image + 224)} * kHdSector;
    if (table + 8 > size)
        return kHdVmgErrVtsRead;
    // The end address is the table size minus 1, and the size is 8 + 12 * entries. Five entries
    // give 68 bytes and an end of 67, and (67 - 7) / 12 is 5 again. More than 65535 is refused
    // because the count goes into a 16-bit field.
    const uint32_t end = HdReadBe32(image + table + 4);
    if (end < 7 || (end - 7) / 12 > 0xFFFF)
        return kHdVmgErrVtsRead;
    *entries = (end - 7) / 12;
    return HD_OK;
}

// Title search table and title set attribute table from the title sets' information files.
HdResult BuildTitleTables(const HdDvdProject& project, const wchar_t* outputFolder,
                          const wchar_t* previousFolder, HdMemBlock* titles, HdMemBlock* attributes) {
    // Both tables have one entry per title set, in order of set number. On failure they may be
    // left partly filled; the caller's block set frees them.
    const uint32_t count = project.titleSetCount;
    if (const HdResult r = NewHdDvdTable(count, 8ull + kTitleEntryBytes * count, titles))
        return r;
    // The attribute table is the 8-byte header, a 4-byte offset per set, then the entries. With
    // two sets the offsets end at 16, so the entries start at 16 and 942.
    const uint64_t pointers = 8ull + 4ull * count;
    if (const HdResult r =
            NewHdDvdTable(count, pointers + uint64_t{kAttributeEntryBytes} * count, attributes))
        return r;
    for (uint32_t n = 1; n <= count; ++n) {
        HdMemBlock image = nullptr;
        if (const HdResult r =
                LoadTitleSetInformation(project, outputFolder, n, &image, nullptr, nullptr, previousFolder))
            return r;
        uint32_t cells = 0;
        const HdResult r = TitleCellEntries(image, &cells);
        if (r == HD_OK) {
            // Bytes 12-15 of the entry stay zero here; WriteVmgInformation puts the set's start
            // sector there once it knows its own size.
            uint8_t* t = *titles + 8 + kTitleEntryBytes * (n - 1);
            t[1] = 1;
            HdWriteBe16(t + 4, cells);
            HdWriteBe16(t + 8, n);
            HdWriteBe16(t + 10, 1);
            const uint32_t offset =
                static_cast<uint32_t>(pointers + uint64_t{kAttributeEntryBytes} * (n - 1));
            HdWriteBe32(*attributes + 8 + 4 * (n - 1), offset);
            uint8_t* a = *attributes + offset;
            HdWriteBe32(a, kAttributeEntryBytes - 1);
            std::memcpy(a + 4, image + 34, 4);
            // Copies the menu and title attributes that WriteVtsIfo lays out from offset 232 on.
            std::memcpy(a + 8, image + 232, kAttributeBytes);
        }
        // Freed before r is tested, so the image does not leak when the cell table is rejected.
        HdMemFree(&image);
        if (r != HD_OK)
            return r;
    }
    return HD_OK;
}

// The single language unit 0 holds the VMG menus, wrapped in a table of one entry. Byte 11 lies
// just before the entry's offset in bytes 12-15 of the 16-byte header, so setting it afterwards
// disturbs nothing.
HdResult BuildMenuUnitTable(const HdDvdProject& project, const uint8_t* menuRecords, HdMemBlock* table) {
    HdMemBlock unit = nullptr;
    HdResult r = BuildHdDvdMenuUnit(project, project.vmg, 0, {kHdPgcVmgMenu, kHdUopVmgMenu, 0x9020, 0x2000},
                                    menuRecords, &unit);
    if (r == HD_OK)
        r = BuildHdDvdOneEntryTable(16, &unit, table);
    HdMemFree(&unit);
    if (r == HD_OK)
        (*table)[11] = 0x80;
    return r;
}

// The first-play chain: no cells, three pre-commands.
HdResult PutFirstPlay(const HdDvdProject& project, uint8_t* pgc) {
    uint8_t code[4];
    MakeTimeCode(project.videoMode, 0, code);
    std::memcpy(pgc + 4, code, 4);
    // The command table follows the general part of the chain directly, and this field holds its
    // offset.
    HdWriteBe16(pgc + 168, kHdPgcGeneralBytes);
    uint8_t* table = pgc + kHdPgcGeneralBytes;
    HdWriteBe16(table, 3);
    HdWriteBe16(table + 8, 33);
    HdDvdAction last = project.firstPlay;
    const HdDvdTitleSet* first = project.titleSets[1].get();
    // An explicit first-play action is kept. Otherwise the VMG menu is preferred, then the menu of
    // title set 1, then title 1, so a disc without menus starts playing at once.
    if (last.kind == BTN_ACTION_NONE) {
        if (project.vmg.menuCount == 0 && first && first->menuCount > 0)
            last = HdDvdAction{BTN_ACTION_JUMP_VTSM, 1, 1, 0};
        else if (project.vmg.menuCount > 0)
            last = HdDvdAction{BTN_ACTION_JUMP_VMGM, 1, 0, 0};
        else
            last = HdDvdAction{BTN_ACTION_JUMP_TT, 1, 0, 0};
    }
    // The jump goes last because commands after it would not be reached.
    const HdDvdAction commands[3] = {{kHdCmdSetRegister, 3, 0, 0}, {kHdCmdSetRegister, 4, 0, 0}, last};
    for (uint32_t i = 0; i < 3; ++i) {
        if (const HdResult r = AssembleHdDvdCommand(table + kHdDvdCommandTableHeader + 8 * i, commands[i]))
            return r;
    }
    return HD_OK;
}

// Called for a project with VMG menus; without them these header bytes stay zero. The counts are
// written as given, with one audio entry at 260 and one subpicture entry at 342. The low four bits
// of pictureSize go into the high half of the byte: 3 becomes 0x30.
void PutMenuAttributes(const HdDvdProject& project, uint8_t* h) {
    const HdDvdDomainAttributes& d = project.vmg.menuDomain;
    HdWriteBe16(h + 252, 1);
    h[254] = HdVideoAttributeByte(d, project.videoMode);
    h[256] = static_cast<uint8_t>((d.pictureSize & 15) << 4);
    HdWriteBe16(h + 258, d.audioStreams);
    HdPutAudioAttributes(h + 260, d.audio);
    HdWriteBe16(h + 340, d.subpictureStreams);
    h[342] = static_cast<uint8_t>((d.subpicture.depthCode & 7) << 5);
    h[343] = 0x08;
}

} // namespace

HdResult LoadTitleSetInformation(const HdDvdProject& project, const wchar_t* outputFolder, uint32_t number,
                                 HdMemBlock* image, uint32_t* informationSectors, uint32_t* objectSectors,
                                 const wchar_t* previousFolder) {
    (void)project;
    // The outs are cleared before the first check, so an early error leaves null and zeros.
    if (image)
        *image = nullptr;
    if (informationSectors)
        *informationSectors = 0;
    if (objectSectors)
        *objectSectors = 0;
    if (number == 0 || number > kHdDvdTitleSetSlots)
        return kHdDescErrTitleSetCount;
    const std::wstring previous = Folder(previousFolder), output = Folder(outputFolder);
    // With objectSectors alone the information file is not opened.
    if (image || informationSectors) {
        HANDLE file = nullptr;
        if (OpenInFolders(previous, output, number, L'I', 1, L"IFO", &file) != HD_OK)
            return kHdVmgErrVtsOpen;
        uint64_t size = 0;
        HdResult r = FileGetSize(file, &size) == HD_OK ? HD_OK : kHdVmgErrVtsRead;
        if (r == HD_OK && informationSectors) {
            if (size / kHdSector > 0xFFFFFFFFull)
                r = kHdVmgErrVtsRead;
            else
                *informationSectors = static_cast<uint32_t>(size / kHdSector);
        }
        if (r == HD_OK && image)
            r = ReadWholeFile(file, size, image);
        FileClose(&file);
        if (r != HD_OK)
            return r;
    }
    if (objectSectors) {
        if (const HdResult r = ObjectSectors(previous, output, number, objectSectors)) {
            // A failure while sizing the EVO files also releases the image already loaded, so the
            // caller has nothing to free after an error.
            if (image)
                HdMemFree(image);
            return r;
        }
    }
    return HD_OK;
}

// Builds the tables first, joins them behind the header sector, then fills in what depends on the
// final size: the start sectors and the header fields. The file is opened up front, so each error
// path after that must close it.
HdResult WriteVmgInformation(const HdDvdProject& project, const wchar_t* path, const wchar_t* outputFolder,
                             const wchar_t* previousFolder, uint64_t menuFileBytes,
                             const uint8_t* menuRecords) {
    const uint32_t count = project.titleSetCount;
    if (count == 0 || count > kHdDvdTitleSetSlots)
        return kHdDescErrTitleSetCount;
    if (!path)
        return HD_E_INVALIDARG;
    HANDLE file = nullptr;
    if (FileOpenW(path, HD_OPEN_WRITE, &file) != HD_OK)
        return kHdVmgErrCreate;

    const bool menus = project.vmg.menuCount > 0;
    // The values index both the blocks and sectorOf. kImage stands last so that it is also the
    // number of tables.
    enum { kTitles, kMenuUnits, kAttributes, kCells, kVobus, kImage };
    HdBlockSet<6> t;
    HdResult r = HD_OK;
    // Without menus these three tables stay null; the append skips them and their header fields
    // keep the value 0.
    if (menus) {
        r = BuildHdDvdCellAddressTable(menuRecords, &t.b[kCells]);
        if (r == HD_OK)
            r = BuildHdDvdVobuAddressMap(menuRecords, &t.b[kVobus]);
        if (r == HD_OK)
            r = BuildMenuUnitTable(project, menuRecords, &t.b[kMenuUnits]);
    }
    if (r == HD_OK)
        r = BuildTitleTables(project, outputFolder, previousFolder, &t.b[kTitles], &t.b[kAttributes]);
    if (r == HD_OK)
        r = HdMemAlloc(kHdSector, &t.b[kImage]);

    uint32_t sectorOf[kImage] = {};
    uint64_t ifoSectors = 1;
    if (r == HD_OK)
        r = AppendHdDvdTables(t.b, {kTitles, kMenuUnits, kAttributes, kCells, kVobus}, &t.b[kImage], sectorOf,
                              &ifoSectors);
    // Rounds up to a multiple of 32 sectors: 5 becomes 32 and 33 becomes 64.
    const uint64_t ifoArea = (ifoSectors + kAreaSectors - 1) / kAreaSectors * kAreaSectors;
    const uint64_t menuSectors = menus ? menuFileBytes / kHdSector : 0;

    // Title set start sectors, after both copies of the information area and the menus.
    uint64_t running = 2 * ifoArea + menuSectors;
    for (uint32_t n = 1; r == HD_OK && n <= count; ++n) {
        uint32_t information = 0, objects = 0;
        // Sizes are taken without loading the image again. Whatever the cause of a failure, it is
        // reported as a size error.
        if (LoadTitleSetInformation(project, outputFolder, n, nullptr, &information, &objects,
                                    previousFolder) != HD_OK) {
            r = kHdVmgErrTitleSetSize;
            break;
        }
        // Checked before the cast below; the sum itself runs in 64 bits.
        if (running > 0xFFFFFFFFull) {
            r = ERROR_ARITHMETIC_OVERFLOW;
            break;
        }
        // The title table now lies inside the image, since appending freed its own block, so the
        // entry is found through its sector.
        uint8_t* entry = t.b[kImage] + kHdSector * sectorOf[kTitles] + 8 + kTitleEntryBytes * (n - 1);
        HdWriteBe32(entry + 12, static_cast<uint32_t>(running));
        // A title set takes its EVO sectors plus two copies of its information file. With an area
        // of 32 and 100 menu sectors, set 1 starts at 164; if it has 1000 object and 32
        // information sectors, set 2 starts at 1228.
        running += objects + 2ull * information;
    }
    const uint64_t lastSector = menuSectors + 2 * ifoArea - 1;
    if (r == HD_OK && lastSector > 0xFFFFFFFFull)
        r = ERROR_ARITHMETIC_OVERFLOW;
    if (r == HD_OK)
        r = PutFirstPlay(project, t.b[kImage] + kHdVmgFirstPlayOffset);
    if (r != HD_OK) {
        FileClose(&file);
        return r;
    }

    // Taken after the append, which may have moved the image as it grew.
    uint8_t* h = t.b[kImage];
    std::memcpy(h, "HVDVD-VMG100", 12);
    HdWriteBe32(h + 12, static_cast<uint32_t>(lastSector));
    HdWriteBe32(h + 28, static_cast<uint32_t>(ifoSectors - 1));
    h[33] = 0x10;
    HdWriteBe16(h + 38, 1);
    HdWriteBe16(h + 40, 1);
    h[42] = 0x01;
    HdWriteBe16(h + 62, count);
    HdWriteBe32(h + 128, 2047);
    HdWriteBe32(h + 132, kHdVmgFirstPlayOffset);
    // The menus start right after the first copy of the information area, so their first sector
    // equals its size.
    HdWriteBe32(h + 192, menus ? static_cast<uint32_t>(ifoArea) : 0);
    HdWriteBe32(h + 196, sectorOf[kTitles]);
    HdWriteBe32(h + 200, sectorOf[kMenuUnits]);
    HdWriteBe32(h + 208, sectorOf[kAttributes]);
    HdWriteBe32(h + 224, sectorOf[kCells]);
    HdWriteBe32(h + 228, sectorOf[kVobus]);
    if (menus)
        PutMenuAttributes(project, h);
    h[1150] = 0x80;
    // From here the file belongs to this call, which closes it on success and failure alike.
    return WriteHdDvdInformationImage(&file, h, static_cast<uint32_t>(ifoSectors * kHdSector),
                                      static_cast<uint32_t>(ifoArea));
}

} // namespace hdauthor
