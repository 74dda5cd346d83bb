// The stored wave format ("fmt " chunks of WAVE files, "strf" chunks of AVI sound streams, the
// format fields of the program's own files): little-endian, 16 bytes for plain PCM, 18 with the
// size of the extra bytes that follow (see RecordFields.h). Beside it the other fixed records of
// RIFF and RF64 wave files: the form and chunk heads, the extensible format's extra bytes and the
// 64-bit sizes of "ds64".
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

// The extensible format (tag 0xFFFE): the 18 bytes above, then 22 extra bytes. The sub-format
// GUID of a plain tag is that tag in its first two bytes followed by kGuidTail.
namespace wavefmtextensible {
inline constexpr uint32_t kSize = 40;
inline constexpr uint16_t kTag = 0xFFFE;
inline constexpr uint16_t kExtraSize = 22;
inline constexpr recordfields::Field<uint16_t> ValidBits{"wValidBitsPerSample", 18};
inline constexpr recordfields::Field<uint32_t> ChannelMask{"dwChannelMask", 20};
inline constexpr recordfields::Field<uint16_t> SubFormatTag{"SubFormat.Data1", 24};
inline constexpr recordfields::BytesField SubFormatTail{"SubFormat.tail", 26, 14};
inline constexpr recordfields::Span kFields[] = {wavefmtex::FormatTag.Info(),
                                                 wavefmtex::Channels.Info(),
                                                 wavefmtex::SamplesPerSec.Info(),
                                                 wavefmtex::AvgBytesPerSec.Info(),
                                                 wavefmtex::BlockAlign.Info(),
                                                 wavefmtex::BitsPerSample.Info(),
                                                 wavefmtex::ExtraSize.Info(),
                                                 ValidBits.Info(),
                                                 ChannelMask.Info(),
                                                 SubFormatTag.Info(),
                                                 SubFormatTail.Info()};
inline constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
} // namespace wavefmtextensible
RECORD_FIELDS_CHECK(wavefmtextensible);

// The head of a RIFF or RF64 form: its id, its size (0xFFFFFFFF in RF64, the real one in "ds64")
// and its type ("WAVE").
namespace riffform {
inline constexpr uint32_t kSize = 12;
inline constexpr recordfields::Field<uint32_t> Id{"ckID", 0};
inline constexpr recordfields::Field<uint32_t> Size{"ckSize", 4};
inline constexpr recordfields::Field<uint32_t> Type{"formType", 8};
inline constexpr recordfields::Span kFields[] = {Id.Info(), Size.Info(), Type.Info()};
} // namespace riffform
RECORD_FIELDS_CHECK(riffform);

// The head of a chunk inside a form; its data follow, then a pad byte when the size is odd.
namespace riffchunk {
inline constexpr uint32_t kSize = 8;
inline constexpr recordfields::Field<uint32_t> Id{"ckID", 0};
inline constexpr recordfields::Field<uint32_t> Size{"ckSize", 4};
inline constexpr recordfields::Span kFields[] = {Id.Info(), Size.Info()};
} // namespace riffchunk
RECORD_FIELDS_CHECK(riffchunk);

// The "ds64" chunk of RF64 files: the 64-bit sizes of the form and of "data" (the table of other
// chunks' sizes that may follow is not read).
namespace ds64chunk {
inline constexpr uint32_t kSize = 28;
inline constexpr recordfields::Field<uint64_t> RiffSize{"riffSize", 0};
inline constexpr recordfields::Field<uint64_t> DataSize{"dataSize", 8};
inline constexpr recordfields::Field<uint64_t> SampleCount{"sampleCount", 16};
inline constexpr recordfields::Field<uint32_t> TableLength{"tableLength", 24};
inline constexpr recordfields::Span kFields[] = {RiffSize.Info(), DataSize.Info(), SampleCount.Info(),
                                                 TableLength.Info()};
} // namespace ds64chunk
RECORD_FIELDS_CHECK(ds64chunk);
