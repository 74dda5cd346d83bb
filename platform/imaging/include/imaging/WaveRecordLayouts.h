// The stored wave format ("fmt " chunks of WAVE files, "strf" chunks of AVI sound streams, the
// format fields of the program's own files): little-endian, 16 bytes for plain PCM, 18 with the
// size of the extra bytes that follow (see RecordFields.h).
#pragma once

#include "imaging/RecordFields.h"

namespace wavefmtex {
inline constexpr uint32_t kSize = 18;
inline constexpr uint32_t kSizePcm = 16; // without the extra size
inline constexpr recordfields::Field<uint16_t> FormatTag{"wFormatTag", 0};
inline constexpr recordfields::Field<uint16_t> Channels{"nChannels", 2};
inline constexpr recordfields::Field<uint32_t> SamplesPerSec{"nSamplesPerSec", 4};
inline constexpr recordfields::Field<uint32_t> AvgBytesPerSec{"nAvgBytesPerSec", 8};
inline constexpr recordfields::Field<uint16_t> BlockAlign{"nBlockAlign", 12};
inline constexpr recordfields::Field<uint16_t> BitsPerSample{"wBitsPerSample", 14};
inline constexpr recordfields::Field<uint16_t> ExtraSize{"cbSize", 16};
inline constexpr recordfields::Span kFields[] = {FormatTag.Info(),      Channels.Info(),   SamplesPerSec.Info(),
                                                 AvgBytesPerSec.Info(), BlockAlign.Info(), BitsPerSample.Info(),
                                                 ExtraSize.Info()};
} // namespace wavefmtex
RECORD_FIELDS_CHECK(wavefmtex);
