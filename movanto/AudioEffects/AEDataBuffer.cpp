/*
 * Keeps a byte stream in one growing ring area and hands it out as contiguous blocks. A producer
 * calls RequestWriteBuffer, fills the memory and confirms it with ValidateBuffer. A consumer takes
 * blocks with GetDataPointer, and what it has read stays behind readPos as preview until
 * Invalidate releases it. While writePos equals limit the data is one run; otherwise a front run,
 * a gap of frontFree bytes and an older upper run follow each other up to limit. Markers carry
 * stream positions counted by validatedTotal and requestedTotal. Calls that move data make earlier
 * pointers stale.
 */
#include "AudioEffects/AEDataBuffer.h"

#include "AudioEffects/EffectMemory.h"
#include "core/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {
// Factors within a millionth of 1.0 count as no rate change, which spares them the scaling and
// rounding in Invalidate and AddMarkers.
bool NearOne(double f) {
    return std::fabs(f - 1.0) < 1e-6;
}
} // namespace

// The returned pointer is dropped on purpose: the request only allocates the area, and since
// nothing is validated the buffer still starts empty.
CAEDataBuffer::CAEDataBuffer(int32_t sizeHint) {
    if (sizeHint > 0)
        RequestWriteBuffer(sizeHint, 0);
}

CAEDataBuffer::~CAEDataBuffer() {
    EffectFree(base, capacity);
    FreeMarkers();
}

// The entries go before the list object. The null pointer afterwards lets AddMarkers create a new
// list on demand.
void CAEDataBuffer::FreeMarkers() {
    if (!markers)
        return;
    markers->DeleteAll();
    delete markers;
    markers = nullptr;
}

// Drops the area and all stream positions, but keeps the marker list object and only empties it.
// The counter and mode set by StartCounting are left alone.
void CAEDataBuffer::ResetBuffer() {
    EffectFree(base, capacity);
    base = writePos = readPos = limit = nullptr;
    capacity = frontFree = 0;
    ClearRequest();
    validatedTotal = requestedTotal = 0;
    oldestPosition = keptPosition = 0;
    status = 0;
    if (markers)
        markers->DeleteAll();
}

// Unread bytes from readPos up to limit. The result is 0 once the reader has followed the writer
// into the front run, because the upper run then holds only preview.
int32_t CAEDataBuffer::UpperData() const {
    if (!base)
        return 0;
    if (writePos == limit || writePos < readPos)
        return std::max<int32_t>(0, static_cast<int32_t>(limit - readPos));
    return 0;
}

// Unread bytes in the front run. An unwrapped buffer reports 0 here, since UpperData already
// covers its single run. If the reader is still in the upper run, the whole front run is unread.
int32_t CAEDataBuffer::FrontData() const {
    if (!base || writePos == limit)
        return 0;
    if (writePos < readPos)
        return static_cast<int32_t>(writePos - base);
    return static_cast<int32_t>(writePos - readPos);
}

// Already read bytes at the start of the area. They exist only when writer and reader have both
// wrapped; otherwise all preview belongs to PreviewHigh.
int32_t CAEDataBuffer::PreviewLow() const {
    if (!base)
        return 0;
    return (writePos != limit && writePos >= readPos) ? static_cast<int32_t>(readPos - base) : 0;
}

// Already read bytes in the older run. Each distance below still includes the free bytes in front
// of that run, so frontFree is subtracted: unwrapped with readPos at offset 50 and frontFree 20,
// 30 bytes of preview remain.
int32_t CAEDataBuffer::PreviewHigh() const {
    if (!base)
        return 0;
    int32_t g;
    if (writePos == limit)
        g = static_cast<int32_t>(readPos - base);
    else if (writePos < readPos)
        g = static_cast<int32_t>(readPos - writePos);
    else
        g = static_cast<int32_t>(limit - writePos);
    return std::max(0, g - frontFree);
}

