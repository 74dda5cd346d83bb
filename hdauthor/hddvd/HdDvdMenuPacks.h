// The 2048-byte packs of an HD DVD menu object: pack and PES headers, the short last packet,
// the navigation pack and the highlight packs, and the clock and time-stamp fields the menu
// writers read and shift.
#pragma once

#include "api/HdErrors.h"

#include <cstdint>

namespace hdauthor {

inline constexpr HdResult kMenuErrReadKind = HdCode401(1200);    // 0x040104B0
inline constexpr HdResult kMenuErrUnknownKind = HdCode401(1201); // 0x040104B1
inline constexpr HdResult kMenuErrWrite = HdCode401(1203);       // 0x040104B3
inline constexpr HdResult kMenuErrStreamId = HdCode401(1204);    // 0x040104B4
inline constexpr HdResult kMenuErrHighlightIndex = HdCode401(1206);
inline constexpr HdResult kMenuErrReadVideo = HdCode401(2022);      // 0x040107E6
inline constexpr HdResult kMenuErrReadSpu = HdCode401(2023);        // 0x040107E7
inline constexpr HdResult kMenuErrWriteMenu = HdCode401(2024);      // 0x040107E8
inline constexpr HdResult kMenuErrHighlightWrite = HdCode401(9004); // 0x0401232C
inline constexpr HdResult kMenuErrHighlightRead = HdCode401(9005);  // 0x0401232D
inline constexpr uint32_t kMenuMuxRate = 75600;                     // units of 50 bytes per second
inline constexpr uint32_t kMenuHighlightPacks = 5;
inline constexpr uint32_t kMenuHighlightBytes = 9780; // 4 * 2027 + 1672
inline constexpr uint32_t kMenuHighlightChunk = 2027;
inline constexpr uint32_t kMenuHighlightLastChunk = 1672;

// SCR of the pack header in 27 MHz units (base * 300 + extension, 64-bit).
uint64_t GetPackScr(const uint8_t* pack);
// Writes base = value / 300 (33 bits) and extension = value mod 300; the rest of the pack stays.
void SetPackScr(uint8_t* pack, uint64_t value);
void AddToPackScr(uint8_t* pack, uint64_t delta);
// 27 MHz clock of pack index i at the menu mux rate: i * 2048 / 3,780,000 s.
uint64_t MenuPackClock(uint64_t index);
bool IsHdDvdNavigationPack(const uint8_t* pack);
// PTS of the PES packet at byte 14 when it carries both PTS and DTS, else 0.
uint32_t GetPesPts(const uint8_t* pack);

// Pack header (bytes 0-13) with the clock of pack index i.
void BuildMenuPackHeader(uint8_t* pack, uint64_t index);
// Pack header with a given 27 MHz clock.
void BuildMenuPackHeaderAt(uint8_t* pack, uint64_t clock);
// The system header and padding packets are the program-stream multiplexer's
// (PsWriteSystemHeader, PsAppendPadding in mux/PsMuxer.h).

enum class PesStamps { kPtsDts, kPts, kNone };

struct PesLayout {
    uint32_t payloadStart = 0; // first byte of the payload (after the sub-stream byte)
    uint32_t capacity = 0;     // payload bytes of a full packet
    bool subStream = false;
};

// PES header from byte 14; streamId as 0x1xx. kMenuErrStreamId (1204) for a stream without
// buffer figures.
HdResult BuildPesHeader(uint8_t* pack, uint32_t streamId, bool hd, uint32_t subStream, PesStamps stamps,
                        uint32_t pts, uint32_t dts, PesLayout* layout);
// Shortens a packet that carries only `remaining` (< capacity) bytes: stuffing in the PES header
// for up to 7 free bytes, else a shorter packet and a padding packet. Updates layout.
void FitLastPesPacket(uint8_t* pack, uint32_t remaining, PesLayout* layout);

// Writes the navigation pack's private-stream packets over pack 0 (after pack and system headers).
void BuildMenuNavigationPack(uint32_t videoMode, uint32_t frameDuration, uint8_t* pack, uint32_t packCount,
                             uint32_t pts, uint32_t firstSector, uint32_t objectNumber);
// Highlight pack `index` (0..4) from byte 14; data null gives the empty pack ("HL" in pack 0).
HdResult BuildHighlightPack(uint8_t* pack, uint32_t index, const uint8_t* data);

// Subpicture pack count of a stream of the given size.
uint64_t SubpicturePackCount(uint64_t bytes);

} // namespace hdauthor
