// Elementary-stream inputs: the parsers that look at each piece before it is queued, the
// access-unit lookups the packet cutting uses, and the LPCM byte reordering.
#pragma once

#include "mux/MuxContext.h"

namespace hdauthor {

// Parser status: 0 store the piece; kMuxStatusConfigured do not store (a header that set the
// stream up); kMuxStatusPcmDone the end marker; any other code is the piece's error.
// transport selects the Blu-ray variant where the two sides differ.
HdResult ParseMpeg2Video(HdMuxStream* s, const uint8_t* data, uint32_t length, bool transport);
// kept: the piece stays where it is until the end (MUX_DATA_KEEP), so it can be parsed in place.
HdResult ParseH264Video(HdMuxStream* s, const uint8_t* data, uint32_t length, bool kept = false);
HdResult ParseLpcmWave(HdMuxStream* s, const uint8_t* data, uint32_t length, bool transport);
HdResult ParseAc3(HdMuxStream* s, const uint8_t* data, uint32_t length);
HdResult ParseMpegAudio(HdMuxStream* s, const uint8_t* data, uint32_t length);
HdResult ParseBdGraphics(HdMuxStream* s, const uint8_t* data, uint32_t length);

// The transport input parser of the stream's kind.
HdResult ParseTransportInput(HdMuxStream* s, const uint8_t* data, uint32_t length, bool kept = false);

// H.264 needs its gathering buffers; E_OUTOFMEMORY when they cannot be had.
HdResult CreateH264Input(HdMuxStream* s);

// Access-unit lookups at the stream's bytes multiplexed (video kinds by the list, audio kinds
// by the frame bytes). CurrentUnit fails with kMuxErrEndOfVideo (H.264 without units) or
// kMuxErrStreamKind (audio without frame bytes).
HdResult CurrentUnit(const HdMuxStream* s, MuxUnitRef* out);
MuxUnitRef FollowingUnit(const HdMuxStream* s);
// The same after `cur`, the current unit CurrentUnit gave.
MuxUnitRef FollowingUnit(const HdMuxStream* s, const MuxUnitRef& cur);
// Bytes of access unit index (0 for the last unit and beyond); audio: the frame bytes.
uint32_t UnitSize(const HdMuxStream* s, uint32_t index);
// The end of the bytes whose access unit is known: beyond it the parser has not yet looked.
uint64_t KnownDataEnd(const HdMuxStream* s);

inline bool IsVideoKind(uint32_t kind) {
    return kind == kKindMpeg2Sd || kind == kKindMpeg2Plain || kind == kKindMpeg2Hd || kind == kKindH264;
}
inline bool IsAudioKind(uint32_t kind) {
    return kind == kKindLpcm || kind == kKindMpegAudio || kind == kKindAc3Program || kind == kKindAc3;
}

// When the sound starts, after the video's start offset (90 kHz): with the first picture shown.
// MPEG-2 video keeps its one picture of delay; an H.264 picture's presentation time says it.
uint32_t FirstSoundTime(const HdMuxStream* video);

// LPCM byte order of the disc (big-endian) from the WAVE order, in place, by layout code.
HdResult LpcmReorder(uint32_t layout, uint8_t* data, uint32_t length);
// Bytes per sample word of a layout (2 or 3); the packets of a 3-byte layout are cut at whole
// samples so each can be reordered alone.
uint32_t LpcmSampleBytes(uint32_t layout);

} // namespace hdauthor
