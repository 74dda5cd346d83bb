// Helpers for reading H.264 straight from a byte stream rather than from units the caller has
// cut: start-code search, NAL collection with emulation-prevention removal, scaling lists.
#pragma once

#include "h264/H264BitReader.h"
#include "h264/H264NalInfo.h"

namespace hdauthor {

inline constexpr uint32_t kStartCodeSearchLimit = 1u << 20; // bytes
inline constexpr uint32_t kMaxCollectedNal = (1u << 20) - 1;

// Aligns the source to a byte and consumes the bytes up to and including the next 00 00 01,
// searching at most kStartCodeSearchLimit bytes; *count receives the bytes consumed. E_FAIL when
// no start code was found (the bytes searched stay consumed).
uint32_t SkipToNextStartCode(H264BitReader* source, uint32_t* count);

// Collects one NAL unit from the source up to the next 00 00 01 (or the end), dropping the 03 of
// each 00 00 03 and keeping at most kMaxCollectedNal bytes, then parses it with ParseH264Nal.
uint32_t ReadH264NalFromSource(H264NalInfo* info, H264BitReader* source, uint32_t* bitCount);

// One scaling_list() of 16 or 64 entries, stored at the raster positions of the zig-zag scan;
// *useDefault is set when the list asks for the default matrix.
uint32_t ReadScalingList(H264BitReader* reader, uint32_t size, int32_t* list, uint32_t* useDefault);

} // namespace hdauthor
