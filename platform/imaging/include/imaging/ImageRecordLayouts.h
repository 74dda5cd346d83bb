// The fixed records of the picture files, one table per record: each field's name, offset and
// width. Fields are read and written little-endian byte by byte, never through a packed struct
// laid over the file's bytes, so an offset is spelt once and the host's layout plays no part.
// Each table is checked at compile time against its record's size and for fields sharing a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace imagerecord {

// The place of a field as the layout checks see it.
struct Span {
    const char* name;
    uint32_t offset;
    uint32_t width;
};

// A little-endian number of type T at a fixed offset of its record.
template <typename T> struct Field {
    static_assert(std::is_integral_v<T>, "image records hold integers only");
    const char* name;
    uint32_t offset;
    static constexpr uint32_t kWidth = sizeof(T);

    T Read(const uint8_t* record) const {
        std::make_unsigned_t<T> value = 0;
        for (uint32_t i = 0; i < kWidth; ++i)
            value = std::make_unsigned_t<T>(value | (std::make_unsigned_t<T>(record[offset + i]) << (8 * i)));
        return static_cast<T>(value);
    }
    void Write(uint8_t* record, T value) const {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (uint32_t i = 0; i < kWidth; ++i)
            record[offset + i] = uint8_t(bits >> (8 * i));
    }
    constexpr uint32_t End() const { return offset + kWidth; }
    constexpr Span Info() const { return {name, offset, kWidth}; }
};

// Bytes carried as they are.
struct BytesField {
    const char* name;
    uint32_t offset;
    uint32_t width;
    constexpr uint32_t End() const { return offset + width; }
    constexpr Span Info() const { return {name, offset, width}; }
};

// Every field lies inside the record and no two share a byte.
template <size_t N> constexpr bool FitsAndDoesNotOverlap(const Span (&fields)[N], size_t size) {
    for (size_t i = 0; i < N; ++i) {
        if (fields[i].width == 0 || fields[i].offset + fields[i].width > size)
            return false;
        for (size_t j = i + 1; j < N; ++j)
            if (fields[i].offset < fields[j].offset + fields[j].width &&
                fields[j].offset < fields[i].offset + fields[i].width)
                return false;
    }
    return true;
}

} // namespace imagerecord

