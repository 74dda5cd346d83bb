// Movie playlists (.mpls / .MPL) of BDMV and AVCHD discs: one play item playing the whole clip
// or menu stream, the chapters as marks, and on AVCHD the "PLEX" extension data.
#pragma once

#include "api/HdErrors.h"
#include "bluray/BdBlocks.h"
#include "bluray/BdProject.h"
#include "bluray/ClipScan.h"
#include "support/HdMem.h"

#include <cstdint>

// firstGraphicsPacket: the menu stream's first graphics packet (marks of looping menus), else 0.
HdResult BuildPlayList(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                       const BdScanList& scan, uint32_t firstGraphicsPacket, HdMemBlock* out);

// The pieces, each into a fresh builder.
void BuildAppInfoPlayList(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                          BdBytes& out);
void BuildPlayListBody(const BdProjectContext* project, const BdRecord* record, uint32_t playlistNumber,
                       BdBytes& out);
void BuildStnTable(const BdRecord* record, BdBytes& out);
void BuildPlayListMarks(const BdRecord* record, const BdScanList& scan, uint32_t firstGraphicsPacket,
                        BdBytes& out);
void BuildPlayListExtension(const BdProjectContext* project, BdBytes& out);