// Finds a contiguous place for length bytes and returns writePos. Nothing counts as written until
// ValidateBuffer is called with this same pointer. The larger wish matters only if the area must
// be reorganized, and is ignored once bytes have been counted in counting mode.
BYTE* CAEDataBuffer::RequestWriteBuffer(int32_t length, int32_t wish) {
    if (length <= 0)
        return nullptr;
    int32_t used = std::max(0, Readable() + Preview());
    int32_t target = (wish > length && !(counter != 0 && (mode & 0x4))) ? wish : length;
    // With neither unread nor preview bytes left, all positions can return to base without copying
    // anything.
    if (base && used == 0 && capacity >= length) {
        frontFree = 0;
        readPos = writePos = limit = base;
        return base;
    }
    if (base && !Wrapped() && SpaceAfterLimit() >= length)
        return writePos;
    // The comparison is strict so that a gap remains after the write. If the front run filled it
    // completely, writePos could meet readPos, and the writePos < readPos tests would take unread
    // data for a reader that has already wrapped.
    if (base && frontFree > length) {
        if (!Wrapped())
            writePos = base;
        return writePos;
    }
    // The sum is checked in 64 bits before it is passed on as 32 bits. With 60 bytes used, a
    // target of 50 and a capacity of 100, the area grows to 110; with 30 used, 80 fit and the data
    // is only compacted.
    if (static_cast<int64_t>(used) + target > 0x7FFFFFFF || Reorganize(used + target) != 0)
        return nullptr;
    return writePos;
}

// Confirms bytes written at the pointer from RequestWriteBuffer and returns how many were
// accepted. A length beyond the room is cut down to it, so callers must compare the result with
// what they passed.
int32_t CAEDataBuffer::ValidateBuffer(BYTE* pointer, int32_t length) {
    if (!base || pointer != writePos || length <= 0)
        return 0;
    int32_t room = !Wrapped() ? static_cast<int32_t>(capacity - (writePos - base)) : frontFree;
    room = std::max(0, room);
    if (room < length) {
        TraceLog(
            "CAEDataBuffer::ValidateBuffer error: you can not validate more bytes than you have requested "
            "previously, check your code for buffer overflow!\n");
        length = room;
    }
    // Read before writePos moves, because wrapping is recognised by writePos differing from limit.
    bool wrapped = Wrapped();
    writePos += length;
    if (!wrapped)
        limit += length;
    else
        frontFree = std::max(0, frontFree - length);
    validatedTotal += length;
    // StopCounting leaves the counter at -1, so it is raised to 0 before adding.
    if (mode & 0x4)
        counter = std::max(0, counter) + length;
    return length;
}

int32_t CAEDataBuffer::WriteData(const void* source, int32_t length) {
    if (!source || length <= 0)
        return AE_ERR_NULL;
    BYTE* p = RequestWriteBuffer(length, 0);
    if (!p)
        return AE_ERR_FAILED;
    std::memcpy(p, source, length);
    return ValidateBuffer(p, length) == length ? 0 : AE_ERR_FAILED;
}

// The argument is a total capacity, not an amount to add to the current content.
int32_t CAEDataBuffer::Reserve(int32_t bytes) {
    if (bytes <= capacity)
        return AE_OK;
    return Reorganize(bytes);
}

// Straightens the content into one run at the start of the area, with preview first and unread
// bytes after it, and grows the area if minimum exceeds the capacity. It never shrinks. The sizes
// are taken first because the pointers they depend on are rewritten at the end.
int32_t CAEDataBuffer::Reorganize(int32_t minimum) {
    int32_t preview = Preview(), readable = Readable();
    int32_t needed = std::max({minimum, preview + readable, capacity});
    if (needed <= 0)
        return AE_OK;
    // The kept bytes in stream order: the upper run, then the front run.
    BYTE* upperStart = base ? (Wrapped() ? writePos + frontFree : base + frontFree) : nullptr;
    int32_t upperLen = base ? static_cast<int32_t>(limit - upperStart) : 0;
    int32_t frontLen = base && Wrapped() ? static_cast<int32_t>(writePos - base) : 0;
    if (needed > capacity) {
        // A failed allocation keeps the old area and everything in it.
        BYTE* fresh = static_cast<BYTE*>(EffectAlloc(needed));
        if (!fresh)
            return AE_ERR_FAILED;
        if (upperLen > 0)
            std::memcpy(fresh, upperStart, upperLen);
        if (frontLen > 0)
            std::memcpy(fresh + std::max(0, upperLen), base, frontLen);
        EffectFree(base, capacity);
        base = fresh;
        capacity = needed;
    } else if (Wrapped()) {
        // front run, gap, upper run -> upper run, front run, gap: one rotation in place.
        std::rotate(base, upperStart, limit);
    } else if (upperLen > 0 && upperStart != base) {
        std::memmove(base, upperStart, upperLen);
    }
    frontFree = 0;
    readPos = base + preview;
    writePos = limit = base + preview + readable;
    return AE_OK;
}

