// Scan of HD DVD EVO streams into per-VOBU records and the VOBU links of their navigation packs.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"

#include <cstdint>

namespace hdauthor {

inline constexpr uint32_t kEvoMaxSources = 32;
inline constexpr HdResult kErrNoNavigationPack = 0xFFFFFFFBu;
inline constexpr HdResult kErrNoVobu = 0xFFFFFFFDu;

// What the scan needs of the project: its video mode (0 to 3), from which the frame duration
// follows. The project itself is handed to the progress callback unchanged.
struct EvoScanProject {
    uint32_t videoMode = 0;
    void* owner = nullptr;
};

// Chapter starts (90 kHz, chapter 1 first) of the title set whose chapters split the cells.
struct EvoChapterSource {
    const uint64_t* chapterStarts = nullptr;
    uint32_t chapterCount = 0;
};

// Progress: (project, totalSectors, currentSector, user); non-zero ends the scan with that code.
using EvoScanCallback = HdResult (*)(const EvoScanProject* project, uint32_t totalSectors,
                                     uint32_t currentSector, uint32_t user);

// A stream is up to 32 files read as one; the list ends at the first null or empty path.
struct EvoPaths {
    const wchar_t* const* paths = nullptr;
    uint32_t count = 0;
};

// Sum of the file sizes / 2048 into *sectors; a file that cannot be opened or measured: 9005.
HdResult StreamSectors(const EvoScanProject& project, const EvoPaths& paths, uint32_t* sectors);
// Appends one 48-byte record per VOBU to *records.
HdResult ScanHdDvdStream(const EvoScanProject& project, const EvoChapterSource& chapterSource,
                         const EvoPaths& paths, HdMemBlock* records, EvoScanCallback callback, uint32_t user);
// Rewrites the search information of every navigation pack named by the records.
HdResult LinkHdDvdVobus(const EvoScanProject& project, const EvoPaths& paths, const uint8_t* records);

} // namespace hdauthor
