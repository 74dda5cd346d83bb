// The HD DVD title-set information file "HV<n>I01.IFO": header, chapter search table, title
// and menu program chains, cell address tables and VOBU address maps.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"
#include "support/HdMem.h"

#include <cstdint>

namespace hdauthor {

inline constexpr HdResult kHdVtsErrCreate = HdCode401(2011); // 0x040107DB

// Writes title set `number`'s information file at `path`. menuSectors is 0 without menus;
// the record blocks hold the menu file's and the titles' scan records (menuRecords may be null
// without menus).
HdResult WriteVtsIfo(const HdDvdProject& project, uint32_t number, const wchar_t* path, uint32_t menuSectors,
                     uint32_t titleSectors, const uint8_t* menuRecords, const uint8_t* titleRecords);

// The tables of the file, each into a new block.
HdResult BuildVtsPttTable(HdMemBlock* table, uint32_t chapterCount);
HdResult BuildVtsPgcTable(const HdDvdProject& project, uint32_t number, const uint8_t* titleRecords,
                          HdMemBlock* table);
HdResult BuildVtsMenuPgciUnitTable(const HdDvdProject& project, uint32_t number, const uint8_t* menuRecords,
                                   HdMemBlock* table);
// The menus of one language unit; the chains take the project's video mode.
HdResult BuildVtsMenuLanguageUnit(const HdDvdProject& project, const HdDvdTitleSet& titleSet,
                                  uint32_t languageUnit, const uint8_t* menuRecords, HdMemBlock* unit);

} // namespace hdauthor
