// The HD DVD authoring run: reads a description and writes the menu EVOs and information files
// of every title set and of the VMG into an output folder.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"

#include <cstdint>
#include <memory>

namespace hdauthor {

inline constexpr HdResult kHdRunErrSpuOpen = HdCode401(2001);
inline constexpr HdResult kHdRunErrMenuOpen = HdCode401(2002);
inline constexpr HdResult kHdRunErrVmgMenuCreate = HdCode401(2003);
inline constexpr HdResult kHdRunErrVmgMenuKind = HdCode401(2008);
inline constexpr HdResult kHdRunErrVmgSpuSize = HdCode401(2010);
inline constexpr HdResult kHdRunErrVtsMenuCreate = HdCode401(2019);
inline constexpr HdResult kHdRunErrTitleSetNumber = HdCode401(1028);
// An encoded VMG menu subpicture stream must stay below this size.
inline constexpr uint64_t kHdVmgSpuLimit = 1572865;

// Title set n (1..511) of the project: its menu file, scan, links, information file and copy.
// An empty slot writes nothing.
HdResult AuthorHdDvdTitleSet(HdDvdProject* project, uint32_t number, const std::wstring& outputFolder);

// The VMG: its menu file, information file and copy.
HdResult AuthorHdDvdVmg(HdDvdProject* project, const std::wstring& outputFolder,
                        const std::wstring& previousFolder);

} // namespace hdauthor
