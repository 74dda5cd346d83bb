// The 64-byte record the MPEG property module ("mpeg2.dll", GetMpegProps) hands its callback: its
// fields by name, written by the module and read by the program through the same table.
#pragma once

#include "imaging/RecordFields.h"

#include <cstdint>

namespace mpegprops {
inline constexpr uint32_t kSize = 64;
inline constexpr uint8_t kHasPictureSize = 0x80; // in Flags: the width and height are known
inline constexpr recordfields::Field<uint32_t> RecordSize{"mp_Size", 0};
inline constexpr recordfields::Field<uint8_t> Flags{"mp_Flags", 4};
inline constexpr recordfields::Field<uint32_t> StreamType{"mp_StreamType", 8}; // 1 MPEG-1, 2 MPEG-2, 0x1B H.264...
inline constexpr recordfields::Field<uint32_t> RateNumerator{"mp_RateNumerator", 12};
inline constexpr recordfields::Field<uint32_t> RateDenominator{"mp_RateDenominator", 16};
inline constexpr recordfields::Field<uint64_t> Duration{"mp_Duration", 20}; // 100 ns units
inline constexpr recordfields::Field<uint32_t> Width{"mp_Width", 36};
inline constexpr recordfields::Field<uint32_t> Height{"mp_Height", 40};
inline constexpr recordfields::Span kFields[] = {RecordSize.Info(),    Flags.Info(),    StreamType.Info(),
                                                 RateNumerator.Info(), RateDenominator.Info(), Duration.Info(),
                                                 Width.Info(),         Height.Info()};
} // namespace mpegprops
RECORD_FIELDS_CHECK(mpegprops);
