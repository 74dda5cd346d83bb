#include "imaging/JpegMemory.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace {

// Compresses a w × h gradient through the memory destination, starting from the given buffer.
bool Compress(JpegMemoryDestination& context, int w, int h, int quality) {
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    info.err = InitJpegErrorManager(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_destination_mgr destination{};
    EXPECT_EQ(SetupJpegDestination(&info, &destination, &context), 1);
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

// Decodes through the memory source; the size and the last message are returned.
bool Decompress(const uint8_t* data, int32_t size, int32_t offset, int* w, int* h, std::string* warning) {
    JpegMemorySource context;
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
    EXPECT_EQ(SetupJpegSource(&info, &source, &context), 1);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<uint8_t> line(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *w = int(info.output_width);
    *h = int(info.output_height);
    *warning = errors.message;
    jpeg_destroy_decompress(&info);
    EXPECT_EQ(context.buffer, nullptr); // the end forgets the caller's data
    return true;
}

} // namespace

TEST(JpegMemory, CompressedDataOutgrowingTheBufferAreKeptWhole) {
    // Noise at quality 100 compresses to more than w × h × 3 bytes: the buffer must grow.
    JpegMemoryDestination context;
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
    EXPECT_FALSE(warning.empty());
    context.FreeBuffer();
    EXPECT_EQ(context.buffer, nullptr);
    EXPECT_FALSE(context.GetCompressed(&length, &data));
}
