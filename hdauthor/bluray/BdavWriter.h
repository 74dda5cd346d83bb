// BDAV recordings in the style of a Blu-ray recorder: one real playlist and one clip
// information per clip, the clip and mark thumbnails and info.bdav, directly below the output
// folder. The clips' streams must already be in STREAM/ as %.5d.m2ts.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdBlocks.h"
#include "bluray/BdProject.h"
#include "bluray/ClipScan.h"
#include "support/HdMem.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr HdResult kBdErrCreateFolder = HdCode403(3);
inline constexpr HdResult kBdErrWriteFile = HdCode403(4);

HdResult WriteBdavDisc(BdProjectContext* project);

HdResult BuildInfoBdav(const BdProjectContext* project, HdMemBlock* out);
// Numbers the marks' thumbnails from the project's mark-picture counter.
HdResult BuildRpls(BdProjectContext* project, const BdRecord* record, uint32_t clipNumber,
                   const BdScanList& scan, HdMemBlock* out);
HdResult BuildBdavClipInfoFile(const BdRecord* record, const BdScanList& scan, HdMemBlock* out);

struct BdThumbnail {
    std::wstring path;
    uint32_t width = 0;
    uint32_t height = 0;
};
// The .tidx index and the .tdt2 data of one picture set; the first picture that cannot be
// opened or read ends it with that error.
HdResult BuildBdavThumbnails(const std::vector<BdThumbnail>& pictures, HdMemBlock* index, HdMemBlock* data);
