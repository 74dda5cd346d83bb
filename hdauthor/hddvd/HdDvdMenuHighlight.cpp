// Highlight information of HD DVD menus: built from a menu's buttons and colours and written
// into the five highlight packs of each menu once the menu file is complete and scanned.
#include "hddvd/HdDvdMenuEvo.h"

#include "hddvd/EvoScan.h"
#include "hddvd/HdDvdCommands.h"
#include "hddvd/HdDvdProgress.h"
#include "hddvd/NavPackScanner.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hdauthor {
namespace {

// Offset of the first button entry. The palette before it ends at 84 + 2048 = 2132, and the gap
// stays zero. As 3 * 2027 = 6081, the table starts 147 bytes into the fourth highlight pack's
// chunk.
constexpr uint32_t kButtonTable = 6228;

// Packs a button into ten bytes of geometry and links followed by eight bytes per command.
// Coordinates keep 11 bits split over two bytes: left 720 puts 22 in e[0] and 16 << 3 in e[1],
// where right 1000 adds its high bits, 3, giving 131, and e[2] takes 232.
HdResult BuildButtonEntry(const HdDvdButton& b, uint8_t* e) {
    e[0] = static_cast<uint8_t>(((b.colourSet & 3) << 6) | ((b.left >> 5) & 0x3F));
    e[1] = static_cast<uint8_t>(((b.left & 0x1F) << 3) | ((b.right >> 8) & 7));
    e[2] = static_cast<uint8_t>(b.right);
    e[3] = static_cast<uint8_t>(((b.autoAction & 3) << 6) | ((b.top >> 5) & 0x3F));
    e[4] = static_cast<uint8_t>(((b.top & 0x1F) << 3) | ((b.bottom >> 8) & 7));
    e[5] = static_cast<uint8_t>(b.bottom);
    e[6] = static_cast<uint8_t>(b.linkUp & 0x3F);
    e[7] = static_cast<uint8_t>(b.linkDown & 0x3F);
    e[8] = static_cast<uint8_t>(b.linkLeft & 0x3F);
    e[9] = static_cast<uint8_t>(b.linkRight & 0x3F);
    const uint32_t actions = std::min(b.actionCount, kHdDvdMaxActions);
    for (uint32_t a = 0; a < actions; ++a) {
        if (const HdResult r = AssembleHdDvdCommand(e + 10 + 8 * a, b.actions[a]))
            return r;
    }
    return HD_OK;
}

// Patches the highlight packs of the menu whose first VOBU starts at `sector`.
HdResult PatchMenu(HANDLE file, uint32_t sector, const uint8_t* information) {
    // Widened before multiplying, because from sector 2097152 on the byte offset no longer fits 32
    // bits.
    const uint64_t start = uint64_t{sector} * kPackSize;
    if (FileSeek(file, static_cast<uint32_t>(start), static_cast<int32_t>(start >> 32), FILE_BEGIN) != HD_OK)
        return kMenuErrHighlightRead;
    uint8_t pack[kPackSize];
    uint32_t found = 0, offset = 0;
    while (found < kMenuHighlightPacks) {
        if (FileReadExact(file, pack, kPackSize) != HD_OK)
            return kMenuErrHighlightRead;
        // A highlight pack has its private-stream packet right after the 14-byte pack header. A
        // navigation pack carries 0xBB in byte 17, so its own 0xBF packets further in do not
        // match.
        if (pack[14] != 0 || pack[15] != 0 || pack[16] != 1 || pack[17] != 0xBF)
            continue;
        // The fifth chunk is shorter; copying a full 2027 bytes would run past the information
        // block and over the padding packet behind it.
        const uint32_t bytes =
            found + 1 == kMenuHighlightPacks ? kMenuHighlightLastChunk : kMenuHighlightChunk;
        std::memcpy(pack + 21, information + offset, bytes);
        offset += bytes;
        ++found;
        // The read left the file position behind the pack, so step back by one. The two halves
        // 0xFFFFF800 and -1 form the 64-bit distance -2048. The write then leaves the position at
        // the next pack.
        if (FileSeek(file, static_cast<uint32_t>(-static_cast<int32_t>(kPackSize)), -1, FILE_CURRENT) !=
            HD_OK)
            return kMenuErrHighlightWrite;
        if (FileWriteExact(file, pack, kPackSize) != HD_OK)
            return kMenuErrHighlightWrite;
    }
    return HD_OK;
}

} // namespace

