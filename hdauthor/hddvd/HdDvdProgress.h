// Progress of an HD DVD authoring run: the 64 KiB input units of every title set and of the VMG,
// the reports of the seven phases through the caller's callback, and the stream scans that
// report through it.
#pragma once

#include "api/HdErrors.h"
#include "hddvd/EvoScan.h"
#include "hddvd/HdDvdDescription.h"

#include <cstdint>

namespace hdauthor {

inline constexpr HdResult kHdRunCancelled = HD_ERR_CANCELLED_401; // 0x04010000

// Phases of the run, as the callback receives them.
enum HdDvdPhase : uint32_t {
    kHdPhaseTitleSetMenus = 1,
    kHdPhaseTitleScan = 2,
    kHdPhaseTitleSetIfo = 3,
    kHdPhaseTitleSetBup = 4,
    kHdPhaseVmgMenus = 5,
    kHdPhaseVmgIfo = 6,
    kHdPhaseVmgBup = 7,
};

// Fractions are in 1/65536 of a phase's work.
inline constexpr uint32_t kHdPhaseWhole = 65536;
inline constexpr uint32_t kHdPhaseHalf = 32768;

// ceil(size / 65536) of a file; 0 when its size cannot be read.
uint32_t HdDvdFileUnits(const std::wstring& path);

// Fills menuUnits, titleUnits and unitOffset of every present title set, vmg.menuUnits,
// vmgUnitOffset and totalUnits.
void CountHdDvdUnits(HdDvdProject* project);

// The units done at `fraction` of `phase` (titleSet 0 for the VMG phases).
uint32_t HdDvdCurrentUnits(const HdDvdProject& project, uint32_t phase, uint32_t fraction, uint32_t titleSet);

// Calls the project's callback with (totalUnits, current units, phase, callbackUser);
// kHdRunCancelled when it answers non-zero, 0 otherwise and without a callback.
HdResult ReportHdDvdProgress(const HdDvdProject* project, uint32_t phase, uint32_t fraction,
                             uint32_t titleSet);

// Scan callbacks for ScanHdDvdStream; the scan project's owner is the HdDvdProject and the user
// value the title set number (0 for the VMG). Menus report phase 1 (5 for the VMG) from 32768 to
// 65536, titles phase 2 from 0 to 32768.
HdResult HdDvdMenuScanProgress(const EvoScanProject* project, uint32_t totalSectors, uint32_t currentSector,
                               uint32_t titleSet);
HdResult HdDvdTitleScanProgress(const EvoScanProject* project, uint32_t totalSectors, uint32_t currentSector,
                                uint32_t titleSet);

// The scan view of a project (video mode, owner for the callbacks).
EvoScanProject HdDvdScanProjectOf(HdDvdProject* project);

// Scans a stream of title set `number` (0 for the VMG) into *records; the set's chapter starts
// (the first kHdDvdMaxChapters) split the cells, and callback reports the progress.
HdResult ScanHdDvdSetStream(HdDvdProject* project, const HdDvdTitleSet& set, uint32_t number,
                            const EvoPaths& paths, EvoScanCallback callback, HdMemBlock* records);

} // namespace hdauthor
