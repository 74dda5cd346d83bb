// The dispatchers of the image kernels: argument checks, then the best form the processor runs
// and the program allows.
#include "imaging/ImageKernels.h"

#include "ImageKernelsInternal.h"

#include <atomic>
#include <cstdlib>

namespace {

// The result is the highest level the processor supports. Comparisons elsewhere in this unit rely
// on the levels rising from Plain through Sse2 to Avx2.
TImageKernelLevel DetectLevel() {
#if defined(__x86_64__) || defined(__i386__)
    // The support queries read data that this call fills in; without it they could run too early
    // when a static initialiser asks for the level.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2"))
        return TImageKernelLevel::Plain;
    // The builtin also checks that the system saves the AVX register state.
    return __builtin_cpu_supports("avx2") ? TImageKernelLevel::Avx2 : TImageKernelLevel::Sse2;
#else
    return TImageKernelLevel::Plain;
#endif
}

// Until the program says otherwise, everything the processor runs.
std::atomic<TImageKernelLevel>& AllowedLevel() {
    // A function-local static is set up on first use, so the level is ready even for callers that
    // run during static initialisation.
    static std::atomic<TImageKernelLevel> level{SupportedImageKernelLevel()};
    return level;
}

} // namespace

TImageKernelLevel SupportedImageKernelLevel() {
    static const TImageKernelLevel level = DetectLevel();
    return level;
}

// A request above the processor's level is lowered to it: asking for Avx2 on an SSE2-only machine
// stores Sse2. Dispatchers therefore cannot pick a table the processor lacks.
void SetImageKernelLevel(TImageKernelLevel level) {
    const TImageKernelLevel supported = SupportedImageKernelLevel();
    // Relaxed order is enough because no other data is published through the level. A kernel call
    // already under way keeps the table it fetched.
    AllowedLevel().store(level < supported ? level : supported, std::memory_order_relaxed);
}

TImageKernelLevel ImageKernelLevel() {
    return AllowedLevel().load(std::memory_order_relaxed);
}

// Depends on the processor alone, so a level lowered by SetImageKernelLevel does not turn the
// result into null.
const TImageKernelTable* Sse2ImageKernels() {
    return SupportedImageKernelLevel() >= TImageKernelLevel::Sse2 ? &imagekernels::Sse2Table() : nullptr;
}

const TImageKernelTable* Avx2ImageKernels() {
    return SupportedImageKernelLevel() >= TImageKernelLevel::Avx2 ? &imagekernels::Avx2Table() : nullptr;
}

// The level is read anew on each call, so a change takes effect from the next dispatched kernel.
const TImageKernelTable& ActiveImageKernels() {
    switch (ImageKernelLevel()) {
    case TImageKernelLevel::Avx2:
        return imagekernels::Avx2Table();
    case TImageKernelLevel::Sse2:
        return imagekernels::Sse2Table();
    default:
        return PlainImageKernels();
    }
}

// The weights, alpha for the destination and 0x7FFF - alpha for the source, add up to 32767 while
// the sum is shifted by 15. Blending 255 with 255 thus gives 254.
void EchoBlend24(BYTE* destination, const BYTE* source, int alpha, int width, int height) {
    if (destination && source && width > 0 && height > 0)
        ActiveImageKernels().echoBlend24(destination, source, alpha, width, height);
}

// The sum wraps at 256: with mask 0xF0 and offset 0x20, 0xF5 becomes 0x10.
void MaskAddBytes(BYTE* bytes, int count, BYTE mask, BYTE offset) {
    if (bytes && count > 0)
        ActiveImageKernels().maskAddBytes(bytes, count, mask, offset);
}

void SignMaskBytes(BYTE* bytes, int count) {
    if (bytes && count > 0)
        ActiveImageKernels().signMaskBytes(bytes, count);
}

// Bytes 0, 1, 2 of each pixel become 1, 2, 0, in place; RotateChannelsRight undoes it.
void RotateChannelsLeft(BYTE* image, int stride, int width, int height) {
    if (image && width > 0 && height > 0)
        ActiveImageKernels().rotateChannelsLeft(image, stride, width, height);
}