// Returns length contiguous unread bytes and advances readPos, or null if fewer are available, in
// which case status bit 0x8 is set. A block that would straddle the wrap is joined first by moving
// as little as possible.
BYTE* CAEDataBuffer::GetDataPointer(int32_t length) {
    if (!readPos) {
        ClearRequest();
        return nullptr;
    }
    if (length <= 0) {
        TraceLog("CAEDataBuffer::GetDataPointer warning: zero length buffer requested\n");
        return nullptr;
    }
    if (Readable() < length) {
        status |= 0x8;
        ClearRequest();
        return nullptr;
    }
    int32_t upper = UpperData();
    if (writePos < readPos && upper < length) {
        int32_t front = FrontData();
        // The gap cannot take the upper unread bytes, so the start of the front run is appended
        // behind limit instead. With 10 upper bytes, a length of 16 and 20 front bytes, 6 are
        // copied behind limit, the other 14 slide down to base and the gap grows by 6.
        if (frontFree < upper) {
            int32_t missing = length - upper;
            if (SpaceAfterLimit() >= missing) {
                int32_t n = std::min(missing, front);
                std::memcpy(limit, base, n);
                limit += n;
                std::memmove(base, base + n, front - n);
                writePos -= n;
                frontFree += n;
            } else if (Reorganize(0) != 0) {
                ClearRequest();
                return nullptr;
            }
        } else {
            // Here the upper unread bytes move in front of the front run. PreviewHigh must be read
            // before writePos and frontFree change.
            int32_t previewHigh = PreviewHigh();
            // The front run has to slide up before base is overwritten. As the gap is at least
            // upper bytes wide, the move stops short of the data at readPos.
            std::memmove(base + upper, base, front);
            writePos += upper;
            frontFree = std::max(0, frontFree - upper);
            std::memcpy(base, readPos, upper);
            // Remaining preview keeps the buffer wrapped with a shorter upper run. Without any,
            // the upper run is empty and the buffer becomes a single run again.
            if (previewHigh != 0) {
                limit = std::max(base, limit - upper);
            } else {
                limit = writePos;
                frontFree = 0;
            }
            readPos = base;
        }
    }
    BYTE* block = readPos;
    readPos += length;
    requestedTotal += length;
    lastRequest = block;
    lastRequestLength = length;
    return block;
}

// Gives back the tail of the last block from pointer on. readPos follows pointer while
// requestedTotal follows length, so length must be the distance to the block's end: for a 100-byte
// block, pointer at offset 60 goes with length 40.
int32_t CAEDataBuffer::UnreadData(BYTE* pointer, int32_t length) {
    if (!pointer || length == 0)
        return AE_ERR_FORMAT;
    if (!base || !readPos)
        return AE_ERR_NOT_INITIALISED;
    if (!lastRequest || pointer < lastRequest || pointer >= lastRequest + lastRequestLength)
        return AE_ERR_NULL;
    if (lastRequest < base || lastRequest + lastRequestLength > base + capacity)
        return AE_ERR_NOT_SUPPORTED;
    readPos = pointer;
    lastRequestLength = static_cast<int32_t>(pointer - lastRequest);
    requestedTotal = std::max<int64_t>(0, requestedTotal - length);
    return AE_OK;
}

// Returns the oldest length bytes of preview as one block without moving the read position.
BYTE* CAEDataBuffer::GetPreviewPointer(int32_t length) {
    if (!base || length <= 0)
        return nullptr;
    int32_t preview = Preview();
    if (preview < length) {
        TraceLog("CAEDataBuffer::GetPreviewPointer error: %d bytes preview data requested but only %d bytes "
                 "available\n",
                 length, preview);
        return nullptr;
    }
    // The preview is split between both runs. After reorganizing, it starts at base in one piece.
    if (PreviewHigh() < length)
        return Reorganize(0) == 0 ? base : nullptr;
    // In a wrapped buffer FrontData and PreviewLow add up to the front run, so this skips that run
    // and the gap; unwrapped, both are 0.
    BYTE* p = base + frontFree + FrontData() + PreviewLow();
    // The oldest preview run ends at the read position, or at the limit once the reader wrapped.
    BYTE* end = (Wrapped() && writePos >= readPos) ? limit : readPos;
    return p + length <= end ? p : nullptr;
}

