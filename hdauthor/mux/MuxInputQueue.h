// The per-stream input queue: the bytes a stream received and the multiplexer has not yet
// written, in arrival order. Copied pieces go to a ring buffer allocated once; pieces the client
// keeps in place until the end are only referred to, so their bytes are copied once, into the
// packets.
#pragma once

#include "api/HdErrors.h"

#include <cstdint>
#include <memory>

namespace hdauthor {

class MuxInputQueue {
public:
    static constexpr uint32_t kCapacity = 0x600000;
    // Runs of bytes in arrival order; a kept piece that does not follow the one before takes
    // a run, and so does the copied data after it.
    static constexpr uint32_t kRuns = 64;

    // E_OUTOFMEMORY when the ring cannot be allocated.
    HdResult Create(uint32_t threshold);

    // The whole piece or nothing: kMuxErrQueueOverflow when it does not fit.
    HdResult Write(const uint8_t* data, uint32_t length);
    // As Write, but the bytes stay where they are, unchanged, until the queue goes: they are read
    // from there (copied like Write when no run is free).
    HdResult Keep(const uint8_t* data, uint32_t length);
    // Copies out at most length bytes; bytesRead receives the count. kMuxErrQueueOverflow when empty.
    HdResult Read(uint8_t* out, uint32_t length, uint32_t* bytesRead);

    bool Ready() const { return fill_ >= threshold_ || finished_; }
    // What packet cutting may count on: the fill once the input has ended, else no limit.
    uint32_t Available() const { return finished_ ? fill_ : 0x7FFFFFFFu; }
    void Finish() { finished_ = true; }
    bool Finished() const { return finished_; }
    uint32_t Fill() const { return fill_; }
    // Whether a piece of length bytes would be taken now.
    bool Fits(uint32_t length) const { return static_cast<uint64_t>(fill_) + length <= kCapacity; }
    uint32_t Threshold() const { return threshold_; }

private:
    // `kept` points at the client's bytes; null for bytes in the ring from readPos_ on.
    struct Run {
        const uint8_t* kept;
        uint32_t length;
    };
    Run& Last() { return runs_[(firstRun_ + runCount_ - 1) % kRuns]; }

    std::unique_ptr<uint8_t[]> data_;
    std::unique_ptr<Run[]> runs_;
    uint32_t firstRun_ = 0;
    uint32_t runCount_ = 0;
    uint32_t fill_ = 0;
    uint32_t readPos_ = 0;
    uint32_t writePos_ = 0;
    uint32_t threshold_ = 0;
    bool finished_ = false;
};

} // namespace hdauthor
