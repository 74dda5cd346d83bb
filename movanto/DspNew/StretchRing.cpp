// The input ring: the engine's source frames by absolute position, pulled through the context on
// demand, with the markers of every pull taken into the engine.
#include "DspNew/StretchEngine.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace stretch {

namespace {

// Position 0 becomes the next frame to pull. The storage keeps its old contents, which no read
// reaches while newest is 0, and -1 means no beat, quarter or data end seen yet.
void ResetCounters(InputRing* r) {
    r->writeIndex = r->newestTotal = r->baseIndex = r->oldest = r->newest = r->wrapped = r->filledTotal = 0;
    r->lastBeat = r->lastQuarter = -1;
    r->dataEnd = -1;
}

// Pulls `need` frames for the absolute position into the storage at the write index; the pull
// never crosses the storage end (the caller splits it). The storage holds float frames; a 16-bit
// stream's frames are pulled into the room as they come and widened in place.
void PullInto(InputRing* r, int32_t need, TimeStretchContext* c, TimeStretchEngine* e, bool markerFlag,
              int32_t position) {
    const bool sixteen = c ? c->sixteenBit != 0 : false;
    const int32_t bpf = sixteen ? 4 : 8;
    float* at = r->bufferFloat + 2 * r->writeIndex;
    if (c) {
        // The context's preroll is pointed straight into the ring, so the source writes there
        // without a second copy; prerollLength is in bytes, 4 or 8 a stereo frame.
        c->preroll = at;
        c->prerollLength = need * bpf;
        SyncStretchSource(c, position, e ? e->markerFactor : 1.0);
        if (sixteen) {
            const auto* s = reinterpret_cast<const int16_t*>(at);
            // Runs from the top down because both formats share the storage: writing float 3
            // covers the bytes of samples 6 and 7, which are already converted. Upwards it would
            // overwrite samples not yet read.
            for (int32_t i = 2 * need - 1; i >= 0; --i)
                at[i] = static_cast<float>(s[i]);
        }
        if (markerFlag && e)
            ExtractBlockMarkers(r, c, e, r->filledTotal, need);
    } else {
        std::memset(at, 0, static_cast<size_t>(need) * 8);
    }
    r->filledTotal += need;
    r->writeIndex += need;
}

// Returns nullptr on success, otherwise the text of the refusal, with the ring left unchanged.
const char* Fill(InputRing* r, int32_t need, TimeStretchContext* c, TimeStretchEngine* e, bool markerFlag,
                 int32_t position) {
    if (need <= 0)
        return (c && c->sixteenBit) ? "RB Anforderung Länge kleiner Null" : "RB Anforderung < 0";
    if (need >= r->capacity)
        return "RB Anforderung > RBSize";
    // Every pull starts at the absolute position the ring has reached.
    (void)position;
    // A pull that ends exactly at the storage end takes the other branch, so the write index goes
    // back to 0 at once and never rests at capacity.
    if (r->writeIndex + need < r->capacity) {
        PullInto(r, need, c, e, markerFlag, r->filledTotal);
    } else {
        // With capacity 100, write index 90 and need 30, g is 10: ten frames go to the end and
        // twenty to the start, leaving the write index at 20.
        const int32_t g = r->capacity - r->writeIndex;
        if (g > 0)
            PullInto(r, g, c, e, markerFlag, r->filledTotal);
        r->writeIndex = 0;
        r->wrapped = 1;
        if (need - g > 0)
            PullInto(r, need - g, c, e, markerFlag, r->filledTotal);
    }
    r->newestTotal += need;
    r->newest = r->newestTotal;
    // Once wrapped, the oldest frame lies where the next one will be written. In the example above
    // newest becomes 120, oldest 20 and baseIndex 20.
    if (r->wrapped) {
        r->baseIndex = r->writeIndex == r->capacity ? 0 : r->writeIndex;
        r->oldest = r->newest - r->capacity;
    } else {
        r->oldest = r->baseIndex = 0;
    }
    return nullptr;
}

} // namespace

