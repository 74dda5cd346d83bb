// Big-endian block building for the Blu-ray navigation files: a byte builder, the AVCHD
// extension-data wrapper, the BCD creation time and the hand-over into an HdMemBlock.
#pragma once

#include "api/HdErrors.h"
#include "support/HdMem.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Grows with std::vector: the builders catch std::bad_alloc at their boundary.
class BdBytes {
public:
    void U8(uint32_t v) { b_.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v >> 32));
        U32(static_cast<uint32_t>(v));
    }
    void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
    // n bytes of text (zero-filled past its end).
    void Text(const char* text, size_t n);
    void Bytes(const uint8_t* data, size_t n) { b_.insert(b_.end(), data, data + n); }
    // Zero bytes up to the absolute size n (nothing when already there).
    void PadTo(size_t n) {
        if (b_.size() < n)
            Zeros(n - b_.size());
    }
    // A finished sub-block, then one zero byte when the result is odd.
    void AppendPadded(const BdBytes& block);
    void Put32(size_t at, uint32_t v);
    void Put16(size_t at, uint32_t v);

    uint32_t Size() const { return static_cast<uint32_t>(b_.size()); }
    const std::vector<uint8_t>& Data() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// The extension data of an AVCHD navigation file around one "IDEX"/"PLEX"/"CLEX" block.
void BdAppendExtensionData(BdBytes& out, const BdBytes& block);
// Century, year, month, day, hour, minute, second as 7 BCD bytes.
void BdAppendBcdTime(BdBytes& out, const SYSTEMTIME& time);
// A new HdMemBlock holding the bytes.
HdResult BdToMemBlock(const BdBytes& bytes, HdMemBlock* out);