#define IMAGE_RECORD_CHECK(ns)                                                                             \
    static_assert(imagerecord::FitsAndDoesNotOverlap(ns::kFields, ns::kSize), #ns " fields overlap or overrun")

// The BMP file header ("BM", the file's size, the offset of the pixels).
namespace bmpfile {
inline constexpr uint32_t kSize = 14;
inline constexpr uint16_t kMagic = 0x4D42; // "BM"
inline constexpr imagerecord::Field<uint16_t> Magic{"bf_Magic", 0};
inline constexpr imagerecord::Field<uint32_t> FileSize{"bf_FileSize", 2};
inline constexpr imagerecord::Field<uint16_t> Reserved1{"bf_Reserved1", 6};
inline constexpr imagerecord::Field<uint16_t> Reserved2{"bf_Reserved2", 8};
inline constexpr imagerecord::Field<uint32_t> PixelOffset{"bf_PixelOffset", 10};
inline constexpr imagerecord::Span kFields[] = {Magic.Info(), FileSize.Info(), Reserved1.Info(), Reserved2.Info(),
                                                PixelOffset.Info()};
} // namespace bmpfile
IMAGE_RECORD_CHECK(bmpfile);

// The 12-byte core header of OS/2 bitmaps: 16-bit sizes, no compression, 3-byte colour entries.
namespace bmpcore {
inline constexpr uint32_t kSize = 12;
inline constexpr imagerecord::Field<uint32_t> HeaderSize{"bc_Size", 0};
inline constexpr imagerecord::Field<uint16_t> Width{"bc_Width", 4};
inline constexpr imagerecord::Field<uint16_t> Height{"bc_Height", 6};
inline constexpr imagerecord::Field<uint16_t> Planes{"bc_Planes", 8};
inline constexpr imagerecord::Field<uint16_t> BitCount{"bc_BitCount", 10};
inline constexpr imagerecord::Span kFields[] = {HeaderSize.Info(), Width.Info(), Height.Info(), Planes.Info(),
                                                BitCount.Info()};
} // namespace bmpcore
IMAGE_RECORD_CHECK(bmpcore);

// The information header and its later versions, each a prefix of the next: 40 bytes (INFO), 52
// (V2: colour masks), 56 (V3: alpha mask), 108 (V4: colour space), 124 (V5: intent and profile).
namespace bmpinfo {
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kSizeV2 = 52;
inline constexpr uint32_t kSizeV3 = 56;
inline constexpr uint32_t kSizeV4 = 108;
inline constexpr uint32_t kSizeV5 = 124;
inline constexpr imagerecord::Field<uint32_t> HeaderSize{"bi_Size", 0};
inline constexpr imagerecord::Field<int32_t> Width{"bi_Width", 4};
inline constexpr imagerecord::Field<int32_t> Height{"bi_Height", 8}; // negative: rows stored top-down
inline constexpr imagerecord::Field<uint16_t> Planes{"bi_Planes", 12};
inline constexpr imagerecord::Field<uint16_t> BitCount{"bi_BitCount", 14};
inline constexpr imagerecord::Field<uint32_t> Compression{"bi_Compression", 16};
inline constexpr imagerecord::Field<uint32_t> SizeImage{"bi_SizeImage", 20};
inline constexpr imagerecord::Field<int32_t> XPelsPerMeter{"bi_XPelsPerMeter", 24};
inline constexpr imagerecord::Field<int32_t> YPelsPerMeter{"bi_YPelsPerMeter", 28};
inline constexpr imagerecord::Field<uint32_t> ClrUsed{"bi_ClrUsed", 32};
inline constexpr imagerecord::Field<uint32_t> ClrImportant{"bi_ClrImportant", 36};
inline constexpr imagerecord::Span kFields[] = {HeaderSize.Info(),    Width.Info(),         Height.Info(),
                                                Planes.Info(),        BitCount.Info(),      Compression.Info(),
                                                SizeImage.Info(),     XPelsPerMeter.Info(), YPelsPerMeter.Info(),
                                                ClrUsed.Info(),       ClrImportant.Info()};
} // namespace bmpinfo
IMAGE_RECORD_CHECK(bmpinfo);

// The fields behind the 40 bytes, at their offsets from the header's start.
namespace bmpv5 {
inline constexpr uint32_t kSize = 124;
inline constexpr imagerecord::Field<uint32_t> RedMask{"bv_RedMask", 40};
inline constexpr imagerecord::Field<uint32_t> GreenMask{"bv_GreenMask", 44};
inline constexpr imagerecord::Field<uint32_t> BlueMask{"bv_BlueMask", 48};
inline constexpr imagerecord::Field<uint32_t> AlphaMask{"bv_AlphaMask", 52};
inline constexpr imagerecord::Field<uint32_t> ColourSpace{"bv_CSType", 56};
inline constexpr imagerecord::BytesField Endpoints{"bv_Endpoints", 60, 36};
inline constexpr imagerecord::Field<uint32_t> GammaRed{"bv_GammaRed", 96};
inline constexpr imagerecord::Field<uint32_t> GammaGreen{"bv_GammaGreen", 100};
inline constexpr imagerecord::Field<uint32_t> GammaBlue{"bv_GammaBlue", 104};
inline constexpr imagerecord::Field<uint32_t> Intent{"bv_Intent", 108};
inline constexpr imagerecord::Field<uint32_t> ProfileData{"bv_ProfileData", 112};
inline constexpr imagerecord::Field<uint32_t> ProfileSize{"bv_ProfileSize", 116};
inline constexpr imagerecord::Field<uint32_t> Reserved{"bv_Reserved", 120};
inline constexpr imagerecord::Span kFields[] = {
    {"bv_Info", 0, bmpinfo::kSize}, RedMask.Info(),    GreenMask.Info(),   BlueMask.Info(),   AlphaMask.Info(),
    ColourSpace.Info(),            Endpoints.Info(),  GammaRed.Info(),    GammaGreen.Info(), GammaBlue.Info(),
    Intent.Info(),                 ProfileData.Info(), ProfileSize.Info(), Reserved.Info()};
} // namespace bmpv5
IMAGE_RECORD_CHECK(bmpv5);

// The 18-byte TGA header.
namespace tgaheader {
inline constexpr uint32_t kSize = 18;
inline constexpr imagerecord::Field<uint8_t> IdLength{"tga_IdLength", 0};
inline constexpr imagerecord::Field<uint8_t> MapType{"tga_MapType", 1};
inline constexpr imagerecord::Field<uint8_t> ImageType{"tga_ImageType", 2};
inline constexpr imagerecord::Field<uint16_t> MapFirst{"tga_MapFirst", 3};
inline constexpr imagerecord::Field<uint16_t> MapLength{"tga_MapLength", 5};
inline constexpr imagerecord::Field<uint8_t> MapDepth{"tga_MapDepth", 7};
inline constexpr imagerecord::Field<uint16_t> XOrigin{"tga_XOrigin", 8};
inline constexpr imagerecord::Field<uint16_t> YOrigin{"tga_YOrigin", 10};
inline constexpr imagerecord::Field<uint16_t> Width{"tga_Width", 12};
inline constexpr imagerecord::Field<uint16_t> Height{"tga_Height", 14};
inline constexpr imagerecord::Field<uint8_t> Depth{"tga_Depth", 16};
inline constexpr imagerecord::Field<uint8_t> Descriptor{"tga_Descriptor", 17};
inline constexpr imagerecord::Span kFields[] = {IdLength.Info(), MapType.Info(), ImageType.Info(), MapFirst.Info(),
                                                MapLength.Info(), MapDepth.Info(), XOrigin.Info(), YOrigin.Info(),
                                                Width.Info(), Height.Info(), Depth.Info(), Descriptor.Info()};
} // namespace tgaheader
IMAGE_RECORD_CHECK(tgaheader);

// The 128-byte PCX header.
namespace pcxheader {
inline constexpr uint32_t kSize = 128;
inline constexpr imagerecord::Field<uint8_t> Manufacturer{"pcx_Manufacturer", 0};
inline constexpr imagerecord::Field<uint8_t> Version{"pcx_Version", 1};
inline constexpr imagerecord::Field<uint8_t> Encoding{"pcx_Encoding", 2};
inline constexpr imagerecord::Field<uint8_t> BitsPerPixel{"pcx_BitsPerPixel", 3};
inline constexpr imagerecord::Field<uint16_t> XMin{"pcx_XMin", 4};
inline constexpr imagerecord::Field<uint16_t> YMin{"pcx_YMin", 6};
inline constexpr imagerecord::Field<uint16_t> XMax{"pcx_XMax", 8};
inline constexpr imagerecord::Field<uint16_t> YMax{"pcx_YMax", 10};
inline constexpr imagerecord::Field<uint16_t> HorizontalDpi{"pcx_HDpi", 12};
inline constexpr imagerecord::Field<uint16_t> VerticalDpi{"pcx_VDpi", 14};
inline constexpr imagerecord::BytesField Palette16{"pcx_Palette16", 16, 48};
inline constexpr imagerecord::Field<uint8_t> Reserved{"pcx_Reserved", 64};
inline constexpr imagerecord::Field<uint8_t> Planes{"pcx_Planes", 65};
inline constexpr imagerecord::Field<uint16_t> BytesPerLine{"pcx_BytesPerLine", 66};
inline constexpr imagerecord::Field<uint16_t> PaletteInfo{"pcx_PaletteInfo", 68};
inline constexpr imagerecord::Span kFields[] = {
    Manufacturer.Info(), Version.Info(),       Encoding.Info(),    BitsPerPixel.Info(), XMin.Info(),
    YMin.Info(),         XMax.Info(),          YMax.Info(),        HorizontalDpi.Info(), VerticalDpi.Info(),
    Palette16.Info(),    Reserved.Info(),      Planes.Info(),      BytesPerLine.Info(),  PaletteInfo.Info()};
} // namespace pcxheader
IMAGE_RECORD_CHECK(pcxheader);
