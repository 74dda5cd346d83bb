// Parser of one H.264 NAL unit (emulation-prevention bytes already removed) into the running
// record: NAL header, SPS with VUI and HRD, PPS, slice header start, AUD and SEI timing.
#pragma once

#include "h264/H264BitReader.h"
#include "h264/H264NalInfo.h"

namespace hdauthor {

inline constexpr uint32_t kNalSlice = 1;
inline constexpr uint32_t kNalIdrSlice = 5;
inline constexpr uint32_t kNalSei = 6;
inline constexpr uint32_t kNalSps = 7;
inline constexpr uint32_t kNalPps = 8;
inline constexpr uint32_t kNalAud = 9;
inline constexpr uint32_t kNalEndOfSequence = 10;

// bitCount (optional) receives the bits read by the header and the reported sub-parser.
uint32_t ParseH264Nal(H264NalInfo* info, H264BitReader* reader, uint32_t* bitCount);

} // namespace hdauthor
