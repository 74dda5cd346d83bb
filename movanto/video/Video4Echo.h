// The per-object frame buffers of the echo and the motion detection, which keep pictures from
// one frame to the next. A buffer belongs to an object number (ple_ID) and a kind (the echo's
// history, or the motion detection's previous frame and accumulator), holds one 24-bit frame of
// its own size (rows of 3 x width bytes rounded up to 4) and is freed when its object is freed,
// when the store is cleared, or made anew when that object's frame size changes.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>

class CPalEffect;

#define ECHO_BUFFER_FRAME 0       // the echo's history, the motion detection's previous frame
#define ECHO_BUFFER_ACCUMULATOR 1 // the motion detection's 16-bit sums

class CVideoEchoStore {
public:
    CVideoEchoStore() = default;
    ~CVideoEchoStore();
    CVideoEchoStore(const CVideoEchoStore&) = delete;
    CVideoEchoStore& operator=(const CVideoEchoStore&) = delete;

    // The buffer of the object and kind for frames of width x height, zero-filled when new.
    // reset (may be null) becomes true when the object had a buffer of another size, which is
    // replaced. Null when the size is unusable or no memory is left ("Out of Memory for
    // VideoEcho ..." in the trace log); nothing is kept for the object then.
    BYTE* GetBuffer(int64_t objectId, int32_t kind, int32_t width, int32_t height, bool* reset);
    // Frees the object's buffers.
    void ReleaseObject(int64_t objectId);
    // Frees every buffer.
    void Clear();
    bool HasBuffer(int64_t objectId, int32_t kind) const;

    // The echo blend over the object's history (holding the current picture) and the frame
    // (holding the previous output): w = (level + 32767) / 65536 x the byte's weight (0.9 blue,
    // 0.7 green, 0.2 red); where the current pixel's blue + green + red exceeds 1 each byte
    // becomes trunc(current x w + previous x (1 - w)), elsewhere the previous output stays; the
    // history then takes the result. Nothing without a buffer of that size.
    void BlendEcho(int64_t objectId, int32_t level, int32_t width, int32_t height, BYTE* frameBits);

private:
    struct TNode;
    TNode* Find(int64_t objectId, int32_t kind) const;
    void Unlink(TNode* node);

    mutable std::mutex m_lock;
    TNode* m_first = nullptr;
};

class CMotionDetectState {
public:
    // The largest accumulator value.
    static constexpr int16_t kMaxAccumulator = 1000;

    // Colours each pixel of the 24-bit frame by its change since the object's previous frame
    // through the palette table: direct at level 160 and above, else through the decaying
    // accumulator. Nothing without a loaded palette or the buffers.
    void Apply(BYTE* frameBits, int32_t level, int32_t width, int32_t height, const PlayListEntry* object,
               const CPalEffect* palette);
    CVideoEchoStore& Store() { return m_store; }
    int32_t Level() const { return m_level; }

private:
    CVideoEchoStore m_store;
    int32_t m_level = 0;
};

// Makes both stores drop an object's buffers when the object is freed (PE_OBJECT_FREED), once
// the program's listener accumulator exists; the effects call it before taking the effect lock.
void RegisterEchoObjectListener();
// The program-wide stores (made on first use; their buffers freed at exit).
CVideoEchoStore& GetVideoEchoStore();
CMotionDetectState& GetMotionDetectState();
