/*
 * Implements a byte FIFO built from runs: a run either lies in the ring at the read position or
 * points at bytes the caller still holds. Write and Keep extend the last run or open a new one,
 * and Read drains runs from the front, so arrival order survives the mix. The fill counts both
 * sorts of run, so kept bytes use up capacity although they take no ring space. Create has to
 * succeed before bytes go in.
 */
#include "mux/MuxInputQueue.h"

#include "mux/MuxErrors.h"

#include <cstring>
#include <new>

namespace hdauthor {

HdResult MuxInputQueue::Create(uint32_t threshold) {
    // Not value-initialised: the pages are touched only as data arrives.
    data_.reset(new (std::nothrow) uint8_t[kCapacity]);
    runs_.reset(new (std::nothrow) Run[kRuns]);
    if (!data_ || !runs_)
        return HD_E_OUTOFMEMORY;
    threshold_ = threshold;
    fill_ = readPos_ = writePos_ = 0;
    firstRun_ = runCount_ = 0;
    finished_ = false;
    return HD_OK;
}

HdResult MuxInputQueue::Write(const uint8_t* data, uint32_t length) {
    // The sum is made in 64 bits so that a length near 2^32 cannot wrap and pass the test.
    if (static_cast<uint64_t>(fill_) + length > kCapacity)
        return kMuxErrQueueOverflow;
    if (length == 0)
        return HD_OK;
    uint32_t first = kCapacity - writePos_;
    if (first > length)
        first = length;
    std::memcpy(data_.get() + writePos_, data, first);
    // Copies the part that wraps: at position 0x5FFFF0, 0x20 bytes split into 0x10 at the end and
    // 0x10 here.
    std::memcpy(data_.get(), data + first, length - first);
    writePos_ = (writePos_ + length) % kCapacity;
    fill_ += length;
    // Keep leaves a run free behind a kept one, so there is always room for this one.
    if (runCount_ == 0 || Last().kept) {
        ++runCount_;
        Last() = Run{nullptr, 0};
    }
    Last().length += length;
    return HD_OK;
}

HdResult MuxInputQueue::Keep(const uint8_t* data, uint32_t length) {
    if (static_cast<uint64_t>(fill_) + length > kCapacity)
        return kMuxErrQueueOverflow;
    if (length == 0)
        return HD_OK;
    // A piece that continues the last kept one in memory costs no further run.
    if (runCount_ > 0 && Last().kept && Last().kept + Last().length == data) {
        Last().length += length;
    } else if (runCount_ + 2 <= kRuns) {
        ++runCount_;
        Last() = Run{data, length};
    } else {
        return Write(data, length);
    }
    fill_ += length;
    return HD_OK;
}

HdResult MuxInputQueue::Read(uint8_t* out, uint32_t length, uint32_t* bytesRead) {
    *bytesRead = 0;
    if (fill_ == 0)
        return kMuxErrQueueOverflow;
    if (length > fill_)
        length = fill_;
    uint32_t done = 0;
    while (done < length) {
        Run& run = runs_[firstRun_];
        const uint32_t n = run.length < length - done ? run.length : length - done;
        if (run.kept) {
            std::memcpy(out + done, run.kept, n);
            // Pointer and length move together, so the run's end stays put for Keep's adjacency
            // test.
            run.kept += n;
        } else {
            uint32_t first = kCapacity - readPos_;
            if (first > n)
                first = n;
            std::memcpy(out + done, data_.get() + readPos_, first);
            std::memcpy(out + done + first, data_.get(), n - first);
            readPos_ = (readPos_ + n) % kCapacity;
        }
        run.length -= n;
        done += n;
        if (run.length == 0) {
            firstRun_ = (firstRun_ + 1) % kRuns;
            --runCount_;
        }
    }
    fill_ -= length;
    *bytesRead = length;
    return HD_OK;
}

} // namespace hdauthor
