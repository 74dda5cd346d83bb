// HD DVD program-stream multiplexing: 2048-byte packs grouped into video object units, each
// opened by a navigation pack that is filled in once the unit is complete.
#pragma once

#include "mux/MuxContext.h"

namespace hdauthor {

inline constexpr uint32_t kPackBytes = 2048;
inline constexpr uint32_t kPsOutputBytes = 0x800000;                 // one whole unit, at most
inline constexpr uint32_t kPsMaxPacks = kPsOutputBytes / kPackBytes; // 4096
inline constexpr uint64_t kPackTime = 146285715;                     // 2048 bytes at 30.24 Mbit/s, 1/270e9 s
inline constexpr HdResult kMuxErrPadding = HdCode401(3016);

// Sets a new program-stream stream up for its kind (ids, buffer model, queue threshold).
// kMuxErrStreamKind for the kinds the program stream cannot carry.
HdResult PsSetUpStream(HdMuxStream* s, uint32_t kind, uint32_t classIndex, uint32_t* threshold);
// The program input parser of the stream's kind.
HdResult ParseProgramInput(HdMuxStream* s, const uint8_t* data, uint32_t length);

// One multiplexing step. 0, kMuxErrNoVideo, kMuxErrNotEnoughData or the output callback's status.
HdResult PsStep(HdMuxerContext* c);
// Fills in the last unit's navigation pack and hands the buffered packs out; the callback's status.
HdResult PsFinish(HdMuxerContext* c);

// Pack building (exposed for the tests).
void PsWritePackHeader(uint8_t* pack, uint64_t t90, uint32_t extension);
void PsWriteSystemHeader(uint8_t* pack);
// PES header of a pack with the given PS flags byte (0x00, 0x80, 0xC0, +0x01 for the P-STD
// field) and stuffing; returns the header length including the private-stream sub-header.
uint32_t PsWritePesHeader(const HdMuxStream* s, uint8_t* pack, uint32_t flags, uint32_t pts, uint32_t dts,
                          uint32_t stuffing, uint32_t payload);
// kMuxErrPadding when fewer than 8 bytes are asked for.
HdResult PsAppendPadding(uint8_t* pack, uint32_t offset, uint32_t bytes);
// Payload rule of the stream's kind for its next pack (flags hold the PS flags byte).
MuxPayload PsPayloadFor(const HdMuxStream* s);
void PsSetStart(HdMuxStream* s, uint32_t t);

} // namespace hdauthor