void RotateChannelsRight(BYTE* image, int stride, int width, int height) {
    if (image && width > 0 && height > 0)
        ActiveImageKernels().rotateChannelsRight(image, stride, width, height);
}

void MaskChannels(BYTE* image, int stride, int width, int height) {
    if (image && width > 0 && height > 0)
        ActiveImageKernels().maskChannels(image, stride, width, height);
}

// Returns 1 once the kernel has run, or 0 with the destination untouched. SmoothRow writes only
// pixels at least radius away from the edges, so the caller supplies the border. It reads
// neighbours from the source while writing, so the two buffers must not overlap.
int EdgePreservingSmooth24(const BITMAPINFOHEADER* sourceInfo, const BYTE* sourceBits,
                           const BITMAPINFOHEADER* destinationInfo, BYTE* destinationBits, int strength,
                           int radius) {
    if (!sourceInfo || !sourceBits || !destinationInfo || !destinationBits)
        return 0;
    if (radius != 1 && radius != 2)
        return 0;
    const int side = 2 * radius + 1;
    // A negative strength has no meaning (and would turn the weights upside down).
    if (strength <= 0 || (side * side - 1) * static_cast<int64_t>(strength) == 0)
        return 0;
    const int width = sourceInfo->biWidth;
    // A negative biHeight marks a top-down bitmap. Only the row count matters here, as rows are
    // handled in memory order.
    const int height = std::abs(sourceInfo->biHeight);
    // At least one full window must fit, 3 x 3 for radius 1 or 5 x 5 for radius 2.
    if (sourceInfo->biBitCount != 24 || destinationInfo->biBitCount != 24 ||
        destinationInfo->biWidth != width || std::abs(destinationInfo->biHeight) != height || width < side ||
        height < side)
        return 0;
    // Bitmap rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
    const int stride = (3 * width + 3) & ~3;
    ActiveImageKernels().smoothInterior(sourceBits, destinationBits, stride, width, height, strength, radius);
    return 1;
}

void ConvertRGB24ToYUY2(BYTE* output, const BYTE* sourceBits, int outputStride, int sourceStride, int width,
                        int height, int mode) {
    (void)mode;
    // YUY2 packs two pixels into four bytes sharing one U and V, so a single column holds no pair.
    if (output && sourceBits && width > 1 && height > 0)
        ActiveImageKernels().rgb24ToYuy2(output, sourceBits, outputStride, sourceStride, width, height);
}

void ConvertRGB24ToYV12(BYTE* yPlane, BYTE* uPlane, BYTE* vPlane, const BYTE* sourceBits, int width,
                        int height, int yStride) {
    if (yPlane && uPlane && vPlane && sourceBits && width > 0 && height > 0)
        ActiveImageKernels().rgb24ToYv12(yPlane, uPlane, vPlane, sourceBits, width, height, yStride);
}

// Luma is copied, while chroma is the mean of two rows rounded down: 100 and 101 give 100.
void ConvertYUY2ToYV12(const BYTE* source, int sourceRowBytes, int sourceStride, BYTE* yPlane, BYTE* uPlane,
                       BYTE* vPlane, int yStride, int chromaStride, int height) {
    if (source && yPlane && uPlane && vPlane && sourceRowBytes > 0 && height > 0)
        ActiveImageKernels().yuy2ToYv12(source, sourceRowBytes, sourceStride, yPlane, uPlane, vPlane, yStride,
                                        chromaStride, height);
}

void ConvertYV12ToYUY2(const BYTE* yPlane, const BYTE* uPlane, const BYTE* vPlane, BYTE* output, int width,
                       int height, int yStride, int chromaStride, int outputStride) {
    if (yPlane && uPlane && vPlane && output && width > 1 && height > 0)
        ActiveImageKernels().yv12ToYuy2(yPlane, uPlane, vPlane, output, width, height, yStride, chromaStride,
                                        outputStride);
}
