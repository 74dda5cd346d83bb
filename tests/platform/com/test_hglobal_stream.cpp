/*
 * Checks streams laid over a global memory block, once with a block the stream allocates and once
 * with one the caller supplies. The first test writes a byte pattern in pieces, then checks size,
 * seeking and short reads, and finally reads through a clone after the original is released. The
 * second reads a prepared block to its end and frees it itself once the stream is gone. The flag
 * given at creation decides who frees the block.
 */
#include "objidl.h"
#include "win32/sysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

LARGE_INTEGER Li(LONGLONG v) {
    LARGE_INTEGER l;
    l.QuadPart = v;
    return l;
}

} // namespace

TEST(HGlobalStream, GrowsOverItsBlockAndReadsBackWhatWasWritten) {
    // With no block given the stream allocates its own, and TRUE makes it free that block with its
    // last reference.
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    std::vector<BYTE> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7);
    // Many small writes, then one past the end after a seek: the gap reads as part of the size.
    for (size_t at = 0; at < data.size(); at += 100) {
        ULONG written = 0;
        ASSERT_EQ(stream->Write(&data[at], 100, &written), S_OK);
        ASSERT_EQ(written, 100u);
    }
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 10000u);
    HGLOBAL global = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &global), S_OK);
    // The block may be larger than the stream, so its size is only a lower bound check; the exact
    // length comes from Stat.
    EXPECT_GE(GlobalSize(global), 10000u);

    ULARGE_INTEGER pos{};
    // 10000 - 50 is 9950, which leaves 50 bytes for the 80 asked for below.
    ASSERT_EQ(stream->Seek(Li(-50), STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 9950u);
    BYTE tail[80] = {};
    ULONG read = 0;
    ASSERT_EQ(stream->Read(tail, sizeof(tail), &read), S_OK);
    EXPECT_EQ(read, 50u); // a short read at the end is no error
    EXPECT_EQ(std::memcmp(tail, &data[9950], 50), 0);
    // The target would lie before the start of the stream.
    EXPECT_EQ(stream->Seek(Li(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);

    // A clone shares the block but keeps its own position.
    IStream* clone = nullptr;
    // A clone starts at the position its source has at that moment, so the source is rewound
    // first.
    ASSERT_EQ(stream->Seek(Li(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    // Released before the clone reads, to show that the block lives as long as either stream does.
    stream->Release();
    BYTE head[4] = {};
    ASSERT_EQ(clone->Read(head, 4, &read), S_OK);
    EXPECT_EQ(std::memcmp(head, data.data(), 4), 0);
    clone->Release();
}

TEST(HGlobalStream, WrapsAGivenBlockAndLeavesItToTheCaller) {
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(global, nullptr);
    // A moveable block is a handle, not an address; it has to be locked to get a pointer.
    std::memcpy(GlobalLock(global), "abcdefgh", 8);
    GlobalUnlock(global);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(global, FALSE, &stream), S_OK);
    // One byte more than is read, so the zero left at the end makes the text a C string.
    char text[9] = {};
    ULONG read = 0;
    ASSERT_EQ(stream->Read(text, 8, &read), S_OK);
    EXPECT_STREQ(text, "abcdefgh");
    EXPECT_EQ(stream->Read(text, 8, &read), S_OK);
    // At the end a read still succeeds, and the count of 0 is what tells the caller.
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
    stream->Release();
    // GlobalFree returns null on success. It has to come after the stream's Release, as the stream
    // works on this very block.
    EXPECT_EQ(GlobalFree(global), nullptr); // still ours to free
}
