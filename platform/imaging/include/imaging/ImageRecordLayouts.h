// The fixed records of the picture files, one table per record (see RecordFields.h).
#pragma once

#include "imaging/RecordFields.h"

// The BMP file header ("BM", the file's size, the offset of the pixels).
namespace bmpfile {
inline constexpr uint32_t kSize = 14;
// Compared as a little-endian 16-bit value: the file's first byte is 0x42 ('B') and the second
// 0x4D ('M').
inline constexpr uint16_t kMagic = 0x4D42; // "BM"
inline constexpr recordfields::Field<uint16_t> Magic{"bf_Magic", 0};
// This 32-bit field starts at byte 2, where a compiler-aligned struct would put padding, so the
// offsets here are the layout and natural alignment must not be assumed.
inline constexpr recordfields::Field<uint32_t> FileSize{"bf_FileSize", 2};
inline constexpr recordfields::Field<uint16_t> Reserved1{"bf_Reserved1", 6};
inline constexpr recordfields::Field<uint16_t> Reserved2{"bf_Reserved2", 8};
// Counted from the start of the file, not from the end of this header: with a 40-byte information
// header and no colour table or masks it is 14 + 40 = 54.
inline constexpr recordfields::Field<uint32_t> PixelOffset{"bf_PixelOffset", 10};
inline constexpr recordfields::Span kFields[] = {Magic.Info(), FileSize.Info(), Reserved1.Info(), Reserved2.Info(),
                                                PixelOffset.Info()};
} // namespace bmpfile
RECORD_FIELDS_CHECK(bmpfile);

// The 12-byte core header of OS/2 bitmaps: 16-bit sizes, no compression, 3-byte colour entries.
namespace bmpcore {
inline constexpr uint32_t kSize = 12;
// Sits at the same place and width as bmpinfo::HeaderSize, so these four bytes can be read first
// and their value (12 against 40 or more) tells which of the two layouts applies.
inline constexpr recordfields::Field<uint32_t> HeaderSize{"bc_Size", 0};
// Only 16 bits wide, unlike bmpinfo::Width at the same offset. Reading a 320 x 200 core header
// through the bmpinfo field would take in the height too and give 320 + 200 * 65536 = 13107520.
inline constexpr recordfields::Field<uint16_t> Width{"bc_Width", 4};
// Unsigned, so this header cannot mark top-down rows by a negative height as bmpinfo can.
inline constexpr recordfields::Field<uint16_t> Height{"bc_Height", 6};
inline constexpr recordfields::Field<uint16_t> Planes{"bc_Planes", 8};
inline constexpr recordfields::Field<uint16_t> BitCount{"bc_BitCount", 10};
inline constexpr recordfields::Span kFields[] = {HeaderSize.Info(), Width.Info(), Height.Info(), Planes.Info(),
                                                BitCount.Info()};
} // namespace bmpcore
RECORD_FIELDS_CHECK(bmpcore);

// The information header and its later versions, each a prefix of the next: 40 bytes (INFO), 52
// (V2: colour masks), 56 (V3: alpha mask), 108 (V4: colour space), 124 (V5: intent and profile).
namespace bmpinfo {
// The size of the part that kFields below describes. The larger sizes are further values
// HeaderSize may hold; the fields they add are in bmpv5.
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kSizeV2 = 52;
inline constexpr uint32_t kSizeV3 = 56;
inline constexpr uint32_t kSizeV4 = 108;
inline constexpr uint32_t kSizeV5 = 124;
inline constexpr recordfields::Field<uint32_t> HeaderSize{"bi_Size", 0};
inline constexpr recordfields::Field<int32_t> Width{"bi_Width", 4};
// The row count is the magnitude; -2147483648 has no positive int32_t counterpart, so it cannot
// simply be negated.
inline constexpr recordfields::Field<int32_t> Height{"bi_Height", 8}; // negative: rows stored top-down
inline constexpr recordfields::Field<uint16_t> Planes{"bi_Planes", 12};
inline constexpr recordfields::Field<uint16_t> BitCount{"bi_BitCount", 14};
inline constexpr recordfields::Field<uint32_t> Compression{"bi_Compression", 16};
// May be 0 for uncompressed pictures, in which case the size has to be worked out from the row
// bytes and the height.
inline constexpr recordfields::Field<uint32_t> SizeImage{"bi_SizeImage", 20};
inline constexpr recordfields::Field<int32_t> XPelsPerMeter{"bi_XPelsPerMeter", 24};
inline constexpr recordfields::Field<int32_t> YPelsPerMeter{"bi_YPelsPerMeter", 28};
// 0 stands for the full table at palette depths: 8 bits per pixel with 0 here means 256 entries.
inline constexpr recordfields::Field<uint32_t> ClrUsed{"bi_ClrUsed", 32};
inline constexpr recordfields::Field<uint32_t> ClrImportant{"bi_ClrImportant", 36};
inline constexpr recordfields::Span kFields[] = {HeaderSize.Info(),    Width.Info(),         Height.Info(),
                                                Planes.Info(),        BitCount.Info(),      Compression.Info(),
                                                SizeImage.Info(),     XPelsPerMeter.Info(), YPelsPerMeter.Info(),
                                                ClrUsed.Info(),       ClrImportant.Info()};
} // namespace bmpinfo
RECORD_FIELDS_CHECK(bmpinfo);

