// The HD DVD video manager information file "HV000I01.IFO" and the reading back of the title
// sets' information files that it needs.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"
#include "support/HdMem.h"

#include <cstdint>
#include <string>

namespace hdauthor {

// folder + "HV" + three digits of the title set (0 the VMG) + kind + two digits of the part +
// "." + extension, e.g. "HV001I01.IFO".
std::wstring TitleSetFile(const std::wstring& folder, uint32_t number, wchar_t kind, uint32_t part,
                          const wchar_t* extension);

inline constexpr HdResult kHdVmgErrCreate = HdCode401(2005);       // 0x040107D5
inline constexpr HdResult kHdVmgErrTitleSetSize = HdCode401(2009); // 0x040107D9
inline constexpr HdResult kHdVmgErrVtsOpen = HdCode401(2020);      // 0x040107E4
inline constexpr HdResult kHdVmgErrVtsRead = HdCode401(2021);      // 0x040107E5
inline constexpr uint32_t kHdVmgFirstPlayOffset = 1158;

// Title set `number`'s information file ("%sHV%.3dI01.IFO", previous folder first when given
// and the file is there) and its EVO files. Each out is optional: *image the whole file (must
// start with "STANDARD-VTS"), *informationSectors its size in sectors, *objectSectors the
// sectors of its menu and title EVO files. Folders are prefixes ending in '/'; previousFolder
// may be null or empty.
HdResult LoadTitleSetInformation(const HdDvdProject& project, const wchar_t* outputFolder, uint32_t number,
                                 HdMemBlock* image, uint32_t* informationSectors, uint32_t* objectSectors,
                                 const wchar_t* previousFolder);

// Writes the VMG information file at `path` from the project, the menu file's size in bytes and
// its scan records (null without VMG menus). The title sets' files are read from the folders.
HdResult WriteVmgInformation(const HdDvdProject& project, const wchar_t* path, const wchar_t* outputFolder,
                             const wchar_t* previousFolder, uint64_t menuFileBytes,
                             const uint8_t* menuRecords);

} // namespace hdauthor
