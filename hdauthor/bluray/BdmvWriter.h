// The BDMV and AVCHD disc writers: the folder tree, the still-menu streams, one playlist and
// clip information per clip and menu, MovieObject.bdmv, index.bdmv, id.bdmv (BDMV) and the
// BACKUP copies. The clips' streams are expected in BDMV/STREAM beforehand.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdBlocks.h"
#include "bluray/BdProject.h"
#include "support/HdMem.h"

#include <cstdint>
#include <string>

inline constexpr HdResult kBdErrFolder = HdCode403(3);
inline constexpr HdResult kBdErrFileWrite = HdCode403(4);

HdResult WriteBdmvDisc(BdProjectContext* project);
// Menus of the description are not written on AVCHD: the navigation is built without them.
HdResult WriteAvchdDisc(BdProjectContext* project);

// True when the AVCHD short names ("MTS", "MPL", "CPI", "MOVIEOBJ.BDM", "INDEX.BDM") apply.
bool AvchdShortNames(const std::wstring& outputFolder);

// The navigation files. menuCount: the menus the disc carries.
HdResult BuildIndexFile(const BdProjectContext* project, uint32_t menuCount, HdMemBlock* out);
HdResult BuildMovieObjectFile(const BdProjectContext* project, uint32_t menuCount, HdMemBlock* out);
HdResult BuildIdFile(HdMemBlock* out);
void BuildAppInfoBdmv(const BdProjectContext* project, BdBytes& out);
void BuildIndexes(const BdProjectContext* project, uint32_t menuCount, BdBytes& out);
void BuildIndexExtension(const BdProjectContext* project, BdBytes& out);
void BuildIdexDateBlock(const BdProjectContext* project, BdBytes& out);
void BuildIdexListBlock(BdBytes& out);

// The still-menu stream: the background's MPEG-2 video with the menu's graphics, multiplexed.
HdResult WriteStillMenuStream(const BdProjectContext* project, BdRecord* menu, const wchar_t* path);
