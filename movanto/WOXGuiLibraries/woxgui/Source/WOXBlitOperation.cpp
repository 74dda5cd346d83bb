// The three copy primitives, their shared instances and the Windows generation.
#include "WOXBlitOperation.h"

#include "WOXMemoryLayer.h"

#include <mutex>

// An unscaled copy is the stretched one with equal source and destination sizes.
bool CWOXGenericBltOperationAlphaBlend::Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                                            int srcY, const WOXBitmapPaintInfo* record) {
    return BltStretched(dst, x, y, width, height, src, srcX, srcY, width, height, record);
}

bool CWOXGenericBltOperationAlphaBlend::BltStretched(HDC dst, int x, int y, int width, int height, HDC src,
                                                     int srcX, int srcY, int srcWidth, int srcHeight,
                                                     const WOXBitmapPaintInfo* record) {
    // The function is obtained at run time; without it the copy reports failure and nothing is
    // drawn.
    WOXAlphaBlendProc alphaBlend = GetAlphaBlendProc();
    if (!alphaBlend)
        return false;
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    // Scales the per-pixel alpha: with 128 an opaque source pixel covers about half, with 255 the
    // pixel's own alpha decides alone.
    blend.SourceConstantAlpha = record ? record->alpha : 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    return alphaBlend(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, blend) != FALSE;
}

bool CWOXGenericBltOperationTransparentBlt::Blt(HDC dst, int x, int y, int width, int height, HDC src,
                                                int srcX, int srcY, const WOXBitmapPaintInfo* record) {
    return BltStretched(dst, x, y, width, height, src, srcX, srcY, width, height, record);
}

bool CWOXGenericBltOperationTransparentBlt::BltStretched(HDC dst, int x, int y, int width, int height,
                                                         HDC src, int srcX, int srcY, int srcWidth,
                                                         int srcHeight, const WOXBitmapPaintInfo* record) {
    WOXTransparentBltProc transparentBlt = GetTransparentBltProc();
    if (!transparentBlt)
        return false;
    // Pixels of exactly this colour are left out. The record's other fields play no part in this
    // operation.
    const COLORREF key = record ? record->transparency : WOX_TRANSPARENT_MAGENTA;
    return transparentBlt(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, key) == 1;
}

namespace {

// A record whose raster operation is 0 gets a plain copy, so a description that leaves the field
// at zero still draws the picture.
DWORD RopOf(const WOXBitmapPaintInfo& record) {
    return record.ROP ? record.ROP : SRCCOPY;
}

} // namespace

bool CWOXGenericBltOperationBitBlt::Blt(HDC dst, int x, int y, int width, int height, HDC src, int srcX,
                                        int srcY, const WOXBitmapPaintInfo* record) {
    // Unlike the other two operations this one has no fallback for a missing record, since the
    // raster operation comes from it.
    if (!record)
        return false;
    return BitBlt(dst, x, y, width, height, src, srcX, srcY, RopOf(*record)) == 1;
}

bool CWOXGenericBltOperationBitBlt::BltStretched(HDC dst, int x, int y, int width, int height, HDC src,
                                                 int srcX, int srcY, int srcWidth, int srcHeight,
                                                 const WOXBitmapPaintInfo* record) {
    if (!record)
        return false;
    // HALFTONE averages source pixels when shrinking; the default mode of a DC would combine them
    // with AND and darken the picture.
    SetStretchBltMode(dst, HALFTONE);
    return StretchBlt(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, RopOf(*record)) == 1;
}

namespace {

// The shared instances are reached from every drawing thread; the lock covers making, dropping
// and copying them (their use counts are atomic, the pointers themselves are not).
struct SharedOperations {
    std::mutex lock;
    WOXBltOperationPtr alphaBlend;
    WOXBltOperationPtr transparentBlt;
    WOXBltOperationPtr bitBlt;
};

// Built on the first call, which the language makes thread-safe, so the lock exists before anyone
// can need it, whatever the order of static initialisation.
SharedOperations& Shared() {
    static SharedOperations shared;
    return shared;
}

// The member pointer picks which instance to copy. The returned pointer is made before the guard
// unlocks, so a release on another thread cannot drop the instance halfway through the copy.
WOXBltOperationPtr CopyOf(WOXBltOperationPtr SharedOperations::*member) {
    SharedOperations& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.*member;
}

} // namespace

void InitGenericBltOperations() {
    SharedOperations& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    // Each instance is tested on its own, so a repeated call keeps those that exist and only fills
    // gaps.
    if (!shared.alphaBlend)
        shared.alphaBlend = WOXBltOperationPtr(new CWOXGenericBltOperationAlphaBlend);
    if (!shared.transparentBlt)
        shared.transparentBlt = WOXBltOperationPtr(new CWOXGenericBltOperationTransparentBlt);
    if (!shared.bitBlt)
        shared.bitBlt = WOXBltOperationPtr(new CWOXGenericBltOperationBitBlt);
}

void ReleaseGenericBltOperations() {
    // Declared outside the locked block on purpose: the swaps move the shared pointers here, and
    // the instances are let go only after the lock is free, so no destructor runs under it.
    WOXBltOperationPtr alphaBlend, transparentBlt, bitBlt;
    {
        // A drawing that still holds a copy keeps its instance alive until it ends.
        SharedOperations& shared = Shared();
        std::lock_guard<std::mutex> guard(shared.lock);
        // The swap leaves the shared pointer empty, so the getters return empty pointers until
        // InitGenericBltOperations() is called again.
        alphaBlend.Swap(shared.alphaBlend);
        transparentBlt.Swap(shared.transparentBlt);
        bitBlt.Swap(shared.bitBlt);
    }
}

// Empty before the first InitGenericBltOperations() and after a release, so callers test the
// result.
WOXBltOperationPtr GetAlphaBlendOperation() {
    return CopyOf(&SharedOperations::alphaBlend);
}

WOXBltOperationPtr GetTransparentBltOperation() {
    return CopyOf(&SharedOperations::transparentBlt);
}

WOXBltOperationPtr GetBitBltOperation() {
    return CopyOf(&SharedOperations::bitBlt);
}

namespace {

int ComputeOSGeneration() {
    OSVERSIONINFOA info{};
    // The system call requires the size to be filled in beforehand.
    info.dwOSVersionInfoSize = sizeof(info);
    // A failed query counts as generation 0, which sends TransparentCopy() to the mask emulation.
    if (!GetVersionEx(&info))
        return 0;
    const DWORD major = info.dwMajorVersion;
    const DWORD minor = info.dwMinorVersion;
    if (major == 4 && (minor == 0 || minor == 10 || minor == 90))
        return 0;
    if (major == 5 && minor == 0)
        return 2;
    if (major == 6 && minor == 0)
        return 3;
    return 1;
}

} // namespace

int GetOSGeneration() {
    // Computed at the first call and kept for the life of the process.
    static const int generation = ComputeOSGeneration();
    return generation;
}

bool IsOSGenerationWin9x() {
    return GetOSGeneration() == 0;
}

bool IsOSGenerationWin2000() {
    return GetOSGeneration() == 2;
}

bool IsOSGenerationVista() {
    return GetOSGeneration() == 3;
}
