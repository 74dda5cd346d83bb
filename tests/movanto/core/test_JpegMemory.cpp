#include "core/JpegMemory.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

namespace {

// Compresses a w × h gradient through the memory destination, starting from the given buffer.
bool Compress(JpegEncodeContext& context, int w, int h, int quality) {
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    info.err = InitJpegErrorManager(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_destination_mgr destination{};
    info.client_data = &context;
    context.SetupDestination(&destination);
    info.dest = &destination;
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    for (int c = 0; c < info.num_components; ++c) // no chroma subsampling: noise then outgrows w × h × 3
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    uint32_t noise = 7;
    while (info.next_scanline < info.image_height) {
        for (auto& b : row) {
            noise = noise * 1103515245u + 12345u;
            b = uint8_t(noise >> 24);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Decodes through the memory source; the rows' first bytes and the size are returned.
bool Decompress(const uint8_t* data, int32_t size, int32_t offset, int* w, int* h, std::string* warning) {
    JpegDecodeContext context;
    context.InitContext();
    EXPECT_TRUE(context.AttachSource(data, size, offset));
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    info.err = InitJpegErrorManager(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_source_mgr source{};
    info.client_data = &context;
    context.SetupSource(&source);
    info.src = &source;
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    EXPECT_TRUE(context.PrepareBitmap(int32_t(info.output_width), int32_t(info.output_height), 0, 24, 0));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = context.GetRow(int32_t(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *w = int(info.output_width);
    *h = int(info.output_height);
    *warning = errors.message;
    jpeg_destroy_decompress(&info);
    context.FreeBitmap();
    return true;
}

} // namespace

TEST(JpegMemory, CompressedDataOutgrowingTheBufferAreKeptWhole) {
    // Noise at quality 100 compresses to more than w × h × 3 bytes: the buffer must grow.
    JpegEncodeContext context;
    context.startOffset = 16;
    context.buffer = static_cast<uint8_t*>(malloc(16));
    memset(context.buffer, 0xAB, 16);
    context.capacity = 16;
    ASSERT_TRUE(Compress(context, 64, 48, 100));
    EXPECT_EQ(context.state, 3);
    int32_t length = 0;
    uint8_t* data = nullptr;
    ASSERT_TRUE(context.GetCompressed(&length, &data));
    EXPECT_GT(length, 64 * 48 * 3 + 16);
    EXPECT_EQ(data[0], 0xAB); // the caller's header in front survived
    EXPECT_EQ(data[15], 0xAB);
    EXPECT_EQ(data[16], 0xFF); // SOI
    EXPECT_EQ(data[17], 0xD8);

    int w = 0, h = 0;
    std::string warning;
    ASSERT_TRUE(Decompress(data, length, 16, &w, &h, &warning));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_TRUE(warning.empty());

    // Without the end marker the decoder is handed one and still finishes.
    ASSERT_TRUE(Decompress(data, length - 2, 16, &w, &h, &warning));
    EXPECT_EQ(h, 48);
    context.FreeBuffer();
    EXPECT_EQ(context.buffer, nullptr);
    EXPECT_FALSE(context.GetCompressed(&length, &data));
}

TEST(JpegMemory, BitmapBlockIsSizedAndKept) {
    JpegDecodeContext context;
    context.InitContext();
    EXPECT_FALSE(context.AttachSource(nullptr, 10, 0));
    EXPECT_FALSE(context.PrepareBitmap(640, 480, 0, 0, 0));
    ASSERT_TRUE(context.PrepareBitmap(640, 480, 0, 24, 0));
    EXPECT_EQ(context.bitmapSize, 40 + 921600);
    uint8_t* block = context.bitmap;
    ASSERT_TRUE(context.PrepareBitmap(320, 240, 0, 24, 0));
    EXPECT_EQ(context.bitmap, block); // smaller: the block is kept
    EXPECT_EQ(context.Header()->biSizeImage, 320u * 240 * 3);
    EXPECT_EQ(context.GetRow(2), block + 40 + 2 * 960);

    ASSERT_TRUE(context.PrepareBitmap(10, 2, 0, 8, 0));
    EXPECT_EQ(context.GetRow(0), context.bitmap + 40 + 1024); // behind the palette
    ASSERT_TRUE(context.PrepareBitmap(16, 2, mmioFOURCC('M', 'J', 'P', 'G'), 24, 5000));
    EXPECT_EQ(context.GetRow(1), context.bitmap + 40);
    context.FreeBitmap();
    EXPECT_EQ(context.GetRow(0), nullptr);
}
