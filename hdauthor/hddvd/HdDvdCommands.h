// HD DVD navigation commands (8 bytes each) and the command tables of program chains.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"
#include "support/HdMem.h"

#include <cstdint>

namespace hdauthor {

inline constexpr HdResult kHdErrUnknownAction = HdCode401(2013); // 0x040107DD

inline constexpr uint32_t kHdDvdCommandBytes = 8;
inline constexpr uint32_t kHdDvdCommandTableHeader = 10;

// Program chain kinds of a command table.
enum HdDvdPgcType : uint32_t {
    kHdPgcVmgMenu = 1,
    kHdPgcTitleSetMenu = 2,
    kHdPgcTitle = 3,
};

// Command kinds beyond those a description names.
inline constexpr uint32_t kHdCmdCallTitleMenu = 11;
inline constexpr uint32_t kHdCmdLinkCell = 12;
inline constexpr uint32_t kHdCmdCallRootMenu = 13;
inline constexpr uint32_t kHdCmdSetButton = 22;
inline constexpr uint32_t kHdCmdSetRegister = 23;
inline constexpr uint32_t kHdCmdRegisterB2 = 26;
inline constexpr uint32_t kHdCmdCompareRegister = 27;
inline constexpr uint32_t kHdCmdSetFromSystem = 28;
inline constexpr uint32_t kHdCmdSetButtonWith = 31;

// The 8 bytes of one action; an unknown kind gives kHdErrUnknownAction (bytes left zero).
HdResult AssembleHdDvdCommand(uint8_t* bytes, const HdDvdAction& action);

// The command table of one program chain into a new block *table.
// pgcType kHdPgcVmgMenu: titleSet is project.vmg, number the menu (1-based);
// kHdPgcTitleSetMenu: titleSet is the title set, number the menu (1-based);
// kHdPgcTitle: titleSet is title set `number`; its post command may need project.titleSetCount.
HdResult BuildHdDvdCommandTable(const HdDvdProject& project, const HdDvdTitleSet& titleSet, uint32_t number,
                                uint32_t pgcType, HdMemBlock* table);

} // namespace hdauthor