// The fields behind the 40 bytes, at their offsets from the header's start.
namespace bmpv5 {
inline constexpr uint32_t kSize = 124;
// With a plain 40-byte header and bit-field compression, the three colour masks follow the header
// directly, so they lie at these same offsets although HeaderSize does not count them.
inline constexpr recordfields::Field<uint32_t> RedMask{"bv_RedMask", 40};
inline constexpr recordfields::Field<uint32_t> GreenMask{"bv_GreenMask", 44};
inline constexpr recordfields::Field<uint32_t> BlueMask{"bv_BlueMask", 48};
inline constexpr recordfields::Field<uint32_t> AlphaMask{"bv_AlphaMask", 52};
inline constexpr recordfields::Field<uint32_t> ColourSpace{"bv_CSType", 56};
// Nine 32-bit values (x, y and z for each of red, green and blue) kept as one block: 60 + 36 = 96,
// where the gammas begin.
inline constexpr recordfields::BytesField Endpoints{"bv_Endpoints", 60, 36};
inline constexpr recordfields::Field<uint32_t> GammaRed{"bv_GammaRed", 96};
inline constexpr recordfields::Field<uint32_t> GammaGreen{"bv_GammaGreen", 100};
inline constexpr recordfields::Field<uint32_t> GammaBlue{"bv_GammaBlue", 104};
inline constexpr recordfields::Field<uint32_t> Intent{"bv_Intent", 108};
// Counted from the start of the information header, so the position in a file is 14 bytes further
// on.
inline constexpr recordfields::Field<uint32_t> ProfileData{"bv_ProfileData", 112};
inline constexpr recordfields::Field<uint32_t> ProfileSize{"bv_ProfileSize", 116};
inline constexpr recordfields::Field<uint32_t> Reserved{"bv_Reserved", 120};
// The first entry stands for the whole 40-byte bmpinfo part, so the table runs from 0 to 124
// without a gap and without naming those fields twice.
inline constexpr recordfields::Span kFields[] = {
    {"bv_Info", 0, bmpinfo::kSize}, RedMask.Info(),    GreenMask.Info(),   BlueMask.Info(),   AlphaMask.Info(),
    ColourSpace.Info(),            Endpoints.Info(),  GammaRed.Info(),    GammaGreen.Info(), GammaBlue.Info(),
    Intent.Info(),                 ProfileData.Info(), ProfileSize.Info(), Reserved.Info()};
} // namespace bmpv5
RECORD_FIELDS_CHECK(bmpv5);

