// Unit counting, progress reports and the reporting stream scans of the HD DVD authoring run.
#include "hddvd/HdDvdProgress.h"

#include "support/HdFile.h"

#include <algorithm>
#include <vector>

namespace hdauthor {

namespace {

// Measures an authoring run in 64 KiB units of input and turns a phase and its fraction into a
// position on that scale. CountHdDvdUnits must run first, since it stores the unit counts and
// offsets that HdDvdCurrentUnits adds up. A stream scan carries the project as its owner pointer;
// the scan callbacks cast it back, map sectors to a fraction and pass both to ReportHdDvdProgress,
// whose cancel result they return to the scanner.
inline constexpr uint64_t kUnitBytes = 65536;

// The product is formed in 64 bits because units * 65536 can pass 32 bits. The division rounds
// down: 3 units at fraction 32768 give 1.
uint32_t Scaled(uint32_t units, uint32_t fraction) {
    return static_cast<uint32_t>(uint64_t{units} * fraction / kHdPhaseWhole);
}

uint32_t MenuUnits(const HdDvdTitleSet& set) {
    uint32_t units = 0;
    for (uint32_t k = 0; k < set.menuCount && k < kHdDvdMaxMenus; ++k)
        units += HdDvdFileUnits(set.menus[k].background);
    return units;
}

} // namespace

uint32_t HdDvdFileUnits(const std::wstring& path) {
    if (path.empty())
        return 0;
    uint64_t size = 0;
    if (FileGetInfoW(path.c_str(), &size, nullptr, nullptr, nullptr) != HD_OK)
        return 0;
    // Rounds up, so 1 byte counts as 1 unit, 65536 bytes as 1 and 65537 bytes as 2.
    return static_cast<uint32_t>((size + kUnitBytes - 1) / kUnitBytes);
}

void CountHdDvdUnits(HdDvdProject* project) {
    if (!project)
        return;
    uint32_t offset = 0;
    // Slots are numbered from 1 like the title sets, and empty slots take no units.
    for (uint32_t n = 1; n <= kHdDvdTitleSetSlots; ++n) {
        HdDvdTitleSet* set = project->titleSets[n].get();
        if (!set)
            continue;
        set->titleUnits = 0;
        for (const std::wstring& source : set->sources) {
            // The first empty source name ends the list; names after it are not counted.
            if (source.empty())
                break;
            set->titleUnits += HdDvdFileUnits(source);
        }
        set->menuUnits = MenuUnits(*set);
        set->unitOffset = offset;
        // The extra 2 are one unit each for the IFO and BUP phases. A set with 3 menu units and 10
        // title units takes 15, so the next set starts 15 units later.
        offset += set->titleUnits + set->menuUnits + 2;
    }
    project->vmg.menuUnits = MenuUnits(project->vmg);
    project->vmgUnitOffset = offset;
    project->totalUnits = offset + project->vmg.menuUnits + 2;
}

uint32_t HdDvdCurrentUnits(const HdDvdProject& project, uint32_t phase, uint32_t fraction,
                           uint32_t titleSet) {
    // The VMG phases have the highest numbers (5 to 7), so this comparison separates them from the
    // phases that need a title set.
    if (phase >= kHdPhaseVmgMenus) {
        const uint32_t base = project.vmgUnitOffset;
        const uint32_t menus = project.vmg.menuUnits;
        switch (phase) {
        case kHdPhaseVmgMenus:
            return base + Scaled(menus, fraction);
        case kHdPhaseVmgIfo:
            // Integer division makes the IFO unit count as a whole: 0 for any fraction below
            // 65536, then 1.
            return base + menus + fraction / kHdPhaseWhole;
        case kHdPhaseVmgBup:
            return base + menus + 1 + fraction / kHdPhaseWhole;
        default:
            return 0;
        }
    }
    if (titleSet == 0 || titleSet > kHdDvdTitleSetSlots || !project.titleSets[titleSet])
        return 0;
    const HdDvdTitleSet& set = *project.titleSets[titleSet];
    switch (phase) {
    case kHdPhaseTitleSetMenus:
        return set.unitOffset + Scaled(set.menuUnits, fraction);
    case kHdPhaseTitleScan:
        // Menu units come before title units, matching the phase order. The title scan callback
        // stops at 32768, so a finished scan shows half of titleUnits.
        return set.unitOffset + set.menuUnits + Scaled(set.titleUnits, fraction);
    case kHdPhaseTitleSetIfo:
        return set.unitOffset + set.menuUnits + set.titleUnits + fraction / kHdPhaseWhole;
    case kHdPhaseTitleSetBup:
        return set.unitOffset + set.menuUnits + set.titleUnits + 1 + fraction / kHdPhaseWhole;
    default:
        return 0;
    }
}

HdResult ReportHdDvdProgress(const HdDvdProject* project, uint32_t phase, uint32_t fraction,
                             uint32_t titleSet) {
    if (!project || !project->progressCallback)
        return HD_OK;
    const uint32_t current = HdDvdCurrentUnits(*project, phase, fraction, titleSet);
    if (project->progressCallback(project->totalUnits, current, phase, project->callbackUser) != 0)
        return kHdRunCancelled;
    return HD_OK;
}

HdResult HdDvdMenuScanProgress(const EvoScanProject* project, uint32_t totalSectors, uint32_t currentSector,
                               uint32_t titleSet) {
    if (!project)
        return HD_OK;
    // The scan is the second half of the menu phase: sector 500 of 1000 gives 32768 + 16384 =
    // 49152. An empty stream counts as finished, which also avoids dividing by zero.
    const uint32_t fraction =
        totalSectors == 0
            ? kHdPhaseWhole
            : kHdPhaseHalf + static_cast<uint32_t>(uint64_t{currentSector} * kHdPhaseHalf / totalSectors);
    return ReportHdDvdProgress(static_cast<const HdDvdProject*>(project->owner),
                               titleSet == 0 ? kHdPhaseVmgMenus : kHdPhaseTitleSetMenus, fraction, titleSet);
}

HdResult HdDvdTitleScanProgress(const EvoScanProject* project, uint32_t totalSectors, uint32_t currentSector,
                                uint32_t titleSet) {
    if (!project)
        return HD_OK;
    // The scan is the first half of the title phase: sector 500 of 1000 gives 16384.
    const uint32_t fraction =
        totalSectors == 0 ? kHdPhaseHalf
                          : static_cast<uint32_t>(uint64_t{currentSector} * kHdPhaseHalf / totalSectors);
    return ReportHdDvdProgress(static_cast<const HdDvdProject*>(project->owner), kHdPhaseTitleScan, fraction,
                               titleSet);
}

EvoScanProject HdDvdScanProjectOf(HdDvdProject* project) {
    EvoScanProject scan;
    if (project) {
        scan.videoMode = project->videoMode;
        scan.owner = project;
    }
    return scan;
}

HdResult ScanHdDvdSetStream(HdDvdProject* project, const HdDvdTitleSet& set, uint32_t number,
                            const EvoPaths& paths, EvoScanCallback callback, HdMemBlock* records) {
    // The scan gets a bare pointer into this vector, so it must outlive the call to
    // ScanHdDvdStream.
    std::vector<uint64_t> starts(std::min(set.chapterCount, kHdDvdMaxChapters));
    for (size_t i = 0; i < starts.size(); ++i)
        starts[i] = set.chapters[i].start;
    EvoChapterSource chapters;
    chapters.chapterStarts = starts.data();
    chapters.chapterCount = static_cast<uint32_t>(starts.size());
    return ScanHdDvdStream(HdDvdScanProjectOf(project), chapters, paths, records, callback, number);
}

} // namespace hdauthor