// Makes all preview unread again. If part of it lies in the upper run while the reader is in the
// front run, readPos has to jump back over the wrap.
int32_t CAEDataBuffer::RewindPreview() {
    int32_t preview = Preview();
    if (base) {
        if (Wrapped() && writePos >= readPos && PreviewLow() < preview)
            readPos = limit - PreviewHigh();
        else
            readPos = std::max(base, readPos - preview);
        requestedTotal = std::max<int64_t>(0, requestedTotal - preview);
    }
    ClearRequest();
    status &= ~0x8u;
    return preview;
}

// Releases the oldest bytes, preview first, and returns how many were released. A negative length
// releases exactly the preview.
int32_t CAEDataBuffer::Invalidate(int32_t length, const TAERateState* rate, int32_t alignment) {
    if (!base)
        return 0;
    double factor = rate ? rate->factor : 1.0;
    bool relaxed = rate && rate->end;
    int32_t readable = Readable(), preview = Preview();
    oldestPosition = static_cast<int32_t>(validatedTotal - readable - preview);
    if (!NearOne(factor) && length > 0) {
        int32_t align = alignment > 0 ? alignment : 1;
        // The fraction lost to alignment is carried into the next call. With factor 0.75, length
        // 10 and alignment 4, x is 7.5, so 4 bytes are released and 3.5 carried; the next such
        // call gets 11 and releases 8.
        double x = factor * length + remainder;
        length = static_cast<int32_t>(align * std::trunc(x / align));
        remainder = x - length;
    }
    int32_t kept = readable + preview;
    int32_t count = length < 0 ? preview : std::min(kept, length);
    int32_t unread = count - preview;
    if (unread > 0 && length > 0) {
        if ((NearOne(factor) && !relaxed) || alignment < unread) {
            TraceLog("CAEDataBuffer::Invalidate warning: some of the data you are about to invalidate has "
                     "not been "
                     "read until now\n");
        } else {
            TraceLog(
                "CAEDataBuffer::Invalidate warning: one sample of the data you are about to invalidate has "
                "not "
                "been read until now\nthis might be caused by rounding problems, but you should check your "
                "effect\n");
            // An overshoot of at most one alignment unit is taken back: with 96 preview bytes, a
            // count of 100 and alignment 4, the count returns to 96 and no unread byte is lost.
            if (count > alignment) {
                count -= alignment;
                unread = count - preview;
            }
        }
    }
    int32_t released = count;
    if (writePos < readPos) {
        int32_t upper = UpperData(), previewHigh = PreviewHigh();
        // The whole upper run goes and the front run becomes the only one. The rest of count is
        // then released from base: with 30 upper bytes and a count of 40, frontFree ends at 10.
        if (upper + previewHigh < count) {
            count -= upper + previewHigh;
            if (unread > 0) {
                readPos = base + count;
                unread = 0;
            }
            limit = writePos;
            frontFree = 0;
        }
    } else if (Wrapped()) {
        int32_t previewHigh = PreviewHigh();
        if (count >= previewHigh) {
            count -= previewHigh;
            limit = writePos;
            frontFree = 0;
        }
    }
    frontFree += count;
    if (unread > 0 && readPos + unread <= base + capacity && readPos + unread <= limit)
        readPos += unread;
    ClearRequest();
    keptPosition = static_cast<int32_t>(validatedTotal - Readable() - Preview());
    if (markers) {
        markers->PushPosition();
        // oldestPosition was taken before this release, so markers inside the bytes released now
        // survive until a later call. The loop stops at the first newer marker and therefore
        // relies on ascending positions.
        for (TAEMarker* m = markers->GetFirst(); m && m->position < oldestPosition; m = markers->GetFirst())
            delete markers->RemoveHead();
        markers->PopPosition();
    }
    if (released == kept) {
        validatedTotal = requestedTotal = 0;
    }
    return released;
}

