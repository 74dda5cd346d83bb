// HD DVD menu EVO files: one enhanced video object per menu (background video, subpicture
// stream, highlight packs, navigation pack), the pack operations they need, and the highlight
// information patched into each menu once the whole menu file is written and scanned.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/HdDvdDescription.h"
#include "hddvd/HdDvdMenuPacks.h"
#include "support/HdMem.h"

#include <windows.h>

#include <cstdint>

namespace hdauthor {

// A background and subpicture stream that need more packs than one menu object holds.
inline constexpr HdResult kMenuErrTooLarge = ERROR_FILE_TOO_LARGE;
// A menu file whose object number names no menu of the domain.
inline constexpr HdResult kMenuErrObjectNumber = ERROR_INVALID_DATA;

// Background kinds.
inline constexpr uint32_t kMenuBackgroundProgramStream = 1;
inline constexpr uint32_t kMenuBackgroundElementary = 2;

inline constexpr uint32_t kMenuMaxPacks = 4096; // one menu from an elementary stream
inline constexpr uint32_t kMenuButtonEntryBytes = 74;

// ---- Menu objects ----
// kMenuBackgroundProgramStream or kMenuBackgroundElementary; the file position is left where
// it was.
HdResult DetectMenuBackgroundKind(HANDLE file, uint32_t* kind);
// Appends one menu made of a background holding one coded picture to out. Read errors 2022
// (video) and 2023 (subpicture), write errors 1203; kMenuErrTooLarge beyond 4096 packs.
HdResult WriteMenuFromElementaryStream(const HdDvdMenu& menu, HANDLE out, HANDLE video, HANDLE subpicture,
                                       uint32_t menuNumber, uint32_t firstSector, uint32_t frameDuration,
                                       bool hd, uint32_t videoMode);
// Appends one menu made of an already multiplexed background (navigation packs included) to out.
// Read errors 2022 (video) and 2023 (subpicture), write errors 2024; kErrNoNavigationPack when
// the unit that receives the inserted packs does not start with a navigation pack.
HdResult WriteMenuFromProgramStream(const HdDvdMenu& menu, HANDLE out, HANDLE video, HANDLE subpicture,
                                    uint32_t menuNumber, uint32_t firstSector, uint32_t frameDuration,
                                    bool hd);

// ---- Highlight information ----
// The 9780 bytes of one menu: start time of its first VOBU, its buttons and colours.
HdResult BuildMenuHighlightInformation(const HdDvdMenu& menu, uint32_t videoMode, uint32_t startTime,
                                       uint8_t out[kMenuHighlightBytes]);
// Patches the highlight packs of every menu of a finished, scanned menu file; the menus are
// numbered from 1 by the object numbers of the scan records.
HdResult WriteMenuHighlightData(const HdDvdProject& project, const HdDvdMenu* menus, uint32_t menuCount,
                                const wchar_t* menuFile, const uint8_t* scanRecords);
// Scans the finished menu file into *records (progress: phase 1, phase 5 for number 0) and,
// unless keepMenus, patches its highlight information. titleSet gives the chapters that split
// the cells and the menus (project->vmg for the VMG menus).
HdResult ScanAndPatchMenuFile(HdDvdProject* project, const HdDvdTitleSet& titleSet, bool keepMenus,
                              const wchar_t* menuFile, uint32_t number, HdMemBlock* records);

} // namespace hdauthor
