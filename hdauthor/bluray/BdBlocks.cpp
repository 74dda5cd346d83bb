// Big-endian block building for the Blu-ray navigation files.
#include "bluray/BdBlocks.h"

#include "support/HdBytes.h"

#include <algorithm>
#include <cstring>

// Writes exactly n bytes: longer text is cut, shorter text is filled with zeros, and null gives n
// zeros. Text that fills the field has no terminator.
void BdBytes::Text(const char* text, size_t n) {
    const size_t len = text ? std::min(std::strlen(text), n) : 0;
    Bytes(reinterpret_cast<const uint8_t*>(text), len);
    Zeros(n - len);
}

// The padding follows the total size, not the block's: 3 bytes plus a block of 4 make 7, so one
// zero is added.
void BdBytes::AppendPadded(const BdBytes& block) {
    b_.insert(b_.end(), block.b_.begin(), block.b_.end());
    if (b_.size() & 1)
        U8(0);
}

void BdBytes::Put32(size_t at, uint32_t v) {
    Put16(at, v >> 16);
    Put16(at + 2, v);
}

// Overwrites bytes already written and does not grow the buffer; at() throws when the position is
// beyond the end. Bits above the low 16 are dropped, which lets Put32 pass v unmasked.
void BdBytes::Put16(size_t at, uint32_t v) {
    b_.at(at) = static_cast<uint8_t>(v >> 8);
    b_.at(at + 1) = static_cast<uint8_t>(v);
}

void BdAppendExtensionData(BdBytes& out, const BdBytes& block) {
    // The length leaves out its own 4 bytes: 20 bytes of header follow it, then the block. A block
    // of 10 gives 30 here, and its data starts at offset 24.
    out.U32(block.Size() + 20);
    out.U32(24);
    out.Zeros(3);
    out.U8(1);
    out.U16(0x1000);
    out.U16(0x0100);
    out.U32(24);
    out.U32(block.Size());
    out.Bytes(block.Data().data(), block.Size());
}

void BdAppendBcdTime(BdBytes& out, const SYSTEMTIME& t) {
    out.U8(ToBcdByte(t.wYear / 100u));
    out.U8(ToBcdByte(t.wYear % 100u));
    out.U8(ToBcdByte(t.wMonth));
    out.U8(ToBcdByte(t.wDay));
    out.U8(ToBcdByte(t.wHour));
    out.U8(ToBcdByte(t.wMinute));
    out.U8(ToBcdByte(t.wSecond));
}

HdResult BdToMemBlock(const BdBytes& bytes, HdMemBlock* out) {
    // The result is cleared first and set only after the copy, so a failed allocation leaves the
    // caller with null.
    if (!out)
        return HD_ERR_INVALIDARG_403;
    *out = nullptr;
    HdMemBlock block = nullptr;
    if (const HdResult err = HdMemAlloc(bytes.Size(), &block))
        return err;
    if (bytes.Size())
        std::memcpy(block, bytes.Data().data(), bytes.Size());
    *out = block;
    return HD_OK;
}
