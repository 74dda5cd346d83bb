// The frame request record is exchanged with readers, display modes and plug-ins as 64 bytes in
// a fixed field order.
#include "video/Video1.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(VideoFrameRequestLayout, FieldsSitAtTheirOffsetsWithoutPointers) {
    VideoFrameRequest request;
    std::memset(&request, 0xCC, sizeof request);
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{720, 576}, 4.0 / 3.0, 0);
    unsigned char bytes[64];
    std::memcpy(bytes, &request, 64);
    auto word = [&](int offset) {
        uint32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    };
    EXPECT_EQ(word(0), 64u);
    EXPECT_EQ(word(4), 0u);
    EXPECT_EQ(word(8), 0u);
    EXPECT_EQ(word(12), 0xE436EB7Du); // RGB24's first GUID word
    EXPECT_EQ(word(28), 720u);
    EXPECT_EQ(word(32), 576u);
    EXPECT_EQ(word(36), 4u);
    EXPECT_EQ(word(40), 3u);
    EXPECT_EQ(word(44), 0u);
    EXPECT_EQ(word(48), 0u);
    EXPECT_EQ(word(52), 0u);
    EXPECT_EQ(word(56), 720u);
    EXPECT_EQ(word(60), 576u);
}
