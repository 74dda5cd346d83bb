// Clip information (.clpi / .CPI) of BDMV and AVCHD discs: ClipInfo, the sequence and program
// information, the EP map from the scan's intra pictures, and on AVCHD the "CLEX" extension
// data. The sequence information and the EP map are shared with the BDAV recordings.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdBlocks.h"
#include "bluray/BdProject.h"
#include "bluray/ClipScan.h"
#include "support/HdMem.h"

#include <cstdint>

HdResult BuildClipInfoFile(const BdProjectContext* project, const BdRecord* record, const BdScanList& scan,
                           HdMemBlock* out);

void BuildClipInfo(const BdRecord* record, BdBytes& out);
// stcStartPacket: 0 on BDMV/AVCHD, the first video packet on BDAV.
void BuildSequenceInfo(const BdRecord* record, uint32_t stcStartPacket, BdBytes& out);
void BuildProgramInfo(const BdRecord* record, BdBytes& out);

// When a new coarse entry begins: on BDMV when the coarse PTS changes, on BDAV when the fine
// PTS wraps; on both when the packet number passes a multiple of 0x20000.
enum class BdCoarseRule { Bdmv, Bdav };
void BuildEpMap(const BdRecord* record, const BdScanList& scan, BdCoarseRule rule, BdBytes& out);
void BuildClipMark(BdBytes& out);
void BuildClipExtension(const BdRecord* record, BdBytes& out);