// Must run between RequestWriteBuffer and ValidateBuffer: pointer has to equal writePos, and
// validatedTotal is then the start of the new block, to which input positions are relative. A
// factor rescales that start, so 1000 bytes at 0.5 become 2000.
int32_t CAEDataBuffer::AddMarkers(BYTE* pointer, const TAEMarker* input, int32_t count, double factor) {
    int64_t basePosition = validatedTotal;
    if (!NearOne(factor) && std::fabs(factor) >= 1e-6)
        basePosition = static_cast<int64_t>(std::llround(validatedTotal / factor));
    if (!pointer || !input || count <= 0 || pointer != writePos)
        return 0;
    if (!markers) {
        markers = new (std::nothrow) CMRList<TAEMarker>(true);
        if (!markers)
            return 0;
    }
    markers->PushPosition();
    int64_t rangePos = -1, pos8 = -1, pos10 = -1;
    uint32_t rangeType = 0;
    bool stop = false;
    TAEMarker* previous = nullptr;
    // Finds the last stored position for each marker kind. The last range marker decides stop,
    // which refuses all new input.
    for (TAEMarker* m = markers->GetFirst(); m; m = markers->GetNext()) {
        if (m->type & 0x7) {
            rangePos = m->position;
            rangeType = m->type & 0x7;
            stop = rangeType == 2 || (previous && previous->type == 2);
        }
        if (m->type & 0x8)
            pos8 = m->position;
        if (m->type & 0x10)
            pos10 = m->position;
        previous = m;
    }
    int32_t taken = 0;
    if (!stop) {
        for (int32_t i = 0; i < count; ++i) {
            TAEMarker m = input[i];
            m.position = basePosition + input[i].position;
            uint32_t range = m.type & 0x7;
            bool take = true;
            if (range) {
                // Range markers may not go backwards. At an equal position, type 1 is taken unless
                // the last was type 1 too; other types need a preceding type 1 and two markers
                // already taken in this call.
                if (rangePos > m.position)
                    take = false;
                else if (rangePos == m.position)
                    take = (range == 1 && rangeType != 1) || (range != 1 && rangeType == 1 && taken >= 2);
            } else if (m.type & 0x8) {
                take = pos8 < m.position;
            } else if (m.type & 0x10) {
                take = pos10 < m.position;
            } else if (!(m.type & 0x20)) {
                take = false;
            }
            if (!take)
                continue;
            auto* copy = new (std::nothrow) TAEMarker(m);
            if (!copy)
                break;
            markers->AddTail(copy);
            ++taken;
            if (range) {
                rangePos = m.position;
                rangeType = range;
            }
            if (m.type & 0x8)
                pos8 = m.position;
            if (m.type & 0x10)
                pos10 = m.position;
        }
    }
    markers->PopPosition();
    return taken;
}

// Returns the number of matches, which may exceed maxCount, so a null destination can be used for
// counting. Both bounds are inclusive, and a negative to means no upper bound.
int32_t CAEDataBuffer::CollectMarkers(int32_t from, int32_t to, TAEMarker* destination, int32_t maxCount,
                                      uint32_t flags) {
    if (!markers)
        return 0;
    if (destination && maxCount > 0)
        std::memset(static_cast<void*>(destination), 0, sizeof(TAEMarker) * maxCount);
    int32_t n = 0;
    markers->PushPosition();
    for (TAEMarker* m = markers->GetFirst(); m; m = markers->GetNext()) {
        if (m->position < from || (to >= 0 && m->position > to))
            continue;
        if (destination && n < maxCount) {
            destination[n] = *m;
            // With flag 0x2 positions become relative to from: 1040 with from 1000 gives 40.
            if (flags & 0x2)
                destination[n].position = m->position - from;
        }
        ++n;
    }
    markers->PopPosition();
    return n;
}

int32_t CAEDataBuffer::GetMarkers(BYTE* pointer, TAEMarker* destination, int32_t maxCount) {
    if (!markers || !lastRequest || !lastRequestLength)
        return 0;
    if (pointer != lastRequest) {
        TraceLog(
            "CAEDataBuffer::GetMarkers: only markers belonging to the last data buffer can be provided\n");
        return 0;
    }
    // GetDataPointer has already added the block to requestedTotal, so subtracting its length
    // gives the block's start. The search has no upper bound, so later markers are included.
    int64_t from = std::max<int64_t>(0, requestedTotal - lastRequestLength);
    return CollectMarkers(static_cast<int32_t>(from), -1, destination, maxCount, 0x2);
}

// Counting starts at 0, and ValidateBuffer adds accepted bytes while mode bit 0x4 is set.
void CAEDataBuffer::StartCounting() {
    oldestPosition = static_cast<int32_t>(validatedTotal - Readable() - Preview());
    counter = 0;
    mode |= 0x4;
}

void CAEDataBuffer::StopCounting() {
    counter = -1;
    mode &= ~0x4u;
}
