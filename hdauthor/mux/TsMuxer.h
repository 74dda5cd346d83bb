// Blu-ray transport-stream multiplexing: 192-byte source packets with arrival time stamps, the
// program tables, the clock reference and the PES packets of every stream.
#pragma once

#include "mux/MuxContext.h"

namespace hdauthor {

inline constexpr uint32_t kSourcePacketBytes = 192;
inline constexpr uint32_t kPacketsPerUnit = 32;
inline constexpr uint64_t kPacketTime = 8460000;  // 188 bytes at 48 Mbit/s, 1/270e9 s
inline constexpr uint64_t kClockPer90k = 3000000; // clock units per 90 kHz tick
inline constexpr uint64_t kClockPer27M = 10000;   // clock units per 27 MHz tick
inline constexpr uint32_t kPmtSectionLimit = 183; // one packet

// One multiplexing step: writes what the queued data allow. 0, kMuxErrNoVideo,
// kMuxErrNotEnoughData or the output callback's status.
HdResult TsStep(HdMuxerContext* c);
// Hands out the buffered packets, padded with null packets to a whole unit of 32.
HdResult TsFinish(HdMuxerContext* c);

// Bytes the program map table needs for one stream entry of a kind.
uint32_t TsPmtEntryBytes(uint32_t kind);
// Size of the program map section (table id through CRC) for the context's streams plus `extra`
// entry bytes, counting a video entry when there is no video stream yet.
uint32_t TsPmtSectionBytes(const HdMuxerContext* c, uint32_t extra);

// Packet building (exposed for the tests).
uint32_t TsBuildPacket(const HdMuxStream* s, uint8_t* packet, uint64_t clock, uint32_t continuity,
                       uint32_t pid, uint32_t streamId, const MuxPayload& p);
void TsBuildPat(uint8_t* packet, uint64_t clock, uint32_t continuity);
void TsBuildSit(uint8_t* packet, uint64_t clock, uint32_t continuity);
void TsBuildPmt(const HdMuxerContext* c, uint8_t* packet, uint64_t clock, uint32_t continuity);
void TsBuildPcr(uint8_t* packet, uint64_t clock, uint32_t continuity);
void TsBuildNull(uint8_t* packet, uint64_t clock);

// Per-kind rules of the transport side.
void TsPayloadFor(const HdMuxStream* s, MuxPayload* out);
void TsSetStart(HdMuxStream* s, uint32_t t);
bool TsStreamReady(const HdMuxStream* s);

} // namespace hdauthor
