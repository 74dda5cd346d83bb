/*
 * Exercises the byte queue between effects and the parameter buffer that holds float data. In the
 * queue, written bytes are readable until GetDataPointer hands them out, then stay as preview
 * until Invalidate releases them and their space can be reused. The tests fill it with a running
 * byte counter, so lost, repeated or misplaced bytes show up as a break in the sequence. Trace
 * messages are captured to check refused calls.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AEDataBuffer.h"
#include "AudioEffects/AudioParameterBuffer.h"
#include "AudioEffects/EffectMemory.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Writes `n` bytes of the running byte counter.
void Write(CAEDataBuffer& b, int32_t n, uint8_t& next) {
    // The counter is passed by reference and wraps at 256, so successive writes continue one
    // sequence.
    std::vector<uint8_t> v(n);
    for (auto& x : v)
        x = next++;
    ASSERT_EQ(b.WriteData(v.data(), n), 0);
}
// Expects n consecutive counter values from first on, with the same wrap at 256.
void ExpectRun(const BYTE* p, int32_t n, uint8_t first) {
    ASSERT_NE(p, nullptr);
    for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(p[i], static_cast<uint8_t>(first + i)) << i;
}

TEST(AEDataBuffer, WrapsOnlyWhenTheFreedFrontIsLargerThanTheRequest) {
    uint8_t next = 0;
    CAEDataBuffer b(1000);
    Write(b, 600, next);
    ExpectRun(b.GetDataPointer(400), 400, 0);
    // 400 bytes preview, 200 readable, no released front: a larger area with the preview in front.
    Write(b, 500, next);
    // 600 bytes written plus 500 new ones must all be kept, as nothing was invalidated, so 1000
    // bytes no longer suffice.
    EXPECT_GE(b.Capacity(), 1100);
    EXPECT_EQ(b.Preview(), 400);
    EXPECT_EQ(b.Readable(), 700);
    ExpectRun(b.GetPreviewPointer(400), 400, 0);
    ExpectRun(b.GetDataPointer(700), 700, 144); // 400 % 256

    // Released front: the write side wraps into it.
    CAEDataBuffer w(1000);
    next = 0;
    Write(w, 900, next);
    ExpectRun(w.GetDataPointer(500), 500, 0);
    EXPECT_EQ(w.Invalidate(500, nullptr, 1), 500);
    Write(w, 300, next); // front free 500 > 300: wrapped, no new area
    EXPECT_EQ(w.Capacity(), 1000);
    // 400 upper bytes and 300 front bytes come back as one block.
    ExpectRun(w.GetDataPointer(600), 600, static_cast<uint8_t>(500));
    // 1200 bytes were written and the reads so far reached 1100, so the last 100 start at counter
    // value 1100, cut to a byte.
    ExpectRun(w.GetDataPointer(100), 100, static_cast<uint8_t>(1100));
}

TEST(AEDataBuffer, ValidatingMoreThanRequestedIsCutAndTraced) {
    modeltest::TraceLogCapture log;
    CAEDataBuffer b(1000);
    BYTE* p = b.RequestWriteBuffer(900, 0);
    EXPECT_EQ(b.ValidateBuffer(p, 900), 900);
    p = b.RequestWriteBuffer(100, 0);
    // The first 900 bytes leave exactly 100 of the capacity, and a claim of 120 is cut to the 100
    // requested.
    EXPECT_EQ(b.ValidateBuffer(p, 120), 100);
    EXPECT_TRUE(log.Has(
        "CAEDataBuffer::ValidateBuffer error: you can not validate more bytes than you have requested"));
    // A pointer shifted by one byte from the one handed out validates nothing.
    EXPECT_EQ(b.ValidateBuffer(p + 1, 4), 0);
}

TEST(AEDataBuffer, UnderrunZeroLengthAndOversizedPreviewAreRefused) {
    modeltest::TraceLogCapture log;
    uint8_t next = 0;
    CAEDataBuffer b(256);
    Write(b, 100, next);
    EXPECT_EQ(b.GetDataPointer(0), nullptr);
    // Asking for one byte more than the 100 available yields null and sets the underrun state
    // instead of returning a shorter block.
    EXPECT_EQ(b.GetDataPointer(101), nullptr);
    EXPECT_TRUE(b.Underrun());
    b.GetDataPointer(40);
    EXPECT_EQ(b.GetPreviewPointer(41), nullptr);
    EXPECT_TRUE(log.Has("CAEDataBuffer::GetDataPointer warning: zero length buffer requested\n"));
    EXPECT_TRUE(log.Has("CAEDataBuffer::GetPreviewPointer error: 41 bytes preview data requested but only 40 "
                        "bytes available\n"));
    EXPECT_EQ(b.RewindPreview(), 40);
    EXPECT_FALSE(b.Underrun());
    // All 100 bytes come back from value 0, so the refused requests consumed nothing and the
    // rewind made the 40 preview bytes readable again.
    ExpectRun(b.GetDataPointer(100), 100, 0);
    EXPECT_EQ(b.Invalidate(-1, nullptr, 4), 100); // exactly the preview
}

TEST(AEDataBuffer, ScaledInvalidationsCarryTheirRemainder) {
    uint8_t next = 0;
    CAEDataBuffer b(256);
    Write(b, 200, next);
    b.GetDataPointer(200);
    TAERateState rate{0.5f, 1};
    // 10 bytes at rate 0.5 are 5, of which one whole block of 4 is released. Two calls release 8,
    // leaving 192 of the 200 preview bytes.
    EXPECT_EQ(b.Invalidate(10, &rate, 4), 4);
    EXPECT_EQ(b.Invalidate(10, &rate, 4), 4);
    EXPECT_EQ(b.Preview(), 192);
}

TEST(AEDataBuffer, AFailedReorganisationKeepsTheBufferedData) {
    uint8_t next = 0;
    CAEDataBuffer b(256);
    Write(b, 200, next);
    b.GetDataPointer(50);
    // Makes the allocation for the larger area fail: 200 kept bytes plus 400 requested exceed 256.
    // The setting lives outside the buffer, so it is reset to -1 right after the call.
    SetEffectAllocationFailure(0);
    EXPECT_EQ(b.RequestWriteBuffer(400, 0), nullptr);
    SetEffectAllocationFailure(-1);
    EXPECT_EQ(b.Preview(), 50);
    EXPECT_EQ(b.Readable(), 150);
    ExpectRun(b.GetPreviewPointer(50), 50, 0);
    ExpectRun(b.GetDataPointer(150), 150, 50);
}

TEST(AEDataBuffer, MarkersTravelWithTheirBlocks) {
    modeltest::TraceLogCapture log;
    CAEDataBuffer b(1024);
    BYTE* p = b.RequestWriteBuffer(400, 0);
    TAEMarker in[3] = {};
    in[0].type = 0x20, in[0].position = 10;
    in[1].type = 0x20, in[1].position = 150;
    in[2].type = 0x40, in[2].position = 20; // no known kind: dropped
    // The return value counts the accepted markers, here two of three.
    EXPECT_EQ(b.AddMarkers(p, in, 3, 1.0), 2);
    b.ValidateBuffer(p, 400);
    BYTE* first = b.GetDataPointer(100);
    TAEMarker out[4];
    // The marker at 150 is reported too, although the block covers just 100 bytes.
    EXPECT_EQ(b.GetMarkers(first, out, 4), 2); // every marker from the block's start on
    EXPECT_EQ(out[0].position, 10);
    BYTE* second = b.GetDataPointer(100);
    // Once a second block is handed out, the first pointer no longer gives access to markers.
    EXPECT_EQ(b.GetMarkers(first, out, 4), 0);
    EXPECT_TRUE(log.Has(
        "CAEDataBuffer::GetMarkers: only markers belonging to the last data buffer can be provided\n"));
    EXPECT_EQ(b.GetMarkers(second, out, 4), 1);
    // Positions are relative to the block: 150 minus the 100 bytes already read gives 50.
    EXPECT_EQ(out[0].position, 50);

    // A range end stops further markers.
    p = b.RequestWriteBuffer(100, 0);
    TAEMarker end{};
    end.type = 2, end.position = 5;
    EXPECT_EQ(b.AddMarkers(p, &end, 1, 1.0), 1);
    b.ValidateBuffer(p, 100);
    p = b.RequestWriteBuffer(100, 0);
    // The same marker was accepted earlier, so the refusal comes from the range end added before.
    EXPECT_EQ(b.AddMarkers(p, in, 1, 1.0), 0);
}

TEST(AudioParameterBuffer, InitialDataOffsetsAndLimits) {
    modeltest::TraceLogCapture log;
    const float init[4] = {1, 2, 3, 4};
    // Ten floats take 40 bytes; the four initial values fill the front and the rest reads as zero.
    CAudioParameterFloatBuffer b(101, 20, "c", 10, init, 4, 0);
    EXPECT_EQ(b.GetBufferSizeBytes(false), 40);
    EXPECT_EQ(b.ResetToInitData(), 0);
    float all[10];
    b.GetBufferData(all, 40, 0, 4);
    EXPECT_EQ(all[3], 4.0f);
    EXPECT_EQ(all[4], 0.0f);
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        int32_t offset, copied;
    } cases[] = {{3, 8}, {9, 4}, {20, 0}};
    // Offsets count elements of 4 bytes. Offset 9 starts at byte 36, so 4 of the 8 bytes fit, and
    // offset 20 starts at byte 80, beyond the 40, so nothing is copied.
    for (const Case& k : cases)
        EXPECT_EQ(b.SetBufferData(src, 8, k.offset, 4, false), k.copied) << k.offset;
    EXPECT_TRUE(log.Has("CAudioParameterBuffer::SetBufferData: the offset is bigger than the buffer\n"));
    EXPECT_EQ(b.GetBufferData(all, 4, -1, 4), 0);
    EXPECT_TRUE(log.Has(
        "CAudioParameterBuffer::GetBufferData overflow error: the offset ion bytes extends range of long\n"));
    // 0x40000000 times 4 is 2 to the power of 32, which does not fit in 32 bits, so the call must
    // refuse before using the product as an offset.
    EXPECT_EQ(b.SetBufferData(src, 8, 0x40000000, 4, false), 0);
    EXPECT_TRUE(log.Has("CAudioParameterBuffer::SetBufferData overflow error"));
    EXPECT_EQ(b.SetBufferData(src, 8, 0, 4, true), 8); // resize to exactly 8
    EXPECT_EQ(b.GetBufferSizeBytes(false), 8);

    // 0x20000000 floats need 2 to the power of 31 bytes, one more than a signed 32-bit size can
    // hold. The buffer ends up empty, with an element size of 0.
    CAudioParameterFloatBuffer huge(101, 1, "h", 0x20000000, nullptr, 0, 0);
    EXPECT_EQ(huge.GetBufferSizeBytes(false), 0);
    EXPECT_EQ(huge.elementSize, 0);
}

} // namespace
