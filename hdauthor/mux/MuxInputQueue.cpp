#include "mux/MuxInputQueue.h"

#include "mux/MuxErrors.h"

#include <cstring>
#include <new>

namespace hdauthor {

HdResult MuxInputQueue::Create(uint32_t threshold) {
    // Not value-initialised: the pages are touched only as data arrives.
    data_.reset(new (std::nothrow) uint8_t[kCapacity]);
    if (!data_)
        return HD_E_OUTOFMEMORY;
    threshold_ = threshold;
    fill_ = readPos_ = writePos_ = 0;
    finished_ = false;
    return HD_OK;
}

HdResult MuxInputQueue::Write(const uint8_t* data, uint32_t length) {
    if (static_cast<uint64_t>(fill_) + length > kCapacity)
        return kMuxErrQueueOverflow;
    uint32_t first = kCapacity - writePos_;
    if (first > length)
        first = length;
    std::memcpy(data_.get() + writePos_, data, first);
    std::memcpy(data_.get(), data + first, length - first);
    writePos_ = (writePos_ + length) % kCapacity;
    fill_ += length;
    return HD_OK;
}

HdResult MuxInputQueue::Read(uint8_t* out, uint32_t length, uint32_t* bytesRead) {
    *bytesRead = 0;
    if (fill_ == 0)
        return kMuxErrQueueOverflow;
    if (length > fill_)
        length = fill_;
    uint32_t first = kCapacity - readPos_;
    if (first > length)
        first = length;
    std::memcpy(out, data_.get() + readPos_, first);
    std::memcpy(out + first, data_.get(), length - first);
    readPos_ = (readPos_ + length) % kCapacity;
    fill_ -= length;
    *bytesRead = length;
    return HD_OK;
}

} // namespace hdauthor