bool ConstructInputRing(InputRing* r, int32_t sixteenBit, int32_t extra, int32_t size, int32_t blockLength) {
    if (!r)
        return false;
    // Frees what the ring held before, so the struct must have been initialised before its first
    // construction.
    FreeInputRing(r);
    r->sixteenBit = sixteenBit ? 1 : 0;
    r->requested = size;
    const int32_t capacity = size + extra * (blockLength / 2);
    if (capacity <= 0)
        return false;
    // Float frames whatever the stream's format, which may change from block to block.
    r->bufferFloat =
        static_cast<float*>(std::calloc(static_cast<size_t>(capacity) * 2 + 1000, sizeof(float)));
    if (!r->bufferFloat)
        return false;
    // The allocation holds two floats a frame and 1000 spare floats, but only the frames count
    // here; this is the ceiling for ResetInputRing.
    r->allocatedFrames = capacity;
    r->capacity = capacity;
    ResetCounters(r);
    // Makes the next StretchProcess restart the engine along with the empty ring.
    r->restart = 1;
    return true;
}

void ResetInputRing(InputRing* r, int32_t blockLength) {
    if (!r)
        return;
    ResetCounters(r);
    // Never beyond the storage made at construction.
    const int32_t capacity = r->requested + blockLength / 2;
    r->capacity = capacity < r->allocatedFrames ? capacity : r->allocatedFrames;
    r->restart = 1;
}

void FreeInputRing(InputRing* r) {
    if (!r)
        return;
    std::free(r->buffer16);
    std::free(r->bufferFloat);
    r->buffer16 = nullptr;
    r->bufferFloat = nullptr;
    r->allocatedFrames = r->capacity = 0;
    ResetCounters(r);
}

// With both outputs null the call only pulls, which is how StretchProcess fills ahead.
bool RingRead(InputRing* r, float* outFloat, int16_t* out16, int32_t position, int32_t n,
              TimeStretchContext* c, TimeStretchEngine* e, bool markerFlag, bool noFill,
              const char** diagnostic) {
    const char* report = nullptr;
    // The first text is the one returned to the caller; each text goes to Diagnose.
    auto give = [&](const char* text) {
        if (!report)
            report = text;
        Diagnose(e, text);
    };
    if (diagnostic)
        *diagnostic = nullptr;
    if (!r || n < 0 || (!r->buffer16 && !r->bufferFloat))
        return false;
    if (static_cast<int64_t>(position) + n > r->newest) {
        // Counted from the newest frame, so a gap before the position is pulled too: newest 1000,
        // position 1500 and n 100 need 600 frames.
        const int64_t need = static_cast<int64_t>(position) + n - r->newest;
        if (need >= r->capacity) {
            give("Man will mehr lesen als im Ringbuffer vorhanden ist");
            if (diagnostic)
                *diagnostic = report;
            return false;
        }
        if (!noFill)
            if (const char* t = Fill(r, static_cast<int32_t>(need), c, e, markerFlag, position))
                give(t);
    }
    if (static_cast<int64_t>(position) + n > r->newest)
        give("Ringbuffermaterial zu wenig am Ende");
    if (position < r->oldest) {
        give("Ringbuffermaterial zu wenig am Anfang");
        position = r->oldest;
    }
    if (diagnostic)
        *diagnostic = report;
    if (!outFloat && !out16)
        return true;
    // Turns the absolute position into an index: capacity 100, oldest 20 and baseIndex 20 put
    // position 110 at 110, which folds to 10.
    int32_t i = position - r->oldest + r->baseIndex;
    if (i >= r->capacity)
        i -= r->capacity;
    if (i < 0)
        i = 0;
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t ch = 0; ch < 2; ++ch) {
            const int32_t at = 2 * i + ch;
            if (r->bufferFloat) {
                const float v = r->bufferFloat[at];
                if (outFloat)
                    outFloat[2 * k + ch] = v;
                else
                    out16[2 * k + ch] = ToSample16(v);
            } else {
                const int16_t v = r->buffer16[at];
                if (out16)
                    out16[2 * k + ch] = v;
                else
                    outFloat[2 * k + ch] = static_cast<float>(v);
            }
        }
        if (++i >= r->capacity)
            i = 0;
    }
    return true;
}

} // namespace stretch