// The 18-byte TGA header.
namespace tgaheader {
inline constexpr uint32_t kSize = 18;
// Length of the free text between the header and the colour map. Pixels start after both: 10 bytes
// of text and 256 map entries of 24 bits put them at 18 + 10 + 768 = 796.
inline constexpr recordfields::Field<uint8_t> IdLength{"tga_IdLength", 0};
inline constexpr recordfields::Field<uint8_t> MapType{"tga_MapType", 1};
inline constexpr recordfields::Field<uint8_t> ImageType{"tga_ImageType", 2};
inline constexpr recordfields::Field<uint16_t> MapFirst{"tga_MapFirst", 3};
inline constexpr recordfields::Field<uint16_t> MapLength{"tga_MapLength", 5};
// Bits of one colour map entry, as opposed to Depth, which gives the bits of one pixel.
inline constexpr recordfields::Field<uint8_t> MapDepth{"tga_MapDepth", 7};
inline constexpr recordfields::Field<uint16_t> XOrigin{"tga_XOrigin", 8};
inline constexpr recordfields::Field<uint16_t> YOrigin{"tga_YOrigin", 10};
inline constexpr recordfields::Field<uint16_t> Width{"tga_Width", 12};
inline constexpr recordfields::Field<uint16_t> Height{"tga_Height", 14};
inline constexpr recordfields::Field<uint8_t> Depth{"tga_Depth", 16};
// A bit set: the low four bits count the alpha bits per pixel, and 0x20 marks rows stored from the
// top. 0x28 is thus 8 alpha bits, top row first.
inline constexpr recordfields::Field<uint8_t> Descriptor{"tga_Descriptor", 17};
inline constexpr recordfields::Span kFields[] = {IdLength.Info(), MapType.Info(), ImageType.Info(), MapFirst.Info(),
                                                MapLength.Info(), MapDepth.Info(), XOrigin.Info(), YOrigin.Info(),
                                                Width.Info(), Height.Info(), Depth.Info(), Descriptor.Info()};
} // namespace tgaheader
RECORD_FIELDS_CHECK(tgaheader);

// The 128-byte PCX header.
namespace pcxheader {
inline constexpr uint32_t kSize = 128;
inline constexpr recordfields::Field<uint8_t> Manufacturer{"pcx_Manufacturer", 0};
inline constexpr recordfields::Field<uint8_t> Version{"pcx_Version", 1};
inline constexpr recordfields::Field<uint8_t> Encoding{"pcx_Encoding", 2};
// Bits of one pixel in one plane; the full depth is this times Planes, so 8 bits in 3 planes make
// 24.
inline constexpr recordfields::Field<uint8_t> BitsPerPixel{"pcx_BitsPerPixel", 3};
inline constexpr recordfields::Field<uint16_t> XMin{"pcx_XMin", 4};
inline constexpr recordfields::Field<uint16_t> YMin{"pcx_YMin", 6};
// The last column, inclusive: the width is XMax - XMin + 1, so 0 to 319 is 320 pixels. YMin and
// YMax work the same way.
inline constexpr recordfields::Field<uint16_t> XMax{"pcx_XMax", 8};
inline constexpr recordfields::Field<uint16_t> YMax{"pcx_YMax", 10};
inline constexpr recordfields::Field<uint16_t> HorizontalDpi{"pcx_HDpi", 12};
inline constexpr recordfields::Field<uint16_t> VerticalDpi{"pcx_VDpi", 14};
// Sixteen red, green, blue triples. A 256-colour palette does not fit here; it is kept at the end
// of the file.
inline constexpr recordfields::BytesField Palette16{"pcx_Palette16", 16, 48};
inline constexpr recordfields::Field<uint8_t> Reserved{"pcx_Reserved", 64};
inline constexpr recordfields::Field<uint8_t> Planes{"pcx_Planes", 65};
// Bytes of one plane's row after unpacking, padding included, so a whole row takes BytesPerLine *
// Planes bytes and may be longer than the width needs.
inline constexpr recordfields::Field<uint16_t> BytesPerLine{"pcx_BytesPerLine", 66};
inline constexpr recordfields::Field<uint16_t> PaletteInfo{"pcx_PaletteInfo", 68};
// The named fields end at byte 70; the remaining 58 bytes still belong to the header, so the
// picture data starts at kSize, not behind PaletteInfo.
inline constexpr recordfields::Span kFields[] = {
    Manufacturer.Info(), Version.Info(),       Encoding.Info(),    BitsPerPixel.Info(), XMin.Info(),
    YMin.Info(),         XMax.Info(),          YMax.Info(),        HorizontalDpi.Info(), VerticalDpi.Info(),
    Palette16.Info(),    Reserved.Info(),      Planes.Info(),      BytesPerLine.Info(),  PaletteInfo.Info()};
} // namespace pcxheader
RECORD_FIELDS_CHECK(pcxheader);