HdResult BuildMenuHighlightInformation(const HdDvdMenu& menu, uint32_t videoMode, uint32_t startTime,
                                       uint8_t out[kMenuHighlightBytes]) {
    std::memset(out, 0, kMenuHighlightBytes);
    out[0] = 'H';
    out[1] = 'L';
    out[3] = 0x01;
    HdWriteBe32(out + 4, startTime);
    HdWriteBe32(out + 8, 0xFFFFFFFFu);
    HdWriteBe32(out + 12, 0xFFFFFFFFu);
    HdWriteBe32(out + 16, startTime);
    out[20] = IsHdDvdHdMode(videoMode) ? 0x90 : 0x10;
    const uint32_t buttons = std::min(menu.buttonCount, kHdDvdMaxButtons);
    out[23] = static_cast<uint8_t>(buttons);
    out[24] = static_cast<uint8_t>(buttons);
    out[28] = 0x80;
    // Each colour set followed by its activated twin.
    for (uint32_t set = 0; set < 3; ++set) {
        // The source keeps the three normal sets first and the activated ones from offset 12. Set
        // 1 therefore goes from 4 to out + 68 and from 16 to out + 72.
        std::memcpy(out + 60 + 8 * set, menu.colourSets + 4 * set, 4);
        std::memcpy(out + 64 + 8 * set, menu.colourSets + 12 + 4 * set, 4);
    }
    std::memcpy(out + 84, menu.palette, 2048);
    for (uint32_t b = 0; b < buttons; ++b) {
        if (const HdResult r =
                BuildButtonEntry(menu.buttons[b], out + kButtonTable + kMenuButtonEntryBytes * b))
            return r;
    }
    return HD_OK;
}

HdResult WriteMenuHighlightData(const HdDvdProject& project, const HdDvdMenu* menus, uint32_t menuCount,
                                const wchar_t* menuFile, const uint8_t* scanRecords) {
    const uint32_t count = HdScanRecordCount(scanRecords);
    HANDLE file = nullptr;
    if (const HdResult r = FileOpenW(menuFile, HD_OPEN_EXISTING_RW, &file))
        return r;
    std::vector<uint8_t> information(kMenuHighlightBytes);
    HdResult result = HD_OK;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count && result == HD_OK; ++i) {
        const uint8_t* record = ScanRecordAt(scanRecords, i);
        const uint32_t object = GetScanRecordWord(record, kScanObjectNumber);
        // Only the first record of an object supplies the start time and sector: objects 1, 1, 2
        // patch at records 0 and 2. The i > 0 test lets an object number of 0 in the first record
        // reach the range check.
        if (i > 0 && object == previous)
            continue;
        previous = object;
        // The object number names the menu; one outside the domain's menus has no buttons to write.
        if (object == 0 || object > menuCount || !menus) {
            result = kMenuErrObjectNumber;
            break;
        }
        result = BuildMenuHighlightInformation(menus[object - 1], project.videoMode,
                                               GetScanRecordWord(record, kScanStartTime), information.data());
        if (result == HD_OK)
            result = PatchMenu(file, GetScanRecordWord(record, kScanFirstSector), information.data());
    }
    // Failures inside the loop end it through result rather than returning, so the handle is
    // closed here in each case.
    FileClose(&file);
    return result;
}

HdResult ScanAndPatchMenuFile(HdDvdProject* project, const HdDvdTitleSet& titleSet, bool keepMenus,
                              const wchar_t* menuFile, uint32_t number, HdMemBlock* records) {
    if (!project || !menuFile || !records)
        return HD_ERR_INVALIDARG_401;
    const wchar_t* paths[1] = {menuFile};
    EvoPaths stream;
    stream.paths = paths;
    stream.count = 1;
    if (const HdResult r =
            ScanHdDvdSetStream(project, titleSet, number, stream, HdDvdMenuScanProgress, records))
        return r;
    // The records are already made for the caller at this point; kept menus need just the scan and
    // retain their highlight packs.
    if (keepMenus)
        return HD_OK;
    return WriteMenuHighlightData(*project, titleSet.menus, std::min(titleSet.menuCount, kHdDvdMaxMenus),
                                  menuFile, *records);
}

} // namespace hdauthor
