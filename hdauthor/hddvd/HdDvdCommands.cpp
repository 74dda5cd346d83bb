// HD DVD navigation commands and program-chain command tables.
#include "hddvd/HdDvdCommands.h"

#include "hddvd/HdDvdProgramChains.h"

#include <cstring>
#include <new>
#include <vector>

namespace hdauthor {
namespace {

// Keeps the low eight bits and drops the rest without an error, so a wider number is split into
// bytes by shifting before the call.
uint8_t B(uint32_t v) {
    return static_cast<uint8_t>(v);
}

// The three lists stay apart while they are filled because the table stores a count for each and
// lays the commands out as pre, post, cell, whatever order they were added in.
struct CommandList {
    std::vector<HdDvdAction> pre, post, cell;
};

HdDvdAction Act(uint32_t kind, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    return HdDvdAction{kind, a, b, c};
}

// The codes are those ReadMenu derives from "loop": 1 for a loop of one, 2 for a larger one. Code
// 0 adds nothing, so such a menu gets no link command.
void AddMotionCommand(std::vector<HdDvdAction>* list, uint32_t motion) {
    if (motion == 1)
        list->push_back(Act(kHdCmdLinkCell, 1));
    else if (motion == 2)
        list->push_back(Act(kHdCmdLinkCell, 2));
}

// The title a post command jumps to; 0 for none. Neighbours stop at the first and wrap from
// the last title to the first, as the Blu-ray titles do, so no jump leaves the disc's titles.
HdResult TitlePostCommand(const HdDvdProject& project, const HdDvdTitleSet& titleSet, uint32_t n,
                          std::vector<HdDvdAction>* post) {
    const uint32_t count = project.titleSetCount;
    // Title numbers start at 1. With a count of 0 no number passes, so the cases below can rely on
    // title 1 and title count both existing as numbers.
    if (n == 0 || n > count)
        return kHdDescErrTitleSetCount;
    switch (titleSet.postCommand) {
    case kDescEndNone:
        break;
    case kDescEndTitle:
        post->push_back(Act(kHdCmdCallTitleMenu, 1));
        break;
    case kDescEndRoot:
        post->push_back(Act(kHdCmdCallRootMenu, 1));
        break;
    case kDescEndLoop:
        post->push_back(Act(BTN_ACTION_JUMP_TT, n));
        break;
    case kDescEndNext:
        // With five title sets, title 2 gives 3 and title 5 gives 1. The previous case does not
        // wrap: title 1 gives 1 again.
        post->push_back(Act(BTN_ACTION_JUMP_TT, n < count ? n + 1 : 1));
        break;
    case kDescEndPrevious:
        post->push_back(Act(BTN_ACTION_JUMP_TT, n > 1 ? n - 1 : 1));
        break;
    case kDescEndFirst:
        post->push_back(Act(BTN_ACTION_JUMP_TT, 1));
        break;
    case kDescEndLast:
        post->push_back(Act(BTN_ACTION_JUMP_TT, count));
        break;
    default:
        return kHdDescErrPostCommand;
    }
    return HD_OK;
}

} // namespace

// The command is built in a zeroed local and copied out whole, so bytes a case does not set are
// zero and the caller's buffer never holds a half-built command.
HdResult AssembleHdDvdCommand(uint8_t* bytes, const HdDvdAction& action) {
    if (!bytes)
        return HD_E_INVALIDARG;
    const uint32_t a = action.a, b = action.b, c = action.c;
    uint8_t out[kHdDvdCommandBytes] = {};
    switch (action.kind) {
    case BTN_ACTION_NONE:
        break;
    case BTN_ACTION_JUMP_VTSM:
        // The number a straddles two bytes: its lowest bit becomes the top bit of byte 5 and the
        // rest fills byte 4. With a = 5, byte 4 is 2 and byte 5 is 0x80 | 0x23 = 0xA3. Only nine
        // bits of b are kept.
        out[0] = 0x30, out[1] = 0x06, out[2] = B((b >> 8) & 1), out[3] = B(b);
        out[4] = B(a >> 1), out[5] = B(((a & 1) << 7) | 0x23);
        break;
    case BTN_ACTION_JUMP_VTSPTT:
        // b keeps ten bits and a nine; higher bits are masked off, not reported.
        out[0] = 0x30, out[1] = 0x05, out[2] = B((b >> 8) & 3), out[3] = B(b);
        out[4] = B((a >> 8) & 1), out[5] = B(a);
        break;
    case BTN_ACTION_JUMP_VMGM:
        out[0] = 0x30, out[1] = 0x06, out[2] = B((a >> 8) & 0x7F), out[3] = B(a), out[5] = 0x30;
        break;
    case BTN_ACTION_JUMP_TT:
        // A title above 255 needs the ninth bit in byte 4: title 300 is stored as 1 and 44.
        out[0] = 0x30, out[1] = 0x02, out[4] = B((a >> 8) & 1), out[5] = B(a);
        break;
    case BTN_ACTION_LINKPGCN:
        out[0] = 0x20, out[1] = 0x04, out[6] = B((a >> 8) & 0x7F), out[7] = B(a);
        break;
    case kHdCmdCallTitleMenu:
    case kHdCmdCallRootMenu:
        out[0] = 0x30, out[1] = 0x08, out[4] = B(a >> 1);
        out[5] = B(((a & 1) << 7) | (action.kind == kHdCmdCallTitleMenu ? 0x12 : 0x23));
        break;
    case kHdCmdLinkCell:
        // Byte 6 is shared: the six bits of b sit above the ninth bit of a, and the bit between
        // them stays zero.
        out[0] = 0x20, out[1] = 0x07, out[6] = B(((b & 0x3F) << 2) | ((a >> 8) & 1)), out[7] = B(a);
        break;
    case kHdCmdSetButton:
        out[0] = 0x56, out[4] = B((a & 0x3F) << 2);
        break;
    case kHdCmdSetRegister:
    case kHdCmdRegisterB2:
        out[0] = action.kind == kHdCmdSetRegister ? 0x71 : 0x00;
        out[1] = action.kind == kHdCmdSetRegister ? 0x00 : 0xB2;
        // Register numbers are cut to six bits and the value to sixteen, high byte first.
        out[3] = B(a & 0x3F), out[4] = B(b >> 8), out[5] = B(b);
        break;
    case kHdCmdCompareRegister:
        out[0] = 0x20, out[1] = 0xAC, out[3] = B(a & 0x3F), out[4] = B(b >> 8), out[5] = B(b);
        out[6] = B(c >> 8), out[7] = B(c);
        break;
    case kHdCmdSetFromSystem:
        out[0] = 0x61, out[3] = B(a & 0x3F), out[5] = B((b & 0x1F) | 0x80);
        break;
    case kHdCmdSetButtonWith:
        out[0] = 0x56, out[1] = 0x20, out[4] = B((a & 0x3F) << 2), out[6] = B(b & 0x3F), out[7] = B(c & 0x3F);
        break;
    default:
        std::memset(bytes, 0, kHdDvdCommandBytes);
        return kHdErrUnknownAction;
    }
    std::memcpy(bytes, out, kHdDvdCommandBytes);
    return HD_OK;
}

HdResult BuildHdDvdCommandTable(const HdDvdProject& project, const HdDvdTitleSet& titleSet, uint32_t number,
                                uint32_t pgcType, HdMemBlock* table) {
    if (!table)
        return HD_E_INVALIDARG;
    *table = nullptr;
    CommandList list;
    try {
        switch (pgcType) {
        case kHdPgcVmgMenu: {
            // menuCount bounds the menus that were filled in, kHdDvdMaxMenus holds even if that
            // count is too large. Both are tested before menus is indexed with number - 1.
            if (number == 0 || number > titleSet.menuCount || number > kHdDvdMaxMenus)
                return HD_E_INVALIDARG;
            list.pre.push_back(Act(kHdCmdSetButton, 1));
            // A VMG menu carries its motion link among the post commands, while a title set menu
            // carries it among the cell commands.
            AddMotionCommand(&list.post, titleSet.menus[number - 1].motion);
            break;
        }
        case kHdPgcTitleSetMenu: {
            if (number == 0 || number > titleSet.menuCount || number > kHdDvdMaxMenus)
                return HD_E_INVALIDARG;
            list.pre.push_back(Act(kHdCmdSetRegister, 2, 0));
            list.pre.push_back(Act(kHdCmdSetButtonWith, 1, 4, 2));
            list.pre.push_back(Act(kHdCmdSetRegister, 4, 0));
            // Only the first menu gets the chapter commands. Register 2 was set to 0 above and is
            // loaded again by kHdCmdSetFromSystem here, so this has to come before the comparisons
            // in the loop.
            if (number == 1) {
                list.pre.push_back(Act(kHdCmdRegisterB2, 3, 1));
                list.pre.push_back(Act(kHdCmdSetRegister, 3, 0));
                list.pre.push_back(Act(kHdCmdSetFromSystem, 2, 7));
                if (titleSet.chapterCount > kHdDvdMaxChapters)
                    return kHdDescErrChapterCount;
                for (uint32_t i = 1; i <= titleSet.chapterCount; ++i) {
                    const HdDvdChapter& chapter = titleSet.chapters[i - 1];
                    list.pre.push_back(Act(kHdCmdSetRegister, 4, chapter.registerValue));
                    // Each chapter adds a pair: its registerValue goes into register 4, then
                    // register 2 is compared with the chapter's number. Multiplying by 1024 puts
                    // the button where kHdCmdSetButton has it, two bits up in the high byte:
                    // button 2 gives 2052, stored as 0x08 0x04.
                    list.pre.push_back(Act(kHdCmdCompareRegister, 2, i, chapter.button * 1024 + 4));
                }
            }
            AddMotionCommand(&list.cell, titleSet.menus[number - 1].motion);
            break;
        }
        case kHdPgcTitle:
            list.pre.push_back(Act(kHdCmdSetRegister, 3, 1));
            if (const HdResult r = TitlePostCommand(project, titleSet, number, &list.post))
                return r;
            break;
        default:
            return HD_E_INVALIDARG;
        }
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }

    const uint32_t commands = static_cast<uint32_t>(list.pre.size() + list.post.size() + list.cell.size());
    // A title with one pre and one post command takes 10 + 8 * 2 = 26 bytes, and the header then
    // stores 25, the offset of the last byte.
    const uint32_t size = kHdDvdCommandTableHeader + kHdDvdCommandBytes * commands;
    HdMemBlock block = nullptr;
    if (const HdResult r = HdMemAlloc(size, &block))
        return r;
    HdWriteBe16(block + 0, static_cast<uint32_t>(list.pre.size()));
    HdWriteBe16(block + 2, static_cast<uint32_t>(list.post.size()));
    HdWriteBe16(block + 4, static_cast<uint32_t>(list.cell.size()));
    HdWriteBe16(block + 8, size - 1);
    uint8_t* at = block + kHdDvdCommandTableHeader;
    for (const std::vector<HdDvdAction>* part : {&list.pre, &list.post, &list.cell}) {
        for (const HdDvdAction& action : *part) {
            if (const HdResult r = AssembleHdDvdCommand(at, action)) {
                // The block is still owned here, so it is freed on failure; *table stays null
                // until every command is assembled.
                HdMemFree(&block);
                return r;
            }
            at += kHdDvdCommandBytes;
        }
    }
    *table = block;
    return HD_OK;
}

} // namespace hdauthor
